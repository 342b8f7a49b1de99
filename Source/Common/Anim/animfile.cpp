// Animation files, big files and the slot table.
#include <atomic>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "Source/Common/Anim/anim.h"
#include "Source/Common/Anim/anim_local.h"
#include "Source/Common/Anim/animreloc.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/animsequencer/animsequencer.h"
#include "Source/Common/system/sys.h"

namespace {
// These four belong to AnimInit, while the slot state below belongs to AnimFileStart; each pair of
// calls starts and ends on its own. AnimInit clears the relocate hook and puts the default
// big-file processor back, so custom functions have to be installed after it.
u8 g_bActive;
u32 g_eSeqVersion;
AnimFileRelocateFuncT g_pRelocHook;
AnimFileBigFileFuncT g_pBigFileFunc;

// A copy of the caller's setup. Its three counts divide the table in a fixed order: resident,
// dynamic, virtual. With 4 resident, 2 dynamic and 10 virtual slots, 0-3 are resident, 4-5 dynamic
// and 6-15 virtual.
AnimFileSetup_t g_Setup;
u8 g_bStarted;
AnimFileBufferInfo_t* g_pSlots;
u8* g_pUserData;  // 8 bytes per slot, for the game
u8* g_pOwnBuffer;  // per dynamic slot: 1 when the module allocated it
u32 g_uNumSlots;

// AnimFileStop leaves this in g_Setup.ResFile. It is not null, so a null test on ResFile does not
// tell that the table is stopped; g_bStarted does.
constexpr u32 kInvalidRes = 0xFEFEFEFE;
// Limits how many matching files one state query takes in, not how many slots it looks at.
constexpr u32 kMaxListSlots = 32;

// Both accessors use the default sequentially consistent order: a thread that reads LOADED also
// sees the slot fields written before that store. Writers therefore set the status last.
u8 Status(const AnimFileBufferInfo_t& s) { return std::atomic_ref<u8>(const_cast<u8&>(s.BufStatus)).load(); }
void SetStatus(AnimFileBufferInfo_t& s, u8 v) { std::atomic_ref<u8>(s.BufStatus).store(v); }

u32 FirstDynamic() { return g_Setup.NumResident; }
u32 FirstVirtual() { return u32(g_Setup.NumResident) + g_Setup.NumDynamic; }

// A container is left out because its pFile points at a big-file head, not at an AnimFileFormat_t.
// The files inside it are reached through their own virtual slots.
AnimFileFormat_t* FileOf(u32 slot) {
  if (slot >= g_uNumSlots) return nullptr;
  const AnimFileBufferInfo_t& s = g_pSlots[slot];
  if (Status(s) != ANIMFILE_STATUS_LOADED || s.ObjectType == ANIMFILE_OBJTYPE_BIGFILE) return nullptr;
  return static_cast<AnimFileFormat_t*>(s.pFile);
}

// Leaves pFile, Size and ResIndex alone: a dynamic slot keeps its buffer and capacity from one
// file to the next. The status goes last, so whoever sees UNUSED also sees the type and container
// cleared.
void ResetSlot(AnimFileBufferInfo_t& s) {
  s.ObjectType = ANIMFILE_NONE16;
  s.BigFileIndex = ANIMFILE_NONE16;
  SetStatus(s, ANIMFILE_STATUS_UNUSED);
}

// Ends on success and on failure alike, since AsyncDone moves the slot to LOADED or back to
// UNUSED. Callers must therefore look at the status again afterwards.
void WaitWhileLoading(AnimFileBufferInfo_t& s) {
  while (Status(s) == ANIMFILE_STATUS_LOADING) SysReleaseTimeFunc();
}

void UnloadSlot(u32 slot) {
  AnimFileBufferInfo_t& s = g_pSlots[slot];
  if (Status(s) == ANIMFILE_STATUS_UNUSED) return;
  WaitWhileLoading(s);
  // The load just waited for may have failed, in which case AsyncDone has already reset the slot.
  if (Status(s) == ANIMFILE_STATUS_UNUSED) return;
  const bool fromBig = s.BigFileIndex != ANIMFILE_NONE16;
  // Only a resident slot holds a resource of its own. Dynamic data sits in a buffer that outlives
  // the file, and a virtual file is part of its container's memory, although it carries the
  // container's ResIndex.
  if (slot < FirstDynamic() && !fromBig && s.ResIndex != 0xFFFFFFFFu && g_Setup.ResFile)
    ResUnLoad(g_Setup.ResFile, s.ResIndex);
  if (slot >= FirstVirtual()) {
    s.pFile = nullptr;
    s.Size = 0;
  }
  // Files placed from this container point into its memory, so their virtual slots have to go with
  // it; left behind, they would name memory that is released or overwritten by the next load.
  if (s.ObjectType == ANIMFILE_OBJTYPE_BIGFILE)
    for (u32 v = FirstVirtual(); v < g_uNumSlots; ++v)
      if (Status(g_pSlots[v]) != ANIMFILE_STATUS_UNUSED && g_pSlots[v].BigFileIndex == slot) UnloadSlot(v);
  ResetSlot(s);
}

u32 FreeVirtualSlot() {
  for (u32 v = FirstVirtual(); v < g_uNumSlots; ++v)
    if (Status(g_pSlots[v]) == ANIMFILE_STATUS_UNUSED) return v;
  return ANIMFILE_NONE16;
}

// Relocates a virtual file and places it; false when refused or no slot.
bool PlaceVirtual(u32 container, AnimFileFormat_t* f, u32 size, u32 id, u16 objType) {
  // The slot is found before relocating, so a file that gets no slot keeps its records in stored
  // order.
  const u32 v = FreeVirtualSlot();
  if (v == ANIMFILE_NONE16) return false;  // no free virtual slot: the file is left out
  if (AnimFileRelocate(f, size) != 0) return false;
  AnimFileBufferInfo_t& s = g_pSlots[v];
  s.ResIndex = g_pSlots[container].ResIndex;
  s.Size = size;
  s.FileID = id;
  s.pFile = f;
  s.BigFileIndex = u16(container);
  s.ObjectType = objType;
  s.pFrameCache = nullptr;
  // Can only be set here: before relocation FileFormat is still big-endian and the host-order flag
  // would land in the wrong byte.
  f->FileFormat |= ANIMFILE_FMT_FROMBIGFILE;
  SetStatus(s, ANIMFILE_STATUS_LOADED);
  return true;
}

// Copies the stored record at Off of a Size-byte big file into host order;
// false when it does not lie wholly inside. Big-file records are all words.
template <class T>
bool LoadRecord(const u8* base, u32 size, u64 off, T* out) {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0);
  // The first test keeps size - off from wrapping. For a 16-byte record in a 100-byte file, offset
  // 84 passes (16 left) and offset 88 fails (12 left).
  if (off > size || sizeof(T) > size - off) return false;
  u32 w[sizeof(T) / 4];
  for (u32 i = 0; i < sizeof(T) / 4; ++i) w[i] = plat::be32(base + off + i * 4);
  std::memcpy(out, w, sizeof(T));
  return true;
}

