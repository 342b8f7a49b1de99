// Queries on the loaded track model: where a point lies, what is under it,
// the nearest wall, the AI lines' tables, lap position, start positions and
// slice visibility. All need a loaded model (PTrack_pHdr).
#pragma once
#include "game/world/ptrack.h"

// ---- [SECTION] Point location ------------------------------------------------
// Updates loc in place from its previous answer: slice, kind (0, 1, 2, or 3
// off the track) and index. A location of kind 3 or 8 or without a slice
// starts from scratch.
void PtkPointLoc(const Vec4_t* point, PTrackLoc_t* loc);
// The same answer found without the previous one.
void PtkBrutePointLoc(const Vec4_t* point, PTrackLoc_t* loc);
// 1 and the index of the triangle of the list holding the point, trying the
// guess and up to three neighbours ahead and behind; 0 otherwise.
u32 _FindTriByGoodGuess(u32 guess, const Vec4_t* point, const PtkTri_t* tris, u32 count, u32* index);

// ---- [SECTION] Surfaces and walls --------------------------------------------
struct PtkSurfInfo_t {
  Vec4_t normal;  // fourth component 0
  f32 altitude;
  u32 surface;
};

// Height of the location's ground plane at (x, y); 0 off the track or for a
// location that names no triangle.
f32 PtkGetAlt(const PTrackLoc_t* loc, const Vec4_t* point);
void PtkGetNormal(const PTrackLoc_t* loc, Vec3_t* normal);
void PtkGetPlaneEqn(const PTrackLoc_t* loc, Vec4_t* plane);
u32 PtkGetSurfType(const PTrackLoc_t* loc);
void PtkGetSurfaceInfo(const Vec4_t* point, PTrackLoc_t* loc, PtkSurfInfo_t* info, u32 locate);
f32 PtkNormalDist(const Vec4_t* point, const PTrackLoc_t* loc);
f32 _PtkNormalDistance(const Vec4_t* point, const f32* plane);
void PtkProjectPointToPlane(Vec3_t* point, const Vec4_t* plane);
// The nearest wall quad in the point's slice, as a wall location (kind 8,
// index -1 when the slice has none).
void PtkGetWall(const Vec4_t* point, PTrackLoc_t* loc);
// The nearest of the ground triangle's near walls; the full search without them.
void PtkGetWallQuick(const Vec4_t* point, PTrackLoc_t* wall, const PTrackLoc_t* ground);
PtkQuad_t* PtkGetWallQuadFromLoc(const PTrackLoc_t* loc);
PtkQuad_t* _PtkFetchWallQuad(const PtkSlice_t* slice, u32 index, u32 surface);
PtkQuad_t* PtkGetAdjHeadQuad(const PtkQuad_t* quad);
PtkQuad_t* PtkGetAdjTailQuad(const PtkQuad_t* quad);
// Squared plan distance from a point to a quad's base edge.
f32 PtkWallBaseDist2(const Vec4_t* point, const PtkQuad_t* quad);

// ---- [SECTION] AI lines ----------------------------------------------------------
enum PtkAILineT : s32 { PTK_AILINE_ALL = 19 };
struct LineId_t {
  s32 type;  // PtkAILineT
  u8 index;
};
struct LineLocId_t {
  LineId_t line;
  u8 segment;
  f32 t;
};
// The same fields where only one segment is concerned.
using LineSegId_t = LineLocId_t;
struct PtkTrackSectionInfo_t {
  s32 section;
  s32 nextSection;
  f32 distance;
};

