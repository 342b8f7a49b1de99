// Filter stages, the time stretch and the CPU mixer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Source/Common/sndlib/sndcpu.h"
#include "Source/NGC/sndlib/snddrvmix.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "sndenc/sndenc.h"
#include "wav/wav.h"
#include "support/sndlib_harness.h"

namespace {

// Handed afresh to SNDMEMI_init before each SndStage test and given up again by SNDMEMI_restore.
alignas(16) u8 g_heap[1 << 20];

// A source stage: the next samples of a ramp (or given data), counting pulls.
struct Source {
  // Has to stay the first member: the stage under test knows just &src.hdr as its next, and
  // Process casts the pointer it is handed back to Source.
  SNDFILTERHDR hdr{};
  std::vector<f32> data;
  size_t pos = 0;
  std::vector<s32> pulls;
  // When set, a pull that starts at or past the end of the data returns -1. A pull that merely
  // crosses the end still succeeds, padded with zeros. When unset, zeros follow the data without
  // end.
  bool ends = false;
  // Returns 1 rather than n, so a test can tell a stage that passes its source's result on from
  // one that reports its own count. A pull is logged before the end check, so failed pulls are
  // counted too.
  static s32 Process(void* state, s32 n, f32*, f32* out, s32) {
    Source* s = static_cast<Source*>(state);
    s->pulls.push_back(n);
    if (s->ends && s->pos >= s->data.size()) return -1;
    for (s32 i = 0; i < n; ++i, ++s->pos) out[i] = s->pos < s->data.size() ? s->data[s->pos] : 0.0f;
    return 1;
  }
  // Sample i has the value i, so an output value tells which source position it came from.
  explicit Source(size_t n) {
    hdr.process = Process;
    hdr.priority = 250;
    data.resize(n);
    for (size_t i = 0; i < n; ++i) data[i] = f32(i);
  }
};

// Tests single stages without the mixer: a stage is linked by hand to a Source through hdr.next,
// then pulled.
class SndStage : public ::testing::Test {
 protected:
  void SetUp() override { SNDMEMI_init(g_heap, sizeof g_heap); }
  void TearDown() override { SNDMEMI_restore(); }
  // Both buffers bound what a test may ask for in one pull. out holds the latest pull alone, so
  // tests that compare across pulls append it to their own vector.
  f32 scratch[4096] = {};
  f32 out[4096] = {};
  // The state types have no common base here, just a member named hdr, hence the template. The
  // stage itself is passed as the state, with channel 0.
  template <typename S>
  s32 Pull(S* s, s32 n) {
    return s->hdr.process(s, n, scratch, out, 0);
  }
};

TEST_F(SndStage, LowPassSteps) {
  LPFRCSTATE lp{};
  SFILTER_createLPFRC(&lp);
  // Twice the cutoff over the rate is 0.5, which becomes b, and a is the remainder to 1. With a
  // constant input of 1 each output is half the input plus half the previous output: 0.5, 0.75,
  // 0.875. These are exact in binary, so they are compared with ==.
  SFILTER_modifyLPFRC(&lp, 8000 * 256, 32000 * 256, 256);
  EXPECT_EQ(lp.b, 0.5f);
  EXPECT_EQ(lp.a, 0.5f);
  Source src(0);
  src.data.assign(8, 1.0f);
  lp.hdr.next = &src.hdr;
  ASSERT_EQ(Pull(&lp, 3), 3);
  EXPECT_EQ(out[0], 0.5f);
  EXPECT_EQ(out[1], 0.75f);
  EXPECT_EQ(out[2], 0.875f);
}

TEST_F(SndStage, HighPassDesign) {
  // The nine taps are symmetric: c[4] is the centre and c[0] to c[3] each count twice. A sign of 1
  // sums the taps, the gain at zero frequency. A sign of -1 flips those at odd distance, c[3] and
  // c[1], which gives the gain at half the rate.
  auto response = [](const SNDFIRSTATE& s, f32 sign) {
    f32 h = s.c[4];
    for (s32 i = 0; i < 4; ++i) h += 2 * s.c[i] * ((4 - i) % 2 ? sign : 1.0f);
    return h;
  };
  SNDFIRSTATE a{}, b{};
  a.f1 = 0.9f;
  // 0.9 is pulled down to 0.8, so both designs must end with identical coefficients.
  b.f1 = 0.8f;
  calcFIRCoeffs(&a, 3);
  calcFIRCoeffs(&b, 3);
  EXPECT_EQ(a.f1, 0.8f);
  for (s32 i = 0; i < 5; ++i) EXPECT_EQ(a.c[i], b.c[i]);
  SNDFIRSTATE c{};
  c.f1 = 0.25f;
  calcFIRCoeffs(&c, 3);
  EXPECT_NEAR(std::fabs(response(c, -1.0f)), 1.0f, 1e-5f);  // unit gain at half the rate
  EXPECT_LT(std::fabs(response(c, 1.0f)), 0.2f);  // nine taps: a soft edge
  SNDFIRSTATE lp{};
  lp.f2 = 0.25f;
  calcFIRCoeffs(&lp, 2);
  EXPECT_NEAR(response(lp, 1.0f), 1.0f, 1e-5f);  // unit gain at zero frequency

  // The stage: cutoff x 256 and rate x 256 give 2 cutoff / rate.
  HPFSTATE hp{};
  SFILTER_createHPFFIR8(&hp);
  SFILTER_modifyHPFFIR8(&hp, 4000 * 256, 32000 * 256);
  // 2 * 4000 / 32000 is 0.25; the factor of 256 in both arguments cancels out.
  EXPECT_EQ(hp.fir.f1, 0.25f);
  Source src(0);
  // By sample 63 all nine taps see the constant, so the output is 1000 times the gain at zero
  // frequency. That gain was bounded at 0.2 above, hence the limit of 200.
  src.data.assign(64, 1000.0f);
  hp.hdr.next = &src.hdr;
  ASSERT_EQ(Pull(&hp, 64), 1);  // the source's result
  EXPECT_LT(std::fabs(out[63]), 200.0f);  // a constant is mostly removed
}

TEST_F(SndStage, OutputConverterTruncatesAndClamps) {
  // The range is symmetric, so -32768 becomes -32767 as well. Fractions are cut towards zero (-1.9
  // gives -1), and NaN must come out as silence.
  const f32 in[] = {40000.7f, -40000.0f, -1.9f, 1.9f, 32767.5f, -32767.0f, -32768.0f, NAN};
  s32 o[8];
  SFILTER_ft24_32conv(8, in, o);
  const s32 want[] = {32767, -32767, -1, 1, 32767, -32767, -32767, 0};
  for (s32 i = 0; i < 8; ++i) EXPECT_EQ(o[i], want[i]) << i;
}

TEST_F(SndStage, ResamplerPullsAndInterpolates) {
  struct Case {
    u32 step;
    // Steps are 16.16 fixed point: 0x20000 reads two source samples for each output. The first
    // pull takes four samples more than the block needs, 324 for 160 outputs. They are carried
    // over, so later pulls ask for just 320.
    s32 first, later;
  };
  for (const Case& c : {Case{0x20000, 2 * 160 + 4, 2 * 160}, Case{0x8000, 80 + 4, 80},
                        Case{0x40000, 4 * 160 + 4, 4 * 160}, Case{0x10000, 164, 160}}) {
    SCOPED_TRACE(c.step);
    RSFSTATE rs{};
    SFILTER_rsfinit(&rs, 0, 0);
    SFILTER_rsfsetpitch(&rs, c.step);
    Source src(4000);
    rs.hdr.next = &src.hdr;
    std::vector<f32> all;
    for (s32 b = 0; b < 3; ++b) {
      ASSERT_EQ(Pull(&rs, 160), 160);
      all.insert(all.end(), out, out + 160);
    }
    ASSERT_EQ(src.pulls.size(), 3u);
    EXPECT_EQ(src.pulls[0], c.first);
    // Callers can size a buffer by this bound, so it must cover the largest first pull, 4 * 160 +
    // 4 = 644 at the top step.
    EXPECT_LE(src.pulls[0], SFILTER_rsfmaxpull(160));
    EXPECT_EQ(src.pulls[1], c.later);
    for (size_t j = 0; j < all.size(); ++j) {
      // On the ramp the interpolated value equals the source position: at step 0x8000, output 3
      // lies at 1.5. Joining three blocks also shows that the position runs on across block
      // borders.
      const f32 want = f32(j) * f32(c.step) / 65536.0f;
      ASSERT_NEAR(all[j], want, 1e-3f * (want + 1)) << j;  // the factor is a touch below 1/65536
    }
  }
  // The step is capped at 4.0; the end of the source clears the carried samples.
  RSFSTATE rs{};
  SFILTER_rsfinit(&rs, 0, 0);
  SFILTER_rsfsetpitch(&rs, 0x90000);
  EXPECT_EQ(rs.step, 0x40000u);
  Source src(10);
  src.ends = true;
  // The source is already at its end, so the first pull fails and the stage must hand on -1
  // instead of a count.
  src.pos = 10;
  rs.hdr.next = &src.hdr;
  EXPECT_EQ(Pull(&rs, 160), -1);
  EXPECT_EQ(rs.primed, 1);
}

TEST_F(SndStage, ChainsStayOrderedAndRemoveSafely) {
  SNDFILTERHDR a{}, b{}, c{}, d{}, stray{};
  a.priority = 240, b.priority = 40, c.priority = 160, d.priority = 160;
  SNDFILTERHDR* head = nullptr;
  // Lower priorities sit nearer the head, which is pulled first and therefore processes the
  // samples last.
  for (SNDFILTERHDR* s : {&a, &b, &c, &d}) SFILTER_add(&head, s);
  const SNDFILTERHDR* want[] = {&b, &d, &c, &a};  // the newest of equals first
  const SNDFILTERHDR* at = head;
  for (const SNDFILTERHDR* w : want) {
    ASSERT_EQ(at, w);
    at = at->next;
  }
  EXPECT_EQ(at, nullptr);
  EXPECT_EQ(a.prev, &c);
  // A stage outside the chain has null links just like a lone head. Removing it must not replace
  // the head with its null next.
  SFILTER_remove(&head, &stray);
  EXPECT_EQ(head, &b);
  SFILTER_remove(&head, &b);
  EXPECT_EQ(head, &d);
  EXPECT_EQ(d.prev, nullptr);
  SFILTER_remove(&head, &c);
  EXPECT_EQ(d.next, &a);
  EXPECT_EQ(a.prev, &d);
}

// ---------------------------------------------------------------------------
// Time stretch
// ---------------------------------------------------------------------------
std::vector<u8> TsData(u32 half, u32 frames, u32 segments, u8 offset = 0) {
  // Sized first: growing a six-byte vector trips a false array-bounds warning in release builds.
  std::vector<u8> d(6 + segments, offset);
  // Byte 1 is half a segment's length and bytes 2 to 5 are the frame count, high byte first. One
  // offset byte for each segment follows. A half of 128 with 2048 frames makes eight segments of
  // 256, 14 bytes in all.
  const u8 head[6] = {0, u8(half), u8(frames >> 24), u8(frames >> 16), u8(frames >> 8), u8(frames)};
  std::copy(head, head + 6, d.begin());
  return d;
}

TEST_F(SndStage, TimeStretchAtOneIsTheInput) {
  const std::vector<u8> d = TsData(128, 2048, 8);
  TIMESTRETCHSTATE ts{};
  SFILTER_timestretchinit(&ts, d.data(), s32(d.size()), -1);
  // Ratios have 12 fraction bits, so 4096 is 1.0. The 3,200 frames pulled run past the 2,048 the
  // data describes, so the stretch must stay exact beyond its last segment too.
  SFILTER_timestretchsetratio(&ts, 4096);
  Source src(4000);
  ts.hdr.next = &src.hdr;
  std::vector<f32> all;
  for (s32 b = 0; b < 20; ++b) {
    ASSERT_GT(Pull(&ts, 160), 0);
    all.insert(all.end(), out, out + 160);
  }
  for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], f32(i)) << i;
  SFILTER_timestretchrestore(&ts);
}

