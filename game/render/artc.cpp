// Auxiliary-RAM texture cache. The completion callback runs on the interrupt
// dispatcher and only turns a transferring slot resident; everything else
// runs on the main thread.
#include "game/render/artc.h"

#include <atomic>
#include <cstring>

#include "Source/Common/AuxRam/auxram.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/tmrender/tmrender.h"
#include "platform/ar.h"
#include "platform/cache.h"
#include "platform/os.h"

namespace {

// Stores the textures added to a pool in auxiliary RAM and a smaller number of them in main-memory
// slots, where they can be drawn. Each ARTCProcess call starts at most one transfer, giving the
// slot of the lowest-priority texture held to a more important one that has none. A slot's
// iTexture and a texture's iSlot point at each other and change together, while uState tells
// whether the pixels have arrived. Swapping and the completion callback work on pool 0.
struct ARTCSlot_t {
  s32 iTexture;
  TMTexture_t* pTexture;
  std::atomic<u32> uState;
};
// iSlot is -1 without a slot. It is set when a transfer starts, so the slot's state must also be
// checked before the texture is used.
struct ARTCTex_t {
  s32 iPriority;
  s32 iSlot;
};
struct ARTCPool_t {
  u32 uEntrySize;
  u32 uMaxTextures;
  u32 uNumSlots;
  u32 uNumTextures;
  // Texture t lies at uAramAddr + t * uEntrySize: with entries of 0x8000 bytes, texture 3 starts
  // 0x18000 bytes in.
  u32 uAramAddr;
  void* pAramBlock;
  // Used in turn, so a restarted transfer is posted on a different record from the one it
  // replaces.
  ARQRequest aRequests[3];
  u32 uNextRequest;
  // Counts ARTCProcess calls made while the current transfer is pending.
  u32 uWait;
  TMClut_t** ppCluts;
  ARTCSlot_t* pSlots;
  ARTCTex_t* pTextures;
};

ARTCPool_t _ARTC_Pools[ARTC_MAX_POOLS];
s32 _ARTC_iNumPools = 0;
u32 _ARTC_uRestarts = 0;

ARTCPool_t* Pool(s32 id) { return id >= 0 && id < _ARTC_iNumPools ? &_ARTC_Pools[id] : nullptr; }
ARTCTex_t* Tex(ARTCPool_t* p, s32 t) { return p && t >= 0 && u32(t) < p->uNumTextures ? &p->pTextures[t] : nullptr; }

// The argument isn't needed to find the slot, because ARTCProcess has one transfer pending at a
// time. The exchange changes a slot only if it is still transferring, and a released pool is
// recognised by its null slot table.
void _ARTCAuxRamDownloadCompleted(uintptr_t) {
  ARTCPool_t& p = _ARTC_Pools[0];
  if (!p.pSlots) return;
  for (u32 s = 0; s < p.uNumSlots; ++s) {
    u32 expected = ARTC_SLOT_TRANSFERRING;
    if (p.pSlots[s].uState.compare_exchange_strong(expected, ARTC_SLOT_RESIDENT)) return;
  }
}

// Fetches the pixels of the slot's iTexture, which must be set beforehand as the source address is
// computed from it. The slot keeps the texture header of its first occupant and has just its
// pixels replaced, so the textures of a pool need the same dimensions and format.
void PostTransfer(ARTCPool_t& p, u32 slot) {
  ARTCSlot_t& s = p.pSlots[slot];
  void* dst = TMTextureGetRawTexData(s.pTexture, nullptr, nullptr, nullptr);
  // The transfer bypasses the processor cache, so stale lines have to be dropped or the old pixels
  // could be read, or written back over the new ones.
  DCInvalidateRange(dst, p.uEntrySize);
  ARQRequest* r = &p.aRequests[p.uNextRequest];
  p.uNextRequest = (p.uNextRequest + 1) % 3;
  *r = {};
  ARQPostRequest(r, ARTC_TRANSFER_OWNER, ARQ_TYPE_ARAM_TO_MRAM, ARQ_PRIORITY_LOW,
                 uintptr_t(p.uAramAddr + p.uEntrySize * u32(s.iTexture)), reinterpret_cast<uintptr_t>(dst),
                 p.uEntrySize, _ARTCAuxRamDownloadCompleted);
}

s32 TransferringSlot(const ARTCPool_t& p) {
  for (u32 s = 0; s < p.uNumSlots; ++s)
    if (p.pSlots[s].uState.load() == ARTC_SLOT_TRANSFERRING) return s32(s);
  return -1;
}

void _ARTCBlockForTransfers(ARTCPool_t& p) {
  // The wait is limited to two seconds so that a lost completion can't hang the release.
  const s64 start = OSGetTime();
  while (TransferringSlot(p) >= 0 && OSGetTime() - start < 2 * s64(OS_TIMER_CLOCK)) OSYieldThread();
  // A transfer that never ended must not write into freed memory.
  ARQRemoveOwnerRequest(ARTC_TRANSFER_OWNER);
}

}  // namespace

