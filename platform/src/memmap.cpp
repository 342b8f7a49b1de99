#include "platform/memmap.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace plat {
namespace {

struct Region {
  u32 base;
  u32 size;
};
constexpr Region kRegions[] = {
    {kMainRamBase, kMainRamSize},
    {kVmWindowBase, kVmWindowSize},
    {kLockedCacheBase, kLockedCacheSize},
};

std::once_flag g_mapOnce;
u8* g_auxRam = nullptr;

void MapRegion(const Region& r) {
  void* want = MemMapPtr(r.base);
  void* got = mmap(want, r.size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE | MAP_NORESERVE, -1, 0);
  if (got != want) {
    std::fprintf(stderr, "veltra: cannot map console memory at %08x (%u bytes): %s\n", r.base, r.size,
                 got == MAP_FAILED ? std::strerror(errno) : "address taken");
    std::abort();
  }
}

}  // namespace

void MemMapInit() {
  std::call_once(g_mapOnce, [] {
    for (const Region& r : kRegions) MapRegion(r);
    void* aux = mmap(nullptr, kAuxRamSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                     -1, 0);
    if (aux == MAP_FAILED) {
      std::fprintf(stderr, "veltra: cannot allocate auxiliary RAM: %s\n", std::strerror(errno));
      std::abort();
    }
    g_auxRam = static_cast<u8*>(aux);
  });
}

bool MemMapContains(u32 addr, u32 size) {
  for (const Region& r : kRegions) {
    if (addr >= r.base && u64(addr) + size <= u64(r.base) + r.size) return true;
  }
  return false;
}

u8* AuxRamBuffer() {
  MemMapInit();
  return g_auxRam;
}

}  // namespace plat
