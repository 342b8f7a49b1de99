// Stream reader.
//
// [SECTION] state and helpers
// [SECTION] lock
// [SECTION] creation and filters
// [SECTION] requests
// [SECTION] reading and parsing
// [SECTION] getting and releasing
// [SECTION] greedy level
// [SECTION] cancel, kill, destroy
#include "Source/Common/stream/stream.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "Source/Common/fileio/file.h"
#include "Source/Common/fileio/fileasync.h"
#include "Source/Common/stream/stream_local.h"
#include "Source/Common/system/sys.h"
#include "platform/os.h"

// ---------------------------------------------------------------------------
// [SECTION] state and helpers
// ---------------------------------------------------------------------------
namespace {

using HDR = STREAMHEADERtag;
using REQ = REQUESTSTRUCTtag;

constexpr u32 kStreamMark = 0x5354524Du;  // "STRM"
constexpr s32 kMinDataArea = 6144;

// Seek and submit happen together so no other read of the same stream comes
// between them.
SysCriticalSection_t g_SeekReadCS;
bool g_SeekReadReady = false;

// Upper bytes of request ids; never 0, so an id is never 0.
u32 g_RequestCounter = 0;

StreamAemsResolveFunc g_AemsResolve = nullptr;

HDR* Header(STREAMHANDLE handle) {
  if (!handle || !handle->stream || handle->stream->id != kStreamMark) return nullptr;
  return handle->stream;
}

u32 CType(const char* p) { return plat::le32(p); }
u32 CSize(const char* p) { return plat::le32(p + 4); }
void SetType(char* p, u32 v) { plat::put_le32(p, v); }
void SetSize(char* p, u32 v) { plat::put_le32(p + 4, v); }
u32 CLen(const char* p) { return CSize(p) & 0xFFFFFFu; }
s32 CTap(const char* p) { return s32(CSize(p) >> 24); }

char* AlignUp32(char* p) { return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + 31u) & ~uintptr_t(31)); }

// start <= p < end, or for a range that wraps (start > end) p >= start or p < end.
bool Between(const char* p, const char* start, const char* end) {
  if (start <= end) return start <= p && p < end;
  return p >= start || p < end;
}

s32 GreedyPriority(HDR* h) { return h->greedystate ? h->priorityhigh : h->prioritylow; }

void Lock(HDR* h) { _StreamMUTEX_lock(h->mutex); }
void Unlock(HDR* h) { _StreamMUTEX_unlock(h->mutex); }

void Pump(HDR* h, s32 priority);
void StartNextRequest(HDR* h, s32 priority);

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] lock
// ---------------------------------------------------------------------------
void _StreamMUTEX_init() {}

void* _StreamMUTEX_alloc() {
  void* m = nullptr;
  SysInitSemaphore(&m);
  return m;
}
void _StreamMUTEX_free(void* mutex) {
  if (mutex) SysShutdownSemaphore(&mutex);
}
void _StreamMUTEX_lock(void* mutex) { SysLockSemaphore(&mutex); }
void _StreamMUTEX_unlock(void* mutex) { SysUnlockSemaphore(&mutex); }

void StreamInit() {
  if (g_SeekReadReady) return;
  SysInitCriticalSectionFunc(&g_SeekReadCS);
  g_SeekReadReady = true;
}

void StreamShutdown() {
  if (!g_SeekReadReady) return;
  SysShutdownCriticalSectionFunc(&g_SeekReadCS);
  g_SeekReadReady = false;
}

StreamAemsResolveFunc STREAM_setaemsresolver(StreamAemsResolveFunc fn) {
  StreamAemsResolveFunc old = g_AemsResolve;
  g_AemsResolve = fn;
  return old;
}

