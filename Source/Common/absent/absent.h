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

  // Journals and checks one call; the answer of a query (else 0).
  u32 Call(const char* name);

  u32 Subsystem() const { return m_uSubsystem; }
  const char* SubsystemName() const { return m_pSubsystemName; }
  const char* Folder() const { return m_pFolder; }
  u32 NumCalls() const { return m_uNumCalls; }
  const AbsentCallT& GetCall(u32 i) const { return m_pCalls[i]; }
  // Forgets which services are up.
  void Reset();

 private:
  static constexpr u32 kMaxServices = 8;
  u32 m_uSubsystem;
  const char* m_pSubsystemName;
  const char* m_pFolder;
  const AbsentCallT* m_pCalls;
  u32 m_uNumCalls;
  const char* m_aServices[kMaxServices] = {};
  u8 m_aUp[kMaxServices] = {};
};

struct AbsentJournalEntryT {
  u64 uSerial;  // 1 for the first call of the run
  const char* pSubsystem;
  const char* pCall;
};

// Receives every misuse; the default prints it to stderr and aborts.
using AbsentFailFuncT = void (*)(const char* subsystem, const char* call, const char* problem);
AbsentFailFuncT AbsentSetFailFunc(AbsentFailFuncT func);

// The most recent calls, oldest first; returns how many were written.
u32 AbsentGetJournal(AbsentJournalEntryT* out, u32 max);
u64 AbsentGetJournalTotal();
// Clears the journal and every table's service states.
void AbsentResetAll();

// Number of distinct absent subsystems, and the start-up listing, one line per
// subsystem in subsystem order.
u32 AbsentNumSubsystems();
void AbsentPrintSubsystems(std::FILE* out);
