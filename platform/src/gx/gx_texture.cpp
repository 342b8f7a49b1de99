// Texture and palette objects, texel decoding into RGBA8 and the decoded
// texture cache.
//
// [SECTION] objects and palettes
// [SECTION] tile layouts
// [SECTION] decoders
// [SECTION] cache
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif
#endif

#include "gx_local.h"
#include "platform/byteorder.h"

using namespace plat::gx;
using namespace plat::gx::internal;

// ---- [SECTION] objects and palettes --------------------------------------------------------------

void GXInitTexObj(GXTexObj* obj, const void* image, u16 width, u16 height, GXTexFmt format, GXTexWrapMode wrapS,
                  GXTexWrapMode wrapT, GXBool mipmap) {
  *obj = GXTexObj{};
  // Only the pointer is kept. The texels are read when the texture is resolved, so the image has
  // to stay in place until then. The reset above clears the palette, bias and clamp settings of a
  // reused object.
  obj->image = image;
  obj->width = width;
  obj->height = height;
  obj->format = format;
  obj->wrapS = u8(wrapS);
  obj->wrapT = u8(wrapT);
  obj->mipmap = mipmap ? 1 : 0;
  obj->minFilter = mipmap ? GX_LIN_MIP_LIN : GX_LINEAR;
  obj->magFilter = GX_LINEAR;
  // LevelCount turns 10 into at most 11 levels, which is enough to take a side of 1024 down to 1.
  obj->maxLod = mipmap ? 10.0f : 0.0f;
  obj->edgeLod = 1;
}

void GXInitTexObjCI(GXTexObj* obj, const void* image, u16 width, u16 height, GXCITexFmt format,
                    GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap, u32 tlut) {
  GXInitTexObj(obj, image, width, height, GXTexFmt(u32(format)), wrapS, wrapT, mipmap);
  // Set after GXInitTexObj, which resets the whole object and would wipe the palette name.
  obj->tlut = tlut;
}

void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt, f32 minLod, f32 maxLod, f32 lodBias,
                     GXBool biasClamp, GXBool doEdgeLod, GXAnisotropy maxAniso) {
  obj->minFilter = u8(minFilt);
  obj->magFilter = u8(magFilt);
  obj->minLod = minLod;
  obj->maxLod = maxLod;
  obj->lodBias = lodBias;
  obj->biasClamp = biasClamp;
  obj->edgeLod = doEdgeLod;
  obj->maxAniso = u8(maxAniso);
}
void GXInitTexObjData(GXTexObj* obj, const void* image) { obj->image = image; }
void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode s, GXTexWrapMode t) { obj->wrapS = u8(s), obj->wrapT = u8(t); }
void GXInitTexObjFilter(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt) {
  obj->minFilter = u8(minFilt), obj->magFilter = u8(magFilt);
}
void GXInitTexObjTlut(GXTexObj* obj, u32 tlut) { obj->tlut = tlut; }
u16 GXGetTexObjWidth(const GXTexObj* obj) { return obj->width; }
u16 GXGetTexObjHeight(const GXTexObj* obj) { return obj->height; }
u32 GXGetTexObjFmt(const GXTexObj* obj) { return obj->format; }
const void* GXGetTexObjData(const GXTexObj* obj) { return obj->image; }

void GXLoadTexObj(const GXTexObj* obj, GXTexMapID map) {
  Gate();
  GX_NOTE("GXLoadTexObj %u %08x %ux%u fmt %u tlut %u", map, u32(reinterpret_cast<uintptr_t>(obj->image)), obj->width,
          obj->height, obj->format, obj->tlut);
  State& s = S();
  if (map >= GX_MAX_TEXMAP) {
    ++s.stats.ignoredIds;
    return;
  }
  s.maps[map].loaded = true;
  // The slot takes a copy, so changing the caller's object afterwards has no effect until it is
  // loaded again.
  s.maps[map].obj = *obj;
  TexBinding& tb = s.frag.maps[map];
  // Nothing is decoded at load time. The null pointer marks the map as unresolved, and
  // ReadDrawState, for one, resolves it only if a stage reads it.
  tb.texture = nullptr;
  tb.wrapS = obj->wrapS, tb.wrapT = obj->wrapT;
  tb.minFilter = obj->minFilter, tb.magFilter = obj->magFilter;
  tb.minLod = obj->minLod, tb.maxLod = obj->maxLod, tb.lodBias = obj->lodBias;
  tb.biasClamp = obj->biasClamp, tb.edgeLod = obj->edgeLod, tb.maxAniso = obj->maxAniso;
}

void GXInitTlutObj(GXTlutObj* tlut, const void* lut, GXTlutFmt format, u16 numEntries) {
  // The entries are not read until GXLoadTlut, which copies them into a slot. After that the
  // source memory no longer matters to the loaded palette.
  tlut->lut = lut;
  tlut->format = format;
  tlut->numEntries = numEntries;
}

namespace {
u64 HashBytes(const u8* p, size_t n) {
  u64 h = 0x9E3779B97F4A7C15ull ^ n;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    u64 v;
    std::memcpy(&v, p + i, 8);
    // Multiplying by an odd constant and folding the upper half down are both reversible steps, so
    // two buffers of equal length that differ in a single word cannot end with the same hash.
    h = (h ^ v) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  // The last 0 to 7 bytes are mixed in one at a time, so no read passes the end of the buffer.
  for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}
}  // namespace

void GXLoadTlut(const GXTlutObj* tlut, u32 name) {
  Gate();
  GX_NOTE("GXLoadTlut %u %08x fmt %u n %u", name, u32(reinterpret_cast<uintptr_t>(tlut->lut)), tlut->format,
          tlut->numEntries);
  State& s = S();
  if (name >= GX_MAX_TLUT) {
    ++s.stats.ignoredIds;
    return;
  }
  TlutSlot& t = s.tluts[name];
  // A slot holds 256 entries, so longer palettes are cut.
  u32 n = tlut->numEntries > 256 ? 256 : tlut->numEntries;
  // Entries beyond the new count must be zero, because the hash covers the whole array and would
  // otherwise depend on the palette loaded before.
  std::memset(t.entries, 0, sizeof t.entries);
  t.format = tlut->format;
  t.numEntries = u16(n);
  t.loaded = true;
  const u8* src = static_cast<const u8*>(tlut->lut);
  // An unreadable palette still counts as loaded, with every entry zero. The refusal is counted
  // and the copy loop is skipped by setting n to 0.
  if (!InMap(src, n * 2)) {
    ++s.stats.refusedFetches;
    n = 0;
  }
  for (u32 i = 0; i < n; ++i) t.entries[i] = plat::be16(src + i * 2);
  // The format is part of the hash since the same 16-bit entries give other colours when read as
  // IA8 or RGB565.
  t.hash = HashBytes(reinterpret_cast<const u8*>(t.entries), sizeof t.entries) ^ t.format;
  // Any bound texture may use this palette, so all are resolved again. The new hash changes the
  // cache key, which leads to a fresh decode or to an earlier one made with the same palette.
  for (auto& m : s.frag.maps) m.texture = nullptr;
}

