#include "support/db_engine.h"

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db.h"
#include "platform/memmap.h"

::testing::AssertionResult TestDbEngineUp(u32 maxMem) {
  MemHeapDef_t db = {"DB", MEM_HEAP_DB, plat::kDbHeapAddr, 0xB4000, 0, 0};
  if (u32 c = MemInitHeap(&db)) return ::testing::AssertionFailure() << "MemInitHeap(DB) gave " << c;
  QDbExtInit(&db);
  QDbInitParms_t p;
  QDbSetDefaultInitParms(&p);
  p.uMaxMem = maxMem;
  if (QDbErrorE e = QDbInit(&p); e != QDB_ERROR_NONE) return ::testing::AssertionFailure() << "QDbInit gave " << e;
  return ::testing::AssertionSuccess();
}
