// The reference rasterizer: plain loops over pixels, integers wherever the
// hardware uses them, floats only for interpolation, filtering weights and fog.
#include "platform/gx_ref.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/hostalloc.h"
#include "setup.h"

namespace plat::gx {

// Blends a towards b by c in 256ths, then adds d. With a 0, b 255 and c 255, c2 is 256 and the
// lerp is exactly 255; with c 128, c2 is 129 and it is 128. The caller passes a, b and c as bytes;
// d may be a signed register value.
s32 TevCombine(s32 a, s32 b, s32 c, s32 d, u8 op, u8 bias, u8 scale, u8 clamp) {
  s32 c2 = c + (c >> 7);  // 255 weighs as 256
  s32 lerp = (a * (256 - c2) + b * c2 + 128) >> 8;
  // The lerp is rounded before it is negated, so adding and subtracting work with the same
  // magnitude.
  s32 v = d + (op == GX_TEV_SUB ? -lerp : lerp);
  if (bias == GX_TB_ADDHALF) v += 128;
  else if (bias == GX_TB_SUBHALF) v -= 128;
  // Scaling comes after the bias and so multiplies it too: d 10, lerp 20, GX_TB_ADDHALF and
  // GX_CS_SCALE_2 give (30 + 128) * 2 = 316, which clamps to 255. The shift rounds downwards, -3
  // becoming -2.
  switch (scale) {
    case GX_CS_SCALE_2: v *= 2; break;
    case GX_CS_SCALE_4: v *= 4; break;
    case GX_CS_DIVIDE_2: v >>= 1; break;
    default: break;
  }
  // Without the clamp a result may leave the byte range, which lets a later stage take it up
  // through its d input.
  return clamp ? std::clamp(v, 0, 255) : std::clamp(v, -1024, 1023);
}

// Eighths in falling order: selector 0 is full, 4 is half (128), 7 is one eighth (32). The mask
// keeps the index inside the table.
u8 TevKonstFraction(u8 sel) {
  static const u8 k[8] = {255, 224, 192, 160, 128, 96, 64, 32};
  return k[sel & 7];
}

namespace {

using raster::SVert;

struct Ivec4 {
  s32 v[4];
};

// ---- texture sampling ---------------------------------------------------------------------

s32 WrapIndex(s32 i, s32 n, u8 mode) {
  // The remainder takes the sign of i, so negatives need a lift: with n 4, -1 gives -1 and then 3.
  if (mode == GX_REPEAT) {
    i %= n;
    return i < 0 ? i + n : i;
  }
  // The pattern repeats after 2n texels, its second half running backwards. With n 4, index 5
  // reads texel 2, and -1 becomes 7 and reads texel 0.
  if (mode == GX_MIRROR) {
    s32 m = i % (2 * n);
    if (m < 0) m += 2 * n;
    return m < n ? m : 2 * n - 1 - m;
  }
  return std::clamp(i, 0, n - 1);
}

// A view into a texture's own storage, valid only while that texture's rgba is neither resized nor
// freed.
struct Level {
  const u8* texels;
  s32 w, h;
};

// Levels lie back to back at 4 bytes a texel, each side halving but not below 1. For an 8x4
// texture level 2 starts at 128 + 32 = 160 bytes and is 2x1. k is not checked here, so callers
// must keep it below t.levels.
Level LevelOf(const Texture& t, u32 k) {
  size_t off = 0;
  u32 w = t.width, h = t.height;
  for (u32 i = 0; i < k; ++i) {
    off += size_t(w) * h * 4;
    w = std::max(1u, w / 2), h = std::max(1u, h / 2);
  }
  return {t.rgba.data() + off, s32(w), s32(h)};
}

// x and y may lie outside the level; wrapping brings them in before the address is formed.
// Components stay on the 0..255 scale.
void Fetch(const Level& l, s32 x, s32 y, const TexBinding& b, f32 out[4]) {
  x = WrapIndex(x, l.w, b.wrapS), y = WrapIndex(y, l.h, b.wrapT);
  const u8* p = l.texels + (size_t(y) * l.w + x) * 4;
  for (int i = 0; i < 4; ++i) out[i] = p[i];
}

// A texel position kept within what an integer holds (a coordinate divided
// by a q near 0 may be anything, not a number among it); wrapping makes the
// far ones alike anyway.
f32 TexelRange(f32 x) { return x >= -1e9f ? std::min(x, 1e9f) : (x < 0 ? -1e9f : 0.0f); }

void SampleLevel(const Level& l, f32 u, f32 v, bool linear, const TexBinding& b, f32 out[4]) {
  if (!linear) {
    Fetch(l, s32(std::floor(TexelRange(u * l.w))), s32(std::floor(TexelRange(v * l.h))), b, out);
    return;
  }
  // Texel centres sit at half positions, hence the shift. With a width of 4, u 0.25 gives x 0.5,
  // an equal mix of texels 0 and 1. At a border the neighbour falls outside and Fetch wraps it.
  f32 x = TexelRange(u * l.w - 0.5f), y = TexelRange(v * l.h - 0.5f);
  f32 fx0 = std::floor(x), fy0 = std::floor(y);
  f32 fx = x - fx0, fy = y - fy0;
  s32 x0 = s32(fx0), y0 = s32(fy0);
  f32 t00[4], t10[4], t01[4], t11[4];
  Fetch(l, x0, y0, b, t00), Fetch(l, x0 + 1, y0, b, t10), Fetch(l, x0, y0 + 1, b, t01), Fetch(l, x0 + 1, y0 + 1, b, t11);
  for (int i = 0; i < 4; ++i)
    out[i] = (t00[i] * (1 - fx) + t10[i] * fx) * (1 - fy) + (t01[i] * (1 - fx) + t11[i] * fx) * fy;
}

// Samples a map at (u, v) with the screen derivatives of the coordinate;
// level of detail as GL computes it from them, then the GX filter modes.
Ivec4 Sample(const TexBinding& b, f32 u, f32 v, const f32 d[4]) {
  // The texture must be present and hold texels; MapTexel tests for that before calling.
  const Texture& t = *b.texture;
  // Normalised derivatives become texels per pixel, and the longer of the two screen directions
  // sets the level: a step of 4 texels gives log2(4) = 2 before the bias.
  f32 dux = d[0] * t.width, dvx = d[1] * t.height, duy = d[2] * t.width, dvy = d[3] * t.height;
  f32 rho = std::max(std::sqrt(dux * dux + dvx * dvx), std::sqrt(duy * duy + dvy * dvy));
  // A coordinate that does not change has no logarithm to take; the large negative value then
  // clamps to minLod.
  f32 lod = rho > 0 ? std::log2(rho) + b.lodBias : -1000.0f;
  lod = std::clamp(lod, b.minLod, b.maxLod);
  f32 out[4];
  // Relies on the mipmapping filters following GX_NEAR and GX_LINEAR in the enumeration.
  const bool mips = b.minFilter >= GX_NEAR_MIP_NEAR && t.levels > 1;
  const f32 maxLevel = f32(t.levels - 1);
  if (lod <= 0) {
    SampleLevel(LevelOf(t, 0), u, v, b.magFilter == GX_LINEAR, b, out);
  } else if (!mips) {
    // With one level, a mipmapping filter keeps just its choice of nearest or linear within the
    // level.
    bool lin = b.minFilter == GX_LINEAR || b.minFilter == GX_LIN_MIP_NEAR || b.minFilter == GX_LIN_MIP_LIN;
    SampleLevel(LevelOf(t, 0), u, v, lin, b, out);
  } else {
    bool lin = b.minFilter == GX_LIN_MIP_NEAR || b.minFilter == GX_LIN_MIP_LIN;
    f32 l = std::min(lod, maxLevel);
    if (b.minFilter == GX_NEAR_MIP_NEAR || b.minFilter == GX_LIN_MIP_NEAR) {
      // Rounds to the nearest level with ties going to the larger image: l 1.5 gives ceil(2.0) - 1
      // = 1, while 1.6 gives ceil(2.1) - 1 = 2.
      u32 k = l <= 0.5f ? 0 : u32(std::ceil(l + 0.5f) - 1);
      SampleLevel(LevelOf(t, std::min(k, t.levels - 1)), u, v, lin, b, out);
    } else {
      // l 1.25 mixes level 1 at 0.75 with level 2 at 0.25. At the last level k1 equals k0, so the
      // read stays inside the texture.
      u32 k0 = u32(std::floor(l));
      u32 k1 = std::min(k0 + 1, t.levels - 1);
      f32 f = l - std::floor(l);
      f32 a[4], c[4];
      SampleLevel(LevelOf(t, k0), u, v, lin, b, a);
      SampleLevel(LevelOf(t, k1), u, v, lin, b, c);
      for (int i = 0; i < 4; ++i) out[i] = a[i] * (1 - f) + c[i] * f;
    }
  }
  Ivec4 r;
  for (int i = 0; i < 4; ++i) r.v[i] = std::clamp(s32(std::lround(out[i])), 0, 255);
  return r;
}

// ---- fragment shading ---------------------------------------------------------------------

struct Frag {
  // Interpolated colours on the 0..255 scale, left unrounded until a stage reads them.
  f32 col[2][4];
  f32 uv[8][2];
  f32 duv[8][4];  // d/dx (u, v), d/dy (u, v)
  // Window depth before it is quantised; fog and the depth test both start from it.
  f32 z;
};

// Entry i of the table names the source component for output i, so {0, 0, 0, 3} spreads red over
// the colour and keeps alpha. Entries must be 0..3, as they index directly.
Ivec4 Swap(const Ivec4& c, const u8 table[4]) { return {{c.v[table[0]], c.v[table[1]], c.v[table[2]], c.v[table[3]]}}; }

// The incoming value is a, the reference or stored value b; swapping them reverses the ordered
// tests. A function not listed passes.
bool Compare(u8 func, u32 a, u32 b) {
  switch (func) {
    case GX_NEVER: return false;
    case GX_LESS: return a < b;
    case GX_EQUAL: return a == b;
    case GX_LEQUAL: return a <= b;
    case GX_GREATER: return a > b;
    case GX_NEQUAL: return a != b;
    case GX_GEQUAL: return a >= b;
    default: return true;
  }
}

// Joins one, two or three components into a single number, the later ones weighing more: red 0
// with green 1 is 256 and beats red 255 with green 0. Op pairs (greater, equal) count from 8, so
// the shift drops the kind of test.
s32 Packed(const s32* c, u8 op) {
  switch ((op - 8) >> 1) {
    case 0: return c[0] & 255;
    case 1: return ((c[1] & 255) << 8) | (c[0] & 255);
    default: return ((c[2] & 255) << 16) | ((c[1] & 255) << 8) | (c[0] & 255);
  }
}

Ivec4 MapTexel(const FragmentState& s, u8 map, f32 u, f32 v, const f32 d[4]) {
  // A map number out of range reads as zero, while a valid map with no texels reads as opaque
  // white.
  if (map >= 8) return {{0, 0, 0, 0}};
  const TexBinding& b = s.maps[map];
  if (!b.texture || b.texture->rgba.empty()) return {{255, 255, 255, 255}};
  return Sample(b, u, v, d);
}

// Shades one fragment; false when the alpha test drops it.
bool Shade(const FragmentState& s, const Frag& f, u8 out[4]) {
  // Working copies, so what the stages write for one fragment does not reach the next.
  Ivec4 reg[4];
  for (int r = 0; r < 4; ++r)
    reg[r] = {{s.tevRegs[r].r, s.tevRegs[r].g, s.tevRegs[r].b, s.tevRegs[r].a}};
  const u32 n = std::clamp<u32>(s.numTevStages, 1, 16);
  for (u32 i = 0; i < n; ++i) {
    const TevStage& st = s.stages[i];
    Ivec4 tex{{0, 0, 0, 0}};
    if (st.texMap != GX_TEXMAP_NULL) {
      const u8 c = st.texCoord < 8 ? st.texCoord : 0;
      f32 u = f.uv[c][0], v = f.uv[c][1];
      // The warp needs a matrix in range, an active indirect stage and a texture on the target
      // map, whose size turns the offset into coordinates. If one is lacking, the stage samples at
      // its plain coordinate.
      if (st.indMtx >= GX_ITM_0 && st.indMtx <= GX_ITM_2 && st.indStage < s.numIndStages && st.texMap < 8 &&
          s.maps[st.texMap].texture) {
        const u8 ic = s.indOrderCoord[st.indStage] & 7;
        // The scales are exponents of a division: 2 means a quarter. The derivatives shrink by the
        // same factor so that the level of detail fits the scaled lookup.
        const f32 ks = std::ldexp(1.0f, -s32(s.indScaleS[st.indStage])), kt = std::ldexp(1.0f, -s32(s.indScaleT[st.indStage]));
        const f32 id[4] = {f.duv[ic][0] * ks, f.duv[ic][1] * kt, f.duv[ic][2] * ks, f.duv[ic][3] * kt};
        Ivec4 it = MapTexel(s, s.indOrderMap[st.indStage], f.uv[ic][0] * ks, f.uv[ic][1] * kt, id);
        static const s32 kMask[4] = {255, 31, 15, 7};
        const s32 m = kMask[st.indFormat & 3];
        // The three offsets come from alpha, blue and green, in that order, cut to the low bits
        // the format keeps.
        s32 stu[3] = {it.v[3] & m, it.v[2] & m, it.v[1] & m};
        // An 8-bit offset is recentred from 0..255 to -128..127; the narrower formats add 1
        // instead. Each of the three low bits of indBias switches this on for one offset.
        const s32 bias = (st.indFormat & 3) == GX_ITF_8 ? -128 : 1;
        for (int k = 0; k < 3; ++k)
          if (st.indBias & (1 << k)) stu[k] += bias;
        const u32 mi = st.indMtx - GX_ITM_0;
        const f32 scale = std::ldexp(1.0f, s.indMtxExp[mi]);
        const f32(*mt)[3] = s.indMtx[mi];
        // The matrix yields texels. A row {0.5, 0, 0} with exponent 1 and an offset of 12 moves s
        // by 12 texels, which on a texture 64 wide adds 0.1875 to u.
        f32 os = (mt[0][0] * f32(stu[0]) + mt[0][1] * f32(stu[1]) + mt[0][2] * f32(stu[2])) * scale;
        f32 ot = (mt[1][0] * f32(stu[0]) + mt[1][1] * f32(stu[1]) + mt[1][2] * f32(stu[2])) * scale;
        const Texture& tt = *s.maps[st.texMap].texture;
        u += os / f32(tt.width);
        v += ot / f32(tt.height);
      }
      // The derivatives are those of the unwarped coordinate, so the warp moves the lookup without
      // changing its level of detail.
      tex = Swap(MapTexel(s, st.texMap, u, v, f.duv[c]), s.swapTable[st.texSwap & 3]);
    }
    Ivec4 ras{{0, 0, 0, 0}};
    // Other channel values leave the rasterized colour at zero. The low bit picks which of the two
    // colours is read.
    if (st.channel <= GX_COLOR1A1) {
      const f32* cc = f.col[st.channel & 1];
      for (int k = 0; k < 4; ++k) ras.v[k] = std::clamp(s32(std::lround(cc[k])), 0, 255);
      ras = Swap(ras, s.swapTable[st.rasSwap & 3]);
    }
    s32 kc[3], ka;
    {
      const u8 ks = st.kColorSel;
      if (ks < 8) kc[0] = kc[1] = kc[2] = TevKonstFraction(ks);
      else if (ks >= GX_TEV_KCSEL_K0 && ks <= GX_TEV_KCSEL_K3) {
        const GXColor& k = s.kColors[ks - GX_TEV_KCSEL_K0];
        kc[0] = k.r, kc[1] = k.g, kc[2] = k.b;
      } else if (ks >= GX_TEV_KCSEL_K0_R && ks <= GX_TEV_KCSEL_K3_A) {
        // From 0x10 the selectors step through the four registers first and then the component:
        // 0x16 is offset 6, so register 2, green.
        const GXColor& k = s.kColors[(ks - 0x10) & 3];
        const u8 comp[4] = {k.r, k.g, k.b, k.a};
        kc[0] = kc[1] = kc[2] = comp[(ks - 0x10) >> 2];
      } else {
        kc[0] = kc[1] = kc[2] = 0;
      }
      const u8 as = st.kAlphaSel;
      if (as < 8) ka = TevKonstFraction(as);
      else if (as >= GX_TEV_KASEL_K0_R && as <= GX_TEV_KASEL_K3_A) {
        const GXColor& k = s.kColors[(as - 0x10) & 3];
        const u8 comp[4] = {k.r, k.g, k.b, k.a};
        ka = comp[(as - 0x10) >> 2];
      } else {
        ka = 0;
      }
    }
    // Register arguments come in colour and alpha pairs, so halving the argument gives the
    // register. Values are returned at full range; the masking to bytes is left to the callers.
    auto colorIn = [&](u8 arg, int k) -> s32 {
      switch (arg) {
        case GX_CC_CPREV: case GX_CC_C0: case GX_CC_C1: case GX_CC_C2: return reg[arg >> 1].v[k];
        case GX_CC_APREV: case GX_CC_A0: case GX_CC_A1: case GX_CC_A2: return reg[arg >> 1].v[3];
        case GX_CC_TEXC: return tex.v[k];
        case GX_CC_TEXA: return tex.v[3];
        case GX_CC_RASC: return ras.v[k];
        case GX_CC_RASA: return ras.v[3];
        case GX_CC_ONE: return 255;
        case GX_CC_HALF: return 128;
        case GX_CC_KONST: return kc[k];
        default: return 0;
      }
    };
    auto alphaIn = [&](u8 arg) -> s32 {
      switch (arg) {
        // Here the argument is the register number itself, with no pairing.
        case GX_CA_APREV: case GX_CA_A0: case GX_CA_A1: case GX_CA_A2: return reg[arg].v[3];
        case GX_CA_TEXA: return tex.v[3];
        case GX_CA_RASA: return ras.v[3];
        case GX_CA_KONST: return ka;
        default: return 0;
      }
    };
    s32 ca[3], cb[3], cc[3], cd[3], co[3];
    for (int k = 0; k < 3; ++k) {
      // a, b and c see only the low byte of a register while d sees it whole: 300 reads as 44 in
      // the first three and as 300 in d, and -1 reads as 255.
      ca[k] = colorIn(st.colorIn[0], k) & 255, cb[k] = colorIn(st.colorIn[1], k) & 255;
      cc[k] = colorIn(st.colorIn[2], k) & 255, cd[k] = colorIn(st.colorIn[3], k);
    }
    // Comparisons yield d plus c where the test holds and d alone where it fails; bias and scale
    // play no part. Even ops test greater, odd ones equal.
    if (st.colorOp >= GX_TEV_COMP_R8_GT) {
      const bool gt = (st.colorOp & 1) == 0;
      const bool perChannel = st.colorOp >= GX_TEV_COMP_RGB8_GT;
      for (int k = 0; k < 3; ++k) {
        bool t;
        // The RGB8 ops decide for each component by itself; the packed ones make one decision that
        // all three share.
        if (perChannel) t = gt ? ca[k] > cb[k] : ca[k] == cb[k];
        else t = gt ? Packed(ca, st.colorOp) > Packed(cb, st.colorOp) : Packed(ca, st.colorOp) == Packed(cb, st.colorOp);
        s32 v = cd[k] + (t ? cc[k] : 0);
        co[k] = st.colorClamp ? std::clamp(v, 0, 255) : std::clamp(v, -1024, 1023);
      }
    } else {
      for (int k = 0; k < 3; ++k)
        co[k] = TevCombine(ca[k], cb[k], cc[k], cd[k], st.colorOp, st.colorBias, st.colorScale, st.colorClamp);
    }
    s32 aa = alphaIn(st.alphaIn[0]) & 255, ab = alphaIn(st.alphaIn[1]) & 255;
    s32 ac = alphaIn(st.alphaIn[2]) & 255, ad = alphaIn(st.alphaIn[3]);
    s32 ao;
    if (st.alphaOp >= GX_TEV_COMP_R8_GT) {
      const bool gt = (st.alphaOp & 1) == 0;
      bool t;
      // Below the A8 ops, the alpha side compares the colour inputs ca and cb, so they must be set
      // up before this point.
      if (st.alphaOp >= GX_TEV_COMP_A8_GT) t = gt ? aa > ab : aa == ab;
      else t = gt ? Packed(ca, st.alphaOp) > Packed(cb, st.alphaOp) : Packed(ca, st.alphaOp) == Packed(cb, st.alphaOp);
      s32 v = ad + (t ? ac : 0);
      ao = st.alphaClamp ? std::clamp(v, 0, 255) : std::clamp(v, -1024, 1023);
    } else {
      ao = TevCombine(aa, ab, ac, ad, st.alphaOp, st.alphaBias, st.alphaScale, st.alphaClamp);
    }
    // Stored after both combiners have read their inputs; an alpha written earlier could reach the
    // colour side through GX_CC_APREV and its kin. Colour and alpha may go to different registers,
    // each leaving the other part as it was.
    Ivec4& o = reg[st.colorOut & 3];
    o.v[0] = co[0], o.v[1] = co[1], o.v[2] = co[2];
    reg[st.alphaOut & 3].v[3] = ao;
  }
  // The result is taken from register 0 whatever the last stage wrote to, and unclamped values are
  // brought into byte range here.
  s32 c[4];
  for (int k = 0; k < 4; ++k) c[k] = std::clamp(reg[0].v[k], 0, 255);

  // Fog over the colour.
  const u8 fogKind = s.fogType & 7;
  // The low three bits pick the curve, with kinds below 2 meaning no fog.
  if (fogKind >= 2) {
    const f32 n = s.fogNear, fa = s.fogFar;
    // Recovers eye depth. Bit 8 marks a depth that is linear already; otherwise the projection is
    // undone: near 1, far 100 and z 0.5 give 100 / 50.5, about 1.98, while z 0 gives near and z 1
    // gives far.
    f32 ze = (s.fogType & 8) ? n + (fa - n) * f.z : n * fa / (fa - (fa - n) * f.z);
    f32 den = s.fogEnd - s.fogStart;
    // An empty fog range becomes a step at fogStart instead of a division by zero.
    f32 fr = den != 0 ? (ze - s.fogStart) / den : (ze > s.fogStart ? 1.0f : 0.0f);
    fr = fr > 0.0f ? std::min(fr, 1.0f) : 0.0f;  // not a number (near and far both 0) gives no fog
    f32 F;
    // Halfway through the range (fr 0.5), kinds 4 to 7 give 0.9375, 0.75, 0.0625 and 0.25; the
    // others stay linear.
    switch (fogKind) {
      case 4: F = 1.0f - std::exp2(-8.0f * fr); break;
      case 5: F = 1.0f - std::exp2(-8.0f * fr * fr); break;
      case 6: F = std::exp2(-8.0f * (1.0f - fr)); break;
      case 7: F = std::exp2(-8.0f * (1.0f - fr) * (1.0f - fr)); break;
      default: F = fr; break;
    }
    s32 fi = std::clamp(s32(F * 255.0f + 0.5f), 0, 255);
    // Widened to 0..256, so that full fog replaces the colour entirely. Alpha is not fogged.
    fi += fi >> 7;
    const s32 fc[3] = {s.fogColor.r, s.fogColor.g, s.fogColor.b};
    for (int k = 0; k < 3; ++k) c[k] = (c[k] * (256 - fi) + fc[k] * fi + 128) >> 8;
  }

  // Alpha test: two comparisons joined.
  bool t0 = Compare(s.alphaComp0, u32(c[3]), s.alphaRef0), t1 = Compare(s.alphaComp1, u32(c[3]), s.alphaRef1);
  bool pass;
  switch (s.alphaOp) {
    case GX_AOP_AND: pass = t0 && t1; break;
    case GX_AOP_OR: pass = t0 || t1; break;
    case GX_AOP_XOR: pass = t0 != t1; break;
    // The remaining operation passes when both tests agree, whether they hold or fail.
    default: pass = t0 == t1; break;
  }
  // out is left unwritten here, so the caller must not use it after false.
  if (!pass) return false;
  for (int k = 0; k < 4; ++k) out[k] = u8(c[k]);
  return true;
}

// Works on all eight bits at once. With s 0xF0 and d 0xCC, GX_LO_REVAND gives 0x30 and
// GX_LO_INVAND gives 0x0C.
u8 LogicOp(u8 op, u8 s, u8 d) {
  switch (op) {
    case GX_LO_CLEAR: return 0;
    case GX_LO_AND: return s & d;
    case GX_LO_REVAND: return s & u8(~d);
    case GX_LO_COPY: return s;
    case GX_LO_INVAND: return u8(~s) & d;
    case GX_LO_NOOP: return d;
    case GX_LO_XOR: return s ^ d;
    case GX_LO_OR: return s | d;
    case GX_LO_NOR: return u8(~(s | d));
    case GX_LO_EQUIV: return u8(~(s ^ d));
    case GX_LO_INV: return u8(~d);
    case GX_LO_REVOR: return s | u8(~d);
    case GX_LO_INVCOPY: return u8(~s);
    case GX_LO_INVOR: return u8(~s) | d;
    case GX_LO_NAND: return u8(~(s & d));
    default: return 255;
  }
}

// Returns 0..255, which the caller widens to 0..256.
s32 Factor(u8 f, bool src, const u8 s[4], const u8 d[4], u8 dstA, int k) {
  switch (f) {
    case GX_BL_ZERO: return 0;
    case GX_BL_ONE: return 255;
    // One code serves both sides and means the other pixel's colour: the destination's for the
    // source factor, the source's for the destination factor.
    case GX_BL_SRCCLR: return src ? d[k] : s[k];
    case GX_BL_INVSRCCLR: return 255 - (src ? d[k] : s[k]);
    case GX_BL_SRCALPHA: return s[3];
    case GX_BL_INVSRCALPHA: return 255 - s[3];
    case GX_BL_DSTALPHA: return dstA;
    default: return 255 - dstA;
  }
}

// A 5/6/5 buffer keeps the top bits of each byte and reads them back with
// the bits repeated.
u8 To565(u8 v, int bits) {
  // For 5 bits, 255 gives q 31 and 248 | 7 = 255, so full stays full; 100 gives q 12 and 96 | 3 =
  // 99.
  s32 q = v >> (8 - bits);
  return u8((q << (8 - bits)) | (q >> (2 * bits - 8)));
}

}  // namespace

// Depth starts at the farthest 24-bit value, colour and alpha at zero.
RefBackend::RefBackend() : color_(size_t(kEfbWidth) * kEfbHeight * 4, 0), depth_(size_t(kEfbWidth) * kEfbHeight, 0xFFFFFF) {}

// Turns the primitive into window triangles, then takes each covered pixel through interpolation,
// shading, the depth test, blending and the write masks. Triangles are drawn in the order Assemble
// emits them, which matters for blending.
void RefBackend::DrawPrimitive(const FragmentState& s, const Draw& draw) {
  plat::HostAllocScope host;
  // Kept for ReadColor, which gets no state of its own and so follows the latest draw.
  pixelFmt_ = s.pixelFmt;
  std::vector<SVert> tris;
  raster::Assemble(s, draw, &tris);
  // The scissor is cut to the buffer, with sx1 and sy1 exclusive, so the pixel loops need no
  // bounds check.
  const s32 sx0 = std::max<s32>(0, s32(s.scissor[0])), sy0 = std::max<s32>(0, s32(s.scissor[1]));
  const s32 sx1 = std::min<s32>(kEfbWidth, s32(s.scissor[0] + s.scissor[2]));
  const s32 sy1 = std::min<s32>(kEfbHeight, s32(s.scissor[1] + s.scissor[3]));
  const u32 nTex = 8;
  for (size_t t = 0; t + 2 < tris.size(); t += 3) {
    const SVert* v[3] = {&tris[t], &tris[t + 1], &tris[t + 2]};
    auto edge = [](const SVert& a, const SVert& b, f64 px, f64 py) {
      return (px - a.x) * (f64(b.y) - a.y) - (py - a.y) * (f64(b.x) - a.x);
    };
    // Twice the signed area. Swapping two vertices makes it positive, so inside means non-negative
    // edge values for either winding; culling is already done in Assemble.
    f64 area = edge(*v[0], *v[1], v[2]->x, v[2]->y);
    if (area == 0 || !std::isfinite(area)) continue;  // nothing to fill, or a position that is not a number
    if (area < 0) std::swap(v[1], v[2]), area = -area;
    // Clamped to the buffer before they become integers: a vertex far off
    // screen would not fit in one.
    auto inX = [](f32 x) { return x >= -1.0f ? std::min(x, f32(kEfbWidth) + 1.0f) : -1.0f; };
    auto inY = [](f32 y) { return y >= -1.0f ? std::min(y, f32(kEfbHeight) + 1.0f) : -1.0f; };
    f32 minX = inX(std::min({v[0]->x, v[1]->x, v[2]->x})), maxX = inX(std::max({v[0]->x, v[1]->x, v[2]->x}));
    f32 minY = inY(std::min({v[0]->y, v[1]->y, v[2]->y})), maxY = inY(std::max({v[0]->y, v[1]->y, v[2]->y}));
    s32 x0 = std::max(sx0, s32(std::floor(minX))), x1 = std::min(sx1, s32(std::ceil(maxX)) + 1);
    s32 y0 = std::max(sy0, s32(std::floor(minY))), y1 = std::min(sy1, s32(std::ceil(maxY)) + 1);
    // Top-left rule: a pixel centre on an edge belongs to a left or top edge.
    bool owns[3];
    for (int e = 0; e < 3; ++e) {
      const SVert& a = *v[(e + 1) % 3];
      const SVert& b = *v[(e + 2) % 3];
      f32 dx = b.x - a.x, dy = b.y - a.y;
      // With the area positive, an edge going down the screen has the inside on its right (a left
      // edge), and a level one going left has it below (a top edge). Neighbouring triangles run a
      // shared edge in opposite directions, so just one of them owns a centre lying on it.
      owns[e] = dy > 0 || (dy == 0 && dx < 0);
    }
    f64 iw[3];
    for (int k = 0; k < 3; ++k) iw[k] = v[k]->w != 0 ? 1.0 / v[k]->w : 1.0;
    // Perspective-correct weights at any point.
    auto weights = [&](f64 px, f64 py, f64 out[3]) {
      f64 b[3];
      // Edge e faces vertex e, so its value is that vertex's share. Shares are scaled by 1/w and
      // normalised: halfway between w 1 and w 3 the weights are 0.75 and 0.25.
      for (int e = 0; e < 3; ++e) b[e] = edge(*v[(e + 1) % 3], *v[(e + 2) % 3], px, py) / area;
      f64 sum = 0;
      for (int k = 0; k < 3; ++k) out[k] = b[k] * iw[k], sum += out[k];
      for (int k = 0; k < 3; ++k) out[k] /= sum;
    };
    auto uvAt = [&](const f64 w[3], u32 c, f32 uv[2]) {
      // s, t and q are interpolated apart and divided only here, at the pixel, which projected
      // coordinates need.
      f64 q = 0, su = 0, sv = 0;
      for (int k = 0; k < 3; ++k) su += w[k] * v[k]->tex[c][0], sv += w[k] * v[k]->tex[c][1], q += w[k] * v[k]->tex[c][2];
      if (q == 0) q = 1;
      uv[0] = f32(su / q), uv[1] = f32(sv / q);
    };
    for (s32 y = y0; y < y1; ++y)
      for (s32 x = x0; x < x1; ++x) {
        const f64 px = x + 0.5, py = y + 0.5;
        bool in = true;
        f64 b[3];
        for (int e = 0; e < 3 && in; ++e) {
          b[e] = edge(*v[(e + 1) % 3], *v[(e + 2) % 3], px, py);
          if (b[e] < 0 || (b[e] == 0 && !owns[e])) in = false;
        }
        if (!in) continue;
        // Counts covered pixels, including those the alpha or depth test drops later.
        ++fragments;
        Frag f;
        // Window depth is already divided by w and so is linear on screen; it takes the plain
        // shares, not the perspective weights.
        f.z = f32((b[0] * v[0]->z + b[1] * v[1]->z + b[2] * v[2]->z) / area);
        // Derivatives within the 2x2 quad: across its columns on this row,
        // across its rows on this column.
        f64 w[3], wx0[3], wx1[3], wy0[3], wy1[3];
        // Pixel 7 pairs columns 6 and 7, as does pixel 6. The samples lie one pixel apart, so
        // their difference is the derivative; they may fall outside the triangle, where the
        // weights extrapolate.
        const f64 qx = (x & ~1) + 0.5, qy = (y & ~1) + 0.5;
        weights(px, py, w);
        weights(qx, py, wx0);
        weights(qx + 1, py, wx1);
        weights(px, qy, wy0);
        weights(px, qy + 1, wy1);
        for (int ch = 0; ch < 2; ++ch)
          for (int k = 0; k < 4; ++k)
            f.col[ch][k] = f32(w[0] * v[0]->col[ch][k] + w[1] * v[1]->col[ch][k] + w[2] * v[2]->col[ch][k]);
        for (u32 c = 0; c < nTex; ++c) {
          f32 ux0[2], ux1[2], uy0[2], uy1[2];
          uvAt(w, c, f.uv[c]);
          uvAt(wx0, c, ux0);
          uvAt(wx1, c, ux1);
          uvAt(wy0, c, uy0);
          uvAt(wy1, c, uy1);
          f.duv[c][0] = ux1[0] - ux0[0], f.duv[c][1] = ux1[1] - ux0[1];
          f.duv[c][2] = uy1[0] - uy0[0], f.duv[c][3] = uy1[1] - uy0[1];
        }
        u8 src[4];
        // Shading comes before the depth test, so a fragment dropped by the alpha test leaves no
        // depth behind.
        if (!Shade(s, f, src)) continue;
        const size_t i = size_t(y) * kEfbWidth + x;
        // With zEnable off, depth is neither tested nor written, whatever zUpdate says.
        if (s.zEnable) {
          // Scaled to 24 bits: 0.5 becomes 8388608.
          u32 z = u32(std::lround(std::clamp(f.z, 0.0f, 1.0f) * 16777215.0));
          if (!Compare(s.zFunc, z, depth_[i])) continue;
          if (s.zUpdate) depth_[i] = z;
        }
        u8* d = &color_[i * 4];
        const bool rgb565 = s.pixelFmt == GX_PF_RGB565_Z16;
        // Formats without alpha blend as if the destination were opaque.
        const u8 dstA = s.pixelFmt == GX_PF_RGBA6_Z24 ? d[3] : 255;
        u8 o[4];
        for (int k = 0; k < 4; ++k) {
          switch (s.blendType) {
            case GX_BM_BLEND: {
              // Factors widened to 0..256 as the texture environment's lerp
              // does, the sum rounded once.
              s32 sf = Factor(s.blendSrc, true, src, d, dstA, k), df = Factor(s.blendDst, false, src, d, dstA, k);
              sf += sf >> 7, df += df >> 7;
              // Source 200 with alpha 128 over 100, using source alpha and its inverse: the
              // factors become 129 and 127, and (25800 + 12700 + 128) >> 8 is 150.
              o[k] = u8(std::min(255, (src[k] * sf + d[k] * df + 128) >> 8));
              break;
            }
            // Destination minus source, stopping at 0; the blend factors are not used.
            case GX_BM_SUBTRACT: o[k] = u8(std::max(0, d[k] - src[k])); break;
            case GX_BM_LOGIC: o[k] = LogicOp(s.logicOp, src[k], d[k]); break;
            default: o[k] = src[k]; break;
          }
        }
        // Replaces the stored alpha only after blending, which still used the shaded one.
        if (s.dstAlphaEnable) o[3] = s.dstAlpha;
        // Reduced before storing, so that later blends read what a 5/6/5 buffer would return.
        if (rgb565) o[0] = To565(o[0], 5), o[1] = To565(o[1], 6), o[2] = To565(o[2], 5);
        if (s.colorUpdate) d[0] = o[0], d[1] = o[1], d[2] = o[2];
        if (s.alphaUpdate) d[3] = o[3];
      }
  }
}

// The rectangle is x, y, width, height, cut at the right and bottom of the buffer. The masks act
// separately, and neither scissor nor depth state applies.
void RefBackend::Clear(const u32 rect[4], GXColor c, u32 z, bool colorMask, bool alphaMask, bool zMask) {
  u32 x1 = std::min(rect[0] + rect[2], kEfbWidth), y1 = std::min(rect[1] + rect[3], kEfbHeight);
  for (u32 y = rect[1]; y < y1; ++y)
    for (u32 x = rect[0]; x < x1; ++x) {
      size_t i = size_t(y) * kEfbWidth + x;
      if (colorMask) color_[i * 4] = c.r, color_[i * 4 + 1] = c.g, color_[i * 4 + 2] = c.b;
      if (alphaMask) color_[i * 4 + 3] = c.a;
      if (zMask) depth_[i] = z & 0xFFFFFF;
    }
}

// rgba must have room for width * height * 4 bytes, filled in tightly packed rows.
void RefBackend::ReadColor(const u32 rect[4], u8* rgba) {
  // Formats without alpha read it as full.
  const bool noAlpha = pixelFmt_ != GX_PF_RGBA6_Z24;
  for (u32 y = 0; y < rect[3]; ++y) {
    // Positions past the buffer repeat its last row or column, so the whole output is filled.
    u32 sy = std::min(rect[1] + y, kEfbHeight - 1);
    for (u32 x = 0; x < rect[2]; ++x) {
      u32 sx = std::min(rect[0] + x, kEfbWidth - 1);
      u8* o = rgba + (size_t(y) * rect[2] + x) * 4;
      std::memcpy(o, &color_[(size_t(sy) * kEfbWidth + sx) * 4], 4);
      if (noAlpha) o[3] = 255;
    }
  }
}

u32 RefBackend::ReadZ(u32 x, u32 y) {
  // Outside the buffer the answer is the farthest depth, the same value the constructor fills in.
  if (x >= kEfbWidth || y >= kEfbHeight) return 0xFFFFFF;
  return depth_[size_t(y) * kEfbWidth + x];
}

}  // namespace plat::gx
