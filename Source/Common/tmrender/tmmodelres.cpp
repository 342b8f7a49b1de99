// Model images: the chunk-type table, image relocation and the relocation of
// every built-in chunk body.
//
// [SECTION] helpers  [SECTION] chunk table and images  [SECTION] chunk bodies
// [SECTION] geometry and vertex formats
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Source/Common/tmrender/tmrender_local.h"

// ---- [SECTION] helpers -------------------------------------------------------------------
namespace tmr {

// Vertex data is most of an image: sixteen bytes at a time where the
// machine allows it.
void SwapWords(u8* p, u32 count, u32 wordSize) {
  // Other word sizes leave the data alone. A count of 0 touches no memory, which lets callers pass
  // a null pointer together with an empty list.
  if (wordSize != 2 && wordSize != 4) return;
  u32 i = 0;
#if defined(__SSE2__)
  const u32 perBlock = 16 / wordSize;
  for (; i + perBlock <= count; i += perBlock) {
    u8* q = p + size_t(i) * wordSize;
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    // For 32-bit words the reversal takes two steps: bytes 11 22 33 44 become 22 11 44 33 here,
    // and exchanging the 16-bit halves below gives 44 33 22 11.
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));  // bytes within 16-bit lanes
    if (wordSize == 4) v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);  // then the halves
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q), v);
  }
#endif
  // Finishes the words that do not fill a 16-byte block, or does the whole run without SSE2. The
  // copies through memcpy allow an unaligned p.
  if (wordSize == 2) {
    for (; i < count; ++i) {
      u16 v;
      std::memcpy(&v, p + 2 * i, 2);
      v = __builtin_bswap16(v);
      std::memcpy(p + 2 * i, &v, 2);
    }
  } else {
    for (; i < count; ++i) {
      u32 v;
      std::memcpy(&v, p + 4 * i, 4);
      v = __builtin_bswap32(v);
      std::memcpy(p + 4 * i, &v, 4);
    }
  }
}

u32 Addr(const TMRelocImage_t* im, u32 off, u64 len, u32 align) {
  // The sum is made in 64 bits so that a large length cannot wrap round and pass. In an image of
  // 256 bytes, offset 240 with length 16 is accepted and length 17 is not. Offsets below Floor
  // would reach the header or the chunk list.
  if (off < im->Floor || off >= im->Size || u64(off) + len > im->Size) return 0;
  // Alignment is tested on the final address, not the offset, so it also depends on where the
  // image was loaded.
  const uintptr_t a = reinterpret_cast<uintptr_t>(im->pBase) + off;
  if (align > 1 && a % align) return 0;
  // The narrowing keeps the full address because TMModelResRelocate turns away images whose end
  // does not fit a 32-bit pointer.
  return u32(a);
}

u32 StrAddr(const TMRelocImage_t* im, u32 off) {
  if (off < im->Floor || off >= im->Size) return 0;
  // A string must end inside the image, or readers would run past it looking for the terminator.
  if (!std::memchr(im->pBase + off, 0, im->Size - off)) return 0;
  return u32(reinterpret_cast<uintptr_t>(im->pBase) + off);
}

void RelocSkeleton(u8* p, const TMRelocImage_t* im) {
  // The count sizes three parallel arrays, so it is read first. The product is taken in 64 bits
  // for the same reason as in Addr.
  const u32 n = Sw32(p);
  const u32 names = RelocField(im, p + 4, u64(n) * 16, 1);
  const u32 bones = RelocField(im, p + 8, u64(n) * 16, 4);
  const u32 angles = RelocField(im, p + 12, u64(n) * 6, 2);
  const u32 scale = RelocField(im, p + 16, 12, 4);  // absent stays 0
  if (n && (!names || !bones || !angles)) {
    std::memset(p, 0, 16);  // no bones rather than bones read past the image
    return;
  }
  for (u32 i = 0; i < n; ++i) {
    u8* b = Ptr(bones) + 16 * i;
    // A 16-byte bone is three 32-bit words and a 16-bit one; its last two bytes stay as stored.
    SwapWords(b, 3, 4);
    Sw16(b + 12);
  }
  // Three 16-bit values per bone, matching the 6 bytes per bone checked above.
  SwapWords(Ptr(angles), n * 3, 2);
  if (scale) SwapWords(Ptr(scale), 3, 4);
}

}  // namespace tmr

using namespace tmr;

// ---- [SECTION] chunk table and images ---------------------------------------------------------
namespace {
// Allocated by TMModelResInit and released by TMModelResShutdown; the first _TMModelRes_nTypes
// entries are valid.
TMModelResChunkDefT* _TMModelRes_pTypes;
u32 _TMModelRes_nTypes;
u32 _TMModelRes_MaxTypes;

// The earliest registration wins when an id was added twice.
const TMModelResChunkDefT* FindType(u32 id) {
  for (u32 i = 0; i < _TMModelRes_nTypes; ++i)
    if (_TMModelRes_pTypes[i].ChunkID == id) return &_TMModelRes_pTypes[i];
  return nullptr;
}
}  // namespace

