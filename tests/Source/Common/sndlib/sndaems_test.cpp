// Event modules: the module kinds and their edge cases, bank checking,
// loading and removal, instances driven by audio-core classes, the players,
// the stream-player pool, the compatibility layer and the MIDI player.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <cstring>
#include <vector>

#include "aemsbank/aemsbank.h"
#include "aemsbank/aemsfield.h"
#include "aemsbank/aemstires.h"
#include "aemsbank/engines.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/sndlib/sndaems.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "Source/Common/sndlib/sndstrm.h"
#include "platform/byteorder.h"
#include "platform/dvd.h"
#include "platform/memmap.h"
#include "sndbank/sndbank.h"
#include "support/engine_state.h"
#include "support/sndlib_harness.h"
#include "vormsys/vormsys.h"

namespace {

using aemsbank::Graph;
using aemsbank::State;

// ---- module kinds on bare states ------------------------------------------------------------

struct Buf {
  // Zero-filled so that input words lying past the given state bytes read as 0 until a test sets
  // them. The copy has no bounds check, so a state must fit in 512 bytes.
  alignas(16) u8 b[512] = {};
  explicit Buf(const State& s) { std::memcpy(b, s.bytes.data(), s.bytes.size()); }
  s32 Word(u32 at) const {
    s32 v;
    std::memcpy(&v, b + at, 4);
    return v;
  }
  void Set(u32 at, s32 v) { std::memcpy(b + at, &v, 4); }
  // Calls the kind straight through the function table with the state as its only argument; the
  // return value is the module's output, with no graph or instance involved.
  s32 Run(u8 kind) { return sndaemsfuncs[kind](b); }
};

// Runs single module kinds on hand-built states. No sound system is started, so a kind used here
// may rely only on its own state, the timer period and the random seed.
class AemsKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    // Delays and envelope segments are given in milliseconds and turned into ticks with this
    // period: at 20 ms a 60 ms delay is 3 ticks.
    Snd::gVariableTimerPeriod = 20.0f;
    // A fixed seed makes the shuffle and random tests draw the same sequence on every run.
    SNDI_randomseed(7);
  }
};

// The state holds the lower limit 0, the upper limit 3 and the value, then the trigger at byte 16
// and the set input at byte 20, where -1 means none. Three runs count up to 3 and the fourth wraps
// to 0.
TEST_F(AemsKinds, CounterWrapsAndASetInputWinsWithoutMovingIt) {
  Buf c(State{}.S32(0).S32(3).S32(0).U8(1).Pad(3).S32(1).S32(-1));
  std::vector<s32> got;
  for (int i = 0; i < 4; ++i) got.push_back(c.Run(6));
  EXPECT_EQ(got, (std::vector<s32>{1, 2, 3, 0}));
  c.Set(20, 2);
  EXPECT_EQ(c.Run(6), 2);
  // The output was 2, but the stored count is still the 0 the wrap left. Had the set input been
  // written into it, the next unset run would count on from 2 instead.
  EXPECT_EQ(c.Word(8), 0);
  c.Set(16, 0);
  c.Set(20, 9);
  EXPECT_EQ(c.Run(6), 0);  // no trigger: the value stays
}

TEST_F(AemsKinds, ShuffleGivesEachElementOncePerRoundAndNeverRepeatsAtTheSeam) {
  // The first halfword is the offset of the inputs, here 40. Four elements, 10 to 13, start at
  // byte 16, and the padding brings the state up to the trigger.
  Buf s(State{}.U16(40).U8(1).U8(0).S32(0).U16(0).U16(4).S32(-1).U8(10).U8(11).U8(12).U8(13).Pad(20));
  s.Set(40, 1);  // the trigger, 40 bytes from the state's start
  s32 last = -1;
  for (int round = 0; round < 50; ++round) {
    std::vector<s32> seen;
    for (int i = 0; i < 4; ++i) seen.push_back(s.Run(8));
    // The seam is the step from one round's last element to the next round's first. A round may
    // hold each element once and still repeat a value there, which the sorted comparison below
    // cannot see.
    if (last >= 0) {
      EXPECT_NE(seen[0], last) << round;
    }
    last = seen[3];
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<s32>{10, 11, 12, 13})) << round;
  }
  // One element: the second round's span is 0; the output stays.
  Buf one(State{}.U16(20).U8(1).U8(0).S32(0).U16(0).U16(1).S32(-1).U8(5).Pad(3));
  one.Set(20, 1);
  EXPECT_EQ(one.Run(8), 5);
  EXPECT_EQ(one.Run(8), 5);
  EXPECT_EQ(one.Run(8), 5);
}

TEST_F(AemsKinds, RangeTriggerFiresOnceUntilReArmed) {
  // The range is 10 to 20 and the input lies at byte 20. Input 12 enters the range and fires, 15
  // is still inside and stays quiet, 3 leaves and re-arms, 11 fires again and 25 is outside.
  Buf r(State{}.S32(10).S32(20).S32(0).S32(5).U8(0).U8(0).Pad(2).S32(0));
  std::vector<s32> got;
  for (s32 in : {12, 15, 3, 11, 25}) {
    r.Set(20, in);
    got.push_back(r.Run(10));
  }
  EXPECT_EQ(got, (std::vector<s32>{1, 0, 0, 1, 0}));
}

TEST_F(AemsKinds, DelayLineRepeatsItsInputAndCapsTheDelayAtItsLength) {
  // Builds a line of len words: 12 bytes of header, the buffer, then the input and the delay in
  // milliseconds. The first halfword must point past the buffer, so for 8 words the inputs start
  // at 12 + 32 = 44.
  auto line = [](u16 len) {
    return Buf(State{}.U16(12 + 4 * len).U16(len).U16(0).U16(0).S32(-1).Pad(4 * len).S32(0).S32(0));
  };
  // Each pair is a delay in milliseconds and the ticks expected from it. 2000 ms would be 100
  // ticks, but a line of 8 words reaches back 7 at most; a negative delay counts as none.
  for (auto [delay, ticks] : std::vector<std::pair<s32, s32>>{{60, 3}, {2000, 7}, {-40, 0}}) {
    Buf d = line(8);
    const u32 in = 12 + 32;
    d.Set(in + 4, delay);
    std::vector<s32> out;
    for (s32 t = 1; t <= 12; ++t) {
      d.Set(in, t * 10);
      out.push_back(d.Run(16));
    }
    // Tick t + 1 feeds in (t + 1) * 10, so with 3 ticks of delay out[3] is 10, the first input.
    // Outputs before the first input arrives are not checked.
    for (s32 t = ticks; t < 12; ++t) EXPECT_EQ(out[t], (t - ticks + 1) * 10) << delay << " tick " << t;
  }
  Buf empty = line(0);  // no buffer: output 0
  empty.Set(12, 99);
  EXPECT_EQ(empty.Run(16), 0);
}

// Kinds 25 and 26 divide and take the remainder. Plain C++ leaves a zero divisor and INT_MIN / -1
// undefined, and the processor may trap, so the kinds must catch both and give 0. Other quotients
// round toward zero: -7 / 2 is -3 and -7 % 3 is -1. Multiplying and adding wrap at 32 bits, so
// 65536 * 65536 gives 0.
TEST_F(AemsKinds, ArithmeticEdges) {
  struct Case {
    u8 kind;
    s32 a, b, want;
  } cases[] = {
      {25, 7, 0, 0},   {25, INT_MIN, -1, 0}, {25, -7, 2, -3},  {26, 7, 0, 0},       {26, 7, -1, 0},
      {26, -7, 3, -1}, {26, INT_MIN, -1, 0}, {23, 5, 9, -4},   {24, 65536, 65536, 0}, {36, INT_MAX, 1, INT_MIN},
      {33, 4, -2, -2}, {34, 4, -2, 4},
  };
  for (const Case& c : cases) {
    Buf s(State{}.S32(c.a).S32(c.b));
    EXPECT_EQ(s.Run(c.kind), c.want) << int(c.kind) << " " << c.a << " " << c.b;
  }
  Buf lim(State{}.S32(100).S32(20).S32(10));  // multiply, at most 100
  // 20 * 10 is 200, cut to the limit in the first word.
  EXPECT_EQ(lim.Run(32), 100);
  Buf sub(State{}.S32(-5).S32(1).S32(10));  // subtract, at least -5
  // 1 - 10 is -9, raised to the floor of -5.
  EXPECT_EQ(sub.Run(31), -5);
  Buf scale(State{}.F32(0.5f).S32(3).S32(1));  // round(1.5): halves away from zero
  EXPECT_EQ(scale.Run(35), 2);
  Buf neg(State{}.F32(0.5f).S32(-3).S32(1));
  EXPECT_EQ(neg.Run(35), -2);
}

