// Flow framework: reference counting, list walks, the transition queue and
// the per-frame pass, on a small manager of test groups and modules.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Source/Common/FlowMan/flowman.h"

namespace {

// One log shared by modules and groups, so a test can compare the order of calls between them and
// not just count them. SetUp clears it.
std::vector<std::string> g_events;
class TestManager;
// Lets a module ask for the active stage while it is being started or stopped. It is null outside
// FlowTest, where the modules record -2 instead.
TestManager* g_mgr = nullptr;

// A module that logs its calls and counts starts and stops. Its dependencies are fixed at
// construction, and GSGetDependencyList hands out a pointer into m_deps, so that vector must not
// change afterwards.
class TestModule : public FlowModuleC {
 public:
  explicit TestModule(const char* name, std::vector<FlowModuleC*> deps = {}) : m_name(name) {
    for (FlowModuleC* d : deps) m_deps.push_back({d});
    // The null entry ends the list. It is added even without dependencies, so the framework gets
    // an empty list and not a null pointer.
    m_deps.push_back({nullptr});
  }
  void GSPreModuleStart(FlowModuleC*) override { g_events.push_back(std::string("prestart ") + m_name); }
  void GSPostModuleStart(FlowModuleC*) override {}
  void GSPreModuleStop(FlowModuleC*) override { g_events.push_back(std::string("prestop ") + m_name); }
  void GSPostModuleStop(FlowModuleC*) override {}
  u32 GSStart() override;
  u32 GSStop() override;
  const FlowModuleListEntryT* GSGetDependencyList() const override { return m_deps.data(); }
  const FlowModuleListEntryT* GSGetAntiDependencyList() const override { return nullptr; }
  const char* GSGetModuleName() const override { return m_name; }

  const char* m_name;
  std::vector<FlowModuleListEntryT> m_deps;
  // A test sets this to 0 to make GSStart report failure.
  u32 startResult = 1;
  int starts = 0, stops = 0;
  // -2 means not called yet. It differs from -1, which the manager returns for a group with no
  // active stage.
  int stageSeenAtStart = -2, stageSeenAtStop = -2;
};

// A group driven by a stage table and per-stage module lists given by the test. The two function
// members let a test act from inside a transition or a process call, where the timing of queueing
// matters.
class TestGroup : public FlowGroupC {
 public:
  TestGroup(const FlowStageT* stages, std::map<int, std::vector<FlowModuleC*>> lists, const char* name)
      : m_stages(stages), m_name(name) {
    // Copies the lists into the null-terminated form the framework walks. The group owns these
    // copies, while the modules in them belong to the test.
    for (auto& [stage, mods] : lists) {
      auto& l = m_lists[stage];
      for (FlowModuleC* m : mods) l.push_back({m});
      l.push_back({nullptr});
    }
  }
  void GSProcess() override {
    g_events.push_back(std::string("process ") + m_name + " " + std::to_string(GetActiveStage()));
    if (onProcess) onProcess();
  }
  u8 GSTransition(int from, int to) override {
    g_events.push_back(std::string("transition ") + std::to_string(from) + ">" + std::to_string(to));
    if (onTransition) onTransition(from, to);
    return 1;
  }
  const FlowStageT* GSGetStageList() const override { return m_stages; }
  const FlowStageTransitionT* GSGetTransitionList() const override { return kNoTransitions; }
  // A stage the test gave no list for returns null, which is distinct from a stage with an empty
  // list.
  const FlowModuleListEntryT* GSGetStageModuleList(int stage) const override {
    auto it = m_lists.find(stage);
    return it == m_lists.end() ? nullptr : it->second.data();
  }
  const char* GSGetGroupName() const override { return m_name; }
  void TransitionStartCallback(int s) override { g_events.push_back("tstart " + std::to_string(s)); }
  void TransitionEndCallback(int s) override { g_events.push_back("tend " + std::to_string(s)); }

  std::function<void(int, int)> onTransition;
  std::function<void()> onProcess;

