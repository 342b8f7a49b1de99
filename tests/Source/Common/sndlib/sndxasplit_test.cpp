// Long XA-style ADPCM decodes are cut into pieces decoded side by side; the
// samples must be exactly those of a decode one block at a time, whether a
// piece's history falls onto the true one or not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Source/Common/sndlib/sndcpu.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "sndenc/sndenc.h"
#include "support/sndlib_harness.h"

namespace {

using Bytes = std::vector<u8>;

// One Decode of all frames against Decode calls of 28 samples (never cut).
void ExpectSameAsBlockByBlock(const Bytes& d, u32 bytes, s32 frames) {
  Snd::CKivXABLKDecf whole, blocks;
  whole.Feed(d.data(), bytes, frames);
  blocks.Feed(d.data(), bytes, frames);
  std::vector<f32> a(size_t(frames) + 28, 1.0f), b(size_t(frames) + 28, 2.0f);
  ASSERT_EQ(whole.Decode(a.data(), frames), frames);
  for (s32 at = 0; at < frames; at += 28) blocks.Decode(b.data() + at, std::min(28, frames - at));
  for (s32 i = 0; i < frames; ++i)
    ASSERT_EQ(std::memcmp(&a[size_t(i)], &b[size_t(i)], sizeof(f32)), 0) << i << ": " << a[size_t(i)] << " " << b[size_t(i)];
  const Snd::XAFSTATE x = whole.GetState(), y = blocks.GetState();
  EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0);
}

class SndXaSplit : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sndtest::Up()); }  // the decoders' allocator
  void TearDown() override { sndtest::Down(); }
};

TEST_F(SndXaSplit, ALongDecodeEqualsOneBlockAtATime) {
  const u32 n = 28 * 3001 + 5;
  std::vector<s16> tone(n), noise(n);
  u32 seed = 7;
  for (u32 i = 0; i < n; ++i) {
    tone[i] = s16(std::lround(8000 * std::sin(i * 0.115) + 2000 * std::sin(i * 0.357)));
    seed = seed * 1664525u + 1013904223u;
    noise[i] = s16(seed >> 16);
  }
  const Bytes a = sndenc::EncodeXa(tone);
  ExpectSameAsBlockByBlock(a, u32(a.size()), s32(n));
  // Raw blocks here and there.
  sndenc::XaOptions o;
  o.rawError = 2000;
  const Bytes b = sndenc::EncodeXa(noise.data(), n, &o);
  ASSERT_NE(std::count(b.begin(), b.end(), 0xEE), 0);
  ExpectSameAsBlockByBlock(b, u32(b.size()), s32(n));
  // Data that ends early reads as zeros.
  ExpectSameAsBlockByBlock(a, u32(a.size() / 2 + 7), s32(n));
}

TEST_F(SndXaSplit, PiecesWhoseHistoryNeverMeetsTheTrueOneAreDecodedAgain) {
  // A raw block, then a decay with no input: the true history sinks to the
  // smallest subnormal and stays there; a piece started from silence stays 0.
  auto decay = [](Bytes* d, s32 blocks) {
    const u8 raw[5] = {0xEE, 0x75, 0x30, 0x71, 0x48};
    d->insert(d->end(), raw, raw + 5);
    d->resize(d->size() + 56, 0);
    for (s32 b = 0; b < blocks; ++b) {
      d->push_back(0x1F);  // predictor 1, shift 15: no input
      for (s32 i = 0; i < 14; ++i) d->push_back(u8(b * 7 + i));
    }
  };
  Bytes d;
  decay(&d, 4000);
  ExpectSameAsBlockByBlock(d, u32(d.size()), 28 * 4001);  // the first junction fails
  // A tone, then the decay: the first junctions hold, a later one fails.
  std::vector<s16> tone(28 * 2800);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = s16(std::lround(9000 * std::sin(double(i) * 0.09)));
  d = sndenc::EncodeXa(tone);
  decay(&d, 1200);
  ExpectSameAsBlockByBlock(d, u32(d.size()), 28 * 4001);
}

}  // namespace
