// Emitters, collision shapes and colour ramps of the particle library.
#include <cmath>
#include <cstring>

#include "Source/Common/maths/maths.h"
#include "Source/Common/particlelib/particlelib.h"

namespace {
// Bytes of emitterData that each emitter type uses, indexed by emitterType, so the entries must
// stay in enum order and match the struct sizes.
constexpr u32 kEmitterBytes[PET_NUM_TYPES] = {12, 24, 16, 72};

Vec3_t Sub(const Vec3_t& a, const Vec3_t& b) { return {a.vx - b.vx, a.vy - b.vy, a.vz - b.vz}; }
Vec3_t Cross(const Vec3_t& a, const Vec3_t& b) {
  return {a.vy * b.vz - a.vz * b.vy, a.vz * b.vx - a.vx * b.vz, a.vx * b.vy - a.vy * b.vx};
}
f32 Dot(const Vec3_t& a, const Vec3_t& b) { return a.vx * b.vx + a.vy * b.vy + a.vz * b.vz; }
// A zero-length or NaN vector gives the zero vector instead of a division by zero; callers pass
// that zero on.
Vec3_t Normalise(const Vec3_t& v) {
  const f32 l2 = Dot(v, v);
  if (!(l2 > 0.0f)) return {0, 0, 0};
  const f32 inv = 1.0f / std::sqrt(l2);
  return {v.vx * inv, v.vy * inv, v.vz * inv};
}
// theta is measured from +z and phi turns around z, so theta 0 gives (0, 0, 1) whatever phi is.
Vec3_t FromAngles(AngleT theta, AngleT phi) {
  f32 st, ct, sp, cp;
  MathSinCos(theta, &st, &ct);
  MathSinCos(phi, &sp, &cp);
  return {cp * st, sp * st, ct};
}
// Takes a fraction of a turn: 0.25 gives 4194304, and 1.25 wraps to the same angle.
AngleT Turns(f32 r) { return ParticleAngle(r * 16777216.0f); }
}  // namespace

AngleT ParticleAngle(f32 units) {
  // fmod is exact, and keeps the low 24 bits of the whole part.
  const f32 r = std::fmod(units, 16777216.0f);
  // The remainder lies within 24 bits, so the s32 cast cannot overflow. Infinite or NaN units make
  // fmod return NaN, which ends up as angle 0.
  return std::isfinite(r) ? AngleT(s32(r)) : 0;
}

// ---- emitters --------------------------------------------------------------------------
void EmitterInitParms(ParticleSysObjT* s, const ParticleSysObjT* d) {
  // Clearing comes before the copy, so s and d must be different objects. An unknown type leaves
  // the data all zero.
  std::memset(s->emitterData, 0, sizeof s->emitterData);
  if (d->emitterType < PET_NUM_TYPES) std::memcpy(s->emitterData, d->emitterData, kEmitterBytes[d->emitterType]);
}

// Fills the line segment fields that EmitterGetNewDir reads, so it must run again after the end
// points, upVec or axis limits change.
void EmitterPrecalcDependantVals(ParticleSysObjT* s) {
  if (s->emitterType != PET_LINESEG) return;
  PEmitLinesegTypeT e;
  std::memcpy(&e, s->emitterData, sizeof e);
  const Vec3_t L = Sub(e.emitPoint2, e.emitPoint1);
  e.lineNorm = Normalise(L);
  const Vec3_t p = Normalise(Cross(e.upVec, e.lineNorm));
  // upNorm is the part of upVec's direction perpendicular to the segment, scaled by the segment's
  // length: L (2, 0, 0) with upVec (0, 0, 1) gives (0, 0, 2). It is zero when upVec is parallel to
  // the segment.
  e.upNorm = Cross(L, p);
  e.axisRange = e.axisMax - e.axisMin;
  std::memcpy(s->emitterData, &e, sizeof e);
}

