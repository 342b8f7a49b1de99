// Track objects: the track render model of the current race (load, per
// viewport clip, the eight draw passes, pit-stall props) and the speed-
// dependent texture stretch of the track shaders.
//
// [SECTION] game side: init, shutdown, stretch
// [SECTION] load and unload
// [SECTION] per viewport and draw passes
// [SECTION] pit-stall props
#include "game/render/trackobj.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/audio/music.h"
#include "game/camera/camgame.h"
#include "game/camera/vptmanager.h"
#include "game/flow/membudget.h"
#include "game/render/geominst.h"
#include "game/render/light.h"
#include "game/render/presrand.h"
#include "game/render/shaders.h"
#include "game/render/trackshadow.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "game/world/track.h"

// Loads the race's track model, draws it in passes for each viewport and sets how far the track
// textures stretch with speed. The load path relocates the image, binds the model and builds
// materials, matrices and one list head per geometry, all kept in s_trk. Clipping a viewport is
// given those heads, and the begin call gives the same heads to the renderer before the passes
// draw. Pit-stall props are hidden by replacing their matrix reference with -2, while this array
// keeps the old reference for turning them on again.
s32 _LLTrack_aSavedXFormRef[kTrackObjSavedRefs];
u8 _TrackObj_bStretchEnabled = 0;

