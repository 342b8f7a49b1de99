// Replay controls: pause, slow motion, next reel, camera views and quit; the
// wreck replay's save of the race and its restore at the end.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Source/Common/maths/maths.h"
#include "game/ai/aicore.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/ai/ai.h"
#include "game/world/bodydamage.h"
#include "game/race/eventqueue.h"
#include "game/race/quickcaution.h"
#include "game/camera/camdirector.h"
#include "game/race/racecamera.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/race/racelogic.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/replay.h"
#include "game/render/carobj.h"
#include "game/render/trackmap.h"
#include "game/render/trackobj.h"
#include "game/replay/hlr.h"
#include "game/replay/hlr_local.h"
#include "game/replay/marketing.h"
#include "game/replay/replayneeds.h"
#include "game/time/gamerand.h"
#include "game/world/car.h"
#include "game/world/caranim.h"
#include "game/world/cardamage.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrackloc.h"

// Turns the viewer's pause, speed, reel, camera and quit requests into flags that the playback
// step reads on its next call, and keeps a copy of the live race while the wreck replay overwrites
// it. Quitting raises _HlrEndReplay and tears nothing down by itself. For the wreck kind the
// playback step then runs a closing transition and calls WreckReplayShutdown, which puts the race
// back. The save has to be taken before playback touches a car, and the restore does nothing
// without one.
u8 _Hlr_bPauseReplay = 0;
// 0 asks for nothing extra, 1 grants one camera update even while paused, and 2 grants them
// continuously while a transition that interrupted a pause is running.
s32 _Hlr_PauseRedrawMode = 0;
// Index into kViewNames and kViewTypes, kept within 0 to 7 by HlrSwitchCamera.
s32 _CVT_CurrentCameraView = 0;
u8 _Hlr_LockTVSet = 1;
u8 _Hlr_InChaseCamMode = 0;
u8 _Hlr_bProcessDemoCams = 0;

namespace {
// The wreck replay's save of the live race (host memory for the replay's
// length only; nothing of it is copied into a record).
struct WreckSaveT {
  // The race's random streams: what playback and the restore draw (hanging
  // parts picked anew) must not move the race's numbers.
  MathRandFastLinear_t streams[2];
  // The arrays from here on are indexed by car index. A slot whose car or sub-object was absent at
  // save time stays zero.
  CarDamage_t damage[CAR_MAX];
  CarBodyDamage_t bodyDamage[CAR_MAX];
  f32 tireWear[CAR_MAX][4];
  f32 tireWearScalar[CAR_MAX][4];
  // Beyond the damage and tyres: the pose and lap state playback writes, so
  // the race goes on exactly where it stood.
  PhysObj_t body[CAR_MAX];
  CarTrackLoc_t trackLoc[CAR_MAX];
  CarTire_t tires[CAR_MAX][4];
  CarPhysics_t physics[CAR_MAX];
  AILine_t refLine[CAR_MAX];
  AILine_t curLine[CAR_MAX];
  f32 refInOuts[CAR_MAX][4];
  f32 lapPct[CAR_MAX];
  f32 aiLap[CAR_MAX];
  // The replay parks the player cars in the post-race state while it plays;
  // the race takes them back in the state they drove in.
  s32 aiState[CAR_MAX];
  s32 flag;
};
// Null means there is no save. The block is owned here and freed by the restore, by HlrResetState
// or by the next save.
WreckSaveT* g_save = nullptr;
// One-shot: the next save clears it and fails.
u8 g_failSave = 0;

const char* const kViewNames[8] = {"Dynamic Cameras", "TV Set 1", "TV Set 2", "Rear Chase",
                                   "Front Chase", "Front Bumper", "Rear Bumper", "Far Frontal"};
// The first three entries are placeholders, since SetCameraView reads this table for views 3 to 7
// only.
constexpr s32 kViewTypes[8] = {-1, -1, -1, 0, 9, 2, 8, 24};
}  // namespace

void HlrFailNextWreckSave() { g_failSave = 1; }

// ---- pause and speed ------------------------------------------------------------------------------
void HlrPauseReplay(u8 pause, u8 sounds) {
  // Reduced to 0 or 1 so that the comparison below works for any nonzero argument. A repeated
  // request returns early and does not pause or resume the race manager twice.
  const u8 p = pause ? 1 : 0;
  if (p == _Hlr_bPauseReplay) return;
  _Hlr_bPauseReplay = p;
  if (p)
    RaceManagerPause(1, 0);
  else
    RaceManagerResume(sounds, 1);
  // The camera gets one more update, otherwise HlrIsCamUpdateNeeded would answer 0 from the very
  // first paused frame.
  _Hlr_PauseRedrawMode = 1;
}