// Sets flags and model number in the stored (big-endian) header of a file
// inside a big file, before it is relocated.
void PrepareStored(u8* file, u32 modelId, u16 setFlags) {
  // Written big-endian because relocation swaps the whole header afterwards. The model number
  // keeps its low 16 bits (0x00010023 becomes 0x0023), and the new flags are added to those
  // already stored.
  u8* fmt = file + offsetof(AnimFileFormat_t, FileFormat);
  plat::put_be16(file + offsetof(AnimFileFormat_t, ModelNum), u16(modelId));
  plat::put_be16(fmt, u16(plat::be16(fmt) | setFlags));
}
bool StoredRelocated(const u8* file) {
  return plat::be16(file + offsetof(AnimFileFormat_t, FileFormat)) & ANIMFILE_FMT_RELOCATED;
}
u16 StoredModelNum(const u8* file) { return plat::be16(file + offsetof(AnimFileFormat_t, ModelNum)); }

void BigFileNew(u32 slot, u8* base, u32 size, const void* pSequence) {
  u32 at = 0;
  // Only this version has a camera block in front: a word with its byte count, the data from
  // offset 4, then the container on the next multiple of 4. Other versions that reach this
  // function have the container at offset 0.
  if (g_eSeqVersion == ANIMFILE_SEQVERSION_2) {
    // The sequence's cameras come first, then the container.
    u32 uCameraDataSize;
    if (!LoadRecord(base, size, 0, &uCameraDataSize)) return;
    // Added in 64 bits, so a count near 0xFFFFFFFF cannot wrap to a small sum and pass.
    if (u64(uCameraDataSize) + 4 > size) return;
    AnimSeqncrAttachCameras(static_cast<const SeqncrSequence_t*>(pSequence), base, size, 4, uCameraDataSize);
    // Rounds up to a word: 10 bytes of camera data end at 14, so the container head is read at 16.
    at = (4 + uCameraDataSize + 3) & ~3u;
  }
  AnimBigFileNewFormat_t head;
  if (!LoadRecord(base, size, at, &head)) return;
  const u32 n = head.NumFiles;
  const u32 entries = at + sizeof head;
  constexpr u32 kEntry = 2 * sizeof(AnimFileNewHeader_t);
  // The head was read at this place, so entries is at most size and the subtraction cannot wrap.
  // Each entry takes 32 bytes (two 16-byte headers); once this passes, n * kEntry also fits in 32
  // bits below.
  if (u64(n) * kEntry > size - entries) return;
  // Zero for resident containers and 1 for dynamic ones, so files from a resident container are
  // the ones marked KEEPCACHE.
  const bool keep = g_pSlots[slot].bInvalidateCache == 0;
  // Files placed so far: a file overlapping one of them (or the entry table)
  // is left out, so no relocation writes into another's records.
  std::vector<std::pair<u32, u32>> placed = {{0, at}, {at, sizeof head + n * kEntry}};
  for (u32 i = 0; i < n; ++i) {
    for (u32 h = 0; h < 2; ++h) {
      AnimFileNewHeader_t hdr;
      if (!LoadRecord(base, size, entries + u64(i) * kEntry + h * sizeof hdr, &hdr)) return;
      const u32 fsize = hdr.Size;
      if (fsize == 0) continue;
      const u32 off = hdr.pAnimFile;
      // A bad entry is skipped and the walk goes on, because entries are found by index and do not
      // depend on one another. The file must at least hold the 32-byte header that is patched
      // next.
      if (u64(off) + fsize > size || off % 4 || fsize < sizeof(AnimFileFormat_t)) continue;
      bool overlaps = false;
      // Ranges are half-open: a file starting at 48 does not clash with one that ends at 48. When
      // there is no camera block the first range is empty and matches nothing.
      for (const auto& r : placed) overlaps = overlaps || (off < u64(r.first) + r.second && r.first < u64(off) + fsize);
      if (overlaps) continue;
      // Recorded before the remaining checks, so even a file refused below keeps its range and a
      // later entry cannot claim the same bytes.
      placed.push_back({off, fsize});
      u8* file = base + off;
      if (StoredRelocated(file)) continue;  // shared or marked: refused
      u16 flags = keep ? ANIMFILE_FMT_KEEPCACHE : 0;
      // Both the position in the entry and the tag must agree for the flag to be set; the object
      // type below depends on the position alone.
      if (h == 0 && hdr.uIFF == ANIM_IFF_BFCM) flags |= ANIMFILE_FMT_CHARMOTION;
      if (h == 1 && hdr.uIFF == ANIM_IFF_BFFM) flags |= ANIMFILE_FMT_FACIAL;
      PrepareStored(file, hdr.ModelID, flags);
      const u16 model = StoredModelNum(file);
      // Both files of an entry share the FileID i and are told apart by object type: model 0x0012
      // gives 0x4012 for the first and 0x0012 for the second. A refusal leaves out just this file.
      PlaceVirtual(slot, reinterpret_cast<AnimFileFormat_t*>(file), fsize, i,
                   u16(h == 0 ? (model | ANIMFILE_OBJTYPE_CHARMOTION) : model));
    }
  }
}

