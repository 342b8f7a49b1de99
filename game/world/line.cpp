// Line travel and Bezier segments of the track model's AI lines, and the
// nearest point of a segment (Newton search, bisection when it fails).
#include "game/world/line.h"

#include <cmath>

#include "game/world/ptrack_local.h"

namespace {

// Moves positions along lines made of quadratic Bezier segments, and turns a position, held as a
// segment and t, into a world point or heading. LineTravel walks over whole segments by their
// lengths and lets BezTravel solve t in the last one; LineTravelToPitRoadEdge repeats that in
// small steps with a ground lookup after each. In the other direction, LineNearestPoint runs the
// segment search over a window or the whole line and keeps the closest result. Lengths come from
// the track model, while points and directions are computed from the three control points.
Vec3_t Eval(const Vec3_t* cv, f32 t) {
  const f32 a = (1.0f - t) * (1.0f - t), b = 2.0f * t * (1.0f - t), c = t * t;
  return {a * cv[0].vx + b * cv[1].vx + c * cv[2].vx, a * cv[0].vy + b * cv[1].vy + c * cv[2].vy,
          a * cv[0].vz + b * cv[1].vz + c * cv[2].vz};
}

const Vec3_t* SegCVs(const LineLocId_t* pos) { return PtkGetSegCVs(pos->line.type, pos->line.index, pos->segment); }

f32 SegLen(const LineLocId_t& p, u32 s) { return PtkGetSegLength(p.line.type, p.line.index, s); }
f32 Partial(const LineLocId_t& p, u32 s, f32 t) { return PtkGetPartialSegLength(p.line.type, p.line.index, s, t); }

}  // namespace

// ---- Bezier segments ----------------------------------------------------------------
f32 _BezDerivative(f32 t, f32 p0, f32 p1, f32 p2) { return 2.0f * (t * p2 + (t - 1.0f) * p0 + (1.0f - 2.0f * t) * p1); }
f32 _BezDeltaX(const Vec3_t* cv, f32 t) { return _BezDerivative(t, cv[0].vx, cv[1].vx, cv[2].vx); }
f32 _BezDeltaY(const Vec3_t* cv, f32 t) { return _BezDerivative(t, cv[0].vy, cv[1].vy, cv[2].vy); }
f32 _BezDeltaZ(const Vec3_t* cv, f32 t) { return _BezDerivative(t, cv[0].vz, cv[1].vz, cv[2].vz); }

// The quarter turn makes yaw 0 point along +y: a tangent of (0, 1) has an angle of a quarter turn,
// which leaves 0.
s32 BezGetYaw(const Vec3_t* cv, f32 t) {
  f32 dx = _BezDeltaX(cv, t), dy = _BezDeltaY(cv, t);
  // When P0 equals P1 the derivative at t = 0 is zero although the curve still leaves toward P2,
  // so P2 - P1 gives the direction.
  if (dx == 0.0f && dy == 0.0f) {
    dx = cv[2].vx - cv[1].vx;
    dy = cv[2].vy - cv[1].vy;
    if (dx == 0.0f && dy == 0.0f) return 0;
  }
  return MathArcTan2(dy, dx) - MATH_ANGLE_QUARTERTURN;
}

void BezGetOrient(const Vec3_t* cv, f32 t, Orient3_t* out) {
  f32 dx = _BezDeltaX(cv, t), dy = _BezDeltaY(cv, t), dz = _BezDeltaZ(cv, t);
  if (dx == 0.0f && dy == 0.0f && dz == 0.0f) {
    dx = cv[2].vx - cv[1].vx;
    dy = cv[2].vy - cv[1].vy;
    dz = cv[2].vz - cv[1].vz;
    // A segment shrunk to a point has no direction: face straight ahead
    // (yaw 0, level), as BezGetYaw answers for it.
    if (dx == 0.0f && dy == 0.0f && dz == 0.0f) dy = 1.0f;
  }
  out->vx = MathArcTan2(dz, dy);
  out->vy = 0;
  out->vz = MathArcTan2(dy, dx) - MATH_ANGLE_QUARTERTURN;
}

