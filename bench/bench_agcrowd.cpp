// The autograph crowd's step: fifteen fans advanced one frame (their state
// machines, channels, weight lists, poses and transitions) against
// compositing the same fifteen weight lists directly.
// Goal: the crowd step at most 1.3 times the direct compositing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/object/object.h"
#include "Source/Common/tmrender/tmrender.h"
#include "animfile/autograph.h"
#include "animfile/crowd.h"
#include "bench_ratio.h"
#include "bench_render_setup.h"
#include "game/render/aggarage.h"
#include "game/render/animintf.h"
#include "game/render/autograph.h"
#include "game/render/presrand.h"
#include "platform/dvd.h"
#include "platform/memmap.h"
#include "resfile/resfile.h"

namespace {

// Sets the crowd's size, the number of fans Crowd insists on and the items counted per iteration,
// so both benchmarks report per fan alike.
constexpr u32 kFans = 15;

// def points into the fan's own object in the scene, which must stay alive; list is a copy taken
// once, so later crowd steps don't overwrite the struct.
struct Fan {
  LLMotObjDef_t* def;
  AnimMotFrameList_t list;
};

// The scene as the mini-game starts it, on a chardat.dat of the crowd's
// motions, skeletons and the garage's locators, after the intro.
std::vector<Fan>& Crowd() {
  // The lambda runs on the first call only, and its vector is never freed, so both benchmarks
  // share one scene and one set of lists.
  static std::vector<Fan>* fans = [] {
    static const MemHeapDef_t mainHeap = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x10000, 0xC00000, 32, 0};
    MemInitParms_t mp{};
    mp.pMainHeapDef = &mainHeap;
    MemInit(&mp);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    MathInit();
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/veltra_bench_agcrowd_XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    const std::vector<animfile::CrowdLocator> locs = animfile::GarageCrowd();
    std::vector<u8> img;
    std::string error;
    if (!animfile::CrowdCharDatImage(&locs, &img, &error) || !resfile::WriteFile(std::string(dir) + "/chardat.dat", img))
      std::abort();
    // The directory is served as the disc only once chardat.dat is in it, ahead of the code that
    // loads from it.
    benchsetup::DiscFilesStart(dir);
    DSInit();
    ObjInit(17);
    MatInit(1);
    MatNewStack(MAT_NUM_RESERVED_STACKS, 16);
    MatSetStack(MAT_NUM_RESERVED_STACKS);
    MatMakeUnit();
    TMModelResInit(4);
    TMModelResAddChunkType(TMChunkId("Loca"), nullptr, 0);
    AutographAnimInit();
    _AutographGarage_uDbgCrowdSize = kFans;
    // A fixed seed gives the scene the same random draws on each run, so timings can be compared.
    PresRandSeed(102);
    AutographInit();
    for (u32 f = 0; f < 61; ++f) AutographProcess();
    auto* out = new std::vector<Fan>();
    for (u32 i = 0; i < _AutographGarage_uMaxCrowdSize; ++i) {
      const VLCrowdRec_t& r = _VL_Data_Crowd_pCrowdObjList[i];
      if (!r.pObj) continue;
      // The kind decides which struct pObj really is; kinds 0 and 2 are read as male fans, the
      // rest as female. A new kind must be added here or its Def and Char would be read through
      // the wrong layout.
      const bool male = r.uKind == 0 || r.uKind == 2;
      LLMotObjDef_t* def = male ? &static_cast<VLMaleFan_t*>(r.pObj)->Def : &static_cast<VLFemaleFan_t*>(r.pObj)->Def;
      // Taken by value, so that CharAnimProcess advances this copy and the Char in the scene keeps
      // its frame.
      Character_t c = male ? static_cast<VLMaleFan_t*>(r.pObj)->Char : static_cast<VLFemaleFan_t*>(r.pObj)->Char;
      // The weight list this fan's next frame composites.
      out->push_back({def, *CharAnimProcess(&c, 1.0f)});
    }
    // With fewer or more fans the two benchmarks would no longer do comparable work, so the run
    // stops.
    if (out->size() != kFans) {
      std::fprintf(stderr, "bench_agcrowd: %zu fans\n", out->size());
      std::abort();
    }
    return out;
  }();
  return *fans;
}

void BM_CrowdStep(benchmark::State& st) {
  Crowd();
  // The scene moves on by a frame per iteration, while the direct benchmark composites the same
  // stored lists again and again.
  for (auto _ : st) Autograph_GarageSceneAnimate(1);
  st.SetItemsProcessed(st.iterations() * kFans);
}

void BM_CompositeDirect(benchmark::State& st) {
  std::vector<Fan>& fans = Crowd();
  for (auto _ : st)
    for (Fan& f : fans) LLMotAnimCompositeFrame(f.def, &f.list);
  st.SetItemsProcessed(st.iterations() * kFans);
}

BENCHMARK(BM_CrowdStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompositeDirect)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("compositing directly");
  // Both times are for fifteen fans, so they divide directly: 26 us against 20 us is 1.3, just at
  // the goal.
  benchratio::PrintRatio("15 fans' crowd step (goal <= 1.3)", reporter.Best("BM_CrowdStep"),
                         reporter.Best("BM_CompositeDirect"), "compositing directly");
  benchmark::Shutdown();
  return 0;
}