 private:
  // Holds just the terminating entry, so the group counts 0 transitions.
  static constexpr FlowStageTransitionT kNoTransitions[] = {{-1, -1}};
  const FlowStageT* m_stages;
  std::map<int, std::vector<FlowModuleListEntryT>> m_lists;
  const char* m_name;
};

// A group's id is its index in factories, so the factories must be filled before Init. The cast in
// Group holds because the fixture's factories create TestGroup objects.
class TestManager : public FlowManagerC {
 public:
  std::vector<std::function<FlowGroupC*()>> factories;
  int GSGetNumGroups() override { return int(factories.size()); }
  FlowGroupC* GSCreateGroup(int id) override { return factories[size_t(id)](); }
  void GSDestroyGroup(int, FlowGroupC* g) override { delete g; }
  TestGroup* Group(int id) { return static_cast<TestGroup*>(GetGroup(id)); }
};

// Defined down here because it calls into TestManager, which has to be complete first. The stage
// is read during the call, so a test can tell whether the manager had already switched stages.
u32 TestModule::GSStart() {
  ++starts;
  stageSeenAtStart = g_mgr ? g_mgr->GetActiveStage(0) : -2;
  g_events.push_back(std::string("start ") + m_name);
  return startResult;
}
u32 TestModule::GSStop() {
  ++stops;
  stageSeenAtStop = g_mgr ? g_mgr->GetActiveStage(0) : -2;
  g_events.push_back(std::string("stop ") + m_name);
  return 1;
}

// The entry with id -1 ends the table and is not counted. The first stage, 10, is the group's
// default.
constexpr FlowStageT kStages[] = {{10, "Ten"}, {11, "Eleven"}, {12, "Twelve"}, {13, "Thirteen"}, {-1, nullptr}};
constexpr FlowStageT kOtherStages[] = {{20, "Twenty"}, {21, "TwentyOne"}, {-1, nullptr}};

class FlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    g_mgr = &mgr;
  }
  // The test's modules are gone by now: groups are destroyed, not stopped.
  void TearDown() override {
    mgr.Shutdown();
    g_mgr = nullptr;
  }
  // Group 0 uses kStages, group 1 kOtherStages.
  void Init(std::map<int, std::vector<FlowModuleC*>> lists0, std::map<int, std::vector<FlowModuleC*>> lists1 = {}) {
    // The lambdas capture the lists by value because they stay in the manager after this function
    // has returned.
    mgr.factories.push_back([lists0] { return new TestGroup(kStages, lists0, "G0"); });
    mgr.factories.push_back([lists1] { return new TestGroup(kOtherStages, lists1, "G1"); });
    mgr.Init();
  }
  // Returns the logged events that begin with the prefix, in order. The match is at position 0, so
  // "start " does not pick up "prestart ". The trailing space matters in the same way for longer
  // words.
  std::vector<std::string> Filter(const char* prefix) {
    std::vector<std::string> r;
    for (auto& e : g_events)
      if (e.rfind(prefix, 0) == 0) r.push_back(e);
    return r;
  }
  TestManager mgr;
};

TEST_F(FlowTest, GroupInitCountsTablesAndStartsAtDefaultStage) {
  Init({{10, {}}});
  FlowGroupC* g = mgr.GetGroup(0);
  EXPECT_EQ(g->GetNumStages(), 4);
  EXPECT_EQ(g->GetNumTransitions(), 0);
  EXPECT_EQ(g->GetDefaultStage(), 10);
  EXPECT_EQ(mgr.GetActiveStage(0), -1);
  // Stage -1 asks for the group's default stage, here 10.
  EXPECT_EQ(mgr.StartGroup(0, -1), 1);
  EXPECT_EQ(mgr.GetActiveStage(0), 10);
  EXPECT_TRUE(mgr.IsGroupStarted(0));
}

