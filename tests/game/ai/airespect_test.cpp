// Respect ratings: which races use them, the clamped updates, contact,
// passes and paybacks toward a human, the levels and the end-of-race drift.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/hud_hints.h"
#include "ai_fixture.h"
#include "Source/Common/absent/absent.h"
#include "game/modes/stylepoints.h"
#include "game/modes/szscenario.h"
#include "game/ai/aievents.h"
#include "game/flow/gamemanager.h"
#include "game/modes/speedzone.h"
#include "game/race/eventobserver.h"
#include "game/race/eventqueue.h"
#include "game/time/gametime.h"

namespace {
// A speed-zone scenario of a type, and the start value its respect follows.
struct SpeedZoneScenarioOn {
  SZScenarioC scenario;
  SpeedZoneScenarioOn(s32 type, f32 start = 50.0f) {
    scenario.m_iType = type;
    scenario.m_fStartValue = start;
    SZScenario_pObj = &scenario;
  }
  ~SpeedZoneScenarioOn() { SZScenario_pObj = nullptr; }
};

// Counts the respect-change events posted.
class RespectEvents : public CEventObserver {
 public:
  RespectEvents() { SetEventList(kTypes, 1); }
  void Notify(_VeltraEvent_t* e) override {
    if (e->type == EQ_RespectChange) ++count;
  }
  int count = 0;

