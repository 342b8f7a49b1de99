/*
 * Wraps the platform sound library and keeps the records for its banks, sequences, streams and
 * event modules in fixed-size lists inside the shared _SndInfo. SndInit starts the library and
 * creates the lists. Until then, or when the start fails, On() is false and the calls that test it
 * return a fixed default. Asynchronous bank loads begin in SndALoadBank or SndALoadBankToBuffer
 * and advance by one step at a time from SndService, so SndService has to be called regularly
 * while a load is pending. SndShutdown empties the lists before it stops the library and frees the
 * memory the library was given.
 */
#include "Source/Common/sound/snd.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/sndlib/sndaems.h"
#include "platform/cache.h"
#include "platform/os.h"

namespace {

// A fixed-capacity list of records from heap 1, newest first.
template <typename T>
struct SndList {
  T* records = nullptr;
  T** order = nullptr;  // live records, newest first
  u8* used = nullptr;
  u32 capacity = 0;
  u32 count = 0;

  // A capacity of 0 succeeds without allocating, so Exists() is then false and Add() returns null.
  // If one of the three blocks cannot be had, Delete() frees the others and puts the list back to
  // that same empty state.
  bool Create(u32 cap) {
    capacity = cap;
    count = 0;
    if (!cap) return true;
    records = static_cast<T*>(MemHAllocMem(MEM_HEAP_MAIN, cap * sizeof(T), 0, 0));
    order = static_cast<T**>(MemHAllocMem(MEM_HEAP_MAIN, cap * sizeof(T*), 0, 0));
    used = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, cap, 0, 0));
    if (!records || !order || !used) {
      Delete();
      return false;
    }
    std::memset(used, 0, cap);
    return true;
  }
  // Frees the list's own blocks but nothing that the records point to, so the records have to be
  // unloaded or destroyed first.
  void Delete() {
    if (records) MemFree(records);
    if (order) MemFree(order);
    if (used) MemFree(used);
    records = nullptr;
    order = nullptr;
    used = nullptr;
    capacity = count = 0;
  }
  bool Exists() const { return records != nullptr; }
  // A cleared record, or null when the list is full.
  T* Add() {
    for (u32 i = 0; i < capacity; ++i) {
      if (used[i]) continue;
      used[i] = 1;
      std::memset(static_cast<void*>(&records[i]), 0, sizeof(T));
      // A free slot was found, so count is below capacity and the shifted pointers fit. Only the
      // pointers move: with A, B listed, adding C gives C, A, B while each record stays at its
      // address. Callers and the library may therefore hold record pointers until Remove().
      std::memmove(order + 1, order, count * sizeof(T*));
      order[0] = &records[i];
      ++count;
      return &records[i];
    }
    return nullptr;
  }
  // Compares addresses and does not read the record, so it can be asked about a pointer that was
  // already removed. Add() may hand the same slot out again, after which an old pointer matches
  // the new record.
  bool Holds(const T* r) const {
    for (u32 i = 0; i < count; ++i)
      if (order[i] == r) return true;
    return false;
  }
  void Remove(T* r) {
    for (u32 i = 0; i < count; ++i) {
      if (order[i] != r) continue;
      // Closes the gap and keeps the order. With 4 records and i = 1, the 2 pointers behind it
      // move down by one.
      std::memmove(order + i, order + i + 1, (count - i - 1) * sizeof(T*));
      --count;
      used[r - records] = 0;
      return;
    }
  }
};

// The state shared by the whole module. bActive means SndInit has run, bEnabled that the library
// really started; SndInit(nullptr) sets the first without the second, which lets a game run with
// sound off.
struct SndInfo_t {
  u32 uSNDVersion;
  void* pSndLibHeap;
  s32 iSndLibHeapSize;
  SndList<SndBankInfo_t> pBankInfoList;
  SndList<SndAemsBankInfo_t> pAemsBankInfoList;
  SndList<SndSeqInfo_t> pSeqInfoList;
  SndList<SndStreamInfo_t> pStreamInfoList;
  SndHeapInfo_t* pHeapInfo;
  void* pAEMSSystem;
  void* pAEMSCompatibility;
  void* pAEMSStreamsBuf;
  SndPathServiceFunc PathServiceFunc;
  u32 KivAllocatorHeapId;
  void (*MemLabelFunc)(u8);
  u8 bManualLock;
  u8 bActive;
  u8 bEnabled;
  u8 bEnableAEMSAsserts;
  u8 bEnableStreamAsserts;
  // Each used slot points at the StreamFile member of a live event-module bank record, so it must
  // be cleared before that record is removed.
  StreamFile_t* pAEMSFileDescs[kSndMaxAemsFileDescs];
  SndChannels_t ChannelMode;
  void* pFXBus[4];
  Kiv::Allocator::QuillonIAllocator13Impl* pAllocator;
  u32 uAEMSSystemSize;
  u32 uAEMSCompatibilitySize;
};
SndInfo_t _SndInfo{};

bool On() { return _SndInfo.bActive && _SndInfo.bEnabled; }

// The library lock around one call, unless the game takes it itself.
struct AutoLock {
  // Remembers whether this object entered the lock, so the destructor leaves it exactly when the
  // constructor entered it, even if bManualLock changes in between.
  bool taken;
  AutoLock() : taken(!_SndInfo.bManualLock) {
    if (taken) SNDSYS_entercritical();
  }
  ~AutoLock() {
    if (taken) SNDSYS_leavecritical();
  }
};

