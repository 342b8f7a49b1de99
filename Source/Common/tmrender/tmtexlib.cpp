// Texture libraries: textures, palettes and named texture nodes made from a
// material texture file, and the registry of libraries.
//
// [SECTION] textures and palettes  [SECTION] libraries  [SECTION] registry
#include <algorithm>
#include <cstring>

#include "Source/Common/Texture/texture.h"
#include "Source/Common/tmrender/tmrender_local.h"
#include "platform/cache.h"

// ---- [SECTION] textures and palettes ---------------------------------------------------------
namespace {

// Turns a material texture file, relocated in place, into arrays of textures, palettes and named
// nodes that point back into that file, so its memory must outlive the library. TMTexLibLoad
// checks the header, allocates, then fills palettes, nodes and textures; TMTexLibSwap refills the
// same arrays from another file with equal counts. Lookups go from a path to a node through a
// registry, then from the node's indices to a texture or palette. A global registry is searched
// when no library is given.
bool IsColourIndex(u32 format) { return format == GX_TF_C4 || format == GX_TF_C8; }
bool IsPow2(u32 v) { return v && !(v & (v - 1)); }

// Bytes the graphics library reads for a texture of nMips levels.
u32 TexBytes(u16 w, u16 h, u32 format, u16 nMips) {
  // The level count goes through a byte, so 256 is capped at 255 instead of wrapping to 0.
  return GXGetTexBufferSize(w, h, format, nMips > 1, u8(std::min<u32>(nMips, 255)));
}

}  // namespace

void TMTextureSetTexData(TMTexture_t* t, void* pData, u16 Width, u16 Height, u32 Format, u16 nMipmaps,
                         u32 nDataSize, TMClut_t*) {
  t->uWidth = Width;
  t->uHeight = Height;
  t->uDataSize = nDataSize;
  t->nMipmaps = nMipmaps;
  const GXBool mip = nMipmaps > 1;
  // The graphics hardware reads main memory and not the CPU cache, so texels are flushed first.
  // The length comes from size and format, not nDataSize, so pData must really hold that many
  // bytes.
  if (pData) DCFlushRange(pData, TexBytes(Width, Height, Format, nMipmaps));
  if (IsColourIndex(Format))
    GXInitTexObjCI(&t->TexObj, pData, Width, Height, GXCITexFmt(Format), GX_REPEAT, GX_REPEAT, mip, GX_TLUT0);
  else
    GXInitTexObj(&t->TexObj, pData, Width, Height, GXTexFmt(Format), GX_REPEAT, GX_REPEAT, mip);
  // Comes after the object is initialised, since the filter call reads its format and sets its
  // level-of-detail fields.
  TMTextureSetFilter(t, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, 0, 0, GX_ANISO_1);
}

void TMTextureTexNew(TMTexture_t* t, void* pData, u16 Width, u16 Height, u32 Format, u16 nMipmaps, u32 nDataSize,
                     TMClut_t* pDefaultClut) {
  TMTextureSetTexData(t, pData, Width, Height, Format, nMipmaps, nDataSize, pDefaultClut);
  // The hardware repeats only power-of-two sizes, so 64 by 48 repeats in S and clamps in T.
  TMTextureSetWrap(t, IsPow2(Width) ? GX_REPEAT : GX_CLAMP, IsPow2(Height) ? GX_REPEAT : GX_CLAMP);
}

void TMTextureTexDelete(TMTexture_t*) {}
void TMTextureClutDelete(TMClut_t*) {}
void TMTextureSetTexName(TMTexture_t*, const char*) {}

