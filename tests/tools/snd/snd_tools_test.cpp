// The sound tools: WAV reading, signal generation and the two encoders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ax.h"
#include "platform/byteorder.h"
#include "sndenc/sndenc.h"
#include "sndgen/sndgen.h"
#include "wav/wav.h"

namespace {

std::vector<u8> Chunk(const char* id, std::vector<u8> body) {
  std::vector<u8> c(8);
  std::memcpy(c.data(), id, 4);
  plat::put_le32(c.data() + 4, u32(body.size()));
  c.insert(c.end(), body.begin(), body.end());
  if (body.size() & 1) c.push_back(0);
  return c;
}
std::vector<u8> Fmt(u16 tag, u16 channels, u32 rate, u16 bits, size_t size = 16) {
  std::vector<u8> f(size < 16 ? 16 : size);
  plat::put_le16(f.data(), tag);
  plat::put_le16(f.data() + 2, channels);
  plat::put_le32(f.data() + 4, rate);
  plat::put_le16(f.data() + 14, bits);
  if (size >= 40) plat::put_le16(f.data() + 24, 1);  // extensible: PCM sub-format
  f.resize(size);
  return f;
}
std::vector<u8> Riff(std::vector<std::vector<u8>> chunks) {
  std::vector<u8> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (auto& c : chunks) b.insert(b.end(), c.begin(), c.end());
  plat::put_le32(b.data() + 4, u32(b.size() - 8));
  return b;
}

TEST(WavRead, ReadsPcm16AndRefusesWhatItCannotRead) {
  const std::vector<u8> data = {1, 0, 0xFF, 0xFF, 3, 0, 4, 0};
  struct Case {
    const char* name;
    std::vector<u8> bytes;
    bool ok;
    u32 channels;
  };
  std::vector<u8> truncated = Riff({Chunk("fmt ", Fmt(1, 1, 32000, 16)), Chunk("data", data)});
  truncated.resize(truncated.size() - 3);
  const Case cases[] = {
      {"mono", Riff({Chunk("fmt ", Fmt(1, 1, 32000, 16)), Chunk("data", data)}), true, 1},
      {"stereo after an odd chunk", Riff({Chunk("LIST", {1, 2, 3}), Chunk("fmt ", Fmt(1, 2, 22050, 16)),
                                          Chunk("data", data)}), true, 2},
      {"extensible", Riff({Chunk("fmt ", Fmt(0xFFFE, 1, 32000, 16, 40)), Chunk("data", data)}), true, 1},
      {"not RIFF", std::vector<u8>(20, 'x'), false, 0},
      {"8-bit", Riff({Chunk("fmt ", Fmt(1, 1, 32000, 8)), Chunk("data", data)}), false, 0},
      {"float", Riff({Chunk("fmt ", Fmt(3, 1, 32000, 16)), Chunk("data", data)}), false, 0},
      {"data first", Riff({Chunk("data", data), Chunk("fmt ", Fmt(1, 1, 32000, 16))}), false, 0},
      {"no data", Riff({Chunk("fmt ", Fmt(1, 1, 32000, 16))}), false, 0},
      {"zero channels", Riff({Chunk("fmt ", Fmt(1, 0, 32000, 16)), Chunk("data", data)}), false, 0},
      {"short format", Riff({Chunk("fmt ", Fmt(1, 1, 32000, 16, 12)), Chunk("data", data)}), false, 0},
      {"chunk past the end", truncated, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wav::Audio a;
    std::string error;
    ASSERT_EQ(wav::Parse(c.bytes, &a, &error), c.ok) << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(a.channels, c.channels);
    EXPECT_EQ(a.samples, (std::vector<s16>{1, -1, 3, 4}));
  }
}

TEST(WavRead, WhatIsWrittenReadsBack) {
  wav::Audio a;
  a.channels = 4;
  a.sampleRate = 32000;
  a.samples = sndgen::Noise(5, 4 * 100, 1.0);
  wav::Audio b;
  std::string error;
  ASSERT_TRUE(wav::Parse(wav::Write(a), &b, &error)) << error;
  EXPECT_EQ(b.channels, 4u);
  EXPECT_EQ(b.sampleRate, 32000u);
  EXPECT_EQ(b.samples, a.samples);
}

TEST(SndGen, SignalsRepeatFromTheirSeedAndHaveTheirPitch) {
  EXPECT_EQ(sndgen::Noise(7, 1000, 0.5), sndgen::Noise(7, 1000, 0.5));
  EXPECT_NE(sndgen::Noise(7, 1000, 0.5), sndgen::Noise(8, 1000, 0.5));
  for (s16 s : sndgen::Noise(7, 5000, 0.25)) ASSERT_LE(std::abs(s), 8192);
  const struct {
    sndgen::Wave wave;
    f64 hz;
  } cases[] = {{sndgen::Wave::Sine, 1000}, {sndgen::Wave::Square, 250}, {sndgen::Wave::Saw, 500},
               {sndgen::Wave::Triangle, 125}};
  for (const auto& c : cases) {
    std::vector<s16> t = sndgen::Tone(c.wave, c.hz, 32000, 32000, 0.5, 3);
    EXPECT_EQ(t, sndgen::Tone(c.wave, c.hz, 32000, 32000, 0.5, 3));
    int rises = 0;  // upward zero crossings: one per period
    for (size_t i = 1; i < t.size(); ++i) rises += t[i - 1] < 0 && t[i] >= 0;
    EXPECT_NEAR(rises, c.hz, 1) << int(c.wave);
  }
  sndgen::Wave w;
  EXPECT_TRUE(sndgen::WaveByName("triangle", &w));
  EXPECT_FALSE(sndgen::WaveByName("Sine", &w));
}

TEST(SndEnc, Pcm16IsBigEndian) {
  EXPECT_EQ(sndenc::EncodePcm16({0x1234, -2}), (std::vector<u8>{0x12, 0x34, 0xFF, 0xFE}));
}

// Decodes the encoder's output with the format's rule, sample by sample.
std::vector<s16> Decode(const sndenc::AdpcmChannel& ch) {
  std::vector<s16> out;
  s16 y1 = 0, y2 = 0;
  for (u32 i = 0; i < ch.samples; ++i) {
    const u8 header = ch.data[i / 14 * 8];
    const u8 byte = ch.data[i / 14 * 8 + 1 + (i % 14) / 2];
    int n = i % 2 ? byte & 15 : byte >> 4;
    if (n >= 8) n -= 16;
    const int pair = (header >> 4) & 7;
    const long long v = (long long)n * (1 << (header & 15)) * 2048 + (long long)ch.coefs[pair * 2] * y1 +
                        (long long)ch.coefs[pair * 2 + 1] * y2 + 1024;
    long long s = v >> 11;
    s = s < -32768 ? -32768 : s > 32767 ? 32767 : s;
    y2 = y1;
    y1 = s16(s);
    out.push_back(y1);
  }
  return out;
}

TEST(SndEnc, AdpcmFollowsTheSignalAndRecordsTheLoopContext) {
  struct Case {
    const char* name;
    std::vector<s16> signal;
    f64 minSnrDb;
    u32 loop;
  };
  const Case cases[] = {
      {"sine", sndgen::Tone(sndgen::Wave::Sine, 440, 32000, 4000, 0.8, 0), 30, 1234},
      {"saw", sndgen::Tone(sndgen::Wave::Saw, 200, 32000, 4000, 0.5, 1), 20, 14},
      {"noise", sndgen::Noise(4, 4000, 0.5), 10, 0},
      {"one sample", {1000}, 0, sndenc::kNoLoop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sndenc::AdpcmChannel ch = sndenc::EncodeAdpcm(c.signal, c.loop);
    EXPECT_EQ(ch.data.size(), (c.signal.size() + 13) / 14 * 8);
    EXPECT_EQ(ch.predScale, ch.data[0]);
    std::vector<s16> d = Decode(ch);
    f64 sig = 0, err = 0;
    for (size_t i = 0; i < d.size(); ++i) {
      sig += f64(c.signal[i]) * c.signal[i];
      err += f64(c.signal[i] - d[i]) * (c.signal[i] - d[i]);
    }
    if (c.minSnrDb > 0) {
      EXPECT_GT(10 * std::log10(sig / (err + 1)), c.minSnrDb);
    }
    if (c.loop != sndenc::kNoLoop) {
      EXPECT_EQ(ch.loopPredScale, ch.data[c.loop / 14 * 8]);
      EXPECT_EQ(ch.loopYn1, c.loop >= 1 ? d[c.loop - 1] : 0);
      EXPECT_EQ(ch.loopYn2, c.loop >= 2 ? d[c.loop - 2] : 0);
    }
    std::vector<u8> block = sndenc::CoefBlock(ch);
    for (u32 i = 0; i < 16; ++i) EXPECT_EQ(s16(plat::be16(block.data() + i * 2)), ch.coefs[i]);
  }
  EXPECT_EQ(sndenc::AdpcmNibble(0), 2u);
  EXPECT_EQ(sndenc::AdpcmNibble(13), 15u);
  EXPECT_EQ(sndenc::AdpcmNibble(14), 18u);
}

}  // namespace
