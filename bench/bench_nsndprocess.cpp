// The sound layer's per-frame service: NSndProcess with both physical streams
// playing (a looping settings preview on stream 0, a speech line on stream 1)
// against the audio library's own service alone over the same streams (goal:
// a ratio of at most 1.2). The clock is virtual, so the streams hold still
// and both sides do the same work each iteration.
#include <cstdio>
#include <string>

#include "Source/Common/sound/snd.h"
#include "bench_ratio.h"
#include "bench_sound.h"
#include "game/audio/nsndstream.h"
#include "game/audio/nsound.h"

namespace {

bool g_ready = false;

void SetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  benchsound::Up(true);
  NSndStreamCreate(1);
  const bool preview = NSndStreamQueueFile(NSND_STREAM_PREVIEW, 45, 0) >= 0;
  // The three spotter phrases three times over, back to back, so stream 1 is still busy below.
  bool speech = true;
  for (s32 r = 0; r < 9; ++r) speech = speech && NSndStreamQueueFile(NSND_STREAM_SPOTTER, r % 3, 0) >= 0;
  // Let both streams start reading.
  for (int i = 0; i < 20; ++i) {
    NSndProcess();
    OSYieldThread();
  }
  g_ready = SndEnabled() && preview && speech && NSndStreamGetNumQueued(NSND_STREAM_PREVIEW) > 0 &&
            NSndStreamGetNumQueued(NSND_STREAM_SPOTTER) > 0;
  if (!g_ready) std::printf("the streams did not start (is VELTRA_DISC the sample disc?)\n");
}

void BM_NSndProcess(benchmark::State& state) {
  SetUp();
  if (!g_ready) state.SkipWithError("no streams");
  for (auto _ : state) NSndProcess();
}
BENCHMARK(BM_NSndProcess);

void BM_SndService(benchmark::State& state) {
  SetUp();
  if (!g_ready) state.SkipWithError("no streams");
  for (auto _ : state) SndService();
}
BENCHMARK(BM_SndService);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("SndService");
  benchratio::PrintRatio("NSndProcess, two streams (goal <= 1.2)", reporter.Best("BM_NSndProcess"),
                         reporter.Best("BM_SndService"), "SndService");
  return 0;
}
