// A 30-lap race (type 3) on the long oval with yellows and wear on: an
// incident brings out a caution, cars stop under green and under caution,
// the race restarts and reaches its end with every car on the ground and
// none stuck.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "game/ai/ai.h"
#include "game/flow/gsflowstages.h"
#include "game/world/bodydamage.h"
#include "game/race/eventqueue.h"
#include "game/race/racestate.h"
#include "caution_watch.h"
#include "support/long_tests.h"

namespace {

// The race's own incidents and stops come and go with the seed (on seed 23
// the whole field came to take all its fuel under yellow), so the race gets
// one of each for sure: car 10's first tyre blows on lap 4 under green, as a
// cut tyre does, and car 5 is called in for fuel and tyres on lap 2.
TEST(LongOvalRace, ThirtyLapsWithYellowsAndWear) {
  VELTRA_LONG_TEST();
  RaceRunConfig config;
  config.race = 1;  // the long oval
  config.laps = 30;
  config.aiFuelPerLap = 1.0f / 15.0f;  // a 15-lap tank: two stops each
  config.seed = 23;
  if (const char* s = std::getenv("VELTRA_LONGOVAL_SEED")) config.seed = u32(std::atoi(s));
  config.frames = 150000;
  constexpr s32 kBlownCar = 10, kBlownLap = 4, kCalledCar = 5, kCalledLap = 2;
  bool blown = false, called = false;
  CautionSeen seen;
  const RaceRunResult r = RunRace(config, [&](s64 frame) {
    WatchCautions(seen, frame);
    if (RSGetRaceFlag() != RS_FLAG_GREEN) return;
    if (!called && RMOGetLapNum(kCalledCar) >= kCalledLap && RMOGetCarState(kCalledCar) == AI_STATE_RACE) {
      AICarRequestPit(CarGetByIndex(kCalledCar), 18);
      called = true;
    }
    if (!blown && RMOGetLapNum(kBlownCar) >= kBlownLap && RMOGetLapPctComplete(kBlownCar) >= 0.2f &&
        RMOGetCarState(kBlownCar) == AI_STATE_RACE) {
      BDBlowTire(CarGetByIndex(kBlownCar), DZ_TIRE0);
      blown = true;
    }
  });
  QCSetCautionLapsOverride(-1);
  ASSERT_EQ(r.rc, 0);
  EXPECT_TRUE(r.reachedPostRace) << FlowStageTrail(r);
  ASSERT_TRUE(blown && called);
  EXPECT_EQ(r.numLaps, 30);
  EXPECT_GE(r.leaderLapAtEnd, 30) << "the race ended early";
  // Cautions from the cars' own state.
  int yellows = 0;
  for (const RaceRunEvent& e : r.events)
    if (e.type == EQ_Flag && e.flag == RS_FLAG_YELLOW && e.car >= 0 && (e.cause == 0 || e.cause == 2 || e.cause == 3))
      ++yellows;
  EXPECT_GE(r.cautions, 1) << FlowStageTrail(r);
  EXPECT_GE(yellows, 1);
  EXPECT_NE(FlowStageTrail(r).find("38 28"), std::string::npos) << FlowStageTrail(r);
  // Restarts in the order of the restart lines, behind the pace car first.
  EXPECT_GE(seen.restarts, 1);
  EXPECT_EQ(seen.unsortedLines, 0);
  EXPECT_EQ(seen.rowsOutOfOrder, 0);
  EXPECT_EQ(seen.paceBehind, 0);
  for (const auto& d : seen.dogs) EXPECT_EQ(d.second, d.first - 1);
  // Stops under green and under caution: a stop the yellow caught on pit
  // road, or one the pit phase completes without a stall visit, counts by
  // the service the car got while the caution was out.
  int green = 0, caution = 0;
  for (const RaceRunEvent& e : r.events)
    if (e.type == EQ_PitStart) (e.stage == RS_STAGE_RACE ? green : caution)++;
  EXPECT_GE(green, 1);
  EXPECT_GE(seen.servicedUnderGreen, 1);
  EXPECT_GE(seen.servicedUnderCaution, 1);
  EXPECT_EQ(r.nanFrames, 0) << r.firstNan;
  EXPECT_EQ(r.offTrack, 0) << r.firstOffTrack;
  EXPECT_LE(r.maxStuckS, 60.0f) << "car " << r.maxStuckCar;
  f32 longestWait = 0.0f;
  for (const RaceRunStop& st : r.stops) longestWait = std::max(longestWait, f32(st.endMs - st.startMs) / 1000.0f);
  EXPECT_LE(longestWait, 60.0f);
  EXPECT_LE(r.maxPitStoppedS, 60.0f) << "car " << r.maxPitStoppedCar;
  EXPECT_EQ(r.clockBackwards, 0) << r.firstBackwards;
  std::printf("leader's lap at the end %d; ", r.leaderLapAtEnd);
  std::printf("cautions %d (yellow flags %d), stops under green %d under caution %d (completed under green %d, under caution %d), stalls %zu; longest crawl %.1f s "
              "(car %d), longest pit visit %.1f s (car %d); off-track frames %d; trail %s\n",
              r.cautions, yellows, green, caution, seen.servicedUnderGreen, seen.servicedUnderCaution, r.stops.size(), double(r.maxStuckS), r.maxStuckCar,
              double(r.maxPitS), r.maxPitCar, r.offTrack, FlowStageTrail(r).c_str());
}

}  // namespace
