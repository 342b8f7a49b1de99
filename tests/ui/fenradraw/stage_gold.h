// Golden pictures of a movie on the 854 x 480 stage: the part a 4:3 picture
// shows (x 107 to 747), drawn on the reference rasterizer (against the file
// in golden/, rewritten only with VELTRA_REGEN_UI_GOLDEN=1) and on the GL
// back end (against the reference); pad taps and frames between.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Source/Common/matrix/matrix.h"
#include "Source/Common/viewport/viewport.h"
#include "build_paths.h"
#include "fenradraw_fixture.h"
#include "platform/gx.h"
#include "platform/gx_gl.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/gx_ref.h"
#include "platform/mtx.h"
#include "ui/runtime/ivox.h"

namespace fenradraw {

using gxgold::Pixels;
inline constexpr u32 kW = 640, kH = 480;
inline constexpr f32 kLeft = 107.0f;
inline constexpr GXColor kClear = {0, 0, 0, 255};

inline std::string GoldenPath(const std::string& name) {
  return std::string(VELTRA_SOURCE_DIR) + "/tests/ui/fenradraw/golden/" + name + ".png";
}

class StageGold : public FenraDraw {
 protected:
  void SetUp() override {
    FenraDraw::SetUp();
    std::string why;
    gl_ = gxgold::SharedGl(&why);
    ref_ = std::make_unique<plat::gx::RefBackend>();
    VptInitBlock_t vb{1, 1, 0, u8(MAT_NUM_RESERVED_STACKS + 1), 16, nullptr};
    ASSERT_EQ(VptInit(&vb), 0u);
  }
  void TearDown() override {
    plat::gx::SetBackend(nullptr);
    itf.onMessage = nullptr;
    VptShutdown();
    FenraDraw::TearDown();
  }

  void Run(int frames) {
    for (int i = 0; i < frames; ++i) fenra->Process(33);
  }
  // A tap: pressed for a frame, released the next.
  void Tap(IvoxInputType key) {
    fenra->AddUserInput(0, key, 1.0f);
    fenra->Process(33);
    fenra->AddUserInput(0, key, 0.0f);
    fenra->Process(33);
  }

  Pixels Draw(plat::gx::Backend* b) {
    plat::gx::SetBackend(b);
    const u32 rect[4] = {0, 0, kW, kH};
    b->Clear(rect, clear_, 0xFFFFFF, true, true, true);
    f32 ortho[4][4];
    MTXOrtho(ortho, 0, f32(kH), 0, f32(kW), 0, 1000);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    GXSetViewport(0, 0, f32(kW), f32(kH), 0, 1);
    GXSetScissor(0, 0, kW, kH);
    // Stage units as pixels from x 107, z turned and pushed ahead as the UI
    // camera does, so masks sit nearer than the shapes they clip.
    Mat_t stage;
    MatMakeUnitMatrix(&stage);
    stage.m[3] = -kLeft;
    stage.m[10] = -1.0f, stage.m[11] = -1.0f;
    MatSetStack(VptGetMatrixStack());
    MatResetStack();
    MatSetSlot(3, &stage);
    IvoxRender();
    Pixels px(size_t(kW) * kH * 4);
    b->ReadColor(rect, px.data());
    return px;
  }

  Pixels Golden(const std::string& name) {
    Pixels ref = Draw(ref_.get());
    gxgold::ExpectMatchesFile(name, ref, GoldenPath(name), "VELTRA_REGEN_UI_GOLDEN", kW, kH, 64.0);
    if (gl_) {
      gxgold::ExpectAlike(name, ref, Draw(gl_), kW, kH);
    } else {
      gxgold::ReportNoGl("no context");
    }
    plat::gx::SetBackend(nullptr);
    return ref;
  }

  static std::string Rgb(const Pixels& p, u32 x, u32 y) {
    const u8* c = &p[(size_t(y) * kW + x) * 4];
    char s[32];
    std::snprintf(s, sizeof s, "%u %u %u", c[0], c[1], c[2]);
    return s;
  }

  // Pixels of the picture that are not the clear colour.
  u32 Drawn(const Pixels& p) const {
    u32 n = 0;
    for (size_t i = 0; i < p.size(); i += 4) n += p[i] != clear_.r || p[i + 1] != clear_.g || p[i + 2] != clear_.b;
    return n;
  }

  GXColor clear_ = kClear;  // behind the movie
  plat::gx::GlBackend* gl_ = nullptr;
  std::unique_ptr<plat::gx::RefBackend> ref_;
};

}  // namespace fenradraw
