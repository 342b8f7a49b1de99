// Sound-stage goldens of the event-module slot's tire and wind sounds,
// played through their voice blocks as race audio makes them: the rumble
// strip's buzz keeps in step with the speed, the wind brightens with speed
// (backwards as forwards) and the draft adds its buffeting, a harder skid
// is louder and higher, and a blow-out bangs and is over.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "aemsbank/aemstires.h"
#include "game/audio/nsndclasses.h"
#include "game/audio/nsndgame.h"
#include "support/engine_state.h"
#include "support/soundstage.h"

namespace {

using soundstage::Stage;

// A voice of a class held for `ticks` race ticks with fixed members (or
// made and released at once), on a stage with no car sounds; the mono mix
// of the second half of the run (all of it for a burst), and the hash of
// the WAV file in *hash.
std::vector<f32> Hold(u32 cls, std::vector<s32> members, u32 ticks, const char* name, bool burst = false,
                      u64* hash = nullptr) {
  const std::string wav = TestTempFolder("soundstage_tires") + "/" + name + ".wav";
  u64 from = 0, to = 0;
  {
    Stage stage;
    std::string error;
    soundstage::Options o;
    o.cars = 1;
    o.wav = wav;
    o.playerEngine = false;
    EXPECT_TRUE(stage.Up(o, &error)) << error;
    stage.Pose(CAMTYPE_FREE, {0.0f, 0.0f, 0.0f}, 0);
    members.resize(16, 0);
    NSndVoiceBlock_t* voice = NSndVoiceCreate(cls, members.data());
    EXPECT_NE(voice, nullptr);
    EXPECT_NE(voice ? voice->instance.get() : nullptr, nullptr) << name;
    if (burst) NSndVoiceRelease(&voice, cls);
    from = stage.Frames();
    stage.Tick(ticks);
    to = stage.Frames();
    if (voice) NSndVoiceRelease(&voice, cls);
    stage.Down();
  }
  if (hash) *hash = soundstage::HashFile(wav);
  std::vector<s16> s;
  u32 channels = 0;
  EXPECT_TRUE(soundstage::ReadWav(wav, &s, &channels));
  std::vector<f32> m;
  const size_t a = burst ? size_t(from) * 160 : size_t(from + (to - from) / 2) * 160;
  for (size_t i = a; i < size_t(to) * 160 && 2 * i + 1 < s.size(); ++i) m.push_back(f32(s[2 * i]) + f32(s[2 * i + 1]));
  return m;
}

f64 Rms(const std::vector<f32>& x, size_t from = 0, size_t to = SIZE_MAX) {
  f64 sum = 0;
  size_t n = 0;
  for (size_t i = from; i < to && i < x.size(); ++i, ++n) sum += f64(x[i]) * x[i];
  return n ? std::sqrt(sum / f64(n)) : 0.0;
}
// Above (high) or below a frequency: two cascaded one-pole filters.
f64 RmsBand(const std::vector<f32>& x, f32 hz, bool high) {
  const f64 a = std::exp(-2.0 * 3.14159265358979 * hz / soundstage::kRate);
  f64 p1 = 0, y1 = 0, p2 = 0, y2 = 0, l1 = 0, l2 = 0, sum = 0;
  for (f32 v : x) {
    y1 = a * (y1 + v - p1);
    p1 = v;
    y2 = a * (y2 + y1 - p2);
    p2 = y1;
    l1 = (1 - a) * v + a * l1;
    l2 = (1 - a) * l1 + a * l2;
    sum += high ? y2 * y2 : l2 * l2;
  }
  return x.empty() ? 0.0 : std::sqrt(sum / f64(x.size()));
}
// The fundamental (Hz) by the strongest normalised autocorrelation in
// lo..hi, and that correlation (how tonal the sound is).
f32 Fundamental(const std::vector<f32>& x, f32 lo, f32 hi, f64* peak = nullptr) {
  f64 best = -1;
  s32 at = 0;
  for (s32 lag = s32(soundstage::kRate / hi); lag <= s32(soundstage::kRate / lo); ++lag) {
    f64 num = 0, e0 = 0, e1 = 0;
    for (size_t i = 0; i + size_t(lag) < x.size(); ++i) {
      num += f64(x[i]) * x[i + size_t(lag)];
      e0 += f64(x[i]) * x[i];
      e1 += f64(x[i + size_t(lag)]) * x[i + size_t(lag)];
    }
    const f64 r = e0 > 0 && e1 > 0 ? num / std::sqrt(e0 * e1) : 0.0;
    if (r > best) best = r, at = lag;
  }
  if (peak) *peak = best;
  return at ? f32(soundstage::kRate) / f32(at) : 0.0f;
}

TEST(SoundStageTires, TheRumbleStripBuzzesInStepWithTheSpeed) {
  // Terrain: speed (mph), code, 0, volume. The strip is code 4.
  for (s32 mph : {30, 45, 60}) {
    SCOPED_TRACE(mph);
    const std::vector<f32> x = Hold(NSND_CLASS_TERRAIN, {mph, 4, 0, 20000}, 40, "strip");
    const f32 want = f32(aemsbank::kRumbleStripHz) * f32(mph) / f32(aemsbank::kTerrainReferenceMph);
    ASSERT_GT(Rms(x), 50.0);
    EXPECT_NEAR(Fundamental(x, want * 0.75f, want * 1.3f), want, want * 0.03f);
  }
  // Standing still the rolling sound is silent.
  EXPECT_LT(Rms(Hold(NSND_CLASS_TERRAIN, {0, 0, 0, 20000}, 30, "still")), 1.0);
}

TEST(SoundStageTires, TheWindBrightensWithSpeedAndTheDraftBuffets) {
  // Wind: speed (mph, negative backwards), volume, draft 0..100, draft volume.
  const std::vector<f32> slow = Hold(NSND_CLASS_WIND, {40, 20000, 0, 0}, 40, "wind40");
  const std::vector<f32> fast = Hold(NSND_CLASS_WIND, {190, 20000, 0, 0}, 40, "wind190");
  const std::vector<f32> back = Hold(NSND_CLASS_WIND, {-190, 20000, 0, 0}, 40, "windback");
  const f64 slowShare = RmsBand(slow, 1500.0f, true) / Rms(slow), fastShare = RmsBand(fast, 1500.0f, true) / Rms(fast);
  EXPECT_GT(fastShare, 2.0 * slowShare) << slowShare << " " << fastShare;
  EXPECT_EQ(back, fast);
  const std::vector<f32> draft = Hold(NSND_CLASS_WIND, {110, 20000, 100, 20000}, 40, "draft");
  const std::vector<f32> clean = Hold(NSND_CLASS_WIND, {110, 20000, 0, 20000}, 40, "nodraft");
  EXPECT_GT(RmsBand(draft, 150.0f, false), 2.0 * RmsBand(clean, 150.0f, false));
}

TEST(SoundStageTires, AHarderSkidIsLouderAndHigherAndTheClassPicksItsSound) {
  // Mono skid: intensity 0..127, azimuth, volume, terrain class.
  const std::vector<f32> hard = Hold(NSND_CLASS_SKID_MONO, {127, 0, 20000, 0}, 40, "skidhard");
  const std::vector<f32> light = Hold(NSND_CLASS_SKID_MONO, {30, 0, 20000, 0}, 40, "skidlight");
  EXPECT_GT(Rms(hard), 2.0 * Rms(light));
  f64 tonal = 0, noisy = 0;
  const f32 fh = Fundamental(hard, 800.0f, 1300.0f, &tonal), fl = Fundamental(light, 800.0f, 1300.0f);
  EXPECT_NEAR(fh / fl, f32(aemsbank::SkidPitch(127)) / f32(aemsbank::SkidPitch(30)), 0.03f) << fh << " " << fl;
  // Class 1 (grass) scrubs, a noise, instead of squealing.
  const std::vector<f32> scrub = Hold(NSND_CLASS_SKID_MONO, {127, 0, 20000, 1}, 40, "scrub");
  Fundamental(scrub, 800.0f, 1300.0f, &noisy);
  EXPECT_GT(tonal, 0.5);
  EXPECT_LT(noisy, tonal - 0.3) << tonal << " " << noisy;
}

TEST(SoundStageTires, ABlowOutBangsAndIsOver) {
  // Azimuth, volume, strength: made and released at once.
  const std::vector<f32> x = Hold(NSND_CLASS_TIREBLOW, {0, 30000, 255}, 120, "blowout", true);
  const size_t tenth = soundstage::kRate / 10;
  ASSERT_GT(x.size(), 18 * tenth);
  const f64 bang = Rms(x, 0, 2 * tenth);
  EXPECT_GT(bang, 1000.0);
  EXPECT_LT(Rms(x, 6 * tenth, 8 * tenth), bang / 4);
  EXPECT_EQ(Rms(x, 16 * tenth, 18 * tenth), 0.0);
}

// Each golden above, run twice: the same bytes both times, and the bytes
// pinned.
TEST(SoundStageTires, GoldensGiveTheSameBytes) {
  struct Case {
    const char* name;
    u32 cls;
    std::vector<s32> members;
    u32 ticks;
    bool burst;
    u64 pinned;
  };
  const Case cases[] = {
      {"strip", NSND_CLASS_TERRAIN, {45, 4, 0, 20000}, 40, false, 0x922d43e1a61e8f99ull},
      {"wind", NSND_CLASS_WIND, {190, 20000, 0, 0}, 40, false, 0xfd4e078be1af8421ull},
      {"draft", NSND_CLASS_WIND, {110, 20000, 100, 20000}, 40, false, 0x20683d58635e9c6dull},
      {"skid", NSND_CLASS_SKID_MONO, {127, 0, 20000, 0}, 40, false, 0x8d4358f1619149c9ull},
      {"blowout", NSND_CLASS_TIREBLOW, {0, 30000, 255}, 120, true, 0x02e0e8fcf825d881ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    u64 a = 0, b = 0;
    Hold(c.cls, c.members, c.ticks, (std::string(c.name) + "_a").c_str(), c.burst, &a);
    Hold(c.cls, c.members, c.ticks, (std::string(c.name) + "_b").c_str(), c.burst, &b);
    EXPECT_NE(a, 0u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c.pinned) << std::hex << "0x" << a;
  }
}

}  // namespace
