// Race manager: the fixed-tick race loop.
//
// [SECTION] state and tick clock
// [SECTION] frame loops       RaceManagerProcess, RaceManagerVictoryLaneProcess
// [SECTION] tick and frame    RaceManagerPerTickLoop .. RaceManagerPerFrameLoopVL
// [SECTION] race start and end
// [SECTION] pause and time
#include "game/race/racemanager_local.h"

#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/racemodes.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/speedzone.h"
#include "game/ai/ai.h"
#include "game/race/blackflag.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/collision.h"
#include "game/race/eventqueue.h"
#include "game/race/pitmanager.h"
#include "game/race/quickcaution.h"
#include "game/race/racelogic.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/replay.h"
#include "game/race/respect.h"
#include "game/render/anim.h"
#include "game/render/effects.h"
#include "game/render/trackobj.h"
#include "game/render/vllight.h"
#include "game/time/gametime.h"
#include "game/world/track.h"

// ============================================================================
// [SECTION] state and tick clock
// ============================================================================

u8 _bPauseRaceLogic = 0;
// The game clock in ticks as read at the latest frame; the next frame's tick count is the new
// reading minus this one.
u32 _RM_uTicks = 0;
// Goes up by one after each tick run. Outside time-critical mode it is also set to _RM_uTicks at
// the end of the frame, so there it can jump past ticks that were never simulated.
u32 _RM_uActualTicks = 0;
u32 _RM_uProcessedTicks = 0;
// Signed, because in time-critical mode the race clock may be ahead of the game clock as well as
// behind it.
s32 _RM_iTickDeficit = 0;
u8 _RM_bFirstLoop = 1;
u8 _RM_bTimeCritical = 0;
s32 iPausePlayer = -2;

namespace {
u8 FlowTransitionQueued() { return flowManager.GetNumQueuedTransitions() > 0 ? 1 : 0; }
RaceManagerTransitionQueryT g_transitionQueued = FlowTransitionQueued;

constexpr u32 kMaxTicksPerFrame = 3;
constexpr f32 kTicksPerMs = 0.06f;
constexpr f32 kTicksPerSecond = 60.0f;

// Runs up to n ticks, stopping once a stage change is queued.
template <void (*Tick)()>
void RunTicks(u32 n) {
  for (u32 i = 0; i < n; ++i) {
    // Asked before every tick, not once per frame, so a transition queued by the first tick keeps
    // the second and third from running.
    if (g_transitionQueued()) break;
    Tick();
    // Raised only after the tick is complete, so everything inside one tick, such as the time
    // since green in RMOProcess, sees the same value.
    ++_RM_uActualTicks;
    ++_RM_uProcessedTicks;
  }
}

void RecordTick() {
  if (_RM_uActualTicks != 0) RaceRecord(_RM_uActualTicks);
}

// The race logic of one tick, by race type.
void RaceLogicTick() {
  switch (RSGetRaceType()) {
    case RS_RACETYPE_PRACTICE:
    case RS_RACETYPE_QUALIFY:
    case RS_RACETYPE_HAPPYHOUR:
      RaceLogicUpdatePracticeOrQualify();
      break;
    case RS_RACETYPE_RACE: {
      const s32 stage = RSGetRaceStage();
      // In these two stages the normal race update and the recording both stop; only game mode 5
      // still gets an update, the tutorial's.
      if (stage == RS_STAGE_CELEBRATION || stage == RS_STAGE_ALLSTAR_SEGMENT) {
        if (GameGetGameMode() == 5) RaceLogicUpdateTutorial();
      } else if (!RSRaceTypeIsRaceWeekend()) {
        RaceLogicUpdateRace();
        RecordTick();
      }
      break;
    }
    case RS_RACETYPE_DEMO:
      RaceLogicUpdateDemo();
      break;
    case RS_RACETYPE_LIGHTNING:
      // A race weekend still updates the race here, but without the player events and the
      // recording.
      if (!RSRaceTypeIsRaceWeekend()) {
        RaceLogicUpdateRace();
        ScenarioUpdatePlayerEvents();
        RecordTick();
      } else {
        RaceLogicUpdateRace();
      }
      break;
    case RS_RACETYPE_SPECIAL: {
      const s32 stage = RSGetRaceStage();
      if (stage == RS_STAGE_CELEBRATION || stage == RS_STAGE_ALLSTAR_SEGMENT) {
        RaceLogicUpdateTutorial();
      } else if (!RSRaceTypeIsRaceWeekend()) {
        RaceLogicUpdateRace();
        RecordTick();
      }
      break;
    }
    case RS_RACETYPE_SPEEDZONE:
      RaceLogicUpdateRace();
      if (!RSRaceTypeIsRaceWeekend()) RecordTick();
      break;
    default:
      break;
  }
}
}  // namespace

