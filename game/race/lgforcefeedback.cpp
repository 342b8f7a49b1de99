// Wheel force feedback: per local player with a force wheel, a centring
// spring, a damper and a road force from the car's physics, an impact force
// for collisions and bumps, and a surface jitter.
#include <cmath>

#include "game/flow/gamemanager.h"
#include "game/race/input.h"
#include "game/race/inputmgr_local.h"
#include "game/race/inputpad.h"
#include "game/race/inputrand.h"
#include "game/race/racemonitor.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/carphys.h"

namespace {
// Turns car physics and impact events into effects on the force wheels. lgFFInit resets the four
// player records, marks the usable ones active and creates their persistent effects at zero force;
// the later update calls return early for a record that isn't active. Each record holds library
// handles: the _lgFFUpdate helpers fill in an effect and hand it to Store, which updates a known
// handle or downloads a new one, and a new persistent effect must then be started. Collisions and
// bumps share the impact handle, with lastImpact keeping them apart. lgFFShutdown destroys the
// effects and clears the records.
struct lgFFInfo_t {
  s32 jitterType;
  u32 spring;
  u32 damper;
  u32 impact;
  u32 jitter;
  u32 road;
  u32 lastImpact;
  u8 active;
};
constexpr u32 kNone = 0xFFFFFFFFu;
lgFFInfo_t _lgFFInfo[4];
u8 _lgFFActive = 0;
u32 HACKInitTime = 0;

// The five tables share the jitter type, 0 to 4, as their index. Type 0 has zero magnitude, scale
// and speed modifier, so it never shakes the wheel.
constexpr s32 _lgFFDefaultMagnitude[5] = {0, 20, 30, 40, 80};
constexpr s32 _lgRandMagScale[5] = {0, 20, 30, 40, 5};
constexpr s32 _lgFFDefaultPeriod[5] = {0, 300, 300, 400, 100};
constexpr s32 _lgRandPeriodScale[5] = {0, 200, 200, 200, 0};
constexpr f32 _lgFFJitterSpeedMagModifier[5] = {0.0f, 2.0f, 2.0f, 3.0f, 2.0f};
constexpr f32 _lgFFConvBumpMin = 0.42f;
constexpr f32 _lgFFConvBumpMax = 0.7f;

f32 Clampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }

void Reset(lgFFInfo_t& r) { r = lgFFInfo_t{-1, kNone, kNone, kNone, kNone, kNone, 0, 0}; }

s32 DeviceOf(s32 player) {
  const s32 c = InputMgrGetChannelFromPlayer(player);
  if (c == INPUT_NO_CHANNEL) return -1;
  return PerLGWheelGetDevice(u32(ConGetChannelInfo(u32(c), CON_INFO_DEVICE)));
}
// The port holds a force wheel with valid data.
bool ForceWheel(u32 port) {
  const u32 type = PerGetDeviceTypeT(port);
  return PerGetDeviceStatus(port) == PER_STATUS_VALID && (type >> 16) == PER_TYPE_WHEEL && (type & PER_SUBTYPE_RUMBLE);
}
bool Supported(s32 player) {
  const s32 c = InputMgrGetChannelFromPlayer(player);
  return c != INPUT_NO_CHANNEL && InputMgrSupportedPad(u8(c));
}
// This is also the range check on player, so callers run it before they index _lgFFInfo.
bool Active(s32 player) { return player >= 0 && player < 4 && _lgFFInfo[player].active; }

// The record a handle slot belongs to.
lgFFInfo_t* RecordOf(const u32* slot) {
  // The comparison needs spring, damper, impact, jitter and road to stay adjacent in lgFFInfo_t,
  // with spring first and road last; a handle added outside that span would not be found.
  for (lgFFInfo_t& r : _lgFFInfo)
    if (slot >= &r.spring && slot <= &r.road) return &r;
  return nullptr;
}
void ForgetEffects(lgFFInfo_t& r) { r.spring = r.damper = r.impact = r.jitter = r.road = kNone; }

// 0 on a library error, 1 when the effect was updated, 2 when it was created
// (it then still has to be started). An update fails only when the wheel
// was closed (unplugged), which freed all of its effects: the player's
// handles are all forgotten, so that they are created again once the wheel
// is back rather than left pointing at slots the new effects may take.
constexpr u8 kCreated = 2;
u8 Store(s32 device, u32* slot, const LGForceEffect& f) {
  if (*slot != kNone) {
    if (LGUpdateForceEffect(*slot, &f) == LG_SUCCESS) return 1;
    if (lgFFInfo_t* r = RecordOf(slot)) ForgetEffects(*r);
    else *slot = kNone;
  }
  // Also reached after a failed update, so one call can replace a lost effect. The slot takes the
  // handle only once the download succeeds.
  u32 handle = kNone;
  if (LGDownloadForceEffect(device, &handle, &f) != LG_SUCCESS) return 0;
  *slot = handle;
  return kCreated;
}
// Persistent effects (spring, damper, road, jitter) play from their creation.
void StartIfCreated(u8 stored, const u32* slot) {
  if (stored == kCreated && *slot != kNone) LGStartForceEffect(*slot);
}

