// Host audio interface and voice library: 64 software voices in place of the
// audio DSP, mixed into 16-bit output at 32 kHz in frames of 160 samples (5 ms).
//
// The frame runs on the interrupt dispatcher (so under the interrupt lock) in
// both clock modes from the program's start (see axsink.h); before AXInit and
// after AXQuit it is silence. Each frame, for every running voice in index
// order:
//   1. sync: parameters written directly into the voice's parameter block are
//      taken only where the caller raised their sync bits (mix levels and
//      deltas, mixer control, volume envelope). Write them with interrupts
//      disabled, or a frame can see half an update.
//   2. fetch and resample: 16-bit big-endian PCM (addresses in 16-bit units)
//      or 4-bit ADPCM (addresses in nibbles) from auxiliary RAM; linear
//      interpolation at the voice's ratio (0..4, 16.16 fixed point).
//   3. envelope and mix: per sample, the volume envelope (0x8000 = 1.0) and
//      then each of the nine mix paths (0x8000 = 1.0) that its mixer-control
//      bits enable; a level with its ramp bit set moves by its delta after
//      every sample for the 320 samples (two frames) that follow its sync,
//      then holds, and its delta reads back as 0.
//   4. write-back: state, current address, ADPCM predictor and history,
//      envelope and mix levels are written back into the parameter block.
// Then the auxiliary-A buses go to the registered callback, whose buffers come
// back into the output, and the frame is clamped to 16 bits for the sink.
//
// 4-bit ADPCM: 8-byte frames of a header byte and 14 samples. The header's
// high nibble picks a coefficient pair (masked to 0..7: a block holds eight),
// its low nibble is the scale. A sample is
//   clamp16((((nibble << scale) << 11) + c0 * y1 + c1 * y2 + 1024) >> 11)
// with the signed nibble, the pair (c0, c1) and history y1 (last), y2. A header
// is read only when the address enters a new 16-nibble frame (or is placed on
// a header nibble); voice starts and loop wraps take the predictor/scale from
// the parameter block. Playback runs through the end address inclusive: after
// the sample at (or past) the end, a looping voice goes to its loop address
// and takes the loop predictor/scale and history, any other voice stops
// (state 0). Coefficient blocks in sample data are eight big-endian pairs;
// the parameter block holds them in host order.
//
// Output routing. Stereo mode: L and R paths to the outputs, the surround
// path to both at -3 dB; auxiliary A (L, R, S) goes to the callback and comes
// back on the same paths; auxiliary B has no return and is silent.
// Matrix-surround mode: L and R to the front pair, auxiliary B L and R to the
// rear pair, the surround path to both rears at -3 dB; the callback gets four
// buffers (auxiliary A L, R, auxiliary A surround, auxiliary B surround) that
// come back on front left, front right, rear left and rear right.
//
// Auxiliary RAM outside its size reads as zero; a voice never reads beyond it.
#pragma once
#include "platform/types.h"

// ---- audio interface -----------------------------------------------------
// Starts the audio interface (the stack argument is unused); the frame clock
// runs from then on if the program has not started it already.
void AIInit(u8* stack);

// ---- sizes ------------------------------------------------------------------
inline constexpr u32 AX_MAX_VOICES = 64;
inline constexpr u32 AX_SAMPLE_RATE = 32000;
inline constexpr u32 AX_FRAME_SAMPLES = 160;
// Mix ramps last two frames.
inline constexpr u32 AX_RAMP_SAMPLES = 320;

// ---- priorities -------------------------------------------------------------
inline constexpr u32 AX_PRIORITY_FREE = 0;    // not a valid request
inline constexpr u32 AX_PRIORITY_LOWEST = 1;
inline constexpr u32 AX_PRIORITY_NODROP = 31;  // never dropped for another voice

// ---- voice parameters -----------------------------------------------------------
inline constexpr u16 AX_PB_STATE_STOP = 0;
inline constexpr u16 AX_PB_STATE_RUN = 1;

inline constexpr u16 AX_PB_FORMAT_ADPCM = 0x00;
inline constexpr u16 AX_PB_FORMAT_PCM16 = 0x0A;

// Sample-rate conversion: none steps one input sample per output sample;
// linear (and any other value) interpolates at the voice's ratio.
inline constexpr u32 AX_SRC_TYPE_NONE = 0;
inline constexpr u32 AX_SRC_TYPE_LINEAR = 1;

// Output modes.
inline constexpr u32 AX_MODE_STEREO = 0;
inline constexpr u32 AX_MODE_SURROUND = 2;  // matrix surround, four outputs

// The nine mix paths, in this order.
enum AXMixPath : u32 {
  AX_MIX_L,
  AX_MIX_R,
  AX_MIX_S,
  AX_MIX_AUXA_L,
  AX_MIX_AUXA_R,
  AX_MIX_AUXA_S,
  AX_MIX_AUXB_L,
  AX_MIX_AUXB_R,
  AX_MIX_AUXB_S,
  AX_MIX_PATHS
};

