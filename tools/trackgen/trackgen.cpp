// Track generator: parameters -> the native track model and the speeds blob.
//
// [SECTION] Parameters
// [SECTION] Mesh and walls
// [SECTION] Lines
// [SECTION] Speeds and ranges
// [SECTION] Start positions
// [SECTION] Driver
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/world/ptrack.h"
#include "platform/byteorder.h"
#include "trackgen/trackgen_local.h"
#include "trackgen/trackgen_render.h"

namespace trackgen {
namespace {

// ---- [SECTION] Parameters ------------------------------------------------------
bool Refuse(std::string* error, const char* fmt, double v) {
  // fmt must hold exactly one conversion for a double, so counts and ids are passed as doubles and
  // printed with %.0f. The false result lets a check end with "return Refuse(...)", and a null
  // error just drops the message.
  if (error) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, v);
    *error = buf;
  }
  return false;
}

// Cross-section breakpoints as inside distances w (toward the infield),
// outside to inside; bands between them.
std::vector<double> Breaks(double hw) {
  // Thirteen breakpoints bound the kBands = 12 bands, and the last one must stay at halfW +
  // kInnerExtent because Validate tests for folding at that distance. With hw = 30 the list runs
  // from -38 to 113. BandSurface and BuildMesh pick bands by index, so adding or moving an entry
  // here means renumbering there.
  return {-(hw + 8), -(hw + 4), -hw, -hw / 3, hw / 3, hw, hw + 25, hw + 31, hw + 43.5, hw + 56, hw + 74, hw + 79, hw + 83};
}
constexpr int kBands = 12;
constexpr double kInnerExtent = 83;  // infield side beyond the inside curb

// Feet along pit road over which a car turns into or out of its stall from
// the near lane (set 0) or the far one (set 1): a car 1.5 ft longer and wider
// than a stock car (16.2 by 6.25 ft) following the line at its heading
// misses the cars parked in the stalls before and after at a pitch of 22 ft
// or more (the old 60 and 50 ft turns ran into them at any pitch).
double StallTurnFeet(const Params& p, int set) { return set == 0 ? p.stallPitch - 6 : p.stallPitch; }

// s is the middle of a slice, so a band has one surface across the whole slice and paving starts
// and stops on slice boundaries.
u8 BandSurface(const Geometry& g, int band, double s) {
  switch (band) {
    case 0:
    case 11: return 2;
    // Paved wherever a pit line runs: the access roads (bands 7, 8) and
    // the far bypass lane beside the stalls (band 9); grass would hold the
    // cars to a crawl.
    case 7:
    case 8: return g.InPitAccess(s) ? 3 : 1;
    case 9: return g.InPitRoad(s) ? 3 : 1;
    case 10: return 1;
    default: return 0;
  }
}

// ---- [SECTION] Mesh and walls ------------------------------------------------------
struct Mesh {
  // Stored station by station, m.cols vertices each, so column j of station k is at k * cols + j.
  std::vector<V3> verts;  // ground vertices with their heights
  int cols = 0;
  // Slice k's triangles by kind, and quads by wall kind slot (4, 5, 6).
  std::vector<std::vector<PtkTri_t>> tris[3];
  std::vector<std::vector<PtkQuad_t>> quads[3];
  // Base and top vertices alternate, one pair per station, in one block of 2 * slices vertices per
  // wall line.
  std::vector<V3> wallVerts;
};

f32 F(double v) { return f32(v); }

// Builds a triangle whose vertices run counterclockwise seen from above, which is what the edge
// test in Locate relies on. The plane is a unit normal plus offset, with n . P + plane[3] = 0 for
// points on it.
PtkTri_t MakeTri(const Mesh& m, int a, int b, int c, V3 guide, u8 surface) {
  const V3 A = m.verts[a], B = m.verts[b], C = m.verts[c];
  // Twice the signed area in plan. A = (0,0), B = (0,1), C = (1,0) gives -1, so b and c change
  // places.
  if ((B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x) < 0) std::swap(b, c);
  const V3 P0 = m.verts[a], P1 = m.verts[b], P2 = m.verts[c];
  V3 n = Unit(Cross(P1 - P0, P2 - P0));
  // Keeps the plane facing up; StartAt divides by plane[2] to get a height.
  if (n.z < 0) n = n * -1.0;
  PtkTri_t t{};
  t.v[0] = u16(a);
  t.v[1] = u16(b);
  t.v[2] = u16(c);
  t.guide[0] = F(guide.x);
  t.guide[1] = F(guide.y);
  t.plane[0] = F(n.x);
  t.plane[1] = F(n.y);
  t.plane[2] = F(n.z);
  t.plane[3] = F(-Dot(n, P0));
  t.surface = surface;
  return t;
}

