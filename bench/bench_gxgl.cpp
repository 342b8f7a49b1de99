// Picture back ends: the ten-stage car body at 640x448 drawn by the GL back
// end (Mesa's software rasterizer on CI) next to the reference rasterizer,
// and twenty draws a frame binding alternating fragment states next to the
// same draws under one state. Times are process CPU time (the GL driver's
// threads count), best of several repetitions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "../tests/platform/gx_gl/car_programmes.h"
#include "platform/gx.h"
#include "platform/gx_backend.h"
#include "platform/gx_gl.h"
#include "platform/gx_ref.h"
#include "platform/memmap.h"
#include "platform/mtx.h"

namespace {

// One GX setup, made once by Setup, is drawn through two back ends in turn. SetBackend decides
// where the Quad calls go, while clears and read-backs go straight to the back end passed to each
// frame function, so the two must name the same object. The car body is timed first on both, then
// the state-change frames on GL alone.
constexpr u32 kW = 640, kH = 448;

u8* Ram(u32 offset) { return static_cast<u8*>(plat::MemMapPtr(plat::kMainRamBase + offset)); }

double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <typename F>
double Best(F f, int n) {
  double best = 1e30;
  for (int r = 0; r < 5; ++r) {
    double t0 = CpuSeconds();
    for (int i = 0; i < n; ++i) f();
    double t = (CpuSeconds() - t0) / n;
    if (t < best) best = t;
  }
  return best;
}

size_t g_used = 0;
u8* Alloc(size_t n) {
  // A bump allocator: each size is rounded up to 32 bytes, the alignment GX needs for texture
  // data, so 100 bytes take 128. Nothing is freed singly; Setup rewinds the whole area.
  u8* p = Ram(0x200000 + u32(g_used));
  g_used += (n + 31) & ~size_t(31);
  return p;
}

void Setup() {
  GXInit(Ram(0x100000), 0x10000);
  g_used = 0;
  f32 m[4][4];
  // Top is 0 and bottom is kH, so vertex coordinates are window pixels with y pointing down.
  // Quad's z of -0.5 lies midway between the near and far planes.
  MTXOrtho(m, 0, f32(kH), 0, f32(kW), 0, 1);
  GXSetProjection(m, GX_ORTHOGRAPHIC);
  f32 id[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(id, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXSetViewport(0, 0, f32(kW), f32(kH), 0, 1);
  GXSetScissor(0, 0, kW, kH);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_DISABLE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  // Every quad has the same depth and StateFrame never clears, so equal depth must pass; with a
  // strict less-than test its repeated draws would be rejected.
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
  gxgold::LoadCarMaps(Alloc);
  gxgold::CarDecalProgramme();
}

void Quad(f32 x0, f32 y0, f32 x1, f32 y1, f32 s1) {
  const f32 xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1}, ss[4] = {0, s1, s1, 0}, ts[4] = {0, 0, s1, s1};
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  for (int i = 0; i < 4; ++i) {
    GXPosition3f32(xs[i], ys[i], -0.5f);
    GXColor4u8(u8(200 - i * 40), u8(60 + i * 50), 180, u8(255 - i * 30));
    GXTexCoord2f32(ss[i], ts[i]);
  }
  GXEnd();
}

std::vector<u8> g_pixels(size_t(kW) * kH * 4);

// One frame: clear, the full-screen car body, read back.
void CarFrame(plat::gx::Backend* b) {
  const u32 rect[4] = {0, 0, kW, kH};
  b->Clear(rect, {20, 40, 60, 255}, 0xFFFFFF, true, true, true);
  // The 0.3 inset keeps the edges off whole coordinates while still covering pixel centres at .5.
  Quad(0.3f, 0.3f, kW - 0.3f, kH - 0.3f, 6.0f);
  b->ReadColor(rect, g_pixels.data());
}

// Twenty small draws; with alternate set, each binds another fragment state.
void StateFrame(plat::gx::Backend* b, bool alternate) {
  const u32 rect[4] = {0, 0, 1, 1};
  // Since 4 and 5 share no factor, the twenty draws use twenty different scale and constant pairs.
  // Draw 7 takes scale 3 and constant 2 and lands at (240, 100). Without alternate the same calls
  // are made with fixed values.
  for (u32 i = 0; i < 20; ++i) {
    GXSetTevColorOp(GX_TEVSTAGE3, GX_TEV_ADD, GX_TB_ZERO, alternate ? GXTevScale(i % 4) : GX_CS_SCALE_1, GX_TRUE,
                    GX_TEVPREV);
    GXSetTevKColorSel(GX_TEVSTAGE5, alternate ? GXTevKColorSel(i % 5) : GX_TEV_KCSEL_1);
    f32 x = f32(i % 5) * 120, y = f32(i / 5) * 100;
    Quad(x, y, x + 64, y + 48, 1.0f);
  }
  u8 px[4];
  b->ReadColor(rect, px);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  plat::MemMapInit();
  std::string why;
  std::unique_ptr<plat::gx::GlBackend> gl = plat::gx::CreateGlBackend(&why);
  // A machine without a GL context ends with success, so a missing driver does not count as a
  // failure.
  if (!gl) {
    std::printf("no GL context (%s): nothing to measure\n", why.c_str());
    return 0;
  }
  plat::gx::RefBackend ref;
  Setup();
  plat::gx::SetBackend(gl.get());
  CarFrame(gl.get());  // programs compiled, textures uploaded
  double glCar = Best([&] { CarFrame(gl.get()); }, 10);
  plat::gx::SetBackend(&ref);
  double refCar = Best([&] { CarFrame(&ref); }, 1);
  plat::gx::SetBackend(gl.get());
  // Both variants run once untimed to warm up. They come after the car timings because they
  // overwrite TEV stages 3 and 5 of the car programme, which nothing restores.
  StateFrame(gl.get(), true);
  StateFrame(gl.get(), false);
  double alt = Best([&] { StateFrame(gl.get(), true); }, 50);
  double one = Best([&] { StateFrame(gl.get(), false); }, 50);
  // Both back ends are locals of main, so GX must let go of them before they are destroyed.
  plat::gx::SetBackend(nullptr);
  std::printf("\nGL context: %s; %zu programs\n", gl->ContextKind(), gl->ProgramCount());
  std::printf("%-40s %12s %12s %8s %6s\n", "", "GL ms", "other ms", "ratio", "goal");
  std::printf("%-40s %12.2f %12.2f %8.2f %6.2f\n", "car body 640x448 (other: reference)", glCar * 1e3, refCar * 1e3,
              refCar / glCar, 4.0);
  std::printf("%-40s %12.3f %12.3f %8.2f %6.2f\n", "20 draws, alternating states (other: one)", alt * 1e3, one * 1e3,
              one / alt, 0.6);
  benchmark::Shutdown();
  return 0;
}
