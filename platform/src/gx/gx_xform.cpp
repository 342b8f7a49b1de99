// Transform: viewport, scissor, projection, matrices, lighting channels and
// lights, texture-coordinate generation, and the per-vertex work.
//
// [SECTION] viewport, scissor, projection
// [SECTION] matrices
// [SECTION] channels and lights
// [SECTION] texture-coordinate generation
// [SECTION] per-vertex transform and submission
// [SECTION] four vertices at a time
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif
#endif

#include "gx_local.h"

using namespace plat::gx;
using namespace plat::gx::internal;

// ---- [SECTION] viewport, scissor, projection --------------------------------------------------

void GXSetViewport(f32 left, f32 top, f32 wd, f32 ht, f32 nearz, f32 farz) {
  Gate();
  GX_NOTE("GXSetViewport %g %g %g %g %g %g", left, top, wd, ht, nearz, farz);
  // The slot order is a contract: 0 to 5 hold left, top, width, height, near z and far z, and both
  // transform paths read them by index. A viewport of 0, 0, 640, 480 later gives half sizes 320
  // and 240 and the centre (320, 240).
  f32* v = S().frag.viewport;
  v[0] = left, v[1] = top, v[2] = wd, v[3] = ht, v[4] = nearz, v[5] = farz;
}
void GXSetViewportJitter(f32 left, f32 top, f32 wd, f32 ht, f32 nearz, f32 farz, u32 field) {
  (void)field;
  GXSetViewport(left, top, wd, ht, nearz, farz);
}
// Copies six floats in the order GXSetViewport stored them, so vp must have room for six.
void GXGetViewportv(f32* vp) { std::memcpy(vp, S().frag.viewport, 6 * sizeof(f32)); }

void GXSetScissor(u32 left, u32 top, u32 wd, u32 ht) {
  Gate();
  GX_NOTE("GXSetScissor %u %u %u %u", left, top, wd, ht);
  // Kept as left, top, width, height rather than as two corners. The vertex code below does not
  // clip to this rectangle; it travels to the backend with the rest of the fragment state in
  // Submit.
  u32* sc = S().frag.scissor;
  sc[0] = left, sc[1] = top, sc[2] = wd, sc[3] = ht;
}
void GXGetScissor(u32* left, u32* top, u32* wd, u32* ht) {
  const u32* sc = S().frag.scissor;
  *left = sc[0], *top = sc[1], *wd = sc[2], *ht = sc[3];
}
void GXSetScissorBoxOffset(s32 xoff, s32 yoff) {
  Gate();
  GX_NOTE("GXSetScissorBoxOffset %d %d", xoff, yoff);
  S().frag.scissorOffset[0] = xoff;
  S().frag.scissorOffset[1] = yoff;
}

// Packs the matrix into six floats. Slots 0, 2, 4 and 5 come from the same entries for both types.
// The bottom row is not read: the transform takes w from the type alone, as -z for perspective and
// 1 for orthographic.
void GXSetProjection(const f32 m[4][4], GXProjectionType type) {
  Gate();
  GX_NOTE("GXSetProjection %u %g %g %g %g %g %g", type, m[0][0], m[1][1], m[2][2], m[2][3], m[0][2], m[1][2]);
  State& s = S();
  s.projType = type;
  f32* p = s.projection;
  p[0] = m[0][0];
  p[2] = m[1][1];
  p[4] = m[2][2];
  p[5] = m[2][3];
  // Slots 1 and 3 change meaning with the type. For perspective they come from the third column
  // and are later multiplied by eye z; for orthographic they come from the fourth column and are
  // added as they stand. The stored type and these two slots must therefore change together.
  if (type == GX_PERSPECTIVE) {
    p[1] = m[0][2];
    p[3] = m[1][2];
  } else {
    p[1] = m[0][3];
    p[3] = m[1][3];
  }
}
void GXGetProjectionv(f32* p) {
  // Writes seven floats: the type as a number, then the six packed values. GXSetProjectionv takes
  // the same layout, so a projection can be saved and put back.
  p[0] = f32(S().projType);
  std::memcpy(p + 1, S().projection, 6 * sizeof(f32));
}

// Unpacks the seven floats of GXGetProjectionv into a full matrix and goes through
// GXSetProjection, so the packing rules live in one place. The values at 2 and 4 go back to the
// column that their type reads them from.
void GXSetProjectionv(const f32* p) {
  f32 m[4][4] = {};
  // The type comes back from a float by truncation, which is exact for small whole numbers. A
  // value other than GX_ORTHOGRAPHIC is taken as perspective.
  const bool ortho = u32(p[0]) == GX_ORTHOGRAPHIC;
  m[0][0] = p[1];
  m[1][1] = p[3];
  m[2][2] = p[5];
  m[2][3] = p[6];
  if (ortho) {
    m[0][3] = p[2];
    m[1][3] = p[4];
    m[3][3] = 1.0f;
  } else {
    m[0][2] = p[2];
    m[1][2] = p[4];
    m[3][2] = -1.0f;
  }
  GXSetProjection(m, ortho ? GX_ORTHOGRAPHIC : GX_PERSPECTIVE);
}

void GXSetClipMode(GXClipMode mode) {
  Gate();
  GX_NOTE("GXSetClipMode %u", mode);  // clipping always happens on the host
}

// ---- [SECTION] matrices ----------------------------------------------------------------------------

void GXLoadPosMtxImm(const f32 m[3][4], u32 id) {
  Gate();
  GX_NOTE("GXLoadPosMtxImm %u", id);
  // The id is a row number in posMem, not a matrix number: id 3 fills rows 3, 4 and 5. Texture
  // matrices loaded by GXLoadTexMtxImm share these rows, so loads with overlapping ids overwrite
  // one another. An id past the limit is counted and dropped, leaving the memory as it was.
  if (id > GX_TEXMTX9) {
    ++S().stats.ignoredIds;
    return;
  }
  std::memcpy(S().posMem[id], m, 12 * sizeof(f32));
}
void GXLoadNrmMtxImm(const f32 m[3][4], u32 id) {
  Gate();
  GX_NOTE("GXLoadNrmMtxImm %u", id);
  if (id > GX_PNMTX9) {
    ++S().stats.ignoredIds;
    return;
  }
  // Normal memory has three floats to a row, so the 3x4 input cannot be copied as one block. The
  // fourth column is left out because a translation does not apply to a direction.
  for (u32 r = 0; r < 3; ++r)
    for (u32 c = 0; c < 3; ++c) S().nrmMem[id + r][c] = m[r][c];
}
void GXLoadNrmMtxImm3x3(const f32 m[3][3], u32 id) {
  Gate();
  GX_NOTE("GXLoadNrmMtxImm3x3 %u", id);
  if (id > GX_PNMTX9) {
    ++S().stats.ignoredIds;
    return;
  }
  // The input already has the row length of normal memory, so nine floats in one copy fill rows id
  // to id + 2.
  std::memcpy(S().nrmMem[id], m, 9 * sizeof(f32));
}
void GXLoadTexMtxImm(const f32 m[][4], u32 id, GXTexMtxType type) {
  Gate();
  GX_NOTE("GXLoadTexMtxImm %u %u", id, type);
  // The type decides how many rows are read from m, so a caller passing GX_MTX2x4 needs to supply
  // just two.
  u32 rows = type == GX_MTX2x4 ? 2 : 3;
  State& s = S();
  if (id >= GX_PTTEXMTX0 && id <= GX_PTIDENTITY) {
    // Post-transform matrices are always 3x4.
    u32 row = id - GX_PTTEXMTX0;
    // Rows that would land past row 63 are left out one by one here, without being counted. A
    // three-row load at offset 62 stores rows 62 and 63 and drops the third.
    for (u32 r = 0; r < rows && row + r < 64; ++r) std::memcpy(s.postMem[row + r], m[r], 4 * sizeof(f32));
    // A two-row load gets the third row (0, 0, 1, 0). GenerateCoords multiplies by three rows for
    // a post matrix, and this row hands the third component through unchanged instead of using
    // whatever was stored there before.
    if (rows == 2 && row + 2 < 64) s.postMem[row + 2][0] = s.postMem[row + 2][1] = s.postMem[row + 2][3] = 0, s.postMem[row + 2][2] = 1;
    return;
  }
  // Here the load is refused as a whole when its last row would not fit. Id 62 with two rows ends
  // exactly at 64 and is stored; with three rows it is counted and ignored.
  if (id + rows > 64) {
    ++s.stats.ignoredIds;
    return;
  }
  // A two-row load leaves the following row untouched. The GX_TG_MTX2x4 generators do not read a
  // third row: they set the third output to 1.
  for (u32 r = 0; r < rows; ++r) std::memcpy(s.posMem[id + r], m[r], 4 * sizeof(f32));
}

void GXSetCurrentMtx(u32 id) {
  Gate();
  GX_NOTE("GXSetCurrentMtx %u", id);
  if (id > GX_PNMTX9) {
    ++S().stats.ignoredIds;
    return;
  }
  // Only the row number is recorded. The matrix itself is read when a batch is transformed, so a
  // load into those rows after this call still takes effect. Batches whose vertices carry their
  // own matrix index ignore this setting.
  S().currentPosMtx = id;
}

// ---- [SECTION] channels and lights ----------------------------------------------------------

void GXSetNumChans(u8 n) {
  Gate();
  GX_NOTE("GXSetNumChans %u", n);
  // Counts above 2 are cut to 2, since there are two colour channels. The number is kept twice:
  // the transform reads the first copy, and the one in frag goes to the backend with the draw.
  S().numChans = n > 2 ? 2 : n;
  S().frag.numChans = S().numChans;
}

namespace {
// Channel controls: colour 0, colour 1, alpha 0, alpha 1; the combined ids
// set a colour and its alpha.
template <typename F>
void ForChannels(GXChannelID chan, F f) {
  // The callback gets an index whose low bit is the channel and whose value is 2 or more for
  // alpha. The colour setters rely on this with i & 1 and i < 2, and PlanChannel finds a colour's
  // alpha control at ch + 2. GX_COLOR1A1 calls f(1) and then f(3); an unknown id is counted and
  // calls nothing.
  switch (chan) {
    case GX_COLOR0: f(0); break;
    case GX_COLOR1: f(1); break;
    case GX_ALPHA0: f(2); break;
    case GX_ALPHA1: f(3); break;
    case GX_COLOR0A0: f(0), f(2); break;
    case GX_COLOR1A1: f(1), f(3); break;
    default: ++S().stats.ignoredIds; break;
  }
}
}  // namespace

void GXSetChanCtrl(GXChannelID chan, GXBool enable, GXColorSrc ambSrc, GXColorSrc matSrc, u32 lightMask,
                   GXDiffuseFn diffFn, GXAttnFn attnFn) {
  Gate();
  GX_NOTE("GXSetChanCtrl %u %u %u %u %02x %u %u", chan, enable, ambSrc, matSrc, lightMask, diffFn, attnFn);
  ForChannels(chan, [&](u32 i) {
    // A combined id stores identical controls for the colour and its alpha, which lets PlanChannel
    // light both in one go. The mask is narrowed to eight bits, one for each light slot.
    S().chan[i] = {u8(enable ? 1 : 0), u8(ambSrc), u8(matSrc), u8(diffFn), u8(attnFn), u8(lightMask)};
  });
}

void GXSetChanAmbColor(GXChannelID chan, GXColor c) {
  Gate();
  GX_NOTE("GXSetChanAmbColor %u %02x%02x%02x%02x", chan, c.r, c.g, c.b, c.a);
  State& s = S();
  ForChannels(chan, [&](u32 i) {
    // Colour 0 and alpha 0 share one register, as do colour 1 and alpha 1. A colour id leaves the
    // alpha byte alone and an alpha id leaves red, green and blue alone, so the two can be set by
    // separate calls.
    GXColor& d = s.ambColor[i & 1];
    if (i < 2) d.r = c.r, d.g = c.g, d.b = c.b;
    else d.a = c.a;
  });
}
void GXSetChanMatColor(GXChannelID chan, GXColor c) {
  Gate();
  GX_NOTE("GXSetChanMatColor %u %02x%02x%02x%02x", chan, c.r, c.g, c.b, c.a);
  State& s = S();
  ForChannels(chan, [&](u32 i) {
    // The material registers follow the same split as the ambient ones: indices 0 and 1 write red,
    // green and blue, 2 and 3 write alpha.
    GXColor& d = s.matColor[i & 1];
    if (i < 2) d.r = c.r, d.g = c.g, d.b = c.b;
    else d.a = c.a;
  });
}

// The GXInitLight functions write to the caller's object and nothing else. Lighting sees the
// values after GXLoadLightObjImm has put the object into a slot.
void GXInitLightPos(GXLightObj* lt, f32 x, f32 y, f32 z) { lt->pos[0] = x, lt->pos[1] = y, lt->pos[2] = z; }
void GXInitLightDir(GXLightObj* lt, f32 nx, f32 ny, f32 nz) { lt->dir[0] = nx, lt->dir[1] = ny, lt->dir[2] = nz; }
void GXInitLightColor(GXLightObj* lt, GXColor color) { lt->color = color; }
void GXInitLightAttn(GXLightObj* lt, f32 a0, f32 a1, f32 a2, f32 k0, f32 k1, f32 k2) {
  lt->a0 = a0, lt->a1 = a1, lt->a2 = a2, lt->k0 = k0, lt->k1 = k1, lt->k2 = k2;
}
void GXInitLightAttnA(GXLightObj* lt, f32 a0, f32 a1, f32 a2) { lt->a0 = a0, lt->a1 = a1, lt->a2 = a2; }
void GXInitLightAttnK(GXLightObj* lt, f32 k0, f32 k1, f32 k2) { lt->k0 = k0, lt->k1 = k1, lt->k2 = k2; }

