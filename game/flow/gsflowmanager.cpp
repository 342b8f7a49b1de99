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

int GSStageOf(int groupId) {
  return flowManager.IsGroupStarted(groupId) ? flowManager.GetActiveStage(groupId) : -1;
}

// ---- stage changes the groups' own code asks for ------------------------------
namespace {
struct QueuedChangeT {
  int group, from, to;
};
// Every change the groups (and the race group's callers) queue, from the
// stage they queue it in. The catalogue's tables are data; a change missing
// from them is logged at start-up and again whenever it happens.
constexpr QueuedChangeT kQueuedChanges[] = {
    {FG_MAIN, 0, 1},
    // Interface: its own steps, the race group's hand-overs, the modes' loads,
    // and the pause, resume, restart and end-of-race screens.
    {FG_INTERFACE, 3, 4}, {FG_INTERFACE, 4, 5}, {FG_INTERFACE, 5, 6}, {FG_INTERFACE, 6, 5}, {FG_INTERFACE, 5, 8},
    {FG_INTERFACE, 5, 9}, {FG_INTERFACE, 7, 8}, {FG_INTERFACE, 8, 10}, {FG_INTERFACE, 9, 14},
    {FG_INTERFACE, 15, 5}, {FG_INTERFACE, 16, 5}, {FG_INTERFACE, 14, 16}, {FG_INTERFACE, 10, 11},
    {FG_INTERFACE, 11, 12}, {FG_INTERFACE, 12, 11}, {FG_INTERFACE, 11, 10}, {FG_INTERFACE, 12, 10},
    {FG_INTERFACE, 13, 10}, {FG_INTERFACE, 10, 13}, {FG_INTERFACE, 11, 13}, {FG_INTERFACE, 12, 13},
    {FG_INTERFACE, 13, 11}, {FG_INTERFACE, 10, 15}, {FG_INTERFACE, 11, 15}, {FG_INTERFACE, 12, 15},
    {FG_INTERFACE, 13, 15}, {FG_INTERFACE, 11, 7}, {FG_INTERFACE, 13, 7},
    // Race: its own steps and the session ends.
    {FG_RACE, 17, 19}, {FG_RACE, 18, 17}, {FG_RACE, 19, 26}, {FG_RACE, 19, 27}, {FG_RACE, 19, 28},
    {FG_RACE, 21, 17}, {FG_RACE, 22, 17}, {FG_RACE, 27, 28}, {FG_RACE, 29, 30}, {FG_RACE, 42, 43},
    {FG_RACE, 49, 19}, {FG_RACE, 47, 18}, {FG_RACE, 45, 18},
    {FG_RACE, 48, 27}, {FG_RACE, 48, 28}, {FG_RACE, 48, 31}, {FG_RACE, 48, 32}, {FG_RACE, 48, 33},
    {FG_RACE, 48, 34}, {FG_RACE, 48, 35}, {FG_RACE, 48, 36}, {FG_RACE, 48, 37}, {FG_RACE, 48, 38},
    {FG_RACE, 48, 39},
    // Race: the weekend screen's sessions.
    {FG_RACE, 17, 28}, {FG_RACE, 28, 21}, {FG_RACE, 40, 21}, {FG_RACE, 40, 22},
    // Race: race logic's ends of the intro, the race and the post-race, and the
    // demo's end (a controller's button or a stopped leader, the intro too).
    {FG_RACE, 26, 27}, {FG_RACE, 26, 47}, {FG_RACE, 27, 47}, {FG_RACE, 28, 40}, {FG_RACE, 28, 47},
    {FG_RACE, 40, 23}, {FG_RACE, 40, 24}, {FG_RACE, 40, 25}, {FG_RACE, 40, 29}, {FG_RACE, 40, 41},
    {FG_RACE, 40, 47},
    // Race: the modes' results and the victory lane's end.
    {FG_RACE, 28, 24}, {FG_RACE, 43, 44},
    // Race: start in the celebration cuts it short to the post-race menu.
    {FG_RACE, 41, 24},
    // Race: the pause, its menu and the post-race menus.
    {FG_RACE, 27, 46}, {FG_RACE, 28, 46}, {FG_RACE, 31, 46}, {FG_RACE, 33, 46}, {FG_RACE, 35, 46},
    {FG_RACE, 36, 46}, {FG_RACE, 37, 46}, {FG_RACE, 38, 46}, {FG_RACE, 39, 46},
    {FG_RACE, 46, 47}, {FG_RACE, 46, 48}, {FG_RACE, 46, 49}, {FG_RACE, 17, 47}, {FG_RACE, 23, 47},
    {FG_RACE, 23, 49}, {FG_RACE, 24, 47}, {FG_RACE, 24, 49}, {FG_RACE, 25, 47}, {FG_RACE, 51, 47},
    {FG_RACE, 44, 45},
    {FG_QUICK_RACE, 66, 67}, {FG_QUICK_RACE, 67, 66},
    {FG_SEASON, 69, 70}, {FG_SEASON, 70, 71}, {FG_SEASON, 71, 70}, {FG_SEASON, 70, 73}, {FG_SEASON, 72, 73},
    {FG_CAREER, 74, 75}, {FG_CAREER, 75, 77}, {FG_CAREER, 77, 75}, {FG_CAREER, 75, 78},
    {FG_LIGHTNING, 52, 53}, {FG_LIGHTNING, 53, 56}, {FG_LIGHTNING, 53, 52}, {FG_LIGHTNING, 56, 52},
    {FG_LIGHTNING, 52, 58},
    {FG_VICTORY_LANE, 181, 182},
    {FG_SPEED_ZONE, 189, 191}, {FG_SPEED_ZONE, 191, 190}, {FG_SPEED_ZONE, 190, 189}, {FG_SPEED_ZONE, 189, 192},
    {FG_SIMULATION, 193, 194}, {FG_SIMULATION, 193, 196}, {FG_SIMULATION, 193, 197}, {FG_SIMULATION, 194, 195},
    {FG_SIMULATION, 195, 196}, {FG_SIMULATION, 195, 197}, {FG_SIMULATION, 197, 193},
    {FG_PROLOGUE, 59, 60}, {FG_PROLOGUE, 60, 61}, {FG_PROLOGUE, 62, 63}, {FG_PROLOGUE, 63, 64},
    {FG_DRAVIN, 199, 202}, {FG_DRAVIN, 200, 202}, {FG_DRAVIN, 201, 202}, {FG_DRAVIN, 202, 203},
    {FG_DRAVIN, 203, 202}, {FG_DRAVIN, 202, 204},
};
}  // namespace

u32 GSCheckQueuedTransitions(FlowManagerC& manager) {
  u32 missing = 0;
  for (const QueuedChangeT& c : kQueuedChanges) {
    FlowGroupC* g = manager.GetGroup(c.group);
    if (!g || GSTransitionListed(g->GSGetTransitionList(), c.from, c.to)) continue;
    GSLog("flow: group %d stage change %d -> %d, which the game makes, is not in its transition table", c.group,
          c.from, c.to);
    ++missing;
  }
  return missing;
}
