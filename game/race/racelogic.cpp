// Race logic: the referee of practice, qualifying, races and the demo race.
// Each tick it runs every car's lap logic, retires cars that can no longer
// race, keeps the running order and, once the run is over for the local
// players, moves the race flow on after the right delay.
//
// [SECTION] state and helpers
// [SECTION] start of a run
// [SECTION] practice and qualifying
// [SECTION] races
// [SECTION] post-race
// [SECTION] demo and tutorial
// [SECTION] services
#include "game/race/racelogic_local.h"

#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/racegroup.h"
#include "game/modes/allstar.h"
#include "game/modes/lightning.h"
#include "game/modes/racemodes.h"
#include "game/modes/speedzone.h"
#include "game/ai/ai.h"
#include "game/race/input.h"
#include "game/race/pitmanager.h"
#include "game/race/quickcaution.h"
#include "game/race/racecamera.h"
#include "game/race/racemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racesim.h"
#include "game/race/racestate.h"
#include "game/race/racestate_local.h"
#include "game/race/replay.h"
#include "game/race/respect.h"
#include "game/render/carobj.h"
#include "game/render/effects.h"
#include "game/render/pitcrew.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "game/world/carphys.h"
#include "game/world/ptrack_query.h"
#include "game/race/gauges.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"

// ============================================================================
// [SECTION] state and helpers
// ============================================================================

RaceLogicState_t _RL = {};

namespace {
// Stands for "no lap yet" in the practice table and the fastest-lap records; it is set far above a
// real lap so that a timed lap compares as faster.
constexpr f32 kNoLapTime = 9999.99f;
// Equal to CAMTYPE_PIT in racecamera.h, so a viewport already showing that type counts as switched
// and is left alone.
constexpr s32 kCameraFinish = 21;

// Race-flow stages race logic asks for.
constexpr int kStageFromPractice = 21;
constexpr int kStageReplay = 23;
constexpr int kStagePostRaceMenu = 24;
constexpr int kStageMarketing = 25;
constexpr int kStageAllStarSegment = 29;
// While the flow is in one of the four QC stages (33, 34, 36, 39),
// _RaceLogicShouldUsePlayerFinishCam keeps the finish camera off.
constexpr int kStageQCPaceCar = 33;
constexpr int kStageQCWreckReplay = 34;
constexpr int kStageQCPostPitPace = 36;
constexpr int kStageQCFinish = 39;
constexpr int kStagePostRace = 40;
constexpr int kStageCelebration = 41;
constexpr int kStageVictoryLane = 43;
constexpr int kStageQuit = 47;
// Queued straight on the FG_PROLOGUE group by NextStage, so a hook set with RLSetStageRequest does
// not see it.
constexpr int kPrologueStage = 63;

// Shared fallback for cars without player info. A write through RLPlayerInfo for such a car would
// show up for the others too, which is why RLSetOutOfRace tests the pointer itself instead of
// going through it.
CarPlayerInfo_t g_scratchInfo = {};
RLStageRequestT g_stageRequest = FGRaceQueueTransition;
RLUpdateTraceT g_trace = nullptr;
void Trace(const char* update) { RLTrace(update); }

u8 IsDemo() { return RSRaceTypeIsDemo(); }
s32 RaceFlowStage() { return RSGetFlowStage(); }
void CallUi(const char* function) {
  if (VuiIsStarted()) IvoxCallFunction(function, nullptr, nullptr, 0);
}
// Feet per second to miles per hour, 3600 / 5280: 300 ft/s gives about 204.5 mph.
f32 TopSpeedMph(Car_t* car) { return RLCarSpeed(car) * 0.6818182f; }
void TrackTopSpeed(Car_t* car) {
  const s32 i = CarGetIndex(car);
  const f32 v = TopSpeedMph(car);
  if (v > RMOGetTopSpeed(i)) RMOSetTopSpeed(i, v);
}
// Keeps a reported car count within 0 to CAR_MAX, so loops bounded by it cannot run past that many
// cars.
s32 Clamp44(s32 n) { return n < 0 ? 0 : (n > CAR_MAX ? CAR_MAX : n); }
}  // namespace

// Null puts the normal race flow queue back, so g_stageRequest can be called without a test.
void RLSetStageRequest(RLStageRequestT request) { g_stageRequest = request ? request : FGRaceQueueTransition; }
u8 RLRequestStage(int stage) { return g_stageRequest(stage); }
void RLSetUpdateTrace(RLUpdateTraceT trace) { g_trace = trace; }
void RLTrace(const char* update) {
  if (g_trace) g_trace(update);
}
// A missing car or one without physics reads as standing still.
f32 RLCarSpeed(const Car_t* car) { return car && car->pPhysics ? CARGetSpeed(car) : 0.0f; }

// Milliseconds to seconds: 12345 gives 12.345. The timers in _RL are absolute times on this clock,
// not countdowns.
f32 RLGameTime() { return f32(gameData.uTime) * 0.001f; }

CarPlayerInfo_t* RLPlayerInfo(Car_t* car) { return car && car->pPlayerInfo ? car->pPlayerInfo : &g_scratchInfo; }
u8 RLOutOfRace(Car_t* car) { return RLPlayerInfo(car)->aFlags[RL_PI_OUT_OF_RACE]; }
void RLSetOutOfRace(Car_t* car, u8 on) {
  if (car && car->pPlayerInfo) car->pPlayerInfo->aFlags[RL_PI_OUT_OF_RACE] = on;
}
s32 RLNumRacers() { return Clamp44(GameGetNumRacers()); }
s32 RLNumCars() { return Clamp44(GameGetNumCars()); }
Car_t* RLLocalPlayerCar(s32 i) { return CarGetPlayerCar(i); }

