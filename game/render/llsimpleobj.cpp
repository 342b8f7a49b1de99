// Simple objects, drawing: models and textures of simpobj.dat per type,
// the banner planes' banners, culling per viewport and the draw.
#include <algorithm>
#include <cstring>

#include "Source/Common/Resource/res.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/camera/vptmanager.h"
#include "game/render/light.h"
#include "game/render/propmat.h"
#include "game/render/simpleobj.h"

namespace {

constexpr s32 kDefaultDevice = 44;
// Makes a full turn 2^24 units: 360 * 46603.38 is about 16777216, so 90 degrees become 4194304.
constexpr f32 kDegToAngle = 46603.38f;
// One box, 180 by 400 by 1000 in model space, stands for every type and for the banners as well. A
// model larger than this could be culled while part of it is still in view.
constexpr TMClipBBox_t kBox = {{-90.0f, -200.0f, -500.0f, 1.0f}, {90.0f, 200.0f, 500.0f, 1.0f}};
constexpr Vec3_t kBannerOffset = {0.0f, 0.0f, -300.0f};

// An entry of ~0u marks an image that belongs to the caller and must not be unloaded from the
// file.
struct Loaded {
  u32 entry = 0;
  void* image = nullptr;
};
struct TypeRender {
  Loaded modelRes, texRes;
  TMModel_T model{};
  bool bound = false;
  TMTexLib_t lib{};
  bool libLoaded = false;
};
// What a plane tows. It has its own matrix and visibility because it hangs 300 units from the
// plane and can be in view when the plane is not.
struct Banner {
  Mat_t world{};
  u32 vis[5]{};
  u32 best = 0;
  Loaded texRes;
  TMTexLib_t lib{};
  bool libLoaded = false;
};
struct Render {
  ResFileT* file = nullptr;
  TypeRender types[SIMPLEOBJ_NUM_TYPES];
  u32 numLoaded = 0;
  Mat_t base{};
  TMShader_T* shader = nullptr;
  TypeRender bannerModel;
  Banner banners[kSimpleObjMaxBanners];
  u32 numBanners = 0;
};
Render s_r;

// Entries handed in by the caller instead of the file.
void* const* s_images = nullptr;
const u32* s_sizes = nullptr;
u32 s_numImages = 0;

// Fetches one entry and records in out how to give it back. A missing or empty entry gives size 0
// and null; so does an index past the end of the caller's arrays.
void* Load(u32 entry, Loaded* out, u32* size) {
  out->entry = entry;
  out->image = nullptr;
  if (s_images) {
    *size = entry < s_numImages ? s_sizes[entry] : 0;
    out->image = *size ? s_images[entry] : nullptr;
    // The caller keeps its images: nothing to give back.
    out->entry = ~0u;
    return out->image;
  }
  *size = s_r.file ? ResGetSize(s_r.file, entry) : 0;
  if (*size) out->image = ResLoad(s_r.file, entry, 0);
  return out->image;
}
// Clearing the pointer makes a second call do nothing.
void Unload(Loaded* l) {
  if (l->image && s_r.file && l->entry != ~0u) ResUnLoad(s_r.file, l->entry);
  l->image = nullptr;
}
void LoadModel(TypeRender* t, u32 entry) {
  u32 size = 0;
  void* img = Load(entry, &t->modelRes, &size);
  // An image turned down here stays in modelRes, so FreeType still returns it.
  if (!img || size < sizeof(TMHeader_t) || std::memcmp(img, "TMdl", 4) != 0) return;
  auto* h = static_cast<TMHeader_t*>(img);
  TMModelReset(&t->model);
  TMModelResRelocate(h, size);
  TMModelBindModelRes(&t->model, h);
  TMModelAllocChannels(&t->model);
  t->bound = true;
}
void LoadLib(TMTexLib_t* lib, bool* loaded, Loaded* res, u32 entry) {
  u32 size = 0;
  if (void* img = Load(entry, res, &size)) {
    TMTexLibLoad(lib, img, size);
    *loaded = true;
  }
}
// Library and channels are released before the images they were set up from, and the record is
// emptied for another use.
void FreeType(TypeRender* t) {
  if (t->libLoaded) TMTexLibUnload(&t->lib);
  if (t->bound) TMModelFreeChannels(&t->model);
  Unload(&t->texRes);
  Unload(&t->modelRes);
  *t = {};
}
// Gives 0 when the box is rejected or there is no viewport, and 3 otherwise. Both planes and
// banners pass through here, each with their own world matrix.
u32 Visible(const VptRenderViewport_t* v, const Mat_t& world) {
  if (!v) return 0;
  TMClipProjection(&v->projection);
  TMClipMatrixWorld(&v->camera, nullptr, &world);
  TMClipBBox_t ext;
  f32 z = 0;
  return (TMClipBBox(&kBox, &ext, &z) & TMCLIP_MASK_REJECT) ? 0u : 3u;
}
// Combines the camera on top of the matrix stack with the object's world matrix and loads the
// result. The stack is left unchanged, so calls do not add up.
void LoadView(const Mat_t& world) {
  Mat_t view;
  MatPush();
  MatCat(&world);
  MatStore(&view);
  MatPop();
  TMXform(GX_PNMTX0, &view);
  GXSetCurrentMtx(GX_PNMTX0);
}
// Binds null when the library is absent or empty, so the model is not drawn with the previous
// object's texture.
void BindFirst(const TMTexLib_t& lib, bool loaded) {
  TMRenderBindTexture(0, loaded && lib.nTextures > 0 ? &lib.pTextures[0] : nullptr,
                      loaded && lib.nCluts > 0 ? &lib.pCluts[0] : nullptr);
}

}  // namespace

