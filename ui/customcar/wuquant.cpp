// Colour quantiser, remap and HSV conversion of the custom car bake.
#include "ui/customcar/wuquant.h"

#include <cmath>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "game/audio/music.h"

namespace {
// Pixels fill 64 levels per axis, stored at indices 1 to 64. The extra index 0 is an empty layer,
// so a box whose lower bound is 0 can be summed without a special case.
constexpr u32 kSide = kWuSide;
constexpr u32 kCells = kSide * kSide * kSide;

// The working data between WU_init and WU_shutdown.
struct WuWork {
  // Per cell, wt holds the pixel count and mr, mg and mb the channel sums. Moments overwrites
  // these plain values with running totals, so WU_setdata must have added every pixel before that.
  u32* wt;
  u32* mr;
  u32* mg;
  u32* mb;
  // Sum of r*r + g*g + b*b, kept as a float: one white pixel adds 195,075, so a 32-bit integer
  // would overflow after about 22,000 of them.
  f32* m2;
};
WuWork* s_pWork = nullptr;

constexpr u32 Ind(u32 r, u32 g, u32 b) { return (r * kSide + g) * kSide + b; }

void FreeWork() {
  if (!s_pWork) return;
  MemFree(s_pWork->wt);
  MemFree(s_pWork->mr);
  MemFree(s_pWork->mg);
  MemFree(s_pWork->mb);
  MemFree(s_pWork->m2);
  MemFree(s_pWork);
  // Clearing the pointer makes a second call do nothing and makes WU_setdata and WU_shutdown
  // return early.
  s_pWork = nullptr;
}

// Cumulative moments over the grid (cell 0 of each axis stays 0).
void Moments(WuWork& w) {
  // For the current r, area[b] sums the cells seen so far with green up to g and blue up to b. It
  // restarts for each r because the earlier layers come in through i2.
  s64 area[kSide], areaR[kSide], areaG[kSide], areaB[kSide];
  f32 area2[kSide];
  for (u32 r = 1; r < kSide; ++r) {
    for (u32 i = 0; i < kSide; ++i) area[i] = areaR[i] = areaG[i] = areaB[i] = 0, area2[i] = 0.0f;
    for (u32 g = 1; g < kSide; ++g) {
      s64 line = 0, lineR = 0, lineG = 0, lineB = 0;
      f32 line2 = 0.0f;
      for (u32 b = 1; b < kSide; ++b) {
        // i2 is the same cell one red layer down. That layer already holds totals while i1 still
        // holds its plain value, which is why the tables can be converted in place in this loop
        // order.
        const u32 i1 = Ind(r, g, b), i2 = i1 - kSide * kSide;
        line += w.wt[i1];
        lineR += w.mr[i1];
        lineG += w.mg[i1];
        lineB += w.mb[i1];
        line2 += w.m2[i1];
        area[b] += line;
        areaR[b] += lineR;
        areaG[b] += lineG;
        areaB[b] += lineB;
        area2[b] += line2;
        w.wt[i1] = u32(w.wt[i2] + area[b]);
        w.mr[i1] = u32(w.mr[i2] + areaR[b]);
        w.mg[i1] = u32(w.mg[i2] + areaG[b]);
        w.mb[i1] = u32(w.mb[i2] + areaB[b]);
        w.m2[i1] = w.m2[i2] + area2[b];
      }
    }
  }
}

template <class T>
s64 Vol(const WUBOX& c, const T* m) {
  // Sums a box from its eight corners by inclusion and exclusion. Lower bounds are exclusive and
  // upper ones inclusive: r0 = 0, r1 = 20 covers red indices 1 to 20. Each corner is widened to
  // s64 because partial differences can go below zero.
  return s64(m[Ind(c.r1, c.g1, c.b1)]) - s64(m[Ind(c.r1, c.g1, c.b0)]) - s64(m[Ind(c.r1, c.g0, c.b1)]) +
         s64(m[Ind(c.r1, c.g0, c.b0)]) - s64(m[Ind(c.r0, c.g1, c.b1)]) + s64(m[Ind(c.r0, c.g1, c.b0)]) +
         s64(m[Ind(c.r0, c.g0, c.b1)]) - s64(m[Ind(c.r0, c.g0, c.b0)]);
}
f32 VolF(const WUBOX& c, const f32* m) {
  return m[Ind(c.r1, c.g1, c.b1)] - m[Ind(c.r1, c.g1, c.b0)] - m[Ind(c.r1, c.g0, c.b1)] + m[Ind(c.r1, c.g0, c.b0)] -
         m[Ind(c.r0, c.g1, c.b1)] + m[Ind(c.r0, c.g1, c.b0)] + m[Ind(c.r0, c.g0, c.b1)] - m[Ind(c.r0, c.g0, c.b0)];
}

enum { kRed = 0, kGreen = 1, kBlue = 2 };

// The part of Vol that uses only the lower bound along dir. It doesn't depend on the cut position,
// so Maximize computes it once per axis. Bottom plus Top at pos equals the Vol of the box with its
// upper bound moved to pos.
s64 Bottom(const WUBOX& c, int dir, const u32* m) {
  switch (dir) {
    case kRed:
      return -s64(m[Ind(c.r0, c.g1, c.b1)]) + m[Ind(c.r0, c.g1, c.b0)] + m[Ind(c.r0, c.g0, c.b1)] -
             m[Ind(c.r0, c.g0, c.b0)];
    case kGreen:
      return -s64(m[Ind(c.r1, c.g0, c.b1)]) + m[Ind(c.r1, c.g0, c.b0)] + m[Ind(c.r0, c.g0, c.b1)] -
             m[Ind(c.r0, c.g0, c.b0)];
    default:
      return -s64(m[Ind(c.r1, c.g1, c.b0)]) + m[Ind(c.r1, c.g0, c.b0)] + m[Ind(c.r0, c.g1, c.b0)] -
             m[Ind(c.r0, c.g0, c.b0)];
  }
}
s64 Top(const WUBOX& c, int dir, s32 pos, const u32* m) {
  const u32 p = u32(pos);
  switch (dir) {
    case kRed:
      return s64(m[Ind(p, c.g1, c.b1)]) - m[Ind(p, c.g1, c.b0)] - m[Ind(p, c.g0, c.b1)] + m[Ind(p, c.g0, c.b0)];
    case kGreen:
      return s64(m[Ind(c.r1, p, c.b1)]) - m[Ind(c.r1, p, c.b0)] - m[Ind(c.r0, p, c.b1)] + m[Ind(c.r0, p, c.b0)];
    default:
      return s64(m[Ind(c.r1, c.g1, p)]) - m[Ind(c.r1, c.g0, p)] - m[Ind(c.r0, c.g1, p)] + m[Ind(c.r0, c.g0, p)];
  }
}

// Sum of squared distances from the box's mean colour. Two pixels with red 10 and 20 and no green
// or blue give 500 - 30 * 30 / 2 = 50, which is 25 + 25. The box must hold pixels, since the count
// is the divisor; boxes from a successful Cut do.
f32 Var(const WuWork& w, const WUBOX& c) {
  const f32 dr = f32(Vol(c, w.mr)), dg = f32(Vol(c, w.mg)), db = f32(Vol(c, w.mb));
  const f32 xx = VolF(c, w.m2);
  return xx - (dr * dr + dg * dg + db * db) / f32(Vol(c, w.wt));
}

// The squared-colour total of the two halves is the same wherever the cut falls, so the least
// variance is found by maximising |sum|^2 / count over both halves. *cut stays -1 when no position
// scores above 0.
f32 Maximize(const WuWork& w, const WUBOX& c, int dir, s32 first, s32 last, s32* cut, s64 wholeR, s64 wholeG,
             s64 wholeB, s64 wholeW) {
  const s64 baseR = Bottom(c, dir, w.mr), baseG = Bottom(c, dir, w.mg), baseB = Bottom(c, dir, w.mb),
            baseW = Bottom(c, dir, w.wt);
  f32 max = 0.0f;
  *cut = -1;
  for (s32 i = first; i < last; ++i) {
    s64 halfR = baseR + Top(c, dir, i, w.mr), halfG = baseG + Top(c, dir, i, w.mg),
        halfB = baseB + Top(c, dir, i, w.mb), halfW = baseW + Top(c, dir, i, w.wt);
    // Skipping an empty half here, and the other one below, avoids a division by zero and ensures
    // that both boxes of an accepted cut contain pixels.
    if (halfW == 0) continue;
    f32 temp = (f32(halfR) * f32(halfR) + f32(halfG) * f32(halfG) + f32(halfB) * f32(halfB)) / f32(halfW);
    halfR = wholeR - halfR;
    halfG = wholeG - halfG;
    halfB = wholeB - halfB;
    halfW = wholeW - halfW;
    if (halfW == 0) continue;
    temp += (f32(halfR) * f32(halfR) + f32(halfG) * f32(halfG) + f32(halfB) * f32(halfB)) / f32(halfW);
    // The strict comparison keeps the lowest position among equal scores.
    if (temp > max) {
      max = temp;
      *cut = i;
    }
  }
  return max;
}

bool Cut(const WuWork& w, WUBOX& a, WUBOX& b) {
  const s64 wr = Vol(a, w.mr), wg = Vol(a, w.mg), wb = Vol(a, w.mb), ww = Vol(a, w.wt);
  s32 cutR, cutG, cutB;
  // Starting at r0 + 1 and stopping before r1 leaves at least one layer on each side. A box one
  // layer thick has no candidates on that axis.
  const f32 maxR = Maximize(w, a, kRed, a.r0 + 1, a.r1, &cutR, wr, wg, wb, ww);
  const f32 maxG = Maximize(w, a, kGreen, a.g0 + 1, a.g1, &cutG, wr, wg, wb, ww);
  const f32 maxB = Maximize(w, a, kBlue, a.b0 + 1, a.b1, &cutB, wr, wg, wb, ww);
  int dir;
  // Ties go to red, so a box that cannot be cut on any axis lands here with all scores 0 and cutR
  // at -1. Green or blue is reached only with a score above 0, so its cut position is valid. On
  // failure neither box has been changed.
  if (maxR >= maxG && maxR >= maxB) {
    dir = kRed;
    if (cutR < 0) return false;
  } else if (maxG >= maxR && maxG >= maxB) {
    dir = kGreen;
  } else {
    dir = kBlue;
  }
  b.r1 = a.r1;
  b.g1 = a.g1;
  b.b1 = a.b1;
  switch (dir) {
    case kRed:
      // The cut is a's inclusive upper bound and b's exclusive lower bound, so no cell is lost or
      // shared. Cutting the full cube at red 20 gives volumes of 81,920 and 180,224, together
      // 262,144.
      b.r0 = a.r1 = cutR;
      b.g0 = a.g0;
      b.b0 = a.b0;
      break;
    case kGreen:
      b.g0 = a.g1 = cutG;
      b.r0 = a.r0;
      b.b0 = a.b0;
      break;
    default:
      b.b0 = a.b1 = cutB;
      b.r0 = a.r0;
      b.g0 = a.g0;
      break;
  }
  a.vol = (a.r1 - a.r0) * (a.g1 - a.g0) * (a.b1 - a.b0);
  b.vol = (b.r1 - b.r0) * (b.g1 - b.g0) * (b.b1 - b.b0);
  return true;
}

// Squares of -256..255, built by the remap for the nearest-colour search.
u32 s_aSquares[512];
bool s_bSquares = false;
bool s_bHaveLast = false;
u32 s_uLastPixel = 0, s_uLastIndex = 0;
}  // namespace

