// Golden pictures of the race viewports: a marker model ahead of and behind
// each player's car, seen through the game camera of every layout (one
// player with the rear-view mirror, two, three and four players), set up by
// the viewport manager per render slot and drawn from its renderer
// viewports by the model renderer, on the reference rasterizer and GL.
//
// The marker is a red post with a green flag on the car's left, so a picture
// shows which way round it is: ahead of the car the flag is on the left of
// the view, and the mirror, looking back, shows the marker behind the car
// with its flag on the left too (a camera merely turned round would show it
// on the right).
//
// The reference pictures match tests/game/camera_images/golden/*.png; they
// are rewritten only with VELTRA_REGEN_CAMERA_GOLDEN=1 (review the pictures).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../camera/camera_fixture.h"
#include "Source/Common/tmrender/tmrender.h"
#include "build_paths.h"
#include "platform/gx_gl/golden_fixture.h"
#include "support/tmrender_rig.h"
#include "texfile/texfile.h"
#include "tmodel/tmodel.h"

namespace {

using gxgold::Pixels;
constexpr u32 kW = 640, kH = 448;
constexpr u8 kPost[3] = {220, 60, 40};
constexpr u8 kFlag[3] = {40, 200, 60};
constexpr f32 kAhead = 30.0f, kBehind = -90.0f, kApart = 80.0f;

std::string GoldenPath(const std::string& name) {
  return std::string(VELTRA_SOURCE_DIR) + "/tests/game/camera_images/golden/" + name + ".png";
}

// A box from lo to hi (model axes: x right, y forward, z up).
tmodel::Geometry Box(const f32 lo[3], const f32 hi[3], s16 material) {
  tmodel::Geometry g;
  tmodel::Channel pos, uv;
  pos.Attr = GX_VA_POS, pos.Type = GX_F32;
  uv.Attr = GX_VA_TEX0, uv.Type = GX_F32;
  for (u32 k = 0; k < 8; ++k) {
    pos.Values.insert(pos.Values.end(), {(k & 1) ? hi[0] : lo[0], (k & 2) ? hi[1] : lo[1], (k & 4) ? hi[2] : lo[2]});
    uv.Values.insert(uv.Values.end(), {0.5f, 0.5f});
  }
  // Two triangles a face: -x, +x, -y, +y, -z, +z.
  static const u16 kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  for (const auto& f : kFaces)
    for (u16 c : {f[0], f[1], f[2], f[0], f[2], f[3]}) g.Corners.push_back(c);
  g.Channels = {pos, uv};
  g.Material = material;
  return g;
}

texfile::Image Flat(const u8 rgb[3]) {
  texfile::Image img;
  img.Width = img.Height = 8;
  for (u32 i = 0; i < 64; ++i) img.Rgba.insert(img.Rgba.end(), {rgb[0], rgb[1], rgb[2], 255});
  return img;
}

// A layout's viewport clear colour, dark and its own.
GXColor Backdrop(s32 layout) { return GXColor{u8(16 + 12 * layout), 40, u8(90 - 8 * layout), 0}; }

struct Seat {
  s32 layout, type, car;
};
struct Screen {
  const char* name;
  s8 players;
  std::vector<Seat> seats;
};

class CamImages : public CameraTest, public tmrig::Rig {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    Up(16, 16, 4);
    std::vector<texfile::Texture> t(2);
    t[0].Name = "post", t[0].Pixels = Flat(kPost), t[0].Format = GX_TF_RGBA8;
    t[1].Name = "flag", t[1].Pixels = Flat(kFlag), t[1].Format = GX_TF_RGBA8;
    LoadTextures(t, "mark");
    BindMarker();
  }
  void TearDown() override {
    Down();
    CameraTest::TearDown();
  }

  // The marker: a post 3 ft square and 12 ft tall, a flag 7.5 ft long
  // toward -x at its top.
  void BindMarker() {
    tmodel::Model m;
    m.Materials = {{"post", "stock/Replace", {"mark/post"}, {}}, {"flag", "stock/Replace", {"mark/flag"}, {}}};
    const f32 postLo[3] = {-1.5f, -1.5f, 0.0f}, postHi[3] = {1.5f, 1.5f, 12.0f};
    const f32 flagLo[3] = {-9.0f, -0.5f, 8.0f}, flagHi[3] = {-1.5f, 0.5f, 12.0f};
    m.Geoms = {Box(postLo, postHi, 0), Box(flagLo, flagHi, 1)};
    BindModel(m);
  }