// ---------------------------------------------------------------------------
// [SECTION] creation and filters
// ---------------------------------------------------------------------------
u32 STREAM_overhead(s32 requests, s32 filters, s32 taps) {
  // The tap array follows the filters on a pointer boundary.
  u32 filterBytes = (u32(sizeof(FILTERSTRUCTtag)) * u32(filters) + 7u) & ~7u;
  return u32(sizeof(REQ)) * u32(requests) + filterBytes + u32(sizeof(TAPSTRUCTtag)) * u32(taps) + u32(sizeof(HDR)) +
         32u;
}

STREAMHANDLE STREAM_create(s32 requests, s32 filters, s32 taps, void* buffer, s32 size) {
  if (!buffer || requests < 2 || requests > 256 || filters < 1 || filters > 16 || taps < 1 || taps > filters)
    return nullptr;
  if (size < 0 || u32(size) < STREAM_overhead(requests, filters, taps) + u32(kMinDataArea)) return nullptr;

  char* base = static_cast<char*>(buffer);
  std::memset(base, 0, sizeof(HDR));
  HDR* h = new (base) HDR{};
  h->request = reinterpret_cast<REQ*>(base + sizeof(HDR));
  h->requests = requests;
  h->filter = reinterpret_cast<FILTERSTRUCTtag*>(h->request + requests);
  h->filters = filters;
  h->tap = reinterpret_cast<TAPSTRUCTtag*>(
      (reinterpret_cast<uintptr_t>(h->filter + filters) + 7u) & ~uintptr_t(7));
  h->taps = taps;
  char* after = reinterpret_cast<char*>(h->tap + taps);
  // Strictly after the tap array: rounded down to 32, plus 32.
  char* data = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(after) & ~uintptr_t(31)) + 32u);
  // The end is kept on a 32-byte boundary so that a padded end chunk always
  // leaves room for a wrap marker.
  char* end = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(base + size) & ~uintptr_t(31));
  s32 area = s32(end - data);
  if (area < kMinDataArea) return nullptr;

  h->id = kStreamMark;
  h->mutex = _StreamMUTEX_alloc();
  h->actualbufferstart = h->bufferstart = data;
  h->bufferend = end;
  h->datastart = h->datatail = h->dataend = data;
  h->state = STREAM_IDLE;
  h->prioritylow = 150;
  h->priorityhigh = 50;
  h->greedylevel = 0;
  h->greedystate = 0;
  h->bufferusage = 0;
  h->ResFile = nullptr;
  h->ResID = -1;
  h->ResSize = -1;
  h->ResOffset = 0;
  h->ResTFileID = -1;
  h->readblocksize = area < 16384 ? 2048 : area < 32768 ? 4096 : area <= 65535 ? 8192 : area < 131072 ? 16384 : 32768;

  h->freereq = nullptr;
  for (s32 i = requests - 1; i >= 0; --i) {
    REQ* r = &h->request[i];
    std::memset(r, 0, sizeof *r);
    r->id = STREAMREQUESTID(i);
    r->state = STREAMREQUEST_FREE;
    r->next = h->freereq;
    h->freereq = r;
  }
  for (s32 i = 0; i < filters; ++i) h->filter[i] = {0, 0, 1};
  for (s32 i = 0; i < taps; ++i) h->tap[i] = {h, i + 1, 0, nullptr};
  return &h->tap[0];
}

STREAMHANDLE STREAM_taphandle(STREAMHANDLE handle, s32 tapnum) {
  HDR* h = Header(handle);
  if (!h || tapnum < 1 || tapnum > h->taps) return nullptr;
  return &h->tap[tapnum - 1];
}

s32 STREAM_setfilter(STREAMHANDLE handle, s32 filternum, u32 mask, u32 value, s32 tapnum) {
  HDR* h = Header(handle);
  if (!h || h->state != STREAM_IDLE) return 0;
  if (filternum < 1 || filternum > h->filters) return 0;
  if (filternum == h->filters && (mask != 0 || value != 0)) return 0;
  if (!((tapnum >= 1 && tapnum <= h->taps) || tapnum == -1 || tapnum == -2)) return 0;
  h->filter[filternum - 1] = {mask, value, tapnum};
  return 1;
}

