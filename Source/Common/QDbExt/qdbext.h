// Database extension: binds the table database to this system's heaps.
//
// Every database and the engine itself use the one database heap; an
// override heap id can divert allocations while the engine starts up.
#pragma once
#include "Source/Common/GCmp/gcmp.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/q7db/q7db.h"

// Copies the heap definition and creates the heap unless it already exists.
void QDbExtInit(const MemHeapDef_t* heapDef);
// Destroys the database heap unless it existed before QDbExtInit.
void QDbExtShutdown();
// Hands out the database heap's id for a database (or the engine); returns 0.
QDbErrorE QDbExtMemInit(u32 dbRef, u32 maxMemory, u32* heapId);
QDbErrorE QDbExtMemShutdown(u32 heapId);
// Sets the heap that replaces every heap id given to the allocators (0: none);
// returns the previous one.
u32 QDbExtMemSetOverrideHeapID(u32 id);
// Best-fit allocation; QDB_ERROR_NOMEM when the heap is full.
QDbErrorE QDbExtMemAlloc(u32 heapId, u32 size, void** out);
// First fit from the low end, for short-lived blocks.
QDbErrorE QDbExtMemAllocTemp(u32 heapId, u32 size, void** out);
// Grows or shrinks a block; on failure the old block stays valid and *out is
// left unchanged.
QDbErrorE QDbExtMemRealloc(u32 heapId, void* old, u32 oldSize, u32 newSize, void** out);
void QDbExtMemFree(u32 heapId, void* p, u32 size);

// Loads an image held whole in memory (size bytes at buffer) into a database.
QDbErrorE QDbExtLoadFromMemory(u32 dbRef, void* buffer, u32 size, QDbLoadTypeE kind);

// [SECTION] I/O backends
// Memory location: the image starts uReserved bytes into pData and is
// exactly uSize bytes long.
struct QDbIOMemSpecT {
  void* pData;
  u32 uReserved;
  u32 uSize;
  u32 uPad;
};

// File backend: the location is a file name; reads use the default device,
// writes the write device.
extern const QDbIOCallback_t qdbiofioCallback;
// Memory backend: the location is a QDbIOMemSpecT; the close reports
// QDB_ERROR_IO_FAILED unless the image filled the buffer exactly.
extern const QDbIOCallback_t qdbiomemCallback;

// Resource location: entry ResIndex of an open resource file.
struct QDbIOResSpecT {
  ResFileT* ResFile;
  u32 ResIndex;
};

// Resource-write location: the image is appended to a resource file being
// written, under ResLabel, stored with codec CompType.
struct QDbIOResWriteSpecT {
  ResFileT* ResFile;
  GCmpTypeID_t CompType;
  const char* ResLabel;
};

// States of the resource backends' streams.
enum : u32 {
  RESIO_READY = 0,    // opened, nothing moved
  RESIO_READING = 1,
  RESIO_WRITING = 2,
  RESIO_ERROR = 3,    // failed or closed
};

// Resource backend: the location is a QDbIOResSpecT. Reading loads the entry
// at the first transfer and unloads it at close; writing fills a copy of the
// entry's size that the close writes back over the stored entry. Mixing
// directions fails the stream.
extern const QDbIOCallback_t qdbioresCallback;
// Resource-write backend: the location is a QDbIOResWriteSpecT; the close
// appends the whole image as the file's next resource. Reading always fails.
extern const QDbIOCallback_t qdbioreswriteCallback;
