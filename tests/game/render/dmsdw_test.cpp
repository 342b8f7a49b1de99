// Motion-object shadows: matrices, night directions, registration and the
// pass that draws them.
#include <gtest/gtest.h>

#include <cmath>

#include "game/render/dmsdw.h"
#include "game/render/motobj.h"
#include "render_fixture.h"

namespace {
using rendertest::Rec;

// Where the matrix takes a point.
Vec3_t Apply(const Mat_t& m, Vec3_t p) {
  // The matrix is row-major with the translation in elements 3, 7 and 11. The bottom row is not
  // applied, so this holds only for affine matrices; the matrix test checks that row separately.
  return {m.m[0] * p.vx + m.m[1] * p.vy + m.m[2] * p.vz + m.m[3],
          m.m[4] * p.vx + m.m[5] * p.vy + m.m[6] * p.vz + m.m[7],
          m.m[8] * p.vx + m.m[9] * p.vy + m.m[10] * p.vz + m.m[11]};
}

TEST(DMSdwMatrix, FlattensAlongTheLightWithTheShearClampedToTwo) {
  struct Case {
    // The expected shear is minus the light's horizontal part over its height, shortened to length
    // 2 when longer. Light (3, 4, 1) gives (-3, -4), length 5, so it is scaled by 2/5 to (-1.2,
    // -1.6). A level light has no height to divide by and takes the full 2, pointing away from the
    // light.
    const char* name;
    Vec3_t light;
    f32 sx, sy;  // horizontal displacement per unit of height
  } cases[] = {
      {"overhead", {0, 0, 1}, 0, 0},
      {"45 degrees", {1, 0, 1}, -1, 0},
      {"shear exactly 2", {2, 0, 1}, -2, 0},
      {"shear 4 clamped, direction kept", {0, -4, 1}, 0, 2},
      {"diagonal shear clamped", {3, 4, 1}, -1.2f, -1.6f},
      {"level light", {1, 0, 0}, -2, 0},
      {"light from below", {-3, 0, -1}, -2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mat_t m;
    _DMSdwConstructShadowMatrix(&c.light, &m, 10.0f);
    EXPECT_NEAR(m.m[2], c.sx, 1e-5f);
    EXPECT_NEAR(m.m[6], c.sy, 1e-5f);
    // The point's own height of 3 drives the shift, not the ground height of 10. At 45 degrees x
    // becomes 5 - 3 = 2, while z is replaced outright by the plane's height.
    const Vec3_t p = Apply(m, {5, 6, 3});
    EXPECT_NEAR(p.vx, 5 + 3 * c.sx, 1e-4f);
    EXPECT_NEAR(p.vy, 6 + 3 * c.sy, 1e-4f);
    EXPECT_FLOAT_EQ(p.vz, 10.05f);  // every point on the plane just above the ground
    EXPECT_EQ(m.m[12] + m.m[13] + m.m[14], 0.0f);
    EXPECT_EQ(m.m[15], 1.0f);
  }
}

TEST(DMSdwMatrix, NightDirectionsTurnWithTheLap) {
  _DMSdw_Info.uNightCount1 = 8;
  _DMSdw_Info.uNightCount2 = 6;
  // Elevations are slopes, height per unit of horizontal length, not angles: 1.0 means 45 degrees.
  _DMSdw_Info.fNightElev1 = 1.0f;
  _DMSdw_Info.fNightElev2 = 0.5f;
  const Vec2_t fwd = {1, 0};
  struct Case {
    f32 lap;
    f32 a, b;  // turns of the first and third direction
  } cases[] = {{0.0f, 0, 0}, {0.0625f, 0.25f, 0.125f}, {0.125f, 0, 0.25f}, {0.5f, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lap);
    Vec3_t d[4];
    _DMSdwNightDirections(c.lap, &fwd, d);
    // lap x count's fraction, as half a turn; the second pair turns the other way.
    const f32 fa = (c.lap * 8 - std::floor(c.lap * 8)) * 0.5f, fb = -(c.lap * 6 - std::floor(c.lap * 6)) * 0.5f;
    // Each pair stands a quarter turn apart. At lap 0.0625 with count 8 the product is 0.5, so the
    // first direction has turned 0.25 and the second 0.5.
    const f32 turns[4] = {fa, fa + 0.25f, fb, fb - 0.25f};
    const f32 elev[4] = {1.0f, 1.0f, 0.5f, 0.5f};
    for (u32 i = 0; i < 4; ++i) {
      // The directions are unit length: (cos, sin, elevation) divided by its own length. For
      // elevation 1 that length is 1.414, so z is 0.707.
      const f32 r = std::sqrt(1 + elev[i] * elev[i]);
      EXPECT_NEAR(d[i].vx, std::cos(turns[i] * 6.2831853f) / r, 2e-3f) << i;
      EXPECT_NEAR(d[i].vy, std::sin(turns[i] * 6.2831853f) / r, 2e-3f) << i;
      EXPECT_NEAR(d[i].vz, elev[i] / r, 1e-4f) << i;
    }
  }
  // The settings are global, so they are cleared here to keep the night counts out of later tests.
  _DMSdw_Info = {};
}

// Brings the shadow module up on top of the render fixture and takes it down in reverse. Objects
// are deleted while the module still runs, because deleting an object also removes its shadow
// registration.
class DMSdw : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    DMSdwInit();
  }
  void TearDown() override {
    for (u32 i = 0; i < used_; ++i) LLMotObjDel(&objs_[i].Def);
    DMSdwShutdown();
    RenderTest::TearDown();
  }
  // An object with a shadow block (no geometry: the pass's state calls show it).
  MotObj_t* Add(u32 flags) {
    // Entries are handed out in order with no bounds check, so a test may add at most 30 objects.
    // The shadow block is made by LLMotObjAdd from the shadow count then in _DMSdw_Info, so a test
    // that needs another count must set it before calling this.
    MotObj_t& o = objs_[used_++];
    o = {};
    static TMModel_T model{};
    LLMotObjParm_t parm{0, 1.0f, nullptr, &model, nullptr, 1};
    LLMotObjAdd(&o.Def, &parm);
    o.uObjFlags = flags;
    static s16 joints[192];
    o.Def.Frame.Src = joints;  // the pass reads the object's joint buffer
    return &o;
  }
  // Each shadow turns colour writes off for its footprint pass.
  static int ShadowsDrawn() {
    // Counts over the whole journal, so callers clear it just before DMSdwRender to count that
    // pass alone.
    int n = 0;
    for (const std::string& l : Lines("GXSetColorUpdate")) n += l == "GXSetColorUpdate 0";
    return n;
  }
  MotObj_t objs_[30];
  u32 used_ = 0;
};

