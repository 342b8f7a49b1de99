// Texture module: conversion types and the generic images made from texture
// files ("RAW1" and "MMAP").
#include <algorithm>
#include <cstring>

#include "Source/Common/IFF/iff.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/Texture/texture_local.h"
#include "Source/Common/system/sys.h"
#include "platform/byteorder.h"

namespace {

// State shared by the whole module: TexInit fills it, TexShutdown empties the table and clears the
// flag. TexCreate and TexUpdateFrame look only at the table, so without types they return 0 and
// TEX_ERR_NO_TYPE.
bool _Tex_bActive;
u32 _Tex_uImageHeap;
TexConversionType_t* _Tex_pTypes;
u32 _Tex_nTypes, _Tex_MaxTypes;

constexpr u32 kRawHeaderSize = 20;  // the first chunk follows

// Reads a four-letter tag as a big-endian number, "IMGD" becoming 0x494D4744, so that it compares
// with the tags as stored in a file.
u32 Id(const char* s) { return plat::be32(s); }

// ---- "RAW1"
u32 RawConvert(GlibTexture_t* t, void* hdr, u32 size, u32 frame) {
  if (size < kRawHeaderSize) return TEX_ERR_MISSING;
  const u8* base = static_cast<const u8*>(hdr);
  const u8* end = base + size;
  const IffChunk_t* img = IffGetChunk(base + kRawHeaderSize, end, Id("IMGD"), Id("ENDD"), frame);
  if (!img || !t->pTexData) return TEX_ERR_MISSING;
  // The length counts 8 bytes more than the payload. One below 8 wraps round, 4 giving 4294967292,
  // and then fails the size test of any ordinary image.
  const u32 len = IffChunkLength(img) - 8;
  if (len > TexImageDataSize(t)) return TEX_ERR_MISSING;  // never past the image
  std::memcpy(t->pTexData.get(), IffChunkPayload(img), len);
  if (TexStoragePalEntries(t->TexStorageType) && t->pPaletteData) {
    const IffChunk_t* clut = IffGetChunk(base + kRawHeaderSize, end, Id("CLUT"), Id("ENDD"), frame);
    if (!clut) return TEX_ERR_MISSING;
    const u32 plen = IffChunkLength(clut) - 8;
    if (plen > TexImagePalSize(t)) return TEX_ERR_MISSING;
    std::memcpy(t->pPaletteData.get(), IffChunkPayload(clut), plen);
  }
  return 0;
}

u32 RawCreate(void* hdr, u32 size, GlibTexture_t* t) {
  if (size < kRawHeaderSize) return TEX_ERR_MISSING;
  const u8* h = static_cast<const u8*>(hdr);
  const u32 r = TexCreateEmpty(t, plat::be16(h + 8), plat::be16(h + 10), plat::be16(h + 12), plat::be16(h + 14));
  if (r) return r;
  // TexCreateEmpty resets the order to 0, 1, 2, 3, so the file's order has to be copied after it.
  std::memcpy(t->ChannelOrder, h + 16, 4);
  return RawConvert(t, hdr, size, 0);
}

// ---- "MMAP": material n is frame n
u32 MmapConvert(GlibTexture_t* t, void* hdr, u32 size, u32 frame) {
  if (size < sizeof(TexMatTypeHdr_t)) return TEX_ERR_MISSING;
  auto* h = static_cast<TexMatTypeHdr_t*>(hdr);
  // Indices and pointers in the file can be followed only after relocation. It takes effect once,
  // so it may be repeated for each frame.
  TexMipmapRelocate(h, size);
  TexMaterial_t* m = TexGetMaterialByIndex(h, frame);
  if (!m) return TEX_ERR_MISSING;
  TexTextureChunk_t* tc = TexGetTextureByIndex(h, m->MipMapID);
  if (!tc || !t->pTexData) return TEX_ERR_MISSING;
  // A later frame larger than the image is refused.
  if (TexDecompressedSize(tc) > TexImageDataSize(t)) return SysSetLastErrorFunc(TEX_ERR_MISSING);
  if (u32 r = TexDecompressTextureInto(tc, t->pTexData.get(), TexImageDataSize(t))) return r;
  if (tc->CompressionType == 4) {
    t->TexStorageType = tc->TexStorageType;
    t->Width = tc->Width;
    t->Height = tc->Height;
  }
  if (TexStoragePalEntries(t->TexStorageType)) {
    TexPaletteChunk_t* pc = m->NumPalettes ? TexGetPaletteByIndex(h, m->PaletteID) : nullptr;
    if (!pc || !t->pPaletteData) return TEX_ERR_MISSING;
    const u32 bytes = TexStoragePalEntries(pc->TexStorageType) * TexPalStorageBits(pc->PalStorageType) / 8;
    // The palette must lie within the file's data and also fit the buffer sized at creation: 256
    // entries of 16 bits need 512 bytes in both.
    if (bytes > pc->DataSize || bytes > TexImagePalSize(t)) return TEX_ERR_MISSING;
    std::memcpy(t->pPaletteData.get(), pc->pData.get(), bytes);
  }
  return 0;
}

u32 MmapCreate(void* hdr, u32 size, GlibTexture_t* t) {
  if (size < sizeof(TexMatTypeHdr_t)) return TEX_ERR_MISSING;
  auto* h = static_cast<TexMatTypeHdr_t*>(hdr);
  TexMipmapRelocate(h, size);
  TexMaterial_t* m = TexGetMaterialByIndex(h, 0);
  TexTextureChunk_t* tc = m ? TexGetTextureByIndex(h, m->MipMapID) : nullptr;
  if (!tc) return TEX_ERR_MISSING;
  u32 storage = tc->TexStorageType, pal = GLIB_PALSTORAGETYPE_NONE;
  if (m->NumPalettes) {
    TexPaletteChunk_t* pc = TexGetPaletteByIndex(h, m->PaletteID);
    if (!pc) return TEX_ERR_MISSING;
    pal = pc->PalStorageType;
    // MmapConvert counts palette entries by the palette record's storage type, so the record in
    // memory is given the texture's type before the first conversion.
    pc->TexStorageType = tc->TexStorageType;
  } else if (tc->CompressionType == 4) {
    storage = GLIB_TEXSTORAGETYPE_S3TC;
  }
  if (u32 r = TexCreateEmpty(t, tc->Width, tc->Height, storage, pal)) return r;
  if (h->Flags & 1) std::memcpy(t->ChannelOrder, h->ChannelOrder, 4);
  return MmapConvert(t, hdr, size, 0);
}

constexpr TexConversionType_t kBuiltinTypes[] = {
    {{'R', 'A', 'W', '1'}, RawCreate, RawConvert},
    {{'M', 'M', 'A', 'P'}, MmapCreate, MmapConvert},
};

bool Matches(const TexConversionType_t& c, const void* hdr, u32 size) {
  return hdr && size >= 4 && std::memcmp(c.ConversionName, hdr, 4) == 0;
}

}  // namespace

