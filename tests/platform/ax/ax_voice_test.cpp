// Voice behaviour: ends and loops, resampling ratios, ramps and syncs,
// output routing by mode, voice acquisition and drops, auxiliary-RAM bounds.
#include "ax_support.h"

#include <cstring>

#include "sndenc/sndenc.h"
#include "sndgen/sndgen.h"

namespace {

// Play takes addresses in units of the format: PCM16 tests halve these to get words, 0x10000
// becoming 0x8000, and ADPCM tests double them to get nibbles, 0x20000 becoming 0x40000.
constexpr u32 kPcmAt = 0x10000;  // bytes
constexpr u32 kAdpcmAt = 0x20000;

std::vector<s16> Ramp(u32 n) {
  std::vector<s16> s(n);
  for (u32 i = 0; i < n; ++i) s[i] = s16(100 + 37 * i);
  return s;
}

TEST_F(AxTest, OneShotsPlayThroughTheirEndInclusiveThenStop) {
  struct Case {
    const char* name;
    bool adpcm;
    u32 samples;
  };
  const Case cases[] = {{"pcm16 100", false, 100}, {"pcm16 1", false, 1}, {"adpcm 30", true, 30},
                        {"adpcm 14", true, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<s16> want = Ramp(c.samples);
    AXVPB* v = AXAcquireVoice(10, nullptr, 0);
    ASSERT_NE(v, nullptr);
    if (c.adpcm) {
      sndenc::AdpcmChannel ch = sndenc::EncodeAdpcm(want);
      PutBytes(kAdpcmAt, ch.data);
      AXPBADPCM p{};
      std::memcpy(p.coefs, ch.coefs, sizeof p.coefs);
      p.predScale = ch.predScale;
      AXSetVoiceAdpcm(v, &p);
      // ADPCM is lossy, so the expected values come from a reference decoder run over the same
      // bytes, not from the ramp.
      RefAdpcm ref{ch.data.data(), ch.coefs, ch.predScale, 0, 0};
      for (u32 i = 0; i < c.samples; ++i) want[i] = ref.Sample(NibbleOf(i));
      const u32 base = kAdpcmAt * 2;
      // The first two nibbles of a frame are its header, so play starts at base + 2. The end
      // address names the last sample's own nibble, not the one after it.
      Play(v, AX_PB_FORMAT_ADPCM, base + 2, base + NibbleOf(c.samples - 1), 0, false);
    } else {
      PutPcm16(kPcmAt, want);
      Play(v, AX_PB_FORMAT_PCM16, kPcmAt / 2, kPcmAt / 2 + c.samples - 1, 0, false);
    }
    // A level of 0x8000 is unity, since the mixer computes (x * level) >> 15, so outputs can be
    // compared with inputs directly.
    SetMix(v, {{AX_MIX_L, 0x8000}});
    AxFrame f = RunFrame();
    EXPECT_EQ(v->pb.state, AX_PB_STATE_STOP);
    // One sample of interpolation delay, then the samples, then silence.
    EXPECT_EQ(f.At(0, 0), 0);
    for (u32 i = 0; i < c.samples; ++i) ASSERT_EQ(f.At(i + 1, 0), want[i]) << "sample " << i;
    for (u32 i = c.samples + 1; i < AX_FRAME_SAMPLES; ++i) ASSERT_EQ(f.At(i, 0), 0) << "after the end, " << i;
    AXFreeVoice(v);
  }
}

// The resampler holds the last sample it read; a voice that runs off its end
// on the last read of a frame still plays it in the next frame, while a stop
// by the caller silences the voice at once.
TEST_F(AxTest, AOneShotEndingOnAFrameEdgeStillPlaysItsLastSample) {
  struct Case {
    u32 samples;
    bool stopByCaller;
  };
  // With 160 samples the last one is read at the end of frame 0 and comes out as output 0 of frame
  // 1. With 159 it comes out at the end of frame 0, so the next frame is silent.
  const Case cases[] = {{160, false}, {320, false}, {159, false}, {320, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.samples << (c.stopByCaller ? " stopped by the caller" : ""));
    const std::vector<s16> want = Ramp(c.samples);
    AXVPB* v = AXAcquireVoice(10, nullptr, 0);
    ASSERT_NE(v, nullptr);
    PutPcm16(kPcmAt, want);
    Play(v, AX_PB_FORMAT_PCM16, kPcmAt / 2, kPcmAt / 2 + c.samples - 1, 0, false);
    SetMix(v, {{AX_MIX_L, 0x8000}});
    const u32 frames = c.samples / AX_FRAME_SAMPLES + 1;
    std::vector<s16> got;
    for (u32 f = 0; f < frames + 1; ++f) {
      if (c.stopByCaller && f == frames - 1) AXSetVoiceState(v, AX_PB_STATE_STOP);
      AxFrame fr = RunFrame();
      for (u32 i = 0; i < AX_FRAME_SAMPLES; ++i) got.push_back(fr.At(i, 0));
    }
    EXPECT_EQ(v->pb.state, AX_PB_STATE_STOP);
    EXPECT_EQ(got[0], 0);  // one sample of interpolation delay
    // After a stop, the one-sample delay costs the last sample read: 2 * 160 - 1 = 319 come out
    // and want[319] never does. A natural end loses nothing.
    const u32 played = c.stopByCaller ? (frames - 1) * AX_FRAME_SAMPLES - 1 : c.samples;
    for (u32 i = 0; i < played; ++i) ASSERT_EQ(got[i + 1], want[i]) << "sample " << i;
    for (u32 i = played + 1; i < got.size(); ++i) ASSERT_EQ(got[i], 0) << "after the end, " << i;
    AXFreeVoice(v);
  }
}

TEST_F(AxTest, AdpcmLoopWrapsWithTheLoopPredictorAndHistory) {
  // 3 frames; the loop starts at sample 17, mid-frame, with a loop context
  // unlike the data's own so that only the wrap can produce it.
  std::vector<s16> src = sndgen::Tone(sndgen::Wave::Sine, 1000, 32000, 42, 0.6, 7);
  sndenc::AdpcmChannel ch = sndenc::EncodeAdpcm(src, 17);
  PutBytes(kAdpcmAt, ch.data);
  // Keeps the predictor nibble and moves the scale nibble up by one, modulo 16: 0x35 gives 0x36
  // and 0x2F gives 0x20. An engine that took the frame's own header at the wrap would decode other
  // values.
  const u16 loopPs = u16((ch.data[8] & 0xF0) | ((ch.data[8] + 1) & 0x0F));
  const s16 loopY1 = 1234, loopY2 = -2000;
  AXVPB* v = AXAcquireVoice(10, nullptr, 0);
  AXPBADPCM p{};
  std::memcpy(p.coefs, ch.coefs, sizeof p.coefs);
  p.predScale = ch.predScale;
  AXSetVoiceAdpcm(v, &p);
  AXPBADPCMLOOP lp{loopPs, loopY1, loopY2};
  AXSetVoiceAdpcmLoop(v, &lp);
  const u32 base = kAdpcmAt * 2;
  Play(v, AX_PB_FORMAT_ADPCM, base + 2, base + NibbleOf(41), base + NibbleOf(17), true);
  SetMix(v, {{AX_MIX_L, 0x8000}});

  // The engine has decoded exactly as many samples as it put out (it lags one).
  RefAdpcm ref{ch.data.data(), ch.coefs, ch.predScale, 0, 0};
  std::vector<s16> want = {0};
  // want starts with the delay's zero, so the loop decodes 480 samples and leaves 481 entries. The
  // last one is dropped below, as the engine has read it but not yet put it out; the reference
  // must still decode it for its history to match yn1 and yn2.
  for (u32 i = 0; want.size() <= 3 * AX_FRAME_SAMPLES; ++i) {
    // The loop context is taken first and sample 17 decoded with it, so each later pass is 25
    // samples long and three frames wrap 18 times.
    if (i == 42) {
      ref.Jump(u8(loopPs), loopY1, loopY2);
      i = 17;
    }
    want.push_back(ref.Sample(NibbleOf(i)));
  }
  want.pop_back();
  std::vector<s16> got = RunChannel(3, 0);
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "output sample " << i;
  EXPECT_EQ(v->pb.state, AX_PB_STATE_RUN);
  EXPECT_EQ(v->pb.adpcm.yn1, ref.y1);
  EXPECT_EQ(v->pb.adpcm.yn2, ref.y2);
}

// The current address moves by ratio * 160 a frame, limited to the range 0 to 640: 0.75 gives 120,
// while 7.5 is held at 4 and -1 at 0. With the type set to NONE the ratio is ignored and the voice
// takes 160.
TEST_F(AxTest, RatioSetsTheInputSamplesTakenEachFrame) {
  struct Case {
    f32 ratio;
    u32 type;
    u32 perFrame;
  };
  const Case cases[] = {
      {0.75f, AX_SRC_TYPE_LINEAR, 120}, {1.0f, AX_SRC_TYPE_LINEAR, 160}, {0.5f, AX_SRC_TYPE_LINEAR, 80},
      {2.0f, AX_SRC_TYPE_LINEAR, 320},  {4.0f, AX_SRC_TYPE_LINEAR, 640}, {7.5f, AX_SRC_TYPE_LINEAR, 640},
      {0.0f, AX_SRC_TYPE_LINEAR, 0},    {-1.0f, AX_SRC_TYPE_LINEAR, 0},  {0.75f, AX_SRC_TYPE_NONE, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "ratio " << c.ratio << " type " << c.type);
    AXVPB* v = AXAcquireVoice(10, nullptr, 0);
    const u32 start = kPcmAt / 2;
    // The end lies far past the 1280 samples that two frames can take, so no wrap disturbs the
    // address.
    Play(v, AX_PB_FORMAT_PCM16, start, start + 100000, start, true, c.ratio);
    AXSetVoiceSrcType(v, c.type);
    RunFrame();
    EXPECT_EQ(v->pb.addr.currentAddress, start + c.perFrame);
    RunFrame();
    EXPECT_EQ(v->pb.addr.currentAddress, start + 2 * c.perFrame);
    AXFreeVoice(v);
  }
  // A ratio written straight into the block past 4 plays as 4.
  AXVPB* v = AXAcquireVoice(10, nullptr, 0);
  const u32 start = kPcmAt / 2;
  Play(v, AX_PB_FORMAT_PCM16, start, start + 100000, start, true, 1.0f);
  v->pb.ratio = 0x80000;
  RunFrame();
  EXPECT_EQ(v->pb.addr.currentAddress, start + 640);
  AXFreeVoice(v);
}

// The interpolator lags one input sample: two output samples at half rate.
TEST_F(AxTest, LinearInterpolationAtHalfRateFallsBetweenSamples) {
  PutPcm16(kPcmAt, {1000, 3000, 5000, 7000});
  AXVPB* v = AXAcquireVoice(10, nullptr, 0);
  Play(v, AX_PB_FORMAT_PCM16, kPcmAt / 2, kPcmAt / 2 + 3, 0, false, 0.5f);
  SetMix(v, {{AX_MIX_L, 0x8000}});
  AxFrame f = RunFrame();
  // The source position moves by 0.5 an output. The rise from the initial zero to 1000 passes 500,
  // and after the last sample the output falls to zero through 3500, half of 7000.
  const s16 want[] = {0, 0, 500, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 3500, 0};
  for (u32 i = 0; i < std::size(want); ++i) EXPECT_EQ(f.At(i, 0), want[i]) << i;
}

// A constant input: every output sample shows the level it was mixed at.
void PlayDc(AXVPB* v, s16 value) {
  PutPcm16(kPcmAt, {value, value});
  Play(v, AX_PB_FORMAT_PCM16, kPcmAt / 2, kPcmAt / 2 + 1, kPcmAt / 2, true);
}

TEST_F(AxTest, RampsMoveEverySampleForTwoFramesThenHold) {
  struct Case {
    const char* name;
    bool envelope;
    s32 from, delta, after;  // level after 320 samples
  };
  // A ramp lasts 320 samples. The first case steps by 16000 / 320 = 50 and lands exactly; 1000 /
  // 320 truncates to 3, so the second ends at 960. From 65000 the level reaches 65500 after five
  // steps and is held at 65535 from the sixth.
  const Case cases[] = {
      {"mix lands on its target", false, 4096, (20096 - 4096) / 320, 20096},
      {"mix lands within a step", false, 0, 1000 / 320, 960},
      {"mix down to silence", false, 32000, -100, 0},
      {"mix stops at full scale", false, 65000, 100, 65535},
      {"envelope lands on its target", true, 0x2000, 64, 0x2000 + 320 * 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AXVPB* v = AXAcquireVoice(10, nullptr, 0);
    PlayDc(v, 16384);
    // The fields and the sync bits that announce them are written as one step with interrupts off,
    // so a frame interrupt can't pick up half of them.
    OSIntrState s = OSDisableInterrupts();
    v->pb.mixerCtrl = AX_MIXCTRL_PATH(AX_MIX_L) | AX_MIXCTRL_RAMP(AX_MIX_L) | AX_MIXCTRL_PATH(AX_MIX_R);
    if (c.envelope) {
      v->pb.ve = {u16(c.from), s16(c.delta)};
      v->pb.mix.level[AX_MIX_L] = 0x8000;
    } else {
      v->pb.ve = {0x8000, 0};
      v->pb.mix.level[AX_MIX_L] = u16(c.from);
      v->pb.mix.delta[AX_MIX_L] = s16(c.delta);
    }
    v->pb.mix.level[AX_MIX_R] = 0x4000;
    v->pb.mix.delta[AX_MIX_R] = 100;  // no ramp bit: the delta is not used
    v->sync = AX_SYNC_USER_MIX | AX_SYNC_USER_MIXCTRL | AX_SYNC_USER_VE;
    OSRestoreInterrupts(s);

    std::vector<s16> left = RunChannel(1, 0);
    // The engine writes the moving level back into the block, so between frames it shows 160 steps
    // done: 4096 + 160 * 50 = 12096 in the first case.
    const u16 mid = c.envelope ? v->pb.ve.currentVolume : v->pb.mix.level[AX_MIX_L];
    s32 level = c.from;
    for (u32 i = 0; i < 160; ++i) level = std::min(65535, std::max(0, level + c.delta));
    EXPECT_EQ(mid, level) << "after one frame";
    std::vector<s16> more = RunChannel(2, 0);
    left.insert(left.end(), more.begin(), more.end());
    const u16 end = c.envelope ? v->pb.ve.currentVolume : v->pb.mix.level[AX_MIX_L];
    const s16 endDelta = c.envelope ? v->pb.ve.currentDelta : v->pb.mix.delta[AX_MIX_L];
    EXPECT_EQ(end, c.after);
    EXPECT_EQ(endDelta, 0);
    EXPECT_EQ(v->pb.mix.level[AX_MIX_R], 0x4000);
    // Sample i (after the interpolator's one-sample delay) at the level before step i.
    level = c.from;
    for (u32 i = 0; i < 480; ++i) {
      const s32 x = i == 0 ? 0 : 16384;
      // The envelope comes first and the mix level after it, each with its own shift. In the first
      // case output 1 is (16384 * 4146) >> 15 = 2073, as the level has already stepped once during
      // the delay's zero.
      const s32 want = c.envelope ? (((x * level) >> 15) * 0x8000) >> 15 : (x * level) >> 15;
      ASSERT_EQ(left[i], want) << "sample " << i;
      if (i < 320) level = std::min(65535, std::max(0, level + c.delta));
    }
    AXFreeVoice(v);
  }
}

TEST_F(AxTest, OnlyWritesWithTheirSyncBitsReachAVoice) {
  AXVPB* v = AXAcquireVoice(10, nullptr, 0);
  PlayDc(v, 10000);
  OSIntrState s = OSDisableInterrupts();
  v->pb.ve = {0x8000, 0};
  v->pb.mix.level[AX_MIX_L] = 0x8000;
  v->pb.mixerCtrl = AX_MIXCTRL_PATH(AX_MIX_L);
  OSRestoreInterrupts(s);
  EXPECT_EQ(RunFrame().At(100, 0), 0) << "no sync raised";
  s = OSDisableInterrupts();
  v->pb.ve = {0x8000, 0};
  v->pb.mix.level[AX_MIX_L] = 0x8000;
  v->pb.mixerCtrl = AX_MIXCTRL_PATH(AX_MIX_L);
  v->sync = AX_SYNC_USER_VE | AX_SYNC_USER_MIX;
  OSRestoreInterrupts(s);
  EXPECT_EQ(RunFrame().At(100, 0), 0) << "mixer control not synced: no path mixed";
  s = OSDisableInterrupts();
  // Raises the bit without writing the field again: the value set in the step before is still in
  // the block and takes effect now. The engine clears the bits once it has used them.
  v->sync = AX_SYNC_USER_MIXCTRL;
  OSRestoreInterrupts(s);
  EXPECT_EQ(RunFrame().At(100, 0), 10000);
  EXPECT_EQ(v->sync, 0u);
}

// Doubles whatever comes back, so returns are told from dry paths.
void DoubleAux(void* data, void* context) {
  s32** bufs = static_cast<s32**>(data);
  const u32 n = *static_cast<u32*>(context);
  for (u32 b = 0; b < n; ++b)
    for (u32 i = 0; i < AX_FRAME_SAMPLES; ++i) bufs[b][i] *= 2;
}

TEST_F(AxTest, PathsReachTheOutputsOfEachMode) {
  constexpr s16 F = 8192, H = 5792, D = 11585;  // the input, -3 dB of it and of its double
  struct Case {
    u32 mode;
    u32 path;
    bool callback;
    s16 out[4];
  };
  // The S path goes to two outputs at -3 dB each, 8192 * 0.7071 = 5792. In surround mode AUXB_L
  // and AUXB_R feed outputs 2 and 3 directly, while AUXB_S acts as a fourth aux A buffer and is
  // heard through the A callback alone. In stereo mode aux B has no callback here and stays
  // silent.
  const Case cases[] = {
      {AX_MODE_STEREO, AX_MIX_L, false, {F, 0}},
      {AX_MODE_STEREO, AX_MIX_R, false, {0, F}},
      {AX_MODE_STEREO, AX_MIX_S, false, {H, H}},
      {AX_MODE_STEREO, AX_MIX_AUXA_L, false, {0, 0}},  // no callback, no return
      {AX_MODE_STEREO, AX_MIX_AUXA_L, true, {2 * F, 0}},
      {AX_MODE_STEREO, AX_MIX_AUXA_R, true, {0, 2 * F}},
      {AX_MODE_STEREO, AX_MIX_AUXA_S, true, {D, D}},
      {AX_MODE_STEREO, AX_MIX_AUXB_L, true, {0, 0}},
      {AX_MODE_SURROUND, AX_MIX_L, false, {F, 0, 0, 0}},
      {AX_MODE_SURROUND, AX_MIX_R, false, {0, F, 0, 0}},
      {AX_MODE_SURROUND, AX_MIX_S, false, {0, 0, H, H}},
      {AX_MODE_SURROUND, AX_MIX_AUXB_L, false, {0, 0, F, 0}},
      {AX_MODE_SURROUND, AX_MIX_AUXB_R, false, {0, 0, 0, F}},
      {AX_MODE_SURROUND, AX_MIX_AUXA_L, true, {2 * F, 0, 0, 0}},
      {AX_MODE_SURROUND, AX_MIX_AUXA_S, true, {0, 0, 2 * F, 0}},
      {AX_MODE_SURROUND, AX_MIX_AUXB_S, true, {0, 0, 0, 2 * F}},
      {AX_MODE_SURROUND, AX_MIX_AUXB_S, false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " path " << c.path << " callback " << c.callback);
    AXSetMode(c.mode);
    // Static, since the library keeps the pointer passed as context and calls back with it in
    // later frames.
    static u32 buffers;
    buffers = c.mode == AX_MODE_SURROUND ? 4 : 3;
    AXRegisterAuxACallback(c.callback ? DoubleAux : nullptr, &buffers);
    AXVPB* v = AXAcquireVoice(10, nullptr, 0);
    PlayDc(v, F);
    SetMix(v, {{c.path, 0x8000}});
    AxFrame f = RunFrame();
    ASSERT_EQ(f.channels, c.mode == AX_MODE_SURROUND ? 4u : 2u);
    for (u32 ch = 0; ch < f.channels; ++ch) EXPECT_EQ(f.At(50, ch), c.out[ch]) << "channel " << ch;
    AXFreeVoice(v);
  }
}

TEST_F(AxTest, OutputClampsTo16Bits) {
  for (u32 i = 0; i < 3; ++i) {
    AXVPB* v = AXAcquireVoice(10, nullptr, 0);
    PlayDc(v, i == 0 ? -32768 : 30000);
    SetMix(v, {{AX_MIX_L, 0xFFFF}, {AX_MIX_R, 0xFFFF}}, 0xFFFF);
  }
  AxFrame f = RunFrame();
  EXPECT_EQ(f.At(10, 0), 32767);
  AXQuit();
  AXInit();
  AXVPB* v = AXAcquireVoice(10, nullptr, 0);
  PlayDc(v, -32768);
  SetMix(v, {{AX_MIX_L, 0xFFFF}}, 0xFFFF);
  f = RunFrame();
  EXPECT_EQ(f.At(10, 0), -32768);
}

std::vector<u32> g_dropped;
void RecordDrop(AXVPB* v) { g_dropped.push_back(v->userContext); }

TEST_F(AxTest, AFullLibraryDropsTheOldestVoiceOfLowestPriorityBelowTheRequest) {
  struct Case {
    const char* name;
    u32 request;
    s32 dropped;  // userContext of the dropped voice, -1: the request fails
  };
  // Voices 0..63 by acquisition order: priorities 15 (0-9), 10 (10-19),
  // 31 (20-63); userContext is the order.
  const Case cases[] = {
      {"20 drops the oldest priority-10 voice", 20, 10},
      {"11 drops it too", 11, 10},
      {"10 finds nothing below it", 10, -1},
      {"31 takes from the lowest, never a 31", 31, 10},
      {"out of range", 32, -1},
      {"zero", 0, -1},
  };
  // Only voices strictly below the request may go; among them the lowest priority goes first, then
  // the oldest. So 20 and 31 both take voice 10, though the priority-15 voices 0 to 9 are older,
  // and 10 fails as nothing is lower.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AXQuit();
    AXInit();
    g_dropped.clear();
    for (u32 i = 0; i < AX_MAX_VOICES; ++i) {
      const u32 prio = i < 10 ? 15 : i < 20 ? 10 : 31;
      AXVPB* v = AXAcquireVoice(prio, RecordDrop, i);
      ASSERT_NE(v, nullptr);
      AXSetVoiceState(v, AX_PB_STATE_RUN);
    }
    AXVPB* got = AXAcquireVoice(c.request, nullptr, 99);
    if (c.dropped < 0) {
      EXPECT_EQ(got, nullptr);
      EXPECT_TRUE(g_dropped.empty());
      continue;
    }
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(g_dropped, std::vector<u32>{u32(c.dropped)});
    EXPECT_EQ(got->userContext, 99u);
    EXPECT_EQ(got->priority, c.request);
    EXPECT_EQ(got->pb.state, AX_PB_STATE_STOP);
  }
  // Equal priorities: each drop takes the next oldest.
  g_dropped.clear();
  // Relies on the last case above having failed, which leaves all 64 voices in place with 10 to 19
  // at priority 10. The first voice taken here has priority 20 and so is no candidate for the
  // second request.
  AXAcquireVoice(20, nullptr, 100);
  AXAcquireVoice(20, nullptr, 101);
  EXPECT_EQ(g_dropped, (std::vector<u32>{10, 11}));
  // A freed voice is taken before anything is dropped.
  AXQuit();
  AXInit();
  AXVPB* all[AX_MAX_VOICES];
  for (u32 i = 0; i < AX_MAX_VOICES; ++i) all[i] = AXAcquireVoice(5, RecordDrop, i);
  g_dropped.clear();
  AXFreeVoice(all[33]);
  // Request 20 could drop any of the priority-5 voices, so getting block 33 back with no drop
  // shows that a free voice is looked for first.
  EXPECT_EQ(AXAcquireVoice(20, nullptr, 0), all[33]);
  EXPECT_TRUE(g_dropped.empty());
}

TEST_F(AxTest, SilentBeforeInitAndAfterQuit) {
  AXVPB* v = AXAcquireVoice(10, nullptr, 0);
  PlayDc(v, 10000);
  SetMix(v, {{AX_MIX_L, 0x8000}});
  EXPECT_EQ(RunFrame().At(100, 0), 10000);
  AXQuit();
  AxFrame f = RunFrame();
  EXPECT_EQ(f.channels, 2u);
  for (u32 i = 0; i < AX_FRAME_SAMPLES * 2; ++i) ASSERT_EQ(f.s[i], 0);
  AXFreeVoice(v);  // a stale voice after quit is ignored
}

TEST_F(AxTest, VoicesAtTheEdgeOfAuxRamReadZerosBeyondIt) {
  struct Case {
    u16 format;
    u32 cur, end;
  };
  const u32 lastPcm = plat::kAuxRamSize / 2 - 1;
  // PCM16 starts on the last but one word of auxiliary RAM, so two words are heard before the
  // zeros. The first ADPCM case starts 14 nibbles before the end. The ADPCM cases check no values:
  // they pass by getting through four frames.
  const Case cases[] = {
      {AX_PB_FORMAT_PCM16, lastPcm - 1, 0xFFFFFFF0u},
      {AX_PB_FORMAT_ADPCM, plat::kAuxRamSize * 2 - 14, 0xFFFFFFFFu},
      {AX_PB_FORMAT_ADPCM, 0xFFFFFFF0u, 0xFFFFFFFFu},  // wraps past the top of the address space
  };
  plat::put_be16(plat::AuxRamBuffer() + u64(lastPcm) * 2, 0x1234);
  plat::put_be16(plat::AuxRamBuffer() + u64(lastPcm - 1) * 2, 0x1234);
  for (const Case& c : cases) {
    AXVPB* v = AXAcquireVoice(10, nullptr, 0);
    Play(v, c.format, c.cur, c.end, 0, false, c.format == AX_PB_FORMAT_PCM16 ? 1.0f : 4.0f);
    SetMix(v, {{AX_MIX_L, 0x8000}});
    std::vector<s16> out = RunChannel(4, 0);
    if (c.format == AX_PB_FORMAT_PCM16) {
      EXPECT_EQ(out[1], 0x1234);
      EXPECT_EQ(out[2], 0x1234);
      EXPECT_EQ(out[3], 0);
    }
    AXFreeVoice(v);
  }
}

}  // namespace
