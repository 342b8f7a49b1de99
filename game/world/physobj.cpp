// Rigid body.
//
// [SECTION] Helpers
// [SECTION] Creation and set-up
// [SECTION] Forces and impulses
// [SECTION] Integration
// [SECTION] Pose setters
#include "game/world/physobj.h"

#include <cmath>

PhysConstants_t Physics_Constants[PHYSOBJ_NUM_TYPES];

// ---- [SECTION] Helpers ---------------------------------------------------------------
namespace {
const PhysConstants_t& Constants(const PhysObj_t* obj) { return Physics_Constants[obj->uType]; }

// Rotation part of a row-major matrix times a column vector.
Vec4_t Rotate(const Mat_t& m, const Vec4_t& v) {
  const float* r = m.m;
  return {r[0] * v.vx + r[1] * v.vy + r[2] * v.vz, r[4] * v.vx + r[5] * v.vy + r[6] * v.vz,
          r[8] * v.vx + r[9] * v.vy + r[10] * v.vz, 0.0f};
}
// Transposed rotation times a column vector.
Vec4_t RotateT(const Mat_t& m, const Vec4_t& v) {
  const float* r = m.m;
  return {r[0] * v.vx + r[4] * v.vy + r[8] * v.vz, r[1] * v.vx + r[5] * v.vy + r[9] * v.vz,
          r[2] * v.vx + r[6] * v.vy + r[10] * v.vz, 0.0f};
}
Vec4_t Cross(const Vec4_t& a, const Vec4_t& b) {
  return {a.vy * b.vz - a.vz * b.vy, a.vz * b.vx - a.vx * b.vz, a.vx * b.vy - a.vy * b.vx, 0.0f};
}
Vec4_t Sub(const Vec4_t& a, const Vec4_t& b) { return {a.vx - b.vx, a.vy - b.vy, a.vz - b.vz, 0.0f}; }
float Length(const Vec4_t& v) { return sqrtf(v.vx * v.vx + v.vy * v.vy + v.vz * v.vz); }
// Vec3Normalize's own steps, inline: the orientation update takes twelve a
// tick for every car.
inline Vec3_t Normalised(const Vec3_t& v) {
  const float s = sqrtf(v.vx * v.vx + v.vy * v.vy + v.vz * v.vz);
  const float inv = s > 1e-7f ? 1.0f / s : 0.0f;
  return {v.vx * inv, v.vy * inv, v.vz * inv};
}
inline Vec3_t Crossed(const Vec3_t& a, const Vec3_t& b) {
  return {a.vy * b.vz - a.vz * b.vy, a.vz * b.vx - a.vx * b.vz, a.vx * b.vy - a.vy * b.vx};
}
void SetColumn(Mat_t* m, int c, const Vec3_t& v) {
  m->m[c] = v.vx;
  m->m[4 + c] = v.vy;
  m->m[8 + c] = v.vz;
}
Vec3_t Column(const Mat_t& m, int c) { return {m.m[c], m.m[4 + c], m.m[8 + c]}; }

// The rotation of the three angles: z, then y, then x, each turning two
// columns exactly as the engine's matrix stack does, without needing a
// stack (bodies are set up before and after the renderer's stacks exist).
void TurnColumns(float* m, int p, int q, AngleT angle) {
  float s, c;
  MathSinCos(angle, &s, &c);
  for (int row = 0; row < 3; ++row) {
    const float a = m[4 * row + p], b = m[4 * row + q];
    m[4 * row + p] = c * a + s * b;
    m[4 * row + q] = c * b - s * a;
  }
}
void RotationFromAngles(Mat_t* out, const Orient3_t& a) {
  MatMakeUnitMatrix(out);
  TurnColumns(out->m, 0, 1, a.vz);
  TurnColumns(out->m, 2, 0, a.vy);
  TurnColumns(out->m, 1, 2, a.vx);
}
}  // namespace

