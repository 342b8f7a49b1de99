// Golden pictures of the generated tracks: each sample track's render model
// loaded as the race loads it, clipped and drawn in its eight passes from
// high above and from the grid, reference rasterizer against GL.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/render/shaders.h"
#include "game/render/trackobj.h"
#include "gcmp/gcmptool.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/gx_ref.h"
#include "platform/mtx.h"
#include "support/tmrender_rig.h"
#include "trackgen/trackgen.h"
#include "trackgen/trackgen_local.h"
#include "trackgen/trackgen_render.h"

namespace {

using gxgold::Pixels;
constexpr u32 kW = 64, kH = 48;

size_t Distinct(const Pixels& p) {
  std::vector<u32> v;
  for (size_t i = 0; i < p.size(); i += 4) v.push_back(u32(p[i]) | u32(p[i + 1]) << 8 | u32(p[i + 2]) << 16);
  std::sort(v.begin(), v.end());
  return size_t(std::unique(v.begin(), v.end()) - v.begin());
}

class TrackGold : public ::testing::Test, public tmrig::Rig {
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
    LLTrackObjShutdown();
    TMRenderReset();
    MatShutdown();
    TrackShShutdown();
    CarShShutdown();
    CommonShShutdown();
    Down();
  }
  void LoadTrack(const trackgen::Params& p) {
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(trackgen::BuildRenderEntry(p, &bytes, &error)) << error;
    u8* img = Heap(bytes.size());
    std::memcpy(img, bytes.data(), bytes.size());
    LLTrackObjInitImage(img, u32(bytes.size()));
    ASSERT_NE(LLTrackObjGetTrackModel(), nullptr);
  }
  // A camera at eye looking at target (world feet, z up), 60 degrees wide.
  std::function<void()> Scene(Vec3_t eye, Vec3_t target) {
    return [eye, target] {
      TMRenderBeginFrame();
      f32 p[4][4];
      const f32 n = 5.0f, hw = n * 0.57735f, hh = hw * f32(kH) / f32(kW);
      MTXFrustum(p, hh, -hh, -hw, hw, n, 40000.0f);
      GXSetProjection(p, GX_PERSPECTIVE);
      // Eye rows: right, up, backward, each with its translation.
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
      Mat_t cam, proj;
      MatMakeUnitMatrix(&cam);
      const Vec3_t rows[3] = {r, u, {-f.vx, -f.vy, -f.vz}};
      for (int i = 0; i < 3; ++i) {
        cam.m[4 * i] = rows[i].vx, cam.m[4 * i + 1] = rows[i].vy, cam.m[4 * i + 2] = rows[i].vz;
        cam.m[4 * i + 3] = -dot(rows[i], eye);
      }
      std::memcpy(proj.m, p, sizeof proj.m);
      MatLoad(&cam);
      LLTrackObjClip(&proj, &cam, 0);
      LLTrackObjRenderBegin();
      LLTrackObjRenderSurface();
      LLTrackObjRenderSurfaceZBias();
      LLTrackObjRenderObjects();
      LLTrackObjRenderAlpha();
      LLTrackObjRenderEnd();
      TMRenderEndFrame();
    };
  }
  Pixels Draw(plat::gx::Backend* b, const std::function<void()>& scene) {
    plat::gx::SetBackend(b);
    GXInit(fifo_, 0x10000);
    const u32 rect[4] = {0, 0, kW, kH};
    b->Clear(rect, GXColor{20, 40, 60, 0}, 0xFFFFFF, true, true, true);
    GXSetViewport(0, 0, f32(kW), f32(kH), 0, 1);
    GXSetScissor(0, 0, kW, kH);
    scene();
    Pixels px(size_t(kW) * kH * 4);
    b->ReadColor(rect, px.data());
    return px;
  }
  Pixels Golden(const std::string& name, const std::function<void()>& scene) {
    Pixels ref = Draw(ref_.get(), scene);
    EXPECT_EQ(ref, Draw(ref_.get(), scene)) << name;  // the same on every run
    if (const char* v = std::getenv("VELTRA_GOLDEN_VERBOSE"); v && *v) gxgold::WriteFailurePngs(name, ref, ref, kW, kH);
    if (!gl_) {
      gxgold::ReportNoGl("no context");
      return ref;
    }
    Pixels gl = Draw(gl_, scene);
    plat::gx::SetBackend(nullptr);
    gxgold::ExpectAlike(name, ref, gl, kW, kH);
    return ref;
  }
};

TEST_F(TrackGold, EachSampleTrackFromAboveAndFromTheGrid) {
  // The short oval races at night: its model's lights are the night set.
  int nights = 0;
  for (const trackgen::Params& p : trackgen::SampleTracks()) {
    nights += p.night ? 1 : 0;
    LoadTrack(p);
    // The grid: just behind the line, a car's eye height, looking ahead.
    const trackgen::Geometry g(p);
    const trackgen::V3 at = g.Point(-60, 0), ahead = g.Point(300, 0);
    const Pixels grid = Golden("track_grid_" + std::to_string(p.trackId),
                               Scene({f32(at.x), f32(at.y), f32(at.z + 4)}, {f32(ahead.x), f32(ahead.y), f32(ahead.z + 2)}));
    EXPECT_GT(Distinct(grid), 4u) << p.name;
    // From above: over the lap's middle, high enough to hold the lap.
    double mx = 0, my = 0;
    for (int k = 0; k < 16; ++k) {
      const trackgen::V3 q = g.Point(g.L * k / 16, 0);
      mx += q.x / 16, my += q.y / 16;
    }
    const f32 height = f32(g.L * 0.45);
    const Pixels above = Golden("track_above_" + std::to_string(p.trackId),
                                Scene({f32(mx) + 1, f32(my) + 1, height}, {f32(mx), f32(my), 0}));
    EXPECT_GT(Distinct(above), 4u) << p.name;
    LLTrackObjShutdown();
  }
  EXPECT_EQ(nights, 1);
}

// The racing surface alternates between the plain and the remap material
// from one slice group to the next; the remap groups (and the aprons, all
// remap) must draw as asphalt, not let the background through.
TEST_F(TrackGold, RoadOfEverySliceGroupDrawsFromAbove) {
  for (const trackgen::Params& p : trackgen::SampleTracks()) {
    LoadTrack(p);
    const trackgen::Geometry g(p);
    // Groups are eight slices long: the middles of groups 0 and 1, then the
    // inside apron beside group 1.
    struct Spot {
      double s, w;
      const char* what;
    };
    const Spot spots[] = {{4 * g.ds, 0, "road, plain group"}, {12 * g.ds, 0, "road, remap group"},
                          {12 * g.ds, g.halfW + 12, "inside apron"}};
    for (const Spot& sp : spots) {
      const trackgen::V3 at = g.Point(sp.s, g.U(sp.w));
      const std::string name = "track_road_" + std::to_string(p.trackId) + "_" + std::to_string(&sp - spots);
      const Pixels px = Golden(name, Scene({f32(at.x) + 0.5f, f32(at.y) + 0.5f, f32(at.z) + 12.0f},
                                           {f32(at.x), f32(at.y), f32(at.z)}));
      const size_t c = (size_t(kH / 2) * kW + kW / 2) * 4;
      const int r = px[c], gr = px[c + 1], b = px[c + 2];
      // The asphalt and apron are grey: no blue cast of the background.
      EXPECT_LT(std::abs(b - r), 24) << p.name << ", " << sp.what << ": " << r << " " << gr << " " << b;
      EXPECT_GT(r, 40) << p.name << ", " << sp.what;
    }
    LLTrackObjShutdown();
  }
}

}  // namespace