// Lays a grid of vertices over the lap, splits each cell into two triangles filed by kind and
// slice, then adds the wall quads. BuildModel later joins the per-slice lists into flat arrays.
void BuildMesh(const Geometry& g, Mesh& m) {
  const std::vector<double> w = Breaks(g.halfW);
  const int N = g.slices;
  m.cols = int(w.size());
  for (int k = 0; k < N; ++k)
    for (double wj : w) m.verts.push_back(g.Point(k * g.ds, g.U(wj)));
  for (auto& list : m.tris) list.assign(N, {});
  for (auto& list : m.quads) list.assign(N, {});
  // The modulo makes the last slice's far edge reuse station 0's vertices, so the lap closes
  // without a duplicated row or a seam.
  auto V = [&](int k, int j) { return (k % N) * m.cols + j; };
  for (int k = 0; k < N; ++k) {
    const double sMid = (k + 0.5) * g.ds;
    const V3 guide = g.Tangent(sMid);
    for (int j = 0; j < kBands; ++j) {
      const int a = V(k, j), b = V(k, j + 1), c = V(k + 1, j + 1), d = V(k + 1, j);
      const u8 surf = BandSurface(g, j, sMid);
      int kind = 0;
      // Testing both ends puts a slice that is only partly on the deck wholly into kind 1. That
      // test comes first, so a deck slice cannot end up in kind 2.
      if (g.OnDeck(k * g.ds) || g.OnDeck((k + 1) * g.ds)) kind = 1;
      else if (g.p.shape == Shape::FigureEight && (j == 0 || j == kBands - 1) && !g.NearCrossing(sMid)) kind = 2;
      // Splits the cell along its shorter diagonal, measured in three dimensions; equal diagonals
      // take a-c. Both splits cover the same four corners, so neighbouring cells still share whole
      // edges.
      const double ac = Len(m.verts[a] - m.verts[c]), bd = Len(m.verts[b] - m.verts[d]);
      if (ac <= bd) {
        m.tris[kind][k].push_back(MakeTri(m, a, b, c, guide, surf));
        m.tris[kind][k].push_back(MakeTri(m, a, c, d, guide, surf));
      } else {
        m.tris[kind][k].push_back(MakeTri(m, a, b, d, guide, surf));
        m.tris[kind][k].push_back(MakeTri(m, b, c, d, guide, surf));
      }
    }
  }

  // Walls: per station a base and a top vertex for each wall line.
  struct WallLine {
    double w;
    int kindSlot;  // 0 kind 4, 1 kind 5, 2 kind 6
    double facing;  // +1 faces the infield, -1 faces the outside
    bool pit;
  };
  // These two walls run the full lap and sit on mesh breakpoints: the outer one between bands 0
  // and 1, the inner one between bands 10 and 11.
  std::vector<WallLine> lines = {{-(g.halfW + 4), 1, +1, false}, {g.halfW + 79, 2, -1, false}};
  if (g.p.pitWall) {
    // The pit wall is two faces 4 ft apart looking away from each other, both within band 6 (hw +
    // 25 to hw + 31).
    lines.push_back({g.halfW + 26, 0, -1, true});
    lines.push_back({g.halfW + 30, 0, +1, true});
  }
  for (const WallLine& wl : lines) {
    const u32 base = u32(m.wallVerts.size());
    // Pit walls also get vertices at stations where they have no quad, so that base + 2 * k finds
    // the pair of station k for each line.
    for (int k = 0; k < N; ++k) {
      V3 b = g.Point(k * g.ds, g.U(wl.w));
      // The base is sunk 1 ft into the ground so no gap shows under the wall, and the 13 ft added
      // for the top leaves 12 ft above ground.
      b.z -= 1.0;
      m.wallVerts.push_back(b);
      m.wallVerts.push_back(b + V3{0, 0, 13.0});
    }
    // Pit walls stand on slices wholly inside the stall zone.
    std::vector<int> ks;
    for (int k = 0; k < N; ++k)
      if (!wl.pit || (g.InStallZone(k * g.ds) && g.InStallZone((k + 1) * g.ds))) ks.push_back(k);
    for (size_t i = 0; i < ks.size(); ++i) {
      const int k = ks[i], k1 = (k + 1) % N;
      PtkQuad_t q{};
      // The order is top near, top far, base near, base far. The plane below and the slice bounds
      // in BuildModel read the base from v[2] and v[3].
      q.v[0] = u16(base + 2 * k + 1);
      q.v[1] = u16(base + 2 * k1 + 1);
      q.v[2] = u16(base + 2 * k);
      q.v[3] = u16(base + 2 * k1);
      const V3 A = m.wallVerts[q.v[2]], B = m.wallVerts[q.v[3]];
      // A horizontal normal at right angles to the base edge; the wall is vertical, so plane[2] is
      // zero. It is turned over below if it does not look the way wl.facing asks.
      V3 n = Unit(V3{B.y - A.y, -(B.x - A.x), 0});
      const V3 inward = g.Right((k + 0.5) * g.ds) * g.si;
      if (Dot(n, inward) * wl.facing < 0) n = n * -1.0;
      q.plane[0] = F(n.x);
      q.plane[1] = F(n.y);
      q.plane[2] = 0.0f;
      q.plane[3] = F(-(n.x * A.x + n.y * A.y));
      q.surface = u16(wl.kindSlot == 0 ? 10 : (wl.kindSlot == 1 ? 8 : 9));
      // The quad's position among this slice's quads of the same kind. It also serves as the
      // neighbour's index in the links below, because lines are added in the same order in each
      // slice and both pit faces stand on the same slices: one face is 0 everywhere, the other 1.
      const s16 idx = s16(m.quads[wl.kindSlot][k].size());
      const bool closed = !wl.pit;
      auto standing = [&](int kk) { return std::find(ks.begin(), ks.end(), kk) != ks.end(); };
      const bool hasNext = closed || standing(k1), hasPrev = closed || standing((k + N - 1) % N);
      // The full-lap walls link round in a ring. A pit wall quad whose neighbour does not stand
      // gets -1 for both index and slice, which marks the wall's end.
      q.headQuad = hasNext ? idx : -1;
      q.headSlice = hasNext ? s16(k1) : -1;
      q.tailQuad = hasPrev ? idx : -1;
      q.tailSlice = hasPrev ? s16((k + N - 1) % N) : -1;
      m.quads[wl.kindSlot][k].push_back(q);
    }
  }
}

// ---- [SECTION] Lines ------------------------------------------------------------------
struct Bez {
  // A quadratic curve, so its second derivative D2 is the same for any t.
  V3 p0, p1, p2;
  V3 At(double t) const { return p0 * ((1 - t) * (1 - t)) + p1 * (2 * t * (1 - t)) + p2 * (t * t); }
  V3 D1(double t) const { return (p1 - p0) * (2 * (1 - t)) + (p2 - p1) * (2 * t); }
  V3 D2() const { return (p2 - p1 * 2.0 + p0) * 2.0; }
};

// 8-point Gauss-Legendre on [0, t] of |B'|.
double ArcTo(const Bez& b, double t) {
  static const double x[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290, -0.1834346424956498,
                              0.1834346424956498,  0.5255324099163290,  0.7966664774136267,  0.9602898564975363};
  static const double w[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873, 0.3626837833783620,
                              0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763};
  double sum = 0;
  // Moves the nodes from [-1, 1] to [0, t]; the t / 2 in the return is the matching scale of the
  // weights. At t = 0 the result is 0.
  for (int i = 0; i < 8; ++i) sum += w[i] * Len(b.D1(t * (x[i] + 1) / 2));
  return sum * t / 2;
}

struct BuiltLine {
  PathDef def;
  std::vector<Bez> segs;
  // cum[i] is the length up to the end of segment i, so cum.back() is the whole line and the start
  // of segment i is cum[i - 1], or 0 for the first.
  std::vector<double> len, cum;
  std::vector<double> poly;  // a3, a2, a1 per segment
  // One entry per segment boundary, so one more than there are segments.
  std::vector<float> lap;
  std::vector<s16> inOut[PTK_NUM_INOUT];
  std::vector<PtkRange_t> ranges[PTK_NUM_RANGE_LISTS];
  // Whole mph, 31 bytes per segment plus one for the end of the line.
  std::vector<u8> speeds;
};

V3 PathPoint(const Geometry& g, const PathDef& d, double s) {
  V3 p = g.Point(s, d.u(s));
  // A flight line keeps its height over the racing surface's centre: the
  // banking carried far out would tilt it.
  if (d.height > 0) p.z = g.Point(s, 0).z + d.height;
  return p;
}

