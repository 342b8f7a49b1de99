// Shared by the voice library's tests: a fixture with the library up, sample
// data placed in auxiliary RAM, voice set-up in the library's own calls and
// an ADPCM decoder written from the format's definition alone.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/ax.h"
#include "platform/axsink.h"
#include "platform/byteorder.h"
#include "platform/interrupt.h"
#include "platform/memmap.h"
#include "platform/os.h"

class AxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatReset();
    plat::MemMapInit();
    AXInit();
  }
  void TearDown() override {
    PlatAudioStop();
    AXQuit();
    PlatReset();
  }
};

inline void PutBytes(u32 at, const std::vector<u8>& b) {
  for (size_t i = 0; i < b.size(); ++i) plat::AuxRamBuffer()[at + i] = b[i];
}
inline void PutPcm16(u32 at, const std::vector<s16>& s) {
  for (size_t i = 0; i < s.size(); ++i) plat::put_be16(plat::AuxRamBuffer() + at + i * 2, u16(s[i]));
}

// Starts a voice: addresses in the format's units.
inline void Play(AXVPB* v, u16 format, u32 cur, u32 end, u32 loop, bool looping, f32 ratio = 1.0f) {
  AXSetVoiceSrcType(v, AX_SRC_TYPE_LINEAR);
  AXPBADDR a{};
  a.loopFlag = looping ? 1 : 0;
  a.format = format;
  a.loopAddress = loop;
  a.endAddress = end;
  a.currentAddress = cur;
  AXSetVoiceAddr(v, &a);
  AXSetVoiceSrcRatio(v, ratio);
  AXSetVoiceState(v, AX_PB_STATE_RUN);
}

// Writes levels of the listed paths (the others 0) and the envelope, and
// raises their sync bits, as a direct writer does.
inline void SetMix(AXVPB* v, std::initializer_list<std::pair<u32, u16>> levels, u16 volume = 0x8000) {
  OSIntrState s = OSDisableInterrupts();
  v->pb.mix = AXPBMIX{};
  v->pb.mixerCtrl = 0;
  for (auto [path, level] : levels) {
    v->pb.mix.level[path] = level;
    v->pb.mixerCtrl |= AX_MIXCTRL_PATH(path);
  }
  v->pb.ve = AXPBVE{volume, 0};
  v->sync |= AX_SYNC_USER_MIX | AX_SYNC_USER_MIXCTRL | AX_SYNC_USER_VE;
  OSRestoreInterrupts(s);
}

struct AxFrame {
  u32 channels = 0;
  s16 s[AX_FRAME_SAMPLES * 4] = {};
  s16 At(u32 i, u32 c) const { return s[i * channels + c]; }
};
inline AxFrame RunFrame() {
  AxFrame f;
  f.channels = PlatAudioRunFrame(f.s);
  return f;
}
// Channel c of n frames, one after another.
inline std::vector<s16> RunChannel(u32 frames, u32 c) {
  std::vector<s16> out;
  for (u32 n = 0; n < frames; ++n) {
    AxFrame f = RunFrame();
    for (u32 i = 0; i < AX_FRAME_SAMPLES; ++i) out.push_back(f.At(i, c));
  }
  return out;
}

// 4-bit ADPCM from its definition: 8-byte frames, header byte (pair in the
// high nibble, only eight pairs exist; scale in the low nibble), 14 signed
// nibbles, high nibble first; 1.11 coefficients.
struct RefAdpcm {
  void Jump(u8 newPs, s16 newY1, s16 newY2) {
    ps = newPs;
    y1 = newY1;
    y2 = newY2;
    prev = ~0u;
  }
  const u8* data;  // frame-aligned start, nibble address 0
  const s16* coefs;
  u8 ps;
  s16 y1, y2;
  u32 prev = ~0u;  // nibble of the last sample; ~0 after a start or a jump
  // Decodes the sample at nibble; stepping over a header from the previous
  // sample reads that header.
  s16 Sample(u32 nibble) {
    if (prev != ~0u && nibble == prev + 3 && nibble % 16 == 2) ps = data[nibble / 2 - 1];
    prev = nibble;
    const u8 byte = data[nibble / 2];
    int n = nibble % 2 ? byte & 0xF : byte >> 4;
    if (n >= 8) n -= 16;
    const int pair = (ps >> 4) % 8, scale = ps & 0xF;
    const long long v = (long long)n * (1LL << scale) * 2048 + (long long)coefs[pair * 2] * y1 +
                        (long long)coefs[pair * 2 + 1] * y2 + 1024;
    long long r = v >> 11;
    r = r < -32768 ? -32768 : r > 32767 ? 32767 : r;
    y2 = y1;
    y1 = s16(r);
    return y1;
  }
};
// Nibble addresses of samples: frames of 14 after a 2-nibble header.
inline u32 NibbleOf(u32 sample) { return sample / 14 * 16 + 2 + sample % 14; }
