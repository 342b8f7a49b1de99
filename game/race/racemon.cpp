// Race monitor process: the per-tick refresh of every car's record, spread
// over ticks by car index, the stuck check and the forced caution.
//
// [SECTION] life cycle
// [SECTION] tick
// [SECTION] per-car work
// [SECTION] leaderboards
#include <cmath>

#include "Source/Common/maths/maths.h"

#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/ai/ai.h"
#include "game/ai/aistates.h"
#include "Source/Common/maths/fmodexact.h"
#include "game/world/car.h"
#include "game/race/eventqueue.h"
#include "game/race/racemanager.h"
#include "game/race/racemon_local.h"
#include "game/race/racestate.h"
#include "game/time/gametime.h"
#include "game/world/physobj.h"

u32 _RMO_uTick = 0;
u8 _RMOIsInitialized = 0;
u8 _RMO_aAnyTireBlown[RMO_MAX_CARS] = {};
u8 _RMO_aAirborneTicks[RMO_MAX_CARS] = {};
// Stability thresholds: within 3 degrees of straight ahead, within 30.
const f32 _RMO_aControlMap[3] = {0.99931478f, 0.93301272f, 0.0f};

namespace {
constexpr s32 kMaxRacePositions = 43;
Car_t* g_leaderboard[kMaxRacePositions] = {};
Car_t* g_scoringTower[kMaxRacePositions] = {};

constexpr f32 kStuckCheckSeconds = 30.0f;
constexpr f32 kStuckFeet = 100.0f;
constexpr s32 kPaceCarType = 4;

// A pacing car's view at its last stuck check: the car it follows in the
// formation and how far ahead that car was (laps, 0..1).
struct PaceFollowT {
  s32 car;
  f32 gap;
};
PaceFollowT g_paceFollow[RMO_MAX_CARS];

void ForgetPaceFollow() {
  for (PaceFollowT& f : g_paceFollow) f = PaceFollowT{-1, 0.0f};
}

// Laps travelled by the lap fraction alone, tick by tick (a tick's move
// wrapped to -0.5..0.5), and its value at the car's last stuck check. The
// lap number goes up on a crossing test of its own, a tick or more before
// or after the fraction wraps, so lap number plus fraction can read a lap
// short for a moment; this measure cannot.
f32 g_lapTravel[RMO_MAX_CARS];
f32 g_lapTravelAtCheck[RMO_MAX_CARS];

f32 WrappedLapStep(f32 from, f32 to) {
  f32 d = to - from;
  if (d > 0.5f) d -= 1.0f;
  else if (d < -0.5f) d += 1.0f;
  return d;
}

// The car a pacing car keeps its place by: the one it follows, or the one it
// runs beside.
s32 PaceFollowed(s32 c) {
  const AISPaceInfo_t* info = AISPaceGetInfo(c);
  const Car_t* to = info ? (info->uBeside ? info->pPartner : info->pLeader) : nullptr;
  const s32 i = to ? CarGetIndex(to) : -1;
  return RMOValidCar(i) && i != c ? i : -1;
}

f32 GapAhead(s32 c, s32 to) { return FmodExact(_RMO_pCars[to].aiLap - _RMO_pCars[c].aiLap, 1.0f); }

s32 NumCars() {
  const s32 n = GameGetNumCars();
  return n < 0 ? 0 : (n > RMO_MAX_CARS ? RMO_MAX_CARS : n);
}
s32 NumRacers() {
  const s32 n = GameGetNumRacers();
  return n < 0 ? 0 : (n > RMO_MAX_CARS ? RMO_MAX_CARS : n);
}

struct Rate {
  s32 offset;
  s32 step;
};

// Lap position of the car's reference-line location; the AI's answer while
// the car has no reference record.
f32 ReferenceLapPos(s32 c) {
  if (const AILine_t* ref = RMOReferenceLine(c)) return PtkGetLapPos(ref->loc.segment, ref->loc.t);
  return AICarGetReferenceLapPos(c);
}

void LapFractions(s32 n) {
  for (s32 c = 0; c < n; ++c) {
    _RMO_pPrevCars[c].lapPct = _RMO_pCars[c].lapPct;
    _RMO_pCars[c].lapPct = ReferenceLapPos(c);
    g_lapTravel[c] += WrappedLapStep(_RMO_pPrevCars[c].lapPct, _RMO_pCars[c].lapPct);
  }
}

// A lap finished the wrong way counts against the car.
void AILaps(s32 n) {
  for (s32 c = 0; c < n; ++c) {
    if (!_RMO_pCars[c].active) continue;
    f32 lap = f32(_RMO_pCars[c].lapNum) + _RMO_pCars[c].lapPct;
    if (_RMO_CarHist[c].finishedLapWrongWayOnce) lap -= 1.0f;
    _RMO_pCars[c].aiLap = lap;
  }
}
u8 CarIsActiveNow(s32 c, s32 stage);
}  // namespace

