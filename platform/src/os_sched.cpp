// Interrupt lock, event dispatcher, clock modes and the game threads.
//
// [SECTION] interrupt lock
// [SECTION] core state and time
// [SECTION] virtual scheduler
// [SECTION] dispatcher and events
// [SECTION] threads
// [SECTION] mutexes and semaphores
// [SECTION] clock mode and reset
//
// The time model is described in interrupt.h. In short: the real clock lets
// host threads run freely and the dispatcher sleeps until the wall clock
// reaches the next event; the virtual clock passes one baton between the game
// threads and the dispatcher, so exactly one of them runs, and moves time only
// when nobody is ready to run.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "os_local.h"
#include "platform/interrupt.h"
#include "platform/hostalloc.h"
#include "platform/os.h"

struct OSThread {
  OSThreadFunc func = nullptr;
  void* arg = nullptr;
  void* result = nullptr;
  s32 priority = OS_PRIORITY_DEFAULT;
  std::thread host;
  bool started = false;
  bool done = false;
  bool cancel = false;  // OSCancelThread asked it to end
  // Virtual scheduling; guarded by the core lock.
  bool registered = false;        // known to the scheduler
  bool parked = false;            // waiting for the baton
  std::function<bool()> pred;     // empty: ready
  u64 parkSeq = 0;
  // Told when the baton comes to this thread, so a hand-over wakes the one
  // thread that runs next rather than every waiting thread.
  std::condition_variable baton;
};

namespace plat::internal {

void Fatal(const char* message) {
  std::fprintf(stderr, "veltra: %s\n", message);
  std::fflush(stderr);
  std::abort();
}

// ============================================================================
// [SECTION] interrupt lock
// ============================================================================
namespace {
std::recursive_mutex& IntrMutex() {
  static auto* m = plat::HostNew<std::recursive_mutex>();
  return *m;
}
thread_local u32 t_intrDepth = 0;
}  // namespace

u32 IntrReleaseAll() {
  u32 depth = t_intrDepth;
  for (u32 i = 0; i < depth; ++i) IntrMutex().unlock();
  t_intrDepth = 0;
  return depth;
}

void IntrReacquire(u32 depth) {
  for (u32 i = 0; i < depth; ++i) IntrMutex().lock();
  t_intrDepth += depth;
}

}  // namespace plat::internal

using namespace plat::internal;

OSIntrState OSDisableInterrupts() {
  IntrMutex().lock();
  return t_intrDepth++;
}

namespace {
// OSEnableInterrupts's state: the levels it let go of, marked.
constexpr OSIntrState kEnabledMark = 0x80000000u;
}  // namespace

// Restoring with nothing disabled is harmless, as on the console.
void OSRestoreInterrupts(OSIntrState previous) {
  if (previous & kEnabledMark) {
    IntrReacquire(previous & ~kEnabledMark);
    return;
  }
  if (t_intrDepth == 0) return;
  --t_intrDepth;
  IntrMutex().unlock();
}

OSIntrState OSEnableInterrupts() {
  if (PlatInInterrupt()) return kEnabledMark;
  return kEnabledMark | IntrReleaseAll();
}

