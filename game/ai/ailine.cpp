// AI lines: every car's nearest points on its lines (with a small per-car
// cache), which line switches are possible and when, routing towards a
// destination line, line changes and the fast-line choice.
//
// [SECTION] Records and cache
// [SECTION] Nearest point
// [SECTION] Switches
// [SECTION] Routing
// [SECTION] Queries
// [SECTION] Fast lines
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Source/Common/maths/fmodexact.h"
#include "game/ai/aicore.h"
#include "game/flow/gamemanager.h"
#include "game/race/racemonitor.h"
#include "game/world/car.h"
#include "game/world/line.h"
#include "game/world/physobj.h"
#include "game/world/ptrack.h"
#include "game/world/track.h"

namespace {
// ---- [SECTION] Records and cache ------------------------------------------------------
struct BezOpt_t {
  // One remembered answer: the nearest point found, the point it was asked for, and the place on
  // the curve. iSeg is -1 in an empty record. uStamp is the lookup count at the last use, so the
  // smallest stamp marks the record to give up first.
  f32 fNearX, fNearY, fQueryX, fQueryY, fT;
  s32 iSeg;
  u32 uType, uIndex, uStamp;
};
constexpr s32 kCacheCars = 44;
constexpr s32 kCachePerCar = 3;
BezOpt_t _AILine_aBezOpt[kCacheCars][kCachePerCar];
u32 _AILine_uBezOptLookupCounter = 0;
AILine_t* _AILine_pRecords = nullptr;
s32 _AILine_iNumRecords = 0;

// The switch table: row the line type the car is on, column the type it
// would switch to. 0 always, 1 never, 2 under conditions, 3 at the line's end.
constexpr u8 kSwitchRows[12][12] = {
    {0, 0, 0, 1, 1, 2, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1},
    {0, 0, 0, 1, 2, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 0, 0, 1, 1, 1, 1, 1, 2, 1, 2},
    {1, 1, 0, 1, 0, 1, 1, 1, 1, 2, 1, 2}, {1, 1, 1, 1, 1, 0, 1, 1, 1, 2, 1, 2},
    {1, 3, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1}, {1, 1, 3, 1, 1, 1, 1, 0, 1, 1, 1, 1},
    {3, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 2, 0},
    {1, 1, 1, 1, 1, 1, 3, 3, 3, 1, 0, 3}, {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 0, 1},
};
u8 _AILinePossibleToSwitch[PTK_NUM_LINE_TYPES][PTK_NUM_LINE_TYPES];

// Everything starts at never, so the types past the 12 listed ones can be neither left nor
// entered, except that type 18 may go over to type 8 at its end. Needs at least 19 line types.
void BuildSwitchTable() {
  for (auto& row : _AILinePossibleToSwitch)
    for (u8& v : row) v = 1;
  for (u32 r = 0; r < 12; ++r)
    for (u32 c = 0; c < 12; ++c) _AILinePossibleToSwitch[r][c] = kSwitchRows[r][c];
  _AILinePossibleToSwitch[18][8] = 3;
}

bool LineExists(s32 type, u32 index) {
  return PTrack_pHdr && type >= 0 && type < s32(PTK_NUM_LINE_TYPES) && index < PtkGetNumLines(type) &&
         PtkGetNumLineSegs(type, index) > 0;
}

// Inline: two calls a car a tick on the cached nearest-point step, where a
// call returned its vector through memory.
[[gnu::always_inline]] inline Vec3_t BezAt(const Vec3_t* cv, f32 t) {
  const f32 a = (1.0f - t) * (1.0f - t), b = 2.0f * t * (1.0f - t), c = t * t;
  return {cv[0].vx * a + cv[1].vx * b + cv[2].vx * c, cv[0].vy * a + cv[1].vy * b + cv[2].vy * c,
          cv[0].vz * a + cv[1].vz * b + cv[2].vz * c};
}

Vec4_t CarPos(const Car_t* car) {
  return car->pPhysObj ? car->pPhysObj->vPosition : Vec4_t{0.0f, 0.0f, 0.0f, 0.0f};
}

// The first of a line's segments whose first control point lies nearest
// (height five times over), the first such on ties; a NaN distance never
// wins, a NaN first one always does. Segment s starts 2 s control points on.
u32 NearestSegmentStart(const Vec3_t* cvs, u32 n, const Vec4_t* point) {
  static_assert(sizeof(Vec3_t) == 12, "control points packed as three floats");
  auto dist = [&](const Vec3_t* cv) {
    const f32 dx = cv->vx - point->vx, dy = cv->vy - point->vy, dz = (cv->vz - point->vz) * 5.0f;
    return dx * dx + dy * dy + dz * dz;
  };
  u32 j = 0, s = 1;
  f32 best = dist(cvs);
#if defined(__SSE2__)
  // Four segments a step, lane for lane the scalar operations; each lane keeps
  // its first strict minimum, then the lanes meet with ties to the earlier.
  if (n >= 9) {
    const __m128 px = _mm_set1_ps(point->vx), py = _mm_set1_ps(point->vy), pz = _mm_set1_ps(point->vz);
    const __m128 five = _mm_set1_ps(5.0f);
    __m128 lb = _mm_set1_ps(best);
    __m128i li = _mm_setzero_si128();
    __m128i idx = _mm_setr_epi32(1, 2, 3, 4);
    const __m128i four = _mm_set1_epi32(4);
    // Runs while four whole segments remain: with n = 12 it takes 1 to 4 and 5 to 8, and the
    // scalar loop below does 9, 10 and 11.
    for (; s + 4 <= n; s += 4) {
      // Each start point with the next point's x as a fourth lane (it lies
      // inside the line: segment s + 3 still has its middle point), turned
      // into x, y and z rows.
      const Vec3_t* c = cvs + 2 * s;
      const __m128 r0 = _mm_loadu_ps(&c[0].vx), r1 = _mm_loadu_ps(&c[2].vx);
      const __m128 r2 = _mm_loadu_ps(&c[4].vx), r3 = _mm_loadu_ps(&c[6].vx);
      const __m128 lo01 = _mm_unpacklo_ps(r0, r1), lo23 = _mm_unpacklo_ps(r2, r3);
      const __m128 x = _mm_movelh_ps(lo01, lo23), y = _mm_movehl_ps(lo23, lo01);
      const __m128 z = _mm_movelh_ps(_mm_unpackhi_ps(r0, r1), _mm_unpackhi_ps(r2, r3));
      const __m128 dx = _mm_sub_ps(x, px), dy = _mm_sub_ps(y, py), dz = _mm_mul_ps(_mm_sub_ps(z, pz), five);
      const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
      const __m128 lt = _mm_cmplt_ps(d2, lb);
      lb = _mm_or_ps(_mm_and_ps(lt, d2), _mm_andnot_ps(lt, lb));
      li = _mm_or_si128(_mm_and_si128(_mm_castps_si128(lt), idx), _mm_andnot_si128(_mm_castps_si128(lt), li));
      idx = _mm_add_epi32(idx, four);
    }
    alignas(16) f32 b[4];
    alignas(16) u32 i[4];
    _mm_store_ps(b, lb);
    _mm_store_si128(reinterpret_cast<__m128i*>(i), li);
    // The lanes run interleaved, so a tie needs the index test: if lane 1 holds segment 6 and lane
    // 3 segment 4 at the same distance, 6 is taken first and 4 then replaces it.
    for (s32 k = 0; k < 4; ++k)
      if (b[k] < best || (b[k] == best && i[k] < j)) best = b[k], j = i[k];
  }
#endif
  for (; s < n; ++s) {
    const f32 d2 = dist(cvs + 2 * s);
    if (d2 < best) best = d2, j = s;
  }
  return j;
}

LineId_t Id(s32 type, s32 index) { return LineId_t{type, u8(index)}; }
const LineId_t kNone{AI_LINE_NONE, 0};
}  // namespace

