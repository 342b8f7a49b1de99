// uis_modl.dat and uis_text.dat: the front end's trophies 0-71, each a cup
// turned from a profile (base, stem, bowl, with handles on every other one)
// over a flat shadow, and its metal texture ("GENERICTEX") at the same entry.
#include <array>
#include <cmath>

#include "propgen/propgen.h"
#include "tmodel/tmodel.h"

namespace propgen {
namespace {

// Turns a trophy number into a cup model and a matching metal texture, and writes the two sets
// under the same entry numbers. TrophyModel takes a list of these height and radius pairs from
// Profile, has Lathe spin it into the cup, and adds handle plates and a shadow with Quad. Shape
// and metal depend on the number alone, through remainders, so neighbouring trophies differ and a
// rerun gives the same ones.
struct Ring {
  f32 y, r;
};

// The profile of trophy i, bottom to top (model units, about two tall).
std::vector<Ring> Profile(u32 i) {
  const f32 h = 1.6f + 0.05f * f32(i % 9), bowl = 0.45f + 0.04f * f32(i % 5), stem = 0.08f + 0.01f * f32(i % 3);
  // The order matters twice. The last two points step in at the rim and go down again, which gives
  // the cup an inner wall, and TrophyModel picks point 6 for the handles and point 7, the rim, for
  // the height of the box.
  return {{0.0f, 0.55f}, {0.2f, 0.55f}, {0.2f, 0.3f}, {0.3f, stem}, {h * 0.5f, stem},
          {h * 0.55f, bowl * 0.4f}, {h * 0.75f, bowl * 0.9f}, {h, bowl}, {h, bowl * 0.92f}, {h * 0.6f, 0.05f}};
}

// Needs at least two rings, since the texture's t divides by their number less one. A ring has
// sides + 1 vertices: the last repeats the first place with s = 1, so the image does not run
// backwards across the seam.
void Lathe(const std::vector<Ring>& rings, u32 sides, tmodel::Geometry* g) {
  std::vector<f32> pos, nrm, uv;
  const f32 kTurn = 6.2831853f;
  for (size_t k = 0; k < rings.size(); ++k)
    for (u32 s = 0; s <= sides; ++s) {
      const f32 a = kTurn * f32(s) / f32(sides), c = std::cos(a), sn = std::sin(a);
      pos.insert(pos.end(), {rings[k].r * c, rings[k].y, rings[k].r * sn});
      nrm.insert(nrm.end(), {c, 0.0f, sn});
      uv.insert(uv.end(), {f32(s) / f32(sides), f32(k) / f32(rings.size() - 1)});
    }
  for (size_t k = 0; k + 1 < rings.size(); ++k)
    for (u32 s = 0; s < sides; ++s) {
      // With 16 sides a ring holds 17 vertices, so ring 1, side 2 gives a = 19, b = 20 and, one
      // ring up, c = 36, d = 37.
      const u16 a = u16(k * (sides + 1) + s), b = u16(a + 1), c = u16(a + sides + 1), d = u16(c + 1);
      g->Corners.insert(g->Corners.end(), {a, c, b, b, c, d});
    }
  g->Channels = {{9, 1, 4, 0, pos, 0}, {10, 0, 4, 0, nrm, 0}, {13, 1, 4, 0, uv, 0}};
}

// w and h are half sizes. A flat quad lies level with its normal up, h running along z; otherwise
// it stands upright and faces +z.
tmodel::Geometry Quad(std::array<f32, 3> c, f32 w, f32 h, bool flat) {
  tmodel::Geometry g;
  std::vector<f32> pos, nrm, uv;
  const f32 x[4] = {-w, w, w, -w}, y[4] = {-h, -h, h, h};
  for (u32 v = 0; v < 4; ++v) {
    if (flat)
      pos.insert(pos.end(), {c[0] + x[v], c[1], c[2] + y[v]});
    else
      pos.insert(pos.end(), {c[0] + x[v], c[1] + y[v], c[2]});
    nrm.insert(nrm.end(), {0.0f, flat ? 1.0f : 0.0f, flat ? 0.0f : 1.0f});
    uv.insert(uv.end(), {f32(v == 1 || v == 2), f32(v >= 2)});
  }
  g.Corners = {0, 1, 2, 0, 2, 3};
  g.Channels = {{9, 1, 4, 0, pos, 0}, {10, 0, 4, 0, nrm, 0}, {13, 1, 4, 0, uv, 0}};
  return g;
}

// Gold, silver and bronze in turn, a band of darker metal round the middle.
std::vector<u8> Metal(u32 i) {
  static const u8 kMetals[3][3] = {{226, 180, 60}, {200, 204, 212}, {184, 115, 60}};
  const u8* m = kMetals[i % 3];
  texfile::Texture t;
  t.Name = "GENERICTEX";
  t.Pixels.Width = t.Pixels.Height = 16;
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 0; x < 16; ++x) {
      // Rows 6 to 8 form the dark band; elsewhere diagonal stripes dim the metal by 0 to 8
      // percent.
      const f32 k = (y >= 6 && y < 9) ? 0.7f : 1.0f - 0.02f * f32((x + y) % 5);
      t.Pixels.Rgba.insert(t.Pixels.Rgba.end(), {u8(f32(m[0]) * k), u8(f32(m[1]) * k), u8(f32(m[2]) * k), 255});
    }
  t.Format = 6;
  std::vector<u8> out;
  texfile::BuildMaterialFile({t}, {}, &out, nullptr);
  return out;
}

}  // namespace

