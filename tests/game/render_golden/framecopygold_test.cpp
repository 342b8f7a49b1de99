// Golden pictures of the frame copies and the mirror's backdrop, reference
// rasterizer against GL: the backdrop's corner gradient, and a scene copied
// to a quarter buffer and drawn back over the whole screen.
#include <cstring>
#include <functional>
#include <string>

#include "Source/Common/glib/glib_local.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/viewport/viewport.h"
#include "game/render/llframebuffer.h"
#include "gcmp/gcmptool.h"
#include "game/render/shaders.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/gx_ref.h"
#include "support/tmrender_rig.h"


namespace {

using gxgold::Pixels;
constexpr u32 kW = 64, kH = 48;

// Both tests pass a scene to Golden, which runs it through Draw on the reference backend and, if
// there is a context, on GL. A scene runs two or three times per test, so it must set up whatever
// state it depends on itself.
class FrameCopyGold : public ::testing::Test, public tmrig::Rig {
 protected:
  void SetUp() override {
    gcmptool::Reset();  // the main heap
    Up(16, 16, 8);
    CommonShInit();  // the backdrop's "ComColorNL"
    // The screen size is global state, so the old block is kept here and TearDown puts it back for
    // later tests.
    saved_ = _Glib_LLInfo;
    _Glib_LLInfo.ScreenWidth = kW;
    _Glib_LLInfo.ScreenHeight = kH;
    ASSERT_EQ(MatInit(2), 0u);
    VptInitBlock_t vb{1, 1, 0, u8(MAT_NUM_RESERVED_STACKS + 1), 16, nullptr};
    ASSERT_EQ(VptInit(&vb), 0u);
  }
  void TearDown() override {
    LLFrameBufferShutdown();
    LLFrameBufferSetQuarterBufferActive(0);
    // Drops the pointer to vpt_ before the viewport code shuts down and the fixture is destroyed.
    VptSetCurrentViewport(nullptr);
    VptShutdown();
    MatShutdown();
    _Glib_LLInfo = saved_;
    CommonShShutdown();
    Down();
  }
  using Scene = std::function<void(plat::gx::Backend*)>;
  Pixels Draw(plat::gx::Backend* b, const Scene& scene) {
    plat::gx::SetBackend(b);
    GXInit(fifo_, 0x10000);
    const u32 rect[4] = {0, 0, kW, kH};
    // Magenta marks pixels the scene never touched: its channels differ, so it cannot pass for the
    // backdrop's grey.
    b->Clear(rect, GXColor{255, 0, 255, 255}, 0xFFFFFF, true, true, true);
    GXSetViewport(0, 0, f32(kW), f32(kH), 0, 1);
    GXSetScissor(0, 0, kW, kH);
    scene(b);
    Pixels px(size_t(kW) * kH * 4);
    b->ReadColor(rect, px.data());
    return px;
  }
  Pixels Golden(const std::string& name, const Scene& scene) {
    Pixels ref = Draw(ref_.get(), scene);
    // A second reference run must match byte for byte, which catches a scene that depends on state
    // left by the previous run.
    EXPECT_EQ(ref, Draw(ref_.get(), scene)) << name;
    if (!gl_) {
      gxgold::ReportNoGl("no context");
      return ref;
    }
    Pixels gl = Draw(gl_, scene);
    plat::gx::SetBackend(nullptr);
    gxgold::ExpectAlike(name, ref, gl, kW, kH);
    return ref;
  }
  // Pixels are row-major RGBA with row 0 at the top: (1, 2) starts at byte (2 * 64 + 1) * 4 = 516.
  static const u8* At(const Pixels& p, u32 x, u32 y) { return &p[(size_t(y) * kW + x) * 4]; }
  GlibLLInitBlock_t saved_{};
  // A member rather than a local of the scene, because its address stays the current viewport
  // after the scene returns.
  VptViewportHdr_t vpt_{};
};

TEST_F(FrameCopyGold, MirrorBackdropGradient) {
  const Pixels px = Golden("mirror_backdrop", [&](plat::gx::Backend*) {
    vpt_ = VptViewportHdr_t{};
    // The viewport spans (8, 6) to (56, 42); the bounds checked below reach 3 pixels further left
    // and right and 2 further up and down.
    vpt_.PosX = 8, vpt_.PosY = 6, vpt_.ScaleSizeX = 48, vpt_.ScaleSizeY = 36;
    VptSetCurrentViewport(&vpt_);
    GXSetViewport(8, 6, 48, 36, 0, 1);
    LLRearViewMirrorClearVpt();
  });
  // (5, 4) to (59, 44); outside it the clear colour.
  EXPECT_EQ(At(px, 4, 20)[1], 0);
  EXPECT_EQ(At(px, 4, 20)[0], 255);
  EXPECT_LE(At(px, 5, 43)[0], 2);   // bottom left black
  EXPECT_GE(At(px, 58, 4)[0], 57);  // top right lightest
  // Grey everywhere inside, darkening towards the bottom left.
  for (u32 x = 5; x < 59; x += 6) {
    const u8* p = At(px, x, 24);
    EXPECT_EQ(p[0], p[1]) << x;
    EXPECT_EQ(p[1], p[2]) << x;
  }
  EXPECT_LT(At(px, 10, 40)[0], At(px, 50, 8)[0]);
}

TEST_F(FrameCopyGold, QuarterCopyDrawnBackOverTheScreen) {
  const Pixels px = Golden("quarter_copy", [&](plat::gx::Backend* b) {
    // Four coloured bands and a one-pixel checker strip the box filter greys.
    const GXColor bands[4] = {{200, 40, 40, 255}, {40, 200, 40, 255}, {40, 40, 200, 255}, {220, 220, 60, 255}};
    for (u32 i = 0; i < 4; ++i) {
      // x, y, width, height: band 3 starts at 48 and ends at the right edge, and rows 40 to 47
      // stay free for the checker.
      const u32 r[4] = {i * 16, 0, 16, 40};
      b->Clear(r, bands[i], 0xFFFFFF, true, true, true);
    }
    for (u32 x = 0; x < kW; ++x)
      for (u32 y = 40; y < kH; ++y) {
        const u32 r[4] = {x, y, 1, 1};
        // Any 2x2 block holds two white and two black pixels, so its average is 127.5.
        const u8 v = (x + y) & 1 ? 255 : 0;
        b->Clear(r, GXColor{v, v, v, 255}, 0xFFFFFF, true, true, true);
      }
    ASSERT_TRUE(LLFrameBufferInit());
    LLFrameBufferSetQuarterBufferActive(1);
    LLFrameBufferSetActiveQuarter(1);
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
    LLFrameBufferCopyFrame(1);
    // Drawn back: the quarter stretched over the screen, linear filtered.
    LLFrameBufferBind();
    // The projection type, then scale and offset pairs for x, y and z. All are identity, so the
    // quad's corners are clip coordinates, and its z of -0.5 lies inside GX's -1 to 0 depth range.
    f32 proj[7] = {f32(GX_ORTHOGRAPHIC), 1, 0, 1, 0, 1, 0};
    GXSetProjectionv(proj);
    const f32 unit[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(unit, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_DISABLE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    // GX_REPLACE outputs the texel alone, so it does not matter that the vertices carry no colour.
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    // x, y, s, t for each corner: the top left (-1, 1) takes texel origin (0, 0), which keeps the
    // picture upright.
    const f32 c[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (const auto& v : c) {
      GXPosition3f32(v[0], v[1], -0.5f);
      GXTexCoord2f32(v[2], v[3]);
    }
    GXEnd();
  });
  // The bands come back in their places; the checker comes back grey.
  EXPECT_GT(At(px, 8, 20)[0], 150);
  EXPECT_GT(At(px, 24, 20)[1], 150);
  EXPECT_GT(At(px, 40, 20)[2], 150);
  EXPECT_GT(At(px, 56, 20)[1], 150);
  // Uncopied, this pixel would be pure white (30 + 45 is odd), so a value near 128 shows that the
  // copy was filtered and drawn back.
  const u8* grey = At(px, 30, 45);
  EXPECT_NEAR(grey[0], 128, 12);
  EXPECT_NEAR(grey[1], 128, 12);
}

}  // namespace
