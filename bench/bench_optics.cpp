// The optics renderer: one viewport draw of 200 active glows (projection,
// fade, flicker, queueing, one batch of additive quads) on the recording back
// end, against 200 bare projections through the engine's 4 x 4 product and
// the same quads submitted straight. Goal: bare/ours >= 0.5.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "Source/Common/viewport/viewport.h"
#include "bench/bench_ratio.h"
#include "game/render/optics_local.h"
#include "game/render/poll.h"
#include "platform/gx.h"
#include "platform/memmap.h"

namespace {
// Used for the effects added and for the bare side's quads. Four vertices each must fit the u16
// count of GXBegin: 200 gives 800, and the limit is 16383 effects.
constexpr u32 kEffects = 200;
u8 s_texels[4 * 4 * 4];
TMTexture_t s_tex{};
// GXInit receives a pointer to this storage, so the vector must not be resized afterwards.
std::vector<u8> s_fifo(0x10000);

// The static initializer runs the lambda once, whichever benchmark comes first, and both then use
// the same effects, matrices and vertex format.
void SetUp() {
  static bool done = [] {
    static MemHeapDef_t heap = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x10000, 0x400000, 64, 0};
    MemInitParms_t mp{};
    mp.pMainHeapDef = &heap;
    MemInit(&mp);
    MathInit();
    GXInit(s_fifo.data(), u32(s_fifo.size()));
    TMTexLibRegistryInit(8);
    TMRenderInit();
    TMShaderLibRegistryInit(61, 4);
    TMShaderStockInit();
    MatInit(1);
    MatNewStack(0, 16);
    MatSetStack(0);
    MatMakeUnit();
    Mat_t unit;
    MatMakeUnitMatrix(&unit);
    // The projection slot holds a unit matrix, so projected positions equal the effect positions,
    // with w = 1.
    MatSetSlot(VPT_SLOT_PROJ_CAMERA, &unit);
    PollInit();
    OpticsInit(3);
    for (u32 i = 0; i < kEffects; ++i) {
      OpticalEffect_T* e = OpticsAddEffect(&OPTICS_PARM_EFFECT_LIGHT);
      // A grid of 20 columns and 10 rows, with x and y inside -1 to 1. Effect 45 is column 5, row
      // 2, at x = -0.45, y = -0.54.
      e->vPos = {f32(i % 20) * 0.09f - 0.9f, f32(i / 20) * 0.18f - 0.9f, -0.5f};
      e->aSlot[0].bVisible = 1;
      e->aSlot[0].fFade = 1.0f;
    }
    // The glow texture as optics hold it once loaded.
    for (u8& t : s_texels) t = 0xFF;
    GXInitTexObj(&s_tex.TexObj, s_texels, 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, 0);
    s_tex.uWidth = s_tex.uHeight = 4;
    // Points the glow's library entry at the static texture, so no texture file has to be loaded.
    OpticsResInfo[OPTICS_RES_LIGHT_GLOW].TexLib.nTextures = 1;
    OpticsResInfo[OPTICS_RES_LIGHT_GLOW].TexLib.pTextures = &s_tex;
    // The vertex form both sides submit.
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    return true;
  }();
  (void)done;
}

void BM_OpticsDraw(benchmark::State& state) {
  SetUp();
  for (auto _ : state) OpticsDrawEffects(0, 0);
}

// Reads the first kEffects entries of pOpticalEffectList, which SetUp has filled, so both sides
// work from the same positions.
void BM_BareProjections(benchmark::State& state) {
  SetUp();
  for (auto _ : state) {
    MatPush();
    MatLoadSlot(VPT_SLOT_PROJ_CAMERA);
    // The count announced here must equal the vertices sent before GXEnd: four for each effect.
    GXBegin(GX_QUADS, GX_VTXFMT0, u16(4 * kEffects));
    for (u32 i = 0; i < kEffects; ++i) {
      const Vec3_t& p = pOpticalEffectList[i]->vPos;
      const Vec4_t in = {p.vx, p.vy, p.vz, 1.0f};
      Vec4_t out;
      Vec4Mat44Mul(&out, &in);
      for (u32 k = 0; k < 4; ++k) {
        GXPosition3f32(p.vx + (k & 1 ? 7.5f : -7.5f), p.vy + (k & 2 ? 7.5f : -7.5f), p.vz);
        // Alpha is taken from the projected w, which keeps the matrix product in use; w = 1 gives
        // 255.
        GXColor4u8(255, 255, 255, u8(out.vw * 255.0f));
        // Bit 0 of k picks the x side and bit 1 the y side, as for the position: k = 2 gives (0,
        // 1).
        GXTexCoord2f32(f32(k & 1), f32(k >> 1));
      }
    }
    GXEnd();
    MatPop();
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_OpticsDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareProjections)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("bare projections and quads");
  const double ours = reporter.Best("BM_OpticsDraw"), ref = reporter.Best("BM_BareProjections");
  benchratio::PrintRatio("200 glows in one viewport", ours, ref, "bare projections and quads");
  // Inverted against the line above, so higher is better: 30 us for ours and 18 us bare give 0.6,
  // which meets the goal. The test avoids dividing by zero.
  if (ours > 0) std::printf("  %-34s bare/ours %.3f (goal >= 0.5)\n", "", ref / ours);
  return 0;
}