// A player slot without a car counts as out, so only a car still running keeps the result at 0.
u8 RLAllLocalPlayersOut() {
  const s32 n = GameGetNumPlayersLocal();
  // Without players only the demo runs; nobody being out must not end a run.
  if (n <= 0) return 0;
  for (s32 p = 0; p < n; ++p) {
    Car_t* car = RLLocalPlayerCar(p);
    if (car && !RLOutOfRace(car)) return 0;
  }
  return 1;
}

// ============================================================================
// [SECTION] start of a run
// ============================================================================

namespace {
void ClearPracticeLaps() {
  for (PracticeLapRecord_t& r : _RL.practiceLaps) r = {-1, kNoLapTime};
}

// Zero means "not armed": the update functions test exitTime and qualTime against 0.0f to decide
// whether a wait has still to be started.
void ClearTimers() {
  _RL.celebrationDelayTime = _RL.exitTime = _RL.qualTime = _RL.expungeTime = 0.0f;
}

void InitPractice() {
  CarSetPracticePositions();
  if (!RSRaceTypeIsRaceWeekend())
    for (s32 p = 0; p < GameGetNumPlayersLocal(); ++p)
      if (Car_t* car = RLLocalPlayerCar(p)) AICarSetLeaveStall(car, 1);
  const s32 n = RLNumRacers();
  for (s32 i = 0; i < n; ++i) {
    // With fewer than five racers the later rows keep what they held; ClearPracticeLaps is the one
    // that resets the whole table.
    if (i < 5) _RL.practiceLaps[i] = {-1, kNoLapTime};
    RMOSetFastestLapNum(i, 0);
    RMOSetFastestLapTime(i, kNoLapTime);
  }
  _RLSetPitExitTimes();
  TIMEUpdate();
  // The base for the computer cars' pit exits: PracticePitSchedule compares fPitExitTime with the
  // time passed since this moment, so the clock is read after TIMEUpdate.
  _RL.initActualTime = RLGameTime();
  if (CarPace) RMOSetCarState(CarGetIndex(CarPace), 8);
}
}  // namespace

// Resets the run in two parts. The flag, leaderboards, result flags and timers are cleared for
// every run; then the demo, the tutorial, a run without local players and the race types each
// place their cars. The first three return early, so what is added after the switch would not
// reach them.
void RaceLogicInit() {
  RSSetGreenFlagTime(0);
  RSSetRaceFlag(RS_FLAG_NONE);
  GaugesMgr_StartRace();
  _RL.qualTransition = _RL.quitTransition = 0;
  for (s32 p = 0; p < 4; ++p) _RL.shownQualTimeForPlayer[p] = _RL.shownQualPosForPlayer[p] = 0;
  _RL.waveInStage = 0;
  _RL.displayResults = 0;
  _RL.resultsScreenLoaded = 0;
  _RL.resultsShown = 0;
  RMOInitLeaderboard();
  RMOSetStartingGrid(u8(RLNumRacers()));
  RMOInitScoringTowerLeaderboard();
  // Read after the leaderboard and starting grid are set up, since the leader is taken from
  // position 0.
  CarLeader = RMOGetCarByPosition(0);
  ClearTimers();
  _RL.advanceToPostRace = 0;
  AISPitDrivingResetJackass();
  if (IsDemo()) {
    CarSetPreGreenPositions();
    // The demo has no pace laps to wait for: the green flag is posted here, with no car attached.
    _RLGenerateFlagEvent(nullptr, RS_FLAG_GREEN, 0, 0);
    CamMain_t* cam = CamGameGetCamera(0);
    CamDemoDirectorForceTargets(cam, RMOGetCarByPosition(0), nullptr);
    CamDemoDirectorForceCamera(cam, -99999);
    CamMainMsg(cam, 1, nullptr);
    return;
  }
  if (GameGetGameMode() == 5) {
    CarSetTutorialPositions();
    ClearPracticeLaps();
    return;
  }
  if (GameGetNumPlayersLocal() <= 0) {
    // Only the demo race runs without a local player: the run is refused,
    // nothing is set up and no stage that ends a run is ever asked for.
    GSLog("race logic: race type %d needs a local player; only the demo race runs without one", int(RSGetRaceType()));
    // Marks both transitions as already made, so the code that tests these flags before asking for
    // a stage finds nothing left to do.
    _RL.quitTransition = 1;
    _RL.qualTransition = 1;
    return;
  }
  switch (RSGetRaceType()) {
    case RS_RACETYPE_PRACTICE:
    case RS_RACETYPE_HAPPYHOUR: InitPractice(); break;
    case RS_RACETYPE_QUALIFY:
      CarSetQualifyingPositions();
      _RLSetPitExitTimes();
      // Starts the wave-in counter that RaceLogicUpdatePracticeOrQualify steps every 0.2 s; zero
      // means no sequence is running.
      _RL.waveInStage = 1;
      _RL.waveInTimer = RLGameTime() + 0.2f;
      break;
    case RS_RACETYPE_RACE:
    case RS_RACETYPE_SPECIAL:
      RLKillQualifySequence();
      // In the victory lane stage the cars stay where they are instead of being lined up again.
      if (RaceFlowStage() != kStageVictoryLane) CarSetPreGreenPositions();
      break;
    case RS_RACETYPE_LIGHTNING:
      if (RSRaceTypeIsRaceWeekend()) CarSetChallengeDemoPositions();
      break;
    case RS_RACETYPE_SPEEDZONE:
      if (RSRaceTypeIsRaceWeekend()) CarSetSpeedzoneDemoPositions();
      break;
    default: break;
  }
}

