// Interface pictures drawn from what the sample disc holds: the generated
// tracks' names, shapes and night flags, the sponsor table's names, driver
// numbers. Texts are DejaVu through FreeType; without FreeType they are
// left out and the pictures keep their shapes.
#include "resfile/uiart.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "fontfile/fontfile.h"
#include "trackgen/trackgen.h"

namespace resfile {
namespace {

// These numbers go into the texture's Format as they are. C8 pixels are indices into a palette of
// at most 256 colours, which is why pictures in that format are drawn with few colours.
constexpr u32 kRgb5a3 = 5, kRgba8 = 6, kC8 = 9;
// Palette entry formats, stored in the texture's PalFormat.
constexpr u32 kPal16 = 2, kPal32 = 6;
// Night pictures follow the day ones at this offset; race logos end below 164.
constexpr u32 kNightOffset = 39, kRaceLogos = 164;

struct Rgb {
  u8 r, g, b;
};

// One library: its file name, how many pictures it has, and the size and format they share. Valid
// item numbers run from 0 to items - 1.
struct Lib {
  const char* file;
  u32 items, width, height, format;
};
// Item counts: what the screens ask for (track pictures by picture number
// with the night ones at +39, sponsor logos by the sponsor table's logo
// number, race logos below 164, trophy thumbnails below 125, the trophy
// rooms' 18 backgrounds, the 19 appointment pictures, the hall of
// champions' 10 backgrounds).
constexpr Lib kLibs[] = {
    {"DRIVNUMB.DAT", 212, 64, 64, kC8},       {"TRCKLOGO.DAT", 3, 128, 64, kC8},
    {"TRCKPICT.DAT", 42, 128, 64, kRgba8},    {"SPONLOGO.DAT", 41, 128, 64, kC8},
    {"PLATSLRG.DAT", 8, 128, 32, kRgb5a3},    {"PLATSSML.DAT", 8, 64, 16, kRgb5a3},
    {"EVSELART.DAT", 19, 128, 96, kRgb5a3},   {"HOCIMG.DAT", 10, 128, 64, kRgb5a3},
    {"RACELOGO.DAT", kRaceLogos, 128, 64, kC8}, {"UI_CARS.DAT", 8, 128, 64, kRgb5a3},
    {"TROPHIES.DAT", 125, 64, 64, kRgb5a3},   {"BACKPICT.DAT", 8, 128, 64, kRgb5a3},
    {"TROPHYBG.DAT", 18, 128, 64, kRgb5a3},   {"CHALSTIL.DAT", 8, 128, 96, kRgb5a3},
    {"MERCHIMG.DAT", 8, 64, 64, kC8},
};

// Compares names exactly, including case, and returns null for a file that isn't in the table.
const Lib* Find(const std::string& file) {
  for (const Lib& l : kLibs)
    if (file == l.file) return &l;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------
struct Canvas {
  // Four bytes a pixel, row by row from the top. The constructor fills them all with 255, so a
  // canvas starts white and opaque.
  texfile::Image img;
  Canvas(u32 w, u32 h) {
    img.Width = w, img.Height = h;
    img.Rgba.assign(size_t(w) * h * 4, 255);
  }
  // Signed, so that coordinates left of or above the picture compare correctly and can be clipped.
  s32 W() const { return s32(img.Width); }
  s32 H() const { return s32(img.Height); }
  // Mixes a colour in by sixteenths and ignores pixels outside the canvas, so callers may draw
  // past the edges. Half cover, 8, of 200 over 100 gives (100 * 8 + 200 * 8) / 16 = 150.
  void Blend(s32 x, s32 y, Rgb c, u32 cover16) {
    if (x < 0 || y < 0 || x >= W() || y >= H() || !cover16) return;
    u8* p = &img.Rgba[(size_t(y) * img.Width + u32(x)) * 4];
    // A cover above 16 would make 16 - k wrap around, as both are unsigned.
    const u32 k = std::min<u32>(cover16, 16);
    p[0] = u8((p[0] * (16 - k) + c.r * k) / 16);
    p[1] = u8((p[1] * (16 - k) + c.g * k) / 16);
    p[2] = u8((p[2] * (16 - k) + c.b * k) / 16);
    p[3] = 255;
  }
  void Put(s32 x, s32 y, Rgb c) { Blend(x, y, c, 16); }
  // The right and bottom edges are exclusive. The loops are clipped to the canvas, and a rectangle
  // with no width or height draws nothing.
  void Rect(s32 x0, s32 y0, s32 x1, s32 y1, Rgb c) {
    for (s32 y = std::max(y0, 0); y < std::min(y1, H()); ++y)
      for (s32 x = std::max(x0, 0); x < std::min(x1, W()); ++x) Put(x, y, c);
  }
  // Top to bottom in `steps` bands (few colours for the palette formats).
  void Gradient(Rgb top, Rgb bottom, u32 steps) {
    for (s32 y = 0; y < H(); ++y) {
      // The band number runs from 0 to steps - 1. With 64 rows and 16 steps, rows 0 to 3 are band
      // 0 and row 63 is band 15, which gets exactly the bottom colour. The colours are divided by
      // steps - 1 for that reason, with 1 in its place for a single band.
      const u32 s = u32(y) * steps / u32(H());
      const auto mix = [&](u8 a, u8 b) { return u8(a + (s32(b) - s32(a)) * s32(s) / s32(steps > 1 ? steps - 1 : 1)); };
      Rect(0, y, W(), y + 1, {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b)});
    }
  }
  void Disc(float cx, float cy, float r, Rgb c) {
    for (s32 y = s32(std::floor(cy - r)); y <= s32(std::ceil(cy + r)); ++y)
      for (s32 x = s32(std::floor(cx - r)); x <= s32(std::ceil(cx + r)); ++x) {
        // Measured from the middle of the pixel, so a disc centred on a whole coordinate comes out
        // symmetrical.
        const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
        if (dx * dx + dy * dy <= r * r) Put(x, y, c);
      }
  }
  void RoundRect(s32 x0, s32 y0, s32 x1, s32 y1, s32 r, Rgb c) {
    for (s32 y = y0; y < y1; ++y)
      for (s32 x = x0; x < x1; ++x) {
        // dx and dy are 0 except within r pixels of a side, so the circle test can fail only in
        // the corners. At the middle of the left edge dx is r and dy is 0, which still passes,
        // while the corner pixel itself has 2 * r * r and is left out.
        const s32 dx = x < x0 + r ? x0 + r - x : x >= x1 - r ? x - (x1 - r - 1) : 0;
        const s32 dy = y < y0 + r ? y0 + r - y : y >= y1 - r ? y - (y1 - r - 1) : 0;
        if (dx * dx + dy * dy <= r * r) Put(x, y, c);
      }
  }
  void Frame(s32 t, Rgb c) {
    Rect(0, 0, W(), t, c), Rect(0, H() - t, W(), H(), c);
    Rect(0, 0, t, H(), c), Rect(W() - t, 0, W(), H(), c);
  }
};

// Fonts by pixel size and weight, rendered once.
const fontfile::Font* FontOf(u32 size, bool bold) {
  // The map owns the fonts for the rest of the run, so returned pointers stay valid and are never
  // null. A font that failed to load is kept too, without glyphs, and isn't tried again.
  static std::map<std::pair<u32, bool>, std::unique_ptr<fontfile::Font>> fonts;
  auto& slot = fonts[{size, bold}];
  if (!slot) {
    std::vector<u16> codes;
    // The codes are consecutive from 32, which lets GlyphOf find a glyph at code - 32.
    for (u16 c = 32; c < 127; ++c) codes.push_back(c);
    fontfile::TrueTypeOptions opt;
    opt.PixelSize = size;
    opt.Kerning = false;
    auto f = std::make_unique<fontfile::Font>();
    if (!fontfile::FromTrueType(bold ? fontfile::DefaultDejaVuBoldPath() : fontfile::DefaultDejaVuPath(), codes, opt,
                                f.get()))
      f->Glyphs.clear();  // no FreeType or no face: no texts
    slot = std::move(f);
  }
  return slot.get();
}

// Returns null for characters outside 32 to 126 and for a font without glyphs. The cast to u8
// comes first because char may be signed. 'A', code 65, is glyph 33.
const fontfile::Glyph* GlyphOf(const fontfile::Font& f, char ch) {
  const u16 code = u16(u8(ch));
  return code >= 32 && code < 127 && size_t(code - 32) < f.Glyphs.size() ? &f.Glyphs[code - 32] : nullptr;
}

// Adds up the advances. Characters without a glyph count as nothing, just as Text skips them, so
// the centring agrees with what is drawn.
s32 TextWidth(const std::string& text, u32 size, bool bold) {
  const fontfile::Font* f = FontOf(size, bold);
  s32 w = 0;
  for (char ch : text)
    if (const fontfile::Glyph* g = GlyphOf(*f, ch)) w += g->Advance;
  return w;
}

// The text centred on (cx, cy), shrunk until it fits maxWidth.
void Text(Canvas& c, const std::string& text, s32 cx, s32 cy, u32 size, bool bold, Rgb colour, s32 maxWidth = 0) {
  while (maxWidth > 0 && size > 7 && TextWidth(text, size, bold) > maxWidth) --size;
  // Fetched only now because the loop above may have reduced the size. It stops at 7 pixels, so a
  // very long text can still be wider than maxWidth.
  const fontfile::Font* f = FontOf(size, bold);
  s32 x = cx - TextWidth(text, size, bold) / 2;
  // Places the top of the line three fifths of the size above cy: at size 20 and cy 22 it is row
  // 10.
  const s32 top = cy - s32(size) * 3 / 5;
  for (char ch : text) {
    const fontfile::Glyph* g = GlyphOf(*f, ch);
    if (!g) continue;
    for (u32 y = 0; y < g->Height; ++y)
      for (u32 gx = 0; gx < g->Width; ++gx) {
        const u8 v = g->Pixels[y * g->Width + gx];
        // Blend counts cover in sixteenths, so levels above 7 are raised by one. 15 becomes 16 and
        // paints the full colour, while 0 stays 0 and leaves the pixel alone.
        c.Blend(x + g->XOffset + s32(gx), top + g->YOffset + s32(y), colour, v + (v > 7));
      }
    x += g->Advance;
  }
}

// A colour of a small fixed set, by number.
Rgb Hue(u32 n) {
  static const Rgb kHues[] = {{200, 40, 40},  {30, 80, 200},  {30, 150, 60},  {240, 160, 20}, {120, 50, 160},
                              {20, 150, 160}, {210, 90, 30},  {90, 90, 100},  {180, 30, 110}, {60, 120, 40}};
  // Wraps after ten colours, so any number is accepted.
  return kHues[n % 10];
}
// Scales each channel by num / den, one third by default: 200 becomes 66. The result fits a byte
// as long as num isn't larger than den.
Rgb Dark(Rgb c, u32 num = 1, u32 den = 3) { return {u8(c.r * num / den), u8(c.g * num / den), u8(c.b * num / den)}; }
constexpr Rgb kWhite{250, 250, 250}, kBlack{16, 16, 20}, kGold{230, 190, 60}, kSilver{190, 195, 205};

// ---------------------------------------------------------------------------
// Tracks
// ---------------------------------------------------------------------------
const std::vector<trackgen::Params>& Tracks() {
  // The tracks are generated on the first call and shared by every later one, so the pictures
  // agree on each track's number.
  static const std::vector<trackgen::Params> tracks = trackgen::SampleTracks();
  return tracks;
}

// A point of the track's plan at lap fraction t, in units of the longer
// half-axis (x in -1..1).
void PlanPoint(const trackgen::Params& p, float t, float* x, float* y) {
  constexpr float kPi = 3.14159265f;
  // y swings twice while x swings once, so the path passes through the centre at t = 0 and t =
  // 0.5, which makes the crossing.
  if (p.shape == trackgen::Shape::FigureEight) {
    *x = std::sin(2 * kPi * t);
    *y = 0.55f * std::sin(4 * kPi * t);
    return;
  }
  // Two straights of length s and two half circles of radius r.
  const float lap = float(p.lengthMiles * 5280.0);
  // Lengths are in feet. Without a turn radius the lap becomes a plain circle: r is lap / (2 * pi)
  // and the straights get length 0.
  const float r = p.turnRadius > 0 ? float(p.turnRadius) : lap / (2 * kPi);
  // A one-mile lap with a 500-foot radius leaves (5280 - 3142) / 2, about 1069 feet, for each
  // straight. If the turns alone are longer than the lap, the straights are 0 and the outline is
  // longer than the stated lap.
  const float s = std::max(0.0f, (lap - 2 * kPi * r) / 2);
  const float half = s / 2 + r;
  // d is the distance along the outline as drawn. Each failed test below has already taken its
  // piece off d, so the four cases must stay in this order: straight, half circle, straight, half
  // circle.
  float d = t * (2 * s + 2 * kPi * r), px, py;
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
  // y grows downwards on the canvas, so the path above runs along the bottom to the right and then
  // up, which is anticlockwise. Flipping y reverses that.
  if (p.clockwise) *y = -*y;
}

// The plan scaled to `scale` pixels a half-axis, its depth squashed by
// `squash` (a grandstand's view below 1).
void DrawPlan(Canvas& c, const trackgen::Params& p, float cx, float cy, float scale, float width, Rgb edge, Rgb road,
              float squash = 1.0f) {
  // The whole edge is drawn before any road. In a single pass the wider edge discs would cover the
  // road laid down just before them.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < 720; ++i) {
      // 720 points put neighbouring discs less than a pixel apart at the largest scale used here,
      // about 51 pixels, so the line has no gaps.
      float x, y;
      PlanPoint(p, float(i) / 720.0f, &x, &y);
      // The squash moves only the centres. The discs stay round and the road keeps its width.
      c.Disc(cx + x * scale, cy + y * scale * squash, pass ? width * 0.55f : width, pass ? road : edge);
    }
}

void TrackPicture(Canvas& c, u32 item) {
  // Item 40 is the night picture of track 40 - 39 = 1. Items below 39 are day pictures.
  const bool night = item >= kNightOffset;
  const u32 n = night ? item - kNightOffset : item;
  // This must come before the table is indexed, since picture numbers can go beyond the tracks
  // there are.
  if (n >= Tracks().size()) {
    // No track of this number: a plain card.
    c.Gradient({70, 80, 96}, {30, 34, 44}, 32);
    Text(c, "Track " + std::to_string(n), c.W() / 2, c.H() / 2, 14, true, kWhite, c.W() - 8);
    return;
  }
  const trackgen::Params& p = Tracks()[n];
  if (night)
    c.Gradient({8, 12, 40}, {24, 30, 60}, 48);
  else
    c.Gradient({110, 170, 235}, {190, 220, 245}, 48);
  // The ground starts at two fifths of the height, row 25 of 64, and covers the lower part of the
  // sky's gradient.
  c.Rect(0, c.H() * 2 / 5, c.W(), c.H(), night ? Rgb{20, 50, 24} : Rgb{70, 150, 60});
  DrawPlan(c, p, float(c.W()) / 2, float(c.H()) * 0.63f, float(c.W()) * 0.4f, 3.0f, night ? Rgb{200, 200, 150} : kWhite,
           {60, 60, 66}, 0.4f);
  if (night)
    for (int k = 0; k < 6; ++k) c.Disc(10.0f + float(k) * float(c.W() - 20) / 5.0f, 10.0f, 2.5f, {255, 240, 170});
  // Drawn after the plan, so the strip hides any road that reaches the bottom 16 rows and the name
  // stays readable.
  c.Rect(0, c.H() - 16, c.W(), c.H(), {0, 0, 0});
  Text(c, p.name + (night ? " (Night)" : ""), c.W() / 2, c.H() - 8, 11, true, kWhite, c.W() - 6);
}

void TrackLogo(Canvas& c, u32 item) {
  // Wraps around when there are more logos than tracks, and needs at least one track because of
  // the remainder.
  const trackgen::Params& p = Tracks()[item % Tracks().size()];
  const Rgb band = Hue(item + 1);
  c.Rect(0, 0, c.W(), c.H(), kWhite);
  c.RoundRect(2, 2, c.W() - 2, c.H() - 2, 10, band);
  DrawPlan(c, p, 26, float(c.H()) / 2, 18, 2.0f, kWhite, Dark(band));
  // The name in two lines: the place, then the kind of track.
  const size_t space = p.name.rfind(' ');
  // Splits at the last space, so a place of several words stays together on the first line. A name
  // without a space leaves the second line empty.
  const std::string a = space == std::string::npos ? p.name : p.name.substr(0, space);
  const std::string b = space == std::string::npos ? "" : p.name.substr(space + 1);
  // At most 76 pixels centred on 86 covers columns 48 to 124, clear of the plan, which ends near
  // column 46.
  Text(c, a, 86, c.H() / 2 - 9, 15, true, kWhite, 76);
  Text(c, b, 86, c.H() / 2 + 10, 11, false, kWhite, 76);
}

// ---------------------------------------------------------------------------
// The rest
// ---------------------------------------------------------------------------
void NumberPlate(Canvas& c, u32 number) {
  const Rgb trim = Hue(number);
  c.Rect(0, 0, c.W(), c.H(), {0, 0, 0});
  // The second shape lies 4 pixels inside this one, which leaves a coloured rim of that width. The
  // corners keep the black underneath.
  c.RoundRect(1, 1, c.W() - 1, c.H() - 1, 8, trim);
  c.RoundRect(5, 5, c.W() - 5, c.H() - 5, 6, kWhite);
  // The width limit makes longer numbers shrink to stay inside the rim.
  Text(c, std::to_string(number), c.W() / 2, c.H() / 2 + 2, 34, true, kBlack, c.W() - 12);
}

// The sponsor table's names: eight companies in five trades.
std::string SponsorName(u32 logo, std::string* trade) {
  static const char* const kCompanies[] = {"Brindle", "Quorrow", "Halvek", "Ostrel",
                                           "Pellwyn", "Marrox",  "Tuvane", "Zelcor"};
  static const char* const kTrades[] = {"Lubricants", "Foods", "Freight", "Sodas", "Tools"};
  // Number 0 and numbers above 40 have no place in the 8 by 5 grid and get a fixed name with an
  // empty trade.
  if (logo == 0 || logo > 40) {
    *trade = "";
    return "Veltra";
  }
  *trade = kTrades[(logo - 1) / 8];
  // The trade changes every eight numbers and the company with each one: logo 10 is 9 / 8 = 1 and
  // 9 % 8 = 1, the second company in the second trade.
  return kCompanies[(logo - 1) % 8];
}

void SponsorLogo(Canvas& c, u32 item) {
  std::string trade;
  const std::string name = SponsorName(item, &trade);
  // Stepping by 3 through ten hues gives ten consecutive logos ten different colours.
  const Rgb base = Hue(item * 3 + 1);
  c.Rect(0, 0, c.W(), c.H(), {0, 0, 0});
  c.RoundRect(1, 1, c.W() - 1, c.H() - 1, 6, base);
  c.Rect(4, c.H() - 20, c.W() - 4, c.H() - 6, Dark(base));
  Text(c, name, c.W() / 2, 22, 20, true, kWhite, c.W() - 10);
  if (!trade.empty()) Text(c, trade, c.W() / 2, c.H() - 13, 11, false, kWhite, c.W() - 12);
}

void Plate(Canvas& c, u32 item) {
  c.Gradient({215, 218, 225}, {150, 154, 165}, 16);
  c.Frame(std::max(1, c.H() / 16), {70, 72, 80});
  // Serves both plate sizes by working from the height: 32 rows give a frame of 2 and text of 18
  // pixels, 16 rows a frame of 1 and text of 9.
  const u32 size = u32(std::max(7, c.H() * 9 / 16));
  Text(c, "VELTRA " + std::to_string(100 + item * 7), c.W() / 2, c.H() / 2 + 1, size, true, {30, 40, 90}, c.W() - 6);
}

void EventArt(Canvas& c, u32 item) {
  static const char* const kSeries[] = {"Pro Cup", "Challenge", "Regional", "Rookie", "Exhibition"};
  std::string title, line;
  // Items 0, 1, 2 and 7 have titles of their own and must be taken out first, because the ranges
  // below would otherwise count them as rookie events.
  if (item == 1) {
    title = "Charity", line = "Event";
  } else if (item == 2) {
    title = "Exhibition", line = "Special";
  } else if (item == 7 || item == 0) {
    title = "Race Day", line = "Open";
  } else {
    // 3-6, 8-10, 11-14, 15-18: the series' plain day, then its three specials.
    const u32 series = item >= 15 ? 0 : item >= 11 ? 1 : item >= 8 ? 2 : 3;
    const u32 base = series == 0 ? 15 : series == 1 ? 11 : series == 2 ? 8 : 3;
    title = kSeries[series];
    // The first item of a range is the plain day and the others are numbered from it: item 13 has
    // base 11 and becomes "Special 2".
    line = item == base ? "Race Day" : "Special " + std::to_string(item - base);
  }
  const Rgb hue = Hue(item + 4);
  c.Gradient(hue, Dark(hue), 24);
  // The stripes lean right by one pixel a row. They start a full height to the left of the canvas
  // so that the lower left corner is covered too, and Blend drops what lies outside.
  for (s32 k = -c.H(); k < c.W(); k += 24)
    for (s32 y = 0; y < c.H(); ++y) c.Blend(k + y, y, kWhite, 3);
  Text(c, title, c.W() / 2, c.H() / 2 - 12, 18, true, kWhite, c.W() - 8);
  Text(c, line, c.W() / 2, c.H() / 2 + 14, 13, false, kWhite, c.W() - 8);
}

void Laurel(Canvas& c, float cx, float cy, float r, Rgb col) {
  for (int side = -1; side <= 1; side += 2)
    for (int k = 0; k < 7; ++k) {
      // The angle is measured from straight down and runs from 0.4 to 2.38, short of half a turn,
      // so the two mirrored branches leave a gap below and a wider one above.
      const float a = 0.4f + float(k) * 0.33f;
      c.Disc(cx + float(side) * r * std::sin(a), cy + r * std::cos(a) * 0.9f, 3.0f, col);
    }
}

void HallBackground(Canvas& c, u32 item) {
  // Pictures 0 to 2 are red, 3 to 5 blue and the rest dark grey.
  const Rgb wall = item < 3 ? Rgb{90, 20, 30} : item < 6 ? Rgb{20, 40, 90} : Rgb{30, 30, 36};
  c.Gradient(wall, Dark(wall), 24);
  Laurel(c, float(c.W()) / 2, float(c.H()) / 2 - 4, 22, kGold);
  Text(c, "Hall of Champions", c.W() / 2, c.H() - 12, 12, true, kGold, c.W() - 8);
  Text(c, std::to_string(item + 1), c.W() / 2, c.H() / 2 - 6, 16, true, kWhite);
}

void RaceLogo(Canvas& c, u32 item) {
  // 7 shares no factor with the ten hues, so ten logos in a row all differ in colour.
  const Rgb hue = Hue(item * 7 + 2);
  c.Rect(0, 0, c.W(), c.H(), kBlack);
  c.RoundRect(2, 2, c.W() - 2, c.H() - 2, 12, hue);
  // A chequered strip on the left.
  for (s32 y = 8; y < c.H() - 8; y += 6)
    for (s32 x = 8; x < 26; x += 6) c.Rect(x, y, x + 6, y + 6, ((x + y) / 6) % 2 ? kWhite : kBlack);
  Text(c, "Race", 78, c.H() / 2 - 10, 13, false, kWhite, 90);
  // The logo shows the item number itself, counted from 0, unlike the pages and challenges, which
  // count from 1.
  Text(c, std::to_string(item), 78, c.H() / 2 + 10, 22, true, kWhite, 90);
}

void CarSide(Canvas& c, u32 item) {
  const Rgb body = Hue(item * 3);
  c.Gradient({200, 205, 215}, {150, 155, 165}, 12);
  // Most shapes are fractions of the canvas. The values in the comments below are for 128 by 64.
  const s32 w = c.W(), h = c.H();
  c.RoundRect(w / 10, h / 2 - 4, w * 9 / 10, h * 3 / 4, 6, body);
  // The cabin reaches down to row 32 while the body starts at row 28, and this overlap joins the
  // two shapes.
  c.RoundRect(w * 3 / 10, h / 4, w * 13 / 20, h / 2, 6, body);
  c.Rect(w * 8 / 25, h / 4 + 4, w * 16 / 25, h / 2 - 2, {60, 70, 90});
  for (s32 k : {w / 4, w * 3 / 4}) {
    // Wheels come after the body so that they cover its lower edge at row 48, and each hub comes
    // after its tyre.
    c.Disc(float(k), float(h * 3 / 4), float(h) / 7 + 1, kBlack);
    c.Disc(float(k), float(h * 3 / 4), float(h) / 16, kSilver);
  }
  c.Disc(float(w) / 2, float(h) / 2 + 8, 9, kWhite);
  Text(c, std::to_string(item + 1), w / 2, h / 2 + 9, 12, true, kBlack);
}

void Trophy(Canvas& c, u32 item) {
  // Gold, silver and bronze in turn.
  const Rgb metal = item % 3 == 0 ? kGold : item % 3 == 1 ? kSilver : Rgb{190, 120, 60};
  c.Gradient({40, 44, 56}, {20, 22, 30}, 12);
  const float w = float(c.W());
  c.Disc(w / 2, 22, 15, metal);
  // The stem starts at row 30, inside the cup, which ends at row 37, so no gap shows. The rows are
  // fixed for a 64-pixel picture and only the columns follow the width.
  c.Rect(c.W() / 2 - 4, 30, c.W() / 2 + 4, 46, metal);
  c.Rect(c.W() / 2 - 14, 46, c.W() / 2 + 14, 54, Dark(metal, 2, 3));
  Text(c, std::to_string(item), c.W() / 2, 21, 12, true, kBlack);
  Text(c, "Trophy", c.W() / 2, 59, 8, false, kWhite);
}

void Background(Canvas& c, u32 item) {
  // The two hues are four apart in a set of ten, so the top and the bottom never use the same one.
  const Rgb a = Hue(item + 1), b = Hue(item + 5);
  c.Gradient(Dark(a, 2, 3), Dark(b, 1, 3), 32);
  for (s32 k = -c.H(); k < c.W(); k += 16)
    for (s32 y = 0; y < c.H(); ++y) {
      // Each stripe is two pixels wide, at a cover of 2 in 16, to stay faint behind whatever is
      // laid over it.
      c.Blend(k + y, y, kWhite, 2);
      c.Blend(k + y + 1, y, kWhite, 2);
    }
}

void TrophyRoom(Canvas& c, u32 item) {
  // Rooms of four or five pages; a page's second picture is its locked look.
  const Rgb wall = Hue(item / 4 + 6);
  // Eighteen pictures in groups of four give wall numbers 6 to 10, and Hue wraps the last one back
  // to its first colour.
  c.Gradient(Dark(wall, 2, 3), Dark(wall, 1, 4), 24);
  for (s32 shelf = 1; shelf <= 2; ++shelf) c.Rect(6, c.H() * shelf / 3, c.W() - 6, c.H() * shelf / 3 + 4, {120, 80, 40});
  Text(c, "Trophy Room", c.W() / 2, 10, 10, true, kGold, c.W() - 8);
  Text(c, "Page " + std::to_string(item + 1), c.W() / 2, c.H() - 9, 9, false, kWhite, c.W() - 8);
}

void ChallengeStill(Canvas& c, u32 item) {
  const trackgen::Params& p = Tracks()[item % Tracks().size()];
  c.Gradient({30, 40, 70}, {10, 12, 20}, 24);
  // Keeps the default squash of 1, so the plan is seen from straight above, unlike the one in
  // TrackPicture.
  DrawPlan(c, p, float(c.W()) / 2, float(c.H()) / 2 - 6, float(c.W()) * 0.33f, 3.0f, kGold, {50, 50, 56});
  Text(c, "Challenge " + std::to_string(item + 1), c.W() / 2, c.H() - 12, 12, true, kWhite, c.W() - 8);
}

// Merchandise: palette entries 16-63 shade the primary colour and 64-111
// the secondary one, so the driver's colours can replace them; 0-15 are the
// background. The picture is drawn as indices and each index keeps its
// slot because the stored colours sort by their red byte, which is the index.
void Merchandise(Canvas& c, u32 item) {
  const s32 w = c.W(), h = c.H();
  // Holds a palette slot for each pixel. Later steps overwrite earlier ones, background, body,
  // then trim, and colours are put on only at the end.
  std::vector<u8> index(size_t(w) * h, 0);
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x) index[size_t(y) * w + x] = u8(y * 16 / h);
  // Tells whether a pixel belongs to the article. Its coordinates are fixed for a 64 by 64
  // picture, and the four shapes repeat from item 4 on.
  auto inBody = [&](s32 x, s32 y) {
    switch (item % 4) {
      case 0: return (y >= 14 && y < 58 && x >= 16 && x < 48) || (y >= 14 && y < 28 && x >= 4 && x < 60);  // shirt
      // The dome is the upper part of a circle around (32, 40), cut flat at row 20. The peak is
      // the bar below it, which reaches further to the right.
      case 1: return (y >= 20 && y < 40 && (x - 32) * (x - 32) + (y - 40) * (y - 40) < 24 * 24) || (y >= 36 && y < 42 && x >= 8 && x < 62);  // cap
      case 2: return y >= 10 && y < 56 && x >= 10 && x < 54;  // flag
      default: return (x - 32) * (x - 32) + (y - 34) * (y - 34) < 24 * 24;  // badge
    }
  };
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x)
      if (inBody(x, y)) index[size_t(y) * w + x] = u8(16 + (y * 48 / h));
  // The trim across: every one of the secondary shades in its columns.
  for (s32 y = h / 2 - 3; y < h / 2 + 3; ++y)
    for (s32 x = 8; x < 56; ++x)
      if (inBody(x, y)) index[size_t(y) * w + x] = u8(64 + (x - 8));
  const auto colourOf = [&](u8 i) -> Rgb {
    if (i < 16) return {i, u8(40 + i * 4), u8(60 + i * 6)};
    // The red byte is the slot number in all three ranges, so no two slots share a colour, and
    // green and blue are free to form the shades. Slot 16 is the lightest of the primary range and
    // 63 the darkest.
    if (i < 64) return {i, u8(40 + (63 - i) * 3), u8(90 + (63 - i) * 3)};
    return {i, u8(200 - (i - 64) * 2), u8(60 + (i - 64))};
  };
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x) c.Put(x, y, colourOf(index[size_t(y) * w + x]));
}

}  // namespace

