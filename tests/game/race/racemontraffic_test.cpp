// Traffic and passing: relative distances, the lap-fraction order, flankers
// three abreast and the passing events that flank changes give.
#include <cstring>
#include <vector>

#include "game/ai/aicore.h"
#include "game/flow/gsflowstages.h"
#include "game/race/eventobserver.h"
#include "game/race/eventqueue_local.h"
#include "game/race/racemon_local.h"
#include "game/race/racestate_local.h"
#include "game/render/scoringtower.h"
#include "game/time/gametime.h"
#include "race_fixture.h"

namespace {

int RaceFlowStage() { return FS_RACE_RACE; }

// Alongside when the cars overlap along the track: b is inside a when b's
// outer edge is inside a's inner edge, outside in the mirror case.
s32 FlankByExtents(s32 a, s32 b) {
  const f32 along = RMOTrafficGetRelativeDist(u8(a), u8(b));
  if (along > 0.004f || along < -0.004f) return 0;
  if (RMOGetCarOutExtent(b) <= RMOGetCarInExtent(a)) return 4;
  if (RMOGetCarInExtent(b) >= RMOGetCarOutExtent(a)) return 8;
  return 0;
}

std::vector<std::vector<f32>> g_passes;
class PassObserver : public CEventObserver {
 public:
  PassObserver() : CEventObserver(m_types, 1) {}
  void Notify(_VeltraEvent_t* e) override {
    f32 times[2];
    std::memcpy(times, EQPayload(e) + 8, sizeof times);
    g_passes.push_back({times[0], times[1]});
  }

