// Sound streams: requests back to back, format changes, holding, status,
// faders and directions, and damaged chunks.
#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Source/NGC/sndlib/snddrvmix.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "Source/Common/sndlib/sndstrm.h"
#include "platform/memmap.h"
#include "cli/cli.h"
#include "resfile/resfile.h"
#include "sndstream/sndstream.h"
#include "support/engine_state.h"
#include "support/sndlib_harness.h"

namespace {

// Computes n samples of a sine, each rounded to the nearest s16. The product is a double before it
// meets i and rate, so no integer division cuts the phase; at 440 Hz and 32,000 a period is about
// 72.7 samples. An amp above 32767 would not fit the sample.
std::vector<s16> Tone(u32 n, f64 freq, u32 rate, f64 amp = 8000) {
  std::vector<s16> v(n);
  for (u32 i = 0; i < n; ++i) v[i] = s16(std::lround(amp * std::sin(2 * M_PI * freq * i / rate)));
  return v;
}

// Holds one stream, its memory and its play options for each test. SetUp starts the library but
// creates no stream: a test calls Create first, queues data, then moves time on with Run. TearDown
// destroys the stream while the library is still up.
class SndStrm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sndtest::Up());
    // The 4 and 16 must match those Create passes, since the overhead is worked out from them; the
    // 48 KiB on top are for the stream's data.
    size = SNDSTRM_overhead(4, 16) + 48 * 1024;
    // Queued chunks carry 32-bit addresses: the memory lies in the console map.
    plat::MemMapInit();
    mem = plat::MemMapPtr(plat::kMainRamBase + 0x00800000u);
    SNDplaysetdef(&opts);
  }
  void TearDown() override {
    // Zero is a valid stream handle, so -1 marks "none"; a test that failed before or in Create
    // has nothing to destroy.
    if (stream >= 0) SNDSTRM_destroy(stream);
    sndtest::Down();
  }
  s32 Create() {
    // The stream's memory is raw console RAM, no heap's block: a heap the
    // test's readers set up there may have poisoned it.
    ASAN_UNPOISON_MEMORY_REGION(mem, size_t(size));
    stream = SNDSTRM_create(&opts, 4, 16, mem, size);
    return stream;
  }
  // Service and audio frames, as the game's frame would run them.
  void Run(u32 frames) {
    // A frame is 5 ms, so Run(20) covers 100 ms. The frame counts in the tests below rest on that.
    for (u32 i = 0; i < frames; ++i) {
      SNDSYS_service();
      sndtest::RunFrames(1);
    }
  }
  // Encodes the same 440 Hz tone into each channel. A chunk takes 28 * 40 = 1,120 frames, so 3,360
  // frames come to three chunks. The rate is narrowed to 16 bits and must stay below 65,536.
  std::vector<u8> Xa(u32 frames, u32 rate, u8 channels = 1, bool generic = true) {
    sndstream::Spec spec;
    spec.rep = 10;
    spec.rate = u16(rate);
    spec.generic = generic;
    spec.framesPerChunk = 28 * 40;
    return sndstream::Encode(std::vector<std::vector<s16>>(channels, Tone(frames, 440, rate)), spec);
  }
  void* mem = nullptr;
  s32 size = 0;
  s32 stream = -1;
  SNDPLAYOPTS opts;
};

// Each request lasts 105 ms, 21 frames of Run, so the two end near 105 and 210 ms. The checks fall
// at about 15, 145 and 345 ms: in the first, in the second and after both.
TEST_F(SndStrm, SameFormatRequestsPlayBackToBack) {
  ASSERT_EQ(Create(), 0);
  const std::vector<u8> a = Xa(3360, 32000), b = Xa(3360, 32000);
  const s32 ra = SNDSTRM_queuemem(stream, 0, a.data());
  const s32 rb = SNDSTRM_queuemem(stream, 0, b.data());
  ASSERT_GE(ra, 0);
  ASSERT_GE(rb, 0);
  // The low byte of a request handle is the stream's handle and the bits above count requests, so
  // the next request on the same stream is 256 higher.
  EXPECT_EQ(ra & 0xFF, stream);
  EXPECT_EQ(rb - ra, 256);
  Run(3);
  const s32 voice = SNDSTRMI_voice(stream);
  ASSERT_GE(voice, 0);
  // SNDVOICEI_get turns a voice handle into a voice number, or a negative error if the handle is
  // dead.
  EXPECT_TRUE(SndCpuVoice(SNDVOICEI_get(voice)));
  SNDREQUESTSTATUS rs;
  SNDSTRM_requeststatus(ra, &rs);
  // State 2 is a request being played; 3 is one that is over, whether it played out or was purged.
  EXPECT_EQ(rs.state, 2);
  EXPECT_GT(rs.currenttime, 0u);
  EXPECT_EQ(rs.timetoend + rs.currenttime, 105u);  // 3,360 frames at 32 kHz
  Run(26);  // past the first request, into the second
  EXPECT_EQ(SNDSTRMI_voice(stream), voice);  // one voice throughout: no gap
  SNDSTRM_requeststatus(ra, &rs);
  EXPECT_EQ(rs.state, 3);
  EXPECT_EQ(rs.currenttime, 0u);
  EXPECT_EQ(rs.timetoend, 0u);
  SNDSTREAMSTATUS st;
  ASSERT_EQ(SNDSTRM_status(stream, &st), 0);
  // Only rb counts as outstanding now: a finished request leaves the count but can still be asked
  // for its status.
  EXPECT_EQ(st.outstandingrequests, 1);
  EXPECT_EQ(st.currentrequest, rb);
  Run(40);
  SNDSTRM_status(stream, &st);
  EXPECT_EQ(st.outstandingrequests, 0);
  SNDSTRM_requeststatus(rb, &rs);
  EXPECT_EQ(rs.state, 3);
  // Neither -5 nor 7 was ever handed out, so both lookups must fail rather than report an idle
  // request or stream.
  EXPECT_EQ(SNDSTRM_requeststatus(-5, &rs), SND_ERR_DEAD);
  EXPECT_EQ(SNDSTRM_status(7, &st), SND_ERR_DEAD);
}

