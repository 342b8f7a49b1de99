// Stream reader: plays a chunked data stream from a stored resource or from
// memory through a caller-supplied ring buffer and hands the chunks to up to
// 16 taps chosen by filters on the chunk type. Reading runs ahead in blocks
// through the file module's asynchronous requests.
//
// Everything lives in the caller's buffer: header, requests, filters, taps,
// then the 32-aligned data area. Nothing is allocated after creation.
#pragma once
#include <atomic>

#include "platform/byteorder.h"
#include "platform/types.h"

struct ResFileT;
struct STREAMHEADERtag;

using STREAMREQUESTID = u32;

enum STREAMSTATE : s32 {
  STREAM_IDLE = 0,
  STREAM_RUNNING = 1,  // a read is in flight or being started
  STREAM_STOPPED = 2,  // waiting for room
};

enum STREAMREQUESTSTATE : s32 {
  STREAMREQUEST_FREE = 0,
  STREAMREQUEST_PENDING = 1,
  STREAMREQUEST_EXECUTING = 2,
  STREAMREQUEST_COMPLETED = 3,
  STREAMREQUEST_CANCELED = 4,
};

enum STREAMREQUESTTYPE : s32 {
  FILEREAD = 0,
  MEMREAD = 1,
};

// Chunk types the ring reserves for itself.
inline constexpr u32 STREAM_CHUNK_WRAP = 0xFFFFFFFFu;  // continue at bufferstart
inline constexpr u32 STREAM_CHUNK_FREE = 0xFFFFFFFEu;  // free space of the given size
inline constexpr u32 STREAM_MAX_CHUNK_SIZE = 0x1000000u;

// Chunk header: type and size (header included), each little-endian.
struct STREAMCHUNKHDR {
  u8 type[4];
  u8 size[4];
};
inline u32 STREAM_chunktype(const STREAMCHUNKHDR* c) { return plat::le32(c->type); }
inline u32 STREAM_chunksize(const STREAMCHUNKHDR* c) { return plat::le32(c->size); }

struct REQUESTSTRUCTtag {
  STREAMREQUESTID id;
  volatile s32 state;  // STREAMREQUESTSTATE
  REQUESTSTRUCTtag* prev;
  REQUESTSTRUCTtag* next;
  s32 type;  // STREAMREQUESTTYPE
  ResFileT* ResFile;
  s32 ResID;
  s32 ResSize;
  s32 ResOffset;
  s32 ResTFileID;
  const u8* address;  // memory requests: the next byte to copy
  s32 parm;           // file: start offset in the resource; memory: length
  u32 endchunkid;
  char* datastart;  // where the request's data began in the ring
};

struct FILTERSTRUCTtag {
  u32 mask;
  u32 value;
  s32 tapnum;  // 1-based tap, or -1 / -2 to discard
};

struct TAPSTRUCTtag {
  STREAMHEADERtag* stream;
  s32 tapnum;
  s32 gettable;  // bytes of chunks waiting for this tap
  char* getptr;  // its next chunk
};

struct STREAMHEADERtag {
  u32 id;  // "STRM" while the stream exists
  void* mutex;
  REQUESTSTRUCTtag* request;
  s32 requests;
  FILTERSTRUCTtag* filter;
  s32 filters;
  TAPSTRUCTtag* tap;
  s32 taps;
  char* actualbufferstart;
  char* bufferstart;
  char* bufferend;
  std::atomic<s32> state;  // STREAMSTATE; the disc thread changes it
  s32 prioritylow;
  s32 priorityhigh;
  s32 greedylevel;
  s32 greedystate;
  s32 bufferusage;
  char* datastart;
  char* datatail;
  char* dataend;
  REQUESTSTRUCTtag* firstreq;
  REQUESTSTRUCTtag* curreq;
  REQUESTSTRUCTtag* lastreq;
  REQUESTSTRUCTtag* freereq;
  ResFileT* ResFile;
  s32 ResID;
  s32 ResSize;
  s32 ResOffset;
  s32 ResTFileID;
  s32 foffset;
  void* ResFileRef;  // the file module's reference of the read in flight
  s32 readsize;
  s32 readblocksize;
  // Memory reads complete inside the call that starts them; these turn the
  // chain of blocks and requests into a loop instead of a recursion.
  s32 pumping;
  s32 pumpagain;
  s32 pumppriority;
};

using STREAMHANDLE = TAPSTRUCTtag*;

// The descriptor of a file stream: an open resource file and the resource.
struct StreamFile_t {
  ResFileT* ResFile;
  s32 ResID;
};
using StreamFileT = StreamFile_t;

// Creates and removes the seek-and-read critical section.
void StreamInit();
void StreamShutdown();

// Bytes a buffer needs besides its data area.
u32 STREAM_overhead(s32 requests, s32 filters, s32 taps);
// Lays the stream out in buffer; returns the handle of tap 1, or 0 when the
// data area is below 6,144 bytes, requests not in 2..256, filters not in
// 1..16 or taps not in 1..filters.
STREAMHANDLE STREAM_create(s32 requests, s32 filters, s32 taps, void* buffer, s32 size);
// The handle of tap tapnum (1-based), or 0.
STREAMHANDLE STREAM_taphandle(STREAMHANDLE handle, s32 tapnum);

// Only while idle; the last filter stays the catch-all {0, 0}. 1 when set.
s32 STREAM_setfilter(STREAMHANDLE handle, s32 filternum, u32 mask, u32 value, s32 tapnum);

// Queue a stored resource (a StreamFileT, or the text "AEMSnn") from Offset,
// or a memory region (length 0: up to and including the first end chunk).
// Return the request id, never 0; 0 without a free request.
STREAMREQUESTID STREAM_queuefile(STREAMHANDLE handle, const void* pStreamIn, s32 Offset, u32 endchunkid);
STREAMREQUESTID STREAM_queuemem(STREAMHANDLE handle, const void* address, s32 length, u32 endchunkid);

// The tap's next chunk, or null; release gives it back to the ring.
STREAMCHUNKHDR* STREAM_get(STREAMHANDLE handle);
void STREAM_release(STREAMHANDLE handle, STREAMCHUNKHDR* chunk);
s32 STREAM_gettable(STREAMHANDLE handle);
s32 STREAM_state(STREAMHANDLE handle);
// Idle and nothing left for this tap.
s32 STREAM_isendofstream(STREAMHANDLE handle);
// End of the buffer minus the data area's start.
s32 STREAM_buffersize(STREAMHANDLE handle);

void STREAM_setgreedylevel(STREAMHANDLE handle, s32 greedylevel);
void STREAM_setgreedystate(STREAMHANDLE handle, s32 greedystate);
// 1 when the request was found (canceled or freed), 0 for an unknown or stale id.
s32 STREAM_cancelrequest(STREAMHANDLE handle, STREAMREQUESTID requestid);
void STREAM_kill(STREAMHANDLE handle);
// Kills, waits for the read in flight, unmarks the stream.
void STREAM_destroy(STREAMHANDLE handle);

// The sound layer registers how "AEMSnn" descriptors turn into its
// StreamFileT; without it such descriptors are refused. Returns the previous.
using StreamAemsResolveFunc = const StreamFileT* (*)(const char* desc);
StreamAemsResolveFunc STREAM_setaemsresolver(StreamAemsResolveFunc fn);

// The stream lock: a system semaphore used as a mutex.
void _StreamMUTEX_init();
void* _StreamMUTEX_alloc();
void _StreamMUTEX_free(void* mutex);
void _StreamMUTEX_lock(void* mutex);
void _StreamMUTEX_unlock(void* mutex);