u8 _lgFFUpdateConditionalForce(s32 device, u32* slot, u8 type, s8 offset, u8 saturation, s16 coefficient) {
  LGForceEffect f{};
  f.type = type;
  f.duration = LG_DURATION_INFINITE;
  f.p.condition = {offset, 0, saturation, saturation, coefficient, coefficient};
  return Store(device, slot, f);
}
u8 _lgFFUpdateConstantForce(s32 device, u32* slot, u16 direction, s16 magnitude, u32 duration) {
  LGForceEffect f{};
  f.type = LG_TYPE_CONSTANT;
  f.duration = duration;
  f.p.constant.magnitude = magnitude;
  f.p.constant.direction = direction;
  return Store(device, slot, f);
}
u8 _lgFFUpdatePeriodicForce(s32 device, u32* slot, u8 type, u32 duration, u8 magnitude, u16 period, u16 phase) {
  LGForceEffect f{};
  f.type = type;
  f.duration = duration;
  f.p.periodic.magnitude = magnitude;
  f.p.periodic.direction = 90;
  f.p.periodic.period = period;
  f.p.periodic.phase = phase;
  return Store(device, slot, f);
}
void Destroy(u32* slot) {
  if (*slot != kNone) LGDestroyForceEffect(*slot);
  *slot = kNone;
}
}  // namespace

void lgFFInit() {
  for (lgFFInfo_t& r : _lgFFInfo) Reset(r);
  const s32 locals = GameGetNumPlayersLocal();
  for (s32 p = 0; p < locals && p < 4; ++p) {
    const s32 c = InputMgrGetChannelFromPlayer(p);
    if (c == INPUT_NO_CHANNEL) continue;
    const u32 port = u32(ConGetChannelInfo(u32(c), CON_INFO_DEVICE));
    if (!ForceWheel(port)) continue;
    // The controller's vibration setting covers its forces, as it does its
    // rumble.
    if (!InputMgrGetVibrationSetting(c)) continue;
    lgFFInfo_t& r = _lgFFInfo[p];
    const s32 dev = PerLGWheelGetDevice(port);
    r.active = 1;
    LGSetDeviceProperty(dev, LG_PROPERTY_GAIN, 255);
    // The first pass creates the three effects and starts them; the second finds their handles set
    // and resends the same zero forces as updates.
    for (s32 pass = 0; pass < 2; ++pass) {
      _lgFFUpdateConditionalForce(dev, &r.spring, LG_TYPE_SPRING, 0, 0, 0);
      _lgFFUpdateConditionalForce(dev, &r.damper, LG_TYPE_DAMPER, 0, 0, 0);
      _lgFFUpdateConstantForce(dev, &r.road, 90, 0, LG_DURATION_INFINITE);
      if (pass == 0)
        for (u32 h : {r.spring, r.damper, r.road})
          if (h != kNone) LGStartForceEffect(h);
    }
  }
  HACKInitTime = TIMEGetTime();
  _lgFFActive = 1;
}

void lgFFShutdown() {
  const s32 players = GameGetNumPlayers();
  for (s32 p = 0; p < players && p < 4; ++p) {
    const s32 c = InputMgrGetChannelFromPlayer(p);
    if (c == INPUT_NO_CHANNEL || !ForceWheel(u32(ConGetChannelInfo(u32(c), CON_INFO_DEVICE)))) continue;
    lgFFInfo_t& r = _lgFFInfo[p];
    if (r.jitter != kNone) LGStopForceEffect(r.jitter);
    Destroy(&r.jitter);
    Destroy(&r.road);
    Destroy(&r.damper);
    Destroy(&r.spring);
    Destroy(&r.impact);
    r.active = 0;
  }
  for (lgFFInfo_t& r : _lgFFInfo) Reset(r);
  PerLGWheelDriverRefreshDevices();
  _lgFFActive = 0;
}

// Holds forces back for the first 500 ticks after lgFFInit: with HACKInitTime at 10000, the answer
// turns to 1 at 10501.
u8 lgFFIsInit() { return _lgFFActive && TIMEGetTime() > HACKInitTime + 500; }

