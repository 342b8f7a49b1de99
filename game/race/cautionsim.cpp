// The laps the field runs behind the pace car, simulated at once: laps and
// caution laps counted, lap times and statistics kept, fuel and tires worn,
// and the race clock moved on by the time the furthest car needed.
#include "game/flow/gamemanager.h"
#include "game/ai/ai.h"
#include "game/race/gauges.h"
#include "game/race/quickcaution_local.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemanager.h"
#include "game/world/cardamage.h"
#include "game/world/track.h"

namespace {
bool InRace(s32 i) { return AICarIsOutOfRace(i) == 0; }
s32 Idx(const Car_t* car) { return car ? CarGetIndex(car) : -1; }
// Clamped to QC_MAX_CARS because the loops index arrays of that size, whatever the number of
// racers.
s32 Racers() {
  const s32 n = RLNumRacers();
  return n < QC_MAX_CARS ? n : QC_MAX_CARS;
}
f32 Base(s32 i, const f32* start, const f32* end) { return end[i] - start[i]; }
// A negative value means no override; 0 is a valid override and makes simulated laps take no time.
f32 g_paceOverride = -1.0f;
}  // namespace

void QCSetPaceLapTimeOverride(f32 seconds) { g_paceOverride = seconds; }

f32 _QCPaceLapTime() {
  if (g_paceOverride >= 0.0f) return g_paceOverride;
  const f32 speed = AISpeedsGet(0, 0, 0, 0.0f);
  // A line without recorded speed would make the lap endless.
  if (!(speed > 0.0f)) return 0.0f;
  // Track length over speed per hour, in seconds: a length of 2.5 at speed 60 gives 150.
  const f32 p = TrackGetTrackLength() * 3600.0f / speed;
  return p > 0.0f && p < 1.0e6f ? p : 0.0f;
}

// The base, end minus start, is negative when a car ends at a smaller lap fraction than it began,
// so whole laps are added to it. With the first caution car flagged at 0.8, a flagged car going
// from 0.9 to 0.1 gets -0.8 + 1 = 0.2, then one more lap unless QCIsZeroLaps() holds, making 1.2.
void _QCCalculateLapsToSimBeforePitting(const f32* start, const f32* end, f32* laps) {
  const s32 F = Idx(_QC_Data.firstCautionCar);
  const bool flagF = F >= 0 && _QC_Data.countsFromNextCrossing[F];
  for (s32 i = 0; i < QC_MAX_CARS; ++i) laps[i] = 0.0f;
  for (s32 i = 0; i < Racers(); ++i) {
    if (!InRace(i)) continue;
    laps[i] = Base(i, start, end);
    if (F >= 0 && i != F) {
      if (flagF ? (start[i] > start[F] && _QC_Data.countsFromNextCrossing[i])
                : RMOGetCarCurrentCautionLap(i) < RMOGetCarCurrentCautionLap(F))
        laps[i] += 1.0f;
    }
    if (!QCIsZeroLaps() && flagF) laps[i] += 1.0f;
  }
}

void _QCCalculateLapsToSimAfterPitting(f32 extra, const f32* start, const f32* end, f32* laps) {
  if (QCIsZeroLaps()) {
    // The caller's extra laps are dropped here and 0 is passed instead.
    _QCCalculateLapsToSimForSimpleTransition(0.0f, start, end, laps);
    return;
  }
  const s32 P = Idx(CarPace);
  for (s32 i = 0; i < QC_MAX_CARS; ++i) laps[i] = 0.0f;
  for (s32 i = 0; i < Racers(); ++i) {
    if (!InRace(i)) continue;
    laps[i] = Base(i, start, end);
    // The car is further round the lap than the pace car but behind it in total distance, so it
    // needs one lap more. At caution lap 1 and 0.9 against the pace car's 2 and 0.2, 1.9 is below
    // 2.2.
    if (P >= 0 && start[i] > start[P] &&
        f32(RMOGetCarCurrentCautionLap(i)) + start[i] < f32(RMOGetCarCurrentCautionLap(P)) + start[P])
      laps[i] += 1.0f;
    laps[i] += extra;
  }
}

void _QCCalculateLapsToSimForSimpleTransition(f32 extra, const f32* start, const f32* end, f32* laps) {
  const s32 L = Idx(CarLeader);
  const s32 leaderLap = L >= 0 ? RMOGetCarCurrentCautionLap(L) : 0;
  for (s32 i = 0; i < QC_MAX_CARS; ++i) laps[i] = 0.0f;
  for (s32 i = 0; i < Racers(); ++i) {
    if (!InRace(i)) continue;
    // Brings each car up to the leader's caution lap: one lap down, from 0.75 to 0.25 with one
    // extra lap, it runs -0.5 + 1 + 1 = 1.5 laps.
    laps[i] = Base(i, start, end) + f32(leaderLap - RMOGetCarCurrentCautionLap(i)) + extra;
  }
}

