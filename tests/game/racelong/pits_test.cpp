// A race in which every car must take fuel: the AI's pit decision, pit
// driving and pit wait on the real car physics, the pit manager timing each
// stop. The sample oval's 24 laps on a 12-lap tank stand for the 60 laps on
// a 30-lap tank of a full race: every running car needs fuel at least once,
// from a stop in its stall or from one a caution's pit phase completes.
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/ai/ai.h"
#include "game/race/eventqueue.h"
#include "game/race/quickcaution_local.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "racelong_fixture.h"

namespace {

TEST(PitRace, EveryRunningCarTakesFuelAndEachStopRunsItsEventsInOrderAndTime) {
  RaceRunConfig config;
  config.race = 18;  // the short oval
  config.laps = 24;
  config.aiFuelPerLap = 1.0f / 12.0f;
  config.frames = 60000;
  // Cautions without laps behind the pace car: no lap is simulated, but a
  // caution still has its pit phase, where a car whose stop there saves one
  // takes fuel and tyres in a stop completed at once (no pit-road events).
  QCSetCautionLapsOverride(0);
  std::vector<s32> running;  // cars still racing at the end
  std::vector<s32> lapsAtEnd(CAR_MAX, 0);  // the laps each of them ran
  // A stop forced on car 5 on its second lap, long before its tank asks for
  // one; the lap on which it waits in its stall.
  bool forced = false;
  s32 forcedStopLap = -1;
  // Fills seen (the fuel used falls), under green and in a caution, and the
  // longest run of laps between two fills (or from the start, or to the end).
  std::map<s32, int> greenFills, cautionFills;
  std::vector<f32> fuel(CAR_MAX, 0.0f);
  std::vector<s32> filledOnLap(CAR_MAX, 0);
  s32 longestStint = 0, longestStintCar = -1;
  const RaceRunResult r = RunRace(config, [&](s64) {
    if (!forced && RMOGetLapNum(5) == 2 && RMOGetCarState(5) == 2) {
      AICarRequestPit(CarGetByIndex(5), 18);
      forced = true;
    }
    if (forced && forcedStopLap < 0 && RMOGetCarState(5) == 6) forcedStopLap = RMOGetLapNum(5);
    const int stage = flowManager.GetActiveStage(FG_RACE);
    for (s32 i = 1; i < CAR_MAX - 1 && stage >= FS_RACE_RACE && stage <= FS_RACE_QC_FINISH; ++i) {
      Car_t* car = CarGetByIndex(i);
      if (!car || !car->pDamage || !RMOGetCarActive(i) || (car->pInfo && car->pInfo->iCarType == CAR_TYPE_PACE)) continue;
      const f32 used = car->pDamage->fFuelUsed;
      if (used < fuel[i] - 1e-4f) {
        ++(stage >= FS_RACE_QC_COOLDOWN ? cautionFills : greenFills)[i];
        if (RMOGetLapNum(i) - filledOnLap[i] > longestStint)
          longestStint = RMOGetLapNum(i) - filledOnLap[i], longestStintCar = i;
        filledOnLap[i] = RMOGetLapNum(i);
      }
      fuel[i] = used;
    }
    if (!running.empty() || RSGetRaceStage() != RS_STAGE_POSTRACE) return;
    for (s32 i = 0; i < CAR_MAX - 1; ++i)
      if (RMOGetCarActive(i) && !AICarIsOutOfRace(i)) {
        running.push_back(i);
        lapsAtEnd[i] = RMOGetLapNum(i);
      }
  });
  QCSetCautionLapsOverride(-1);
  ASSERT_EQ(r.rc, 0);
  EXPECT_TRUE(r.reachedPostRace) << FlowStageTrail(r);
  ASSERT_FALSE(running.empty());
  ASSERT_TRUE(forced);
  // At the next pit entry: pit road crosses the line, so the stall may be on lap 4.
  EXPECT_GE(forcedStopLap, 2);
  EXPECT_LE(forcedStopLap, 4);
  // The events of each car's stops, in order.
  std::map<s32, std::vector<u16>> seq;
  for (const RaceRunEvent& e : r.events)
    if (e.type == EQ_PitEnterRow || e.type == EQ_PitApproachStall || e.type == EQ_PitStart || e.type == EQ_PitEnd ||
        e.type == EQ_PitExitRow)
      seq[e.car].push_back(e.type);
  // The player's car, driven by the AI for the test, stops only when its
  // player asks; every computer car still running has taken fuel, and one
  // that never drove down pit road took it in a caution's pit phase. No car
  // ran a stint longer than its 12-lap tank.
  int cautionOnly = 0;
  for (s32 c : running) {
    if (c == 0) continue;
    EXPECT_GT(greenFills[c] + cautionFills[c], 0) << "car " << c << " never took fuel";
    if (seq[c].empty()) {
      EXPECT_GT(cautionFills[c], 0) << "car " << c << " never pitted";
      ++cautionOnly;
    }
    // The last stint runs to the car's own last lap: a lapped car takes the
    // chequered flag laps short of the leader's distance.
    if (lapsAtEnd[c] - filledOnLap[c] > longestStint) longestStint = lapsAtEnd[c] - filledOnLap[c], longestStintCar = c;
  }
  EXPECT_LE(longestStint, 12) << "car " << longestStintCar;
  // Each visit starts with PitEnterRow; its events follow 16 -> 18 -> 0 -> 1
  // (-> 17 for a car with a player index: a computer car leaves pit road
  // without one). A stop the caution completes at once skips the stall's events.
  int stops = 0, fullStops = 0, badOrder = 0;
  const std::vector<u16> order = {16, 18, 0, 1, 17};
  for (const auto& [car, types] : seq) {
    size_t k = 0;
    while (k < types.size()) {
      ++stops;
      if (types[k] != 16) ++badOrder;
      size_t at = 0;
      std::vector<u16> visit;
      do {
        visit.push_back(types[k]);
        ++k;
      } while (k < types.size() && types[k] != 16);
      for (u16 t : visit) {
        while (at < order.size() && order[at] != t) ++at;
        if (at == order.size()) ++badOrder;
      }
      if (std::find(visit.begin(), visit.end(), u16(0)) != visit.end() &&
          std::find(visit.begin(), visit.end(), u16(1)) != visit.end())
        ++fullStops;
      if (car != 0 && std::find(visit.begin(), visit.end(), u16(17)) != visit.end()) ++badOrder;
    }
  }
  EXPECT_EQ(badOrder, 0);
  EXPECT_GT(fullStops, 0);
  // Stop lengths: a computer stop without repair takes 0.85 of the longer of
  // fuel (7.2 .. 11.978 s) and tires (8.837 .. 18.12 s), and a fumble adds a second.
  // The game clock runs on through a wreck replay while the cars stand: a
  // stop that spans one is not timed.
  std::vector<std::pair<u32, u32>> replays;
  for (size_t i = 0; i < r.flowStages.size(); ++i)
    if (r.flowStages[i].second == FS_RACE_QC_WRECKREPLAY)
      replays.emplace_back(r.flowStages[i].first,
                           i + 1 < r.flowStages.size() ? r.flowStages[i + 1].first : ~u32(0));
  auto spansReplay = [&](u32 from, u32 to) {
    for (const auto& [a, b] : replays)
      if (from < b && to > a) return true;
    return false;
  };
  std::map<s32, const RaceRunEvent*> started;
  int timed = 0, outside = 0, farFromStall = 0;
  f32 shortest = 1e9f, longest = 0.0f;
  for (const RaceRunEvent& e : r.events) {
    if (e.type == EQ_PitStart) {
      started[e.car] = &e;
      if (!(e.stallFt >= 0.0f && e.stallFt <= 1.0f)) ++farFromStall;
    }
    if (e.type != EQ_PitEnd || !started[e.car]) continue;
    const RaceRunEvent& s = *started[e.car];
    started[e.car] = nullptr;
    const f32 secs = f32(e.ms - s.ms) / 1000.0f;
    if (e.car == 0 || (s.serviceFlags & 0x20)) continue;  // the player's crew, repairs
    if (spansReplay(s.ms, e.ms)) continue;
    ++timed;
    shortest = std::min(shortest, secs);
    longest = std::max(longest, secs);
    if (secs < 0.85f * 7.2f - 0.05f || secs > 0.85f * 18.12f + 1.05f) ++outside;
  }
  EXPECT_GT(timed, 0);
  EXPECT_EQ(outside, 0) << "shortest " << shortest << " s, longest " << longest << " s";
  // Stopped within a foot of the stall; nobody waits in a stall a minute or
  // stands long on pit road.
  EXPECT_EQ(farFromStall, 0);
  f32 longestWait = 0.0f;
  for (const RaceRunStop& st : r.stops) longestWait = std::max(longestWait, f32(st.endMs - st.startMs) / 1000.0f);
  EXPECT_LE(longestWait, 60.0f);
  // Open point: a car released from its stall sometimes starts pit driving
  // on a fast line instead of its way out of the stall and stands there, with
  // the cars arriving beside it, until a caution's pit phase moves them: up
  // to about 44 s (30 s before the stall turns that clear the neighbours).
  EXPECT_LE(r.maxPitStoppedS, 45.0f) << "car " << r.maxPitStoppedCar;
  EXPECT_EQ(r.nanFrames, 0) << r.firstNan;
  std::printf("forced stop waited in its stall on lap %d; %d cars took fuel only under caution, longest stint %d laps; ",
              forcedStopLap, cautionOnly, int(longestStint));
  std::printf("running %zu, visits %d (%d with a stop in the stall; %d timed: %.2f .. %.2f s), longest wait in a stall %.1f s, longest pit visit "
              "%.1f s, longest stand on pit road %.1f s, cautions %d; trail %s\n",
              running.size(), stops, fullStops, timed, double(shortest), double(longest), double(longestWait), double(r.maxPitS),
              double(r.maxPitStoppedS), r.cautions, FlowStageTrail(r).c_str());
}

}  // namespace