// Rearms the run without touching the flag, the leaderboards or the results flags. It serves when
// practice ends and when RLReturnPlayersToStalls sends players back, so a field that must survive
// those belongs in RaceLogicInit instead.
void RaceLogicPartialInit() {
  RSSetGreenFlagTime(0);
  _RL.qualTransition = _RL.quitTransition = 0;
  ClearTimers();
  AISPitDrivingResetJackass();
  for (s32 p = 0; p < GameGetNumPlayersLocal(); ++p) {
    Car_t* car = RLLocalPlayerCar(p);
    if (!car) continue;
    RLSetOutOfRace(car, 0);
    AICarSetLeaveStall(car, 1);
    RMOSetLapTime(CarGetIndex(car), 0.0f);
  }
}

// Gives the computer cars staggered times to leave the pits, in seconds from initActualTime. The
// gaps add up: draws of 20, 18 and 25 give exits at 20, 38 and 63. A value of -1 means both "no
// exit planned" and "slot free", so all racers are reset to it before slots are handed out.
void _RLSetPitExitTimes() {
  const s32 racers = RLNumRacers();
  for (s32 i = 0; i < racers; ++i)
    if (Car_t* car = CarGetByIndex(i))
      if (car->pRaceLogic) car->pRaceLogic->fPitExitTime = -1.0f;
  const s32 players = GameGetNumPlayers();
  // Players hold the first indexes and computer cars the rest: with 10 racers and 2 players the
  // slots are 2 to 9. The return below also keeps Rand32 from being given an empty range.
  const s32 slots = racers - players;
  if (slots <= 0) return;
  f32 gap = RangeRandF(15.0f, 30.0f);
  const s32 ai = GameGetNumAI();
  for (s32 a = 0; a < ai && a < slots; ++a) {
    s32 k = players + Rand32(slots);
    // Step to the next free computer slot, wrapping to the first.
    for (s32 tries = 0; tries < slots; ++tries) {
      // Also stops on a slot without a car or race logic; that time is then not stored, though the
      // gap still grows. With 10 racers and 2 players, a taken slot 9 leads on to slot 2.
      Car_t* car = CarGetByIndex(k);
      if (!car || !car->pRaceLogic || car->pRaceLogic->fPitExitTime == -1.0f) break;
      k = k + 1 >= racers ? players : k + 1;
    }
    Car_t* car = CarGetByIndex(k);
    if (car && car->pRaceLogic) car->pRaceLogic->fPitExitTime = gap;
    gap += RangeRandF(15.0f, 30.0f);
  }
}

// ============================================================================
// [SECTION] practice and qualifying
// ============================================================================

namespace {
// Between a quarter and the whole of the set threshold, so that cars do not all pit on the same
// lap.
f32 NewPitThreshold() { return AIPDGetWearThresholdForPractice() * RangeRandF(0.25f, 1.0f); }

void PracticePitSchedule(Car_t* car, f32 t) {
  CarRaceLogic_t* rl = car->pRaceLogic;
  if (!rl) return;
  const s32 i = CarGetIndex(car);
  const s32 type = RSGetRaceType();
  if (RMOGetCarState(i) == RL_AI_RACE) {
    // Wear is estimated from laps since the last stop, not measured. At 0.05 a lap, lap 12 after a
    // stop on lap 4 gives 0.40, which asks for a stop if the threshold is 0.35.
    const f32 wear = AIPDGetWearPerLapForPractice() * f32(RMOGetLapNum(i) - AICarGetLastPitLap(car));
    if (wear > rl->fPracticePitThreshold) {
      AICarRequestPit(car, 50);
      rl->fPracticePitThreshold = NewPitThreshold();
    }
  } else if ((type == RS_RACETYPE_PRACTICE || type == RS_RACETYPE_HAPPYHOUR) && rl->fPitExitTime != -1.0f &&
             t - _RL.initActualTime > rl->fPitExitTime) {
    // Cleared first so the car is released once; the threshold drawn below then governs its next
    // stop.
    rl->fPitExitTime = -1.0f;
    AICarSetLeaveStall(car, 1);
    rl->fPracticePitThreshold = NewPitThreshold();
  }
}

void ShowEndOfRunCamera(Car_t* car) {
  const s32 player = CarGetPlayerIndex(car);
  GaugesMgr_SetVisibility(player, 0);
  CamMain_t* cam = CamGameGetCamera(VptManagerGetVptFromPlayerId(player));
  if (CamGetType(cam) != kCameraFinish) {
    CamGameChangeType(VptManagerGetVptFromPlayerId(player), kCameraFinish);
    // The camera is looked up again after the type change instead of reusing cam, so the follow
    // order goes to what the viewport holds now.
    CamMainFollow(CamGameGetCamera(VptManagerGetVptFromPlayerId(player)), 1, car, 0);
  }
}
}  // namespace

