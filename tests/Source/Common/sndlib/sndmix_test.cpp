// Speaker gains for each layout and the DSP mix channels' pushes into voices.
#include <gtest/gtest.h>

#include "Source/Common/sndlib/sndlib_local.h"
#include "platform/ax.h"
#include "support/sndlib_harness.h"

namespace {

class SndMix : public ::testing::Test {
 protected:
  void TearDown() override { sndtest::Down(); }
  void Up(u32 channels) {
    sndtest::Options o;
    o.channels = channels;
    ASSERT_TRUE(sndtest::Up(o));
  }
};

TEST_F(SndMix, DirectionsGiveEqualPowerGainsPerLayout) {
  struct Case {
    u32 outputs;
    u16 azimuth;
    f32 g[4];
  };
  const Case cases[] = {
      {2, 16384, {1.0f, 0.0f}},
      {2, 0, {180 / 255.0f, 180 / 255.0f}},
      {2, 32768, {180 / 255.0f, 180 / 255.0f}},
      {2, 49152, {0.0f, 1.0f}},
      {4, 8192, {1.0f, 0.0f, 0.0f, 0.0f}},
      {4, 0, {180 / 255.0f, 0.0f, 0.0f, 180 / 255.0f}},
      {4, 32768, {0.0f, 180 / 255.0f, 180 / 255.0f, 0.0f}},
      {1, 0, {127 / 255.0f}},
      {1, 20000, {127 / 255.0f}},
  };
  u32 up = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.outputs << " outputs, azimuth " << c.azimuth);
    if (up != c.outputs) {
      if (up) sndtest::Down();
      Up(c.outputs);
      up = c.outputs;
    }
    f32 g[6] = {};
    SNDI_aztospkrvol(c.azimuth, g);
    for (u32 k = 0; k < c.outputs; ++k) EXPECT_NEAR(g[k], c.g[k], 1e-6f) << k;
  }
}

TEST_F(SndMix, DefaultDirectionsFollowTheLayout) {
  Up(4);
  EXPECT_EQ(Snd::gFoldDownTarget, 2);
  EXPECT_EQ(Snd::gAzimuthFoldDownLut[2][1][0] * 256, 57344);  // 315 degrees
  EXPECT_EQ(Snd::gAzimuthFoldDownLut[2][1][1] * 256, 8192);   // 45 degrees
  EXPECT_EQ(SNDI_attrazimuth(2, 0), 57344);
  sndtest::Down();
  Up(2);
  EXPECT_EQ(SNDI_attrazimuth(2, 0), 49152);
  EXPECT_EQ(SNDI_attrazimuth(2, 1), 16384);
  EXPECT_EQ(SNDI_pantoazimuth(200), 16383);
}

TEST_F(SndMix, VolumeIsImmediateAndPanRampsOverTwoFrames) {
  Up(2);
  SNDSYS_entercritical();
  AXVPB* v = AXAcquireVoice(5, nullptr, 0);
  ASSERT_NE(v, nullptr);
  const f32 front[6] = {0.5f, 0.5f};
  SNDDRV_DSPMixerInitChannel(v, 0, 20000, 1000, 0, front, 0, false);
  EXPECT_EQ(v->pb.ve.currentVolume, 20000);
  EXPECT_EQ(v->pb.mix.level[AX_MIX_R], 16383);
  EXPECT_EQ(v->pb.mix.level[AX_MIX_AUXA_L], 1000);
  SNDDRV_DSPMixerSetVol(v, 9000);
  const f32 right[6] = {1.0f, 0.0f};
  SNDDRV_DSPMixerSetPan(v, right, 16384, false);
  SNDDRV_DSPMixerUpdate();
  EXPECT_EQ(v->pb.ve.currentVolume, 9000);
  EXPECT_EQ(v->pb.ve.currentDelta, 0);
  EXPECT_EQ(v->pb.mix.level[AX_MIX_R], 16383);
  EXPECT_EQ(v->pb.mix.delta[AX_MIX_R], (32767 - 16383) / 320);
  EXPECT_EQ(v->pb.mix.delta[AX_MIX_L], -16383 / 320);
  EXPECT_TRUE(v->pb.mixerCtrl & AX_MIXCTRL_RAMP(AX_MIX_R));
  EXPECT_TRUE(v->sync & AX_SYNC_USER_MIX);
  SNDDRV_DSPMixerUpdate();  // settled: targets are current, no new write
  EXPECT_EQ(sndmix[v->index].cur[AX_MIX_R], 32767);
  SNDDRV_DSPMixerReleaseChannel(v);
  AXFreeVoice(v);
  SNDSYS_leavecritical();
}

TEST_F(SndMix, QuadOutputTakesTheSurroundBalances) {
  Up(4);
  SNDSYS_entercritical();
  AXVPB* v = AXAcquireVoice(5, nullptr, 0);
  const f32 none[6] = {};
  SNDDRV_DSPMixerInitChannel(v, 0, 30000, 0, 0, none, 32768, false);
  EXPECT_EQ(v->pb.mix.level[AX_MIX_L], 0);
  EXPECT_EQ(v->pb.mix.level[AX_MIX_R], 0);
  EXPECT_EQ(v->pb.mix.level[AX_MIX_AUXB_L], 23170);
  EXPECT_EQ(v->pb.mix.level[AX_MIX_AUXB_R], 23170);
  EXPECT_TRUE(v->pb.mixerCtrl & AX_MIXCTRL_SURROUND);
  SNDDRV_DSPMixerSetPan(v, none, 0, true);  // pan-muted: nothing on all four
  SNDDRV_DSPMixerSetAuxBus(v, 5000, 1);
  SNDDRV_DSPMixerUpdate();
  SNDDRV_DSPMixerUpdate();
  const SndMixChannel& m = sndmix[v->index];
  for (u32 p : {AX_MIX_L, AX_MIX_R, AX_MIX_AUXB_L, AX_MIX_AUXB_R}) EXPECT_EQ(m.cur[p], 0) << p;
  for (u32 p : {AX_MIX_AUXA_L, AX_MIX_AUXA_R, AX_MIX_AUXA_S, AX_MIX_AUXB_S}) EXPECT_EQ(m.cur[p], 5000) << p;
  SNDDRV_DSPMixerReleaseChannel(v);
  AXFreeVoice(v);
  SNDSYS_leavecritical();
}

TEST_F(SndMix, MonoOutputPutsEverySoundInFront) {
  Up(1);
  sndtest::Sample s = sndtest::MakeSample({std::vector<s16>(3200, 1000)}, SND_REP_PCM16, 32000, 0);
  const s32 h = sndtest::Play(s.Header(), sndtest::DefaultOpts());
  ASSERT_GE(h, 0);
  SNDSYS_entercritical();
  SND3dpos(h, 16384, 0);
  EXPECT_EQ(SNDSYS_chanpub(h & 0xFF)->azimuth, 0);
  EXPECT_FLOAT_EQ(snddrv.slots[h & 0xFF].gains[0], 0.7071068f);
  EXPECT_FLOAT_EQ(snddrv.slots[h & 0xFF].gains[1], 0.7071068f);
  SNDSYS_leavecritical();
}

}  // namespace