void _PhysUpdateAxesVectorsAndPositionCopy(PhysObj_t* obj) {
  const float* m = obj->mOrientation.m;
  obj->vXAxis = {m[0], m[4], m[8], 0.0f};
  obj->vYAxis = {m[1], m[5], m[9], 0.0f};
  obj->vZAxis = {m[2], m[6], m[10], 0.0f};
  obj->vPosition = {m[3], m[7], m[11], 0.0f};
}

// ---- [SECTION] Creation and set-up ------------------------------------------------------
void NewPhysObj(PhysObj_t* obj, PHYSOBJ_TYPE type, void* /*owner*/) {
  obj->uType = type;
  obj->oAngles = {0, 0, 0};
  RotationFromAngles(&obj->mOrientation, obj->oAngles);
  float* m = obj->mOrientation.m;
  m[12] = 0.0f;
  m[13] = 0.0f;
  m[14] = 0.0f;
  m[15] = 1.0f;
  const Vec3_t origin{0.0f, 0.0f, 0.0f};
  PhysSetPositionVector(obj, &origin);
  _PhysUpdateAxesVectorsAndPositionCopy(obj);
  obj->vVelocity = {0.0f, 0.0f, 0.0f, 0.0f};
}

void InitPhysicsObject_Generic(PhysObj_t* obj, f32 mass, f32 length, f32 width, f32 height) {
  PhysConstants_t& c = Physics_Constants[obj->uType];
  c.fMass = mass;
  c.fInvMass = 1.0f / mass;
  c.fLength = length;
  c.fWidth = width;
  c.fHeight = height;
  // Long bodies (cars) take a shorter, wider box for their inertia.
  f32 l = length, w = width;
  if (l > 6.0f) {
    l = l - 1.0f;
    w = w + 1.0f;
  }
  const f32 h = height;
  constexpr f32 kTwelfth = 0.083333336f;
  c.afInvInertia[0] = 1.0f / (mass * (l * l + h * h) * kTwelfth);
  c.afInvInertia[1] = 1.0f / (mass * (h * h + w * w) * kTwelfth);
  c.afInvInertia[2] = 1.0f / (mass * (l * l + w * w) * kTwelfth);
  c.afInvInertia[3] = 0.0f;
  obj->uImpulseFactor = 10;
  obj->uContactFlags = 0;
  obj->vComOffset = {0.0f, 0.0f, 0.0f, 0.0f};
  obj->uRestRequest = 0;
}

void InitBoundingBox_Generic(PhysObj_t* obj, f32 length, f32 width, f32 height) {
  const f32 w = width * 0.5f, l = length * 0.5f;
  constexpr f32 kBottom = 0.6f;
  Vec4_t* k = Physics_Constants[obj->uType].aCorners;
  k[0] = {w, -l, height, 1.0f};
  k[1] = {w, -l, kBottom, 1.0f};
  k[2] = {-w, -l, height, 1.0f};
  k[3] = {-w, -l, kBottom, 1.0f};
  k[4] = {w, l, height, 1.0f};
  k[5] = {w, l, kBottom, 1.0f};
  k[6] = {-w, l, height, 1.0f};
  k[7] = {-w, l, kBottom, 1.0f};
}

void SetCenterOfMassOffset_Generic(PhysObj_t* obj, f32 x, f32 y, f32 z) {
  obj->vComOffset = {x, y, z, 0.0f};
  PhysUpdateCenterOfMassFromModelPosition(obj);
}

void PhysUpdateCenterOfMassFromModelPosition(PhysObj_t* obj) {
  const Vec4_t r = Rotate(obj->mOrientation, obj->vComOffset);
  obj->vCenterOfMass = {r.vx + obj->vPosition.vx, r.vy + obj->vPosition.vy, r.vz + obj->vPosition.vz, 0.0f};
}

void PhysAngularMomentumToAngularVelocity(PhysObj_t* obj) {
  const f32* ii = Constants(obj).afInvInertia;
  Vec4_t b = RotateT(obj->mOrientation, obj->vAngMomentum);
  b.vx *= ii[0];
  b.vy *= ii[1];
  b.vz *= ii[2];
  obj->vAngVelocity = Rotate(obj->mOrientation, b);
}

