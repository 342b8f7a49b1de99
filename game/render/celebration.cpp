// The celebration: a winning player's free drive alone on the track before
// the post-race menu.
#include "game/render/celebration.h"

#include "game/ai/ai.h"
#include "game/ai/aicore.h"
#include "game/ai/aievents.h"
#include "game/audio/music.h"
#include "game/audio/nsound.h"
#include "game/camera/camgame.h"
#include "game/camera/cammain.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/render/carobj.h"
#include "game/render/effects.h"
#include "game/render/trackmap.h"
#include "game/render/trackobj.h"
#include "game/time/gametime.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/ptrack.h"
#include "game/world/ptrack_query.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"

namespace {
// Runs the winner's free drive as a small timed state machine. CelebrationIsAllowed decides
// whether there is a winner to celebrate and stores that player's index, which CelebrationInit and
// CelebrationProcess use to find the car. CelebrationInit clears the field and starts the clock,
// CelebrationProcess watches for the time limit or a wreck and then queues the post-race stage,
// and CelebrationShutdown stops the effect stream. The two times act as the state: a leave time of
// 0 means the closing countdown has not begun.
constexpr f32 kDriveSeconds = 120.0f;
constexpr f32 kLeaveSeconds = 5.0f;
constexpr s32 kLeaveCameraType = 21;
constexpr s32 kCelebrationStream = 19;
constexpr s32 kPostRaceStage = 23;
constexpr u32 kInitPosTable = 3;   // one column wide
constexpr s32 kDamageSettingFull = 2;
constexpr s32 kAIStatePlayer = 3;
constexpr s32 kAIStateOff = 0;
constexpr s32 kAIStatePaceOut = 8;
constexpr s32 kLocalPlayers3 = 3;
constexpr char kPostRaceFunction[] = "/_global/AdvanceToPostRaceMenu";

u8 _bCelebrate = 0;
u8 _bCelebrationEnabled = 0;
s32 _iCelebratePlayerID = CAR_PLAYER_NONE;
f32 _fCelebrationExitTime = 0.0f;
f32 _fCelebrationTimer = 0.0f;
s32 _Celebration_iMusicStream = -1;

// Scales the game time to seconds, so it compares directly with the limits above.
f32 NowSeconds() { return f32(gameData.uTime) * 0.001f; }

// The car the celebrating player drives, or null.
Car_t* PlayerCar() {
  // A negative index means nobody celebrates, so the AI and empty markers must not be matched
  // against the cars.
  if (_iCelebratePlayerID < 0) return nullptr;
  for (s32 i = 0; i < CAR_MAX; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (car && car != CarPace && car->cPlayerIndex == _iCelebratePlayerID) return car;
  }
  return nullptr;
}

// Modes, formats and race types that never offer the drive.
bool ForbiddenByMode() {
  const s32 mode = GameGetGameMode();
  if (mode == GAMEMODE_DEMO || mode == GAMEMODE_LIGHTNING || mode == GAMEMODE_MARKETING_REEL ||
      mode == GAMEMODE_PROLOGUE)
    return true;
  if (flowManager.IsGroupStarted(FG_SPEED_ZONE)) return true;
  const s32 allStar = GameGetAllStarRaceType();
  if (allStar == 1 || allStar == 2 || allStar == 5) return true;
  const s32 type = RSGetRaceType();
  if (type == RS_RACETYPE_PRACTICE || type == RS_RACETYPE_QUALIFY || type == RS_RACETYPE_HAPPYHOUR ||
      type == RS_RACETYPE_DEMO)
    return true;
  return GameIsOnline() != 0;
}

void Follow(Car_t* car) {
  // Camera 0 may be missing, and then nothing happens. Callers change the camera type first and
  // set the focus afterwards.
  if (CamMain_t* cam = CamGameGetCamera(0)) cam->pFocus = car;
}

// On to the post-race menu; the request is spent.
void Leave() {
  flowManager.QueueTransition(FG_RACE, kPostRaceStage);
  if (VuiIsStarted()) IvoxCallFunction(kPostRaceFunction, nullptr, nullptr, 0);
  // Only the request and the countdown are cleared; the player index stays, so
  // CelebrationGetPlayerID still names the winner.
  _bCelebrate = 0;
  _fCelebrationTimer = 0.0f;
}

void PlaceAndHandOver(Car_t* car) {
  PtkStartPos_t pos{};
  // No track loaded (a bare test field): the car stays where it is.
  if (PTrack_pHdr && PtkGetInitPos(0, kInitPosTable, 1, &pos)) AICarTeleportToInitPos(car, &pos, 0, 0);
  CamGameChangeType(0, CamGameReadStoredType(0));
  Follow(car);
  // The AI and the race monitor are each told the state, so the two calls must stay in step.
  AIStateChange(car, kAIStatePlayer);
  RMOSetCarState(car->iCarIndex, kAIStatePlayer);
  car->iControllerKind = 1;
  BDRepairAllVitalParts(car);
  // First gear goes to the input and the physics alike, so the two agree when the player takes
  // over.
  if (car->pInput) car->pInput->iGear = 1;
  if (car->pPhysics) car->pPhysics->cGear = 1;
  car->ai.iMotionModel = 0;
  if (AICarData_t* d = AICarGetData(car)) d->bPitting = 0;
}
}  // namespace

