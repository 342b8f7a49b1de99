// Transform: viewport, scissor, projection, matrices, lighting channels and
// lights, texture-coordinate generation, and the per-vertex work.
//
// [SECTION] viewport, scissor, projection
// [SECTION] matrices
// [SECTION] channels and lights
// [SECTION] texture-coordinate generation
// [SECTION] per-vertex transform and submission
#include <cmath>
#include <cstring>

#include "gx_local.h"

using namespace plat::gx;
using namespace plat::gx::internal;

// ---- [SECTION] viewport, scissor, projection --------------------------------------------------

void GXSetViewport(f32 left, f32 top, f32 wd, f32 ht, f32 nearz, f32 farz) {
  Gate();
  GX_NOTE("GXSetViewport %g %g %g %g %g %g", left, top, wd, ht, nearz, farz);
  f32* v = S().frag.viewport;
  v[0] = left, v[1] = top, v[2] = wd, v[3] = ht, v[4] = nearz, v[5] = farz;
}
void GXSetViewportJitter(f32 left, f32 top, f32 wd, f32 ht, f32 nearz, f32 farz, u32 field) {
  (void)field;
  GXSetViewport(left, top, wd, ht, nearz, farz);
}
void GXGetViewportv(f32* vp) { std::memcpy(vp, S().frag.viewport, 6 * sizeof(f32)); }

void GXSetScissor(u32 left, u32 top, u32 wd, u32 ht) {
  Gate();
  GX_NOTE("GXSetScissor %u %u %u %u", left, top, wd, ht);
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
  if (type == GX_PERSPECTIVE) {
    p[1] = m[0][2];
    p[3] = m[1][2];
  } else {
    p[1] = m[0][3];
    p[3] = m[1][3];
  }
}
void GXGetProjectionv(f32* p) {
  p[0] = f32(S().projType);
  std::memcpy(p + 1, S().projection, 6 * sizeof(f32));
}

void GXSetClipMode(GXClipMode mode) {
  Gate();
  GX_NOTE("GXSetClipMode %u", mode);  // clipping always happens on the host
}

// ---- [SECTION] matrices ----------------------------------------------------------------------------

void GXLoadPosMtxImm(const f32 m[3][4], u32 id) {
  Gate();
  GX_NOTE("GXLoadPosMtxImm %u", id);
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
  std::memcpy(S().nrmMem[id], m, 9 * sizeof(f32));
}
void GXLoadTexMtxImm(const f32 m[][4], u32 id, GXTexMtxType type) {
  Gate();
  GX_NOTE("GXLoadTexMtxImm %u %u", id, type);
  u32 rows = type == GX_MTX2x4 ? 2 : 3;
  State& s = S();
  if (id >= GX_PTTEXMTX0 && id <= GX_PTIDENTITY) {
    // Post-transform matrices are always 3x4.
    u32 row = id - GX_PTTEXMTX0;
    for (u32 r = 0; r < rows && row + r < 64; ++r) std::memcpy(s.postMem[row + r], m[r], 4 * sizeof(f32));
    if (rows == 2 && row + 2 < 64) s.postMem[row + 2][0] = s.postMem[row + 2][1] = s.postMem[row + 2][3] = 0, s.postMem[row + 2][2] = 1;
    return;
  }
  if (id + rows > 64) {
    ++s.stats.ignoredIds;
    return;
  }
  for (u32 r = 0; r < rows; ++r) std::memcpy(s.posMem[id + r], m[r], 4 * sizeof(f32));
}

void GXSetCurrentMtx(u32 id) {
  Gate();
  GX_NOTE("GXSetCurrentMtx %u", id);
  if (id > GX_PNMTX9) {
    ++S().stats.ignoredIds;
    return;
  }
  S().currentPosMtx = id;
}

// ---- [SECTION] channels and lights ----------------------------------------------------------

void GXSetNumChans(u8 n) {
  Gate();
  GX_NOTE("GXSetNumChans %u", n);
  S().numChans = n > 2 ? 2 : n;
  S().frag.numChans = S().numChans;
}

namespace {
// Channel controls: colour 0, colour 1, alpha 0, alpha 1; the combined ids
// set a colour and its alpha.
template <typename F>
void ForChannels(GXChannelID chan, F f) {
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
    S().chan[i] = {u8(enable ? 1 : 0), u8(ambSrc), u8(matSrc), u8(diffFn), u8(attnFn), u8(lightMask)};
  });
}

void GXSetChanAmbColor(GXChannelID chan, GXColor c) {
  Gate();
  GX_NOTE("GXSetChanAmbColor %u %02x%02x%02x%02x", chan, c.r, c.g, c.b, c.a);
  State& s = S();
  ForChannels(chan, [&](u32 i) {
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
    GXColor& d = s.matColor[i & 1];
    if (i < 2) d.r = c.r, d.g = c.g, d.b = c.b;
    else d.a = c.a;
  });
}