void ComputeAuxVariables_Generic(PhysObj_t* obj) {
  const f32 im = Constants(obj).fInvMass;
  obj->vVelocity = {obj->vMomentum.vx * im, obj->vMomentum.vy * im, obj->vMomentum.vz * im, 0.0f};
  PhysAngularMomentumToAngularVelocity(obj);
}

// ---- [SECTION] Forces and impulses ------------------------------------------------------
void ApplyForce_Generic(PhysObj_t* obj, const Vec4_t* point, const Vec4_t* force) {
  const Vec4_t f = *force;
  const Vec4_t t = Cross(Sub(*point, obj->vCenterOfMass), f);
  obj->vForce.vx += f.vx;
  obj->vForce.vy += f.vy;
  obj->vForce.vz += f.vz;
  obj->vTorque.vx += t.vx;
  obj->vTorque.vy += t.vy;
  obj->vTorque.vz += t.vz;
}

void ApplyForceLocal_Generic(PhysObj_t* obj, const Vec4_t* point, Vec4_t* force) {
  const Vec4_t f = *force;
  const Vec4_t t = Cross(Sub(*point, obj->vComOffset), f);
  obj->vForce.vx += f.vx;
  obj->vForce.vy += f.vy;
  obj->vForce.vz += f.vz;
  obj->vTorque.vx += t.vx;
  obj->vTorque.vy += t.vy;
  obj->vTorque.vz += t.vz;
}

void GetPositionalVelocity_Generic(const PhysObj_t* obj, const Vec4_t* point, Vec4_t* out) {
  const Vec4_t w = Cross(obj->vAngVelocity, Sub(*point, obj->vCenterOfMass));
  *out = {obj->vVelocity.vx + w.vx, obj->vVelocity.vy + w.vy, obj->vVelocity.vz + w.vz, 0.0f};
}

void ApplyImpulseForce_Generic(PhysObj_t* obj, const Vec4_t* point, Vec4_t* impulse, Vec4_t* angImpulse) {
  const Vec4_t p = *impulse;
  const Vec4_t a = Cross(Sub(*point, obj->vCenterOfMass), *angImpulse);
  obj->vMomentum.vx += p.vx;
  obj->vMomentum.vy += p.vy;
  obj->vMomentum.vz += p.vz;
  obj->vAngMomentum.vx += a.vx;
  obj->vAngMomentum.vy += a.vy;
  obj->vAngMomentum.vz += a.vz;
  constexpr f32 kMaxAngMomentum = 200.0f;
  const f32 len = Length(obj->vAngMomentum);
  if (len > kMaxAngMomentum) {
    const f32 s = kMaxAngMomentum / len;
    obj->vAngMomentum.vx *= s;
    obj->vAngMomentum.vy *= s;
    obj->vAngMomentum.vz *= s;
  }
  // Only the upward kick is limited; falling is not.
  constexpr f32 kMaxUpMomentum = 20.0f;
  if (obj->vMomentum.vz > kMaxUpMomentum) obj->vMomentum.vz = kMaxUpMomentum;
}

void ApplyGravity(PhysObj_t* obj, f32 scale) {
  const Vec4_t f{0.0f, 0.0f, -(Constants(obj).fMass * scale * PHYS_GRAVITY_PER_TICK2), 0.0f};
  const Vec4_t at = obj->vCenterOfMass;
  ApplyForce_Generic(obj, &at, &f);
}