void _QualifyPitOfficialStartCarMoving() {
  const f32 e = PtkGetEndLapPct(11, 0);
  for (s32 p = 0; p < GameGetNumPlayersLocal(); ++p) {
    Car_t* car = RLLocalPlayerCar(p);
    if (!car) continue;
    AICarClearPitRequest(car);
    AIStateChange(car, RL_AI_PITDRIVING);
    // Lap fractions of the car's stall and of the point e ahead. A stall at 0.98 with e at 0.03
    // means the lap line lies between them; e at 0.97 means it comes soon after. Both cases must
    // not count as a lap, while a stall at 0.02 with e at 0.10 needs no exception.
    const f32 s = PtkGetEndLapPct(9, u32(CarGetPitStall(CarGetIndex(car))));
    // The crossing on the way out of the pits is not a lap.
    if (s > e || 1.0f - e < 0.5f) RMOSetFinishedLapWrongWayOnce(CarGetIndex(car), 1);
  }
}

// Runs in three steps: every car's lap logic and finish, then places and the qualifying wave-in,
// then the end of the run once every human car is out. Finishing and ending are separate: a car is
// only marked out in the loop, and the waits at the bottom decide when the flow moves on.
void RaceLogicUpdatePracticeOrQualify() {
  Trace("RaceLogicUpdatePracticeOrQualify");
  const f32 t = RLGameTime();
  const s32 type = RSGetRaceType();
  const u8 weekend = RSRaceTypeIsRaceWeekend();
  // Nobody being out never ends a run without local players.
  u8 allOut = GameGetNumPlayersLocal() > 0 ? 1 : 0;
  const s32 n = RLNumRacers();
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car) continue;
    _RLProcessLapLogic(car, t);
    TrackTopSpeed(car);
    if (type == RS_RACETYPE_PRACTICE || type == RS_RACETYPE_HAPPYHOUR) RMOSetRacePosition(i, 0);
    const u8 human = CarIsHuman(car);
    if (human && !weekend) _RLCheckPlayerCar(car, 0);
    // A finish time of zero means the car is still running. The out-of-race test inside makes the
    // state change happen once.
    if (RSGetRaceStage() == RS_STAGE_RACE && RMOGetRaceFinishTime(i) != 0.0f) {
      RMOSetCarRaceState(i, RS_STAGE_POSTRACE);
      if (human && !RLOutOfRace(car)) {
        RLSetOutOfRace(car, 1);
        if (type == RS_RACETYPE_QUALIFY) AIStateChange(car, RL_AI_POSTRACE);
      }
    }
    if (RSGetRaceStage() == RS_STAGE_POSTRACE && type == RS_RACETYPE_QUALIFY) {
      const s32 player = CarGetPlayerIndex(car);
      if (human && player >= 0 && player < 4 && !_RL.shownQualPosForPlayer[player] && !weekend) {
        _RL.shownQualPosForPlayer[player] = 1;
        char text[35] = {};
        // Qualifying positions count from 0, the text from 1. The last byte is forced to zero
        // below so the string ends even if the buffer was filled.
        UISUtils_FormatQualifyingPos(CarGetQualifyingPosition(car) + 1, text, sizeof text);
        text[sizeof text - 1] = 0;
        GaugesMgr_PrimaryText(player, text, 300);
      }
      if (t > _RL.exitTime && !_RL.quitTransition && !weekend) {
        RLRequestStage(kStageQuit);
        // This test sits inside the car loop, so the flag is what keeps later cars and later ticks
        // from asking again.
        _RL.quitTransition = 1;
        QualifyPlayerGenerateQualifyingResults();
      }
    }
    if (CarGetPlayerIndex(car) == CAR_PLAYER_AI) PracticePitSchedule(car, t);
    if (human) allOut = allOut && RLOutOfRace(car);
  }
  if (type == RS_RACETYPE_PRACTICE || type == RS_RACETYPE_HAPPYHOUR) {
    RLSetCarPlace(t);
  } else if (Car_t* first = RLLocalPlayerCar(0)) {
    CarLeader = first;
  }
  if (type == RS_RACETYPE_QUALIFY) {
    if (weekend) {
      RLKillQualifySequence();
    } else if (_RL.waveInStage != 0 && t > _RL.waveInTimer) {
      if (_RL.waveInStage == 3) _QualifyPitOfficialStartCarMoving();
      // Six steps, 0.2 s apart, then back to 0 for idle. The counter starts at 1, so the step that
      // finds 3 and sets the cars moving is the third one, about 0.6 s after the start.
      _RL.waveInStage = _RL.waveInStage >= 6 ? 0 : _RL.waveInStage + 1;
      _RL.waveInTimer = t + 0.2f;
    }
    for (s32 i = 0; i < n && !weekend; ++i) {
      Car_t* car = CarGetByIndex(i);
      if (!car || !CarIsHuman(car) || !RLOutOfRace(car)) continue;
      const s32 player = CarGetPlayerIndex(car);
      if (player < 0 || player >= 4 || _RL.shownQualTimeForPlayer[player]) continue;
      // The flag limits the camera switch to once per player; players outside 0 to 3 were skipped
      // above because they have no entry.
      _RL.shownQualTimeForPlayer[player] = 1;
      ShowEndOfRunCamera(car);
    }
  }
  if (!allOut) return;
  if (type == RS_RACETYPE_PRACTICE || type == RS_RACETYPE_HAPPYHOUR) {
    // The first tick with everyone out only starts the wait; a later tick past exitTime leaves
    // practice.
    if (_RL.exitTime == 0.0f) {
      RaceLogicStartExitTimer();
    } else if (t > _RL.exitTime) {
      VuiClearExclusiveChannel();
      RLRequestStage(kStageFromPractice);
      // Clears exitTime and the out-of-race flags, so the next tick does not ask for the stage
      // again.
      RaceLogicPartialInit();
      if (VuiIsStarted()) {
        IvoxCallFunction("DoMoveBackward", nullptr, "_global.MasterFlow", 1, "weekend");
      }
    }
  } else if (type == RS_RACETYPE_QUALIFY) {
    // Two waits in a row. With the last player out at 100.0, PostRace is asked for after 103.0 and
    // the exit timer then runs 4 s, to about 107.0.
    if (_RL.qualTime == 0.0f) {
      _RL.qualTime = t + 3.0f;
    } else if (t > _RL.qualTime && !_RL.qualTransition) {
      // Armed before the stage is requested: the PostRace test in the car loop compares t with
      // exitTime, and a zero there would quit at once.
      RaceLogicStartExitTimer();
      RLRequestStage(kStagePostRace);
      _RL.qualTransition = 1;
    }
  }
}