// Turns a cutoff angle in degrees into the coefficients of a0 + a1 * c + a2 * c * c, where c is
// the cosine between the spot's axis and the ray to the vertex. AddLight evaluates it per vertex,
// so no angle has to be computed there.
void GXInitLightSpot(GXLightObj* lt, f32 cutoff, GXSpotFn fn) {
  // A cutoff outside the range from above 0 to 90 switches the spot off. The defaults 1, 0, 0 then
  // stand, and the factor is 1 in every direction.
  if (cutoff <= 0.0f || cutoff > 90.0f) fn = GX_SP_OFF;
  f32 cr = std::cos(cutoff * 3.14159265f / 180.0f);
  f32 a0 = 1, a1 = 0, a2 = 0;
  switch (fn) {
    // A very steep line through zero at the cutoff. With 60 degrees cr is 0.5 and the factor is
    // -500 + 1000 * c: 0 at c = 0.5 and already 1 at c = 0.501. It grows far beyond 1 inside the
    // cone, and the clamp of the light sum in LightHalf cuts that off.
    case GX_SP_FLAT: a0 = -1000.0f * cr, a1 = 1000.0f, a2 = 0; break;
    // A straight line from 0 at the cutoff to 1 on the axis. With cr = 0.5 it is -1 + 2 * c.
    case GX_SP_COS: a0 = -cr / (1 - cr), a1 = 1 / (1 - cr), a2 = 0; break;
    // The line of GX_SP_COS times c, which falls off faster. With cr = 0.5 it is c * (2 * c - 1):
    // still 0 at 0.5 and 1 at 1, but 0.375 at 0.75 where the line gives 0.5.
    case GX_SP_COS2: a0 = 0, a1 = -cr / (1 - cr), a2 = 1 / (1 - cr); break;
    case GX_SP_SHARP: {
      f32 d = (1 - cr) * (1 - cr);
      // A parabola with its top on the axis. With cr = 0.5, d is 0.25 and the coefficients are -3,
      // 8, -4: 0 at c = 0.5, 0.75 at c = 0.75 and 1 at c = 1.
      a0 = cr * (cr - 2) / d, a1 = 2 / d, a2 = -1 / d;
      break;
    }
    case GX_SP_RING1: {
      f32 d = (1 - cr) * (1 - cr);
      // A parabola that is dark both at the cutoff and on the axis. With cr = 0.5 the coefficients
      // are -8, 24, -16: 0 at c = 0.5, 1 at c = 0.75 and 0 again at c = 1, which makes a ring.
      a0 = -4 * cr / d, a1 = 4 * (1 + cr) / d, a2 = -4 / d;
      break;
    }
    case GX_SP_RING2: {
      f32 d = (1 - cr) * (1 - cr);
      a0 = 1 - 2 * cr * cr / d, a1 = 4 * cr / d, a2 = -2 / d;
      break;
    }
    default: break;
  }
  // Sets the angle coefficients alone, so a distance falloff given earlier or later is kept.
  GXInitLightAttnA(lt, a0, a1, a2);
}

// Solves 1 / (k0 + k1 * d + k2 * d * d) for the brightness wanted at the reference distance, with
// k0 fixed at 1 so that the light has full strength at its own position.
void GXInitLightDistAttn(GXLightObj* lt, f32 refDistance, f32 refBrightness, GXDistAttnFn fn) {
  // A brightness of 1 or more would need no falloff and 0 or less cannot be reached by a quotient,
  // so these, like a negative distance, turn the falloff off and leave the factor at 1.
  if (refDistance < 0 || refBrightness <= 0 || refBrightness >= 1) fn = GX_DA_OFF;
  f32 k0 = 1, k1 = 0, k2 = 0;
  switch (fn) {
    // For distance 100 and brightness 0.5, k1 is 0.5 / 50 = 0.01. At 100 the divisor is 1 + 1 = 2,
    // which gives the 0.5 asked for.
    case GX_DA_GENTLE: k1 = (1 - refBrightness) / (refBrightness * refDistance); break;
    case GX_DA_MEDIUM:
      // Half of the falloff comes from each term. For distance 100 and brightness 0.5, k1 is 0.005
      // and k2 is 0.00005, so the divisor at 100 is 1 + 0.5 + 0.5 = 2.
      k1 = 0.5f * (1 - refBrightness) / (refBrightness * refDistance);
      k2 = 0.5f * (1 - refBrightness) / (refBrightness * refDistance * refDistance);
      break;
    case GX_DA_STEEP: k2 = (1 - refBrightness) / (refBrightness * refDistance * refDistance); break;
    default: break;
  }
  GXInitLightAttnK(lt, k0, k1, k2);
}

void GXInitSpecularDir(GXLightObj* lt, f32 nx, f32 ny, f32 nz) {
  // The light sits far away against its direction; the half angle lies
  // between the way to the light and the way to the eye (+z).
  constexpr f32 kFar = 1.0e18f;
  // At this distance the vertex position no longer matters, so the light arrives from one
  // direction. Its square, 1e36, is still below the largest float of about 3.4e38, so the dot
  // products and square roots in the lighting stay finite for a unit direction.
  lt->pos[0] = -nx * kFar, lt->pos[1] = -ny * kFar, lt->pos[2] = -nz * kFar;
  f32 hx = -nx, hy = -ny, hz = -nz + 1.0f;
  f32 len = std::sqrt(hx * hx + hy * hy + hz * hz);
  // A light shining along +z gives a half vector of zero, which stays zero instead of being
  // divided. For the direction (0, 0, -1) the sum is (0, 0, 2), normalised to (0, 0, 1).
  if (len > 0) hx /= len, hy /= len, hz /= len;
  lt->dir[0] = hx, lt->dir[1] = hy, lt->dir[2] = hz;
}
void GXInitSpecularDirHA(GXLightObj* lt, f32 nx, f32 ny, f32 nz, f32 hx, f32 hy, f32 hz) {
  constexpr f32 kFar = 1.0e18f;
  lt->pos[0] = -nx * kFar, lt->pos[1] = -ny * kFar, lt->pos[2] = -nz * kFar;
  // The caller's half angle is stored as it comes, without normalising. The specular factor uses
  // its dot product with the normal directly, so its length scales the result.
  lt->dir[0] = hx, lt->dir[1] = hy, lt->dir[2] = hz;
}

void GXLoadLightObjImm(const GXLightObj* lt, GXLightID light) {
  Gate();
  GX_NOTE("GXLoadLightObjImm %02x", light);
  u32 bit = light;
  // Light ids are single bits, not indices. Zero, several bits at once and bits beyond the eighth
  // light are refused; this also keeps zero away from the bit scan below, whose result would be
  // undefined.
  if (bit == 0 || (bit & (bit - 1)) || bit > GX_LIGHT7) {
    ++S().stats.ignoredIds;
    return;
  }
  // The bit position is the slot, so id 0x04 goes to slot 2. The object is copied, and changing
  // the caller's one afterwards has no effect until it is loaded again.
  S().lights[__builtin_ctz(bit)] = *lt;
}

// ---- [SECTION] texture-coordinate generation ------------------------------------------------------

void GXSetNumTexGens(u8 n) {
  Gate();
  GX_NOTE("GXSetNumTexGens %u", n);
  // The limit of 8 matches the fixed arrays of generators in the wide path. As with the channels,
  // a second copy goes to the backend.
  S().numTexGens = n > 8 ? 8 : n;
  S().frag.numTexGens = S().numTexGens;
}

void GXSetTexCoordGen2(GXTexCoordID dst, GXTexGenType func, GXTexGenSrc src, u32 mtx, GXBool normalize, u32 postMtx) {
  Gate();
  GX_NOTE("GXSetTexCoordGen2 %u %u %u %u %u %u", dst, func, src, mtx, normalize, postMtx);
  if (dst >= GX_MAX_TEXCOORD) {
    ++S().stats.ignoredIds;
    return;
  }
  // Matrices are stored as row ids and looked up when a batch is transformed, so they may be
  // loaded after this call. Ids outside the matrix memory are accepted here; the generators treat
  // them as no matrix.
  S().texGen[dst] = {u8(func), u8(src), u8(normalize ? 1 : 0), mtx, postMtx};
  S().currentTexMtx[dst] = mtx;
}
void GXSetTexCoordGen(GXTexCoordID dst, GXTexGenType func, GXTexGenSrc src, u32 mtx) {
  // The short form turns normalising off and gives no post matrix, so those two steps are skipped.
  GXSetTexCoordGen2(dst, func, src, mtx, GX_FALSE, GX_PTIDENTITY);
}

// ---- [SECTION] per-vertex transform and submission ---------------------------------------------------