TEST_F(SndStage, TimeStretchLengthensEverySegmentAtOneAndAHalf) {
  const std::vector<u8> d = TsData(128, 256 * 12, 12);
  TIMESTRETCHSTATE ts{};
  SFILTER_timestretchinit(&ts, d.data(), s32(d.size()), -1);
  // 6144 / 4096 is 1.5, so a segment of 256 frames becomes 384, the size of each pull below.
  SFILTER_timestretchsetratio(&ts, 6144);
  Source src(256 * 12);
  ts.hdr.next = &src.hdr;
  // Afterwards out holds the sixth pull, segment 5, which starts at source frame 5 * 256 = 1280.
  for (s32 b = 0; b < 6; ++b) ASSERT_EQ(Pull(&ts, 384), 384);
  ASSERT_EQ(src.pulls.size(), 6u);
  EXPECT_EQ(src.pulls[0], 512);  // a segment and the next
  for (size_t i = 1; i < 6; ++i) EXPECT_EQ(src.pulls[i], 256) << i;
  // 256 * 1.5 is a whole number, so no rounding error is carried to the next segment.
  EXPECT_EQ(ts.error, 0.0f);
  // The first 128 frames of a segment come through, then the repeat fades in.
  for (s32 i = 0; i < 128; ++i) EXPECT_EQ(out[i], f32(5 * 256 + i));
  SFILTER_timestretchrestore(&ts);
}

