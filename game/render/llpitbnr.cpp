// Pit banners, low level: banner libraries and the tinted "PITBOX" palettes
// of tk_pbnr.dat, one material per stall, bound to the stalls' instances of
// the track model.
#include <algorithm>
#include <cstring>
#include <new>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/render/carobj.h"
#include "game/render/materialalloc.h"
#include "game/render/pitbnr.h"
#include "game/render/trackobj.h"
#include "game/world/car.h"

namespace {

// Loads the banner textures and box palettes the stalls ask for, builds materials from them and
// hangs these on the track's prop instances as overrides. Init creates the state, a load call
// fills the material tables, and LLPitBnrSetupCustomBanners then binds them in parameter order,
// with generic pieces for human players; LLPitBnrPatch rebinds by the stall a car really occupies.
// The tables for banners and boxes go by a car's place in the parameter array, while the record of
// overrides goes by prop instance. Data comes from the resource file or from images the caller
// supplies.
constexpr s32 kDefaultDevice = 44;
// Ids 0 to kPitBnrStalls - 1 are the banners; box group g, counted from 1, sits at g *
// kPitBnrStalls + stall.
constexpr s32 kInstanceIds = kPitBnrStalls * (1 + kPitBnrBoxGroups);
// Banner libraries: the generic one and at most one per stall.
constexpr u32 kMaxLibs = kPitBnrStalls + 1;

// The entry number is kept even when loading fails, so a missing banner is not tried again until
// the next unload.
struct BannerLib {
  u32 entry = 0;
  void* image = nullptr;
  TMTexLib_t lib{};
  bool loaded = false;
};

struct PitBnrState {
  MaterialAllocC banner[kPitBnrStalls];
  MaterialAllocC box[kPitBnrStalls];
  MaterialAllocC genericBanner;
  MaterialAllocC genericBox;
  s32 stallEntry[kPitBnrStalls];
  BannerLib* stallLib[kPitBnrStalls];
  BannerLib libs[kMaxLibs];
  u32 numLibs = 0;
  BannerLib* genericLib = nullptr;
  // Entries in the order first requested; it grows in step with libs and so shares its bound.
  u32 readOrder[kMaxLibs];
  u32 numRead = 0;
  void* boxImage = nullptr;
  TMTexLib_t boxLib{};
  bool boxLoaded = false;
  TMMaterial_t* assigned[kInstanceIds];
};

PitBnrState* s_pb = nullptr;
ResFileT* s_file = nullptr;
// Entries handed in by the caller instead of the file.
void* const* s_images = nullptr;
const u32* s_sizes = nullptr;
u32 s_numImages = 0;

// Null stands for an entry that is out of range or empty. Supplied images take precedence over the
// file.
void* EntryLoad(u32 entry) {
  if (s_images) return entry < s_numImages && s_sizes[entry] ? s_images[entry] : nullptr;
  if (!s_file || entry >= ResGetNumResources(s_file) || ResGetSize(s_file, entry) == 0) return nullptr;
  return ResLoad(s_file, entry, MEM_HEAP_MAIN);
}
u32 EntrySize(u32 entry) {
  if (s_images) return entry < s_numImages ? s_sizes[entry] : 0;
  return s_file ? ResGetSize(s_file, entry) : 0;
}
// Supplied images belong to the caller, so nothing is released while they are in use.
void EntryUnload(u32 entry) {
  if (!s_images && s_file) ResUnLoad(s_file, entry);
}

bool IsHumansCar(u32 carId) {
  for (Car_t* c = GetFirstCar(); c; c = GetNextCar(c))
    if (c->pInfo && u32(c->pInfo->iCarId) == carId && CarIsHuman(c)) return true;
  return false;
}

const Car_t* CarInStall(s32 stall) {
  for (Car_t* c = GetFirstCar(); c; c = GetNextCar(c))
    if (c->pInfo && c->iPitStall == stall) return c;
  return nullptr;
}

s32 EntryOfCar(const PitBnrParm_t* parms, s32 count, const Car_t* car) {
  if (!car || !car->pInfo) return -1;
  for (s32 i = 0; i < count; ++i)
    if (parms[i].uCarId == u32(car->pInfo->iCarId)) return i;
  return -1;
}

// A null material removes the override. The record is made even when the track has no such
// instance. The callers check s_pb beforehand.
void Assign(s32 id, TMMaterial_t* m) {
  if (id < 0 || id >= kInstanceIds) return;
  s_pb->assigned[id] = m;
  if (TMInstanceDef_T* d = LLTrackObjGetPropInstance(id)) d->pMaterialOverRide = m;
}

// A one-texture track material over a texture and palette.
void BuildMaterial(MaterialAllocC* m, TMTexture_t* tex, TMClut_t* clut) {
  // Bindings go to the selected material, so it is deselected at the end to keep later bindings
  // off it.
  m->Reset();
  TMMaterialSelect(m->Get());
  TMMaterialBindShaderRef("trackshaders/1P_BT");
  TMMaterialBindTextureClut("Pass1", tex, clut);
  TMMaterialSelect(nullptr);
}

void BuildBannerMaterial(MaterialAllocC* m, BannerLib* b, const char* alias) {
  // The library is registered just while the material is built, because the banners share one
  // alias. Without a loaded library the material gets no texture.
  TMTexLib_t* lib = b && b->loaded ? &b->lib : nullptr;
  if (lib) TMTexLibRegister(alias, lib);
  BuildMaterial(m, lib && lib->nTextures > 0 ? &lib->pTextures[0] : nullptr,
                lib && lib->nCluts > 0 ? &lib->pCluts[0] : nullptr);
  if (lib) TMTexLibUnregister(lib);
}

BannerLib* LoadLib(u32 entry) {
  // An entry asked for before is answered from the table, and a failed one gives null again.
  // Stalls wanting 5, 5 and 7 thus cause two reads.
  for (u32 i = 0; i < s_pb->numLibs; ++i)
    if (s_pb->libs[i].entry == entry) return s_pb->libs[i].loaded ? &s_pb->libs[i] : nullptr;
  if (s_pb->numLibs >= kMaxLibs) return nullptr;
  BannerLib& b = s_pb->libs[s_pb->numLibs++];
  b.entry = entry;
  s_pb->readOrder[s_pb->numRead++] = entry;
  const u32 size = EntrySize(entry);
  b.image = size ? EntryLoad(entry) : nullptr;
  if (!b.image) return nullptr;
  TMTexLibLoad(&b.lib, b.image, size);
  b.loaded = b.lib.nTextures > 0;
  return b.loaded ? &b : nullptr;
}

void UnloadBanners() {
  for (u32 i = 0; i < s_pb->numLibs; ++i) {
    BannerLib& b = s_pb->libs[i];
    // The library goes before the image it was loaded from.
    if (b.loaded) TMTexLibUnload(&b.lib);
    if (b.image) EntryUnload(b.entry);
    b = BannerLib{};
  }
  s_pb->numLibs = 0;
  s_pb->numRead = 0;
  s_pb->genericLib = nullptr;
  std::fill_n(s_pb->stallEntry, kPitBnrStalls, -1);
  std::fill_n(s_pb->stallLib, kPitBnrStalls, nullptr);
}

void UnloadBoxes() {
  if (s_pb->boxLoaded) TMTexLibUnload(&s_pb->boxLib);
  if (s_pb->boxImage) EntryUnload(kPitBnrBoxEntry);
  s_pb->boxImage = nullptr;
  s_pb->boxLib = {};
  s_pb->boxLoaded = false;
}

void LoadBanners(const PitBnrParm_t* parms, s32 count) {
  UnloadBanners();
  for (MaterialAllocC& m : s_pb->banner) m.Reset();
  // Read front to back: the generic banner, then the banners in entry order.
  u32 wanted[kPitBnrStalls];
  u32 n = 0;
  for (s32 i = 0; i < count; ++i) wanted[n++] = parms[i].sBanner >= 0 ? u32(parms[i].sBanner) + kPitBnrFirstBanner : kPitBnrGenericEntry;
  std::sort(wanted, wanted + n);
  s_pb->genericLib = LoadLib(kPitBnrGenericEntry);
  // Reads in sorted order; the loop after it finds the results in the table.
  for (u32 i = 0; i < n; ++i) LoadLib(wanted[i]);
  for (s32 i = 0; i < count; ++i) {
    // Below -1 the texture comes from the car module, and the stall keeps entry -1 until
    // LLPitBnrSetupCustomBanners deals with it.
    if (parms[i].sBanner < -1) continue;
    const u32 entry = parms[i].sBanner >= 0 ? u32(parms[i].sBanner) + kPitBnrFirstBanner : kPitBnrGenericEntry;
    BannerLib* lib = LoadLib(entry);
    // A banner the file lacks shows the generic one.
    s_pb->stallEntry[i] = lib ? s32(entry) : s32(kPitBnrGenericEntry);
    s_pb->stallLib[i] = lib ? lib : s_pb->genericLib;
    BuildBannerMaterial(&s_pb->banner[i], s_pb->stallLib[i], "pitbnr");
  }
  BuildBannerMaterial(&s_pb->genericBanner, s_pb->genericLib, "pitbnr");
}

void LoadBoxes(const PitBnrParm_t* parms, s32 count) {
  UnloadBoxes();
  for (MaterialAllocC& m : s_pb->box) m.Reset();
  s_pb->genericBox.Reset();
  const u32 size = EntrySize(kPitBnrBoxEntry);
  s_pb->boxImage = size ? EntryLoad(kPitBnrBoxEntry) : nullptr;
  if (!s_pb->boxImage) return;
  TMTexLibLoad(&s_pb->boxLib, s_pb->boxImage, size);
  s_pb->boxLoaded = s_pb->boxLib.nTextures > 0;
  if (!s_pb->boxLoaded) return;
  TMTexLibRegister("pitbox", &s_pb->boxLib);
  const TMTexNode_t* node = TMTexLibGetTexNode(nullptr, "pitbox/PITBOX");
  TMTexture_t* tex = TMTexLibGetTextureByTexNode(node);
  // A texture with fewer palettes than stalls plus one: its last palette
  // is the generic one, and stalls past it show that.
  const s32 pals = node ? node->nCluts : 0;
  // With 10 usable palettes this is 9: stalls 0 to 8 have their own and later ones share palette
  // 9. With none it is -1 and the materials get a null palette.
  const s32 generic = std::min<s32>(pals, kPitBnrPalettes) - 1;
  for (s32 s = 0; s < std::min(count, kPitBnrStalls); ++s) {
    // Stops short of the generic palette, which has to stay untinted.
    if (s >= generic) break;
    TMClut_t* c = TMTexLibGetClutByTexNode(node, s);
    u32 bytes = 0;
    // Other palette formats give null data, which the tint function ignores, so they keep their
    // colours.
    void* data = c && c->Type == TMCLUTTYPE_CLUT32_SPLIT ? TMTextureGetRawPalData(c, &bytes) : nullptr;
    LLPitBnrTintPalette(data, bytes, 0, kPitBnrPrimaryEntries - 1, parms[s].aPrimary);
    LLPitBnrTintPalette(data, bytes, kPitBnrPrimaryEntries, kPitBnrTintedEntries - 1, parms[s].aSecondary);
  }
  TMClut_t* genericClut = generic >= 0 ? TMTexLibGetClutByTexNode(node, generic) : nullptr;
  // Runs past count as well, so unlisted stalls also get a material, with an untinted palette.
  for (s32 s = 0; s < kPitBnrStalls; ++s)
    BuildMaterial(&s_pb->box[s], tex, s < generic ? TMTexLibGetClutByTexNode(node, s) : genericClut);
  BuildMaterial(&s_pb->genericBox, tex, genericClut);
  TMTexLibUnregister(&s_pb->boxLib);
}

}  // namespace

