// Motion-object shadows at night: a pit stop's 23 objects (seven crew, sixteen
// props) each casting four shadows, against drawing the same objects once.
// Goal: the shadow pass at most 4.5 times one draw of them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Anim/anim.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/char/char.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "animfile/figures.h"
#include "animfile/humanoid.h"
#include "bench_ratio.h"
#include "game/render/animintf.h"
#include "game/render/dmsdw.h"
#include "game/render/motobj.h"
#include "game/render/shaders.h"
#include "gcmp/gcmptool.h"
#include "platform/gx.h"

namespace {

constexpr u32 kCrew = 7, kProps = 16, kObjects = kCrew + kProps;

// One loaded figure. Several objects can share it, as each receives pointers to the same skeleton,
// model and material list.
struct Loaded {
  CharSkel_t* skel = nullptr;
  TMModel_T model{};
  TMMaterialList_t list{};
};

// Copies a built file into 32-byte aligned main heap memory and aborts if there is none. Nothing
// here frees the block: the files are relocated in place and used from there for the whole run.
u8* InHeap(const std::vector<u8>& b) {
  auto* p = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(b.size()), MEM_FLAG_ALIGN32, 0));
  if (!p) std::abort();
  std::memcpy(p, b.data(), b.size());
  return p;
}

// A skeleton and a model loaded as the pit crew's loader loads them.
void Load(const tmodel::Figure& fig, const std::vector<animfile::Joint>& joints, Loaded* out) {
  const std::vector<u8> sk = animfile::BuildSkeleton(1, joints);
  out->skel = reinterpret_cast<CharSkel_t*>(InHeap(sk));
  // A nonzero result is a failure. The skeleton has to be ready before the model's clusters are
  // remapped against it below.
  if (CharRelocateSkeleton(out->skel, u32(sk.size())) != 0) std::abort();
  tmodel::Model m;
  std::vector<u8> bytes;
  std::string error;
  // The second build runs only if the first succeeds, so the message printed is that of the step
  // that failed.
  if (!tmodel::BuildFigure(fig, &m, &error) || !tmodel::Build(m, &bytes, &error)) {
    std::fprintf(stderr, "bench_dmsdw: %s\n", error.c_str());
    std::abort();
  }
  auto* h = reinterpret_cast<TMHeader_t*>(InHeap(bytes));
  // The order is fixed: the header is relocated in place, the model is bound to it, and only then
  // can channels, clusters and the material list be set up, the last from the bound model's
  // pMatDefList.
  TMModelResRelocate(h, u32(bytes.size()));
  TMModelBindModelRes(&out->model, h);
  TMModelAllocChannels(&out->model);
  TMModelRemapClusters(&out->model, out->skel);
  TMMaterialListAllocDefs(&out->list, out->model.pMatDefList);
}

struct Scene {
  Loaded crew, props[7];
  MotObj_t objs[kObjects];
  DMSdwObj_t list[kObjects];
};