// ---- [SECTION] Integration ------------------------------------------------------------------
u32 CheckForRestingState(PhysObj_t* obj) {
  constexpr f32 kStill = 0.03f;
  const Vec4_t& v = obj->vVelocity;
  const Vec4_t& w = obj->vAngVelocity;
  const bool still = fabsf(w.vx) < kStill && fabsf(w.vy) < kStill && fabsf(w.vz) < kStill && fabsf(v.vx) < kStill &&
                     fabsf(v.vy) < kStill && fabsf(v.vz) < kStill;
  const Vec4_t zero{0.0f, 0.0f, 0.0f, 0.0f};
  if ((obj->uRestRequest & 1u) && still) {
    obj->vMomentum = zero;
    obj->vAngMomentum = zero;
    obj->vVelocity = zero;
    obj->vAngVelocity = zero;
    return 1;
  }
  if (!((obj->uRestRequest & 2u) && still)) return 0;
  obj->vAngMomentum = zero;
  obj->vAngVelocity = zero;
  obj->vVelocity = zero;
  const PhysConstants_t& c = Constants(obj);
  const f32 t = c.fMass * ((obj->uRestRequest & 4u) ? 0.005f : 0.0007f);
  const f32 len = Length(obj->vMomentum);
  if (len < t) {
    obj->vMomentum = zero;
    return 1;
  }
  // Shorten by the threshold and stop sliding sideways.
  Vec4_t& p = obj->vMomentum;
  const f32 k = t / len;
  p.vx -= p.vx * k;
  p.vy -= p.vy * k;
  p.vz -= p.vz * k;
  const Vec4_t& x = obj->vXAxis;
  const f32 side = p.vx * x.vx + p.vy * x.vy + p.vz * x.vz;
  p.vx -= side * x.vx;
  p.vy -= side * x.vy;
  p.vz -= side * x.vz;
  obj->vVelocity = {p.vx * c.fInvMass, p.vy * c.fInvMass, p.vz * c.fInvMass, 0.0f};
  return 0;
}

void PhyMatOrthoNormalize(Mat_t* m) {
  const Vec3_t x = Normalised(Column(*m, 0));
  const Vec3_t y = Normalised(Crossed(Column(*m, 2), x));
  const Vec3_t z = Normalised(Crossed(x, y));
  SetColumn(m, 0, x);
  SetColumn(m, 1, y);
  SetColumn(m, 2, z);
}

void UpdateOrientPosFromVelocities(PhysObj_t* obj, f32 dt) {
  if (CheckForRestingState(obj) == 1) {
    _PhysUpdateAxesVectorsAndPositionCopy(obj);
    return;
  }
  Mat_t& r = obj->mOrientation;
  r.m[3] = 0.0f;
  r.m[7] = 0.0f;
  r.m[11] = 0.0f;
  const f32 h = dt * 0.25f;
  for (int step = 0; step < 4; ++step) {
    PhysAngularMomentumToAngularVelocity(obj);
    const f32 wx = obj->vAngVelocity.vx * h, wy = obj->vAngVelocity.vy * h, wz = obj->vAngVelocity.vz * h;
    const f32 omega[9] = {0.0f, -wz, wy, wz, 0.0f, -wx, -wy, wx, 0.0f};
    // omega x r, the rotation block only, with the matrix product's own sums.
    f32 p[9];
    for (int row = 0; row < 3; ++row) {
      const f32* o = &omega[3 * row];
      for (int col = 0; col < 3; ++col) p[3 * row + col] = o[0] * r.m[col] + o[1] * r.m[4 + col] + o[2] * r.m[8 + col];
    }
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) r.m[4 * row + col] += p[3 * row + col];
    PhyMatOrthoNormalize(&r);
  }
  MatGetRotFromMatrixZYX(&obj->oAngles, &r);
  Vec4_t& com = obj->vCenterOfMass;
  com.vx += obj->vVelocity.vx * dt;
  com.vy += obj->vVelocity.vy * dt;
  com.vz += obj->vVelocity.vz * dt;
  const Vec4_t off = Rotate(r, obj->vComOffset);
  r.m[3] = com.vx - off.vx;
  r.m[7] = com.vy - off.vy;
  r.m[11] = com.vz - off.vz;
  _PhysUpdateAxesVectorsAndPositionCopy(obj);
}

