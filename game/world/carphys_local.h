// Car physics internals shared by the per-tick passes: small vector helpers,
// the per-surface constants and the states the passes test.
#pragma once
#include <cmath>

#include "Source/Common/maths/maths.h"
#include "Source/Common/vector/vector.h"
#include "game/race/racemonitor.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/vehparams.h"
#include "platform/types.h"

namespace carphys {

// Race-monitor car states the passes test.
inline constexpr s32 kStatePreRace = 1;
inline constexpr s32 kStateRace = 2;
inline constexpr s32 kStatePlayer = 3;
inline constexpr s32 kStateRemote = 4;
inline constexpr s32 kStatePitDriving = 5;
inline constexpr s32 kStatePaceCarPacing = 9;
inline constexpr s32 kStatePace = 10;
inline constexpr s32 kStateQCPit = 12;

inline constexpr f32 kMphToFtPerTick = 0.024444446f;
inline constexpr f32 kMphToFtPerSec = 1.4666667f;
inline constexpr f32 kFtPerSecToMph = 0.6818182f;
inline constexpr f32 kRadToAngle = 2670176.8f;  // 2^24 units per turn
inline constexpr f32 kWheelRadius = 1.1667f;
inline constexpr f32 kWobbleDragging = 11.0f;  // degrees, a bent wheel drags
inline constexpr f32 kAnglePerDegree = 46603.379f;
inline constexpr f32 kGravity = 0.0089361118f;  // ft per tick squared

inline Vec4_t V(f32 x, f32 y, f32 z) { return {x, y, z, 0.0f}; }
inline f32 Dot(const Vec4_t& a, const Vec4_t& b) { return a.vx * b.vx + a.vy * b.vy + a.vz * b.vz; }
inline Vec4_t Add(const Vec4_t& a, const Vec4_t& b) { return V(a.vx + b.vx, a.vy + b.vy, a.vz + b.vz); }
inline Vec4_t Sub(const Vec4_t& a, const Vec4_t& b) { return V(a.vx - b.vx, a.vy - b.vy, a.vz - b.vz); }
inline Vec4_t Scale(const Vec4_t& a, f32 s) { return V(a.vx * s, a.vy * s, a.vz * s); }
inline Vec4_t Cross(const Vec4_t& a, const Vec4_t& b) {
  return V(a.vy * b.vz - a.vz * b.vy, a.vz * b.vx - a.vx * b.vz, a.vx * b.vy - a.vy * b.vx);
}
inline f32 Length(const Vec4_t& a) { return sqrtf(Dot(a, a)); }
// Unit vector, or zero for a length at most 1e-7.
inline Vec4_t Normalised(const Vec4_t& a) {
  const f32 l = Length(a);
  if (!(l > 1e-7f)) return V(0.0f, 0.0f, 0.0f);
  const f32 k = 1.0f / l;
  return Scale(a, k);
}
// Body matrix applied to a body-axes direction.
inline Vec4_t BodyDir(const PhysObj_t* b, f32 x, f32 y, f32 z) {
  return V(b->vXAxis.vx * x + b->vYAxis.vx * y + b->vZAxis.vx * z, b->vXAxis.vy * x + b->vYAxis.vy * y + b->vZAxis.vy * z,
           b->vXAxis.vz * x + b->vYAxis.vz * y + b->vZAxis.vz * z);
}
inline f32 Clamp(f32 x, f32 lo, f32 hi) { return x < lo ? lo : (x > hi ? hi : x); }
inline f32 Min(f32 a, f32 b) { return a < b ? a : b; }
inline f32 Max(f32 a, f32 b) { return a > b ? a : b; }
inline f32 Abs(f32 a) { return a < 0.0f ? -a : a; }
inline f32 Sqrt(f32 x) { return x > 0.0f ? sqrtf(x) : 0.0f; }
// Sine and cosine of an angle in radians through the engine's 24-bit tables.
inline void SinCosRad(f32 radians, f32* s, f32* c) { MathSinCos(AngleT(radians * kRadToAngle), s, c); }
inline f32 CosRad(f32 radians) { return MathCos(AngleT(radians * kRadToAngle)); }
f32 TanRad(f32 radians);
// Arc cosine in radians, the input taken inside [-1, 1].
f32 ArcCos(f32 x);
// A setup byte (percent -100..100) as the factor (value + 100) / 100.
inline f32 UpgradeFactor(s8 value) {
  s32 v = value;
  if (v < -100) v = -100;
  if (v > 100) v = 100;
  return f32(v + 100) / 100.0f;
}

// Per-surface constants of the database constants buffer; surfaces outside
// 0..6 read as surface 0, and a missing buffer gives the built-in values.
f32 SurfaceRollResist(u32 surface);
f32 SurfaceGrip(u32 surface);
// Knot i (0..10) of the momentum curve.
f32 MomentumCurve(s32 i);
// The per-surface constants read once for a pass over the field (index 7
// repeats surface 0, as any surface outside 0..6 reads).
struct SurfaceTableT {
  f32 grip[8];
  f32 roll[8];
  f32 Grip(u32 s) const { return grip[s > 6 ? 0 : s]; }
  f32 Roll(u32 s) const { return roll[s > 6 ? 0 : s]; }
};
void SurfaceTableFill(SurfaceTableT* t);

// A body's force and torque accumulators kept in registers over a car's
// pass, each force added as ApplyForce_Generic adds it (same sums, same
// order); Store writes them back before anything else touches the body.
struct ForceSumT {
  f32 fx, fy, fz, tx, ty, tz;
  f32 cx, cy, cz;
  explicit ForceSumT(const PhysObj_t* b)
      : fx(b->vForce.vx), fy(b->vForce.vy), fz(b->vForce.vz), tx(b->vTorque.vx), ty(b->vTorque.vy),
        tz(b->vTorque.vz), cx(b->vCenterOfMass.vx), cy(b->vCenterOfMass.vy), cz(b->vCenterOfMass.vz) {}
  void Apply(const Vec4_t& point, const Vec4_t& f) {
    const f32 dx = point.vx - cx, dy = point.vy - cy, dz = point.vz - cz;
    const f32 ax = dy * f.vz - dz * f.vy, ay = dz * f.vx - dx * f.vz, az = dx * f.vy - dy * f.vx;
    fx += f.vx;
    fy += f.vy;
    fz += f.vz;
    tx += ax;
    ty += ay;
    tz += az;
  }
  void Store(PhysObj_t* b) const {
    b->vForce.vx = fx;
    b->vForce.vy = fy;
    b->vForce.vz = fz;
    b->vTorque.vx = tx;
    b->vTorque.vy = ty;
    b->vTorque.vz = tz;
  }
};

// As CarPhysVehicleType, inline: every pass asks it once a car.
inline const VehiclePhysicsParameters_t& Params(const Car_t* car) {
  const u8 t = car->pPhysics->uVehicleType;
  return _VePhyPar[t < VEHICLE_NUM_SETS ? s32(t) : s32(VEHICLE_TYPE_STOCK)];
}
inline f32 Mass(const PhysObj_t* b) { return Physics_Constants[b->uType].fMass; }
inline s32 State(const Car_t* car) { return RMOGetCarState(car->iCarIndex); }
// A local human's car: player index 0..3.
inline bool HasPlayerIndex(const Car_t* car) { return car->cPlayerIndex >= 0 && car->cPlayerIndex <= 3; }
inline bool IsComputer(const Car_t* car) {
  return car->cPlayerIndex == CAR_PLAYER_AI || car->cPlayerIndex == CAR_PLAYER_NONE;
}
// The engine does not run: blown or out of fuel.
bool EngineOff(const Car_t* car);

}  // namespace carphys

// The computer cars' axle pass with the per-tick values read once for the
// field: the surface constants and the grip-bonus stage.
void _CarPhysUpdateAITires(s32 carIndex, CarPhysics_t* phys, CarDamage_t* damage, CarTire_t* tires, PhysObj_t* body,
                           const carphys::SurfaceTableT& surfaces, bool gripBonus);
bool _CarPhysGripBonusStage();
