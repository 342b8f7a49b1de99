// dbbuild OUT [SOURCE]: writes a database image from a source file (default:
// the game database's source).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "dbbuild/dbbuild.h"
#include "platform/memmap.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dbbuild OUT [SOURCE]\n");
    return 2;
  }
  std::string source = dbbuild::kVeltraSource;
  if (argc > 2) {
    std::ifstream f(argv[2]);
    std::stringstream ss;
    ss << f.rdbuf();
    source = ss.str();
  }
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
  bool ok = dbbuild::BuildImage(source, &image, &error);
  QDbShutdown();
  QDbExtShutdown();
  MemShutdown();
  if (!ok) {
    std::fprintf(stderr, "dbbuild: %s\n", error.c_str());
    return 1;
  }
  std::ofstream(argv[1], std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  return 0;
}
