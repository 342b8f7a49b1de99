// Front end, stored, run-length and Huffman codecs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Source/Common/GCmp/gcmp.h"
#include "Source/Common/GCmp/gcmp_local.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/system/sys.h"
#include "gcmp/gcmptool.h"

namespace {
using Bytes = std::vector<u8>;

class GCmp : public ::testing::Test {
 protected:
  // Every test starts with the module active, so one that shuts it down or starts it with other
  // arguments need not put it back.
  void SetUp() override { gcmptool::Reset(); }
};

Bytes Enc(u32 type, const Bytes& in) {
  Bytes out;
  EXPECT_TRUE(gcmptool::Compress(type, in, out));
  return out;
}
// A size of 0 means the output length is unknown. Without ok, a failure to decode fails the test;
// tests that expect an error pass ok and check it themselves.
Bytes Dec(u32 type, const Bytes& in, u32 size = 0, bool* ok = nullptr) {
  Bytes out;
  bool r = gcmptool::Decompress(type, in, out, size);
  if (ok) *ok = r;
  else EXPECT_TRUE(r);
  return out;
}
Bytes Rep(size_t n, u8 b) { return Bytes(n, b); }

TEST_F(GCmp, InitAndShutdownReportStateErrors) {
  EXPECT_EQ(GCmpIsActive(), 1);
  EXPECT_EQ(GCmpInit(0), GCMP_ERR_ACTIVE);
  EXPECT_EQ(SysGetLastError(), GCMP_ERR_ACTIVE);
  EXPECT_EQ(GCmpShutdown(), 0u);
  EXPECT_EQ(GCmpShutdown(), GCMP_ERR_NOT_ACTIVE);
  EXPECT_EQ(GCmpInit(2), 0u);
}

TEST_F(GCmp, BlockCodecIsLZHOnly) {
  const u8 expect[] = {0, 0, 0, 0, 0, 1, 0, 0};
  for (u32 id = 0; id < 8; ++id) EXPECT_EQ(GCmpIsBlockCodec(id), expect[id]) << id;
  EXPECT_EQ(GCmpTypeLZH.ID, 0x4C5A4831u);
  EXPECT_EQ(GCmpTypeLZH.Flags, 3u);
  EXPECT_EQ(GCmpTypeNONE.Flags, 1u);
}

TEST_F(GCmp, EmptySlotIsRefusedAndOutputUntouched) {
  Bytes in = {1, 2, 3};
  u8 buf[4] = {9, 9, 9, 9};
  // The first three fields are the data pointer, the size and the cursor; the rest start at zero.
  GCmpBlock_t ib{in.data(), 3, 0, 0, 0, 0, 0, 0, 0};
  GCmpBlock_t ob{buf, 4, 0, 0, 0, 0, 0, 0, 0};
  GCmpDecompress(GCMP_IPU, &ib, &ob);
  GCmpCompress(40, &ib, &ob);
  // Neither call returns a result, so the refusal shows in what they leave alone: the size is
  // still 4 and the buffer still holds 9.
  EXPECT_EQ(ob.Size, 4u);
  EXPECT_EQ(buf[0], 9);
  EXPECT_EQ(GCmpStart(GCMP_COMPRESS, GCMP_IPU, &ib, &ob), nullptr);
  EXPECT_NE(GCmpRegisterType(40, &GCmpTypeRLE), 0u);
}

TEST_F(GCmp, UserCodecSlotRunsRegisteredCodec) {
  // GCmpInit refuses while the module is active, so it must be shut down before it can start again
  // with room for a user codec.
  GCmpShutdown();
  GCmpInit(1);
  EXPECT_EQ(GCmpRegisterType(GCMP_USER_START, &GCmpTypeRLE), 0u);
  Bytes in = Rep(10, 'q');
  // The same marker, value and count that GCMP_RLE writes, reached through the user slot.
  EXPECT_EQ(Enc(GCMP_USER_START, in), (Bytes{0x21, 'q', 10}));
}

TEST_F(GCmp, ReadTakesExactlyTheRemainingBytes) {
  u8 data[5] = {1, 2, 3, 4, 5}, out[6] = {};
  // Size 5 with the cursor at 2 leaves three bytes. Asking for 4 fails and moves nothing, asking
  // for 3 takes them all, and a read of 0 bytes succeeds even at the end.
  GCmpBlock_t ib{data, 5, 2, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(GCmpRead(&ib, out, 4), 0);
  EXPECT_EQ(ib.Cursor, 2u);
  EXPECT_EQ(GCmpRead(&ib, out, 3), 1);
  EXPECT_EQ(ib.Cursor, 5u);
  EXPECT_EQ(out[2], 5);
  EXPECT_EQ(GCmpRead(&ib, out, 0), 1);
}

TEST_F(GCmp, LabelKeepsThirtyOneCharactersAndNullRestores) {
  GCmpSetLabel("0123456789012345678901234567890123456789");
  // Forty characters go in; three full tens and one more '0' remain.
  EXPECT_EQ(std::string(_GCmpModuleID), "0123456789012345678901234567890");
  GCmpSetLabel(nullptr);
  EXPECT_STREQ(_GCmpModuleID, "GCMP.LIB");
}

TEST_F(GCmp, CompressIntoEmptyDescriptorGivesHeapBlockOfTheResult) {
  Bytes in = gcmptool::Sample(0, 5000, 3);
  GCmpBlock_t ib{in.data(), u32(in.size()), 0, 0, 0, 0, 0, 0, 0};
  // With no buffer given, the library allocates one from the heap. It belongs to the caller, who
  // frees it below.
  GCmpBlock_t ob{};
  GCmpCompress(GCMP_LZH, &ib, &ob);
  ASSERT_NE(ob.pData, nullptr);
  EXPECT_TRUE(GCmpIsHeapBlock(ob.pData));
  EXPECT_GT(ob.Size, 5u);
  EXPECT_LT(ob.Size, in.size());
  // Size is cut back to the bytes written, so it no longer tells how much was allocated.
  EXPECT_EQ(ob.Size, ob.Cursor);
  EXPECT_EQ(ob.IsLast, 1);  // the encoder wrote the end of the stream
  MemFree(ob.pData);
}

TEST_F(GCmp, DecompressWithUnknownSizeGrowsByDoubling) {
  // Equal bytes pack very small, so the output is far larger than the packed input and has to grow
  // again and again.
  Bytes in = Rep(200000, 'z');
  for (u32 type : {GCMP_RLE, GCMP_HUFFMAN, GCMP_LZM, GCMP_LZH}) {
    Bytes packed = Enc(type, in);
    EXPECT_EQ(Dec(type, packed), in) << type;
  }
}

TEST_F(GCmp, DecompressIntoCallerBufferReportsProducedLength) {
  Bytes in = gcmptool::Sample(1, 3000, 4);
  Bytes packed = Enc(GCMP_LZH, in);
  Bytes out(4000);
  GCmpBlock_t ib{packed.data(), u32(packed.size()), 0, 0, 0, 0, 0, 0, 0};
  // Size goes in as the capacity, 4000, and comes back as the number of bytes produced.
  GCmpBlock_t ob{out.data(), u32(out.size()), 0, 0, 0, 0, 0, 0, 0};
  GCmpDecompress(GCMP_LZH, &ib, &ob);
  EXPECT_EQ(ob.IsLast, 1);
  ASSERT_EQ(ob.Size, in.size());
  EXPECT_EQ(0, std::memcmp(out.data(), in.data(), in.size()));
}

TEST_F(GCmp, CallerBufferThatIsNotAHeapBlockIsNeverGrown) {
  Bytes in = gcmptool::Sample(2, 300, 5);
  // Too small for any of the five codecs, and on the stack, where the library can't reallocate it.
  // Failure shows as size 0 and GCMP_ERR_NO_ROOM, with the pointer unchanged.
  u8 small[16];
  for (u32 type : {GCMP_NONE, GCMP_RLE, GCMP_HUFFMAN, GCMP_LZM, GCMP_LZH}) {
    GCmpBlock_t ib{in.data(), u32(in.size()), 0, 0, 0, 0, 0, 0, 0};
    GCmpBlock_t ob{small, sizeof small, 0, 0, 0, 0, 0, 0, 0};
    GCmpCompress(type, &ib, &ob);
    EXPECT_EQ(ob.pData, small) << type;
    EXPECT_EQ(ob.Size, 0u) << type;
    EXPECT_EQ(SysGetLastError(), GCMP_ERR_NO_ROOM) << type;
  }
}

TEST_F(GCmp, CallerHeapBlockGrowsInsteadOfOverflowing) {
  Bytes in = gcmptool::Sample(2, 3000, 6);
  auto* block = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, 32, 0, 0));
  GCmpBlock_t ib{in.data(), u32(in.size()), 0, 0, 0, 0, 0, 0, 0};
  GCmpBlock_t ob{block, 32, 0, 0, 0, 0, 0, 0, 0};
  GCmpCompress(GCMP_RLE, &ib, &ob);
  ASSERT_GT(ob.Size, 32u);
  // Growing may move the data, so from here on only ob.pData is used, for reading and for freeing,
  // and not block.
  EXPECT_EQ(Dec(GCMP_RLE, Bytes(ob.pData, ob.pData + ob.Size)), in);
  MemFree(ob.pData);
}

