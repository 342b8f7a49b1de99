/*
 * Exercises object pools and the lists that hold and process objects. A test makes objects of a
 * registered type, adds them to lists, each of which counts in the object's NumLists, and runs the
 * list functions, which append a letter, the object's tag and the ticks to a shared log; comparing
 * that log checks the calls and their order. A deletion counter shows when an object really goes,
 * be it through a list or directly. The fixture starts heaps, data structures and objects in that
 * order and stops them in reverse.
 */
#include "Source/Common/object/object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/Common/ds/heap_fixture.h"
#include "Source/Common/system/sys.h"

namespace {

// Hdr must stay first: the object functions deal in ObjHdr_t pointers, which the callbacks here
// cast straight to Thing.
struct Thing {
  ObjHdr_t Hdr;
  u32 tag;
  u32 payload[3];
};

std::vector<std::string> g_log;
int g_deleted = 0;

void OnDel(ObjHdr_t*) { ++g_deleted; }
void OnNew(ObjHdr_t* o, void* parms) { reinterpret_cast<Thing*>(o)->tag = *static_cast<u32*>(parms); }

s32 LogA(ObjHdr_t* o, s32 ticks) {
  g_log.push_back("A" + std::to_string(reinterpret_cast<Thing*>(o)->tag) + ":" + std::to_string(ticks));
  return 0;
}
s32 LogB(ObjHdr_t* o, s32 ticks) {
  g_log.push_back("B" + std::to_string(reinterpret_cast<Thing*>(o)->tag) + ":" + std::to_string(ticks));
  return 0;
}

class ObjTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartTestHeaps();
    DSInit();
    ASSERT_EQ(ObjInit(4), 0u);
    // Type 1 has a pool of 8 objects and both callbacks. Type numbers stay below the 4 given to
    // ObjInit, so 4 itself is refused in the type test.
    ASSERT_EQ(ObjNewType_(1, sizeof(Thing), 8, OnNew, OnDel), 0u);
    g_log.clear();
    g_deleted = 0;
  }
  void TearDown() override {
    ObjShutdown();
    DSShutdown();
    StopTestHeaps();
  }
  static Thing* Make(u32 tag, u16 priority = 2) {
    auto* t = reinterpret_cast<Thing*>(ObjNew(1, 0, &tag));
    // ObjNew sets priority 2, so another value has to be written here, before the object goes into
    // a list that sorts by it.
    if (t) t->Hdr.SortPriority = priority;
    return t;
  }
  static u32 Count(ObjListHdr_t* l) { return DSGetListStat(l->pList, DS_LIST_LISTNODES); }
  static bool Holds(ObjListHdr_t* l, const void* obj) {
    // A list element starts with a pointer to the object and is not the object itself, hence the
    // extra dereference.
    for (void* e = DSGetListNode(l->pList, DS_LIST_START); e; e = DSNextListNode(l->pList, e))
      if (*static_cast<void**>(e) == obj) return true;
    return false;
  }
};

TEST_F(ObjTest, InitShutdownAndTypeErrors) {
  EXPECT_EQ(ObjInit(4), u32(OBJ_ERROR_OBJACTIVE));
  EXPECT_EQ(ObjNewType_(4, 16, 1, nullptr, nullptr), u32(OBJ_ERROR_BADTYPE));
  EXPECT_EQ(SysGetLastError(), u32(OBJ_ERROR_BADTYPE));
  EXPECT_EQ(ObjNew(2, 0, nullptr), nullptr);  // not registered
  EXPECT_EQ(SysGetLastError(), u32(OBJ_ERROR_BADTYPE));
  EXPECT_EQ(ObjShutdown(), 0u);
  EXPECT_EQ(ObjShutdown(), u32(OBJ_ERROR_OBJINACTIVE));
  // Started again so that TearDown finds the module running.
  EXPECT_EQ(ObjInit(4), 0u);
}

