// Custom car paint compositing: palettes, decals, numbers, detail, reduction.
#include "ui/customcar/customcartex.h"

#include <cstdlib>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/tmrender/tmrender.h"
#include "ui/customcar/wuquant.h"

// Models 1, 2, 4 and 8 share the layout of model 0; the others have no custom body.
#define CC_ROW0                                                                                                   \
  {                                                                                                               \
    {32, 103, 68, 86}, {318, 108, 37, 77}, {225, 213, 110, 27}, {225, 55, 110, 27}, {232, 325, 98, 24},            \
        {145, 217, 83, 46}, {138, 34, 83, 46}, {28, 213, 144, 66}, {28, 25, 144, 66}, {175, 126, 83, 47},          \
        {346, 325, 30, 30}, {330, 229, 24, 20}, {330, 43, 24, 20}, {215, 245, 24, 20}, {215, 27, 24, 20},          \
        {122, 348, 256, 32}                                                                                       \
  }
// Indexed by model, then by slot. kDecalRules picks slots for the sponsor, sticker and stripe
// layers, while the number drawing uses slots 5 and 6 for the doors, 9 for the roof and 10 for the
// small number. SlotsOf bounds the model index.
const CustomCarDecalCoordT CustomCar_DecalsCoords[17][16] = {CC_ROW0, CC_ROW0, CC_ROW0, {}, CC_ROW0, {}, {}, {},
                                                             CC_ROW0, {}, {}, {}, {}, {}, {}, {}, {}};
#undef CC_ROW0

namespace {
// An 8-bit image of a texture file with its palette as 32-bit colours
// (entries the palette does not hold are clear).
struct Img8 {
  // Points into the loaded file, so an Img8 is usable only while that file stays in memory. The
  // palette below is a converted copy and may be changed freely.
  const u8* tex = nullptr;
  u32 w = 0, h = 0;
  u32 pal[256] = {};
};
// A 32-bit texture: bytes A, R, G, B per texel.
struct Canvas {
  u8* tex = nullptr;
  u32 w = 0, h = 0;
};

// The common gate before texels are touched: it returns null unless the record exists, holds data,
// has a size and is long enough for bytesPerTexel (1 for indices, 4 for colours). Callers may then
// index up to width x height without further checks on the source.
TexTextureChunk_t* Chunk(TexMatTypeHdr_t* f, u32 i, u32 bytesPerTexel) {
  if (!f || i >= f->NumTextures) return nullptr;
  TexTextureChunk_t* t = TexGetTextureByIndex(f, i);
  // Layer images are read as plain texel rows: a packed record is not one.
  if (!t || !t->pData.get() || !t->Width || !t->Height || t->CompressionType) return nullptr;
  // Widened to 64 bits so that the product of large sizes cannot wrap and pass the test.
  if (u64(t->Width) * t->Height * bytesPerTexel > t->DataSize) return nullptr;
  return t;
}

// Palette i of the file (its last one when it has fewer), as 32-bit colours.
void ReadPalette(TexMatTypeHdr_t* f, u32 i, u32 out[256]) {
  // Cleared first, so each early return below leaves a fully transparent palette.
  std::memset(out, 0, 256 * sizeof(u32));
  if (!f || !f->NumPalettes) return;
  if (i >= f->NumPalettes) i = f->NumPalettes - 1u;
  TexPaletteChunk_t* p = TexGetPaletteByIndex(f, i);
  if (!p || !p->pData.get()) return;
  // Entries take two bytes each: a 32-byte palette fills 16 colours and leaves the other 240
  // clear.
  const u32 n = p->DataSize / 2 < 256 ? p->DataSize / 2 : 256;
  _CustomCarTexCopyHWPalette(out, p->pData.get(), n);
}

// Hands out the raw palette for copying or writing in place. Unlike ReadPalette it does not fall
// back to the last palette, because a conversion must not write into one that belongs to another
// texture.
u8* PaletteBytes(TexMatTypeHdr_t* f, u32 i, u32 minBytes) {
  if (!f || i >= f->NumPalettes) return nullptr;
  TexPaletteChunk_t* p = TexGetPaletteByIndex(f, i);
  if (!p || !p->pData.get() || p->DataSize < minBytes) return nullptr;
  return p->pData.get();
}

bool GetImg8(TexMatTypeHdr_t* f, u32 i, Img8* out) {
  TexTextureChunk_t* t = Chunk(f, i, 1);
  if (!t) return false;
  out->tex = t->pData.get();
  out->w = t->Width;
  out->h = t->Height;
  // Palette i goes with texture i; a file with fewer palettes shares its last one.
  ReadPalette(f, i, out->pal);
  return true;
}

bool GetCanvas(TexMatTypeHdr_t* f, u32 i, Canvas* out) {
  TexTextureChunk_t* t = Chunk(f, i, 4);
  if (!t) return false;
  out->tex = t->pData.get();
  out->w = t->Width;
  out->h = t->Height;
  return true;
}

inline u32 Load32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | p[3]; }
// Writes byte by byte, so the A, R, G, B order in memory does not depend on the host.
inline void Store32(u8* p, u32 c) {
  p[0] = u8(c >> 24);
  p[1] = u8(c >> 16);
  p[2] = u8(c >> 8);
  p[3] = u8(c);
}

// Dividing by 256 instead of 255 means alpha 255 can stop one short of the source: d = 0, s = 255
// gives 65025 >> 8 = 254. Alpha 0 leaves d unchanged.
inline u8 BlendChannel(s32 d, s32 s, s32 a) {
  s32 c = d + ((a * (s - d)) >> 8);
  if (c > 255) c = 255;
  if (c < 0) c = 0;
  return u8(c);
}
// The alpha blend of one texel; the target's alpha is kept.
inline void BlendTexel(u8* d, u32 s) {
  const s32 a = s32(s >> 24);
  d[1] = BlendChannel(d[1], s32((s >> 16) & 0xFF), a);
  d[2] = BlendChannel(d[2], s32((s >> 8) & 0xFF), a);
  d[3] = BlendChannel(d[3], s32(s & 0xFF), a);
}