// Here each record's place follows from the size of the one before it, so a size that does not fit
// ends the walk instead of skipping one entry.
void BigFileOld(u32 slot, u8* base, u32 size) {
  AnimBigFileFormat_t head;
  if (!LoadRecord(base, size, 0, &head)) return;
  u32 at = sizeof head;
  for (u32 i = 0; i < head.NumFiles; ++i) {
    AnimFileHeader_t rec;
    if (!LoadRecord(base, size, at, &rec)) return;
    const u32 fsize = rec.Size;
    const u32 off = at + sizeof rec;
    if (u64(off) + fsize > size || fsize < sizeof(AnimFileFormat_t)) return;
    u8* file = base + off;
    // A misaligned or already marked file is not placed, but the walk still steps over it to the
    // next record.
    if (off % 4 == 0 && !StoredRelocated(file)) {
      PrepareStored(file, rec.ModelID, 0);
      PlaceVirtual(slot, reinterpret_cast<AnimFileFormat_t*>(file), fsize, i,
                   u16(StoredModelNum(file) | ANIMFILE_OBJTYPE_CHARMOTION));
    }
    // No rounding: a first file at 24 with 100 bytes puts the next record at 124. With 102 bytes
    // the next record is at 126 and its file at 134, which fails the alignment test above.
    at = off + fsize;
  }
}

// Makes a loaded buffer the slot's file: a big file goes to the processor,
// anything else is relocated. False when the file is refused.
bool ProcessLoaded(u32 slot, void* pFile, u32 size, const void* pSeq) {
  // The sequence pointer decides what the buffer is: non-null means a big file, null a single
  // animation file. A big file counts as accepted even if the processor places none of its files,
  // and with no processor set its slot simply has no virtual files.
  AnimFileBufferInfo_t& s = g_pSlots[slot];
  s.pFile = pFile;
  if (pSeq) {
    s.ObjectType = ANIMFILE_OBJTYPE_BIGFILE;
    s.BigFileIndex = ANIMFILE_NONE16;
    if (g_pBigFileFunc) g_pBigFileFunc(slot, pFile, size, pSeq);
    return true;
  }
  auto* f = static_cast<AnimFileFormat_t*>(pFile);
  if (AnimFileRelocate(f, size) != 0) return false;
  // Read after relocation, when ModelNum is in host order.
  s.ObjectType = f->ModelNum;
  // The flag follows the slot's own cache pointer, whatever the stored file said.
  if (s.pFrameCache) f->FileFormat |= ANIMFILE_FMT_FRAMECACHE;
  else f->FileFormat &= u16(~ANIMFILE_FMT_FRAMECACHE);
  return true;
}

// Handed to the resource system as the user pointer, so it must stay in place until the completion
// runs. One per dynamic slot is enough because a new load first waits for the old one. The
// caller's sequence has to live as long.
struct AsyncCtx {
  u32 slot;
  const void* pSeq;
};
AsyncCtx* g_pAsync;  // one per dynamic slot

// Completion of AnimFileLoadSeqDynamicAsync. Every path ends by writing the status, which is what
// waiting code watches; after that store the slot may be reused, so nothing may touch it later.
void AsyncDone(ResFileT*, u32, void* pBuffer, u32 Error, void* pUser) {
  auto* c = static_cast<AsyncCtx*>(pUser);
  AnimFileBufferInfo_t& s = g_pSlots[c->slot];
  if (Error || !pBuffer) {
    ResetSlot(s);
    return;
  }
  const u32 size = g_Setup.ResFile ? ResGetSize(g_Setup.ResFile, s.ResIndex) : 0;
  // For a dynamic slot s.Size is the capacity of its buffer, not the size of the file in it.
  if (size > s.Size || !ProcessLoaded(c->slot, pBuffer, size, c->pSeq)) {
    ResetSlot(s);
    return;
  }
  SetStatus(s, ANIMFILE_STATUS_LOADED);
}

bool DynSlotOk(u32 dyn) { return g_bStarted && dyn < g_Setup.NumDynamic; }
}  // namespace

// ---- module --------------------------------------------------------------------
u32 AnimInit(u32 eSeqVersion) {
  // A repeated call reports ANIMACTIVE but still takes the new version and resets the hooks.
  const u32 err = g_bActive ? u32(ANIM_ERROR_ANIMACTIVE) : 0u;
  AnimSeqResetContexts();
  g_pRelocHook = nullptr;
  g_eSeqVersion = eSeqVersion;
  g_pBigFileFunc = AnimFileRelocateBigFile;
  g_bActive = 1;
  return SysSetLastErrorFunc(err);
}
// Leaves the slot table as it is; AnimFileStop releases that.
u32 AnimShutdown() {
  if (!g_bActive) return SysSetLastErrorFunc(ANIM_ERROR_ANIMINACTIVE);
  AnimSetUserOpcodeCallbacks(nullptr, nullptr);
  g_bActive = 0;
  return SysSetLastErrorFunc(0);
}
u32 AnimGetSeqVersion() { return g_eSeqVersion; }
void AnimFileSetCustomRelocateFunc(AnimFileRelocateFuncT Func) { g_pRelocHook = Func; }
void AnimFileSetRelocateBigFileFunc(AnimFileBigFileFuncT Func) { g_pBigFileFunc = Func; }