TEST_F(SndStage, TimeStretchWithoutUsableDataIsTransparent) {
  // In turn: a segment length of zero, data too short for its six-byte header, and a header for
  // 4,096 frames with an offset byte for just one segment.
  for (const std::vector<u8>& d : {TsData(0, 4096, 4), std::vector<u8>{0, 1}, TsData(128, 4096, 1)}) {
    TIMESTRETCHSTATE ts{};
    SFILTER_timestretchinit(&ts, d.data(), s32(d.size()), -1);
    SFILTER_timestretchsetratio(&ts, 8192);
    Source src(4000);
    ts.hdr.next = &src.hdr;
    std::vector<f32> all;
    s32 produced = 0;
    for (s32 b = 0; b < 10; ++b) {
      ASSERT_GT(Pull(&ts, 160), 0);
      all.insert(all.end(), out, out + 160);
      produced += 160;
    }
    if (d.size() > 2 && d[1] == 128) {
      // One splice byte: the first segment is lengthened, the rest kept.
      EXPECT_EQ(all[127], f32(127));
      // The first 256 source frames fill 384 outputs, so output 384 is source frame 256 and the
      // shift of 128 stays from there on.
      for (size_t i = 384; i < all.size(); ++i) ASSERT_EQ(all[i], f32(i - 128)) << i;
    } else {
      for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], f32(i)) << i;
    }
    SFILTER_timestretchrestore(&ts);
  }
}

