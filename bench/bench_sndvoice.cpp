// The sound library's 100 Hz serve against real time: 48 looping DSP voices,
// every one with a moving envelope and a fade, so each tick recomputes and
// sends every volume and pushes the mix channels. A serve happens every
// 10 ms; the goal is under 0.5 % of a core.
#include <cstring>
#include <vector>

#include "bench_ratio.h"
#include "Source/Common/sndlib/sndlib.h"
#include "platform/byteorder.h"
#include "platform/os.h"
#include "sndenc/sndenc.h"
#include "sndgen/sndgen.h"

namespace {

constexpr double kServeNs = 10e6;  // real time between two serves
alignas(32) u8 g_heap[204800];
SNDENVPOINT g_env[256];
u8 g_addr[4];
std::vector<u8> g_pcm;

void SetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  PlatSetClockMode(PlatClockMode::Virtual);  // the audio thread runs only when we wait: never, here
  OSInit();
  Snd::outputmode = Snd::kOutputStereo;
  Snd::Memory::SetHeap(Snd::kDeviceCpu, g_heap, sizeof g_heap);
  Snd::System::Init(0);
  for (int i = 0; i < 256; ++i) g_env[i] = SNDENVPOINT(5 + i % 7, i % 2 ? 20 : 127);
  g_pcm = sndenc::EncodePcm16(sndgen::Tone(sndgen::Wave::Saw, 220, 32000, 4000, 0.5, 1));
  SNDSYS_entercritical();
  const u32 at = SNDPLATFORM_memalloc(Snd::kDeviceDsp, u32(g_pcm.size()));
  const s32 id = SNDPLATFORM_download(Snd::kDeviceDsp, g_pcm.data(), at, u32(g_pcm.size()));
  SNDSYS_leavecritical();
  while (!SNDPLATFORM_downloadcomplete(id)) OSYieldThread();
  plat::put_be32(g_addr, at);
  SNDIPATCHHEADER h{};
  h.channels = 1;
  h.samplerep = SND_REP_PCM16;
  h.samplerate = 32000;
  h.framecount = 4000;
  h.loopstart = 0;
  h.loopend = 3999;
  h.sampleaddr = g_addr;
  SNDSYS_entercritical();
  for (int i = 0; i < 48; ++i) {
    s32 handle;
    const s32 v = SNDVOICEI_alloc(1, 50, &handle, 0, 48);
    CHANPUB& c = *SNDSYS_chanpub(v);
    c.rendermode = SND_RENDER_DSP;
    c.samplevol = 127;
    c.fadelevel = 1.0f;
    c.faderate = -0.002f;
    c.fadetarget = 0.0f;
    c.drylevel = 127;
    c.envelope = g_env;
    c.envpoints = 127;
    c.envlevel = 60 << 16;
    c.envremaining = g_env[0].Duration();
    c.envdelta = ((127 << 16) - c.envlevel) / c.envremaining;
    c.azimuth = u16(i * 1365);
    c.pitchmult = 4096;
    iSNDcalcpitch(v);
    iSNDcalcvol(v);
    SNDPLATFORM_playtimbre(&h, nullptr, v, 4096, 0xFFFF, 0);
  }
  SNDSYS_leavecritical();
}

void BM_Serve48VoicesWithEnvelopesAndFades(benchmark::State& state) {
  SetUp();
  u32 tick = 0;
  SNDSYS_entercritical();
  for (auto _ : state) {
    if (++tick % 200 == 0) {  // keep every voice moving and alive
      for (s32 v = 0; v < 48; ++v) {
        CHANPUB& c = *SNDSYS_chanpub(v);
        c.fadelevel = 1.0f;
        c.faderate = -0.002f;
        c.envindex = 0;
        c.envremaining = g_env[0].Duration();
      }
    }
    SNDSYSI_100hzserver();
  }
  SNDSYS_leavecritical();
}
BENCHMARK(BM_Serve48VoicesWithEnvelopesAndFades);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  const double ours = reporter.Best("BM_Serve48VoicesWithEnvelopesAndFades");
  benchratio::PrintHeader("realtime");
  benchratio::PrintRatio("100 Hz serve of 48 voices (10 ms)", ours, kServeNs, "realtime");
  if (ours > 0) std::printf("  %.3f %% of a core (goal: under 0.5 %%)\n", 100.0 * ours / kServeNs);
  return 0;
}
