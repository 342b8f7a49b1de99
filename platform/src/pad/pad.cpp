// Host controller ports: the pad library, the serial probe, the steering
// wheel's serial driver and the handheld link, over four port records that
// the script, SDL2 and tests fill.
#include <atomic>
#include <cstdio>
#include <mutex>

#include "../os_local.h"
#include "pad_local.h"
#include "platform/hostalloc.h"
#include "platform/input.h"
#include "platform/os.h"
#include "platform/pad.h"
#include "platform/vi.h"

namespace {

// Keeps four port records behind one mutex and answers the pad, serial, wheel and link calls from
// them according to what is plugged in. Host code writes whole pad or wheel records; the reads on
// the game's side copy them out. In the other direction, a changed motor or force command is
// stored, queued as output with its retrace number, logged and passed to SDL2. InputRetrace polls
// SDL2 first and then runs the sampling callback. Callbacks and the log function are called with
// the mutex released.
struct Port {
  PlatPortKind kind = PlatPortKind::kNone;
  PADStatus pad{};
  SISteeringStatus wheel{};
  u32 motor = PAD_MOTOR_STOP;
  s32 force = 0;
  u16 latched = 0;  // pressed since the game's last read
};

struct Ports {
  std::mutex m;
  Port port[PAD_MAX_CONTROLLERS];
  std::vector<PlatInputOutput> output;
  void (*log)(const char*) = nullptr;
  SISteeringSamplingCallback sampling = nullptr;
};
Ports& P() {
  static auto* p = plat::HostNew<Ports>();
  return *p;
}

bool ValidPort(s32 port) { return port >= 0 && port < PAD_MAX_CONTROLLERS; }

PADStatus PadAtRest() {
  PADStatus s{};
  s.err = PAD_ERR_NONE;
  return s;
}
SISteeringStatus WheelAtRest() {
  SISteeringStatus s{};
  s.misc = SI_STEERING_MISC_PEDALS;
  // Pedals and paddles rest at the bottom of their calibration range.
  s.accelerator = s.brake = 80;
  s.leftPaddle = s.rightPaddle = 80;
  return s;
}

void Record(PlatOutputKind kind, s32 port, s32 value) {
  char line[64];
  if (kind == PlatOutputKind::kMotor)
    std::snprintf(line, sizeof line, "input: motor %d %s", int(port),
                  value == s32(PAD_MOTOR_RUMBLE) ? "on" : value == s32(PAD_MOTOR_STOP_HARD) ? "hard stop" : "off");
  else
    std::snprintf(line, sizeof line, "input: wheel %d force %d", int(port), int(value));
  void (*log)(const char*) = nullptr;
  {
    plat::HostAllocScope host;
    std::lock_guard<std::mutex> lk(P().m);
    P().output.push_back({VIGetRetraceCount(), kind, port, value});
    // Copied out so the call below runs unlocked: the mutex is not recursive, and a log function
    // that came back into this code would deadlock.
    log = P().log;
  }
  if (log) log(line);
}

s32 Clip(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }
// Subtracts the dead zone instead of just cutting it out, so values rise from 0 without a jump.
// With dead 10 and max 50, 10 gives 0, 25 gives 15 and -128 gives -50.
s8 ClampAxis(s8 v, s32 dead, s32 max) {
  // Widened first because 128, the magnitude of -128, does not fit in s8.
  const s32 a = v < 0 ? -s32(v) : s32(v);
  if (a <= dead) return 0;
  const s32 m = Clip(a - dead, 0, max);
  return s8(v < 0 ? -m : m);
}

}  // namespace

