// The song sequencer of tools/sndstream: every listed song rendered to
// stereo 24 kHz PCM, in seconds of audio per second of one core (goal: at
// least 50 times real time).
#include <cstdio>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "sndstream/sndstream.h"

namespace {

constexpr double kSeconds = 4.0;

void BM_RenderSongs(benchmark::State& state) {
  const std::vector<std::string> names = sndstream::SongNames();
  for (auto _ : state)
    for (const std::string& n : names) benchmark::DoNotOptimize(sndstream::RenderSong(n, kSeconds));
  state.counters["audio_s"] = double(names.size()) * kSeconds;
}
BENCHMARK(BM_RenderSongs)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  const double ns = reporter.Best("BM_RenderSongs");
  const double audio = double(sndstream::SongNames().size()) * kSeconds;
  if (ns > 0)
    std::printf("\nSongs rendered at %.1fx real time on one core (goal >= 50x): %.1f s of audio in %.1f ms\n",
                audio / (ns * 1e-9), audio, ns * 1e-6);
  return 0;
}
