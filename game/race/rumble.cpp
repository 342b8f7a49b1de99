// Rumble: two motors per device with a level and a frame count, counted down
// once per frame and sent as an output packet; collisions, bumps, surfaces
// and pit moments start them.
#include <cmath>
#include <cstring>

#include "Source/Common/system/sys.h"
#include "game/race/input.h"
#include "game/race/inputmgr_local.h"
#include "game/race/inputrand.h"
#include "game/race/racecamera.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "ui/host/vui.h"

namespace {
// Keeps a level and a remaining frame count for the two motors of four devices and sends them out
// as packets. Game events only store a level through Start; RumbleProcessSingle, run each frame
// for a channel, counts the levels down, adds the surface rumble and sends the result. RumbleInit
// leaves every device disabled, so a channel has to be enabled after it before its frames are
// processed. Events name a player or a channel, and DeviceOf turns the channel into the device
// that owns the motors.
struct LLRumbleValuesT {
  u16 collisionFrames;
  f32 bumpStrength;
  u16 bumpFrames;
  f32 surfaceStrength[5];
  f32 surfaceRandomScale[5];
  f32 impulseMin, impulseMax;
  f32 strengthMin, strengthMax;
  u8 bumpEnabled;
};
// A level of 0 means the motor is idle, whatever the frame count says.
struct Actuator {
  u16 level;
  u16 frames;
};
// The packet is raw bytes read as PerData_t, hence the alignment. Its Info is filled once in
// RumbleInit, and Send rewrites only the two motor bytes.
struct RumbleDevice {
  Actuator act[2];  // 0 small motor, 1 large motor
  alignas(4) u8 packet[28];
  u8 enabled;
};
struct RumbleData {
  LLRumbleValuesT values;
  u8 globalEnable;
  u8 surfaceEnable;
  RumbleDevice device[4];
};
RumbleData _RumbleData;
// Last surface type handled per player. -1 matches no type, so the first frame always counts as a
// change.
s32 _RumbleSurface[4];
struct PitPattern {
  u16 strength;
  u16 frames;
};
// Indexed by the pit rumble type, which RumblePitRumbleStart limits to 0 to 3.
constexpr PitPattern _RumblePit[4] = {{80, 10}, {150, 5}, {40, 10}, {60, 10}};

void LLRumbleInitValues(LLRumbleValuesT* v) {
  *v = LLRumbleValuesT{10, 50.0f, 3, {0, 70, 70, 150, 255}, {0, 1.3f, 1.3f, 1.5f, 255}, 0.0f, 15.0f, 30.0f, 255.0f, 1};
}

// The channel's device, or -1.
s32 DeviceOf(s32 channel) {
  if (channel < 0 || channel >= kInputMgrChannels) return -1;
  const u32 d = u32(ConGetChannelInfo(u32(channel), CON_INFO_DEVICE));
  if (SysGetLastError() != 0) return -1;  // no channels yet
  return d < 4 ? s32(d) : -1;
}
PerData_t* Packet(u32 d) { return reinterpret_cast<PerData_t*>(_RumbleData.device[d].packet); }

void Send(u32 d) {
  RumbleDevice& dev = _RumbleData.device[d];
  s8* data = PerDataAxes(Packet(d));
  // Only the low byte is sent, as a bit pattern: level 255 travels as s8 -1.
  data[0] = s8(u8(dev.act[0].level));
  data[1] = s8(u8(dev.act[1].level));
  PerSendDeviceData(d, Packet(d));
}

void Start(s32 channel, u32 actuator, u16 level, u16 frames) {
  const s32 d = DeviceOf(channel);
  if (d < 0) return;
  Actuator& a = _RumbleData.device[d].act[actuator];
  // A weaker request never cuts off a stronger one, while an equal one renews the frame count.
  // Nothing is sent here; the level goes out with the next Send for the device.
  if (level < a.level) return;
  a.level = level;
  a.frames = frames;
}

// The surface the car's tires are on, as rumble sorts it.
s32 SurfaceType(const Car_t* car) {
  if (!car->pTires) return 0;
  bool has[6] = {};
  for (s32 i = 0; i < 4; ++i)
    if (car->pTires[i].uSurface < 6) has[car->pTires[i].uSurface] = true;
  // The order is the priority when the tires are on different surfaces: 4 first, then 5, 2 and 1.
  // One tire is enough to decide.
  if (has[4]) return 4;
  if (has[5]) return 3;
  if (has[2]) return 2;
  if (has[1]) return 1;
  if (car->pDamage && car->pDamage->uTireFlags && RMOGetCarState(car->iCarIndex) == 3) return 1;
  return 0;
}

bool Human(s32 player) { return player >= 0 && player < 4; }
}  // namespace