// A combined user colour (0x00BBGGRR) as a 32-bit colour with that alpha.
inline u32 CombinedToArgb(u32 c, u32 alpha) {
  // Red and blue change places and the old top byte is dropped: 0x00302010 with alpha 255 becomes
  // 0xFF102030.
  return (alpha << 24) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The index must be 0..8, the size of specs->colors. Colours 0..4 paint the body, 5 and 6 the door
// and UI numbers, 7 and 8 the roof and small numbers.
u32 UserColor(const CustomCarInfoT* specs, u32 i) { return CustomCarCombineColors(&specs->colors[i], 255); }

// The number palettes: 16..63 flat in a, 64..207 a -> b, 208..255 flat in b.
void NumberPalette(u32 pal[256], u32 a, u32 b) {
  // Entries 0..15 keep the font's own colours, and the gradients keep the alpha of those they
  // recolour, so the glyph's shape and soft edges survive.
  CustomCarTexCreateColorGradient(pal, a, a, 16, 63, 0, 255);
  CustomCarTexCreateColorGradient(pal, a, b, 64, 207, 0, 255);
  CustomCarTexCreateColorGradient(pal, b, b, 208, 255, 0, 255);
}

// Digits run from the most significant. out[0..2] say how far each digit's cell moves left of its
// unkerned place, and out[3] is the width of the whole number once kerned and trimmed.
struct NumberDraw {
  u32 digits[3];
  s32 count;
  s32 out[4];
};
// Digits and offsets of a number; false above 999.
bool PrepareNumber(u32 number, u32 cellW, const CustomCarKern_t* kern, NumberDraw* n) {
  // _CustomCarTexCalculateOffsets would clamp a larger number to 999; refusing it here draws
  // nothing instead of a wrong number.
  if (number > 999 || !kern) return false;
  n->count = _CustomCarTexCalculateOffsets(n->out, number, cellW, kern);
  u32 v = number;
  // Filled from the last digit backwards: 205 gives 2, 0, 5. Zero still counts as one digit.
  for (s32 i = n->count - 1; i >= 0; --i, v /= 10) n->digits[i] = v % 10;
  return true;
}

// Blends the digits of a number into the canvas: digit i, texel (c, r) of
// its glyph goes to (ox + sx * (i w - out[i] + c), oy + sy r).
void BlendNumber(Canvas& cv, const Img8& font, const u32 pal[256], const NumberDraw& n, u32 cellW, u32 cellH,
                 s32 ox, s32 oy, s32 sx, s32 sy) {
  // Passing -1 for both sx and sy turns the number by 180 degrees about (ox, oy). Clipping is done
  // per texel, so a number partly outside the canvas is cut rather than dropped.
  for (s32 i = 0; i < n.count; ++i) {
    const s32 base = i * s32(cellW) - n.out[i];
    for (u32 r = 0; r < cellH && r < font.h; ++r) {
      const s32 y = oy + sy * s32(r);
      if (y < 0 || y >= s32(cv.h)) continue;
      for (u32 c = 0; c < cellW; ++c) {
        // The glyphs stand side by side in one row of the font image: with 27-texel cells, digit 2
        // starts at column 54.
        const u32 fx = n.digits[i] * cellW + c;
        if (fx >= font.w) break;
        const s32 x = ox + sx * (base + s32(c));
        if (x < 0 || x >= s32(cv.w)) continue;
        BlendTexel(cv.tex + (size_t(y) * cv.w + size_t(x)) * 4, pal[font.tex[size_t(r) * font.w + fx]]);
      }
    }
  }
}

const CustomCarDecalCoordT* SlotsOf(u32 model) { return model < 17 ? CustomCar_DecalsCoords[model] : nullptr; }

// The two doors share one palette running from colour 6 to colour 5, and the roof has its own from
// 8 to 7. Both start as copies of the font's palette, since NumberPalette changes only entries
// 16..255 and needs their alpha.
void DrawLargeNumber(const CustomCarInfoT* specs, Canvas& cv, TexMatTypeHdr_t* fontFile, const CustomCarKern_t* kern) {
  Img8 font;
  NumberDraw n;
  const CustomCarDecalCoordT* slots = SlotsOf(specs->model);
  if (!slots || !GetImg8(fontFile, 0, &font) || !PrepareNumber(specs->number, kLargeCellW, kern, &n)) return;
  u32 door[256], roof[256];
  std::memcpy(door, font.pal, sizeof(door));
  std::memcpy(roof, font.pal, sizeof(roof));
  NumberPalette(door, UserColor(specs, 6), UserColor(specs, 5));
  NumberPalette(roof, UserColor(specs, 8), UserColor(specs, 7));
  const s32 drawn = n.out[3];
  const CustomCarDecalCoordT& d1 = slots[5];
  const CustomCarDecalCoordT& d2 = slots[6];
  const CustomCarDecalCoordT& rf = slots[9];
  // Centres the visible width in the slot. For a number 50 wide in the 83-wide door at x = 145,
  // the margin is 33 / 2 = 16 and drawing starts at 161.
  BlendNumber(cv, font, door, n, kLargeCellW, kLargeCellH, d1.x + (s32(d1.width) - drawn) / 2, d1.y, 1, 1);
  // The far side's door reads turned round.
  BlendNumber(cv, font, door, n, kLargeCellW, kLargeCellH, d2.x + s32(d2.width) - (s32(d2.width) - drawn) / 2,
              d2.y + s32(kLargeCellH), -1, -1);
  BlendNumber(cv, font, roof, n, kLargeCellW, kLargeCellH, rf.x + (s32(rf.width) - drawn) / 2, rf.y, 1, 1);
}

// Shared by the car, which passes slot 10, and the pit banner, which passes its own box. The
// number is centred across the box; y is its top row.
void DrawSmallNumber(const CustomCarInfoT* specs, Canvas& cv, TexMatTypeHdr_t* fontFile, const CustomCarKern_t* kern,
                     s32 boxX, s32 boxW, s32 y) {
  Img8 font;
  NumberDraw n;
  if (!GetImg8(fontFile, 0, &font) || !PrepareNumber(specs->number, kSmallCellW, kern, &n)) return;
  u32 pal[256];
  std::memcpy(pal, font.pal, sizeof(pal));
  NumberPalette(pal, UserColor(specs, 8), UserColor(specs, 7));
  BlendNumber(cv, font, pal, n, kSmallCellW, kSmallCellH, boxX + (boxW - n.out[3]) / 2, y, 1, 1);
}

// Layer -> decal slots and the sponsor that must be set (-1: always).
struct DecalRule {
  s32 slot;
  s32 sponsor;
};
// Indexed by CustomCarTexE. The first seven rows are placeholders, because the scheme, detail,
// template and font layers have no decal slot. Sponsor 0 owns one layer and sponsors 1..4 two
// each: layer 8, for example, puts sponsor 1 in slot 4.
constexpr DecalRule kDecalRules[19] = {
    {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1},
    {0, 0},  {4, 1},  {1, 1},  {2, 2},  {3, 2},  {11, 3}, {12, 3}, {13, 4}, {14, 4},
    {7, -1}, {8, -1}, {15, -1},
};
}  // namespace