void TMModelResInit(u32 NumChunkTypes) {
  // Releases a table from an earlier call, so initialising again starts with no types.
  TMModelResShutdown();
  _TMModelRes_pTypes = static_cast<TMModelResChunkDefT*>(TMMemAllocArray(s32(NumChunkTypes), sizeof(TMModelResChunkDefT)));
  // After a failed allocation the capacity is 0, so TMModelResAddChunkType refuses entries instead
  // of writing through null.
  _TMModelRes_MaxTypes = _TMModelRes_pTypes ? NumChunkTypes : 0;
  _TMModelRes_nTypes = 0;
}

void TMModelResShutdown() {
  TMMemFreeArray(_TMModelRes_pTypes);
  _TMModelRes_pTypes = nullptr;
  _TMModelRes_nTypes = _TMModelRes_MaxTypes = 0;
}

u32 TMModelResAddChunkType(u32 ChunkID, TMRelocateFuncT pRelocateFunc, u32 Version) {
  // A full table is refused rather than grown. Repeated ids are not detected: the second takes a
  // slot that FindType does not reach.
  if (_TMModelRes_nTypes >= _TMModelRes_MaxTypes) return 0;
  _TMModelRes_pTypes[_TMModelRes_nTypes++] = {ChunkID, Version, pRelocateFunc};
  return 1;
}

// Moves an address from one base to another and keeps null as null: 0x1020 with old base 0x1000
// and new base 0x8000 gives 0x8020. Unsigned wrapping makes a move to a lower base work too.
u32 TMModelResRelocatePtr(u32 pSrc, u32 pOldAddr, u32 pNewAddr) { return pSrc ? pSrc - pOldAddr + pNewAddr : 0; }

namespace {
// The chunk list that fits in the image: its count, 0 when the list itself
// lies outside or is misaligned.
u32 ListCount(u32 list, u32 n, u32 size) {
  if (list < sizeof(TMHeader_t) || list % 4 || list >= size) return 0;
  // A record cut off by the image end is not counted: with 68 bytes left, 16-byte records allow 4,
  // so a stored count of 6 becomes 4.
  return std::min<u32>(n, (size - list) / sizeof(TMModelResChunkHdr_t));
}
}  // namespace

// Works in place and in a fixed order: header, chunk list, chunk bodies, then a check of the
// results. Chunk types must be registered beforehand. A later call on the same image takes the
// checking branch, since swapping twice would restore the file's byte order.
void TMModelResRelocate(TMHeader_t* pTMHeader, u32 ImageSize) {
  if (!pTMHeader || ImageSize < sizeof(TMHeader_t)) return;
  u8* base = reinterpret_cast<u8*>(pTMHeader);
  // Relocated pointers are stored in 32 bits. An image reaching beyond that range is left as it
  // was.
  if (!Ptr32<u8>::fits(base + ImageSize)) return;
  if (pTMHeader->bRelocated == 1) {
    // Already relocated, or so marked by the file: check what readers rely on.
    const u32 n = ListCount(pTMHeader->ChunkListOffset, pTMHeader->NumChunks, ImageSize);
    // The count is lowered in the header itself, because TMModelResGetChunk trusts it when walking
    // the list.
    pTMHeader->NumChunks = u16(n);
    const TMRelocImage_t im = {base, ImageSize, n ? pTMHeader->ChunkListOffset + n * 16u : u32(sizeof(TMHeader_t))};
    auto* chunks = reinterpret_cast<TMModelResChunkHdr_t*>(base + pTMHeader->ChunkListOffset);
    for (u32 i = 0; i < n; ++i)
      if (chunks[i].Length && chunks[i].pChunkData && !ChunkIsSound(chunks[i], &im)) chunks[i].pChunkData.raw = 0;
    return;
  }
  // Floor begins at the header's end and rises past the chunk list as soon as the list's length is
  // known.
  TMRelocImage_t im = {base, ImageSize, sizeof(TMHeader_t)};
  Sw32(&pTMHeader->FileID);
  Sw32(&pTMHeader->FileSize);
  u32 n = Sw16(&pTMHeader->NumChunks);
  const u32 list = Sw16(&pTMHeader->ChunkListOffset);
  // The chunk list follows the header; what does not fit is not there.
  n = ListCount(list, n, ImageSize);
  pTMHeader->NumChunks = u16(n);
  // Nothing a chunk refers to may lie in the header or the chunk list.
  if (n) im.Floor = list + n * u32(sizeof(TMModelResChunkHdr_t));
  auto* chunks = reinterpret_cast<TMModelResChunkHdr_t*>(base + list);
  for (u32 i = 0; i < n; ++i) {
    TMModelResChunkHdr_t& c = chunks[i];
    Sw32(&c.ChunkID);
    // The stored offset is kept in a local because the same field receives the address below.
    const u32 off = Sw32(&c.pChunkData.raw);
    Sw32(&c.Length);
    if (c.bRelocated) {  // marked in a file that is not: nothing in it is trusted
      c.pChunkData.raw = 0;
      continue;
    }
    // Set for disabled chunks as well; it tells that the record was processed, not that its data
    // is usable.
    c.bRelocated = 1;
    const TMModelResChunkDefT* type = FindType(c.ChunkID);
    if (!type) {
      // An unknown type cannot be swapped correctly, so its data is made unreachable while the
      // record stays in the list.
      c.pChunkData.raw = 0;
    } else if (c.Length == 0) {
      // An empty chunk keeps its stored offset and is never returned.
    } else if (c.Version != type->Version) {
      c.pChunkData.raw = 0;
    } else if (!(c.pChunkData.raw = Addr(&im, off, c.Length, 4))) {
      c.pChunkData.raw = 0;
    } else if (type->pRelocateFunc) {
      // The body gets the image too, since most offsets inside it count from the image start and
      // may point outside the chunk.
      type->pRelocateFunc(c.pChunkData.get(), c.Length, &im);
    }
  }
  // Records of a damaged image may overlap and overwrite each other: a chunk
  // whose relocated records do not all hold together is disabled.
  for (u32 i = 0; i < n; ++i)
    if (chunks[i].pChunkData && chunks[i].Length && !ChunkIsSound(chunks[i], &im)) chunks[i].pChunkData.raw = 0;
  // Set last, because TMModelResGetChunk returns nothing for an image without this mark.
  pTMHeader->bRelocated = 1;
}