namespace {

constexpr s32 kDefaultDevice = 44;
constexpr u32 kEffectsFile = 3;
constexpr u32 kMaxXformCollapse = 768;

// Two levels of loaded: a non-zero size means an image is owned and must be freed, while bound
// means it was also accepted as a model. Shutdown goes by size, drawing and lookups by bound.
struct TrackRender {
  u8* image = nullptr;
  u32 size = 0;  // 0: nothing loaded
  bool bound = false;
  TMTexLib_t texLib{};
  TMModel_T model{};
  TMMaterialList_t matList{};
  Mat_t localToWorld{};
  Mat_t* matrices = nullptr;
  u32 numMatrices = 0;
  TMInstanceDef_T** heads = nullptr;
  u32 numHeads = 0;
  u32 vpt = 0;
  // Environment map.
  TMTexLib_t envLib{};
  void* envRes = nullptr;
  u32 envEntry = 0;
  TMTexture_t* envTex = nullptr;
  TMClut_t* envClut = nullptr;
};
TrackRender s_trk;
f32 s_stretch[4] = {1, 1, 1, 1};

// select 'KCRT'.'XDIR' into :u32 from 'KCRT' inner join 'FNIG' on 'KCRT'.'DIRT' = 'FNIG'.'DIRT'
constexpr char kSqlRenderIndex[] = "\x91 'KCRT'.'XDIR' \x97 \x85 \x96 'KCRT' \x98 \x99 'FNIG' \x9D 'KCRT'.'DIRT' = 'FNIG'.'DIRT'";

// Stretch table: squared momentum to factor, applied above the threshold.
constexpr f32 kStretchThreshold = 2000.0f;
// Equals the last point of the table, so a clamped value always falls inside one of its segments.
constexpr f32 kStretchMax = 150000.0f;
constexpr f32 kStretchPoints[4][2] = {{0.0f, 1.0f}, {10084.0f, 1.0f}, {43264.0f, 0.17f}, {150000.0f, 0.0f}};
constexpr s32 kStretchCameras[] = {0, 1, 2, 3, 8, 9, 12, 14, 15, 16, 17, 18, 19, 21, 24};

// A request for 0 bytes is raised to 1, so a model without geometry still asks for a real block.
void* HeapAlloc(u32 n) { return MemHAllocMem(MEM_HEAP_MAIN, std::max<u32>(n, 1), MEM_FLAG_ALIGN32, 0); }
void HeapFree(void* p) {
  if (p) MemFree(p);
}

bool SameXform(const TMTextureXformsDef_t& a, const TMTextureXformsDef_t& b) {
  return a.Offset.vx == b.Offset.vx && a.Offset.vy == b.Offset.vy && a.Scale.vx == b.Scale.vx &&
         a.Scale.vy == b.Scale.vy && a.iMipMapBias == b.iMipMapBias && a.uMaxAniso == b.uMaxAniso;
}

// Materials whose transform records are equal share the first of them.
void CollapseXforms(TMTexXFormList_t* list, TMMaterialList_t* mats) {
  if (!list) return;
  // Records past the limit are not compared, and materials that refer to them keep their
  // reference.
  const u32 n = std::min<u32>(list->nTextureXformsDefs, kMaxXformCollapse);
  std::vector<s32> first(n);
  for (u32 i = 0; i < n; ++i) {
    u32 j = 0;
    while (j < i && !SameXform(list->Defs[j], list->Defs[i])) ++j;
    // The search stops at i at the latest, so a unique record maps to itself. Records A, B, A give
    // 0, 1, 0, and a material that used record 2 then uses record 0.
    first[i] = s32(j);
  }
  for (u32 m = 0; m < mats->nMaterials; ++m) {
    TMMaterial_t* mat = mats->ppMaterials ? mats->ppMaterials[m] : nullptr;
    if (!mat || !mat->TexState) continue;
    for (s32 k = 0; k < mat->iNumTexStates; ++k) {
      const s32 r = mat->TexState[k].TexMatRef;
      if (r >= 0 && u32(r) < n) mat->TexState[k].TexMatRef = first[r];
    }
  }
}

void LoadEnvMap() {
  ResFileT* fx = ResManGetResource(kEffectsFile);
  if (!fx) return;
  // The chosen entry is stored because the release must unload this same one.
  s_trk.envEntry = TrackIsNight() ? kTrackObjEnvNightEntry : kTrackObjEnvDayEntry;
  const u32 size = ResGetSize(fx, s_trk.envEntry);
  s_trk.envRes = size ? ResLoad(fx, s_trk.envEntry, 0) : nullptr;
  if (!s_trk.envRes) return;
  TMTexLibLoad(&s_trk.envLib, s_trk.envRes, size);
  TMTexLibRegister("temp", &s_trk.envLib);
  s_trk.envTex = s_trk.envLib.nTextures > 0 ? &s_trk.envLib.pTextures[0] : nullptr;
  s_trk.envClut = s_trk.envLib.nCluts > 0 ? &s_trk.envLib.pCluts[0] : nullptr;
  TMTexLibUnregister(&s_trk.envLib);
  if (s_trk.envTex) TrackShRegisterEnvironmentTexture(s_trk.envTex, s_trk.envClut);
}

// Clears the texture and palette pointers first, since they point into the library being unloaded.
// The resource itself is unloaded only if the effects file can still be found.
void ReleaseEnvMap() {
  s_trk.envTex = nullptr;
  s_trk.envClut = nullptr;
  TMTexLibUnload(&s_trk.envLib);
  s_trk.envLib = {};
  if (s_trk.envRes) {
    if (ResFileT* fx = ResManGetResource(kEffectsFile)) ResUnLoad(fx, s_trk.envEntry);
    s_trk.envRes = nullptr;
  }
}

void DrawNode(u32 node) { GeomInstRenderByNode(node, s_trk.matrices, s_trk.numMatrices, s_trk.vpt); }

void SetMask() {
  const s32 n = VptManagerGetNumVpts();
  // One bit per viewport: three viewports give binary 111. Shifting a 32-bit value by 32 is
  // undefined, hence the separate case, and a negative count gives an empty mask.
  TMRenderSetVptMask(n >= 32 ? 0xFFFFFFFFu : (1u << u32(std::max(n, 0))) - 1u);
}

void IdentityTexGen(GXTexCoordID id) { GXSetTexCoordGen2(id, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY); }

// The instance record a prop id names, or null.
TMInstanceDef_T* PropInstance(s32 id) {
  TMInstanceDefHeader_t* h = s_trk.bound ? s_trk.model.pInstances : nullptr;
  // The bound on the id also covers the saved-reference array, which callers index with the same
  // id once they get a record.
  if (!h || h->nGeoms <= 0 || id < 0 || u32(id) >= kTrackObjSavedRefs) return nullptr;
  const TMInstanceID_T* ids = h->pInstanceIDs.get();
  if (!ids || !ids->pInstanceDefRef || id >= ids->nIDs) return nullptr;
  const s32 def = ids->pInstanceDefRef.get()[id];
  // The definition index comes from the model data, so it is checked against the instance count
  // before use.
  if (def < 0 || u32(def) >= GeomInstGetNumInstances(h)) return nullptr;
  return &h->pDef.get()[def];
}

template <class F>
void ForPropsOfStalls(s32 first, s32 last, F f) {
  // Stalls past 42 would name the next group's props (and ids past the saved table).
  first = std::max(first, 0);
  last = std::min(last, kTrackObjPropStalls - 1);
  // Ids run group by group, so the props of one stall lie a whole group apart: stall 5 is id 5 in
  // the first group and kTrackObjPropStalls + 5 in the second.
  for (s32 s = first; s <= last; ++s)
    for (s32 g = 0; g < kTrackObjPropGroups; ++g) f(g * kTrackObjPropStalls + s);
}

}  // namespace