void EmitterGetNewPos(Vec3_t* out, ParticleSysObjT* s) {
  if (s->emitterType == PET_LINESEG) {
    PEmitLinesegTypeT e;
    std::memcpy(&e, s->emitterData, sizeof e);
    // One random number serves all three axes, which keeps the point on the line through both end
    // points.
    const f32 r = ParticleGetRandom();
    const Vec3_t d = Sub(e.emitPoint2, e.emitPoint1);
    *out = {e.emitPoint1.vx + d.vx * r, e.emitPoint1.vy + d.vy * r, e.emitPoint1.vz + d.vz * r};
    return;
  }
  // The other types keep their position in the first 12 bytes.
  if (s->emitterType < PET_NUM_TYPES) std::memcpy(out, s->emitterData, sizeof *out);
  else *out = {0, 0, 0};
}

void EmitterGetNewDir(Vec3_t* out, ParticleSysObjT* s) {
  switch (s->emitterType) {
    case PET_DIRECTED:
      // The stored direction follows the position and is handed out as it is, without normalising.
      std::memcpy(out, s->emitterData + 12, sizeof *out);
      return;
    case PET_POINT: {
      // Taking the arc cosine of an evenly spread value covers the sphere evenly; a random theta
      // would crowd directions at the poles.
      const AngleT theta = MathArcCos(1.0f - 2.0f * ParticleGetRandom());
      *out = FromAngles(theta, Turns(ParticleGetRandom()));
      return;
    }
    case PET_CONE: {
      PEmitConeTypeT e;
      std::memcpy(&e, s->emitterData, sizeof e);
      // For random values from 0 to 1 the arc cosine spans a quarter turn from +z, which spread
      // then scales: 1 covers the half sphere, 0.5 reaches 45 degrees.
      const AngleT theta = ParticleAngle(f32(MathArcCos(1.0f - ParticleGetRandom())) * e.spread);
      *out = FromAngles(theta, Turns(ParticleGetRandom()));
      return;
    }
    case PET_LINESEG: {
      PEmitLinesegTypeT e;
      std::memcpy(&e, s->emitterData, sizeof e);
      f32 sn, cs;
      // The axis limits are fractions of a turn around the segment.
      MathSinCos(Turns(e.axisMin + ParticleGetRandom() * e.axisRange), &sn, &cs);
      const Vec3_t& k = e.lineNorm;
      const Vec3_t& v = e.upNorm;
      // Rotates upNorm about lineNorm by Rodrigues' formula.
      const Vec3_t kv = Cross(k, v);
      const f32 kd = Dot(k, v) * (1.0f - cs);
      *out = {v.vx * cs + kv.vx * sn + k.vx * kd, v.vy * cs + kv.vy * sn + k.vy * kd, v.vz * cs + kv.vz * sn + k.vz * kd};
      return;
    }
    default:
      *out = {0, 0, 0};
  }
}

// ---- collision -------------------------------------------------------------------------------
void PsysColInitParms(ParticleSysObjT* s, const ParticleSysObjT* d) {
  std::memset(s->collisionData, 0, sizeof s->collisionData);
  if (d->collisionType == PCOL_GROUNDPLANE) std::memcpy(s->collisionData, d->collisionData, 4);
  else if (d->collisionType == PCOL_PLANE) std::memcpy(s->collisionData, d->collisionData, 28);
}

// Must run before PsysColCalcCollision uses the plane. Normal (0, 1, 0) through point (0, 5, 0)
// gives -5, so a position at height 3 evaluates to -2, behind the plane.
void PsysColPrecalcDependantVals(ParticleSysObjT* s) {
  if (s->collisionType != PCOL_PLANE) return;
  PColPlaneTypeT p;
  std::memcpy(&p, s->collisionData, sizeof p);
  p.planeConst = -Dot(p.planeNorm, p.planePoint);
  std::memcpy(s->collisionData, &p, sizeof p);
}