// ---- [SECTION] tile layouts ---------------------------------------------------------------------

namespace {

// Images are stored as whole tiles of w by h texels, bytes long each, and the decoders consume
// their source in these units.
struct TileShape {
  u8 w, h, bytes;  // 0 bytes: not decodable
};
TileShape Shape(u32 format) {
  switch (format) {
    case GX_TF_I4: case GX_TF_C4: case GX_TF_CMPR: return {8, 8, 32};
    case GX_TF_I8: case GX_TF_IA4: case GX_TF_C8: return {8, 4, 32};
    case GX_TF_IA8: case GX_TF_RGB565: case GX_TF_RGB5A3: case GX_TF_C14X2: return {4, 4, 32};
    case GX_TF_RGBA8: return {4, 4, 64};
    default: return {0, 0, 0};
  }
}

// Narrower than Shape: GX_TF_C14X2 has a tile size, so buffer sizes can be computed for it, but it
// is refused here and drawn white by Fill.
bool Decodable(u32 format) {
  switch (format) {
    case GX_TF_I4: case GX_TF_I8: case GX_TF_IA4: case GX_TF_IA8: case GX_TF_RGB565: case GX_TF_RGB5A3:
    case GX_TF_RGBA8: case GX_TF_C4: case GX_TF_C8: case GX_TF_CMPR:
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace plat::gx::internal {
u32 TexLevelSize(u32 width, u32 height, u32 format) {
  TileShape t = Shape(format);
  if (!t.bytes) return 0;
  // Partial tiles take a full tile of memory. A 10x10 CMPR image needs 2 x 2 tiles of 32 bytes,
  // 128 in all.
  return ((width + t.w - 1) / t.w) * ((height + t.h - 1) / t.h) * t.bytes;
}
}  // namespace plat::gx::internal

u32 GXGetTexBufferSize(u16 width, u16 height, u32 format, GXBool mipmap, u8 maxLod) {
  if (!mipmap) return TexLevelSize(width, height, format);
  u32 total = 0, w = width, h = height;
  // maxLod is used as a number of levels here. An 8x8 I8 image with three levels takes 64 + 32 +
  // 32 = 128 bytes, since the 4x4 and 2x2 levels each fill one tile.
  for (u32 level = 0; level < maxLod; ++level) {
    total += TexLevelSize(w, h, format);
    // The chain ends with the 1x1 level, however many levels were asked for.
    if (w == 1 && h == 1) break;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  return total;
}

// ---- [SECTION] decoders ---------------------------------------------------------------------------

namespace {

// Texels are built as one word whose bytes in memory are R, G, B, A.
inline u32 Pack(u32 r, u32 g, u32 b, u32 a) {
  if constexpr (std::endian::native == std::endian::little) return r | (g << 8) | (b << 16) | (a << 24);
  return (r << 24) | (g << 16) | (b << 8) | a;
}
// This and the next three widen a field by repeating its top bits below it, so 0 stays 0 and the
// largest value becomes 255. X5(16) is 128 | 4 = 132, and X3(5) is 160 | 20 | 2 = 182.
inline u32 X4(u32 v) { return v * 17; }
inline u32 X5(u32 v) { return (v << 3) | (v >> 2); }
inline u32 X6(u32 v) { return (v << 2) | (v >> 4); }
inline u32 X3(u32 v) { return (v << 5) | (v << 2) | (v >> 1); }

inline u32 From565(u32 v) { return Pack(X5(v >> 11), X6((v >> 5) & 63), X5(v & 31), 255); }
// Both branches are built and one chosen, so mixed texels cost no mispredictions.
inline u32 From5A3(u32 v) {
  u32 opaque = Pack(X5((v >> 10) & 31), X5((v >> 5) & 31), X5(v & 31), 255);
  u32 clear = Pack(X4((v >> 8) & 15), X4((v >> 4) & 15), X4(v & 15), X3((v >> 12) & 7));
  // The mask is all ones when bit 15 is set and zero otherwise, so exactly one of the two colours
  // survives the line below.
  u32 m = 0u - (v >> 15);
  return (opaque & m) | (clear & ~m);
}
inline u32 FromIA8(u32 v) { return Pack(v & 255, v & 255, v & 255, v >> 8); }

// The 16-bit colour formats split into one part from each byte, joined by OR:
// every expanded channel is an OR of bits that come from one byte each.
struct ByteTables {
  u32 hi565[256], lo565[256];
  u32 hi5A3[256], lo5A3[512];  // the low byte's part depends on the top bit
  ByteTables() {
    for (u32 b = 0; b < 256; ++b) {
      hi565[b] = From565(b << 8);
      // The constant alpha is taken out, leaving only what the low byte adds. Green spans both
      // bytes: for 0x07E0 the high byte gives 227 and the low byte 28, and their OR is 255.
      lo565[b] = From565(b) & ~Pack(X5(0), 0, 0, 255);
      hi5A3[b] = From5A3(b << 8);
      // The lower half serves texels with the top bit clear and the upper half those with it set.
      // What the high byte's entry already supplies is masked out.
      lo5A3[b] = From5A3(b) & ~From5A3(0);               // translucent
      lo5A3[256 + b] = From5A3(0x8000 | b) & ~From5A3(0x8000);  // opaque
    }
  }
};
const ByteTables& Tables() {
  static const ByteTables t;
  return t;
}
inline u32 Grey(u32 i, u32 a) { return Pack(i, i, i, a); }


// Decodes every tile into a small buffer, then copies its rows into the
// output, clipping the padding of edge tiles. Whole tiles may instead go
// straight to the output through full(src, out, rowBytes), or a run of n
// of them through full.Run(src, out, rowBytes, n).
struct NoFullTile {
  static constexpr bool kUsed = false;
  void operator()(const u8*, u8*, size_t) const {}
  void Run(const u8*, u8*, size_t, u32) const {}
};
// Runs as tile after tile; FullFn supplies operator() and its tile shape.
template <typename FullFn, u32 TW, u32 Bytes>
struct TileByTile {
  static constexpr bool kUsed = true;
  void Run(const u8* src, u8* o, size_t st, u32 n) const {
    // FullFn derives from this template, so the cast reaches its operator() without a virtual
    // call.
    for (u32 i = 0; i < n; ++i, src += Bytes, o += TW * 4) static_cast<const FullFn&>(*this)(src, o, st);
  }
};
template <u32 TW, u32 TH, u32 Bytes, typename TileFn, typename FullFn = NoFullTile>
void Tiles(const u8* src, u32 w, u32 h, u8* rgba, TileFn tile, FullFn full = {}) {
  u32 buf[TH][TW];
  const bool wide = VectorPaths();
  for (u32 ty = 0; ty < h; ty += TH) {
    u32 rows = h - ty < TH ? h - ty : TH;
    u32 tx = 0;
    // Only rows of full height may be written directly, since a whole tile would otherwise run
    // past the bottom of the output. With w 10 and 8-wide tiles, one tile goes this way and the
    // last two columns go through the buffer.
    if (FullFn::kUsed && wide && rows == TH && w >= TW) {
      u32 n = w / TW;
      full.Run(src, rgba + size_t(ty) * w * 4, size_t(w) * 4, n);
      src += size_t(n) * Bytes;
      tx = n * TW;
    }
    for (; tx < w; tx += TW, src += Bytes) {
      u32 cols = w - tx < TW ? w - tx : TW;
      u8* o = rgba + (size_t(ty) * w + tx) * 4;
      // Both branches do the same work, but here the copy length is a compile-time constant, which
      // lets the compiler turn memcpy into plain moves.
      if (cols == TW && rows == TH) {
        tile(src, buf);
        for (u32 y = 0; y < TH; ++y, o += size_t(w) * 4) std::memcpy(o, buf[y], TW * 4);
      } else {
        tile(src, buf);
        // Only the visible part of an edge tile is copied, while src still advances by the whole
        // tile because its padding is stored.
        for (u32 y = 0; y < rows; ++y, o += size_t(w) * 4) std::memcpy(o, buf[y], cols * 4);
      }
    }
  }
}

#if defined(__SSE2__)
// Whole 4x4 tiles of the 16-bit and 32-bit formats, eight texels per step:
// each channel is widened in 16-bit lanes, then red-green and blue-alpha
// halves interleave into RGBA8 words, one tile row per store.
inline __m128i LoadBe16x8(const u8* p) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}
// Widening by multiplication: the shifted copies of a field never overlap,
// so v * 33 >> 2 is (v << 3) | (v >> 2) for five bits, and so on.
inline __m128i X5x8(__m128i v) { return _mm_srli_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(33)), 2); }
// For six bits, 63 * 65 = 4095, and shifting right by 4 gives 255, the same as X6.
inline __m128i X6x8(__m128i v) { return _mm_srli_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(65)), 4); }
// Eight texels as channels in 16-bit lanes, interleaved into RGBA8 words:
// texels 0-3 in lo, 4-7 in hi.
inline void Interleave(__m128i r, __m128i g, __m128i b, __m128i a, __m128i& lo, __m128i& hi) {
  // Every channel must already be at most 255, or red would spill into green and blue into alpha.
  // Low byte first gives R, G, B, A in memory after the unpack.
  __m128i rg = _mm_or_si128(r, _mm_slli_epi16(g, 8));
  __m128i ba = _mm_or_si128(b, _mm_slli_epi16(a, 8));
  lo = _mm_unpacklo_epi16(rg, ba);
  hi = _mm_unpackhi_epi16(rg, ba);
}
// Two tile rows from eight texels as channels in 16-bit lanes.
inline void StoreRows(__m128i r, __m128i g, __m128i b, __m128i a, u8* row0, u8* row1) {
  __m128i lo, hi;
  Interleave(r, g, b, a, lo, hi);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(row0), lo);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(row1), hi);
}