// ============================================================================
// [SECTION] core state and time
// ============================================================================
namespace {

struct Event {
  s64 when;
  u64 seq;  // also the event's id
  PlatInterruptHandler fn;
  void* arg;
  bool operator<(const Event& o) const { return when != o.when ? when < o.when : seq < o.seq; }
};

struct Core {
  std::mutex m;
  std::condition_variable cv;  // new events, device waits, thread ends
  std::atomic<PlatClockMode> mode{PlatClockMode::Real};
  std::set<Event> events;
  u64 nextSeq = 1;
  std::thread dispatcher;
  bool dispatcherUp = false;
  bool stop = false;
  // Virtual clock.
  s64 vbase = 0;
  std::atomic<s64> vclock{0};
  OSThread* running = nullptr;
  std::vector<OSThread*> threads;
  u64 parkSeq = 0;
  u64 epoch = 0;  // counts event batches; yields wait for it to move
  bool batchHere = false;  // a parking game thread runs the dispatcher's batch
  bool idleBusy = false;   // HandOff is doing host work with the lock let go
  // The dispatcher's baton signal lives here, not in its static record: the
  // dispatcher thread may still wait on it while statics are torn down.
  std::condition_variable dispatcherBaton;
  std::atomic<PlatIdleWork> idleWork{nullptr};
  // Work a handler asked to run once the batch is over (virtual clock).
  std::vector<Event> afterBatch;
  // Real clock.
  s64 realBase = 0;
  std::chrono::steady_clock::time_point realStart;
};

s64 LocalSecondsSince2000() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return s64(t) + tm.tm_gmtoff - 946684800;
}

Core& C() {
  static Core* c = [] {
    auto* core = plat::HostNew<Core>();
    core->realBase = LocalSecondsSince2000() * OS_TIMER_CLOCK;
    core->realStart = std::chrono::steady_clock::now();
    return core;
  }();
  return *c;
}

// The baton's value while handlers run, and the dispatcher thread's identity.
OSThread g_dispatcherRec;

// Threads that were not made by OSCreateThread (the main thread, tests) get a
// record on first use, dropped when the thread ends.
struct Adopted {
  OSThread* rec = nullptr;
  ~Adopted() {
    if (!rec) return;
    Core& c = C();
    {
      plat::HostAllocScope hostScope;
      std::lock_guard<std::mutex> lk(c.m);
      if (rec->registered) std::erase(c.threads, rec);
      if (c.running == rec) c.running = nullptr;
    }
    delete rec;
  }
};
thread_local OSThread* t_self = nullptr;
thread_local Adopted t_adopted;

OSThread* Self() {
  if (!t_self) {
    t_adopted.rec = plat::HostNew<OSThread>();
    t_adopted.rec->started = true;
    t_self = t_adopted.rec;
  }
  return t_self;
}

bool IsVirtual() { return C().mode.load() == PlatClockMode::Virtual; }

std::condition_variable& Baton(Core& c, OSThread* t) { return t == &g_dispatcherRec ? c.dispatcherBaton : t->baton; }

s64 RealNow(Core& c) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - c.realStart)
                .count();
  return c.realBase + s64(ns) * 81 / 2000;  // 40.5 MHz
}

std::chrono::nanoseconds TicksToNs(s64 ticks) { return std::chrono::nanoseconds(ticks * 2000 / 81 + 1); }

// ============================================================================
// [SECTION] virtual scheduler
// ============================================================================

bool Due(Core& c) { return !c.events.empty() && c.events.begin()->when <= c.vclock.load(); }

bool Runnable(OSThread* t) { return t->parked && (!t->pred || t->pred()); }

OSThread* Best(Core& c) {
  OSThread* best = nullptr;
  for (OSThread* t : c.threads) {
    if (!Runnable(t)) continue;
    if (!best || t->priority < best->priority || (t->priority == best->priority && t->parkSeq < best->parkSeq))
      best = t;
  }
  return best;
}

void EnsureDispatcher(Core& c);

