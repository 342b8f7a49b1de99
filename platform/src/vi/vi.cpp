// Host video interface: the retrace interrupt, its callbacks, and the
// settings that take effect at a retrace.
#include <atomic>

#include "../os_local.h"
#include "../pad/pad_local.h"
#include "platform/interrupt.h"
#include "platform/os.h"
#include "platform/script.h"
#include "platform/vi.h"

// Runs a retrace interrupt that schedules itself again, and applies display settings at its
// boundary. VIInit schedules the first Retrace, and each Retrace schedules the next. The setters
// write pending values. VIFlush marks them ready, and the next Retrace copies them to the shown
// values, which ViPresent and the getters read. A thread waits on a second counter that moves only
// after the callbacks have run.
const VIRenderMode VIRenderModeNtsc480Int = {VI_TVMODE_NTSC_INT, 640, 480, 480, 40, 0, 640, 480, VI_XFBMODE_DF, 0, 0,
                                             {}, {8, 8, 10, 12, 10, 8, 8}};
const VIRenderMode VIRenderModeNtsc480Prog = {VI_TVMODE_NTSC_PROG, 640, 480, 480, 40, 0, 640, 480, VI_XFBMODE_SF, 0, 0,
                                              {}, {0, 0, 21, 22, 21, 0, 0}};

namespace {

// Everything but the counters changes with interrupts disabled or inside the
// retrace handler.
struct Vi {
  bool started = false;
  s64 nextAt = 0;
  std::atomic<u32> count{0};  // retraces begun
  std::atomic<u32> done{0};   // retraces whose callbacks have all run
  std::atomic<u32> dtv{0};
  VIRetraceCallback pre = nullptr;
  VIRetraceCallback post = nullptr;
  // Pending (set by callers) and shown (at the retrace after VIFlush).
  const VIRenderMode* mode = &VIRenderModeNtsc480Int;
  u32 black = 1;
  void* xfb = nullptr;
  const VIRenderMode* shownMode = &VIRenderModeNtsc480Int;
  u32 shownBlack = 1;
  void* shownXfb = nullptr;
  bool flushed = false;
};
Vi g_vi;

struct IntrGuard {
  OSIntrState s = OSDisableInterrupts();
  ~IntrGuard() { OSRestoreInterrupts(s); }
};

void Retrace(void*) {
  Vi& v = g_vi;
  u32 n = v.count.load() + 1;
  v.count = n;
  PlatScriptRunRetrace(n);
  plat::internal::InputRetrace(n);
  // The three settings change together, and only after VIFlush: VISetBlack(0) alone leaves the
  // picture black. A flush made inside a callback below waits for the next retrace, because this
  // copy is already past.
  if (v.flushed) {
    v.shownMode = v.mode;
    v.shownBlack = v.black;
    v.shownXfb = v.xfb;
    v.flushed = false;
  }
  plat::internal::ViPresent(n, v.shownMode, v.shownXfb, v.shownBlack != 0);
  if (v.pre) v.pre(n);
  if (v.post) v.post(n);
  // Stored before the waiters are notified, so that RetraceDone finds the new number when it is
  // tested again.
  v.done = n;
  PlatNotifyWaiters();
  // Counts from the due time and not from the present, so a late handler does not shift later
  // retraces.
  v.nextAt += VI_RETRACE_TICKS;
  // A real clock that fell far behind (a debugger stop) skips the lost frames.
  s64 now = OSGetTime();
  // Due at 0 and handled at 2.5 periods, the next would be 1, which is below 1.5, so it moves to
  // 3.5. Handled at 1.5 periods, it stays at 1 and catches up.
  if (v.nextAt < now - VI_RETRACE_TICKS) v.nextAt = now + VI_RETRACE_TICKS;
  PlatScheduleInterrupt(v.nextAt, Retrace, nullptr);
}

// Tests for a difference, not for a larger number, so the wait still ends when the counter wraps
// to zero.
bool RetraceDone(void* ctx) { return g_vi.done.load() != *static_cast<u32*>(ctx); }

}  // namespace

void VIInit() {
  IntrGuard g;
  // A second call must not schedule a second chain of retraces beside the first.
  if (g_vi.started) return;
  g_vi.started = true;
  g_vi.nextAt = OSGetTime() + VI_RETRACE_TICKS;
  PlatScheduleInterrupt(g_vi.nextAt, Retrace, nullptr);
}

void VIWaitForRetrace() {
  if (PlatInInterrupt()) plat::internal::Fatal("VIWaitForRetrace called from an interrupt handler");
  u32 seen = g_vi.done.load();
  PlatBlockUntil(RetraceDone, &seen);
}

VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback cb) {
  IntrGuard g;
  VIRetraceCallback old = g_vi.pre;
  g_vi.pre = cb;
  return old;
}

VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback cb) {
  IntrGuard g;
  VIRetraceCallback old = g_vi.post;
  g_vi.post = cb;
  return old;
}

u32 VIGetRetraceCount() { return g_vi.count.load(); }
u32 VIGetDTVStatus() { return g_vi.dtv.load(); }
void PlatSetDTVStatus(u32 status) { g_vi.dtv = status ? 1 : 0; }

void VIConfigure(const VIRenderMode* mode) {
  IntrGuard g;
  g_vi.mode = mode;
}
void VISetBlack(u32 black) {
  IntrGuard g;
  g_vi.black = black ? 1 : 0;
}
void VISetNextFrameBuffer(void* xfb) {
  IntrGuard g;
  g_vi.xfb = xfb;
}
void VIFlush() {
  IntrGuard g;
  g_vi.flushed = true;
}
const VIRenderMode* VIGetRenderMode() {
  IntrGuard g;
  return g_vi.shownMode;
}
u32 VIGetBlack() {
  IntrGuard g;
  return g_vi.shownBlack;
}
void* VIGetCurrentFrameBuffer() {
  IntrGuard g;
  return g_vi.shownXfb;
}

namespace plat::internal {
void ViReset() {
  IntrGuard g;
  Vi& v = g_vi;
  v.started = false;
  v.nextAt = 0;
  v.count = 0;
  v.done = 0;
  v.dtv = 0;
  v.pre = v.post = nullptr;
  v.mode = v.shownMode = &VIRenderModeNtsc480Int;
  v.black = v.shownBlack = 1;
  v.xfb = v.shownXfb = nullptr;
  v.flushed = false;
  ViPresentReset();
}
}  // namespace plat::internal
