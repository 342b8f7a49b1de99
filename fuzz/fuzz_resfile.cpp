// Feeds resource files to the reader, both from the disc and as a nested file
// in memory, then loads every resource: a bad file must give a clear code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Source/Common/Resource/res.h"
#include "Source/Common/system/sys.h"
#include "fuzz_setup.h"
#include "resfile/resfile.h"

namespace {

std::string g_disc;

void SetUpOnce() {
  static bool done = [] {
    FuzzMemUp(0xC00000);
    const u32 first = AuxRamInit();
    MemInitExternHeap(MEM_HEAP_AUXRAM, MEM_HEAP_MAIN, first + 256, 0x400000, 128, 32);
    g_disc = FuzzDiscUp("/tmp/veltra_fuzzres_XXXXXX");
    return true;
  }();
  (void)done;
}

void LoadAll(ResFileT* f) {
  const u32 n = ResGetNumResources(f);
  for (u32 i = 0; i < n && i < 64; ++i) {
    if (ResGetSize(f, i) > (1u << 20)) continue;
    ResLoad(f, i, MEM_HEAP_MAIN);
    if (ResOpenRam(f, i, MEM_HEAP_MAIN, (i & 1) ? MEM_HEAP_AUXRAM : MEM_HEAP_MAIN)) {
      // Nested files close with their parent.
    }
  }
  ResUnLoadAll(f);
  if (n && ResGetSize(f, 0) <= (1u << 20)) ResLoadAll(f, MEM_HEAP_MAIN, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The modules' start-up state lives in the engine's heaps, which the leak
  // checker does not scan: what it allocates is not a leak of one input.
  VELTRA_LSAN_DISABLE();
  SetUpOnce();
  VELTRA_LSAN_ENABLE();
  if (size > (1u << 20)) return 0;
  std::vector<u8> bytes(data, data + size);
  resfile::WriteFile(g_disc + "/f.dat", bytes);
  std::vector<u8> parent;
  resfile::Build({{"image", bytes, 0}}, resfile::Options{}, parent);
  resfile::WriteFile(g_disc + "/p.dat", parent);
  ResInit(16);
  if (ResFileT* f = ResOpenDevice("f.dat", FILE_DEVICE_DEFAULT)) {
    LoadAll(f);
  } else if (SysGetLastError() != RES_ERR_BAD_FILE && SysGetLastError() == 0) {
    std::abort();  // a refused file must say why
  }
  if (ResFileT* p = ResOpenDevice("p.dat", FILE_DEVICE_DEFAULT)) {
    if (ResFileT* n = ResOpenRam(p, 0, MEM_HEAP_MAIN, MEM_HEAP_MAIN)) LoadAll(n);
    if (ResFileT* a = ResOpenRam(p, 0, MEM_HEAP_MAIN, MEM_HEAP_AUXRAM)) LoadAll(a);
  }
  ResShutdown();
  return 0;
}