// The caller gives the baton up: due events first, then the best ready
// thread, else the clock jumps to the next event. A caller that takes the
// dispatcher's turn itself (or gets the baton straight back) wakes nobody.
void HandOff(Core& c, OSThread* caller = nullptr) {
  bool bumped = false;
  for (;;) {
    if (Due(c)) {
      EnsureDispatcher(c);
      c.running = &g_dispatcherRec;
      break;
    }
    if (OSThread* t = Best(c)) {
      c.running = t;
      break;
    }
    // Host work (disc reads) is done while time stands still, so how long the
    // host takes never shows in virtual time. The caller still holds the
    // baton, so no game thread runs meanwhile.
    // While the lock is let go, idleBusy keeps the dispatcher thread from
    // taking a turn that is still the caller's.
    PlatIdleWork work = c.idleWork.load();
    if (work && !c.idleBusy) {
      PlatInterruptHandler fn = nullptr;
      void* arg = nullptr;
      c.idleBusy = true;
      c.m.unlock();
      const bool got = work(&fn, &arg);
      c.m.lock();
      c.idleBusy = false;
      if (got) c.events.insert(Event{c.vclock.load(), c.nextSeq++, fn, arg});
      if (got || Due(c)) continue;
    }
    if (!c.events.empty()) {
      // Never backwards: an event at or before the clock is due, not a jump.
      if (c.events.begin()->when > c.vclock.load()) c.vclock = c.events.begin()->when;
      continue;
    }
    if (!bumped) {  // nothing pending: let yielders go rather than stall
      bumped = true;
      ++c.epoch;
      continue;
    }
    Fatal("virtual clock: every game thread is blocked and no event is pending");
  }
  if (caller && (c.running == caller || c.running == &g_dispatcherRec)) return;
  Baton(c, c.running).notify_all();
}

void RunFront(std::unique_lock<std::mutex>& lk, Core& c);
void RunBatch(std::unique_lock<std::mutex>& lk, Core& c);

// The dispatcher's batch, run on the thread that just parked: the same
// handlers at the same virtual time and in the same order, as an interrupt,
// without waking the dispatcher thread and waiting for it to hand back.
void RunBatchHere(std::unique_lock<std::mutex>& lk, Core& c, OSThread* self) {
  c.batchHere = true;
  t_self = &g_dispatcherRec;
  {
    plat::HostAllocScope hostScope;
    RunBatch(lk, c);
  }
  t_self = self;
  c.batchHere = false;
  ++c.epoch;
  HandOff(c, self);
}

void Register(Core& c, OSThread* t) {
  if (t->registered) return;
  t->registered = true;
  c.threads.push_back(t);
}

// Blocks the baton holder until pred holds and the baton comes back.
void Park(std::unique_lock<std::mutex>& lk, Core& c, OSThread* self, std::function<bool()> pred) {
  if (self == &g_dispatcherRec) Fatal("an interrupt handler tried to block");
  u32 depth = IntrReleaseAll();
  self->pred = std::move(pred);
  self->parked = true;
  self->parkSeq = ++c.parkSeq;
  HandOff(c, self);
  while (c.running == &g_dispatcherRec) RunBatchHere(lk, c, self);
  self->baton.wait(lk, [&] { return c.running == self; });
  self->parked = false;
  self->pred = nullptr;
  if (depth) {
    lk.unlock();
    IntrReacquire(depth);
    lk.lock();
  }
}

// Makes sure the calling thread holds the baton (a thread the scheduler has
// not seen yet queues as ready).
OSThread* Enter(std::unique_lock<std::mutex>& lk, Core& c) {
  OSThread* self = Self();
  if (self == &g_dispatcherRec || c.running == self) return self;
  Register(c, self);
  self->parked = true;
  self->pred = nullptr;
  self->parkSeq = ++c.parkSeq;
  if (!c.running) HandOff(c);
  self->baton.wait(lk, [&] { return c.running == self; });
  self->parked = false;
  return self;
}

// A thread of higher priority became ready: the caller steps aside.
void MaybePreempt(std::unique_lock<std::mutex>& lk, Core& c, OSThread* self) {
  if (self == &g_dispatcherRec || c.running != self) return;
  OSThread* b = Best(c);
  if (b && b->priority < self->priority) Park(lk, c, self, nullptr);
}

// ============================================================================
// [SECTION] dispatcher and events
// ============================================================================

void RunFront(std::unique_lock<std::mutex>& lk, Core& c) {
  Event e = *c.events.begin();
  c.events.erase(c.events.begin());
  lk.unlock();
  OSIntrState s = OSDisableInterrupts();
  e.fn(e.arg);
  OSRestoreInterrupts(s);
  lk.lock();
}

