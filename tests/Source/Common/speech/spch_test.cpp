/*
 * Drives the speech library from queued event to sample request. Each test builds database and
 * bank images in memory, Bind and AddBank validate and register them, SPCH_AddEventV queues
 * events, and SPCH_Play chooses a sentence and its samples. The requests arrive in OnRequest,
 * which collects them in g_requests for checking. Time and rule answers come from globals that
 * SetUp resets, so a test steers expiry and rules by assigning to them. Sample choice can be
 * random, so the checks use offsets only where a single sample is possible.
 */
#include "Source/Common/speech/spch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "spchdb/spchdb.h"

namespace {

// Keeps the number of blocks handed out and not yet returned in live. The fixture expects 0 after
// each test, so a queued event that is not given back shows up there.
struct CountingAllocator : SPCHAllocator {
  int live = 0;
  void* Allocate(u32 size, u32, s32) override {
    ++live;
    return std::malloc(size);
  }
  void Deallocate(void* p) override {
    --live;
    std::free(p);
  }
};

CountingAllocator g_alloc;
s32 g_tick = 0;
// Requests are stored by value in the order they arrive, so they can be read after SPCH_Play has
// returned.
std::vector<SPCHType_SampleRequestData> g_requests;
s32 g_ruleAnswer = -1;

s32 Tick() { return g_tick; }
void OnRequest(SPCHType_SampleRequestData* r) { g_requests.push_back(*r); }
// Ignores which rule is asked and gives one answer for all: 1 is true, 0 is false, and -1 leaves
// the sentence unrestricted.
s32 TestRule(EventSpec, s32, s32, s32) { return g_ruleAnswer; }

spchdb::Phrase PhraseOn(u16 bank) {
  spchdb::Phrase p;
  p.bank = bank;
  return p;
}
spchdb::Sentence SayBank(u16 bank, u8 phrases = 1) {
  spchdb::Sentence s;
  for (u8 i = 0; i < phrases; ++i) s.phrases.push_back(PhraseOn(bank));
  return s;
}
// Builds an event with one sentence and two declared parameters; a test that needs more sentences,
// contexts or an expiry adds them to the result.
spchdb::Event Ev(u16 id, u16 priority, spchdb::Sentence s, u8 flags = 0) {
  spchdb::Event e;
  e.id = id;
  e.priority = priority;
  e.flags = flags;
  e.numParms = 2;
  e.sentences = {s};
  return e;
}

// The library keeps pointers into the images and the bank table, so they are members and outlive
// the Deinit in TearDown. When banks grows, its inner vectors are moved and their data stays at
// the same address, so banks registered earlier remain valid.
struct Speech : ::testing::Test {
  std::vector<u8> db0, db1;
  std::vector<std::vector<u8>> banks;
  std::vector<SPCHBankEntry> table = std::vector<SPCHBankEntry>(16);

