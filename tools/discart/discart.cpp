// The disc pictures' drawing: plain software fills with coverage, texts in
// DejaVu through FreeType (without FreeType the texts are left out and the
// pictures keep their shapes).
#include "discart/discart.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "fontfile/fontfile.h"
#include "trackgen/trackgen.h"

namespace discart {
namespace {
// All drawing here ends in Canvas::Blend, which clips to the picture and mixes one pixel by a
// coverage of 0 to 256. The shape methods work out that coverage and Text takes it from font
// pixels, while the free functions below build their motifs out of those shapes. Nothing is kept
// but the pixels, so the order of calls is the layering: a later call paints over an earlier one.
// Fonts and the sample tracks are built on first use and held in static storage.
constexpr float kPi = 3.14159265f;

// Keeps one font per size and weight. When loading fails, the emptied font is stored all the same,
// so the load is not tried again and texts measure 0 wide. The pointer stays valid because entries
// are never erased.
const fontfile::Font* FontOf(u32 size, bool bold) {
  static std::map<std::pair<u32, bool>, std::unique_ptr<fontfile::Font>> fonts;
  auto& slot = fonts[{size, bold}];
  if (!slot) {
    std::vector<u16> codes;
    for (u16 c = 32; c < 127; ++c) codes.push_back(c);
    fontfile::TrueTypeOptions opt;
    opt.PixelSize = size;
    opt.Kerning = false;
    auto f = std::make_unique<fontfile::Font>();
    if (!fontfile::FromTrueType(bold ? fontfile::DefaultDejaVuBoldPath() : fontfile::DefaultDejaVuPath(), codes, opt,
                                f.get()))
      f->Glyphs.clear();
    slot = std::move(f);
  }
  return slot.get();
}

// Glyphs are found by position, so this relies on FontOf asking for codes 32 to 126 in order: 'A'
// (65) is entry 33. Other bytes, and every byte of an emptied font, give null, which callers skip.
const fontfile::Glyph* GlyphOf(const fontfile::Font& f, char ch) {
  const u16 code = u16(u8(ch));
  return code >= 32 && code < 127 && size_t(code - 32) < f.Glyphs.size() ? &f.Glyphs[code - 32] : nullptr;
}
}  // namespace

// Clamping t keeps each channel between its two ends, so the cast to u8 cannot wrap. From 200 to
// 100 at t = 0.25 gives 175.
Rgb Mix(Rgb a, Rgb b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const auto m = [t](u8 x, u8 y) { return u8(std::lround(float(x) + (float(y) - float(x)) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// A k above 1 brightens. Channels saturate one by one: 200 at k = 1.4 would be 280 and becomes
// 255.
Rgb Shade(Rgb c, float k) {
  const auto s = [k](u8 x) { return u8(std::clamp(std::lround(float(x) * k), 0l, 255l)); };
  return {s(c.r), s(c.g), s(c.b)};
}

Rgb TeamColour(u32 n) {
  static const Rgb kTeams[] = {{200, 32, 40},  {24, 70, 190},  {244, 196, 40}, {30, 140, 70},
                               {240, 120, 20}, {120, 40, 150}, {20, 150, 170}, {235, 235, 235},
                               {30, 30, 36},   {180, 20, 110}, {110, 180, 40}, {90, 110, 130}};
  // The divisor must stay equal to the table's length. Numbers past the end wrap, so 14 gives
  // entry 2.
  return kTeams[n % 12];
}

Canvas::Canvas(u32 width, u32 height, Rgb fill) {
  m_img.Width = width, m_img.Height = height;
  m_img.Rgba.resize(size_t(width) * height * 4);
  for (size_t i = 0; i < size_t(width) * height; ++i) {
    m_img.Rgba[i * 4] = fill.r, m_img.Rgba[i * 4 + 1] = fill.g, m_img.Rgba[i * 4 + 2] = fill.b;
    // Blend never writes alpha, so this is what keeps the drawn picture opaque.
    m_img.Rgba[i * 4 + 3] = 255;
  }
}

void Canvas::Blend(s32 x, s32 y, Rgb c, u32 cover) {
  if (x < 0 || y < 0 || x >= W() || y >= H() || !cover) return;
  u8* p = &m_img.Rgba[(size_t(y) * m_img.Width + u32(x)) * 4];
  // Capping at 256 keeps 256 - k from wrapping below zero. At 256 the new colour replaces the old
  // exactly; at 64, 100 under 200 becomes (100 * 192 + 200 * 64) / 256 = 125.
  const u32 k = std::min<u32>(cover, 256);
  p[0] = u8((p[0] * (256 - k) + c.r * k) / 256);
  p[1] = u8((p[1] * (256 - k) + c.g * k) / 256);
  p[2] = u8((p[2] * (256 - k) + c.b * k) / 256);
}

// x1 and y1 are exclusive, so rectangles that share an edge do not overlap. An empty or reversed
// one draws nothing.
void Canvas::Rect(s32 x0, s32 y0, s32 x1, s32 y1, Rgb c, u32 cover) {
  for (s32 y = std::max(y0, 0); y < std::min(y1, H()); ++y)
    for (s32 x = std::max(x0, 0); x < std::min(x1, W()); ++x) Blend(x, y, c, cover);
}

void Canvas::VGradient(s32 y0, s32 y1, Rgb top, Rgb bottom) {
  // Dividing by the rows less one lands the last row exactly on bottom: five rows get t = 0, 0.25,
  // 0.5, 0.75 and 1. The max avoids 0 / 0 for a single row, which gets top.
  for (s32 y = y0; y < y1; ++y) Rect(0, y, W(), y + 1, Mix(top, bottom, float(y - y0) / float(std::max(1, y1 - y0 - 1))));
}

void Canvas::Ellipse(float cx, float cy, float rx, float ry, Rgb c, u32 cover) {
  if (rx <= 0 || ry <= 0) return;
  for (s32 y = s32(std::floor(cy - ry)) - 1; y <= s32(std::ceil(cy + ry)); ++y)
    for (s32 x = s32(std::floor(cx - rx)) - 1; x <= s32(std::ceil(cx + rx)); ++x) {
      u32 in = 0;
      // Four samples at the quarter points of the pixel: bit 0 of s picks the column, bit 1 the
      // row. Three hits at cover 256 blend with 192, which softens the rim.
      for (int s = 0; s < 4; ++s) {
        const float dx = (float(x) + 0.25f + 0.5f * float(s & 1) - cx) / rx;
        const float dy = (float(y) + 0.25f + 0.5f * float(s >> 1) - cy) / ry;
        in += dx * dx + dy * dy <= 1.0f;
      }
      Blend(x, y, c, cover * in / 4);
    }
}

void Canvas::Disc(float cx, float cy, float r, Rgb c, u32 cover) { Ellipse(cx, cy, r, r, c, cover); }

void Canvas::RoundRect(s32 x0, s32 y0, s32 x1, s32 y1, s32 r, Rgb c, u32 cover) {
  for (s32 y = y0; y < y1; ++y)
    for (s32 x = x0; x < x1; ++x) {
      // Counts how far the pixel reaches into a corner square, 0 outside it. With x0 = 0 and r =
      // 4, x = 0 gives 4, x = 3 gives 1 and x = 4 gives 0; the right side mirrors this. The corner
      // pixel itself has 16 + 16 > 16 and is left out. Edges are hard, without partial coverage.
      const s32 dx = x < x0 + r ? x0 + r - x : x >= x1 - r ? x - (x1 - r - 1) : 0;
      const s32 dy = y < y0 + r ? y0 + r - y : y >= y1 - r ? y - (y1 - r - 1) : 0;
      if (dx * dx + dy * dy <= r * r) Blend(x, y, c, cover);
    }
}

// Works row by row: four sample lines per pixel row each add their spans to a count per pixel, and
// the row is blended once at the end. Only the vertical direction is smoothed, since span ends are
// rounded to whole pixels.
void Canvas::Polygon(const std::vector<float>& xy, Rgb c, u32 cover) {
  const size_t n = xy.size() / 2;
  if (n < 3) return;
  float minY = xy[1], maxY = xy[1];
  for (size_t i = 0; i < n; ++i) minY = std::min(minY, xy[i * 2 + 1]), maxY = std::max(maxY, xy[i * 2 + 1]);
  const s32 ya = std::max(0, s32(std::floor(minY))), yb = std::min(H() - 1, s32(std::ceil(maxY)));
  std::vector<u32> row(static_cast<size_t>(W()));
  for (s32 y = ya; y <= yb; ++y) {
    std::fill(row.begin(), row.end(), 0u);
    for (int sub = 0; sub < 4; ++sub) {
      const float sy = float(y) + 0.125f + 0.25f * float(sub);
      std::vector<float> xs;
      for (size_t i = 0; i < n; ++i) {
        const float x0 = xy[i * 2], y0 = xy[i * 2 + 1], x1 = xy[(i + 1) % n * 2], y1 = xy[(i + 1) % n * 2 + 1];
        // An end lying exactly on the sample line counts with the ends above it, so a corner
        // shared by two edges is not counted twice and crossings come in pairs. Level edges never
        // pass the test, which also keeps the division away from zero.
        if ((y0 <= sy) != (y1 <= sy)) xs.push_back(x0 + (sy - y0) / (y1 - y0) * (x1 - x0));
      }
      std::sort(xs.begin(), xs.end());
      // Sorted crossings pair up as enter and leave. The spans of one sample line do not overlap,
      // so a pixel's count never passes 4 and its coverage never passes cover.
      for (size_t k = 0; k + 1 < xs.size(); k += 2)
        for (s32 x = std::max(0, s32(std::lround(xs[k]))); x < std::min(W(), s32(std::lround(xs[k + 1]))); ++x) ++row[size_t(x)];
    }
    for (s32 x = 0; x < W(); ++x)
      if (row[size_t(x)]) Blend(x, y, c, cover * row[size_t(x)] / 4);
  }
}

void Canvas::Line(float x0, float y0, float x1, float y1, float width, Rgb c) {
  const float dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
  if (len <= 0) return;
  // Half the width along the line's normal: from (0, 0) to (10, 0) at width 4 the offset is 2 up
  // and down. The ends are cut flat at the two points.
  const float nx = -dy / len * width / 2, ny = dx / len * width / 2;
  Polygon({x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny}, c);
}

// cell must be positive or the loops do not advance. Colours alternate from the rectangle's own
// corner, which gets a, and the last cells are cut at x1 and y1.
void Canvas::Chequer(s32 x0, s32 y0, s32 x1, s32 y1, s32 cell, Rgb a, Rgb b) {
  for (s32 y = y0; y < y1; y += cell)
    for (s32 x = x0; x < x1; x += cell)
      Rect(x, y, std::min(x + cell, x1), std::min(y + cell, y1), ((x - x0) / cell + (y - y0) / cell) % 2 ? b : a);
}

// The pattern follows canvas coordinates, not the rectangle, so neighbouring rectangles line up. A
// pitch of 12 lights sums 0 to 3 of every 12; a pitch of 1 or 2 lights nothing, and 0 is not
// allowed.
void Canvas::Stripes(s32 x0, s32 y0, s32 x1, s32 y1, s32 pitch, u32 cover) {
  for (s32 y = std::max(0, y0); y < std::min(H(), y1); ++y)
    for (s32 x = std::max(0, x0); x < std::min(W(), x1); ++x)
      if (((x + y) % pitch) < pitch / 3) Blend(x, y, kWhite, cover);
}

// Characters without a glyph add nothing, just as Text skips them, so measured and drawn widths
// agree.
s32 TextWidth(const std::string& text, u32 size, bool bold) {
  const fontfile::Font* f = FontOf(size, bold);
  s32 w = 0;
  for (char ch : text)
    if (const fontfile::Glyph* g = GlyphOf(*f, ch)) w += g->Advance;
  return w;
}

// Shrinking stops at size 7, so a long text can still come out wider than maxWidth. Each size
// tried is loaded into the font cache.
s32 Canvas::Text(const std::string& text, s32 x, s32 y, u32 size, bool bold, Rgb colour, Align align, s32 maxWidth,
                 s32 shadow) {
  while (maxWidth > 0 && size > 7 && TextWidth(text, size, bold) > maxWidth) --size;
  const fontfile::Font* f = FontOf(size, bold);
  const s32 width = TextWidth(text, size, bold);
  s32 left = align == Align::Left ? x : align == Align::Centre ? x - width / 2 : x - width;
  const s32 top = y - s32(size) * 3 / 5;
  // Pass 0 draws the shadow, moved right and down, and pass 1 the text over it. Without a shadow
  // the loop starts at pass 1.
  for (int pass = shadow > 0 ? 0 : 1; pass < 2; ++pass) {
    const s32 off = pass ? 0 : shadow;
    const Rgb ink = pass ? colour : kBlack;
    s32 pen = left + off;
    for (char ch : text) {
      const fontfile::Glyph* g = GlyphOf(*f, ch);
      if (!g) continue;
      for (u32 gy = 0; gy < g->Height; ++gy)
        for (u32 gx = 0; gx < g->Width; ++gx) {
          const u32 v = g->Pixels[gy * g->Width + gx];
          // Scales a font pixel so that 15 becomes full cover 256; the shadow takes three quarters
          // of it, 192.
          Blend(pen + g->XOffset + s32(gx), top + off + g->YOffset + s32(gy), ink, v * 256 / 15 * (pass ? 1 : 3) / (pass ? 1 : 4));
        }
      pen += g->Advance;
    }
  }
  return width;
}

u32 Canvas::Paragraph(const std::string& text, s32 x, s32 y, u32 size, bool bold, Rgb colour, s32 maxWidth,
                      s32 leading, Align align) {
  std::vector<std::string> lines;
  std::string line, word;
  // Adds the finished word to the line, or starts a new line with it when the two together are too
  // wide. An empty word returns at once, so runs of spaces collapse to one.
  const auto flushWord = [&] {
    if (word.empty()) return;
    const std::string joined = line.empty() ? word : line + " " + word;
    // A word too wide by itself still goes on an empty line, without pushing a blank one first;
    // Text then shrinks it.
    if (!line.empty() && TextWidth(joined, size, bold) > maxWidth) {
      lines.push_back(line);
      line = word;
    } else {
      line = joined;
    }
    word.clear();
  };
  for (char ch : text) {
    if (ch == ' ') flushWord();
    else if (ch == '\n') flushWord(), lines.push_back(line), line.clear();
    else word += ch;
  }
  flushWord();
  if (!line.empty()) lines.push_back(line);
  for (size_t i = 0; i < lines.size(); ++i)
    Text(lines[i], x, y + s32(i) * leading, size, bold, colour, align, maxWidth, std::max<s32>(1, s32(size) / 12));
  return u32(lines.size());
}

const std::vector<trackgen::Params>& Tracks() {
  static const std::vector<trackgen::Params> tracks = trackgen::SampleTracks();
  return tracks;
}

void PlanPoint(const trackgen::Params& p, float t, float* x, float* y) {
  if (p.shape == trackgen::Shape::FigureEight) {
    *x = std::sin(2 * kPi * t);
    *y = 0.55f * std::sin(4 * kPi * t);
    return;
  }
  // Two straights of length s and two half circles of radius r.
  const float lap = float(p.lengthMiles * 5280.0);
  // lap is in feet, so turnRadius must be too. Without a radius the whole lap becomes one circle
  // and s is 0.
  const float r = p.turnRadius > 0 ? float(p.turnRadius) : lap / (2 * kPi);
  // Turns longer than the lap would make the straights negative; they become 0 instead. The
  // distance d below is then taken from the shape's real length, not from lap, so t = 1 still
  // closes the loop.
  const float s = std::max(0.0f, (lap - 2 * kPi * r) / 2);
  // Half the overall length, straight plus turns. Dividing by it puts x in -1..1 and y within r /
  // half: with s = 2r, y stays within 0.5.
  const float half = s / 2 + r;
  float d = t * (2 * s + 2 * kPi * r), px, py;
  // Each failed test has already taken its section off d, so a branch sees the distance from its
  // own start. The last one still has to subtract the second straight.
  if (d < s) {
    px = -s / 2 + d, py = r;
  } else if ((d -= s) < kPi * r) {
    const float a = d / r;
    px = s / 2 + r * std::sin(a), py = r * std::cos(a);
  } else if ((d -= kPi * r) < s) {
    px = s / 2 - d, py = -r;
  } else {
    const float a = (d - s) / r;
    px = -s / 2 - r * std::sin(a), py = -r * std::cos(a);
  }
  *x = px / half, *y = py / half;
  // Mirroring y reverses the direction of travel and moves the first straight to the other side.
  // The figure eight has returned before this.
  if (p.clockwise) *y = -*y;
}

void TrackPlan(Canvas& c, const trackgen::Params& p, float cx, float cy, float scale, float width, Rgb edge, Rgb road,
               float squash) {
  // The whole edge is stamped before any road; in a single pass later edge stamps would cover road
  // already drawn. width is the stamp's radius, so the band is about twice as wide.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < 900; ++i) {
      float x, y;
      PlanPoint(p, float(i) / 900.0f, &x, &y);
      const float w = pass ? width * 0.6f : width;
      c.Ellipse(cx + x * scale, cy + y * scale * squash, w, std::max(1.0f, w * std::max(squash, 0.5f)),
                pass ? road : edge);
    }
}

void CarSide(Canvas& c, float x, float baseY, float length, Rgb body, Rgb trim, s32 number, bool flip) {
  const float L = length, h = L * 0.27f;
  // Outline points along the car from its tail, nose right.
  const float shape[] = {0.00f, 0.30f, 0.02f, 0.72f, 0.10f, 0.76f, 0.30f, 0.78f, 0.40f, 1.00f,
                         0.62f, 1.00f, 0.75f, 0.74f, 0.95f, 0.66f, 1.00f, 0.50f, 0.99f, 0.22f};
  // Mirrors positions only, so a flipped car's number still reads normally.
  const auto X = [&](float f) { return flip ? x + L - f * L : x + f * L; };
  std::vector<float> pts;
  for (size_t i = 0; i < std::size(shape); i += 2) pts.push_back(X(shape[i])), pts.push_back(baseY - h * 0.15f - shape[i + 1] * h);
  pts.push_back(X(0.99f)), pts.push_back(baseY - h * 0.18f);
  pts.push_back(X(0.0f)), pts.push_back(baseY - h * 0.18f);
  c.Polygon(pts, body);
  // A stripe along the side, the windows and the roundel.
  c.Polygon({X(0.02f), baseY - h * 0.52f, X(0.99f), baseY - h * 0.52f, X(0.99f), baseY - h * 0.44f, X(0.02f),
             baseY - h * 0.44f},
            trim);
  c.Polygon({X(0.42f), baseY - h * 1.08f, X(0.60f), baseY - h * 1.08f, X(0.70f), baseY - h * 0.86f, X(0.34f),
             baseY - h * 0.86f},
            {40, 52, 70});
  // The roundel lies across the stripe, so it must come after it.
  const float rx = X(0.5f), ry = baseY - h * 0.55f, rr = h * 0.27f;
  c.Disc(rx, ry, rr, kWhite);
  // A negative number leaves the roundel blank. The limit of 1.8 radii keeps the digits inside the
  // disc's 2.
  if (number >= 0) c.Text(std::to_string(number), s32(rx), s32(ry), u32(std::max(7.0f, rr * 1.35f)), true, kBlack, Align::Centre, s32(rr * 1.8f));
  for (float f : {0.2f, 0.8f}) {
    c.Disc(X(f), baseY - h * 0.22f, h * 0.24f, kBlack);
    c.Disc(X(f), baseY - h * 0.22f, h * 0.12f, kSilver);
  }
}

// Boxes are given in car lengths, u towards the nose and v across, then turned by the angle. Angle
// 0 points right, and as y runs down the picture, larger angles turn clockwise on it.
void CarTop(Canvas& c, float cx, float cy, float length, float angle, Rgb body, Rgb trim) {
  const float ca = std::cos(angle), sa = std::sin(angle);
  const auto box = [&](float a0, float a1, float b0, float b1, Rgb col) {
    std::vector<float> p;
    for (auto [u, v] : {std::pair{a0, b0}, {a1, b0}, {a1, b1}, {a0, b1}})
      p.push_back(cx + (u * ca - v * sa) * length), p.push_back(cy + (u * sa + v * ca) * length);
    c.Polygon(p, col);
  };
  box(-0.5f, 0.5f, -0.2f, 0.2f, body);
  box(-0.12f, 0.18f, -0.16f, 0.16f, {40, 52, 70});
  box(-0.05f, 0.1f, -0.14f, 0.14f, trim);
}

void Trophy(Canvas& c, float cx, float baseY, float height, Rgb metal) {
  const float h = height, w = h * 0.62f;
  const Rgb dark = Shade(metal, 0.62f), light = Mix(metal, kWhite, 0.5f);
  // The plinth, the stem, the bowl and its handles.
  c.Rect(s32(cx - w * 0.42f), s32(baseY - h * 0.16f), s32(cx + w * 0.42f), s32(baseY), {60, 40, 28});
  c.Rect(s32(cx - w * 0.34f), s32(baseY - h * 0.22f), s32(cx + w * 0.34f), s32(baseY - h * 0.16f), dark);
  c.Polygon({cx - w * 0.08f, baseY - h * 0.22f, cx + w * 0.08f, baseY - h * 0.22f, cx + w * 0.05f, baseY - h * 0.5f,
             cx - w * 0.05f, baseY - h * 0.5f},
            metal);
  for (int side = -1; side <= 1; side += 2) {
    c.Ellipse(cx + float(side) * w * 0.42f, baseY - h * 0.78f, w * 0.16f, h * 0.13f, metal);
    // The opening in the handle is painted dark, not cut out, so the background does not show
    // through cleanly. The bowl drawn afterwards hides the handles' inner sides.
    c.Ellipse(cx + float(side) * w * 0.42f, baseY - h * 0.78f, w * 0.09f, h * 0.07f, kBlack, 200);
  }
  std::vector<float> bowl;
  // Half an ellipse from right to left, bulging downwards. At i = 12 it reaches 0.5 h above the
  // base, where the stem ends; the polygon's closing edge is the rim.
  for (int i = 0; i <= 24; ++i) {
    const float a = kPi * float(i) / 24.0f;
    bowl.push_back(cx + std::cos(a) * w * 0.42f), bowl.push_back(baseY - h * 0.95f + std::sin(a) * h * 0.45f);
  }
  c.Polygon(bowl, metal);
  c.Ellipse(cx, baseY - h * 0.95f, w * 0.42f, h * 0.05f, dark);
  c.Polygon({cx - w * 0.25f, baseY - h * 0.9f, cx - w * 0.17f, baseY - h * 0.9f, cx - w * 0.1f, baseY - h * 0.6f,
             cx - w * 0.16f, baseY - h * 0.62f},
            light);
}

void Flag(Canvas& c, float x, float y, float size, float phase) {
  c.Line(x, y, x, y - size * 1.6f, std::max(2.0f, size * 0.05f), {150, 120, 80});
  const int cols = 6, rows = 4;
  const float cw = size / float(cols), ch = size * 0.66f / float(rows);
  for (int r = 0; r < rows; ++r)
    for (int k = 0; k < cols; ++k) {
      // The offset depends on the column line alone, so neighbouring cells share the same slanted
      // edge and the cloth has no gaps.
      const auto wave = [&](int kk) { return std::sin(phase + float(kk) * 0.9f) * size * 0.06f; };
      const float x0 = x + float(k) * cw, x1 = x0 + cw;
      const float top = y - size * 1.6f + float(r) * ch;
      c.Polygon({x0, top + wave(k), x1, top + wave(k + 1), x1, top + ch + wave(k + 1), x0, top + ch + wave(k)},
                (r + k) % 2 ? kBlack : kWhite);
    }
}

void Title(Canvas& c, s32 cx, s32 cy, u32 size) {
  // Measured at the full size, which holds because the text is drawn with maxWidth 0 and never
  // shrunk. The stripe thus matches the name's width.
  const s32 w = TextWidth("VELTRA", size, true);
  const s32 sh = std::max<s32>(2, s32(size) / 14);
  c.Text("VELTRA", cx, cy, size, true, kGold, Align::Centre, 0, sh);
  // The stripe: red, white and navy under the name.
  const s32 y = cy + s32(size) * 9 / 20, t = std::max<s32>(2, s32(size) / 16);
  c.Rect(cx - w / 2, y, cx + w / 2, y + t, kRed);
  c.Rect(cx - w / 2, y + t, cx + w / 2, y + 2 * t, kWhite);
  c.Rect(cx - w / 2, y + 2 * t, cx + w / 2, y + 3 * t, {40, 80, 190});
}

void Grandstand(Canvas& c, s32 y0, s32 y1, bool night) {
  const Rgb stand = night ? Rgb{30, 34, 48} : Rgb{120, 124, 136};
  for (s32 y = y0; y < y1; ++y) {
    const float t = float(y - y0) / float(std::max(1, y1 - y0));
    c.Rect(0, y, c.W(), y + 1, Shade(stand, 0.7f + 0.5f * t));
    if ((y - y0) % 6 == 0) c.Rect(0, y, c.W(), y + 1, Shade(stand, 1.4f));
  }
  // The crowd: dots of colour on the rows.
  u32 seed = 12345;
  // Dots fill rows 3 to 5 of each six-row step, between the bright lines, and stop early enough to
  // stay above y1.
  for (s32 y = y0 + 3; y < y1 - 2; y += 6)
    for (s32 x = 2; x < c.W(); x += 5) {
      seed = seed * 1103515245u + 12345u;
      // Takes the high bits, since the low bits of such a generator repeat after short cycles.
      const Rgb shirt = TeamColour(seed >> 20);
      c.Rect(x, y, x + 3, y + 3, Shade(shirt, night ? 0.6f : 0.9f));
    }
  if (night)
    for (s32 x = 40; x < c.W(); x += 120) {
      c.Line(float(x), float(y0), float(x), float(y0) - 60, 3, {70, 70, 80});
      c.Rect(x - 14, y0 - 70, x + 14, y0 - 58, {255, 250, 210});
      // Five faint discs of radius 23 to 59 overlap, so the glow is strongest at the lamp and
      // fades outwards. Masts and lamps stand above y0, outside the band.
      for (int k = 1; k <= 5; ++k) c.Disc(float(x), float(y0 - 64), 14.0f + float(k) * 9.0f, {255, 240, 190}, 18);
    }
}

std::vector<u8> Rgb565Tiles(const texfile::Image& img) {
  return texfile::EncodeLevel(img, 4);
}

}  // namespace discart
