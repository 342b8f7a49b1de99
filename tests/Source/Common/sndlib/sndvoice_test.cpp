// Voices: allocation and stealing, handles, AX priorities, drops, ends and
// the public controls.
#include <gtest/gtest.h>

#include "Source/Common/sndlib/sndlib_local.h"
#include "platform/ax.h"
#include "sndgen/sndgen.h"
#include "support/sndlib_harness.h"

namespace {

using sndgen::Wave;

// Gives the tests two looping sounds, one mono and one stereo, and a one-shot. Start is called by
// the test itself, because the number of voices and the stealing rule are fixed at start-up. Play
// returns a handle whose low byte is the voice number. Tests that look into voice records do so
// under the library's lock, since the audio thread changes them too.
class SndVoice : public ::testing::Test {
 protected:
  void Start(sndtest::Options o = {}) {
    ASSERT_TRUE(sndtest::Up(o));
    loop_ = sndtest::MakeSample({sndgen::Tone(Wave::Sine, 440, 32000, 3200, 0.5, 1)}, SND_REP_PCM16, 32000, 0);
    shot_ = sndtest::MakeSample({sndgen::Tone(Wave::Saw, 300, 32000, 800, 0.5, 2)}, SND_REP_DSPADPCM, 32000);
    stereo_ = sndtest::MakeSample({sndgen::Tone(Wave::Sine, 200, 32000, 1600, 0.5, 3),
                                   sndgen::Tone(Wave::Sine, 300, 32000, 1600, 0.5, 4)},
                                  SND_REP_PCM16, 32000, 0);
  }
  void TearDown() override { sndtest::Down(); }
  // Plays a copy of the sample's header with another priority. A channels value of 0 keeps the
  // sample's own count.
  s32 Play(const sndtest::Sample& s, u8 priority, s32 channels = 0) {
    SNDIPATCHHEADER h = s.Header();
    h.priority = priority;
    if (channels) h.channels = s8(channels);
    return sndtest::Play(h, sndtest::DefaultOpts());
  }
  sndtest::Sample loop_, shot_, stereo_;
};

// Fills six DSP voices at priority 50 and asks for one more. With stealing among equals the oldest
// sound gives up its voice; without it the request fails.
TEST_F(SndVoice, EqualPriorityStealsTheOldestOnlyWhenAllowed) {
  for (u8 equal : {1, 0}) {
    SCOPED_TRACE(int(equal));
    sndtest::Options o;
    o.dspvoices = 6;
    o.stealequal = equal;
    Start(o);
    s32 h[6];
    for (s32 i = 0; i < 6; ++i) {
      h[i] = Play(loop_, 50);
      ASSERT_GE(h[i], 0);
      // Two frames make one 100 Hz tick, so the sounds differ in age and the oldest is well
      // defined.
      sndtest::RunFrames(2);  // ages differ by a tick
    }
    const s32 n = Play(loop_, 50);
    if (equal) {
      ASSERT_GE(n, 0);
      // The voice number is reused but the handle is new, which is how the old handle is known to
      // be dead.
      EXPECT_EQ(n & 0xFF, h[0] & 0xFF);
      SNDSYS_entercritical();
      EXPECT_EQ(SNDVOICEI_get(h[0]), SND_ERR_DEAD);  // the reused voice killed the old handle
      EXPECT_EQ(SNDstop(h[0]), SND_ERR_DEAD);
      // SNDover gives 1 for a dead handle, where SNDstop gives an error.
      EXPECT_EQ(SNDover(h[0]), 1);
      EXPECT_EQ(SNDover(n), 0);
      EXPECT_EQ(SNDVOICEI_get(h[1]), h[1] & 0xFF);
      SNDSYS_leavecritical();
    } else {
      EXPECT_EQ(n, SND_ERR_NOVOICE);
      EXPECT_GE(Play(loop_, 51), 0);  // a higher priority still steals
    }
    // The next pass starts the library again with the other setting.
    sndtest::Down();
  }
}

// Two sounds at 101 take both voices, and even the highest priority, 127, cannot push them out.
TEST_F(SndVoice, PriorityAboveOneHundredIsNeverStolen) {
  sndtest::Options o;
  o.dspvoices = 2;
  Start(o);
  ASSERT_GE(Play(loop_, 101), 0);
  ASSERT_GE(Play(loop_, 101), 0);
  EXPECT_EQ(Play(loop_, 127), SND_ERR_NOVOICE);
}

TEST_F(SndVoice, AFourChannelSoundTakesSortedVoicesAndStopsWhole) {
  Start();
  const s32 a = Play(loop_, 10);
  const s32 b = Play(loop_, 10);
  ASSERT_GE(b, 0);
  // Stopping the first sound leaves a gap below b, so the four voices cannot simply be a run of
  // neighbours.
  SNDSYS_entercritical();
  SNDstop(a);
  SNDSYS_leavecritical();
  sndtest::Sample quad = sndtest::MakeSample({sndgen::Tone(Wave::Sine, 200, 32000, 900, 0.3, 1),
                                              sndgen::Tone(Wave::Sine, 250, 32000, 900, 0.3, 2),
                                              sndgen::Tone(Wave::Sine, 300, 32000, 900, 0.3, 3),
                                              sndgen::Tone(Wave::Sine, 350, 32000, 900, 0.3, 4)},
                                             SND_REP_PCM16, 32000, 0);
  const s32 h = Play(quad, 10);
  ASSERT_GE(h, 0);
  SNDSYS_entercritical();
  const CHANPUB& m = *SNDSYS_chanpub(h & 0xFF);
  s32 last = -1;
  for (int k = 0; k < 4; ++k) {
    // The list must rise, which makes the first voice the lowest; the handle names that one.
    EXPECT_GT(m.voices[k], last);
    last = m.voices[k];
    EXPECT_NE(SNDDRV_axvoice(m.voices[k]), nullptr);
  }
  EXPECT_EQ(h & 0xFF, m.voices[0]);
  // m refers to the live record, so the voice list is copied before the stop changes it.
  const CHANPUB copy = m;
  EXPECT_EQ(SNDstop(h), h & 0xFF);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(SNDSYS_chanpub(copy.voices[k])->state, 0);
    EXPECT_EQ(SNDDRV_axvoice(copy.voices[k]), nullptr);
  }
  SNDSYS_leavecritical();
}

