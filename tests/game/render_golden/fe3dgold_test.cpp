// Golden pictures of the front-end 3D objects from the sample disc: a stock
// and a custom car at three angles (and the stock-car body), under the default lights and the
// hero-or-villain presets of levels -3 and 3, darkened, at alpha 100; and a
// trophy. Reference rasterizer against GL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/tmrender/tmrender.h"
#include "Source/Common/viewport/viewport.h"
#include "cargen/cargen.h"
#include "game/render/llcshadow.h"
#include "game/render/shaders.h"
#include "platform/dvd.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/mtx.h"
#include "support/db_engine.h"
#include "support/engine_state.h"
#include "support/tmrender_rig.h"
#include "ui/fe3d/fe3dtrophy.h"
#include "ui/fe3d/uiscarobj.h"
#include "ui/fe3d/uislight.h"

namespace {

using gxgold::Pixels;
constexpr u32 kW = 128, kH = 96;
constexpr GXColor kClear = {20, 40, 60, 0};

// Fixture that draws front-end cars and trophies with the sample database, car resources and
// shaders loaded. Tests call Car with a model, angle and look, or build their own trophy scene on
// Camera, then compare the pictures by coverage, colour difference or brightness. Lights and car
// settings are globals that outlast a picture.
class FE3DGold : public ::testing::Test, public tmrig::Rig {
 protected:
  // Runs once, before the first test, while each test loads the sample database afresh in SetUp.
  static void SetUpTestSuite() { TestSampleDbImage(); }
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0x1000000));
    ASSERT_TRUE(TestSampleDbLoad());
    MathInit();
    PlatDvdSetRoot(TestDiscRoot());
    ASSERT_EQ(TestFilesUp(8), 0u);
    ResInit(8);
    ResManInit();
    ResManOpenResource(1, "carresFE.dat");
    ResManOpenResource(2, "cardata.dat");
    ASSERT_NE(ResManGetResource(2), nullptr);
    Up(64, 512, 64);
    // The stock shaders and the shader registry are taken down before ShadersInit puts the game's
    // own in their place. TearDown brings both back before Down.
    TMShaderStockShutdown();
    TMShaderLibRegistryShutdown();
    ShadersInit();
    ASSERT_EQ(MatInit(1), 0u);
    ASSERT_EQ(MatNewStack(MAT_NUM_RESERVED_STACKS, 16), 0u);
    MatSetStack(MAT_NUM_RESERVED_STACKS);
    MatMakeUnit();
    UISLightRestoreDefaults();
    UISCarObjInitModel();
    // A stock skin in paint slot 0, another livery as the custom paint of slot 0.
    skin_ = Skin(1, cargen::SampleSchemes()[0].TexId);
    // The first argument is the resource manager index opened above, so this livery comes from
    // cardata.dat and the stock skin from carresFE.dat.
    custom_ = Skin(2, cargen::kDecalTemplate);
    ASSERT_NE(skin_, nullptr);
    ASSERT_NE(custom_, nullptr);
    UISCarObjUpLoadTexture(skin_, 0);
    // Index 4 is the paint that Car shows when custom is 1, and index 0 the one it shows
    // otherwise.
    UISCarObjUpLoadTexture(custom_, 4);
  }
  void TearDown() override {
    UISCarObjShutdownModel();
    MatShutdown();
    ShadersShutdown();
    TMShaderLibRegistryInit(61, 4);
    TMShaderStockInit();
    Down();
    ResManCloseResource(1);
    ResManCloseResource(2);
    ResShutdown();
    TestFlowLeftoversDown();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
    MemShutdown();
  }
  // Loads a texture resource and relocates it, ready for upload. Returns null when the file isn't
  // open or the resource can't be loaded, which SetUp turns into a failure.
  static TexMatTypeHdr_t* Skin(u32 file, u32 id) {
    ResFileT* f = ResManGetResource(file);
    if (!f) return nullptr;
    auto* t = static_cast<TexMatTypeHdr_t*>(ResLoad(f, id, MEM_HEAP_MAIN));
    if (t) TexMipmapRelocate(t, ResGetSize(f, id));
    return t;
  }
  // A 45-degree lens from (0, 4, 22) looking down a little at the origin.
  static void Camera() {
    f32 proj[4][4];
    // 0.41421356 is the tangent of 22.5 degrees, half the lens angle. With n = 0.5 that makes t
    // about 0.207, and the 128:96 shape widens r to about 0.276.
    const f32 n = 0.5f, t = n * 0.41421356f, r = t * f32(kW) / f32(kH);
    MTXFrustum(proj, t, -t, -r, r, n, 500.0f);
    GXSetProjection(proj, GX_PERSPECTIVE);
    MatMakeUnit();
    MatRotX(AngleT(s32(10.0f * 46603.38f)));
    // Moves the world 3 down and 16 away from the eye.
    const Vec3_t back = {0.0f, -3.0f, -16.0f};
    MatTranslate(&back);
    Mat_t view;
    MatStore(&view);
    MatSetSlot(VPT_SLOT_CAMERA, &view);
  }
  // Sets every property of car 0 that the tests vary, so nothing carries over from the picture
  // before. The lights aren't touched: the picture takes whatever the test last set.
  Pixels Car(const std::string& name, s32 model, f32 yaw, u8 custom = 0, u8 darken = 0, u8 alpha = 255) {
    UISCarObjSetModel(0, model);
    const Vec3_t at = {0, 0, 0}, rot = {0, yaw, 0};
    UISCarObjSetPosition(0, &at);
    UISCarObjSetRotation(0, &rot);
    UISCarObjSetScale(0, 1.0f);
    UISCarObjSetDarken(0, darken);
    UISCarObjSetAlpha(0, alpha);
    auto scene = [&] {
      TMRenderBeginFrame();
      Camera();
      TMRenderSetZMode(1, GX_LEQUAL, 1);
      UISCarObjCustomDrawCar(0, custom);
      TMRenderEndFrame();
    };
    return gxgold::GoldenScene(
        "fe3d_" + name,
        [&](plat::gx::Backend* b) { return gxgold::DrawScene(b, fifo_, kW, kH, kClear, scene, TMRenderBeginViewport); },
        ref_.get(), gl_, kW, kH);
  }
  // Counts the pixels that differ from the clear colour in red, green or blue.
  static u32 Covered(const Pixels& p) {
    u32 n = 0;
    for (size_t i = 0; i < p.size(); i += 4) n += p[i] != kClear.r || p[i + 1] != kClear.g || p[i + 2] != kClear.b;
    return n;
  }
  static u32 Differ(const Pixels& a, const Pixels& b) {
    u32 d = 0;
    for (size_t i = 0; i < a.size(); i += 4) d += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return d;
  }
  // Summed brightness of the pixels the car covers.
  static u64 Light(const Pixels& p) {
    // Background pixels are left out, so the sum speaks for the car alone. The three bytes are
    // added as ints, up to 765 a pixel, and so can't wrap.
    u64 s = 0;
    for (size_t i = 0; i < p.size(); i += 4)
      if (p[i] != kClear.r || p[i + 1] != kClear.g || p[i + 2] != kClear.b) s += p[i] + p[i + 1] + p[i + 2];
    return s;
  }
  TexMatTypeHdr_t* skin_ = nullptr;
  TexMatTypeHdr_t* custom_ = nullptr;
};

