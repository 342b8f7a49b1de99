// Track shadows: per-track constants and textures, the per-car quad search
// and curve update, and the car's texture matrices.
//
// [SECTION] constants and height shear
// [SECTION] textures
// [SECTION] quads
// [SECTION] curves
// [SECTION] car matrices and material binds
#include "game/render/trackshadow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Source/Common/Resource/res.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/race/racemonitor.h"
#include "game/render/light.h"
#include "game/render/trackobj.h"
#include "game/world/car.h"
#include "game/world/line.h"
#include "game/world/physobj.h"
#include "game/world/ptrack.h"
#include "game/world/ptrackloc.h"
#include "game/world/track.h"

// Works out which stored track shadows fall on a car and how their textures map onto it. The init
// functions fill the shared constants and the module state from the track's shadow chunk, the
// resource file and the loaded track model. After that, the quad search stores a locked quad in
// the car's TrackShadowInfo_t, and LtkshadowUpdateCar turns that lock and a fresh curve search
// into texture matrices and slot indices. The search must therefore run before LtkshadowUpdateCar,
// which only reads the lock. The bind functions turn slot indices into textures and fall back to
// the empty shadow texture when a slot has none.
TrackShadowConstants_t _TrackShadow_Constants;

namespace {

constexpr s32 kDefaultDevice = 44;
constexpr u32 kShearW = 32, kShearH = 4;

// select 'KCRT'.'NLBS' into :f32 and 'KCRT'.'HCRS' into :f32 and 'KCRT'.'THSS' into :f32 and 'KCRT'.'GLFS' into :u8
// and 'KCRT'.'CSFS' into :f32 and 'KCRT'.'XDSS' into :u32 from 'KCRT' inner join 'FNIG' on 'KCRT'.'DIRT' = 'FNIG'.'DIRT'
constexpr char kSqlShadow[] =
    "\x91 'KCRT'.'NLBS' \x97 \x86 \xB8 'KCRT'.'HCRS' \x97 \x86 \xB8 'KCRT'.'THSS' \x97 \x86 \xB8 'KCRT'.'GLFS' \x97 \x83 "
    "\xB8 'KCRT'.'CSFS' \x97 \x86 \xB8 'KCRT'.'XDSS' \x97 \x85 \x96 'KCRT' \x98 \x99 'FNIG' \x9D 'KCRT'.'DIRT' = "
    "'FNIG'.'DIRT'";

struct Shadows {
  ResFileT* file = nullptr;
  // Empty texture library (entry 52) and the track's quad-texture model.
  void* emptyRes = nullptr;
  TMTexLib_t emptyLib{};
  TMTexture_t* emptyTex = nullptr;
  TMClut_t* emptyClut = nullptr;
  u32 trackEntry = 0;
  void* trackRes = nullptr;
  TMTexLib_t quadLib{};
  // Texture slots (the chunk's counts are bytes); module storage, never the
  // heap, so nothing outlives a heap that goes away between races.
  u32 numQuadTex = 0, numCurveTex = 0;
  TMTexture_t* quadTex[256] = {};
  TMClut_t* quadClut[256] = {};
  TMTexture_t* curveTex[256] = {};
  TMClut_t curveClut[256] = {};
  u8 curveHasPal[256] = {};
  alignas(32) u16 curvePal[256][256] = {};
  // Height shear.
  alignas(32) u8 shearTexels[kShearW * kShearH * 2] = {};
  f32 shearGain = 0;
  f32 texMtx[3][4] = {};
  f32 indMtx[2][3] = {};
  GXTexObj shearTex{};
  TMTexture_t shearTm{};
  TrackShadowCar_t cars[CAR_MAX];
};
Shadows s_sh;

const PtkShadowChunk_t* Chunk() { return PtkGetShadowChunk(); }

// Returns null for a negative index, an index past the table or an absent chunk, so callers can
// pass a stored -1 without testing it first.
const PtkShadowQuad_t* Quad(s32 q) {
  const PtkShadowChunk_t* c = Chunk();
  return (c && q >= 0 && u32(q) < c->quads.size()) ? &c->quads[q] : nullptr;
}

const PtkSlice_t* CarSlice(Car_t* car) { return car && car->pTrackLoc ? PtkLocSlice(&car->pTrackLoc->ground) : nullptr; }

// 0xFFFF marks a slot index as no texture. Zero would not do, because slot 0 is a real texture.
void ResetCar(u32 i) {
  TrackShadowCar_t& c = s_sh.cars[i];
  c = {};
  c.uQuadTex = c.uCurveTex = 0xFFFF;
}

}  // namespace

