// Geometry instances: identity patch and matrices at load, the per-viewport
// clip pass over the region tree, the per-node draw pass.
//
// Every index the model names (geometry, region, level record, instance) is
// checked against its count before use, and the region walk visits at most as
// many regions as the model has, so a damaged tree cannot loop or read past
// its arrays.
#include "game/render/geominst.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Source/Common/Memory/mem.h"

namespace {

// Prepares instance matrices at load, then chooses and draws instances per viewport. The clip pass
// walks the region tree from region 0, picks a detail level by distance and links the chosen
// instances through pNext into one list per geometry; the draw pass follows those lists for a
// node. The projection, camera matrices and list array must be set before clipping. Both passes
// meet only in the caller's head array and the shared pNext links, so a viewport has to be drawn
// before the next clip of the same model rebuilds them.
struct ClipState {
  Mat_t proj{};
  Mat_t localToCamera{};
  TMInstanceDef_T** heads = nullptr;
  u32 count = 0;
  // The walk of one viewport: regions still allowed and the model walked.
  s32 budget = 0;
  // Set only while GeomInstClipViewport walks a model, null otherwise.
  TMInstanceDefHeader_t* inst = nullptr;
  TMInstanceRegionHeader_t* regions = nullptr;
};
ClipState s_clip;

// Holds its own pointer to the list heads, so the caller must bind the array the clip pass filled
// here as well.
struct RenderState {
  TMInstanceDef_T** heads = nullptr;
  u32 count = 0;
  u32 fadeEntries = 0;
  const f32* fadeScales = nullptr;
  u32 fadeCount = 0;
};
RenderState s_render;

// Missing bones, missing angles or an index out of range give false, which leaves the reference as
// it was. A missing scale table counts as scale 1.
bool IsIdentity(const TMSkeleton_t* sk, s32 r) {
  if (!sk || r < 0 || u32(r) >= sk->NumBones) return false;
  const CharBone_t* b = sk->pBones.get();
  const CharRefAngle_t* a = sk->pRefAngles.get();
  const Vec3_t* s = sk->pScale.get();
  if (!b || !a) return false;
  const Vec3_t& p = b[r].Pos;
  if (p.vx != 0.0f || p.vy != 0.0f || p.vz != 0.0f) return false;
  if (a[r].vx != 0 || a[r].vy != 0 || a[r].vz != 0) return false;
  if (s && (s[r].vx != 1.0f || s[r].vy != 1.0f || s[r].vz != 1.0f)) return false;
  return true;
}

// Total instance count: the end of the last geometry's range, never past the
// definitions the relocation kept (as many as the identifiers name).
u32 TotalInstances(const TMInstanceDefHeader_t* h) {
  if (!h || h->nGeoms <= 0 || !h->pNode || !h->pDef) return 0;
  // The highest definition named, plus one: identifiers naming 0, 4 and 2 give 5. Without
  // identifiers the total is 0 and no instance is used.
  u32 defs = 0;
  if (const TMInstanceID_T* ids = h->pInstanceIDs.get(); ids && ids->pInstanceDefRef)
    for (s32 i = 0; i < ids->nIDs; ++i) defs = std::max<u32>(defs, u32(s32(ids->pInstanceDefRef.get()[i]) + 1));
  return std::min<u32>(h->pNode.get()[h->nGeoms - 1].nEndInstance, defs);
}

void PushLevel(const TMLodRefs_T& lod, f32 dist) {
  // A level with no references falls back to the next nearer one: with counts 5, 2, 0, 0 a
  // distance in level 3 ends at level 1.
  u32 level = GeomInstLodOfDistance(dist);
  while (level > 0 && lod.nRefs[level] <= 0) --level;
  const s32 n = lod.nRefs[level];
  const TMInstanceRegionDef_t* refs = lod.pInstanceRefs[level].get();
  if (n <= 0 || !refs) return;
  TMInstanceDefHeader_t* h = s_clip.inst;
  const u32 total = TotalInstances(h);
  TMInstanceDef_T* defs = h->pDef.get();
  const TMInstanceNode_T* nodes = h->pNode.get();
  // Walked backwards because each push goes to the front of a list, so instances come out in
  // stored order. The junction loop in ProcessRegion runs backwards to the same effect.
  for (s32 i = n - 1; i >= 0; --i) {
    const s32 g = refs[i].idxDef;
    if (g < 0 || g >= h->nGeoms) continue;
    // idxInstance counts from the start of the geometry's range: begin 10 and index 3 name
    // definition 13.
    const s32 d = s32(nodes[g].nBeginInstance) + refs[i].idxInstance;
    if (d < 0 || u32(d) >= total || u32(d) >= nodes[g].nEndInstance) continue;
    TMInstanceDef_T* def = &defs[d];
    if (def->iRefGeom < 0 || u32(def->iRefGeom) >= s_clip.count) continue;
    TMInstanceDef_T*& head = s_clip.heads[def->iRefGeom];
    if (head == def) continue;  // named twice in a row: keep the list acyclic
    def->pNext = head;
    head = def;
  }
}

// Distance of a level record's box without the clipper: the camera depth of
// its centre through the projection's element 14, the clip-space w the
// clipper averages (positive in front of the camera in both walks).
f32 NoClipDistance(const TMClipBBox_t& b) {
  const f32 cx = (b.Min.vx + b.Max.vx) * 0.5f, cy = (b.Min.vy + b.Max.vy) * 0.5f,
            cz = (b.Min.vz + b.Max.vz) * 0.5f;
  const f32* m = s_clip.localToCamera.m;
  // Only the depth row of the transform is needed. With projection element 14 at -1, a centre at z
  // = -50 gives distance 50.
  const f32 z = m[8] * cx + m[9] * cy + m[10] * cz + m[11];
  return z * s_clip.proj.m[14];
}

void ProcessRegion(s32 index, bool clip);
// A region tested against the view, and one known to lie wholly inside it.
void _GeomInstClipProcessSubRegion(s32 index) { ProcessRegion(index, true); }
void _GeomInstNoClipProcessSubRegion(s32 index) { ProcessRegion(index, false); }

void ProcessRegion(s32 index, bool clip) {
  TMInstanceRegionHeader_t* rh = s_clip.regions;
  // The index is checked first, so a bad one costs no budget. With five regions a cycle ends at
  // the sixth visit.
  if (index < 0 || index >= rh->nRegions || --s_clip.budget < 0) return;
  const TMInstanceRegion_t* region = rh->pRegion[index].get();
  if (!region) return;
  if (clip) {
    f32 z = 0;
    TMClipBBox_t proj;
    const u32 code = TMClipBBox(&region->bbox, &proj, &z);
    // A box wholly outside drops the region with everything below it. One that crosses no plane
    // switches testing off for its junctions and subregions too.
    if (code & TMCLIP_MASK_REJECT) return;
    if (!(code & TMCLIP_MASK_CROSS)) clip = false;
  }
  for (s32 j = region->nRefs - 1; j >= 0; --j) {
    const TMInstanceJunctionDef_t& jn = region->Junction[j];
    // An end of -1 marks a subregion, whose index is in iBeginLodRefs; any other value is the
    // index of a level record.
    if (jn.iEndLodRefs == -1) {
      if (clip) _GeomInstClipProcessSubRegion(jn.iBeginLodRefs);
      else _GeomInstNoClipProcessSubRegion(jn.iBeginLodRefs);
      continue;
    }
    if (jn.iEndLodRefs < 0 || jn.iEndLodRefs >= rh->nLODS || !rh->pLODRefs) continue;
    const TMLodRefs_T& lod = rh->pLODRefs.get()[jn.iEndLodRefs];
    f32 dist;
    if (clip) {
      TMClipBBox_t proj;
      f32 depth = 0;
      if (TMClipBBox(&lod.bbox, &proj, &depth) & TMCLIP_MASK_REJECT) continue;
      // Negated so that distance grows away from the camera, as NoClipDistance returns it.
      dist = -depth;
    } else {
      dist = NoClipDistance(lod.bbox);
    }
    PushLevel(lod, dist);
  }
}

void LoadMatrix(const Mat_t& m) {
  Mat_t view;
  if (const Mat_t* top = MatGetCurMatrixPtr()) {
    MatMulMatrices(&view, top, &m);
    // Forces the bottom row to that of an affine matrix, whatever the product left there.
    view.m[12] = 0, view.m[13] = 0, view.m[14] = 0, view.m[15] = 1;
  } else {
    view = m;
  }
  TMXform(GX_PNMTX0, &view);
}

// The register keeps its value between draws, so code that lowers the alpha must put it back.
void SetK1Alpha(u8 alpha) { GXSetTevKColor(GX_KCOLOR1, GXColor{0, 0, 0, alpha}); }

}  // namespace

