// The CPU mixer's codings: 16-bit PCM and XA-style ADPCM stages, the block
// speech codec, and their writers in tools/sndenc.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Source/Common/sndlib/sndcpu.h"
#include "Source/Common/sndlib/sndlib.h"
#include "sndenc/sndenc.h"

namespace {

alignas(16) u8 g_heap[1 << 20];

class SndCodec : public ::testing::Test {
 protected:
  void SetUp() override {
    SNDMEMI_init(g_heap, sizeof g_heap);
    CODASetNew([](u32 n) { return std::malloc(n); });
    CODASetDelete([](void* p) { std::free(p); });
  }
  void TearDown() override {
    CODASetNew(nullptr);
    CODASetDelete(nullptr);
    SNDMEMI_restore();
  }
};

std::vector<s16> Sine(u32 n, f64 freq, f64 amp, f64 rate = 24000) {
  std::vector<s16> v(n);
  for (u32 i = 0; i < n; ++i) v[i] = s16(std::lround(amp * std::sin(2 * M_PI * freq * i / rate)));
  return v;
}

std::vector<u8> Be(const std::vector<s16>& v) {
  std::vector<u8> out;
  // -100 is 0xFF9C and becomes the bytes FF, 9C; going through u16 keeps the sign out of the
  // shift.
  for (s16 s : v) out.push_back(u8(u16(s) >> 8)), out.push_back(u8(s));
  return out;
}

// Independent XA decode from the formula: y = K0 y1 + K1 y2 + code * 2^(12 - s).
std::vector<f32> XaReference(const std::vector<u8>& d, u32 samples) {
  // In 64ths the pairs are 0 and 0, 60 and 0, 115 and -52, 98 and -55. They are exact in f32, so
  // the table itself brings in no rounding.
  static const f32 K[4][2] = {{0, 0}, {0.9375f, 0}, {1.796875f, -0.8125f}, {1.53125f, -0.859375f}};
  std::vector<f32> out;
  f32 y1 = 0, y2 = 0;
  size_t pos = 0;
  while (out.size() < samples) {
    // A raw block is 61 bytes: the marker, two history words and 28 samples. A coded block is 15:
    // the header and 28 codes at two to a byte. Nothing here checks for the end of the data, so it
    // must hold enough blocks for the samples asked for.
    if (d[pos] == 0xEE) {
      auto be = [&](size_t at) { return f32(s16(u16(d[at] << 8 | d[at + 1]))); };
      for (u32 i = 0; i < 28; ++i) out.push_back(be(pos + 5 + 2 * i));
      // The history comes from the two words after the marker, not from the block's last samples.
      y1 = be(pos + 1);
      y2 = be(pos + 3);
      pos += 61;
      continue;
    }
    const u32 p = d[pos] >> 4 & 3, s = d[pos] & 15;
    for (u32 i = 0; i < 28; ++i) {
      const u8 b = d[pos + 1 + i / 2];
      // The high nibble comes first; 8 to 15 stand for -8 to -1.
      s32 c = i & 1 ? b & 15 : b >> 4;
      if (c >= 8) c -= 16;
      // Code 7 at shift 0 is 7 * 4096 = 28672; a shift above 12 adds nothing and leaves the
      // prediction alone.
      const f32 delta = s <= 12 ? f32(c) * std::ldexp(1.0f, s32(12 - s)) : 0.0f;
      const f32 y = K[p][0] * y1 + K[p][1] * y2 + delta;
      out.push_back(y);
      y2 = y1;
      y1 = y;
    }
    pos += 15;
  }
  out.resize(samples);
  return out;
}

// One coded block: header, then 28 codes.
std::vector<u8> XaBlock(u8 header, const std::vector<s32>& codes) {
  std::vector<u8> b = {header};
  // The mask turns -1 into 15, the four-bit form that the decoder widens again. The list must hold
  // 28 entries.
  for (u32 i = 0; i < 28; i += 2) b.push_back(u8((codes[i] & 15) << 4 | (codes[i + 1] & 15)));
  return b;
}

TEST_F(SndCodec, XaBlocksDecodeByTheFilterRule) {
  std::vector<s32> codes(28);
  for (u32 i = 0; i < 28; ++i) codes[i] = s32(i % 16) - 8;
  Snd::CKivXABLKDecf dec;
  std::vector<u8> d = XaBlock(0x0C, codes);  // predictor 0, shift 12: the code itself
  std::vector<s32> big(28, 0);
  // 8 is read as -8, so this pair gives 28672 and -32768, the largest value of each sign that a
  // code can add.
  big[0] = 7, big[1] = 8;
  const std::vector<u8> b2 = XaBlock(0x00, big);  // shift 0
  d.insert(d.end(), b2.begin(), b2.end());
  const std::vector<u8> b3 = XaBlock(0x7C, codes);  // predictor 7 reads as 3
  d.insert(d.end(), b3.begin(), b3.end());
  ASSERT_EQ(dec.Feed(d.data(), u32(d.size()), 84), 0);
  f32 out[84];
  ASSERT_EQ(dec.Decode(out, 84), 84);
  for (u32 i = 0; i < 28; ++i) EXPECT_EQ(out[i], f32(codes[i])) << i;
  EXPECT_EQ(out[28], 28672.0f);
  EXPECT_EQ(out[29], -32768.0f);
  const std::vector<f32> ref = XaReference(d, 84);
  for (u32 i = 56; i < 84; ++i) EXPECT_EQ(out[i], ref[i]) << i;
  // Feeding while frames are left is refused, and so is null data.
  Snd::CKivXABLKDecf busy;
  ASSERT_EQ(busy.Feed(d.data(), u32(d.size()), 84), 0);
  EXPECT_EQ(busy.Feed(d.data(), u32(d.size()), 84), -1);
  // dec has no frames left by now, so only the null pointer can be the reason.
  EXPECT_EQ(dec.Feed(nullptr, 0, 28), -1);
}

TEST_F(SndCodec, XaRawBlocksCopyAndSetTheHistory) {
  std::vector<u8> d = {0xEE, 0x01, 0x00, 0x00, 0x80};  // y1 256, y2 128
  for (s32 i = 0; i < 28; ++i) d.push_back(u8(u16(-1000 * i) >> 8)), d.push_back(u8(-1000 * i));
  const std::vector<u8> next = XaBlock(0x1C, std::vector<s32>(28, 0));  // 0.9375 y1
  d.insert(d.end(), next.begin(), next.end());
  Snd::CKivXABLKDecf dec;
  ASSERT_EQ(dec.Feed(d.data(), u32(d.size()), 56), 0);
  f32 out[56];
  ASSERT_EQ(dec.Decode(out, 56), 56);
  for (s32 i = 0; i < 28; ++i) EXPECT_EQ(out[i], f32(-1000 * i));
  // This is 240. Had the history come from the raw block's last sample, -27000, it would be
  // -25312.5.
  EXPECT_EQ(out[28], 0.9375f * 256.0f);
}

TEST_F(SndCodec, XaDecodeKeepsThePartialBlock) {
  const std::vector<s16> pcm = Sine(280, 440, 8000);
  const std::vector<u8> d = sndenc::EncodeXa(pcm);
  const std::vector<f32> ref = XaReference(d, 280);
  Snd::CKivXABLKDecf dec;
  ASSERT_EQ(dec.Feed(d.data(), u32(d.size()), 280), 0);
  f32 out[300];
  EXPECT_EQ(dec.Decode(out, 30), 30);  // 28 + 2, 26 kept
  EXPECT_EQ(dec.FramesLeft(), 250);
  EXPECT_EQ(dec.Decode(out + 30, 26), 26);  // the kept 26 first
  // The request is cut to what is left: 280 - 56 = 224. The buffer has room for 244 from here, not
  // for 300.
  EXPECT_EQ(dec.Decode(out + 56, 300), 224);
  EXPECT_EQ(dec.Decode(out, 10), 0);
  for (u32 i = 0; i < 280; ++i) ASSERT_EQ(out[i], ref[i]) << i;
}

TEST_F(SndCodec, XaEncoderRoundTripsWithRawBlocksBitExact) {
  // Noise bursts make raw blocks; the decoder matches the formula bit for bit.
  std::vector<s16> pcm = Sine(2800, 300, 12000);
  u32 seed = 7;
  for (u32 i = 1000; i < 1100; ++i) {
    seed = seed * 1664525u + 1013904223u;
    pcm[i] = s16(seed >> 16);
  }
  sndenc::XaOptions o;
  o.rawError = 1500;
  const std::vector<u8> d = sndenc::EncodeXa(pcm.data(), u32(pcm.size()), &o);
  u32 raw = 0;
  // Steps block by block, 61 bytes for raw and 15 for coded, because a 0xEE byte may also turn up
  // inside a block.
  for (size_t pos = 0; pos < d.size(); pos += d[pos] == 0xEE ? 61 : 15) raw += d[pos] == 0xEE;
  EXPECT_GT(raw, 0u);
  EXPECT_EQ(sndenc::XaBytesFor(d.data(), d.size(), 2800), d.size());
  const std::vector<f32> ref = XaReference(d, 2800);
  Snd::CKivXABLKDecf dec;
  dec.Feed(d.data(), u32(d.size()), 2800);
  std::vector<f32> out(2800);
  ASSERT_EQ(dec.Decode(out.data(), 2800), 2800);
  f64 err = 0, sig = 0;
  for (u32 i = 0; i < 2800; ++i) {
    ASSERT_EQ(out[i], ref[i]) << i;
    err += (out[i] - pcm[i]) * f64(out[i] - pcm[i]);
    sig += f64(pcm[i]) * pcm[i];
  }
  // 25 dB means the signal holds over 316 times the energy of the error.
  EXPECT_GT(10 * std::log10(sig / err), 25.0);  // signal to noise in dB
}

TEST_F(SndCodec, XaDataCutShortReadsAsSilence) {
  const std::vector<u8> d = {0xEE, 0, 0};  // a raw block three bytes long
  Snd::CKivXABLKDecf dec;
  dec.Feed(d.data(), u32(d.size()), 56);
  f32 out[56];
  EXPECT_EQ(dec.Decode(out, 56), 56);
  for (f32 v : out) EXPECT_EQ(v, 0.0f);
}

// The stage under test, pulled as the mixer pulls it.
template <typename State>
s32 Pull(State& s, s32 n, f32* out) {
  static f32 scratch[1024];
  // Goes through the function that the init call stored, so init must come first. Results differ
  // by stage: the PCM and speech stages answer 1 while they play, the one-shot ones -1 after the
  // end, and the XA loop stage answers the frame count.
  return s.hdr.process(&s, n, scratch, out, 0);
}

TEST_F(SndCodec, PcmOneShotZeroFillsThenEnds) {
  std::vector<s16> pcm(100);
  for (u32 i = 0; i < 100; ++i) pcm[i] = s16(i * 3 - 100);
  const std::vector<u8> d = Be(pcm);
  UNPACKF_STATE s{};
  UNPACKINITPARAMS p{};
  p.data = d.data();
  p.frames = 100;
  p.output = 1;
  SFILTER_unpackfinit(&s, &p);
  f32 out[160];
  // The pull that runs out of data still answers 1 and pads with 60 zeros; only the next one
  // reports the end.
  ASSERT_EQ(Pull(s, 160, out), 1);
  for (u32 i = 0; i < 100; ++i) EXPECT_EQ(out[i], f32(pcm[i]));
  for (u32 i = 100; i < 160; ++i) EXPECT_EQ(out[i], 0.0f);
  EXPECT_EQ(p.position(&s), 160);
  EXPECT_EQ(Pull(s, 160, out), -1);
}

TEST_F(SndCodec, PcmLoopWrapsToItsStart) {
  std::vector<s16> pcm(30);
  for (u32 i = 0; i < 30; ++i) pcm[i] = s16(i);
  const std::vector<u8> d = Be(pcm);
  UNPACKLF_STATE s{};
  UNPACKINITPARAMS p{};
  p.data = d.data();
  p.frames = 30;
  p.loopstart = 10;
  // The loop end is the last frame played, so the loop is 10 to 19, ten frames, and output 20 is
  // frame 10 again.
  p.loopend = 19;
  p.output = 1;
  SFILTER_unpacklfinit(&s, &p);
  f32 out[25];
  ASSERT_EQ(Pull(s, 25, out), 1);
  for (u32 i = 0; i < 20; ++i) EXPECT_EQ(out[i], f32(i));
  for (u32 i = 20; i < 25; ++i) EXPECT_EQ(out[i], f32(i - 10));
  // A loop end past the data is held inside it.
  UNPACKLF_STATE t{};
  p.loopend = 500;
  SFILTER_unpacklfinit(&t, &p);
  f32 more[100];
  ASSERT_EQ(Pull(t, 100, more), 1);
  // 500 is pulled back to 29, the last frame, so output 30 returns to frame 10.
  EXPECT_EQ(more[29], 29.0f);
  EXPECT_EQ(more[30], 10.0f);
}

TEST_F(SndCodec, XaLoopVersion2SkipsIntoTheLoopBlock) {
  const std::vector<s16> pcm = Sine(200, 500, 9000);
  const sndenc::XaLoop enc = sndenc::EncodeXaLoop(pcm, 40, 99, 2, 1.0f);
  const std::vector<f32> ref = XaReference(enc.data, 196);
  UNPACKXALF_STATE s{};
  UNPACKINITPARAMS p{};
  p.data = enc.data.data();
  p.datasize = u32(enc.data.size());
  p.frames = 200;
  p.loopstart = 40;
  p.loopend = 99;
  p.version = 2;
  p.output = 1;
  SFILTER_unpackxalfinit(&s, &p);
  // One run of frames 0 to 99, then three passes of the 60 frames from 40 to 99.
  std::vector<f32> out(100 + 60 * 3);
  ASSERT_EQ(Pull(s, s32(out.size()), out.data()), s32(out.size()));
  for (u32 i = 0; i < 100; ++i) ASSERT_EQ(out[i], ref[i]) << i;
  for (u32 pass = 0; pass < 3; ++pass)
    for (u32 i = 0; i < 60; ++i) ASSERT_EQ(out[100 + 60 * pass + i], ref[40 + i]) << pass << " " << i;
  EXPECT_TRUE(s.captured);
  // Frame 40 lies in the block that starts at 28, so a pass that restarts there has 12 frames to
  // drop before the loop start.
  EXPECT_EQ(s.blockstart, 28);
  s.hdr.restore(&s);
}

TEST_F(SndCodec, XaLoopVersion3FeedsTheLoopData) {
  const std::vector<s16> pcm = Sine(200, 500, 9000);
  const sndenc::XaLoop enc = sndenc::EncodeXaLoop(pcm, 50, 145, 3, 300.0f);
  UNPACKXALF_STATE s{};
  UNPACKINITPARAMS p{};
  p.data = enc.data.data();
  p.datasize = u32(enc.data.size());
  p.loopdata = enc.loopdata.data();
  p.loopdatasize = u32(enc.loopdata.size());
  p.frames = 200;
  p.loopstart = 50;
  p.loopend = 145;
  p.version = 3;
  p.output = 1;
  SFILTER_unpackxalfinit(&s, &p);
  // 146 frames up to the loop end, two passes of 96, and 12 frames of a third.
  std::vector<f32> out(350);
  ASSERT_EQ(Pull(s, 350, out.data()), 350);
  for (u32 i = 0; i < 350; ++i) {
    // Output 146 maps to 50, 241 to 145, and 242 to 50 again.
    const u32 src = i < 146 ? i : 50 + (i - 146) % 96;
    ASSERT_NEAR(out[i], pcm[src], 400.0f) << i;
  }
  s.hdr.restore(&s);
}

// ---------------------------------------------------------------------------
// Block speech codec
// ---------------------------------------------------------------------------
Snd::QUORVELSTATE_CODA Reader(const std::vector<u8>& bytes) {
  Snd::QUORVELSTATE_CODA st{};
  st.base = bytes.data();
  st.size = u32(bytes.size());
  Snd::primebits(&st, 0);
  return st;
}

// Bits loaded less bits still waiting: four bytes loaded with 27 bits unread make 32 - 27 = 5.
u32 BitsRead(const Snd::QUORVELSTATE_CODA& st) { return st.bytepos * 8 - u32(st.bitcount); }

TEST_F(SndCodec, BlockCodecResidualCodings) {
  {  // ternary: 0 | 1 0 | 1 1
    sndenc::BitWriter w;
    w.Put(0, 1), w.Put(1, 1), w.Put(0, 1), w.Put(1, 1), w.Put(1, 1);
    Snd::QUORVELSTATE_CODA st = Reader(w.Bytes());
    f32 r[3];
    Snd::readsamples(&st, 0, r, 1, 3);
    EXPECT_EQ(r[0], 0.0f);
    EXPECT_EQ(r[1], -2.0f);
    EXPECT_EQ(r[2], 2.0f);
    EXPECT_EQ(BitsRead(st), 5u);
  }
  {  // table: 01 (-1, state 0), 1100 (-2, to state 1), 010 (-1, back to 0), 01 (-1)
    sndenc::BitWriter w;
    // The literals join into eleven bits and are split only to show the codes. A value of size 2
    // or more switches to the second state, where -1 takes three bits instead of two.
    for (char c : std::string("01" "1100" "010" "01")) w.Put(c == '1', 1);
    Snd::QUORVELSTATE_CODA st = Reader(w.Bytes());
    f32 r[4];
    Snd::readsamples(&st, 1, r, 1, 4);
    EXPECT_EQ(r[0], -1.0f);
    EXPECT_EQ(r[1], -2.0f);
    EXPECT_EQ(r[2], -1.0f);
    EXPECT_EQ(r[3], -1.0f);
    EXPECT_EQ(BitsRead(st), 11u);
  }
  for (s32 sign : {1, 0}) {  // escape, then 1 1 0 and the sign: +/-9
    sndenc::BitWriter w;
    // Seven ones and a zero are the escape, which starts the size at 7; two more ones raise it to
    // 9, a zero ends the count and the sign follows.
    for (char c : std::string("11111110" "110")) w.Put(c == '1', 1);
    w.Put(u32(sign), 1);
    Snd::QUORVELSTATE_CODA st = Reader(w.Bytes());
    f32 r[1];
    Snd::readsamples(&st, 1, r, 1, 1);
    EXPECT_EQ(r[0], sign ? 9.0f : -9.0f);
  }
  {  // a 70-zero run 10 positions before the end fills only those 10
    s32 vals[108];
    for (s32 i = 0; i < 98; ++i) vals[i] = 1;
    sndenc::BitWriter w;
    sndenc::QvPutResidual(&w, true, vals, 98);
    for (char c : std::string("11111111")) w.Put(c == '1', 1);
    // Asks for 63 + 7 = 70 zeros, with 108 - 98 = 10 places left.
    w.Put(63, 6);
    w.Put(0b01, 2);  // what follows: a -1 (state 0) the subframe must not take
    Snd::QUORVELSTATE_CODA st = Reader(w.Bytes());
    f32 r[108 + 8];
    // The eight spare slots hold 5 so that a write past the subframe would show.
    for (f32& v : r) v = 5.0f;
    Snd::readsamples(&st, 1, r, 1, 108);
    for (s32 i = 98; i < 108; ++i) EXPECT_EQ(r[i], 0.0f) << i;
    EXPECT_EQ(r[108], 5.0f);
    EXPECT_EQ(Snd::getbits(&st, 2), 0b01u);  // the bits after the subframe
  }
}

TEST_F(SndCodec, BlockCodecHalfRateInterpolation) {
  f32 r[108] = {};
  // A single pulse exposes the filter's weights: about 0.597 at distance 1, -0.115 at 3 and 0.018
  // at 5, the same on both sides.
  r[50] = 100.0f;
  Snd::interpolate(r, 0);
  EXPECT_EQ(r[50], 100.0f);
  EXPECT_FLOAT_EQ(r[49], 59.738594f);
  EXPECT_FLOAT_EQ(r[51], 59.738594f);
  EXPECT_FLOAT_EQ(r[47], -11.459156f);
  EXPECT_FLOAT_EQ(r[53], -11.459156f);
  EXPECT_FLOAT_EQ(r[45], 1.803268f);
  EXPECT_FLOAT_EQ(r[55], 1.803268f);
  EXPECT_EQ(r[48], 0.0f);
  EXPECT_EQ(r[43], 0.0f);
}

// A frame with every reflection code at 0.0 and a set excitation.
sndenc::QvFrame FlatFrame(u32 lag, u32 pitchgain, s32 value) {
  sndenc::QvFrame f;
  f.c[0] = 0;  // 0.0 too, and below the threshold: table coding
  for (sndenc::QvSubframe& s : f.sub) {
    s.lag = lag;
    s.pitchgain = pitchgain;
    s.gain = 0;
    for (s32& v : s.r) v = value;
  }
  return f;
}

TEST_F(SndCodec, BlockCodecFlatFrameOutputsItsExcitation) {
  sndenc::QvHeader h;
  h.gainbase = 1;  // gain[0] = 16
  // Lag 255 stands for 363 samples and lag 0 for 108; pitch gain 15 is 1.0.
  const std::vector<sndenc::QvFrame> frames = {FlatFrame(255, 15, 3), FlatFrame(0, 15, 0)};
  const std::vector<u8> d = sndenc::QvWrite(h, frames, 0);
  Snd::CQuorvelBLKDecf dec;
  dec.SetState({0, 0, 1});
  dec.SetCodecVersion(0);
  ASSERT_EQ(dec.Feed(d.data(), u32(d.size()), 864), 0);
  std::vector<f32> out(864);
  ASSERT_EQ(dec.Decode(out.data(), 864), 864);
  // First subframe: the lag reaches only cleared history (255 + 108 > 324
  // reads zeros), so 48 each; later subframes add the frame's own excitation.
  for (u32 i = 0; i < 108; ++i) EXPECT_EQ(out[i], 48.0f) << i;
  // The index is 363, where the lag first reaches sample 0: 48 brought forward plus 48 of its own.
  EXPECT_EQ(out[108 + 363 - 108], 96.0f);
  // Second frame, lag 108, gain 1.0: the excitation repeats the last subframe.
  for (u32 i = 432; i < 540; ++i) EXPECT_EQ(out[i], out[432 - 108 + (i - 432)]) << i;
}

TEST_F(SndCodec, BlockCodecDecodesFramesOnlyWhenWanted) {
  const std::vector<s16> pcm = Sine(1000, 200, 5000);
  const std::vector<u8> d = sndenc::EncodeBlockSpeech(pcm, false, 0);
  Snd::CQuorvelBLKDecf dec;
  dec.SetState({0, 0, 1});
  dec.SetCodecVersion(0);
  ASSERT_EQ(dec.Feed(d.data(), u32(d.size()), 1000), 0);
  std::vector<f32> out(1000);
  // Decoding goes in frames of 432, so 500 takes two of them and leaves 864 - 500 = 364 waiting.
  EXPECT_EQ(dec.Decode(out.data(), 500), 500);
  EXPECT_EQ(dec.GetState().pending, 364);
  const u32 at = dec.st.bytepos;
  EXPECT_EQ(dec.Decode(out.data() + 500, 364), 364);
  EXPECT_EQ(dec.st.bytepos, at);  // nothing new decoded
  // The third frame is decoded here, but only 1000 - 864 = 136 of its samples belong to the feed.
  EXPECT_EQ(dec.Decode(out.data() + 864, 500), 136);
  EXPECT_EQ(dec.Decode(out.data(), 10), 0);
  EXPECT_EQ(dec.Feed(nullptr, 0, 10), -1);
}

TEST_F(SndCodec, BlockCodecRawBlocksReplaceFrameSamples) {
  sndenc::QvHeader h;
  std::vector<sndenc::QvFrame> frames = {FlatFrame(0, 0, 0), FlatFrame(0, 0, 0)};
  frames[0].raw = true;
  frames[0].rawOffset = 430;
  frames[0].rawSamples = {1234, -4321};
  std::vector<u8> d = sndenc::QvWrite(h, frames, 1);
  EXPECT_EQ(d[0], 0xEE);
  Snd::CQuorvelBLKDecf dec;
  // No codec version is set, so this also shows that a new decoder reads the marker format.
  dec.SetState({0, 0, 1});
  ASSERT_EQ(dec.Feed(d.data(), u32(d.size()), 864), 0);
  std::vector<f32> out(864);
  ASSERT_EQ(dec.Decode(out.data(), 864), 864);
  EXPECT_EQ(out[429], 0.0f);
  EXPECT_EQ(out[430], 1234.0f);
  EXPECT_EQ(out[431], -4321.0f);
  EXPECT_EQ(out[432], 0.0f);
  // A raw block reaching outside the frame writes only inside it.
  frames[0].rawOffset = 431;
  // Only 7 fits, at 431; 8, 9 and 10 would fall into the next frame, which must stay 0.
  frames[0].rawSamples = {7, 8, 9, 10};
  d = sndenc::QvWrite(h, frames, 1);
  Snd::CQuorvelBLKDecf clip;
  clip.SetState({0, 0, 1});
  clip.Feed(d.data(), u32(d.size()), 864);
  ASSERT_EQ(clip.Decode(out.data(), 864), 864);
  EXPECT_EQ(out[431], 7.0f);
  EXPECT_EQ(out[432], 0.0f);
}

// The decoder from its equations: step-up recursion, direct-form synthesis
// with a linear history, bits from a list.
struct QvReference {
  std::vector<u8> bits;
  size_t at = 0;
  // The first bit read is the lowest: 1, 0, 1 gives 5. Past the end it reads zeros, so short data
  // cannot run off the list.
  u32 Get(u32 n) {
    u32 v = 0;
    for (u32 i = 0; i < n; ++i, ++at) v |= u32(at < bits.size() ? bits[at] : 0) << i;
    return v;
  }
  // Bits are appended and the read position is kept, so each stream needs a new object.
  std::vector<f32> Decode(const std::vector<u8>& data, u32 samples) {
    for (u8 b : data)
      for (u32 i = 0; i < 8; ++i) bits.push_back(b >> i & 1);
    const u32 half = Get(1), thr = 32 - Get(4), gb = Get(4), gr = Get(6);
    f32 gain[64];
    gain[0] = 8.0f * f32(gb + 1);
    for (u32 i = 1; i < 64; ++i) gain[i] = gain[i - 1] * (1.04f + 0.001f * f32(gr));
    f32 k[12] = {};
    // The leading zeros are history: the synthesis below looks back 12 outputs from the very first
    // sample.
    std::vector<f32> exc(324, 0.0f), ys(12, 0.0f), out;
    while (out.size() < samples) {
      u32 c[12];
      for (u32 i = 0; i < 12; ++i) c[i] = Get(i < 4 ? 6 : 5);
      const bool table = c[0] < thr;
      f32 tgt[12];
      // The 6-bit codes index entries 0 to 63; the 5-bit ones reach only the middle, 16 to 47.
      for (u32 i = 0; i < 12; ++i) tgt[i] = Snd::quorvelQ[i < 4 ? c[i] : 16 + c[i]];
      const size_t base = exc.size();
      for (u32 j = 0; j < 4; ++j) {
        // The lag is 108 to 363, at least one subframe long, so a subframe never depends on
        // samples of its own.
        const u32 L = 108 + Get(8);
        const f32 gp = f32(Get(4)) * 0.06666667f;
        f32 ge = gain[Get(6)];
        f32 r[108] = {};
        u32 a = 0, z = 1, stride = 1, count = 108;
        // Half rate codes 54 values on every second position, starting at 0 or 1; z decides
        // whether the gaps stay at zero.
        if (half) a = Get(1), z = Get(1), stride = 2, count = 54;
        u32 st = 0;
        for (u32 p = 0; p < count;) {
          f32& dst = r[a + p * stride];
          if (!table) {
            if (!Get(1)) dst = 0; else dst = Get(1) ? 2.0f : -2.0f;
            ++p;
            continue;
          }
          // Count leading ones to find the code.
          u32 ones = 0;
          // The longest code has no closing zero: eight ones in state 0, seven in state 1.
          const u32 maxOnes = st == 0 ? 8 : 7;
          while (ones < maxOnes && Get(1)) ++ones;
          s32 v = 0;
          bool esc = false, run = false;
          if (st == 0) {
            if (ones == 0) v = Get(1) ? -1 : 0;
            else if (ones == 1) v = 1;  // "10"
            else if (ones == 8) run = true;
            else if (ones == 7) esc = true;
            else v = (Get(1) ? 1 : -1) * s32(ones);  // 11..10s: magnitude = ones
          } else {
            if (ones == 0) v = Get(1) ? (Get(1) ? 1 : -1) : 0;
            else if (ones == 7) run = true;
            else if (ones == 6) esc = true;
            else v = (Get(1) ? 1 : -1) * s32(ones + 1);
          }
          if (run) {
            // A run asks for 7 to 70 zeros, is cut at the subframe's end and returns to state 0.
            u32 n = 7 + Get(6);
            for (; n && p < count; --n) r[a + p++ * stride] = 0;
            st = 0;
            continue;
          }
          if (esc) {
            u32 m = 7;
            while (Get(1)) ++m;
            v = Get(1) ? s32(m) : -s32(m);
          }
          dst = f32(v);
          ++p;
          // Sizes of 2 and up, and escapes, lead to state 1; -1, 0 and 1 lead back to 0.
          st = (esc || v <= -2 || v >= 2) ? 1 : 0;
        }
        if (half && !z) {
          Snd::interpolate(r, s32(a));
          ge *= 0.5f;
        }
        for (u32 i = 0; i < 108; ++i) {
          // Only 324 samples are carried between frames, so a lag of 363 can start 39 before them
          // and reads zeros there. The sum is signed because an unsigned difference would wrap.
          const s64 from = s64(exc.size()) - s64(L);
          const f32 prev = from >= 0 ? exc[size_t(from)] : 0.0f;
          exc.push_back(gp * prev + ge * r[i]);
        }
      }
      f32 step[12];
      // Four equal steps lead from the previous frame's filter to the new one. Samples 0 to 11 use
      // the first quarter of the change, and the full target holds from sample 36 on.
      for (u32 i = 0; i < 12; ++i) step[i] = (tgt[i] - k[i]) * 0.25f;
      static const u32 kEnds[4] = {12, 24, 36, 432};
      u32 t = 0;
      for (u32 run = 0; run < 4; ++run) {
        for (u32 i = 0; i < 12; ++i) k[i] += step[i];
        f32 al[13] = {}, tmp[13];
        for (u32 m = 1; m <= 12; ++m) {
          std::memcpy(tmp, al, sizeof al);
          // Works from the copy in tmp, because al[i] and al[m - i] each need the other's old
          // value. For m = 2, al[1] becomes k[0] + k[1] * k[0].
          for (u32 i = 1; i < m; ++i) al[i] = tmp[i] + k[m - 1] * tmp[m - i];
          al[m] = k[m - 1];
        }
        for (; t < kEnds[run]; ++t) {
          f32 y = exc[base + t];
          for (u32 n = 1; n <= 12; ++n) y += -al[n] * ys[ys.size() - n];
          ys.push_back(y);
          out.push_back(y);
        }
      }
      // Leaves 324 samples of history, as at the start, so the next frame's lags look back over
      // the same span.
      exc.erase(exc.begin(), exc.end() - 324);
    }
    out.resize(samples);
    return out;
  }
};

TEST_F(SndCodec, BlockCodecMatchesItsEquationsAndTheEncoder) {
  for (bool half : {false, true}) {
    SCOPED_TRACE(half ? "half rate" : "full rate");
    std::vector<s16> pcm = Sine(4320, 180, 6000);
    const std::vector<s16> hum = Sine(4320, 1100, 1500);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = s16(pcm[i] + hum[i]);
    const std::vector<u8> d = sndenc::EncodeBlockSpeech(pcm, half, 0);
    Snd::CQuorvelBLKDecf dec;
    dec.SetState({0, 0, 1});
    dec.SetCodecVersion(0);
    ASSERT_EQ(dec.Feed(d.data(), u32(d.size()), 4320), 0);
    std::vector<f32> out(4320);
    ASSERT_EQ(dec.Decode(out.data(), 4320), 4320);
    QvReference ref;
    const std::vector<f32> want = ref.Decode(d, 4320);
    // Differences measured against the signal's peak.
    f64 worst = 0, peak = 0, err = 0, sig = 0;
    for (u32 i = 0; i < 4320; ++i) peak = std::fabs(want[i]) > peak ? std::fabs(want[i]) : peak;
    for (u32 i = 0; i < 4320; ++i) {
      const f64 rel = std::fabs(out[i] - want[i]) / peak;
      worst = rel > worst ? rel : worst;
      err += (out[i] - pcm[i]) * f64(out[i] - pcm[i]);
      sig += f64(pcm[i]) * pcm[i];
    }
    EXPECT_LT(worst, 1e-3);
    // 10 dB asks for ten times the error's energy and 3 dB for about twice; half rate codes only
    // every second value.
    EXPECT_GT(10 * std::log10(sig / err), half ? 3.0 : 10.0);
  }
}

TEST_F(SndCodec, BlockCodecOneShotAndLoopStages) {
  const std::vector<s16> pcm = Sine(1000, 300, 4000);
  const std::vector<u8> v1 = sndenc::EncodeBlockSpeech(pcm, false, 1);
  UNPACKQUORVELF_STATE s{};
  UNPACKINITPARAMS p{};
  p.data = v1.data();
  p.datasize = u32(v1.size());
  p.frames = 1000;
  p.version = 3;  // marker format
  p.output = 1;
  SFILTER_unpackquorvelfinit(&s, &p);
  std::vector<f32> out(1120);
  for (u32 i = 0; i < 7; ++i) ASSERT_EQ(Pull(s, 160, out.data() + 160 * i), 1);
  // Unlike in the PCM stage, the position stops at the real length and leaves out the padding.
  EXPECT_EQ(p.position(&s), 1000);
  for (u32 i = 1000; i < 1120; ++i) EXPECT_EQ(out[i], 0.0f);
  EXPECT_EQ(Pull(s, 160, out.data()), -1);
  s.hdr.restore(&s);

  // Looping: every pass restarts the codec from the loop data's header.
  const std::vector<s16> loop(pcm.begin() + 200, pcm.begin() + 632);
  // Samples 200 to 631 are 432 in number, exactly one codec frame.
  const std::vector<u8> lv1 = sndenc::EncodeBlockSpeech(loop, false, 1);
  Snd::CQuorvelBLKDecf once;
  once.SetState({0, 0, 1});
  once.Feed(lv1.data(), u32(lv1.size()), 432);
  std::vector<f32> pass(432);
  once.Decode(pass.data(), 432);
  UNPACKQUORVELLF_STATE l{};
  p.loopdata = lv1.data();
  p.loopdatasize = u32(lv1.size());
  p.loopstart = 200;
  p.loopend = 631;
  SFILTER_unpackquorvellfinit(&l, &p);
  std::vector<f32> lo(200 + 432 * 2);
  ASSERT_EQ(Pull(l, s32(lo.size()), lo.data()), 1);
  for (u32 i = 0; i < 432; ++i) {
    ASSERT_EQ(lo[200 + i], pass[i]) << i;
    // The second pass equals the first to the bit, so no codec history is carried over the loop
    // point.
    ASSERT_EQ(lo[632 + i], pass[i]) << i;
  }
  l.hdr.restore(&l);
}

}  // namespace
