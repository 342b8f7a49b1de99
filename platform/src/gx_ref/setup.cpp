// Primitive set-up shared by the picture back ends.
#include "setup.h"

#include <cmath>

namespace plat::gx::raster {
namespace {

struct CVert {  // clip space with attributes, for clipping
  f32 c[4];
  f32 col[2][4];
  f32 tex[8][3];
};

CVert FromVertex(const Vertex& v) {
  CVert o;
  for (int i = 0; i < 4; ++i) o.c[i] = v.clip[i];
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 4; ++i) o.col[k][i] = v.color[k][i];
  for (int t = 0; t < 8; ++t)
    for (int i = 0; i < 3; ++i) o.tex[t][i] = v.tex[t][i];
  return o;
}

// Linear mixing is correct here because w has not been divided out yet; f 0 gives a and f 1 gives
// b.
CVert Mix(const CVert& a, const CVert& b, f32 f) {
  CVert o;
  for (int i = 0; i < 4; ++i) o.c[i] = a.c[i] + (b.c[i] - a.c[i]) * f;
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 4; ++i) o.col[k][i] = a.col[k][i] + (b.col[k][i] - a.col[k][i]) * f;
  for (int t = 0; t < 8; ++t)
    for (int i = 0; i < 3; ++i) o.tex[t][i] = a.tex[t][i] + (b.tex[t][i] - a.tex[t][i]) * f;
  return o;
}

// Window position as the front end computes it.
SVert ToWindow(const FragmentState& s, const CVert& v) {
  const f32* vp = s.viewport;
  const f32 halfW = vp[2] * 0.5f, halfH = vp[3] * 0.5f, cx = vp[0] + halfW, cy = vp[1] + halfH;
  // A zero w puts the vertex at the viewport centre instead of dividing by zero.
  f32 iw = v.c[3] != 0 ? 1.0f / v.c[3] : 0.0f;
  SVert o;
  o.x = cx + halfW * (v.c[0] * iw);
  // Clip y points up and window y down, hence the minus.
  o.y = cy - halfH * (v.c[1] * iw);
  // z/w of -1 lands on vp[4] and 0 on vp[5], matching the two planes that Plane measures.
  o.z = vp[5] + v.c[2] * iw * (vp[5] - vp[4]);
  // The clip w is kept undivided, since the rasterizer needs it for its perspective weights.
  o.w = v.c[3];
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 4; ++i) o.col[k][i] = v.col[k][i];
  for (int t = 0; t < 8; ++t)
    for (int i = 0; i < 3; ++i) o.tex[t][i] = v.tex[t][i];
  return o;
}

// Distance to the near plane (z = -w) and the far plane (z = 0), in the
// console's clip convention; inside when both are at least 0.
f32 Plane(const CVert& v, int p) { return p == 0 ? v.c[2] + v.c[3] : -v.c[2]; }

// Cuts the triangle at the near and far planes, moves what is left to the window, culls it if
// asked and appends it as triangles. The sides of the view are not clipped here; the rasterizer
// limits its pixel box instead.
void ClipTriangle(const FragmentState& s, const CVert& a, const CVert& b, const CVert& c, bool cull,
                  std::vector<SVert>* out) {
  // A plane adds at most one vertex to a convex polygon, so two planes turn 3 into at most 5. The
  // two buffers take turns as input and output.
  CVert buf[2][9];
  int n = 3;
  buf[0][0] = a, buf[0][1] = b, buf[0][2] = c;
  int cur = 0;
  for (int p = 0; p < 2; ++p) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const CVert& u = buf[cur][i];
      const CVert& v = buf[cur][(i + 1) % n];
      f32 du = Plane(u, p), dv = Plane(v, p);
      if (du >= 0) buf[cur ^ 1][m++] = u;
      // The signs differ, so the divisor cannot be zero. Distances 1 and -3 put the cut at 1 / 4
      // of the way from u to v.
      if ((du >= 0) != (dv >= 0)) buf[cur ^ 1][m++] = Mix(u, v, du / (du - dv));
    }
    cur ^= 1;
    n = m;
    if (n < 3) return;
  }
  SVert w[9];
  for (int i = 0; i < n; ++i) w[i] = ToWindow(s, buf[cur][i]);
  // Winding on screen (y down): clockwise is the front.
  if (cull) {
    // Sums the whole polygon, so the verdict holds for all its triangles alike. An area of exactly
    // 0 counts as back.
    f32 area = 0;
    for (int i = 0; i < n; ++i) {
      const SVert& p = w[i];
      const SVert& q = w[(i + 1) % n];
      area += p.x * q.y - q.x * p.y;
    }
    bool front = area > 0;
    if (s.cullMode == GX_CULL_ALL) return;
    if (s.cullMode == GX_CULL_BACK && !front) return;
    if (s.cullMode == GX_CULL_FRONT && front) return;
  }
  // A fan from the first vertex covers the polygon, which stays convex through clipping.
  for (int i = 1; i + 1 < n; ++i) {
    out->push_back(w[0]);
    out->push_back(w[i]);
    out->push_back(w[i + 1]);
  }
}

