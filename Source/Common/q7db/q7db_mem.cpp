// Object pools of the database engine: fixed-size objects carved from heap
// chunks, recycled last freed first, returned to the heap only as a whole.
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_local.h"

namespace {
// Hands out fixed-size objects, taking a freed one first, then the next unused one of the newest
// chunk, and asking the heap for another chunk only when both run out. Init must succeed before
// objects are requested. Freed objects stay in the pool; only deinit and reset return memory,
// chunk by chunk.
constexpr u32 kChunkHeader = sizeof(DbMemChunk_t);

QDbErrorE AllocChunk(QDbMemPool_t* pool, u32 count, DbMemChunk_t** out) {
  void* mem = nullptr;
  u64 bytes = u64(count) * pool->chunkSize + kChunkHeader;
  // The size is computed in 64 bits so that it cannot wrap: 70,000 objects of 65,536 bytes are
  // refused here and not allocated far too small.
  if (bytes > 0xFFFFFFFFu) return QDB_ERROR_NOMEM;
  QDbErrorE err = QDbExtMemAlloc(pool->dbMemID, u32(bytes), &mem);
  if (err != QDB_ERROR_NONE) return err;
  *out = static_cast<DbMemChunk_t*>(mem);
  return QDB_ERROR_NONE;
}
}  // namespace

QDbErrorE _QDbMemPoolInit(QDbMemPool_t* pool, u32 heapId, u32 objectSize, u32 initialCount, u32 growCount) {
  pool->chunkCount = growCount;
  pool->dbMemID = heapId;
  pool->freeList = nullptr;
  // The first word of a free object links the free list.
  if (objectSize < sizeof(void*)) objectSize = sizeof(void*);
  pool->chunkSize = (objectSize + 3u) & ~3u;
  if (sizeof(void*) > 4) pool->chunkSize = (pool->chunkSize + 7u) & ~7u;
  // Requests of 0 to 4 become 10, while 5 stays 5. The adjusted number is stored because deinit
  // needs it to work out the first chunk's size.
  pool->initialCount = initialCount > 4 ? initialCount : 10;
  pool->allocList = nullptr;
  pool->newMem = nullptr;
  pool->newMemCount = 0;
  DbMemChunk_t* chunk = nullptr;
  QDbErrorE err = AllocChunk(pool, pool->initialCount, &chunk);
  if (err != QDB_ERROR_NONE) return err;
  chunk->next = nullptr;
  chunk->pPad = nullptr;
  pool->allocList = chunk;
  pool->newMem = reinterpret_cast<u8*>(chunk) + kChunkHeader;
  pool->newMemCount = pool->initialCount;
  return QDB_ERROR_NONE;
}

QDbErrorE __QDbMemPoolAlloc(QDbMemPool_t* pool, void** object) {
  if (pool->freeList) {
    void* obj = pool->freeList;
    pool->freeList = *static_cast<void**>(obj);
    *object = obj;
    return QDB_ERROR_NONE;
  }
  if (pool->newMemCount == 0) {
    if (pool->chunkCount == 0) return QDB_ERROR_NOMEM;
    DbMemChunk_t* chunk = nullptr;
    QDbErrorE err = AllocChunk(pool, pool->chunkCount, &chunk);
    if (err != QDB_ERROR_NONE) {
      *object = nullptr;
      return err;
    }
    chunk->next = pool->allocList;
    chunk->pPad = nullptr;
    pool->allocList = chunk;
    pool->newMem = reinterpret_cast<u8*>(chunk) + kChunkHeader;
    pool->newMemCount = pool->chunkCount;
  }
  *object = pool->newMem;
  pool->newMem += pool->chunkSize;
  pool->newMemCount--;
  return QDB_ERROR_NONE;
}

// The object must come from this pool and be freed once only; a second free would link it to
// itself.
void __QDbMemPoolFree(QDbMemPool_t* pool, void* object) {
  *static_cast<void**>(object) = pool->freeList;
  pool->freeList = object;
}

QDbErrorE _QDbMemPoolDeinit(QDbMemPool_t* pool) {
  DbMemChunk_t* c = pool->allocList;
  while (c) {
    DbMemChunk_t* next = c->next;
    // Only the oldest chunk has no successor, and it alone was sized by initialCount.
    u32 count = next ? pool->chunkCount : pool->initialCount;
    QDbExtMemFree(pool->dbMemID, c, count * pool->chunkSize + kChunkHeader);
    c = next;
  }
  pool->allocList = nullptr;
  pool->freeList = nullptr;
  pool->newMem = nullptr;
  pool->newMemCount = 0;
  return QDB_ERROR_NONE;
}

QDbErrorE _QDbMemPoolReset(QDbMemPool_t* pool) {
  _QDbMemPoolDeinit(pool);
  // Deinit leaves the sizes and counts in place, and they are already rounded, so init reproduces
  // the same layout.
  return _QDbMemPoolInit(pool, pool->dbMemID, pool->chunkSize, pool->initialCount, pool->chunkCount);
}
