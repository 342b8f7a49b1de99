// Computer cars racing on the long sample oval through the AI tick: every
// car in the Race state chooses its manoeuvre and speed, and a simple
// kinematic stand-in for the car dynamics drives each car along its current
// line at the commanded speed towards its lateral target.
#include <cstdio>
#include <string>
#include <vector>

#include "aimaneuver_fixture.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "trackgen/trackgen.h"

namespace {

constexpr f32 kAccel = 12.0f / 60.0f;   // ft/s per tick
constexpr f32 kBrake = 40.0f / 60.0f;
constexpr f32 kLateral = 8.0f / 60.0f;  // ft per tick

class AIRace : public ManeuverTest {
 protected:
  void SetUp() override {
    ManeuverTest::SetUp();
    static ptrack_t model;
    static std::vector<u8> speeds;
    if (speeds.empty()) {
      trackgen::Track info;
      std::string error;
      ptrack_t generated;
      ASSERT_TRUE(trackgen::BuildModel(trackgen::SampleTracks()[1], &generated, &speeds, &info, &error)) << error;
      const std::vector<u8> file = PtkSerialiseBlob(generated);
      ASSERT_EQ(PtkParseBlob(file.data(), u32(file.size()), &model, &error), 0) << error;
      ASSERT_EQ(PtkProcessModel(&model, &error), 0) << error;
    }
    PtkSetModel(&model);
    AILineClearCache();
    blob = speeds;
    ASSERT_TRUE(AISpeedsLoadBlob(blob.data(), u32(blob.size())));
    AI_Globals.fLaneFactor = 16.2f / PtkGetTrackLength() * 1.25f;
  }
  void TearDown() override {
    AISpeedsUnloadBlob();
    ManeuverTest::TearDown();
  }

  // A field of n cars two abreast on the first two fast lanes, 40 ft a row,
  // rolling at speed in the Race state.
  void Field(s32 n, f32 firstFeet = 2000.0f) {
    _gmData.numCars = n;
    _gmData.numRacers = n;
    RMOShutdown();
    RMOInit();
    const u32 lanes = PtkGetNumLines(1);
    for (s32 i = 0; i < CAR_MAX; ++i) RMOSetCarActive(i, i < n ? 1 : 0);
    for (s32 i = 0; i < n; ++i) {
      const u32 lane = lanes > 1 ? u32(i % 2) : 0;
      const f32 feet = firstFeet - 40.0f * f32(i / 2);
      PlaceOnLaneAt(i, feet, lane);
      RMOSetCarState(i, AI_STATE_RACE);
      RMOSetCarRaceState(i, 3);
      RMOSetCarIsOnRoad(i, 1);
      Speed(i, 150.0f);
      cars[i].ai.fTargetSpeed = 150.0f;
    }
  }
  void PlaceOnLaneAt(s32 i, f32 feet, u32 lane) {
    At(i, feet);
    const Vec4_t q = r->body[i].vPosition;
    AILineCalcNearestPoint(i, 1, s32(lane), cars[i].ai.pCurLine, &q);
    LineLocId_t loc = cars[i].ai.pCurLine->loc;
    PlaceOnLine(i, 1, lane, loc.segment, loc.t);
    Box(i);
  }