// Multiplies entries first to last, both included, by the colour over 255, in place: 200 with 128
// gives 25600 / 255, cut to 100. A second run over the same data would tint it again. Alpha is
// left alone.
void LLPitBnrTintPalette(void* data, u32 size, u32 first, u32 last, const u8 rgb[3]) {
  if (!data || !rgb) return;
  u8* rg = static_cast<u8*>(data);
  // An entry takes 4 bytes, half in each plane. A size of 64 holds 16 entries, and the second
  // plane starts at byte 32.
  u8* ab = rg + size / 2;
  const u32 entries = size / 4;
  for (u32 i = first; i <= last && i < entries; ++i) {
    // Green-red in the first plane, alpha-blue in the second.
    rg[i * 2 + 1] = u8(std::min<u32>(u32(rg[i * 2 + 1]) * rgb[0] / 255u, 255u));
    rg[i * 2] = u8(std::min<u32>(u32(rg[i * 2]) * rgb[1] / 255u, 255u));
    ab[i * 2 + 1] = u8(std::min<u32>(u32(ab[i * 2 + 1]) * rgb[2] / 255u, 255u));
  }
}

// May be called again: existing state and an open file are kept. If the file does not open the
// result is null, but the state remains and supplied images can still be loaded.
ResFileT* LLPitBnrInit() {
  if (!s_pb) {
    void* mem = MemHAllocMem(MEM_HEAP_MAIN, sizeof(PitBnrState), MEM_FLAG_ALIGN32, 0);
    if (!mem) return nullptr;
    s_pb = new (mem) PitBnrState();
    std::fill_n(s_pb->stallEntry, kPitBnrStalls, -1);
    std::fill_n(s_pb->stallLib, kPitBnrStalls, nullptr);
    std::fill_n(s_pb->assigned, kInstanceIds, nullptr);
  }
  if (!s_file) s_file = ResOpenDevice("tk_pbnr.dat", kDefaultDevice);
  return s_file;
}

