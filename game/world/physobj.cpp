// Rigid body.
//
// [SECTION] Helpers
// [SECTION] Creation and set-up
// [SECTION] Forces and impulses
// [SECTION] Integration
// [SECTION] Pose setters
#include "game/world/physobj.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "game/world/physobj_orient.h"

// Advances rigid bodies by momentum: forces and impulses change the linear and angular momentum,
// velocities are derived from them, and the pose follows. The centre of mass is what moves; the
// model origin in the matrix's translation column is worked back from it through vComOffset. Mass,
// inverse inertia and box corners are held here per body type, so setting up one body changes them
// for all bodies of its type. Matrices are row-major with the axes in columns, and the axis and
// position vectors are copies to refresh after a matrix change.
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
  // The transpose of a pure rotation is its inverse, so this takes a world vector into body axes,
  // where Rotate does the reverse.
  const float* r = m.m;
  return {r[0] * v.vx + r[4] * v.vy + r[8] * v.vz, r[1] * v.vx + r[5] * v.vy + r[9] * v.vz,
          r[2] * v.vx + r[6] * v.vy + r[10] * v.vz, 0.0f};
}
Vec4_t Cross(const Vec4_t& a, const Vec4_t& b) {
  return {a.vy * b.vz - a.vz * b.vy, a.vz * b.vx - a.vx * b.vz, a.vx * b.vy - a.vy * b.vx, 0.0f};
}
Vec4_t Sub(const Vec4_t& a, const Vec4_t& b) { return {a.vx - b.vx, a.vy - b.vy, a.vz - b.vz, 0.0f}; }
float Length(const Vec4_t& v) { return sqrtf(v.vx * v.vx + v.vy * v.vy + v.vz * v.vz); }
void SetColumn(Mat_t* m, int c, const Vec3_t& v) {
  m->m[c] = v.vx;
  m->m[4 + c] = v.vy;
  m->m[8 + c] = v.vz;
}

// The rotation of the three angles: z, then y, then x, each turning two
// columns exactly as the engine's matrix stack does, without needing a
// stack (bodies are set up before and after the renderer's stacks exist).
void TurnColumns(float* m, int p, int q, AngleT angle) {
  float s, c;
  MathSinCos(angle, &s, &c);
  for (int row = 0; row < 3; ++row) {
    // Both old values are read before either is written, since each new one mixes the two. At a
    // quarter turn column p takes the old q, and q takes minus the old p.
    const float a = m[4 * row + p], b = m[4 * row + q];
    m[4 * row + p] = c * a + s * b;
    m[4 * row + q] = c * b - s * a;
  }
}
void RotationFromAngles(Mat_t* out, const Orient3_t& a) {
  MatMakeUnitMatrix(out);
  TurnColumns(out->m, 0, 1, a.vz);
  // The order 2, 0 keeps the axes cyclic; swapping the pair would turn the body the other way.
  TurnColumns(out->m, 2, 0, a.vy);
  TurnColumns(out->m, 1, 2, a.vx);
}
}  // namespace

// Does not touch the centre of mass, which has its own update and reads the vPosition written
// here.
void _PhysUpdateAxesVectorsAndPositionCopy(PhysObj_t* obj) {
  const float* m = obj->mOrientation.m;
  obj->vXAxis = {m[0], m[4], m[8], 0.0f};
  obj->vYAxis = {m[1], m[5], m[9], 0.0f};
  obj->vZAxis = {m[2], m[6], m[10], 0.0f};
  obj->vPosition = {m[3], m[7], m[11], 0.0f};
}