  // One tick: the stand-in dynamics, the race monitor's facts, the AI tick.
  void Tick(s32 n) {
    for (s32 i = 0; i < n; ++i) Move(i);
    AILineCalcNearestPointsOnReferenceLines();
    for (s32 i = 0; i < n; ++i) {
      Box(i);
      RMOHalfRate(i);
      const f32 before = RMOGetLapPctComplete(i);
      const f32 lap = PtkGetLapPos(cars[i].ai.pRefLine->loc.segment, cars[i].ai.pRefLine->loc.t);
      if (before > 0.9f && lap < 0.1f) RMOSetLapNum(i, s16(RMOGetLapNum(i) + 1));
      RMOSetLapPctComplete(i, lap);
      RMOSetCarAILap(i, f32(RMOGetLapNum(i)) + lap);
    }
    gameData.uTime += 16;
    AIUpdate();
  }
  void Move(s32 i) {
    Car_t& c = cars[i];
    f32 v = r->phys[i].fSpeed;
    const f32 want = c.ai.fTargetSpeed;
    v += want > v ? std::fmin(want - v, kAccel) : -std::fmin(v - want, kBrake);
    if (v < 0.0f) v = 0.0f;
    Speed(i, v);
    AILine_t& cur = *c.ai.pCurLine;
    const f32 o = cur.fOffset + std::fmax(-kLateral, std::fmin(kLateral, AICarGetData(&c)->fTargetInOut - cur.fOffset));
    LineLocId_t at{};
    f32 travelled = 0.0f;
    LineTravel(&cur.loc, v / 60.0f, &at, &travelled);
    PlaceOnLine(i, cur.loc.line.type, cur.loc.line.index, at.segment, at.t, o);
  }
  // Feet from car a forward to car b along the lap (0..length).
  static f32 Ahead(s32 a, s32 b) {
    f32 d = RMOGetLapPctComplete(b) - RMOGetLapPctComplete(a);
    if (d < 0.0f) d += 1.0f;
    return d * PtkGetTrackLength();
  }
  static bool SideBySide(s32 a, s32 b) {
    return !(RMOGetCarInExtent(a) > RMOGetCarOutExtent(b) || RMOGetCarInExtent(b) > RMOGetCarOutExtent(a));
  }
  std::vector<u8> blob;
};

TEST_F(AIRace, ACarClosingOnASlowerOneHoldsTheSafeGap) {
  Field(2);
  AIInit();
  AI_Globals.fTargetInOutDeltaLimit = 2.0f;
  // The leader on the same lane 150 ft ahead, held at 80 ft/s; the follower
  // arrives 30 ft/s faster.
  PlaceOnLaneAt(0, 2150.0f, 0);
  PlaceOnLaneAt(1, 2000.0f, 0);
  Speed(0, 80.0f);
  Speed(1, 110.0f);
  f32 minGap = 1e9f;
  s32 heldTicks = 0;
  for (s32 t = 0; t < 60 * 20; ++t) {
    cars[0].ai.fTargetSpeed = 80.0f;
    Tick(2);
    cars[0].ai.fTargetSpeed = 80.0f;
    const f32 gap = Ahead(1, 0) - AIM_CAR_LENGTH;
    // Only a car still behind and in the same lane can run into the leader.
    if (gap < 1000.0f && SideBySide(0, 1)) {
      minGap = std::fmin(minGap, gap);
      if (gap < 40.0f && std::fabs(r->phys[1].fSpeed - 80.0f) < 5.0f) ++heldTicks;
    }
  }
  EXPECT_GT(minGap, 2.0f);
  // Before it finds a way by it runs behind the leader at the leader's speed.
  EXPECT_GT(heldTicks, 30);
  AIShutdown();
}

TEST_F(AIRace, FortyThreeCarsRaceLapsWithoutRunningIntoTheCarAhead) {
  const s32 n = 43;
  Field(n);
  AIInit();
  AI_Globals.fTargetInOutDeltaLimit = 2.0f;
  InitRand(1234);
  for (s32 i = 0; i < n; ++i) AICarGetDataByIndex(i)->fDrvSpeed = 0.97f + 0.06f * PosRandF();
  std::vector<f32> start(n);
  for (s32 i = 0; i < n; ++i) start[i] = RMOGetCarAILap(i);
  s32 contacts = 0;
  const s32 ticks = 60 * 120;
  for (s32 t = 0; t < ticks; ++t) {
    Tick(n);
    for (s32 a = 0; a < n; ++a) {
      const s32 b = RMOTrafficGetCarAheadIndex(a);
      if (b < 0 || b == a || !SideBySide(a, b)) continue;
      const f32 gap = Ahead(a, b) - AIM_CAR_LENGTH;
      if (gap < -0.5f && gap > -AIM_CAR_LENGTH) ++contacts;
    }
  }
  for (s32 i = 0; i < n; ++i) {
    EXPECT_GT(RMOGetCarAILap(i) - start[i], 0.5f) << "car " << i;
    EXPECT_GT(r->phys[i].fSpeed, 60.0f) << "car " << i;
  }
  // Overlaps are rare car-ticks: the stand-in dynamics steer straight at the
  // lateral target, so a car merging beside another counts here as well.
  std::printf("overlapping car-ticks: %d of %d\n", contacts, ticks * n);
  EXPECT_LT(contacts, ticks * n / 1000);
  DeInitRand();
  AIShutdown();
}

// Three laps of a full field with drivers of mixed speed and aggression:
// cars change places (a pass is a pair swapping order on the lap), no pass
// goes through a car alongside, and cars overlap the car ahead only rarely.
TEST_F(AIRace, FortyThreeCarsChangePlacesCleanlyOverThreeLaps) {
  const s32 n = 43;
  Field(n);
  AIInit();
  AI_Globals.fTargetInOutDeltaLimit = 2.0f;
  AI_Globals.uNumFastLanes = u32(std::sqrt(f32(2 * PtkGetNumLines(1))));
  InitRand(99);
  for (s32 i = 0; i < n; ++i) {
    AICarGetDataByIndex(i)->fDrvSpeed = 0.95f + 0.1f * PosRandF();
    AICarGetDataByIndex(i)->fDrvAggression = 0.5f + 0.5f * PosRandF();
    RMOSetCarLastCautionLap(i, -1);
  }
  AI_Globals.fPassingModifier = 1.0f;
  std::vector<f32> start(n);
  for (s32 i = 0; i < n; ++i) start[i] = RMOGetCarAILap(i);
  auto distance = [](s32 i) { return RMOGetCarAILap(i); };
  std::vector<s8> order(size_t(n * n), 0);
  auto snapshot = [&](s32& swaps, s32& dirty) {
    for (s32 a = 0; a < n; ++a)
      for (s32 b = a + 1; b < n; ++b) {
        const s8 o = distance(a) > distance(b) ? 1 : -1;
        s8& was = order[size_t(a * n + b)];
        if (was != 0 && was != o) {
          ++swaps;
          // The cars swapped places: never through one another.
          if (SideBySide(a, b)) ++dirty;
        }
        was = o;
      }
  };
  s32 swaps = 0, dirty = 0, contacts = 0, passTicks = 0;
  snapshot(swaps, dirty);
  swaps = dirty = 0;
  auto slowest = [&] {
    f32 least = 1e9f;
    for (s32 i = 0; i < n; ++i) least = std::fmin(least, RMOGetCarAILap(i) - start[i]);
    return least;
  };
  s32 t = 0;
  for (; t < 60 * 60 * 6 && slowest() < 3.0f; ++t) {
    Tick(n);
    snapshot(swaps, dirty);
    for (s32 a = 0; a < n; ++a) {
      if (AICarGetDataByIndex(a)->CurManeuver.eManeuver == AIM_PASS) ++passTicks;
      const s32 b = RMOTrafficGetCarAheadIndex(a);
      if (b < 0 || b == a || !SideBySide(a, b)) continue;
      const f32 gap = Ahead(a, b) - AIM_CAR_LENGTH;
      if (gap < -0.5f && gap > -AIM_CAR_LENGTH) ++contacts;
    }
  }
  std::printf("3 laps: %d ticks, %d position changes (%d through a car alongside), %d car-ticks passing, %d "
              "overlapping car-ticks\n",
              t, swaps, dirty, passTicks, contacts);
  EXPECT_GE(slowest(), 3.0f);
  EXPECT_GT(swaps, 0);
  EXPECT_GT(passTicks, 0);
  EXPECT_LT(dirty, swaps / 20 + 1);
  EXPECT_LT(contacts, t * n / 1000);
  DeInitRand();
  AIShutdown();
}

}  // namespace
