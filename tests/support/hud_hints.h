// The HUD's hints as tests see them: every broadcast a test binary makes is
// kept as "HINT args" (arguments joined by spaces), oldest first, until
// HudHintsClear or a clear of the absent journal. Installed when the program
// starts in every test binary that includes this header.
#pragma once
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "game/race/gauges.h"
#include "platform/hostalloc.h"

inline std::vector<std::string>& HudHintLines() {
  static std::vector<std::string> lines;
  return lines;
}
// Kept in host memory: hints come during whole game runs, whose heaps go
// when the run ends. A run's first 100,000 hints are kept.
inline void HudHintRecord(const char* hint, int argc, const char* const* argv) {
  plat::HostAllocScope host;
  if (HudHintLines().size() >= 100000) return;
  std::string line = hint;
  for (int i = 0; i < argc; ++i) line += std::string(" ") + argv[i];
  HudHintLines().push_back(line);
}
inline void HudHintsClear() {
  plat::HostAllocScope host;
  HudHintLines().clear();
}
inline const bool kHudHintsInstalled = (GaugesMgr_SetHintLog(HudHintRecord), AbsentSetClearFunc(HudHintsClear), true);
// The argument texts of one hint, in broadcast order.
inline std::vector<std::string> HudHints(const std::string& hint) {
  std::vector<std::string> out;
  for (const std::string& l : HudHintLines()) {
    if (l == hint) out.push_back("");
    else if (l.rfind(hint + " ", 0) == 0) out.push_back(l.substr(hint.size() + 1));
  }
  return out;
}