TEST_F(DMSdw, TwentyFourEntriesTheTwentyFifthIsRefused) {
  std::vector<MotObj_t*> o;
  for (u32 i = 0; i < 25; ++i) o.push_back(Add(0x2));
  for (u32 i = 0; i < 24; ++i) EXPECT_EQ(DMSdwRegisterObject(o[i]), 1u) << i;
  EXPECT_EQ(DMSdwRegisterObject(o[24]), 0u);
  EXPECT_EQ(DMSdwNumRegistered(), 24u);
  DMSdwUnRegisterObject(o[24]);  // not registered: nothing changes
  EXPECT_EQ(DMSdwNumRegistered(), 24u);
  DMSdwUnRegisterObject(o[3]);
  EXPECT_EQ(DMSdwRegisterObject(o[24]), 1u);  // the freed entry serves again
  EXPECT_EQ(DMSdwNumRegistered(), 24u);
  // This also passes o[3], which was already unregistered above; that call must leave the count
  // alone for the total to end at exactly 0.
  for (MotObj_t* p : o) DMSdwUnRegisterObject(p);
  EXPECT_EQ(DMSdwNumRegistered(), 0u);
}

TEST_F(DMSdw, ASecondRegistrationOfAnObjectAddsNoEntry) {
  MotObj_t* a = Add(0x2);
  MotObj_t* b = Add(0x2);
  EXPECT_EQ(DMSdwRegisterObject(a), 1u);
  EXPECT_EQ(DMSdwRegisterObject(b), 1u);
  EXPECT_EQ(DMSdwRegisterObject(a), 1u);  // already casting
  EXPECT_EQ(DMSdwNumRegistered(), 2u);
  DMSdwUnRegisterObject(a);
  EXPECT_EQ(DMSdwNumRegistered(), 1u);  // nothing of a is left to dangle
  Rec().ClearJournal();
  DMSdwRender();
  EXPECT_EQ(ShadowsDrawn(), 1);
  DMSdwUnRegisterObject(b);
  EXPECT_EQ(DMSdwNumRegistered(), 0u);
}

TEST_F(DMSdw, DeletingAnObjectUnregistersItsShadow) {
  MotObj_t* a = Add(0x2);
  MotObj_t* b = Add(0x2);
  DMSdwRegisterObject(a);
  DMSdwRegisterObject(b);
  LLMotObjDel(&a->Def);
  // Only b is left, though nobody unregistered a by hand.
  EXPECT_EQ(DMSdwNumRegistered(), 1u);
  Rec().ClearJournal();
  DMSdwRender();
  EXPECT_EQ(ShadowsDrawn(), 1);
  DMSdwUnRegisterObject(b);
}