// ---------------------------------------------------------------------------
// CPU mixer
// ---------------------------------------------------------------------------
std::vector<s32> g_freed;

// Drives the mixer by hand: voices advance only when a test calls Slice, so sample positions in
// the output are exact.
class SndCpuMix : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sndtest::Up());
    SNDDRV_restoremixer();  // the library's own mixer makes way for one driven here
    // The list is global so that the free callback needs no capture, and it would otherwise keep
    // entries from the test before.
    g_freed.clear();
    SNDMIXPARAMS p{32000, 4096, 4, 2, 0, [](s32 v) { g_freed.push_back(v); }};
    ASSERT_EQ(MIX_create(&p), 0);
    for (s32 c = 0; c < 2; ++c) outs[c] = out[c];
  }
  void TearDown() override {
    // The hand-driven mixer goes first, while the library it was created under is still up.
    MIX_destroy();
    sndtest::Down();
  }
  // A PCM one-shot of n frames of one value on mixer voice v.
  void PlayConst(s32 v, s16 value, u32 n, f32 g0, f32 g1) {
    pcm.emplace_back(2 * n);
    std::vector<u8>& d = pcm.back();
    // Samples are 16-bit with the high byte first: 1000 is stored as 0x03, 0xE8.
    for (u32 i = 0; i < n; ++i) d[2 * i] = u8(u16(value) >> 8), d[2 * i + 1] = u8(value);
    SNDSYS_entercritical();
    // The gains are set between MIX_playinit and MIX_play, so the voice starts at its full level.
    // Set after a slice has run, they would ramp in.
    MIX_playinit(v, 7, 2, d.data(), nullptr, nullptr, 1, s32(n), 0, 0, u32(d.size()), 0, 0, 0);
    SNDMIX_setdrygain(v, 0, g0);
    SNDMIX_setdrygain(v, 1, g1);
    MIX_play(v);
    SNDSYS_leavecritical();
  }
  // Renders the next 160 frames of all voices; out is overwritten, not added to.
  void Slice() {
    SNDSYS_entercritical();
    MIX_audioslice(outs, 160);
    SNDSYS_leavecritical();
  }
  // Playing voices point into these buffers. Growing the outer vector moves the inner ones without
  // changing their storage, so earlier voices keep valid data. The fixture frees them after
  // TearDown has destroyed the mixer.
  std::vector<std::vector<u8>> pcm;
  s32 out[2][160] = {};
  s32* outs[2];
};