// Gives the number of valid items, with 0 for an unknown file, so a loop over the items then does
// nothing.
u32 FrontEndArtItems(const std::string& file) {
  const Lib* l = Find(file);
  return l ? l->items : 0;
}

bool FrontEndArt(const std::string& file, u32 item, texfile::Texture* out) {
  const Lib* l = Find(file);
  // out is left untouched when the file is unknown or the item is out of range.
  if (!l || item >= l->items) return false;
  Canvas c(l->width, l->height);
  const std::string f = file;
  // Each table row needs a branch here. A new file without one would fall through to the last case
  // and be drawn as merchandise.
  if (f == "DRIVNUMB.DAT") NumberPlate(c, item);
  else if (f == "TRCKLOGO.DAT") TrackLogo(c, item);
  else if (f == "TRCKPICT.DAT") TrackPicture(c, item);
  else if (f == "SPONLOGO.DAT") SponsorLogo(c, item);
  else if (f == "PLATSLRG.DAT" || f == "PLATSSML.DAT") Plate(c, item);
  else if (f == "EVSELART.DAT") EventArt(c, item);
  else if (f == "HOCIMG.DAT") HallBackground(c, item);
  else if (f == "RACELOGO.DAT") RaceLogo(c, item);
  else if (f == "UI_CARS.DAT") CarSide(c, item);
  else if (f == "TROPHIES.DAT") Trophy(c, item);
  else if (f == "BACKPICT.DAT") Background(c, item);
  else if (f == "TROPHYBG.DAT") TrophyRoom(c, item);
  else if (f == "CHALSTIL.DAT") ChallengeStill(c, item);
  else Merchandise(c, item);
  // Takes the pixels out of the canvas without copying them. The texture's name isn't set here.
  out->Pixels = std::move(c.img);
  // The palette format below is set for every picture, also for those whose format has no palette.
  out->Format = l->format;
  // The first track logo carries its palette in 32-bit entries.
  out->PalFormat = f == "TRCKLOGO.DAT" && item == 0 ? kPal32 : kPal16;
  return true;
}

}  // namespace resfile
