// Geometry instances: identity patch and matrices, the region walk with its
// detail levels, the draw pass with hidden and faded instances, and damaged
// instance data.
#include "game/render/geominst.h"

#include "render_fixture.h"

namespace {

using namespace rendertest;

TEST(GeomInstFade, AlphaFollowsNearAndFar) {
  struct Case {
    u32 nearD, farD, d, alpha;
  };
  const Case cases[] = {
      {100, 200, 150, 127}, {100, 200, 90, 255}, {100, 200, 100, 255}, {100, 200, 200, 0}, {100, 200, 210, 0},
      {200, 100, 150, 127}, {200, 100, 90, 0},   {200, 100, 100, 0},   {200, 100, 210, 255},
      {150, 150, 150, 0},   {150, 150, 151, 255},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GeomInstFadeAlpha(c.nearD, c.farD, c.d), c.alpha) << c.nearD << " " << c.farD << " " << c.d;
}

TEST(GeomInstFade, DetailLevelsChangeAtTheirDistances) {
  const std::pair<f32, u32> cases[] = {{0, 0},    {1600, 0}, {1600.5f, 1}, {2400, 1},
                                       {2401, 2}, {2800, 2}, {2800.5f, 3}, {3200, 3}, {90000, 3}};
  for (const auto& [d, level] : cases) EXPECT_EQ(GeomInstLodOfDistance(d), level) << d;
}

class GeomInst : public RenderTest {
 protected:
  // Geometry 0 has an identity instance, a placed one and a hidden one;
  // geometry 1 (faded 100..200 ft) one placed instance. Level record 0 at
  // 1950 ft lists all four at level 0 only; record 1 at 3050 ft lists the
  // faded one at level 3.
  tmodel::Model Sample(f32 rootHalfWidth) {
    tmodel::Model m;
    m.FileId = 0x544D646C;
    m.Geoms = {Tri(0), Tri(0, GEOMINST_FLAG_FADE)};
    m.Extents = {{{0, 0, 0, 1}, {100, 100, 0, 1}}};
    m.Swaps = {{"n0", {{"on", {0}}}}, {"n1", {{"on", {1}}}}};
    m.HasInstances = true;
    m.Inst.Nodes = {{0, 3}, {3, 4}};
    m.Inst.Defs = {{0, 0}, {1, 0}, {-2, 0}, {1, 1}};
    m.Inst.Ids = {0, 1, 2, 3};
    tmodel::Bone id;
    id.Name = "id";
    tmodel::Bone moved;
    moved.Name = "moved";
    moved.Pos = {1000, 0, 0};
    m.Inst.Placements.Bones = {id, moved};
    m.Fades = {{0, 0}, {100, 200}};
    tmodel::Lod near;
    near.Bounds = {{-10, -10, -2000, 1}, {10, 10, -1900, 1}};
    near.Refs[0] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}};
    tmodel::Lod far;
    far.Bounds = {{-10, -10, -3100, 1}, {10, 10, -3000, 1}};
    far.Refs[3] = {{1, 0}};
    m.Lods = {near, far};
    tmodel::Region root;
    root.Bounds = {{-rootHalfWidth, -rootHalfWidth, -3200, 1}, {rootHalfWidth, rootHalfWidth, -1800, 1}};
    root.Junctions = {{0, 0}, {1, 1}};
    m.Regions = {root};
    return m;
  }
  void Bind(const tmodel::Model& m) {
    h_ = Load(m);
    ASSERT_NE(h_, nullptr);
    model_ = {};
    TMModelBindModelRes(&model_, h_);
    ASSERT_NE(model_.pInstances, nullptr);
    ASSERT_NE(model_.pInstanceRegionHeader, nullptr);
  }
  // Perspective 1..10000 ft looking down -z; camera and model at the origin.
  void Clip() {
    Mat_t proj{};
    proj.m[0] = 1, proj.m[5] = 1, proj.m[10] = -1.0002f, proj.m[11] = -2.0002f, proj.m[14] = -1;
    Mat_t unit;
    MatMakeUnitMatrix(&unit);
    GeomInstClipSetProjMat(&proj);
    GeomInstClipSetCamAndWorldMats(&unit, &unit);
    GeomInstClipSetInstDefListArray(heads_, 2);
    GeomInstClipViewport(&model_, 0);
  }
  // Definition indices of a geometry's list, in list order.
  std::vector<s32> List(u32 g) const {
    std::vector<s32> out;
    const TMInstanceDef_T* defs = model_.pInstances->pDef.get();
    for (const TMInstanceDef_T* d = heads_[g]; d && out.size() < 16; d = d->pNext.get()) out.push_back(s32(d - defs));
    return out;
  }
  TMHeader_t* h_ = nullptr;
  TMModel_T model_{};
  TMInstanceDef_T* heads_[2] = {};
};