void LLPitBnrShutdown() {
  if (s_pb) {
    // Overrides come off first, because the instances would otherwise point at materials about to
    // be freed. The file is closed after the unloading, which needs it.
    for (s32 id = 0; id < kInstanceIds; ++id) Assign(id, nullptr);
    UnloadBanners();
    UnloadBoxes();
    s_pb->~PitBnrState();
    MemFree(s_pb);
    s_pb = nullptr;
  }
  if (s_file) ResClose(s_file);
  s_file = nullptr;
  s_images = nullptr, s_sizes = nullptr, s_numImages = 0;
}

void LLPitBnrLoad(const PitBnrParm_t* parms, s32 count) {
  if (!s_pb || !parms) return;
  // The count indexes fixed tables, so a negative or oversized one is cut to fit.
  count = std::clamp(count, 0, kPitBnrStalls);
  LoadBanners(parms, count);
  LoadBoxes(parms, count);
}

void LLPitBnrLoadImages(const PitBnrParm_t* parms, s32 count, void* const* images, const u32* sizes, u32 numImages) {
  // The tables are kept by pointer, not copied, so they must outlive later loads too. A null table
  // or a zero count switches back to the file.
  s_images = images, s_sizes = sizes, s_numImages = images && sizes ? numImages : 0;
  if (!s_numImages) s_images = nullptr;
  LLPitBnrLoad(parms, count);
}

