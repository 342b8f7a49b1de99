// Track queries per car path: incremental point location against the search
// from scratch, and the nearest point of a line near the previous answer
// against the search over the whole line, on the sample short oval and road
// course. Each path point is one query; ratios below 1 mean the per-tick form
// is faster.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_ratio.h"
#include "game/world/line.h"
#include "trackgen/trackgen.h"

namespace {

const char* const kTrackNames[] = {"oval", "road"};
const size_t kTrackIndex[] = {0, 2};

// Loads sample track i and returns points along fast line 1 every 3 ft, one
// lap, each 2 ft off the line.
std::vector<Vec4_t> Path(int which) {
  static std::vector<u8> entries[2];
  static std::vector<Vec4_t> paths[2];
  if (entries[which].empty()) {
    trackgen::Track t;
    trackgen::Generate(trackgen::SampleTracks()[kTrackIndex[which]], &t, nullptr);
    entries[which] = t.phys;
  }
  PtkLoadFromMemory(entries[which].data(), u32(entries[which].size()));
  if (paths[which].empty()) {
    LineLocId_t at = {{1, 1}, 0, 0.0f};
    const f32 len = PtkGetLength(1, 1);
    for (f32 d = 0; d < len; d += 3.0f) {
      LineTravel(&at, 3.0f, &at, nullptr);
      Vec3_t p;
      LineGetPos(&at, &p);
      paths[which].push_back({p.vx + 1.4f, p.vy + 1.4f, p.vz + 1.0f, 1.0f});
    }
  }
  return paths[which];
}

void BM_PointLocIncremental(benchmark::State& state) {
  const std::vector<Vec4_t> path = Path(int(state.range(0)));
  PTrackLoc_t loc{};
  loc.kind = PTK_POLY_NONE;
  size_t i = 0;
  for (auto _ : state) {
    PtkPointLoc(&path[i], &loc);
    benchmark::DoNotOptimize(loc);
    i = i + 1 == path.size() ? 0 : i + 1;
  }
  state.SetLabel(kTrackNames[state.range(0)]);
}

void BM_PointLocBrute(benchmark::State& state) {
  const std::vector<Vec4_t> path = Path(int(state.range(0)));
  PTrackLoc_t loc{};
  size_t i = 0;
  for (auto _ : state) {
    PtkBrutePointLoc(&path[i], &loc);
    benchmark::DoNotOptimize(loc);
    i = i + 1 == path.size() ? 0 : i + 1;
  }
}

void BM_NearestCached(benchmark::State& state) {
  const std::vector<Vec4_t> path = Path(int(state.range(0)));
  s32 hint = -1;
  size_t i = 0;
  for (auto _ : state) {
    const Vec3_t p = {path[i].vx, path[i].vy, path[i].vz};
    u8 seg = 0;
    f32 t = 0;
    LineNearestPoint(1, 1, &p, &seg, &t, hint);
    hint = seg;
    benchmark::DoNotOptimize(t);
    i = i + 1 == path.size() ? 0 : i + 1;
  }
}

void BM_NearestFull(benchmark::State& state) {
  const std::vector<Vec4_t> path = Path(int(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    const Vec3_t p = {path[i].vx, path[i].vy, path[i].vz};
    u8 seg = 0;
    f32 t = 0;
    LineNearestPoint(1, 1, &p, &seg, &t);
    benchmark::DoNotOptimize(t);
    i = i + 1 == path.size() ? 0 : i + 1;
  }
}

BENCHMARK(BM_PointLocIncremental)->Arg(0)->Arg(1);
BENCHMARK(BM_PointLocBrute)->Arg(0)->Arg(1);
BENCHMARK(BM_NearestCached)->Arg(0)->Arg(1);
BENCHMARK(BM_NearestFull)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("full search");
  for (int t = 0; t < 2; ++t) {
    std::string arg = "/";
    arg += std::to_string(t);
    benchratio::PrintRatio(std::string("point location, ") + kTrackNames[t], reporter.Best("BM_PointLocIncremental" + arg),
                           reporter.Best("BM_PointLocBrute" + arg), "full");
    benchratio::PrintRatio(std::string("line nearest point, ") + kTrackNames[t], reporter.Best("BM_NearestCached" + arg),
                           reporter.Best("BM_NearestFull" + arg), "full");
  }
  PtkFreeModel();
  return 0;
}
