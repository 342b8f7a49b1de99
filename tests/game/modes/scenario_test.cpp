// Speed-zone scenarios: the framework's action windows, random placement and
// teleport actions; the rule manager's order, registration and event
// gating; the rules' texts, clocks and judgements; the speed-zone score,
// medals, stored bests and unlocks; the block arrows' geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/hud_hints.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/modes/blockarrow_local.h"
#include "game/modes/scenario.h"
#include "game/modes/scenariorules.h"
#include "game/modes/speedzone.h"
#include "game/modes/szscenario.h"
#include "game/race/eventqueue.h"
#include "game/race/raceevents.h"
#include "game/race/racestate.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/physobj.h"
#include "game/world/track.h"
#include "Source/Common/matrix/matrix.h"
#include "season_fixture.h"

namespace {
using seasontest::SeasonDb;

// ---- without the database ---------------------------------------------------------------------
TEST(ScenarioAction, AWindowOpensAtItsStartClosesAfterItsEndAndStaysDone) {
  struct Step {
    f32 completed;
    s32 state;
  };
  // The window [2.0, 3.5], stepped in order: a done action stays done even
  // when the car's value falls back inside the window.
  const Step steps[] = {{1.9f, SCN_ACTION_WAITING}, {2.0f, SCN_ACTION_ACTIVE}, {3.5f, SCN_ACTION_ACTIVE},
                        {3.6f, SCN_ACTION_DONE},    {3.0f, SCN_ACTION_DONE},   {2.5f, SCN_ACTION_DONE}};
  s32 state = SCN_ACTION_WAITING;
  for (const Step& s : steps) {
    state = scn::ActionWindowState(state, 2.0f, 3.5f, s.completed);
    EXPECT_EQ(state, s.state) << "at " << s.completed;
  }
  // A waiting action outside its window stays waiting on both sides.
  EXPECT_EQ(scn::ActionWindowState(SCN_ACTION_WAITING, 2.0f, 3.5f, 4.0f), SCN_ACTION_WAITING);
}

// The race's random stream lives in the engine's heap.
class ScenarioPlacement : public SeasonDb {};

TEST_F(ScenarioPlacement, RandomLinesNeverRepeatAndOneLineTakesEveryCar) {
  const s8 lines[3] = {0, 2, 1};
  for (s32 n = 1; n <= 3; ++n) {
    s32 last = 0;
    std::vector<s32> seen(3, 0);
    for (s32 i = 0; i < 300; ++i) {
      const s32 pick = scn::PickRandomLine(lines, n, last);
      ASSERT_TRUE(pick == 0 || pick == 2 || pick == 1);
      if (n >= 2) {
        ASSERT_NE(pick, last) << n << " lines, pick " << i;
      }
      if (n == 1) {
        ASSERT_EQ(pick, 0);
      }
      if (n == 2) {
        ASSERT_NE(pick, 1);  // only the first n lines are allowed
      }
      ++seen[pick];
      last = pick;
    }
    if (n == 3) {
      EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
    }
  }
  EXPECT_EQ(scn::PickRandomLine(lines, 0, 0), -1);
}

TEST(ScenarioLap, TheLapFractionWrapsPastTheLine) {
  // 1 mile: 264 ft is 0.05 of a lap.
  EXPECT_NEAR(scn::AdvanceLapFraction(0.98f, 264.0f, 1.0f), 0.03f, 1e-5f);
  EXPECT_NEAR(scn::AdvanceLapFraction(0.5f, 264.0f, 1.0f), 0.55f, 1e-5f);
  // Exactly 1.0 is not past the line.
  EXPECT_FLOAT_EQ(scn::AdvanceLapFraction(0.75f, 1320.0f, 1.0f), 1.0f);
}

TEST(ScenarioAction, MirrorSpeedFollowsThePlayersSpeedAndSide) {
  const f32 top = 366.66669f;
  struct Case {
    f32 sAi, sPlayer, vAi, dist, vPlayer, want;
  };
  const Case cases[] = {
      {10.0f, 12.0f, 100.0f, 20.0f, 110.0f, 110.0f},                    // close, slightly faster player: match him
      {10.0f, 12.0f, 100.0f, 500.0f, 110.0f, top},                       // player far ahead: flat out
      {10.0f, 12.0f, 100.0f, 200.0f, 115.0f, 100.0f + (top - 100.0f) * 0.5f},  // ahead, closing on half the scale
      {10.0f, 10.0f, 100.0f, 50.0f, 120.0f, 100.0f},                     // level: keep speed
      {12.0f, 10.0f, 100.0f, 500.0f, 90.0f, 0.0f},                       // player far behind: stop
      {12.0f, 10.0f, 100.0f, 100.0f, 85.0f, 100.0f - 15.0f * 0.5f},      // behind and slower: ease off
      {1.0f, 39.0f, 100.0f, 500.0f, 90.0f, 0.0f},                        // across the line: behind, not ahead
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ScenarioMirrorTargetSpeed(c.sAi, c.sPlayer, 40, c.vAi, c.dist, c.vPlayer, 400.0f, 30.0f), c.want, 1e-3f)
        << c.sAi << " " << c.sPlayer << " " << c.dist;
}

TEST(ScenarioRuleTexts, TimeLimitDistanceAndOrdinals) {
  char t[7];
  // A 75 s limit: 12.5 s gone leaves 1:2, 70.5 s gone 4.50.
  scn::FormatTimeLimitText(75.0f - 12.5f, t, sizeof t);
  EXPECT_STREQ(t, "1:2");
  scn::FormatTimeLimitText(75.0f - 70.5f, t, sizeof t);
  EXPECT_STREQ(t, "4.50");
  scn::FormatTimeLimitText(59.99f, t, sizeof t);
  EXPECT_STREQ(t, "59.99");
  scn::FormatTimeLimitText(0.0f, t, sizeof t);
  EXPECT_STREQ(t, "0.00");
  // A 10,000-minute limit fits the six characters.
  scn::FormatTimeLimitText(600000.0f, t, sizeof t);
  EXPECT_STREQ(t, "999:59");
  scn::FormatDistanceText(0.0f, 5.0f, t, sizeof t);
  EXPECT_STREQ(t, "1/6");
  scn::FormatDistanceText(4.99f, 5.0f, t, sizeof t);
  EXPECT_STREQ(t, "5/6");
  scn::FormatDistanceText(1.0e30f, 1.0e30f, t, sizeof t);
  EXPECT_STREQ(t, "99/99");
  const std::pair<s32, const char*> ord[] = {{1, "st"},  {2, "nd"},  {3, "rd"},  {4, "th"},   {11, "th"},  {12, "th"},
                                             {13, "th"}, {21, "st"}, {22, "nd"}, {23, "rd"}, {111, "th"}, {101, "st"}};
  for (const auto& [n, s] : ord) EXPECT_STREQ(scn::OrdinalSuffix(n), s) << n;
}

TEST(ScenarioRuleClock, OffTrackForFiveAndAHalfSecondsGivesTwoPenalties) {
  f32 next = -1.0f;
  s32 penalties = 0;
  // 60 frames a second: off the road from 1.0 s to 6.5 s, then back on.
  for (s32 f = 60; f <= 390; ++f) penalties += scn::OffTrackStep(1, f32(f) / 60.0f, 2.0f, &next);
  EXPECT_EQ(penalties, 2);
  EXPECT_EQ(scn::OffTrackStep(0, 6.6f, 2.0f, &next), 0);
  EXPECT_EQ(next, -1.0f);
  // Back off the road: the clock re-arms from that frame.
  EXPECT_EQ(scn::OffTrackStep(1, 7.0f, 2.0f, &next), 0);
  EXPECT_FLOAT_EQ(next, 9.0f);
  EXPECT_EQ(scn::OffTrackStep(1, 9.0f, 2.0f, &next), 0);
  EXPECT_EQ(scn::OffTrackStep(1, 9.01f, 2.0f, &next), 1);
}

TEST(ScenarioRuleClock, CollisionsCountOnlyWithAHumanCarOnTheirSide) {
  Car_t human{}, ai{}, out{};
  human.cPlayerIndex = 0;
  ai.cPlayerIndex = CAR_PLAYER_AI;
  out.cPlayerIndex = CAR_PLAYER_NONE;
  struct Case {
    s32 kind;
    const Car_t *a, *b;
    u8 counts;
  };
  const Case cases[] = {{0, &human, nullptr, 1}, {1, &human, nullptr, 1}, {0, &ai, &human, 0}, {2, &ai, &human, 1},
                        {2, &human, &ai, 1},     {2, &ai, &ai, 0},          {2, &out, &ai, 0},  {3, &human, &human, 0}};
  for (const Case& c : cases) EXPECT_EQ(scn::CollisionInvolvesHuman(c.kind, c.a, c.b), c.counts) << c.kind;
}

TEST(SpeedZoneScore, ClampsMedalsAndStoredBests) {
  // Minimum 0, maximum 500.
  EXPECT_EQ(scn::ClampPoints(20, -30.0f, 500.0f, 0.0f), 0);
  EXPECT_EQ(scn::ClampPoints(480, 40.0f, 500.0f, 0.0f), 500);
  EXPECT_EQ(scn::ClampPoints(100, 2.9f, 500.0f, 0.0f), 102);  // truncated amounts
  EXPECT_EQ(scn::ClampPoints(0, 1.0e30f, 1.0e30f, -1.0e30f), 0x7FFFFF80);
  EXPECT_FLOAT_EQ(scn::ClampTime(58.0f, 5.0f, 60.0f, 0.0f), 60.0f);
  EXPECT_FLOAT_EQ(scn::ClampTime(1.0f, -5.0f, 60.0f, 0.0f), 0.0f);
  // Gold 300, silver 200, bronze 100.
  const std::pair<f32, s32> points[] = {{250.0f, 2}, {100.0f, 1}, {99.0f, 0}, {300.0f, 3}, {199.9f, 1}};
  for (const auto& [score, medal] : points) EXPECT_EQ(scn::MedalFor(0, score, 300.0f, 200.0f, 100.0f), medal) << score;
  // Time-based, gold 60.0: exactly 60.0 is gold.
  const std::pair<f32, s32> times[] = {{60.0f, 3}, {60.01f, 2}, {65.0f, 2}, {70.0f, 1}, {70.5f, 0}};
  for (const auto& [score, medal] : times) EXPECT_EQ(scn::MedalFor(1, score, 60.0f, 65.0f, 70.0f), medal) << score;
  // Same medal, worse score: kept; higher medal, worse score: replaced.
  EXPECT_EQ(scn::ResultReplaces(0, 2, 210.0f, 2, 250.0f), 0);
  EXPECT_EQ(scn::ResultReplaces(0, 2, 260.0f, 2, 250.0f), 1);
  EXPECT_EQ(scn::ResultReplaces(1, 2, 64.0f, 2, 63.0f), 0);
  EXPECT_EQ(scn::ResultReplaces(1, 3, 64.0f, 2, 63.0f), 1);
  EXPECT_EQ(scn::ResultReplaces(0, 1, 990.0f, 2, 10.0f), 0);
  EXPECT_EQ(scn::DraftStartPoints(60.0f), 20);
  EXPECT_EQ(scn::DraftStartPoints(50.0f), 0);
}

TEST(SpeedZoneScore, TheEngineUpgradeIsClampedAndTruncated) {
  const std::pair<f32, s32> cases[] = {{-150.0f, -100}, {-100.0f, -100}, {150.0f, 100}, {100.0f, 100},
                                       {99.9f, 99},     {-0.5f, 0},      {5.0f, 5},     {NAN, 0}};
  for (const auto& [in, out] : cases) EXPECT_EQ(CarSpeedZoneEngineUpgrade(in), out) << in;
}

// A rigid body at (x, y) turned so that its x axis (its side) points along
// (sx, sy) and its y axis (its heading) a quarter turn further.
PhysObj_t ArrowBody(f32 x, f32 y, f32 sx = 1.0f, f32 sy = 0.0f) {
  PhysObj_t b{};
  MatMakeUnitMatrix(&b.mOrientation);
  b.mOrientation.m[0] = sx, b.mOrientation.m[1] = -sy;
  b.mOrientation.m[4] = sy, b.mOrientation.m[5] = sx;
  b.mOrientation.m[3] = x, b.mOrientation.m[7] = y;
  b.vXAxis = {sx, sy, 0.0f, 0.0f};
  b.vYAxis = {-sy, sx, 0.0f, 0.0f};
  b.vZAxis = {0.0f, 0.0f, 1.0f, 0.0f};
  b.vPosition = {x, y, 0.0f, 1.0f};
  return b;
}

TEST(BlockArrow, HeightsAndAnglesFollowTheCarsPlaceAgainstThePlayersSide) {
  // The player at (5, -3) heading along -x: its side, the x axis, points
  // along +y, so a car on the heading is level (dot 0) and one off its side
  // is along the direction (dot 1).
  const PhysObj_t player = ArrowBody(5.0f, -3.0f, 0.0f, 1.0f);
  // Heights: 30 units gives 10, 75 gives 15, 150 gives 20 (and the clamps).
  const std::pair<f32, f32> heights[] = {{30.0f, 10.0f}, {75.0f, 15.0f}, {150.0f, 20.0f}, {10.0f, 10.0f}, {500.0f, 20.0f}};
  for (const auto& [dist, h] : heights) {
    const PhysObj_t car = ArrowBody(5.0f - dist, -3.0f);
    EXPECT_FLOAT_EQ(blockarrow::Pose(&player, &car).height, h) << dist;
  }
  struct Case {
    f32 x, y;
    f32 degrees, ox, oy;
  };
  // Off the player's side (dot 1), off its other side (dot -1), straight
  // ahead and straight behind (dot 0), behind and off the side at 45 degrees.
  const f32 d45 = 0.70710677f;
  const Case cases[] = {{5.0f, 37.0f, -40.0f, 30.0f, 18.0f},
                        {5.0f, -43.0f, 40.0f, -30.0f, 18.0f},
                        {-35.0f, -3.0f, 0.0f, 0.0f, -2.0f},
                        {45.0f, -3.0f, 0.0f, 0.0f, -2.0f},
                        {45.0f, 37.0f, -40.0f * d45, 30.0f * d45, 20.0f * d45 - 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "car at " << c.x << ", " << c.y);
    const PhysObj_t car = ArrowBody(c.x, c.y);
    const blockarrow::ArrowPose_t p = blockarrow::Pose(&player, &car);
    ASSERT_TRUE(p.valid);
    EXPECT_NEAR(p.degrees, c.degrees, 1e-4f);
    EXPECT_NEAR(f32(p.angle), c.degrees * 46603.38f, 64.0f);
    EXPECT_NEAR(p.offset.vx, c.ox, 1e-4f);
    EXPECT_NEAR(p.offset.vy, c.oy, 1e-4f);
    EXPECT_FLOAT_EQ(p.offset.vz, 0.0f);
  }
  // A car at the player's own position has no direction: no arrow.
  EXPECT_FALSE(blockarrow::Pose(&player, &player).valid);
}

TEST(BlockArrow, NothingIsListedWithoutTheOverlay) {
  Car_t c{};
  SZBlockArrowAddBlockee(&c, 1);
  SZBlockArrowSetPlayerCar(&c);
  EXPECT_EQ(blockarrow::Count(), 0);
  EXPECT_EQ(blockarrow::PlayerCar(), nullptr);
  SZBlockArrowClearAllBlockees();
  SZBlockArrowDrawAll();
}

// ---- with the database ----------------------------------------------------------------------------
// The framework's tables with three scenarios: 1 (rules of every kind and the
// award, penalty and length rules together), 2 (four end conditions), 3 (two damage
// limits), 4 (rules of types outside the table); speed-zone rows for a ladder
// of type 0, a draft-sharing and a time-based challenge.
const char kScenarioTables[] = R"(table NECS 8
col DINS int 32
col UNLS int 32
col FOPS float 32
col SAPA float 32
col KLBA float 32
col RBAS uint 8
col HTAS int 8
col SEBS uint 8
col LVLS int 32
col MCFD int 32
col LPRC int 8
col DITP int 8
row 1 2 1.1 1.2 0.8 5 -1 1 3 7 1 0
table RPCS 4
col DITP int 8
col 1NLF int 8
col 2NLF int 8
col 3NLF int 8
col NMSD float 32
col RVSD float 32
row 0 2 0 -1 90.0 20.0
table RACS 8
col DINS int 32
col IACS int 32
col DIRC int 32
col NXTC int 8
col NLIA int 32
col ILIA int 32
col PPAL float 32
col SIAS int 32
col DHPM int 8
col FOOI int 8
col SIVS uint 8
col SDCS uint 8
col MDTF int 8
col MDNE int 8
col MDDR int 8
col LEUF int 8
col DPAL int 32
row 1 0 10 0 1 0 0.1 2 0 0 1 1 0 0 0 0 0
row 1 1 11 1 1 1 0.2 2 0 0 1 1 0 0 0 0 0
row 1 2 12 0 1 0 0.3 2 0 0 1 1 1 40 30 20 -1
table MACS 8
col DINS int 32
col IACS int 32
col EAAS int 32
col IAAS int 32
row 1 1 1 0
row 1 1 3 0
row 1 1 9 0
row 1 2 2 0
table LCAS 4
col IAAS int 32
col TRTS float 32
col DNEE float 32
col NMRS float 32
col NVRS float 32
col 1NLF int 8
col 2NLF int 8
col 3NLF int 8
row 0 0.0 9.0 4.0 1.0 0 1 -1
table MIAS 4
col IAAS int 32
col TRTS float 32
col DNEE float 32
col DMSS float 32
col DSSS float 32
col DAMS float 32
col TAMS float 32
row 0 1.0 2.0 400.0 30.0 0.8 0.95
table NDAS 4
col IAAS int 32
col TRTS float 32
col DNEE float 32
row 0 0.0 0.5
table PMRS 32
col DINS int 32
col LRNS int 32
col IRNS int 32
row 1 10 0
row 1 8 0
row 1 5 0
row 1 15 0
row 1 9 0
row 2 0 0
row 2 4 0
row 2 7 0
row 2 16 0
row 3 1 0
row 3 1 1
row 4 18 0
row 4 -1 0
row 4 9 0
table LTRS 4
col IRNS int 32
col TMRS float 32
row 0 75.0
table PSPS 4
col IRNS int 32
col STNP uint 8
row 0 25
table SSPS 4
col IRNS int 32
col STNP uint 8
row 0 50
table TORS 4
col IRNS int 32
col TORS float 32
col STNP uint 8
row 0 2.0 3
table ABRS 4
col IRNS int 32
col STNP uint 8
row 0 40
table STPS 4
col IRNS int 32
col STPS int 32
row 0 25
table YCMS 4
col IRNS int 32
col PRRS int 16
row 0 5
table SMRS 4
col IRNS int 32
col SMRS float 32
row 0 20.0
table GMDS 4
col IRNS int 32
col DMRS uint 16
row 0 0
row 1 0
table CSZS 8
col ISZS int 32
col DIAR uint 16
col DINS int 32
col YTPS int 32
col LKSS uint 8
col LUPS uint 8
col TLGS int 32
col LVGS float 32
col LVSS float 32
col LVBS float 32
col LVIS float 32
col VMZS float 32
col SMZS float 32
col SNZS float 32
col UGNE float 32
col TRDS float 32
col TDDS float 32
row 0 3 1 0 0 1 0 300.0 200.0 100.0 100.0 400.0 500.0 0.0 12.5 1.0 1.0
row 1 3 2 0 1 0 0 300.0 200.0 100.0 0.0 400.0 500.0 0.0 0.0 1.0 1.0
row 2 3 3 0 2 0 0 300.0 200.0 100.0 0.0 400.0 500.0 0.0 0.0 1.0 1.0
row 3 4 4 1 0 1 0 100.0 75.0 50.0 60.0 100.0 100.0 0.0 0.0 0.5 0.25
row 4 9 4 2 0 1 1 60.0 65.0 70.0 0.0 55.0 600.0 0.0 0.0 1.0 1.0
table SRZS 8
col ISZS int 32
col SBRS float 32
col DEMS uint 8
table PMRC 16
col DIRC uint 16
col DIRD int 32
col DILP int 8
col NTSC uint 8
row 10 100 0 0
row 11 101 -1 1
row 12 102 -1 0
row 13 103 -1 0
row 14 104 -2 0
row 99 199 -2 0
table SRAC 16
col DIRC uint 16
col PYTC uint 8
row 10 0
row 99 4
)";