// ============================================================================
// [SECTION] life cycle
// ============================================================================

void RMOInit() {
  _RMO_uTick = 0;
  RMOInitBuffers();
  RMOTrafficInit();
  for (u8& b : _RMO_aAnyTireBlown) b = 0;
  for (u8& b : _RMO_aAirborneTicks) b = 0;
  for (Car_t*& c : g_leaderboard) c = nullptr;
  for (Car_t*& c : g_scoringTower) c = nullptr;
  ForgetPaceFollow();
  for (s32 c = 0; c < RMO_MAX_CARS; ++c) g_lapTravel[c] = g_lapTravelAtCheck[c] = 0.0f;
  _RMOIsInitialized = 1;
}

void RMOShutdown() {
  RMOTrafficShutdown();
  RMOShutdownRaceData();
  _RMOIsInitialized = 0;
}

// ============================================================================
// [SECTION] tick
// ============================================================================

void RMOProcess() {
  const s32 n = NumCars();
  const u32 t = _RMO_uTick++;
  // The first tick runs every car at every rate.
  const Rate quarter = t == 0 ? Rate{0, 1} : Rate{s32(t % 4), 4};
  const Rate half = t == 0 ? Rate{0, 1} : Rate{s32(t % 2), 2};
  const Rate eighth = t == 0 ? Rate{0, 1} : Rate{s32(t % 8), 8};

  RMOSetTimeSinceGreen(f32(u32(_RM_uActualTicks - RSGetGreenFlagTime())) / 60.0f);
  AILineCalcNearestPointsOnReferenceLines();
  LapFractions(n);
  const s32 stage = RSGetRaceStage();
  for (s32 c = 0; c < n; ++c) _RMO_pCars[c].active = CarIsActiveNow(c, stage);
  AILaps(n);
  for (s32 c = quarter.offset; c < n; c += quarter.step) RMOQuarterRate(c);
  for (s32 c = half.offset; c < n; c += half.step)
    if (_RMO_pCars[c].active) RMOHalfRate(c);
  for (s32 c = 0; c < n; ++c)
    if (Car_t* car = CarGetByIndex(c)) car->ai.iPrevSoundSection = car->ai.iSoundSection;
  const f32 now = f32(gameData.uTime) * 0.001f;
  u8 yellow = 0;
  for (s32 c = eighth.offset; c < n; c += eighth.step) {
    if (_RMO_pCars[c].active) RMOSoundSection(c);
    Car_t* car = CarGetByIndex(c);
    if (car && CarIsRemote(car)) continue;
    if (_RMO_pCars[c].active && GameGetGameMode() != 5) RMOCheckForStuckCar(c, now);
    // At most one car raises a yellow flag per tick.
    if (!yellow) yellow = RMOCheckYellowFlagConditions(c);
  }
  if (RTIntervalMgrC* intervals = RTIntervalMgrC::s_pInstance) {
    const s32 racers = NumRacers();
    for (s32 r = 0; r < racers; ++r)
      if (_RMO_pCars[r].active) intervals->Update(u8(r));
  }
}

f32 RMOTrackLengthFeet() { return PTrack_pHdr ? PtkGetTrackLength() : 0.0f; }

void RMORefreshLapInformation() {
  const s32 n = NumCars();
  LapFractions(n);
  AILaps(n);
}

void RMOResetLapPctForTeleport(s32 car) {
  if (!RMOValidCar(car)) return;
  _RMO_pCars[car].lapPct = _RMO_pPrevCars[car].lapPct = ReferenceLapPos(car);
}

// ============================================================================
// [SECTION] per-car work
// ============================================================================

