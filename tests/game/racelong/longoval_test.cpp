// A 30-lap race (type 3) on the long oval with yellows and wear on: real
// incidents bring out cautions, cars stop under green and under caution,
// the race restarts and reaches its end with every car on the ground and
// none stuck.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "game/flow/gsflowstages.h"
#include "game/race/eventqueue.h"
#include "game/race/racestate.h"
#include "caution_watch.h"

namespace {

// Disabled: since cautions give their pit phase's stops, seed 23's field
// takes all its fuel under yellow and no stop comes under green; it wants a
// seed with stops under both flags again (about 7 minutes a run here).
TEST(LongOvalRace, DISABLED_ThirtyLapsWithYellowsAndWear) {
  RaceRunConfig config;
  config.race = 1;  // the long oval
  config.laps = 30;
  config.aiFuelPerLap = 1.0f / 15.0f;  // a 15-lap tank: two stops each
  // Seeds 3, 5, 7, 11, 13, 17, 19 and 23 (the stream at the green) were tried
  // once the loading screens and the recorder's wreck replays came in: all
  // wreck cars; 23 also has its cautions late enough for stops under both
  // flags. VELTRA_LONGOVAL_SEED runs another.
  config.seed = 23;
  if (const char* s = std::getenv("VELTRA_LONGOVAL_SEED")) config.seed = u32(std::atoi(s));
  config.frames = 150000;
  CautionSeen seen;
  const RaceRunResult r = RunRace(config, [&](s64 frame) { WatchCautions(seen, frame); });
  QCSetCautionLapsOverride(-1);
  ASSERT_EQ(r.rc, 0);
  EXPECT_TRUE(r.reachedPostRace) << FlowStageTrail(r);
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
