// Frame-buffer copies, the render start and the mirror's backdrop, on the
// reference rasterizer: where copies land and what they hold, what a bind
// samples, the backdrop's box, colours and depth, and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Source/Common/glib/glib.h"
#include "Source/Common/glib/glib_local.h"
#include "Source/Common/viewport/viewport.h"
#include "game/flow/gamemanager.h"
#include "game/render/llframebuffer.h"
#include "game/render/shaders.h"
#include "platform/gx.h"
#include "platform/gx_backend.h"
#include "platform/gx_ref.h"
#include "render_fixture.h"


namespace {

using rendertest::Rec;

struct Rgba {
  u8 r, g, b, a;
  bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// A texel of an RGBA8 texture in the console's tiled layout: 4x4 tiles of 64
// bytes, alpha and red first, green and blue in the second half.
Rgba Texel(const u8* tex, u32 width, u32 x, u32 y) {
  const u8* tile = tex + (size_t(y / 4) * ((width + 3) / 4) + x / 4) * 64;
  const u32 i = (y & 3) * 4 + (x & 3);
  return {tile[i * 2 + 1], tile[32 + i * 2], tile[32 + i * 2 + 1], tile[i * 2]};
}

class FrameCopy : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    CommonShInit();  // the backdrop's "ComColorNL"
    saved_ = _Glib_LLInfo;
    Screen(64, 48);
    ref_ = std::make_unique<plat::gx::RefBackend>();
    plat::gx::SetBackend(ref_.get());
    GXInit(fifo_, 0x10000);
    LoadingSetLoadingForTest(0);
    // One more matrix stack, the viewport module's.
    MatShutdown();
    ASSERT_EQ(MatInit(2), 0u);
    ASSERT_EQ(MatNewStack(MAT_NUM_RESERVED_STACKS, 32), 0u);
    MatSetStack(MAT_NUM_RESERVED_STACKS);
    MatMakeUnit();
    VptInitBlock_t vb{1, 1, 0, u8(MAT_NUM_RESERVED_STACKS + 1), 16, nullptr};
    ASSERT_EQ(VptInit(&vb), 0u);
  }
  void TearDown() override {
    LLFrameBufferShutdown();
    LLFrameBufferSetQuarterBufferActive(0);
    LLFrameBufferSetActiveQuarter(0);
    LoadingSetLoadingForTest(0);
    VptSetCurrentViewport(nullptr);
    VptShutdown();
    plat::gx::SetBackend(nullptr);
    _Glib_LLInfo = saved_;
    CommonShShutdown();
    RenderTest::TearDown();
  }
  static void Screen(u32 w, u32 h) {
    _Glib_LLInfo.ScreenWidth = w;
    _Glib_LLInfo.ScreenHeight = h;
  }
  void Fill(u32 x, u32 y, u32 w, u32 h, Rgba c, u32 z = 0xFFFFFF) {
    const u32 rect[4] = {x, y, w, h};
    ref_->Clear(rect, GXColor{c.r, c.g, c.b, c.a}, z, true, true, true);
  }
  Rgba Pixel(u32 x, u32 y) {
    const u32 rect[4] = {x, y, 1, 1};
    u8 p[4];
    ref_->ReadColor(rect, p);
    return {p[0], p[1], p[2], p[3]};
  }
  GlibLLInitBlock_t saved_{};
  std::unique_ptr<plat::gx::RefBackend> ref_;
};

TEST_F(FrameCopy, FullCopyWhileLoadingAndBoxFilteredQuarterOtherwise) {
  ASSERT_TRUE(LLFrameBufferInit());
  // Columns alternate black and white: a quarter texel is their box mean.
  for (u32 x = 0; x < 64; ++x) Fill(x, 0, 1, 48, x & 1 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255});
  LLFrameBufferSetQuarterBufferActive(1);
  LoadingSetLoadingForTest(1);
  LLFrameBufferCopyFrame(0);
  EXPECT_EQ(LLFrameBufferQuarterBufferActive(), 0);
  const u8* block = LLFrameBufferGetBlock();
  EXPECT_EQ(Texel(block, 64, 62, 47), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(Texel(block, 64, 63, 47), (Rgba{255, 255, 255, 255}));

  LoadingSetLoadingForTest(0);
  LLFrameBufferCopyFrame(0);
  EXPECT_EQ(LLFrameBufferQuarterBufferActive(), 1);
  const Rgba q = Texel(LLFrameBufferGetQuarter(0), 32, 31, 23);
  EXPECT_EQ(q, (Rgba{128, 128, 128, 255}));
  // Not asked for: full size again.
  LLFrameBufferSetQuarterBufferActive(0);
  LLFrameBufferCopyFrame(0);
  EXPECT_EQ(LLFrameBufferQuarterBufferActive(), 0);
}

