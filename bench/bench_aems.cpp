// Event-module graphs against real time: 64 instances of a 24-module graph
// (inputs, envelope, ramp, table, oscillator, delay line, counters, random
// pickers, arithmetic, a player) run at every timer tick. At 50 ticks a
// second a tick is due every 20 ms; the goal is at least 100 times real time.
#include <cstring>
#include <vector>

#include "aemsbank/aemsbank.h"
#include "bench_ratio.h"
#include "Source/Common/sndlib/sndaems.h"
#include "Source/Common/sndlib/sndlib.h"
#include "platform/memmap.h"
#include "platform/os.h"
#include "vormsys/vormsys.h"

namespace {

using aemsbank::Graph;
using aemsbank::State;

// One second shared by 50 ticks is 0.02 s, or 20,000,000 ns; main divides this by the measured CPU
// time of a tick.
constexpr double kTickNs = 20e6;  // 50 ticks a second
const aemsbank::Id kId{"ThePack", vormsys::kSystemId, 0x0D88};

// Hands out memory by moving one pointer forward. Free does nothing, so a block is never used
// again, and next has to point at real memory before the first Alloc; SetUp sees to that just
// before it registers the allocator.
struct Bump : Kiv::Allocator::IAllocator {
  u8* next = nullptr;
  void* Alloc(u32 size, Kiv::TagValuePair&) override {
    u8* p = next;
    // Rounds each size up to a multiple of 16, so blocks stay aligned as long as next starts
    // aligned: 20 bytes advance it by 32.
    next += (size + 15) & ~15u;
    return p;
  }
  void Free(void*, u32) override {}
  void AddRef() override {}
  void Release() override {}
} g_alloc;

// Lays out the modules' start states first and then the 24 calls that make up a tick. What Module
// returns serves as the base of that state, so merge + 4 means the S32 four bytes in, after the U8
// and its three bytes of padding. Changing the fields of a State therefore means checking the
// offsets used in the Store and Copy lines below.
Graph BenchGraph() {
  Graph g(kId, 64);
  const u32 dtor = g.Destructor();
  const u32 data = g.Data(2);
  const u32 create = g.Module(3, State{}.S32(1));
  const u32 counter = g.Module(6, State{}.S32(0).S32(15).S32(0).U8(1).Pad(3).S32(1).S32(-1));
  const u32 random = g.Module(7, State{}.S32(0).S32(100).S32(0).S32(1));
  const u32 env = g.Module(14, State{}.U16(48).U8(0).U8(0).F32(0).F32(0).F32(0).U8(3).U8(0).U16(2).F32(0)
                                   .F32(200).F32(1000).F32(400).F32(600).F32(300).F32(0).S32(1));
  const u32 ramp = g.Module(29, State{}.F32(0).F32(0).S32(0).S32(0).S32(500).S32(4096).S32(0));
  // The count of 5 must match the U16 entries at the end, and the factor spreads inputs of 0 to
  // 8000 over them: 4000 * 5 / 8000 = 2.5.
  const std::vector<u8> table = State{}.U8(2).U8(0).U16(5).S32(0).S32(8000).F32(5.0f / 8000.0f)
                                    .U16(0).U16(4000).U16(9000).U16(16000).U16(30000).bytes;
  const u32 tab = g.TableModule(15, State{}.S32(0).S32(-1).S32(0).S32(0), table);
  const u32 osc = g.Module(28, State{}.U8(0).Pad(3).F32(0).S32(700).S32(3000));
  // 12 + 32 is the offset just past the padded bytes: four U16 and one S32 take 12, the padding
  // 32, and the S32 at 44 is the one that Store(delay + 44) fills.
  const u32 delay = g.Module(16, State{}.U16(12 + 32).U16(8).U16(0).U16(0).S32(-1).Pad(32).S32(0).S32(60));
  const u32 range = g.Module(10, State{}.S32(10).S32(15).S32(0).S32(5).U8(0).U8(0).Pad(2).S32(0));
  const u32 add = g.Module(22, State{}.U8(3).Pad(3).S32(0).S32(0).S32(0));
  const u32 scale = g.Module(35, State{}.F32(0.5f).S32(0).S32(1));
  const u32 mn = g.Module(33, State{}.S32(0).S32(32767));
  const u32 mx = g.Module(34, State{}.S32(0).S32(0));
  const u32 sub = g.Module(31, State{}.S32(0).S32(0).S32(100));
  const u32 mul = g.Module(32, State{}.S32(65535).S32(0).S32(2));
  const u32 div = g.Module(25, State{}.S32(0).S32(3));
  const u32 mux = g.Module(17, State{}.U8(2).Pad(3).S32(1).S32(0).S32(0));
  const u32 merge = g.Module(13, State{}.U8(2).Pad(3).S32(0).S32(0));
  const u32 minus = g.Module(23, State{}.S32(0).S32(7));
  const u32 times = g.Module(24, State{}.S32(0).S32(3));
  const u32 player = g.Player({{0, 0, 0, 0}}, {0, 2}, true);
  const u32 destroy = g.DestroyBlock();
  // The call order carries the data: each Store names a field of a module that is called further
  // down, so moving a call above the Store that feeds it would break the chain.
  g.Call(0, dtor);
  g.Store(merge + 4);
  g.Call(1, data);
  g.Call(3, create);
  g.Store(merge + 8);
  g.Call(13, merge);
  g.Call(6, counter);
  g.Store(range + 20);
  g.Call(7, random);
  g.Store(add + 4);
  g.Copy(Graph::DataWord(data, 0), tab + 12);
  g.Call(15, tab);
  g.Store(add + 8);
  g.Call(14, env);
  g.Store(add + 12);
  g.Call(28, osc);
  g.Store(delay + 44);
  g.Call(16, delay);
  g.Store(ramp + 24);
  g.Call(29, ramp);
  g.Store(scale + 4);
  g.Call(10, range);
  g.Store(mux + 4);
  g.Call(22, add);
  // From here to the mux the modules form one chain, each feeding the next: mn, mx, sub, mul, div,
  // then the mux's second input.
  g.Store(mn);
  g.Call(33, mn);
  g.Store(mx);
  g.Call(34, mx);
  g.Store(sub + 4);
  g.Call(31, sub);
  g.Store(mul + 4);
  g.Call(32, mul);
  g.Store(div);
  g.Call(25, div);
  g.Store(mux + 8);
  g.Call(17, mux);
  g.Store(minus);
  g.Call(23, minus);
  g.Store(times);
  g.Call(24, times);
  g.Store(scale + 8);
  g.Call(35, scale);
  g.Store(Graph::PlayerControl(player, 1));
  g.Copy(Graph::DataWord(data, 1), Graph::PlayerState(player));
  g.Call(27, player);
  g.Call(4, destroy);
  return g;
}

// Gives the block back as it is and ignores both sizes, so the bank stays where SetUp copied it.
void* Keep(void* block, u32, u32) { return block; }

void SetUp() {
  // The benchmark library may call the benchmark function several times while it looks for an
  // iteration count; without this flag each call would add 64 more instances.
  static bool done = false;
  if (done) return;
  done = true;
  PlatSetClockMode(PlatClockMode::Virtual);  // the audio thread runs only when we wait: never, here
  OSInit();
  plat::MemMapInit();
  Snd::outputmode = Snd::kOutputStereo;
  // The 204,800 bytes end at offset 0x00C32000, well below the area at 0x01000000 used next.
  Snd::Memory::SetHeap(Snd::kDeviceCpu, plat::MemMapPtr(plat::kMainRamBase + 0x00C00000u), 204800);
  Snd::System::Init(0);
  Vorm::System::Init();
  // This area is split by hand: the system descriptor at its start, the bank from 0x10000 and the
  // allocator from 0x100000. The descriptor must fit in 64 KB and the bank image in 0xF0000 bytes.
  u8* low = static_cast<u8*>(plat::MemMapPtr(plat::kMainRamBase + 0x01000000u));
  g_alloc.next = low + 0x100000;
  Vorm::System::SetAllocator(&g_alloc);
  const std::vector<u8> sys = vormsys::SystemDescriptor();
  std::memcpy(low, sys.data(), sys.size());
  Vorm::System::Subscribe(low);
  aemsbank::Bank b;
  b.graphs = {BenchGraph()};
  std::vector<u8> image;
  std::string error;
  if (!aemsbank::Build(b, &image, &error)) std::abort();
  u8* bank = low + 0x10000;
  std::memcpy(bank, image.data(), image.size());
  if (SNDAEMS_addmodulebank(bank, u32(image.size()), nullptr, 0, Keep) < 0) std::abort();
  Vorm::ClassHandle h;
  h.Set({kId.name.c_str(), kId.system, kId.id});
  alignas(16) static s32 members[2] = {4000, 0};
  for (int i = 0; i < 64; ++i) {
    Vorm::Class* c = nullptr;
    // Gives the instances different inputs, from 1000 for the first to 7300 for the last, all
    // inside the table's 0 to 8000.
    members[0] = 1000 + 100 * i;
    Vorm::Class::CreateInstance(h, members, &c);
  }
  s32 live = 0;
  // The first word of a node is the 32-bit address of the next, and zero ends the list. Counting
  // here stands in for checking each CreateInstance, since a smaller crowd would make the tick
  // look too cheap.
  for (u8* node = sndaems.active; node; node = reinterpret_cast<u8*>(uintptr_t(*reinterpret_cast<u32*>(node)))) ++live;
  if (live != 64) {
    std::fprintf(stderr, "bench_aems: %d instances, not 64\n", live);
    std::abort();
  }
}

void BM_Tick64InstancesOf24Modules(benchmark::State& state) {
  SetUp();
  for (auto _ : state) SNDAEMSI_timerupdate(nullptr);
}
BENCHMARK(BM_Tick64InstancesOf24Modules);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  const double ours = reporter.Best("BM_Tick64InstancesOf24Modules");
  benchratio::PrintHeader("realtime");
  benchratio::PrintRatio("tick of 64 graphs (20 ms)", ours, kTickNs, "realtime");
  // A tick of 100,000 ns would print 200 times; the test keeps a missing time from being a
  // divisor.
  if (ours > 0) std::printf("  %.0f times real time (goal: at least 100)\n", kTickNs / ours);
  return 0;
}
