// Resource manager asynchronous loads: reads submitted to the file layer and
// completed on the disc completion thread, where the data is decompressed
// and the caller's callback runs.
#include <cstring>

#include "Source/Common/GCmp/gcmp.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res_local.h"
#include "Source/Common/fileio/file.h"
#include "platform/os.h"

void _ResBlockBegin(u32 type, u32 stored, void* dst, u32 full);
void _ResBlockLoadCompFileAsyncBlockCallback(s32 bytes, char* block, s32 error, void*);
u32 _ResBlockEnd(s32 bytesRead, s32 error);

namespace {

using Lock = ResLock;

u32 Code(u32 c) { return SysSetLastErrorFunc(c); }

enum : u8 { READ_STORED = 0, READ_STREAM_CODEC = 1, READ_BLOCK_CODEC = 2 };

struct ResAsyncParmT {
  ResCallbackT pCallback;
  void* pUserData;
  ResFileT* pResFile;
  u32 ResIndex;
  u32 Size;        // bytes read: the stored size
  u32 UncompSize;  // the full size
  void* pBuffer;
  u32 Heap;
  u32 CopyOnly;
  u16 LooseFile;
  u32 Offset;
  u8 bWriteCache;
  u8 bReadDone;
  s32 iReadError;
  u32 uDeliver;
  // How the bytes travel, and whether the manager allocated the buffer.
  u8 ReadKind;
  u8 bOwned;
  u32 CompressType;
};

void CountAdd(s32 d) {
  SysEnterCriticalSectionFunc(&_ResCount_CS);
  _Res_AsyncLoadCount += d;
  SysExitCriticalSectionFunc(&_ResCount_CS);
}

// Deferred completions, ordered by delivery tick (equal ticks in arrival
// order), guarded by _ResCount_CS.
constexpr u32 RES_TIMED_QUEUE_SIZE = 16;
ResAsyncParmT* _Res_TimedQueue[RES_TIMED_QUEUE_SIZE];
u32 _Res_TimedCount = 0;

// False when the queue is full: the caller delivers at once instead.
bool TimedPush(ResAsyncParmT* p) {
  SysEnterCriticalSectionFunc(&_ResCount_CS);
  bool ok = _Res_TimedCount < RES_TIMED_QUEUE_SIZE;
  if (ok) {
    u32 i = _Res_TimedCount++;
    while (i > 0 && _Res_TimedQueue[i - 1]->uDeliver > p->uDeliver) {
      _Res_TimedQueue[i] = _Res_TimedQueue[i - 1];
      --i;
    }
    _Res_TimedQueue[i] = p;
  }
  SysExitCriticalSectionFunc(&_ResCount_CS);
  return ok;
}

// The first record due at uTick (of the given file, if any), taken out.
ResAsyncParmT* TimedPop(u32 uTick, ResFileT* only) {
  SysEnterCriticalSectionFunc(&_ResCount_CS);
  ResAsyncParmT* p = nullptr;
  for (u32 i = 0; i < _Res_TimedCount && !p; ++i) {
    if (_Res_TimedQueue[i]->uDeliver > uTick) break;
    if (only && _Res_TimedQueue[i]->pResFile != only) continue;
    p = _Res_TimedQueue[i];
    std::memmove(_Res_TimedQueue + i, _Res_TimedQueue + i + 1, (_Res_TimedCount - i - 1) * sizeof p);
    --_Res_TimedCount;
  }
  SysExitCriticalSectionFunc(&_ResCount_CS);
  return p;
}

void Deliver(ResAsyncParmT* p) {
  ResCallbackT cb = p->pCallback;
  void* user = p->pUserData;
  ResFileT* handle = p->pResFile->Handle;
  const u32 index = p->ResIndex;
  void* buffer = p->pBuffer;
  const u32 error = u32(p->iReadError);
  MemFree(p);
  if (cb) cb(handle, index, buffer, error, user);
}

// The tick at which a load of size bytes is delivered: 0 (at once) unless the
// file has timing parameters; then between the minimum and maximum ticks by
// size, counted from now.
u32 DeliveryTick(const ResFileT* f, u32 size) {
  if (!f->uTimedMinTick && !f->uTimedMaxTick) return 0;
  u64 delay = f->uTimedMinTick;
  if (size >= f->uTimedMaxSize) {
    delay = f->uTimedMaxTick;
  } else if (size > f->uTimedMinSize && f->uTimedMaxSize > f->uTimedMinSize) {
    const s64 span = s64(f->uTimedMaxTick) - s64(f->uTimedMinTick);
    delay = u64(s64(f->uTimedMinTick) +
                span * s64(size - f->uTimedMinSize) / s64(f->uTimedMaxSize - f->uTimedMinSize));
  }
  u32 tick = OSGetTick() + u32(delay);
  return tick ? tick : 1;
}

// Runs on the disc completion thread.
void _ResAsyncCallbackFunc(s32 bytesread, s32 error, void* parm) {
  ResAsyncParmT* p = static_cast<ResAsyncParmT*>(parm);
  ResFileT* f = p->pResFile;
  u32 code = 0;
  if (p->ReadKind == READ_BLOCK_CODEC) {
    code = _ResBlockEnd(bytesread, error);
  } else if (bytesread < s32(p->Size) || error) {
    code = error ? u32(error) : FILE_ERR_READ;
  } else if (p->ReadKind == READ_STREAM_CODEC) {
    u8* tmp = static_cast<u8*>(_ResAlloc(MEM_HEAP_MAIN, p->Size, 0, "RESOURCE.LIB"));
    if (!tmp) {
      code = RES_ERR_BAD_FILE;
    } else {
      std::memcpy(tmp, p->pBuffer, p->Size);
      code = _ResDecompress(p->CompressType, tmp, p->Size, p->pBuffer, p->UncompSize);
      MemFree(tmp);
    }
  }
  std::atomic<u8>& st = f->ResourceFlags[p->ResIndex];
  void* delivered = p->pBuffer;
  if (code) {
    _ResRefuse(f, p->ResIndex, code);
    // The caller hears of the failure; no address of freed memory is left.
    if (p->bOwned) MemFree(p->pBuffer);
    delivered = nullptr;
    if (!p->CopyOnly) {
      f->ResourceData[p->ResIndex] = nullptr;
      st = 0;
    } else {
      st &= u8(~RES_STATE_LOADING);
    }
  } else {
    if (!p->CopyOnly) {
      f->ResourceData[p->ResIndex] = p->pBuffer;
      st |= RES_STATE_LOADED | RES_STATE_REFERENCED;
    }
    st &= u8(~RES_STATE_LOADING);
    _ResLLFlushRange(p->pBuffer, p->UncompSize);
  }
  p->bReadDone = 1;
  p->iReadError = s32(code);
  p->pBuffer = delivered;
  if (!p->uDeliver || !TimedPush(p)) Deliver(p);
  CountAdd(-1);
}

}  // namespace