void BuildBeziers(const Geometry& g, BuiltLine& bl) {
  const PathDef& d = bl.def;
  // bounds holds one station more than there are segments and needs at least two entries.
  const size_t n = d.bounds.size() - 1;
  std::vector<V3> P(n + 1), T(n + 1);
  for (size_t i = 0; i <= n; ++i) {
    P[i] = PathPoint(g, d, d.bounds[i]);
    // The tangent comes from points 0.25 ft either side, so it includes the sideways drift of u(s)
    // and not just the track's direction. Neighbouring segments share it, which is what makes them
    // meet smoothly.
    T[i] = Unit(PathPoint(g, d, d.bounds[i] + 0.25) - PathPoint(g, d, d.bounds[i] - 0.25));
  }
  // Copies the first point so the loop meets itself exactly instead of to within rounding.
  if (d.closed) P[n] = P[0];
  for (size_t i = 0; i < n; ++i) {
    Bez b{P[i], (P[i] + P[i + 1]) * 0.5, P[i + 1]};
    // Control point where the end tangents meet in plan.
    const double cr = T[i].x * T[i + 1].y - T[i].y * T[i + 1].x;
    const V3 c = P[i + 1] - P[i];
    const double chord = std::sqrt(c.x * c.x + c.y * c.y);
    // Nearly parallel tangents have no usable meeting point, so the control point stays at the
    // middle of the chord and the segment is straight in plan.
    if (std::fabs(cr) >= 1e-4) {
      // Distance along the first tangent to where the two cross. Tangents (1,0) and (0,1) with a
      // chord of (10,10) give a = 10, less than the 14.1 ft chord, so p1 lies 10 ft ahead of p0. A
      // crossing behind the start or farther off than the chord, as in an S-bend, is rejected and
      // the midpoint kept.
      const double a = (c.x * T[i + 1].y - c.y * T[i + 1].x) / cr;
      if (a > 0 && a < chord) {
        b.p1.x = P[i].x + a * T[i].x;
        b.p1.y = P[i].y + a * T[i].y;
      }
    }
    const double zMid = PathPoint(g, d, (d.bounds[i] + d.bounds[i + 1]) / 2).z;
    // Chosen so the curve passes through zMid at t = 0.5, where the weights are 1/4, 1/2, 1/4.
    // Ends at height 0 with a middle of 1 ft give p1.z = 2.
    b.p1.z = 2 * zMid - (P[i].z + P[i + 1].z) / 2;
    bl.segs.push_back(b);
  }
  double run = 0;
  for (const Bez& b : bl.segs) {
    const double L = ArcTo(b, 1.0);
    run += L;
    bl.len.push_back(L);
    bl.cum.push_back(run);
    // Least squares of L(t) - L t = a3 (t^3 - t) + a2 (t^2 - t) at 33 samples.
    double s11 = 0, s12 = 0, s22 = 0, r1 = 0, r2 = 0;
    for (int k = 0; k <= 32; ++k) {
      // Both basis functions are zero at t = 0 and t = 1, so the fit can only change the inside of
      // the segment and the polynomial gives exactly 0 and L at its ends.
      const double t = k / 32.0, f1 = t * t * t - t, f2 = t * t - t;
      const double y = ArcTo(b, t) - L * t;
      s11 += f1 * f1;
      s12 += f1 * f2;
      s22 += f2 * f2;
      r1 += f1 * y;
      r2 += f2 * y;
    }
    const double det = s11 * s22 - s12 * s12;
    double a3 = 0, a2 = 0;
    // If the equations cannot be solved, a3 and a2 stay zero and length is taken as linear in t.
    if (std::fabs(det) > 1e-12) {
      a3 = (r1 * s22 - r2 * s12) / det;
      a2 = (s11 * r2 - s12 * r1) / det;
    }
    // a1 is whatever makes the three coefficients add up to L. They are appended in threes, and
    // BuildModel reads segment i from 3 * i.
    bl.poly.insert(bl.poly.end(), {a3, a2, L - a2 - a3});
  }
}

s16 Inches(double ft) {
  // Saturates instead of wrapping. The limit is about 2730 ft, which a flight line allowed to be
  // 3000 ft out can exceed, while 6.25 ft becomes 75.
  const double v = std::round(ft * 12.0);
  return s16(std::clamp(v, -32768.0, 32767.0));
}

// Fills table 0 with the line's offset from the reference line and tables 1 to 6 with the distance
// from the line to each edge, in inches and signed along u. There are 7 samples per segment and
// one at the end, so 7 * n + 1 per table.
void BuildInOuts(const Geometry& g, BuiltLine& bl, const std::function<double(double)>& uRef) {
  const PathDef& d = bl.def;
  auto sample = [&](double s) {
    const double u = d.u(s);
    double edges[6] = {g.InsideCurb(), g.OutsideCurb(), g.InsideApron(), g.OutsideApron(), g.InsideWall(s, u),
                       g.OutsideWall()};
    // The tables name the left edges "inside" whichever way the track runs;
    // on a clockwise track the infield lies on the right.
    if (g.si > 0)
      for (int k = 0; k < 6; k += 2) std::swap(edges[k], edges[k + 1]);
    bl.inOut[0].push_back(Inches(u - uRef(s)));
    for (int k = 0; k < 6; ++k) bl.inOut[k + 1].push_back(Inches(edges[k] - u));
  };
  for (size_t i = 0; i + 1 < d.bounds.size(); ++i)
    for (int k = 0; k < 7; ++k) sample(d.bounds[i] + (d.bounds[i + 1] - d.bounds[i]) * k / 7.0);
  sample(d.bounds.back());
}

std::vector<double> OpenBounds(double a, double b) {
  // Equal pieces of at most 25 ft, and at least one: a 150 ft run gives 6 segments and 7 stations,
  // a 160 ft run gives 7 segments.
  const int n = std::max(1, int(std::ceil((b - a) / 25.0)));
  std::vector<double> v;
  for (int i = 0; i <= n; ++i) v.push_back(a + (b - a) * i / n);
  return v;
}

// ---- [SECTION] Speeds and ranges -------------------------------------------------------
// Speed samples (ft/s) of a line: 31 per segment.
struct Samples {
  std::vector<double> v, dist, kappa, bank;
};

Samples Sample(const Geometry& g, const BuiltLine& bl) {
  Samples out;
  const PathDef& d = bl.def;
  V3 prev{};
  for (size_t i = 0; i < bl.segs.size(); ++i)
    for (int k = 0; k < 31; ++k) {
      // Stops at 30/31, because t = 1 is the next segment's t = 0 and would be counted twice.
      const double t = k / 31.0;
      const Bez& b = bl.segs[i];
      const V3 p = b.At(t), d1 = b.D1(t), d2 = b.D2();
      const double sp = std::hypot(d1.x, d1.y);
      // Curvature in plan, |x'y'' - y'x''| / speed^3. The floor avoids dividing by zero where the
      // curve has no plan speed.
      out.kappa.push_back(std::fabs(d1.x * d2.y - d1.y * d2.x) / std::max(1e-9, sp * sp * sp));
      const double s = d.bounds[i] + (d.bounds[i + 1] - d.bounds[i]) * t;
      // d.u(s) * g.si is the distance toward the infield, so anything inside the racing surface's
      // inner edge, such as the pit road, is treated as flat.
      const bool onBanking = d.u(s) * g.si < g.halfW;
      out.bank.push_back(onBanking ? g.Bank(s) : 0.0);
      // Skips only the very first sample, so dist[j] is the straight distance from sample j to the
      // next one. With the closing entry added after the loop, dist is as long as kappa.
      if (!out.dist.empty() || i > 0 || k > 0) out.dist.push_back(Len(p - prev));
      prev = p;
    }
  // Distance from the last sample to the line's end.
  out.dist.push_back(Len(bl.segs.back().At(1.0) - prev));
  return out;
}

