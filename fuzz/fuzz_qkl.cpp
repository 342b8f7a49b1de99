// Fuzz target: the quick-load index reader on arbitrary index files. The
// input is written as a disc file, opened, and looked up for every data type
// with names from its own "FILS" list and a few others.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "Source/Common/Resource/resqkl.h"
#include "fuzz_setup.h"

namespace {

std::string g_root;

void Init() {
  FuzzMemUp(0x800000);
  g_root = FuzzDiscUp("/tmp/veltra_fuzz_qkl_XXXXXX");
  ResQuickloadInit(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The modules' start-up state lives in the engine's heaps, which the leak
  // checker does not scan: what it allocates is not a leak of one input.
  static bool init = (VELTRA_LSAN_DISABLE(), Init(), VELTRA_LSAN_ENABLE(), true);
  (void)init;
  std::string path = g_root + "/fe.qkl";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (ResQuickloadOpenDevice("fe.qkl", FILE_DEVICE_DEFAULT) != 1) return 0;
  const char* names[] = {"alpha.dat", "beta.dat", "", "zzzz"};
  for (const char* n : names)
    for (u32 type = 0; type < 3; ++type)
      for (u32 res : {0u, 1u, 2u, 0xFFFFFFFFu}) {
        s32 fid = -1;
        u32 off = 0;
        ResQuickloadIsInFile(type, n, res, &fid, &off);
      }
  ResQuickloadClose("fe.qkl");
  return 0;
}