void BezTangentNormVec2(const Vec3_t* cv, f32 t, Vec2_t* out) {
  f32 dx = _BezDeltaX(cv, t), dy = _BezDeltaY(cv, t);
  // Normalising a zero vector gives no direction: take P2 - P1, then
  // straight ahead, as the heading does.
  if (dx == 0.0f && dy == 0.0f) {
    dx = cv[2].vx - cv[1].vx;
    dy = cv[2].vy - cv[1].vy;
    if (dx == 0.0f && dy == 0.0f) dy = 1.0f;
  }
  const Vec2_t d = {dx, dy};
  Vec2Normalize(out, &d);
}

namespace {
// The vectors, and the direction whose angle less a quarter turn is the yaw.
void BezVectorsAndDirection(const Vec3_t* cv, f32 t, Vec2_t* forward, Vec2_t* side, f32* dyOut, f32* dxOut) {
  f32 dx = _BezDeltaX(cv, t), dy = _BezDeltaY(cv, t);
  // A vanishing derivative takes the direction of P2 - P1, then straight ahead,
  // rather than normalising a zero vector.
  if (dx == 0.0f && dy == 0.0f) {
    dx = cv[2].vx - cv[1].vx;
    dy = cv[2].vy - cv[1].vy;
    if (dx == 0.0f && dy == 0.0f) dy = 1.0f;
  }
  const Vec2_t d = {dx, dy};
  // The side vector is forward turned a quarter turn clockwise: forward (0, 1) gives side (1, 0).
  // The direction handed back is not normalised, which does not matter to an arctangent.
  Vec2Normalize(forward, &d);
  *side = {forward->vy, -forward->vx};
  *dyOut = dy;
  *dxOut = dx;
}
}  // namespace

void BezGetYawAndVectors(const Vec3_t* cv, f32 t, s32* yaw, Vec2_t* forward, Vec2_t* side) {
  f32 dy = 0.0f, dx = 0.0f;
  BezVectorsAndDirection(cv, t, forward, side, &dy, &dx);
  *yaw = MathArcTan2(dy, dx) - MATH_ANGLE_QUARTERTURN;
}

// Finds t by false position: it keeps a bracket lo to hi and guesses t as if length grew evenly
// between them. For arc 30 on a segment of 100 the first guess is 0.3; if the length there is 34,
// hi becomes 0.3 and the next guess is 0.3 * 30 / 34, about 0.265. The result is not clamped, so
// arc should lie between 0 and the segment's length.
f32 BezTravel(const LineLocId_t* seg, f32 arc) {
  const LineLocId_t& p = *seg;
  f32 lo = 0.0f, hi = 1.0f;
  f32 lenHi = SegLen(p, p.segment), lenLo = 0.0f;
  if (!(lenHi > 0.0f)) return 0.0f;  // a segment of no length has nowhere to go
  f32 t = 0.0f;
  int moved = 0;  // 0 first pass, 1 lo moved, 2 hi moved
  for (int i = 0; i < 10; ++i) {
    // Just the end that moved is measured again. The first pass needs lo alone, since lenHi
    // already holds the full length.
    if (moved == 0 || moved == 1) {
      lenLo = Partial(p, p.segment, lo);
      if (lenLo < 0.0f) lenLo = 0.0f;
    } else {
      lenHi = Partial(p, p.segment, hi);
    }
    const f32 span = lenHi - lenLo;
    // Equal lengths at both ends would divide by 0, so t stays at lo.
    t = span != 0.0f ? lo + (hi - lo) * (arc - lenLo) / span : lo;
    const f32 err = Partial(p, p.segment, t) - arc;
    if (err > -0.1f && err < 0.1f) break;
    if (err <= 0.0f) {
      lo = t;
      moved = 1;
    } else {
      hi = t;
      moved = 2;
    }
  }
  return t;
}

// ---- Lines ------------------------------------------------------------------------------
void LineGetPos(const LineLocId_t* pos, Vec3_t* out) { *out = Eval(SegCVs(pos), pos->t); }
s32 LineGetYaw(const LineLocId_t* pos) { return BezGetYaw(SegCVs(pos), pos->t); }
void LineGetYawAndVectors(const LineLocId_t* pos, s32* yaw, Vec2_t* forward, Vec2_t* side) {
  BezGetYawAndVectors(SegCVs(pos), pos->t, yaw, forward, side);
}
void LineGetVectorsAndYawDirection(const LineLocId_t* pos, Vec2_t* forward, Vec2_t* side, f32* dy, f32* dx) {
  BezVectorsAndDirection(SegCVs(pos), pos->t, forward, side, dy, dx);
}

