// A menu frame of the UI host layer (the runtime walking the test menu, the
// host's render units and text through the graphics library) on the
// recording back end, against sending the same primitives to the graphics
// library directly. Goal: direct / layer >= 0.5 (the layer costs at most
// twice the bare submission). Also the layer's memory: the allocations and
// releases the runtime made while loading the menu and running it for a
// second with the focus moving, replayed through the layer's pools and
// through the C library's malloc and free. Goal: malloc / pools >= 2 on the
// requests the pools serve (up to 128 bytes); the whole trace, whose larger
// blocks come from the engine heap, is printed beside it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_ratio.h"
#include "bench_vui_setup.h"
#include "platform/gx_backend.h"

namespace {

class BenchInterface final : public benchvui::QuietInterface {
 public:
  // The game's front-end sizes, doubled: the trace is replayed while the
  // menu still holds its own blocks.
  int GetPoolSize(int blockSize) override { return blockSize <= 32 ? 1024 : blockSize <= 64 ? 256 : 64; }
};

struct Prim {
  u8 type;
  std::vector<plat::gx::Vertex> v;
};
std::vector<Prim> g_prims;

// The runtime's memory calls, recorded: an allocation of a size into a slot,
// or the release of a slot.
struct MemOp {
  u32 size;  // 0: a release
  u32 slot;
};
std::vector<MemOp> g_trace;
u32 g_slots = 0;
std::unordered_map<void*, u32>* g_live = nullptr;
void* TraceAlloc(unsigned int size) {
  void* p = Fenra::AllocateMem(int(size));
  if (p && g_live) {
    (*g_live)[p] = g_slots;
    g_trace.push_back({size ? size : 1u, g_slots++});
  }
  return p;
}
void TraceFree(void* p) {
  if (p && g_live) {
    auto it = g_live->find(p);
    if (it != g_live->end()) {
      g_trace.push_back({0, it->second});
      g_live->erase(it);
    }
  }
  Fenra::FreeMem(p);
}
Fenra* g_fenra = nullptr;
BenchInterface g_itf;

bool Up() {
  if (g_fenra) return true;
  benchvui::EngineUp();
  std::string error;
  std::vector<vuiproj::Group> groups;
  for (const auto& [file, scenes] : vuiproj::SampleGroups()) {
    groups.emplace_back();
    if (!benchvui::CompileGroup(file, scenes, &groups.back(), &error)) return false;
  }
  if (!benchvui::MountProject("bench_vui", groups, {}, 16, &error)) return false;
  g_fenra = new Fenra();
  g_fenra->Init(&g_itf);
  if (!g_fenra->LoadProject("UI_PROJ.DAT")) return false;
  // The menu's load and a second of it, recorded.
  g_live = new std::unordered_map<void*, u32>();
  gIvoxFuncs.pfnMemAlloc = TraceAlloc;
  gIvoxFuncs.pfnMemFree = TraceFree;
  g_fenra->LoadAnimation("tests/menu", "_level0");
  for (int frame = 0; frame < 30; ++frame) {
    if (frame % 6 == 0) g_fenra->AddUserInput(0, frame % 12 ? IvoxInputType_Down : IvoxInputType_Right, 1.0f);
    if (frame % 6 == 3) g_fenra->AddUserInput(0, frame % 12 > 6 ? IvoxInputType_Down : IvoxInputType_Right, 0.0f);
    g_fenra->Process(33);
  }
  gIvoxFuncs.pfnMemAlloc = [](unsigned int size) { return Fenra::AllocateMem(int(size)); };
  gIvoxFuncs.pfnMemFree = Fenra::FreeMem;
  delete g_live;
  g_live = nullptr;
  // One frame recorded: the primitives the layer hands the library.
  auto& rec = plat::gx::DefaultRecorder();
  rec.recordDraws = true;
  rec.ClearJournal();
  benchvui::ScreenMapping();
  IvoxRender();
  for (const auto& d : rec.draws) g_prims.push_back({d.primitive, d.vertices});
  rec.recordDraws = false;
  rec.ClearJournal();
  return !g_prims.empty();
}

void BM_LayerMenuFrame(benchmark::State& state) {
  if (!Up()) {
    state.SkipWithError("set-up failed");
    return;
  }
  benchvui::ScreenMapping();
  for (auto _ : state) IvoxRender();
}

void BM_DirectMenuTriangles(benchmark::State& state) {
  if (!Up()) {
    state.SkipWithError("set-up failed");
    return;
  }
  benchvui::ScreenMapping();
  Mat_t unit;
  MatMakeUnitMatrix(&unit);
  f32 mtx[3][4];
  std::memcpy(mtx, unit.m, sizeof mtx);
  for (auto _ : state) {
    GXLoadPosMtxImm(mtx, GX_PNMTX0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    for (const Prim& p : g_prims) {
      GXBegin(GXPrimitive(p.type), GX_VTXFMT0, u16(p.v.size()));
      for (const auto& v : p.v) {
        GXPosition3f32(v.win[0], v.win[1], 0.0f);
        GXColor4u8(v.color[0][0], v.color[0][1], v.color[0][2], v.color[0][3]);
      }
      GXEnd();
    }
  }
}

// The trace's requests of the pools' sizes (up to 128 bytes) with their
// releases; larger ones go to the engine heap.
const std::vector<MemOp>& PoolSized() {
  static std::vector<MemOp> small;
  if (small.empty()) {
    std::vector<bool> pooled(g_slots, false);
    for (const MemOp& op : g_trace)
      if (op.size && op.size <= 128) pooled[op.slot] = true;
    for (const MemOp& op : g_trace)
      if (pooled[op.slot]) small.push_back(op);
  }
  return small;
}

// A trace replayed; blocks it leaves live are released after it.
template <void* (*Alloc)(int), void (*Free)(void*), bool Whole>
void Replay(benchmark::State& state) {
  if (!Up() || g_trace.empty()) {
    state.SkipWithError("set-up failed");
    return;
  }
  const std::vector<MemOp>& trace = Whole ? g_trace : PoolSized();
  std::vector<void*> slots(g_slots, nullptr);
  for (auto _ : state) {
    for (const MemOp& op : trace) {
      if (op.size) {
        slots[op.slot] = Alloc(int(op.size));
        static_cast<u8*>(slots[op.slot])[0] = 1;
      } else {
        Free(slots[op.slot]);
        slots[op.slot] = nullptr;
      }
    }
    for (void*& p : slots)
      if (p) {
        Free(p);
        p = nullptr;
      }
  }
  state.counters["ops"] = double(trace.size());
}
void* PoolAlloc(int size) { return Fenra::AllocateMem(size); }
void* LibcAlloc(int size) { return std::malloc(size_t(size)); }
void LibcFree(void* p) { std::free(p); }
void BM_MenuTraceLayerPools(benchmark::State& state) { Replay<PoolAlloc, Fenra::FreeMem, false>(state); }
void BM_MenuTraceMalloc(benchmark::State& state) { Replay<LibcAlloc, LibcFree, false>(state); }
void BM_MenuTraceLayerAll(benchmark::State& state) { Replay<PoolAlloc, Fenra::FreeMem, true>(state); }
void BM_MenuTraceMallocAll(benchmark::State& state) { Replay<LibcAlloc, LibcFree, true>(state); }

BENCHMARK(BM_LayerMenuFrame);
BENCHMARK(BM_DirectMenuTriangles);
BENCHMARK(BM_MenuTraceLayerPools);
BENCHMARK(BM_MenuTraceMalloc);
BENCHMARK(BM_MenuTraceLayerAll);
BENCHMARK(BM_MenuTraceMallocAll);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  const double layer = reporter.Best("BM_LayerMenuFrame");
  const double direct = reporter.Best("BM_DirectMenuTriangles");
  if (layer > 0 && direct > 0)
    std::printf("\ndirect submission / UI layer menu frame: %.3f (goal >= 0.5)\n", direct / layer);
  const double pools = reporter.Best("BM_MenuTraceLayerPools");
  const double libc = reporter.Best("BM_MenuTraceMalloc");
  if (pools > 0 && libc > 0)
    std::printf("malloc and free / layer pools, the menu trace's requests of up to 128 bytes (%zu calls): %.3f (goal >= 2)\n",
                PoolSized().size(), libc / pools);
  const double all = reporter.Best("BM_MenuTraceLayerAll");
  const double libcAll = reporter.Best("BM_MenuTraceMallocAll");
  if (all > 0 && libcAll > 0)
    std::printf("malloc and free / layer memory, the whole trace with larger blocks from the engine heap (%zu calls): %.3f\n",
                g_trace.size(), libcAll / all);
  benchmark::Shutdown();
  return 0;
}
