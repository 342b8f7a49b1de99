// Sky dome: loads a dome model of tk_sky.dat, keeps its own vertex-colour
// material, and draws dome and clouds behind everything in a projection
// that reaches far past the track's.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/tmrender/tmrender.h"
#include "Source/Common/viewport/viewport.h"
#include "game/camera/vptmanager.h"
#include "game/flow/membudget.h"
#include "game/render/geominst.h"
#include "game/render/env.h"
#include "game/render/materialalloc.h"
#include "game/render/propmat.h"
#include "game/render/skyobj.h"
#include "game/render/skyobj_local.h"
#include "platform/gx.h"

namespace {

constexpr u32 kSkyFile = 4;
constexpr f32 kDegToAngle = 46603.38f;

// Lives in heap memory and is built and destroyed by hand. Each viewport has its own camera copy,
// so drawing one does not overwrite another's.
struct DomeRecord {
  SkyModel_t dome;
  MaterialAllocC* material = nullptr;
  VptViewportHdr_t camCopy[5]{};
};
DomeRecord* s_dome = nullptr;
void DomeBound();

// Asks for at least one byte, so a model without geometry still gets a valid heads pointer and
// null means only that the allocation failed.
void* HeapAlloc(u32 n) { return MemHAllocMem(MEM_HEAP_MAIN, std::max<u32>(n, 1), MEM_FLAG_ALIGN32, 0); }

void ToGx(const Mat_t& m, f32 out[4][4]) {
  // Row by row: element 7 goes to out[1][3].
  for (u32 i = 0; i < 16; ++i) out[i / 4][i % 4] = m.m[i];
}

}  // namespace

// ---- shared model loading ---------------------------------------------------------------------
bool SkyModelLoad(SkyModel_t* s, s32 entry) {
  SkyModelUnload(s);
  ResFileT* f = ResManGetResource(kSkyFile);
  if (!f || entry < 0) return false;
  const u32 size = ResGetSize(f, u32(entry));
  if (size < sizeof(TMHeader_t)) return false;
  void* image = ResLoad(f, u32(entry), 0);
  if (!image) return false;
  FMMemBudget.RegisterAlloc(MemBudgetE(0), size);
  // Set before binding: should the bind turn the image down, SkyModelUnload still knows which
  // entry to return and takes its size off the budget again.
  s->entry = entry;
  return SkyModelBind(s, image, size);
}

// Prepares an image already in memory. Size and pointer are stored before the checks so that an
// unload works after a failure. The instance matrices are not made here; DomeBound adds them for
// the dome, from the world matrix set below.
bool SkyModelBind(SkyModel_t* s, void* image, u32 size) {
  s->size = size;
  s->image = image;
  if (!image || size < sizeof(TMHeader_t) || std::memcmp(image, "TMdl", 4) != 0) return false;
  auto* h = static_cast<TMHeader_t*>(image);
  TMModelReset(&s->model);
  TMModelResRelocate(h, size);
  TMModelBindModelRes(&s->model, h);
  s->bound = true;
  TMModelAllocChannels(&s->model);
  const EnvSettings_t* env = EnvGetCurrent();
  // Without an environment the sun stands straight up. Its x and y are then both 0, atan2 gives 0
  // and the dome is turned by 90 degrees.
  LLSkyObjWorldMatrix(&s->world, env ? env->vSunDir : Vec3_t{0, 0, 1});
  GeomInstPatchXform(s->model.pInstances);
  s->bBlend = 0;
  std::fill_n(s->color, 4, 0.0f);
  // One list head per geometry; the clip and the draw share this array.
  s->numHeads = s->model.pGeometry ? u16(s->model.pGeometry->nGeom) : 0;
  s->heads = static_cast<TMInstanceDef_T**>(HeapAlloc(s->numHeads * u32(sizeof(TMInstanceDef_T*))));
  if (s->heads) std::fill_n(s->heads, s->numHeads, nullptr);
  else s->numHeads = 0;
  return true;
}

// A second call finds neither image nor size and returns, so callers need not track whether a
// model is loaded.
void SkyModelUnload(SkyModel_t* s) {
  if (!s->image && !s->size) return;
  if (s->heads) MemFree(s->heads);
  GeomInstFreeMatrices(s->matrices);
  s->heads = nullptr, s->numHeads = 0;
  s->matrices = nullptr, s->numMatrices = 0;
  if (s->bound) TMModelFreeChannels(&s->model);
  s->model = {};
  s->bound = false;
  // An image handed in by the caller stays the caller's.
  if (s->entry >= 0) {
    FMMemBudget.RegisterFree(MemBudgetE(0), s->size);
    if (ResFileT* f = ResManGetResource(kSkyFile)) ResUnLoad(f, u32(s->entry));
  }
  s->image = nullptr;
  s->size = 0;
  s->entry = -1;
}

// Clips first, which fills the instance lists, then draws from those same lists. As all viewports
// share one heads array, each must be clipped and drawn before the next is clipped.
void SkyModelClipAndDraw(SkyModel_t* s, const Mat_t* projection, const Mat_t* camera, u32 vpt) {
  if (!s->bound || !s->heads) return;
  GeomInstClipSetProjMat(projection);
  GeomInstClipSetCamAndWorldMats(camera, &s->world);
  GeomInstClipSetInstDefListArray(s->heads, s->numHeads);
  GeomInstClipViewport(&s->model, vpt);
  GeomInstRenderSetInstDefListArray(s->heads, s->numHeads);
  GeomInstRenderByNode(0, s->matrices, s->numMatrices, vpt);
}