std::vector<std::string>& Traced() {
  static std::vector<std::string> calls;
  return calls;
}
void TraceSound(const char* call, const char* args) { Traced().push_back(std::string(call) + " " + args); }

// A test action that only counts its runs.
class CountingAction : public ScenarioAIActionC {
 public:
  explicit CountingAction(ScenarioAIActionProcessingE kind) : ScenarioAIActionC(kind) {}
  void Execute(Car_t*) override { ++runs; }
  s32 runs = 0;
};

class SpeedZoneDb : public SeasonDb {
 protected:
  void SetUp() override {
    SeasonDb::SetUp();
    Load(kScenarioTables);
    gameData.uTime = 100000;
    AbsentClearJournal();
  }
  void TearDown() override {
    delete m_pScn;
    m_pScn = nullptr;
    GameSetGameMode(-1);
    NSndSetTrace(nullptr);
    Traced().clear();
    SeasonDb::TearDown();
  }
  SZScenarioC* Start(s32 speedZoneId) {
    delete m_pScn;
    m_pScn = new SZScenarioC();
    SZScenario_pObj = m_pScn;
    SZScn_pObj = m_pScn;
    m_pScn->LoadScenario(speedZoneId);
    return m_pScn;
  }
  s32 Journaled(const char* call, const char* arg = nullptr) {
    if (!std::strncmp(call, "Hint.", 5)) {
      s32 k = 0;
      for (const std::string& a : HudHints(call + 5)) k += !arg || a.find(arg) != std::string::npos ? 1 : 0;
      return k;
    }
    AbsentJournalEntryT e[256];
    const u32 n = AbsentGetJournal(e, 256);
    s32 k = 0;
    for (u32 i = 0; i < n; ++i)
      if (!std::strcmp(e[i].pCall, call) && (!arg || std::strstr(e[i].aArg, arg))) ++k;
    return k;
  }
  SZScenarioC* m_pScn = nullptr;
};

