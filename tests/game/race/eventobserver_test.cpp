// Event observers: priority order, types nobody watches, the program's three
// observers' type lists, unregistering and a full node pool.
#include <string>
#include <vector>

#include "game/race/eventobserver.h"
#include "game/race/eventqueue_local.h"
#include "race_fixture.h"

namespace {

// Each notice appends "name:type" here, so one comparison checks who was told, of what and in
// which order. The list outlives a single test, so it must be emptied before a fresh expectation.
std::vector<std::string> g_told;

class NamedObserver : public CEventObserver {
 public:
  NamedObserver(const char* name, EQEventType_e* list, u32 n) : CEventObserver(list, n), m_name(name) {}
  void Notify(_VeltraEvent_t* e) override { g_told.push_back(m_name + ":" + std::to_string(e->type)); }

 private:
  std::string m_name;
};

class Observers : public RaceHeapTest {
 protected:
  void SetUp() override {
    RaceHeapTest::SetUp();
    EQInitEventQueueSystem();
    g_told.clear();
  }
  void TearDown() override { EQKillEventQueueSystem(); }
  static void Post(u16 type) {
    // The size passed on comes from the table, so this buffer must be at least as large as the
    // entry of any type posted through here.
    const u8 payload[48] = {};
    EQEnqueueEvent(EQ_PayloadBytes[type], type, payload, 0);
  }
};

TEST_F(Observers, LowerPrioritiesAreToldFirstAndEqualOnesInReverseRegistration) {
  EQEventType_e flag[] = {EQ_Flag};
  // Registered as c at 3, a at 1, b at 2, b2 at 2. Sorting by priority gives a, then the two at 2
  // with the later b2 ahead of b, then c; EQ_Flag prints as 10.
  NamedObserver c("c", flag, 1), a("a", flag, 1), b("b", flag, 1), b2("b2", flag, 1);
  EQObserverRegister(&c, 3);
  EQObserverRegister(&a, 1);
  EQObserverRegister(&b, 2);
  EQObserverRegister(&b2, 2);
  Post(EQ_Flag);
  EXPECT_EQ(g_told, (std::vector<std::string>{"a:10", "b2:10", "b:10", "c:10"}));
}

TEST_F(Observers, EachTypeReachesOnlyTheObserversThatWatchIt) {
  EQEventType_e ai[] = {EQ_DriverControlChange};
  EQEventType_e replay[] = {EQ_Flag,         EQ_FlyingPart, EQ_CarParticles, EQ_DamageBody, EQ_Scuff,
                            EQ_Collision,    EQ_Skid,       EQ_Passing,      EQ_ChangePlace, EQ_CrossLine};
  NamedObserver aiObserver("ai", ai, 1), replayObserver("replay", replay, 10);
  ASSERT_EQ(EQObserverRegister(&aiObserver, 1), 0u);
  ASSERT_EQ(EQObserverRegister(&replayObserver, 2), 0u);
  struct Case {
    u16 type;
    std::vector<std::string> told;
  };
  // The last two types are in neither list, so posting them must leave the record empty.
  const Case cases[] = {
      {EQ_Collision, {"replay:3"}},
      {EQ_DriverControlChange, {"ai:26"}},
      {EQ_PitStart, {}},
      {EQ_CrossTenth, {}},
  };
  for (const Case& c : cases) {
    g_told.clear();
    Post(c.type);
    EXPECT_EQ(g_told, c.told) << c.type;
  }
  // Observers see an event at posting, before any dispatch; a delayed one too.
  g_told.clear();
  const u8 payload[20] = {};
  EQEnqueueEvent(20, EQ_Flag, payload, 30);
  EXPECT_EQ(g_told, (std::vector<std::string>{"replay:10"}));
}

TEST_F(Observers, UnregisteringStopsNoticesAndAStrangerChangesNothing) {
  EQEventType_e flag[] = {EQ_Flag, EQ_Passing};
  NamedObserver a("a", flag, 2), stranger("s", flag, 2);
  EQObserverRegister(&a, 1);
  // Counted with a's nodes already taken. The stranger has the same type list but was never
  // registered, so removal has to match the observer itself and not just its types.
  const u32 free = CEventObserverHandler::Instance()->NumFreeNodes();
  EQObserverUnRegister(&stranger);
  EXPECT_EQ(CEventObserverHandler::Instance()->NumFreeNodes(), free);
  Post(EQ_Passing);
  EXPECT_EQ(g_told, (std::vector<std::string>{"a:14"}));
  EQObserverUnRegister(&a);
  EXPECT_EQ(CEventObserverHandler::Instance()->NumFreeNodes(), EQ_NUM_OBSERVER_NODES);
  g_told.clear();
  Post(EQ_Flag);
  Post(EQ_Passing);
  EXPECT_TRUE(g_told.empty());
}

TEST_F(Observers, ARegistrationThePoolCannotHoldIsRefusedWhole) {
  std::vector<EQEventType_e> all;
  for (u32 t = 0; t < EQ_NUM_OBSERVED_TYPES; ++t) all.push_back(EQEventType_e(t));
  all.push_back(EQ_NoEvent);  // has no list: takes no node
  NamedObserver big("big", all.data(), u32(all.size()));
  ASSERT_EQ(EQObserverRegister(&big, 1), 0u);
  // One node went to each observed type and 10 are left, so the pool holds EQ_NUM_OBSERVED_TYPES +
  // 10.
  EXPECT_EQ(CEventObserverHandler::Instance()->NumFreeNodes(), 10u);
  std::vector<EQEventType_e> eleven(all.begin(), all.begin() + 11);
  NamedObserver tooMany("many", eleven.data(), 11);
  // Eleven types need one node more than is left. The count staying at 10 shows that no part of
  // the list was kept.
  EXPECT_EQ(EQObserverRegister(&tooMany, 2), 1u);
  EXPECT_EQ(CEventObserverHandler::Instance()->NumFreeNodes(), 10u);
  NamedObserver fits("fits", eleven.data(), 10);
  EXPECT_EQ(EQObserverRegister(&fits, 2), 0u);
  EXPECT_EQ(CEventObserverHandler::Instance()->NumFreeNodes(), 0u);
  // Type 0 is in all three lists: big at priority 1 comes before fits at 2, and a leftover of the
  // refused registration would show up as "many:0".
  Post(EQ_PitStart);
  EXPECT_EQ(g_told, (std::vector<std::string>{"big:0", "fits:0"}));
}

}  // namespace
