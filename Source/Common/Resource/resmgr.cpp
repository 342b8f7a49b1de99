// Resource manager: the module, the list of open files, opening (from a
// device, nested in memory, created for writing), closing and queries.
//
// [SECTION] module
// [SECTION] file list
// [SECTION] opening
// [SECTION] closing
// [SECTION] flags and queries
#include <cstdio>
#include <cstring>

#include "Source/Common/GCmp/gcmp.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res_local.h"
#include "Source/Common/fileio/file.h"
#include "platform/memmap.h"

// Keeps the sorted list of open resource files and the module state around it. ResInit allocates
// the list and the shared block buffer and must run before any open. The open functions build a
// record, fill it, insert it and return a small serial handle; later calls turn that handle, or a
// record's address, back into the listed record through _ResCheck. One lock guards the list, but
// it is released while a wait yields or a stream closes, so the list can change across such calls.
// Closing a file first closes the files nested in its resources, then frees its data, tables,
// stream and record.
u8 _Res_ModuleActive = 0;
SysCriticalSection_t _Res_CS;
SysCriticalSection_t _ResCount_CS;
std::atomic<s32> _Res_AsyncLoadCount{0};
u8* _Res_BlockLoadBuffer = nullptr;
std::atomic<u8> _Res_BlockLoadBusy{0};
u32 _Res_uMemAllocFlags = 0;

namespace {

ResFileT** _Res_ResourceFileList = nullptr;  // sorted by strcmp of the names
u32 _Res_NumFiles = 0;
u32 _Res_MaxFiles = 0;
// Handles are serials below any heap address, so a handle is never mistaken
// for a record.
constexpr u32 RES_HANDLE_LIMIT = 0x0FFFFFFF;
static_assert(plat::kMainRamBase > RES_HANDLE_LIMIT, "records live above every handle");
// Serial given out last. It is not reset by ResInit, so a handle kept from before a shutdown does
// not at once match a new file.
u32 _Res_LastHandle = 0;

using Lock = ResLock;

u32 Code(u32 c) { return SysSetLastErrorFunc(c); }

// 1 if the resource's state has the bit, else 0 (also on a bad file or index).
u32 HasState(ResFileT* f, u32 index, u32 bit) {
  // A result of 0 is ambiguous by itself: the last error is 0 when the bit is clear and holds the
  // check's code when the file or index was refused.
  Lock lock;
  if (u32 c = _ResCheckIndex(f, index)) {
    Code(c);
    return 0;
  }
  Code(0);
  return (f->ResourceFlags[index] & bit) ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] module
// ---------------------------------------------------------------------------
u32 ResInit(u32 MaxOpen) {
  // The decompressor is started before the already-active test, so even a refused second call
  // leaves it running.
  if (!GCmpIsActive()) GCmpInit(0);
  if (_Res_ModuleActive) return Code(RES_ERR_ALREADY_ACTIVE);
  SysInitCriticalSectionFunc(&_Res_CS);
  SysInitCriticalSectionFunc(&_ResCount_CS);
  // A request for zero files still gives room for one, so the list never has a size of zero.
  _Res_MaxFiles = MaxOpen ? MaxOpen : 1;
  _Res_ResourceFileList =
      static_cast<ResFileT**>(MemHAllocMem(MEM_HEAP_MAIN, _Res_MaxFiles * sizeof(ResFileT*), 0, 0));
  _Res_BlockLoadBuffer = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, RES_BLOCK_BUFFER_SIZE, MEM_FLAG_ALIGN32, 0));
  // Both blocks are needed. If either is missing, the other is freed and the critical sections are
  // shut down, which leaves the module as it was and lets ResInit be called again.
  if (!_Res_ResourceFileList || !_Res_BlockLoadBuffer) {
    if (_Res_ResourceFileList) MemFree(_Res_ResourceFileList);
    if (_Res_BlockLoadBuffer) MemFree(_Res_BlockLoadBuffer);
    _Res_ResourceFileList = nullptr;
    _Res_BlockLoadBuffer = nullptr;
    SysShutdownCriticalSectionFunc(&_Res_CS);
    SysShutdownCriticalSectionFunc(&_ResCount_CS);
    return Code(RES_ERR_NOT_ACTIVE);
  }
  _Res_NumFiles = 0;
  _Res_AsyncLoadCount = 0;
  _Res_BlockLoadBusy = 0;
  _Res_uMemAllocFlags = 0;
  // Set last, once the list, the buffer and the counters are ready, because _ResCheck and the open
  // functions take this flag as their permission to use them.
  _Res_ModuleActive = 1;
  return Code(0);
}

