// A whole race, headless: the 10-lap demo race of 43 computer cars on the
// short sample oval, from the front end to the results and back, under the
// virtual clock, nothing drawn. The figure is simulated time (frames / 60)
// per CPU second of the process, on one core; the goal is 1000x real time.
// x_real_time counts the whole run (start-up, front end, loading, the race
// and its post-race stage); race_x_real_time only the frames of the racing
// stage. Each repetition is one run; the best (least CPU) is printed last.
//
//   bench_race [--race ID] [--trace FILE] [google-benchmark options]
// The sample disc is VELTRA_DISC, else the disc beside the binary. --trace
// runs the race once, untimed, and writes a hash of every car's rigid body
// each frame, then the log and the results, so a speed change can be held
// bit for bit against the build before it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <string>

#include "Source/Common/absent/absent.h"
#include "bench/bench_race_run.h"
#include "cli/cli.h"
#include "Source/Common/FlowMan/flowman.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/flow/gsmain.h"
#include "game/flow/gamemanager.h"
#include "game/race/raceresults.h"
#include "game/world/car.h"
#include "game/world/physobj.h"

namespace {

int g_race = 3;
std::FILE* g_trace = nullptr;

using benchrace::CpuSeconds;
using benchrace::DiscRoot;

// Frames of the last run, counted by the frame hook, and the frames and CPU
// time of its racing stage (a frame counts for the stage it began in). The
// clock is read only where the stage starts or ends: a CPU-time read is a
// system call, and one a frame would weigh in the figure.
s64 g_frames = 0;
s64 g_raceFrames = 0;
double g_raceCpu = 0.0;
bool g_inRace = false;
double g_raceStart = 0.0;
void CountFrame(s64 frame) {
  if (g_inRace) ++g_raceFrames;
  g_frames = frame + 1;
  const bool inRace = flowManager.IsInitialized() && flowManager.IsGroupStarted(FG_RACE) &&
                      flowManager.GetActiveStage(FG_RACE) == FS_RACE_RACE;
  if (inRace != g_inRace) {
    const double now = CpuSeconds();
    if (inRace) g_raceStart = now;
    else g_raceCpu += now - g_raceStart;
  }
  g_inRace = inRace;
  if (g_trace && cars) {
    // FNV-1a over each body's fields up to its last member (not the padding).
    u64 h = 1469598103934665603ull;
    const s32 n = GameGetNumCars();
    for (s32 i = 0; i < n && i < CAR_MAX; ++i) {
      const PhysObj_t* b = cars[i].pPhysObj;
      if (!b) continue;
      const unsigned char* p = reinterpret_cast<const unsigned char*>(b);
      for (size_t k = 0; k < offsetof(PhysObj_t, uRestRequest) + sizeof b->uRestRequest; ++k)
        h = (h ^ p[k]) * 1099511628211ull;
    }
    std::fprintf(g_trace, "%lld %016llx\n", static_cast<long long>(frame), static_cast<unsigned long long>(h));
  }
}

std::string Script() {
  const std::string script = "/tmp/bench_race_script." + std::to_string(getpid());
  std::ofstream(script) << "20 popup 0\n40 popup 0\n60 test demo " << g_race << "\n61 test exit\n";
  return script;
}

// The demo race on the virtual clock, every frame counted.
VeltraOptionsT RaceOptions(const std::string& script) {
  VeltraOptionsT o;
  o.disc = DiscRoot();
  o.virtualClock = true;
  o.frames = 400000;
  o.script = script;
  o.frameHook = CountFrame;
  return o;
}

// Set when a run did not race to its results, with the log's lines that say why.
bool g_failed = false;
std::string g_why;

std::string FrontEndLines(const std::string& logPath) {
  std::string lines;
  std::ifstream in(logPath);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("frontend: ", 0) == 0 && line.find("nothing starts") != std::string::npos) lines += "  " + line + "\n";
  return lines;
}