// ---- host side -----------------------------------------------------------------
void PlatInputPlug(s32 port, PlatPortKind kind) {
  if (!ValidPort(port)) return;
  std::lock_guard<std::mutex> lk(P().m);
  Port& p = P().port[port];
  p.kind = kind;
  // Latched presses and both records are reset whatever the kind, so nothing held on the previous
  // device shows up on the new one.
  p.latched = 0;
  p.pad = PadAtRest();
  p.wheel = WheelAtRest();
}
void PlatInputUnplug(s32 port) { PlatInputPlug(port, PlatPortKind::kNone); }
PlatPortKind PlatInputPortKind(s32 port) {
  if (!ValidPort(port)) return PlatPortKind::kNone;
  std::lock_guard<std::mutex> lk(P().m);
  return P().port[port].kind;
}
void PlatInputSetPad(s32 port, const PADStatus& raw) {
  if (!ValidPort(port)) return;
  std::lock_guard<std::mutex> lk(P().m);
  P().port[port].pad = raw;
}
PADStatus PlatInputGetPad(s32 port) {
  if (!ValidPort(port)) return PADStatus{};
  std::lock_guard<std::mutex> lk(P().m);
  return P().port[port].pad;
}
void PlatInputSetWheel(s32 port, const SISteeringStatus& raw) {
  if (!ValidPort(port)) return;
  std::lock_guard<std::mutex> lk(P().m);
  P().port[port].wheel = raw;
}
SISteeringStatus PlatInputGetWheel(s32 port) {
  if (!ValidPort(port)) return SISteeringStatus{};
  std::lock_guard<std::mutex> lk(P().m);
  return P().port[port].wheel;
}

namespace {
std::atomic<bool> g_keyboardDriving{false};
}
void PlatInputSetKeyboardDriving(s32 port, bool driving) {
  if (port == 0) g_keyboardDriving = driving;
}
bool PlatInputKeyboardDriving() { return g_keyboardDriving.load(); }

void PlatInputLatchButtons(s32 port, u16 buttons) {
  if (!ValidPort(port)) return;
  std::lock_guard<std::mutex> lk(P().m);
  // Presses add up until taken, so one that came and went between two reads is still seen.
  P().port[port].latched |= buttons;
}
u16 PlatInputTakeLatchedButtons(s32 port) {
  if (!ValidPort(port)) return 0;
  std::lock_guard<std::mutex> lk(P().m);
  // Read and cleared under one lock, so a press latched from another thread is neither lost nor
  // returned twice.
  const u16 b = P().port[port].latched;
  P().port[port].latched = 0;
  return b;
}

std::vector<PlatInputOutput> PlatInputTakeOutput() {
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> lk(P().m);
  std::vector<PlatInputOutput> out;
  out.swap(P().output);
  return out;
}
void PlatInputSetLogFunc(void (*log)(const char*)) {
  std::lock_guard<std::mutex> lk(P().m);
  P().log = log;
}

void PlatInputReset() {
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> lk(P().m);
  // Ports become unplugged as well as idle; the log function is kept.
  for (Port& p : P().port) p = Port{};
  g_keyboardDriving = false;
  P().output.clear();
  P().sampling = nullptr;
}

namespace plat::internal {
void InputReset() { PlatInputReset(); }
void InputRetrace(u32) {
  // Polling comes first so the callback reads this retrace's input.
  InputSdlPoll();
  SISteeringSamplingCallback cb;
  {
    std::lock_guard<std::mutex> lk(P().m);
    // Called after the lock is released, since a callback that reads a wheel through
    // SIReadSteering takes the same mutex.
    cb = P().sampling;
  }
  if (cb) cb();
}
}  // namespace plat::internal

// ---- pad library ------------------------------------------------------------------
bool PADInit() { return true; }

// Fills PAD_MAX_CONTROLLERS entries, so the array must hold that many. A pad with an error is
// still copied but gets no bit in the result; a wheel or link port reads as no controller.
u32 PADRead(PADStatus* status) {
  u32 answered = 0;
  std::lock_guard<std::mutex> lk(P().m);
  for (s32 i = 0; i < PAD_MAX_CONTROLLERS; ++i) {
    const Port& p = P().port[i];
    if (p.kind == PlatPortKind::kPad) {
      status[i] = p.pad;
      if (status[i].err == PAD_ERR_NONE) answered |= PAD_CHAN0_BIT >> i;
    } else {
      status[i] = PADStatus{};
      status[i].err = PAD_ERR_NO_CONTROLLER;
    }
  }
  return answered;
}

void PADClamp(PADStatus* status) {
  for (s32 i = 0; i < PAD_MAX_CONTROLLERS; ++i) {
    PADStatus& s = status[i];
    if (s.err != PAD_ERR_NONE) continue;
    s.stickX = ClampAxis(s.stickX, PAD_STICK_DEAD, PAD_STICK_MAX);
    s.stickY = ClampAxis(s.stickY, PAD_STICK_DEAD, PAD_STICK_MAX);
    s.substickX = ClampAxis(s.substickX, PAD_SUBSTICK_DEAD, PAD_SUBSTICK_MAX);
    s.substickY = ClampAxis(s.substickY, PAD_SUBSTICK_DEAD, PAD_SUBSTICK_MAX);
    // Unlike the sticks, the floor is not subtracted: a trigger at the floor keeps its value, one
    // below it becomes 0.
    for (u8* t : {&s.triggerLeft, &s.triggerRight}) *t = *t < PAD_TRIGGER_FLOOR ? 0 : u8(Clip(*t, 0, PAD_TRIGGER_MAX));
  }
}