u32 ResShutdown() {
  if (!_Res_ModuleActive) return Code(RES_ERR_NOT_ACTIVE);
  // Loads in flight write into memory that closing frees.
  ResSync(0);
  {
    Lock lock;
    // Dropping keep-open and forcing the count to 1 makes a single ResClose final however many
    // users remain. Closing one file can also remove its nested files, so the count and the last
    // entry are read afresh on each turn.
    while (_Res_NumFiles) {
      ResFileT* f = _Res_ResourceFileList[_Res_NumFiles - 1];
      f->uFlags &= ~u32(RES_FILE_KEEP_OPEN);
      f->uRefCount = 1;
      ResClose(f);
    }
    MemFree(_Res_ResourceFileList);
    MemFree(_Res_BlockLoadBuffer);
    _Res_ResourceFileList = nullptr;
    _Res_BlockLoadBuffer = nullptr;
    _Res_ModuleActive = 0;
  }
  SysShutdownCriticalSectionFunc(&_Res_CS);
  SysShutdownCriticalSectionFunc(&_ResCount_CS);
  if (GCmpIsActive()) GCmpShutdown();
  return Code(0);
}

// Returns the flags that were in force, so a caller can change them for a few loads and then put
// them back.
u32 ResSetMemFlags(u32 uNewFlags) {
  u32 old = _Res_uMemAllocFlags;
  _Res_uMemAllocFlags = uNewFlags;
  return old;
}
u32 ResSetMemAllocFlags(u32 uNewFlags) { return ResSetMemFlags(uNewFlags); }
u32 ResGetMemAllocFlags() { return _Res_uMemAllocFlags; }

void* _ResAlloc(u32 heap, u32 size, u32 flags, const char* label) {
  // The label is set only around this allocation and cleared straight after it, so later
  // allocations from the heap do not inherit it. A size of 0 becomes 1, which lets an empty
  // resource have an address, since null means failure to the callers.
  if (label) MemSetGroupLabel(heap, label);
  void* p = MemHAllocMem(heap, size ? size : 1, flags | MEM_FLAG_ALIGN32, 0);
  if (label) MemSetGroupLabel(heap, nullptr);
  return p;
}

// Hands the code back unchanged, so a caller can report and return in one expression. A null file
// or name is printed as a question mark.
u32 _ResRefuse(const ResFileT* f, u32 index, u32 code) {
  std::fprintf(stderr, "res: %s: resource %u refused (error 0x%x)\n", f && f->Filename ? f->Filename : "?", index, code);
  return code;
}

void _ResYield(ResFileT* /*f*/) {
  // The lock must be open while the thread sleeps, or a completion that needs it could never run
  // and the waiter would spin for ever. Callers must expect the list and the file states to have
  // changed on return.
  ResUnlockT unlock;
  SysReleaseTimeFunc();
}

void _ResWaitResource(ResFileT* f, u32 index) {
  while (f->ResourceFlags[index] & RES_STATE_LOADING) _ResYield(f);
}