// ============================================================================
// [SECTION] races
// ============================================================================

namespace {
void PostRaceSteps(f32 t);
}  // namespace

// True once the car has a finish time, except in the quick caution stages, which run their own
// sequence.
u8 _RaceLogicShouldUsePlayerFinishCam(Car_t* car) {
  if (RMOGetRaceFinishTime(CarGetIndex(car)) == 0.0f) return 0;
  const s32 s = RaceFlowStage();
  return (s == kStageQCPaceCar || s == kStageQCWreckReplay || s == kStageQCPostPitPace || s == kStageQCFinish) ? 0 : 1;
}

void _RLSetCarFinishCamera(Car_t* car) {
  const s32 player = CarGetPlayerIndex(car);
  GaugesMgr_SetVisibility(player, 0);
  const s32 vpt = VptManagerGetVptFromPlayerId(player);
  // Called each tick for a finished car, so the type test keeps the camera from being restarted.
  // After an end on caution the gauges still go, but the camera stays as it is.
  if (CamGetType(CamGameGetCamera(vpt)) != kCameraFinish && !RSEndedOnCaution()) {
    CamGameChangeType(vpt, kCameraFinish);
    CamMainFollow(CamGameGetCamera(vpt), 1, car, 0);
  }
}

// Lap logic runs for every car before places are set, and places before the end of the race is
// judged, so each step works on this tick's results. In the Race stage it either ends the race or
// frees cars still waiting for the start; in the PostRace stage it hands over to PostRaceSteps.
void RaceLogicUpdateRace() {
  Trace("RaceLogicUpdateRace");
  const f32 t = RLGameTime();
  const s32 type = RSGetRaceType();
  u8 endNow = 0;
  // The pace car is not among the racers the loop below covers, so it gets its lap logic here, and
  // only when there are more cars than racers.
  if (CarPace && GameGetNumCars() > GameGetNumRacers()) _RLProcessLapLogic(CarPace, t);
  const s32 n = RLNumRacers();
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car) continue;
    TrackTopSpeed(car);
    _RLProcessLapLogic(car, t);
    if (!CarIsHuman(car)) continue;
    _RLCheckPlayerCar(car, 1);
    if ((type == RS_RACETYPE_LIGHTNING && ScenarioEndImmediately()) ||
        (type == RS_RACETYPE_SPEEDZONE && SpeedZoneScenarioEndImmediately()))
      endNow = 1;
    if (_RaceLogicShouldUsePlayerFinishCam(car) || endNow) _RLSetCarFinishCamera(car);
  }
  RLSetCarPlace(t);
  const u8 allOut = RLAllLocalPlayersOut();
  const s32 stage = RSGetRaceStage();
  if (stage == RS_STAGE_RACE) {
    if (allOut && !endNow) {
      AllStarRaceFinishLogic();
      const s32 allStar = GameGetAllStarRaceType();
      if (allStar == 0 || allStar == 1)
        for (s32 p = 0; p < GameGetNumPlayersLocal(); ++p)
          if (Car_t* car = RLLocalPlayerCar(p))
            if (AllStarIsCarDisqualified(CarGetIndex(car))) GaugesMgr_PrimaryText(p, "Disqualified - No Pitstop", 9999);
      // With a transition already queued, no second one is added; the exit timer is started either
      // way.
      if (flowManager.GetNumQueuedTransitions() <= 0) {
        _RL.resultsScreenLoaded = 0;
        RLRequestStage(kStagePostRace);
      }
      // Repeats each tick until the stage changes, so the delay really counts from the last tick
      // in the Race stage.
      RaceLogicStartExitTimer();
      if (type == RS_RACETYPE_LIGHTNING) {
        _RL.displayResults = 1;
        NSpeechPlayLightningFinish(RLLocalPlayerCar(0));
      } else if (type == RS_RACETYPE_SPEEDZONE) {
        _RL.displayResults = 1;
      }
    } else {
      // Counts all cars, not just racers, so cars outside the running order are released from
      // their waiting states too.
      const s32 cars = RLNumCars();
      for (s32 i = 0; i < cars; ++i) {
        Car_t* car = CarGetByIndex(i);
        if (!car) continue;
        const s32 state = RMOGetCarState(i);
        if (state != RL_AI_PRERACE && state != RL_AI_PACE) continue;
        AIStateChange(car, CarIsHuman(car) && !IsDemo() ? RL_AI_PLAYERCONTROL : RL_AI_RACE);
      }
      if (GameGetGameMode() == 5 && RMOGetCarState(0) == RL_AI_TUTORIAL)
        if (Car_t* first = RLLocalPlayerCar(0)) AIStateChange(first, RL_AI_RACE);
    }
    return;
  }
  if (stage == RS_STAGE_POSTRACE) PostRaceSteps(t);
}