void LLPitBnrSetupCustomBanners(const PitBnrParm_t* parms, s32 count) {
  if (!s_pb || !parms) return;
  count = std::clamp(count, 0, kPitBnrStalls);
  // Default boxes: the generic ones at a human player's stall.
  for (s32 g = 1; g <= kPitBnrBoxGroups; ++g)
    for (s32 s = 0; s < kPitBnrStalls; ++s)
      Assign(g * kPitBnrStalls + s, s < count && IsHumansCar(parms[s].uCarId) ? s_pb->genericBox.Get() : s_pb->box[s].Get());
  // Created cars' banners come from the car module; without one the
  // generic banner shows.
  for (s32 s = 0; s < count; ++s) {
    if (parms[s].sBanner > -2) continue;
    // The complement turns -2 into 1 and -3 into 2, the number the car module is asked for.
    TMTexture_t* tex = LLCarObjGetCustomBnrTex(~s32(parms[s].sBanner));
    if (tex) {
      BuildMaterial(&s_pb->banner[s], tex, nullptr);
      s_pb->stallEntry[s] = -1;
    } else {
      BuildBannerMaterial(&s_pb->banner[s], s_pb->genericLib, "pitbnr");
      s_pb->stallEntry[s] = kPitBnrGenericEntry;
      s_pb->stallLib[s] = s_pb->genericLib;
    }
  }
  // Comes after the loop above, so that the rebuilt banners are the ones bound. Human players'
  // places and those past count show the generic banner.
  for (s32 s = 0; s < kPitBnrStalls; ++s)
    Assign(s, s < count && !IsHumansCar(parms[s].uCarId) ? s_pb->banner[s].Get() : s_pb->genericBanner.Get());
}

