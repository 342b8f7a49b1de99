// Clipping: outcodes of boxes and points, the screen extent and depth, and
// the model-view built from world, shadow and local matrices.
#include "Source/Common/matrix/matrix.h"
#include "platform/mtx.h"
#include "tm_fixture.h"

namespace {

using namespace tmtest;

Mat_t Unit() {
  Mat_t m;
  MatMakeUnitMatrix(&m);
  return m;
}
Mat_t Translate(f32 x, f32 y, f32 z) {
  Mat_t m = Unit();
  m.m[3] = x, m.m[7] = y, m.m[11] = z;
  return m;
}
TMClipBBox_t Box(f32 x0, f32 y0, f32 z0, f32 x1, f32 y1, f32 z1) {
  TMClipBBox_t b{};
  b.Min = {x0, y0, z0, 1}, b.Max = {x1, y1, z1, 1};
  return b;
}

class Clip : public TmTest {
 protected:
  void SetUp() override {
    TmTest::SetUp();
    ASSERT_EQ(MatInit(0), 0u);
    ASSERT_EQ(MatNewStack(0, 4), 0u);
    MatSetStack(0);
    // 90 degrees wide and high, near 1, far 100; the camera looks down -z.
    f32 p[4][4];
    MTXFrustum(p, 1, -1, -1, 1, 1, 100);
    Mat_t proj;
    std::memcpy(proj.m, p, sizeof p);
    TMClipProjection(&proj);
    const Mat_t unit = Unit();
    TMClipMatrix(&unit);
  }
  void TearDown() override {
    MatShutdown();
    TmTest::TearDown();
  }
};

TEST_F(Clip, BoxesAgainstTheView) {
  struct Case {
    const char* what;
    TMClipBBox_t box;
    u32 lowSet, lowClear;  // bits that must be set / clear in the low byte
    bool crossing;
  } cases[] = {
      {"left of the view", Box(-30, -1, -12, -20, 1, -10), 2, 0, false},
      {"right of the view", Box(20, -1, -12, 30, 1, -10), 1, 0, false},
      {"behind the eye", Box(-1, -1, 5, 1, 1, 6), 0, 0, false},
      {"inside", Box(-1, -1, -12, 1, 1, -10), 0, 0x3F, false},
      {"enclosing the view volume", Box(-500, -500, -200, 500, 500, 50), 0, 0x3F, true},
  };
  for (const Case& c : cases) {
    const u32 r = TMClipBBox(&c.box, nullptr, nullptr);
    EXPECT_EQ(r & c.lowSet, c.lowSet) << c.what;
    EXPECT_EQ(r & c.lowClear, 0u) << c.what;
    if (c.crossing) {
      EXPECT_NE(r & TMCLIP_MASK_CROSS, 0u) << c.what;
    }
    if (c.lowClear == 0x3F && !c.crossing) {
      EXPECT_EQ(r, 0u) << c.what;
    }
  }
  // Behind the eye every corner has w < 0 and is outside some plane.
  TMClipBBox_t behind = Box(-1, -1, 5, 1, 1, 6);
  EXPECT_NE(TMClipBBox(&behind, nullptr, nullptr) & TMCLIP_MASK_REJECT, 0u);
}

TEST_F(Clip, PointOnThePlaneIsInsideAndExtentOfOnePoint) {
  // At z = -10, w = 10: x = 10 lies on x = w.
  const f32 on[3] = {10, 0, -10};
  EXPECT_EQ(TMClipProjVertexList(on, 1, nullptr, nullptr), 0u);
  const f32 past[3] = {10.01f, 0, -10};
  EXPECT_EQ(TMClipProjVertexList(past, 1, nullptr, nullptr), 0x0101u);
  const f32 left[3] = {-10.01f, 0, -10};
  EXPECT_EQ(TMClipProjVertexList(left, 1, nullptr, nullptr), 0x0202u);

  TMClipBBox_t ext;
  f32 depth = 0;
  const f32 pt[3] = {2, -3, -10};
  EXPECT_EQ(TMClipProjVertexList(pt, 1, &ext, &depth), 0u);
  EXPECT_FLOAT_EQ(ext.Min.vx, 0.2f);
  EXPECT_FLOAT_EQ(ext.Min.vy, -0.3f);
  EXPECT_EQ(ext.Min.vx, ext.Max.vx);
  EXPECT_EQ(ext.Min.vy, ext.Max.vy);
  EXPECT_EQ(ext.Min.vz, ext.Max.vz);
  EXPECT_FLOAT_EQ(depth, -10.0f);
}

TEST_F(Clip, ExtentIsResetPerCallAndDepthIsMinusMeanW) {
  TMClipBBox_t ext;
  f32 depth = 0;
  const f32 a[6] = {-5, 0, -10, 5, 2, -20};
  TMClipProjVertexList(a, 2, &ext, &depth);
  EXPECT_FLOAT_EQ(ext.Min.vx, -0.5f);
  EXPECT_FLOAT_EQ(ext.Max.vx, 0.25f);
  EXPECT_FLOAT_EQ(depth, -15.0f);
  const f32 b[3] = {1, 1, -10};
  TMClipProjVertexList(b, 1, &ext, &depth);
  EXPECT_FLOAT_EQ(ext.Min.vx, 0.1f);
  EXPECT_FLOAT_EQ(ext.Max.vx, 0.1f);
}

TEST_F(Clip, EmptyListAndPointsBehindTheEye) {
  TMClipBBox_t ext;
  f32 depth = 123;
  EXPECT_EQ(TMClipProjVertexList(nullptr, 0, &ext, &depth), 0x3Fu);
  EXPECT_EQ(depth, 0.0f);
  EXPECT_GT(ext.Min.vx, ext.Max.vx);  // still reset: holds nothing
  EXPECT_EQ(TMClipVertexList(nullptr, 5, nullptr, &depth), 0x3Fu);
  EXPECT_EQ(depth, 0.0f);

  // A point behind the eye (w < 0) and one at the eye (w = 0) widen the
  // extent to the whole view rather than being divided.
  const f32 pts[6] = {0.5f, 0.5f, -10, 3, 3, 2};
  TMClipProjVertexList(pts, 2, &ext, nullptr);
  EXPECT_EQ(ext.Min.vx, -1.0f);
  EXPECT_EQ(ext.Max.vx, 1.0f);
  EXPECT_EQ(ext.Min.vy, -1.0f);
  const f32 eye[3] = {0, 0, 0};
  TMClipProjVertexList(eye, 1, &ext, nullptr);
  EXPECT_EQ(ext.Min.vx, -1.0f);
  EXPECT_EQ(ext.Max.vy, 1.0f);
}

TEST_F(Clip, VertexListAndBoxUseTheModelView) {
  const Mat_t away = Translate(0, 0, -50);
  TMClipMatrix(&away);
  const f32 pt[3] = {0, 0, 0};
  f32 depth = 0;
  EXPECT_EQ(TMClipVertexList(pt, 1, nullptr, &depth), 0u);
  EXPECT_FLOAT_EQ(depth, -50.0f);
  TMClipBBox_t box = Box(-1, -1, -1, 1, 1, 1);
  EXPECT_EQ(TMClipBBox(&box, nullptr, &depth), 0u);
  EXPECT_FLOAT_EQ(depth, -50.0f);

  // Null: the matrix stack's top.
  MatLoad(&away);
  const Vec3_t right{200, 0, 0};
  MatTranslate(&right);
  TMClipMatrix(nullptr);
  EXPECT_NE(TMClipBBox(&box, nullptr, nullptr) & 1u, 0u);
}

TEST_F(Clip, ABoxClipsExactlyAsItsEightCornersInAList) {
  // A turned, moved model-view with values that round differently when the
  // terms are added in another order.
  Mat_t mv = Translate(0.3f, -0.7f, -13.1f);
  const f32 r[9] = {0.8f, 0.6f, 0.1f, -0.6f, 0.79f, 0.13f, -0.07f, -0.11f, 0.99f};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) mv.m[4 * i + k] = r[3 * i + k];
  TMClipMatrix(&mv);
  for (const TMClipBBox_t& box : {Box(-1.1f, -2.3f, 0.7f, 3.3f, 1.9f, 5.1f), Box(-9.7f, 0.1f, -3.3f, 9.9f, 0.3f, 3.1f)}) {
    f32 pts[24];
    for (int k = 0; k < 8; ++k) {
      pts[3 * k] = k & 1 ? box.Max.vx : box.Min.vx;
      pts[3 * k + 1] = k & 2 ? box.Max.vy : box.Min.vy;
      pts[3 * k + 2] = k & 4 ? box.Max.vz : box.Min.vz;
    }
    TMClipBBox_t a, b;
    f32 da = 0, db = 0, dc = 0;
    EXPECT_EQ(TMClipBBox(&box, &a, &da), TMClipVertexList(pts, 8, &b, &db));
    EXPECT_EQ(TMClipBBox(&box, nullptr, &dc), TMClipVertexList(pts, 8, nullptr, nullptr));
    EXPECT_EQ(da, db);
    EXPECT_EQ(dc, db);
    EXPECT_EQ(std::memcmp(&a.Min, &b.Min, 12), 0);
    EXPECT_EQ(std::memcmp(&a.Max, &b.Max, 12), 0);
  }
}