// The first request lasts 70 ms at 32 kHz and the second needs 24 kHz. The stream must pass
// through state 2, where the old data plays out, and return to state 1 on a new voice.
TEST_F(SndStrm, ANewRateWaitsForTheOldDataToDrain) {
  ASSERT_EQ(Create(), 0);
  const std::vector<u8> a = Xa(2240, 32000), b = Xa(2240, 24000);
  SNDSTRM_queuemem(stream, 0, a.data());
  SNDSTRM_queuemem(stream, 0, b.data());
  const s32 player = SNDSTRMI_player(stream);
  bool sawDrain = false;
  s32 first = -1;
  // Steps one frame at a time to catch the short draining state. The limit of 40 frames, 200 ms,
  // makes a stream that never drains fail instead of hang.
  for (u32 i = 0; i < 40 && !sawDrain; ++i) {
    Run(1);
    // Keeps the first live voice handle, from before the format change, to compare with the one in
    // use at the end.
    if (first < 0) first = SNDSTRMI_voice(stream);
    if (SNDSTRMI_state(stream) == 2) {
      sawDrain = true;
      SNDSYS_entercritical();
      // Frames still outstanding show that the stream entered state 2 before the old sound had run
      // out.
      EXPECT_GT(SNDPKTPLAY_framesoutstanding(player), 0);
      SNDSYS_leavecritical();
    }
  }
  ASSERT_TRUE(sawDrain);
  for (u32 i = 0; i < 40 && SNDSTRMI_state(stream) == 2; ++i) Run(1);
  EXPECT_EQ(SNDSTRMI_state(stream), 1);
  const s32 v = SNDVOICEI_get(SNDSTRMI_voice(stream));
  ASSERT_GE(v, 0);
  EXPECT_EQ(Chan(v).samplerate, 24000);
  // Unlike two requests of one format, which share a voice, a changed rate needs another one.
  EXPECT_NE(SNDSTRMI_voice(stream), first);
}

// Compares an endless hold with one of 500 ms on the same data, which is itself 500 ms long
// (16,000 frames at 32 kHz).
TEST_F(SndStrm, HeldRequestsWaitForTheirBuffer) {
  ASSERT_EQ(Create(), 0);
  const std::vector<u8> a = Xa(16000, 32000);
  const s32 r = SNDSTRM_queuemem(stream, -1, a.data());  // held for ever
  Run(4);
  const s32 player = SNDSTRMI_player(stream);
  SNDSYS_entercritical();
  EXPECT_EQ(SNDPKTPLAY_framesoutstanding(player), 0);
  SNDSYS_leavecritical();
  // Ends the request held for ever, which would otherwise stay in front of the next one.
  SNDSTRM_purge(stream);
  // 500 ms held: a memory request fills the ring at once, so it starts.
  SNDSTRM_queuemem(stream, 500, a.data());
  Run(2);
  SNDSYS_entercritical();
  EXPECT_GT(SNDPKTPLAY_framesoutstanding(player), 0);
  SNDSYS_leavecritical();
  SNDREQUESTSTATUS rs;
  SNDSTRM_requeststatus(r, &rs);
  EXPECT_EQ(rs.state, 3);  // purged
}