// The events due now, then the work their handlers left for after them (and
// whatever that work made due), all in the interrupt context.
void RunBatch(std::unique_lock<std::mutex>& lk, Core& c) {
  for (;;) {
    while (Due(c)) RunFront(lk, c);
    if (c.afterBatch.empty()) return;
    const Event e = c.afterBatch.front();
    c.afterBatch.erase(c.afterBatch.begin());
    lk.unlock();
    OSIntrState s = OSDisableInterrupts();
    e.fn(e.arg);
    OSRestoreInterrupts(s);
    lk.lock();
  }
}

void DispatcherMain() {
  // Everything this thread allocates for itself is host memory.
  plat::HostAllocScope hostScope;
  t_self = &g_dispatcherRec;
  Core& c = C();
  std::unique_lock<std::mutex> lk(c.m);
  while (!c.stop) {
    if (IsVirtual()) {
      if (c.running != &g_dispatcherRec || c.batchHere || c.idleBusy) {
        c.dispatcherBaton.wait(lk);
        continue;
      }
      RunBatch(lk, c);
      ++c.epoch;
      HandOff(c);
      continue;
    }
    if (c.events.empty()) {
      c.cv.wait(lk);
      continue;
    }
    s64 wait = c.events.begin()->when - RealNow(c);
    if (wait > 0) {
      c.cv.wait_for(lk, TicksToNs(wait));
      continue;
    }
    RunFront(lk, c);
  }
}

void EnsureDispatcher(Core& c) {
  if (c.dispatcherUp) return;
  c.dispatcherUp = true;
  c.stop = false;
  c.dispatcher = std::thread(DispatcherMain);
}

s64 NowTicks(Core& c) { return IsVirtual() ? c.vclock.load() : RealNow(c); }

}  // namespace

s64 OSGetTime() { return NowTicks(C()); }
u32 OSGetTick() { return u32(u64(OSGetTime())); }

bool PlatInInterrupt() { return t_self == &g_dispatcherRec; }

PlatEventId PlatScheduleInterrupt(s64 when, PlatInterruptHandler handler, void* arg) {
  Core& c = C();
  plat::HostAllocScope hostScope;
  std::unique_lock<std::mutex> lk(c.m);
  EnsureDispatcher(c);
  PlatEventId id = c.nextSeq++;
  c.events.insert(Event{when, id, handler, arg});
  c.cv.notify_all();
  // An interrupt that is due now is taken at once by a game thread with
  // interrupts enabled, as it would be on the console.
  if (IsVirtual() && t_intrDepth == 0 && Due(c)) {
    OSThread* self = Self();
    if (self != &g_dispatcherRec && c.running == self) Park(lk, c, self, nullptr);
  }
  return id;
}

PlatEventId PlatScheduleInterruptIn(s64 delayTicks, PlatInterruptHandler handler, void* arg) {
  return PlatScheduleInterrupt(OSGetTime() + delayTicks, handler, arg);
}

void PlatRaiseInterrupt(PlatInterruptHandler handler, void* arg) { PlatScheduleInterrupt(OSGetTime(), handler, arg); }

bool PlatRunAfterInterrupts(PlatInterruptHandler handler, void* arg) {
  Core& c = C();
  if (!IsVirtual() || t_self != &g_dispatcherRec) return false;
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> lk(c.m);
  c.afterBatch.push_back(Event{c.vclock.load(), 0, handler, arg});
  return true;
}

void PlatSetIdleWork(PlatIdleWork fn) { C().idleWork = fn; }

bool PlatCancelInterrupt(PlatEventId id) {
  Core& c = C();
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> lk(c.m);
  for (auto it = c.events.begin(); it != c.events.end(); ++it) {
    if (it->seq == id) {
      c.events.erase(it);
      return true;
    }
  }
  return false;
}