 private:
  EQEventType_e m_types[1] = {EQ_Passing};
};

class Traffic : public RaceHeapTest {
 protected:
  void SetUp() override {
    RaceHeapTest::SetUp();
    std::memset(_RMO_Cars, 0, sizeof _RMO_Cars);
    _gmData.numCars = 43;
    _gmData.numRacers = 43;
    AI_Globals.fLaneFactor = 0.05f;  // the flank window, 0.05 laps
    RMOInit();
    RMOTrafficSetFlankQuery(FlankByExtents);
    for (s32 c = 0; c < 43; ++c) {
      RMOSetCarActive(c, 1);
      RMOSetCarIsOnRoad(c, 1);
    }
    EQInitEventQueueSystem();
    EQObserverRegister(&observer, 2);
    g_passes.clear();
  }
  void TearDown() override {
    EQObserverUnRegister(&observer);
    EQKillEventQueueSystem();
    RMOTrafficSetFlankQuery(nullptr);
    RSSetFlowStageQuery(nullptr);
    RSShutdown();
    RMOShutdown();
  }
  static void Place(s32 car, f32 lap, f32 inner) {
    RMOSetCarAILap(car, lap);
    RMOSetLapPctComplete(car, lap - f32(s32(lap)));
    RMOSetCarInExtent(car, inner);
    RMOSetCarOutExtent(car, inner + 6.0f);
  }
  PassObserver observer;
};

TEST_F(Traffic, RelativeDistancesAreAntisymmetricAndShortestAcrossTheLine) {
  Place(3, 7.99f, 0.0f);
  Place(20, 8.01f, 0.0f);
  Place(30, 8.30f, 0.0f);
  EXPECT_NEAR(RMOTrafficGetRelativeDistBruteForce(3, 20), 0.02f, 1e-4f);
  EXPECT_NEAR(RMOTrafficGetRelativeDist(20, 3), -0.02f, 1e-4f);
  EXPECT_NEAR(RMOTrafficGetRelativeDistBruteForce(30, 3), -0.31f, 1e-4f);
  // More than half a lap ahead is nearer behind.
  Place(30, 8.60f, 0.0f);
  EXPECT_NEAR(RMOTrafficGetRelativeDistBruteForce(3, 30), -0.39f, 1e-4f);
  EXPECT_EQ(RMOTrafficGetRelativeDist(5, 5), 0.0f);
  RMOTrafficSetRelativeDist(9, 4, 0.125f);
  EXPECT_EQ(RMOTrafficGetRelativeDist(4, 9), -0.125f);
}

TEST_F(Traffic, TheFieldIsOrderedByLapFractionWithTiesAlwaysTheSameWay) {
  EXPECT_EQ(RMOTrafficGetCarAheadIndex(42), 0);  // the ring before any sort
  EXPECT_EQ(RMOTrafficGetCarBehindIndex(0), 42);
  const u32 seed = 20261214;
  u32 x = seed;
  for (s32 c = 0; c < 43; ++c) {
    x = x * 1664525u + 1013904223u;
    RMOSetLapPctComplete(c, f32((x >> 16) % 8) / 8.0f);  // many ties
  }
  RMOTrafficSort();
  std::vector<s8> first(_RMOTraffic_aCarIdx, _RMOTraffic_aCarIdx + 43);
  for (s32 i = 1; i < 43; ++i)
    ASSERT_LE(RMOGetLapPctComplete(first[i - 1]), RMOGetLapPctComplete(first[i])) << "seed " << seed;
  for (s32 i = 0; i < 43; ++i) {
    EXPECT_EQ(RMOTrafficGetCarAheadIndex(first[i]), first[(i + 1) % 43]);
    EXPECT_EQ(_RMOTraffic_aMapCarIdx[first[i]], i);
  }
  // From the same start the same order comes out.
  RMOTrafficInit();
  RMOTrafficSort();
  EXPECT_EQ(std::vector<s8>(_RMOTraffic_aCarIdx, _RMOTraffic_aCarIdx + 43), first) << "seed " << seed;
  // The nearest car behind a lap fraction; 0.0 reads as the end of the lap.
  const s32 last = first[42];
  EXPECT_EQ(RMOTrafficGetClosestCarBehindIndex(0.0f), last);
  EXPECT_EQ(RMOTrafficGetClosestCarBehindIndex(1.0f), last);
  const s32 behindHalf = RMOTrafficGetClosestCarBehindIndex(0.5f);
  EXPECT_LE(RMOGetLapPctComplete(behindHalf), 0.5f);
}

TEST_F(Traffic, ThreeAbreastEachCarListsItsFlankersAndTheStackDepth) {
  _gmData.numCars = 3;
  RMOTrafficInit();
  Place(0, 4.5f, 0.0f);    // inside
  Place(1, 4.5f, 7.0f);    // middle
  Place(2, 4.501f, 14.0f);  // outside
  const s32 all[] = {0, 1, 2, -1};
  RMOTrafficUpdateIndices(all);
  RMOTrafficUpdateIndices(all);  // depths read the other cars' last values
  EXPECT_TRUE(RMOTrafficIsCarOnInsideFlank(1, 0));
  EXPECT_TRUE(RMOTrafficIsCarOnOutsideFlank(1, 2));
  EXPECT_TRUE(RMOTrafficIsCarOnOutsideFlank(0, 1));
  EXPECT_TRUE(RMOTrafficIsCarOnOutsideFlank(0, 2));
  EXPECT_TRUE(RMOTrafficIsCarOnInsideFlank(2, 0));
  EXPECT_FALSE(RMOTrafficIsCarOnInsideFlank(0, 1));
  EXPECT_EQ(RMOTrafficGetNumInsideFlankers(0), 0u);
  EXPECT_EQ(RMOTrafficGetNumOutsideFlankers(0), 2u);
  EXPECT_EQ(RMOTrafficGetNumInsideFlankers(1), 1u);
  EXPECT_EQ(RMOTrafficGetNumOutsideFlankers(1), 1u);
  EXPECT_EQ(RMOTrafficGetNumInsideFlankers(2), 2u);
  EXPECT_FLOAT_EQ(RMOTrafficGetOutsideFlankInOut(0), 7.0f);  // the nearer one
  EXPECT_FLOAT_EQ(RMOTrafficGetInsideFlankInOut(2), 13.0f);
  // A car on the apron is no flanker of a car on the road.
  RMOSetCarIsOnRoad(0, 0);
  RMOTrafficUpdateIndices(all);
  EXPECT_FALSE(RMOTrafficIsCarOnInsideFlank(1, 0));
  EXPECT_TRUE(RMOTrafficIsCarOnOutsideFlank(0, 1));
}

TEST_F(Traffic, TheRearFlankerIsTheOneFurthestBehindOnThatSide) {
  _gmData.numCars = 3;
  RMOTrafficInit();
  Place(0, 4.499f, 0.0f);   // inside, furthest back
  Place(1, 4.501f, 7.0f);   // middle
  Place(2, 4.502f, 14.0f);  // outside, furthest ahead
  const s32 all[] = {0, 1, 2, -1};
  RMOTrafficUpdateIndices(all);
  RMOTrafficUpdateIndices(all);
  EXPECT_EQ(RMOTrafficGetRearInsideFlanker(2), CarGetByIndex(0));
  EXPECT_EQ(RMOTrafficGetRearOutsideFlanker(0), CarGetByIndex(1));
  EXPECT_EQ(RMOTrafficGetRearInsideFlanker(1), CarGetByIndex(0));
  EXPECT_EQ(RMOTrafficGetRearOutsideFlanker(1), CarGetByIndex(2));
  // No flanker on that side, or no such car: none.
  EXPECT_EQ(RMOTrafficGetRearInsideFlanker(0), nullptr);
  EXPECT_EQ(RMOTrafficGetRearOutsideFlanker(2), nullptr);
  EXPECT_EQ(RMOTrafficGetRearInsideFlanker(-1), nullptr);
}

class Passing : public Traffic {
 protected:
  void SetUp() override {
    Traffic::SetUp();
    _gmData.numCars = 3;
    RMOTrafficInit();
    _RMOP_bAllowFullFieldPassing = 1;
    _rsInit = 1;
    RSSetFlowStageQuery(RaceFlowStage);
    RSStartRaceType(RS_RACETYPE_RACE);
    RSTransition();
    gameData.uTime = 0;
  }
  // Car 0 at lap a, car 1 at lap b beside it (inside) or not, then car 0's check.
  static void Step(f32 a, f32 b, bool beside, u32 ms) {
    gameData.uTime = ms;
    Place(0, a, 7.0f);
    Place(1, b, beside ? 0.0f : 7.0f);
    const s32 list[] = {0, -1};
    if (!beside) RMOSetCarInExtent(1, 7.0f);
    RMOTrafficUpdateIndices(list);
  }
};

TEST_F(Passing, PassingACarThatWasAlongsideAndAheadPostsOneEvent) {
  Step(10.500f, 10.503f, false, 1000);  // b ahead
  Step(10.501f, 10.502f, true, 2000);   // b alongside, still ahead: the move starts
  Step(10.502f, 10.502f, true, 3000);
  Step(10.520f, 10.510f, false, 4000);  // b gone, behind: passed
  ASSERT_EQ(g_passes.size(), 1u);
  EXPECT_FLOAT_EQ(g_passes[0][0], 4.0f);
  EXPECT_FLOAT_EQ(g_passes[0][1], 2.0f);
  Step(10.540f, 10.520f, false, 5000);
  EXPECT_EQ(g_passes.size(), 1u);
}

TEST_F(Passing, ACarFromBehindThatDropsBackIsNoPass) {
  Step(10.503f, 10.500f, false, 1000);  // b behind
  Step(10.503f, 10.502f, true, 2000);   // alongside from behind
  Step(10.510f, 10.500f, false, 3000);
  EXPECT_TRUE(g_passes.empty());
}

TEST_F(Passing, APassAcrossTheLineIsReported) {
  Step(10.990f, 10.993f, false, 1000);
  Step(10.992f, 10.993f, true, 2000);
  Step(11.010f, 10.990f, false, 3000);  // a at 0.01, b at 0.99
  EXPECT_EQ(g_passes.size(), 1u);
}

TEST_F(Passing, NothingIsDetectedOutsideRacingStages) {
  RSSetFlowStageQuery(nullptr);  // the race group is not running
  Step(10.500f, 10.503f, false, 1000);
  Step(10.501f, 10.502f, true, 2000);
  Step(10.520f, 10.510f, false, 3000);
  EXPECT_TRUE(g_passes.empty());
}

}  // namespace