TEST_F(GeomInst, IdentityTransformsUseTheBaseAndMatricesEndWithIt) {
  Bind(Sample(20));
  GeomInstPatchXform(model_.pInstances);
  const TMInstanceDef_T* d = model_.pInstances->pDef.get();
  EXPECT_EQ(d[0].idxMatrixRef, -1);  // exactly identity
  EXPECT_EQ(d[1].idxMatrixRef, 1);
  EXPECT_EQ(d[2].idxMatrixRef, -2);
  Mat_t base;
  MatMakeUnitMatrix(&base);
  base.m[0] = base.m[5] = base.m[10] = 2.0f;
  u32 n = 0;
  Mat_t* m = GeomInstCreateMatrices(model_.pInstances, &n, &base);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(n, 3u);  // two transforms and the base
  EXPECT_EQ(m[2].m[0], 2.0f);
  EXPECT_EQ(m[1].m[3], 2000.0f);  // base x translation
  EXPECT_EQ(m[0].m[3], 0.0f);
  GeomInstFreeMatrices(m);
}

TEST_F(GeomInst, EmptyLevelFallsBackToTheFinerOneInsideOrAcrossTheView) {
  // A root wholly inside walks without tests; a root across the view tests
  // each record. Both reach the same lists: the near record's level 1 is
  // empty so its level 0 is taken, the far record shows level 3.
  for (f32 half : {20.0f, 50000.0f}) {
    Bind(Sample(half));
    Clip();
    EXPECT_EQ(List(0), (std::vector<s32>{0, 1, 2})) << half;
    EXPECT_EQ(List(1), (std::vector<s32>{3})) << half;
  }
}

TEST_F(GeomInst, RecordsOutsideTheViewListNothing) {
  tmodel::Model m = Sample(50000);
  m.Lods[0].Bounds = {{40000, -10, -2000, 1}, {40010, 10, -1900, 1}};
  Bind(m);
  Clip();
  EXPECT_TRUE(List(0).empty());
  EXPECT_EQ(List(1), (std::vector<s32>{3}));
}

TEST_F(GeomInst, HiddenInstancesAreNeverDrawnAndMatricesLoadOnChange) {
  Bind(Sample(20));
  GeomInstPatchXform(model_.pInstances);
  Clip();
  u32 n = 0;
  Mat_t* mats = GeomInstCreateMatrices(model_.pInstances, &n, nullptr);
  TMRenderBindModel(&model_);
  GeomInstRenderSetInstDefListArray(heads_, 2);
  Rec().ClearJournal();
  GeomInstRenderByNode(0, mats, n, 0);
  EXPECT_EQ(Count("GXCallDisplayList"), 2);  // identity and placed; the hidden one is skipped
  EXPECT_EQ(Count("GXLoadPosMtxImm"), 2);
  // A node past the model's passes draws nothing.
  Rec().ClearJournal();
  GeomInstRenderByNode(2, mats, n, 0);
  EXPECT_EQ(Count("GXCallDisplayList"), 0);
  GeomInstFreeMatrices(mats);
}

TEST_F(GeomInst, FadedGeometryTakesItsAlphaFromTheCameraDistance) {
  Bind(Sample(20));
  Clip();
  u32 n = 0;
  Mat_t* mats = GeomInstCreateMatrices(model_.pInstances, &n, nullptr);
  TMRenderBindModel(&model_);
  GeomInstRenderSetInstDefListArray(heads_, 2);
  GeomInstRenderSetFadeEntries(2);
  // The faded geometry's point: its box centre in feet plus its translation.
  const f32 px = 100 * kGeomInstHalfCmToFt + 1000;
  struct Case {
    f32 d;
    int draws;
    const char* alpha;  // the constant colour's alpha for the draw, or null
  };
  for (const Case& c : {Case{50, 1, nullptr}, Case{150, 1, "0000007f"}, Case{250, 0, nullptr}}) {
    TMViewportCamInfo_t cam{{px - c.d, 0, 0}, 1.0f};
    TMRenderBindCameraInfo(&cam, 0);
    Rec().ClearJournal();
    GeomInstRenderByNode(1, mats, n, 0);
    EXPECT_EQ(Count("GXCallDisplayList"), c.draws) << c.d;
    bool sawAlpha = false;
    for (const std::string& l : Lines("GXSetTevKColor"))
      if (c.alpha && l.find(c.alpha) != std::string::npos) sawAlpha = true;
    EXPECT_EQ(sawAlpha, c.alpha != nullptr) << c.d;
  }
  // Without the fade flag a geometry draws opaque at any distance.
  TMViewportCamInfo_t farCam{{px - 5000, 0, 0}, 1.0f};
  TMRenderBindCameraInfo(&farCam, 0);
  Rec().ClearJournal();
  GeomInstRenderByNode(0, mats, n, 0);
  EXPECT_EQ(Count("GXCallDisplayList"), 2);
  TMRenderBindCameraInfo(nullptr, 0);
  GeomInstRenderSetFadeEntries(0);
  GeomInstFreeMatrices(mats);
}

TEST_F(GeomInst, NamesPastTheirCountsAreSkippedAndTheWalkEnds) {
  tmodel::Model m = Sample(20);
  // A geometry, an instance and a level record past their counts, a child
  // region past the count and a root that names itself.
  m.Lods[0].Refs[0] = {{9, 0}, {0, 99}, {0, 0}, {-1, 0}};
  m.Regions[0].Junctions = {{0, -1}, {7, -1}, {5, 5}, {0, 0}};
  Bind(m);
  Clip();
  EXPECT_EQ(List(0), (std::vector<s32>{0}));
  EXPECT_TRUE(List(1).empty());
}

}  // namespace
