// The eighteen scenario rules: awards, penalties, the two length rules, the
// blocking cars and the end conditions. Each reads its parameter row once,
// formats its description once, and is either told of one race event type
// or polled once a frame while the scenario runs.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/ai/ai.h"
#include "game/ai/aicore.h"
#include "game/ai/aimaneuver.h"
#include "game/flow/gamemanager.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/scenario.h"
#include "game/modes/scenariorules.h"
#include "game/modes/speedzone.h"
#include "game/modes/szscenario.h"
#include "game/race/gauges.h"
#include "game/race/gauges.h"
#include "game/race/raceevents.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemonitor.h"
#include "game/race/sharedraft.h"
#include "game/render/carobj.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/collision.h"
#include "game/world/line.h"
#include "game/world/ptrack_query.h"
#include "game/world/track.h"
#include "ui/screens/uisutils.h"

namespace {
using modesdb::Tokenise;

// Turns database rows into rule objects that watch the race and change the score or end the
// scenario. Each rule loads its parameters and its description in its constructor, then acts from
// ProcessEventBased or Process, going through the small helpers for bonus, penalty, HUD text,
// failure and finish. The blocking-cars rule also drives AI cars: it spawns them behind the
// player, judges each one and posts scenario events, which the blocking award and penalty rules
// turn into points. The creation table ties the data's type numbers to the classes, and the scn
// functions at the end hold the formatting and timing logic.
constexpr auto kSqlMinPoints = Tokenise("select 'STPS' into \x82 from 'STPS' where 'IRNS' = \x82");
constexpr auto kSqlDamage = Tokenise("select 'DMRS' into \x82 from 'GMDS' where 'IRNS' = \x82");
constexpr auto kSqlDamageMon = Tokenise("select 'AGZS' into \x86 and 'IMRS' into \x86 from 'MMDS' where 'IRNS' = \x82");
constexpr auto kSqlDistance = Tokenise("select 'CPLE' into \x86 from 'SIDS' where 'IRNS' = \x82");
constexpr auto kSqlMercy = Tokenise("select 'PRRS' into \x82 from 'YCMS' where 'IRNS' = \x82");
constexpr auto kSqlPassAward = Tokenise("select 'STNP' into \x82 from 'SSPS' where 'IRNS' = \x82");
constexpr auto kSqlPassPenalty = Tokenise("select 'STNP' into \x82 from 'PSPS' where 'IRNS' = \x82");
constexpr auto kSqlBlockAward = Tokenise("select 'STNP' into \x82 from 'ABRS' where 'IRNS' = \x82");
constexpr auto kSqlTimeLimit = Tokenise("select 'TMRS' into \x86 from 'LTRS' where 'IRNS' = \x82");
constexpr auto kSqlBlockPenalty = Tokenise("select 'STNP' into \x82 from 'PBRS' where 'IRNS' = \x82");
// Run takes its output pointers in column order, so a change here must be matched at the call: an
// s32 for the points, then two floats. The rule id comes last.
constexpr auto kSqlDraftPenalty =
    Tokenise("select 'PMDS' into \x82 and 'RCDS' into \x86 and 'PDDS' into \x86 from 'TPDS' where 'IRNS' = \x82");
constexpr auto kSqlBlockCars1 = Tokenise(
    "select 'GCBS' into \x86 and 'DFBS' into \x86 and 'TSBS' into \x86 and 'WSBS' into \x86 and 'ITBS' into \x86 "
    "from 'CBCS' where 'IRNS' = \x82");
constexpr auto kSqlBlockCars2 = Tokenise(
    "select 'AMBS' into \x86 and 'CMBS' into \x86 and 'DSBS' into \x86 and 'LACS' into \x86 and 'DSCS' into \x86 "
    "from 'CBCS' where 'IRNS' = \x82");
constexpr auto kSqlMinTime = Tokenise("select 'TSRS' into \x86 from 'TMRS' where 'IRNS' = \x82");
constexpr auto kSqlOffTrack = Tokenise("select 'TORS' into \x86 and 'STNP' into \x82 from 'TORS' where 'IRNS' = \x82");
constexpr auto kSqlMinSpeed = Tokenise("select 'SMRS' into \x86 from 'SMRS' where 'IRNS' = \x82");
constexpr auto kSqlDraftAward =
    Tokenise("select 'LDMS' into \x86 and 'PMDS' into \x82 and 'RCDS' into \x86 from 'ADRS' where 'IRNS' = \x82");
// Keyed by the track's physical id, not by the rule id as the other queries here are.
constexpr auto kSqlLapTime = Tokenise("select 'MITP' into \x86 from 'GSQD' where 'DHPT' = \x82");

constexpr u32 kHudTime = 200;

SZScenarioC* Scn() { return SZScenario_pObj; }
Car_t* Player() { return gPlayerCars[0]; }
// Without a speed-zone scenario this gives 0, so callers fall into their timed branch.
u8 PointsBased() { return Scn() && Scn()->IsPointsBased(); }

void Hud(const char* text, s32 amount) {
  if (Scn()) Scn()->DisplayHUDMessage(text, kHudTime, amount);
}
void Bonus(f32 amount) {
  if (Scn()) Scn()->ApplyBonus(amount);
}
void Penalty(f32 amount) {
  if (Scn()) Scn()->ApplyPenalty(amount);
}
// A failure: the scenario ends at once with its end text.
void Fail(const char* text) {
  // Used by the end rules. The two length rules call Finish instead, which ends the scenario
  // without a failure text.
  if (!SZScn_pObj) return;
  SZScn_pObj->SetEndImmediately();
  SZScn_pObj->SetEndString(text);
}
void Finish() {
  if (SZScn_pObj) SZScn_pObj->SetFinished();
}

template <class... A>
void Describe(ScenarioRuleC* r, const char* fmt, A... args) {
  // Holds 39 characters and the terminator; snprintf cuts a longer text instead of overrunning.
  char text[40];
  std::snprintf(text, sizeof text, fmt, args...);
  r->SetDescription(text);
}

Car_t* PayloadCar(const _VeltraEvent_t* e, u32 offset) {
  u32 slot = 0;
  // The payload is raw bytes, so the slot is copied out rather than read through a cast pointer,
  // which could be misaligned.
  std::memcpy(&slot, EQPayload(e) + offset, sizeof slot);
  return EQCarFromSlot(slot);
}

// ---- the rule classes -------------------------------------------------------------------
class ScenarioRuleMinPointsC : public ScenarioRuleC {
 public:
  explicit ScenarioRuleMinPointsC(u32 id) : ScenarioRuleC(SCN_POLLED) {
    modesdb::Run(kSqlMinPoints, &m_iMinimum, s32(id));
    Describe(this, "Fall below %d points", int(m_iMinimum));
  }
  static ScenarioRuleC* CreateRule(u32 id) { return new ScenarioRuleMinPointsC(id); }
  ScenarioRuleTypeE GetRuleType() override { return SCN_RULE_END; }
  void Reset() override {}
  void Process() override {
    // Strictly below: with a minimum of 100, a score of 100 goes on and 99 fails.
    if (Scn() && Scn()->GetPoints() < m_iMinimum) Fail("Failed - Points Dropped Below Minimum");
  }
  s32 m_iMinimum = 0;
};

class ScenarioRuleDamageC : public ScenarioRuleC {
 public:
  explicit ScenarioRuleDamageC(u32 id) : ScenarioRuleC(EQ_Collision) {
    modesdb::Run(kSqlDamage, &m_iLimit, s32(id));
    SetDescription("Taking damage");
  }
  static ScenarioRuleC* CreateRule(u32 id) { return new ScenarioRuleDamageC(id); }
  ScenarioRuleTypeE GetRuleType() override { return SCN_RULE_END; }
  void Reset() override {}
  void ProcessEventBased(_VeltraEvent_t* e) override {
    RaceEventCollision c;
    std::memcpy(&c, EQPayload(e), sizeof c);
    // Contacts between AI cars also arrive as collision events and must not trigger the check.
    if (!scn::CollisionInvolvesHuman(c.kind, EQCarFromSlot(c.car), EQCarFromSlot(c.other))) return;
    const Car_t* p = Player();
    // Tests the player's accumulated damage, not that of this one collision: with a limit of 50, a
    // total of 51 fails even if the latest hit was slight. Only the low 16 bits of the limit
    // count.
    if (p && p->pDamage && s32(p->pDamage->uTotal) > s32(u16(m_iLimit))) Fail("Failed  -  Damage");
  }
  s32 m_iLimit = 0;
};

class ScenarioRuleDamageMonitorC : public ScenarioRuleC {
 public:
  explicit ScenarioRuleDamageMonitorC(u32 id) : ScenarioRuleC(EQ_Collision) {
    modesdb::Run(kSqlDamageMon, &m_fAmount, &m_fThreshold, s32(id));
    // The wording is settled once, here, so the speed-zone scenario must already exist and know
    // its scoring mode when its rules are created.
    if (PointsBased()) Describe(this, "- %.0f points per collision", double(m_fAmount));
    else Describe(this, "- %.1f sec per collision", double(m_fAmount));
  }
  static ScenarioRuleC* CreateRule(u32 id) { return new ScenarioRuleDamageMonitorC(id); }
  ScenarioRuleTypeE GetRuleType() override { return SCN_RULE_PENALTY; }
  void Reset() override {}
  void ProcessEventBased(_VeltraEvent_t* e) override {
    RaceEventCollision c;
    std::memcpy(&c, EQPayload(e), sizeof c);
    if (!scn::CollisionInvolvesHuman(c.kind, EQCarFromSlot(c.car), EQCarFromSlot(c.other))) return;
    // Contacts at or below the threshold cost nothing; writing it as a negated comparison also
    // drops a NaN magnitude.
    if (!(c.magnitude > m_fThreshold)) return;
    char text[40];
    if (PointsBased()) {
      // The sign depends on the scoring mode: points are taken away, so the amount is negative,
      // while a timed run gets seconds added, so it is positive.
      Penalty(-m_fAmount);
      std::snprintf(text, sizeof text, "Damage (-%.0f pts)", double(m_fAmount));
      Hud(text, -s32(m_fAmount));
    } else {
      Penalty(m_fAmount);
      std::snprintf(text, sizeof text, "Damage (+%.1f sec)", double(m_fAmount));
      // The text keeps the fraction but the amount is cut to whole units: 2.5 shows as +2.5 sec
      // and is passed as 2.
      Hud(text, s32(m_fAmount));
    }
    SZHudMgr_HintPenalty();
  }
  f32 m_fAmount = 0.0f, m_fThreshold = 0.0f;
};

class ScenarioRuleDistanceC : public ScenarioRuleC {
 public:
  explicit ScenarioRuleDistanceC(u32 id) : ScenarioRuleC(SCN_POLLED) {
    modesdb::Run(kSqlDistance, &m_fEnd, s32(id));
    const s32 start = SZScn_pObj ? SZScn_pObj->GetStartLap() : 0;
    // The end value counts from the start of the race, not of the scenario, so the start lap comes
    // off: an end of 10 with a start lap of 7 is described as 3 laps.
    const f32 laps = m_fEnd - f32(start);
    // Converting a negative or too large float to unsigned is undefined, so such values, and NaN,
    // become 0. A fraction is dropped.
    Describe(this, "%u laps to complete", unsigned(laps > 0.0f && laps < 4.0e9f ? u32(laps) : 0u));
    Reset();
  }
  static ScenarioRuleC* CreateRule(u32 id) { return new ScenarioRuleDistanceC(id); }
  ScenarioRuleTypeE GetRuleType() override { return SCN_RULE_LENGTH; }
  void Reset() override {
    m_fCompleted = 0.0f;
    SetScenarioLenString(0.0f);
  }
  void Process() override {
    const Car_t* p = Player();
    // Without a player car the progress counts as 0, so a positive end value is not reached.
    m_fCompleted = p ? RMOGetAmtRaceCompleted(p->iCarIndex) : 0.0f;
    if (m_fCompleted >= m_fEnd) Finish();
    else SetScenarioLenString(m_fCompleted);
  }
  void SetScenarioLenString(f32 completed) {
    // The 7 is the size of the scenario's length text, six characters and the terminator, and must
    // follow that array if it changes.
    if (SZScn_pObj) scn::FormatDistanceText(completed, m_fEnd, SZScn_pObj->LengthText(), 7);
  }
  f32 m_fEnd = 0.0f, m_fCompleted = 0.0f;
};

class ScenarioRuleMercyC : public ScenarioRuleC {
 public:
  explicit ScenarioRuleMercyC(u32 id) : ScenarioRuleC(SCN_POLLED) {
    modesdb::Run(kSqlMercy, &m_iPlace, s32(id));
    m_iPlace = s16(m_iPlace);
    Describe(this, "Fall below %d%s place", int(m_iPlace), scn::OrdinalSuffix(m_iPlace));
  }
  static ScenarioRuleC* CreateRule(u32 id) { return new ScenarioRuleMercyC(id); }
  ScenarioRuleTypeE GetRuleType() override { return SCN_RULE_END; }
  void Reset() override {}
  void Process() override {
    const Car_t* p = Player();
    if (!p) return;
    s32 place = 0;
    // Positions are numbered from 0 and places from 1; the search stops at the first match, and
    // place stays 0 if the player is not in the order.
    for (s32 i = 0; i < CAR_MAX && !place; ++i)
      if (RMOGetCarByPosition(i) == p) place = i + 1;
    // The second test keeps an unplaced player from failing when the limit is 0 or negative.
    if (place >= m_iPlace && place > 0) Fail("Out Of Contention");
  }
  s32 m_iPlace = 0;
};

class ScenarioRulePassingAwardC : public ScenarioRuleC {
 public:
  explicit ScenarioRulePassingAwardC(u32 id) : ScenarioRuleC(EQ_Passing) {
    modesdb::Run(kSqlPassAward, &m_iPoints, s32(id));
    // Keeps the low byte, so the award lies in 0..255; a stored 260 would count as 4.
    m_iPoints = u8(m_iPoints);
    Describe(this, "+ %u points for each car passed", unsigned(m_iPoints));
  }
  static ScenarioRuleC* CreateRule(u32 id) { return new ScenarioRulePassingAwardC(id); }
  ScenarioRuleTypeE GetRuleType() override { return SCN_RULE_AWARD; }
  void Reset() override {}
  void ProcessEventBased(_VeltraEvent_t* e) override {
    // The event names two cars: the slot at offset 0 earns the award here, and the one at offset 4
    // is charged by the passing penalty rule. One pass between two human cars therefore triggers
    // both rules if both are present.
    if (!scn::CarIsHumanPlayer(PayloadCar(e, 0))) return;
    Bonus(f32(m_iPoints));
    char text[40];
    std::snprintf(text, sizeof text, "Passing (+%u pts)", unsigned(m_iPoints));
    Hud(text, m_iPoints);
  }
  s32 m_iPoints = 0;
};

class ScenarioRuleRecklessDrivingC : public ScenarioRuleC {
 public:
  explicit ScenarioRuleRecklessDrivingC(u32) : ScenarioRuleC(SCN_POLLED) { SetDescription("Reckless driving"); }
  static ScenarioRuleC* CreateRule(u32 id) { return new ScenarioRuleRecklessDrivingC(id); }
  ScenarioRuleTypeE GetRuleType() override { return SCN_RULE_END; }
  void Reset() override {}
  void Process() override {
    // Looks at the whole field, so an AI car can end the scenario as well as the player. A human
    // car is judged by its wrong-way flag, an AI car by its race monitor state; the pace car and
    // cars with no driver assigned are passed over.
    const s32 n = GameGetNumCars();
    for (s32 i = 0; i < n && i < CAR_MAX; ++i) {
      Car_t* c = CarGetByIndex(i);
      if (!c || c == CarPace) continue;
      bool reckless = false;
      if (scn::CarIsHumanPlayer(c)) {
        reckless = c->pPlayerInfo && c->pPlayerInfo->aFlags[RL_PI_WRONG_WAY];
      } else if (c->cPlayerIndex == CAR_PLAYER_AI) {
        const s32 s = RMOGetCarState(i);
        reckless = s == 9 || s == 10 || s == 11;
      }
      if (reckless) {
        // The first failing car ends it; a second would finish it again.
        Fail("Failed - Reckless Driving");
        return;
      }
    }
  }
};

class ScenarioRuleStayOnTrackC : public ScenarioRuleC {
 public:
  explicit ScenarioRuleStayOnTrackC(u32) : ScenarioRuleC(SCN_POLLED) {
    SetDescription("Leaving the racing surface");
  }
  static ScenarioRuleC* CreateRule(u32 id) { return new ScenarioRuleStayOnTrackC(id); }
  ScenarioRuleTypeE GetRuleType() override { return SCN_RULE_END; }
  void Reset() override {}
  void Process() override {
    const Car_t* p = Player();
    // There is no grace period: a single poll off the road ends the scenario, unlike the off-track
    // penalty, which waits out an interval.
    if (p && !RMOGetCarIsOnRoad(p->iCarIndex)) Fail("Failed - Left Racing Surface");
  }
};

class ScenarioRulePassingPenaltyC : public ScenarioRuleC {
 public:
  explicit ScenarioRulePassingPenaltyC(u32 id) : ScenarioRuleC(EQ_Passing) {
    modesdb::Run(kSqlPassPenalty, &m_iPoints, s32(id));
    m_iPoints = u8(m_iPoints);
    Describe(this, "- %u points for getting passed", unsigned(m_iPoints));
  }
  static ScenarioRuleC* CreateRule(u32 id) { return new ScenarioRulePassingPenaltyC(id); }
  ScenarioRuleTypeE GetRuleType() override { return SCN_RULE_PENALTY; }
  void Reset() override {}
  void ProcessEventBased(_VeltraEvent_t* e) override {
    // Offset 4 holds the car that was overtaken; offset 0 holds the one the passing award looks
    // at.
    if (!scn::CarIsHumanPlayer(PayloadCar(e, 4))) return;
    Penalty(-f32(m_iPoints));
    char text[40];
    std::snprintf(text, sizeof text, "Passing (-%u pts)", unsigned(m_iPoints));
    Hud(text, -m_iPoints);
    SZHudMgr_HintPenalty();
  }
  s32 m_iPoints = 0;
};

class ScenarioRuleBlockingAwardC : public ScenarioRuleC {
 public:
  explicit ScenarioRuleBlockingAwardC(u32 id) : ScenarioRuleC(EQ_Scenario) {
    modesdb::Run(kSqlBlockAward, &m_iPoints, s32(id));
    m_iPoints = u8(m_iPoints);
    Describe(this, "+ %u points for each car blocked", unsigned(m_iPoints));
  }
  static ScenarioRuleC* CreateRule(u32 id) { return new ScenarioRuleBlockingAwardC(id); }
  ScenarioRuleTypeE GetRuleType() override { return SCN_RULE_AWARD; }
  void Reset() override {}
  void ProcessEventBased(_VeltraEvent_t* e) override {
    RaceEventScenario_T s;
    std::memcpy(&s, EQPayload(e), sizeof s);
    // Word 1 carries the result that the blocking-cars rule posted. That rule takes a car off the
    // track after a blocked result, so one spawned car earns this at most once.
    if (s32(s.word[1]) != SCN_BLOCK_BLOCKED) return;
    Bonus(f32(m_iPoints));
    char text[40];
    std::snprintf(text, sizeof text, "Blocking (+%u pts)", unsigned(m_iPoints));
    Hud(text, m_iPoints);
  }
  s32 m_iPoints = 0;
};

class ScenarioRuleTimeLimitC : public ScenarioRuleC {
 public:
  explicit ScenarioRuleTimeLimitC(u32 id) : ScenarioRuleC(SCN_POLLED) {
    modesdb::Run(kSqlTimeLimit, &m_fLimit, s32(id));
    Describe(this, "%3.0f seconds to complete", double(m_fLimit));
    Reset();
  }
  static ScenarioRuleC* CreateRule(u32 id) { return new ScenarioRuleTimeLimitC(id); }
  ScenarioRuleTypeE GetRuleType() override { return SCN_RULE_LENGTH; }
  void Reset() override { SetScenarioLenString(0.0f); }
  void Process() override {
    // Measured from the scenario's own start time, so race time before the start does not count.
    // With no scenario the start is taken as 0.
    const f32 elapsed = scn::Now() - (SZScn_pObj ? SZScn_pObj->GetStartTime() : 0.0f);
    // Running out of time is the normal end here, so it finishes instead of failing.
    if (elapsed > m_fLimit) Finish();
    else SetScenarioLenString(elapsed);
  }
  void SetScenarioLenString(f32 elapsed) {
    // Counts down: with a limit of 60 and 45.5 seconds elapsed, 14.5 goes to the formatter. The
    // clamp below keeps a negative value out of the text.
    const f32 left = m_fLimit - elapsed;
    if (SZScn_pObj) scn::FormatTimeLimitText(left > 0.0f ? left : 0.0f, SZScn_pObj->LengthText(), 7);
  }
  f32 m_fLimit = 0.0f;
};

class ScenarioRuleBlockingPenaltyC : public ScenarioRuleC {
 public:
  explicit ScenarioRuleBlockingPenaltyC(u32 id) : ScenarioRuleC(EQ_Scenario) {
    modesdb::Run(kSqlBlockPenalty, &m_iPoints, s32(id));
    m_iPoints = u8(m_iPoints);
    Describe(this, "- %u points for each car not blocked", unsigned(m_iPoints));
  }
  static ScenarioRuleC* CreateRule(u32 id) { return new ScenarioRuleBlockingPenaltyC(id); }
  ScenarioRuleTypeE GetRuleType() override { return SCN_RULE_PENALTY; }
  void Reset() override {}
  void ProcessEventBased(_VeltraEvent_t* e) override {
    RaceEventScenario_T s;
    std::memcpy(&s, EQPayload(e), sizeof s);
    // Only a car that got by costs points. A car reported as lost matches neither this rule nor
    // the blocking award.
    if (s32(s.word[1]) != SCN_BLOCK_PASSED) return;
    Penalty(-f32(m_iPoints));
    char text[40];
    std::snprintf(text, sizeof text, "Blocking (-%u pts)", unsigned(m_iPoints));
    Hud(text, -m_iPoints);
    SZHudMgr_HintPenalty();
  }
  s32 m_iPoints = 0;
};

s32 RespectAmount(const _VeltraEvent_t* e) {
  RaceEventRespectChange_T r;
  std::memcpy(&r, EQPayload(e), sizeof r);
  // Each step of rating is worth two points: 50 to 53 gives 6, 50 to 48 gives -4. Widening both
  // ratings before subtracting keeps a drop negative even if the fields are unsigned. The sign
  // decides between the award and penalty rules, and no change triggers neither.
  return 2 * (s32(r.newRating) - s32(r.oldRating));
}

class ScenarioRuleDraftingPenaltyC : public ScenarioRuleC {
 public:
  explicit ScenarioRuleDraftingPenaltyC(u32 id) : ScenarioRuleC(EQ_RespectChange) {
    s32 points = 0;
    // Points are read into a full s32 because the query writes one, then narrowed to a byte for
    // the parameter block.
    modesdb::Run(kSqlDraftPenalty, &points, &m_sParams.fInterval, &m_sParams.fFactor, s32(id));
    m_sParams.uPoints = u8(points);
    SetDescription("Lose points when out of draft");
    Reset();
  }
  static ScenarioRuleC* CreateRule(u32 id) { return new ScenarioRuleDraftingPenaltyC(id); }
  ScenarioRuleTypeE GetRuleType() override { return SCN_RULE_PENALTY; }
  // The interval and factor are applied by the shared-draft code, not here, so they are handed
  // over again at each reset. The constructor calls this last, once the parameters are loaded.
  void Reset() override { ShareDraftSetPenaltyConstants(&m_sParams); }
  void ProcessEventBased(_VeltraEvent_t* e) override {
    const s32 amount = RespectAmount(e);
    if (amount >= 0) return;
    // The amount is already negative, so it is passed on unchanged, and the %i below prints its
    // own minus sign.
    Penalty(f32(amount));
    char text[40];
    std::snprintf(text, sizeof text, "Sharing (%i pts)", amount);
    Hud(text, amount);
  }
  ShareDraftPenaltyParams_t m_sParams{};
};

class ScenarioRuleDraftingAwardC : public ScenarioRuleC {
 public:
  explicit ScenarioRuleDraftingAwardC(u32 id) : ScenarioRuleC(EQ_RespectChange) {
    s32 points = 0;
    modesdb::Run(kSqlDraftAward, &m_sParams.fMinDraft, &points, &m_sParams.fInterval, s32(id));
    m_sParams.uPoints = u8(points);
    SetDescription("Gain points by sharing draft");
    Reset();
  }
  static ScenarioRuleC* CreateRule(u32 id) { return new ScenarioRuleDraftingAwardC(id); }
  ScenarioRuleTypeE GetRuleType() override { return SCN_RULE_AWARD; }
  // Mirrors the penalty rule: the draft code does the measuring with these constants, and this
  // class only converts the rating changes it reports.
  void Reset() override { ShareDraftSetBonusConstants(&m_sParams); }
  void ProcessEventBased(_VeltraEvent_t* e) override {
    const s32 amount = RespectAmount(e);
    if (amount <= 0) return;
    Bonus(f32(amount));
    char text[40];
    std::snprintf(text, sizeof text, "Sharing (+%i pts)", amount);
    Hud(text, amount);
  }
  ShareDraftBonusParams_t m_sParams{};
};

class ScenarioRuleMinTimeC : public ScenarioRuleC {
 public:
  explicit ScenarioRuleMinTimeC(u32 id) : ScenarioRuleC(SCN_POLLED) {
    modesdb::Run(kSqlMinTime, &m_fLimit, s32(id));
    Describe(this, "Time exceeds %.3f seconds", double(m_fLimit));
  }
  static ScenarioRuleC* CreateRule(u32 id) { return new ScenarioRuleMinTimeC(id); }
  ScenarioRuleTypeE GetRuleType() override { return SCN_RULE_END; }
  void Reset() override {}
  void Process() override {
    // In spite of the class name this is an upper limit, and reaching it exactly already fails:
    // with a limit of 30, a time of 30.0 ends the run.
    if (Scn() && Scn()->GetTime() >= m_fLimit) Fail("Failed - Trial Time Exceeded Limit");
  }
  f32 m_fLimit = 0.0f;
};

class ScenarioRuleOffTrackPenaltyC : public ScenarioRuleC {
 public:
  explicit ScenarioRuleOffTrackPenaltyC(u32 id) : ScenarioRuleC(SCN_POLLED) {
    modesdb::Run(kSqlOffTrack, &m_fInterval, &m_iAmount, s32(id));
    m_iAmount = u8(m_iAmount);
    Describe(this, "- %u points every %1.1f seconds off track", unsigned(m_iAmount), double(m_fInterval));
    Reset();
  }
  static ScenarioRuleC* CreateRule(u32 id) { return new ScenarioRuleOffTrackPenaltyC(id); }
  ScenarioRuleTypeE GetRuleType() override { return SCN_RULE_PENALTY; }
  void Reset() override { m_fNext = -1.0f; }
  void Process() override {
    const Car_t* p = Player();
    if (!p) return;
    // The flag is turned round, since the monitor reports being on the road and OffTrackStep wants
    // being off it.
    const u8 off = RMOGetCarIsOnRoad(p->iCarIndex) ? 0 : 1;
    // m_fNext carries the running timer from one poll to the next; this returns 1 just in the poll
    // where a full interval has passed.
    if (!scn::OffTrackStep(off, scn::Now(), m_fInterval, &m_fNext)) return;
    char text[40];
    if (PointsBased()) {
      // Points are deducted as a negative amount, while in a timed run the same number is added as
      // seconds.
      Penalty(-f32(m_iAmount));
      std::snprintf(text, sizeof text, "Off track (-%u pts)", unsigned(m_iAmount));
      Hud(text, -m_iAmount);
    } else {
      Penalty(f32(m_iAmount));
      std::snprintf(text, sizeof text, "Off track (+%u.0 sec)", unsigned(m_iAmount));
      Hud(text, m_iAmount);
    }
    SZHudMgr_HintPenalty();
  }
  f32 m_fInterval = 0.0f, m_fNext = -1.0f;
  s32 m_iAmount = 0;
};

class ScenarioRuleMinSpeedC : public ScenarioRuleC {
 public:
  explicit ScenarioRuleMinSpeedC(u32 id) : ScenarioRuleC(SCN_POLLED) {
    modesdb::Run(kSqlMinSpeed, &m_fMph, s32(id));
    Describe(this, "Fall below %.0f MPH", double(m_fMph));
  }
  static ScenarioRuleC* CreateRule(u32 id) { return new ScenarioRuleMinSpeedC(id); }
  ScenarioRuleTypeE GetRuleType() override { return SCN_RULE_END; }
  void Reset() override {}
  void Process() override {
    const Car_t* p = Player();
    // 0.6818182 is 3600 / 5280, feet per second to miles per hour: 88 ft/s is 60 MPH. With a limit
    // of 60, 87 ft/s gives about 59.3 and fails at once, as does standing still.
    if (p && p->pPhysics && p->pPhysics->fSpeed * 0.6818182f < m_fMph) Fail("Below Minimum Speed!");
  }
  f32 m_fMph = 0.0f;
};

// ---- blocking cars ----------------------------------------------------------------------
struct ScRuleBCActiveCarInfo_t {
  Car_t* car = nullptr;
  // 0.0 means the block timer has not started.
  f32 blockStart = 0.0f;
  u8 active = 0;
  // A passed car stays in the active list until it is out of sight, so it can have both flags set.
  u8 passed = 0;
  s32 lastResult = SCN_BLOCK_PASSED;
  // Links entries of the rule's fixed array; the list allocates nothing.
  ScRuleBCActiveCarInfo_t* next = nullptr;
};

// The player's cameras stand for a fixed cone: apex 20 ft behind the car on
// its axis, 35 degrees either side of straight ahead.
bool InPlayerView(const Car_t* player, const Car_t* c) {
  if (!player || !c || !player->pPhysObj || !c->pPhysObj) return false;
  const PhysObj_t* p = player->pPhysObj;
  const f32 ax = p->vPosition.vx - p->vYAxis.vx * 20.0f, ay = p->vPosition.vy - p->vYAxis.vy * 20.0f,
            az = p->vPosition.vz - p->vYAxis.vz * 20.0f;
  const f32 vx = c->pPhysObj->vPosition.vx - ax, vy = c->pPhysObj->vPosition.vy - ay,
            vz = c->pPhysObj->vPosition.vz - az;
  const f32 len = std::sqrt(vx * vx + vy * vy + vz * vz);
  // The car sits exactly on the apex, so there is no direction to measure and the division below
  // must be avoided.
  if (!(len > 0.0f)) return true;
  // A dot product over the distance gives the cosine only while vYAxis has unit length. A car 100
  // ft ahead and 90 ft aside is 120 ft and 90 ft from the apex: 120 / 150 = 0.8, below the limit,
  // so it is out of view. At 70 ft aside the result is about 0.86, in view.
  const f32 cosAngle = (vx * p->vYAxis.vx + vy * p->vYAxis.vy + vz * p->vYAxis.vz) / len;
  return cosAngle >= 0.81915206f;  // cos 35 degrees
}

// Keeps a stream of AI cars coming up behind the player. Each leaves the pool through
// SpawnNewAICar, is followed in Process and ends as lost, passed or blocked; ExpungeCar then hides
// it at its pit stall, ready to be used again. m_uActive counts the whole list, including the
// m_uPassed cars that have gone by but are still on the track.
class ScenarioRuleBlockingCarsC : public ScenarioRuleC {
 public:
  explicit ScenarioRuleBlockingCarsC(u32 id) : ScenarioRuleC(SCN_POLLED) {
    modesdb::Run(kSqlBlockCars1, &m_fSpawnInterval, &m_fPassedDist, &m_fTimerDist, &m_fSpawnDist, &m_fBlockTime,
                 s32(id));
    modesdb::Run(kSqlBlockCars2, &m_fMaxCars, &m_fLostDist, &m_fSpeedMargin, &m_fLookAhead, &m_fSpeedOffset, s32(id));
    // The margin is stored in MPH but compared with track speeds in feet per second: 10 becomes
    // about 14.67.
    m_fSpeedMargin *= 1.4666667f;
    modesdb::Run(kSqlLapTime, &m_fLapTime, s32(TrackGetTrackPhysicalID()));
    // One entry per scenario car: entry i is race car slot i.
    const ScenarioCarMgrC* mgr = SZScn_pObj ? SZScn_pObj->GetCarMgr() : nullptr;
    // The car manager must exist before the rules are created; without it there are no entries and
    // nothing is ever spawned.
    m_uNumEntries = u32(mgr ? mgr->m_iNumCars : 0);
    if (m_uNumEntries > u32(CAR_MAX)) m_uNumEntries = u32(CAR_MAX);
    Reset();
  }
  static ScenarioRuleC* CreateRule(u32 id) { return new ScenarioRuleBlockingCarsC(id); }
  ScenarioRuleTypeE GetRuleType() override { return SCN_RULE_BLOCKING; }