namespace {

TEST_F(Traffic, TheScoringTowerChangesOneCarAtATimeAtTheLine) {
  // Stand-in cars: the tower only moves their addresses.
  // Stand-in records: all read as car index 0.
  static Car_t cars[3];
  Car_t* a = &cars[0];
  Car_t* b = &cars[1];
  Car_t* c = &cars[2];
  _gmData.numRacers = 3;
  RMOInitLeaderboard();
  RMOUpdatePositionForLeaderboard(a, 0);
  RMOUpdatePositionForLeaderboard(b, 1);
  RMOUpdatePositionForLeaderboard(c, 2);
  EXPECT_EQ(RMOGetCarByPosition(1), b);
  RMOInitScoringTowerLeaderboard();
  Car_t** tower = RMOGetScoringTowerLeaderboard();
  EXPECT_EQ(tower[0], a);
  EXPECT_EQ(tower[2], c);
  EXPECT_EQ(tower[3], nullptr);
  // The car crossing the line (index 0 for every stand-in) now leads.
  RMOSetRacePosition(0, 0);
  _ScoringTower_bUpdate = 0;
  RMOUpdateScoringTowerLeaderboard(c);
  EXPECT_EQ(tower[0], c);
  EXPECT_EQ(tower[1], b);
  EXPECT_EQ(tower[2], a);
  EXPECT_EQ(_ScoringTower_bUpdate, 1);  // the towers are asked to refresh
  RMOUpdateScoringTowerLeaderboard(c);  // already in its place
  EXPECT_EQ(tower[0], c);
  EXPECT_EQ(tower[1], b);
  EXPECT_EQ(tower[2], a);
}

}  // namespace
