// The CPU mixer's codings against their goals: XA-style ADPCM output at least
// 1/16 of memcpy's bytes per second over the same output (4.5 MB: a large
// last-level cache may still hold both sides of the copy; one chain is bound
// by the latency of its float recursion, a multiply and two adds per sample in
// a fixed order, so a long decode runs four pieces side by side, each checked
// against the true history where it joins; the 160-sample pulls of the mixer
// stay one chain); the block speech
// codec at least 500 times real time at 24 kHz; 32 XA voices resampled and
// filtered (low-pass and high-pass) at least 40 times real time per slice.
#include <cmath>
#include <cstring>
#include <vector>

#include "bench_ratio.h"
#include "Source/Common/sndlib/sndcpu.h"
#include "Source/Common/sndlib/sndlib.h"
#include "sndenc/sndenc.h"

namespace {

constexpr u32 kSamples = 28 * 40000;  // 4.5 MB of output: both sides out of cache
alignas(64) u8 g_heap[1 << 21];
std::vector<u8> g_xa, g_qv;
std::vector<f32> g_out(kSamples), g_src(kSamples);

std::vector<s16> Tone(u32 n, f64 f, f64 rate) {
  std::vector<s16> v(n);
  for (u32 i = 0; i < n; ++i)
    v[i] = s16(std::lround(8000 * std::sin(2 * M_PI * f * i / rate) + 2000 * std::sin(2 * M_PI * 3.1 * f * i / rate)));
  return v;
}

void SetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  SNDMEMI_init(g_heap, sizeof g_heap);
  g_xa = sndenc::EncodeXa(Tone(kSamples, 440, 24000));
  g_qv = sndenc::EncodeBlockSpeech(Tone(24000, 180, 24000), false, 0);
  for (u32 i = 0; i < kSamples; ++i) g_src[i] = f32(i & 0xFFF);
}

void BM_XaDecode(benchmark::State& state) {
  SetUp();
  Snd::CKivXABLKDecf* dec = new Snd::CKivXABLKDecf();
  for (auto _ : state) {
    dec->Feed(g_xa.data(), u32(g_xa.size()), kSamples);
    benchmark::DoNotOptimize(dec->Decode(g_out.data(), kSamples));
  }
  delete dec;
}
BENCHMARK(BM_XaDecode);

void BM_MemcpyOfTheOutput(benchmark::State& state) {
  SetUp();
  for (auto _ : state) {
    std::memcpy(g_out.data(), g_src.data(), kSamples * sizeof(f32));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyOfTheOutput);

void BM_BlockCodecOneSecond(benchmark::State& state) {
  SetUp();
  Snd::CQuorvelBLKDecf* dec = new Snd::CQuorvelBLKDecf();
  std::vector<f32> out(24000);
  for (auto _ : state) {
    dec->SetState({0, 0, 1});
    dec->SetCodecVersion(0);
    dec->Feed(g_qv.data(), u32(g_qv.size()), 24000);
    benchmark::DoNotOptimize(dec->Decode(out.data(), 24000));
  }
  delete dec;
}
BENCHMARK(BM_BlockCodecOneSecond);

// One 160-frame slice of 32 looping XA voices, each resampled and filtered.
void BM_Slice32XaVoices(benchmark::State& state) {
  SetUp();
  struct Voice {
    UNPACKXALF_STATE dec;
    RSFSTATE rs;
    HPFSTATE hp;
    LPFRCSTATE lp;
    SNDFILTERHDR* head;
  };
  static Voice v[32];
  for (s32 i = 0; i < 32; ++i) {
    std::memset(&v[i], 0, sizeof v[i]);
    UNPACKINITPARAMS p{};
    p.data = g_xa.data();
    p.datasize = u32(g_xa.size());
    p.loopdata = g_xa.data();
    p.loopdatasize = u32(g_xa.size());
    p.frames = 28 * 1000;
    p.loopstart = 0;
    p.loopend = 28 * 1000 - 1;
    p.version = 3;
    p.output = 1;
    SFILTER_unpackxalfinit(&v[i].dec, &p);
    v[i].dec.hdr.priority = SND_PRI_DECODER;
    SFILTER_rsfinit(&v[i].rs, 0, 0);
    SFILTER_rsfsetpitch(&v[i].rs, 0xC000 + u32(i) * 97);  // 24 kHz to 32 kHz, a little apart
    v[i].rs.hdr.priority = SND_PRI_RESAMPLE;
    SFILTER_createHPFFIR8(&v[i].hp);
    SFILTER_modifyHPFFIR8(&v[i].hp, 200 * 256, 32000 * 256);
    v[i].hp.hdr.priority = SND_PRI_HIGHPASS;
    SFILTER_createLPFRC(&v[i].lp);
    SFILTER_modifyLPFRC(&v[i].lp, 6000 * 256, 32000 * 256, 256);
    v[i].lp.hdr.priority = SND_PRI_LOWPASS;
    v[i].head = nullptr;
    for (SNDFILTERHDR* s : {&v[i].dec.hdr, &v[i].rs.hdr, &v[i].hp.hdr, &v[i].lp.hdr}) SFILTER_add(&v[i].head, s);
  }
  alignas(64) static f32 scratch[1024], voice[1024], mix[2][160];
  for (auto _ : state) {
    std::memset(mix, 0, sizeof mix);
    for (s32 i = 0; i < 32; ++i) {
      SNDFILTERHDR* h = v[i].head;
      if (h->process(h, 160, scratch, voice, 0) > 0) {
        mixc(160, voice, mix[0], 0.5f);
        mixc(160, voice, mix[1], 0.25f);
      }
    }
    benchmark::DoNotOptimize(mix);
  }
  for (s32 i = 0; i < 32; ++i) v[i].dec.hdr.restore(&v[i].dec);
}
BENCHMARK(BM_Slice32XaVoices);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  const double xa = reporter.Best("BM_XaDecode");
  const double copy = reporter.Best("BM_MemcpyOfTheOutput");
  const double qv = reporter.Best("BM_BlockCodecOneSecond");
  const double mix = reporter.Best("BM_Slice32XaVoices");
  benchratio::PrintHeader("memcpy");
  benchratio::PrintRatio("XA output vs memcpy of it", xa, copy, "memcpy");
  if (xa > 0 && copy > 0) std::printf("  XA at %.4f of memcpy's MB/s (goal: at least 0.0625)\n", copy / xa);
  if (qv > 0) std::printf("  block codec %.0fx real time at 24 kHz (goal: at least 500x)\n", 1e9 / qv);
  if (mix > 0) std::printf("  32 XA voices, resampled and filtered: %.1fx real time (goal: at least 40x)\n", 5e6 / mix);
  return 0;
}
