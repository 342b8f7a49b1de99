// Sound stream files: a request is a header chunk ("SCHl": a "PT" tagged
// patch or a "GSTR" generic header), data chunks ("SCDl": big-endian frame
// count and per-channel offsets, then each channel's coded samples) and an
// end chunk ("SCEl"). Chunk sizes are little-endian and include the 8-byte
// chunk header. Built over tools/chunkstream's framing.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace sndstream {

struct Spec {
  u8 rep = 10;          // 7 PCM16, 10 XA-style ADPCM, 4 (half rate) / 22 block speech codec
  u16 rate = 24000;
  u8 platformver = 3;   // codec version (PT headers; GSTR headers mean 3)
  bool generic = false;  // a "GSTR" header instead of a "PT" patch
  u32 framesPerChunk = 0;  // 0: a sensible size for the coding
  u16 render = 0x4;     // PT only: the render mode (0x4 the CPU mixer, 0x200 the DSP)
  std::vector<std::vector<u8>> stretch;  // PT only: time-stretch data per channel
  u32 stretchHalf = 0;  // PT only: when stretch is empty, data made with this half segment length
  std::vector<std::vector<u8>> userdata;  // PT only: user-data blocks
};

std::vector<u8> Chunk(const char type[4], const std::vector<u8>& payload);
std::vector<u8> HeaderChunk(const Spec& spec, u8 channels, u32 frames);
// Per-channel coded bytes of frames frames.
std::vector<u8> DataChunk(u32 frames, const std::vector<std::vector<u8>>& channels);
std::vector<u8> EndChunk();
// A whole request: header, data chunks, end. Channels of equal length.
std::vector<u8> Encode(const std::vector<std::vector<s16>>& channels, const Spec& spec);
// The sample disc: nmusic.dat (the soundtracks' songs at 0-7, the speed
// zone's at 18-20, the prologue's at 27; stereo XA at 24 kHz), the preview
// streams of nsound.dat's resources 44-48 (index 0..4; 44 and 45 the music
// previews) and its streamed effects 49-92 (celebration, victory-lane songs,
// series themes; empty for any other resource).
bool WriteNmusic(const std::string& dir, std::string* error);
std::vector<u8> PreviewStream(u32 index);
std::vector<u8> EffectStream(u32 resource);
// The song sequencer: a listed song rendered to stereo 24 kHz PCM.
std::vector<std::vector<s16>> RenderSong(const std::string& name, double seconds);
std::vector<std::string> SongNames();
// Writes fuzz seeds under dir/fuzz_sndstream.
bool WriteSeeds(const std::string& dir, std::string* error);

}  // namespace sndstream