void RumbleInit() {
  std::memset(&_RumbleData, 0, sizeof _RumbleData);
  LLRumbleInitValues(&_RumbleData.values);
  // Must follow the memset, which would wipe the packet headers.
  for (u32 d = 0; d < 4; ++d) Packet(d)->Info = {d, 0};
  _RumbleData.globalEnable = 1;
  _RumbleData.surfaceEnable = 0;
  for (s32& s : _RumbleSurface) s = -1;
  // A fixed seed makes the random sequence start the same way after every init.
  InputRandSeed(0x5EED1234u);
}

void RumbleShutdown() {
  RumbleStopAll();
  // Goes by device rather than channel, so an enabled device is silenced even if no channel leads
  // to it any more.
  for (u32 d = 0; d < 4; ++d) {
    if (!_RumbleData.device[d].enabled) continue;
    _RumbleData.device[d].act[0] = _RumbleData.device[d].act[1] = Actuator{0, 0};
    Send(d);
    _RumbleData.device[d].enabled = 0;
  }
  _RumbleData.globalEnable = 0;
}

void RumbleStartLarge(s32 channel, u8 strength, u16 frames) { Start(channel, 1, strength, frames); }
void RumbleStartSmall(s32 channel, u16 frames) { Start(channel, 0, 1, frames); }

void RumbleStop(s32 channel) {
  const s32 d = DeviceOf(channel);
  if (d < 0) return;
  _RumbleData.device[d].act[0] = _RumbleData.device[d].act[1] = Actuator{0, 0};
  Send(u32(d));
}

void RumbleStopAll() {
  for (s32 c = 0; c < 4; ++c) RumbleStop(c);
}

void RumbleProcessSingle(s32 channel) {
  const s32 d = DeviceOf(channel);
  if (d < 0 || !_RumbleData.globalEnable || !_RumbleData.device[d].enabled) return;
  for (Actuator& a : _RumbleData.device[d].act) {
    if (a.level == 0) continue;
    // The count drops before sending: 2 becomes 1 and the level is still sent, and the next frame
    // clears it and sends 0.
    if (a.frames <= 1) a = Actuator{0, 0};
    else --a.frames;
  }
  const s32 player = InputMgrGetPlayerID(channel);
  // A channel without a player has no car: no surface under it.
  if (_RumbleData.surfaceEnable && Human(player) && cars) {
    const Car_t* car = &cars[player];
    const LLRumbleValuesT& v = _RumbleData.values;
    const s32 t = SurfaceType(car);
    if (t != _RumbleSurface[player]) {
      // Start refuses lower levels, so without this stop a change from strength 255 to 70 would be
      // ignored until the old rumble ran out.
      RumbleStop(channel);
      LLRumbleStopSurfaceJitter(player);
      RumbleStartLarge(channel, u8(s32(v.surfaceStrength[t])), 5);
      LLRumbleStartSurfaceJitter(player, t);
      _RumbleSurface[player] = t;
    } else {
      const f32 speed = car->pPhysics ? std::fabs(car->pPhysics->fSpeed) : 0.0f;
      // Speed counts up to 60, so 30 gives 0.5 and anything faster gives 1.
      const f32 f = (speed < 60.0f ? speed : 60.0f) / 60.0f;
      f32 k;
      if (t == 4) {
        // Above 0.9, a speed of over 54, the small motor joins in.
        if (f > 0.9f) RumbleStartSmall(channel, 10);
        k = 1.0f;
      } else {
        k = v.surfaceRandomScale[t] * InputRangeRandF(0.0f, 1.0f);
      }
      // Type 1 at speed 30 with a random 0.8 gives 70 * 0.5 * 1.04 = 36. The highest product, 255
      // for type 4, still fits in u8. As Start keeps the stronger level, a peak holds until its
      // frames run out or a higher one comes.
      RumbleStartLarge(channel, u8(s32(v.surfaceStrength[t] * f * k)), 10);
      LLRumbleContinueSurfaceJitter(player, t);
    }
  }
  Send(u32(d));
}

