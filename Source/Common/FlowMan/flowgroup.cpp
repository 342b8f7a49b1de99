// Flow groups: stage bookkeeping of one state machine.
#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/Memory/mem.h"

// Tracks a group's current stage and labels its per-frame work and stage changes for the heaps.
// Init fetches the tables and counts entries up to the -1 terminators, and must precede Start(-1),
// which reads the default from the stage table. During a change, Transition must run before
// TransitionEnd, which overwrites the old stage.
void FlowGroupC::Init() {
  m_pStageList = GSGetStageList();
  m_pTransitionList = GSGetTransitionList();
  m_eTransitionStageId = -1;
  m_bInTransition = 0;
  m_iNumStages = 0;
  while (m_pStageList[m_iNumStages].eStageId != -1) ++m_iNumStages;
  m_iNumTransitions = 0;
  while (m_pTransitionList[m_iNumTransitions].eFromStageId != -1) ++m_iNumTransitions;
  m_bInitialized = 1;
}

u8 FlowGroupC::Start(int stage) {
  m_eActiveStageId = stage == -1 ? GetDefaultStage() : stage;
  m_bStarted = 1;
  return 1;
}

u8 FlowGroupC::Stop() {
  m_eActiveStageId = -1;
  m_bStarted = 0;
  return 1;
}

void FlowGroupC::Process() {
  MemSetGroupLabel(MEM_HEAP_ALL, GetName());
  GSProcess();
  MemSetGroupLabel(MEM_HEAP_ALL, nullptr);
}

void FlowGroupC::TransitionStart(int newStage) {
  // Runs before the flag is set, so GetActiveStage still reports the old stage inside the
  // callback.
  TransitionStartCallback(newStage);
  m_eTransitionStageId = newStage;
  m_bInTransition = 1;
}

u8 FlowGroupC::Transition(int newStage) {
  MemSetGroupLabel(MEM_HEAP_ALL, GetName());
  // The old stage is still in m_eActiveStageId here.
  u8 result = GSTransition(m_eActiveStageId, newStage);
  MemSetGroupLabel(MEM_HEAP_ALL, nullptr);
  return result;
}

void FlowGroupC::TransitionEnd(int newStage) {
  // Saved first because the callback runs after the new stage is in place.
  int old = m_eActiveStageId;
  m_eActiveStageId = newStage;
  m_eTransitionStageId = -1;
  m_bInTransition = 0;
  TransitionEndCallback(old);
}

const char* FlowGroupC::GetStageName(int stage) const {
  // Before Init the cached table is null, so the group is asked directly.
  const FlowStageT* list = m_pStageList ? m_pStageList : GSGetStageList();
  for (const FlowStageT* s = list; s->eStageId != -1; ++s)
    if (s->eStageId == stage) return s->eStageName;
  return "?";
}
