// Car art of the create-a-car bake, drawn procedurally. The canvas follows
// the decal places of the custom bodies: the left side in the top band (door
// number near 138, 34), the roof and hood in the middle (roof number near
// 175, 126, hood decal at 32, 103), the right side below (door number near
// 145, 217) and the tail strip at the bottom (rookie stripes at 122, 348).
#include "resfile/carart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "cargen/cargen.h"
#include "dbbuild/careertables.h"
#include "resfile/resfile.h"

namespace carart {
namespace {

// Red goes in the top byte and alpha in the lowest, so Rgba(10, 10, 12) is 0x0A0A0CFF. Parts are
// not masked: a value over 255 would spill into its neighbour.
constexpr u32 Rgba(u32 r, u32 g, u32 b, u32 a = 255) { return (r << 24) | (g << 16) | (b << 8) | a; }

// Base resource numbers by layer and series.
constexpr s32 kBase[20][4] = {
    {20, 20, 140, 152},     {5, 5, 8, 9},           {0, 0, 3, 4},           {10, 10, 13, 14},
    {189, 189, 189, 189},   {2942, 2942, 2942, 2942}, {204, 204, 204, 204}, {224, 224, 1097, 1970},
    {321, 321, 1194, 2067}, {418, 418, 1291, 2164}, {515, 515, 1388, 2261}, {612, 612, 1485, 2358},
    {709, 709, 1582, 2455}, {806, 806, 1679, 2552}, {903, 903, 1776, 2649}, {1000, 1000, 1873, 2746},
    {157, 161, 165, 169},   {173, 177, 181, 185},   {219, 219, 222, 223},   {2845, 2845, 2845, 2845},
};

// The places of decals on the canvas: {x, y, width, height} by layer 7..18.
struct Place {
  u32 x, y, w, h;
};
// Indexed by layer minus 7, so the first entry belongs to layer 7 and the last to layer 18.
constexpr Place kPlaces[12] = {
    {32, 103, 68, 86},   {232, 325, 98, 24}, {318, 108, 37, 77}, {225, 213, 110, 27},
    {225, 55, 110, 27},  {330, 229, 24, 20}, {330, 43, 24, 20},  {215, 245, 24, 20},
    {215, 27, 24, 20},   {28, 213, 144, 66}, {28, 25, 144, 66},  {122, 348, 256, 32},
};

// Every pixel is index 0 and every palette entry is 0, whose alpha is 0 too. Whatever a drawing
// function leaves alone therefore stays clear, unless it gives entry 0 a colour.
Layer8 Blank(u32 w, u32 h) {
  Layer8 l;
  l.Width = w, l.Height = h;
  l.Indices.assign(size_t(w) * h, 0);
  l.Palette.assign(256, 0);
  return l;
}

// Rows are stored one after another with no bounds check, so callers must keep x below Width and y
// below Height.
u8& At(Layer8& l, u32 x, u32 y) { return l.Indices[size_t(y) * l.Width + x]; }

// ---- a 5 x 7 capital alphabet for sponsor names ----------------------------------------
constexpr u8 kLetters[26][7] = {
    {14, 17, 17, 31, 17, 17, 17}, {30, 17, 17, 30, 17, 17, 30}, {14, 17, 16, 16, 16, 17, 14},
    {30, 17, 17, 17, 17, 17, 30}, {31, 16, 16, 30, 16, 16, 31}, {31, 16, 16, 30, 16, 16, 16},
    {14, 17, 16, 23, 17, 17, 15}, {17, 17, 17, 31, 17, 17, 17}, {14, 4, 4, 4, 4, 4, 14},
    {7, 2, 2, 2, 2, 18, 12},      {17, 18, 20, 24, 20, 18, 17}, {16, 16, 16, 16, 16, 16, 31},
    {17, 27, 21, 21, 17, 17, 17}, {17, 17, 25, 21, 19, 17, 17}, {14, 17, 17, 17, 17, 17, 14},
    {30, 17, 17, 30, 16, 16, 16}, {14, 17, 17, 17, 21, 18, 13}, {30, 17, 17, 30, 20, 18, 17},
    {15, 16, 16, 14, 1, 1, 30},   {31, 4, 4, 4, 4, 4, 4},       {17, 17, 17, 17, 17, 17, 14},
    {17, 17, 17, 17, 17, 10, 4},  {17, 17, 17, 21, 21, 21, 10}, {17, 17, 10, 4, 10, 17, 17},
    {17, 17, 10, 4, 4, 4, 4},     {31, 1, 2, 4, 8, 16, 31},
};

// Each row is five bits with the leftmost column in bit 4. The top row of A is 14, binary 01110,
// so column 0 is empty and columns 1 to 3 are set. Anything but a letter is blank but still takes
// up its cell in Text.
bool LetterPixel(char c, u32 col, u32 row) {
  if (c >= 'a' && c <= 'z') c = char(c - 32);
  if (c < 'A' || c > 'Z' || col > 4 || row > 6) return false;
  return (kLetters[c - 'A'][row] >> (4 - col)) & 1;
}

// Draws text centred in the box, as large as fits (6 x 8 per letter a unit),
// turned a quarter when `turned`; index `ink`.
void Text(Layer8& l, const std::string& text, u32 bx, u32 by, u32 bw, u32 bh, u8 ink, bool turned = false) {
  if (text.empty()) return;
  const u32 across = turned ? bh : bw, down = turned ? bw : bh;
  // A letter is 5 columns and a gap, less the gap after the last one, so two letters are 11 units
  // wide.
  const u32 unitW = u32(text.size()) * 6 - 1, unitH = 7;
  // Whole-number scaling keeps the pixels square. Two letters in a 28 x 21 box get min(28 / 11, 21
  // / 7) = 2, so they cover 22 x 14 pixels and start 3 in from each side.
  const u32 scale = std::max(1u, std::min(across / unitW, down / unitH));
  // Reached when even scale 1 is too large, and then nothing is drawn. In a box 92 wide, 15
  // letters need 89 and fit, while 16 need 95 and do not.
  if (unitW * scale > across || unitH * scale > down) return;
  const u32 x0 = (across - unitW * scale) / 2, y0 = (down - unitH * scale) / 2;
  for (u32 v = 0; v < unitH * scale; ++v)
    for (u32 u = 0; u < unitW * scale; ++u) {
      const u32 ux = u / scale, uy = v / scale, letter = ux / 6, col = ux % 6;
      if (col == 5 || !LetterPixel(text[letter], col, uy)) continue;
      const u32 px = x0 + u, py = y0 + v;
      // Turned text runs down the canvas with the tops of its letters to the right: moving along
      // the text raises y, and moving down a letter lowers x.
      const u32 x = turned ? bx + (bw - 1 - py) : bx + px, y = turned ? by + px : by + py;
      if (x < l.Width && y < l.Height) At(l, x, y) = ink;
    }
}

// ---- number fonts ----------------------------------------------------------------------
struct Pt {
  float x, y;
};
// Digit strokes in a unit box (y down).
const std::vector<std::vector<Pt>>& Strokes(u32 digit) {
  // Each digit is a list of polylines whose neighbouring points are joined. The 1 has a separate
  // foot, and the 8 is two closed loops that meet at y 0.47.
  static const std::vector<std::vector<Pt>> kDigits[10] = {
      {{{0.5f, 0.f}, {0.85f, 0.12f}, {0.95f, 0.5f}, {0.85f, 0.88f}, {0.5f, 1.f}, {0.15f, 0.88f}, {0.05f, 0.5f},
        {0.15f, 0.12f}, {0.5f, 0.f}}},
      {{{0.25f, 0.2f}, {0.55f, 0.f}, {0.55f, 1.f}}, {{0.3f, 1.f}, {0.8f, 1.f}}},
      {{{0.1f, 0.25f}, {0.3f, 0.03f}, {0.7f, 0.03f}, {0.9f, 0.25f}, {0.88f, 0.42f}, {0.1f, 0.98f}, {0.92f, 0.98f}}},
      {{{0.1f, 0.04f}, {0.9f, 0.04f}, {0.48f, 0.43f}, {0.8f, 0.55f}, {0.92f, 0.76f}, {0.72f, 0.96f}, {0.3f, 0.97f},
        {0.08f, 0.85f}}},
      {{{0.72f, 1.f}, {0.72f, 0.f}, {0.06f, 0.68f}, {0.95f, 0.68f}}},
      {{{0.9f, 0.03f}, {0.18f, 0.03f}, {0.12f, 0.45f}, {0.6f, 0.4f}, {0.9f, 0.6f}, {0.85f, 0.88f}, {0.5f, 0.98f},
        {0.08f, 0.88f}}},
      {{{0.82f, 0.05f}, {0.4f, 0.1f}, {0.12f, 0.5f}, {0.12f, 0.8f}, {0.4f, 0.98f}, {0.75f, 0.94f}, {0.9f, 0.74f},
        {0.75f, 0.52f}, {0.4f, 0.5f}, {0.12f, 0.7f}}},
      {{{0.08f, 0.03f}, {0.92f, 0.03f}, {0.38f, 1.f}}},
      {{{0.5f, 0.04f}, {0.8f, 0.12f}, {0.8f, 0.36f}, {0.5f, 0.47f}, {0.2f, 0.36f}, {0.2f, 0.12f}, {0.5f, 0.04f}},
       {{0.5f, 0.47f}, {0.88f, 0.6f}, {0.88f, 0.86f}, {0.5f, 0.98f}, {0.12f, 0.86f}, {0.12f, 0.6f}, {0.5f, 0.47f}}},
      {{{0.18f, 0.95f}, {0.6f, 0.9f}, {0.88f, 0.5f}, {0.88f, 0.2f}, {0.6f, 0.02f}, {0.25f, 0.06f}, {0.1f, 0.26f},
        {0.25f, 0.48f}, {0.6f, 0.5f}, {0.88f, 0.3f}}},
  };
  // The digit is not checked, so it must be 0 to 9.
  return kDigits[digit];
}

// Projects p on the line through a and b and clamps to the ends, so strokes get round caps. With a
// at (0, 0) and b at (1, 0), the point (2, 0) clamps to b and is 1 away. A segment of no length
// counts as the point a.
float SegmentDistance(Pt p, Pt a, Pt b) {
  const float dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
  float t = len > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len : 0;
  t = std::clamp(t, 0.f, 1.f);
  const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

// A style: stroke width and outline (fractions of the cell width), slant,
// horizontal squeeze, stencil gap, shadow offset, squared corners.
struct Style {
  float stroke, outline, slant, squeeze;
  bool stencil, shadow, square;
};
constexpr Style kStyleTable[kStyles] = {
    {0.16f, 0.07f, 0.f, 1.f, false, false, false},    {0.19f, 0.05f, 0.f, 1.f, false, false, true},
    {0.16f, 0.07f, 0.22f, 1.f, false, false, false},  {0.17f, 0.06f, 0.f, 1.f, true, false, false},
    {0.06f, 0.14f, 0.f, 1.f, false, false, false},    {0.13f, 0.06f, 0.f, 0.72f, false, false, false},
    {0.15f, 0.06f, 0.f, 1.15f, false, false, false},  {0.2f, 0.05f, 0.f, 0.95f, false, false, false},
    {0.11f, 0.08f, 0.f, 1.f, false, false, true},     {0.09f, 0.06f, 0.3f, 0.9f, false, false, false},
    {0.15f, 0.07f, 0.f, 1.f, false, false, true},     {0.15f, 0.04f, 0.f, 0.9f, false, true, false},
    {0.18f, 0.07f, 0.18f, 1.05f, false, false, false}, {0.1f, 0.05f, 0.f, 0.85f, false, false, false},
    {0.13f, 0.09f, 0.08f, 1.f, false, false, false},
};

// Distance (in cell widths) of a cell point from digit's strokes.
float DigitDistance(u32 digit, const Style& s, float u, float v, float aspect) {
  // Undo the slant and squeeze: the glyph box spans u 0.1..0.9 of the cell.
  const float half = 0.4f * std::min(1.f, s.squeeze);
  // With squeeze 1, half is 0.4 and u 0.1 to 0.9 maps to 0 to 1; squeeze 0.72 narrows that span to
  // 0.212 to 0.788. A positive slant lowers gx above the middle, which moves the top of the digit
  // to the right.
  float gx = (u - 0.5f + s.slant * (v - 0.5f) * aspect * 0.5f) / (2 * half) + 0.5f;
  // Leaves a margin of 6 percent of the cell height above and below the digit.
  const float gy = (v - 0.06f) / 0.88f;
  float best = 1e9f;
  for (const auto& line : Strokes(digit))
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      // Distances measured in the cell's own units (x by width, y by height).
      const Pt p{gx * (2 * half), gy * 0.88f * aspect};
      // Heights are multiplied by the aspect so that a stroke is equally thick in both directions.
      // In a 46 x 64 cell the full digit height is 0.88 * 64 / 46, about 1.22 cell widths.
      const Pt a{line[i].x * 2 * half, line[i].y * 0.88f * aspect};
      const Pt b{line[i + 1].x * 2 * half, line[i + 1].y * 0.88f * aspect};
      float d = SegmentDistance(p, a, b);
      if (s.square) d = std::min(d * 1.1f, d + 0.01f);
      best = std::min(best, d);
    }
  // Cuts a strip of 12 percent of the digit's height across its middle, about 7 rows in a 64-row
  // cell. The huge distance removes the outline there as well as the fill.
  if (s.stencil && std::fabs(gy - 0.5f) < 0.06f) best = 1e9f;
  return best;
}

// Font palette: 0 clear; 16..63 the outline colour's band, 64..207 the
// blend, 208..255 the fill's band (the bake recolours them).
texfile::Palette FontPalette() {
  texfile::Palette p(256, 0);
  for (u32 i = 16; i < 256; ++i) {
    // The blend runs without a jump from the outline's grey to the fill's: index 64 gives 20,
    // index 136 gives 130, and at 208 the formula would reach the fill's 240.
    const u32 g = i < 64 ? 20 : i >= 208 ? 240 : 20 + (i - 64) * 220 / 144;
    p[i] = Rgba(g, g, g);
  }
  return p;
}

void CellOf(u32 layer, u32* w, u32* h) {
  if (layer == kLargeFont) *w = 27, *h = 38;
  else if (layer == kSmallFont) *w = 9, *h = 32;
  else *w = 46, *h = 64;
}

// ---- scheme patterns -------------------------------------------------------------------
// Which colour region (0..n-1) a canvas point is in for scheme s, and a
// shade 0..1 toward the region's edge.
u32 Region(u32 scheme, u32 x, u32 y, u32 colours, u32 body, float* shade) {
  // Coordinates become fractions of the canvas side, and the phase shifts most patterns by 0.07
  // per body, so one scheme sits a little differently on each.
  const float fx = float(x) / kSide, fy = float(y) / kSide;
  const float phase = 0.07f * float(body);
  u32 r = 0;
  *shade = 0;
  switch (scheme % 10) {
    case 0: {  // two bands along each side
      // The pattern repeats four times down the canvas. At fy 0.125 on body 0, b is 0.5 and the
      // point lies in the wide band, region 1.
      const float b = std::fmod(fy * 4 + phase, 1.f);
      r = (b > 0.45f && b < 0.62f) ? 1 : (b > 0.66f && b < 0.72f) ? 2 : 0;
      break;
    }
    case 1: {  // chevrons pointing forward
      const float c = std::fmod(std::fabs(fy * 4 - std::floor(fy * 4) - 0.5f) * 1.2f + fx * 3 + phase, 1.f);
      r = c < 0.25f ? 1 : c < 0.35f ? 2 : 0;
      break;
    }
    case 2: {  // rays from the front
      const float a = std::atan2(fy - 0.5f, fx - 1.1f + phase) * 7.f;
      r = u32(std::fabs(std::floor(a))) % 3;
      break;
    }
    case 3: {  // checks growing toward the tail
      // The square size grows with x, by one pixel every 24, so the checks are not a regular grid.
      const u32 size = 8 + x / 24;
      r = ((x / size) + (y / size)) % 2 ? (x > kSide / 2 ? 1 : 2) : 0;
      if (x < kSide / 3) r = 0;
      break;
    }
    case 4: {  // a bolt along each side
      const float z = std::fmod(fx * 6 + phase, 1.f);
      // The centre line zigzags six times across the canvas, between 0.25 and 0.29 of each half.
      // Points within 0.05 of it are the bolt, and the next 0.02 its rim.
      const float line = 0.25f + 0.08f * (z < 0.5f ? z : 1 - z);
      const float b = std::fmod(fy * 2, 1.f);
      r = std::fabs(b - line) < 0.05f ? 1 : std::fabs(b - line) < 0.07f ? 3 : 0;
      break;
    }
    case 5:  // split panels
      r = (fx + fy * 0.5f + phase) > 0.8f ? 1 : (fx < 0.2f ? 2 : 0);
      break;
    case 6: {  // flames from the front
      // Two sines of different pitch make an uneven edge, between 0.34 and 0.66 of the width. The
      // first 0.08 past the edge is region 2 and the rest region 1, while the shade climbs to 1 at
      // 0.25 past it.
      const float wave = 0.06f * std::sin(fy * 60.f + phase * 10) + 0.5f + 0.1f * std::sin(fy * 13.f);
      r = fx > wave ? ((fx - wave) < 0.08f ? 2 : 1) : 0;
      *shade = std::clamp((fx - wave) * 4.f, 0.f, 1.f);
      break;
    }
    case 7: {  // a soft band
      const float b = std::fmod(fy * 2 + phase, 1.f);
      const float d = std::fabs(b - 0.5f);
      r = d < 0.12f ? 1 : d < 0.16f ? 2 : 0;
      *shade = std::clamp(d * 3.f, 0.f, 1.f);
      break;
    }
    case 8:  // pinstripes
      // The horizontal lines are tested first, so they win where the two sets cross.
      r = (y % 24 < 2) ? 1 : (x % 48 < 2 ? 2 : 0);
      break;
    default:  // three sections
      r = fx < 0.33f + phase ? 0 : fx < 0.66f ? 1 : 2;
      break;
  }
  // Folds regions the scheme has no colour for into those it has: region 3 becomes 0 with three
  // colours and 1 with two. The test for 0 keeps the modulo from dividing by zero.
  return colours ? r % colours : 0;
}

// The band index of region r for a scheme type (fade 0..1 within the band).
u8 BandIndex(u32 type, u32 r, float fade) {
  // Indices start at 16 because 0 to 15 are the fixed colours of SchemeImage. The region count
  // that SchemeImage derives from the type keeps the sums within a byte: type 2 gives 16, 112 and
  // 208, and type 4 ends at 16 + 48 * 4 = 208. Types 5 to 7 use three bands with up to 20 steps of
  // fade, at most 132.
  switch (type) {
    case 0: return 16;
    case 1: return r ? 255 : 16;
    case 2: return u8(16 + 96 * r);
    case 3: return u8(16 + 64 * r);
    case 4: return u8(16 + 48 * r);
    case 5: case 6: case 7: return u8(16 + 48 * r + u32(fade * 20));
    default: return 16;
  }
}

resfile::Options FileOptions() {
  resfile::Options o;
  o.HashType = 0;
  return o;
}

// The entries of a file being built; an id already written is kept (series
// sharing a base share the image).
struct Entries {
  // Both vectors must have the same length, since an id checked against one also indexes the
  // other. BuildCarParts sizes them before the first Add.
  std::vector<resfile::Entry> e;
  std::vector<bool> done;
  bool Has(s32 id) const { return id >= 0 && size_t(id) < done.size() && done[size_t(id)]; }
  template <class Make>
  bool Add(s32 id, Make make, std::string* error, u32 palStorage = 2) {
    if (id < 0 || size_t(id) >= e.size()) {
      if (error) *error = "car art: resource " + std::to_string(id) + " outside the file";
      return false;
    }
    // Returns before make is called, so a shared image is drawn once and the first caller's
    // version stays.
    if (done[size_t(id)]) return true;
    done[size_t(id)] = true;
    resfile::Entry& x = e[size_t(id)];
    x.Codec = 1;  // flat art: run lengths do
    return LayerFile(make(), &x.Data, error, palStorage);
  }
};


}  // namespace

// A negative bodyOffset marks art that does not depend on the series, such as the fonts: the first
// column is used and the offset is 0. Bad input gives -1, which Entries::Add refuses with an
// error.
s32 ResourceId(u32 layer, s32 parameter, s32 bodyOffset, bool inOven, u32 series) {
  if (layer >= 20 || series >= kSeries || parameter < 0) return -1;
  const u32 column = bodyOffset < 0 ? 0 : series;
  const s32 m = bodyOffset < 0 ? 0 : bodyOffset;
  const s32 base = kBase[layer][column];
  switch (layer) {
    // Each body has a full run of schemes. In a series with 10 of them, scheme 3 on body 2 is 3 +
    // 2 * 10 = 23 past the base.
    case kScheme: return base + parameter + m * s32(SchemeCount(series));
    // The oven versions come first and the others 10 ids later, so parameter plus body offset must
    // stay below 10 to keep them apart.
    case kDetail: return base + parameter + m + (inOven ? 0 : 10);
    case kHighlight: case kTemplate: return base + parameter + m;
    case kStripes: return base + m;
    default: return base + parameter;
  }
}

u32 SchemeCount(u32 series) {
  constexpr u32 kCounts[kSeries] = {10, 10, 4, 5};
  return series < kSeries ? kCounts[series] : 0;
}
// Schemes 0 to 7 are their own type, and after that the types start over at 1: scheme 8 is type 1
// and scheme 9 is type 2.
u32 SchemeColours(u32 scheme) { return scheme < 8 ? scheme : scheme - 7; }
u32 BodyOffsets(u32 series) { return series == 3 ? 1 : 3; }

// Reads the sponsors out of the career tables' source text. Rows count only after a line starting
// "table NIPS", until the next table line. A line such as row 12 "Red Tyres" 5 gives id 12, that
// name and logo 5.
std::vector<Sponsor> Sponsors() {
  std::vector<Sponsor> out;
  std::istringstream in(dbbuild::CareerTablesSource());
  std::string line;
  bool inTable = false;
  while (std::getline(in, line)) {
    if (line.rfind("table ", 0) == 0) inTable = line.rfind("table NIPS", 0) == 0;
    if (!inTable || line.rfind("row ", 0) != 0) continue;
    const size_t q0 = line.find('"'), q1 = line.rfind('"');
    // A row with no quote, or only one, has no name and is skipped.
    if (q0 == std::string::npos || q1 <= q0) continue;
    Sponsor s;
    s.Id = std::atoi(line.c_str() + 4);
    s.Name = line.substr(q0 + 1, q1 - q0 - 1);
    // Parses from just after the closing quote. atoi skips blanks and gives 0 when no number
    // follows.
    s.Logo = std::atoi(line.c_str() + q1 + 1);
    out.push_back(s);
  }
  return out;
}

Layer8 SchemeImage(u32 series, u32 scheme, u32 body) {
  Layer8 l = Blank(kSide, kSide);
  // Fixed colours: black, greys and chrome; 16..255 a default fade.
  const u32 fixed[16] = {Rgba(10, 10, 12),    Rgba(40, 40, 44),    Rgba(80, 80, 86),    Rgba(200, 200, 205),
                         Rgba(150, 150, 156), Rgba(230, 230, 235), Rgba(60, 20, 20),    Rgba(20, 20, 60),
                         Rgba(30, 30, 30),    Rgba(110, 110, 110), Rgba(170, 170, 170), Rgba(250, 250, 250),
                         Rgba(90, 70, 40),    Rgba(20, 60, 20),    Rgba(120, 20, 20),   Rgba(0, 0, 0)};
  for (u32 i = 0; i < 16; ++i) l.Palette[i] = fixed[i];
  for (u32 i = 16; i < 256; ++i) l.Palette[i] = Rgba(i, 255 - i, 128);
  const u32 type = SchemeColours(scheme);
  // Type 0 is one plain colour, types 1 to 4 have one region more than their number, and the
  // fading types have three. BandIndex relies on these limits.
  const u32 colours = type == 0 ? 1 : type <= 4 ? type + 1 : 3;
  for (u32 y = 0; y < kSide; ++y)
    for (u32 x = 0; x < kSide; ++x) {
      float shade = 0;
      // Adding the series moves each series on by one pattern, so scheme 0 of series 2 draws
      // pattern 2.
      const u32 r = Region(scheme + series, x, y, colours, body, &shade);
      At(l, x, y) = BandIndex(type, r, shade);
      // Bumpers, sills and the tail light strip keep their own colours.
      if (x < 6 || x >= kSide - 6) At(l, x, y) = 1;
      // The assignments overwrite each other in order, so this strip also covers the side columns
      // and the bottom rows below win over both.
      if (y >= 340 && y < 346) At(l, x, y) = 3;
      if (y >= 382) At(l, x, y) = 0;
    }
  return l;
}

// Only the marks are drawn; the rest stays at clear index 0, and the part-transparent palette lets
// the paint show through the marks. The round marks square u32 differences that can wrap below
// zero, which is harmless because the square wraps back: -3 still gives 9.
Layer8 DetailImage(u32 body) {
  Layer8 l = Blank(kSide, kSide);
  l.Palette[1] = Rgba(10, 10, 10, 150);   // panel seams
  l.Palette[2] = Rgba(255, 255, 255, 70); // edge light
  l.Palette[3] = Rgba(30, 30, 30, 220);   // fuel filler, pins
  for (u32 y = 0; y < kSide; ++y)
    for (u32 x = 0; x < kSide; ++x) {
      // One seam moves with the body, to x 232, 236 or 240 for bodies 0 to 2.
      const bool seam = x == 136 || x == 232 + body * 4 || y == 104 || y == 200 || y == 340;
      if (seam) At(l, x, y) = 1;
      else if (y == 105 || y == 201) At(l, x, y) = 2;
    }
  // Hood pins and the fuel filler.
  for (const auto& [cx, cy] : {std::pair{110u, 110u}, {110u, 186u}, {300u, 80u}})
    for (u32 y = cy - 3; y <= cy + 3; ++y)
      for (u32 x = cx - 3; x <= cx + 3; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 9) At(l, x, y) = 3;
  return l;
}

Layer8 HighlightImage(u32 body) {
  Layer8 l = Blank(kSide, kSide);
  // Light from above: the roof bright, the sides falling off downward.
  for (u32 y = 0; y < kSide; ++y)
    for (u32 x = 0; x < kSide; ++x) {
      // The top band falls from 160 at y 0 to 57 at y 103. The middle one rises from 152 to 200 at
      // y 152 and falls again, and the lower one starts at 150 and loses 1 every two rows.
      const u32 band = y < 104 ? 160 - y : y < 200 ? 200 - (y > 152 ? y - 152 : 152 - y) : 150 - (y - 200) / 2;
      // Adds a faint ripple of 0 to 7 that repeats every 64 pixels and shifts by 16 per body. The
      // palette below is a plain grey ramp, so the index is the brightness.
      At(l, x, y) = u8(std::min<u32>(255, band + (x + body * 16) % 64 / 8));
    }
  for (u32 i = 0; i < 256; ++i) l.Palette[i] = Rgba(i, i, i);
  return l;
}

Layer8 TemplateImage(u32 body) {
  Layer8 l = Blank(kSide, kSide);
  // 216..255: glass (a blue-grey fade), tyre black and chrome.
  for (u32 i = 216; i < 248; ++i) {
    // Runs from 30 at index 216 to 123 at index 247, with green 10 and blue 30 higher for the
    // tint.
    const u32 g = 30 + (i - 216) * 3;
    l.Palette[i] = Rgba(g, g + 10, g + 30);
  }
  for (u32 i = 248; i < 252; ++i) l.Palette[i] = Rgba(15, 15, 15);
  for (u32 i = 252; i < 256; ++i) l.Palette[i] = Rgba(200, 205, 210);
  // Glass spreads the 32 glass indices over the height, 216 in the top row and 247 in the bottom
  // one. The max avoids dividing by zero for a single row. Nothing is clipped, so rectangles must
  // lie on the canvas.
  auto rect = [&](u32 x0, u32 y0, u32 w, u32 h, bool glass) {
    for (u32 y = y0; y < y0 + h; ++y)
      for (u32 x = x0; x < x0 + w; ++x) At(l, x, y) = glass ? u8(216 + (y - y0) * 31 / std::max(1u, h - 1)) : 252;
  };
  // Side windows, windscreen and rear window.
  rect(230, 6 + body, 104, 16, true);
  rect(230, 300, 104, 16, true);
  rect(276, 110, 18, 80, true);
  rect(140, 110, 16, 80, true);
  // Chrome of the grille.
  rect(8, 110, 10, 80, false);
  return l;
}

Layer8 FontImage(u32 layer, u32 style) {
  u32 cw = 0, ch = 0;
  CellOf(layer, &cw, &ch);
  // The sheet is 11 cells wide, but only the ten digits are drawn, so the last cell stays clear.
  Layer8 l = Blank(cw * 11, ch);
  l.Palette = FontPalette();
  const Style& s = kStyleTable[style % kStyles];
  const float aspect = float(ch) / float(cw);
  // The width of one texel in cell widths, the unit DigitDistance works in. In a 9-texel cell it
  // is 0.111, so the minimum of 0.75 texel lifts a stroke of 0.06 to 0.083.
  const float px = 1.f / float(cw);
  // The smallest font keeps at least a texel of stroke.
  const float stroke = std::max(s.stroke, 0.75f * px), outline = std::max(s.outline, 0.6f * px);
  for (u32 d = 0; d < 10; ++d)
    for (u32 y = 0; y < ch; ++y)
      for (u32 x = 0; x < cw; ++x) {
        // Samples the middle of each texel, which keeps the digit centred in its cell.
        const float u = (float(x) + 0.5f) / float(cw), v = (float(y) + 0.5f) / float(ch);
        const float dist = DigitDistance(d, s, u, v, aspect);
        u8 ix = 0;
        // The indices follow the bands of FontPalette. The fill goes from 255 on the stroke's
        // centre line to 208 at its edge, the next texel blends from 207 down to 64, and the
        // outline and shadow take 40 and 20 from the outline's band.
        if (dist < stroke) ix = u8(255 - std::min(47.f, dist / stroke * 47.f));
        else if (dist < stroke + px) ix = u8(64 + 143 * (stroke + px - dist) / px);
        else if (dist < stroke + outline) ix = 40;
        else if (s.shadow) {
          // Measures the same digit shifted two texels right and down. px / aspect is one texel of
          // height, 1/64 in a 64-row cell. As the last branch, the shadow never covers the digit
          // or its outline.
          const float sd = DigitDistance(d, s, u - 2 * px, v - 2 * px / aspect, aspect);
          if (sd < stroke) ix = 20;
        }
        At(l, d * cw + x, y) = ix;
      }
  return l;
}

Layer8 DecalImage(u32 layer, const Sponsor& s) {
  const bool banner = layer == kPitSponsor;
  // The clamp keeps the table index between 0 and 8, so any other layer number borrows the nearest
  // decal's place.
  const Place p = banner ? Place{0, 0, 96, 32} : kPlaces[std::clamp<u32>(layer, 7, 15) - 7];
  Layer8 l = Blank(p.w, p.h);
  // Colours by the name's two words.
  const std::string first = s.Name.substr(0, s.Name.find(' '));
  // Only the first space splits the name. A name without one has an empty trade, for which Text
  // draws nothing.
  const std::string trade = s.Name.find(' ') == std::string::npos ? "" : s.Name.substr(s.Name.find(' ') + 1);
  // The colours come from hashes of the words, so a sponsor looks the same on each of its decals
  // and in each build. The sums may wrap, which is harmless in u32.
  u32 h1 = 0, h2 = 0;
  for (char c : first) h1 = h1 * 31 + u8(c);
  for (char c : trade) h2 = h2 * 37 + u8(c);
  constexpr u32 kInks[8][3] = {{200, 30, 30}, {30, 80, 200}, {240, 190, 20}, {20, 150, 60},
                               {240, 240, 240}, {120, 30, 160}, {250, 110, 20}, {20, 20, 20}};
  // This row also decides the lettering through the weighted sum below. The first row gives 600 +
  // 180 + 30 = 810, under 1300, and gets light letters; the third gives 720 + 1140 + 20 = 1880 and
  // gets dark ones.
  const u32* bg = kInks[h1 % 8];
  // Lettering in white or black, whichever stands out on the badge.
  const u32* ink = bg[0] * 3 + bg[1] * 6 + bg[2] > 1300 ? kInks[7] : kInks[4];
  const u32* edge = kInks[h2 % 8];
  // Both pointers point into kInks, so comparing them compares rows. Without this the border would
  // vanish into a badge of the same colour.
  if (edge == bg) edge = ink;
  l.Palette[1] = Rgba(bg[0], bg[1], bg[2]);
  l.Palette[2] = Rgba(edge[0], edge[1], edge[2]);
  l.Palette[3] = Rgba(ink[0], ink[1], ink[2]);
  l.Palette[4] = Rgba(0, 0, 0, 96);  // a soft drop edge
  // A rounded badge with a border in the trade's colour.
  const u32 r = std::min(p.w, p.h) / 5;
  for (u32 y = 0; y < p.h; ++y)
    for (u32 x = 0; x < p.w; ++x) {
      // How far the pixel reaches into the corner zone, 0 between the zones. On a badge 68 wide
      // with radius 13, both x 0 and x 67 give 13, so the two sides match.
      const u32 dx = x < r ? r - x : x + r >= p.w ? x + r + 1 - p.w : 0;
      const u32 dy = y < r ? r - y : y + r >= p.h ? y + r + 1 - p.h : 0;
      // Pixels outside the corner's circle keep index 0, which rounds the badge.
      if (dx * dx + dy * dy > r * r) continue;
      // The first four tests frame the straight sides two pixels wide, and the last follows the
      // curve: with radius 13 it takes squared distances from 143 to 169.
      const bool border = x < 2 || y < 2 || x + 2 >= p.w || y + 2 >= p.h || dx * dx + dy * dy + 2 * r >= r * r;
      At(l, x, y) = border ? 2 : 1;
    }
  // Places more than one and a half times as tall as wide get turned text: 37 x 77 does, as 77 is
  // over 55, while 68 x 86 does not.
  const bool turned = p.h > p.w * 3 / 2;
  // The smallest places have room for the initial only. A 24 x 20 place leaves a 20 x 16 box,
  // where one letter is drawn at scale 2.
  if (p.w <= 24) {
    Text(l, first.substr(0, 1), 2, 2, p.w - 4, p.h - 4, 3);
  } else if (layer == kPrimary) {
    // The hood: the name over the trade, turned to read along the car.
    Text(l, first, 4, 4, p.w / 2 - 4, p.h - 8, 3, true);
    Text(l, trade, p.w / 2, 8, p.w / 2 - 6, p.h - 16, 2, true);
  } else {
    Text(l, first, 3, 3, p.w - 6, p.h - 6, 3, turned);
  }
  return l;
}

Layer8 StickerImage(u32 layer, u32 set) {
  Layer8 l = Blank(144, 66);
  constexpr u32 kCols[6][3] = {{240, 240, 240}, {220, 40, 40}, {30, 60, 180}, {250, 200, 20}, {20, 20, 20},
                               {40, 160, 70}};
  for (u32 i = 0; i < 6; ++i) l.Palette[1 + i] = Rgba(kCols[i][0], kCols[i][1], kCols[i][2]);
  // Rows of small contingency badges: 4 x 2, each with two letters.
  static const char* kMarks[] = {"QX", "VR", "TL", "MK", "ZD", "PB", "HN", "GW", "JC", "FS", "RY", "LU"};
  for (u32 k = 0; k < 8; ++k) {
    const u32 bx = (k % 4) * 36, by = (k / 4) * 33;
    // Cycles through palette entries 1 to 6. Entry 5 is the dark one, so it takes the light entry
    // 1 as ink and the others take 5.
    const u32 bg = 1 + (k + set + layer) % 6, ink = bg == 5 ? 1 : 5;
    for (u32 y = by + 2; y < by + 31; ++y)
      for (u32 x = bx + 2; x < bx + 34; ++x) At(l, x, y) = u8(bg);
    // The step of 3 through 12 marks repeats after four badges, so the lower row has the same
    // marks as the upper one, on other colours.
    Text(l, kMarks[(k * 3 + set * 5 + layer) % 12], bx + 4, by + 6, 28, 21, u8(ink));
  }
  return l;
}

Layer8 StripesImage() {
  Layer8 l = Blank(256, 32);
  l.Palette[1] = Rgba(250, 220, 0);
  l.Palette[2] = Rgba(240, 120, 0);
  l.Palette[3] = Rgba(250, 220, 0, 128);
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 256; ++x) {
      // Diagonal stripes with a period of 32: 14 pixels of entry 1, 4 clear and 14 of entry 2. The
      // width of 256 is a multiple of 32, so the pattern meets itself at the left and right edges.
      const u32 d = (x + y) % 32;
      At(l, x, y) = y < 2 || y >= 30 ? 3 : d < 14 ? 1 : d < 18 ? 0 : 2;
    }
  return l;
}