// Drops earlier records first, so it can be called again for another number of cars. With n of
// zero or less the switch table and the cache are still made ready, but both getters return null.
void AILineInit(s32 n) {
  AILineShutdown();
  BuildSwitchTable();
  AILineClearCache();
  if (n <= 0) return;
  _AILine_pRecords = new AILine_t[2 * n]();
  _AILine_iNumRecords = n;
}

void AILineShutdown() {
  delete[] _AILine_pRecords;
  _AILine_pRecords = nullptr;
  _AILine_iNumRecords = 0;
}

AILine_t* AILineGetReference(s32 i) {
  return i >= 0 && i < _AILine_iNumRecords ? &_AILine_pRecords[i] : nullptr;
}
AILine_t* AILineGetCurrent(s32 i) {
  return i >= 0 && i < _AILine_iNumRecords ? &_AILine_pRecords[_AILine_iNumRecords + i] : nullptr;
}

// Segment -1 is refused by the cheap step. Counter and stamps go back to 0 together, because old
// stamps would otherwise outrank new ones when a record to replace is chosen.
void AILineClearCache() {
  for (auto& car : _AILine_aBezOpt)
    for (BezOpt_t& r : car) r = BezOpt_t{0, 0, 0, 0, 0, -1, AI_LINE_NONE, 0, 0};
  _AILine_uBezOptLookupCounter = 0;
}
u32 AILineGetLookupCount() { return _AILine_uBezOptLookupCounter; }