namespace {

inline f32 Dot3(const f32* a, const f32* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Applies a 3x4 matrix to a point whose fourth component is taken as 1. The input and output must
// not overlap: out[0] is written before the second row reads v[0].
inline void Mul34(const f32 (*m)[4], const f32* v, f32* out) {
  for (u32 r = 0; r < 3; ++r) out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2] + m[r][3];
}

inline u8 ToByte(f32 v) {
  // Written as a negated test so that NaN also gives 0, where converting it to an integer would be
  // undefined. Other values are rounded to the nearest step: 0.5 becomes 127.5 + 0.5 = 128.
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return u8(v * 255.0f + 0.5f);
}

// One colour or alpha half of a lighting channel, prepared once per batch.
struct ChanPlan {
  bool enable, matVtx, ambVtx;
  u8 diffFn, attnFn;
  u32 first, last;  // components: colour 0..2, alpha 3, or both 0..3
  f32 mat[4], amb[4];
  u32 nLights;
  // Pointers into the light slots of the state, not copies, so a plan is good only while those
  // slots stay unchanged. The used entries are packed at the front, and row i of lightCol belongs
  // to lights[i], not to light number i.
  const GXLightObj* lights[8];
  f32 lightCol[8][4];  // colour / 255
};

// Compares field by field. When colour and alpha agree here, one light factor serves all four
// components and the lighting need not run twice.
bool SameCtrl(const ChanCtrl& a, const ChanCtrl& b) {
  return a.enable == b.enable && a.ambSrc == b.ambSrc && a.matSrc == b.matSrc && a.diffFn == b.diffFn &&
         a.attnFn == b.attnFn && a.lightMask == b.lightMask;
}

void PlanHalf(const State& s, const ChanCtrl& cc, u32 slot, u32 first, u32 last, ChanPlan& p) {
  p.enable = cc.enable;
  p.matVtx = cc.matSrc == GX_SRC_VTX;
  p.ambVtx = cc.ambSrc == GX_SRC_VTX;
  p.diffFn = cc.diffFn;
  p.attnFn = cc.attnFn;
  p.first = first;
  p.last = last;
  const GXColor& m = s.matColor[slot];
  const GXColor& a = s.ambColor[slot];
  const u8 mb[4] = {m.r, m.g, m.b, m.a}, ab[4] = {a.r, a.g, a.b, a.a};
  for (u32 k = 0; k < 4; ++k) p.mat[k] = mb[k] * (1.0f / 255.0f), p.amb[k] = ab[k] * (1.0f / 255.0f);
  p.nLights = 0;
  // Packs the lights of the mask in rising order: mask 0x05 puts lights 0 and 2 into entries 0 and
  // 1. Both the scalar and the wide path add lights in this order, which matters because float
  // sums depend on it.
  for (u32 l = 0; l < 8; ++l) {
    if (!(cc.lightMask & (1u << l))) continue;
    const GXLightObj& lt = s.lights[l];
    p.lights[p.nLights] = &lt;
    const u8 lc[4] = {lt.color.r, lt.color.g, lt.color.b, lt.color.a};
    for (u32 k = 0; k < 4; ++k) p.lightCol[p.nLights][k] = lc[k] * (1.0f / 255.0f);
    ++p.nLights;
  }
}

// Plans of a channel: one half when colour and alpha share their controls.
u32 PlanChannel(const State& s, u32 ch, ChanPlan* out) {
  const ChanCtrl& c = s.chan[ch];
  // The array passed as out needs room for two plans, since differing controls give a colour half
  // for components 0 to 2 and an alpha half for component 3. Both halves use the registers of the
  // same slot ch.
  const ChanCtrl& a = s.chan[ch + 2];
  if (SameCtrl(c, a)) {
    PlanHalf(s, c, ch, 0, 4, out[0]);
    return 1;
  }
  PlanHalf(s, c, ch, 0, 3, out[0]);
  PlanHalf(s, a, ch, 3, 4, out[1]);
  return 2;
}

// Adds one light to the sums of every vertex (four components each).
template <u8 Attn, u8 Diff>
void AddLight(const GXLightObj& lt, const f32* col, u32 n, const f32* eye, const f32* nrm, f32* sum) {
  // For specular lights this is the direction from the origin to the light. It is worked out once
  // rather than per vertex, which fits lights placed very far away by GXInitSpecularDir.
  f32 Ld[3] = {0, 0, 0};
  if constexpr (Attn == GX_AF_SPEC) {
    f32 dirLen = std::sqrt(Dot3(lt.pos, lt.pos));
    if (dirLen > 0) Ld[0] = lt.pos[0] / dirLen, Ld[1] = lt.pos[1] / dirLen, Ld[2] = lt.pos[2] / dirLen;
  }
  for (u32 v = 0; v < n; ++v, eye += 3, nrm += 3, sum += 4) {
    f32 L[3] = {lt.pos[0] - eye[0], lt.pos[1] - eye[1], lt.pos[2] - eye[2]};
    f32 dist2 = Dot3(L, L);
    f32 dist = std::sqrt(dist2);
    // A vertex exactly at the light has a zero vector. A factor of 1 leaves it zero; multiplying
    // by an infinite inverse would turn it into NaN.
    f32 inv = dist > 0 ? 1.0f / dist : 1.0f;
    L[0] *= inv, L[1] *= inv, L[2] *= inv;
    f32 atten = 1.0f;
    if constexpr (Attn == GX_AF_SPEC) {
      // Angle from the half-angle vector; dark when the surface faces away.
      f32 cs = Dot3(nrm, lt.dir);
      cs = cs < 0 ? 0 : cs;
      // Both polynomials run on the cosine to the half vector here; the distance plays no part.
      // With a = (0, 0, 1) and k = (1, 0, 0) a cosine of 0.5 gives 0.25. A surface turned away
      // from the light, or a quotient without a positive top and bottom, gets nothing.
      f32 aa = lt.a0 + lt.a1 * cs + lt.a2 * cs * cs;
      f32 da = lt.k0 + lt.k1 * cs + lt.k2 * cs * cs;
      atten = Dot3(nrm, Ld) > 0 && aa > 0 && da > 0 ? aa / da : 0.0f;
    } else if constexpr (Attn == GX_AF_SPOT) {
      // L points from the vertex to the light while lt.dir points the way the spot shines, so the
      // sign is turned to make the cosine 1 on the axis.
      f32 cs = -Dot3(L, lt.dir);
      f32 aa = lt.a0 + lt.a1 * cs + lt.a2 * cs * cs;
      aa = aa < 0 ? 0 : aa;
      f32 da = lt.k0 + lt.k1 * dist + lt.k2 * dist2;
      // A divisor of zero or below makes the light dark instead of infinite or negative.
      atten = da > 0 ? aa / da : 0.0f;
    }
    f32 diff = 1.0f;
    if constexpr (Diff != GX_DF_NONE) {
      diff = Dot3(nrm, L);
      // GX_DF_CLAMP stops at zero. With GX_DF_SIGN a surface facing away keeps its negative value
      // and takes light off the sum, so the total must not be clamped before all lights are in.
      if constexpr (Diff == GX_DF_CLAMP) diff = diff < 0 ? 0 : diff;
    }
    f32 k = diff * atten;
    // All four components are summed even when the half covers fewer; LightHalf picks its own
    // range when it writes the result.
    for (u32 j = 0; j < 4; ++j) sum[j] += col[j] * k;
  }
}

template <u8 Attn>
void AddLightAttn(u8 diffFn, const GXLightObj& lt, const f32* col, u32 n, const f32* eye, const f32* nrm, f32* sum) {
  // Turns the stored diffuse function into a template argument once per light, which keeps the
  // choice out of the vertex loop. Unknown values are handled as GX_DF_CLAMP.
  switch (diffFn) {
    case GX_DF_NONE: AddLight<Attn, GX_DF_NONE>(lt, col, n, eye, nrm, sum); break;
    case GX_DF_SIGN: AddLight<Attn, GX_DF_SIGN>(lt, col, n, eye, nrm, sum); break;
    default: AddLight<Attn, GX_DF_CLAMP>(lt, col, n, eye, nrm, sum); break;
  }
}

// Lights one half of a channel for every vertex into color[ch] of the outputs.
void LightHalf(const ChanPlan& p, u32 n, const f32* eye, const f32* nrm, const u8* vtxColor, std::vector<f32>& sumBuf,
               Vertex* outs, u32 ch) {
  // Without lighting the material goes out directly: vertex bytes unchanged, or the register
  // colour. Neither the ambient colour nor a light is read.
  if (!p.enable) {
    for (u32 v = 0; v < n; ++v)
      for (u32 k = p.first; k < p.last; ++k) outs[v].color[ch][k] = p.matVtx ? vtxColor[v * 4 + k] : ToByte(p.mat[k]);
    return;
  }
  // The buffer is scratch space shared by successive calls. Old contents do no harm because the
  // ambient term overwrites every entry before the lights add to it.
  sumBuf.resize(size_t(n) * 4);
  f32* sum = sumBuf.data();
  if (p.ambVtx) {
    for (u32 i = 0; i < n * 4; ++i) sum[i] = vtxColor[i] * (1.0f / 255.0f);
  } else {
    for (u32 v = 0; v < n; ++v) std::memcpy(sum + v * 4, p.amb, sizeof p.amb);
  }
  for (u32 i = 0; i < p.nLights; ++i) {
    const GXLightObj& lt = *p.lights[i];
    if (p.attnFn == GX_AF_SPEC) AddLightAttn<GX_AF_SPEC>(p.diffFn, lt, p.lightCol[i], n, eye, nrm, sum);
    else if (p.attnFn == GX_AF_SPOT) AddLightAttn<GX_AF_SPOT>(p.diffFn, lt, p.lightCol[i], n, eye, nrm, sum);
    else AddLightAttn<GX_AF_NONE>(p.diffFn, lt, p.lightCol[i], n, eye, nrm, sum);
  }
  // The argument is a true_type or false_type, so the test of matVtx has a value known at compile
  // time in each copy of the loops although it reads like a normal condition.
  auto finish = [&](auto matVtx) {
    if (p.first == 0 && p.last == 4) {  // colour and alpha together: a fixed inner loop
      for (u32 v = 0; v < n; ++v)
        for (u32 k = 0; k < 4; ++k) {
          f32 lit = sum[v * 4 + k];
          // The clamp comes after the lights and before the material. An ambient of 0.2 plus
          // lights of 1.5 and -0.4 gives 1.3 and is cut to 1. A NaN passes both comparisons and
          // becomes 0 in ToByte.
          lit = lit < 0 ? 0 : (lit > 1 ? 1 : lit);
          f32 mat = matVtx ? vtxColor[v * 4 + k] * (1.0f / 255.0f) : p.mat[k];
          outs[v].color[ch][k] = ToByte(mat * lit);
        }
      return;
    }
    // Writes just the components of this half, so the bytes that the other half has written or
    // will write stay intact.
    for (u32 v = 0; v < n; ++v)
      for (u32 k = p.first; k < p.last; ++k) {
        f32 lit = sum[v * 4 + k];
        lit = lit < 0 ? 0 : (lit > 1 ? 1 : lit);
        f32 mat = matVtx ? vtxColor[v * 4 + k] * (1.0f / 255.0f) : p.mat[k];
        outs[v].color[ch][k] = ToByte(mat * lit);
      }
  };
  if (p.matVtx) finish(std::true_type{});
  else finish(std::false_type{});
}

// True when a channel in use adds lights.
bool AnyLight(const State& s) {
  // A channel counts when it is within numChans and its colour or alpha control is enabled with at
  // least one light in the mask. An enabled channel without lights still shows ambient times
  // material and needs no normals.
  for (u32 c = 0; c < 2; ++c)
    if (c < s.numChans && ((s.chan[c].enable && s.chan[c].lightMask) || (s.chan[c + 2].enable && s.chan[c + 2].lightMask)))
      return true;
  return false;
}

// Texture coordinates of every vertex (after the colours, which colour
// generators read).
void GenerateCoords(const State& s, const VertexBatch& in, Vertex* outs) {
  const u32 n = in.count;
  const f32* pos = in.pos.data();
  static const f32 kZero2[2] = {0, 0};
  // Generators must run in rising order, because a GX_TG_TEXCOORD source reads the finished output
  // of an earlier one.
  for (u32 t = 0; t < s.numTexGens; ++t) {
    const TexGen& g = s.texGen[t];
    const bool two = g.func == GX_TG_MTX2x4;
    // The common case, a model's coordinates through one matrix (or none),
    // runs without the per-vertex choices below.
    if ((two || g.func == GX_TG_MTX3x4) && g.src >= GX_TG_TEX0 && g.src <= GX_TG_TEX7 && in.texmtx[t].empty() &&
        !g.normalize && (g.postMtx == GX_PTIDENTITY || g.postMtx < GX_PTTEXMTX0 || g.postMtx - GX_PTTEXMTX0 + 3 > 64)) {
      const std::vector<f32>& tc = in.tex[g.src - GX_TG_TEX0];
      // A matrix whose rows would run past row 63 counts as no matrix, which keeps the reads below
      // inside the memory. Id 61 can still give three rows (61 to 63); id 62 can give two.
      const bool identity = g.mtx == GX_IDENTITY || g.mtx + (two ? 2u : 3u) > 64;
      const f32 (*m)[4] = s.posMem + (identity ? 0 : g.mtx);
      for (u32 v = 0; v < n; ++v) {
        f32* o = outs[v].tex[t];
        const f32* st = tc.empty() ? kZero2 : &tc[size_t(v) * 2];
        // The third and fourth source components are both 1, so a matrix's last two columns are
        // each added in full. Batches without this coordinate array use (0, 0).
        const f32 src[4] = {st[0], st[1], 1, 1};
        if (identity) {
          o[0] = src[0], o[1] = src[1], o[2] = 1.0f;
        } else {
          o[0] = m[0][0] * src[0] + m[0][1] * src[1] + m[0][2] * src[2] + m[0][3] * src[3];
          o[1] = m[1][0] * src[0] + m[1][1] * src[1] + m[1][2] * src[2] + m[1][3] * src[3];
          o[2] = two ? 1.0f : m[2][0] * src[0] + m[2][1] * src[1] + m[2][2] * src[2] + m[2][3] * src[3];
        }
      }
      continue;
    }
    for (u32 v = 0; v < n; ++v) {
      Vertex& out = outs[v];
      f32* o = out.tex[t];
      if (g.func == GX_TG_SRTG) {
        // Reads the output colour, not the vertex colour, so it needs the lighting to be done. Red
        // and green become the coordinate: a red of 255 gives 1.
        const u8* col = out.color[g.src == GX_TG_COLOR1 ? 1 : 0];
        o[0] = col[0] / 255.0f, o[1] = col[1] / 255.0f, o[2] = 1.0f;
        continue;
      }
      f32 src[4] = {0, 0, 1, 1};
      if (g.src == GX_TG_POS) {
        src[0] = pos[v * 3], src[1] = pos[v * 3 + 1], src[2] = pos[v * 3 + 2];
      } else if (g.src == GX_TG_NRM) {
        const f32* rn = in.nrm.data() + v * 3;
        src[0] = rn[0], src[1] = rn[1], src[2] = rn[2];
      } else if (g.src >= GX_TG_TEX0 && g.src <= GX_TG_TEX7) {
        const std::vector<f32>& tc = in.tex[g.src - GX_TG_TEX0];
        const f32* st = tc.empty() ? kZero2 : &tc[size_t(v) * 2];
        src[0] = st[0], src[1] = st[1];
      } else if (g.src >= GX_TG_TEXCOORD0 && g.src <= GX_TG_TEXCOORD6) {
        u32 prev = g.src - GX_TG_TEXCOORD0;
        // Accepts only generators that have already run for this vertex. A reference to itself or
        // to a later one leaves the source at 0, 0 instead of reading an unset value.
        if (prev < t) src[0] = out.tex[prev][0], src[1] = out.tex[prev][1];
      }
      if (g.func >= GX_TG_BUMP0 && g.func <= GX_TG_BUMP7) {
        o[0] = src[0], o[1] = src[1], o[2] = 1.0f;
        continue;
      }
      // A per-vertex texture matrix index overrides the generator's matrix.
      u32 mtx = in.texmtx[t].empty() ? g.mtx : in.texmtx[t][v];
      if (mtx == GX_IDENTITY || mtx + (two ? 2u : 3u) > 64) {
        o[0] = src[0], o[1] = src[1], o[2] = two ? 1.0f : src[2];
      } else {
        const f32 (*m)[4] = s.posMem + mtx;
        o[0] = m[0][0] * src[0] + m[0][1] * src[1] + m[0][2] * src[2] + m[0][3] * src[3];
        o[1] = m[1][0] * src[0] + m[1][1] * src[1] + m[1][2] * src[2] + m[1][3] * src[3];
        o[2] = two ? 1.0f : m[2][0] * src[0] + m[2][1] * src[1] + m[2][2] * src[2] + m[2][3] * src[3];
      }
      // Normalising sits between the two matrices, so the post matrix can move the unit vector
      // into the texture's range. A zero vector is left as it is.
      if (g.normalize) {
        f32 len = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
        if (len > 0) o[0] /= len, o[1] /= len, o[2] /= len;
      }
      if (g.postMtx != GX_PTIDENTITY && g.postMtx >= GX_PTTEXMTX0 && g.postMtx - GX_PTTEXMTX0 + 3 <= 64) {
        const f32 (*m)[4] = s.postMem + (g.postMtx - GX_PTTEXMTX0);
        // The copy is needed because Mul34 cannot work in place. The post matrix uses three rows
        // even after a GX_TG_MTX2x4 generator, whose third component is 1 at this point.
        f32 tv[3] = {o[0], o[1], o[2]};
        Mul34(m, tv, o);
      }
    }
  }
}

}  // namespace

