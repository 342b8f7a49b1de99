// A whole headless career against single seasons of the same schedules: the
// career autopilot plays 2004 to 2023 (`test career auto 20`: backup drivers,
// offers, answers, the silly season and the rollover) in one run of the
// program; the reference runs, in one program of its own, a simulated single
// season of every series the career's calendar held in each of its years,
// each started and simulated through its calendar by pad.
// The career starts the program once, each season once; a run that only
// boots and leaves is timed too and taken off every run. Process CPU time, best of the repetitions,
// alternating the two runs. Goal: the career at most 1.5x the seasons.
//
//   bench_career [--seed N] [google-benchmark options]
// The sample disc is VELTRA_DISC, else the disc beside the binary.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "bench/bench_race_run.h"
#include "cli/cli.h"
#include "game/flow/gsmain.h"
#include "tests/support/mode_routes.h"

namespace {

constexpr int kYears = 20;
constexpr double kGoal = 1.5;
// Seed 3 keeps the player under contract to 2023: a player left without a
// place has an empty calendar, and his career never ends.
int g_seed = 3;

enum Run { RUN_BOOT, RUN_CAREER, RUN_COUNT };
double g_best[RUN_COUNT] = {};
// Each calendar series' season, best CPU; a season of a series is the same
// run whenever it is played (same seed, same schedule).
std::map<int, double> g_bestSeason;
std::map<int, int> g_seasonCount;
// The series each career year's calendar held, from the career's log.
std::vector<std::vector<int>> g_calendars;
int g_seasons = 0;

// The season screens list the series 0-3.
constexpr int kSeasonSeries = 4;
// A standard schedule's calendar: its last row is reached by this many downs
// (the focus stops at the last).
constexpr int kCalendarDowns = 40;

std::string CareerScript() {
  PadRouteT r = CareerRoute();
  r.At(600).Line("test seed " + std::to_string(g_seed)).Wait(1);
  r.Line("test career auto " + std::to_string(kYears)).Wait(1).Line("test exit");
  return r.Text();
}

// One simulated standard season of the series, in a program of its own
// started from the career's seed: New Season, the calendar's last race
// simulated (X); `test exit` waits for the simulation and leaves the season.
// A season left and begun anew in the same program keeps the finished
// calendar, so each season has its program.
std::string SeasonScript(int series) {
  PadRouteT r = SeasonBootRoute();
  SeasonNewRoute(r, series, 2).Line("test seed " + std::to_string(g_seed));
  SeasonCalendarGo(r, kCalendarDowns, false).Wait(60);
  return r.Line("test exit").Text();
}

// Each year's calendar: the series with a status in the report after
// "career: year N of M done".
std::vector<std::vector<int>> Calendars(const std::string& log) {
  std::vector<std::vector<int>> years;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    int n = 0, m = 0, series = 0, status = 0;
    if (std::sscanf(line.c_str(), "career: year %d of %d done", &n, &m) == 2)
      years.emplace_back();
    else if (!years.empty() && std::sscanf(line.c_str(), "career: series %d status %d", &series, &status) == 2 &&
             status != 0)
      years.back().push_back(series);
  }
  return years;
}

size_t Count(const std::string& log, const std::string& what) {
  size_t n = 0;
  for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
  return n;
}

