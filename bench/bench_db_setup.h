// The game database as the benches bring it up: the DB heap, the engine with
// the game's memory limit, an image loaded and made the default, SQL ready.
#pragma once
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "platform/memmap.h"

// False when the image does not load. The image is kept for the engine.
inline bool BenchDbUp(u32 db, const std::vector<u8>& image) {
  static MemHeapDef_t heap = {"DB", MEM_HEAP_DB, plat::kDbHeapAddr, plat::kDbHeapSize, 0, 0};
  MemInitHeap(&heap);
  QDbExtInit(&heap);
  QDbInitParms_t p;
  QDbSetDefaultInitParms(&p);
  p.uMaxMem = plat::kDbHeapSize;
  QDbInit(&p);
  static std::vector<u8> kept;
  kept = image;
  if (QDbCreate(db, plat::kDbHeapSize) != QDB_ERROR_NONE ||
      QDbExtLoadFromMemory(db, kept.data(), u32(kept.size()), QDB_LOADTYPE_REPLACE) != QDB_ERROR_NONE)
    return false;
  QDbTblDefaultDbPush(db, nullptr, nullptr);
  QDbSQLInit(5, 1270, 400, 30, 150);
  return true;
}