TEST_F(FrameCopy, QuartersLandAtTheirOwnOffsetsAndTheBindSamplesTheActiveOne) {
  ASSERT_TRUE(LLFrameBufferInit());
  const u8* block = LLFrameBufferGetBlock();
  const u32 quarter = GXGetTexBufferSize(32, 24, GX_TF_RGBA8, GX_FALSE, 0);
  LLFrameBufferSetQuarterBufferActive(1);
  const Rgba colours[4] = {{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}, {90, 90, 90, 255}};
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(LLFrameBufferGetQuarter(i), block + i * quarter) << i;
    LLFrameBufferSetActiveQuarter(s32(i));
    Fill(0, 0, 64, 48, colours[i]);
    LLFrameBufferCopyFrame(0);
  }
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(Texel(LLFrameBufferGetQuarter(i), 32, 0, 0), colours[i]) << i;
    EXPECT_EQ(Texel(LLFrameBufferGetQuarter(i), 32, 31, 23), colours[i]) << i;
  }
  // Refused: the active quarter stays 3.
  for (s32 bad : {-1, 4, 1000}) LLFrameBufferSetActiveQuarter(bad);
  LLFrameBufferSetActiveQuarter(2);
  LLFrameBufferCopyFrame(0);  // quarter 2 again: blue becomes the last colour
  LLFrameBufferSetActiveQuarter(7);
  LLFrameBufferBind();
  plat::gx::DrawState s;
  plat::gx::ReadDrawState(&s);
  EXPECT_EQ(s.mapImage[0], LLFrameBufferGetQuarter(2));
  const plat::gx::TexBinding& m = s.frag.maps[0];
  ASSERT_NE(m.texture, nullptr);
  EXPECT_EQ(m.texture->width, 32u);
  EXPECT_EQ(m.texture->height, 24u);
  EXPECT_EQ(m.texture->levels, 1u);
  EXPECT_EQ(m.wrapS, GX_CLAMP);
  EXPECT_EQ(m.wrapT, GX_CLAMP);
  EXPECT_EQ(m.minFilter, GX_LINEAR);
  EXPECT_EQ(m.magFilter, GX_LINEAR);
  EXPECT_EQ(m.texture->rgba[0], 90);  // the last copy's colour, quarter 2

  // A full copy binds the whole block at full size.
  LLFrameBufferSetQuarterBufferActive(0);
  LLFrameBufferCopyFrame(0);
  LLFrameBufferBind();
  plat::gx::ReadDrawState(&s);
  EXPECT_EQ(s.mapImage[0], block);
  EXPECT_EQ(s.frag.maps[0].texture->width, 64u);
  EXPECT_EQ(s.frag.maps[0].texture->height, 48u);
}

TEST_F(FrameCopy, BlockIsSizedClearedAndCopiesClearTheScreenWhenAsked) {
  // What the heap held before must not show through a bind before any copy.
  const u32 full = GXGetTexBufferSize(64, 48, GX_TF_RGBA8, GX_FALSE, 0);
  void* junk = MemHAllocMem(MEM_HEAP_MAIN, full, MEM_FLAG_ALIGN32, 0);
  std::memset(junk, 0xAB, full);
  MemFree(junk);
  ASSERT_TRUE(LLFrameBufferInit());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(LLFrameBufferGetBlock()) % 32, 0u);
  EXPECT_GE(MemGetSizeByAddr(MEM_HEAP_MAIN, LLFrameBufferGetBlock()), full);
  for (u32 i = 0; i < full; ++i) ASSERT_EQ(LLFrameBufferGetBlock()[i], 0) << i;

  GXSetCopyClear(GXColor{1, 2, 3, 4}, 0xFFFFFF);
  Fill(0, 0, 64, 48, {50, 60, 70, 255});
  LLFrameBufferCopyFrame(0);
  EXPECT_EQ(Pixel(10, 10), (Rgba{50, 60, 70, 255}));
  LLFrameBufferCopyFrame(1);
  const Rgba cleared = Pixel(10, 10);  // no alpha in the picture's format
  EXPECT_EQ((Rgba{cleared.r, cleared.g, cleared.b, 4}), (Rgba{1, 2, 3, 4}));
  EXPECT_EQ(Texel(LLFrameBufferGetBlock(), 64, 10, 10), (Rgba{50, 60, 70, 255}));
}