// ---- [SECTION] load ---------------------------------------------------------------------
void GeomInstPatchXform(TMInstanceDefHeader_t* h) {
  if (!h || !h->pNode || !h->pDef) return;
  const TMSkeleton_t* sk = h->pSkeleton.get();
  const u32 total = TotalInstances(h);
  TMInstanceDef_T* defs = h->pDef.get();
  // A reference of -1 makes the draw pass use the last matrix, the plain base. Running this again
  // changes nothing, since -1 never tests as identity.
  for (s32 g = 0; g < h->nGeoms; ++g) {
    const TMInstanceNode_T& n = h->pNode.get()[g];
    for (u32 i = n.nBeginInstance; i < n.nEndInstance && i < total; ++i)
      if (IsIdentity(sk, defs[i].idxMatrixRef)) defs[i].idxMatrixRef = -1;
  }
}

// Returns one matrix per bone plus the base at the end, so 24 bones give 25 matrices. The caller
// owns the array and releases it with GeomInstFreeMatrices. On failure the result is null and the
// count 0.
Mat_t* GeomInstCreateMatrices(TMInstanceDefHeader_t* h, u32* outCount, const Mat_t* base) {
  if (outCount) *outCount = 0;
  if (!h) return nullptr;
  const TMSkeleton_t* sk = h->pSkeleton.get();
  const u32 n = (sk && sk->pBones && sk->pRefAngles) ? sk->NumBones : 0;
  auto* out = static_cast<Mat_t*>(MemHAllocMem(MEM_HEAP_MAIN, (n + 1) * u32(sizeof(Mat_t)), MEM_FLAG_ALIGN32, 0));
  if (!out) return nullptr;
  Mat_t b;
  if (base) b = *base;
  else MatMakeUnitMatrix(&b);
  for (u32 i = 0; i < n; ++i) {
    const CharBone_t& bone = sk->pBones.get()[i];
    const CharRefAngle_t& a = sk->pRefAngles.get()[i];
    const Vec3_t scale = sk->pScale ? sk->pScale.get()[i] : Vec3_t{1, 1, 1};
    // Every bone starts afresh from the base, not from another bone's matrix, and the push and pop
    // leave the caller's matrix stack as it was.
    MatPush();
    MatLoad(&b);
    MatTranslate(&bone.Pos);
    MatRotZYX(AngleT(a.vz) * 256, AngleT(a.vy) * 256, AngleT(a.vx) * 256);
    MatScaleRow(scale.vx, scale.vy, scale.vz);
    MatStore(&out[i]);
    MatPop();
  }
  // The draw pass finds this entry as n - 1 for references of -1, so it must stay last.
  out[n] = b;
  if (outCount) *outCount = n + 1;
  return out;
}

