// Block speech codec writer: the bit writer (the reader's inverse), frame and
// residual coding, and a simple LPC encoder that quantises the residual in
// closed loop against the decoder's synthesis, so the error never builds up.
#include <cmath>
#include <cstring>

#include "sndenc/sndenc.h"

namespace sndenc {

// Turns samples into coded speech bytes. EncodeBlockSpeech fixes the header values, QvAnalyse
// turns each 432 samples into a frame of quantised coefficients, gains and residuals, and QvWrite
// serialises the frames through the bit writer, lowest bit first. Analysis and writing each derive
// the table or three-level choice from c[0] and the header threshold, so the two tests must stay
// identical. Filter history and coefficients run on from frame to frame, so frames must be
// analysed and written in order.
void BitWriter::Put(u32 value, u32 bits) {
  for (u32 i = 0; i < bits; ++i) {
    if (bitsInLast_ == 0) bytes_.push_back(0);
    if ((value >> i) & 1) bytes_.back() |= u8(1u << bitsInLast_);
    bitsInLast_ = (bitsInLast_ + 1) & 7;
  }
}

// The unused high bits stay zero because Put opens each byte as 0; padding an aligned stream adds
// nothing.
void BitWriter::Pad() { bitsInLast_ = 0; }

void BitWriter::Byte(u8 b) {
  Pad();
  bytes_.push_back(b);
}

namespace {

// Table codes, first bit first, per state; the state they lead to.
struct Code {
  const char* bits[2];
  u32 next;
};
// The second string of each pair is used in state 1, entered after a value beyond -1..1. Large
// values are one bit shorter there: 2 takes "1101" in state 0 but "101" in state 1.
constexpr Code kValueCodes[13] = {  // values -6..6
    {{"11111100", "1111100"}, 1}, {{"1111100", "111100"}, 1}, {{"111100", "11100"}, 1}, {{"11100", "1100"}, 1},
    {{"1100", "100"}, 1},         {{"01", "010"}, 0},         {{"00", "00"}, 0},         {{"10", "011"}, 0},
    {{"1101", "101"}, 1},         {{"11101", "1101"}, 1},     {{"111101", "11101"}, 1},  {{"1111101", "111101"}, 1},
    {{"11111101", "1111101"}, 1}};
constexpr Code kEscape = {{"11111110", "1111110"}, 1};
// Followed by six bits holding the run length minus 7.
constexpr Code kRun = {{"11111111", "1111111"}, 0};

void PutCode(BitWriter* w, const Code& c, u32* state) {
  for (const char* p = c.bits[*state]; *p; ++p) w->Put(*p == '1', 1);
  *state = c.next;
}

constexpr f32 kQPos[31] = {0.051587f, 0.103175f, 0.154762f, 0.206349f, 0.257937f, 0.309524f, 0.361111f, 0.412698f,
                           0.464286f, 0.515873f, 0.56746f,  0.619048f, 0.670635f, 0.698611f, 0.724405f, 0.750198f,
                           0.775992f, 0.801786f, 0.827579f, 0.853373f, 0.879167f, 0.90496f,  0.930754f, 0.951637f,
                           0.958085f, 0.964534f, 0.970982f, 0.977431f, 0.983879f, 0.990327f, 0.996776f};
// Indices 1 to 63 rise from -0.996776 to 0.996776 with 32 as zero; index 0 is a second zero
// outside that order.
f32 Q(u32 i) { return i == 32 || i == 0 ? 0.0f : i > 32 ? kQPos[i - 33] : -kQPos[31 - i]; }

// Direct-form predictor of the lattice by the step-up recursion (p = -alpha).
void StepUp(const f32* k, f32* p) {
  f32 a[13] = {}, t[13];
  for (s32 m = 1; m <= 12; ++m) {
    // Each order mixes a[i] with a[m - i] of the previous order, so the old values must survive
    // the update.
    std::memcpy(t, a, sizeof a);
    for (s32 i = 1; i < m; ++i) a[i] = t[i] + k[m - 1] * t[m - i];
    a[m] = k[m - 1];
  }
  for (s32 n = 1; n <= 12; ++n) p[n - 1] = -a[n];
}

// Reflection coefficients of a block by autocorrelation and Levinson-Durbin.
void Reflection(const f32* x, s32 n, f32* k) {
  f64 r[13] = {};
  std::vector<f64> w(static_cast<size_t>(n));
  for (s32 i = 0; i < n; ++i) w[size_t(i)] = x[i] * (0.54 - 0.46 * std::cos(2 * M_PI * i / (n - 1)));
  for (s32 l = 0; l <= 12; ++l)
    for (s32 i = l; i < n; ++i) r[l] += w[size_t(i)] * w[size_t(i - l)];
  for (s32 i = 0; i < 12; ++i) k[i] = 0;
  // A silent block keeps twelve zero coefficients and avoids dividing by a zero error below.
  if (r[0] <= 0) return;
  // Slightly raising the zero-lag energy keeps the recursion well conditioned for nearly pure
  // tones.
  r[0] *= 1.0001;
  f64 a[13] = {1}, e = r[0];
  for (s32 m = 1; m <= 12; ++m) {
    f64 acc = r[m];
    for (s32 i = 1; i < m; ++i) acc += a[i] * r[m - i];
    f64 km = -acc / e;
    // The limit keeps 1 - km * km positive, so e stays above zero and the synthesis filter stays
    // stable.
    if (km > 0.99) km = 0.99;
    if (km < -0.99) km = -0.99;
    f64 t[13];
    std::memcpy(t, a, sizeof a);
    for (s32 i = 1; i < m; ++i) a[i] = t[i] + km * t[m - i];
    a[m] = km;
    e *= 1 - km * km;
    k[m - 1] = f32(km);
  }
}

u32 Nearest(f32 v, u32 lo, u32 hi) {
  u32 best = lo;
  // Ties keep the lower index, so with lo at 0 a zero coefficient becomes index 0, not 32.
  for (u32 i = lo; i <= hi; ++i)
    if (std::fabs(Q(i) - v) < std::fabs(Q(best) - v)) best = i;
  return best;
}

}  // namespace

void QvPutHeader(BitWriter* w, const QvHeader& h) {
  w->Put(h.halfrate, 1);
  w->Put(h.threshold, 4);
  w->Put(h.gainbase, 4);
  w->Put(h.gainratio, 6);
}

void QvPutResidual(BitWriter* w, bool table, const s32* r, u32 count) {
  // Three-level form: 0 is one bit, otherwise a 1 and then the sign, 1 for positive. The magnitude
  // is not written; QvAnalyse uses 2.
  if (!table) {
    for (u32 i = 0; i < count; ++i) {
      if (r[i] == 0)
        w->Put(0, 1);
      else
        w->Put(r[i] > 0 ? 3 : 1, 2);
    }
    return;
  }
  u32 state = 0;
  for (u32 i = 0; i < count;) {
    // Six bits hold 0 to 63, so one run covers 7 to 70 zeros. Of 75 zeros, 70 go as a run and the
    // last 5 as single codes.
    u32 zeros = 0;
    while (i + zeros < count && r[i + zeros] == 0 && zeros < 70) ++zeros;
    if (zeros >= 7) {
      PutCode(w, kRun, &state);
      w->Put(zeros - 7, 6);
      i += zeros;
      continue;
    }
    const s32 v = r[i++];
    if (v >= -6 && v <= 6) {
      PutCode(w, kValueCodes[v + 6], &state);
      continue;
    }
    PutCode(w, kEscape, &state);
    const u32 mag = u32(v < 0 ? -v : v);
    // Unary excess over 7, a closing 0, then the sign: -9 gives the escape code, then 1, 1, 0, 0.
    for (u32 j = 7; j < mag; ++j) w->Put(1, 1);
    w->Put(0, 1);
    w->Put(v > 0 ? 1 : 0, 1);
  }
}

void QvPutFrame(BitWriter* w, const QvHeader& h, const QvFrame& f) {
  for (u32 i = 0; i < 12; ++i) w->Put(f.c[i], i < 4 ? 6 : 5);
  // No flag bit is spent on this choice, since c[0] has already been written.
  const bool table = f.c[0] < 32 - h.threshold;
  for (const QvSubframe& s : f.sub) {
    w->Put(s.lag, 8);
    w->Put(s.pitchgain, 4);
    w->Put(s.gain, 6);
    if (h.halfrate) {
      w->Put(s.phase, 1);
      w->Put(s.zerofill, 1);
    }
    QvPutResidual(w, table, s.r, h.halfrate ? 54 : 108);
  }
}

std::vector<u8> QvWrite(const QvHeader& h, const std::vector<QvFrame>& frames, s32 version, bool header) {
  BitWriter w;
  // The continuous form has no markers or padding between frames, and drops any raw block.
  if (version != 1) {
    if (header) QvPutHeader(&w, h);
    for (const QvFrame& f : frames) QvPutFrame(&w, h, f);
    return w.Bytes();
  }
  for (size_t i = 0; i < frames.size(); ++i) {
    const QvFrame& f = frames[i];
    w.Byte(f.raw ? 0xEE : 0x00);
    // The header's 15 bits follow the first marker, and the first frame starts in the middle of a
    // byte. With no frames, no header is written.
    if (i == 0 && header) QvPutHeader(&w, h);
    QvPutFrame(&w, h, f);
    w.Pad();
    if (f.raw) {
      for (s32 v : {s32(f.rawOffset), s32(f.rawSamples.size())}) {
        w.Byte(u8(u16(v) >> 8));
        w.Byte(u8(v));
      }
      for (s16 v : f.rawSamples) {
        w.Byte(u8(u16(v) >> 8));
        w.Byte(u8(v));
      }
    }
  }
  w.Byte(0x00);  // the marker after the last frame
  return w.Bytes();
}

std::vector<QvFrame> QvAnalyse(const std::vector<s16>& samples, const QvHeader& h) {
  f32 gain[64];
  // With gainbase 1 and gainratio 63 the steps run from 16, growing by 1.103 each, to about 7,700.
  gain[0] = 8.0f * f32(h.gainbase + 1);
  const f32 factor = 1.04f + 0.001f * f32(h.gainratio);
  for (s32 i = 1; i < 64; ++i) gain[i] = gain[i - 1] * factor;
  const bool half = h.halfrate != 0;
  std::vector<QvFrame> frames((samples.size() + 431) / 432);
  f32 kc[12] = {};
  f32 y[12] = {};  // the decoder's last outputs, newest first
  for (size_t fi = 0; fi < frames.size(); ++fi) {
    QvFrame& f = frames[fi];
    f32 x[432];
    for (size_t i = 0; i < 432; ++i) {
      const size_t at = fi * 432 + i;
      x[i] = at < samples.size() ? f32(samples[at]) : 0.0f;
    }
    f32 k[12];
    Reflection(x, 432, k);
    f32 target[12];
    for (u32 i = 0; i < 12; ++i) {
      // The last eight coefficients use only indices 16 to 47, about -0.75 to 0.72, and are stored
      // less 16 to fit five bits.
      f.c[i] = i < 4 ? Nearest(k[i], 0, 63) : Nearest(k[i], 16, 47) - 16;
      target[i] = Q(i < 4 ? f.c[i] : f.c[i] + 16);
    }
    const bool table = f.c[0] < 32 - h.threshold;
    f32 step[12], p[4][12];
    // The filter moves from the previous frame's coefficients to the new ones in four quarter
    // steps. Blending reflection coefficients keeps them inside -1..1, so each filter in between
    // is stable.
    for (u32 i = 0; i < 12; ++i) step[i] = (target[i] - kc[i]) * 0.25f;
    for (s32 run = 0; run < 4; ++run) {
      for (u32 i = 0; i < 12; ++i) kc[i] += step[i];
      StepUp(kc, p[run]);
    }
    for (s32 j = 0; j < 4; ++j) {
      QvSubframe& s = f.sub[j];
      // The residual's size, open loop, picks the gain.
      f64 energy = 0;
      for (s32 i = 0; i < 108; ++i) {
        const s32 t = j * 108 + i;
        f32 e = x[t];
        // Uses original samples of this frame and the final filter only; an estimate is enough to
        // choose a gain.
        for (s32 n = 1; n <= 12 && t - n >= 0; ++n) e -= p[3][n - 1] * x[t - n];
        energy += f64(e) * e;
      }
      const f64 rms = std::sqrt(energy / 108);
      const f64 want = table ? rms / 2 : rms / 1.5;
      u32 best = 0;
      for (u32 e = 0; e < 64; ++e)
        if (std::fabs(gain[e] - want) < std::fabs(gain[best] - want)) best = e;
      s.gain = best;
      s.lag = 0;
      s.pitchgain = 0;
      s.phase = 0;
      s.zerofill = 1;
      const f32 ge = gain[best];
      s32 coded = 0;
      for (s32 i = 0; i < 108; ++i) {
        const s32 t = j * 108 + i;
        // The first three filters last 12 samples each; the fourth serves the rest of the frame.
        const s32 run = t < 12 ? 0 : t < 24 ? 1 : t < 36 ? 2 : 3;
        f32 pred = 0.0f;
        for (s32 n = 1; n <= 12; ++n) pred += p[run][n - 1] * y[n - 1];
        s32 r = 0;
        // At half rate odd positions get a zero residual and are not stored, which leaves the 54
        // values QvPutFrame writes.
        if (!half || (i & 1) == 0) {
          const f32 err = (x[t] - pred) / ge;
          if (table) {
            r = s32(std::lround(err));
            // The bound also limits the unary part of an escape to 33 ones.
            r = r < -40 ? -40 : r > 40 ? 40 : r;
          } else {
            // The levels are -2, 0 and 2, so 1.0 is the midpoint: an error of 150 with gain 100
            // becomes 2, or 200.
            r = err > 1.0f ? 2 : err < -1.0f ? -2 : 0;
          }
          s.r[coded++] = r;
        }
        f32 out = ge * f32(r);
        // The sum starts from the scaled residual, so its float rounding can differ from pred + ge
        // * r.
        for (s32 n = 1; n <= 12; ++n) out += p[run][n - 1] * y[n - 1];
        for (s32 n = 11; n > 0; --n) y[n] = y[n - 1];
        y[0] = out;
      }
    }
  }
  return frames;
}

std::vector<u8> EncodeBlockSpeech(const std::vector<s16>& samples, bool halfrate, s32 version) {
  QvHeader h;
  h.halfrate = halfrate ? 1 : 0;
  h.threshold = 0;
  h.gainbase = 1;
  h.gainratio = 63;
  return QvWrite(h, QvAnalyse(samples, h), version);
}

}  // namespace sndenc