  void Reset() override {
    // Starting the clock now makes the first car wait a full spawn interval.
    m_fLastSpawn = scn::Now();
    m_uPassed = 0;
    m_uNextFree = 1;
    m_uActive = 0;
    for (u32 i = 0; i < m_uNumEntries; ++i) ResetCarData(i);
    SZBlockArrowClearAllBlockees();
    // Entries are wiped and the head cleared together; a head left behind would point at entries
    // no longer marked active.
    m_pHead = nullptr;
  }

  void Process() override {
    Car_t* player = Player();
    const f32 now = scn::Now();
    // Arrows are rebuilt on each poll, so a car that has left needs no removal of its own.
    SZBlockArrowClearAllBlockees();
    SZBlockArrowSetPlayerCar(player);
    if (!player) return;
    const f32 feet = 5280.0f * TrackGetTrackLength();
    const f32 playerSpeed = RMOGetCarTrackSpeed(player->iCarIndex);
    ScRuleBCActiveCarInfo_t* e = m_pHead;
    while (e) {
      // Taken before the entry is judged, because ExpungeCar clears its next pointer.
      ScRuleBCActiveCarInfo_t* next = e->next;
      Car_t* c = e->car;
      // A share of a lap turned into feet: 0.01 on a 1.5 mile track (7920 ft) is 79.2 ft. Positive
      // means the car is behind the player, and the value shrinks as it closes in.
      const f32 d = RMOTrafficGetRelativeDistBruteForce(u8(c->iCarIndex), u8(player->iCarIndex)) * feet;
      bool stays = true;
      u8 blocking = 0;
      if (e->passed) {
        // A passed car is ahead, so its distance is negative and needs fabs. Both tests must hold
        // before it goes, so that it does not vanish in front of the player.
        if (!InPlayerView(player, c) && std::fabs(d) > m_fLostDist) {
          ExpungeCar(e);
          stays = false;
        }
      } else if (d > m_fLostDist) {
        // Posted before ExpungeCar puts the entry back in the pool.
        Post(e, SCN_BLOCK_LOST);
        ExpungeCar(e);
        stays = false;
      } else if (d < m_fPassedDist) {
        Post(e, SCN_BLOCK_PASSED);
        // Set once, so the pass is reported once. The car becomes a ghost without collisions and
        // stays in the list until the branch above removes it.
        e->passed = 1;
        CarObjSetGhost(c, 1);
        RMOSetCarCollidable(c->iCarIndex, 0);
        ++m_uPassed;
      } else if (!(RMOGetCarTrackSpeed(c->iCarIndex) - m_fSpeedMargin > playerSpeed)) {
        // Starts the timer once, when the car comes within range. Dropping back or speeding up
        // later does not clear it, so the clock runs on, but the result is only given in a poll
        // where the speed test holds.
        if (e->blockStart == 0.0f && d < m_fTimerDist) e->blockStart = now;
        if (e->blockStart != 0.0f) {
          blocking = 1;
          if (now - e->blockStart > m_fBlockTime) {
            Post(e, SCN_BLOCK_BLOCKED);
            ExpungeCar(e);
            stays = false;
          }
        }
      }
      if (stays && !e->passed) SZBlockArrowAddBlockee(c, blocking);
      e = next;
    }
    if (now > m_fLastSpawn + m_fSpawnInterval) {
      // Restarted even when the field is full, so the next try is a whole interval away.
      m_fLastSpawn = now;
      // Passed cars do not take up a place: with 4 in the list, 1 of them passed, and a maximum of
      // 4, the count is 3 and another car may come.
      if (f32(m_uActive) - f32(m_uPassed) < m_fMaxCars) SpawnNewAICar();
    }
  }

