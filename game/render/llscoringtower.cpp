// Scoring towers, drawing: the tower model's digit nodes drawn per digit
// value with that digit's image, for every tower some viewport sees.
#include <algorithm>
#include <cstring>

#include "Source/Common/Resource/res.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/camera/vptmanager.h"
#include "game/render/scoringtower.h"

namespace {

// State of the one loaded tower set. The two flags record which set-up steps were carried out, so
// that the shutdown undoes just those.
struct LLScoringTower {
  ScoringTowerInfoT* info = nullptr;
  void* modelImage = nullptr;
  u32 modelSize = 0;
  TMModel_T model{};
  bool bound = false;
  void* digitImage = nullptr;
  TMTexLib_t digits{};
  bool digitsLoaded = false;
  TMShader_T* shader = nullptr;
};
LLScoringTower s_ll;

// One box in model space serves every tower; a tower's world matrix places it. It has to enclose
// the whole model, or towers vanish at the screen's edge while still partly in view.
constexpr TMClipBBox_t kTowerBox = {{-1.0f, -20.0f, -1.0f, 1.0f}, {1.0f, 300.0f, 1.0f, 1.0f}};

// Loads the viewport's projection and its camera combined with the tower's world matrix, then
// tests the box. The result is 0 for rejected and 3 otherwise; the draw only asks whether it is
// zero. A null viewport sees nothing.
u32 Visible(const VptRenderViewport_t* v, const Mat_t& world) {
  if (!v) return 0;
  TMClipProjection(&v->projection);
  TMClipMatrixWorld(&v->camera, nullptr, &world);
  TMClipBBox_t ext;
  f32 z = 0;
  return (TMClipBBox(&kTowerBox, &ext, &z) & TMCLIP_MASK_REJECT) ? 0u : 3u;
}

}  // namespace

namespace {
void BindModel(void* image, u32 size) {
  // Noted before the checks, so an image that is turned down here is still unloaded at shutdown.
  s_ll.modelImage = image;
  s_ll.modelSize = size;
  // The size test comes first: it guarantees that the four bytes compared are there.
  if (!image || size < sizeof(TMHeader_t) || std::memcmp(image, "TMdl", 4) != 0) return;
  auto* h = static_cast<TMHeader_t*>(image);
  TMModelReset(&s_ll.model);
  TMModelResRelocate(h, size);
  TMModelBindModelRes(&s_ll.model, h);
  TMModelAllocChannels(&s_ll.model);
  s_ll.bound = true;
}
void BindDigits(void* image, u32 size) {
  s_ll.digitImage = image;
  if (!image || !size) return;
  TMTexLibLoad(&s_ll.digits, image, size);
  s_ll.digitsLoaded = true;
}
}  // namespace

// Starts from an empty record without freeing the old one, so a loaded set must be shut down
// first. The row count is returned even when nothing could be loaded.
u32 LLScoringTowerInit(ScoringTowerInfoT* info) {
  s_ll = {};
  s_ll.info = info;
  ResFileT* f = info ? info->pFile : nullptr;
  if (f) {
    const u32 size = ResGetSize(f, info->uModelEntry);
    // An entry too small for a header is not loaded at all, which leaves nothing to give back.
    BindModel(size >= sizeof(TMHeader_t) ? ResLoad(f, info->uModelEntry, 0) : nullptr, size);
    const u32 tsize = ResGetSize(f, info->uDigitEntry);
    BindDigits(tsize ? ResLoad(f, info->uDigitEntry, 0) : nullptr, tsize);
  }
  s_ll.shader = TMShaderLibGetShader("common/ComOnePassL");
  return kScoringTowerRows;
}

// Takes images already in memory. The shutdown returns images only through info's pFile; with that
// null they stay with the caller.
void LLScoringTowerBindImages(ScoringTowerInfoT* info, void* model, u32 modelSize, void* digits, u32 digitSize) {
  s_ll = {};
  s_ll.info = info;
  BindModel(model, modelSize);
  BindDigits(digits, digitSize);
  s_ll.shader = TMShaderLibGetShader("common/ComOnePassL");
}

void LLScoringTowerShutdown() {
  ScoringTowerInfoT* info = s_ll.info;
  // No texture slot may still point into the digit library when it is unloaded. Library and
  // channels go next, and only then the images they were set up from.
  for (u32 i = 0; i < GX_MAX_TEXMAP; ++i) TMRenderBindTexture(i, nullptr, nullptr);
  if (s_ll.digitsLoaded) TMTexLibUnload(&s_ll.digits);
  if (s_ll.bound) TMModelFreeChannels(&s_ll.model);
  if (info && info->pFile) {
    if (s_ll.digitImage) ResUnLoad(info->pFile, info->uDigitEntry);
    if (s_ll.modelImage) ResUnLoad(info->pFile, info->uModelEntry);
  }
  s_ll = {};
}