u32 RaceManagerTicksOf(u32 ms) {
  const f32 ticks = f32(ms) * kTicksPerMs;
  // At most 2^32 x 0.06, so the conversion never leaves the u32 range.
  return u32(ticks);
}

void RaceManagerSetTransitionQuery(RaceManagerTransitionQueryT query) {
  g_transitionQueued = query ? query : FlowTransitionQueued;
}

// ============================================================================
// [SECTION] frame loops
// ============================================================================

void RaceManagerProcess() {
  // Cleared before the pause check, so a paused frame reports no ticks instead of repeating the
  // count of the last running frame.
  _RM_uProcessedTicks = 0;
  if (_bPauseRaceLogic) {
    if (NSndGameIsActive()) NSndGameUpdateDuringPause(1.0f);
    return;
  }
  TIMEUpdate();
  // The total time is converted, not the frame's own milliseconds, so truncated fractions carry
  // over. Readings of 1000, 1016 and 1032 ms give 60, 60 and 61: the first 16 ms step yields no
  // tick, the second yields one.
  const u32 now = RaceManagerTicksOf(gameData.uTime);
  if (_RM_bFirstLoop) {
    // The first frame runs exactly one tick outside time-critical mode.
    _RM_uTicks = now - 1;
    _RM_bFirstLoop = 0;
    _RM_uActualTicks = _RM_uTicks;
    _RM_iTickDeficit = 0;
  }
  u32 n = now - _RM_uTicks;
  _RM_uTicks = now;
  if (_RM_bTimeCritical) {
    // This frame's n is added here and compared against below, so the tests really ask whether the
    // race clock is behind or ahead of now. With now 100, the race clock at 98 and n 1, the
    // deficit is 2 + 1 = 3, which is more than 1, so two ticks run and the race clock reaches 100.
    _RM_iTickDeficit = s32(now - _RM_uActualTicks) + s32(n);
    // Corrections only in frames whose tick count has bit 1 clear, one tick
    // at a time.
    if ((_RM_uTicks & 2u) == 0) {
      // The limit of 2 keeps the extra tick within kMaxTicksPerFrame.
      if (_RM_iTickDeficit > s32(n) && n <= 2) {
        n += 1;
      } else if (_RM_iTickDeficit < s32(n) && n != 0) {
        n -= 1;
      }
    }
  } else {
    _RM_iTickDeficit = s32(n);
  }
  // A clock that went backwards gives a huge n and is clamped too.
  if (n > kMaxTicksPerFrame) n = kMaxTicksPerFrame;
  RunTicks<RaceManagerPerTickLoop>(n);
  if (!_RM_bTimeCritical) {
    // Ticks that did not run (clamp, queued transition) are dropped.
    _RM_iTickDeficit = 0;
    // A frame that takes the clock from 120 to 126 runs three ticks and leaves the race clock at
    // 123; this moves it on to 126. In time-critical mode the gap stays, and later frames work it
    // off.
    _RM_uActualTicks = _RM_uTicks;
  }
  // A frame too short to reach the next tick, or one stopped by a queued transition before its
  // first tick, does no frame work either.
  if (_RM_uProcessedTicks) {
    RaceManagerPerFrameLoop(_RM_uProcessedTicks);
    _RM_iTickDeficit -= s32(_RM_uProcessedTicks);
  }
}