// ---- relocation ------------------------------------------------------------------
namespace {
// Only the two header fields are turned to host order; the plug-in's parameters after them stay as
// stored. Null and failed offsets are accepted, so callers can pass the result of Ptr straight in.
void RelocPlugin(AnimRelocatorC& r, u32 off) {
  if (off == AnimRelocatorC::kNull || off == AnimRelocatorC::kFail) return;
  r.Swap16(off);
  r.Swap16(off + 2);
}
// The whole 16-byte record: header, type and frames as halves, the weight swapped as one word,
// then the two transition animation numbers.
void RelocTransPlugin(AnimRelocatorC& r, u32 off) {
  if (off == AnimRelocatorC::kNull || off == AnimRelocatorC::kFail) return;
  for (u32 k : {0u, 2u, 4u, 6u}) r.Swap16(off + k);
  r.Swap32(off + 8);
  r.Swap16(off + 12);
  r.Swap16(off + 14);
}
bool Valid(u32 off) { return off != AnimRelocatorC::kNull && off != AnimRelocatorC::kFail; }
}  // namespace

namespace {
// The whole file's walk; a check-only relocator walks a relocated image the
// same way without writing.
bool RelocAnimFile(AnimRelocatorC& r, AnimFileFormat_t* f) {
  // Works in offsets from the file's start. Each count is swapped before it is read, and the room
  // for its records is checked before they are walked, so a bad count stops the walk instead of
  // leading it outside the file. The order is header, frame tables, states with their lists and
  // transitions, then animations.
  u8* b = reinterpret_cast<u8*>(f);
  r.SetFloor(sizeof(AnimFileFormat_t));  // the header's flags change after relocation
  for (u32 k : {0u, 2u, 4u, 6u}) r.Swap16(k);
  const u16 fmt = f->FileFormat;
  const u32 nFrames = f->NumFrames;
  const u32 states = r.Ptr(8, 4, 4, true);
  const u32 anims = r.Ptr(12, 4, 4, true);
  const u32 frames = r.Ptr(16, u64(nFrames) * 4, 4, true);
  r.Keep(20, 4);
  // Header words 24 and 28 are pointers only with this flag. Without it they are cleared, so their
  // stored values cannot be followed as addresses.
  if (fmt & ANIMFILE_FMT_STATEGROUPS) {
    const u32 cnt = r.Ptr(24, 4, 4, true);
    u32 nGroups = 0;
    if (Valid(cnt)) {
      r.Swap32(cnt);
      nGroups = r.U32(cnt);
    }
    // Each group is 12 bytes: frame count, frame list, compress info. The group records are
    // converted only for PERSTATE files; otherwise just the table's own pointer is.
    const u32 groups = r.Ptr(28, u64(nGroups) * 12, 4, true);
    if ((fmt & ANIMFILE_FMT_PERSTATE) && Valid(groups)) {
      for (u32 g = 0; g < nGroups && r.Ok(); ++g) {
        const u32 rec = groups + g * 12;
        r.Swap32(rec);
        const u32 n = r.U32(rec);
        const u32 list = r.Ptr(rec + 4, u64(n) * 4, 4, true);
        r.Keep(rec + 8, 4);
        if (Valid(list))
          for (u32 e = 0; e < n && r.Ok(); ++e) r.Ptr(list + e * 4, 1, 1, true);
      }
    }
  } else {
    r.Clear(24);
    r.Clear(28);
  }
  if (Valid(frames))
    for (u32 e = 0; e < nFrames && r.Ok(); ++e) {
      // In a per-state file frames are found through the groups, so the entries of the global
      // table are cleared rather than checked.
      if (fmt & ANIMFILE_FMT_PERSTATE) r.Clear(frames + e * 4);
      else r.Ptr(frames + e * 4, 1, 1, true);
    }
  if (Valid(states)) {
    r.Swap32(states);
    const u32 n = r.U32(states);
    // The product needs 64 bits: 0x10000000 states of 16 bytes would come out as 0 in 32 bits and
    // pass.
    if (!r.Has(states + 4, u64(n) * 16)) r.Fail();
    for (u32 i = 0; i < n && r.Ok(); ++i) {
      const u32 rec = states + 4 + i * 16;
      r.Swap16(rec);
      r.Swap16(rec + 2);
      const u32 al = r.Ptr(rec + 4, 4, 4, true);
      if (Valid(al)) {
        const bool fresh = r.Swap16(al);
        r.Swap16(al + 2);
        // Without state groups the count is stored as the second half, and this exchange moves it
        // to where NumAnimsInState is read: (0, 3) becomes (3, 0). It must happen once per list.
        // Several states may share one, and a second exchange would undo the first, hence the
        // fresh test; a relocated image being checked already has it done.
        if (fresh && !(fmt & ANIMFILE_FMT_STATEGROUPS) && !r.CheckOnly()) {
          const u16 a = r.U16(al), c = r.U16(al + 2);
          std::memcpy(b + al, &c, 2);
          std::memcpy(b + al + 2, &a, 2);
        }
        const u32 na = r.U16(al);
        if (!r.Has(al + 4, u64(na) * 8)) r.Fail();
        for (u32 k = 0; k < na && r.Ok(); ++k) {
          const u32 e = al + 4 + k * 8;
          r.Swap16(e);
          r.Swap16(e + 2);
          RelocPlugin(r, r.Ptr(e + 4, 4, 2, true));
        }
      }
      RelocPlugin(r, r.Ptr(rec + 8, 4, 2, true));
      const u32 tl = r.Ptr(rec + 12, 4, 4, true);
      if (Valid(tl)) {
        r.Swap32(tl);
        const u32 nt = r.U32(tl);
        if (!r.Has(tl + 4, u64(nt) * 16)) r.Fail();
        for (u32 k = 0; k < nt && r.Ok(); ++k) {
          const u32 t = tl + 4 + k * 16;
          for (u32 o = 0; o < 12; o += 2) r.Swap16(t + o);
          RelocTransPlugin(r, r.Ptr(t + 12, 16, 4, true));
        }
      }
    }
  }
  if (Valid(anims)) {
    r.Swap32(anims);
    const u32 n = r.U32(anims);
    if (!r.Has(anims + 4, u64(n) * 4)) r.Fail();
    for (u32 i = 0; i < n && r.Ok(); ++i) {
      // Unlike the other pointers this one may not be null: each entry up to NumAnims must lead to
      // an animation, as AnimFileGetAnimation checks only the index.
      const u32 a = r.Ptr(anims + 4 + i * 4, 4, 2, false);
      // An entry already taken as another record's nullable pointer can read
      // null here; stopping would leave the entries after it unrelocated.
      if (!Valid(a)) {
        r.Fail();
        break;
      }
      // The header is four single bytes, so it needs no swap. Low byte 0x2C and high byte 0x01
      // give 300 words, and with the header the animation takes 604 bytes.
      const u32 words = u32(b[a + 1]) | (u32(b[a + 3]) << 8);
      if (!r.Has(a, 4 + u64(words) * 2)) r.Fail();
      else r.Keep(a, 4 + words * 2u);  // the stream stays as stored
    }
  }
  return r.Ok();
}
}  // namespace

