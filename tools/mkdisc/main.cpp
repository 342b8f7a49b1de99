// mkdisc DIR: builds the sample disc into DIR from the data writers.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "dbbuild/dbbuild.h"
#include "resfile/discfiles.h"
#include "platform/memmap.h"

namespace {
// veltra.db from the game database's source, built with the engine itself.
bool WriteDatabases(const std::filesystem::path& dir) {
  MemInitParms_t mp{};
  MemInit(&mp);
  MemHeapDef_t db{};
  std::memcpy(db.HeapName, "DB", 3);
  db.HeapID = MEM_HEAP_DB;
  db.HeapAddr = plat::kDbHeapAddr;
  db.HeapSize = 0xB4000;
  MemInitHeap(&db);
  QDbExtInit(&db);
  QDbInit(nullptr);
  std::vector<u8> image;
  std::string error;
  bool ok = dbbuild::BuildImage(dbbuild::kVeltraSource, &image, &error);
  QDbShutdown();
  QDbExtShutdown();
  MemShutdown();
  if (!ok) {
    std::fprintf(stderr, "mkdisc: veltra.db: %s\n", error.c_str());
    return false;
  }
  std::ofstream f(dir / "veltra.db", std::ios::binary);
  f.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  return bool(f);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdisc DIR\n");
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  if (!WriteDatabases(argv[1])) return 1;
  std::string error;
  if (!resfile::WriteDiscFiles(argv[1], &error)) {
    std::fprintf(stderr, "mkdisc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
