// Golden pictures of the front end's driver figure (the created driver)
// posing in state 3 (a neutral standing) and state 15 (the deepest villain's
// pose) under the front-end lights; reference rasterizer against GL.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/tmrender/tmrender.h"
#include "Source/Common/viewport/viewport.h"
#include "game/render/animintf.h"
#include "game/render/shaders.h"
#include "platform/dvd.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/mtx.h"
#include "support/db_engine.h"
#include "support/engine_state.h"
#include "support/figure_rig.h"
#include "support/tmrender_rig.h"
#include "ui/fe3d/lluis3ddriver.h"
#include "ui/fe3d/uislight.h"
#include "ui/screens/createadriver.h"

namespace {

using gxgold::Pixels;
constexpr u32 kW = 48, kH = 64;
constexpr f32 kPxPerFt = 8.0f;
constexpr GXColor kClear = {20, 40, 60, 0};

// The created driver's looks and the player's hero-or-villain rating.
constexpr char kSource[] = R"(table TDAC 1
col DIRD int 32
col FDAC uint 8
col SFDC uint 8
col BDAC uint 8
row 4321 2 1 1
table GDAC 5
col SRES int 8
col THDC uint 8
col DDAC uint 8
col GSDC uint 8
row 3 1 7 1
table RLPC 1
col RVVH int 32
row 0
)";

// Fixture for a driver figure whose looks and pose come from the game database. SetUp fills the
// tables from kSource, Pose changes the rating and builds the figure, and Golden draws it as it
// stands. One figure is held at a time, in obj_.
class FE3DDriverGold : public ::testing::Test, public tmrig::Rig {
 protected:
  // The database comes up first and its rows are loaded before any figure is built, since the
  // figure is made from them.
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0x1000000));
    ASSERT_TRUE(TestDbLoadSource(kSource));
    ASSERT_NO_FATAL_FAILURE(tmrig::FigureSceneUp(*this));
    UISLightRestoreDefaults();
    CreateADriverReset();
  }
  // The figure goes first, while the resources and database it was built from are still up;
  // deleting a null obj_ does nothing. The database heap goes last, after the database's own
  // shutdowns.
  void TearDown() override {
    delete obj_;
    CreateADriverReset();
    ResShutdown();
    TestFlowLeftoversDown();
    TMClusterObjShutdown();
    TMRenderReset();
    MatShutdown();
    CommonShShutdown();
    CarShShutdown();
    TrackShShutdown();
    Down();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
  }
  // The figure faces the camera, the ground four pixels up, orthographic.
  static void Upright() {
    f32 p[4][4];
    MTXOrtho(p, f32(kH) / kPxPerFt - 0.5f, -0.5f, -f32(kW) / kPxPerFt / 2, f32(kW) / kPxPerFt / 2, 1.0f, 100.0f);
    GXSetProjection(p, GX_ORTHOGRAPHIC);
    Mat_t cam{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -20, 0, 0, 0, 1}};
    // The view is stored in the camera slot as well as loaded on the stack, so code reading either
    // one sees the same camera.
    MatSetSlot(VPT_SLOT_CAMERA, &cam);
    MatLoad(&cam);
  }
  // The scene renders without calling Update, so the pose stays the same however often the picture
  // is drawn.
  Pixels Golden(const std::string& name) {
    auto scene = [&] {
      TMRenderBeginFrame();
      TMClusterObjResetMatrices();
      Upright();
      TMRenderSetZMode(1, GX_LEQUAL, 1);
      obj_->Render();
      TMRenderEndFrame();
    };
    auto draw1 = [&](plat::gx::Backend* b) {
      return gxgold::DrawScene(b, fifo_, kW, kH, kClear, scene, TMRenderBeginViewport);
    };
    return gxgold::GoldenScene(name, draw1, ref_.get(), gl_, kW, kH);
  }
  // The figure loaded as the created driver, posed by the rating, a second on.
  void Pose(s32 rating) {
    // The fixed text is 27 characters and a 32-bit number at most 11, so the statement fits with
    // its terminator.
    char sql[64];
    std::snprintf(sql, sizeof sql, "update 'RLPC' set 'RVVH' = %d", int(rating));
    QDbCompilePerformOp(nullptr, sql);
    // Overwrites obj_ without freeing it, so the caller must delete an earlier figure first.
    obj_ = new FE3DDriverObj();
    obj_->StartLoadingModel(kFE3DCreatedDriverId);
    // Checked straight after the start, so the load must be complete when StartLoadingModel
    // returns.
    ASSERT_EQ(obj_->IsLoaded(), 1);
    obj_->SelectNextAnimation(1);
    for (int f = 0; f < 60; ++f) obj_->Update();
  }
  // Counts the pixels that aren't the clear colour, the measure of whether a figure was drawn at
  // all.
  static u32 Figure(const Pixels& p) {
    u32 n = 0;
    for (size_t i = 0; i < p.size(); i += 4) n += p[i] != kClear.r || p[i + 1] != kClear.g || p[i + 2] != kClear.b;
    return n;
  }
  static u32 Differ(const Pixels& a, const Pixels& b) {
    u32 n = 0;
    for (size_t i = 0; i < a.size(); i += 4) n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return n;
  }
  FE3DDriverObj* obj_ = nullptr;
};

TEST_F(FE3DDriverGold, TheCreatedDriverPosesByTheHeroOrVillainLevel) {
  Pose(0);
  EXPECT_EQ(obj_->GetAnimationState(), 3);
  const Pixels neutral = Golden("fe3d_driver_state3");
  delete obj_;
  // Cleared so that TearDown can't delete the same figure twice.
  obj_ = nullptr;
  Pose(-5000);
  EXPECT_EQ(obj_->GetAnimationState(), 15);
  const Pixels villain = Golden("fe3d_driver_state15");
  // A figure about six feet tall stands in both; the poses differ.
  EXPECT_GT(Figure(neutral), 150u);
  // 150 of the 3072 pixels is about a twentieth of the picture, enough to rule out an empty one.
  EXPECT_GT(Figure(villain), 150u);
  EXPECT_GT(Differ(neutral, villain), 20u);
}

}  // namespace
