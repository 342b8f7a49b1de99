// Clipping on the processor: outcodes, screen extent and depth of boxes and
// point lists against a perspective projection.
#include <cstring>

#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender_local.h"

namespace {

// Both matrices are stored row by row, with the translation in elements 3, 7 and 11. They start as
// identity and keep their last value until set again.
Mat_t g_ClipProjection{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
Mat_t g_ClipModelView{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

constexpr f32 kHuge = 3.4028235e38f;

// Outcode of a clip-space point; each pair tests -w first.
inline u32 OutCode(f32 x, f32 y, f32 z, f32 w) {
  // Bits 1 and 2 mark x above w and below -w, 4 and 8 do the same for y, and 16 and 32 for z. For
  // example x = 3, w = 2 gives 1. Values equal to w count as inside.
  u32 c = 0;
  c |= x < -w ? 2u : (x > w ? 1u : 0u);
  c |= y < -w ? 8u : (y > w ? 4u : 0u);
  c |= z < -w ? 32u : (z > w ? 16u : 0u);
  return c;
}

// Accumulates the outcodes, extent and depth of camera-space points.
struct ClipAcc {
  // The AND starts with all six bits set, so an empty list yields 0x3F and reads as outside all
  // planes.
  u32 andc = 0x3F, orc = 0, n = 0;
  f32 wsum = 0.0f;
  TMClipBBox_t* ext;
  // Seven projection elements are kept and the others are taken as zero, so an orthographic
  // projection does not work here.
  f32 p00, p02, p11, p12, p22, p23, p32;

  explicit ClipAcc(TMClipBBox_t* e) : ext(e) {
    const f32* P = g_ClipProjection.m;
    p00 = P[0], p02 = P[2], p11 = P[5], p12 = P[6], p22 = P[10], p23 = P[11], p32 = P[14];
    if (ext) TMClipResetExtent(ext);
  }
  inline void Add(f32 cx, f32 cy, f32 cz) {
    const f32 x = p00 * cx + p02 * cz;
    const f32 y = p11 * cy + p12 * cz;
    const f32 z = p22 * cz + p23;
    // With the usual p32 of -1, w is the distance in front of the camera.
    const f32 w = p32 * cz;
    const u32 c = OutCode(x, y, z, w);
    andc &= c;
    orc |= c;
    wsum += w;
    ++n;
    if (ext) Widen(x, y, z, w);
  }
  void Widen(f32 x, f32 y, f32 z, f32 w) {
    f32* mn = &ext->Min.vx;
    f32* mx = &ext->Max.vx;
    // The extent is kept after the divide, where the view spans -1 to 1 on x, y and z.
    if (w > 0.0f) {
      const f32 inv = 1.0f / w;
      const f32 v[3] = {x * inv, y * inv, z * inv};
      for (int k = 0; k < 3; ++k) {
        if (v[k] < mn[k]) mn[k] = v[k];
        if (v[k] > mx[k]) mx[k] = v[k];
      }
      return;
    }
    // Behind the eye a division flips the point: take the whole view.
    for (int k = 0; k < 3; ++k) {
      if (mn[k] > -1.0f) mn[k] = -1.0f;
      if (mx[k] < 1.0f) mx[k] = 1.0f;
    }
  }
  u32 Result(f32* depth) const {
    // The mean w with its sign turned: for p32 = -1 and a mean distance of 10 this gives -10, the
    // mean camera-space z.
    if (depth) *depth = n ? -(wsum / f32(n)) : 0.0f;
    // A nonzero low byte means all points lie outside one common plane, so the shape can be
    // dropped. The next byte is zero when no point is outside any plane. Crossing just the x > w
    // plane gives 0x100.
    return andc | orc << 8;
  }
};

// The bottom row is taken as 0, 0, 0, 1, so model matrices must be affine.
inline void Xform3x4(const f32* M, f32 x, f32 y, f32 z, f32* out) {
  out[0] = M[0] * x + M[1] * y + M[2] * z + M[3];
  out[1] = M[4] * x + M[5] * y + M[6] * z + M[7];
  out[2] = M[8] * x + M[9] * y + M[10] * z + M[11];
}

}  // namespace

void TMClipProjection(const Mat_t* pProjection) {
  if (pProjection)
    g_ClipProjection = *pProjection;
  else
    MatGetSlot(2, &g_ClipProjection);
}

// Null takes the current matrix; if there is none, the previous one stays.
void TMClipMatrix(const Mat_t* pLocalToCamera) {
  if (!pLocalToCamera) pLocalToCamera = MatGetCurMatrixPtr();
  if (pLocalToCamera) g_ClipModelView = *pLocalToCamera;
}

// Builds the local-to-camera matrix from its parts. A null camera matrix means the current matrix,
// or identity if there is none, and the other two may be null. The multiplications must keep their
// order, shadow before local-to-world.
void TMClipMatrixWorld(const Mat_t* pWorldToCamera, const Mat_t* pShadowMat, const Mat_t* pLocalToWorld) {
  Mat_t m;
  if (pWorldToCamera)
    m = *pWorldToCamera;
  else if (const Mat_t* top = MatGetCurMatrixPtr())
    m = *top;
  else
    MatMakeUnitMatrix(&m);
  if (pShadowMat) MatMulMatrices4x4(&m, &m, pShadowMat);
  if (pLocalToWorld) MatMulMatrices4x4(&m, &m, pLocalToWorld);
  g_ClipModelView = m;
}

void TMClipGetMatrices(Mat_t* pProjection, Mat_t* pModelView) {
  if (pProjection) *pProjection = g_ClipProjection;
  if (pModelView) *pModelView = g_ClipModelView;
}

// Takes points already in camera space, three floats each, and skips the model matrix. A null list
// counts as empty.
u32 TMClipProjVertexList(const f32* pVert, u32 nVerts, TMClipBBox_t* pProjExtent, f32* pZDist) {
  ClipAcc acc(pProjExtent);
  for (u32 i = 0; pVert && i < nVerts; ++i, pVert += 3) acc.Add(pVert[0], pVert[1], pVert[2]);
  return acc.Result(pZDist);
}

// Like TMClipProjVertexList, but the points are in local space and go through the stored model
// matrix first.
u32 TMClipVertexList(const f32* pVert, u32 nVerts, TMClipBBox_t* pProjExtent, f32* pzDist) {
  ClipAcc acc(pProjExtent);
  const f32* M = g_ClipModelView.m;
  for (u32 i = 0; pVert && i < nVerts; ++i, pVert += 3) {
    f32 c[3];
    Xform3x4(M, pVert[0], pVert[1], pVert[2], c);
    acc.Add(c[0], c[1], c[2]);
  }
  return acc.Result(pzDist);
}

// Tests the eight corners of a local-space box and returns the same code as the lists. A null box
// gives the empty result, 0x3F.
u32 TMClipBBox(const TMClipBBox_t* pBBox, TMClipBBox_t* pProjExtent, f32* pZDist) {
  ClipAcc acc(pProjExtent);
  if (!pBBox) return acc.Result(pZDist);
  const f32* M = g_ClipModelView.m;
  // Each corner is the sum of one column term per axis: six products per
  // axis instead of nine per corner, added in the plain transform's order
  // so a corner clips exactly as the same point in a list does.
  f32 ax[2][3], ay[2][3], az[2][3], t[3];
  const f32 xs[2] = {pBBox->Min.vx, pBBox->Max.vx};
  const f32 ys[2] = {pBBox->Min.vy, pBBox->Max.vy};
  const f32 zs[2] = {pBBox->Min.vz, pBBox->Max.vz};
  for (int i = 0; i < 2; ++i)
    for (int r = 0; r < 3; ++r) {
      ax[i][r] = M[4 * r] * xs[i];
      ay[i][r] = M[4 * r + 1] * ys[i];
      az[i][r] = M[4 * r + 2] * zs[i];
      t[r] = M[4 * r + 3];
    }
  if (!pProjExtent) {
    // Outcodes and depth only: straight-line code for the eight corners.
    u32 andc = 0x3F, orc = 0;
    f32 wsum = 0.0f;
    for (u32 k = 0; k < 8; ++k) {
      // Bits 0, 1 and 2 of k pick min or max for x, y and z, so k = 5 is max x, min y, max z.
      const f32* a = ax[k & 1];
      const f32* b = ay[(k >> 1) & 1];
      const f32* c = az[(k >> 2) & 1];
      const f32 cx = a[0] + b[0] + c[0] + t[0], cy = a[1] + b[1] + c[1] + t[1], cz = a[2] + b[2] + c[2] + t[2];
      const f32 w = acc.p32 * cz;
      const u32 code = OutCode(acc.p00 * cx + acc.p02 * cz, acc.p11 * cy + acc.p12 * cz, acc.p22 * cz + acc.p23, w);
      andc &= code;
      orc |= code;
      wsum += w;
    }
    if (pZDist) *pZDist = -(wsum / 8.0f);
    return andc | orc << 8;
  }
  for (u32 k = 0; k < 8; ++k) {
    const f32* a = ax[k & 1];
    const f32* b = ay[(k >> 1) & 1];
    const f32* c = az[(k >> 2) & 1];
    acc.Add(a[0] + b[0] + c[0] + t[0], a[1] + b[1] + c[1] + t[1], a[2] + b[2] + c[2] + t[2]);
  }
  return acc.Result(pZDist);
}

void TMClipResetExtent(TMClipBBox_t* pBBox) {
  if (!pBBox) return;
  // Min starts above and Max below any usual value, so the first point sets both.
  pBBox->Min.vx = pBBox->Min.vy = pBBox->Min.vz = kHuge;
  pBBox->Max.vx = pBBox->Max.vy = pBBox->Max.vz = -kHuge;
}
