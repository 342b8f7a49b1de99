// Car materials, decals and textures: the decal id list's libraries, the
// common car libraries, the per-slot materials, the driver palettes and the
// per-frame choice of which cars show their high-resolution decal.
#include <cstring>
#include <initializer_list>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/Texture/texture.h"
#include "platform/cache.h"
#include "game/audio/music.h"
#include "game/flow/gsflow.h"
#include "game/modes/seasonmgr.h"
#include "game/render/artc.h"
#include "game/render/carpdmg.h"
#include "game/render/carobj_local.h"
#include "game/render/trackshadow.h"
#include "game/world/car.h"
#include "ui/host/uiservices.h"
#include "ui/host/vui.h"

u32 _LLCarObj_uCommonTexResNames[CAROBJ_NUM_COMMON_LIBS];
CarObjPitBnr_t _LLCarObj_CustomPitBnrs[CAROBJ_MAX_CARS];

namespace {
LLCarObjRenderInfo_t& R() { return _LLCarObj_RenderInfo; }

constexpr u32 kDecalTemplate = CAROBJ_DECAL_TEMPLATE;
constexpr s32 kCarPartsFile = 0;
constexpr u16 kSkinLibrary = 3;
constexpr s32 kSkinItemBase = 207;
constexpr u32 kDriverTex = 464, kDamageTex = 459, kWinSpecTex = 470;
constexpr u32 kEnvDay = 462, kEnvNight = 463, kEnvWinDay = 468, kEnvWinNight = 469;
constexpr u32 kMaterialsPerSlot = 4;

CarObjBakeStepT _CarObj_BakeStep = nullptr;

// Material definitions: name, shader, texture names.
struct MatDefText_t {
  const char* name;
  const char* shader;
  const char* tex[8];
};
constexpr MatDefText_t _LLCarObj_MatDefs[6] = {
    {"Universal", "CarUnivL", {"UNIVERSAL"}},
    {"WinHi", "CarWinL", {"decal", "quadshadow", "curveshadow", "htshearindtex", "SPECMAP", "ENVMAPWIN", "ENVMAP"}},
    {"WinLo", "CarLowWinL", {"decal", "quadshadow", "SPECMAP", "ENVMAP"}},
    {"DecalHi", "CarDecalL",
     {"decal", "quadshadow", "curveshadow", "htshearindtex", "DAMAGE", "TIREMARK", "ENVMAPWIN", "ENVMAP"}},
    {"DecalLo", "CarLowDecalL", {"decal", "quadshadow", "ENVMAP"}},
    {"Driver", "CarUnivL", {"DRIVER"}},
};
constexpr MatDefText_t _LLCarObj_NtMatDefs[6] = {
    {"Universal", "CarUnivL", {"UNIVERSAL"}},
    {"WinHi", "CarNtWinL", {"decal", "quadshadow", "curveshadow", "htshearindtex", "ENVMAPWIN", "ENVMAP"}},
    {"WinLo", "CarNtLowWinL", {"decal", "quadshadow", "ENVMAPWIN"}},
    {"DecalHi", "CarNtDecalL",
     {"decal", "quadshadow", "curveshadow", "htshearindtex", "DAMAGE", "TIREMARK", "ENVMAPWIN", "ENVMAP"}},
    {"DecalLo", "CarNtLowDecalL", {"decal", "quadshadow", "ENVMAPWIN"}},
    {"Driver", "CarUnivL", {"DRIVER"}},
};
const char* const kLibNames[CAROBJ_NUM_COMMON_LIBS] = {"TireMark", "Driver",  "Universal", "Damage",
                                                        "WinSpec",  "EnvMap", "EnvMapWin"};

// Texts and definitions in the main heap, where a 32-bit field reaches them.
char* HeapText(const char* s) {
  const size_t n = std::strlen(s) + 1;
  auto* p = static_cast<char*>(MemHAllocMem(MEM_HEAP_MAIN, u32(n), 0, 0));
  if (p) std::memcpy(p, s, n);
  return p;
}

// Six definitions of a table. The created cars' table has definitions 0
// and 5 empty and reads their baked "DECALHI" where the others read "decal".
TMMaterialDef_T* BuildDefs(bool night, bool custom) {
  auto* defs = static_cast<TMMaterialDef_T*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(TMMaterialDef_T) * 6, 0, 0));
  if (!defs) return nullptr;
  const MatDefText_t* src = night ? _LLCarObj_NtMatDefs : _LLCarObj_MatDefs;
  for (s32 i = 0; i < 6; ++i) {
    TMMaterialDef_T& d = defs[i];
    d = {};
    if (custom && (i == 0 || i == 5)) continue;
    d.pName = HeapText(src[i].name);
    d.pShaderName = HeapText(src[i].shader);
    s16 n = 0;
    for (; n < 8 && src[i].tex[n]; ++n)
      d.pTextureNames[n] = HeapText(custom && std::strcmp(src[i].tex[n], "decal") == 0 ? "DECALHI" : src[i].tex[n]);
    d.nTextureNames = n;
  }
  return defs;
}