u32 AnimFileRelocate(AnimFileFormat_t* f, u32 Size) {
  if (!f || Size < sizeof(AnimFileFormat_t) || reinterpret_cast<uintptr_t>(f) % 4)
    return SysSetLastErrorFunc(ANIM_ERROR_BADFILE);
  // Marked relocated in host order: taken as it is only when every pointer
  // passes the relocation's own checks, else refused (never relocated twice).
  if (f->FileFormat & ANIMFILE_FMT_RELOCATED) {
    AnimRelocatorC check(f, Size, AnimRelocatorC::kCheckOnly);
    return RelocAnimFile(check, f) ? 0 : SysSetLastErrorFunc(ANIM_ERROR_BADFILE);
  }
  // The same mark looked for in stored order: a file that claims to be relocated while its header
  // is still big-endian is refused.
  if (plat::be16(reinterpret_cast<const u8*>(f) + 6) & ANIMFILE_FMT_RELOCATED)
    return SysSetLastErrorFunc(ANIM_ERROR_BADFILE);
  AnimRelocatorC r(f, Size);
  if (!RelocAnimFile(r, f)) return SysSetLastErrorFunc(ANIM_ERROR_BADFILE);
  // The owner's step sees host-order records and 32-bit addresses. The mark is added only after
  // both steps succeed.
  if (g_pRelocHook && g_pRelocHook(f, Size) != 0) return SysSetLastErrorFunc(ANIM_ERROR_BADFILE);
  f->FileFormat |= ANIMFILE_FMT_RELOCATED;
  return 0;
}

void AnimFileRelocateBigFile(u32 Slot, void* pBigFile, u32 Size, const void* pSequence) {
  if (!g_pSlots || Slot >= g_uNumSlots || !pBigFile) return;
  // Set before any check of the contents, so the slot counts as a container even when nothing can
  // be placed from it.
  g_pSlots[Slot].ObjectType = ANIMFILE_OBJTYPE_BIGFILE;
  g_pSlots[Slot].BigFileIndex = ANIMFILE_NONE16;
  // Files inside are aligned relative to the start of the container, which helps only if the start
  // itself is aligned.
  if (reinterpret_cast<uintptr_t>(pBigFile) % 4) return;
  if (g_eSeqVersion == ANIMFILE_SEQVERSION_1) BigFileOld(Slot, static_cast<u8*>(pBigFile), Size);
  else BigFileNew(Slot, static_cast<u8*>(pBigFile), Size, pSequence);
}

// ---- slots ---------------------------------------------------------------------
u32 AnimFileStart(const AnimFileSetup_t* p) {
  if (!p) return SysSetLastErrorFunc(ANIM_ERROR_ANIMINACTIVE);
  if (g_bStarted) AnimFileStop();
  // The pDynBuffers array is read only during this call. Buffers passed through it with bit 15 set
  // stay in use until AnimFileStop.
  g_Setup = *p;
  g_uNumSlots = u32(p->NumResident) + p->NumDynamic + p->NumVirtual;
  const u32 n = g_uNumSlots ? g_uNumSlots : 1;
  g_pSlots = static_cast<AnimFileBufferInfo_t*>(MemHAllocMem(p->MemoryHeap, n * sizeof(AnimFileBufferInfo_t), 0, 0));
  g_pUserData = static_cast<u8*>(MemHAllocMem(p->MemoryHeap, n * 8, 0, 0));
  g_pOwnBuffer = static_cast<u8*>(MemHAllocMem(p->MemoryHeap, (p->NumDynamic ? p->NumDynamic : 1u), 0, 0));
  g_pAsync = static_cast<AsyncCtx*>(MemHAllocMem(p->MemoryHeap, (p->NumDynamic ? p->NumDynamic : 1u) * sizeof(AsyncCtx), 0, 0));
  if (!g_pSlots || !g_pUserData || !g_pOwnBuffer || !g_pAsync) {
    // Taken before the frees below, so that they cannot replace the error of the failed
    // allocation.
    const u32 err = SysGetLastError();
    if (g_pSlots) MemFree(g_pSlots);
    if (g_pUserData) MemFree(g_pUserData);
    if (g_pOwnBuffer) MemFree(g_pOwnBuffer);
    if (g_pAsync) MemFree(g_pAsync);
    g_pAsync = nullptr;
    g_pSlots = nullptr;
    g_pUserData = g_pOwnBuffer = nullptr;
    g_uNumSlots = 0;
    return err ? err : SysSetLastErrorFunc(ANIM_ERROR_ANIMINACTIVE);
  }
  std::memset(g_pSlots, 0, n * sizeof(AnimFileBufferInfo_t));
  std::memset(g_pUserData, 0, n * 8);
  std::memset(g_pOwnBuffer, 0, p->NumDynamic ? p->NumDynamic : 1u);
  // The zeroed records already read as unused; this adds the 0xFFFF marks, since 0 would be a
  // valid object type and a valid container slot.
  for (u32 i = 0; i < g_uNumSlots; ++i) ResetSlot(g_pSlots[i]);
  for (u32 d = 0; d < p->NumDynamic; ++d) {
    AnimFileBufferInfo_t& s = g_pSlots[FirstDynamic() + d];
    const AnimFileDynBufferDef_t& def = p->pDynBuffers[d];
    s.Flags = def.Flags;
    s.Size = def.ByteSize;
    if (def.Flags & 0x8000) {
      s.pFile = def.pBuffer;
    } else {
      s.pFile = MemHAllocMem(p->MemoryHeap, def.ByteSize ? def.ByteSize : 1, MEM_FLAG_ALIGN32, 0);
      g_pOwnBuffer[d] = s.pFile != nullptr;
      // Does not fail the start: the slot stays without a buffer, and later loads into it answer
      // NOTLOADED.
      if (!s.pFile) s.Size = 0;
    }
  }
  g_bStarted = 1;
  return SysSetLastErrorFunc(0);
}

