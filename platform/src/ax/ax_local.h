// Internals of the voice library, its frame and its sinks.
#pragma once
#include <string>

#include "platform/ax.h"

namespace plat::ax {

// Engine-side state of one voice beside its parameter block.
struct VoiceRun {
  bool acquired = false;
  u64 acquiredSeq = 0;  // order of acquisition: the oldest is dropped first
  // Resampler: position between h0 and h1, 16 fraction bits.
  u32 frac = 0;
  s16 h0 = 0, h1 = 0;
  // The voice ran off its end this frame: the held samples still play in
  // the next one.
  bool drain = false;
  // Levels in use (taken from the parameter block at a sync).
  AXPBVE ve{};
  u32 veRampLeft = 0;
  AXPBMIX mix{};
  u32 mixRampLeft = 0;
  u32 mixerCtrl = 0;
};

struct State {
  bool inited = false;  // between AXInit and AXQuit
  u32 mode = AX_MODE_STEREO;
  bool modeSet = false;  // AXSetMode called since the sink opened
  u32 compressor = 0;
  AXAuxCallback auxA = nullptr;
  void* auxAContext = nullptr;
  u64 seq = 0;
  AXVPB vpb[AX_MAX_VOICES];
  VoiceRun run[AX_MAX_VOICES];
};
State& S();

// One ADPCM sample (the definition in ax.h); inline for the mixer.
inline s16 DecodeAdpcm(s32 nibble, u32 header, const s16* coefs, s32 yn1, s32 yn2) {
  const u32 pair = (header >> 4) & 7;  // a block holds eight pairs
  const s64 v = s64(nibble) * (s64(2048) << (header & 15)) + s64(coefs[pair * 2]) * yn1 +
                s64(coefs[pair * 2 + 1]) * yn2 + 1024;
  const s64 s = v >> 11;
  return s16(s < -32768 ? -32768 : s > 32767 ? 32767 : s);
}

// Mixes one frame into out (160 interleaved frames of 2 or 4 channels) and
// returns the channel count. Runs under the interrupt lock.
// heard: false when nothing takes the frame (no file, device or caller):
// voices then move on without producing samples.
u32 MixFrame(s16* out, bool heard = true);
// Resets voices and callbacks (AXInit, AXQuit, platform reset).
void ResetVoices();

// Sinks (ax_sink.cpp).
void SinkModeSet();  // AXSetMode was called
void SinkFrame(const s16* frame, u32 channels);
void Log(const char* line);

// The host sound device (ax_device.cpp): false with a reason when none opens.
bool DeviceOpen(std::string* error);
void DevicePush(const s16* stereo);  // 160 stereo frames
// Closes the device; gives the late and dropped frame counts.
void DeviceClose(u64* late, u64* dropped);

}  // namespace plat::ax