// ---- [SECTION] game side: init, shutdown, stretch ------------------------------------------
void TrackObjInit() {
  u32 index = 0xFFFFFFFFu;
  if (QDbCompilePerformOp(nullptr, kSqlRenderIndex, &index) != QDB_ERROR_NONE) index = 0xFFFFFFFFu;
  // The pictures' own stream starts afresh with every race load.
  PresRandSeed(0x5EED0000u ^ TrackGetTrackID());
  PitBnrInit();
  LLTrackObjInit(index);
  PitBnrLoadBanners();
  MusicProcess();
  TrackShadowInit();
  LLFogInit(index);
  _TrackObj_bStretchEnabled = 1;
}

void TrackObjShutdown() {
  TrackShadowShutdown();
  PitBnrUnloadBanners();
  LLTrackObjShutdown();
}

// Factor 1 leaves the texture unstretched. Between table points it is interpolated: 26674 lies
// halfway between 10084 and 43264, so the result is halfway between 1 and 0.17, which is 0.585.
f32 TrkObjDynStretchFactor(u8 enabled, s32 cameraType, f32 momentumSqr) {
  if (enabled != 1) return 1.0f;
  if (std::find(std::begin(kStretchCameras), std::end(kStretchCameras), cameraType) == std::end(kStretchCameras))
    return 1.0f;
  const f32 v = std::min(momentumSqr, kStretchMax);
  // Written as a negated test so that a NaN momentum also ends up with factor 1.
  if (!(v > kStretchThreshold)) return 1.0f;
  for (u32 i = 1; i < 4; ++i) {
    // The first point at or above the value closes the segment. Values up to 10084 lie between two
    // points of factor 1, so the stretch really begins above that.
    if (kStretchPoints[i][0] < v) continue;
    const f32 x0 = kStretchPoints[i - 1][0], y0 = kStretchPoints[i - 1][1];
    const f32 x1 = kStretchPoints[i][0], y1 = kStretchPoints[i][1];
    return y0 + (y1 - y0) * ((v - x0) / (x1 - x0));
  }
  return kStretchPoints[3][1];
}