void LLScoringTowerRender() {
  ScoringTowerInfoT* info = s_ll.info;
  // Draws only while the set loaded here is also the current one.
  if (!info || info != _ScoringTower_pInfo || info->uNumTowers == 0) return;
  VptManagerStack_t* list[VPT_MAX_VIEWPORTS];
  const u32 n = VptManagerGetList(list, VPT_MAX_VIEWPORTS);
  const VptRenderViewport_t* vpts[5];
  // Slots past the number of viewports are null, which the cull counts as not visible.
  for (u32 v = 0; v < 5; ++v) vpts[v] = v < n ? VptParmGetIdx(v) : nullptr;
  LLScoringTowerCull(vpts, 5);
  LLScoringTowerDrawVisible();
}

// Rewrites visibility for all five slots of each tower, so nothing stays from the last call.
// auBest is the highest of the five: 0, 0, 3, 0, 0 gives 3, and the tower is drawn.
void LLScoringTowerCull(const VptRenderViewport_t* const* vpts, u32 n) {
  ScoringTowerInfoT* info = s_ll.info;
  if (!info) return;
  for (u32 t = 0; t < info->uNumTowers && t < kScoringTowerMax; ++t) {
    info->auBest[t] = 0;
    for (u32 v = 0; v < 5; ++v) {
      info->auVis[t][v] = v < n && vpts ? Visible(vpts[v], info->aWorld[t]) : 0u;
      info->auBest[t] = std::max(info->auBest[t], info->auVis[t][v]);
    }
  }
}

// Relies on auBest from a cull done before, and on the current viewport's camera being on top of
// the matrix stack.
void LLScoringTowerDrawVisible() {
  ScoringTowerInfoT* info = s_ll.info;
  if (!info || !s_ll.bound) return;
  TMRenderBindMaterialList(nullptr);
  TMRenderBindMaterial(nullptr);
  TMRenderBindShader(s_ll.shader);
  TMRenderBindModel(&s_ll.model);
  // Solid faces: the blend left by the passes before (the clouds' alpha
  // blend, an alpha of 0 from the lit channel) would drop them.
  TMRenderSetBlendMode(TMRENDER_BLEND_CUSTOM);  // the cached mode may not be the hardware's
  TMRenderSetBlendMode(TMRENDER_BLEND_NONE);
  // Both tests always pass, so no pixel is dropped for its alpha.
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  for (u32 t = 0; t < info->uNumTowers; ++t) {
    if (info->auBest[t] == 0) continue;
    // The push and pop leave the stack as it was; only the combined matrix is kept, so the next
    // tower starts from the camera again.
    MatPush();
    MatCat(&info->aWorld[t]);
    Mat_t view;
    MatStore(&view);
    MatPop();
    TMXform(GX_PNMTX0, &view);
    GXSetCurrentMtx(GX_PNMTX0);
    // Nodes showing the same digit form a chain: aiHeads gives the first entry, next the following
    // one, and a negative index ends it. The image is thus bound once per digit value, so all
    // nodes showing a 7 follow one bind of texture 7.
    for (u32 d = 0; d < kScoringTowerDigitValues; ++d) {
      if (info->aiHeads[d] < 0 || info->aiHeads[d] >= s16(kScoringTowerEntries)) continue;
      const TMTexLib_t& lib = s_ll.digits;
      // A digit the library has no image for is drawn with no texture. All digits share the first
      // palette.
      TMRenderBindTexture(0, s32(d) < lib.nTextures ? &lib.pTextures[d] : nullptr, lib.nCluts > 0 ? &lib.pCluts[0] : nullptr);
      // Limits the walk to the number of entries, so a chain that loops back on itself still ends.
      u32 guard = 0;
      for (s16 e = info->aiHeads[d]; e >= 0 && e < s16(kScoringTowerEntries) && guard < kScoringTowerEntries;
           e = info->aEntries[e].next, ++guard)
        TMRenderGeomNode(info->aEntries[e].group, info->aEntries[e].position);
    }
  }
  TMRenderBindTexture(0, nullptr, nullptr);
  TMRenderBindShader(nullptr);
  // Alpha blending is what the passes that follow find.
  TMRenderSetBlendMode(TMRENDER_BLEND_ALPHA);
}
