// The game's flow catalogue: groups, stages, transitions, module lists and
// the module objects, checked against the catalogue table written out in
// catalogue_table.h.
#include <gtest/gtest.h>

#include "game/audio/nsound.h"
#include "support/engine_state.h"
#include "flow_down.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/absent/absent.h"
#include "catalogue_table.h"
#include "game/flow/fmmodules.h"
#include "platform/memmap.h"

namespace {

// Splits on any run of whitespace. A null pointer gives an empty vector, so a catalogue column
// left null compares equal to a list with no entries.
std::vector<std::string> Words(const char* text) {
  std::vector<std::string> w;
  std::istringstream in(text ? text : "");
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// Built once, on first use, from the instance macro. The key is the variable's own spelling, made
// by the # operator, and not the string GetName() returns; the catalogue table refers to modules
// by this key.
const std::map<std::string, FlowModuleC*>& Instances() {
  static const std::map<std::string, FlowModuleC*> m = {
#define CAT_ENTRY(X) {#X, &X},
      CAT_MODULE_INSTANCES(CAT_ENTRY)
#undef CAT_ENTRY
  };
  return m;
}

// Reverse look-up by address, walking the whole map. A module missing from the instance macro
// comes back as "?", so a list comparison fails with a readable mismatch.
std::string InstanceOf(const FlowModuleC* m) {
  for (auto& [name, p] : Instances())
    if (p == m) return name;
  return "?";
}

// The list ends at the first entry whose pModule is null. A null list also gives an empty vector,
// so a caller that must tell "no list" from "empty list" has to test the pointer itself.
std::vector<std::string> ListNames(const FlowModuleListEntryT* list) {
  std::vector<std::string> r;
  for (; list && list->pModule; ++list) r.push_back(InstanceOf(list->pModule));
  return r;
}

// The flow manager's groups live on the default heap.
class Catalogue : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Every stage's modules run here, the interface with its front-end pools
    // (about 1.5 MB) among them.
    TestMainHeapUp(0x800000);
  }
  static void TearDownTestSuite() { MemShutdown(); }
  // Each test gets a freshly initialised flow manager on the heap the whole suite shares; TearDown
  // shuts it down again, so Init and Shutdown stay paired per test.
  void SetUp() override {
    TestUseEmptyDisc();
    AbsentResetAll();
    flowManager.Init();
  }
  void TearDown() override {
    // Stops whatever groups are still started, which is why a test may end with its group running.
    TestFlowDown();
  }
  // Module starts and stops since the last reset, counted through the
  // start hook (music step) and the stop hook (graphics query).
  // Clears the journal and notes which modules hold references, so that
  // CountHooks can tell the modules whose last reference went.
  static void ClearHooks() {
    AbsentClearJournal();
    s_musicSteps = 0;
    // The counter is static so that the lambda needs no capture. Only calls traced as
    // "MusicProcess" count; other sound calls pass by.
    NSndSetTrace([](const char* call, const char*) { s_musicSteps += std::string(call) == "MusicProcess"; });
    for (u32 i = 0; i < FlowModuleC::s_uNumModules; ++i) s_held[i] = FlowModuleC::s_aModuleList[i]->GetRefCount() > 0;
  }
  // Needs a ClearHooks call first, with the action under test between the two. A stop is a module
  // that had references at the snapshot and has none now, so one that is released and taken again
  // in between is not counted, nor is one both started and stopped in between.
  static void CountHooks(int* starts, int* stops) {
    NSndSetTrace(nullptr);
    *starts = s_musicSteps;
    *stops = 0;
    for (u32 i = 0; i < FlowModuleC::s_uNumModules; ++i)
      *stops += s_held[i] && FlowModuleC::s_aModuleList[i]->GetRefCount() == 0;
  }
  // Runs parallel to s_aModuleList: index i must mean the same module in ClearHooks and in
  // CountHooks.
  static inline bool s_held[FlowModuleC::kMaxModules] = {};
  static inline int s_musicSteps = 0;
};