u8 bAdvanceToPostRace = 0;

void CelebrationSet(u8 on) { _bCelebrate = on ? 1 : 0; }
u8 CelebrationShouldStart() { return GameGetGameMode() == GAMEMODE_MARKETING_REEL ? 0 : _bCelebrate; }
void CelebrationEnable(u8 on) { _bCelebrationEnabled = on ? 1 : 0; }
u8 CelebrationEnabled() { return _bCelebrationEnabled; }
s32 CelebrationGetPlayer() { return _iCelebratePlayerID; }
s32 CelebrationGetPlayerID() { return _iCelebratePlayerID; }

u8 CelebrationIsAllowed() {
  if (ForbiddenByMode()) return 0;
  // Cleared before the tests, so a refusal below leaves no winner behind. A refusal by mode
  // returns earlier and keeps the previous index.
  _iCelebratePlayerID = CAR_PLAYER_NONE;
  // No car in first place (an empty field) offers nothing.
  const Car_t* car = RMOGetCarByPosition(0);
  if (!car) return 0;
  const s32 player = car->cPlayerIndex;
  if (player == CAR_PLAYER_AI || player == CAR_PLAYER_NONE) return 0;
  // A wreck rules the winner out only at the full damage setting.
  if (CarIsWrecked(car) && GameGetDamageSetting() == kDamageSettingFull) return 0;
  // The comparison is exact, so a value of 0.99 still passes.
  if (car->pDamage && car->pDamage->fFuelUsed == 1.0f) return 0;
  _iCelebratePlayerID = player;
  return 1;
}

void CelebrationInit() {
  // With no celebrating player this is null, so the loop sends every car away and
  // CelebrationProcess leaves on its first call.
  Car_t* mine = PlayerCar();
  for (s32 i = 0; i < CAR_MAX; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car || car == CarPace || car->cPlayerIndex == CAR_PLAYER_NONE) continue;
    if (car == mine) {
      PlaceAndHandOver(car);
      continue;
    }
    AICarTeleportOutOfGame(car, 0);
    // Cars with a player index need more than the teleport: their state is switched off in both
    // places and they are hidden and made non-collidable.
    if (car->cPlayerIndex >= 0) {
      AIStateChange(car, kAIStateOff);
      RMOSetCarState(i, kAIStateOff);
      // Hidden, not the ghost the teleport leaves of a human's car, and out
      // of the celebrating car's way.
      CarObjSetGhost(car, 0);
      CarObjSetVisibility(car, 0);
      RMOSetCarCollidable(i, 0);
    }
  }
  if (CarPace) {
    AIStateChange(CarPace, kAIStatePaceOut);
    CarObjSetVisibility(CarPace, 0);
    RMOSetCarCollidable(CarPace->iCarIndex, 0);
  }
  FPClearFlyingParts();
  if (GameGetNumPlayersLocal() == kLocalPlayers3) TrackMap3PlayerDisplayMap(0);
  // The stream starts only when no music is playing; -1 records that there is nothing to stop
  // later.
  _Celebration_iMusicStream = MusicIsPlaying() ? -1 : NSndFXStreamStart(kCelebrationStream);
  _fCelebrationExitTime = NowSeconds() + kDriveSeconds;
  _fCelebrationTimer = 0.0f;
}

void CelebrationProcess() {
  Car_t* car = PlayerCar();
  // No celebrating car: leave at once.
  if (!car) {
    Leave();
    return;
  }
  const f32 now = NowSeconds();
  const bool wrecked = CarIsWrecked(car) != 0;
  // Setting the exit time to 0 below makes this test fail from then on, so a countdown begun by a
  // wreck goes on even if the car no longer counts as wrecked.
  if (!wrecked && now <= _fCelebrationExitTime) return;
  // Begins the countdown once. A drive started at 100 s ends just after 220 s, and the leave time
  // becomes about 225 s; a wreck at 150 s makes it 155 s instead. With the exit time at 0 and the
  // leave time set, later calls go to the branch below.
  if (_fCelebrationTimer == 0.0f || (now > _fCelebrationExitTime && _fCelebrationExitTime != 0.0f)) {
    _fCelebrationExitTime = 0.0f;
    _fCelebrationTimer = now + kLeaveSeconds;
    // Skipped when the camera already has the leaving type, so it is not changed again.
    if (CamGameGetType(0) != kLeaveCameraType) {
      CamGameChangeType(0, kLeaveCameraType);
      Follow(car);
    }
  } else if (now > _fCelebrationTimer) {
    Leave();
  }
}

void CelebrationShutdown() {
  if (_Celebration_iMusicStream >= 0) NSndFXStreamStop(_Celebration_iMusicStream);
  // Forgetting the handle makes a second shutdown do nothing.
  _Celebration_iMusicStream = -1;
}

u8 CelebrationMusicStream(s32* out) {
  if (out) *out = _Celebration_iMusicStream;
  return _Celebration_iMusicStream >= 0;
}
void _CelebrationSetPlayerID(s32 player) { _iCelebratePlayerID = player; }
f32 CelebrationExitTime() { return _fCelebrationExitTime; }
f32 CelebrationLeaveTime() { return _fCelebrationTimer; }
