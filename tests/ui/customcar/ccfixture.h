// Small relocated texture files on the game heap for the custom car tests.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Texture/texture.h"
#include "support/engine_state.h"
#include "ui/customcar/customcartex.h"

namespace cctest {

// A texture described in plain memory, which MakeFile turns into a file block. A bytesPerTexel of
// 4 selects 32-bit storage and any other value selects 8-bit, so texels must hold w x h x
// bytesPerTexel bytes; nothing checks it.
struct Tex {
  u32 w = 0, h = 0, bytesPerTexel = 1;
  std::vector<u8> texels;  // linear
  std::vector<u16> palette;  // RGB5A3 entries (empty: none)
};

// One block: header, records, texels and palettes, relocated.
inline TexMatTypeHdr_t* MakeFile(const std::vector<Tex>& texs) {
  // Texel runs are rounded up to 32 bytes, and the 32 spare bytes per texture cover the alignment
  // gap after the records.
  size_t size = sizeof(TexMatTypeHdr_t) + texs.size() * (sizeof(TexTextureChunk_t) + sizeof(TexPaletteChunk_t));
  for (const Tex& t : texs) size += ((t.texels.size() + 31) & ~size_t(31)) + t.palette.size() * 2 + 32;
  u8* block = static_cast<u8*>(MemAllocMem(u32(size), MEM_FLAG_ALIGN32, 0));
  if (!block) return nullptr;
  std::memset(block, 0, size);
  auto* h = reinterpret_cast<TexMatTypeHdr_t*>(block);
  std::memcpy(h->FileType, "MMAP", 4);
  h->Flags = 1;
  h->NumTextures = u16(texs.size());
  h->NumPalettes = u16(texs.size());
  auto* chunks = reinterpret_cast<TexTextureChunk_t*>(block + sizeof(TexMatTypeHdr_t));
  auto* pals = reinterpret_cast<TexPaletteChunk_t*>(chunks + texs.size());
  h->pTextures = chunks;
  h->pPalettes = pals;
  u8* p = reinterpret_cast<u8*>(pals + texs.size());
  // The offset is rounded, not the address, which works because the block itself is 32-byte
  // aligned.
  p = block + ((p - block + 31) & ~ptrdiff_t(31));
  for (size_t i = 0; i < texs.size(); ++i) {
    const Tex& t = texs[i];
    chunks[i].Width = u16(t.w);
    chunks[i].Height = u16(t.h);
    chunks[i].TexStorageType = t.bytesPerTexel == 4 ? GLIB_TEXSTORAGETYPE_32BIT : GLIB_TEXSTORAGETYPE_C8;
    chunks[i].DataSize = u32(t.texels.size());
    chunks[i].pData = p;
    std::memcpy(p, t.texels.data(), t.texels.size());
    p += (t.texels.size() + 31) & ~size_t(31);
    pals[i].TexStorageType = GLIB_TEXSTORAGETYPE_C8;
    pals[i].PalStorageType = GLIB_PALSTORAGETYPE_16BIT_RGB5A3;
    pals[i].DataSize = u32(t.palette.size() * 2);
    // A texture without a palette still gets a record, with DataSize 0, so texture i and palette i
    // stay paired.
    pals[i].pData = p;
    for (size_t k = 0; k < t.palette.size(); ++k) {
      // High byte first whatever the host's byte order; Pal reads it back the same way.
      p[2 * k] = u8(t.palette[k] >> 8);
      p[2 * k + 1] = u8(t.palette[k]);
    }
    // There is no rounding here: 256 entries take 512 bytes, which keeps the next texels aligned.
    p += t.palette.size() * 2;
  }
  // The caller owns the block and releases it with MemFree.
  return h;
}

// Texels are stored as A, R, G, B bytes, the order Px reads.
inline Tex Canvas(u32 w, u32 h, u32 argb = 0xFF000000u) {
  Tex t{w, h, 4, std::vector<u8>(size_t(w) * h * 4), {}};
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    t.texels[4 * i] = u8(argb >> 24), t.texels[4 * i + 1] = u8(argb >> 16);
    t.texels[4 * i + 2] = u8(argb >> 8), t.texels[4 * i + 3] = u8(argb);
  }
  return t;
}
// An 8-bit image filled with one index, a 256-entry palette of clear black.
inline Tex Image8(u32 w, u32 h, u8 fill = 0) { return Tex{w, h, 1, std::vector<u8>(size_t(w) * h, fill), std::vector<u16>(256, 0)}; }

// For 32-bit textures only, with no bounds check: an x past the width reads the next row.
inline u32 Px(TexMatTypeHdr_t* f, u32 x, u32 y, u32 tex = 0) {
  TexTextureChunk_t* t = TexGetTextureByIndex(f, tex);
  const u8* p = t->pData.get() + (size_t(y) * t->Width + x) * 4;
  return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | p[3];
}
inline u8* Texels(TexMatTypeHdr_t* f, u32 tex = 0) { return TexGetTextureByIndex(f, tex)->pData.get(); }
inline u16 Pal(TexMatTypeHdr_t* f, u32 i, u32 pal = 0) {
  const u8* p = TexGetPaletteByIndex(f, pal)->pData.get();
  return u16((p[2 * i] << 8) | p[2 * i + 1]);
}

// The memory module with room for the quantiser's working set.
class HeapTest : public ::testing::Test {
 protected:
  // 16 MB; a test that needs a smaller heap must call MemShutdown before starting its own.
  void SetUp() override { ASSERT_EQ(TestMainHeapUp(0x1000000), 0u); }
  void TearDown() override { MemShutdown(); }
};

// An opaque RGB5A3 colour from 5-bit channels.
constexpr u16 Opaque(u32 r5, u32 g5, u32 b5) { return u16(0x8000 | (r5 << 10) | (g5 << 5) | b5); }

}  // namespace cctest