u32 TexImageHeap() { return _Tex_uImageHeap; }

u32 TexInit(u32 ImageHeapID, u32 MaxFileTypes, u32) {
  if (_Tex_bActive) return SysSetLastErrorFunc(TEX_ERR_ACTIVE);
  _Tex_uImageHeap = ImageHeapID;
  // Two more slots than asked for, since the built-in types take the first two: a MaxFileTypes of
  // 3 gives 5 slots.
  _Tex_MaxTypes = MaxFileTypes + 2;
  _Tex_pTypes = static_cast<TexConversionType_t*>(
      MemHAllocMem(MEM_HEAP_MAIN, _Tex_MaxTypes * sizeof(TexConversionType_t), 0, 0));
  if (!_Tex_pTypes) _Tex_MaxTypes = 0;
  _Tex_nTypes = 0;
  _Tex_bActive = true;
  for (const TexConversionType_t& t : kBuiltinTypes) TexAddConversionType(&t);
  return SysSetLastErrorFunc(0);
}

u32 TexShutdown() {
  if (!_Tex_bActive) return SysSetLastErrorFunc(TEX_ERR_NOT_ACTIVE);
  if (_Tex_pTypes) MemFree(_Tex_pTypes);
  _Tex_pTypes = nullptr;
  _Tex_nTypes = _Tex_MaxTypes = 0;
  _Tex_bActive = false;
  return SysSetLastErrorFunc(0);
}

u32 TexIsActive() { return _Tex_bActive; }