TEST_F(SndCpuMix, GainChangesRampOverSixteenSamples) {
  PlayConst(0, 1000, 10000, 0.5f, 0.0f);
  Slice();
  for (s32 i = 0; i < 160; ++i) ASSERT_EQ(out[0][i], 500);
  for (s32 i = 0; i < 160; ++i) ASSERT_EQ(out[1][i], 0);
  SNDMIX_setdrygain(0, 0, 1.0f);
  Slice();
  // The change is spread over 17 steps and the first sample is already one step in: 529 at sample
  // 0, 970 at sample 15, then the full 1000.
  for (s32 i = 0; i < 16; ++i) EXPECT_EQ(out[0][i], s32(1000.0f * (0.5f + f32(i + 1) * 0.5f / 17.0f))) << i;
  for (s32 i = 16; i < 160; ++i) ASSERT_EQ(out[0][i], 1000);
}

TEST_F(SndCpuMix, StoppedVoicesDecayOverSixteenSamples) {
  PlayConst(1, 800, 10000, 0.5f, 1.0f);
  Slice();
  SNDSYS_entercritical();
  MIX_stop(1);
  SNDSYS_leavecritical();
  Slice();
  for (s32 i = 0; i < 16; ++i) {
    // The fade counts down in seventeenths of the voice's level: 400 gives 376 at sample 0 and 23
    // at sample 15.
    EXPECT_EQ(out[0][i], s32(400.0f * f32(16 - i) / 17.0f)) << i;
    EXPECT_EQ(out[1][i], s32(800.0f * f32(16 - i) / 17.0f)) << i;
  }
  for (s32 i = 16; i < 160; ++i) ASSERT_EQ(out[0][i], 0);
  EXPECT_EQ(sndmix_cpu.voice[1].chain, nullptr);
  EXPECT_EQ(MIX_getframe(1), -1);
}

TEST_F(SndCpuMix, VoicesSumAndClip) {
  PlayConst(0, 20000, 10000, 1.0f, -1.0f);
  PlayConst(1, 20000, 10000, 1.0f, 0.25f);
  PlayConst(2, -3000, 10000, 0.0f, 1.0f);
  Slice();
  // 20000 + 20000 is clamped to 32767 after summing. Output 1 stays in range at -18000.
  EXPECT_EQ(out[0][100], 32767);
  EXPECT_EQ(out[1][100], -20000 + 5000 - 3000);
  PlayConst(3, -30000, 10000, 1.0f, 0.0f);
  // Sample 100 lies past the 16-sample ramp these changes start, so voice 3's -30000 is all that
  // remains on output 0.
  SNDMIX_setdrygain(0, 0, 0.0f);
  SNDMIX_setdrygain(1, 0, 0.0f);
  Slice();
  Slice();
  EXPECT_EQ(out[0][100], -30000);
  SNDMIX_setdrygain(1, 1, -2.0f);
  Slice();
  Slice();
  EXPECT_EQ(out[1][100], -32767);  // -20000 - 40000 - 3000, clamped
}