void FreeDefs(TMMaterialDef_T*& defs) {
  if (!defs) return;
  for (s32 i = 0; i < 6; ++i) {
    TMMaterialDef_T& d = defs[i];
    MemFree(const_cast<char*>(d.pName.get()));
    MemFree(const_cast<char*>(d.pShaderName.get()));
    for (s32 t = 0; t < d.nTextureNames; ++t) MemFree(const_cast<char*>(d.pTextureNames[t].get()));
  }
  MemFree(defs);
  defs = nullptr;
}

void* LoadRes(u32 id, u32* size) {
  *size = 0;
  ResFileT* f = ResManGetResource(2);
  if (!f || id >= ResGetNumResources(f)) return nullptr;
  *size = ResGetSize(f, id);
  return *size ? ResLoad(f, id, MEM_HEAP_MAIN) : nullptr;
}
void UnloadRes(u32 id) {
  if (ResFileT* f = ResManGetResource(2)) ResUnLoad(f, id);
}

void LoadLib(TMTexLib_t* lib, void** res, u32 id) {
  u32 size = 0;
  *res = LoadRes(id, &size);
  TMTexLibLoad(lib, *res, *res ? size : 0);
}

// The material of slot k, kind m (null outside the list).
TMMaterial_t* SelectMat(s32 index) {
  TMMaterialListSelect(&R().Materials, index);
  return TMMaterialGetSelected();
}

// The slot's four materials from a table; a texture given is bound into
// state 0 (a created car's come from its registered library instead).
void SetSlotMaterials(CarObjDecalSlot_t& s, s32 firstIndex, TMMaterialDef_T* defs, TMTexture_t* tex, TMClut_t* clut) {
  static constexpr s32 kDef[4] = {3, 4, 1, 2};  // decal hi, decal lo, window hi, window lo
  for (s32 m = 0; m < 4; ++m) {
    s.apMat[m] = SelectMat(firstIndex + m);
    if (!s.apMat[m]) continue;
    if (defs) TMMaterialSetMatDef(&defs[kDef[m]]);
    if (tex) TMMaterialStateBindTextureClut(0, tex, clut);
    _LLCarObjBindShadowTex(s.apMat[m], nullptr, m % 2 == 0);
  }
  s.uDetail = 0;
}

u16 Tint(u16 c, const u8* tint) {
  u32 r, g, b;
  if (c & 0x8000) {
    r = (c >> 10) & 31, g = (c >> 5) & 31, b = c & 31;
    r = r * 255 / 31, g = g * 255 / 31, b = b * 255 / 31;
  } else {
    r = ((c >> 8) & 15) * 17, g = ((c >> 4) & 15) * 17, b = (c & 15) * 17;
  }
  auto mul = [](u32 v, u8 t) { const u32 x = v * t / 255; return x > 255 ? 255u : x; };
  r = mul(r, tint[0]), g = mul(g, tint[1]), b = mul(b, tint[2]);
  if (c & 0x8000) return u16(0x8000 | (r * 31 / 255) << 10 | (g * 31 / 255) << 5 | (b * 31 / 255));
  return u16((c & 0x7000) | (r / 17) << 8 | (g / 17) << 4 | (b / 17));
}
}  // namespace

void CarObjSetBakeStep(CarObjBakeStepT step) { _CarObj_BakeStep = step; }

namespace {
// A car under no track shadow: clear quad and curve textures and a height
// shear that warps nothing. Left unbound they would read the renderer's
// white default, which the shadow stages paint over the whole body. The
// texels live in the main heap, where the graphics library reads textures.
constexpr u32 kClearShadowSize = 4 * 4 * 2;  // 4 x 4 IA8
TMTexture_t* ClearShadowTex() {
  LLCarObjRenderInfo_t& r = R();
  if (r.ClearShadow.uWidth) return &r.ClearShadow;
  if (!r.pClearShadowTexels) {
    r.pClearShadowTexels = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, kClearShadowSize, MEM_FLAG_ALIGN32, 0));
    if (!r.pClearShadowTexels) return nullptr;
    std::memset(r.pClearShadowTexels, 0, kClearShadowSize);
    DCFlushRange(r.pClearShadowTexels, kClearShadowSize);
  }
  TMTexture_t& t = r.ClearShadow;
  GXInitTexObj(&t.TexObj, r.pClearShadowTexels, 4, 4, GX_TF_IA8, GX_CLAMP, GX_CLAMP, 0);
  GXInitTexObjLOD(&t.TexObj, GX_NEAR, GX_NEAR, 0, 0, 0, 0, 0, GX_ANISO_1);
  t.uWidth = t.uHeight = 4;
  t.uDataSize = kClearShadowSize;
  return &t;
}
}  // namespace

