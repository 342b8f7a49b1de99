// Cache control stand-ins: data-cache ranges and the locked cache.
#include <cstring>

#include "gx/gx_local.h"
#include "os_local.h"
#include "platform/cache.h"
#include "platform/memmap.h"

namespace {
// Tells the texture cache and the video side that memory changed, and copies between main memory
// and the locked cache. The data-cache calls all reduce to this one notice, while LCLoadData and
// LCStoreData go through Transfer, which copies before it returns, so the queue length is always
// 0.
void Touched(const void* addr, u32 n) {
  plat::gx::internal::InvalidateTextureRange(addr, n);
  plat::internal::ViMemoryWritten(addr, n);
}

bool InScratch(const void* p, u32 n) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  // The sum is made in 64 bits so that it cannot wrap past the end.
  return a >= plat::kLockedCacheBase && u64(a) + n <= u64(plat::kLockedCacheBase) + plat::kLockedCacheSize;
}
bool InMain(const void* p, u32 n) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return a >= plat::kMainRamBase && u64(a) + n <= u64(plat::kMainRamBase) + plat::kMainRamSize;
}
u32 Transfer(void* dest, const void* src, u32 n, bool toScratch) {
  // Whole 32-byte lines are moved: 33 bytes become 64.
  u32 len = (n + 31) & ~31u;
  if (!len) return 0;
  bool ok = toScratch ? InScratch(dest, len) && InMain(src, len) : InMain(dest, len) && InScratch(src, len);
  if (!ok) return 0;
  std::memmove(dest, src, len);
  // Only a copy into main memory changes what the notice covers.
  if (!toScratch) Touched(dest, len);
  // One transfer moves at most 4 KiB.
  return (len + 4095) / 4096;
}
}  // namespace

void DCFlushRange(void* addr, u32 nBytes) { Touched(addr, nBytes); }
void DCFlushRangeNoSync(void* addr, u32 nBytes) { Touched(addr, nBytes); }
void DCStoreRange(void* addr, u32 nBytes) { Touched(addr, nBytes); }
void DCStoreRangeNoSync(void* addr, u32 nBytes) { Touched(addr, nBytes); }
void DCInvalidateRange(void* addr, u32 nBytes) { Touched(addr, nBytes); }
void ICInvalidateRange(void*, u32) {}

void LCEnable() {}
void LCDisable() {}
void* LCGetBase() { return plat::MemMapPtr(plat::kLockedCacheBase); }
u32 LCLoadData(void* destAddr, const void* srcAddr, u32 nBytes) { return Transfer(destAddr, srcAddr, nBytes, true); }
u32 LCStoreData(void* destAddr, const void* srcAddr, u32 nBytes) { return Transfer(destAddr, srcAddr, nBytes, false); }
u32 LCQueueLength() { return 0; }
void LCQueueWait(u32 len) { (void)len; }
