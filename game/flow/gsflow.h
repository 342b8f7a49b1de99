// The game's use of the flow framework: the flow manager with its fifteen
// groups and the base of every game flow module.
#pragma once
#include "Source/Common/FlowMan/flowman.h"
#include "game/flow/gsflowstages.h"

enum GSFlowGroupIdE : int {
  FG_MAIN = 0,
  FG_INTERFACE = 1,
  FG_RACE = 2,
  FG_QUICK_RACE = 3,
  FG_SEASON = 4,
  FG_CAREER = 5,
  FG_MEMORY_CARD = 6,
  FG_LIGHTNING = 7,
  FG_VICTORY_LANE = 8,
  FG_SPEED_ZONE = 9,
  FG_SIMULATION = 10,
  FG_PROLOGUE = 11,
  FG_BOOT = 12,
  FG_DRAVIN = 13,
  FG_AUTOSAVE = 14,
  FG_NUM_GROUPS = 15,
};

class GSFlowManagerC : public FlowManagerC {
 public:
  int GSGetNumGroups() override;
  // The group of that id on the default heap; null for an id above 14.
  FlowGroupC* GSCreateGroup(int groupId) override;
  void GSDestroyGroup(int groupId, FlowGroupC* group) override;
};

// The one flow manager of the program, built before any heap exists.
extern GSFlowManagerC flowManager;

// The game's own log lines (race set-ups, the test device's words),
// beside the flow log; nowhere until a receiver is set.
void GSSetLogFunc(FlowLogFuncT func);
void GSLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Base of every game flow module: music keeps playing between module starts,
// and the graphics pipe is idle before a component is shut down.
class GSFlowModuleC : public FlowModuleC {
 public:
  void GSPreModuleStart(FlowModuleC* module) override;
  void GSPostModuleStart(FlowModuleC* module) override;
  void GSPreModuleStop(FlowModuleC* module) override;
  void GSPostModuleStop(FlowModuleC* module) override;
};

// The five operations every game module class writes, in table order.
#define GS_FLOW_MODULE_OPERATIONS                                                  \
  u32 GSStart() override;                                                          \
  u32 GSStop() override;                                                           \
  const FlowModuleListEntryT* GSGetDependencyList() const override;                \
  const FlowModuleListEntryT* GSGetAntiDependencyList() const override;            \
  const char* GSGetModuleName() const override;

// Defines a module's instance and its name, dependency and anti-dependency
// getters; the class writes its own GSStart and GSStop.
#define GS_DEFINE_FLOW_MODULE(Class, Instance, Name, Deps, AntiDeps)                               \
  Class Instance;                                                                                  \
  const char* Class::GSGetModuleName() const { return Name; }                                      \
  const FlowModuleListEntryT* Class::GSGetDependencyList() const { return Deps; }                  \
  const FlowModuleListEntryT* Class::GSGetAntiDependencyList() const { return AntiDeps; }

// A module whose start and stop do nothing: it exists to be listed in stages
// and to pull in its dependencies.
#define GS_DEFINE_MARKER_FLOW_MODULE(Class, Instance, Name, Deps, AntiDeps) \
  GS_DEFINE_FLOW_MODULE(Class, Instance, Name, Deps, AntiDeps)             \
  u32 Class::GSStart() { return 1; }                                        \
  u32 Class::GSStop() { return 1; }

// One row of a group's stage-to-list map; a map ends with stage -1.
struct GSStageModuleListT {
  int eStageId;
  const FlowModuleListEntryT* pList;
};
// The stage's list, or null for a stage the map does not hold.
const FlowModuleListEntryT* GSFindStageModuleList(const GSStageModuleListT* map, int stage);

// True when the group's transition table lists the stage change. The
// framework never consults the table, so the groups call this on every
// change and log the ones it lacks.
bool GSTransitionListed(const FlowStageTransitionT* list, int from, int to);
void GSNoteUnlistedTransition(int groupId, const FlowStageTransitionT* list, int from, int to);
// At start-up: logs every stage change the game's code makes that its
// group's table lacks; returns how many.
u32 GSCheckQueuedTransitions(FlowManagerC& manager);