void TMTextureSetFilter(TMTexture_t* t, u32 MinFilter, u32 MagFilter, f32 LodBias, u8 bBiasClamp, u8 bEdgeLod,
                        u32 MaxAniso) {
  if (!t) return;
  if (IsColourIndex(t->TexObj.format)) {
    // Palette textures cannot blend between mip levels.
    if (MinFilter == GX_NEAR_MIP_LIN) MinFilter = GX_NEAR_MIP_NEAR;
    if (MinFilter == GX_LIN_MIP_LIN) MinFilter = GX_LIN_MIP_NEAR;
    MaxAniso = GX_ANISO_1;
  }
  // Levels count from 0: five give a maximum of 4.0, and the test keeps a count of 0 from giving
  // -1.
  const f32 maxLod = t->nMipmaps ? f32(t->nMipmaps - 1) : 0.0f;
  GXInitTexObjLOD(&t->TexObj, GXTexFilter(MinFilter), GXTexFilter(MagFilter), 0.0f, maxLod, LodBias, bBiasClamp,
                  bEdgeLod, GXAnisotropy(MaxAniso));
}

void TMTextureSetFilterParm(TMTexture_t* t, const TMTexFilter_t* f) {
  if (t && f) TMTextureSetFilter(t, f->MinFilter, f->MagFilter, f->LodBias, f->bBiasClamp, f->bEdgeLod, f->MaxAniso);
}

void TMTextureSetWrap(TMTexture_t* t, u32 WrapS, u32 WrapT) {
  if (t) GXInitTexObjWrapMode(&t->TexObj, GXTexWrapMode(WrapS), GXTexWrapMode(WrapT));
}

void TMTextureSetWrapParm(TMTexture_t* t, const TMTexWrap_t* w) {
  if (t && w) TMTextureSetWrap(t, w->WrapS, w->WrapT);
}

void TMTextureClutNew(TMClut_t* c, void* pData, u32 PalFormat, u32 nEntries, u32 DataSize) {
  *c = {};
  if (pData) DCFlushRange(pData, std::min(nEntries * 4, DataSize));
  if (PalFormat <= GX_TL_RGB5A3) {
    c->Type = TMCLUTTYPE_CLUT16;
    // Never more entries than the data holds.
    GXInitTlutObj(&c->Clut16Obj, pData, GXTlutFmt(PalFormat), u16(std::min(nEntries, DataSize / 2)));
  } else if (PalFormat == 6) {
    c->Type = TMCLUTTYPE_CLUT32;
    const u16 side = nEntries == 16 ? 4 : 16;
    // A 32-bit palette is stored as an RGBA8 texture: 16 entries make 4 by 4 texels, 64 bytes, and
    // other counts make 16 by 16, 1024 bytes. Shorter data gives a null image, not a read past the
    // end.
    const bool fits = DataSize >= u32(side) * side * 4;
    GXInitTexObj(&c->Clut32Obj, fits ? pData : nullptr, side, side, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, 0);
    GXInitTexObjLOD(&c->Clut32Obj, GX_NEAR, GX_NEAR, 0, 0, 0, 0, 0, GX_ANISO_1);
  } else {
    c->Type = TMCLUTTYPE_CLUT32_SPLIT;
    // Each entry has two bytes in each half of the data. With 1024 bytes, up to 256 entries are
    // used and the second table starts at byte 512.
    const u16 n = u16(std::min(nEntries, DataSize / 4));
    GXInitTlutObj(&c->Split.ClutRG16Obj, pData, GX_TL_IA8, n);
    GXInitTlutObj(&c->Split.ClutBA16Obj, pData ? static_cast<u8*>(pData) + DataSize / 2 : nullptr, GX_TL_IA8, n);
  }
  c->uDataSize = DataSize;
}

void TMTextureMakeNullTexture(TMTexture_t* t) {
  // Texels outside the engine heaps would be refused by the graphics library.
  if (u8* white = tmr::LLRenderWhiteTexels()) TMTextureTexNew(t, white, 8, 8, GX_TF_I8, 1, 256, nullptr);
  else *t = {};
}

void* TMTextureGetRawTexData(const TMTexture_t* t, u32* pWidth, u32* pHeight, u32* pDataSize) {
  if (!t) return nullptr;
  if (pWidth) *pWidth = t->uWidth;
  if (pHeight) *pHeight = t->uHeight;
  if (pDataSize) *pDataSize = t->uDataSize;
  return const_cast<void*>(GXGetTexObjData(&t->TexObj));
}

