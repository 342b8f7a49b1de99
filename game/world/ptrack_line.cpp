// AI lines of the track model: counts, control points, lengths, lap
// fractions, lateral in-outs, range lists (sections, sound sections, braking
// nodes), start positions and the shadow curves' lengths.
#include <cmath>
#include <cstring>

#include "Source/Common/maths/fmodexact.h"
#include "game/ai/ai.h"
#include "game/race/racemonitor.h"
#include "game/world/car.h"
#include "game/world/ptrack_local.h"
#include "game/world/ptrack_query.h"
#include "game/world/track.h"

namespace {

const PtkLine_t& Line(s32 type, u32 index) { return PTrack_pHdr->lines[PTrack_pHdr->firstLine[type] + index]; }
u32 Seg(const PtkLine_t& l, u32 segment) { return l.firstSeg + segment; }
// Per-boundary arrays hold segments + 1 entries per line.
u32 Boundary(const PtkLine_t& l, u32 i) { return l.firstSeg + l.ordinal + i; }

f32 Partial(const PtkLine_t& l, u32 segment, f32 t) {
  const ptrack_t& m = *PTrack_pHdr;
  const f32* a = &m.poly[3 * Seg(l, segment)];
  f32 v = a[0] * t * t * t + a[1] * t * t + a[2] * t;
  const f32 len = m.segLen[Seg(l, segment)];
  if (v < 0.0f) v = 0.0f;
  if (v > len) v = len;
  return v;
}

f32 FromStart(const PtkLine_t& l, u32 segment, f32 t) {
  const f32 before = segment == 0 ? 0.0f : PTrack_pHdr->cumLen[Seg(l, segment - 1)];
  return before + Partial(l, segment, t);
}

// Between samples k and k + 1 of a segment, u of the way: the tables of a
// line share one sample position.
f32 InOutSample(const PtkLine_t& l, u32 table, u32 segment, s32 k, f32 u) {
  const s16* T = PTrack_pHdr->inOut[table].data() + 7 * l.firstSeg + l.ordinal;
  const f32 s0 = T[7 * segment + u32(k)], s1 = T[7 * segment + u32(k) + 1];
  return (s0 + (s1 - s0) * u) / 12.0f;
}

// Samples table k of a line: 7 per segment plus the line's final one.
f32 InOut(const PtkLine_t& l, u32 table, u32 segment, f32 t) {
  // A bad location (a NaN parameter, a segment past the line) reads the
  // line's first sample rather than memory beyond the table.
  if (l.numSegs == 0) return 0.0f;
  if (!(t >= 0.0f)) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  if (segment >= l.numSegs) segment = l.numSegs - 1u;
  const s32 k = s32(t * 6.9999995f);
  const f32 u = FmodExact(t, 0.14285715f) * 6.9999995f;
  return InOutSample(l, table, segment, k, u);
}

// The range record of a list holding pos, null for an empty list.
const PtkRange_t* RangeAt(const PtkLine_t& l, u32 list, f32 pos) {
  if (l.numRanges[list] == 0) return nullptr;
  const ptrack_t& m = *PTrack_pHdr;
  const u32 first = l.firstRange[list];
  u32 at = first;
  while (pos >= m.ranges[at].end) {
    at = m.ranges[at].next;
    if (at == first) break;
  }
  return &m.ranges[at];
}

const PtkLine_t& Ref() { return Line(0, 0); }

}  // namespace

const Vec3_t* PtkGetFirstCV(s32 type, u32 index) { return &PTrack_pHdr->cvs[Line(type, index).firstCV]; }
const Vec3_t* PtkGetFirstSegCVs(s32 type, u32 index) { return PtkGetFirstCV(type, index); }
const Vec3_t* PtkGetLastCV(s32 type, u32 index) {
  const PtkLine_t& l = Line(type, index);
  return &PTrack_pHdr->cvs[l.firstCV + 2u * l.numSegs];
}
const Vec3_t* PtkGetLastSegCVs(s32 type, u32 index) {
  const PtkLine_t& l = Line(type, index);
  return &PTrack_pHdr->cvs[l.firstCV + 2u * l.numSegs - 2];
}
const Vec4_t* PtkGetSegCoeffs(s32 type, u32 index, u32 segment) {
  return &PTrack_pHdr->coeff[4 * Seg(Line(type, index), segment)];
}
const Vec3_t* PtkGetFastLineControlPointArray() { return PtkGetFirstCV(1, 0); }
u32 PtkGetNumFastLineBezierSegments() { return PtkGetNumLineSegs(1, 0); }