// Eight host-order 16-bit colours as RGBA8 words.
inline void Words565(__m128i v, __m128i& lo, __m128i& hi) {
  const __m128i m5 = _mm_set1_epi16(31), m6 = _mm_set1_epi16(63), ff = _mm_set1_epi16(255);
  Interleave(X5x8(_mm_srli_epi16(v, 11)), X6x8(_mm_and_si128(_mm_srli_epi16(v, 5), m6)), X5x8(_mm_and_si128(v, m5)),
             ff, lo, hi);
}
// Eight RGB5A3 texels as loaded from memory (each 16-bit lane holds the
// big-endian value's bytes swapped: the high byte in bits 0-7). Both
// branches are built from fixed fields and the top bit picks per lane.
inline void Words5A3Raw(__m128i v, __m128i& lo, __m128i& hi) {
  auto k = [](s32 x) { return _mm_set1_epi16(s16(x)); };
  // The top bit of the colour sits in bit 7 of the swapped lane. It moves to bit 15 and the
  // arithmetic shift spreads it over the lane, giving all ones for opaque.
  const __m128i op = _mm_srai_epi16(_mm_slli_epi16(v, 8), 15);
  // Translucent: red nibble in bits 0-3, green in 12-15, blue in 8-11,
  // alpha in 4-6; nibbles widen by x17, alpha by x73 >> 1.
  __m128i t = _mm_and_si128(v, k(0xF00F));
  // With green A and red 5, t is 0xA005. The shifted copies add 0x0050 and 0x0A00, which makes
  // 0xAA55: green in the high byte and red in the low one.
  __m128i rgT = _mm_or_si128(t, _mm_or_si128(_mm_slli_epi16(t, 4), _mm_srli_epi16(t, 4)));
  // Blue is at bits 8 to 11, so the high half of the product with 17 << 8 is blue * 17. Alpha at
  // bits 4 to 6 times 73 << 3 leaves alpha * 73 >> 1 in the high byte: 7 gives 255 and 5 gives
  // 182, as X3 does.
  __m128i baT = _mm_or_si128(_mm_mulhi_epu16(_mm_and_si128(v, k(0x0F00)), k(17 << 8)),
                             _mm_and_si128(_mm_mullo_epi16(_mm_and_si128(v, k(0x0070)), k(73 << 3)), k(0xFF00)));
  // Opaque: red in bits 2-6, green split over bits 13-15 and 0-1 (joined
  // by a rotation), blue in 8-12; five bits widen by x33 >> 2.
  __m128i rO = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(v, k(0x7C)), k(33)), 4);
  __m128i g5 = _mm_and_si128(_mm_or_si128(_mm_slli_epi16(v, 3), _mm_srli_epi16(v, 13)), k(0x1F));
  // The product g5 * 33 * 64 is at most 65472, so it fits the lane, and its high byte is g5 * 33
  // >> 2, already in green's place.
  __m128i rgO = _mm_or_si128(rO, _mm_and_si128(_mm_mullo_epi16(g5, k(33 << 6)), k(0xFF00)));
  __m128i baO = _mm_or_si128(_mm_mulhi_epu16(_mm_and_si128(v, k(0x1F00)), k(33 << 6)), k(0xFF00));
  // Exclusive-or selection: where op is all ones the translucent value cancels out and the opaque
  // one remains, and where it is zero the translucent value stays.
  __m128i rg = _mm_xor_si128(rgT, _mm_and_si128(_mm_xor_si128(rgO, rgT), op));
  __m128i ba = _mm_xor_si128(baT, _mm_and_si128(_mm_xor_si128(baO, baT), op));
  lo = _mm_unpacklo_epi16(rg, ba);
  hi = _mm_unpackhi_epi16(rg, ba);
}
inline __m128i Swap16(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }
// Host-order values (palettes).
inline void Words5A3(__m128i v, __m128i& lo, __m128i& hi) { Words5A3Raw(Swap16(v), lo, hi); }
inline void WordsIA8(__m128i v, __m128i& lo, __m128i& hi) {
  __m128i i = _mm_and_si128(v, _mm_set1_epi16(255));
  Interleave(i, i, i, _mm_srli_epi16(v, 8), lo, hi);
}

