// Race audio's trace for tests: while a SoundTraceScope lives, every traced
// call of race audio is kept, "name" and "args", oldest first.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "game/audio/nsound.h"

inline std::vector<std::pair<std::string, std::string>>& SoundTrace() {
  static std::vector<std::pair<std::string, std::string>> t;
  return t;
}
struct SoundTraceScope {
  SoundTraceScope() {
    SoundTrace().clear();
    NSndSetTrace([](const char* call, const char* args) { SoundTrace().emplace_back(call, args); });
  }
  ~SoundTraceScope() { NSndSetTrace(nullptr); }
  SoundTraceScope(const SoundTraceScope&) = delete;
  SoundTraceScope& operator=(const SoundTraceScope&) = delete;
};
// The traced call names, and the argument texts of one call.
inline std::vector<std::string> SoundCalls() {
  std::vector<std::string> out;
  for (const auto& [c, a] : SoundTrace()) out.push_back(c);
  return out;
}
inline std::vector<std::string> SoundArgs(const char* call) {
  std::vector<std::string> out;
  for (const auto& [c, a] : SoundTrace())
    if (c == call) out.push_back(a);
  return out;
}
