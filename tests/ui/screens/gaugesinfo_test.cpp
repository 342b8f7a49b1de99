// The HUD's interval to the leader, read through the real-time interval
// manager fed with timing-loop crossings on the sample track.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../game/race/race_fixture.h"
#include "game/race/gauges.h"
#include "game/race/racemon_local.h"
#include "game/race/racemonitor.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "ui/host/fenramessage.h"

namespace {

constexpr s32 kPlayer = 0;
constexpr s32 kRival = 1;

class GaugesInterval : public RaceHeapTest {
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

TEST_F(GaugesInterval, TextsOfTheGapToTheLeaderOrToSecondPlace) {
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

TEST_F(GaugesInterval, AloneOrWithoutTheManagerThereIsNoGap) {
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
TEST_F(GaugesInterval, TheMessageAnswersTheText) {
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

}  // namespace