// ---- [SECTION] Nearest point ------------------------------------------------------------
namespace {
// The nearest point but for the heading; its direction (dy, dx) goes out
// instead. False when the record is left as it was.
bool NearestPointAndDirection(s32 car, s32 lineType, s32 lineIndex, AILine_t* rec, const Vec4_t* point, f32* dy,
                              f32* dx) {
  if (!rec || !point) return false;
  // AI_LINE_NONE means the line the record already names. Another type renames the record before
  // the existence test, so after a failed call it can name the new line while its point is still
  // the old one.
  if (lineType != AI_LINE_NONE) {
    rec->loc.line.type = lineType;
    rec->loc.line.index = u8(lineIndex);
  }
  const s32 type = rec->loc.line.type;
  const u32 index = rec->loc.line.index;
  // A record naming no line of the loaded model keeps its old answer.
  if (!LineExists(type, index)) return false;
  const u32 N = PtkGetNumLineSegs(type, index);

  BezOpt_t* found = nullptr;
  if (car >= 0 && car < kCacheCars) {
    ++_AILine_uBezOptLookupCounter;
    // 49 is 7 squared: a remembered query serves only if it was made on the same line and less
    // than 7 ft from here, height left out. Of several, the nearest wins.
    f32 best = 49.0f;
    for (BezOpt_t& r : _AILine_aBezOpt[car]) {
      if (r.uType != u32(type) || r.uIndex != index) continue;
      const f32 dx = r.fQueryX - point->vx, dy = r.fQueryY - point->vy;
      const f32 d2 = dx * dx + dy * dy;
      if (d2 < best) {
        best = d2;
        found = &r;
      }
    }
    if (found) found->uStamp = _AILine_uBezOptLookupCounter;
  }

  bool done = false;
  Vec3_t nearest{};
  f32 inOut = 0.0f, t = 0.0f;
  u32 seg = 0;
  // Cheap step: slide along the cached segment.
  if (found && found->fT + 0.01f <= 1.0f && found->iSeg >= 0 && u32(found->iSeg) < N) {
    const Vec3_t* cv = PtkGetSegCVs(type, index, u32(found->iSeg));
    // The curve 0.01 further on gives the local direction and, by its distance, how many feet that
    // much t is worth. The test above made sure this point still lies on the segment.
    const Vec3_t P = BezAt(cv, found->fT + 0.01f);
    const f32 ex = P.vx - found->fNearX, ey = P.vy - found->fNearY;
    const f32 len = std::sqrt(ex * ex + ey * ey);
    if (len > 1e-12f) {
      const f32 ux = ex / len, uy = ey / len;
      const f32 d = (point->vx - found->fNearX) * ux + (point->vy - found->fNearY) * uy;
      if (d > -7.0f && d < 7.0f) {
        // Scales feet back into t: if 0.01 of t covered 2 ft and the car is 3 ft ahead, t grows by
        // 0.015. A result outside 0 to 1 means the car has left the segment, which is work for the
        // full search.
        const f32 t2 = found->fT + 0.01f * d / len;
        if (t2 >= 0.0f && t2 <= 1.0f) {
          t = t2;
          seg = u32(found->iSeg);
          nearest = BezAt(cv, t);
          // Positive to the right of the line's direction: heading along +x, a car 3 ft towards -y
          // gets +3. afLateral below points to the same side.
          inOut = (point->vx - nearest.vx) * uy + (point->vy - nearest.vy) * -ux;
          done = true;
        }
      }
    }
  }
  if (!done) {
    // Full search: the two segments around the nearest first control point.
    // Height counts five times over, so that where a road passes over itself
    // a car finds its own level (the deck is 28 ft up, control points lie
    // closer than 140 ft along a line), while along one level the heights of
    // neighbouring points differ too little to change the choice.
    // A line's segments share control points: segment s starts 2 s on.
    const u32 j = NearestSegmentStart(PtkGetSegCVs(type, index, 0), N, point);
    // The nearest point may lie on the segment that ends at start point j or on the one that
    // begins there. Segment 0 of a loop has the last segment before it; on an open line both
    // candidates are then segment 0.
    const u32 a = j > 0 ? j - 1 : (PtkLineLoops(type, index) ? N - 1 : 0);
    const u32 cand[2] = {a, j};
    const Vec3_t pos{point->vx, point->vy, point->vz};
    Vec4_t p[2];
    f32 tt[2], off[2];
    for (s32 k = 0; k < 2; ++k) off[k] = LLBezierNearestPoint(&pos, PtkGetSegCVs(type, index, cand[k]), nullptr, &p[k], &tt[k]);
    // A point strictly inside its curve is preferred to one at a curve's end. Distance decides
    // only when both or neither are inside, and a tie goes to segment j.
    const bool in0 = tt[0] > 0.0f && tt[0] < 1.0f, in1 = tt[1] > 0.0f && tt[1] < 1.0f;
    s32 pick;
    if (in0 && !in1) pick = 0;
    else if (in1 && !in0) pick = 1;
    else {
      auto d3 = [&](const Vec4_t& q) {
        const f32 dx = q.vx - pos.vx, dy = q.vy - pos.vy, dz = q.vz - pos.vz;
        return dx * dx + dy * dy + dz * dz;
      };
      pick = d3(p[0]) < d3(p[1]) ? 0 : 1;
    }
    nearest = {p[pick].vx, p[pick].vy, p[pick].vz};
    inOut = off[pick];
    t = tt[pick];
    seg = cand[pick];
  }
  if (car >= 0 && car < kCacheCars) {
    BezOpt_t* r = found;
    // No usable record: take the one with the smallest stamp. With stamps 7, 9 and 8 the first
    // goes; records not used yet hold 0 and go before the rest.
    if (!r) {
      r = &_AILine_aBezOpt[car][0];
      for (BezOpt_t& c : _AILine_aBezOpt[car])
        if (c.uStamp < r->uStamp) r = &c;
      // The new record counts as used now, so the next miss takes another one.
      r->uStamp = _AILine_uBezOptLookupCounter;
    }
    *r = BezOpt_t{nearest.vx, nearest.vy, point->vx, point->vy, t, s32(seg), u32(type), index, r->uStamp};
  }
  rec->loc.segment = u8(seg);
  rec->loc.t = t;
  rec->afPoint[0] = nearest.vx;
  rec->afPoint[1] = nearest.vy;
  rec->afPoint[2] = nearest.vz;
  rec->fOffset = inOut;
  rec->fInOut = PtkGetLineInOut(type, index, seg, t) + inOut;
  Vec2_t fwd{}, side{};
  LineGetVectorsAndYawDirection(&rec->loc, &fwd, &side, dy, dx);
  rec->afTangent[0] = fwd.vx;
  rec->afTangent[1] = fwd.vy;
  rec->afLateral[0] = fwd.vy;
  rec->afLateral[1] = -fwd.vx;
  return true;
}

// The nearest points of many records (each car's own), their headings four
// at a time: a record's heading is read by no other car's search.
struct HeadingBatch {
  AILine_t* recs[CAR_MAX];
  f32 dy[CAR_MAX + 3], dx[CAR_MAX + 3];
  s32 n = 0;
  void Add(s32 car, AILine_t* rec, const Vec4_t* point) {
    // The direction goes into slot n before it is known to be good. n moves only on success, so a
    // failed record's slot is written again by the next one and the three arrays stay in step.
    if (NearestPointAndDirection(car, AI_LINE_NONE, 0, rec, point, &dy[n], &dx[n])) recs[n++] = rec;
  }
  void Finish() {
    // Pads the last group of four with dy 0 and dx 1, which has a defined angle. With n = 5 the
    // second group reads entries 4 to 7, but only entry 4 gets a heading.
    for (s32 k = n; k < n + 3; ++k) dy[k] = 0.0f, dx[k] = 1.0f;
    for (s32 k = 0; k < n; k += 4) {
      AngleT yaw[4];
      MathArcTan2Vec4(yaw, &dy[k], &dx[k]);
      for (s32 j = 0; j < 4 && k + j < n; ++j) recs[k + j]->iHeading = yaw[j] - MATH_ANGLE_QUARTERTURN;
    }
  }
};
}  // namespace