TEST_F(FlowTest, ModuleInOldAndNewStageKeepsRunningAcrossTransition) {
  TestModule a("A"), shared("S"), b("B");
  Init({{10, {&a, &shared}}, {11, {&shared, &b}}});
  mgr.StartGroup(0, 10);
  ASSERT_EQ(mgr.QueueTransition(0, 11), 1);
  mgr.Process();
  // The module is in both lists, so the transition must leave it running with one reference: a
  // stop followed by a restart would show in these counts.
  EXPECT_EQ(shared.starts, 1);
  EXPECT_EQ(shared.stops, 0);
  EXPECT_EQ(shared.GetRefCount(), 1);
  EXPECT_TRUE(shared.IsStarted());
  EXPECT_EQ(a.stops, 1);
  EXPECT_FALSE(a.IsStarted());
  EXPECT_EQ(b.starts, 1);
  EXPECT_EQ(mgr.GetActiveStage(0), 11);
}

TEST_F(FlowTest, ModuleListedTwiceHoldsTwoReferences) {
  TestModule m("M");
  Init({{10, {&m, &m}}, {11, {&m}}, {12, {}}});
  mgr.StartGroup(0, 10);
  // References count list entries, while the start happens once. Moving to stage 11, which lists
  // the module once, drops one of the two, and the stop waits until the last is gone.
  EXPECT_EQ(m.GetRefCount(), 2);
  EXPECT_EQ(m.starts, 1);
  mgr.QueueTransition(0, 11);
  mgr.Process();
  EXPECT_EQ(m.GetRefCount(), 1);
  EXPECT_EQ(m.stops, 0);
  mgr.QueueTransition(0, 12);
  mgr.Process();
  EXPECT_EQ(m.GetRefCount(), 0);
  EXPECT_EQ(m.stops, 1);
}

TEST_F(FlowTest, SharedDependencyStartsFirstAndStopsLast) {
  TestModule d("D");
  TestModule a("A", {&d}), b("B", {&d});
  Init({{10, {&a, &b}}});
  mgr.StartGroup(0, 10);
  EXPECT_EQ(Filter("start "), (std::vector<std::string>{"start D", "start A", "start B"}));
  // One reference from each of A and B. Stopping A leaves D with one, so D stops after B has let
  // go of it.
  EXPECT_EQ(d.GetRefCount(), 2);
  mgr.StopGroup(0);
  EXPECT_EQ(Filter("stop "), (std::vector<std::string>{"stop A", "stop B", "stop D"}));
  EXPECT_EQ(d.GetRefCount(), 0);
}

TEST_F(FlowTest, StopsHappenBeforeStartsAndSeeTheOldStage) {
  TestModule oldM("Old"), newM("New");
  Init({{10, {&oldM}}, {11, {&newM}}});
  mgr.StartGroup(0, 10);
  g_events.clear();
  mgr.QueueTransition(0, 11);
  mgr.Process();
  // The active stage changes between the stops and the starts, which is why Old still sees 10 and
  // New already sees 11. The start callback is given the stage entered, the end callback the stage
  // left, and the group's process call comes after the whole transition.
  std::vector<std::string> want = {"prestop Old", "stop Old", "tstart 11",  "prestart New",
                                   "start New",   "transition 10>11", "tend 10", "process G0 11"};
  EXPECT_EQ(g_events, want);
  EXPECT_EQ(oldM.stageSeenAtStop, 10);
  EXPECT_EQ(newM.stageSeenAtStart, 11);
}

TEST_F(FlowTest, TransitionQueuedDuringThePassRunsInTheSameProcess) {
  Init({{10, {}}, {11, {}}, {12, {}}});
  mgr.StartGroup(0, 10);
  // Queues 12 from within the move to 11, while the queue is being worked through. The single
  // process event shows that both moves finished before the group was processed.
  mgr.Group(0)->onTransition = [this](int, int to) {
    if (to == 11) mgr.QueueTransition(0, 12);
  };
  mgr.QueueTransition(0, 11);
  g_events.clear();
  mgr.Process();
  EXPECT_EQ(mgr.GetActiveStage(0), 12);
  EXPECT_EQ(Filter("process"), (std::vector<std::string>{"process G0 12"}));
  EXPECT_EQ(mgr.GetNumQueuedTransitions(), 0);
}

