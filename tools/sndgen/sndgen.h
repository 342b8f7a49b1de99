// Test signals for the sound tools and the voice engine's tests: tones and
// noise, repeatable from a seed; and the offline synthesis the disc's sounds
// are made with: partials, two-operator FM, filters, envelopes and modal
// resonators over signals of doubles, turned into samples last.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace sndgen {

enum class Wave { Sine, Square, Saw, Triangle };
// Wave by name ("sine", "square", "saw", "triangle"); false when unknown.
bool WaveByName(const std::string& name, Wave* out);

// `samples` samples of a tone of hz at rate, peak amplitude 0..1; the seed
// picks the starting phase (0 starts at phase 0).
std::vector<s16> Tone(Wave wave, f64 hz, u32 rate, u32 samples, f64 amplitude, u32 seed);
// White noise, peak amplitude 0..1, the same for the same seed.
std::vector<s16> Noise(u32 seed, u32 samples, f64 amplitude);

// ---- synthesis (a Signal is one channel of doubles, nominally -1..1)
using Signal = std::vector<f64>;

// One partial of an additive tone: frequency as a multiple of the
// fundamental, amplitude, and decay time constant in seconds (0: steady).
struct Partial {
  f64 ratio;
  f64 amplitude;
  f64 decay;
};
// A sum of partials of hz; the seed picks each partial's starting phase
// (0 starts every partial at phase 0).
Signal Partials(f64 hz, const std::vector<Partial>& partials, u32 rate, u32 samples, u32 seed);
// Two-operator FM: a sine carrier at hz phase-modulated by a sine at
// hz x ratio with an index that decays from index to 0 with the time
// constant indexDecay seconds (0: steady). glide multiplies the frequency
// over the whole length (1: none), exponentially.
Signal Fm(f64 hz, f64 ratio, f64 index, f64 indexDecay, f64 glide, u32 rate, u32 samples);
// White noise -1..1, the same for the same seed.
Signal NoiseSignal(u32 seed, u32 samples);
// Biquad filters (cookbook forms), in place: cutoff or centre in hertz, q > 0.
void LowPass(Signal* x, f64 cutoff, f64 q, u32 rate);
void HighPass(Signal* x, f64 cutoff, f64 q, u32 rate);
void BandPass(Signal* x, f64 centre, f64 q, u32 rate);
// Linear attack, exponential-ish decay to the sustain level, and a linear
// release over the last releaseMs, in place (times in milliseconds).
void Adsr(Signal* x, f64 attackMs, f64 decayMs, f64 sustain, f64 releaseMs, u32 rate);
// Amplitude modulation by 1 - depth + depth x (0.5 + 0.5 sin), in place.
void Tremolo(Signal* x, f64 hz, f64 depth, u32 rate);
// One mode of a struck body: frequency, decay time constant (s), gain.
struct Mode {
  f64 hz;
  f64 decay;
  f64 gain;
};
// The excitation through a bank of two-pole resonators, one per mode, summed.
Signal Modal(const Signal& excitation, const std::vector<Mode>& modes, u32 rate);
// a + b x gain, as long as the longer one.
Signal Mix(const Signal& a, const Signal& b, f64 gain);
// Samples scaled so that the largest magnitude is peak (0..1); silence stays
// silence.
std::vector<s16> ToSamples(const Signal& x, f64 peak);

}  // namespace sndgen