namespace {
void Ground(ParticleSysObjT* s, ParticleT* p, f32 h) {
  const bool zUp = ParticleLibGetOrientation() == PLIB_SPACE_Z_UP;
  f32& up = zUp ? p->pos[1].vz : p->pos[1].vy;
  if (!(up < h)) return;
  up = h;
  // Elasticity damps the sideways speed too: with y up and elasticity 0.5, velocity (4, -6, 0)
  // becomes (2, 3, 0).
  p->vel.vx *= s->elasticity;
  p->vel.vy *= s->elasticity;
  p->vel.vz *= s->elasticity;
  if (zUp) p->vel.vz = -p->vel.vz;
  else p->vel.vy = -p->vel.vy;
}
void Plane(ParticleSysObjT* s, ParticleT* p, const Vec3_t& n, f32 c) {
  const f32 d = Dot(n, p->pos[1]) + c;
  if (!(d < 0.0f)) return;
  // Moves the particle back along the normal onto the plane, which is exact only for a unit
  // normal.
  p->pos[1] = {p->pos[1].vx - n.vx * d, p->pos[1].vy - n.vy * d, p->pos[1].vz - n.vz * d};
  const f32 sv = Dot(n, p->vel);
  if (sv < 0.0f) {
    // Only the normal part changes, unlike in Ground: velocity (4, -6, 0), normal (0, 1, 0) and
    // elasticity 0.5 give k = 9 and (4, 3, 0). A particle already leaving keeps its velocity.
    const f32 k = sv * (-1.0f - s->elasticity);
    p->vel = {p->vel.vx + n.vx * k, p->vel.vy + n.vy * k, p->vel.vz + n.vz * k};
  }
}
}  // namespace

// The system's own shape is applied first, then the external nodes in index order, each working on
// the position and velocity the previous one left.
void PsysColCalcCollision(ParticleSysObjT* s, ParticleT* p) {
  if (s->collisionType == PCOL_GROUNDPLANE) {
    PColGroundPlaneTypeT g;
    std::memcpy(&g, s->collisionData, sizeof g);
    Ground(s, p, g.planeHeight);
  } else if (s->collisionType == PCOL_PLANE) {
    PColPlaneTypeT q;
    std::memcpy(&q, s->collisionData, sizeof q);
    Plane(s, p, q.planeNorm, q.planeConst);
  }
  for (u32 i = 0; i < s->numExtColNodes && i < PSYS_MAX_EXT_COL_NODES; ++i) {
    const PColExtNodeT& e = s->extColNodes[i];
    if (e.colType == PCOL_GROUNDPLANE) {
      Ground(s, p, e.colData.groundData.planeHeight);
    } else if (e.colType == PCOL_PLANE) {
      // External planes carry their constant in vw, so they need no precalculation.
      const Vec4_t& q = e.colData.planeData.planeEq;
      Plane(s, p, {q.vx, q.vy, q.vz}, q.vw);
    }
  }
}

// Copies the node and returns its index, or -1 when the array is full or a pointer is null.
s32 PsysColExtAdd(ParticleSysObjT* s, const PColExtNodeT* n) {
  if (!s || !n || s->numExtColNodes >= PSYS_MAX_EXT_COL_NODES) return -1;
  s->extColNodes[s->numExtColNodes] = *n;
  return s->numExtColNodes++;
}
// Leaves numExtColNodes alone, so a node set at or past the count takes no part in collisions.
void PsysColExtSet(ParticleSysObjT* s, const PColExtNodeT* n, u8 index) {
  if (s && n && index < PSYS_MAX_EXT_COL_NODES) s->extColNodes[index] = *n;
}
void PsysColExtClearAll(ParticleSysObjT* s) {
  if (s) s->numExtColNodes = 0;
}