  u32 ActiveCars() const { return m_uActive; }
  u32 PassedCars() const { return m_uPassed; }

 private:
  void ResetCarData(u32 i) {
    m_aEntries[i] = ScRuleBCActiveCarInfo_t{};
    // May be null for a slot without a car; GetNextFreeCar skips such entries.
    m_aEntries[i].car = CarGetByIndex(s32(i));
  }

  void Post(ScRuleBCActiveCarInfo_t* e, s32 result) {
    e->lastResult = result;
    RaceEventScenario_T s;
    // Word 0 is the car's slot and word 1 the result; the blocking award and penalty rules read
    // word 1.
    s.word[0] = EQCarToSlot(e->car);
    s.word[1] = u32(result);
    EQEnqueueEvent(sizeof s, EQ_Scenario, &s, 0);
  }

  void RemoveFromActiveList(ScRuleBCActiveCarInfo_t* e) {
    // Walks the links rather than the entries, so removing the head needs no special case. An
    // entry that is not in the list leaves the counts alone.
    for (ScRuleBCActiveCarInfo_t** p = &m_pHead; *p; p = &(*p)->next)
      if (*p == e) {
        *p = e->next;
        --m_uActive;
        // Relies on the passed flag still being set, so a caller must not clear it first.
        if (e->passed) --m_uPassed;
        return;
      }
  }
  void AddToActiveList(ScRuleBCActiveCarInfo_t* e) {
    // The entry must be off the list and not marked passed; adding it twice would make the list
    // loop, and m_uPassed is not adjusted here.
    e->next = m_pHead;
    m_pHead = e;
    e->active = 1;
    ++m_uActive;
  }

