// The rules that judge a scenario run, and the rule manager that creates
// them from the data, hands race events to them and polls the others.
#pragma once
#include "game/race/eventobserver.h"
#include "game/race/eventqueue.h"
#include "platform/types.h"

struct Car_t;

enum ScenarioRuleTypeE : s32 {
  SCN_RULE_AWARD = 0,
  SCN_RULE_PENALTY = 1,
  SCN_RULE_LENGTH = 2,
  SCN_RULE_BLOCKING = 3,
  SCN_RULE_END = 4,
};
inline constexpr u32 SCN_NUM_RULE_TYPES = 18;
inline constexpr EQEventType_e SCN_POLLED = EQ_NoEvent;

class ScenarioRuleC {
 public:
  explicit ScenarioRuleC(EQEventType_e type);
  virtual ~ScenarioRuleC() = default;
  virtual void Reset() = 0;
  virtual void ProcessEventBased(_VeltraEvent_t*) {}
  virtual void Process() {}
  virtual ScenarioRuleTypeE GetRuleType() = 0;
  void SetDescription(const char* text);
  const char* GetDescription() const { return m_szDescription; }
  EQEventType_e GetEventType() const { return m_eEventType; }

 protected:
  EQEventType_e m_eEventType;
  char m_szDescription[40] = {};
};

class ScenarioRuleMgrC : public CEventObserver {
 public:
  explicit ScenarioRuleMgrC(s32 scenarioId);
  ~ScenarioRuleMgrC() override;
  ScenarioRuleMgrC(const ScenarioRuleMgrC&) = delete;
  ScenarioRuleMgrC& operator=(const ScenarioRuleMgrC&) = delete;

  void Notify(_VeltraEvent_t* event) override;
  void ProcessAllStandardRules();
  void Reset();
  u32 GetRuleDescriptions(ScenarioRuleTypeE kind, const char** out, u32 n) const;
  void SetActive(u8 on) { m_bActive = on; }
  u8 IsActive() const { return m_bActive; }
  u32 GetNumRules() const { return m_uNumRules; }
  ScenarioRuleC* GetRule(u32 i) const { return i < m_uNumRules ? m_ppRules[i] : nullptr; }
  u32 GetNumEventTypes() const { return m_uNumEventTypes; }
  EQEventType_e GetEventType(u32 i) const { return m_aeEventTypes[i]; }
  u8 IsRegistered() const { return m_bRegistered; }

  using CreateRuleFuncT = ScenarioRuleC* (*)(u32 instance);
  static const CreateRuleFuncT s_aCreateRuleFunc[SCN_NUM_RULE_TYPES];
  static s32 s_iInstances;

 private:
  void CreateRules();
  void OrganizeEventBased();

  s32 m_iScenarioId;
  u32 m_uNumRules = 0;
  ScenarioRuleC** m_ppRules = nullptr;
  u8 m_bActive = 0;
  u32 m_uNumEventTypes = 0;
  EQEventType_e m_aeEventTypes[EQ_NUM_OBSERVED_TYPES] = {};
  u32 m_auRulesPerType[EQ_NUM_OBSERVED_TYPES] = {};
  ScenarioRuleC** m_appRuleLists[EQ_NUM_OBSERVED_TYPES] = {};
  u8 m_bRegistered = 0;
};

// The current rule manager; null while no scenario is loaded.
extern ScenarioRuleMgrC* ScnRuleMgr_pObj;

// The blocking-cars rule's judgement of one car.
enum SCBlockingResultE : s32 { SCN_BLOCK_PASSED = 0, SCN_BLOCK_BLOCKED = 1, SCN_BLOCK_LOST = 2 };

namespace scn {
// Texts of the rules, bounded to their fields.
void FormatTimeLimitText(f32 remaining, char* out, u32 room);
void FormatDistanceText(f32 completed, f32 end, char* out, u32 room);
const char* OrdinalSuffix(s32 n);
// The off-track penalty clock: next is -1.0 while unarmed; answers 1 when a
// penalty is due this frame.
u8 OffTrackStep(u8 offRoad, f32 now, f32 interval, f32* next);
// A collision of this kind involving these cars counts for a human car.
u8 CollisionInvolvesHuman(s32 kind, const Car_t* a, const Car_t* b);
u8 CarIsHumanPlayer(const Car_t* car);
}  // namespace scn