void ARTCInit() {}
void ARTCShutdown() {}

s32 ARTCCreatePool(u32 entrySize, u32 maxTextures, u32 residentSlots) {
  if (_ARTC_iNumPools >= s32(ARTC_MAX_POOLS) || entrySize == 0 || maxTextures == 0 || residentSlots == 0)
    return -1;
  // Slots beyond the number of textures could never be filled: 10 slots for 4 textures become 4.
  if (residentSlots > maxTextures) residentSlots = maxTextures;
  // Multiplied in 64 bits, as 0x10000 entries of 0x10000 bytes would wrap to 0 in 32 and pass the
  // limit below.
  const u64 bytes = u64(entrySize) * maxTextures;
  if (bytes > 0x7FFFFFFFu) return -1;
  void* block = MemHAllocMem(MEM_HEAP_AUXRAM, u32(bytes), MEM_FLAG_ALIGN32, 0);
  if (!block) return -1;
  ARTCPool_t& p = _ARTC_Pools[_ARTC_iNumPools];
  p.uEntrySize = entrySize;
  p.uMaxTextures = maxTextures;
  p.uNumSlots = residentSlots;
  p.uNumTextures = 0;
  p.pAramBlock = block;
  // The auxiliary heap's pointer is used as an auxiliary RAM address for transfers, not
  // dereferenced.
  p.uAramAddr = u32(reinterpret_cast<uintptr_t>(block));
  p.uNextRequest = 0;
  p.uWait = 0;
  p.ppCluts = static_cast<TMClut_t**>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(TMClut_t*) * maxTextures, 0, 0));
  p.pSlots = static_cast<ARTCSlot_t*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(ARTCSlot_t) * residentSlots, 0, 0));
  p.pTextures = static_cast<ARTCTex_t*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(ARTCTex_t) * maxTextures, 0, 0));
  if (!p.ppCluts || !p.pSlots || !p.pTextures) {
    MemFree(p.ppCluts);
    MemFree(p.pSlots);
    MemFree(p.pTextures);
    MemFree(block);
    p = {};
    return -1;
  }
  for (u32 i = 0; i < maxTextures; ++i) p.ppCluts[i] = nullptr, p.pTextures[i] = {0, -1};
  for (u32 s = 0; s < residentSlots; ++s) {
    // The block is raw memory, so each slot with its atomic has to be constructed before use.
    new (&p.pSlots[s]) ARTCSlot_t{};
    p.pSlots[s].iTexture = -1;
    p.pSlots[s].pTexture = nullptr;
    p.pSlots[s].uState = ARTC_SLOT_EMPTY;
  }
  // The old count is the new pool's id. Raising it last keeps Pool from finding a half-built pool.
  return _ARTC_iNumPools++;
}

// Returns the texture's index, or -1 if the pool is full or the pixels don't fit an entry. Indices
// are handed out in order and stay valid until the pool is released.
s32 ARTCAddTex(s32 pool, const TMTexture_t* tex, const TMClut_t* clut, s32 priority) {
  ARTCPool_t* p = Pool(pool);
  if (!p || !tex || p->uNumTextures >= p->uMaxTextures) return -1;
  u32 size = 0;
  const void* data = TMTextureGetRawTexData(tex, nullptr, nullptr, &size);
  if (!data || size == 0 || size > p->uEntrySize) return -1;
  const u32 i = p->uNumTextures++;
  AuxRamUpload(p->uAramAddr + p->uEntrySize * i, data, size);
  p->pTextures[i] = {priority, -1};
  // The first textures fill the slots directly: with 4 slots, textures 0 to 3 are drawable at
  // once, whatever their priority, and later ones wait for ARTCProcess.
  if (i < p->uNumSlots) {
    ARTCSlot_t& s = p->pSlots[i];
    s.pTexture = ARTCMakeCopyOfTexture(tex);
    if (s.pTexture) {
      s.iTexture = s32(i);
      s.uState = ARTC_SLOT_RESIDENT;
      p->pTextures[i].iSlot = s32(i);
    }
  }
  // Palettes aren't swapped; each stays in main memory, so a transfer concerns pixels alone.
  p->ppCluts[i] = ARTCMakeCopyOfClut(clut);
  return s32(i);
}