// The mapping does not rise steadily: 45 and 93 give a third of their value, 15 and 31, but 100
// gives 30 and 101 gives 31. Priority 0 becomes 1, not 0.
TEST_F(SndVoice, VoicePrioritiesMapToTheVoiceLibrarysRange) {
  Start();
  struct Case {
    u8 priority;
    u32 ax;
  };
  for (const Case& c : {Case{101, 31}, Case{100, 30}, Case{93, 31}, Case{0, 1}, Case{127, 30}, Case{45, 15}}) {
    const s32 h = Play(loop_, c.priority);
    ASSERT_GE(h, 0);
    SNDSYS_entercritical();
    EXPECT_EQ(SNDDRV_axvoice(h & 0xFF)->priority, c.ax) << int(c.priority);
    // Frees the voice so that the cases do not compete with each other.
    SNDstop(h);
    SNDSYS_leavecritical();
  }
}

// Takes voices straight from the voice library until it drops both halves of a stereo sound, as
// other users of the hardware could. The sound must then count as over and release its slots.
TEST_F(SndVoice, ADroppedStereoVoiceKillsTheSound) {
  Start();
  const s32 h = Play(stereo_, 3);  // AX priority 1
  ASSERT_GE(h, 0);
  SNDSYS_entercritical();
  // Copied now, because the voice numbers are needed after the sound has died.
  const CHANPUB m = *SNDSYS_chanpub(h & 0xFF);
  std::vector<AXVPB*> mine;
  // Priority 2 is just above the sound's 1, so once the free voices are gone the library takes the
  // sound's.
  while (AXVPB* v = AXAcquireVoice(2, nullptr, 0)) {
    mine.push_back(v);
    if (mine.size() == AX_MAX_VOICES) break;
  }
  // The voice library took the lowest voices, ours, for its later requests.
  EXPECT_EQ(mine.size(), AX_MAX_VOICES - 0u);
  EXPECT_EQ(SNDover(h), 1);
  for (AXVPB* v : mine) AXFreeVoice(v);
  SNDSYS_leavecritical();
  // Gives the audio thread time to serve the dropped voices; after that none may be left on the
  // free list.
  sndtest::RunFrames(2);
  SNDSYS_entercritical();
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(SNDSYS_chanpub(m.voices[k])->state, 0);
    EXPECT_EQ(SNDDRV_axvoice(m.voices[k]), nullptr);
    EXPECT_EQ(snddrv.slots[m.voices[k]].freenext, 0);
  }
  EXPECT_EQ(snddrv.freecount, 0);
  SNDSYS_leavecritical();
}

