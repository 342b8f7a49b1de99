// Race audio's trace, recorded a line a call ("Call args") for the audio tests.
#pragma once
#include <string>
#include <vector>

namespace soundtrace {
inline std::vector<std::string> g_trace;
inline void OnTrace(const char* call, const char* args) {
  g_trace.push_back(std::string(call) + (*args ? " " : "") + args);
}
// How many lines are exactly `what`.
inline int Traced(const std::string& what) {
  int n = 0;
  for (const std::string& t : g_trace) n += t == what;
  return n;
}
}  // namespace soundtrace