f32 PtkGetFractSegLength(s32 type, u32 index, u32 segment, f32 t) {
  const f32 len = PtkGetSegLength(type, index, segment);
  return len > 0.0f ? PtkGetPartialSegLength(type, index, segment, t) / len : 0.0f;
}
f32 PtkGetLength(s32 type, u32 index) {
  const PtkLine_t& l = Line(type, index);
  return PTrack_pHdr->cumLen[Seg(l, l.numSegs - 1u)];
}
f32 PtkGetLengthFromStart(s32 type, u32 index, u32 segment, f32 t) { return FromStart(Line(type, index), segment, t); }
f32 PtkGetLengthToEnd(s32 type, u32 index, u32 segment, f32 t) {
  return PtkGetLength(type, index) - FromStart(Line(type, index), segment, t);
}
f32 PtkGetTrackLength() { return PtkGetLength(0, 0); }
f32 PtkGetStartLapPct(s32 type, u32 index) { return PTrack_pHdr->lapFrac[Boundary(Line(type, index), 0)]; }
f32 PtkGetEndLapPct(s32 type, u32 index) {
  const PtkLine_t& l = Line(type, index);
  return PTrack_pHdr->lapFrac[Boundary(l, l.numSegs)];
}
f32 PtkGetSegStartLapPct(s32 type, u32 index, u32 segment) {
  return PTrack_pHdr->lapFrac[Boundary(Line(type, index), segment)];
}
u32 PtkLineLoops(s32 type, u32 index) { return PtkGetStartLapPct(type, index) == PtkGetEndLapPct(type, index) ? 1 : 0; }

f32 PtkGetLapPos(s32 segment, f32 t) {
  // No track loaded (a race group started without one): the start of the lap.
  if (segment < 0 || !PTrack_pHdr) return 0.0f;
  const PtkLine_t& l = Ref();
  const f32 p0 = PTrack_pHdr->lapFrac[Boundary(l, u32(segment))];
  f32 p1 = PTrack_pHdr->lapFrac[Boundary(l, u32(segment) + 1)];
  const f32 f = PtkGetFractSegLength(0, 0, u32(segment), t);
  f32 r;
  if (p1 >= p0) {
    if (p1 == 0.0f) p1 = 1.0f;
    r = p0 + (p1 - p0) * f;
  } else if (p1 == 0.0f) {
    r = p0 + (1.0f - p0) * f;
  } else {
    const f32 span = (1.0f - p0) + p1;
    const f32 c = (1.0f - p0) / span;
    r = f <= c ? p0 + span * f : (f - c) * span;
  }
  if (r < 0.0f) r = 0.0f;
  if (r >= 1.0f) r = 0.0f;
  return r;
}

f32 PtkGetLineInOut(s32 type, u32 index, u32 segment, f32 t) { return InOut(Line(type, index), 0, segment, t); }
f32 PtkGetInsideAICurbInOutRelativeToLine(s32 type, u32 index, u32 segment, f32 t) {
  return InOut(Line(type, index), 1, segment, t);
}
f32 PtkGetOutsideAICurbInOutRelativeToLine(s32 type, u32 index, u32 segment, f32 t) {
  return InOut(Line(type, index), 2, segment, t);
}
f32 PtkGetInsideApronInOutRelativeToLine(s32 type, u32 index, u32 segment, f32 t) {
  return InOut(Line(type, index), 3, segment, t);
}
f32 PtkGetOutsideApronInOutRelativeToLine(s32 type, u32 index, u32 segment, f32 t) {
  return InOut(Line(type, index), 4, segment, t);
}
f32 PtkGetInsideAICurbInOut(u32 segment, f32 t) { return InOut(Ref(), 1, segment, t); }
f32 PtkGetOutsideAICurbInOut(u32 segment, f32 t) { return InOut(Ref(), 2, segment, t); }
f32 PtkGetInsideWallInOut(u32 segment, f32 t) { return InOut(Ref(), 5, segment, t); }
f32 PtkGetOutsideWallInOut(u32 segment, f32 t) { return InOut(Ref(), 6, segment, t); }

void PtkGetTrackSectionInfo(const LineLocId_t* pos, PtkTrackSectionInfo_t* info) {
  const PtkLine_t& l = Line(pos->line.type, pos->line.index);
  const PtkRange_t* r = RangeAt(l, 6, f32(pos->segment) + pos->t);
  if (!r) return;
  const ptrack_t& m = *PTrack_pHdr;
  info->section = r->value;
  info->nextSection = m.ranges[r->next].value;
  const f32 d1 = FromStart(l, pos->segment, pos->t);
  // An end exactly on the line's end is the end of its last segment.
  u32 endSeg = u32(r->end);
  f32 endT = r->end - f32(endSeg);
  if (endSeg >= l.numSegs) {
    endSeg = l.numSegs - 1u;
    endT = 1.0f;
  }
  const f32 d2 = FromStart(l, endSeg, endT);
  info->distance = d2 > d1 ? d2 - d1 : d2 + (PtkGetLength(pos->line.type, pos->line.index) - d1);
}

