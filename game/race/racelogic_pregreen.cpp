// Before the green flag: the pre-race camera sequence, the intro with the
// field's line-up, and the pre-green countdown that posts the one green flag.
//
// [SECTION] pre-race
// [SECTION] intro
// [SECTION] pre-green
#include "Source/Common/Anim/anim.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/object/object.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/vector/vector.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/racegroup.h"
#include "game/modes/racemodes.h"
#include "game/race/input.h"
#include "game/race/racecamera.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/render/anim.h"
#include "game/render/effects.h"
#include "game/render/tracklights.h"
#include "game/world/ptrack_query.h"
#include "game/world/track.h"
#include "game/race/gauges.h"
#include "ui/host/vui.h"
#include "game/camera/camgame.h"
#include "game/camera/cammain.h"
#include "game/flow/fggroups.h"
#include "game/flow/gsflowstages.h"
#include "platform/gx.h"
#include "platform/vi.h"
#include "platform/script.h"

#include <atomic>
#include <string>
#include <vector>

// ============================================================================
// [SECTION] pre-race
// ============================================================================

namespace {
struct PreRace_t {
  u8 active;
  s32 sequence;
};
PreRace_t _PreRace_Data = {0, -1};
AnimCamGroupDef_t _PreRace_AnimCamGroups = {};
u8 _PreRace_bWantContinue = 0;
u8 _RacePreRace_bDisableInputHandler = 0;
const f32 _PreRace_StageTimers[7] = {0.0f, 9.0f, 3.0f, 1.5f, 1.5f, 2.0f, 0.0f};

constexpr u32 kOpcodeFlagObject = 0xC000;
constexpr u32 kOpcodeAccepted = 0xC012;
constexpr u32 kEveryState = 0xFFFF;

// select 'CRPT' into :i32 from 'KCRT' where 'DIRT' = :u32
constexpr char kSqlPreRaceAnim[] = "\x91 'CRPT' \x97 \x82 \x96 'KCRT' \x94 'DIRT' = \x85";

// The cameras of the sequence are turned a quarter about x into the world.
void SetPreRaceCameraValues() {
  AnimCamGroupDef_t& g = _PreRace_AnimCamGroups;
  if (MatGetCurMatrixPtr()) {
    MatPushUnit();
    MatRotX(MATH_ANGLE_QUARTERTURN);
    MatStore(&g.Frame);
    MatPop();
  } else {
    f32 sn = 0.0f, cs = 0.0f;
    MathSinCos(MATH_ANGLE_QUARTERTURN, &sn, &cs);
    MatMakeUnitMatrix(&g.Frame);
    for (int row = 0; row < 3; ++row) {
      f32* m = g.Frame.m;
      const f32 a = m[4 * row + 1], b = m[4 * row + 2];
      m[4 * row + 1] = cs * a + sn * b;
      m[4 * row + 2] = cs * b - sn * a;
    }
  }
  g.fFov = 60.0f;
  g.afOffset[0] = g.afOffset[1] = g.afOffset[2] = 0.0f;
  g.iFirstCamera = 0;
}
}  // namespace

s32 RacePreRaceSelectTrackAnimSeq() {
  s32 index = -1;
  if (QDbCompilePerformOp(nullptr, kSqlPreRaceAnim, &index, u32(TrackGetTrackID())) != QDB_ERROR_NONE) return -1;
  return index == -1 ? -1 : index * 2 + 256;
}

u32 _PreRaceOpcodeProcess(void* object, u32 opcode, u32 state) {
  if (opcode != kOpcodeFlagObject && opcode != kOpcodeAccepted) return 0;
  // The opcode's parameter names the animation state it is meant for.
  const u32 meantFor = AnimSeqGetOpcodeParameter() & 0xFFFF;
  if (meantFor != kEveryState && meantFor != state) return 1;
  if (opcode == kOpcodeFlagObject && object) static_cast<ObjHdr_t*>(object)->Flags |= 1;
  return 1;
}