int Trace(const char* path) {
  g_trace = std::fopen(path, "w");
  const std::string log = std::string(path) + ".log";
  std::FILE* logFile = std::fopen(log.c_str(), "w");
  if (!g_trace || !logFile) {
    std::fprintf(stderr, "bench_race: cannot write %s\n", !g_trace ? path : log.c_str());
    return 1;
  }
  const std::string script = Script();
  const int rc = VeltraRun(RaceOptions(script), logFile);
  std::fprintf(logFile, "%s%s", RaceResultsText(RaceResultsLast()).c_str(), RaceResultsJson(RaceResultsLast()).c_str());
  // The stand-ins' journal of the run's last calls, as they recorded them.
  static AbsentJournalEntryT journal[8192];
  const u32 kept = AbsentGetJournal(journal, 8192);
  std::fprintf(logFile, "journal total %llu\n", static_cast<unsigned long long>(AbsentGetJournalTotal()));
  for (u32 i = 0; i < kept; ++i)
    std::fprintf(logFile, "%llu %s %s %s\n", static_cast<unsigned long long>(journal[i].uSerial), journal[i].pSubsystem,
                 journal[i].pCall, journal[i].aArg);
  std::fclose(logFile);
  std::fclose(g_trace);
  std::remove(script.c_str());
  if (rc == 0 && RaceResultsLast().cars.empty()) {
    std::fprintf(stderr, "bench_race: race %d did not run to its results\n%s", g_race, FrontEndLines(log).c_str());
    return 1;
  }
  return rc;
}

// The best repetition so far: least CPU for the whole run.
struct BestT {
  double cpu = 0.0, simulated = 0.0, raceCpu = 0.0, raceSimulated = 0.0;
} g_best;

void BM_DemoRace43Cars(benchmark::State& state) {
  const std::string script = Script();
  // The log goes to a file, read only when a run fails.
  const std::string logPath = "/tmp/bench_race_log." + std::to_string(getpid());
  std::FILE* devnull = std::fopen(logPath.c_str(), "w");
  double simulated = 0.0, cpu = 0.0, raceSimulated = 0.0, raceCpu = 0.0;
  for (auto _ : state) {
    AbsentResetAll();
    g_raceFrames = 0;
    g_raceCpu = 0.0;
    g_inRace = false;
    const VeltraOptionsT o = RaceOptions(script);
    const double c0 = CpuSeconds();
    const int rc = VeltraRun(o, devnull);
    const double used = CpuSeconds() - c0;
    cpu += used;
    simulated += double(g_frames) / 60.0;
    raceCpu += g_raceCpu;
    raceSimulated += double(g_raceFrames) / 60.0;
    if (g_best.cpu == 0.0 || used < g_best.cpu)
      g_best = {used, double(g_frames) / 60.0, g_raceCpu, double(g_raceFrames) / 60.0};
    if (rc != 0 || RaceResultsLast().cars.size() != 43) {
      std::fflush(devnull);
      g_failed = true;
      g_why = FrontEndLines(logPath);
      state.SkipWithError("the race did not run to its results");
      break;
    }
  }
  std::fclose(devnull);
  std::remove(logPath.c_str());
  std::remove(script.c_str());
  state.counters["simulated_s"] = simulated / double(state.iterations());
  state.counters["cpu_s"] = cpu / double(state.iterations());
  state.counters["x_real_time"] = cpu > 0.0 ? simulated / cpu : 0.0;
  state.counters["race_x_real_time"] = raceCpu > 0.0 ? raceSimulated / raceCpu : 0.0;
}
BENCHMARK(BM_DemoRace43Cars)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  static const char* const kUsage =
      "usage: bench_race [--race ID] [--trace FILE] [benchmark options]\n"
      "Times the demo race ID (default 3), headless, from the front end to the results. --trace FILE\n"
      "runs it once, untimed, and writes a hash of every car's rigid body each frame, then the log\n"
      "and the results (FILE.log).\n"
      "Benchmark library options: --benchmark_filter=REGEX, --benchmark_repetitions=N, --benchmark_min_time=T,\n"
      "--benchmark_format=console|json|csv, --benchmark_list_tests=true and the other --benchmark_NAME=VALUE.\n";
  std::map<std::string, std::string> args;
  int code = 0;
  if (!cli::BenchArgs("bench_race", kUsage, {{"--race", 0xFFFE}, {"--trace", 0}}, argc, argv, &args, &code))
    return code;
  if (args.count("--race")) g_race = std::stoi(args["--race"]);
  if (args.count("--trace")) return Trace(args["--trace"].c_str());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_failed) {
    std::fprintf(stderr, "bench_race: race %d did not run to its results; no figure\n%s", g_race, g_why.c_str());
    return 1;
  }
  if (g_best.cpu > 0.0)
    std::printf("best repetition: %.3f s CPU for %.1f s simulated: x_real_time %.1f; racing stage %.3f s CPU for %.1f s "
                "simulated: race_x_real_time %.1f (goal 1000)\n",
                g_best.cpu, g_best.simulated, g_best.simulated / g_best.cpu, g_best.raceCpu, g_best.raceSimulated,
                g_best.raceCpu > 0.0 ? g_best.raceSimulated / g_best.raceCpu : 0.0);
  return 0;
}