void NoAbort(const char*) {}

void Label(u8 on) {
  if (_SndInfo.MemLabelFunc) _SndInfo.MemLabelFunc(on);
}

// Hands the chosen auxiliary-RAM region to the library before it allocates.
void SelectRegion(u32 heapId) {
  // Without a region table the library keeps the limits it has. With one, heapId is used as an
  // index unchecked, so it must lie within the caller's table.
  if (!_SndInfo.pHeapInfo) return;
  const SndHeapInfo_t& r = _SndInfo.pHeapInfo[heapId];
  SNDmemlimits(s32(r.StartAddr), s32(r.EndAddr));
}

const StreamFileT* ResolveAems(const char* desc) { return SndAemsDerefrenceFileDesc(desc); }

// Loads synchronously. Null comes back only when the list is full, and the buffer then still
// belongs to the caller. A bank the library refuses still returns a record, with Loaded set and
// BankHandle -1, and has to be released through SndUnloadBank.
SndBankInfo_t* _SndLoadBank(ResFileT* file, u32 resIndex, u32 heapId, void* buffer, u32 size, u32 flags) {
  SndBankInfo_t* b = _SndInfo.pBankInfoList.Add();
  if (!b) {
    std::fprintf(stderr, "snd: bank list full, resource %u not loaded\n", resIndex);
    return nullptr;
  }
  b->HeapID = heapId;
  b->Flags = flags;
  b->ResFile = file;
  b->ResIndex = resIndex;
  b->pData = buffer;
  b->BankHandle = -1;
  DCFlushRange(buffer, size);
  ResCopyToBuffer(file, resIndex, buffer);
  SelectRegion(heapId);
  // The copy above went through the data cache; this writes the bytes out to main memory before
  // the library is given the buffer.
  DCFlushRange(buffer, size);
  const s32 r = SNDbankadd(&b->BankHandle, static_cast<BANKVER5*>(buffer), size);
  if (r < 0) {
    std::fprintf(stderr, "snd: bank resource %u refused (%d)\n", resIndex, r);
    b->BankHandle = -1;
  }
  b->Loaded = 1;
  b->State = SND_BANK_IDLE;
  // Cuts the load buffer down to the header that stays resident. The returned address is not used,
  // and pData keeps the old one, so the block has to shrink in place.
  if (!(flags & SND_BANK_FLAG_USER_BUFFER) && b->BankHandle >= 0)
    MemReallocMem(buffer, SNDbankheadersize(b->BankHandle), 0, 0);
  return b;
}

// Only marks the record; the tag check and the transfer wait for the next SndService. The record
// must outlive the read, which is why SndUnloadBank waits for Loaded.
void ReadDone(ResFileT*, u32, void*, u32, void* user) {
  static_cast<SndBankInfo_t*>(user)->State = SND_BANK_READ;
}

// Used for the first read and for each repeat, so Tries counts the read now under way as well.
void StartRead(SndBankInfo_t* b) {
  b->State = SND_BANK_READING;
  ++b->Tries;
  if (!ResLoadAsyncToBuffer(b->ResFile, b->ResIndex, MEM_HEAP_MAIN, b->pData, 100, ReadDone, b))
    b->State = SND_BANK_READ;  // could not start: the tag check below fails it
}

// Takes over the buffer unless SND_BANK_FLAG_USER_BUFFER is set, and so frees it when the list is
// full. The callback does not run in that case; the caller sees it from *out being null.
// SND_BANK_FLAG_UNLOAD_RES records that the resource still has to be released once.
void _SndALoadBank(ResFileT* file, SndBankInfo_t** out, u32 resIndex, u32 heapId, void* buffer,
                   SndBankCallbackT callback, u32 flags) {
  SndBankInfo_t* b = _SndInfo.pBankInfoList.Add();
  if (out) *out = b;
  if (!b) {
    std::fprintf(stderr, "snd: bank list full, resource %u not loaded\n", resIndex);
    if (buffer && !(flags & SND_BANK_FLAG_USER_BUFFER)) MemFree(buffer);
    return;
  }
  b->Flags = flags | SND_BANK_FLAG_UNLOAD_RES;
  b->ResFile = file;
  b->ResIndex = resIndex;
  b->pData = buffer;
  b->HeapID = heapId;
  b->BankHandle = -1;
  b->UserCallback = callback;
  b->Loaded = 0;
  StartRead(b);
}

// Loaded means the load has ended, not that it worked: after a failure BankHandle is -1. It is set
// before the callback, and neither this function nor _SndProcessBanks touches the bank or the list
// afterwards, so a callback may unload its own bank without waiting.
void Finish(SndBankInfo_t* b) {
  b->State = SND_BANK_IDLE;
  b->Loaded = 1;
  if (b->UserCallback) b->UserCallback(b);
}

// Moves the resident header into a block of its own size (the library is
// repointed) and frees the load buffer.
void SndllResolveBank(SndBankInfo_t* b) {
  const u32 size = SNDbankheadersize(b->BankHandle);
  void* to = size ? MemHAllocMem(MEM_HEAP_MAIN, size, 0, 0) : nullptr;
  if (!to) return;  // the header stays in the load buffer
  // The old buffer is released only after this copy succeeds. On failure the flags and pData stay
  // as they were, and SndUnloadBank later releases both the resource and the buffer.
  if (SNDbankheadercopy(to, b->BankHandle) < 0) {
    MemFree(to);
    return;
  }
  ResUnLoad(b->ResFile, b->ResIndex);
  b->Flags &= ~SND_BANK_FLAG_UNLOAD_RES;
  MemFree(b->pData);
  b->pData = to;
}

