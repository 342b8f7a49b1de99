// Time-stretch data: per segment of L = 2h frames, the splice length k in
// h..L whose lag matches the segment best (normalised autocorrelation).
#include <cmath>

#include "sndenc/sndenc.h"

namespace sndenc {

std::vector<u8> MakeTimeStretch(const std::vector<s16>& samples, u32 half) {
  if (half == 0 || half > 255) return {};
  const u32 L = 2 * half;
  const u32 frames = u32(samples.size());
  std::vector<u8> out = {0, u8(half), u8(frames >> 24), u8(frames >> 16), u8(frames >> 8), u8(frames)};
  for (u32 at = 0; at + L <= frames; at += L) {
    u32 bestd = 0;
    f64 best = -2;
    for (u32 d = 0; d <= half && d <= 255; ++d) {
      const u32 k = half + d;
      f64 xy = 0, xx = 0, yy = 0;
      for (u32 i = k; i < L; ++i) {
        const f64 a = samples[at + i], b = samples[at + i - k];
        xy += a * b, xx += a * a, yy += b * b;
      }
      const f64 c = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
      if (c > best) best = c, bestd = d;
    }
    out.push_back(u8(bestd));
  }
  return out;
}

}  // namespace sndenc