// A quad around window positions: offsets dx, dy (pixels) move clip x, y.
CVert Offset(const FragmentState& s, const CVert& v, f32 dx, f32 dy) {
  // Multiplying by w cancels the later divide: 2 pixels at w 4 with a half width of 320 add 0.025
  // to clip x. A viewport side of zero size leaves that coordinate alone.
  CVert o = v;
  f32 halfW = s.viewport[2] * 0.5f, halfH = s.viewport[3] * 0.5f;
  if (halfW != 0) o.c[0] += dx * v.c[3] / halfW;
  if (halfH != 0) o.c[1] -= dy * v.c[3] / halfH;
  return o;
}

void Line(const FragmentState& s, const Vertex& va, const Vertex& vb, std::vector<SVert>* out) {
  CVert a = FromVertex(va), b = FromVertex(vb);
  // Dropped whole when an end has no positive w, as the window positions used below would mean
  // nothing there.
  if (a.c[3] <= 0 || b.c[3] <= 0) return;
  // The width counts sixths of a pixel, and this is half of it: 6 gives 0.5 to either side, a line
  // one pixel wide.
  f32 half = f32(s.lineWidth) / 12.0f;
  f32 ax = va.win[0], ay = va.win[1], bx = vb.win[0], by = vb.win[1];
  // Widened across the minor axis, as the hardware draws lines.
  bool xMajor = std::fabs(bx - ax) >= std::fabs(by - ay);
  f32 ox = xMajor ? 0 : half, oy = xMajor ? half : 0;
  CVert a0 = Offset(s, a, -ox, -oy), a1 = Offset(s, a, ox, oy);
  CVert b0 = Offset(s, b, -ox, -oy), b1 = Offset(s, b, ox, oy);
  // Both corners of an end share its attributes, so they vary along the line but not across it.
  // Culling is off because the winding depends on the line's direction.
  ClipTriangle(s, a0, b0, b1, false, out);
  ClipTriangle(s, a0, b1, a1, false, out);
}

void Point(const FragmentState& s, const Vertex& v, std::vector<SVert>* out) {
  CVert p = FromVertex(v);
  if (p.c[3] <= 0) return;
  // In sixths of a pixel as for lines: size 12 gives h 1, a square 2 pixels wide. All four corners
  // carry the same attributes.
  f32 h = f32(s.pointSize) / 12.0f;
  CVert q[4] = {Offset(s, p, -h, -h), Offset(s, p, h, -h), Offset(s, p, h, h), Offset(s, p, -h, h)};
  ClipTriangle(s, q[0], q[1], q[2], false, out);
  ClipTriangle(s, q[0], q[2], q[3], false, out);
}

}  // namespace

// Appends to tris without clearing it, three entries to a triangle. Vertices left over from an
// incomplete primitive are ignored, and an unknown primitive adds nothing.
void Assemble(const FragmentState& s, const Draw& d, std::vector<SVert>* tris) {
  const Vertex* v = d.vertices;
  const u32 n = d.count;
  auto tri = [&](u32 i, u32 j, u32 k) { ClipTriangle(s, FromVertex(v[i]), FromVertex(v[j]), FromVertex(v[k]), true, tris); };
  switch (d.primitive) {
    case GX_QUADS:
      // Split along the diagonal from the first to the third vertex, both halves keeping the
      // quad's winding.
      for (u32 i = 0; i + 3 < n; i += 4) tri(i, i + 1, i + 2), tri(i, i + 2, i + 3);
      break;
    case GX_TRIANGLES:
      for (u32 i = 0; i + 2 < n; i += 3) tri(i, i + 1, i + 2);
      break;
    case GX_TRIANGLESTRIP:
      // Every second triangle swaps two vertices so all keep the strip's winding.
      for (u32 i = 0; i + 2 < n; ++i) (i & 1) ? tri(i + 1, i, i + 2) : tri(i, i + 1, i + 2);
      break;
    case GX_TRIANGLEFAN:
      for (u32 i = 1; i + 1 < n; ++i) tri(0, i, i + 1);
      break;
    case GX_LINES:
      for (u32 i = 0; i + 1 < n; i += 2) Line(s, v[i], v[i + 1], tris);
      break;
    case GX_LINESTRIP:
      for (u32 i = 0; i + 1 < n; ++i) Line(s, v[i], v[i + 1], tris);
      break;
    case GX_POINTS:
      for (u32 i = 0; i < n; ++i) Point(s, v[i], tris);
      break;
    default:
      break;
  }
}

}  // namespace plat::gx::raster
