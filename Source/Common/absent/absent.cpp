// Absent subsystems: table registry, call journal and pair checks.
#include "Source/Common/absent/absent.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Held for a few dozen instructions at a time, tens of times a tick: a spin
// lock costs a fraction of a mutex and is never waited on for long.
class SpinLock {
 public:
  // A failed test_and_set falls into a read-only wait, which leaves the flag's cache line shared
  // until the lock looks free. A thread that already holds the lock must not take it again: it
  // would wait forever.
  void lock() {
    while (m_flag.test_and_set(std::memory_order_acquire))
      while (m_flag.test(std::memory_order_relaxed)) std::this_thread::yield();
  }
  void unlock() { m_flag.clear(std::memory_order_release); }

 private:
  // Since C++20 a default-constructed flag is clear and constant-initialised, which State needs
  // for constinit.
  std::atomic_flag m_flag;
};

constexpr u32 kJournalSize = 8192;
constexpr u32 kMaxTables = 128;
constexpr u32 kMaxAnswers = 32;

struct Answer {
  // The pointer is kept, not the text, so a name passed to AbsentSetAnswer has to outlive its
  // answer.
  const char* call;
  u32 value;
};

// Constant-initialised, so tables may register from any static constructor;
// nothing here allocates.
struct State {
  SpinLock lock;
  AbsentTableC* tables[kMaxTables] = {};
  u32 numTables = 0;
  AbsentJournalEntryT journal[kJournalSize] = {};
  // Calls since the last clear, not capped at the journal's size; modulo kJournalSize it gives the
  // next entry to write.
  u64 total = 0;
  Answer answers[kMaxAnswers] = {};
  u32 numAnswers = 0;
};
constinit State g_state;

State& GetState() { return g_state; }

void DefaultFail(const char* subsystem, const char* call, const char* problem) {
  std::fprintf(stderr, "absent: %s: %s: %s\n", subsystem, call, problem);
  std::abort();
}

// A replacement may return, and CallArg then carries on and gives its answer.
AbsentFailFuncT g_fail = DefaultFail;

}  // namespace

AbsentTableC::AbsentTableC(u32 subsystem, const char* subsystemName, const char* folder, const AbsentCallT* calls,
                           u32 numCalls)
    : m_uSubsystem(subsystem), m_pSubsystemName(subsystemName), m_pFolder(folder), m_pCalls(calls),
      m_uNumCalls(numCalls) {
  // Gathers the distinct services in order of first use; the index found here also picks the
  // service's byte in m_aUp. Calls of Vram, Vram, Vpt, Vpt and Vpt give Vram 0 and Vpt 1.
  u32 n = 0;
  for (u32 i = 0; i < numCalls; ++i) {
    bool known = false;
    for (u32 j = 0; j < n; ++j) known = known || std::strcmp(m_aServices[j], calls[i].pService) == 0;
    if (!known && n < kMaxServices) m_aServices[n++] = calls[i].pService;
  }
  State& s = GetState();
  std::lock_guard<SpinLock> g(s.lock);
  if (s.numTables < kMaxTables) s.tables[s.numTables++] = this;
  // A table left out of the registry is never reset: say so rather than fail later.
  else std::fprintf(stderr, "absent: more than %u stand-in tables; %s is not reset\n", unsigned(kMaxTables), folder);
}

// AbsentResetAll calls this with the lock held, so it must not take the lock itself. The name
// cache can stay, as it depends only on the fixed list of calls.
void AbsentTableC::Reset() { std::fill(std::begin(m_aUp), std::end(m_aUp), u8(0)); }

u32 AbsentTableC::Call(const char* name, u32 neutral) { return CallArg(name, nullptr, neutral); }

