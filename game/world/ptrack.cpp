// Track physics model: load and unload of the current track's entry, element
// access, near-wall codes and the smoothed ground lookup.
#include "game/world/ptrack.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/system/sys.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/world/ptrack_local.h"
#include "game/world/ptrack_query.h"
#include "game/world/track.h"

// Not always the owned model: PtkSetModel can point this at a model the caller holds, so ownership
// is tracked apart in s_owned.
ptrack_t* PTrack_pHdr = nullptr;

namespace {
// Stays open from a successful PTrackLoad until PTrackUnload, although the entry itself is
// released as soon as it is parsed.
ResFileT* _PTrack_ResFile = nullptr;
u32 _PTrack_ResIndex = 0;
// The model PtkLoadFromMemory or PTrackLoad made (the one to free).
ptrack_t* s_owned = nullptr;
constexpr s32 kDefaultDevice = 44;

// select 'KCRT'.'DIPT' into :i32 from 'KCRT' inner join 'FNIG' on 'KCRT'.'DIRT' = 'FNIG'.'DIRT'
constexpr char kSqlPhysIndex[] = "\x91 'KCRT'.'DIPT' \x97 \x82 \x96 'KCRT' \x98 \x99 'FNIG' \x9D 'KCRT'.'DIRT' = 'FNIG'.'DIRT'";
}  // namespace

// Takes no ownership and leaves s_owned and the slice visibility alone, so the caller must keep
// the model alive while it is current.
void PtkSetModel(ptrack_t* model) { PTrack_pHdr = model; }

// The old owned model goes first, so a refused blob does not bring it back. The new one is
// published after both parsing and processing return 0.
u32 PtkLoadFromMemory(const u8* data, u32 size, std::string* why) {
  PtkFreeModel();
  ptrack_t* m = new (std::nothrow) ptrack_t;
  if (!m) return PTK_ERR_BAD_BLOB;
  u32 err = PtkParseBlob(data, size, m, why);
  if (err == 0) err = PtkProcessModel(m, why);
  if (err != 0) {
    delete m;
    return err;
  }
  s_owned = m;
  PTrack_pHdr = m;
  _PtkInitSliceVis();
  return 0;
}

void PtkFreeModel() {
  // The visibility shutdown pairs with the init in PtkLoadFromMemory and runs while the model
  // still exists.
  if (s_owned) _PtkShutdownSliceVis();
  // A model set through PtkSetModel stays current here, since the pointer is cleared just when it
  // names the owned model. A second call finds s_owned null and frees nothing.
  if (PTrack_pHdr == s_owned) PTrack_pHdr = nullptr;
  delete s_owned;
  s_owned = nullptr;
}

// Loads the current track's model: 1 when it is loaded and valid, 0 when the
// database, the file or the entry fails (nothing is left loaded then).
u32 PTrackLoad() {
  s32 index = -1;
  // The index starts at -1, so a query that succeeds without writing a value is refused too.
  if (QDbCompilePerformOp(nullptr, kSqlPhysIndex, &index) != QDB_ERROR_NONE || index < 0) {
    std::fprintf(stderr, "track: no physical track entry for the current track\n");
    return 0;
  }
  _PTrack_ResFile = ResOpenDevice("tk_phys.dat", kDefaultDevice);
  if (!_PTrack_ResFile) return 0;
  _PTrack_ResIndex = u32(index);
  const u32 size = ResGetSize(_PTrack_ResFile, _PTrack_ResIndex);
  const u8* data = static_cast<const u8*>(ResLoad(_PTrack_ResFile, _PTrack_ResIndex, 0));
  std::string why;
  const u32 err = data ? PtkLoadFromMemory(data, size, &why) : PTK_ERR_BAD_BLOB;
  if (data) ResUnLoad(_PTrack_ResFile, _PTrack_ResIndex);
  if (err != 0) {
    std::fprintf(stderr, "track: tk_phys.dat entry %d refused: %s\n", index, why.c_str());
    ResClose(_PTrack_ResFile);
    _PTrack_ResFile = nullptr;
    return 0;
  }
  return 1;
}

// Runs the same parse and processing as a real load but into a local model, so PTrack_pHdr and
// s_owned keep their values.
u32 PTrackCheck(u32 cars, std::string* why) {
  s32 index = -1;
  if (QDbCompilePerformOp(nullptr, kSqlPhysIndex, &index) != QDB_ERROR_NONE || index < 0) {
    *why = "the track has no physical track entry";
    return 0;
  }
  ResFileT* file = ResOpenDevice("tk_phys.dat", kDefaultDevice);
  if (!file) {
    *why = std::string("tk_phys.dat ") + ResManOpenFailure(SysGetLastError());
    return 0;
  }
  const u32 size = ResGetSize(file, u32(index));
  const u8* data = static_cast<const u8*>(ResLoad(file, u32(index), 0));
  if (!data) {
    ResClose(file);
    *why = "tk_phys.dat has no entry " + std::to_string(index);
    return 0;
  }
  ptrack_t model{};
  std::string reason;
  u32 err = PtkParseBlob(data, size, &model, &reason);
  if (err == 0) err = PtkProcessModel(&model, &reason);
  // Entry and file are released before the result is looked at, so the refusals below need no
  // cleanup of their own.
  ResUnLoad(file, u32(index));
  ResClose(file);
  if (err != 0) {
    *why = "tk_phys.dat entry " + std::to_string(index) + " refused: " + reason;
    return 0;
  }
  // The grid of the race's start (table 2) holds a slot for every racer.
  if (model.startPos[2].size() < cars) {
    *why = "tk_phys.dat entry " + std::to_string(index) + " has " + std::to_string(model.startPos[2].size()) +
           " start slots for " + std::to_string(cars) + " cars";
    return 0;
  }
  return 1;
}