void GeomInstFreeMatrices(Mat_t* m) {
  if (m) MemFree(m);
}

// ---- [SECTION] clip pass ------------------------------------------------------------------
void GeomInstClipSetProjMat(const Mat_t* m) {
  if (!m) return;
  // Kept as a copy because NoClipDistance reads it later, during the walk.
  s_clip.proj = *m;
  TMClipProjection(&s_clip.proj);
}

void GeomInstClipSetCamAndWorldMats(const Mat_t* camera, const Mat_t* localToWorld) {
  if (!camera || !localToWorld) return;
  // Takes boxes from model space straight to camera space, so it has to be set again whenever the
  // camera or the model's placement changes.
  MatMulMatrices4x4(&s_clip.localToCamera, camera, localToWorld);
  TMClipMatrix(&s_clip.localToCamera);
}

void GeomInstClipSetInstDefListArray(TMInstanceDef_T** heads, u32 count) {
  s_clip.heads = heads;
  s_clip.count = heads ? count : 0;
}

void GeomInstClipViewport(TMModel_T* model, u32 /*vpt*/) {
  if (!model || !model->pInstances || !s_clip.heads) return;
  // Cleared before the region checks, so a model without regions leaves empty lists, not those of
  // the last viewport. Old pNext links do no harm, as the first push onto an empty list writes
  // null.
  std::fill_n(s_clip.heads, s_clip.count, nullptr);
  TMInstanceDefHeader_t* h = model->pInstances;
  TMInstanceRegionHeader_t* rh = model->pInstanceRegionHeader;
  if (!rh || rh->nRegions <= 0 || !h->pNode || !h->pDef || h->nGeoms <= 0) return;
  s_clip.inst = h;
  s_clip.regions = rh;
  s_clip.budget = rh->nRegions;
  _GeomInstClipProcessSubRegion(0);
  s_clip.inst = nullptr;
  s_clip.regions = nullptr;
}