// ============================================================================
// [SECTION] post-race
// ============================================================================

namespace {
// Picks where the flow goes after the race. The first matching branch wins, so the order is part
// of the rule: marketing and demo come before every game mode, and the replay is left for when
// nothing else applies.
void NextStage() {
  const s32 mode = GameGetGameMode();
  // Shuts race logic down before style points are closed; the instance may be null.
  auto endRace = [] {
    RaceManagerLogicExit();
    if (StylePointsIGMgrC* sp = StylePointsIGMgrC::Instance()) sp->ProcessEndRace();
  };
  if (MarketingModeActive()) {
    RLRequestStage(kStageMarketing);
  } else if (IsDemo()) {
    RLRequestStage(kStageQuit);
  } else if (mode == 7) {
    Car_t* leader = CarGetLeader();
    if (leader && CarIsHuman(leader)) {
      flowManager.QueueTransition(FG_PROLOGUE, kPrologueStage);
    } else {
      RLRequestStage(kStagePostRaceMenu);
      CallUi("_global.DisplayProloguePostrace");
      MsgPrologueSetDestination(0);
      if (StylePointsIGMgrC* sp = StylePointsIGMgrC::Instance()) sp->ProcessEndRace();
      return;
    }
    if (StylePointsIGMgrC* sp = StylePointsIGMgrC::Instance()) sp->ProcessEndRace();
  } else if (AllStarTorvaleAdvanceSegment()) {
    // Another segment follows, so the race is not closed: endRace is skipped and quitTransition
    // stays clear.
    RLRequestStage(kStageAllStarSegment);
    return;
  } else if (GameGetAllStarRaceType() == 5) {
    endRace();
    RaceWeekendExitSorvic125();
    CallUi("_global.AdvanceToRaceWeekend");
  } else if (flowManager.IsGroupStarted(FG_SPEED_ZONE) || IsReelEmpty(0)) {
    // Without a recorded reel there is nothing to replay, so the flow goes straight to the menu.
    endRace();
    RLRequestStage(kStagePostRaceMenu);
    CallUi("_global.AdvanceToPostRaceMenu");
  } else if (CelebrationShouldStart()) {
    endRace();
    CallUi("_global.AdvanceToCelebration");
    RLRequestStage(kStageCelebration);
  } else {
    endRace();
    RaceManagerTimeCriticalSet(0);
    RLRequestStage(kStageReplay);
    CallUi("_global.AdvanceToPostRaceMenu");
    // Marks the results as loaded, so PostRaceSteps does not call for them a second time.
    _RL.resultsScreenLoaded = 1;
  }
  _RL.quitTransition = 1;
}

// Walks the time between the finish and the next stage by comparing t with the timers: verdict
// texts and results come while exitTime approaches, then NextStage is called once the wait is over
// or cut short.
void PostRaceSteps(f32 t) {
  const s32 type = RSGetRaceType();
  // PostRace entered without race logic arming the exit timer (the flow put
  // there by another path): the wait starts now instead of the run ending
  // in the same tick with no results shown.
  if (_RL.exitTime == 0.0f) RaceLogicStartExitTimer();
  if (type == RS_RACETYPE_SPEEDZONE && _RL.displayResults) {
    const char* text = SpeedZoneScenarioType() == 4         ? "Testing Complete"
                       : SpeedZoneScenarioDidPlayerWin() ? "Congratulations"
                                                          : "Failed";
    GaugesMgr_PrimaryText(0, text, 9999);
    // Cleared so the text is posted once rather than each tick.
    _RL.displayResults = 0;
  }
  if (t > _RL.expungeTime) {
    const s32 players = GameGetNumPlayersLocal();
    for (s32 p = 0; p < players; ++p) GaugesMgr_SetVisibility(p, 0);
    for (s32 p = players - 1; p >= 0; --p) {
      PitManagerUnloadPitOptions(p);
      PitManagerUnloadPitNow(p);
    }
    Car_t* leader = CarGetLeader();
    // Results open in the last six seconds: a 10 s wait armed at 200.0 ends at 210.0 and shows
    // them from 204.0. The leader's distance must equal the lap count exactly, which works because
    // whole lap counts are exact in f32.
    if (leader && _RL.exitTime - t <= 6.0f) {
      if (RMOGetAmtRaceCompleted(CarGetIndex(leader)) == f32(GameGetNumLaps())) {
        _RL.resultsShown = 1;
        if (type != RS_RACETYPE_SPEEDZONE && !_RL.resultsScreenLoaded) {
          _RL.resultsScreenLoaded = 1;
          CallUi("_global.DisplayRaceResults");
        }
      }
    } else if (type == RS_RACETYPE_LIGHTNING && _RL.exitTime - t <= 8.0f && _RL.displayResults) {
      // With a leader present the branch above takes over at six seconds, so this text has the
      // window from 8 to 6 s before the exit.
      GaugesMgr_PrimaryText(0, ScenarioDidPlayerWin() ? "Congratulations" : "Failed", 9999);
      _RL.displayResults = 0;
    }
  }
  if (t > _RL.celebrationDelayTime) CelebrationEnable(1);
  // The wait ends by the timer, by a celebration that is due, or by RaceLogicSetAdvanceToPostRace.
  if (!(t > _RL.exitTime) && !CelebrationShouldStart() && !_RL.advanceToPostRace) return;
  if (_RL.quitTransition) return;
  if (!_RL.resultsShown) GaugesMgr_UnloadGauges();
  NextStage();
}
}  // namespace