// Follows a fade part of the way, replaces it, and lets two fades run out. 220 frames are 1,100
// ms, longer than the 1,000 ms fades, so the end values can be compared exactly.
TEST_F(SndStrm, FadesStepEveryTimerTick) {
  ASSERT_EQ(Create(), 0);
  const std::vector<u8> a = Xa(32000, 32000);
  SNDSTRM_queuemem(stream, 0, a.data());
  Run(2);
  ASSERT_EQ(SNDSTRM_autovol(stream, 1000, 0), 0);
  // 20 ms timer: 50 steps of 0.02.
  Run(20);  // 100 ms: five ticks
  const f32 v = SNDSTRMI_channelvolume(stream, 0);
  // Five steps of 0.02 from 1.0 give 0.9; the tolerance admits one tick more or less, depending on
  // where the timer stood when the fade began.
  EXPECT_NEAR(v, 0.9f, 0.021f);
  // The distance covered must be a whole number of steps. The added 1e-4 keeps a rounding error
  // from wrapping: 0.09999 would leave a remainder near 0.02, but 0.10009 leaves about 0.0001.
  EXPECT_NEAR(std::fmod(1.0f - v + 1e-4f, 0.02f), 0.0f, 2e-4f);
  SNDSTRM_autovol(stream, 1000, 127);  // replaces the fade
  Run(220);
  EXPECT_EQ(SNDSTRMI_channelvolume(stream, 0), 1.0f);
  EXPECT_EQ(SNDSTRM_getprogvol(stream), 127);
  SNDSTRM_autovol(stream, 1000, 0);
  Run(220);
  EXPECT_EQ(SNDSTRMI_channelvolume(stream, 0), 0.0f);
  // Clients still linked after the fades must carry an argument; an empty list passes too.
  for (Snd::VariableTimerClient* c = Snd::gVariableTimerList; c; c = c->next) EXPECT_NE(c->arg, nullptr);
  // Channel -1 sets the volume of the whole stream. Channel 3 has it although the sound is mono,
  // so the volume is kept by the stream and not by a playing voice.
  SNDSTRM_setvol(stream, -1, 0.5f);
  EXPECT_EQ(SNDSTRMI_channelvolume(stream, 3), 0.5f);
}

TEST_F(SndStrm, DirectionsAndControls) {
  ASSERT_EQ(Create(), 0);
  const std::vector<u8> a = Xa(32000, 32000, 2);
  SNDSTRM_queuemem(stream, 0, a.data());
  Run(2);
  const s32 master = SNDVOICEI_get(SNDSTRMI_voice(stream));
  ASSERT_GE(master, 0);
  // The master voice lists one voice per channel. Directions and effect levels are checked on
  // those voices, pitch and time on the master.
  const s32 v0 = Chan(master).voices[0], v1 = Chan(master).voices[1];
  EXPECT_EQ(Chan(v0).azimuth, SNDI_attrazimuth(2, 0));  // the layout's defaults
  EXPECT_EQ(Chan(v1).azimuth, SNDI_attrazimuth(2, 1));
  // With channel -1 the angle is the centre of the pair, and the two channels stand 45 degrees to
  // either side. A full circle is 65,536 units, so 45 degrees is 8,192.
  SNDSTRM_setazimuth(stream, -1, 90.0f);
  EXPECT_EQ(Chan(v0).azimuth, 8192);  // 45 degrees
  EXPECT_EQ(Chan(v1).azimuth, 24576);  // 135 degrees
  SNDSTRM_setazimuth(stream, 1, 10.0f);
  // 10 * 65536 / 360 is 1820.4, cut to 1820. A single channel takes the angle as given, without
  // the spread.
  EXPECT_EQ(Chan(v1).azimuth, 1820);
  // Out-of-range values are clamped, not refused: pitch 20,000 comes down to 16,384 and time 100
  // goes up to 4,096.
  SNDSTRM_pitchmult(stream, 20000);
  EXPECT_EQ(Chan(master).pitchmult, 16384);
  SNDSTRM_timemult(stream, 100);
  EXPECT_EQ(Chan(master).timemult, 4096);
  EXPECT_EQ(SNDSTRM_fxlevel(stream, 0, 127), 0);
  EXPECT_FLOAT_EQ(Chan(v0).fxlevels[0], 1.0f);
  EXPECT_EQ(SNDSTRM_setazimuth(9, -1, 0.0f), SND_ERR_DEAD);
}

