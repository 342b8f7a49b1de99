// Frame-buffer copies: the display copy into the 4:2:2 external buffer, the
// texture copy, and depth peeks.
#include <cstring>
#include <vector>

#include "../os_local.h"
#include "gx_local.h"

using namespace plat::gx;
using namespace plat::gx::internal;

void GXSetPixelFmt(GXPixelFmt pixFmt, GXZFmt16 zFmt) {
  Gate();
  GX_NOTE("GXSetPixelFmt %u %u", pixFmt, zFmt);
  S().frag.pixelFmt = u8(pixFmt);
  S().frag.zFmt = u8(zFmt);
}

void GXSetCopyClear(GXColor c, u32 z) {
  Gate();
  GX_NOTE("GXSetCopyClear %02x%02x%02x%02x %06x", c.r, c.g, c.b, c.a, z);
  S().copyClearColor = c;
  S().copyClearZ = z & 0xFFFFFF;
}

void GXSetCopyFilter(GXBool aa, const u8 samplePattern[12][2], GXBool vf, const u8 vfilter[7]) {
  Gate();
  GX_NOTE("GXSetCopyFilter %u %u", aa, vf);
  (void)samplePattern;
  State& s = S();
  s.copyVf = vf && vfilter ? 1 : 0;
  if (s.copyVf) std::memcpy(s.vfilter, vfilter, 7);
}

void GXSetDispCopySrc(u16 left, u16 top, u16 wd, u16 ht) {
  Gate();
  GX_NOTE("GXSetDispCopySrc %u %u %u %u", left, top, wd, ht);
  u16* r = S().dispSrc;
  r[0] = left, r[1] = top, r[2] = wd, r[3] = ht;
}
void GXSetDispCopyDst(u16 wd, u16 ht) {
  Gate();
  GX_NOTE("GXSetDispCopyDst %u %u", wd, ht);
  S().dispDstW = wd;
  S().dispDstH = ht;
}

f32 GXGetYScaleFactor(u16 efbHeight, u16 xfbHeight) { return efbHeight ? f32(xfbHeight) / f32(efbHeight) : 1.0f; }
u16 GXGetNumXfbLines(u16 efbHeight, f32 yscale) {
  if (!(yscale > 0)) return efbHeight;
  f32 lines = f32(efbHeight) * yscale;
  return u16(lines + 0.5f);
}
u32 GXSetDispCopyYScale(f32 yscale) {
  Gate();
  GX_NOTE("GXSetDispCopyYScale %g", yscale);
  S().dispYScale = yscale > 0 ? yscale : 1.0f;
  return GXGetNumXfbLines(S().dispSrc[3], S().dispYScale);
}
void GXSetDispCopyGamma(GXGamma gamma) {
  Gate();
  GX_NOTE("GXSetDispCopyGamma %u", gamma);
}