u32 _ResLoadResAsync(ResFileT* f, u32 index, void* pBuffer, u32 heap, s32 priority, ResCallbackT cb, void* user,
                     u32 CopyOnly, u8 bOwned) {
  ResAsyncParmT* p = static_cast<ResAsyncParmT*>(_ResAlloc(MEM_HEAP_MAIN, sizeof(ResAsyncParmT), 0, "RESOURCE.LIB"));
  if (!p) return RES_ERR_BAD_FILE;
  std::memset(p, 0, sizeof *p);
  ResDirInfo_t d;
  _ResGetDirInfo(f, index, &d);
  p->pCallback = cb;
  p->pUserData = user;
  p->Heap = heap;
  p->CopyOnly = CopyOnly;
  p->pResFile = f;
  p->ResIndex = index;
  p->pBuffer = pBuffer;
  p->bOwned = bOwned;
  p->Size = d.StoredSize;
  p->UncompSize = d.FullSize;
  p->CompressType = d.CompressType;
  p->Offset = f->FileInfo.DataOffset + d.Offset;
  p->uDeliver = DeliveryTick(f, d.StoredSize);
  CountAdd(1);
  u32 code = 0;
  const s32 stream = f->FileID;
  FileAsyncRefT ref = nullptr;
  if (d.CompressType == GCMP_NONE) {
    p->ReadKind = READ_STORED;
    ref = _ResSeekSubmit(stream, p->Offset, [&] {
      return FileReadAsync(stream, pBuffer, s32(d.FullSize), priority, _ResAsyncCallbackFunc, p);
    });
  } else {
    u8 expected = 0;
    // A block-codec load already in flight holds the shared decoder: this
    // one reads whole and decompresses on completion instead.
    if (GCmpIsBlockCodec(d.CompressType) && _Res_BlockLoadBusy.compare_exchange_strong(expected, 1)) {
      p->ReadKind = READ_BLOCK_CODEC;
      _ResBlockBegin(d.CompressType, d.StoredSize, pBuffer, d.FullSize);
      ref = _ResSeekSubmit(stream, p->Offset, [&] {
        return FileReadAsyncCyclic(stream, _Res_BlockLoadBuffer, s32(d.StoredSize), priority, _ResAsyncCallbackFunc, p,
                                   _ResBlockLoadCompFileAsyncBlockCallback, s32(RES_BLOCK_BUFFER_SIZE));
      });
      if (!ref) _ResBlockEnd(0, 0);
    } else {
      p->ReadKind = READ_STREAM_CODEC;
      ref = _ResSeekSubmit(stream, p->Offset, [&] {
        return FileReadAsync(stream, pBuffer, s32(d.StoredSize), priority, _ResAsyncCallbackFunc, p);
      });
    }
  }
  if (!ref) code = SysGetLastError() ? SysGetLastError() : FILE_ERR_READ;
  if (code) {
    MemFree(p);
    CountAdd(-1);
  }
  return code;
}