  // Opens the screen's viewports with their cameras on the cars, lets the
  // cameras settle, then sets every viewport up in its render slot as the
  // race frame renderer does (the mirror in slot 0 when it is shown).
  void SetUpScreen(const Screen& s) {
    _gmData.numPlayersLocal = s.players;
    for (const Seat& seat : s.seats) {
      numCars_ = std::max(numCars_, u32(seat.car) + 1);
      cars_[seat.car].Place(Vec3_t{kApart * f32(seat.car), 0.0f, 0.0f}, 0, 0, 0, 0.0f);
    }
    for (const Seat& seat : s.seats) {
      CamMain_t* cam = Start(seat.layout, seat.type, &cars_[seat.car].car);
      ASSERT_NE(cam, nullptr);
      ASSERT_EQ(cam->type, seat.type);
    }
    const bool mirror = s.seats.size() > 1 && s.seats[1].layout == VPT_MIRROR;
    if (mirror) VptManagerSetAllowRearView(1);
    for (u32 i = 0; i < 60; ++i) CamGameProcess();
    ASSERT_EQ(VptManagerGetRearMirrorIdx(), mirror ? 0 : VPT_NO_MIRROR);
    plat::gx::SetBackend(ref_.get());
    GXInit(fifo_, 0x10000);
    order_.clear();
    if (mirror) order_.push_back(m_open[1]);
    for (VptViewportHdr_t* v : m_open)
      if (VptManagerGetVptTypeFromViewport(v) != VPT_MIRROR) order_.push_back(v);
    for (u32 slot = 0; slot < order_.size(); ++slot) {
      VptParmSetVpt(slot);
      VptManagerParmSetup(order_[slot]);
      VptManagerSaveMatrices(VptManagerFindStack(order_[slot]));
    }
    plat::gx::SetBackend(nullptr);
  }

  // Every marker through one renderer viewport.
  void DrawSlot(u32 slot) {
    const VptRenderViewport_t* tm = VptParmGetIdx(slot);
    ASSERT_NE(tm, nullptr);
    GXSetViewport(f32(tm->x), f32(tm->y), f32(tm->w), f32(tm->h), tm->zStart, tm->zEnd);
    GXSetScissor(u32(tm->x), u32(tm->y), u32(tm->w), u32(tm->h));
    f32 proj[4][4];
    for (u32 i = 0; i < 16; ++i) proj[i / 4][i % 4] = tm->projection.m[i];
    GXSetProjection(proj, GX_PERSPECTIVE);
    for (u32 c = 0; c < numCars_; ++c)
      for (f32 along : {kAhead, kBehind}) {
        // Camera x a translation to the marker's place.
        const f32 t[3] = {kApart * f32(c), along, 0.0f};
        Mat_t mv = tm->camera;
        for (u32 r = 0; r < 3; ++r)
          mv.m[4 * r + 3] += tm->camera.m[4 * r] * t[0] + tm->camera.m[4 * r + 1] * t[1] + tm->camera.m[4 * r + 2] * t[2];
        TMXform(GX_PNMTX0, &mv);
        GXSetCurrentMtx(GX_PNMTX0);
        TMRenderBindModel(&model_);
        TMRenderBindMaterialList(&list_);
        TMRenderGeomAll();
      }
  }

  // The whole screen on a back end: each viewport cleared and drawn, the
  // mirror (slot 0) last, over the view it sits in, as its backdrop resets
  // its rectangle.
  Pixels Draw(plat::gx::Backend* b) {
    plat::gx::SetBackend(b);
    GXInit(fifo_, 0x10000);
    const u32 all[4] = {0, 0, kW, kH};
    b->Clear(all, GXColor{0, 0, 0, 0}, 0xFFFFFF, true, true, true);
    TMRenderBeginFrame();
    const u32 n = u32(order_.size());
    const bool mirror = VptManagerGetVptTypeIdx(0) == VPT_MIRROR;
    for (u32 k = 0; k < n; ++k) {
      const u32 slot = mirror ? (k + 1) % n : k;
      const VptRenderViewport_t* tm = VptParmGetIdx(slot);
      if (!tm) continue;
      const u32 rect[4] = {u32(tm->x), u32(tm->y), u32(tm->w), u32(tm->h)};
      b->Clear(rect, Backdrop(VptManagerGetVptTypeIdx(slot)), 0xFFFFFF, true, true, true);
      DrawSlot(slot);
    }
    TMRenderEndFrame();
    Pixels px(size_t(kW) * kH * 4);
    b->ReadColor(all, px.data());
    plat::gx::SetBackend(nullptr);
    return px;
  }

  // The reference picture against its file (or the file rewritten) and GL
  // against the reference.
  Pixels Golden(const std::string& name) {
    Pixels ref = Draw(ref_.get());
    if (const char* v = std::getenv("VELTRA_GOLDEN_VERBOSE"); v && *v) gxgold::WriteFailurePngs(name, ref, ref, kW, kH);
    gxgold::ExpectMatchesFile(name, ref, GoldenPath(name), "VELTRA_REGEN_CAMERA_GOLDEN", kW, kH, 64.0);
    if (!gl_) {
      gxgold::ReportNoGl("no context");
      return ref;
    }
    gxgold::ExpectAlike(name, ref, Draw(gl_), kW, kH);
    return ref;
  }