u32 AnimFileStop() {
  if (!g_bStarted) return SysSetLastErrorFunc(ANIM_ERROR_ANIMINACTIVE);
  ResSync(0);
  // Waits for slots still loading, so no completion writes to a record or buffer after it is freed
  // below.
  for (u32 i = 0; i < g_uNumSlots; ++i) UnloadSlot(i);
  // Unloading left the buffer pointers of dynamic slots in place, which this relies on. Buffers
  // that belong to the caller are not freed.
  for (u32 d = 0; d < g_Setup.NumDynamic; ++d)
    if (g_pOwnBuffer[d]) MemFree(g_pSlots[FirstDynamic() + d].pFile);
  MemFree(g_pSlots);
  MemFree(g_pUserData);
  MemFree(g_pOwnBuffer);
  MemFree(g_pAsync);
  g_pAsync = nullptr;
  g_pSlots = nullptr;
  g_pUserData = g_pOwnBuffer = nullptr;
  g_uNumSlots = 0;
  g_Setup.ResFile = reinterpret_cast<ResFileT*>(uintptr_t(kInvalidRes));
  g_bStarted = 0;
  return SysSetLastErrorFunc(0);
}

u32 AnimFileLoadSeqResident(u32 ResIndex, void* pFrameCache, const void* pSequencer) {
  if (!g_bStarted) return SysSetLastErrorFunc(ANIM_ERROR_ANIMINACTIVE);
  // Takes the first free resident slot without looking for the same resource: loading it twice
  // uses two slots, and AnimFileUnloadFile has to be called for each.
  u32 slot = 0;
  while (slot < FirstDynamic() && Status(g_pSlots[slot]) != ANIMFILE_STATUS_UNUSED) ++slot;
  if (slot >= FirstDynamic()) return SysSetLastErrorFunc(ANIM_ERROR_NORESSLOT);
  AnimFileBufferInfo_t& s = g_pSlots[slot];
  SetStatus(s, ANIMFILE_STATUS_LOADED);
  s.ResIndex = ResIndex;
  s.pFrameCache = pFrameCache;
  s.bInvalidateCache = 0;
  void* p = ResLoad(g_Setup.ResFile, ResIndex, g_Setup.MemoryHeap);
  const u32 err = SysGetLastError();
  if (!p) {
    // A failed load gives the slot back.
    ResetSlot(s);
    s.pFile = nullptr;
    return err ? err : SysSetLastErrorFunc(ANIM_ERROR_NOTLOADED);
  }
  const u32 size = ResGetSize(g_Setup.ResFile, ResIndex);
  s.Size = size;
  if (!ProcessLoaded(slot, p, size, pSequencer)) {
    ResUnLoad(g_Setup.ResFile, ResIndex);
    ResetSlot(s);
    s.pFile = nullptr;
    return SysSetLastErrorFunc(ANIM_ERROR_BADFILE);
  }
  return SysSetLastErrorFunc(0);
}
u32 AnimFileLoadResident(u32 ResIndex, void* pFrameCache) {
  return AnimFileLoadSeqResident(ResIndex, pFrameCache, nullptr);
}

u32 AnimFileLoadSeqDynamicAsync(u32 DynSlot, u32 ResIndex, const void* pSeq) {
  if (!DynSlotOk(DynSlot)) return SysSetLastErrorFunc(ANIM_ERROR_ANIMINACTIVE);
  const u32 slot = FirstDynamic() + DynSlot;
  AnimFileBufferInfo_t& s = g_pSlots[slot];
  // The same resource already loaded or on its way counts as success and starts nothing; pSeq is
  // not compared. A slot filled by AnimFileCopySeqDynamic has ResIndex 0xFFFFFFFF instead of its
  // source.
  if (Status(s) != ANIMFILE_STATUS_UNUSED && s.ResIndex == ResIndex) return SysSetLastErrorFunc(0);
  WaitWhileLoading(s);
  UnloadSlot(slot);
  s.ResIndex = ResIndex;
  s.bInvalidateCache = 1;
  s.pFrameCache = nullptr;
  const u32 size = g_Setup.ResFile ? ResGetSize(g_Setup.ResFile, ResIndex) : 0;
  // Checked against the buffer's capacity, which stays as set at the start: a 64 KB buffer still
  // counts as 64 KB after holding a 10 KB file.
  if (!s.pFile || size == 0 || size > s.Size) {
    ResetSlot(s);
    return SysSetLastErrorFunc(ANIM_ERROR_NOTLOADED);
  }
  // The context and the LOADING status must both be in place before the request, as the completion
  // may run before the call returns. Set afterwards, LOADING could overwrite its final status and
  // leave waiters waiting for good.
  g_pAsync[DynSlot] = {slot, pSeq};
  SetStatus(s, ANIMFILE_STATUS_LOADING);
  if (!ResCopyAsyncToBuffer(g_Setup.ResFile, ResIndex, g_Setup.MemoryHeap, s.pFile, g_Setup.AsyncPriority,
                            AsyncDone, &g_pAsync[DynSlot])) {
    ResetSlot(s);
    return SysGetLastError() ? SysGetLastError() : SysSetLastErrorFunc(ANIM_ERROR_NOTLOADED);
  }
  return SysGetLastError();
}

