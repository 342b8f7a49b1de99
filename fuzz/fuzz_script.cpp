// Fuzzes the scripted-input parser with arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script.h"

namespace {
bool PadCheck(const std::vector<std::string>& args, std::string* error) {
  if (args.size() == 3) return true;
  *error = "expected <port> <button> down|up";
  return false;
}
void PadApply(const std::vector<std::string>&) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = [] {
    PlatScriptRegisterDevice("pad", {PadCheck, PadApply});
    return true;
  }();
  (void)registered;
  std::vector<PlatScriptLine> lines;
  std::string error;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (PlatScriptParse(text, &lines, &error)) {
    for (size_t i = 1; i < lines.size(); ++i)
      if (lines[i - 1].retrace > lines[i].retrace) __builtin_trap();
  } else if (error.empty() || !lines.empty()) {
    __builtin_trap();
  }
  return 0;
}
