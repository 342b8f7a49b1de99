// Frame copies on the GL back end (software GL on CI): a quarter copy of the
// 640x448 picture and its bind against a full copy and its bind. Goal: the
// quarter costs at most half the full (quarter/full <= 0.5). Process CPU
// time, best of several repetitions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/glib/glib_local.h"
#include "bench_ratio.h"
#include "game/render/llframebuffer.h"
#include "platform/gx.h"
#include "platform/gx_backend.h"
#include "platform/gx_gl.h"
#include "platform/memmap.h"

namespace {

std::unique_ptr<plat::gx::GlBackend> g_gl;

bool SetUp() {
  static bool ok = [] {
    plat::MemMapInit();
    static MemHeapDef_t heap = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x10000, 0x800000, 64, 0};
    MemInitParms_t mp{};
    mp.pMainHeapDef = &heap;
    MemInit(&mp);
    std::string why;
    g_gl = plat::gx::CreateGlBackend(&why);
    if (!g_gl) {
      std::printf("no GL context (%s): nothing to measure\n", why.c_str());
      return false;
    }
    plat::gx::SetBackend(g_gl.get());
    GXInit(MemHAllocMem(MEM_HEAP_MAIN, 0x10000, MEM_FLAG_ALIGN32, 0), 0x10000);
    _Glib_LLInfo.ScreenWidth = 640;
    _Glib_LLInfo.ScreenHeight = 448;
    if (!LLFrameBufferInit()) return false;
    // A picture that is not one colour, so nothing reads as uniform.
    for (u32 y = 0; y < 448; y += 16) {
      const u32 rect[4] = {0, y, 640, 16};
      g_gl->Clear(rect, GXColor{u8(y), u8(255 - y / 2), u8(y * 3), 255}, 0xFFFFFF, true, true, true);
    }
    return true;
  }();
  return ok;
}

void CopyAndBind(benchmark::State& state, bool quarter) {
  if (!SetUp()) {
    state.SkipWithError("no GL context");
    return;
  }
  LLFrameBufferSetQuarterBufferActive(quarter ? 1 : 0);
  for (auto _ : state) {
    LLFrameBufferCopyFrame(0);
    LLFrameBufferBind();
    GXFlush();
  }
}
void BM_QuarterCopyAndBind(benchmark::State& state) { CopyAndBind(state, true); }
void BM_FullCopyAndBind(benchmark::State& state) { CopyAndBind(state, false); }
BENCHMARK(BM_QuarterCopyAndBind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullCopyAndBind)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("full");
  const double ours = reporter.Best("BM_QuarterCopyAndBind"), ref = reporter.Best("BM_FullCopyAndBind");
  benchratio::PrintRatio("quarter copy and bind", ours, ref, "full");
  if (ref > 0) std::printf("  %-34s quarter/full %.3f (goal <= 0.5)\n", "", ours / ref);
  return 0;
}
