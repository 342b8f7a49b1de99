// Car generator: the cars' shadow models ("MSDW") and shadow textures
// ("CARSHADOW"), one of each per series and production car model.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cargen/cargen.h"

#include <filesystem>

#include "resfile/resfile.h"
#include "platform/byteorder.h"

namespace cargen {
namespace {

struct Footprint {
  f32 halfWidth, halfLength;
};
// The ground footprint of a car model's body (feet), a little wider than it.
Footprint FootprintOf(u32 model) {
  if (model <= 3) return {3.4f, 8.5f};
  if (model <= 7) return {3.6f, 9.0f};
  if (model == 8) return {3.3f, 7.4f};
  const u32 k = model - 9;
  return {3.1f + 0.05f * f32(k), 7.2f + 0.25f * f32(k)};
}

constexpr u32 kRows = 4;  // rows of two vertices along each strip
constexpr f32 kDayStretch = 5.0f, kNightStretch = 7.0f;

// A strip over x0..x1 and y0..y1 (car space: x right, y forward); the rows
// towards `far` (+1 front, -1 rear, 0 none) take growing stretch weights,
// so the shadow lengthens on the side the light throws it to.
ShadowTemplate Strip(ShadowModel& m, const char* name, f32 x0, f32 x1, f32 y0, f32 y1, s32 far, f32 stretch) {
  ShadowTemplate t;
  t.Name = name;
  for (u32 r = 0; r < kRows; ++r) {
    const f32 f = f32(r) / f32(kRows - 1);
    const f32 y = y0 + (y1 - y0) * f;
    // Weight 0 at the end nearest the light, full at the far end.
    const f32 towardsFar = far > 0 ? f : far < 0 ? 1.0f - f : 0.0f;
    for (u32 side = 0; side < 2; ++side) {
      t.Index.push_back(s32(m.Verts.size()));
      m.Verts.push_back({side ? x1 : x0, y, 0.0f});
      t.Tex.push_back(side ? 1.0f : 0.0f);
      t.Tex.push_back(f);
      t.Stretch.push_back(f32(far) * towardsFar * stretch);
    }
  }
  return t;
}
}  // namespace

ShadowModel ShadowModelOf(u32 carModel) {
  const Footprint fp = FootprintOf(carModel);
  const f32 w = fp.halfWidth, l = fp.halfLength, side = 0.6f;
  ShadowModel m;
  // Main shadows: offset away from the light's side, stretched away from it.
  m.Templates.push_back(Strip(m, "carSdwRF", -w + side, w + side, -l, l, 1, kDayStretch));
  m.Templates.push_back(Strip(m, "carSdwLF", -w - side, w - side, -l, l, 1, kDayStretch));
  m.Templates.push_back(Strip(m, "carSdwLR", -w - side, w - side, l, -l, 1, kDayStretch));
  m.Templates.push_back(Strip(m, "carSdwRR", -w + side, w + side, l, -l, 1, kDayStretch));
  // The strips of the rear shadows run backwards, so their far end (rows
  // towards the strip's end) lies behind the car: weights there are negative.
  for (u32 k : {2u, 3u})
    for (f32& s : m.Templates[k].Stretch) s = -s;
  m.Templates.push_back(Strip(m, "carSdwFadeF", -w, w, 0.0f, l + 1.0f, 1, kDayStretch));
  m.Templates.push_back(Strip(m, "carSdwBot", -w + 0.3f, w - 0.3f, -l + 0.3f, l - 0.3f, 0, 0.0f));
  m.Templates.push_back(Strip(m, "carSdwFadeB", -w, w, 0.0f, -l - 1.0f, 1, kDayStretch));
  for (f32& s : m.Templates[6].Stretch) s = -s;
  m.Templates.push_back(Strip(m, "carSdwBotFlipL", -w - side, w * 0.6f - side, -l, l, 0, 0.0f));
  m.Templates.push_back(Strip(m, "carSdwBotFlipR", -w * 0.6f + side, w + side, -l, l, 0, 0.0f));
  // Night shadows: longer, softer, one per pole direction.
  m.Templates.push_back(Strip(m, "carNSdwRF", -w + side, w + side, -l, l, 1, kNightStretch));
  m.Templates.push_back(Strip(m, "carNSdwLF", -w - side, w - side, -l, l, 1, kNightStretch));
  m.Templates.push_back(Strip(m, "carNSdwLR", -w - side, w - side, l, -l, 1, kNightStretch));
  m.Templates.push_back(Strip(m, "carNSdwRR", -w + side, w + side, l, -l, 1, kNightStretch));
  for (u32 k : {11u, 12u})
    for (f32& s : m.Templates[k].Stretch) s = -s;
  return m;
}

bool BuildShadowModel(const ShadowModel& m, std::vector<u8>* out, std::string* error) {
  size_t nTex = 0, nIndex = 0, nStretch = 0;
  for (const ShadowTemplate& t : m.Templates) {
    if (t.Name.size() > 15 || t.Index.size() > 255 || t.Tex.size() != 2 * t.Index.size() ||
        t.Stretch.size() != t.Index.size()) {
      if (error) *error = "shadow template " + t.Name + " is malformed";
      return false;
    }
    nTex += t.Index.size(), nIndex += t.Index.size(), nStretch += t.Index.size();
  }
  // Record fields are bytes: every first entry must stay below 256, and the
  // index list's entries below 128.
  if (m.Verts.size() > 127 || nTex > 255 || nIndex > 255 || nStretch > 255 || m.Templates.size() > 0xFFFF) {
    if (error) *error = "shadow model too large";
    return false;
  }
  const u32 offVerts = 32;
  const u32 offTex = offVerts + u32(m.Verts.size()) * 12;
  const u32 offStretch = offTex + u32(nTex) * 8;
  const u32 offTemplates = offStretch + u32(nStretch) * 4;
  const u32 offIndex = offTemplates + u32(m.Templates.size()) * 24;
  const u32 size = (offIndex + u32(nIndex) + 3) & ~3u;
  std::vector<u8>& o = *out;
  o.assign(size, 0);
  std::memcpy(&o[0], "MSDW", 4);
  plat::put_be16(&o[4], u16(m.Templates.size()));
  plat::put_be16(&o[6], u16(m.Verts.size()));
  plat::put_be32(&o[8], offVerts);
  plat::put_be32(&o[12], offTex);
  plat::put_be32(&o[16], 0);
  plat::put_be32(&o[20], offIndex);
  plat::put_be32(&o[24], offStretch);
  plat::put_be32(&o[28], offTemplates);
  for (size_t v = 0; v < m.Verts.size(); ++v)
    for (u32 c = 0; c < 3; ++c) plat::put_bef32(&o[offVerts + v * 12 + c * 4], m.Verts[v][c]);
  u32 tex = 0, idx = 0, st = 0;
  for (size_t i = 0; i < m.Templates.size(); ++i) {
    const ShadowTemplate& t = m.Templates[i];
    u8* rec = &o[offTemplates + i * 24];
    std::memcpy(rec, t.Name.data(), t.Name.size());
    rec[16] = u8(t.Index.size());
    rec[17] = u8(tex);
    rec[19] = u8(idx);
    rec[20] = u8(st);
    for (size_t k = 0; k < t.Index.size(); ++k) {
      plat::put_bef32(&o[offTex + (tex + k) * 8], t.Tex[2 * k]);
      plat::put_bef32(&o[offTex + (tex + k) * 8 + 4], t.Tex[2 * k + 1]);
      o[offIndex + idx + k] = u8(s8(t.Index[k]));
      plat::put_bef32(&o[offStretch + (st + k) * 4], t.Stretch[k]);
    }
    tex += u32(t.Index.size()), idx += u32(t.Index.size()), st += u32(t.Index.size());
  }
  return true;
}

bool ShadowLibrary(u32 carModel, std::vector<u8>* out, std::string* error) {
  // White with a soft alpha: full in the middle, falling off towards the
  // strip's edges (s across, t along), a little darker for the trucks.
  texfile::Texture t;
  t.Name = "CARSHADOW";
  t.Format = 5;  // RGB5A3
  t.Pixels.Width = t.Pixels.Height = 32;
  t.Pixels.Rgba.resize(32 * 32 * 4);
  const f32 peak = carModel >= 4 && carModel <= 7 ? 1.0f : 0.9f;
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 32; ++x) {
      const f32 dx = std::fabs((f32(x) + 0.5f) / 16.0f - 1.0f), dy = std::fabs((f32(y) + 0.5f) / 16.0f - 1.0f);
      const f32 ex = dx < 0.6f ? 1.0f : std::max(0.0f, 1.0f - (dx - 0.6f) / 0.4f);
      const f32 ey = dy < 0.7f ? 1.0f : std::max(0.0f, 1.0f - (dy - 0.7f) / 0.3f);
      u8* p = &t.Pixels.Rgba[(y * 32 + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = u8(std::lround(255.0f * peak * ex * ey));
    }
  return texfile::BuildMaterialFile({t}, {}, out, error);
}

bool ShadowOfResource(u32 id, u32* carModel, bool* texture) {
  struct Res {
    u32 id, model;
    bool tex;
  };
  static constexpr Res kRes[] = {
      {397, 0, false},  {405, 4, false},  {414, 8, false},  {420, 9, false},  {425, 10, false}, {430, 11, false},
      {435, 12, false}, {440, 13, false}, {445, 14, false}, {396, 0, true},   {406, 4, true},   {415, 8, true},
      {421, 9, true},   {426, 10, true},  {431, 11, true},  {436, 12, true},  {441, 13, true},  {446, 14, true},
      {451, 15, true},  {456, 16, true},
  };
  for (const Res& r : kRes)
    if (r.id == id) {
      *carModel = r.model, *texture = r.tex;
      return true;
    }
  return false;
}

}  // namespace cargen

namespace cargen {
// The palette ranges of the mark records (first, last), as body damage
// raises them; the two grime ranges lie between.
namespace {
constexpr u32 kMarkRanges[8][2] = {{0, 15},    {32, 47},   {64, 95},   {96, 127},
                                   {128, 159}, {160, 191}, {192, 223}, {224, 255}};
bool Grime(u32 i) { return (i >= 16 && i <= 31) || (i >= 48 && i <= 63); }
}  // namespace

u32 TireMarkSourceAlpha(u32 i) { return Grime(i) ? 90 + (i % 16) * 4 : 140 + (i % 8) * 16; }
u32 TireMarkIntensity(u32 i) { return Grime(i) ? 100 : 60 + (i % 16) * 4; }

texfile::Image TireMarkImage() {
  // Entry i is the colour with red i (the writer orders a palette by
  // colour, so entry i stays i) and green and blue chosen for the entry's
  // intensity.
  auto colour = [](u32 i, u8* p) {
    const s32 t = s32(TireMarkIntensity(i));
    s32 g = (256 * t - 77 * s32(i) - 128) / 179;
    g = std::clamp(g, 0, 255);
    p[0] = u8(i), p[1] = p[2] = u8(g), p[3] = u8(TireMarkSourceAlpha(i));
  };
  texfile::Image img;
  img.Width = img.Height = 64;
  img.Rgba.resize(64 * 64 * 4);
  for (u32 y = 0; y < 64; ++y)
    for (u32 x = 0; x < 64; ++x) {
      // Left half the records 0-3, right half 4-7, one band each along v;
      // grime speckles over both.
      const u32 record = (x < 32 ? 0 : 4) + y / 16;
      const u32 first = kMarkRanges[record][0], span = kMarkRanges[record][1] - first + 1;
      u32 i = first + (x * 7 + y * 3) % span;
      if ((x + y * 3) % 5 == 0) i = (x < 32 ? 16 : 48) + (x + y) % 16;
      colour(i, &img.Rgba[(y * 64 + x) * 4]);
    }
  return img;
}
}  // namespace cargen

namespace cargen {
bool WriteShadowSeeds(const std::string& dir) {
  const std::string d = dir + "/fuzz_msdw";
  std::filesystem::create_directories(d);
  std::string error;
  for (u32 model : {0u, 4u, 9u}) {
    std::vector<u8> bytes;
    if (!BuildShadowModel(ShadowModelOf(model), &bytes, &error)) return false;
    if (!resfile::WriteFile(d + "/model" + std::to_string(model), bytes)) return false;
  }
  return true;
}
}  // namespace cargen
