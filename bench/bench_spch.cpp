// Speech picking against the frame: an event is reported and its channel
// asked to speak, so the library picks one of 40 sentences (rules, contexts,
// frequencies) and three phrases each from banks of 32 samples matched by a
// parameter, and hands out the sample requests. Goal: under 1 % of a 60 Hz
// frame (166,667 ns).
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Source/Common/speech/spch.h"
#include "Source/Common/speech/spchdata.h"
#include "bench_ratio.h"
#include "spchdb/spchdb.h"

namespace {

// Measures reporting one event and having it spoken, with the event database and six sample banks
// built in memory. SetUp checks and binds the database, adds the banks and installs the host
// callbacks, so it must run before any event is reported. main then speaks one event as a trial,
// and times the loop only if phrases and sample requests came out.
constexpr double kFrameShareNs = 1e9 / 60.0 / 100.0;

struct HostAllocator : SPCHAllocator {
  void* Allocate(u32 size, u32, s32) override { return std::calloc(1, size); }
  void Deallocate(void* block) override { std::free(block); }
} g_alloc;

s32 g_tick = 0;
// Time here is a call count: it moves on by one whenever it is asked for, whatever the wall clock
// does.
s32 Tick() { return ++g_tick; }
u32 g_requests = 0;
void OnRequest(SPCHType_SampleRequestData*) { ++g_requests; }
s32 AnyRule(EventSpec, s32, s32, s32) { return 1; }
void NoRule(EventSpec, s32, s32, s32) {}

std::vector<u8> g_db;
std::vector<std::vector<u8>> g_banks;
std::vector<u8> g_table;

void SetUp() {
  spchdb::Database d;
  d.project = 1;
  spchdb::Event e;
  e.id = 1;
  e.priority = 10;
  e.numParms = 3;
  e.rules = {{1, 2, 0}, {2, 3, 0}};
  e.contexts = {2};
  for (u32 s = 0; s < 40; ++s) {
    spchdb::Sentence st;
    st.weight = u8(s % 3);
    st.frequency = u8(40 + s % 60);
    st.numSlots = 1;
    st.contexts = {s % 4};
    for (u32 p = 0; p < 3; ++p) {
      spchdb::Phrase ph;
      // Each sentence draws on three neighbouring banks, wrapping within ids 1 to 6, the ones
      // built below: sentence 5 uses 6, 1 and 2.
      ph.bank = u16(1 + (s + p) % 6);
      ph.parms = {{0xFFFFFFFFu, 1, 255, 0x80}};
      st.phrases.push_back(ph);
    }
    e.sentences.push_back(st);
  }
  d.events = {e};
  g_db = spchdb::BuildDatabase(d);
  if (SPCH_ValidateEventDB(g_db.data(), u32(g_db.size())) != 0) {
    std::fprintf(stderr, "bench_spch: the database does not pass its check\n");
    std::abort();
  }
  for (u16 id = 1; id <= 6; ++id) {
    spchdb::Bank b;
    b.id = id;
    b.numParms = 1;
    b.recentLen = 4;
    // Parameter values run from 0 to 7, so four samples in each bank share each value.
    for (u16 i = 0; i < 32; ++i) b.samples.push_back({u16(i * 4), {u8(i % 8)}});
    b.end = 32 * 4;
    g_banks.push_back(spchdb::BuildBank(b));
  }
  SPCH_SetAllocator(&g_alloc);
  SPCH_Init(OnRequest, 0, SPCH_GetSampleDataRate(24000, 16, kSPCH_Compression_XA));
  SPCH_GetExtVecs()->spchGetTick = Tick;
  SPCH_InitRuleCallbacks(AnyRule, NoRule);
  // The size asked for and the count given to SPCH_InitBankMem must agree, both 64 here.
  g_table.resize(SPCH_GetBankPtrMemSize(64));
  SPCH_InitBankMem(64, g_table.data());
  if (SPCH_AddEventDB(g_db.data(), 0) != 1) {
    std::fprintf(stderr, "bench_spch: the database did not bind\n");
    std::abort();
  }
  for (std::vector<u8>& b : g_banks) SPCH_AddBank(b.data());
}

u64 g_spoken = 0, g_asked = 0;
void BM_ReportAndSpeak(benchmark::State& state) {
  s32 n = 0;
  for (auto _ : state) {
    // The arguments repeat every eight events: n = 13 gives 5, 1 and 1.
    SPCH_AddEventV(SPCH_MakeEventSpec(1, 0, 1), 3, n & 7, n & 1, n & 3);
    const s32 phrases = SPCH_Play(0);
    benchmark::DoNotOptimize(phrases);
    // These totals are global and are not reset between runs, so they also count the benchmark
    // library's calibration passes.
    g_spoken += phrases > 0;
    ++g_asked;
    ++n;
  }
}
BENCHMARK(BM_ReportAndSpeak);

}  // namespace

int main(int argc, char** argv) {
  SetUp();
  SPCH_AddEventV(SPCH_MakeEventSpec(1, 0, 1), 3, 1, 1, 1);
  // g_requests shows that OnRequest was really called, which the phrase count alone would not.
  if (SPCH_Play(0) <= 0 || g_requests == 0) {
    std::fprintf(stderr, "bench_spch: the event spoke no phrases\n");
    return 1;
  }
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  const double ours = reporter.Best("BM_ReportAndSpeak");
  benchratio::PrintHeader("1% frame");
  benchratio::PrintRatio("event reported and spoken", ours, kFrameShareNs, "1%frame");
  std::printf("  %llu of %llu events spoke\n", (unsigned long long)g_spoken, (unsigned long long)g_asked);
  // kFrameShareNs is one hundredth of a frame, so times 100 it is a whole one: 100,000 ns prints
  // as 0.600 %.
  if (ours > 0) std::printf("  %.3f %% of a 60 Hz frame (goal: under 1 %%)\n", ours / (kFrameShareNs * 100.0) * 100.0);
  SPCH_Deinit();
  return 0;
}