// ---- colour ramps ---------------------------------------------------------------------------
void ColorRampInit(ColorRampT* r) {
  r->numColors = 0;
  r->interpType = COLOR_INTERP_NONE;
  // The pointers refer to the ramp's own storage, so a plain struct copy would still point into
  // the source; ColorRampCopy rebuilds them.
  for (u32 i = 0; i < COLOR_RAMP_MAX_NODES; ++i) r->pColorList[i] = &r->colorData[i];
}
void ColorRampSetInterp(ColorRampT* r, ColorInterpTypeT t) { r->interpType = t; }
// Keeps the list ascending by parm, with a new color after its equals. Returns its position, or -1
// when full.
s32 ColorRampInsertColor(ColorRampT* r, f32 parm, const Vec3_t* c) {
  if (r->numColors >= COLOR_RAMP_MAX_NODES) return -1;
  u32 at = 0;
  while (at < r->numColors && !(r->pColorList[at]->parm > parm)) ++at;
  // Pointers from numColors on refer to free nodes. Only pointers are shifted, so each node stays
  // referenced exactly once.
  ColorNodeT* spare = r->pColorList[r->numColors];
  spare->parm = parm;
  spare->color = *c;
  for (u32 i = r->numColors; i > at; --i) r->pColorList[i] = r->pColorList[i - 1];
  r->pColorList[at] = spare;
  ++r->numColors;
  return s32(at);
}
void ColorRampInitParms(ColorRampT* r, const ColorRampParmT* p) {
  ColorRampInit(r);
  ColorRampSetInterp(r, p->interpType);
  // Colors beyond the ramp's capacity are dropped; the rest may come in any order.
  const u32 n = p->numColors < COLOR_RAMP_MAX_NODES ? p->numColors : COLOR_RAMP_MAX_NODES;
  for (u32 i = 0; i < n; ++i) ColorRampInsertColor(r, p->colorArray[i].parm, &p->colorArray[i].color);
}
ColorRampT* ColorRampCopy(const ColorRampT* src, ColorRampT* dst) {
  ColorNodeT nodes[COLOR_RAMP_MAX_NODES];
  const u32 n = src->numColors < COLOR_RAMP_MAX_NODES ? src->numColors : COLOR_RAMP_MAX_NODES;
  for (u32 i = 0; i < n; ++i) nodes[i] = *src->pColorList[i];  // src may be dst
  const ColorInterpTypeT type = src->interpType;
  ColorRampInit(dst);
  dst->interpType = type;
  dst->numColors = u16(n);
  // The nodes were gathered in sorted order, and ColorRampInit has just pointed entry i at
  // colorData[i], so no sorting is needed.
  for (u32 i = 0; i < n; ++i) dst->colorData[i] = nodes[i];
  return dst;
}
// Returns the index where the search stopped, to be passed as the next hint while parm rises. The
// search never goes back, so start again from 0 when parm falls.
u32 ColorRampEval(const ColorRampT* r, f32 parm, Vec3_t* out, u32 hint) {
  const u32 n = r->numColors < COLOR_RAMP_MAX_NODES ? r->numColors : COLOR_RAMP_MAX_NODES;
  if (hint >= n) {
    *out = n ? r->pColorList[n - 1]->color : Vec3_t{0, 0, 0};
    return hint;
  }
  u32 i = hint;
  while (i < n && !(r->pColorList[i]->parm > parm)) ++i;
  if (i >= n) {
    *out = r->pColorList[n - 1]->color;
    return n;
  }
  const ColorNodeT* b = r->pColorList[i];
  // Before the first node its color holds; there is no earlier node to blend from.
  if (i == 0) {
    *out = b->color;
    return i;
  }
  const ColorNodeT* a = r->pColorList[i - 1];
  if (r->interpType == COLOR_INTERP_NONE) {
    *out = a->color;
    return i;
  }
  const f32 span = b->parm - a->parm;
  f32 t = span != 0.0f ? (parm - a->parm) / span : 0.0f;
  // Eases in and out while keeping the ends: t 0.25 becomes about 0.146, and 0.5 stays.
  if (r->interpType == COLOR_INTERP_SMOOTH) t = 0.5f - 0.5f * std::cos(3.14159265f * t);
  *out = {a->color.vx + (b->color.vx - a->color.vx) * t, a->color.vy + (b->color.vy - a->color.vy) * t,
          a->color.vz + (b->color.vz - a->color.vz) * t};
  return i;
}
