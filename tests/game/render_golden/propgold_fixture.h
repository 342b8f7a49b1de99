// Shared set-up of the track-prop golden pictures: the reference
// rasterizer and GL, the shader sets, a generated track model and sky, and
// a scene of sky then track (then the caller's props) from an eye point.
#pragma once
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/render/env.h"
#include "game/render/shaders.h"
#include "game/render/skyobj.h"
#include "game/render/trackobj.h"
#include "gcmp/gcmptool.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/gx_ref.h"
#include "platform/mtx.h"
#include "propgen/propgen.h"
#include "support/tmrender_rig.h"
#include "trackgen/trackgen.h"
#include "trackgen/trackgen_local.h"
#include "trackgen/trackgen_render.h"

namespace propgold {

using gxgold::Pixels;
constexpr u32 kW = 64, kH = 48;

class PropGold : public ::testing::Test, public tmrig::Rig {
 protected:
  void SetUp() override {
    gcmptool::Reset();
    Up(256, 512, 64);
    TMShaderStockShutdown();
    TMShaderLibRegistryShutdown();
    ShadersInit();
    ASSERT_EQ(MatInit(1), 0u);
    ASSERT_EQ(MatNewStack(MAT_NUM_RESERVED_STACKS, 16), 0u);
    MatSetStack(MAT_NUM_RESERVED_STACKS);
    MatMakeUnit();
  }
  void TearDown() override {
    LLCloudShutdown();
    LLSkyObjShutdown();
    LLTrackObjShutdown();
    TMRenderReset();
    MatShutdown();
    TrackShShutdown();
    CarShShutdown();
    CommonShShutdown();
    Down();
  }
  u8* Image(const tmodel::Model& m, u32* size) {
    std::vector<u8> bytes;
    std::string error;
    EXPECT_TRUE(tmodel::Build(m, &bytes, &error)) << error;
    u8* img = Heap(bytes.size());
    std::memcpy(img, bytes.data(), bytes.size());
    *size = u32(bytes.size());
    return img;
  }
  void LoadSky(u32 stage) {
    LLCloudShutdown();
    LLSkyObjShutdown();
    LLSkyObjInit();
    LLCloudInit();
    u32 size = 0;
    u8* dome = Image(propgen::SkyDome(stage, 0), &size);
    LLSkyObjLoadDomeImage(dome, size);
    tmodel::Model clouds;
    std::string error;
    ASSERT_TRUE(propgen::CloudLayer(stage, 0, &clouds, &error)) << error;
    u8* c = Image(clouds, &size);
    LLCloudLoadModelImage(c, size);
    ASSERT_NE(LLSkyObjGetDomeModel(), nullptr);
    ASSERT_NE(LLCloudGetModel(), nullptr);
  }
  void LoadTrack(const trackgen::Params& p) {
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(trackgen::BuildRenderEntry(p, &bytes, &error)) << error;
    u8* img = Heap(bytes.size());
    std::memcpy(img, bytes.data(), bytes.size());
    LLTrackObjInitImage(img, u32(bytes.size()));
  }
  // The grid's view, 60 degrees wide: the sky in its far projection with
  // depth off, then the track with fog.
  // Props drawn after the track, with the track's projection and camera.
  using Props = std::function<void(const Mat_t& projection, const Mat_t& camera)>;
  static std::function<void()> Scene(Vec3_t eye, Vec3_t target, Props props = nullptr) {
    return [eye, target, props] {
      TMRenderBeginFrame();
      auto unit = [](Vec3_t v) {
        const f32 l = std::sqrt(v.vx * v.vx + v.vy * v.vy + v.vz * v.vz);
        return Vec3_t{v.vx / l, v.vy / l, v.vz / l};
      };
      auto cross = [](Vec3_t a, Vec3_t b) {
        return Vec3_t{a.vy * b.vz - a.vz * b.vy, a.vz * b.vx - a.vx * b.vz, a.vx * b.vy - a.vy * b.vx};
      };
      auto dot = [](Vec3_t a, Vec3_t b) { return a.vx * b.vx + a.vy * b.vy + a.vz * b.vz; };
      const Vec3_t f = unit({target.vx - eye.vx, target.vy - eye.vy, target.vz - eye.vz});
      const Vec3_t r = unit(cross(f, {0, 0, 1}));
      const Vec3_t u = cross(r, f);
      Mat_t cam;
      MatMakeUnitMatrix(&cam);
      const Vec3_t rows[3] = {r, u, {-f.vx, -f.vy, -f.vz}};
      for (int i = 0; i < 3; ++i) {
        cam.m[4 * i] = rows[i].vx, cam.m[4 * i + 1] = rows[i].vy, cam.m[4 * i + 2] = rows[i].vz;
        cam.m[4 * i + 3] = -dot(rows[i], eye);
      }
      const f32 n = 5.0f, hw = n * 0.57735f, hh = hw * f32(kH) / f32(kW);
      auto project = [&](f32 far, Mat_t* out) {
        f32 p[4][4];
        MTXFrustum(p, hh, -hh, -hw, hw, n, far);
        GXSetProjection(p, GX_PERSPECTIVE);
        std::memcpy(out->m, p, sizeof out->m);
      };
      Mat_t proj;
      MatLoad(&cam);
      LLFogEnable(0);
      TMRenderSetZMode(0, GX_LEQUAL, 0);
      project(kSkyFarPlane, &proj);
      LLSkyObjDrawScene(&proj, &cam, 0);
      TMRenderSetZMode(1, GX_LEQUAL, 1);
      project(40000.0f, &proj);
      LLFogEnable(1);
      LLTrackObjClip(&proj, &cam, 0);
      LLTrackObjRenderBegin();
      LLTrackObjRenderSurface();
      LLTrackObjRenderObjects();
      LLTrackObjRenderEnd();
      if (props) {
        MatLoad(&cam);  // the track's drawing leaves its own matrix on top
        props(proj, cam);
      }
      LLFogEnable(0);
      TMRenderEndFrame();
    };
  }
  // The renderer's depth-range changes keep this viewport (as a race's
  // viewport set-up has it), not an empty one.
  Pixels Draw(plat::gx::Backend* b, const std::function<void()>& scene) {
    return gxgold::DrawScene(b, fifo_, kW, kH, GXColor{255, 0, 255, 0}, scene, TMRenderBeginViewport);
  }
  Pixels Golden(const std::string& name, const std::function<void()>& scene) {
    return gxgold::GoldenScene(name, [&](plat::gx::Backend* b) { return Draw(b, scene); }, ref_.get(), gl_, kW, kH);
  }
};

}  // namespace propgold