// ---- [SECTION] draw pass -------------------------------------------------------------------
void GeomInstRenderSetInstDefListArray(TMInstanceDef_T** heads, u32 count) {
  s_render.heads = heads;
  s_render.count = heads ? count : 0;
}

// Zero turns fading off; geometries with an index of n or more draw at full alpha.
void GeomInstRenderSetFadeEntries(u32 n) { s_render.fadeEntries = n; }

void GeomInstRenderBindFadeDistScales(const f32* scales, u32 count) {
  s_render.fadeScales = scales;
  s_render.fadeCount = count;
}

u32 GeomInstGetNumInstances(const TMInstanceDefHeader_t* h) { return TotalInstances(h); }

u32 GeomInstLodOfDistance(f32 d) {
  // Each limit belongs to the nearer level: a distance equal to the second limit gives level 1.
  if (d <= kGeomInstLodDist[0]) return 0;
  if (d <= kGeomInstLodDist[1]) return 1;
  if (d <= kGeomInstLodDist[2]) return 2;
  return 3;
}

u32 GeomInstFadeAlpha(u32 nearDist, u32 farDist, u32 d) {
  const u32 lo = std::min(nearDist, farDist), hi = std::max(nearDist, farDist);
  // Near below far fades out with distance: 100 and 200 give 127 at 150. Swapped values fade in:
  // 200 and 100 give 63 at 125. Equal values switch from 0 to 255 just past the limit, and no
  // division by zero is reached.
  if (nearDist < farDist) {
    if (d <= lo) return 255;
    if (d > hi) return 0;
    return u32((1.0f - f32(d - lo) / f32(hi - lo)) * 255.0f);
  }
  if (d <= lo) return 0;
  if (d > hi) return 255;
  return u32(f32(d - lo) / f32(hi - lo) * 255.0f);
}

