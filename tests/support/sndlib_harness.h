// The sound library on the host voice engine in the virtual clock: start and
// stop it, place samples (written by tools/sndenc) in auxiliary RAM, build
// timbre headers in code, start a timbre as the patch player does, and run
// audio frames with the library's audio thread between them.
#pragma once
#include <string>
#include <vector>

#include "Source/Common/sndlib/sndlib.h"

namespace sndtest {

struct Options {
  u32 channels = 2;  // output channels: 1, 2 or 4
  s32 dspvoices = 48;
  u8 stealequal = 1;
  f32 timerperiod = -1.0f;
  u8 maxpacketchannels = 8;
  std::string wav;  // when set, the run's output goes to this WAV file
  bool lowheap = false;  // the heap in the console map (event-module instances need it)
};

// Resets the platform to the virtual clock and starts the library on a
// 204,800-byte heap. False when it did not start.
bool Up(const Options& options = {});
// Shuts the library down (joining its thread) and the platform.
void Down();
// Audio frames (5 ms) to run; the audio thread runs after each.
void RunFrames(u32 frames);

// A sample in auxiliary RAM with the records its timbre header points at.
struct Sample {
  u32 aram = 0;
  u8 addr[4] = {};
  std::vector<std::vector<u8>> coefs;  // per channel (ADPCM)
  std::vector<std::vector<u8>> loops;  // per channel loop context (ADPCM)
  SNDIPATCHHEADER base{};
  // The timbre header, pointing into this record (keep it alive and in place).
  SNDIPATCHHEADER Header() const;
};
// 16-bit PCM (7) or DSP ADPCM (18), one vector per channel, all the same
// length; loopStart < 0 makes a one-shot.
Sample MakeSample(const std::vector<std::vector<s16>>& channels, u8 rep, u16 rate, s32 loopStart = -1);
// Copies bytes to a new aux-RAM block and waits for the transfer.
u32 Upload(const std::vector<u8>& bytes);

// Starts one timbre on fresh voices as the patch player does (under the
// lock); a handle or a negative error.
s32 Play(const SNDIPATCHHEADER& header, const SNDPLAYOPTS& opts);
SNDPLAYOPTS DefaultOpts();

}  // namespace sndtest
