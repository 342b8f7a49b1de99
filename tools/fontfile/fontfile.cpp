// Font-file writer.
#include "fontfile/fontfile.h"

#include <algorithm>
#include <cstring>

#include "resfile/resfile.h"

#ifdef VELTRA_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace fontfile {
namespace {

// Turns glyph bitmaps into a font image and bundles several images into a fonts resource file.
// FromTrueType renders codes into a Font with 4-bit pixels; Build sorts and checks the glyphs,
// lets Pack place them, lays out the tables and writes the texels through PutTexel.
// BuildSystemFont and SampleFonts chain those two steps with fixed options, and BuildFontsDat
// wraps finished images behind a list. Failures travel as false plus a reason set by Fail.
constexpr u32 kHeader = 32;
constexpr u32 kGlyphSize = 12;

// Stores the low 16 bits, high byte first, whatever the host's byte order. The buffer must already
// reach past at + 1, as nothing here grows it.
void Put16(std::vector<u8>& b, size_t at, u32 v) {
  b[at] = u8(v >> 8);
  b[at + 1] = u8(v);
}
void Put32(std::vector<u8>& b, size_t at, u32 v) {
  Put16(b, at, v >> 16);
  Put16(b, at + 2, v);
}
// Rounds up to a multiple of a, which must not be zero but need not be a power of two: Align(45,
// 32) is 76 / 32 * 32 = 64.
u32 Align(u32 v, u32 a) { return (v + a - 1) / a * a; }

// Returns false so that a caller can set the reason and leave in one statement; a null error drops
// the text.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

struct Placed {
  u32 u = 0, v = 0;
};

// Rows of glyphs one texel apart, in code order.
bool Pack(const std::vector<const Glyph*>& glyphs, u32 width, u32* height, std::vector<Placed>* at) {
  u32 x = 0, y = 0, row = 0;
  at->assign(glyphs.size(), {});
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const Glyph& g = *glyphs[i];
    // A glyph without pixels takes no room and keeps the position 0, 0 that assign gave it.
    if (!g.Width || !g.Height) continue;
    if (g.Width > width) return false;
    // Starts a new row below the tallest glyph of the old one. At width 112, glyphs 50 wide go to
    // x 0 and 51; the third would end at 152, so it opens the next row, at y 13 if the first was
    // 12 high.
    if (x + g.Width > width) {
      x = 0;
      y += row + 1;
      row = 0;
    }
    (*at)[i] = {x, y};
    x += g.Width + 1;
    row = std::max(row, g.Height);
  }
  const u32 used = y + row;
  // A height given by the caller is a limit; zero asks for the smallest multiple of 8 that holds
  // the rows, at least 8. With 45 rows used the page becomes 48 high.
  if (*height && used > *height) return false;
  if (!*height) *height = std::max<u32>(8, Align(used, 8));
  return true;
}

void PutTexel(std::vector<u8>& page, u32 width, u32 x, u32 y, u8 value) {
  const u32 tilesX = width / 8;
  // Tiles are 8 x 8 texels in 32 bytes, four bytes a row. At width 112, texel (10, 9) is in tile
  // 14 + 1 = 15, at byte 480 + 4 + 1 = 485, in the high half because x is even.
  const u32 tile = (y / 8) * tilesX + x / 8;
  const u32 at = tile * 32 + (y % 8) * 4 + (x % 8) / 2;
  if (x % 2 == 0) page[at] = u8((page[at] & 0x0F) | (value & 15) << 4);
  else page[at] = u8((page[at] & 0xF0) | (value & 15));
}

}  // namespace

