// LZH codec: stream vectors, match rules, block splitting, the three
// decoders, the checksum, damaged streams, code-length limiting, threads.
#include <gtest/gtest.h>

#include <thread>
#include <unordered_map>
#include <vector>

#include "Source/Common/GCmp/gcmp.h"
#include "Source/Common/GCmp/gcmp_local.h"
#include "gcmp/gcmptool.h"

namespace {
using Bytes = std::vector<u8>;
using gcmptool::LZHToken;

class LZH : public ::testing::Test {
 protected:
  void SetUp() override { gcmptool::Reset(); }
};

Bytes Enc(const Bytes& in) {
  Bytes out;
  EXPECT_TRUE(gcmptool::Compress(GCMP_LZH, in, out));
  return out;
}
std::vector<LZHToken> Tokens(const Bytes& stream, u32* blocks = nullptr) {
  std::vector<LZHToken> t;
  EXPECT_TRUE(gcmptool::LZHListTokens(stream, t, blocks));
  return t;
}
// Bytes with no three-byte string repeated within Size, from letters a..t.
Bytes Unrepeating(size_t size, u32 seed) {
  Bytes v;
  u32 s = seed;
  while (v.size() < size) {
    s = s * 1103515245u + 12345u;
    v.push_back(u8('a' + (s >> 16) % 20));
  }
  return v;
}

TEST_F(LZH, EmptyInputIsFiveBytes) {
  EXPECT_EQ(Enc({}), (Bytes{0x80, 0x00, 0x00, 0x00, 0x80}));
  Bytes out;
  EXPECT_TRUE(gcmptool::Decompress(GCMP_LZH, {0x80, 0, 0, 0, 0x80}, out));
  EXPECT_TRUE(out.empty());
}

TEST_F(LZH, RunOfEqualBytesIsALiteralThenDistanceOneMatches) {
  std::vector<LZHToken> expect = {{'a', 0}, {227, 1}, {227, 1}, {227, 1}, {227, 1}, {91, 1}};
  EXPECT_EQ(Tokens(Enc(Bytes(1000, 'a'))), expect);
}

TEST_F(LZH, ThreeByteMatchOnlyWithinDistance4096) {
  for (u32 dist : {4000u, 5000u}) {
    Bytes in = Unrepeating(dist, 11);
    in[0] = 'x', in[1] = 'y', in[2] = 'z';
    for (u8 c : {'x', 'y', 'z'}) in.push_back(c);
    auto t = Tokens(Enc(in));
    ASSERT_GE(t.size(), 3u);
    if (dist == 4000)
      EXPECT_EQ(t.back(), (LZHToken{3, 4000}));
    else
      EXPECT_EQ(Bytes({u8(t[t.size() - 3].Value), u8(t[t.size() - 2].Value), u8(t.back().Value)}), Bytes({'x', 'y', 'z'}));
  }
}

TEST_F(LZH, LongerMatchIsCutAt227) {
  Bytes text = gcmptool::Sample(2, 230, 5);
  Bytes in = text;
  Bytes gap = Unrepeating(50, 3);
  in.insert(in.end(), gap.begin(), gap.end());
  in.insert(in.end(), text.begin(), text.end());
  auto t = Tokens(Enc(in));
  bool found = false;
  for (const LZHToken& k : t) found |= k == LZHToken{227, 280};
  EXPECT_TRUE(found);
  for (const LZHToken& k : t) EXPECT_LE(k.Value, 255u);
}

TEST_F(LZH, MoreThan16384EntriesMakeSeveralBlocks) {
  Bytes in = gcmptool::Sample(2, 40000, 9);
  u32 blocks = 0;
  auto t = Tokens(Enc(in), &blocks);
  EXPECT_GT(t.size(), 16384u * 2);
  EXPECT_EQ(blocks, u32((t.size() + 16383) / 16384));
}

TEST_F(LZH, OverlappingMatchRepeatsTheLastByte) {
  Bytes in = {'q'};
  in.insert(in.end(), 10, 'r');
  auto t = Tokens(Enc(in));
  EXPECT_EQ(t, (std::vector<LZHToken>{{'q', 0}, {'r', 0}, {9, 1}}));
}

TEST_F(LZH, AllDecodersGiveIdenticalBytes) {
  const u32 seed = 77;
  for (int kind = 0; kind < 3; ++kind) {
    Bytes in = gcmptool::Sample(kind, 150000, seed + u32(kind));
    Bytes packed = Enc(in);
    Bytes mem, pieces, streamed, streamedSmallIn;
    EXPECT_TRUE(gcmptool::Decompress(GCMP_LZH, packed, mem, u32(in.size())));
    EXPECT_TRUE(gcmptool::LZHDecodePieces(packed, 32768, true, u32(in.size()), pieces));
    EXPECT_TRUE(gcmptool::LZHDecodePieces(packed, u32(packed.size()), false, 16, streamed));
    EXPECT_TRUE(gcmptool::LZHDecodePieces(packed, 7, false, 100, streamedSmallIn));
    EXPECT_EQ(mem, in) << "seed " << seed << " kind " << kind;
    EXPECT_EQ(pieces, in) << "seed " << seed << " kind " << kind;
    EXPECT_EQ(streamed, in) << "seed " << seed << " kind " << kind;
    EXPECT_EQ(streamedSmallIn, in) << "seed " << seed << " kind " << kind;
  }
}

// Bytes read back from a token list, as a plain reference decoder.
Bytes FromTokens(const std::vector<LZHToken>& tokens) {
  Bytes out;
  for (const LZHToken& t : tokens) {
    if (!t.Dist) {
      out.push_back(u8(t.Value));
      continue;
    }
    if (t.Dist > out.size()) return {};
    for (u32 k = 0; k < t.Value; ++k) out.push_back(out[out.size() - t.Dist]);
  }
  return out;
}

// Bytes spread evenly over K values with no match an encoder may take: no
// three-byte string twice within 4096 bytes, no four-byte string twice
// within 32768 (a walk that picks among the values that keep it so).
Bytes MatchFree(u32 k, size_t size, u32& s) {
  Bytes v;
  std::unordered_map<u32, size_t> last3, last4;
  while (v.size() < size) {
    size_t n = v.size();
    u32 pick = 0;
    for (int tries = 0; tries < 256; ++tries) {
      s = s * 1103515245u + 12345u;
      pick = (s >> 8) % k;
      if (n < 3) break;
      u32 t3 = (u32(v[n - 2]) << 16) | (u32(v[n - 1]) << 8) | pick;
      u32 t4 = (u32(v[n - 3]) << 24) | t3;
      auto i3 = last3.find(t3);
      auto i4 = last4.find(t4);
      if ((i3 == last3.end() || n - i3->second > 4096) && (i4 == last4.end() || n - i4->second > 32768)) break;
    }
    v.push_back(u8(pick));
    if (n >= 2) last3[(u32(v[n - 2]) << 16) | (u32(v[n - 1]) << 8) | pick] = n;
    if (n >= 3) last4[(u32(v[n - 3]) << 24) | (u32(v[n - 2]) << 16) | (u32(v[n - 1]) << 8) | pick] = n;
  }
  return v;
}

// Literal-heavy streams: bytes spread evenly over 2^b values, b = 1..8 (so
// nearly every literal code has one length), with or without a sprinkling
// of other bytes; match-free streams over 16, 32 and 64 values, whose
// literal codes nearly all have 4, 5 or 6 bits; and bytes of geometric frequencies, whose literal codes
// take every length up to 15. The memory decoder gives what the token
// lister reads, into a buffer of the exact size, and fails one byte short.
TEST_F(LZH, LiteralHeavyStreamsDecodeAsTheTokenListerReadsThem) {
  const u32 seed = 2024;
  u32 s = seed;
  auto next = [&] {
    s = s * 1103515245u + 12345u;
    return s >> 8;
  };
  for (int c = 0; c < 25; ++c) {
    Bytes in(c < 22 ? 20000 + next() % 40000 : 0);
    u32 bits = u32(c % 8) + 1, noise = c < 8 ? 0 : 4, offset = next() % 64;
    u32 keep = 50 + 8 * u32(c - 16);  // geometric: chance in 100 of the next value
    for (u8& b : in) {
      if (c < 16)
        b = next() % 1000 < noise ? u8(next()) : u8((next() & ((1u << bits) - 1)) + offset);
      else if (c < 22) {
        u32 k = 0;
        while (k < 255 && next() % 100 < keep) ++k;
        b = u8(k + offset);
      }
    }
    if (c >= 22) in = MatchFree(16u << (c - 22), 40000, s);
    Bytes packed = Enc(in);
    Bytes ref = FromTokens(Tokens(packed));
    ASSERT_EQ(ref, in) << "seed " << seed << " case " << c;
    Bytes out;
    EXPECT_TRUE(gcmptool::Decompress(GCMP_LZH, packed, out, u32(in.size())));
    EXPECT_EQ(out, ref) << "seed " << seed << " case " << c;
    EXPECT_FALSE(gcmptool::Decompress(GCMP_LZH, packed, out, u32(in.size() - 1))) << "seed " << seed << " case " << c;
  }
}

TEST_F(LZH, EncoderFedInPiecesWritesTheSameStream) {
  Bytes in = gcmptool::Sample(0, 100000, 21);
  Bytes whole = Enc(in);
  for (u32 piece : {1u, 1000u, 32768u}) {
    Bytes pieced;
    EXPECT_TRUE(gcmptool::LZHEncodePieces(in, piece, pieced));
    EXPECT_EQ(pieced, whole) << piece;
  }
}

TEST_F(LZH, BlockWithOnlyEndSymbolSendsTwoCodesEach) {
  u16 ll[kLZHNumLL] = {}, p[kLZHNumP] = {};
  u8 llLens[kLZHNumLL], pLens[kLZHNumP];
  ll[256] = 1;
  _LZHHuffEncodeGenCodeLen(ll, kLZHNumLL, llLens);
  _LZHHuffEncodeGenCodeLen(p, kLZHNumP, pLens);
  for (int s = 0; s < kLZHNumLL; ++s) EXPECT_EQ(llLens[s], (s == 0 || s == 256) ? 1 : 0) << s;
  for (int s = 0; s < kLZHNumP; ++s) EXPECT_EQ(pLens[s], s < 2 ? 1 : 0) << s;
  // An input piece that ends on a block boundary followed by an empty last piece.
  Bytes in = gcmptool::Sample(0, 1000, 2), packed, out;
  EXPECT_TRUE(gcmptool::LZHEncodePieces(in, 1000, packed));
  EXPECT_TRUE(gcmptool::Decompress(GCMP_LZH, packed, out));
  EXPECT_EQ(out, in);
}

TEST_F(LZH, SkewedFrequenciesStillGiveACompleteCode) {
  // Fibonacci frequencies make a tree far deeper than 15 levels.
  for (int n : {18, 20, 24, 30}) {
    u16 freq[kLZHNumP] = {};
    u32 a = 1, b = 1;
    for (int s = 0; s < n; ++s) {
      freq[s] = u16(a);
      u32 c = a + b;
      a = b;
      b = c > 60000 ? 60000 : c;
    }
    u8 lens[kLZHNumP];
    _LZHHuffEncodeGenCodeLen(freq, kLZHNumP, lens);
    u32 kraft = 0;
    for (int s = 0; s < kLZHNumP; ++s) {
      EXPECT_LE(lens[s], 15);
      if (lens[s]) kraft += 1u << (15 - lens[s]);
    }
    EXPECT_EQ(kraft, 1u << 15) << n;
  }
}

TEST_F(LZH, ChecksumMismatchIsAnError) {
  Bytes in = gcmptool::Sample(0, 5000, 4);
  Bytes packed = Enc(in);
  // The checksum's last byte lies in the stream's final two bytes.
  for (size_t back : {1u, 2u}) {
    Bytes bad = packed;
    bad[bad.size() - back] ^= 0x10;
    Bytes out;
    EXPECT_FALSE(gcmptool::Decompress(GCMP_LZH, bad, out, u32(in.size())));
    EXPECT_FALSE(gcmptool::LZHDecodePieces(bad, 1000, true, u32(in.size()), out));
    EXPECT_FALSE(gcmptool::LZHDecodePieces(bad, 1000, false, 64, out));
  }
}

TEST_F(LZH, TruncatedOrDamagedStreamsAreErrors) {
  const u32 seed = 99;
  Bytes in = gcmptool::Sample(1, 20000, seed);
  Bytes packed = Enc(in);
  Bytes out;
  for (size_t cut : {size_t(0), size_t(1), size_t(100), packed.size() / 2, packed.size() - 1}) {
    Bytes bad(packed.begin(), packed.begin() + long(cut));
    EXPECT_FALSE(gcmptool::Decompress(GCMP_LZH, bad, out, u32(in.size()))) << cut;
    EXPECT_FALSE(gcmptool::Decompress(GCMP_LZH, bad, out)) << cut;
    EXPECT_FALSE(gcmptool::LZHDecodePieces(bad, 500, true, u32(in.size()), out)) << cut;
  }
  // Output smaller than the data: an error, not an overflow.
  EXPECT_FALSE(gcmptool::Decompress(GCMP_LZH, packed, out, u32(in.size() - 1)));
  // Flipped bits: an error result or, rarely, other bytes; never a bad access.
  u32 s = seed;
  for (int k = 0; k < 200; ++k) {
    Bytes bad = packed;
    s = s * 1103515245u + 12345u;
    bad[(s >> 8) % bad.size()] ^= u8(1u << (s % 8));
    bool ok = gcmptool::Decompress(GCMP_LZH, bad, out, u32(in.size()));
    if (ok) {
      EXPECT_EQ(out, in) << "seed " << seed << " try " << k;
    }
  }
}

TEST_F(LZH, OperationsOnTwoThreadsDoNotDisturbEachOther) {
  auto work = [](u32 seed, bool* good) {
    *good = true;
    for (int k = 0; k < 6; ++k) {
      Bytes in = gcmptool::Sample(int(seed % 3), 30000 + seed, seed + u32(k));
      Bytes packed, a, b;
      gcmptool::LZHEncodePieces(in, 4096, packed);
      gcmptool::LZHDecodePieces(packed, 32768, true, u32(in.size()), a);
      gcmptool::LZHDecodePieces(packed, 1000, false, 64, b);
      *good = *good && a == in && b == in;
    }
  };
  bool g1 = false, g2 = false;
  std::thread t1(work, 1, &g1), t2(work, 2, &g2);
  t1.join();
  t2.join();
  EXPECT_TRUE(g1);
  EXPECT_TRUE(g2);
}

}  // namespace
