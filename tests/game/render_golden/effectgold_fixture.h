// The golden-picture fixture of effects drawn with the sample disc's
// effect.dat: the heap, the shaders, the matrix stack, the effects resource
// and a kW x kH screen; a scene drawn on the reference rasterizer twice (the
// same every time) and compared with GL.
#pragma once
#include <cstdlib>
#include <functional>
#include <string>

#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/glib/glib_local.h"
#include "Source/Common/matrix/matrix.h"
#include "game/render/shaders.h"
#include "platform/dvd.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/gx_ref.h"
#include "support/engine_state.h"
#include "support/tmrender_rig.h"

namespace effectgold {
using gxgold::Pixels;
inline constexpr GXColor kGround = {150, 150, 150, 255};

template <u32 kW, u32 kH>
class EffectGold : public ::testing::Test, public tmrig::Rig {
 protected:
  void SetUp() override {
    ASSERT_EQ(TestMainHeapUp(0x1000000), 0u);
    Up(16, 16, 16);
    TMShaderStockShutdown();
    TMShaderLibRegistryShutdown();
    ShadersInit();
    ASSERT_EQ(MatInit(2), 0u);
    ASSERT_EQ(MatNewStack(MAT_NUM_RESERVED_STACKS, 16), 0u);
    MatSetStack(MAT_NUM_RESERVED_STACKS);
    MatMakeUnit();
    PlatDvdSetRoot(TestDiscRoot());
    ASSERT_EQ(TestFilesUp(8), 0u);
    ASSERT_EQ(ResInit(8), 0u);
    ResManInit();
    ResManOpenResource(3);
    ASSERT_NE(ResManGetResource(3), nullptr) << "the sample disc's effect.dat";
    saved_ = _Glib_LLInfo;
    _Glib_LLInfo.ScreenWidth = kW;
    _Glib_LLInfo.ScreenHeight = kH;
  }
  void TearDown() override {
    _Glib_LLInfo = saved_;
    ResManCloseResource(3);
    ResShutdown();
    TestFlowLeftoversDown();
    TestUseEmptyDisc();
    MatShutdown();
    ShadersShutdown();
    Down();
    MemShutdown();
  }
  using Scene = std::function<void(plat::gx::Backend*)>;
  Pixels Draw(plat::gx::Backend* b, const Scene& scene) {
    plat::gx::SetBackend(b);
    GXInit(fifo_, 0x10000);
    const u32 rect[4] = {0, 0, kW, kH};
    b->Clear(rect, kGround, 0xFFFFFF, true, true, true);
    GXSetViewport(0, 0, f32(kW), f32(kH), 0, 1);
    GXSetScissor(0, 0, kW, kH);
    // As a frame starts: the renderer forgets the state it cached for the
    // last back end and takes the viewport its depth ranges are set on.
    TMRenderReset();
    TMRenderBeginViewport();
    scene(b);
    Pixels px(static_cast<size_t>(kW) * kH * 4);
    b->ReadColor(rect, px.data());
    return px;
  }
  Pixels Golden(const std::string& name, const Scene& scene) {
    Pixels ref = Draw(ref_.get(), scene);
    EXPECT_EQ(ref, Draw(ref_.get(), scene)) << name;  // the same on every run
    if (const char* v = std::getenv("VELTRA_GOLDEN_VERBOSE"); v && *v) gxgold::WriteFailurePngs(name, ref, ref, kW, kH);
    if (!gl_) {
      gxgold::ReportNoGl("no context");
      plat::gx::SetBackend(nullptr);
      return ref;
    }
    Pixels gl = Draw(gl_, scene);
    plat::gx::SetBackend(nullptr);
    gxgold::ExpectAlike(name, ref, gl, kW, kH);
    return ref;
  }
  GlibLLInitBlock_t saved_{};
};
}  // namespace effectgold