// Starts from the cornering limit at each sample, then lowers it in three passes: braking, early
// braking, acceleration. Each pass can only reduce a speed, so the cornering limit still holds at
// the end.
std::vector<double> CurvatureSpeeds(const Geometry& g, const Samples& sm, bool closed) {
  const Params& p = g.p;
  const double vTop = p.topMph * kMph, brake = p.brakeG * kG, a0 = p.accelG * kG;
  const size_t n = sm.kappa.size();
  std::vector<double> v(n);
  for (size_t i = 0; i < n; ++i) {
    const double th = sm.bank[i], k = sm.kappa[i];
    // Balance of forces on a banked curve: v^2 = g (sin + grip cos) / (k (cos - grip sin)). On the
    // flat with grip 1 and a 500 ft radius that is sqrt(32.2 * 500), about 127 ft/s. A denominator
    // at or below zero means a straight, or banking steep enough for the grip to hold at any
    // speed, so only vTop limits.
    const double den = k * (std::cos(th) - p.grip * std::sin(th));
    v[i] = den <= 1e-9 ? vTop : std::min(vTop, std::sqrt(kG * (std::sin(th) + p.grip * std::cos(th)) / den));
  }
  // On a closed line the last sample depends on the first, which the first round has not settled
  // yet; the second round carries limits across the start line.
  const int rounds = closed ? 2 : 1;
  // Braking: backward at the braking limit.
  for (int r = 0; r < rounds; ++r)
    for (size_t j = n; j-- > 0;) {
      // nx == n means there is no next sample, which happens only at the end of an open line.
      const size_t nx = j + 1 < n ? j + 1 : (closed ? 0 : n);
      if (nx == n) continue;
      // The highest speed from which the car can still slow to v[nx] over this gap, from v^2 =
      // v0^2 + 2 a d.
      v[j] = std::min(v[j], std::sqrt(v[nx] * v[nx] + 2 * brake * sm.dist[j]));
    }
  // Braking starts 0.4 s early: the lowest speed within v * 0.4 s ahead.
  std::vector<double> lead = v;
  // Reads v and writes lead, so one sample's early braking does not feed into the next and stretch
  // the window. At 200 ft/s the window is 80 ft, up to and including the first sample at or past
  // that distance.
  for (size_t j = 0; j < n; ++j) {
    double d = 0;
    for (size_t step = 1; step < n && d < v[j] * 0.4; ++step) {
      const size_t at = j + step;
      if (at >= n && !closed) break;
      d += sm.dist[(at - 1) % n];
      lead[j] = std::min(lead[j], v[at % n]);
    }
  }
  v = lead;
  // Acceleration: forward with a(v) = a0 (1 - v / vTop).
  for (int r = 0; r < rounds; ++r)
    for (size_t j = 0; j < n; ++j) {
      const size_t nx = j + 1 < n ? j + 1 : (closed ? 0 : n);
      if (nx == n) continue;
      // Pull fades linearly with speed: half of a0 at half of vTop, nothing at vTop.
      const double a = a0 * std::max(0.0, 1 - v[j] / vTop);
      v[nx] = std::min(v[nx], std::sqrt(v[j] * v[j] + 2 * a * sm.dist[j]));
    }
  return v;
}

// The lower clamp keeps a stored speed from rounding to 0, and the upper one keeps it within a
// byte.
u8 Mph(double ftps) { return u8(std::clamp(std::round(ftps / kMph), 1.0, 255.0)); }

// Records of a range list from (end position, value) pairs in lap order.
std::vector<PtkRange_t> Ranges(const std::vector<std::pair<double, s32>>& ends) {
  std::vector<PtkRange_t> out;
  for (auto [end, value] : ends) {
    PtkRange_t r{};
    r.end = F(end);
    r.value = value;
    out.push_back(r);
  }
  return out;
}

// Intervals of a per-station value over one lap, as range ends on a closed
// line whose segments are the slices: the first record spans the start line.
std::vector<std::pair<double, s32>> StationRanges(const Geometry& g, const std::function<s32(double)>& f) {
  std::vector<std::pair<double, s32>> out;
  // The value is probed every 5 ft, so a boundary can be recorded up to 5 ft late and a stretch
  // shorter than that can be missed.
  const double step = 5.0;
  s32 cur = f(0);
  for (double s = step; s < g.L; s += step) {
    const s32 v = f(s);
    if (v != cur) {
      // Ends are in segments, not feet: the whole part is the slice and the fraction the place
      // within it.
      out.push_back({s / g.ds, cur});
      cur = v;
    }
  }
  // If the lap ends on the value it began with, no closing record is written and the tail belongs
  // to the first record. With 100 slices, value 0 up to slice 50, 1 up to 90 and 0 again gives
  // only (50, 0) and (90, 1). A constant value still gets its one record, ending just short of the
  // lap's last slice boundary.
  if (out.empty() || cur != f(0)) out.push_back({g.slices - 0.001, cur});
  return out;
}

}  // namespace

// ---- [SECTION] Start positions ---------------------------------------------------------
namespace {

struct Located {
  u32 slice;
  s32 kind;
  u16 index;
  bool ok;
};

// Finds the triangle under (x, y) in the slice of station s or its neighbours.
Located Locate(const ptrack_t& m, const Geometry& g, double s, V3 p) {
  // Works on the finished model, so the slices, triangles and ground vertices must be in place
  // first.
  const int k0 = int(std::floor(g.Wrap(s) / g.ds));
  // The neighbours cover points that rounding puts just across a slice edge. Searching only these
  // three also keeps a point near a figure-eight crossing from landing on the other stretch of
  // road.
  for (int dk : {0, -1, 1}) {
    // Adding g.slices before the modulo keeps the index from going negative when dk is -1 at slice
    // 0.
    const u32 k = u32((k0 + dk + g.slices) % g.slices);
    const PtkSlice_t& sl = m.slices[k];
    for (s32 kind : {2, 0, 1})
      for (u32 i = 0; i < sl.numTris[kind]; ++i) {
        const PtkTri_t& t = m.tris[kind][sl.firstTri[kind] + i];
        bool in = true;
        // Inside means on or to the left of each edge, which holds because MakeTri orders vertices
        // counterclockwise. Points exactly on an edge count as inside, so a point on a shared edge
        // is not lost between two triangles.
        for (u32 e = 0; e < 3 && in; ++e) {
          const Vec2_t& a = m.groundVerts[t.v[e]];
          const Vec2_t& b = m.groundVerts[t.v[(e + 1) % 3]];
          in = (a.vx - F(p.x)) * (b.vy - F(p.y)) - (a.vy - F(p.y)) * (b.vx - F(p.x)) >= 0.0f;
        }
        if (in) return {k, kind, u16(i), true};
      }
  }
  return {0, PTK_POLY_OFFTRACK, 0, false};
}

// Clears *ok on a miss but does not set it, so one flag can gather the result of many calls.
PtkStartPos_t StartAt(const ptrack_t& m, const Geometry& g, double s, double u, bool* ok) {
  PtkStartPos_t sp{};
  V3 p = g.Point(s, u);
  const Located l = Locate(m, g, s, p);
  *ok = *ok && l.ok;
  V3 Z = g.GroundNormal(s, u);
  if (l.ok) {
    // On the triangle's plane, which is what the car will stand on.
    const PtkTri_t& t = m.tris[l.kind][m.slices[l.slice].firstTri[l.kind] + l.index];
    p.z = -(t.plane[0] * F(p.x) + t.plane[1] * F(p.y) + t.plane[3]) / t.plane[2];
    Z = {t.plane[0], t.plane[1], t.plane[2]};
  }
  V3 Y = Unit(g.Point(s + 0.5, u) - g.Point(s - 0.5, u));
  // Removes the part of the heading along the ground normal, so the three axes are at right
  // angles. With Y forward and Z up, Y x Z points to the right.
  Y = Unit(Y - Z * Dot(Y, Z));
  const V3 X = Cross(Y, Z);
  sp.pos = {F(p.x), F(p.y), F(p.z)};
  sp.axisX = {F(X.x), F(X.y), F(X.z)};
  sp.axisY = {F(Y.x), F(Y.y), F(Y.z)};
  sp.axisZ = {F(Z.x), F(Z.y), F(Z.z)};
  // The location counts slices from 1, while PtkSlice_t::number and the prev and next links count
  // from 0.
  sp.loc.slice = l.slice + 1;
  sp.loc.kind = l.kind;
  sp.loc.index = l.index;
  return sp;
}

}  // namespace