namespace {

void ClearRect(const u16 src[4]) {
  State& s = S();
  u32 rect[4] = {src[0], src[1], src[2], src[3]};
  GetBackend()->Clear(rect, s.copyClearColor, s.copyClearZ, s.frag.colorUpdate, s.frag.alphaUpdate, s.frag.zUpdate);
}

// Source rectangle inside the embedded buffer, or false when empty. With
// read false only the size is worked out (a copy to an empty destination,
// the frame driver's depth clear, uses no texel of it). The buffer is kept
// between copies: a display copy runs every frame, and a fresh zeroed
// megabyte each time costs more than the copy itself.
bool ReadSource(const u16 src[4], std::vector<u8>& rgba, u32& w, u32& h, bool read = true) {
  u32 x0 = src[0], y0 = src[1];
  w = src[2], h = src[3];
  if (x0 >= kEfbWidth || y0 >= kEfbHeight || !w || !h) return false;
  if (x0 + w > kEfbWidth) w = kEfbWidth - x0;
  if (y0 + h > kEfbHeight) h = kEfbHeight - y0;
  if (!read) return true;
  if (rgba.size() < size_t(w) * h * 4) rgba.resize(size_t(w) * h * 4);
  u32 rect[4] = {x0, y0, w, h};
  GetBackend()->ReadColor(rect, rgba.data());
  return true;
}

// Scratch of the copies, per thread (a retrace handler may copy too).
std::vector<u8>& Scratch() {
  thread_local std::vector<u8> rgba;
  return rgba;
}
std::vector<u8>& LineScratch() {
  thread_local std::vector<u8> line;
  return line;
}

// The source rows of a display copy, one pointer a row. Where the back end
// knows each row to be one colour (a headless frame: cleared, nothing drawn)
// a run of like rows shares one row made from that colour, so the copy's test
// for a repeated line is a pointer compare and nothing is read; else the
// rectangle is read whole.
void ReadRows(const u16 src[4], u32 w, u32 h, std::vector<u8>& rgba, std::vector<const u8*>& rows) {
  thread_local std::vector<u8> flat;
  if (rgba.size() < size_t(w) * h * 4) rgba.resize(size_t(w) * h * 4);
  if (flat.size() < size_t(h) * 4) flat.resize(size_t(h) * 4);
  rows.resize(h);
  u32 rect[4] = {src[0], src[1], w, h};
  if (GetBackend()->UniformRows(rect, flat.data())) {
    u32 made = 0;
    for (u32 y = 0; y < h; ++y) {
      const u8* px = &flat[size_t(y) * 4];
      if (y && std::memcmp(px, px - 4, 4) == 0) {
        rows[y] = rows[y - 1];
        continue;
      }
      u8* r = &rgba[size_t(made++) * w * 4];
      for (u32 x = 0; x < w; ++x) std::memcpy(r + size_t(x) * 4, px, 4);
      rows[y] = r;
    }
    return;
  }
  GetBackend()->ReadColor(rect, rgba.data());
  for (u32 y = 0; y < h; ++y) rows[y] = &rgba[size_t(y) * w * 4];
}

inline u8 Clamp8(s32 v) { return u8(v < 0 ? 0 : (v > 255 ? 255 : v)); }

bool g_copiesUnseen = false;

}  // namespace

namespace plat::gx {
void SetCopiesUnseen(bool unseen) { g_copiesUnseen = unseen; }
bool CopiesUnseen() { return g_copiesUnseen && GetBackend() == &DefaultRecorder(); }
}  // namespace plat::gx

