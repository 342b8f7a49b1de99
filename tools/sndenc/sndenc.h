// Sample encoders for the voice engine's two formats: 16-bit big-endian PCM
// and 4-bit ADPCM (8-byte frames: a header byte, pair << 4 | scale, then 14
// nibbles; eight coefficient pairs per channel, 1.11 fixed point).
#pragma once
#include <cstddef>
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

// ---------------------------------------------------------------------------
// The sound library's own codings, decoded by the CPU mixer.
// ---------------------------------------------------------------------------
namespace sndenc {

// XA-style ADPCM: 15-byte coded blocks of 28 samples (predictor << 4 | shift,
// 14 bytes of 4-bit codes, high nibble first) and 61-byte raw blocks (0xEE,
// two big-endian history values, most recent first, 28 big-endian samples).
struct XaOptions {
  f32 rawError = 0;    // a coded block whose largest error exceeds this goes raw (0: never)
  u32 rawFrom = 0;     // no raw blocks before this sample
  f32 y1 = 0, y2 = 0;  // the decoder's history at the first sample
};
std::vector<u8> EncodeXa(const s16* samples, u32 count, XaOptions* options);
inline std::vector<u8> EncodeXa(const std::vector<s16>& samples) {
  XaOptions o;
  return EncodeXa(samples.data(), u32(samples.size()), &o);
}
// A looped sample: the data (whole sample) and, for codec versions 3 and up,
// the loop region coded on from the history at the loop start. Versions up to
// 2 use no loop data and keep the data before the loop block free of raw blocks.
struct XaLoop {
  std::vector<u8> data;
  std::vector<u8> loopdata;
};
XaLoop EncodeXaLoop(const std::vector<s16>& samples, u32 loopStart, u32 loopEnd, s32 version, f32 rawError = 0);
// Bytes of the first n samples' blocks of XA data (walking the block marks);
// SIZE_MAX when the data ends first.
size_t XaBytesFor(const u8* data, size_t size, u32 samples);

// Block speech codec: an LSB-first bit writer and the frame records it writes.
class BitWriter {
 public:
  void Put(u32 value, u32 bits);
  void Pad();  // to a whole byte
  void Byte(u8 b);
  std::vector<u8>& Bytes() { return bytes_; }
  size_t BitCount() const { return bytes_.size() * 8 - (bitsInLast_ ? 8 - bitsInLast_ : 0); }

 private:
  std::vector<u8> bytes_;
  u32 bitsInLast_ = 0;
};

struct QvHeader {
  u32 halfrate = 0, threshold = 0, gainbase = 0, gainratio = 0;  // 1, 4, 4, 6 bits
};
struct QvSubframe {
  u32 lag = 0, pitchgain = 0, gain = 0, phase = 0, zerofill = 1;
  s32 r[108] = {};  // residual values at the coded positions
};
struct QvFrame {
  u32 c[12] = {32, 32, 32, 32, 16, 16, 16, 16, 16, 16, 16, 16};  // all 0.0
  QvSubframe sub[4];
  // Version 1 only: a raw block after the frame (marker 0xEE before it).
  bool raw = false;
  s16 rawOffset = 0;
  std::vector<s16> rawSamples;
};
void QvPutHeader(BitWriter* w, const QvHeader& h);
// One frame's bits; table coding when c[0] is below the header's threshold.
void QvPutFrame(BitWriter* w, const QvHeader& h, const QvFrame& f);
void QvPutResidual(BitWriter* w, bool table, const s32* r, u32 count);
// A whole coded sample: version 1 (markers, raw blocks) or 0 (continuous);
// without the header when the frames continue an earlier piece.
std::vector<u8> QvWrite(const QvHeader& h, const std::vector<QvFrame>& frames, s32 version, bool header = true);
// The simple LPC encoder: 12 reflection coefficients per 432 samples, the
// residual quantised in closed loop against the decoder's own synthesis.
std::vector<QvFrame> QvAnalyse(const std::vector<s16>& samples, const QvHeader& h);
std::vector<u8> EncodeBlockSpeech(const std::vector<s16>& samples, bool halfrate, s32 version);

// Time-stretch data: byte 0 (0), half segment length h, big-endian frames
// covered, then one splice offset per segment chosen by autocorrelation.
std::vector<u8> MakeTimeStretch(const std::vector<s16>& samples, u32 half);

}  // namespace sndenc
