/*
 * Exercises the game-side layer over the speech library: start and shutdown, loading of checked
 * blocks, and the event log. SpchInit gets its settings from Parms, after which events go in
 * through gSPCH_AddEvent, with or without the logging wrapper, and requests come back to
 * OnRequest. The heaps must be started before SpchInit and stopped after SpchShutdown.
 */
#include "Source/Common/speech/Speech.h"

#include <gtest/gtest.h>

#include <vector>

#include "Source/Common/ds/heap_fixture.h"
#include "spchdb/spchdb.h"

namespace {

std::vector<SPCHType_SampleRequestData> g_req;
void OnRequest(SPCHType_SampleRequestData* r) { g_req.push_back(*r); }
// Lets odd ids through; the event id fills the lowest bits of the spec, so its parity decides.
s32 PassOdd(s32 id) { return id & 1; }

struct Facade : ::testing::Test {
  void SetUp() override {
    StartTestHeaps();
    g_req.clear();
  }
  void TearDown() override {
    // Runs a second time in tests that shut down themselves, and must accept that.
    SpchShutdown();
    EXPECT_EQ(SpchIsActive(), 0);
    StopTestHeaps();
  }
  static SpchInitParms_t Parms(u8 log) {
    SpchInitParms_t p{};
    p.Callback = OnRequest;
    p.SampleRate = 24000;
    p.SampleBits = 16;
    p.Compression = kSPCH_Compression_XA;
    p.MaxBanks = 2200;
    p.bLogParams = log;
    p.pPassFunction = PassOdd;
    return p;
  }
};

TEST_F(Facade, LoadsCheckedBlocksAndSpeaks) {
  const SpchInitParms_t p = Parms(0);
  SpchInit(&p);
  EXPECT_EQ(SpchIsActive(), 1);
  EXPECT_EQ(gSPCH_Initialized, kSPCH_InitializedMark);
  spchdb::Database d;
  d.project = 3;
  spchdb::Event e;
  e.id = 1;
  spchdb::Sentence s;
  s.phrases.resize(2);
  s.phrases[0].bank = 7;
  s.phrases[1].bank = 7;
  e.sentences = {s};
  d.events = {e};
  std::vector<u8> db = spchdb::BuildDatabase(d);
  spchdb::Bank b;
  b.id = 7;
  // The samples are 4 and 6 units long. A total of 10 units below shows that the two phrases used
  // one each, in whichever order; a repeat would give 8 or 12.
  b.samples = {{0, {}}, {4, {}}};
  b.end = 10;
  std::vector<u8> bank = spchdb::BuildBank(b);
  // Short resource sizes are refused before the library sees the blocks.
  EXPECT_EQ(SpchAddEventDBBlock(db.data(), u32(db.size()) - 4, 0), 0);
  EXPECT_EQ(SpchAddBankBlock(bank.data(), u32(bank.size()) - 1), -1);
  EXPECT_EQ(SpchAddEventDBBlock(db.data(), u32(db.size()), 0), 1);
  const s32 h = SpchAddBankBlock(bank.data(), u32(bank.size()));
  EXPECT_EQ(h, 0);
  EXPECT_EQ(gSPCH_AddEvent(SPCH_MakeEventSpec(3, 0, 1), 0), 1);
  EXPECT_EQ(SpchGetLog()->uNumEvents, 0u);  // no logging wrapper
  EXPECT_EQ(SPCH_Play(0), 2);
  ASSERT_EQ(g_req.size(), 2u);
  EXPECT_EQ(g_req[0].bankNum, h);
  EXPECT_EQ(g_req[0].numBytes + g_req[1].numBytes, 10u * 256u);
  SpchUnloadBank(h);
  EXPECT_EQ(iSPCH_BankCount(), 0u);
  // Called here because db and bank are locals and are destroyed before TearDown runs.
  SpchShutdown();  // unbinds before the blocks go
}

TEST_F(Facade, LogKeepsTheLastEight) {
  const SpchInitParms_t p = Parms(1);
  SpchInit(&p);
  // The ids run 1, 3, ... 19. The log is a ring of eight, so events 8 and 9 overwrite entries 0
  // and 1, and entry 2 with id 5 is then the oldest.
  for (s32 i = 0; i < 10; ++i) gSPCH_AddEvent(SPCH_MakeEventSpec(1, 0, u16(2 * i + 1)), 2, i, 7);
  EXPECT_EQ(gSPCH_AddEvent(SPCH_MakeEventSpec(1, 0, 2), 0), 0);  // the pass function refuses
  const SpchLog_t* log = SpchGetLog();
  EXPECT_EQ(log->uNumEvents, 8u);
  // Still 2 after the refused event, which therefore leaves no entry in the log.
  EXPECT_EQ(log->uHeadIndex, 2u);
  EXPECT_EQ(log->aEvents[1].iEventID, s32(SPCH_MakeEventSpec(1, 0, 19)));
  EXPECT_EQ(log->aEvents[1].aParms[0], 9);
  EXPECT_EQ(log->aEvents[1].aParms[1], 7);
  // The event passed two parameters; the rest of the logged list reads 0.
  EXPECT_EQ(log->aEvents[1].aParms[2], 0);
  EXPECT_EQ(log->aEvents[1].iRetCode, 0);  // nothing bound: not queued
  EXPECT_EQ(log->aEvents[2].iEventID, s32(SPCH_MakeEventSpec(1, 0, 5)));
}

// Logging without a pass function passes every event on; events still
// queued at shutdown go back to the heap.
TEST_F(Facade, LogWithoutPassFunctionAndQueuedEventsAtShutdown) {
  // Taken before SpchInit, so the comparison at the end covers the library's own memory as well as
  // the two queued events.
  const u32 before = MemGetLargestFree(MEM_HEAP_MAIN);
  SpchInitParms_t p = Parms(1);
  p.pPassFunction = nullptr;
  SpchInit(&p);
  spchdb::Database d;
  d.project = 1;
  spchdb::Event e;
  e.id = 2;
  e.probability = 100;
  spchdb::Sentence s;
  s.phrases.resize(1);
  s.phrases[0].bank = 7;
  e.sentences = {s};
  d.events = {e};
  std::vector<u8> db = spchdb::BuildDatabase(d);
  ASSERT_EQ(SpchAddEventDBBlock(db.data(), u32(db.size()), 0), 1);
  // Id 2 is even and PassOdd would have refused it.
  EXPECT_EQ(gSPCH_AddEvent(SPCH_MakeEventSpec(1, 0, 2), 1, 5), 1);
  EXPECT_EQ(gSPCH_AddEvent(SPCH_MakeEventSpec(1, 0, 2), 0), 1);
  EXPECT_EQ(SpchGetLog()->uNumEvents, 2u);
  EXPECT_EQ(iSPCH_ChannelEventCount(0), 2);
  SpchShutdown();
  EXPECT_EQ(MemGetLargestFree(MEM_HEAP_MAIN), before);
}

}  // namespace