void RaceManagerVictoryLaneProcess() {
  _RM_uProcessedTicks = 0;
  if (_bPauseRaceLogic) {
    if (NSndGameIsActive()) NSndGameUpdateDuringPause(1.0f);
    return;
  }
  TIMEUpdate();
  const u32 now = RaceManagerTicksOf(gameData.uTime);
  // There is no first-loop step here, so _RM_uTicks must already be recent; RaceManagerLogicExit
  // leaves it at the current time. An old value would only make the first frame run the full three
  // ticks.
  u32 n = now - _RM_uTicks;
  _RM_uTicks = now;
  if (n > kMaxTicksPerFrame) n = kMaxTicksPerFrame;
  RunTicks<RaceManagerPerTickLoopVL>(n);
  if (_RM_uProcessedTicks) RaceManagerPerFrameLoopVL(_RM_uProcessedTicks);
}

// ============================================================================
// [SECTION] tick and frame
// ============================================================================

void RaceManagerPerTickLoop() {
  UpdateCars(1);
  FPUpdateFlyingParts(1.0f);
  UpdateCollisionDetection();
  // Refreshes the car records, such as lap fraction and active state, ahead of the race logic and
  // the AI, which run later in the same tick.
  RMOProcess();
  BlackFlag.Process();
  ShareDraftUpdate();
  // The style-points manager exists only while its flow module runs.
  if (StylePointsIGMgrC* stylePoints = StylePointsIGMgrC::Instance()) stylePoints->ProcessPerTick();
  RaceLogicTick();
  QCProcess(1);
  AllStarRaceProcess();
  AIUpdate();
}

// Runs once however many ticks the frame had, so time-dependent effects take the tick count as
// their step: three ticks advance the pit timers by 0.05 seconds.
void RaceManagerPerFrameLoop(u32 ticks) {
  TrackLightsCautionBlink(ticks);
  ScoringTowerProcess();
  RespectPortraitProcess();
  // The pit timers count seconds.
  PitManagerUpdate(f32(ticks) / kTicksPerSecond);
  // Handles what the ticks left in the queue, such as the flag event from RMOForceCaution.
  EQProcessEvents();
  SimpleObjUpdate(ticks);
  SkidUpdate();
  ScuffUpdate();
  BDUpdatePlayerRepairs();
  ParticlesUpdateAll(ticks);
  SparksGenerateRandomEffects();
  FlameTrailUpdate(ticks);
  TrkObjDynStretchUpdate();
  TrackShadowCarUpdate();
  AnimCamProcess(f32(ticks));
  ParticleLimitsProcess();
}

void RaceManagerPerTickLoopVL() {
  Car_t* car = VictoryLaneGetWinningCar();
  if (car) {
    PhysObj_t* body = CarGetPhysObj(car);
    if (body) {
      // UpdateCars does not run in this loop, so the body is brought to the model's position here.
      // The bounding box is computed from the body and has to come second.
      PhysUpdateCenterOfMassFromModelPosition(body);
      UpdateBoundingBox_Generic(body, CarGetBoundingBox(car));
    }
  }
  VLLightProcess();
  if (car) CarUpdateRenderWheels(car, 1);
}

void RaceManagerPerFrameLoopVL(u32 ticks) {
  VLAnimProcess(f32(ticks));
  EQProcessEvents();
  SimpleObjUpdate(ticks);
  ParticlesUpdateAll(ticks);
  ParticleLimitsProcess();
}

// ============================================================================
// [SECTION] race start and end
// ============================================================================