u32 _PreRaceOpcodeSkip(void*, u32 opcode, u32) {
  if (opcode != kOpcodeFlagObject && opcode != kOpcodeAccepted) return 0;
  AnimSeqGetOpcodeParameter();
  return 1;
}

namespace {
// The intro plays once a race (the sequence the intro camera cached at the
// race's start), outside demos, unless the script said `intro off`. It plays
// the same way whether or not pictures are drawn: the countdown waits for its
// whole flight, counted in frames, so a drawn race and a headless one race
// the same ticks and draw the same random numbers.
u8 _PreRace_bHolding = 0;
u8 _PreRace_bStopped = 0;
u8 _PreRace_uHudHidden = 0;  // players whose HUD the intro took off, one bit each
f32 _PreRace_fShown = 0.0f;
u32 _PreRace_uRetrace = 0;
s32 _PreRace_iCameraType = -1;
// What the player's camera followed before the intro took it: the intro's
// camera follows nothing, and a camera type change carries the focus of the
// camera it replaces, so without this the player's view came back aimed at
// no car from the world's origin.
u32 _PreRace_uFocusType = 0;
Car_t* _PreRace_pFocus = nullptr;
u32 _PreRace_uFocusData = 0;
constexpr u32 kMaxTicksPerFrame = 4;

u32 _PreRace_uFrames = 0;  // frames the hold has lasted
constexpr s32 kIntroTimer = 1;  // the stage timer of the sequence's flight
constexpr f32 kFramesPerSecond = 60.0f;

// The hold in frames of 1/60 s (540 for the 9 s): the game clock cannot time
// it, since a challenge's or a scenario's start jumps the clock ahead.
u32 HoldFrames() { return u32(_PreRace_StageTimers[kIntroTimer] * kFramesPerSecond); }

void EndHold() {
  if (!_PreRace_bHolding) return;
  _PreRace_bHolding = 0;
  _PreRace_bWantContinue = 1;
  AnimCamStopSequence();
  _PreRace_bStopped = 1;
  if (_PreRace_iCameraType >= 0 && CamGameGetCamera(0)) {
    CamGameChangeType(0, _PreRace_iCameraType);
    CamMain_t* cam = CamGameGetCamera(0);
    CamMainFollow(cam, s32(_PreRace_uFocusType), _PreRace_pFocus, s32(_PreRace_uFocusData));
    CamMainWarpToDest(cam);
  }
  // Only a HUD the intro took off comes back: one hidden by the race stays so.
  for (s32 p = 0; p < kGaugesMaxPlayers; ++p)
    if (_PreRace_uHudHidden & (1u << p)) GaugesMgr_SetVisibility(p, 1);
  _PreRace_uHudHidden = 0;
  GSLog("pre-race: the intro ends after %.2f s", double(_PreRace_fShown));
}
}  // namespace

// The `intro off` script word: races skip the track's intro (tests that look
// at a race's first drawn frames); `intro on` shows it again.
namespace {
std::atomic<u8> _PreRace_bScriptOff{0};

bool IntroWordCheck(const std::vector<std::string>& a, std::string* error) {
  if (a.size() == 1 && (a[0] == "on" || a[0] == "off")) return true;
  *error = "intro: expected on or off";
  return false;
}
void IntroWordApply(const std::vector<std::string>& a) { _PreRace_bScriptOff = a[0] == "off" ? 1 : 0; }
}  // namespace

void RacePreRaceRegisterScript() {
  _PreRace_bScriptOff = 0;
  PlatScriptRegisterDevice("intro", PlatScriptDevice{IntroWordCheck, IntroWordApply});
}