bool PADReset(u32) { return true; }

void PADControlMotor(s32 chan, u32 command) {
  if (!ValidPort(chan)) return;
  bool changed;
  {
    std::lock_guard<std::mutex> lk(P().m);
    Port& p = P().port[chan];
    changed = p.motor != command;
    p.motor = command;
  }
  // Repeats of the current command end here, so the output and the device get changes only.
  if (!changed) return;
  Record(PlatOutputKind::kMotor, chan, s32(command));
  // Stop and hard stop are the same to the device, though the output tells them apart.
  plat::internal::InputSdlMotor(chan, command == PAD_MOTOR_RUMBLE);
}

// ---- serial interface -----------------------------------------------------------------
u32 SIProbe(s32 chan) {
  if (!ValidPort(chan)) return SI_ERROR_NO_RESPONSE;
  std::lock_guard<std::mutex> lk(P().m);
  switch (P().port[chan].kind) {
    case PlatPortKind::kPad: return SI_TYPE_PAD;
    case PlatPortKind::kWheel: return SI_TYPE_STEERING;
    case PlatPortKind::kLink: return SI_TYPE_LINK;
    default: return SI_ERROR_NO_RESPONSE;
  }
}

s32 SIResetSteeringAsync(s32 chan, SISteeringResetCallback callback) {
  if (!ValidPort(chan)) return -1;
  bool wheel;
  {
    std::lock_guard<std::mutex> lk(P().m);
    wheel = P().port[chan].kind == PlatPortKind::kWheel;
  }
  // Runs before this function returns, unlocked so it can call back in. An invalid channel has
  // already returned -1 without a callback.
  if (callback) callback(chan, wheel ? 0 : -1);
  return wheel ? 0 : -1;
}

s32 SIReadSteering(s32 chan, SISteeringStatus* status) {
  if (!ValidPort(chan) || !status) return -1;
  std::lock_guard<std::mutex> lk(P().m);
  const Port& p = P().port[chan];
  // Anything but a wheel clears the caller's record, unlike the bad arguments above, which leave
  // it untouched.
  if (p.kind != PlatPortKind::kWheel) {
    *status = SISteeringStatus{};
    status->err = -1;
    return -1;
  }
  *status = p.wheel;
  // A plugged wheel answers; only a transfer error set by a test or script
  // comes through.
  status->err = p.wheel.err == SI_STEERING_ERR_TRANSFER ? SI_STEERING_ERR_TRANSFER : 0;
  return status->err;
}

SISteeringSamplingCallback SISetSteeringSamplingCallback(SISteeringSamplingCallback callback) {
  std::lock_guard<std::mutex> lk(P().m);
  SISteeringSamplingCallback old = P().sampling;
  P().sampling = callback;
  return old;
}

s32 SIControlSteering(s32 chan, u32 control, s32 level) {
  if (!ValidPort(chan)) return -1;
  // Any control but SI_STEERING_FORCE counts as force 0, whatever the level. After force 40, such
  // a call records 0 once; repeating it returns 0 without another entry.
  const s32 force = control == SI_STEERING_FORCE ? level : 0;
  bool changed;
  {
    std::lock_guard<std::mutex> lk(P().m);
    Port& p = P().port[chan];
    if (p.kind != PlatPortKind::kWheel) return -1;
    changed = p.force != force;
    p.force = force;
  }
  if (!changed) return 0;
  Record(PlatOutputKind::kWheelForce, chan, force);
  plat::internal::InputSdlForce(chan, force);
  return 0;
}

// ---- handheld link ------------------------------------------------------------------
void GBAInit() {}
s32 GBAGetStatus(s32 chan, u8* status) {
  if (status) *status = 0;
  // An out-of-range channel reads as kNone and so is not ready.
  return PlatInputPortKind(chan) == PlatPortKind::kLink ? GBA_READY : GBA_NOT_READY;
}
