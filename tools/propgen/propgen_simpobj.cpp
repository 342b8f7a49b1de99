// simpobj.dat: the blimp (a hull with fins and a gondola), the second flyer,
// the banner plane and the tower top as boxes of plain colour, the banner
// model (a long strip) and five
// banner libraries of invented slogans in block letters.
#include <array>
#include <cmath>
#include <cstring>

#include "propgen/propgen.h"
#include "texfile/texfile.h"
#include "tmodel/tmodel.h"

namespace propgen {
namespace {

// Boxes (centre, half sizes) in the object's frame: y up after the base
// turn, the length along z.
struct BoxPart {
  std::array<f32, 3> c, h;
};

// Appends a box's six faces (centre, half sizes) with their normals; the
// whole image across each face, or one mid texel (flat colour).
void AddBoxFaces(const BoxPart& b, bool mapped, tmodel::Geometry* g, std::vector<f32>* pos, std::vector<f32>* nrm,
                 std::vector<f32>* uv) {
  static const int kFaces[6][4][3] = {
      {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
      {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},     {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
      {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}};
  static const f32 kNormals[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (int f = 0; f < 6; ++f) {
    const u16 base = u16(pos->size() / 3);
    for (int v = 0; v < 4; ++v) {
      for (int k = 0; k < 3; ++k) pos->push_back(b.c[k] + b.h[k] * f32(kFaces[f][v][k]));
      nrm->insert(nrm->end(), {kNormals[f][0], kNormals[f][1], kNormals[f][2]});
      // Row 0 of an image is its top: the upper corners (2 and 3 of the
      // side faces) take t = 0, so a slogan reads the right way up.
      if (mapped)
        uv->insert(uv->end(), {f32(v == 1 || v == 2), f32(v < 2)});
      else
        uv->insert(uv->end(), {0.5f, 0.5f});
    }
    g->Corners.insert(g->Corners.end(), {base, u16(base + 1), u16(base + 2), base, u16(base + 2), u16(base + 3)});
  }
}

// The object's one geometry with its channels, inside the object box.
tmodel::Model Finish(tmodel::Model m, tmodel::Geometry g, const std::vector<f32>& pos, const std::vector<f32>& nrm,
                     const std::vector<f32>& uv) {
  g.Channels = {{9, 1, 4, 0, pos, 0}, {10, 0, 4, 0, nrm, 0}, {13, 1, 4, 0, uv, 0}};
  g.Material = 0;
  g.Extent = 0;
  m.Extents.push_back({{-90, -200, -500, 1}, {90, 200, 500, 1}});
  m.Geoms.push_back(std::move(g));
  return m;
}

tmodel::Model Boxes(const std::vector<BoxPart>& parts, const char* info) {
  tmodel::Model m;
  m.FileId = 0x544D646C;
  m.Info = info;
  m.Materials.push_back({"body", "common/ComOnePassL", {}, {}});
  tmodel::Geometry g;
  std::vector<f32> pos, nrm, uv;
  for (const BoxPart& b : parts) AddBoxFaces(b, true, &g, &pos, &nrm, &uv);
  return Finish(std::move(m), std::move(g), pos, nrm, uv);
}

// The blimp: a hull of revolution along z (radius 60, length 600, fuller
// at the nose), four tail fins and a gondola, inside the object box.
// Texture s runs round the hull from the top, so the side bands sit at 1/4
// and 3/4; fins and gondola take the belly's colour.
tmodel::Model Blimp() {
  tmodel::Model m;
  m.FileId = 0x544D646C;
  m.Info = "blimp";
  m.Materials.push_back({"body", "common/ComOnePassL", {}, {}});
  tmodel::Geometry g;
  std::vector<f32> pos, nrm, uv;
  constexpr int kRings = 18, kSegs = 20;
  constexpr f32 kR = 60.0f, kHalf = 300.0f, kPi = 3.14159265f;
  auto radius = [&](f32 z) {
    const f32 k = z / kHalf;
    // A slimmer tail than nose.
    const f32 shape = 1.0f - k * k;
    return kR * std::sqrt(shape > 0.0f ? shape : 0.0f) * (k < 0.0f ? 1.0f + 0.25f * k : 1.0f);
  };
  for (int i = 0; i <= kRings; ++i) {
    const f32 z = kHalf - 2.0f * kHalf * f32(i) / kRings;
    const f32 r = radius(z);
    for (int j = 0; j <= kSegs; ++j) {
      const f32 a = 2.0f * kPi * f32(j) / kSegs;
      const f32 sx = std::sin(a), cy = std::cos(a);
      pos.insert(pos.end(), {r * sx, r * cy, z});
      f32 n[3] = {sx / kR, cy / kR, z / (kHalf * kHalf) * kR};
      const f32 l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      nrm.insert(nrm.end(), {n[0] / l, n[1] / l, n[2] / l});
      uv.insert(uv.end(), {f32(j) / kSegs, f32(i) / kRings});
    }
  }
  for (int i = 0; i < kRings; ++i)
    for (int j = 0; j < kSegs; ++j) {
      const u16 a = u16(i * (kSegs + 1) + j), b = u16(a + 1), c = u16(a + kSegs + 1), d = u16(c + 1);
      g.Corners.insert(g.Corners.end(), {a, b, c, b, d, c});
    }
  // Fins and gondola: boxes.
  const BoxPart parts[] = {{{0, 62, -250}, {2, 34, 36}},  {{0, -62, -250}, {2, 34, 36}}, {{62, 0, -250}, {22, 2, 36}},
                           {{-62, 0, -250}, {22, 2, 36}}, {{0, -64, 50}, {12, 8, 45}}};
  for (const BoxPart& b : parts) AddBoxFaces(b, false, &g, &pos, &nrm, &uv);
  return Finish(std::move(m), std::move(g), pos, nrm, uv);
}

// The blimp's skin: silver, a blue band along each side, a red belly.
std::vector<u8> BlimpSkin() {
  texfile::Texture t;
  t.Name = "blimp";
  t.Pixels.Width = 32, t.Pixels.Height = 8;
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < 32; ++x) {
      const bool band = (x >= 7 && x <= 9) || (x >= 22 && x <= 24);
      const bool belly = x >= 14 && x <= 17;
      const u8 r = band ? 30 : belly ? 190 : 225, gg = band ? 70 : belly ? 35 : 228, b = band ? 170 : belly ? 40 : 235;
      t.Pixels.Rgba.insert(t.Pixels.Rgba.end(), {r, gg, b, 255});
    }
  t.Format = 6;
  std::vector<u8> out;
  texfile::BuildMaterialFile({t}, {}, &out, nullptr);
  return out;
}

std::vector<u8> Plain(const char* name, u8 r, u8 g, u8 b) {
  texfile::Texture t;
  t.Name = name;
  t.Pixels.Width = t.Pixels.Height = 8;
  for (int i = 0; i < 64; ++i) t.Pixels.Rgba.insert(t.Pixels.Rgba.end(), {r, g, b, 255});
  t.Format = 6;
  std::vector<u8> out;
  texfile::BuildMaterialFile({t}, {}, &out, nullptr);
  return out;
}

// 3 x 5 block letters for the slogans (bit 2 the left column).
std::array<u8, 5> Glyph(char c) {
  switch (c) {
    case 'A': return {2, 5, 7, 5, 5};
    case 'C': return {7, 4, 4, 4, 7};
    case 'D': return {6, 5, 5, 5, 6};
    case 'E': return {7, 4, 6, 4, 7};
    case 'F': return {7, 4, 6, 4, 4};
    case 'G': return {7, 4, 5, 5, 7};
    case 'I': return {7, 2, 2, 2, 7};
    case 'K': return {5, 5, 6, 5, 5};
    case 'L': return {4, 4, 4, 4, 7};
    case 'N': return {5, 7, 7, 5, 5};
    case 'O': return {7, 5, 5, 5, 7};
    case 'P': return {7, 5, 7, 4, 4};
    case 'R': return {6, 5, 6, 5, 5};
    case 'S': return {7, 4, 7, 1, 7};
    case 'T': return {7, 2, 2, 2, 2};
    case 'U': return {5, 5, 5, 5, 7};
    case 'W': return {5, 5, 7, 7, 5};
    case 'Y': return {5, 5, 2, 2, 2};
    default: return {0, 0, 0, 0, 0};
  }
}

std::vector<u8> Slogan(const char* text, std::array<u8, 3> ink, std::array<u8, 3> paper) {
  texfile::Texture t;
  t.Name = "banner";
  const u32 w = 128, h = 16;
  t.Pixels.Width = w, t.Pixels.Height = h;
  t.Pixels.Rgba.resize(w * h * 4);
  for (u32 i = 0; i < w * h; ++i) std::memcpy(&t.Pixels.Rgba[i * 4], paper.data(), 3), t.Pixels.Rgba[i * 4 + 3] = 255;
  const u32 n = u32(std::strlen(text));
  for (u32 k = 0; k < n && (k + 1) * 8 <= w; ++k) {
    const auto g = Glyph(text[k]);
    for (u32 y = 0; y < 10; ++y)
      for (u32 x = 0; x < 6; ++x)
        if (g[y / 2] & (4 >> (x / 2))) std::memcpy(&t.Pixels.Rgba[((y + 3) * w + k * 8 + 1 + x) * 4], ink.data(), 3);
  }
  t.Format = 6;
  std::vector<u8> out;
  texfile::BuildMaterialFile({t}, {}, &out, nullptr);
  return out;
}

}  // namespace

bool SimpObjEntries(std::vector<std::vector<u8>>* out, std::string* error) {
  out->assign(kSimpObjEntries, {});
  const tmodel::Model models[4] = {
      Blimp(),
      Boxes({{{0, 0, 0}, {10, 10, 40}}, {{0, 0, 10}, {60, 3, 12}}, {{0, 0, -35}, {20, 3, 6}}}, "flyer"),
      Boxes({{{0, 0, 0}, {8, 8, 30}}, {{0, 0, 8}, {45, 2, 8}}, {{0, 8, -28}, {2, 10, 5}}}, "banner plane"),
      Boxes({{{0, 0, 0}, {4, 4, 4}}, {{0, 0, 16}, {16, 1, 8}}}, "tower top")};
  const u32 at[4] = {0, 2, 4, 6};
  for (int i = 0; i < 4; ++i)
    if (!tmodel::Build(models[i], &(*out)[at[i]], error)) return false;
  (*out)[1] = BlimpSkin();
  (*out)[3] = Plain("flyer", 200, 40, 40);
  (*out)[5] = Plain("plane", 240, 200, 40);
  (*out)[7] = Plain("towertop", 40, 120, 220);
  if (!tmodel::Build(Boxes({{{0, 0, 0}, {1, 20, 150}}}, "banner"), &(*out)[kSimpObjBannerModel], error)) return false;
  const char* slogans[5] = {"GO FAST", "STAY COOL", "TRY GORSAN", "SPEED ON", "FLY LUNDAR"};
  for (u32 i = 0; i < 5; ++i)
    (*out)[98 + i] = Slogan(slogans[i], {u8(20 + 40 * i), 20, 90}, {250, 245, 230});
  return true;
}

bool WriteSimpObjFile(const std::string& dir, std::string* error) {
  std::vector<std::vector<u8>> data;
  if (!SimpObjEntries(&data, error)) return false;
  return WriteNumbered(dir + "/simpobj.dat", std::move(data), "simpobj", error);
}

}  // namespace propgen