bool WU_init() {
  // Drops the histogram of an earlier run that never reached WU_shutdown.
  FreeWork();
  auto* w = static_cast<WuWork*>(MemAllocMem(sizeof(WuWork), 0, 0));
  if (!w) return false;
  *w = {};
  // Published before the tables are allocated, so that FreeWork can release those obtained if a
  // later one fails.
  s_pWork = w;
  w->wt = static_cast<u32*>(MemAllocMem(kWuTableBytes, MEM_FLAG_ALIGN32, 0));
  w->mr = static_cast<u32*>(MemAllocMem(kWuTableBytes, MEM_FLAG_ALIGN32, 0));
  w->mg = static_cast<u32*>(MemAllocMem(kWuTableBytes, MEM_FLAG_ALIGN32, 0));
  w->mb = static_cast<u32*>(MemAllocMem(kWuTableBytes, MEM_FLAG_ALIGN32, 0));
  w->m2 = static_cast<f32*>(MemAllocMem(kWuTableBytes, MEM_FLAG_ALIGN32, 0));
  if (!w->wt || !w->mr || !w->mg || !w->mb || !w->m2) {
    FreeWork();
    return false;
  }
  // WU_setdata adds onto these values, and the index 0 layers are never written afterwards, so
  // both depend on this clearing.
  std::memset(w->wt, 0, kWuTableBytes);
  std::memset(w->mr, 0, kWuTableBytes);
  std::memset(w->mg, 0, kWuTableBytes);
  std::memset(w->mb, 0, kWuTableBytes);
  std::memset(w->m2, 0, kWuTableBytes);
  return true;
}