// Gives the first non-empty chunk with the id. If that one was disabled the result is null
// although *ppChunk is set, and a later duplicate is not tried. Callers must therefore test the
// returned pointer, not *ppChunk.
void* TMModelResGetChunk(TMHeader_t* pHeader, u32 ChunkID, TMModelResChunkHdr_t** ppChunk) {
  if (!pHeader || pHeader->bRelocated != 1) {
    if (ppChunk) *ppChunk = nullptr;
    return nullptr;
  }
  auto* c = reinterpret_cast<TMModelResChunkHdr_t*>(reinterpret_cast<u8*>(pHeader) + pHeader->ChunkListOffset);
  for (u32 i = 0; i < pHeader->NumChunks; ++i, ++c) {
    if (c->ChunkID == ChunkID && c->Length != 0) {
      if (ppChunk) *ppChunk = c;
      return c->pChunkData.get();
    }
  }
  // On a miss this points just past the last record, so it must not be read as a chunk.
  if (ppChunk) *ppChunk = c;
  return nullptr;
}

// ---- [SECTION] chunk bodies -----------------------------------------------------------------
void TMLightDefRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* im) {
  // The body starts with two count and offset pairs, 16 bytes; a shorter one is left untouched.
  if (Length < 16) return;
  u8* p = static_cast<u8*>(pBody);
  u32 nOptic = Sw32(p);
  // In 32 bits a count of 178956971 times 24 would wrap to 8 and seem to fit; the 64-bit product
  // prevents that.
  const u32 optic = RelocField(im, p + 4, u64(nOptic) * 24, 4);
  u32 nLight = Sw32(p + 8);
  const u32 light = RelocField(im, p + 12, u64(nLight) * 104, 4);
  // A list that does not fit also loses its count, so neither the loops below nor later readers
  // walk a null list.
  if (!optic) nOptic = 0;
  if (!light) nLight = 0;
  std::memcpy(p, &nOptic, 4);
  std::memcpy(p + 8, &nLight, 4);
  SwapWords(Ptr(optic), nOptic * 6, 4);
  for (u32 i = 0; i < nLight; ++i) {
    u8* l = Ptr(light) + 104 * i;
    Sw32(l);
    // Of the 104 bytes, the first word and the 21 words from byte 20 are swapped; bytes 4 to 19
    // stay as stored.
    SwapWords(l + 20, 21, 4);
  }
}

void TMMaterialDefRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* im) {
  if (Length < 8) return;
  u8* p = static_cast<u8*>(pBody);
  u32 n = Sw32(p);
  const u32 defs = RelocField(im, p + 4, u64(n) * 48, 4);
  if (!defs) n = 0;
  std::memcpy(p, &n, 4);
  for (u32 i = 0; i < n; ++i) {
    u8* d = Ptr(defs) + 48 * i;
    auto* m = reinterpret_cast<TMMaterialDef_T*>(d);
    // A bad name becomes null without dropping the material, which keeps the indices of the
    // others. TMMaterialDefGetIndexByName skips such entries.
    m->pName.raw = StrAddr(im, Sw32(d));
    m->pShaderName.raw = StrAddr(im, Sw32(d + 4));
    // Readers use this count to index a fixed array of names, so both negative and excessive
    // values are brought into range.
    m->nTextureNames = std::clamp<s16>(s16(Sw16(d + 8)), 0, s16(TM_MAX_MATERIAL_TEXTURES));
    m->nConstantInputs = std::max<s16>(s16(Sw16(d + 10)), 0);
    for (u32 t = 0; t < TM_MAX_MATERIAL_TEXTURES; ++t) {
      const u32 off = Sw32(d + 12 + 4 * t);
      // Slots beyond the count are cleared too, so no raw file offset is left looking like a
      // pointer.
      m->pTextureNames[t].raw = s32(t) < m->nTextureNames ? StrAddr(im, off) : 0;
    }
    m->pConstants.raw = RelocField(im, d + 44, u64(u16(m->nConstantInputs)) * 4, 4);
    // Keeps count and pointer in step, so the swap below gets 0 words with its null pointer.
    if (!m->pConstants) m->nConstantInputs = 0;
    SwapWords(m->pConstants.get() ? reinterpret_cast<u8*>(m->pConstants.get()) : nullptr, u16(m->nConstantInputs), 4);
  }
}

void TMSkelRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* im) {
  if (Length < 20) return;
  RelocSkeleton(static_cast<u8*>(pBody), im);
}

void TMExtentsDefRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* im) {
  if (Length < 8) return;
  u8* p = static_cast<u8*>(pBody);
  u32 n = Sw32(p);
  const u32 defs = RelocField(im, p + 4, u64(n) * 32, 4);
  if (!defs) n = 0;
  std::memcpy(p, &n, 4);
  // Each 32-byte extent is eight 32-bit words.
  SwapWords(Ptr(defs), n * 8, 4);
}

void TMSwapRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* im) {
  if (Length < 16) return;
  u8* p = static_cast<u8*>(pBody);
  u32 nNodes = Sw32(p);
  const u32 nodes = RelocField(im, p + 4, u64(nNodes) * 20, 4);
  if (!nodes) nNodes = 0;
  std::memcpy(p, &nNodes, 4);
  // Both offsets are held back, because the lengths needed to check them come from the nodes and
  // then from the states.
  const u32 statesOff = Sw32(p + 8), refsOff = Sw32(p + 12);
  // The state and reference lists are as long as the nodes and states use.
  u32 nStates = 0;
  for (u32 i = 0; i < nNodes; ++i) {
    u8* nd = Ptr(nodes) + 20 * i;
    auto* node = reinterpret_cast<TMSGNode_t*>(nd);
    Sw16(&node->iState);
    // A node whose states run past the image loses all of them, rather than keeping part of its
    // range.
    if (!Addr(im, statesOff, (u64(node->iState) + node->nStates) * 20, 4)) node->nStates = 0;
    // Nodes starting at 0 with 3 states and at 3 with 2 states need 5 in total. Taking the highest
    // end lets nodes share states, and the separate loop below then swaps each state once.
    nStates = std::max<u32>(nStates, node->nStates ? node->iState + node->nStates : 0);
  }
  const u32 states = Addr(im, statesOff, u64(nStates) * 20, 4);
  std::memcpy(p + 8, &states, 4);
  u32 nRefs = 0;
  for (u32 i = 0; i < nStates; ++i) {
    auto* st = reinterpret_cast<TMSGState_t*>(Ptr(states) + 20 * i);
    Sw32(&st->nOrigGeomRefs);
    Sw16(&st->iGeomRef);
    Sw16(&st->nGeomRefs);
    if (!Addr(im, refsOff, (u64(st->iGeomRef) + st->nGeomRefs) * 2, 2)) st->nGeomRefs = 0;
    // The same measure for references: the highest end over the states, so overlapping lists are
    // swapped a single time.
    nRefs = std::max<u32>(nRefs, st->nGeomRefs ? st->iGeomRef + st->nGeomRefs : 0);
  }
  const u32 refs = Addr(im, refsOff, u64(nRefs) * 2, 2);
  std::memcpy(p + 12, &refs, 4);
  SwapWords(Ptr(refs), nRefs, 2);
  // Callers may shorten a state's list and restore it from here.
  for (u32 i = 0; i < nStates; ++i) {
    auto* st = reinterpret_cast<TMSGState_t*>(Ptr(states) + 20 * i);
    st->nOrigGeomRefs = st->nGeomRefs;
  }
}

void TMClusterDefRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* im) {
  if (Length < 8) return;
  u8* p = static_cast<u8*>(pBody);
  // Here the count comes after the list offset, unlike in the other chunks, so it has to be read
  // first to size the list.
  u32 n = Sw32(p + 4);
  const u32 cl = RelocField(im, p, u64(n) * 4, 4);
  if (!cl) n = 0;
  std::memcpy(p + 4, &n, 4);
  // Each 4-byte record has its 16-bit value at byte 2; the two bytes before it are not swapped.
  for (u32 i = 0; i < n; ++i) Sw16(Ptr(cl) + 4 * i + 2);
}

void TMTexXformRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* im) {
  if (Length < 4) return;
  u8* p = static_cast<u8*>(pBody);
  // The records follow the count inside the body, so Length sets the limit: 100 bytes leave 96
  // after the count, room for 4 records of 24.
  const u32 n = std::min<u32>(Sw32(p), (Length - 4) / 24);
  std::memcpy(p, &n, 4);
  for (u32 i = 0; i < n; ++i) {
    u8* d = p + 4 + 24 * i;
    const u32 name = StrAddr(im, Sw32(d));
    std::memcpy(d, &name, 4);
    SwapWords(d + 4, 4, 4);
    Sw16(d + 20);
  }
}

void TMInstanceDefRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* im) {
  if (Length < 20) return;
  u8* p = static_cast<u8*>(pBody);
  auto* h = reinterpret_cast<TMInstanceDefHeader_t*>(p);
  s32 nGeoms = s32(Sw32(p));
  if (nGeoms < 0) nGeoms = 0;
  const u32 nodes = RelocField(im, p + 4, u64(nGeoms) * 4, 4);
  // The definition count is not stored; this offset waits until the identifiers have been read.
  const u32 defsOff = Sw32(p + 8);
  const u32 ids = RelocField(im, p + 12, 8, 4);
  const u32 skel = RelocField(im, p + 16, 20, 4);
  s32 nIDs = 0;
  u32 refs = 0;
  if (ids) {
    nIDs = std::max<s32>(s32(Sw32(Ptr(ids))), 0);
    refs = RelocField(im, Ptr(ids) + 4, u64(nIDs) * 2, 2);
    if (!refs) nIDs = 0;
    std::memcpy(Ptr(ids), &nIDs, 4);
  }
  // The definitions are as many as the identifiers name.
  s32 nDefs = 0;
  // Sw16 swaps the identifier in place and returns it, so this loop must run once. Identifiers 0,
  // 3 and -1 give 4 definitions; a negative one does not raise the number.
  for (s32 i = 0; i < nIDs; ++i) nDefs = std::max<s32>(nDefs, s16(Sw16(Ptr(refs) + 2 * i)) + 1);
  const u32 defs = Addr(im, defsOff, u64(nDefs) * 16, 4);
  std::memcpy(p + 8, &defs, 4);
  if (!nodes || !defs || !ids || !skel) {
    h->nGeoms = 0;  // an instance chunk is whole or absent
  } else {
    h->nGeoms = nGeoms;
    for (s32 i = 0; i < nGeoms; ++i) {
      auto* nd = reinterpret_cast<TMInstanceNode_T*>(Ptr(nodes) + 4 * i);
      Sw16(&nd->nBeginInstance);
      Sw16(&nd->nEndInstance);
      // The end is limited first and the start then to the end, so a range cannot be inverted.
      // With 10 identifiers, 8 to 14 becomes 8 to 10, and 12 to 14 becomes the empty 10 to 10.
      nd->nEndInstance = u16(std::min<s32>(nd->nEndInstance, nIDs));
      nd->nBeginInstance = std::min(nd->nBeginInstance, nd->nEndInstance);
    }
  }
  for (s32 i = 0; defs && i < nDefs; ++i) {
    auto* d = reinterpret_cast<TMInstanceDef_T*>(Ptr(defs) + 16 * i);
    d->pMaterialOverRide.raw = 0;  // run-time links, never from the file
    d->pNext.raw = 0;
    Sw32(&d->idxMatrixRef);
    Sw32(&d->iRefGeom);
  }
  // The embedded skeleton has the layout of a Skel body and shares its relocation.
  if (skel) RelocSkeleton(Ptr(skel), im);
}

void TMInstanceRegionDefRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* im) {
  if (Length < 12) return;
  u8* p = static_cast<u8*>(pBody);
  s32 nLods = std::max<s32>(s32(Sw32(p)), 0);
  const u32 lods = RelocField(im, p + 4, u64(nLods) * 64, 4);
  if (!lods) nLods = 0;
  std::memcpy(p, &nLods, 4);
  for (s32 i = 0; i < nLods; ++i) {
    u8* l = Ptr(lods) + 64 * i;
    auto* lod = reinterpret_cast<TMLodRefs_T*>(l);
    // Covers the first 48 of 64 bytes. The four reference offsets are left out because the loop
    // below swaps them itself.
    SwapWords(l, 8 + 4, 4);
    for (u32 k = 0; k < 4; ++k) {
      const u32 off = Sw32(&lod->pInstanceRefs[k].raw);
      if (lod->nRefs[k] < 0) lod->nRefs[k] = 0;
      // A reference is two 16-bit values, hence 4 bytes each but 2-byte alignment.
      lod->pInstanceRefs[k].raw = lod->nRefs[k] ? Addr(im, off, u64(lod->nRefs[k]) * 4, 2) : 0;
      if (!lod->pInstanceRefs[k]) lod->nRefs[k] = 0;
      SwapWords(reinterpret_cast<u8*>(lod->pInstanceRefs[k].get()), u32(lod->nRefs[k]) * 2, 2);
    }
  }
  // The region slots lie in the body after 12 bytes, so a body of 32 bytes has room for 5 whatever
  // count is stored.
  const s32 nRegions = std::clamp<s32>(s32(Sw32(p + 8)), 0, s32((Length - 12) / 4));
  std::memcpy(p + 8, &nRegions, 4);
  for (s32 i = 0; i < nRegions; ++i) {
    u8* slot = p + 12 + 4 * i;
    const u32 off = Sw32(slot);
    // The fixed 36 bytes are checked before the reference count at byte 32 is read; only then can
    // the full length be tested.
    u32 r = Addr(im, off, 36, 4);
    if (r) {
      SwapWords(Ptr(r), 8, 4);
      s32 nRefs = std::max<s32>(s32(Sw32(Ptr(r) + 32)), 0);
      // A region with too many references keeps its fixed part and loses the references.
      if (!Addr(im, off, 36 + u64(nRefs) * 4, 4)) nRefs = 0;
      std::memcpy(Ptr(r) + 32, &nRefs, 4);
      SwapWords(Ptr(r) + 36, u32(nRefs) * 2, 2);
    }
    std::memcpy(slot, &r, 4);
  }
}

void TMFadeRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t*) {
  // Swaps whole 4-byte records as two halves: a length of 10 gives 4 values, and the last 2 bytes
  // stay as they are.
  SwapWords(static_cast<u8*>(pBody), Length / 4 * 2, 2);
}

void TMDebugInfoRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* im) {
  if (Length < 16) return;
  u8* p = static_cast<u8*>(pBody);
  // Offsets here count from the body.
  const u32 bodyOff = u32(p - im->pBase);
  auto list = [&](u32 at, u32 recSize) {
    const u32 off = Sw32(p + at);
    const u32 n = Sw32(p + at + 4);
    u32 a = 0, cnt = 0;
    // Offset 0 means no list. It must be caught here, since adding the body's offset would turn it
    // into a valid-looking place.
    if (off && n) {
      a = Addr(im, bodyOff + off, u64(n) * recSize, 4);
      cnt = a ? n : 0;
    }
    std::memcpy(p + at, &a, 4);
    std::memcpy(p + at + 4, &cnt, 4);
    return cnt;
  };
  const u32 nInfo = list(0, 36);
  // The second list gets its address and count, but its 32-byte records are left as stored.
  list(8, 32);
  auto* h = reinterpret_cast<TMDebugInfoHeader_t*>(p);
  for (u32 i = 0; i < nInfo; ++i) Sw32(&h->pGeomInfoList.get()[i].uFadeGroup);
}

void TMMorphAnimRelocate(void* pBody, u32 Length, const TMRelocImage_t* im) {
  if (Length < 4) return;
  u8* p = static_cast<u8*>(pBody);
  const u32 nAnims = std::min<u32>(Sw32(p), (Length - 4) / 4);
  std::memcpy(p, &nAnims, 4);
  for (u32 i = 0; i < nAnims; ++i) {
    // Three levels are followed: animation, frame, target list. Each level first checks the 4
    // bytes of its count and then the length that count implies. A count that does not fit becomes
    // 0, while an offset that does not fit becomes null.
    const u32 off = Sw32(p + 4 + 4 * i);
    u32 a = Addr(im, off, 4, 4);
    if (a) {
      u32 nFrames = Sw32(Ptr(a));
      if (!Addr(im, off, 4 + u64(nFrames) * 4, 4)) nFrames = 0;
      std::memcpy(Ptr(a), &nFrames, 4);
      for (u32 f = 0; f < nFrames; ++f) {
        u8* slot = Ptr(a) + 4 + 4 * f;
        const u32 foff = Sw32(slot);
        u32 fr = Addr(im, foff, 4, 4);
        if (fr) {
          u32 nT = Sw32(Ptr(fr));
          if (!Addr(im, foff, 4 + u64(nT) * 4, 4)) nT = 0;
          std::memcpy(Ptr(fr), &nT, 4);
          // Each target is a pair of 16-bit values.
          SwapWords(Ptr(fr) + 4, nT * 2, 2);
        }
        std::memcpy(slot, &fr, 4);
      }
    }
    std::memcpy(p + 4 + 4 * i, &a, 4);
  }
}

