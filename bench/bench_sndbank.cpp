// Sample banks: the check a bank passes before registration against memcpy
// over the same bytes (goal: at least a quarter of memcpy's speed, a ratio of
// at most 4), and a four-layer patch played and stopped, which the game does
// up to 100 times a second (goal: under 0.2 % of a core).
#include <algorithm>
#include <cstring>
#include <vector>

#include "bench_ratio.h"
#include "Source/Common/sndlib/sndlib.h"
#include "platform/os.h"
#include "sndbank/sndbank.h"
#include "sndgen/sndgen.h"

namespace {

constexpr double kPlayPeriodNs = 10e6;  // 100 plays a second
alignas(32) u8 g_heap[204800];
std::vector<u8> g_big, g_usual, g_copy, g_four;
s32 g_fourBank = -1;

// The worst case: a bank of about 1 MiB that is nearly all patches, many
// layered patches with envelopes, curves and modulators, each sample a few
// frames.
std::vector<u8> BigBank() {
  sndbank::Bank bank;
  std::vector<u8> image;
  for (u32 i = 0; i < 1150; ++i) {
    sndbank::Patch p{"p", false, {}};
    for (u32 l = 0; l < 3; ++l) {
      sndbank::Timbre t;
      t.channels = {std::vector<s16>(28 + l * 14, s16(i))};
      t.loopStart = l == 2 ? 0 : -1;
      t.Set(3, s32(l * 40));
      t.Set(4, s32(l * 40 + 39));
      t.Set(12, 64);
      t.Set(13, 10);
      t.envelope = {{5, 127}, {10, 90}, {-1, 90}};
      t.volumeCurve.assign(128, 100);
      t.volMod = {127, 120, 110, 120};
      t.Set(30, 4);
      p.layers.push_back(t);
    }
    bank.patches.push_back(p);
  }
  sndbank::Build(bank, &image, nullptr);
  return image;
}

// The usual shape: a few dozen patches over about 1 MiB of samples.
std::vector<u8> UsualBank() {
  sndbank::Bank bank;
  std::vector<u8> image;
  for (u32 i = 0; i < 40; ++i) {
    sndbank::Timbre t;
    t.channels = {sndgen::Tone(sndgen::Wave::Saw, 100.0 + i, 32000, 45000, 0.5, i)};
    t.loopStart = i % 2 ? 0 : -1;
    t.envelope = {{5, 127}, {-1, 100}};
    bank.patches.push_back({"p", false, {t}});
  }
  sndbank::Build(bank, &image, nullptr);
  return image;
}

void SetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  PlatSetClockMode(PlatClockMode::Virtual);  // the audio thread runs only when we wait
  OSInit();
  Snd::outputmode = Snd::kOutputStereo;
  Snd::Memory::SetHeap(Snd::kDeviceCpu, g_heap, sizeof g_heap);
  Snd::System::Init(0);
  g_big = BigBank();
  g_usual = UsualBank();
  g_copy.resize(std::max(g_big.size(), g_usual.size()));
  sndbank::Bank four;
  sndbank::Patch p{"four", false, {}};
  for (u32 l = 0; l < 4; ++l) {
    sndbank::Timbre t;
    t.channels = {sndgen::Tone(sndgen::Wave::Saw, 110.0 * (l + 1), 32000, 3200, 0.3, l)};
    t.loopStart = 0;
    t.Set(13, 20);
    t.Set(17, 50);
    p.layers.push_back(t);
  }
  four.patches.push_back(p);
  sndbank::Build(four, &g_four, nullptr);
  SNDbankadd(&g_fourBank, reinterpret_cast<BANKVER5*>(g_four.data()), u32(g_four.size()));
}

void BM_ValidateBank(benchmark::State& state) {
  SetUp();
  for (auto _ : state) benchmark::DoNotOptimize(SNDBANKI_validate(g_big.data(), u32(g_big.size())));
  state.SetBytesProcessed(s64(state.iterations()) * s64(g_big.size()));
}
BENCHMARK(BM_ValidateBank);

void BM_ValidateUsualBank(benchmark::State& state) {
  SetUp();
  for (auto _ : state) benchmark::DoNotOptimize(SNDBANKI_validate(g_usual.data(), u32(g_usual.size())));
}
BENCHMARK(BM_ValidateUsualBank);

void BM_MemcpyUsualBank(benchmark::State& state) {
  SetUp();
  for (auto _ : state) {
    std::memcpy(g_copy.data(), g_usual.data(), g_usual.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyUsualBank);

void BM_MemcpyBank(benchmark::State& state) {
  SetUp();
  for (auto _ : state) {
    std::memcpy(g_copy.data(), g_big.data(), g_big.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(s64(state.iterations()) * s64(g_big.size()));
}
BENCHMARK(BM_MemcpyBank);

void BM_PlayAndStopFourLayers(benchmark::State& state) {
  SetUp();
  SNDPLAYOPTS o;
  SNDplaysetdef(&o);
  SNDSYS_entercritical();
  for (auto _ : state) {
    SNDPLAYOPTS opts = o;
    const s32 h = SNDBANK_play(g_fourBank, 0, &opts);
    if (h < 0) state.SkipWithError("play failed");
    SNDstop(h);
  }
  SNDSYS_leavecritical();
}
BENCHMARK(BM_PlayAndStopFourLayers);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  const double validate = reporter.Best("BM_ValidateBank"), copy = reporter.Best("BM_MemcpyBank");
  const double play = reporter.Best("BM_PlayAndStopFourLayers");
  const double usual = reporter.Best("BM_ValidateUsualBank"), usualCopy = reporter.Best("BM_MemcpyUsualBank");
  if (SNDBANKI_validate(g_big.data(), u32(g_big.size())) != 0) std::printf("the big bank does not validate\n");
  if (SNDBANKI_validate(g_usual.data(), u32(g_usual.size())) != 0) std::printf("the usual bank does not validate\n");
  auto resident = [](const std::vector<u8>& b) { return u32(b[8]) << 24 | u32(b[9]) << 16 | u32(b[10]) << 8 | b[11]; };
  std::printf("\nbanks: patch-dense %zu bytes (resident %u), usual %zu bytes (resident %u)\n", g_big.size(),
              resident(g_big), g_usual.size(), resident(g_usual));
  benchratio::PrintHeader("memcpy");
  benchratio::PrintRatio("check a patch-dense bank (goal <= 4)", validate, copy, "memcpy");
  benchratio::PrintRatio("check a usual bank (goal <= 4)", usual, usualCopy, "memcpy");
  benchratio::PrintHeader("realtime");
  benchratio::PrintRatio("4-layer play and stop (10 ms)", play, kPlayPeriodNs, "realtime");
  if (play > 0) std::printf("  %.4f %% of a core at 100 a second (goal: under 0.2 %%)\n", 100.0 * play / kPlayPeriodNs);
  return 0;
}