void _LLCarObjBindShadowTex(TMMaterial_t* mat, const Car_t* car, bool high) {
  if (!mat) return;
  // The car's track shadows where the track has them; clear textures else.
  const s32 quad = car ? car->render.sQuadShadowTex : -1, curve = car ? car->render.sCurveShadowTex : -1;
  const bool hasQuad = TrackShadowGetQuadTexture(quad) != nullptr;
  const bool hasCurve = high && TrackShadowGetCurveTexture(curve) != nullptr;
  TMMaterial_t* was = TMMaterialGetSelected();
  TMMaterialSelect(mat);
  TMTexture_t* clear = ClearShadowTex();
  // The low materials take the quad shadow only; their later states are maps.
  for (s32 state = 1; state <= (high ? 3 : 1); ++state) TMMaterialStateBindTextureClut(state, clear, nullptr);
  TMMaterialSelect(was);
  if (hasQuad) LtkshadowMaterialBindQuadTex(mat, quad);
  if (hasCurve) {
    LtkshadowMaterialBindCurveTex(mat, curve);
    LtkshadowMaterialBindHtShearIndTex(mat);
  }
}

const TMTexture_t* _LLCarObjClearShadowTex() { return R().ClearShadow.uWidth ? &R().ClearShadow : nullptr; }

CarObjDecalSlot_t* _LLCarObjSlotOf(const Car_t* car) {
  LLCarObjRenderInfo_t& r = R();
  if (car && car->render.uPaletteSlot < u32(r.iNumSlots)) return &r.aSlots[car->render.uPaletteSlot];
  return &r.NoSlot;
}

TMClut_t* _LLCarObjDriverClutOf(const Car_t* car) {
  LLCarObjRenderInfo_t& r = R();
  if (!car || !r.pDriverPalettes || car->render.uPaletteSlot >= u32(CAROBJ_MAX_CARS)) return nullptr;
  return &r.aDriverCluts[car->render.uPaletteSlot];
}

namespace {
s32 DefaultBakeStep() {
  BakingFactoryC::Process();
  MusicProcess();
  return BakingFactoryC::GetStatus();
}

// A copy of a template resource in a buffer of its own, relocated there.
void* TemplateCopy(s32 file, u32 id, u32* size) {
  *size = 0;
  ResFileT* f = ResManGetResource(file);
  if (!f || id >= ResGetNumResources(f)) return nullptr;
  const u32 n = ResGetSize(f, id);
  if (n < sizeof(TexMatTypeHdr_t)) return nullptr;
  const bool loaded = ResIsLoaded(f, id);
  void* src = ResLoad(f, id, MEM_HEAP_MAIN);
  if (!src) return nullptr;
  void* copy = LLCarObjCustomAllocateDecal(n);
  if (copy) {
    std::memcpy(copy, src, n);
    TexMipmapRelocate(static_cast<TexMatTypeHdr_t*>(copy), n);
    *size = n;
  }
  if (!loaded) ResUnLoad(f, id);
  return copy;
}

// Runs the factory until it reports done, then once more; a factory that
// never does is given up on and the car keeps what its buffers hold.
void WaitForBakes() {
  const CarObjBakeStepT step = _CarObj_BakeStep ? _CarObj_BakeStep : DefaultBakeStep;
  for (s32 steps = 0; steps < CAROBJ_BAKE_STEPS; ++steps) {
    if (step() != CAROBJ_BAKE_DONE) continue;
    step();
    return;
  }
}
}  // namespace

void* LLCarObjCustomAllocateDecal(u32 size) {
  return size ? MemHAllocMem(MEM_HEAP_MAIN, size, MEM_FLAG_ALIGN32, 0) : nullptr;
}

namespace {
// select 'PYTC' into :i32 from 'SRAC' where 'DIRC' = :i32
constexpr char kSqlCustomCarType[] = "\x91 'PYTC' \x97 \x82 \x96 'SRAC' \x94 'DIRC' = \x82";
}  // namespace

TexMatTypeHdr_t* LLCarObjCustomBuildDecal(s32 carId, TexMatTypeHdr_t* dest, u32) {
  // Only a created car of the database bakes a livery.
  s32 type = -1;
  if (!dest || QDbCompilePerformOp(nullptr, kSqlCustomCarType, &type, carId) != QDB_ERROR_NONE ||
      type != CAR_TYPE_CUSTOM)
    return dest;
  if (TexMatTypeHdr_t* baked = CustomCarMemIGBakeInOven(carId, 0)) LLCustomCarTexPatchTex(baked, dest);
  return dest;
}

TexMatTypeHdr_t* LLCarObjCustomBuildPitBnr(s32 carId, TexMatTypeHdr_t* dest, u32 size) {
  if (!dest) return dest;
  TexMatTypeHdr_t* baked = CustomCarMemIGBakeBannerInOven(carId, nullptr);
  ResFileT* f = ResManGetResource(kCarPartsFile);
  u32 n = f && CAROBJ_BANNER_TEMPLATE < ResGetNumResources(f) ? ResGetSize(f, CAROBJ_BANNER_TEMPLATE) : 0;
  // Never past the destination's own size.
  if (size && n > size) n = size;
  if (baked && baked != dest && n >= sizeof(TexMatTypeHdr_t)) TexMipmapDuplicate(dest, baked, n);
  return dest;
}