namespace plat::gx::internal {

// Works in passes over the whole batch: eye positions, normals, projection to clip and window
// space, colours, then coordinates. Each pass reads what an earlier one wrote, so the order is
// fixed. It also serves as the fallback of TransformBatch, which has no further path after it.
void TransformBatchScalar(const VertexBatch& in, Vertex* outs) {
  const State& s = S();
  const u32 n = in.count;
  const bool lit = AnyLight(s);
  bool needNormal = lit;
  for (u32 t = 0; t < s.numTexGens; ++t)
    if (s.texGen[t].src == GX_TG_NRM) needNormal = true;
  // The buffers keep their capacity between batches to save allocations, and being thread_local
  // they are not shared between threads.
  static thread_local std::vector<f32> eyeBuf, nrmBuf, sumBuf;
  eyeBuf.resize(size_t(n) * 3);
  f32* eye = eyeBuf.data();
  const f32* pos = in.pos.data();

  // Eye space: one matrix for the primitive unless vertices carry their own.
  const bool perVertexMtx = !in.pnmtx.empty();
  auto mtxOf = [&](u32 v) {
    u32 mid = perVertexMtx ? in.pnmtx[v] : s.currentPosMtx;
    // Row 61 is the last at which a three-row matrix fits into 64 rows. A larger index falls back
    // to the matrix at row 0.
    return mid > 61 ? 0u : mid;
  };
  if (!perVertexMtx) {
    const f32 (*m)[4] = s.posMem + mtxOf(0);
    for (u32 v = 0; v < n; ++v)
      for (u32 r = 0; r < 3; ++r)
        eye[v * 3 + r] = m[r][0] * pos[v * 3] + m[r][1] * pos[v * 3 + 1] + m[r][2] * pos[v * 3 + 2] + m[r][3];
  } else {
    for (u32 v = 0; v < n; ++v) Mul34(s.posMem + mtxOf(v), pos + v * 3, eye + v * 3);
  }
  // Without a use for eye-space normals this stays on the raw input, and the transform of the
  // normals is skipped.
  const f32* nrm = in.nrm.data();
  if (needNormal) {
    nrmBuf.resize(size_t(n) * 3);
    f32* dn = nrmBuf.data();
    const f32* rn = in.nrm.data();
    // The same id selects the normal matrix, but normal matrices reach only to row 29. A vertex
    // using rows 33 to 35 for its position gets the normal matrix at row 0.
    auto nrmMtx = [&](u32 mid) { return s.nrmMem + (mid < 30 ? mid : 0); };
    if (!perVertexMtx) {
      const f32 (*m)[3] = nrmMtx(mtxOf(0));
      for (u32 v = 0; v < n; ++v, rn += 3, dn += 3)
        for (u32 r = 0; r < 3; ++r) dn[r] = m[r][0] * rn[0] + m[r][1] * rn[1] + m[r][2] * rn[2];
    } else {
      for (u32 v = 0; v < n; ++v, rn += 3, dn += 3) {
        const f32 (*m)[3] = nrmMtx(mtxOf(v));
        for (u32 r = 0; r < 3; ++r) dn[r] = m[r][0] * rn[0] + m[r][1] * rn[1] + m[r][2] * rn[2];
      }
    }
    nrm = nrmBuf.data();
  }

  // Projection: clip depth runs from -w at the near plane to 0 at the far one.
  const f32* p = s.projection;
  const f32* vp = s.frag.viewport;
  const f32 halfW = vp[2] * 0.5f, halfH = vp[3] * 0.5f, cx = vp[0] + halfW, cy = vp[1] + halfH;
  const f32 zRange = vp[5] - vp[4];
  const bool persp = s.projType == GX_PERSPECTIVE;
  for (u32 v = 0; v < n; ++v) {
    const f32* e = eye + v * 3;
    f32* c = outs[v].clip;
    if (persp) {
      c[0] = p[0] * e[0] + p[1] * e[2];
      c[1] = p[2] * e[1] + p[3] * e[2];
      c[2] = p[4] * e[2] + p[5];
      // Eye space looks down the negative z axis, so w is the distance in front of the eye. A
      // vertex at z = -5 has w = 5.
      c[3] = -e[2];
    } else {
      c[0] = p[0] * e[0] + p[1];
      c[1] = p[2] * e[1] + p[3];
      c[2] = p[4] * e[2] + p[5];
      c[3] = 1.0f;
    }
    // A vertex with w = 0 gets a factor of 0 in place of infinity, which puts its window position
    // at the centre of the viewport. The clip position keeps the true w.
    f32 iw = c[3] != 0 ? 1.0f / c[3] : 0.0f;
    outs[v].win[0] = cx + halfW * (c[0] * iw);
    // Subtracted because clip y grows upwards and window y downwards. In a 640 by 480 viewport at
    // 0, 0 the projected point (0.5, 0.5) lands at x = 320 + 160 = 480 and y = 240 - 120 = 120.
    outs[v].win[1] = cy - halfH * (c[1] * iw);
    // Maps the depth range described above to the viewport: -1 gives far z minus the range, which
    // is near z, and 0 gives far z.
    outs[v].win[2] = vp[5] + c[2] * iw * zRange;
  }

  // Colours: channel 0 from CLR0, channel 1 from CLR1; channels not in use
  // carry the vertex colour.
  for (u32 ch = 0; ch < 2; ++ch) {
    const u8* vc = in.clr[ch].data();
    if (ch >= s.numChans) {
      for (u32 v = 0; v < n; ++v) std::memcpy(outs[v].color[ch], vc + v * 4, 4);
      continue;
    }
    ChanPlan plans[2];
    u32 halves = PlanChannel(s, ch, plans);
    for (u32 h = 0; h < halves; ++h) LightHalf(plans[h], n, eye, nrm, vc, sumBuf, outs, ch);
  }

  // Comes last because GX_TG_SRTG reads the colours just written.
  GenerateCoords(s, in, outs);
}

}  // namespace plat::gx::internal

// ---- [SECTION] four vertices at a time ----------------------------------------------------------------
//
// The same arithmetic as above, operation for operation, on four vertices
// held component by component; lanes past the batch compute on padding and
// are never stored.

#if defined(__SSE2__)
namespace {

using F4 = __m128;

inline F4 Splat(f32 v) { return _mm_set1_ps(v); }
inline F4 Add(F4 a, F4 b) { return _mm_add_ps(a, b); }
inline F4 Sub(F4 a, F4 b) { return _mm_sub_ps(a, b); }
inline F4 Mul(F4 a, F4 b) { return _mm_mul_ps(a, b); }
// a where m is set, else b.
inline F4 Sel(F4 m, F4 a, F4 b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
// x < 0 ? 0 : x (NaN stays).
inline F4 ClampLow(F4 x) { return _mm_andnot_ps(_mm_cmplt_ps(x, _mm_setzero_ps()), x); }
// Adds in the same order as the scalar Dot3. Float sums are not associative, so another order
// could round differently from the scalar path.
inline F4 Dot3(F4 ax, F4 ay, F4 az, F4 bx, F4 by, F4 bz) { return Add(Add(Mul(ax, bx), Mul(ay, by)), Mul(az, bz)); }

// Twelve floats (x, y, z of four vertices) as one vector per component.
inline void Load3x4(const f32* p, F4& x, F4& y, F4& z) {
  // The three registers hold x0 y0 z0 x1, y1 z1 x2 y2 and z2 x3 y3 z3. For x, the inner shuffle
  // collects x2 x2 x3 x3 from b and c, and the outer one takes x0 and x1 from a and one of each
  // pair.
  F4 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4), c = _mm_loadu_ps(p + 8);
  x = _mm_shuffle_ps(a, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
  y = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)), _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)),
                     _MM_SHUFFLE(2, 0, 2, 0));
  z = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)), _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)),
                     _MM_SHUFFLE(2, 0, 2, 0));
}

// Four RGBA8 colours (16 bytes) as one float vector per component, / 255.
inline void LoadColors(const u8* p, F4* c) {
  const __m128i zero = _mm_setzero_si128();
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Bytes are widened with zeros to 16 and then to 32 bits, so 255 stays 255 and does not turn
  // negative. After the conversion each register holds one vertex's four components, and the
  // transpose turns that into one register per component.
  __m128i lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
  F4 v0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)), v1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero));
  F4 v2 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)), v3 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero));
  _MM_TRANSPOSE4_PS(v0, v1, v2, v3);
  const F4 k = Splat(1.0f / 255.0f);
  c[0] = Mul(v0, k), c[1] = Mul(v1, k), c[2] = Mul(v2, k), c[3] = Mul(v3, k);
}

// Per-batch working set, one array per component. The square roots and
// divisions run in a pass of their own first (eye space, 1/w, each light's
// factor), so that the output loop has no long chains.
struct Lanes {
  std::vector<f32> buf, k;
  // Seven arrays inside buf, each as long as the padded batch. The pointers belong to the last
  // call of Size and go stale with the next one.
  f32 *ex, *ey, *ez, *nx, *ny, *nz, *iw;
  // Light i has its factors at k[i * n4], so the writing and the reading side must use the same
  // padded count. The pointers are set again on every call because a resize may move the buffer.
  void Size(u32 n4, u32 lights) {
    buf.resize(size_t(n4) * 7);
    k.resize(size_t(n4) * lights);
    f32* p = buf.data();
    for (f32** a : {&ex, &ey, &ez, &nx, &ny, &nz, &iw}) *a = p, p += n4;
  }
};

// A light's constants, splatted once per batch.
struct Light4 {
  u8 kind;  // attenuation x 3 + diffuse function
  F4 px, py, pz, dx, dy, dz, a0, a1, a2, k0, k1, k2, hx, hy, hz, col[4];
};

void PrepareLight(const GXLightObj& lt, const f32* col, u8 attn, u8 diff, Light4& o) {
  f32 Ld[3] = {0, 0, 0};
  if (attn == GX_AF_SPEC) {
    f32 dirLen = std::sqrt(::Dot3(lt.pos, lt.pos));
    if (dirLen > 0) Ld[0] = lt.pos[0] / dirLen, Ld[1] = lt.pos[1] / dirLen, Ld[2] = lt.pos[2] / dirLen;
  }
  // The numbering must match the cases of LightKind4 and LightKind8. A specular light with
  // GX_DF_CLAMP is 1 * 3 + 2 = 5; a spot light with GX_DF_SIGN is 2 * 3 + 1 = 7.
  o.kind = u8((attn == GX_AF_SPEC ? 1 : attn == GX_AF_SPOT ? 2 : 0) * 3 + (diff == GX_DF_NONE ? 0 : diff == GX_DF_SIGN ? 1 : 2));
  o.px = Splat(lt.pos[0]), o.py = Splat(lt.pos[1]), o.pz = Splat(lt.pos[2]);
  o.dx = Splat(lt.dir[0]), o.dy = Splat(lt.dir[1]), o.dz = Splat(lt.dir[2]);
  o.a0 = Splat(lt.a0), o.a1 = Splat(lt.a1), o.a2 = Splat(lt.a2);
  o.k0 = Splat(lt.k0), o.k1 = Splat(lt.k1), o.k2 = Splat(lt.k2);
  o.hx = Splat(Ld[0]), o.hy = Splat(Ld[1]), o.hz = Splat(Ld[2]);
  for (u32 j = 0; j < 4; ++j) o.col[j] = Splat(col[j]);
}

// One light's factor for four vertices.
template <u8 Attn, u8 Diff>
inline F4 LightFactor4(const Light4& lt, F4 ex, F4 ey, F4 ez, F4 nx, F4 ny, F4 nz) {
  const F4 zero = _mm_setzero_ps(), one = Splat(1.0f);
  F4 lx = Sub(lt.px, ex), ly = Sub(lt.py, ey), lz = Sub(lt.pz, ez);
  const F4 dist2 = Dot3(lx, ly, lz, lx, ly, lz);
  const F4 dist = _mm_sqrt_ps(dist2);
  // The division runs in all four lanes, including those at distance zero; the select then puts 1
  // in their place, as the scalar condition does.
  const F4 inv = Sel(_mm_cmpgt_ps(dist, zero), _mm_div_ps(one, dist), one);
  lx = Mul(lx, inv), ly = Mul(ly, inv), lz = Mul(lz, inv);
  F4 diff = one;
  if constexpr (Diff != GX_DF_NONE) {
    diff = Dot3(nx, ny, nz, lx, ly, lz);
    if constexpr (Diff == GX_DF_CLAMP) diff = ClampLow(diff);
  }
  F4 k;
  if constexpr (Attn == GX_AF_SPEC) {
    const F4 cs = ClampLow(Dot3(nx, ny, nz, lt.dx, lt.dy, lt.dz));
    const F4 aa = Add(Add(lt.a0, Mul(lt.a1, cs)), Mul(Mul(lt.a2, cs), cs));
    const F4 da = Add(Add(lt.k0, Mul(lt.k1, cs)), Mul(Mul(lt.k2, cs), cs));
    const F4 facing = _mm_cmpgt_ps(Dot3(nx, ny, nz, lt.hx, lt.hy, lt.hz), zero);
    const F4 ok = _mm_and_ps(facing, _mm_and_ps(_mm_cmpgt_ps(aa, zero), _mm_cmpgt_ps(da, zero)));
    // The mask clears all bits of a lane that fails a test, so an infinite or NaN quotient becomes
    // plain 0 before it is multiplied.
    k = Mul(diff, _mm_and_ps(ok, _mm_div_ps(aa, da)));
  } else if constexpr (Attn == GX_AF_SPOT) {
    // Flipping the sign bit through -0.0 is the vector form of the unary minus, exact for every
    // value including zero.
    const F4 cs = _mm_xor_ps(Dot3(lx, ly, lz, lt.dx, lt.dy, lt.dz), Splat(-0.0f));
    const F4 aa = ClampLow(Add(Add(lt.a0, Mul(lt.a1, cs)), Mul(Mul(lt.a2, cs), cs)));
    const F4 da = Add(Add(lt.k0, Mul(lt.k1, dist)), Mul(lt.k2, dist2));
    k = Mul(diff, _mm_and_ps(_mm_cmpgt_ps(da, zero), _mm_div_ps(aa, da)));
  } else {
    k = Mul(diff, one);
  }
  return k;
}

inline F4 LightKind4(const Light4& lt, F4 e0, F4 e1, F4 e2, F4 n0, F4 n1, F4 n2) {
  switch (lt.kind) {
    case 0: return LightFactor4<GX_AF_NONE, GX_DF_NONE>(lt, e0, e1, e2, n0, n1, n2);
    case 1: return LightFactor4<GX_AF_NONE, GX_DF_SIGN>(lt, e0, e1, e2, n0, n1, n2);
    case 2: return LightFactor4<GX_AF_NONE, GX_DF_CLAMP>(lt, e0, e1, e2, n0, n1, n2);
    case 3: return LightFactor4<GX_AF_SPEC, GX_DF_NONE>(lt, e0, e1, e2, n0, n1, n2);
    case 4: return LightFactor4<GX_AF_SPEC, GX_DF_SIGN>(lt, e0, e1, e2, n0, n1, n2);
    case 5: return LightFactor4<GX_AF_SPEC, GX_DF_CLAMP>(lt, e0, e1, e2, n0, n1, n2);
    case 6: return LightFactor4<GX_AF_SPOT, GX_DF_NONE>(lt, e0, e1, e2, n0, n1, n2);
    case 7: return LightFactor4<GX_AF_SPOT, GX_DF_SIGN>(lt, e0, e1, e2, n0, n1, n2);
    default: return LightFactor4<GX_AF_SPOT, GX_DF_CLAMP>(lt, e0, e1, e2, n0, n1, n2);
  }
}


// One half of a lighting channel, prepared once per batch.
struct Half4 {
  bool enable, matVtx, ambVtx;
  __m128i keep;     // bytes of each word this half leaves alone
  __m128i matWord;  // the register material as bytes (a disabled half)
  F4 amb[4], mat[4];
  u32 firstLight, nLights;
};

// Four RGBA8 words from component values in 0..1 (mat * lit, so ToByte
// needs neither of its range tests).
inline __m128i Words(const F4* v) {
  // Gives the same rounding as ToByte: add a half, then truncate, so 0.5 becomes 128.
  const F4 k255 = Splat(255.0f), half = Splat(0.5f);
  __m128i c[4];
  for (u32 j = 0; j < 4; ++j) c[j] = _mm_cvttps_epi32(Add(Mul(v[j], k255), half));
  // After packing, the 16 bytes are four reds, four greens, four blues and four alphas. The first
  // unpack pairs red with blue and green with alpha; the second interleaves those pairs into red,
  // green, blue, alpha for each vertex.
  __m128i y = _mm_packus_epi16(_mm_packs_epi32(c[0], c[1]), _mm_packs_epi32(c[2], c[3]));
  y = _mm_unpacklo_epi8(y, _mm_srli_si128(y, 8));
  return _mm_unpacklo_epi8(y, _mm_srli_si128(y, 8));
}

