// Material texture files ("MMAP", "CMMP"): relocation, duplication, record
// access and texture decompression.
#include <algorithm>
#include <cstring>

#include "Source/Common/GCmp/gcmp.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/Texture/texture_local.h"
#include "Source/Common/system/sys.h"
#include "platform/byteorder.h"

namespace {

// Turns a big-endian texture file held in memory into a usable structure without copying it:
// relocation swaps the fields to host order, replaces file offsets with 32-bit addresses and sets
// bit 0 of Flags. Duplication and the lookups that return records refuse a header without that
// bit. A record whose data lies outside the file is emptied on its own, while a final check over
// the finished header can empty the file as a whole. Decompression then takes one relocated
// texture record and expands it into a given or newly allocated buffer.
constexpr u8 kTexBits[GLIB_TEXSTORAGETYPE_COUNT] = {4, 8, 8, 16, 16, 16, 32, 0, 4, 8, 16, 8, 0, 0, 4};
// Formats 0 and 1 are the graphics library's intensity formats: no palette.
constexpr u16 kTexEntries[GLIB_TEXSTORAGETYPE_COUNT] = {0, 0, 0, 0, 0, 0, 0, 0, 16, 256, 0, 256, 0, 0, 0};
constexpr u8 kPalBits[GLIB_PALSTORAGETYPE_COUNT] = {16, 16, 16, 0, 0, 0, 32};

// Swaps in place and also returns the host value, so a caller can use the field at once. On a
// little-endian host a second call on the same field would undo the first.
u16 Sw16(void* p) {
  const u16 v = plat::be16(p);
  std::memcpy(p, &v, 2);
  return v;
}
u32 Sw32(void* p) {
  const u32 v = plat::be32(p);
  std::memcpy(p, &v, 4);
  return v;
}

// Bounds for turning offsets into addresses while relocating. Offset 0 falls inside the header, so
// an absent table comes back as 0 like a bad one.
struct File {
  u8* base;
  u32 size;
  // Address of an offset whose len bytes lie inside the file, past its
  // header; 0 otherwise.
  u32 Addr(u32 off, u64 len, u32 align = 4) const {
    // The sum is taken in 64 bits so a huge length cannot wrap. Ten 16-byte records at offset 256
    // need 416 bytes, so a 400-byte file yields 0.
    if (off < sizeof(TexMatTypeHdr_t) || off >= size || u64(off) + len > size) return 0;
    // Alignment is tested on the final address, not the offset, so the result also depends on
    // where the file was loaded.
    const uintptr_t a = reinterpret_cast<uintptr_t>(base) + off;
    return a % align ? 0 : u32(a);
  }
};

bool IsType(const TexMatTypeHdr_t* h, const char* t) { return std::memcmp(h->FileType, t, 4) == 0; }

// Checks a header whose fields are already host-order addresses, changing nothing. Tables are
// checked before the loops read records through them.
bool RelocatedFileIsSound(const TexMatTypeHdr_t* h, u32 size) {
  const uintptr_t lo = reinterpret_cast<uintptr_t>(h), hi = lo + size;
  // A null address is accepted only with a zero length. The length is 64-bit, so the end of the
  // range cannot wrap below hi.
  auto in = [&](u32 raw, u64 len) { return raw == 0 ? len == 0 : raw >= lo && raw + len <= hi; };
  auto table = [&](u32 raw, u64 len) { return (raw == 0 && len == 0) || (raw >= lo && raw + len <= hi && raw % 4 == 0); };
  // The literal 12, 16 and 16 must stay equal to the record sizes that relocation takes with
  // sizeof.
  if (!table(h->pMaterials.raw, u64(h->NumMaterials) * 12) || !table(h->pTextures.raw, u64(h->NumTextures) * 16) ||
      !table(h->pPalettes.raw, u64(h->NumPalettes) * 12) || (h->pMaterialNames.raw && !in(h->pMaterialNames.raw, u64(h->NumMaterials) * 16)) ||
      !table(h->pBlindData.raw, h->pBlindData.raw ? 8 : 0))
    return false;
  if (h->pBlindData && !in(h->pBlindData->Data.raw, h->pBlindData->Size)) return false;
  for (u32 i = 0; i < h->NumMaterials; ++i) {
    const TexMaterial_t& m = h->pMaterials.get()[i];
    // PaletteID matters only when the material has palettes, because relocation drops a bad range
    // by clearing NumPalettes and leaves the ID as it was.
    if (m.NumPalettes && u32(m.PaletteID) + m.NumPalettes > h->NumPalettes) return false;
  }
  const bool cmmp = std::memcmp(h->FileType, "CMMP", 4) == 0;
  for (u32 i = 0; i < h->NumTextures; ++i) {
    const TexTextureChunk_t& t = h->pTextures.get()[i];
    if (!in(t.pData.raw, t.DataSize)) return false;
    // In a "CMMP" file, zero DataSize with a non-null address marks a block list. Its 8-byte head
    // is checked first, since NumBlocks cannot be read until then; two blocks then need 8 + 2 * 24
    // = 56 bytes.
    if (cmmp && t.DataSize == 0 && t.pData) {
      if (!table(t.pData.raw, 8)) return false;
      const auto* ext = reinterpret_cast<const TexTextureChunkExt_t*>(t.pData.get());
      if (!table(t.pData.raw, 8 + u64(ext->NumBlocks) * 24)) return false;
      for (u32 k = 0; k < ext->NumBlocks; ++k)
        if (!in(ext->Blocks[k].pData.raw, ext->Blocks[k].DataSize)) return false;
    }
  }
  for (u32 i = 0; i < h->NumPalettes; ++i)
    if (!in(h->pPalettes.get()[i].pData.raw, h->pPalettes.get()[i].DataSize)) return false;
  return true;
}

}  // namespace