void TrkObjDynStretchUpdate() {
  const s32 n = std::min<s32>(VptManagerGetNumVpts(), 4);
  for (s32 i = 0; i < n; ++i) {
    const s32 layout = VptManagerGetVptTypeIdx(u32(i));
    // Goes from viewport to layout to player. A layout without a valid player, or a player without
    // a car, gets factor 1.
    const s32 player = VptManagerGetPlayerIdFromVptType(layout);
    const Car_t* car = (player >= 0 && player < 4) ? gPlayerCars[player] : nullptr;
    f32 mom = 0.0f;
    if (car && car->pPhysObj) {
      const Vec4_t& p = car->pPhysObj->vMomentum;
      // Left squared because the table is in squared momentum, which spares a square root per
      // viewport.
      mom = p.vx * p.vx + p.vy * p.vy + p.vz * p.vz;
    }
    const f32 f = car ? TrkObjDynStretchFactor(_TrackObj_bStretchEnabled, CamGameGetType(layout), mom) : 1.0f;
    LtrkSetDynStretch(u32(i), f);
  }
}

void TrkObjSetDynStretch(u8 on) { _TrackObj_bStretchEnabled = on; }

void LtrkSetDynStretch(u32 vpt, f32 factor) {
  // The local copy serves the getter and covers four viewports; the shader side receives the call
  // for any index.
  if (vpt < 4) s_stretch[vpt] = factor;
  TrackShSetDynStretch(vpt, factor);
}

f32 TrkObjGetDynStretch(u32 vpt) { return vpt < 4 ? s_stretch[vpt] : 1.0f; }

// ---- [SECTION] load and unload ---------------------------------------------------------------
void LLTrackObjInit(u32 index) {
  MusicProcess();
  ResFileT* f = ResOpenDevice("tk_rend.dat", kDefaultDevice);
  if (!f) return;
  const u32 size = ResGetSize(f, index);
  u8* image = size ? static_cast<u8*>(HeapAlloc(size)) : nullptr;
  const bool read = image && ResCopyToBuffer(f, index, image) == 0;
  ResClose(f);
  if (!image) return;
  // A failed read still passes on a zeroed image. It fails the tag check, so nothing is bound, but
  // shutdown still frees it.
  if (!read) std::memset(image, 0, size);
  LLTrackObjInitImage(image, size);
}

