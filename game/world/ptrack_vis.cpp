// Slice visibility: one word per slice saying whether the viewports see it
// fully, partly or not at all, from a box per slice clipped by the renderer.
// Until a renderer registers its clipper every slice stays fully visible.
#include <cmath>
#include <vector>

#include "Source/Common/q7db/q7db_sql.h"
#include "game/world/ptrack_local.h"
#include "game/world/ptrack_query.h"
#include "game/world/track.h"

namespace {
std::vector<u32> _pLLPtkVisInfo;
std::vector<Vec4_t> _pLLPtkSliceBBox;
f32 _LLPtkVisZDist = 0.0f, _LLPtkVisPartZDistF = 0.0f, _LLPtkVisPartZDistB = 0.0f;
const PtkVisClipper_t* s_clipper = nullptr;

// select 'GDZV' into :f32 and 'ADZV' into :f32 and 'BDZV' into :f32 from 'KRTP' where 'DHPT' = :u32
constexpr char kSqlDepths[] = "\x91 'GDZV' \x97 \x86 \xB8 'ADZV' \x97 \x86 \xB8 'BDZV' \x97 \x86 \x96 'KRTP' \x94 'DHPT' = \x85";
}  // namespace

void PtkSetVisClipper(const PtkVisClipper_t* clipper) { s_clipper = clipper; }

void _PtkInitSliceVis() {
  ptrack_t& m = *PTrack_pHdr;
  // A track without a depth row (or no database) gets zero depths, never the
  // previous track's.
  _LLPtkVisZDist = _LLPtkVisPartZDistF = _LLPtkVisPartZDistB = 0.0f;
  QDbCompilePerformOp(nullptr, kSqlDepths, &_LLPtkVisZDist, &_LLPtkVisPartZDistF, &_LLPtkVisPartZDistB,
                      u32(TrackGetTrackPhysicalID()));
  _pLLPtkVisInfo.assign(m.numSlices, 2u);
  _pLLPtkSliceBBox.assign(2 * m.numSlices, Vec4_t{0, 0, 0, 0});
  for (u32 i = 0; i < m.numSlices; ++i) {
    const PtkSlice_t& s = m.slices[i];
    Vec4_t& lo = _pLLPtkSliceBBox[2 * i];
    Vec4_t& hi = _pLLPtkSliceBBox[2 * i + 1];
    lo = {s.minX, s.minY, -1.0f, 0.0f};
    hi = {s.maxX, s.maxY, 1.0f, 0.0f};
    for (s32 kind : {0, 1})
      for (u32 k = 0; k < s.numTris[kind]; ++k) {
        const PtkTri_t& t = *ptk::Tri(m, s, kind, k);
        if (!(t.plane[2] > 0.0f)) continue;
        for (u32 v = 0; v < 3; ++v) {
          const f32 z = ptk::PlaneZ(t.plane, ptk::TV(m, t, v).vx, ptk::TV(m, t, v).vy);
          lo.vz = z < lo.vz ? z : lo.vz;
          hi.vz = z > hi.vz ? z : hi.vz;
        }
      }
  }
}

void _PtkShutdownSliceVis() {
  _LLPtkVisZDist = _LLPtkVisPartZDistF = _LLPtkVisPartZDistB = 0.0f;
  _pLLPtkVisInfo.clear();
  _pLLPtkVisInfo.shrink_to_fit();
  _pLLPtkSliceBBox.clear();
  _pLLPtkSliceBBox.shrink_to_fit();
}

void PtkUpdateSliceVisInfo() {
  if (!s_clipper || !PTrack_pHdr || _pLLPtkVisInfo.empty()) return;
  const ptrack_t& m = *PTrack_pHdr;
  const u32 views = s_clipper->NumViews();
  for (u32 v = 0; v < views; ++v)
    for (u32 i = 0; i < m.numSlices; ++i) {
      u32& word = _pLLPtkVisInfo[i];
      word = 0;
      f32 depth = 0.0f;
      if (!s_clipper->ClipBox(v, &_pLLPtkSliceBBox[2 * i], &depth)) continue;
      const f32 d = std::fabs(depth);
      if (d > _LLPtkVisZDist) continue;
      if (d > _LLPtkVisPartZDistF)
        word = 0x10000;
      else if (d >= _LLPtkVisPartZDistB)
        word = 1;
      else
        word = 0x10000;
    }
}

u32 PtkIsSliceVisible(const PtkSlice_t* slice) {
  if (!slice || slice->number >= _pLLPtkVisInfo.size()) return 0;
  const u32 w = _pLLPtkVisInfo[slice->number];
  if (w & 0xFFFF) return 0;
  if (w & 0xFFFF0000u) return 1;
  return 2;
}

const Vec4_t* PtkGetSliceBox(u32 number) {
  return 2 * number + 1 < _pLLPtkSliceBBox.size() ? &_pLLPtkSliceBBox[2 * number] : nullptr;
}