TEST_F(AemsKinds, RandomWithRangeZeroKeepsItsOutput) {
  // The words are the lowest value, the range, the held output and the trigger. A range of 0
  // leaves nothing to draw from, so 42 stays although the trigger is set.
  Buf r(State{}.S32(10).S32(0).S32(42).S32(1));
  EXPECT_EQ(r.Run(7), 42);
  // With a range of 5 the results run from 10 to 14; the upper end is not included.
  r.Set(4, 5);
  for (int i = 0; i < 20; ++i) {
    const s32 v = r.Run(7);
    EXPECT_GE(v, 10);
    EXPECT_LT(v, 15);
  }
}

TEST_F(AemsKinds, EnvelopeWithTwoSegmentsEndsAtZeroWhileTheGateHolds) {
  // gate at 56; segments 40 ms to 1000, 40 ms to 500
  Buf e(State{}.U16(56).U8(0).U8(0).F32(0).F32(0).F32(0).U8(2).U8(0).U16(0xFF).F32(0).F32(40).F32(1000).F32(40).F32(500));
  e.Set(56, 1);
  std::vector<s32> out;
  for (int i = 0; i < 6; ++i) out.push_back(e.Run(14));
  // Each 40 ms segment takes two ticks: 500 and 1000 on the way up, then 750. The fourth tick
  // completes the last segment, and the output drops to 0 instead of resting at that segment's
  // target of 500.
  EXPECT_EQ(out, (std::vector<s32>{500, 1000, 750, 0, 0, 0}));
  e.Set(56, 0);
  EXPECT_EQ(e.Run(14), 0);
}

TEST_F(AemsKinds, TableClampsInterpolatesAndStaysInsideItsEntries) {
  plat::MemMapInit();
  // The table must lie in mapped memory, because the module's state refers to it by a 32-bit
  // address and not by a host pointer.
  u8* low = static_cast<u8*>(plat::MemMapPtr(plat::kMainRamBase + 0x01300000u));
  // 16-bit entries 0, 100, 200; inputs 0..10 (more than the entries cover)
  const State table = State{}.U8(2).U8(0).U16(3).S32(0).S32(10).F32(1.0f).U16(0).U16(100).U16(200);
  std::memcpy(low, table.bytes.data(), table.bytes.size());
  Buf t(State{}.S32(s32(plat::MemMapAddr(low))).S32(-1).S32(0).S32(0));
  std::vector<s32> got;
  // -5 and 50 are first clamped to the input limits 0 and 10. Input 9 is within those limits but
  // past the third entry, so the index needs its own clamp, or the read would run off the table.
  for (s32 in : {-5, 1, 2, 9, 50}) {
    t.Set(12, in);
    got.push_back(t.Run(15));
  }
  EXPECT_EQ(got, (std::vector<s32>{0, 100, 200, 200, 200}));
  const f32 half = 0.5f;
  // The scale from input to entry index lies at byte 12 of the table. At 0.5 the input 3 falls
  // between two entries, which the whole-number scale above never did.
  std::memcpy(low + 12, &half, 4);
  t.Set(4, -1);
  t.Set(12, 3);  // x = 1.5: between 100 and 200
  EXPECT_EQ(t.Run(15), 150);
}

// ---- banks and instances ----------------------------------------------------------------------

// Low memory for banks, descriptors and registry blocks.
struct Low {
  u8* next = nullptr;
  // Rewinds the region to its start. It has to run before the first Take, since next starts as
  // null, and it makes blocks handed out earlier available for reuse.
  void Reset() { next = static_cast<u8*>(plat::MemMapPtr(plat::kMainRamBase + 0x01000000u)); }
  // Hands out the next n bytes, zeroed, and moves on. Nothing is given back singly and the end of
  // the region is not checked.
  u8* Take(size_t n) {
    u8* p = next;
    std::memset(p, 0, n);
    // Rounds the step up to a multiple of 32 so that each block starts on a 32-byte boundary: 33
    // bytes advance by 64.
    next += (n + 31) & ~size_t(31);
    return p;
  }
  u8* Copy(const std::vector<u8>& b) {
    u8* p = Take(b.size());
    std::memcpy(p, b.data(), b.size());
    return p;
  }
} g_low;

// Gives the class system blocks with addresses that fit in 32 bits. Free only lowers the count and
// does not reuse the memory, so live tells a test whether each allocation was matched by a free.
struct LowAllocator : Kiv::Allocator::IAllocator {
  int live = 0;
  void* Alloc(u32 size, Kiv::TagValuePair&) override {
    ++live;
    return g_low.Take(size);
  }
  void Free(void*, u32) override { --live; }
  void AddRef() override {}
  void Release() override {}
} g_alloc;

const aemsbank::Id kEngineId{"GEN5_Engine", vormsys::kSystemId, 0x3F7B};
const aemsbank::Id kWindId{"WindEvent", vormsys::kSystemId, 0x0696};

// The keep functions answer the loader's question where the part of the bank that stays in main
// memory shall live. Returning the same block leaves the bank where it was loaded.
void* KeepSame(void* block, u32, u32) { return block; }
u32 g_kept = 0;
void* KeepElsewhere(void*, u32 keep, u32) {
  // Records how many bytes the loader wants to keep, so that a test can compare it with the bank's
  // header. The function only supplies the room; it copies nothing itself.
  g_kept = keep;
  return g_low.Take(keep);
}
// A null answer stands for no room and makes the load fail with SND_ERR_NOARAM.
void* KeepNone(void*, u32, u32) { return nullptr; }

// A probe graph: member data {select, state, destroy, pitch}; a player of
// patches 0 and 1 with pitch and volume controls and outputs.
struct Probe {
  // The 2 is the graph's instance limit, which the limit test below depends on.
  Graph g{kWindId, 2};
  u32 dtor, data, player, fired, destroy;
  Probe() {
    // The states are laid out first and the steps appended afterwards. The returned numbers are
    // byte offsets into the instance, so tests can use them to look into a live one.
    dtor = g.Destructor();
    data = g.Data(4);
    fired = g.Module(3, State{}.S32(0));  // scratch: never called, a word to store into
    player = g.Player({{0, 0, 0, 0}, {0, 0, 1, 0}}, {0, 2}, true);
    destroy = g.DestroyBlock();
    g.Call(0, dtor);
    g.Store(fired);
    g.Call(1, data);
    // The copies come before the player's step so that the player acts on member data from the
    // same tick. Only control 0, the pitch, is fed from the members.
    g.Copy(Graph::DataWord(data, 0), Graph::PlayerSelect(player));
    g.Copy(Graph::DataWord(data, 1), Graph::PlayerState(player));
    g.Copy(Graph::DataWord(data, 3), Graph::PlayerControl(player, 0));
    g.Call(27, player);
    // The destroy step comes last. In the tick that asks for destruction, the other modules have
    // already run when the instance goes.
    g.Copy(Graph::DataWord(data, 2), destroy + 12);
    g.Call(4, destroy);
  }
};