namespace {
// The race stage is asked once for the whole field (it is a flow look-up).
u8 CarIsActiveNow(s32 c, s32 stage) {
  Car_t* car = CarGetByIndex(c);
  // A player who left an online race takes his car out.
  if (GameIsOnline() && car) {
    const s32 player = CarGetPlayerIndex(car);
    if (player >= 0 && !PlayerIsActive(player)) return 0;
  }
  if (stage == RS_STAGE_PREGREEN) return 1;
  if (_RMO_pCars[c].aiState == 8 && RSGetRaceFlag() != RS_FLAG_YELLOW) return 0;
  if (car && CarGetType(car) == kPaceCarType) return 1;
  return AICarIsOutOfRace(c) ? 0 : 1;
}
}  // namespace

u8 RMOCarIsActiveNow(s32 c) { return CarIsActiveNow(c, RSGetRaceStage()); }

namespace {
u8 CarLineFactsOf(s32 c, CarLineFacts_t* facts) {
  Car_t* car = CarGetByIndex(c);
  return car ? CarGetLineFacts(car, facts) : 0;
}
u8 CarMotionOf(s32 c, f32 velocity[3], f32 forward[3], u8* reverse) {
  Car_t* car = CarGetByIndex(c);
  return car ? CarGetMotion(car, velocity, forward, reverse) : 0;
}
RMOLineFactsQueryT g_lineFacts = CarLineFactsOf;
RMOMotionQueryT g_motion = CarMotionOf;

// More than 35 degrees off the line's direction.
constexpr s32 kOffLineAngle = 1631118;
constexpr s32 kSurfacePitRoad = 3;
bool OffRacingSurface(s32 s) { return s == 1 || s == 2 || s == 5; }
}  // namespace

void RMOSetCarQueries(RMOLineFactsQueryT lineFacts, RMOMotionQueryT motion) {
  g_lineFacts = lineFacts ? lineFacts : CarLineFactsOf;
  g_motion = motion ? motion : CarMotionOf;
}

void RMOQuarterRate(s32 c) {
  RMOCar_t& r = _RMO_pCars[c];
  f32 velocity[3] = {};
  f32 forward[3] = {};
  u8 reverse = 0;
  const u8 moving = g_motion(c, velocity, forward, &reverse);
  if (!r.active) {
    r.seenByPlayer = 0;
    r.trackSpeed = 0.0f;
    r.trackLatSpeed = 0.0f;
    r.inPits = 1;
    r.drivingBackOnLine = 0;
  } else {
    Car_t* car = CarGetByIndex(c);
    const s32 player = car ? CarGetPlayerIndex(car) : -1;
    CarLineFacts_t f{};
    const u8 known = g_lineFacts(c, &f);
    r.seenByPlayer = ((player >= 0 && player <= 3) || (known && f.visible)) ? 1 : 0;
    if (known) {
      r.drivingBackOnLine =
          (OffRacingSurface(f.surface) || MathAngleDiff(f.heading, f.lineHeading) > kOffLineAngle) ? 1 : 0;
      r.inPits = f.surface == kSurfacePitRoad ? 1 : 0;
      if (moving) {
        // Feet per tick along and across the line, as feet per second.
        r.trackSpeed = (velocity[0] * f.tangent[0] + velocity[1] * f.tangent[1]) * 60.0f;
        r.trackLatSpeed = (velocity[0] * f.lateral[0] + velocity[1] * f.lateral[1]) * 60.0f;
      }
    }
  }
  if (moving) {
    const f32 s = std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]);
    f32 d = velocity[0] * forward[0] + velocity[1] * forward[1] + velocity[2] * forward[2];
    if (reverse) d = -d;
    f32 stability = 1.0f;
    if (s >= 0.1f) {
      const f32 clamped = d < -s ? -s : (d > s ? s : d);
      stability = (clamped + s) / (2.0f * s);
    }
    RMOApplyStability(c, stability);
  }
}

s32 RMOControlClassOf(f32 stability) {
  for (s32 k = 0; k < 3; ++k)
    if (stability >= _RMO_aControlMap[k]) return k;
  return DRIVER_CONTROL_OUT_OF_CONTROL;
}

void RMOApplyStability(s32 car, f32 stability) {
  if (!RMOValidCar(car)) return;
  RMOSetCarStability(car, stability);
  RMOSetDriverControl(car, RMOControlClassOf(stability));
}

