// Textures, video memory and viewports of the rendering engine.
#pragma once
#include "Source/Common/viewport/viewport.h"
#include "Source/Common/vram/vram.h"
#include "platform/ptr32.h"
#include "platform/types.h"
// ---- texture files and generic images ---------------------------------------------
// Material texture files ("MMAP", "CMMP") are relocated in place once: their
// records turn to host order and offsets into addresses (Ptr32 fields);
// texels and palettes stay big-endian, as the graphics library reads them.
// Whatever does not lie inside the file is dropped (null, count 0).

enum : u32 {
  TEX_ERR_ACTIVE = 0x100001,
  TEX_ERR_NOT_ACTIVE = 0x100002,
  TEX_ERR_NO_TYPE = 0x100003,
  TEX_ERR_MISSING = 0x100004,  // frame, image chunk, palette chunk or palette
};

enum GlibTexStorageType_t : u32 {
  GLIB_TEXSTORAGETYPE_4BIT = 0, GLIB_TEXSTORAGETYPE_8BIT, GLIB_TEXSTORAGETYPE_IA4BIT, GLIB_TEXSTORAGETYPE_IA8BIT,
  GLIB_TEXSTORAGETYPE_16BIT565, GLIB_TEXSTORAGETYPE_16BIT5A3, GLIB_TEXSTORAGETYPE_32BIT, GLIB_TEXSTORAGETYPE_NONE1,
  GLIB_TEXSTORAGETYPE_C4, GLIB_TEXSTORAGETYPE_C8, GLIB_TEXSTORAGETYPE_C14X2, GLIB_TEXSTORAGETYPE_RAW8,
  GLIB_TEXSTORAGETYPE_NONE3, GLIB_TEXSTORAGETYPE_NONE4, GLIB_TEXSTORAGETYPE_S3TC,
  GLIB_TEXSTORAGETYPE_COUNT,
};
enum GlibPalStorageType_t : u32 {
  GLIB_PALSTORAGETYPE_16BIT_IA8 = 0, GLIB_PALSTORAGETYPE_16BIT_RGB565 = 1, GLIB_PALSTORAGETYPE_16BIT_RGB5A3 = 2,
  GLIB_PALSTORAGETYPE_NONE = 3, GLIB_PALSTORAGETYPE_32BIT = 6,
  GLIB_PALSTORAGETYPE_COUNT = 7,
};
// Bits per texel and palette entries of a storage type (0 for unknown ones).
u32 TexStorageBits(u32 TexStorageType);
u32 TexStoragePalEntries(u32 TexStorageType);
// Bits per entry of a palette storage type (0 for unknown ones).
u32 TexPalStorageBits(u32 PalStorageType);

struct TexMaterial_t {
  u16 NumPalettes;
  u16 NumMipmaps;
  u16 MipMapID;
  u16 NumPaletteMipmaps;
  u16 PaletteID;
  u16 Pad1;
};
struct TexTextureChunk_t {
  u16 Width;
  u16 Height;
  u16 TexStorageType;
  u16 CompressionType;
  u32 DataSize;
  Ptr32<u8> pData;
};
struct TexTexChunkBlock_t {
  u32 PosX, PosY, Width, Height, DataSize;
  Ptr32<u8> pData;
};
struct TexTextureChunkExt_t {
  u32 NumBlocks;
  u32 Flags;
  TexTexChunkBlock_t Blocks[1];
};
struct TexPaletteChunk_t {
  u16 TexStorageType;
  u16 PalStorageType;
  u32 DataSize;
  Ptr32<u8> pData;
};
struct TexMaterialName_t {
  char Name[16];
};
struct TexBlindData_t {
  u32 Size;
  Ptr32<u8> Data;
};
struct TexMatTypeHdr_t {
  char FileType[4];
  u16 TypeVersion;
  u16 Flags;  // bit 0: relocated
  u8 ChannelOrder[4];
  u16 NumMaterials;
  u16 NumTextures;
  u16 NumPalettes;
  u16 Pad;
  Ptr32<TexMaterial_t> pMaterials;
  Ptr32<TexTextureChunk_t> pTextures;
  Ptr32<TexPaletteChunk_t> pPalettes;
  Ptr32<TexMaterialName_t> pMaterialNames;
  Ptr32<TexBlindData_t> pBlindData;
};
static_assert(sizeof(TexMatTypeHdr_t) == 40);