void PTrackUnload() {
  PtkFreeModel();
  if (_PTrack_ResFile) ResClose(_PTrack_ResFile);
  _PTrack_ResFile = nullptr;
}

// ---- element access -----------------------------------------------------------
PtkSlice_t* PtkLocSlice(const PTrackLoc_t* loc) {
  // Location slices count from 1: slice 1 is slices[0], and slice == numSlices is the last valid
  // one.
  if (!PTrack_pHdr || !loc || loc->slice == 0 || loc->slice > PTrack_pHdr->numSlices) return nullptr;
  return &PTrack_pHdr->slices[loc->slice - 1];
}
void PtkLocSetSlice(PTrackLoc_t* loc, const PtkSlice_t* slice) {
  // The pointer difference has meaning only if slice lies in the current model's slices array.
  loc->slice = (slice && PTrack_pHdr) ? u32(slice - PTrack_pHdr->slices.data()) + 1 : 0;
}
// Counts from 0, unlike the number in a location: PtkGetSlice(0) is the slice a location stores as
// 1.
PtkSlice_t* PtkGetSlice(u32 number) {
  if (!PTrack_pHdr || number >= PTrack_pHdr->numSlices) return nullptr;
  return &PTrack_pHdr->slices[number];
}
PtkTri_t* PtkSliceTri(const PtkSlice_t* slice, s32 kind, u32 index) {
  if (!PTrack_pHdr || !slice || kind < 0 || kind > 2 || index >= slice->numTris[kind]) return nullptr;
  return ptk::Tri(*PTrack_pHdr, *slice, kind, index);
}
PtkQuad_t* PtkSliceQuad(const PtkSlice_t* slice, s32 kind, u32 index) {
  // Wall kinds 4..6 map to count slots 0..2. Kind 3, off the track, is refused both here and in
  // PtkSliceTri.
  if (!PTrack_pHdr || !slice || kind < 4 || kind > 6 || index >= slice->numQuads[kind - 4]) return nullptr;
  return ptk::Quad(*PTrack_pHdr, *slice, kind, index);
}
PtkAdj_t* PtkTriAdj(const PtkTri_t* tri) {
  if (!PTrack_pHdr || !tri || tri->adj >= PTrack_pHdr->adj.size()) return nullptr;
  return &PTrack_pHdr->adj[tri->adj];
}
// No checks here or in PtkQuadVert: a model must be current and the element must belong to it, as
// its vertex indices are looked up there.
const Vec2_t* PtkTriVert(const PtkTri_t* tri, u32 i) { return &PTrack_pHdr->groundVerts[tri->v[i]]; }
const Vec3_t* PtkQuadVert(const PtkQuad_t* quad, u32 i) { return &PTrack_pHdr->wallVerts[quad->v[i]]; }
f32 PTKCalcGroundZ(const PtkTri_t* tri, f32 x, f32 y) { return ptk::PlaneZ(tri->plane, x, y); }
const PtkShadowChunk_t* PtkGetShadowChunk() {
  return (PTrack_pHdr && PTrack_pHdr->shadowOffset) ? &PTrack_pHdr->shadow : nullptr;
}

// ---- near-wall codes --------------------------------------------------------------
u8 ptk::EncodeNearWall(const PtkSlice_t& s, s32 kind, u32 index) {
  const u32 c6 = s.numQuads[2] & 0xFF, c5 = s.numQuads[1] & 0xFF;
  switch (kind) {
    case 6: return u8(index);
    case 5: return u8(index + c6);
    case 4: return u8(index + c6 + c5);
    default: return PTK_NONE8;
  }
}
// Undoes the encoding by the same order: with those counts, 11 is past 5 and past 9, so it is kind
// 4 index 11 - 5 - 4 = 2. The kind 4 index is not range-checked here; _PtkGetWallQuad leaves that
// to PtkSliceQuad, which answers null.
void ptk::DecodeNearWall(const PtkSlice_t& s, u8 code, s32* kind, u32* index) {
  const u32 c6 = s.numQuads[2] & 0xFF, c5 = s.numQuads[1] & 0xFF;
  if (code < s.numQuads[2]) {
    *kind = 6;
    *index = code;
  } else if (code < u32(s.numQuads[2]) + s.numQuads[1]) {
    *kind = 5;
    *index = code - c6;
  } else {
    *kind = 4;
    *index = u32(code) - c6 - c5;
  }
}
u8 _PtkEncodeNearWall(const PtkSlice_t* slice, s32 kind, u32 index) { return ptk::EncodeNearWall(*slice, kind, index); }
void _PtkDecodeNearWall(const PtkSlice_t* slice, u8 code, s32* kind, u32* index) {
  ptk::DecodeNearWall(*slice, code, kind, index);
}
PtkQuad_t* _PtkGetWallQuad(const PtkSlice_t* slice, u8 code) {
  s32 kind;
  u32 index;
  ptk::DecodeNearWall(*slice, code, &kind, &index);
  return PtkSliceQuad(slice, kind, index);
}