TEST_F(SpeedZoneDb, TheScenarioRowsSetStartLapModifiersAssistsAndPlacement) {
  SZScenarioC* s = Start(0);
  EXPECT_EQ(s->GetScenarioID(), 1);
  EXPECT_EQ(s->GetStartLap(), 2);
  EXPECT_EQ(s->GetSkillLevel(), 3);
  u8 brake = 9, line = 9;
  s32 stability = 9;
  s->GetAssistSettings(&brake, &stability, &line);
  EXPECT_EQ(brake, 1);  // any non-zero value
  EXPECT_EQ(stability, -1);
  EXPECT_EQ(line, 1);
  ScenarioCarPlacementE kind{};
  s8 id = 9;
  s->GetCarPlacementInfo(&kind, &id);
  EXPECT_EQ(kind, SCENARIO_PLACEMENT_RANDOM);
  EXPECT_EQ(id, 0);
  s8 lines[3];
  s->GetAllowedFastLineIndices(lines);
  EXPECT_EQ(lines[0], 2);
  EXPECT_EQ(lines[1], 0);
  EXPECT_EQ(lines[2], -1);
  EXPECT_EQ(s->m_iDefaultCamera, 7);
  EXPECT_FLOAT_EQ(s->GetEngineUpgrade(), 12.5f);
  // The cars and their actions: car 1 has a constrain-lines and a do-nothing
  // action (type 9 creates nothing), car 2 a mirror-speed action.
  ScenarioCarMgrC* m = s->GetCarMgr();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m, ScnCarMgr_pObj);
  ASSERT_EQ(m->m_iNumCars, 3);
  EXPECT_EQ(m->GetCar(1)->m_iCarId, 11);
  EXPECT_EQ(m->GetCar(1)->m_uNumActions, 2u);
  EXPECT_EQ(m->GetCar(1)->m_uNumLow, 1u);
  EXPECT_EQ(m->GetCar(1)->m_uNumHigh, 1u);
  EXPECT_EQ(m->GetCar(2)->m_uNumHigh, 1u);
  EXPECT_EQ(m->GetCar(2)->m_sStart.lapOffset, -1);
  EXPECT_EQ(m->GetCar(2)->m_sStart.dead, 1);
  EXPECT_EQ(m->GetCar(2)->m_sStart.fuelUsed, 20);
  // Unloaded: back to the defaults, managers gone.
  s->UnloadScenario();
  EXPECT_EQ(s->GetCarMgr(), nullptr);
  EXPECT_EQ(ScnCarMgr_pObj, nullptr);
  EXPECT_EQ(ScnRuleMgr_pObj, nullptr);
  EXPECT_EQ(s->GetScenarioID(), -1);
  EXPECT_STREQ(s->GetEndString(), "ERROR. Scenario not initialized.");
}

