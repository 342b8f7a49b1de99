// Golden output of the library on the host voice engine in the virtual
// clock: each scripted scene is rendered twice to WAV and hashed; the hashes
// are pinned, so a change of any rule (or of the build) shows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "cli/cli.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "sndgen/sndgen.h"
#include "support/engine_state.h"
#include "support/sndlib_harness.h"

namespace {

using sndgen::Wave;

u64 Fnv1a(const std::vector<u8>& b) {
  u64 h = 0xcbf29ce484222325ull;
  for (u8 c : b) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

struct Scene {
  const char* name;
  u32 channels;
  s32 dspvoices;
  u64 hash;
  std::function<void()> run;
};

const SNDENVPOINT kEnvelope[4] = {{10, 127}, {20, 60}, {30, 60}, {15, 0}};

void Locked(const std::function<void()>& f) {
  SNDSYS_entercritical();
  f();
  SNDSYS_leavecritical();
}

std::vector<u8> Render(const Scene& s, const std::string& path) {
  sndtest::Options o;
  o.channels = s.channels;
  o.dspvoices = s.dspvoices;
  o.wav = path;
  EXPECT_TRUE(sndtest::Up(o));
  s.run();
  // Shut down holding the lock twice: the thread is still joined.
  SNDSYS_entercritical();
  SNDSYS_entercritical();
  sndtest::Down();
  std::vector<u8> bytes;
  std::string error;
  EXPECT_TRUE(cli::ReadFile(path, &bytes, &error)) << error;
  return bytes;
}

sndtest::Sample Tone(Wave w, f64 hz, u32 n, u8 rep, s32 loop, u32 seed) {
  return sndtest::MakeSample({sndgen::Tone(w, hz, 32000, n, 0.6, seed)}, rep, 32000, loop);
}

TEST(SndGolden, ScenesGiveTheSameBytesEveryTime) {
  const Scene scenes[] = {
      {"one-shot", 2, 48, 0x22f702a3580f85e9ull,
       [] {
         sndtest::Sample s = Tone(Wave::Saw, 330, 6000, SND_REP_DSPADPCM, -1, 1);
         EXPECT_GE(sndtest::Play(s.Header(), sndtest::DefaultOpts()), 0);
         sndtest::RunFrames(60);
       }},
      {"loop", 2, 48, 0xe6041fa2f2cf1315ull,
       [] {
         sndtest::Sample s = Tone(Wave::Triangle, 220, 1500, SND_REP_PCM16, 200, 2);
         SNDPLAYOPTS o = sndtest::DefaultOpts();
         o.keynum = 67;  // seven semitones up
         const s32 h = sndtest::Play(s.Header(), o);
         sndtest::RunFrames(40);
         Locked([&] { SNDpitchmult(h, 3000); });
         sndtest::RunFrames(40);
       }},
      {"pan sweep", 4, 48, 0x83bb1722c40371d4ull,
       [] {
         sndtest::Sample s = Tone(Wave::Sine, 500, 3200, SND_REP_DSPADPCM, 0, 3);
         const s32 h = sndtest::Play(s.Header(), sndtest::DefaultOpts());
         for (u32 f = 0; f < 100; f += 2) {
           Locked([&] { SND3dpos(h, u16(f * 1311), 0); });
           sndtest::RunFrames(2);
         }
       }},
      {"fade", 2, 48, 0xf5369bf8ea6af901ull,
       [] {
         sndtest::Sample s = Tone(Wave::Square, 180, 3200, SND_REP_PCM16, 0, 4);
         const s32 h = sndtest::Play(s.Header(), sndtest::DefaultOpts());
         sndtest::RunFrames(10);
         Locked([&] {
           CHANPUB& c = *SNDSYS_chanpub(h & 0xFF);
           c.faderate = -0.04f;
           c.fadetarget = -0.5f;  // falls below 0: the sound stops
         });
         sndtest::RunFrames(70);
         Locked([&] { EXPECT_EQ(SNDover(h), 1); });
       }},
      {"envelope", 2, 48, 0x1930df86ce2deca1ull,
       [] {
         sndtest::Sample s = Tone(Wave::Sine, 700, 1600, SND_REP_DSPADPCM, 0, 5);
         SNDIPATCHHEADER h = s.Header();
         h.envelope = kEnvelope;
         h.envpoints = 4;
         h.envstartlevel = 0;
         const s32 snd = sndtest::Play(h, sndtest::DefaultOpts());
         sndtest::RunFrames(170);
         Locked([&] { EXPECT_EQ(SNDover(snd), 1); });  // past the last point
       }},
      {"steal", 2, 2, 0x4fc1760afd61184cull,
       [] {
         sndtest::Sample a = Tone(Wave::Sine, 300, 1000, SND_REP_PCM16, 0, 6);
         sndtest::Sample b = Tone(Wave::Saw, 450, 1200, SND_REP_PCM16, 0, 7);
         SNDPLAYOPTS o = sndtest::DefaultOpts();
         o.azimuth = 49152;
         SNDIPATCHHEADER ha = a.Header(), hb = b.Header();
         ha.priority = hb.priority = 40;
         sndtest::Play(ha, o);
         sndtest::RunFrames(10);
         o.azimuth = 16384;
         sndtest::Play(ha, o);
         sndtest::RunFrames(10);
         o.azimuth = 0;
         sndtest::Play(hb, o);  // takes the oldest voice
         sndtest::RunFrames(30);
       }},
  };
  const std::string dir = TestTempFolder("sndgolden");
  for (const Scene& s : scenes) {
    SCOPED_TRACE(s.name);
    const std::vector<u8> a = Render(s, dir + "/a.wav");
    const std::vector<u8> b = Render(s, dir + "/b.wav");
    ASSERT_GT(a.size(), 44u);
    EXPECT_EQ(a, b);
    // Not silence: the scene's sound reaches the output.
    s32 peak = 0;
    for (size_t i = 44; i + 1 < a.size(); i += 2) peak = std::max(peak, std::abs(s32(s16(a[i] | a[i + 1] << 8))));
    EXPECT_GT(peak, 4000) << peak;
    EXPECT_EQ(Fnv1a(a), s.hash) << std::hex << "0x" << Fnv1a(a);
  }
}

}  // namespace