void RacePreRaceInit() {
  _PreRace_bHolding = 0;
  _PreRace_bStopped = 0;
  _PreRace_fShown = 0.0f;
  _PreRace_uHudHidden = 0;
  _PreRace_Data.sequence = RacePreRaceSelectTrackAnimSeq();
  if (_PreRace_Data.sequence >= 0 &&
      !(!RSRaceTypeIsDemo() && !_PreRace_bScriptOff.load() && AnimCamTakeIntro()))
    _PreRace_Data.sequence = -1;
  if (_PreRace_Data.sequence < 0) {
    // No sequence for the track: the phase ends at once.
    _PreRace_Data.active = 1;
    _PreRace_bWantContinue = 1;
    return;
  }
  AnimSetUserOpcodeCallbacks(_PreRaceOpcodeProcess, _PreRaceOpcodeSkip);
  SetPreRaceCameraValues();
  AnimCamEnable(1);
  AnimCamLoadSequence(_PreRace_Data.sequence, 60.0f, &_PreRace_AnimCamGroups);
  AnimCamSetSpecificCamera(1, _PreRace_AnimCamGroups.iFirstCamera, 0);
  // The field waits on its grid: the pit-road line-up would draw the race's
  // stream for the drivers and be undone by the grid placement at once.
  // The countdown waits until the flight is over.
  _PreRace_Data.active = 1;
  _PreRace_bWantContinue = 0;
  _RacePreRace_bDisableInputHandler = 0;
  _PreRace_iCameraType = CamGameGetCamera(0) ? CamGameGetType(0) : -1;
  if (const CamMain_t* cam = CamGameGetCamera(0)) {
    _PreRace_uFocusType = cam->focusType;
    _PreRace_pFocus = cam->pFollowTarget;
    _PreRace_uFocusData = cam->followData;
  }
  if (_PreRace_iCameraType >= 0) CamGameChangeType(0, CAMTYPE_INTRO_SEQ);
  _PreRace_uRetrace = VIGetRetraceCount();
  _PreRace_uFrames = 0;
  _PreRace_bHolding = 1;
  GSLog("pre-race: the intro plays sequence %d", int(_PreRace_Data.sequence));
}

u8 RacePreRaceProcess() {
  if (!_PreRace_bHolding) return 0;
  const u32 now = VIGetRetraceCount();
  u32 ticks = now - _PreRace_uRetrace;
  _PreRace_uRetrace = now;
  if (ticks < 1) ticks = 1;
  if (ticks > kMaxTicksPerFrame) ticks = kMaxTicksPerFrame;
  // The HUD stays off while the intro flies (the stage's start shows it);
  // one already off is left alone.
  if (_PreRace_fShown == 0.0f)
    for (s32 p = 0; p < GameGetNumPlayersLocal() && p < kGaugesMaxPlayers; ++p) {
      const GaugesPlayerState_t* hud = GaugesMgr_GetPlayerState(p);
      if (!hud || !hud->visible) continue;
      GaugesMgr_SetVisibility(p, 0);
      _PreRace_uHudHidden |= u8(1u << p);
    }
  AnimCamProcess(f32(ticks));
  // Frames time the hold, not the camera (the sequence's load lands whenever
  // the disc has read it): a drawn run and a headless one count the same.
  ++_PreRace_uFrames;
  _PreRace_fShown = f32(_PreRace_uFrames) / kFramesPerSecond;
  if (_PreRace_uFrames >= HoldFrames()) EndHold();
  return 0;
}

u8 RacePreRaceHolds() { return _PreRace_bHolding; }

void RacePreRaceShutdown() {
  EndHold();
  if (_PreRace_Data.sequence >= 0) {
    if (!_PreRace_bStopped) AnimCamStopSequence();
    AnimCamEnable(0);
    AnimSetUserOpcodeCallbacks(_AnimIntfOpcodeProcess, _AnimIntfOpcodeSkip);
  }
  _PreRace_Data.active = 0;
  _PreRace_Data.sequence = -1;
}

u8 RacePreRaceIsActive() { return _PreRace_Data.active; }
u8 RacePreRaceWantContinue() { return _PreRace_bWantContinue; }

// ============================================================================
// [SECTION] intro
// ============================================================================