class Aems : public ::testing::Test {
 protected:
  // The order matters: low memory is rewound before anything is copied into it, and the class
  // system gets its allocator before the system descriptor is subscribed or a class is made.
  void SetUp() override {
    sndtest::Options o;
    o.lowheap = true;
    ASSERT_TRUE(sndtest::Up(o));
    g_low.Reset();
    g_alloc.live = 0;
    // The module state is global and outlives a test, so each test starts from a fresh one, with
    // no banks, instances or missed ticks from the test before.
    sndaems = SndAemsState{};
    Vorm::System::Init();
    Vorm::System::SetAllocator(&g_alloc);
    const std::vector<u8> sys = vormsys::SystemDescriptor();
    system_ = g_low.Copy(sys);
    ASSERT_EQ(SNDAEMSI_validatesystem(system_, u32(sys.size())), 0);
    ASSERT_EQ(Vorm::System::Subscribe(system_), 0);
    sndbank::Bank samples = sndbank::SampleBank(1);
    std::string error;
    ASSERT_TRUE(sndbank::Build(samples, &sampleBank_, &error)) << error;
  }
  // Takes things down in the reverse order: the event modules first, as their instances hold
  // references to classes, then the system, its allocator and at last the sound library.
  void TearDown() override {
    SNDAEMSI_restore();
    Vorm::System::Unsubscribe(system_);
    Vorm::System::SetAllocator(nullptr);
    sndtest::Down();
  }
  s32 Load(const std::vector<Graph>& graphs, bool samples = true, SNDAEMSKEEPFN keep = KeepSame) {
    aemsbank::Bank b;
    b.graphs = graphs;
    if (samples) b.sampleBankA = sampleBank_;
    std::vector<u8> image;
    std::string error;
    EXPECT_TRUE(aemsbank::Build(b, &image, &error)) << error;
    // Keeps the image as it was built, so a test can still read sizes from its header after the
    // loader has worked on the copy in low memory.
    image_ = image;
    return SNDAEMS_addmodulebank(g_low.Copy(image), u32(image.size()), "AEMS04", 0, keep);
  }
  // Creates an instance of the class with its member words. The list is filled up with zeros to 16
  // words because the whole 64-byte block is handed over. The caller owns one reference to the
  // result.
  Vorm::Class* Create(const aemsbank::Id& id, std::vector<s32> members) {
    Vorm::ClassHandle h;
    EXPECT_EQ(h.Set({id.name.c_str(), id.system, id.id}), 0);
    members.resize(16, 0);
    std::memcpy(params_, members.data(), 64);
    Vorm::Class* c = nullptr;
    EXPECT_EQ(Vorm::Class::CreateInstance(h, params_, &c), 0);
    return c;
  }
  // Sends a full block, not a change to single words: a word left out of the list becomes 0, so
  // callers repeat the values they want to keep.
  void Members(Vorm::Class* c, std::vector<s32> members) {
    members.resize(16, 0);
    std::memcpy(params_, members.data(), 64);
    c->SetMemberData(params_);
  }
  // Calls the timer function directly, so graph time moves only when a test asks for it. One call
  // stands for one variable timer period, without any audio frame being rendered.
  static void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) SNDAEMSI_timerupdate(nullptr);
  }
  // Follows the list of live instances. Each node starts with the next node's 32-bit address, and
  // 0 ends the list; the cast back to a pointer works because instances live in low memory.
  static s32 Instances() {
    s32 n = 0;
    for (u8* node = sndaems.active; node; node = reinterpret_cast<u8*>(uintptr_t(*reinterpret_cast<u32*>(node)))) ++n;
    return n;
  }
  // The newest instance's base.
  static u8* Newest() { return sndaems.active ? sndaems.active - 8 : nullptr; }
  // The offset is the one Graph::Player returned when the graph was built. The pointer is valid
  // only as long as the instance lives.
  static AemsDef::PLAYERSTATE* PlayerOf(u8* inst, u32 at) { return reinterpret_cast<AemsDef::PLAYERSTATE*>(inst + at); }

  u8* system_ = nullptr;
  std::vector<u8> sampleBank_;
  std::vector<u8> image_;
  alignas(16) s32 params_[16] = {};
};

TEST_F(Aems, TheSystemDescriptorNamesEveryRaceClass) {
  for (const vormsys::ClassRow& r : vormsys::kClasses) {
    const Vorm::InterfaceId id{r.name, vormsys::kSystemId, s16(r.id)};
    if (r.global) {
      Vorm::GlobalVariableHandle h;
      // The handle for a global variable is set by a call that takes no lock itself here, so the
      // test holds the system lock around it.
      Vorm::System::Lock();
      EXPECT_EQ(h.SetFast(id), 0) << r.name;
      Vorm::System::Unlock();
    } else {
      Vorm::ClassHandle h;
      EXPECT_EQ(h.Set(id), 0) << r.name;
    }
  }
}

bool TimerLinked() {
  for (Snd::VariableTimerClient* c = Snd::gVariableTimerList; c; c = c->next)
    if (c == &sndaems.timer) return true;
  return false;
}

// The timer client is shared by the banks: it stays linked while one of them is left. The second
// bank has no samples, which shows that a module bank can do without them.
TEST_F(Aems, TheFirstBankLinksTheTimerAndTheLastRemovalUnlinksIt) {
  Probe p;
  const s32 a = Load({p.g});
  ASSERT_GT(a, 0);
  EXPECT_TRUE(TimerLinked());
  Probe q;
  const s32 b = Load({q.g}, false);
  ASSERT_GT(b, a);
  EXPECT_EQ(SNDAEMS_removemodulebank(a), 0);
  EXPECT_TRUE(TimerLinked());
  // A handle dies with its bank: removing it twice fails just as an invented number does, and
  // neither touches the bank that is still loaded.
  EXPECT_EQ(SNDAEMS_removemodulebank(a), SND_ERR_DEAD);
  EXPECT_EQ(SNDAEMS_removemodulebank(12345), SND_ERR_DEAD);
  EXPECT_EQ(SNDAEMS_removemodulebank(b), 0);
  EXPECT_FALSE(TimerLinked());
  EXPECT_EQ(Load({p.g}, true, KeepNone), SND_ERR_NOARAM);
  EXPECT_EQ(SNDBANKI_valid(0), SND_ERR_DEAD);  // the sample bank went again
}

TEST_F(Aems, ABankKeptInAnotherBlockStillPlaysItsSamples) {
  Probe p;
  ASSERT_GT(Load({p.g}, true, KeepElsewhere), 0);
  const u32 resident = plat::be32(&image_[24]);
  EXPECT_EQ(g_kept, resident + SNDbankheadersize(0));  // the samples went to aux RAM
  // Select 1, state 1, no destruction and pitch 4096, which plays at the recorded speed. The
  // select word picks the player's second entry, hence patch 1 below.
  Vorm::Class* c = Create(kWindId, {1, 1, 0, 4096});
  Tick();
  const s32 voice = SNDVOICEI_get(PlayerOf(Newest(), p.player)->handle);
  ASSERT_GE(voice, 0);
  EXPECT_EQ(Chan(voice).patch, 1);
  c->Release();
}

TEST_F(Aems, AnInstanceLimitOfTwoLeavesTheThirdSilent) {
  Probe p;
  ASSERT_GT(Load({p.g}), 0);
  Vorm::Class* c[3];
  // The third class is created like the others, and Create checks that this succeeds. The limit
  // applies to graph instances, not to classes, so it merely has nobody listening.
  for (auto& k : c) k = Create(kWindId, {0, 1, 0, 4096});
  EXPECT_EQ(Instances(), 2);
  Tick();
  s32 sounding = 0;
  for (u8* node = sndaems.active; node; node = reinterpret_cast<u8*>(uintptr_t(*reinterpret_cast<u32*>(node))))
    sounding += SNDVOICEI_get(PlayerOf(node - 8, p.player)->handle) >= 0;
  EXPECT_EQ(sounding, 2);
  for (auto& k : c) k->Release();
  Tick();
  EXPECT_EQ(Instances(), 2);  // released, but their graphs have not destroyed them
}