void RaceManagerLogicInit() {
  gameData.uTime = 1;
  TIMEGameElapsedDeficitReset();
  NSpeechRaceInit();
  // One millisecond is 0.06 ticks, which truncates to 0, so both clocks start at zero.
  _RM_uTicks = _RM_uActualTicks = RaceManagerTicksOf(1);
  // Makes the next RaceManagerProcess take its own clock reading as the base, so time spent in the
  // set-up below is not turned into ticks.
  _RM_bFirstLoop = 1;
  _RM_uProcessedTicks = 0;
  _RM_iTickDeficit = 0;
  _bPauseRaceLogic = 0;
  RaceLogicInit();
  RMORaceStatsInit();
  // Events posted during the set-up are handled before the first tick.
  EQProcessEvents();
  TIMEResume();
  iPausePlayer = -2;
}

namespace {
// The style-task kind of the started mode group; -1 for none.
s32 StyleTaskKind() {
  struct Kind {
    int group;
    s32 kind;
  };
  static constexpr Kind kKinds[] = {
      {FG_SPEED_ZONE, 7}, {FG_LIGHTNING, 6}, {FG_QUICK_RACE, 0}, {FG_CAREER, 8}, {FG_DRAVIN, 9}, {FG_SEASON, 5},
  };
  // The first started group in table order wins, so the order is a priority: with both
  // FG_SPEED_ZONE and FG_QUICK_RACE started the result is 7, not 0.
  for (const Kind& k : kKinds)
    if (flowManager.IsGroupStarted(k.group)) return k.kind;
  return -1;
}

// Reads the finishing positions that RaceManagerLogicExit stores, so it must be called after that
// step. Positions count from 0, the winner.
void UpdateAccomplishments() {
  const s32 players = GameGetNumPlayersLocal();
  for (s32 i = 0; i < players; ++i) {
    Car_t* car = CarGetPlayerCar(i);
    if (!car) continue;
    const s32 pos = RMOGetRaceFinishPosition(CarGetIndex(car));
    if (AllStarGetCurRaceAllStarType() == 5 && pos == 0) ShowdownRewardPlayerForWinning(RMOGetRaceId());
    // The manager exists only while its flow module runs.
    if (StylePointsManagerC* stylePoints = StylePointsManagerC::Instance())
      stylePoints->CheckForCompletedTasks(StyleTaskKind(), GameGetActiveSeries(), s32(TrackGetTrackPhysicalID()),
                                          CarGetDriverId(car), pos);
  }
}
}  // namespace

void RaceManagerLogicExit() {
  const u8 simulating = flowManager.IsGroupStarted(FG_SIMULATION);
  if (!simulating) {
    // The special format's segments are summed back into one lap count.
    if (AllStarIsTorvale() && RSGetRaceType() != RS_RACETYPE_LIGHTNING) GameSetNumLaps(GameGetTotalLaps());
    RaceLogicExit();
  }
  // Mode 5 and the speed zone store no finishing positions, caution totals or awards.
  if (GameGetGameMode() != 5 && !flowManager.IsGroupStarted(FG_SPEED_ZONE)) {
    if (!RSIM_IsCurrentlySimulating()) {
      const s32 players = GameGetNumPlayersLocal();
      for (s32 i = 0; i < players; ++i) RMOCheckTrackFastestLap(i);
    }
    const s32 racers = GameGetNumRacers();
    // Freezes the running order as the finishing order; the accomplishments below read it back.
    for (s32 i = 0; i < racers; ++i) RMOSetRaceFinishPosition(i, RMOGetRacePosition(i));
    // Laps still left of a caution when the race ends are counted too: 8 calculated and 2 left
    // give 10.
    RMOSetTotalNumCautionLaps(RMOCalculateNumCautionLaps() + RMOGetCautionLapsLeft());
    RMOSetNumCautions(RMOCalculateNumCautionFlags());
    RMODumpPostRaceStats();
    if (GameGetAllStarRaceType() == 5 && !flowManager.IsGroupStarted(FG_LIGHTNING)) AllStarOrderSolmara500Cars();
    if (!AllStarIsSorvic() && (flowManager.IsGroupStarted(FG_SEASON) || flowManager.IsGroupStarted(FG_CAREER))) {
      SeasonStatMgrCalculateAwards();
      AIRPUpdateDB();
    }
  }
  if (!AllStarIsSorvic()) {
    // Taken from the leaderboard, not from the finishing positions stored above, and null while no
    // car has been entered for first place.
    Car_t* leader = RMOGetCarByPosition(0);
    const s32 mode = GameGetGameMode();
    if (leader && CarIsHuman(leader) && mode != 5 && mode != 4 && mode != 7) TrophyMgrWinTrophy(GameGetRaceId());
  }
  if (!simulating) UpdateAccomplishments();
  if (flowManager.IsGroupStarted(FG_DRAVIN)) DravinMgrProcessRaceExit();
  // Brings both clocks to the present, so a following frame loop does not count the time spent on
  // this exit work.
  _RM_uActualTicks = _RM_uTicks = RaceManagerTicksOf(gameData.uTime);
  _RM_iTickDeficit = 0;
  _RM_uProcessedTicks = 0;
}