  void ExpungeCar(ScRuleBCActiveCarInfo_t* e) {
    // Must come before the flags are cleared, or the count of passed cars would never go down.
    RemoveFromActiveList(e);
    Car_t* car = e->car;
    e->active = e->passed = 0;
    e->blockStart = 0.0f;
    e->next = nullptr;
    if (car) {
      AICarTeleportToPitStall(car, 0, 0, 0);
      CarObjSetVisibility(car, 0);
    }
  }

  ScRuleBCActiveCarInfo_t* GetNextFreeCar() {
    const u32 n = m_uNumEntries;
    // Entry 0 is never handed out, so at least two entries are needed.
    if (n < 2) return nullptr;
    if (m_uNextFree < 1 || m_uNextFree >= n) m_uNextFree = 1;
    const u32 start = m_uNextFree;
    do {
      ScRuleBCActiveCarInfo_t* e = &m_aEntries[m_uNextFree];
      // Moves on before the test, so the next call starts after the car returned here. With 4
      // entries and a start at 3 the order is 3, 1, 2, and the loop ends on coming back to 3.
      m_uNextFree = m_uNextFree + 1 >= n ? 1 : m_uNextFree + 1;
      if (!e->active && e->car) return e;
    } while (m_uNextFree != start);
    // Every car is out: recycle the passed car farthest from the player.
    ScRuleBCActiveCarInfo_t* far = nullptr;
    // Squared distances are enough for a comparison; starting at -1 lets a car at distance 0 be
    // chosen.
    f32 best = -1.0f;
    const Car_t* p = Player();
    for (ScRuleBCActiveCarInfo_t* e = m_pHead; e; e = e->next) {
      if (!e->passed || !p || !p->pPhysObj || !e->car->pPhysObj) continue;
      const f32 dx = e->car->pPhysObj->vPosition.vx - p->pPhysObj->vPosition.vx;
      const f32 dy = e->car->pPhysObj->vPosition.vy - p->pPhysObj->vPosition.vy;
      const f32 dz = e->car->pPhysObj->vPosition.vz - p->pPhysObj->vPosition.vz;
      const f32 d2 = dx * dx + dy * dy + dz * dz;
      if (d2 > best) best = d2, far = e;
    }
    // Takes the car off the list before SpawnNewAICar wipes the entry, which would otherwise cut
    // off the cars linked behind it.
    if (far) ExpungeCar(far);
    return far;
  }