TEST_F(Aems, ReleasingSetsTheDestructorInputAndTheGraphDestroysTheInstance) {
  Probe p;
  ASSERT_GT(Load({p.g}), 0);
  Vorm::Class* c = Create(kWindId, {0, 1, 0, 4096});
  s32 refs = 0;
  c->GetRefCount(&refs);
  EXPECT_EQ(refs, 3);  // the creator, the destructor and member-data inputs
  Tick();
  u8* inst = Newest();
  const s32 handle = PlayerOf(inst, p.player)->handle;
  EXPECT_GE(SNDVOICEI_get(handle), 0);
  c->Release();
  Tick();
  EXPECT_EQ(*reinterpret_cast<s32*>(inst + p.fired), 1);
  EXPECT_EQ(Instances(), 1);
  // c may still be used after its Release, because the two inputs of the instance each hold a
  // reference. Word 2 reaches the destroy block, and the following tick removes the instance.
  Members(c, {0, 1, 1, 4096});  // the instance still listens until it goes
  Tick();
  EXPECT_EQ(Instances(), 0);
  // The handle was copied out earlier, since the player state went with the instance and may no
  // longer be read.
  EXPECT_LT(SNDVOICEI_get(handle), 0);  // its player stopped
}

TEST_F(Aems, RemovingABankDestroysItsInstancesAndStopsTheirPlayers) {
  Probe p;
  const s32 bank = Load({p.g});
  Vorm::Class* c = Create(kWindId, {1, 1, 0, 4096});
  Tick();
  const s32 handle = PlayerOf(Newest(), p.player)->handle;
  ASSERT_GE(SNDVOICEI_get(handle), 0);
  // Removal does not wait for the graph: no tick runs in between, and word 2 was never set.
  EXPECT_EQ(SNDAEMS_removemodulebank(bank), 0);
  EXPECT_EQ(Instances(), 0);
  EXPECT_LT(SNDVOICEI_get(handle), 0);
  s32 refs = 0;
  c->GetRefCount(&refs);
  EXPECT_EQ(refs, 1);  // the inputs gave their references back
  c->Release();
  // With the inputs' references returned, the creator's Release is the last one and frees the
  // object.
  EXPECT_EQ(g_alloc.live, 0);
}

TEST_F(Aems, APlayerResumesAfterAPauseAndRestartsAfterAStop) {
  Probe p;
  ASSERT_GT(Load({p.g}), 0);
  Vorm::Class* c = Create(kWindId, {0, 1, 0, 4096});
  Tick();
  AemsDef::PLAYERSTATE* pl = PlayerOf(Newest(), p.player);
  const s32 first = pl->handle;
  ASSERT_GE(SNDVOICEI_get(first), 0);
  // State 2 pauses, 1 plays and 0 stops. A pause keeps the handle and so the position in the
  // sound, while a stop gives it up and sets the player's type to -1.
  Members(c, {0, 2, 0, 4096});
  Tick();
  EXPECT_EQ(pl->state, 2);
  Members(c, {0, 1, 0, 4096});
  Tick();
  EXPECT_EQ(pl->handle, first);  // 1-2-1: the same sound
  EXPECT_GE(SNDVOICEI_get(first), 0);
  Members(c, {0, 0, 0, 4096});
  Tick();
  EXPECT_LT(SNDVOICEI_get(first), 0);
  EXPECT_EQ(pl->type, -1);
  // Patch and pitch change together with the restart; 8192 is twice 4096, an octave up.
  Members(c, {1, 1, 0, 8192});
  Tick();
  EXPECT_NE(pl->handle, first);  // 1-0-1: a new sound
  const s32 voice = SNDVOICEI_get(pl->handle);
  ASSERT_GE(voice, 0);
  EXPECT_EQ(Chan(voice).patch, 1);
  EXPECT_EQ(Chan(voice).pitchmult, 8192);
  Members(c, {1, 1, 0, 2048});  // a live control change
  Tick();
  EXPECT_EQ(Chan(voice).pitchmult, 2048);
  EXPECT_EQ(PlayerOf(Newest(), p.player)->control[0].applied, 2048);
}

TEST_F(Aems, ATickWhileTheStreamTaskIsBusyRunsLater) {
  Probe p;
  ASSERT_GT(Load({p.g}), 0);
  Create(kWindId, {0, 1, 0, 4096});
  // With the busy flag set a tick only counts itself in missed, so graphs do not run while the
  // stream task is at work.
  sndaems.busy = 1;
  Tick(3);
  EXPECT_EQ(sndaems.missed, 3);
  EXPECT_EQ(PlayerOf(Newest(), p.player)->type, -1);  // not run yet
  plat::MemMapInit();
  void* mem = plat::MemMapPtr(plat::kMainRamBase + 0x00800000u);
  // Room for two stream players, each with 96 bytes of its own, the stream's overhead and a
  // 16384-byte buffer.
  ASSERT_GT(SNDAEMS_streaminit(mem, 2 * (96 + SNDSTRM_overhead(3, 0x2D) + 16384), 2), 0);
  sndaems.busy = 0;
  // The task catches up on the counted ticks and clears the count. The player has then started its
  // ordinary sound, type 0.
  SNDAEMSI_streamsystemtask();
  EXPECT_EQ(sndaems.missed, 0);
  EXPECT_EQ(PlayerOf(Newest(), p.player)->type, 0);
  EXPECT_EQ(SNDAEMS_streamrestore(), 0);
}

const vormsys::ClassRow& Row(const char* name) {
  for (const vormsys::ClassRow& r : vormsys::kClasses)
    if (std::string(r.name) == name) return r;
  // An unknown name is reported as a failure, and the first row is returned so that callers still
  // get a valid reference.
  ADD_FAILURE() << name;
  return vormsys::kClasses[0];
}

// The sounding engine voices: pitch and level of each (master voices of
// the bank's samples).
std::vector<std::pair<s32, f32>> EngineVoices() {
  std::vector<std::pair<s32, f32>> out;
  for (s32 v = 0; v < sndgs.totalvoices; ++v)
    if (Chan(v).state && Chan(v).master == -1 && Chan(v).bank >= 0) out.push_back({Chan(v).pitchmult, Chan(v).fadelevel});
  // Sorted by pitch first, so a test can rely on the order. With two anchors sounding, the higher
  // anchor comes first, since the same rpm divided by a larger number gives the lower pitch.
  std::sort(out.begin(), out.end());
  return out;
}

