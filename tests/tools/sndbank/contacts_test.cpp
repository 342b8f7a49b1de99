// The contact and pit sound data: crash, repair and blown-engine patches,
// the pit crew's bank, and the event-module slot's grinds, creak, flap and
// debris clatter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "aemsbank/aemscontacts.h"
#include "sndbank/contacts.h"

namespace {

f64 Rms(const std::vector<s16>& s, size_t from, size_t to) {
  f64 sum = 0.0;
  for (size_t i = from; i < to && i < s.size(); ++i) sum += f64(s[i]) * f64(s[i]);
  return std::sqrt(sum / f64(to > from ? to - from : 1));
}

TEST(ContactSounds, CrashesStrikeAtOnceAndDieAway) {
  const sndbank::Bank base = sndbank::CrashBaseBank(), heavy = sndbank::CrashHeavyBank();
  ASSERT_GE(base.patches.size(), 7u);
  ASSERT_EQ(heavy.patches.size(), 8u);
  constexpr size_t k20ms = sndbank::kContactRate / 50;
  for (const sndbank::Bank* b : {&base, &heavy})
    for (size_t p = 0; p < 7; ++p) {
      if (b == &base && p == 5) continue;  // the repair ratchet
      const std::vector<s16>& s = b->patches[p].layers[0].channels[0];
      const f64 first = Rms(s, 0, k20ms), last = Rms(s, s.size() - k20ms, s.size());
      ASSERT_GT(first, 0.0) << p;
      // Loud within 20 ms of the start, 15 dB and more below that at the end.
      EXPECT_GT(20.0 * std::log10(first / std::max(last, 1.0)), 15.0) << b->patches[p].name;
    }
  EXPECT_EQ(heavy.patches[7].name, "engine_blow");
  EXPECT_EQ(base.patches[5].name, "repair_ratchet");
}

TEST(ContactSounds, ThePitBankHoldsEveryPatchTheCrewAsksFor) {
  const sndbank::Bank b = sndbank::PitRowBank();
  ASSERT_EQ(b.patches.size(), 57u);
  std::vector<u32> want = {3, 4, 5, 16, 17, 24, 25, 33, 34, 50};
  for (u32 i = 6; i <= 13; ++i) want.push_back(i);
  for (u32 i = 36; i <= 41; ++i) want.push_back(i);
  for (u32 i = 51; i <= 56; ++i) want.push_back(i);
  for (u32 i : want) EXPECT_FALSE(b.patches[i].empty) << i;
  EXPECT_GE(b.patches[50].layers[0].loopStart, 0);  // the pit-lane loop
}

// The impact wrench's segments hammer: its level rises in a blow 27 to 33
// times a second (each blow a peak of the 2 ms envelope over a quarter of
// the loudest: 20 to 45 counted, a count that halves or doubles fails), and it has body
// below 3 kHz (the socket, lug and motor), not only a bright hiss.
TEST(ContactSounds, TheWrenchHammers) {
  const sndbank::Bank pit = sndbank::PitRowBank();
  for (u32 p : {5u, 6u, 9u, 13u, 16u, 17u}) {
    const sndbank::Timbre& t = pit.patches[p].layers[0];
    const std::vector<s16>& s = t.channels[0];
    const size_t w = t.rate / 500, gap = t.rate / 45;
    std::vector<f64> env;
    for (size_t i = 0; i + w <= s.size(); i += w) env.push_back(Rms(s, i, i + w));
    f64 top = 0.0;
    for (f64 e : env) top = std::max(top, e);
    int blows = 0;
    size_t last = 0;
    for (size_t k = 1; k + 1 < env.size(); ++k)
      if (env[k] >= env[k - 1] && env[k] > env[k + 1] && env[k] > 0.25 * top && (!blows || (k - last) * w >= gap))
        ++blows, last = k;
    const f64 perSecond = f64(blows) / (f64(s.size()) / t.rate);
    EXPECT_GE(perSecond, 20.0) << p;
    EXPECT_LE(perSecond, 45.0) << p;
    // Below 3 kHz: a two-pole low-pass keeps at least a third of the energy.
    f64 low = 0.0, all = 0.0, y1 = 0.0, y2 = 0.0;
    const f64 a = std::exp(-2.0 * 3.14159265358979323846 * 3000.0 / t.rate);
    for (s16 v : s) {
      y1 = (1.0 - a) * v + a * y1;
      y2 = (1.0 - a) * y1 + a * y2;
      low += y2 * y2, all += f64(v) * v;
    }
    EXPECT_GT(low, all / 3.0) << p;
  }
}

TEST(ContactSounds, GrindsAndClattersAreDistinctAndTablesRise) {
  const sndbank::Bank b = aemsbank::ContactSamples();
  ASSERT_EQ(b.patches.size(), size_t(aemsbank::kContactPatches));
  for (size_t i = 0; i < b.patches.size(); ++i)
    for (size_t j = i + 1; j < b.patches.size(); ++j)
      EXPECT_NE(b.patches[i].layers[0].channels[0], b.patches[j].layers[0].channels[0]) << i << " " << j;
  EXPECT_EQ(aemsbank::ScrapeGain(0), 0);
  EXPECT_EQ(aemsbank::ScrapeGain(127), 4096);
  EXPECT_LT(aemsbank::ScrapePitch(0), aemsbank::ScrapePitch(200));
  EXPECT_EQ(aemsbank::ScrapePitch(200), aemsbank::ScrapePitch(255));
  EXPECT_LT(aemsbank::SwingGain(-128), aemsbank::SwingGain(127));
  EXPECT_LT(aemsbank::DonutGain(0), aemsbank::DonutGain(60));
}

}  // namespace
