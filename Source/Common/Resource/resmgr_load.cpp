// Resource manager loads: synchronous loads, the buffer variants, unloading,
// whole-file loads and write-back.
//
// [SECTION] reading and decompressing
// [SECTION] block-codec loads
// [SECTION] one resource
// [SECTION] public loads
// [SECTION] unloading
// [SECTION] whole file
// [SECTION] write-back
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Source/Common/GCmp/gcmp.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res_local.h"
#include "Source/Common/Resource/resqkl.h"
#include "Source/Common/fileio/file.h"

namespace {

using Lock = ResLock;

// Brings resources into memory, gives them back and writes them in place. A load checks the file,
// waits for a read already running on the same resource, picks memory and then reads from the
// stream, the parent's image or auxiliary RAM, decompressing where needed. Each resource's state
// bits record who owns its memory, and unloading goes by those bits alone. A whole-file load puts
// every resource into one block, and single loads then hand out addresses inside it. Waits release
// the manager's lock, and the block decoder's shared state serves one load at a time, claimed
// through _Res_BlockLoadBusy.
u32 Code(u32 c) { return SysSetLastErrorFunc(c); }

// Sizes are rounded and summed in 64 bits: a damaged size near 4 GiB must not
// wrap round to a small one.
u64 Round32(u64 v) { return (v + 31u) & ~u64(31); }
// Works for any alignment, not just powers of two, and an alignment of 0 leaves the value alone.
// For example, 70 with an alignment of 32 gives 101 / 32 = 3 units, or 96.
u64 RoundTo(u64 v, u32 align) { return align ? (v + align - 1) / align * align : v; }

// The largest block a whole-file load asks for; a sum of full sizes beyond it
// comes from a damaged file.
constexpr u64 RES_BLOCK_MAX = 0xFFFFFFF0u;

// Allocation flags with the heap's two ends exchanged.
u32 OppositeEnd(u32 flags) {
  // With neither end flag set nothing changes, and with both set both stay set; the other flags
  // pass through.
  u32 ends = flags & (MEM_FLAG_FIRSTFIT_LOW | MEM_FLAG_FIRSTFIT_HIGH);
  flags &= ~u32(MEM_FLAG_FIRSTFIT_LOW | MEM_FLAG_FIRSTFIT_HIGH);
  if (ends & MEM_FLAG_FIRSTFIT_LOW) flags |= MEM_FLAG_FIRSTFIT_HIGH;
  if (ends & MEM_FLAG_FIRSTFIT_HIGH) flags |= MEM_FLAG_FIRSTFIT_LOW;
  return flags;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] reading and decompressing
// ---------------------------------------------------------------------------
namespace {
// Lives on the waiting caller's stack, so once a request is submitted the caller must not return
// before done is set.
struct SyncRead {
  std::atomic<u8> done{0};
  s32 bytes = 0;
  s32 error = 0;
};
void SyncReadDone(s32 totalBytes, s32 error, void* userData) {
  SyncRead* r = static_cast<SyncRead*>(userData);
  // The results are stored before done, because the waiter reads them as soon as it sees the flag.
  r->bytes = totalBytes;
  r->error = error;
  r->done = 1;
}
}  // namespace

u32 _ResReadSync(s32 stream, u32 pos, void* buf, u32 size) {
  // An empty read succeeds without a request, so a resource of size 0 never touches the stream.
  if (!size) return 0;
  SyncRead r;
  if (!_ResSeekSubmit(stream, pos,
                      [&] { return FileReadAsync(stream, buf, s32(size), FILE_SYNC_PRIORITY, SyncReadDone, &r); })) {
    // No request was accepted, so the completion will not run and waiting for done would never
    // end.
    u32 code = SysGetLastError();
    return code ? code : FILE_ERR_READ;
  }
  while (!r.done) _ResYield(nullptr);
  // The byte count decides: a full count is success, and the error value is looked at only when
  // the read fell short.
  if (r.bytes == s32(size)) return 0;
  return r.error ? u32(r.error) : FILE_ERR_READ;
}

u32 _ResDecompress(u32 type, const void* src, u32 stored, void* dst, u32 full) {
  // The whole input and the whole output are passed as single last blocks, so the codec can expect
  // no more of either. Source and destination must not overlap; the callers copy the packed bytes
  // aside first where they would.
  GCmpBlock_t in{};
  in.pData = static_cast<u8*>(const_cast<void*>(src));
  in.Size = stored;
  in.IsLast = 1;
  GCmpBlock_t out{};
  out.pData = static_cast<u8*>(dst);
  out.Size = full;
  out.IsLast = 1;
  GCmpInfo_t* info = GCmpStart(GCMP_DECOMPRESS, type, &in, &out);
  if (!info) return GCMP_ERR_NO_CODEC;
  while (info->State == GCMP_STATE_CONTINUE) GCmpProcess(info);
  const bool ok = info->State == GCMP_STATE_FINISHED;
  const u32 produced = out.Cursor;
  GCmpStop(info);
  if (!ok) return GCMP_ERR_BAD_DATA;
  // A stream that ends cleanly but yields fewer bytes than the directory promises is bad data too,
  // as the rest of the buffer would be undefined.
  return produced == full ? 0u : u32(GCMP_ERR_BAD_DATA);
}

// ---------------------------------------------------------------------------
// [SECTION] block-codec loads
// ---------------------------------------------------------------------------
// One block-codec load at a time: the block-load buffer and this decoder
// state are shared.
namespace {
// State carried from one block of a cyclic read to the next: the decoder, the bytes received so
// far and the first error. The in and out records must stay at a fixed address, since the decoder
// is given pointers to them.
struct BlockLoadT {
  GCmpInfo_t* info;
  GCmpBlock_t in, out;
  u32 type, stored, full, received;
  u32 error;
  u8 finished;
};
BlockLoadT _Res_Block;
}  // namespace

// The caller must already hold _Res_BlockLoadBusy, as this wipes the shared state. Clearing info
// is what makes the first block start a new decoder.
void _ResBlockBegin(u32 type, u32 stored, void* dst, u32 full) {
  std::memset(&_Res_Block, 0, sizeof _Res_Block);
  _Res_Block.type = type;
  _Res_Block.stored = stored;
  _Res_Block.full = full;
  _Res_Block.out.pData = static_cast<u8*>(dst);
  _Res_Block.out.Size = full;
  _Res_Block.out.IsLast = 1;
}

// Per block of a cyclic read: feeds the block to the decoder.
void _ResBlockLoadCompFileAsyncBlockCallback(s32 bytes, char* block, s32 error, void*) {
  BlockLoadT& b = _Res_Block;
  // The read goes on delivering blocks after the decoder has ended or failed; those are ignored so
  // that the first error is kept.
  if (b.finished || b.error) return;
  if (error || bytes <= 0) {
    b.error = error ? u32(error) : FILE_ERR_READ;
    return;
  }
  b.in.pData = reinterpret_cast<u8*>(block);
  b.in.Size = u32(bytes);
  b.in.Cursor = 0;
  b.received += u32(bytes);
  // The last block is recognised by the running total. With 70 stored bytes arriving as 32, 32 and
  // 6, the totals are 32, 64 and 70, and only the third is marked last.
  b.in.IsLast = b.received >= b.stored;
  // The decoder is started here and not in _ResBlockBegin because it needs the first block as
  // input.
  if (!b.info) {
    b.info = GCmpBlockStart(b.type, GCMP_DECOMPRESS, &b.in, &b.out);
    if (!b.info) {
      b.error = GCMP_ERR_NO_CODEC;
      return;
    }
  }
  for (;;) {
    GCmpState_t st = GCmpBlockProcess(b.info);
    if (st == GCMP_STATE_CONTINUE) continue;
    // The decoder has used up this block and stays open for the next one. The same state on the
    // last block means the data was cut short, and it falls through to the error below.
    if (st == GCMP_STATE_NEEDINPUT && !b.in.IsLast) return;
    if (st != GCMP_STATE_FINISHED || b.out.Cursor != b.full) b.error = GCMP_ERR_BAD_DATA;
    break;
  }
  GCmpBlockStop(b.info);
  b.info = nullptr;
  // Also set after bad data: it says that the decoder is closed, while error says how it went.
  b.finished = 1;
}

// Ends the shared state after the read; 0 when the data arrived whole.
u32 _ResBlockEnd(s32 bytesRead, s32 error) {
  BlockLoadT& b = _Res_Block;
  // Still open when the read stopped before the last block or was never submitted, so it is closed
  // here.
  if (b.info) {
    GCmpBlockStop(b.info);
    b.info = nullptr;
  }
  // The decoder's own error comes first, then the file layer's; a read that looks fine but was
  // short or left the data unfinished is bad data.
  u32 code = b.error;
  if (!code && error) code = u32(error);
  if (!code && (u32(bytesRead) < b.stored || !b.finished)) code = GCMP_ERR_BAD_DATA;
  // Cleared last, after the code has been taken from the shared state, because another load may
  // claim and wipe that state from this moment on.
  _Res_BlockLoadBusy = 0;
  return code;
}

// Claims the block-load machinery, waiting for a load that holds it.
void _ResBlockClaim() {
  for (;;) {
    // Reset on every turn, since a failed exchange overwrites it with the value it found.
    u8 expected = 0;
    if (_Res_BlockLoadBusy.compare_exchange_strong(expected, 1)) return;
    _ResYield(nullptr);
  }
}

namespace {
// Synchronous form of a block-codec load: the data is decoded straight into dst by the block
// callback while this thread waits. The claim must come before _ResBlockBegin, or a running load
// would lose its state.
u32 BlockReadSync(s32 stream, u32 pos, u32 type, u32 stored, void* dst, u32 full) {
  _ResBlockClaim();
  _ResBlockBegin(type, stored, dst, full);
  u32 code = 0;
  SyncRead r;
  if (!_ResSeekSubmit(stream, pos, [&] {
        return FileReadAsyncCyclic(stream, _Res_BlockLoadBuffer, s32(stored), FILE_SYNC_PRIORITY, SyncReadDone, &r,
                                   _ResBlockLoadCompFileAsyncBlockCallback, s32(RES_BLOCK_BUFFER_SIZE));
      }))
    code = FILE_ERR_READ;
  if (code) {
    // Called only to release the claim; its result is dropped in favour of the submission error.
    _ResBlockEnd(0, 0);
    return code;
  }
  while (!r.done) _ResYield(nullptr);
  return _ResBlockEnd(r.bytes, r.error);
}
}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] one resource
// ---------------------------------------------------------------------------
// Chooses the memory for a load. *pOwned tells whether the manager allocated it.
u32 _ResGetResourceBuffer(ResFileT* f, u32 index, u32 heap, void** ppBuffer, u8 bAsync) {
  ResDirInfo_t d;
  _ResGetDirInfo(f, index, &d);
  // The block holds this resource already, but it serves only requests for the heap it was loaded
  // into; another heap gets memory of its own below.
  if (f->Load.Type == RES_LOAD_BLOCK && f->Load.Heap == heap && f->Load.pBlockOffset) {
    *ppBuffer = f->Load.BlockData + f->Load.pBlockOffset[index];
    return RES_STATE_IN_BLOCK;
  }
  // Points straight into the parent's image, with no allocation. For a packed resource this is the
  // address of the packed bytes, which ReadResource later replaces with new memory.
  if (f->Load.Type == RES_LOAD_RAM) {
    *ppBuffer = f->Load.BlockData + f->FileInfo.DataOffset + d.Offset;
    return RES_STATE_EXTERNAL;
  }
  if (f->Load.Type == RES_LOAD_AUXRAM) {
    *ppBuffer = nullptr;  // the download makes the memory
    return RES_STATE_EXTERNAL;
  }
  char label[40];
  std::snprintf(label, sizeof label, "RLR%u:%s", index, f->Filename);
  *ppBuffer = _ResAlloc(heap, d.FullSize, bAsync ? 0 : _Res_uMemAllocFlags, bAsync ? "RESOURCE.LIB" : label);
  // Zero tells the caller that the allocation failed.
  return *ppBuffer ? RES_STATE_OWNED : 0;
}

