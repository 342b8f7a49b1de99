// The yellow-flag check: disabled, spun, backwards and crawling cars, parts
// on the track, the last-two-laps rule and practice commentary.
#include <cstring>
#include <vector>

#include "game/flow/gsflowstages.h"
#include "game/world/bodydamage.h"
#include "game/race/eventqueue_local.h"
#include "game/race/racemon_local.h"
#include "game/race/racestate_local.h"
#include "race_fixture.h"
#include "support/sound_trace.h"

namespace {

// Drives the yellow-flag check with made-up car facts and reads back the flag events it posts. A
// test edits a car's entry in this table, the installed query copies that entry out when the check
// asks for it, and the causes are then pulled straight from the event queue. The fixture refills
// the table with healthy cars before each test, so a cause can come only from what the test
// changed.
CarYellowFacts_t g_facts[RMO_MAX_CARS];
u8 Facts(s32 car, CarYellowFacts_t* out) {
  *out = g_facts[car];
  return 1;
}
int RaceFlowStage() { return FS_RACE_RACE; }

// Healthy, running, on its wheels, pointing and moving along the track.
CarYellowFacts_t Healthy() {
  // Empty braces zero the remaining facts, so flat tires, parked, pit entry line and the crawl
  // check start switched off.
  CarYellowFacts_t f{};
  f.engineHealth = 1.0f;
  f.engineRunning = 1;
  f.anyTireLoaded = 1;
  f.forwardDotTangent = 1.0f;
  f.motionDotTangent = 1.0f;
  f.aiTargetSpeed = 200.0f;
  return f;
}

class Yellow : public RaceHeapTest {
 protected:
  void SetUp() override {
    RaceHeapTest::SetUp();
    std::memset(_RMO_Cars, 0, sizeof _RMO_Cars);
    _gmData.numCars = 43;
    _gmData.numRacers = 43;
    _gmData.numLaps = 200;
    RMOInit();
    for (s32 c = 0; c < 43; ++c) {
      g_facts[c] = Healthy();
      RMOSetCarActive(c, 1);
      RMOSetCarTrackSpeed(c, 200.0f);
      // Car 0 takes position 0, the lead, so a test sets the leader's lap through car 0.
      RMOSetRacePosition(c, c);
      RMOSetCarState(c, 2);  // racing: the AI counts cars in no state out of the race
    }
    RMOSetYellowFactsQuery(Facts);
    _rsInit = 1;
    RSSetFlowStageQuery(RaceFlowStage);
    SetType(RS_RACETYPE_RACE);
    RSSetRaceFlag(RS_FLAG_GREEN);
    EQInitEventQueueSystem();
  }
  void TearDown() override {
    EQKillEventQueueSystem();
    RMOSetYellowFactsQuery(nullptr);
    RSSetFlowStageQuery(nullptr);
    RSShutdown();
    RMOShutdown();
  }
  static void SetType(s32 type) {
    RSStartRaceType(type);
    RSTransition();
  }
  // The causes of the flag events posted since the last dispatch.
  static std::vector<s32> Flags() {
    std::vector<s32> causes;
    EventQueueC* q = EventQueueC::Instance();
    while (_VeltraEvent_t* e = q->EventDequeue()) {
      // Of the five payload words, the second is the flag and the fifth the cause.
      s32 p[5];
      std::memcpy(p, EQPayload(e), sizeof p);
      if (e->type == EQ_Flag && p[1] == RS_FLAG_YELLOW) causes.push_back(p[4]);
    }
    EQProcessEvents();
    return causes;
  }
};

TEST_F(Yellow, EachConditionGivesItsCause) {
  struct Case {
    const char* what;
    void (*change)(CarYellowFacts_t&);
    std::vector<s32> causes;
  };
  // Cause 2 is a disabled car, 3 a spun one and 0 one going backwards or crawling. Two rows pair a
  // bad fact with its excuse: parked cancels the spin, the pit entry line cancels the backwards
  // motion. The crawling row sets a target of 3000 against the track speed of 200 from SetUp.
  const Case cases[] = {
      {"healthy", [](CarYellowFacts_t&) {}, {}},
      {"engine nearly gone", [](CarYellowFacts_t& f) { f.engineHealth = 0.1f; }, {2}},
      {"engine health unknown (negative)", [](CarYellowFacts_t& f) { f.engineHealth = -1.0f; }, {}},
      {"engine stopped", [](CarYellowFacts_t& f) { f.engineRunning = 0; }, {2}},
      {"spun", [](CarYellowFacts_t& f) { f.forwardDotTangent = 0.3f; }, {3}},
      {"parked across the track", [](CarYellowFacts_t& f) { f.forwardDotTangent = 0.3f; f.parked = 1; }, {}},
      {"backwards beats spun", [](CarYellowFacts_t& f) { f.forwardDotTangent = -1.0f; f.motionDotTangent = -1.0f; }, {0}},
      {"backwards into the pits", [](CarYellowFacts_t& f) { f.motionDotTangent = -1.0f; f.onPitEntryLine = 1; }, {}},
      {"crawling on its line", [](CarYellowFacts_t& f) { f.crawlLineCheck = 1; f.aiTargetSpeed = 3000.0f; }, {0}},
  };
  for (const Case& c : cases) {
    // Car 4 serves every row, so it must be made healthy again first.
    g_facts[4] = Healthy();
    c.change(g_facts[4]);
    RMOCheckYellowFlagConditions(4);
    EXPECT_EQ(Flags(), c.causes) << c.what;
  }
}

TEST_F(Yellow, AFlatTireCountsOnceAndAnAirborneCarOnItsThirtySecondCheck) {
  g_facts[7].flatTireBits = 2;
  RMOCheckYellowFlagConditions(7);
  EXPECT_EQ(Flags(), (std::vector<s32>{2}));
  for (int i = 0; i < 5; ++i) RMOCheckYellowFlagConditions(7);
  EXPECT_TRUE(Flags().empty());
  g_facts[7] = Healthy();
  g_facts[7].anyTireLoaded = 0;
  for (int check = 1; check <= 31; ++check) {
    RMOCheckYellowFlagConditions(7);
    ASSERT_TRUE(Flags().empty()) << check;
  }
  RMOCheckYellowFlagConditions(7);
  EXPECT_EQ(Flags(), (std::vector<s32>{2}));
  // The car still has no loaded tire, so silence on the next check shows that clearing restarts
  // the count towards 32.
  RMOClearAirborne(7);
  RMOCheckYellowFlagConditions(7);
  EXPECT_TRUE(Flags().empty());
}

TEST_F(Yellow, NoCautionInTheLastTwoLapsOfAShootoutOrAFirstSegment) {
  g_facts[3].engineRunning = 0;
  struct Case {
    s32 allStar;
    s16 leaderLap;
    size_t flags;
  };
  // With 200 laps, leader lap 198 is already barred and 197 is not. A negative race type lifts the
  // bar even on lap 199. The stopped engine raises its cause on repeated checks, unlike a flat
  // tire, so one car serves all cases.
  for (const Case& c : {Case{0, 198, 0}, Case{1, 199, 0}, Case{1, 197, 1}, Case{-1, 199, 1}}) {
    _gmData.allStarRaceType = s32(c.allStar);
    RMOSetLapNum(0, c.leaderLap);
    RMOCheckYellowFlagConditions(3);
    EXPECT_EQ(Flags().size(), c.flags) << c.allStar << " lap " << c.leaderLap;
  }
}

TEST_F(Yellow, APartOnTheTrackOrAPracticeSpinAndTheGreenFlagGate) {
  SoundTraceScope sound;
  FP_uNumFlyingParts = 1;
  RMOCheckYellowFlagConditions(5);
  EXPECT_EQ(Flags(), (std::vector<s32>{4}));
  // This count is a global outside the fixture's reset, so it is put back by hand.
  FP_uNumFlyingParts = 0;
  // Under yellow nothing new is raised.
  RSSetRaceFlag(RS_FLAG_YELLOW);
  g_facts[5].forwardDotTangent = 0.0f;
  EXPECT_EQ(RMOCheckYellowFlagConditions(5), 0);
  // In practice the commentator speaks and no flag is posted.
  SetType(RS_RACETYPE_PRACTICE);
  AbsentClearJournal();
  SoundTrace().clear();
  // The check returns 1 although no flag is posted, so the result alone does not mean a caution.
  EXPECT_EQ(RMOCheckYellowFlagConditions(5), 1);
  EXPECT_TRUE(Flags().empty());
  EXPECT_EQ(CountCalls(SoundCalls(), "NSpeechPlayCrashOccurred"), 1);
}

TEST_F(Yellow, OneCarATickRaisesTheFlag) {
  // All 43 cars qualify at once, yet the tick must post one flag event, not 43.
  for (s32 c = 0; c < 43; ++c) g_facts[c].engineRunning = 0;
  RMOProcess();  // the first tick checks every car
  EXPECT_EQ(Flags().size(), 1u);
}

}  // namespace