// ---- smoothed ground -------------------------------------------------------------
void ptk::SmoothedLookup(const ptrack_t& m, const PtkTri_t& t, f32 x, f32 y, f32* altitude, Vec3_t* normal) {
  f32 z[3];
  const Vec4_t* n[3];
  const Vec2_t* p[3];
  for (u32 i = 0; i < 3; ++i) {
    n[i] = &m.vertPlanes[t.v[i]];
    p[i] = &m.groundVerts[t.v[i]];
    // Each vertex plane is evaluated at the query point, not at its vertex; its vz must not be 0.
    z[i] = -(n[i]->vx * x + n[i]->vy * y + n[i]->vw) / n[i]->vz;
  }
  const f32 zc = (z[0] + z[1] + z[2]) * 0.33333f;
  const Vec3_t nc = {(n[0]->vx + n[1]->vx + n[2]->vx) * 0.3333f, (n[0]->vy + n[1]->vy + n[2]->vy) * 0.3333f,
                     (n[0]->vz + n[1]->vz + n[2]->vz) * 0.3333f};
  const f32 cx = (p[0]->vx + p[1]->vx + p[2]->vx) * 0.3333f, cy = (p[0]->vy + p[1]->vy + p[2]->vy) * 0.3333f;
  const f32 dc2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
  // Within about 0.32 of the centroid the average is used as is. Past this, dcl is above 0, which
  // keeps the divisor of w from being 0.
  if (dc2 < 0.1f) {
    *altitude = zc;
    *normal = nc;
    return;
  }
  f32 ex[3], ey[3], len[3], d[3];
  for (u32 i = 0; i < 3; ++i) {
    const Vec2_t& a = *p[i];
    const Vec2_t& b = *p[(i + 1) % 3];
    // The tiny term avoids dividing by 0 when two vertices coincide; it vanishes in rounding for
    // ordinary lengths.
    len[i] = std::sqrt((b.vx - a.vx) * (b.vx - a.vx) + (b.vy - a.vy) * (b.vy - a.vy)) + 1e-10f;
    ex[i] = (b.vx - a.vx) / len[i];
    ey[i] = (b.vy - a.vy) / len[i];
    d[i] = std::fabs(Cross2(x - a.vx, y - a.vy, ex[i], ey[i]));
  }
  // Picks the edge with the smallest distance; on a tie the lower number wins, so distances 2, 2,
  // 5 give edge 0.
  u32 e = 2;
  if (d[0] <= d[1] && d[0] <= d[2])
    e = 0;
  else if (d[1] <= d[0] && d[1] <= d[2])
    e = 1;
  const u32 a = e, b = (e + 1) % 3;
  // Fraction along the edge: 4 along an edge of length 10 gives 0.4. The clamp below covers points
  // whose foot lies beyond an end.
  f32 s = ((x - p[a]->vx) * ex[e] + (y - p[a]->vy) * ey[e]) / len[e];
  s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
  const f32 ze = z[a] + (z[b] - z[a]) * s;
  const Vec3_t ne = {n[a]->vx + (n[b]->vx - n[a]->vx) * s, n[a]->vy + (n[b]->vy - n[a]->vy) * s,
                     n[a]->vz + (n[b]->vz - n[a]->vz) * s};
  const f32 dcl = std::sqrt(dc2);
  // Weight of the edge value: 3 from the centroid and 1 from the edge gives 0.75, and on the edge
  // itself it is 1.
  const f32 w = dcl / (dcl + d[e]);
  *altitude = zc + (ze - zc) * w;
  *normal = {nc.vx + (ne.vx - nc.vx) * w, nc.vy + (ne.vy - nc.vy) * w, nc.vz + (ne.vz - nc.vz) * w};
}

// Uses the current model without a null check, and ignores the point's height.
void _PtkSmoothedSurfaceLookup(const Vec3_t* point, const PtkTri_t* tri, f32* altitude, Vec3_t* normal) {
  ptk::SmoothedLookup(*PTrack_pHdr, *tri, point->vx, point->vy, altitude, normal);
}