u8 lgFFUpdatePhysicsEffects(Car_t* car) {
  if (!car) return 0;
  const s32 player = car->cPlayerIndex;
  if (!Active(player)) return 0;
  if (!Supported(player)) return 1;
  lgFFInfo_t& r = _lgFFInfo[player];
  const s32 dev = DeviceOf(player);
  const f32 speed = car->pPhysics ? car->pPhysics->fSpeed : 0.0f;
  // As speed goes from 0 to 70 the spring saturation rises from 10 to 120 and the damper
  // coefficient falls from 140 to 30; a speed of 35 gives S = 65 and D = 85.
  const f32 s = Clampf(speed, 0.0f, 70.0f);
  s32 S = s32(s * (120.0f - 10.0f) / 70.0f + 10.0f);
  s32 D = 150 - S;
  f32 road = 0.0f;
  const f32 load0 = car->pTires ? car->pTires[0].fLoad : 0.0f;
  const f32 load1 = car->pTires ? car->pTires[1].fLoad : 0.0f;
  const f32 load = (load0 + load1) * 0.5f;
  // Tires 0 and 1 carry almost nothing, or there is no tire data: the spring lets go and the
  // damper coefficient turns negative.
  if (load < 0.05f) {
    S = 0;
    D = -255;
  } else if (car->pPhysObj) {
    const Vec4_t& h = car->pPhysObj->vYAxis;
    const Vec4_t& m = car->pPhysObj->vMomentum;
    const f32 hl = std::sqrt(h.vx * h.vx + h.vy * h.vy + h.vz * h.vz);
    const f32 ml = std::sqrt(m.vx * m.vx + m.vy * m.vy + m.vz * m.vz);
    const f32 c = hl > 0.0f && ml > 0.0f ? (h.vx * m.vx + h.vy * m.vy + h.vz * m.vz) / (hl * ml) : 1.0f;
    // The momentum points more than about 53 degrees away from the car's Y axis, forward or
    // backward, so the car is sliding. The road force then picks a random side on each call, with
    // a strength of 48 at speed 0 and up to 120 from speed 75.
    if (std::fabs(c) < 0.6f && ml > 8.0f) {
      road = (InputRand32(99) <= 49 ? -120.0f : 120.0f) * (Clampf(speed, 0.0f, 75.0f) * 0.6f / 75.0f + 0.4f);
    } else {
      // The load difference between the two tires sets the pull, limited to 150 either way, and
      // speed scales it from nothing at 60 to 0.8 at 100. A difference of 0.1 at speed 80 gives
      // 131.25 * 0.4, sent as 52.
      const f32 d = Clampf((load0 - load1) * 1.4f, -0.16f, 0.16f) * (150.0f / 0.16f);
      road = d * (Clampf(speed, 60.0f, 100.0f) - 60.0f) * 0.8f / 40.0f;
    }
  }
  // The zero is still sent below: the road effect runs without end and would keep its last push
  // otherwise.
  if (RMOGetCarState(car->iCarIndex) != 3) road = 0.0f;
  StartIfCreated(_lgFFUpdateConstantForce(dev, &r.road, 90, s16(s32(road)), LG_DURATION_INFINITE), &r.road);
  StartIfCreated(_lgFFUpdateConditionalForce(dev, &r.spring, LG_TYPE_SPRING, 0, u8(S), 220), &r.spring);
  StartIfCreated(_lgFFUpdateConditionalForce(dev, &r.damper, LG_TYPE_DAMPER, 0, 255, s16(D)), &r.damper);
  return 1;
}

u8 lgFFDoCollisionEffect(s32 player, const Vec4_t* impulse, f32 magnitude) {
  if (!Active(player)) return 0;
  if (!Supported(player)) return 1;
  lgFFInfo_t& r = _lgFFInfo[player];
  const u32 now = TIMEGetTime();
  // Unsigned subtraction stays right when the clock wraps. A fresh record holds kNone here, which
  // makes the difference now + 1, so the first hit passes once the clock is at 150 or more.
  if (now - r.lastImpact <= 150) return 0;
  r.lastImpact = now;
  const f32 m = Clampf(magnitude, 0.0f, 20.0f) * 255.0f / 20.0f;
  const u16 dir = impulse && impulse->vx >= 0.0f ? 270 : 90;
  // The impact effect has a finite duration, so it must be started for every hit, not only when
  // Store created it.
  if (_lgFFUpdateConstantForce(DeviceOf(player), &r.impact, dir, s16(s32(m)), 150) && r.impact != kNone)
    LGStartForceEffect(r.impact);
  return 1;
}