TEST_F(SndCpuMix, EndedVoicesStopAndAreReported) {
  PlayConst(2, 100, 100, 1.0f, 1.0f);
  Slice();
  EXPECT_EQ(out[0][99], 100);
  EXPECT_EQ(out[0][100], 0);
  // The position counts whole slices pulled, not the 100 frames the sound has. The end shows when
  // the next slice finds nothing left to decode, so the callback is checked after that one.
  EXPECT_EQ(MIX_getframe(2), 160);
  Slice();
  ASSERT_EQ(g_freed.size(), 1u);
  EXPECT_EQ(g_freed[0], 2);
  EXPECT_EQ(sndmix_cpu.voice[2].state, 0);
}

TEST_F(SndCpuMix, FiltersComeAndGoInPriorityOrder) {
  PlayConst(0, 1000, 10000, 1.0f, 1.0f);
  SNDMIXVOICE& v = sndmix_cpu.voice[0];
  EXPECT_EQ(v.lowpass, nullptr);
  SNDSYS_entercritical();
  MIX_setlowpass(0, 0.5f);
  MIX_sethighpass(0, 200);
  MIX_setpitch(0, 0x20000);
  SNDSYS_leavecritical();
  ASSERT_NE(v.lowpass, nullptr);
  EXPECT_EQ(v.lowpass->b, 0.5f);  // 8 kHz of 32 kHz
  // The chain runs from the output back to the decoder: the head is pulled first, and the samples
  // pass the resampler, then the high-pass, then the low-pass.
  EXPECT_EQ(v.chain, &v.lowpass->hdr);
  EXPECT_EQ(v.chain->next, &v.highpass->hdr);
  EXPECT_EQ(v.chain->next->next, &v.resampler->hdr);
  EXPECT_EQ(v.chain->next->next->next, v.decoder);
  Slice();
  EXPECT_EQ(MIX_getframe(0), 324);  // twice the speed, four ahead
  SNDSYS_entercritical();
  // 1.0 and 0 switch the filters off, which takes the stages out of the chain instead of leaving
  // them idle. The resampler stays linked.
  MIX_setlowpass(0, 1.0f);
  MIX_sethighpass(0, 0);
  SNDSYS_leavecritical();
  EXPECT_EQ(v.lowpass, nullptr);
  EXPECT_EQ(v.highpass, nullptr);
  EXPECT_EQ(v.chain, &v.resampler->hdr);
  // A representation without a decoder renders nothing.
  SNDSYS_entercritical();
  MIX_playinit(3, 16, 2, nullptr, nullptr, nullptr, 1, 100, 0, 0, 0, 0, 0, 0);
  SNDMIX_setdrygain(3, 0, 1.0f);
  MIX_play(3);
  SNDSYS_leavecritical();
  EXPECT_EQ(MIX_getframe(3), -1);
  Slice();
  // The voice stays in state 2; an ended voice would have dropped to 0.
  EXPECT_EQ(sndmix_cpu.voice[3].state, 2);
}

TEST_F(SndCpuMix, XaVoicesMixBitExact) {
  std::vector<s16> pcm(2000);
  for (u32 i = 0; i < pcm.size(); ++i) pcm[i] = s16(std::lround(9000 * std::sin(i * 0.05)));
  const std::vector<u8> d = sndenc::EncodeXa(pcm);
  Snd::CKivXABLKDecf* ref = new Snd::CKivXABLKDecf();
  // The reference decodes the same bytes in the same 160-sample steps, keeping its history from
  // block to block as the voice's decoder does.
  ref->Feed(d.data(), u32(d.size()), 2000);
  SNDSYS_entercritical();
  MIX_playinit(0, 10, 2, d.data(), nullptr, nullptr, 1, 2000, 0, 0, u32(d.size()), 0, 3, 0);
  SNDMIX_setdrygain(0, 1, 1.0f);
  MIX_play(0);
  SNDSYS_leavecritical();
  f32 want[160];
  for (s32 b = 0; b < 5; ++b) {
    Slice();
    ref->Decode(want, 160);
    s32 w[160];
    // The reference takes the mixer's own conversion to integers, so truncation cannot cause a
    // difference.
    SFILTER_ft24_32conv(160, want, w);
    for (s32 i = 0; i < 160; ++i) ASSERT_EQ(out[1][i], w[i]) << b << " " << i;
  }
  delete ref;
}