void _LLCarObjFreeCustomCar(CarObjCustomCar_t& c) {
  // A banner entry showing this car's texture would outlive it.
  for (CarObjPitBnr_t& b : _LLCarObj_CustomPitBnrs)
    for (s32 t = 0; b.pTex && t < s32(c.BannerLib.nTextures); ++t)
      if (b.pTex == &c.BannerLib.pTextures[t]) b = {-1, nullptr};
  TMTexLibUnload(&c.DecalLib);
  TMTexLibUnload(&c.BannerLib);
  MemFree(c.pDecal);
  MemFree(c.pBanner);
  c = {};
  c.iCarId = -1;
}

void _LLCarObjMakeCustomCarTex(const s16* decals, s32 count) {
  LLCarObjRenderInfo_t& r = R();
  for (CarObjPitBnr_t& b : _LLCarObj_CustomPitBnrs) b = {-1, nullptr};
  for (CarObjCustomCar_t& c : r.aCustom) _LLCarObjFreeCustomCar(c);
  // The created cars of the list, four at most; a fifth wears the template.
  s32 slotOf[CAROBJ_MAX_CREATED];
  s32 created = 0;
  for (s32 k = 0; k < count && created < CAROBJ_MAX_CREATED; ++k)
    if (decals[k] < -1) slotOf[created++] = k;
  if (!created) return;
  // The banner template lives in the car-parts file, open in the front end only.
  ResFileT* parts = ResManGetResource(kCarPartsFile);
  const bool opened = !parts || !ResGetOpenCount(parts);
  if (opened) ResManOpenResource(kCarPartsFile, "carparts.dat");
  for (s32 i = 0; i < created; ++i) {
    CarObjCustomCar_t& c = r.aCustom[i];
    c.iCarId = ~s32(decals[slotOf[i]]);
    c.pDecal = TemplateCopy(2, kDecalTemplate, &c.uDecalSize);
    c.pBanner = TemplateCopy(kCarPartsFile, CAROBJ_BANNER_TEMPLATE, &c.uBannerSize);
  }
  BakingFactoryC::Init();
  BakeableCarC::InitCars(1, 0);
  BakeableBannerC::InitBanners();
  for (s32 i = 0; i < created; ++i) {
    CarObjCustomCar_t& c = r.aCustom[i];
    BakeableCarC* car = BakeableCarC::GetByCarID(c.iCarId);
    BakeableBannerC* banner = BakeableBannerC::GetByCarID(c.iCarId);
    if (car && c.pDecal) {
      car->SetIGDecal(static_cast<TexMatTypeHdr_t*>(c.pDecal));
      car->QueueItem();
    }
    if (banner && c.pBanner) {
      banner->SetIGDecal(static_cast<TexMatTypeHdr_t*>(c.pBanner));
      banner->QueueItem();
    }
    WaitForBakes();
    if (car) {
      c.pIGDecal = car->GetIGDecal();
      VuiLoadLibraryItem(kSkinLibrary, car->GetSkinID() + kSkinItemBase);
    }
    if (c.pBanner) TMTexLibLoad(&c.BannerLib, c.pBanner, c.uBannerSize);
    _LLCarObj_CustomPitBnrs[slotOf[i]] = {c.iCarId, c.BannerLib.nTextures > 0 ? &c.BannerLib.pTextures[0] : nullptr};
  }
  BakeableBannerC::ShutdownBanners();
  BakeableCarC::ShutdownCars();
  BakingFactoryC::Shutdown();
  if (opened) ResManCloseResource(kCarPartsFile);
  for (s32 i = 0; i < created; ++i) {
    CarObjCustomCar_t& c = r.aCustom[i];
    if (c.pDecal) TMTexLibLoad(&c.DecalLib, c.pDecal, c.uDecalSize);
    r.aSlots[slotOf[i]].uCustom = u32(i + 1);
  }
}

TMTexture_t* LLCarObjGetCustomBnrTex(s32 carId) {
  for (const CarObjPitBnr_t& b : _LLCarObj_CustomPitBnrs)
    if (b.pTex && b.iCarId == carId) return b.pTex;
  return nullptr;
}