void* TMTextureGetRawPalData(const TMClut_t* c, u32* pDataSize) {
  if (!c) return nullptr;
  if (pDataSize) *pDataSize = c->uDataSize;
  switch (c->Type) {
    case TMCLUTTYPE_CLUT16: return const_cast<void*>(c->Clut16Obj.lut);
    case TMCLUTTYPE_CLUT32: return const_cast<void*>(c->Clut32Obj.image);
    // The split palette's second table lies in the same block, so this pointer with uDataSize
    // covers both halves.
    default: return const_cast<void*>(c->Split.ClutRG16Obj.lut);
  }
}

// ---- [SECTION] libraries ------------------------------------------------------------------
namespace {

// A name record is used only when it ends within its 16 characters.
const char* NodeName(TexMatTypeHdr_t* h, u32 i) {
  TexMaterialName_t* n = TexGetMaterialNameByIndex(h, i);
  return n && std::memchr(n->Name, 0, sizeof n->Name) ? n->Name : nullptr;
}

void MakePalettes(TMTexLib_t* lib, TexMatTypeHdr_t* h) {
  for (s32 j = 0; j < lib->nCluts; ++j) {
    TexPaletteChunk_t* p = TexGetPaletteByIndex(h, u32(j));
    // The entry count is derived from the byte size: 64 bytes means 16 entries, 512 means 256.
    // TMTextureClutNew then limits it to what the data holds.
    TMTextureClutNew(&lib->pCluts[j], p->pData.get(), p->PalStorageType, p->DataSize < 128 ? 16 : 256, p->DataSize);
  }
}

void MakeNodes(TMTexLib_t* lib, TexMatTypeHdr_t* h) {
  for (s32 i = 0; i < lib->nTexNodes; ++i) {
    const TexMaterial_t* m = TexGetMaterialByIndex(h, u32(i));
    // Node, material and texture share index i; the palette numbers come from the material and are
    // checked only when looked up.
    lib->pTexNodes[i] = {NodeName(h, u32(i)), lib, s16(i), s16(m->PaletteID), s16(m->NumPalettes), -1};
    TMRegistrySetEntry(&lib->Registry, i, lib->pTexNodes[i].pName, &lib->pTexNodes[i]);
  }
}

// Texture i from material i's texture record; a record the file lacks, or
// data shorter than its first level, gives the default texture.
void MakeTextures(TMTexLib_t* lib, TexMatTypeHdr_t* h, bool swap) {
  for (s32 i = 0; i < lib->nTextures; ++i) {
    const TexMaterial_t* m = TexGetMaterialByIndex(h, u32(i));
    const TexTextureChunk_t* tc = TexGetTextureByIndex(h, m->MipMapID);
    TMTexture_t* t = &lib->pTextures[i];
    if (!tc || !tc->pData || tc->DataSize < TexBytes(tc->Width, tc->Height, tc->TexStorageType, 1)) {
      TMTextureMakeNullTexture(t);
      continue;
    }
    // A stored 0 counts as one level, then levels drop until they fit. A 64 by 64 GX_TF_I8 texture
    // needs 5376 bytes for three levels; with 5200 it keeps two, 5120 bytes.
    u16 mips = std::max<u16>(m->NumMipmaps, 1);
    while (mips > 1 && TexBytes(tc->Width, tc->Height, tc->TexStorageType, mips) > tc->DataSize) --mips;
    if (swap)
      TMTextureSetTexData(t, tc->pData.get(), tc->Width, tc->Height, tc->TexStorageType, mips, tc->DataSize, nullptr);
    else
      TMTextureTexNew(t, tc->pData.get(), tc->Width, tc->Height, tc->TexStorageType, mips, tc->DataSize, nullptr);
  }
}

}  // namespace