// The player engine: each anchor's loops pitched to rpm / anchor, equal
// power between neighbouring anchors, on- and off-load loops and open and
// muffled loops, the limiter's cut, the gear dip, the backfire made through
// its controlled class, a fade after the release.
TEST_F(Aems, TheDiscEngineCrossfadesItsAnchorsAndFadesOutOnRelease) {
  std::string error;
  // Replaces the fixture's sample bank; this has to happen before Load, which puts sampleBank_
  // into the image.
  ASSERT_TRUE(sndbank::Build(aemsbank::PlayerEngineSamples(0), &sampleBank_, &error)) << error;
  const aemsbank::Id backfireId{"BackfireEvent", vormsys::kSystemId, s16(Row("BackfireEvent").id)};
  ASSERT_GT(Load({aemsbank::ClassGraph(Row("GEN5_Engine")),
                  aemsbank::BackfireGraph(Row("BackfireEvent"), aemsbank::kBackfirePopPatch)}),
            0);
  // throttle, volumes A and B, limiter depth and on, 0, camera, rpm ...
  // running last: below the first anchor one loop sounds (on load, open).
  std::vector<s32> m = {32767, 32767, 32767, 0, 0, 0, 1024, 1000, 0, 0, 0, 0, 0, 0, 0, 1};
  Vorm::Class* c = Create(kEngineId, m);
  Tick(40);  // past the 300 ms fade-in
  std::vector<std::pair<s32, f32>> v = EngineVoices();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].first, 3413);  // 1000 x 4096 / 1200
  EXPECT_NEAR(v[0].second, 1.0f, 0.01f);
  // Half way between 2,000 and 3,200: both anchors at equal power.
  m[7] = 2600;
  Members(c, m);
  Tick(2);
  v = EngineVoices();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].first, 3328);  // 2600 x 4096 / 3200
  EXPECT_EQ(v[1].first, 5325);  // 2600 x 4096 / 2000
  // Equal power means the squares of the levels add up to 1: two loops at 0.7071 give 0.5 + 0.5.
  for (const auto& k : v) EXPECT_NEAR(k.second, 0.7071f, 0.01f);
  // Half throttle: on and off load at equal power as well, four loops.
  m[0] = 16383 + 8192;
  Members(c, m);
  Tick(10);
  v = EngineVoices();
  ASSERT_EQ(v.size(), 4u);
  for (const auto& k : v) EXPECT_NEAR(k.second, 0.5f, 0.01f);
  // The limiter's depth cuts the level to a quarter half of the time.
  m[0] = 32767;
  // 3200 is an anchor itself, so a single loop is left and its level shows the limiter without a
  // crossfade mixed in.
  m[7] = 3200;
  m[3] = 64;
  Members(c, m);
  Tick(10);  // the throttle's 60 ms smoothing
  f32 lo = 2.0f, hi = 0.0f;
  // Looks at the level after each of 20 ticks, so that both the cut and the uncut phase are seen
  // whatever phase the limiter is in at the start.
  for (int t = 0; t < 20; ++t) {
    Tick();
    v = EngineVoices();
    ASSERT_EQ(v.size(), 1u);
    lo = std::min(lo, v[0].second);
    hi = std::max(hi, v[0].second);
  }
  EXPECT_NEAR(lo, 0.25f, 0.01f);
  EXPECT_NEAR(hi, 1.0f, 0.01f);
  m[3] = 0;
  // A gear change halves the level at once, and it comes back.
  m[8] = 1;
  Members(c, m);
  Tick(2);
  v = EngineVoices();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_NEAR(v[0].second, 0.5f, 0.01f);
  m[8] = 0;
  Members(c, m);
  Tick(30);
  v = EngineVoices();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_NEAR(v[0].second, 1.0f, 0.01f);
  // The cockpit's perspective (350): mostly the muffled loop.
  m[6] = 350;
  Members(c, m);
  Tick(2);
  v = EngineVoices();
  ASSERT_EQ(v.size(), 2u);
  // The two levels still keep equal power: 0.195 squared is 0.038 and 0.981 squared is 0.962,
  // together 1.
  EXPECT_NEAR(std::min(v[0].second, v[1].second), 0.195f, 0.01f);
  EXPECT_NEAR(std::max(v[0].second, v[1].second), 0.981f, 0.01f);
  m[6] = 1024;
  // A backfire makes one pop, released (and so gone) once the request ends.
  m[10] = 1;
  Members(c, m);
  Tick();
  // The second instance is the backfire graph, made by the engine graph and not by the test.
  EXPECT_EQ(Instances(), 2);
  m[10] = 0;
  Members(c, m);
  Tick(30);
  EXPECT_EQ(Instances(), 1);
  c->Release();
  Tick(30);
  EXPECT_EQ(Instances(), 0);
  EXPECT_TRUE(EngineVoices().empty());
  (void)backfireId;
}

// Race audio hands each class a block of exactly its members: a disc graph
// reads no more words than that, and finds volume and pitch where they lie.
TEST_F(Aems, DiscGraphsReadTheirClassesMemberLayouts) {
  // The name of each class and the number of words in its member block.
  const struct {
    const char* name;
    u32 words;
  } cases[] = {{"PauseEvent", 1},     {"HelicopterEvent", 1}, {"TireBlowEvent", 3}, {"WindEvent", 4},
               {"SkidEvent_Stereo", 7}, {"EngineEvent_AICar", 6}, {"ThePack", 4},   {"GEN5_Engine", 16}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(vormsys::MemberCount(Row(k.name)), k.words);
    const aemsbank::Graph g = aemsbank::ClassGraph(Row(k.name));
    ASSERT_TRUE(g.data);
    // The member-data state follows the destructor state and the pause
    // variable's input.
    EXPECT_EQ(g.templ[24 + 20 + AemsDef::kGlobalState * g.globals + 16], k.words);
  }
  // Wind: speed, volume, draft, draft volume. At 40 mph the darkest band
  // alone takes word 1 as its volume (once faded in) at the wind's pitch
  // for that speed; backwards is the same.
  std::string error;
  ASSERT_TRUE(sndbank::Build(aemsbank::EventBankSamples(), &sampleBank_, &error)) << error;
  ASSERT_GT(Load({aemsbank::ClassGraph(Row("WindEvent"))}), 0);
  const aemsbank::Graph g = aemsbank::ClassGraph(Row("WindEvent"));
  for (s32 speed : {40, -40}) {
    SCOPED_TRACE(speed);
    Vorm::Class* c = Create(kWindId, {speed, 12345, 50, 999});
    // Waits out the 300 ms fade-in and two ticks more; with a 20 ms period that is 15 + 2 = 17
    // ticks. Before that the volume would not have reached word 1.
    Tick(s32(300.0f / Snd::gVariableTimerPeriod) + 2);
    u8* inst = Newest();
    ASSERT_NE(inst, nullptr);
    const AemsDef::PLAYERSTATE* p = PlayerOf(inst, g.players[0]);
    ASSERT_EQ(p->controls, 2);
    EXPECT_EQ(p->control[0].input, aemsbank::WindPitch(40));
    EXPECT_EQ(p->control[1].input, 12345);
    EXPECT_EQ(PlayerOf(inst, g.players[1])->control[1].input, 0);
    // The draft's layer: 999 x 50 %.
    EXPECT_EQ(PlayerOf(inst, g.players[3])->control[1].input, 500);
    c->Release();
    // Lets the released instance fade and go before the next speed is tried, so that Newest cannot
    // find the old one.
    Tick(s32(300.0f / Snd::gVariableTimerPeriod) + 4);
  }
  EXPECT_EQ(Instances(), 0);
}

// A controlling graph hands its one member word on; the controlled class's
// graph reads eight, the rest zero, not the bytes behind the control state.
TEST_F(Aems, AControlledClassReadsNoFurtherThanTheControlsMembers) {
  Graph wind{kWindId, 2};
  wind.Destructor();
  // The wind graph asks for eight words although the controlling graph below supplies one. The
  // difference is what this test is about.
  const u32 data = wind.Data(8);
  wind.Call(1, data);
  Graph engine{kEngineId, 2};
  const u32 control = engine.Control(kWindId, 1);
  // Puts eight words of -1 directly behind the control state. A copy that ran past the one member
  // would bring them into the wind instance, where they cannot be mistaken for zeros.
  engine.Module(3, State{}.S32(-1).S32(-1).S32(-1).S32(-1).S32(-1).S32(-1).S32(-1).S32(-1));
  // The member value 7 and the create request 1 are written into the instance template, low byte
  // first, so the engine graph starts with them and needs no steps to set them.
  std::memcpy(&engine.templ[Graph::ControlMember(control, 0, 0)], "\x07\0\0\0", 4);
  std::memcpy(&engine.templ[Graph::ControlCreate(control, 0)], "\x01\0\0\0", 4);
  engine.Call(38, control);
  ASSERT_GT(Load({wind, engine}), 0);
  Create(kEngineId, {});
  Tick();
  u8* inst = Newest();  // the wind instance the engine's graph made
  ASSERT_NE(inst, nullptr);
  s32 words[8];
  std::memcpy(words, inst + data + 20, sizeof words);
  EXPECT_EQ(words[0], 7);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(words[i], 0) << i;
  EXPECT_EQ(Instances(), 2);
}

