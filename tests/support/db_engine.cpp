/*
 * Brings up the memory heaps and the database engine for a test and loads a database image into
 * it, either built from source text or the shared sample. The engine must be up before an image is
 * loaded, and a test that needs the main heap and SQL uses the game set-up, which brings up the
 * engine on its way. Steps stop at the first failure and hand back its code as an assertion
 * result.
 */
#include "support/db_engine.h"

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db.h"
#include "platform/memmap.h"
#include "dbbuild/dbbuild.h"
#include "game/db/dbutil.h"
#include "Source/Common/q7db/q7db_sql.h"

#include <vector>

::testing::AssertionResult TestDbEngineUp(u32 maxMem) {
  MemHeapDef_t db = {"DB", MEM_HEAP_DB, plat::kDbHeapAddr, 0xB4000, 0, 0};
  if (u32 c = MemInitHeap(&db)) return ::testing::AssertionFailure() << "MemInitHeap(DB) gave " << c;
  QDbExtInit(&db);
  QDbInitParms_t p;
  QDbSetDefaultInitParms(&p);
  // Only the memory limit departs from the defaults.
  p.uMaxMem = maxMem;
  if (QDbErrorE e = QDbInit(&p); e != QDB_ERROR_NONE) return ::testing::AssertionFailure() << "QDbInit gave " << e;
  return ::testing::AssertionSuccess();
}

namespace {
::testing::AssertionResult LoadImage(std::vector<u8>& image) {
  if (QDbErrorE e = QDbCreate(DB_VRDB, 0xB4000); e != QDB_ERROR_NONE)
    return ::testing::AssertionFailure() << "QDbCreate gave " << e;
  // The image replaces what the newly created database holds. Pushing it as the default comes
  // last, so a failed load never becomes the default.
  if (QDbErrorE e = QDbExtLoadFromMemory(DB_VRDB, image.data(), u32(image.size()), QDB_LOADTYPE_REPLACE);
      e != QDB_ERROR_NONE)
    return ::testing::AssertionFailure() << "load gave " << e;
  if (QDbErrorE e = QDbTblDefaultDbPush(DB_VRDB, nullptr, nullptr); e != QDB_ERROR_NONE)
    return ::testing::AssertionFailure() << "default push gave " << e;
  return ::testing::AssertionSuccess();
}
}  // namespace

::testing::AssertionResult TestDbLoadSource(const std::string& source) {
  std::vector<u8> image;
  std::string error;
  if (!dbbuild::BuildImage(source, &image, &error)) return ::testing::AssertionFailure() << "build: " << error;
  return LoadImage(image);
}

// Built on first use and then shared by reference, so a change to it is seen by later callers. A
// failed build that leaves it empty is tried again on the next call.
std::vector<u8>& TestSampleDbImage() {
  static std::vector<u8> image;
  if (image.empty()) {
    std::string error;
    if (!dbbuild::WithEngine([&] { return dbbuild::BuildImage(dbbuild::kVeltraSource, &image, &error); }))
      ADD_FAILURE() << "the sample database did not build: " << error;
  }
  return image;
}

::testing::AssertionResult TestSampleDbLoad() {
  std::vector<u8>& image = TestSampleDbImage();
  // The build failure was already reported; this stops an empty image from reaching the loader.
  if (image.empty()) return ::testing::AssertionFailure() << "no sample database image";
  return LoadImage(image);
}

::testing::AssertionResult TestGameDbUp(u32 mainHeapBytes) {
  MemInitParms_t mp{};
  MemInit(&mp);
  // Kept: the memory manager may hold on to the definition.
  static MemHeapDef_t main;
  // Filled in on each call, as a static initialiser would keep the first call's size.
  main = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, mainHeapBytes, 128, 10};
  if (u32 c = MemInitHeap(&main)) return ::testing::AssertionFailure() << "MemInitHeap(MAIN) gave " << c;
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  // 0xB4000 is 737280 bytes, so the engine may use as much as the DB heap's whole size.
  if (auto up = TestDbEngineUp(0xB4000); !up) return up;
  if (QDbErrorE e = QDbSQLInit(5, 1270, 400, 30, 150); e != QDB_ERROR_NONE)
    return ::testing::AssertionFailure() << "QDbSQLInit gave " << e;
  return ::testing::AssertionSuccess();
}
