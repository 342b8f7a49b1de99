// Interactive controllers through SDL2: game controllers fill the ports from
// port 0 (wheels with haptics as steering wheels that take forces, others as
// pads with rumble); joysticks SDL2 has no controller mapping for (many
// wheels) are read raw; with no controller the window's keyboard is pad 0.
#include <string>

#include "pad_local.h"
#include "platform/hostalloc.h"
#include "platform/input.h"

// ---- raw joysticks -------------------------------------------------------------------
namespace plat::internal {
namespace {
constexpr u8 kHatUp = 1, kHatRight = 2, kHatDown = 4, kHatLeft = 8;

s8 JoyAxis8(s16 v) { return s8(v / 256); }
// A pedal reads 0 at the value it had when opened and 255 at the far end of
// its travel, whichever end it rests at.
u8 JoyPedal(s16 v, s16 rest) {
  const s32 travel = v > rest ? s32(v) - rest : s32(rest) - v;
  const s32 up = 32767 - s32(rest), down = s32(rest) + 32768;
  const s32 span = up > down ? up : down;
  const s32 out = travel * 255 / (span > 0 ? span : 1);
  return u8(out > 255 ? 255 : out);
}
bool JoyButton(const JoystickReading& r, s32 b) { return (r.buttons >> b) & 1u; }
u16 JoyHat(u8 hat) {
  u16 bits = 0;
  if (hat & kHatUp) bits |= PAD_BUTTON_UP;
  if (hat & kHatDown) bits |= PAD_BUTTON_DOWN;
  if (hat & kHatLeft) bits |= PAD_BUTTON_LEFT;
  if (hat & kHatRight) bits |= PAD_BUTTON_RIGHT;
  return bits;
}
// Face buttons in the order most joysticks number them.
constexpr u16 kFaceButtons[4] = {PAD_BUTTON_A, PAD_BUTTON_B, PAD_BUTTON_X, PAD_BUTTON_Y};
}  // namespace

// Axes 0/1 the main stick, 2/3 the second; buttons 0-3 the face buttons,
// 4/5 the shoulders as fully pressed triggers, 6 Z, 7 Start; the hat the pad.
void JoystickToPad(const JoystickReading& r, PADStatus* pad) {
  auto axis = [&](s32 a) { return a < r.axes ? r.axis[a] : s16(0); };
  u16 bits = JoyHat(r.hat);
  for (s32 b = 0; b < 4; ++b)
    if (JoyButton(r, b)) bits |= kFaceButtons[b];
  if (JoyButton(r, 4)) bits |= PAD_TRIGGER_L;
  if (JoyButton(r, 5)) bits |= PAD_TRIGGER_R;
  if (JoyButton(r, 6)) bits |= PAD_TRIGGER_Z;
  if (JoyButton(r, 7)) bits |= PAD_BUTTON_START;
  pad->button = bits;
  pad->stickX = JoyAxis8(axis(0));
  pad->stickY = s8(-1 - JoyAxis8(axis(1)));
  pad->substickX = JoyAxis8(axis(2));
  pad->substickY = s8(-1 - JoyAxis8(axis(3)));
  pad->triggerLeft = JoyButton(r, 4) ? 255 : 0;
  pad->triggerRight = JoyButton(r, 5) ? 255 : 0;
  pad->err = PAD_ERR_NONE;
}

// Axis 0 the wheel; pedals on axes 1 (accelerator) and 2 (brake), or, with
// two axes only, one combined pedal axis (accelerator toward its negative
// end); buttons 0-3 the face buttons, 4/5 the right and left paddles, 6 Z,
// 7 Start; the hat the pad.
void JoystickToWheel(const JoystickReading& r, SISteeringStatus* wheel) {
  u16 bits = JoyHat(r.hat);
  for (s32 b = 0; b < 4; ++b)
    if (JoyButton(r, b)) bits |= kFaceButtons[b];
  if (JoyButton(r, 4)) bits |= PAD_TRIGGER_R;
  if (JoyButton(r, 5)) bits |= PAD_TRIGGER_L;
  if (JoyButton(r, 6)) bits |= PAD_TRIGGER_Z;
  if (JoyButton(r, 7)) bits |= PAD_BUTTON_START;
  wheel->button = bits;
  wheel->wheel = r.axes > 0 ? JoyAxis8(r.axis[0]) : 0;
  if (r.axes >= 3) {
    wheel->accelerator = JoyPedal(r.axis[1], r.rest[1]);
    wheel->brake = JoyPedal(r.axis[2], r.rest[2]);
  } else if (r.axes == 2) {
    const s32 v = r.axis[1] - r.rest[1];
    wheel->accelerator = v < 0 ? JoyPedal(r.axis[1], r.rest[1]) : 0;
    wheel->brake = v > 0 ? JoyPedal(r.axis[1], r.rest[1]) : 0;
  } else {
    wheel->accelerator = wheel->brake = 0;
  }
  wheel->misc |= SI_STEERING_MISC_PEDALS;
}
}  // namespace plat::internal