void LineTravel(const LineLocId_t* from, f32 distance, LineLocId_t* to, f32* travelled) {
  const s32 type = from->line.type;
  const u32 index = from->line.index;
  const u32 N = PtkGetNumLineSegs(type, index);
  const bool loops = PtkLineLoops(type, index) != 0;
  u32 s = from->segment;
  f32 t = from->t;
  if (travelled) *travelled = distance;
  // The end of one segment is the start of the next, so segment 3 at t 1 becomes segment 4 at t 0.
  // The last segment of an open line has no next one and keeps t 1. This also applies when the
  // distance is 0.
  if (t == 1.0f) {
    if (s + 1 < N) {
      ++s;
      t = 0.0f;
    } else if (loops) {
      s = 0;
      t = 0.0f;
    } else {
      s = N - 1;
      t = 1.0f;
    }
  }
  LineLocId_t r = *from;
  f32 partial = Partial(r, s, t);
  if (distance > 0.0f) {
    if (!loops) {
      const f32 toEnd = PtkGetLengthToEnd(type, index, s, t);
      // An open line is stopped here, before the walk, so the wrap to segment 0 below serves
      // closed lines.
      if (toEnd <= distance) {
        r.segment = u8(N - 1);
        r.t = 1.0f;
        if (travelled) *travelled = toEnd;
        *to = r;
        return;
      }
    }
    // With segments of 100 and a start at 80, a move of 150 uses up 20, then 100, and leaves arc
    // 30 in the third segment. The partial length is cleared on each crossing because the walk
    // then starts at the segment's beginning.
    f32 covered = 0.0f, rest = SegLen(r, s) - partial;
    bool moved = false;
    while (distance - covered > rest) {
      covered += rest;
      s = s + 1 < N ? s + 1 : 0;
      rest = SegLen(r, s);
      partial = 0.0f;
      moved = true;
    }
    const f32 arc = (distance - covered) + partial;
    r.segment = u8(s);
    f32 t2 = BezTravel(&r, arc);
    // BezTravel accepts an error of up to 0.1 ft, so a tiny move could come back at or behind its
    // start and repeated small steps would stall. Such a move advances t by distance over length
    // instead: 0.05 ft on a 100 ft segment adds 0.0005.
    if (!moved && t2 <= t + 0.0001f) {
      const f32 len = SegLen(r, s);
      t2 = len > 0.0f ? t + distance / len : 1.0f;
      if (t2 > 1.0f) t2 = 1.0f;
    }
    r.t = t2;
  } else if (distance == 0.0f) {
    r.segment = u8(s);
    r.t = t;
  } else {
    if (!loops) {
      const f32 fromStart = PtkGetLengthFromStart(type, index, s, t);
      if (fromStart + distance < 0.0f) {
        r.segment = 0;
        r.t = 0.0f;
        // The sign of the move is kept: a request of -50 from 30 ft along the line reports -30.
        if (travelled) *travelled = -fromStart;
        *to = r;
        return;
      }
    }
    // Going backward, the length left in the segment is the part behind the position. From 20 ft
    // into a segment, a move of -50 uses up 20 and enters the previous one; if that is 100 long,
    // arc is 100 - 30 = 70.
    f32 covered = 0.0f, rest = partial;
    bool moved = false;
    while (-distance - covered > rest) {
      covered += rest;
      s = s == 0 ? N - 1 : s - 1;
      rest = SegLen(r, s);
      moved = true;
    }
    const f32 arc = rest - (-distance - covered);
    r.segment = u8(s);
    f32 t2 = BezTravel(&r, arc);
    // Mirrors the forward case: distance is negative here, so the sum lowers t.
    if (!moved && t2 >= t - 0.0001f) {
      const f32 len = SegLen(r, s);
      t2 = len > 0.0f ? t + distance / len : 0.0f;
      if (t2 < 0.0f) t2 = 0.0f;
    }
    r.t = t2;
  }
  *to = r;
}

