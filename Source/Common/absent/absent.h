// Absent subsystems: entry points of subsystems that are not built yet.
//
// Each not-yet-built module keeps its final header and, beside it, one table
// of its entry points (`*_absent.cpp`). Every call goes through the table: it
// is journaled, init/shutdown pairs are checked (a second init, a use while
// down and a shutdown while down fail loudly) and queries give the neutral
// answer the callers already handle. Building the module deletes its table.
#pragma once
#include <cstdio>

#include "platform/types.h"

enum AbsentKindE : u8 {
  ABSENT_INIT,      // brings its service up
  ABSENT_SHUTDOWN,  // takes its service down
  ABSENT_USE,       // needs its service up
  ABSENT_FREE,      // may be called at any time
  ABSENT_QUERY_UP,  // answers 1 while its service is up, else 0
};

struct AbsentCallT {
  const char* pName;
  AbsentKindE eKind;
  const char* pService;  // the init/shutdown pair the call belongs to
};

// One module's table. Construct it as a static object: it registers itself
// so that start-up can list what is absent.
class AbsentTableC {
 public:
  template <u32 N>
  AbsentTableC(u32 subsystem, const char* subsystemName, const char* folder, const AbsentCallT (&calls)[N])
      : AbsentTableC(subsystem, subsystemName, folder, calls, N) {}
  AbsentTableC(u32 subsystem, const char* subsystemName, const char* folder, const AbsentCallT* calls,
               u32 numCalls);

  // Journals and checks one call. A query answers whether its service is up;
  // any other call answers `neutral`. An answer set with AbsentSetAnswer wins.
  u32 Call(const char* name, u32 neutral = 0);
  // The same, journaling the call's argument as text (a movie name, a group
  // number); a longer text is cut to fit the journal entry.
  u32 CallArg(const char* name, const char* arg, u32 neutral = 0);

  u32 Subsystem() const { return m_uSubsystem; }
  const char* SubsystemName() const { return m_pSubsystemName; }
  const char* Folder() const { return m_pFolder; }
  u32 NumCalls() const { return m_uNumCalls; }
  const AbsentCallT& GetCall(u32 i) const { return m_pCalls[i]; }
  // Forgets which services are up.
  void Reset();

 private:
  static constexpr u32 kMaxServices = 64;
  u32 m_uSubsystem;
  const char* m_pSubsystemName;
  const char* m_pFolder;
  const AbsentCallT* m_pCalls;
  u32 m_uNumCalls;
  const char* m_aServices[kMaxServices] = {};
  u8 m_aUp[kMaxServices] = {};
  static constexpr u32 kNameCacheSize = 64;
  const char* m_aCacheName[kNameCacheSize] = {};
  u32 m_aCacheIndex[kNameCacheSize] = {};
  u32 m_aCacheService[kNameCacheSize] = {};
};

constexpr u32 kAbsentArgSize = 64;

struct AbsentJournalEntryT {
  u64 uSerial;  // 1 for the first call of the run
  const char* pSubsystem;
  const char* pCall;
  char aArg[kAbsentArgSize];  // the argument text of CallArg, else empty
};

// Receives every misuse; the default prints it to stderr and aborts.
using AbsentFailFuncT = void (*)(const char* subsystem, const char* call, const char* problem);
AbsentFailFuncT AbsentSetFailFunc(AbsentFailFuncT func);

// The most recent calls, oldest first; returns how many were written.
u32 AbsentGetJournal(AbsentJournalEntryT* out, u32 max);
u64 AbsentGetJournalTotal();
// Clears the journal and every table's service states.
void AbsentResetAll();
// Clears the journal only; services that are up stay up.
void AbsentClearJournal();
// Called after every clear of the journal (AbsentClearJournal, AbsentResetAll),
// so that journals kept beside it by built modules clear with it.
void AbsentSetClearFunc(void (*func)());

// Scripted answers: a test makes a query of an absent subsystem answer a
// given value (a race type, a player count) until the answers are cleared.
void AbsentSetAnswer(const char* call, u32 value);
// 1 and *value when an answer is set for the call.
u32 AbsentGetAnswer(const char* call, u32* value);
void AbsentClearAnswers();

// Number of distinct absent subsystems, and the start-up listing, one line per
// subsystem in subsystem order.
u32 AbsentNumSubsystems();
// 1 when an absent table serves the call (its subsystem is not built).
u32 AbsentServes(const char* call);
void AbsentPrintSubsystems(std::FILE* out);
// The short listing: one line per subsystem with the number of its calls.
void AbsentPrintSubsystemCounts(std::FILE* out);