void AILineCalcNearestPoint(s32 car, s32 lineType, s32 lineIndex, AILine_t* rec, const Vec4_t* point) {
  f32 dy = 0.0f, dx = 0.0f;
  if (NearestPointAndDirection(car, lineType, lineIndex, rec, point, &dy, &dx))
    rec->iHeading = MathArcTan2(dy, dx) - MATH_ANGLE_QUARTERTURN;
}

void AILineCalcNearestPointsOnCurrentLines() {
  if (!cars) return;
  const s32 n = GameGetNumCars();
  HeadingBatch batch;
  for (s32 i = 0; i < n && i < CAR_MAX; ++i) {
    Car_t* car = &cars[i];
    if (!RMOGetCarActive(i) || car->ai.iMotionModel == 1 || !car->ai.pCurLine || !car->pPhysObj) continue;
    const Vec4_t p = CarPos(car);
    batch.Add(i, car->ai.pCurLine, &p);
  }
  batch.Finish();
}

void AIUpdateCarPosition(Car_t* car) {
  if (!car || !car->ai.pRefLine || !car->pPhysObj) return;
  const Vec4_t p = CarPos(car);
  AILineCalcNearestPoint(car->iCarIndex, AI_LINE_NONE, 0, car->ai.pRefLine, &p);
}