namespace {
struct RaceIntro_t {
  u8 active;
  u8 lineupSpeech;
  s32 stage;
  f32 stageEnd;
  f32 cameraSpeed;
  u8 twoRacers;
};
struct IntroStage_t {
  u8 timed;
  f32 seconds;
};
constexpr IntroStage_t _raceIntroInit[7] = {{0, 0.0f}, {1, 3.0f}, {1, 10.0f}, {0, 0.0f},
                                            {0, 0.0f}, {0, 0.0f}, {0, 0.0f}};
constexpr s32 kLastIntroStage = 4;
RaceIntro_t _raceIntro = {};
Car_t* _raceIntroCars[CAR_MAX] = {};
s32 _raceIntroCurrentCar = 0;
u8 _raceIntro_bCanContinue = 0;
u8 _raceIntro_bWantContinue = 0;
constexpr int kStagePreGreen = 27;

constexpr s32 kDefaultDevice = 44;
constexpr s32 kCameraDrive = 12;
ResFileT* _raceIntro_pCharFile = nullptr;
// The order of a pair on screen comes from a stream of the intro's own, so
// the camera never moves the race's random numbers.
u32 _raceIntro_uRand = 0x2545F491u;

u8 IntroCoinFlip() {
  _raceIntro_uRand = _raceIntro_uRand * 1664525u + 1013904223u;
  return u8(_raceIntro_uRand >> 31);
}

void PointCameraAt(Car_t* a, Car_t* b) {
  CamMain_t* cam = CamGameGetCamera(0);
  CamDemoDirectorForceTargets(cam, a, b);
  CamDemoDirectorInvalidatePreviousCamera(cam);
  CamDemoDirectorForceCamera(cam, -1);
  CamDemoDirectorLockCamera(cam, 1);
}

// The line-up's pair from the current car down: the HUD row and, while the
// line-up speech runs, the announcer's row.
void ShowLineupPair(u8 speak) {
  const s32 k = _raceIntroCurrentCar;
  Car_t* first = _raceIntroCars[k - 1];
  Car_t* second = k < CAR_MAX ? _raceIntroCars[k] : nullptr;
  const u8 row = u8((k + 1) / 2);
  GaugesMgr_UpdateGrid(row, 0, first);
  GaugesMgr_UpdateGrid(row, 1, second);
  if (speak) NSpeechPlayStartingLineupRow((k - 1) / 2, first, second);
}

void StartFlyBy() {
  CamMain_t* cam = CamGameGetCamera(0);
  CamDemoDirectorLockCamera(cam, 0);
  Vec3_t from{};
  CamMainGetPosition(cam, &from);
  CamGameChangeType(0, kCameraDrive);
  cam = CamGameGetCamera(0);
  const Vec3_t none{};
  _raceIntro.cameraSpeed = -5.0f;
  CamDriveInitParams(cam, &from, &none, &none, _raceIntro.cameraSpeed, 0, 0);
  CamDriveSetVelocityFactor(cam, 0.2f, 0.2f, 1.0f);
  CamDriveSetAccelerationFactor(cam, 0.1f, 0.1f, 1.0f);
}

void _RaceIntroAdvanceStage() {
  if (_raceIntro.stage < kLastIntroStage) ++_raceIntro.stage;
  const f32 now = RLGameTime();
  const IntroStage_t& s = _raceIntroInit[_raceIntro.stage];
  if (s.timed) _raceIntro.stageEnd = now + s.seconds;
  const u8 demo = RSRaceTypeIsDemo();
  switch (_raceIntro.stage) {
    case 1: PointCameraAt(CarPace, nullptr); break;
    case 2:
      if (!demo) NSpeechPlayStartingLineup();
      StartFlyBy();
      break;
    case 3:
      if (demo) break;
      _raceIntroCurrentCar = 1;
      PointCameraAt(_raceIntroCars[1], _raceIntroCars[0]);
      ShowLineupPair(1);
      CameraFlashTakePictures();
      _raceIntro.stageEnd = now + 8.0f;
      break;
    case 4: {
      CamDemoDirectorLockCamera(CamGameGetCamera(0), 0);
      NSpeechStopPlaying();
      CarSetPreGreenPositions();
      PtkStartPos_t start{};
      if (PtkGetInitPos(0, 2, 0, &start)) CamGamePlaceAt(CamGameGetCamera(0), &start, 0.0f, -50.0f, 3.0f);
      CameraFlashTakePictures();
      RLRequestStage(kStagePreGreen);
      break;
    }
    default: break;
  }
}

// Stage 2: the camera runs back along the field, faster each frame, until
// it is past the last car of the line-up.
void IntroFlyByFrame(f32 now) {
  _raceIntro.cameraSpeed -= 5.0f;
  if (_raceIntro.cameraSpeed < -100.0f) _raceIntro.cameraSpeed = -100.0f;
  CamMain_t* cam = CamGameGetCamera(0);
  CamDriveSetFeetPerSec(cam, _raceIntro.cameraSpeed);
  const s32 n = RLNumRacers();
  Car_t* last = n > 0 ? _raceIntroCars[n - 1] : nullptr;
  if (!last) return;
  Vec3_t at{};
  CamMainGetPosition(cam, &at);
  const f32 camLap = TrackGetLapPosition(-1, &at);
  if (_RaceIntroCameraPassed(camLap, RMOGetLapPctComplete(CarGetIndex(last))) && _raceIntro.stageEnd > now + 0.5f)
    _raceIntro.stageEnd = now + 0.5f;
}

// Stage 3: every 8 s the next pair of the line-up.
void IntroLineupFrame(f32 now) {
  if (now <= _raceIntro.stageEnd) return;
  _raceIntroCurrentCar += 2;
  const s32 n = RLNumRacers();
  if (_raceIntroCurrentCar - 1 >= n) {
    _raceIntroCurrentCar = 1;
    _raceIntro.lineupSpeech = 0;
  }
  const s32 k = _raceIntroCurrentCar;
  Car_t* a = _raceIntroCars[k - 1];
  Car_t* b = k < CAR_MAX ? _raceIntroCars[k] : nullptr;
  if (IntroCoinFlip())
    PointCameraAt(a, b);
  else
    PointCameraAt(b, a);
  ShowLineupPair(_raceIntro.lineupSpeech);
  _raceIntro.stageEnd = now + 8.0f;
}
}  // namespace

