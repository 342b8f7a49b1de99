// Stop requests: the signal handlers only store the request, which is all a
// handler may safely do; the main loop acts on it.
#include "platform/stop.h"

#include <signal.h>

#include <atomic>

namespace {
std::atomic<int> g_reason{int(PlatStopReason::kNone)};
static_assert(std::atomic<int>::is_always_lock_free);

struct sigaction g_oldInt, g_oldTerm;
bool g_caught = false;

void OnSignal(int sig) {
  const int want = int(sig == SIGINT ? PlatStopReason::kInterrupt : PlatStopReason::kTerminate);
  int none = int(PlatStopReason::kNone);
  if (g_reason.compare_exchange_strong(none, want)) return;
  // Asked twice: the orderly stop is not wanted any more (or hangs).
  signal(sig, SIG_DFL);
  raise(sig);
}
}  // namespace

void PlatStopCatchSignals() {
  if (g_caught) return;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, &g_oldInt);
  sigaction(SIGTERM, &sa, &g_oldTerm);
  g_caught = true;
}

void PlatStopRestoreSignals() {
  if (!g_caught) return;
  sigaction(SIGINT, &g_oldInt, nullptr);
  sigaction(SIGTERM, &g_oldTerm, nullptr);
  g_caught = false;
}

void PlatStopRequest(PlatStopReason reason) {
  int none = int(PlatStopReason::kNone);
  g_reason.compare_exchange_strong(none, int(reason));
}

PlatStopReason PlatStopRequested() { return PlatStopReason(g_reason.load()); }

void PlatStopClear() { g_reason = int(PlatStopReason::kNone); }

int PlatStopExitCode(PlatStopReason reason) {
  switch (reason) {
    case PlatStopReason::kInterrupt: return 128 + SIGINT;
    case PlatStopReason::kTerminate: return 128 + SIGTERM;
    default: return 0;
  }
}

const char* PlatStopReasonText(PlatStopReason reason) {
  switch (reason) {
    case PlatStopReason::kInterrupt: return "SIGINT";
    case PlatStopReason::kTerminate: return "SIGTERM";
    case PlatStopReason::kWindowClosed: return "the window's close request";
    default: return "nothing";
  }
}