// The program run on `script` in a child of its own: its CPU seconds (0 when
// it failed) and its log.
double Play(const std::string& script, std::string* log) {
  const std::string scriptFile = "/tmp/bench_career_script." + std::to_string(getpid());
  const std::string logFile = "/tmp/bench_career_log." + std::to_string(getpid());
  std::ofstream(scriptFile) << script;
  VeltraOptionsT o;
  o.disc = benchrace::DiscRoot();
  o.virtualClock = true;
  o.frames = 4000000;
  o.script = scriptFile;
  o.seed = 11;
  double out[2] = {};
  AbsentResetAll();
  const bool got = benchrace::RunInChild(
      [&](double* figures) {
        std::FILE* f = std::fopen(logFile.c_str(), "w");
        const double start = benchrace::CpuSeconds();
        const int rc = f ? VeltraRun(o, f) : 1;
        figures[0] = benchrace::CpuSeconds() - start;
        figures[1] = rc == 0 ? 1.0 : 0.0;
        if (f) std::fclose(f);
      },
      out, 2);
  std::ifstream in(logFile, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  *log = text.str();
  std::remove(scriptFile.c_str());
  std::remove(logFile.c_str());
  return got && out[1] == 1.0 ? out[0] : 0.0;
}

bool Keep(Run run, double cpu) {
  if (cpu <= 0.0) return false;
  if (g_best[run] == 0.0 || cpu < g_best[run]) g_best[run] = cpu;
  return true;
}

void BM_CareerAgainstSeasons(benchmark::State& state) {
  std::string log;
  for (auto _ : state) {
    double spent = 0.0;
    // The career first: its calendars make the seasons' script.
    const double career = Play(CareerScript(), &log);
    if (!Keep(RUN_CAREER, career) || Count(log, "career: the career is over") != 1) {
      state.SkipWithError("the career did not run to its end");
      return;
    }
    spent += career;
    g_calendars = Calendars(log);
    if (g_calendars.size() != size_t(kYears)) {
      state.SkipWithError("the career's log does not hold twenty years");
      return;
    }
    for (const auto& year : g_calendars)
      for (int series : year)
        if (series >= kSeasonSeries) {
          state.SkipWithError("a calendar series has no season on the season screens");
          return;
        }
    g_seasons = 0;
    g_seasonCount.clear();
    for (const auto& year : g_calendars)
      for (int series : year) {
        ++g_seasons;
        ++g_seasonCount[series];
      }
    for (const auto& [series, count] : g_seasonCount) {
      const double season = Play(SeasonScript(series), &log);
      if (season <= 0.0 || Count(log, ", next None") < 1) {
        state.SkipWithError("a season did not run to its end");
        return;
      }
      double& best = g_bestSeason[series];
      if (best == 0.0 || season < best) best = season;
      spent += season;
    }
    const double boot = Play(SeasonBootRoute().Line("test exit").Text(), &log);
    if (!Keep(RUN_BOOT, boot)) {
      state.SkipWithError("the program did not boot");
      return;
    }
    spent += boot;
    state.SetIterationTime(spent);
  }
}
BENCHMARK(BM_CareerAgainstSeasons)->Unit(benchmark::kSecond)->Iterations(5)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  static const char* const kUsage =
      "usage: bench_career [--seed N] [benchmark options]\n"
      "Times a twenty-year headless career (random stream seed N, default 3) against single\n"
      "seasons of the series its calendar held each year.\n"
      "Benchmark library options: --benchmark_filter=REGEX, --benchmark_min_time=T,\n"
      "--benchmark_format=console|json|csv, --benchmark_list_tests=true and the other --benchmark_NAME=VALUE.\n";
  std::map<std::string, std::string> args;
  int code = 0;
  if (!cli::BenchArgs("bench_career", kUsage, {{"--seed", 0x7FFFFFFF}}, argc, argv, &args, &code)) return code;
  if (args.count("--seed")) g_seed = std::stoi(args["--seed"]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_best[RUN_CAREER] <= 0.0 || g_best[RUN_BOOT] <= 0.0 || g_bestSeason.empty()) return 1;
  double seasons = 0.0;
  for (const auto& [series, count] : g_seasonCount) seasons += count * (g_bestSeason[series] - g_best[RUN_BOOT]);
  const double career = g_best[RUN_CAREER] - g_best[RUN_BOOT];
  std::printf("best CPU: career %.3f s, boot %.3f s\n", g_best[RUN_CAREER], g_best[RUN_BOOT]);
  for (const auto& [series, count] : g_seasonCount)
    std::printf("best CPU: a season of series %d %.3f s, played %d times\n", series, g_bestSeason[series], count);
  if (seasons > 0.0)
    std::printf("twenty-year career / the same schedules as %d single seasons, boot taken off: %.3f / %.3f = %.3f "
                "(goal <= %.1f)\n",
                g_seasons, career, seasons, career / seasons, kGoal);
  return 0;
}