u8 _RaceIntroCameraPassed(f32 cameraLap, f32 lastCarLap) {
  // Near the line the two sides of the wrap belong together.
  if (lastCarLap < 0.05f && cameraLap > 0.95f) cameraLap -= 1.0f;
  else if (lastCarLap > 0.95f && cameraLap < 0.05f) cameraLap += 1.0f;
  return cameraLap < lastCarLap && lastCarLap - cameraLap < 0.25f ? 1 : 0;
}

void RaceIntroInit() {
  const s32 mode = GameGetGameMode();
  if (GameGetNumPlayersLocal() == 1 && mode != GAMEMODE_DEMO && mode != GAMEMODE_PROLOGUE && !ResIsOpen("chardat.dat"))
    _raceIntro_pCharFile = ResOpenDevice("chardat.dat", kDefaultDevice);
  for (Car_t*& c : _raceIntroCars) c = nullptr;
  const s32 n = RLNumRacers();
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car) continue;
    const s32 q = CarGetQualifyingPosition(car);
    if (q >= 0 && q < CAR_MAX) _raceIntroCars[q] = car;
  }
  _raceIntro.stage = 0;
  _raceIntro.stageEnd = 0.0f;
  _raceIntro.active = 1;
  _raceIntro.lineupSpeech = 1;
  _raceIntro.cameraSpeed = -5.0f;
  _raceIntro.twoRacers = GameGetNumRacers() == 2 ? 1 : 0;
  _raceIntroCurrentCar = 0;
  _raceIntro_bCanContinue = 1;
  _raceIntro_bWantContinue = 0;
  PointCameraAt(CarPace, nullptr);
}

void RaceIntroShutdown() { _raceIntro.active = 0; }
u8 RaceIntroIsActive() { return _raceIntro.active; }
u8 RaceIntroLineupSpeechActive() { return _raceIntro.lineupSpeech; }
s32 RaceIntroGetStage() { return _raceIntro.stage; }
s32 RaceIntroGetCurrentCar() { return _raceIntroCurrentCar; }
f32 RaceIntroGetCameraSpeed() { return _raceIntro.cameraSpeed; }
f32 RaceIntroGetStageEnd() { return _raceIntro.stageEnd; }
u8 RaceIntroWantContinue() { return _raceIntro_bWantContinue; }