TEST_F(Catalogue, GroupsHaveTheirNamesDefaultStagesAndTables) {
  EXPECT_EQ(flowManager.GetNumGroups(), 15);
  // Ids run from 0 to 14, so 15 is the first one past the end and must create nothing.
  EXPECT_EQ(flowManager.GSCreateGroup(15), nullptr);
  for (const CatGroup& cg : kCatGroups) {
    FlowGroupC* g = flowManager.GetGroup(cg.id);
    ASSERT_NE(g, nullptr) << cg.id;
    EXPECT_STREQ(g->GetName(), cg.name);
    EXPECT_EQ(g->GetDefaultStage(), cg.defaultStage) << cg.name;
    EXPECT_EQ(g->GetNumTransitions(), cg.numTransitions) << cg.name;
    // The transitions are flattened to one string such as "5>6 6>5", so the comparison covers
    // their order as well as their content. The list ends at a from-stage of -1.
    std::string got;
    for (const FlowStageTransitionT* t = g->GSGetTransitionList(); t->eFromStageId != -1; ++t)
      got += (got.empty() ? "" : " ") + std::to_string(t->eFromStageId) + ">" + std::to_string(t->eToStageId);
    EXPECT_EQ(got, cg.transitions) << cg.name;
    // Comparing vectors makes order and count matter: the rows of kCatStages for a group must
    // stand in the same order as the group's own stage list.
    std::vector<std::pair<int, std::string>> want, have;
    for (const CatStage& s : kCatStages)
      if (s.group == cg.id) want.push_back({s.stage, s.name});
    for (const FlowStageT* s = g->GSGetStageList(); s->eStageId != -1; ++s) have.push_back({s->eStageId, s->eStageName});
    EXPECT_EQ(have, want) << cg.name;
  }
}

TEST_F(Catalogue, StageIdsAreUniqueOverAllGroups) {
  std::set<int> seen;
  for (int id = 0; id < FG_NUM_GROUPS; ++id)
    for (const FlowStageT* s = flowManager.GetGroup(id)->GSGetStageList(); s->eStageId != -1; ++s) {
      // insert() reports false in second when the id is already there, which catches a repeat
      // inside one group as well as across two.
      EXPECT_TRUE(seen.insert(s->eStageId).second) << s->eStageId;
      EXPECT_GE(s->eStageId, 0);
      EXPECT_LE(s->eStageId, 204);
    }
}

TEST_F(Catalogue, EveryStageRunsTheListTheCatalogueGives) {
  for (const CatStage& s : kCatStages) {
    const FlowModuleListEntryT* list = flowManager.GetGroup(s.group)->GetStageModuleList(s.stage);
    // A null modules column means the group must return no list at all. ListNames would turn null
    // into an empty vector and hide the difference, hence the separate check.
    if (!s.modules) {
      EXPECT_EQ(list, nullptr) << s.stage;
      continue;
    }
    ASSERT_NE(list, nullptr) << s.stage;
    EXPECT_EQ(ListNames(list), Words(s.modules)) << "stage " << s.stage << " " << s.name;
  }
}

TEST_F(Catalogue, OtherGroupsStagesGetNoListExceptWhereTheGroupAnswersOne) {
  // Memory card, boot and autosave answer their one list for any id; the
  // speed-zone group answers its in-game list for every id but 189.
  const std::set<int> anyId = {FG_MEMORY_CARD, FG_BOOT, FG_AUTOSAVE, FG_SPEED_ZONE};
  for (int id = 0; id < FG_NUM_GROUPS; ++id) {
    FlowGroupC* g = flowManager.GetGroup(id);
    // The id asked for has to be foreign to the group, so the main group is asked for 2 where the
    // others are asked for 0.
    const int foreign = id == FG_MAIN ? 2 : 0;
    if (anyId.count(id)) {
      EXPECT_NE(g->GetStageModuleList(foreign), nullptr) << id;
    } else {
      EXPECT_EQ(g->GetStageModuleList(foreign), nullptr) << id;
    }
  }
  EXPECT_EQ(ListNames(flowManager.GetGroup(FG_SPEED_ZONE)->GetStageModuleList(0)), Words("FMSpeedZone FMPlayerManager"));
}

