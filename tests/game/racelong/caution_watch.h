// What a whole race's watch sees of its cautions: the clock's jumps, the
// post-pit line-up behind the pace car, the restart lines and their order on
// the track, the cars that pitted and the lucky dogs' laps.
#pragma once
#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "game/ai/aicore.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/race/pitmanager.h"
#include "game/race/quickcaution_local.h"
#include "game/race/racemonitor.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "racelong_fixture.h"

// What the watch saw of the cautions.
struct CautionSeen {
  int restarts = 0;
  int unsortedLines = 0;          // neighbours of a restart line out of the line's order
  int rowsOutOfOrder = 0;         // rows of the restart line-up not in line order on the track
  int lineUps = 0, paceBehind = 0;  // post-pit line-ups seen, and those with a car ahead of the pace car
  int lappedLines = 0;            // restarts with a lapped line
  std::vector<std::pair<int, int>> dogs;  // lucky dogs' laps behind the leader before and after the line-up
  std::set<s32> pittedUnderCaution;
  // Stops completed (fuel put in or tyres changed), by the flag they were
  // completed under; the wreck replay's frames are not looked at.
  int servicedUnderGreen = 0, servicedUnderCaution = 0;
  f32 fuelUsed[CAR_MAX] = {};
  f32 tyres[CAR_MAX] = {};
  bool serviceSeen = false;
  u32 lastMs = 0, maxStepMs = 0;
  int maxStepStage = -1;
  int zeroLaps = -1;
  s64 restartFrame = -1, postPitFrame = -1;
  std::vector<s32> primary, lapped;
  int dogBefore = -1;
  int stage = -1;
  f32 paceParkedFt = -1.0f;  // the pace car's distance from its stall once it stood still after a restart
  // Laps down and race positions as the restart lines were sorted with them
  // (the end of the pit phase; the post-pit line-up's lap simulation and
  // lucky dog come after the sort).
  s32 lapsDown[CAR_MAX] = {};
  s32 position[CAR_MAX] = {};
};

inline s32 RestartSign(s32 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The restart lines' comparisons, on the laps down and positions the sort saw.
inline s32 RestartCompare(const CautionSeen& seen, s32 x, s32 y, bool lastLaps) {
  const s32 bx = _QCBlownTires(x) >= 2, by = _QCBlownTires(y) >= 2;
  if (bx != by) return bx - by;
  const s32 ipx = RMOGetCarCautionIllegalPitOrder(x), ipy = RMOGetCarCautionIllegalPitOrder(y);
  const s32 px = RMOGetCarCautionPitOrder(x), py = RMOGetCarCautionPitOrder(y);
  auto prePit = [](s32 c) {
    for (u8 k = 0; k < _QC_Data.prePitOrderValid; ++k)
      if (_QC_Data.prePitPaceOrder[k] == c) return s32(k);
    return s32(43);
  };
  const s32 last = _QC_Data.prePitOrderValid ? prePit(x) - prePit(y) : RestartSign(seen.position[x] - seen.position[y]);
  if (lastLaps) {
    auto down = [&](s32 c) { return _QC_Data.prePitOrderValid ? s32(_QC_Data.prePitLapsDown[c]) : seen.lapsDown[c]; };
    if (down(x) != down(y)) return RestartSign(down(x) - down(y));
    if ((ipx != 0) != (ipy != 0)) return (ipx != 0) - (ipy != 0);
    if (px != py) return px - py;
    return last;
  }
  if ((ipx != 0) != (ipy != 0)) return (ipx != 0) - (ipy != 0);
  if (ipx != 0) {
    if (seen.lapsDown[x] != seen.lapsDown[y]) return RestartSign(seen.lapsDown[x] - seen.lapsDown[y]);
    return ipx - ipy;
  }
  const bool dx = _QC_Data.luckyDog && _QC_Data.luckyDog->iCarIndex == x;
  const bool dy = _QC_Data.luckyDog && _QC_Data.luckyDog->iCarIndex == y;
  if (dx != dy) return dx ? 1 : -1;
  if (seen.lapsDown[x] != seen.lapsDown[y]) return RestartSign(seen.lapsDown[x] - seen.lapsDown[y]);
  if (px != py) return px - py;
  return last;
}

// Distance (lap fractions) of a ahead of the reference fraction, in (-0.5, 0.5].
inline f32 Ahead(f32 a, f32 ref) {
  f32 d = a - ref;
  while (d > 0.5f) d -= 1.0f;
  while (d <= -0.5f) d += 1.0f;
  return d;
}

inline s32 Leader() {
  Car_t* c = RMOGetCarByPosition(0);
  return c ? c->iCarIndex : -1;
}

// Fuel used drops and tyre condition rises only when a stop is completed.
inline void WatchService(CautionSeen& seen, int stage) {
  if (stage < FS_RACE_RACE || stage == FS_RACE_QC_WRECKREPLAY || stage > FS_RACE_QC_FINISH) return;
  const bool caution = stage >= FS_RACE_QC_COOLDOWN;
  for (s32 i = 0; i < CAR_MAX - 1; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car || !car->pDamage || !car->pTires || (car->pInfo && car->pInfo->iCarType == CAR_TYPE_PACE)) continue;
    f32 tyres = 0.0f;
    for (s32 t = 0; t < 4; ++t) tyres += car->pTires[t].fCondition;
    const f32 fuel = car->pDamage->fFuelUsed;
    if (seen.serviceSeen && (fuel < seen.fuelUsed[i] - 1e-4f || tyres > seen.tyres[i] + 1e-3f))
      ++(caution ? seen.servicedUnderCaution : seen.servicedUnderGreen);
    seen.fuelUsed[i] = fuel;
    seen.tyres[i] = tyres;
  }
  seen.serviceSeen = true;
}