TEST_F(SpeedZoneDb, SelectingTheFieldTakesTheScenarioCarsAndThePaceCar) {
  Start(0)->GetCarMgr()->SelectCars();
  const std::pair<s32, s32> want[] = {{10, 0}, {11, -1}, {12, -1}, {13, -2}, {14, -2}, {99, -1}};
  for (const auto& [car, slot] : want) {
    s32 got = 5;
    ASSERT_EQ(Run("select 'DILP' into :i32 from 'PMRC' where 'DIRC' = :i32", &got, car), QDB_ERROR_NONE);
    EXPECT_EQ(got, slot) << "car " << car;
  }
}

TEST_F(SpeedZoneDb, ActionsAreGroupedAndTheHighGroupStopsAtTheFirstActiveOne) {
  ScenarioCarC* car = Start(0)->GetCarMgr()->GetCar(1);
  // The do-nothing action's window [0.0, 0.5] holds at the car's value 0.
  EXPECT_EQ(car->EvalHiPriorityActions(), 1);
  EXPECT_EQ(car->EvalLoPriorityActions(), 1);
  // Once the scenario is over, the manoeuvres evaluate false.
  m_pScn->m_bFinished = 1;
  EXPECT_EQ(m_pScn->GetCarMgr()->EvalHighManeuver(nullptr), 0);
}