// ---- colours -------------------------------------------------------------------------------
u32 CustomCarCombineColors(const CustomCarColorT* c, u8 alpha) {
  // Red ends up in the lowest byte, the reverse of the A, R, G, B palette colours. Gradient and
  // CombinedToArgb do the exchange, so a combined colour must not be stored as a texel directly.
  return (u32(alpha) << 24) + (u32(c->blue) << 16) + (u32(c->green) << 8) + c->red;
}

u32 _CustomCarTexGetColor32(u16 hw) {
  // With the top bit set the entry is opaque with 5 bits per channel. The low bits are filled with
  // zeros, so 0xFFFF becomes 0xFFF8F8F8 rather than full white.
  if (hw & 0x8000)
    return 0xFF000000u | (u32((hw >> 10) & 31) << 19) | (u32((hw >> 5) & 31) << 11) | (u32(hw & 31) << 3);
  // Otherwise it has 3 bits of alpha and 4 bits per channel: 0x7FFF becomes 0xE0F0F0F0.
  return (u32((hw >> 12) & 7) << 29) | (u32((hw >> 8) & 15) << 20) | (u32((hw >> 4) & 15) << 12) |
         (u32(hw & 15) << 4);
}

u16 _CustomCarTexGetHWColor(u32 c) {
  const u32 a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  // Alpha 224 and above takes the opaque form, which has finer colour. As a result 0x7FFF does not
  // survive a round trip: it expands to alpha 224 and comes back as the opaque 0xFBDE.
  if (a > 223) return u16(0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
  return u16(((a >> 5) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
}

void _CustomCarTexCopyHWPalette(u32* dst, const u8* srcBE, u32 n) {
  // Each entry is put together from its two bytes, so the source needs no alignment and the host's
  // byte order does not matter.
  for (u32 i = 0; i < n; ++i) dst[i] = _CustomCarTexGetColor32(u16((srcBE[2 * i] << 8) | srcBE[2 * i + 1]));
}

void _CustomCarTexGenerateHWPalette(u8* dstBE, const u32* src, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    const u16 v = _CustomCarTexGetHWColor(src[i]);
    dstBE[2 * i] = u8(v >> 8);
    dstBE[2 * i + 1] = u8(v);
  }
}

// Writes 4 * n bytes, keeping the full 8 bits per channel: n pairs of (G, R), then n pairs of (A,
// B). For 256 colours that is the 1024 bytes the banner conversion asks for.
void _CustomCarTexGenerateHWSplitPalette(u8* dstBE, const u32* src, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    const u32 c = src[i];
    dstBE[2 * i] = u8(c >> 8);             // G
    dstBE[2 * i + 1] = u8(c >> 16);        // R
    dstBE[2 * (n + i)] = u8(c >> 24);      // A
    dstBE[2 * (n + i) + 1] = u8(c);        // B
  }
}

namespace {
// Works on both palette forms through read and write. The end colours are combined ones (red
// lowest), while the entries are ARGB and keep their alpha. Both ends are included and fractions
// are cut: a channel going from 0 to 200 over entries 64..207 is 36 / 143 * 200 = 50 at entry 100.
template <class Read, class Write>
void Gradient(u32 from, u32 to, s32 first, s32 last, s32 lo, s32 hi, Read read, Write write) {
  const s32 fr = s32(from & 0xFF), fg = s32((from >> 8) & 0xFF), fb = s32((from >> 16) & 0xFF);
  const s32 tr = s32(to & 0xFF), tg = s32((to >> 8) & 0xFF), tb = s32((to >> 16) & 0xFF);
  for (s32 i = first; i <= last; ++i) {
    // lo and hi limit which entries are written without changing the slope, which is still set by
    // first and last.
    if (i < lo || i > hi || i < 0 || i > 255) continue;
    // A range of one entry takes the start colour and avoids dividing by zero.
    const f32 t = last != first ? f32(i - first) / f32(last - first) : 0.0f;
    const u32 r = u32(s32(f32(fr) + t * f32(tr - fr)));
    const u32 g = u32(s32(f32(fg) + t * f32(tg - fg)));
    const u32 b = u32(s32(f32(fb) + t * f32(tb - fb)));
    write(i, (read(i) & 0xFF000000u) | (r << 16) | (g << 8) | b);
  }
}
}  // namespace

void CustomCarTexCreateColorGradient(u32* pal, u32 from, u32 to, s32 first, s32 last, s32 lo, s32 hi) {
  Gradient(from, to, first, last, lo, hi, [&](s32 i) { return pal[i]; }, [&](s32 i, u32 c) { pal[i] = c; });
}

// Each entry is expanded, recoloured and packed again. Its old alpha therefore decides whether it
// is stored in the opaque or the translucent form.
void CustomCarTexCreateHWColorGradient(u8* pal, u32 from, u32 to, s32 first, s32 last, s32 lo, s32 hi) {
  Gradient(
      from, to, first, last, lo, hi, [&](s32 i) { return _CustomCarTexGetColor32(u16((pal[2 * i] << 8) | pal[2 * i + 1])); },
      [&](s32 i, u32 c) {
        const u16 v = _CustomCarTexGetHWColor(c);
        pal[2 * i] = u8(v >> 8);
        pal[2 * i + 1] = u8(v);
      });
}

// ---- passes --------------------------------------------------------------------------------
void CustomCarTexClearTexture(TexMatTypeHdr_t* file, u32 combined) {
  if (!file) return;
  // Alpha 255 replaces the top byte of the combined colour, so the fill is opaque.
  const u32 c = CombinedToArgb(combined, 255);
  for (u32 i = 0; i < file->NumTextures; ++i) {
    Canvas cv;
    if (!GetCanvas(file, i, &cv)) continue;
    for (size_t p = 0; p < size_t(cv.w) * cv.h; ++p) Store32(cv.tex + p * 4, c);
  }
}

// Replaces texels outright, alpha included, so whatever the canvas held there is lost. The
// rectangle applies to source and target alike, and the colours come from pal rather than from the
// palette in src8.
void CustomCarTexRePaintScheme(TexMatTypeHdr_t* dst32, TexMatTypeHdr_t* src8, const u32* pal, u32 x, u32 y, u32 width,
                               u32 height) {
  Canvas cv;
  Img8 src;
  if (!pal || !GetCanvas(dst32, 0, &cv) || !GetImg8(src8, 0, &src)) return;
  for (u32 r = y; r < y + height && r < src.h && r < cv.h; ++r)
    for (u32 c = x; c < x + width && c < src.w && c < cv.w; ++c)
      Store32(cv.tex + (size_t(r) * cv.w + c) * 4, pal[src.tex[size_t(r) * src.w + c]]);
}

void CustomCarTexAlphaBlend(TexMatTypeHdr_t* dst32, TexMatTypeHdr_t* decal, s32 x, s32 y) {
  if (!dst32 || !decal) return;
  for (u32 i = 0; i < dst32->NumTextures; ++i) {
    Canvas cv;
    Img8 d;
    // A target texture without a matching decal texture gets decal texture 0.
    if (!GetCanvas(dst32, i, &cv) || !GetImg8(decal, i < decal->NumTextures ? i : 0, &d)) continue;
    // GetImg8 read the palette of the texture it used. Reading again with i lets one shared decal
    // image appear in a different palette on each target texture.
    ReadPalette(decal, i, d.pal);
    for (u32 r = 0; r < d.h; ++r) {
      // Signed 64-bit, so a negative x or y clips the top or left edge instead of wrapping.
      // Positions only grow, hence skipping before the edge and stopping after it.
      const s64 ty = s64(y) + r;
      if (ty < 0) continue;
      if (ty >= cv.h) break;
      for (u32 c = 0; c < d.w; ++c) {
        const s64 tx = s64(x) + c;
        if (tx < 0) continue;
        if (tx >= cv.w) break;
        BlendTexel(cv.tex + (size_t(ty) * cv.w + size_t(tx)) * 4, d.pal[d.tex[size_t(r) * d.w + c]]);
      }
    }
  }
}

void _CustomCarTexDetailHighlight(TexMatTypeHdr_t* dst32, TexMatTypeHdr_t* detail, TexMatTypeHdr_t* highlight) {
  Canvas cv;
  Img8 det, hl;
  if (!GetCanvas(dst32, 0, &cv) || !GetImg8(detail, 0, &det) || !GetImg8(highlight, 0, &hl)) return;
  // The detail's width bounds the rows as well as the columns, so the pass covers a square at
  // most.
  const u32 n = det.w;
  for (u32 r = 0; r < n && r < det.h && r < hl.h && r < cv.h; ++r) {
    for (u32 c = 0; c < n && c < hl.w && c < cv.w; ++c) {
      const u32 s = det.pal[det.tex[size_t(r) * det.w + c]];
      // The highlight's index is used directly as a strength of 0..255; its palette plays no part.
      const s32 h = hl.tex[size_t(r) * hl.w + c];
      u8* d = cv.tex + (size_t(r) * cv.w + c) * 4;
      const s32 sa = s32(s >> 24);
      if (d[0]) {
        // The gain runs from 255 at no highlight to 274 at full strength (255 * 20 >> 8 = 19),
        // against a unit of 256.
        const s32 m = ((h * 20) >> 8) + 255;
        for (u32 k = 1; k < 4; ++k) {
          const s32 sc = s32((s >> (8 * (3 - k))) & 0xFF), dc = d[k];
          // Blends the detail in at 256 times scale, applies the gain, adds up to about 10 levels
          // of highlight and scales back. A channel of 100 under clear detail becomes 99 with h =
          // 0 and 116 with h = 255, so the clamp is needed for bright paint.
          s32 v = ((sa * (sc - dc) + (dc << 8)) * m + h * 2550) >> 16;
          d[k] = u8(v > 255 ? 255 : v < 0 ? 0 : v);
        }
      } else if (sa) {
        // Where the canvas is fully transparent there is nothing to blend with, so the detail
        // texel is copied with its own alpha.
        Store32(d, s);
      }
    }
  }
}

void CustomCarTexWindow(TexMatTypeHdr_t* dst32, TexMatTypeHdr_t* templ) {
  Canvas cv;
  Img8 t;
  if (!GetCanvas(dst32, 0, &cv) || !GetImg8(templ, 0, &t)) return;
  for (u32 r = 0; r < t.h && r < cv.h; ++r)
    for (u32 c = 0; c < t.w && c < cv.w; ++c) {
      const u32 s = t.pal[t.tex[size_t(r) * t.w + c]];
      // Any template texel that is not fully clear replaces the canvas texel, alpha included;
      // there is no blending even for partial alpha.
      if (s >> 24) Store32(cv.tex + (size_t(r) * cv.w + c) * 4, s);
    }
}

void CustomCarTexKernFont(TexMatTypeHdr_t* font, CustomCarKern_t* kern, u32 w, u32 h) {
  if (!kern) return;
  // Gives every entry a defined value before the font is checked, so an unreadable font still
  // leaves a filled table.
  for (auto& row : kern->k)
    for (u16& v : row) v = u16(w);
  Img8 f;
  if (!GetImg8(font, 0, &f) || !w) return;
  // Matches the fixed 64 rows of the arrays below; taller cells are measured on their first 64
  // rows.
  if (h > 64) h = 64;
  // Per glyph and row: first opaque column, last opaque column + 1.
  u16 left[11][64], right[11][64];
  for (u32 g = 0; g < 11; ++g)
    for (u32 r = 0; r < h; ++r) {
      // These start values describe a blank row. They put next to no limit on the kerning: the gap
      // works out to at least w - 1.
      left[g][r] = u16(w - 1);
      right[g][r] = 0;
      if (r >= f.h) continue;
      for (u32 c = 0; c < w; ++c) {
        const u32 fx = g * w + c;
        if (fx >= f.w) break;
        // Any alpha above zero counts as ink, so soft edges keep their distance too.
        if (!(f.pal[f.tex[size_t(r) * f.w + fx]] >> 24)) continue;
        if (c < left[g][r]) left[g][r] = u16(c);
        if (c + 1 > right[g][r]) right[g][r] = u16(c + 1);
      }
    }
  for (u32 a = 0; a < 11; ++a)
    for (u32 b = 0; b < 11; ++b) {
      s32 m = s32(w);
      for (u32 r = 0; r < h; ++r) {
        // The room in this row is the blank right of a plus the blank left of b: with w = 27, a
        // ending at 24 and b starting at 2 it is 3 + 2 = 5. The smallest room over the rows is how
        // far b can move before the two touch.
        const s32 v = s32(left[b][r]) + s32(w) - s32(right[a][r]);
        if (v < m) m = v;
      }
      kern->k[b][a] = u16(m);
    }
  // Must follow the pair loop, which also wrote row and column 10. Here those entries are replaced
  // by each glyph's own side blanks, which _CustomCarTexCalculateOffsets uses to trim the ends of
  // a number.
  for (u32 g = 0; g < 11; ++g) {
    s32 l = s32(w), rr = s32(w);
    for (u32 r = 0; r < h; ++r) {
      if (left[g][r] < l) l = left[g][r];
      if (s32(w) - s32(right[g][r]) < rr) rr = s32(w) - s32(right[g][r]);
    }
    kern->k[g][10] = u16(l);
    kern->k[10][g] = u16(rr);
  }
}

// The shifts add up from left to right, since moving one digit moves those after it. For 12 with w
// = 27, a left blank of 3, a pair kern of 5 and a right blank of 2: out[0] = 3, out[1] = 8, and
// the width is 54 - (8 + 2) = 44. Unused digits repeat the last shift. K must not be null.
s32 _CustomCarTexCalculateOffsets(s32 out[4], u32 number, u32 w, const CustomCarKern_t* K) {
  if (number > 999) number = 999;
  const s32 count = number <= 9 ? 1 : number <= 99 ? 2 : 3;
  u32 d[3] = {};
  u32 v = number;
  for (s32 i = count - 1; i >= 0; --i, v /= 10) d[i] = v % 10;
  out[0] = K->k[d[0]][10];
  out[1] = count >= 2 ? out[0] + K->k[d[1]][d[0]] : out[0];
  out[2] = count >= 3 ? out[1] + K->k[d[2]][d[1]] : out[1];
  out[3] = count * s32(w) - (out[count - 1] + K->k[10][d[count - 1]]);
  return count;
}

void CustomCarTexGeneratePalette32b(const CustomCarInfoT* specs, TexMatTypeHdr_t* dst32, const CustomCarLayerT* layers,
                                    u8 testCar) {
  if (!specs || !layers) return;
  TexMatTypeHdr_t* scheme = layers[CCTEX_SCHEME].tex;
  Img8 img;
  // Without a readable scheme image the canvas is left as it was, and the later passes draw over
  // its old content.
  if (!GetImg8(scheme, 0, &img)) return;
  u32 pal[256];
  std::memcpy(pal, img.pal, sizeof(pal));
  u32 c[5];
  for (u32 i = 0; i < 5; ++i) c[i] = UserColor(specs, i);
  auto G = [&](u32 from, u32 to, s32 first, s32 last) { CustomCarTexCreateColorGradient(pal, from, to, first, last, 0, 255); };
  if (testCar) {
    const u32 grey = 125u | (125u << 8) | (125u << 16);
    // A test car is painted grey over the whole palette, including entries 0..15, which the user's
    // colour schemes leave alone.
    G(grey, grey, 0, 255);
  } else {
    switch (specs->schemeTypeColors) {
      case 0: G(c[0], c[0], 16, 255); break;
      case 1: G(c[0], c[1], 16, 255); break;
      // Neighbouring ranges share their boundary entry, and both give it the same colour, so there
      // is no seam. The last range leads back to the first colour, as it does with four and five
      // colours.
      case 2:
        G(c[0], c[1], 16, 112), G(c[1], c[2], 112, 208), G(c[2], c[0], 208, 255);
        break;
      case 3:
        G(c[0], c[1], 16, 80), G(c[1], c[2], 80, 144), G(c[2], c[3], 144, 208), G(c[3], c[0], 208, 255);
        break;
      case 4:
        G(c[0], c[1], 16, 64), G(c[1], c[2], 64, 112), G(c[2], c[3], 112, 160), G(c[3], c[4], 160, 208),
            G(c[4], c[0], 208, 255);
        break;
      // Three separate ramps from a colour to black. Entries 64 and 112 are written twice and the
      // later ramp wins, so the order of the calls matters: entry 64 ends as colour 1, not black.
      // Entries 160..255 keep the scheme's own colours.
      case 5:
      case 6:
      case 7:
        G(c[0], 0, 16, 64), G(c[1], 0, 64, 112), G(c[2], 0, 112, 159);
        break;
      default:
        // For any other type the scheme keeps its own palette, apart from its last entry, which
        // turns black with its alpha kept.
        pal[255] &= 0xFF000000u;
        break;
    }
  }
  CustomCarTexRePaintScheme(dst32, scheme, pal, 0, 0, img.w, img.h);
}

// Draws one layer onto the canvas. kern matters for the two number layers alone and must belong to
// the font of that layer; the decal layers accept null.
void CustomCarTexBlendDecal(const CustomCarInfoT* specs, TexMatTypeHdr_t* dst32, const CustomCarLayerT* layers,
                            const CustomCarKern_t* kern, u8 testCar, CustomCarTexE layer) {
  if (!specs || !layers || !dst32) return;
  // A test car shows its grey paint and the detail, without decals or numbers.
  if (testCar && layer != CCTEX_DETAIL) return;
  const CustomCarDecalCoordT* slots = SlotsOf(specs->model);
  if (layer >= CCTEX_SPONSOR0 && layer <= CCTEX_ROOKIE) {
    const DecalRule& rule = kDecalRules[layer];
    // A sponsor of -1 means the place is empty, even if an image is still loaded for the layer.
    if (rule.sponsor >= 0 && specs->sponsors[rule.sponsor] == -1) return;
    if (layer == CCTEX_ROOKIE && !specs->rookieStripes) return;
    if (!slots || !layers[layer].tex) return;
    CustomCarTexAlphaBlend(dst32, layers[layer].tex, slots[rule.slot].x, slots[rule.slot].y);
    return;
  }
  Canvas cv;
  switch (layer) {
    case CCTEX_LARGE_FONT:
      if (GetCanvas(dst32, 0, &cv)) DrawLargeNumber(specs, cv, layers[CCTEX_LARGE_FONT].tex, kern);
      break;
    case CCTEX_SMALL_FONT:
      if (slots && GetCanvas(dst32, 0, &cv))
        DrawSmallNumber(specs, cv, layers[CCTEX_SMALL_FONT].tex, kern, slots[10].x, slots[10].width, slots[10].y);
      break;
    case CCTEX_DETAIL:
      _CustomCarTexDetailHighlight(dst32, layers[CCTEX_DETAIL].tex, layers[CCTEX_HIGHLIGHT].tex);
      break;
    default:
      break;
  }
}

void CustomCarTexBakeTexture32b(const CustomCarInfoT* specs, TexMatTypeHdr_t* dst32, const CustomCarLayerT* layers,
                                const CustomCarKern_t* largeKern, const CustomCarKern_t* smallKern, u8 testCar) {
  // The order is what stacks the layers. The paint overwrites the canvas, so it comes first;
  // decals and the large number come before the detail, which then shades them along with the
  // body; the small number comes last and stays unshaded.
  CustomCarTexGeneratePalette32b(specs, dst32, layers, testCar);
  for (s32 l = CCTEX_SPONSOR0; l <= CCTEX_ROOKIE; ++l)
    CustomCarTexBlendDecal(specs, dst32, layers, nullptr, testCar, CustomCarTexE(l));
  CustomCarTexBlendDecal(specs, dst32, layers, largeKern, testCar, CCTEX_LARGE_FONT);
  CustomCarTexBlendDecal(specs, dst32, layers, nullptr, testCar, CCTEX_DETAIL);
  CustomCarTexBlendDecal(specs, dst32, layers, smallKern, testCar, CCTEX_SMALL_FONT);
}

void LLCustomCarTexBakeTexture32b(const CustomCarInfoT* specs, TexMatTypeHdr_t* dst32, const CustomCarLayerT* layers,
                                  const CustomCarKern_t* largeKern, const CustomCarKern_t* smallKern, u8 testCar) {
  CustomCarTexBakeTexture32b(specs, dst32, layers, largeKern, smallKern, testCar);
}

bool CustomCarTexConvert32to8b(TexMatTypeHdr_t* src32, TexMatTypeHdr_t* dst8, TexMatTypeHdr_t* templ) {
  Canvas cv;
  TexTextureChunk_t* out = nullptr;
  if (!GetCanvas(src32, 0, &cv) || !(out = Chunk(dst8, 0, 1))) return false;
  // The remap writes one index per canvas texel, so the sizes must be equal.
  if (out->Width != cv.w || out->Height != cv.h) return false;
  // All 256 entries are required although the quantiser fills 216, because the template's 40
  // follow them.
  u8* pal = PaletteBytes(dst8, 0, 512);
  if (!pal) return false;
  // The checks on the target come before this, so a refused conversion has changed neither its
  // texels nor its palette.
  if (!WU_init()) return false;
  WU_setdata(cv.tex, cv.w * 4, cv.w, cv.h);
  WuInverseTable_t* inv = nullptr;
  u32* colours = WU_shutdown(s32(kCustomCarQuantColours), &inv, nullptr, 255);
  if (!colours || !inv) {
    // One of the two may exist without the other, and both belong to this function once
    // WU_shutdown returns.
    MemFree(colours);
    MemFree(inv);
    return false;
  }
  u8* texels = out->pData.get();
  // Runs before the template step, which overwrites some of these indices.
  CRAPI_remap(texels, colours, cv.tex, u16(kCustomCarQuantColours), cv.w, s32(cv.w), s32(cv.h), inv);
  _CustomCarTexGenerateHWPalette(pal, colours, kCustomCarQuantColours);
  MemFree(colours);
  MemFree(inv);
  Img8 t;
  // The template is optional: without it entries 216..255 keep what the target held. Its indices
  // are copied unchanged, so a template texel shows its own colour only if it uses those entries;
  // lower ones now hold quantised colours.
  if (GetImg8(templ, 0, &t)) {
    // The template's own 40 colours, then its opaque texels as they are.
    if (const u8* tp = PaletteBytes(templ, 0, 512)) std::memcpy(pal + 2 * 216, tp + 2 * 216, 2 * 40);
    for (u32 r = 0; r < t.h && r < cv.h; ++r)
      for (u32 c = 0; c < t.w && c < cv.w; ++c) {
        const u8 idx = t.tex[size_t(r) * t.w + c];
        if (t.pal[idx] >> 24) texels[size_t(r) * cv.w + c] = idx;
      }
  }
  LLCustomCarTexSwizzlePalette(pal, 256);
  return true;
}

void CustomCarTexBakeBannerTexture32b(const CustomCarInfoT* specs, TexMatTypeHdr_t* banner32,
                                      TexMatTypeHdr_t* pitBanner, TexMatTypeHdr_t* smallFont,
                                      const CustomCarKern_t* smallKern) {
  if (!specs || !banner32) return;
  CustomCarTexClearTexture(banner32, UserColor(specs, 0));
  // The sponsor image covers the background colour from the top left corner; with sponsor 0 set to
  // -1 the banner stays plain.
  if (specs->sponsors[0] != -1 && pitBanner) CustomCarTexAlphaBlend(banner32, pitBanner, 0, 0);
  Canvas cv;
  // The number goes on the first texture alone, centred in columns 96..127, the right-hand quarter
  // of the 128-wide banner.
  if (GetCanvas(banner32, 0, &cv)) DrawSmallNumber(specs, cv, smallFont, smallKern, 96, 32, 0);
}

bool CustomCarTexConvertBanner32to8b(TexMatTypeHdr_t* banner32, TexMatTypeHdr_t* banner8) {
  if (!banner32 || !banner8) return false;
  // Textures are converted one by one; a failure is remembered but does not stop the rest, so
  // false can still mean that some were converted.
  bool all = true;
  for (u32 i = 0; i < banner32->NumTextures; ++i) {
    Canvas cv;
    TexTextureChunk_t* out = nullptr;
    u8* pal = nullptr;
    // WU_init stands last in the chain, so the quantiser is started only for a texture that passed
    // the other checks. The 1024 bytes are 256 entries in the split form of 4 bytes each.
    if (!GetCanvas(banner32, i, &cv) || !(out = Chunk(banner8, i, 1)) || out->Width != cv.w ||
        out->Height != cv.h || !(pal = PaletteBytes(banner8, i, 1024)) || !WU_init()) {
      all = false;
      continue;
    }
    WU_setdata(cv.tex, cv.w * 4, cv.w, cv.h);
    WuInverseTable_t* inv = nullptr;
    u32* colours = WU_shutdown(256, &inv, nullptr, 255);
    if (colours && inv) {
      CRAPI_remap(out->pData.get(), colours, cv.tex, 256, cv.w, s32(cv.w), s32(cv.h), inv);
      _CustomCarTexGenerateHWSplitPalette(pal, colours, 256);
      // Tiling comes after the remap, which writes linear rows. Unlike CustomCarTexConvert32to8b,
      // this function leaves its result in the console layout.
      LLCustomCarTexSwizzleTexture(out->pData.get(), cv.w, cv.h, 8, 1);
    } else {
      all = false;
    }
    MemFree(colours);
    MemFree(inv);
  }
  return all;
}

void _CustomCarTexDrawUINumber(const CustomCarInfoT* specs, u8* texels, u32 width, u32 height, u8* paletteBE,
                               TexMatTypeHdr_t* fontFile, const CustomCarKern_t* kern, u8 small) {
  if (!specs || !texels) return;
  // Done before the font is checked, so a failed draw leaves a blank image of index 0 rather than
  // the previous number.
  std::memset(texels, 0, size_t(width) * height);
  Img8 font;
  NumberDraw n;
  const u32 cw = small ? kSmallCellW : kUICellW, ch = small ? kSmallCellH : kUICellH;
  // Three full cells: 3 * 9 = 27 and 3 * 46 = 138.
  const s32 box = small ? 27 : 138;
  if (!GetImg8(fontFile, 0, &font) || !PrepareNumber(specs->number, cw, kern, &n)) return;
  u32 pal[256];
  std::memcpy(pal, font.pal, sizeof(pal));
  NumberPalette(pal, UserColor(specs, 6), UserColor(specs, 5));
  for (s32 i = 0; i < n.count; ++i) {
    // Adding out[0] back keeps the first glyph's left blank. With small cells and offsets 1, 3 and
    // a width of 14, the margin is (27 - 14) / 2 = 6, so the first cell starts at 6 and the second
    // at 9 - 3 + 1 + 6 = 13.
    const s32 x0 = i * s32(cw) - n.out[i] + n.out[0] + (box - n.out[3]) / 2;
    for (u32 r = 0; r < ch && r < font.h && r < height; ++r)
      for (u32 c = 0; c < cw; ++c) {
        const u32 fx = n.digits[i] * cw + c;
        const s32 x = x0 + s32(c);
        if (fx >= font.w) break;
        if (x < 0 || x >= s32(width)) continue;
        const u8 idx = font.tex[size_t(r) * font.w + fx];
        // Stores the font's index rather than a blended colour. Clear texels are skipped because
        // kerned cells overlap, and writing them would erase part of the digit before.
        if (pal[idx] >> 24) texels[size_t(r) * width + size_t(x)] = idx;
      }
  }
  if (paletteBE) _CustomCarTexGenerateHWPalette(paletteBE, pal, 256);
}

void CustomCarTexBakeUINumber(const CustomCarInfoT* specs, const char* numberText, TMTexture_t* texture,
                              u8* paletteBE, TexMatTypeHdr_t* font, const CustomCarKern_t* kern, u8 small) {
  if (!specs || !texture) return;
  u32 w = 0, h = 0, size = 0;
  u8* texels = static_cast<u8*>(TMTextureGetRawTexData(texture, &w, &h, &size));
  if (!texels || u64(w) * h > size) return;
  // A copy, so the number taken from the text does not reach the caller's description.
  CustomCarInfoT s = *specs;
  if (numberText) {
    // One byte more than is copied, which keeps the text terminated when all five characters are
    // used. Text that does not start with a number reads as 0 and draws a zero.
    char text[6] = {};
    std::strncpy(text, numberText, 5);
    s.number = u16(std::strtoul(text, nullptr, 10));
  }
  _CustomCarTexDrawUINumber(&s, texels, w, h, paletteBE, font, kern, small);
  // Must be the last step, since the drawing above addresses the texels as linear rows.
  LLCustomCarTexSwizzleTexture(texels, w, h, 8, 1);
}

// ---- console layout ------------------------------------------------------------------------
namespace {
// A 4 x 4 tile of 32-bit texels: each texel is two 16-bit halves, (A, R)
// then (G, B); the tile holds the 16 (A, R) halves in row order, then the 16
// (G, B) halves. Moving whole halves keeps their byte order on any host;
// the compiler turns each shuffle of eight halves into a few vector moves.
typedef u16 Halves8 __attribute__((vector_size(16)));
#if defined(__clang__)
// Indices 0..7 pick halves of a and 8..15 halves of b. The two compilers differ in taking the
// indices as arguments or as a vector.
#define CC_SHUFFLE(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define CC_SHUFFLE(a, b, ...) __builtin_shuffle(a, b, Halves8{__VA_ARGS__})
#endif
// Four rows of four texels (16 bytes each, `row` bytes apart) into a tile.
inline void TileOf32(const u8* lin, size_t row, u8* tile) {
  // Loaded and stored through memcpy, so neither the texels nor the tile need 16-byte alignment.
  Halves8 r0, r1, r2, r3;
  std::memcpy(&r0, lin, 16);
  std::memcpy(&r1, lin + row, 16);
  std::memcpy(&r2, lin + 2 * row, 16);
  std::memcpy(&r3, lin + 3 * row, 16);
  // Even halves are the (A, R) pairs and odd ones the (G, B) pairs. Each result gathers eight of
  // them from two rows, which is half of a tile's block.
  const Halves8 ar01 = CC_SHUFFLE(r0, r1, 0, 2, 4, 6, 8, 10, 12, 14);
  const Halves8 ar23 = CC_SHUFFLE(r2, r3, 0, 2, 4, 6, 8, 10, 12, 14);
  const Halves8 gb01 = CC_SHUFFLE(r0, r1, 1, 3, 5, 7, 9, 11, 13, 15);
  const Halves8 gb23 = CC_SHUFFLE(r2, r3, 1, 3, 5, 7, 9, 11, 13, 15);
  std::memcpy(tile, &ar01, 16);
  std::memcpy(tile + 16, &ar23, 16);
  std::memcpy(tile + 32, &gb01, 16);
  std::memcpy(tile + 48, &gb23, 16);
}
// The exact inverse of TileOf32. Each shuffle alternates a half from the (A, R) block with its
// partner eight places on in the (G, B) block, which rebuilds whole texels.
inline void UntileOf32(const u8* tile, u8* lin, size_t row) {
  Halves8 ar01, ar23, gb01, gb23;
  std::memcpy(&ar01, tile, 16);
  std::memcpy(&ar23, tile + 16, 16);
  std::memcpy(&gb01, tile + 32, 16);
  std::memcpy(&gb23, tile + 48, 16);
  const Halves8 r0 = CC_SHUFFLE(ar01, gb01, 0, 8, 1, 9, 2, 10, 3, 11);
  const Halves8 r1 = CC_SHUFFLE(ar01, gb01, 4, 12, 5, 13, 6, 14, 7, 15);
  const Halves8 r2 = CC_SHUFFLE(ar23, gb23, 0, 8, 1, 9, 2, 10, 3, 11);
  const Halves8 r3 = CC_SHUFFLE(ar23, gb23, 4, 12, 5, 13, 6, 14, 7, 15);
  std::memcpy(lin, &r0, 16);
  std::memcpy(lin + row, &r1, 16);
  std::memcpy(lin + 2 * row, &r2, 16);
  std::memcpy(lin + 3 * row, &r3, 16);
}
#undef CC_SHUFFLE
}  // namespace

bool LLCustomCarTexSwizzleTexture(void* texels, u32 width, u32 height, u8 bits, u8 swizzle) {
  if (!texels || !width || !height || (bits != 8 && bits != 32)) return false;
  // Both tile kinds are four rows high, so an 8-bit tile takes 32 bytes and a 32-bit one 64.
  const u32 tw = bits == 8 ? 8 : 4, bpp = bits / 8;
  // The width limit is what keeps a band within tmp: 4096 texels * 4 rows * 4 bytes fills it
  // exactly.
  if (width % tw || height % 4 || width > 4096) return false;
  // A row of tiles covers the same bytes as the four texel rows it is made
  // of, so each band goes through a copy of four rows.
  const size_t band = size_t(width) * 4 * bpp;
  u8 tmp[4096 * 4 * 4];
  u8* p = static_cast<u8*>(texels);
  for (u32 ty = 0; ty < height; ty += 4, p += band) {
    // Source and target overlap within a band, so the original has to be read from the copy while
    // p is rewritten.
    std::memcpy(tmp, p, band);
    const u8* src = tmp;
    u8* dst = p;
    if (bits == 8) {
      for (u32 tx = 0; tx < width; tx += 8)
        for (u32 r = 0; r < 4; ++r) {
          // The copy is read and p written in both directions, so the two pointers change roles.
          // With width 16, the row r = 2 of the tile at tx = 8 lies at 2 * 16 + 8 = 40 in linear
          // form and at 8 * 4 + 2 * 8 = 48 in tiled form.
          u8* lin = (swizzle ? tmp : p) + size_t(r) * width + tx;
          u8* til = (swizzle ? p : tmp) + size_t(tx) * 4 + r * 8;
          if (swizzle)
            std::memcpy(til, lin, 8);
          else
            std::memcpy(lin, til, 8);
        }
      continue;
    }
    const size_t row = size_t(width) * 4;
    for (u32 tx = 0; tx < width; tx += 4) {
      // A tile is four texels wide and 64 bytes long, hence 16 bytes per texel column here against
      // 4 in the linear row.
      u8* tile = (swizzle ? dst : const_cast<u8*>(src)) + size_t(tx) * 16;
      u8* lin = (swizzle ? const_cast<u8*>(src) : dst) + size_t(tx) * 4;
      if (swizzle)
        TileOf32(lin, row, tile);
      else
        UntileOf32(tile, lin, row);
    }
  }
  return true;
}

// Does nothing: a palette passed here keeps its linear entry order.
void LLCustomCarTexSwizzlePalette(void*, u32) {}