TEST_F(FrameCopy, WithoutABlockCopiesAndBindsDoNothingAndSayItOnce) {
  // A screen no texture can hold (or no memory) leaves no block.
  for (auto [w, h] : {std::pair<u32, u32>{0, 0}, {2048, 448}}) {
    Screen(w, h);
    EXPECT_FALSE(LLFrameBufferInit()) << w;
    EXPECT_EQ(LLFrameBufferGetBlock(), nullptr);
    EXPECT_EQ(LLFrameBufferGetQuarter(0), nullptr);
  }
  plat::gx::SetBackend(&Rec());
  Rec().ClearJournal();
  LLFrameBufferCopyFrame(1);
  LLFrameBufferBind();
  LLFrameBufferCopyFrame(0);
  EXPECT_EQ(Count("GXCopyTex"), 0);
  EXPECT_EQ(Count("GXLoadTexObj"), 0);
  // The render start reports it and leaves no bins behind.
  EXPECT_EQ(LLGlibRenderInit(0), 0u);
  EXPECT_EQ(GlibRenderGetBin(0), nullptr);
}

TEST_F(FrameCopy, RenderStartSetsUpTwelveBinsAndTheCopies) {
  Screen(640, 448);
  ASSERT_EQ(LLGlibRenderInit(0), 1u);
  EXPECT_NE(LLFrameBufferGetBlock(), nullptr);
  const char* names[3] = {"STATIC", "PITCREW", "UISTUDIO"};
  for (u32 i = 0; i < 12; ++i) {
    GlibRenderBin_T* b = GlibRenderGetBin(i);
    ASSERT_NE(b, nullptr) << i;
    if (i < 3)
      EXPECT_STREQ(b->pName, names[i]);
    else
      EXPECT_EQ(b->pName, nullptr) << i;
    EXPECT_EQ(b->pNextBin, i < 11 ? GlibRenderGetBin(i + 1) : nullptr) << i;
  }
  EXPECT_EQ(GlibRenderGetBin(12), nullptr);
  // 640x448 RGBA8: the full texture and the four quarters are the same size.
  EXPECT_EQ(LLFrameBufferGetQuarter(3) - LLFrameBufferGetBlock(), 3 * 320 * 224 * 4);
  EXPECT_EQ(LLGlibRenderShutdown(), 1u);
  EXPECT_EQ(LLFrameBufferGetBlock(), nullptr);
  EXPECT_EQ(GlibRenderGetBin(0), nullptr);
}

// ---- the mirror's backdrop ----------------------------------------------------------------

class Backdrop : public FrameCopy {
 protected:
  void SetUp() override {
    FrameCopy::SetUp();
    Screen(640, 448);
  }
  // The mirror as the race frame leaves it: viewport and scissor on it, the
  // area's depth near (so only a reset lets later drawing through).
  void Mirror(f32 x, f32 y, f32 w, f32 h) {
    vpt_ = VptViewportHdr_t{};
    vpt_.PosX = x, vpt_.PosY = y, vpt_.ScaleSizeX = w, vpt_.ScaleSizeY = h;
    VptSetCurrentViewport(&vpt_);
    Fill(0, 0, 640, 448, {255, 0, 255, 255}, 0);
    GXSetViewport(x, y, w, h, 0, 1);
    GXSetScissor(u32(x), u32(y), u32(w), u32(h));
  }
  bool Drawn(u32 x, u32 y) { return !(Pixel(x, y) == Rgba{255, 0, 255, 255}); }
  VptViewportHdr_t vpt_{};
};