u32 TexAddConversionType(const TexConversionType_t* pConversionType) {
  // Before TexInit and after TexShutdown both counts are 0, so this test also keeps the null table
  // from being written.
  if (!pConversionType || _Tex_nTypes >= _Tex_MaxTypes) return 0;
  _Tex_pTypes[_Tex_nTypes++] = *pConversionType;
  return 1;
}

u32 TexCreate(void* pHdr, u32 Size, GlibTexture_t* pTexture) {
  // The result stays 0 for a null header, fewer than four bytes or an unknown tag, and pTexture is
  // then left untouched, so 0 alone does not prove that an image exists.
  u32 r = 0;
  for (u32 i = 0; i < _Tex_nTypes; ++i)
    if (Matches(_Tex_pTypes[i], pHdr, Size) && _Tex_pTypes[i].pCreateFunc)
      r = _Tex_pTypes[i].pCreateFunc(pHdr, Size, pTexture);
  return r;
}

u32 TexUpdateFrame(void* pHdr, u32 Size, GlibTexture_t* pTexture, u32 FrameNum) {
  u32 r = TEX_ERR_NO_TYPE;
  for (u32 i = 0; i < _Tex_nTypes; ++i)
    if (Matches(_Tex_pTypes[i], pHdr, Size) && _Tex_pTypes[i].pConvertFunc) {
      r = _Tex_pTypes[i].pConvertFunc(pTexture, pHdr, Size, FrameNum);
      // Set whatever the result, because a failed conversion may already have changed the texels.
      pTexture->Dirty = 1;
    }
  return r;
}

u32 TexImageDataSize(const GlibTexture_t* t) {
  // 64-bit arithmetic keeps the product of sides and bits from overflowing before the division. A
  // 64 by 64 image of 4-bit texels takes 2048 bytes.
  return u32(u64(t->Width) * t->Height * TexStorageBits(t->TexStorageType) / 8);
}
u32 TexImagePalSize(const GlibTexture_t* t) {
  if (t->PalStorageType == GLIB_PALSTORAGETYPE_NONE) return 0;
  return TexStoragePalEntries(t->TexStorageType) * TexPalStorageBits(t->PalStorageType) / 8;
}

u32 TexCreateEmpty(GlibTexture_t* t, u16 Width, u16 Height, u32 TexStorageType, u32 PalStorageType) {
  // Old pointers are overwritten, not freed: an image that already owns buffers goes through
  // TexDelete first.
  t->pTexData.raw = t->pPaletteData.raw = 0;
  t->TextureID = 0;
  t->Width = Width;
  t->Height = Height;
  t->TexStorageType = TexStorageType;
  t->PalStorageType = PalStorageType;
  t->Dirty = 1;
  for (u8 i = 0; i < 4; ++i) t->ChannelOrder[i] = i;
  u32 r = 0;
  // A size of 0 allocates nothing and leaves the pointer null. The palette comes first, so a
  // failed texel allocation has just this one block to give back.
  if (const u32 pal = TexImagePalSize(t)) {
    void* p = MemHAllocMem(_Tex_uImageHeap, pal, MEM_FLAG_ALIGN32, 0);
    if (!p) return SysGetLastError() ? SysGetLastError() : TEX_ERR_MISSING;
    std::memset(p, 0, pal);
    t->pPaletteData = static_cast<u8*>(p);
  }
  if (const u32 bytes = TexImageDataSize(t)) {
    void* p = MemHAllocMem(_Tex_uImageHeap, bytes, MEM_FLAG_ALIGN32, 0);
    if (!p) {
      // Read before MemFree, which could change it. A last error of 0 is replaced below, as 0
      // would mean success.
      r = SysGetLastError();
      if (t->pPaletteData) MemFree(t->pPaletteData.get());
      t->pPaletteData.raw = 0;
      return r ? r : TEX_ERR_MISSING;
    }
    std::memset(p, 0, bytes);
    t->pTexData = static_cast<u8*>(p);
  }
  return 0;
}

u32 TexDelete(GlibTexture_t* pTexture) {
  if (pTexture->pTexData) MemFree(pTexture->pTexData.get());
  if (pTexture->pPaletteData) MemFree(pTexture->pPaletteData.get());
  pTexture->pTexData.raw = pTexture->pPaletteData.raw = 0;
  return 0;
}