#if VELTRA_HAVE_SDL2
#include <SDL.h>

#include <atomic>
#include <mutex>

namespace {

struct SdlPort {
  SDL_GameController* gc = nullptr;
  SDL_Joystick* js = nullptr;  // set alone for a joystick without a controller mapping
  s16 rest[plat::internal::kJoystickAxes] = {};
  SDL_JoystickID id = -1;
  SDL_Haptic* haptic = nullptr;
  int effect = -1;
  bool wheel = false;
  bool keyboard = false;
};

struct Sdl {
  std::mutex m;
  std::atomic<bool> on{false};
  bool keyboard = false;
  SdlPort port[PAD_MAX_CONTROLLERS];
  std::atomic<u8> keys[SDL_NUM_SCANCODES] = {};
  // A key that went down since the last retrace's read, held or not.
  std::atomic<u8> tapped[SDL_NUM_SCANCODES] = {};
};
Sdl& S() {
  static auto* s = plat::HostNew<Sdl>();
  return *s;
}

s8 Axis8(Sint16 v) { return s8(v / 256); }
u8 Trigger8(Sint16 v) { return u8(v <= 0 ? 0 : v / 128); }

void Close(s32 i) {
  SdlPort& p = S().port[i];
  if (p.haptic) SDL_HapticClose(p.haptic);
  if (p.gc) SDL_GameControllerClose(p.gc);
  else if (p.js) SDL_JoystickClose(p.js);
  p = SdlPort{};
  PlatInputUnplug(i);
}

// A constant force that plays from the start; its level follows the wheel
// library's output.
void StartForce(SdlPort& p, SDL_Joystick* js) {
  if ((p.haptic = SDL_HapticOpenFromJoystick(js)) == nullptr) return;
  if (!(SDL_HapticQuery(p.haptic) & SDL_HAPTIC_CONSTANT)) return;
  SDL_HapticEffect e{};
  e.type = SDL_HAPTIC_CONSTANT;
  e.constant.direction.type = SDL_HAPTIC_CARTESIAN;
  e.constant.direction.dir[0] = 1;
  e.constant.length = SDL_HAPTIC_INFINITY;
  p.effect = SDL_HapticNewEffect(p.haptic, &e);
  if (p.effect >= 0) SDL_HapticRunEffect(p.haptic, p.effect, 1);
}

// The first free port takes the device at joystick index `index`: as a game
// controller when SDL2 knows it as one, else as a raw joystick.
void Open(int index) {
  for (s32 i = 0; i < PAD_MAX_CONTROLLERS; ++i) {
    SdlPort& p = S().port[i];
    if (p.keyboard) Close(i);  // a controller replaces the keyboard
    if (p.js) continue;
    SDL_Joystick* js = nullptr;
    if (SDL_IsGameController(index)) {
      p.gc = SDL_GameControllerOpen(index);
      if (!p.gc) return;
      js = SDL_GameControllerGetJoystick(p.gc);
    } else {
      js = SDL_JoystickOpen(index);
      if (!js) return;
      for (s32 a = 0; a < plat::internal::kJoystickAxes && a < SDL_JoystickNumAxes(js); ++a) {
        Sint16 v = 0;
        if (!SDL_JoystickGetAxisInitialState(js, a, &v)) v = SDL_JoystickGetAxis(js, a);
        p.rest[a] = v;
      }
    }
    p.js = js;
    p.id = SDL_JoystickInstanceID(js);
    const SDL_JoystickType type = SDL_JoystickGetType(js);
    p.wheel = type == SDL_JOYSTICK_TYPE_WHEEL;
    if (p.wheel || (!p.gc && SDL_JoystickIsHaptic(js) == 1)) StartForce(p, js);
    // A joystick of no known kind that takes constant forces is taken for a
    // wheel: pads and sticks rarely do.
    if (!p.gc && type == SDL_JOYSTICK_TYPE_UNKNOWN && p.effect >= 0) p.wheel = true;
    if (!p.wheel && p.haptic) {
      SDL_HapticClose(p.haptic);
      p.haptic = nullptr;
      p.effect = -1;
    }
    PlatInputPlug(i, p.wheel ? PlatPortKind::kWheel : PlatPortKind::kPad);
    return;
  }
}

bool Key(SDL_Scancode k) { return S().keys[k].load() != 0; }
// Down now, or pressed and released since the last read.
bool Tapped(SDL_Scancode k) { return S().tapped[k].exchange(0) != 0; }

struct KeyBit {
  SDL_Scancode key;
  u16 bit;
};
// The keys that stand for the pad's buttons.
constexpr KeyBit kKeyButtons[] = {
    {SDL_SCANCODE_RETURN, PAD_BUTTON_START}, {SDL_SCANCODE_SPACE, PAD_BUTTON_A},
    {SDL_SCANCODE_BACKSPACE, PAD_BUTTON_B},  {SDL_SCANCODE_ESCAPE, PAD_BUTTON_B},
    {SDL_SCANCODE_R, PAD_BUTTON_X},          {SDL_SCANCODE_C, PAD_BUTTON_Y},
    {SDL_SCANCODE_Z, PAD_TRIGGER_Z},         {SDL_SCANCODE_I, PAD_BUTTON_UP},
    {SDL_SCANCODE_K, PAD_BUTTON_DOWN},       {SDL_SCANCODE_J, PAD_BUTTON_LEFT},
    {SDL_SCANCODE_L, PAD_BUTTON_RIGHT},      {SDL_SCANCODE_P, PAD_TRIGGER_L}};
// Outside a race the arrow keys are the d-pad too.
constexpr KeyBit kArrowButtons[] = {{SDL_SCANCODE_UP, PAD_BUTTON_UP},
                                    {SDL_SCANCODE_DOWN, PAD_BUTTON_DOWN},
                                    {SDL_SCANCODE_LEFT, PAD_BUTTON_LEFT},
                                    {SDL_SCANCODE_RIGHT, PAD_BUTTON_RIGHT}};

void ReadKeyboard(s32 i) {
  PADStatus s = PlatInputGetPad(i);
  s.button = 0;
  u16 taps = 0;
  for (const KeyBit& m : kKeyButtons) {
    if (Key(m.key)) s.button |= m.bit;
    if (Tapped(m.key)) taps |= m.bit;
  }
  const bool driving = PlatInputKeyboardDriving();
  s.stickX = 0;
  s.stickY = 0;
  s.triggerRight = s.triggerLeft = 0;
  if (driving) {
    s.stickX = s8(Key(SDL_SCANCODE_RIGHT) ? 127 : Key(SDL_SCANCODE_LEFT) ? -128 : 0);
    s.triggerRight = Key(SDL_SCANCODE_UP) ? 255 : 0;
    s.triggerLeft = Key(SDL_SCANCODE_DOWN) ? 255 : 0;
    for (const KeyBit& m : kArrowButtons) S().tapped[m.key] = 0;
  } else {
    for (const KeyBit& m : kArrowButtons) {
      if (Key(m.key)) s.button |= m.bit;
      if (Tapped(m.key)) taps |= m.bit;
    }
  }
  s.err = PAD_ERR_NONE;
  PlatInputSetPad(i, s);
  if (taps) PlatInputLatchButtons(i, taps);
}

void ReadJoystick(s32 i) {
  SdlPort& p = S().port[i];
  plat::internal::JoystickReading r;
  const int axes = SDL_JoystickNumAxes(p.js);
  r.axes = axes < 0 ? 0 : axes > plat::internal::kJoystickAxes ? plat::internal::kJoystickAxes : axes;
  for (s32 a = 0; a < r.axes; ++a) {
    r.axis[a] = SDL_JoystickGetAxis(p.js, a);
    r.rest[a] = p.rest[a];
  }
  const int buttons = SDL_JoystickNumButtons(p.js);
  for (int b = 0; b < buttons && b < 32; ++b)
    if (SDL_JoystickGetButton(p.js, b)) r.buttons |= 1u << b;
  if (SDL_JoystickNumHats(p.js) > 0) r.hat = SDL_JoystickGetHat(p.js, 0);
  if (p.wheel) {
    SISteeringStatus w = PlatInputGetWheel(i);
    plat::internal::JoystickToWheel(r, &w);
    PlatInputSetWheel(i, w);
  } else {
    PADStatus s = PlatInputGetPad(i);
    plat::internal::JoystickToPad(r, &s);
    PlatInputSetPad(i, s);
  }
}

void ReadController(s32 i) {
  SdlPort& p = S().port[i];
  auto btn = [&](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(p.gc, b) != 0; };
  auto axis = [&](SDL_GameControllerAxis a) { return SDL_GameControllerGetAxis(p.gc, a); };
  u16 buttons = 0;
  const struct {
    SDL_GameControllerButton b;
    u16 bit;
  } kMap[] = {{SDL_CONTROLLER_BUTTON_A, PAD_BUTTON_A},          {SDL_CONTROLLER_BUTTON_B, PAD_BUTTON_B},
              {SDL_CONTROLLER_BUTTON_X, PAD_BUTTON_X},          {SDL_CONTROLLER_BUTTON_Y, PAD_BUTTON_Y},
              {SDL_CONTROLLER_BUTTON_START, PAD_BUTTON_START},  {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_TRIGGER_Z},
              {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_BUTTON_UP},   {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_BUTTON_DOWN},
              {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_BUTTON_LEFT}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_BUTTON_RIGHT},
              {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_TRIGGER_L}};
  for (const auto& m : kMap)
    if (btn(m.b)) buttons |= m.bit;
  if (p.wheel) {
    SISteeringStatus w = PlatInputGetWheel(i);
    w.button = buttons;
    w.wheel = Axis8(axis(SDL_CONTROLLER_AXIS_LEFTX));
    // Pedals read 0..255; the wheel library calibrates whatever range they have.
    w.accelerator = Trigger8(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    w.brake = Trigger8(axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    w.misc |= SI_STEERING_MISC_PEDALS;
    PlatInputSetWheel(i, w);
    return;
  }
  PADStatus s = PlatInputGetPad(i);
  s.button = buttons;
  s.stickX = Axis8(axis(SDL_CONTROLLER_AXIS_LEFTX));
  s.stickY = s8(-1 - Axis8(axis(SDL_CONTROLLER_AXIS_LEFTY)));
  s.substickX = Axis8(axis(SDL_CONTROLLER_AXIS_RIGHTX));
  s.substickY = s8(-1 - Axis8(axis(SDL_CONTROLLER_AXIS_RIGHTY)));
  s.triggerLeft = Trigger8(axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT));
  s.triggerRight = Trigger8(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
  s.err = PAD_ERR_NONE;
  PlatInputSetPad(i, s);
}

}  // namespace

bool PlatInputUseSdl(bool keyboard, std::string* error) {
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> lk(S().m);
  if (S().on) return true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the program stops in order on its own
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    if (error) *error = std::string("no game controllers: ") + SDL_GetError();
    return false;
  }
  SDL_InitSubSystem(SDL_INIT_HAPTIC);  // wheels without forces still drive
  S().keyboard = keyboard;
  S().on = true;
  return true;
}