void AILineCalcNearestPointsOnReferenceLines() {
  if (!cars) return;
  const s32 n = GameGetNumCars();
  HeadingBatch batch;
  for (s32 i = 0; i < n && i < CAR_MAX; ++i) {
    Car_t* car = &cars[i];
    if (!RMOGetCarActive(i) || !car->ai.pRefLine || !car->pPhysObj) continue;
    const Vec4_t p = CarPos(car);
    batch.Add(i, car->ai.pRefLine, &p);
  }
  batch.Finish();
}

// ---- [SECTION] Switches ---------------------------------------------------------------------
u8 AILineSwitchValue(s32 from, s32 to) {
  if (from < 0 || to < 0 || from >= s32(PTK_NUM_LINE_TYPES) || to >= s32(PTK_NUM_LINE_TYPES)) return 1;
  if (_AILinePossibleToSwitch[0][0] == 1 && _AILinePossibleToSwitch[0][1] == 1) BuildSwitchTable();
  return _AILinePossibleToSwitch[from][to];
}

u8 AILineIsCarAtEndOfLine(const Car_t* car) {
  if (!car || !car->ai.pCurLine) return 0;
  const LineLocId_t& l = car->ai.pCurLine->loc;
  if (!LineExists(l.line.type, l.line.index)) return 0;
  if (PtkLineLoops(l.line.type, l.line.index)) return 0;
  return l.segment + 1u == PtkGetNumLineSegs(l.line.type, l.line.index) && l.t >= 0.985f ? 1 : 0;
}

u8 AILineSwitchIsPossible(const Car_t* car, LineId_t next) {
  const LineLocId_t& cur = car->ai.pCurLine->loc;
  const u8 v = AILineSwitchValue(cur.line.type, next.type);
  // Codes 0, 1 and 3 are settled without looking the new line up, so a yes for 0 or 3 does not
  // prove that it exists.
  if (v == 0) return 1;
  if (v == 1) return 0;
  const bool atEnd = AILineIsCarAtEndOfLine(car) != 0;
  // At the end of the line a conditional switch is allowed too, without the distance tests; a code
  // 3 is refused anywhere else.
  if (v == 3 || atEnd) return atEnd ? 1 : 0;
  if (!LineExists(next.type, next.index)) return 0;
  // Lap distance from the car to the line's start, folded into half a lap either way: a start at
  // 0.02 seen from 0.97 gives -0.95, then +0.05, a little ahead.
  f32 dp = FmodExact(PtkGetSegStartLapPct(next.type, next.index, 0) - RMOGetLapPctComplete(car->iCarIndex), 1.0f);
  if (dp > 0.5f) dp -= 1.0f;
  else if (dp < -0.5f) dp += 1.0f;
  if (next.type == 9) {
    if (dp > 0.0f) return 0;
    return std::fabs(dp) < 3.0f * AI_Globals.fLaneFactor ? 1 : 0;
  }
  const Vec3_t* first = PtkGetFirstCV(next.type, next.index);
  const Vec4_t p = CarPos(car);
  const f32 dx = first->vx - p.vx, dy = first->vy - p.vy;
  const f32 dist = std::sqrt(dx * dx + dy * dy);
  f32 reach = CARGetSpeed(car) * 0.12222223f;
  reach = reach < 0.0f ? 6.25f : reach + 6.25f;
  const bool kinematic = car->ai.iMotionModel == 1;
  // Start already passed: a kinematic car may be as far off as its speed-dependent reach, the
  // others only 6.25. With the start still ahead a kinematic car may switch at once, while the
  // others must be within reach of it and close to their present line.
  if (dp <= 0.0f) return dist <= (kinematic ? reach : 6.25f) ? 1 : 0;
  if (kinematic) return 1;
  if (dist >= reach) return 0;
  return std::fabs(car->ai.pCurLine->fOffset) < 6.25f ? 1 : 0;
}