void WU_setdata(const void* pixels, u32 stride, u32 width, u32 height) {
  if (!s_pWork || !pixels) return;
  WuWork& w = *s_pWork;
  const u8* row = static_cast<const u8*>(pixels);
  for (u32 y = 0; y < height; ++y, row += stride) {
    const u8* p = row;
    for (u32 x = 0; x < width; ++x, p += 4) {
      const u32 r = p[1], g = p[2], b = p[3];
      // Two low bits are dropped and 1 is added to skip the empty layer: 200, 100, 50 goes to cell
      // 51, 26, 13. The sums below use the full 8-bit values, so the palette averages keep their
      // precision.
      const u32 i = Ind((r >> 2) + 1, (g >> 2) + 1, (b >> 2) + 1);
      w.wt[i] += 1;
      w.mr[i] += r;
      w.mg[i] += g;
      w.mb[i] += b;
      w.m2[i] += f32(r * r + g * g + b * b);
    }
  }
}

u32* WU_shutdown(s32 K, WuInverseTable_t** inverse, s32* count, s32 alpha) {
  // Cleared first, so each early return leaves the caller with a null table and a count of 0.
  if (inverse) *inverse = nullptr;
  if (count) *count = 0;
  if (!s_pWork) return nullptr;
  if (K < 1) K = 1;
  WuWork& w = *s_pWork;
  Moments(w);
  WUBOX* cube = static_cast<WUBOX*>(MemAllocMem(sizeof(WUBOX) * u32(K), 0, 0));
  f32* vv = static_cast<f32*>(MemAllocMem(sizeof(f32) * u32(K), 0, 0));
  u32* palette = static_cast<u32*>(MemAllocMem(sizeof(u32) * u32(K), 0, 0));
  WuInverseTable_t* inv = inverse ? static_cast<WuInverseTable_t*>(MemAllocMem(sizeof(WuInverseTable_t), 0, 0))
                                  : nullptr;
  if (!cube || !vv || !palette || (inverse && !inv)) {
    MemFree(cube);
    MemFree(vv);
    MemFree(palette);
    MemFree(inv);
    FreeWork();
    return nullptr;
  }
  std::memset(cube, 0, sizeof(WUBOX) * u32(K));
  std::memset(vv, 0, sizeof(f32) * u32(K));
  cube[0] = {0, 64, 0, 64, 0, 64, 64 * 64 * 64};
  s32 made = K;
  s32 next = 0;
  for (s32 i = 1; i < K; ++i) {
    if (Cut(w, cube[next], cube[i])) {
      // A single cell cannot be split, so it gets 0 and is never picked for cutting.
      vv[next] = cube[next].vol > 1 ? Var(w, cube[next]) : 0.0f;
      vv[i] = cube[i].vol > 1 ? Var(w, cube[i]) : 0.0f;
    } else {
      // The uncuttable box is retired with variance 0, and stepping i back lets the next round
      // reuse the slot that was not filled.
      vv[next] = 0.0f;
      --i;
    }
    // The next box to cut is the one with the largest variance. When none is above 0, the loop
    // ends early with i + 1 colours.
    next = 0;
    f32 temp = vv[0];
    for (s32 k = 1; k <= i; ++k)
      if (vv[k] > temp) {
        temp = vv[k];
        next = k;
      }
    if (temp <= 0.0f) {
      made = i + 1;
      break;
    }
  }
  for (s32 k = 0; k < K; ++k) palette[k] = 0;
  for (s32 k = 0; k < made; ++k) {
    const s64 weight = Vol(cube[k], w.wt);
    // With no pixels added the only box is empty; its entry stays 0 instead of dividing by zero.
    if (!weight) continue;
    const u32 r = u32(Vol(cube[k], w.mr) / weight), g = u32(Vol(cube[k], w.mg) / weight),
              b = u32(Vol(cube[k], w.mb) / weight);
    palette[k] = (u32(alpha) << 24) | (r << 16) | (g << 8) | b;
  }
  if (inv) {
    inv->size = sizeof(WuInverseTable_t);
    inv->flag = 0;
    inv->redBits = inv->greenBits = inv->blueBits = 6;
    std::memset(inv->table, 0, sizeof(inv->table));
    for (s32 k = 0; k < made; ++k) {
      const WUBOX& c = cube[k];
      // Table indices run from 0 to 63, one below the histogram's, so the exclusive lower bound
      // becomes an inclusive one here.
      for (s32 r = c.r0; r < c.r1; ++r)
        for (s32 g = c.g0; g < c.g1; ++g)
          for (s32 b = c.b0; b < c.b1; ++b) inv->table[(r << 12) + (g << 6) + b] = u8(k);
    }
    *inverse = inv;
  }
  if (count) *count = made;
  MemFree(cube);
  MemFree(vv);
  FreeWork();
  return palette;
}