void PlatBlockUntil(bool (*pred)(void* ctx), void* ctx) {
  Core& c = C();
  plat::HostAllocScope hostScope;
  std::unique_lock<std::mutex> lk(c.m);
  if (IsVirtual()) {
    OSThread* self = Enter(lk, c);
    if (!pred(ctx)) Park(lk, c, self, [pred, ctx] { return pred(ctx); });
    return;
  }
  if (pred(ctx)) return;
  if (PlatInInterrupt()) Fatal("an interrupt handler tried to block");
  u32 depth = IntrReleaseAll();
  c.cv.wait(lk, [pred, ctx] { return pred(ctx); });
  lk.unlock();
  IntrReacquire(depth);
}

void PlatNotifyWaiters() {
  Core& c = C();
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> lk(c.m);
  c.cv.notify_all();
}

// ============================================================================
// [SECTION] threads
// ============================================================================
namespace {

// Thrown at a cancellation point of a cancelled thread; caught at its base.
struct ThreadCancelled {};

void ThreadMain(OSThread* t) {
  t_self = t;
  Core& c = C();
  bool cancelled;
  {
    plat::HostAllocScope hostScope;
    std::unique_lock<std::mutex> lk(c.m);
    if (t->registered) {
      t->baton.wait(lk, [&] { return c.running == t; });
      t->parked = false;
    }
    cancelled = t->cancel;
  }
  void* r = nullptr;
  if (!cancelled) {
    try {
      r = t->func(t->arg);
    } catch (const ThreadCancelled&) {
      r = nullptr;
    }
  }
  IntrReleaseAll();
  plat::HostAllocScope hostScope;
  std::unique_lock<std::mutex> lk(c.m);
  t->result = r;
  t->done = true;
  if (t->registered) {
    std::erase(c.threads, t);
    t->registered = false;
    if (c.running == t) HandOff(c);
  }
  c.cv.notify_all();
}

}  // namespace

OSThread* OSCreateThread(OSThreadFunc func, void* arg, u32, s32 priority) {
  auto* t = plat::HostNew<OSThread>();
  t->func = func;
  t->arg = arg;
  t->priority = priority;
  return t;
}

void OSResumeThread(OSThread* t) {
  Core& c = C();
  plat::HostAllocScope hostScope;
  std::unique_lock<std::mutex> lk(c.m);
  if (t->started) return;
  t->started = true;
  if (!IsVirtual()) {
    t->host = std::thread(ThreadMain, t);
    return;
  }
  OSThread* self = Enter(lk, c);
  Register(c, t);
  t->parked = true;
  t->pred = nullptr;
  t->parkSeq = ++c.parkSeq;
  t->host = std::thread(ThreadMain, t);
  MaybePreempt(lk, c, self);
}

void OSJoinThread(OSThread* t, void** result) {
  Core& c = C();
  {
    plat::HostAllocScope hostScope;
    std::unique_lock<std::mutex> lk(c.m);
    if (IsVirtual() && t->started && !t->done) {
      OSThread* self = Enter(lk, c);
      Park(lk, c, self, [t] { return t->done; });
    }
  }
  if (t->host.joinable()) {
    u32 depth = IntrReleaseAll();
    t->host.join();
    IntrReacquire(depth);
  }
  if (result) *result = t->result;
  delete t;
}

OSThread* OSGetCurrentThread() { return Self(); }

void OSCancelThread(OSThread* t) {
  Core& c = C();
  {
    plat::HostAllocScope hostScope;
    std::unique_lock<std::mutex> lk(c.m);
    t->cancel = true;
    c.cv.notify_all();
    if (t == Self()) {
      lk.unlock();
      throw ThreadCancelled{};
    }
    if (!t->started) {  // never runs
      t->started = true;
      t->done = true;
      return;
    }
    if (IsVirtual()) {
      OSThread* self = Enter(lk, c);
      if (!t->done) Park(lk, c, self, [t] { return t->done; });
    } else if (!t->done) {
      if (PlatInInterrupt()) Fatal("an interrupt handler tried to block");
      u32 depth = IntrReleaseAll();
      c.cv.wait(lk, [t] { return t->done; });
      lk.unlock();
      IntrReacquire(depth);
    }
  }
  if (t->host.joinable()) {
    u32 depth = IntrReleaseAll();
    t->host.join();
    IntrReacquire(depth);
  }
}

