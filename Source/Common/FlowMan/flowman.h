// Flow framework: groups of stages, each stage a list of reference-counted
// flow modules, driven once per frame by the flow manager.
//
// A flow module wraps the start and stop of one component and names the
// modules it needs; a flow group is one state machine; the manager owns the
// groups, queues stage transitions and performs them at the start of the next
// Process. Everything here runs on the main thread.
#pragma once
#include "platform/types.h"

class FlowModuleC;
class FlowGroupC;

// One entry of a null-terminated module list (stage lists, dependency lists).
struct FlowModuleListEntryT {
  FlowModuleC* pModule;
};

// A stage table ends with eStageId -1; its first entry is the default stage.
struct FlowStageT {
  int eStageId;
  const char* eStageName;
};

// A transition table ends with eFromStageId -1.
struct FlowStageTransitionT {
  int eFromStageId;
  int eToStageId;
};

struct FlowQueuedTransitionT {
  int eGroupId;
  int eFromStageId;  // the group's stage when the entry was queued
  int eToStageId;
};

// ---------------------------------------------------------------------------
// FlowModuleC
// ---------------------------------------------------------------------------
class FlowModuleC {
 public:
  static constexpr u32 kMaxModules = 500;

  // Appends the module to the class-wide registry; allocates nothing.
  FlowModuleC();
  // Removes the module from the registry; later entries move down one place.
  virtual ~FlowModuleC();

  virtual void GSPreModuleStart(FlowModuleC* module) = 0;
  virtual void GSPostModuleStart(FlowModuleC* module) = 0;
  virtual void GSPreModuleStop(FlowModuleC* module) = 0;
  virtual void GSPostModuleStop(FlowModuleC* module) = 0;
  // 1 means started / stopped.
  virtual u32 GSStart() = 0;
  virtual u32 GSStop() = 0;
  virtual const FlowModuleListEntryT* GSGetDependencyList() const = 0;
  virtual const FlowModuleListEntryT* GSGetAntiDependencyList() const = 0;
  virtual const char* GSGetModuleName() const = 0;

  // One more reference; true when the count is now above 0.
  u8 PreStart();
  // Runs the start hooks and GSStart; marks the module started on 1. The
  // reference count is not touched.
  u32 Start(u8 bVerbose);
  // Drops one reference; at 0 runs the stop hooks and, if started, GSStop.
  u32 Stop(u8 bVerbose);
  u8 IsStarted() const { return m_bIsStarted; }
  int GetRefCount() const { return m_iRefCount; }
  const FlowModuleListEntryT* GetDependencyList() const { return GSGetDependencyList(); }
  const char* GetName() const { return GSGetModuleName(); }

  static void LockModuleList(u8 bLock) { s_bLockModuleList = bLock; }
  // The framework never checks the lists; these exist as named entry points.
  static void CheckDependencyLists() {}
  static void CheckAntiDependencyLists() {}

  static FlowModuleC* s_aModuleList[kMaxModules];
  static u32 s_uNumModules;
  static u8 s_bLockModuleList;

 private:
  int m_iRefCount = 0;
  u8 m_bIsStarted = 0;
};

// ---------------------------------------------------------------------------
// FlowGroupC
// ---------------------------------------------------------------------------
class FlowGroupC {
 public:
  FlowGroupC() = default;
  virtual ~FlowGroupC() = default;

  virtual void GSProcess() = 0;
  virtual u8 GSTransition(int fromStage, int toStage) = 0;
  virtual const FlowStageT* GSGetStageList() const = 0;
  virtual const FlowStageTransitionT* GSGetTransitionList() const = 0;
  virtual const FlowModuleListEntryT* GSGetStageModuleList(int stage) const = 0;
  virtual const char* GSGetGroupName() const = 0;
  virtual void TransitionStartCallback(int newStage) { (void)newStage; }
  virtual void TransitionEndCallback(int oldStage) { (void)oldStage; }