// Drives the states READING, READ, TRANSFERRING, IDLE. ReadDone makes the first step, and each
// call here makes at most one more: it polls the running transfer, or else takes the newest bank
// that has been read. A good bank thus needs at least two calls after its read, one to start the
// transfer and one to see it finished.
void _SndProcessBanks() {
  SndList<SndBankInfo_t>& list = _SndInfo.pBankInfoList;
  for (u32 i = 0; i < list.count; ++i) {
    SndBankInfo_t* b = list.order[i];
    if (b->State != SND_BANK_TRANSFERRING) continue;
    s32 done;
    {
      AutoLock lock;
      done = SNDBANK_asyncloadmemdone();
    }
    // A bank in the caller's buffer is not moved, since that memory is not this module's to free.
    if (done) {
      if (!(b->Flags & SND_BANK_FLAG_USER_BUFFER)) SndllResolveBank(b);
      Finish(b);
    }
    return;  // one transfer at a time
  }
  for (u32 i = 0; i < list.count; ++i) {
    SndBankInfo_t* b = list.order[i];
    if (b->State != SND_BANK_READ) continue;
    // Set before the library call, so the next SndService polls this bank. The failure paths below
    // move it on to READING or IDLE.
    b->State = SND_BANK_TRANSFERRING;
    const u32 size = ResGetSize(b->ResFile, b->ResIndex);
    if (b->pData && size >= 4 && std::memcmp(b->pData, "BNKb", 4) == 0) {
      SelectRegion(b->HeapID);
      s32 r;
      {
        AutoLock lock;
        r = SNDBANK_asyncloadmem(&b->BankHandle, static_cast<BANKVER5*>(b->pData), size);
      }
      if (r < 0) {
        std::fprintf(stderr, "snd: bank resource %u refused (%d)\n", b->ResIndex, r);
        b->BankHandle = -1;
        Finish(b);
      }
      return;
    }
    // A bad read: read again a few times, then give up on the bank.
    ResUnLoad(b->ResFile, b->ResIndex);
    // Tries already includes the read that just failed. If the limit were 3, the first and second
    // failures would read again and the third would give up.
    if (b->Tries < kSndBankReadTries) {
      StartRead(b);
    } else {
      std::fprintf(stderr, "snd: bank resource %u read %u times without its tag; not loaded\n", b->ResIndex,
                   b->Tries);
      // The resource was already released above, so the flag is cleared to keep SndUnloadBank from
      // releasing it a second time. The buffer stays in pData until then.
      b->Flags &= ~SND_BANK_FLAG_UNLOAD_RES;
      b->BankHandle = -1;
      Finish(b);
    }
    return;
  }
}

// The library reports how much of an event-module bank stays resident; the
// bank is kept in place and cut down to that afterwards.
SndAemsBankInfo_t* g_aemsLoading = nullptr;
// Called by the library during SNDAEMS_addmodulebank. It passes the size on through g_aemsLoading,
// because the callback gets no pointer to the record, and returns the same block so that the bank
// stays in place.
void* AemsKeep(void* block, u32 keep, u32) {
  if (g_aemsLoading) g_aemsLoading->iResSize = s32(keep);
  return block;
}

void ClearFileDescs() {
  for (StreamFile_t*& d : _SndInfo.pAEMSFileDescs) d = nullptr;
}

}  // namespace

namespace Kiv::Allocator {
// The label function is switched on around this one allocation and off again straight after, so
// that other allocations from the heap are not labelled.
void* QuillonIAllocator13Impl::Alloc(u32 size, TagValuePair&) {
  if (m_MemLabelFunc) m_MemLabelFunc(1);
  void* p = MemHAllocMem(m_HeapId, size, 0, 0);
  if (m_MemLabelFunc) m_MemLabelFunc(0);
  return p;
}
void QuillonIAllocator13Impl::Free(void* block, u32) {
  if (block) MemFree(block);
}
}  // namespace Kiv::Allocator

void SndDefaultParms(SndInitParms_t* p, SndHeapInfo_t* regions) {
  *p = SndInitParms_t{};
  p->uSNDVersion = 0x0009003A;
  p->uHeapSize = 204800;
  // Together with the size below, this gives the range from 0xC00000 up to 0x1000000, the last 4
  // MiB below 16 MiB.
  p->uSndRamBase = 0xC00000;
  p->uSndRamSize = 0x400000;
  p->uMaxBanks = 7;
  p->uMaxAemsBanks = 4;
  p->uMaxSeqs = 5;
  p->uMaxStreams = 5;
  p->uMainVoices = 12;
  p->uPS2MainSampleRate = 24000;
  p->uPS2IOPSampleRate = 24000;
  p->uPS2IOPVoices = 0;
  p->pHeapInfo = regions;
  p->KivAllocatorHeapId = MEM_HEAP_SND_EVT;
  p->bManualLock = 0;
  p->bEnableAEMSAsserts = 0;
  p->bEnableStreamAsserts = 1;
}