// A failed allocation leaves its count at 0, so loops never walk a null array and the caller can
// spot it by comparing counts. Arrays the library already held are overwritten, not freed.
void TMTexLibAlloc(TMTexLib_t* lib, s32 nTexNodes, s32 nTextures, s32 nCluts) {
  lib->pTexNodes = static_cast<TMTexNode_t*>(TMMemAllocArray(nTexNodes, sizeof(TMTexNode_t)));
  lib->nTexNodes = lib->pTexNodes ? nTexNodes : 0;
  lib->pTextures = static_cast<TMTexture_t*>(TMMemAllocArray(nTextures, sizeof(TMTexture_t)));
  lib->nTextures = lib->pTextures ? nTextures : 0;
  lib->pCluts = static_cast<TMClut_t*>(TMMemAllocArray(nCluts, sizeof(TMClut_t)));
  lib->nCluts = lib->pCluts ? nCluts : 0;
  TMRegistryAlloc(&lib->Registry, nTexNodes, 0, 0);
}

void TMTexLibLoad(TMTexLib_t* lib, void* pTexRes, u32 Size) {
  *lib = {};
  // The library is already emptied, so every early return leaves it with zero counts.
  if (!pTexRes || Size < sizeof(TexMatTypeHdr_t)) return;
  auto* h = static_cast<TexMatTypeHdr_t*>(pTexRes);
  TexMipmapRelocate(h, Size);
  if (!(h->Flags & 1)) return;  // not a material texture file
  const s32 n = s32(TexGetNumMaterials(h)), p = s32(TexGetNumPalettes(h));
  // Each material gets its own texture object, even when several name the same image.
  TMTexLibAlloc(lib, n, n, p);
  if (lib->nTexNodes != n || lib->nTextures != n || lib->nCluts != p || lib->Registry.MaxEntries != n) {
    TMTexLibFree(lib);  // all or nothing
    return;
  }
  MakePalettes(lib, h);
  MakeNodes(lib, h);
  MakeTextures(lib, h, false);
}

// Returns 1 on success; on 0 the library is unchanged, although the new file may have been
// relocated. The arrays are reused, so node and texture pointers held elsewhere stay valid and see
// the new data.
u32 TMTexLibSwap(TMTexLib_t* lib, void* pTexRes, u32 Size) {
  if (!pTexRes || Size < sizeof(TexMatTypeHdr_t)) return 0;
  auto* h = static_cast<TexMatTypeHdr_t*>(pTexRes);
  TexMipmapRelocate(h, Size);
  // Another layout would leave nodes naming textures the library lacks.
  if (!(h->Flags & 1) || s32(TexGetNumMaterials(h)) != lib->nTexNodes || s32(TexGetNumMaterials(h)) != lib->nTextures ||
      s32(TexGetNumPalettes(h)) != lib->nCluts)
    return 0;
  MakePalettes(lib, h);
  MakeNodes(lib, h);
  MakeTextures(lib, h, true);
  return 1;
}

void TMTexLibFree(TMTexLib_t* lib) {
  TMRegistryFree(&lib->Registry);
  TMMemFreeArray(lib->pTextures);
  TMMemFreeArray(lib->pCluts);
  TMMemFreeArray(lib->pTexNodes);
  lib->pTextures = nullptr;
  lib->pCluts = nullptr;
  lib->pTexNodes = nullptr;
  lib->nTextures = lib->nCluts = lib->nTexNodes = 0;
}

void TMTexLibUnload(TMTexLib_t* lib) {
  for (s32 i = 0; i < lib->nTextures; ++i) TMTextureTexDelete(&lib->pTextures[i]);
  for (s32 i = 0; i < lib->nCluts; ++i) TMTextureClutDelete(&lib->pCluts[i]);
  TMTexLibFree(lib);
}

