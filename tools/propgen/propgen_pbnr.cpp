// tk_pbnr.dat: the pit-box texture "PITBOX" (light greys the game tints per
// stall: entries 0-31 the primary colour, 32-63 the secondary; the last
// palette the generic box), the generic banner, and one team banner per
// paint texture of the database in that scheme's colours with its number.
#include <algorithm>
#include <cstring>

#include "cargen/cargen.h"
#include "propgen/propgen.h"
#include "texfile/texfile.h"

namespace propgen {
namespace {

constexpr u32 kBannerW = 64, kBannerH = 16;

u32 Grey(u32 v) { return v << 24 | v << 16 | v << 8 | 0xFFu; }

// 3 x 5 digits and the few letters of the generic banner (bit 2 the left column).
std::array<u8, 5> Glyph(char c) {
  switch (c) {
    case '0': return {7, 5, 5, 5, 7};
    case '1': return {2, 6, 2, 2, 7};
    case '2': return {7, 1, 7, 4, 7};
    case '3': return {7, 1, 3, 1, 7};
    case '4': return {5, 5, 7, 1, 1};
    case '5': return {7, 4, 7, 1, 7};
    case '6': return {7, 4, 7, 5, 7};
    case '7': return {7, 1, 1, 2, 2};
    case '8': return {7, 5, 7, 5, 7};
    case '9': return {7, 5, 7, 1, 7};
    case 'P': return {7, 5, 7, 4, 4};
    case 'I': return {7, 2, 2, 2, 7};
    case 'T': return {7, 2, 2, 2, 2};
    case 'R': return {6, 5, 6, 5, 5};
    case 'O': return {7, 5, 5, 5, 7};
    case 'A': return {2, 5, 7, 5, 5};
    case 'D': return {6, 5, 5, 5, 6};
    default: return {0, 0, 0, 0, 0};
  }
}

// Text centred in block letters two texels to a glyph dot.
void Write(texfile::Image* img, const std::string& text, const u8 ink[3]) {
  const u32 n = u32(text.size()), w = n * 8;
  const u32 x0 = w < img->Width ? (img->Width - w) / 2 : 0, y0 = (img->Height - 10) / 2;
  for (u32 k = 0; k < n; ++k) {
    const auto g = Glyph(text[k]);
    for (u32 y = 0; y < 10; ++y)
      for (u32 x = 0; x < 6; ++x) {
        const u32 px = x0 + k * 8 + 1 + x, py = y0 + y;
        if (px < img->Width && py < img->Height && (g[y / 2] & (4 >> (x / 2))))
          std::memcpy(&img->Rgba[(size_t(py) * img->Width + px) * 4], ink, 3);
      }
  }
}

std::vector<u8> Banner(const std::string& text, const u8 paper[3], const u8 ink[3], const u8 edge[3]) {
  texfile::Texture t;
  t.Name = "BANNER";
  t.Pixels.Width = kBannerW, t.Pixels.Height = kBannerH;
  t.Pixels.Rgba.resize(kBannerW * kBannerH * 4);
  for (u32 y = 0; y < kBannerH; ++y)
    for (u32 x = 0; x < kBannerW; ++x) {
      const bool border = y < 2 || y >= kBannerH - 2;
      u8* p = &t.Pixels.Rgba[(y * kBannerW + x) * 4];
      std::memcpy(p, border ? edge : paper, 3);
      p[3] = 255;
    }
  Write(&t.Pixels, text, ink);
  t.Format = 4;  // RGB565
  std::vector<u8> out;
  texfile::BuildMaterialFile({t}, {}, &out, nullptr);
  return out;
}

}  // namespace

texfile::Palette PitBoxBasePalette() {
  texfile::Palette p;
  for (u32 i = 0; i < kPitBoxEntries; ++i) p.push_back(Grey(kPitBoxFirstGrey + i));
  return p;
}

texfile::Image PitBoxImage() {
  // Upper part in the primary shades, a lower band in the secondary ones;
  // every one of the 64 greys appears, so each keeps its rank as index.
  texfile::Image img;
  img.Width = img.Height = 32;
  img.Rgba.resize(32 * 32 * 4);
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 32; ++x) {
      const u32 shade = (x + y) % 32;
      const u32 index = y < 22 ? shade : 32 + shade;
      const u32 c = Grey(kPitBoxFirstGrey + index);
      u8* p = &img.Rgba[(y * 32 + x) * 4];
      p[0] = u8(c >> 24), p[1] = u8(c >> 16), p[2] = u8(c >> 8), p[3] = 255;
    }
  return img;
}

bool PitBoxFile(u32 palettes, std::vector<u8>* out, std::string* error) {
  texfile::Texture t;
  t.Name = "PITBOX";
  t.Pixels = PitBoxImage();
  t.Format = 9;     // eight-bit indices
  t.PalFormat = 3;  // split palette
  const texfile::Palette base = PitBoxBasePalette();
  for (u32 i = 1; i < palettes; ++i) {
    if (i + 1 < palettes || palettes < kPitBoxPalettes) {
      t.ExtraPalettes.push_back(base);
      continue;
    }
    // The generic box: slate blue with white.
    texfile::Palette g;
    for (u32 k = 0; k < kPitBoxEntries; ++k) {
      const u32 v = kPitBoxFirstGrey + k;
      g.push_back(k < 32 ? (v * 90 / 255) << 24 | (v * 110 / 255) << 16 | (v * 150 / 255) << 8 | 0xFFu : Grey(v));
    }
    t.ExtraPalettes.push_back(g);
  }
  return texfile::BuildMaterialFile({t}, {}, out, error);
}

std::vector<u8> TeamBanner(u32 number, const u8 primary[3], const u8 secondary[3]) {
  return Banner(std::to_string(number % 1000), primary, secondary, secondary);
}

bool PitBannerEntries(std::vector<std::vector<u8>>* out, std::string* error) {
  const std::vector<cargen::Scheme> schemes = cargen::SampleSchemes();
  u32 last = 0;
  for (const cargen::Scheme& s : schemes) last = std::max(last, s.TexId);
  out->assign(kPitBnrFirstBannerEntry + last + 1, {});
  if (!PitBoxFile(kPitBoxPalettes, &(*out)[0], error)) return false;
  const u8 paper[3] = {235, 235, 225}, ink[3] = {30, 30, 40}, edge[3] = {200, 40, 40};
  (*out)[1] = Banner("PIT ROAD", paper, ink, edge);
  for (const cargen::Scheme& s : schemes) {
    std::vector<u8>& e = (*out)[kPitBnrFirstBannerEntry + s.TexId];
    if (e.empty()) e = TeamBanner(s.Number, s.Primary, s.Secondary);
  }
  return true;
}

bool WritePitBannerFile(const std::string& dir, std::string* error) {
  std::vector<std::vector<u8>> data;
  if (!PitBannerEntries(&data, error)) return false;
  return WriteNumbered(dir + "/tk_pbnr.dat", std::move(data), "pbnr", error);
}

}  // namespace propgen