void PlatInputStopSdl() {
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> lk(S().m);
  if (!S().on) return;
  for (s32 i = 0; i < PAD_MAX_CONTROLLERS; ++i)
    if (S().port[i].js || S().port[i].keyboard) Close(i);
  SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  S().on = false;
}

namespace plat::internal {
void InputSdlPoll() {
  if (!S().on) return;
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> lk(S().m);
  SDL_JoystickUpdate();
  bool any = false;
  for (s32 i = 0; i < PAD_MAX_CONTROLLERS; ++i) {
    SdlPort& p = S().port[i];
    if (p.js && !SDL_JoystickGetAttached(p.js)) Close(i);
    any = any || S().port[i].js;
  }
  for (int j = 0; j < SDL_NumJoysticks(); ++j) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(j);
    bool open = false;
    for (const SdlPort& p : S().port) open = open || (p.js && p.id == id);
    if (!open) Open(j), any = true;
  }
  if (!any && S().keyboard && !S().port[0].keyboard) {
    S().port[0].keyboard = true;
    PlatInputPlug(0, PlatPortKind::kPad);
  }
  for (s32 i = 0; i < PAD_MAX_CONTROLLERS; ++i) {
    if (S().port[i].keyboard) ReadKeyboard(i);
    else if (S().port[i].gc) ReadController(i);
    else if (S().port[i].js) ReadJoystick(i);
  }
}