// ---- [SECTION] Driver ------------------------------------------------------------------
bool Validate(const Params& p, std::string* error) {
  // The checks are written as "not inside the range" so that a NaN, which fails every comparison,
  // is refused too.
  if (!(p.lengthMiles >= 0.5 && p.lengthMiles <= 3.0)) return Refuse(error, "length %.3f miles is outside 0.5 .. 3.0", p.lengthMiles);
  if (!(p.width >= 30 && p.width <= 80)) return Refuse(error, "racing surface width %.1f ft is outside 30 .. 80", p.width);
  if (p.lanes != 2 && p.lanes != 3) return Refuse(error, "lanes must be 2 or 3, not %.0f", p.lanes);
  if (p.lanes == 3 && p.width < 45) return Refuse(error, "three lanes need a racing surface of 45 ft, not %.1f", p.width);
  if (!(p.bankTurnDeg >= 0 && p.bankTurnDeg <= 33)) return Refuse(error, "turn banking %.1f degrees is outside 0 .. 33", p.bankTurnDeg);
  if (!(p.bankStraightDeg >= 0 && p.bankStraightDeg <= p.bankTurnDeg + 1e-9))
    return Refuse(error, "straight banking %.1f degrees is outside 0 .. the turn banking", p.bankStraightDeg);
  if (p.shape == Shape::FigureEight && (p.bankTurnDeg != 0 || p.bankStraightDeg != 0))
    return Refuse(error, "a figure-eight is flat (banking %.1f)", p.bankTurnDeg);
  int flights[3] = {};
  for (const FlightLine& f : p.flights) {
    // Maps the three accepted types to counters 0 to 2, so the limit of eight applies to each type
    // separately.
    const int k = f.type == 13 ? 0 : f.type == 15 ? 1 : f.type == 16 ? 2 : -1;
    if (k < 0) return Refuse(error, "flight line type %.0f is not 13, 15 or 16", double(f.type));
    if (++flights[k] > 8) return Refuse(error, "more than eight flight lines of type %.0f", double(f.type));
    if (!(f.outFt >= 50 && f.outFt <= 3000)) return Refuse(error, "flight line %.1f ft out is outside 50 .. 3000", f.outFt);
    if (!(f.heightFt >= 50 && f.heightFt <= 3000)) return Refuse(error, "flight height %.1f ft is outside 50 .. 3000", f.heightFt);
    if (!(f.mph >= 1 && f.mph <= 250)) return Refuse(error, "flight speed %.1f mph is outside 1 .. 250", f.mph);
  }
  if (!(p.stallPitch >= 18 && p.stallPitch <= 40)) return Refuse(error, "stall pitch %.1f ft is outside 18 .. 40", p.stallPitch);
  if (!(p.pitMph >= 35 && p.pitMph <= 60)) return Refuse(error, "pit speed %.1f mph is outside 35 .. 60", p.pitMph);
  if (!(p.paceMph >= 40 && p.paceMph <= 100)) return Refuse(error, "pace speed %.1f mph is outside 40 .. 100", p.paceMph);
  if (!(p.grip >= 0.5 && p.grip <= 2.0)) return Refuse(error, "grip %.2f is outside 0.5 .. 2.0", p.grip);
  if (!(p.topMph >= 100 && p.topMph <= 250)) return Refuse(error, "top speed %.1f mph is outside 100 .. 250", p.topMph);
  if (!(p.brakeG >= 0.3 && p.brakeG <= 2.0)) return Refuse(error, "braking %.2f g is outside 0.3 .. 2.0", p.brakeG);
  if (!(p.accelG >= 0.1 && p.accelG <= 1.5)) return Refuse(error, "acceleration %.2f g is outside 0.1 .. 1.5", p.accelG);
  if (p.turnRadius != 0) {
    // Each straight keeps room for the sections either side of it (150 ft
    // past a turn's end and before the next one's start).
    const double straight = (p.lengthMiles * 5280.0 - 2 * kPi * p.turnRadius) / 2;
    // Half of what remains of the lap after a full circle. A 1.5 mile lap is 7920 ft: a 1000 ft
    // radius leaves about 818 ft each side and passes, 1200 ft leaves about 190 and is refused.
    if (p.shape != Shape::Oval || !(p.turnRadius > 0) || !(straight >= 300))
      return Refuse(error, "turn radius %.0f ft leaves no 300 ft straights on this oval", p.turnRadius);
  }
  if (p.trackId > 255 || p.physId > 255) return Refuse(error, "track ids are bytes (%.0f)", double(std::max(p.trackId, p.physId)));
  // Built only after the ranges above have passed, so the layout is worked out from sane numbers.
  Geometry g(p);
  // Cross-sections must not fold inside the turns.
  for (const auto& t : g.turns) {
    // Curvature is taken at the middle of each turn, and its sign dropped because a figure-eight
    // turns both ways. With halfW = 30 the section reaches 113 ft inward, so a radius of about
    // 125.6 ft or less is refused.
    const double k = std::fabs(g.Kappa((t.a + t.b) / 2));
    if (k * (g.halfW + kInnerExtent) >= 0.9) return Refuse(error, "turns too tight for the cross-section (radius %.0f ft)", 1 / k);
  }
  const double pitRoad = (g.exitX - g.bypassStart);
  if (pitRoad > 0.45 * g.L) return Refuse(error, "the pit road (%.0f ft) does not fit in half the lap", pitRoad);
  // The entry lines spend their last 150 ft splitting between the pit lanes, so this leaves more
  // than 150 ft for the move across before that.
  if (g.entryStart >= g.bypassStart - 300) return Refuse(error, "no room for the pit entry (%.0f ft)", g.bypassStart - g.entryStart);
  return true;
}