// ---- [SECTION] Routing ---------------------------------------------------------------------------
s32 AILineGetStallLineIndex(const LineId_t* pitEntry, s32 stall) {
  // Stall lines are numbered in blocks of 44. Types 4 and 5 stand for the first and second block;
  // another entry tells the block by its index: with two roads, index 3 gives 3 / 2 = 1, so stall
  // 6 becomes 50. From 88 up the answer is -1.
  if (pitEntry->type == 4) return stall;
  if (pitEntry->type == 5) return stall + 44;
  const s32 roads = s32(TrackGetNumPitRoads());
  const s32 v = stall + (roads > 0 ? pitEntry->index / roads : 0) * 44;
  return v >= 88 ? -1 : v;
}

namespace {
// The bypass line index of a stall line on a pit road.
s32 BypassIndexForStallLine(s32 stallLineIndex, s32 road) {
  return (road + (stallLineIndex / 44) * s32(TrackGetNumPitRoads())) % 256;
}
// x outside the bypass line's lap span, which may wrap past the start line.
u8 OutsideBypass(s32 lineIndex, s32 road, f32 x) {
  const u32 b = u32(s32(TrackGetNumPitRoads()) * (lineIndex / 44) + road);
  if (!LineExists(11, b)) return 0;
  const f32 s = PtkGetStartLapPct(11, b), e = PtkGetEndLapPct(11, b);
  // A start above the end means the span crosses the start line: from 0.95 to 0.05, 0.98 is inside
  // and 0.5 outside.
  const bool inside = s < e ? (x >= s && x <= e) : (x >= s || x <= e);
  return inside ? 0 : 1;
}
}  // namespace

u8 AILinePitToStopStartsBeforePitBypass(const LineId_t* pitToStall, s32 road) {
  if (!LineExists(pitToStall->type, pitToStall->index)) return 0;
  return OutsideBypass(pitToStall->index, road, PtkGetStartLapPct(pitToStall->type, pitToStall->index));
}
u8 AILineStopToPitEndsAfterPitBypass(const LineId_t* stallToPit, s32 road) {
  if (!LineExists(stallToPit->type, stallToPit->index)) return 0;
  return OutsideBypass(stallToPit->index, road, PtkGetEndLapPct(stallToPit->type, stallToPit->index));
}

// One hop only: the line to take next from c on the way to d, for stall s and pit road r. Callers
// ask again after each switch until d itself comes back. Whether the hop may be made now is left
// to AILineSwitchIsPossible.
LineId_t _AILineGetNext(LineId_t c, LineId_t d, s32 s, s32 r) {
  if (c.type == d.type && c.index == d.index) return d;
  const s32 P = s32(TrackGetNumPitRoads());
  const s32 L = s32(AI_Globals.uBypassLinesPerPitRoad);
  const s32 di = d.index;
  const s32 lastBypass = (L - 1) * P + r;
  // Pit entry towards a stall line: straight in when the stall line starts
  // before the bypass, else along the bypass (otherBypass).
  auto toStall = [&](s32 otherBypass, bool fallBack) -> LineId_t {
    if (AILinePitToStopStartsBeforePitBypass(&d, r)) {
      const s32 stall = AILineGetStallLineIndex(&c, s);
      // An entry whose block has no stall lines steps back one block: with two roads and stall 6,
      // index 4 gives 6 + 88, so -1, and the car moves over to entry 2.
      if (stall == -1 && fallBack) return Id(3, c.index - P);
      return Id(9, stall);
    }
    return Id(11, otherBypass);
  };
  switch (c.type) {
    case 1:
      if (d.type == 0 || d.type == 5) return Id(0, 0);
      if (d.type == 1) return Id(1, di);
      if (d.type == 2 || d.type == 4) return Id(2, 0);
      if (d.type == 3 || d.type == 6 || d.type == 7 || d.type == 8 || d.type == 11) return Id(3, r);
      if (d.type == 9 || d.type == 10) return Id(3, di >= 44 ? P + r : r);
      return kNone;
    case 0:
      if (d.type == 0) return Id(0, 0);
      if (d.type == 1) return Id(1, di);
      if (d.type == 2 || d.type == 4) return Id(2, 0);
      // The switch table forbids going straight from type 0 to type 3, so the way leads over type
      // 1; the same holds for type 2 below.
      if (d.type == 3) return Id(1, 0);
      if (d.type >= 5 && d.type <= 11) return Id(5, r);
      return kNone;
    case 2:
      if (d.type == 0 || d.type == 5) return Id(0, 0);
      if (d.type == 1) return Id(1, di);
      if (d.type == 3) return Id(1, 0);
      if (d.type == 4 || (d.type >= 6 && d.type <= 11)) return Id(4, r);
      return kNone;
    case 3:
      if (d.type == 3) return Id(3, di);
      if (d.type == 2) return Id(2, di);
      if (d.type == 9) return toStall(c.index, true);
      return Id(11, lastBypass);
    case 4:
      if (d.type == 2) return Id(2, di);
      if (d.type == 9) return toStall(r, false);
      return Id(11, r);
    case 5:
      if (d.type == 2) return Id(2, di);
      if (d.type == 9) return toStall(P + r, false);
      return Id(11, P + r);
    case 9:
      if (d.type == 11) return Id(11, BypassIndexForStallLine(c.index, r));
      return Id(10, s);
    case 10: {
      // When the exit line ends outside the bypass's span, the car goes straight to the line that
      // leads out; otherwise it first joins the bypass of its own block. Destinations from type 3
      // up take the last bypass either way.
      const bool after = AILineStopToPitEndsAfterPitBypass(&c, r) != 0;
      const s32 bypass = BypassIndexForStallLine(c.index, r);
      if (d.type == 0) return after ? Id(8, 0) : Id(11, bypass);
      if (d.type == 1) return after ? Id(6, bypass) : Id(11, bypass);
      if (d.type == 2) return after ? Id(7, 0) : Id(11, bypass);
      if (d.type >= 3) return Id(11, lastBypass);
      return kNone;
    }
    case 11:
      if (d.type == 0 || d.type == 8) return Id(8, r);
      if (d.type == 1 || d.type == 3 || d.type == 6) return Id(6, c.index);
      if (d.type == 2 || d.type == 7) return Id(7, r);
      return d;
    case 6: return Id(1, di);
    case 7: return Id(2, 0);
    case 8: return Id(0, 0);
    case 18: return Id(8, 0);
    default: return kNone;
  }
}

