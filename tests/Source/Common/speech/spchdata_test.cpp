/*
 * Tests the data side of the speech library: checking database and bank images, binding databases
 * to channels, and keeping banks in a sorted table. The tests build an image, damage one field or
 * cut it short, and expect a negative result from the validator. Images that pass are then
 * registered and looked up by id, handle or index. Bindings and banks live in state shared by the
 * whole program, so the tests clear it before they use it.
 */
#include "Source/Common/speech/spchdata.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/byteorder.h"
#include "spchdb/spchdb.h"

namespace {

// One event with two equal sentences of two phrases each, together with rules, contexts, globals
// and a registry entry, so the validator has every one of these parts to walk.
spchdb::Database OneEventDb(u8 project = 1, u8 dat = 2) {
  spchdb::Database db;
  db.project = project;
  db.datId = dat;
  db.numGlobals = 3;
  spchdb::Event e;
  e.id = 7;
  e.numParms = 2;
  e.rules = {{4, 1, 0}, {5, 0, 3}};
  e.contexts = {2};
  spchdb::Sentence s;
  s.numSlots = 2;
  s.contexts = {0};
  spchdb::Phrase ph;
  ph.bank = 9;
  // The top bit of the last field tells the two kinds apart: 0x81 is match slot 1 of the
  // sentence's two, and a plain 1 is global 1 of the database's three.
  ph.parms = {{0xFFFFFFFFu, 254, 255, 0x81}, {0xFFFFFFFFu, 255, 255, 1}};
  s.phrases = {ph, ph};
  e.sentences = {s, s};
  db.events = {e};
  db.registry = {{"SpeakSeven", 0x13A1, 40}};
  return db;
}

// Sample i starts at unit 2 * i and is two units long, so n samples end at 2 * n. The remainder by
// 32 keeps parameter values within the allowed 0 to 31.
spchdb::Bank SmallBank(u16 id, u16 sub, size_t n = 4) {
  spchdb::Bank b;
  b.id = id;
  b.sub = sub;
  b.numParms = 1;
  for (size_t i = 0; i < n; ++i) b.samples.push_back({u16(i * 2), {u8(i % 32)}});
  b.end = u16(n * 2);
  return b;
}

TEST(SpchValidate, WrittenBlocksPassAndEveryCutFails) {
  const std::vector<u8> db = spchdb::BuildDatabase(OneEventDb());
  EXPECT_EQ(SPCH_ValidateEventDB(db.data(), u32(db.size())), 0);
  // Every shorter size loses a field the library follows (the registry
  // name ends the block, then one byte of padding).
  for (u32 n = 0; n + 1 < db.size(); ++n) EXPECT_LT(SPCH_ValidateEventDB(db.data(), n), 0) << n;

  // The cycle groups, the recent queue and the array are all switched on, so their tables are in
  // the block when it is cut.
  spchdb::Bank bk = SmallBank(3, 0, 5);
  bk.cycle = true;
  bk.cycleGroups = 2;
  bk.recentLen = 3;
  bk.arrayCount = 2;
  const std::vector<u8> bank = spchdb::BuildBank(bk);
  EXPECT_EQ(SPCH_ValidateBank(bank.data(), u32(bank.size())), 0);
  for (u32 n = 0; n < bank.size(); ++n) EXPECT_LT(SPCH_ValidateBank(bank.data(), n), 0) << n;
}

TEST(SpchValidate, BadFieldsAreRefused) {
  const std::vector<u8> good = spchdb::BuildDatabase(OneEventDb());
  struct Case {
    const char* what;
    void (*poke)(std::vector<u8>&);
  };
  // The pokes use byte offsets in the database header: 0 is the version, 4 the registry offset, 11
  // the bound mark, 16 the event count, 18 the global count and 24 the first event's offset.
  // Multi-byte fields are big-endian.
  const Case cases[] = {
      {"version", [](std::vector<u8>& d) { plat::put_be16(&d[0], 0x0300); }},
      {"already bound", [](std::vector<u8>& d) { d[11] = 1; }},
      {"event offset into the header", [](std::vector<u8>& d) { plat::put_be16(&d[24], 1); }},
      {"event count", [](std::vector<u8>& d) { plat::put_be16(&d[16], 400); }},
      {"registry offset past the end", [](std::vector<u8>& d) { plat::put_be32(&d[4], u32(d.size()) + 4); }},
      {"global count covers the event", [](std::vector<u8>& d) { d[18] = 200; }},
  };
  for (const Case& c : cases) {
    std::vector<u8> d = good;
    c.poke(d);
    EXPECT_LT(SPCH_ValidateEventDB(d.data(), u32(d.size())), 0) << c.what;
  }
  // Match slot past the sentence's slots; global index past the globals.
  spchdb::Database db = OneEventDb();
  // 0x82 is slot 2, one past the last of two slots; the plain 3 used below is likewise one past
  // the three globals.
  db.events[0].sentences[0].phrases[0].parms[0].slot = 0x82;
  std::vector<u8> d = spchdb::BuildDatabase(db);
  EXPECT_LT(SPCH_ValidateEventDB(d.data(), u32(d.size())), 0);
  db = OneEventDb();
  db.events[0].sentences[1].phrases[1].parms[1].slot = 3;
  d = spchdb::BuildDatabase(db);
  EXPECT_LT(SPCH_ValidateEventDB(d.data(), u32(d.size())), 0);
  // Too many sentences.
  db = OneEventDb();
  db.events[0].sentences.resize(105, db.events[0].sentences[0]);
  d = spchdb::BuildDatabase(db);
  EXPECT_LT(SPCH_ValidateEventDB(d.data(), u32(d.size())), 0);

  // Banks: a value above 31, starts going backwards or past the end.
  spchdb::Bank b = SmallBank(1, 0);
  b.samples[2].parms[0] = 32;
  std::vector<u8> bank = spchdb::BuildBank(b);
  EXPECT_LT(SPCH_ValidateBank(bank.data(), u32(bank.size())), 0);
  b = SmallBank(1, 0);
  // The starts become 0, 2, 1, 6, so sample 2 begins before sample 1.
  b.samples[2].start = 1;
  bank = spchdb::BuildBank(b);
  EXPECT_LT(SPCH_ValidateBank(bank.data(), u32(bank.size())), 0);
  b = SmallBank(1, 0);
  // The last sample starts at unit 6, which lies past an end of 5.
  b.end = 5;
  bank = spchdb::BuildBank(b);
  EXPECT_LT(SPCH_ValidateBank(bank.data(), u32(bank.size())), 0);
}

TEST(SpchBind, DuplicatesNinthAndChannelLimits) {
  iSPCH_UnbindAll();
  std::vector<std::vector<u8>> dbs;
  for (u8 i = 0; i < 10; ++i) dbs.push_back(spchdb::BuildDatabase(OneEventDb(1, i)));
  // Copied before dbs[0] is bound, so its bound mark is still clear and the refusal below is due
  // to the repeated project and database id.
  std::vector<u8> again = dbs[0];
  // Channel 8 is out of range. The failed call leaves the image unbound, as the next bind succeeds
  // with it.
  EXPECT_EQ(SPCH_AddEventDB(dbs[0].data(), 8), 0);
  EXPECT_EQ(SPCH_AddEventDB(dbs[0].data(), 1), 1);
  EXPECT_EQ(SPCH_AddEventDB(again.data(), 1), 0);  // same pair
  for (u8 i = 1; i < 8; ++i) EXPECT_EQ(SPCH_AddEventDB(dbs[i].data(), 1), 1);
  // Points at the live match globals, where 255 means not set. Values are written so that a reset
  // can be seen.
  u8* g = iSPCH_GlobalMatchParms(dbs[0].data());
  g[0] = 4;
  g[2] = 6;
  EXPECT_EQ(SPCH_AddEventDB(dbs[8].data(), 1), 0);  // ninth: not bound...
  EXPECT_EQ(g[0], 255);                             // ...yet the channel's globals reset
  EXPECT_EQ(g[2], 255);
  s32 ch = -1;
  EXPECT_EQ(iSPCH_FindEventDat(1, 3, &ch), dbs[3].data());
  EXPECT_EQ(ch, 1);
  EXPECT_EQ(iSPCH_FindEventDat(1, 8, &ch), nullptr);
  EXPECT_NE(iSPCH_FindEvent(dbs[3].data(), 7), nullptr);
  EXPECT_EQ(iSPCH_FindEvent(dbs[3].data(), 8), nullptr);
  s32 p = 0, d = 0;
  SPCH_GetEventDatInfo(dbs[5].data(), &p, &d);
  EXPECT_EQ(p, 1);
  EXPECT_EQ(d, 5);
  g[1] = 3;
  SPCH_ClearMatchParmSettings(1);
  EXPECT_EQ(g[1], 255);
  // The library holds pointers into dbs, so the databases must be unbound before the vector is
  // destroyed.
  iSPCH_UnbindAll();
}

// Gives each test an empty table with room for four banks and game number 0.
struct BankTable : ::testing::Test {
  std::vector<SPCHBankEntry> mem = std::vector<SPCHBankEntry>(4);
  void SetUp() override {
    iSPCH_ForgetBanks();
    gGameNum = 0;
    SPCH_InitBankMem(4, mem.data());
  }
  void TearDown() override { iSPCH_ForgetBanks(); }
};

TEST_F(BankTable, SortedByPairHandlesInAddingOrder) {
  EXPECT_EQ(SPCH_GetBankPtrMemSize(4), 4 * sizeof(SPCHBankEntry));
  std::vector<std::vector<u8>> b = {spchdb::BuildBank(SmallBank(5, 1)), spchdb::BuildBank(SmallBank(2, 0)),
                                    spchdb::BuildBank(SmallBank(5, 0)), spchdb::BuildBank(SmallBank(9, 0)),
                                    spchdb::BuildBank(SmallBank(1, 0))};
  std::vector<u8> dup = b[1];
  // A handle is a running number and differs from the index in the table. The refused adds use up
  // no number: after the duplicate the next handle is 2.
  EXPECT_EQ(SPCH_AddBank(b[0].data()), 0);
  EXPECT_EQ(SPCH_AddBank(b[1].data()), 1);
  EXPECT_EQ(SPCH_AddBank(dup.data()), -1);
  EXPECT_EQ(SPCH_AddBank(b[2].data()), 2);
  EXPECT_EQ(SPCH_AddBank(b[3].data()), 3);
  EXPECT_EQ(SPCH_AddBank(b[4].data()), -1);  // full
  // Sorted by id and then sub id, the order is (2,0), (5,0), (5,1), (9,0), which carries the
  // handles 1, 2, 0, 3.
  EXPECT_EQ(iSPCH_BankHeader(0), b[1].data());
  EXPECT_EQ(iSPCH_BankHeader(1), b[2].data());
  EXPECT_EQ(iSPCH_BankHeader(2), b[0].data());
  EXPECT_EQ(iSPCH_BankHeader(3), b[3].data());
  s32 h = -1;
  EXPECT_EQ(iSPCH_FindSubBank(5, 1, &h), 2);
  EXPECT_EQ(h, 0);
  // Id 5 is at index 1 and at index 2, and either is a right answer.
  EXPECT_GE(iSPCH_FindBank(5, &h), 1);
  EXPECT_EQ(iSPCH_FindBank(6, &h), -1);
  // Removing (5,0) closes the gap, so handle 3 moves from index 3 to index 2. The unknown handle
  // 77 changes nothing.
  SPCH_FreeBank(2);
  SPCH_FreeBank(77);
  EXPECT_EQ(iSPCH_BankCount(), 3u);
  EXPECT_EQ(iSPCH_FindSubBank(5, 0, &h), -1);
  EXPECT_EQ(iSPCH_FindBankIndexFromHandle(3), 2);
  // The freed handle 2 is not given out again, and bank 1 goes to the front because of its id.
  EXPECT_EQ(SPCH_AddBank(b[4].data()), 4);
  EXPECT_EQ(iSPCH_BankHeader(0), b[4].data());
}

TEST_F(BankTable, CycleGroupFollowsGameNumber) {
  struct Case {
    s32 game;
    u32 from, to;
  };
  // Ten samples in three groups split into 4, 3 and 3. The group is the game number modulo 3, so
  // game 4 gets group 1, samples 4 to 6.
  for (const Case c : {Case{0, 0, 4}, Case{4, 4, 7}, Case{2, 7, 10}}) {
    // Forgets the bank of the round before, whose bytes are gone. It also sets gGameNum to 0, so
    // the game number must be assigned after it and before SPCH_AddBank.
    SetUp();
    gGameNum = c.game;
    spchdb::Bank bk = SmallBank(1, 0, 10);
    bk.cycle = true;
    bk.cycleGroups = 3;
    std::vector<u8> bank = spchdb::BuildBank(bk);
    ASSERT_GE(SPCH_AddBank(bank.data()), 0);
    for (u32 i = 0; i < 10; ++i) EXPECT_EQ(iSPCH_CycleBit(bank.data(), s32(i)), i >= c.from && i < c.to) << c.game << " " << i;
    iSPCH_ClearCycleBit(bank.data(), s32(c.from));
    EXPECT_FALSE(iSPCH_CycleBit(bank.data(), s32(c.from)));
  }
}

TEST_F(BankTable, RecentQueueSizesAndArrays) {
  spchdb::Bank bk = SmallBank(1, 0, 10);
  bk.recentLen = 3;
  bk.unitCode = 1;
  bk.arrayCount = 2;
  // Two sub-banks of ten samples use 20 bits, and a sample's bit is sub-bank * 10 + sample. 0xFB
  // clears bit 2 of the second byte, which is bit 10.
  bk.arrayBits = {0xFF, 0xFB, 0x0F};
  std::vector<u8> bank = spchdb::BuildBank(bk);
  ASSERT_EQ(SPCH_ValidateBank(bank.data(), u32(bank.size())), 0);
  // The queue holds three entries, so adding 8 pushes out 5. The time counts from 1 for the
  // newest, and 0 means not in the queue.
  for (s32 s : {5, 6, 7, 8}) iSPCHBank_AddToQueue(bank.data(), s);
  EXPECT_EQ(iSPCHBank_GetSampleTimeInQueue(bank.data(), 8), 1);
  EXPECT_EQ(iSPCHBank_GetSampleTimeInQueue(bank.data(), 7), 2);
  EXPECT_EQ(iSPCHBank_GetSampleTimeInQueue(bank.data(), 6), 3);
  EXPECT_EQ(iSPCHBank_GetSampleTimeInQueue(bank.data(), 5), 0);
  u32 off = 0, size = 0;
  ASSERT_TRUE(iSPCH_GetSampleSizeData(bank.data(), 9, &off, &size));
  // Sample 9 starts at unit 18 and the bank ends at 20; unit code 1 makes each unit 512 bytes.
  EXPECT_EQ(off, 18u * 512u);
  EXPECT_EQ(size, 2u * 512u);
  EXPECT_FALSE(iSPCH_GetSampleSizeData(bank.data(), 10, &off, &size));
  EXPECT_EQ(iSPCH_GetSampleParmAddr(bank.data(), 10), nullptr);
  EXPECT_EQ(*iSPCH_GetSampleParmAddr(bank.data(), 3), 3);
  ASSERT_EQ(SPCH_AddBank(bank.data()), 0);
  EXPECT_TRUE(iSPCH_TestSubBankBounds(0, 1));
  EXPECT_FALSE(iSPCH_TestSubBankBounds(0, 2));
  EXPECT_FALSE(iSPCH_TestSubBankBounds(0, -1));
  EXPECT_FALSE(iSPCH_TestSubBankBounds(-1, 0));
  EXPECT_FALSE(iSPCH_ArrayBit(bank.data(), 0, 1));  // bit 10
  EXPECT_TRUE(iSPCH_ArrayBit(bank.data(), 1, 1));   // bit 11
  EXPECT_TRUE(iSPCH_ArrayBit(bank.data(), 0, 0));
  EXPECT_FALSE(iSPCH_ArrayBit(bank.data(), 0, 2));  // past the array count
}

}  // namespace