bool Build(const Font& font, std::vector<u8>* out, std::string* error) {
  std::vector<const Glyph*> glyphs;
  for (const Glyph& g : font.Glyphs) {
    // The texel loop at the end indexes Pixels by Width and Height alone, so the count has to
    // match them exactly.
    if (g.Pixels.size() != size_t(g.Width) * g.Height) return Fail(error, "glyph " + std::to_string(g.Code) + ": pixel count");
    if (g.Width > 255 || g.Height > 255) return Fail(error, "glyph " + std::to_string(g.Code) + ": larger than 255");
    glyphs.push_back(&g);
  }
  // Sorting pointers leaves the caller's font untouched, and it puts equal codes side by side,
  // where the next loop finds them.
  std::sort(glyphs.begin(), glyphs.end(), [](const Glyph* a, const Glyph* b) { return a->Code < b->Code; });
  for (size_t i = 1; i < glyphs.size(); ++i)
    if (glyphs[i]->Code == glyphs[i - 1]->Code) return Fail(error, "glyph " + std::to_string(glyphs[i]->Code) + " twice");
  if (glyphs.size() > 0xFFFF) return Fail(error, "too many glyphs");
  const u32 width = font.PageWidth ? font.PageWidth : 256;
  u32 height = font.PageHeight;
  if (width % 8 || height % 8) return Fail(error, "page sizes must be multiples of 8");
  std::vector<Placed> at;
  if (!Pack(glyphs, width, &height, &at)) return Fail(error, "the glyphs do not fit the page");

  const u32 glyphOff = kHeader;
  u32 end = glyphOff + u32(glyphs.size()) * kGlyphSize;
  // Offset 0 stands for no kerning table; a real table can never start there because the header
  // does.
  const u32 kernOff = font.Kerning.empty() ? 0 : Align(end, 4);
  if (kernOff) end = kernOff + 4 + u32(font.Kerning.size()) * 8;
  // The 16-byte page record sits directly before the aligned texels. Two glyphs without kerning
  // end at 56; 56 + 16 rounds up to 96, so the record starts at 80.
  const u32 texelOff = Align(end + 16, 32);
  const u32 pageOff = texelOff - 16;
  const u32 texelBytes = width * height / 2;
  std::vector<u8>& b = *out;
  b.assign(texelOff + texelBytes, 0);
  std::memcpy(b.data(), "FNTG", 4);
  Put16(b, 4, 1);  // version
  Put16(b, 10, u32(glyphs.size()));
  Put32(b, 12, font.Outline ? 4 : 0);
  b[16] = 1;  // pages
  b[19] = font.LineHeight;
  Put32(b, 20, glyphOff);
  Put32(b, 24, kernOff);
  Put32(b, 28, pageOff);
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const Glyph& g = *glyphs[i];
    const size_t o = glyphOff + i * kGlyphSize;
    Put16(b, o, g.Code);
    b[o + 2] = u8(g.Width);
    b[o + 3] = u8(g.Height);
    Put16(b, o + 4, at[i].u);
    Put16(b, o + 6, at[i].v);
    b[o + 8] = u8(g.Advance);
    b[o + 9] = u8(g.XOffset);
    b[o + 10] = u8(g.YOffset);
  }
  if (kernOff) {
    Put32(b, kernOff, u32(font.Kerning.size()));
    for (size_t i = 0; i < font.Kerning.size(); ++i) {
      const size_t o = kernOff + 4 + i * 8;
      Put16(b, o, font.Kerning[i].First);
      Put16(b, o + 2, font.Kerning[i].Second);
      b[o + 4] = u8(font.Kerning[i].Adjust);
    }
  }
  Put16(b, pageOff, font.Outline ? 8 : 0);  // texel format: C4 or I4
  Put16(b, pageOff + 4, width);
  Put16(b, pageOff + 6, height);
  Put32(b, pageOff + 8, texelBytes);
  std::vector<u8> page(texelBytes, 0);
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const Glyph& g = *glyphs[i];
    for (u32 y = 0; y < g.Height; ++y)
      for (u32 x = 0; x < g.Width; ++x) PutTexel(page, width, at[i].u + x, at[i].v + y, g.Pixels[y * g.Width + x]);
  }
  std::memcpy(b.data() + texelOff, page.data(), page.size());
  return true;
}