void GXInitLightPos(GXLightObj* lt, f32 x, f32 y, f32 z) { lt->pos[0] = x, lt->pos[1] = y, lt->pos[2] = z; }
void GXInitLightDir(GXLightObj* lt, f32 nx, f32 ny, f32 nz) { lt->dir[0] = nx, lt->dir[1] = ny, lt->dir[2] = nz; }
void GXInitLightColor(GXLightObj* lt, GXColor color) { lt->color = color; }
void GXInitLightAttn(GXLightObj* lt, f32 a0, f32 a1, f32 a2, f32 k0, f32 k1, f32 k2) {
  lt->a0 = a0, lt->a1 = a1, lt->a2 = a2, lt->k0 = k0, lt->k1 = k1, lt->k2 = k2;
}
void GXInitLightAttnA(GXLightObj* lt, f32 a0, f32 a1, f32 a2) { lt->a0 = a0, lt->a1 = a1, lt->a2 = a2; }
void GXInitLightAttnK(GXLightObj* lt, f32 k0, f32 k1, f32 k2) { lt->k0 = k0, lt->k1 = k1, lt->k2 = k2; }

void GXInitLightSpot(GXLightObj* lt, f32 cutoff, GXSpotFn fn) {
  if (cutoff <= 0.0f || cutoff > 90.0f) fn = GX_SP_OFF;
  f32 cr = std::cos(cutoff * 3.14159265f / 180.0f);
  f32 a0 = 1, a1 = 0, a2 = 0;
  switch (fn) {
    case GX_SP_FLAT: a0 = -1000.0f * cr, a1 = 1000.0f, a2 = 0; break;
    case GX_SP_COS: a0 = -cr / (1 - cr), a1 = 1 / (1 - cr), a2 = 0; break;
    case GX_SP_COS2: a0 = 0, a1 = -cr / (1 - cr), a2 = 1 / (1 - cr); break;
    case GX_SP_SHARP: {
      f32 d = (1 - cr) * (1 - cr);
      a0 = cr * (cr - 2) / d, a1 = 2 / d, a2 = -1 / d;
      break;
    }
    case GX_SP_RING1: {
      f32 d = (1 - cr) * (1 - cr);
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
  GXInitLightAttnA(lt, a0, a1, a2);
}

void GXInitLightDistAttn(GXLightObj* lt, f32 refDistance, f32 refBrightness, GXDistAttnFn fn) {
  if (refDistance < 0 || refBrightness <= 0 || refBrightness >= 1) fn = GX_DA_OFF;
  f32 k0 = 1, k1 = 0, k2 = 0;
  switch (fn) {
    case GX_DA_GENTLE: k1 = (1 - refBrightness) / (refBrightness * refDistance); break;
    case GX_DA_MEDIUM:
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
  lt->pos[0] = -nx * kFar, lt->pos[1] = -ny * kFar, lt->pos[2] = -nz * kFar;
  f32 hx = -nx, hy = -ny, hz = -nz + 1.0f;
  f32 len = std::sqrt(hx * hx + hy * hy + hz * hz);
  if (len > 0) hx /= len, hy /= len, hz /= len;
  lt->dir[0] = hx, lt->dir[1] = hy, lt->dir[2] = hz;
}
void GXInitSpecularDirHA(GXLightObj* lt, f32 nx, f32 ny, f32 nz, f32 hx, f32 hy, f32 hz) {
  constexpr f32 kFar = 1.0e18f;
  lt->pos[0] = -nx * kFar, lt->pos[1] = -ny * kFar, lt->pos[2] = -nz * kFar;
  lt->dir[0] = hx, lt->dir[1] = hy, lt->dir[2] = hz;
}

void GXLoadLightObjImm(const GXLightObj* lt, GXLightID light) {
  Gate();
  GX_NOTE("GXLoadLightObjImm %02x", light);
  u32 bit = light;
  if (bit == 0 || (bit & (bit - 1)) || bit > GX_LIGHT7) {
    ++S().stats.ignoredIds;
    return;
  }
  S().lights[__builtin_ctz(bit)] = *lt;
}

// ---- [SECTION] texture-coordinate generation ------------------------------------------------------

void GXSetNumTexGens(u8 n) {
  Gate();
  GX_NOTE("GXSetNumTexGens %u", n);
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
  S().texGen[dst] = {u8(func), u8(src), u8(normalize ? 1 : 0), mtx, postMtx};
  S().currentTexMtx[dst] = mtx;
}
void GXSetTexCoordGen(GXTexCoordID dst, GXTexGenType func, GXTexGenSrc src, u32 mtx) {
  GXSetTexCoordGen2(dst, func, src, mtx, GX_FALSE, GX_PTIDENTITY);
}

// ---- [SECTION] per-vertex transform and submission ---------------------------------------------------

namespace {

inline f32 Dot3(const f32* a, const f32* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline void Mul34(const f32 (*m)[4], const f32* v, f32* out) {
  for (u32 r = 0; r < 3; ++r) out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2] + m[r][3];
}

inline u8 ToByte(f32 v) {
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
  const GXLightObj* lights[8];
  f32 lightCol[8][4];  // colour / 255
};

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
  f32 Ld[3] = {0, 0, 0};
  if constexpr (Attn == GX_AF_SPEC) {
    f32 dirLen = std::sqrt(Dot3(lt.pos, lt.pos));
    if (dirLen > 0) Ld[0] = lt.pos[0] / dirLen, Ld[1] = lt.pos[1] / dirLen, Ld[2] = lt.pos[2] / dirLen;
  }
  for (u32 v = 0; v < n; ++v, eye += 3, nrm += 3, sum += 4) {
    f32 L[3] = {lt.pos[0] - eye[0], lt.pos[1] - eye[1], lt.pos[2] - eye[2]};
    f32 dist2 = Dot3(L, L);
    f32 dist = std::sqrt(dist2);
    f32 inv = dist > 0 ? 1.0f / dist : 1.0f;
    L[0] *= inv, L[1] *= inv, L[2] *= inv;
    f32 atten = 1.0f;
    if constexpr (Attn == GX_AF_SPEC) {
      // Angle from the half-angle vector; dark when the surface faces away.
      f32 cs = Dot3(nrm, lt.dir);
      cs = cs < 0 ? 0 : cs;
      f32 aa = lt.a0 + lt.a1 * cs + lt.a2 * cs * cs;
      f32 da = lt.k0 + lt.k1 * cs + lt.k2 * cs * cs;
      atten = Dot3(nrm, Ld) > 0 && aa > 0 && da > 0 ? aa / da : 0.0f;
    } else if constexpr (Attn == GX_AF_SPOT) {
      f32 cs = -Dot3(L, lt.dir);
      f32 aa = lt.a0 + lt.a1 * cs + lt.a2 * cs * cs;
      aa = aa < 0 ? 0 : aa;
      f32 da = lt.k0 + lt.k1 * dist + lt.k2 * dist2;
      atten = da > 0 ? aa / da : 0.0f;
    }
    f32 diff = 1.0f;
    if constexpr (Diff != GX_DF_NONE) {
      diff = Dot3(nrm, L);
      if constexpr (Diff == GX_DF_CLAMP) diff = diff < 0 ? 0 : diff;
    }
    f32 k = diff * atten;
    for (u32 j = 0; j < 4; ++j) sum[j] += col[j] * k;
  }
}

template <u8 Attn>
void AddLightAttn(u8 diffFn, const GXLightObj& lt, const f32* col, u32 n, const f32* eye, const f32* nrm, f32* sum) {
  switch (diffFn) {
    case GX_DF_NONE: AddLight<Attn, GX_DF_NONE>(lt, col, n, eye, nrm, sum); break;
    case GX_DF_SIGN: AddLight<Attn, GX_DF_SIGN>(lt, col, n, eye, nrm, sum); break;
    default: AddLight<Attn, GX_DF_CLAMP>(lt, col, n, eye, nrm, sum); break;
  }
}

// Lights one half of a channel for every vertex into color[ch] of the outputs.
void LightHalf(const ChanPlan& p, u32 n, const f32* eye, const f32* nrm, const u8* vtxColor, std::vector<f32>& sumBuf,
               Vertex* outs, u32 ch) {
  if (!p.enable) {
    for (u32 v = 0; v < n; ++v)
      for (u32 k = p.first; k < p.last; ++k) outs[v].color[ch][k] = p.matVtx ? vtxColor[v * 4 + k] : ToByte(p.mat[k]);
    return;
  }
  sumBuf.resize(size_t(n) * 4);
  f32* sum = sumBuf.data();
  for (u32 v = 0; v < n; ++v)
    for (u32 k = 0; k < 4; ++k) sum[v * 4 + k] = p.ambVtx ? vtxColor[v * 4 + k] * (1.0f / 255.0f) : p.amb[k];
  for (u32 i = 0; i < p.nLights; ++i) {
    const GXLightObj& lt = *p.lights[i];
    if (p.attnFn == GX_AF_SPEC) AddLightAttn<GX_AF_SPEC>(p.diffFn, lt, p.lightCol[i], n, eye, nrm, sum);
    else if (p.attnFn == GX_AF_SPOT) AddLightAttn<GX_AF_SPOT>(p.diffFn, lt, p.lightCol[i], n, eye, nrm, sum);
    else AddLightAttn<GX_AF_NONE>(p.diffFn, lt, p.lightCol[i], n, eye, nrm, sum);
  }
  for (u32 v = 0; v < n; ++v)
    for (u32 k = p.first; k < p.last; ++k) {
      f32 lit = sum[v * 4 + k];
      lit = lit < 0 ? 0 : (lit > 1 ? 1 : lit);
      f32 mat = p.matVtx ? vtxColor[v * 4 + k] * (1.0f / 255.0f) : p.mat[k];
      outs[v].color[ch][k] = ToByte(mat * lit);
    }
}

}  // namespace

namespace plat::gx::internal {

void TransformBatch(const VertexBatch& in, Vertex* outs) {
  const State& s = S();
  const u32 n = in.count;
  bool lit = false;
  for (u32 c = 0; c < 2; ++c)
    if (c < s.numChans && ((s.chan[c].enable && s.chan[c].lightMask) || (s.chan[c + 2].enable && s.chan[c + 2].lightMask)))
      lit = true;
  bool needNormal = lit;
  for (u32 t = 0; t < s.numTexGens; ++t)
    if (s.texGen[t].src == GX_TG_NRM) needNormal = true;
  static thread_local std::vector<f32> eyeBuf, nrmBuf, sumBuf;
  eyeBuf.resize(size_t(n) * 3);
  f32* eye = eyeBuf.data();
  const f32* pos = in.pos.data();

  // Eye space: one matrix for the primitive unless vertices carry their own.
  const bool perVertexMtx = !in.pnmtx.empty();
  auto mtxOf = [&](u32 v) {
    u32 mid = perVertexMtx ? in.pnmtx[v] : s.currentPosMtx;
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
  const f32* nrm = in.nrm.data();
  if (needNormal) {
    nrmBuf.resize(size_t(n) * 3);
    for (u32 v = 0; v < n; ++v) {
      u32 mid = mtxOf(v);
      const f32 (*m)[3] = s.nrmMem + (mid < 30 ? mid : 0);
      const f32* rn = in.nrm.data() + v * 3;
      for (u32 r = 0; r < 3; ++r) nrmBuf[v * 3 + r] = m[r][0] * rn[0] + m[r][1] * rn[1] + m[r][2] * rn[2];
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
      c[3] = -e[2];
    } else {
      c[0] = p[0] * e[0] + p[1];
      c[1] = p[2] * e[1] + p[3];
      c[2] = p[4] * e[2] + p[5];
      c[3] = 1.0f;
    }
    f32 iw = c[3] != 0 ? 1.0f / c[3] : 0.0f;
    outs[v].win[0] = cx + halfW * (c[0] * iw);
    outs[v].win[1] = cy - halfH * (c[1] * iw);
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

  static const f32 kZero2[2] = {0, 0};
  for (u32 t = 0; t < s.numTexGens; ++t) {
    const TexGen& g = s.texGen[t];
    const bool two = g.func == GX_TG_MTX2x4;
    for (u32 v = 0; v < n; ++v) {
      Vertex& out = outs[v];
      f32* o = out.tex[t];
      if (g.func == GX_TG_SRTG) {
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
      if (g.normalize) {
        f32 len = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
        if (len > 0) o[0] /= len, o[1] /= len, o[2] /= len;
      }
      if (g.postMtx != GX_PTIDENTITY && g.postMtx >= GX_PTTEXMTX0 && g.postMtx - GX_PTTEXMTX0 + 3 <= 64) {
        const f32 (*m)[4] = s.postMem + (g.postMtx - GX_PTTEXMTX0);
        f32 tv[3] = {o[0], o[1], o[2]};
        Mul34(m, tv, o);
      }
    }
  }
}

void Submit(u8 prim, std::vector<Vertex>& verts) {
  State& s = S();
  u32 need = 1;
  switch (prim) {
    case GX_QUADS: need = 4; break;
    case GX_TRIANGLES: case GX_TRIANGLESTRIP: case GX_TRIANGLEFAN: need = 3; break;
    case GX_LINES: case GX_LINESTRIP: need = 2; break;
    default: break;
  }
  if (verts.size() < need) return;
  for (u32 m = 0; m < 8; ++m) {
    TexBinding& tb = s.frag.maps[m];
    if (!tb.texture && s.maps[m].loaded) tb.texture = ResolveTexture(s.maps[m].obj);
  }
  Draw d{prim, u32(verts.size()), verts.data()};
  ++s.stats.draws;
  GetBackend()->DrawPrimitive(s.frag, d);
}

}  // namespace plat::gx::internal
