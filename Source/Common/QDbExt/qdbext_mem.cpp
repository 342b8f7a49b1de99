// Database extension: the database heap and its allocators.
#include <cstring>

#include "Source/Common/QDbExt/qdbext.h"

namespace {
MemHeapDef_t _dbExtHeapDef{};
u8 _dbHeapShared = 0;
u8 _dbExtInit = 0;
u32 _dbExtOverrideHeapId = 0;
u32 _QDbExt_uMemFlags = 0;
}  // namespace

void QDbExtInit(const MemHeapDef_t* heapDef) {
  if (heapDef) _dbExtHeapDef = *heapDef;
  _dbHeapShared = MemHeapActive(_dbExtHeapDef.HeapID) ? 1 : 0;
  if (!_dbHeapShared) MemInitHeap(&_dbExtHeapDef);
  _dbExtInit = 1;
  _dbExtOverrideHeapId = 0;
}

void QDbExtShutdown() {
  if (!_dbHeapShared) MemShutdownHeap(_dbExtHeapDef.HeapID);
  _dbExtInit = 0;
}

QDbErrorE QDbExtMemInit(u32, u32, u32* heapId) {
  if (heapId) *heapId = _dbExtHeapDef.HeapID;
  return QDB_ERROR_NONE;
}

QDbErrorE QDbExtMemShutdown(u32) { return QDB_ERROR_NONE; }

u32 QDbExtMemSetOverrideHeapID(u32 id) {
  u32 old = _dbExtOverrideHeapId;
  _dbExtOverrideHeapId = id;
  return old;
}

QDbErrorE QDbExtMemAlloc(u32 heapId, u32 size, void** out) {
  void* p = MemHAllocMem(_dbExtOverrideHeapId ? _dbExtOverrideHeapId : heapId, size, _QDbExt_uMemFlags, 0);
  *out = p;
  return p ? QDB_ERROR_NONE : QDB_ERROR_NOMEM;
}

QDbErrorE QDbExtMemAllocTemp(u32 heapId, u32 size, void** out) {
  u32 flags = (_QDbExt_uMemFlags & ~u32(MEM_FLAG_FIRSTFIT_HIGH)) | MEM_FLAG_FIRSTFIT_LOW;
  void* p = MemHAllocMem(_dbExtOverrideHeapId ? _dbExtOverrideHeapId : heapId, size, flags, 0);
  *out = p;
  return p ? QDB_ERROR_NONE : QDB_ERROR_NOMEM;
}

// A moved block goes to the heap named here (not the heap manager's default
// heap), and a failed growth leaves the old block, and a table's rows, intact.
// The override takes no part.
QDbErrorE QDbExtMemRealloc(u32 heapId, void* old, u32 oldSize, u32 newSize, void** out) {
  if (old && newSize <= oldSize) {
    *out = old;
    return QDB_ERROR_NONE;
  }
  void* p = MemHAllocMem(heapId, newSize, _QDbExt_uMemFlags, 0);
  if (!p) return QDB_ERROR_NOMEM;
  if (old) {
    std::memcpy(p, old, oldSize);
    MemFree(old);
  }
  *out = p;
  return QDB_ERROR_NONE;
}

void QDbExtMemFree(u32, void* p, u32) {
  if (p) MemFree(p);
}