u32 AnimFileCopySeqDynamic(u32 DynSlot, const void* pFile, u32 Size, const void* pSequence) {
  if (!DynSlotOk(DynSlot)) return SysSetLastErrorFunc(ANIM_ERROR_ANIMINACTIVE);
  const u32 slot = FirstDynamic() + DynSlot;
  AnimFileBufferInfo_t& s = g_pSlots[slot];
  WaitWhileLoading(s);
  UnloadSlot(slot);
  // Marks a slot with no resource behind it. UnloadSlot has already made it unused, so the early
  // return below leaves it empty.
  s.ResIndex = 0xFFFFFFFFu;
  s.bInvalidateCache = 1;
  s.pFrameCache = nullptr;
  if (!s.pFile || !pFile || Size > s.Size) return SysSetLastErrorFunc(ANIM_ERROR_NOTLOADED);
  std::memcpy(s.pFile, pFile, Size);
  if (!ProcessLoaded(slot, s.pFile, Size, pSequence)) {
    ResetSlot(s);
    return SysSetLastErrorFunc(ANIM_ERROR_BADFILE);
  }
  SetStatus(s, ANIMFILE_STATUS_LOADED);
  return SysSetLastErrorFunc(0);
}

u32 AnimFileUnloadFile(u32 ResIndex) {
  // Virtual slots are not searched: they carry their container's ResIndex and go when it does. A
  // slot still loading does not match and answers NOTLOADED.
  for (u32 i = 0; g_bStarted && i < FirstVirtual(); ++i)
    if (Status(g_pSlots[i]) == ANIMFILE_STATUS_LOADED && g_pSlots[i].ResIndex == ResIndex) {
      UnloadSlot(i);
      return SysSetLastErrorFunc(0);
    }
  return SysSetLastErrorFunc(ANIM_ERROR_NOTLOADED);
}
u32 AnimFileUnloadSlotDynamic(u32 uDynSlot) {
  if (!DynSlotOk(uDynSlot)) return SysSetLastErrorFunc(ANIM_ERROR_ANIMINACTIVE);
  UnloadSlot(FirstDynamic() + uDynSlot);
  return SysSetLastErrorFunc(0);
}

u32 AnimFileGetResidentLoadStatus(u32 ResIndex) {
  for (u32 i = 0; g_bStarted && i < FirstDynamic(); ++i)
    if (Status(g_pSlots[i]) != ANIMFILE_STATUS_UNUSED && g_pSlots[i].ResIndex == ResIndex) return Status(g_pSlots[i]);
  return 0;
}
u32 AnimFileGetDynamicLoadStatus(u32 DynSlot) { return DynSlotOk(DynSlot) ? Status(g_pSlots[FirstDynamic() + DynSlot]) : 0; }
u32 AnimFileGetVirtualLoadStatus(u32 VirtSlot) {
  if (!g_bStarted || VirtSlot >= g_Setup.NumVirtual) return 0;
  return Status(g_pSlots[FirstVirtual() + VirtSlot]);
}

AnimFileFormat_t* AnimFileGetPtrFromSlot(u32 Slot) {
  if (!g_bStarted || Slot >= g_uNumSlots) return nullptr;
  const AnimFileBufferInfo_t& s = g_pSlots[Slot];
  if (s.ObjectType == ANIMFILE_OBJTYPE_BIGFILE || Status(s) != ANIMFILE_STATUS_LOADED) return nullptr;
  return static_cast<AnimFileFormat_t*>(s.pFile);
}
void* AnimFileGetFrameCacheFromSlot(u32 Slot) {
  return g_bStarted && Slot < g_uNumSlots ? g_pSlots[Slot].pFrameCache : nullptr;
}
u32 AnimFileGetSlotFromFileNum(u32 ObjType, u32 FileNum) {
  for (u32 i = 0; g_bStarted && i < g_uNumSlots; ++i) {
    const AnimFileFormat_t* f = FileOf(i);
    if (f && g_pSlots[i].ObjectType == ObjType && f->FileNum == FileNum) return i;
  }
  // None found is 0xFFFFFF here, not the 0xFFFF that the other slot searches return.
  return 0xFFFFFF;
}
u32 AnimFileGetVirtualSlotFromFileNum(u32 uObjType, u32 uFileNum, u32 uDynSlot) {
  if (!DynSlotOk(uDynSlot)) return ANIMFILE_NONE16;
  const u32 container = FirstDynamic() + uDynSlot;
  for (u32 v = FirstVirtual(); v < g_uNumSlots; ++v) {
    const AnimFileFormat_t* f = FileOf(v);
    // Limited to one container, so the same file number in another big file does not match.
    if (f && g_pSlots[v].BigFileIndex == container && g_pSlots[v].ObjectType == uObjType && f->FileNum == uFileNum)
      return v;
  }
  return ANIMFILE_NONE16;
}
u32 AnimFileGetTransitionStateFromObjType(u32 uObjType) {
  for (u32 i = 0; g_bStarted && i < g_uNumSlots; ++i) {
    const AnimFileFormat_t* f = FileOf(i);
    if (!f || g_pSlots[i].ObjectType != uObjType || !(f->FileFormat & ANIMFILE_FMT_STATEGROUPS)) continue;
    const AnimStateList_t* sl = f->pStateList;
    for (u32 k = 0; sl && k < sl->NumStates; ++k)
      if (sl->States[k].State & 0x4000) return sl->States[k].State;
    // The first matching file with state groups decides; later ones are not looked at. The state
    // is returned with its 0x4000 bit, for example 0x4003.
    return ANIMFILE_NONE16;
  }
  return ANIMFILE_NONE16;
}
const AnimFileBufferInfo_t* AnimFileGetSlotInfo(u32 Slot) {
  // Points into the live table, so it is valid only until AnimFileStop.
  return g_bStarted && Slot < g_uNumSlots ? &g_pSlots[Slot] : nullptr;
}
u32 AnimFileGetNumSlots() { return g_bStarted ? g_uNumSlots : 0; }