// The pause graph holds the race's pause variable at 1 while it lives; the
// other race graphs pause their players meanwhile and play on afterwards.
TEST_F(Aems, ThePauseGraphPausesTheRaceGraphsWhileItLives) {
  const aemsbank::Id pauseId{"PauseEvent", vormsys::kSystemId, s16(Row("PauseEvent").id)};
  const aemsbank::Id kRaceId{"HelicopterEvent", vormsys::kSystemId, s16(Row("HelicopterEvent").id)};
  const aemsbank::Graph race = aemsbank::ClassGraph(Row("HelicopterEvent"));
  ASSERT_EQ(race.globals, 1);
  ASSERT_GT(Load({race, aemsbank::ClassGraph(Row("PauseEvent"))}), 0);
  // The helicopter stands for every race graph: its one word is its volume.
  const vormsys::ClassRow& var = Row("RacePaused");
  Vorm::GlobalVariableHandle h;
  Vorm::System::Lock();
  ASSERT_EQ(h.SetFast({var.name, vormsys::kSystemId, s16(var.id)}), 0);
  Vorm::System::Unlock();
  // Reads the variable's current value through the handle's entry on each call.
  auto paused = [&] { return h.entry->value; };
  Create(kRaceId, {12345});
  Tick(2);
  u8* inst = Newest();
  ASSERT_NE(inst, nullptr);
  const AemsDef::PLAYERSTATE* p = PlayerOf(inst, race.players[0]);
  EXPECT_EQ(paused(), 0u);
  EXPECT_EQ(p->state, 1);
  const s32 voice = p->handle;
  ASSERT_GE(voice, 0);
  Vorm::Class* pause = Create(pauseId, {});
  Tick();
  EXPECT_EQ(paused(), 1u);
  // One more tick lets the helicopter graph see the new value whichever of the two graphs ran
  // first in the tick that changed it.
  Tick();
  EXPECT_EQ(p->state, 2);
  EXPECT_EQ(p->handle, voice);  // paused, not stopped
  EXPECT_EQ(Instances(), 2);
  pause->Release();
  Tick();
  EXPECT_EQ(paused(), 0u);
  EXPECT_EQ(Instances(), 1);
  Tick();
  EXPECT_EQ(p->state, 1);
  EXPECT_EQ(p->handle, voice);
  // A graph made during a pause starts paused.
  pause = Create(pauseId, {});
  Tick();
  Create(kRaceId, {12345});
  Tick(2);
  EXPECT_EQ(PlayerOf(Newest(), race.players[0])->state, 2);
  pause->Release();
  Tick(2);
  EXPECT_EQ(PlayerOf(Newest(), race.players[0])->state, 1);
}

// A blown tire is created and released at once: its bang (1.2 s) plays out
// and the instance goes 1.5 s after the release.
TEST_F(Aems, ABurstClassSoundsOnAfterItsRelease) {
  const aemsbank::Id id{"TireBlowEvent", vormsys::kSystemId, 0x47D2};
  std::string error;
  ASSERT_TRUE(sndbank::Build(aemsbank::EventBankSamples(), &sampleBank_, &error)) << error;
  ASSERT_GT(Load({aemsbank::ClassGraph(Row("TireBlowEvent"))}), 0);
  // The test's own reference is gone at once. The instance's inputs keep the object alive for the
  // graph, which still needs the member data to play the bang.
  Create(id, {0, 20000, 100})->Release();
  // Counts master voices that play a bank's sample, by the same conditions as EngineVoices.
  auto voices = [] {
    s32 n = 0;
    for (s32 v = 0; v < sndgs.totalvoices; ++v) n += Chan(v).state && Chan(v).master == -1 && Chan(v).bank >= 0;
    return n;
  };
  const s32 second = s32(1000.0f / Snd::gVariableTimerPeriod);
  Tick(second);
  ASSERT_EQ(Instances(), 1);
  EXPECT_EQ(voices(), 1);
  // Brackets the 1.5 s from both sides. With 50 ticks a second this makes 73 ticks or 1.46 s, when
  // the instance must still be there; four more make 1.54 s, when it must be gone.
  Tick(second / 2 - 2);
  ASSERT_EQ(Instances(), 1);
  Tick(4);
  EXPECT_EQ(Instances(), 0);
}

// ---- checking banks -------------------------------------------------------------------------------

TEST_F(Aems, DamagedBanksAreRefusedBeforeAnythingIsWritten) {
  Probe p;
  aemsbank::Bank b;
  b.graphs = {p.g};
  std::vector<u8> good;
  std::string error;
  ASSERT_TRUE(aemsbank::Build(b, &good, &error));
  // The undamaged image has to pass first; otherwise a refusal below would prove nothing about the
  // damage.
  ASSERT_EQ(SNDAEMSI_validate(good.data(), u32(good.size())), 0);
  // Header words are big-endian. These four give the places of the tables that the damages aim at;
  // code is also the end of the 12-byte steps that start at byte 88.
  const u32 defAt = plat::be32(&good[28]);
  const u32 code = plat::be32(&good[20]);
  const u32 ptrAt = plat::be32(&good[52]);
  const u32 ifAt = plat::be32(&good[56]);
  struct Damage {
    const char* what;
    std::function<void(std::vector<u8>&)> f;
  } damages[] = {
      {"truncated", [](std::vector<u8>& v) { v.resize(60); }},
      {"resident past the end", [](std::vector<u8>& v) { plat::put_be32(&v[24], u32(v.size() + 4)); }},
      {"pointer fixup outside the bank", [&](std::vector<u8>& v) { plat::put_be32(&v[ptrAt + 4], 0x7FFFFFF0u); }},
      {"interface fixup outside the bank", [&](std::vector<u8>& v) { plat::put_be32(&v[ifAt + 4], 0x7FFFFFF0u); }},
      {"id block outside the bank", [&](std::vector<u8>& v) { plat::put_be32(&v[ifAt + 8], 0x7FFFFFF0u); }},
      {"a function fixup", [&](std::vector<u8>& v) { plat::put_be32(&v[plat::be32(&v[48])], 1); }},
      {"kind 40", [&](std::vector<u8>& v) { v[88 + 1] = 40; }},
      {"state outside the instance", [&](std::vector<u8>& v) { plat::put_be32(&v[88 + 4], 0x10000); }},
      {"copy onto a player's pointer", [&](std::vector<u8>& v) {
         // Looks for the first copy step, marked 3 in its first byte, and redirects its
         // destination word to a pointer inside the player's state. Running it would replace an
         // address with member data.
         for (u32 s = 88; s < code; s += 12)
           if (v[s] == 3) {
             plat::put_be32(&v[s + 8], p.player + 4);
             break;
           }
       }},
      {"no end step", [&](std::vector<u8>& v) {
         // Turns each end step, marked 0, into a copy, so that nothing would stop the graph from
         // running on beyond its code.
         for (u32 s = 88; s < code; s += 12)
           if (v[s] == 0) v[s] = 3;
       }},
      {"instance smaller than its inputs", [&](std::vector<u8>& v) { plat::put_be32(&v[defAt + 48], 40); }},
      {"destroy block over the inputs", [&](std::vector<u8>& v) { plat::put_be32(&v[defAt + 52], 24); }},
      {"pointer word unfixed", [&](std::vector<u8>& v) { plat::put_be32(&v[ptrAt], 0); }},
  };
  for (const Damage& d : damages) {
    // Each damage starts from the good image, so the faults do not add up. Both the check alone
    // and a real load must refuse it with the same code.
    std::vector<u8> bad = good;
    d.f(bad);
    EXPECT_EQ(SNDAEMSI_validate(bad.data(), u32(bad.size())), SND_ERR_DEAD) << d.what;
    u8* at = g_low.Copy(bad);
    EXPECT_EQ(SNDAEMS_addmodulebank(at, u32(bad.size()), nullptr, 0, KeepSame), SND_ERR_DEAD) << d.what;
  }
}

// ---- stream players -----------------------------------------------------------------------------------

