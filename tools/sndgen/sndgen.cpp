// Tones and noise.
#include "sndgen/sndgen.h"

#include <cmath>

namespace sndgen {

namespace {
// xorshift32: a small generator of our own, the same everywhere.
u32 Next(u32* s) {
  u32 x = *s ? *s : 0x9E3779B9u;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *s = x;
  return x;
}
s16 Scale(f64 v, f64 amplitude) {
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
  return false;
}

std::vector<s16> Tone(Wave wave, f64 hz, u32 rate, u32 samples, f64 amplitude, u32 seed) {
  std::vector<s16> out(samples);
  u32 s = seed;
  const f64 phase0 = seed ? f64(Next(&s) % 65536) / 65536.0 : 0.0;
  const f64 step = rate ? hz / f64(rate) : 0.0;
  for (u32 i = 0; i < samples; ++i) {
    f64 p = phase0 + step * f64(i);
    p -= std::floor(p);  // 0..1
    f64 v;
    switch (wave) {
      case Wave::Sine: v = std::sin(p * 6.283185307179586); break;
      case Wave::Square: v = p < 0.5 ? 1.0 : -1.0; break;
      case Wave::Saw: v = 2.0 * p - 1.0; break;
      default: v = p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p; break;
    }
    out[i] = Scale(v, amplitude);
  }
  return out;
}

std::vector<s16> Noise(u32 seed, u32 samples, f64 amplitude) {
  std::vector<s16> out(samples);
  u32 s = seed;
  for (u32 i = 0; i < samples; ++i) out[i] = Scale(f64(s32(Next(&s) >> 16) - 32768) / 32768.0, amplitude);
  return out;
}

}  // namespace sndgen
