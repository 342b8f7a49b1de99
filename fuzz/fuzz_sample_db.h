// The sample database for fuzz targets that drive screens or scenes over it.
#pragma once
#include <string>
#include <vector>

#include "dbbuild/dbbuild.h"
#include "fuzz_setup.h"
#include "game/db/dbutil.h"

// The sample database's image, built once per process.
inline std::vector<u8>& FuzzSampleImage() {
  static std::vector<u8> image;
  if (image.empty()) {
    std::string error;
    dbbuild::WithEngine([&] { return dbbuild::BuildImage(dbbuild::kVeltraSource, &image, &error); });
  }
  return image;
}

// With the engine up on the DB heap: SQL started and the sample image loaded
// as the game database, the default for statements.
inline void FuzzSampleDbLoad() {
  QDbSQLInit(5, 1270, 400, 30, 150);
  QDbCreate(DB_VRDB, plat::kDbHeapSize);
  std::vector<u8>& image = FuzzSampleImage();
  QDbExtLoadFromMemory(DB_VRDB, image.data(), u32(image.size()), QDB_LOADTYPE_REPLACE);
  QDbTblDefaultDbPush(DB_VRDB, nullptr, nullptr);
}