// Values outside the range are ignored. The mode is stored here and read by SndInitParms, so a
// change made while the library runs does not alter its output.
void SndSetChannelMode(SndChannels_t mode) {
  if (mode >= SND_CHANNELS_MONO && mode <= SND_CHANNELS_SURROUND) _SndInfo.ChannelMode = mode;
}
SndChannels_t SndGetChannelMode() {
  return _SndInfo.ChannelMode == SND_CHANNELS_INVALID ? SND_CHANNELS_STEREO : _SndInfo.ChannelMode;
}

// Sets the options that must be in place before Snd::System::Init. A system sound mode of 0 forces
// mono whatever mode was chosen; otherwise everything but surround and mono, including an unset
// mode, gives stereo.
s32 SndInitParms(SndInitParms_t* p) {
  // The CPU mixer is always one of the library's devices on this system.
  if (OSGetSoundMode() == 0 || _SndInfo.ChannelMode == SND_CHANNELS_MONO)
    Snd::outputmode = Snd::kOutputMono;
  else
    Snd::outputmode = _SndInfo.ChannelMode == SND_CHANNELS_SURROUND ? Snd::kOutputSurround : Snd::kOutputStereo;
  Snd::Memory::SetHeap(Snd::kDeviceDsp, reinterpret_cast<void*>(uintptr_t(p->uSndRamBase)), s32(p->uSndRamSize));
  Snd::System::SetSndInitsAram(false);
  Snd::System::SetVoices(Snd::kDeviceCpu, p->uMainVoices);
  Snd::System::SetMaxBanks(p->uMaxBanks);
  Snd::System::SetAbortHandler(NoAbort);
  if (p->pProfEnterFunc) Snd::Profile::SetFunctionProfiler(p->pProfEnterFunc, p->pProfLeaveFunc);
  return 0;
}

s32 SndInit(SndInitParms_t* p) {
  _StreamMUTEX_init();
  if (!p) {
    _SndInfo.bEnabled = 0;
    _SndInfo.bActive = 1;
    return 0;
  }
  SndInitParms(p);
  if (_SndInfo.bActive) return s32(kSndErrAlreadyActive);
  _SndInfo.bEnabled = 1;
  _SndInfo.bActive = 1;
  _SndInfo.bManualLock = p->bManualLock;
  _SndInfo.bEnableAEMSAsserts = p->bEnableAEMSAsserts;
  _SndInfo.bEnableStreamAsserts = p->bEnableStreamAsserts;
  _SndInfo.PathServiceFunc = p->pPathServiceFunc;
  _SndInfo.KivAllocatorHeapId = p->KivAllocatorHeapId;
  // Label() does nothing while this is null, so the allocator built below can be given Label at
  // once.
  _SndInfo.MemLabelFunc = nullptr;
  ClearFileDescs();
  _SndInfo.pSndLibHeap = MemHAllocMem(MEM_HEAP_MAIN, p->uHeapSize, 0, 0);
  _SndInfo.iSndLibHeapSize = s32(p->uHeapSize);
  Snd::GlobalFxProcessor::SetMaxBuses(4);
  void* at = MemHAllocMem(MEM_HEAP_MAIN, sizeof(Kiv::Allocator::QuillonIAllocator13Impl), 0, 0);
  // The block comes from the game's heap, so the object is built with placement new. It needs an
  // explicit destructor call and MemFree instead of delete.
  _SndInfo.pAllocator = at ? new (at) Kiv::Allocator::QuillonIAllocator13Impl(p->KivAllocatorHeapId, Label) : nullptr;
  bool up = _SndInfo.pSndLibHeap && _SndInfo.pAllocator;
  if (up) {
    // The order matters: the allocator goes in before Vorm::System::Init, and the CPU heap is set
    // before Snd::System::Init. When the start fails, the steps are undone in reverse.
    Vorm::System::SetAllocator(_SndInfo.pAllocator);
    Vorm::System::Init();
    Snd::System::VectorToVormMutex();
    Snd::Memory::SetHeap(Snd::kDeviceCpu, _SndInfo.pSndLibHeap, _SndInfo.iSndLibHeapSize);
    Snd::System::Init(s32(p->uSNDVersion));
    up = Snd::System::IsInited();
    if (!up) {
      Vorm::System::Restore();
      Vorm::System::SetAllocator(nullptr);
    }
  }
  if (!up) {
    // Sound stays off, as after SndInit(nullptr): nothing may reach a
    // library that never started.
    std::fprintf(stderr, "snd: the sound library did not start; sound is off\n");
    if (_SndInfo.pAllocator) {
      _SndInfo.pAllocator->~QuillonIAllocator13Impl();
      MemFree(_SndInfo.pAllocator);
    }
    if (_SndInfo.pSndLibHeap) MemFree(_SndInfo.pSndLibHeap);
    _SndInfo.pAllocator = nullptr;
    _SndInfo.pSndLibHeap = nullptr;
    _SndInfo.bEnabled = 0;
    return 0;
  }
  _SndInfo.uSNDVersion = p->uSNDVersion;
  SNDmidiinit();
  // The results are not checked: a list that could not be created has capacity 0, so its Add()
  // reports it as full and loads fail one by one.
  _SndInfo.pBankInfoList.Create(p->uMaxBanks);
  _SndInfo.pSeqInfoList.Create(p->uMaxSeqs);
  _SndInfo.pStreamInfoList.Create(p->uMaxStreams);
  if (p->uMaxAemsBanks) _SndInfo.pAemsBankInfoList.Create(p->uMaxAemsBanks);
  _SndInfo.pHeapInfo = p->pHeapInfo;
  _SndInfo.pAEMSSystem = nullptr;
  _SndInfo.pAEMSCompatibility = nullptr;
  _SndInfo.pAEMSStreamsBuf = nullptr;
  STREAM_setaemsresolver(ResolveAems);
  return 0;
}

