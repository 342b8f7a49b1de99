/*
 * Checks how the member table finds, replaces, removes and enumerates names, how it grows, and
 * what it shows the collector. A name's hash picks a home slot, and the name may lie only in a
 * window of slots round that home; when the window is full the table doubles, and it refuses the
 * name if doubling cannot help. The names prototype and __proto__ bypass the slots and have a word
 * each. The last test covers the fixed word lists, which, unlike the table, are case sensitive.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime_fixture.h"
#include "ui/runtime/IvoxHash.h"
#include "ui/runtime/IvoxMemberNames.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/StringPool.h"

namespace {
class IvoxHashTable : public RuntimeTest {
 protected:
  // The value comes back without a reference, so the table that stores it holds the only one.
  static IvoxValue* Str(const char* text) {
    IvoxValue* v = IvoxString::Create(text);
    return v;
  }
  static std::string Text(const IvoxValue* v) {
    KivStringC s;
    v->toString(s);
    return s.c_str();
  }
  // Names whose hash has the given home in a table of capacity c.
  static std::vector<std::string> NamesWithHome(int home, int c, int n) {
    // c must be a power of two, because c - 1 serves as the mask for the low bits: hash 1689 in a
    // table of 32 has home 1689 & 31 = 25. The search has no upper limit and ends when n names are
    // found.
    std::vector<std::string> names;
    for (int i = 0; int(names.size()) < n; ++i) {
      std::string s = "m" + std::to_string(i);
      if ((KivStringC::HashOf(s.c_str()) & (c - 1)) == home) names.push_back(s);
    }
    return names;
  }
};

TEST_F(IvoxHashTable, NamesDifferingInCaseAreOneMemberKeepingTheFirstKey) {
  IvoxHash* t = new IvoxHash(8);
  t->Set(KivStringC("Color"), Str("red"));
  for (const char* name : {"Color", "COLOR", "color"}) EXPECT_EQ(Text(t->Lookup(KivStringC(name))), "red") << name;
  // Replaces the value under the existing entry; the key stays as it was first written, which is
  // why enumeration still shows Color.
  t->Set(KivStringC("COLOR"), Str("blue"));
  EXPECT_EQ(Text(t->Lookup(KivStringC("color"))), "blue");
  EXPECT_EQ(t->Count(), 1);
  EXPECT_STREQ(t->getFirstItem()->KeyText(), "Color");
  delete t;
}

TEST_F(IvoxHashTable, NullRemovesAndEnumerationSkipsTheRemovedSlot) {
  IvoxHash* t = new IvoxHash(8);
  IvoxValue* a = Str("a");
  t->Set(KivStringC("one"), a);
  t->Set(KivStringC("two"), Str("b"));
  // The one reference is the table's own.
  EXPECT_EQ(a->getRefCount(), 1u);
  t->Set(KivStringC("ONE"), nullptr);
  // Reading a at count zero works because a released value waits in the queue and is not deleted
  // on the spot.
  EXPECT_EQ(a->getRefCount(), 0u);
  EXPECT_EQ(t->Lookup(KivStringC("one")), nullptr);
  std::vector<std::string> keys;
  for (IvoxHashItem* it = t->getFirstItem(); it; it = t->getNextItem(it)) keys.push_back(it->KeyText());
  EXPECT_EQ(keys, std::vector<std::string>{"two"});
  // Empty keys are ignored both ways.
  t->Set(KivStringC(""), Str("x"));
  t->Unset(&StringPool::saConstant[0]);  // a key that is absent changes nothing
  EXPECT_EQ(t->Count(), 1);
  delete t;
}

TEST_F(IvoxHashTable, ARemovedSlotIsReusedInsteadOfGrowing) {
  IvoxHash* t = new IvoxHash(8);  // the window is the whole table
  std::vector<std::string> names = NamesWithHome(0, 8, 9);
  // Eight names fill all eight slots, so from here a new name needs either a freed slot or a
  // larger table.
  for (int i = 0; i < 8; ++i) t->Set(KivStringC(names[size_t(i)].c_str()), Str("v"));
  EXPECT_EQ(t->Capacity(), 8);
  t->Unset(KivStringC(names[3].c_str()));
  // The ninth name takes the slot names[3] left. If removed slots were not reused, this call would
  // double the table.
  t->Set(KivStringC(names[8].c_str()), Str("new"));
  EXPECT_EQ(t->Capacity(), 8);
  EXPECT_EQ(t->Count(), 8);
  EXPECT_EQ(Text(t->Lookup(KivStringC(names[8].c_str()))), "new");
  delete t;
}

TEST_F(IvoxHashTable, SeventeenSlotsRoundOneHomeForceOneExpandWithCountsUnchanged) {
  IvoxHash* t = new IvoxHash(32);  // home 16: window [8, 24], 17 slots
  // All 18 names have hash & 31 equal to 16. In a table of 64 their homes are 16 or 48, depending
  // on the next bit, and that is how doubling makes room.
  std::vector<std::string> names = NamesWithHome(16, 32, 18);
  std::vector<KivStringC> keys;
  std::vector<IvoxValue*> values;
  for (int i = 0; i < 17; ++i) {
    keys.emplace_back(names[size_t(i)].c_str());
    values.push_back(Str(names[size_t(i)].c_str()));
    t->Set(keys.back(), values.back());
  }
  EXPECT_EQ(t->Capacity(), 32);
  // Taken before the growth: moving entries to the larger table must neither add nor drop a
  // reference on a key.
  std::vector<u32> keyCounts;
  for (const KivStringC& k : keys) keyCounts.push_back(k.RefCount());
  keys.emplace_back(names[17].c_str());
  values.push_back(Str("last"));
  t->Set(keys.back(), values.back());
  EXPECT_EQ(t->Capacity(), 64);
  EXPECT_EQ(t->Count(), 18);
  for (size_t i = 0; i < 18; ++i) {
    EXPECT_EQ(t->Lookup(keys[i]), values[i]) << names[i];
    EXPECT_EQ(values[i]->getRefCount(), 1u);
    // The eighteenth key went in after the counts were recorded, so it has nothing to be compared
    // with.
    if (i < 17) {
      EXPECT_EQ(keys[i].RefCount(), keyCounts[i]);
    }
  }
  EXPECT_EQ(host->Calls("DebugPrint").size(), 0u);
  delete t;
}

TEST_F(IvoxHashTable, NamesSharingOneHashBeyondTheWindowAreRefusedNotGrownForever) {
  // 18 names with one 16-bit hash: no doubling can part them.
  std::vector<u8> counts(65536);
  char name[16];
  int last = 0;
  u16 hash = 0;
  for (int i = 0;; ++i) {
    std::snprintf(name, sizeof name, "n%d", i);
    hash = KivStringC::HashOf(name);
    if (++counts[hash] == 18) {
      last = i;
      break;
    }
  }
  std::vector<std::string> names;
  // The second pass generates the same names again up to the last one and keeps those with the
  // chosen hash, which are exactly 18.
  for (int i = 0; i <= last; ++i) {
    std::snprintf(name, sizeof name, "n%d", i);
    if (KivStringC::HashOf(name) == hash) names.push_back(name);
  }
  const std::vector<std::string>* same = &names;
  IvoxHash* t = new IvoxHash(8);
  for (int i = 0; i < 17; ++i) EXPECT_TRUE(t->Set(KivStringC((*same)[size_t(i)].c_str()), Str("v")));
  const int capacity = t->Capacity();
  // Seventeen names need at least 17 slots, and capacities are powers of two, so the table stands
  // at 32 here.
  EXPECT_LE(capacity, 32);
  IvoxValue* refused = Str("refused");
  EXPECT_FALSE(t->Set(KivStringC((*same)[17].c_str()), refused));
  // Tried twice to show that a repeated refusal neither grows the table nor prints another line.
  EXPECT_FALSE(t->Set(KivStringC((*same)[17].c_str()), refused));
  EXPECT_EQ(t->Capacity(), capacity);
  // A refused value is not kept: the table holds no reference to it, so the caller's value goes
  // the usual way through the release queue.
  EXPECT_EQ(refused->getRefCount(), 0u);
  EXPECT_EQ(t->Lookup(KivStringC((*same)[17].c_str())), nullptr);
  for (int i = 0; i < 17; ++i) EXPECT_NE(t->Lookup(KivStringC((*same)[size_t(i)].c_str())), nullptr);
  EXPECT_EQ(host->Calls("DebugPrint").size(), 1u);  // reported once per table
  delete t;
}

TEST_F(IvoxHashTable, CapacitiesArePowersOfTwoAtLeastTwo) {
  struct Case {
    // The request is rounded up to a power of two, 5 to 8 and 9 to 16, and anything below two,
    // negative numbers included, becomes 2.
    int asked, got;
  } cases[] = {{0, 2}, {-5, 2}, {1, 2}, {2, 2}, {3, 4}, {5, 8}, {8, 8}, {9, 16}};
  for (const Case& c : cases) {
    IvoxHash* t = new IvoxHash(c.asked);
    EXPECT_EQ(t->Capacity(), c.got) << c.asked;
    // Twenty names exceed every starting capacity listed, so each table has to grow and still find
    // all of them.
    for (int i = 0; i < 20; ++i) t->Set(KivStringC(("k" + std::to_string(i)).c_str()), Str("v"));
    for (int i = 0; i < 20; ++i) EXPECT_NE(t->Lookup(KivStringC(("k" + std::to_string(i)).c_str())), nullptr);
    delete t;
  }
}

TEST_F(IvoxHashTable, PrototypeAndProtoLiveInWordsWithoutSlots) {
  EXPECT_EQ(KivStringC::HashOf("prototype"), 1689);
  EXPECT_EQ(KivStringC::HashOf("__proto__"), 27581);
  IvoxHash* t = new IvoxHash(8);
  EXPECT_EQ(t->Lookup(KivStringC("__proto__")), nullptr);
  IvoxObject* proto = new IvoxObject();
  t->Set(KivStringC("Prototype"), proto);
  EXPECT_TRUE(t->IsEmpty());
  // Only the two words are counted: although 8 was asked for, the slots add nothing until a member
  // needs one.
  EXPECT_EQ(t->GetNumGCPointers(), 2);
  EXPECT_EQ(t->Lookup(KivStringC("prototype")), proto);
  EXPECT_EQ(t->GetGCPointer(1), proto);  // collectable
  EXPECT_EQ(t->GetGCPointer(0), nullptr);
  EXPECT_EQ(t->getFirstItem(), nullptr);
  t->SetProtoGC(proto);
  EXPECT_EQ(t->Lookup(KivStringC("__PROTO__")), proto);
  // One reference for each of the two words, so removing prototype below leaves the one from
  // __proto__.
  EXPECT_EQ(proto->getRefCount(), 2u);
  t->Unset(KivStringC("prototype"));
  EXPECT_EQ(proto->getRefCount(), 1u);
  // Non-collectable values in the words go with ClearData; collectable ones
  // wait for DestroyGCPointers.
  t->SetPrototypeGC(Str("plain"));
  t->ClearData();
  EXPECT_EQ(t->GetPrototype(), nullptr);
  EXPECT_EQ(t->GetProto(), proto);
  t->DestroyGCPointers();
  EXPECT_EQ(t->GetProto(), nullptr);
  delete t;
}

TEST_F(IvoxHashTable, CollectableMembersAreFlaggedAndReportedToTheCollector) {
  IvoxHash* t = new IvoxHash(4);
  IvoxObject* o = new IvoxObject();
  t->Set(KivStringC("obj"), o);
  t->Set(KivStringC("str"), Str("s"));
  // Four slots and the two words make six; the index range covers empty places too, hence the null
  // test in the loop.
  ASSERT_EQ(t->GetNumGCPointers(), 6);
  int found = 0;
  for (int i = 0; i < t->GetNumGCPointers(); ++i) {
    IvoxValue* p = t->GetGCPointer(i);
    if (p) {
      // The string sits in a slot as well but must not turn up here, because it is not
      // collectable.
      EXPECT_EQ(p, o);
      ++found;
    }
  }
  EXPECT_EQ(found, 1);
  t->DestroyGCPointers();
  EXPECT_EQ(o->getRefCount(), 0u);
  // DestroyGCPointers lets go of the value but does not remove the entry, so both names still
  // count.
  EXPECT_EQ(t->Count(), 2);  // the key stays
  delete t;
}

TEST(IvoxMemberNames, ExactCaseSensitiveLookups) {
  // Level names carry their number in the id: 6 + n for one digit, so _level9 is 15, and 11 + n
  // for two digits, so _level24 is 35. The list ends there, and _level25 is not found.
  struct Case {
    const char* text;
    int id;  // 0: not found
  } objectCases[] = {
      {"_target", 1}, {"this", 2},      {"This", 0},     {"_root", 3},    {"_ROOT", 0},     {"Key", 4},
      {"Math", 5},    {"_level0", 6},   {"_level9", 15}, {"_parent", 16}, {"extern", 17},   {"super", 18},
      {"_global", 19}, {"Mouse", 20},   {"_level10", 21}, {"_level12", 23}, {"_level24", 35}, {"_level25", 0},
      {"String", 36}, {"string", 0},    {"ab", 0},       {"_levels", 0},
  };
  for (const Case& c : objectCases) {
    const IvoxWordEntry* e = ObjectIndex::in_word_set(c.text, unsigned(std::strlen(c.text)));
    EXPECT_EQ(e ? e->id : 0, c.id) << c.text;
  }
  Case spriteCases[] = {
      {"_x", 1},           {"_ymouse", 22},       {"extern", 23},           {"setInterval", 24}, {"Boolean", 29},
      {"attachMovie", 100}, {"setTextFormat", 125}, {"onData", 200},         {"onUnload", 217},  {"_X", 0},
      {"onunload", 0},     {"x", 0},              {"createEmptyMovieClip", 116},
  };
  for (const Case& c : spriteCases) {
    const IvoxWordEntry* e = SpriteMembersIndex::in_word_set(c.text, unsigned(std::strlen(c.text)));
    EXPECT_EQ(e ? e->id : 0, c.id) << c.text;
  }
  // The length is the caller's: a prefix of a word is not the word.
  EXPECT_EQ(ObjectIndex::in_word_set("_level12", 7)->id, 7);
  // A null text is answered with null even when the length is not zero.
  EXPECT_EQ(ObjectIndex::in_word_set(nullptr, 4), nullptr);
}
}  // namespace
