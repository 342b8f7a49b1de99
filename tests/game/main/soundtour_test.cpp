// The program plays the sample disc's sounds through the `snd` script device:
// a menu patch, an engine sweep, music that fades and spotter lines (the
// sound layer starts the library; the device only plays). The WAV
// of a virtual run repeats byte for byte and is the same in every build.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "soundtour.h"
#include "support/engine_state.h"
#include "support/mode_routes.h"
#include "support/pad_route.h"

namespace {

using namespace soundtour;

TEST(SoundTour, PlaysTheDiscAndRepeatsExactly) {
  const std::string exe = VeltraExe();
  if (exe.empty()) GTEST_SKIP() << "veltra is not built";
  const std::string dir = TestTempFolder("soundtour");
  const std::string script = std::string(VELTRA_SOURCE_DIR) + "/tests/data/audio/tour.script";
  auto run = [&](const std::string& wav) { return RunTour(exe, script, 900, wav); };
  const std::vector<u8> a = run(dir + "/a.wav"), b = run(dir + "/b.wav");
  ASSERT_GT(a.size(), 44u + 14u * 32000u * 4u);
  EXPECT_EQ(a, b);
  const std::string log(reinterpret_cast<const char*>(ReadAll(dir + "/a.wav.log").data()), ReadAll(dir + "/a.wav.log").size());
  EXPECT_EQ(log.find("snd:"), std::string::npos) << log.substr(0, 2000);
  EXPECT_EQ(log.find("subsystem 10 "), std::string::npos);
  // Silence before the first patch; each part of the tour sounds.
  EXPECT_EQ(Peak(a, 0.0, 0.45), 0);
  EXPECT_GT(Peak(a, 0.5, 1.0), 2000);    // menu patches
  EXPECT_GT(Peak(a, 2.5, 4.5), 2000);    // engine sweep
  EXPECT_GT(Peak(a, 6.2, 8.5), 2000);    // music
  EXPECT_GT(Peak(a, 8.5, 9.0), 2 * Peak(a, 9.8, 10.2));  // its fade
  // The spotter lines go through race speech, whose streams have no
  // physical stream outside a race: they are not played.
  EXPECT_EQ(Peak(a, 11.8, 14.0), 0);
  // The same bytes in the debug (sanitized) and release builds.
  EXPECT_EQ(Fnv1a(a), 0x1ac57dbd19b65606ull) << std::hex << "0x" << Fnv1a(a);
}

// The front end's test video with its sound on (`vui fmv 0 1`): the chime
// of its sound chunks is heard from the moment it starts, over the front
// end's own sounds. The WAV repeats byte for byte and is the same in every
// build.
TEST(SoundTour, TheInterfaceVideoPlaysItsSound) {
  const std::string exe = VeltraExe();
  if (exe.empty()) GTEST_SKIP() << "veltra is not built";
  const std::string dir = TestTempFolder("videosound");
  const std::string script = std::string(VELTRA_SOURCE_DIR) + "/tests/data/audio/video.script";
  auto run = [&](const std::string& wav) { return RunTour(exe, script, 300, wav); };
  const std::vector<u8> a = run(dir + "/a.wav"), b = run(dir + "/b.wav");
  ASSERT_GT(a.size(), 44u + 4u * 32000u * 4u);
  EXPECT_EQ(a, b);
  const std::vector<u8> logBytes = ReadAll(dir + "/a.wav.log");
  const std::string log(logBytes.begin(), logBytes.end());
  EXPECT_NE(log.find("vui: fmv 0 1"), std::string::npos) << log.substr(0, 4000);
  EXPECT_NE(log.find("vui: expect _level0 tests/video"), std::string::npos) << log.substr(0, 4000);
  // The video starts at retrace 150 (2.5 s): the chime stands well above
  // the front end's sounds just before it.
  const s32 before = Peak(a, 2.2, 2.48), chime = Peak(a, 2.5, 2.65);
  EXPECT_GT(chime, 3000) << before;
  EXPECT_GT(chime * 2, 5 * before);  // 8 dB over the menus' music, mastered as loud as the songs are
  EXPECT_LT(Peak(a, 2.9, 3.2), 2 * before) << "the chime lasts a quarter of a second";
  EXPECT_EQ(Fnv1a(a), 0x11918dbc9337cb14ull) << std::hex << "0x" << Fnv1a(a);
}

// The sound layer's own words (`nsnd`): front-end effects, a settings
// preview that follows a settings change, its purge and the draft-sharing
// effects. The WAV repeats byte for byte and is the same in every build.
TEST(SoundTour, MenuEffectsAndAPreviewAcrossASettingsChange) {
  const std::string exe = VeltraExe();
  if (exe.empty()) GTEST_SKIP() << "veltra is not built";
  const std::string dir = TestTempFolder("menusound");
  const std::string script = std::string(VELTRA_SOURCE_DIR) + "/tests/data/audio/menu.script";
  auto run = [&](const std::string& wav) { return RunTour(exe, script, 900, wav); };
  const std::vector<u8> a = run(dir + "/a.wav"), b = run(dir + "/b.wav");
  ASSERT_GT(a.size(), 44u + 14u * 32000u * 4u);
  EXPECT_EQ(a, b);
  const std::vector<u8> logBytes = ReadAll(dir + "/a.wav.log");
  const std::string log(logBytes.begin(), logBytes.end());
  EXPECT_EQ(log.find("snd:"), std::string::npos) << log.substr(0, 2000);
  EXPECT_EQ(log.find("NSnd"), std::string::npos) << log.substr(0, 2000);
  EXPECT_EQ(Peak(a, 0.0, 1.2), 0);         // nothing before the first effect
  EXPECT_GT(Peak(a, 1.4, 2.2), 4000);      // Start, Select, Cancel
  EXPECT_GT(Peak(a, 2.5, 4.0), 4000);      // the phone ring
  const s32 preview = Peak(a, 5.25, 7.0);  // preview of the effects volume at 80
  const s32 lowered = Peak(a, 7.4, 8.8);   // ... ramped to 30
  const s32 raised = Peak(a, 9.2, 9.9);    // ... and to 99
  EXPECT_GT(preview, 2 * lowered);
  EXPECT_GT(raised, preview);
  EXPECT_GT(lowered, 1000);                // it never ran dry
  EXPECT_GT(Peak(a, 10.3, 11.9), 1000);    // the music volume's preview
  EXPECT_EQ(Peak(a, 12.1, 12.4), 0);       // purged (the music was turned down with it)
  EXPECT_GT(Peak(a, 12.5, 14.0), 4000);    // draft sharing on, off, intimidate
  EXPECT_EQ(Fnv1a(a), 0x4053a496db8e60a0ull) << std::hex << "0x" << Fnv1a(a);
}

// The same script after the stored output mode turns to surround before the
// first sound: the layer restarts the library in surround, and the WAV takes
// four channels from it.
TEST(SoundTour, MenuScriptInSurround) {
  const std::string exe = VeltraExe();
  if (exe.empty()) GTEST_SKIP() << "veltra is not built";
  const std::string dir = TestTempFolder("menusurround");
  std::ifstream in(std::string(VELTRA_SOURCE_DIR) + "/tests/data/audio/menu.script");
  std::stringstream menu;
  menu << in.rdbuf();
  ASSERT_FALSE(menu.str().empty());
  const std::string script = dir + "/menu.script";
  std::ofstream(script) << "40 nsnd set NHCS 2\n" << menu.str();
  auto run = [&](const std::string& wav) { return RunTour(exe, script, 900, wav); };
  const std::vector<u8> a = run(dir + "/a.wav"), b = run(dir + "/b.wav");
  ASSERT_GT(a.size(), 44u + 14u * 32000u * 8u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(u32(a[22] | a[23] << 8), 4u);  // channels
  EXPECT_EQ(u32(a[32] | a[33] << 8), 8u);  // block align
  const std::vector<u8> logBytes = ReadAll(dir + "/a.wav.log");
  const std::string log(logBytes.begin(), logBytes.end());
  EXPECT_EQ(log.find("NSnd"), std::string::npos) << log.substr(0, 2000);
  for (u32 ch = 0; ch < 4; ++ch) EXPECT_EQ(Peak(a, 0.0, 1.2, 4, ch), 0) << ch;
  EXPECT_GT(std::max(Peak(a, 1.4, 2.2, 4, 0), Peak(a, 1.4, 2.2, 4, 1)), 4000);  // Start, Select, Cancel
  EXPECT_GT(std::max(Peak(a, 5.25, 7.0, 4, 0), Peak(a, 5.25, 7.0, 4, 1)), 1000);  // the preview
  EXPECT_EQ(Peak(a, 12.1, 12.4, 4, 0), 0);                                          // purged
  EXPECT_EQ(Fnv1a(a), 0xdb2af6c46098efb7ull) << std::hex << "0x" << Fnv1a(a);
}

// Boot to the front end and idle there: the soundtrack fades in once the
// loading screen lets the frame flip, and when the first song ends the next
// follows without a gap. The WAV is the same in every build.
TEST(SoundTour, TheFrontEndPlaysItsSoundtrack) {
  const std::string exe = VeltraExe();
  if (exe.empty()) GTEST_SKIP() << "veltra is not built";
  const std::string dir = TestTempFolder("frontendmusic");
  const std::string script = std::string(VELTRA_SOURCE_DIR) + "/tests/data/audio/frontend.script";
  const std::vector<u8> a = RunTour(exe, script, 1500, dir + "/a.wav");
  ASSERT_GT(a.size(), 44u + 24u * 32000u * 4u);
  EXPECT_EQ(Peak(a, 0.0, 1.9), 0);                   // branding and loading: silent
  EXPECT_LT(Peak(a, 2.0, 2.05), Peak(a, 2.3, 2.4));  // the fade in
  for (double t = 3.0; t < 24.5; t += 0.5) EXPECT_GT(Peak(a, t, t + 0.5), 300) << t;  // songs follow on
  EXPECT_EQ(Fnv1a(a), 0x4e148e803cf1610full) << std::hex << "0x" << Fnv1a(a);
}

// A one-lap quick race with music in races (commentary mode 2), reached by pad
// through the quick-race menus: the menus' song plays, fades out for the race
// weekend and a race song fades in before the green flag and plays on into
// the race. The WAV and the sound trace repeat over two runs; the WAV is the
// same in every build.
TEST(SoundTour, AMusicModeRaceFadesItsSongInForTheGreenFlag) {
  const std::string exe = VeltraExe();
  if (exe.empty()) GTEST_SKIP() << "veltra is not built";
  const std::string dir = TestTempFolder("racemusic");
  auto run = [&](const std::string& name, std::string* log, std::string* trace) {
    const std::string script = dir + "/" + name + ".script";
    std::ofstream(script) << QuickRaceNightRoute("nsnd trace " + dir + "/" + name +
                                                 ".trace\nnsnd set MOCS 2\ntest laps 1\ntest drive ai")
                                 .Text();
    const std::string wav = dir + "/" + name + ".wav";
    // The intro's 9 s come before the countdown.
    std::vector<u8> out = RunTour(exe, script, 2340, wav);
    const std::vector<u8> l = ReadAll(wav + ".log"), t = ReadAll(dir + "/" + name + ".trace");
    log->assign(l.begin(), l.end());
    trace->assign(t.begin(), t.end());
    return out;
  };
  std::string logA, logB, traceA, traceB;
  const std::vector<u8> a = run("a", &logA, &traceA), b = run("b", &logB, &traceB);
  ASSERT_GT(a.size(), 44u + 30u * 32000u * 4u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Fnv1a(std::vector<u8>(traceA.begin(), traceA.end())), Fnv1a(std::vector<u8>(traceB.begin(), traceB.end())));
  // The race reaches its green flag inside the run.
  size_t at = logA.find("set-up mode 0 (quick race)");
  for (const char* line : {"-> 27 \"RacePreGreen\"", "-> 28 \"Race\""}) {
    at = at == std::string::npos ? at : logA.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << "\n" << logA;
  }
  // In the trace: the race's sound starts, the menu song fades out, the theme
  // comes and goes, and a race song fades in.
  at = traceA.find("NSndGameInit");
  for (const char* line : {"MusicFadeOut", "NSndFXStopThemeMusic", "MusicFadeIn", "MusicPlay"}) {
    at = at == std::string::npos ? at : traceA.find(line, at);
    EXPECT_NE(at, std::string::npos) << line;
  }
  // Branding and loading are silent; the menus' song plays while the race
  // is chosen; the race (its engines from about 22.5 s, its intro, the
  // green 9 s later) and its song play on.
  EXPECT_EQ(Peak(a, 0.0, 5.5), 0);
  for (double t = 6.0; t < 13.0; t += 0.5) EXPECT_GT(Peak(a, t, t + 0.5), 300) << t;
  for (double t = 23.0; t < 42.0; t += 0.5) EXPECT_GT(Peak(a, t, t + 0.5), 300) << t;
  EXPECT_EQ(Fnv1a(a), 0x80661385ab85be27ull) << std::hex << "0x" << Fnv1a(a);
}

// A lightning challenge with a commentary event, reached by pad (the browser,
// the briefing, the race's press-start screen), the computer at the wheel:
// the event's call is journaled, queued and sampled in that order once the
// car reaches it, and the spotter's line sounds over the race. The WAV and
// the journal repeat over two runs; the WAV is the same in every build.
TEST(SoundTour, AChallengesCommentaryEventIsJournaledAndHeard) {
  const std::string exe = VeltraExe();
  if (exe.empty()) GTEST_SKIP() << "veltra is not built";
  const std::string dir = TestTempFolder("challengespeech");
  auto run = [&](const std::string& name, std::string* trace) {
    const std::string script = dir + "/" + name + ".script";
    std::ofstream(script) << LightningRoute(0, "test drive ai\nnsnd trace " + dir + "/" + name + ".trace").Text();
    // The track's intro holds the challenge's start 9 s.
    std::vector<u8> out = RunTour(exe, script, 2640, dir + "/" + name + ".wav");
    const std::vector<u8> t = ReadAll(dir + "/" + name + ".trace");
    trace->assign(t.begin(), t.end());
    return out;
  };
  std::string traceA, traceB;
  const std::vector<u8> a = run("a", &traceA), b = run("b", &traceB);
  ASSERT_GT(a.size(), 44u + 33u * 32000u * 4u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(traceA, traceB);
  // The challenge's opening line first, then the event's call (line, kind,
  // challenge), its queued phrase and its sample.
  size_t at = traceA.find("NSpeechSample 90 ");
  for (const char* line : {"NSpeechPlayLightningEvent 12 1 0", "NSpeechQueue 93 12 1 0", "NSpeechSample 93 "}) {
    at = at == std::string::npos ? at : traceA.find(line, at);
    EXPECT_NE(at, std::string::npos) << line;
  }
  // Played once, though the car stays inside the event's range for a while.
  EXPECT_EQ(traceA.find("NSpeechPlayLightningEvent", traceA.find("NSpeechPlayLightningEvent") + 1), std::string::npos);
  // The spotter's line stands out of the race's sound.
  EXPECT_GT(Peak(a, 30.30, 30.70), 3 * Peak(a, 30.10, 30.20) / 2);
  EXPECT_EQ(Fnv1a(a), 0xb88e09721e02adceull) << std::hex << "0x" << Fnv1a(a);
}

// The autograph signing in the front end (`autograph` device): the crowd's
// murmur from the scene's start, a reaction about every second at a fixed
// score of 6 in 10, quiet again once the scene is gone. The WAV repeats byte
// for byte and is the same in every build.
TEST(SoundTour, TheAutographCrowdMurmursAndReacts) {
  const std::string exe = VeltraExe();
  if (exe.empty()) GTEST_SKIP() << "veltra is not built";
  const std::string dir = TestTempFolder("autographsound");
  const std::string script = std::string(VELTRA_SOURCE_DIR) + "/tests/data/audio/autograph.script";
  auto run = [&](const std::string& wav) { return RunTour(exe, script, 760, wav); };
  const std::vector<u8> a = run(dir + "/a.wav"), b = run(dir + "/b.wav");
  ASSERT_GT(a.size(), 44u + 12u * 32000u * 4u);
  EXPECT_EQ(a, b);
  const std::vector<u8> logBytes = ReadAll(dir + "/a.wav.log");
  const std::string log(logBytes.begin(), logBytes.end());
  EXPECT_NE(log.find("autograph: scene object created (15 fans placed)"), std::string::npos) << log.substr(0, 4000);
  // Silence until the scene starts (frame 100); the murmur alone until the
  // first reaction a second later; reactions above it; quiet after frame 700.
  EXPECT_EQ(Peak(a, 0.0, 1.5), 0);
  const s32 murmur = Peak(a, 2.0, 2.6);
  EXPECT_GT(murmur, 1000);
  EXPECT_LT(murmur, 6000);
  for (double t = 3.0; t < 11.0; t += 1.0) EXPECT_GT(Peak(a, t, t + 1.0), 3 * murmur / 2) << t;
  EXPECT_LT(Peak(a, 12.5, 14.0), murmur);
  EXPECT_EQ(Fnv1a(a), 0xa4c9b5c722457c1dull) << std::hex << "0x" << Fnv1a(a);
}

}  // namespace