s32 SndShutdown() {
  if (!_SndInfo.bActive) return s32(kSndErrNotActive);
  if (On()) {
    {
      AutoLock lock;
      SNDmidistopall();
    }
    // Everything that calls into the library is released first, while On() still holds, because
    // SndUnloadBank and SndDestroyStream return early without it. The library is stopped next, and
    // its allocator and heap are freed after that.
    SndUnloadAll();
    if (_SndInfo.pAEMSStreamsBuf) SndAemsDestroyStreams();
    // SndDestroyStream removes the record it is given, so order[0] is a new stream on each pass
    // and the loop ends at count 0.
    for (SndList<SndStreamInfo_t>& l = _SndInfo.pStreamInfoList; l.count;) SndDestroyStream(l.order[0]);
    _SndInfo.pSeqInfoList.Delete();
    _SndInfo.pBankInfoList.Delete();
    _SndInfo.pAemsBankInfoList.Delete();
    SNDmidirestore();
    Snd::System::Restore();
    Vorm::System::Restore();
    Vorm::System::SetAllocator(nullptr);
    STREAM_setaemsresolver(nullptr);
    if (_SndInfo.pAllocator) {
      _SndInfo.pAllocator->~QuillonIAllocator13Impl();
      MemFree(_SndInfo.pAllocator);
      _SndInfo.pAllocator = nullptr;
    }
    _SndInfo.pStreamInfoList.Delete();
    MemFree(_SndInfo.pSndLibHeap);
    _SndInfo.pSndLibHeap = nullptr;
  }
  _SndInfo.bEnabled = 0;
  _SndInfo.bActive = 0;
  return 0;
}

void SndUnloadAll() {
  if (!_SndInfo.bEnabled) return;
  {
    AutoLock lock;
    SNDmidistopall();
  }
  // Event-module banks go before the event-module system, so no bank is still registered when the
  // system is unsubscribed.
  for (SndList<SndSeqInfo_t>& l = _SndInfo.pSeqInfoList; l.count;) SndUnloadSeq(l.order[0]);
  for (SndList<SndBankInfo_t>& l = _SndInfo.pBankInfoList; l.count;) SndUnloadBank(l.order[0]);
  for (SndList<SndAemsBankInfo_t>& l = _SndInfo.pAemsBankInfoList; l.count;) SndAemsUnloadBank(l.order[0]);
  if (_SndInfo.pAEMSSystem || _SndInfo.pAEMSCompatibility) SndAemsUnloadSystem();
  ClearFileDescs();
}

u8 SndEnabled() { return _SndInfo.bEnabled; }
u8 SndIsActive() { return _SndInfo.bActive; }

void SndService() {
  if (!On()) return;
  SNDSYS_service();
  _SndProcessBanks();
  if (_SndInfo.PathServiceFunc) _SndInfo.PathServiceFunc(0, 0);
}

// ---- banks

SndBankInfo_t* SndLoadBank(ResFileT* file, u32 resIndex, u32 heapId) {
  // Null means no record was made: sound is off, the resource is empty, memory ran out or the list
  // is full. A non-null result can still be a refused bank, with BankHandle -1.
  if (!On()) return nullptr;
  const u32 size = ResGetSize(file, resIndex);
  void* buffer = size ? MemHAllocMem(MEM_HEAP_MAIN, size, 0, 0) : nullptr;
  if (!buffer) {
    std::fprintf(stderr, "snd: no memory for bank resource %u (%u bytes)\n", resIndex, size);
    return nullptr;
  }
  SndBankInfo_t* b = _SndLoadBank(file, resIndex, heapId, buffer, size, 0);
  if (!b) MemFree(buffer);
  return b;
}

void SndALoadBank(ResFileT* file, SndBankInfo_t** out, u32 resIndex, u32 heapId, SndBankCallbackT callback) {
  // Cleared first, so *out is null on each path that starts no load. The callback is not called on
  // those paths.
  if (out) *out = nullptr;
  if (!On()) return;
  const u32 size = ResGetSize(file, resIndex);
  void* buffer = size ? MemHAllocMem(MEM_HEAP_MAIN, size, 0, 0) : nullptr;
  if (!buffer) {
    std::fprintf(stderr, "snd: no memory for bank resource %u (%u bytes)\n", resIndex, size);
    return;
  }
  _SndALoadBank(file, out, resIndex, heapId, buffer, callback, 0);
}

// The buffer stays the caller's: it is not freed on failure, after the transfer or by
// SndUnloadBank. It has to stay valid until the bank is unloaded, or moved by SndRelocateBank.
void SndALoadBankToBuffer(ResFileT* file, SndBankInfo_t** out, u32 resIndex, u32 heapId, void* buffer, u32,
                          SndBankCallbackT callback) {
  if (out) *out = nullptr;
  if (!On()) return;
  _SndALoadBank(file, out, resIndex, heapId, buffer, callback, SND_BANK_FLAG_USER_BUFFER);
}