// Needed before searching a different palette, because the remembered index belongs to the
// previous one.
void CREMAP_reset() { s_bHaveLast = false; }

u32 CREMAP_findcolour(const u32* palette, u32 pixel, u32 K) {
  if (!K || !palette) return 0;
  if (!s_bSquares) {
    for (s32 i = 0; i < 512; ++i) s_aSquares[i] = u32((i - 256) * (i - 256));
    s_bSquares = true;
  }
  if (s_bHaveLast && pixel == s_uLastPixel) return s_uLastIndex;
  // Above the largest possible distance, 4 * 255 * 255 = 260,100, so the first entry always
  // replaces it.
  u32 best = 1000000, index = 0;
  for (u32 k = 0; k < K; ++k) {
    const u32 c = palette[k];
    u32 d = 0;
    // Alpha counts as much as the colour channels. The offset of 256 makes negative differences
    // valid indices: 0x10 against 0x12 reads entry 254, which holds 4.
    for (u32 sh = 0; sh < 32; sh += 8) d += s_aSquares[256 + s32((c >> sh) & 0xFF) - s32((pixel >> sh) & 0xFF)];
    if (d < best) {
      best = d;
      index = k;
    }
  }
  // Remembered by the colour it gave, as the search's one-entry memory.
  s_bHaveLast = true;
  s_uLastPixel = palette[index];
  s_uLastIndex = index;
  return index;
}