class AemsStreams : public Aems {
 protected:
  void SetUp() override {
    Aems::SetUp();
    plat::MemMapInit();
    mem_ = plat::MemMapPtr(plat::kMainRamBase + 0x00800000u);
    // A pool of three players, placed in a different part of main memory from the banks. The tests
    // count on exactly three slots.
    ASSERT_GT(SNDAEMS_streaminit(mem_, 3 * (96 + SNDSTRM_overhead(3, 0x2D) + 16384), 3), 0);
  }
  void TearDown() override {
    // The pool goes before the base class shuts down the sound library whose streams it uses.
    SNDAEMS_streamrestore();
    Aems::TearDown();
  }
  void* mem_ = nullptr;
};

TEST_F(AemsStreams, AFullPoolStealsOnlyForAHigherPriorityAndTheEarliestFirst) {
  s32 h[3];
  for (s32 i = 0; i < 3; ++i) {
    h[i] = SNDAEMSI_streamgethandle(5);
    ASSERT_GE(h[i], 0);
    // Lets audio time pass between the requests. With equal start times the earliest player could
    // not be told apart.
    sndtest::RunFrames(2);  // later start times
  }
  // An equal priority is not enough to steal, so a full pool turns away another request at 5.
  EXPECT_EQ(SNDAEMSI_streamgethandle(5), SND_ERR_NOVOICE);
  const s32 stolen = SNDAEMSI_streamgethandle(6);
  ASSERT_GE(stolen, 0);
  // The low seven bits of a handle are the slot. The rest differs from one use to the next, so
  // h[0] is no longer valid although its slot is in use again.
  EXPECT_EQ(stolen & 127, h[0] & 127);  // the earliest
  EXPECT_EQ(SNDAEMSI_streamslot(h[0]), -1);
  EXPECT_EQ(SNDAEMSI_streamslot(stolen), stolen & 127);
  EXPECT_EQ(SNDAEMSI_streamslot(h[1]), h[1] & 127);
}

TEST_F(AemsStreams, APlayerWhoseSlotIsStolenResets) {
  Graph g(kWindId, 4);
  g.Destructor();
  const u32 data = g.Data(1);
  // The entry is of type 2, a looping stream, with priority 5.
  const u32 player = g.Player({{2, 5, 0, 0}}, {2}, true);
  g.Call(1, data);
  g.Copy(Graph::DataWord(data, 0), Graph::PlayerState(player));
  g.Call(27, player);
  ASSERT_GT(Load({g}), 0);
  Create(kWindId, {1});
  Tick();
  AemsDef::PLAYERSTATE* pl = PlayerOf(Newest(), player);
  EXPECT_EQ(pl->type, 2);
  EXPECT_EQ(AemsDef::PlayerOutputs(pl)[0], 0x7FFFFFFF);
  EXPECT_GE(SNDAEMSI_streamslot(pl->handle), 0);
  // The player holds one of the three slots. Two requests take the others at priority 9; the third
  // can steal only from a lower priority, and the player's 5 is the one left.
  for (int i = 0; i < 3; ++i) SNDAEMSI_streamgethandle(9);  // takes the free ones, then steals
  // The player is not told about the theft. It finds out on its next run, when its handle no
  // longer names a slot, and then clears its type and outputs.
  Tick();
  EXPECT_EQ(pl->type, -1);
  EXPECT_EQ(AemsDef::PlayerOutputs(pl)[0], 0);
}

// The disc's crowd bed (nsound.dat resource 4) through the pool: a looping
// entry keeps its stream's requests filled; a one-shot frees its slot.
TEST_F(AemsStreams, LoopsQueueAgainAndOneShotsFreeTheirSlot) {
  // The heap starts 4 MB above the region that g_low hands out from, so the resource system and
  // the banks do not overlap.
  static const MemHeapDef_t mainHeap = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x01400000u, 0x200000, 32, 0};
  MemInitParms_t mp{};
  mp.pMainHeapDef = &mainHeap;
  ASSERT_EQ(MemInit(&mp), 0u);
  PlatDvdSetRoot(TestDiscRoot());
  TestFilesUp(16);
  StreamInit();
  ResInit(8);
  static ResFileT* file = nullptr;
  file = ResOpenDevice("nsound.dat", FILE_DEVICE_DEFAULT);
  ASSERT_NE(file, nullptr);
  // Static, because the resolver is a plain function pointer. Its lambda can capture nothing and
  // so cannot reach a local variable.
  static StreamFileT ambience;
  ambience = {file, 4};
  StreamAemsResolveFunc old = STREAM_setaemsresolver(
      [](const char* d) -> const StreamFileT* { return d[4] == '0' && d[5] == '4' ? &ambience : nullptr; });
  Graph g(kWindId, 4);
  g.Destructor();
  const u32 data = g.Data(2);
  const u32 loop = g.Player({{2, 5, 0, 0}}, {}, true);
  const u32 once = g.Player({{1, 5, 0, 0}}, {}, false);
  g.Call(1, data);
  g.Copy(Graph::DataWord(data, 0), Graph::PlayerState(loop));
  g.Copy(Graph::DataWord(data, 1), Graph::PlayerState(once));
  g.Call(27, loop);
  g.Store(g.Module(3, State{}.S32(0)));
  g.Call(27, once);
  ASSERT_GT(Load({g}), 0);
  Create(kWindId, {1, 1});
  Tick();
  AemsDef::PLAYERSTATE* l = PlayerOf(Newest(), loop);
  AemsDef::PLAYERSTATE* o = PlayerOf(Newest(), once);
  ASSERT_EQ(l->type, 2);
  ASSERT_EQ(o->type, 1);
  const s32 loopStream = SNDAEMSI_streamofslot(SNDAEMSI_streamslot(l->handle));
  s32 most = 0;
  bool freed = false;
  int frame = 0;
  const int seconds = int(aemsbank::kCrowdSeconds);
  // At 5 ms a frame, 200 frames are one second. The four extra seconds end the loop if the
  // one-shot never finishes, and the check on freed then fails.
  for (; frame < 200 * (seconds + 4) && !freed; ++frame) {
    SNDSYS_service();
    sndtest::RunFrames(1);
    // Four frames of 5 ms make one 20 ms tick, so the graph runs in step with the audio.
    if (frame % 4 == 0) Tick();
    SNDSTREAMSTATUS st;
    SNDSTRM_status(loopStream, &st);
    most = std::max(most, st.outstandingrequests);
    freed = o->type == -1;
  }
  EXPECT_TRUE(freed);  // the one-shot ran dry: its slot is free again
  EXPECT_GT(frame, 200 * seconds - 20);  // after its crowd bed (5 ms frames)
  EXPECT_EQ(most, 3);  // the loop's three requests stay filled with repeats
  EXPECT_EQ(l->type, 2);
  EXPECT_GT(AemsDef::PlayerOutputs(l)[1], 0);  // a position
  EXPECT_GE(SNDAEMSI_streamgethandle(1), 0);  // the freed slot
  // Puts the old resolver back and closes the pool before the file, since its looping stream still
  // reads from it. TearDown closes the pool a second time.
  STREAM_setaemsresolver(old);
  SNDAEMS_streamrestore();
  ResClose(file);
  TestFlowLeftoversDown();
  MemShutdown();
}

// ---- the compatibility layer -------------------------------------------------------------------------

std::vector<std::pair<int, s32>> g_calls;
// The three callbacks log which of them ran, 0 for create, 1 for data and 2 for destroy, with the
// first member word, or -1 when they got no parameter.
void OnCreate(Vorm::Parameter p, u32) { g_calls.push_back({0, p ? *static_cast<s32*>(p) : -1}); }
void OnData(Vorm::Parameter p, u32) { g_calls.push_back({1, p ? *static_cast<s32*>(p) : -1}); }
void OnDestroy(Vorm::Parameter p, u32) { g_calls.push_back({2, p ? *static_cast<s32*>(p) : -1}); }
const Vorm::CallbackDecl kTriplet[] = {
    {0x54450001, OnCreate, nullptr, nullptr},
    {0x54450002, OnData, nullptr, nullptr},
    {0x54450003, OnDestroy, nullptr, nullptr},
};
VORM_DECLARE_CALLBACKS(kTriplet);