void SndUnloadBank(SndBankInfo_t* b) {
  if (!On() || !b || !_SndInfo.pBankInfoList.Holds(b)) return;
  // A read or transfer still uses the record and buffer, so the load is run to its end here. The
  // loop calls SndService itself, so the caller's thread may see load callbacks and the path
  // service function run during the wait.
  while (!b->Loaded) {
    SndService();
    OSYieldThread();
  }
  if (b->BankHandle >= 0) SNDbankremove(b->BankHandle);
  if (b->Flags & SND_BANK_FLAG_UNLOAD_RES) ResUnLoad(b->ResFile, b->ResIndex);
  if (!(b->Flags & SND_BANK_FLAG_USER_BUFFER) && b->pData) MemFree(b->pData);
  _SndInfo.pBankInfoList.Remove(b);
}

u8 SndIsBankLoaded(SndBankInfo_t* b) {
  // With sound off the answer is 1, so a caller that waits for a bank it never got does not wait
  // for ever.
  if (!On()) return 1;
  return b ? b->Loaded : 0;
}

u32 SndGetBankResidentSize(SndBankInfo_t* b) {
  if (!On() || !b || b->BankHandle < 0) return 0;
  return SNDbankheadersize(b->BankHandle);
}

// Copies the resident header into the caller's buffer, then frees the old block. A buffer that is
// too small returns -9 and a failed copy the library's code, with the bank unchanged in both
// cases. From then on the buffer belongs to the caller and must outlive the bank.
s32 SndRelocateBank(SndBankInfo_t* b, void* buffer, u32 bufSize) {
  if (!On() || !b) return 0;
  if (bufSize < SndGetBankResidentSize(b)) return -9;
  const s32 r = SNDbankheadercopy(buffer, b->BankHandle);
  if (r < 0) return r;
  if (!(b->Flags & SND_BANK_FLAG_USER_BUFFER) && b->pData) MemFree(b->pData);
  if (b->Flags & SND_BANK_FLAG_UNLOAD_RES) {
    // The resource's memory was the load buffer; it is no longer ours.
    ResUnLoad(b->ResFile, b->ResIndex);
    b->Flags &= ~SND_BANK_FLAG_UNLOAD_RES;
  }
  b->pData = buffer;
  b->Flags |= SND_BANK_FLAG_USER_BUFFER;
  return r;
}

s32 SndPlayPatch(SndBankInfo_t* b, s32 patch, SNDPLAYOPTS* opts) {
  if (!On()) return 0;
  if (!b || !b->Loaded) return -1;
  AutoLock lock;
  return SNDBANK_play(b->BankHandle, patch, opts);
}

void SndFillPatchOpts(SNDPLAYOPTS* opts) {
  if (On()) SNDplaysetdef(opts);
}

void SndStopPatch(s32 handle) {
  if (!On()) return;
  AutoLock lock;
  SNDstop(handle);
}

void SndReleasePatch(s32 handle) {
  if (!On()) return;
  AutoLock lock;
  SNDrelease(handle);
}

s32 SndPatchOver(s32 handle) {
  if (!On()) return 0;
  AutoLock lock;
  return SNDover(handle);
}

void SndSetPatchPitchMult(s32 handle, int mult) {
  if (!On()) return;
  AutoLock lock;
  // Only the low 16 bits are passed on, so 65536 would arrive as 0.
  SNDpitchmult(handle, u16(mult));
}

void SndUnloadSeq(SndSeqInfo_t* s) {
  if (!s || !_SndInfo.pSeqInfoList.Holds(s)) return;
  if (s->pSeq) MemFree(s->pSeq);
  _SndInfo.pSeqInfoList.Remove(s);
}

// ---- streams

SndStreamInfo_t* SndCreateStream(u32 bufferSize, s32 maxReqs, s32 maxChunks, u32 heapId) {
  if (!On()) return nullptr;
  SelectRegion(heapId);
  SndStreamInfo_t* s = _SndInfo.pStreamInfoList.Add();
  if (!s) {
    std::fprintf(stderr, "snd: stream list full\n");
    return nullptr;
  }
  // The library keeps its own tables in the same block, so their size is added on top of
  // bufferSize. With 1000 bytes asked for and an overhead of 200, the block has 1200.
  const u32 size = bufferSize + u32(SNDSTRM_overhead(maxReqs, maxChunks));
  s->pBuffer = MemHAllocMem(MEM_HEAP_MAIN, size, 0, 0);
  SNDPLAYOPTS opts;
  SNDplaysetdef(&opts);
  {
    AutoLock lock;
    // A failed allocation is turned into handle -1, so it shares the cleanup below with a refusal
    // by the library.
    s->StreamHandle = s->pBuffer ? SNDSTRM_create(&opts, maxReqs, maxChunks, s->pBuffer, s32(size)) : -1;
  }
  if (s->StreamHandle < 0) {
    std::fprintf(stderr, "snd: stream not created (%d)\n", s->StreamHandle);
    if (s->pBuffer) MemFree(s->pBuffer);
    _SndInfo.pStreamInfoList.Remove(s);
    return nullptr;
  }
  return s;
}

s32 SndStreamQueueFile(SndStreamInfo_t* s, StreamFile_t* file, s32 holdTime, s32 offset) {
  if (!On() || !s) return -1;
  AutoLock lock;
  return SNDSTRM_queuefile(s->StreamHandle, holdTime, file, offset);
}

void SndDestroyStream(SndStreamInfo_t* s) {
  if (!On() || !s || !_SndInfo.pStreamInfoList.Holds(s)) return;
  {
    AutoLock lock;
    // The library has to let go of the stream before its buffer is freed on the next lines.
    SNDSTRM_destroy(s->StreamHandle);
  }
  if (s->pBuffer) MemFree(s->pBuffer);
  _SndInfo.pStreamInfoList.Remove(s);
}