// ---- [SECTION] Creation and set-up ------------------------------------------------------
void NewPhysObj(PhysObj_t* obj, PHYSOBJ_TYPE type, void* /*owner*/) {
  // The type selects the entry in Physics_Constants, so it has to be set before the two init calls
  // write there.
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

// The mass must not be 0, nor may two of the sides used for inertia both be 0, as each inverse
// divides by them.
void InitPhysicsObject_Generic(PhysObj_t* obj, f32 mass, f32 length, f32 width, f32 height) {
  PhysConstants_t& c = Physics_Constants[obj->uType];
  c.fMass = mass;
  c.fInvMass = 1.0f / mass;
  c.fLength = length;
  c.fWidth = width;
  c.fHeight = height;
  // Long bodies (cars) take a shorter, wider box for their inertia.
  f32 l = length, w = width;
  // A length of 15 and width of 6 become 14 and 7 for the inertia alone; the stored sizes stay as
  // given. A length of exactly 6 is left unchanged.
  if (l > 6.0f) {
    l = l - 1.0f;
    w = w + 1.0f;
  }
  const f32 h = height;
  constexpr f32 kTwelfth = 0.083333336f;
  // A solid box has inertia mass * (a * a + b * b) / 12 about an axis, with a and b the sides
  // across it. Length runs along y, width along x and height along z. Mass 2, length 3 and height
  // 1 give 20 / 12 about x, so the inverse is 0.6.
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
  // The bits of the corner index choose its place: 1 is the bottom, 2 is the -x side and 4 is the
  // +y end, so corner 6 is top, -x, +y. Height is measured from the model origin, not from the
  // bottom face.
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

// Reads the vPosition copy rather than the matrix column, so that copy must be current. With no
// rotation, an offset of (0, 0, 2) at position (10, 0, 0) gives (10, 0, 2).
void PhysUpdateCenterOfMassFromModelPosition(PhysObj_t* obj) {
  const Vec4_t r = Rotate(obj->mOrientation, obj->vComOffset);
  obj->vCenterOfMass = {r.vx + obj->vPosition.vx, r.vy + obj->vPosition.vy, r.vz + obj->vPosition.vz, 0.0f};
}

void PhysAngularMomentumToAngularVelocity(PhysObj_t* obj) {
  const f32* ii = Constants(obj).afInvInertia;
  // The inertia is diagonal in the body's own axes alone, so the momentum is turned into them,
  // scaled per axis and turned back to the world.
  Vec4_t b = RotateT(obj->mOrientation, obj->vAngMomentum);
  b.vx *= ii[0];
  b.vy *= ii[1];
  b.vz *= ii[2];
  obj->vAngVelocity = Rotate(obj->mOrientation, b);
}

// An impulse changes the momenta and leaves the velocities as they were, so code that reads
// velocities before the next step needs this call first.
void ComputeAuxVariables_Generic(PhysObj_t* obj) {
  const f32 im = Constants(obj).fInvMass;
  obj->vVelocity = {obj->vMomentum.vx * im, obj->vMomentum.vy * im, obj->vMomentum.vz * im, 0.0f};
  PhysAngularMomentumToAngularVelocity(obj);
}

// ---- [SECTION] Forces and impulses ------------------------------------------------------
void ApplyForceLocal_Generic(PhysObj_t* obj, const Vec4_t* point, Vec4_t* force) {
  const Vec4_t f = *force;
  // The lever arm starts at vComOffset, so the point is in model coordinates. A force through the
  // centre of mass adds no torque.
  const Vec4_t t = Cross(Sub(*point, obj->vComOffset), f);
  obj->vForce.vx += f.vx;
  obj->vForce.vy += f.vy;
  obj->vForce.vz += f.vz;
  obj->vTorque.vx += t.vx;
  obj->vTorque.vy += t.vy;
  obj->vTorque.vz += t.vz;
}

void ApplyImpulseForce_Generic(PhysObj_t* obj, const Vec4_t* point, Vec4_t* impulse, Vec4_t* angImpulse) {
  const Vec4_t p = *impulse;
  // The turning effect comes from its own vector, so a caller can give the spin a different
  // strength from the push. Unlike the local force above, the point here is in world coordinates.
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
    // Scaling all three parts keeps the spin axis: a length of 400 is halved to 200.
    const f32 s = kMaxAngMomentum / len;
    obj->vAngMomentum.vx *= s;
    obj->vAngMomentum.vy *= s;
    obj->vAngMomentum.vz *= s;
  }
  // Only the upward kick is limited; falling is not.
  constexpr f32 kMaxUpMomentum = 20.0f;
  if (obj->vMomentum.vz > kMaxUpMomentum) obj->vMomentum.vz = kMaxUpMomentum;
}

// Acts at the centre of mass, so it adds no torque. The mass in the force cancels when velocity is
// derived, so bodies of different mass fall alike.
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
  // The spin is cleared even when the body keeps sliding and 0 is returned.
  obj->vAngMomentum = zero;
  obj->vAngVelocity = zero;
  obj->vVelocity = zero;
  const PhysConstants_t& c = Constants(obj);
  // The threshold grows with mass, so it is a fixed loss of speed per step. With mass 100 and bit
  // 4 it is 0.5: a momentum of 2 drops to 1.5, and one of 0.4 ends at 0.
  const f32 t = c.fMass * ((obj->uRestRequest & 4u) ? 0.005f : 0.0007f);
  const f32 len = Length(obj->vMomentum);
  if (len < t) {
    obj->vMomentum = zero;
    return 1;
  }
  // Shorten by the threshold and stop sliding sideways.
  Vec4_t& p = obj->vMomentum;
  // Lengths below the threshold have already returned, so with a positive mass len is above 0
  // here.
  const f32 k = t / len;
  p.vx -= p.vx * k;
  p.vy -= p.vy * k;
  p.vz -= p.vz * k;
  const Vec4_t& x = obj->vXAxis;
  // The x axis has unit length, so this product is the sideways part of the momentum, and
  // subtracting it leaves motion along the other two axes.
  const f32 side = p.vx * x.vx + p.vy * x.vy + p.vz * x.vz;
  p.vx -= side * x.vx;
  p.vy -= side * x.vy;
  p.vz -= side * x.vz;
  // The velocity was zeroed above and must be derived again from what momentum is left.
  obj->vVelocity = {p.vx * c.fInvMass, p.vy * c.fInvMass, p.vz * c.fInvMass, 0.0f};
  return 0;
}

