// The sound tools: WAV reading, signal generation and the two encoders.
#include <gtest/gtest.h>

#include <algorithm>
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

// Builds one RIFF chunk: id, little-endian size, body. An odd body gets a pad byte that the size
// leaves out, so {1, 2, 3} says 3 but takes 12 bytes with its header, and a reader must skip the
// pad to find the next chunk.
std::vector<u8> Chunk(const char* id, std::vector<u8> body) {
  std::vector<u8> c(8);
  std::memcpy(c.data(), id, 4);
  plat::put_le32(c.data() + 4, u32(body.size()));
  c.insert(c.end(), body.begin(), body.end());
  if (body.size() & 1) c.push_back(0);
  return c;
}
// The buffer is at least 16 bytes while the fields are written, then cut to the asked size. A size
// of 12 therefore gives a chunk that ends before the bit depth at offset 14. The byte rate and
// block align stay zero.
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
  // The RIFF size counts what follows the first 8 bytes, so it can only be filled in once the
  // chunks are in place.
  plat::put_le32(b.data() + 4, u32(b.size() - 8));
  return b;
}

TEST(WavRead, ReadsPcm16AndRefusesWhatItCannotRead) {
  // Little-endian 1, -1, 3, 4. Stereo samples stay interleaved, so the mono and stereo cases
  // expect the same list.
  const std::vector<u8> data = {1, 0, 0xFF, 0xFF, 3, 0, 4, 0};
  struct Case {
    const char* name;
    std::vector<u8> bytes;
    bool ok;
    u32 channels;
  };
  std::vector<u8> truncated = Riff({Chunk("fmt ", Fmt(1, 1, 32000, 16)), Chunk("data", data)});
  // The data chunk still claims 8 bytes, but only 5 are left.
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
  // Four channels of 100 frames, as one interleaved run of 400 samples.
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
  // An amplitude of 0.25 allows at most 32768 / 4 = 8192 either way.
  for (s16 s : sndgen::Noise(7, 5000, 0.25)) ASSERT_LE(std::abs(s), 8192);
  const struct {
    sndgen::Wave wave;
    f64 hz;
  } cases[] = {{sndgen::Wave::Sine, 1000}, {sndgen::Wave::Square, 250}, {sndgen::Wave::Saw, 500},
               {sndgen::Wave::Triangle, 125}};
  for (const auto& c : cases) {
    // 32000 samples at 32000 Hz last one second, so the count of rises is the frequency itself.
    // The starting phase can gain or lose one at the ends, hence the tolerance of 1.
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

namespace synth {
// Root-mean-square level of a signal.
f64 Rms(const sndgen::Signal& x, size_t from = 0, size_t to = ~size_t(0)) {
  // The range is cut to the signal's length, so the default end means all of it; an empty range
  // gives 0 instead of dividing by zero.
  f64 sum = 0;
  size_t n = 0;
  for (size_t i = from; i < x.size() && i < to; ++i, ++n) sum += x[i] * x[i];
  return n ? std::sqrt(sum / f64(n)) : 0.0;
}
// Rising zero crossings per second.
f64 Pitch(const sndgen::Signal& x, u32 rate) {
  // The result moves in steps of rate / length: 2400 samples at 24000 Hz resolve only 10 Hz.
  // Tolerances have to be wider than that step.
  u32 ups = 0;
  for (size_t i = 1; i < x.size(); ++i) ups += x[i - 1] < 0 && x[i] >= 0;
  return f64(ups) * rate / f64(x.size());
}
}  // namespace synth

TEST(SndGen, SynthesisRoutinesShapeTheirSignals) {
  using namespace synth;
  // At this rate 240 samples are 10 ms and 2400 are 0.1 s, which is where the window bounds below
  // come from.
  constexpr u32 kRate = 24000;
  // Partials: the seed picks phases, the same seed the same signal; a decay
  // of 0.1 s leaves e^-1 of the level after 0.1 s.
  const sndgen::Signal a = sndgen::Partials(440, {{1.0, 1.0, 0.0}, {2.0, 0.5, 0.1}}, kRate, kRate, 7);
  EXPECT_EQ(a, sndgen::Partials(440, {{1.0, 1.0, 0.0}, {2.0, 0.5, 0.1}}, kRate, kRate, 7));
  EXPECT_NE(a, sndgen::Partials(440, {{1.0, 1.0, 0.0}, {2.0, 0.5, 0.1}}, kRate, kRate, 8));
  const sndgen::Signal decaying = sndgen::Partials(1000, {{1.0, 1.0, 0.1}}, kRate, kRate, 0);
  // The two windows are equally long and start one time constant apart, so their ratio is e^-1
  // whatever the decay inside each. 240 samples hold ten whole periods of 1000 Hz.
  EXPECT_NEAR(Rms(decaying, 2400, 2640) / Rms(decaying, 0, 240), std::exp(-1.0), 0.02);
  EXPECT_NEAR(Pitch(decaying, kRate), 1000, 5);
  // FM: index 0 is the carrier's sine; a glide of 2 doubles the pitch.
  const sndgen::Signal plain = sndgen::Fm(500, 2.0, 0.0, 0.0, 1.0, kRate, kRate);
  EXPECT_NEAR(Pitch(plain, kRate), 500, 2);
  EXPECT_NEAR(Rms(plain), std::sqrt(0.5), 0.001);
  const sndgen::Signal glide = sndgen::Fm(300, 1.0, 0.0, 0.0, 2.0, kRate, kRate);
  // The pitch is still climbing in the last tenth of a second, so its mean lies a little under 600
  // Hz: 582 is expected, give or take two or so crossings of 10 Hz.
  EXPECT_NEAR(Pitch(sndgen::Signal(glide.end() - 2400, glide.end()), kRate), 600 * 0.97, 25);
  // Filters: a low pass at 500 Hz keeps 100 Hz and drops 5 kHz; a high pass
  // the other way; a band pass passes its centre.
  struct Case {
    const char* name;
    int kind;  // 0 low, 1 high, 2 band
    f64 cutoff, tone;
    bool passes;
  } const cases[] = {
      {"low keeps low", 0, 500, 100, true},  {"low drops high", 0, 500, 5000, false},
      {"high keeps high", 1, 2000, 8000, true}, {"high drops low", 1, 2000, 100, false},
      {"band centre", 2, 1500, 1500, true},  {"band away", 2, 1500, 150, false},
  };
  for (const Case& c : cases) {
    sndgen::Signal x = sndgen::Partials(c.tone, {{1.0, 1.0, 0.0}}, kRate, kRate / 2, 0);
    // Filters work in place, so the level is taken first. Both measurements skip the first 0.1 s,
    // to keep the filter's settling out of the gain.
    const f64 before = Rms(x, 2400);
    if (c.kind == 0) sndgen::LowPass(&x, c.cutoff, 0.707, kRate);
    if (c.kind == 1) sndgen::HighPass(&x, c.cutoff, 0.707, kRate);
    if (c.kind == 2) sndgen::BandPass(&x, c.cutoff, 2.0, kRate);
    const f64 gain = Rms(x, 2400) / before;
    if (c.passes)
      EXPECT_GT(gain, 0.9) << c.name;
    else
      EXPECT_LT(gain, 0.1) << c.name;
  }
  // Envelope: silent at the start, full after the attack, sustain after the
  // decay, silent at the end.
  sndgen::Signal ones(kRate, 1.0);
  sndgen::Adsr(&ones, 10, 20, 0.5, 100, kRate);
  EXPECT_EQ(ones[0], 0.0);
  // Sample 240 is the end of the 10 ms attack; sample 12000, at half a second, is well past the 20
  // ms decay and before the release.
  EXPECT_NEAR(ones[240], 1.0, 0.01);
  EXPECT_NEAR(ones[12000], 0.5, 0.01);
  EXPECT_NEAR(ones[kRate - 1], 0.0, 0.001);
  // Modal resonator: an impulse rings at the mode's frequency and decays by
  // its time constant.
  sndgen::Signal impulse(kRate, 0.0);
  impulse[0] = 1.0;
  const sndgen::Signal ring = sndgen::Modal(impulse, {{800, 0.2, 1.0}}, kRate);
  EXPECT_NEAR(Pitch(sndgen::Signal(ring.begin(), ring.begin() + 4800), kRate), 800, 6);
  // 4800 samples are the mode's time constant of 0.2 s, and each 480-sample window holds 16
  // periods of 800 Hz.
  EXPECT_NEAR(Rms(ring, 4800, 5280) / Rms(ring, 0, 480), std::exp(-1.0), 0.03);
  // Samples: the peak lands where asked; silence stays silence; noise repeats.
  const std::vector<s16> pcm = sndgen::ToSamples(ring, 0.5);
  s32 peak = 0;
  for (s16 v : pcm) peak = std::max(peak, std::abs(s32(v)));
  EXPECT_EQ(peak, 16384);
  EXPECT_EQ(sndgen::ToSamples(sndgen::Signal(100, 0.0), 1.0), std::vector<s16>(100, 0));
  EXPECT_EQ(sndgen::NoiseSignal(3, 100), sndgen::NoiseSignal(3, 100));
  EXPECT_NE(sndgen::NoiseSignal(3, 100), sndgen::NoiseSignal(4, 100));
}

TEST(SndEnc, Pcm16IsBigEndian) {
  EXPECT_EQ(sndenc::EncodePcm16({0x1234, -2}), (std::vector<u8>{0x12, 0x34, 0xFF, 0xFE}));
}

// Decodes the encoder's output with the format's rule, sample by sample.
std::vector<s16> Decode(const sndenc::AdpcmChannel& ch) {
  std::vector<s16> out;
  s16 y1 = 0, y2 = 0;
  for (u32 i = 0; i < ch.samples; ++i) {
    // A frame is 8 bytes: a header, then 14 samples as nibbles, high one first. Sample 15 is in
    // the second frame: header at byte 8, low nibble of byte 9.
    const u8 header = ch.data[i / 14 * 8];
    const u8 byte = ch.data[i / 14 * 8 + 1 + (i % 14) / 2];
    int n = i % 2 ? byte & 15 : byte >> 4;
    // Nibbles are signed: 8 to 15 stand for -8 to -1.
    if (n >= 8) n -= 16;
    const int pair = (header >> 4) & 7;
    // Coefficients are fixed point with 11 fraction bits, so the scaled nibble is multiplied by
    // 2048 to match and 1024 rounds the shift. With no history, nibble 3 and scale 4 give 3 * 16 =
    // 48. The sum can pass 32 bits, hence long long.
    const long long v = (long long)n * (1 << (header & 15)) * 2048 + (long long)ch.coefs[pair * 2] * y1 +
                        (long long)ch.coefs[pair * 2 + 1] * y2 + 1024;
    long long s = v >> 11;
    s = s < -32768 ? -32768 : s > 32767 ? 32767 : s;
    // The history holds decoded, clamped samples, and y2 must take the old y1 before y1 is
    // replaced.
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
    // A part-filled frame still takes 8 bytes: 4000 samples make 286 frames, 2288 bytes, and one
    // sample makes 8.
    EXPECT_EQ(ch.data.size(), (c.signal.size() + 13) / 14 * 8);
    EXPECT_EQ(ch.predScale, ch.data[0]);
    std::vector<s16> d = Decode(ch);
    f64 sig = 0, err = 0;
    for (size_t i = 0; i < d.size(); ++i) {
      sig += f64(c.signal[i]) * c.signal[i];
      err += f64(c.signal[i] - d[i]) * (c.signal[i] - d[i]);
    }
    if (c.minSnrDb > 0) {
      // Adding 1 keeps the division defined when decoding is exact. 30 dB means the signal has
      // 1000 times the error's power.
      EXPECT_GT(10 * std::log10(sig / (err + 1)), c.minSnrDb);
    }
    if (c.loop != sndenc::kNoLoop) {
      // Jumping back to the loop start needs the header of its frame and the two samples before it
      // as the decoder made them, not as they were in the source. Sample 1234 is in frame 88,
      // header at byte 704; a loop at 0 has zero history.
      EXPECT_EQ(ch.loopPredScale, ch.data[c.loop / 14 * 8]);
      EXPECT_EQ(ch.loopYn1, c.loop >= 1 ? d[c.loop - 1] : 0);
      EXPECT_EQ(ch.loopYn2, c.loop >= 2 ? d[c.loop - 2] : 0);
    }
    std::vector<u8> block = sndenc::CoefBlock(ch);
    for (u32 i = 0; i < 16; ++i) EXPECT_EQ(s16(plat::be16(block.data() + i * 2)), ch.coefs[i]);
  }
  // Nibble addresses count the header's two nibbles in each frame of 16, so sample 0 is at 2 and
  // sample 14 skips the next header to 16 + 2 = 18.
  EXPECT_EQ(sndenc::AdpcmNibble(0), 2u);
  EXPECT_EQ(sndenc::AdpcmNibble(13), 15u);
  EXPECT_EQ(sndenc::AdpcmNibble(14), 18u);
}

}  // namespace
