// Shared by the benchmarks that time whole races of the program: where the
// disc is, the process's CPU clock, a quick-race route and a race run in a
// child process of its own (a second race in one process starts from what the
// first left in some statics).
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>

#include "game/flow/gsmain.h"
#include "support/quickrace_route.h"

namespace benchrace {

// The sample disc: VELTRA_DISC, else the disc beside the binary.
inline std::string DiscRoot() {
  if (const char* d = std::getenv("VELTRA_DISC")) return d;
  char exe[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string dir = n > 0 ? std::string(exe, size_t(n)) : std::string("./bench");
  dir = dir.substr(0, dir.rfind('/'));
  return dir + "/disc";
}

inline double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Writes a script that goes by pad from boot through the menus to a quick
// race of `laps` laps on race `race` with the stored settings; gives its path
// (the caller removes it). A race the menus do not offer stops the bench.
inline std::string WriteQuickRaceScript(const char* bench, int race, int laps) {
  const std::string script = std::string("/tmp/") + bench + "_script." + std::to_string(getpid());
  QuickRaceT q = QuickRaceStored(race);
  q.before = "test laps " + std::to_string(laps);
  std::ofstream(script) << QuickRaceScriptOrDie(q);
  return script;
}

// A virtual-clock run of `script` with the benches' fixed seed.
inline VeltraOptionsT RaceOptions(const std::string& script, void (*frameHook)(s64)) {
  VeltraOptionsT o;
  o.disc = DiscRoot();
  o.virtualClock = true;
  o.frames = 400000;
  o.script = script;
  o.seed = 11;
  o.frameHook = frameHook;
  return o;
}

// Runs `body` in a forked child, which fills `count` figures; they come back
// in `out`. False when the child could not start or sent nothing.
inline bool RunInChild(const std::function<void(double* out)>& body, double* out, size_t count) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    body(out);
    const ssize_t size = ssize_t(count * sizeof(double));
    _exit(write(fds[1], out, size_t(size)) == size ? 0 : 1);
  }
  close(fds[1]);
  const bool got = child > 0 && read(fds[0], out, count * sizeof(double)) == ssize_t(count * sizeof(double));
  close(fds[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  return got;
}

}  // namespace benchrace