s32 PtkGetSoundSection(s32 type, u32 index, u32 segment, f32 t) {
  const PtkRange_t* r = RangeAt(Line(type, index), 4, f32(segment) + t);
  return r ? r->value : -1;
}

s32 PtkGetIBLNode(u32 segment, f32 t) {
  if (PTrack_pHdr->numLines[1] == 0) return 2;
  const PtkRange_t* r = RangeAt(Line(1, 0), 10, f32(segment) + t);
  return r ? r->value : 2;
}

bool PtkGetInitPos(u32 entry, u32 table, u32 width, PtkStartPos_t* out) {
  if (table >= PTK_NUM_INITPOS_TYPES) return false;
  const auto& list = PTrack_pHdr->startPos[table];
  if (table == 3 && width == 1) entry += 86;
  if (TrackIsClockwise() && table <= 5 && width != 1) {
    // Columns swap on clockwise tracks; a last entry without a partner keeps
    // its own place rather than reading past the table.
    const u32 swapped = (entry & 1) ? entry - 1 : entry + 1;
    if (swapped < list.size()) entry = swapped;
  }
  if (entry >= list.size()) return false;
  *out = list[entry];
  return true;
}

// ---- a car's reference in-outs ------------------------------------------------------------
void PtkGetAIReferenceInOuts(Car_t* car) {
  // The AI keeps the car's point on the reference line; without it (or a
  // model) there is nothing to sample.
  if (!PTrack_pHdr || !car || !car->ai.pRefLine || PTrack_pHdr->numLines[0] == 0) return;
  const LineLocId_t& at = car->ai.pRefLine->loc;
  const PtkLine_t& l = Ref();
  if (at.segment >= l.numSegs) return;
  const f32 t = at.t > 0.0f ? (at.t < 1.0f ? at.t : 1.0f) : 0.0f;
  // Six tables at one place: the sample position is worked out once.
  const s32 k = s32(t * 6.9999995f);
  const f32 u = FmodExact(t, 0.14285715f) * 6.9999995f;
  RMOSetCarInnerCurbInOut(car->iCarIndex, InOutSample(l, 1, at.segment, k, u));
  RMOSetCarOuterCurbInOut(car->iCarIndex, InOutSample(l, 2, at.segment, k, u));
  for (u32 i = 0; i < 4; ++i) car->ai.afRefInOuts[i] = InOutSample(l, 3 + i, at.segment, k, u);
}

// ---- shadow curves ---------------------------------------------------------------------
namespace {
const PtkShadowCurve_t* ShadowCurve(const PtkShadowChunk_t* chunk, u32 curve) {
  return chunk && curve < chunk->curves.size() ? &chunk->curves[curve] : nullptr;
}
}  // namespace

f32 PtkShadowGetPartialSegLength(const PtkShadowChunk_t* chunk, u32 curve, u32 segment, f32 t) {
  const PtkShadowCurve_t* c = ShadowCurve(chunk, curve);
  if (!c || segment >= c->numSegs) return 0.0f;
  const u32 at = c->firstPoly + 3 * segment;
  if (at + 3 > chunk->poly.size()) return 0.0f;
  const f32* a = &chunk->poly[at];
  return a[0] * t * t * t + a[1] * t * t + a[2] * t;
}

f32 PtkShadowGetLengthFromStart(const PtkShadowChunk_t* chunk, u32 curve, f32 position) {
  const PtkShadowCurve_t* c = ShadowCurve(chunk, curve);
  if (!c || c->numSegs == 0) return 0.0f;
  // A position past either end reads the end it passed.
  if (!(position > 0.0f)) position = 0.0f;
  if (position > f32(c->numSegs)) position = f32(c->numSegs);
  const f32 whole = std::floor(position);
  const u32 segment = u32(whole);
  f32 before = 0.0f;
  if (segment > 0) {
    const u32 at = c->firstCum + segment - 1;
    if (at >= chunk->cumLen.size()) return 0.0f;
    before = chunk->cumLen[at];
  }
  return before + PtkShadowGetPartialSegLength(chunk, curve, segment, position - whole);
}

const Vec4_t* PtkGetShadowSegCoeffs(const PtkShadowChunk_t* chunk, u32 curve, u32 segment) {
  const PtkShadowCurve_t* c = ShadowCurve(chunk, curve);
  if (!c || segment >= c->numSegs) return nullptr;
  const u32 at = c->firstCoeff + 4 * segment;
  return at + 4 <= chunk->coeff.size() ? &chunk->coeff[at] : nullptr;
}