namespace {
#if defined(__SSE2__)
// Eight floats in two registers, one body per lane: two independent chains
// of square roots and quotients keep the divider busy.
struct Lanes8 {
  __m128 a, b;
  Lanes8() = default;
  explicit Lanes8(f32 v) : a(_mm_set1_ps(v)), b(_mm_set1_ps(v)) {}
  Lanes8(__m128 x, __m128 y) : a(x), b(y) {}
};
inline Lanes8 operator+(Lanes8 x, Lanes8 y) { return {_mm_add_ps(x.a, y.a), _mm_add_ps(x.b, y.b)}; }
inline Lanes8 operator-(Lanes8 x, Lanes8 y) { return {_mm_sub_ps(x.a, y.a), _mm_sub_ps(x.b, y.b)}; }
inline Lanes8 operator*(Lanes8 x, Lanes8 y) { return {_mm_mul_ps(x.a, y.a), _mm_mul_ps(x.b, y.b)}; }
inline Lanes8 operator-(Lanes8 x) {
  // Flipping the sign bit also turns 0 into -0, as scalar negation does; subtracting from 0 would
  // not.
  const __m128 sign = _mm_set1_ps(-0.0f);
  return {_mm_xor_ps(x.a, sign), _mm_xor_ps(x.b, sign)};
}
inline Lanes8 Sqrt(Lanes8 x) { return {_mm_sqrt_ps(x.a), _mm_sqrt_ps(x.b)}; }
// A lane whose length is not above 1e-7 (or is NaN) gets 0, as the scalar test.
inline __m128 InvOrZero4(__m128 s) {
  // The division runs in all lanes, even by 0; the mask then clears whatever it left in the
  // rejected ones.
  return _mm_and_ps(_mm_cmpgt_ps(s, _mm_set1_ps(1e-7f)), _mm_div_ps(_mm_set1_ps(1.0f), s));
}
inline Lanes8 InvOrZero(Lanes8 s) { return {InvOrZero4(s.a), InvOrZero4(s.b)}; }
#endif

void Normalize3(Mat_t* m) {
  f32 r[9];
  // The rotation is packed into nine values for OrthoNormalizeT and copied back, which leaves the
  // translation column alone.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) r[3 * row + col] = m->m[4 * row + col];
  OrthoNormalizeT(r);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) m->m[4 * row + col] = r[3 * row + col];
}