TEST_F(Clip, MatrixWorldWithOnlyTheShadowMatrix) {
  const Mat_t top = Translate(0, 0, -20);
  MatLoad(&top);
  // The shadow flattens y and moves the object far to the left.
  Mat_t shadow = Unit();
  shadow.m[5] = 0, shadow.m[3] = -100;
  TMClipMatrixWorld(nullptr, &shadow, nullptr);
  Mat_t after;
  MatStore(&after);
  EXPECT_EQ(0, std::memcmp(&after, &top, sizeof top));
  EXPECT_EQ(_Mat_pCurStack->TopOfStack, 0u);
  const f32 pt[3] = {0, 5, 0};
  TMClipBBox_t ext;
  f32 depth = 0;
  EXPECT_EQ(TMClipVertexList(pt, 1, &ext, &depth), 0x0202u);
  EXPECT_FLOAT_EQ(depth, -20.0f);
  EXPECT_FLOAT_EQ(ext.Min.vx, -5.0f);
  EXPECT_FLOAT_EQ(ext.Min.vy, 0.0f);

  // All three: world x shadow x local.
  const Mat_t world = Translate(0, 0, -30), local = Translate(100, 0, 0);
  TMClipMatrixWorld(&world, &shadow, &local);
  EXPECT_EQ(TMClipVertexList(pt, 1, &ext, &depth), 0u);
  EXPECT_FLOAT_EQ(depth, -30.0f);
  EXPECT_FLOAT_EQ(ext.Min.vy, 0.0f);
}

}  // namespace