s32 ARTCGetTexPriority(s32 pool, s32 tex) {
  const ARTCTex_t* t = Tex(Pool(pool), tex);
  // An unknown texture gives 0, which can't be told from a real priority of 0.
  return t ? t->iPriority : 0;
}
void ARTCSetTexPriority(s32 pool, s32 tex, s32 priority) {
  if (ARTCTex_t* t = Tex(Pool(pool), tex)) t->iPriority = priority;
}
void ARTCResetPoolPriorities(s32 pool, s32 priority) {
  if (ARTCPool_t* p = Pool(pool))
    for (u32 i = 0; i < p->uNumTextures; ++i) p->pTextures[i].iPriority = priority;
}

// False while the texture has no slot or its pixels are still on their way, with the outputs given
// set to null. The texture returned belongs to the slot, and a later ARTCProcess may load other
// pixels into it, so ask again after each call.
bool ARTCGetTexAndClut(s32 pool, s32 tex, TMTexture_t** texOut, TMClut_t** clutOut) {
  if (texOut) *texOut = nullptr;
  if (clutOut) *clutOut = nullptr;
  ARTCPool_t* p = Pool(pool);
  const ARTCTex_t* t = Tex(p, tex);
  if (!t || t->iSlot < 0 || p->pSlots[t->iSlot].uState.load() != ARTC_SLOT_RESIDENT) return false;
  if (texOut) *texOut = p->pSlots[t->iSlot].pTexture;
  if (clutOut) *clutOut = p->ppCluts[tex];
  return true;
}

void ARTCProcess() {
  ARTCPool_t* p = Pool(0);
  if (!p) return;
  const s32 busy = TransferringSlot(*p);
  if (busy >= 0) {
    // While a transfer is pending no new swap is considered. Past the patience limit the request
    // is cancelled and posted again for the same slot.
    if (++p->uWait <= ARTC_TRANSFER_PATIENCE) return;
    ARQRemoveOwnerRequest(ARTC_TRANSFER_OWNER);
    p->uWait = 0;
    ++_ARTC_uRestarts;
    PostTransfer(*p, u32(busy));
    return;
  }
  // Finds the lowest priority among textures with a slot and the highest among those without. On a
  // tie the lower index wins.
  s32 weakest = -1, strongest = -1;
  for (u32 i = 0; i < p->uNumTextures; ++i) {
    const ARTCTex_t& t = p->pTextures[i];
    if (t.iSlot >= 0) {
      if (weakest < 0 || t.iPriority < p->pTextures[weakest].iPriority) weakest = s32(i);
    } else if (strongest < 0 || t.iPriority > p->pTextures[strongest].iPriority) {
      strongest = s32(i);
    }
  }
  // The newcomer must be strictly more important, or equal priorities would swap back and forth.
  // With 5 and 2 held and 4 and 2 waiting, 4 replaces 2; then the weakest held is 4 against 2, and
  // swapping stops.
  if (weakest < 0 || strongest < 0 || p->pTextures[strongest].iPriority <= p->pTextures[weakest].iPriority) return;
  const s32 slot = p->pTextures[weakest].iSlot;
  p->pTextures[weakest].iSlot = -1;
  p->pTextures[strongest].iSlot = slot;
  p->pSlots[slot].iTexture = strongest;
  // The slot must be marked before the transfer is posted, since the callback looks for this state
  // and could otherwise find no slot to complete.
  p->pSlots[slot].uState = ARTC_SLOT_TRANSFERRING;
  p->uWait = 0;
  PostTransfer(*p, u32(slot));
}