// All three indices start at -1, since 0 would name the first quad or curve.
void TrackShadowInfoInit(TrackShadowInfo_t* info) {
  if (!info) return;
  info->cQuad = info->cLockedQuad = info->cCurve = -1;
  info->uQuad49 = info->uQuad50 = 0;
}

// ---- [SECTION] constants and height shear --------------------------------------------------
u8 TrackShadowShearIntensity(u32 x) {
  // Linear ramp over the 32 columns: with a gain of 64, column 16 gives 16 x 64 / 32 = 32. The
  // negated test below also sends a NaN to 0, so the cast to a byte only sees values in range.
  const f32 v = f32(x) * s_sh.shearGain / 32.0f;
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255 : u8(v);
}

const u8* TrackShadowGetShearTexels() { return s_sh.shearTexels; }

// Must run before anything reads _TrackShadow_Constants or the shear texture. The steps depend on
// each other: fCosElev and fHeight feed shearGain, and shearGain feeds the texels.
void TrackShadowSetConstants(f32 band, f32 reach, f32 height, u8 fixedSun, f32 scale) {
  TrackShadowConstants_t& k = _TrackShadow_Constants;
  if (fixedSun) {
    // This branch sets the cosine alone and leaves vSun as it was.
    k.fCosElev = 0.7f;
  } else {
    const Vec3_t& d = Light_CurParms[0].Dir;
    Vec2_t s = {-d.vx, -d.vy};
    // A light pointing straight up or down has no plan direction, so the zero vector is kept
    // rather than normalized.
    if (s.vx != 0.0f || s.vy != 0.0f) Vec2Normalize(&s, &s);
    k.vSun = s;
    k.fCosElev = d.vz;
  }
  k.fZero = 0;
  k.fBand = band;
  k.fReach = reach;
  k.fHeight = std::min(height, kTrackShadowMaxHeight);
  // A zero band gives zero inverses instead of a division by zero. The curve update rejects such a
  // band before it uses them.
  k.fInvBand = band != 0.0f ? 1.0f / band : 0.0f;
  k.fTwoBand = 2.0f * band;
  k.fInvTwoBand = band != 0.0f ? 1.0f / (2.0f * band) : 0.0f;
  // Kept squared so that it compares directly with a squared plan distance, with no square root
  // per car.
  k.fReachLimitSqr = (reach + kTrackShadowReachPad) * (reach + kTrackShadowReachPad);

  const f32 h = std::max(k.fHeight, 0.0f);
  // The height is rounded up to the next whole number and then scaled, so 2.5 gives 3 steps and
  // exactly 2 also gives 3. Even a height of 0 gives one step, which keeps this divisor in the
  // third matrix row from coming from a zero height.
  const f32 m = (std::floor(h) + 1.0f) * kTrackShadowShearStep;
  std::memset(s_sh.texMtx, 0, sizeof s_sh.texMtx);
  s_sh.texMtx[0][1] = h;
  s_sh.texMtx[2][3] = m;
  s_sh.shearGain = (1.0f - k.fCosElev) * m * 10.0f;
  // IA8 in 4x4 tiles: alpha byte, then intensity.
  for (u32 y = 0; y < kShearH; ++y)
    for (u32 x = 0; x < kShearW; ++x) {
      // Texels lie in 4x4 tiles of 16, two bytes each. For x = 5, y = 1 the texel is 16 + 4 + 1 =
      // 21, at byte 42. The formula has no term for a second row of tiles, so it holds only while
      // kShearH is 4.
      const u32 at = ((x / 4) * 16 + y * 4 + x % 4) * 2;
      s_sh.shearTexels[at] = 0;
      s_sh.shearTexels[at + 1] = TrackShadowShearIntensity(x);
    }
  std::memset(s_sh.indMtx, 0, sizeof s_sh.indMtx);
  s_sh.indMtx[0][0] = scale;
  GXInitTexObj(&s_sh.shearTex, s_sh.shearTexels, kShearW, kShearH, GX_TF_IA8, GX_CLAMP, GX_CLAMP, 0);
  GXInitTexObjLOD(&s_sh.shearTex, GX_LINEAR, GX_LINEAR, 0, 0, 0, 0, 0, GX_ANISO_1);
  s_sh.shearTm = {};
  // The texture object is copied by value, so its filter settings have to be made before this
  // line. The wrapper lets the shear texture be bound through a material like the others.
  s_sh.shearTm.TexObj = s_sh.shearTex;
  s_sh.shearTm.uWidth = kShearW;
  s_sh.shearTm.uHeight = kShearH;
}