  // Finds the point m_fSpawnDist behind the given car along line type 1, index 0, as a share of
  // that line's length. It returns 0.0, the start of the line, when the track, the car's physics
  // or the nearest point is missing.
  f32 CalcSpawnLinePct(const Car_t* ref) {
    if (!ref || !ref->pPhysObj || !PTrack_pHdr) return 0.0f;
    const Vec3_t pos = {ref->pPhysObj->vPosition.vx, ref->pPhysObj->vPosition.vy, ref->pPhysObj->vPosition.vz};
    LineLocId_t at{};
    at.line.type = 1;
    at.line.index = 0;
    if (!LineNearestPoint(1, 0, &pos, &at.segment, &at.t)) return 0.0f;
    LineLocId_t back{};
    f32 travelled = 0.0f;
    // A negative distance travels backwards along the line.
    LineTravel(&at, -m_fSpawnDist, &back, &travelled);
    const f32 length = PtkGetLength(1, 0);
    if (!(length > 0.0f)) return 0.0f;
    f32 along = 0.0f;
    // Whole segments before the point plus the part of its own segment give the distance from the
    // line's start: 1600 ft on an 8000 ft line is 0.2.
    for (u32 s = 0; s < back.segment; ++s) along += PtkGetSegLength(1, 0, s);
    along += PtkGetPartialSegLength(1, 0, back.segment, back.t);
    const f32 f = along / length;
    return f < 0.0f ? 0.0f : f >= 1.0f ? f - 1.0f : f;
  }