TEST_F(GCmp, FailedGrowthIsReportedAndKeepsTheBlock) {
  // Leave too little of the heap for the doubled output.
  u32 largest = MemGetLargestFree(MEM_HEAP_MAIN);
  void* hog = MemHAllocMem(MEM_HEAP_MAIN, largest - 20000, 0, 0);
  ASSERT_NE(hog, nullptr);
  Bytes in = gcmptool::Sample(2, 8000, 7);
  GCmpBlock_t ib{in.data(), u32(in.size()), 0, 0, 0, 0, 0, 0, 0};
  GCmpBlock_t ob{};
  GCmpCompress(GCMP_RLE, &ib, &ob);
  EXPECT_EQ(ob.Size, 0u);
  EXPECT_EQ(SysGetLastError(), GCMP_ERR_NO_ROOM);
  // The failed growth leaves the old block with the caller, who still has to free it.
  ASSERT_NE(ob.pData, nullptr);
  EXPECT_TRUE(GCmpIsHeapBlock(ob.pData));
  MemFree(ob.pData);
  MemFree(hog);
}

TEST_F(GCmp, WriteGrowsAnEmptyOutputToNonZeroSize) {
  // Doubling a size of 0 would give 0 for ever, so the first growth needs a start value above
  // zero.
  GCmpBlock_t ob{};
  u8 b[3] = {1, 2, 3};
  EXPECT_EQ(GCmpWrite(&ob, b, 3), 1);
  EXPECT_GE(ob.Size, 3u);
  EXPECT_EQ(ob.Cursor, 3u);
  MemFree(ob.pData);
}