// Builds the model in dependency order: slices and ground, then lines, then speeds and ranges,
// then start positions, which need the ground. speedsBlob, info and error may be null. *model is
// cleared once the parameters pass, and a later failure leaves it partly filled.
bool BuildModel(const Params& p, ptrack_t* model, std::vector<u8>* speedsBlob, Track* info, std::string* error) {
  if (!Validate(p, error)) return false;
  const Geometry g(p);
  Mesh mesh;
  BuildMesh(g, mesh);
  ptrack_t& m = *model;
  m = ptrack_t{};
  const int N = g.slices;

  // Slices and their lists.
  m.numSlices = u32(N);
  m.slices.resize(N);
  for (int k = 0; k < N; ++k) {
    PtkSlice_t& s = m.slices[k];
    s = PtkSlice_t{};
    s.shadowCurve = -1;
    s.shadowQuad = -1;
    s.number = u16(k);
    auto plane = [&](double st, f32* out) {
      double x, y, psi, kap;
      g.Centre(st, &x, &y, &psi, &kap);
      const double tx = std::cos(psi), ty = std::sin(psi);
      // The plane's normal is the direction of travel, so points ahead of the station come out
      // positive.
      out[0] = F(tx);
      out[1] = F(ty);
      out[2] = 0.0f;
      out[3] = F(-(tx * x + ty * y));
    };
    plane(k * g.ds, s.startPlane);
    f32 next[4];
    // The next slice's start plane turned round, so a point within the slice is on the positive
    // side of both. The modulo makes the last slice end on exactly the plane where slice 0 starts.
    plane(((k + 1) % N) * g.ds, next);
    for (int i = 0; i < 4; ++i) s.endPlane[i] = -next[i];
    double mnx = 1e30, mny = 1e30, mxx = -1e30, mxy = -1e30;
    auto grow = [&](V3 v) {
      mnx = std::min(mnx, v.x);
      mny = std::min(mny, v.y);
      mxx = std::max(mxx, v.x);
      mxy = std::max(mxy, v.y);
    };
    for (int kind = 0; kind < 3; ++kind) {
      s.numTris[kind] = u16(mesh.tris[kind][k].size());
      // Taken before this slice's triangles are appended, so it is the offset of its first one in
      // the joined list for the kind.
      s.firstTri[kind] = u32(m.tris[kind].size());
      for (PtkTri_t& t : mesh.tris[kind][k]) {
        m.tris[kind].push_back(t);
        for (u16 v : t.v) grow(mesh.verts[v]);
      }
      s.numQuads[kind] = u16(mesh.quads[kind][k].size());
      s.firstQuad[kind] = u32(m.quads[kind].size());
      for (PtkQuad_t& q : mesh.quads[kind][k]) {
        m.quads[kind].push_back(q);
        // The base corners are enough, since the tops share their x and y.
        grow(mesh.wallVerts[q.v[2]]);
        grow(mesh.wallVerts[q.v[3]]);
      }
    }
    s.minX = F(mnx);
    s.minY = F(mny);
    s.maxX = F(mxx);
    s.maxY = F(mxy);
    s.prev = u16((k + N - 1) % N);
    s.next = u16((k + 1) % N);
  }
  // Triangles and quads already hold their vertex numbers as u16, so a larger mesh would have
  // wrapped indices and has to be refused. At 13 ground vertices per station the limit is 5041
  // slices.
  if (mesh.verts.size() > 65535 || mesh.wallVerts.size() > 65535) {
    if (error) *error = "too many vertices";
    return false;
  }
  m.numGroundVerts = u16(mesh.verts.size());
  m.numWallVerts = u16(mesh.wallVerts.size());
  for (const V3& v : mesh.verts) m.groundVerts.push_back({F(v.x), F(v.y)});
  for (const V3& v : mesh.wallVerts) m.wallVerts.push_back({F(v.x), F(v.y), F(v.z)});
  // Vertex planes: area-weighted mean normal of the incident triangles.
  std::vector<V3> acc(mesh.verts.size(), V3{0, 0, 0});
  for (auto& list : m.tris)
    for (const PtkTri_t& t : list) {
      const V3 a = mesh.verts[t.v[0]], b = mesh.verts[t.v[1]], c = mesh.verts[t.v[2]];
      // Left unnormalised: its length is twice the triangle's area, which gives the weighting.
      // MakeTri's vertex order makes the normals face up, so they add rather than cancel.
      const V3 n = Cross(b - a, c - a);
      for (u16 v : t.v) acc[v] = acc[v] + n;
    }
  for (size_t i = 0; i < acc.size(); ++i) {
    const V3 n = Len(acc[i]) > 0 ? Unit(acc[i]) : V3{0, 0, 1};
    m.vertPlanes.push_back({F(n.x), F(n.y), F(n.z), F(-Dot(n, mesh.verts[i]))});
  }

  // ---- lines
  const double lane = p.lanes == 3 ? 12.5 : 6.25;
  const double uOut = -g.si * lane;  // outside lane on the straights
  // With three lanes the reference sits between the middle and the outside lane, so start
  // positions 6.25 ft either side of it fall on the centres of those two lanes. With two lanes it
  // is the centre line.
  const double uRefOff = p.lanes == 3 ? -g.si * 6.25 : 0.0;
  auto uRef = [=](double) { return uRefOff; };
  // Holds g by reference, and the line functions below copy this lambda, so none of them may
  // outlive g.
  auto turnSide = [&g](double s, double* b) {
    int side = 0;
    *b = g.TurnBlend(s, &side);
    return side;
  };
  // Fast lines, numbered left to right.
  std::vector<std::function<double(double)>> fast;
  auto mix = [](double a, double b, double t) { return a + (b - a) * t; };
  if (p.lanes == 3) {
    fast.push_back([=](double s) {
      double b;
      const int side = turnSide(s, &b);
      return mix(uOut, -side * lane, b);
    });
    for (int which = 0; which < 2; ++which)
      fast.push_back([=](double s) {
        double b;
        const int side = turnSide(s, &b);
        const double s0 = std::min(0.0, uOut), s1 = std::max(0.0, uOut);
        const double t0 = std::min(-side * lane, 0.0), t1 = std::max(-side * lane, 0.0);
        return which == 0 ? mix(s0, t0, side ? b : 0) : mix(s1, t1, side ? b : 0);
      });
    for (double u : {-lane, 0.0, lane}) fast.push_back([=](double) { return u; });
  } else {
    fast.push_back([=](double s) {
      double b;
      const int side = turnSide(s, &b);
      return mix(uOut, -side * lane, side ? b : 0);
    });
    fast.push_back([=](double) { return -lane; });
    fast.push_back([=](double) { return lane; });
  }
  // Index in fast of the constant line on the infield side: the left one when si is negative,
  // otherwise the right one. It depends on the order of the push_back calls above.
  const int pitLane = p.lanes == 3 ? (g.si < 0 ? 3 : 5) : (g.si < 0 ? 1 : 2);
  const auto uPitLane = fast[pitLane];
  auto uSlow = [=](double) { return uRefOff + g.si * 6.25; };
  const double A = g.LaneA(), B = g.LaneB(), S = g.StallU();
  const double pitV = p.pitMph * kMph, paceV = p.paceMph * kMph;

  std::vector<double> closedBounds;
  // The last bound is g.L itself, not N * ds, so rounding leaves no gap at the end of the lap.
  for (int k = 0; k <= N; ++k) closedBounds.push_back(k == N ? g.L : k * g.ds);
  std::vector<PathDef> defs;
  auto add = [&](int type, int index, bool closed, std::vector<double> bounds, std::function<double(double)> u, int sk,
                 double a, double b) {
    PathDef d;
    d.type = type;
    d.index = index;
    d.closed = closed;
    d.bounds = std::move(bounds);
    d.u = std::move(u);
    // Kind 0 follows the curvature speeds, kind 1 holds speedA, and kind 2 ramps from speedA to
    // speedB under the curvature limit. A negative end speed in kind 2 means the curvature speed
    // at that end.
    d.speedKind = sk;
    d.speedA = a;
    d.speedB = b;
    defs.push_back(std::move(d));
  };
  const double eS = g.entryStart, bS = g.bypassStart, X = g.exitX, eE = g.exitEnd;
  // The reference line has to be the first of all: lap fractions are read from built[0] and the
  // braking ranges go to built[1], the first fast line.
  add(0, 0, true, closedBounds, uRef, 1, paceV, paceV);
  for (size_t i = 0; i < fast.size(); ++i) add(1, int(i), true, closedBounds, fast[i], 0, 0, 0);
  add(2, 0, true, closedBounds, uSlow, 1, paceV, paceV);
  // Entries: (3,0) and (3,1) share their start on the pitting lane and split late.
  auto toB = [=](std::function<double(double)> src) {
    // The move to lane B is finished 150 ft before the bypass starts, which leaves that stretch
    // for (3,0) to cross to lane A.
    return [=](double s) { return mix(src(s), B, Blend(s, eS, bS - 150)); };
  };
  const auto e31 = toB(uPitLane);
  add(3, 0, false, OpenBounds(eS, bS), [=](double s) { return mix(e31(s), A, Blend(s, bS - 150, bS)); }, 2, -1, pitV);
  add(3, 1, false, OpenBounds(eS, bS), e31, 2, -1, pitV);
  add(4, 0, false, OpenBounds(eS, bS), [=](double s) { return mix(uSlow(s), A, Blend(s, eS, bS)); }, 2, paceV, pitV);
  add(5, 0, false, OpenBounds(eS, bS), [=](double s) { return mix(uRefOff, B, Blend(s, eS, bS)); }, 2, paceV, pitV);
  // Exits from X, where both bypasses end.
  auto fromX = [=](std::function<double(double)> dst) { return [=](double s) { return mix(B, dst(s), Blend(s, X, eE)); }; };
  add(6, 0, false, OpenBounds(X, eE), fromX(uPitLane), 2, pitV, -1);
  add(6, 1, false, OpenBounds(X, eE), fromX(uPitLane), 2, pitV, -1);
  add(7, 0, false, OpenBounds(X, eE), fromX(uSlow), 2, pitV, paceV);
  add(8, 0, false, OpenBounds(X, eE), fromX(uRef), 2, pitV, paceV);
  // Into and out of a stall between two parked cars: the turn-in and the
  // pull-out take little more than the gap between them, so a car clears its
  // neighbours' boxes sideways before it draws level with them.
  for (int set = 0; set < 2; ++set)
    for (int st = 0; st < 44; ++st) {
      const double c = g.StallStation(st), lane2 = set == 0 ? A : B, turn = StallTurnFeet(p, set);
      // The car holds its lane for most of the 150 ft and turns only in the last part. At a pitch
      // of 22 ft that is 16 ft from lane A and 22 ft from lane B. Indices 0 to 43 come from lane
      // A, 44 to 87 from lane B.
      add(9, st + 44 * set, false, OpenBounds(c - 150, c), [=](double s) { return mix(lane2, S, Blend(s, c - turn, c)); },
          1, pitV, pitV);
    }
  for (int set = 0; set < 2; ++set)
    for (int st = 0; st < 44; ++st) {
      const double c = g.StallStation(st), lane2 = set == 0 ? A : B, turn = StallTurnFeet(p, set);
      add(10, st + 44 * set, false, OpenBounds(c, c + 100), [=](double s) { return mix(S, lane2, Blend(s, c, c + turn)); },
          1, pitV, pitV);
    }
  // Lane A drifts over to B by X, so the exit lines can all begin on lane B.
  add(11, 0, false, OpenBounds(bS, X), [=](double s) { return mix(A, B, Blend(s, g.mergeStart, X)); }, 1, pitV, pitV);
  add(11, 1, false, OpenBounds(bS, X), [=](double) { return B; }, 1, pitV, pitV);
  add(18, 0, false, OpenBounds(g.zoneStart, X), [=](double) { return B; }, 1, pitV, pitV);
  // Flight lines round the outside of the track: the blimp (13), the second
  // flyer (15) and two banner planes (16), each at its own height and speed.
  for (const FlightLine& f : p.flights) {
    const double off = g.halfW + f.outFt;
    add(f.type, 0, true, closedBounds, [=](double) { return -g.si * off; }, 1, f.mph * kMph, f.mph * kMph);
    // Must directly follow the add above, since it sets the height on the line just added.
    defs.back().height = f.heightFt;
  }
  // Groups lines by type, which firstLine and numLines depend on. Being stable, it keeps the order
  // within a type, so index order holds and (0,0) and (1,0) stay first and second.
  std::stable_sort(defs.begin(), defs.end(), [](const PathDef& a, const PathDef& b) { return a.type < b.type; });

  std::vector<BuiltLine> built(defs.size());
  for (size_t i = 0; i < defs.size(); ++i) {
    built[i].def = defs[i];
    BuildBeziers(g, built[i]);
    BuildInOuts(g, built[i], uRef);
  }
  // Lap fractions from the reference line (0, 0), the first line.
  const BuiltLine& ref = built[0];
  const double refLen = ref.cum.back();
  auto lapAt = [&](double s) {
    const double w = g.Wrap(s);
    // The min covers a station so close to the lap's end that the division rounds up to N.
    const int k = std::min(N - 1, int(std::floor(w / g.ds)));
    const double f = w / g.ds - k;
    const double before = k == 0 ? 0.0 : ref.cum[k - 1];
    double v = (before + f * ref.len[k]) / refLen;
    return v >= 1.0 ? v - 1.0 : v;
  };
  for (BuiltLine& bl : built) {
    const size_t n = bl.segs.size();
    for (size_t i = 0; i <= n; ++i) {
      if (bl.def.closed)
        bl.lap.push_back(i == 0 || i == n ? 0.0f : F(ref.cum[i - 1] / refLen));
      else
        bl.lap.push_back(F(lapAt(bl.def.bounds[i])));
    }
    // A line too short to show a difference in single precision gets the next larger float at its
    // end, so its lap span is not zero.
    if (!bl.def.closed && bl.lap.front() == bl.lap.back()) bl.lap.back() = std::nextafter(bl.lap.back(), 2.0f);
  }

  // Speeds.
  double lapTime = 0;
  std::vector<double> fast0;
  for (BuiltLine& bl : built) {
    const Samples sm = Sample(g, bl);
    std::vector<double> v;
    if (bl.def.speedKind == 0) {
      v = CurvatureSpeeds(g, sm, bl.def.closed);
    } else {
      v.assign(sm.kappa.size(), bl.def.speedA);
      if (bl.def.speedKind == 2) {
        const std::vector<double> vc = CurvatureSpeeds(g, sm, false);
        // Negative marks an end that joins the racing speed, so the ramp starts or finishes at
        // what the curve allows there.
        const double a = bl.def.speedA < 0 ? vc.front() : bl.def.speedA;
        const double b = bl.def.speedB < 0 ? vc.back() : bl.def.speedB;
        double total = 0, run = 0;
        for (size_t i = 0; i + 1 < sm.dist.size(); ++i) total += sm.dist[i];
        for (size_t i = 0; i < v.size(); ++i) {
          // run equals total at the last sample, because total leaves out the final gap, so the
          // ramp reaches b exactly. Halfway from 200 to 80 ft/s the ramp gives 140, or less if the
          // curve demands it.
          v[i] = std::min(vc[i], a + (b - a) * (total > 0 ? run / total : 0));
          if (i < sm.dist.size()) run += sm.dist[i];
        }
      }
    }
    for (double x : v) bl.speeds.push_back(Mph(x));
    // The extra sample for the line's end: a closed line returns to its first speed, an open one
    // repeats its last.
    bl.speeds.push_back(bl.def.closed ? bl.speeds.front() : bl.speeds.back());
    if (bl.def.type == 1 && bl.def.index == 0) {
      fast0 = v;
      // Time for each gap at the speed of its first sample, with a floor of 1 ft/s so the division
      // stays finite.
      for (size_t i = 0; i < v.size(); ++i) lapTime += sm.dist[i] / std::max(1.0, v[i]);
    }
  }

  // Ranges: sound sections and track sections on (0, 0), braking nodes on (1, 0).
  built[0].ranges[4] = Ranges(StationRanges(g, [&](double s) { return s32(g.Wrap(s - 300) / (g.L / 4)); }));
  built[0].ranges[6] = Ranges(StationRanges(g, [&](double s) { return s32(g.Section(s)); }));
  {
    std::vector<std::pair<double, s32>> ends;
    const size_t n = fast0.size();
    // Braking where the speed falls by more than 1 ft/s over the next four
    // samples; runs shorter than half a segment join their neighbours.
    std::vector<s32> flag(n);
    // 1 marks braking and 2 the rest. The modulo lets the look-ahead run over the start line.
    for (size_t i = 0; i < n; ++i) flag[i] = fast0[(i + 4) % n] < fast0[i] - 1.0 ? 1 : 2;
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = 0; i < n;) {
        size_t j = i;
        while (j < n && flag[j] == flag[i]) ++j;
        // Runs under 16 of the 31 samples take the value before them. The first and last runs are
        // left alone, as they may be two halves of one run across the start line.
        if (j - i < 16 && i > 0 && j < n)
          for (size_t k = i; k < j; ++k) flag[k] = flag[i - 1];
        i = j;
      }
    s32 cur = flag[0];
    for (size_t i = 1; i < n; ++i)
      if (flag[i] != cur) {
        // Sample number to segments: i = 47 is 1 + 16/31, about 1.52.
        ends.push_back({double(i / 31) + (i % 31) / 31.0, cur});
        cur = flag[i];
      }
    // The same wrap rule as StationRanges: a tail equal to the start is covered by the first
    // record.
    if (ends.empty() || cur != flag[0]) ends.push_back({N - 0.001, cur});
    built[1].ranges[10] = Ranges(ends);
  }

  // Write the lines into the model.
  for (const BuiltLine& bl : built) {
    PtkLine_t l{};
    l.numSegs = u16(bl.segs.size());
    // Neighbouring segments share an end point, so each adds two and the line one more.
    l.numCVs = u16(2 * bl.segs.size() + 1);
    l.firstSeg = u32(m.segLen.size());
    l.ordinal = u32(m.lines.size());
    l.firstCV = u32(m.cvs.size());
    for (u32 k = 0; k < PTK_NUM_RANGE_LISTS; ++k) {
      l.numRanges[k] = u32(bl.ranges[k].size());
      // Set for empty lists too, where the matching count is 0.
      l.firstRange[k] = u32(m.ranges.size());
      for (const PtkRange_t& r : bl.ranges[k]) m.ranges.push_back(r);
    }
    ++m.numLines[bl.def.type];
    for (size_t i = 0; i < bl.segs.size(); ++i) {
      const Bez& b = bl.segs[i];
      if (i == 0) m.cvs.push_back({F(b.p0.x), F(b.p0.y), F(b.p0.z)});
      m.cvs.push_back({F(b.p1.x), F(b.p1.y), F(b.p1.z)});
      m.cvs.push_back({F(b.p2.x), F(b.p2.y), F(b.p2.z)});
      m.segLen.push_back(F(bl.len[i]));
      m.cumLen.push_back(F(bl.cum[i]));
      for (int k = 0; k < 3; ++k) m.poly.push_back(F(bl.poly[3 * i + k]));
      m.coeff.push_back({F(b.p0.x), F(b.p0.y), F(b.p0.z), 0.0f});
      m.coeff.push_back({F(b.p1.x), F(b.p1.y), F(b.p1.z), 0.0f});
      m.coeff.push_back({F(b.p2.x), F(b.p2.y), F(b.p2.z), 0.0f});
      // The fourth entry of each segment's group carries the length polynomial and the length
      // beside the three control points.
      m.coeff.push_back({F(bl.poly[3 * i]), F(bl.poly[3 * i + 1]), F(bl.poly[3 * i + 2]), F(bl.len[i])});
    }
    for (float f : bl.lap) m.lapFrac.push_back(f);
    for (u32 k = 0; k < PTK_NUM_INOUT; ++k) m.inOut[k].insert(m.inOut[k].end(), bl.inOut[k].begin(), bl.inOut[k].end());
    m.lines.push_back(l);
  }
  u32 first = 0;
  // A running total, valid because the lines were sorted by type before being written.
  for (u32 t = 0; t < PTK_NUM_LINE_TYPES; ++t) {
    m.firstLine[t] = first;
    first += m.numLines[t];
  }

  // ---- start positions
  bool located = true;
  const double row = 32.4;
  auto pos = [&](double s, double u) { return StartAt(m, g, s, u, &located); };
  auto& T = m.startPos;
  // Two cars to a row through the integer division: 0 and 1 at -60, 2 and 3 at -92.4, and the last
  // pair at -740.4.
  for (int i = 0; i < 44; ++i) T[2].push_back(pos(-60 - row * (i / 2), uRefOff + (i % 2 ? 6.25 : -6.25)));
  T[0] = T[2];
  for (int i = 0; i < 44; ++i) T[1].push_back(pos(g.zoneEnd - 20 - row * (i / 2), i % 2 ? B : A));
  for (int i = 0; i < 86; ++i) T[3].push_back(pos(-300 - row * (i / 2), uRefOff + (i % 2 ? 6.25 : -6.25)));
  // Follows the 86 double-file places in the same list, 130 in all, with one car to a row on the
  // reference line.
  for (int j = 0; j < 44; ++j) T[3].push_back(pos(-300 - row * j, uRefOff));
  for (int i = 0; i < 44; ++i) T[4].push_back(pos(eS - 100 - row * i, uRefOff));
  T[5] = T[2];
  T[6].push_back(pos(-20, uRefOff));
  T[7].push_back(pos(g.zoneEnd + 20, B));
  T[8].push_back(pos(-20, uRefOff));
  T[9].push_back(pos(-260, uRefOff));
  T[10].push_back(pos(eS - 60, uRefOff));
  T[11] = T[8];
  // One flag covers all the positions above, so a single car off the mesh fails the build.
  if (!located) {
    if (error) *error = "a start position is off the ground";
    return false;
  }
  for (u32 t = 0; t < PTK_NUM_INITPOS_TYPES; ++t) m.numStartPos[t] = u32(T[t].size());
  m.shadowOffset = 0;
  m.blobSize = 0;

  // ---- ai_spds.dat entry: header, line tables, samples.
  if (speedsBlob) {
    std::vector<u8>& out = *speedsBlob;
    // The header has 19 entries of 8 bytes: the line count and the offset of that type's table,
    // big-endian and counted from the start of the blob. Types without lines stay zero.
    out.assign(19 * 8, 0);
    std::vector<u32> tableAt(19, 0);
    for (u32 t = 0; t < 19; ++t) {
      if (!m.numLines[t]) continue;
      tableAt[t] = u32(out.size());
      plat::put_be32(&out[8 * t], m.numLines[t]);
      plat::put_be32(&out[8 * t + 4], tableAt[t]);
      out.resize(out.size() + 8 * m.numLines[t], 0);
    }
    for (size_t i = 0; i < built.size(); ++i) {
      const u32 t = u32(built[i].def.type), within = u32(i) - m.firstLine[t];
      const u32 at = u32(out.size());
      // Fills the second word of the line's table entry with where its samples begin; the first
      // word stays zero. Tables were reserved for each type beforehand, so the samples can simply
      // be appended.
      plat::put_be32(&out[tableAt[t] + 8 * within + 4], at);
      out.insert(out.end(), built[i].speeds.begin(), built[i].speeds.end());
    }
    while (out.size() % 4) out.push_back(0);
  }
  if (info) {
    info->params = p;
    info->refLengthFt = refLen;
    info->lapTimeSec = lapTime;
    info->slices = u32(N);
    info->triangles = u32(m.tris[0].size() + m.tris[1].size() + m.tris[2].size());
    info->quads = u32(m.quads[0].size() + m.quads[1].size() + m.quads[2].size());
    info->lines = u32(m.lines.size());
  }
  return true;
}

// Builds into a local Track and moves it to *out at the end, so a failure leaves the caller's
// object as it was.
bool Generate(const Params& p, Track* out, std::string* error) {
  ptrack_t m;
  Track t;
  // t is passed both for its speeds and as the summary; BuildModel sets single fields of the
  // summary and does not replace the whole object, so the speeds survive.
  if (!BuildModel(p, &m, &t.speeds, &t, error)) return false;
  AddLamps(p, &m);
  AddGlowsAndCrowd(p, &m);
  AddTrackObjects(p, &m);
  AddShadowChunk(p, &m);
  // Comes after the four Add calls, since the blob holds only what is in the model at this point.
  t.phys = PtkSerialiseBlob(m);
  if (!BuildRenderEntry(p, &t.render, error) || !BuildShadowEntry(p, &t.shadow, error)) return false;
  t.cameras = CameraEntry(PlaceCameras(p));
  *out = std::move(t);
  return true;
}

}  // namespace trackgen