// ---- [SECTION] geometry and vertex formats ---------------------------------------------------
namespace {

// Element size and swapped word size of a channel's vectors; false for a
// layout the graphics library cannot read.
bool ChannelLayout(const TMChannel_T& c, u32* elem, u32* word) {
  // Bytes per component, indexed by Type; the type is checked against 4 before the lookup.
  static constexpr u8 kComp[5] = {1, 1, 2, 2, 4};
  // Bytes per colour, indexed by Type. Only the two packed 16-bit formats are swapped as words;
  // the others are byte sequences.
  static constexpr u8 kColor[6] = {2, 3, 4, 2, 3, 4};
  // The vertex format holds five bits of fraction; the blend shifts by it.
  if (c.Frac > kMaxChannelFrac) return false;
  u32 n;
  if (c.Attr == GX_VA_CLR0 || c.Attr == GX_VA_CLR1) {
    if (c.Type > 5) return false;
    *elem = kColor[c.Type];
    *word = (c.Type == GX_RGB565 || c.Type == GX_RGBA4) ? 2 : 1;
    return true;
  }
  if (c.Attr == GX_VA_POS) {
    if (c.Cnt > 1) return false;
    // Three components of type 3, 2 bytes each, give an element of 6 bytes swapped in 2-byte
    // words.
    n = c.Cnt ? 3 : 2;
  } else if (c.Attr == GX_VA_NRM) {
    if (c.Cnt > 2) return false;
    // A non-zero count means three vectors, normal, binormal and tangent, stored together.
    n = c.Cnt ? 9 : 3;
  } else if (c.Attr >= GX_VA_TEX0 && c.Attr <= GX_VA_TEX7) {
    if (c.Cnt > 1) return false;
    n = c.Cnt ? 2 : 1;
  } else {
    return false;
  }
  if (c.Type > 4) return false;
  *word = kComp[c.Type];
  *elem = n * *word;
  return true;
}

void DisableChannel(TMChannel_T& c) {
  // The attribute and format stay, so the geometries' channel indices keep their meaning.
  c.pData.raw = 0;
  c.nVectors = 0;
}

// Relocates and swaps the vertex data of every channel. Channels normally
// follow each other; one that starts inside data already swapped must be an
// exact share of an earlier channel, else it is disabled.
void RelocChannelData(TMChannel_T* ch, u32 n, const TMRelocImage_t* im) {
  // End of the highest data swapped so far; anything starting below it might be swapped a second
  // time.
  u32 high = 0;
  for (u32 i = 0; i < n; ++i) {
    TMChannel_T& c = ch[i];
    const u32 off = c.pData.raw;
    u32 elem = 0, word = 1;
    // A stride below the element size would make vectors overlap, and one that is no multiple of
    // the word size would break the word-by-word swap. One vector alone does not use the stride,
    // so it is not checked then.
    if (!off || !ChannelLayout(c, &elem, &word) || (c.nVectors > 1 && (c.Stride < elem || c.Stride % word))) {
      DisableChannel(c);
      continue;
    }
    // The last vector needs its element but no padding: 10 vectors with stride 8 and 6-byte
    // elements span 9 * 8 + 6 = 78 bytes.
    const u64 span = c.nVectors ? u64(c.nVectors - 1) * c.Stride + elem : 0;
    const u32 a = Addr(im, off, span, word);
    if (!a || !span) {
      DisableChannel(c);
      continue;
    }
    c.pData.raw = a;
    if (a >= high) {
      SwapWords(Ptr(a), u32(span / word), word);
      high = u32(a + span);
      continue;
    }
    bool shared = false;
    for (u32 j = 0; j < i && !shared; ++j) {
      u32 e2 = 0, w2 = 0;
      // A share must agree in address, stride and word size and reach no further than the earlier
      // channel, so its bytes are already in host order. Disabled channels hold address 0 and do
      // not match.
      shared = ch[j].pData.raw == a && ChannelLayout(ch[j], &e2, &w2) && w2 == word &&
               u64(ch[j].nVectors ? ch[j].nVectors - 1 : 0) * ch[j].Stride + e2 >= span && ch[j].Stride == c.Stride;
    }
    if (!shared) DisableChannel(c);
  }
}

bool SameFormat(const TMGeom_T& a, const TMGeom_T& b, const TMChannel_T* ch) {
  // Channels are compared in order, so the same attributes in another order count as another
  // format. Being skinned also separates formats.
  if (a.nChannels != b.nChannels || (a.Flags & TMGEOM_FLAG_SKINNED) != (b.Flags & TMGEOM_FLAG_SKINNED)) return false;
  for (u32 k = 0; k < a.nChannels; ++k) {
    const TMChannel_T& x = ch[a.iChannel + k];
    const TMChannel_T& y = ch[b.iChannel + k];
    if (x.Attr != y.Attr || x.Cnt != y.Cnt || x.Type != y.Type || x.Frac != y.Frac ||
        x.Descriptor() != y.Descriptor())
      return false;
  }
  return true;
}

void Classify(TMGeom_T* g, u32 nGeom, const TMChannel_T* ch, u32 nChannels) {
  // Holds the first geometry found for each format, which stands for it in later comparisons.
  u32 reps[TM_MAX_VERTEX_FORMATS];
  u32 nReps = 0;
  for (u32 i = 0; i < nGeom; ++i) {
    // Records a damaged image overwrote after their check stay unclassified.
    if (g[i].nChannels > TM_MAX_GEOM_CHANNELS || u32(g[i].iChannel) + g[i].nChannels > nChannels) {
      g[i].FmtAttribute = 0;
      continue;
    }
    u32 j = 0;
    while (j < nReps && !SameFormat(g[i], g[reps[j]], ch)) ++j;
    if (j < nReps) {
      // Numbers start at 1 because 0 means unclassified: formats A, B, A are marked 1, 2, 1.
      g[i].FmtAttribute = u8(j + 1);
    } else if (nReps < TM_MAX_VERTEX_FORMATS) {
      reps[nReps++] = i;
      g[i].FmtAttribute = u8(nReps);
    } else {
      g[i].FmtAttribute = 0;  // described in full whenever drawn
    }
  }
}

}  // namespace

void TMGeomRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* im) {
  if (Length < 24) return;
  u8* p = static_cast<u8*>(pBody);
  auto* h = reinterpret_cast<TMGeometry_t*>(p);
  const u32 geomOff = Sw32(p), nGeom = Sw32(p + 4);
  const u32 chOff = Sw32(p + 8), nCh = Sw32(p + 12);
  Sw32(p + 16);
  const u32 patchOff = Sw32(p + 20);
  // Counts and addresses are kept here: records written below may overlap
  // the body in a damaged image.
  const u32 chAddr = Addr(im, chOff, u64(nCh) * 12, 4), nChannels = chAddr ? nCh : 0;
  const u32 geomAddr = Addr(im, geomOff, u64(nGeom) * 24, 4), nGeoms = geomAddr ? nGeom : 0;
  h->pChannels.raw = chAddr;
  h->nChannels = nChannels;
  h->pGeom.raw = geomAddr;
  h->nGeom = nGeoms;
  auto* ch = reinterpret_cast<TMChannel_T*>(Ptr(chAddr));
  // Offsets and vector counts must be in host order before RelocChannelData measures the data; the
  // remaining channel fields are not swapped.
  for (u32 i = 0; i < nChannels; ++i) {
    Sw32(&ch[i].pData.raw);
    Sw16(&ch[i].nVectors);
  }
  auto* g = reinterpret_cast<TMGeom_T*>(Ptr(geomAddr));
  for (u32 i = 0; i < nGeoms; ++i) {
    u8* r = reinterpret_cast<u8*>(&g[i]);
    Sw32(r);
    // Six 16-bit fields fill bytes 4 to 15 and one more is at 22; bytes 16 to 21 stay as stored.
    for (u32 k = 4; k < 16; k += 2) Sw16(r + k);
    Sw16(r + 22);
  }
  RelocChannelData(ch, nChannels, im);
  for (u32 i = 0; i < nGeoms; ++i) {
    TMGeom_T& G = g[i];
    // dlSize counts units of 32 bytes, so 3 means 96. Display lists must also start on a 32-byte
    // boundary.
    G.pDisplayList.raw = Addr(im, G.pDisplayList.raw, u64(G.dlSize) * 32, 32);
    const bool chOk = G.nChannels <= TM_MAX_GEOM_CHANNELS && u32(G.iChannel) + G.nChannels <= nChannels;
    if (!G.pDisplayList || !chOk) {
      // Drawn as nothing: no list, no channels.
      G.pDisplayList.raw = 0;
      G.dlSize = 0;
      G.nChannels = 0;
      G.iChannel = 0;
      G.nTris = 0;
    }
    // Targets are limited to the geometries that follow this one: with 5 geometries, number 3 can
    // have at most 1.
    G.nTargets = u8(std::min<u32>(G.nTargets, nGeoms - 1 - i));
  }
  const u32 patch = Addr(im, patchOff, 4, 4);
  h->pPatchList.raw = patch;
  if (patch) {
    u8* pl = Ptr(patch);
    u32 n = Sw32(pl);
    // Too large a count empties the patch list but keeps its address.
    if (!Addr(im, patchOff, 4 + u64(n) * 12, 4)) n = 0;
    std::memcpy(pl, &n, 4);
    SwapWords(pl + 4, n * 6, 2);
    for (u32 i = 0; i < n; ++i) {  // the two leading bytes are not a 16-bit field
      u8* rec = pl + 4 + 12 * i;
      // The run above swapped these bytes as a pair, so exchanging them again restores the stored
      // order.
      std::swap(rec[0], rec[1]);
    }
  }
  // An image already marked keeps its stored format numbers, and those beyond the table fall back
  // to 0. Classification needs channel and geometry fields in host order, so it comes last.
  if (!(h->Flags & TMGEOMETRY_FLAG_CLASSIFIED)) {
    Classify(g, nGeoms, ch, nChannels);
    h->Flags |= TMGEOMETRY_FLAG_CLASSIFIED;
  } else {
    for (u32 i = 0; i < nGeoms; ++i)
      if (g[i].FmtAttribute > TM_MAX_VERTEX_FORMATS) g[i].FmtAttribute = 0;
  }
}