// The part of the step before the rotation: a resting body is settled and
// done (1); otherwise the translation column is cleared for the sub-steps.
u32 BeginOrientPos(PhysObj_t* obj) {
  if (CheckForRestingState(obj) == 1) {
    _PhysUpdateAxesVectorsAndPositionCopy(obj);
    return 1;
  }
  Mat_t& r = obj->mOrientation;
  // From here until EndOrientPos the matrix holds no position, so the two calls must be paired.
  // The centre of mass carries the position across the gap.
  r.m[3] = 0.0f;
  r.m[7] = 0.0f;
  r.m[11] = 0.0f;
  return 0;
}

// The part after: angles, centre of mass and the translation.
void EndOrientPos(PhysObj_t* obj, f32 dt) {
  Mat_t& r = obj->mOrientation;
  MatGetRotFromMatrixZYX(&obj->oAngles, &r);
  Vec4_t& com = obj->vCenterOfMass;
  com.vx += obj->vVelocity.vx * dt;
  com.vy += obj->vVelocity.vy * dt;
  com.vz += obj->vVelocity.vz * dt;
  // The offset is turned by the new rotation, so the body spins about its centre of mass and not
  // its origin. With the centre at (10, 0, 2) and a turned offset of (2, 0, 0), the origin lands
  // at (8, 0, 2).
  const Vec4_t off = Rotate(r, obj->vComOffset);
  r.m[3] = com.vx - off.vx;
  r.m[7] = com.vy - off.vy;
  r.m[11] = com.vz - off.vz;
  _PhysUpdateAxesVectorsAndPositionCopy(obj);
}

void OrientSteps(PhysObj_t* obj, f32 dt) {
  f32 r[9];
  const f32* m = obj->mOrientation.m;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) r[3 * row + col] = m[4 * row + col];
  const f32 L[3] = {obj->vAngMomentum.vx, obj->vAngMomentum.vy, obj->vAngMomentum.vz};
  const f32* ii = Constants(obj).afInvInertia;
  f32 w[3];
  // The angular momentum stays fixed while the rotation turns, and w receives the matching angular
  // velocity. The batch must pass the same quarter of dt to agree with this path.
  OrientStepsT(r, L, ii, dt * 0.25f, w);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) obj->mOrientation.m[4 * row + col] = r[3 * row + col];
  obj->vAngVelocity = {w[0], w[1], w[2], 0.0f};
}

// The momentum half of a step: accumulators into momenta, the spin damped.
void UpdateMomenta(PhysObj_t* obj, f32 dt) {
  // The accumulators are read but not cleared, so they act again in the next step unless they are
  // reset in between.
  Vec4_t& p = obj->vMomentum;
  Vec4_t& l = obj->vAngMomentum;
  p.vx += obj->vForce.vx * dt;
  p.vy += obj->vForce.vy * dt;
  p.vz += obj->vForce.vz * dt;
  l.vx += obj->vTorque.vx * dt;
  l.vy += obj->vTorque.vy * dt;
  l.vz += obj->vTorque.vz * dt;
  // The loss grows with the square of the spin: at the impulse limit of 200 it is 40000 * 5e-8, or
  // 0.2 percent, and slow spins are barely touched. It is taken once per call, whatever dt is.
  const f32 damp = 1.0f - (l.vx * l.vx + l.vy * l.vy + l.vz * l.vz) * 5e-8f;
  l.vx *= damp;
  l.vy *= damp;
  l.vz *= damp;
  const f32 im = Constants(obj).fInvMass;
  // Needed before the rest test and the position step, which both read vVelocity. The angular
  // velocity is left for the rotation step.
  obj->vVelocity = {p.vx * im, p.vy * im, p.vz * im, 0.0f};
}
}  // namespace

