// Tones and noise, and the offline synthesis routines.
#include "sndgen/sndgen.h"

#include <cmath>

namespace sndgen {

namespace {
// xorshift32: a small generator of our own, the same everywhere.
u32 Next(u32* s) {
  // Xorshift would stay at zero for ever, so a zero state is replaced by a fixed one.
  u32 x = *s ? *s : 0x9E3779B9u;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *s = x;
  return x;
}
s16 Scale(f64 v, f64 amplitude) {
  // Amplitude is held to 0..1 and the output to plus or minus 32767, so -32768 does not occur.
  // Full scale at amplitude 0.5 gives 16384.
  f64 a = amplitude < 0 ? 0 : amplitude > 1 ? 1 : amplitude;
  f64 s = std::round(v * a * 32767.0);
  return s16(s < -32767 ? -32767 : s > 32767 ? 32767 : s);
}
}  // namespace

bool WaveByName(const std::string& name, Wave* out) {
  static const struct {
    const char* name;
    Wave wave;
  } kWaves[] = {{"sine", Wave::Sine}, {"square", Wave::Square}, {"saw", Wave::Saw}, {"triangle", Wave::Triangle}};
  for (const auto& w : kWaves)
    if (name == w.name) {
      *out = w.wave;
      return true;
    }
  // An unknown name leaves *out untouched; the match is case-sensitive.
  return false;
}

std::vector<s16> Tone(Wave wave, f64 hz, u32 rate, u32 samples, f64 amplitude, u32 seed) {
  std::vector<s16> out(samples);
  u32 s = seed;
  // A nonzero seed picks one of 65536 starting phases; seed 0 starts at phase 0.
  const f64 phase0 = seed ? f64(Next(&s) % 65536) / 65536.0 : 0.0;
  const f64 step = rate ? hz / f64(rate) : 0.0;
  for (u32 i = 0; i < samples; ++i) {
    // Phase comes from the index, not a running sum, so rounding errors do not pile up in long
    // tones.
    f64 p = phase0 + step * f64(i);
    p -= std::floor(p);  // 0..1
    f64 v;
    switch (wave) {
      case Wave::Sine: v = std::sin(p * 6.283185307179586); break;
      case Wave::Square: v = p < 0.5 ? 1.0 : -1.0; break;
      case Wave::Saw: v = 2.0 * p - 1.0; break;
      // Triangle rises from -1 to 1 over the first half cycle and falls back over the second.
      default: v = p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p; break;
    }
    out[i] = Scale(v, amplitude);
  }
  return out;
}

std::vector<s16> Noise(u32 seed, u32 samples, f64 amplitude) {
  std::vector<s16> out(samples);
  u32 s = seed;
  // The top 16 bits, centred, give -1 up to just below 1.
  for (u32 i = 0; i < samples; ++i) out[i] = Scale(f64(s32(Next(&s) >> 16) - 32768) / 32768.0, amplitude);
  return out;
}

namespace {
constexpr f64 kTwoPi = 6.283185307179586;

struct Biquad {
  f64 b0, b1, b2, a1, a2;
};
// Filters in place from a silent history. The input must be saved in x1 before v is overwritten.
void Run(Signal* x, const Biquad& f) {
  f64 x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (f64& v : *x) {
    const f64 y = f.b0 * v + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
    x2 = x1;
    x1 = v;
    y2 = y1;
    y1 = y;
    v = y;
  }
}
// Cookbook coefficients normalised by a0; kind 0 low, 1 high, 2 band pass.
Biquad Design(int kind, f64 hz, f64 q, u32 rate) {
  const f64 nyquist = rate ? f64(rate) / 2.0 : 1.0;
  // At half the sample rate sin(w) is zero and the filter would lose its damping, so the limit
  // sits just below: 15840 Hz at rate 32000.
  const f64 f = hz < 1.0 ? 1.0 : hz > nyquist * 0.99 ? nyquist * 0.99 : hz;
  const f64 w = kTwoPi * f / f64(rate ? rate : 1);
  const f64 c = std::cos(w), alpha = std::sin(w) / (2.0 * (q > 0.01 ? q : 0.01));
  const f64 a0 = 1.0 + alpha;
  Biquad b{};
  if (kind == 0) {
    b.b0 = (1.0 - c) / 2.0;
    b.b1 = 1.0 - c;
    b.b2 = (1.0 - c) / 2.0;
  } else if (kind == 1) {
    b.b0 = (1.0 + c) / 2.0;
    b.b1 = -(1.0 + c);
    b.b2 = (1.0 + c) / 2.0;
  } else {
    // This form has a gain of 1 at the centre frequency, whatever q is.
    b.b0 = alpha;
    b.b1 = 0.0;
    b.b2 = -alpha;
  }
  b.a1 = -2.0 * c;
  b.a2 = 1.0 - alpha;
  b.b0 /= a0;
  b.b1 /= a0;
  b.b2 /= a0;
  b.a1 /= a0;
  b.a2 /= a0;
  return b;
}
}  // namespace

Signal Partials(f64 hz, const std::vector<Partial>& partials, u32 rate, u32 samples, u32 seed) {
  Signal out(samples, 0.0);
  if (!rate) return out;
  u32 s = seed;
  for (const Partial& p : partials) {
    // Partials draw phases in turn from one generator, so reordering them changes the sound for a
    // nonzero seed.
    const f64 phase0 = seed ? f64(Next(&s) % 65536) / 65536.0 : 0.0;
    const f64 step = hz * p.ratio / f64(rate);
    // Decay is the time in seconds to fall to 1/e, about 37 percent; zero or less holds the level.
    const f64 fall = p.decay > 0 ? std::exp(-1.0 / (p.decay * f64(rate))) : 1.0;
    f64 level = p.amplitude;
    for (u32 i = 0; i < samples; ++i) {
      f64 ph = phase0 + step * f64(i);
      ph -= std::floor(ph);
      out[i] += level * std::sin(ph * kTwoPi);
      level *= fall;
    }
  }
  return out;
}

Signal Fm(f64 hz, f64 ratio, f64 index, f64 indexDecay, f64 glide, u32 rate, u32 samples) {
  Signal out(samples, 0.0);
  if (!rate) return out;
  const f64 fall = indexDecay > 0 ? std::exp(-1.0 / (indexDecay * f64(rate))) : 1.0;
  // Glide is the last sample's frequency over the first's: 2 ends an octave higher. The root uses
  // samples - 1 because the first sample is not bent.
  const f64 bend = samples > 1 && glide > 0 ? std::pow(glide, 1.0 / f64(samples - 1)) : 1.0;
  f64 carrier = 0, modulator = 0, k = index, f = hz;
  for (u32 i = 0; i < samples; ++i) {
    out[i] = std::sin(kTwoPi * carrier + k * std::sin(kTwoPi * modulator));
    // The frequency changes per sample, so phase must be summed step by step. The modulator
    // follows f to keep its ratio during a glide.
    carrier += f / f64(rate);
    modulator += f * ratio / f64(rate);
    carrier -= std::floor(carrier);
    modulator -= std::floor(modulator);
    k *= fall;
    f *= bend;
  }
  return out;
}

// Gives the values Noise starts from, before scaling to 16 bits.
Signal NoiseSignal(u32 seed, u32 samples) {
  Signal out(samples);
  u32 s = seed;
  for (f64& v : out) v = f64(s32(Next(&s) >> 16) - 32768) / 32768.0;
  return out;
}

void LowPass(Signal* x, f64 cutoff, f64 q, u32 rate) { Run(x, Design(0, cutoff, q, rate)); }
void HighPass(Signal* x, f64 cutoff, f64 q, u32 rate) { Run(x, Design(1, cutoff, q, rate)); }
void BandPass(Signal* x, f64 centre, f64 q, u32 rate) { Run(x, Design(2, centre, q, rate)); }

void Adsr(Signal* x, f64 attackMs, f64 decayMs, f64 sustain, f64 releaseMs, u32 rate) {
  const f64 perMs = f64(rate) / 1000.0;
  const size_t n = x->size();
  const f64 attack = attackMs * perMs, decay = decayMs * perMs, release = releaseMs * perMs;
  // A release longer than the signal starts at its first sample.
  const f64 releaseFrom = release < f64(n) ? f64(n) - release : 0.0;
  // With zero attack the first branch is not taken, so nothing divides by zero. Decay is a time
  // constant, not a length: the gain nears the sustain level gradually.
  for (size_t i = 0; i < n; ++i) {
    const f64 t = f64(i);
    f64 g;
    if (t < attack)
      g = t / attack;
    else if (decay > 0)
      g = sustain + (1.0 - sustain) * std::exp(-(t - attack) / decay);
    else
      g = sustain;
    // Scales whatever gain the envelope has by then. With a 100-sample release the last sample
    // keeps 1/100 of it, not zero.
    if (release > 0 && t >= releaseFrom) g *= (f64(n) - t) / (f64(n) - releaseFrom);
    (*x)[i] *= g;
  }
}

// Gain swings between 1 - depth and 1, starting midway: depth 0.4 gives 0.6 to 1 from 0.8.
void Tremolo(Signal* x, f64 hz, f64 depth, u32 rate) {
  for (size_t i = 0; i < x->size(); ++i)
    (*x)[i] *= 1.0 - depth + depth * (0.5 + 0.5 * std::sin(kTwoPi * hz * f64(i) / f64(rate ? rate : 1)));
}

Signal Modal(const Signal& excitation, const std::vector<Mode>& modes, u32 rate) {
  // Output ends with the excitation, so ringing needs trailing silence in the input.
  Signal out(excitation.size(), 0.0);
  for (const Mode& m : modes) {
    // y[n] = 2 r cos(w) y[n-1] - r^2 y[n-2] + g sin(w) x[n]: a decaying sine
    // of the mode's frequency for an impulse.
    const f64 r = m.decay > 0 ? std::exp(-1.0 / (m.decay * f64(rate))) : 0.0;
    const f64 w = kTwoPi * m.hz / f64(rate ? rate : 1);
    // The sin(w) factor makes a unit impulse ring at about m.gain whatever the frequency.
    const f64 a1 = 2.0 * r * std::cos(w), a2 = r * r, g = m.gain * std::sin(w);
    f64 y1 = 0, y2 = 0;
    for (size_t i = 0; i < excitation.size(); ++i) {
      const f64 y = a1 * y1 - a2 * y2 + g * excitation[i];
      y2 = y1;
      y1 = y;
      out[i] += y;
    }
  }
  return out;
}

Signal Mix(const Signal& a, const Signal& b, f64 gain) {
  // The shorter signal counts as silence past its end.
  Signal out(a.size() > b.size() ? a.size() : b.size(), 0.0);
  for (size_t i = 0; i < a.size(); ++i) out[i] += a[i];
  for (size_t i = 0; i < b.size(); ++i) out[i] += b[i] * gain;
  return out;
}

std::vector<s16> ToSamples(const Signal& x, f64 peak) {
  f64 top = 0;
  for (f64 v : x) top = std::fabs(v) > top ? std::fabs(v) : top;
  std::vector<s16> out(x.size(), 0);
  // Silence has no peak to scale by and stays zero. Otherwise the loudest value lands on peak: at
  // 0.8 it becomes 26214.
  if (top <= 0) return out;
  for (size_t i = 0; i < x.size(); ++i) out[i] = Scale(x[i] / top, peak);
  return out;
}

}  // namespace sndgen