// Release pools in reverse order of creation: the count drops by one, and Pool accepts ids below
// it.
void ARTCReleasePool(s32 pool) {
  ARTCPool_t* p = Pool(pool);
  if (!p) return;
  _ARTCBlockForTransfers(*p);
  for (u32 i = 0; i < p->uNumTextures; ++i) ARTCFreeCopiedClut(p->ppCluts[i]);
  for (u32 s = 0; s < p->uNumSlots; ++s) {
    ARTCFreeCopiedTexture(p->pSlots[s].pTexture);
    // Matches the placement construction in ARTCCreatePool, as MemFree runs no destructor.
    p->pSlots[s].~ARTCSlot_t();
  }
  MemFree(p->ppCluts);
  MemFree(p->pSlots);
  MemFree(p->pTextures);
  MemFree(p->pAramBlock);
  *p = {};
  --_ARTC_iNumPools;
}

// Makes an independent copy that owns its header and pixels, to be freed with
// ARTCFreeCopiedTexture. Null if either allocation fails.
TMTexture_t* ARTCMakeCopyOfTexture(const TMTexture_t* tex) {
  if (!tex) return nullptr;
  u32 w = 0, h = 0, size = 0;
  const void* data = TMTextureGetRawTexData(tex, &w, &h, &size);
  auto* copy = static_cast<TMTexture_t*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(TMTexture_t), 0, 0));
  void* bytes = size ? MemHAllocMem(MEM_HEAP_MAIN, size, MEM_FLAG_ALIGN32, 0) : nullptr;
  if (!copy || (size && !bytes)) {
    MemFree(copy);
    MemFree(bytes);
    return nullptr;
  }
  if (bytes && data) std::memcpy(bytes, data, size);
  *copy = {};
  TMTextureTexNew(copy, bytes, u16(w), u16(h), GXGetTexObjFmt(&tex->TexObj), tex->nMipmaps, size, nullptr);
  // The wrap modes aren't among the arguments of TMTextureTexNew, so they are carried over by
  // hand.
  copy->TexObj.wrapS = tex->TexObj.wrapS;
  copy->TexObj.wrapT = tex->TexObj.wrapT;
  return copy;
}

TMClut_t* ARTCMakeCopyOfClut(const TMClut_t* clut) {
  if (!clut) return nullptr;
  u32 size = 0;
  const void* data = TMTextureGetRawPalData(clut, &size);
  auto* copy = static_cast<TMClut_t*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(TMClut_t), 0, 0));
  void* bytes = size ? MemHAllocMem(MEM_HEAP_MAIN, size, MEM_FLAG_ALIGN32, 0) : nullptr;
  if (!copy || (size && !bytes)) {
    MemFree(copy);
    MemFree(bytes);
    return nullptr;
  }
  if (bytes && data) std::memcpy(bytes, data, size);
  // A 16-bit palette records its entry count; for the other kind it follows from four bytes per
  // entry, so 1024 bytes make 256 entries.
  if (clut->Type == TMCLUTTYPE_CLUT16)
    TMTextureClutNew(copy, bytes, clut->Clut16Obj.format, clut->Clut16Obj.numEntries, size);
  else
    TMTextureClutNew(copy, bytes, 8, size / 4, size);
  return copy;
}

void ARTCFreeCopiedTexture(TMTexture_t* tex) {
  if (!tex) return;
  // The pixel address is read from the header, so the pixels must be freed first.
  MemFree(TMTextureGetRawTexData(tex, nullptr, nullptr, nullptr));
  MemFree(tex);
}
void ARTCFreeCopiedClut(TMClut_t* clut) {
  if (!clut) return;
  MemFree(TMTextureGetRawPalData(clut, nullptr));
  MemFree(clut);
}

s32 ARTCGetNumPools() { return _ARTC_iNumPools; }
u32 ARTCGetSlotState(s32 pool, s32 slot) {
  const ARTCPool_t* p = Pool(pool);
  return p && slot >= 0 && u32(slot) < p->uNumSlots ? p->pSlots[slot].uState.load() : 0;
}
s32 ARTCGetSlotTexture(s32 pool, s32 slot) {
  const ARTCPool_t* p = Pool(pool);
  return p && slot >= 0 && u32(slot) < p->uNumSlots ? p->pSlots[slot].iTexture : -1;
}
// The total since the program started; releasing a pool doesn't reset it.
u32 ARTCGetRestarts() { return _ARTC_uRestarts; }