namespace {

// Gets the bytes by the file's kind. For files held in memory, made holds any new memory; it is
// either adopted as the result, with *pNewOwned set, or copied into the caller's buffer and freed.
// Files on a stream always fill the buffer passed in.
u32 ReadResource(ResFileT* f, u32 index, void** ppBuffer, u8* pNewOwned) {
  ResDirInfo_t d;
  _ResGetDirInfo(f, index, &d);
  const bool packed = d.CompressType != GCMP_NONE;
  *pNewOwned = 0;
  u32 code = 0;
  // Work memory is labelled for the heap's accounting by index and name.
  char label[40];
  if (f->Load.Type == RES_LOAD_RAM || f->Load.Type == RES_LOAD_AUXRAM) {
    u8* made = nullptr;
    std::snprintf(label, sizeof label, f->Load.Type == RES_LOAD_RAM ? "%u%s" : "RLR%u;%s", index, f->Filename);
    if (f->Load.Type == RES_LOAD_RAM) {
      const u8* src = f->Load.BlockData + f->FileInfo.DataOffset + d.Offset;
      if (!packed) {
        // When the buffer is the image's own address the data is already in place and nothing is
        // copied.
        if (src != *ppBuffer) std::memmove(*ppBuffer, src, d.FullSize);
      } else {
        made = static_cast<u8*>(_ResAlloc(MEM_HEAP_MAIN, d.FullSize, _Res_uMemAllocFlags, label));
        if (!made) return RES_ERR_BAD_FILE;
        code = _ResDecompress(d.CompressType, src, d.StoredSize, made, d.FullSize);
        // The address chosen earlier was that of the packed bytes, so it is cleared; the step
        // below then adopts the decompressed memory and does not copy over the image.
        if (*ppBuffer == src) *ppBuffer = nullptr;
      }
    } else {
      // For example, 70 stored bytes give a transfer of 96, cut to 80 when only 80 bytes of the
      // data block remain.
      const u32 aux = f->FileInfo.DataOffset + d.Offset;
      // The transfer is rounded up to 32 bytes, but never past the data block.
      const u32 span = u32(std::min<u64>(Round32(d.StoredSize), u64(f->Load.DataSize) - d.Offset));
      if (!packed) {
        made = static_cast<u8*>(_ResAlloc(MEM_HEAP_MAIN, span, _Res_uMemAllocFlags, label));
        if (!made) return RES_ERR_BAD_FILE;
        if (d.StoredSize) AuxRamDownload(made, aux, span);
      } else {
        // The scratch memory is asked for from the other end of the heap than the result when an
        // end is set, so that freeing it leaves no hole next to the longer-lived block.
        u8* tmp = static_cast<u8*>(_ResAlloc(MEM_HEAP_MAIN, span, OppositeEnd(_Res_uMemAllocFlags), label));
        made = static_cast<u8*>(_ResAlloc(MEM_HEAP_MAIN, d.FullSize, _Res_uMemAllocFlags, label));
        if (tmp && made) {
          AuxRamDownload(tmp, aux, span);
          code = _ResDecompress(d.CompressType, tmp, d.StoredSize, made, d.FullSize);
        } else {
          code = RES_ERR_BAD_FILE;
        }
        if (tmp) MemFree(tmp);
        // If only the scratch allocation failed, made is still set and is freed by the common
        // error path below.
        if (!made) return code;
      }
    }
    if (made) {
      if (code) {
        MemFree(made);
        return code;
      }
      // No buffer means the caller left the choice open, so the new memory becomes the result and
      // the caller must record that it is owned.
      if (!*ppBuffer) {
        *ppBuffer = made;
        *pNewOwned = 1;
      } else {
        std::memcpy(*ppBuffer, made, d.FullSize);
        MemFree(made);
      }
    }
    _ResLLFlushRange(*ppBuffer, d.FullSize);
    return code;
  }
  s32 stream = f->FileID;
  u32 pos = f->FileInfo.DataOffset + d.Offset;
  // Stream and position start out as the file's own and are passed by address, so the quickload
  // lookup can point the read elsewhere; if it leaves them alone, the normal place is read.
  ResQuickloadIsInFile(RES_QUICKLOAD_RESOURCE, f->Filename, index, &stream, &pos);
  std::snprintf(label, sizeof label, "RLR%u:%s", index, f->Filename);
  if (!packed) {
    code = _ResReadSync(stream, pos, *ppBuffer, d.FullSize);
  } else if (!GCmpIsBlockCodec(d.CompressType)) {
    // A stream codec needs its packed input whole, so scratch memory of the stored size is used.
    // The block codec branch below needs none, as it decodes out of the shared buffer.
    u8* tmp = static_cast<u8*>(_ResAlloc(MEM_HEAP_MAIN, d.StoredSize, _Res_uMemAllocFlags, label));
    if (!tmp) return RES_ERR_BAD_FILE;
    code = _ResReadSync(stream, pos, tmp, d.StoredSize);
    if (!code) code = _ResDecompress(d.CompressType, tmp, d.StoredSize, *ppBuffer, d.FullSize);
    MemFree(tmp);
  } else {
    code = BlockReadSync(stream, pos, d.CompressType, d.StoredSize, *ppBuffer, d.FullSize);
  }
  _ResLLFlushRange(*ppBuffer, d.FullSize);
  return code;
}

}  // namespace