void OSInitThreadQueue(OSThreadQueue* queue) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> lk(C().m);
  queue->wakeups = 0;
  queue->sleepers = 0;
}

// A cancellation point: a cancelled thread ends here.
void OSSleepThread(OSThreadQueue* queue) {
  Core& c = C();
  OSThread* self = Self();
  bool cancelled;
  {
    plat::HostAllocScope hostScope;
    std::unique_lock<std::mutex> lk(c.m);
    if (!self->cancel) {
      const u32 seen = queue->wakeups;
      auto woken = [queue, seen, self] { return queue->wakeups != seen || self->cancel; };
      ++queue->sleepers;
      if (IsVirtual()) {
        Enter(lk, c);
        Park(lk, c, self, woken);
      } else {
        if (PlatInInterrupt()) Fatal("an interrupt handler tried to block");
        u32 depth = IntrReleaseAll();
        c.cv.wait(lk, woken);
        lk.unlock();
        IntrReacquire(depth);
        lk.lock();
      }
      --queue->sleepers;
    }
    cancelled = self->cancel;
  }
  if (cancelled && self->func) throw ThreadCancelled{};
}

void OSWakeupThread(OSThreadQueue* queue) {
  Core& c = C();
  plat::HostAllocScope hostScope;
  std::unique_lock<std::mutex> lk(c.m);
  if (!queue->sleepers) return;
  ++queue->wakeups;
  c.cv.notify_all();
  if (IsVirtual()) MaybePreempt(lk, c, Self());
}

void OSSetThreadPriority(OSThread* t, s32 priority) {
  Core& c = C();
  plat::HostAllocScope hostScope;
  std::unique_lock<std::mutex> lk(c.m);
  t->priority = priority;
  if (IsVirtual()) MaybePreempt(lk, c, Self());
}

s32 OSGetThreadPriority(OSThread* t) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> lk(C().m);
  return t->priority;
}

void OSYieldThread() {
  Core& c = C();
  if (!IsVirtual()) {
    std::this_thread::yield();
    return;
  }
  plat::HostAllocScope hostScope;
  std::unique_lock<std::mutex> lk(c.m);
  OSThread* self = Enter(lk, c);
  u64 epoch = c.epoch;
  Park(lk, c, self, [&c, epoch] { return c.epoch != epoch; });
}

// ============================================================================
// [SECTION] mutexes and semaphores
// ============================================================================
struct OSSemaphore {
  std::mutex m;
  std::condition_variable cv;
  s32 count = 0;
};

OSMutex* OSCreateMutex() { return plat::HostNew<OSMutex>(); }
void OSInitMutex(OSMutex* m) { new (m) OSMutex(); }
void OSDestroyMutex(OSMutex* m) { delete m; }

void OSLockMutex(OSMutex* m) {
  if (!IsVirtual()) {
    if (m->real.try_lock()) return;
    if (PlatInInterrupt()) Fatal("an interrupt handler tried to block");
    u32 depth = IntrReleaseAll();
    m->real.lock();
    IntrReacquire(depth);
    return;
  }
  Core& c = C();
  plat::HostAllocScope hostScope;
  std::unique_lock<std::mutex> lk(c.m);
  OSThread* self = Enter(lk, c);
  if (m->owner && m->owner != self) Park(lk, c, self, [m] { return m->owner == nullptr; });
  m->owner = self;
  ++m->count;
}