TEST_F(SpeedZoneDb, TeleportActionsRunWhenTheCarUpdateAsksInTheirWindow) {
  ScenarioCarMgrC* m = Start(0)->GetCarMgr();
  auto* teleport = new CountingAction(SCN_ACTION_TELEPORT);
  teleport->m_fStart = -1.0f;
  teleport->m_fEnd = 1.0f;
  m->GetCar(2)->AddAction(teleport);
  ASSERT_EQ(m->GetCar(2)->m_uNumTeleport, 1u);
  // The car update asks once per tick: an action in its window runs in that
  // same call, and neither manoeuvre group sees it.
  m->UpdateTeleportedCars();
  EXPECT_EQ(teleport->runs, 1);
  EXPECT_EQ(teleport->m_iState, SCN_ACTION_ACTIVE);
  m->UpdateTeleportedCars();
  EXPECT_EQ(teleport->runs, 2);
  teleport->m_fStart = 0.5f;  // the car's value 0 is now outside: done
  m->UpdateTeleportedCars();
  EXPECT_EQ(teleport->runs, 2);
  EXPECT_EQ(teleport->m_iState, SCN_ACTION_DONE);
  EXPECT_EQ(m->GetCar(2)->m_uNumHigh, 1u);
}

TEST_F(SpeedZoneDb, RulesAreOrderedByKindAndEachEventTypeRegisteredOnce) {
  ScenarioRuleMgrC* r = Start(0)->GetRuleMgr();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->GetNumRules(), 5u);
  const ScenarioRuleTypeE kinds[] = {SCN_RULE_AWARD, SCN_RULE_AWARD, SCN_RULE_PENALTY, SCN_RULE_PENALTY,
                                     SCN_RULE_LENGTH};
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(r->GetRule(i)->GetRuleType(), kinds[i]) << i;
  // Passing (two rules) and Scenario, each once; the polled rules none.
  ASSERT_EQ(r->GetNumEventTypes(), 2u);
  EXPECT_EQ(r->GetEventType(0), EQ_Passing);
  EXPECT_EQ(r->GetEventType(1), EQ_Scenario);
  const char* texts[4] = {"x", "x", "x", "x"};
  EXPECT_EQ(r->GetRuleDescriptions(SCN_RULE_AWARD, texts, 4), 2u);
  EXPECT_STREQ(texts[0], "+ 50 points for each car passed");
  EXPECT_STREQ(texts[1], "+ 40 points for each car blocked");
  EXPECT_EQ(texts[2], nullptr);
  EXPECT_EQ(r->GetRuleDescriptions(SCN_RULE_PENALTY, texts, 4), 2u);
  EXPECT_STREQ(texts[0], "- 25 points for getting passed");
  EXPECT_STREQ(texts[1], "- 3 points every 2.0 seconds off track");
  EXPECT_EQ(r->GetRuleDescriptions(SCN_RULE_LENGTH, texts, 4), 1u);
  EXPECT_STREQ(texts[0], " 75 seconds to complete");
  // The time limit's text for 0 s gone.
  EXPECT_STREQ(m_pScn->LengthText(), "1:15");
}