void _LLCarObjLoadCarDecals(const s16* decals, s32 count) {
  LLCarObjRenderInfo_t& r = R();
  if (count > CAROBJ_MAX_CARS) count = CAROBJ_MAX_CARS;
  if (count < 0) count = 0;
  for (s32 k = 0; k < count; ++k) {
    r.aSlots[k] = {};
    r.aSlots[k].iCacheIndex = -1;
  }
  _LLCarObjMakeCustomCarTex(decals, count);
  r.iNumSlots = count;
  for (s32 k = 0; k < count; ++k) {
    CarObjDecalSlot_t& s = r.aSlots[k];
    const s32 e = decals[k];
    if (e < 0) continue;
    // An id already in memory is a resource of something else (a body model
    // or a car texture shares the id): not a livery, and not ours to unload.
    ResFileT* file = ResManGetResource(2);
    if (file && u32(e) < ResGetNumResources(file) && ResIsLoaded(file, u32(e))) continue;
    u32 size = 0;
    void* res = LoadRes(u32(e), &size);
    if (!res) continue;
    TMTexLib_t lib{};
    TMTexLibLoad(&lib, res, size);
    TMTexture_t* hi = TMTexLibGetTexture(&lib, "DECALHI");
    TMClut_t* hiClut = TMTexLibGetClut(&lib, "DECALHI", 0);
    TMTexture_t* lo = TMTexLibGetTexture(&lib, "DECALLO");
    TMClut_t* loClut = TMTexLibGetClut(&lib, "DECALLO", 0);
    if (hi && r.iPool < 0) {
      const u32 slots = count < 10 ? u32(count) : 10u;
      r.iPool = ARTCCreatePool(hi->uDataSize, u32(count), slots);
    }
    // A high form larger than the pool entry is refused by the pool. The low
    // copy is the "DECALLO" form, else a copy of the high form; a library
    // with neither shows the template.
    if (hi && r.iPool >= 0) s.iCacheIndex = ARTCAddTex(r.iPool, hi, hiClut, 0);
    s.pLoTex = ARTCMakeCopyOfTexture(lo ? lo : hi);
    s.pLoClut = ARTCMakeCopyOfClut(lo ? loClut : hiClut);
    TMTexLibUnload(&lib);
    UnloadRes(u32(e));
  }
}

void _LLCarObjLoadTex(const s16* decals, s32 count) {
  LLCarObjRenderInfo_t& r = R();
  _LLCarObjLoadCarDecals(decals, count);
  const u32 ids[CAROBJ_NUM_COMMON_LIBS] = {_SeriesRenderOpts.uTireMarkTex, kDriverTex, _SeriesRenderOpts.uUniversalTex,
                                           kDamageTex, kWinSpecTex, r.bNight ? kEnvNight : kEnvDay,
                                           r.bNight ? kEnvWinNight : kEnvWinDay};
  for (s32 i = 0; i < CAROBJ_NUM_COMMON_LIBS; ++i) {
    _LLCarObj_uCommonTexResNames[i] = ids[i];
    LoadLib(&r.aCommonLibs[i], &r.apCommonRes[i], ids[i]);
  }
  LLCarPDmgInit(u32(r.iNumSlots), &r.aCommonLibs[CAROBJ_LIB_TIREMARK]);
  TMTexLibSetWrap(&r.aCommonLibs[CAROBJ_LIB_WINSPEC], GX_CLAMP, GX_CLAMP);
  TMTexLibSetWrap(&r.aCommonLibs[CAROBJ_LIB_ENV], GX_CLAMP, GX_CLAMP);
  TMTexLibSetWrap(&r.aCommonLibs[CAROBJ_LIB_ENVWIN], GX_CLAMP, GX_REPEAT);
  const TMTexFilter_t linear = {GX_LINEAR, GX_LINEAR, 0.0f, GX_ANISO_1, 0, 0};
  TMTexLibSetFilterParm(&r.aCommonLibs[CAROBJ_LIB_WINSPEC], &linear);
  TMTexLibSetFilterParm(&r.aCommonLibs[CAROBJ_LIB_ENV], &linear);
  const TMTexFilter_t _LLCarObj_UnivTexFilter = {GX_NEAR, GX_NEAR, 0.0f, GX_ANISO_1, 0, 0};
  TMTexLibSetFilterParm(&r.aCommonLibs[CAROBJ_LIB_UNIVERSAL], &_LLCarObj_UnivTexFilter);
  _LLCarObjReplicateDriverCluts();
  // The template livery for cars without a slot.
  u32 size = 0;
  r.pTemplateRes = LoadRes(kDecalTemplate, &size);
  TMTexLibLoad(&r.TemplateLib, r.pTemplateRes, r.pTemplateRes ? size : 0);
  _LLCarObjMakeMaterials();
}

// Every driver palette starts as the driver library's first palette.
void _LLCarObjReplicateDriverCluts() {
  LLCarObjRenderInfo_t& r = R();
  const TMTexLib_t& drv = r.aCommonLibs[CAROBJ_LIB_DRIVER];
  const void* pal = drv.nCluts > 0 ? TMTextureGetRawPalData(&drv.pCluts[0], nullptr) : nullptr;
  for (s32 k = 0; k < CAROBJ_MAX_CARS && r.pDriverPalettes; ++k) {
    u16* row = r.pDriverPalettes + k * 16;
    if (pal && drv.pCluts[0].uDataSize >= 32) std::memcpy(row, pal, 32);
    TMTextureClutNew(&r.aDriverCluts[k], row, GX_TL_RGB5A3, 16, 32);
  }
}

