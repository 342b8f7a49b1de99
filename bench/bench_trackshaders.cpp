// Track shaders: binding 200 track materials that alternate between two of
// the same pass count (each bind rebinds textures only, the stage programme
// stays), next to one material's textures bound 200 times through the same
// hook (goal: one/alternating >= 0.7).
#include <cstdio>
#include <cstring>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/tmrender/tmrender.h"
#include "bench_ratio.h"
#include "game/render/shaders.h"
#include "gcmp/gcmptool.h"
#include "platform/gx.h"

namespace {

// Hands out zeroed, 32-byte aligned blocks of the main heap, so that heap must be set up before
// the first call. Nothing here releases them.
u8* Heap(size_t n) {
  auto* p = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(n), MEM_FLAG_ALIGN32, 0));
  std::memset(p, 0, n);
  return p;
}

constexpr u32 kBinds = 200;

struct Scene {
  TMMaterialDef_T def{};
  TMTexState_T states[2][4]{};
  TMMaterial_t mats[2]{};
  TMTexture_t tex[4]{};
};

Scene& GetScene() {
  static Scene s = [] {
    Scene sc;
    gcmptool::SetUp();  // the main heap
    GXInit(Heap(0x10000), 0x10000);
    TMModelInit(17);
    TMTexLibRegistryInit(8);
    TMTexLibRegistryReset();
    TMRenderInit();
    TMMaterialListInit(64);
    static const u32 kPools[9] = {0, 0, 0, 0, 64, 0, 0, 0, 16};
    TMMaterialInit(kPools);
    ShadersInit();
    for (u32 i = 0; i < 4; ++i) {
      // A 4x4 RGBA8 texture takes 64 bytes; the four are filled with 20, 60, 100 and 140, so no
      // two hold the same texels.
      u8* texels = Heap(64);
      std::memset(texels, int(40 * i + 20), 64);
      TMTextureTexNew(&sc.tex[i], texels, 4, 4, GX_TF_RGBA8, 0, 64, nullptr);
    }
    sc.def.nTextureNames = 2;
    TMShader_T* sh = TMShaderLibGetShader("MP_VBT");
    for (u32 m = 0; m < 2; ++m) {
      // Material 0 takes textures 0, 1, 2, 3 and material 1 takes 2, 3, 0, 1 (for m = 1, k = 2: 4
      // & 3 = 0). Each slot differs between the two, so a switch has four textures to change.
      for (u32 k = 0; k < 4; ++k) sc.states[m][k] = {&sc.tex[(m * 2 + k) & 3], nullptr, -1};
      // Both materials share one definition and one shader, which is what leaves textures as their
      // only difference.
      sc.mats[m].pMaterialDef = &sc.def;
      sc.mats[m].pShader = sh;
      sc.mats[m].TexState = sc.states[m];
      sc.mats[m].iNumTexStates = 4;
    }
    TMRenderBeginFrame();
    TMRenderBindMaterial(&sc.mats[0]);  // the stages are programmed once here
    return sc;
  }();
  return s;
}

void BM_AlternatingMaterials(benchmark::State& state) {
  Scene& s = GetScene();
  // The scene leaves material 0 bound, so a pass starts with material 1. Bind 199 picks (199 + 1)
  // & 1 = 0, so the next pass starts with a change too.
  for (auto _ : state)
    for (u32 i = 0; i < kBinds; ++i) TMRenderBindMaterial(&s.mats[(i + 1) & 1]);
}

void BM_OneMaterialRebound(benchmark::State& state) {
  Scene& s = GetScene();
  TMRenderBindMaterial(&s.mats[0]);
  // The hook is read after the bind above, so it is the one in place for this shader. Calling it
  // directly leaves out the work of TMRenderBindMaterial around it.
  const TMMaterialBindFncT hook = TMRender_State.pMaterialBindFnc;
  for (auto _ : state)
    for (u32 i = 0; i < kBinds; ++i) hook(&s.mats[0]);
}

BENCHMARK(BM_AlternatingMaterials)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneMaterialRebound)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("one");
  const double ours = reporter.Best("BM_AlternatingMaterials"), ref = reporter.Best("BM_OneMaterialRebound");
  benchratio::PrintRatio("200 alternating track materials", ours, ref, "one");
  // This is the inverse of ours/one: 10 us for the alternating binds against 7 us for one material
  // gives 0.700. The test avoids dividing by a missing time.
  if (ours > 0) std::printf("  %-34s one/ours %.3f (goal >= 0.7)\n", "", ref / ours);
  return 0;
}