  void SetUp() override {
    g_tick = 0;
    g_requests.clear();
    g_ruleAnswer = -1;
    SPCH_SetAllocator(&g_alloc);
    // The allocator has to be in place first, since SPCH_Init answers 0 without one. The tick
    // function and the bank table are set after it.
    ASSERT_EQ(SPCH_Init(OnRequest, 0, 13714), 1);
    SPCH_GetExtVecs()->spchGetTick = Tick;
    SPCH_InitRuleCallbacks(TestRule, nullptr);
    SPCH_InitBankMem(16, table.data());
  }
  void TearDown() override {
    // Queued events hold allocated memory, so the queue is emptied before the live count is
    // checked.
    SPCH_ClearEventQueue();
    SPCH_Deinit();
    SPCH_GetExtVecs()->spchGetTick = nullptr;
    EXPECT_EQ(g_alloc.live, 0);
  }
  // The caller's vector receives the image and must live as long as the database is bound. A
  // failed ASSERT here leaves just this helper, and the test body goes on.
  void Bind(const spchdb::Database& d, std::vector<u8>& out, s32 ch) {
    out = spchdb::BuildDatabase(d);
    ASSERT_EQ(SPCH_ValidateEventDB(out.data(), u32(out.size())), 0);
    ASSERT_EQ(SPCH_AddEventDB(out.data(), ch), 1);
  }
  s32 AddBank(const spchdb::Bank& b) {
    banks.push_back(spchdb::BuildBank(b));
    // EXPECT is used because ASSERT needs a function that returns void, and this one returns the
    // bank's handle.
    EXPECT_EQ(SPCH_ValidateBank(banks.back().data(), u32(banks.back().size())), 0);
    return SPCH_AddBank(banks.back().data());
  }
  // Sample i starts at unit i, is one unit long and carries i as its parameter value. With the
  // default unit of 256 bytes, sample 5 is therefore found at offset 5 * 256. Values above 31 fail
  // validation, so n may be at most 32.
  static spchdb::Bank Plain(u16 id, u8 n, u8 recent = 0) {
    spchdb::Bank b;
    b.id = id;
    b.numParms = 1;
    for (u8 i = 0; i < n; ++i) b.samples.push_back({u16(i), {i}});
    b.end = n;
    b.recentLen = recent;
    return b;
  }
  // The event spec packs project, database id and event id; project is fixed at 1, which the
  // databases in these tests use.
  static EventSpec Spec(u16 id, u8 dat = 0) { return SPCH_MakeEventSpec(1, dat, id); }
};

TEST_F(Speech, StartAndRates) {
  SPCH_SetAllocator(nullptr);
  SPCH_Deinit();
  EXPECT_EQ(SPCH_Init(OnRequest, 0, 1), 0);
  EXPECT_EQ(gSPCH_Initialized, 0);
  SPCH_SetAllocator(&g_alloc);
  // Uncompressed data takes 24000 * 16 / 8 = 48000 bytes a second. XA comes to 2/7 of that,
  // 13714.28 cut to 13714, and Quorvel to a tenth, 4800.
  EXPECT_EQ(SPCH_GetSampleDataRate(24000, 16, kSPCH_Compression_XA), 13714);
  EXPECT_EQ(SPCH_GetSampleDataRate(24000, 16, kSPCH_Compression_Quorvel), 4800);
  EXPECT_EQ(SPCH_GetSampleDataRate(24000, 16, kSPCH_Compression_None), 48000);
  // A range of 1 leaves 0 as the sole answer, so the tagged draw must return it again even though
  // it was drawn last time.
  for (s32 tag : {-1, 3})
    for (int i = 0; i < 20; ++i) EXPECT_EQ(iSPCH_Rand(1, tag), 0);
  // Tagged draws avoid the last few values of their tag.
  iSPCH_InitRandom(0);
  // Holds the last three draws, newest first. The -1 entries match no draw, and with 8 values at
  // least 5 stay open each time.
  s32 prev[3] = {-1, -1, -1};
  for (int i = 0; i < 50; ++i) {
    const s32 r = iSPCH_Rand(8, 5);
    EXPECT_NE(r, prev[0]);
    EXPECT_NE(r, prev[1]);
    EXPECT_NE(r, prev[2]);
    // Shifts from the oldest entry to the newest; the other order would copy r into all three.
    prev[2] = prev[1], prev[1] = prev[0], prev[0] = r;
  }
}

TEST_F(Speech, QueueReplacesDropsAndOrders) {
  spchdb::Database d;
  d.project = 1;
  d.events = {Ev(1, 5, SayBank(1)), Ev(2, 5, SayBank(1)), Ev(3, 1, SayBank(1))};
  Bind(d, db0, 0);
  // Same project but another database id, so the pair is new and both databases can be bound, here
  // on channel 1.
  spchdb::Database e = d;
  e.datId = 1;
  e.events = {Ev(9, 50, SayBank(1))};
  Bind(e, db1, 1);
  AddBank(Plain(1, 4));

  EXPECT_EQ(SPCH_Play(0), 0);  // empty: nothing asked
  EXPECT_TRUE(g_requests.empty());
  // With equal priority the seventeenth event is still accepted, but it takes over a slot, so the
  // count stays at 16.
  for (int i = 0; i < 17; ++i) {
    g_tick = i;
    EXPECT_EQ(SPCH_AddEventV(Spec(1), 1, i), 1) << i;
  }
  EXPECT_EQ(iSPCH_ChannelEventCount(0), 16);
  SPCH_ClearEventQueue();

  // Sixteen events of priority 50 on channel 1 fill the queue that both channels share, and an
  // event of priority 1 cannot push one out.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(SPCH_AddEventV(Spec(9, 1), 0), 1);
  EXPECT_EQ(SPCH_AddEventV(Spec(3), 0), 0);  // lower, other channel's queue full
  EXPECT_EQ(iSPCH_ChannelEventCount(0), 0);
  SPCH_ClearEventQueue();

  // Same tick, equal priority: the later one speaks first.
  g_tick = 100;
  EXPECT_EQ(SPCH_AddEventV(Spec(1), 0), 1);
  EXPECT_EQ(SPCH_AddEventV(Spec(2), 0), 1);
  EXPECT_EQ(SPCH_Play(0), 1);
  ASSERT_EQ(g_requests.size(), 1u);
  EXPECT_EQ(SPCH_SpecEventID(g_requests[0].eventSpec), 2);
  EXPECT_EQ(g_requests[0].channel, 0);
  EXPECT_EQ(g_requests[0].interruptFlag, 0);
  // The earlier one vanished with the line.
  EXPECT_EQ(iSPCH_ChannelEventCount(0), 0);
  EXPECT_EQ(SPCH_AddEventV(0xDEAD0000u, 0), 0);  // unknown event
}

TEST_F(Speech, KeepTillExpiresAndExpiry) {
  spchdb::Database d;
  d.project = 1;
  spchdb::Event keep = Ev(2, 1, SayBank(1), kSPCH_EvKeepTillExpires);
  // Added at tick 2 with an expiry of 10, the event is still alive at tick 3 and is past its time
  // at tick 20.
  keep.expiry = 10;
  d.events = {Ev(1, 1, SayBank(1)), keep, Ev(3, 9, SayBank(1))};
  Bind(d, db0, 0);
  AddBank(Plain(1, 2));
  g_tick = 1;
  SPCH_AddEventV(Spec(1), 0);
  g_tick = 2;
  SPCH_AddEventV(Spec(2), 0);
  g_tick = 3;
  SPCH_AddEventV(Spec(3), 0);
  // Event 3 wins by priority 9 against 1. Event 1 is dropped along with the line, while the
  // flagged event 2 remains queued.
  EXPECT_EQ(SPCH_Play(0), 1);
  EXPECT_EQ(SPCH_SpecEventID(g_requests.back().eventSpec), 3);
  EXPECT_EQ(iSPCH_ChannelEventCount(0), 1);  // the keeper stayed
  g_tick = 20;                               // ...until it expires
  EXPECT_EQ(SPCH_Play(0), 0);
  EXPECT_EQ(iSPCH_ChannelEventCount(0), 0);
  EXPECT_EQ(g_requests.size(), 1u);
}

TEST_F(Speech, InterruptSpeaksInsideTheAdd) {
  spchdb::Database d;
  d.project = 1;
  d.events = {Ev(4, 1, SayBank(1, 3), kSPCH_EvInterrupt)};
  Bind(d, db0, 2);
  AddBank(Plain(1, 4));
  // No SPCH_Play follows: the requests for the three phrases are made before the add returns, and
  // only the first carries the interrupt flag.
  EXPECT_EQ(SPCH_AddEventV(Spec(4), 0), 1);
  ASSERT_EQ(g_requests.size(), 3u);
  EXPECT_EQ(g_requests[0].interruptFlag, 1);
  EXPECT_EQ(g_requests[1].interruptFlag, 0);
  EXPECT_EQ(g_requests[2].interruptFlag, 0);
  EXPECT_EQ(g_requests[0].channel, 2);
  EXPECT_EQ(iSPCH_ChannelEventCount(2), 0);
}

TEST_F(Speech, FrequencyRulesAndShortRecords) {
  spchdb::Database d;
  d.project = 1;
  spchdb::Sentence never = SayBank(1);
  never.frequency = 0;
  spchdb::Sentence ruled = SayBank(1);
  // Rule 0 sits in the top bit. care selects the rules that count and required gives the answer
  // each must have.
  ruled.required = 0x80000000u;  // rule 0 must be true
  ruled.care = 0x80000000u;
  spchdb::Event rules = Ev(2, 1, ruled);
  rules.rules = {{7, 1, 0}};
  // A context on parameter 2, read from a record that has none.
  spchdb::Sentence ctx = SayBank(1);
  ctx.contexts = {0x4};
  spchdb::Event shortRec = Ev(3, 1, ctx);
  shortRec.contexts = {2};
  d.events = {Ev(1, 1, never), rules, shortRec};
  Bind(d, db0, 0);
  AddBank(Plain(1, 4));
  // Repeated 50 times because a sentence is chosen by chance; a frequency of 0 must fail on every
  // try.
  for (int i = 0; i < 50; ++i) {
    SPCH_AddEventV(Spec(1), 0);
    EXPECT_EQ(SPCH_Play(0), 0);
  }
  g_ruleAnswer = -1;  // no opinion: not restricted
  SPCH_AddEventV(Spec(2), 1, 0);
  EXPECT_EQ(SPCH_Play(0), 1);
  g_ruleAnswer = 0;
  SPCH_AddEventV(Spec(2), 1, 0);
  EXPECT_EQ(SPCH_Play(0), 0);
  g_ruleAnswer = 1;
  SPCH_AddEventV(Spec(2), 1, 0);
  EXPECT_EQ(SPCH_Play(0), 1);
  SPCH_AddEventV(Spec(3), 0);
  EXPECT_EQ(SPCH_Play(0), 0);  // parameter 2 past the record reads 0
  // Parameter 2 is now present and holds 0x4, the value the sentence's context asks for.
  SPCH_AddEventV(Spec(3), 2, 0, 0x4);
  EXPECT_EQ(SPCH_Play(0), 1);
}

TEST_F(Speech, RecentCycleAndSlots) {
  spchdb::Database d;
  d.project = 1;
  // Event 1: all samples recent -> the oldest.
  // Event 2: a spent cycle bank in sentence 0, a plain one in sentence 1.
  spchdb::Sentence cyc = SayBank(2);
  spchdb::Sentence plain = SayBank(3);
  // With weight 0 this sentence takes no turn while the cycle sentence can still speak, which the
  // loop further down relies on.
  plain.weight = 0;
  spchdb::Event ev2 = Ev(2, 1, cyc);
  ev2.sentences.push_back(plain);
  // Event 3: phrase 0 reads slot 0 that phrase 1 writes.
  spchdb::Sentence linked;
  linked.numSlots = 1;
  spchdb::Phrase in = PhraseOn(4), out = PhraseOn(4);
  in.parms = {{0xFFFFFFFFu, 255, 255, 0x80}};
  // 0x20 is bit 5, so of the values 0 to 31 just 5 is allowed. The 0x80 in both entries names
  // match slot 0.
  out.parms = {{0x20u, 254, 255, 0x80}};  // only value 5
  linked.phrases = {in, out};
  // Event 4: an input slot nobody writes.
  spchdb::Sentence orphan;
  orphan.numSlots = 1;
  orphan.phrases = {in};
  d.events = {Ev(1, 1, SayBank(1)), ev2, Ev(3, 1, linked), Ev(4, 1, orphan)};
  Bind(d, db0, 0);
  const s32 recentBank = AddBank(Plain(1, 2, 3));
  spchdb::Bank c = Plain(2, 2);
  c.cycle = true;
  c.cycleGroups = 1;
  AddBank(c);
  const s32 plainBank = AddBank(Plain(3, 2));
  AddBank(Plain(4, 8));

  // After 1, 0, 1 the latest play of sample 1 is newer than that of sample 0. Both samples are
  // recent, so the older one, sample 0, is taken.
  iSPCHBank_AddToQueue(banks[0].data(), 1);
  iSPCHBank_AddToQueue(banks[0].data(), 0);
  iSPCHBank_AddToQueue(banks[0].data(), 1);
  SPCH_AddEventV(Spec(1), 0);
  ASSERT_EQ(SPCH_Play(0), 1);
  EXPECT_EQ(g_requests.back().bankNum, recentBank);
  EXPECT_EQ(g_requests.back().sampleOffset, 0u * 256u);  // sample 0: played longest ago

  for (int i = 0; i < 2; ++i) {  // spend both cycle samples
    SPCH_AddEventV(Spec(2), 0);
    ASSERT_EQ(SPCH_Play(0), 1);
  }
  EXPECT_FALSE(iSPCH_CycleBit(banks[1].data(), 0));
  EXPECT_FALSE(iSPCH_CycleBit(banks[1].data(), 1));
  SPCH_AddEventV(Spec(2), 0);
  ASSERT_EQ(SPCH_Play(0), 1);
  EXPECT_EQ(g_requests.back().bankNum, plainBank);

  g_requests.clear();
  SPCH_AddEventV(Spec(3), 0);
  ASSERT_EQ(SPCH_Play(0), 2);
  ASSERT_EQ(g_requests.size(), 2u);
  // Phrase 0 would accept every value by itself. Its request still comes first, although its
  // sample depends on what phrase 1 writes into the slot.
  EXPECT_EQ(g_requests[0].sampleOffset, 5u * 256u);  // tied to phrase 1's value 5
  EXPECT_EQ(g_requests[1].sampleOffset, 5u * 256u);

  SPCH_AddEventV(Spec(4), 0);
  EXPECT_EQ(SPCH_Play(0), 0);
}

TEST_F(Speech, UnloadedBankCancelsTheLine) {
  spchdb::Database d;
  d.project = 1;
  d.events = {Ev(1, 1, SayBank(1, 2))};
  Bind(d, db0, 0);
  const s32 h = AddBank(Plain(1, 4));
  SPCH_AddEventV(Spec(1), 0);
  ASSERT_EQ(SPCH_Choose(0), 1);
  // The bank goes away between choice and playing, so SPCH_Play has to notice that the chosen
  // handle is gone. It still returns 2, the number of phrases in the line.
  SPCH_FreeBank(h);
  EXPECT_EQ(SPCH_Play(0), 2);  // the choice is spent...
  EXPECT_TRUE(g_requests.empty());  // ...but nothing is requested
}

TEST_F(Speech, RowLimitArrayOffsetsAndExactMatch) {
  spchdb::Database d;
  d.project = 1;
  spchdb::Event limited = Ev(1, 1, SayBank(1));
  limited.rowLimit = 2;
  // Array bank 2, sub-bank from parameter 1.
  spchdb::Sentence arr;
  spchdb::Phrase ap = PhraseOn(2);
  ap.ref = 2;
  ap.parm = 1;
  arr.phrases = {ap};
  // Exact match: parameter 1 typed "valid when non-zero", parameter 2 "valid when not -1".
  spchdb::Sentence withOne = SayBank(1), withBoth = SayBank(3);
  withOne.parmMask = 1;
  withBoth.parmMask = 3;
  spchdb::Event exact = Ev(4, 1, withOne, kSPCH_EvExactMatch);
  exact.sentences.push_back(withBoth);
  // Two bits for each parameter: type 1 in bits 0-1 for parameter 1, type 2 in bits 2-3 for
  // parameter 2.
  exact.typeMask = 1 | (2 << 2);
  d.events = {limited, Ev(2, 1, SayBank(1)), Ev(3, 1, arr), exact};
  Bind(d, db0, 0);
  const s32 b1 = AddBank(Plain(1, 4));
  spchdb::Bank a = Plain(2, 3);
  a.arrayCount = 2;
  a.unitCode = 1;
  // Two sub-banks of three samples need 6 bits, and 0x3F sets all of them.
  a.arrayBits = {0x3F};  // both sub-banks whole
  const s32 b2 = AddBank(a);
  const s32 b3 = AddBank(Plain(3, 2));

  for (int i = 0; i < 2; ++i) {
    SPCH_AddEventV(Spec(1), 0);
    EXPECT_EQ(SPCH_Play(0), 1);
  }
  SPCH_AddEventV(Spec(1), 0);
  EXPECT_EQ(SPCH_Play(0), 0);  // a third in a row is refused
  SPCH_AddEventV(Spec(2), 0);
  EXPECT_EQ(SPCH_Play(0), 1);
  SPCH_AddEventV(Spec(1), 0);
  EXPECT_EQ(SPCH_Play(0), 1);  // another event came between

  g_requests.clear();
  SPCH_AddEventV(Spec(3), 1, 1);
  ASSERT_EQ(SPCH_Play(0), 1);
  EXPECT_EQ(g_requests[0].bankNum, b2);
  EXPECT_EQ(g_requests[0].subID, 1);
  // Unit code 1 means 512-byte units, and a sub-bank is three units long, so sub-bank 1 starts at
  // byte 1536.
  EXPECT_GE(g_requests[0].sampleOffset, 3u * 512u);  // sub-bank 1 lies one bank size further
  SPCH_AddEventV(Spec(3), 1, 2);
  EXPECT_EQ(SPCH_Play(0), 0);  // past the array count

  g_requests.clear();
  // 5 is valid and -1 is not, which gives mask 1 and bank 1. With 5 and 0 both are valid, mask 3,
  // bank 3. With 0 and -1 the mask is 0 and neither sentence fits.
  SPCH_AddEventV(Spec(4), 2, 5, -1);
  ASSERT_EQ(SPCH_Play(0), 1);
  EXPECT_EQ(g_requests.back().bankNum, b1);
  SPCH_AddEventV(Spec(4), 2, 5, 0);
  ASSERT_EQ(SPCH_Play(0), 1);
  EXPECT_EQ(g_requests.back().bankNum, b3);
  SPCH_AddEventV(Spec(4), 2, 0, -1);
  EXPECT_EQ(SPCH_Play(0), 0);
}

// The reparameterisation callback: an answer of 0 or more earns a new try
// with the rewritten record; 0 ends the retries after that try, a negative
// answer at once.
s32 g_reparmAnswer = 0;
std::vector<s32> g_reparmCalls;
// record[1] is parameter 1, from which the phrase takes its sub id. Changing 9 to 2 makes the
// second try find the bank.
s32 Reparm(s32 attempt, u32* record) {
  g_reparmCalls.push_back(attempt);
  record[1] = 2;  // a sub id that exists
  return g_reparmAnswer;
}

TEST_F(Speech, ReparmRetriesOnceMoreOnZero) {
  spchdb::Database d;
  d.project = 1;
  spchdb::Sentence s;
  spchdb::Phrase ph;
  ph.bank = 1;
  ph.ref = 1;  // sub id from parameter 1
  ph.parm = 1;
  s.phrases = {ph};
  d.events = {Ev(1, 1, s)};
  Bind(d, db0, 0);
  spchdb::Bank b = Plain(1, 2);
  b.sub = 2;
  AddBank(b);
  SPCH_SetEventRuleCallbacks(nullptr, Reparm);
  for (s32 answer : {0, 1, -1}) {
    g_reparmAnswer = answer;
    g_reparmCalls.clear();
    SPCH_AddEventV(Spec(1), 1, 9);  // sub id 9: no bank
    EXPECT_EQ(SPCH_Play(0), answer >= 0 ? 1 : 0) << answer;
    // One call with attempt 0 for every answer: after 0 or 1 the second try succeeds, and after -1
    // there is no second try.
    EXPECT_EQ(g_reparmCalls, std::vector<s32>{0}) << answer;
  }
  // Cleared by hand, as neither SetUp nor TearDown calls this setter.
  SPCH_SetEventRuleCallbacks(nullptr, nullptr);
}

// The seventeenth equal event takes the first event's slot: kept events
// speak newest first, and the first one is never heard (its parameter names
// the sub-bank, which the request reports).
TEST_F(Speech, SeventeenthEventReplacesTheFirst) {
  spchdb::Database d;
  d.project = 1;
  spchdb::Sentence s;
  spchdb::Phrase ph = PhraseOn(6);
  ph.ref = 2;
  ph.parm = 1;
  s.phrases = {ph};
  d.events = {Ev(5, 5, s, kSPCH_EvKeepTillExpires)};
  Bind(d, db0, 0);
  spchdb::Bank b = Plain(6, 1);
  // Seventeen sub-banks give each parameter value from 0 to 16 a sub id of its own.
  b.arrayCount = 17;
  AddBank(b);
  for (s32 i = 0; i < 17; ++i) {
    g_tick = i;
    ASSERT_EQ(SPCH_AddEventV(Spec(5), 1, i), 1);
  }
  EXPECT_EQ(iSPCH_ChannelEventCount(0), 16);
  std::vector<s32> heard;
  while (SPCH_Play(0) == 1) heard.push_back(g_requests.back().subID);
  std::vector<s32> want;
  for (s32 i = 16; i >= 1; --i) want.push_back(i);
  EXPECT_EQ(heard, want);
}

}  // namespace
