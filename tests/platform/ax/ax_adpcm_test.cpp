// ADPCM playback equals, bit for bit, a decoder written from the format's
// definition: on the encoder's output and on random frames.
#include "ax_support.h"

#include <cstring>
#include <random>

#include "sndenc/sndenc.h"
#include "sndgen/sndgen.h"

namespace {

constexpr u32 kAt = 0x40000;  // bytes

// Plays `samples` samples of frame-aligned data at kAt as a one-shot at ratio
// 1 and gives the decoded stream (the output lags one sample).
std::vector<s16> PlayAdpcm(const std::vector<u8>& data, const s16* coefs, u8 ps, s16 y1, s16 y2, u32 samples) {
  PutBytes(kAt, data);
  AXVPB* v = AXAcquireVoice(10, nullptr, 0);
  AXPBADPCM p{};
  std::memcpy(p.coefs, coefs, sizeof p.coefs);
  p.predScale = ps;
  p.yn1 = y1;
  p.yn2 = y2;
  AXSetVoiceAdpcm(v, &p);
  Play(v, AX_PB_FORMAT_ADPCM, kAt * 2 + 2, kAt * 2 + NibbleOf(samples - 1), 0, false);
  SetMix(v, {{AX_MIX_L, 0x8000}});
  std::vector<s16> out = RunChannel((samples + 1 + AX_FRAME_SAMPLES - 1) / AX_FRAME_SAMPLES, 0);
  AXFreeVoice(v);
  return std::vector<s16>(out.begin() + 1, out.begin() + 1 + samples);
}

std::vector<s16> RefDecode(const std::vector<u8>& data, const s16* coefs, u8 ps, s16 y1, s16 y2, u32 samples) {
  RefAdpcm ref{data.data(), coefs, ps, y1, y2};
  std::vector<s16> out;
  for (u32 i = 0; i < samples; ++i) out.push_back(ref.Sample(NibbleOf(i)));
  return out;
}

TEST_F(AxTest, AdpcmOfTheEncoderDecodesAsTheDefinitionSays) {
  struct Case {
    const char* name;
    std::vector<s16> signal;
  };
  std::vector<s16> mixed = sndgen::Tone(sndgen::Wave::Saw, 440, 32000, 1500, 0.8, 3);
  std::vector<s16> noise = sndgen::Noise(11, 1500, 0.3);
  for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = s16(mixed[i] / 2 + noise[i]);
  const Case cases[] = {
      {"sine", sndgen::Tone(sndgen::Wave::Sine, 1000, 32000, 1000, 0.9, 0)},
      {"square at full scale", sndgen::Tone(sndgen::Wave::Square, 300, 32000, 777, 1.0, 5)},
      {"saw and noise", mixed},
      {"loud noise", sndgen::Noise(99, 2000, 1.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sndenc::AdpcmChannel ch = sndenc::EncodeAdpcm(c.signal);
    const u32 n = u32(c.signal.size());
    std::vector<s16> want = RefDecode(ch.data, ch.coefs, ch.predScale, 0, 0, n);
    std::vector<s16> got = PlayAdpcm(ch.data, ch.coefs, ch.predScale, 0, 0, n);
    ASSERT_EQ(got.size(), want.size());
    for (u32 i = 0; i < n; ++i) ASSERT_EQ(got[i], want[i]) << "sample " << i;
  }
}

TEST_F(AxTest, AdpcmOfRandomFramesDecodesAsTheDefinitionSays) {
  // Random headers name all sixteen pairs and scales; coefficients, history
  // and data are random too.
  for (u32 seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    std::vector<u8> data(64 * 8);
    for (u8& b : data) b = u8(rng());
    s16 coefs[16];
    for (s16& c : coefs) c = s16(rng());
    const u8 ps = u8(rng());
    const s16 y1 = s16(rng()), y2 = s16(rng());
    const u32 n = 64 * 14;
    std::vector<s16> want = RefDecode(data, coefs, ps, y1, y2, n);
    std::vector<s16> got = PlayAdpcm(data, coefs, ps, y1, y2, n);
    for (u32 i = 0; i < n; ++i) ASSERT_EQ(got[i], want[i]) << "sample " << i;
  }
}

TEST(AdpcmDecode, HeaderPairIsMaskedToTheEightPairsOfABlock) {
  s16 coefs[16] = {};
  coefs[2 * 3] = 1024;  // pair 3: half the last sample
  const struct {
    u8 header;
    s16 want;
  } cases[] = {
      {0x30, 500 + 1},  // pair 3, scale 0: nibble 1 plus half of 1000
      {0xB0, 500 + 1},  // pair 11 is pair 3
      {0x72, 4},        // pair 7 (zeros), scale 2: 1 << 2
      {0xF2, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(AXDecodeAdpcmNibble(1, c.header, coefs, 1000, 0), c.want) << int(c.header);
  EXPECT_EQ(AXDecodeAdpcmNibble(7, 0x0F, coefs, 0, 0), 32767) << "clamped high";
  EXPECT_EQ(AXDecodeAdpcmNibble(-8, 0x0F, coefs, 0, 0), -32768) << "clamped low";
}

}  // namespace
