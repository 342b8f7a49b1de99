// Car generator. Bodies are lofted to each shape's proportions (the shell
// from sections along its length, the other parts boxes), one scene node per
// part of the car node layout, the shell and underside followed by a dent
// target for each blend channel of the series; liveries are painted from the
// database's paint schemes with the number drawn from the sample font.
#include "cargen/cargen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "dbbuild/dbbuild.h"
#include "dmgcfg/dmgcfg.h"
#include "fontfile/fontfile.h"
#include "resfile/resfile.h"

namespace cargen {
namespace {

// ---- shapes -------------------------------------------------------------------------------
struct Shape {
  f32 halfWidth, halfLength, height, roof;  // feet; roof: height of the cabin's base
};
// Stock 0-3, truck 4-7, modified 8, production 9-16, the pace car.
Shape ShapeOf(u32 model) {
  if (model <= 3) return {3.1f, 8.1f, 4.3f, 2.6f};
  if (model <= 7) return {3.3f, 8.6f, 5.4f, 3.2f};
  if (model == 8) return {3.0f, 7.0f, 3.8f, 2.4f};
  if (model == kPaceModel) return {3.0f, 7.6f, 4.4f, 2.7f};
  const u32 k = model - 9;
  return {2.8f + 0.05f * f32(k), 6.8f + 0.25f * f32(k), 4.0f + 0.12f * f32(k % 4), 2.3f + 0.1f * f32(k % 3)};
}

struct Rect {
  f32 u0, v0, u1, v1;
};
constexpr Rect kLeft = {0.0f, 0.0f, 1.0f / 3, 1.0f}, kRoof = {1.0f / 3, 0.0f, 2.0f / 3, 1.0f},
               kRight = {2.0f / 3, 0.0f, 1.0f, 1.0f}, kPlain = {0.0f, 0.0f, 0.02f, 0.02f},
               // The windows read the livery's glass patch (see LiveryImage).
               kGlass = {0.285f, 0.04f, 0.295f, 0.06f};

// A box from lo to hi (model space: y up, z backwards) with per-face coordinates.
tmodel::Geometry Box(tmodel::Vec3 lo, tmodel::Vec3 hi, Rect left = kPlain, Rect top = kPlain, Rect right = kPlain,
                     Rect ends = kPlain) {
  tmodel::Geometry g;
  tmodel::Channel pos{9, 1, 3, 8, {}, 0}, nrm{10, 0, 4, 0, {}, 0}, tex{13, 1, 4, 0, {}, 0};
  auto face = [&](std::array<tmodel::Vec3, 4> c, tmodel::Vec3 n, Rect r) {
    const u16 base = u16(pos.Values.size() / 3);
    const f32 uv[4][2] = {{r.u0, r.v1}, {r.u1, r.v1}, {r.u1, r.v0}, {r.u0, r.v0}};
    for (s32 i = 0; i < 4; ++i) {
      pos.Values.insert(pos.Values.end(), {c[i][0], c[i][1], c[i][2]});
      nrm.Values.insert(nrm.Values.end(), {n[0], n[1], n[2]});
      tex.Values.insert(tex.Values.end(), {uv[i][0], uv[i][1]});
    }
    g.Corners.insert(g.Corners.end(), {base, u16(base + 1), u16(base + 2), base, u16(base + 2), u16(base + 3)});
  };
  const f32 x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
  // The sides' images run the other way round their faces: read from
  // outside, not mirrored.
  auto flip = [](Rect r) { return Rect{r.u1, r.v0, r.u0, r.v1}; };
  face({{{x0, y0, z1}, {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}}}, {-1, 0, 0}, flip(left));
  face({{{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}}}, {1, 0, 0}, flip(right));
  face({{{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}}, {0, 1, 0}, top);
  face({{{x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}, {x0, y0, z0}}}, {0, -1, 0}, kPlain);
  face({{{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}}, {0, 0, -1}, ends);
  face({{{x1, y0, z1}, {x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}}}, {0, 0, 1}, ends);
  g.Channels = {pos, nrm, tex};
  return g;
}

// Adds geometry to the model and gives its index.
u16 Add(tmodel::Model& m, tmodel::Geometry g) {
  m.Geoms.push_back(std::move(g));
  return u16(m.Geoms.size() - 1);
}

void Node(tmodel::Model& m, u32 node, std::vector<std::vector<u16>> states) {
  if (m.Swaps.size() <= node) m.Swaps.resize(node + 1);
  tmodel::SwapNode& n = m.Swaps[node];
  char name[16];
  std::snprintf(name, sizeof name, "node%02u", node);
  n.Name = name;
  n.States.clear();
  for (size_t s = 0; s < states.size(); ++s) {
    char st[12];
    std::snprintf(st, sizeof st, "v%u", unsigned(s % 1000));
    n.States.push_back({st, states[s]});
  }
}

// Zone panels 0-10: where each sits along the body (fraction of the length,
// 0 front) and on which side (-1 left, 0 middle, 1 right).
constexpr f32 kZoneAt[11][2] = {{0.05f, 0}, {0.2f, -1}, {0.2f, 1},  {0.95f, 0}, {0.8f, -1}, {0.8f, 1},
                                {0.5f, -1}, {0.5f, 1},  {0.1f, 0},  {0.5f, 0},  {0.9f, 0}};

// ---- lofted shell and dents -----------------------------------------------------------------
// The car frame of the damage targets (x right, y forward, z up) in model
// space, through the car transforms' axis matrix (model x, y, z are the car
// frame's -x, z and y).
tmodel::Vec3 TargetToModel(const f32 c[3]) { return {-c[0], c[2], c[1]}; }

struct Surface {
  tmodel::Geometry Geom;
  std::vector<tmodel::Vec3> Pos, Normal;  // per vertex, model space
};

// Adds a vertex (position, normal, coordinates).
u16 Vertex(Surface& s, tmodel::Vec3 p, tmodel::Vec3 n, f32 u, f32 v) {
  tmodel::Channel& pos = s.Geom.Channels[0];
  tmodel::Channel& nrm = s.Geom.Channels[1];
  tmodel::Channel& tex = s.Geom.Channels[2];
  pos.Values.insert(pos.Values.end(), {p[0], p[1], p[2]});
  nrm.Values.insert(nrm.Values.end(), {n[0], n[1], n[2]});
  tex.Values.insert(tex.Values.end(), {u, v});
  s.Pos.push_back(p);
  s.Normal.push_back(n);
  return u16(s.Pos.size() - 1);
}

// A triangle wound as the boxes' faces are (clockwise seen from outside).
void Tri(Surface& s, u16 a, u16 b, u16 c, tmodel::Vec3 outward) {
  const tmodel::Vec3 &pa = s.Pos[a], &pb = s.Pos[b], &pc = s.Pos[c];
  const f32 e1[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
  const f32 e2[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
  const f32 n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  if (n[0] * outward[0] + n[1] * outward[1] + n[2] * outward[2] > 0) std::swap(b, c);
  s.Geom.Corners.insert(s.Geom.Corners.end(), {a, b, c});
}

Surface NewSurface() {
  Surface s;
  s.Geom.Channels = {tmodel::Channel{9, 1, 3, 8, {}, 0}, tmodel::Channel{10, 0, 4, 0, {}, 0},
                     tmodel::Channel{13, 1, 4, 0, {}, 0}};
  return s;
}

// The lower body lofted along its length: sections of a profile (a flat
// side, a crowned deck, the other side) whose deck falls towards the nose
// and the tail, mapped onto the livery as the boxes are (sides and roof
// thirds), closed by end caps and a floor.
Surface LoftedShell(f32 w, f32 l, f32 top, u32 sections, u32 shape = 0) {
  constexpr u32 kRows = 4, kCols = 6;
  // The stock shapes differ in the hood's fall and the tail's (same vertices).
  const f32 hood = 0.45f + 0.12f * f32(shape), tail = 0.25f + 0.08f * f32(shape);
  constexpr f32 kBottom = 0.5f, kCrown = 0.12f;
  Surface s = NewSurface();
  auto deck = [&](f32 z) {
    const f32 t = (z + l) / (2 * l);  // 0 at -z, 1 at +z
    f32 y = top;
    if (t > 0.7f) y -= hood * (t - 0.7f) / 0.3f;   // the hood
    if (t < 0.15f) y -= tail * (0.15f - t) / 0.15f;  // the tail
    return y;
  };
  auto deckSlope = [&](f32 z) { return (deck(z + 0.01f) - deck(z - 0.01f)) / 0.02f; };
  std::vector<std::array<u16, kRows>> left(sections), right(sections);
  std::vector<std::array<u16, kCols>> deckRow(sections);
  for (u32 k = 0; k < sections; ++k) {
    const f32 z = -l + 2 * l * f32(k) / f32(sections - 1);
    const f32 yt = deck(z);
    for (u32 j = 0; j < kRows; ++j) {
      const f32 y = kBottom + (yt - kBottom) * f32(j) / f32(kRows - 1);
      const f32 v = 1.0f - f32(j) / f32(kRows - 1);
      // Each side reads left to right seen from outside the car (its image
      // runs from the rear to the front on one side, the front to the rear on
      // the other), so the numbers are not mirrored.
      left[k][j] = Vertex(s, {-w, y, z}, {-1, 0, 0}, kLeft.u0 + (z + l) / (2 * l) * (kLeft.u1 - kLeft.u0), v);
      right[k][j] = Vertex(s, {w, y, z}, {1, 0, 0}, kRight.u0 + (l - z) / (2 * l) * (kRight.u1 - kRight.u0), v);
    }
    for (u32 i = 0; i < kCols; ++i) {
      const f32 x = -w + 2 * w * f32(i) / f32(kCols - 1);
      const f32 y = yt + kCrown * (1 - (x / w) * (x / w));
      f32 n[3] = {2 * kCrown * x / (w * w), 1.0f, -deckSlope(z)};
      const f32 len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      deckRow[k][i] = Vertex(s, {x, y, z}, {n[0] / len, n[1] / len, n[2] / len},
                             kRoof.u0 + (x + w) / (2 * w) * (kRoof.u1 - kRoof.u0), 1.0f - (z + l) / (2 * l));
    }
  }
  for (u32 k = 0; k + 1 < sections; ++k) {
    for (u32 j = 0; j + 1 < kRows; ++j) {
      Tri(s, left[k][j], left[k + 1][j], left[k + 1][j + 1], {-1, 0, 0});
      Tri(s, left[k][j], left[k + 1][j + 1], left[k][j + 1], {-1, 0, 0});
      Tri(s, right[k][j], right[k + 1][j], right[k + 1][j + 1], {1, 0, 0});
      Tri(s, right[k][j], right[k + 1][j + 1], right[k][j + 1], {1, 0, 0});
    }
    for (u32 i = 0; i + 1 < kCols; ++i) {
      Tri(s, deckRow[k][i], deckRow[k][i + 1], deckRow[k + 1][i + 1], {0, 1, 0});
      Tri(s, deckRow[k][i], deckRow[k + 1][i + 1], deckRow[k + 1][i], {0, 1, 0});
    }
  }
  // End caps: a fan over the section outline; the floor: one quad.
  for (const u32 k : {0u, sections - 1}) {
    const f32 z = -l + 2 * l * f32(k) / f32(sections - 1);
    const tmodel::Vec3 out = {0, 0, k == 0 ? -1.0f : 1.0f};
    std::vector<u16> ring;
    auto at = [&](u16 src) {
      return Vertex(s, s.Pos[src], out, kPlain.u0, kPlain.v0);
    };
    for (u32 j = 0; j < kRows; ++j) ring.push_back(at(left[k][j]));
    for (u32 i = 0; i < kCols; ++i) ring.push_back(at(deckRow[k][i]));
    for (u32 j = kRows; j-- > 0;) ring.push_back(at(right[k][j]));
    const u16 centre = Vertex(s, {0, (kBottom + deck(z)) / 2, z}, out, kPlain.u0, kPlain.v0);
    for (size_t i = 0; i < ring.size(); ++i) Tri(s, centre, ring[i], ring[(i + 1) % ring.size()], out);
  }
  const u16 f0 = Vertex(s, {-w, kBottom, -l}, {0, -1, 0}, kPlain.u0, kPlain.v0);
  const u16 f1 = Vertex(s, {w, kBottom, -l}, {0, -1, 0}, kPlain.u1, kPlain.v0);
  const u16 f2 = Vertex(s, {w, kBottom, l}, {0, -1, 0}, kPlain.u1, kPlain.v1);
  const u16 f3 = Vertex(s, {-w, kBottom, l}, {0, -1, 0}, kPlain.u0, kPlain.v1);
  Tri(s, f0, f1, f2, {0, -1, 0});
  Tri(s, f0, f2, f3, {0, -1, 0});
  return s;
}

// The underside plate: a grid on its floor (where it dents), a flat top.
Surface UndersidePlate(f32 w, f32 l, f32 thickTop) {
  constexpr u32 kNx = 5, kNz = 9;
  constexpr f32 kFloor = 0.2f;
  Surface s = NewSurface();
  std::array<std::array<u16, kNx>, kNz> grid{};
  for (u32 k = 0; k < kNz; ++k)
    for (u32 i = 0; i < kNx; ++i) {
      const f32 x = -w + 2 * w * f32(i) / f32(kNx - 1), z = -l + 2 * l * f32(k) / f32(kNz - 1);
      grid[k][i] = Vertex(s, {x, kFloor, z}, {0, -1, 0}, kPlain.u0, kPlain.v0);
    }
  for (u32 k = 0; k + 1 < kNz; ++k)
    for (u32 i = 0; i + 1 < kNx; ++i) {
      Tri(s, grid[k][i], grid[k][i + 1], grid[k + 1][i + 1], {0, -1, 0});
      Tri(s, grid[k][i], grid[k + 1][i + 1], grid[k + 1][i], {0, -1, 0});
    }
  const u16 t0 = Vertex(s, {-w, thickTop, -l}, {0, 1, 0}, kPlain.u0, kPlain.v0);
  const u16 t1 = Vertex(s, {w, thickTop, -l}, {0, 1, 0}, kPlain.u1, kPlain.v0);
  const u16 t2 = Vertex(s, {w, thickTop, l}, {0, 1, 0}, kPlain.u1, kPlain.v1);
  const u16 t3 = Vertex(s, {-w, thickTop, l}, {0, 1, 0}, kPlain.u0, kPlain.v1);
  Tri(s, t0, t1, t2, {0, 1, 0});
  Tri(s, t0, t2, t3, {0, 1, 0});
  return s;
}

// One dent: every vertex within the radius of the surface point nearest
// the target moves along its inward direction, most at the middle.
tmodel::Geometry DentTarget(const Surface& s, tmodel::Vec3 centre, f32 radius, bool upward) {
  f32 nearest = 1e9f;
  for (const tmodel::Vec3& p : s.Pos) {
    const f32 d = std::sqrt((p[0] - centre[0]) * (p[0] - centre[0]) + (p[1] - centre[1]) * (p[1] - centre[1]) +
                            (p[2] - centre[2]) * (p[2] - centre[2]));
    nearest = std::min(nearest, d);
  }
  tmodel::Channel delta{9, 1, 3, 8, {}, 0};
  size_t used = 1;
  std::vector<f32> values(s.Pos.size() * 3, 0.0f);
  for (size_t i = 0; i < s.Pos.size(); ++i) {
    const tmodel::Vec3& p = s.Pos[i];
    const f32 d = std::sqrt((p[0] - centre[0]) * (p[0] - centre[0]) + (p[1] - centre[1]) * (p[1] - centre[1]) +
                            (p[2] - centre[2]) * (p[2] - centre[2])) - nearest;
    if (d >= radius) continue;
    const f32 f = 1.0f - d / radius;
    const f32 depth = 0.25f * radius * f * f;
    const tmodel::Vec3 n = upward ? tmodel::Vec3{0, -1, 0} : s.Normal[i];
    for (s32 c = 0; c < 3; ++c) values[i * 3 + size_t(c)] = -n[size_t(c)] * depth;
    used = i + 1;
  }
  // Vectors past the last moved one add nothing: the channel stops there.
  values.resize(used * 3);
  delta.Values = std::move(values);
  tmodel::Geometry g;
  g.Channels = {delta};
  return g;
}

// Adds the surface as a blend group: the surface itself (channel 0, the
// base of shape 0), then for each further channel of the class the whole
// surface of the shape it selects or a dent target.
u16 AddBlendGroup(tmodel::Model& m, const Surface& s, s32 channels,
                  const std::function<bool(s32 channel, tmodel::Vec3* centre, f32* radius)>& target, bool upward,
                  const std::function<s32(s32 channel)>& shapeOf = {},
                  const std::function<Surface(s32 shape)>& shapeSurface = {}) {
  tmodel::Geometry base = s.Geom;
  base.Targets = u8(channels > 1 ? channels - 1 : 0);
  const u16 at = Add(m, base);
  for (s32 c = 1; c < channels; ++c) {
    if (const s32 shape = shapeOf ? shapeOf(c) : -1; shape > 0 && shapeSurface) {
      Add(m, shapeSurface(shape).Geom);
      continue;
    }
    tmodel::Vec3 centre{};
    f32 radius = 0;
    if (target(c, &centre, &radius)) {
      Add(m, DentTarget(s, centre, radius, upward));
    } else {
      tmodel::Geometry none;
      none.Channels = {tmodel::Channel{9, 1, 3, 8, {0, 0, 0}, 0}};
      Add(m, none);
    }
  }
  return at;
}

// Series class of a car model (-1 the pace car).
s32 ClassOf(u32 model) { return model == kPaceModel ? -1 : model <= 3 ? 0 : model <= 7 ? 1 : model == 8 ? 2 : 3; }

const DamageConfig_t& Config() {
  static const DamageConfig_t c = dmgcfg::SampleConfig();
  return c;
}
}  // namespace

DentTargets DentTargetsOf(u32 seriesClass, bool underside) {
  DentTargets out;
  if (seriesClass > 3) return out;
  const DamageClass_t& k = Config().aClass[seriesClass];
  out.Channels = underside ? k.uUndersideChannels : k.uChannels;
  out.Centre.assign(size_t(out.Channels), {0, 0, 0});
  out.Radius.assign(size_t(out.Channels), 0.0f);
  out.Used.assign(size_t(out.Channels), false);
  out.Shape.assign(size_t(out.Channels), -1);
  for (s32 t = 0; t < (underside ? DC_NUM_UNDERSIDE : DC_NUM_TARGETS); ++t) {
    const s32 c = underside ? k.acUndersideChannel[t] : k.acTargetChannel[t];
    if (c < 0 || c >= out.Channels || out.Used[size_t(c)]) continue;
    if (t < kShapeSelectors) {
      out.Shape[size_t(c)] = t;
      out.Used[size_t(c)] = true;
      continue;
    }
    if (!underside) {
      out.Centre[size_t(c)] = TargetToModel(k.aTarget[t].afCentre);
      out.Radius[size_t(c)] = k.aTarget[t].fRadius;
      out.Used[size_t(c)] = true;
      continue;
    }
    // An underside target sits under the body targets that also hit it.
    f32 sum[3] = {0, 0, 0};
    s32 n = 0;
    for (s32 b = 0; b < DC_NUM_TARGETS; ++b)
      if (k.aTarget[b].cUnderside == t) {
        for (s32 i = 0; i < 3; ++i) sum[i] += k.aTarget[b].afCentre[i];
        ++n;
      }
    const f32 c3[3] = {n ? sum[0] / f32(n) : 0.0f, n ? sum[1] / f32(n) : -7.0f + 14.0f * f32(t) / 11.0f, 0.0f};
    out.Centre[size_t(c)] = TargetToModel(c3);
    out.Radius[size_t(c)] = 2.0f;
    out.Used[size_t(c)] = true;
  }
  return out;
}

namespace {
}  // namespace

// ---- models -----------------------------------------------------------------------------------
tmodel::Model BodyModel(u32 carModel, u32 lod) {
  const Shape s = ShapeOf(carModel);
  tmodel::Model m;
  m.Info = "car";
  const f32 w = s.halfWidth, l = s.halfLength, h = s.height, r = s.roof;
  const bool pace = carModel == kPaceModel;
  // Tyres sit at the origin; their matrices place them.
  const u16 tyre = Add(m, Box({-0.5f, -1.2f, -1.2f}, {0.5f, 1.2f, 1.2f}));
  const u16 tyreBlown = Add(m, Box({-0.5f, -1.0f, -1.2f}, {0.5f, 0.9f, 1.2f}));
  const u16 shellLo = Add(m, Box({-w, 0.5f, -l}, {w, h, l}, kLeft, kRoof, kRight));
  const u16 driver = Add(m, Box({-1.2f, r, -0.2f}, {-0.2f, r + 1.3f, 0.8f}));
  Node(m, 0, {{tyre}, {tyre}, {tyreBlown}, {tyreBlown}});
  Node(m, 1, {{shellLo}});
  Node(m, 2, {{driver}});
  if (pace) {
    const u16 lights = Add(m, Box({-1.5f, h, -0.5f}, {1.5f, h + 0.4f, 0.5f}));
    const u16 grille = Add(m, Box({-w * 0.8f, 0.6f, -l - 0.1f}, {w * 0.8f, 1.6f, -l}));
    const u16 lowParts = Add(m, Box({-w, 0.2f, -l}, {w, 0.6f, l}));
    Node(m, 3, {{lights}});
    Node(m, 4, {{grille}});
    Node(m, 5, {{lowParts}});
  } else {
    const u16 flap = Add(m, Box({-0.6f, 0.0f, -0.6f}, {0.6f, 0.08f, 0.6f}));
    for (u32 n = 3; n <= 8; ++n) Node(m, n, {{flap}});
    // Universal parts: one shape per model variant (the stock series' four bodies).
    std::vector<std::vector<u16>> uni;
    for (u32 v = 0; v < 4; ++v) uni.push_back({Add(m, Box({-w * 0.9f, 0.3f, -l - 0.2f - 0.1f * f32(v)},
                                                          {w * 0.9f, 0.9f, -l + 0.4f}))});
    Node(m, 9, uni);
    Node(m, 13, {{Add(m, Box({-w, 0.3f, -l}, {w, 0.5f, l}))}});
    Node(m, 14, {{Add(m, Box({-w * 0.5f, r, 1.0f}, {w * 0.5f, r + 0.3f, 2.0f}))}});
    // Zone panels: intact, then a dented panel for each model variant.
    for (u32 z = 0; z < 11; ++z) {
      const f32 zc = -l + 2.0f * l * kZoneAt[z][0], side = kZoneAt[z][1];
      const f32 x0 = side < 0 ? -w - 0.05f : side > 0 ? w - 0.2f : -w * 0.6f;
      const f32 x1 = side < 0 ? -w + 0.2f : side > 0 ? w + 0.05f : w * 0.6f;
      std::vector<std::vector<u16>> states;
      for (u32 v = 0; v < 5; ++v) {
        const f32 dent = v ? 0.15f * f32(v) : 0.0f;
        states.push_back({Add(m, Box({x0 + (side < 0 ? dent : 0), 0.6f, zc - 1.0f},
                                     {x1 - (side > 0 ? dent : 0), r - dent, zc + 1.0f}, kLeft, kRoof, kRight))});
      }
      Node(m, 15 + z, states);
    }
    const u16 inner = Add(m, Box({-w * 0.6f, 0.8f, l - 1.5f}, {w * 0.6f, r - 0.2f, l - 0.2f}));
    Node(m, 26, {{inner}, {inner}, {inner}, {inner}, {inner}});
    Node(m, 31, {{inner}, {inner}, {inner}, {inner}, {inner}});
    Node(m, 32, {{inner}, {inner}, {inner}, {inner}, {inner}});
    // Windows: glass on every face, standing a little proud of the cabin's
    // ends (faces in one plane with the cabin's would fight for depth).
    constexpr f32 kProud = 0.04f;
    Node(m, 28, {{Add(m, Box({-w * 0.8f, r, -l * 0.35f - kProud}, {w * 0.8f, h - 0.1f, -l * 0.3f}, kGlass, kGlass,
                             kGlass, kGlass))}});
    Node(m, 29, {{Add(m, Box({-w * 0.8f, r, l * 0.3f}, {w * 0.8f, h - 0.2f, l * 0.35f + kProud}, kGlass, kGlass,
                             kGlass, kGlass))}});
    // The shell: lofted, and at levels 0-2 (the levels a blend copy draws)
    // followed by a dent target for each blend channel of the series class.
    const u32 sections = lod == 0 ? 13 : lod <= 2 ? 9 : 5;
    const Surface shell = LoftedShell(w, l, r, sections);
    const s32 cls = ClassOf(carModel);
    const DentTargets dents = DentTargetsOf(u32(cls < 0 ? 3 : cls), false);
    const u16 shellHi = lod <= 2 && dents.Channels > 0
                            ? AddBlendGroup(
                                  m, shell, dents.Channels,
                                  [&](s32 c, tmodel::Vec3* centre, f32* radius) {
                                    *centre = dents.Centre[size_t(c)];
                                    *radius = dents.Radius[size_t(c)];
                                    return bool(dents.Used[size_t(c)]);
                                  },
                                  false, [&](s32 c) { return dents.Shape[size_t(c)]; },
                                  [&](s32 shape) { return LoftedShell(w, l, r, sections, u32(shape)); })
                            : Add(m, shell.Geom);
    // The cabin: the roof carries the roof's number, its sides are glass.
    Node(m, 33, {{shellHi,
                  Add(m, Box({-w * 0.85f, r, -l * 0.35f}, {w * 0.85f, h, l * 0.35f}, kGlass, kRoof, kGlass))}});
    // Trunk details and detached parts share small boxes across their variants.
    const u16 bit = Add(m, Box({-0.8f, 0.0f, -0.4f}, {0.8f, 0.3f, 0.4f}));
    Node(m, 34, std::vector<std::vector<u16>>(100, {bit}));
    Node(m, 35, {{Add(m, Box({-w * 0.9f, 0.3f, -l - 0.2f}, {w * 0.9f, 0.9f, l + 0.2f}))}});
    Node(m, 36, {{Add(m, Box({-w * 0.8f, r, -l * 0.35f - kProud}, {w * 0.8f, h - 0.1f, l * 0.35f + kProud}, kGlass,
                             kGlass, kGlass, kGlass))}});
    // The seat detail: one per model variant, as the universal parts.
    const u16 seat = Add(m, Box({0.2f, 0.8f, -0.2f}, {1.2f, r, 0.9f}));
    Node(m, 37, {{seat}, {seat}, {seat}, {seat}});
    Node(m, 38, {{Add(m, Box({-w * 0.7f, h - 0.05f, -0.5f}, {w * 0.7f, h + 0.02f, 0.5f}))}});
    for (u32 n = 10; n <= 12; ++n) Node(m, n, {{}});
    Node(m, 27, {{}});
    Node(m, 30, {{}});
  }
  // Coarser levels keep the layout and drop nothing: the renderer chooses nodes by level.
  (void)lod;
  for (tmodel::SwapNode& n : m.Swaps)
    if (n.Name.empty()) n = {"empty", {{"v0", {}}}};
  m.Extents.push_back({{-w, 0, -l, 1}, {w, h, l, 1}});
  return m;
}

tmodel::Model UndersideModel(u32 seriesClass, u32 lod) {
  const Shape s = ShapeOf(seriesClass == 0 ? 0 : seriesClass == 1 ? 4 : 8);
  tmodel::Model m;
  m.Info = "underside";
  const f32 top = 0.4f + 0.05f * f32(lod);
  const Surface floor = UndersidePlate(s.halfWidth, s.halfLength, top);
  const DentTargets dents = DentTargetsOf(seriesClass, true);
  const u16 plate = dents.Channels > 0
                        ? AddBlendGroup(
                              m, floor, dents.Channels,
                              [&](s32 c, tmodel::Vec3* centre, f32* radius) {
                                *centre = dents.Centre[size_t(c)];
                                *radius = dents.Radius[size_t(c)];
                                return bool(dents.Used[size_t(c)]);
                              },
                              true, [&](s32 c) { return dents.Shape[size_t(c)]; },
                              // Each shape's floor sits a little higher.
                              [&](s32 shape) { return UndersidePlate(s.halfWidth, s.halfLength, top + 0.03f * f32(shape)); })
                        : Add(m, floor.Geom);
  Node(m, 0, {{plate}, {plate}, {plate}, {plate}});
  m.Extents.push_back({{-s.halfWidth, 0, -s.halfLength, 1}, {s.halfWidth, 0.5f, s.halfLength, 1}});
  return m;
}

// ---- front-end meshes -----------------------------------------------------------------------
// The front end's stock-car (cup) body and modified-series body: their own
// node layouts, drawn node by node by the front-end car renderer (its other
// meshes are the race bodies at level 0). The cup car's inner parts and
// windows take one state per damage shape, like the race bodies' variants.
tmodel::Model FrontEndModel(u32 mesh) {
  tmodel::Model m;
  m.Info = "fecar";
  const Shape s = ShapeOf(mesh == kFrontEndCupMesh ? 0 : 8);
  const f32 w = s.halfWidth, l = s.halfLength, h = s.height, r = s.roof;
  const u16 tyre = Add(m, Box({-0.5f, -1.2f, -1.2f}, {0.5f, 1.2f, 1.2f}));
  if (mesh == kFrontEndCupMesh) {
    auto shaped = [&](tmodel::Vec3 lo, tmodel::Vec3 hi, Rect side = kPlain) {
      std::vector<std::vector<u16>> states;
      for (u32 v = 0; v < 4; ++v)
        states.push_back({Add(m, Box({lo[0], lo[1], lo[2] - 0.05f * f32(v)}, hi, side, side, side, side))});
      return states;
    };
    // Base material: grille, lights, bumpers, undertray, exhaust.
    Node(m, 3, {{Add(m, Box({-w * 0.7f, 0.6f, -l - 0.1f}, {w * 0.7f, 1.4f, -l}))}});
    Node(m, 4, {{Add(m, Box({-w * 0.8f, 1.4f, -l - 0.08f}, {w * 0.8f, 1.7f, -l}))}});
    Node(m, 25, {{Add(m, Box({-w - 0.02f, 0.3f, -l - 0.2f}, {w + 0.02f, 0.58f, -l + 0.3f}))}});
    Node(m, 5, {{Add(m, Box({-w - 0.02f, 0.3f, l - 0.3f}, {w + 0.02f, 0.58f, l + 0.2f}))}});
    Node(m, 6, {{Add(m, Box({-w * 0.9f, 0.2f, -l}, {w * 0.9f, 0.3f, l}))}});
    // Inner parts under the body: cage, seat, dash.
    Node(m, 0, shaped({-w * 0.8f, 0.8f, -l * 0.3f}, {w * 0.8f, h - 0.2f, l * 0.3f}));
    Node(m, 1, shaped({0.2f, 0.8f, -0.2f}, {1.2f, r, 0.9f}));
    Node(m, 2, shaped({-w * 0.8f, 1.6f, -l * 0.35f}, {w * 0.8f, 2.2f, -l * 0.25f}));
    Node(m, 7, {{tyre}});
    // Painted panels: hood, roof, doors, quarters, fenders, nose, tail, deck.
    const f32 zs[7] = {-l, -l * 0.6f, -l * 0.2f, l * 0.2f, l * 0.6f, l, l};
    static constexpr u32 kSides[2][3] = {{12, 13, 14}, {15, 16, 18}};
    for (u32 side = 0; side < 2; ++side)
      for (u32 k = 0; k < 3; ++k) {
        const f32 x0 = side ? w - 0.2f : -w, x1 = side ? w : -w + 0.2f;
        Node(m, kSides[side][k], {{Add(m, Box({x0, 0.6f, zs[k * 2]}, {x1, r, zs[k * 2 + 2]}, kLeft, kRoof, kRight))}});
      }
    Node(m, 17, {{Add(m, Box({-w + 0.01f, r - 0.1f, -l + 0.02f}, {w - 0.01f, r + 0.02f, -l * 0.35f}, kLeft, kRoof, kRight))}});
    Node(m, 19, {{Add(m, Box({-w * 0.85f, h - 0.1f, -l * 0.35f}, {w * 0.85f, h, l * 0.35f}, kLeft, kRoof, kRight))}});
    Node(m, 11, {{Add(m, Box({-w + 0.01f, r - 0.1f, l * 0.35f}, {w - 0.01f, r + 0.02f, l - 0.02f}, kLeft, kRoof, kRight))}});
    Node(m, 20, {{Add(m, Box({-w + 0.01f, 0.62f, -l - 0.05f}, {w - 0.01f, r - 0.02f, -l + 0.1f}))}});
    Node(m, 21, {{Add(m, Box({-w + 0.01f, 0.62f, l - 0.1f}, {w - 0.01f, r - 0.02f, l + 0.05f}))}});
    Node(m, 22, {{Add(m, Box({-w * 0.85f, r + 0.03f, l * 0.36f}, {w * 0.85f, h - 0.6f, l * 0.45f}))}});
    Node(m, 26, {{Add(m, Box({-w * 0.9f, h - 0.6f, l * 0.8f}, {w * 0.9f, h - 0.4f, l}))}});
    // Wheel wells, seen from inside: drawn with the front faces culled.
    Node(m, 24, {{Add(m, Box({-w * 0.9f, 0.3f, -l * 0.8f}, {w * 0.9f, 1.5f, -l * 0.5f}))}});
    Node(m, 23, {{Add(m, Box({-w * 0.9f, 0.3f, l * 0.5f}, {w * 0.9f, 1.5f, l * 0.8f}))}});
    // Windows, one per damage shape.
    Node(m, 8, shaped({-w * 0.8f, r + 0.03f, -l * 0.36f}, {w * 0.8f, h - 0.12f, -l * 0.3f}, kGlass));
    Node(m, 9, shaped({-w * 0.8f, r + 0.03f, l * 0.3f}, {w * 0.8f, h - 0.2f, l * 0.34f}, kGlass));
    Node(m, 10, {{}});
  } else {
    Node(m, 0, {{Add(m, Box({-w, 0.5f, -l}, {w, r, l}, kLeft, kRoof, kRight))}});
    Node(m, 1, {{Add(m, Box({-w * 0.8f, r, -l * 0.3f}, {w * 0.8f, h, l * 0.3f}))}});
    Node(m, 2, {{Add(m, Box({-w, h - 0.2f, l - 1.0f}, {w, h + 0.6f, l}, kLeft, kRoof, kRight))}});
    Node(m, 3, {{tyre}});
  }
  for (tmodel::SwapNode& n : m.Swaps)
    if (n.Name.empty()) n = {"empty", {{"v0", {}}}};
  m.Extents.push_back({{-w, 0, -l, 1}, {w, h, l, 1}});
  return m;
}

bool FrontEndMeshOfResource(u32 id, u32* mesh) {
  if (id == kFrontEndCupResource) return *mesh = kFrontEndCupMesh, true;
  if (id == kFrontEndModifiedResource) return *mesh = kFrontEndModifiedMesh, true;
  return false;
}

namespace {
struct ModelRes {
  u32 id, model, lod;
  bool underside;
};
std::vector<ModelRes> ModelTable() {
  std::vector<ModelRes> t;
  for (u32 l = 0; l < 5; ++l) {
    t.push_back({387 - l, 0, l, false});
    t.push_back({395 - l, kPaceModel, l, false});
    t.push_back({398 + l, 4, l, false});
    t.push_back({407 + l, 8, l, false});
  }
  t.push_back({390, 0, 0, true});
  t.push_back({389, 0, 1, true});
  t.push_back({403, 1, 0, true});
  t.push_back({404, 1, 1, true});
  t.push_back({412, 2, 0, true});
  t.push_back({413, 2, 1, true});
  // Production shapes: LOD 0/1, 2 and 3/4 share a model each; 417 is the fallback.
  const u32 firsts[8] = {417, 422, 427, 432, 437, 442, 447, 452};
  for (u32 k = 0; k < 8; ++k) {
    const u32 model = k == 0 ? 9 : 9 + k;
    t.push_back({firsts[k], model, 0, false});
    t.push_back({firsts[k] + 1, model, 2, false});
    t.push_back({firsts[k] + 2, model, 3, false});
  }
  return t;
}

// ---- textures ---------------------------------------------------------------------------------
texfile::Image Solid(u32 w, u32 h, u8 r, u8 g, u8 b, u8 a = 255) {
  texfile::Image img;
  img.Width = w, img.Height = h;
  img.Rgba.resize(size_t(w) * h * 4);
  for (size_t i = 0; i < img.Rgba.size(); i += 4) img.Rgba[i] = r, img.Rgba[i + 1] = g, img.Rgba[i + 2] = b, img.Rgba[i + 3] = a;
  return img;
}
void Put(texfile::Image& img, s32 x, s32 y, const u8* c) {
  if (x < 0 || y < 0 || u32(x) >= img.Width || u32(y) >= img.Height) return;
  u8* p = &img.Rgba[(size_t(y) * img.Width + u32(x)) * 4];
  p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
}
void FillRect(texfile::Image& img, s32 x0, s32 y0, s32 x1, s32 y1, const u8* c) {
  for (s32 y = y0; y < y1; ++y)
    for (s32 x = x0; x < x1; ++x) Put(img, x, y, c);
}

// Digit glyphs: from the sample font when it can be had, else a 3 x 5 grid.
struct Digit {
  u32 w = 0, h = 0;
  std::vector<u8> px;  // 0-15
};
const std::array<Digit, 10>& Digits() {
  static const std::array<Digit, 10> digits = [] {
    std::array<Digit, 10> d;
    fontfile::TrueTypeOptions opt;
    opt.PixelSize = 16;
    fontfile::Font f;
    std::vector<u16> codes;
    for (u16 c = '0'; c <= '9'; ++c) codes.push_back(c);
    std::string why;
    if (fontfile::FromTrueType(fontfile::DefaultDejaVuBoldPath(), codes, opt, &f, &why) && f.Glyphs.size() == 10) {
      for (const fontfile::Glyph& g : f.Glyphs)
        if (g.Code >= '0' && g.Code <= '9') d[g.Code - '0'] = {g.Width, g.Height, g.Pixels};
      return d;
    }
    static const char* const kGrid[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                          "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                          "111101111101111", "111101111001111"};
    for (s32 k = 0; k < 10; ++k) {
      d[k].w = 9, d[k].h = 15;
      d[k].px.assign(9 * 15, 0);
      for (s32 y = 0; y < 15; ++y)
        for (s32 x = 0; x < 9; ++x) d[k].px[y * 9 + x] = kGrid[k][(y / 3) * 3 + x / 3] == '1' ? 15 : 0;
    }
    return d;
  }();
  return digits;
}

// The number centred at (cx, cy), scaled to `height` pixels, on a white disc.
void DrawNumber(texfile::Image& img, u32 number, s32 cx, s32 cy, s32 height) {
  static const u8 white[3] = {250, 250, 250}, black[3] = {10, 10, 10};
  const s32 radius = height * 3 / 4 + 2;
  for (s32 y = -radius; y <= radius; ++y)
    for (s32 x = -radius; x <= radius; ++x)
      if (x * x + y * y <= radius * radius) Put(img, cx + x, cy + y, white);
  const std::string text = std::to_string(number % 1000);
  const auto& digits = Digits();
  s32 totalW = 0;
  for (char ch : text) {
    const Digit& d = digits[size_t(ch - '0')];
    totalW += d.h ? s32(d.w) * height / s32(d.h) + 1 : 0;
  }
  s32 x = cx - totalW / 2;
  for (char ch : text) {
    const Digit& d = digits[size_t(ch - '0')];
    if (!d.h) continue;
    const s32 dw = s32(d.w) * height / s32(d.h);
    for (s32 y = 0; y < height; ++y)
      for (s32 xx = 0; xx < dw; ++xx) {
        const u32 sx = u32(xx) * d.w / u32(dw), sy = u32(y) * d.h / u32(height);
        if (d.px[sy * d.w + sx] >= 8) Put(img, x + xx, cy - height / 2 + y, black);
      }
    x += dw + 1;
  }
}
}  // namespace

void NumberCentre(u32 width, u32 height, u32* x, u32* y) {
  *x = width / 6;
  *y = height / 2;
}

texfile::Image LiveryImage(const Scheme& s, u32 width, u32 height) {
  texfile::Image img = Solid(width, height, s.Primary[0], s.Primary[1], s.Primary[2]);
  const s32 w = s32(width), h = s32(height);
  // A pattern by scheme: a band, a lower half, diagonal stripes or chevrons.
  switch (s.TexId % 4) {
    case 0: FillRect(img, 0, h * 3 / 4, w, h * 7 / 8, s.Secondary); break;
    case 1: FillRect(img, 0, h * 7 / 10, w, h, s.Secondary); break;
    case 2:
      for (s32 y = 0; y < h; ++y)
        for (s32 x = 0; x < w; ++x)
          if (((x + y) / std::max(1, h / 8)) % 3 == 0 && y > h * 2 / 3) Put(img, x, y, s.Secondary);
      break;
    default:
      for (s32 y = 0; y < h; ++y)
        for (s32 x = 0; x < w; ++x)
          if (std::abs((x % (w / 3)) - w / 6) + y > h && y > h / 2) Put(img, x, y, s.Secondary);
      break;
  }
  // The glass the windows read: dark, see-through, in a corner of the left
  // side's top edge that the body barely shows.
  for (s32 y = 0; y < std::max(2, h / 10); ++y)
    for (s32 x = w * 26 / 100; x < std::max(w * 26 / 100 + 2, w * 32 / 100); ++x) {
      u8* p = &img.Rgba[(size_t(y) * width + u32(x)) * 4];
      p[0] = 30, p[1] = 40, p[2] = 56, p[3] = 110;
    }
  // Brand-free panels: plain plates on the quarter panels and the roof's rear.
  static const u8 plate[3] = {90, 90, 96};
  FillRect(img, w / 3 - w / 16, h / 8, w / 3 - 1, h / 4, plate);
  FillRect(img, w - w / 16, h / 8, w - 1, h / 4, plate);
  FillRect(img, w / 2 - w / 16, h * 7 / 8, w / 2 + w / 16, h - 1, plate);
  if (s.Rookie) {
    // The rookie stripe: a bright band across the tail of both sides and the roof.
    static const u8 stripe[3] = {250, 200, 20};
    FillRect(img, 0, 0, std::max(1, w / 24), h, stripe);
    FillRect(img, w - std::max(1, w / 24), 0, w, h, stripe);
    FillRect(img, w / 3, 0, w * 2 / 3, std::max(1, h / 10), stripe);
  }
  if (s.Number == 0) return img;  // the template has no number
  const s32 digitH = std::max(5, h * 2 / 5);
  u32 cx = 0, cy = 0;
  NumberCentre(width, height, &cx, &cy);
  DrawNumber(img, s.Number, s32(cx), s32(cy), digitH);               // left door
  DrawNumber(img, s.Number, w / 2, s32(cy), digitH);                 // roof
  DrawNumber(img, s.Number, w - s32(cx), s32(cy), digitH);           // right door
  return img;
}

bool LiveryLibrary(const Scheme& s, std::vector<u8>* out, std::string* error) {
  texfile::Texture hi, lo;
  hi.Name = "DECALHI";
  hi.Pixels = LiveryImage(s, 128, 64);
  hi.Format = 9;  // C8
  lo.Name = "DECALLO";
  lo.Pixels = LiveryImage(s, 32, 16);
  lo.Format = 9;
  return texfile::BuildMaterialFile({hi, lo}, {}, out, error);
}

bool TemplateLibrary(const Scheme& s, std::vector<u8>* out, std::string* error) {
  texfile::Texture hi, lo;
  hi.Name = "DECALHI";
  hi.Pixels = LiveryImage(s, kBakeSide, kBakeSide);
  hi.Format = 9;
  lo.Name = "DECALLO";
  lo.Pixels = LiveryImage(s, 32, 16);
  lo.Format = 9;
  return texfile::BuildMaterialFile({hi, lo}, {}, out, error);
}

std::vector<Scheme> SampleSchemes() {
  std::vector<Scheme> out;
  std::istringstream in(dbbuild::kVeltraSource);
  std::string line;
  bool inTable = false;
  while (std::getline(in, line)) {
    if (line.rfind("table ", 0) == 0) {
      inTable = line.rfind("table KSRC ", 0) == 0;
      continue;
    }
    if (!inTable || line.rfind("row ", 0) != 0) continue;
    // row DIRC PTSC YKSC NXTC DITC DINC DISS PMEU "MANC" DRPI NGPI LBPI DRSI NGSI LBSI
    std::istringstream r(line.substr(4));
    u32 dirc, ptsc, yksc, nxtc, ditc, dinc;
    s32 diss, pmeu;
    std::string name;
    u32 c[6];
    r >> dirc >> ptsc >> yksc >> nxtc >> ditc >> dinc >> diss >> pmeu >> name;
    for (u32& v : c) r >> v;
    if (!r) continue;
    Scheme s;
    s.TexId = ditc;
    s.Number = dinc;
    for (s32 i = 0; i < 3; ++i) s.Primary[i] = u8(c[i]), s.Secondary[i] = u8(c[3 + i]);
    out.push_back(s);
  }
  return out;
}

std::vector<RookieCopy> SampleRookieCopies() {
  std::vector<RookieCopy> out;
  std::istringstream in(dbbuild::kVeltraSource);
  std::string line;
  bool inTable = false;
  while (std::getline(in, line)) {
    if (line.rfind("table ", 0) == 0) {
      inTable = line.rfind("table KSKR ", 0) == 0;
      continue;
    }
    if (!inTable || line.rfind("row ", 0) != 0) continue;
    // row DITC XDNR
    std::istringstream r(line.substr(4));
    u32 tex = 0;
    s32 index = -1;
    r >> tex >> index;
    if (r && index >= 0 && index < 1000) out.push_back({tex, u32(index)});
  }
  return out;
}

bool LiveryIdIsFree(u32 texId, const std::vector<RookieCopy>& copies) {
  if (texId >= kDecalTemplate && texId <= kLastTexture) return false;
  for (const RookieCopy& c : copies)
    if (texId == kFirstRookieCopy + c.Index) return false;
  return texId <= kMaxLiveryId;
}

bool ModelOfResource(u32 id, u32* carModel, u32* lod, bool* underside) {
  for (const ModelRes& r : ModelTable())
    if (r.id == id) {
      *carModel = r.model, *lod = r.lod, *underside = r.underside;
      return true;
    }
  return false;
}

namespace {
// The game reaches these entries by index only: no name hashes (hundreds of
// short labels would collide at every radix).
resfile::Options Opts() {
  resfile::Options o;
  o.HashType = 0;
  return o;
}

bool TextureLibrary(u32 id, std::vector<u8>* out, std::string* error) {
  texfile::Texture t;
  t.Format = 5;  // RGB5A3
  switch (id) {
    case 459: t.Name = "DAMAGE", t.Pixels = Solid(32, 32, 60, 55, 50, 200); break;
    case 460:
    case 472:
    case 474: {
      // Tire marks: 256 palette entries whose alphas body damage raises.
      t.Name = "TIREMARK";
      t.Format = 9;     // C8
      t.PalFormat = 0;  // intensity-alpha
      t.Pixels = TireMarkImage();
      break;
    }
    case 462: case 468: t.Name = id == 462 ? "ENVMAP" : "ENVMAPWIN", t.Pixels = Solid(32, 32, 170, 190, 220); break;
    case 463: case 469: t.Name = id == 463 ? "ENVMAP" : "ENVMAPWIN", t.Pixels = Solid(32, 32, 40, 40, 70); break;
    case 464: {
      t.Name = "DRIVER";
      t.Format = 8;  // C4: the 16-entry palette every driver tints
      t.Pixels = Solid(16, 16, 255, 255, 255);
      for (u32 i = 0; i < 256; ++i) {
        u8* p = &t.Pixels.Rgba[i * 4];
        const u32 k = i % 16;
        const u8 v = u8(k < 8 ? 255 - k * 8 : 40 + k * 10);
        p[0] = p[1] = p[2] = v;
      }
      break;
    }
    case 470: {
      // The windows' highlight, looked up along the reflected light: a soft
      // spot in the middle and black round it (a solid map would add white
      // over every window).
      t.Name = "SPECMAP";
      t.Pixels = Solid(16, 16, 0, 0, 0, 128);
      for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 16; ++x) {
          const f32 dx = f32(x) - 7.5f, dy = f32(y) - 7.5f;
          const f32 k = 1.0f - std::sqrt(dx * dx + dy * dy) / 4.0f;
          u8* p = &t.Pixels.Rgba[(y * 16 + x) * 4];
          p[0] = p[1] = p[2] = u8(k > 0.0f ? k * k * 255.0f : 0.0f);
        }
      break;
    }
    default: t.Name = "UNIVERSAL", t.Pixels = Solid(32, 32, 30 + (id % 7) * 10, 30, 34); break;
  }
  return texfile::BuildMaterialFile({t}, {}, out, error);
}
}  // namespace

bool BuildCarData(std::vector<u8>* out, std::string* error) {
  const std::vector<Scheme> all = SampleSchemes();
  const std::vector<RookieCopy> copies = SampleRookieCopies();
  std::map<u32, Scheme> schemes;
  for (const Scheme& s : all)
    if (LiveryIdIsFree(s.TexId, copies)) schemes.emplace(s.TexId, s);
  std::map<u32, Scheme> rookies;
  u32 last = kLastTexture;
  for (const auto& [id, s] : schemes) last = std::max(last, id);
  for (const RookieCopy& c : copies) {
    Scheme s;
    auto it = std::find_if(all.begin(), all.end(), [&](const Scheme& x) { return x.TexId == c.TexId; });
    if (it != all.end()) s = *it;
    else s.TexId = c.TexId, s.Number = c.TexId % 100 + 1;
    s.Rookie = true;
    rookies[kFirstRookieCopy + c.Index] = s;
    last = std::max(last, kFirstRookieCopy + c.Index);
  }
  std::vector<resfile::Entry> entries;
  for (u32 id = 0; id <= last; ++id) {
    char label[16];
    std::snprintf(label, sizeof label, "car%03u", id);
    resfile::Entry e{label, {}, 5};
    u32 model = 0, lod = 0;
    bool under = false;
    if (id < kDecalTemplate) {
      auto it = schemes.find(id);
      Scheme s;
      if (it != schemes.end()) s = it->second;
      else s.TexId = id, s.Number = id % 100 + 1;
      if (!LiveryLibrary(s, &e.Data, error)) return false;
    } else if (id == kDecalTemplate) {
      Scheme pace;
      pace.TexId = 1;
      pace.Number = 0;
      const u8 grey[3] = {225, 225, 228}, dark[3] = {60, 60, 70};
      std::copy(grey, grey + 3, pace.Primary);
      std::copy(dark, dark + 3, pace.Secondary);
      if (!TemplateLibrary(pace, &e.Data, error)) return false;
    } else if (bool tex = false; ShadowOfResource(id, &model, &tex)) {
      if (!(tex ? ShadowLibrary(model, &e.Data, error) : BuildShadowModel(ShadowModelOf(model), &e.Data, error)))
        return false;
    } else if (u32 mesh = 0; FrontEndMeshOfResource(id, &mesh)) {
      if (!tmodel::Build(FrontEndModel(mesh), &e.Data, error)) return false;
    } else if (ModelOfResource(id, &model, &lod, &under)) {
      const tmodel::Model m = under ? UndersideModel(model, lod) : BodyModel(model, lod);
      if (!tmodel::Build(m, &e.Data, error)) return false;
    } else if (id > kLastTexture) {
      const Scheme* s = nullptr;
      if (auto r = rookies.find(id); r != rookies.end()) s = &r->second;
      else if (auto p = schemes.find(id); p != schemes.end()) s = &p->second;
      if (!s) {
        e.Data = {0};  // an index no scheme uses
        e.Codec = 0;
      } else if (!LiveryLibrary(*s, &e.Data, error)) {
        return false;
      }
    } else if (id >= kFirstTexture) {
      if (!TextureLibrary(id, &e.Data, error)) return false;
    } else {
      e.Data = {0};  // unused id
      e.Codec = 0;
    }
    entries.push_back(std::move(e));
  }
  return resfile::Build(entries, Opts(), *out, error);
}

bool WriteDiscFiles(const std::string& dir, std::string* error) {
  std::vector<u8> data;
  if (!BuildCarData(&data, error)) return false;
  if (!resfile::WriteFile(dir + "/cardata.dat", data)) {
    if (error) *error = "cannot write the car data under " + dir;
    return false;
  }
  return true;
}

bool WriteSeeds(const std::string& dir) {
  const std::string d = dir + "/fuzz_cardata";
  std::filesystem::create_directories(d);
  // The target places one entry at the ids of a livery, the template, a body,
  // the pace car and two textures: seeds are a livery and a body.
  std::string error;
  Scheme s;
  s.TexId = 7, s.Number = 48;
  std::vector<u8> livery, body;
  if (!LiveryLibrary(s, &livery, &error) || !tmodel::Build(BodyModel(0, 3), &body, &error)) return false;
  if (!resfile::WriteFile(d + "/livery", livery) || !resfile::WriteFile(d + "/body", body)) return false;
  return WriteShadowSeeds(dir);
}

}  // namespace cargen
