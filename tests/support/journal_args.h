// The argument texts a call journaled, in call order: absent entries from
// the absent journal, palette-damage calls (built, journaled by the module
// for tests) from PDmgJournal while a fixture has it installed, the HUD's
// hints ("Hint.NAME") from the hint journal.
#pragma once
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "support/hud_hints.h"

// The palette-damage calls of a test, "name args", oldest first.
inline std::vector<std::string>& PDmgJournal() {
  static std::vector<std::string> j;
  return j;
}

inline std::vector<std::string> JournalArgs(const char* call) {
  std::vector<std::string> out;
  if (std::string(call).rfind("LLCarPDmg", 0) == 0) {
    const std::string head = std::string(call) + " ";
    for (const std::string& e : PDmgJournal())
      if (e.rfind(head, 0) == 0) out.push_back(e.substr(head.size()));
    return out;
  }
  if (std::string(call).rfind("Hint.", 0) == 0) return HudHints(call + 5);
  static AbsentJournalEntryT j[1024];
  const u32 n = AbsentGetJournal(j, 1024);
  for (u32 i = 0; i < n; ++i)
    if (std::string(j[i].pCall) == call) out.push_back(j[i].aArg);
  return out;
}