void LLPitBnrPatch(const PitBnrParm_t* parms, s32 count) {
  if (!s_pb || !parms) return;
  count = std::clamp(count, 0, kPitBnrStalls);
  for (s32 s = 0; s < kPitBnrStalls; ++s) {
    // Stall number and place in the array may differ: a car listed at 3 and parked in stall 7 puts
    // banner[3] on instance 7. A stall without a listed car keeps what it had.
    const s32 e = EntryOfCar(parms, count, CarInStall(s));
    if (e < 0) continue;
    // With neither a library nor a created car's number there is no banner to show, so the old
    // override stays.
    if (s_pb->stallLib[e] || parms[e].sBanner <= -2) Assign(s, s_pb->banner[e].Get());
    for (s32 g = 1; g <= kPitBnrBoxGroups; ++g) Assign(g * kPitBnrStalls + s, s_pb->box[e].Get());
  }
}

// A result of -1 covers a bad stall, missing state, nothing loaded and a created car's own
// texture.
s32 LLPitBnrGetBannerEntry(s32 stall) {
  return s_pb && stall >= 0 && stall < kPitBnrStalls ? s_pb->stallEntry[stall] : -1;
}
TMMaterial_t* LLPitBnrGetBannerMaterial(s32 stall) {
  return s_pb && stall >= 0 && stall < kPitBnrStalls ? s_pb->banner[stall].Get() : nullptr;
}
TMMaterial_t* LLPitBnrGetBoxMaterial(s32 stall) {
  return s_pb && stall >= 0 && stall < kPitBnrStalls ? s_pb->box[stall].Get() : nullptr;
}
TMMaterial_t* LLPitBnrGetGenericBannerMaterial() { return s_pb ? s_pb->genericBanner.Get() : nullptr; }
TMMaterial_t* LLPitBnrGetGenericBoxMaterial() { return s_pb ? s_pb->genericBox.Get() : nullptr; }
TMMaterial_t* LLPitBnrGetInstanceMaterial(s32 id) {
  return s_pb && id >= 0 && id < kInstanceIds ? s_pb->assigned[id] : nullptr;
}
u32 LLPitBnrGetReadOrder(u32* entries, u32 max) {
  if (!s_pb) return 0;
  // The result is the number of entries, capped at max, even when there is no array to copy into.
  const u32 n = std::min(max, s_pb->numRead);
  if (entries) std::copy_n(s_pb->readOrder, n, entries);
  return n;
}