// Takes ownership of the image: shutdown frees it with MemFree, so it must come from a matching
// allocation. The model is bound to this memory, which therefore has to stay in place until then.
void LLTrackObjInitImage(u8* image, u32 size) {
  if (!image || !size) return;
  FMMemBudget.RegisterAlloc(MemBudgetE(0), size);
  s_trk.image = image;
  // Recorded before the tag check so that shutdown also frees a rejected image and balances the
  // budget entry above.
  s_trk.size = size;
  if (size < sizeof(TMHeader_t) || std::memcmp(image, "TMdl", 4) != 0) return;

  auto* h = reinterpret_cast<TMHeader_t*>(image);
  TMModelReset(&s_trk.model);
  TMModelResRelocate(h, size);
  TMModelBindModelRes(&s_trk.model, h);
  s_trk.bound = true;

  LoadEnvMap();

  // Selected only while textures and materials are set up; it is cleared again before the lights
  // are read.
  TMTexXformSelect(s_trk.model.pTexXFormDefList);
  TMTexLibRegistryReset();
  TMModelResChunkHdr_t* textHdr = nullptr;
  void* text = TMModelResGetChunk(h, TMChunkId("Text"), &textHdr);
  TMTexLibLoad(&s_trk.texLib, text, text ? textHdr->Length : 0);
  TMTexLibRegister("Static", &s_trk.texLib);

  TMMaterialListAllocDefs(&s_trk.matList, s_trk.model.pMatDefList);
  // Has to follow the allocation of the materials, because it rewrites the transform references
  // inside them.
  CollapseXforms(s_trk.model.pTexXFormDefList, &s_trk.matList);
  // Texture i takes the filter of transform record i; textures past the
  // records keep their own.
  if (TMTexXFormList_t* xf = s_trk.model.pTexXFormDefList) {
    const u32 n = std::min<u32>(u32(std::max(s_trk.texLib.nTextures, 0)), xf->nTextureXformsDefs);
    for (u32 i = 0; i < n; ++i) {
      const TMTextureXformsDef_t& d = xf->Defs[i];
      // The bias is stored in steps of 1/1024, so 512 means half a mip level. Anisotropic settings
      // follow from the record being non-zero.
      TMTextureSetFilter(&s_trk.texLib.pTextures[i], GX_LIN_MIP_LIN, GX_LINEAR, f32(d.iMipMapBias) / 1024.0f, 0,
                         d.uMaxAniso != 0, d.uMaxAniso);
    }
  }
  TMTexLibUnregister(&s_trk.texLib);
  TMTexXformSelect(nullptr);
  LightInit(static_cast<const TMLightChunk_t*>(TMModelResGetChunk(h, TMChunkId("Lite"), nullptr)));
  TMModelAllocChannels(&s_trk.model);

  // A quarter turn about x (y up to z up), then centimetres to feet.
  Mat_t& l2w = s_trk.localToWorld;
  MatMakeUnitMatrix(&l2w);
  // Maps (x, y, z) to (x, -z, y) along with the scale, so a point 30.48 cm up the model's y axis
  // ends one foot up in z. The instance matrices below are built from this, so it must be complete
  // first.
  l2w.m[0] = kTrackObjCmToFt;
  l2w.m[5] = 0.0f, l2w.m[6] = -kTrackObjCmToFt;
  l2w.m[9] = kTrackObjCmToFt, l2w.m[10] = 0.0f;
  GeomInstPatchXform(s_trk.model.pInstances);
  s_trk.matrices = GeomInstCreateMatrices(s_trk.model.pInstances, &s_trk.numMatrices, &s_trk.localToWorld);
  s_trk.numHeads = s_trk.model.pGeometry ? u16(s_trk.model.pGeometry->nGeom) : 0;
  s_trk.heads = static_cast<TMInstanceDef_T**>(HeapAlloc(s_trk.numHeads * u32(sizeof(TMInstanceDef_T*))));
  // If the allocation failed, the count is zeroed as well, so clipper and renderer never get a
  // length without an array.
  if (s_trk.heads) std::fill_n(s_trk.heads, s_trk.numHeads, nullptr);
  else s_trk.numHeads = 0;
  TMModelResChunkHdr_t* fadeHdr = nullptr;
  // The chunk holds four bytes per entry, so 40 bytes make 10 entries; a model without the chunk
  // gets none.
  GeomInstRenderSetFadeEntries(TMModelResGetChunk(h, TMChunkId("Fade"), &fadeHdr) ? fadeHdr->Length / 4 : 0);
  // -2 is the mark for a prop that is off. With the array filled this way, turning on a prop that
  // was never turned off here just writes -2 back and leaves it off.
  std::fill_n(_LLTrack_aSavedXFormRef, kTrackObjSavedRefs, -2);
}

void LLTrackObjShutdown() {
  // The size is reset further down, so a second call, or one without a load, does nothing.
  if (!s_trk.size) return;
  HeapFree(s_trk.heads);
  GeomInstFreeMatrices(s_trk.matrices);
  s_trk.heads = nullptr, s_trk.numHeads = 0;
  s_trk.matrices = nullptr, s_trk.numMatrices = 0;
  FMMemBudget.RegisterFree(MemBudgetE(0), s_trk.size);
  // Renderer and clipper were handed the heads array, which no longer exists, so both are given an
  // empty list.
  GeomInstRenderSetInstDefListArray(nullptr, 0);
  GeomInstClipSetInstDefListArray(nullptr, 0);
  GeomInstRenderSetFadeEntries(0);
  // Channels exist only for a bound model and are freed while the image behind the model is still
  // there.
  if (s_trk.bound) TMModelFreeChannels(&s_trk.model);
  HeapFree(s_trk.image);
  s_trk.image = nullptr;
  s_trk.size = 0;
  s_trk.bound = false;
  s_trk.model = {};
  // No texture map may keep pointing at the textures about to go.
  for (u32 i = 0; i < GX_MAX_TEXMAP; ++i) TMRenderBindTexture(i, nullptr, nullptr);
  TMTexLibUnload(&s_trk.texLib);
  s_trk.texLib = {};
  TMMaterialListFree(&s_trk.matList);
  s_trk.matList = {};
  ReleaseEnvMap();
}

