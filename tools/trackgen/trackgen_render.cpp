// Track generator, render output: the track's drawable model (tk_rend.dat
// entry), its lamp records and shadow chunk in the physics entry, and its
// quad-shadow texture model (tk_shad.dat entry). Everything follows from the
// parameters; the few varied details (crowd colours, seat heights) come from
// a stream seeded by the track id, so equal parameters give equal bytes.
//
// [SECTION] model helpers
// [SECTION] textures and materials
// [SECTION] static geometry per slice group
// [SECTION] instances and regions
// [SECTION] lamps
// [SECTION] shadow chunk
// [SECTION] shadow texture file
// [SECTION] self-check
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <map>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/tmrender/tmrender.h"
#include "gcmp/gcmptool.h"
#include "game/world/ptrack.h"
#include "platform/byteorder.h"
#include "texfile/texfile.h"
#include "tmodel/tmodel.h"
#include "trackgen/trackgen_local.h"
#include "trackgen/trackgen_render.h"

namespace trackgen {

namespace {

// ---- [SECTION] model helpers ---------------------------------------------------------
constexpr double kCmPerFt = 1.0 / 0.0328084;
constexpr int kGroupSlices = 8;
// Across the pit road, feet inside the inside curb: the pavement of the
// lanes and stalls ends where the stalls' service strip begins, the garages'
// front stands behind the strip. The stall's props stand in the strip,
// beyond the crew waiting beside the car (9.8 ft from its centre line) and
// clear of the car in its box; the banner before the garage.
constexpr double kPitPavedTo = 74, kGarageFront = 78.6;
constexpr double kStallProps = 11.5, kStallBanner = 13.3;
constexpr u32 kFileId = 0x544D646C;  // "TMdl"

f32 F(double v) { return f32(v); }

// World feet (z up) to model centimetres (y up): the loader turns the model
// +90 degrees about x and scales it to feet.
tmodel::Vec3 M(V3 w) { return {F(w.x * kCmPerFt), F(w.z * kCmPerFt), F(-w.y * kCmPerFt)}; }
tmodel::Vec3 MN(V3 n) { return {F(n.x), F(n.z), F(-n.y)}; }

struct Rng {
  u32 s;
  u32 Next() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
  double Unit() { return double(Next() & 0xFFFF) / 65536.0; }
};

struct MeshB {
  std::vector<f32> pos, nrm, clr, uv;
  std::vector<u16> corners;
  u16 Vert(V3 w, V3 n, u32 rgba, double u, double v) {
    const tmodel::Vec3 p = M(w), q = MN(n);
    pos.insert(pos.end(), {p[0], p[1], p[2]});
    nrm.insert(nrm.end(), {q[0], q[1], q[2]});
    clr.insert(clr.end(), {f32(rgba >> 24), f32((rgba >> 16) & 255), f32((rgba >> 8) & 255), f32(rgba & 255)});
    uv.insert(uv.end(), {F(u), F(v)});
    return u16(pos.size() / 3 - 1);
  }
  // a b along the first edge, c d along the second, in the same direction.
  void Quad(u16 a, u16 b, u16 c, u16 d) { corners.insert(corners.end(), {a, c, b, b, c, d}); }
  bool Empty() const { return corners.empty(); }
  size_t Verts() const { return pos.size() / 3; }
};

// A box of half sizes (x, y) and height z standing on the origin, in feet.
MeshB BoxMesh(double hx, double hy, double h, u32 rgba) {
  MeshB b;
  const V3 c[8] = {{-hx, -hy, 0}, {hx, -hy, 0}, {hx, hy, 0}, {-hx, hy, 0},
                   {-hx, -hy, h}, {hx, -hy, h}, {hx, hy, h}, {-hx, hy, h}};
  const int faces[5][4] = {{0, 1, 4, 5}, {1, 2, 5, 6}, {2, 3, 6, 7}, {3, 0, 7, 4}, {4, 5, 7, 6}};
  const V3 ns[5] = {{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  for (int f = 0; f < 5; ++f) {
    const u16 a = b.Vert(c[faces[f][0]], ns[f], rgba, 0, 0), bb = b.Vert(c[faces[f][1]], ns[f], rgba, 1, 0);
    const u16 cc = b.Vert(c[faces[f][2]], ns[f], rgba, 0, 1), d = b.Vert(c[faces[f][3]], ns[f], rgba, 1, 1);
    b.Quad(a, bb, cc, d);
  }
  return b;
}

// A banner board of half width hx and height h on a base z0, its image the
// right way up on both faces.
MeshB BoardMesh(double hx, double hy, double z0, double h, u32 rgba) {
  MeshB b;
  for (int side = 0; side < 2; ++side) {
    const double y = side ? hy : -hy, dir = side ? -1 : 1;
    const V3 n{0, side ? 1.0 : -1.0, 0};
    const u16 a = b.Vert({-hx * dir, y, z0 + h}, n, rgba, 0, 0), bb = b.Vert({hx * dir, y, z0 + h}, n, rgba, 1, 0);
    const u16 c = b.Vert({-hx * dir, y, z0}, n, rgba, 0, 1), d = b.Vert({hx * dir, y, z0}, n, rgba, 1, 1);
    b.Quad(a, bb, c, d);
  }
  return b;
}

tmodel::Box BoundsOf(const std::vector<f32>& pos) {
  tmodel::Box b;
  b.Min = {1e30f, 1e30f, 1e30f, 1};
  b.Max = {-1e30f, -1e30f, -1e30f, 1};
  for (size_t i = 0; i + 2 < pos.size(); i += 3)
    for (int k = 0; k < 3; ++k) {
      b.Min[k] = std::min(b.Min[k], pos[i + k]);
      b.Max[k] = std::max(b.Max[k], pos[i + k]);
    }
  return b;
}

void Grow(tmodel::Box* b, const tmodel::Box& o) {
  for (int k = 0; k < 3; ++k) {
    b->Min[k] = std::min(b->Min[k], o.Min[k]);
    b->Max[k] = std::max(b->Max[k], o.Max[k]);
  }
}

// ---- [SECTION] textures and materials --------------------------------------------------
// The nineteen track material codes, in the shader library's order.
const char* const kCodes[kRenderMaterialCount] = {
    "FL_BT",  "FL_LBT",    "FL_VBT", "1P_BT",   "1P_LBT", "1P_VBT",  "1P_VBT_BF", "1P_BTC",   "MP_BT",  "MP_LBT",
    "MP_VBT", "MP_VBT_BF", "MP_SBT", "MP_DBT",  "MP_DLBT", "MP_DVBT", "MP_DVBT_BF", "MP_DSBT", "MP_EBT"};
enum Mat : s16 {
  kFlBt, kFlLbt, kFlVbt, k1pBt, k1pLbt, k1pVbt, k1pVbtBf, k1pBtc, kMpBt, kMpLbt,
  kMpVbt, kMpVbtBf, kMpSbt, kMpDbt, kMpDlbt, kMpDvbt, kMpDvbtBf, kMpDsbt, kMpEbt,
};

texfile::Image Fill(u32 w, u32 h, const std::function<u32(u32, u32)>& f) {
  texfile::Image img;
  img.Width = w;
  img.Height = h;
  img.Rgba.resize(size_t(w) * h * 4);
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) {
      const u32 c = f(x, y);
      u8* p = &img.Rgba[(size_t(y) * w + x) * 4];
      p[0] = u8(c >> 24), p[1] = u8(c >> 16), p[2] = u8(c >> 8), p[3] = u8(c);
    }
  return img;
}

u32 Rgba(u32 r, u32 g, u32 b, u32 a) { return r << 24 | g << 16 | b << 8 | a; }

texfile::Texture SplitTex(const std::string& name, texfile::Image img) {
  texfile::Texture t;
  t.Name = name;
  t.Pixels = std::move(img);
  t.Format = 9;     // eight-bit indices
  t.PalFormat = 3;  // split palette: red-green, then blue-alpha
  return t;
}

std::vector<texfile::Texture> TrackTextures(const Params& p, Rng& rng, u32 fenceShadows) {
  std::vector<texfile::Texture> t;
  const u32 tint = p.trackId * 9;
  t.push_back(SplitTex("Asphalt", Fill(32, 32, [&](u32 x, u32 y) {
    const u32 v = 70 + ((x * 7 + y * 13 + tint) % 11) * 3;
    return Rgba(v, v, v + 4, 255);
  })));
  t.push_back(SplitTex("Grass", Fill(32, 32, [&](u32 x, u32 y) { return Rgba(40 + (x + y) % 8 * 4, 120 + (x * y) % 16, 40, 255); })));
  t.push_back(SplitTex("Paint", Fill(16, 16, [](u32, u32) { return Rgba(240, 240, 230, 255); })));
  t.push_back(SplitTex("Wall", Fill(32, 32, [](u32 x, u32 y) { return (y % 8 == 0 || x % 16 == 0) ? Rgba(150, 150, 150, 255) : Rgba(225, 225, 220, 255); })));
  t.push_back(SplitTex("Fence", Fill(32, 32, [](u32 x, u32 y) { return ((x + y) % 8 == 0 || (x + 32 - y) % 8 == 0) ? Rgba(170, 170, 170, 255) : Rgba(0, 0, 0, 0); })));
  std::vector<u32> crowd(64);
  for (u32& c : crowd) c = Rgba(60 + rng.Next() % 190, 60 + rng.Next() % 190, 60 + rng.Next() % 190, 255);
  t.push_back(SplitTex("Crowd", Fill(32, 32, [&](u32 x, u32 y) { return (y % 4 == 3) ? Rgba(90, 90, 100, 255) : crowd[(x / 2 + y * 3) % 64]; })));
  t.push_back(SplitTex("Concrete", Fill(16, 16, [](u32 x, u32 y) { return Rgba(180 + (x * y) % 9, 178, 170, 255); })));
  t.push_back(SplitTex("Glass", Fill(16, 16, [](u32 x, u32) { return Rgba(120, 160, 200, 96 + x * 4); })));
  for (u32 i = 0; i < fenceShadows; ++i)
    t.push_back(SplitTex("FenceShadow_" + std::to_string(i), Fill(32, 32, [i](u32 x, u32 y) {
      const bool post = (x % 16) < 2 + i;
      const bool mesh = ((x + y) % 4 == 0);
      return Rgba(0, 0, 0, post ? 200 : mesh ? 120 : 0);
    })));
  return t;
}

// The "_BF" codes route the vertex colours through the remap texture.
bool IsRemap(s16 code) { return code == k1pVbtBf || code == kMpVbtBf || code == kMpDvbtBf; }

// Colour 1 of the remap codes: red carries the blue, green the alpha.
std::vector<f32> Colour1(const std::vector<f32>& clr) {
  std::vector<f32> out(clr.size());
  for (size_t i = 0; i + 3 < clr.size(); i += 4) out[i] = clr[i + 2], out[i + 1] = clr[i + 3], out[i + 2] = 0, out[i + 3] = 255;
  return out;
}

std::vector<std::string> TexturesOf(s16 code) {
  const std::string c = kCodes[code];
  if (c.rfind("FL_", 0) == 0) return {};
  if (c == "MP_EBT") return {"Static/Glass", "Static/Concrete", "Static/Glass"};
  if (c.rfind("1P_", 0) == 0) {
    static const char* const one[] = {"Static/Paint", "Static/Concrete", "Static/Grass", "Static/Fence", "Static/Crowd"};
    return {one[(code - k1pBt) % 5]};
  }
  switch (code) {
    case kMpDvbt: case kMpDvbtBf: return {"Static/Asphalt", "Static/Asphalt"};
    case kMpBt: return {"Static/Crowd", "Static/Concrete"};
    case kMpLbt: case kMpDlbt: return {"Static/Wall", "Static/Concrete"};
    default: return {"Static/Concrete", "Static/Wall"};
  }
}

// ---- [SECTION] static geometry per slice group -------------------------------------------
struct Builder {
  const Params& p;
  const Geometry& g;
  tmodel::Model m;
  Rng rng;
  // One drawable per entry: its mesh, node, material, fade, the instances
  // (bones) that place it and the detail levels each instance shows in.
  struct Piece {
    MeshB mesh;
    u32 node;
    s16 material;
    bool fade = false;
    std::array<u16, 2> fadeNF{0, 0};
  };
  std::vector<Piece> pieces;
  struct Inst {
    u32 piece;
    V3 pos;
    double yaw;  // radians about up
    int group;   // slice group
    u8 levels;   // bit l: shown at detail level l
    s32 propId;  // -1 none
  };
  std::vector<Inst> insts;
  int groups = 0;
  std::vector<V3> groupLo, groupHi;

  Builder(const Params& pp, const Geometry& gg) : p(pp), g(gg), rng{pp.trackId * 2654435761u + 17u} {}

  u32 AddPiece(MeshB&& mesh, u32 node, s16 mat) {
    pieces.push_back({std::move(mesh), node, mat});
    return u32(pieces.size() - 1);
  }
  void AddStatic(MeshB&& mesh, u32 node, s16 mat, int group, u8 levels) {
    if (mesh.Empty()) return;
    const u32 pc = AddPiece(std::move(mesh), node, mat);
    insts.push_back({pc, {0, 0, 0}, 0, group, levels, -1});
  }
  int GroupOf(double s) const { return std::min(groups - 1, int(g.Wrap(s) / g.ds) / kGroupSlices); }

  // A band across the track from u0 to u1 (feet) over stations a..b.
  void Band(MeshB& mb, double a, double b, double u0, double u1, double lift, u32 rgba, double vScale) {
    const int steps = std::max(1, int(std::ceil((b - a) / g.ds)));
    u16 prev0 = 0, prev1 = 0;
    for (int i = 0; i <= steps; ++i) {
      const double s = a + (b - a) * i / steps;
      V3 p0 = g.Point(s, u0), p1 = g.Point(s, u1);
      p0.z += lift, p1.z += lift;
      const V3 n = g.GroundNormal(s, (u0 + u1) / 2);
      const u16 v0 = mb.Vert(p0, n, rgba, 0, s / vScale), v1 = mb.Vert(p1, n, rgba, 1, s / vScale);
      if (i) mb.Quad(prev0, v0, prev1, v1);
      prev0 = v0, prev1 = v1;
    }
  }
  // A vertical strip at offset u from height z0 to z1 above the ground.
  void Strip(MeshB& mb, double a, double b, double u, double z0, double z1, double facing, u32 rgba) {
    const int steps = std::max(1, int(std::ceil((b - a) / g.ds)));
    u16 pl = 0, ph = 0;
    for (int i = 0; i <= steps; ++i) {
      const double s = a + (b - a) * i / steps;
      const V3 base = g.Point(s, u);
      const V3 n = g.Right(s) * (-facing * g.si);
      const u16 lo = mb.Vert(base + V3{0, 0, z0}, n, rgba, s / 32.0, 0), hi = mb.Vert(base + V3{0, 0, z1}, n, rgba, s / 32.0, 1);
      if (i) mb.Quad(pl, lo, ph, hi);
      pl = lo, ph = hi;
    }
  }

  // The infield side from the apron to the inside wall, slice by slice: pit
  // road paved where the cars' pit lines run on pavement (the lanes and
  // stalls over the pit road, the access lanes before and after it), the
  // stalls' service strip up to the garages in concrete, grass elsewhere.
  void PitRoadAndGrass(double a, double b, MeshB& paved, MeshB& grass) {
    const double hw = g.halfW;
    const u32 asphalt = Rgba(120, 120, 126, 255), concrete = Rgba(200, 200, 196, 255), green = Rgba(255, 255, 255, 255);
    const int steps = std::max(1, int(std::ceil((b - a) / g.ds - 1e-9)));
    for (int i = 0; i < steps; ++i) {
      const double s0 = a + (b - a) * i / steps, s1 = a + (b - a) * (i + 1) / steps, mid = (s0 + s1) / 2;
      if (g.InPitRoad(mid)) {
        Band(paved, s0, s1, g.U(hw + 25), g.U(hw + kPitPavedTo), 0, asphalt, 32);
        if (g.InStallZone(mid))
          Band(paved, s0, s1, g.U(hw + kPitPavedTo), g.U(hw + 79), 0, concrete, 32);
        else
          Band(grass, s0, s1, g.U(hw + kPitPavedTo), g.U(hw + 79), 0, green, 32);
      } else if (g.InPitAccess(mid)) {
        Band(grass, s0, s1, g.U(hw + 25), g.U(hw + 31), 0, green, 32);
        Band(paved, s0, s1, g.U(hw + 31), g.U(hw + 56), 0, asphalt, 32);
        Band(grass, s0, s1, g.U(hw + 56), g.U(hw + 79), 0, green, 32);
      } else {
        Band(grass, s0, s1, g.U(hw + 25), g.U(hw + 79), 0, green, 32);
      }
    }
  }
  // Each stall's box painted on the pit road: a line between neighbours from
  // the near lane's edge to the service strip, and the lane's edge line.
  void StallLines(double a, double b, MeshB& lines) {
    const double hw = g.halfW;
    const u32 white = Rgba(255, 255, 255, 255);
    for (int k = 0; k <= 44; ++k) {
      const double sb = g.Wrap(g.zoneStart + p.stallPitch * k);
      if (sb < a || sb >= b) continue;
      Band(lines, sb - 0.3, sb + 0.3, g.U(hw + 56), g.U(hw + kPitPavedTo), 0.05, white, 16);
    }
    const int steps = std::max(1, int(std::ceil((b - a) / g.ds - 1e-9)));
    for (int i = 0; i < steps; ++i) {
      const double s0 = a + (b - a) * i / steps, s1 = a + (b - a) * (i + 1) / steps;
      if (g.InStallZone((s0 + s1) / 2)) Band(lines, s0, s1, g.U(hw + 55.75), g.U(hw + 56.25), 0.05, white, 16);
    }
  }

  void StaticGeometry() {
    const double hw = g.halfW;
    const double uOutWall = g.U(-(hw + 4)), uInWall = g.U(hw + 79);
    for (int gi = 0; gi < groups; ++gi) {
      const double a = gi * kGroupSlices * g.ds, b = std::min(g.L, (gi + 1) * kGroupSlices * g.ds);
      const double mid = (a + b) / 2;
      // Surfaces: the racing surface, the aprons and the infield.
      MeshB road, apron, grass, infield;
      Band(road, a, b, g.U(-hw), g.U(hw), 0, Rgba(255, 255, 255, 255), 64);
      Band(apron, a, b, g.U(hw), g.U(hw + 25), 0, Rgba(220, 220, 220, 255), 64);
      Band(apron, a, b, g.U(-(hw + 4)), g.U(-hw), 0, Rgba(220, 220, 220, 255), 64);
      MeshB pitRoad;
      PitRoadAndGrass(a, b, pitRoad, grass);
      const bool overlapped = g.NearCrossing(mid);
      AddStatic(std::move(road), 0, (gi % 2) ? kMpDvbtBf : kMpDvbt, gi, 0xF);
      AddStatic(std::move(apron), 0, kMpVbtBf, gi, 0xF);
      AddStatic(std::move(pitRoad), 0, kMpVbtBf, gi, 0xF);
      AddStatic(std::move(grass), 0, overlapped ? k1pLbt : k1pVbt, gi, 0x7);
      (void)infield;
      // Painted lines at both curbs.
      MeshB lines;
      Band(lines, a, b, g.U(-hw), g.U(-hw + 1.5), 0.05, Rgba(255, 255, 255, 255), 16);
      Band(lines, a, b, g.U(hw - 1.5), g.U(hw), 0.05, Rgba(255, 240, 60, 255), 16);
      StallLines(a, b, lines);
      AddStatic(std::move(lines), 1, k1pBt, gi, 0x7);
      // Walls.
      MeshB walls, tops;
      Strip(walls, a, b, uOutWall, -1, 4, +1, Rgba(255, 255, 255, 255));
      Strip(walls, a, b, uInWall, -1, 4, -1, Rgba(255, 255, 255, 255));
      Band(tops, a, b, uOutWall, g.U(-(hw + 5)), 4, Rgba(200, 200, 200, 255), 32);
      AddStatic(std::move(walls), 2, kMpLbt, gi, 0xF);
      AddStatic(std::move(tops), 2, kFlLbt, gi, 0x3);
      // Cut-out catch fence above the outer wall.
      MeshB fence;
      Strip(fence, a, b, uOutWall, 4, 16, +1, Rgba(255, 255, 255, 255));
      AddStatic(std::move(fence), 6, k1pVbtBf, gi, 0x3);
      // Stands with their crowd and press-box glass along the front stretch.
      if (std::fabs(g.Delta(mid, 0)) < 700) {
        MeshB stand, crowd, glass;
        const double u0 = g.U(-(hw + 12)), u1 = g.U(-(hw + 72));
        Band(stand, a, b, u0, u1, 0, Rgba(255, 255, 255, 255), 32);
        for (MeshB* mb : {&crowd}) {
          const int steps = std::max(1, int(std::ceil((b - a) / g.ds)));
          u16 pl = 0, ph = 0;
          for (int i = 0; i <= steps; ++i) {
            const double s = a + (b - a) * i / steps;
            const V3 lo = g.Point(s, u0) + V3{0, 0, 2}, hi = g.Point(s, u1) + V3{0, 0, 40};
            const V3 n = Unit(V3{0, 0, 1} + g.Right(s) * (g.si * 0.7));
            const u16 vl = mb->Vert(lo, n, Rgba(255, 255, 255, 255), s / 40, 0);
            const u16 vh = mb->Vert(hi, n, Rgba(255, 255, 255, 255), s / 40, 4);
            if (i) mb->Quad(pl, vl, ph, vh);
            pl = vl, ph = vh;
          }
        }
        Strip(glass, a, b, u1, 42, 54, +1, Rgba(255, 255, 255, 160));
        AddStatic(std::move(stand), 3, kMpSbt, gi, 0xF);
        AddStatic(std::move(crowd), 5, kMpBt, gi, 0x7);
        AddStatic(std::move(glass), 7, kMpEbt, gi, 0x3);
      }
      // Garages in the infield behind the stalls.
      if (g.InStallZone(mid)) {
        MeshB garage, roof;
        Strip(garage, a, b, g.U(hw + kGarageFront), 0, 14, -1, Rgba(255, 255, 255, 255));
        Band(roof, a, b, g.U(hw + kGarageFront), g.U(hw + kGarageFront + 4), 14, Rgba(160, 60, 60, 255), 32);
        AddStatic(std::move(garage), 3, k1pLbt, gi, 0xF);
        AddStatic(std::move(roof), 3, kFlBt, gi, 0x7);
      }
      // The road course's bridge: girder sides under the upper deck.
      if (g.OnDeck(mid)) {
        MeshB girders, rails;
        Strip(girders, a, b, g.U(-hw - 2), -8, 0, +1, Rgba(255, 255, 255, 255));
        Strip(girders, a, b, g.U(hw + 2), -8, 0, -1, Rgba(255, 255, 255, 255));
        Strip(rails, a, b, g.U(-hw - 2), 0, 3, +1, Rgba(255, 255, 255, 255));
        AddStatic(std::move(girders), 4, kMpDbt, gi, 0xF);
        AddStatic(std::move(rails), 4, kMpDlbt, gi, 0x7);
      }
    }
  }

  // ---- [SECTION] instances and regions ----------------------------------------------------
  void Props() {
    const double hw = g.halfW;
    auto fadePiece = [&](MeshB&& mesh, u32 node, s16 mat, u16 nearD, u16 farD) {
      const u32 pc = AddPiece(std::move(mesh), node, mat);
      pieces[pc].fade = true;
      pieces[pc].fadeNF = {nearD, farD};
      return pc;
    };
    const u32 pole = fadePiece(BoxMesh(0.6, 0.6, 40, Rgba(200, 200, 200, 255)), 2, kFlVbt, 900, 1400);
    const u32 post = fadePiece(BoxMesh(0.25, 0.25, 16, Rgba(150, 150, 150, 255)), 2, kMpDsbt, 200, 320);
    const u32 seat = fadePiece(BoxMesh(9.5, 0.8, 1.5, Rgba(40, 60, 160, 255)), 3, k1pBtc, 250, 450);
    const u32 pitBox = fadePiece(BoxMesh(2.0, 1.5, 4.0, Rgba(220, 40, 40, 255)), 3, kMpVbt, 350, 600);
    const u32 tyres = fadePiece(BoxMesh(1.2, 1.2, 3.0, Rgba(30, 30, 30, 255)), 3, kMpDvbtBf, 300, 500);
    const u32 banner = fadePiece(BoardMesh(4.0, 0.15, 1.0, 3.0, Rgba(240, 240, 240, 255)), 3, kMpBt, 350, 600);
    const u32 fuel = fadePiece(BoxMesh(0.8, 0.8, 2.5, Rgba(220, 200, 40, 255)), 3, kMpBt, 300, 500);
    const double uFence = g.U(-(hw + 4.5));
    for (double s = 20; s < g.L - 10; s += 80)
      insts.push_back({post, g.Point(s, uFence), 0, GroupOf(s), 0x1, -1});
    for (double s = 100; s < g.L - 50; s += 200)
      insts.push_back({pole, g.Point(s, g.U(-(hw + 6))), 0, GroupOf(s), 0x7, -1});
    // Seats in rows up the stands.
    for (double s = -640; s < 640; s += 40) {
      const double st = g.Wrap(s);
      if (std::fabs(g.Delta(st, 0)) >= 700) continue;
      for (int row = 0; row < 4; ++row) {
        const double u = g.U(-(hw + 16 + row * 13));
        V3 at = g.Point(st, u);
        at.z += 3 + row * 9 + rng.Unit() * 0.2;
        insts.push_back({seat, at, std::atan2(g.Tangent(st).y, g.Tangent(st).x), GroupOf(st), 0x1, -1});
      }
    }
    // Pit props of stalls 0..42: four groups, id = group x 43 + stall: the
    // team banner, then the three boxes painted in the team's colours.
    const u32 kinds[4] = {banner, pitBox, tyres, fuel};
    const double offs[4][2] = {{0, kStallBanner}, {-6, kStallProps}, {5, kStallProps}, {9, kStallProps}};
    for (int gset = 0; gset < 4; ++gset)
      for (int stall = 0; stall < 43; ++stall) {
        const double s = g.StallStation(stall) + offs[gset][0];
        const double u = g.StallU() + g.si * offs[gset][1];
        const V3 t = g.Tangent(s);
        insts.push_back({kinds[gset], g.Point(s, u), std::atan2(t.y, t.x), GroupOf(s), 0x3, gset * 43 + stall});
      }
  }

  bool Assemble(std::string* error) {
    m = tmodel::Model{};
    m.FileId = kFileId;
    m.Info = p.name;
    for (u32 i = 0; i < kRenderMaterialCount; ++i)
      m.Materials.push_back({std::string("trk_") + kCodes[i], std::string("trackshaders/") + kCodes[i], TexturesOf(s16(i)), {}});
    // Geometries in piece order; each keeps its own channels and extent.
    for (const Piece& pc : pieces) {
      tmodel::Geometry geo;
      tmodel::Channel pos{9, 1, 4, 0, pc.mesh.pos, 0}, nrm{10, 0, 4, 0, pc.mesh.nrm, 0};
      tmodel::Channel clr{11, 1, 5, 0, pc.mesh.clr, 0}, tex{13, 1, 4, 0, pc.mesh.uv, 0};
      geo.Channels = {pos, nrm, clr, tex};
      // The remap shaders take blue and alpha from colour 1 (its red and
      // green): without it the surface draws with alpha 0, unseen.
      if (IsRemap(pc.material)) geo.Channels.insert(geo.Channels.begin() + 3, tmodel::Channel{12, 1, 5, 0, Colour1(pc.mesh.clr), 0});
      geo.Corners = pc.mesh.corners;
      geo.Material = pc.material;
      geo.Extent = s16(m.Extents.size());
      geo.Flags = pc.fade ? 0x20 : 0;
      m.Extents.push_back(BoundsOf(pc.mesh.pos));
      m.Fades.push_back(pc.fadeNF);
      m.Geoms.push_back(std::move(geo));
    }
    // Swap groups: nodes 0-7, one state each.
    static const char* const kNodes[8] = {"surface", "overlay", "objects", "objects2", "objoverlay", "alpha", "cutout", "glass"};
    for (u32 n = 0; n < 8; ++n) {
      tmodel::SwapNode sn{kNodes[n], {{"on", {}}}};
      for (u32 i = 0; i < pieces.size(); ++i)
        if (pieces[i].node == n) sn.States[0].Geoms.push_back(u16(i));
      m.Swaps.push_back(std::move(sn));
    }
    // Texture transforms, one per texture of the library, in its order.
    const char* const kTex[] = {"Asphalt", "Grass", "Paint", "Wall", "Fence", "Crowd", "Concrete", "Glass"};
    for (const char* t : kTex) {
      tmodel::TexXform x;
      x.Name = std::string("Static/") + t;
      x.MipBias = std::string(t) == "Asphalt" ? -256 : 0;
      x.MaxAniso = std::string(t) == "Asphalt" ? 2 : 0;
      m.TexXforms.push_back(x);
    }
    for (u32 i = 0; i < kFenceShadowTextures; ++i) m.TexXforms.push_back({"Static/FenceShadow_" + std::to_string(i)});
    std::vector<u8> text;
    if (!texfile::BuildMaterialFile(TrackTextures(p, rng, kFenceShadowTextures), {}, &text, error)) return false;
    m.Texture = std::move(text);
    // Lights: ambient, the sun, a fill light; the night track is darker and bluer.
    const bool night = p.night;
    m.Lights.push_back({0, "ambient", night ? tmodel::Vec4{0.25f, 0.25f, 0.35f, 1} : tmodel::Vec4{0.45f, 0.45f, 0.5f, 1}});
    tmodel::Light sun{1, "sun", night ? tmodel::Vec4{0.6f, 0.6f, 0.7f, 1} : tmodel::Vec4{1.1f, 1.05f, 0.9f, 1}};
    // Directions point towards the light: the game turns them into view space
    // and hands their opposite to the hardware as the way the light shines.
    sun.Direction = {0.4f, 0.8f, -0.3f};
    m.Lights.push_back(sun);
    tmodel::Light fill{2, "fill", {0.3f, 0.3f, 0.35f, 1}};
    fill.Direction = {-0.5f, 0.5f, 0.5f};
    m.Lights.push_back(fill);

    // Instances sorted by piece; bone 0 is the identity the static pieces share.
    m.HasInstances = true;
    std::vector<std::vector<u32>> byPiece(pieces.size());
    for (u32 i = 0; i < insts.size(); ++i) byPiece[insts[i].piece].push_back(i);
    tmodel::Instances& in = m.Inst;
    in.Placements.Bones.push_back({"identity"});
    std::vector<s32> defOfInst(insts.size());
    for (u32 pc = 0; pc < pieces.size(); ++pc) {
      const u16 begin = u16(in.Defs.size());
      for (u32 i : byPiece[pc]) {
        const Inst& it = insts[i];
        s32 bone = 0;
        if (it.pos.x != 0 || it.pos.y != 0 || it.pos.z != 0 || it.yaw != 0) {
          tmodel::Bone b;
          b.Name = "i" + std::to_string(i);
          b.Pos = M(it.pos);
          // About the model's up axis (y); one unit is 1/65536 of a turn.
          const double turns = it.yaw / (2 * kPi);
          b.Angles = {0, s16(std::lround(turns * 65536.0) & 0xFFFF), 0};
          bone = s32(in.Placements.Bones.size());
          in.Placements.Bones.push_back(b);
        }
        defOfInst[i] = s32(in.Defs.size());
        in.Defs.push_back({bone, s32(pc)});
      }
      in.Nodes.push_back({begin, u16(in.Defs.size())});
    }
    if (in.Defs.size() > 32767) {
      if (error) *error = "too many instances";
      return false;
    }
    // Ids: the pit props first (group x 43 + stall), none for the prop
    // groups the track does not have (the switches address ten), then every
    // other instance.
    in.Ids.assign(kRenderPropIdSpan, -1);
    for (u32 i = 0; i < insts.size(); ++i)
      if (insts[i].propId >= 0) in.Ids[insts[i].propId] = s16(defOfInst[i]);
    for (u32 i = 0; i < insts.size(); ++i)
      if (insts[i].propId < 0) in.Ids.push_back(s16(defOfInst[i]));
    for (u32 id = 0; id < kRenderPropIds; ++id)
      if (in.Ids[id] < 0) {
        if (error) *error = "a pit prop id has no instance";
        return false;
      }

    // Regions: the root holds one child per slice group; each child one
    // detail record with four levels.
    tmodel::Region root;
    std::vector<tmodel::Region> children(groups);
    std::vector<tmodel::Lod> lods(groups);
    std::vector<bool> seen(groups, false);
    for (u32 i = 0; i < insts.size(); ++i) {
      const Inst& it = insts[i];
      const u32 pc = it.piece;
      tmodel::Box box = m.Extents[pc];
      const tmodel::Vec3 o = M(it.pos);
      // A placed piece's box: its extent turned about up, as a circle's square.
      if (it.pos.x != 0 || it.pos.y != 0 || it.pos.z != 0 || it.yaw != 0) {
        const f32 r = std::max({std::fabs(box.Min[0]), std::fabs(box.Max[0]), std::fabs(box.Min[2]), std::fabs(box.Max[2])});
        box.Min = {o[0] - r, o[1] + box.Min[1], o[2] - r, 1};
        box.Max = {o[0] + r, o[1] + box.Max[1], o[2] + r, 1};
      }
      const int gi = it.group;
      if (!seen[gi]) {
        lods[gi].Bounds = box;
        seen[gi] = true;
      } else {
        Grow(&lods[gi].Bounds, box);
      }
      const s16 within = s16(defOfInst[i] - in.Nodes[pc][0]);
      for (int l = 0; l < 4; ++l)
        if (it.levels & (1 << l)) lods[gi].Refs[l].push_back({s16(pc), within});
    }
    bool rootSeen = false;
    for (int gi = 0; gi < groups; ++gi) {
      if (!seen[gi]) continue;
      children[gi].Bounds = lods[gi].Bounds;
      children[gi].Junctions.push_back({s16(gi), s16(gi)});
      if (!rootSeen) root.Bounds = lods[gi].Bounds, rootSeen = true;
      else Grow(&root.Bounds, lods[gi].Bounds);
      root.Junctions.push_back({s16(gi + 1), -1});
    }
    m.Regions.push_back(root);
    for (auto& c : children) m.Regions.push_back(c);
    m.Lods = std::move(lods);
    return true;
  }
};

}  // namespace

// ---- [SECTION] lamps ------------------------------------------------------------------------
namespace {
PtkLight_t Lamp(u32 kind, V3 pos, double yawDeg, double pitchDeg, const f32 color[4], f32 size72, f32 size76) {
  PtkLight_t l{};
  auto put = [&](u32 w, f32 v) { std::memcpy(&l.word[w], &v, 4); };
  l.word[0] = kind;
  for (u32 k = 0; k < 4; ++k) put(1 + k, color[k]);
  put(18, size72);
  put(19, size76);
  put(20, F(pos.x));
  put(21, F(pos.y));
  put(22, F(pos.z));
  put(23, F(pitchDeg));
  put(24, 0.0f);
  put(25, F(yawDeg));
  return l;
}
}  // namespace

void AddLamps(const Params& p, ptrack_t* m) {
  const Geometry g(p);
  const double uWall = g.U(-(g.halfW + 6));
  auto inward = [&](double s) {
    const V3 n = g.Right(s) * g.si;  // toward the infield
    return std::atan2(n.y, n.x) * 180.0 / kPi;
  };
  const f32 amber[4] = {0.9f, 0.6f, 0.0f, 1.0f}, white[4] = {1.0f, 0.95f, 0.85f, 1.0f};
  m->lights.clear();
  // Caution lights at the quarter points, start lights over the line.
  for (int q = 0; q < 4; ++q) {
    const double s = g.L * (q + 0.5) / 4;
    m->lights.push_back(Lamp(TRACKLAMP_KIND_CAUTION, g.Point(s, uWall) + V3{0, 0, 20}, inward(s), -10, amber, 0, 0));
  }
  m->lights.push_back(Lamp(TRACKLAMP_KIND_RED, g.Point(20, uWall) + V3{0, 0, 24}, inward(20), 0, amber, 0, 0));
  m->lights.push_back(Lamp(TRACKLAMP_KIND_GREEN, g.Point(20, uWall) + V3{0, 0, 22}, inward(20), 0, amber, 0, 0));
  // Lamps on the light poles: plain by day, volumetric beams at night.
  for (double s = 100; s < g.L - 50; s += 400) {
    const V3 at = g.Point(s, g.U(-(g.halfW + 6))) + V3{0, 0, 40};
    if (p.night) m->lights.push_back(Lamp(TRACKLAMP_KIND_PLAIN, at, inward(s), -35, white, 6.0f, 60.0f));
    else m->lights.push_back(Lamp(TRACKLAMP_KIND_PLAIN, at, inward(s), -35, white, 0, 0));
  }
  m->numLights = u32(m->lights.size());
}

void AddGlowsAndCrowd(const Params& p, ptrack_t* m) {
  const Geometry g(p);
  m->glows.clear();
  m->crowd.clear();
  // Night tracks: a row of four lamp heads atop each light pole.
  if (p.night) {
    for (double s = 100; s < g.L - 50; s += 400)
      for (int k = 0; k < 4; ++k) {
        const V3 at = g.Point(s + (k - 1.5) * 3.0, g.U(-(g.halfW + 6))) + V3{0, 0, 44};
        m->glows.push_back({F(at.x), F(at.y), F(at.z)});
      }
  }
  // The grandstands' seating, one area per stretch of stands (the stands
  // stand along the front stretch, as the drawn model has them).
  const int groups = (g.slices + kGroupSlices - 1) / kGroupSlices;
  const double hw = g.halfW, u0 = g.U(-(hw + 12)), u1 = g.U(-(hw + 72));
  for (int gi = 0; gi < groups; ++gi) {
    const double a = gi * kGroupSlices * g.ds, b = std::min(g.L, (gi + 1) * kGroupSlices * g.ds);
    if (std::fabs(g.Delta((a + b) / 2, 0)) >= 700) continue;
    const V3 c[4] = {g.Point(a, u0) + V3{0, 0, 2}, g.Point(b, u0) + V3{0, 0, 2}, g.Point(a, u1) + V3{0, 0, 40},
                     g.Point(b, u1) + V3{0, 0, 40}};
    PtkCrowdQuad_t q;
    for (int k = 0; k < 4; ++k) q.corner[k] = {F(c[k].x), F(c[k].y), F(c[k].z)};
    m->crowd.push_back(q);
  }
  m->numCrowd = u32(m->crowd.size());
}

// ---- [SECTION] track objects ------------------------------------------------------------------
void AddTrackObjects(const Params& p, ptrack_t* m) {
  m->objects.clear();
  // The ovals have scoring towers in the infield past the line, facing the
  // track, each crowned by a turning top; the road course has none.
  if (p.shape != Shape::FigureEight) {
    const Geometry g(p);
    const int towers = p.night ? 1 : 2;
    for (int i = 0; i < towers; ++i) {
      const double s = i == 0 ? 300.0 : g.L * 0.5 + 300.0;
      const V3 at = g.Point(s, g.U(g.halfW + 90));
      const V3 out = g.Right(s) * -g.si;  // from the infield toward the track
      const double yaw = std::atan2(out.x, -out.y) * 180.0 / kPi;
      m->objects.push_back({kTrackObjScoringTower, {F(at.x), F(at.y), F(at.z)}, {0.0f, 0.0f, F(yaw)}, 0.0f});
      m->objects.push_back({kTrackObjTowerTop, {F(at.x), F(at.y), F(at.z + 300.0)}, {0.0f, 0.0f, F(yaw)}, 1.5f});
    }
  }
  m->numObjects = u32(m->objects.size());
}

// ---- [SECTION] shadow chunk -----------------------------------------------------------------
namespace {

struct ChunkWriter {
  std::vector<u8> out;
  void U8(u8 v) { out.push_back(v); }
  void U16(u16 v) {
    out.push_back(u8(v >> 8));
    out.push_back(u8(v));
  }
  void U32(u32 v) {
    for (int i = 3; i >= 0; --i) out.push_back(u8(v >> (8 * i)));
  }
  void F32(f32 f) {
    u32 v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void Pad4() {
    while (out.size() % 4) out.push_back(0);
  }
  void Set32(size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) out[at + i] = u8(v >> (8 * (3 - i)));
  }
};

// Arc length of a quadratic segment from 0 to t, by steps.
double ArcLen(const V3* cv, double t) {
  const int n = 64;
  double len = 0;
  V3 prev = cv[0];
  for (int i = 1; i <= n; ++i) {
    const double u = t * i / n, a = (1 - u) * (1 - u), b = 2 * u * (1 - u), c = u * u;
    const V3 p = cv[0] * a + cv[1] * b + cv[2] * c;
    len += Len(p - prev);
    prev = p;
  }
  return len;
}

}  // namespace

std::vector<ShadowLayout> ShadowPlan(const Params& p, std::vector<ShadowQuadPlan>* quadsOut) {
  const Geometry g(p);
  std::vector<ShadowLayout> curves;
  // Fence curves along the outer wall: eight per lap, two slices a segment.
  const int nCurves = 8;
  const double uFence = g.U(-(g.halfW + 4));
  for (int c = 0; c < nCurves; ++c) {
    ShadowLayout cd;
    cd.s0 = g.L * c / nCurves;
    cd.s1 = g.L * (c + 1) / nCurves;
    const int segs = std::max(1, int(std::ceil((cd.s1 - cd.s0) / (2 * g.ds))));
    for (int k = 0; k <= 2 * segs; ++k) {
      V3 pt = g.Point(cd.s0 + (cd.s1 - cd.s0) * k / (2 * segs), uFence);
      cd.cvs.push_back(pt);
    }
    curves.push_back(std::move(cd));
  }
  if (quadsOut) {
    quadsOut->clear();
    // Pit roof over the stall boxes, one quad per four stalls.
    for (int st = 0; st < 44; st += 4) {
      const double a = g.StallStation(std::min(st + 3, 43)) - p.stallPitch / 2, b = g.StallStation(st) + p.stallPitch / 2;
      quadsOut->push_back({std::min(a, b), std::max(a, b), g.StallU() - g.si * 10, g.StallU() + g.si * 10, 0});
    }
    // Under the bridge, on the lower road.
    if (g.crossLow >= 0) {
      const double w = 30;
      quadsOut->push_back({g.crossLow - w, g.crossLow, g.U(-g.halfW - 4), g.U(g.halfW + 4), 1});
      quadsOut->push_back({g.crossLow, g.crossLow + w, g.U(-g.halfW - 4), g.U(g.halfW + 4), 1});
    }
  }
  return curves;
}

void AddShadowChunk(const Params& p, ptrack_t* m) {
  const Geometry g(p);
  std::vector<ShadowQuadPlan> quads;
  const std::vector<ShadowLayout> curves = ShadowPlan(p, &quads);
  const int N = int(m->slices.size());
  // Slices name the curves and quads that overlap them.
  for (int k = 0; k < N; ++k) {
    PtkSlice_t& s = m->slices[k];
    const double a = k * g.ds, b = (k + 1) * g.ds;
    s.shadowCurve = -1, s.numShadowCurves = 0;
    for (size_t c = 0; c < curves.size(); ++c)
      if (curves[c].s0 < b && curves[c].s1 > a) {
        if (s.shadowCurve < 0) s.shadowCurve = s8(c);
        ++s.numShadowCurves;
      }
    s.shadowQuad = -1, s.numShadowQuads = 0;
    for (size_t q = 0; q < quads.size(); ++q) {
      const double mid = (quads[q].s0 + quads[q].s1) / 2, half = (quads[q].s1 - quads[q].s0) / 2;
      if (std::fabs(g.Delta((a + b) / 2, mid)) < half + g.ds / 2 + 1) {
        if (s.shadowQuad < 0) s.shadowQuad = s8(q);
        ++s.numShadowQuads;
      }
    }
  }
  // The chunk behind the arrays: find where the arrays end first.
  m->shadowOffset = 0;
  m->tail.clear();
  const u32 base = u32(PtkSerialiseBlob(*m).size());
  ChunkWriter w;
  w.U8(u8(curves.size()));
  w.U8(kFenceShadowTextures);
  w.U8(u8(quads.size()));
  w.U8(kShadowQuadTextures);
  for (int i = 0; i < 7; ++i) w.U32(0);
  auto mark = [&](int word) { w.Set32(4 + 4 * word, base + u32(w.out.size())); };
  mark(0);
  u32 cv = 0, seg = 0;
  for (const ShadowLayout& c : curves) {
    const u32 segs = u32(c.cvs.size() / 2);
    w.U16(u16(cv));
    w.U16(u16(4 * seg));
    w.U16(u16(3 * seg));
    w.U16(u16(seg));
    w.U8(p.clockwise ? 0 : 1);  // normal toward the track
    w.U8(u8(segs));
    w.U8(u8(c.cvs.size()));
    w.U8(0);
    w.U16(u16(s16(std::lround(c.s0 / g.L * 32768.0))));
    w.U16(u16(s16(std::min(32767L, std::lround(c.s1 / g.L * 32768.0)))));
    cv += u32(c.cvs.size());
    seg += segs;
  }
  mark(1);
  for (const ShadowLayout& c : curves)
    for (const V3& v : c.cvs) w.F32(F(v.x)), w.F32(F(v.y)), w.F32(F(v.z));
  std::vector<f32> cum, poly;
  mark(2);
  for (const ShadowLayout& c : curves) {
    double run = 0;
    for (size_t k = 0; k + 2 < c.cvs.size(); k += 2) {
      const V3* p3 = &c.cvs[k];
      const double l1 = ArcLen(p3, 1.0 / 3), l2 = ArcLen(p3, 2.0 / 3), l3 = ArcLen(p3, 1.0);
      // a3 t^3 + a2 t^2 + a1 t through the three samples.
      const double A[3][4] = {{1.0 / 27, 1.0 / 9, 1.0 / 3, l1}, {8.0 / 27, 4.0 / 9, 2.0 / 3, l2}, {1, 1, 1, l3}};
      double M3[3][4];
      std::memcpy(M3, A, sizeof M3);
      for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) {
          const double f = M3[j][i] / M3[i][i];
          for (int k2 = i; k2 < 4; ++k2) M3[j][k2] -= f * M3[i][k2];
        }
      double x[3];
      for (int i = 2; i >= 0; --i) {
        double v = M3[i][3];
        for (int j = i + 1; j < 3; ++j) v -= M3[i][j] * x[j];
        x[i] = v / M3[i][i];
      }
      for (int q = 0; q < 3; ++q) w.F32(F(p3[q].x)), w.F32(F(p3[q].y)), w.F32(F(p3[q].z)), w.F32(0);
      w.F32(F(x[0])), w.F32(F(x[1])), w.F32(F(x[2])), w.F32(F(l3));
      run += l3;
      cum.push_back(F(run));
      poly.insert(poly.end(), {F(x[0]), F(x[1]), F(x[2])});
    }
  }
  mark(3);
  for (f32 v : cum) w.F32(v);
  mark(4);
  for (f32 v : poly) w.F32(v);
  mark(5);
  for (const ShadowQuadPlan& q : quads) {
    // u along travel over the quad's length, v across it over its width.
    const double mid = (q.s0 + q.s1) / 2;
    const V3 t = g.Tangent(mid), r = g.Right(mid);
    const V3 o = g.Point(q.s0, std::min(q.u0, q.u1));
    const double len = q.s1 - q.s0, wid = std::fabs(q.u1 - q.u0);
    const V3 oRight = o + r * 0.0;
    const V3 origin = {oRight.x, oRight.y, 0};
    w.F32(F(t.x / len)), w.F32(F(t.y / len));
    w.F32(1.0f), w.F32(0.0f);
    w.F32(F(r.x / wid)), w.F32(F(r.y / wid));
    w.F32(0), w.F32(0);
    w.F32(F(origin.x)), w.F32(F(origin.y));
    w.F32(0), w.F32(0);
    w.U8(q.texture);
    w.U8(0);
    w.U8(1);  // filtered
    w.U8(0);
  }
  mark(6);
  for (u32 i = 0; i < kShadowQuadTextures; ++i) {
    char name[16] = {};
    std::snprintf(name, sizeof name, "%s", i == 0 ? "PitRoof" : "Bridge");
    w.out.insert(w.out.end(), name, name + 16);
  }
  w.Pad4();
  m->shadowOffset = base;
  m->tail = std::move(w.out);
}

// ---- [SECTION] shadow texture file ----------------------------------------------------------
bool BuildShadowEntry(const Params&, std::vector<u8>* out, std::string* error) {
  std::vector<texfile::Texture> t;
  t.push_back(SplitTex("PitRoof", Fill(32, 32, [](u32 x, u32 y) { return Rgba(0, 0, 0, (x % 8 < 6 && y % 16 < 14) ? 170 : 90); })));
  t.push_back(SplitTex("Bridge", Fill(32, 32, [](u32, u32 y) { return Rgba(0, 0, 0, 120 + y * 3); })));
  tmodel::Model m;
  m.FileId = kFileId;
  m.HasGeometry = false;
  if (!texfile::BuildMaterialFile(t, {}, &m.Texture, error)) return false;
  return tmodel::Build(m, out, error);
}

bool BuildEmptyShadowEntry(std::vector<u8>* out, std::string* error) {
  texfile::Texture t = SplitTex("EMPTYSHADOW", Fill(8, 8, [](u32, u32) { return Rgba(0, 0, 0, 0); }));
  return texfile::BuildMaterialFile({t}, {}, out, error);
}

// ---- render entry ---------------------------------------------------------------------------
bool BuildRenderModel(const Params& p, tmodel::Model* out, std::string* error) {
  const Geometry g(p);
  Builder b(p, g);
  b.groups = (g.slices + kGroupSlices - 1) / kGroupSlices;
  b.StaticGeometry();
  b.Props();
  if (!b.Assemble(error)) return false;
  *out = std::move(b.m);
  return true;
}

bool BuildRenderEntry(const Params& p, std::vector<u8>* out, std::string* error) {
  tmodel::Model m;
  if (!BuildRenderModel(p, &m, error)) return false;
  return tmodel::Build(m, out, error);
}

// ---- [SECTION] self-check ---------------------------------------------------------------------
namespace {
std::string Say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Say(const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}
bool Inside(const tmodel::Box& outer, const tmodel::Box& inner, f32 slack) {
  for (int k = 0; k < 3; ++k)
    if (inner.Min[k] < outer.Min[k] - slack || inner.Max[k] > outer.Max[k] + slack) return false;
  return true;
}
}  // namespace

bool RenderSelfCheck(const Track& t, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = t.params.name + ": " + why;
    return false;
  };
  const Params& p = t.params;
  const Geometry g(p);
  // The entry relocates and binds as the loader will bind it.
  if (t.render.size() < 16 || std::memcmp(t.render.data(), "TMdl", 4) != 0) return fail("render entry is not a model");
  gcmptool::SetUp();
  TMModelInit(17);
  u8* img = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(t.render.size()), MEM_FLAG_ALIGN32, 0));
  if (!img) {
    TMModelShutdown();
    return fail("no memory to relocate the render entry");
  }
  std::memcpy(img, t.render.data(), t.render.size());
  auto* h = reinterpret_cast<TMHeader_t*>(img);
  TMModelResRelocate(h, u32(t.render.size()));
  TMModel_T model{};
  TMModelBindModelRes(&model, h);
  tmodel::Model desc;
  std::string why;
  const bool built = BuildRenderModel(p, &desc, &why);
  std::string problem;
  const TMLightChunk_t* lite = static_cast<const TMLightChunk_t*>(TMModelResGetChunk(h, TMChunkId("Lite"), nullptr));
  if (!built) problem = why;
  else if (!model.pGeometry || model.pGeometry->nGeom != desc.Geoms.size()) problem = "geometry did not relocate";
  else if (!model.pInstances || model.pInstances->nGeoms != s32(desc.Geoms.size())) problem = "instances did not relocate";
  else if (!model.pInstanceRegionHeader || model.pInstanceRegionHeader->nRegions != s32(desc.Regions.size()))
    problem = "regions did not relocate";
  else if (!model.pSGHeader || model.pSGHeader->numSGNodes != 8) problem = "the eight draw passes did not relocate";
  else if (!model.pMatDefList || model.pMatDefList->nMaterialDefs != kRenderMaterialCount) problem = "materials did not relocate";
  else if (!lite || lite->nLightDefs != desc.Lights.size()) problem = "lights did not relocate";
  else if (!TMModelResGetChunk(h, TMChunkId("Text"), nullptr)) problem = "no texture library";
  MemFree(img);
  TMModelShutdown();
  if (!problem.empty()) return fail(problem);

  // Region boxes hold their instances' boxes; the root holds every region.
  const tmodel::Instances& in = desc.Inst;
  const f32 slack = 1.0f;
  for (size_t r = 1; r < desc.Regions.size(); ++r) {
    const tmodel::Region& reg = desc.Regions[r];
    if (!Inside(desc.Regions[0].Bounds, reg.Bounds, slack)) return fail(Say("region %zu lies outside the root", r));
    for (const auto& j : reg.Junctions) {
      const tmodel::Lod& lod = desc.Lods[j[1]];
      if (!Inside(reg.Bounds, lod.Bounds, slack)) return fail(Say("region %zu: a detail record lies outside it", r));
      for (const auto& refs : lod.Refs)
        for (const tmodel::RegionRef& ref : refs) {
          const u32 def = in.Nodes[ref.Def][0] + ref.Instance;
          const s32 bone = in.Defs[def].MatrixRef;
          const tmodel::Vec3 o = in.Placements.Bones[bone].Pos;
          const tmodel::Box& e = desc.Extents[ref.Def];
          for (int k = 0; k < 3; ++k) {
            const f32 lo = o[k] + e.Min[k], hi = o[k] + e.Max[k];
            const f32 mid = (lo + hi) / 2;
            if (mid < lod.Bounds.Min[k] - slack || mid > lod.Bounds.Max[k] + slack)
              return fail(Say("region %zu: instance %u lies outside its box", r, def));
          }
        }
    }
  }
  // Pit-prop ids stand at their stalls.
  for (u32 id = 0; id < kRenderPropIds; ++id) {
    const s32 def = in.Ids[id];
    const tmodel::Vec3 o = in.Placements.Bones[in.Defs[def].MatrixRef].Pos;
    const double x = o[0] / kCmPerFt, y = -o[2] / kCmPerFt;
    const double st = g.StallStation(s32(id % 43));
    const V3 stall = g.Point(st, g.StallU());
    if (std::hypot(x - stall.x, y - stall.y) > 20.0) return fail(Say("pit prop %u is not at stall %u", id, id % 43));
    // In the stall's service strip: beyond the crew waiting beside the car
    // (9.8 ft from its centre line), before the garages, within the stall.
    const V3 in = g.Point(st, g.U(g.halfW + 66)), t = g.Tangent(st);
    const double ix = in.x - stall.x, iy = in.y - stall.y, il = std::hypot(ix, iy);
    const double across = ((x - stall.x) * ix + (y - stall.y) * iy) / il;
    const double along = (x - stall.x) * t.x + (y - stall.y) * t.y;
    if (across < 10.0 || across > kGarageFront - 65 || std::fabs(along) > p.stallPitch / 2)
      return fail(Say("pit prop %u stands %.1f ft across and %.1f ft along stall %u, in the car's or the crew's way", id,
                      across, along, id % 43));
  }
  // Shadow quads and curves lie in the slices that name them.
  const ptrack_t* m = PTrack_pHdr;
  if (!m) return fail("no loaded physics model for the shadow check");
  const PtkShadowChunk_t& c = m->shadow;
  for (u32 k = 0; k < m->slices.size(); ++k) {
    const PtkSlice_t& sl = m->slices[k];
    for (u32 i = 0; sl.shadowQuad >= 0 && i < sl.numShadowQuads; ++i) {
      const u32 q = u32(sl.shadowQuad) + i;
      if (q >= c.quads.size()) return fail(Say("slice %u names shadow quad %u past the chunk", k, q));
      const PtkShadowQuad_t& sq = c.quads[q];
      // The quad's corners: origin plus the axes scaled back to lengths.
      const f32 ul = 1.0f / (sq.u.vx * sq.u.vx + sq.u.vy * sq.u.vy), vl = 1.0f / (sq.v.vx * sq.v.vx + sq.v.vy * sq.v.vy);
      f32 mnx = 1e30f, mny = 1e30f, mxx = -1e30f, mxy = -1e30f;
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
          const f32 x = sq.origin.vx + a * sq.u.vx * ul + b * sq.v.vx * vl, y = sq.origin.vy + a * sq.u.vy * ul + b * sq.v.vy * vl;
          mnx = std::min(mnx, x), mxx = std::max(mxx, x), mny = std::min(mny, y), mxy = std::max(mxy, y);
        }
      const f32 pad = f32(g.ds);
      if (mxx < sl.minX - pad || mnx > sl.maxX + pad || mxy < sl.minY - pad || mny > sl.maxY + pad)
        return fail(Say("shadow quad %u lies away from slice %u", q, k));
    }
    if (sl.shadowCurve >= 0) {
      const f32 f = f32((k + 0.5) * g.ds / g.L);
      bool held = false;
      for (u32 i = 0; i < sl.numShadowCurves; ++i) {
        const u32 ci = u32(sl.shadowCurve) + i;
        if (ci >= c.curves.size()) return fail(Say("slice %u names shadow curve %u past the chunk", k, ci));
        const PtkShadowCurve_t& cv = c.curves[ci];
        f32 a = cv.startLap / 32768.0f;
        const f32 b = cv.endLap / 32768.0f;
        if (a >= b) a -= 1.0f;
        if ((f >= a && f <= b) || (f - 1 >= a && f - 1 <= b)) held = true;
        // Its control points run along the slice's side of the track.
        bool near = false;
        for (u32 q = 0; q < cv.numCVs && cv.firstCV + q < c.cvs.size(); ++q) {
          const Vec3_t& pt = c.cvs[cv.firstCV + q];
          const f32 pad = f32(4 * g.ds);
          if (pt.vx >= sl.minX - pad && pt.vx <= sl.maxX + pad && pt.vy >= sl.minY - pad && pt.vy <= sl.maxY + pad) near = true;
        }
        if (!near) return fail(Say("shadow curve %u lies away from slice %u", ci, k));
      }
      if (!held) return fail(Say("no shadow curve slice %u names covers it", k));
    }
  }
  return true;
}

}  // namespace trackgen