void UpdatePhysicsModel_Generic(PhysObj_t* obj, f32 dt) {
  Vec4_t& p = obj->vMomentum;
  Vec4_t& l = obj->vAngMomentum;
  p.vx += obj->vForce.vx * dt;
  p.vy += obj->vForce.vy * dt;
  p.vz += obj->vForce.vz * dt;
  l.vx += obj->vTorque.vx * dt;
  l.vy += obj->vTorque.vy * dt;
  l.vz += obj->vTorque.vz * dt;
  const f32 damp = 1.0f - (l.vx * l.vx + l.vy * l.vy + l.vz * l.vz) * 5e-8f;
  l.vx *= damp;
  l.vy *= damp;
  l.vz *= damp;
  const f32 im = Constants(obj).fInvMass;
  obj->vVelocity = {p.vx * im, p.vy * im, p.vz * im, 0.0f};
  UpdateOrientPosFromVelocities(obj, dt);
}

void UpdateBoundingBox_Generic(PhysObj_t* obj, PhysBB_t* bb) {
  const Vec4_t* k = Constants(obj).aCorners;
  for (int i = 0; i < 8; ++i) {
    const Vec4_t r = Rotate(obj->mOrientation, k[i]);
    bb->aCorners[i] = {r.vx + obj->vPosition.vx, r.vy + obj->vPosition.vy, r.vz + obj->vPosition.vz, 1.0f};
  }
}

void TransposeMatrix_Generic(Mat_t* m) {
  float* a = m->m;
  for (int r = 0; r < 3; ++r)
    for (int c = r + 1; c < 3; ++c) {
      const float t = a[4 * r + c];
      a[4 * r + c] = a[4 * c + r];
      a[4 * c + r] = t;
    }
}

// ---- [SECTION] Pose setters --------------------------------------------------------------------
void PhysSetPositionVector(PhysObj_t* obj, const Vec3_t* pos) {
  float* m = obj->mOrientation.m;
  m[3] = pos->vx;
  m[7] = pos->vy;
  m[11] = pos->vz;
  m[15] = 1.0f;
  obj->vPosition = {pos->vx, pos->vy, pos->vz, 0.0f};
  PhysUpdateCenterOfMassFromModelPosition(obj);
}

void PhysSetOrientation(PhysObj_t* obj, const Orient3_t* angles) {
  constexpr s32 kMask = 0xFFFFFF;
  obj->oAngles = {angles->vx & kMask, angles->vy & kMask, angles->vz & kMask};
  Mat_t r;
  RotationFromAngles(&r, obj->oAngles);
  float* m = obj->mOrientation.m;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) m[4 * row + col] = r.m[4 * row + col];
  m[12] = 0.0f;
  m[13] = 0.0f;
  m[14] = 0.0f;
  m[15] = 1.0f;
  _PhysUpdateAxesVectorsAndPositionCopy(obj);
  // The centre of mass turns with the body, so the next step does not jump.
  PhysUpdateCenterOfMassFromModelPosition(obj);
}

void PhysSetPositionAndOrientation(PhysObj_t* obj, const Vec3_t* pos, const Orient3_t* angles) {
  PhysSetOrientation(obj, angles);
  PhysSetPositionVector(obj, pos);
}

void PhysSetOrientationAndPosFromVectors(PhysObj_t* obj, const Vec3_t* x, const Vec3_t* y, const Vec3_t* z,
                                         const Vec3_t* pos) {
  Mat_t& m = obj->mOrientation;
  SetColumn(&m, 0, *x);
  SetColumn(&m, 1, *y);
  SetColumn(&m, 2, *z);
  m.m[3] = pos->vx;
  m.m[7] = pos->vy;
  m.m[11] = pos->vz;
  m.m[12] = 0.0f;
  m.m[13] = 0.0f;
  m.m[14] = 0.0f;
  m.m[15] = 1.0f;
  PhyMatOrthoNormalize(&m);
  MatGetRotFromMatrixZYX(&obj->oAngles, &m);
  _PhysUpdateAxesVectorsAndPositionCopy(obj);
  PhysUpdateCenterOfMassFromModelPosition(obj);
}