TEST_F(GCmp, RunLengthVectors) {
  // Four or more equal bytes become the marker 0x21, the value and a count; three stay as they
  // are. The marker byte itself is escaped even when it stands alone. A count fits one byte, so
  // 300 is split into 255 (0xFF) and 45 (0x2D).
  struct Case {
    Bytes in, out;
  } cases[] = {
      {Rep(4, 0x61), {0x21, 0x61, 0x04}},
      {Rep(3, 0x61), {0x61, 0x61, 0x61}},
      {{0x21}, {0x21, 0x21, 0x01}},
      {Rep(2, 0x21), {0x21, 0x21, 0x02}},
      {Rep(300, 0x62), {0x21, 0x62, 0xFF, 0x21, 0x62, 0x2D}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Enc(GCMP_RLE, c.in), c.out);
    EXPECT_EQ(Dec(GCMP_RLE, c.out), c.in);
  }
  EXPECT_EQ(Enc(GCMP_NONE, {}), Bytes{});
  EXPECT_EQ(Dec(GCMP_RLE, {0x41, 0x21, 0x42, 0x00, 0x43}), (Bytes{0x41, 0x43}));  // count 0 writes nothing
}

TEST_F(GCmp, RunLengthTruncatedMarkerIsAnError) {
  // A marker needs two more bytes; these inputs end after none and after one.
  for (Bytes bad : {Bytes{0x41, 0x21}, Bytes{0x21, 0x41}}) {
    bool ok = true;
    Dec(GCMP_RLE, bad, 0, &ok);
    EXPECT_FALSE(ok);
  }
}

