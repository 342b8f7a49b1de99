// Skid marks: drawing 100 full chunks (15 pairs each) through the marks'
// renderer against sending the same strips from a prebuilt vertex array
// with the same state. Goal: marks/array <= 1.5. Process CPU time, best of
// several repetitions, on the recording back end (what is measured is the
// walk over the pool and the vertex submission, not rasterizing).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "bench_ratio.h"
#include "bench_render_setup.h"
#include "game/render/effects.h"
#include "game/render/markpool.h"
#include "game/render/shaders.h"
#include "game/render/skid.h"
#include "platform/gx.h"
#include "platform/memmap.h"

namespace {

struct Vtx {
  f32 x, y, z;
  u8 r, g, b, a;
  u8 tex;
};
std::vector<std::vector<Vtx>> g_strips;

bool SetUp() {
  static bool ok = [] {
    benchsetup::RenderStart(0x800000, 64);
    SkidInitSkids();  // no effect file: the strips draw untextured
    // 100 chunks of 14 segments: 25 cars, four tyres, 2.5 ft a pair.
    for (s32 car = 0; car < 25; ++car)
      for (s32 t = 0; t < 4; ++t)
        for (int i = 0; i <= 14; ++i) {
          SkidTireInput_t in;
          in.point = {2.5f * f32(i), 10.0f * f32(car * 4 + t), 0.2f};
          in.normal = {0, 0, 1};
          in.xAxis = {0, 1, 0};
          in.groundClass = u32(t % 3);
          in.halfWidth = 0.5f;
          in.intensity = 1.0f;
          in.slice = 0;
          SkidLayMark(car, t, in);
        }
    if (SkidGetNumChunks() != 100) return false;
    for (u32 k = 0; k < kSkidClasses; ++k)
      for (u32 i = 0; SkidGetRenderList(k)[i]; ++i) {
        const SkidPairChunk_t* c = SkidGetRenderList(k)[i];
        std::vector<Vtx> s;
        for (u32 p = 0; p <= c->count; ++p) {
          const u8 odd = u8((p & 1) * 2);
          s.push_back({c->left[p].vx, c->left[p].vy, c->left[p].vz, 255, 255, 255, c->intensity[p], odd});
          s.push_back({c->right[p].vx, c->right[p].vy, c->right[p].vz, 255, 255, 255, c->intensity[p], u8(odd + 1)});
        }
        g_strips.push_back(std::move(s));
      }
    return true;
  }();
  return ok;
}

void BM_Marks(benchmark::State& state) {
  if (!SetUp()) {
    state.SkipWithError("set-up failed");
    return;
  }
  for (auto _ : state) LLSkidRenderMarks();
}

void BM_PrebuiltArray(benchmark::State& state) {
  if (!SetUp()) {
    state.SkipWithError("set-up failed");
    return;
  }
  TMShader_T* shader = TMShaderLibGetShader("ComOnePassNL");
  f32* tex = MarkTexCoordTable();
  for (auto _ : state) {
    MarkBeginDraw(shader, 0.9999f);
    for (const std::vector<Vtx>& s : g_strips) {
      GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, u16(s.size()));
      for (const Vtx& v : s) {
        GXPosition3f32(v.x, v.y, v.z);
        GXColor4u8(v.r, v.g, v.b, v.a);
        GXTexCoord1x8(v.tex);
      }
      GXEnd();
    }
    MarkEndDraw();
  }
  (void)tex;
  MarkTexCoordRelease();
}
BENCHMARK(BM_Marks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrebuiltArray)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("array");
  const double ours = reporter.Best("BM_Marks"), ref = reporter.Best("BM_PrebuiltArray");
  benchratio::PrintRatio("100 full skid chunks", ours, ref, "array");
  if (ref > 0) std::printf("  %-34s marks/array %.3f (goal <= 1.5)\n", "", ours / ref);
  return 0;
}
