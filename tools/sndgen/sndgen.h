// Test signals for the sound tools and the voice engine's tests: tones and
// noise, repeatable from a seed.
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

}  // namespace sndgen
