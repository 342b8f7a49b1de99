#include <gtest/gtest.h>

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
