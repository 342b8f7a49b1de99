// Packet player on DSP voices, its callbacks, and the transfer slots.
#include <gtest/gtest.h>

#include <vector>

#include "Source/Common/sndlib/sndlib_local.h"
#include "platform/ax.h"
#include "platform/ar.h"
#include "support/sndlib_harness.h"

namespace {

struct Producer {
  std::vector<const void*> released;
  u64 frames = 0;
  u32 framecalls = 0;
};
void OnRelease(const void* samples, void* user) { static_cast<Producer*>(user)->released.push_back(samples); }
void OnFrames(s32, u32 frames, void* user) {
  static_cast<Producer*>(user)->frames += frames;
  ++static_cast<Producer*>(user)->framecalls;
}

alignas(32) u8 g_mem[2][64 * 1024];

class SndPkt : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sndtest::Up()); }
  void TearDown() override { sndtest::Down(); }
  s32 Create(s32 slots, Producer* p, int mem = 0) {
    SNDSYS_entercritical();
    const s32 r = SNDPKTPLAY_create(OnRelease, OnFrames, p, g_mem[mem], SNDPKTPLAY_overhead(slots));
    SNDSYS_leavecritical();
    return r;
  }
  static SNDPACKET Packet(u8 channels, u32 frames, const void* a, const void* b = nullptr) {
    SNDPACKET k{};
    k.ssf = {32000, channels, SND_REP_PCM16};
    k.framesword = frames << 1;
    k.psamples[0] = a;
    k.psamples[1] = b;
    return k;
  }
  static s32 Start(s32 player, u8 channels, u8 rep = SND_REP_PCM16) {
    SNDSAMPLEFORMAT f{32000, channels, rep};
    SNDSAMPLEATTR a;
    SND_attrsetdef(&a);
    SNDPLAYOPTS o = sndtest::DefaultOpts();
    SNDSYS_entercritical();
    const s32 h = SNDPKTPLAY_start(player, &f, &a, &o);
    SNDSYS_leavecritical();
    return h;
  }
};

TEST_F(SndPkt, AnEightSlotRingTakesSevenPackets) {
  Producer prod;
  const s32 p = Create(8, &prod);
  ASSERT_EQ(p, 0);
  ASSERT_GE(Start(p, 1), 0);
  static s16 data[256];
  SNDSYS_entercritical();
  EXPECT_EQ(SNDPKTPLAY_submitspace(p), 7);
  for (u32 i = 0; i < 7; ++i) {
    const SNDPACKET k = Packet(1, 100, data);
    EXPECT_EQ(SNDPKTPLAY_submit(p, &k), s32(i));
  }
  const SNDPACKET k = Packet(1, 100, data);
  EXPECT_EQ(SNDPKTPLAY_submit(p, &k), SND_ERR_QUEUEFULL);
  EXPECT_EQ(SNDPKTPLAY_submitspace(p), 0);
  EXPECT_EQ(SNDPKTPLAY_framesoutstanding(p), 700);
  EXPECT_EQ(SNDPKTPLAY_purge(p), SND_ERR_NOTONCONSOLE);
  SNDSYS_leavecritical();
}

TEST_F(SndPkt, ReleaseComesAfterBothChannelsTookThePacket) {
  Producer prod;
  const s32 p = Create(8, &prod);
  ASSERT_GE(Start(p, 2), 0);
  static s16 l[2][64], r[2][64];
  SNDSYS_entercritical();
  for (int i = 0; i < 2; ++i) {
    const SNDPACKET k = Packet(2, 64, l[i], r[i]);
    SNDPKTPLAY_submit(p, &k);
  }
  u32 frames, cont;
  EXPECT_EQ(SNDPKTPLAYI_get(p, 0, &frames, &cont), l[0]);
  EXPECT_EQ(frames, 64u);
  EXPECT_EQ(SNDPKTPLAYI_get(p, 0, &frames, &cont), l[1]);  // channel 1 has taken nothing
  SNDPKTPLAYI_flushcallbackdata();
  EXPECT_TRUE(prod.released.empty());
  EXPECT_EQ(SNDPKTPLAYI_get(p, 1, &frames, &cont), r[0]);
  EXPECT_EQ(SNDPKTPLAY_framesoutstanding(p), 128);
  EXPECT_EQ(SNDPKTPLAYI_get(p, 1, &frames, &cont), r[1]);  // the first is released at this get
  SNDPKTPLAYI_flushcallbackdata();
  ASSERT_EQ(prod.released.size(), 1u);
  EXPECT_EQ(prod.released[0], l[0]);
  EXPECT_EQ(SNDPKTPLAYI_get(p, 1, &frames, &cont), nullptr);
  EXPECT_EQ(SNDPKTPLAYI_voicetopackethandle(0), p);  // the stream's master voice
  EXPECT_EQ(SNDPKTPLAYI_gethighchannel(0, 2), 1);
  SNDPKTPLAYI_freeframes(p, 0, 64);  // only the reporting channel counts
  SNDPKTPLAYI_freeframes(p, 1, 64);
  SNDPKTPLAYI_freeframes(p, 1, 64);
  EXPECT_EQ(SNDPKTPLAY_framesoutstanding(p), 0);
  SNDSYS_leavecritical();
}