// ============================================================================
// [SECTION] pause and time
// ============================================================================

void RaceManagerPause(u8 sounds, u8 speech) {
  // Pauses do not nest: after two pauses a single resume restarts the race, and the sound and
  // speech flags of the second pause are ignored.
  if (_bPauseRaceLogic) return;
  _bPauseRaceLogic = 1;
  if (sounds) NSndGamePause();
  if (speech) NSpeechPause();
  TIMEPause();
}

void RaceManagerResume(u8 sounds, u8 speech) {
  // The flags given to RaceManagerPause are not remembered, so the caller must pass matching ones
  // here or the paused sounds or speech get no resume call.
  if (!_bPauseRaceLogic) return;
  _bPauseRaceLogic = 0;
  if (sounds) NSndGameResume();
  if (speech) NSpeechResume();
  // Read the paused time while the clock is still stopped: it is discarded.
  TIMEUpdate();
  TIMEResume();
}

u8 RaceManagerIsPaused() { return _bPauseRaceLogic; }
s32 RaceManagerGetPausePlayer() { return iPausePlayer; }
void RaceManagerSetPausePlayer(s32 player) { iPausePlayer = player; }

u32 RaceManagerGetProcessedTicks(u8 raw) {
  if (raw) return _RM_uProcessedTicks;
  return _RM_uProcessedTicks ? _RM_uProcessedTicks : 1;
}

void RaceManagerSetProcessedTicksDuringReplay(u32 ticks) {
  _RM_uProcessedTicks = ticks < 1 ? 1 : (ticks > kMaxTicksPerFrame ? kMaxTicksPerFrame : ticks);
}

void RaceManagerTimeTravel(s32 ms) {
  const u32 before = _RM_uTicks;
  TIMETravel(ms);
  // Both clocks jump together, so the skipped time is never simulated as race ticks. Only the
  // simple objects are advanced: going from tick 600 to a clock of 15000 ms gives 900 and a step
  // of 300. The difference is unsigned, so a move backwards would wrap to a huge step.
  _RM_uTicks = _RM_uActualTicks = RaceManagerTicksOf(gameData.uTime);
  SimpleObjUpdate(_RM_uTicks - before);
}

void RaceManagerSetFirstLoop() { _RM_bFirstLoop = 1; }
u8 RaceManagerTimeCritical() { return _RM_bTimeCritical; }
// Ordinary frames end with the two clocks equal, so switching the mode on after one starts with no
// backlog.
void RaceManagerTimeCriticalSet(u8 on) { _RM_bTimeCritical = on; }