TEST_F(Catalogue, ModulesHaveTheirNamesDependenciesAndExclusions) {
  ASSERT_EQ(Instances().size(), 148u);
  for (const CatModule& cm : kCatModules) {
    // at() throws for a name the instance map lacks, so a wrong table row fails the test here
    // instead of passing a null module on.
    FlowModuleC* m = Instances().at(cm.instance);
    EXPECT_STREQ(m->GetName(), cm.name) << cm.instance;
    EXPECT_EQ(ListNames(m->GetDependencyList()), Words(cm.deps)) << cm.instance;
    const FlowModuleListEntryT* anti = m->GSGetAntiDependencyList();
    if (!cm.anti) {
      EXPECT_EQ(anti, nullptr) << cm.instance;
    } else {
      ASSERT_NE(anti, nullptr) << cm.instance;
      EXPECT_EQ(ListNames(anti), Words(cm.anti)) << cm.instance;
    }
    EXPECT_TRUE(std::find(FlowModuleC::s_aModuleList, FlowModuleC::s_aModuleList + FlowModuleC::s_uNumModules, m) !=
                FlowModuleC::s_aModuleList + FlowModuleC::s_uNumModules)
        << cm.instance << " is not registered";
  }
}

// Depth-first closure; a module reached again on its own path is a cycle.
void Close(FlowModuleC* m, std::set<FlowModuleC*>* out, std::vector<FlowModuleC*>* path) {
  // The check comes before the recursion, since a cycle would otherwise never end. Only the
  // current path counts: if A needs B and C, and both need D, D is reached twice without being a
  // cycle.
  ASSERT_TRUE(std::find(path->begin(), path->end(), m) == path->end()) << "dependency cycle at " << InstanceOf(m);
  path->push_back(m);
  out->insert(m);
  for (const FlowModuleListEntryT* d = m->GetDependencyList(); d->pModule; ++d) Close(d->pModule, out, path);
  // Takes the module off the path once its dependencies are done, so that a sibling branch may
  // reach it again.
  path->pop_back();
}

TEST_F(Catalogue, NoStageClosureHoldsAnExcludedPair) {
  for (const CatStage& s : kCatStages) {
    std::set<FlowModuleC*> closure;
    for (const FlowModuleListEntryT* e = flowManager.GetGroup(s.group)->GetStageModuleList(s.stage); e && e->pModule;
         ++e) {
      // The path starts afresh for each list entry, while the closure gathers over all of them; an
      // exclusion between modules brought in by different entries is therefore found too.
      std::vector<FlowModuleC*> path;
      Close(e->pModule, &closure, &path);
    }
    for (FlowModuleC* m : closure)
      for (const FlowModuleListEntryT* a = m->GSGetAntiDependencyList(); a && a->pModule; ++a)
        EXPECT_EQ(closure.count(a->pModule), 0u)
            << "stage " << s.stage << ": " << InstanceOf(m) << " with " << InstanceOf(a->pModule);
  }
}

TEST_F(Catalogue, EveryRaceListHoldsTheRaceLongModules) {
  // Only presence is checked; a race list may hold further modules, in any order.
  const auto always = Words(
      "FMTime FMRand FMGameManager FMSoundData FMLogicalTrack FMCarShadow FMRenderSky FMSimpleObject FMBodyDamage "
      "FMMemBudget FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum");
  for (const CatStage& s : kCatStages) {
    if (s.group != FG_RACE) continue;
    auto names = ListNames(flowManager.GetGroup(FG_RACE)->GetStageModuleList(s.stage));
    for (auto& want : always)
      EXPECT_TRUE(std::find(names.begin(), names.end(), want) != names.end()) << s.stage << " lacks " << want;
  }
}

