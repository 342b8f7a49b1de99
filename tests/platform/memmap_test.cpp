#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/byteorder.h"
#include "platform/memmap.h"
#include "platform/ptr32.h"

TEST(MemMap, RegionsAreMappedAndWritable) {
  plat::MemMapInit();
  plat::MemMapInit();  // idempotent
  auto* p = static_cast<u8*>(plat::MemMapPtr(plat::kMainRamBase));
  p[0] = 0xAB;
  p[plat::kMainRamSize - 1] = 0xCD;
  EXPECT_EQ(p[0], 0xAB);
  auto* db = static_cast<u8*>(plat::MemMapPtr(plat::kDbHeapAddr));
  db[0] = 1;
  EXPECT_TRUE(plat::MemMapContains(plat::kSwapHeapAddr, 0xC8000));
  EXPECT_FALSE(plat::MemMapContains(plat::kMainRamBase + plat::kMainRamSize - 4, 8));
}

TEST(ByteOrder, BigAndLittleEndianRoundTrip) {
  u8 b[4];
  plat::put_be32(b, 0x01020304);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(plat::be32(b), 0x01020304u);
  EXPECT_EQ(plat::le32(b), 0x04030201u);
  plat::put_bef32(b, 1.5f);
  EXPECT_EQ(plat::bef32(b), 1.5f);
  plat::put_be16(b, 0xBEEF);
  EXPECT_EQ(plat::be16(b), 0xBEEF);
}

TEST(Ptr32, HoldsLowAddresses) {
  plat::MemMapInit();
  int* p = static_cast<int*>(plat::MemMapPtr(plat::kMainRamBase + 64));
  Ptr32<int> q = p;
  EXPECT_EQ(q.raw, plat::kMainRamBase + 64);
  EXPECT_EQ(static_cast<int*>(q), p);
  EXPECT_FALSE(q.isIndex());
  q.raw = 0xFF000003u;
  EXPECT_TRUE(q.isIndex());
}

// The clear skips pages never handed to the process; every byte in range must
// still read zero, the bytes either side keep their values, and a page never
// touched stays out of memory.
TEST(MemMap, ZeroClearsTouchedPagesAndLeavesUntouchedOnesOut) {
  plat::MemMapInit();
  const u32 kPage = u32(sysconf(_SC_PAGESIZE));
  struct Case {
    u32 offset, size;
  };
  const Case cases[] = {{0x00E00005u, 64 * 4096 - 10}, {0x00E80000u, 32 * 4096}, {0x00F00100u, 3 * 4096 + 7}};
  // Small pages here, so that touching one byte does not bring in 2 MiB.
  madvise(plat::MemMapPtr(plat::kMainRamBase + 0x00E00000u), 0x00200000u, MADV_NOHUGEPAGE);
  for (const Case& c : cases) {
    const u32 addr = plat::kMainRamBase + c.offset;
    auto* p = static_cast<u8*>(plat::MemMapPtr(addr));
    p[-1] = 0x5A;
    p[c.size] = 0xA5;
    // Every third page dirty, the rest left as the host gave them.
    for (u32 k = 0; k < c.size; k += 3 * kPage) p[k] = 0x77;
    p[c.size - 1] = 0x77;
    plat::MemMapZero(addr, c.size);
    unsigned char resident[64] = {};
    const uintptr_t first = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kPage - 1);
    const u32 pages = u32((reinterpret_cast<uintptr_t>(p) + c.size - first + kPage - 1) / kPage);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(first), size_t(pages) * kPage, resident), 0);
    u32 untouched = 0;
    for (u32 k = 0; k < pages; ++k) untouched += !(resident[k] & 1);
    if (pages > 4) {
      EXPECT_GT(untouched, 0u) << std::hex << c.offset;
    }
    u32 nonzero = 0;
    for (u32 k = 0; k < c.size; ++k) nonzero += p[k] != 0;
    EXPECT_EQ(nonzero, 0u) << std::hex << c.offset;
    EXPECT_EQ(p[-1], 0x5A);
    EXPECT_EQ(p[c.size], 0xA5);
  }
}

// Outside the console regions an untouched page need not read zero (a private
// file mapping reads the file), so such a range is cleared whole.
TEST(MemMap, ZeroClearsRangesOutsideTheRegionsWhole) {
  plat::MemMapInit();
  const u32 kPage = u32(sysconf(_SC_PAGESIZE));
  const u32 size = 32 * kPage;
  char path[] = "/tmp/memmap_zero_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  unlink(path);
  std::vector<u8> ones(size, 0x11);
  ASSERT_EQ(write(fd, ones.data(), size), ssize_t(size));
  const u32 addr = 0x60000000u;
  void* want = plat::MemMapPtr(addr);
  void* got = mmap(want, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED_NOREPLACE, fd, 0);
  close(fd);
  if (got != want) {
    if (got != MAP_FAILED) munmap(got, size);
    GTEST_SKIP() << "no room for the mapping at " << std::hex << addr;
  }
  ASSERT_FALSE(plat::MemMapContains(addr, size));
  plat::MemMapZero(addr, size);
  u32 nonzero = 0;
  for (u32 k = 0; k < size; ++k) nonzero += static_cast<const u8*>(got)[k] != 0;
  EXPECT_EQ(nonzero, 0u);
  munmap(got, size);
}
