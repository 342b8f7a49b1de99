// Car physics internals shared by the per-tick passes: small vector helpers,
// the per-surface constants and the states the passes test.
#pragma once
#include "Source/Common/maths/maths.h"
#include "Source/Common/vector/vector.h"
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
f32 Length(const Vec4_t& a);
// Unit vector, or zero for a length at most 1e-7.
Vec4_t Normalised(const Vec4_t& a);
// Body matrix applied to a body-axes direction.
inline Vec4_t BodyDir(const PhysObj_t* b, f32 x, f32 y, f32 z) {
  return V(b->vXAxis.vx * x + b->vYAxis.vx * y + b->vZAxis.vx * z, b->vXAxis.vy * x + b->vYAxis.vy * y + b->vZAxis.vy * z,
           b->vXAxis.vz * x + b->vYAxis.vz * y + b->vZAxis.vz * z);
}
inline f32 Clamp(f32 x, f32 lo, f32 hi) { return x < lo ? lo : (x > hi ? hi : x); }
inline f32 Min(f32 a, f32 b) { return a < b ? a : b; }
inline f32 Max(f32 a, f32 b) { return a > b ? a : b; }
inline f32 Abs(f32 a) { return a < 0.0f ? -a : a; }
f32 Sqrt(f32 x);
// Sine and cosine of an angle in radians through the engine's 24-bit tables.
void SinCosRad(f32 radians, f32* s, f32* c);
f32 CosRad(f32 radians);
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

inline const VehiclePhysicsParameters_t& Params(const Car_t* car) { return _VePhyPar[CarPhysVehicleType(car)]; }
inline f32 Mass(const PhysObj_t* b) { return Physics_Constants[b->uType].fMass; }
s32 State(const Car_t* car);
// A local human's car: player index 0..3.
inline bool HasPlayerIndex(const Car_t* car) { return car->cPlayerIndex >= 0 && car->cPlayerIndex <= 3; }
inline bool IsComputer(const Car_t* car) {
  return car->cPlayerIndex == CAR_PLAYER_AI || car->cPlayerIndex == CAR_PLAYER_NONE;
}
// The engine does not run: blown or out of fuel.
bool EngineOff(const Car_t* car);

}  // namespace carphys