// The generators that run four-wide: a matrix (or none) on a coordinate,
// position or normal, without per-vertex matrices, normalising or a post
// matrix.
bool SimpleGen(const State& s, const VertexBatch& in, u32 t) {
  const TexGen& g = s.texGen[t];
  if (g.func != GX_TG_MTX2x4 && g.func != GX_TG_MTX3x4) return false;
  if (!(g.src == GX_TG_POS || g.src == GX_TG_NRM || (g.src >= GX_TG_TEX0 && g.src <= GX_TG_TEX7))) return false;
  if (!in.texmtx[t].empty() || g.normalize) return false;
  // The same test as in GenerateCoords, where a post matrix below its range or without room for
  // three rows also counts as none. The two must stay alike, or the paths would give different
  // coordinates.
  return g.postMtx == GX_PTIDENTITY || g.postMtx < GX_PTTEXMTX0 || g.postMtx - GX_PTTEXMTX0 + 3 > 64;
}

struct Gen4 {
  u8 src;  // 0 coordinate, 1 position, 2 normal
  bool two, identity;
  const f32* tc;  // coordinates (s, t per vertex), null when absent
  F4 m[3][4];
  F4 m3[3];  // fourth column times the fourth source component, 1
};

#if defined(GX_AVX2)
// ---- eight at a time, on processors with AVX2: the same operations on
// 256-bit vectors (each lane computes exactly what the four-wide path does).

using F8 = __m256;

GX_AVX2_FN inline F8 Wide(F4 lo, F4 hi) { return _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1); }
GX_AVX2_FN inline F8 Add8(F8 a, F8 b) { return _mm256_add_ps(a, b); }
GX_AVX2_FN inline F8 Sub8(F8 a, F8 b) { return _mm256_sub_ps(a, b); }
GX_AVX2_FN inline F8 Mul8(F8 a, F8 b) { return _mm256_mul_ps(a, b); }
GX_AVX2_FN inline F8 Dot8(F8 ax, F8 ay, F8 az, F8 bx, F8 by, F8 bz) {
  return Add8(Add8(Mul8(ax, bx), Mul8(ay, by)), Mul8(az, bz));
}
GX_AVX2_FN inline F8 Gt8(F8 a, F8 b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
GX_AVX2_FN inline F8 ClampLow8(F8 x) { return _mm256_andnot_ps(_mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_LT_OQ), x); }
// Reads 24 floats. Each half is split by the four-wide loader, so vertices 0 to 3 land in the
// lower half and 4 to 7 in the upper one.
GX_AVX2_FN inline void Load3x8(const f32* p, F8& x, F8& y, F8& z) {
  F4 x0, y0, z0, x1, y1, z1;
  Load3x4(p, x0, y0, z0);
  Load3x4(p + 12, x1, y1, z1);
  x = Wide(x0, x1), y = Wide(y0, y1), z = Wide(z0, z1);
}

struct Light8 {
  u8 kind;
  F8 px, py, pz, dx, dy, dz, a0, a1, a2, k0, k1, k2, hx, hy, hz;
};

template <u8 Attn, u8 Diff>
GX_AVX2_FN inline F8 LightFactor8(const Light8& lt, F8 ex, F8 ey, F8 ez, F8 nx, F8 ny, F8 nz) {
  // Mirrors LightFactor4 step by step, including the order of additions and multiplications. A
  // change to one needs the same change in the other and in AddLight, or results would depend on
  // the processor.
  const F8 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  F8 lx = Sub8(lt.px, ex), ly = Sub8(lt.py, ey), lz = Sub8(lt.pz, ez);
  const F8 dist2 = Dot8(lx, ly, lz, lx, ly, lz);
  const F8 dist = _mm256_sqrt_ps(dist2);
  const F8 pos = Gt8(dist, zero);
  const F8 inv = _mm256_or_ps(_mm256_and_ps(pos, _mm256_div_ps(one, dist)), _mm256_andnot_ps(pos, one));
  lx = Mul8(lx, inv), ly = Mul8(ly, inv), lz = Mul8(lz, inv);
  F8 diff = one;
  if constexpr (Diff != GX_DF_NONE) {
    diff = Dot8(nx, ny, nz, lx, ly, lz);
    if constexpr (Diff == GX_DF_CLAMP) diff = ClampLow8(diff);
  }
  if constexpr (Attn == GX_AF_SPEC) {
    const F8 cs = ClampLow8(Dot8(nx, ny, nz, lt.dx, lt.dy, lt.dz));
    const F8 aa = Add8(Add8(lt.a0, Mul8(lt.a1, cs)), Mul8(Mul8(lt.a2, cs), cs));
    const F8 da = Add8(Add8(lt.k0, Mul8(lt.k1, cs)), Mul8(Mul8(lt.k2, cs), cs));
    const F8 facing = Gt8(Dot8(nx, ny, nz, lt.hx, lt.hy, lt.hz), zero);
    const F8 ok = _mm256_and_ps(facing, _mm256_and_ps(Gt8(aa, zero), Gt8(da, zero)));
    return Mul8(diff, _mm256_and_ps(ok, _mm256_div_ps(aa, da)));
  } else if constexpr (Attn == GX_AF_SPOT) {
    const F8 cs = _mm256_xor_ps(Dot8(lx, ly, lz, lt.dx, lt.dy, lt.dz), _mm256_set1_ps(-0.0f));
    const F8 aa = ClampLow8(Add8(Add8(lt.a0, Mul8(lt.a1, cs)), Mul8(Mul8(lt.a2, cs), cs)));
    const F8 da = Add8(Add8(lt.k0, Mul8(lt.k1, dist)), Mul8(lt.k2, dist2));
    return Mul8(diff, _mm256_and_ps(Gt8(da, zero), _mm256_div_ps(aa, da)));
  } else {
    return Mul8(diff, one);
  }
}

GX_AVX2_FN inline F8 LightKind8(const Light8& lt, F8 e0, F8 e1, F8 e2, F8 n0, F8 n1, F8 n2) {
  switch (lt.kind) {
    case 0: return LightFactor8<GX_AF_NONE, GX_DF_NONE>(lt, e0, e1, e2, n0, n1, n2);
    case 1: return LightFactor8<GX_AF_NONE, GX_DF_SIGN>(lt, e0, e1, e2, n0, n1, n2);
    case 2: return LightFactor8<GX_AF_NONE, GX_DF_CLAMP>(lt, e0, e1, e2, n0, n1, n2);
    case 3: return LightFactor8<GX_AF_SPEC, GX_DF_NONE>(lt, e0, e1, e2, n0, n1, n2);
    case 4: return LightFactor8<GX_AF_SPEC, GX_DF_SIGN>(lt, e0, e1, e2, n0, n1, n2);
    case 5: return LightFactor8<GX_AF_SPEC, GX_DF_CLAMP>(lt, e0, e1, e2, n0, n1, n2);
    case 6: return LightFactor8<GX_AF_SPOT, GX_DF_NONE>(lt, e0, e1, e2, n0, n1, n2);
    case 7: return LightFactor8<GX_AF_SPOT, GX_DF_SIGN>(lt, e0, e1, e2, n0, n1, n2);
    default: return LightFactor8<GX_AF_SPOT, GX_DF_CLAMP>(lt, e0, e1, e2, n0, n1, n2);
  }
}

// A Light4 splatted to eight lanes.
GX_AVX2_FN inline void Widen(const Light4& s, Light8& d) {
  d.kind = s.kind;
  // The two lists must name the fields in the same order, since they are paired by index. The
  // colour is not carried along because the factor does not depend on it.
  const F4* src[] = {&s.px, &s.py, &s.pz, &s.dx, &s.dy, &s.dz, &s.a0, &s.a1, &s.a2, &s.k0, &s.k1, &s.k2, &s.hx, &s.hy, &s.hz};
  F8* dst[] = {&d.px, &d.py, &d.pz, &d.dx, &d.dy, &d.dz, &d.a0, &d.a1, &d.a2, &d.k0, &d.k1, &d.k2, &d.hx, &d.hy, &d.hz};
  for (u32 j = 0; j < 15; ++j) *dst[j] = Wide(*src[j], *src[j]);
}

struct PrepassArgs {
  const f32 *pos, *rn;
  const f32 (*pm)[4];
  const f32 (*nm)[3];
  bool perVertex, needNormal, persp;
  f32 *ex, *ey, *ez, *iw, *k;
  const f32 *nx, *ny, *nz;
  const Light4* lights;
  u32 nLights, n;  // n: a multiple of eight
};

GX_AVX2_FN void Prepass8(const PrepassArgs& a) {
  F8 pm[3][4], nm[3][3];
  for (u32 r = 0; r < 3; ++r) {
    for (u32 c = 0; c < 4; ++c) pm[r][c] = _mm256_set1_ps(a.pm[r][c]);
    for (u32 c = 0; c < 3; ++c) nm[r][c] = _mm256_set1_ps(a.nm[r][c]);
  }
  Light8 lts[32];
  // The limit protects the local array. The caller takes this route only with 32 lights or fewer,
  // so none is dropped.
  const u32 nl = a.nLights < 32 ? a.nLights : 32;
  for (u32 i = 0; i < nl; ++i) Widen(a.lights[i], lts[i]);
  const F8 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  for (u32 v = 0; v < a.n; v += 8) {
    F8 e0, e1, e2, n0 = zero, n1 = zero, n2 = zero;
    // With one matrix for the batch, eye space is computed here and stored for the output loop.
    // Otherwise TransformBatchSimd has already filled these arrays vertex by vertex and they are
    // just read.
    if (!a.perVertex) {
      F8 x, y, z;
      Load3x8(a.pos + v * 3, x, y, z);
      e0 = Add8(Add8(Add8(Mul8(pm[0][0], x), Mul8(pm[0][1], y)), Mul8(pm[0][2], z)), pm[0][3]);
      e1 = Add8(Add8(Add8(Mul8(pm[1][0], x), Mul8(pm[1][1], y)), Mul8(pm[1][2], z)), pm[1][3]);
      e2 = Add8(Add8(Add8(Mul8(pm[2][0], x), Mul8(pm[2][1], y)), Mul8(pm[2][2], z)), pm[2][3]);
      _mm256_storeu_ps(a.ex + v, e0), _mm256_storeu_ps(a.ey + v, e1), _mm256_storeu_ps(a.ez + v, e2);
      if (a.needNormal) {
        Load3x8(a.rn + v * 3, x, y, z);
        n0 = Add8(Add8(Mul8(nm[0][0], x), Mul8(nm[0][1], y)), Mul8(nm[0][2], z));
        n1 = Add8(Add8(Mul8(nm[1][0], x), Mul8(nm[1][1], y)), Mul8(nm[1][2], z));
        n2 = Add8(Add8(Mul8(nm[2][0], x), Mul8(nm[2][1], y)), Mul8(nm[2][2], z));
      }
    } else {
      e0 = _mm256_loadu_ps(a.ex + v), e1 = _mm256_loadu_ps(a.ey + v), e2 = _mm256_loadu_ps(a.ez + v);
      n0 = _mm256_loadu_ps(a.nx + v), n1 = _mm256_loadu_ps(a.ny + v), n2 = _mm256_loadu_ps(a.nz + v);
    }
    const F8 c3 = a.persp ? _mm256_xor_ps(e2, _mm256_set1_ps(-0.0f)) : one;
    // The comparison is true for NaN, as != is in the scalar code, so a NaN w stays NaN and just a
    // zero w is masked to 0.
    _mm256_storeu_ps(a.iw + v, _mm256_and_ps(_mm256_cmp_ps(c3, zero, _CMP_NEQ_UQ), _mm256_div_ps(one, c3)));
    for (u32 i = 0; i < nl; ++i) {
      const Light8& lt = lts[i];
      const F8 k = LightKind8(lt, e0, e1, e2, n0, n1, n2);
      // One row of a.n factors per light. The output loop finds light i for vertex v at i * n4 +
      // v, so a.n has to be the padded count.
      _mm256_storeu_ps(a.k + size_t(i) * a.n + v, k);
    }
  }
}
#endif

// The common shape, specialised: one lit channel half (colour and alpha
// together), vertex colour 1 passed on, and no generator or one matrix (or
// none) on a coordinate. Four at a time it reads eye space, 1/w and the
// light factors from the pass before; eight at a time it works them out
// itself, so each vertex is read once.
struct FastArgs {
  const f32 *pos, *rn;  // eye space from these through pm and nm ...
  const f32 (*pm)[4];
  const f32 (*nm)[3];
  bool perVertex, needNormal;
  const f32 *ex, *ey, *ez, *nx, *ny, *nz;  // ... or, with per-vertex matrices, from these
  const f32* iw;
  // One row of factors per light, used by the four-wide loop. The eight-wide loop computes its
  // factors itself, and the entries are then left unset.
  const f32* k[8];
  const Light4* lights;
  u32 nLights;
  F4 amb[4], mat[4];
  const u8 *clr0, *clr1;
  const f32* tc;
  F4 m[2][4], m3[2];
  F4 p[6], hw, hh, vcx, vcy, zr, zf;
};

// Three 16-byte rows per vertex of a group of four: clip; window and
// colour 0; colour 1 and the first coordinate. lanes: vertices to store.
inline void StoreGroup(F4 c0, F4 c1, F4 c2, F4 c3, F4 w0, F4 w1, F4 w2, F4 col0, F4 col1, F4 t0, F4 t1, F4 t2,
                       Vertex* outs, u32 lanes) {
  // Each transpose turns four component registers into four vertex rows. In the last one, col1
  // becomes vertex 0's row: its second colour word followed by three coordinate values. The rows
  // fill bytes 0 to 47 of a vertex: 16 of clip, 12 of window, 8 of colours and 12 of the first
  // coordinate.
  _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
  _MM_TRANSPOSE4_PS(w0, w1, w2, col0);
  _MM_TRANSPOSE4_PS(col1, t0, t1, t2);
  f32* o = outs[0].clip;
  constexpr size_t kStride = sizeof(Vertex) / sizeof(f32);
  if (lanes >= 4) {
    _mm_storeu_ps(o, c0), _mm_storeu_ps(o + 4, w0), _mm_storeu_ps(o + 8, col1);
    _mm_storeu_ps(o + kStride, c1), _mm_storeu_ps(o + kStride + 4, w1), _mm_storeu_ps(o + kStride + 8, t0);
    _mm_storeu_ps(o + 2 * kStride, c2), _mm_storeu_ps(o + 2 * kStride + 4, w2), _mm_storeu_ps(o + 2 * kStride + 8, t1);
    _mm_storeu_ps(o + 3 * kStride, c3), _mm_storeu_ps(o + 3 * kStride + 4, col0), _mm_storeu_ps(o + 3 * kStride + 8, t2);
  } else {
    const F4 r0[4] = {c0, c1, c2, c3}, r1[4] = {w0, w1, w2, col0}, r2[4] = {col1, t0, t1, t2};
    // The last group of a batch may be partly padding. Storing row by row up to lanes keeps the
    // writes inside the caller's array.
    for (u32 i = 0; i < lanes; ++i, o += kStride) {
      _mm_storeu_ps(o, r0[i]);
      _mm_storeu_ps(o + 4, r1[i]);
      _mm_storeu_ps(o + 8, r2[i]);
    }
  }
}