void GXCopyDisp(void* dest, GXBool clear) {
  Gate();
  plat::HostAllocScope host;
  GX_NOTE("GXCopyDisp %08x %u", u32(reinterpret_cast<uintptr_t>(dest)), clear);
  State& s = S();
  std::vector<u8>& rgba = Scratch();
  thread_local std::vector<const u8*> rows;
  u32 w, h;
  const bool unseen = plat::gx::CopiesUnseen();
  if (ReadSource(s.dispSrc, rgba, w, h, false)) {
    if (s.dispDstW != 0 && !unseen) ReadRows(s.dispSrc, w, h, rgba, rows);
    u32 lines = GXGetNumXfbLines(u16(h), s.dispYScale);
    if (s.dispDstH && lines > s.dispDstH) lines = s.dispDstH;
    u32 stride = u32(s.dispDstW) * 2;
    u32 pairs = (w < s.dispDstW ? w : s.dispDstW) / 2;
    u8* out = static_cast<u8*>(dest);
    if (!lines || !stride || !InMap(out, stride * lines)) {
      ++s.stats.refusedFetches;
    } else if (unseen) {
      plat::internal::ViFrameWritten(dest);
    } else {
      // Vertical filter: the taps weigh the line above, the line and the line
      // below (taps 0-1, 2-4, 5-6), out of 64.
      u32 wAbove = s.copyVf ? s.vfilter[0] + s.vfilter[1] : 0;
      u32 wMid = s.copyVf ? s.vfilter[2] + s.vfilter[3] + s.vfilter[4] : 64;
      u32 wBelow = s.copyVf ? s.vfilter[5] + s.vfilter[6] : 0;
      // Taps of 0, 64 and 0 give every line unchanged.
      const bool plain = wAbove == 0 && wMid == 64 && wBelow == 0;
      std::vector<u8>& line = LineScratch();
      if (line.size() < size_t(w) * 3) line.resize(size_t(w) * 3);
      const size_t rowBytes = size_t(w) * 4;
      auto same = [rowBytes](const u8* p, const u8* q) { return p == q || std::memcmp(p, q, rowBytes) == 0; };
      const u8* last[3] = {nullptr, nullptr, nullptr};
      for (u32 y = 0; y < lines; ++y) {
        u32 ys = u32(f32(y) / s.dispYScale);
        if (ys >= h) ys = h - 1;
        const u8* above = rows[ys ? ys - 1 : 0];
        const u8* mid = rows[ys];
        const u8* below = rows[ys + 1 < h ? ys + 1 : ys];
        u8* o = out + size_t(y) * stride;
        // A line whose source lines match the last one's (a cleared screen,
        // a flat band) repeats its output.
        if (last[1] && same(mid, last[1]) && (plain || (same(above, last[0]) && same(below, last[2])))) {
          std::memcpy(o, o - stride, size_t(pairs) * 4);
          continue;
        }
        last[0] = above, last[1] = mid, last[2] = below;
        if (plain) {
          for (u32 x = 0; x < w; ++x)
            for (u32 k = 0; k < 3; ++k) line[x * 3 + k] = mid[x * 4 + k];
        } else {
          for (u32 x = 0; x < w; ++x)
            for (u32 k = 0; k < 3; ++k) {
              u32 v = (above[x * 4 + k] * wAbove + mid[x * 4 + k] * wMid + below[x * 4 + k] * wBelow + 32) >> 6;
              line[x * 3 + k] = u8(v > 255 ? 255 : v);
            }
        }
        for (u32 p = 0; p < pairs; ++p) {
          const u8* a = &line[p * 6];
          const u8* b = a + 3;
          s32 y0 = 16 + ((66 * a[0] + 129 * a[1] + 25 * a[2] + 128) >> 8);
          s32 y1 = 16 + ((66 * b[0] + 129 * b[1] + 25 * b[2] + 128) >> 8);
          s32 r = (a[0] + b[0] + 1) / 2, g = (a[1] + b[1] + 1) / 2, bl = (a[2] + b[2] + 1) / 2;
          s32 cb = 128 + ((-38 * r - 74 * g + 112 * bl + 128) >> 8);
          s32 cr = 128 + ((112 * r - 94 * g - 18 * bl + 128) >> 8);
          o[p * 4 + 0] = Clamp8(y0);
          o[p * 4 + 1] = Clamp8(cb);
          o[p * 4 + 2] = Clamp8(y1);
          o[p * 4 + 3] = Clamp8(cr);
        }
      }
      plat::internal::ViFrameWritten(dest);
    }
  }
  if (clear) ClearRect(s.dispSrc);
}

void GXSetTexCopySrc(u16 left, u16 top, u16 wd, u16 ht) {
  Gate();
  GX_NOTE("GXSetTexCopySrc %u %u %u %u", left, top, wd, ht);
  u16* r = S().texSrc;
  r[0] = left, r[1] = top, r[2] = wd, r[3] = ht;
}
void GXSetTexCopyDst(u16 wd, u16 ht, u32 format, GXBool mipmap) {
  Gate();
  GX_NOTE("GXSetTexCopyDst %u %u %u %u", wd, ht, format, mipmap);
  State& s = S();
  s.texDstW = wd;
  s.texDstH = ht;
  s.texDstFmt = format;
  s.texDstMip = mipmap ? 1 : 0;
}

namespace {

// A texture copy of a source whose rows are each one colour (a headless
// frame): every tile row repeats one tile, so the copy writes tiles, not
// texels. Texels past the destination's size in a tile stay 0. False when
// the back end cannot say the rows are flat.
bool CopyTexFlatRows(u8* out, u32 w, u32 h) {
  State& s = S();
  thread_local std::vector<u8> flat;
  if (flat.size() < size_t(h) * 4) flat.resize(size_t(h) * 4);
  u32 rect[4] = {s.texSrc[0], s.texSrc[1], w, h};
  if (!GetBackend()->UniformRows(rect, flat.data())) return false;
  const u32 dw = s.texDstW, dh = s.texDstH;
  const u32 tilesX = (dw + 3) / 4, tilesY = (dh + 3) / 4;
  for (u32 ty = 0; ty < tilesY; ++ty) {
    u8 full[64] = {}, last[64] = {};
    for (u32 r = 0; r < 4; ++r) {
      const u32 y = ty * 4 + r;
      if (y >= dh) continue;
      u8 px[4];
      if (s.texDstMip) {
        const u32 y0 = y * 2 < h ? y * 2 : h - 1, y1 = y * 2 + 1 < h ? y * 2 + 1 : h - 1;
        for (u32 k = 0; k < 4; ++k) px[k] = u8((2u * flat[y0 * 4 + k] + 2u * flat[y1 * 4 + k] + 2) / 4);
      } else {
        std::memcpy(px, &flat[size_t(y < h ? y : h - 1) * 4], 4);
      }
      for (u32 c = 0; c < 4; ++c) {
        const u32 i = r * 4 + c;
        for (u8* tile : {full, last}) {
          if (tile == last && (tilesX - 1) * 4 + c >= dw) continue;
          tile[i * 2] = px[3];
          tile[i * 2 + 1] = px[0];
          tile[32 + i * 2] = px[1];
          tile[32 + i * 2 + 1] = px[2];
        }
      }
    }
    u8* row = out + size_t(ty) * tilesX * 64;
    for (u32 tx = 0; tx + 1 < tilesX; ++tx) std::memcpy(row + size_t(tx) * 64, full, 64);
    std::memcpy(row + size_t(tilesX - 1) * 64, last, 64);
  }
  return true;
}

}  // namespace

