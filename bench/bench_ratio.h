// Shared by the benchmarks: each runs several repetitions and keeps, per
// benchmark, the best (lowest) CPU time per iteration, so that neither side
// is charged for other work on the machine; ratios use those best times.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace benchratio {

constexpr int kRepetitions = 5;

class BestCpuReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      double ns = r.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
      std::string name = r.run_name.str();
      auto it = best_.find(name);
      if (it == best_.end() || ns < it->second) best_[name] = ns;
    }
  }
  // Best CPU nanoseconds per iteration, or 0 when the benchmark did not run.
  double Best(const std::string& name) const {
    auto it = best_.find(name);
    return it == best_.end() ? 0 : it->second;
  }
  const std::map<std::string, double>& All() const { return best_; }

 private:
  std::map<std::string, double> best_;
};

// Runs the registered benchmarks, kRepetitions times each unless the command
// line sets the repetitions.
inline void RunAll(int argc, char** argv, BestCpuReporter* reporter) {
  std::vector<char*> args(argv, argv + argc);
  bool set = false;
  for (char* a : args) set = set || std::strncmp(a, "--benchmark_repetitions", 23) == 0;
  static char reps[] = "--benchmark_repetitions=5";
  static_assert(kRepetitions == 5);
  if (!set) args.push_back(reps);
  int n = int(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  // Anything the library did not take is a mistake, not something to ignore.
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) std::exit(2);
  benchmark::RunSpecifiedBenchmarks(reporter);
}

// One line of the ratio table: our time, the reference's and which is faster.
inline void PrintRatio(const std::string& what, double ours, double ref, const char* refName) {
  if (ours <= 0 || ref <= 0) return;
  double r = ours / ref;
  std::printf("  %-34s ours %12.1f ns  %-8s %12.1f ns  ours/%s %6.3f  (%s %.2fx %s)\n", what.c_str(), ours, refName,
              ref, refName, r, r <= 1 ? "ours" : refName, r <= 1 ? 1 / r : r, "faster");
}

inline void PrintHeader(const char* refName) {
  std::printf("\nBest CPU time per iteration over the repetitions; ours/%s below 1 means ours is faster:\n", refName);
}

}  // namespace benchratio