// Reads resource index into *ppBuffer. For a file held in memory *ppBuffer
// may be replaced by new memory (then *pNewOwned is set).
u32 _ResLoadResEx(ResFileT* f, u32 index, void** ppBuffer, u8* pNewOwned) {
  // Failures of the read paths meet here, so each is reported once with the file and index.
  const u32 code = ReadResource(f, index, ppBuffer, pNewOwned);
  return code ? _ResRefuse(f, index, code) : 0u;
}

u32 _ResLoadRes(ResFileT* f, u32 index, void** ppBuffer) {
  u8 owned = 0;
  u32 code = _ResLoadResEx(f, index, ppBuffer, &owned);
  // New memory made during the load belongs to the manager, and without this bit unloading would
  // not free it.
  if (!code && owned) f->ResourceFlags[index] |= RES_STATE_OWNED;
  return code;
}

void* _ResReference(ResFileT* f, u32 index) {
  // The resource must be loaded. For one in a block the address is worked out on first use, and
  // LockCount rises only when the referenced bit was clear, so two loads of the same resource
  // count once.
  std::atomic<u8>& st = f->ResourceFlags[index];
  if ((st & RES_STATE_IN_BLOCK) && !f->ResourceData[index])
    f->ResourceData[index] = f->Load.BlockData + f->Load.pBlockOffset[index];
  if ((st & RES_STATE_IN_BLOCK) && !(st & RES_STATE_REFERENCED)) ++f->Load.LockCount;
  st |= RES_STATE_REFERENCED;
  return f->ResourceData[index];
}