#if defined(GX_AVX2)
// The same arithmetic on a whole tile (16 texels) per step.
GX_AVX2_FN inline __m256i K16(s32 x) { return _mm256_set1_epi16(s16(x)); }
// Gives a where the mask is all ones and b where it is zero.
GX_AVX2_FN inline __m256i Sel16(__m256i m, __m256i a, __m256i b) {
  return _mm256_xor_si256(b, _mm256_and_si256(_mm256_xor_si256(a, b), m));
}
GX_AVX2_FN inline __m256i X5x16(__m256i v) { return _mm256_srli_epi16(_mm256_mullo_epi16(v, K16(33)), 2); }
GX_AVX2_FN inline __m256i X6x16(__m256i v) { return _mm256_srli_epi16(_mm256_mullo_epi16(v, K16(65)), 4); }
// Rows 0-3 of a 4x4 tile from its 16 texels as channels in 16-bit lanes.
GX_AVX2_FN inline void StoreTile(__m256i r, __m256i g, __m256i b, __m256i a, u8* o, size_t st) {
  __m256i rg = _mm256_or_si256(r, _mm256_slli_epi16(g, 8));
  __m256i ba = _mm256_or_si256(b, _mm256_slli_epi16(a, 8));
  __m256i lo = _mm256_unpacklo_epi16(rg, ba), hi = _mm256_unpackhi_epi16(rg, ba);  // rows 0, 2 and 1, 3
  // AVX2 unpacks work within each 128-bit half, and the lower half holds texels 0 to 7. The lower
  // halves of lo and hi are therefore rows 0 and 1, and the upper halves rows 2 and 3.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(lo));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o + st), _mm256_castsi256_si128(hi));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * st), _mm256_extracti128_si256(lo, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 3 * st), _mm256_extracti128_si256(hi, 1));
}
GX_AVX2_FN inline __m256i LoadBe16x16(const u8* p) {
  __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return _mm256_or_si256(_mm256_slli_epi16(v, 8), _mm256_srli_epi16(v, 8));
}
GX_AVX2_FN void Tile565Avx2(const u8* p, u8* o, size_t st, u32 n) {
  // Each step reads one 32-byte tile and moves four texels right in the output. The caller keeps
  // all n tiles within one tile row.
  for (u32 i = 0; i < n; ++i, p += 32, o += 16) {
  __m256i v = LoadBe16x16(p);
  StoreTile(X5x16(_mm256_srli_epi16(v, 11)), X6x16(_mm256_and_si256(_mm256_srli_epi16(v, 5), K16(63))),
            X5x16(_mm256_and_si256(v, K16(31))), K16(255), o, st);
  }
}
GX_AVX2_FN void Tile5A3Avx2(const u8* p, u8* o, size_t st, u32 n) {
  for (u32 i = 0; i < n; ++i, p += 32, o += 16) {
    // As Words5A3Raw, sixteen texels at once.
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i op = _mm256_srai_epi16(_mm256_slli_epi16(v, 8), 15);
    __m256i t = _mm256_and_si256(v, K16(0xF00F));
    __m256i rgT = _mm256_or_si256(t, _mm256_or_si256(_mm256_slli_epi16(t, 4), _mm256_srli_epi16(t, 4)));
    __m256i baT = _mm256_or_si256(
        _mm256_mulhi_epu16(_mm256_and_si256(v, K16(0x0F00)), K16(17 << 8)),
        _mm256_and_si256(_mm256_mullo_epi16(_mm256_and_si256(v, K16(0x0070)), K16(73 << 3)), K16(0xFF00)));
    __m256i rO = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(v, K16(0x7C)), K16(33)), 4);
    __m256i g5 = _mm256_and_si256(_mm256_or_si256(_mm256_slli_epi16(v, 3), _mm256_srli_epi16(v, 13)), K16(0x1F));
    __m256i rgO = _mm256_or_si256(rO, _mm256_and_si256(_mm256_mullo_epi16(g5, K16(33 << 6)), K16(0xFF00)));
    __m256i baO = _mm256_or_si256(_mm256_mulhi_epu16(_mm256_and_si256(v, K16(0x1F00)), K16(33 << 6)), K16(0xFF00));
    __m256i rg = Sel16(op, rgO, rgT), ba = Sel16(op, baO, baT);
    __m256i lo = _mm256_unpacklo_epi16(rg, ba), hi = _mm256_unpackhi_epi16(rg, ba);  // rows 0, 2 and 1, 3
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(lo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + st), _mm256_castsi256_si128(hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * st), _mm256_extracti128_si256(lo, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 3 * st), _mm256_extracti128_si256(hi, 1));
  }
}
#endif

template <void (*Words)(__m128i, __m128i&, __m128i&), void (*Avx2)(const u8*, u8*, size_t, u32)>
struct FullWords16 : TileByTile<FullWords16<Words, Avx2>, 4, 32> {
  // Read once when the object is made, so the level is not looked up again for each tile.
  bool avx2 = Avx2Paths();
  void Run(const u8* src, u8* o, size_t st, u32 n) const {
#if defined(GX_AVX2)
    // The AVX2 code sits behind a function pointer because only functions marked for that target
    // may use its instructions. Without GX_AVX2 the pointer is null and this call is not built.
    if (avx2) return Avx2(src, o, st, n);
#endif
    TileByTile<FullWords16<Words, Avx2>, 4, 32>::Run(src, o, st, n);
  }
  void operator()(const u8* p, u8* o, size_t st) const {
    // Sixteen source bytes are eight texels, or two rows of the tile, so two passes cover it.
    for (u32 h = 0; h < 2; ++h, p += 16, o += 2 * st) {
      __m128i lo, hi;
      // RGB5A3 texels go in as they lie in memory, since Words5A3 would only swap host-order
      // values back to that layout.
      if constexpr (Words == Words5A3) Words5A3Raw(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lo, hi);
      else Words(LoadBe16x8(p), lo, hi);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), lo);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + st), hi);
    }
  }
};
#if defined(GX_AVX2)
using Full565 = FullWords16<Words565, Tile565Avx2>;
using Full5A3 = FullWords16<Words5A3, Tile5A3Avx2>;
#else
using Full565 = FullWords16<Words565, nullptr>;
using Full5A3 = FullWords16<Words5A3, nullptr>;
#endif