// The reference-line record of a car, when it names a line of the loaded track.
const AILine_t* RMOReferenceLine(s32 c) {
  Car_t* car = CarGetByIndex(c);
  if (!car || !car->ai.pRefLine || !PTrack_pHdr) return nullptr;
  const LineLocId_t& loc = car->ai.pRefLine->loc;
  if (loc.line.type < 0 || loc.line.type >= PTK_AILINE_ALL) return nullptr;
  if (loc.line.index >= PtkGetNumLines(loc.line.type)) return nullptr;
  if (loc.segment >= PtkGetNumLineSegs(loc.line.type, loc.line.index)) return nullptr;
  return car->ai.pRefLine;
}

void RMOHalfRate(s32 c) {
  Car_t* car = CarGetByIndex(c);
  if (car) PtkGetAIReferenceInOuts(car);
  RMOCar_t& r = _RMO_pCars[c];
  const AILine_t* ref = RMOReferenceLine(c);
  f32 body[3];
  if (ref && car->pBB && CarGetPosition(car, body)) {
    // How far the box reaches to either side of the body, across the line.
    f32 lo = 0.0f;
    f32 hi = 0.0f;
    for (const Vec4_t& corner : car->pBB->aCorners) {
      const f32 o = (body[0] - corner.vx) * ref->afLateral[0] + (body[1] - corner.vy) * ref->afLateral[1];
      if (o < lo) lo = o;
      if (o > hi) hi = o;
    }
    r.inExtent = lo + ref->fInOut;
    r.outExtent = hi + ref->fInOut;
  }
  r.onRoad = (r.outExtent > r.innerCurbInOut && r.inExtent < r.outerCurbInOut) ? 1 : 0;
  if (ref) {
    PtkTrackSectionInfo_t info = r.trackSection;
    PtkGetTrackSectionInfo(&ref->loc, &info);
    r.lastTrackSection = r.trackSection;
    r.trackSection = info;
  }
}

namespace {
// Feet short of the next whole caution lap at which the pace car's warning
// is spoken to a pitting player.
constexpr f32 kPaceCarWarningFeet = 375.0f;

void PaceCarWarning(Car_t* pace) {
  const s32 locals = GameGetNumPlayersLocal();
  s32 player = -1;
  for (s32 i = 0; i < locals && i < 4; ++i) {
    Car_t* car = CarGetPlayerCar(i);
    if (car && RMOGetCarIsInPits(CarGetIndex(car))) {
      player = i;
      break;
    }
  }
  if (player < 0) return;
  Car_t* car = CarGetPlayerCar(player);
  if (car->pPlayerInfo && car->pPlayerInfo->aFlags[1] != 0) return;
  const s32 pi = CarGetIndex(car);
  const s32 qi = CarGetIndex(pace);
  const f32 p = f32(RMOGetCarCurrentCautionLap(pi)) + RMOGetLapPctComplete(pi);
  const f32 q = f32(RMOGetCarCurrentCautionLap(qi)) + RMOGetLapPctComplete(qi);
  const f32 d = q - p;
  if (d > 0.0f && (std::ceil(d) - d) * 5280.0f * TrackGetTrackLength() < kPaceCarWarningFeet)
    NSpeechPlayPaceCar(2, player);
}
}  // namespace

void RMOSoundSection(s32 c) {
  Car_t* car = CarGetByIndex(c);
  const AILine_t* ref = RMOReferenceLine(c);
  if (!car || !ref) return;
  const LineLocId_t& loc = ref->loc;
  car->ai.iSoundSection = PtkGetSoundSection(loc.line.type, loc.line.index, loc.segment, loc.t);
  if (CarGetType(car) == kPaceCarType && RSGetRaceStage() == RS_STAGE_QC_PITTING) PaceCarWarning(car);
  if (car == CarGetLeader() && AIGetLeaderChangedSoundSection() == 0 &&
      car->ai.iPrevSoundSection != car->ai.iSoundSection && car->ai.iPrevSoundSection != -1)
    AISetLeaderChangedSoundSection(1);
}

u8 RMOCarIsOnTrack(s32 c) {
  const AILine_t* ref = RMOReferenceLine(c);
  if (!ref) return 0;
  const f32 inOut = ref->fInOut;
  return inOut >= PtkGetInsideAICurbInOut(ref->loc.segment, ref->loc.t) &&
                 inOut <= PtkGetOutsideAICurbInOut(ref->loc.segment, ref->loc.t)
             ? 1
             : 0;
}

u8 RMOAnyCarOnTrack() {
  if (RSRaceStageIsReplay()) return 1;
  const s32 racers = NumRacers();
  for (s32 r = 0; r < racers; ++r) {
    const s32 state = _RMO_pCars[r].aiState;
    if ((state == 2 || state == 10) && RMOCarIsOnTrack(r)) return 1;
  }
  return 0;
}