LineId_t AILineGetNextLine(const Car_t* car) {
  if (!car || !car->ai.pCurLine || car->ai.iLineType == AI_LINE_NONE) return kNone;
  const LineId_t cur = car->ai.pCurLine->loc.line;
  return _AILineGetNext(cur, Id(car->ai.iLineType, car->ai.uLineSubIndex), car->iPitStall, car->iPitRow);
}

void AILineSetCarOnLine(Car_t* car, s32 lineType, u8 lineIndex) {
  if (!car || !car->ai.pCurLine) return;
  const LineId_t cur = car->ai.pCurLine->loc.line;
  // A car already there keeps its record. Otherwise the record is renamed and recomputed first and
  // the target position after it. No switch rule is checked here; that is the caller's part.
  if (cur.type == lineType && cur.index == lineIndex) return;
  const Vec4_t p = CarPos(car);
  AILineCalcNearestPoint(car->iCarIndex, lineType, lineIndex, car->ai.pCurLine, &p);
  AICarCalcTargetBezierPos(car);
}

u8 AILineAttemptLineChange(Car_t* car, s32 type, u8 index) {
  if (!car || !car->ai.pCurLine) return 0;
  const LineId_t cur = car->ai.pCurLine->loc.line;
  if (cur.type == type && cur.index == index) return 0;
  // The destination is stored before the route is asked for, because AILineGetNextLine reads it
  // from the car. It stays after a refusal or a hop to a line on the way, so later calls can go on
  // from there.
  car->ai.iLineType = type;
  car->ai.uLineSubIndex = index;
  const LineId_t next = AILineGetNextLine(car);
  if (next.type == AI_LINE_NONE) return 0;
  if (!AILineSwitchIsPossible(car, next)) return 0;
  AILineSetCarOnLine(car, next.type, next.index);
  // Returns 1 only on arrival, when the destination is cleared. A hop to a line on the way returns
  // 0, though the car has changed lines.
  if (next.type == type && next.index == index) {
    car->ai.iLineType = AI_LINE_NONE;
    car->ai.uLineSubIndex = 0;
    return 1;
  }
  return 0;
}

// ---- [SECTION] Queries ------------------------------------------------------------------------------
u8 AILineIsCarOnLine(s32 car, f32 maxInOut, f32 maxDegrees) {
  const Car_t* c = CarGetByIndex(car);
  if (!c || !c->ai.pCurLine || !c->pPhysObj) return 0;
  // The factor is 360 / 2^24: a difference of 2^22 units comes out as 90 degrees.
  const f32 deg = f32(MathAngleDiff(c->pPhysObj->oAngles.vz, c->ai.pCurLine->iHeading)) * 2.1457672e-05f;
  return std::fabs(c->ai.pCurLine->fOffset) < maxInOut && deg < maxDegrees ? 1 : 0;
}