struct FullRGBA8 : TileByTile<FullRGBA8, 4, 64> {
  void operator()(const u8* p, u8* o, size_t st) const {
    const __m128i lo = _mm_set1_epi16(255);
    for (u32 h = 0; h < 2; ++h, p += 16, o += 2 * st) {
      __m128i ar = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));       // a, r per texel
      __m128i gb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));  // g, b per texel
      // Alpha comes first in memory and so sits in the low byte of its lane, with red above it. In
      // the other half of the tile, green is low and blue is high.
      StoreRows(_mm_srli_epi16(ar, 8), _mm_and_si128(gb, lo), _mm_srli_epi16(gb, 8), _mm_and_si128(ar, lo), o,
                o + st);
    }
  }
};
struct FullI8 : TileByTile<FullI8, 8, 32> {
  void operator()(const u8* p, u8* o, size_t st) const {
    for (u32 y = 0; y < 4; ++y, p += 8, o += st) {
      __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      // Each byte is doubled here and doubled again by the 16-bit unpacks, so one intensity fills
      // R, G, B and A.
      __m128i d = _mm_unpacklo_epi8(v, v);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi16(d, d));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), _mm_unpackhi_epi16(d, d));
    }
  }
};
#else
using FullI8 = NoFullTile;
using Full565 = NoFullTile;
using Full5A3 = NoFullTile;
using FullRGBA8 = NoFullTile;
#endif

// Writes the block's rows at o, rowBytes apart.
void CmprBlock(const u8* b, u8* o, size_t rowBytes) {
  // A block is eight bytes: two big-endian RGB565 colours, then one byte of 2-bit indices for each
  // row.
  u32 c0 = plat::be16(b), c1 = plat::be16(b + 2);
  u32 r0 = X5(c0 >> 11), g0 = X6((c0 >> 5) & 63), b0 = X5(c0 & 31);
  u32 r1 = X5(c1 >> 11), g1 = X6((c1 >> 5) & 63), b1 = X5(c1 & 31);
  u32 pal[4];
  pal[0] = Pack(r0, g0, b0, 255);
  pal[1] = Pack(r1, g1, b1, 255);
  // The raw 16-bit values choose the mode. When the first is larger, two colours at the thirds are
  // added: red 255 and 0 give 170 and 85. Otherwise, equality included, there is one midpoint and
  // a transparent entry.
  if (c0 > c1) {
    pal[2] = Pack((2 * r0 + r1) / 3, (2 * g0 + g1) / 3, (2 * b0 + b1) / 3, 255);
    pal[3] = Pack((r0 + 2 * r1) / 3, (g0 + 2 * g1) / 3, (b0 + 2 * b1) / 3, 255);
  } else {
    pal[2] = Pack((r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2, 255);
    pal[3] = 0;  // transparent black
  }
  for (u32 y = 0; y < 4; ++y, o += rowBytes) {
    // The leftmost texel is in the top two bits, so 0x1B picks colours 0, 1, 2, 3 from left to
    // right.
    u32 row = b[4 + y];
    // Word stores: a word-built row copied whole would stall on forwarding.
    std::memcpy(o, &pal[row >> 6], 4);
    std::memcpy(o + 4, &pal[(row >> 4) & 3], 4);
    std::memcpy(o + 8, &pal[(row >> 2) & 3], 4);
    std::memcpy(o + 12, &pal[row & 3], 4);
  }
}

#if defined(__SSE2__)
// The palettes of a tile's four blocks at once: colours 0 and 1 of every
// block side by side in 16-bit lanes, the pair swapped alongside, so each
// lane computes its block's colour 2 (even lanes) or 3 (odd lanes).
inline void CmprPalettes(const u8* p, u32 (*pal)[4]) {
  auto k = [](s32 x) { return _mm_set1_epi16(s16(x)); };
  // Exchanges the two lanes of each pair, so each colour of a block lines up with its partner.
  auto swap = [](__m128i x) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xB1), 0xB1); };
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  // Each block starts with four bytes of colours followed by four of indices. The shuffles bring
  // the colour words of two blocks together and the unpack joins those of all four.
  __m128i c = _mm_unpacklo_epi64(_mm_shuffle_epi32(a, _MM_SHUFFLE(3, 1, 2, 0)), _mm_shuffle_epi32(b, _MM_SHUFFLE(3, 1, 2, 0)));
  c = _mm_or_si128(_mm_slli_epi16(c, 8), _mm_srli_epi16(c, 8));
  __m128i ch[3] = {X5x8(_mm_srli_epi16(c, 11)), X6x8(_mm_and_si128(_mm_srli_epi16(c, 5), k(63))),
                   X5x8(_mm_and_si128(c, k(31)))};
  // Colour 0 above colour 1 (unsigned), spread to both lanes of a block.
  __m128i gt = _mm_cmpgt_epi16(_mm_xor_si128(c, k(0x8000)), _mm_xor_si128(swap(c), k(0x8000)));
  // Only the even lanes compare colour 0 with colour 1; the odd ones compare the other way round.
  // Copying even over odd gives both lanes of a block the same answer.
  gt = _mm_shufflehi_epi16(_mm_shufflelo_epi16(gt, 0xA0), 0xA0);
  // The arguments run from lane 7 down to lane 0, so lane 0 and the other even lanes get all ones.
  const __m128i even = _mm_set_epi16(0, -1, 0, -1, 0, -1, 0, -1);
  const __m128i live = _mm_or_si128(gt, even);  // colour 3 is transparent black unless gt
  __m128i mix[3];
  for (u32 i = 0; i < 3; ++i) {
    // In an even lane x is colour 0, so 2x + xs weights colour 0 twice, and in an odd lane colour
    // 1. For 255 and 0, 510 * 0xAAAB >> 17 is 170, the value the division in CmprBlock gives.
    __m128i x = ch[i], xs = swap(ch[i]);
    // Thirds by multiplication (exact below 98304), halves by shifting.
    __m128i third = _mm_srli_epi16(_mm_mulhi_epu16(_mm_add_epi16(_mm_add_epi16(x, x), xs), k(0xAAAB)), 1);
    __m128i half = _mm_srli_epi16(_mm_add_epi16(x, xs), 1);
    // Without gt the odd lanes are zeroed. The alpha passed to Interleave below is masked the same
    // way, which makes colour 3 fully zero.
    mix[i] = _mm_and_si128(_mm_or_si128(_mm_and_si128(gt, third), _mm_andnot_si128(gt, half)), live);
  }
  __m128i lo01, hi01, lo23, hi23;
  Interleave(ch[0], ch[1], ch[2], k(255), lo01, hi01);
  Interleave(mix[0], mix[1], mix[2], _mm_and_si128(live, k(255)), lo23, hi23);
  // These are aligned stores, so pal has to be aligned to 16 bytes, as it is where this is called.
  // Each result joins a block's colours 0 and 1 with its colours 2 and 3.
  _mm_store_si128(reinterpret_cast<__m128i*>(pal[0]), _mm_unpacklo_epi64(lo01, lo23));
  _mm_store_si128(reinterpret_cast<__m128i*>(pal[1]), _mm_unpackhi_epi64(lo01, lo23));
  _mm_store_si128(reinterpret_cast<__m128i*>(pal[2]), _mm_unpacklo_epi64(hi01, hi23));
  _mm_store_si128(reinterpret_cast<__m128i*>(pal[3]), _mm_unpackhi_epi64(hi01, hi23));
}
#endif