// The one-shot lasts 25 ms, five frames. After four it still plays, and after fourteen its voice
// must have been given back.
TEST_F(SndVoice, AOneShotEndsAtTheNextServeAndALoopPlaysOn) {
  Start();
  const s32 shot = Play(shot_, 20);  // 800 frames: 25 ms
  const s32 loop = Play(loop_, 20);
  ASSERT_GE(shot, 0);
  ASSERT_GE(loop, 0);
  sndtest::RunFrames(4);
  SNDSYS_entercritical();
  EXPECT_EQ(SNDover(shot), 0);
  SNDSYS_leavecritical();
  sndtest::RunFrames(10);
  SNDSYS_entercritical();
  EXPECT_EQ(SNDover(shot), 1);
  EXPECT_EQ(SNDover(loop), 0);
  EXPECT_EQ(SNDDRV_axvoice(shot & 0xFF), nullptr);
  SNDSYS_leavecritical();
  // Another 500 ms is five times round the loop of 3,200 frames, 100 ms each.
  sndtest::RunFrames(100);
  SNDSYS_entercritical();
  EXPECT_EQ(SNDover(loop), 0);
  EXPECT_GE(SNDPLATFORM_getcurframe(loop & 0xFF), 0);
  SNDSYS_leavecritical();
}

TEST_F(SndVoice, ControlsApplyToLiveSoundsAndRefuseDeadOnes) {
  Start();
  const s32 st = Play(stereo_, 20);
  const s32 mono = Play(loop_, 20);
  ASSERT_GE(st, 0);
  SNDSYS_entercritical();
  const CHANPUB& sm = *SNDSYS_chanpub(st & 0xFF);
  const u16 az0 = SNDSYS_chanpub(sm.voices[0])->azimuth, az1 = SNDSYS_chanpub(sm.voices[1])->azimuth;
  // 65,536 units make a circle, so 192 * 256 is 270 degrees and 64 * 256 is 90.
  EXPECT_EQ(az0, 192 * 256);  // stereo sample on stereo output: 270 and 90 degrees
  EXPECT_EQ(az1, 64 * 256);
  SND3dpos(st, 1000, 0);  // a stereo sound keeps its directions
  EXPECT_EQ(SNDSYS_chanpub(sm.voices[0])->azimuth, az0);
  SND3dpos(mono, 16384, 20000);
  EXPECT_EQ(SNDSYS_chanpub(mono & 0xFF)->azimuth, 16384);
  // Elevation is capped at 16,383, just under 90 degrees.
  EXPECT_EQ(SNDSYS_chanpub(mono & 0xFF)->elevation, 16383);
  EXPECT_EQ(SNDCTRL_timemult(st, 2000), 0);
  // 2,000 is raised to 4,096 and 9,000 lowered to 8,192, and the call still returns 0.
  EXPECT_EQ(sm.timemult, 4096);
  SNDCTRL_timemult(st, 9000);
  EXPECT_EQ(sm.timemult, 8192);
  // This control also returns 0 for a handle that does not exist, unlike those checked at the end.
  EXPECT_EQ(SNDCTRL_timemult(-5, 5000), 0);
  SNDvol(mono, 64);
  EXPECT_EQ(SNDCTRL_getprogvol(mono), 64);
  SNDpitchmult(mono, 8192);
  EXPECT_EQ(SNDSYS_chanpub(mono & 0xFF)->pitch, 8192);
  // 8,192 is twice the normal 4,096. The hardware ratio has 16 fraction bits, so dividing by
  // 65,536 gives 2.0.
  EXPECT_FLOAT_EQ(SNDDRV_axvoice(mono & 0xFF)->pb.ratio / 65536.0f, 2.0f);
  // The master volume acts at once on sounds already playing, and goes back to full before the
  // other checks.
  SNDmastervol(0);
  EXPECT_EQ(SNDSYS_chanpub(mono & 0xFF)->volume, 0.0f);
  SNDmastervol(127);
  SNDstop(mono);
  for (s32 r : {SNDvol(mono, 1), SNDpitchmult(mono, 1), SNDpitchbend(mono, 3), SND3dpos(mono, 0, 0),
                SNDCTRL_getprogvol(mono), SNDstop(-1)})
    EXPECT_EQ(r, SND_ERR_DEAD);
  SNDSYS_leavecritical();
}

