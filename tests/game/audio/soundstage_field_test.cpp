// Sound-stage goldens of the field: an AI car passing a fixed listener is
// pitched by its doppler, swings from one side to the other and rushes by;
// a far car is duller than a near one; the pack's crowd sounds while the
// pack lives and goes after its release; a run gives the same bytes every
// time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/audio/nsndfield.h"
#include "game/audio/nsndgame.h"
#include "game/flow/gamemanager.h"
#include "game/race/racestate_local.h"
#include "support/engine_state.h"
#include "support/soundstage.h"

namespace {

using soundstage::Stage;

std::string Wav(const char* name) { return TestTempFolder("soundstage_field") + "/" + name + ".wav"; }

using soundstage::Fundamental;
using soundstage::Mono;

// The strongest normalised autocorrelation between lo and hi Hz: near 1 for
// a steady engine, lower once noise is laid over it.
f64 Periodicity(const std::vector<f32>& x, f32 lo, f32 hi) {
  f64 best = 0;
  for (s32 lag = s32(soundstage::kRate / hi); lag <= s32(soundstage::kRate / lo); ++lag) {
    f64 num = 0, e0 = 0, e1 = 0;
    for (size_t i = 0; i + size_t(lag) < x.size(); ++i) {
      num += f64(x[i]) * x[i + size_t(lag)];
      e0 += f64(x[i]) * x[i];
      e1 += f64(x[i + size_t(lag)]) * x[i + size_t(lag)];
    }
    if (e0 > 0 && e1 > 0) best = std::max(best, num / std::sqrt(e0 * e1));
  }
  return best;
}

// Root mean square of a mono signal above hz (two cascaded one-pole
// high-passes) and in all.
f64 RmsAbove(const std::vector<f32>& x, f32 hz) {
  const f64 a = std::exp(-2.0 * 3.14159265358979 * hz / soundstage::kRate);
  f64 p1 = 0, y1 = 0, p2 = 0, y2 = 0, sum = 0;
  for (f32 v : x) {
    y1 = a * (y1 + v - p1);
    p1 = v;
    y2 = a * (y2 + y1 - p2);
    p2 = y1;
    sum += y2 * y2;
  }
  return x.empty() ? 0.0 : std::sqrt(sum / f64(x.size()));
}
f64 RmsAll(const std::vector<f32>& x) {
  f64 sum = 0;
  for (f32 v : x) sum += f64(v) * v;
  return x.empty() ? 0.0 : std::sqrt(sum / f64(x.size()));
}

f64 Rms(const std::vector<s16>& s, u32 channel, size_t from, size_t to) {
  f64 sum = 0;
  size_t n = 0;
  for (size_t i = from; i < to && 2 * i + channel < s.size(); ++i, ++n) sum += f64(s[2 * i + channel]) * s[2 * i + channel];
  return n ? std::sqrt(sum / f64(n)) : 0.0;
}

constexpr f32 kSpeed = 3.0f;    // feet a tick: 180 ft/s
constexpr f32 kOut = 30.0f;     // feet beside the listener's line
constexpr f32 kStart = -301.5f; // off the frame grid: never exactly abeam
constexpr u32 kTicks = 200;

// The sound speed's doppler of a car at x moving along +x, heard from the
// origin standing still.
f32 Doppler(f32 x) {
  const f32 d = std::sqrt(x * x + kOut * kOut);
  return NSND_SOUND_SPEED / (x / d * kSpeed + NSND_SOUND_SPEED);
}

// The listener stands still looking along +y; an AI car at 5000 rpm runs
// along +x 30 ft out, left to right. Tick windows [from, to) in frames.
void Pass(const std::string& wav, std::vector<std::pair<u64, u64>>* windows) {
  Stage stage;
  std::string error;
  soundstage::Options o;
  o.cars = 2;
  o.wav = wav;
  o.playerEngine = false;
  o.field = true;
  ASSERT_TRUE(stage.Up(o, &error)) << error;
  stage.Pose(CAMTYPE_FREE, {0.0f, 0.0f, 0.0f}, 0);
  stage.Place(0, {0.0f, 5000.0f, 0.0f});
  stage.Engine(0, 0.0f, 0.0f, 0);
  stage.Engine(1, 5000.0f, 1.0f, 4);
  stage.CarAt(1)->pPhysics->fSpeed = kSpeed * 60.0f;
  for (u32 t = 0; t < kTicks; ++t) {
    stage.Place(1, {kStart + kSpeed * f32(t), kOut, 0.0f}, {kSpeed, 0.0f, 0.0f});
    const u64 from = stage.Frames();
    stage.Tick(1);
    if (windows) windows->push_back({from, stage.Frames()});
  }
  stage.Down();
}

TEST(SoundStageField, APassingCarIsPitchedByItsDopplerAndCrossesTheStage) {
  const std::string wav = Wav("pass");
  std::vector<std::pair<u64, u64>> windows;
  Pass(wav, &windows);
  std::vector<s16> s;
  u32 channels = 0;
  ASSERT_TRUE(soundstage::ReadWav(wav, &s, &channels));
  ASSERT_EQ(channels, 2u);
  // Approaching (ticks 40..70) and going away (ticks 130..160).
  auto span = [&](u32 a, u32 b) { return std::make_pair(size_t(windows[a].first) * 160, size_t(windows[b].first) * 160); };
  const auto [bf, bt] = span(40, 70);
  const auto [af, at] = span(130, 160);
  ASSERT_GE(s.size() / 2, at);
  f32 dBefore = 0.0f, dAfter = 0.0f;
  for (u32 t = 40; t < 70; ++t) dBefore += Doppler(kStart + kSpeed * f32(t)) / 30.0f;
  for (u32 t = 130; t < 160; ++t) dAfter += Doppler(kStart + kSpeed * f32(t)) / 30.0f;
  // The firing rate (rpm / 15) of 5000 rpm x doppler.
  const f32 wantBefore = 5000.0f * dBefore / 15.0f, wantAfter = 5000.0f * dAfter / 15.0f;
  const f32 fBefore = Fundamental(Mono(s, bf, bt), wantBefore * 0.8f, wantBefore * 1.25f);
  const f32 fAfter = Fundamental(Mono(s, af, at), wantAfter * 0.8f, wantAfter * 1.25f);
  EXPECT_NEAR(fBefore / fAfter, dBefore / dAfter, 0.03f * dBefore / dAfter) << fBefore << " " << fAfter;
  EXPECT_NEAR(fBefore, wantBefore, 0.03f * wantBefore);
  EXPECT_NEAR(fAfter, wantAfter, 0.03f * wantAfter);
  // Left while it comes, right once it has gone by.
  const f64 lb = Rms(s, 0, bf, bt), rb = Rms(s, 1, bf, bt), la = Rms(s, 0, af, at), ra = Rms(s, 1, af, at);
  ASSERT_GT(std::max(lb, rb), 10.0);
  EXPECT_GT(lb, rb * 1.2) << lb << " " << rb;
  EXPECT_GT(ra, la * 1.2) << la << " " << ra;
}

TEST(SoundStageField, TheAirRushesInAsTheCarGoesByAndDies) {
  const std::string wav = Wav("rush");
  std::vector<std::pair<u64, u64>> windows;
  Pass(wav, &windows);
  std::vector<s16> s;
  u32 channels = 0;
  ASSERT_TRUE(soundstage::ReadWav(wav, &s, &channels));
  auto mono = [&](u32 a, u32 b) { return Mono(s, size_t(windows[a].first) * 160, size_t(windows[b].first) * 160); };
  // Abeam at tick 100.5: the flag holds ten ticks, the rush dies over 500 ms.
  // Windows as far before the crossing as after it.
  const f64 before = Periodicity(mono(74, 86), 250.0f, 420.0f);
  const f64 rushing = Periodicity(mono(115, 127), 250.0f, 420.0f);
  const f64 gone = Periodicity(mono(150, 162), 250.0f, 420.0f);
  EXPECT_GT(before, 0.8);
  EXPECT_LT(rushing, before - 0.15) << before << " " << rushing;
  EXPECT_GT(gone, rushing + 0.15) << gone << " " << rushing;
}

// An AI car at 5000 rpm standing dist ft to the listener's right: the share
// of its sound above 1.5 kHz.
f64 BrightnessAt(f32 dist, const char* name) {
  const std::string wav = Wav(name);
  Stage stage;
  std::string error;
  soundstage::Options o;
  o.cars = 2;
  o.wav = wav;
  o.playerEngine = false;
  o.field = true;
  EXPECT_TRUE(stage.Up(o, &error)) << error;
  stage.Pose(CAMTYPE_FREE, {0.0f, 0.0f, 0.0f}, 0);
  stage.Place(0, {0.0f, 5000.0f, 0.0f});
  stage.Engine(0, 0.0f, 0.0f, 0);
  stage.Engine(1, 5000.0f, 1.0f, 4);
  stage.Place(1, {dist, 0.0f, 0.0f});
  const u64 from = stage.Frames();
  stage.Tick(60);
  const u64 to = stage.Frames();
  stage.Down();
  std::vector<s16> s;
  u32 channels = 0;
  EXPECT_TRUE(soundstage::ReadWav(wav, &s, &channels));
  const std::vector<f32> m = Mono(s, size_t(from + (to - from) / 2) * 160, size_t(to) * 160);
  const f64 all = RmsAll(m);
  EXPECT_GT(all, 1.0) << dist;
  return all > 0 ? RmsAbove(m, 1500.0f) / all : 0.0;
}

TEST(SoundStageField, AFarCarIsDullerThanANearOne) {
  const f64 near = BrightnessAt(30.0f, "near"), far = BrightnessAt(900.0f, "far");
  EXPECT_LT(far, near * 0.5) << near << " " << far;
}

// The pack's stem (no single AI voices, no player engine) with ten racers
// in a race (type 3), so the pack averages its cars and takes their volume;
// the field is released after 2 s and the run goes on 2.5 s. The release's
// frame in *released.
std::vector<s16> PackStem(bool crowd, const char* name, u64* released) {
  const u8 aiEngines = gNSndFamilyEnabled[NSND_FAMILY_AIENGINE];
  const s32 raceType = _rsRaceState.raceType;
  const s8 racers = _gmData.numRacers;
  gNSndFamilyEnabled[NSND_FAMILY_AIENGINE] = 0;
  const std::string wav = Wav(name);
  std::vector<s16> s;
  {
    Stage stage;
    std::string error;
    soundstage::Options o;
    o.cars = soundstage::kMaxCars;
    o.wav = wav;
    o.playerEngine = false;
    o.field = true;
    o.crowd = crowd;
    EXPECT_TRUE(stage.Up(o, &error)) << error;
    _gmData.numRacers = 10;
    _rsRaceState.raceType = 3;
    stage.Pose(CAMTYPE_FREE, {0.0f, 0.0f, 0.0f}, 0);
    stage.Place(0, {0.0f, 5000.0f, 0.0f});
    stage.Engine(0, 0.0f, 0.0f, 0);
    for (u32 i = 1; i < soundstage::kMaxCars; ++i) {
      stage.Engine(i, 6000.0f, 1.0f, 4);
      stage.Place(i, {40.0f + 10.0f * f32(i), 60.0f, 0.0f});
    }
    stage.Tick(120);
    *released = stage.Frames();
    stage.FieldDown();
    stage.Tick(150);
    stage.Down();
  }
  gNSndFamilyEnabled[NSND_FAMILY_AIENGINE] = aiEngines;
  _rsRaceState.raceType = raceType;
  _gmData.numRacers = racers;
  u32 channels = 0;
  EXPECT_TRUE(soundstage::ReadWav(wav, &s, &channels));
  return s;
}

TEST(SoundStageField, TheCrowdSoundsWhileThePackLivesAndGoesAfterItsRelease) {
  u64 released = 0, releasedBare = 0;
  const std::vector<s16> with = PackStem(true, "crowd", &released);
  const std::vector<s16> bare = PackStem(false, "nocrowd", &releasedBare);
  ASSERT_EQ(released, releasedBare);
  const size_t at = size_t(released) * 160;
  ASSERT_GE(std::min(with.size(), bare.size()) / 2, at + 64000);
  // The same run without the crowd's bank leaves the crowd alone in the
  // difference.
  auto crowd = [&](size_t from, size_t to) {
    std::vector<f32> d;
    for (size_t i = from; i < to; ++i) d.push_back(f32(with[2 * i]) + f32(with[2 * i + 1]) - f32(bare[2 * i]) - f32(bare[2 * i + 1]));
    return d;
  };
  // The last second of the pack's life: the crowd is there, and is no engine.
  const std::vector<f32> living = crowd(at - 32000, at);
  EXPECT_GT(RmsAll(living), 100.0);
  EXPECT_LT(Periodicity(living, 250.0f, 600.0f), 0.5);
  // Released with the pack, it fades over a second and is gone.
  EXPECT_GT(RmsAll(crowd(at + 3200, at + 9600)), 20.0);
  EXPECT_EQ(RmsAll(Mono(with, at + 48000, at + 64000)), 0.0);
}

TEST(SoundStageField, PackStemsGiveTheSameBytes) {
  u64 ra = 0, rb = 0;
  PackStem(true, "crowd_a", &ra);
  PackStem(true, "crowd_b", &rb);
  EXPECT_EQ(ra, rb);
  const u64 ha = soundstage::HashFile(Wav("crowd_a"));
  EXPECT_NE(ha, 0u);
  EXPECT_EQ(ha, soundstage::HashFile(Wav("crowd_b")));
  EXPECT_EQ(ha, 0x0923aff0dcaa67e5ull) << std::hex << "0x" << ha;
}

TEST(SoundStageField, PassesGiveTheSameBytes) {
  const std::string a = Wav("pass_a"), b = Wav("pass_b");
  Pass(a, nullptr);
  Pass(b, nullptr);
  const u64 ha = soundstage::HashFile(a);
  EXPECT_NE(ha, 0u);
  EXPECT_EQ(ha, soundstage::HashFile(b));
  EXPECT_EQ(ha, 0x3d6c62fce88a70ffull) << std::hex << "0x" << ha;
}

}  // namespace