// ---------------------------------------------------------------------------
// [SECTION] requests
// ---------------------------------------------------------------------------
namespace {

// Unlinks a request and puts it on the free list; stream lock held.
void FreeRequest(HDR* h, REQ* r) {
  if (r->prev) r->prev->next = r->next;
  else h->firstreq = r->next;
  if (r->next) r->next->prev = r->prev;
  else h->lastreq = r->prev;
  if (h->curreq == r) h->curreq = nullptr;
  r->state = STREAMREQUEST_FREE;
  r->prev = nullptr;
  r->next = h->freereq;
  h->freereq = r;
}

// Takes a free request with a new id; stream lock held.
REQ* TakeRequest(HDR* h) {
  REQ* r = h->freereq;
  if (!r) return nullptr;
  h->freereq = r->next;
  g_RequestCounter += 256u;
  if (g_RequestCounter == 0) g_RequestCounter = 256u;
  r->id = g_RequestCounter | u32(r - h->request);
  r->prev = r->next = nullptr;
  return r;
}

// Appends a filled request and starts it when the stream was idle.
STREAMREQUESTID Append(HDR* h, REQ* r, s32 startPriority) {
  r->state = STREAMREQUEST_PENDING;
  r->prev = h->lastreq;
  r->next = nullptr;
  if (h->lastreq) h->lastreq->next = r;
  else h->firstreq = r;
  h->lastreq = r;
  STREAMREQUESTID id = r->id;
  bool wasIdle = h->state == STREAM_IDLE;
  if (wasIdle) h->state = STREAM_RUNNING;
  Unlock(h);
  if (wasIdle) StartNextRequest(h, startPriority);
  return id;
}

// Length of a chunk run up to and including the first chunk of type endchunk.
// A chunk whose size cannot be walked (below a header, or 0x1000000 and up)
// ends the run, as the parser treats it as the end chunk.
s32 WalkLength(const u8* p, u32 endchunk) {
  u64 total = 0;
  for (;;) {
    u32 type = plat::le32(p + total);
    u32 size = plat::le32(p + total + 4);
    if (size < 8 || size >= STREAM_MAX_CHUNK_SIZE) return s32(total + 8 > 0x7FFFFFFF ? 0x7FFFFFFF : total + 8);
    total += size;
    if (type == endchunk || total >= 0x7FFFFFFF) return s32(total > 0x7FFFFFFF ? 0x7FFFFFFF : total);
  }
}

}  // namespace

STREAMREQUESTID STREAM_queuefile(STREAMHANDLE handle, const void* pStreamIn, s32 Offset, u32 endchunkid) {
  HDR* h = Header(handle);
  if (!h || !pStreamIn) return 0;
  const StreamFileT* desc = static_cast<const StreamFileT*>(pStreamIn);
  if (std::memcmp(pStreamIn, "AEMS", 4) == 0) {
    desc = g_AemsResolve ? g_AemsResolve(static_cast<const char*>(pStreamIn)) : nullptr;
    if (!desc) return 0;
  }
  s32 size = 0, offset = 0, stream = -1;
  if (!StreamResInfo(desc->ResFile, desc->ResID, &size, &offset, &stream)) return 0;
  Lock(h);
  REQ* r = TakeRequest(h);
  if (!r) {
    Unlock(h);
    return 0;
  }
  r->type = FILEREAD;
  r->ResFile = desc->ResFile;
  r->ResID = desc->ResID;
  r->ResSize = size;
  r->ResOffset = offset;
  r->ResTFileID = stream;
  r->address = nullptr;
  r->parm = Offset;
  r->endchunkid = endchunkid;
  r->datastart = nullptr;
  return Append(h, r, GreedyPriority(h));
}