// Forgets the arrays without freeing them, unlike TMTexLibFree, so it suits only memory released
// by other means.
void TMTexLibReset(TMTexLib_t* lib) {
  lib->pTextures = nullptr;
  lib->pCluts = nullptr;
  lib->pTexNodes = nullptr;
  lib->nTextures = lib->nCluts = lib->nTexNodes = 0;
  TMRegistryReset(&lib->Registry);
}

TMTexNode_t* TMTexLibGetTexNode(TMTexLib_t* lib, const char* pTexPath) {
  if (lib) return static_cast<TMTexNode_t*>(TMRegistryGetDataByName(&lib->Registry, pTexPath));
  return static_cast<TMTexNode_t*>(TMRegistrySearchPath(TMTexLibGetRegistry(), pTexPath));
}

// A null node, as from a failed lookup, gives null, so TMTexLibGetTexture can chain the two calls
// unchecked.
TMTexture_t* TMTexLibGetTextureByTexNode(const TMTexNode_t* node) {
  if (!node || !node->pTexLib || node->iTexture < 0 || node->iTexture >= node->pTexLib->nTextures) return nullptr;
  return &node->pTexLib->pTextures[node->iTexture];
}

// iClut counts from the node's first palette. A node with iClut 4 and nCluts 2 maps request 1 to
// palette 5 and refuses request 2; the second test catches material records that point outside the
// library.
TMClut_t* TMTexLibGetClutByTexNode(const TMTexNode_t* node, s32 iClut) {
  if (!node || !node->pTexLib || iClut < 0 || iClut >= node->nCluts) return nullptr;
  const s32 i = node->iClut + iClut;
  return i >= 0 && i < node->pTexLib->nCluts ? &node->pTexLib->pCluts[i] : nullptr;
}

TMTexture_t* TMTexLibGetTexture(TMTexLib_t* lib, const char* pTexPath) {
  return TMTexLibGetTextureByTexNode(TMTexLibGetTexNode(lib, pTexPath));
}

TMClut_t* TMTexLibGetClut(TMTexLib_t* lib, const char* pTexPath, s32 iClut) {
  return TMTexLibGetClutByTexNode(TMTexLibGetTexNode(lib, pTexPath), iClut);
}

// A null parameter block changes nothing, since the setter called for each texture tests it.
void TMTexLibSetFilterParm(TMTexLib_t* lib, const TMTexFilter_t* f) {
  for (s32 i = 0; i < lib->nTextures; ++i) TMTextureSetFilterParm(&lib->pTextures[i], f);
}
void TMTexLibSetWrapParm(TMTexLib_t* lib, const TMTexWrap_t* w) {
  for (s32 i = 0; i < lib->nTextures; ++i) TMTextureSetWrapParm(&lib->pTextures[i], w);
}
void TMTexLibSetWrap(TMTexLib_t* lib, u32 WrapS, u32 WrapT) {
  for (s32 i = 0; i < lib->nTextures; ++i) TMTextureSetWrap(&lib->pTextures[i], WrapS, WrapT);
}

// ---- [SECTION] registry -------------------------------------------------------------------
namespace {
TMRegistry_T _TMTexLib_Registry;
}

void TMTexLibRegistryInit(u32 MaxTexLibs) { TMRegistryAlloc(&_TMTexLib_Registry, s32(MaxTexLibs), 1, 1); }
void TMTexLibRegistryReset() { TMRegistryReset(&_TMTexLib_Registry); }
void TMTexLibRegistryShutdown() { TMRegistryFree(&_TMTexLib_Registry); }
TMRegistry_T* TMTexLibGetRegistry() { return &_TMTexLib_Registry; }

// The registry keeps the pointer, so the library must be unregistered before its memory is
// released; a null library is ignored.
void TMTexLibRegister(const char* pAlias, TMTexLib_t* pTexLib) {
  if (pTexLib) TMRegistryAddEntry(&_TMTexLib_Registry, pAlias, pTexLib);
}

void TMTexLibUnregister(TMTexLib_t* pTexLib) { TMRegistryRemoveEntryByData(&_TMTexLib_Registry, pTexLib); }