TEST_F(SpeedZoneDb, DescriptionsNeverPassTheCallersRoom) {
  ScenarioRuleMgrC* r = Start(1)->GetRuleMgr();
  const char* texts[4] = {"x", "x", "x", "x"};
  EXPECT_EQ(r->GetRuleDescriptions(SCN_RULE_END, texts, 3), 3u);
  EXPECT_STREQ(texts[0], "Fall below 25 points");
  EXPECT_STREQ(texts[1], "Fall below 5th place");
  EXPECT_STREQ(texts[3], "x");  // past the room: untouched
  EXPECT_EQ(r->GetRuleDescriptions(SCN_RULE_AWARD, texts, 3), 0u);
  EXPECT_EQ(texts[0], nullptr);
  EXPECT_EQ(texts[2], nullptr);
}

TEST_F(SpeedZoneDb, UnknownRuleTypesAreSkippedAndNotCounted) {
  ScenarioRuleMgrC* r = Start(2)->GetRuleMgr();  // framework 3: two damage limits
  EXPECT_EQ(r->GetNumRules(), 2u);
  delete m_pScn;
  m_pScn = new SZScenarioC();
  SZScenario_pObj = m_pScn;
  SZScn_pObj = m_pScn;
  m_pScn->ScenarioC::LoadScenario(4);
  EXPECT_EQ(m_pScn->GetRuleMgr()->GetNumRules(), 1u);
}

_VeltraEvent_t* ScenarioEvent(u8* buf, u32 car, s32 result) {
  _VeltraEvent_t h{};
  h.type = EQ_Scenario;
  h.payloadBytes = 8;
  std::memcpy(buf, &h, sizeof h);
  RaceEventScenario_T s;
  s.word[0] = car;
  s.word[1] = u32(result);
  std::memcpy(buf + EQ_HEADER_BYTES, &s, sizeof s);
  return reinterpret_cast<_VeltraEvent_t*>(buf);
}

TEST_F(SpeedZoneDb, EventsBeforeGreenReachNoRuleAndAfterItTheScoreMoves) {
  SZScenarioC* s = Start(0);
  ScenarioRuleMgrC* r = s->GetRuleMgr();
  alignas(4) u8 buf[32];
  EXPECT_EQ(s->GetPoints(), 100);
  r->Notify(ScenarioEvent(buf, 0, SCN_BLOCK_BLOCKED));
  EXPECT_EQ(s->GetPoints(), 100);
  s->SetActive();
  r->Notify(ScenarioEvent(buf, 0, SCN_BLOCK_BLOCKED));
  EXPECT_EQ(s->GetPoints(), 140);
  EXPECT_EQ(Journaled("Hint.PrimaryText", "0 Blocking (+40 pts) 200"), 1);
  r->Notify(ScenarioEvent(buf, 0, SCN_BLOCK_LOST));
  EXPECT_EQ(s->GetPoints(), 140);
}

