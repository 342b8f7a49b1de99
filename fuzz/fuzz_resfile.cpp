// Feeds resource files to the reader, both from the disc and as a nested file
// in memory, then loads them whole and every resource on its own: a bad file
// must give a clear code and leave the heap sound.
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

// The heap manager's blocks lie where the address checker cannot see: a
// write past a resource must show in the heap's own check.
void CheckHeap() {
  if (MemCheckSentinelAll(MEM_HEAP_MAIN)) std::abort();
}

std::vector<u8> Copy(const void* p, u32 size) {
  const u8* b = static_cast<const u8*>(p);
  return std::vector<u8>(b, b + size);
}

// The whole file first, while nothing is loaded, then every resource on its
// own: a file the whole load took must read the same one by one. A disc file
// loads whole as one block, which a refusal leaves wholly unloaded; a file in
// memory loads resource by resource.
void LoadAll(ResFileT* f, bool disc) {
  const u32 n = ResGetNumResources(f);
  const u32 count = n < 64 ? n : 64;
  const u32 block = ResLoadAll(f, MEM_HEAP_MAIN, 1);
  CheckHeap();
  std::vector<std::vector<u8>> whole(count);
  for (u32 i = 0; i < count; ++i) {
    if (block) {
      if (disc && ResIsLoaded(f, i)) std::abort();
    } else if (ResGetSize(f, i) <= (1u << 20)) {
      const void* p = ResLoad(f, i, MEM_HEAP_MAIN);
      if (!p) std::abort();
      whole[i] = Copy(p, ResGetSize(f, i));
    }
  }
  ResUnLoadAll(f);
  CheckHeap();
  for (u32 i = 0; i < count; ++i) {
    const u32 size = ResGetSize(f, i);
    if (size > (1u << 20)) continue;
    const void* p = ResLoad(f, i, MEM_HEAP_MAIN);
    if (!block && (!p || Copy(p, size) != whole[i])) std::abort();
    if (ResOpenRam(f, i, MEM_HEAP_MAIN, (i & 1) ? MEM_HEAP_AUXRAM : MEM_HEAP_MAIN)) {
      // Nested files close with their parent.
    }
    CheckHeap();
  }
  ResUnLoadAll(f);
  ResLoadAll(f, MEM_HEAP_MAIN, 0);
  CheckHeap();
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
    LoadAll(f, true);
  } else if (SysGetLastError() != RES_ERR_BAD_FILE && SysGetLastError() == 0) {
    std::abort();  // a refused file must say why
  }
  if (ResFileT* p = ResOpenDevice("p.dat", FILE_DEVICE_DEFAULT)) {
    if (ResFileT* n = ResOpenRam(p, 0, MEM_HEAP_MAIN, MEM_HEAP_MAIN)) LoadAll(n, false);
    if (ResFileT* a = ResOpenRam(p, 0, MEM_HEAP_MAIN, MEM_HEAP_AUXRAM)) LoadAll(a, false);
  }
  ResShutdown();
  return 0;
}