// An all-zero picture with four bytes per pixel, used for the file entries that hold a buffer
// instead of art.
texfile::Texture Target32(u32 w, u32 h, u32 mips) {
  texfile::Texture t;
  t.Mips = mips;
  t.Name = "BAKE32";
  t.Pixels.Width = w, t.Pixels.Height = h;
  t.Pixels.Rgba.assign(size_t(w) * h * 4, 0);
  t.Format = 6;
  return t;
}

// Wraps one layer as a material file with a single texture. Indices and palette are handed over as
// they are, not as colours, because the index bands carry meaning of their own.
bool LayerFile(const Layer8& l, std::vector<u8>* out, std::string* error, u32 palStorage) {
  texfile::Texture t;
  t.Name = "LAYER";
  t.Pixels.Width = l.Width, t.Pixels.Height = l.Height;
  t.Format = 9;
  t.PalFormat = palStorage;
  t.Linear = true;
  t.GivenPalette = l.Palette;
  t.Indices = l.Indices;
  std::vector<texfile::Texture> one(1);
  one[0] = std::move(t);
  return texfile::BuildMaterialFile(one, {}, out, error);
}

bool BuildCarParts(std::vector<u8>* out, std::string* error) {
  // The highest base in kBase is 2942, which takes one entry per style, so this count makes the
  // last style the last entry.
  constexpr u32 kEntries = 2942 + kStyles;
  Entries f;
  f.e.resize(kEntries);
  f.done.assign(kEntries, false);
  for (u32 i = 0; i < kEntries; ++i) {
    char label[16];
    std::snprintf(label, sizeof label, "part%04u", i);
    // Every entry starts with a label and one zero byte, so ids that nothing below draws still
    // exist in the file.
    f.e[i] = {label, {0}, 0};
  }
  // Where two series share a base, such as 20 and 20 in the first row of kBase, the later one
  // finds the entry done and series 0's image stays.
  for (u32 series = 0; series < kSeries; ++series)
    for (u32 m = 0; m < BodyOffsets(series); ++m) {
      for (u32 s = 0; s < SchemeCount(series); ++s)
        if (!f.Add(ResourceId(kScheme, s32(s), s32(m), false, series), [&] { return SchemeImage(series, s, m); }, error))
          return false;
      if (!f.Add(ResourceId(kDetail, 0, s32(m), false, series), [&] { return DetailImage(m); }, error) ||
          !f.Add(ResourceId(kDetail, 0, s32(m), true, series), [&] { return DetailImage(m); }, error) ||
          !f.Add(ResourceId(kHighlight, 0, s32(m), false, series), [&] { return HighlightImage(m); }, error) ||
          !f.Add(ResourceId(kTemplate, 0, s32(m), false, series), [&] { return TemplateImage(m); }, error) ||
          !f.Add(ResourceId(kStripes, 0, s32(m), false, series), [&] { return StripesImage(); }, error))
        return false;
    }
  // The body offset of -1 selects the bases that do not depend on the series, so each style is
  // stored once per font layer.
  for (u32 style = 0; style < kStyles; ++style)
    for (u32 layer : {u32(kLargeFont), u32(kSmallFont), u32(kUIFont)})
      if (!f.Add(ResourceId(layer, s32(style), -1, false, 0), [&] { return FontImage(layer, style); }, error))
        return false;
  for (u32 series = 0; series < kSeries; ++series)
    for (u32 set = 0; set < kStickerSets; ++set)
      for (u32 layer : {u32(kStickers), u32(kStickers2)})
        if (!f.Add(ResourceId(layer, s32(set), 0, false, series), [&] { return StickerImage(layer, set); }, error))
          return false;
  // Decals by logo, the same art in every series; a sponsor without a row
  // reads logo 1.
  for (const Sponsor& sp : Sponsors()) {
    // Logos 0 to 96 fill the 97 ids between two layer bases, such as 224 and 321. A larger logo
    // would land in the next layer's range.
    if (sp.Logo < 0 || sp.Logo > 96) continue;  // past a layer's room
    for (u32 layer = kPrimary; layer <= 15; ++layer) {
      const s32 first = ResourceId(layer, sp.Logo, 0, false, 0);
      if (!f.Add(first, [&] { return DecalImage(layer, sp); }, error)) return false;
      for (u32 series = 1; series < kSeries; ++series) {
        const s32 id = ResourceId(layer, sp.Logo, 0, false, series);
        // Skips ids that the series shares with series 0 or that an earlier sponsor with the same
        // logo filled. Otherwise the finished bytes are copied instead of drawing and encoding the
        // decal again.
        if (f.Has(id)) continue;
        f.done[size_t(id)] = true;
        f.e[size_t(id)].Data = f.e[size_t(first)].Data;
        f.e[size_t(id)].Codec = f.e[size_t(first)].Codec;
      }
    }
    if (!f.Add(ResourceId(kPitSponsor, sp.Logo, 0, false, 0), [&] { return DecalImage(kPitSponsor, sp); }, error))
      return false;
  }
  // The banner buffers: the 8-bit result (split palette) is also the
  // template the car objects copy.
  if (!f.Add(kPitBanner8, [] {
        Layer8 banner = Blank(128, 32);
        // Every entry is the same light grey, so the blank banner shows as a plain surface
        // whatever its indices are.
        for (u32 i = 0; i < 256; ++i) banner.Palette[i] = Rgba(230, 230, 230);
        return banner;
      }, error, 3))
    return false;
  // Filled directly and not through Add, which only takes indexed layers.
  f.e[kPitBanner32].Codec = 5;
  if (!texfile::BuildMaterialFile({Target32(128, 32)}, {}, &f.e[kPitBanner32].Data, error)) return false;
  return resfile::Build(f.e, FileOptions(), *out, error);
}