TEST_F(Aems, TheCompatibilityLayerCallsTheTripletAndKeepsNoReference) {
  const std::vector<u8> desc = vormsys::CompatDescriptor();
  u8* d = g_low.Copy(desc);
  std::vector<u8> bad = desc;
  // Makes an offset inside the descriptor point 10 bytes past its end, which the check has to
  // notice.
  plat::put_be32(&bad[16 + 52], u32(bad.size() + 10));
  EXPECT_EQ(SNDAEMSI_validatecompat(bad.data(), u32(bad.size())), SND_ERR_DEAD);
  EXPECT_EQ(Snd::Aems::RemoveAems1CompatibilitySystem(), Vorm::kNoSubscriber);
  ASSERT_EQ(Snd::Aems::AddAems1CompatibilitySystem(d, u32(desc.size())), 0);
  // Subscribe to BumpEvent's three functions.
  u32 row = 0;
  while (std::string(vormsys::kClasses[row].name) != "BumpEvent") ++row;
  Vorm::FunctionClient* clients = reinterpret_cast<Vorm::FunctionClient*>(g_low.Take(48));
  for (u32 f = 0; f < 3; ++f) {
    const std::string name = std::string("BumpEvent") + (f == 0 ? "_Create" : f == 1 ? "_MemberData" : "_Destroy");
    Vorm::FunctionHandle h{};
    ASSERT_EQ(h.Set({name.c_str(), vormsys::kSystemId, s16(vormsys::TripletFunctionId(row, f))}), 0);
    // The client's id picks the callback: 0x54450001 + f matches the entries of kTriplet in the
    // order create, data, destroy.
    clients[f] = {nullptr, nullptr, 0x54450001u + f, 0};
    ASSERT_EQ(Vorm::Function::Subscribe(h, &clients[f]), 0);
  }
  g_calls.clear();
  const aemsbank::Id bump{"BumpEvent", vormsys::kSystemId, 0x7F69};
  Vorm::Class* c = Create(bump, {77});
  s32 refs = 0;
  c->GetRefCount(&refs);
  EXPECT_EQ(refs, 1);
  Members(c, {88});
  c->Release();
  // Creation gives one create call without a parameter and delivers the members twice. As the
  // layer holds no reference, Release destroys the object at once, and no tick is needed for the
  // last entry.
  EXPECT_EQ(g_calls, (std::vector<std::pair<int, s32>>{{0, -1}, {1, 77}, {1, 77}, {1, 88}, {2, -1}}));
  EXPECT_EQ(g_alloc.live, 0);
  EXPECT_EQ(Snd::Aems::RemoveAems1CompatibilitySystem(), 0);
}

// ---- the MIDI player ---------------------------------------------------------------------------------

class Midi : public Aems {
 protected:
  void SetUp() override {
    Aems::SetUp();
    // Adds the sample bank directly, without a module bank around it, and before the player
    // starts, because the sequences name it by its handle.
    ASSERT_GE(SNDbankadd(&bank_, reinterpret_cast<BANKVER5*>(sampleBank_.data()), u32(sampleBank_.size())), 0);
    SNDmidiinit();
  }
  void TearDown() override {
    SNDmidirestore();
    Aems::TearDown();
  }
  // Runs the MIDI server by hand inside the critical section, so sequence time advances by exactly
  // n server ticks.
  static void Server(int n) {
    for (int i = 0; i < n; ++i) {
      SNDSYS_entercritical();
      SNDI_midiserver();
      SNDSYS_leavecritical();
    }
  }
  s32 bank_ = -1;
};

TEST_F(Midi, TempoSetsSequenceTicksPerServerTick) {
  // A long rest: a controller with a wait of 255, many times.
  std::vector<u8> ev;
  // 20 waits of 255 make 5100 ticks, far more than the 200 or so the faster sequence reaches, so
  // neither gets to its end mark.
  for (int i = 0; i < 20; ++i) ev.insert(ev.end(), {255, 0xB0, 99, 0});
  ev.insert(ev.end(), {0, 0xF0, 0x2F});
  ASSERT_GE(SNDMIDII_teststart(ev.data(), bank_, -1, 50, 127 << 16), 0);
  ASSERT_GE(SNDMIDII_teststart(ev.data(), bank_, -1, 200, 127 << 16), 0);
  Server(100);
  // A tempo of 50 gives half a sequence tick per server tick and 200 gives two, so 100 server
  // ticks come to about 50 and 200.
  EXPECT_EQ(SNDMIDII_ticksdone(0), 50u);
  EXPECT_EQ(SNDMIDII_ticksdone(1), 199u);
}

TEST_F(Midi, ALoopEndOfThreePlaysTheLoopFourTimesOnce) {
  // loop start; note on/off on channel 0; loop end 3; then again loop end 3.
  const std::vector<u8> ev = {0, 0xB0, 20, 0,  0, 0x90, 60, 100, 1, 0x80, 60, 0,
                              0, 0xB0, 30, 3,  0, 0xB0, 30, 3,   0, 0xF0, 0x2F};
  ASSERT_GE(SNDMIDII_teststart(ev.data(), bank_, -1, 100, 127 << 16), 0);
  s32 notes = 0, last = -1;
  // State 3 is a running sequence and 2 a finished one. The limit of 40 keeps a loop that never
  // ends from hanging the test.
  for (int i = 0; i < 40 && SNDMIDII_state(0) == 3; ++i) {
    Server(1);
    // Notes take the 24 slots in turn, so the next one is expected in slot notes % 24. Comparing
    // with the last handle keeps a note from being counted twice.
    for (s32 s = 0; s < 24; ++s)
      if (SNDMIDII_slothandle(s) >= 0 && SNDMIDII_slothandle(s) != last && s == (notes % 24)) {
        last = SNDMIDII_slothandle(s);
        ++notes;
      }
    for (s32 v = 0; v < sndgs.totalvoices; ++v)
      if (Chan(v).state) SNDstop(Chan(v).handle);  // notes end at once
  }
  // The first pass and three repeats make 4. The second loop end does not send the sequence back
  // again.
  EXPECT_EQ(notes, 4);
  EXPECT_EQ(SNDMIDII_state(0), 2);
}

TEST_F(Midi, TheTwentyFifthNoteIsDroppedAndTheEndWaitsForTheLastNote) {
  std::vector<u8> ev;
  // All 25 notes have a wait of 0, so one server tick starts them together. They are spread over
  // eight channels, each with its own key.
  for (int k = 0; k < 25; ++k) ev.insert(ev.end(), {0, u8(0x90 | (k % 8)), u8(40 + k), 100});
  ev.insert(ev.end(), {0, 0xF0, 0x2F});
  ASSERT_GE(SNDMIDII_teststart(ev.data(), bank_, -1, 100, 127 << 16), 0);
  Server(1);
  std::vector<s32> held;
  for (s32 s = 0; s < 24; ++s) held.push_back(SNDMIDII_slothandle(s));
  for (s32 h : held) EXPECT_GE(SNDVOICEI_get(h), 0);
  s32 sounding = 0;
  for (s32 v = 0; v < sndgs.totalvoices; ++v) sounding += Chan(v).state && Chan(v).master == -1;
  // Only master voices are counted, as one note may use more than one voice.
  EXPECT_EQ(sounding, 24);  // the 25th found no slot
  Server(5);
  // The end mark was read long ago, but the sequence counts as running until its last note is
  // silent.
  EXPECT_EQ(SNDMIDII_state(0), 3);  // notes still sound
  for (s32 h : held) SNDstop(h);
  Server(2);
  EXPECT_EQ(SNDMIDII_state(0), 2);
  // Once finished, the sequence can no longer be stopped by its number.
  EXPECT_EQ(SNDseqstop(0), SND_ERR_DEAD);
}

}  // namespace
