// Drawing for the sample disc's own pictures (loading screens, films, reward
// cards): a canvas with shapes and DejaVu texts, and the motifs the pictures
// share (track plans, a stock car's side, a trophy, the chequered flag, the
// game's title).
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"
#include "texfile/texfile.h"

namespace trackgen {
struct Params;
}

namespace discart {

struct Rgb {
  u8 r, g, b;
};
// The game's colours: navy, gold, red and white.
constexpr Rgb kNavy{18, 34, 92}, kGold{240, 190, 48}, kRed{200, 32, 40}, kWhite{250, 250, 250},
    kBlack{14, 14, 18}, kSilver{196, 200, 210}, kAsphalt{58, 58, 64}, kGrass{58, 128, 52};
Rgb Mix(Rgb a, Rgb b, float t);
Rgb Shade(Rgb c, float k);
// A team colour of a fixed set of twelve, by number.
Rgb TeamColour(u32 n);

enum class Align { Left, Centre, Right };

class Canvas {
 public:
  Canvas(u32 width, u32 height, Rgb fill = kBlack);
  s32 W() const { return s32(m_img.Width); }
  s32 H() const { return s32(m_img.Height); }
  // cover 0-256
  void Blend(s32 x, s32 y, Rgb c, u32 cover);
  void Rect(s32 x0, s32 y0, s32 x1, s32 y1, Rgb c, u32 cover = 256);
  void VGradient(s32 y0, s32 y1, Rgb top, Rgb bottom);
  void Disc(float cx, float cy, float r, Rgb c, u32 cover = 256);
  void Ellipse(float cx, float cy, float rx, float ry, Rgb c, u32 cover = 256);
  void RoundRect(s32 x0, s32 y0, s32 x1, s32 y1, s32 r, Rgb c, u32 cover = 256);
  // A convex or concave polygon, even-odd, four samples a pixel.
  void Polygon(const std::vector<float>& xy, Rgb c, u32 cover = 256);
  void Line(float x0, float y0, float x1, float y1, float width, Rgb c);
  void Chequer(s32 x0, s32 y0, s32 x1, s32 y1, s32 cell, Rgb a, Rgb b);
  // Diagonal light stripes over a rectangle.
  void Stripes(s32 x0, s32 y0, s32 x1, s32 y1, s32 pitch, u32 cover);
  // The text at (x, y) (y its middle), shrunk until it fits maxWidth (0: any
  // width); returns the width drawn. A shadow of `shadow` pixels under it.
  s32 Text(const std::string& text, s32 x, s32 y, u32 size, bool bold, Rgb colour, Align align = Align::Centre,
           s32 maxWidth = 0, s32 shadow = 0);
  // Words wrapped to maxWidth, lines `leading` apart from y (the first
  // line's middle); returns the lines drawn.
  u32 Paragraph(const std::string& text, s32 x, s32 y, u32 size, bool bold, Rgb colour, s32 maxWidth, s32 leading,
                Align align = Align::Left);
  const texfile::Image& Image() const { return m_img; }
  texfile::Image& Image() { return m_img; }

 private:
  texfile::Image m_img;
};

s32 TextWidth(const std::string& text, u32 size, bool bold);

// The sample tracks (the disc's generated ones).
const std::vector<trackgen::Params>& Tracks();
// A point of the track's plan at lap fraction t, x in -1..1.
void PlanPoint(const trackgen::Params& p, float t, float* x, float* y);
// The plan at (cx, cy), `scale` pixels a half-axis, depth squashed by squash.
void TrackPlan(Canvas& c, const trackgen::Params& p, float cx, float cy, float scale, float width, Rgb edge, Rgb road,
               float squash = 1.0f);
// A stock car from the side, nose right (left when flip), `length` long
// with its wheels' bottom on baseY; the number in a white roundel.
void CarSide(Canvas& c, float x, float baseY, float length, Rgb body, Rgb trim, s32 number, bool flip = false);
// A stock car seen from above, nose along the angle (radians).
void CarTop(Canvas& c, float cx, float cy, float length, float angle, Rgb body, Rgb trim);
// A cup on a plinth, `height` tall, its base on baseY.
void Trophy(Canvas& c, float cx, float baseY, float height, Rgb metal);
// A chequered flag on a pole, waving; the pole's foot at (x, y).
void Flag(Canvas& c, float x, float y, float size, float phase);
// The title "VELTRA" with the stripe under it, centred on (cx, cy).
void Title(Canvas& c, s32 cx, s32 cy, u32 size);
// A night grandstand with its lights along the bottom of a band.
void Grandstand(Canvas& c, s32 y0, s32 y1, bool night);

// The picture as RGB565 texels in 4x4 tiles (big-endian).
std::vector<u8> Rgb565Tiles(const texfile::Image& img);

}  // namespace discart