#if defined(GX_AVX2)
// Byte shuffles picking a row's four palette entries, by the row's byte.
struct CmprShuffles {
  alignas(16) u8 ctl[256][16];
  CmprShuffles() {
    // For the index byte 0x1B and texel 1, (0x1B >> 4) & 3 is 1, so the texel takes bytes 4 to 7
    // of the palette.
    for (u32 r = 0; r < 256; ++r)
      for (u32 x = 0; x < 4; ++x)
        for (u32 b = 0; b < 4; ++b) ctl[r][x * 4 + b] = u8(((r >> (6 - 2 * x)) & 3) * 4 + b);
  }
};
const CmprShuffles& Shuffles() {
  static const CmprShuffles t;
  return t;
}
GX_AVX2_FN void CmprTilesAvx2(const u8* p, u8* o, size_t st, u32 n, const CmprShuffles& sh) {
  for (u32 i = 0; i < n; ++i, p += 32, o += 32) {
  alignas(16) u32 pal[4][4];
  CmprPalettes(p, pal);
  for (u32 k = 0; k < 4; ++k) {
    const __m128i pk = _mm_load_si128(reinterpret_cast<const __m128i*>(pal[k]));
    const u8* rows = p + k * 8 + 4;
    // Blocks 2 and 3 start four rows down, and blocks 1 and 3 start four texels, or 16 bytes, to
    // the right.
    u8* ob = o + (k >> 1) * 4 * st + (k & 1) * 16;
    for (u32 y = 0; y < 4; ++y, ob += st)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(ob),
                       _mm_shuffle_epi8(pk, _mm_load_si128(reinterpret_cast<const __m128i*>(sh.ctl[rows[y]]))));
  }
  }
}
#endif

struct FullCmpr : TileByTile<FullCmpr, 8, 32> {
#if defined(GX_AVX2)
  // Null unless the AVX2 level is in use, so the shuffle table is built only when needed and the
  // pointer doubles as the switch in Run.
  const CmprShuffles* sh = Avx2Paths() ? &Shuffles() : nullptr;
  void Run(const u8* src, u8* o, size_t st, u32 n) const {
    if (sh) return CmprTilesAvx2(src, o, st, n, *sh);
    TileByTile<FullCmpr, 8, 32>::Run(src, o, st, n);
  }
#endif
  void operator()(const u8* p, u8* o, size_t st) const {
#if defined(__SSE2__)
    alignas(16) u32 pal[4][4];
    CmprPalettes(p, pal);
    for (u32 k = 0; k < 4; ++k) {
      const u32* pk = pal[k];
      const u8* rows = p + k * 8 + 4;
      u8* ob = o + (k >> 1) * 4 * st + (k & 1) * 16;
      for (u32 y = 0; y < 4; ++y, ob += st) {
        u32 r = rows[y];
        __m128i e0 = _mm_cvtsi32_si128(int(pk[r >> 6])), e1 = _mm_cvtsi32_si128(int(pk[(r >> 4) & 3]));
        __m128i e2 = _mm_cvtsi32_si128(int(pk[(r >> 2) & 3])), e3 = _mm_cvtsi32_si128(int(pk[r & 3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ob),
                         _mm_unpacklo_epi64(_mm_unpacklo_epi32(e0, e1), _mm_unpacklo_epi32(e2, e3)));
      }
    }
#else
    for (u32 k = 0; k < 4; ++k) CmprBlock(p + k * 8, o + (k >> 1) * 4 * st + (k & 1) * 16, st);
#endif
  }
};
struct FullPalette8 : TileByTile<FullPalette8, 8, 32> {
  // Points at the palette array in DecodeLevel, which outlives the Tiles call this object is
  // passed to.
  const u32* pal;
  void operator()(const u8* p, u8* o, size_t st) const {
    for (u32 y = 0; y < 4; ++y, p += 8, o += st) {
#if defined(__SSE2__)
      // Eight entries gathered into two row stores.
      u64 ix;
      // One 64-bit load takes eight indices. SSE2 machines are little-endian, so shifting by 8x
      // yields texel x counted from the left.
      std::memcpy(&ix, p, 8);
      __m128i e[8];
      for (u32 x = 0; x < 8; ++x) e[x] = _mm_cvtsi32_si128(int(pal[(ix >> (8 * x)) & 255]));
      __m128i lo = _mm_unpacklo_epi64(_mm_unpacklo_epi32(e[0], e[1]), _mm_unpacklo_epi32(e[2], e[3]));
      __m128i hi = _mm_unpacklo_epi64(_mm_unpacklo_epi32(e[4], e[5]), _mm_unpacklo_epi32(e[6], e[7]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), lo);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), hi);
#else
      for (u32 x = 0; x < 8; ++x) std::memcpy(o + x * 4, &pal[p[x]], 4);
#endif
    }
  }
};

// The palette expanded to words once per texture.
void ExpandTlut(const TlutSlot& t, u32* out) {
#if defined(__SSE2__)
  if (VectorPaths()) {
    auto run = [&](auto words) {
      // Eight entries are converted per step, and 256 is a multiple of eight, so no tail is left
      // over.
      for (u32 i = 0; i < 256; i += 8) {
        __m128i lo, hi;
        words(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.entries + i)), lo, hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), hi);
      }
    };
    // A format that is neither IA8 nor RGB565 is read as RGB5A3, and the scalar loop below makes
    // the same choice.
    if (t.format == GX_TL_IA8) run(WordsIA8);
    else if (t.format == GX_TL_RGB565) run(Words565);
    else run(Words5A3);
    return;
  }
#endif
  for (u32 i = 0; i < 256; ++i) {
    u32 v = t.entries[i];
    out[i] = t.format == GX_TL_IA8 ? FromIA8(v) : (t.format == GX_TL_RGB565 ? From565(v) : From5A3(v));
  }
}