enum FastGen : u8 { kGenNone, kGenCopy, kGenMatrix };

// The flags are template arguments so that the loop body contains no choices that stay the same
// for the whole batch. It needs ex, ey, ez, iw and the light rows to be filled beforehand.
template <bool Persp, bool AmbVtx, bool MatVtx, FastGen Gen>
void FastLoop(const FastArgs& a, u32 n, Vertex* outs) {
  const F4 zero = _mm_setzero_ps(), one = Splat(1.0f);
  const u32 nLights = a.nLights;
  for (u32 v = 0; v < n; v += 4) {
    const F4 ex = _mm_loadu_ps(a.ex + v), ey = _mm_loadu_ps(a.ey + v), ez = _mm_loadu_ps(a.ez + v);
    const F4 iw = _mm_loadu_ps(a.iw + v);
    F4 c0, c1, c2 = Add(Mul(a.p[4], ez), a.p[5]), c3;
    if constexpr (Persp) {
      c0 = Add(Mul(a.p[0], ex), Mul(a.p[1], ez));
      c1 = Add(Mul(a.p[2], ey), Mul(a.p[3], ez));
      c3 = _mm_xor_ps(ez, Splat(-0.0f));
    } else {
      c0 = Add(Mul(a.p[0], ex), a.p[1]);
      c1 = Add(Mul(a.p[2], ey), a.p[3]);
      c3 = one;
    }
    F4 w0 = Add(a.vcx, Mul(a.hw, Mul(c0, iw)));
    F4 w1 = Sub(a.vcy, Mul(a.hh, Mul(c1, iw)));
    // Multiplies by 1/w before the depth range, as the scalar expression does from left to right,
    // so that both round alike.
    F4 w2 = Add(a.zf, Mul(Mul(c2, iw), a.zr));

    F4 vcol[4] = {zero, zero, zero, zero};
    if constexpr (AmbVtx || MatVtx) LoadColors(a.clr0 + v * 4, vcol);
    F4 sum[4];
    for (u32 j = 0; j < 4; ++j) sum[j] = AmbVtx ? vcol[j] : a.amb[j];
    for (u32 i = 0; i < nLights; ++i) {
      const F4 k = _mm_loadu_ps(a.k[i] + v);
      for (u32 j = 0; j < 4; ++j) sum[j] = Add(sum[j], Mul(a.lights[i].col[j], k));
    }
    F4 lit[4];
    // With the sum as first operand, the maximum returns the zero when the sum is NaN, so such a
    // lane turns black as in the scalar path.
    for (u32 j = 0; j < 4; ++j) lit[j] = Mul(MatVtx ? vcol[j] : a.mat[j], _mm_min_ps(_mm_max_ps(sum[j], zero), one));
    // The packed colours travel as floats but are only shuffled and stored, never calculated with,
    // so their bits arrive unchanged.
    F4 col0 = _mm_castsi128_ps(Words(lit));
    F4 col1 = _mm_loadu_ps(reinterpret_cast<const f32*>(a.clr1 + v * 4));

    F4 t0 = zero, t1 = zero, t2 = zero;
    if constexpr (Gen != kGenNone) {
      const F4 lo = _mm_loadu_ps(a.tc + v * 2), hi = _mm_loadu_ps(a.tc + v * 2 + 4);
      // The two loads hold s0 t0 s1 t1 and s2 t2 s3 t3. Even places give the four s values and odd
      // places the four t values.
      const F4 s = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)), t = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
      if constexpr (Gen == kGenCopy) {
        t0 = s, t1 = t;
      } else {
        t0 = Add(Add(Add(Mul(a.m[0][0], s), Mul(a.m[0][1], t)), Mul(a.m[0][2], one)), a.m3[0]);
        t1 = Add(Add(Add(Mul(a.m[1][0], s), Mul(a.m[1][1], t)), Mul(a.m[1][2], one)), a.m3[1]);
      }
      // A fixed 1 is right here because the fast path admits just generators that copy a
      // coordinate or use a two-row matrix.
      t2 = one;
    }
    StoreGroup(c0, c1, c2, c3, w0, w1, w2, col0, col1, t0, t1, t2, outs + v, n - v);
  }
}

#if defined(GX_AVX2)
GX_AVX2_FN inline F4 Lo(F8 x) { return _mm256_castps256_ps128(x); }
GX_AVX2_FN inline F4 Hi(F8 x) { return _mm256_extractf128_ps(x, 1); }

// Words for eight vertices: per 128-bit half, what Words gives for four.
GX_AVX2_FN inline __m256i Words8(const F8* v) {
  const F8 k255 = _mm256_set1_ps(255.0f), half = _mm256_set1_ps(0.5f);
  __m256i c[4];
  for (u32 j = 0; j < 4; ++j) c[j] = _mm256_cvttps_epi32(Add8(Mul8(v[j], k255), half));
  // The packing and unpacking instructions work within each 128-bit half, so vertices 0 to 3 and 4
  // to 7 stay apart and no step across the halves is needed.
  __m256i y = _mm256_packus_epi16(_mm256_packs_epi32(c[0], c[1]), _mm256_packs_epi32(c[2], c[3]));
  y = _mm256_unpacklo_epi8(y, _mm256_srli_si256(y, 8));
  return _mm256_unpacklo_epi8(y, _mm256_srli_si256(y, 8));
}

// _MM_TRANSPOSE4_PS within each 128-bit half.
GX_AVX2_FN inline void Transpose8(F8& a, F8& b, F8& c, F8& d) {
  const F8 t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpacklo_ps(c, d);
  const F8 t2 = _mm256_unpackhi_ps(a, b), t3 = _mm256_unpackhi_ps(c, d);
  a = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
  b = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
  c = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
  d = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

// StoreGroup for eight vertices (lanes: vertices to store).
GX_AVX2_FN inline void StoreGroup8(F8 c0, F8 c1, F8 c2, F8 c3, F8 w0, F8 w1, F8 w2, F8 col0, F8 col1, F8 t0, F8 t1,
                                   F8 t2, Vertex* outs, u32 lanes) {
  Transpose8(c0, c1, c2, c3);
  Transpose8(w0, w1, w2, col0);
  Transpose8(col1, t0, t1, t2);
  // Vertex i (and i + 4 in the upper half): r0[i], r1[i], r2[i].
  const F8 r0[4] = {c0, c1, c2, c3}, r1[4] = {w0, w1, w2, col0}, r2[4] = {col1, t0, t1, t2};
  constexpr size_t kStride = sizeof(Vertex) / sizeof(f32);
  f32* o = outs[0].clip;
  if (lanes >= 8) {
    for (u32 i = 0; i < 4; ++i) {
      f32* lo = o + i * kStride;
      f32* hi = o + (i + 4) * kStride;
      _mm_storeu_ps(lo, Lo(r0[i])), _mm_storeu_ps(lo + 4, Lo(r1[i])), _mm_storeu_ps(lo + 8, Lo(r2[i]));
      _mm_storeu_ps(hi, Hi(r0[i])), _mm_storeu_ps(hi + 4, Hi(r1[i])), _mm_storeu_ps(hi + 8, Hi(r2[i]));
    }
    return;
  }
  // A short last group takes vertices 0 to 3 from the lower halves and 4 to 6 from the upper ones.
  // For i = 5 that is the upper half of row 1.
  for (u32 i = 0; i < lanes; ++i, o += kStride) {
    const u32 k = i & 3;
    const bool up = i >= 4;
    _mm_storeu_ps(o, up ? Hi(r0[k]) : Lo(r0[k]));
    _mm_storeu_ps(o + 4, up ? Hi(r1[k]) : Lo(r1[k]));
    _mm_storeu_ps(o + 8, up ? Hi(r2[k]) : Lo(r2[k]));
  }
}

// Eye space, 1/w and the light factors of the eight vertices at v.
struct Front8 {
  F8 ex, ey, ez, iw, k[8];
};
template <bool Persp>
GX_AVX2_FN inline void FrontAt8(const FastArgs& a, const F8 (&pm)[3][4], const F8 (&nm)[3][3], const Light8* lts,
                               u32 nLights, u32 v, Front8& f) {
  const F8 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  F8 nx = zero, ny = zero, nz = zero;
  // With one matrix the raw input is transformed here. With per-vertex matrices the values
  // prepared by TransformBatchSimd are loaded, because lanes of one register could need different
  // matrices.
  if (!a.perVertex) {
    F8 x, y, z;
    Load3x8(a.pos + v * 3, x, y, z);
    f.ex = Add8(Add8(Add8(Mul8(pm[0][0], x), Mul8(pm[0][1], y)), Mul8(pm[0][2], z)), pm[0][3]);
    f.ey = Add8(Add8(Add8(Mul8(pm[1][0], x), Mul8(pm[1][1], y)), Mul8(pm[1][2], z)), pm[1][3]);
    f.ez = Add8(Add8(Add8(Mul8(pm[2][0], x), Mul8(pm[2][1], y)), Mul8(pm[2][2], z)), pm[2][3]);
    if (a.needNormal) {
      Load3x8(a.rn + v * 3, x, y, z);
      nx = Add8(Add8(Mul8(nm[0][0], x), Mul8(nm[0][1], y)), Mul8(nm[0][2], z));
      ny = Add8(Add8(Mul8(nm[1][0], x), Mul8(nm[1][1], y)), Mul8(nm[1][2], z));
      nz = Add8(Add8(Mul8(nm[2][0], x), Mul8(nm[2][1], y)), Mul8(nm[2][2], z));
    }
  } else {
    f.ex = _mm256_loadu_ps(a.ex + v), f.ey = _mm256_loadu_ps(a.ey + v), f.ez = _mm256_loadu_ps(a.ez + v);
    nx = _mm256_loadu_ps(a.nx + v), ny = _mm256_loadu_ps(a.ny + v), nz = _mm256_loadu_ps(a.nz + v);
  }
  const F8 c3 = Persp ? _mm256_xor_ps(f.ez, _mm256_set1_ps(-0.0f)) : one;
  f.iw = _mm256_and_ps(_mm256_cmp_ps(c3, zero, _CMP_NEQ_UQ), _mm256_div_ps(one, c3));
  for (u32 i = 0; i < nLights; ++i) f.k[i] = LightKind8(lts[i], f.ex, f.ey, f.ez, nx, ny, nz);
}

// FastLoop eight at a time. The next group's square roots and divisions
// start before this group's output, so their latency overlaps.
template <bool Persp, bool AmbVtx, bool MatVtx, FastGen Gen>
GX_AVX2_FN void FastLoop8(const FastArgs& a, u32 n, Vertex* outs) {
  const F8 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  F8 p[6], col[8][4], amb[4], mat[4], m[2][4], m3[2], pm[3][4], nm[3][3];
  for (u32 i = 0; i < 6; ++i) p[i] = Wide(a.p[i], a.p[i]);
  // Eight is the size of the arrays for lights, colours and factors, and also the most lights that
  // the fast path admits.
  const u32 nLights = a.nLights < 8 ? a.nLights : 8;
  Light8 lts[8];
  for (u32 i = 0; i < nLights; ++i) {
    Widen(a.lights[i], lts[i]);
    for (u32 j = 0; j < 4; ++j) col[i][j] = Wide(a.lights[i].col[j], a.lights[i].col[j]);
  }
  for (u32 r = 0; r < 3; ++r) {
    for (u32 c = 0; c < 4; ++c) pm[r][c] = _mm256_set1_ps(a.pm[r][c]);
    for (u32 c = 0; c < 3; ++c) nm[r][c] = _mm256_set1_ps(a.nm[r][c]);
  }
  for (u32 j = 0; j < 4; ++j) amb[j] = Wide(a.amb[j], a.amb[j]), mat[j] = Wide(a.mat[j], a.mat[j]);
  for (u32 r = 0; r < 2; ++r) {
    for (u32 c = 0; c < 4; ++c) m[r][c] = Wide(a.m[r][c], a.m[r][c]);
    m3[r] = Wide(a.m3[r], a.m3[r]);
  }
  const F8 hw = Wide(a.hw, a.hw), hh = Wide(a.hh, a.hh), vcx = Wide(a.vcx, a.vcx), vcy = Wide(a.vcy, a.vcy);
  const F8 zr = Wide(a.zr, a.zr), zf = Wide(a.zf, a.zf);
  Front8 fr[2];
  if (n) FrontAt8<Persp>(a, pm, nm, lts, nLights, 0, fr[0]);
  for (u32 v = 0, g = 0; v < n; v += 8, g ^= 1) {
    // The two entries of fr take turns: fr[g] feeds this group while the other is filled for the
    // next. With 20 vertices, groups 0, 8 and 16 are prepared, and at v = 16 no further one is
    // started, so the reads stay within the padded input.
    if (v + 8 < n) FrontAt8<Persp>(a, pm, nm, lts, nLights, v + 8, fr[g ^ 1]);
    const Front8& f = fr[g];
    const F8 ex = f.ex, ey = f.ey, ez = f.ez, iw = f.iw;
    F8 c0, c1, c2 = Add8(Mul8(p[4], ez), p[5]), c3;
    if constexpr (Persp) {
      c0 = Add8(Mul8(p[0], ex), Mul8(p[1], ez));
      c1 = Add8(Mul8(p[2], ey), Mul8(p[3], ez));
      c3 = _mm256_xor_ps(ez, _mm256_set1_ps(-0.0f));
    } else {
      c0 = Add8(Mul8(p[0], ex), p[1]);
      c1 = Add8(Mul8(p[2], ey), p[3]);
      c3 = one;
    }
    const F8 w0 = Add8(vcx, Mul8(hw, Mul8(c0, iw)));
    const F8 w1 = Sub8(vcy, Mul8(hh, Mul8(c1, iw)));
    const F8 w2 = Add8(zf, Mul8(Mul8(c2, iw), zr));

    F8 vcol[4] = {zero, zero, zero, zero};
    if constexpr (AmbVtx || MatVtx) {
      F4 lo[4], hi[4];
      LoadColors(a.clr0 + v * 4, lo);
      // Sixteen bytes further on are the colours of vertices 4 to 7.
      LoadColors(a.clr0 + v * 4 + 16, hi);
      for (u32 j = 0; j < 4; ++j) vcol[j] = Wide(lo[j], hi[j]);
    }
    F8 sum[4];
    for (u32 j = 0; j < 4; ++j) sum[j] = AmbVtx ? vcol[j] : amb[j];
    for (u32 i = 0; i < nLights; ++i)
      for (u32 j = 0; j < 4; ++j) sum[j] = Add8(sum[j], Mul8(col[i][j], f.k[i]));
    F8 lit[4];
    for (u32 j = 0; j < 4; ++j) lit[j] = Mul8(MatVtx ? vcol[j] : mat[j], _mm256_min_ps(_mm256_max_ps(sum[j], zero), one));

    F8 t0 = zero, t1 = zero, t2 = zero;
    if constexpr (Gen != kGenNone) {
      const F8 lo = _mm256_loadu_ps(a.tc + v * 2), hi = _mm256_loadu_ps(a.tc + v * 2 + 8);
      // In-lane shuffles leave the quarters as 0, 2, 1, 3.
      const F8 s = _mm256_castpd_ps(_mm256_permute4x64_pd(
          _mm256_castps_pd(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))), _MM_SHUFFLE(3, 1, 2, 0)));
      const F8 t = _mm256_castpd_ps(_mm256_permute4x64_pd(
          _mm256_castps_pd(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))), _MM_SHUFFLE(3, 1, 2, 0)));
      if constexpr (Gen == kGenCopy) {
        t0 = s, t1 = t;
      } else {
        t0 = Add8(Add8(Add8(Mul8(m[0][0], s), Mul8(m[0][1], t)), Mul8(m[0][2], one)), m3[0]);
        t1 = Add8(Add8(Add8(Mul8(m[1][0], s), Mul8(m[1][1], t)), Mul8(m[1][2], one)), m3[1]);
      }
      t2 = one;
    }
    const F8 col0 = _mm256_castsi256_ps(Words8(lit));
    const F8 col1 = _mm256_loadu_ps(reinterpret_cast<const f32*>(a.clr1 + v * 4));
    StoreGroup8(c0, c1, c2, c3, w0, w1, w2, col0, col1, t0, t1, t2, outs + v, n - v);
  }
}
#endif