u8 HlrPauseReplayToggle() {
  HlrPauseReplay(_Hlr_bPauseReplay ? 0 : 1, 1);
  return _Hlr_bPauseReplay;
}

u8 HlrIsReplayPaused() { return _Hlr_bPauseReplay; }

u8 HlrIsCamUpdateNeeded() {
  // Mode 1 is used up by asking, so a second question in the same frame gets the ordinary paused
  // answer.
  if (_Hlr_PauseRedrawMode == 1) {
    _Hlr_PauseRedrawMode = 0;
    return 1;
  }
  // Mode 2 is not used up here; _HlrFinishedTransition ends it.
  if (_Hlr_PauseRedrawMode == 2) return 1;
  return _Hlr_bPauseReplay ? 0 : 1;
}

u8 HlrToggleReplaySpeed() {
  // Speed 1 becomes 4 and anything else becomes 1. The value divides the clock, so 4 plays at a
  // quarter of normal speed. The result is 1 when normal speed is back.
  HlrReplaySpeed = HlrReplaySpeed == 1 ? 4 : 1;
  return HlrReplaySpeed == 1 ? 1 : 0;
}

void HlrAdvanceReel() {
  HlrForwardReel();
  _Marketing_FormatFrontEndText("NextReel");
}

// ---- views ---------------------------------------------------------------------------------------
const char* HlrCameraViewName(s32 view) { return view >= 0 && view < 8 ? kViewNames[view] : "???"; }

namespace {
// Views 0 to 2 use the demo director and views 3 to 7 a fixed camera type. Without a camera the
// director calls are skipped, but the mode flags still change.
void SetCameraView(s32 view) {
  const s32 layout = VptManagerGetVptFromPlayerId(0);
  CamMain_t* cam = CamGameGetCamera(layout);
  if (view >= 0 && view <= 2) {
    if (cam) {
      // Views 0 and 1 both pick set 0; they differ only in _Hlr_LockTVSet below.
      CamDemoSetTVCamSet(view == 2 ? 1 : 0);
      CamDemoDirectorForceTargets(cam, _Hlr_pReplayCar, nullptr);
      CamDemoDirectorForceCamera(cam, 99);
    }
    _Hlr_LockTVSet = view == 0 ? 0 : 1;
    _Hlr_InChaseCamMode = 0;
  } else if (view >= 3 && view <= 7) {
    CamGameChangeType(layout, kViewTypes[view]);
    // The camera is fetched again after the type change, so the follow call acts on what the
    // layout holds now.
    if (CamMain_t* now = CamGameGetCamera(layout)) CamMainFollow(now, 1, _Hlr_pReplayCar, 0);
    _Hlr_LockTVSet = 0;
    _Hlr_InChaseCamMode = 1;
  }
  // Makes the new view appear even when the replay is paused.
  _Hlr_PauseRedrawMode = 1;
}
}  // namespace

void HlrSwitchCamera(char* name) {
  s32 v = _CVT_CurrentCameraView + 1;
  // Outside marketing mode views 4 and 7 are skipped: from 3 the next is 5, and from 6 the step
  // gives 7, then 8, which wraps to 0.
  if (!MarketingModeActive() && (v == 4 || v == 7)) ++v;
  if (v > 7) v = 0;
  _CVT_CurrentCameraView = v;
  // A caller that passes a name buffer must provide at least 32 bytes; null means the name is not
  // wanted.
  if (name) std::snprintf(name, 32, "%s", HlrCameraViewName(v));
  SetCameraView(v);
}

// ---- quit and the director's questions ------------------------------------------------------------
void HlrReplayQuit(u8 sounds) {
  // Undoes the target lock that _SetupChunk sets at each reel start.
  if (CamMain_t* cam = CamGameGetCamera(0)) CamDemoDirectorLockTargets(cam, 0);
  NSpeechStopPlaying();
  // Does nothing unless the replay is paused, so sounds matters only in that case.
  HlrPauseReplay(0, sounds);
  HlrReplaySpeed = 1;
  _Hlr_bInitialized = 0;
  _HlrEndReplay = 1;
}

u8 HlrIsTVSet() { return _Hlr_LockTVSet; }
void HlrSetDemoCamProcessing(u8 on) { _Hlr_bProcessDemoCams = on ? 1 : 0; }
u8 HlrDemoCamProcessingAllowed() { return _Hlr_bProcessDemoCams; }

// Raises the flag only. Unpausing and the rest of the quit follow from WreckReplayShutdown once
// the closing transition allows it.
void WreckReplayQuit() { _HlrEndReplay = 1; }

void HlrGameFlowQuit() {
  // The test keeps the quit work to one run although this may be called every frame.
  if (!_HlrEndReplay) HlrReplayQuit(_Hlr_bPauseReplay ? 0 : 1);
  // Asked again each frame while another change holds the queue.
  if (flowManager.GetNumQueuedTransitions() == 0) RLRequestStage(FS_RACE_POSTRACEMENU);
}