void SndPurgeStream(SndStreamInfo_t* s) {
  if (!On() || !s) return;
  AutoLock lock;
  SNDSTRM_purge(s->StreamHandle);
}

void SndStreamAutoVol(SndStreamInfo_t* s, s32 time, s32 vol) {
  if (!On() || !s) return;
  AutoLock lock;
  SNDSTRM_autovol(s->StreamHandle, time, vol);
}

void SndStreamSetPitchMult(SndStreamInfo_t* s, int mult) {
  if (!On() || !s) return;
  AutoLock lock;
  SNDSTRM_pitchmult(s->StreamHandle, mult);
}

void SndStreamSetVol(SndStreamInfo_t* s, s32 vol) {
  if (!On() || !s) return;
  AutoLock lock;
  // The factor is about 1/127, so 127 becomes about 1.0 and 64 about 0.504.
  SNDSTRM_setvol(s->StreamHandle, -1, f32(vol) * 0.007874016f);
}

void SndStreamGetStatus(SndStreamInfo_t* s, SNDSTREAMSTATUS* status) {
  if (!status) return;
  if (!On() || !s) {
    // Reports no pending requests, so code that waits for a stream to drain carries on when there
    // is no sound. The other fields are left untouched.
    status->outstandingrequests = 0;
    return;
  }
  AutoLock lock;
  SNDSTRM_status(s->StreamHandle, status);
}

s32 SndStreamGetVol(SndStreamInfo_t* s) {
  if (!On() || !s) return 0;
  AutoLock lock;
  return SNDSTRM_getprogvol(s->StreamHandle);
}

void SndSetMasterVol(u8 vol) {
  if (!On()) return;
  AutoLock lock;
  SNDmastervol(vol);
}

// ---- lock

void SndAcquireLock() {
  // Both halves of the pair test On(), so sound must not be started or shut down between them, or
  // one half would be skipped.
  if (On()) SNDSYS_entercritical();
}
void SndReleaseLock() {
  if (On()) SNDSYS_leavecritical();
}

// ---- event modules

s32 SndAemsLoadSystem(ResFileT* file, u32 resIndex, u32 heapId) {
  if (!On()) return 0;
  SelectRegion(heapId);
  const u32 size = ResGetSize(file, resIndex);
  // The compatibility data is taken from the resource right after the system. It is optional: if
  // it is empty, finds no memory or is refused, the system stays loaded and its result is still
  // returned.
  const u32 compatSize = ResGetSize(file, resIndex + 1);
  void* sys = size ? MemAllocMem(size, 0, 0) : nullptr;
  if (!sys) return -1;
  ResCopyToBuffer(file, resIndex, sys);
  s32 r;
  // The data is checked before it is subscribed; data that fails gives -8. After success the block
  // stays allocated until SndAemsUnloadSystem has unsubscribed it.
  if (SNDAEMSI_validatesystem(sys, size) < 0) {
    r = -8;
  } else {
    AutoLock lock;
    r = Vorm::System::Subscribe(sys);
  }
  if (r < 0) {
    std::fprintf(stderr, "snd: event-module system %u refused (%d)\n", resIndex, r);
    MemFree(sys);
    return r;
  }
  _SndInfo.pAEMSSystem = sys;
  _SndInfo.uAEMSSystemSize = size;
  void* compat = compatSize ? MemAllocMem(compatSize, 0, 0) : nullptr;
  if (compat) {
    ResCopyToBuffer(file, resIndex + 1, compat);
    s32 c;
    {
      AutoLock lock;
      c = Snd::Aems::AddAems1CompatibilitySystem(compat, compatSize);
    }
    if (c < 0) {
      std::fprintf(stderr, "snd: event-module compatibility %u refused (%d)\n", resIndex + 1, c);
      MemFree(compat);
    } else {
      _SndInfo.pAEMSCompatibility = compat;
      _SndInfo.uAEMSCompatibilitySize = compatSize;
    }
  }
  return r;
}

s32 SndAemsUnloadSystem() {
  if (!On()) return 0;
  if (_SndInfo.pAEMSCompatibility) {
    {
      AutoLock lock;
      Snd::Aems::RemoveAems1CompatibilitySystem();
    }
    MemFree(_SndInfo.pAEMSCompatibility);
    _SndInfo.pAEMSCompatibility = nullptr;
  }
  if (_SndInfo.pAEMSSystem) {
    {
      AutoLock lock;
      Vorm::System::Unsubscribe(_SndInfo.pAEMSSystem);
    }
    MemFree(_SndInfo.pAEMSSystem);
    _SndInfo.pAEMSSystem = nullptr;
  }
  return 0;
}

void SndAemsCreateStreams(u32 bytes, u32 count) {
  if (!On()) return;
  if (_SndInfo.pAEMSStreamsBuf) {
    std::fprintf(stderr, "snd: event-module streams already running\n");
    return;
  }
  void* buf = MemHAllocMem(MEM_HEAP_MAIN, bytes, 0, 0);
  s32 r = -1;
  if (buf) {
    AutoLock lock;
    r = SNDAEMS_streaminit(buf, s32(bytes), s32(count));
  }
  if (r < 0) {
    std::fprintf(stderr, "snd: event-module streams not started (%d)\n", r);
    if (buf) MemFree(buf);
    buf = nullptr;
  }
  _SndInfo.pAEMSStreamsBuf = buf;
}