TEST_F(Backdrop, CoversTheMirrorWithABorderAndGivesTheScissorBack) {
  Mirror(160, 20, 320, 100);
  LLRearViewMirrorClearVpt();
  // (157, 18) to (483, 122): three pixels left and right, two above and below.
  EXPECT_TRUE(Drawn(157, 18));
  EXPECT_TRUE(Drawn(482, 121));
  EXPECT_FALSE(Drawn(156, 18));
  EXPECT_FALSE(Drawn(157, 17));
  EXPECT_FALSE(Drawn(483, 121));
  EXPECT_FALSE(Drawn(482, 122));
  // Bottom left black, top right the lightest; the other two in between.
  const Rgba bl = Pixel(157, 121), tr = Pixel(482, 18), br = Pixel(482, 121), tl = Pixel(157, 18);
  EXPECT_LE(bl.r, 2);
  EXPECT_GE(tr.r, 58);
  EXPECT_NEAR(br.r, 20, 2);
  EXPECT_NEAR(tl.r, 40, 2);
  EXPECT_EQ(tr.a, 255);
  u32 box[4];
  GXGetScissor(&box[0], &box[1], &box[2], &box[3]);
  EXPECT_EQ(box[0], 160u);
  EXPECT_EQ(box[1], 20u);
  EXPECT_EQ(box[2], 320u);
  EXPECT_EQ(box[3], 100u);
  f32 vp[6];
  GXGetViewportv(vp);
  EXPECT_EQ(vp[0], 160.0f);
  EXPECT_EQ(vp[2], 320.0f);
  plat::gx::DrawState s;
  plat::gx::ReadDrawState(&s);
  EXPECT_EQ(s.frag.zFunc, GX_LEQUAL);
  EXPECT_EQ(s.frag.zUpdate, 1);
  // The area's depth is at the far end: a quad just in front of the far
  // plane passes where the near depth of before would have hidden it.
  EXPECT_GE(ref_->ReadZ(300, 70), 0xFFF000u);
  f32 proj[7] = {f32(GX_ORTHOGRAPHIC), 1, 0, 1, 0, 1, 0};
  GXSetProjectionv(proj);
  TMRenderBindShader(nullptr);
  TMRenderBindShader(TMShaderLibGetShader("ComColorNL"));
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  for (auto [cx, cy] : {std::pair<f32, f32>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
    GXPosition3f32(cx, cy, -0.001f);
    GXColor4u8(0, 250, 0, 255);
  }
  GXEnd();
  EXPECT_EQ(Pixel(300, 70), (Rgba{0, 250, 0, 255}));
  EXPECT_LT(Pixel(158, 70).g, 100);  // the border stays the backdrop's
}

TEST_F(Backdrop, AMirrorAtTheScreensEdgeKeepsItsBoxOnTheScreen) {
  struct Case {
    f32 x, y, w, h;
    u32 left, top, right, bottom;  // the covered box, right and bottom excluded
  };
  for (const Case& c : {Case{1, 1, 100, 50, 0, 0, 104, 53}, Case{0, 0, 640, 448, 0, 0, 640, 448},
                        Case{600, 420, 40, 28, 597, 418, 640, 448}}) {
    SCOPED_TRACE(c.x);
    Mirror(c.x, c.y, c.w, c.h);
    LLRearViewMirrorClearVpt();
    EXPECT_TRUE(Drawn(c.left, c.top));
    EXPECT_TRUE(Drawn(c.right - 1, c.bottom - 1));
    if (c.right < 640) {
      EXPECT_FALSE(Drawn(c.right, c.top));
    }
    if (c.bottom < 448) {
      EXPECT_FALSE(Drawn(c.left, c.bottom));
    }
    u32 box[4];
    GXGetScissor(&box[0], &box[1], &box[2], &box[3]);
    EXPECT_EQ(box[0], u32(c.x));
    EXPECT_EQ(box[2], u32(c.w));
  }
  // No current viewport: nothing drawn.
  Mirror(10, 10, 20, 20);
  VptSetCurrentViewport(nullptr);
  LLRearViewMirrorClearVpt();
  EXPECT_FALSE(Drawn(15, 15));
}

}  // namespace