tmodel::Model TrophyModel(u32 i) {
  tmodel::Model m;
  m.Info = "trophy";
  // The order of the materials is what the Material numbers below refer to: 0 cup, 1 handles, 2
  // shadow.
  m.Materials.push_back({"TrophyM", "ComT3L", {"GENERICTEX"}, {}});
  m.Materials.push_back({"TransM", "ComT3L", {"GENERICTEX"}, {}});
  m.Materials.push_back({"shadowM", "ComT3L", {}, {}});
  const std::vector<Ring> p = Profile(i);
  tmodel::Geometry cup;
  Lathe(p, 16, &cup);
  cup.Material = 0;
  cup.Extent = 0;
  m.Geoms.push_back(std::move(cup));
  if (i % 2 == 1) {
    // Handles: two plates standing out from the bowl.
    const f32 y = p[6].y, r = p[6].r;
    for (f32 side : {-1.0f, 1.0f}) {
      tmodel::Geometry h = Quad({side * (r + 0.12f), y, 0.0f}, 0.1f, 0.18f, false);
      h.Material = 1;
      h.Extent = 0;
      m.Geoms.push_back(std::move(h));
    }
  }
  // Lifted slightly so that it does not share a plane with the cup's lowest ring at y = 0.
  tmodel::Geometry shadow = Quad({0.0f, 0.005f, 0.0f}, 0.8f, 0.8f, true);
  shadow.Material = 2;
  shadow.Extent = 0;
  m.Geoms.push_back(std::move(shadow));
  const f32 top = p[7].y;
  // Wide enough for the handles too: the widest bowl gives r = 0.549, so a plate ends at 0.769.
  m.Extents.push_back({{-0.8f, 0.0f, -0.8f, 1}, {0.8f, top, 0.8f, 1}});
  return m;
}

bool TrophyEntries(std::vector<std::vector<u8>>* models, std::vector<std::vector<u8>>* textures, std::string* error) {
  models->assign(kTrophyEntries, {});
  textures->assign(kTrophyEntries, {});
  for (u32 i = 0; i < kTrophyEntries; ++i) {
    if (!tmodel::Build(TrophyModel(i), &(*models)[i], error)) return false;
    (*textures)[i] = Metal(i);
  }
  return true;
}

bool WriteTrophyFiles(const std::string& dir, std::string* error) {
  std::vector<std::vector<u8>> models, textures;
  return TrophyEntries(&models, &textures, error) &&
         WriteNumbered(dir + "/uis_modl.dat", std::move(models), "trophy", error) &&
         WriteNumbered(dir + "/uis_text.dat", std::move(textures), "trophytex", error);
}

}  // namespace propgen
