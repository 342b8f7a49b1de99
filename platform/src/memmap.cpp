/*
 * Maps the console's memory regions at the host addresses MemMapPtr gives for them, and auxiliary
 * RAM wherever the kernel puts it. Setup runs once per process, from MemMapInit or the first
 * AuxRamBuffer call, and a failed mapping aborts the program. The range check and the zero fill do
 * not trigger setup, so a fill needs it done beforehand.
 */
#include "platform/memmap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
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
  // MAP_FIXED_NOREPLACE refuses an occupied range, but kernels that don't know the flag may return
  // another address, so the test is against want and not just MAP_FAILED.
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
    // The 64-bit sums keep a range near the top of the address space from wrapping.
    if (addr >= r.base && u64(addr) + size <= u64(r.base) + r.size) return true;
  }
  return false;
}

void MemMapZero(u32 addr, u32 size) {
  static const u64 kPage = u64(sysconf(_SC_PAGESIZE));
  // The kernel's page table, one entry a page: bit 63 resident, bit 62 swapped.
  // Only the console regions are private anonymous mappings, where a page
  // never handed out reads zero.
  const bool anonymous = MemMapContains(addr, size);
  const int fd = anonymous && size >= 16 * kPage ? open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC) : -1;
  if (fd < 0) {
    std::memset(MemMapPtr(addr), 0, size);
    return;
  }
  constexpr u64 kInUse = (1ull << 63) | (1ull << 62);
  const u64 end = u64(addr) + size;
  u64 entries[512];
  u64 page = addr / kPage;
  while (page * kPage < end) {
    // Rounds the end up to take in a partial last page: with 4096-byte pages, 0x1800 to 0x2800
    // starts at page 1 and counts 3 - 1 = 2.
    const u64 count = std::min<u64>(512, (end + kPage - 1) / kPage - page);
    const ssize_t got = pread(fd, entries, count * sizeof(u64), off_t(page * sizeof(u64)));
    // After a short or failed read, the pages past known are treated as in use and cleared.
    const u64 known = got > 0 ? u64(got) / sizeof(u64) : 0;
    for (u64 i = 0; i < count; ++i) {
      if (i < known && !(entries[i] & kInUse)) continue;
      // Clear the run of pages in use (or not read) together.
      u64 j = i + 1;
      while (j < count && (j >= known || (entries[j] & kInUse))) ++j;
      // Clamping to the range keeps neighbouring bytes in partly covered end pages.
      const u64 from = std::max<u64>((page + i) * kPage, addr);
      const u64 to = std::min<u64>((page + j) * kPage, end);
      std::memset(MemMapPtr(u32(from)), 0, to - from);
      i = j - 1;
    }
    page += count;
  }
  close(fd);
}

u8* AuxRamBuffer() {
  MemMapInit();
  return g_auxRam;
}

}  // namespace plat