 private:
  EQEventType_e kTypes[1] = {EQ_RespectChange};
};

class AIRespect : public AICoreTest {
 protected:
  void SetUp() override {
    AICoreTest::SetUp();
    cars[0].cPlayerIndex = 0;
    gPlayerCars[0] = &cars[0];
    _gmData.allStarType = 0;
  }
  void TearDown() override {
    gPlayerCars[0] = nullptr;
    _gmData.allStarType = 0;
    AICoreTest::TearDown();
  }
  void Start(s32 raceType) {
    AIRPDestructor();
    _rsRaceState.raceType = raceType;
    AIRPConstructor();
  }
  void Set(s32 a, s32 b, u8 v) { _AIRP_aRatings[a][b] = v; }
  u8 Get(s32 a, s32 b) { return AIRPGetRating(&cars[a], &cars[b]); }
};

TEST_F(AIRespect, OnlyRacesAndLightningChallengesUseRatings) {
  struct Case {
    s32 raceType, allStar;
    u8 enabled;
  } cases[] = {
      {RS_RACETYPE_RACE, 0, 1},     {RS_RACETYPE_LIGHTNING, 0, 1}, {RS_RACETYPE_PRACTICE, 0, 0},
      {RS_RACETYPE_QUALIFY, 0, 0},  {RS_RACETYPE_DEMO, 0, 0},      {RS_RACETYPE_RACE, 5, 0},
      {RS_RACETYPE_SPEEDZONE, 0, 0},
  };
  for (const Case& c : cases) {
    AbsentClearJournal();
    _gmData.allStarType = c.allStar;
    Start(c.raceType);
    EXPECT_EQ(AIRPIsEnabled(), c.enabled) << c.raceType << " " << c.allStar;
    EXPECT_EQ(Get(3, 0), 50);
    const s8 change = AIRPUpdateRating(&cars[3], &cars[0], -15, AIRP_REASON_COLLISION);
    EXPECT_EQ(change, c.enabled ? -15 : 0);
  }
}

TEST_F(AIRespect, ASpeedZoneOfTypeOneTakesContactAndDraftingOnly) {
  auto one = std::make_unique<SpeedZoneScenarioOn>(1);
  Start(RS_RACETYPE_SPEEDZONE);
  ASSERT_EQ(AIRPIsEnabled(), 1);
  EXPECT_EQ(AIRPUpdateRating(&cars[3], &cars[0], -5, AIRP_REASON_COLLISION), -5);
  EXPECT_EQ(AIRPUpdateRating(&cars[3], &cars[0], 3, AIRP_REASON_DRAFTING), 3);
  EXPECT_EQ(AIRPUpdateRating(&cars[3], &cars[0], 5, AIRP_REASON_PASSING), 0);
  EXPECT_EQ(AIRPUpdateRating(&cars[3], &cars[0], 10, AIRP_REASON_PAYBACK), 0);
  one.reset();
  SpeedZoneScenarioOn two(2);
  Start(RS_RACETYPE_SPEEDZONE);
  EXPECT_EQ(AIRPIsEnabled(), 0);
}

TEST_F(AIRespect, ASpeedZoneScenarioSetsTheFirstComputerCarsRatingOfCarZero) {
  SpeedZoneScenarioOn on(1);
  const auto players = _gmData.numPlayers;
  struct Case {
    bool groupRuns;
    s32 humans;
    u32 value;
    u8 rating;  // of the first computer car toward car 0
  } cases[] = {{true, 1, 23, 23}, {true, 1, 150, 100}, {true, 2, 80, 80}, {false, 1, 23, 50}};
  for (const Case& c : cases) {
    _gmData.numPlayers = c.humans;
    on.scenario.m_fStartValue = f32(c.value);
    {
      std::optional<SpeedZoneGroupOn> zone;
      if (c.groupRuns) zone.emplace();
      Start(RS_RACETYPE_SPEEDZONE);
    }
    ASSERT_EQ(AIRPIsEnabled(), 1);
    EXPECT_EQ(Get(c.humans, 0), c.rating) << c.humans << " " << c.value;
    // Nobody else's view of car 0 is set.
    EXPECT_EQ(Get(c.humans + 1, 0), 50);
  }
  _gmData.numPlayers = players;
  GaugesMgr_Reset();
}

TEST_F(AIRespect, TheStylePointsKeepThePreRaceStatsWhenRatingsStart) {
  StylePointsManagerC::Create();
  StylePointsManagerC* bank = StylePointsManagerC::Instance();
  // Five allies gained count only against the values kept at a race's start
  // (every rating unset then).
  for (s32 raceType : {RS_RACETYPE_RACE, RS_RACETYPE_PRACTICE}) {
    bank->ResetAchievementsLog();
    Start(raceType);
    if (AIRPIsEnabled())
      for (s32 i = 1; i <= 5; ++i) Set(i, 0, 80);
    bank->CheckForCompletedTasks(STYLETASK_SINGLE_RACE, 1, 1, 100, 20);
    EXPECT_EQ(bank->WasRecentlyAchieved(17), raceType == RS_RACETYPE_RACE) << raceType;
  }
  StylePointsManagerC::Destroy();
}

TEST_F(AIRespect, UpdatesClampToTheScaleAndReturnTheChangeMade) {
  Start(RS_RACETYPE_RACE);
  struct Case {
    u8 from;
    s8 delta;
    u8 to;
    s8 change;
  } cases[] = {{98, 5, 100, 2}, {3, -15, 0, -3}, {100, 10, 100, 0}, {0, -5, 0, 0}, {50, 25, 75, 25}};
  for (const Case& c : cases) {
    Set(3, 0, c.from);
    EXPECT_EQ(AIRPUpdateRating(&cars[3], &cars[0], c.delta, AIRP_REASON_PAYBACK), c.change) << int(c.from);
    EXPECT_EQ(Get(3, 0), c.to);
  }
  // A car's rating of itself stays unset and never changes.
  EXPECT_EQ(AIRPUpdateRating(&cars[3], &cars[3], 5, AIRP_REASON_PAYBACK), 0);
}

TEST_F(AIRespect, ContactLowersRespectUnlessItIsAPaybackUnderWay) {
  Start(RS_RACETYPE_RACE);
  for (s32 k = 0; k < 3; ++k) {
    Set(3, 0, 50);
    AIRPProcessColRecord(&cars[0], &cars[3], 100.0f, k);
    EXPECT_EQ(Get(3, 0), 50 - (k == 0 ? 5 : k == 1 ? 15 : 30));
  }
  // Car 3 starts paying car 0 back at 100 s: a class-2 contact 2.5 s later
  // changes nothing, one 3.5 s later counts.
  gameData.uTime = 100000;
  AIRPProcessPaybackEvent(&cars[3], &cars[0]);
  Set(3, 0, 50);
  AIRPProcessColRecord(&cars[0], &cars[3], 102.5f, 2);
  EXPECT_EQ(Get(3, 0), 50);
  AIRPProcessColRecord(&cars[0], &cars[3], 103.5f, 2);
  EXPECT_EQ(Get(3, 0), 20);
}

TEST_F(AIRespect, AContactRunIsTimedFromItsFirstTouch) {
  Start(RS_RACETYPE_RACE);
  gameData.uTime = 100000;
  AIRPProcessPaybackEvent(&cars[3], &cars[0]);
  // A run that began 2.5 s into the payback is the payback, however late it ended.
  AICLColRec_t rec{};
  rec.pPlayerCar = &cars[0];
  rec.pOtherCar = &cars[3];
  rec.fFirstContact = 102.5f;
  rec.fLastContact = 107.0f;
  AIRPProcessColRecord(&rec, 1);
  EXPECT_EQ(Get(3, 0), 50);
  rec.fFirstContact = 103.5f;
  AIRPProcessColRecord(&rec, 1);
  EXPECT_EQ(Get(3, 0), 35);
  AIRPProcessColRecord(nullptr, 1);
}

TEST_F(AIRespect, CleanPassesByAHumanEarnRespect) {
  Start(RS_RACETYPE_RACE);
  AIRPProcessPassEvent(&cars[0], &cars[3], 50.0f);
  EXPECT_EQ(Get(3, 0), 55);
  // A computer passing a human, or a human upside down, earns nothing.
  AIRPProcessPassEvent(&cars[3], &cars[0], 50.0f);
  EXPECT_EQ(Get(0, 3), 50);
}

TEST_F(AIRespect, APassCountsOnlyForCarsTheRightWayUp) {
  // z is up; y is the car's forward axis and says nothing about which way up
  // it is. A car driving down a slope points its nose below the ground plane
  // and still counts; one on its roof with its nose level does not.
  struct Case {
    const char* what;
    Vec4_t forward, up;
    u8 rating;
  } cases[] = {
      {"level", {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, 55},
      {"nose down a slope", {0.0f, 0.98f, -0.2f, 0.0f}, {0.0f, 0.2f, 0.98f, 0.0f}, 55},
      {"on its roof", {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f, 0.0f}, 50},
      {"on its roof, nose up", {0.0f, 0.98f, 0.2f, 0.0f}, {0.0f, 0.2f, -0.98f, 0.0f}, 50},
  };
  for (const Case& c : cases) {
    Start(RS_RACETYPE_RACE);
    for (s32 i : {0, 3}) {
      r->loc[i].vGroundPlane = Vec4_t{0.0f, 0.0f, 1.0f, 0.0f};
      r->body[i].vYAxis = Vec4_t{0.0f, 1.0f, 0.0f, 0.0f};
      r->body[i].vZAxis = Vec4_t{0.0f, 0.0f, 1.0f, 0.0f};
    }
    r->body[0].vYAxis = c.forward;
    r->body[0].vZAxis = c.up;
    AIRPProcessPassEvent(&cars[0], &cars[3], 50.0f);
    EXPECT_EQ(Get(3, 0), c.rating) << c.what << " (passer)";
    // The same for the car passed.
    Start(RS_RACETYPE_RACE);
    r->body[0].vYAxis = Vec4_t{0.0f, 1.0f, 0.0f, 0.0f};
    r->body[0].vZAxis = Vec4_t{0.0f, 0.0f, 1.0f, 0.0f};
    r->body[3].vYAxis = c.forward;
    r->body[3].vZAxis = c.up;
    AIRPProcessPassEvent(&cars[0], &cars[3], 50.0f);
    EXPECT_EQ(Get(3, 0), c.rating) << c.what << " (passed)";
  }
}

TEST_F(AIRespect, PaybacksCompletedRegainRespectByKind) {
  Start(RS_RACETYPE_RACE);
  const u8 want[3] = {60, 65, 75};
  for (s32 k = 0; k < 3; ++k) {
    Set(5, 0, 50);
    AIRPProcessPaybackCompleteEvent(&cars[5], &cars[0], k);
    EXPECT_EQ(Get(5, 0), want[k]);
  }
}

TEST_F(AIRespect, LevelsAndGroups) {
  struct Case {
    u8 rating;
    s32 level, group;
  } cases[] = {{0, 3, 0},  {5, 3, 0},  {6, 2, 0},  {10, 2, 0}, {11, 1, 0},  {20, 1, 0}, {21, 0, 0}, {30, 0, 0},
               {31, 7, 2}, {69, 7, 2}, {70, 4, 1}, {79, 4, 1}, {80, 5, 1},  {89, 5, 1}, {90, 6, 1}, {100, 6, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(AIRPGetLevelFromRating(c.rating), c.level) << int(c.rating);
    EXPECT_EQ(AIRPIsRivalOrAlly(c.rating), c.group) << int(c.rating);
  }
}

TEST_F(AIRespect, RatingsTowardPlayersDriftTowardNeutralAtRaceEnd) {
  Start(RS_RACETYPE_RACE);
  _gmData.numPlayers = 1;
  const u8 from[] = {80, 47, 30, 50, 51, 49, 100, 0};
  const u8 to[] = {78, 50, 35, 50, 50, 50, 98, 5};
  for (s32 i = 0; i < 8; ++i) Set(1 + i, 0, from[i]);
  Set(1, 2, 80);
  AIRPUpdateDB();
  for (s32 i = 0; i < 8; ++i) EXPECT_EQ(Get(1 + i, 0), to[i]) << int(from[i]);
  // Ratings between computer drivers are not touched.
  EXPECT_EQ(Get(1, 2), 80);
}

TEST_F(AIRespect, AverageRespectWeighsGainsTwiceOverAtLeastFive) {
  Start(RS_RACETYPE_RACE);
  EXPECT_EQ(AIRPGetAverageRespect(0), 0.0f);
  Set(1, 0, 60);  // +10 counts 20
  Set(2, 0, 40);  // -10
  EXPECT_FLOAT_EQ(AIRPGetAverageRespect(0), 10.0f / 5.0f);
}

TEST_F(AIRespect, EdgeCasesOfChangesEventsAndPortraits) {
  // With ratings off nothing changes or is posted; a pass made before the
  // last touch of the two cars counts nothing; a pass posts its change but
  // shows no portrait, while a contact shows one.
  enum Action { kContact, kPass };
  struct Case {
    const char* what;
    s32 raceType, allStar;
    Action action;
    f32 lastTouch;  // game seconds; the pass is at 50 s, the contact at 100 s
    u8 rating;
    int events, portraits;
  } cases[] = {
      {"practice, contact", RS_RACETYPE_PRACTICE, 0, kContact, 0.0f, 50, 0, 0},
      {"practice, pass", RS_RACETYPE_PRACTICE, 0, kPass, 0.0f, 50, 0, 0},
      {"showdown, contact", RS_RACETYPE_RACE, 5, kContact, 0.0f, 50, 0, 0},
      {"pass after a later touch", RS_RACETYPE_RACE, 0, kPass, 60.0f, 50, 0, 0},
      {"pass after an earlier touch", RS_RACETYPE_RACE, 0, kPass, 40.0f, 55, 1, 0},
      {"pass at the touch", RS_RACETYPE_RACE, 0, kPass, 50.0f, 55, 1, 0},
      {"clean pass", RS_RACETYPE_RACE, 0, kPass, 0.0f, 55, 1, 0},
      {"contact", RS_RACETYPE_RACE, 0, kContact, 0.0f, 35, 1, 1},
  };
  const auto players = _gmData.numPlayers;
  _gmData.numPlayers = 1;
  // The HUD shows portraits while it is on.
  GaugesMgr_Reset();
  GaugesMgr_SetEnable(1);
  for (const Case& c : cases) {
    EQInitEventQueueSystem();
    RespectEvents seen;
    EQObserverRegister(&seen, 1);
    AICLConstructor();
    AbsentClearJournal();
    _gmData.allStarType = c.allStar;
    Start(c.raceType);
    if (AICLColRec_t* rec = AICLGetRecord(&cars[0], &cars[3])) rec->fLastContact = c.lastTouch;
    if (c.action == kPass) AIRPProcessPassEvent(&cars[0], &cars[3], 50.0f);
    else AIRPProcessColRecord(&cars[0], &cars[3], 100.0f, 1);
    EXPECT_EQ(Get(3, 0), c.rating) << c.what;
    EXPECT_EQ(seen.count, c.events) << c.what;
    EXPECT_EQ(HudHints("ShowRivalOrAlly").size(), size_t(c.portraits)) << c.what;
    AICLDestructor();
    EQObserverUnRegister(&seen);
    EQKillEventQueueSystem();
  }
  _gmData.numPlayers = players;
}

}  // namespace