  void PlaceCarOnTrack(ScRuleBCActiveCarInfo_t* e) {
    Car_t* player = Player();
    if (!player) return;
    Car_t* ref = player;
    // Starting at 0 leaves the player as the reference unless an unpassed car is behind. New cars
    // thus queue up behind the last one instead of landing on top of it.
    f32 most = 0.0f;
    for (ScRuleBCActiveCarInfo_t* a = m_pHead; a; a = a->next) {
      if (a->passed) continue;
      const f32 d = RMOTrafficGetRelativeDist(u8(a->car->iCarIndex), u8(player->iCarIndex));
      if (d > most) most = d, ref = a->car;
    }
    ScenarioCarStdPlacementT p;
    p.lineType = 1;
    p.lineIndex = 0;
    p.lapFraction = CalcSpawnLinePct(ref);
    p.aiState = 2;
    const AICarData_t* pd = AICarGetData(player);
    // How far the player is below the line speed, plus the tuning offset: 180 - 200 + 5 gives -15,
    // so the new car is slowed to suit a slow player.
    const f32 off = RMOGetCarTrackSpeed(player->iCarIndex) - (pd ? pd->Speed.fLineSpeed : 0.0f) + m_fSpeedOffset;
    // Positive offsets become 0, so the car is never sped up, and the floor of -128 keeps the
    // value within an s8.
    p.speedOffset = s8(s32(off < 0.0f ? (off > -128.0f ? off : -128.0f) : 0.0f));
    p.lateralOffset = 0;
    p.visible = 1;
    ScenarioCarMgrC* mgr = SZScn_pObj ? SZScn_pObj->GetCarMgr() : nullptr;
    ScenarioCarC* sc = mgr ? mgr->GetCar(e->car->iCarIndex) : nullptr;
    if (!sc) return;
    sc->m_pCar = e->car;
    sc->ResetPosition(&p);
    const s32 pi = player->iCarIndex, ci = e->car->iCarIndex;
    // A car whose lap share is larger than the player's is still finishing the lap before: player
    // at 0.02 and car at 0.97 gives -1, player at 0.50 and car at 0.45 gives 0. Comparing after
    // ResetPosition makes the new place count.
    const s32 lapOffset = RMOGetLapPctComplete(pi) < RMOGetLapPctComplete(ci) ? -1 : 0;
    sc->SimulateLaps(RMOGetLapNum(pi), lapOffset, m_fLapTime);
    // Undoes what a pass did to this car in an earlier use; ExpungeCar leaves both settings as
    // they were.
    CarObjSetGhost(e->car, 0);
    RMOSetCarCollidable(ci, 1);
    AIMSetMaxRacingSpeedToAvoidLookahead(m_fLookAhead);
  }