struct GlibTexture_t {
  u16 Width;
  u16 Height;
  u8 ChannelOrder[4];
  u32 TexStorageType;
  Ptr32<u8> pTexData;
  u32 PalStorageType;
  Ptr32<u8> pPaletteData;
  u32 TextureID;
  u8 Dirty;
  u8 Pad1;
  u16 Pad2;
};
static_assert(sizeof(GlibTexture_t) == 32);

// A conversion type: create and convert functions for files whose first four
// bytes are ConversionName. Files come with their size in bytes.
struct TexConversionType_t {
  char ConversionName[4];
  u32 (*pCreateFunc)(void* pHdr, u32 Size, GlibTexture_t* pTexture);
  u32 (*pConvertFunc)(GlibTexture_t* pTexture, void* pHdr, u32 Size, u32 FrameNum);
};

// Starts the texture module; 0x100001 when already started.
u32 TexInit(u32 ImageHeapID, u32 MaxFileTypes, u32 MaxEffectTypes);
// Stops the texture module; 0x100002 when not started.
u32 TexShutdown();
u32 TexIsActive();
// Appends a conversion type (copied); 0 when the table is full or absent.
u32 TexAddConversionType(const TexConversionType_t* pConversionType);
// Runs the create function of every matching type; the last result, or 0
// when none matches (nothing created).
u32 TexCreate(void* pHdr, u32 Size, GlibTexture_t* pTexture);
// Runs the convert function of every matching type and marks the image
// dirty; the last result, 0x100003 when none matches.
u32 TexUpdateFrame(void* pHdr, u32 Size, GlibTexture_t* pTexture, u32 FrameNum);
// An empty, cleared image; 0 or the heap's last error.
u32 TexCreateEmpty(GlibTexture_t* pTexture, u16 Width, u16 Height, u32 TexStorageType, u32 PalStorageType);
// Frees image and palette data; returns 0.
u32 TexDelete(GlibTexture_t* pTexture);
// Bytes of an image's texel and palette buffers.
u32 TexImageDataSize(const GlibTexture_t* pTexture);
u32 TexImagePalSize(const GlibTexture_t* pTexture);

// Relocates a material texture file of Size bytes in place, once.
void TexMipmapRelocate(TexMatTypeHdr_t* pMatTypeHdr, u32 Size);
// Copies uSize bytes of a relocated file and rebases the copy's pointers.
void TexMipmapDuplicate(TexMatTypeHdr_t* pDestMatTypeHdr, const TexMatTypeHdr_t* pSrcMatTypeHdr, u32 uSize);
u32 TexGetNumMaterials(const TexMatTypeHdr_t* pMatTypeHdr);
u32 TexGetNumPalettes(const TexMatTypeHdr_t* pMatTypeHdr);
// Record i of a relocated file; null outside the file's records.
TexMaterial_t* TexGetMaterialByIndex(TexMatTypeHdr_t* pMatTypeHdr, u32 i);
TexMaterialName_t* TexGetMaterialNameByIndex(TexMatTypeHdr_t* pMatTypeHdr, u32 i);
TexTextureChunk_t* TexGetTextureByIndex(TexMatTypeHdr_t* pMatTypeHdr, u32 i);
TexPaletteChunk_t* TexGetPaletteByIndex(TexMatTypeHdr_t* pMatTypeHdr, u32 i);
// Decompresses a texture record into pTexData (null: a new block from the
// image heap). A short or damaged source clears the output and records
// 0x100004. Returns the output, null when it could not be allocated.
void* TexDecompressTexture(TexTextureChunk_t* pTexChunk, void* pTexData);
// As above into a buffer of OutSize bytes: 0 or 0x100004.
u32 TexDecompressTextureInto(TexTextureChunk_t* pTexChunk, void* pTexData, u32 OutSize);
// Bytes TexDecompressTexture writes for a record.
u32 TexDecompressedSize(const TexTextureChunk_t* pTexChunk);