void RaceIntroProcess() {
  if (!_raceIntro.active) return;
  _raceIntro_bCanContinue = 1;
  _raceIntro_bWantContinue = 1;
  NSpeechStopPlaying();
  // The intro is skipped to its last stage; the tutorial steps once a frame.
  if (GameGetGameMode() == 5) {
    if (_raceIntro.stage < kLastIntroStage) _RaceIntroAdvanceStage();
  } else {
    while (_raceIntro.stage < kLastIntroStage) _RaceIntroAdvanceStage();
  }
  const f32 now = RLGameTime();
  if (_raceIntro.stage == 2) IntroFlyByFrame(now);
  if (_raceIntro.stage == 3 && !RSRaceTypeIsDemo()) IntroLineupFrame(now);
  const IntroStage_t& s = _raceIntroInit[_raceIntro.stage];
  const s32 allStar = GameGetAllStarRaceType();
  const bool holdStage1 = _raceIntro.stage == 1 && (allStar == 0 || allStar == 1 || allStar == 4 || allStar == 5);
  if (s.timed && now > _raceIntro.stageEnd && !holdStage1) _RaceIntroAdvanceStage();
}

void RaceIntroInputHandler(s32 channel, s32 message, f32 value) {
  if (value == 0.0f || (message != 66 && message != 102)) return;
  if (InputMgrGetPlayerFromChannel(channel) < 0) return;
  if (_RacePreRace_bDisableInputHandler) return;
  _raceIntro_bWantContinue = 1;
}

// ============================================================================
// [SECTION] pre-green
// ============================================================================

namespace {
s32 ePreGreenCountdownState = 0;
f32 PreGreenStartTime = 0.0f;
s32 LastDigit = 0;
u8 _bStartRace = 0;

u8 SpeedZoneRuns() { return flowManager.IsGroupStarted(FG_SPEED_ZONE); }

void _RacePreGreenPrintCountdownText(const char* text) {
  if (RSGetRaceType() == RS_RACETYPE_QUALIFY) return;
  for (s32 p = 0; p < GameGetNumPlayersLocal(); ++p) {
    Car_t* car = RLLocalPlayerCar(p);
    if (car && RMOGetCarIsInPits(CarGetIndex(car))) continue;
    GaugesMgr_PrimaryText(p, text, 100);
  }
}

void _RIGoToPreGreenState() {
  const s32 type = RSGetRaceType();
  const s32 allStar = GameGetAllStarRaceType();
  if (type != RS_RACETYPE_LIGHTNING && allStar != 2 && allStar != 3) RaceManagerSetFirstLoop();
  if (type != RS_RACETYPE_QUALIFY) RLSetCarPlace(RLGameTime());
  if (type == RS_RACETYPE_RACE) NSpeechPlayPreGreen();
  if (type == RS_RACETYPE_LIGHTNING) NSpeechPlayLightningStart();
}

// Every car of the race with a race state (the pace car too), or only the
// local players' cars.
void SetRaceState(s32 state, u8 playersOnly) {
  const s32 n = RLNumCars();
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car || (playersOnly && !CarIsHuman(car))) continue;
    if (!playersOnly && RMOGetCarRaceState(i) == -1) continue;
    RMOSetCarRaceState(i, state);
  }
}

void HideLetterBoxes() {
  for (s32 p = 0; p < GameGetNumPlayersLocal(); ++p) GaugesMgr_HideLetterBox(p);
}

void GoGreen() {
  TrackLightsStoplightsTurnGreen();
  const s32 type = RSGetRaceType();
  if (type != RS_RACETYPE_QUALIFY) _RLGenerateFlagEventWithCause(nullptr, RS_FLAG_GREEN, 0, 0, 0);
  switch (type) {
    case RS_RACETYPE_RACE:
      SetRaceState(RS_STAGE_RACE, 0);
      HideLetterBoxes();
      break;
    case RS_RACETYPE_QUALIFY:
    case RS_RACETYPE_SPECIAL: HideLetterBoxes(); break;
    case RS_RACETYPE_PRACTICE:
    case RS_RACETYPE_HAPPYHOUR: SetRaceState(RS_STAGE_RACE, 1); break;
    case RS_RACETYPE_LIGHTNING: GaugesMgr_HideLetterBox(0); break;
    case RS_RACETYPE_SPEEDZONE:
      GaugesMgr_HideLetterBox(0);
      SpeedZoneScenarioSetActive();
      break;
    default: break;
  }
}
}  // namespace