void SndAemsDestroyStreams() {
  if (!On()) return;
  s32 r;
  {
    AutoLock lock;
    r = SNDAEMS_streamrestore();
  }
  // If the library reports a failure, the buffer is kept and pAEMSStreamsBuf stays set, so
  // SndAemsCreateStreams goes on refusing a second start.
  if (r >= 0 && _SndInfo.pAEMSStreamsBuf) {
    MemFree(_SndInfo.pAEMSStreamsBuf);
    _SndInfo.pAEMSStreamsBuf = nullptr;
  }
  ClearFileDescs();
}

SndAemsBankInfo_t* SndAemsLoadBank(ResFileT* file, u32 resIndex, u32 heapId) {
  return SndAemsLoadBankWithStream(file, resIndex, nullptr, -1, heapId);
}

SndAemsBankInfo_t* SndAemsLoadBankWithStream(ResFileT* file, u32 resIndex, ResFileT* streamFile, s32 streamIndex,
                                             u32 heapId) {
  if (!On() || !_SndInfo.pAemsBankInfoList.Exists()) return nullptr;
  SndAemsBankInfo_t* b = _SndInfo.pAemsBankInfoList.Add();
  if (!b) {
    std::fprintf(stderr, "snd: event-module bank list full, resource %u not loaded\n", resIndex);
    return nullptr;
  }
  b->HeapID = heapId;
  b->bankHandle = -1;
  SelectRegion(heapId);
  const u32 size = ResGetSize(file, resIndex);
  b->pData = size ? MemHAllocMem(MEM_HEAP_MAIN, size, 0, 0) : nullptr;
  const char* name = nullptr;
  s32 r = -1;
  if (b->pData) {
    DCFlushRange(b->pData, size);
    ResCopyToBuffer(file, resIndex, b->pData);
    DCFlushRange(b->pData, size);
    r = 0;
    if (streamFile && streamIndex != -1) {
      // The table stores the address of this member, not a copy. That works because records do not
      // move within their list.
      b->StreamFile = {streamFile, streamIndex};
      name = SndAemsAllocFileDesc(&b->StreamFile);
      // A fifth stream-backed bank would share another bank's name and so
      // play its streams: refuse it.
      if (!name) r = -9;
    }
  }
  if (r == 0) {
    g_aemsLoading = b;
    AutoLock lock;
    r = SNDAEMS_addmodulebank(b->pData, size, name, 0, AemsKeep);
    g_aemsLoading = nullptr;
  }
  if (r < 0) {
    std::fprintf(stderr, "snd: event-module bank %u not loaded (%d)\n", resIndex, r);
    // A name means a slot was claimed for this record. It has to be given back before Remove(), or
    // it would point into a free record and use up a slot.
    if (name)
      for (StreamFile_t*& d : _SndInfo.pAEMSFileDescs)
        if (d == &b->StreamFile) d = nullptr;
    if (b->pData) MemFree(b->pData);
    _SndInfo.pAemsBankInfoList.Remove(b);
    return nullptr;
  }
  b->bankHandle = r;
  // AemsKeep stored the resident size during the call above. The block is cut down only when that
  // size is above 0 and smaller than the resource.
  if (b->iResSize > 0 && u32(b->iResSize) < size) MemReallocMem(b->pData, u32(b->iResSize), 0, 0);
  return b;
}

s32 SndAemsUnloadBank(SndAemsBankInfo_t* b) {
  if (!On() || !b || !_SndInfo.pAemsBankInfoList.Holds(b)) return 0;
  s32 r;
  {
    AutoLock lock;
    r = SNDAEMS_removemodulebank(b->bankHandle);
  }
  for (StreamFile_t*& d : _SndInfo.pAEMSFileDescs)
    if (d == &b->StreamFile) d = nullptr;
  if (b->pData) MemFree(b->pData);
  _SndInfo.pAemsBankInfoList.Remove(b);
  return r;
}

// Claims the first free slot and names it by its number, so slot 2 gives "AEMS02". The name is in
// a static buffer that the next call overwrites. Null means all slots are taken.
const char* SndAemsAllocFileDesc(StreamFile_t* file) {
  static char name[8];
  for (u32 n = 0; n < kSndMaxAemsFileDescs; ++n) {
    if (_SndInfo.pAEMSFileDescs[n]) continue;
    _SndInfo.pAEMSFileDescs[n] = file;
    std::snprintf(name, sizeof name, "AEMS%02u", n);
    return name;
  }
  return nullptr;
}

// Turns a name made by SndAemsAllocFileDesc back into its stream file; the library reaches it
// through ResolveAems. "AEMS02" gives slot 2. A free slot or a number past the table gives null.
StreamFile_t* SndAemsDerefrenceFileDesc(const char* name) {
  if (!name || std::strncmp(name, "AEMS", 4) != 0) return nullptr;
  // The characters are read step by step so that a short name is not read past its end: "AEMS7"
  // leaves b at 0 and is rejected before name[6] is looked at.
  const char a = name[4], b = a ? name[5] : 0;
  if (a < '0' || a > '9' || b < '0' || b > '9' || name[6] != 0) return nullptr;
  const u32 slot = 10u * u32(a - '0') + u32(b - '0');
  return slot < kSndMaxAemsFileDescs ? _SndInfo.pAEMSFileDescs[slot] : nullptr;
}