  // Where the post's and the flag's pixels lie inside a rectangle.
  struct Found {
    u32 post = 0, flag = 0;
    f64 postX = 0, flagX = 0;
  };
  static Found Look(const Pixels& p, const VptRenderViewport_t& r) {
    Found f;
    for (s32 y = r.y; y < r.y + r.h; ++y)
      for (s32 x = r.x; x < r.x + r.w; ++x) {
        const u8* px = &p[(size_t(y) * kW + size_t(x)) * 4];
        if (std::memcmp(px, kPost, 3) == 0) ++f.post, f.postX += x;
        if (std::memcmp(px, kFlag, 3) == 0) ++f.flag, f.flagX += x;
      }
    if (f.post) f.postX /= f.post;
    if (f.flag) f.flagX /= f.flag;
    return f;
  }

  TestCar cars_[4];  // they point into themselves: never moved
  u32 numCars_ = 0;
  std::vector<VptViewportHdr_t*> order_;
};

TEST_F(CamImages, MarkerThroughEveryLayoutAndTheMirrorMirrored) {
  const Screen screens[] = {
      {"screen_1p_mirror", 1, {{VPT_FULL, CAMTYPE_NEAR_CHASE, 0}, {VPT_MIRROR, CAMTYPE_MIRROR, 0}}},
      {"screen_2p", 2, {{VPT_TOP_HALF, CAMTYPE_NEAR_CHASE, 0}, {VPT_BOTTOM_HALF, CAMTYPE_FAR_CHASE, 1}}},
      {"screen_3p", 3,
       {{VPT_QUARTER_TL, CAMTYPE_NEAR_CHASE, 0}, {VPT_QUARTER_TR, CAMTYPE_FAR_CHASE, 1},
        {VPT_QUARTER_BL, CAMTYPE_ROOF, 2}}},
      {"screen_4p", 4,
       {{VPT_QUARTER_TL, CAMTYPE_NEAR_CHASE, 0}, {VPT_QUARTER_TR, CAMTYPE_FAR_CHASE, 1},
        {VPT_QUARTER_BL, CAMTYPE_ROOF, 2}, {VPT_QUARTER_BR, CAMTYPE_FRONT_BUMPER, 3}}},
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.name);
    SetUpScreen(s);
    if (HasFatalFailure()) return;
    const Pixels p = Golden(s.name);
    for (const Seat& seat : s.seats) {
      const VptRenderViewport_t* r = VptManagerGetRenderViewport(seat.layout);
      ASSERT_NE(r, nullptr);
      const Found f = Look(p, *r);
      // The marker is in view, and its flag (on the car's left) is on the
      // left of the picture, in the mirror too.
      EXPECT_GT(f.post, 4u) << "layout " << seat.layout;
      EXPECT_GT(f.flag, 4u) << "layout " << seat.layout;
      EXPECT_LT(f.flagX, f.postX) << "layout " << seat.layout;
      // The rest of the viewport is its own backdrop.
      const GXColor bg = Backdrop(seat.layout);
      const u8* corner = &p[(size_t(r->y) * kW + size_t(r->x)) * 4];
      EXPECT_EQ(corner[0], bg.r) << "layout " << seat.layout;
      EXPECT_EQ(corner[2], bg.b) << "layout " << seat.layout;
    }
    // The mirror's camera with its aspect made positive is a camera merely
    // turned round: the flag changes sides.
    if (CamMain_t* m = CamGameGetCamera(VPT_MIRROR)) {
      CamHdr_t* h = CamMainHdr(m);
      ASSERT_LT(h->Aspect, 0.0f);
      CamSetFieldOfView(h, h->Fovy, -h->Aspect);
      plat::gx::SetBackend(ref_.get());
      GXInit(fifo_, 0x10000);
      VptParmSetVpt(0);
      VptManagerParmSetup(m_open[1]);
      plat::gx::SetBackend(nullptr);
      const Found f = Look(Draw(ref_.get()), *VptManagerGetRenderViewport(VPT_MIRROR));
      EXPECT_GT(f.flag, 4u);
      EXPECT_GT(f.flagX, f.postX);
    }
    // The next screen starts from closed viewports and no cameras.
    for (s32 l = 0; l < VPT_NUM_TYPES; ++l) CamGameShutdown(l);
    for (VptViewportHdr_t* v : m_open) {
      VptManagerRemoveViewport(v);
      VptClose(v);
    }
    m_open.clear();
    VptManagerSetAllowRearView(0);
  }
}

}  // namespace
