// Car physics internals shared by the per-tick passes: small vector helpers,
// the per-surface constants and the states the passes test.
#pragma once
#include <cmath>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "Source/Common/maths/maths.h"
#include "Source/Common/vector/vector.h"
#include "game/race/racemonitor.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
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

// Three-lane vectors for the per-car passes: x, y and z in one register
// where the processor has SSE2, each lane the scalar operation in the
// scalar order (so the same bits); lane 3 is carried along, never stored.
// A vector takes one register instead of three, so a pass's vectors stay
// in registers instead of spilling.
#if defined(__SSE2__)
using Lane3 = __m128;
inline Lane3 L3Load(const Vec4_t& v) { return _mm_loadu_ps(&v.vx); }
inline Lane3 L3Set(f32 x, f32 y, f32 z) { return _mm_setr_ps(x, y, z, 0.0f); }
inline Lane3 L3Add(Lane3 a, Lane3 b) { return _mm_add_ps(a, b); }
inline Lane3 L3Sub(Lane3 a, Lane3 b) { return _mm_sub_ps(a, b); }
inline Lane3 L3Scale(Lane3 a, f32 s) { return _mm_mul_ps(a, _mm_set1_ps(s)); }
// (a.x b.x + a.y b.y) + a.z b.z, as Dot.
inline f32 L3Dot(Lane3 a, Lane3 b) {
  const __m128 m = _mm_mul_ps(a, b);
  return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(3, 2, 1, 1))), _mm_movehl_ps(m, m)));
}
// As Cross: a.yzx b.zxy - a.zxy b.yzx.
inline Lane3 L3Cross(Lane3 a, Lane3 b) {
  const __m128 l = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1)), _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2)));
  const __m128 r = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2)), _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1)));
  return _mm_sub_ps(l, r);
}
// Writes x, y and z; w stays as it was.
inline void L3Store(Vec4_t* out, Lane3 a) {
  _mm_storel_pi(reinterpret_cast<__m64*>(&out->vx), a);
  _mm_store_ss(&out->vz, _mm_movehl_ps(a, a));
}
#else
using Lane3 = Vec4_t;
inline Lane3 L3Load(const Vec4_t& v) { return v; }
inline Lane3 L3Set(f32 x, f32 y, f32 z) { return V(x, y, z); }
inline Lane3 L3Add(Lane3 a, Lane3 b) { return Add(a, b); }
inline Lane3 L3Sub(Lane3 a, Lane3 b) { return Sub(a, b); }
inline Lane3 L3Scale(Lane3 a, f32 s) { return Scale(a, s); }
inline f32 L3Dot(Lane3 a, Lane3 b) { return Dot(a, b); }
inline Lane3 L3Cross(Lane3 a, Lane3 b) { return Cross(a, b); }
inline void L3Store(Vec4_t* out, Lane3 a) {
  out->vx = a.vx;
  out->vy = a.vy;
  out->vz = a.vz;
}
#endif
// Velocity of a world point on the body, as GetPositionalVelocity_Generic.
inline Lane3 L3PointVelocity(const PhysObj_t* b, Lane3 point) {
  return L3Add(L3Load(b->vVelocity), L3Cross(L3Load(b->vAngVelocity), L3Sub(point, L3Load(b->vCenterOfMass))));
}
// A body's force and torque accumulators kept in registers over a car's
// pass, each force added as ApplyForce_Generic adds it (same sums, same
// order); Store writes them back before anything else touches the body.
struct ForceSum3 {
  Lane3 force, torque, com;
  explicit ForceSum3(const PhysObj_t* b)
      : force(L3Load(b->vForce)), torque(L3Load(b->vTorque)), com(L3Load(b->vCenterOfMass)) {}
  void Apply(Lane3 point, Lane3 f) {
    const Lane3 d = L3Sub(point, com);
    force = L3Add(force, f);
    torque = L3Add(torque, L3Cross(d, f));
  }
  void Store(PhysObj_t* b) const {
    L3Store(&b->vForce, force);
    L3Store(&b->vTorque, torque);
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
inline bool EngineOff(const Car_t* car) {
  const CarDamage_t* d = car->pDamage;
  return d->fEngine <= 0.01f || d->fFuelUsed == 1.0f;
}
// The torque curve has 100 entries over 0..9900 rpm; any rpm reads inside.
inline f32 CurveAt(const VehiclePhysicsParameters_t& P, f32 rpm) {
  s32 i = rpm > 0.0f ? s32(rpm / 100.0f) : 0;
  if (i > 99) i = 99;
  return P.fTorqueCurve[i];
}
inline bool PlayerState(s32 st) { return st == kStatePlayer || st == kStateRemote; }
// _CarPhysComputeEngineTorque, inline: the computer cars' axle pass asks
// it for every car a tick, and the call spilled the pass's registers.
inline f32 EngineTorque(const Car_t* car) {
  const VehiclePhysicsParameters_t& P = Params(car);
  const CarPhysics_t* S = car->pPhysics;
  const CarDamage_t* D = car->pDamage;
  const s32 st = State(car);
  if (EngineOff(car) && st != kStatePitDriving && st != kStateQCPit) return 0.0f;
  const f32 rpm = S->fRpm;
  const f32 x = (rpm - 2000.0f) * 0.000125f;
  const f32 friction = x * x * P.fEngineFriction;
  f32 torque = 0.0f;
  if (rpm > 0.0f && rpm < P.fTorqueRpmLimit)
    torque = (CurveAt(P, rpm) * car->pSetup->fEngineFactor + friction) * S->fThrottle * D->fEngine * D->fRadiator;
  torque -= friction;
  if (!PlayerState(st) && S->fThrottle > 0.3f) torque = Max(torque, P.fAIMinTorque);
  return torque;
}

}  // namespace carphys

// The computer cars' axle pass with the per-tick values read once for the
// field: the surface constants and the grip-bonus stage.
void _CarPhysUpdateAITires(s32 carIndex, CarPhysics_t* phys, CarDamage_t* damage, CarTire_t* tires, PhysObj_t* body,
                           const carphys::SurfaceTableT& surfaces, bool gripBonus);
bool _CarPhysGripBonusStage();