void CRAPI_remap(void* dst8, const u32* palette, const void* src, u16 K, u32 dstStride, s32 width, s32 height,
                 const WuInverseTable_t* inverse) {
  if (!dst8 || !src || width <= 0 || height <= 0) return;
  CREMAP_reset();
  for (s32 i = 0; i < 512; ++i) s_aSquares[i] = u32((i - 256) * (i - 256));
  s_bSquares = true;
  u32 sr = 2, sg = 2, sb = 2, shiftR = 12, shiftG = 6;
  if (inverse) {
    sr = 8 - inverse->redBits;
    sg = 8 - inverse->greenBits;
    sb = 8 - inverse->blueBits;
    shiftR = 2u * inverse->redBits;
    shiftG = inverse->greenBits;
  }
  for (s32 y = 0; y < height; ++y) {
    if (!(y & 63)) MusicProcess();
    const u8* s = static_cast<const u8*>(src) + size_t(width) * 4 * size_t(y);
    u8* d = static_cast<u8*>(dst8) + size_t(dstStride) * size_t(y);
    for (s32 x = 0; x < width; ++x, s += 4) {
      if (inverse) {
        // With 6 bits per channel, 200, 100, 50 becomes (50 << 12) + (25 << 6) + 12 = 206,412. The
        // alpha byte plays no part on this path.
        const u32 cell = ((u32(s[1]) >> sr) << shiftR) + ((u32(s[2]) >> sg) << shiftG) + (u32(s[3]) >> sb);
        d[x] = cell < sizeof(inverse->table) ? inverse->table[cell] : 0;
      } else {
        // Built byte by byte to match the palette's 0xAARRGGBB layout whatever the machine's byte
        // order.
        const u32 pixel = (u32(s[0]) << 24) | (u32(s[1]) << 16) | (u32(s[2]) << 8) | s[3];
        d[x] = u8(CREMAP_findcolour(palette, pixel, K));
      }
    }
  }
}

