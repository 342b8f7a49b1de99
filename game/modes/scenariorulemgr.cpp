// The scenario rule manager: creates a scenario's rules from the data, sorts
// them by kind, hands race events to the event rules (an observer at
// priority 3, after the AI and the replay recorder) and polls the others.
#include <cstdio>

#include "game/flow/gsflow.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/scenario.h"
#include "game/modes/scenariorules.h"

// Builds a scenario's rule objects from database rows, sorts them by kind and splits them by how
// they are driven. Rules tied to an observed event type go into per-type lists that Notify walks
// when an event arrives; the polled ones run from ProcessAllStandardRules. Both paths stop once
// the scenario reports itself finished. The rule array owns the rules and the per-type lists only
// borrow them, so the two must be built and dropped together.
ScenarioRuleMgrC* ScnRuleMgr_pObj = nullptr;
s32 ScenarioRuleMgrC::s_iInstances = 0;

namespace {
constexpr auto kSqlCount = modesdb::Tokenise("select count(*) into \x85 from 'PMRS' where 'DINS' = \x82");
constexpr auto kSqlRules = modesdb::Tokenise("declare \x8A cursor for select * from 'PMRS' where 'DINS' = \x82");
constexpr auto kSqlFetch = modesdb::Tokenise("fetch next \x8A 'LRNS' into \x82 and 'IRNS' into \x82");
constexpr u8 kPriority = 3;

bool Finished() { return SZScn_pObj && SZScn_pObj->IsFinished(); }
}  // namespace

ScenarioRuleC::ScenarioRuleC(EQEventType_e type) : m_eEventType(type) {}

void ScenarioRuleC::SetDescription(const char* text) {
  std::snprintf(m_szDescription, sizeof m_szDescription, "%s", text ? text : "");
}

ScenarioRuleMgrC::ScenarioRuleMgrC(s32 scenarioId) : m_iScenarioId(scenarioId) {
  // The order is fixed: OrganizeEventBased reads the array that CreateRules fills, and the
  // registration needs the event types it collects. A scenario with polled rules alone never
  // registers.
  CreateRules();
  OrganizeEventBased();
  ScnRuleMgr_pObj = this;
  ++s_iInstances;
  if (m_uNumEventTypes > 0) {
    SetEventList(m_aeEventTypes, m_uNumEventTypes);
    m_bRegistered = EQObserverRegister(this, kPriority) == 0 ? 1 : 0;
    if (!m_bRegistered)
      GSLog("scenario %d: the event queue refused the rule manager", int(scenarioId));
  }
}

ScenarioRuleMgrC::~ScenarioRuleMgrC() {
  for (u32 i = 0; i < m_uNumRules; ++i) delete m_ppRules[i];
  delete[] m_ppRules;
  if (m_bRegistered) EQObserverUnRegister(this);
  for (auto& list : m_appRuleLists) {
    delete[] list;
    list = nullptr;
  }
  if (ScnRuleMgr_pObj == this) ScnRuleMgr_pObj = nullptr;
  --s_iInstances;
}

void ScenarioRuleMgrC::CreateRules() {
  u32 rows = 0;
  modesdb::Run(kSqlCount, &rows, m_iScenarioId);
  if (rows == 0) return;
  m_ppRules = new ScenarioRuleC*[rows]();
  m_uNumRules = rows;
  u32 next = 0;
  {
    modesdb::Cursor cur(kSqlRules, m_iScenarioId);
    s32 type = -1, instance = 0;
    // The row bound keeps a cursor that yields more rows than were counted from writing past the
    // array.
    while (next < rows && cur.Fetch(kSqlFetch, &type, &instance)) {
      ScenarioRuleC* rule = type >= 0 && u32(type) < SCN_NUM_RULE_TYPES ? s_aCreateRuleFunc[type](u32(instance)) : nullptr;
      if (rule) m_ppRules[next++] = rule;
      else --m_uNumRules;  // a type without an entry creates nothing
    }
  }
  m_uNumRules = next;
  // By kind, ascending; rules of one kind keep the data's order.
  for (u32 i = 1; i < m_uNumRules; ++i) {
    ScenarioRuleC* r = m_ppRules[i];
    u32 j = i;
    // The strict comparison makes this insertion sort stable: kinds 2, 1, 2 become 1, 2, 2 with
    // the two 2s still in row order.
    for (; j > 0 && m_ppRules[j - 1]->GetRuleType() > r->GetRuleType(); --j) m_ppRules[j] = m_ppRules[j - 1];
    m_ppRules[j] = r;
  }
}

void ScenarioRuleMgrC::OrganizeEventBased() {
  m_uNumEventTypes = 0;
  for (u32& n : m_auRulesPerType) n = 0;
  for (u32 i = 0; i < m_uNumRules; ++i) {
    const u32 t = m_ppRules[i]->GetEventType();
    if (t >= EQ_NUM_OBSERVED_TYPES) continue;  // polled
    // Only the first rule of a type adds it to the event list: rules on types A, B, A give two
    // entries, with counts of 2 and 1.
    if (m_auRulesPerType[t]++ == 0) m_aeEventTypes[m_uNumEventTypes++] = EQEventType_e(t);
  }
  for (u32 t = 0; t < EQ_NUM_OBSERVED_TYPES; ++t)
    if (m_auRulesPerType[t]) m_appRuleLists[t] = new ScenarioRuleC*[m_auRulesPerType[t]];
  // Filling in array order keeps each per-type list sorted by kind too.
  u32 fill[EQ_NUM_OBSERVED_TYPES] = {};
  for (u32 i = 0; i < m_uNumRules; ++i) {
    const u32 t = m_ppRules[i]->GetEventType();
    if (t < EQ_NUM_OBSERVED_TYPES) m_appRuleLists[t][fill[t]++] = m_ppRules[i];
  }
}

void ScenarioRuleMgrC::Notify(_VeltraEvent_t* event) {
  if (!m_bActive || !event || event->type >= EQ_NUM_OBSERVED_TYPES) return;
  const u32 t = event->type;
  for (u32 i = 0; i < m_auRulesPerType[t]; ++i) {
    // Asked again before each rule, because the rule before it may have ended the scenario.
    if (Finished()) return;
    m_appRuleLists[t][i]->ProcessEventBased(event);
  }
}

void ScenarioRuleMgrC::ProcessAllStandardRules() {
  for (u32 i = 0; i < m_uNumRules; ++i) {
    if (m_ppRules[i]->GetEventType() != SCN_POLLED) continue;
    if (Finished()) return;
    m_ppRules[i]->Process();
  }
}

void ScenarioRuleMgrC::Reset() {
  for (u32 i = 0; i < m_uNumRules; ++i) m_ppRules[i]->Reset();
}

u32 ScenarioRuleMgrC::GetRuleDescriptions(ScenarioRuleTypeE kind, const char** out, u32 n) const {
  if (!out) return 0;
  // Slots without a match stay null: with room for 4 and 2 matching rules the caller gets two
  // texts, two nulls and a return of 2.
  for (u32 i = 0; i < n; ++i) out[i] = nullptr;
  u32 k = 0;
  for (u32 i = 0; i < m_uNumRules && k < n; ++i)
    if (m_ppRules[i]->GetRuleType() == kind) out[k++] = m_ppRules[i]->GetDescription();
  return k;
}
