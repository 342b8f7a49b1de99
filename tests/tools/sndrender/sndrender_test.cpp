// Golden renders of banks and patches through sndrender: each scene is
// rendered twice and hashed; the hashes are pinned, and a release build
// gives the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "aemsbank/aemsbank.h"
#include "cli/cli.h"
#include "sndbank/sndbank.h"
#include "sndgen/sndgen.h"
#include "sndrender/sndrender.h"
#include "sndstream/sndstream.h"
#include "support/engine_state.h"

namespace {

// FNV-1a over every byte of the file, header included, so a changed WAV header moves the hash as
// much as a changed sample does. The order is xor first, then multiply; swapping them gives
// different values and breaks every pinned hash.
u64 Fnv1a(const std::vector<u8>& b) {
  u64 h = 0xcbf29ce484222325ull;
  for (u8 c : b) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// The two strings are borrowed, so whatever holds the script text must outlive the scene.
struct Scene {
  const char* name;
  const char* script;
  u64 hash;
};

// Each script line starts with its time in milliseconds, and times must not go backwards. Changing
// a time, level or pitch changes the rendered bytes, so that scene's hash must then be pinned
// again.
const Scene kScenes[] = {
    {"blips",
     "0 bank fx blips.bnk\n"
     "0 patch a fx 0\n100 patch b fx 1\n200 patch c fx 2 vol 90\n300 patch d fx 3 pan 16384\n600 end\n",
     0x3ac34d5c84695240ull},
    {"engine loop with pitch steps",
     "0 bank car engine.bnk\n"
     "0 patch e car 0\n150 pitch e 5000\n300 pitch e 6000\n450 pitch e 7200\n600 vol e 80\n"
     "750 pitch e 3000\n900 stop e\n1000 end\n",
     0xf972a9eed07fd12dull},
    {"crash",
     "0 bank hit crash.bnk\n0 patch c hit 0\n250 patch d hit 2 key 48\n260 pan d 49152\n1000 end\n", 0xcc907471ac51fac0ull},
    {"background load midway",
     "0 bank fx blips.bnk\n0 patch a fx 0\n100 bank car engine.bnk async\n105 patch early car 2\n"
     "200 patch b fx 1\n300 patch e car 2\n500 pitch e 5500\n700 stop e\n800 end\n",
     0xe63c8e450fe810cdull},
};

// Streams on the CPU mixer: music, speech, a time-stretched and a filtered voice.
const Scene kStreamScenes[] = {
    {"music", "0 stream m music.str\n400 saz m 30\n800 sfade m 40 300\n1300 end\n", 0x67ae4cd1477c39f7ull},
    {"speech", "0 stream s speech.str\n100 stream h speechhalf.str\n1100 end\n", 0x2a88975ed1817691ull},
    {"time-stretched", "0 stream t stretch.str\n0 stime t 6144\n600 stime t 4096\n1100 end\n", 0xdde04dd639fac2e1ull},
    {"filtered", "0 stream f music.str\n200 slow f 1500\n500 shigh f 2000\n800 slow f 16000\n1100 end\n", 0x16c62ad3551ead5full},
};

// Two sines under a slow swell. The envelope runs from 0.2 to 1.0 and the amplitudes add up to
// 12,000 at most, so the conversion to s16 cannot overflow. At a rate of 24,000, n = 28,800 gives
// 1.2 s.
std::vector<s16> Chord(u32 n, u32 rate, f64 a, f64 b, f64 wobble) {
  std::vector<s16> v(n);
  for (u32 i = 0; i < n; ++i) {
    const f64 t = f64(i) / rate;
    const f64 env = 0.6 + 0.4 * std::sin(2 * M_PI * wobble * t);
    v[i] = s16(std::lround(env * (7000 * std::sin(2 * M_PI * a * t) + 5000 * std::sin(2 * M_PI * b * t))));
  }
  return v;
}

class SndRender : public ::testing::Test {
 protected:
  // Runs before each test and writes every input the scripts name into the folder. A failed ASSERT
  // here is fatal, so the test body does not run on a half-filled folder.
  void SetUp() override {
    dir_ = TestTempFolder("sndrender");
    const std::pair<const char*, u32> banks[] = {{"blips.bnk", 0}, {"engine.bnk", 1}, {"crash.bnk", 2}};
    for (const auto& [name, kind] : banks) {
      std::vector<u8> image;
      std::string error;
      ASSERT_TRUE(sndbank::Build(sndbank::SampleBank(kind), &image, &error)) << error;
      ASSERT_TRUE(cli::WriteFile(dir_ + "/" + name, image, &error)) << error;
    }
    sndstream::Spec music;
    music.rep = 10;
    music.generic = true;
    sndstream::Spec speech;
    speech.rep = 22;
    // Copied after speech.rep is set and before its own rep is changed, so the two specs differ in
    // rep alone.
    sndstream::Spec half = speech;
    half.rep = 4;
    sndstream::Spec stretch;
    stretch.rep = 10;
    stretch.stretchHalf = 128;
    const struct {
      const char* name;
      const sndstream::Spec* spec;
      std::vector<std::vector<s16>> channels;
    } streams[] = {
        {"music.str", &music, {Chord(28800, 24000, 262, 330, 2), Chord(28800, 24000, 196, 392, 3)}},
        {"speech.str", &speech, {Chord(17280, 24000, 140, 420, 5)}},
        {"speechhalf.str", &half, {Chord(17280, 24000, 180, 300, 4)}},
        {"stretch.str", &stretch, {Chord(12000, 24000, 440, 660, 6)}},
        {"ambience.str", &music, {sndgen::Noise(4, 96000, 0.25)}},
    };
    std::vector<u8> engine;
    std::string failure;
    // The row is found by name and dereferenced at once, so the class table must hold GEN5_Engine.
    // The sweep test's script creates its class under the same name.
    ASSERT_TRUE(aemsbank::DiscBank({aemsbank::ClassGraph(*std::find_if(std::begin(vormsys::kClasses), std::end(vormsys::kClasses), [](const vormsys::ClassRow& r) { return std::string(r.name) == "GEN5_Engine"; }))}, &engine, &failure)) << failure;
    ASSERT_TRUE(cli::WriteFile(dir_ + "/engine.aems", engine, &failure)) << failure;
    for (const auto& st : streams) {
      std::string error;
      ASSERT_TRUE(cli::WriteFile(dir_ + "/" + st.name, sndstream::Encode(st.channels, *st.spec), &error)) << error;
    }
  }
  // Returns a value, so it can only use EXPECT: gtest's ASSERT needs a void function. A failed
  // render therefore still returns, and the callers' check for more than 44 bytes stops them
  // before they index the samples. The log may be null.
  std::vector<u8> Render(const Scene& s, const std::string& name, std::vector<std::string>* log) {
    std::string error;
    EXPECT_TRUE(sndrender::Render(s.script, dir_, dir_ + "/" + name, {}, log, &error)) << error;
    std::vector<u8> bytes;
    EXPECT_TRUE(cli::ReadFile(dir_ + "/" + name, &bytes, &error)) << error;
    return bytes;
  }
  std::string dir_;
};

TEST_F(SndRender, ScenesGiveTheSameBytesEveryTime) {
  for (const Scene& s : kScenes) {
    SCOPED_TRACE(s.name);
    std::vector<std::string> log;
    const std::vector<u8> a = Render(s, "a.wav", &log);
    const std::vector<u8> b = Render(s, "b.wav", nullptr);
    // A plain PCM WAV header takes 44 bytes, so this demands at least some sample data, and the
    // loops below start at that offset.
    ASSERT_GT(a.size(), 44u);
    EXPECT_EQ(a, b);
    for (const std::string& l : log) {
      // Every step works, but a play on the bank still loading is refused.
      const bool early = l.find(" early:") != std::string::npos;
      // An equality, not an implication: a step logged with a negative result must be the one
      // named early, and that step must fail. If the bank loaded before 105 ms and the play
      // succeeded, this would fail too.
      EXPECT_EQ(l.find(": -") != std::string::npos, early) << l;
      if (early) {
        EXPECT_NE(l.find(": -8"), std::string::npos) << l;
      }
    }
    s32 peak = 0;
    // Joins little-endian byte pairs into samples. Widening to s32 before abs matters at the
    // bottom of the range: bytes 00 80 make -32768, whose magnitude 32768 does not fit an s16.
    for (size_t i = 44; i + 1 < a.size(); i += 2) peak = std::max(peak, std::abs(s32(s16(a[i] | a[i + 1] << 8))));
    EXPECT_GT(peak, 2000) << peak;
    EXPECT_EQ(Fnv1a(a), s.hash) << std::hex << "0x" << Fnv1a(a);
  }
}

TEST_F(SndRender, StreamScenesGiveTheSameBytesEveryTime) {
  for (const Scene& s : kStreamScenes) {
    SCOPED_TRACE(s.name);
    std::vector<std::string> log;
    const std::vector<u8> a = Render(s, "a.wav", &log);
    const std::vector<u8> b = Render(s, "b.wav", nullptr);
    ASSERT_GT(a.size(), 44u);
    EXPECT_EQ(a, b);
    // Unlike the bank scenes, no step here may be refused.
    for (const std::string& l : log) EXPECT_EQ(l.find(": -"), std::string::npos) << l;
    s32 peak = 0;
    for (size_t i = 44; i + 1 < a.size(); i += 2) peak = std::max(peak, std::abs(s32(s16(a[i] | a[i + 1] << 8))));
    EXPECT_GT(peak, 2000) << peak;
    EXPECT_EQ(Fnv1a(a), s.hash) << std::hex << "0x" << Fnv1a(a);
  }
}

// A player engine swept from 1,000 to 8,000 rpm over 3 s with the throttle
// opening, then released (its graph fades it and goes), over an ambience.
TEST_F(SndRender, AnEventModuleEngineSweepsOverAnAmbience) {
  // Member words: throttle, volumes A and B, 0, 0, 0, camera 512, rpm, then
  // zeros up to the running word (1).
  auto words = [](u32 throttle, u32 rpm) {
    return std::to_string(throttle) + " 32767 32767 0 0 0 512 " + std::to_string(rpm) + " 0 0 0 0 0 0 0 1\n";
  };
  std::string script = "0 stream amb ambience.str\n0 aems engine.aems\n0 class car GEN5_Engine " + words(19660, 1000);
  // Multiplying before dividing keeps the integer ramp fine: at 100 ms the throttle is 19660 + 436
  // = 20096 and the rpm 1000 + 233 = 1233; at 3,000 ms they reach exactly 32767 and 8000.
  for (u32 ms = 100; ms <= 3000; ms += 100)
    script += std::to_string(ms) + " member car " + words(19660 + 13107 * ms / 3000, 1000 + 7000 * ms / 3000);
  script += "3100 release car\n3800 end\n";
  // Borrows the script's buffer, so the string must not change from here on. The hash field stays
  // 0 because Render ignores it; the pinned value is in the last check.
  const Scene s{"engine sweep", script.c_str(), 0};
  std::vector<std::string> log;
  const std::vector<u8> a = Render(s, "a.wav", &log);
  const std::vector<u8> b = Render(s, "b.wav", nullptr);
  ASSERT_GT(a.size(), 44u);
  EXPECT_EQ(a, b);
  for (const std::string& l : log) EXPECT_EQ(l.find(": -"), std::string::npos) << l;
  // Loud while the engine runs, the ambience alone at the end.
  auto peak = [&](double from, double to) {
    s32 p = 0;
    const size_t bytes = a.size() - 44;
    // The start is rounded down to a multiple of 4 bytes past the header, for example 1003 to
    // 1000. An odd start would pair the high byte of one sample with the low byte of the next.
    for (size_t i = 44 + size_t(bytes * from) / 4 * 4; i + 1 < 44 + size_t(bytes * to); i += 2)
      p = std::max(p, std::abs(s32(s16(a[i] | a[i + 1] << 8))));
    return p;
  };
  // With the end at 3,800 ms, the first window covers about 1.5 to 2.7 s, inside the sweep, and
  // the second starts near 3.4 s, some 300 ms after the release.
  EXPECT_GT(peak(0.4, 0.7), 2 * peak(0.9, 1.0));
  // Without this floor, a silent ending would also satisfy the comparison above.
  EXPECT_GT(peak(0.9, 1.0), 100);
  EXPECT_EQ(Fnv1a(a), 0x36c4346865d84ef9ull) << std::hex << "0x" << Fnv1a(a);
}

TEST_F(SndRender, BadScriptsNameTheLine) {
  const struct {
    const char* script;
    const char* error;
  } cases[] = {
      {"x bank a b\n", "line 1: a line starts with its time in milliseconds"},
      {"10 end\n5 end\n", "line 2: times go backwards"},
      {"0 play a\n", "line 1: unknown word \"play\""},
      {"0 bank fx missing.bnk\n", "line 1: "},
      {"# none\n0 patch a nobank 0\n", "line 2: no bank named nobank"},
      {"0 bank fx blips.bnk\n0 patch a fx 0 key\n", "line 2: option key without a value"},
      {"0 bank fx blips.bnk\n0 vol a 3\n", "line 2: no sound named a"},
      {"0 end\n1 end\n", "line 2: a line after the end"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(sndrender::Render(c.script, dir_, dir_ + "/bad.wav", {}, nullptr, &error)) << c.script;
    // rfind from position 0 tests for a prefix, so a case can pin just the line number, as the
    // missing bank does, and leave the rest of the message free.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.script << " gave " << error;
  }
}

}  // namespace
