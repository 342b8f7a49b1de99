// The stage: one frame of 500 playing two-frame clips (the tick, then a
// render on the clip-transform path to a host that draws nothing) against a
// loop that advances 500 frame counters, composes their matrices and calls
// a function that does nothing (goal: ours at least 0.1x as fast, that is a
// ratio ours/loop of at most 10).
#include <cstring>
#include <string>

#include "bench_ivox_runtime.h"
#include "bench_ratio.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/ivox.h"
#include "vmvc/vmvc.h"

namespace {
using benchivox::RuntimeUp;
constexpr int kClips = 500;

std::string Scene() {
  std::string s = "ms 16\nshape dot rect 0 0 4 4\nsprite clip { frame { place dot depth 1 } frame { move depth 1 at 2 2 } }\n";
  s += "frame {";
  for (int i = 0; i < kClips; ++i)
    s += " place clip depth " + std::to_string(i + 1) + " at " + std::to_string(i % 40 * 16) + " " +
         std::to_string(i / 40 * 16) + ";";
  s += " }\n";
  return s;
}

void* Handle(void*, int) { return nullptr; }
void FreeHandle(void*) {}
void Draw(void*, IvoxMaskRenderOperation) {}

void BM_StageFrame(benchmark::State& state) {
  std::string error;
  if (!vmvc::Compile(Scene(), &benchivox::g_image, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  RuntimeUp up;
  benchivox::InstallLoader();
  gIvoxFuncs.pfnLoadRenderingUnit = Handle;
  gIvoxFuncs.pfnFreeRenderingUnit = FreeHandle;
  gIvoxFuncs.pfnDrawRenderingUnit = Draw;
  gIvoxOptFlags |= 4;
  IvoxLoadAnimation("bench", "_level0");
  IvoxUpdate(0);
  if (!_IvoxGetAnimationAtLevel(0)->isKind(IvoxVFT_CharacterAnimationInst)) {
    state.SkipWithError("the movie did not reach its level");
    return;
  }
  for (auto _ : state) {
    IvoxUpdate(16);
    IvoxRender();
  }
  IvoxLoadAnimation("", "_level0");
  IvoxUpdate(0);
}
BENCHMARK(BM_StageFrame)->Unit(benchmark::kMicrosecond);

// The loop hands the host what ours does for each shape: its combined
// matrix and colour (multiply and add), the shape's own transform being that
// of the clip's current frame (at 0 0 on the first, at 2 2 on the second).
struct Counter {
  int frame;
  float a, b, c, d, tx, ty;
  float mul[4], add[4];
};
struct Drawn {
  float m[6];
  float mul[4], add[4];
};
void (*volatile g_noop)(const Drawn*) = [](const Drawn*) {};

void BM_CounterLoop(benchmark::State& state) {
  Counter counters[kClips];
  for (int i = 0; i < kClips; ++i)
    counters[i] = {0, 1, 0, 0, 1, float(i % 40 * 16), float(i / 40 * 16), {1, 1, 1, 1}, {0, 0, 0, 0}};
  const float child[2][6] = {{1, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 2, 2}};
  const float childMul[4] = {1, 1, 1, 1}, childAdd[4] = {0, 0, 0, 0};
  for (auto _ : state) {
    for (Counter& k : counters) {
      k.frame = k.frame == 1 ? 0 : k.frame + 1;
      const float* ch = child[k.frame];
      Drawn d;
      d.m[0] = ch[0] * k.a + ch[1] * k.c;
      d.m[1] = ch[0] * k.b + ch[1] * k.d;
      d.m[2] = ch[2] * k.a + ch[3] * k.c;
      d.m[3] = ch[2] * k.b + ch[3] * k.d;
      d.m[4] = ch[4] * k.a + ch[5] * k.c + k.tx;
      d.m[5] = ch[4] * k.b + ch[5] * k.d + k.ty;
      for (int i = 0; i < 4; ++i) {
        d.mul[i] = childMul[i] * k.mul[i];
        d.add[i] = childAdd[i] + k.add[i];
      }
      g_noop(&d);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CounterLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("loop");
  benchratio::PrintRatio("500 clips, one frame (goal <= 10)", reporter.Best("BM_StageFrame"),
                         reporter.Best("BM_CounterLoop"), "loop");
  benchmark::Shutdown();
  return 0;
}
