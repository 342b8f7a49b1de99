// LZM codec: encoder vectors, the four stream types, bounds.
#include <gtest/gtest.h>

#include <vector>

#include "Source/Common/GCmp/gcmp.h"
#include "gcmp/gcmptool.h"

namespace {
using Bytes = std::vector<u8>;

class LZM : public ::testing::Test {
 protected:
  void SetUp() override { gcmptool::Reset(); }
};

// A failed call is recorded by EXPECT_TRUE, not ASSERT_TRUE, because the fatal form can't be used
// in a function that returns a value; the caller still gets whatever is in out.
Bytes Enc(const Bytes& in) {
  Bytes out;
  EXPECT_TRUE(gcmptool::Compress(GCMP_LZM, in, out));
  return out;
}
bool Dec(const Bytes& in, Bytes& out, u32 size = 0) { return gcmptool::Decompress(GCMP_LZM, in, out, size); }

TEST_F(LZM, EncoderVectors) {
  EXPECT_EQ(Enc({}), (Bytes{0, 0}));
  // Type 0, a one-byte literal run (0x81, 0x61), then a match of length 9 at distance 1 stored low
  // byte first, then the end token: 1 + 9 = 10 bytes.
  EXPECT_EQ(Enc(Bytes(10, 0x61)), (Bytes{0x00, 0x81, 0x61, 0x09, 0x01, 0x00, 0x00}));
  Bytes distinct;
  for (int i = 0; i < 200; ++i) distinct.push_back(u8(i));
  Bytes packed = Enc(distinct);
  ASSERT_EQ(packed.size(), 204u);
  // A literal run holds at most 127 bytes, so 200 split into 127 + 73. The second header sits at 2
  // + 127 = 129, and the total is 1 + 128 + 74 + 1 = 204.
  EXPECT_EQ(packed[1], 0x80 + 127);
  EXPECT_EQ(packed[129], 0x80 + 73);
  EXPECT_EQ(packed[203], 0);
}

TEST_F(LZM, DecoderReadsShortMatchesAndEarlyEnd) {
  Bytes out;
  // A match of length 1 and one of length 2 at distance 1.
  EXPECT_TRUE(Dec({0x00, 0x82, 'a', 'b', 0x01, 0x02, 0x00, 0x02, 0x01, 0x00, 0x80, 0x00}, out));
  // Distance 2 copies 'a' after "ab"; distance 1 then repeats that 'a' twice. The empty run 0x80
  // adds nothing.
  EXPECT_EQ(out, (Bytes{'a', 'b', 'a', 'a', 'a'}));
  // The end token comes first, so the literal after it is ignored, and out loses the five bytes of
  // the previous call.
  EXPECT_TRUE(Dec({0x00, 0x00, 0x81, 'z'}, out));
  EXPECT_TRUE(out.empty());
}

TEST_F(LZM, AllStreamTypesDecodeToTheSameBytes) {
  const u32 seed = 5150;
  for (int kind = 0; kind < 3; ++kind) {
    Bytes in = gcmptool::Sample(kind, 90000, seed + u32(kind));
    in[1] = 2;  // lets the bit-packed type 2 carry its type byte
    Bytes type0 = Enc(in), out;
    ASSERT_TRUE(Dec(type0, out));
    EXPECT_EQ(out, in) << "seed " << seed;
    const struct {
      u32 type, chunk;
    } variants[] = {{1, 200}, {1, 4096}, {2, 0}, {3, 0x180}, {3, 0x1080}};
    for (const auto& v : variants) {
      Bytes stream;
      ASSERT_TRUE(gcmptool::LZMWriteType(type0, v.type, v.chunk, stream)) << v.type;
      EXPECT_EQ(stream[0], v.type);
      Bytes got;
      EXPECT_TRUE(Dec(stream, got)) << v.type << " " << v.chunk;
      EXPECT_EQ(got, in) << "seed " << seed << " type " << v.type << " chunk " << v.chunk;
    }
  }
}

TEST_F(LZM, DamagedStreamsAreErrors) {
  Bytes out;
  const Bytes bad[] = {
      {},
      {0x07, 0x00},                    // no such stream type
      {0x00, 0x03, 0x01, 0x00, 0x00},  // distance before the start
      {0x00, 0x81, 'a', 0x03, 0x00, 0x00, 0x00},  // distance 0
      {0x00, 0x85, 'a', 'b'},          // literal run past the end
      {0x00, 0x81, 'a'},               // no end token
      {0x01, 0x00, 0x00},              // chunk header cut short
      {0x02, 0xFF, 0xFF, 0xFF},        // bit-packed literal run past the end
  };
  for (const Bytes& b : bad) EXPECT_FALSE(Dec(b, out)) << b.size();
  Bytes in(1000, 'k');
  EXPECT_FALSE(Dec(Enc(in), out, 999));  // output bound by its size
  EXPECT_TRUE(Dec(Enc(in), out, 1000));
  EXPECT_EQ(out, in);
}

TEST_F(LZM, FlippedBitsNeverReachOutsideTheBuffers) {
  const u32 seed = 31;
  Bytes in = gcmptool::Sample(0, 5000, seed);
  in[1] = 2;
  Bytes type0 = Enc(in), type3, out;
  ASSERT_TRUE(gcmptool::LZMWriteType(type0, 3, 0x180, type3));
  u32 s = seed;
  for (const Bytes& base : {type0, type3}) {
    for (int k = 0; k < 200; ++k) {
      // Each round damages a fresh copy, so flips don't add up.
      Bytes bad = base;
      s = s * 1103515245u + 12345u;
      bad[(s >> 8) % bad.size()] ^= u8(1u << (s % 8));
      // The result is dropped because a flip inside a literal still decodes; only a crash or a
      // memory checker can fail this test.
      Dec(bad, out, u32(in.size()));
      Dec(bad, out);
    }
  }
}

}  // namespace