void _LLCarObjMakeMaterials() {
  LLCarObjRenderInfo_t& r = R();
  r.pMatDefs = BuildDefs(r.bNight, false);
  r.pCustomMatDefs = BuildDefs(r.bNight, true);
  TMMaterialListAlloc(&r.Materials, u32(CAROBJ_MAX_CARS + 1) * kMaterialsPerSlot + 2);
  _LLCarObjMakeDecalMats();
  _LLCarObjMakeNonDecalMats();
  TMMaterialSelect(nullptr);
}

void _LLCarObjMakeDecalMats() {
  LLCarObjRenderInfo_t& r = R();
  for (s32 i : {CAROBJ_LIB_DAMAGE, CAROBJ_LIB_TIREMARK, CAROBJ_LIB_WINSPEC, CAROBJ_LIB_ENV, CAROBJ_LIB_ENVWIN})
    TMTexLibRegister(kLibNames[i], &r.aCommonLibs[i]);
  for (s32 k = 0; k < r.iNumSlots; ++k) {
    CarObjDecalSlot_t& s = r.aSlots[k];
    CarObjCustomCar_t* custom = s.uCustom ? &r.aCustom[s.uCustom - 1] : nullptr;
    if (custom && custom->DecalLib.nTextures > 0) {
      // A created car reads its baked livery through the library's name.
      TMTexLibRegister("CarDecal", &custom->DecalLib);
      SetSlotMaterials(s, k * s32(kMaterialsPerSlot), r.pCustomMatDefs, nullptr, nullptr);
      TMTexLibUnregister(&custom->DecalLib);
    } else {
      TMTexture_t* tex = s.pLoTex;
      TMClut_t* clut = s.pLoClut;
      if (!tex) {
        tex = TMTexLibGetTexture(&r.TemplateLib, "DECALHI");
        clut = TMTexLibGetClut(&r.TemplateLib, "DECALHI", 0);
      }
      SetSlotMaterials(s, k * s32(kMaterialsPerSlot), r.pMatDefs, tex, clut);
    }
    LLCarPDmgBindClutToMat(u32(k), "tiremark", s.apMat[CAROBJ_MAT_DECALHI]);
    LLCarPDmgBindClutToMat(u32(k), "tiremark", s.apMat[CAROBJ_MAT_DECALLO]);
  }
  r.NoSlot = {};
  r.NoSlot.iCacheIndex = -1;
  r.NoSlot.uDetail = 0;
  SetSlotMaterials(r.NoSlot, CAROBJ_MAX_CARS * s32(kMaterialsPerSlot), r.pMatDefs,
                   TMTexLibGetTexture(&r.TemplateLib, "DECALHI"), TMTexLibGetClut(&r.TemplateLib, "DECALHI", 0));
  for (s32 i : {CAROBJ_LIB_DAMAGE, CAROBJ_LIB_TIREMARK, CAROBJ_LIB_WINSPEC, CAROBJ_LIB_ENV, CAROBJ_LIB_ENVWIN})
    TMTexLibUnregister(&r.aCommonLibs[i]);
}

void _LLCarObjMakeNonDecalMats() {
  LLCarObjRenderInfo_t& r = R();
  const s32 base = (CAROBJ_MAX_CARS + 1) * s32(kMaterialsPerSlot);
  TMTexLibRegister("Universal", &r.aCommonLibs[CAROBJ_LIB_UNIVERSAL]);
  r.pUniversalMat = SelectMat(base);
  if (r.pUniversalMat && r.pMatDefs) TMMaterialSetMatDef(&r.pMatDefs[0]);
  TMTexLibUnregister(&r.aCommonLibs[CAROBJ_LIB_UNIVERSAL]);
  TMTexLibRegister("Driver", &r.aCommonLibs[CAROBJ_LIB_DRIVER]);
  r.pDriverMat = SelectMat(base + 1);
  if (r.pDriverMat && r.pMatDefs) TMMaterialSetMatDef(&r.pMatDefs[5]);
  TMTexLibUnregister(&r.aCommonLibs[CAROBJ_LIB_DRIVER]);
}

void _LLCarObjResetMaterials() {
  LLCarObjRenderInfo_t& r = R();
  TMMaterialReset(r.pUniversalMat);
  TMMaterialReset(r.pDriverMat);
  for (s32 k = 0; k < r.iNumSlots; ++k)
    for (TMMaterial_t* m : r.aSlots[k].apMat) TMMaterialReset(m);
}