TEST_F(ObjTest, NewObjectIsZeroedTypedAndPriorityTwoUntilThePoolRunsOut) {
  ASSERT_EQ(ObjNewType_(2, sizeof(Thing), 2, nullptr, nullptr), 0u);
  auto* a = reinterpret_cast<Thing*>(ObjNew(2, 7, nullptr));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Hdr.Type, 2);
  EXPECT_EQ(a->Hdr.SubType, 7);
  EXPECT_EQ(a->Hdr.SortPriority, 2);
  EXPECT_EQ(a->Hdr.NumLists, 0);
  EXPECT_EQ(a->tag, 0u);
  EXPECT_EQ(a->Hdr.Pos.vx, 0.0f);
  EXPECT_NE(ObjNew(2, 0, nullptr), nullptr);
  EXPECT_EQ(ObjNew(2, 0, nullptr), nullptr);
  EXPECT_EQ(SysGetLastError(), u32(DS_ERROR_OUTOFNODES));
  EXPECT_EQ(ObjDel(&a->Hdr), 0u);
  // Deleting a gave its place back to the full pool of two, so this succeeds where the last ObjNew
  // of this type failed.
  EXPECT_NE(ObjNew(2, 0, nullptr), nullptr);
  EXPECT_EQ(Make(42)->tag, 42u);  // the type's new function saw the parameters
}

TEST_F(ObjTest, RateCarriesLeftoverTicks) {
  // At rate 3, 7 ticks make two calls of 3 and leave 1 in LastTicks; the next 2 ticks join it for
  // one more call and leave 0. Rate -1 passes all the ticks in one call, and rate 0 makes one call
  // with no ticks.
  struct Case {
    s32 rate;
    std::vector<u32> calls;
    std::vector<std::string> log;
    u32 carry;
  } cases[] = {
      {3, {7, 2}, {"A1:3", "A1:3", "A1:3"}, 0},
      {3, {7}, {"A1:3", "A1:3"}, 1},
      {-1, {5}, {"A1:5"}, 0},
      {-1, {0}, {"A1:0"}, 0},  // a pass of no ticks runs once, not forever
      {0, {4}, {"A1:0"}, 0},
  };
  for (const Case& c : cases) {
    ObjListHdr_t* l = ObjNewList(MEM_HEAP_MAIN, 4, DS_LIST_LINKEDLIST, nullptr, nullptr, 1,
                                 OBJ_PROCMODE_SINGLEFUNC, c.rate);
    ASSERT_NE(l, nullptr);
    ObjSetListObjFunc(l, 1, 0, LogA);
    Thing* t = Make(1);
    ObjAddToList(l, &t->Hdr);
    g_log.clear();
    for (u32 ticks : c.calls) ObjProcessListFunc(l, ticks, 0);
    EXPECT_EQ(g_log, c.log) << "rate " << c.rate;
    EXPECT_EQ(l->LastTicks, c.carry) << "rate " << c.rate;
    ObjDelList(l);
  }
}

TEST_F(ObjTest, EmptyListKeepsItsCarry) {
  ObjListHdr_t* l = ObjNewList(MEM_HEAP_MAIN, 4, DS_LIST_LINKEDLIST, nullptr, nullptr, 1, 0, 3);
  ObjProcessListFunc(l, 7, 0);
  // An occupied list would be left with 1 after 7 ticks at rate 3. With no object to process, the
  // ticks are not counted.
  EXPECT_EQ(l->LastTicks, 0u);
  ObjDelList(l);
}

TEST_F(ObjTest, ObjectInTwoListsLivesUntilTheLastLetsGo) {
  ObjListHdr_t* a = ObjNewList(MEM_HEAP_MAIN, 4, DS_LIST_LINKEDLIST, nullptr, nullptr, 1, 0, -1);
  ObjListHdr_t* b = ObjNewList(MEM_HEAP_MAIN, 4, DS_LIST_BINARYTREE, nullptr, nullptr, 1, 0, -1);
  Thing* t = Make(1);
  EXPECT_EQ(ObjAddToList(a, &t->Hdr), 0u);
  EXPECT_EQ(ObjAddToList(b, &t->Hdr), 0u);
  EXPECT_EQ(t->Hdr.NumLists, 2);
  // Clearing a list lowers NumLists of the objects in it and deletes those that reach zero.
  // ObjRemoveFromList differs: it leaves an object alive even when no list holds it.
  ObjClearList(a);
  EXPECT_EQ(g_deleted, 0);
  EXPECT_EQ(t->Hdr.NumLists, 1);
  ObjClearList(b);
  EXPECT_EQ(g_deleted, 1);
  EXPECT_EQ(Count(a) + Count(b), 0u);
  ObjDelList(a);
  ObjDelList(b);
}

