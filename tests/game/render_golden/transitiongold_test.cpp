// Golden pictures of the fifteen low-level screen transitions half-way
// (t 0.5): the last frame's copy drawn over the new picture as each type
// moves and fades it. Reference rasterizer against the file in golden/
// (rewritten only with VELTRA_REGEN_UI_GOLDEN=1; review the pictures) and GL
// against the reference.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "Source/Common/glib/glib_local.h"
#include "build_paths.h"
#include "game/race/inputmgr_local.h"
#include "game/render/llframebuffer.h"
#include "gcmp/gcmptool.h"
#include "game/render/shaders.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/gx_ref.h"
#include "support/tmrender_rig.h"
#include "texfile/texfile.h"
#include "ui/host/transition.h"
#include "ui/host/vui.h"

namespace {

using gxgold::Pixels;
constexpr u32 kW = 64, kH = 48;

// The old picture: four coloured quadrants; the new one: a grey ramp.
void Old(plat::gx::Backend* b) {
  const GXColor c[4] = {{220, 40, 40, 255}, {40, 200, 60, 255}, {50, 60, 220, 255}, {230, 210, 50, 255}};
  for (u32 i = 0; i < 4; ++i) {
    const u32 r[4] = {(i & 1) * kW / 2, (i >> 1) * kH / 2, kW / 2, kH / 2};
    b->Clear(r, c[i], 0xFFFFFF, true, true, true);
  }
}
void New(plat::gx::Backend* b) {
  for (u32 x = 0; x < kW; x += 8) {
    const u32 r[4] = {x, 0, 8, kH};
    const u8 v = u8(30 + x * 3);
    b->Clear(r, GXColor{v, v, v, 255}, 0xFFFFFF, true, true, true);
  }
}

class TransitionGold : public ::testing::Test, public tmrig::Rig {
 protected:
  void SetUp() override {
    gcmptool::Reset();  // the main heap
    Up(16, 16, 8);
    CommonShInit();  // the transition's "ComOnePassNL"
    saved_ = _Glib_LLInfo;
    _Glib_LLInfo.ScreenWidth = kW;
    _Glib_LLInfo.ScreenHeight = kH;
    TransitionInit();
    TransitionReset();
  }
  void TearDown() override {
    TransitionReset();
    _bInputMgrProcessInputs = 1;
    LLFrameBufferShutdown();
    _Glib_LLInfo = saved_;
    CommonShShutdown();
    Down();
  }
  // The transition of the type at t 0.5 over the new picture, the old one
  // in the frame copy.
  Pixels Draw(plat::gx::Backend* b, s32 type) {
    plat::gx::SetBackend(b);
    GXInit(fifo_, 0x10000);
    GXSetViewport(0, 0, f32(kW), f32(kH), 0, 1);
    GXSetScissor(0, 0, kW, kH);
    EXPECT_TRUE(LLFrameBufferInit());
    Old(b);
    LLFrameBufferCopyFrame(0);
    TransitionReset();
    EXPECT_EQ(TransitionBegin(type), 1);
    for (int k = 0; k < 10; ++k) LLTransDraw();  // t 0 .. 0.45
    New(b);
    EXPECT_NEAR(LLTransGetQuad().t, 0.5f, 1e-5f);
    LLTransDraw();
    const u32 rect[4] = {0, 0, kW, kH};
    Pixels px(size_t(kW) * kH * 4);
    b->ReadColor(rect, px.data());
    return px;
  }
  Pixels Golden(s32 type) {
    const std::string name = "trans_" + std::to_string(type);
    Pixels ref = Draw(ref_.get(), type);
    gxgold::ExpectMatchesFile(name, ref, std::string(VELTRA_SOURCE_DIR) + "/tests/game/render_golden/golden/" + name + ".png",
                              "VELTRA_REGEN_UI_GOLDEN", kW, kH, 4.0);
    if (gl_) {
      gxgold::ExpectAlike(name, ref, Draw(gl_, type), kW, kH);
    } else {
      gxgold::ReportNoGl("no context");
    }
    plat::gx::SetBackend(nullptr);
    return ref;
  }
  static const u8* At(const Pixels& p, u32 x, u32 y) { return &p[(size_t(y) * kW + x) * 4]; }
  GlibLLInitBlock_t saved_{};
};

TEST_F(TransitionGold, EveryLowLevelTypeHalfWay) {
  for (s32 type = TRANS_FADE; type <= TRANS_EXPAND_TL; ++type) {
    SCOPED_TRACE(type);
    const Pixels px = Golden(type);
    // Half-way, some of the old picture and some of the new show in every
    // type: the old quadrants' strong colours, the new ramp's greys.
    u32 coloured = 0, grey = 0;
    for (u32 y = 0; y < kH; ++y)
      for (u32 x = 0; x < kW; ++x) {
        const u8* p = At(px, x, y);
        const int spread = std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
        coloured += spread > 60;
        grey += spread < 4;
      }
    if (type == TRANS_FADE) {
      // Half alpha everywhere: neither picture alone anywhere.
      EXPECT_EQ(grey, 0u);
    } else {
      EXPECT_GT(grey, kW * kH / 10);
    }
    EXPECT_GT(coloured, kW * kH / 10);
  }
}

}  // namespace