TMTexture_t* LLTrackObjGetEnvTexture() { return s_trk.envTex; }
TMClut_t* LLTrackObjGetEnvClut() { return s_trk.envClut; }

const Mat_t* LLTrackObjGetInstanceMatrices(u32* count) {
  if (count) *count = s_trk.numMatrices;
  return s_trk.matrices;
}

TMTexture_t* LLTrackObjGetTexture(const char* name) {
  return s_trk.bound && name ? TMTexLibGetTexture(&s_trk.texLib, name) : nullptr;
}

TMClut_t* LLTrackObjGetClut(const char* name, s32 index) {
  return s_trk.bound && name ? TMTexLibGetClut(&s_trk.texLib, name, index) : nullptr;
}

TMModel_T* LLTrackObjGetTrackModel() { return s_trk.bound ? &s_trk.model : nullptr; }
TMMaterialList_t* LLTrackObjGetMaterialList() { return s_trk.bound ? &s_trk.matList : nullptr; }

f32 LLTrackObjGetFadeDistScale(u32 kind) {
  switch (kind) {
    case 1: return 0.6f;
    case 2: case 3: case 4: return 0.45f;
    default: return 1.0f;
  }
}

// ---- [SECTION] per viewport and draw passes ----------------------------------------------------
void LLTrackObjProcessVpt(u32 vpt) {
  // Remembered even when the viewport lookup fails, because DrawNode passes this index on with
  // every draw.
  s_trk.vpt = vpt;
  const VptRenderViewport_t* v = VptParmGetIdx(vpt);
  if (!v) return;
  MatPush();
  LLTrackObjClip(&v->projection, &v->camera, vpt);
  MatPop();
}

// Projection, camera and list heads must all be set before the final call, which clips with them.
// The index is stored here too, so the function also works when called directly.
void LLTrackObjClip(const Mat_t* projection, const Mat_t* camera, u32 vpt) {
  s_trk.vpt = vpt;
  if (!s_trk.bound || !projection || !camera) return;
  GeomInstClipSetProjMat(projection);
  GeomInstClipSetCamAndWorldMats(camera, &s_trk.localToWorld);
  GeomInstClipSetInstDefListArray(s_trk.heads, s_trk.numHeads);
  GeomInstClipViewport(&s_trk.model, vpt);
}

// Old bindings are dropped even when no track is loaded, so nothing from earlier drawing lingers.
// The surface passes rely on the model and materials bound here, while the object and alpha passes
// bind them again.
void LLTrackObjRenderBegin() {
  TMRenderBindModel(nullptr);
  TMRenderBindShader(nullptr);
  TMRenderBindMaterialList(nullptr);
  TMRenderBindMaterial(nullptr);
  for (u32 i = 0; i < 4; ++i) TMRenderBindTexture(i, nullptr, nullptr);
  if (!s_trk.bound) return;
  TMRenderBindModel(&s_trk.model);
  IdentityTexGen(GX_TEXCOORD1);
  IdentityTexGen(GX_TEXCOORD2);
  IdentityTexGen(GX_TEXCOORD3);
  TMRenderBindMaterialList(&s_trk.matList);
  GeomInstRenderSetInstDefListArray(s_trk.heads, s_trk.numHeads);
}

void LLTrackObjRenderSurface() {
  if (!s_trk.bound) return;
  SetMask();
  LightBind(-1.0f);
  DrawNode(TRACKNODE_SURFACE);
}

