// Interactive controllers through SDL2: game controllers fill the ports from
// port 0 (wheels with haptics as steering wheels that take forces, others as
// pads with rumble); with no controller the window's keyboard is pad 0.
#include <string>

#include "pad_local.h"
#include "platform/hostalloc.h"
#include "platform/input.h"

#if VELTRA_HAVE_SDL2
#include <SDL.h>

#include <atomic>
#include <mutex>

namespace {

struct SdlPort {
  SDL_GameController* gc = nullptr;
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
  p = SdlPort{};
  PlatInputUnplug(i);
}

void Open(int index) {
  for (s32 i = 0; i < PAD_MAX_CONTROLLERS; ++i) {
    SdlPort& p = S().port[i];
    if (p.keyboard) Close(i);  // a controller replaces the keyboard
    if (p.gc) continue;
    p.gc = SDL_GameControllerOpen(index);
    if (!p.gc) return;
    SDL_Joystick* js = SDL_GameControllerGetJoystick(p.gc);
    p.id = SDL_JoystickInstanceID(js);
    p.wheel = SDL_JoystickGetType(js) == SDL_JOYSTICK_TYPE_WHEEL;
    if (p.wheel && (p.haptic = SDL_HapticOpenFromJoystick(js)) != nullptr &&
        (SDL_HapticQuery(p.haptic) & SDL_HAPTIC_CONSTANT)) {
      SDL_HapticEffect e{};
      e.type = SDL_HAPTIC_CONSTANT;
      e.constant.direction.type = SDL_HAPTIC_CARTESIAN;
      e.constant.direction.dir[0] = 1;
      e.constant.length = SDL_HAPTIC_INFINITY;
      p.effect = SDL_HapticNewEffect(p.haptic, &e);
      if (p.effect >= 0) SDL_HapticRunEffect(p.haptic, p.effect, 1);
    }
    PlatInputPlug(i, p.wheel ? PlatPortKind::kWheel : PlatPortKind::kPad);
    return;
  }
}

bool Key(SDL_Scancode k) { return S().keys[k].load() != 0; }

void ReadKeyboard(s32 i) {
  PADStatus s = PlatInputGetPad(i);
  s.button = 0;
  const struct {
    SDL_Scancode key;
    u16 bit;
  } kMap[] = {{SDL_SCANCODE_RETURN, PAD_BUTTON_START}, {SDL_SCANCODE_SPACE, PAD_BUTTON_A},
              {SDL_SCANCODE_BACKSPACE, PAD_BUTTON_B},  {SDL_SCANCODE_ESCAPE, PAD_BUTTON_B},
              {SDL_SCANCODE_R, PAD_BUTTON_X},          {SDL_SCANCODE_C, PAD_BUTTON_Y},
              {SDL_SCANCODE_Z, PAD_TRIGGER_Z},         {SDL_SCANCODE_I, PAD_BUTTON_UP},
              {SDL_SCANCODE_K, PAD_BUTTON_DOWN},       {SDL_SCANCODE_J, PAD_BUTTON_LEFT},
              {SDL_SCANCODE_L, PAD_BUTTON_RIGHT},      {SDL_SCANCODE_P, PAD_TRIGGER_L}};
  for (const auto& m : kMap)
    if (Key(m.key)) s.button |= m.bit;
  s.stickX = s8(Key(SDL_SCANCODE_RIGHT) ? 127 : Key(SDL_SCANCODE_LEFT) ? -128 : 0);
  s.stickY = 0;
  s.triggerRight = Key(SDL_SCANCODE_UP) ? 255 : 0;
  s.triggerLeft = Key(SDL_SCANCODE_DOWN) ? 255 : 0;
  s.err = PAD_ERR_NONE;
  PlatInputSetPad(i, s);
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
    if (S().port[i].gc || S().port[i].keyboard) Close(i);
  SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  S().on = false;
}

namespace plat::internal {
void InputSdlPoll() {
  if (!S().on) return;
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> lk(S().m);
  SDL_GameControllerUpdate();
  bool any = false;
  for (s32 i = 0; i < PAD_MAX_CONTROLLERS; ++i) {
    SdlPort& p = S().port[i];
    if (p.gc && !SDL_GameControllerGetAttached(p.gc)) Close(i);
    any = any || S().port[i].gc;
  }
  for (int j = 0; j < SDL_NumJoysticks(); ++j) {
    if (!SDL_IsGameController(j)) continue;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(j);
    bool open = false;
    for (const SdlPort& p : S().port) open = open || (p.gc && p.id == id);
    if (!open) Open(j), any = true;
  }
  if (!any && S().keyboard && !S().port[0].keyboard) {
    S().port[0].keyboard = true;
    PlatInputPlug(0, PlatPortKind::kPad);
  }
  for (s32 i = 0; i < PAD_MAX_CONTROLLERS; ++i) {
    if (S().port[i].keyboard) ReadKeyboard(i);
    else if (S().port[i].gc) ReadController(i);
  }
}

void InputSdlMotor(s32 port, bool on) {
  if (!S().on) return;
  std::lock_guard<std::mutex> lk(S().m);
  SdlPort& p = S().port[port];
  if (p.gc) SDL_GameControllerRumble(p.gc, on ? 0x4000 : 0, on ? 0xC000 : 0, on ? 10000 : 0);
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

void InputSdlKey(int scancode, bool down) {
  if (scancode >= 0 && scancode < SDL_NUM_SCANCODES) S().keys[scancode] = down ? 1 : 0;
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
void InputSdlKey(int, bool) {}
}  // namespace plat::internal

#endif