template <bool Persp, bool AmbVtx, bool MatVtx, FastGen Gen>
void FastLoopAt(bool avx2, const FastArgs& a, u32 n, Vertex* outs) {
#if defined(GX_AVX2)
  if (avx2) return FastLoop8<Persp, AmbVtx, MatVtx, Gen>(a, n, outs);
#endif
  (void)avx2;
  FastLoop<Persp, AmbVtx, MatVtx, Gen>(a, n, outs);
}
template <bool Persp, bool AmbVtx, bool MatVtx>
void FastLoopGen(bool avx2, FastGen gen, const FastArgs& a, u32 n, Vertex* outs) {
  // This and the functions around it turn run-time choices into template arguments, one step at a
  // time. Two projections, two ambient sources, two material sources and three generator kinds
  // give 24 versions of the loop for each vector width.
  switch (gen) {
    case kGenNone: return FastLoopAt<Persp, AmbVtx, MatVtx, kGenNone>(avx2, a, n, outs);
    case kGenCopy: return FastLoopAt<Persp, AmbVtx, MatVtx, kGenCopy>(avx2, a, n, outs);
    default: return FastLoopAt<Persp, AmbVtx, MatVtx, kGenMatrix>(avx2, a, n, outs);
  }
}
template <bool Persp>
void FastLoopSrc(bool avx2, bool ambVtx, bool matVtx, FastGen gen, const FastArgs& a, u32 n, Vertex* outs) {
  if (ambVtx) {
    if (matVtx) FastLoopGen<Persp, true, true>(avx2, gen, a, n, outs);
    else FastLoopGen<Persp, true, false>(avx2, gen, a, n, outs);
  } else {
    if (matVtx) FastLoopGen<Persp, false, true>(avx2, gen, a, n, outs);
    else FastLoopGen<Persp, false, false>(avx2, gen, a, n, outs);
  }
}

}  // namespace

