/*
 * Checks a CRC32 module through its table of functions, against published check values and over
 * its whole life cycle. A run is Start, any number of Calculate calls and a Stop that hands back
 * four bytes, with Init required before and Shutdown after. The running register carries over
 * between Calculate calls, so the way the input is cut up must not alter the result. The module's
 * memory comes from a test heap, which is audited once the module is down.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Source/Common/Checksum/checksum.h"
#include "Source/Common/Memory/mem_fixture.h"
#include "platform/byteorder.h"

namespace {

class CRC32 : public MemTest {
 protected:
  void SetUp() override {
    MemTest::SetUp();
    // Heap 1 is the one that Init makes the default for a moment and that the leak check inspects.
    Make(1, kHeapBase, 0x10000);
    t = ChecksumCRC32QueryType();
  }
  // The heap is the default only while the module allocates, so the test
  // framework's own allocations stay out of it.
  ChecksumErrorE Init() {
    MemSetDefaultHeap(1);
    ChecksumErrorE e = t->Init(0);
    MemSetDefaultHeap(kNoHeap);
    return e;
  }
  void TearDown() override {
    // The module must give its memory back while the heap still exists, so this comes before the
    // base teardown. Some tests end with the module already down.
    if (t->IsInitialized()) t->Shutdown();
    MemTest::TearDown();
  }
  // Runs one full checksum over the pieces in order and returns it as a host integer, reading the
  // result bytes as big-endian.
  u32 Of(const std::initializer_list<const char*>& pieces) {
    EXPECT_EQ(t->Start(), CHECKSUM_ERROR_NONE);
    for (const char* p : pieces)
      EXPECT_EQ(t->Calculate(reinterpret_cast<const u8*>(p), u32(std::strlen(p))), CHECKSUM_ERROR_NONE);
    ChecksumResult_t* r = nullptr;
    EXPECT_EQ(t->Stop(&r), CHECKSUM_ERROR_NONE);
    EXPECT_EQ(r->uSize, 4u);
    return plat::be32(r->pChecksum);
  }
  const ChecksumType_t* t = nullptr;
};

TEST_F(CRC32, CheckValuesAndSplitInputEqualWholeInput) {
  ASSERT_EQ(Init(), CHECKSUM_ERROR_NONE);
  EXPECT_EQ(Of({"123456789"}), 0xCBF43926u);
  EXPECT_EQ(Of({"1234", "", "56789"}), 0xCBF43926u);
  EXPECT_EQ(Of({"abc"}), 0x352441C2u);
  EXPECT_EQ(Of({"a", "bc"}), 0x352441C2u);
  // Start followed directly by Stop gives the checksum of empty input, which is 0.
  EXPECT_EQ(Of({}), 0u);
  u32 size = 0;
  EXPECT_EQ(t->GetSize(&size), CHECKSUM_ERROR_NONE);
  EXPECT_EQ(size, 4u);
}

TEST_F(CRC32, ResultBytesAreMostSignificantFirst) {
  ASSERT_EQ(Init(), CHECKSUM_ERROR_NONE);
  Of({"123456789"});
  ChecksumResult_t* r = nullptr;
  // Of has already stopped this run. Stopping again without a new Start must give the same result,
  // so Stop does not disturb the register.
  ASSERT_EQ(t->Stop(&r), CHECKSUM_ERROR_NONE);
  const u8 want[4] = {0xCB, 0xF4, 0x39, 0x26};
  EXPECT_EQ(std::memcmp(r->pChecksum, want, 4), 0);
}

TEST_F(CRC32, NullBufferIsRejectedAndLeavesTheRegister) {
  ASSERT_EQ(Init(), CHECKSUM_ERROR_NONE);
  ASSERT_EQ(t->Start(), CHECKSUM_ERROR_NONE);
  ASSERT_EQ(t->Calculate(reinterpret_cast<const u8*>("1234"), 4), CHECKSUM_ERROR_NONE);
  // A null buffer is refused even with length 0. The digits on either side must still combine to
  // the value for the unbroken string.
  EXPECT_EQ(t->Calculate(nullptr, 0), CHECKSUM_ERROR_INVALIDPARAMETERS);
  EXPECT_EQ(t->Calculate(nullptr, 5), CHECKSUM_ERROR_INVALIDPARAMETERS);
  ASSERT_EQ(t->Calculate(reinterpret_cast<const u8*>("56789"), 5), CHECKSUM_ERROR_NONE);
  ChecksumResult_t* r = nullptr;
  ASSERT_EQ(t->Stop(&r), CHECKSUM_ERROR_NONE);
  EXPECT_EQ(plat::be32(r->pChecksum), 0xCBF43926u);
  EXPECT_EQ(t->Stop(nullptr), CHECKSUM_ERROR_INVALIDPARAMETERS);
  EXPECT_EQ(t->GetSize(nullptr), CHECKSUM_ERROR_INVALIDPARAMETERS);
}

// Calculate without Start continues from the register, which Init sets.
TEST_F(CRC32, CalculateWithoutStartContinuesFromInit) {
  ASSERT_EQ(Init(), CHECKSUM_ERROR_NONE);
  ASSERT_EQ(t->Calculate(reinterpret_cast<const u8*>("123456789"), 9), CHECKSUM_ERROR_NONE);
  ChecksumResult_t* r = nullptr;
  ASSERT_EQ(t->Stop(&r), CHECKSUM_ERROR_NONE);
  EXPECT_EQ(plat::be32(r->pChecksum), 0xCBF43926u);
}

TEST_F(CRC32, LifecycleErrors) {
  EXPECT_FALSE(t->IsInitialized());
  ChecksumResult_t* r = nullptr;
  u32 size = 0;
  EXPECT_EQ(t->Start(), CHECKSUM_ERROR_NOTINITIALIZED);
  // The null buffer would be an invalid parameter, but the check for initialization comes first
  // and decides the error.
  EXPECT_EQ(t->Calculate(nullptr, 0), CHECKSUM_ERROR_NOTINITIALIZED);
  EXPECT_EQ(t->Stop(&r), CHECKSUM_ERROR_NOTINITIALIZED);
  EXPECT_EQ(t->GetSize(&size), CHECKSUM_ERROR_NOTINITIALIZED);
  EXPECT_EQ(t->Shutdown(), CHECKSUM_ERROR_NOTINITIALIZED);
  ASSERT_EQ(Init(), CHECKSUM_ERROR_NONE);
  EXPECT_TRUE(t->IsInitialized());
  // The refused second Init must leave the running module usable, as the next line confirms.
  EXPECT_EQ(Init(), CHECKSUM_ERROR_INITIALIZED);
  EXPECT_EQ(Of({"123456789"}), 0xCBF43926u);
  EXPECT_EQ(t->Shutdown(), CHECKSUM_ERROR_NONE);
  EXPECT_EQ(t->Shutdown(), CHECKSUM_ERROR_NOTINITIALIZED);
  EXPECT_FALSE(t->IsInitialized());
  EXPECT_EQ(AuditHeap(1), "");
  EXPECT_EQ(_FindHeapById(1)->uUsedCountCur, 0u);
}

TEST_F(CRC32, InitReportsOutOfMemory) {
  // Calls the module directly and not through the fixture's Init, so no default heap is set and
  // the allocation fails.
  EXPECT_EQ(t->Init(0), CHECKSUM_ERROR_OUTOFMEMORY);
  EXPECT_FALSE(t->IsInitialized());
}

TEST_F(CRC32, QilExtMemAllocHonoursThirtyTwoByteAlignment) {
  // Sizes 40 to 43 are not multiples of 32, so the alignment cannot come from the size alone.
  for (int i = 0; i < 4; ++i) {
    MemSetDefaultHeap(1);
    void* a = QilExtMemAlloc(0, 40 + u32(i), 32);
    MemSetDefaultHeap(kNoHeap);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 32, 0u);
    QilExtMemFree(0, a, 0, 32);
  }
}

}  // namespace