namespace {

// A load into memory chosen by the manager; null on failure.
void* LoadChosen(ResFileT* f, u32 index, u32 heap) {
  void* buf = nullptr;
  u32 kind = _ResGetResourceBuffer(f, index, heap, &buf, 0);
  // Happens when one resource was unloaded while the block stayed: the data is still there, so
  // restoring the state is enough. The referenced bit is left out so that _ResReference counts the
  // use.
  if (kind == RES_STATE_IN_BLOCK) {
    f->ResourceData[index] = buf;
    f->ResourceFlags[index] = RES_STATE_OWNED | RES_STATE_LOADED | RES_STATE_IN_BLOCK;
    return _ResReference(f, index);
  }
  if (!kind) {
    Code(_ResRefuse(f, index, RES_ERR_BAD_FILE));
    return nullptr;
  }
  // Kept to notice whether the load replaced the buffer.
  void* original = buf;
  u8 newOwned = 0;
  // Another thread's call sees the read in progress.
  f->ResourceFlags[index] |= RES_STATE_LOADING;
  u32 code = _ResLoadResEx(f, index, &buf, &newOwned);
  f->ResourceFlags[index] &= u8(~RES_STATE_LOADING);
  if (code) {
    // Only memory allocated for this load is freed; an external address belongs to the parent's
    // image.
    if (kind == RES_STATE_OWNED && buf) MemFree(buf);
    Code(code);
    return nullptr;
  }
  u8 st = RES_STATE_LOADED | RES_STATE_REFERENCED;
  // The state decides what unloading does. A plain resource in a parent's image becomes external
  // and is never freed from here, while a packed one was expanded into new memory and becomes
  // owned.
  if (kind == RES_STATE_OWNED || newOwned) st |= RES_STATE_OWNED;
  if (kind == RES_STATE_EXTERNAL && !newOwned && buf == original) st |= RES_STATE_EXTERNAL;
  f->ResourceData[index] = buf;
  f->ResourceFlags[index] = st;
  Code(0);
  return buf;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] public loads
// ---------------------------------------------------------------------------
void* ResLoad(ResFileT* ResFile, u32 ResIndex, u32 Heap) {
  Lock lock;
  if (u32 c = _ResCheckIndex(ResFile, ResIndex)) {
    Code(c);
    return nullptr;
  }
  _ResWaitResource(ResFile, ResIndex);
  // The wait may have released the lock and the file may have been closed in that time, so the
  // record is looked up again before it is read.
  if (_ResCheck(ResFile)) return nullptr;
  if (ResFile->ResourceFlags[ResIndex] & RES_STATE_LOADED) {
    Code(0);
    // Repeated loads return the same address and are not counted: a single ResUnLoad ends the
    // resource for every user.
    return _ResReference(ResFile, ResIndex);
  }
  return LoadChosen(ResFile, ResIndex, Heap);
}

void* ResLoadToBuffer(ResFileT* f, u32 index, void* pBuffer) {
  Lock lock;
  if (u32 c = _ResCheckIndex(f, index)) {
    Code(c);
    return nullptr;
  }
  _ResWaitResource(f, index);
  // An earlier copy wins: its address is returned, pBuffer is left untouched and the last error is
  // RES_ERR_LOADED. Callers must therefore use the returned pointer and not assume that it is
  // their own buffer.
  if (f->ResourceFlags[index] & RES_STATE_LOADED) {
    void* p = _ResReference(f, index);
    Code(RES_ERR_LOADED);
    return p;
  }
  if (!pBuffer) {
    Code(RES_ERR_BAD_FILE);
    return nullptr;
  }
  void* buf = pBuffer;
  u8 newOwned = 0;
  f->ResourceFlags[index] |= RES_STATE_LOADING;
  u32 code = _ResLoadResEx(f, index, &buf, &newOwned);
  f->ResourceFlags[index] &= u8(~RES_STATE_LOADING);
  if (code) {
    Code(code);
    return nullptr;
  }
  f->ResourceData[index] = pBuffer;
  // Recorded as loaded but not owned, so unloading forgets the address and leaves the caller's
  // memory alone. The buffer must outlive the loaded state, since later loads return it.
  f->ResourceFlags[index] = RES_STATE_LOADED | RES_STATE_REFERENCED;
  Code(0);
  return pBuffer;
}

u32 ResCopyToBuffer(ResFileT* f, u32 index, void* pBuffer) {
  Lock lock;
  if (u32 c = _ResCheckIndex(f, index)) return Code(c);
  if (!pBuffer) return Code(RES_ERR_BAD_FILE);
  _ResWaitResource(f, index);
  ResDirInfo_t d;
  _ResGetDirInfo(f, index, &d);
  const u8 st = f->ResourceFlags[index];
  if (st & RES_STATE_LOADED) {
    const void* src = f->ResourceData[index];
    // A resource in a block that nobody has asked for yet has no stored address, so it is worked
    // out here without counting a reference.
    if ((st & RES_STATE_IN_BLOCK) && !src) src = f->Load.BlockData + f->Load.pBlockOffset[index];
    std::memcpy(pBuffer, src, d.FullSize);
    return Code(0);
  }
  void* buf = pBuffer;
  u8 newOwned = 0;
  // Only the loading bit is set and cleared around the read. The resource does not become loaded,
  // so the manager keeps no link to the copy.
  f->ResourceFlags[index] |= RES_STATE_LOADING;
  u32 code = _ResLoadResEx(f, index, &buf, &newOwned);
  f->ResourceFlags[index] &= u8(~RES_STATE_LOADING);
  return Code(code);
}

// ---------------------------------------------------------------------------
// [SECTION] unloading
// ---------------------------------------------------------------------------
u32 _ResUnLoad(ResFileT* f, u32 index) {
  _ResWaitResource(f, index);
  std::atomic<u8>& st = f->ResourceFlags[index];
  // Unloading something not loaded, or protected, does nothing and still counts as success.
  if (!(st & RES_STATE_LOADED) || (st & RES_STATE_PROTECTED)) return 0;
  if ((st & RES_STATE_OWNED) && !(st & RES_STATE_EXTERNAL)) {
    // Memory inside a block cannot be freed piece by piece; only the reference is given back, and
    // the block stays until ResUnLoadAll.
    if (st & RES_STATE_IN_BLOCK) {
      if ((st & RES_STATE_REFERENCED) && f->Load.LockCount) --f->Load.LockCount;
    } else if (f->ResourceData[index]) {
      MemFree(f->ResourceData[index]);
    }
  }
  f->ResourceData[index] = nullptr;
  // Clears every bit, so the next load starts afresh and chooses memory again.
  st = 0;
  return 0;
}

u32 ResUnLoad(ResFileT* f, u32 index) {
  Lock lock;
  if (u32 c = _ResCheckIndex(f, index)) return Code(c);
  return Code(_ResUnLoad(f, index));
}

u32 ResUnLoadAll(ResFileT* f) {
  Lock lock;
  if (u32 c = _ResCheck(f)) return Code(c);
  u32 code = 0;
  // Resources still loading are included because _ResUnLoad waits for the read to end before it
  // frees the memory.
  for (u32 i = 0; i < f->FileInfo.NumResources; ++i)
    if (f->ResourceFlags[i] & (RES_STATE_LOADED | RES_STATE_LOADING))
      if (u32 e = _ResUnLoad(f, i)) code = e;
  // With the block gone the file goes back to being a stream, so later loads read from the file
  // again.
  if (f->Load.Type == RES_LOAD_BLOCK) {
    if (f->Load.BlockData) MemFree(f->Load.BlockData);
    if (f->Load.pBlockOffset) MemFree(f->Load.pBlockOffset);
    f->Load.BlockData = nullptr;
    f->Load.pBlockOffset = nullptr;
    f->Load.LockCount = 0;
    f->Load.Heap = 0;
    f->Load.Type = RES_LOAD_STREAM;
  }
  return Code(code);
}

// ---------------------------------------------------------------------------
// [SECTION] whole file
// ---------------------------------------------------------------------------
namespace {

// The resource that made a whole-file block too large for the heap: the first
// whose place ends beyond its largest free block.
u32 OversizeIndex(const ResFileT* f, const u32* places, u32 heap) {
  const u64 room = MemGetLargestFree(heap);
  const u32 n = f->FileInfo.NumResources;
  for (u32 i = 0; i < n; ++i) {
    ResDirInfo_t d;
    _ResGetDirInfo(f, i, &d);
    // In a file with compression the end is the place plus the aligned full size; otherwise it is
    // the end of the stored bytes. With 1000 bytes free and ends at 600, 900 and 1300, index 2 is
    // reported.
    const u64 end = f->pComp ? places[i] + RoundTo(d.FullSize, f->FileInfo.Align) : u64(d.Offset) + d.StoredSize;
    if (end > room) return i;
  }
  // The request can fail although no single end exceeds the free space; the last resource is then
  // named.
  return n ? n - 1 : 0;
}

u32 BlockLoad(ResFileT* f, u32 heap) {
  const u32 n = f->FileInfo.NumResources;
  const u32 align = f->FileInfo.Align;
  // An earlier block is released first, so that two blocks never need to fit at once.
  if (f->Load.Type == RES_LOAD_BLOCK) ResUnLoadAll(f);
  u32* places = static_cast<u32*>(MemHAllocMem(MEM_HEAP_MAIN, (n ? n : 1) * 4, _Res_uMemAllocFlags, 0));
  if (!places) return RES_ERR_BAD_FILE;
  ResDirInfo_t d;
  u64 size = f->Load.DataSize;
  if (f->pComp && n) {
    // Each place follows the previous resource's aligned full size, but never
    // lies before the resource's stored bytes (an empty resource still takes
    // an alignment unit on disc): expanding from the last to the first then
    // never overwrites bytes not yet expanded.
    u64 place = 0;
    // With an alignment of 32, say resource 0 is 40 bytes at offset 0, full size 100, and resource
    // 1 is 32 bytes at 64, full size 50. The places are 0 and 128, and the total is 192. Resource
    // 1 is expanded first, from 64 to 128, so resource 0 may then grow over bytes 64 to 99.
    for (u32 i = 0; i < n; ++i) {
      _ResGetDirInfo(f, i, &d);
      if (place < d.Offset) place = d.Offset;
      places[i] = u32(place);
      place += RoundTo(d.FullSize, align);
      // A full size that no block can hold is damaged.
      if (place > RES_BLOCK_MAX) {
        MemFree(places);
        return _ResRefuse(f, i, RES_ERR_BAD_FILE);
      }
    }
    // The block must also hold the raw data as read, which can be longer than the sum of the
    // expanded sizes.
    size = place > f->Load.DataSize ? place : f->Load.DataSize;
  } else {
    // Without compression the data is used where it lands, so the places are the directory's
    // offsets.
    for (u32 i = 0; i < n; ++i) {
      _ResGetDirInfo(f, i, &d);
      places[i] = d.Offset;
    }
  }
  char label[40];
  std::snprintf(label, sizeof label, "RLA%u:%s", 0u, f->Filename);
  u8* block = static_cast<u8*>(_ResAlloc(heap, u32(size), _Res_uMemAllocFlags, label));
  if (!block) {
    const u32 code = n ? _ResRefuse(f, OversizeIndex(f, places, heap), RES_ERR_BAD_FILE) : u32(RES_ERR_BAD_FILE);
    MemFree(places);
    return code;
  }
  s32 blockStream = f->FileID;
  u32 blockPos = f->FileInfo.DataOffset;
  ResQuickloadIsInFile(RES_QUICKLOAD_DATA, f->Filename, 0xFFFFFFFFu, &blockStream, &blockPos);
  // The stored data goes to the start of the block in one read and is then expanded within the
  // same memory.
  u32 code = _ResReadSync(blockStream, blockPos, block, f->Load.DataSize);
  // Runs from the last resource to the first and stops at the first error. A file without
  // compression skips it.
  for (u32 i = n; !code && f->pComp && i-- > 0;) {
    _ResGetDirInfo(f, i, &d);
    std::snprintf(label, sizeof label, "RLA%u:%s", i, f->Filename);
    // Every expansion ends inside the block, and reads only bytes read.
    if (u64(places[i]) + d.FullSize > size || u64(d.Offset) + d.StoredSize > f->Load.DataSize) {
      code = RES_ERR_BAD_FILE;
    } else if (d.CompressType == GCMP_NONE) {
      // Old and new positions may overlap, which memcpy would not allow.
      std::memmove(block + places[i], block + d.Offset, d.FullSize);
    } else {
      u8* tmp = static_cast<u8*>(_ResAlloc(MEM_HEAP_MAIN, d.StoredSize, OppositeEnd(_Res_uMemAllocFlags), label));
      if (!tmp) {
        code = RES_ERR_BAD_FILE;
      } else {
        // The output may cover the resource's own packed bytes, so these are moved aside before
        // decompression.
        std::memcpy(tmp, block + d.Offset, d.StoredSize);
        code = _ResDecompress(d.CompressType, tmp, d.StoredSize, block + places[i], d.FullSize);
        MemFree(tmp);
      }
    }
    if (code) _ResRefuse(f, i, code);
  }
  if (code) {
    MemFree(block);
    MemFree(places);
    return code;
  }
  // The record changes only after everything has succeeded. From here the block and the offset
  // table belong to it, and ResUnLoadAll frees both.
  f->Load.Type = RES_LOAD_BLOCK;
  f->Load.Heap = heap;
  f->Load.BlockData = block;
  f->Load.BlockSize = u32(size);
  f->Load.pBlockOffset = places;
  f->Load.LockCount = 0;
  for (u32 i = 0; i < n; ++i) {
    // Loaded but not yet referenced: the address stays null until _ResReference hands it out, so
    // LockCount starts at 0.
    f->ResourceFlags[i] = RES_STATE_OWNED | RES_STATE_LOADED | RES_STATE_IN_BLOCK;
    f->ResourceData[i] = nullptr;
  }
  _ResLLFlushRange(block, u32(size));
  return 0;
}

}  // namespace

u32 ResLoadAll(ResFileT* f, u32 Heap, u32 bBlockLoad) {
  Lock lock;
  if (u32 c = _ResCheck(f)) return Code(c);
  const u32 n = f->FileInfo.NumResources;
  bool block = bBlockLoad && f->Load.Type != RES_LOAD_RAM && f->Load.Type != RES_LOAD_AUXRAM;
  if (block) {
    // All waits are finished before the loaded bits are tested, because a read that ends during a
    // wait can set one.
    for (u32 i = 0; i < n; ++i) _ResWaitResource(f, i);
    // One resource already loaded is enough to fall back to single loads, since its address may be
    // in use and a block would give it a second one.
    for (u32 i = 0; i < n && block; ++i)
      if (f->ResourceFlags[i] & RES_STATE_LOADED) block = false;
  }
  if (block) return Code(BlockLoad(f, Heap));
  u32 code = 0;
  for (u32 i = 0; i < n; ++i) {
    if (f->ResourceFlags[i] & RES_STATE_LOADED) continue;
    // A failure does not stop the loop: the remaining resources are still tried, and the code of
    // the last failure is returned.
    if (!ResLoad(f, i, Heap)) code = SysGetLastError();
    else f->ResourceFlags[i] &= u8(~RES_STATE_REFERENCED);
  }
  return Code(code);
}

// ---------------------------------------------------------------------------
// [SECTION] write-back
// ---------------------------------------------------------------------------
u32 ResWriteFromBuffer(ResFileT* f, u32 index, const void* pBuffer) {
  Lock lock;
  if (u32 c = _ResCheckIndex(f, index)) return Code(c);
  _ResWaitResource(f, index);
  // Refused while loaded, because the copy in memory would no longer match what is stored.
  if (f->ResourceFlags[index] & RES_STATE_LOADED) return Code(RES_ERR_WRITE_LOADED);
  ResDirInfo_t d;
  _ResGetDirInfo(f, index, &d);
  // The write replaces bytes in place and cannot change their number, so the resource must be
  // stored plain at its full size.
  if (d.StoredSize != d.FullSize || d.CompressType != GCMP_NONE) return Code(RES_ERR_WRITE_PACKED);
  if (f->Load.Type == RES_LOAD_RAM) {
    std::memcpy(f->Load.BlockData + f->FileInfo.DataOffset + d.Offset, pBuffer, d.FullSize);
    return Code(0);
  }
  if (f->Load.Type == RES_LOAD_AUXRAM) {
    AuxRamUpload(f->FileInfo.DataOffset + d.Offset, pBuffer, d.FullSize);
    return Code(0);
  }
  u32 code = 0;
  {
    // A completion that loads from this file seeks it too: the seek and the
    // submission of the write go together under the file layer's list lock.
    ResUnlockT unlock;
    FileLockAsyncRequestList();
    code = FileSeek(f->FileID, s32(f->FileInfo.DataOffset + d.Offset), FILE_SEEK_START);
    // The request holds a pointer to this local, so an accepted write must be waited for until
    // done is set.
    SyncRead w;
    if (!code && !FileWriteAsync(f->FileID, const_cast<void*>(pBuffer), s32(d.FullSize), FILE_SYNC_PRIORITY, SyncReadDone, &w))
      code = SysGetLastError() ? SysGetLastError() : FILE_ERR_WRITE;
    FileUnlockAsyncRequestList();
    // The wait starts only after the request list is unlocked, and a failed seek or submission
    // skips it, as no completion would come.
    if (!code) {
      FileAsyncWaitStream(f->FileID);
      while (!w.done) SysReleaseTimeFunc();
      if (w.bytes != s32(d.FullSize)) code = SysGetLastError() ? SysGetLastError() : FILE_ERR_WRITE;
    }
  }
  return Code(code);
}
