// Golden output: eight scripted voices for two seconds, in stereo and in
// matrix surround, written through the WAV sink. The hashes are pinned, so a
// change in any build (release or sanitizer) or any mixing rule shows here.
#include "ax_support.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/cli.h"
#include "sndenc/sndenc.h"
#include "sndgen/sndgen.h"
#include "support/engine_state.h"

namespace {

// Each byte is mixed in before the multiplication, which wraps modulo 2^64, so the hash depends on
// byte order as well as content.
u64 Fnv1a(const std::vector<u8>& b) {
  u64 h = 0xcbf29ce484222325ull;
  for (u8 c : b) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// A small echo: what comes in goes back with half of the previous frame.
struct Echo {
  s32 last[4][AX_FRAME_SAMPLES] = {};
  u32 buffers = 3;
};
// Works in place and keeps the dry input, not the result, so a sound repeats once instead of
// feeding back: 1000 followed by zeros gives 1000, 500, 0 in successive frames.
void EchoAux(void* data, void* context) {
  auto* e = static_cast<Echo*>(context);
  s32** bufs = static_cast<s32**>(data);
  for (u32 b = 0; b < e->buffers; ++b)
    for (u32 i = 0; i < AX_FRAME_SAMPLES; ++i) {
      const s32 in = bufs[b][i];
      bufs[b][i] = in + e->last[b][i] / 2;
      e->last[b][i] = in;
    }
}

struct VoiceSpec {
  bool adpcm;
  bool loop;
  f32 ratio;
  std::vector<s16> signal;
};

// Places a voice's data at `at` (bytes) and starts it.
AXVPB* Start(const VoiceSpec& s, u32 at, u32 prio) {
  AXVPB* v = AXAcquireVoice(prio, nullptr, 0);
  const u32 n = u32(s.signal.size());
  if (s.adpcm) {
    // The encoder gets the same loop sample, n / 3, that Play receives below, so the saved header
    // and history belong to the place the voice jumps to.
    sndenc::AdpcmChannel ch = sndenc::EncodeAdpcm(s.signal, s.loop ? n / 3 : sndenc::kNoLoop);
    PutBytes(at, ch.data);
    AXPBADPCM p{};
    std::memcpy(p.coefs, ch.coefs, sizeof p.coefs);
    p.predScale = ch.predScale;
    AXSetVoiceAdpcm(v, &p);
    AXPBADPCMLOOP lp{ch.loopPredScale, ch.loopYn1, ch.loopYn2};
    AXSetVoiceAdpcmLoop(v, &lp);
    // ADPCM addresses count nibbles, two to a byte, and the first two are the frame header. With n
    // = 3000 the last sample, 2999, is in frame 214 at nibble 214 * 16 + 2 + 3 = 3429.
    Play(v, AX_PB_FORMAT_ADPCM, at * 2 + 2, at * 2 + NibbleOf(n - 1), at * 2 + NibbleOf(n / 3), s.loop, s.ratio);
  } else {
    PutPcm16(at, s.signal);
    // PCM16 addresses count 16-bit samples, hence at / 2; the end address names the last sample
    // itself.
    Play(v, AX_PB_FORMAT_PCM16, at / 2, at / 2 + n - 1, at / 2 + n / 3, s.loop, s.ratio);
  }
  return v;
}

// Ramps every listed path to a new level over the next two frames.
void RampTo(AXVPB* v, std::initializer_list<std::pair<u32, u16>> levels) {
  // Interrupts stay off until the sync bits are raised, so an interrupt handler cannot meet new
  // deltas without their control bits.
  OSIntrState st = OSDisableInterrupts();
  for (auto [path, level] : levels) {
    // The step is truncated towards zero: from 0x2000 to 0x100 is -7936 over 320 samples, so -24
    // each.
    v->pb.mix.delta[path] = s16((s32(level) - s32(v->pb.mix.level[path])) / 320);
    v->pb.mixerCtrl |= AX_MIXCTRL_PATH(path) | AX_MIXCTRL_RAMP(path);
  }
  v->sync |= AX_SYNC_USER_MIX | AX_SYNC_USER_MIXCTRL;
  OSRestoreInterrupts(st);
}

std::vector<u8> Render(u32 mode, const std::string& path) {
  AXQuit();
  AXInit();
  std::string error;
  EXPECT_TRUE(PlatAudioOpenWav(path.c_str(), &error)) << error;
  AXSetMode(mode);
  // Static because the callback keeps using it through a pointer; cleared on each call, or the
  // previous run's last frame would echo into this one.
  static Echo echo;
  echo = Echo{};
  echo.buffers = mode == AX_MODE_SURROUND ? 4 : 3;
  AXRegisterAuxACallback(EchoAux, &echo);
  using sndgen::Wave;
  const VoiceSpec specs[8] = {
      {true, true, 1.0f, sndgen::Tone(Wave::Sine, 220, 32000, 3000, 0.5, 1)},
      {false, true, 0.75f, sndgen::Tone(Wave::Saw, 330, 32000, 2000, 0.3, 2)},
      {true, false, 1.5f, sndgen::Noise(3, 20000, 0.2)},
      {false, false, 0.5f, sndgen::Tone(Wave::Square, 110, 32000, 9000, 0.25, 4)},
      {true, true, 2.3f, sndgen::Tone(Wave::Triangle, 500, 32000, 1400, 0.6, 5)},
      {false, true, 3.9f, sndgen::Noise(6, 5000, 0.1)},
      {true, true, 0.33f, sndgen::Tone(Wave::Sine, 1234, 32000, 777, 0.7, 7)},
      {false, false, 1.0f, sndgen::Tone(Wave::Sine, 60, 32000, 40000, 0.9, 8)},
  };
  AXVPB* v[8];
  for (u32 i = 0; i < 8; ++i) {
    // Slots are 0x20000 bytes apart. The largest PCM signal, 40000 samples, takes 80000 of those
    // 131072 bytes; a longer one must still fit.
    v[i] = Start(specs[i], 0x10000 + i * 0x20000, 5 + i);
    // Left rises from 0x2000 to 0x9000 over the eight voices while right falls by the same steps.
    SetMix(v[i], {{AX_MIX_L, u16(0x2000 + 0x1000 * i)}, {AX_MIX_R, u16(0x9000 - 0x1000 * i)}, {AX_MIX_S, 0x800},
                  {AX_MIX_AUXA_L, 0x1000}, {AX_MIX_AUXA_R, 0x800}, {AX_MIX_AUXA_S, 0x400},
                  {AX_MIX_AUXB_L, u16(0x1000 * i)}, {AX_MIX_AUXB_R, u16(0x800 * i)}, {AX_MIX_AUXB_S, 0x600}},
           u16(0x1400 + 0x200 * i));
  }
  for (u32 f = 0; f < 400; ++f) {  // 2 s
    if (f == 50) RampTo(v[0], {{AX_MIX_L, 0x100}, {AX_MIX_R, 0xF000}, {AX_MIX_AUXB_L, 0x7000}});
    if (f == 80) AXSetVoiceSrcRatio(v[1], 1.7f);
    if (f == 120) AXSetVoiceState(v[4], AX_PB_STATE_STOP);
    // The voice stopped at frame 120 is freed and started afresh in the same slot at its old
    // priority, 5 + 4, now with two paths and SetMix's default volume.
    if (f == 150) {
      AXFreeVoice(v[4]);
      v[4] = Start(specs[4], 0x10000 + 4 * 0x20000, 9);
      SetMix(v[4], {{AX_MIX_L, 0x6000}, {AX_MIX_AUXB_R, 0x6000}});
    }
    if (f == 200) {
      OSIntrState st = OSDisableInterrupts();
      // Falling by 50 per sample, 0x8000 reaches zero after about 656 samples, which fades the
      // voice out before its data ends.
      v[7]->pb.ve = {0x8000, -50};
      v[7]->sync |= AX_SYNC_USER_VE;
      OSRestoreInterrupts(st);
    }
    if (f == 260) RampTo(v[2], {{AX_MIX_AUXA_L, 0x8000}, {AX_MIX_S, 0x0}});
    if (f == 300) AXSetVoiceSrcRatio(v[6], 4.0f);
    PlatAudioRunFrame(nullptr);
  }
  // The sink is stopped before the file is read back.
  PlatAudioStop();
  std::vector<u8> bytes;
  EXPECT_TRUE(cli::ReadFile(path, &bytes, &error)) << error;
  return bytes;
}

// Two renders per mode tell failures apart: if they differ, state leaks from one run into the
// next; if they agree but miss the pinned hash, the output itself has changed, and the message
// prints the new value.
TEST_F(AxTest, EightScriptedVoicesGiveTheSameWavBytesEveryTime) {
  const std::string dir = TestTempFolder("axgolden");
  struct Case {
    u32 mode;
    u32 channels;
    u64 hash;
  };
  const Case cases[] = {
      {AX_MODE_STEREO, 2, 0x9542362e6249e112ull},
      {AX_MODE_SURROUND, 4, 0x55ebe811d4b656f7ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels == 4 ? "surround" : "stereo");
    std::vector<u8> a = Render(c.mode, dir + "/a.wav");
    std::vector<u8> b = Render(c.mode, dir + "/b.wav");
    ASSERT_EQ(a.size(), 44 + 400u * AX_FRAME_SAMPLES * c.channels * 2);
    EXPECT_EQ(plat::le16(a.data() + 22), c.channels);
    EXPECT_EQ(a, b);
    EXPECT_EQ(Fnv1a(a), c.hash) << std::hex << "0x" << Fnv1a(a);
  }
}

}  // namespace