// All three arguments must be given, otherwise the file is used. The arrays are kept by pointer
// and must last through the set-up below; the shutdown forgets them, so a later plain init reads
// the file again.
void LLSimpleObjInitImages(void* const* images, const u32* sizes, u32 count) {
  s_images = images && sizes && count ? images : nullptr;
  s_sizes = sizes;
  s_numImages = s_images ? count : 0;
  LLSimpleObjInit();
}

void LLSimpleObjInit() {
  // Empties the record without freeing it: what an earlier init loaded must have been shut down
  // before.
  s_r = {};
  if (!s_images) s_r.file = ResOpenDevice("simpobj.dat", kDefaultDevice);
  for (u32 t = 0; t < SIMPLEOBJ_NUM_TYPES; ++t) {
    u32 n = 0;
    SimpleObjGetObjects(t, &n);
    // Types without objects cost no memory. The objects must therefore exist before this runs, or
    // their models are missing.
    if (!n) continue;
    // Entries come in pairs, model then texture: type 3 uses 6 and 7. Only the tower top finds its
    // pair through a resource id instead.
    const u32 m = t == SIMPLEOBJ_TOWERTOP ? SimpleObjGetScoringTopTowerResID() + kSimpleObjTowerTopBase : 2 * t;
    LoadModel(&s_r.types[t], m);
    LoadLib(&s_r.types[t].lib, &s_r.types[t].libLoaded, &s_r.types[t].texRes, m + 1);
    ++s_r.numLoaded;
  }
  MatMakeUnitMatrix(&s_r.base);
  // A fixed turn shared by all models, which the cull multiplies into each object's world matrix.
  PropMatRotZYX(&s_r.base, s32(180.0f * kDegToAngle), 0, s32(90.0f * kDegToAngle));
  s_r.shader = TMShaderLibGetShader("common/ComOnePassL");
  u32 planes = 0;
  SimpleObjGetObjects(SIMPLEOBJ_BANNERPLANE, &planes);
  if (planes) {
    LoadModel(&s_r.bannerModel, kSimpleObjBannerModel);
    SimpleObjClearBanners();
    // Banner i belongs to plane i. When no id is left the loop ends early: with three planes and
    // two ids numBanners is 2, and the third plane flies without one.
    for (u32 i = 0; i < planes && i < kSimpleObjMaxBanners; ++i) {
      const s32 id = SimpleObjRandomlySelectBannerID();
      if (id < 0) break;
      Banner& b = s_r.banners[s_r.numBanners++];
      LoadLib(&b.lib, &b.libLoaded, &b.texRes, u32(id));
    }
  }
}

void LLSimpleObjShutdown() {
  for (u32 i = 0; i < GX_MAX_TEXMAP; ++i) TMRenderBindTexture(i, nullptr, nullptr);
  for (TypeRender& t : s_r.types) FreeType(&t);
  FreeType(&s_r.bannerModel);
  for (Banner& b : s_r.banners) {
    if (b.libLoaded) TMTexLibUnload(&b.lib);
    Unload(&b.texRes);
  }
  // Closed last, because the unloads above still need the file.
  if (s_r.file) ResClose(s_r.file);
  s_r = {};
  s_images = nullptr, s_sizes = nullptr, s_numImages = 0;
}

void LLSimpleObjClipUpdate() {
  VptManagerStack_t* list[VPT_MAX_VIEWPORTS];
  const u32 n = VptManagerGetList(list, VPT_MAX_VIEWPORTS);
  const VptRenderViewport_t* vpts[5];
  for (u32 v = 0; v < 5; ++v) vpts[v] = v < n ? VptParmGetIdx(v) : nullptr;
  LLSimpleObjCull(vpts, 5);
}

