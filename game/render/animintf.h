// The game's side of the animation system: its start and stop for a scene,
// the fix-up of each animation file's compression tables, and the bit-level
// and fixed-point primitives with which compressed motion is unpacked.
#pragma once
#include "Source/Common/Anim/anim.h"
#include "platform/ptr32.h"
#include "platform/types.h"

struct ResFileT;

extern ResFileT* AnimIntf_Resource;
extern u8 _bAnimIntfInited;

// A compression table once relocated: the channel count, then the bias and
// scale tables (host order s16, one per channel), two tables nothing reads,
// and the bit table (destination index and width in bits per channel).
struct AnimCmpInfo_t {
  u32 NumChannels;
  Ptr32<s16> pBias;
  Ptr32<s16> pScale;
  Ptr32<u8> pUnused3;
  Ptr32<u8> pUnused4;
  Ptr32<u8> pBits;
};
static_assert(sizeof(AnimCmpInfo_t) == 24);
constexpr u32 ANIMCMP_MAX_CHANNELS = 192;  // 64 joints, three angles each

// The header of a motion frame as stored: bytes only, as a frame may start
// at an odd address. Its joint data follows.
struct MotionFrame_t {
  u8 NumJoints;    // bits 0-5 are the count; the rest mean nothing
  u8 Flags;        // bit 7 extended Z; bits 3-4 its bits 16-17; bit 5 its sign
  u8 Yaw[2];       // big-endian s16, a 24-bit angle shifted right by 8
  u8 Trans[3][2];  // big-endian s16 X, Y, Z in 1/4096
};
constexpr u32 ANIMFRAME_HEADER = sizeof(MotionFrame_t);
static_assert(ANIMFRAME_HEADER == 10);
inline u32 MotionFrameJoints(const MotionFrame_t* f) { return f->NumJoints & 0x3F; }
// Joint-data bytes of a compressed frame: whole 64-bit words.
inline u32 AnimCmpFrameBytes(u32 totalBits) { return ((totalBits + 63) / 64) * 8; }
// Total bits of a table's channels.
u32 AnimCmpTotalBits(const AnimCmpInfo_t* pInfo);

using AnimIntfSeqOpcodeFuncT = AnimUserOpcodeFuncT;

// Starts the animation system for a scene; the result of the state start.
u32 AnimIntfSetupForGame(const char* pResFile, AnimFileSetup_t* pSetup, AnimUserOpcodeFuncT pProcess,
                         AnimUserOpcodeFuncT pSkip, AnimFileRelocateFuncT pRelocate);
void AnimIntfShutdownAfterGame();
void AnimIntfLoadStandard();
u32 AnimIntfLoadResident(u32 id);
void AnimIntfUnloadAll();
// Relocates the compression tables of a file the engine has relocated;
// non-zero refuses the file (tables or frames outside it, bad widths).
u32 AnimExtnRelocateFile(AnimFileFormat_t* pFile, u32 Size);

// ---- bit streams -------------------------------------------------------------
enum BitStreamMode_t : s32 { BITSTREAM_CLOSED = -1, BITSTREAM_READ = 0 };
struct BitStream_t {
  const u8* pData;
  s32 Mode;
  u32 WordIndex;
  s32 BitPos;     // 63: the word's most significant bit
  u32 NumWords;   // words that may be read; those past it read as 0
};
void OpenBitStream(BitStream_t* pStream, const void* pData, s32 mode, u32 numBytes = 0xFFFFFFFFu);
// The next n bits (1-64), most significant first; 0 for any other n.
u64 ReadBitStream(BitStream_t* pStream, u32 n);
// Closes the stream; the bytes consumed in whole 64-bit words.
u32 CloseBitStream(BitStream_t* pStream);

// ---- channel arithmetic (16-bit channels, t in 1/4096) ------------------------
void RlerpFrame(s16* dst, const s16* a, const s16* b, s32 t, u32 n);
void RlerpCmpFrame(s16* dst, const s16* a, const s16* b, s32 t, u32 n, const s16* bias, const s16* scale);
void DecompFrame(s16* dst, const s16* src, u32 n, const s16* bias, const s16* scale);