void GXCopyTex(void* dest, GXBool clear) {
  Gate();
  plat::HostAllocScope host;
  GX_NOTE("GXCopyTex %08x %u", u32(reinterpret_cast<uintptr_t>(dest)), clear);
  State& s = S();
  std::vector<u8>& rgba = Scratch();
  u32 w, h;
  if (s.texDstFmt != GX_TF_RGBA8) {
    ++s.stats.unsupported;
  } else if (plat::gx::CopiesUnseen()) {
    // Nobody samples it: the destination keeps what it held.
  } else if (ReadSource(s.texSrc, rgba, w, h, false) && s.texDstW && s.texDstH &&
             InMap(dest, TexLevelSize(s.texDstW, s.texDstH, GX_TF_RGBA8)) &&
             CopyTexFlatRows(static_cast<u8*>(dest), w, h)) {
    InvalidateTextureRange(dest, TexLevelSize(s.texDstW, s.texDstH, GX_TF_RGBA8));
  } else if (ReadSource(s.texSrc, rgba, w, h)) {
    u32 dw = s.texDstW, dh = s.texDstH;
    u32 size = TexLevelSize(dw, dh, GX_TF_RGBA8);
    u8* out = static_cast<u8*>(dest);
    if (!size || !InMap(out, size)) {
      ++s.stats.refusedFetches;
    } else {
      std::memset(out, 0, size);
      auto texel = [&](u32 x, u32 y, u8* px) {
        if (s.texDstMip) {
          u32 sx = x * 2, sy = y * 2;
          u32 sum[4] = {0, 0, 0, 0};
          for (u32 j = 0; j < 2; ++j)
            for (u32 i = 0; i < 2; ++i) {
              u32 xx = sx + i < w ? sx + i : w - 1, yy = sy + j < h ? sy + j : h - 1;
              for (u32 k = 0; k < 4; ++k) sum[k] += rgba[(size_t(yy) * w + xx) * 4 + k];
            }
          for (u32 k = 0; k < 4; ++k) px[k] = u8((sum[k] + 2) / 4);
        } else {
          u32 xx = x < w ? x : w - 1, yy = y < h ? y : h - 1;
          std::memcpy(px, &rgba[(size_t(yy) * w + xx) * 4], 4);
        }
      };
      u32 tilesX = (dw + 3) / 4;
      for (u32 y = 0; y < dh; ++y)
        for (u32 x = 0; x < dw; ++x) {
          u8 px[4];
          texel(x, y, px);
          u8* tile = out + (size_t(y / 4) * tilesX + x / 4) * 64;
          u32 i = (y & 3) * 4 + (x & 3);
          tile[i * 2] = px[3];
          tile[i * 2 + 1] = px[0];
          tile[32 + i * 2] = px[1];
          tile[32 + i * 2 + 1] = px[2];
        }
      InvalidateTextureRange(out, size);
    }
  }
  if (clear) ClearRect(s.texSrc);
}

void GXPeekZ(u16 x, u16 y, u32* z) {
  *z = x < kEfbWidth && y < kEfbHeight ? GetBackend()->ReadZ(x, y) & 0xFFFFFF : 0xFFFFFF;
}