TEST_F(GCmp, HuffmanVectors) {
  // The stream is a 32-bit big-endian length, a 16-bit symbol count, the symbols with the rarest
  // first, then the codes, filled in from bit 0 up. For A, A, B the symbols are B (code 0) and A
  // (code 1), so the bits 1, 1, 0 give 0x03. A single symbol needs no code bits at all.
  struct Case {
    Bytes in, out;
  } cases[] = {
      {Rep(10, 'x'), {0, 0, 0, 10, 0, 1, 'x'}},
      {{0x41, 0x42}, {0, 0, 0, 2, 0, 2, 0x42, 0x41, 0x01}},
      {{0x41, 0x41, 0x42}, {0, 0, 0, 3, 0, 2, 0x42, 0x41, 0x03}},
      // Weights 0..3 give the codes 000, 001, 01 and 1.
      {{'A', 'B', 'B', 'C', 'C', 'C', 'D', 'D', 'D', 'D'}, {0, 0, 0, 10, 0, 4, 'A', 'B', 'C', 'D', 0x20, 0xD5, 0x07}},
      // Eight one-bit codes fill one byte exactly.
      {{'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'}, {0, 0, 0, 8, 0, 2, 'b', 'a', 0x55}},
      {{}, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Enc(GCMP_HUFFMAN, c.in), c.out);
    EXPECT_EQ(Dec(GCMP_HUFFMAN, c.out), c.in);
  }
}

TEST_F(GCmp, HuffmanShortOrDamagedInputIsAnError) {
  Bytes packed = Enc(GCMP_HUFFMAN, gcmptool::Sample(0, 1000, 8));
  // In turn: codes cut short, a length of 5 with no symbols, a symbol count of 0x0101 = 257, more
  // than there are byte values, and a header that ends after two bytes.
  for (Bytes bad : {Bytes(packed.begin(), packed.end() - 10), Bytes{0, 0, 0, 5, 0, 0}, Bytes{0, 0, 0, 5, 1, 1},
                    Bytes{0, 0}}) {
    bool ok = true;
    Dec(GCMP_HUFFMAN, bad, 0, &ok);
    EXPECT_FALSE(ok);
  }
}

TEST_F(GCmp, RandomRoundTripsEveryCodec) {
  // Fixed, so a failure can be repeated; size and kind are added so that each input differs.
  const u32 seed = 20240611;
  for (u32 type : {GCMP_NONE, GCMP_RLE, GCMP_HUFFMAN, GCMP_LZM, GCMP_LZH}) {
    for (int kind = 0; kind < 3; ++kind) {
      for (size_t size : {size_t(1), size_t(2), size_t(37), size_t(4096), size_t(70000)}) {
        if (type == GCMP_NONE && size > 4096) continue;  // one byte per step
        Bytes in = gcmptool::Sample(kind, size, seed + u32(size) + u32(kind));
        Bytes packed = Enc(type, in);
        EXPECT_EQ(Dec(type, packed), in) << "seed " << seed << " type " << type << " kind " << kind << " size " << size;
        // Decoded a second time with the length known, which takes a buffer of the exact size
        // instead of a growing one.
        EXPECT_EQ(Dec(type, packed, u32(in.size())), in) << "seed " << seed << " type " << type;
      }
    }
  }
}

TEST_F(GCmp, CodecsRunSideBySideOnTwoThreads) {
  // Every codec but LZH keeps its state in its own records; LZH serialises
  // itself. Both threads work through every codec at once.
  auto work = [](u32 seed, bool* good) {
    *good = true;
    for (u32 type : {GCMP_RLE, GCMP_HUFFMAN, GCMP_LZM, GCMP_LZH}) {
      for (int k = 0; k < 3; ++k) {
        // Length and seed depend on the thread (20007 and 20014 bytes), so data leaking from one
        // thread into the other would not compare equal.
        Bytes in = gcmptool::Sample(k, 20000 + seed * 7, seed * 100 + u32(k));
        Bytes packed, back;
        bool ok = gcmptool::Compress(type, in, packed) && gcmptool::Decompress(type, packed, back);
        *good = *good && ok && back == in;
      }
    }
  };
  // Plain bools are enough: each is written by one thread and read only after that thread has been
  // joined.
  bool g1 = false, g2 = false;
  std::thread t1(work, 1, &g1), t2(work, 2, &g2);
  t1.join();
  t2.join();
  EXPECT_TRUE(g1) << "seed 1";
  EXPECT_TRUE(g2) << "seed 2";
}

}  // namespace