namespace plat::gx::internal {

// Returns false when the input is not padded far enough, before anything has been written to outs,
// so TransformBatch can still run the scalar version. A return of true means that the batch is
// complete.
bool TransformBatchSimd(const VertexBatch& in, Vertex* outs) {
  static_assert(offsetof(Vertex, win) == 16 && offsetof(Vertex, color) == 28 && offsetof(Vertex, tex) == 36,
                "the wide stores write clip, window and colours as three 16-byte rows");
  const State& s = S();
  const u32 n = in.count;
  // Rounds up to a multiple of eight: 5 becomes 8, 8 stays and 9 becomes 16.
  const u32 n4 = (n + 7) & ~7u;
  // The wide loads read whole groups of eight.
  if (in.pos.size() < size_t(n4) * 3 || in.nrm.size() < size_t(n4) * 3 || in.clr[0].size() < size_t(n4) * 4 ||
      in.clr[1].size() < size_t(n4) * 4)
    return false;
  bool simpleGens = true;
  for (u32 t = 0; t < s.numTexGens; ++t) {
    // One generator outside the simple kinds sends them all to GenerateCoords, since later
    // generators may read earlier ones. A coordinate array without enough padding does the same;
    // an empty one is fine because it is replaced by zeros.
    simpleGens = simpleGens && SimpleGen(s, in, t);
    const TexGen& g = s.texGen[t];
    if (g.src >= GX_TG_TEX0 && g.src <= GX_TG_TEX7 && !in.tex[g.src - GX_TG_TEX0].empty() &&
        in.tex[g.src - GX_TG_TEX0].size() < size_t(n4) * 2)
      simpleGens = false;
  }
  const bool lit = AnyLight(s);
  bool needNormal = lit;
  for (u32 t = 0; t < s.numTexGens; ++t)
    if (s.texGen[t].src == GX_TG_NRM) needNormal = true;

  const bool perVertexMtx = !in.pnmtx.empty();
  auto mtxOf = [&](u32 v) {
    u32 mid = perVertexMtx ? in.pnmtx[v] : s.currentPosMtx;
    return mid > 61 ? 0u : mid;
  };
  auto nrmMtx = [&](u32 mid) { return s.nrmMem + (mid < 30 ? mid : 0); };
  const f32* pos = in.pos.data();
  const f32* rn = in.nrm.data();
  // Projection and viewport.
  const f32* p = s.projection;
  const f32* vp = s.frag.viewport;
  const f32 halfW = vp[2] * 0.5f, halfH = vp[3] * 0.5f, cx = vp[0] + halfW, cy = vp[1] + halfH;
  const F4 p0 = Splat(p[0]), p1 = Splat(p[1]), p2 = Splat(p[2]), p3 = Splat(p[3]), p4 = Splat(p[4]), p5 = Splat(p[5]);
  const F4 hw = Splat(halfW), hh = Splat(halfH), vcx = Splat(cx), vcy = Splat(cy), zr = Splat(vp[5] - vp[4]),
           zf = Splat(vp[5]);
  const bool persp = s.projType == GX_PERSPECTIVE;

  // Channels: up to two halves each.
  Half4 halves[2][2];
  u32 nHalves[2] = {0, 0};
  static thread_local std::vector<Light4> lights;
  lights.clear();
  for (u32 ch = 0; ch < s.numChans && ch < 2; ++ch) {
    ChanPlan plans[2];
    nHalves[ch] = PlanChannel(s, ch, plans);
    for (u32 h = 0; h < nHalves[ch]; ++h) {
      const ChanPlan& cp = plans[h];
      Half4& o = halves[ch][h];
      o.enable = cp.enable, o.matVtx = cp.matVtx, o.ambVtx = cp.ambVtx;
      u8 keep[4], matBytes[4];
      for (u32 k = 0; k < 4; ++k) {
        // Marks the bytes to preserve. A colour half gives 00 00 00 FF and an alpha half FF FF FF
        // 00, so merging both rebuilds a whole word, and a combined half preserves nothing.
        keep[k] = k >= cp.first && k < cp.last ? 0 : 0xFF;
        matBytes[k] = ToByte(cp.mat[k]);
        o.amb[k] = Splat(cp.amb[k]), o.mat[k] = Splat(cp.mat[k]);
      }
      u32 keepWord, matWord;
      std::memcpy(&keepWord, keep, 4);
      std::memcpy(&matWord, matBytes, 4);
      o.keep = _mm_set1_epi32(int(keepWord));
      o.matWord = _mm_set1_epi32(int(matWord));
      // Stored as an index because the list can move while it grows. The lights of all halves lie
      // one after another; two channels with two halves of eight lights make 32 at most.
      o.firstLight = u32(lights.size());
      o.nLights = cp.enable ? cp.nLights : 0;
      for (u32 i = 0; i < o.nLights; ++i) {
        lights.emplace_back();
        PrepareLight(*cp.lights[i], cp.lightCol[i], cp.attnFn, cp.diffFn, lights.back());
      }
    }
  }

  // Generators.
  Gen4 gens[8];
  const u32 numGens = simpleGens ? s.numTexGens : 0;
  for (u32 t = 0; t < numGens; ++t) {
    const TexGen& g = s.texGen[t];
    Gen4& o = gens[t];
    o.two = g.func == GX_TG_MTX2x4;
    o.src = g.src == GX_TG_POS ? 1 : g.src == GX_TG_NRM ? 2 : 0;
    o.tc = nullptr;
    if (o.src == 0 && !in.tex[g.src - GX_TG_TEX0].empty()) o.tc = in.tex[g.src - GX_TG_TEX0].data();
    // The same limit as in GenerateCoords. Without a usable matrix the splats below are taken from
    // row 0 just to have valid memory; the identity flag keeps them out of the result.
    o.identity = g.mtx == GX_IDENTITY || g.mtx + (o.two ? 2u : 3u) > 64;
    const f32 (*m)[4] = s.posMem + (o.identity ? 0 : g.mtx);
    for (u32 r = 0; r < 3; ++r) {
      for (u32 c = 0; c < 4; ++c) o.m[r][c] = Splat(m[r][c]);
      o.m3[r] = Splat(m[r][3] * 1.0f);
    }
  }

  const F4 zero = _mm_setzero_ps(), one = Splat(1.0f);
  // The common shape takes the specialised loop.
  const bool fast = s.numChans == 1 && nHalves[0] == 1 && halves[0][0].enable && halves[0][0].nLights <= 8 &&
                    numGens == s.numTexGens &&
                    (numGens == 0 || (numGens == 1 && gens[0].src == 0 && gens[0].tc && (gens[0].identity || gens[0].two)));
  const bool avx2 = Avx2Paths();
  static thread_local Lanes w;
  // Must follow the filling of the light list, which sets the number of factor rows. The
  // eight-wide specialised loop keeps its factors in registers and asks for none.
  w.Size(n4, fast && avx2 ? 0 : u32(lights.size()));
  // Eye space (per-vertex matrices: vertex by vertex first), 1/w and each
  // light's factor, in one pass (the eight-wide specialised loop does its own).
  if (perVertexMtx) {
    for (u32 v = 0; v < n4; ++v) {
      f32 e[3] = {0, 0, 0}, d[3] = {0, 0, 0};
      // The padding lanes get zeros, and the per-vertex matrix indices are read no further than n.
      // The arrays still have to be filled up to n4 because the wide loops load whole groups.
      if (v < n) {
        Mul34(s.posMem + mtxOf(v), pos + v * 3, e);
        if (needNormal) {
          const f32 (*m)[3] = nrmMtx(mtxOf(v));
          for (u32 r = 0; r < 3; ++r) d[r] = m[r][0] * rn[v * 3] + m[r][1] * rn[v * 3 + 1] + m[r][2] * rn[v * 3 + 2];
        }
      }
      w.ex[v] = e[0], w.ey[v] = e[1], w.ez[v] = e[2];
      w.nx[v] = d[0], w.ny[v] = d[1], w.nz[v] = d[2];
    }
  }
#if defined(GX_AVX2)
  if (fast && avx2) {
    // eye space and lights come in the specialised loop
  } else if (avx2 && lights.size() <= 32) {
    PrepassArgs a{pos, rn, s.posMem + mtxOf(0), nrmMtx(mtxOf(0)), perVertexMtx, needNormal, persp,
                  w.ex, w.ey, w.ez, w.iw, w.k.data(), w.nx, w.ny, w.nz, lights.data(), u32(lights.size()), n4};
    Prepass8(a);
  } else
#endif
  {
    // The four-wide form of Prepass8, with the same results and the same layout. Normals
    // transformed here go straight into the light factors and are not stored.
    F4 pm[3][4], nm[3][3];
    const f32 (*m)[4] = s.posMem + mtxOf(0);
    const f32 (*q)[3] = nrmMtx(mtxOf(0));
    for (u32 r = 0; r < 3; ++r) {
      for (u32 c = 0; c < 4; ++c) pm[r][c] = Splat(m[r][c]);
      for (u32 c = 0; c < 3; ++c) nm[r][c] = Splat(q[r][c]);
    }
    f32 *ex = w.ex, *ey = w.ey, *ez = w.ez, *iwOut = w.iw, *kOut = w.k.data();
    const f32 *nxIn = w.nx, *nyIn = w.ny, *nzIn = w.nz;
    const Light4* lts = lights.data();
    const u32 nl = u32(lights.size());
    for (u32 v = 0; v < n4; v += 4) {
      F4 e0, e1, e2, n0 = zero, n1 = zero, n2 = zero;
      if (!perVertexMtx) {
        F4 x, y, z;
        Load3x4(pos + v * 3, x, y, z);
        e0 = Add(Add(Add(Mul(pm[0][0], x), Mul(pm[0][1], y)), Mul(pm[0][2], z)), pm[0][3]);
        e1 = Add(Add(Add(Mul(pm[1][0], x), Mul(pm[1][1], y)), Mul(pm[1][2], z)), pm[1][3]);
        e2 = Add(Add(Add(Mul(pm[2][0], x), Mul(pm[2][1], y)), Mul(pm[2][2], z)), pm[2][3]);
        _mm_storeu_ps(ex + v, e0), _mm_storeu_ps(ey + v, e1), _mm_storeu_ps(ez + v, e2);
        if (needNormal) {
          Load3x4(rn + v * 3, x, y, z);
          n0 = Add(Add(Mul(nm[0][0], x), Mul(nm[0][1], y)), Mul(nm[0][2], z));
          n1 = Add(Add(Mul(nm[1][0], x), Mul(nm[1][1], y)), Mul(nm[1][2], z));
          n2 = Add(Add(Mul(nm[2][0], x), Mul(nm[2][1], y)), Mul(nm[2][2], z));
        }
      } else {
        e0 = _mm_loadu_ps(ex + v), e1 = _mm_loadu_ps(ey + v), e2 = _mm_loadu_ps(ez + v);
        n0 = _mm_loadu_ps(nxIn + v), n1 = _mm_loadu_ps(nyIn + v), n2 = _mm_loadu_ps(nzIn + v);
      }
      const F4 c3 = persp ? _mm_xor_ps(e2, Splat(-0.0f)) : one;
      // Also true for NaN, so only a zero w is replaced by 0.
      _mm_storeu_ps(iwOut + v, _mm_and_ps(_mm_cmpneq_ps(c3, zero), _mm_div_ps(one, c3)));
      for (u32 i = 0; i < nl; ++i) {
        const Light4& lt = lts[i];
        const F4 k = LightKind4(lt, e0, e1, e2, n0, n1, n2);
        _mm_storeu_ps(kOut + size_t(i) * n4 + v, k);
      }
    }
  }

  if (fast) {
    const Half4& hf = halves[0][0];
    FastArgs a;
    a.pos = pos, a.rn = rn, a.pm = s.posMem + mtxOf(0), a.nm = nrmMtx(mtxOf(0));
    a.perVertex = perVertexMtx, a.needNormal = needNormal;
    a.ex = w.ex, a.ey = w.ey, a.ez = w.ez, a.nx = w.nx, a.ny = w.ny, a.nz = w.nz, a.iw = w.iw;
    // A pointer is fine at this point because the list no longer grows. With a single half,
    // firstLight is 0.
    a.lights = lights.data() + hf.firstLight;
    a.nLights = hf.nLights;
    for (u32 i = 0; i < hf.nLights && !avx2; ++i) a.k[i] = w.k.data() + size_t(hf.firstLight + i) * n4;
    for (u32 j = 0; j < 4; ++j) a.amb[j] = hf.amb[j], a.mat[j] = hf.mat[j];
    a.clr0 = in.clr[0].data(), a.clr1 = in.clr[1].data();
    FastGen gen = kGenNone;
    if (numGens) {
      a.tc = gens[0].tc;
      // The fast test has made sure that tc is set here, and that a generator with a matrix uses
      // two rows, which is why just two rows are handed on.
      gen = gens[0].identity ? kGenCopy : kGenMatrix;
      for (u32 r = 0; r < 2; ++r) {
        for (u32 c = 0; c < 4; ++c) a.m[r][c] = gens[0].m[r][c];
        a.m3[r] = gens[0].m3[r];
      }
    }
    a.p[0] = p0, a.p[1] = p1, a.p[2] = p2, a.p[3] = p3, a.p[4] = p4, a.p[5] = p5;
    a.hw = hw, a.hh = hh, a.vcx = vcx, a.vcy = vcy, a.zr = zr, a.zf = zf;
    if (persp) FastLoopSrc<true>(avx2, hf.ambVtx, hf.matVtx, gen, a, n, outs);
    else FastLoopSrc<false>(avx2, hf.ambVtx, hf.matVtx, gen, a, n, outs);
    // The specialised loops write positions, both colours and the first coordinate, which is
    // everything this shape produces, so the general loop is skipped.
    return true;
  }

  for (u32 v = 0; v < n; v += 4) {
    F4 px, py, pz;
    // The raw positions are needed again for generators with a GX_TG_POS source, which work on
    // model space and not on eye space.
    Load3x4(pos + v * 3, px, py, pz);
    const F4 ex = _mm_loadu_ps(w.ex + v), ey = _mm_loadu_ps(w.ey + v), ez = _mm_loadu_ps(w.ez + v);
    // Clip space: depth from -w at the near plane to 0 at the far one.
    F4 c0, c1, c2 = Add(Mul(p4, ez), p5), c3;
    if (persp) {
      c0 = Add(Mul(p0, ex), Mul(p1, ez));
      c1 = Add(Mul(p2, ey), Mul(p3, ez));
      c3 = _mm_xor_ps(ez, Splat(-0.0f));
    } else {
      c0 = Add(Mul(p0, ex), p1);
      c1 = Add(Mul(p2, ey), p3);
      c3 = one;
    }
    const F4 iw = _mm_loadu_ps(w.iw + v);
    F4 w0 = Add(vcx, Mul(hw, Mul(c0, iw)));
    F4 w1 = Sub(vcy, Mul(hh, Mul(c1, iw)));
    F4 w2 = Add(zf, Mul(Mul(c2, iw), zr));

    // Colours: channels not in use carry the vertex colour.
    __m128i word[2];
    for (u32 ch = 0; ch < 2; ++ch) {
      const u8* vc = in.clr[ch].data() + v * 4;
      const __m128i vtx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(vc));
      // Starts from the vertex colour. A channel that is not in use has no halves, so this word
      // goes out as it is.
      word[ch] = vtx;
      for (u32 h = 0; h < nHalves[ch]; ++h) {
        const Half4& hf = halves[ch][h];
        __m128i val;
        if (!hf.enable) {
          val = hf.matVtx ? vtx : hf.matWord;
        } else {
          F4 vcol[4] = {zero, zero, zero, zero};
          if (hf.ambVtx || hf.matVtx) LoadColors(vc, vcol);
          F4 sum[4];
          for (u32 j = 0; j < 4; ++j) sum[j] = hf.ambVtx ? vcol[j] : hf.amb[j];
          for (u32 i = 0; i < hf.nLights; ++i) {
            const Light4& lt = lights[hf.firstLight + i];
            const F4 k = _mm_loadu_ps(w.k.data() + size_t(hf.firstLight + i) * n4 + v);
            for (u32 j = 0; j < 4; ++j) sum[j] = Add(sum[j], Mul(lt.col[j], k));
          }
          // Clamped to 0..1 (a NaN sum gives 0, as the scalar test does
          // after multiplying), times the material.
          F4 out[4];
          for (u32 j = 0; j < 4; ++j)
            out[j] = Mul(hf.matVtx ? vcol[j] : hf.mat[j], _mm_min_ps(_mm_max_ps(sum[j], zero), one));
          val = Words(out);
        }
        // Keeps the marked bytes and takes the rest from val. With separate halves the first pass
        // replaces red, green and blue and the second alpha.
        word[ch] = _mm_or_si128(_mm_and_si128(word[ch], hf.keep), _mm_andnot_si128(hf.keep, val));
      }
    }

    // Rows of 16 bytes per vertex: clip; window and colour 0; colour 1 and
    // the first coordinate.
    F4 t0 = zero, t1 = zero, t2 = zero;
    F4 tr[8][3];
    for (u32 t = 0; t < numGens; ++t) {
      const Gen4& g = gens[t];
      F4 s0, s1, s2;
      if (g.src == 1) {
        s0 = px, s1 = py, s2 = pz;
      } else if (g.src == 2) {
        Load3x4(rn + v * 3, s0, s1, s2);
      } else if (g.tc) {
        const F4 a = _mm_loadu_ps(g.tc + v * 2), b = _mm_loadu_ps(g.tc + v * 2 + 4);
        s0 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        s1 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        s2 = one;
      } else {
        // An absent coordinate array gives (0, 0, 1), the same as the scalar path.
        s0 = zero, s1 = zero, s2 = one;
      }
      F4* o = tr[t];
      if (g.identity) {
        o[0] = s0, o[1] = s1, o[2] = g.two ? one : s2;
      } else {
        o[0] = Add(Add(Add(Mul(g.m[0][0], s0), Mul(g.m[0][1], s1)), Mul(g.m[0][2], s2)), g.m3[0]);
        o[1] = Add(Add(Add(Mul(g.m[1][0], s0), Mul(g.m[1][1], s1)), Mul(g.m[1][2], s2)), g.m3[1]);
        o[2] = g.two ? one : Add(Add(Add(Mul(g.m[2][0], s0), Mul(g.m[2][1], s1)), Mul(g.m[2][2], s2)), g.m3[2]);
      }
    }
    // The first coordinate shares a 16-byte row with the second colour and is stored with it. The
    // others follow in a loop of their own.
    if (numGens) t0 = tr[0][0], t1 = tr[0][1], t2 = tr[0][2];
    F4 col0 = _mm_castsi128_ps(word[0]), col1 = _mm_castsi128_ps(word[1]);
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    _MM_TRANSPOSE4_PS(w0, w1, w2, col0);
    _MM_TRANSPOSE4_PS(col1, t0, t1, t2);
    const F4 row0[4] = {c0, c1, c2, c3}, row1[4] = {w0, w1, w2, col0}, row2[4] = {col1, t0, t1, t2};
    // Groups are loaded in full but stored up to the end of the batch. With 6 vertices the second
    // group stores two.
    const u32 lanes = n - v < 4 ? n - v : 4;
    for (u32 i = 0; i < lanes; ++i) {
      f32* o = outs[v + i].clip;
      _mm_storeu_ps(o, row0[i]);
      _mm_storeu_ps(o + 4, row1[i]);
      _mm_storeu_ps(o + 8, row2[i]);
    }
    for (u32 t = 1; t < numGens; ++t) {
      F4 a = tr[t][0], b = tr[t][1], c = tr[t][2], d = zero;
      _MM_TRANSPOSE4_PS(a, b, c, d);
      const F4 rows[4] = {a, b, c, d};
      for (u32 i = 0; i < lanes; ++i) {
        f32* o = outs[v + i].tex[t];
        if (t + 1 < numGens) {
          _mm_storeu_ps(o, rows[i]);  // the next coordinate overwrites the spill
        } else {
          // The last coordinate is written as two floats and then one, because a fourth float
          // would land on memory that no later step here rewrites.
          _mm_storel_pi(reinterpret_cast<__m64*>(o), rows[i]);
          _mm_store_ss(o + 2, _mm_movehl_ps(rows[i], rows[i]));
        }
      }
    }
  }

  // Has to run after the loop, since generators may read the finished colours. It writes all the
  // coordinates itself, in place of the zeros the loop stored for the first.
  if (!simpleGens) GenerateCoords(s, in, outs);
  return true;
}

}  // namespace plat::gx::internal
#endif

namespace plat::gx {
namespace {
VectorLevel DetectLevel() {
#if defined(__SSE2__)
#if defined(__GNUC__) && defined(__x86_64__)
  // Fills in the processor data that the next call reads. Calling it here makes the query valid
  // even if it is reached during static initialisation.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return VectorLevel::kAvx2;
#endif
  return VectorLevel::kSse2;
#else
  return VectorLevel::kScalar;
#endif
}
std::atomic<int> g_level{-1};  // -1: the host's
}  // namespace
VectorLevel HostVectorLevel() {
  // Detection runs on the first call and its result is kept; the language makes this
  // initialisation thread-safe.
  static const VectorLevel level = DetectLevel();
  return level;
}
// A request can lower the level but not raise it above the host's: asking for AVX2 on a processor
// without it gives SSE2. The comparison relies on the enum values rising with the vector width.
void SetVectorLevel(VectorLevel level) { g_level = int(level < HostVectorLevel() ? level : HostVectorLevel()); }
VectorLevel internal::Level() {
  // Relaxed order is enough because the level stands alone and no other data is published through
  // it. While it is -1 the detected level applies.
  int l = g_level.load(std::memory_order_relaxed);
  return l < 0 ? HostVectorLevel() : VectorLevel(l);
}
}  // namespace plat::gx

namespace plat::gx::internal {

void TransformBatch(const VertexBatch& in, Vertex* outs) {
#if defined(__SSE2__)
  // The wide path is tried first and may decline the batch; the scalar path then starts from the
  // same input.
  if (VectorPaths() && TransformBatchSimd(in, outs)) return;
#endif
  TransformBatchScalar(in, outs);
}

void Submit(u8 prim, std::vector<Vertex>& verts) {
  State& s = S();
  // The fewest vertices that make one primitive; kinds without a case need one. Two vertices sent
  // as GX_TRIANGLES are dropped without reaching the backend or the draw count.
  u32 need = 1;
  switch (prim) {
    case GX_QUADS: need = 4; break;
    case GX_TRIANGLES: case GX_TRIANGLESTRIP: case GX_TRIANGLEFAN: need = 3; break;
    case GX_LINES: case GX_LINESTRIP: need = 2; break;
    default: break;
  }
  if (verts.size() < need) return;
  Backend* backend = GetBackend();
  if (backend->WantsVertices())
    for (u32 m = 0; m < 8; ++m) {
      TexBinding& tb = s.frag.maps[m];
      // Textures are resolved at the draw, and just for maps that are loaded, used by the current
      // settings and not yet bound. The result stays in the binding, so later draws reuse it for
      // as long as it is set.
      if (!tb.texture && s.maps[m].loaded && MapInUse(s.frag, m)) tb.texture = ResolveTexture(s.maps[m].obj);
    }
  // The draw refers to the vertices in the caller's vector and does not own them, so the vector
  // must stay unchanged while the backend handles the call.
  Draw d{prim, u32(verts.size()), verts.data()};
  ++s.stats.draws;
  backend->DrawPrimitive(s.frag, d);
}

}  // namespace plat::gx::internal