void PhyMatOrthoNormalize(Mat_t* m) { Normalize3(m); }

// Takes vVelocity as it stands, so it must already match the momentum. The angular velocity is
// rebuilt from the angular momentum on the way.
void UpdateOrientPosFromVelocities(PhysObj_t* obj, f32 dt) {
  if (BeginOrientPos(obj)) return;
  OrientSteps(obj, dt);
  EndOrientPos(obj, dt);
}

void UpdatePhysicsModel_Generic(PhysObj_t* obj, f32 dt) {
  // Momenta go first, so the position already moves with the new velocity: from rest, a force
  // equal to the mass and a dt of 1 move the body by 1 in this same step.
  UpdateMomenta(obj, dt);
  UpdateOrientPosFromVelocities(obj, dt);
}

// The bodies must be distinct, because a group is read in full before any result is written back.
void UpdatePhysicsModelBatch(PhysObj_t* const* objs, s32 n, f32 dt) {
  // Bodies are independent: each reads only itself and its type's constants,
  // so doing every body's sub-steps side by side changes nothing.
  PhysObj_t* moving[64];
  s32 m = 0;
  for (s32 i = 0; i < n; ++i) {
    UpdateMomenta(objs[i], dt);
    // A body that came to rest is finished here and takes no lane.
    if (BeginOrientPos(objs[i])) continue;
    if (m < 64) moving[m++] = objs[i];
    else {
      // Once the list of 64 is full, further bodies are completed one at a time, so n has no upper
      // limit.
      OrientSteps(objs[i], dt);
      EndOrientPos(objs[i], dt);
    }
  }
  s32 i = 0;
  // Sixteen bodies a group where the processor has the wide registers (half
  // the instructions, the same bits).
  static const bool wide = PhysWideOrientAvailable();
  if (wide) {
    PhysWideOrientSteps(moving, m, dt);
    // Marks the whole list as turned, so both loops below are skipped.
    i = m;
  }
#if defined(__SSE2__)
  // A last group of fewer than eight repeats its last body in the spare lanes.
  for (; i < m; i += 8) {
    // With 11 moving bodies the second group starts at 8 and uses 3 lanes; lanes 3 to 7 repeat
    // body 10.
    const s32 used = m - i < 8 ? m - i : 8;
    // The registers are built straight from the bodies: eight narrow stores
    // read back as two wide loads would stall on store forwarding.
    const PhysObj_t* g[8];
    for (int k = 0; k < 8; ++k) g[k] = moving[i + (k < used ? k : used - 1)];
    const f32* ic[8];
    for (int k = 0; k < 8; ++k) ic[k] = Constants(g[k]).afInvInertia;
    auto gather = [&](auto field) {
      return Lanes8(_mm_setr_ps(field(0), field(1), field(2), field(3)), _mm_setr_ps(field(4), field(5), field(6), field(7)));
    };
    // Each variable holds one matrix element or vector part for eight bodies, so the same template
    // as the scalar path turns them together.
    Lanes8 r[9], L[3], ii[3], w[3];
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col)
        r[3 * row + col] = gather([&](int k) { return g[k]->mOrientation.m[4 * row + col]; });
    L[0] = gather([&](int k) { return g[k]->vAngMomentum.vx; });
    L[1] = gather([&](int k) { return g[k]->vAngMomentum.vy; });
    L[2] = gather([&](int k) { return g[k]->vAngMomentum.vz; });
    for (int a = 0; a < 3; ++a) ii[a] = gather([&](int k) { return ic[k][a]; });
    // Nine rows hold the rotation and three the angular velocity. The aligned stores need 16-byte
    // addresses, which the second half of a row, four floats on, also has.
    alignas(16) f32 lanes[9 + 3][8];
    OrientStepsT(r, L, ii, Lanes8(dt * 0.25f), w);
    auto store = [&](int k, const Lanes8& v) {
      _mm_store_ps(&lanes[k][0], v.a);
      _mm_store_ps(&lanes[k][4], v.b);
    };
    for (int k = 0; k < 9; ++k) store(k, r[k]);
    for (int k = 0; k < 3; ++k) store(9 + k, w[k]);
    // The repeated lanes are dropped here, so the last body is written once.
    for (int k = 0; k < used; ++k) {
      PhysObj_t* b = moving[i + k];
      f32* mm = b->mOrientation.m;
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) mm[4 * row + col] = lanes[3 * row + col][k];
      b->vAngVelocity = {lanes[9][k], lanes[10][k], lanes[11][k], 0.0f};
    }
  }