bool FromTrueType(const std::string& path, const std::vector<u16>& codes, const TrueTypeOptions& opt, Font* out,
                  std::string* error) {
#ifndef VELTRA_HAVE_FREETYPE
  (void)path, (void)codes, (void)opt, (void)out;
  return Fail(error, "built without FreeType");
#else
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib)) return Fail(error, "FreeType does not start");
  FT_Face face = nullptr;
  if (FT_New_Face(lib, path.c_str(), 0, &face)) {
    FT_Done_FreeType(lib);
    return Fail(error, path + ": not a font FreeType reads");
  }
  FT_Set_Pixel_Sizes(face, 0, opt.PixelSize);
  // FreeType gives these metrics in 1/64 pixel, hence the shift by 6.
  const s32 ascender = s32(face->size->metrics.ascender >> 6);
  const u32 r = opt.Outline ? opt.OutlineRadius : 0;
  Font f;
  f.LineHeight = opt.LineHeight;
  f.Outline = opt.Outline;
  f.PageWidth = opt.PageWidth;
  f.PageHeight = opt.PageHeight;
  bool ok = true;
  for (u16 code : codes) {
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_NO_HINTING)) {
      ok = Fail(error, path + ": no glyph for " + std::to_string(code));
      break;
    }
    const FT_GlyphSlot s = face->glyph;
    const FT_Bitmap& bm = s->bitmap;
    Glyph g;
    g.Code = code;
    // Adding 32 before the shift rounds to the nearest pixel: 600 / 64 is 9.4 and gives 632 >> 6 =
    // 9. The clamp keeps the result within an s8.
    g.Advance = s8(std::clamp<long>((s->advance.x + 32) >> 6, -128, 127));
    const u32 w = bm.width, h = bm.rows;
    // A blank glyph such as the space keeps size 0 and carries only its advance.
    if (w && h) {
      g.Width = w + 2 * r;
      g.Height = h + 2 * r;
      g.XOffset = s8(s->bitmap_left - s32(r));
      // Offsets count down from the top of the ascender; the outline border moves the bitmap's
      // corner up and left by r.
      g.YOffset = s8(ascender - s->bitmap_top - s32(r));
      std::vector<u8> body(size_t(g.Width) * g.Height, 0);
      for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) body[(y + r) * g.Width + x + r] = bm.buffer[y * bm.pitch + x];
      g.Pixels.resize(body.size());
      for (u32 y = 0; y < g.Height; ++y)
        for (u32 x = 0; x < g.Width; ++x) {
          const u8 c = body[y * g.Width + x];
          if (!opt.Outline) {
            // Scales 0-255 to 0-15 with rounding: 128 gives 2047 / 255 = 8, and 255 gives 15.
            g.Pixels[y * g.Width + x] = u8((c * 15 + 127) / 255);
            continue;
          }
          if (c) {
            // Any body coverage wins over the outline and lands in 8-15: coverage 1 gives 8,
            // coverage 255 gives 15.
            g.Pixels[y * g.Width + x] = u8(8 + (c * 7 + 127) / 255);
            continue;
          }
          // Outside the body, a pixel takes the strongest body coverage within a disc of radius r,
          // scaled to 0-7. Beyond that reach it stays 0.
          u8 o = 0;
          for (s32 dy = -s32(r); dy <= s32(r); ++dy)
            for (s32 dx = -s32(r); dx <= s32(r); ++dx) {
              const s32 sx = s32(x) + dx, sy = s32(y) + dy;
              if (dx * dx + dy * dy > s32(r * r) || sx < 0 || sy < 0 || sx >= s32(g.Width) || sy >= s32(g.Height)) continue;
              o = std::max(o, body[sy * g.Width + sx]);
            }
          g.Pixels[y * g.Width + x] = u8((o * 7 + 127) / 255);
        }
    }
    f.Glyphs.push_back(std::move(g));
  }
  if (ok && opt.Kerning && FT_HAS_KERNING(face)) {
    for (u16 a : codes)
      for (u16 b : codes) {
        FT_Vector d{};
        if (FT_Get_Kerning(face, FT_Get_Char_Index(face, a), FT_Get_Char_Index(face, b), FT_KERNING_DEFAULT, &d)) continue;
        const long px = (d.x + 32) >> 6;
        // Pairs that round to zero pixels are left out, so the table holds only pairs that move
        // something.
        if (px) f.Kerning.push_back({a, b, s8(std::clamp<long>(px, -128, 127))});
      }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  // The caller's font is replaced only on success; a failed load leaves it as it was.
  if (ok) *out = std::move(f);
  return ok;
#endif
}