void OSUnlockMutex(OSMutex* m) {
  if (!IsVirtual()) {
    m->real.unlock();
    return;
  }
  Core& c = C();
  plat::HostAllocScope hostScope;
  std::unique_lock<std::mutex> lk(c.m);
  OSThread* self = Enter(lk, c);
  if (m->owner != self || m->count <= 0) return;
  if (--m->count == 0) {
    m->owner = nullptr;
    MaybePreempt(lk, c, self);
  }
}

OSSemaphore* OSCreateSemaphore(s32 count) {
  auto* s = plat::HostNew<OSSemaphore>();
  s->count = count;
  return s;
}
void OSDestroySemaphore(OSSemaphore* s) { delete s; }

void OSWaitSemaphore(OSSemaphore* s) {
  if (!IsVirtual()) {
    plat::HostAllocScope hostScope;
    std::unique_lock<std::mutex> l(s->m);
    if (s->count > 0) {
      --s->count;
      return;
    }
    if (PlatInInterrupt()) Fatal("an interrupt handler tried to block");
    u32 depth = IntrReleaseAll();
    s->cv.wait(l, [s] { return s->count > 0; });
    --s->count;
    l.unlock();
    IntrReacquire(depth);
    return;
  }
  Core& c = C();
  plat::HostAllocScope hostScope;
  std::unique_lock<std::mutex> lk(c.m);
  OSThread* self = Enter(lk, c);
  if (s->count <= 0) Park(lk, c, self, [s] { return s->count > 0; });
  --s->count;
}

void OSSignalSemaphore(OSSemaphore* s) {
  if (!IsVirtual()) {
    {
      plat::HostAllocScope hostScope;
      std::lock_guard<std::mutex> l(s->m);
      ++s->count;
    }
    s->cv.notify_one();
    return;
  }
  Core& c = C();
  plat::HostAllocScope hostScope;
  std::unique_lock<std::mutex> lk(c.m);
  OSThread* self = Enter(lk, c);
  ++s->count;
  MaybePreempt(lk, c, self);
}

s32 OSGetSemaphoreCount(OSSemaphore* s) {
  if (!IsVirtual()) {
    plat::HostAllocScope hostScope;
    std::lock_guard<std::mutex> l(s->m);
    return s->count;
  }
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> lk(C().m);
  return s->count;
}

// ============================================================================
// [SECTION] clock mode and reset
// ============================================================================

void PlatReset() {
  Core& c = C();
  plat::HostAllocScope hostScope;
  std::unique_lock<std::mutex> lk(c.m);
  if (c.dispatcherUp) {
    c.stop = true;
    c.cv.notify_all();
    c.dispatcherBaton.notify_all();
    lk.unlock();
    c.dispatcher.join();
    lk.lock();
    c.dispatcherUp = false;
    c.stop = false;
  }
  c.events.clear();
  c.afterBatch.clear();
  for (OSThread* t : c.threads) {
    t->registered = false;
    t->parked = false;
  }
  c.threads.clear();
  c.running = nullptr;
  c.epoch = 0;
  c.parkSeq = 0;
  c.mode = PlatClockMode::Real;
  c.vbase = 0;
  c.vclock = 0;
  lk.unlock();
  OsResetState();
  ViReset();
  ScriptReset();
  AxReset();
  InputReset();
}

void PlatSetVirtualTimeBase(s64 ticks) {
  Core& c = C();
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> lk(c.m);
  c.vbase = ticks;
  if (!IsVirtual()) c.vclock = ticks;
}

// Switching resets the timing state; the calling thread becomes the main
// thread and holds the baton.
void PlatSetClockMode(PlatClockMode mode) {
  Core& c = C();
  s64 base;
  {
    plat::HostAllocScope hostScope;
    std::lock_guard<std::mutex> lk(c.m);
    base = c.vbase;
  }
  PlatReset();
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> lk(c.m);
  c.vbase = base;
  c.vclock = base;
  c.mode = mode;
  if (mode == PlatClockMode::Virtual) {
    OSThread* self = Self();
    Register(c, self);
    c.running = self;
  }
}

PlatClockMode PlatGetClockMode() { return C().mode.load(); }