#endif
  // Without SSE2 this turns all bodies the wide path did not take. With it, i has already reached
  // or passed m.
  for (; i < m; ++i) OrientSteps(moving[i], dt);
  // The translation was cleared for each listed body, so each needs this whichever path turned it.
  for (s32 k = 0; k < m; ++k) EndOrientPos(moving[k], dt);
}

// Gives the eight turned corners in world space, not a box along the world axes. The position
// comes from the vPosition copy, which must match the matrix.
void UpdateBoundingBox_Generic(PhysObj_t* obj, PhysBB_t* bb) {
  const Vec4_t* k = Constants(obj).aCorners;
#if defined(__SSE2__)
  // A corner in one register: the rotation's columns times the corner's
  // coordinates, summed x, y, z in the scalar order, then the position.
  const f32* m = obj->mOrientation.m;
  const __m128 c0 = _mm_setr_ps(m[0], m[4], m[8], 0.0f), c1 = _mm_setr_ps(m[1], m[5], m[9], 0.0f),
               c2 = _mm_setr_ps(m[2], m[6], m[10], 0.0f);
  const __m128 pos = _mm_setr_ps(obj->vPosition.vx, obj->vPosition.vy, obj->vPosition.vz, 0.0f);
  alignas(16) f32 out[4];
  for (int i = 0; i < 8; ++i) {
    const __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(k[i].vx)), _mm_mul_ps(c1, _mm_set1_ps(k[i].vy))),
                                _mm_mul_ps(c2, _mm_set1_ps(k[i].vz)));
    _mm_store_ps(out, _mm_add_ps(r, pos));
    // The fourth lane is 0 after the sum, so w is written as 1 by hand.
    bb->aCorners[i] = {out[0], out[1], out[2], 1.0f};
  }
#else
  for (int i = 0; i < 8; ++i) {
    const Vec4_t r = Rotate(obj->mOrientation, k[i]);
    bb->aCorners[i] = {r.vx + obj->vPosition.vx, r.vy + obj->vPosition.vy, r.vz + obj->vPosition.vz, 1.0f};
  }
#endif
}

void TransposeMatrix_Generic(Mat_t* m) {
  float* a = m->m;
  // Starting c past r swaps each pair once; going over the full square would swap it back. The
  // translation and bottom row are left alone.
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
  // The copy must be written before the centre of mass update, which reads it and not the matrix.
  obj->vPosition = {pos->vx, pos->vy, pos->vz, 0.0f};
  PhysUpdateCenterOfMassFromModelPosition(obj);
}

void PhysSetOrientation(PhysObj_t* obj, const Orient3_t* angles) {
  constexpr s32 kMask = 0xFFFFFF;
  // Keeping the low 24 bits wraps negative angles: -1 becomes 0xFFFFFF.
  obj->oAngles = {angles->vx & kMask, angles->vy & kMask, angles->vz & kMask};
  Mat_t r;
  RotationFromAngles(&r, obj->oAngles);
  float* m = obj->mOrientation.m;
  // Just the rotation is copied over, so the body keeps the position in its fourth column.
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
  // The given axes need not be exactly square or of unit length. They are corrected before the
  // angles are taken, so oAngles and the axis copies describe the same rotation.
  PhyMatOrthoNormalize(&m);
  MatGetRotFromMatrixZYX(&obj->oAngles, &m);
  _PhysUpdateAxesVectorsAndPositionCopy(obj);
  PhysUpdateCenterOfMassFromModelPosition(obj);
}
