// The `vlane` script word: a chosen victory-lane scene for the next race end.
#include "game/render/vlanedevice.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/render/victorylane.h"
#include "platform/script.h"

namespace {
std::atomic<s32> g_scene{-1};

bool Check(const std::vector<std::string>& a, std::string* error) {
  if (a.size() == 1 && a[0] == "off") return true;
  if (a.size() == 1) {
    char* end = nullptr;
    const long v = std::strtol(a[0].c_str(), &end, 10);
    if (end && *end == '\0' && !a[0].empty() && v >= 0 && v < long(VL_NUM_SCENES)) return true;
  }
  *error = "vlane: expected a scene 0-23 or off";
  return false;
}

// Interrupt context: only the word is kept; the race's end reads it.
void Apply(const std::vector<std::string>& a) {
  g_scene = a[0] == "off" ? -1 : s32(std::strtol(a[0].c_str(), nullptr, 10));
}
}  // namespace

void VictoryLaneRegisterScript() { PlatScriptRegisterDevice("vlane", PlatScriptDevice{Check, Apply}); }
s32 VictoryLaneTakeScriptScene() { return g_scene.exchange(-1); }
void VictoryLaneScriptReset() { g_scene = -1; }