TEST_F(Catalogue, TransitionsBetweenStagesSharingAListStopAndStartNothing) {
  struct Case {
    int group, from, to;
  };
  const Case cases[] = {{FG_INTERFACE, 5, 6}, {FG_INTERFACE, 6, 5}, {FG_INTERFACE, 11, 12}, {FG_INTERFACE, 12, 13},
                        {FG_INTERFACE, 13, 11}, {FG_INTERFACE, 15, 16}, {FG_RACE, 28, 31}, {FG_RACE, 32, 35},
                        {FG_RACE, 37, 38}, {FG_RACE, 40, 50}};
  for (const Case& c : cases) {
    flowManager.StartGroup(c.group, c.from);
    // Comes after StartGroup, so the modules started for the first stage stay out of the counts.
    ClearHooks();
    flowManager.QueueTransition(c.group, c.to);
    // The queued transition is carried out here, and a single call must be enough to reach the new
    // stage.
    flowManager.Process();
    int starts, stops;
    CountHooks(&starts, &stops);
    // The interface group's frame work keeps the music going once per frame.
    EXPECT_EQ(starts, c.group == FG_INTERFACE ? 1 : 0) << c.from << ">" << c.to;
    EXPECT_EQ(stops, 0) << c.from << ">" << c.to;
    EXPECT_EQ(flowManager.GetActiveStage(c.group), c.to);
    // Several cases use the same group, so it is stopped for the next StartGroup to begin from
    // that case's own stage.
    flowManager.StopGroup(c.group);
  }
}

TEST_F(Catalogue, PausingTheRaceStopsOnlyForceFeedback) {
  flowManager.StartGroup(FG_RACE, FS_RACE_RACE);
  EXPECT_TRUE(FMForceFeedback.IsStarted());
  ClearHooks();
  flowManager.QueueTransition(FG_RACE, FS_RACE_PAUSE);
  flowManager.Process();
  int starts, stops;
  CountHooks(&starts, &stops);
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(FMForceFeedback.IsStarted());
  // A second module of the race is checked by name, to show that the race itself stays loaded
  // while paused.
  EXPECT_TRUE(FMAI.IsStarted());
}

TEST_F(Catalogue, FullInitStartsOnlyDatabaseConstants) {
  // Stage -1 asks for the group's default stage, which the next line confirms.
  flowManager.StartGroup(FG_MAIN, -1);
  EXPECT_EQ(flowManager.GetActiveStage(FG_MAIN), FS_MAIN_STAGE);
  EXPECT_FALSE(FMDBConst.IsStarted());
  ClearHooks();
  flowManager.QueueTransition(FG_MAIN, FS_MAIN_FULL_INIT_STAGE);
  flowManager.Process();
  int starts, stops;
  CountHooks(&starts, &stops);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(stops, 0);
  EXPECT_TRUE(FMDBConst.IsStarted());
}

TEST_F(Catalogue, StoppingEveryGroupReleasesEveryModule) {
  flowManager.StartGroup(FG_MAIN, -1);
  flowManager.StartGroup(FG_INTERFACE, -1);
  flowManager.StartGroup(FG_RACE, -1);
  flowManager.StartGroup(FG_VICTORY_LANE, -1);
  // Groups go down from the highest id, as in TestFlowDown. Modules shared by several groups reach
  // zero only if every reference taken at a start is given back at a stop.
  for (int id = FG_NUM_GROUPS - 1; id >= 0; --id)
    if (flowManager.IsGroupStarted(id)) flowManager.StopGroup(id);
  for (auto& [name, m] : Instances()) {
    EXPECT_EQ(m->GetRefCount(), 0) << name;
    EXPECT_FALSE(m->IsStarted()) << name;
  }
}

}  // namespace
