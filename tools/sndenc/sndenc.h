// Sample encoders for the voice engine's two formats: 16-bit big-endian PCM
// and 4-bit ADPCM (8-byte frames: a header byte, pair << 4 | scale, then 14
// nibbles; eight coefficient pairs per channel, 1.11 fixed point).
#pragma once
#include <vector>

#include "platform/types.h"

namespace sndenc {

std::vector<u8> EncodePcm16(const std::vector<s16>& samples);

inline constexpr u32 kNoLoop = 0xFFFFFFFFu;

struct AdpcmChannel {
  s16 coefs[16] = {};
  u8 predScale = 0;      // header of the first frame
  u16 loopPredScale = 0;  // header of the frame holding the loop start
  s16 loopYn1 = 0, loopYn2 = 0;  // history before the loop start
  u32 samples = 0;
  std::vector<u8> data;  // whole 8-byte frames
};

// Encodes one channel; the loop context is filled when loopStart is a sample
// index inside it.
AdpcmChannel EncodeAdpcm(const std::vector<s16>& samples, u32 loopStart = kNoLoop);
// Nibble address of sample i from the start of the channel's data.
inline u32 AdpcmNibble(u32 i) { return i / 14 * 16 + 2 + i % 14; }
// The coefficient block as stored with sample data: eight big-endian pairs.
std::vector<u8> CoefBlock(const AdpcmChannel& channel);

}  // namespace sndenc
