// tk_sky.dat: sky domes coloured by height for day, dusk and night (stars
// at night), and cloud layers of one textured quad placed many times.
#include <algorithm>
#include <array>
#include <cmath>

#include "propgen/propgen.h"
#include "resfile/resfile.h"
#include "texfile/texfile.h"
#include "tmodel/tmodel.h"

namespace propgen {
namespace {

// Makes the sky domes and cloud layers in memory and then writes them as numbered entries.
// SkyEntries walks the entry numbers, asks SkyEntryKind for kind, stage and variant, gets a model
// from SkyDome or CloudLayer and serialises it with tmodel::Build; numbers outside the known
// ranges stay empty, so the others keep their places. Star and cloud places come from Rng streams
// with fixed seeds varied by stage or variant, so a rerun gives the same scene. Sizes are given in
// feet and scaled to model units.
constexpr f32 kFtToModel = 1.0f / 0.0328084f;
constexpr f32 kDomeRadiusFt = 120000.0f;
constexpr f32 kCloudHeightFt = 9000.0f;
constexpr f32 kCloudSideFt = 60000.0f;
constexpr double kPi = 3.14159265358979323846;

// Horizon and zenith colours of a stage; variants shade them a little.
struct Grad {
  std::array<f32, 3> horizon, zenith;
};
// The shift v runs from 0 to 30 and the base colours leave room for it, so the channels stay
// within 0 to 255 (dusk red falls from 250 to 220). Variant 11 wraps to a shift of 0 and repeats
// the colours of variant 0. A stage other than dusk or night gets the day colours.
Grad Colours(u32 stage, u32 variant) {
  const f32 v = f32(variant % 11) * 3.0f;
  switch (stage) {
    case kDusk: return {{250 - v, 150 + v, 90}, {70, 55 + v, 120}};
    case kNight: return {{24, 28, 52 + v}, {3, 5, 18 + v * 0.5f}};
    default: return {{195 - v, 218 - v * 0.5f, 245}, {55 + v, 105 + v, 205}};
  }
}

// A small pseudo-random stream for star and cloud places.
struct Rng {
  u32 s;
  // The state wraps modulo 2^32. The low eight bits, the least random ones of such a generator,
  // are dropped, and the 24 left fit an f32 exactly, so the result is at least 0 and below 1.
  f32 Next() {
    s = s * 1664525u + 1013904223u;
    return f32(s >> 8) / 16777216.0f;
  }
};

void Push(std::vector<f32>* v, f32 a, f32 b, f32 c) { v->insert(v->end(), {a, b, c}); }
void Push4(std::vector<f32>* v, f32 a, f32 b, f32 c, f32 d) { v->insert(v->end(), {a, b, c, d}); }

// Both windings, so either side of a face is drawn whatever the cull mode.
void Tri(std::vector<u16>* c, u16 a, u16 b, u16 d) { c->insert(c->end(), {a, b, d, a, d, b}); }

// The box starts inside out, so the first point sets both ends; with no points it stays inside
// out.
tmodel::Box BoxOf(const std::vector<f32>& pos) {
  tmodel::Box b{{1e30f, 1e30f, 1e30f, 1}, {-1e30f, -1e30f, -1e30f, 1}};
  for (size_t i = 0; i + 2 < pos.size(); i += 3)
    for (int k = 0; k < 3; ++k) b.Min[k] = std::min(b.Min[k], pos[i + k]), b.Max[k] = std::max(b.Max[k], pos[i + k]);
  return b;
}

// One region and one level record listing every instance at every level.
void SingleRegion(tmodel::Model* m, const tmodel::Box& box, u32 instances) {
  tmodel::Lod lod;
  lod.Bounds = box;
  for (auto& refs : lod.Refs)
    for (u32 i = 0; i < instances; ++i) refs.push_back({0, s16(i)});
  tmodel::Region root;
  root.Bounds = box;
  root.Junctions = {{0, 0}};
  m->Lods = {lod};
  m->Regions = {root};
}

texfile::Image CloudImage(u32 stage, u32 variant) {
  constexpr u32 kSide = 64;
  texfile::Image img;
  img.Width = img.Height = kSide;
  img.Rgba.resize(kSide * kSide * 4);
  Rng rng{0xC10D0000u + stage * 97u + variant};
  struct Puff {
    f32 x, y, r;
  };
  std::vector<Puff> puffs;
  // Centres fall between 8 and 56 and radii between 5 and 14 pixels. The braces fix the order of
  // the three draws, x then y then r, so a seed does not give other puffs under another compiler.
  for (int i = 0; i < 9; ++i) puffs.push_back({8 + rng.Next() * 48, 8 + rng.Next() * 48, 5 + rng.Next() * 9});
  const std::array<u8, 3> tint = stage == kDusk ? std::array<u8, 3>{255, 200, 170}
                                 : stage == kNight ? std::array<u8, 3>{70, 75, 95}
                                                   : std::array<u8, 3>{250, 250, 255};
  for (u32 y = 0; y < kSide; ++y)
    for (u32 x = 0; x < kSide; ++x) {
      f32 a = 0;
      for (const Puff& p : puffs) {
        const f32 d = std::sqrt((f32(x) - p.x) * (f32(x) - p.x) + (f32(y) - p.y) * (f32(y) - p.y)) / p.r;
        // Taking the largest cover instead of the sum lets puffs overlap without a denser patch
        // between them. A pixel halfway out of a lone puff has 0.5, which the factor 1.6 lifts to
        // 0.8 and so to alpha 160; the core saturates at 1, which gives 200, short of opaque.
        a = std::max(a, 1.0f - d);
      }
      a = std::clamp(a * 1.6f, 0.0f, 1.0f);
      u8* px = &img.Rgba[(y * kSide + x) * 4];
      const f32 shade = 0.85f + 0.15f * a;
      for (int k = 0; k < 3; ++k) px[k] = u8(f32(tint[k]) * shade);
      px[3] = u8(a * 200.0f);
    }
  return img;
}

}  // namespace

bool SkyEntryKind(u32 entry, bool* dome, u32* stage, u32* variant) {
  struct Range {
    u32 first, last, stage;
    bool dome;
  };
  // Bounds are inclusive and the variant counts from the first entry: 225 is day clouds, variant
  // 6. The single entries 246 and 247 take variant 11, one past the main day ranges, so 247 gets a
  // cloud seed of its own. When no range matches, the outputs are left untouched.
  static constexpr Range kRanges[] = {{208, 218, kDay, true},   {219, 229, kDay, false},  {230, 231, kDusk, true},
                                      {232, 233, kDusk, false}, {234, 239, kNight, true}, {240, 245, kNight, false},
                                      {246, 246, kDay, true},   {247, 247, kDay, false}};
  for (const Range& r : kRanges)
    if (entry >= r.first && entry <= r.last) {
      *dome = r.dome, *stage = r.stage, *variant = entry - r.first + (r.first >= 246 ? 11 : 0);
      return true;
    }
  return false;
}

tmodel::Model SkyDome(u32 stage, u32 variant) {
  tmodel::Model m;
  m.FileId = 0x544D646C;
  m.Info = "sky dome";
  m.Materials.push_back({"skydome", "common/ComColorNL", {}, {}});
  const Grad g = Colours(stage, variant);
  constexpr int kRings = 9, kSegs = 24;
  const f32 r = kDomeRadiusFt * kFtToModel;
  std::vector<f32> pos, clr;
  std::vector<u16> corners;
  // Ring 0 lies 12 degrees below the horizon (a skirt), the last at the top.
  for (int i = 0; i <= kRings; ++i) {
    const f32 el = f32(-12.0 + (102.0 * i) / kRings) * f32(kPi / 180.0);
    // Elevations below the horizon count as 0 here, so the skirt keeps the plain horizon colour.
    // The root then makes the colour climb quickly low down: at 30 degrees t is 0.5 and k already
    // about 0.71.
    const f32 t = std::clamp(std::sin(std::max(el, 0.0f)), 0.0f, 1.0f);
    const f32 k = std::sqrt(t);
    for (int j = 0; j < kSegs; ++j) {
      const f32 az = f32(2 * kPi * j / kSegs);
      // Model frame: y up.
      Push(&pos, r * std::cos(el) * std::cos(az), r * std::sin(el), r * std::cos(el) * std::sin(az));
      Push4(&clr, g.horizon[0] + (g.zenith[0] - g.horizon[0]) * k, g.horizon[1] + (g.zenith[1] - g.horizon[1]) * k,
            g.horizon[2] + (g.zenith[2] - g.horizon[2]) * k, 255);
    }
  }
  for (int i = 0; i < kRings; ++i)
    for (int j = 0; j < kSegs; ++j) {
      // The modulo joins the last segment to the first, so a ring needs no doubled seam vertex.
      // The 240 dome vertices and, at night, 480 star vertices stay well inside the u16 index
      // range.
      const u16 a = u16(i * kSegs + j), b = u16(i * kSegs + (j + 1) % kSegs);
      Tri(&corners, a, b, u16(a + kSegs));
      Tri(&corners, b, u16(b + kSegs), u16(a + kSegs));
    }
  if (stage == kNight) {
    Rng rng{0x57A40000u + variant};
    // The dome's flat faces cut in to roughly 0.987 of the radius, so stars at 0.97 still lie in
    // front of them when seen from the centre.
    const f32 rs = r * 0.97f, s = r * 0.004f;
    for (int n = 0; n < 160; ++n) {
      const f32 az = f32(2 * kPi) * rng.Next(), el = f32(kPi / 180.0) * (8.0f + 80.0f * rng.Next());
      const f32 cx = rs * std::cos(el) * std::cos(az), cy = rs * std::sin(el), cz = rs * std::cos(el) * std::sin(az);
      const u16 base = u16(pos.size() / 3);
      const f32 lum = 170 + 85 * rng.Next();
      Push(&pos, cx - s, cy, cz);
      Push(&pos, cx + s, cy, cz);
      Push(&pos, cx, cy + 2 * s, cz);
      for (int k = 0; k < 3; ++k) Push4(&clr, lum, lum, lum, 255);
      Tri(&corners, base, u16(base + 1), u16(base + 2));
    }
  }
  tmodel::Geometry geo;
  geo.Channels = {{9, 1, 4, 0, pos, 0}, {11, 1, 5, 0, clr, 0}};
  geo.Corners = std::move(corners);
  geo.Material = 0;
  geo.Extent = 0;
  m.Extents.push_back(BoxOf(pos));
  m.Geoms.push_back(std::move(geo));
  m.Swaps.push_back({"sky", {{"on", {0}}}});
  m.HasInstances = true;
  m.Inst.Placements.Bones.push_back({"identity"});
  m.Inst.Nodes = {{0, 1}};
  m.Inst.Defs = {{0, 0}};
  m.Inst.Ids = {0};
  SingleRegion(&m, m.Extents[0], 1);
  return m;
}

// Clears *out first. The only failure is the texture build at the end, by which time *out already
// holds the geometry and the placements.
bool CloudLayer(u32 stage, u32 variant, tmodel::Model* out, std::string* error) {
  tmodel::Model& m = *out;
  m = {};
  m.FileId = 0x544D646C;
  m.Info = "clouds";
  m.Materials.push_back({"cloud", "trackshaders/1P_BTC", {}, {}});
  const f32 h = kCloudHeightFt * kFtToModel, s = kCloudSideFt * 0.5f * kFtToModel;
  std::vector<f32> pos, clr, uv;
  Push(&pos, -s, h, -s), Push(&pos, s, h, -s), Push(&pos, s, h, s), Push(&pos, -s, h, s);
  for (int k = 0; k < 4; ++k) Push4(&clr, 255, 255, 255, 255);
  uv = {0, 0, 1, 0, 1, 1, 0, 1};
  tmodel::Geometry geo;
  geo.Channels = {{9, 1, 4, 0, pos, 0}, {11, 1, 5, 0, clr, 0}, {13, 1, 4, 0, uv, 0}};
  geo.Corners.clear();
  Tri(&geo.Corners, 0, 1, 2);
  Tri(&geo.Corners, 0, 2, 3);
  geo.Material = 0;
  geo.Extent = 0;
  m.Extents.push_back(BoxOf(pos));
  m.Geoms.push_back(std::move(geo));
  m.Swaps.push_back({"clouds", {{"on", {0}}}});
  // The layer's patches: placed round the sky, turned and raised a little.
  m.HasInstances = true;
  m.Inst.Placements.Bones.push_back({"identity"});
  Rng rng{0xC1000000u + stage * 31u + variant};
  const u32 n = 7 + variant % 3;
  tmodel::Box all = m.Extents[0];
  for (u32 i = 0; i < n; ++i) {
    tmodel::Bone b;
    b.Name = "c" + std::to_string(i);
    // Each patch has its own slot of 1/n turn and moves at most half a slot forward, so neighbours
    // stay at least half a slot apart, also from the last to the first.
    const f32 ang = f32(2 * kPi) * (f32(i) + rng.Next() * 0.5f) / f32(n);
    const f32 dist = (20000.0f + 50000.0f * rng.Next()) * kFtToModel;
    b.Pos = {dist * std::cos(ang), (rng.Next() - 0.5f) * 3000.0f * kFtToModel, dist * std::sin(ang)};
    b.Angles = {0, s16(rng.Next() * 65535.0f), 0};
    // A corner of the square lies s times 1.414 from its centre, so 1.5 covers the patch at
    // whatever turn about the vertical. The 2000 feet up and down likewise cover the height shift
    // of at most 1500.
    const f32 reach = dist + s * 1.5f;
    all.Min = {std::min(all.Min[0], -reach), std::min(all.Min[1], h - 2000.0f * kFtToModel), std::min(all.Min[2], -reach), 1};
    all.Max = {std::max(all.Max[0], reach), std::max(all.Max[1], h + 2000.0f * kFtToModel), std::max(all.Max[2], reach), 1};
    m.Inst.Placements.Bones.push_back(b);
    // Bone 0 is the identity, so patch i uses bone i + 1.
    m.Inst.Defs.push_back({s32(i + 1), 0});
    m.Inst.Ids.push_back(s16(i));
  }
  m.Inst.Nodes = {{0, u16(n)}};
  // The region takes the box round the placed patches; the model's own extent holds just the one
  // quad before placing.
  SingleRegion(&m, all, n);
  texfile::Texture t;
  t.Name = "Cloud";
  t.Pixels = CloudImage(stage, variant);
  t.Format = 9;     // eight-bit indices
  t.PalFormat = 3;  // split palette
  return texfile::BuildMaterialFile({t}, {}, &m.Texture, error);
}

bool SkyEntries(std::vector<std::vector<u8>>* out, std::string* error) {
  out->assign(kSkyEntries, {});
  for (u32 e = 0; e < kSkyEntries; ++e) {
    bool dome = false;
    u32 stage = 0, variant = 0;
    if (!SkyEntryKind(e, &dome, &stage, &variant)) continue;
    tmodel::Model m;
    if (dome) m = SkyDome(stage, variant);
    else if (!CloudLayer(stage, variant, &m, error)) return false;
    if (!tmodel::Build(m, &(*out)[e], error)) return false;
  }
  return true;
}

bool WriteSkyFile(const std::string& dir, std::string* error) {
  std::vector<std::vector<u8>> data;
  if (!SkyEntries(&data, error)) return false;
  return WriteNumbered(dir + "/tk_sky.dat", std::move(data), "sky", error);
}

// Stops at the first writer that fails; files written before it stay on disk.
bool WriteDiscFiles(const std::string& dir, std::string* error) {
  return WriteSkyFile(dir, error) && WriteScoreFile(dir, error) && WriteSimpObjFile(dir, error) &&
         WritePitBannerFile(dir, error);
}

}  // namespace propgen