// The line look-ups the AI makes per car per tick are inline.
inline const PtkLine_t& PtkLineRecord(s32 type, u32 index) {
  return PTrack_pHdr->lines[PTrack_pHdr->firstLine[type] + index];
}
inline u32 PtkGetNumLines(s32 type) {
  if (type == PTK_AILINE_ALL) return u32(PTrack_pHdr->lines.size());
  return PTrack_pHdr->numLines[type];
}
inline u32 PtkGetNumLineSegs(s32 type, u32 index) { return PtkLineRecord(type, index).numSegs; }
const Vec3_t* PtkGetFirstCV(s32 type, u32 index);
const Vec3_t* PtkGetFirstSegCVs(s32 type, u32 index);
const Vec3_t* PtkGetLastCV(s32 type, u32 index);
const Vec3_t* PtkGetLastSegCVs(s32 type, u32 index);
inline const Vec3_t* PtkGetSegCVs(s32 type, u32 index, u32 segment) {
  return &PTrack_pHdr->cvs[PtkLineRecord(type, index).firstCV + 2 * segment];
}
const Vec4_t* PtkGetSegCoeffs(s32 type, u32 index, u32 segment);
const Vec3_t* PtkGetFastLineControlPointArray();
u32 PtkGetNumFastLineBezierSegments();
inline f32 PtkGetSegLength(s32 type, u32 index, u32 segment) {
  return PTrack_pHdr->segLen[PtkLineRecord(type, index).firstSeg + segment];
}
// The arc length from the segment's start to t, from its cubic, within 0..length.
inline f32 PtkGetPartialSegLength(s32 type, u32 index, u32 segment, f32 t) {
  const ptrack_t& m = *PTrack_pHdr;
  const u32 seg = PtkLineRecord(type, index).firstSeg + segment;
  const f32* a = &m.poly[3 * seg];
  f32 v = a[0] * t * t * t + a[1] * t * t + a[2] * t;
  const f32 len = m.segLen[seg];
  if (v < 0.0f) v = 0.0f;
  if (v > len) v = len;
  return v;
}
f32 PtkGetFractSegLength(s32 type, u32 index, u32 segment, f32 t);
f32 PtkGetLength(s32 type, u32 index);
f32 PtkGetLengthFromStart(s32 type, u32 index, u32 segment, f32 t);
f32 PtkGetLengthToEnd(s32 type, u32 index, u32 segment, f32 t);
f32 PtkGetTrackLength();
f32 PtkGetStartLapPct(s32 type, u32 index);
f32 PtkGetEndLapPct(s32 type, u32 index);
f32 PtkGetSegStartLapPct(s32 type, u32 index, u32 segment);
u32 PtkLineLoops(s32 type, u32 index);
f32 PtkGetLapPos(s32 segment, f32 t);

f32 PtkGetLineInOut(s32 type, u32 index, u32 segment, f32 t);
f32 PtkGetInsideAICurbInOutRelativeToLine(s32 type, u32 index, u32 segment, f32 t);
f32 PtkGetOutsideAICurbInOutRelativeToLine(s32 type, u32 index, u32 segment, f32 t);
f32 PtkGetInsideApronInOutRelativeToLine(s32 type, u32 index, u32 segment, f32 t);
f32 PtkGetOutsideApronInOutRelativeToLine(s32 type, u32 index, u32 segment, f32 t);
f32 PtkGetInsideAICurbInOut(u32 segment, f32 t);
f32 PtkGetOutsideAICurbInOut(u32 segment, f32 t);
f32 PtkGetInsideWallInOut(u32 segment, f32 t);
f32 PtkGetOutsideWallInOut(u32 segment, f32 t);

void PtkGetTrackSectionInfo(const LineLocId_t* pos, PtkTrackSectionInfo_t* info);
s32 PtkGetSoundSection(s32 type, u32 index, u32 segment, f32 t);
s32 PtkGetIBLNode(u32 segment, f32 t);

// Copies a start position; false (out untouched) when the entry is not in
// the table.
bool PtkGetInitPos(u32 entry, u32 table, u32 width, PtkStartPos_t* out);

// ---- [SECTION] Slice visibility ---------------------------------------------------
// What the renderer answers for one viewport: how many there are, and whether
// a box survives clipping with the mean view depth of its corners.
struct PtkVisClipper_t {
  u32 (*NumViews)();
  bool (*ClipBox)(u32 view, const Vec4_t box[2], f32* meanDepth);
};
// The renderer registers its clipper; null leaves every slice fully visible.
void PtkSetVisClipper(const PtkVisClipper_t* clipper);
void _PtkInitSliceVis();
void _PtkShutdownSliceVis();
void PtkUpdateSliceVisInfo();
// 0 fully visible, 1 partly, 2 not visible.
u32 PtkIsSliceVisible(const PtkSlice_t* slice);
// The box of a slice (min, max), for the renderer and tests.
const Vec4_t* PtkGetSliceBox(u32 number);
