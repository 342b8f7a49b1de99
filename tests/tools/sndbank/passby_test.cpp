// The pass-by bank: fourteen whooshes whose pitch falls as the car goes by.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sndbank/passby.h"

namespace {

// The fundamental (Hz) of samples [from, to) by the strongest normalised
// autocorrelation between 60 and 250 Hz.
f64 Fundamental(const std::vector<s16>& s, size_t from, size_t to, f64 rate) {
  f64 bestR = -2.0, best = 0.0;
  for (s32 lag = s32(rate / 250.0); lag <= s32(rate / 60.0); ++lag) {
    f64 num = 0, e0 = 0, e1 = 0;
    for (size_t i = from; i + size_t(lag) < to; ++i) {
      num += f64(s[i]) * s[i + size_t(lag)];
      e0 += f64(s[i]) * s[i];
      e1 += f64(s[i + size_t(lag)]) * s[i + size_t(lag)];
    }
    const f64 r = e0 > 0 && e1 > 0 ? num / std::sqrt(e0 * e1) : 0.0;
    if (r > bestR) bestR = r, best = rate / lag;
  }
  return best;
}

TEST(PassbyBank, FourteenWhooshesFallInPitchAsTheCarGoesBy) {
  const sndbank::Bank b = sndbank::PassbyBank();
  ASSERT_EQ(b.patches.size(), 15u);
  EXPECT_TRUE(b.patches[0].empty);
  for (u32 k = 1; k <= 14; ++k) {
    SCOPED_TRACE(k);
    ASSERT_FALSE(b.patches[k].empty);
    ASSERT_EQ(b.patches[k].layers.size(), 1u);
    const sndbank::Timbre& t = b.patches[k].layers[0];
    ASSERT_EQ(t.channels.size(), 1u);
    const std::vector<s16>& s = t.channels[0];
    const f64 rate = t.rate;
    ASSERT_EQ(s.size(), size_t(1.6 * rate));
    // Loudest abeam (0.8 s), quiet at the ends.
    auto rms = [&](f64 a, f64 z) {
      f64 sum = 0;
      for (size_t i = size_t(a * rate); i < size_t(z * rate); ++i) sum += f64(s[i]) * s[i];
      return std::sqrt(sum / ((z - a) * rate));
    };
    EXPECT_GT(rms(0.7, 0.9), 2.0 * rms(0.0, 0.2));
    EXPECT_GT(rms(0.7, 0.9), 2.0 * rms(1.4, 1.6));
    // Coming, then going: at least 150 mph gives a ratio above 1.25 at
    // these angles.
    const f64 before = Fundamental(s, size_t(0.45 * rate), size_t(0.65 * rate), rate);
    const f64 after = Fundamental(s, size_t(0.95 * rate), size_t(1.15 * rate), rate);
    EXPECT_GT(before / after, 1.2) << before << " " << after;
  }
}

}  // namespace
