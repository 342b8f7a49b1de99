// Before the green flag: the pre-race camera sequence, the intro with the
// field's line-up, and the pre-green countdown that posts the one green flag.
//
// [SECTION] pre-race
// [SECTION] intro
// [SECTION] pre-green
#include "Source/Common/q7db/q7db_sql.h"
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
#include "game/world/ptrack_query.h"
#include "game/world/track.h"
#include "game/race/gauges.h"
#include "ui/host/vui.h"

// ============================================================================
// [SECTION] pre-race
// ============================================================================

namespace {
struct PreRace_t {
  u8 active;
  s32 sequence;
};
PreRace_t _PreRace_Data = {0, -1};
u8 _PreRace_bWantContinue = 0;
u8 _RacePreRace_bDisableInputHandler = 0;
const f32 _PreRace_StageTimers[7] = {0.0f, 9.0f, 3.0f, 1.5f, 1.5f, 2.0f, 0.0f};

// select 'CRPT' into :i32 from 'KCRT' where 'DIRT' = :u32
constexpr char kSqlPreRaceAnim[] = "\x91 'CRPT' \x97 \x82 \x96 'KCRT' \x94 'DIRT' = \x85";

s32 RacePreRaceSelectTrackAnimSeq() {
  s32 index = -1;
  if (QDbCompilePerformOp(nullptr, kSqlPreRaceAnim, &index, u32(TrackGetTrackID())) != QDB_ERROR_NONE) return -1;
  return index == -1 ? -1 : index * 2 + 256;
}
}  // namespace

void RacePreRaceInit() {
  (void)_PreRace_StageTimers;
  _PreRace_Data.sequence = RacePreRaceSelectTrackAnimSeq();
  if (_PreRace_Data.sequence < 0) {
    // No sequence for the track: the phase ends at once.
    _PreRace_Data.active = 1;
    _PreRace_bWantContinue = 1;
    return;
  }
  AnimCamEnable(1);
  AnimCamLoadSequence(_PreRace_Data.sequence, 60.0f);
  CarSetPreRacePositions();
  _PreRace_Data.active = 1;
  _PreRace_bWantContinue = 0;
  _RacePreRace_bDisableInputHandler = 0;
}

void RacePreRaceShutdown() {
  if (_PreRace_Data.sequence >= 0) {
    AnimCamStopSequence();
    AnimCamEnable(0);
  }
  _PreRace_Data.active = 0;
  _PreRace_Data.sequence = -1;
}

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

void PointCameraAt(Car_t* a, Car_t* b) {
  CamMain_t* cam = CamGameGetCamera(0);
  CamDemoDirectorForceTargets(cam, a, b);
  CamDemoDirectorInvalidatePreviousCamera(cam);
  CamDemoDirectorForceCamera(cam, -1);
  CamDemoDirectorLockCamera(cam, 1);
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
      CamDemoDirectorLockCamera(CamGameGetCamera(0), 0);
      CamGameChangeType(0, 12);
      _raceIntro.cameraSpeed = -5.0f;
      break;
    case 3:
      if (demo) break;
      _raceIntroCurrentCar = 1;
      PointCameraAt(_raceIntroCars[1], _raceIntroCars[0]);
      GaugesMgr_UpdateGrid(1, 0, _raceIntroCars[0]);
      NSpeechPlayStartingLineupRow(0, _raceIntroCars[0], _raceIntroCars[1]);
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
}  // namespace

void RaceIntroInit() {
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
  _raceIntro_bCanContinue = 1;
  _raceIntro_bWantContinue = 0;
  PointCameraAt(CarPace, nullptr);
}

void RaceIntroShutdown() { _raceIntro.active = 0; }
u8 RaceIntroIsActive() { return _raceIntro.active; }
u8 RaceIntroLineupSpeechActive() { return _raceIntro.lineupSpeech; }
s32 RaceIntroGetStage() { return _raceIntro.stage; }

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
  const IntroStage_t& s = _raceIntroInit[_raceIntro.stage];
  if (_raceIntro.stage == 2) {
    _raceIntro.cameraSpeed -= 5.0f;
    if (_raceIntro.cameraSpeed < -100.0f) _raceIntro.cameraSpeed = -100.0f;
  }
  const s32 allStar = GameGetAllStarType();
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
  const s32 allStar = GameGetAllStarType();
  if (type != RS_RACETYPE_LIGHTNING && allStar != 2 && allStar != 3) RaceManagerSetFirstLoop();
  if (type != RS_RACETYPE_QUALIFY) RLSetCarPlace(RLGameTime());
  if (type == RS_RACETYPE_RACE) NSpeechPlayPreGreen();
  if (type == RS_RACETYPE_LIGHTNING) NSpeechPlayLightningStart();
}

void SetRaceState(s32 state, u8 playersOnly) {
  const s32 n = RLNumRacers();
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
  const s32 type = RSGetRaceType();
  if (type != RS_RACETYPE_QUALIFY) _RLGenerateFlagEvent(nullptr, RS_FLAG_GREEN, 0, 0);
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
  NSndGameResumeEngines();
  _bStartRace = 1;
  if (ePreGreenCountdownState == 2) ePreGreenCountdownState = 0;
}

void RacePreGreenRestart() {
  _bStartRace = 0;
  if (ePreGreenCountdownState == 2) ePreGreenCountdownState = 0;
}

void RacePreGreenResetCountdown() {
  ePreGreenCountdownState = 2;
  PreGreenStartTime = 0.0f;
}
void RacePreGreenExit() { RacePreGreenResetCountdown(); }
u8 RacePreGreenDone() { return ePreGreenCountdownState == 2 ? 1 : 0; }
s32 RacePreGreenGetState() { return ePreGreenCountdownState; }

void RacePreGreenProcess() {
  const f32 now = RLGameTime();
  const s32 type = RSGetRaceType();
  const u8 prologue = GameGetGameMode() == 7;
  const u8 demo = RSRaceTypeIsDemo();
  if (ePreGreenCountdownState == 0) {
    // A restart clears the start so the race stage counts no second time;
    // the pre-green stage itself always counts down, or it would never end.
    const bool inPreGreen = flowManager.IsGroupStarted(FG_RACE) &&
                            flowManager.GetActiveStage(FG_RACE) == kStagePreGreen;
    if (!_bStartRace && !inPreGreen) return;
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