TEST_F(ObjTest, DefaultOrderIsAscendingPriorityNewestFirst) {
  ObjListHdr_t* l = ObjNewList(MEM_HEAP_MAIN, 4, DS_LIST_LINKEDLIST, nullptr, nullptr, 1, 0, -1);
  ObjSetListObjFunc(l, 1, 0, LogA);
  ObjAddToList(l, &Make(1, 3)->Hdr);
  ObjAddToList(l, &Make(2, 1)->Hdr);
  ObjAddToList(l, &Make(3, 3)->Hdr);
  ObjProcessListFunc(l, 1, 0);
  // Object 2 leads with priority 1; of the two with priority 3, the one added last comes first.
  EXPECT_EQ(g_log, (std::vector<std::string>{"A2:1", "A3:1", "A1:1"}));
  ObjDelList(l);
  EXPECT_EQ(g_deleted, 3);
}

TEST_F(ObjTest, ProcessingModesOrderTheCalls) {
  struct Case {
    u32 mode;
    std::vector<std::string> log;
  } cases[] = {
      {OBJ_PROCMODE_OBJSFIRST, {"A1:2", "B1:2", "A2:2", "B2:2"}},
      {OBJ_PROCMODE_FUNCSFIRST, {"A1:2", "A2:2", "B1:2", "B2:2"}},
      {OBJ_PROCMODE_SINGLEFUNC, {"A1:2", "A2:2"}},
      {OBJ_PROCMODE_NONE, {}},
  };
  for (const Case& c : cases) {
    ObjListHdr_t* l = ObjNewList(MEM_HEAP_MAIN, 4, DS_LIST_LINKEDLIST, nullptr, nullptr, 2, c.mode, -1);
    ObjSetListObjFunc(l, 1, 0, LogA);
    ObjSetListObjFunc(l, 1, 1, LogB);
    // Added in reverse, since among equal priorities the newest is called first and the expected
    // logs begin with object 1.
    ObjAddToList(l, &Make(2, 2)->Hdr);
    ObjAddToList(l, &Make(1, 2)->Hdr);
    g_log.clear();
    _ObjProcessList(l, 2, l->ProcMode, 0);
    EXPECT_EQ(g_log, c.log) << "mode " << c.mode;
    ObjDelList(l);
  }
}

// Deleting an object that lists still hold takes it out of every one of them.
TEST_F(ObjTest, DeletingAnObjectLeavesNoListHoldingIt) {
  ObjListHdr_t* a = ObjNewList(MEM_HEAP_MAIN, 4, DS_LIST_LINKEDLIST, nullptr, nullptr, 1, 0, -1);
  ObjListHdr_t* b = ObjNewList(MEM_HEAP_MAIN, 4, DS_LIST_SPLAYTREE, nullptr, nullptr, 1, 0, -1);
  ObjSetListObjFunc(a, 1, 0, LogA);
  Thing* gone = Make(1);
  Thing* kept = Make(2);
  for (ObjListHdr_t* l : {a, b}) {
    ObjAddToList(l, &gone->Hdr);
    ObjAddToList(l, &kept->Hdr);
  }
  EXPECT_EQ(ObjDel(&gone->Hdr), 0u);
  EXPECT_EQ(g_deleted, 1);
  EXPECT_FALSE(Holds(a, gone));
  EXPECT_FALSE(Holds(b, gone));
  EXPECT_EQ(Count(a), 1u);
  EXPECT_EQ(Count(b), 1u);
  // The pool hands the slot out again; the lists must not see the newcomer.
  Thing* fresh = Make(3);
  // The same address comes back, so an element left behind in a list would now point at a live
  // object and log A3.
  EXPECT_EQ(fresh, gone);
  ObjProcessListFunc(a, 1, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"A2:1"}));
  ObjDelList(a);
  ObjDelList(b);
  // These are gone and kept. The newcomer was never put in a list, so deleting the lists does not
  // reach it.
  EXPECT_EQ(g_deleted, 2);
}