// Rebuilds each object's world matrix, then tests it against up to five viewports. Must run after
// objects move and before LLSimpleObjRenderAll, which takes matrices and best from here.
void LLSimpleObjCull(const VptRenderViewport_t* const* vpts, u32 n) {
  for (u32 t = 0; t < SIMPLEOBJ_NUM_TYPES; ++t) {
    u32 count = 0;
    SimpleObj_t* objs = SimpleObjGetObjects(t, &count);
    for (u32 i = 0; i < count; ++i) {
      SimpleObj_t& o = objs[i];
      Mat_t m = o.orientMat;
      // The matrix is stored by rows, so the translation sits in the fourth column, at 3, 7 and
      // 11.
      m.m[3] = o.pos.vx, m.m[7] = o.pos.vy, m.m[11] = o.pos.vz;
      MatMulMatrices(&o.world, &m, &s_r.base);
      Banner* b = (t == SIMPLEOBJ_BANNERPLANE && i < s_r.numBanners) ? &s_r.banners[i] : nullptr;
      if (b) {
        b->world = o.world;
        // The offset is in the plane's model frame (its length along z): it
        // turns with the whole world rotation, base turn included, so the
        // banner trails behind the plane rather than hanging under it.
        const Mat_t& r = o.world;
        // With an offset of (0, 0, -300) only the third column counts. If that column is (0, 1, 0)
        // the banner moves by (0, -300, 0) from the plane.
        b->world.m[3] += r.m[0] * kBannerOffset.vx + r.m[1] * kBannerOffset.vy + r.m[2] * kBannerOffset.vz;
        b->world.m[7] += r.m[4] * kBannerOffset.vx + r.m[5] * kBannerOffset.vy + r.m[6] * kBannerOffset.vz;
        b->world.m[11] += r.m[8] * kBannerOffset.vx + r.m[9] * kBannerOffset.vy + r.m[10] * kBannerOffset.vz;
        b->best = 0;
      }
      o.best = 0;
      for (u32 v = 0; v < 5; ++v) {
        // Inactive objects get 0 in every slot, so a result from when they were active cannot
        // linger.
        o.vis[v] = (v < n && vpts && o.active) ? Visible(vpts[v], o.world) : 0u;
        o.best = std::max(o.best, o.vis[v]);
        if (b) {
          b->vis[v] = (v < n && vpts && o.active) ? Visible(vpts[v], b->world) : 0u;
          b->best = std::max(b->best, b->vis[v]);
        }
      }
    }
  }
}

void LLSimpleObjRenderAll() {
  u32 total = 0;
  for (u32 t = 0; t < SIMPLEOBJ_NUM_TYPES; ++t) {
    u32 c = 0;
    SimpleObjGetObjects(t, &c);
    total += c;
  }
  // Leaves before any render state is touched when there is nothing to draw.
  if (!total || !SimpleObjGetDraw()) return;
  TMRenderBindMaterialList(nullptr);
  TMRenderBindMaterial(nullptr);
  TMRenderBindShader(s_r.shader);
  LightBind(-1.0f);
  // White material, so the lit result is not tinted.
  GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
  // Solid models: the blend left by the passes before would drop them.
  TMRenderSetBlendMode(TMRENDER_BLEND_CUSTOM);  // the cached mode may not be the hardware's
  TMRenderSetBlendMode(TMRENDER_BLEND_NONE);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  for (u32 t = 0; t < SIMPLEOBJ_NUM_TYPES; ++t) {
    u32 count = 0;
    SimpleObj_t* objs = SimpleObjGetObjects(t, &count);
    TypeRender& tr = s_r.types[t];
    // A type whose model did not load is skipped as a whole; one without textures is still drawn.
    if (!tr.bound) continue;
    for (u32 i = 0; i < count; ++i) {
      if (!objs[i].active || !objs[i].best) continue;
      LoadView(objs[i].world);
      BindFirst(tr.lib, tr.libLoaded);
      TMRenderBindModel(&tr.model);
      TMRenderGeomAll();
    }
  }
  u32 planes = 0;
  SimpleObj_t* p = SimpleObjGetObjects(SIMPLEOBJ_BANNERPLANE, &planes);
  // Every banner shares one model and differs only in texture and matrix. Its own best decides,
  // not the plane's, though an inactive plane takes its banner with it.
  if (s_r.bannerModel.bound)
    for (u32 i = 0; i < planes && i < s_r.numBanners; ++i) {
      if (!p[i].active || !s_r.banners[i].best) continue;
      LoadView(s_r.banners[i].world);
      BindFirst(s_r.banners[i].lib, s_r.banners[i].libLoaded);
      TMRenderBindModel(&s_r.bannerModel.model);
      TMRenderGeomAll();
    }
  TMRenderBindTexture(0, nullptr, nullptr);
  TMRenderBindShader(nullptr);
  // Solid drawing ends here; the passes after this one get alpha blending.
  TMRenderSetBlendMode(TMRENDER_BLEND_ALPHA);
}