void CustomCarColHSVtoRGB(u32 h, u32 s, u32 v, s32 out[3]) {
  // Scales hue 0..255 to just under 360 degrees, and saturation and value to 0..1.
  const f32 H = f32(h) * 1.4113727f, S = f32(s) * 0.003921569f, V = f32(v) * 0.003921569f;
  f32 r, g, b;
  if (!(S > 0.0f)) {
    r = g = b = V;
  } else {
    const f32 h6 = H * 0.016666668f;
    // Picks one of six 60-degree sectors, with f the position inside it. Hue 85 is about 120
    // degrees: sector 1 with f near 1, so at full saturation q is almost 0 and the result is
    // green.
    const s32 i = s32(std::floor(h6));
    const f32 f = h6 - f32(i);
    const f32 p = V * (1.0f - S), q = V * (1.0f - S * f), t = V * (1.0f - S * (1.0f - f));
    switch (i) {
      case 0: r = V, g = t, b = p; break;
      case 1: r = q, g = V, b = p; break;
      case 2: r = p, g = V, b = t; break;
      case 3: r = p, g = q, b = V; break;
      case 4: r = t, g = p, b = V; break;
      default: r = V, g = p, b = q; break;
    }
  }
  out[0] = s32(r * 255.0f);
  out[1] = s32(g * 255.0f);
  out[2] = s32(b * 255.0f);
}

void CustomCarColRGBtoHSV(u32 r, u32 g, u32 b, s32 out[3]) {
  const f32 R = f32(r), G = f32(g), B = f32(b);
  const f32 mx = R > G ? (R > B ? R : B) : (G > B ? G : B);
  const f32 mn = R < G ? (R < B ? R : B) : (G < B ? G : B);
  const f32 d = mx - mn;
  f32 S = 0.0f, H = 0.0f;
  // A grey has no hue (the division by its zero spread would give none).
  if (mx != 0.0f && d != 0.0f) {
    S = d / mx;
    // The largest channel sets the base sector, 0, 2 or 4, and the other two the offset from it.
    // Pure blue gives 4, then 240 degrees, and a slider hue of 170.
    if (R == mx)
      H = (G - B) / d;
    else if (G == mx)
      H = (B - R) / d + 2.0f;
    else
      H = (R - G) / d + 4.0f;
    H *= 60.0f;
    // Red with more blue than green comes out negative: 255, 0, 128 gives about -30, which wraps
    // to 330.
    if (H < 0.0f) H += 360.0f;
    if (!(H >= 0.0f && H <= 360.0f)) H = 0.0f;
  }
  const f32 h = H * 0.7097222f;
  s32 hi = s32(h);
  // Hue is rounded to the nearest step, while saturation and value are truncated.
  if (h - f32(hi) >= 0.5f) ++hi;
  out[0] = hi;
  out[1] = s32(S * 255.0f);
  out[2] = s32(mx);
}
