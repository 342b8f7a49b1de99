// The figure builder: pieces to skinned geometries, clusters and swap nodes.
#include "tmodel/figure.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/gx.h"

namespace tmodel {
namespace {

// Turns a rig, its pieces and their swap variants into a model the writer can store. BuildFigure
// checks the rig and resolves the middle rings in its own copy, then one Builder goes through each
// variant: a piece becomes a Mesh, meshes of one material are merged, and the result becomes a
// Geometry. A vertex carries one cluster number and is stored relative to that cluster's joint at
// rest, so cluster order, vertex numbers and joint positions must agree.
constexpr f32 kTau = 6.28318530718f;
// Build refuses a skinned geometry with more than ten, and DisplayList hands out ten slots, so
// this limit has to move with both.
constexpr u32 kMaxSlots = 10;  // matrices a skinned draw loads

Vec3 Add(Vec3 a, Vec3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 Sub(Vec3 a, Vec3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Mul(Vec3 a, f32 k) { return {a[0] * k, a[1] * k, a[2] * k}; }
f32 Dot(Vec3 a, Vec3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
// A zero vector has no direction and comes back as straight up, so coincident ring centres still
// give a usable axis and no division by zero.
Vec3 Unit(Vec3 a) {
  const f32 l = std::sqrt(Dot(a, a));
  return l > 0 ? Mul(a, 1.0f / l) : Vec3{0, 1, 0};
}

// Cluster 0 is the object's root; joint j has cluster 1 + j, and a joint with
// a parent its half-turned cluster after all the full ones.
struct Clusters {
  // With three joints in a chain the list is the root at 0, full clusters at 1 to 3 and half
  // clusters at 4 and 5, so Half ends as -1, 4, 5. Indices have to fit a byte; 64 joints give at
  // most 1 + 64 + 63 = 128.
  std::vector<Cluster> List;
  std::vector<s32> Half;  // per joint, -1 when none
  explicit Clusters(const std::vector<RigJoint>& rig) : Half(rig.size(), -1) {
    List.push_back({0, 0, 4096});
    for (size_t j = 0; j < rig.size(); ++j)
      List.push_back({u8(j), u8(rig[j].Parent < 0 ? 0 : 1 + rig[j].Parent), 4096});
    for (size_t j = 0; j < rig.size(); ++j)
      if (rig[j].Parent >= 0) {
        Half[j] = s32(List.size());
        List.push_back({u8(j), u8(1 + rig[j].Parent), 2048});
      }
  }
  u8 Of(u32 joint, bool half) const { return u8(half && Half[joint] >= 0 ? Half[joint] : s32(1 + joint)); }
};

// A vertex on its way into a geometry: rest position (model space), normal,
// coordinate, colour and cluster.
struct Vtx {
  Vec3 P, N;
  f32 S, T;
  std::array<u8, 4> C;
  u8 Cl;
  Vec3 Origin;  // the cluster's joint at rest: vertices are stored relative to it
};
struct Mesh {
  std::vector<Vtx> V;
  std::vector<u16> Tri;
};

class Builder {
 public:
  // Keeps references to the figure and the error string, so both must outlive the builder and
  // error must not be null; BuildFigure puts in a scratch string first.
  Builder(const Figure& f, std::string* error) : f_(f), err_(*error), cl_(f.Rig), rest_(RestPositions(f.Rig)) {}

  bool Joint(const std::string& name, u32* out) {
    for (u32 j = 0; j < f_.Rig.size(); ++j)
      if (f_.Rig[j].Name == name) return *out = j, true;
    err_ = "no joint named \"" + name + "\"";
    return false;
  }

  bool Tube(const Piece& p, Mesh* m) {
    if (p.Rings.size() < 2) return err_ = "a tube needs two rings", false;
    const u32 sides = std::max<u32>(p.Sides, 3);
    struct R {
      Vec3 C;
      f32 Rad;
      u8 Cl;
      Vec3 O;
    };
    std::vector<R> rings;
    for (const Ring& r : p.Rings) {
      u32 j = 0;
      if (!Joint(r.Joint, &j)) return false;
      rings.push_back({Add(rest_[j], r.At), r.Radius, cl_.Of(j, r.Half), rest_[j]});
    }
    // A frame along the tube: the axis at each ring is the mean of its
    // neighbouring segments; the side vectors follow it without twisting.
    Vec3 prevSide{};
    std::vector<std::array<Vec3, 3>> frames;
    for (size_t i = 0; i < rings.size(); ++i) {
      // At either end the index is held inside the list, so the axis there is the one segment
      // present; with three rings the middle one uses ring 2 minus ring 0.
      const Vec3 a = Unit(Sub(rings[std::min(i + 1, rings.size() - 1)].C, rings[i ? i - 1 : 0].C));
      // The first side is the axis crossed with Y, or with Z when the axis is nearly vertical,
      // since a cross with a near-parallel vector shrinks towards zero. Later sides are the
      // previous one less its part along the new axis.
      Vec3 side = i ? Sub(prevSide, Mul(a, Dot(prevSide, a))) : Cross(a, std::fabs(a[1]) < 0.9f ? Vec3{0, 1, 0} : Vec3{0, 0, 1});
      side = Unit(side);
      prevSide = side;
      frames.push_back({a, side, Cross(a, side)});
    }
    const u16 base = u16(m->V.size());
    for (size_t i = 0; i < rings.size(); ++i) {
      const auto& [a, s, t] = frames[i];
      // One vertex more than there are sides: the last repeats the first position, through k %
      // sides, but has S = 1 where the first has 0, so the texture does not run backwards across
      // the seam.
      for (u32 k = 0; k <= sides; ++k) {
        const f32 ang = kTau * f32(k % sides) / f32(sides);
        const Vec3 n = Add(Mul(s, std::cos(ang)), Mul(t, std::sin(ang)));
        m->V.push_back({Add(rings[i].C, Mul(n, rings[i].Rad)), n, f32(k) / f32(sides), f32(i) / f32(rings.size() - 1),
                        p.Colour, rings[i].Cl, rings[i].O});
      }
    }
    const u32 row = sides + 1;
    for (u32 i = 0; i + 1 < rings.size(); ++i)
      for (u32 k = 0; k < sides; ++k) {
        const u16 a = u16(base + i * row + k), b = u16(a + 1), c = u16(a + row), d = u16(c + 1);
        m->Tri.insert(m->Tri.end(), {a, c, b, b, c, d});
      }
    // Caps: a fan round each end's centre.
    for (int end = 0; end < 2; ++end) {
      const size_t i = end ? rings.size() - 1 : 0;
      const Vec3 n = Mul(frames[i][0], end ? 1.0f : -1.0f);
      const u16 centre = u16(m->V.size());
      m->V.push_back({rings[i].C, n, 0.5f, 0.5f, p.Colour, rings[i].Cl, rings[i].O});
      for (u32 k = 0; k <= sides; ++k) {
        const Vtx& rim = m->V[base + i * row + k];
        // rim points into the vector being grown; the new vertex is built from it before push_back
        // can move the storage, and the next pass fetches it again.
        m->V.push_back({rim.P, n, rim.S, rim.T, p.Colour, rim.Cl, rim.Origin});
      }
      for (u32 k = 0; k < sides; ++k) {
        const u16 a = u16(centre + 1 + k), b = u16(a + 1);
        if (end) m->Tri.insert(m->Tri.end(), {centre, a, b});
        else m->Tri.insert(m->Tri.end(), {centre, b, a});
      }
    }
    return true;
  }

  bool Ball(const Piece& p, Mesh* m) {
    u32 j = 0;
    if (!Joint(p.Joint, &j)) return false;
    const u32 sides = std::max<u32>(p.Sides, 3), bands = std::max<u32>(p.Bands, 2);
    const Vec3 c = Add(rest_[j], p.Centre);
    const u16 base = u16(m->V.size());
    for (u32 b = 0; b <= bands; ++b) {
      const f32 lat = kTau * 0.5f * f32(b) / f32(bands);  // 0 at the top
      for (u32 k = 0; k <= sides; ++k) {
        const f32 lon = kTau * f32(k % sides) / f32(sides);
        const Vec3 u = {std::sin(lat) * std::sin(lon), std::cos(lat), std::sin(lat) * std::cos(lon)};
        // The position multiplies by the radii and the normal divides by them, which keeps it
        // perpendicular to a stretched surface. With radii 2, 1, 1 and u = (0.6, 0.8, 0) the point
        // is (1.2, 0.8, 0) and the normal runs along (0.3, 0.8, 0). No radius may be zero.
        const Vec3 n = Unit({u[0] / p.Size[0], u[1] / p.Size[1], u[2] / p.Size[2]});
        m->V.push_back({Add(c, {u[0] * p.Size[0], u[1] * p.Size[1], u[2] * p.Size[2]}), n, f32(k) / f32(sides),
                        f32(b) / f32(bands), p.Colour, cl_.Of(j, false), rest_[j]});
      }
    }
    const u32 row = sides + 1;
    for (u32 b = 0; b < bands; ++b)
      for (u32 k = 0; k < sides; ++k) {
        // The pole rows hold sides + 1 vertices at practically one point, so one triangle of each
        // quad in the first and last band has no area.
        const u16 a = u16(base + b * row + k), bb = u16(a + 1), cc = u16(a + row), d = u16(cc + 1);
        m->Tri.insert(m->Tri.end(), {a, cc, bb, bb, cc, d});
      }
    return true;
  }

  bool Box(const Piece& p, Mesh* m) {
    u32 j = 0;
    if (!Joint(p.Joint, &j)) return false;
    const Vec3 c = Add(rest_[j], p.Centre);
    for (u32 axis = 0; axis < 3; ++axis)
      for (int sign = -1; sign <= 1; sign += 2) {
        Vec3 n{};
        n[axis] = f32(sign);
        const Vec3 u = axis == 1 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        const Vec3 v = Cross(n, u);
        const u16 base = u16(m->V.size());
        const f32 corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& q : corners) {
          // For the +X face n, u and v are X, Y and Z, so with half sizes 2, 1, 3 the corner (-1,
          // -1) starts at (1, -1, -1) and lands on (2, -1, -3).
          Vec3 at = Add(Mul(n, 1.0f), Add(Mul(u, q[0]), Mul(v, q[1])));
          at = {at[0] * p.Size[0], at[1] * p.Size[1], at[2] * p.Size[2]};
          m->V.push_back({Add(c, at), n, 0.5f + 0.5f * q[0], 0.5f - 0.5f * q[1], p.Colour, cl_.Of(j, false), rest_[j]});
        }
        m->Tri.insert(m->Tri.end(), {base, u16(base + 1), u16(base + 2), base, u16(base + 2), u16(base + 3)});
      }
    return true;
  }

  bool Piece_(const Piece& p, Mesh* m) {
    switch (p.Shape) {
      case Piece::kTube: return Tube(p, m);
      case Piece::kBall: return Ball(p, m);
      case Piece::kBox: return Box(p, m);
    }
    return err_ = "unknown piece", false;
  }

  // Geometries of one variant: one per material, split where a geometry
  // would use more than ten clusters.
  bool Variant(const tmodel::Variant& v, Model* out, std::vector<u16>* geoms) {
    // Materials in order of first use; walking the map would sort them by name and change the
    // geometry numbering.
    std::vector<std::string> order;
    std::map<std::string, std::vector<const Piece*>> byMat;
    for (const Piece& p : v.Pieces) {
      if (!byMat.count(p.Material)) order.push_back(p.Material);
      byMat[p.Material].push_back(&p);
    }
    for (const std::string& mat : order) {
      s16 mi = -1;
      for (size_t i = 0; i < f_.Materials.size(); ++i)
        if (f_.Materials[i].Name == mat) mi = s16(i);
      if (mi < 0) return err_ = "no material named \"" + mat + "\"", false;
      Mesh cur;
      std::set<u8> used;
      auto flush = [&] {
        if (cur.Tri.empty()) return;
        geoms->push_back(u16(out->Geoms.size()));
        out->Geoms.push_back(ToGeometry(cur, mi));
        cur = {};
        used.clear();
      };
      for (const Piece* p : byMat[mat]) {
        Mesh one;
        if (!Piece_(*p, &one)) return false;
        std::set<u8> mine;
        for (const Vtx& x : one.V) mine.insert(x.Cl);
        if (mine.size() > kMaxSlots) return err_ = "a piece rides more than ten clusters", false;
        std::set<u8> both = used;
        both.insert(mine.begin(), mine.end());
        // Pieces are kept whole: with 7 clusters in use and a piece needing 5, sharing 1, the
        // union is 11 and the piece opens a new geometry with only its own 5. Sharing 2 makes 10,
        // which fits.
        if (both.size() > kMaxSlots) flush(), both = mine;
        used = both;
        // Read after the possible flush, which empties cur; an earlier value would shift the
        // piece's indices past its vertices.
        const u16 base = u16(cur.V.size());
        if (cur.V.size() + one.V.size() > 0xFFFF) return err_ = "a geometry has too many vertices", false;
        cur.V.insert(cur.V.end(), one.V.begin(), one.V.end());
        for (u16 t : one.Tri) cur.Tri.push_back(u16(base + t));
      }
      flush();
    }
    return true;
  }

  static Geometry ToGeometry(const Mesh& m, s16 material) {
    Geometry g;
    Channel pos{GX_VA_POS, 1, GX_F32, 0, {}, 0}, nrm{GX_VA_NRM, 0, GX_F32, 0, {}, 0};
    Channel clr{GX_VA_CLR0, 1, GX_RGBA8, 0, {}, 0}, tex{GX_VA_TEX0, 1, GX_F32, 0, {}, 0};
    for (const Vtx& v : m.V) {
      const Vec3 p = Sub(v.P, v.Origin);
      pos.Values.insert(pos.Values.end(), {p[0], p[1], p[2]});
      nrm.Values.insert(nrm.Values.end(), {v.N[0], v.N[1], v.N[2]});
      clr.Values.insert(clr.Values.end(), {f32(v.C[0]), f32(v.C[1]), f32(v.C[2]), f32(v.C[3])});
      tex.Values.insert(tex.Values.end(), {v.S, v.T});
      // One entry per vertex, in step with the channels, since DisplayList uses a corner's number
      // for the matrix and each channel alike.
      g.Matrices.push_back(v.Cl);
    }
    g.Channels = {pos, nrm, clr, tex};
    g.Corners = m.Tri;
    g.Material = material;
    return g;
  }

  const Figure& f_;
  std::string& err_;
  Clusters cl_;
  std::vector<Vec3> rest_;
};

}  // namespace

std::vector<Vec3> RestPositions(const std::vector<RigJoint>& rig) {
  std::vector<Vec3> at(rig.size());
  for (size_t j = 0; j < rig.size(); ++j) {
    const s32 p = rig[j].Parent;
    // One forward pass is enough because a parent's position is final before its children are
    // reached. A joint offset by (0, 3, 0) and its child by (0, 1, 0) rest at (0, 3, 0) and (0, 4,
    // 0).
    at[j] = p >= 0 && size_t(p) < j ? Add(at[p], rig[j].Pos) : rig[j].Pos;
  }
  return at;
}

// Three joints give rings for joint 0, middle, joint 1, middle, joint 2 and then the tip. A single
// joint without a tip gives one ring, which Tube refuses.
Piece Limb(const std::vector<std::string>& joints, const std::vector<f32>& radii, const std::string& material,
           const Vec3* tip, f32 tipRadius) {
  Piece p;
  p.Shape = Piece::kTube;
  p.Material = material;
  for (size_t i = 0; i < joints.size(); ++i) {
    const f32 r = i < radii.size() ? radii[i] : radii.empty() ? 0.1f : radii.back();
    if (i > 0) {
      // Half way along each bone a ring rides that bone alone.
      Ring mid;
      mid.Joint = joints[i - 1];
      mid.Radius = 0.5f * (p.Rings.back().Radius + r);
      mid.Mid = true;
      p.Rings.push_back(mid);
    }
    p.Rings.push_back({joints[i], {}, r, i > 0});
  }
  if (tip) p.Rings.push_back({joints.back(), *tip, tipRadius, false});
  return p;
}

Piece Ball(const std::string& joint, Vec3 centre, Vec3 radii, const std::string& material) {
  Piece p;
  p.Shape = Piece::kBall;
  p.Joint = joint;
  p.Centre = centre;
  p.Size = radii;
  p.Material = material;
  return p;
}

Piece Block(const std::string& joint, Vec3 centre, Vec3 halfSize, const std::string& material) {
  Piece p = Ball(joint, centre, halfSize, material);
  p.Shape = Piece::kBox;
  return p;
}

std::vector<Piece> LowPoly(const std::vector<Piece>& pieces, const std::string& material) {
  std::vector<Piece> out = pieces;
  // Rings, joints and sizes stay as they were, so the coarse pieces ride the same clusters as the
  // full ones.
  for (Piece& p : out) {
    p.Sides = 4;
    p.Bands = 3;
    p.Material = material;
    p.Colour = {255, 255, 255, 255};
  }
  return out;
}

bool BuildFigure(const Figure& f, Model* out, std::string* error) {
  std::string scratch;
  if (!error) error = &scratch;
  if (f.Rig.empty() || f.Rig.size() > 64) return *error = "a rig has 1 to 64 joints", false;
  for (size_t j = 0; j < f.Rig.size(); ++j) {
    if (f.Rig[j].Parent >= s32(j)) return *error = "a joint's parent comes after it", false;
    if (f.Rig[j].Name.empty() || f.Rig[j].Name.size() > 15) return *error = "a joint name of 1-15 characters", false;
  }
  // Written as a negated test so that NaN fails too; the value divides the bone offsets below.
  if (!(f.BoneUnit > 0.0f)) return *error = "the bone unit must be positive", false;
  Figure fig = f;
  // Limb mid rings: half way to the next ring's joint, in the bone's space.
  const std::vector<Vec3> rest = RestPositions(f.Rig);
  for (Node& n : fig.Nodes)
    for (tmodel::Variant& v : n.Variants)
      for (Piece& p : v.Pieces) {
        if (p.Shape != Piece::kTube) continue;
        // The range stops one short because a middle ring is placed from the ring after it. A
        // joint resting at (0, 4, 0) with the next at (0, 3, 0) gives At = (0, -0.5, 0).
        for (size_t i = 1; i + 1 < p.Rings.size(); ++i) {
          Ring& r = p.Rings[i];
          const Ring& next = p.Rings[i + 1];
          if (!r.Mid) continue;
          for (size_t a = 0; a < f.Rig.size(); ++a)
            for (size_t b = 0; b < f.Rig.size(); ++b)
              if (f.Rig[a].Name == r.Joint && f.Rig[b].Name == next.Joint) r.At = Mul(Sub(rest[b], rest[a]), 0.5f);
        }
      }
  // Filled as a local and moved out only at the end, so a failure leaves the caller's model as it
  // was.
  Model m;
  m.Info = f.Info;
  m.Materials = f.Materials;
  m.HasSkeleton = true;
  for (const RigJoint& j : f.Rig) {
    Bone b;
    b.Name = j.Name;
    b.Parent = s16(j.Parent);
    // Only bones are converted; vertices stay in feet. With a unit of 2, an offset of 3 feet is
    // stored as 1.5.
    b.Pos = Mul(j.Pos, 1.0f / f.BoneUnit);
    m.Skel.Bones.push_back(b);
  }
  Builder build(fig, error);
  m.Clusters = build.cl_.List;
  for (const Node& n : fig.Nodes) {
    if (n.Name.size() > 15) return *error = "a node name of at most 15 characters", false;
    SwapNode sn;
    sn.Name = n.Name;
    for (const tmodel::Variant& v : n.Variants) {
      if (v.Name.size() > 11) return *error = "a variant name of at most 11 characters", false;
      SwapState st;
      st.Name = v.Name;
      if (!build.Variant(v, &m, &st.Geoms)) return false;
      sn.States.push_back(st);
    }
    m.Swaps.push_back(sn);
  }
  // One extent round everything, at rest.
  Box all{{1e9f, 1e9f, 1e9f, 1}, {-1e9f, -1e9f, -1e9f, 1}};
  // The box starts inside out so the first joint sets both ends. A joint at (0, 4, 0) alone gives
  // -1 to 1, 3 to 5 and -1 to 1.
  for (const Vec3& p : rest)
    for (int k = 0; k < 3; ++k) all.Min[k] = std::min(all.Min[k], p[k] - 1.0f), all.Max[k] = std::max(all.Max[k], p[k] + 1.0f);
  m.Extents.push_back(all);
  for (Geometry& g : m.Geoms) g.Extent = 0;
  *out = std::move(m);
  return true;
}

std::vector<u16> VariantGeoms(const Model& m, u32 node, u32 variant) {
  if (node >= m.Swaps.size() || variant >= m.Swaps[node].States.size()) return {};
  return m.Swaps[node].States[variant].Geoms;
}

}  // namespace tmodel
