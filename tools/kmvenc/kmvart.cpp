// The sample disc's films and interface videos: pictures of our own (the
// title, the sample tracks, the pack racing), drawn with the disc's art and
// turned into 4:2:0 pictures.
#include <algorithm>
#include <cmath>

#include "discart/discart.h"
#include "kmvenc/kmvenc.h"
#include "trackgen/trackgen.h"

namespace kmvenc {
namespace {
using discart::Align;
using discart::Canvas;
using discart::Rgb;

// Studio-range BT.601, chroma the mean of each 2x2 block.
Picture FromRgba(const texfile::Image& img) {
  Picture p = MakePicture(img.Width, img.Height);
  const auto px = [&](u32 x, u32 y) { return &img.Rgba[(size_t(y) * img.Width + x) * 4]; };
  for (u32 y = 0; y < img.Height; ++y)
    for (u32 x = 0; x < img.Width; ++x) {
      const u8* c = px(x, y);
      const int yy = (66 * c[0] + 129 * c[1] + 25 * c[2] + 128) / 256 + 16;
      p.y[size_t(y) * img.Width + x] = u8(std::clamp(yy, 0, 255));
    }
  for (u32 y = 0; y + 1 < img.Height; y += 2)
    for (u32 x = 0; x + 1 < img.Width; x += 2) {
      int r = 0, g = 0, b = 0;
      for (u32 k = 0; k < 4; ++k) {
        const u8* c = px(x + (k & 1), y + (k >> 1));
        r += c[0], g += c[1], b += c[2];
      }
      r /= 4, g /= 4, b /= 4;
      const size_t at = size_t(y / 2) * (img.Width / 2) + x / 2;
      p.u[at] = u8(std::clamp((-38 * r - 74 * g + 112 * b + 128) / 256 + 128, 0, 255));
      p.v[at] = u8(std::clamp((112 * r - 94 * g - 18 * b + 128) / 256 + 128, 0, 255));
    }
  return p;
}

// Every other line of a picture drawn at twice the height (the films fill
// the 448-line screen from 224 lines).
texfile::Image HalfHeight(const texfile::Image& img) {
  texfile::Image out;
  out.Width = img.Width, out.Height = img.Height / 2;
  out.Rgba.resize(size_t(out.Width) * out.Height * 4);
  for (u32 y = 0; y < out.Height; ++y)
    for (u32 x = 0; x < out.Width * 4; ++x)
      out.Rgba[size_t(y) * out.Width * 4 + x] =
          u8((img.Rgba[size_t(2 * y) * img.Width * 4 + x] + img.Rgba[size_t(2 * y + 1) * img.Width * 4 + x] + 1) / 2);
  return out;
}

// A race scene on a sample track: the grandstand, the track's plan beyond
// it, the pack in front moving with t.
void RaceScene(Canvas& c, const trackgen::Params& p, u32 t, u32 seed) {
  const s32 w = c.W(), h = c.H();
  if (p.night)
    c.VGradient(0, h * 2 / 5, {6, 8, 30}, {30, 40, 90});
  else
    c.VGradient(0, h * 2 / 5, {90, 150, 225}, {190, 215, 240});
  discart::Grandstand(c, h * 2 / 5 - h / 10, h * 2 / 5 + h / 12, p.night);
  c.Rect(0, h * 2 / 5 + h / 12, w, h, p.night ? Rgb{22, 56, 28} : discart::kGrass);
  discart::TrackPlan(c, p, float(w) / 2, float(h) * 0.66f, float(w) * 0.42f, float(h) / 40, discart::kWhite,
                     discart::kAsphalt, 0.3f);
  c.Rect(0, h * 83 / 100, w, h, discart::kAsphalt);
  c.Rect(0, h * 83 / 100, w, h * 83 / 100 + 3, discart::kWhite);
  const float len = float(w) / 6;
  for (u32 k = 0; k < 4; ++k) {
    const float x = float(w) - float((t * 9 + k * u32(len * 1.3f) + seed * 37) % u32(float(w) + len * 2)) + len * 0.3f - len;
    discart::CarSide(c, x, float(h) * 0.97f - float(k % 2) * float(h) / 40, len, discart::TeamColour(seed + k * 3),
                     k % 2 ? discart::kGold : discart::kWhite, s32(seed * 7 + k * 13) % 99 + 1, true);
  }
}
}  // namespace

Picture FilmPicture(u32 movie, u32 width, u32 height, u32 t) {
  Canvas c(width, height * 2);
  const s32 w = c.W(), h = c.H();
  const auto& tracks = discart::Tracks();
  switch (movie) {
    case 0: {  // the branding film: the title on the night blue
      c.VGradient(0, h, {4, 6, 16}, {16, 24, 60});
      discart::Title(c, w / 2, h * 2 / 5, u32(h) / 4);
      c.Text("STOCK CAR RACING", w / 2, h * 2 / 3, u32(h) / 18, true, discart::kWhite, Align::Centre, 0, 2);
      break;
    }
    case 1: {  // the prologue's opening: the first race's track at dusk
      RaceScene(c, tracks[0], t, 1);
      c.Rect(0, 0, w, h / 7, {0, 0, 0}, 170);
      c.Text("YOUR FIRST RACE", w / 2, h / 14, u32(h) / 14, true, discart::kGold, Align::Centre, 0, 2);
      break;
    }
    case 2: {  // the prologue's win: the chequered flag over the winner
      c.VGradient(0, h, {20, 40, 110}, {6, 10, 30});
      discart::Flag(c, float(w) * 0.1f, float(h) * 0.95f, float(h) * 0.3f, float(t));
      discart::Trophy(c, float(w) * 0.75f, float(h) * 0.9f, float(h) * 0.62f, discart::kGold);
      c.Text("VICTORY!", w / 2, h / 6, u32(h) / 8, true, discart::kGold, Align::Centre, 0, 3);
      c.Text("Welcome to the Crown Circuit", w / 2, h / 6 + h / 8, u32(h) / 22, true, discart::kWhite, Align::Centre, 0, 2);
      break;
    }
    default: {  // the attract films: each a sample track with the pack on it
      const trackgen::Params& p = tracks[(movie + tracks.size() - 3) % tracks.size()];
      RaceScene(c, p, t, movie);
      c.Rect(0, 0, w, h / 6, {0, 0, 0}, 150);
      discart::Title(c, w / 5, h / 14, u32(h) / 16);
      c.Text(p.fullName.empty() ? p.name : p.fullName, w * 3 / 5, h / 12, u32(h) / 18, true, discart::kWhite,
             Align::Centre, w / 2, 2);
      break;
    }
  }
  return FromRgba(HalfHeight(c.Image()));
}

Picture InterfacePicture(u32 item, u32 width, u32 height, u32 t) {
  Canvas c(width, height);
  const s32 w = c.W(), h = c.H();
  const auto& tracks = discart::Tracks();
  const trackgen::Params& p = tracks[(item + 1) % tracks.size()];
  RaceScene(c, p, t, item + 4);
  // The lightning challenges' look: a bolt and the words over the race.
  c.Rect(0, 0, w, h / 5, {0, 0, 0}, 160);
  const float bx = float(w) * 0.1f, by = float(h) * 0.02f, s = float(h) / 5.5f;
  c.Polygon({bx + s * 0.5f, by, bx + s * 0.1f, by + s * 0.55f, bx + s * 0.38f, by + s * 0.55f, bx + s * 0.12f,
             by + s * 1.0f, bx + s * 0.75f, by + s * 0.38f, bx + s * 0.45f, by + s * 0.38f, bx + s * 0.7f, by},
            {255, 226, 60});
  c.Text(item == 2 ? "LAST LAP" : "LIGHTNING", w * 9 / 16, h / 10, u32(h) / 12, true, discart::kGold, Align::Centre,
         w * 3 / 4, 2);
  return FromRgba(c.Image());
}

}  // namespace kmvenc