// Only the fourth component carries the blend. With blending on, 1.4 becomes 1; with it off, as
// after each bind, the result is 0 whatever t is.
void SkyModelBlend(SkyModel_t* s, f32 t) { s->color[3] = s->bBlend ? std::clamp(t, 0.0f, 1.0f) : 0.0f; }

// Turns the dome to the sun's compass direction; its height, vz, plays no part. A sun along x
// gives 0 + 90 = 90 degrees, one along y gives 90 + 90 = 180.
void LLSkyObjWorldMatrix(Mat_t* out, const Vec3_t& sunDir) {
  const f32 deg = std::atan2(sunDir.vy, sunDir.vx) * 57.29578f + 90.0f;
  MatMakeUnitMatrix(out);
  PropMatTurn(out, 0, 1, AngleT(s32(deg * kDegToAngle)));
  PropMatTurn(out, 1, 2, AngleT(s32(90.0f * kDegToAngle)));
  // Scales the rotation part only, leaving the translation alone.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) out->m[4 * row + col] *= kSkyModelScale;
}

// ---- dome record ------------------------------------------------------------------------------
void LLSkyObjInit() {
  if (s_dome) return;
  void* mem = HeapAlloc(sizeof(DomeRecord));
  if (!mem) return;
  s_dome = new (mem) DomeRecord();
}

void LLSkyObjShutdown() {
  if (!s_dome) return;
  // Model and material go first, as they are reached through the record.
  LLSkyObjUnloadDome();
  s_dome->~DomeRecord();
  MemFree(s_dome);
  s_dome = nullptr;
}

void LLSkyObjLoadDome(s32 entry) {
  if (!s_dome) return;
  SkyModel_t& d = s_dome->dome;
  if (!SkyModelLoad(&d, entry)) return;
  DomeBound();
}

void LLSkyObjLoadDomeImage(void* image, u32 size) {
  if (!s_dome) return;
  SkyModelUnload(&s_dome->dome);
  if (SkyModelBind(&s_dome->dome, image, size)) DomeBound();
}

namespace {
// Finishes a freshly bound dome. It must follow SkyModelBind, since the matrices are built from
// the world matrix set there.
void DomeBound() {
  SkyModel_t& d = s_dome->dome;
  d.matrices = GeomInstCreateMatrices(d.model.pInstances, &d.numMatrices, &d.world);
  // The dome's own material: vertex colours only.
  void* mem = HeapAlloc(sizeof(MaterialAllocC));
  if (mem) {
    s_dome->material = new (mem) MaterialAllocC();
    TMMaterialSelect(s_dome->material->Get());
    TMMaterialBindShaderRef("common/ComColorNL");
    // Deselected again, so later material calls do not change the dome's.
    TMMaterialSelect(nullptr);
  }
}
}  // namespace

void LLSkyObjUnloadDome() {
  if (!s_dome) return;
  if (s_dome->material) {
    // Built with placement new in heap memory, so the destructor is called by hand before the
    // block is freed.
    s_dome->material->~MaterialAllocC();
    MemFree(s_dome->material);
    s_dome->material = nullptr;
  }
  SkyModelUnload(&s_dome->dome);
}

void LLSkyObjDomeColorBlend(f32 t) {
  if (s_dome) SkyModelBlend(&s_dome->dome, t);
}

const f32* LLSkyObjGetDomeColor() { return s_dome ? s_dome->dome.color : nullptr; }
TMModel_T* LLSkyObjGetDomeModel() { return s_dome && s_dome->dome.bound ? &s_dome->dome.model : nullptr; }

// Dome first, clouds over it. The clouds are drawn even when no dome model is bound.
void LLSkyObjDrawScene(const Mat_t* projection, const Mat_t* camera, u32 vpt) {
  if (!s_dome) return;
  SkyModel_t& d = s_dome->dome;
  if (d.bound) {
    TMRenderBindModel(&d.model);
    TMRenderBindMaterialList(nullptr);
    TMRenderBindMaterial(s_dome->material ? s_dome->material->Get() : nullptr);
    SkyModelClipAndDraw(&d, projection, camera, vpt);
  }
  LLCloudDrawVpt(projection, camera, vpt);
}

// Draws the sky into the current viewport; vpt must be the index of that same viewport, as the
// planes come from one and the camera from the other.
void LLSkyObjDrawVpt(u32 vpt) {
  if (!s_dome || vpt >= 5) return;
  VptViewportHdr_t* v = VptGetCurrentViewport();
  const VptRenderViewport_t* rv = VptParmGetIdx(vpt);
  if (!v || !rv) return;
  // Neither tests nor writes depth, so whatever is drawn afterwards covers the sky however near or
  // far it is. The sky must therefore come before the world.
  TMRenderSetZMode(0, GX_LEQUAL, 0);
  // The viewport's camera with the far plane pushed out for the sky.
  VptViewportHdr_t& c = s_dome->camCopy[vpt];
  c = *v;
  c.FarPlane = kSkyFarPlane;
  Mat_t proj;
  // The far plane is part of the projection, so the matrix has to be computed anew from the copy.
  VptFrustum(&proj, c.Left, c.Right, c.Bottom, c.Top, c.NearPlane, c.FarPlane, c.ZScale);
  c.ProjectionMatrix = proj;
  f32 gx[4][4];
  ToGx(proj, gx);
  GXSetProjection(gx, GX_PERSPECTIVE);

  LLSkyObjDrawScene(&proj, &rv->camera, vpt);

  // The original viewport was never changed, so setting it up again brings back the normal
  // projection for the passes that follow.
  VptSetUpRender(v);
  TMRenderSetZMode(1, GX_LEQUAL, 1);
}