TEST_F(SndVoice, EnvelopesAndFadesStepAtOneHundredHertz) {
  Start();
  // Static, so the points stay valid for as long as the voice can refer to them.
  static const SNDENVPOINT env[2] = {{4, 127}, {-1, 64}};
  SNDIPATCHHEADER h = loop_.Header();
  h.envelope = env;
  h.envpoints = 2;
  h.envstartlevel = 0;
  const s32 snd = sndtest::Play(h, sndtest::DefaultOpts());
  ASSERT_GE(snd, 0);
  SNDSYS_entercritical();  // the audio thread waits: the server is ours to step
  CHANPUB& c = *SNDSYS_chanpub(snd & 0xFF);
  EXPECT_EQ(c.envlevel, 0);
  EXPECT_EQ(c.volume, 0.0f);
  // Levels have 16 fraction bits. From 0 to 127 in four ticks is 8,323,072 / 4 = 2,080,768 a tick,
  // with no remainder, so the fourth tick lands exactly on 127.
  const s32 delta = (127 << 16) / 4;
  for (int i = 1; i <= 3; ++i) {
    SNDSYSI_100hzserver();
    EXPECT_EQ(c.envlevel, delta * i);
  }
  SNDSYSI_100hzserver();
  EXPECT_EQ(c.envindex, 1);
  EXPECT_EQ(c.envremaining, 2147483647);  // held for ever
  // The volume is a product of two levels of up to 127 over 127 squared, 16,129, so 127 and 127
  // give 1.0.
  EXPECT_FLOAT_EQ(c.volume, 127.0f * ((delta * 4) >> 16) / 16129.0f);
  // Sets the fade by hand: from 1.0 it goes to 0.75 and then 0.5, where the rate returns to 0 and
  // the fade ends.
  c.faderate = -0.25f;
  c.fadetarget = 0.5f;
  SNDSYSI_100hzserver();
  EXPECT_FLOAT_EQ(c.fadelevel, 0.75f);
  SNDSYSI_100hzserver();
  EXPECT_FLOAT_EQ(c.fadelevel, 0.5f);
  EXPECT_EQ(c.faderate, 0.0f);
  EXPECT_EQ(SNDCTRL_getprogvol(snd), 64);  // 63.5 rounds away from zero
  SNDSYS_leavecritical();
}

// The first point lasts one tick and the second none, so the first server call must reach 127 and
// drop to 32 in the same tick.
TEST_F(SndVoice, AZeroDurationEnvelopePointJumpsToItsLevel) {
  Start();
  static const SNDENVPOINT env[3] = {{1, 127}, {0, 32}, {-1, 32}};
  SNDIPATCHHEADER h = loop_.Header();
  h.envelope = env;
  h.envpoints = 3;
  h.envstartlevel = 127;
  const s32 snd = sndtest::Play(h, sndtest::DefaultOpts());
  ASSERT_GE(snd, 0);
  SNDSYS_entercritical();
  CHANPUB& c = *SNDSYS_chanpub(snd & 0xFF);
  SNDSYSI_100hzserver();
  EXPECT_EQ(c.envindex, 1);
  EXPECT_EQ(c.envlevel, 32 << 16);
  EXPECT_FLOAT_EQ(c.volume, 127.0f * 32 / 16129.0f);
  SNDSYSI_100hzserver();
  EXPECT_EQ(c.envindex, 2);
  EXPECT_EQ(c.envlevel, 32 << 16);  // and held there
  SNDSYS_leavecritical();
}

// Reserves one voice by hand and then starts headers that claim other channel counts. The count
// must be checked before the voice list is used, as the list has only as many entries as were
// reserved.
TEST_F(SndVoice, ATimbreHeaderIsRefusedWhenItsChannelsDoNotFitTheVoices) {
  Start();
  SNDIPATCHHEADER h = loop_.Header();
  SNDSYS_entercritical();
  s32 device = 0, first = 0, end = 0, handle = 0;
  const u16 mode = SNDI_validrendermode(&device, h.rendermode);
  // A mode of 0 means that the header's render mode cannot be played.
  ASSERT_NE(mode, 0);
  SNDPLATFORM_getvoicerange(mode, &first, &end);
  // Done without SNDplay's steps, so the number of voices can differ from the header's channel
  // count.
  const s32 master = SNDVOICEI_alloc(1, 50, &handle, first, end);
  ASSERT_GE(master, 0);
  CHANPUB& m = *SNDSYS_chanpub(master);
  m.rendermode = mode;
  struct Case {
    s32 channels, error;
  };
  // Outside 1..6, or more channels than voices reserved (no voice list entry).
  for (const Case& c : {Case{0, SND_ERR_NOTPOSSIBLE}, Case{-1, SND_ERR_NOTPOSSIBLE}, Case{7, SND_ERR_NOTPOSSIBLE},
                        Case{-128, SND_ERR_NOTPOSSIBLE}, Case{2, SND_ERR_NOVOICE}, Case{6, SND_ERR_NOVOICE}}) {
    h.channels = s8(c.channels);
    EXPECT_EQ(SNDPLATFORM_playtimbre(&h, nullptr, master, 0, 0, 0), c.error) << c.channels;
    // A refused header must leave no hardware voice behind; the same master is used for the next
    // case and for the valid header at the end.
    EXPECT_EQ(SNDDRV_axvoice(master), nullptr) << c.channels;
  }
  h.channels = 1;
  EXPECT_EQ(SNDPLATFORM_playtimbre(&h, nullptr, master, 0, 0, 0), 0);
  EXPECT_NE(SNDDRV_axvoice(master), nullptr);
  SNDstop(handle);
  SNDSYS_leavecritical();
}

}  // namespace