// Packs one split palette entry, with green and alpha in the high bytes, into a single RGB5A3
// colour. Alpha from 224 up would fill the 3-bit field with 7 anyway, so those entries take the
// opaque form with 5 bits per colour. For example, red 255, green 128, blue 0, alpha 128 gives
// 0x4F80.
u16 TrackShadowRgb5a3(u16 gr, u16 ab) {
  const u32 g = gr >> 8, r = gr & 0xFF, a = ab >> 8, b = ab & 0xFF;
  if (a >= 224) return u16(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
  return u16((a >> 5) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
}

// ---- [SECTION] textures ----------------------------------------------------------------------
namespace {

// The size is written in either case, and is 0 when the file is not open, so callers can test it
// together with the pointer.
void* LoadEntry(u32 entry, u32* size) {
  *size = s_sh.file ? ResGetSize(s_sh.file, entry) : 0;
  return *size ? ResLoad(s_sh.file, entry, 0) : nullptr;
}

// Slot i here matches the texture number stored in the quads. A name the library lacks leaves its
// slot null, so the numbering of the others does not shift.
void LoadQuadTextures(const PtkShadowChunk_t* c) {
  u32 size = 0;
  s_sh.trackRes = LoadEntry(s_sh.trackEntry, &size);
  auto* h = static_cast<TMHeader_t*>(s_sh.trackRes);
  if (h && size >= sizeof(TMHeader_t)) {
    TMModelResRelocate(h, size);
    TMModelResChunkHdr_t* hdr = nullptr;
    if (void* text = TMModelResGetChunk(h, TMChunkId("Text"), &hdr)) TMTexLibLoad(&s_sh.quadLib, text, hdr->Length);
  }
  const u32 n = u32(std::min<size_t>(c->quadTexNames.size(), 256));
  s_sh.numQuadTex = n;
  std::fill_n(s_sh.quadTex, 256, nullptr);
  std::fill_n(s_sh.quadClut, 256, nullptr);
  for (u32 i = 0; i < n; ++i) {
    TMTexture_t* t = TMTexLibGetTexture(&s_sh.quadLib, c->quadTexNames[i].data());
    if (!t) continue;
    s_sh.quadTex[i] = t;
    s_sh.quadClut[i] = TMTexLibGetClut(&s_sh.quadLib, c->quadTexNames[i].data(), 0);
    TMTextureSetWrap(t, GX_CLAMP, GX_CLAMP);
    // The first quad that uses the texture decides its filter. Later quads sharing it are not
    // consulted, even if their bit differs.
    for (const PtkShadowQuad_t& q : c->quads) {
      if (q.texture != i) continue;
      if (q.byte50 & 1) TMTextureSetFilter(t, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, 0, 0, GX_ANISO_1);
      else TMTextureSetFilter(t, GX_NEAR_MIP_NEAR, GX_NEAR, 0.0f, 0, 0, GX_ANISO_1);
      break;
    }
  }
}

// Curve textures come from the track model by name, so that model has to be loaded first. A split
// palette is merged into one RGB5A3 palette in module storage, which the slot's clut then points
// to. Other palette types leave curveHasPal at 0, and the texture is bound without a palette.
void LoadCurveTextures(const PtkShadowChunk_t* c) {
  const u32 n = c->numCurveTex;
  s_sh.numCurveTex = n;
  std::fill_n(s_sh.curveTex, 256, nullptr);
  std::fill_n(s_sh.curveHasPal, 256, 0);
  for (u32 i = 0; i < n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", "FenceShadow_", int(i));
    TMTexture_t* t = LLTrackObjGetTexture(name);
    if (!t) continue;  // the slot stays empty
    s_sh.curveTex[i] = t;
    if (const TMClut_t* src = LLTrackObjGetClut(name, 0); src && src->Type == TMCLUTTYPE_CLUT32_SPLIT) {
      const u32 entries =
          std::min<u32>({src->Split.ClutRG16Obj.numEntries, src->Split.ClutBA16Obj.numEntries, 256u});
      const auto* rg = static_cast<const u8*>(src->Split.ClutRG16Obj.lut);
      const auto* ba = static_cast<const u8*>(src->Split.ClutBA16Obj.lut);
      u16* pal = s_sh.curvePal[i];
      for (u32 e = 0; rg && ba && e < entries; ++e) {
        const u16 v = TrackShadowRgb5a3(u16(rg[2 * e] << 8 | rg[2 * e + 1]), u16(ba[2 * e] << 8 | ba[2 * e + 1]));
        const u8 be[2] = {u8(v >> 8), u8(v)};
        std::memcpy(&pal[e], be, 2);  // stored big-endian, as the graphics library reads it
      }
      TMTextureClutNew(&s_sh.curveClut[i], pal, GX_TL_RGB5A3, entries, entries * 2);
      s_sh.curveHasPal[i] = entries > 0;
    }
    for (const PtkShadowCurve_t& cv : c->curves) {
      if (cv.texture != i) continue;
      // Flag 4 means one texture stretched over the whole curve, hence clamping. Otherwise the
      // texture repeats along it once per band, matching the scale chosen in
      // TrackShadowCurveInfoUpdate. The first curve that uses the texture decides.
      TMTextureSetWrap(t, GX_CLAMP, (cv.flags & 4) ? GX_CLAMP : GX_REPEAT);
      break;
    }
  }
}

}  // namespace

void TrackShadowInit() {
  TrackShadowValues_t v{0, 0, 0, 0, 0, 0xFFFFFFFFu};
  if (QDbCompilePerformOp(nullptr, kSqlShadow, &v.band, &v.reach, &v.height, &v.fixedSun, &v.scale, &v.entry) !=
      QDB_ERROR_NONE)
    v = {0, 0, 0, 0, 0, 0xFFFFFFFFu};
  TrackShadowInitWith(v);
}

// Opens the file before the entries are loaded and remembers the track entry, because shutdown
// needs the same number to unload it. The empty texture is loaded even for a track with no shadow
// chunk, since the bind functions use it there.
void TrackShadowInitWith(const TrackShadowValues_t& v) {
  for (u32 i = 0; i < CAR_MAX; ++i) ResetCar(i);
  s_sh.file = ResOpenDevice("tk_shad.dat", kDefaultDevice);
  s_sh.trackEntry = v.entry;
  TrackShadowSetConstants(v.band, v.reach, v.height, v.fixedSun, v.scale);
  u32 size = 0;
  s_sh.emptyRes = LoadEntry(kTrackShadowEmptyEntry, &size);
  TMTexLibLoad(&s_sh.emptyLib, s_sh.emptyRes, size);
  s_sh.emptyTex = TMTexLibGetTexture(&s_sh.emptyLib, "EMPTYSHADOW");
  s_sh.emptyClut = TMTexLibGetClut(&s_sh.emptyLib, "EMPTYSHADOW", 0);
  if (const PtkShadowChunk_t* c = Chunk()) {
    LoadQuadTextures(c);
    LoadCurveTextures(c);
  }
}

// The texture libraries go first, while the resource blocks they were loaded from still exist.
// Zeroed counts make the texture getters return null from here on.
void TrackShadowShutdown() {
  TMTexLibUnload(&s_sh.quadLib);
  s_sh.quadLib = {};
  TMTexLibUnload(&s_sh.emptyLib);
  s_sh.emptyLib = {};
  s_sh.emptyTex = nullptr;
  s_sh.emptyClut = nullptr;
  s_sh.numQuadTex = s_sh.numCurveTex = 0;
  std::fill_n(s_sh.quadTex, 256, nullptr);
  std::fill_n(s_sh.curveTex, 256, nullptr);
  if (s_sh.file) {
    if (s_sh.emptyRes) ResUnLoad(s_sh.file, kTrackShadowEmptyEntry);
    if (s_sh.trackRes) ResUnLoad(s_sh.file, s_sh.trackEntry);
    ResClose(s_sh.file);
  }
  s_sh.file = nullptr;
  s_sh.emptyRes = s_sh.trackRes = nullptr;
}

TMTexture_t* TrackShadowGetQuadTexture(s32 i) {
  return (i >= 0 && u32(i) < s_sh.numQuadTex) ? s_sh.quadTex[i] : nullptr;
}
TMTexture_t* TrackShadowGetCurveTexture(s32 i) {
  return (i >= 0 && u32(i) < s_sh.numCurveTex) ? s_sh.curveTex[i] : nullptr;
}
TMTexture_t* TrackShadowGetEmptyTexture() { return s_sh.emptyTex; }

// ---- [SECTION] quads ---------------------------------------------------------------------------
void LtkshadowPosWorldToFrameVec2(Vec2_t* out, const Vec3_t* p, s32 quad) {
  const PtkShadowQuad_t* q = Quad(quad);
  if (!out) return;
  if (!q || !p) {
    *out = {0, 0};
    return;
  }
  // The offset from the origin is projected on the quad's two axes, then sheared. With u = (0.1,
  // 0), v = (0, 0.1) and shear[1] = 0.5, an offset of (5, 4) gives v = 0.4 and u = 0.5 + 0.5 x 0.4
  // = 0.7. Height plays no part.
  const f32 dx = p->vx - q->origin.vx, dy = p->vy - q->origin.vy;
  const f32 v = dx * q->v.vx + dy * q->v.vy;
  out->vx = dx * q->u.vx + dy * q->u.vy + q->shear[1] * v;
  out->vy = v;
}

// Measures in texture units how far a point lies outside the unit square, adding both axes: (1.25,
// -0.5) gives 0.25 + 0.5 = 0.75, and a point inside gives 0. An absent quad returns a huge value
// so that it loses to real ones.
f32 TrackShadowQuadOutside(s32 quad, f32 x, f32 y) {
  if (!Quad(quad)) return 1e30f;
  Vec2_t uv;
  const Vec3_t p = {x, y, 0};
  LtkshadowPosWorldToFrameVec2(&uv, &p, quad);
  auto out = [](f32 t) { return t < 0.0f ? -t : t > 1.0f ? t - 1.0f : 0.0f; };
  return out(uv.vx) + out(uv.vy);
}

namespace {

// The index must be a valid quad, since the record is read without a null test; QuadSearch passes
// only indices it has wrapped into the table.
void Lock(TrackShadowInfo_t* info, s32 q) {
  info->cLockedQuad = s8(q);
  info->cQuad = s8(q);
  const PtkShadowQuad_t* r = Quad(q);
  info->uQuad49 = r->byte49;
  info->uQuad50 = r->byte50;
}

// Finds the quad under the car among those of its track slice. cLockedQuad is set only when the
// car is within the slack of a quad, while cQuad may hold just the nearest one seen, as the
// starting point for the next search.
void QuadSearch(Car_t* car) {
  TrackShadowInfo_t* info = car ? car->pTrackShadow : nullptr;
  const PtkShadowChunk_t* c = Chunk();
  if (!info || !c || !car->pPhysObj) return;
  const f32 x = car->pPhysObj->vPosition.vx, y = car->pPhysObj->vPosition.vy;
  // A lock is kept while the car stays within the slack, which saves the search and stops flicker
  // between neighbouring quads.
  if (info->cLockedQuad >= 0 && TrackShadowQuadOutside(info->cLockedQuad, x, y) <= kTrackShadowQuadSlack) return;
  info->cLockedQuad = -1;
  const PtkSlice_t* s = CarSlice(car);
  const s32 nq = s32(c->quads.size());
  if (!s || s->shadowQuad < 0 || s->numShadowQuads == 0 || nq == 0 || s->shadowQuad >= nq) {
    info->cQuad = -1;
    return;
  }
  const s32 first = s->shadowQuad, n = std::min<s32>(s->numShadowQuads, nq);
  const s32 cur = info->cQuad;
  // Position of the last quad inside the slice's run, which may wrap round the table. With 10
  // quads, first = 8 and n = 4 the run is 8, 9, 0, 1: quad 1 has offset 3 and is kept as the
  // start, while quad 5 has offset 7 and the search restarts at 8.
  const s32 curOff = cur >= 0 ? ((cur - first) % nq + nq) % nq : n;
  const s32 start = curOff < n ? cur : first;
  const s32 startOff = curOff < n ? curOff : 0;
  f32 best = TrackShadowQuadOutside(start, x, y);
  info->cQuad = s8(start);
  if (best <= kTrackShadowQuadSlack) {
    Lock(info, start);
    return;
  }
  s32 forward = 0;
  // Walks forward to the end of the run. A quad farther away than the best ends the walk only from
  // the fourth step, so a short bump in the distances does not hide a better quad behind it.
  for (s32 k = 1; k < n - startOff; ++k) {
    ++forward;
    const s32 q = (start + k) % nq;
    const f32 d = TrackShadowQuadOutside(q, x, y);
    if (d <= kTrackShadowQuadSlack) {
      Lock(info, q);
      return;
    }
    if (d <= best) {
      best = d;
      info->cQuad = s8(q);
    } else if (k >= 4) {
      break;
    }
  }
  // Then walks back from the start, at most as many quads as the forward walk visited, wrapping
  // below 0.
  for (s32 k = 1; k <= forward; ++k) {
    const s32 q = ((start - k) % nq + nq) % nq;
    const f32 d = TrackShadowQuadOutside(q, x, y);
    if (d <= kTrackShadowQuadSlack) {
      Lock(info, q);
      return;
    }
    if (d <= best) {
      best = d;
      info->cQuad = s8(q);
    } else if (k >= 5) {
      break;
    }
  }
}

}  // namespace

void TrackShadowCarUpdate() {
  if (!Chunk()) return;
  for (Car_t* car = GetFirstCar(); car; car = GetNextCar(car)) QuadSearch(car);
}

void TrackShadowUpdateOneCar(Car_t* car) {
  if (Chunk()) QuadSearch(car);
}

// ---- [SECTION] curves --------------------------------------------------------------------------
namespace {

// Lap positions are stored with 32768 to the lap. A start at or past the end means the curve
// crosses the lap line, so the start moves back one lap: 24576 to 8192 becomes -0.25 to 0.25. A
// car at 0.9 then matches through its second test, as -0.1.
bool InRange(const PtkShadowCurve_t& c, f32 f) {
  f32 a = f32(c.startLap) / 32768.0f;
  const f32 b = f32(c.endLap) / 32768.0f;
  if (a >= b) a -= 1.0f;
  return (f >= a && f <= b) || (f - 1.0f >= a && f - 1.0f <= b);
}

// A curve whose tables reach past what the chunk holds is ignored.
bool CurveUsable(const PtkShadowChunk_t* ch, s32 i) {
  if (!ch || i < 0 || u32(i) >= ch->curves.size()) return false;
  const PtkShadowCurve_t& c = ch->curves[i];
  // Neighbouring segments share an end point, so a curve of n segments needs 2n + 1 control
  // points, 7 for 3 segments, and n cumulative lengths.
  if (c.numSegs == 0) return false;
  return u32(c.firstCV) + 2u * c.numSegs + 1u <= ch->cvs.size() && u32(c.firstCum) + c.numSegs <= ch->cumLen.size();
}

f32 PlanDist2(const Vec3_t& a, f32 x, f32 y) { return (a.vx - x) * (a.vx - x) + (a.vy - y) * (a.vy - y); }

}  // namespace

// Returns the first curve whose lap range holds f, not the closest in space. Testing starts one
// curve before the slice's first: with 6 curves, first 0 and count 2, it tries 5, 0 and 1.
s32 TrackShadowNearestCurve(s32 sliceFirst, u32 sliceCount, f32 f) {
  const PtkShadowChunk_t* ch = Chunk();
  const s32 n = ch ? s32(ch->curves.size()) : 0;
  if (n == 0 || sliceFirst < 0 || sliceFirst >= n) return -1;
  const s32 begin = sliceFirst == 0 ? n - 1 : sliceFirst - 1;
  const s32 tests = s32(sliceCount) + (n >= 2 ? 1 : 0);
  for (s32 k = 0; k < tests; ++k) {
    const s32 i = (begin + k) % n;
    if (InRange(ch->curves[i], f)) return i;
  }
  return -1;
}

// Takes off whole pairs of bands, which leaves a texture repeating once per band unchanged. With a
// band of 10, 47 becomes 47 - 2 x 20 = 7, while 25 holds only one pair and stays as it is.
f32 TrackShadowFoldLength(f32 l, f32 band) {
  const f32 two = 2.0f * band;
  if (!(two > 0.0f)) return l;
  const f32 q = l / two;
  // n <= 1 leaves the length; so does a quotient past every float (a length
  // table of a damaged chunk), rather than a conversion out of range.
  if (!(q >= 2.0f) || q > 3.0e38f) return l;
  // From 2^23 up a float is whole already.
  const f32 n = q < 8388608.0f ? f32(s32(q)) : q;
  return l - n * two;
}

// Finds the nearest point on the car's curve and builds the shadow frame there. cCurve ends as -1
// when there is no curve shadow, which also forces a full search on the next call.
void TrackShadowCurveInfoUpdate(Car_t* car) {
  TrackShadowInfo_t* info = car ? car->pTrackShadow : nullptr;
  if (!info) return;
  const PtkShadowChunk_t* ch = Chunk();
  const PtkSlice_t* slice = CarSlice(car);
  if (!ch || !slice || !car->pPhysObj) {
    info->cCurve = -1;
    return;
  }
  f32 lap = RMOGetCarAILap(CarGetIndex(car));
  lap -= std::floor(lap);
  const s32 curve = TrackShadowNearestCurve(slice->shadowCurve, slice->numShadowCurves, lap);
  const TrackShadowConstants_t& K = _TrackShadow_Constants;
  // No reach or band gives no curve shadow.
  if (curve < 0 || !CurveUsable(ch, curve) || !(K.fReach > 0.0f) || !(K.fBand > 0.0f)) {
    info->cCurve = -1;
    return;
  }
  const PtkShadowCurve_t& c = ch->curves[curve];
  const Vec3_t* cv = &ch->cvs[c.firstCV];
  const s32 nSeg = c.numSegs;
  const Vec3_t pos = {car->pPhysObj->vPosition.vx, car->pPhysObj->vPosition.vy, car->pPhysObj->vPosition.vz};
  // s0 and s1 are the two neighbouring segments to test. An s1 equal to the segment count does not
  // exist and is skipped further down.
  s32 s0 = 0, s1 = 1;
  if (nSeg > 1) {
    // On the same curve as last time, only segments around the old position are tried. At position
    // 3.4 the end points 2 and 4 are compared: nearer to 2 gives segments 2 and 3, otherwise 3 and
    // 4.
    if (curve == info->cCurve) {
      // Floor of the curve position; a value out of range reads as an end.
      const f32 cp = info->fCurvePos;
      const s32 k = cp >= f32(nSeg) ? nSeg : cp > 0.0f ? s32(std::floor(cp)) : 0;
      if (k >= nSeg) s0 = nSeg - 2, s1 = nSeg - 1;
      else if (k <= 0) s0 = 0, s1 = 1;
      else if (PlanDist2(cv[2 * (k - 1)], pos.vx, pos.vy) <= PlanDist2(cv[2 * (k + 1)], pos.vx, pos.vy)) s0 = k - 1, s1 = k;
      else s0 = k, s1 = k + 1;
    } else {
      // On a new curve every segment end point is measured, and the two segments meeting at the
      // nearest one are tried.
      s32 j = 0;
      f32 best = PlanDist2(cv[0], pos.vx, pos.vy);
      for (s32 i = 1; i <= nSeg; ++i) {
        const f32 d = PlanDist2(cv[2 * i], pos.vx, pos.vy);
        if (d < best) best = d, j = i;
      }
      if (j > 0) s0 = j - 1, s1 = j;
    }
  }
  Vec4_t p;
  f32 t = 0;
  LLBezierNearestPoint(&pos, &cv[2 * s0], nullptr, &p, &t);
  f32 d2 = PlanDist2({p.vx, p.vy, p.vz}, pos.vx, pos.vy);
  s32 seg = s0;
  if (s1 < nSeg) {
    Vec4_t p1;
    f32 t1 = 0;
    LLBezierNearestPoint(&pos, &cv[2 * s1], nullptr, &p1, &t1);
    const f32 e2 = PlanDist2({p1.vx, p1.vy, p1.vz}, pos.vx, pos.vy);
    if (e2 < d2) p = p1, t = t1, d2 = e2, seg = s1;
  }
  info->vNearest = {p.vx, p.vy, p.vz};
  // Segment number plus the parameter within it, so a quarter into segment 2 is 2.25. The next
  // call resumes from this value.
  info->fCurvePos = f32(seg) + t;
  info->fDistSqr = d2;
  info->cCurve = s8(curve);
  info->uCurveFlags = c.flags;
  info->uCurveTexture = c.texture;
  if (d2 > K.fReachLimitSqr) {
    info->cCurve = -1;
    return;
  }
  f32 l = PtkShadowGetLengthFromStart(ch, u32(curve), f32(seg) + t);
  const f32 total = ch->cumLen[c.firstCum + nSeg - 1];
  f32 s;
  if (c.flags & 4) {
    if (!(total > 0.0f)) {
      info->cCurve = -1;
      return;
    }
    s = 1.0f / total;
  } else {
    l = TrackShadowFoldLength(l, K.fBand);
    s = K.fInvBand;
  }
  Vec2_t T;
  BezTangentNormVec2(&cv[2 * seg], t, &T);
  // Flag 1 picks the side of the curve: for a tangent of (1, 0) the normal is (0, 1) with it and
  // (0, -1) without.
  const Vec2_t N = (c.flags & 1) ? Vec2_t{-T.vy, T.vx} : Vec2_t{T.vy, -T.vx};
  // At night the light is taken square to the curve, so lt becomes 0 and the texture is not
  // slanted.
  const Vec2_t L = TrackIsNight() ? N : K.vSun;
  const f32 e = N.vx * L.vx + N.vy * L.vy;
  // Light along the curve or from behind it would make the division below blow up or change sign.
  if (e <= kTrackShadowMinDot) {
    info->cCurve = -1;
    return;
  }
  // Scales the distance from the curve so that the reach, measured along the light, ends at 1.
  // With a reach of 20 and e = 0.5, k is 0.1 and a point 10 away reads 1.
  const f32 k = 1.0f / (e * K.fReach);
  // The origin is moved back along the tangent by l, so the nearest point itself reads l times s
  // along the curve.
  const f32 ox = p.vx - T.vx * l, oy = p.vy - T.vy * l;
  const f32 lt = L.vx * T.vx + L.vy * T.vy;
  // These rows are packed parameters, not a finished matrix: LtkshadowUpdateCar takes the origin
  // from the third row and mixes the first two.
  f32(&r)[3][4] = info->afCurve;
  r[0][0] = N.vx * k, r[0][1] = N.vy * k, r[0][2] = 1, r[0][3] = 0;
  r[1][0] = T.vx * s, r[1][1] = T.vy * s, r[1][2] = -s * s * lt * K.fCosElev / (k * k * e), r[1][3] = 1;
  r[2][0] = ox, r[2][1] = oy, r[2][2] = (1.0f - K.fCosElev) * k * K.fHeight, r[2][3] = 0;
}

// ---- [SECTION] car matrices and material binds ------------------------------------------------
const TrackShadowCar_t* LtkshadowGetCar(const Car_t* car) {
  if (!car || car->iCarIndex < 0 || car->iCarIndex >= CAR_MAX) return nullptr;
  return &s_sh.cars[car->iCarIndex];
}

void LtkshadowUpdateCar(Car_t* car) {
  if (!car || car->iCarIndex < 0 || car->iCarIndex >= CAR_MAX || !car->pTrackShadow) return;
  TrackShadowCar_t& out = s_sh.cars[car->iCarIndex];
  TrackShadowInfo_t* info = car->pTrackShadow;
  out.uQuadTex = 0xFFFF;
  if (const PtkShadowQuad_t* q = info->cLockedQuad >= 0 ? Quad(info->cLockedQuad) : nullptr) {
    // The fourth column subtracts the projected origin, so world positions can be fed in directly.
    const f32 ur[4] = {q->u.vx, q->u.vy, 0, -(q->u.vx * q->origin.vx + q->u.vy * q->origin.vy)};
    const f32 vr[4] = {q->v.vx, q->v.vy, 0, -(q->v.vx * q->origin.vx + q->v.vy * q->origin.vy)};
    for (u32 i = 0; i < 4; ++i) {
      out.afQuadMtx[0][i] = q->shear[0] * ur[i] + q->shear[1] * vr[i];
      out.afQuadMtx[1][i] = vr[i];
      out.afQuadMtx[2][i] = i == 2 ? 1.0f : 0.0f;
    }
    out.uQuadTex = q->texture;
  }
  TrackShadowCurveInfoUpdate(car);
  out.uCurveTex = 0xFFFF;
  if (info->cCurve >= 0) {
    const f32(&p)[3][4] = info->afCurve;
    const f32 ox = p[2][0], oy = p[2][1];
    const f32 r0[4] = {p[0][0], p[0][1], 0, -(p[0][0] * ox + p[0][1] * oy)};
    const f32 ts[4] = {p[1][0], p[1][1], 0, -(p[1][0] * ox + p[1][1] * oy)};
    for (u32 i = 0; i < 4; ++i) {
      out.afCurveMtx[0][i] = r0[i];
      // Adds a share of the across coordinate to the along coordinate, which slants the shadow
      // with the light.
      out.afCurveMtx[1][i] = r0[i] * p[1][2] + ts[i] * p[1][3];
      out.afCurveMtx[2][i] = i == 2 ? 1.0f : 0.0f;
    }
    out.uCurveTex = info->uCurveTexture;
  }
  // The car drawing reads the indices from the car record.
  car->render.sQuadShadowTex = s16(out.uQuadTex);
  car->render.sCurveShadowTex = s16(out.uCurveTex);
}

namespace {
void BindState(TMMaterial_t* m, s32 state, TMTexture_t* t, TMClut_t* c) {
  if (!m) return;
  // The previously selected material is restored so that binding here does not disturb the
  // caller's selection.
  TMMaterial_t* was = TMMaterialGetSelected();
  TMMaterialSelect(m);
  TMMaterialStateBindTextureClut(state, t, c);
  TMMaterialSelect(was);
}
}  // namespace

void LtkshadowMaterialBindQuadTex(TMMaterial_t* m, s32 index) {
  TMTexture_t* t = Chunk() ? TrackShadowGetQuadTexture(index) : nullptr;
  // A texture was found, so the index is in range for the palette table too.
  if (t) BindState(m, 1, t, s_sh.quadClut[index]);
  else BindState(m, 1, s_sh.emptyTex, s_sh.emptyClut);
}

void LtkshadowMaterialBindCurveTex(TMMaterial_t* m, s32 index) {
  TMTexture_t* t = Chunk() ? TrackShadowGetCurveTexture(index) : nullptr;
  if (t) BindState(m, 2, t, s_sh.curveHasPal[index] ? &s_sh.curveClut[index] : nullptr);
  else BindState(m, 2, s_sh.emptyTex, s_sh.emptyClut);
}

void LtkshadowMaterialBindHtShearIndTex(TMMaterial_t* m) { BindState(m, 3, &s_sh.shearTm, nullptr); }

void LtkshadowBindHtShearMatrices() {
  GXSetIndTexMtx(GX_ITM_0, s_sh.indMtx, 1);
  GXLoadTexMtxImm(s_sh.texMtx, GX_TEXMTX4, GX_MTX3x4);
}
