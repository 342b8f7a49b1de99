// Input routing: one frame with 64 direction inputs through a menu of 100
// grid-named buttons (each input scores the menu and moves the focus, with
// its state changes and roll actions) against a loop that scores the same
// 100 grid positions per input and moves a current index (goal: ours at
// least 0.2x as fast, that is a ratio ours/loop of at most 5).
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
constexpr int kSide = 10;
constexpr int kInputs = 64;

std::string Scene() {
  std::string s = "ms 16\nshape box rect 0 0 40 20\nbutton item { record up+over+down+hit box }\nframe {";
  int depth = 1;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      s += " place item depth " + std::to_string(depth++) + " name \"b" + std::to_string(x) + "_" +
           std::to_string(y) + "\" at " + std::to_string(x * 50) + " " + std::to_string(y * 30) + ";";
  s += " actions { Stop } }\n";
  return s;
}

// The directions of one frame: a fixed pseudo-random walk.
IvoxInputType g_dirs[kInputs];
void MakeDirections() {
  const IvoxInputType d[4] = {IvoxInputType_Right, IvoxInputType_Down, IvoxInputType_Left, IvoxInputType_Up};
  u32 x = 12345;
  for (IvoxInputType& t : g_dirs) {
    x = x * 1103515245u + 12345u;
    t = d[(x >> 16) & 3];
  }
}

void* Handle(void*, int) { return nullptr; }
void FreeHandle(void*) {}

void BM_MenuInputs(benchmark::State& state) {
  std::string error;
  if (!vmvc::Compile(Scene(), &benchivox::g_image, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  MakeDirections();
  RuntimeUp up;
  benchivox::InstallLoader();
  gIvoxFuncs.pfnLoadRenderingUnit = Handle;
  gIvoxFuncs.pfnFreeRenderingUnit = FreeHandle;
  IvoxLoadAnimation("bench", "_level0");
  IvoxUpdate(0);
  if (!_IvoxGetAnimationAtLevel(0)->isKind(IvoxVFT_CharacterAnimationInst)) {
    state.SkipWithError("the movie did not reach its level");
    return;
  }
  for (auto _ : state) {
    for (IvoxInputType t : g_dirs) IvoxAddToInputQueue(t, IvoxInputState_Pressed, IvoxInputController_Gamepad0);
    IvoxUpdate(16);
  }
  if (!gpPool->Focus()) state.SkipWithError("no focus");
  IvoxLoadAnimation("", "_level0");
  IvoxUpdate(0);
}
BENCHMARK(BM_MenuInputs)->Unit(benchmark::kMicrosecond);

int g_sink = 0;
void BM_ScoreLoop(benchmark::State& state) {
  MakeDirections();
  int xs[kSide * kSide], ys[kSide * kSide];
  for (int i = 0; i < kSide * kSide; ++i) {
    xs[i] = i % kSide;
    ys[i] = i / kSide;
  }
  int current = 0;
  for (auto _ : state) {
    for (IvoxInputType t : g_dirs) {
      int best = -1;
      float bound = 1000000000.0f;
      for (int i = 0; i < kSide * kSide; ++i) {
        if (i == current) continue;
        const float dx = float(xs[i] - xs[current]), dy = float(ys[i] - ys[current]);
        const float ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
        float score = -1;
        if ((t == IvoxInputType_Right && dx > 0) || (t == IvoxInputType_Left && dx < 0)) score = 10 * ay + ax;
        if ((t == IvoxInputType_Down && dy > 0) || (t == IvoxInputType_Up && dy < 0)) score = 10 * ax + ay;
        if (score >= 0 && score < bound) {
          bound = score;
          best = i;
        }
      }
      if (best >= 0) current = best;
    }
    g_sink += current;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScoreLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("loop");
  benchratio::PrintRatio("64 inputs, 100 buttons (goal <= 5)", reporter.Best("BM_MenuInputs"),
                         reporter.Best("BM_ScoreLoop"), "loop");
  benchmark::Shutdown();
  return 0;
}