// ---------------------------------------------------------------------------
// [SECTION] file list
// ---------------------------------------------------------------------------
namespace {

// Index of the first entry not below name.
u32 LowerBound(const char* name) {
  // Binary search over the half-open range lo to hi. With the names a, c, e and a search for d,
  // mid is 1 (c, below), then 2 (e, not below), and 2 is returned. A name above every entry
  // returns _Res_NumFiles, which is not a valid index.
  u32 lo = 0, hi = _Res_NumFiles;
  while (lo < hi) {
    u32 mid = (lo + hi) / 2;
    if (std::strcmp(_Res_ResourceFileList[mid]->Filename, name) < 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

ResFileT* Find(const char* name) {
  if (!_Res_ModuleActive || !name) return nullptr;
  u32 i = LowerBound(name);
  if (i < _Res_NumFiles && std::strcmp(_Res_ResourceFileList[i]->Filename, name) == 0) return _Res_ResourceFileList[i];
  return nullptr;
}

// The list must have a free slot, as the tail moves up by one. NewNode tests for that, and
// ResOpenDevice tests again after its reads. Inserting at the lower bound keeps the order that
// Find depends on.
void Insert(ResFileT* f) {
  u32 i = LowerBound(f->Filename);
  std::memmove(_Res_ResourceFileList + i + 1, _Res_ResourceFileList + i, (_Res_NumFiles - i) * sizeof(ResFileT*));
  _Res_ResourceFileList[i] = f;
  ++_Res_NumFiles;
}

// Searches by address and not by name; a record that was never inserted is left alone.
void Remove(ResFileT* f) {
  for (u32 i = 0; i < _Res_NumFiles; ++i) {
    if (_Res_ResourceFileList[i] == f) {
      std::memmove(_Res_ResourceFileList + i, _Res_ResourceFileList + i + 1,
                   (_Res_NumFiles - i - 1) * sizeof(ResFileT*));
      --_Res_NumFiles;
      return;
    }
  }
}

ResFileT* NewNode(const char* name) {
  // Builds an unlisted record with its own copy of the name and an unused handle. The caller
  // either inserts it or gives it to FreeNode.
  if (_Res_NumFiles >= _Res_MaxFiles) return nullptr;
  ResFileT* f = static_cast<ResFileT*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(ResFileT), _Res_uMemAllocFlags, 0));
  if (!f) return nullptr;
  std::memset(f, 0, sizeof *f);
  // Zero could be a real stream number, so the cleared record is marked with -1; CloseNow closes a
  // stream only when its number is not negative.
  f->FileID = -1;
  f->CacheFileID = -1;
  size_t len = std::strlen(name) + 1;
  f->Filename = static_cast<char*>(MemHAllocMem(MEM_HEAP_MAIN, u32(len), _Res_uMemAllocFlags, 0));
  if (!f->Filename) {
    MemFree(f);
    return nullptr;
  }
  std::memcpy(f->Filename, name, len);
  for (;;) {
    // Zero is skipped on wrap-round because a null handle means no file. After a wrap a serial may
    // still belong to a long-open file, so each candidate is compared with the listed handles; the
    // search ends because the list is far shorter than the range of serials.
    _Res_LastHandle = _Res_LastHandle >= RES_HANDLE_LIMIT ? 1 : _Res_LastHandle + 1;
    ResFileT* h = reinterpret_cast<ResFileT*>(uintptr_t(_Res_LastHandle));
    bool used = false;
    for (u32 i = 0; i < _Res_NumFiles && !used; ++i) used = _Res_ResourceFileList[i]->Handle == h;
    if (!used) {
      f->Handle = h;
      break;
    }
  }
  return f;
}

void FreeNode(ResFileT* f) {
  if (f->Filename) MemFree(f->Filename);
  MemFree(f);
}

}  // namespace

// Takes either a handle or a record address and, on success, replaces f with the record, so
// callers must use f only after the check. The value is compared with the list and never
// dereferenced, so a handle to a closed file is refused and not followed.
u32 _ResCheck(ResFileT*& f) {
  if (!_Res_ModuleActive) return RES_ERR_NOT_ACTIVE;
  if (!f) return RES_ERR_BAD_FILE;
  const bool handle = uintptr_t(f) <= RES_HANDLE_LIMIT;
  for (u32 i = 0; i < _Res_NumFiles; ++i) {
    ResFileT* o = _Res_ResourceFileList[i];
    if (handle ? o->Handle == f : o == f) {
      f = o;
      return 0;
    }
  }
  return RES_ERR_BAD_FILE;
}

u32 _ResCheckIndex(ResFileT*& f, u32 index) {
  if (u32 c = _ResCheck(f)) return c;
  // A file being written has no resources to load or query yet, so every call that goes by index
  // refuses it.
  if (f->FileInfo.bCreatedFile) return RES_ERR_BAD_FILE;
  return index < f->FileInfo.NumResources ? 0u : u32(RES_ERR_BAD_INDEX);
}

// ---------------------------------------------------------------------------
// [SECTION] opening
// ---------------------------------------------------------------------------
ResFileT* ResOpenDevice(const char* filename, s32 device) {
  if (!_Res_ModuleActive) {
    Code(RES_ERR_NOT_ACTIVE);
    return nullptr;
  }
  if (!filename) {
    Code(RES_ERR_BAD_FILE);
    return nullptr;
  }
  Lock lock;
  // A second open of the same name shares the record and returns the same handle; the device is
  // not compared.
  if (ResFileT* f = Find(filename)) {
    ++f->uRefCount;
    Code(0);
    return f->Handle;
  }
  ResFileT* f = NewNode(filename);
  if (!f) {
    Code(RES_ERR_BAD_FILE);
    return nullptr;
  }
  f->FileID = FileOpenFileDevice(filename, device);
  if (f->FileID < 0) {
    // The open's error is fetched before the clean-up, and a general open error stands in when
    // none was recorded.
    u32 c = SysGetLastError();
    FreeNode(f);
    Code(c ? c : FILE_ERR_OPEN);
    return nullptr;
  }
  f->Load.Type = RES_LOAD_STREAM;
  u32 c = _ResInitResourceFile(f);
  // The reads ran with the lock released: a completion may have opened the
  // same name meanwhile, and that open is shared.
  ResFileT* other = c ? nullptr : Find(filename);
  // Three cases end here: the tables could not be read, another open of the name won, or the list
  // filled up meanwhile. The tables are freed here only when reading them succeeded.
  if (c || other || _Res_NumFiles >= _Res_MaxFiles) {
    if (!c) _ResFreeTables(f);
    {
      ResUnlockT unlock;
      FileClose(f->FileID);
    }
    FreeNode(f);
    if (other) {
      ++other->uRefCount;
      Code(0);
      return other->Handle;
    }
    Code(c ? c : RES_ERR_BAD_FILE);
    return nullptr;
  }
  f->uRefCount = 1;
  Insert(f);
  Code(0);
  return f->Handle;
}

ResFileT* ResOpenRam(ResFileT* ParentFile, u32 ResIndex, u32 Heap, u32 AuxRamHeap) {
  Lock lock;
  if (u32 c = _ResCheckIndex(ParentFile, ResIndex)) {
    Code(c);
    return nullptr;
  }
  // The same resource of the same parent is shared; a name that another
  // parent's resource already took gets a suffix instead.
  for (u32 i = 0; i < _Res_NumFiles; ++i) {
    // ParentFile is already a record here, since the check above replaced the handle, so it can be
    // compared with the stored parent.
    ResFileT* o = _Res_ResourceFileList[i];
    if ((o->Load.Type == RES_LOAD_RAM || o->Load.Type == RES_LOAD_AUXRAM) && o->Load.ResFile == ParentFile &&
        o->Load.ResID == ResIndex) {
      ++o->uRefCount;
      Code(0);
      return o->Handle;
    }
  }
  char name[48];
  // Resource 7 of "levels.res" is named "levels.res7", and if that is taken "levels.res7#2". At
  // most 12 characters of the parent's name are used, so the longest result is 34 characters and
  // fits the buffer.
  std::snprintf(name, sizeof name, "%.12s%u", ParentFile->Filename, ResIndex);
  for (u32 k = 2; Find(name); ++k) std::snprintf(name, sizeof name, "%.12s%u#%u", ParentFile->Filename, ResIndex, k);
  ResFileT* f = NewNode(name);
  if (!f) {
    Code(RES_ERR_BAD_FILE);
    return nullptr;
  }
  f->Load.Type = AuxRamHeap == MEM_HEAP_MAIN ? RES_LOAD_RAM : RES_LOAD_AUXRAM;
  f->Load.Heap = Heap;
  f->Load.ResFile = ParentFile;
  f->Load.ResID = ResIndex;
  f->Load.AuxRamHeap = AuxRamHeap;
  // The nested file reads from the parent's loaded resource, so the image stays loaded until
  // CloseNow unloads it. Each failure after this point must also unload it.
  u8* image = static_cast<u8*>(ResLoad(ParentFile, ResIndex, Heap));
  if (!image) {
    u32 c = SysGetLastError();
    FreeNode(f);
    Code(c ? c : RES_ERR_BAD_FILE);
    return nullptr;
  }
  u32 c = _ResInitRamResourceFile(f, image, ResGetSize(ParentFile, ResIndex), AuxRamHeap);
  if (c) {
    if (f->Load.AuxAddr) MemFree(reinterpret_cast<void*>(uintptr_t(f->Load.AuxAddr)));
    ResUnLoad(ParentFile, ResIndex);
    FreeNode(f);
    Code(c);
    return nullptr;
  }
  f->uRefCount = 1;
  Insert(f);
  Code(0);
  return f->Handle;
}

ResFileT* ResCreateInBuffer(const char* filename, void* pBuffer, u32 MaxWriteSize, u16 NumResources, u16 Align,
                            u32 HashType, u8 bAllowCompression) {
  if (!_Res_ModuleActive) {
    Code(RES_ERR_NOT_ACTIVE);
    return nullptr;
  }
  Lock lock;
  // Unlike the other opens, a name already in the list is refused, not shared: two writers would
  // lay out the same file.
  if (!filename || !pBuffer || Find(filename)) {
    Code(RES_ERR_BAD_FILE);
    return nullptr;
  }
  ResFileT* f = NewNode(filename);
  if (!f) {
    Code(RES_ERR_BAD_FILE);
    return nullptr;
  }
  f->pWriteBuffer = static_cast<u8*>(pBuffer);
  f->FileInfo.MaxWriteSize = MaxWriteSize;
  if (u32 c = _ResCreateLayout(f, NumResources, Align, HashType, bAllowCompression)) {
    _ResFreeTables(f);
    FreeNode(f);
    Code(c);
    return nullptr;
  }
  f->uRefCount = 1;
  Insert(f);
  Code(0);
  return f->Handle;
}

// ---------------------------------------------------------------------------
// [SECTION] closing
// ---------------------------------------------------------------------------
namespace {

void CloseNow(ResFileT* f);

// Files held in one of f's resources go first: their images are f's memory.
void CloseChildren(ResFileT* f) {
  // Closing a child can close its own children too and shift the list by several places, so the
  // scan starts again from the first entry.
  for (u32 i = 0; i < _Res_NumFiles;) {
    ResFileT* o = _Res_ResourceFileList[i];
    if ((o->Load.Type == RES_LOAD_RAM || o->Load.Type == RES_LOAD_AUXRAM) && o->Load.ResFile == f) {
      CloseNow(o);
      i = 0;
    } else {
      ++i;
    }
  }
}

// Final close, whatever the reference count. The order matters: nested files, pending reads and
// deferred completions must be finished before the memory they use is freed, and the record goes
// last.
void CloseNow(ResFileT* f) {
  CloseChildren(f);
  const u32 n = f->FileInfo.NumResources;
  if (!f->FileInfo.bCreatedFile) {
    for (u32 i = 0; i < n; ++i) _ResWaitResource(f, i);
    // Completions held back for later name this file's memory: they go now.
    _ResDeliverTimed(0xFFFFFFFFu, f);
    // _ResUnLoad skips protected resources, so the bit is cleared first to have their memory freed
    // as well.
    for (u32 i = 0; i < n; ++i) f->ResourceFlags[i] &= u8(~RES_STATE_PROTECTED);
    ResUnLoadAll(f);
  }
  _ResFreeTables(f);
  if (f->Load.Type == RES_LOAD_STREAM || f->Load.Type == RES_LOAD_BLOCK) {
    if (f->FileID >= 0) {
      ResUnlockT unlock;
      FileClose(f->FileID);
    }
  } else {
    // The image belongs to a resource of the parent, which is still listed because children close
    // first. Its protection is lifted so that the unload takes effect; a record without a parent
    // fails the check.
    ResFileT* parent = f->Load.ResFile;
    if (_ResCheckIndex(parent, f->Load.ResID) == 0) {
      parent->ResourceFlags[f->Load.ResID] &= u8(~RES_STATE_PROTECTED);
      ResUnLoad(parent, f->Load.ResID);
    }
    if (f->Load.Type == RES_LOAD_AUXRAM && f->Load.AuxAddr) MemFree(reinterpret_cast<void*>(uintptr_t(f->Load.AuxAddr)));
  }
  Remove(f);
  FreeNode(f);
}

}  // namespace

u32 ResClose(ResFileT* ResFile) {
  Lock lock;
  if (u32 c = _ResCheck(ResFile)) return Code(c);
  ResFileT* f = ResFile;
  if (!f->Filename) return Code(RES_ERR_BAD_INDEX);
  if (f->FileInfo.bCreatedFile) {
    // The result of finishing the file is kept and returned, but the record is closed even when
    // that step failed.
    u32 c = _ResCloseWrite(f);
    CloseNow(f);
    return Code(c);
  }
  if (f->uRefCount) --f->uRefCount;
  // Without the keep-open flag one close ends the file for every user; their
  // handles are refused from then on.
  if (f->uRefCount > 0 && (f->uFlags & RES_FILE_KEEP_OPEN)) {
    // With this flag, a close that leaves other users still drops the loaded data, while the file
    // and its handle stay usable; a later load reads it again.
    if (f->uFlags & RES_FILE_UNLOAD_ON_CLOSE) {
      u32 c = 0;
      for (u32 i = 0; i < f->FileInfo.NumResources; ++i)
        if (f->ResourceFlags[i] & RES_STATE_LOADED)
          if (u32 e = _ResUnLoad(f, i)) c = e;
      return Code(c);
    }
    return Code(0);
  }
  CloseNow(f);
  return Code(0);
}

u32 ResIsOpen(const char* ResName) {
  // Tested before the lock is taken, because the critical section exists only between ResInit and
  // ResShutdown.
  if (!_Res_ModuleActive) return 0;
  Lock lock;
  return Find(ResName) ? 1 : 0;
}

u32 ResGetOpenCount(ResFileT* f) {
  Lock lock;
  return _ResCheck(f) ? 0 : f->uRefCount;
}

// ---------------------------------------------------------------------------
// [SECTION] flags and queries
// ---------------------------------------------------------------------------
u32 ResSetFlags(ResFileT* f, u32 uFlags) {
  if (u32 c = _ResCheck(f)) return c;
  f->uFlags |= uFlags;
  return 0;
}

u32 ResClearFlags(ResFileT* f, u32 uFlags) {
  if (u32 c = _ResCheck(f)) return c;
  f->uFlags &= ~uFlags;
  return 0;
}

u32 ResGetFileFlags(ResFileT* f) { return _ResCheck(f) ? 0 : f->uFlags; }

u32 ResUnprotect(ResFileT* f, u32 index) {
  if (u32 c = _ResCheckIndex(f, index)) return c;
  f->ResourceFlags[index] &= u8(~RES_STATE_PROTECTED);
  return 0;
}

u32 ResGetNumResources(ResFileT* f) {
  Lock lock;
  if (u32 c = _ResCheck(f)) {
    Code(c);
    return 0;
  }
  Code(0);
  return f->FileInfo.NumResources;
}

u32 ResGetAlignment(ResFileT* f) {
  Lock lock;
  if (u32 c = _ResCheck(f)) {
    Code(c);
    return 0;
  }
  Code(0);
  return f->FileInfo.Align;
}

u32 ResGetSize(ResFileT* f, u32 index) {
  Lock lock;
  if (u32 c = _ResCheckIndex(f, index)) {
    Code(c);
    return 0;
  }
  ResDirInfo_t d;
  _ResGetDirInfo(f, index, &d);
  Code(0);
  // This is the size after decompression, which is what a buffer for ResLoadToBuffer must hold,
  // not the size stored in the file.
  return d.FullSize;
}

u32 ResIsLoaded(ResFileT* f, u32 index) { return HasState(f, index, RES_STATE_LOADED); }

u32 ResIsLoading(ResFileT* f, u32 index) { return HasState(f, index, RES_STATE_LOADING); }

u8 ResGetFlags(ResFileT* f, u32 index) {
  Lock lock;
  if (_ResCheckIndex(f, index)) return 0;
  return f->ResourceFlags[index];
}

u32 ResGetStreamInfo(ResFileT* f, u32 index, u32* pSize, u32* pOffset, s32* pFile) {
  Lock lock;
  if (u32 c = _ResCheckIndex(f, index)) return Code(c);
  ResDirInfo_t d;
  _ResGetDirInfo(f, index, &d);
  // A caller that streams the bytes itself would get packed data, so only a resource stored plain
  // is described.
  if (d.StoredSize != d.FullSize || d.CompressType != GCMP_NONE) return Code(RES_ERR_STREAM_PACKED);
  if (pSize) *pSize = d.FullSize;
  // The directory's offset counts from the start of the data block; adding DataOffset gives a
  // position from the start of the file. With a data block at 2048 and an offset of 96, the result
  // is 2144.
  if (pOffset) *pOffset = f->FileInfo.DataOffset + d.Offset;
  if (pFile) *pFile = f->FileID;
  return Code(0);
}