  void Init();
  // -1 selects the default stage. Returns 1.
  u8 Start(int stage);
  u8 Stop();
  u8 IsStarted() const { return m_bStarted; }
  // The target stage while a transition runs, else the current stage.
  int GetActiveStage() const { return m_bInTransition ? m_eTransitionStageId : m_eActiveStageId; }
  int GetDefaultStage() const { return m_pStageList[0].eStageId; }
  const FlowModuleListEntryT* GetStageModuleList(int stage) const { return GSGetStageModuleList(stage); }
  // Runs GSProcess with every heap's allocation label set to the group name.
  void Process();
  void TransitionStart(int newStage);
  u8 Transition(int newStage);
  void TransitionEnd(int newStage);
  const char* GetName() const { return GSGetGroupName(); }
  // The stage's name from the group's table, or "?" for a stage not in it.
  const char* GetStageName(int stage) const;
  int GetNumStages() const { return m_iNumStages; }
  int GetNumTransitions() const { return m_iNumTransitions; }
  u8 IsInitialized() const { return m_bInitialized; }

 private:
  u8 m_bInitialized = 0;
  u8 m_bStarted = 0;
  int m_eActiveStageId = -1;
  const FlowStageT* m_pStageList = nullptr;
  const FlowStageTransitionT* m_pTransitionList = nullptr;
  int m_iNumStages = 0;
  int m_iNumTransitions = 0;
  int m_eTransitionStageId = -1;
  u8 m_bInTransition = 0;
};

// ---------------------------------------------------------------------------
// FlowManagerC
// ---------------------------------------------------------------------------
// Receives one line per group start, group stop and stage change.
using FlowLogFuncT = void (*)(const char* line);

class FlowManagerC {
 public:
  static constexpr int kMaxGroups = 20;
  static constexpr int kMaxQueuedTransitions = 10;

  FlowManagerC() = default;
  virtual ~FlowManagerC() = default;

  virtual int GSGetNumGroups() = 0;
  virtual FlowGroupC* GSCreateGroup(int groupId) = 0;
  virtual void GSDestroyGroup(int groupId, FlowGroupC* group) = 0;

  // Creates and initialises the groups; the queue starts empty.
  void Init();
  // Destroys the groups; does not stop them (the caller stops them first).
  void Shutdown();
  // Starts the group at a stage (-1: its default) and its stage's modules.
  // Returns the module-list start result; 0 if the group is already started.
  u8 StartGroup(int groupId, int stageId);
  // Stops the group and releases its stage's modules; 0 if it was not started.
  u8 StopGroup(int groupId);
  u8 IsGroupStarted(int groupId) const;
  int GetActiveStage(int groupId) const;
  // Queues a stage change for the next Process. 1 when queued or already
  // there; 0 for a stopped group or a full queue.
  u8 QueueTransition(int groupId, int newStageId);
  // The target of the first queued entry for the group, or -1.
  int GetQueuedTransition(int groupId) const;
  int GetNumQueuedTransitions() const { return m_iNumQueuedTransitions; }
  // Once per frame: the queued transitions, then every started group's work.
  void Process();
  void SetVerboseFlags(u32 flags) { m_uVerboseFlags = flags; }
  u8 IsInitialized() const { return m_bInitialized; }
  FlowGroupC* GetGroup(int groupId) const;
  int GetNumGroups() const { return m_iNumGroups; }

  static void SetLogFunc(FlowLogFuncT func) { s_pLogFunc = func; }

 protected:
  u32 StartModule(FlowModuleC* module);
  u32 StopModule(FlowModuleC* module);
  void PreStartModuleList(const FlowModuleListEntryT* list);
  u32 StartModuleList(const FlowModuleListEntryT* list);
  u32 StopModuleList(const FlowModuleListEntryT* list);
  u8 Transition(int groupId, int oldStage, int newStage);

 private:
  // Runs a module's start or stop under its allocation label.
  u32 RunLabelled(FlowModuleC* module, u32 (FlowModuleC::*step)(u8));
  void Log(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));

  u8 m_bInitialized = 0;
  u32 m_uVerboseFlags = 0;
  int m_iNumGroups = 0;
  int m_iNumQueuedTransitions = 0;
  FlowGroupC* m_aGroupList[kMaxGroups] = {};
  FlowQueuedTransitionT m_aTransitionList[kMaxQueuedTransitions] = {};

  static FlowLogFuncT s_pLogFunc;
};