// Mixer control: bit p mixes path p; bit 16 + p ramps it by its delta; the
// surround bit marks a voice panned for matrix surround (routing follows the
// output mode).
inline constexpr u32 AX_MIXCTRL_PATH(u32 p) { return 1u << p; }
inline constexpr u32 AX_MIXCTRL_RAMP(u32 p) { return 1u << (16 + p); }
inline constexpr u32 AX_MIXCTRL_SURROUND = 0x80000000u;

// Sync bits for fields written directly into the parameter block.
inline constexpr u32 AX_SYNC_USER_MIX = 0x0001;
inline constexpr u32 AX_SYNC_USER_MIXCTRL = 0x0002;
inline constexpr u32 AX_SYNC_USER_VE = 0x0004;

struct AXPBADDR {
  u16 loopFlag;  // 1: wrap to loopAddress after endAddress
  u16 format;    // AX_PB_FORMAT_*
  u32 loopAddress;
  u32 endAddress;
  u32 currentAddress;
};

struct AXPBADPCM {
  s16 coefs[16];  // eight pairs, host order
  u16 gain;       // recorded; samples pass at unit gain
  u16 predScale;  // pair << 4 | scale
  s16 yn1;
  s16 yn2;
};

struct AXPBADPCMLOOP {
  u16 loopPredScale;
  s16 loopYn1;
  s16 loopYn2;
};

// Volume envelope: level (0x8000 = 1.0) and its per-sample delta.
struct AXPBVE {
  u16 currentVolume;
  s16 currentDelta;
};

// Mix levels (0x8000 = 1.0) and per-sample deltas, by AXMixPath.
struct AXPBMIX {
  u16 level[AX_MIX_PATHS];
  s16 delta[AX_MIX_PATHS];
};

struct AXPB {
  u16 state;       // AX_PB_STATE_*
  u16 srcType;     // AX_SRC_TYPE_*
  u32 ratio;       // 16.16 input samples per output sample, 0..0x40000
  u32 mixerCtrl;   // AX_MIXCTRL_*
  AXPBVE ve;
  AXPBMIX mix;
  AXPBADDR addr;
  AXPBADPCM adpcm;
  AXPBADPCMLOOP adpcmLoop;
};

struct AXVPB;
// Called when the library takes a voice away for a request of higher
// priority, before the voice goes to its new owner.
using AXVoiceCallback = void (*)(AXVPB* vpb);

struct AXVPB {
  u32 index;        // 0..63
  u32 priority;     // 1..31 while acquired, 0 when free
  AXVoiceCallback callback;
  u32 userContext;
  u32 sync;         // AX_SYNC_USER_* raised by direct writes
  AXPB pb;
};

// Buffers of one frame for the auxiliary-A callback: three (L, R, S) in
// stereo mode, four in matrix surround; 160 32-bit samples each. What the
// callback leaves in them is mixed into the output.
using AXAuxCallback = void (*)(void* data, void* context);

// Resets every voice, stereo mode, no callback; frames mix from now on.
void AXInit();
// Stops and frees every voice; frames are silent until the next AXInit.
void AXQuit();
// Recorded only: the host output is clamped, never compressed.
void AXSetCompressor(u32 on);
// AX_MODE_STEREO or AX_MODE_SURROUND; other values are refused.
void AXSetMode(u32 mode);
u32 AXGetMode();
void AXRegisterAuxACallback(AXAuxCallback callback, void* context);

// A free voice, stopped and cleared, at priority 1..31. With all 64 busy the
// voice of lowest priority below the request (the oldest among equals) is
// dropped through its callback and handed over. Null when the priority is
// out of range or nothing can be dropped.
AXVPB* AXAcquireVoice(u32 priority, AXVoiceCallback callback, u32 userContext);
// Stops the voice and returns it to the free pool.
void AXFreeVoice(AXVPB* vpb);
void AXSetVoiceSrcType(AXVPB* vpb, u32 type);
void AXSetVoiceAdpcm(AXVPB* vpb, const AXPBADPCM* adpcm);
void AXSetVoiceAdpcmLoop(AXVPB* vpb, const AXPBADPCMLOOP* loop);
// Sets the addresses and format; the resampler starts afresh.
void AXSetVoiceAddr(AXVPB* vpb, const AXPBADDR* addr);
void AXSetVoiceState(AXVPB* vpb, u16 state);
// Input samples per output sample; clamped to 0..4 (not-a-number is 0).
void AXSetVoiceSrcRatio(AXVPB* vpb, f32 ratio);

// One ADPCM sample from its signed nibble, header byte and history; the
// definition above, for encoders and checks.
s16 AXDecodeAdpcmNibble(s32 nibble, u8 header, const s16 coefs[16], s16 yn1, s16 yn2);