void _LLCarObjUnloadTex() {
  LLCarObjRenderInfo_t& r = R();
  // A race group's stop may take the graphics module (and the material pools
  // the car materials came from) down first: then there is nothing to give back.
  if (TMMaterialListPoolFree() == 0 && TMMaterialTexStatePoolFree(8) == 0 && TMMaterialTexStatePoolFree(4) == 0) {
    TMMemFreeArray(r.Materials.ppMaterials);
    r.Materials = {};
  }
  TMMaterialListFree(&r.Materials);
  r.pUniversalMat = r.pDriverMat = nullptr;
  for (s32 i = 0; i < CAROBJ_NUM_COMMON_LIBS; ++i) {
    TMTexLibUnload(&r.aCommonLibs[i]);
    if (r.apCommonRes[i]) UnloadRes(_LLCarObj_uCommonTexResNames[i]);
    r.apCommonRes[i] = nullptr;
  }
  TMTexLibUnload(&r.TemplateLib);
  if (r.pTemplateRes) UnloadRes(kDecalTemplate);
  r.pTemplateRes = nullptr;
  for (s32 k = 0; k < CAROBJ_MAX_CARS; ++k) {
    ARTCFreeCopiedTexture(r.aSlots[k].pLoTex);
    ARTCFreeCopiedClut(r.aSlots[k].pLoClut);
    r.aSlots[k] = {};
  }
  if (r.iPool >= 0) ARTCReleasePool(r.iPool);
  r.iPool = -1;
  if (r.pClearShadowTexels) MemFree(r.pClearShadowTexels);
  r.pClearShadowTexels = nullptr;
  r.ClearShadow = {};
  for (CarObjCustomCar_t& c : r.aCustom) _LLCarObjFreeCustomCar(c);
  for (CarObjPitBnr_t& b : _LLCarObj_CustomPitBnrs) b = {-1, nullptr};
  FreeDefs(r.pMatDefs);
  FreeDefs(r.pCustomMatDefs);
}

void _LLCarObjMakeDriverClut(Car_t* car) {
  LLCarObjRenderInfo_t& r = R();
  if (!car || !car->pInfo || !r.pDriverPalettes || car->render.uPaletteSlot >= u32(CAROBJ_MAX_CARS)) return;
  u16* row = r.pDriverPalettes + car->render.uPaletteSlot * 16;
  // The palette is stored big-endian, as the graphics library reads it.
  auto get = [](const u16* p) { const u8* b = reinterpret_cast<const u8*>(p); return u16(b[0] << 8 | b[1]); };
  auto put = [](u16* p, u16 v) { u8* b = reinterpret_cast<u8*>(p); b[0] = u8(v >> 8), b[1] = u8(v); };
  put(&row[0], Tint(get(&row[0]), &car->pInfo->aColors[0]));
  for (s32 e = 1; e < 8; ++e) put(&row[e], Tint(get(&row[e]), &car->pInfo->aColors[3]));
}

void _LLCarObjUpdateTexCache() {
  LLCarObjRenderInfo_t& r = R();
  const s32 pool = r.iPool;
  for (s32 k = 0; k < r.iNumSlots && pool >= 0; ++k) {
    const s32 t = r.aSlots[k].iCacheIndex;
    if (t < 0) continue;
    const s32 p = ARTCGetTexPriority(pool, t) - 10;
    ARTCSetTexPriority(pool, t, p < 0 ? 0 : p);
  }
  s32 b = 10;
  for (s32 i = 0; i < r.iNumSorted; ++i) {
    Car_t* car = r.apSorted[i];
    CarObjDecalSlot_t* s = _LLCarObjSlotOf(car);
    if (s == &r.NoSlot) continue;
    if (s->iCacheIndex >= 0 && pool >= 0) {
      const s32 lod = s32(car->render.uBestLod);
      s32 boost = (5 - lod) * 40;
      if (_LLCarObjIsHiPri(car) || CarObjIsLocalHuman(car)) boost = (boost + 10 * r.iNumSorted) * 4;
      const s32 old = ARTCGetTexPriority(pool, s->iCacheIndex);
      const s32 sum = 3 * old + b + boost;
      ARTCSetTexPriority(pool, s->iCacheIndex, sum >= 0 ? sum / 4 : -((-sum + 3) / 4));
      b += 10;
    }
    s->uDetail = car->render.uBestLod > 2 ? 128 : 0;
  }
  ARTCProcess();
  for (s32 k = 0; k < r.iNumSlots; ++k) {
    CarObjDecalSlot_t& s = r.aSlots[k];
    if (s.iCacheIndex < 0) continue;
    TMTexture_t* tex = nullptr;
    TMClut_t* clut = nullptr;
    const bool hi = ARTCGetTexAndClut(pool, s.iCacheIndex, &tex, &clut);
    if (!hi) tex = s.pLoTex, clut = s.pLoClut;
    for (s32 m : {CAROBJ_MAT_DECALHI, CAROBJ_MAT_WINHI}) {
      if (!s.apMat[m] || !tex) continue;
      TMMaterialSelect(s.apMat[m]);
      TMMaterialStateBindTextureClut(0, tex, clut);
    }
    s.uDetail = hi ? 0 : 128;
  }
  TMMaterialSelect(nullptr);
}