STREAMREQUESTID STREAM_queuemem(STREAMHANDLE handle, const void* address, s32 length, u32 endchunkid) {
  HDR* h = Header(handle);
  if (!h || !address || length < 0) return 0;
  if (length == 0) length = WalkLength(static_cast<const u8*>(address), endchunkid);
  Lock(h);
  REQ* r = TakeRequest(h);
  if (!r) {
    Unlock(h);
    return 0;
  }
  r->type = MEMREAD;
  r->ResFile = nullptr;
  r->ResID = -1;
  r->ResSize = 0;
  r->ResOffset = 0;
  r->ResTFileID = -1;
  r->address = static_cast<const u8*>(address);
  r->parm = length;
  r->endchunkid = endchunkid;
  r->datastart = nullptr;
  return Append(h, r, 0);
}

// ---------------------------------------------------------------------------
// [SECTION] reading and parsing
// ---------------------------------------------------------------------------
namespace {

// Parses the chunks read so far; 1 once the request's end chunk is parsed.
s32 ParseChunks(HDR* h) {
  REQ* r = h->curreq;
  while (h->dataend - h->datatail >= 8) {
    char* c = h->datatail;
    u32 type = CType(c);
    u32 size = CSize(c);
    // An oversized chunk ends the request; so does one too small to hold its
    // own header, which would otherwise never move the parse on.
    if (size >= STREAM_MAX_CHUNK_SIZE || size < 8) {
      type = r->endchunkid;
      size = 8;
      SetType(c, type);
      SetSize(c, size);
    }
    if (s64(size) > h->dataend - h->datatail) return 0;
    bool isEnd = type == r->endchunkid;
    if (isEnd) {
      size = u32(AlignUp32(c + size) - c);
      SetSize(c, size);
    }
    s32 tapnum = -1;
    // The ring's own markers never reach a tap: a chunk of such a type would
    // be mistaken for a wrap or for free space.
    if (type != STREAM_CHUNK_WRAP && type != STREAM_CHUNK_FREE) {
      for (s32 i = 0; i < h->filters; ++i)
        if ((type & h->filter[i].mask) == h->filter[i].value) {
          tapnum = h->filter[i].tapnum;
          break;
        }
    }
    Lock(h);
    if (r->state == STREAMREQUEST_CANCELED) {
      if (!isEnd) size = u32(AlignUp32(c + size) - c);
      SetType(c, STREAM_CHUNK_FREE);
      SetSize(c, size);
      h->datatail = c + size;
      Unlock(h);
      return 1;
    }
    if (tapnum < 1 || tapnum > h->taps) {
      SetType(c, STREAM_CHUNK_FREE);
      SetSize(c, size);
    } else {
      SetSize(c, size | (u32(tapnum) << 24));
      TAPSTRUCTtag& t = h->tap[tapnum - 1];
      if (t.gettable == 0) t.getptr = c;
      t.gettable += s32(size);
      s32 before = h->bufferusage;
      h->bufferusage += s32(size);
      if (before < h->greedylevel && h->bufferusage >= h->greedylevel) h->greedystate = 0;
    }
    h->datatail = c + size;
    Unlock(h);
    if (isEnd) return 1;
  }
  return 0;
}

// The end of a block: parse it and read on, or finish the request.
void ReadDone(HDR* h, bool exhausted) {
  REQ* r = h->curreq;
  h->foffset += h->readsize;
  h->dataend += h->readsize;
  s32 ended = r ? ParseChunks(h) : 1;
  Lock(h);
  bool canceled = !r || r->state == STREAMREQUEST_CANCELED;
  if (!canceled && !exhausted && !ended) {
    Unlock(h);
    Pump(h, h->priorityhigh - 1);
    return;
  }
  if (!canceled) r->state = STREAMREQUEST_COMPLETED;
  Unlock(h);
  StartNextRequest(h, h->priorityhigh);
}

// Completion of a file block, on the disc completion thread.
void ReadCallback(s32 totalBytes, s32 error, void* userData) {
  HDR* h = static_cast<HDR*>(userData);
  h->ResFileRef = nullptr;
  bool exhausted = h->foffset + h->readsize >= h->ResSize;
  // A failed or short read ends the request with what did arrive.
  if (error != 0 || totalBytes < h->readsize) {
    h->readsize = totalBytes > 0 ? totalBytes : 0;
    exhausted = true;
  }
  ReadDone(h, exhausted);
}

// The room was measured without the lock: a chunk released since then saw
// the stream running and restarted nothing. So the stop is made under the
// lock only if the oldest chunk is still in use; otherwise (false) the caller
// measures again.
bool StopUnlessReleased(HDR* h) {
  Lock(h);
  const u32 t = h->datastart != h->datatail ? CType(h->datastart) : 0;
  const bool released = h->datastart != h->datatail && (t == STREAM_CHUNK_WRAP || t == STREAM_CHUNK_FREE);
  if (!released) h->state = STREAM_STOPPED;
  Unlock(h);
  return !released;
}

// Finds room for a block and reads it.
void RestartStream(HDR* h, s32 priority) {
  REQ* cur = h->curreq;
  if (!cur) {
    h->state = STREAM_IDLE;
    return;
  }
  bool mem = cur->type == MEMREAD;

  // 1. Step over released chunks and wrap markers.
  Lock(h);
  while (h->datastart != h->datatail) {
    u32 t = CType(h->datastart);
    if (t == STREAM_CHUNK_WRAP) h->datastart = h->bufferstart;
    else if (t == STREAM_CHUNK_FREE) h->datastart += CLen(h->datastart);
    else break;
  }

  // 2. Free the oldest requests whose data has all been released.
  while (h->firstreq && h->firstreq->next && h->firstreq->next->state != STREAMREQUEST_PENDING &&
         h->firstreq != h->curreq &&
         !Between(h->firstreq->next->datastart - 1, h->datastart, h->dataend))
    FreeRequest(h, h->firstreq);
  Unlock(h);

  // 3. Room for one block.
  s64 block = h->readblocksize;
  s64 room;
  if (h->datastart <= h->dataend) {
    room = h->bufferend - h->dataend - 32;
    if (room < block) {
      s64 tail = h->dataend - h->datatail;
      s64 before = h->datastart - h->bufferstart - (mem ? 0 : 32);
      if (before < tail + 1) {
        if (!StopUnlessReleased(h)) RestartStream(h, priority);
        return;
      }
      char* nb = h->actualbufferstart;
      if (!mem && (tail % 32) != 0) nb += 32 - (tail % 32);
      std::memmove(nb, h->datatail, size_t(tail));
      Lock(h);
      char* oldTail = h->datatail;
      SetType(oldTail, STREAM_CHUNK_WRAP);
      SetSize(oldTail, 8);
      h->bufferstart = nb;
      h->datatail = nb;
      h->dataend = nb + tail;
      if (h->datastart == oldTail) {
        h->datastart = h->bufferstart;
        room = h->bufferend - h->dataend - 32;
      } else {
        room = h->datastart - h->dataend - 1;
      }
      Unlock(h);
    }
  } else {
    room = h->datastart - h->dataend - 33;
  }
  if (room < block) {
    if (!StopUnlessReleased(h)) RestartStream(h, priority);
    return;
  }

  // 4. Read.
  if (mem) {
    s64 left = s64(cur->parm) - h->foffset;
    s64 n = room < left ? room : left;
    if (n < 0) n = 0;
    std::memcpy(h->dataend, cur->address, size_t(n));
    cur->address += n;
    h->readsize = s32(n);
    ReadDone(h, h->foffset + n >= cur->parm);
    return;
  }
  s64 left = s64(h->ResSize) - h->foffset;
  s64 n = block < left ? block : left;
  if (n <= 0) {
    h->readsize = 0;
    ReadDone(h, true);
    return;
  }
  h->readsize = s32(n);
  FileLockAsyncRequestList();
  if (g_SeekReadReady) SysEnterCriticalSectionFunc(&g_SeekReadCS);
  FileSeek(h->ResTFileID, h->ResOffset + h->foffset, FILE_SEEK_START);
  FileAsyncRefT ref = FileReadAsync(h->ResTFileID, h->dataend, s32(n), priority, ReadCallback, h);
  if (ref) h->ResFileRef = ref;
  if (g_SeekReadReady) SysExitCriticalSectionFunc(&g_SeekReadCS);
  FileUnlockAsyncRequestList();
  // A read that could not be submitted ends the request instead of leaving
  // the stream running forever.
  if (!ref) {
    h->readsize = 0;
    ReadDone(h, true);
  }
}

// Runs RestartStream; a call made while one runs (a memory read completing
// inside it) is carried out by the running one after it returns.
void Pump(HDR* h, s32 priority) {
  Lock(h);
  if (h->pumping) {
    h->pumpagain = 1;
    h->pumppriority = priority;
    Unlock(h);
    return;
  }
  h->pumping = 1;
  Unlock(h);
  for (;;) {
    RestartStream(h, priority);
    Lock(h);
    if (!h->pumpagain) {
      h->pumping = 0;
      Unlock(h);
      return;
    }
    h->pumpagain = 0;
    priority = h->pumppriority;
    Unlock(h);
  }
}

void StartNextRequest(HDR* h, s32 priority) {
  Lock(h);
  REQ* r = h->curreq;
  if (!r) r = h->firstreq;
  while (r && r->state != STREAMREQUEST_PENDING) r = r->next;
  if (!r) {
    h->state = STREAM_IDLE;
    Unlock(h);
    return;
  }
  h->curreq = r;
  r->state = STREAMREQUEST_EXECUTING;
  r->datastart = h->datatail;
  h->dataend = h->datatail;
  Unlock(h);
  if (r->type == MEMREAD) {
    h->foffset = 0;
    Pump(h, priority);
    return;
  }
  h->foffset = r->parm;
  if (r->ResFile == h->ResFile && r->ResID == h->ResID) {
    Pump(h, priority);
    return;
  }
  h->ResFile = r->ResFile;
  h->ResID = r->ResID;
  h->ResSize = r->ResSize;
  h->ResOffset = r->ResOffset;
  h->ResTFileID = r->ResTFileID;
  Pump(h, h->priorityhigh);
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] getting and releasing
// ---------------------------------------------------------------------------
namespace {

// Lowers the usage; returns true when a read in flight should be raised.
bool LowerUsage(HDR* h, s32 size) {
  s32 before = h->bufferusage;
  h->bufferusage -= size;
  if (before >= h->greedylevel && h->bufferusage < h->greedylevel) {
    h->greedystate = 1;
    return h->state == STREAM_RUNNING;
  }
  return false;
}

// Raises the read in flight to the high priority. Called without the stream
// lock: completions take it while holding the file module's list lock.
void RaiseReadInFlight(HDR* h) {
  FileLockAsyncRequestList();
  if (h->state == STREAM_RUNNING && h->ResFileRef)
    FileRePrioritizeAsync(static_cast<FileAsyncRefT>(h->ResFileRef), h->priorityhigh);
  FileUnlockAsyncRequestList();
}

// Takes the tap's next chunk; stream lock held.
char* GetLocked(TAPSTRUCTtag* t) {
  HDR* h = t->stream;
  if (t->gettable <= 0 || !t->getptr) return nullptr;
  char* c = t->getptr;
  u32 size = CLen(c);
  SetSize(c, size);
  t->gettable -= s32(size);
  if (t->gettable > 0) {
    char* p = c + size;
    for (;;) {
      if (p == h->datatail) break;
      u32 type = CType(p);
      if (type == STREAM_CHUNK_WRAP) {
        p = h->bufferstart;
        continue;
      }
      if (type != STREAM_CHUNK_FREE && CTap(p) == t->tapnum) break;
      p += CLen(p);
    }
    t->getptr = p;
  } else {
    t->gettable = 0;
    t->getptr = nullptr;
  }
  return c;
}

// Marks a chunk free; stream lock held. Returns whether the read in flight
// should be raised.
bool ReleaseLocked(HDR* h, char* c) {
  u32 size = CLen(c);
  SetType(c, STREAM_CHUNK_FREE);
  SetSize(c, size);
  return LowerUsage(h, s32(size));
}

bool ChunkInBuffer(HDR* h, const char* c) { return c >= h->actualbufferstart && c + 8 <= h->bufferend; }

}  // namespace

STREAMCHUNKHDR* STREAM_get(STREAMHANDLE handle) {
  HDR* h = Header(handle);
  if (!h) return nullptr;
  Lock(h);
  char* c = GetLocked(handle);
  Unlock(h);
  return reinterpret_cast<STREAMCHUNKHDR*>(c);
}

void STREAM_release(STREAMHANDLE handle, STREAMCHUNKHDR* chunk) {
  HDR* h = Header(handle);
  char* c = reinterpret_cast<char*>(chunk);
  if (!h || !c || !ChunkInBuffer(h, c)) return;
  Lock(h);
  if (CType(c) == STREAM_CHUNK_FREE) {
    Unlock(h);
    return;
  }
  bool raise = ReleaseLocked(h, c);
  bool wasStopped = h->state == STREAM_STOPPED;
  if (wasStopped) h->state = STREAM_RUNNING;
  s32 prio = GreedyPriority(h);
  Unlock(h);
  if (raise) RaiseReadInFlight(h);
  if (wasStopped) Pump(h, prio);
}

s32 STREAM_gettable(STREAMHANDLE handle) {
  HDR* h = Header(handle);
  if (!h) return 0;
  Lock(h);
  const s32 n = handle->gettable;
  Unlock(h);
  return n;
}

s32 STREAM_state(STREAMHANDLE handle) {
  HDR* h = Header(handle);
  return h ? h->state.load() : s32(STREAM_IDLE);
}

s32 STREAM_isendofstream(STREAMHANDLE handle) {
  HDR* h = Header(handle);
  if (!h) return 1;
  Lock(h);
  const bool end = h->state == STREAM_IDLE && handle->gettable == 0;
  Unlock(h);
  return end;
}

s32 STREAM_buffersize(STREAMHANDLE handle) {
  HDR* h = Header(handle);
  return h ? s32(h->bufferend - h->actualbufferstart) : 0;
}

// ---------------------------------------------------------------------------
// [SECTION] greedy level
// ---------------------------------------------------------------------------
void STREAM_setgreedylevel(STREAMHANDLE handle, s32 greedylevel) {
  HDR* h = Header(handle);
  if (!h) return;
  Lock(h);
  h->greedylevel = greedylevel;
  bool raise = false;
  if (h->bufferusage < greedylevel && !h->greedystate) {
    h->greedystate = 1;
    raise = h->state == STREAM_RUNNING;
  } else if (h->bufferusage >= greedylevel) {
    h->greedystate = 0;
  }
  Unlock(h);
  if (raise) RaiseReadInFlight(h);
}

void STREAM_setgreedystate(STREAMHANDLE handle, s32 greedystate) {
  HDR* h = Header(handle);
  if (!h) return;
  Lock(h);
  h->greedystate = greedystate;
  bool raise = greedystate && h->state == STREAM_RUNNING;
  Unlock(h);
  if (raise) RaiseReadInFlight(h);
}

// ---------------------------------------------------------------------------
// [SECTION] cancel, kill, destroy
// ---------------------------------------------------------------------------
s32 STREAM_cancelrequest(STREAMHANDLE handle, STREAMREQUESTID requestid) {
  HDR* h = Header(handle);
  if (!h) return 0;
  Lock(h);
  u32 slot = requestid & 0xFFu;
  if (s32(slot) >= h->requests) {
    Unlock(h);
    return 0;
  }
  REQ* r = &h->request[slot];
  if (r->id != requestid || r->state == STREAMREQUEST_FREE) {
    Unlock(h);
    return 0;
  }
  if (r->state == STREAMREQUEST_PENDING) {
    FreeRequest(h, r);
    Unlock(h);
    return 1;
  }
  if (r->state != STREAMREQUEST_EXECUTING && r->state != STREAMREQUEST_COMPLETED) {
    Unlock(h);
    return 1;
  }
  r->state = STREAMREQUEST_CANCELED;
  char* start = r == h->firstreq ? h->datastart : r->datastart;
  char* end = h->datatail;
  for (REQ* n = r->next; n; n = n->next)
    if (n->state != STREAMREQUEST_PENDING) {
      end = n->datastart;
      break;
    }
  bool raise = false;
  bool wasStopped = false;
  for (s32 i = 0; i < h->taps; ++i) {
    TAPSTRUCTtag* t = &h->tap[i];
    if (t->gettable <= 0) continue;
    if (!Between(t->getptr, h->datastart, start) || t->getptr == start) {
      // The tap is at or past the request's data: hand back what lies in it.
      while (t->gettable > 0 && Between(t->getptr, start, end)) {
        char* c = GetLocked(t);
        raise |= ReleaseLocked(h, c);
      }
    } else {
      // The tap still has older chunks: drop its chunks inside the range.
      char* p = start;
      while (p != end) {
        u32 type = CType(p);
        if (type == STREAM_CHUNK_WRAP) {
          p = h->bufferstart;
          continue;
        }
        u32 len = CLen(p);
        if (type != STREAM_CHUNK_FREE && CTap(p) == t->tapnum) {
          SetType(p, STREAM_CHUNK_FREE);
          SetSize(p, len);
          t->gettable -= s32(len);
          raise |= LowerUsage(h, s32(len));
        }
        p += len;
      }
    }
  }
  if (h->state == STREAM_STOPPED) {
    wasStopped = true;
    h->state = STREAM_RUNNING;
  }
  s32 prio = GreedyPriority(h);
  Unlock(h);
  if (raise) RaiseReadInFlight(h);
  if (wasStopped) Pump(h, prio);
  return 1;
}

void STREAM_kill(STREAMHANDLE handle) {
  HDR* h = Header(handle);
  if (!h) return;
  Lock(h);
  while (h->lastreq &&
         (h->lastreq->state == STREAMREQUEST_PENDING || h->lastreq->state == STREAMREQUEST_EXECUTING)) {
    REQ* r = h->lastreq;
    if (r->state == STREAMREQUEST_PENDING) FreeRequest(h, r);
    else r->state = STREAMREQUEST_CANCELED;
  }
  REQ* cur = h->curreq;
  while (h->firstreq && h->firstreq != cur) FreeRequest(h, h->firstreq);
  if (cur) cur->state = STREAMREQUEST_CANCELED;
  for (s32 i = 0; i < h->taps; ++i) {
    h->tap[i].gettable = 0;
    h->tap[i].getptr = nullptr;
  }
  h->bufferusage = 0;
  char* p = h->datastart;
  char* last = nullptr;
  while (p != h->datatail) {
    u32 type = CType(p);
    if (type == STREAM_CHUNK_WRAP) {
      p = h->bufferstart;
      continue;
    }
    u32 len = CLen(p);
    SetType(p, STREAM_CHUNK_FREE);
    SetSize(p, len);
    last = p;
    p += len;
  }
  if (h->state == STREAM_STOPPED) {
    if (h->datatail != h->bufferstart) {
      if (last) {
        char* e = AlignUp32(h->datatail);
        SetSize(last, u32(e - last));
        h->datatail = e;
      }
    } else {
      h->datatail = h->bufferstart = h->actualbufferstart;
    }
    h->datastart = h->dataend = h->datatail;
    h->state = STREAM_IDLE;
  }
  Unlock(h);
}

void STREAM_destroy(STREAMHANDLE handle) {
  HDR* h = Header(handle);
  if (!h) return;
  STREAM_kill(handle);
  while (h->state == STREAM_RUNNING) {
    if (FileHostCheckActive()) FileDebugProcess();
    OSYieldThread();
  }
  h->id = 0;
  _StreamMUTEX_free(h->mutex);
  h->mutex = nullptr;
}