// ---- file queries ----------------------------------------------------------------
u32 AnimFileGetObjectType(const AnimFileFormat_t* f) { return f ? f->ModelNum : ANIMFILE_NONE16; }
u32 AnimFileGetFileNum(const AnimFileFormat_t* f) { return f ? f->FileNum : ANIMFILE_NONE16; }
AnimEmotAnimation_t* AnimFileGetAnimation(const AnimFileFormat_t* f, u32 AnimNum) {
  if (!f || !f->pAnimList || AnimNum >= f->pAnimList->NumAnims) return nullptr;
  return f->pAnimList->pAnims[AnimNum];
}
s32 AnimFileGetStateRef(const AnimFileFormat_t* f, u32 State) {
  const AnimStateList_t* sl = f ? f->pStateList.get() : nullptr;
  for (u32 k = 0; sl && k < sl->NumStates; ++k)
    if (sl->States[k].State == State) return s32(k);
  return -1;
}

void AnimFileGetStateAnimListByStateRef(const AnimFileFormat_t* f, u32 Slot, s32 StateRef,
                                        AnimFileStateAnimList_t* out) {
  // Appends to the list, so NumAnims and MaxAnims must be set beforehand, as
  // AnimFileGetStateAnimList does. The entries point into the file and hold only while it stays
  // loaded.
  if (!f || !out || !f->pStateList || StateRef < 0 || u32(StateRef) >= f->pStateList->NumStates) return;
  const AnimEmotStAnimList_t* al = f->pStateList->States[StateRef].pStateAnimList;
  for (u32 k = 0; al && k < al->NumAnimsInState && out->NumAnims < out->MaxAnims &&
                  out->NumAnims < ANIMFILE_MAX_STATEANIMS;
       ++k)
    out->Anims[out->NumAnims++] = {u16(Slot), al->Anims[k].AnimNum, al->Anims[k].pAnimStateData};
}
void AnimFileGetStateTransListByStateRef(const AnimFileFormat_t* f, u32 Slot, s32 StateRef,
                                         AnimTranTransListArray_t* out) {
  if (!f || !out || !f->pStateList || StateRef < 0 || u32(StateRef) >= f->pStateList->NumStates) return;
  AnimTranTransitionList_t* tl = f->pStateList->States[StateRef].pTransList;
  // Empty lists take no entry. The entry refers to the file's own list without copying the
  // transitions.
  if (!tl || tl->NumTrans == 0 || out->NumLists >= out->MaxLists || out->NumLists >= ANIMTRAN_MAX_LISTS) return;
  out->Lists[out->NumLists++] = {u16(Slot), f->FileNum, tl};
}

void AnimFileGetStateAnimList(u32 ObjType, u32 State, AnimFileStateAnimList_t* out) {
  if (!out) return;
  out->NumAnims = 0;
  out->MaxAnims = ANIMFILE_MAX_STATEANIMS;
  u32 used = 0;
  for (u32 i = 0; g_bStarted && i < g_uNumSlots && used < kMaxListSlots; ++i) {
    const AnimFileFormat_t* f = FileOf(i);
    if (!f || g_pSlots[i].ObjectType != ObjType) continue;
    const s32 ref = AnimFileGetStateRef(f, State);
    if (ref < 0) continue;
    // Counts files that have the state, so unrelated slots do not use up the limit of 32. The 380
    // entries may run out sooner; further animations are then dropped without an error.
    ++used;
    AnimFileGetStateAnimListByStateRef(f, i, ref, out);
  }
}
void AnimFileGetTransList(u32 ObjType, u32 State, AnimTranTransListArray_t* out) {
  if (!out) return;
  out->NumLists = 0;
  out->MaxLists = ANIMTRAN_MAX_LISTS;
  out->State = u16(State);
  u32 used = 0;
  for (u32 i = 0; g_bStarted && i < g_uNumSlots && used < kMaxListSlots; ++i) {
    const AnimFileFormat_t* f = FileOf(i);
    if (!f || g_pSlots[i].ObjectType != ObjType) continue;
    const s32 ref = AnimFileGetStateRef(f, State);
    if (ref < 0) continue;
    ++used;
    // At most 8 lists fit, so matches beyond that are dropped even though the loop goes on to 32
    // files.
    AnimFileGetStateTransListByStateRef(f, i, ref, out);
  }
}

u8* AnimFileGetFramePerState(const AnimFileFormat_t* f, u32, u32, u32 FrameNum, u32 uStateIndex) {
  if (!f) return nullptr;
  if (f->FileFormat & ANIMFILE_FMT_PERSTATE) {
    if (!(f->FileFormat & ANIMFILE_FMT_STATEGROUPS) || !f->pNumGlobalFramesList || !f->pCompressPerStateList)
      return nullptr;
    // The first word of this table is the number of groups, the same count relocation used to size
    // the group table.
    if (uStateIndex >= *f->pNumGlobalFramesList.get()) return nullptr;
    const AnimFileCompressPerStateFrames_t& g = f->pCompressPerStateList.get()[uStateIndex];
    if (!g.pGlobalFrameList || FrameNum >= g.uNumFrames) return nullptr;
    return g.pGlobalFrameList.get()[FrameNum];
  }
  if (!f->pGlobalFrameList || f->NumFrames == 0) return nullptr;
  // Out of range falls back to the first frame: number 45 in a file of 40 gives frame 0. The
  // per-state branch answers null instead.
  if (FrameNum >= f->NumFrames) FrameNum = 0;
  return f->pGlobalFrameList.get()[FrameNum];
}