void DecodeLevel(const u8* src, u32 w, u32 h, u32 format, const TlutSlot* tlut, u8* rgba) {
  u32 pal[256];
  // The array is filled for the palette formats only, and only their cases read it. tlut must not
  // be null here; DecodeTexture puts an empty palette in its place.
  if (format == GX_TF_C4 || format == GX_TF_C8) ExpandTlut(*tlut, pal);
  switch (format) {
    case GX_TF_I4:  // the high nibble is the left texel
      Tiles<8, 8, 32>(src, w, h, rgba, [](const u8* p, u32 (*b)[8]) {
        for (u32 y = 0; y < 8; ++y)
          for (u32 x = 0; x < 8; ++x) {
            // Eight 4-bit texels take four bytes, so x / 2 finds the byte and odd columns use its
            // low nibble.
            u32 v = X4((p[y * 4 + x / 2] >> ((x & 1) ? 0 : 4)) & 15);
            // Multiplying by 0x01010101 copies the intensity into all four bytes, alpha included,
            // so the byte order does not matter.
            b[y][x] = v * 0x01010101u;
          }
      });
      break;
    case GX_TF_C4:
      Tiles<8, 8, 32>(src, w, h, rgba, [&](const u8* p, u32 (*b)[8]) {
        for (u32 y = 0; y < 8; ++y)
          for (u32 x = 0; x < 8; ++x) b[y][x] = pal[(p[y * 4 + x / 2] >> ((x & 1) ? 0 : 4)) & 15];
      });
      break;
    case GX_TF_I8:
      Tiles<8, 4, 32>(src, w, h, rgba, [](const u8* p, u32 (*b)[8]) {
        for (u32 y = 0; y < 4; ++y)
          for (u32 x = 0; x < 8; ++x) b[y][x] = p[y * 8 + x] * 0x01010101u;
      }, FullI8{});
      break;
    case GX_TF_C8:
      Tiles<8, 4, 32>(src, w, h, rgba, [&](const u8* p, u32 (*b)[8]) {
        for (u32 y = 0; y < 4; ++y)
          for (u32 x = 0; x < 8; ++x) b[y][x] = pal[p[y * 8 + x]];
      }, FullPalette8{{}, pal});
      break;
    case GX_TF_IA4:  // alpha in the high nibble
      Tiles<8, 4, 32>(src, w, h, rgba, [](const u8* p, u32 (*b)[8]) {
        for (u32 y = 0; y < 4; ++y)
          for (u32 x = 0; x < 8; ++x) b[y][x] = Grey(X4(p[y * 8 + x] & 15), X4(p[y * 8 + x] >> 4));
      });
      break;
    case GX_TF_IA8:  // alpha first
      Tiles<4, 4, 32>(src, w, h, rgba, [](const u8* p, u32 (*b)[4]) {
        for (u32 y = 0; y < 4; ++y)
          for (u32 x = 0; x < 4; ++x) b[y][x] = Grey(p[(y * 4 + x) * 2 + 1], p[(y * 4 + x) * 2]);
      });
      break;
    case GX_TF_RGB565:
      Tiles<4, 4, 32>(src, w, h, rgba, [&t = Tables()](const u8* p, u32 (*b)[4]) {
        u32* o = &b[0][0];
        for (u32 i = 0; i < 16; ++i) o[i] = t.hi565[p[i * 2]] | t.lo565[p[i * 2 + 1]];
      }, Full565{});
      break;
    case GX_TF_RGB5A3:
      Tiles<4, 4, 32>(src, w, h, rgba, [&t = Tables()](const u8* p, u32 (*b)[4]) {
        u32* o = &b[0][0];
        for (u32 i = 0; i < 16; ++i) {
          u32 hi = p[i * 2], lo = p[i * 2 + 1];
          // The opaque bit, 0x80 of the high byte, becomes 256 when shifted and selects the upper
          // half of lo5A3.
          o[i] = t.hi5A3[hi] | t.lo5A3[((hi & 0x80) << 1) | lo];
        }
      }, Full5A3{});
      break;
    case GX_TF_RGBA8:  // a tile holds its alpha-red pairs, then its green-blue pairs
      Tiles<4, 4, 64>(src, w, h, rgba, [](const u8* p, u32 (*b)[4]) {
        for (u32 y = 0; y < 4; ++y)
          for (u32 x = 0; x < 4; ++x) {
            u32 i = y * 4 + x;
            b[y][x] = Pack(p[i * 2 + 1], p[32 + i * 2], p[33 + i * 2], p[i * 2]);
          }
      }, FullRGBA8{});
      break;
    case GX_TF_CMPR:  // four 4x4 blocks: top left, top right, bottom left, bottom right
      Tiles<8, 8, 32>(src, w, h, rgba, [](const u8* p, u32 (*b)[8]) {
        // The tile buffer is eight words wide, so the rows of a block lie 32 bytes apart in it.
        for (u32 k = 0; k < 4; ++k) CmprBlock(p + k * 8, reinterpret_cast<u8*>(&b[(k >> 1) * 4][(k & 1) * 4]), 32);
      }, FullCmpr{});
      break;
    default:
      break;
  }
}

}  // namespace

namespace plat::gx::internal {

bool DecodeTexture(const u8* src, u32 srcSize, u32 width, u32 height, u32 format, const TlutSlot* tlut, u8* out) {
  if (!Decodable(format) || width == 0 || height == 0) return false;
  // Bounds every read of the decoders, which take whole tiles without checks of their own. The
  // size includes the padding tiles at the edges.
  if (TexLevelSize(width, height, format) > srcSize) return false;
  static const TlutSlot kEmpty{};
  if (!tlut) tlut = &kEmpty;
  DecodeLevel(src, width, height, format, tlut, out);
  return true;
}

}  // namespace plat::gx::internal

namespace plat::gx {
// A palette given here must hold 256 entries in host byte order, because the whole array is
// copied. With a null palette the entries stay zero.
bool DecodeTexels(const void* src, u32 srcSize, u32 width, u32 height, u32 format, const u16* tlut, u32 tlutFormat,
                  u8* rgba) {
  internal::TlutSlot t{};
  if (tlut) {
    std::memcpy(t.entries, tlut, sizeof t.entries);
    t.format = tlutFormat;
  }
  return internal::DecodeTexture(static_cast<const u8*>(src), srcSize, width, height, format, &t, rgba);
}
}  // namespace plat::gx

// ---- [SECTION] cache ---------------------------------------------------------------------------------