  void SpawnNewAICar() {
    ScRuleBCActiveCarInfo_t* e = GetNextFreeCar();
    if (!e) return;  // every car active and none passed
    Car_t* car = e->car;
    *e = ScRuleBCActiveCarInfo_t{};
    // The wipe above clears the timer and flags from the last use, so the car pointer is saved and
    // put back.
    e->car = car;
    // Placed before it is listed, so the car cannot be picked as its own reference.
    PlaceCarOnTrack(e);
    AddToActiveList(e);
  }

  f32 m_fSpawnInterval = 0.0f, m_fLastSpawn = 0.0f;
  u32 m_uActive = 0, m_uPassed = 0, m_uNextFree = 1;
  f32 m_fLapTime = 0.0f, m_fPassedDist = 0.0f, m_fTimerDist = 0.0f, m_fSpawnDist = 0.0f, m_fBlockTime = 0.0f;
  f32 m_fMaxCars = 0.0f, m_fLostDist = 0.0f, m_fSpeedMargin = 0.0f, m_fLookAhead = 0.0f, m_fSpeedOffset = 0.0f;
  ScRuleBCActiveCarInfo_t* m_pHead = nullptr;
  u32 m_uNumEntries = 0;
  ScRuleBCActiveCarInfo_t m_aEntries[CAR_MAX];
};
}  // namespace