TEST_F(FlowTest, TransitionQueuedByGroupProcessRunsNextFrame) {
  Init({{10, {}}, {11, {}}});
  mgr.StartGroup(0, 10);
  mgr.Group(0)->onProcess = [this] { mgr.QueueTransition(0, 11); };
  // The queue has been handled before groups are processed, so the entry added by onProcess waits
  // for the next call.
  mgr.Process();
  EXPECT_EQ(mgr.GetActiveStage(0), 10);
  EXPECT_EQ(mgr.GetQueuedTransition(0), 11);
  mgr.Group(0)->onProcess = nullptr;
  mgr.Process();
  EXPECT_EQ(mgr.GetActiveStage(0), 11);
}

TEST_F(FlowTest, QueueTransitionRules) {
  Init({{10, {}}, {11, {}}, {12, {}}}, {{20, {}}, {21, {}}});
  // Group 1 stays stopped.
  EXPECT_EQ(mgr.QueueTransition(1, -1), 1);
  // A stopped group is already at -1, so asking for -1 succeeds without an entry, while a real
  // stage is refused.
  EXPECT_EQ(mgr.QueueTransition(1, 21), 0);
  EXPECT_EQ(mgr.GetNumQueuedTransitions(), 0);
  mgr.StartGroup(0, 10);
  // Asking for the stage already active also succeeds without an entry.
  EXPECT_EQ(mgr.QueueTransition(0, 10), 1);
  EXPECT_EQ(mgr.GetNumQueuedTransitions(), 0);
  EXPECT_EQ(mgr.QueueTransition(0, 11), 1);
  EXPECT_EQ(mgr.QueueTransition(0, 12), 1);
  EXPECT_EQ(mgr.GetNumQueuedTransitions(), 2);
  // The argument is a group id, not a position in the queue: group 0 gives its first entry, and
  // group 1 gives -1 although two entries are waiting.
  EXPECT_EQ(mgr.GetQueuedTransition(0), 11);
  EXPECT_EQ(mgr.GetQueuedTransition(1), -1);
  EXPECT_EQ(mgr.QueueTransition(7, 11), 0);  // no such group
}

TEST_F(FlowTest, EleventhQueuedTransitionIsRefused) {
  Init({{10, {}}, {11, {}}, {12, {}}});
  mgr.StartGroup(0, 10);
  // Entries are not merged, even when they repeat a stage for the same group, so ten calls fill
  // the queue.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(mgr.QueueTransition(0, i % 2 ? 12 : 11), 1) << i;
  EXPECT_EQ(mgr.GetNumQueuedTransitions(), 10);
  EXPECT_EQ(mgr.QueueTransition(0, 11), 0);
  EXPECT_EQ(mgr.GetNumQueuedTransitions(), 10);
  mgr.Process();
  EXPECT_EQ(mgr.GetNumQueuedTransitions(), 0);
}

TEST_F(FlowTest, TransitionForGroupStoppedBeforeItRunsReleasesNothingTwice) {
  TestModule a("A"), b("B");
  Init({{10, {&a}}, {11, {&b}}});
  mgr.StartGroup(0, 10);
  mgr.QueueTransition(0, 11);
  mgr.StopGroup(0);
  // StopGroup has already released A. The waiting entry must be dropped, since running it would
  // release A again and start B in a stopped group.
  mgr.Process();
  EXPECT_EQ(a.GetRefCount(), 0);
  EXPECT_EQ(a.stops, 1);
  EXPECT_EQ(b.GetRefCount(), 0);
  EXPECT_EQ(b.starts, 0);
  EXPECT_FALSE(mgr.IsGroupStarted(0));
}