TEST_F(SpeedZoneDb, NoRuleRunsAfterTheFinishEvenInsideOneNotify) {
  // Two damage limits of 0 on the collision event: the first fails the
  // scenario, the second is not called.
  SZScenarioC* s = Start(2);
  auto* mem = static_cast<u8*>(MemAllocMem(sizeof(Car_t) + sizeof(CarDamage_t), 0, 0));
  ASSERT_NE(mem, nullptr);
  Car_t* car = new (mem) Car_t{};
  car->pDamage = new (mem + sizeof(Car_t)) CarDamage_t{};
  car->pDamage->uTotal = 10;
  car->cPlayerIndex = 0;
  gPlayerCars[0] = car;
  s->SetActive();
  alignas(4) u8 buf[64]{};
  _VeltraEvent_t h{};
  h.type = EQ_Collision;
  h.payloadBytes = sizeof(RaceEventCollision);
  std::memcpy(buf, &h, sizeof h);
  RaceEventCollision c;
  c.car = EQCarToSlot(car);
  c.kind = 0;
  c.magnitude = 5000.0f;
  std::memcpy(buf + EQ_HEADER_BYTES, &c, sizeof c);
  s->GetRuleMgr()->Notify(reinterpret_cast<_VeltraEvent_t*>(buf));
  EXPECT_TRUE(s->IsFinished());
  EXPECT_TRUE(s->EndImmediately());
  EXPECT_EQ(Journaled("Hint.PrimaryText", "Failed  -  Damage"), 1);
  EXPECT_STREQ(s->GetEndString(), "Failed  -  Damage");
  // Polled rules stop too.
  s->Update();
  gPlayerCars[0] = nullptr;
  MemFree(mem);
}

TEST_F(SpeedZoneDb, ATimeLimitPastItsEndFinishesNormally) {
  SZScenarioC* s = Start(0);
  s->SetActive();
  gameData.uTime += 12500;
  s->Update();
  EXPECT_STREQ(s->LengthText(), "1:2");
  gameData.uTime += 58000;
  s->Update();
  EXPECT_STREQ(s->LengthText(), "4.50");
  EXPECT_FALSE(s->IsFinished());
  gameData.uTime += 5000;
  s->Update();
  EXPECT_TRUE(s->IsFinished());
  EXPECT_FALSE(s->EndImmediately());
  EXPECT_EQ(s->GetExitTime(), gameData.uTime + 4000);
  EXPECT_EQ(s->GetMedalLevel(), 1);  // 100 points: bronze
  EXPECT_TRUE(s->DidPlayerWin());
}

TEST_F(SpeedZoneDb, ExpungingThePlayerNamesTheCauseAndLeavesAtOnce) {
  const std::pair<s32, const char*> cases[] = {{2, "Out Of Fuel"}, {0, "Car Wrecked"}, {3, "Car Wrecked"}};
  for (const auto& [cause, text] : cases) {
    SZScenarioC* s = Start(0);
    s->SetActive();
    s->ExpungePlayer(cause);
    EXPECT_STREQ(s->GetEndString(), text);
    EXPECT_TRUE(s->IsFinished());
    EXPECT_TRUE(s->EndImmediately());
    EXPECT_EQ(s->GetExitTime(), 0u);
  }
}

TEST_F(SpeedZoneDb, DraftSharingStartsFromTheRatingAndGoalsAnswerMinusOneOutsideTheMedals) {
  SZScenarioC* s = Start(3);
  EXPECT_EQ(s->GetScenarioType(), 1);
  EXPECT_EQ(s->GetPoints(), 20);  // start value 60
  EXPECT_EQ(s->GetGoalPoints(SZ_MEDAL_GOLD), 100);
  EXPECT_EQ(s->GetGoalPoints(SZ_MEDAL_FOURTH), 100);
  EXPECT_EQ(s->GetGoalPoints(SpeedZone_MedalE(0)), -1);
  EXPECT_EQ(s->GetGoalPoints(SpeedZone_MedalE(5)), -1);
  EXPECT_FLOAT_EQ(s->GetGoalTime(SpeedZone_MedalE(5)), -1.0f);
  EXPECT_FLOAT_EQ(s->GetGoalTime(SZ_MEDAL_BRONZE), 50.0f);
}

TEST_F(SpeedZoneDb, ATimedRunPlaysItsEffectsAndStopsItsLoop) {
  NSndSetTrace(TraceSound);
  SZScenarioC* s = Start(4);
  ASSERT_TRUE(s->IsTimeBased());
  s->SetActive();
  s->ApplyBonus(-1.0f);
  s->ApplyPenalty(2.0f);
  gameData.uTime += 61000;
  s->SetFinished();
  const std::vector<std::string> want = {"NSndFXLoopStart 18", "NSndFXPlayOneShot 13", "NSndFXPlayOneShot 16",
                                         "NSndFXLoopStop ", "NSndFXPlayOneShot 14"};
  std::vector<std::string> got;
  for (const std::string& c : Traced())
    if (c.rfind("NSndFX", 0) == 0) got.push_back(c);
  EXPECT_EQ(got, want);
  EXPECT_FLOAT_EQ(s->GetTime(), 63.0f);  // -1 held at the minimum 0, +2, then 61 s
  EXPECT_EQ(s->GetMedalLevel(), 2);
}