void GeomInstRenderByNode(u32 node, const Mat_t* matrices, u32 n, u32 vpt) {
  TMRenderState_T& st = TMRender_State;
  TMGeometry_t* body = st.pGeometry;
  TMSGHeader_t* sg = st.pSGHeader;
  if (!body || !body->pGeom || !st.pInstances || !sg || !s_render.heads || node >= sg->numSGNodes) return;
  const TMSGNode_t* sgNode = TMSwapGetNode(sg, node);
  if (!sgNode) return;
  SetK1Alpha(255);
  // Without a camera there is no distance to measure, so instances draw unfaded.
  const TMViewportCamInfo_t* cam = vpt < 4 ? st.pCamInfos[vpt] : nullptr;
  // A damaged list cannot run longer than the model has instances.
  const u32 maxSteps = TotalInstances(st.pInstances);
  const TMFadeInfo_t* fades = s_render.fadeEntries ? st.pFadeInfoList : nullptr;
  // No accepted reference has this value, so the first instance drawn always counts as a change of
  // matrix.
  s32 lastRef = INT_MIN;
  for (u32 s = 0; s < sgNode->nStates; ++s) {
    if (!TMSwapGetState(sg, node, s)) break;
    u16 refs[512];
    const u32 nRefs = TMSwapGetGeomRefs(sg, refs, 512, node, s);
    for (u32 k = 0; k < nRefs; ++k) {
      const u32 gi = refs[k];
      if (gi >= body->nGeom || gi >= s_render.count) continue;
      TMGeom_T* g = &body->pGeom.get()[gi];
      bool bound = false;
      u32 steps = 0;
      for (TMInstanceDef_T* d = s_render.heads[gi]; d && steps < maxSteps; d = d->pNext.get(), ++steps) {
        const s32 r = d->idxMatrixRef;
        const Mat_t* m = nullptr;
        if (r < -1) continue;
        if (r == -1) m = (matrices && n) ? &matrices[n - 1] : nullptr;
        else if (u32(r) < n && matrices) m = &matrices[r];
        u32 alpha = 255;
        if ((g->Flags & GEOMINST_FLAG_FADE) && cam && fades && gi < s_render.fadeEntries) {
          f32 px = 0, py = 0;
          if (const TMClipBBox_t* box = TMExtentsDefGetExtent(st.pExtentsDefList, g->iExtent)) {
            px = (box->Min.vx + box->Max.vx) * kGeomInstHalfCmToFt;
            py = -(box->Min.vz + box->Max.vz) * kGeomInstHalfCmToFt;
          }
          // Only the matrix translation moves the box centre; rotation and scale are left out of
          // the fade distance, as is height.
          if (m) px += m->m[3], py += m->m[7];
          const f32 dx = px - cam->Pos.vx, dy = py - cam->Pos.vy;
          const f32 dist = cam->fPercievedDistScale * std::sqrt(dx * dx + dy * dy);
          // Far beyond the 16-bit range reads as the farthest distance.
          const u32 du = dist >= 65535.0f ? 65535u : dist > 0.0f ? u32(dist) : 0u;
          const TMFadeInfo_t& f = fades[gi];
          alpha = GeomInstFadeAlpha(f.uFadeNear, f.uFadeFar, du);
        }
        // Skipped before the matrix step, so lastRef still describes the last instance drawn.
        if (alpha == 0) continue;
        if (r != lastRef) {
          if (m) LoadMatrix(*m);
          lastRef = r;
        }
        TMMaterialList_t* savedList = nullptr;
        void* over = d->pMaterialOverRide.get();
        if (over) {
          savedList = st.pMaterialList;
          // The list is unbound before the override is bound, and the saved one returns after the
          // draw so the next instance gets its usual materials.
          TMRenderBindMaterialList(nullptr);
          TMRenderBindMaterial(static_cast<TMMaterial_t*>(over));
        }
        if (alpha < 255) SetK1Alpha(u8(alpha));
        // The first visible instance sets the geometry up in full; later ones only replay its
        // display list. dlSize counts blocks of 32 bytes, so 3 means 96 bytes.
        if (!bound) {
          TMRenderGeomPtr(g);
          bound = true;
        } else if (g->pDisplayList && g->dlSize) {
          GXCallDisplayList(g->pDisplayList.get(), u32(g->dlSize) * 32);
        }
        if (alpha < 255) SetK1Alpha(255);
        if (over) TMRenderBindMaterialList(savedList);
      }
    }
  }
}