TEST_F(FlowTest, SecondEntryForAGroupLeavesFromTheStageReallyActive) {
  TestModule a("A"), b("B"), c("C");
  Init({{10, {&a}}, {11, {&b}}, {12, {&c}}});
  mgr.StartGroup(0, 10);
  mgr.QueueTransition(0, 11);
  mgr.QueueTransition(0, 12);  // recorded as leaving 10
  mgr.Process();
  EXPECT_EQ(mgr.GetActiveStage(0), 12);
  // Had the second move released stage 10's list as recorded, A would be released twice and B
  // would keep its reference. Both at zero shows that it left from 11.
  EXPECT_EQ(a.GetRefCount(), 0);
  EXPECT_EQ(b.GetRefCount(), 0);
  EXPECT_FALSE(b.IsStarted());
  EXPECT_EQ(c.GetRefCount(), 1);
  EXPECT_TRUE(c.IsStarted());
}

TEST_F(FlowTest, StartGroupOnAStartedGroupCountsNothingTwice) {
  TestModule m("M");
  Init({{10, {&m}}, {11, {}}});
  EXPECT_EQ(mgr.StartGroup(0, 10), 1);
  // Refused even for a different stage; a started group changes stage through a transition.
  EXPECT_EQ(mgr.StartGroup(0, 11), 0);
  EXPECT_EQ(mgr.GetActiveStage(0), 10);
  EXPECT_EQ(m.GetRefCount(), 1);
  mgr.StopGroup(0);
  EXPECT_FALSE(m.IsStarted());
  EXPECT_EQ(mgr.StopGroup(0), 0);
}

TEST_F(FlowTest, GroupStartAndStopRunNoTransitionWork) {
  Init({{10, {}}});
  mgr.StartGroup(0, -1);
  mgr.StopGroup(0);
  EXPECT_TRUE(Filter("transition").empty());
  EXPECT_TRUE(Filter("tstart").empty());
  EXPECT_TRUE(Filter("tend").empty());
}

TEST_F(FlowTest, FailedStartKeepsReferenceAndSkipsStopButRunsHooks) {
  TestModule bad("Bad");
  bad.startResult = 0;
  Init({{10, {&bad}}, {11, {&bad}}});
  EXPECT_EQ(mgr.StartGroup(0, 10), 0);
  EXPECT_FALSE(bad.IsStarted());
  // The reference is taken whether or not the start succeeds, so the later release stays balanced.
  EXPECT_EQ(bad.GetRefCount(), 1);
  // A transition retries the start of a module that is not started.
  mgr.QueueTransition(0, 11);
  mgr.Process();
  EXPECT_EQ(bad.starts, 2);
  g_events.clear();
  mgr.StopGroup(0);
  // A module that is not started gets no GSStop call, but its pre-stop hook still runs.
  EXPECT_EQ(bad.stops, 0);
  EXPECT_EQ(Filter("prestop"), (std::vector<std::string>{"prestop Bad"}));
}

TEST_F(FlowTest, ProcessRunsStartedGroupsInIdOrder) {
  Init({{10, {}}}, {{20, {}}});
  // Started in reverse, so the process order cannot simply follow the order of starting.
  mgr.StartGroup(1, -1);
  mgr.StartGroup(0, -1);
  // Group 0 stops group 1 in its own work: group 1 is skipped this frame.
  mgr.Group(0)->onProcess = [this] { mgr.StopGroup(1); };
  mgr.Process();
  EXPECT_EQ(Filter("process"), (std::vector<std::string>{"process G0 10"}));
}

TEST(FlowModuleRegistry, ModulesAppendAndRemoveThemselves) {
  // Other modules may already be registered, so everything below is measured from this count.
  u32 before = FlowModuleC::s_uNumModules;
  auto* a = new TestModule("RegA");
  auto* b = new TestModule("RegB");
  ASSERT_EQ(FlowModuleC::s_uNumModules, before + 2);
  EXPECT_EQ(FlowModuleC::s_aModuleList[before], a);
  delete a;
  EXPECT_EQ(FlowModuleC::s_uNumModules, before + 1);
  // Removal closes the gap: b moves down into the slot a had, and the slot it left is cleared to
  // null.
  EXPECT_EQ(FlowModuleC::s_aModuleList[before], b);
  EXPECT_EQ(FlowModuleC::s_aModuleList[before + 1], nullptr);
  delete b;
  EXPECT_EQ(FlowModuleC::s_uNumModules, before);
}

}  // namespace