// An unknown type gives 0 bits, which makes the decompressed size 0 as well.
u32 TexStorageBits(u32 t) { return t < GLIB_TEXSTORAGETYPE_COUNT ? kTexBits[t] : 0; }
u32 TexStoragePalEntries(u32 t) { return t < GLIB_TEXSTORAGETYPE_COUNT ? kTexEntries[t] : 0; }
u32 TexPalStorageBits(u32 t) { return t < GLIB_PALSTORAGETYPE_COUNT ? kPalBits[t] : 0; }

// Works in place and reports no result. A null header, a short size or an unknown type leaves the
// memory unchanged with Flags bit 0 clear.
void TexMipmapRelocate(TexMatTypeHdr_t* h, u32 Size) {
  if (!h || Size < sizeof(TexMatTypeHdr_t)) return;
  u8* base = reinterpret_cast<u8*>(h);
  // Addresses are stored in 32-bit fields, so the end of the file must be representable there
  // before any offset is converted.
  if (!Ptr32<u8>::fits(base + Size)) return;
  // Tested before any swap: a relocated header holds Flags in host order, and swapping it again
  // would scramble it.
  if (h->Flags & 1) {
    // Marked relocated: every address must still lie inside the file, else
    // the marking came with the file and nothing in it is trusted.
    if (!RelocatedFileIsSound(h, Size)) {
      h->NumMaterials = h->NumTextures = h->NumPalettes = 0;
      h->pMaterials.raw = h->pTextures.raw = h->pPalettes.raw = h->pMaterialNames.raw = h->pBlindData.raw = 0;
    }
    return;
  }
  const bool mmap = IsType(h, "MMAP"), cmmp = IsType(h, "CMMP");
  if (!mmap && !cmmp) return;  // not ours: left as it is
  const File f{base, Size};
  Sw16(&h->TypeVersion);
  Sw16(&h->Flags);
  for (u16* c : {&h->NumMaterials, &h->NumTextures, &h->NumPalettes, &h->Pad}) Sw16(c);
  for (u32* p : {&h->pMaterials.raw, &h->pTextures.raw, &h->pPalettes.raw, &h->pMaterialNames.raw, &h->pBlindData.raw})
    Sw32(p);
  if (mmap && h->TypeVersion != 2) {
    // Older layouts are not read: the file is empty.
    h->NumMaterials = h->NumTextures = h->NumPalettes = 0;
    h->pMaterials.raw = h->pTextures.raw = h->pPalettes.raw = 0;
    h->pMaterialNames.raw = h->pBlindData.raw = 0;  // offsets that were never relocated
    // The fields are already in host order, so the file is marked relocated even though it is
    // empty; otherwise a second call would swap them back.
    h->Flags |= 1;
    return;
  }
  // Converts one table offset and zeroes its count on failure, which is what keeps the record
  // loops below from following a null table.
  auto table = [&](Ptr32<u8>* field, u16* count, u32 recSize) {
    field->raw = f.Addr(field->raw, u64(*count) * recSize);
    if (!field->raw) *count = 0;
  };
  table(reinterpret_cast<Ptr32<u8>*>(&h->pMaterials), &h->NumMaterials, sizeof(TexMaterial_t));
  table(reinterpret_cast<Ptr32<u8>*>(&h->pTextures), &h->NumTextures, sizeof(TexTextureChunk_t));
  table(reinterpret_cast<Ptr32<u8>*>(&h->pPalettes), &h->NumPalettes, sizeof(TexPaletteChunk_t));
  // Runs after the palette table is settled, because NumPalettes may just have become 0. With 4
  // palettes in the file, PaletteID 3 and NumPalettes 2 reach 5, so the material loses its
  // palettes.
  for (u32 i = 0; i < h->NumMaterials; ++i) {
    TexMaterial_t& m = h->pMaterials.get()[i];
    for (u16* v : {&m.NumPalettes, &m.NumMipmaps, &m.MipMapID, &m.NumPaletteMipmaps, &m.PaletteID, &m.Pad1}) Sw16(v);
    // A palette range outside the file's palettes means no palettes.
    if (u32(m.PaletteID) + m.NumPalettes > h->NumPalettes) m.NumPalettes = 0;
  }
  for (u32 i = 0; i < h->NumTextures; ++i) {
    TexTextureChunk_t& t = h->pTextures.get()[i];
    for (u16* v : {&t.Width, &t.Height, &t.TexStorageType, &t.CompressionType}) Sw16(v);
    Sw32(&t.DataSize);
    const u32 off = Sw32(&t.pData.raw);
    // DataSize decides how the offset is read, so it has to be swapped first. Pixel data may start
    // at any byte, hence alignment 1.
    if (t.DataSize) {
      t.pData.raw = f.Addr(off, t.DataSize, 1);
      if (!t.pData) t.DataSize = 0;
    } else if (mmap) {
      t.pData.raw = 0;  // no data
    } else {
      // A block list: the texture is stored as rectangles.
      t.pData.raw = f.Addr(off, 8);
      if (!t.pData) continue;
      u8* b = t.pData.get();
      u32 n = Sw32(b);
      Sw32(b + 4);
      // The whole list must fit before a block is touched. The count is written back afterwards so
      // that later readers see 0 for a list that does not fit.
      if (!f.Addr(off, 8 + u64(n) * 24)) n = 0;
      std::memcpy(b, &n, 4);
      for (u32 k = 0; k < n; ++k) {
        auto* blk = reinterpret_cast<TexTexChunkBlock_t*>(b + 8 + 24 * k);
        // DataSize is swapped here, ahead of the address line, which needs its host value as the
        // length.
        for (u32* v : {&blk->PosX, &blk->PosY, &blk->Width, &blk->Height, &blk->DataSize}) Sw32(v);
        blk->pData.raw = f.Addr(Sw32(&blk->pData.raw), blk->DataSize, 1);
        if (!blk->pData) blk->DataSize = 0;
      }
    }
  }
  for (u32 i = 0; i < h->NumPalettes; ++i) {
    TexPaletteChunk_t& p = h->pPalettes.get()[i];
    Sw16(&p.TexStorageType);
    Sw16(&p.PalStorageType);
    Sw32(&p.DataSize);
    // Palette data must be 2-byte aligned, unlike texture data.
    p.pData.raw = f.Addr(Sw32(&p.pData.raw), p.DataSize, 2);
    if (!p.pData) p.DataSize = 0;
  }
  // Only "CMMP" can arrive here with version 0, as "MMAP" files other than version 2 have
  // returned. For version 0 the name and blind data fields are cleared rather than converted.
  if (h->TypeVersion != 0) {
    h->pMaterialNames.raw = f.Addr(h->pMaterialNames.raw, u64(h->NumMaterials) * 16, 1);
    if (h->pBlindData.raw) {
      h->pBlindData.raw = f.Addr(h->pBlindData.raw, 8);
      if (TexBlindData_t* bd = h->pBlindData.get()) {
        Sw32(&bd->Size);
        bd->Data.raw = f.Addr(Sw32(&bd->Data.raw), bd->Size, 1);
        if (!bd->Data) bd->Size = 0;
      }
    }
  } else {
    h->pMaterialNames.raw = h->pBlindData.raw = 0;
  }
  h->Flags |= 1;
  // Records of a damaged file may overlap and overwrite each other.
  if (!RelocatedFileIsSound(h, Size)) {
    // Flags bit 0 stays set, so the emptied file is not swapped again by a later call.
    h->NumMaterials = h->NumTextures = h->NumPalettes = 0;
    h->pMaterials.raw = h->pTextures.raw = h->pPalettes.raw = h->pMaterialNames.raw = h->pBlindData.raw = 0;
  }
}

