// Script words of the controller ports: plug, unplug, pad and wheel.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/script.h"

namespace {

using Args = std::vector<std::string>;

// Gives scripts the words plug, unplug, pad and wheel, each as a pair of functions: the Check
// accepts the arguments or refuses them with a message, and the Apply carries them out. An Apply
// indexes and converts its arguments without testing them, so it needs a list its Check accepted.
// For pad and wheel it fetches the port's record, changes the named fields and stores the whole
// record again, so the other inputs stay as they were.
struct ButtonName {
  const char* name;
  u16 bit;
};
constexpr ButtonName kButtons[] = {
    {"a", PAD_BUTTON_A},       {"b", PAD_BUTTON_B},         {"x", PAD_BUTTON_X},         {"y", PAD_BUTTON_Y},
    {"z", PAD_TRIGGER_Z},      {"l", PAD_TRIGGER_L},        {"r", PAD_TRIGGER_R},        {"start", PAD_BUTTON_START},
    {"up", PAD_BUTTON_UP},     {"down", PAD_BUTTON_DOWN},   {"left", PAD_BUTTON_LEFT},   {"right", PAD_BUTTON_RIGHT},
    {"paddle-l", PAD_TRIGGER_L}, {"paddle-r", PAD_TRIGGER_R},
};
const ButtonName* FindButton(const std::string& w, bool wheel) {
  for (const ButtonName& b : kButtons) {
    // The paddle names are for the wheel word only; there paddle-l and l set the same bit.
    if (!wheel && std::strncmp(b.name, "paddle", 6) == 0) continue;
    if (w == b.name) return &b;
  }
  return nullptr;
}

bool Number(const std::string& text, long lo, long hi, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // An empty text must be refused by itself, because strtol then leaves end at the terminator just
  // as after a full number. 12x fails on the leftover x, and a number too large for long comes
  // back as LONG_MAX, beyond the ranges used here.
  if (text.empty() || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool PortArg(const Args& a, std::string* error) {
  long p;
  // Only tests the port; the Apply functions convert it again.
  if (!a.empty() && Number(a[0], 0, 3, &p)) return true;
  *error = "expected a port 0-3";
  return false;
}

// ---- plug / unplug
bool PlugCheck(const Args& a, std::string* error) {
  if (!PortArg(a, error)) return false;
  if (a.size() == 2 && (a[1] == "pad" || a[1] == "wheel" || a[1] == "link")) return true;
  *error = "expected: plug PORT pad|wheel|link";
  return false;
}
void PlugApply(const Args& a) {
  const s32 port = s32(std::atol(a[0].c_str()));
  // Plugging also puts the port at rest, so values set by an earlier pad or wheel word are lost.
  // The last choice can assume link, as PlugCheck admits no fourth kind.
  PlatInputPlug(port, a[1] == "pad" ? PlatPortKind::kPad : a[1] == "wheel" ? PlatPortKind::kWheel : PlatPortKind::kLink);
}
bool UnplugCheck(const Args& a, std::string* error) {
  if (!PortArg(a, error)) return false;
  if (a.size() == 1) return true;
  *error = "expected: unplug PORT";
  return false;
}
void UnplugApply(const Args& a) { PlatInputUnplug(s32(std::atol(a[0].c_str()))); }

// ---- pad
bool PadCheck(const Args& a, std::string* error) {
  if (!PortArg(a, error)) return false;
  long v;
  // The size is tested first, so the words indexed after it exist.
  if (a.size() == 3 && FindButton(a[1], false) && (a[2] == "down" || a[2] == "up")) return true;
  // These bounds are those of s8, so the casts in PadApply keep the value.
  if (a.size() == 4 && (a[1] == "stick" || a[1] == "substick") && Number(a[2], -128, 127, &v) &&
      Number(a[3], -128, 127, &v))
    return true;
  if (a.size() == 4 && a[1] == "trigger" && (a[2] == "l" || a[2] == "r") && Number(a[3], 0, 255, &v)) return true;
  if (a.size() == 4 && a[1] == "analog" && (a[2] == "a" || a[2] == "b") && Number(a[3], 0, 255, &v)) return true;
  if (a.size() == 3 && a[1] == "error" && (a[2] == "none" || a[2] == "notready" || a[2] == "transfer")) return true;
  *error =
      "expected: pad PORT BUTTON down|up, stick X Y, substick X Y, trigger l|r V, analog a|b V or error "
      "none|notready|transfer";
  return false;
}
void PadApply(const Args& a) {
  const s32 port = s32(std::atol(a[0].c_str()));
  PADStatus s = PlatInputGetPad(port);
  if (const ButtonName* b = FindButton(a[1], false)) {
    s.button = u16(a[2] == "down" ? (s.button | b->bit) : (s.button & ~b->bit));
  } else if (a[1] == "stick") {
    s.stickX = s8(std::atol(a[2].c_str()));
    s.stickY = s8(std::atol(a[3].c_str()));
  } else if (a[1] == "substick") {
    s.substickX = s8(std::atol(a[2].c_str()));
    s.substickY = s8(std::atol(a[3].c_str()));
  } else if (a[1] == "trigger") {
    (a[2] == "l" ? s.triggerLeft : s.triggerRight) = u8(std::atol(a[3].c_str()));
  } else if (a[1] == "analog") {
    (a[2] == "a" ? s.analogA : s.analogB) = u8(std::atol(a[3].c_str()));
  } else if (a[1] == "error") {
    // An error other than none makes PADRead leave the port out of its mask and PADClamp skip the
    // entry, until a later store or plug replaces it.
    s.err = a[2] == "none" ? PAD_ERR_NONE : a[2] == "notready" ? PAD_ERR_NOT_READY : PAD_ERR_TRANSFER;
  }
  PlatInputSetPad(port, s);
}

// ---- wheel
bool WheelCheck(const Args& a, std::string* error) {
  if (!PortArg(a, error)) return false;
  long v;
  // Looked up with the wheel's names, so the buttons paddle-l and paddle-r pass here, while paddle
  // l V below sets the analog value.
  if (a.size() == 3 && FindButton(a[1], true) && (a[2] == "down" || a[2] == "up")) return true;
  if (a.size() == 3 && a[1] == "turn" && Number(a[2], -128, 127, &v)) return true;
  if (a.size() == 3 && (a[1] == "accel" || a[1] == "brake") && Number(a[2], 0, 255, &v)) return true;
  if (a.size() == 4 && a[1] == "paddle" && (a[2] == "l" || a[2] == "r") && Number(a[3], 0, 255, &v)) return true;
  if (a.size() == 3 && a[1] == "pedals" && (a[2] == "on" || a[2] == "off")) return true;
  if (a.size() == 3 && a[1] == "error" && (a[2] == "none" || a[2] == "transfer")) return true;
  *error =
      "expected: wheel PORT BUTTON down|up, turn V, accel V, brake V, paddle l|r V, pedals on|off or error "
      "none|transfer";
  return false;
}
void WheelApply(const Args& a) {
  const s32 port = s32(std::atol(a[0].c_str()));
  SISteeringStatus s = PlatInputGetWheel(port);
  if (const ButtonName* b = FindButton(a[1], true)) {
    s.button = u16(a[2] == "down" ? (s.button | b->bit) : (s.button & ~b->bit));
  } else if (a[1] == "turn") {
    s.wheel = s8(std::atol(a[2].c_str()));
  } else if (a[1] == "accel") {
    s.accelerator = u8(std::atol(a[2].c_str()));
  } else if (a[1] == "brake") {
    s.brake = u8(std::atol(a[2].c_str()));
  } else if (a[1] == "paddle") {
    (a[2] == "l" ? s.leftPaddle : s.rightPaddle) = u8(std::atol(a[3].c_str()));
  } else if (a[1] == "pedals") {
    // Touches the pedals bit alone; the rest of misc is kept.
    s.misc = u8(a[2] == "on" ? (s.misc | SI_STEERING_MISC_PEDALS) : (s.misc & ~SI_STEERING_MISC_PEDALS));
  } else if (a[1] == "error") {
    // The transfer error is the one stored error that SIReadSteering passes on.
    s.err = a[2] == "transfer" ? SI_STEERING_ERR_TRANSFER : 0;
  }
  PlatInputSetWheel(port, s);
}

}  // namespace

void PlatInputRegisterScript() {
  // The argument lists these functions take start at the port, not at the word itself.
  PlatScriptRegisterDevice("plug", PlatScriptDevice{PlugCheck, PlugApply});
  PlatScriptRegisterDevice("unplug", PlatScriptDevice{UnplugCheck, UnplugApply});
  PlatScriptRegisterDevice("pad", PlatScriptDevice{PadCheck, PadApply});
  PlatScriptRegisterDevice("wheel", PlatScriptDevice{WheelCheck, WheelApply});
}
