// Database extension: binds the table database to this system's heaps.
//
// Every database and the engine itself use the one database heap; an
// override heap id can divert allocations while the engine starts up.
#pragma once
#include "Source/Common/Memory/mem.h"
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