// Copies a relocated file and rebases its addresses onto the copy. If the source is not relocated
// or an argument is unusable, the destination is left untouched.
void TexMipmapDuplicate(TexMatTypeHdr_t* pDest, const TexMatTypeHdr_t* pSrc, u32 uSize) {
  if (!pDest || !pSrc || uSize < sizeof(TexMatTypeHdr_t) || !(pSrc->Flags & 1)) return;
  std::memmove(pDest, pSrc, uSize);
  // Unsigned wrap makes one addition serve both directions: from 0x2000 to 0x1000 delta is
  // 0xFFFFF000, and 0x2040 becomes 0x1040.
  const u32 delta = u32(reinterpret_cast<uintptr_t>(pDest) - reinterpret_cast<uintptr_t>(pSrc));
  const uintptr_t lo = reinterpret_cast<uintptr_t>(pSrc), hi = lo + uSize;
  // Only pointers into the copied bytes move; others would point past the copy.
  auto move = [&](u32& raw) {
    if (raw && raw >= lo && raw < hi) raw += delta;
    else raw = 0;
  };
  auto in = [&](u32 raw, u64 len) { return raw >= lo && raw + len <= hi; };
  TexMatTypeHdr_t* h = pDest;
  // The copied fields still hold source addresses, so tables are measured against the source
  // range. Counts are cut before the loops below walk the copy.
  if (!in(pSrc->pMaterials.raw, u64(h->NumMaterials) * 12)) h->NumMaterials = 0;
  if (!in(pSrc->pTextures.raw, u64(h->NumTextures) * 16)) h->NumTextures = 0;
  if (!in(pSrc->pPalettes.raw, u64(h->NumPalettes) * 12)) h->NumPalettes = 0;
  move(h->pMaterials.raw);
  move(h->pTextures.raw);
  move(h->pPalettes.raw);
  move(h->pMaterialNames.raw);
  const bool cmmp = IsType(h, "CMMP");
  for (u32 i = 0; i < h->NumTextures; ++i) {
    TexTextureChunk_t& t = h->pTextures.get()[i];
    // Decided before the address moves, because the range test only knows source addresses.
    const bool blocks = cmmp && t.DataSize == 0 && t.pData && in(t.pData.raw, 8);
    move(t.pData.raw);
    if (blocks) {
      auto* ext = reinterpret_cast<TexTextureChunkExt_t*>(t.pData.get());
      // Subtracting delta recovers the source address for the range test, now that the field
      // points into the copy.
      if (!in(t.pData.raw - delta, 8 + u64(ext->NumBlocks) * 24)) ext->NumBlocks = 0;
      for (u32 k = 0; k < ext->NumBlocks; ++k) move(ext->Blocks[k].pData.raw);
    }
  }
  for (u32 i = 0; i < h->NumPalettes; ++i) move(h->pPalettes.get()[i].pData.raw);
  if (h->pBlindData.raw && in(h->pBlindData.raw, 8)) {
    // The outer address moves first, so the next line edits the copy's blind data record and not
    // the source's.
    move(h->pBlindData.raw);
    move(h->pBlindData->Data.raw);
  } else {
    h->pBlindData.raw = 0;
  }
  h->Flags |= 1;
  if (!RelocatedFileIsSound(h, uSize)) {
    h->NumMaterials = h->NumTextures = h->NumPalettes = 0;
    h->pMaterials.raw = h->pTextures.raw = h->pPalettes.raw = h->pMaterialNames.raw = h->pBlindData.raw = 0;
  }
}