// Sets the end of the wait as an absolute time, so calling it again restarts the wait. The tests
// run in order: a demo gets 20 s whatever its game mode. Only the last case, 10 s, sets the
// celebration delay: armed at 200.0 it gives 201.0 for that and 210.0 for the exit.
void RaceLogicStartExitTimer() {
  const f32 t = RLGameTime();
  f32 delay = 10.0f;
  if (RSGetRaceType() == RS_RACETYPE_QUALIFY)
    delay = 4.0f;
  else if (IsDemo())
    delay = 20.0f;
  else if (RSGetRaceType() == RS_RACETYPE_SPEEDZONE)
    delay = 4.0f;
  else if (GameGetGameMode() == 7)
    delay = 3.0f;
  else
    _RL.celebrationDelayTime = t + 1.0f;
  _RL.exitTime = t + delay;
}

void RaceLogicExit() {
  _RLGenerateFlagEvent(nullptr, RS_FLAG_NONE, 0, 0);
  RSIM_SimulatePartialRace();
  _RL.advanceToPostRace = 0;
  _RL.resultsShown = 0;
}

// Stays set until RaceLogicInit or RaceLogicExit clears it.
void RaceLogicSetAdvanceToPostRace(u8 on) { _RL.advanceToPostRace = on; }

// ============================================================================
// [SECTION] demo and tutorial
// ============================================================================

void RaceLogicUpdateDemo() {
  Trace("RaceLogicUpdateDemo");
  const f32 t = RLGameTime();
  const s32 laps = GameGetNumLaps();
  u8 finishedNow = 0;
  const s32 n = RLNumRacers();
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car) continue;
    if (car->iControllerKind == 1) car->iControllerKind = 0;
    const s32 state = RMOGetCarState(i);
    if (state == RL_AI_PRERACE || state == RL_AI_PACE) AIStateChange(car, RL_AI_RACE);
    // Raises negative lap numbers, so the first crossing goes from 0 to 1 and starts the race time
    // below.
    if (RMOGetLapNum(i) < 0) RMOSetLapNum(i, 0);
    TrackTopSpeed(car);
    const s32 crossing = _RLCarStartsNewLap(car);
    if (RMOGetRaceFinishTime(i) != 0.0f) continue;
    // A thousandth of a second per place separates cars that cross in the same tick: at 300.0,
    // places 0 and 1 finish at 300.000 and 300.001.
    const f32 p = f32(RMOGetRacePosition(i)) * 0.001f;
    f32 lapTime = t - RMOGetLapStartTime(i) + p;
    if (crossing != 0) {
      const s32 old = RMOGetLapNum(i);
      const s32 lap = old + 1;
      RMOSetLapNum(i, s16(lap));
      if (car->iControllerKind != 2) _RLGenerateCrossLineEvent(car, old, lapTime, t);
      RMOSetLapStartTime(i, t);
      if (old == 0) RMOSetRaceStartTime(i, t);
      // The first full lap sets the average; each later one is averaged with the value so far, so
      // recent laps weigh more. Laps of 40, 42 and 44 s give 40, 41 and 42.5.
      RMOSetAvgLapTime(i, old == 1 ? lapTime : (RMOGetAvgLapTime(i) + lapTime) * 0.5f);
      RMOCompareLapTimes(i);
      RMOSetPrevLapTime(i, lapTime);
      // In a 3-lap race, crossing into lap 3 brings the white flag and crossing into lap 4 the
      // checkered; the lap number is then set back to 3 so it does not pass the race length.
      if (lap == laps) _RLGenerateFlagEvent(car, RS_FLAG_WHITE, lap, 0);
      if (lap == laps + 1) {
        RMOSetCarRaceState(i, RS_STAGE_POSTRACE);
        finishedNow = 1;
        RMOSetLapNum(i, s16(laps));
        RMOSetAmtRaceCompleted(i, f32(laps));
        RMOSetLapTime(i, lapTime);
        RMOSetRaceFinishTime(i, t + p);
        _RLGenerateFlagEvent(car, RS_FLAG_CHECKERED, lap, 0);
        if (CarIsHuman(car) && !RLOutOfRace(car)) {
          RLSetOutOfRace(car, 1);
          AIStateChange(car, RL_AI_POSTRACE);
        }
      }
      // Once the checkered flag is out, a crossing finishes the car whatever its lap count.
      if (RSGetRaceFlag() == RS_FLAG_CHECKERED) {
        RMOSetCarRaceState(i, RS_STAGE_POSTRACE);
        RMOSetRaceFinishTime(i, t + p);
        if (CarIsHuman(car) && !RLOutOfRace(car)) {
          RLSetOutOfRace(car, 1);
          AIStateChange(car, RL_AI_POSTRACE);
          RMOSetLapTime(i, lapTime);
        }
      }
      lapTime = 0.0f;
    } else if (CarGetPlayerIndex(car) == CAR_PLAYER_AI && AICarIsOutOfRace(i)) {
      // Truncating to tenths finds the step: 0.29 to 0.31 goes from 2 to 3. The drop from 0.99 to
      // 0.01 at the lap line posts nothing.
      const s32 a0 = s32(RMOGetPrevLapPctComplete(i) * 10.0f);
      const s32 a1 = s32(RMOGetLapPctComplete(i) * 10.0f);
      if (a1 > a0) _RLGenerateCrossTenthEvent(car, RMOGetLapNum(i), a1, t);
    }
    // Tested again because the crossing above may have finished the car in this tick.
    if (RMOGetRaceFinishTime(i) == 0.0f) {
      // Laps are numbered from 1, so lap 3 at 0.25 means 2.25 laps done.
      RMOSetAmtRaceCompleted(i, f32(RMOGetLapNum(i)) - 1.0f + RMOGetLapPctComplete(i));
      if (RMOGetLapNum(i) != 0) RMOSetLapTime(i, lapTime);
    }
  }
  RLSetCarPlace(t);
  const s32 stage = RSGetRaceStage();
  if (stage == RS_STAGE_RACE) {
    if (finishedNow) {
      RLRequestStage(kStagePostRace);
      RaceLogicStartExitTimer();
    } else {
      for (s32 i = 0; i < n; ++i) {
        const s32 state = RMOGetCarState(i);
        if (state == RL_AI_PRERACE || state == RL_AI_PACE) AIStateChange(CarGetByIndex(i), RL_AI_RACE);
      }
    }
  } else if (stage == RS_STAGE_POSTRACE) {
    if (t > _RL.exitTime && !_RL.quitTransition) {
      if (MarketingModeActive())
        RLRequestStage(kStageMarketing);
      else if (IsDemo())
        RLRequestStage(kStageQuit);
      _RL.quitTransition = 1;
    }
  }
  Car_t* leader = CarGetLeader();
  if (leader) {
    const s32 li = CarGetIndex(leader);
    // Checked whatever the stage, so a demo whose leader is stuck or no longer active ends early.
    if (!RMOGetCarActive(li) || RMOGetCarIsStuck(li)) RLRequestStage(kStageQuit);
  }
}