namespace {

// A completion for data already in memory runs as a disc completion does:
// without the manager's lock, so whatever it calls (the file layer among
// others) never waits while holding it.
void DeliverNow(ResCallbackT cb, ResFileT* handle, u32 index, void* data, u32 code, void* user) {
  if (!cb) return;
  ResUnlockT unlock;
  cb(handle, index, data, code, user);
}

bool HeldInMemory(const ResFileT* f) {
  return f->Load.Type == RES_LOAD_RAM || f->Load.Type == RES_LOAD_AUXRAM || f->Load.Type == RES_LOAD_BLOCK;
}

}  // namespace

void* ResLoadAsync(ResFileT* f, u32 index, u32 Heap, s32 Priority, ResCallbackT pCallback, void* pUserData) {
  Lock lock;
  if (u32 c = _ResCheckIndex(f, index)) {
    Code(c);
    return nullptr;
  }
  _ResWaitResource(f, index);
  if ((f->ResourceFlags[index] & RES_STATE_LOADED) || HeldInMemory(f)) {
    // Data already in memory needs no disc read: load it here and deliver.
    void* p = (f->ResourceFlags[index] & RES_STATE_LOADED) ? _ResReference(f, index) : ResLoad(f, index, Heap);
    u32 code = p ? 0 : SysGetLastError();
    DeliverNow(pCallback, f->Handle, index, p, code, pUserData);
    Code(code);
    return p;
  }
  void* buf = nullptr;
  if (_ResGetResourceBuffer(f, index, Heap, &buf, 1) != RES_STATE_OWNED || !buf) {
    Code(_ResRefuse(f, index, RES_ERR_BAD_FILE));
    return nullptr;
  }
  f->ResourceFlags[index] = RES_STATE_OWNED | RES_STATE_LOADING;
  f->ResourceData[index] = nullptr;
  if (u32 c = _ResLoadResAsync(f, index, buf, Heap, Priority, pCallback, pUserData, 0, 1)) {
    MemFree(buf);
    f->ResourceFlags[index] = 0;
    Code(c);
    return nullptr;
  }
  Code(0);
  return buf;
}

namespace {

void* ToBufferAsync(ResFileT* f, u32 index, void* pBuffer, s32 Priority, ResCallbackT cb, void* user, u32 CopyOnly) {
  Lock lock;
  if (u32 c = _ResCheckIndex(f, index)) {
    Code(c);
    return nullptr;
  }
  _ResWaitResource(f, index);
  if (f->ResourceFlags[index] & RES_STATE_LOADED) {
    void* p = _ResReference(f, index);
    DeliverNow(cb, f->Handle, index, p, RES_ERR_LOADED, user);
    Code(RES_ERR_LOADED);
    return p;
  }
  if (!pBuffer) {
    Code(RES_ERR_BAD_FILE);
    return nullptr;
  }
  if (HeldInMemory(f)) {
    u32 code = CopyOnly ? ResCopyToBuffer(f, index, pBuffer) : (ResLoadToBuffer(f, index, pBuffer) ? 0 : SysGetLastError());
    DeliverNow(cb, f->Handle, index, code ? nullptr : pBuffer, code, user);
    Code(code);
    return code ? nullptr : pBuffer;
  }
  f->ResourceFlags[index] |= RES_STATE_LOADING;
  if (u32 c = _ResLoadResAsync(f, index, pBuffer, 0, Priority, cb, user, CopyOnly, 0)) {
    f->ResourceFlags[index] &= u8(~RES_STATE_LOADING);
    Code(c);
    return nullptr;
  }
  Code(0);
  return pBuffer;
}

}  // namespace

void* ResLoadAsyncToBuffer(ResFileT* f, u32 index, u32 /*Heap*/, void* pBuffer, s32 Priority, ResCallbackT cb,
                           void* user) {
  return ToBufferAsync(f, index, pBuffer, Priority, cb, user, 0);
}

void* ResCopyAsyncToBuffer(ResFileT* f, u32 index, u32 /*Heap*/, void* pBuffer, s32 Priority, ResCallbackT cb,
                           void* user) {
  return ToBufferAsync(f, index, pBuffer, Priority, cb, user, 1);
}

u32 ResSync(u32 Mode) {
  if (!_Res_ModuleActive) return 0;
  if (Mode == 0) {
    while (_Res_AsyncLoadCount.load() > 0) _ResYield(nullptr);
    ResCallTimedAsync(0xFFFFFFFFu);
  }
  return u32(_Res_AsyncLoadCount.load());
}

void _ResDeliverTimed(u32 uTick, ResFileT* only) {
  while (ResAsyncParmT* p = TimedPop(uTick, only)) Deliver(p);
}

// Delivers every deferred completion due at uTick (all of them with -1).
void ResCallTimedAsync(u32 uTick) {
  if (!_Res_ModuleActive) return;
  _ResDeliverTimed(uTick, nullptr);
}

u32 _ResSetTimedDelivery(ResFileT* f, u32 MinTick, u32 MinSize, u32 MaxTick, u32 MaxSize) {
  Lock lock;
  if (u32 c = _ResCheck(f)) return Code(c);
  f->uTimedMinTick = MinTick;
  f->uTimedMinSize = MinSize;
  f->uTimedMaxTick = MaxTick;
  f->uTimedMaxSize = MaxSize;
  return Code(0);
}
