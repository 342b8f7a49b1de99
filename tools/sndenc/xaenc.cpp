// XA-style ADPCM encoder: per 28-sample block, the predictor and shift with
// the least squared error, tracked through the decoder's own float history.
#include <cmath>
#include <cstdint>

#include "sndenc/sndenc.h"

namespace sndenc {
namespace {

// Codes samples in blocks of 28, choosing one of four fixed predictors and a shift by squared
// error, with a raw block where the coded one is too far off and raw blocks are allowed. EncodeXa
// carries the decoder's history from block to block and hands it back through its options, which
// lets EncodeXaLoop continue a second stream from the first. XaBytesFor walks the finished blocks
// by their first byte.
constexpr f32 kK[4][2] = {{0.0f, 0.0f}, {0.9375f, 0.0f}, {1.796875f, -0.8125f}, {1.53125f, -0.859375f}};

struct Trial {
  u8 codes[28];
  f32 y1, y2;
  f64 sse;
  f32 maxerr;
};

Trial Try(const s32* x, f32 y1, f32 y2, s32 p, s32 s) {
  Trial t{};
  // A higher shift is a finer step: 12 gives 1, 0 gives 4096. At shift 8 the step is 16, so a
  // residual of 100 becomes code 6, or 96.
  const f32 step = f32(1 << (12 - s));
  for (s32 i = 0; i < 28; ++i) {
    const f32 pred = kK[p][0] * y1 + kK[p][1] * y2;
    s32 code = s32(std::lround((f32(x[i]) - pred) / step));
    code = code < -8 ? -8 : code > 7 ? 7 : code;
    const f32 y = pred + f32(code) * step;
    const f32 e = std::fabs(y - f32(x[i]));
    t.sse += f64(e) * e;
    if (e > t.maxerr) t.maxerr = e;
    t.codes[i] = u8(code & 15);
    y2 = y1;
    y1 = y;
  }
  t.y1 = y1;
  t.y2 = y2;
  return t;
}

void Be16(std::vector<u8>* out, s32 v) {
  out->push_back(u8(u16(v) >> 8));
  out->push_back(u8(v));
}

}  // namespace

std::vector<u8> EncodeXa(const s16* samples, u32 count, XaOptions* o) {
  std::vector<u8> out;
  f32 y1 = o->y1, y2 = o->y2;
  for (u32 b = 0; b < count; b += 28) {
    s32 x[28];
    // A short last block is filled with zeros, which count in its error too.
    for (u32 i = 0; i < 28; ++i) x[i] = b + i < count ? samples[b + i] : 0;
    Trial best{};
    s32 bp = 0, bs = 0;
    best.sse = -1;
    for (s32 p = 0; p < 4; ++p) {
      // The shift that fits the open-loop residual, and its neighbours.
      f32 peak = 0, h1 = y1, h2 = y2;
      for (s32 i = 0; i < 28; ++i) {
        const f32 r = std::fabs(f32(x[i]) - kK[p][0] * h1 - kK[p][1] * h2);
        peak = r > peak ? r : peak;
        h2 = h1;
        h1 = f32(x[i]);
      }
      // Finds the finest step whose code 7 still reaches the peak. A peak of 100 needs step 16,
      // shift 8, so 7, 8 and 9 are tried.
      s32 fit = 12;
      while (fit > 0 && peak > 7.0f * f32(1 << (12 - fit))) --fit;
      for (s32 s = fit - 1; s <= fit + 1; ++s) {
        if (s < 0 || s > 12) continue;
        const Trial t = Try(x, y1, y2, p, s);
        if (best.sse < 0 || t.sse < best.sse) best = t, bp = p, bs = s;
      }
    }
    // Coded headers reach at most 0x3C, so 0xEE cannot be mistaken for one.
    if (o->rawError > 0 && b >= o->rawFrom && best.maxerr > o->rawError) {
      out.push_back(0xEE);
      Be16(&out, x[27]);
      Be16(&out, x[26]);
      for (s32 i = 0; i < 28; ++i) Be16(&out, x[i]);
      // Raw samples are exact, so they replace the history of the rejected trial.
      y1 = f32(x[27]);
      y2 = f32(x[26]);
      continue;
    }
    out.push_back(u8(bp << 4 | bs));
    for (s32 i = 0; i < 28; i += 2) out.push_back(u8(best.codes[i] << 4 | best.codes[i + 1]));
    y1 = best.y1;
    y2 = best.y2;
  }
  o->y1 = y1;
  o->y2 = y2;
  return out;
}

XaLoop EncodeXaLoop(const std::vector<s16>& samples, u32 loopStart, u32 loopEnd, s32 version, f32 rawError) {
  XaLoop r;
  XaOptions o;
  o.rawError = rawError;
  if (version <= 2) {
    // The loop block is found by byte offset: everything before it is coded.
    o.rawFrom = loopStart / 28 * 28;
    r.data = EncodeXa(samples.data(), u32(samples.size()), &o);
    return r;
  }
  XaOptions head;
  head.rawError = rawError;
  r.data = EncodeXa(samples.data(), loopStart, &head);
  XaOptions tail = head;  // the history runs on across the seam
  // loopEnd is inclusive and must lie inside the samples: 100 to 199 is 100 samples, 4 blocks.
  r.loopdata = EncodeXa(samples.data() + loopStart, loopEnd - loopStart + 1, &tail);
  return r;
}

size_t XaBytesFor(const u8* data, size_t size, u32 samples) {
  size_t pos = 0;
  for (u32 n = 0; n < samples; n += 28) {
    if (pos >= size) return SIZE_MAX;
    pos += data[pos] == 0xEE ? 61 : 15;
    // Catches a last block cut short; zero samples need 0 bytes even from empty data.
    if (pos > size) return SIZE_MAX;
  }
  return pos;
}

}  // namespace sndenc
