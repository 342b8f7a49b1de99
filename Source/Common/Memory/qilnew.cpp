// Allocation operators: every allocation of the program's classes goes to the
// heap manager. Before the heap manager runs (static objects) and after it
// stops, plain allocations fall back to the C library.
#include <atomic>
#include <cstdlib>
#include <new>

#include "Source/Common/Memory/mem_local.h"
#include "platform/hostalloc.h"
#include "platform/memmap.h"

namespace {

// Plain new reaches the heaps only once the program has asked for it: host
// libraries (the test framework among them) keep memory across heap lifetimes.
std::atomic<u32> g_route{0};

void* Allocate(std::size_t size) noexcept {
  void* p = nullptr;
  if (g_route.load(std::memory_order_relaxed) && !plat::HostAllocActive() && _MemOperatorAlloc(size, &p)) return p;
  return std::malloc(size ? size : 1);
}

void Release(void* p) noexcept {
  if (!p) return;
  // C-library memory never lies in the console map: free it without touching
  // the heap manager's lock (the host layer frees while holding its own).
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  if (a > 0xFFFFFFFFu || !plat::MemMapContains(u32(a), 1)) {
    std::free(p);
    return;
  }
  // Inside the console map but in no heap: its heap is gone with it.
  _MemOperatorFree(p);
}

}  // namespace

void* _MemOperatorNew(std::size_t size) noexcept { return Allocate(size); }
void _MemOperatorDelete(void* p) noexcept { Release(p); }

u32 MemRouteOperators(u32 on) { return g_route.exchange(on ? 1u : 0u); }

void* operator new(std::size_t size, u32 flags) noexcept { return MemAllocMem(u32(size), flags, 0); }
void* operator new[](std::size_t size, u32 flags) noexcept { return MemAllocMem(u32(size), flags, 0); }
void* operator new(std::size_t size, u32 heapId, u32 flags) noexcept {
  return MemHAllocMem(heapId, u32(size), flags, 0);
}
void* operator new[](std::size_t size, u32 heapId, u32 flags) noexcept {
  return MemHAllocMem(heapId, u32(size), flags, 0);
}
void operator delete(void* p, u32) noexcept { Release(p); }
void operator delete[](void* p, u32) noexcept { Release(p); }
void operator delete(void* p, u32, u32) noexcept { Release(p); }
void operator delete[](void* p, u32, u32) noexcept { Release(p); }