void _LLCarObjVicLaneUpdateTexCache() {
  LLCarObjRenderInfo_t& r = R();
  if (r.iPool >= 0) {
    ARTCResetPoolPriorities(r.iPool, 0);
    for (s32 i = 0; i < r.iNumSorted; ++i) {
      CarObjDecalSlot_t* s = _LLCarObjSlotOf(r.apSorted[i]);
      if (s->iCacheIndex >= 0) ARTCSetTexPriority(r.iPool, s->iCacheIndex, 1000);
    }
  }
  ARTCProcess();
  for (s32 i = 0; i < r.iNumSorted; ++i) {
    CarObjDecalSlot_t* s = _LLCarObjSlotOf(r.apSorted[i]);
    if (s == &r.NoSlot || s->iCacheIndex < 0) continue;
    TMTexture_t* tex = nullptr;
    TMClut_t* clut = nullptr;
    const bool hi = ARTCGetTexAndClut(r.iPool, s->iCacheIndex, &tex, &clut);
    if (!hi) tex = s->pLoTex, clut = s->pLoClut;
    for (s32 m : {CAROBJ_MAT_DECALHI, CAROBJ_MAT_WINHI}) {
      if (!s->apMat[m] || !tex) continue;
      TMMaterialSelect(s->apMat[m]);
      TMMaterialStateBindTextureClut(0, tex, clut);
    }
    s->uDetail = hi ? 0 : 128;
  }
  TMMaterialSelect(nullptr);
}

// ---- rookie stripe -----------------------------------------------------------------------------
bool CarObjRookieStripeRule(const CarObjRookieFacts_t& f, bool lightning, bool quickRace, bool seasonFirstYear) {
  if (f.iCarType == 4) return false;  // car type 4
  if (f.iDriverStatus == 2 || f.iDriverStatus == -1) return true;
  if (f.iPlayerIndex == -1 || f.iPlayerIndex == -2) {
    if (!lightning) return false;
  } else if (!(quickRace || lightning || seasonFirstYear)) {
    return false;
  }
  return f.iRookieYear == f.iTexYear;
}

namespace {
// select 'DILP' into :i32 and 'TTSD' into :i32 and 'RYKR' into :i32 from 'PMRC' where 'DIRC' = :i32
constexpr char kSqlRookieDriver[] =
    "\x91 'DILP' \x97 \x82 \xB8 'TTSD' \x97 \x82 \xB8 'RYKR' \x97 \x82 \x96 'PMRC' \x94 'DIRC' = \x82";
// select 'PYTC' into :i32 from 'SRAC' where 'DIRC' = :i32
constexpr char kSqlRookieCarType[] = "\x91 'PYTC' \x97 \x82 \x96 'SRAC' \x94 'DIRC' = \x82";
// select 'YKSC' into :i32 from 'KSRC' where 'DITC' = :i32
constexpr char kSqlRookieTexYear[] = "\x91 'YKSC' \x97 \x82 \x96 'KSRC' \x94 'DITC' = \x82";
// select 'XDNR' into :i32 from 'KSKR' where 'DITC' = :i32
constexpr char kSqlRookieTexIndex[] = "\x91 'XDNR' \x97 \x82 \x96 'KSKR' \x94 'DITC' = \x82";
}  // namespace

bool CarObjShouldCarHaveRookieStripe(s32 carId, s32 texId) {
  CarObjRookieFacts_t f{-1, -1, 0, -1, -2};
  // A car the database does not know wears no stripe.
  if (QDbCompilePerformOp(nullptr, kSqlRookieDriver, &f.iPlayerIndex, &f.iDriverStatus, &f.iRookieYear, carId) !=
      QDB_ERROR_NONE)
    return false;
  if (QDbCompilePerformOp(nullptr, kSqlRookieCarType, &f.iCarType, carId) != QDB_ERROR_NONE) return false;
  if (QDbCompilePerformOp(nullptr, kSqlRookieTexYear, &f.iTexYear, texId) != QDB_ERROR_NONE) f.iTexYear = -2;
  const bool lightning = flowManager.IsGroupStarted(FG_LIGHTNING);
  const bool quick = flowManager.IsGroupStarted(FG_QUICK_RACE);
  const bool firstYear = flowManager.IsGroupStarted(FG_SEASON) && SeasonMgrGetNumYears() == 0;
  // The texture's year never matches a missing rookie year.
  if (f.iTexYear == -2) f.iRookieYear = -1;
  return CarObjRookieStripeRule(f, lightning, quick, firstYear);
}

s32 CarObjConvertTexIDToRookieStripeTexID(s32 texId) {
  s32 index = -1;
  if (QDbCompilePerformOp(nullptr, kSqlRookieTexIndex, &index, texId) != QDB_ERROR_NONE) index = -1;
  return index >= 0 ? index + CAROBJ_ROOKIE_TEX_BASE : texId;
}