// ---- wreck replay save and restore -----------------------------------------------------------------
u8 _HlrWreckReplaySave() {
  // An earlier save is dropped, not written back, so at most one block exists.
  if (g_save) {
    std::free(g_save);
    g_save = nullptr;
  }
  if (g_failSave) {
    g_failSave = 0;
    return 0;
  }
  // Zeroed memory gives the parts that are skipped below a defined content.
  g_save = static_cast<WreckSaveT*>(std::calloc(1, sizeof(WreckSaveT)));
  if (!g_save) return 0;
  if (ThisRandomStream) std::memcpy(&g_save->streams[0], ThisRandomStream, sizeof g_save->streams[0]);
  std::memcpy(&g_save->streams[1], CarAnimRandomStream(), sizeof g_save->streams[1]);
  for (s32 c = 0; c < CAR_MAX; ++c) {
    const Car_t* car = CarGetByIndex(c);
    if (!car) continue;
    if (car->pDamage) std::memcpy(static_cast<void*>(&g_save->damage[c]), car->pDamage, sizeof(CarDamage_t));
    if (car->pBodyDamage)
      std::memcpy(static_cast<void*>(&g_save->bodyDamage[c]), car->pBodyDamage, sizeof(CarBodyDamage_t));
    if (car->pTires)
      for (s32 t = 0; t < 4; ++t) {
        g_save->tireWear[c][t] = car->pTires[t].fCondition;
        g_save->tireWearScalar[c][t] = car->pTires[t].fWearRate;
      }
    // These are plain byte copies. Any pointer inside a structure is kept as an address, so the
    // same objects must still exist at the restore.
    if (car->pPhysObj) std::memcpy(static_cast<void*>(&g_save->body[c]), car->pPhysObj, sizeof(PhysObj_t));
    if (car->pTrackLoc)
      std::memcpy(static_cast<void*>(&g_save->trackLoc[c]), car->pTrackLoc, sizeof(CarTrackLoc_t));
    if (car->pTires) std::memcpy(static_cast<void*>(g_save->tires[c]), car->pTires, sizeof g_save->tires[c]);
    if (car->pPhysics) std::memcpy(static_cast<void*>(&g_save->physics[c]), car->pPhysics, sizeof(CarPhysics_t));
    if (car->ai.pRefLine) std::memcpy(static_cast<void*>(&g_save->refLine[c]), car->ai.pRefLine, sizeof(AILine_t));
    if (car->ai.pCurLine) std::memcpy(static_cast<void*>(&g_save->curLine[c]), car->ai.pCurLine, sizeof(AILine_t));
    std::memcpy(g_save->refInOuts[c], car->ai.afRefInOuts, sizeof g_save->refInOuts[c]);
    // The race monitor is asked only about indexes below the racer count, and the restore uses the
    // same bound.
    if (c < GameGetNumRacers()) {
      g_save->lapPct[c] = RMOGetLapPctComplete(c);
      g_save->aiLap[c] = RMOGetCarAILap(c);
      g_save->aiState[c] = RMOGetCarState(c);
    }
  }
  g_save->flag = RSGetRaceFlag();
  // Paired with CarAnimRestore, the last step of the restore.
  CarAnimBackup();
  return 1;
}

namespace {
// Only queues the event; the caller has to run EQProcessEvents for it to take effect.
void PostOff(Car_t* car, s32 type) {
  RaceEventCarParticles_T p;
  p.car = EQCarToSlot(car);
  p.particleType = type;
  EQEnqueueEvent(sizeof p, EQ_CarParticles, &p, 0);
}
}  // namespace

