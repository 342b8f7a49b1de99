// 16-bit PCM WAV files: a reader for what the sound tools and tests take in,
// and a writer of whole images (the sink's header helper).
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace wav {

struct Audio {
  u32 channels = 1;
  u32 sampleRate = 32000;
  std::vector<s16> samples;  // interleaved
  u32 Frames() const { return channels ? u32(samples.size() / channels) : 0; }
};

// Reads a RIFF/WAVE image of 16-bit integer PCM (format 1, or extensible with
// the PCM sub-format); false with the reason in *error.
bool Parse(const std::vector<u8>& bytes, Audio* out, std::string* error);
bool ReadFile(const std::string& path, Audio* out, std::string* error);
std::vector<u8> Write(const Audio& audio);

}  // namespace wav
