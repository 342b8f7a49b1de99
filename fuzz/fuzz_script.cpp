// Fuzzes the scripted-input parser with arbitrary text, with the controller
// ports' words (plug, unplug, pad, wheel) registered; lines that parse are
// carried out on the host ports.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = [] {
    PlatInputRegisterScript();
    return true;
  }();
  (void)registered;
  std::vector<PlatScriptLine> lines;
  std::string error;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (PlatScriptParse(text, &lines, &error)) {
    for (size_t i = 1; i < lines.size(); ++i)
      if (lines[i - 1].retrace > lines[i].retrace) __builtin_trap();
    if (!PlatScriptLoad(text, &error)) __builtin_trap();
    PlatScriptRunRetrace(0xFFFFFFFFu);
    PlatInputReset();
  } else if (error.empty() || !lines.empty()) {
    __builtin_trap();
  }
  return 0;
}
