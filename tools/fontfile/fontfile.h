// Font-file writer: "FNTG" bitmap fonts from glyph bitmaps, or from a
// TrueType face rendered with FreeType; 4-bit intensity pages or outline
// pages (palette indices 0-7 outline coverage, 8-15 body coverage) in the
// hardware's 8x8-tiled layout, with kerning pairs.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace fontfile {

struct Glyph {
  u16 Code = 0;
  u32 Width = 0, Height = 0;
  std::vector<u8> Pixels;  // Width x Height values 0-15 (intensity or palette index)
  s8 Advance = 0;
  s8 XOffset = 0;
  s8 YOffset = 0;
};

struct Kern {
  u16 First, Second;
  s8 Adjust;
};

struct Font {
  u8 LineHeight = 22;
  bool Outline = false;
  u16 PageWidth = 0, PageHeight = 0;  // 0: the smallest square-ish page that holds the glyphs
  std::vector<Glyph> Glyphs;          // any order; written sorted by code
  std::vector<Kern> Kerning;
};

// Packs the glyphs into one page (rows of glyphs, one texel apart) and writes
// the image: 32-byte header, glyph table, kerning table, then the page with
// its texels 32-byte aligned. False with a reason when they do not fit.
bool Build(const Font& font, std::vector<u8>* out, std::string* error = nullptr);

struct TrueTypeOptions {
  u32 PixelSize = 16;
  u8 LineHeight = 22;
  bool Outline = false;
  u32 OutlineRadius = 2;  // pixels of outline around the body
  bool Kerning = true;
  u16 PageWidth = 0, PageHeight = 0;
};
// Renders the codes (8-bit, read as Latin-1) from a TrueType file. False
// with a reason when FreeType is not built in or the face cannot be read.
bool FromTrueType(const std::string& path, const std::vector<u16>& codes, const TrueTypeOptions& opt, Font* out,
                  std::string* error = nullptr);

// The built-in font: DejaVu Sans, codes 32-126 and the ten higher ones the
// program's texts use, line height 22, one 112 x 192 intensity page.
std::vector<u16> SystemFontCodes();
bool BuildSystemFont(const std::string& ttfPath, std::vector<u8>* out, std::string* error = nullptr);
// Where the build looks for DejaVu Sans.
const char* DefaultDejaVuPath();
const char* DefaultDejaVuBoldPath();

// FONTS.DAT: resource 0 the list (u16 count; per font u8 name length, name,
// u8 point size), resource i + 1 the font file of entry i.
struct ListedFont {
  std::string Name;
  u8 PointSize;
  std::vector<u8> Image;
};
bool BuildFontsDat(const std::vector<ListedFont>& fonts, std::vector<u8>* out, std::string* error = nullptr);
// The sample disc's fonts: a body font and an outline font.
bool SampleFonts(std::vector<ListedFont>* out, std::string* error = nullptr);

}  // namespace fontfile