void RMOCheckForStuckCar(s32 c, f32 nowSeconds) {
  if (!RMOValidCar(c)) return;
  RMOCar_t& r = _RMO_pCars[c];
  if (nowSeconds < r.nextStuckCheckTime) return;
  Car_t* car = CarGetByIndex(c);
  const bool pace = car && CarGetType(car) == kPaceCarType;
  const s32 state = r.aiState;
  const f32 trackFeet = RMOTrackLengthFeet();
  const f32 minLaps = trackFeet > 0.0f ? kStuckFeet / trackFeet : 0.0f;
  // Under a yellow the whole field may stand behind the pace car, so a pacing
  // car is stuck only when it made no progress while the car it keeps its
  // place by pulled away; the cars behind it would wait for it for good.
  const bool pacing = state == 10 && !pace && RSGetRaceFlag() == RS_FLAG_YELLOW;
  const s32 followed = pacing ? PaceFollowed(c) : -1;
  // No progress by the AI lap, nor by the fraction's own travel: across the
  // line the first may read a lap short (the car "went backwards"), and a
  // car moved by a teleport or a caution's line-up may fool the second.
  const bool noProgress =
      r.aiLap - r.lastStuckCheckLap < minLaps && g_lapTravel[c] - g_lapTravelAtCheck[c] < minLaps;
  g_lapTravelAtCheck[c] = g_lapTravel[c];
  if (pacing) {
    const PaceFollowT& was = g_paceFollow[c];
    r.stuck = (followed >= 0 && followed == was.car && noProgress &&
               GapAhead(c, followed) - was.gap >= minLaps)
                  ? 1
                  : 0;
  } else {
    // Cars that are meant to stand still keep their flag.
    const bool exempt = pace || state == 7 || state == 1 || state == 10 ||
                        (state == 3 && RSGetRaceType() != RS_RACETYPE_DEMO) || state == 4 || state == 8 || state == 6;
    if (!exempt) r.stuck = noProgress ? 1 : 0;
  }
  g_paceFollow[c] = followed >= 0 ? PaceFollowT{followed, GapAhead(c, followed)} : PaceFollowT{-1, 0.0f};
  r.lastStuckCheckLap = r.aiLap;
  r.nextStuckCheckTime = nowSeconds + kStuckCheckSeconds;
}

void RMOResetStuckChecks() {
  const f32 nowSeconds = f32(gameData.uTime) * 0.001f;
  for (s32 c = 0; c < RMO_MAX_CARS; ++c) {
    RMOCar_t& r = _RMO_pCars[c];
    r.stuck = 0;
    r.lastStuckCheckLap = -1.0f;
    r.nextStuckCheckTime = nowSeconds;
  }
  ForgetPaceFollow();
}

void RMOForceCaution(Car_t* car, s32 cause) {
  struct {
    u32 car;
    s32 flag;
    s32 lap;
    u32 tick;
    s32 cause;
  } payload = {};
  payload.car = EQCarToSlot(car);
  payload.flag = RS_FLAG_YELLOW;
  payload.lap = car ? RMOGetLapNum(CarGetIndex(car)) : 0;
  payload.tick = _RM_uActualTicks;
  payload.cause = cause;
  static_assert(sizeof payload == 20);
  EQEnqueueEvent(sizeof payload, EQ_Flag, &payload, 0);
}

void RMOCompareLapTimes(s32 car) {
  if (!RMOValidCar(car)) return;
  RMOSetLapTimeComparison(car, RMOGetPrevLapTime(car) >= RMOGetLapTime(car) ? 1 : -1);
}

void RMOClearAirborne(s32 car) {
  if (RMOValidCar(car)) _RMO_aAirborneTicks[car] = 0;
}

// ============================================================================
// [SECTION] leaderboards
// ============================================================================

void RMOInitLeaderboard() {
  for (Car_t*& c : g_leaderboard) c = nullptr;
}

void RMOUpdatePositionForLeaderboard(Car_t* car, u8 position) {
  if (position < kMaxRacePositions) g_leaderboard[position] = car;
}

Car_t* RMOGetCarByPosition(s32 position) {
  if (position < 0 || position >= kMaxRacePositions) return nullptr;
  return g_leaderboard[position];
}