inline void WatchCautions(CautionSeen& seen, s64 frame) {
  const int stage = flowManager.GetActiveStage(FG_RACE);
  WatchService(seen, stage);
  // The sample database's races hold no caution-lap counts: three laps
  // under caution, as a full-length race of the table would run.
  if (stage <= FS_RACE_RACE) QCSetCautionLapsOverride(3);
  const bool entered = stage != seen.stage;
  seen.stage = stage;
  if (seen.lastMs && gameData.uTime > seen.lastMs + seen.maxStepMs) {
    seen.maxStepMs = gameData.uTime - seen.lastMs;
    seen.maxStepStage = stage;
  }
  seen.lastMs = gameData.uTime;
  // After the restart the pace car drives off to its stall and parks.
  if (seen.restarts > 0 && stage == FS_RACE_RACE && CarPace && RMOGetCarState(CarPace->iCarIndex) == AI_STATE_PACECAROUT &&
      CarPace->pPhysics && CarPace->pPhysics->fSpeed < 0.5f && RMOGetCarIsInPits(CarPace->iCarIndex))
    seen.paceParkedFt = PitManagerGetDistanceFromStall(CarPace);
  if (entered && stage == FS_RACE_QC_PITTING && seen.zeroLaps < 0) seen.zeroLaps = QCIsZeroLaps();
  // The lucky dog's laps behind the leader, before and after the post-pit
  // line-up that gives it its lap back (more than ten laps to go).
  if (stage == FS_RACE_QC_PITTING) {
    for (s32 i = 0; i < CAR_MAX - 1; ++i) {
      seen.lapsDown[i] = RMOGetCarLapsDown(i);
      seen.position[i] = RMOGetRacePosition(i);
    }
    seen.dogBefore = _QC_Data.luckyDog && Leader() >= 0
                         ? RMOGetLapNum(Leader()) - RMOGetLapNum(_QC_Data.luckyDog->iCarIndex)
                         : -1;
  }
  if (entered && stage == FS_RACE_QC_POSTPIT_PACE) {
    seen.postPitFrame = frame;
    if (_QC_Data.luckyDog && seen.dogBefore >= 0 && !_QCUseLastLapsOfRaceRestartRules() && Leader() >= 0)
      seen.dogs.emplace_back(seen.dogBefore, RMOGetLapNum(Leader()) - RMOGetLapNum(_QC_Data.luckyDog->iCarIndex));
  }
  // Half a second into the pace laps: the pace car leads the field.
  if (frame == seen.postPitFrame + 30 && stage == FS_RACE_QC_POSTPIT_PACE) {
    ++seen.lineUps;
    const f32 pace = RMOGetLapPctComplete(CarPace->iCarIndex);
    for (s32 c : TrackOrder(CAR_MAX - 1))
      if (Ahead(RMOGetLapPctComplete(c), pace) > 0.0f) {
        ++seen.paceBehind;
        break;
      }
  }
  if (entered && stage == FS_RACE_QC_RESTART) {
    ++seen.restarts;
    seen.primary.clear();
    seen.lapped.clear();
    for (u8 k = 0; k < QCGetNumPrimaryLineCars(); ++k) seen.primary.push_back(QCGetPrimaryLineCar(k)->iCarIndex);
    for (u8 k = 0; k < QCGetNumLappedLineCars(); ++k) seen.lapped.push_back(QCGetLappedLineCar(k)->iCarIndex);
    if (!seen.lapped.empty()) ++seen.lappedLines;
    const bool lastLaps = _QCUseLastLapsOfRaceRestartRules() != 0;
    for (const std::vector<s32>* line : {&seen.primary, &seen.lapped})
      for (size_t k = 1; k < line->size(); ++k) {
        u8 a = u8((*line)[k - 1]), b = u8((*line)[k]);
        if (RestartCompare(seen, a, b, lastLaps) > 0) {
          ++seen.unsortedLines;
          std::printf("restart %d, line places %zu and %zu (cars %d, %d): blown %d %d, illegal %d %d, laps down %d %d, "
                      "pit order %d %d, position %d %d, last laps %d\n",
                      seen.restarts, k - 1, k, int(a), int(b), int(_QCBlownTires(a)), int(_QCBlownTires(b)),
                      int(RMOGetCarCautionIllegalPitOrder(a)), int(RMOGetCarCautionIllegalPitOrder(b)),
                      int(RMOGetCarLapsDown(a)), int(RMOGetCarLapsDown(b)), int(RMOGetCarCautionPitOrder(a)),
                      int(RMOGetCarCautionPitOrder(b)), int(RMOGetRacePosition(a)), int(RMOGetRacePosition(b)),
                      int(lastLaps));
        }
      }
    for (const std::vector<s32>* line : {&seen.primary, &seen.lapped})
      for (s32 c : *line)
        if (RMOGetCarCautionPitOrder(c) != 0) seen.pittedUnderCaution.insert(c);
    seen.restartFrame = frame;
  }
  // Half a second into the restart: the order on the track, measured from
  // the last car of the primary line; lapped car k beside primary car k.
  if (frame == seen.restartFrame + 30 && stage == FS_RACE_QC_RESTART && !seen.primary.empty()) {
    std::vector<s32> all = seen.primary;
    all.insert(all.end(), seen.lapped.begin(), seen.lapped.end());
    const f32 ref = RMOGetLapPctComplete(seen.primary.back());
    std::stable_sort(all.begin(), all.end(), [&](s32 a, s32 b) {
      return Ahead(RMOGetLapPctComplete(a), ref) > Ahead(RMOGetLapPctComplete(b), ref);
    });
    std::vector<std::set<s32>> want;
    for (size_t k = 0; k < std::max(seen.primary.size(), seen.lapped.size()); ++k) {
      std::set<s32> row;
      if (k < seen.lapped.size()) row.insert(seen.lapped[k]);
      if (k < seen.primary.size()) row.insert(seen.primary[k]);
      want.push_back(row);
    }
    size_t at = 0;
    for (const std::set<s32>& row : want) {
      std::set<s32> got(all.begin() + long(at), all.begin() + long(std::min(all.size(), at + row.size())));
      if (got != row) ++seen.rowsOutOfOrder;
      at += row.size();
    }
  }
}

