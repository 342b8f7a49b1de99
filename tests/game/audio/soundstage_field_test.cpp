// Sound-stage goldens of the field: an AI car passing a fixed listener is
// pitched by its doppler and swings from one side to the other, and a run
// gives the same bytes every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/audio/nsndfield.h"
#include "game/audio/nsndgame.h"
#include "support/engine_state.h"
#include "support/soundstage.h"

namespace {

using soundstage::Stage;

std::string Wav(const char* name) { return TestTempFolder("soundstage_field") + "/" + name + ".wav"; }

std::vector<f32> Mono(const std::vector<s16>& s, size_t from, size_t to) {
  std::vector<f32> m;
  for (size_t i = from; i < to && 2 * i + 1 < s.size(); ++i) m.push_back(f32(s[2 * i]) + f32(s[2 * i + 1]));
  return m;
}

// The fundamental (Hz) by the strongest normalised autocorrelation between
// lo and hi Hz, refined between neighbouring lags.
f32 Fundamental(const std::vector<f32>& x, f32 lo, f32 hi) {
  const s32 minLag = s32(soundstage::kRate / hi), maxLag = s32(soundstage::kRate / lo);
  std::vector<f64> r(size_t(maxLag + 2), 0.0);
  for (s32 lag = minLag - 1; lag <= maxLag + 1; ++lag) {
    f64 num = 0, e0 = 0, e1 = 0;
    for (size_t i = 0; i + size_t(lag) < x.size(); ++i) {
      num += f64(x[i]) * x[i + size_t(lag)];
      e0 += f64(x[i]) * x[i];
      e1 += f64(x[i + size_t(lag)]) * x[i + size_t(lag)];
    }
    r[size_t(lag)] = e0 > 0 && e1 > 0 ? num / std::sqrt(e0 * e1) : 0.0;
  }
  s32 best = minLag;
  for (s32 lag = minLag; lag <= maxLag; ++lag)
    if (r[size_t(lag)] > r[size_t(best)]) best = lag;
  const f64 a = r[size_t(best - 1)], b = r[size_t(best)], c = r[size_t(best + 1)];
  const f64 den = a - 2 * b + c;
  return f32(soundstage::kRate / (best + (den != 0 ? 0.5 * (a - c) / den : 0.0)));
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
  // The 110 Hz loop at 4000 rpm: 5000 rpm x doppler.
  const f32 wantBefore = 110.0f * 5000.0f * dBefore / 4000.0f, wantAfter = 110.0f * 5000.0f * dAfter / 4000.0f;
  const f32 fBefore = Fundamental(Mono(s, bf, bt), wantBefore * 0.8f, wantBefore * 1.25f);
  const f32 fAfter = Fundamental(Mono(s, af, at), wantAfter * 0.8f, wantAfter * 1.25f);
  EXPECT_NEAR(fBefore / fAfter, dBefore / dAfter, 0.03f * dBefore / dAfter) << fBefore << " " << fAfter;
  // Left while it comes, right once it has gone by.
  const f64 lb = Rms(s, 0, bf, bt), rb = Rms(s, 1, bf, bt), la = Rms(s, 0, af, at), ra = Rms(s, 1, af, at);
  ASSERT_GT(std::max(lb, rb), 10.0);
  EXPECT_GT(lb, rb * 1.2) << lb << " " << rb;
  EXPECT_GT(ra, la * 1.2) << la << " " << ra;
}

TEST(SoundStageField, PassesGiveTheSameBytes) {
  const std::string a = Wav("pass_a"), b = Wav("pass_b");
  Pass(a, nullptr);
  Pass(b, nullptr);
  const u64 ha = soundstage::HashFile(a);
  EXPECT_NE(ha, 0u);
  EXPECT_EQ(ha, soundstage::HashFile(b));
  EXPECT_EQ(ha, 0x1ba360b149bacbaaull) << std::hex << "0x" << ha;
}

}  // namespace