u32 AbsentTableC::CallArg(const char* name, const char* arg, u32 neutral) {
  // A problem is only noted under the lock and reported after its release, so that a fail function
  // can read the journal without deadlock.
  const char* problem = nullptr;
  u32 answer = neutral;
  {
    State& s = GetState();
    std::lock_guard<SpinLock> g(s.lock);
    // A name passed before is found by its address and checked once: absent
    // calls run in per-tick loops of tens of thousands of frames.
    const u32 slot = u32(reinterpret_cast<uintptr_t>(name) >> 3) % kNameCacheSize;
    const AbsentCallT* call = nullptr;
    u32 svc = 0;
    // The table's own literal needs no compare (a stand-in passes the same one).
    const char* cached = m_aCacheName[slot] == name ? m_pCalls[m_aCacheIndex[slot]].pName : nullptr;
    // The same address may hold another text by now, as in a reused buffer, so a cached hit still
    // compares the text unless the pointer is the table's own.
    if (cached && (cached == name || std::strcmp(cached, name) == 0)) {
      call = &m_pCalls[m_aCacheIndex[slot]];
      svc = m_aCacheService[slot];
    }
    for (u32 i = 0; i < m_uNumCalls && !call; ++i) {
      if (std::strcmp(m_pCalls[i].pName, name) != 0) continue;
      call = &m_pCalls[i];
      while (svc < kMaxServices && m_aServices[svc] && std::strcmp(m_aServices[svc], call->pService) != 0) ++svc;
      // Names that share a slot evict one another, which costs a new search but never a wrong
      // match.
      m_aCacheName[slot] = name;
      m_aCacheIndex[slot] = i;
      m_aCacheService[slot] = svc;
    }
    // The ring overwrites its oldest entry once full: call 8193 goes to index 0 again, with serial
    // 8193.
    AbsentJournalEntryT& e = s.journal[s.total % kJournalSize];
    e.uSerial = s.total + 1;
    e.pSubsystem = m_pSubsystemName;
    // The table's own literal is preferred; for an unknown name the journal keeps the caller's
    // pointer, which must stay valid.
    e.pCall = call ? call->pName : name;
    if (arg) {
      // What snprintf "%s" would keep, without the formatter (calls run per tick).
      const size_t n = strnlen(arg, sizeof e.aArg - 1);
      std::memcpy(e.aArg, arg, n);
      e.aArg[n] = '\0';
    } else {
      e.aArg[0] = '\0';
    }
    ++s.total;
    if (!call) {
      problem = "not in the module's absent table";
    } else {
      u8& up = m_aUp[svc < kMaxServices ? svc : 0];
      switch (call->eKind) {
        case ABSENT_INIT:
          if (up) problem = "initialised twice";
          up = 1;
          break;
        case ABSENT_SHUTDOWN:
          if (!up) problem = "shut down while not initialised";
          up = 0;
          break;
        case ABSENT_USE:
          if (!up) problem = "used while not initialised";
          break;
        case ABSENT_FREE:
          break;
        case ABSENT_QUERY_UP:
          answer = up;
          break;
      }
    }
    // A set answer overrides both the neutral value and the up state.
    for (u32 i = 0; i < s.numAnswers; ++i)
      if (s.answers[i].call[0] == name[0] && std::strcmp(s.answers[i].call, name) == 0) answer = s.answers[i].value;
  }
  if (problem) g_fail(m_pSubsystemName, name, problem);
  return answer;
}

void AbsentSetAnswer(const char* call, u32 value) {
  State& s = GetState();
  std::lock_guard<SpinLock> g(s.lock);
  for (u32 i = 0; i < s.numAnswers; ++i)
    if (std::strcmp(s.answers[i].call, call) == 0) {
      s.answers[i].value = value;
      return;
    }
  if (s.numAnswers < kMaxAnswers) s.answers[s.numAnswers++] = {call, value};
}

u32 AbsentGetAnswer(const char* call, u32* value) {
  State& s = GetState();
  std::lock_guard<SpinLock> g(s.lock);
  for (u32 i = 0; i < s.numAnswers; ++i)
    if (std::strcmp(s.answers[i].call, call) == 0) {
      *value = s.answers[i].value;
      return 1;
    }
  return 0;
}

void AbsentClearAnswers() {
  State& s = GetState();
  std::lock_guard<SpinLock> g(s.lock);
  s.numAnswers = 0;
}

AbsentFailFuncT AbsentSetFailFunc(AbsentFailFuncT func) {
  AbsentFailFuncT old = g_fail;
  g_fail = func ? func : DefaultFail;
  return old;
}

u32 AbsentGetJournal(AbsentJournalEntryT* out, u32 max) {
  State& s = GetState();
  std::lock_guard<SpinLock> g(s.lock);
  u64 kept = std::min<u64>(s.total, kJournalSize);
  u32 n = u32(std::min<u64>(kept, max));
  // Oldest first. With 10000 calls and a max of 100, copying starts at 9900 modulo 8192, index
  // 1708, and ends at the newest call.
  for (u32 i = 0; i < n; ++i) out[i] = s.journal[(s.total - n + i) % kJournalSize];
  return n;
}

