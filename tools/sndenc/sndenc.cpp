// PCM16 and ADPCM encoders.
#include "sndenc/sndenc.h"

#include <cmath>

#include "platform/ax.h"
#include "platform/byteorder.h"

namespace sndenc {

// Converts 16-bit samples to big-endian PCM or to 4-bit ADPCM frames. The ADPCM path fits one
// coefficient pair to the whole signal, then tries all 128 pair and scale headers on each
// 14-sample frame and keeps the least squared error. Trials run through the decoder's own nibble
// routine, and the winner's last two outputs become the next frame's history, so frames must be
// coded in order.
std::vector<u8> EncodePcm16(const std::vector<s16>& samples) {
  std::vector<u8> out(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) plat::put_be16(out.data() + i * 2, u16(samples[i]));
  return out;
}

namespace {

// Seven fixed second-order predictors; the eighth pair is fitted to the signal.
constexpr s16 kFixed[7][2] = {{0, 0},       {2048, 0},     {4096, -2048}, {1536, 512},
                              {1920, 0},    {3680, -1664}, {3136, -1856}};

// Least-squares fit of x[n] ~ a x[n-1] + b x[n-2], in 1.11 and clamped.
void FitPair(const std::vector<s16>& x, s16* c0, s16* c1) {
  // Sums for the two normal equations, solved below by Cramer's rule.
  f64 r11 = 0, r12 = 0, r22 = 0, p1 = 0, p2 = 0;
  for (size_t n = 2; n < x.size(); ++n) {
    const f64 y1 = x[n - 1], y2 = x[n - 2], y = x[n];
    r11 += y1 * y1;
    r12 += y1 * y2;
    r22 += y2 * y2;
    p1 += y * y1;
    p2 += y * y2;
  }
  const f64 det = r11 * r22 - r12 * r12;
  f64 a = 0, b = 0;
  // A constant or silent signal makes the equations dependent; the pair then stays 0, 0. The limit
  // is relative to the signal's energy.
  if (std::fabs(det) > 1e-9 * (r11 * r22 + 1)) {
    a = (p1 * r22 - p2 * r12) / det;
    b = (p2 * r11 - p1 * r12) / det;
  }
  auto q = [](f64 v) {
    // 1.0 is 2048; for a steady sine b comes near -1, stored as about -2048.
    f64 s = std::round(v * 2048.0);
    return s16(s < -32768 ? -32768 : s > 32767 ? 32767 : s);
  };
  *c0 = q(a);
  *c1 = q(b);
}

// Nibbles hold the low four bits of signed codes; y1 is the newest output after the frame.
struct Trial {
  u8 nib[14];
  s16 y1, y2;
  f64 err;
};

// Encodes one 14-sample frame with one pair and scale from the given history.
Trial TryFrame(const s16* x, u32 n, const s16* coefs, u8 header, s16 y1, s16 y2) {
  Trial t{};
  const u32 pair = header >> 4, scale = header & 15;
  const s64 c0 = coefs[pair * 2], c1 = coefs[pair * 2 + 1];
  for (u32 i = 0; i < 14; ++i) {
    // Positions past the end aim for zero and are coded, but do not count in the error.
    const s64 target = i < n ? x[i] : 0;
    const s64 pred = c0 * y1 + c1 * y2 + 1024;
    // Both sides are in 1/2048 sample units. At scale 3 a step is 8 samples, so a difference of 40
    // gives code 5.
    const f64 want = f64(target * 2048 - pred) / f64(s64(2048) << scale);
    s64 q = s64(std::lround(want));
    q = q < -8 ? -8 : q > 7 ? 7 : q;
    const s16 y = AXDecodeAdpcmNibble(s32(q), header, coefs, y1, y2);
    t.nib[i] = u8(q & 15);
    if (i < n) t.err += f64(target - y) * f64(target - y);
    y2 = y1;
    y1 = y;
  }
  t.y1 = y1;
  t.y2 = y2;
  return t;
}

}  // namespace

AdpcmChannel EncodeAdpcm(const std::vector<s16>& x, u32 loopStart) {
  AdpcmChannel ch;
  for (u32 p = 0; p < 7; ++p) {
    ch.coefs[p * 2] = kFixed[p][0];
    ch.coefs[p * 2 + 1] = kFixed[p][1];
  }
  FitPair(x, &ch.coefs[14], &ch.coefs[15]);
  ch.samples = u32(x.size());
  // A partial last frame still takes 8 bytes: 15 samples give 2 frames.
  const u32 frames = (ch.samples + 13) / 14;
  ch.data.assign(size_t(frames) * 8, 0);
  s16 y1 = 0, y2 = 0;
  for (u32 f = 0; f < frames; ++f) {
    const u32 first = f * 14;
    const u32 n = ch.samples - first < 14 ? ch.samples - first : 14;
    Trial best{};
    u8 bestHeader = 0;
    bool have = false;
    for (u32 pair = 0; pair < 8; ++pair)
      for (u32 scale = 0; scale < 16; ++scale) {
        const u8 header = u8(pair << 4 | scale);
        Trial t = TryFrame(x.data() + first, n, ch.coefs, header, y1, y2);
        // Strict comparison keeps the earliest header on a tie.
        if (!have || t.err < best.err) {
          best = t;
          bestHeader = header;
          have = true;
        }
      }
    u8* out = ch.data.data() + size_t(f) * 8;
    out[0] = bestHeader;
    // Even samples take the high nibble. The OR relies on data having been zeroed.
    for (u32 i = 0; i < 14; ++i) out[1 + i / 2] |= u8(i % 2 ? best.nib[i] : best.nib[i] << 4);
    if (f == 0) ch.predScale = bestHeader;
    if (loopStart != kNoLoop && loopStart >= first && loopStart < first + n) {
      // History before the loop start: decode this frame up to it.
      ch.loopPredScale = bestHeader;
      // Starts from the history before this frame, so it must run before y1 and y2 advance. For
      // loop start 30 the frame begins at 28 and two nibbles are decoded, leaving samples 29 and
      // 28.
      s16 h1 = y1, h2 = y2;
      for (u32 i = 0; i < loopStart - first; ++i) {
        // Restores the sign: 15 becomes -1.
        const s32 q = best.nib[i] >= 8 ? s32(best.nib[i]) - 16 : s32(best.nib[i]);
        const s16 y = AXDecodeAdpcmNibble(q, bestHeader, ch.coefs, h1, h2);
        h2 = h1;
        h1 = y;
      }
      ch.loopYn1 = h1;
      ch.loopYn2 = h2;
    }
    y1 = best.y1;
    y2 = best.y2;
  }
  return ch;
}

std::vector<u8> CoefBlock(const AdpcmChannel& ch) {
  std::vector<u8> out(32);
  for (u32 i = 0; i < 16; ++i) plat::put_be16(out.data() + i * 2, u16(ch.coefs[i]));
  return out;
}

}  // namespace sndenc