u32 LineTravelToPitRoadEdge(const LineLocId_t* from, LineLocId_t* to) {
  // The starting segment picks the direction: forward from segment 0, backward from any other.
  const f32 step = from->segment == 0 ? 1.0f : -1.0f;
  LineLocId_t at = *from;
  Vec3_t p;
  LineGetPos(&at, &p);
  Vec4_t p4 = {p.vx, p.vy, p.vz, 1.0f};
  PTrackLoc_t loc{};
  loc.kind = PTK_POLY_NONE;
  PtkBrutePointLoc(&p4, &loc);
  // A closed line may never reach pit road: stop after one line length.
  const u32 cap = u32(PtkGetLength(from->line.type, from->line.index)) + 2;
  for (u32 n = 0; PtkGetSurfType(&loc) != 3; ++n) {
    f32 travelled = 0.0f;
    LineTravel(&at, step, &at, &travelled);
    // LineTravel reports the requested distance unchanged unless an open end cuts it short, so an
    // exact comparison of floats works here.
    if (travelled != step || n >= cap) {
      *to = *from;
      return 0;
    }
    LineGetPos(&at, &p);
    p4 = {p.vx, p.vy, p.vz, 1.0f};
    PtkPointLoc(&p4, &loc);
  }
  *to = at;
  return 1;
}

// ---- Nearest point ------------------------------------------------------------------------
namespace {

// Takes the chord from t to t + 0.05 as the tangent and projects the position onto it. The
// distance s along the chord becomes a step in t: with a chord of 5 ft and s = 10 ft the step is
// 0.1. It ends when s is within a twelfth of a foot, and returns false, leaving the outputs
// unwritten, when 11 steps were not enough.
bool Newton(const Vec3_t& pos, const Vec3_t* cv, Vec4_t* point, f32* tOut, f32* offset) {
  f32 t = 0.5f, limit = 0.75f;
  int steps = 0;
  bool restarted = false;
  for (;;) {
    const Vec3_t P = Eval(cv, t), Q = Eval(cv, t + 0.05f);
    f32 dx = Q.vx - P.vx, dy = Q.vy - P.vy;
    const f32 ex = pos.vx - P.vx, ey = pos.vy - P.vy;
    f32 l = std::sqrt(dx * dx + dy * dy);
    if (l < 1e-12f) l = 0.5f;
    dx /= l;
    dy /= l;
    const f32 s = ex * dx + ey * dy;
    bool done = s >= -1.0f / 12.0f && s <= 1.0f / 12.0f;
    if (!done) {
      if (steps == 11) return false;
      f32 step = s / l * 0.05f;
      if (step > limit) step = limit;
      if (step < -limit) step = -limit;
      // The largest allowed step shrinks by a quarter each time, 0.75, then 0.5625, which damps
      // swings around the answer.
      limit *= 0.75f;
      ++steps;
      const f32 t2 = t + step;
      // The test looks at the current t, so one step may overshoot the segment before it is
      // caught. Running off an end the first time restarts the search from the opposite end with
      // fresh limits; the second time the end is accepted.
      if ((t2 < t && t <= 0.0f) || (t2 >= t && t >= 1.0f)) {
        if (!restarted) {
          restarted = true;
          t = t2 < t ? 1.0f : 0.0f;
          limit = 0.75f;
          steps = 0;
          continue;
        }
        done = true;
      } else {
        t = t2;
        continue;
      }
    }
    *point = {P.vx, P.vy, P.vz, 0.0f};
    if (t > 1.0f) {
      t = 1.0f;
      *point = {cv[2].vx, cv[2].vy, cv[2].vz, 0.0f};
    } else if (t < 0.0f) {
      t = 0.0f;
      *point = {cv[0].vx, cv[0].vy, cv[0].vz, 0.0f};
    }
    *tOut = t;
    *offset = ex * dy - ey * dx;
    return true;
  }
}

// Compares the distances to two points just either side of the middle and keeps the half on the
// nearer side. At least eight passes are made, so the bracket is down to 1/128 before the spacing
// of the two points may end the loop.
void Bisect(const Vec3_t& pos, const Vec3_t* cv, Vec4_t* point, f32* tOut, f32* offset) {
  constexpr f32 kTol = 0.041666668f;
  f32 lo = 0.0f, hi = 1.0f, mid = 0.5f;
  Vec3_t A{}, Z{};
  for (int pass = 1; pass <= 64; ++pass) {
    mid = (lo + hi) * 0.5f;
    f32 d = 0.1f * (hi - lo);
    if (d > 0.001f) d = 0.001f;
    A = Eval(cv, mid - d);
    Z = Eval(cv, mid + d);
    const f32 zx = Z.vx - A.vx, zy = Z.vy - A.vy;
    if (pass >= 8 && std::sqrt(zx * zx + zy * zy) <= kTol) break;
    const f32 da = (pos.vx - A.vx) * (pos.vx - A.vx) + (pos.vy - A.vy) * (pos.vy - A.vy);
    const f32 dz = (pos.vx - Z.vx) * (pos.vx - Z.vx) + (pos.vy - Z.vy) * (pos.vy - Z.vy);
    if (da >= dz)
      lo = mid;
    else
      hi = mid;
  }
  // Returns an end of the bracket rather than its middle, so a nearest point at a segment's end
  // gives exactly 0 or 1. The window test in LineNearestPoint relies on those exact values.
  const f32 t = mid <= 0.5f ? lo : hi;
  const Vec3_t B = Eval(cv, t);
  *point = {B.vx, B.vy, B.vz, 0.0f};
  *tOut = t;
  f32 dx = Z.vx - A.vx, dy = Z.vy - A.vy;
  const f32 l = std::sqrt(dx * dx + dy * dy);
  if (l > 0.0f) {
    dx /= l;
    dy /= l;
  }
  *offset = (pos.vx - B.vx) * dy - (pos.vy - B.vy) * dx;
}

}  // namespace