TEST_F(SndCpuMix, FxLevelScale) {
  // The factor is 1/127, which maps levels 0 to 127 onto 0 to 1.
  EXPECT_FLOAT_EQ(127 * 0.007874016f, 1.0f);
  EXPECT_NEAR(64 * 0.007874016f, 0.504f, 1e-3f);
  EXPECT_EQ(SNDfxlevel(12345, 0, 64), SND_ERR_DEAD);
}

}  // namespace

// ---------------------------------------------------------------------------
// The mixer inside the library: packets of XA-style ADPCM on CPU voices come
// back through the auxiliary-A return.
// ---------------------------------------------------------------------------
namespace {
// Counts what the player reports; the callbacks reach it through their user pointer.
struct Producer {
  u32 released = 0;
  u64 frames = 0;
};
alignas(32) u8 g_pktmem[64 * 1024];
}  // namespace

TEST(SndCpuDevice, XaPacketsPlayOnTheMixer) {
  const std::string wav = ::testing::TempDir() + "sndcpu_packets.wav";
  sndtest::Options o;
  o.wav = wav;
  ASSERT_TRUE(sndtest::Up(o));
  ASSERT_TRUE(SndCpuMixerRunning());
  std::vector<s16> pcm(3 * 1120);
  for (u32 i = 0; i < pcm.size(); ++i) pcm[i] = s16(std::lround(10000 * std::sin(2 * M_PI * 1000 * i / 32000.0)));
  std::vector<std::vector<u8>> packets;
  sndenc::XaOptions xo;
  for (u32 k = 0; k < 3; ++k) packets.push_back(sndenc::EncodeXa(pcm.data() + 1120 * k, 1120, &xo));
  Producer prod;
  SNDSYS_entercritical();
  const s32 player = SNDPKTPLAY_create([](const void*, void* u) { ++static_cast<Producer*>(u)->released; },
                                       [](s32, u32 f, void* u) { static_cast<Producer*>(u)->frames += f; }, &prod,
                                       g_pktmem, SNDPKTPLAY_overhead(8));
  ASSERT_GE(player, 0);
  SNDSAMPLEFORMAT f{32000, 1, 10};
  SNDSAMPLEATTR a;
  SND_attrsetdef(&a);
  // Asks for the CPU mixer explicitly. Its voices have the highest voice numbers, which is what
  // the check on the handle's voice relies on.
  a.rendermode = SND_RENDER_CPU;
  a.platformver = 3;
  SNDPLAYOPTS po = sndtest::DefaultOpts();
  const s32 handle = SNDPKTPLAY_start(player, &f, &a, &po);
  ASSERT_GE(handle, 0);
  EXPECT_GE(SNDVOICEI_get(handle), SNDSYS_totalvoices() - 8);  // a CPU-mixer voice
  for (u32 k = 0; k < 3; ++k) {
    SNDPACKET p{};
    p.ssf = f;
    // The frame count sits above bit 0, which is clear for the first packet and set for those that
    // follow: 2240, then 2241 twice.
    p.framesword = (1120u << 1) | (k ? 1u : 0u);
    // The packet refers to the encoded bytes by pointer, so packets has to outlive playback.
    p.psamples[0] = packets[k].data();
    ASSERT_GE(SNDPKTPLAY_submit(player, &p), 0);
  }
  SNDSYS_leavecritical();
  sndtest::RunFrames(30);
  EXPECT_EQ(prod.frames, 3360u);
  // All 3 * 1120 frames must have been played, but the last packet may still be held at this
  // point.
  EXPECT_GE(prod.released, 2u);
  SNDSYS_entercritical();
  SNDPKTPLAY_destroy(player);
  SNDSYS_leavecritical();
  // The library is shut down before the recording is read back.
  sndtest::Down();
  wav::Audio out;
  std::string error;
  ASSERT_TRUE(wav::ReadFile(wav, &out, &error)) << error;
  s32 peak = 0;
  for (s16 v : out.samples) peak = std::abs(v) > peak ? std::abs(v) : peak;
  // Well below the source's amplitude of 10000: this shows that sound came through, not at what
  // exact level.
  EXPECT_GT(peak, 3000);
}
