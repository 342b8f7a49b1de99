// Where the voice library's frames go: nowhere (null), a WAV file (--wav FILE)
// or, in real-clock runs, the host's sound device through SDL2.
//
// The frame clock: every 5 ms of the running clock the dispatcher mixes one
// frame (ax.h) and hands it to the sink. Virtual runs never open a device, so
// they repeat byte for byte. The WAV file has 2 channels, or 4 (front left,
// front right, rear left, rear right) when the output mode at the first sound
// (or at the end of a silent run) is matrix surround; the silence before it is
// written in that layout, and later mode changes keep it.
// The device plays stereo: a 4-channel frame is folded with
//   Lt = L - 0.866 Ls - 0.5 Rs,  Rt = R + 0.5 Ls + 0.866 Rs  (clamped).
// It pulls from a queue of 20 to 60 ms: a frame missing when the device needs
// it is played as silence, a frame that would overfill the queue pushes the
// oldest out; both are counted and logged when the sink stops.
#pragma once
#include <string>

#include "platform/types.h"

struct PlatAudioOptions {
  std::string wavFile;  // --wav FILE
};
// Takes arg (and value) if it is a sound option: 0 when not, 1 or 2 for the
// words used, -1 with *error when the value is missing.
int PlatAudioTakeOption(const char* arg, const char* value, PlatAudioOptions* out, std::string* error);

// Opens the sink the options ask for (a WAV file; else the device in a real-
// clock run when one opens; else null) and starts the frame clock at the
// current time. False with *error when the file cannot be written.
bool PlatAudioStart(const PlatAudioOptions& options, std::string* error);
// Stops the frame clock and closes the sink (the WAV file gets its sizes);
// late and dropped frames of the device are logged.
void PlatAudioStop();
// Where the sink's messages go (none by default).
void PlatAudioSetLogFunc(void (*log)(const char* line));

// Starts the frame clock alone (null sink) unless it runs; AIInit calls it.
void PlatAudioStartClock();
// Frames mixed since the clock started.
u64 PlatAudioFrames();

// Test and benchmark hooks: mixes one frame now, as the clock would, and
// returns its channel count (2 or 4); out (if given) receives 160 interleaved
// frames. The frame also goes to the open sink. With neither out, a WAV file
// nor a device, nothing hears the frame: voices move on (addresses, ends,
// envelopes, ramps) without producing samples.
u32 PlatAudioRunFrame(s16* out);
// Inside the mix of a frame (its callbacks): whether anything hears it (an
// out buffer, a WAV file or the device). Outside a mix: false.
bool PlatAudioFrameHeard();
// Opens a WAV sink alone (no clock); PlatAudioStop closes it.
bool PlatAudioOpenWav(const char* path, std::string* error);

// The 44-byte header of a 16-bit PCM WAV file.
void PlatWavHeader(u32 channels, u32 sampleRate, u32 dataBytes, u8 out[44]);

// Folds a 4-channel frame to stereo as the device does.
void PlatAudioFoldToStereo(const s16* quad, u32 frames, s16* stereo);