TEST_F(DMSdw, OnlyDrawnObjectsWithoutBitFiveCastAndEachCastsItsShadowCount) {
  // Either 0x2 or 0x8 makes an object cast, and 0x20 overrides both. In the three-object case 0x2
  // and 0xA cast one shadow each and 0x28 casts none, which gives 2; having both bits set does not
  // count twice.
  struct Case {
    std::vector<u32> flags;
    int shadows;
  } cases[] = {
      {{0x2}, 1}, {{0x8}, 1}, {{0x2 | 0x20}, 0}, {{0x1}, 0}, {{0x2, 0x8 | 0x20, 0xA}, 2}, {{}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shadows);
    std::vector<MotObj_t*> o;
    for (u32 f : c.flags) {
      o.push_back(Add(f));
      DMSdwRegisterObject(o.back());
    }
    Rec().ClearJournal();
    DMSdwRender();
    EXPECT_EQ(ShadowsDrawn(), c.shadows);
    // The pass ends where it found the depth range, whatever it drew.
    if (c.shadows) {
      // Colour writes must be back on at the end, or whatever is drawn next would leave no colour.
      // With no shadows there may be no such line to look at, hence the condition.
      EXPECT_EQ(Lines("GXSetColorUpdate").back(), "GXSetColorUpdate 1");
    }
    for (MotObj_t* p : o) DMSdwUnRegisterObject(p);
  }
}

TEST_F(DMSdw, ByDayOneShadowAtNightFour) {
  for (u8 n : {DMSDW_DAY_SHADOWS, DMSDW_NIGHT_SHADOWS}) {
    SCOPED_TRACE(int(n));
    // Set before Add, because the object's block takes its number of shadows when it is created.
    _DMSdw_Info.uNumShadows = n;
    MotObj_t* o = Add(0x2);
    ASSERT_EQ(o->Def.pShadow->NumShadows, n);
    DMSdwRegisterObject(o);
    Rec().ClearJournal();
    DMSdwRender();
    EXPECT_EQ(ShadowsDrawn(), n);
    DMSdwUnRegisterObject(o);
  }
  EXPECT_EQ(DMSDW_DAY_SHADOWS, 1);
  EXPECT_EQ(DMSDW_NIGHT_SHADOWS, 4);
}

TEST_F(DMSdw, HeightUpdatesMoveThePlaneOfEveryShadow) {
  _DMSdw_Info.uNumShadows = 4;
  MotObj_t* o = Add(0x2);
  const Vec3_t dirs[4] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  DMSdwSetNightShadowParams(o, dirs, 2.0f);
  for (u32 i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(o->Def.pShadow->pMatrices[i].m[MAT_Z], 2.05f);
  // Planes sit 0.05 above the given height, so -1 becomes -0.95. Only the height may change: the
  // shear of -1 from light (1, 0, 1) must survive the update.
  DMSdwUpdateNightShadowHeight(o, -1.0f);
  for (u32 i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(o->Def.pShadow->pMatrices[i].m[MAT_Z], -0.95f);
  EXPECT_FLOAT_EQ(o->Def.pShadow->pMatrices[1].m[2], -1.0f);
  // A day object's one matrix is not taken for four.
  _DMSdw_Info.uNumShadows = 1;
  MotObj_t* day = Add(0x2);
  // The block holds a single matrix here, so writing four would run past it. The call must leave
  // the block untouched, and the height stays 0 until the day update sets it.
  DMSdwSetNightShadowParams(day, dirs, 5.0f);
  EXPECT_FLOAT_EQ(day->Def.pShadow->pMatrices[0].m[MAT_Z], 0.0f);
  DMSdwUpdateDayShadowHeight(day, 5.0f);
  EXPECT_FLOAT_EQ(day->Def.pShadow->pMatrices[0].m[MAT_Z], 5.05f);
}

TEST(DMSdwLight, TheDayLightNeverLiesAtOrBelowTheHorizon) {
  struct Case {
    // Only values that are not above zero are replaced by 0.01. The result is not a minimum of
    // 0.01, since 0.001 passes unchanged, and NaN must take the replacement too although it fails
    // every ordered comparison.
    f32 stored, want;
  } cases[] = {{0.5f, 0.5f}, {0.0f, 0.01f}, {-0.2f, 0.01f}, {std::nanf(""), 0.01f}, {0.001f, 0.001f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(_DMSdwElevation(c.stored), c.want) << c.stored;
}

}  // namespace
