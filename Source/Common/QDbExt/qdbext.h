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