namespace {

// What decides the decoded pixels, or the amount of them, is in the key. Wrap and filter settings
// are not, since they live in the binding and may differ between uses of one decoded texture.
struct Key {
  uintptr_t image;
  u32 format, width, height, levels;
  u64 tlutHash;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  size_t operator()(const Key& k) const {
    u64 h = k.image * 0x9E3779B97F4A7C15ull;
    h ^= (u64(k.format) << 48) ^ (u64(k.width) << 32) ^ (u64(k.height) << 16) ^ k.levels;
    h ^= k.tlutHash + (h << 6) + (h >> 2);
    return size_t(h);
  }
};
// The address of tex is handed to the fragment state, so an entry is held by pointer and must not
// be erased without ForgetResolved. src is null when the image could not be read.
struct Entry {
  Texture tex;
  const u8* src;
  u32 srcSize;
  u64 hash;
  bool stale;
};

constexpr size_t kMaxEntries = 2048;

struct Cache {
  std::unordered_map<Key, std::unique_ptr<Entry>, KeyHash> entries;
  // The source number of each image seen, kept when its entry goes; numbers
  // are never given twice.
  std::unordered_map<Key, u64, KeyHash> sources;
  // serial changes each time texels are filled in, while a source number stays with its key when
  // the entry is decoded again.
  u64 serial = 0, lastSource = 0;
  bool warned = false;
};
Cache& C() {
  static Cache* c = plat::HostNew<Cache>();
  return *c;
}

u32 LevelCount(const GXTexObj& obj) {
  if (!obj.mipmap) return 1;
  u32 n = 1, w = obj.width, h = obj.height;
  // The fraction is dropped and level 0 added, so a maxLod of 2.5 allows three levels, and zero or
  // less allows one.
  u32 maxLevels = obj.maxLod > 0 ? u32(obj.maxLod) + 1 : 1;
  // An 8x8 image with maxLod 10 stops at four levels: 8, 4, 2 and 1.
  while (n < maxLevels && (w > 1 || h > 1)) {
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
    ++n;
  }
  return n;
}

// The fragment state holds bare pointers into the cache. This has to follow every removal of
// entries, or a draw could use a freed texture.
void ForgetResolved() {
  for (auto& m : S().frag.maps) m.texture = nullptr;
}

// Decodes every level of the entry's texture; a texture that cannot be read
// is drawn white (the default texture's colour).
void Fill(Entry& e, const GXTexObj& obj, u32 levels) {
  State& s = S();
  Texture& t = e.tex;
  t.serial = ++C().serial;
  t.width = obj.width;
  t.height = obj.height;
  t.levels = levels;
  t.format = obj.format;
  size_t total = 0;
  for (u32 l = 0, w = obj.width, h = obj.height; l < levels; ++l, w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1)
    total += size_t(w) * h * 4;
  // Everything is white before decoding starts, so the early returns below leave a complete white
  // texture.
  t.rgba.assign(total, 255);
  ++s.stats.textureDecodes;
  if (!Decodable(obj.format)) {
    ++s.stats.unsupported;
    return;
  }
  if (!e.src) {
    ++s.stats.refusedFetches;
    return;
  }
  const TlutSlot* tlut = nullptr;
  // A palette name out of range gives null, which DecodeTexture replaces with its empty palette.
  if (obj.format == GX_TF_C4 || obj.format == GX_TF_C8) tlut = obj.tlut < GX_MAX_TLUT ? &s.tluts[obj.tlut] : nullptr;
  const u8* src = e.src;
  u8* out = t.rgba.data();
  for (u32 l = 0, w = obj.width, h = obj.height; l < levels; ++l, w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
    u32 size = TexLevelSize(w, h, obj.format);
    DecodeTexture(src, size, w, h, obj.format, tlut, out);
    // Levels follow one another in the source as whole tiles, while the output packs only the
    // visible texels. A 2x2 I8 level moves src by 32 bytes and out by 16.
    src += size;
    out += size_t(w) * h * 4;
  }
}

}  // namespace

namespace plat::gx::internal {

const Texture* ResolveTexture(const GXTexObj& obj) {
  plat::HostAllocScope host;  // decoded textures are host memory
  State& s = S();
  Cache& c = C();
  u32 levels = LevelCount(obj);
  // Zero stands for no palette. A real palette's hash gets its lowest bit set below, so it can
  // never be mistaken for that.
  u64 tlutHash = 0;
  bool ci = obj.format == GX_TF_C4 || obj.format == GX_TF_C8;
  if (ci) {
    if (obj.tlut >= GX_MAX_TLUT) ++s.stats.ignoredIds;
    else tlutHash = s.tluts[obj.tlut].hash | 1;
  }
  Key key{reinterpret_cast<uintptr_t>(obj.image), obj.format, obj.width, obj.height, levels, tlutHash};
  auto it = c.entries.find(key);
  if (it != c.entries.end()) {
    Entry& e = *it->second;
    // An entry that is not marked stale is trusted without reading its texels, so repeated use
    // costs one lookup.
    if (!e.stale) return &e.tex;
    // Cleared before comparing, so the texels are hashed at most once after each
    // MarkTexturesStale.
    e.stale = false;
    u64 h = e.src ? HashBytes(e.src, e.srcSize) : 0;
    if (h == e.hash) return &e.tex;
    // The texels changed without a flush over them.
#ifndef NDEBUG
    ++s.stats.missedFlushes;
    if (!c.warned) {
      std::fprintf(stderr, "veltra: texels at %08x changed without a data-cache flush\n",
                   u32(reinterpret_cast<uintptr_t>(obj.image)));
      c.warned = true;
    }
#endif
    e.hash = h;
    // The entry is refilled in place, so the Texture keeps its address and source number but gets
    // a new serial.
    Fill(e, obj, levels);
    return &e.tex;
  }
  auto e = std::make_unique<Entry>();
  u32 size = GXGetTexBufferSize(obj.width, obj.height, obj.format, levels > 1, u8(levels));
  e->srcSize = size;
  // The whole mipmap chain must be readable. If any part lies outside the map, or the format has
  // no size, src is null and Fill leaves the texture white.
  e->src = size && InMap(obj.image, size) ? static_cast<const u8*>(obj.image) : nullptr;
  e->hash = e->src ? HashBytes(e->src, size) : 0;
  e->stale = false;
  // lastSource is not reset along with the table, so an image seen again gets a new number, not
  // one already given out.
  if (c.sources.size() > 8 * kMaxEntries) c.sources.clear();  // new numbers from here
  u64& source = c.sources[key];
  // A key not seen before arrives as zero, and numbers start at 1, so zero means none given yet.
  if (!source) source = ++c.lastSource;
  e->tex.source = source;
  Fill(*e, obj, levels);
  // Taken before the entry is moved into the map. Moving the unique_ptr leaves the Entry where it
  // is, so the pointer stays good.
  const Texture* t = &e->tex;
  c.entries.emplace(key, std::move(e));
  return t;
}

void InvalidateTextureRange(const void* p, u32 n) {
  Cache& c = C();
  const u8* lo = static_cast<const u8*>(p);
  const u8* hi = lo + n;
  bool any = false;
  for (auto it = c.entries.begin(); it != c.entries.end();) {
    const u8* a = reinterpret_cast<const u8*>(it->first.image);
    const u8* b = a + it->second->srcSize;
    // Both ranges exclude their end, so a flush that stops exactly where an image begins leaves it
    // alone.
    if (a < hi && lo < b) {
      // erase returns the next iterator, which is why only the other branch steps forward.
      it = c.entries.erase(it);
      any = true;
    } else {
      ++it;
    }
  }
  if (any) ForgetResolved();
}

void MarkTexturesStale() {
  Cache& c = C();
  // The size limit is applied here, not on insertion, so entries can pass it between two calls.
  // The pointers lost this way are cleared by ForgetResolved below.
  if (c.entries.size() > kMaxEntries) c.entries.clear();
  // Marking keeps the decoded texels. The next resolve hashes the source and decodes again only if
  // it changed.
  for (auto& [k, e] : c.entries) e->stale = true;
  ForgetResolved();
}

// The serial and source counters keep running, so textures made after a reset never reuse an
// earlier number.
void ResetTextures() {
  C().entries.clear();
  C().sources.clear();
  C().warned = false;
  ForgetResolved();
}

}  // namespace plat::gx::internal