void _QCSimulateLaps(const f32* start, const f32* end, const f32* laps, u8 pitting) {
  const f32 P = _QCPaceLapTime();
  const f32 t = RLGameTime();
  const bool zero = QCIsZeroLaps() != 0;
  const s32 n = Racers(), raceLaps = GameGetNumLaps();
  const s32 L = Idx(CarLeader);

  // Laps led go to the car that travels furthest.
  Car_t* far = RMOGetCarByPosition(0);
  f32 best = 0.0f;
  for (s32 i = 0; i < n; ++i) {
    // Only a smaller total is skipped, so on a tie the higher index wins.
    if (!InRace(i) || RMOGetCarAILap(i) + laps[i] < best) continue;
    best = RMOGetCarAILap(i) + laps[i];
    far = CarGetByIndex(i);
  }
  if (far) {
    const s32 f = Idx(far);
    const s32 whole = laps[f] >= 1.0f ? s32(laps[f]) : 0;
    // Only whole laps count: 2.4 gives two, 0.9 none. This must come before the loop below, which
    // raises the lap numbers read here.
    for (s32 k = 0; k < whole; ++k) RMOLapComplete(far, RMOGetLapNum(f) + k, P, 0.0f);
  }

  f32 E = 0.0f;
  const s32 leaderOrder = L >= 0 ? RMOGetCarCautionOrder(L) : 0;
  const bool leaderFlag = L >= 0 && _QC_Data.countsFromNextCrossing[L];
  for (s32 i = 0; i < n; ++i) {
    if (!InRace(i)) continue;
    Car_t* car = CarGetByIndex(i);
    f32 r = laps[i];
    const s32 order = RMOGetCarCautionOrder(i);
    // Cars ahead of the leader in caution order, or all ordered cars when the leader has no order.
    // It holds for the first step only, as the loop clears it.
    bool fast = pitting && order != 0 && (order < leaderOrder || leaderOrder == 0);
    const bool flag = _QC_Data.countsFromNextCrossing[i] != 0;
    RMOSetLapPctComplete(i, start[i]);
    f32 e = 0.0f;
    // Steps of at most one lap: 1.2 laps run as 1, then 0.2. A car with zero or negative laps
    // skips the loop and adds no time.
    while (r > 0.0f) {
      const f32 s = r < 1.0f ? r : 1.0f;
      e += s * P;
      const f32 frac = RMOGetLapPctComplete(i);
      const s32 pos = RMOGetRacePosition(i);
      if (frac + s >= 1.0f && RMOGetLapNum(i) < raceLaps) {
        if (!(zero && !(flag && fast))) {
          // A thousandth of a second per position keeps lap times apart; position 12 adds 0.012.
          const f32 T = P + f32(pos) * 0.001f;
          RMOSetPrevLapTime(i, T);
          RMOSetLapTime(i, t + e - RMOGetLapStartTime(i));
          RMOLapComplete(car, RMOGetLapNum(i), T, t + e + f32(pos) * 0.1f);
          RMOSetLapNum(i, s16(RMOGetLapNum(i) + 1));
        }
        if (!(flag && fast)) {
          const s16 c = s16(RMOGetCarCurrentCautionLap(i) + 1);
          RMOSetCarCurrentCautionLap(i, c);
          // The field's count rises only when a car passes it, so later cars reaching the same lap
          // leave it alone.
          if (c > s32(RMOGetCurrentCautionLap())) RMOSetCurrentCautionLap(u16(RMOGetCurrentCautionLap() + 1));
        }
        // leaderFlag implies a valid L, so start[L] is not read without a leader.
        if (!(fast && leaderFlag && !(start[L] > start[i])))
          RMOSetCarLapsCrossedUnderCaution(i, s16(RMOGetCarLapsCrossedUnderCaution(i) + 1));
      }
      RMOSetPrevLapPctComplete(i, frac);
      // A whole lap brings the car back to where it started; only the partial step reaches its end
      // point.
      const f32 now = s == 1.0f ? start[i] : end[i];
      RMOSetLapPctComplete(i, now);
      RMOSetCarAILap(i, f32(RMOGetLapNum(i)) + now);
      // Ending no further past the line than the step is long means the line was crossed in it.
      // With a 100 second lap and an end at 0.1, the new lap began 10 seconds ago. Line crossings
      // above still need the old start time.
      if (end[i] <= s && !zero) RMOSetLapStartTime(i, t + e - (s == 1.0f ? P : end[i] * P));
      RMOSetLapTime(i, t + e - RMOGetLapStartTime(i));
      RMOSetAmtRaceCompleted(i, f32(RMOGetLapNum(i) - 1) + now);
      const f32 aiLap = RMOGetCarAILap(i);
      if (aiLap > 0.0f) RMOSetAvgLapTime(i, (t + e - RMOGetRaceStartTime(i)) / aiLap);
      if (RMOGetCautionLapsLeft() == 0) RMOSetCarLastCautionLap(i, RMOGetLapNum(i));
      r -= s;
      fast = false;
    }
    if (e > E) E = e;
    if (GameGetPitMode() != 0 && !zero && car && car->pDamage) {
      const f32 w = laps[i] > 0.0f ? laps[i] : 0.0f;
      CarDamage_t* d = car->pDamage;
      d->fFuelUsed += w * GameGetAIFuelWearPerLap() * 0.5f;
      if (d->fFuelUsed > 1.0f) d->fFuelUsed = 1.0f;
      for (f32& tire : d->afTire) {
        tire += w * GameGetAITireWearPerLap() * 0.5f;
        if (tire > 0.5f) tire = 0.5f;
      }
      // The pit decision counts these laps at half a lap's fuel.
      AICarSetLapsSincePit(car, AICarGetLapsSincePit(car) + s32(w + 0.5f));
    }
  }
  // Moved on once, after all cars, because their times are all offsets from the clock value read
  // at the start.
  if (!zero) RaceManagerTimeTravel(s32(E * 1000.0f));
  RLSetCarPlace(RLGameTime());
  for (s32 p = 0; p < GameGetNumPlayersLocal(); ++p) GaugesMgr_UpdateLap(p);
  // Evens out the per-car counts made above, so every car still racing leaves with the field's
  // caution lap.
  if (zero) {
    for (s32 i = 0; i < n; ++i) {
      if (!InRace(i)) continue;
      RMOSetCarCurrentCautionLap(i, s16(RMOGetCurrentCautionLap()));
      RMOSetCarLapsCrossedUnderCaution(i, s16(RMOGetCurrentCautionLap()));
    }
  }
}