u32 TexGetNumMaterials(const TexMatTypeHdr_t* h) { return h ? h->NumMaterials : 0; }
u32 TexGetNumPalettes(const TexMatTypeHdr_t* h) { return h ? h->NumPalettes : 0; }

// Returns a pointer into the file's own memory, not a copy. Without the relocated bit the table
// field would still be a file offset, so the result is null.
TexMaterial_t* TexGetMaterialByIndex(TexMatTypeHdr_t* h, u32 i) {
  return h && (h->Flags & 1) && i < h->NumMaterials ? &h->pMaterials.get()[i] : nullptr;
}
// Names are optional: this can be null for an index that has a valid material.
TexMaterialName_t* TexGetMaterialNameByIndex(TexMatTypeHdr_t* h, u32 i) {
  return h && (h->Flags & 1) && h->pMaterialNames && i < h->NumMaterials ? &h->pMaterialNames.get()[i] : nullptr;
}
TexTextureChunk_t* TexGetTextureByIndex(TexMatTypeHdr_t* h, u32 i) {
  return h && (h->Flags & 1) && i < h->NumTextures ? &h->pTextures.get()[i] : nullptr;
}
TexPaletteChunk_t* TexGetPaletteByIndex(TexMatTypeHdr_t* h, u32 i) {
  return h && (h->Flags & 1) && i < h->NumPalettes ? &h->pPalettes.get()[i] : nullptr;
}