u8 lgFFDoSurfaceBumpEffect(s32 player, f32 size) {
  if (!Active(player)) return 0;
  if (!Supported(player)) return 1;
  lgFFInfo_t& r = _lgFFInfo[player];
  // Bumps wait for a recent collision to finish but leave lastImpact alone, so they hold back
  // neither collisions nor each other.
  if (TIMEGetTime() - r.lastImpact <= 150) return 0;
  f32 m = (Clampf(std::fabs(size), _lgFFConvBumpMin, _lgFFConvBumpMax) - _lgFFConvBumpMin) * 20.0f /
          (_lgFFConvBumpMax - _lgFFConvBumpMin);
  Car_t* car = cars && player >= 0 && player < 4 ? &cars[player] : nullptr;
  if (!car || RMOGetCarState(car->iCarIndex) != 3) m = 0.0f;
  const u16 dir = InputRand32(99) <= 50 ? 270 : 90;
  if (_lgFFUpdateConstantForce(DeviceOf(player), &r.impact, dir, s16(s32(m)), 50) && r.impact != kNone)
    LGStartForceEffect(r.impact);
  return 1;
}

u8 lgFFStartSurfaceJitter(s32 player, s32 t) {
  if (!Active(player) || t < 0 || t > 4) return 0;
  lgFFInfo_t& r = _lgFFInfo[player];
  r.jitterType = t;
  if (!Supported(player)) return 1;
  // Starts at magnitude 0, so nothing is felt until lgFFContinueSurfaceJitter sets a strength. The
  // explicit start is needed because lgFFStopSurfaceJitter keeps the handle, and Store does not
  // start an effect it updates.
  if (_lgFFUpdatePeriodicForce(DeviceOf(player), &r.jitter, LG_TYPE_SQUARE, LG_DURATION_INFINITE, 0,
                               u16(_lgFFDefaultPeriod[t]), 0) &&
      r.jitter != kNone)
    LGStartForceEffect(r.jitter);
  return 1;
}

u8 lgFFContinueSurfaceJitter(s32 player, s32 t) {
  if (!Active(player) || t < 0 || t > 4) return 0;
  if (!Supported(player)) return 1;
  lgFFInfo_t& r = _lgFFInfo[player];
  const Car_t* car = cars ? &cars[player] : nullptr;
  const f32 speed = car && car->pPhysics ? std::fabs(car->pPhysics->fSpeed) : 0.0f;
  // Type 1 at speed 39 gives v = 78 and f = 0.5: the magnitude lies between 0 and 20, and the
  // period between 400 and 800 around a base of 600.
  const f32 v = Clampf(speed * _lgFFJitterSpeedMagModifier[t], 6.0f, 150.0f);
  const f32 f = (v - 6.0f) / 144.0f;
  const f32 r1 = InputRangeRandF(-1.0f, 1.0f);
  const f32 r2 = InputRangeRandF(-1.0f, 1.0f);
  const s32 magnitude = s32((f32(_lgFFDefaultMagnitude[t]) + f32(_lgRandMagScale[t]) * r1) * f);
  // A standstill gives no rate to divide by: the slowest period then.
  const f32 base = f > 0.0f ? f32(_lgFFDefaultPeriod[t]) / f : 65535.0f;
  s32 period = s32(f32(_lgRandPeriodScale[t]) * r2 + base);
  // The random part can push the period past 65535, and the cast to u16 would then wrap to a very
  // short one.
  period = period < 2 ? 2 : period > 65535 ? 65535 : period;
  const s32 phase = InputRand32(359);
  StartIfCreated(_lgFFUpdatePeriodicForce(DeviceOf(player), &r.jitter, LG_TYPE_SQUARE, LG_DURATION_INFINITE,
                                          u8(magnitude < 0 ? 0 : magnitude > 255 ? 255 : magnitude), u16(period),
                                          u16(phase)),
                 &r.jitter);
  return 1;
}

u8 lgFFStopSurfaceJitter(s32 player) {
  if (!Active(player)) return 0;
  if (!Supported(player)) return 1;
  if (_lgFFInfo[player].jitter != kNone) LGStopForceEffect(_lgFFInfo[player].jitter);
  return 1;
}

u32 lgFFGetEffect(s32 player, u32 which) {
  if (player < 0 || player > 3) return kNone;
  const lgFFInfo_t& r = _lgFFInfo[player];
  switch (which) {
    case LGFF_SPRING: return r.spring;
    case LGFF_DAMPER: return r.damper;
    case LGFF_IMPACT: return r.impact;
    case LGFF_JITTER: return r.jitter;
    case LGFF_ROAD: return r.road;
    default: return kNone;
  }
}