TEST_F(FE3DGold, AStockCarAtThreeAnglesAndACustomCar) {
  const Pixels side = Car("stock_90", 9, 90.0f), front = Car("stock_0", 9, 0.0f), quarter = Car("stock_225", 9, 225.0f);
  // A twentieth of the 12288 pixels, 614 in whole numbers, is the least the car must cover.
  EXPECT_GT(Covered(side), kW * kH / 20);
  EXPECT_GT(Differ(side, front), 50u);
  EXPECT_GT(Differ(front, quarter), 50u);
  const Pixels custom = Car("custom_225", 9, 225.0f, 1), customSide = Car("custom_90", 9, 90.0f, 1),
               customFront = Car("custom_0", 9, 0.0f, 1);
  // Same model and angle with only the paint changed, so any difference comes from the custom
  // texture.
  EXPECT_GT(Differ(custom, quarter), 20u) << "the custom paint slot is drawn";
  EXPECT_GT(Differ(customSide, side), 20u);
  EXPECT_GT(Differ(customFront, customSide), 50u);
  const Pixels cup = Car("cup_225", 0, 225.0f);
  EXPECT_GT(Covered(cup), kW * kH / 20);
}

TEST_F(FE3DGold, LightsDarkenedAndAlpha) {
  const Pixels lit = Car("lights_default", 10, 225.0f);
  FE3DHeroVillainLighting_SetLevel(-3);
  const Pixels villain = Car("lights_level_m3", 10, 225.0f);
  FE3DHeroVillainLighting_SetLevel(3);
  const Pixels hero = Car("lights_level_3", 10, 225.0f);
  // The level presets stay in force until the defaults are restored. Without this the darkened and
  // faded cars below would be compared with lit under different lights.
  UISLightRestoreDefaults();
  EXPECT_GT(Differ(lit, villain), 50u);
  EXPECT_GT(Differ(villain, hero), 50u);
  const Pixels dark = Car("darkened", 10, 225.0f, 0, 1);
  // Same model, angle and lights, so the lower sum comes from darkening.
  EXPECT_LT(Light(dark), Light(lit));
  const Pixels faded = Car("alpha_100", 10, 225.0f, 0, 0, 100);
  EXPECT_GT(Differ(faded, lit), 20u);
}