TEST_F(SpeedZoneDb, StoredBestsUnlocksAndNoRowInACareer) {
  u32 row = 0;
  auto best = [&](f32* score, s32* medal) {
    return Run("select 'SBRS' into :f32 and 'DEMS' into :i32 from 'SRZS' where 'ISZS' = :i32", score, medal, 0);
  };
  EXPECT_EQ(SpeedZoneMgrIsUnlocked(0), 1);
  EXPECT_EQ(SpeedZoneMgrIsUnlocked(1), 0);
  EXPECT_EQ(SpeedZoneMgrGetTotalLevels(0), 3);
  SZScenarioC* s = Start(0);
  s->SetActive();
  s->SetPoints(250);
  s->SetFinished();  // silver: the first row, level 1 opens
  f32 score = 0.0f;
  s32 medal = 0;
  ASSERT_EQ(best(&score, &medal), QDB_ERROR_NONE);
  EXPECT_FLOAT_EQ(score, 250.0f);
  EXPECT_EQ(medal, 2);
  EXPECT_EQ(s->NextLevelNewlyUnlocked(), 1);
  EXPECT_EQ(SpeedZoneMgrIsUnlocked(1), 1);
  // The same medal with a worse score keeps the best; a higher medal with a
  // worse score than that best would still replace it.
  s = Start(0);
  s->SetActive();
  s->SetPoints(210);
  s->SetFinished();
  ASSERT_EQ(best(&score, &medal), QDB_ERROR_NONE);
  EXPECT_FLOAT_EQ(score, 250.0f);
  EXPECT_EQ(s->NextLevelNewlyUnlocked(), 0);  // open already
  s = Start(0);
  s->SetActive();
  s->SetPoints(300);
  s->SetFinished();
  ASSERT_EQ(best(&score, &medal), QDB_ERROR_NONE);
  EXPECT_EQ(medal, 3);
  // A career's testing session writes nothing, whatever the medal.
  Run("delete from 'SRZS'");
  GameSetGameMode(2);
  s = Start(0);
  s->SetActive();
  s->SetPoints(300);
  s->SetFinished();
  EXPECT_EQ(Run("select count(*) into :u32 from 'SRZS'", &row), QDB_ERROR_NONE);
  EXPECT_EQ(row, 0u);
  EXPECT_EQ(s->GetMedalLevel(), 3);
}

TEST_F(SpeedZoneDb, TheArrowListHoldsOneEntryPerCarSlotAndTheFinishClearsIt) {
  SZBlockArrowInit();
  Car_t c[45]{};
  SZBlockArrowSetPlayerCar(&c[0]);
  for (Car_t& car : c) SZBlockArrowAddBlockee(&car, 0);
  EXPECT_EQ(blockarrow::Count(), 44);
  SZScenarioC* s = Start(0);
  s->SetActive();
  s->SetFinished();
  EXPECT_EQ(blockarrow::Count(), 0);
  EXPECT_EQ(blockarrow::PlayerCar(), nullptr);
  SZBlockArrowShutdown();
}

TEST_F(SpeedZoneDb, AFailedRunStoresNothingAndHasNoMedal) {
  SZScenarioC* s = Start(0);
  s->SetActive();
  s->SetPoints(300);
  s->SetEndImmediately();
  EXPECT_EQ(s->GetMedalLevel(), 0);
  EXPECT_FALSE(s->DidPlayerWin());
  EXPECT_EQ(Count("SRZS"), 0u);
}

// Random placement on a track with no length cannot spread the field: the
// scenario is refused. It ends, failed, at its green (no medal, nothing
// stored, no ticking clock) with the reason on the player's HUD, and leaves
// the race four seconds later as any finished scenario does.
TEST_F(SpeedZoneDb, AScenarioOnATrackWithNoLengthIsRefusedAtItsGreen) {
  TrackShutdown();  // no track record: a length of 0 miles
  ASSERT_EQ(TrackGetTrackLength(), 0.0f);
  SZScenarioC* s = Start(4);
  ASSERT_TRUE(s->IsTimeBased());
  EXPECT_FALSE(s->Refused());
  s->GetCarMgr()->SetRandRacerInitialPositions();
  EXPECT_TRUE(s->Refused());
  EXPECT_FALSE(s->IsFinished()) << "nothing ends before the green";
  HudHintsClear();
  NSndSetTrace(TraceSound);
  s->SetActive();
  NSndSetTrace(nullptr);
  EXPECT_TRUE(s->IsActive());
  EXPECT_TRUE(s->IsFinished());
  EXPECT_TRUE(s->EndImmediately());
  EXPECT_STREQ(s->GetEndString(), "Scenario Refused: Track Has No Length");
  EXPECT_EQ(Journaled("Hint.PrimaryText", "Scenario Refused: Track Has No Length"), 1);
  EXPECT_EQ(s->GetExitTime(), gameData.uTime + 4000);
  EXPECT_EQ(s->GetMedalLevel(), 0);
  EXPECT_FALSE(s->DidPlayerWin());
  EXPECT_EQ(Count("SRZS"), 0u);
  for (const std::string& t : Traced()) EXPECT_NE(t, "NSndFXLoopStart 18") << "a refused run has no clock";
  // A restart places the field again: the refusal is not carried over.
  s->Reset();
  EXPECT_FALSE(s->Refused());
}

// A restarted speed-zone scenario queues race type 7 (speed zone) again.
TEST(SpeedZoneRaceType, ARestartQueuesTheSpeedZoneRaceType) {
  SZScenarioC* held = SZScenario_pObj;
  SZScenario_pObj = nullptr;
  RSStartRaceType(RS_RACETYPE_RACE);
  SpeedZoneMgrRestartScenario();
  EXPECT_EQ(RSGetQueuedRaceType(), 7);
  SZScenario_pObj = held;
}
}  // namespace
