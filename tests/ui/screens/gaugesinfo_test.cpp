// The HUD's race information read from the race monitor: the interval to the
// leader through the real-time interval manager fed with timing-loop
// crossings on the sample track, and the lap and lap-time hints.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../game/race/race_fixture.h"
#include "game/race/gauges.h"
#include "game/race/racemon_local.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/racestate_local.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "support/hud_hints.h"
#include "ui/host/fenramessage.h"

namespace {

constexpr s32 kPlayer = 0;
constexpr s32 kRival = 1;

class HudRaceInfo : public RaceHeapTest {
 protected:
  void SetUp() override {
    RaceHeapTest::SetUp();
    ASSERT_TRUE(LoadSampleTrack());
    std::memset(_RMO_Cars, 0, sizeof _RMO_Cars);
    RMOInit();
    _gmData.numRacers = 2;
    _gmData.numCars = 2;
    RMOInitLogicData();
    RMOInitLeaderboard();
    for (s32 c = 0; c < 2; ++c) {
      field[c].iCarIndex = c;
      // No speed: a crossing is timed when it is seen, not back-dated.
      RMOSetCarTrackSpeed(c, 0.0f);
    }
    for (Car_t*& p : gPlayerCars) p = nullptr;
    gPlayerCars[0] = &field[kPlayer];
    RTIntervalMgrC::Create();
    m = RTIntervalMgrC::s_pInstance;
    ASSERT_NE(m, nullptr);
    ASSERT_GT(m->NumSegments(), 30);
  }
  void TearDown() override {
    RTIntervalMgrC::Destroy();
    RMOInitLeaderboard();
    for (Car_t*& p : gPlayerCars) p = nullptr;
    RMOShutdown();
    PtkSetModel(nullptr);
    // The screens' tests after these run on a cleared race set-up.
    _gmData = GameManagerData_t{};
    gameData.uTime = 0;
  }
  // The car is seen in the middle of a segment at a time in hundredths.
  void Cross(s32 car, u16 segment, u32 hundredths) {
    RMOSetLapPctComplete(car, (f32(segment) + 0.5f) / f32(m->NumSegments() - 1));
    gameData.uTime = hundredths * 10u;
    m->Update(u8(car));
  }
  void Place(s32 car, s32 position, s16 lap, f32 aiLap) {
    RMOSetRacePosition(car, position);
    RMOUpdatePositionForLeaderboard(&field[car], u8(position));
    RMOSetLapNum(car, lap);
    RMOSetCarAILap(car, aiLap);
  }
  static std::string Text(s32 player) {
    char text[32];
    GaugesMgrIntervalText(player, text, sizeof text);
    return text;
  }
  Car_t field[2] = {};
  RTIntervalMgrC* m = nullptr;
};

TEST_F(HudRaceInfo, IntervalTextsOfTheGapToTheLeaderOrToSecondPlace) {
  constexpr s32 kUntimed = -1;
  const struct Case {
    const char* what;
    bool playerLeads;
    s32 gap;  // hundredths from the leader's crossing to the trailer's, or kUntimed
    s32 lapsDown;
    const char* want;
  } cases[] = {
      {"second, 1.23 s behind", false, 123, 0, "-1.23"},
      {"second, 12.5 s behind", false, 1250, 0, "-12.50"},
      {"leading by 1.23 s", true, 123, 0, "+1.23"},
      {"a lap down", false, 123, 1, "-1"},
      {"two laps down", false, 40, 2, "-2"},
      {"a lap ahead of second", true, 123, 1, "+1"},
      {"second, not yet timed", false, kUntimed, 0, "--.--"},
      {"leading, second not yet timed", true, kUntimed, 0, "--.--"},
  };
  for (const Case& c : cases) {
    m->Reset();
    RMOInitLeaderboard();
    const s32 leader = c.playerLeads ? kPlayer : kRival;
    const s32 trailer = c.playerLeads ? kRival : kPlayer;
    Place(leader, 0, 3, 3.5f);
    Place(trailer, 1, s16(3 - c.lapsDown), 3.49f - f32(c.lapsDown));
    // The leader passes segment 10 and runs on to 20; the trailer reaches 10
    // the gap later, or has crossed no timing loop yet.
    Cross(leader, 10, 1000);
    Cross(leader, 20, 1100);
    if (c.gap != kUntimed) Cross(trailer, 10, u32(1000 + c.gap));
    EXPECT_EQ(Text(0), c.want) << c.what;
  }
}

TEST_F(HudRaceInfo, IntervalAloneOrWithoutTheManagerIsUnknown) {
  Place(kPlayer, 0, 2, 2.5f);
  Cross(kPlayer, 10, 1000);
  Cross(kPlayer, 20, 1100);
  // The player leads and no car is second.
  EXPECT_EQ(Text(0), "--.--");
  // Another player slot with no car, and no leader at all.
  EXPECT_EQ(Text(1), "--.--");
  RMOInitLeaderboard();
  EXPECT_EQ(Text(0), "--.--");
  // A race without the manager (intervals switched off).
  Place(kPlayer, 0, 2, 2.5f);
  Place(kRival, 1, 2, 2.49f);
  Cross(kRival, 10, 1123);
  RTIntervalMgrC::Destroy();
  EXPECT_EQ(Text(0), "--.--");
}

// The HUD message answers the same text.
TEST_F(HudRaceInfo, IntervalMessageAnswersTheText) {
  Place(kRival, 0, 3, 3.5f);
  Place(kPlayer, 1, 3, 3.49f);
  Cross(kRival, 10, 1000);
  Cross(kRival, 20, 1100);
  Cross(kPlayer, 10, 1123);
  FenraMessage in, out;
  in.AddInt(0);
  GaugesMgr_GetInterval(in, &out);
  ASSERT_EQ(out.GetNumFields(), 1u);
  EXPECT_EQ(std::string(out.GetText(0)), "-1.23");
}

// A lap's hints: the lap (capped at the race's laps, or modulo 1000 in
// practice and happy hour), from lap 2 the previous lap, its comparison, the running lap
// and whether the fastest lap beat the best shown; before lap 2 a fastest lap
// of at most 9999 s is shown as the best.
TEST_F(HudRaceInfo, LapsPreviousAndBestLapTimes) {
  _gmData.numLaps = 10;
  const struct Step {
    const char* what;
    s32 raceType;
    s16 lap;
    f32 prev, fastest;
    s32 comparison;
    std::vector<std::string> hints;
  } steps[] = {
      {"no lap yet", RS_RACETYPE_RACE, 1, 0.0f, 9999.5f, 0, {"UpdateLap 0 1"}},
      {"a fastest lap of 9999 s", RS_RACETYPE_RACE, 1, 0.0f, 9999.0f, 0,
       {"UpdateBestLapTime 0 --:--.---", "UpdateLap 0 1"}},
      {"a fastest lap before lap 2", RS_RACETYPE_RACE, 1, 0.0f, 31.25f, 0, {"UpdateBestLapTime 0 31.250", "UpdateLap 0 1"}},
      {"lap 2, a new best", RS_RACETYPE_RACE, 2, 30.5f, 30.5f, 1,
       {"UpdateLap 0 2", "UpdatePrevLapTime 0 30.500 1 4.200 1"}},
      {"lap 3, slower", RS_RACETYPE_RACE, 3, 31.0f, 30.5f, -1,
       {"UpdateLap 0 3", "UpdatePrevLapTime 0 31.000 -1 4.200 0"}},
      {"past the race's laps", RS_RACETYPE_RACE, 12, 31.0f, 30.5f, -1,
       {"UpdateLap 0 10", "UpdatePrevLapTime 0 31.000 -1 4.200 0"}},
      // Practice has no lap count (the race monitor stops counting at 999).
      {"practice, lap 15", RS_RACETYPE_PRACTICE, 15, 29.0f, 29.0f, 1,
       {"UpdateLap 0 15", "UpdatePrevLapTime 0 29.000 1 4.200 1"}},
  };
  const s32 savedType = _rsRaceState.raceType;
  RMOSetLapTime(kPlayer, 4.2f);
  for (const Step& s : steps) {
    _rsRaceState.raceType = s.raceType;
    RMOSetLapNum(kPlayer, s.lap);
    RMOSetPrevLapTime(kPlayer, s.prev);
    RMOSetFastestLapTime(kPlayer, s.fastest);
    RMOSetLapTimeComparison(kPlayer, s.comparison);
    HudHintsClear();
    GaugesMgr_UpdateLap(0);
    std::vector<std::string> hints;
    for (const std::string& h : HudHintLines())
      if (h.rfind("UpdateLap ", 0) == 0 || h.rfind("UpdatePrevLapTime ", 0) == 0 || h.rfind("UpdateBestLapTime ", 0) == 0)
        hints.push_back(h);
    EXPECT_EQ(hints, s.hints) << s.what;
  }
  _rsRaceState.raceType = savedType;
}

}  // namespace