TEST_F(FE3DGold, ATrophy) {
  UISTrophy_t* t = UISTrophyInit(5);
  ASSERT_NE(t, nullptr);
  const Vec3_t at = {0.0f, -1.0f, 0.0f}, rot = {0.0f, 30.0f, 0.0f};
  auto scene = [&] {
    TMRenderBeginFrame();
    Camera();
    // Adds to the translation Camera has made, for a total of (0, -2, -7): the trophy is much
    // smaller than a car and is viewed from nearer.
    const Vec3_t back = {0.0f, 1.0f, 9.0f};
    MatTranslate(&back);
    Mat_t view;
    MatStore(&view);
    // Replaces the view that Camera put in the slot, so the closer one is used for the trophy.
    MatSetSlot(VPT_SLOT_CAMERA, &view);
    TMRenderSetZMode(1, GX_LEQUAL, 1);
    UISTrophyDraw(t, &at, &rot, 1.5f);
    TMRenderEndFrame();
  };
  const Pixels px = gxgold::GoldenScene(
      "fe3d_trophy",
      [&](plat::gx::Backend* b) { return gxgold::DrawScene(b, fifo_, kW, kH, kClear, scene, TMRenderBeginViewport); },
      ref_.get(), gl_, kW, kH);
  EXPECT_GT(Covered(px), 100u);
  UISTrophyShutdown(t);
}

// Each trophy owns its model: destroying one leaves another, even of the
// same resource, drawing exactly as before.
TEST_F(FE3DGold, ATrophyDrawsOnWhenAnotherIsDestroyed) {
  // Counts are checked against this starting value, so trophies loaded beforehand don't matter.
  const u32 before = UISTrophyLoadedCount();
  UISTrophy_t* first = UISTrophyInit(5);
  UISTrophy_t* second = UISTrophyInit(5);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(UISTrophyLoadedCount(), before + 2);
  // Draws on the reference rasterizer alone, with the same camera, place and scale on each call,
  // so two pictures can be compared byte for byte.
  auto draw = [&](UISTrophy_t* t) {
    const Vec3_t at = {0.0f, -1.0f, 0.0f}, rot = {0.0f, 30.0f, 0.0f};
    auto scene = [&] {
      TMRenderBeginFrame();
      Camera();
      const Vec3_t back = {0.0f, 1.0f, 9.0f};
      MatTranslate(&back);
      Mat_t view;
      MatStore(&view);
      MatSetSlot(VPT_SLOT_CAMERA, &view);
      TMRenderSetZMode(1, GX_LEQUAL, 1);
      UISTrophyDraw(t, &at, &rot, 1.5f);
      TMRenderEndFrame();
    };
    return gxgold::DrawScene(ref_.get(), fifo_, kW, kH, kClear, scene, TMRenderBeginViewport);
  };
  // Taken while both trophies exist, as the picture the second must still give once the first is
  // gone.
  const Pixels shared = draw(second);
  UISTrophyShutdown(first);
  EXPECT_EQ(UISTrophyLoadedCount(), before + 1);
  const Pixels alone = draw(second);
  // Rules out two empty pictures passing as equal.
  EXPECT_GT(Covered(alone), 100u);
  EXPECT_TRUE(alone == shared);
  UISTrophyShutdown(second);
  EXPECT_EQ(UISTrophyLoadedCount(), before);
}

}  // namespace