TEST_F(SndPkt, ADryPlayerPlaysSilenceAndReportsNoFrames) {
  Producer prod;
  const s32 p = Create(8, &prod);
  const s32 h = Start(p, 1);
  ASSERT_GE(h, 0);
  sndtest::RunFrames(40);
  SNDSYS_entercritical();
  EXPECT_EQ(SNDover(h), 0);
  EXPECT_EQ(prod.frames, 0u);
  EXPECT_EQ(prod.framecalls, 0u);  // nothing played: no empty reports either
  AXVPB* v = SNDDRV_axvoice(h & 0xFF);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->pb.state, AX_PB_STATE_RUN);
  SNDSYS_leavecritical();
}

TEST_F(SndPkt, AStreamPlaysThroughTheRingAndReportsItsFrames) {
  Producer prod;
  const s32 p = Create(8, &prod);
  const s32 h = Start(p, 1);
  ASSERT_GE(h, 0);
  static u8 data[4][1000 * 2];
  for (auto& d : data)
    for (int i = 0; i < 2000; i += 2) d[i] = 0x10;  // big-endian 4096
  SNDSYS_entercritical();
  for (auto& d : data) {
    const SNDPACKET k = Packet(1, 1000, d);
    ASSERT_GE(SNDPKTPLAY_submit(p, &k), 0);
  }
  SNDSYS_leavecritical();
  sndtest::RunFrames(80);  // 400 ms: all 4,000 frames played
  SNDSYS_entercritical();
  EXPECT_EQ(prod.frames, 4000u);
  EXPECT_EQ(prod.released.size(), 4u);  // the last at the refill that found nothing more
  EXPECT_EQ(SNDPKTPLAY_framesoutstanding(p), 0);
  SNDPKTPLAY_stop(p);
  EXPECT_EQ(SNDover(h), 1);
  SNDPKTPLAY_destroy(p);
  SNDSYS_leavecritical();
}

TEST_F(SndPkt, StartingAPlayingPlayerStopsItsOldSoundFirst) {
  Producer prod;
  const s32 p = Create(8, &prod);
  const s32 first = Start(p, 2);
  ASSERT_GE(first, 0);
  const s32 second = Start(p, 2);
  ASSERT_GE(second, 0);
  SNDSYS_entercritical();
  EXPECT_EQ(SNDover(first), 1);
  EXPECT_EQ(SNDover(second), 0);
  s32 live = 0;
  for (s32 v = 0; v < SNDSYS_totalvoices(); ++v) live += SNDSYS_chanpub(v)->state != 0 ? 1 : 0;
  EXPECT_EQ(live, 2);  // the new sound's two voices only
  SNDPKTPLAY_stop(p);
  for (s32 v = 0; v < SNDSYS_totalvoices(); ++v) EXPECT_EQ(SNDSYS_chanpub(v)->state, 0) << v;
  SNDSYS_leavecritical();
}

TEST_F(SndPkt, AHalfWhoseTransferIsRefusedIsNotReportedPlayed) {
  Producer prod;
  const s32 p = Create(8, &prod);
  ASSERT_GE(Start(p, 1), 0);
  static u8 data[4][1000 * 2];
  SNDSYS_entercritical();
  for (auto& d : data) {
    const SNDPACKET k = Packet(1, 1000, d);
    ASSERT_GE(SNDPKTPLAY_submit(p, &k), 0);
  }
  SNDSYS_leavecritical();
  sndtest::RunFrames(4);  // under way, nothing played yet
  static u8 src[64];
  ARQSetHold(true);
  SNDSYS_entercritical();
  const u64 before = prod.frames;
  const u32 at = SNDPLATFORM_memalloc(Snd::kDeviceDsp, 64);
  std::vector<s32> ids;
  for (;;) {  // every transfer slot busy: the ring's refills are refused
    const s32 id = SNDPLATFORM_download(Snd::kDeviceDsp, src, at, 64);
    if (id < 0) {
      EXPECT_EQ(SNDPLATFORM_downloadcomplete(id), id);  // refused is neither done nor pending
      break;
    }
    ids.push_back(id);
  }
  SNDSYS_leavecritical();
  sndtest::RunFrames(80);  // 400 ms: every packet taken, none of it reached the ring
  SNDSYS_entercritical();
  EXPECT_LE(prod.frames - before, 768u);  // at most the half posted before the slots ran out
  EXPECT_EQ(SNDPKTPLAY_framesoutstanding(p), 0);  // the refused frames left flight unreported
  SNDSYS_leavecritical();
  ARQSetHold(false);
  for (s32 id : ids)
    while (SNDPLATFORM_downloadcomplete(id) == 0) OSYieldThread();
  EXPECT_EQ(ARQPending(), 0u);
}

