// Flow manager: group start and stop, the transition queue and the per-frame
// pass.
//
// [SECTION] module wrappers and list walks
// [SECTION] groups
// [SECTION] transitions and the per-frame pass
#include <cstdarg>
#include <cstdio>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/Memory/mem.h"

FlowLogFuncT FlowManagerC::s_pLogFunc = nullptr;

void FlowManagerC::Log(const char* fmt, ...) const {
  if (!s_pLogFunc) return;
  char line[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  s_pLogFunc(line);
}

// ---- [SECTION] module wrappers and list walks -------------------------------

// Every main-heap allocation made while a module starts or stops carries the
// module's name.
u32 FlowManagerC::RunLabelled(FlowModuleC* module, u32 (FlowModuleC::*step)(u8)) {
  MemPushGroupLabel(MEM_HEAP_MAIN);
  MemSetGroupLabel(MEM_HEAP_MAIN, module->GetName());
  u32 result = (module->*step)(u8(m_uVerboseFlags & 2));
  MemPopGroupLabel(MEM_HEAP_MAIN);
  return result;
}

u32 FlowManagerC::StartModule(FlowModuleC* module) { return RunLabelled(module, &FlowModuleC::Start); }
u32 FlowManagerC::StopModule(FlowModuleC* module) { return RunLabelled(module, &FlowModuleC::Stop); }

// Lists may be missing for a stage no code should enter; they walk as empty.
void FlowManagerC::PreStartModuleList(const FlowModuleListEntryT* list) {
  if (!list) return;
  for (const FlowModuleListEntryT* e = list; e->pModule; ++e) {
    PreStartModuleList(e->pModule->GetDependencyList());
    e->pModule->PreStart();
  }
}

u32 FlowManagerC::StartModuleList(const FlowModuleListEntryT* list) {
  u32 result = 1;
  if (!list) return result;
  for (const FlowModuleListEntryT* e = list; e->pModule; ++e) {
    StartModuleList(e->pModule->GetDependencyList());
    if (!e->pModule->IsStarted()) result = StartModule(e->pModule) == 1 ? 1 : 0;
  }
  return result;
}

// A module stops before the dependencies it relies on.
u32 FlowManagerC::StopModuleList(const FlowModuleListEntryT* list) {
  u32 result = 1;
  if (!list) return result;
  for (const FlowModuleListEntryT* e = list; e->pModule; ++e) {
    result = StopModule(e->pModule);
    StopModuleList(e->pModule->GetDependencyList());
  }
  return result;
}

// ---- [SECTION] groups --------------------------------------------------------

void FlowManagerC::Init() {
  FlowModuleC::LockModuleList(1);
  m_iNumGroups = GSGetNumGroups();
  if (m_iNumGroups > kMaxGroups) m_iNumGroups = kMaxGroups;
  if (m_iNumGroups < 0) m_iNumGroups = 0;
  m_iNumQueuedTransitions = 0;
  for (int id = 0; id < m_iNumGroups; ++id) {
    m_aGroupList[id] = GSCreateGroup(id);
    if (m_aGroupList[id]) m_aGroupList[id]->Init();
  }
  FlowModuleC::CheckDependencyLists();
  FlowModuleC::CheckAntiDependencyLists();
  m_bInitialized = 1;
}

void FlowManagerC::Shutdown() {
  for (int id = 0; id < kMaxGroups; ++id) {
    if (!m_aGroupList[id]) continue;
    GSDestroyGroup(id, m_aGroupList[id]);
    m_aGroupList[id] = nullptr;
  }
  m_bInitialized = 0;
  m_iNumGroups = 0;
  FlowModuleC::LockModuleList(0);
}

FlowGroupC* FlowManagerC::GetGroup(int groupId) const {
  if (groupId < 0 || groupId >= kMaxGroups) return nullptr;
  return m_aGroupList[groupId];
}

u8 FlowManagerC::StartGroup(int groupId, int stageId) {
  FlowGroupC* group = GetGroup(groupId);
  if (!group) return 0;
  // A second start would count the stage's modules twice.
  if (group->IsStarted()) return 0;
  group->Start(stageId);
  int stage = group->GetActiveStage();
  Log("flow: start group %d \"%s\" at stage %d \"%s\"", groupId, group->GetName(), stage,
      group->GetStageName(stage));
  const FlowModuleListEntryT* list = group->GetStageModuleList(stage);
  PreStartModuleList(list);
  return u8(StartModuleList(list));
}

u8 FlowManagerC::StopGroup(int groupId) {
  FlowGroupC* group = GetGroup(groupId);
  if (!group || !group->IsStarted()) return 0;
  int stage = group->GetActiveStage();
  Log("flow: stop group %d \"%s\" in stage %d \"%s\"", groupId, group->GetName(), stage,
      group->GetStageName(stage));
  group->Stop();
  return u8(StopModuleList(group->GetStageModuleList(stage)));
}

u8 FlowManagerC::IsGroupStarted(int groupId) const {
  FlowGroupC* group = GetGroup(groupId);
  return group ? group->IsStarted() : 0;
}

int FlowManagerC::GetActiveStage(int groupId) const {
  FlowGroupC* group = GetGroup(groupId);
  return group ? group->GetActiveStage() : -1;
}

// ---- [SECTION] transitions and the per-frame pass ------------------------------

u8 FlowManagerC::QueueTransition(int groupId, int newStageId) {
  FlowGroupC* group = GetGroup(groupId);
  if (!group) return 0;
  if (group->GetActiveStage() == newStageId) return 1;
  if (!group->IsStarted()) return 0;
  if (m_iNumQueuedTransitions >= kMaxQueuedTransitions) return 0;
  m_aTransitionList[m_iNumQueuedTransitions++] = {groupId, group->GetActiveStage(), newStageId};
  return 1;
}

int FlowManagerC::GetQueuedTransition(int groupId) const {
  for (int i = 0; i < m_iNumQueuedTransitions; ++i)
    if (m_aTransitionList[i].eGroupId == groupId) return m_aTransitionList[i].eToStageId;
  return -1;
}

u8 FlowManagerC::Transition(int groupId, int oldStage, int newStage) {
  FlowGroupC* group = GetGroup(groupId);
  Log("flow: group %d \"%s\" stage %d \"%s\" -> %d \"%s\"", groupId, group->GetName(), oldStage,
      group->GetStageName(oldStage), newStage, group->GetStageName(newStage));
  const FlowModuleListEntryT* oldList = group->GetStageModuleList(oldStage);
  const FlowModuleListEntryT* newList = group->GetStageModuleList(newStage);
  // Counting the new list before releasing the old keeps shared modules
  // running, and every stop happens before any start.
  PreStartModuleList(newList);
  StopModuleList(oldList);
  group->TransitionStart(newStage);
  StartModuleList(newList);
  u8 result = group->Transition(newStage);
  group->TransitionEnd(newStage);
  return result;
}

void FlowManagerC::Process() {
  // The count is read again after every entry: an entry queued during the
  // pass runs in this same pass.
  for (int i = 0; i < m_iNumQueuedTransitions; ++i) {
    const FlowQueuedTransitionT entry = m_aTransitionList[i];
    FlowGroupC* group = GetGroup(entry.eGroupId);
    // A group stopped since the entry was queued has released its stage's
    // modules already; performing the entry would release them again.
    if (!group || !group->IsStarted()) continue;
    // Leave from the stage the group is really in: an earlier entry for the
    // same group may have moved it since this one was queued.
    int from = group->GetActiveStage();
    if (from == entry.eToStageId) continue;
    Transition(entry.eGroupId, from, entry.eToStageId);
  }
  m_iNumQueuedTransitions = 0;
  for (int id = 0; id < m_iNumGroups; ++id) {
    FlowGroupC* group = m_aGroupList[id];
    if (group && group->IsStarted()) group->Process();
  }
}
