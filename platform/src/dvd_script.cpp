// Script words of the disc drive: `disc <state>` injects a drive state.
#include <cstring>

#include "platform/dvd.h"
#include "platform/script.h"

namespace {

// Turns the one argument of the `disc` script word into a drive state through a fixed table, with
// Check to validate it and Apply to set it.
struct StateWord {
  const char* word;
  s32 state;
};
constexpr StateWord kStates[] = {
    {"ready", DVD_STATE_END},          {"no-disc", DVD_STATE_NO_DISK}, {"cover-open", DVD_STATE_COVER_OPEN},
    {"wrong-disc", DVD_STATE_WRONG_DISK}, {"retry", DVD_STATE_RETRY},   {"fatal", DVD_STATE_FATAL_ERROR},
};

const StateWord* Find(const std::string& w) {
  for (const StateWord& s : kStates)
    if (w == s.word) return &s;
  return nullptr;
}

bool Check(const std::vector<std::string>& a, std::string* error) {
  if (a.size() == 1 && Find(a[0])) return true;
  *error = "disc wants one of ready, no-disc, cover-open, wrong-disc, retry, fatal";
  return false;
}

// Find's result is used without a null test, so the arguments must already have passed Check.
void Apply(const std::vector<std::string>& a) { PlatDvdSetDriveState(Find(a[0])->state); }

}  // namespace

void PlatDvdRegisterScript() { PlatScriptRegisterDevice("disc", PlatScriptDevice{Check, Apply}); }