void RaceLogicUpdateTutorial() {
  Trace("RaceLogicUpdateTutorial");
  const s32 n = RLNumRacers();
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car || _RLCarStartsNewLap(car) == 0) continue;
    // The first crossing from lap 0 only starts lap 1; a crossing after that is passed on as an
    // input from player 0 instead of being counted.
    if (RMOGetLapNum(i) <= 0)
      RMOSetLapNum(i, s16(RMOGetLapNum(i) + 1));
    else
      RaceIntroInputHandler(InputMgrGetChannelFromPlayer(0), 66, 1.0f);
  }
}

// ============================================================================
// [SECTION] services
// ============================================================================

void RLKillQualifySequence() { _RL.waveInStage = 0; }

// The car is put on a racing line before its AI state changes, so the new state starts from a
// valid line. Pit driving returns early and keeps the player's own view; other states bring the
// letterbox and the finish camera.
void RLTakeControlFromPlayer(Car_t* car, s32 aiState) {
  if (!car) return;
  AICarResetLineSearch(car);
  AILineSetCarOnLine(car, 1, AISSelectFastLine(car));
  AIStateChange(car, aiState);
  if (aiState == RL_AI_PITDRIVING) return;
  const s32 player = CarGetPlayerIndex(car);
  GaugesMgr_ShowLetterBox(player);
  const s32 vpt = VptManagerGetVptFromPlayerId(player);
  if (CamGetType(CamGameGetCamera(vpt)) != kCameraFinish) {
    CamGameChangeType(vpt, kCameraFinish);
    CamMainFollow(CamGameGetCamera(vpt), 1, car, 0);
  }
}

// Puts local players back in their stalls as if the run had not started: race state first, then
// the car, then gauges, camera and sound.
void RLReturnPlayersToStalls() {
  GaugesMgr_IgnoreFirstLetterBox();
  PitActionStopCurrent(0);
  for (s32 p = 0; p < GameGetNumPlayersLocal(); ++p) {
    Car_t* car = RLLocalPlayerCar(p);
    if (!car) continue;
    const s32 i = CarGetIndex(car);
    RLSetOutOfRace(car, 0);
    AICarSetOutOfGame(car, 0);
    // A leftover finish time would have the next update treat the car as finished and mark it out
    // again.
    RMOForceRaceFinishTime(i, 0.0f);
    RMOSetCarRaceState(i, RS_STAGE_RACE);
    CarObjSetGhost(car, 0);
    AICarTeleportToPitStall(car, 1, 1, 1);
    RMOSetLapNum(i, 0);
    // Only holds until RaceLogicPartialInit, called last, sets the lap time to 0.
    RMOSetLapTime(i, 9999.0f);
    RMOSetRaceStartTime(i, 0.0f);
    // What follows is display, camera and sound, which only a human's car needs.
    if (!CarIsHuman(car)) continue;
    const s32 player = CarGetPlayerIndex(car);
    GaugesMgr_AbortPit(player);
    GaugesMgr_PrimaryText(player, "", 0);
    GaugesMgr_HideLetterBox(player);
    GaugesMgr_SetVisibility(player, 1);
    GaugesMgr_SetEnable(1);
    GaugesMgr_UpdateLap(player);
    GaugesMgr_StopPit(player);
    PitManagerResetPlayer(player);
    CamChaseSetUserCamWarp(1);
    CamGameLoadDBDefaults(player);
    NSndGamePurgeSoundEvents(car);
  }
  // Closed and opened again in this order so the pit sounds start afresh.
  NSndPitShutdown();
  NSndPitInit();
  NSndPitAmbienceInit();
  RaceLogicPartialInit();
}
