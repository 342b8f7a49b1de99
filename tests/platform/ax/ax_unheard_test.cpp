// Frames nobody hears (no caller, file or device takes them) produce no
// samples, yet every voice moves on exactly as when heard: its address, its
// end, its frame header, its envelope and its mix ramps.
#include "ax_support.h"

#include <cstring>
#include <random>

namespace {

constexpr u32 kAt = 0x40000;  // bytes

struct Snap {
  u32 state, addr, ps, volume, veDelta;
  u16 levels[AX_MIX_PATHS];
  bool operator==(const Snap& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

struct CaseT {
  const char* name;
  u16 format;
  bool looping;
  f32 ratio;
  s16 veDelta;  // envelope ramp per sample
  s16 mixDelta;  // left path's ramp per sample
  bool loopOnHeader = false;  // ADPCM: the loop starts at a frame's header
};

// Plays one voice for frames and snaps it after each frame, heard or not.
std::vector<Snap> PlayVoice(const CaseT& c, bool heard, u32 frames) {
  std::mt19937 rng(5);
  std::vector<u8> data(4096);
  for (u8& b : data) b = u8(rng());
  // ADPCM frame headers: pair in the high nibble (eight exist), scale below.
  if (c.format == AX_PB_FORMAT_ADPCM)
    for (size_t f = 0; f < data.size(); f += 8) data[f] = u8(((f / 8) % 8) << 4 | (f / 8) % 12);
  PutBytes(kAt, data);
  AXVPB* v = AXAcquireVoice(10, nullptr, 0);
  if (c.format == AX_PB_FORMAT_ADPCM) {
    AXPBADPCM p{};
    for (s16& k : p.coefs) k = s16(rng() % 4096 - 2048);
    p.predScale = data[0];
    AXSetVoiceAdpcm(v, &p);
    AXPBADPCMLOOP l{data[64], 100, -200};
    AXSetVoiceAdpcmLoop(v, &l);
    // Nibbles: start after the first header, loop back to frame 8's first sample.
    Play(v, c.format, kAt * 2 + 2, kAt * 2 + 2000, kAt * 2 + 8 * 16 + (c.loopOnHeader ? 0 : 2), c.looping, c.ratio);
  } else {
    Play(v, c.format, kAt / 2, kAt / 2 + 1500, kAt / 2 + 300, c.looping, c.ratio);
  }
  SetMix(v, {{AX_MIX_L, 0x4000}, {AX_MIX_R, 0x7000}, {AX_MIX_AUXA_L, 0x100}});
  {
    OSIntrState s = OSDisableInterrupts();
    v->pb.ve.currentDelta = c.veDelta;
    v->pb.mix.delta[AX_MIX_L] = c.mixDelta;
    v->pb.mixerCtrl |= AX_MIXCTRL_RAMP(AX_MIX_L);
    v->sync |= AX_SYNC_USER_VE | AX_SYNC_USER_MIX | AX_SYNC_USER_MIXCTRL;
    OSRestoreInterrupts(s);
  }
  std::vector<Snap> out;
  for (u32 n = 0; n < frames; ++n) {
    if (heard) RunFrame();
    else PlatAudioRunFrame(nullptr);
    Snap s{};
    s.state = v->pb.state;
    s.addr = v->pb.addr.currentAddress;
    s.ps = c.format == AX_PB_FORMAT_ADPCM ? v->pb.adpcm.predScale : 0;
    s.volume = v->pb.ve.currentVolume;
    s.veDelta = u16(v->pb.ve.currentDelta);
    std::memcpy(s.levels, v->pb.mix.level, sizeof s.levels);
    out.push_back(s);
  }
  AXFreeVoice(v);
  return out;
}

TEST_F(AxTest, AnUnheardVoiceMovesOnAsAHeardOne) {
  const CaseT cases[] = {
      {"adpcm one-shot", AX_PB_FORMAT_ADPCM, false, 1.0f, 0, 0},
      {"adpcm looping, fast, both ramps", AX_PB_FORMAT_ADPCM, true, 2.3f, -3, 40},
      {"adpcm looping, slow, ramps clamped", AX_PB_FORMAT_ADPCM, true, 0.7f, 400, -500},
      {"pcm16 one-shot, fast", AX_PB_FORMAT_PCM16, false, 3.9f, 2, -2},
      {"pcm16 looping", AX_PB_FORMAT_PCM16, true, 1.0f, 0, 300},
      {"adpcm looping onto a header, odd ratio", AX_PB_FORMAT_ADPCM, true, 3.3f, 0, 0, true},
  };
  for (const CaseT& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Snap> heard = PlayVoice(c, true, 30);
    const std::vector<Snap> unheard = PlayVoice(c, false, 30);
    ASSERT_EQ(heard.size(), unheard.size());
    for (size_t f = 0; f < heard.size(); ++f) EXPECT_TRUE(heard[f] == unheard[f]) << "frame " << f;
    // The cases reach what they are about: one-shots end, loops still run.
    EXPECT_EQ(heard.back().state, c.looping ? u32(AX_PB_STATE_RUN) : u32(AX_PB_STATE_STOP));
  }
}

// A heard frame after unheard ones still mixes: only the decoder's history
// is stale, so a one-shot starting now sounds exactly as always.
TEST_F(AxTest, AFrameHeardAfterUnheardOnesMixesAgain) {
  std::vector<s16> pcm(800);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = s16((i % 50) * 400 - 10000);
  PutPcm16(kAt, pcm);
  for (int n = 0; n < 5; ++n) PlatAudioRunFrame(nullptr);
  AXVPB* v = AXAcquireVoice(10, nullptr, 0);
  Play(v, AX_PB_FORMAT_PCM16, kAt / 2, kAt / 2 + 799, 0, false);
  SetMix(v, {{AX_MIX_L, 0x8000}});
  const std::vector<s16> got = RunChannel(2, 0);
  // The output lags the input by one sample.
  for (u32 i = 1; i < 300; ++i) ASSERT_EQ(got[i], pcm[i - 1]) << i;
  AXFreeVoice(v);
}

// The mix tells its callbacks whether the frame is heard: a caller's buffer
// hears it, a frame of the clock with no file or device does not.
bool g_heardInCallback = false;
TEST_F(AxTest, TheCallbacksKnowWhetherTheFrameIsHeard) {
  AXRegisterAuxACallback([](void*, void*) { g_heardInCallback = PlatAudioFrameHeard(); }, nullptr);
  for (const bool heard : {true, false, true}) {
    g_heardInCallback = !heard;
    if (heard) RunFrame();
    else PlatAudioRunFrame(nullptr);
    EXPECT_EQ(g_heardInCallback, heard);
  }
  EXPECT_FALSE(PlatAudioFrameHeard());  // outside a mix
  AXRegisterAuxACallback(nullptr, nullptr);
}

}  // namespace