void RumbleEnable(u8 on) { _RumbleData.globalEnable = on; }
u8 RumbleIsEnabled() { return _RumbleData.globalEnable; }
void RumbleEnableByChannel(s32 channel, u8 on) {
  const s32 d = DeviceOf(channel);
  if (d >= 0) _RumbleData.device[d].enabled = on;
}
u8 RumbleIsEnabledByChannel(s32 channel) {
  const s32 d = DeviceOf(channel);
  return d >= 0 ? _RumbleData.device[d].enabled : 0;
}
void RumbleEnableSurfaceRumble(u8 on) { _RumbleData.surfaceEnable = on; }

void RumbleSuspendSurfaceRumble(u8 on) {
  if (on) {
    // With the global flag off RumbleProcessSingle returns before it sends, so the motors have to
    // be told to stop here.
    RumbleStopAll();
    _RumbleData.globalEnable = 0;
    _RumbleData.surfaceEnable = 0;
  } else {
    // Resuming switches both flags on, whatever they were before the suspension.
    _RumbleData.globalEnable = 1;
    _RumbleData.surfaceEnable = 1;
  }
}

void RumbleDoCollision(s32 player, const Vec4_t* impulse, f32 magnitude) {
  if (!Human(player)) return;
  // The camera shake comes before the surface flag test, so it works with rumble switched off.
  if (RSGetRaceStage() == 3 && !RSRaceTypeIsDemo() && !VuiIsRaceWeekend()) CamMainJitterInstigate(player, magnitude);
  if (!_RumbleData.surfaceEnable) return;
  LLRumbleDoCollision(player, impulse, magnitude);
  const LLRumbleValuesT& v = _RumbleData.values;
  const f32 m = magnitude < v.impulseMin ? v.impulseMin : magnitude > v.impulseMax ? v.impulseMax : magnitude;
  // Maps impulse 0 to 15 onto strength 30 to 255: 6 gives 6 * 225 / 15 + 30 = 120.
  const f32 strength = (m - v.impulseMin) * (v.strengthMax - v.strengthMin) / (v.impulseMax - v.impulseMin) + v.strengthMin;
  RumbleStartLarge(InputMgrGetChannelFromPlayer(player), u8(s32(strength)), v.collisionFrames);
}

void RumbleDoSurfaceBumpEffect(s32 player, f32 size) {
  const LLRumbleValuesT& v = _RumbleData.values;
  if (!Human(player) || !_RumbleData.surfaceEnable || !v.bumpEnabled) return;
  LLRumbleDoSurfaceBumpEffect(player, size);
  f32 strength = 0.0f;
  if (InputRand32(99) > 70) {
    // Sizes from 0.52 to 0.8 map to strength 0 to 50, so 0.66 gives 25. When the random test fails
    // the strength stays 0, which cannot disturb a running motor.
    const f32 s = size < 0.52f ? 0.52f : size > 0.8f ? 0.8f : size;
    strength = v.bumpStrength * (s - 0.52f) / (0.8f - 0.52f);
  }
  RumbleStartLarge(InputMgrGetChannelFromPlayer(player), u8(s32(strength)), v.bumpFrames);
}

void RumblePitRumbleStart(u32 type) {
  if (!_RumbleData.surfaceEnable || type > 3) return;
  RumbleStartLarge(InputMgrGetChannelFromPlayer(0), u8(_RumblePit[type].strength), _RumblePit[type].frames);
}

u16 RumbleGetLevel(u32 device, u32 actuator) { return device < 4 && actuator < 2 ? _RumbleData.device[device].act[actuator].level : 0; }
u16 RumbleGetFrames(u32 device, u32 actuator) { return device < 4 && actuator < 2 ? _RumbleData.device[device].act[actuator].frames : 0; }

// These take a player number, not a channel; the callers above have already checked it with Human.
void LLRumbleStartSurfaceJitter(s32 player, s32 surface) { lgFFStartSurfaceJitter(player, surface); }
void LLRumbleContinueSurfaceJitter(s32 player, s32 surface) { lgFFContinueSurfaceJitter(player, surface); }
void LLRumbleStopSurfaceJitter(s32 player) { lgFFStopSurfaceJitter(player); }
void LLRumbleDoCollision(s32 player, const Vec4_t* impulse, f32 magnitude) { lgFFDoCollisionEffect(player, impulse, magnitude); }
void LLRumbleDoSurfaceBumpEffect(s32 player, f32 size) { lgFFDoSurfaceBumpEffect(player, size); }