f32 AILineGetOptimalSpeed(const LineLocId_t* loc) {
  return AISpeedsGet(loc->line.type, loc->line.index, loc->segment, loc->t) * AI_MPH_TO_FTPS;
}

s32 AILineGetPitRoadIndexFromCurLine(const Car_t* car) {
  if (!car || !car->ai.pCurLine) return 0;
  const LineId_t l = car->ai.pCurLine->loc.line;
  const s32 roads = s32(TrackGetNumPitRoads());
  switch (l.type) {
    // For these types the index is the pit road itself. Types 3, 6 and 11 count the roads within
    // blocks, so with two roads index 5 is road 1. Stall lines drop their block first: 50 becomes
    // 6, road 0 if the first row has more than 6 pits.
    case 4:
    case 5:
    case 7:
    case 8: return l.index;
    case 3:
    case 6:
    case 11: return roads > 0 ? l.index % roads : 0;
    case 9:
    case 10: return (l.index % 44) >= TrackNumPitsOnFirstRow() ? 1 : 0;
    default: return 0;
  }
}

// ---- [SECTION] Fast lines ---------------------------------------------------------------------------
s32 AISSelectFastLine(const Car_t* car) {
  const s32 N = s32(AI_Globals.uNumFastLanes);
  const s32 i = car->iCarIndex;
  if (RMOGetCarIsOnRoad(i)) {
    const s32 in = s32(RMOTrafficGetNumInsideFlankers(i)), out = s32(RMOTrafficGetNumOutsideFlankers(i));
    // Lanes are numbered by how many run abreast: 0 for one, 1 and 2 for two, 3 to 5 for three,
    // inside first. n is the cars side by side, capped at N, and k this car's place among them.
    // With one flanker each side and N = 3, n is 3 and k is 1, which gives 3 + 1 = 4, the middle.
    s32 n = in + out + 1;
    if (n > N) n = N;
    s32 k = s32(f32(n) * f32(in) / f32(in + out + 1) + 0.5f);
    if (k > N - 1) k = N - 1;
    return n * (n - 1) / 2 + k;
  }
  // Off the road the side decides: the innermost or outermost of N lanes, 3 or 5 when N is 3.
  // Exactly 0, or no reference line, gives lane 0.
  const f32 off = car->ai.pRefLine ? car->ai.pRefLine->fInOut : 0.0f;
  if (off < 0.0f) return N * (N - 1) / 2;
  if (off > 0.0f) return N * (N - 1) / 2 + N - 1;
  return 0;
}

s32 AISSelectFastLineForPitting(const Car_t* car) {
  const bool three = AI_Globals.uNumFastLanes == 3;
  if (TrackPitRowHasInsidePits(u32(car->iPitRow))) return three ? 3 : 1;
  return three ? 5 : 2;
}

namespace {
// Two groups run together, {0, 1, 3} and {2, 4}. Lane 5 is in neither, so it gives 0 even against
// itself.
u8 RuleT1(s32 a, s32 b) {
  if (a == 0 || a == 1 || a == 3) return b == 0 || b == 1 || b == 3;
  if (a == 2 || a == 4) return b == 2 || b == 4;
  return 0;
}
// The mirror image: {0, 2, 5} and {1, 4}, with lane 3 left out.
u8 RuleT2(s32 a, s32 b) {
  if (a == 0 || a == 2 || a == 5) return b == 0 || b == 2 || b == 5;
  if (a == 1 || a == 4) return b == 1 || b == 4;
  return 0;
}
}  // namespace

u8 AILDoFastLinesMergeInTurn(s32 kind, s32 a, s32 b) {
  if (kind == 1) return RuleT1(a, b);
  if (kind == 2) return RuleT2(a, b);
  return 0;
}

u8 AILDoFastLinesMerge(const PtkTrackSectionInfo_t* info, s32 a, s32 b) {
  if (info->section == 1) return RuleT1(a, b);
  if (info->section == 2) return RuleT2(a, b);
  // A section 0 borrows its rule from the section that follows: 5 gives the rule of section 1, 3
  // that of section 2, anything else no merging.
  if (info->section == 0 && info->nextSection == 5) return RuleT1(a, b);
  if (info->section == 0 && info->nextSection == 3) return RuleT2(a, b);
  return 0;
}