void _HlrWreckReplayRestore() {
  // Also covers a second call, because the first one clears the pointer.
  if (!g_save) return;
  // Re-activating the hanging parts picks parts at random and may mark a
  // zone detached: the backup restored below puts the parts back, the saved
  // body damage and streams undo the rest.
  CarAnimClearAllCars();
  for (s32 c = 0; c < CAR_MAX; ++c) {
    Car_t* car = CarGetByIndex(c);
    if (!car) continue;
    if (const CarParticle_t* p = car->pParticles) {
      if (p->pFuelTankFire) PostOff(car, 7);
      if (p->pFuelTankSmoke) PostOff(car, 8);
      // Either of the two fire handles leads to a single off event of type 12.
      if (p->pEngineFire || p->pEngineFire2) PostOff(car, 12);
      if (p->pBlackSmoke) PostOff(car, 10);
      if (p->pEngineSmoke) PostOff(car, 11);
      EQProcessEvents();
    }
    if (car->pDamage) std::memcpy(static_cast<void*>(car->pDamage), &g_save->damage[c], sizeof(CarDamage_t));
    if (car->pBodyDamage)
      std::memcpy(static_cast<void*>(car->pBodyDamage), &g_save->bodyDamage[c], sizeof(CarBodyDamage_t));
    // This works from the body damage just written and may alter it, which is why the same bytes
    // are copied again right after, before the model is rebuilt.
    CarAnimRefreshHIDPs(car);
    if (car->pBodyDamage)
      std::memcpy(static_cast<void*>(car->pBodyDamage), &g_save->bodyDamage[c], sizeof(CarBodyDamage_t));
    LLCarObjDmgRebuildParts(car);
    LLCarObjUpdateBlendModel(car);
    if (car->pTires) {
      std::memcpy(static_cast<void*>(car->pTires), g_save->tires[c], sizeof g_save->tires[c]);
      for (s32 t = 0; t < 4; ++t) {
        car->pTires[t].fCondition = g_save->tireWear[c][t];
        car->pTires[t].fWearRate = g_save->tireWearScalar[c][t];
      }
    }
    if (car->pPhysObj) std::memcpy(static_cast<void*>(car->pPhysObj), &g_save->body[c], sizeof(PhysObj_t));
    if (car->pTrackLoc)
      std::memcpy(static_cast<void*>(car->pTrackLoc), &g_save->trackLoc[c], sizeof(CarTrackLoc_t));
    if (car->pPhysics) std::memcpy(static_cast<void*>(car->pPhysics), &g_save->physics[c], sizeof(CarPhysics_t));
    if (car->ai.pRefLine) std::memcpy(static_cast<void*>(car->ai.pRefLine), &g_save->refLine[c], sizeof(AILine_t));
    if (car->ai.pCurLine) std::memcpy(static_cast<void*>(car->ai.pCurLine), &g_save->curLine[c], sizeof(AILine_t));
    std::memcpy(car->ai.afRefInOuts, g_save->refInOuts[c], sizeof g_save->refInOuts[c]);
    if (c < GameGetNumRacers()) {
      RMOSetLapPctComplete(c, g_save->lapPct[c]);
      RMOSetCarAILap(c, g_save->aiLap[c]);
      // Left post-race, a player car drives on alone through the caution
      // and counts laps to the finish while the field waits.
      const bool player = car->cPlayerIndex != CAR_PLAYER_AI && car->cPlayerIndex != CAR_PLAYER_NONE;
      // WreckReplayInit put the player cars into the post-race state. Only a state that differs is
      // changed back, and computer-driven cars are left alone.
      if (player && RMOGetCarState(c) != g_save->aiState[c]) AIStateChange(car, g_save->aiState[c]);
    }
  }
  // Runs after the saved poses are back, since those would otherwise overwrite the teleport of a
  // car that is out of the race.
  const s32 racers = GameGetNumRacers();
  for (s32 c = 0; c < racers; ++c)
    if (AICarIsOutOfRace(c))
      if (Car_t* car = CarGetByIndex(c)) AICarTeleportOutOfGame(car, 0);
  // The streams come back after the loop, so numbers drawn while restoring the cars leave no trace
  // in the race.
  if (ThisRandomStream) std::memcpy(ThisRandomStream, &g_save->streams[0], sizeof g_save->streams[0]);
  std::memcpy(CarAnimRandomStream(), &g_save->streams[1], sizeof g_save->streams[1]);
  std::free(g_save);
  g_save = nullptr;
  CarAnimRestore();
}

void WreckReplayShutdown() {
  // The order counts: the replay is unpaused and its speed reset, the replay's marks and particles
  // are cleared, and only then are the saved cars written back.
  HlrReplayQuit(1);
  HlrCleanWorld();
  _HlrWreckReplayRestore();
  // Every reel start sets the flag to none, so the caution's yellow has to be set again here.
  RSSetRaceFlag(RS_FLAG_YELLOW);
  QCQueueTransitionAfterWreckReplay();
  TrackMap3PlayerDisplayMap(1);
}

void HlrResetState() {
  // Frees the save without applying it; the cars keep whatever state they have.
  if (g_save) {
    std::free(g_save);
    g_save = nullptr;
  }
  g_failSave = 0;
  _Hlr_bPauseReplay = 0;
  _Hlr_PauseRedrawMode = 0;
  HlrReplaySpeed = 1;
  _CVT_CurrentCameraView = 0;
  _Hlr_LockTVSet = 1;
  _Hlr_InChaseCamMode = 0;
  _Hlr_bProcessDemoCams = 0;
  _HlrEndReplay = 0;
  _Hlr_bInitialized = 0;
  // With -1 the next _GetChunkIndex call picks the starting reel.
  HlrChunkIndex = -1;
  _HlrChunkCount = 0;
  iCameraSet = 0;
  HlrResetFrameState();
  HlrResetClockMarks();
}