u64 AbsentGetJournalTotal() {
  State& s = GetState();
  std::lock_guard<SpinLock> g(s.lock);
  return s.total;
}

namespace {
void (*g_clearFunc)() = nullptr;
}  // namespace

void AbsentSetClearFunc(void (*func)()) { g_clearFunc = func; }

void AbsentResetAll() {
  {
    State& s = GetState();
    std::lock_guard<SpinLock> g(s.lock);
    // Old entries stay in memory but AbsentGetJournal no longer reaches them, and serials begin at
    // 1 again.
    s.total = 0;
    for (u32 i = 0; i < s.numTables; ++i) s.tables[i]->Reset();
  }
  // Runs with the lock released, so the function may call back into the journal.
  if (g_clearFunc) g_clearFunc();
}

void AbsentClearJournal() {
  {
    State& s = GetState();
    std::lock_guard<SpinLock> g(s.lock);
    // Unlike AbsentResetAll, this keeps the init state, so services already initialised still
    // count as up.
    s.total = 0;
  }
  if (g_clearFunc) g_clearFunc();
}

namespace {
struct Sorted {
  AbsentTableC* t[kMaxTables];
  u32 size;
};
// The tables by subsystem, folder, then first call, so the listing never
// depends on the order of static construction (a folder holds several).
Sorted SortedTables() {
  State& s = GetState();
  std::lock_guard<SpinLock> g(s.lock);
  Sorted r{};
  r.size = s.numTables;
  std::copy(s.tables, s.tables + s.numTables, r.t);
  std::sort(r.t, r.t + r.size, [](const AbsentTableC* a, const AbsentTableC* b) {
    if (a->Subsystem() != b->Subsystem()) return a->Subsystem() < b->Subsystem();
    if (const int c = std::strcmp(a->Folder(), b->Folder())) return c < 0;
    // A table without calls has no GetCall(0) to compare, so it sorts first; two such tables count
    // as equal.
    if (a->NumCalls() == 0 || b->NumCalls() == 0) return a->NumCalls() < b->NumCalls();
    return std::strcmp(a->GetCall(0).pName, b->GetCall(0).pName) < 0;
  });
  return r;
}
}  // namespace

u32 AbsentNumSubsystems() {
  Sorted t = SortedTables();
  u32 n = 0;
  // Sorting puts equal subsystems side by side, so each change of number starts a new one: 3, 3, 7
  // counts as 2.
  for (u32 i = 0; i < t.size; ++i) n += (i == 0 || t.t[i]->Subsystem() != t.t[i - 1]->Subsystem()) ? 1 : 0;
  return n;
}

u32 AbsentServes(const char* call) {
  Sorted s = SortedTables();
  for (u32 i = 0; i < s.size; ++i)
    for (u32 c = 0; c < s.t[i]->NumCalls(); ++c)
      if (call && std::strcmp(s.t[i]->GetCall(c).pName, call) == 0) return 1;
  return 0;
}

void AbsentPrintSubsystems(std::FILE* out) {
  Sorted s = SortedTables();
  AbsentTableC** t = s.t;
  for (u32 i = 0; i < s.size; ++i) {
    if (i == 0 || t[i]->Subsystem() != t[i - 1]->Subsystem())
      std::fprintf(out, "absent: subsystem %u %s:", t[i]->Subsystem(), t[i]->SubsystemName());
    for (u32 c = 0; c < t[i]->NumCalls(); ++c) std::fprintf(out, " %s", t[i]->GetCall(c).pName);
    if (i + 1 == s.size || t[i + 1]->Subsystem() != t[i]->Subsystem()) std::fprintf(out, "\n");
  }
}

void AbsentPrintSubsystemCounts(std::FILE* out) {
  Sorted s = SortedTables();
  AbsentTableC** t = s.t;
  u32 calls = 0;
  const char* name = nullptr;  // the subsystem's first table names it, as in the long listing
  for (u32 i = 0; i < s.size; ++i) {
    if (!calls) name = t[i]->SubsystemName();
    calls += t[i]->NumCalls();
    // Totals grow until the next table belongs to another subsystem: tables of 5 and 3 calls print
    // one line with 8.
    if (i + 1 < s.size && t[i + 1]->Subsystem() == t[i]->Subsystem()) continue;
    std::fprintf(out, "absent: subsystem %u %s: %u function%s\n", t[i]->Subsystem(), name, calls,
                 calls == 1 ? "" : "s");
    calls = 0;
  }
}
