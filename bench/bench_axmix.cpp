// The voice engine's frame against real time: 64 looping ADPCM voices at
// ratios from 0.6 to 1.4, every one of the nine mix paths and the envelope ramping,
// matrix surround with an auxiliary callback. A frame is 5 ms of sound; the
// goal is at least 50 times real time (under 2 % of a core).
#include <cstring>
#include <vector>

#include "bench_ratio.h"
#include "platform/ax.h"
#include "platform/axsink.h"
#include "platform/memmap.h"
#include "platform/os.h"
#include "sndenc/sndenc.h"
#include "sndgen/sndgen.h"

namespace {

constexpr double kFrameNs = 5e6;  // real time of one frame
AXVPB* g_voices[AX_MAX_VOICES];

void PassAux(void*, void*) {}

void SetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  plat::MemMapInit();
  AXInit();
  AXSetMode(AX_MODE_SURROUND);
  AXRegisterAuxACallback(PassAux, nullptr);
  std::vector<s16> tone = sndgen::Tone(sndgen::Wave::Saw, 220, 32000, 32000, 0.5, 1);
  std::vector<s16> noise = sndgen::Noise(2, 32000, 0.5);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = s16(tone[i] / 2 + noise[i] / 2);
  sndenc::AdpcmChannel ch = sndenc::EncodeAdpcm(tone, 1000);
  const u32 at = 0x100000;
  std::memcpy(plat::AuxRamBuffer() + at, ch.data.data(), ch.data.size());
  for (u32 i = 0; i < AX_MAX_VOICES; ++i) {
    AXVPB* v = g_voices[i] = AXAcquireVoice(10, nullptr, 0);
    AXSetVoiceSrcType(v, AX_SRC_TYPE_LINEAR);
    AXPBADPCM p{};
    std::memcpy(p.coefs, ch.coefs, sizeof p.coefs);
    p.predScale = ch.predScale;
    AXSetVoiceAdpcm(v, &p);
    AXPBADPCMLOOP lp{ch.loopPredScale, ch.loopYn1, ch.loopYn2};
    AXSetVoiceAdpcmLoop(v, &lp);
    AXPBADDR a{1, AX_PB_FORMAT_ADPCM, at * 2 + sndenc::AdpcmNibble(1000), at * 2 + sndenc::AdpcmNibble(31999),
               at * 2 + 2 + (i * 977 % 30000) / 14 * 16};
    AXSetVoiceAddr(v, &a);
    AXSetVoiceSrcRatio(v, 0.6f + f32(i % 9) * 0.1f);  // 0.6 .. 1.4, 1.0 on average
    AXSetVoiceState(v, AX_PB_STATE_RUN);
  }
}

// Every path and the envelope ramp up or down over the next two frames.
void Ramp(u32 frame) {
  OSIntrState s = OSDisableInterrupts();
  const bool up = (frame / 2) % 2 == 0;
  for (AXVPB* v : g_voices) {
    v->pb.mixerCtrl = 0;
    for (u32 p = 0; p < AX_MIX_PATHS; ++p) {
      v->pb.mix.level[p] = up ? 0x1000 : 0x3000;
      v->pb.mix.delta[p] = up ? 25 : -25;
      v->pb.mixerCtrl |= AX_MIXCTRL_PATH(p) | AX_MIXCTRL_RAMP(p);
    }
    v->pb.ve = {u16(up ? 0x2000 : 0x4000), s16(up ? 20 : -20)};
    v->sync = AX_SYNC_USER_MIX | AX_SYNC_USER_MIXCTRL | AX_SYNC_USER_VE;
  }
  OSRestoreInterrupts(s);
}

void BM_Frame64AdpcmVoicesAllPathsRamping(benchmark::State& state) {
  SetUp();
  s16 out[AX_FRAME_SAMPLES * 4];
  u32 frame = 0;
  for (auto _ : state) {
    if (frame % 2 == 0) Ramp(frame);
    PlatAudioRunFrame(out);
    benchmark::DoNotOptimize(out);
    ++frame;
  }
}
BENCHMARK(BM_Frame64AdpcmVoicesAllPathsRamping);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  const double ours = reporter.Best("BM_Frame64AdpcmVoicesAllPathsRamping");
  benchratio::PrintHeader("realtime");
  benchratio::PrintRatio("frame of 64 ADPCM voices (5 ms)", ours, kFrameNs, "realtime");
  if (ours > 0)
    std::printf("  %.1fx real time, %.2f %% of a core (goal: at least 50x, under 2 %%)\n", kFrameNs / ours,
                100.0 * ours / kFrameNs);
  return 0;
}