bool BuildCarResFE(std::vector<u8>* out, std::string* error) {
  // kResult8 is the last id in the file, hence one more entry than its value.
  std::vector<resfile::Entry> e(kResult8 + 1);
  for (u32 i = 0; i <= kResult8; ++i) {
    char label[16];
    std::snprintf(label, sizeof label, "fe%03u", i);
    e[i] = {label, {0}, 0};
  }
  // Ready-made skins: the liveries of the sample's paint schemes.
  for (const cargen::Scheme& s : cargen::SampleSchemes()) {
    // Ids from kSkins up are left out, so a livery cannot land on the targets and the result
    // stored after the skins.
    if (s.TexId >= kSkins) continue;
    e[s.TexId].Codec = 5;
    if (!cargen::LiveryLibrary(s, &e[s.TexId].Data, error)) return false;
  }
  for (u32 i = 0; i < 5; ++i) {
    e[kFirstTarget + i].Codec = 5;
    if (!texfile::BuildMaterialFile({Target32(kSide, kSide, kTargetMips)}, {}, &e[kFirstTarget + i].Data, error)) return false;
  }
  e[kResult8].Codec = 5;
  if (!LayerFile(Blank(kSide, kSide), &e[kResult8].Data, error)) return false;
  return resfile::Build(e, FileOptions(), *out, error);
}

bool WriteDiscFiles(const std::string& dir, std::string* error) {
  std::vector<u8> parts, fe;
  // Both files are built in memory before either is written, so a failed build leaves the disc
  // folder untouched.
  if (!BuildCarParts(&parts, error) || !BuildCarResFE(&fe, error)) return false;
  if (!resfile::WriteFile(dir + "/carparts.dat", parts) || !resfile::WriteFile(dir + "/carresFE.dat", fe)) {
    if (error) *error = "cannot write the car art under " + dir;
    return false;
  }
  return true;
}

}  // namespace carart