// The offset is positive to the right of the curve's direction: heading along +y, a position 2 ft
// toward +x gives 2.
f32 LLBezierNearestPoint(const Vec3_t* position, const Vec3_t* cv, const void*, Vec4_t* point, f32* t) {
  f32 offset = 0.0f;
  if (!Newton(*position, cv, point, t, &offset)) Bisect(*position, cv, point, t, &offset);
  return offset;
}

f32 LLBezierFindNearestPoint(const Vec3_t* position, const Vec3_t* cv, const void* reference, Vec4_t* point) {
  f32 t = 0.0f;
  LLBezierNearestPoint(position, cv, reference, point, &t);
  return t;
}

u32 LineNearestPoint(s32 type, u32 index, const Vec3_t* point, u8* segment, f32* t, s32 hint) {
  if (!PTrack_pHdr) return 0;
  const u32 N = PtkGetNumLineSegs(type, index);
  const bool loops = PtkLineLoops(type, index) != 0;
  auto search = [&](s32 first, s32 count, u8* bestSeg, f32* bestT) {
    f32 best = 1e30f;
    for (s32 k = 0; k < count; ++k) {
      s32 s = first + k;
      // The second modulo brings negative numbers into range: with 10 segments and hint 1 the
      // window starts at -1, which becomes 9. Open lines skip such numbers instead.
      if (loops) s = (s % s32(N) + s32(N)) % s32(N);
      if (s < 0 || s >= s32(N)) continue;
      Vec4_t p;
      f32 tt = 0.0f;
      LLBezierNearestPoint(point, PtkGetSegCVs(type, index, u32(s)), nullptr, &p, &tt);
      const f32 d = (p.vx - point->vx) * (p.vx - point->vx) + (p.vy - point->vy) * (p.vy - point->vy);
      // The strict test keeps the first of two equal distances, as at a joint shared by two
      // segments.
      if (d < best) {
        best = d;
        *bestSeg = u8(s);
        *bestT = tt;
      }
    }
  };
  // The window covers five segments, so on a line of five or fewer it would save nothing.
  if (hint >= 0 && N > 5) {
    u8 s = 0;
    f32 tt = 0.0f;
    search(hint - 2, 5, &s, &tt);
    // Inside the window, not at its edge: the window's answer stands.
    const s32 rel = loops ? ((s32(s) - (hint - 2)) % s32(N) + s32(N)) % s32(N) : s32(s) - (hint - 2);
    if (!((rel == 0 && tt <= 0.0f) || (rel == 4 && tt >= 1.0f))) {
      *segment = s;
      *t = tt;
      return 1;
    }
  }
  search(0, s32(N), segment, t);
  return 1;
}