void RacePreGreenInit() {
  if (GameGetGameMode() == 4) LightningPreGreenStart();
  if (SpeedZoneRuns()) {
    SpeedZonePreGreenStart();
    if (SpeedZoneScenarioType() == 4) {
      const s32 n = RLNumRacers();
      for (s32 i = 0; i < n; ++i) RMOSetFinishedLapWrongWayOnce(i, 1);
    }
  }
  if (GameGetGameMode() == 7) PrologueStartLights(0);
  TrackLightsStoplightsTurnRed();
  NSndGameResumeEngines();
  _bStartRace = 1;
  if (ePreGreenCountdownState == 2) ePreGreenCountdownState = 0;
}

void RacePreGreenRestart() {
  _bStartRace = 0;
  if (ePreGreenCountdownState == 2) ePreGreenCountdownState = 0;
}

void RacePreGreenArmCountdown() { _bStartRace = 1; }

void RacePreGreenResetCountdown() {
  ePreGreenCountdownState = 2;
  PreGreenStartTime = 0.0f;
}
void RacePreGreenExit() { RacePreGreenResetCountdown(); }
u8 RacePreGreenDone() { return ePreGreenCountdownState == 2 ? 1 : 0; }
s32 RacePreGreenGetState() { return ePreGreenCountdownState; }

void RacePreGreenProcess() {
  // The track's intro flies before the countdown starts.
  RacePreRaceProcess();
  if (RacePreRaceHolds()) return;
  const f32 now = RLGameTime();
  const s32 type = RSGetRaceType();
  const u8 prologue = GameGetGameMode() == 7;
  const u8 demo = RSRaceTypeIsDemo();
  if (ePreGreenCountdownState == 0) {
    // A restart clears the start until the countdown is started again.
    if (!_bStartRace) return;
    _RIGoToPreGreenState();
    if (type == RS_RACETYPE_RACE) SetRaceState(2, 0);
    if (type == RS_RACETYPE_QUALIFY) SetRaceState(2, 1);
    ePreGreenCountdownState = 1;
    PreGreenStartTime = now + 3.0f;
    if (prologue) {
      LastDigit = 5;
      PreGreenStartTime = now + 5.0f;
    } else if (!demo) {
      LastDigit = 3;
      _RacePreGreenPrintCountdownText("3");
      if (SpeedZoneRuns()) NSndFXPlayOneShot(11);
    }
    return;
  }
  if (ePreGreenCountdownState != 1) return;
  const f32 r = PreGreenStartTime - now;
  if (demo) {
    if (r <= 0.0f) {
      ePreGreenCountdownState = 2;
      GoGreen();
    }
    return;
  }
  if (r <= 0.0f) {
    _RacePreGreenPrintCountdownText("GO!");
    if (prologue) {
      GaugesMgr_SetVisibility(0, 1);
      PrologueStartLights(1);
    }
    if (SpeedZoneRuns()) NSndFXPlayOneShot(12);
    ePreGreenCountdownState = 2;
    GoGreen();
    return;
  }
  if (r <= 3.0f || (prologue && r <= 5.0f)) {
    const s32 d = s32(r + 1.0f);
    if (d == LastDigit - 1) {
      const char text[2] = {char('0' + d), 0};
      _RacePreGreenPrintCountdownText(text);
      LastDigit = d;
      if (prologue && d == 4) {
        GaugesMgr_SetEnable(1);
        GaugesMgr_SetVisibility(0, 0);
      }
      if (SpeedZoneRuns()) NSndFXPlayOneShot(11);
    }
  }
}