TEST_F(SndPkt, OnlySixteenBitPcmPlaysOnTheDspRing) {
  Producer prod;
  const s32 p = Create(8, &prod);
  EXPECT_EQ(Start(p, 1, SND_REP_DSPADPCM), SND_ERR_NOTPOSSIBLE);
  SNDSYS_entercritical();
  for (s32 v = 0; v < SNDSYS_totalvoices(); ++v) EXPECT_EQ(SNDSYS_chanpub(v)->state, 0) << v;
  SNDSYS_leavecritical();
}

TEST_F(SndPkt, AFullCallbackQueueIsDeliveredNotOverrun) {
  Producer prod;
  const s32 p = Create(8, &prod);
  ASSERT_GE(Start(p, 1), 0);
  static s16 d[16];
  SNDSYS_entercritical();
  const SNDPACKET k = Packet(1, 200 * 16, d);
  SNDPKTPLAY_submit(p, &k);
  u32 f, c;
  SNDPKTPLAYI_get(p, 0, &f, &c);
  for (int i = 0; i < 200; ++i) SNDPKTPLAYI_freeframes(p, 0, 16);  // more than the 96 entries
  EXPECT_EQ(prod.framecalls, 192u);  // delivered twice when full
  SNDPKTPLAY_stop(p);  // delivers the rest before the sound ends
  EXPECT_EQ(prod.framecalls, 200u);
  EXPECT_EQ(prod.frames, 3200u);
  SNDSYS_leavecritical();
}

TEST_F(SndPkt, PlayerIndexesRunOut) {
  Producer prod;
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  static u8 mem[9][SND_MAXCHANNELS * 1700 + 2048];
  SNDSYS_entercritical();
  for (s32 i = 0; i < o.maxpacketchannels; ++i)
    EXPECT_EQ(SNDPKTPLAY_create(OnRelease, OnFrames, &prod, mem[i], SNDPKTPLAY_overhead(4)), i);
  EXPECT_EQ(SNDPKTPLAY_create(OnRelease, OnFrames, &prod, mem[8], SNDPKTPLAY_overhead(4)), SND_ERR_NOVOICE);
  for (s32 i = 0; i < o.maxpacketchannels; ++i) SNDPKTPLAY_destroy(i);
  SNDSYS_leavecritical();
}

TEST_F(SndPkt, TransfersAreWatchedAndRefusedWhenEverySlotIsBusy) {
  static u8 src[64];
  ARQSetHold(true);
  SNDSYS_entercritical();
  const u32 at = SNDPLATFORM_memalloc(Snd::kDeviceDsp, 64);
  std::vector<s32> ids;
  for (int i = 0; i < 64; ++i) ids.push_back(SNDPLATFORM_download(Snd::kDeviceDsp, src, at, 64));
  for (s32 id : ids) EXPECT_GE(id, 0);
  EXPECT_EQ(SNDPLATFORM_download(Snd::kDeviceDsp, src, at, 64), SND_ERR_NOVOICE);
  const u32 t = sndgs.tick;
  sndgs.tick = t + 100;  // 1 s: still pending
  EXPECT_EQ(SNDPLATFORM_downloadcomplete(ids[0]), 0);
  EXPECT_EQ(snddrv.xfer[0].posted, t);
  sndgs.tick = t + 300;  // 3 s: posted again
  EXPECT_EQ(SNDPLATFORM_downloadcomplete(ids[0]), 0);
  EXPECT_EQ(snddrv.xfer[0].posted, t + 300);
  SNDSYS_leavecritical();
  ARQSetHold(false);
  for (s32 id : ids)
    while (!SNDPLATFORM_downloadcomplete(id)) OSYieldThread();
  EXPECT_EQ(SNDPLATFORM_downloadcomplete(ids[5]), 1);
  EXPECT_EQ(ARQPending(), 0u);
}

}  // namespace