void InputSdlMotor(s32 port, bool on) {
  if (!S().on) return;
  std::lock_guard<std::mutex> lk(S().m);
  SdlPort& p = S().port[port];
  if (p.gc) SDL_GameControllerRumble(p.gc, on ? 0x4000 : 0, on ? 0xC000 : 0, on ? 10000 : 0);
  else if (p.js && !p.wheel) SDL_JoystickRumble(p.js, on ? 0x4000 : 0, on ? 0xC000 : 0, on ? 10000 : 0);
}

void InputSdlForce(s32 port, s32 level) {
  if (!S().on) return;
  std::lock_guard<std::mutex> lk(S().m);
  SdlPort& p = S().port[port];
  if (!p.haptic || p.effect < 0) return;
  SDL_HapticEffect e{};
  e.type = SDL_HAPTIC_CONSTANT;
  e.constant.direction.type = SDL_HAPTIC_CARTESIAN;
  e.constant.direction.dir[0] = 1;
  e.constant.length = SDL_HAPTIC_INFINITY;
  const s32 v = level * 256;
  e.constant.level = Sint16(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
  SDL_HapticUpdateEffect(p.haptic, p.effect, &e);
}

void InputSdlKey(int scancode, bool down, bool repeat) {
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return;
  S().keys[scancode] = down ? 1 : 0;
  // The window system's own repeat is not a press: the screens repeat a held button themselves.
  if (down && !repeat) S().tapped[scancode] = 1;
}
}  // namespace plat::internal

#else

bool PlatInputUseSdl(bool, std::string* error) {
  if (error) *error = "this build has no SDL2: controllers and the keyboard are not read";
  return false;
}
void PlatInputStopSdl() {}
namespace plat::internal {
void InputSdlPoll() {}
void InputSdlMotor(s32, bool) {}
void InputSdlForce(s32, s32) {}
void InputSdlKey(int, bool, bool) {}
}  // namespace plat::internal

#endif
