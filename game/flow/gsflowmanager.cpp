// The game's flow manager and the flow-module base.
#include <cstdarg>
#include <cstdio>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/glib/glib.h"
#include "game/audio/music.h"
#include "game/flow/fggroups.h"

GSFlowManagerC flowManager;

namespace {
FlowLogFuncT g_gsLog = nullptr;
}  // namespace

void GSSetLogFunc(FlowLogFuncT func) { g_gsLog = func; }

bool GSTransitionListed(const FlowStageTransitionT* list, int from, int to) {
  for (const FlowStageTransitionT* t = list; t && t->eFromStageId != -1; ++t)
    if (t->eFromStageId == from && t->eToStageId == to) return true;
  return false;
}

void GSNoteUnlistedTransition(int groupId, const FlowStageTransitionT* list, int from, int to) {
  if (!GSTransitionListed(list, from, to))
    GSLog("flow: group %d stage change %d -> %d is not in its transition table", groupId, from, to);
}

void GSLog(const char* fmt, ...) {
  if (!g_gsLog) return;
  char line[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  g_gsLog(line);
}

int GSFlowManagerC::GSGetNumGroups() { return FG_NUM_GROUPS; }

namespace {
template <class G>
FlowGroupC* NewGroup() {
  return new (u32(0)) G();
}
}  // namespace

FlowGroupC* GSFlowManagerC::GSCreateGroup(int groupId) {
  switch (groupId) {
    case FG_MAIN: return NewGroup<FGMainC>();
    case FG_INTERFACE: return NewGroup<FGInterfaceC>();
    case FG_RACE: return NewGroup<FGRaceC>();
    case FG_QUICK_RACE: return NewGroup<FGQuickRaceC>();
    case FG_SEASON: return NewGroup<FGSeasonC>();
    case FG_CAREER: return NewGroup<FGCareerC>();
    case FG_MEMORY_CARD: return NewGroup<FGMemoryCardC>();
    case FG_LIGHTNING: return NewGroup<FGLightningC>();
    case FG_VICTORY_LANE: return NewGroup<FGVictoryLaneC>();
    case FG_SPEED_ZONE: return NewGroup<FGSpeedZoneC>();
    case FG_SIMULATION: return NewGroup<FGSimulationC>();
    case FG_PROLOGUE: return NewGroup<FGPrologueC>();
    case FG_BOOT: return NewGroup<FGBootC>();
    case FG_DRAVIN: return NewGroup<FGDravinC>();
    case FG_AUTOSAVE: return NewGroup<FGAutosaveC>();
    default: return nullptr;
  }
}

// The group came from the heap manager: destroy it, then give its block back.
void GSFlowManagerC::GSDestroyGroup(int, FlowGroupC* group) {
  if (!group) return;
  group->~FlowGroupC();
  MemFree(group);
}

void GSFlowModuleC::GSPreModuleStart(FlowModuleC*) { MusicProcess(); }
void GSFlowModuleC::GSPostModuleStart(FlowModuleC*) {}
void GSFlowModuleC::GSPreModuleStop(FlowModuleC*) {
  if (GlibIsActive()) GlibSyncFrame();
}
void GSFlowModuleC::GSPostModuleStop(FlowModuleC*) {}

const FlowModuleListEntryT* GSFindStageModuleList(const GSStageModuleListT* map, int stage) {
  for (const GSStageModuleListT* e = map; e->eStageId != -1; ++e)
    if (e->eStageId == stage) return e->pList;
  return nullptr;
}