Scene& GetScene() {
  static Scene* s = [] {
    // Built on the heap and kept for good, because the objects and list nodes hold pointers into
    // the scene itself; moving or copying it would leave them aimed at the old place.
    auto* sc = new Scene();
    gcmptool::SetUp();
    MathInit();
    GXInit(MemHAllocMem(MEM_HEAP_MAIN, 0x10000, MEM_FLAG_ALIGN32, 0), 0x10000);
    MatInit(1);
    MatNewStack(MAT_NUM_RESERVED_STACKS, 16);
    MatSetStack(MAT_NUM_RESERVED_STACKS);
    MatMakeUnit();
    TMModelInit(17);
    TMTexLibRegistryInit(8);
    TMTexLibRegistryReset();
    TMRenderInit();
    TMMaterialListInit(16);
    const u32 pools[9] = {0, 0, 0, 0, 256, 0, 0, 0, 64};
    TMMaterialInit(pools);
    TMShaderLibRegistryInit(61, 4);
    ShadersInit();
    // The crew's and the props' textures, registered while their lists build.
    static TMTexLib_t libs[2];
    const std::vector<texfile::Texture> tex[2] = {animfile::CrewTextures(false), animfile::PropTextures()};
    for (u32 i = 0; i < 2; ++i) {
      std::vector<u8> b;
      std::string error;
      if (!texfile::BuildMaterialFile(tex[i], {}, &b, &error)) std::abort();
      TMTexLibLoad(&libs[i], InHeap(b), u32(b.size()));
      // The registry is given the library's address, so the array is static and outlives this
      // lambda. Index 0 is the crew's and 1 the props'.
      TMTexLibRegister(i ? "pitprops" : "pitcrew", &libs[i]);
    }
    Load(animfile::CrewFigure(false), animfile::HumanoidSkeleton(), &sc->crew);
    for (u32 k = 0; k < 7; ++k)
      Load(animfile::PropFigure(k), animfile::PropSkeleton(animfile::kPropSkeletonOf[k]), &sc->props[k]);
    TMClusterObjInit(LLMOT_CLUSTERS_RACE, TMCLUSTEROBJ_SINGLEBUFFERED);
    _DMSdw_Info.uNumShadows = DMSDW_NIGHT_SHADOWS;
    // The crew mid-stride, composited from the walk.
    const std::vector<u8> walk = animfile::Build(animfile::MotionFile(1, {animfile::Motion::Walk}, true, false));
    auto* f = reinterpret_cast<AnimFileFormat_t*>(InHeap(walk));
    // Installed before the relocation below, which is when the function is needed.
    AnimFileSetCustomRelocateFunc(AnimExtnRelocateFile);
    if (AnimFileRelocate(f, u32(walk.size())) != 0) std::abort();
    const Vec3_t lights[4] = {{0.4f, 0.4f, 0.8f}, {-0.4f, 0.4f, 0.8f}, {0.4f, -0.4f, 0.8f}, {-0.4f, -0.4f, 0.8f}};
    for (u32 i = 0; i < kObjects; ++i) {
      MotObj_t& o = sc->objs[i];
      // Props start at index 7 and go round the seven models: 7, 14 and 21 share model 0, and 8,
      // 15 and 22 share model 1. The other five models appear twice each, 16 props in all.
      Loaded& l = i < kCrew ? sc->crew : sc->props[i % 7];
      const LLMotObjParm_t p = {0, animfile::kRootUnit, l.skel, &l.model, &l.list, 1};
      LLMotObjAdd(&o.Def, &p);
      if (i < kCrew) {
        for (u32 n : {animfile::kCrewHead, animfile::kCrewArms, animfile::kCrewHands, animfile::kCrewEyes})
          LLMotObjSetNodeState(&o.Def.NodeStates, n, 0);
        LLMotObjSetNodeState(&o.Def.NodeStates, animfile::kCrewBody, 1);
        // The shadow keeps node states apart from the drawn object's, so its node has to be set
        // separately.
        LLMotObjSetNodeState(&o.Def.pShadow->NodeStates, animfile::kCrewShadow, 0);
        AnimMotFrameList_t fl{};
        fl.NumFrames = 1;
        // A single frame at full weight makes the composite equal to that frame.
        fl.Frames[0].BlendPct = 1.0f;
        fl.Frames[0].pCmpTbl = f->pCompressInfo;
        // The frame argument steps by three, from 0 for the first crew member to 18 for the
        // seventh, so their poses differ.
        fl.Frames[0].pFrame = AnimFileGetFramePerState(f, 0, 0, i * 3, 0);
        LLMotAnimCompositeFrame(&o.Def, &fl);
      } else {
        // Props take no animation frame: node 0 is set for the draw and node 1 for the shadow.
        LLMotObjSetNodeState(&o.Def.NodeStates, 0, 0);
        LLMotObjSetNodeState(&o.Def.pShadow->NodeStates, 1, 0);
      }
      MatMakeUnitMatrix(&o.Def.LocalMat);
      // A quarter turn about x: the model's y axis (0, 1, 0) becomes (0, 0, 1), so figures built
      // with y up stand upright in a world with z up.
      o.Def.LocalMat.m[5] = 0, o.Def.LocalMat.m[6] = -1, o.Def.LocalMat.m[9] = 1, o.Def.LocalMat.m[10] = 0;
      // A grid six wide with 3 between neighbours: object 22 is in column 4 of row 3, at x 12, y
      // 9.
      o.Def.LocalMat.m[3] = f32(i % 6) * 3.0f, o.Def.LocalMat.m[7] = f32(i / 6) * 3.0f;
      DMSdwSetNightShadowParams(&o, lights, 0.0f);
      o.uObjFlags = 0x2;
      // Links the nodes in array order and ends the chain with null at the last one. Only the next
      // node's address is taken, so it need not be filled yet.
      sc->list[i] = {&o, i + 1 < kObjects ? &sc->list[i + 1] : nullptr};
    }
    LLDMShadowInit();
    return sc;
  }();
  return *s;
}

void BM_NightShadows(benchmark::State& st) {
  Scene& s = GetScene();
  for (auto _ : st) {
    // The render call walks the whole list from its first node and must stay between the pre and
    // post calls.
    LLDMShadowPreRender();
    LLDMShadowRender(s.list);
    LLDMShadowPostRender();
  }
  // Counts 23 items per iteration in both benchmarks, so their item rates compare per object.
  st.SetItemsProcessed(st.iterations() * kObjects);
}

void BM_DrawOnce(benchmark::State& st) {
  // Draws the same objects in the poses set up once, with no shadow calls, so the ratio tells how
  // many plain draws one shadow pass costs.
  Scene& s = GetScene();
  for (auto _ : st)
    for (MotObj_t& o : s.objs) LLMotObjDraw_OptionallySetLights(&o.Def, 0);
  st.SetItemsProcessed(st.iterations() * kObjects);
}

BENCHMARK(BM_NightShadows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawOnce)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("one draw");
  benchratio::PrintRatio("23 objects' night shadows (goal <= 4.5)", reporter.Best("BM_NightShadows"),
                         reporter.Best("BM_DrawOnce"), "one draw");
  benchmark::Shutdown();
  return 0;
}