// Size in bytes of the expanded image. A 64 by 32 texture takes 4096 bytes as GCMP_IPU, or 1024 in
// a 4-bit storage type.
u32 TexDecompressedSize(const TexTextureChunk_t* t) {
  if (t->CompressionType == GCMP_IPU) return u32(t->Width) * t->Height * 2;
  return u32(u64(t->Width) * t->Height * TexStorageBits(t->TexStorageType) / 8);
}

// Returns 0 on success. On failure it clears all OutSize bytes, not just the image's, and records
// the error, so the caller sees zeros instead of leftover memory.
u32 TexDecompressTextureInto(TexTextureChunk_t* t, void* out, u32 OutSize) {
  const u32 size = TexDecompressedSize(t);
  // Changes the record itself, and does so even when decoding fails further down.
  if (t->CompressionType == GCMP_IPU) t->TexStorageType = GLIB_TEXSTORAGETYPE_S3TC;
  auto fail = [&] {
    if (out) std::memset(out, 0, OutSize);
    return SysSetLastErrorFunc(TEX_ERR_MISSING);
  };
  if (!out || size > OutSize) return fail();
  // An empty image succeeds before the data pointer is looked at, and nothing is written to the
  // buffer.
  if (size == 0) return 0;
  if (!t->pData) return fail();
  if (t->CompressionType == GCMP_NONE) {
    // A block list has DataSize 0, so an uncompressed one also fails here instead of having its
    // block records copied as pixels.
    if (t->DataSize < size) return fail();  // short data is a missing frame
    std::memcpy(out, t->pData.get(), size);
    return 0;
  }
  if (!GCmpIsActive()) return fail();
  GCmpBlock_t in{t->pData.get(), t->DataSize, 0, t->Width, t->Height, 0, 0, 16, 1};
  GCmpBlock_t ob{static_cast<u8*>(out), size, 0, t->Width, t->Height, 0, 0, 16, 1};
  // Success is judged from the output descriptor: the decoder must leave its size, cursor and
  // address describing exactly the expected image.
  GCmpDecompress(t->CompressionType, &in, &ob);
  // An empty codec slot leaves the descriptor untouched (cursor still 0).
  if (ob.Size != size || ob.Cursor != size || ob.pData != out) return fail();
  if (t->CompressionType == GCMP_IPU) t->DataSize = size;
  return 0;
}

// A supplied buffer must hold TexDecompressedSize bytes; an allocated one is handed to the caller.
// A non-null result does not prove that decoding worked, since a failed decode still returns the
// buffer, filled with zeros.
void* TexDecompressTexture(TexTextureChunk_t* t, void* pTexData) {
  const u32 size = TexDecompressedSize(t);
  if (!pTexData) {
    // At least one byte is requested, so an empty texture does not ask the heap for zero bytes.
    pTexData = MemHAllocMem(TexImageHeap(), std::max<u32>(size, 1), MEM_FLAG_ALIGN32, 0);
    if (!pTexData) return nullptr;
  }
  TexDecompressTextureInto(t, pTexData, size);
  return pTexData;
}