s32 DeleteSelf(ObjHdr_t* o, s32) {
  g_log.push_back("D" + std::to_string(reinterpret_cast<Thing*>(o)->tag));
  // The tag has to be read before this call, after which the object's slot belongs to the pool
  // again.
  ObjDel(o);
  return 0;
}

TEST_F(ObjTest, ObjectMayDeleteItselfWhileItsListIsProcessed) {
  ObjListHdr_t* l = ObjNewList(MEM_HEAP_MAIN, 4, DS_LIST_LINKEDLIST, nullptr, nullptr, 2,
                               OBJ_PROCMODE_OBJSFIRST, -1);
  ObjSetListObjFunc(l, 1, 0, DeleteSelf);
  ObjSetListObjFunc(l, 1, 1, LogB);
  ObjAddToList(l, &Make(1)->Hdr);
  ObjAddToList(l, &Make(2)->Hdr);
  _ObjProcessList(l, 1, l->ProcMode, 0);
  // B is missing for both objects: once an object is deleted, its remaining function slots are
  // skipped, yet the pass still goes on to the next object.
  EXPECT_EQ(g_log, (std::vector<std::string>{"D2", "D1"}));
  EXPECT_EQ(Count(l), 0u);
  ObjDelList(l);
}

// The key works both ways: it comes in pointing at the object looked for, and on a match that
// pointer is overwritten with the list element holding it.
s32 SearchByObject(void* element, void* key, void*) {
  void** slot = static_cast<void**>(key);
  if (*static_cast<void**>(element) != *slot) return -1;
  *slot = element;
  return 0;
}

TEST_F(ObjTest, RemoveFindsTheElementAndReportsAbsence) {
  for (DSSearchFunc_t search : {static_cast<DSSearchFunc_t>(nullptr), SearchByObject}) {
    // There is room for two objects, so the third add fails and must leave NumLists as it was. A
    // list with no search function and one with SearchByObject have to behave alike.
    ObjListHdr_t* l = ObjNewList(MEM_HEAP_MAIN, 2, DS_LIST_LINKEDLIST, nullptr, search, 1, 0, -1);
    Thing* a = Make(1);
    Thing* b = Make(2);
    Thing* c = Make(3);
    ObjAddToList(l, &a->Hdr);
    ObjAddToList(l, &b->Hdr);
    EXPECT_EQ(ObjAddToList(l, &c->Hdr), u32(DS_ERROR_OUTOFNODES));
    EXPECT_EQ(c->Hdr.NumLists, 0);
    EXPECT_EQ(ObjRemoveFromList(l, &c->Hdr), u32(OBJ_ERROR_NOTINLIST));
    EXPECT_EQ(ObjRemoveFromList(l, &a->Hdr), 0u);
    EXPECT_EQ(a->Hdr.NumLists, 0);
    EXPECT_FALSE(Holds(l, a));
    EXPECT_EQ(g_deleted, 0);
    EXPECT_EQ(ObjDelFromList(l, &b->Hdr), 0u);
    EXPECT_EQ(g_deleted, 1);
    EXPECT_EQ(Count(l), 0u);
    // No list holds a or c now, so ObjDelList would not free them. Both deletions also raise
    // g_deleted, which is therefore cleared for the next pass.
    ObjDel(&a->Hdr);
    ObjDel(&c->Hdr);
    ObjDelList(l);
    g_deleted = 0;
  }
}

}  // namespace