std::vector<u16> SystemFontCodes() {
  std::vector<u16> codes;
  for (u16 c = 32; c <= 126; ++c) codes.push_back(c);
  // Inverted exclamation, cent, pound, copyright, registered, degree,
  // plus-minus, superscripts two, three and one.
  for (u16 c : {0xA1, 0xA2, 0xA3, 0xA9, 0xAE, 0xB0, 0xB1, 0xB2, 0xB3, 0xB9}) codes.push_back(c);
  return codes;
}

// The image size is the same for any face that fits: 105 glyphs end at 1292, the texels start at
// 1312, and the 112 x 192 page adds 10752, 12064 bytes in all. Glyphs too large for that page make
// Build fail.
bool BuildSystemFont(const std::string& ttfPath, std::vector<u8>* out, std::string* error) {
  TrueTypeOptions opt;
  opt.PixelSize = 15;
  opt.LineHeight = 22;
  opt.Kerning = false;
  opt.PageWidth = 112;
  opt.PageHeight = 192;
  Font f;
  if (!FromTrueType(ttfPath, SystemFontCodes(), opt, &f, error)) return false;
  return Build(f, out, error);
}

const char* DefaultDejaVuPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }
const char* DefaultDejaVuBoldPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; }

bool BuildFontsDat(const std::vector<ListedFont>& fonts, std::vector<u8>* out, std::string* error) {
  // Entry 0 is reserved before the loop so that font i lands at resource i + 1; its data is filled
  // in once the list is complete.
  std::vector<resfile::Entry> entries(1);
  entries[0].Label = "fontlist";
  std::vector<u8> list;
  list.push_back(u8(fonts.size() >> 8));
  list.push_back(u8(fonts.size()));
  for (const ListedFont& f : fonts) {
    if (f.Name.size() > 255) return Fail(error, "font name longer than 255: " + f.Name);
    list.push_back(u8(f.Name.size()));
    list.insert(list.end(), f.Name.begin(), f.Name.end());
    list.push_back(f.PointSize);
    resfile::Entry e;
    e.Label = f.Name + std::to_string(f.PointSize) + ".fnt";
    e.Data = f.Image;
    entries.push_back(std::move(e));
  }
  entries[0].Data = std::move(list);
  resfile::Options opt;
  opt.Compress = false;
  return resfile::Build(entries, opt, *out, error);
}

bool SampleFonts(std::vector<ListedFont>* out, std::string* error) {
  out->clear();
  const std::vector<u16> codes = SystemFontCodes();
  struct Spec {
    const char* name;
    u8 size;
    bool bold, outline;
  } specs[] = {{"Velo Sans", 20, false, false}, {"Velo Sans Outline", 24, true, true}};
  for (const Spec& s : specs) {
    TrueTypeOptions opt;
    opt.PixelSize = s.size;
    // A third is added to the size in whole numbers: 20 gives 26 and 24 gives 32.
    opt.LineHeight = u8(s.size + s.size / 3);
    opt.Outline = s.outline;
    opt.PageWidth = 256;
    Font f;
    if (!FromTrueType(s.bold ? DefaultDejaVuBoldPath() : DefaultDejaVuPath(), codes, opt, &f, error)) return false;
    ListedFont lf{s.name, s.size, {}};
    if (!Build(f, &lf.Image, error)) return false;
    out->push_back(std::move(lf));
  }
  return true;
}

}  // namespace fontfile