void LLTrackObjRenderSurfaceZBias() {
  if (!s_trk.bound) return;
  SetMask();
  LightBind(-1.0f);
  // The overlay lies on surfaces already drawn. Shrinking the depth range moves it slightly
  // nearer, 0.5 becoming 0.4999, so it wins the depth test without flicker; depth writes are off
  // so the shifted values are not stored.
  TMRenderSetZMode(1, GX_LEQUAL, 0);
  TMRenderSetZRange(0.0f, 0.9998f);
  DrawNode(TRACKNODE_SURFACE_OVERLAY);
  // Restores depth writes and the full range, which later passes would otherwise inherit.
  TMRenderSetZMode(1, GX_LEQUAL, 1);
  TMRenderSetZRange(0.0f, 1.0f);
}

void LLTrackObjRenderObjects() {
  if (!s_trk.bound) return;
  SetMask();
  TMRenderBindModel(&s_trk.model);
  TMRenderBindMaterialList(&s_trk.matList);
  LightBind(-1.0f);
  DrawNode(TRACKNODE_OBJECTS_A);
  DrawNode(TRACKNODE_OBJECTS_B);
  // Same depth shift as for the surface overlay, applied only after both object nodes have written
  // their depth.
  TMRenderSetZMode(1, GX_LEQUAL, 0);
  TMRenderSetZRange(0.0f, 0.9998f);
  DrawNode(TRACKNODE_OBJECT_OVERLAY);
  TMRenderSetZMode(1, GX_LEQUAL, 1);
  TMRenderSetZRange(0.0f, 1.0f);
}

void LLTrackObjRenderAlpha() {
  if (!s_trk.bound) return;
  SetMask();
  TMRenderBindModel(&s_trk.model);
  TMRenderBindMaterialList(&s_trk.matList);
  LightBind(-1.0f);
  DrawNode(TRACKNODE_ALPHA);
  // Depth is compared after texturing here, so pixels dropped by the alpha test leave no depth
  // behind. The test keeps alpha 81 and above; 80 is dropped.
  GXSetZCompLoc(GX_FALSE);
  GXSetAlphaCompare(GX_GREATER, 80, GX_AOP_AND, GX_ALWAYS, 0);
  DrawNode(TRACKNODE_CUTOUT);
  GXSetZCompLoc(GX_TRUE);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  // Translucent geometry is tested against depth but doesn't write it, so one layer can't hide
  // another drawn after it.
  TMRenderSetZMode(1, GX_LESS, 0);
  DrawNode(TRACKNODE_TRANSLUCENT);
  TMRenderSetZMode(1, GX_LESS, 1);
}

void LLTrackObjRenderEnd() {
  TMRenderBindModel(nullptr);
  // Leaves a single generated texture coordinate, the plain one, in place of the extra ones set up
  // by the begin call.
  GXSetNumTexGens(1);
  IdentityTexGen(GX_TEXCOORD0);
}

// ---- [SECTION] pit-stall props -------------------------------------------------------------------
void LLTrackObj_TurnOffPits_Range(s32 first, s32 last) {
  ForPropsOfStalls(first, last, [](s32 id) {
    TMInstanceDef_T* d = PropInstance(id);
    // A prop already off keeps the reference saved when it went off.
    if (!d || d->idxMatrixRef == -2) return;
    // The reference is saved before it is overwritten, since the instance record holds the only
    // other copy.
    _LLTrack_aSavedXFormRef[id] = d->idxMatrixRef;
    d->idxMatrixRef = -2;
  });
}

TMInstanceDef_T* LLTrackObjGetPropInstance(s32 id) { return PropInstance(id); }

void LLTrackObj_TurnOnPits_Range(s32 first, s32 last) {
  ForPropsOfStalls(first, last, [](s32 id) {
    TMInstanceDef_T* d = PropInstance(id);
    // Only props marked off are restored; one that is already on keeps its current reference, so
    // repeated calls change nothing.
    if (d && d->idxMatrixRef == -2) d->idxMatrixRef = _LLTrack_aSavedXFormRef[id];
  });
}
