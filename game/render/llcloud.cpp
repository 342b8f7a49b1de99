// Clouds: a cloud model of tk_sky.dat with its own texture library, drawn
// with the track's split-palette shader in the sky's projection.
#include <algorithm>
#include <new>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/render/geominst.h"
#include "game/render/skyobj.h"
#include "game/render/skyobj_local.h"

namespace {

// Holds one cloud model with its textures and shader in a single heap record, and draws it per
// viewport. Both load calls drop the old model first, then share CloudBound, which adds the
// instance matrices, the texture library and the shader. LLCloudInit has to run before a load;
// without the record, or without memory for it, the other calls do nothing or return null.
struct CloudRecord {
  SkyModel_t clouds;
  TMTexLib_t texLib{};
  bool texLoaded = false;
  TMShader_T* shader = nullptr;
};
CloudRecord* s_cloud = nullptr;
void CloudBound();

}  // namespace

void LLCloudInit() {
  if (s_cloud) return;
  void* mem = MemHAllocMem(MEM_HEAP_MAIN, sizeof(CloudRecord), MEM_FLAG_ALIGN32, 0);
  if (mem) s_cloud = new (mem) CloudRecord();
}

void LLCloudShutdown() {
  if (!s_cloud) return;
  LLCloudUnloadModel();
  // The record was built by placement new in MemHAllocMem memory, so it is destroyed by hand
  // before MemFree rather than deleted.
  s_cloud->~CloudRecord();
  MemFree(s_cloud);
  s_cloud = nullptr;
}

void LLCloudLoadModel(s32 entry) {
  if (!s_cloud) return;
  // The old model goes first, so a failed load leaves no clouds at all.
  LLCloudUnloadModel();
  if (SkyModelLoad(&s_cloud->clouds, entry)) CloudBound();
}

void LLCloudLoadModelImage(void* image, u32 size) {
  if (!s_cloud) return;
  LLCloudUnloadModel();
  if (SkyModelBind(&s_cloud->clouds, image, size)) CloudBound();
}

namespace {
void CloudBound() {
  SkyModel_t& c = s_cloud->clouds;
  // The world matrix is the base, which becomes the last matrix of the array.
  c.matrices = GeomInstCreateMatrices(c.model.pInstances, &c.numMatrices, &c.world);
  TMModelResChunkHdr_t* textHdr = nullptr;
  void* text = TMModelResGetChunk(static_cast<TMHeader_t*>(c.image), TMChunkId("Text"), &textHdr);
  if (text && textHdr) {
    TMTexLibLoad(&s_cloud->texLib, text, textHdr->Length);
    s_cloud->texLoaded = true;
  }
  s_cloud->shader = TMShaderLibGetShader("trackshaders/1P_BTC");
}
}  // namespace

void LLCloudUnloadModel() {
  if (!s_cloud) return;
  if (s_cloud->texLoaded) {
    // No texture unit may still point into the library when it is unloaded.
    for (u32 i = 0; i < GX_MAX_TEXMAP; ++i) TMRenderBindTexture(i, nullptr, nullptr);
    TMTexLibUnload(&s_cloud->texLib);
  }
  s_cloud->texLib = {};
  s_cloud->texLoaded = false;
  s_cloud->shader = nullptr;
  SkyModelUnload(&s_cloud->clouds);
}

void LLCloudColorBlend(f32 t) {
  if (s_cloud) SkyModelBlend(&s_cloud->clouds, t);
}

const f32* LLCloudGetColor() { return s_cloud ? s_cloud->clouds.color : nullptr; }
TMModel_T* LLCloudGetModel() { return s_cloud && s_cloud->clouds.bound ? &s_cloud->clouds.model : nullptr; }

void LLCloudDrawVpt(const Mat_t* projection, const Mat_t* camera, u32 vpt) {
  if (!s_cloud || !s_cloud->clouds.bound) return;
  TMRenderBindModel(&s_cloud->clouds.model);
  TMRenderBindMaterialList(nullptr);
  TMRenderBindMaterial(nullptr);
  TMRenderBindShader(s_cloud->shader);
  const TMTexLib_t& lib = s_cloud->texLib;
  // A model without a Text chunk has an empty library and draws with no texture bound.
  TMRenderBindTexture(0, lib.nTextures > 0 ? &lib.pTextures[0] : nullptr, lib.nCluts > 0 ? &lib.pCluts[0] : nullptr);
  SkyModelClipAndDraw(&s_cloud->clouds, projection, camera, vpt);
  TMRenderBindShader(nullptr);
  TMRenderBindTexture(0, nullptr, nullptr);
}