// Announces 1,200 frames but sends three data chunks, of which only the last is sound. The good
// one comes last so that it plays only if the stream steps over the damaged ones.
TEST_F(SndStrm, DamagedChunksAreGivenBackUnread) {
  ASSERT_EQ(Create(), 0);
  sndstream::Spec spec;
  spec.rep = 7;
  spec.rate = 32000;
  spec.render = SND_RENDER_CPU;
  const std::vector<s16> pcm = Tone(400, 300, 32000);
  std::vector<u8> s = sndstream::HeaderChunk(spec, 1, 1200);
  std::vector<u8> good(pcm.size() * 2);
  // Writes the samples high byte first. Going through u16 makes the shift bring in zeros for
  // negative samples: -2 is 0xFFFE and gives 0xFF, 0xFE.
  for (size_t i = 0; i < pcm.size(); ++i) good[2 * i] = u8(u16(pcm[i]) >> 8), good[2 * i + 1] = u8(pcm[i]);
  std::vector<u8> far = sndstream::DataChunk(400, {good});
  far[12 + 3] = 0x40;  // channel 0's offset past the chunk
  // Claims 4,000 frames, 8,000 bytes of 16-bit samples, but carries only 800 bytes.
  std::vector<u8> long_ = sndstream::DataChunk(4000, {good});  // more frames than bytes
  std::vector<u8> ok = sndstream::DataChunk(400, {good});
  for (const auto* c : {&far, &long_, &ok}) s.insert(s.end(), c->begin(), c->end());
  const std::vector<u8> e = sndstream::EndChunk();
  s.insert(s.end(), e.begin(), e.end());
  SNDSTRM_queuemem(stream, 0, s.data());
  Run(3);
  const s32 player = SNDSTRMI_player(stream);
  SNDSYS_entercritical();
  const s32 out = SNDPKTPLAY_framesoutstanding(player);
  SNDSYS_leavecritical();
  EXPECT_LE(out, 400);  // only the sound chunk was queued
  Run(20);
  SNDSTREAMSTATUS st;
  SNDSTRM_status(stream, &st);
  // The 400 good frames last 12.5 ms and 115 ms have passed, yet the request stays open because
  // the header's frame count was not reached.
  EXPECT_EQ(st.outstandingrequests, 1);  // 400 of its 1,200 frames came
}

TEST_F(SndStrm, EveryCodingPlaysThroughTheMixer) {
  ASSERT_EQ(Create(), 0);
  struct Case {
    u8 rep, ver;
    bool generic;
  };
  // The cases share one stream, and each plays out before the next is queued, so the stream also
  // has to change coding between them.
  for (const Case& c : {Case{10, 2, false}, Case{22, 3, false}, Case{4, 0, false}, Case{7, 3, false}}) {
    SCOPED_TRACE(int(c.rep));
    sndstream::Spec spec;
    spec.rep = c.rep;
    spec.platformver = c.ver;
    spec.rate = 24000;
    spec.generic = c.generic;
    const std::vector<u8> s = sndstream::Encode({Tone(4320, 220, 24000)}, spec);
    const s32 r = SNDSTRM_queuemem(stream, 0, s.data());
    // 4,320 frames at 24 kHz are 180 ms, 36 frames of Run; 80 leave room for a start-up delay and
    // still bound the wait.
    for (u32 i = 0; i < 80; ++i) {
      Run(1);
      SNDREQUESTSTATUS rs;
      SNDSTRM_requeststatus(r, &rs);
      if (rs.state == 3) break;
    }
    SNDREQUESTSTATUS rs;
    SNDSTRM_requeststatus(r, &rs);
    EXPECT_EQ(rs.state, 3);
  }
}

// Plays a real stereo preview from the disc's files, so it needs them under TestDiscRoot().
TEST_F(SndStrm, TheDiscsMusicAndPreviewsPlay) {
  // Read first: the resource reader works in the console's main memory too.
  std::vector<u8> file, preview;
  std::string error;
  ASSERT_TRUE(cli::ReadFile(std::string(TestDiscRoot()) + "/nsound.dat", &file, &error)) << error;
  // Entry 44 of the sound file is the preview queued below.
  ASSERT_TRUE(resfile::Extract(file, 44, preview, &error)) << error;
  std::vector<u8> music;
  ASSERT_TRUE(cli::ReadFile(std::string(TestDiscRoot()) + "/nmusic.dat", &music, &error)) << error;
  resfile::Listing listing;
  ASSERT_TRUE(resfile::List(music, listing, &error)) << error;
  EXPECT_EQ(listing.Entries.size(), 28u);  // songs 0-7, the speed zone's 18-20, the prologue's 27
  ASSERT_EQ(Create(), 0);
  const s32 r = SNDSTRM_queuemem(stream, 0, preview.data());
  ASSERT_GE(r, 0);
  Run(3);
  const s32 master = SNDVOICEI_get(SNDSTRMI_voice(stream));
  ASSERT_GE(master, 0);
  EXPECT_EQ(Chan(master).channels, 2);
  EXPECT_EQ(Chan(master).samplerate, 24000);
  SNDREQUESTSTATUS rs;
  // 1,200 frames are 6 s, twice the preview's length; the loop leaves as soon as the request is
  // over.
  for (u32 i = 0; i < 1200; ++i) {  // the preview is 3 s long
    Run(1);
    SNDSTRM_requeststatus(r, &rs);
    if (rs.state == 3) break;
  }
  EXPECT_EQ(rs.state, 3);
}

}  // namespace