// The data's rule type is the index into this table, so the order is part of the data format: 0 is
// the minimum-points rule, 3 the distance rule, 13 the blocking cars and 17 the drafting award. A
// new rule belongs at the end, with SCN_NUM_RULE_TYPES raised to match.
const ScenarioRuleMgrC::CreateRuleFuncT ScenarioRuleMgrC::s_aCreateRuleFunc[SCN_NUM_RULE_TYPES] = {
    ScenarioRuleMinPointsC::CreateRule,       ScenarioRuleDamageC::CreateRule,
    ScenarioRuleDamageMonitorC::CreateRule,   ScenarioRuleDistanceC::CreateRule,
    ScenarioRuleMercyC::CreateRule,           ScenarioRulePassingAwardC::CreateRule,
    ScenarioRuleRecklessDrivingC::CreateRule, ScenarioRuleStayOnTrackC::CreateRule,
    ScenarioRulePassingPenaltyC::CreateRule,  ScenarioRuleBlockingAwardC::CreateRule,
    ScenarioRuleTimeLimitC::CreateRule,       ScenarioRuleBlockingPenaltyC::CreateRule,
    ScenarioRuleDraftingPenaltyC::CreateRule, ScenarioRuleBlockingCarsC::CreateRule,
    ScenarioRuleMinTimeC::CreateRule,         ScenarioRuleOffTrackPenaltyC::CreateRule,
    ScenarioRuleMinSpeedC::CreateRule,        ScenarioRuleDraftingAwardC::CreateRule,
};

namespace scn {
void FormatTimeLimitText(f32 remaining, char* out, u32 room) {
  if (!out || room == 0) return;
  u16 h = 0, m = 0, s = 0, ms = 0;
  u8 neg = 0;
  UISUtils_ConvertTime(remaining, &h, &m, &s, &ms, &neg);
  // Hours are folded into the minutes, since the text has no place for them: 1 h 5 min counts as
  // 65 minutes.
  u32 minutes = u32(h) * 60u + m;
  // Caps the text at 999:59, which fills the six characters exactly.
  if (minutes > 999) minutes = 999, s = 59;  // the field holds six characters
  // From one minute up the text is minutes and seconds, so 135 gives 2:15; below that it is
  // seconds with two decimals, so 45.5 gives 45.50.
  if (minutes > 0) std::snprintf(out, room, "%u:%u", unsigned(minutes), unsigned(s));
  else if (remaining >= 10.0f) std::snprintf(out, room, "%2.2f", double(remaining));
  else std::snprintf(out, room, "%1.2f", double(remaining));
}

void FormatDistanceText(f32 completed, f32 end, char* out, u32 room) {
  if (!out || room == 0) return;
  auto lap = [](f32 v) {
    // Completed laps are cut to a whole number and 1 is added for the lap under way: 3.4 reads as
    // 4. Testing the range first keeps a huge value out of the s32 conversion.
    const s32 n = v > -99.0f && v < 99.0f ? s32(v) + 1 : v >= 99.0f ? 99 : -99;
    return n > 99 ? 99 : n;
  };
  std::snprintf(out, room, "%d/%d", int(lap(completed)), int(lap(end)));
}

const char* OrdinalSuffix(s32 n) {
  // The sign is dropped first because % keeps it in C++, and a negative last digit would match no
  // suffix.
  const s32 last2 = (n < 0 ? -n : n) % 100, last = last2 % 10;
  // 11 to 13 are exceptions to the last-digit rule, in later hundreds too: 21 gets st, but 11 and
  // 111 get th.
  if (last2 >= 11 && last2 <= 13) return "th";
  return last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
}

// One step of the off-track timer, where -1.0 in next means not running. With an interval of 2,
// leaving the road at 10.0 sets 12.0; a poll at 12.02 returns 1 and clears the timer, and the poll
// after that starts a new interval. Returning to the road throws away the time built up so far.
u8 OffTrackStep(u8 offRoad, f32 now, f32 interval, f32* next) {
  if (!offRoad) {
    *next = -1.0f;
    return 0;
  }
  if (*next == -1.0f) {
    *next = now + interval;
    return 0;
  }
  if (now > *next) {
    *next = -1.0f;
    return 1;
  }
  return 0;
}

u8 CarIsHumanPlayer(const Car_t* car) {
  // Two values mean no human, AI and none, so both are excluded; a null car also gives 0.
  return car && car->cPlayerIndex != CAR_PLAYER_AI && car->cPlayerIndex != CAR_PLAYER_NONE ? 1 : 0;
}

u8 CollisionInvolvesHuman(s32 kind, const Car_t* a, const Car_t* b) {
  // For kinds 0 and 1 only the first car is considered; kind 2 accepts a human in either place,
  // and other kinds never count.
  if (kind == 0 || kind == 1) return CarIsHumanPlayer(a);
  if (kind == 2) return CarIsHumanPlayer(a) || CarIsHumanPlayer(b) ? 1 : 0;
  return 0;
}
}  // namespace scn
