// Victory-lane lights: the record's life, the camera-following light and
// the hardware colours the set-ups bind.
#include "game/render/vllight.h"

#include "Source/Common/matrix/matrix.h"
#include "render_fixture.h"

namespace {

using namespace rendertest;

// Alpha is left out of the comparison, so a wrong alpha passes this check.
bool Rgb(GXColor c, u8 r, u8 g, u8 b) { return c.r == r && c.g == g && c.b == b; }

// The fixture doesn't call VLLightInit: each test does so itself, because some check what happens
// while no record exists.
class VLLight : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // Gives each test a non-zero camera direction, so a tick run without placing the camera still
    // has one to read.
    SetCamera(0.0f, 0.0f, 1.0f);
  }
  void TearDown() override {
    // Runs after every test, including those that have already shut down, so VLLightShutdown has
    // to accept a repeated call.
    VLLightShutdown();
    RenderTest::TearDown();
  }
  // A camera matrix whose third row is the given direction.
  static void SetCamera(f32 x, f32 y, f32 z) {
    // Four elements to a row, so indices 8 to 10 are the third row. The direction goes in as
    // given, unnormalized, and the matrix needn't be a rotation.
    Mat_t m{};
    m.m[0] = m.m[5] = m.m[15] = 1.0f;
    m.m[8] = x, m.m[9] = y, m.m[10] = z;
    MatSetSlot(3, &m);
  }
  // The light objects are globals that outlive a test. Zeroing them shows whether a set-up wrote a
  // colour or left the object alone.
  static void Reset() {
    for (GXLightObj* o : {&KeyLightObj, &FlashLightObj, &MotObjKeyLightObj, &MotObjFillLightObj, &MotObjFlashLightObj})
      *o = GXLightObj{};
  }
  // Reads back the ambient colour that reached the draw state, not the value held in the record.
  static GXColor Ambient() {
    plat::gx::DrawState s;
    plat::gx::ReadDrawState(&s);
    return s.ambColor[0];
  }
};

TEST_F(VLLight, InitStartsStoppedWithNoBoxesAndShutdownClearsIt) {
  EXPECT_EQ(VLLightGetInfo(), nullptr);
  VLLightInit();
  const VLLightDef_t* d = VLLightGetInfo();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->bOn, 0);
  EXPECT_EQ(d->uNumBoxes, 0u);
  EXPECT_EQ(d->uGenerateState, u32(VLLIGHT_GEN_STOPPED));
  EXPECT_EQ(d->LightDir.vz, 1.0f);
  EXPECT_EQ(d->LightColor.vx, 1.0f);
  // This component starts at 0 and reads 1 after a tick in the active state, as the third-light
  // test checks.
  EXPECT_EQ(d->LightColor.vw, 0.0f);
  VLLightShutdown();
  EXPECT_EQ(VLLightGetInfo(), nullptr);
  VLLightProcess();  // harmless without a record
}

TEST_F(VLLight, AFifthBoxIsRefused) {
  VLLightInit();
  for (u32 i = 0; i < 4; ++i) {
    // Each box has its own Min.vx, so the 3.0 read back below proves that the fourth box landed in
    // the last slot.
    const VLLightBBox_t b = {{f32(i), 0, 0}, {f32(i) + 1, 1, 1}};
    EXPECT_TRUE(VLLightAddNewBBox(&b)) << i;
  }
  // Non-zero values, so that a write past the array would show up in FlashPoint.
  const VLLightBBox_t extra = {{9, 9, 9}, {10, 10, 10}};
  EXPECT_FALSE(VLLightAddNewBBox(&extra));
  const VLLightDef_t* d = VLLightGetInfo();
  EXPECT_EQ(d->uNumBoxes, 4u);
  EXPECT_EQ(d->aBoxes[3].Min.vx, 3.0f);
  EXPECT_EQ(d->FlashPoint.vx, 0.0f);  // the next field is untouched
}

TEST_F(VLLight, AmbientScaleByCarFlagAndObjectMode) {
  VLLightInit();
  EXPECT_EQ(VLLightGetGlobalAmbientLightScale(1), 0.5f);
  EXPECT_EQ(VLLightGetGlobalAmbientLightScale(0), 1.0f);
  // Written straight into the record because the setter called below leaves mode 0 and couldn't
  // produce the 0.2 case.
  VLLightGetInfo()->uObjLightMode = 1;
  EXPECT_EQ(VLLightGetGlobalAmbientLightScale(0), 0.2f);
  VLLightSetMotObjLightMode(0x56535447);  // every tag selects mode 0
  EXPECT_EQ(VLLightGetInfo()->uObjLightMode, 0u);
}

// The studio set's colours before the first processed tick and after it,
// for an animated object's three lights and the car's two.
TEST_F(VLLight, HardwareColoursBeforeAndAfterTheFirstTick) {
  VLLightInit();
  VLLightSetGenerateState(VLLIGHT_GEN_ACTIVE);
  LLVLLightRenderSetupMotObj();
  EXPECT_TRUE(Rgb(MotObjKeyLightObj.color, 64, 64, 64));
  EXPECT_TRUE(Rgb(MotObjFillLightObj.color, 38, 38, 38));
  EXPECT_TRUE(Rgb(MotObjFlashLightObj.color, 0, 0, 0));
  EXPECT_TRUE(Rgb(Ambient(), 48, 48, 48));
  EXPECT_EQ(Count("GXLoadLightObjImm"), 3);
  // The first tick takes the flash light from 0 to 128 and the ambient from 48 to 57, while the
  // key light stays at 64.
  VLLightProcess();
  EXPECT_EQ(VLLightGetInfo()->bOn, 1);
  LLVLLightRenderSetupMotObj();
  EXPECT_TRUE(Rgb(MotObjKeyLightObj.color, 64, 64, 64));
  EXPECT_TRUE(Rgb(MotObjFlashLightObj.color, 128, 128, 128));
  EXPECT_TRUE(Rgb(Ambient(), 57, 57, 57));
  // Without this, the loads made by the earlier set-ups would be counted along with the car's two.
  Rec().ClearJournal();
  LLVLLightRenderSetupCar();
  EXPECT_EQ(Count("GXLoadLightObjImm"), 2);
  EXPECT_TRUE(Rgb(KeyLightObj.color, 64, 64, 64));
  EXPECT_TRUE(Rgb(FlashLightObj.color, 128, 128, 128));
  EXPECT_TRUE(Rgb(Ambient(), 57, 57, 57));
}

TEST_F(VLLight, ThirdLightFacesTheCameraAndStoppedKeepsItsDirection) {
  VLLightInit();
  VLLightSetGenerateState(VLLIGHT_GEN_ACTIVE);
  // A length of 3 shows the normalizing: the light direction becomes -1, opposite to the row, and
  // the target position +1, along it.
  SetCamera(0.0f, 3.0f, 0.0f);
  VLLightProcess();
  const VLLightDef_t* d = VLLightGetInfo();
  EXPECT_EQ(d->LightDir.vy, -1.0f);
  EXPECT_EQ(d->TargetPos.vy, 1.0f);
  EXPECT_EQ(d->LightColor.vw, 1.0f);
  // Pausing doesn't stop the following: the row (2, 0, 0) still turns the light to x = -1.
  VLLightSetGenerateState(VLLIGHT_GEN_PAUSED);
  SetCamera(2.0f, 0.0f, 0.0f);
  VLLightProcess();
  EXPECT_EQ(d->LightDir.vx, -1.0f);
  VLLightSetGenerateState(VLLIGHT_GEN_STOPPED);
  // Had the stopped light followed this row, vx would be 0 and vz would be -1.
  SetCamera(0.0f, 0.0f, 5.0f);
  VLLightProcess();
  EXPECT_EQ(d->LightDir.vx, -1.0f);
  EXPECT_EQ(d->LightDir.vz, 0.0f);
}

TEST_F(VLLight, SetUpsDoNothingBeforeInitOrAfterShutdown) {
  Reset();
  LLVLLightRenderSetupMotObj();
  LLVLLightRenderSetupCar();
  EXPECT_EQ(Count("GXLoadLightObjImm"), 0);
  VLLightInit();
  VLLightShutdown();
  LLVLLightRenderSetupMotObj();
  LLVLLightRenderSetupCar();
  EXPECT_EQ(Count("GXLoadLightObjImm"), 0);
  EXPECT_EQ(Count("GXSetChanAmbColor"), 0);
  EXPECT_TRUE(Rgb(MotObjKeyLightObj.color, 0, 0, 0));
}

// The input is multiplied by the scale and by 128, clamped to 0..128 and truncated: 0.6 x 0.75 x
// 128 = 57.6 gives 57. The clamp comes after the scale, since 2.0 at 0.75 gives 128, not 96. The
// fourth output is 255 whatever the input's fourth component holds.
TEST(VLLightColour, ConvertScalesClampsAndOverwritesItsInput) {
  struct Case {
    Vec4_t in;
    f32 scale;
    u8 out[3];
  } cases[] = {
      {{0.5f, 0.3f, 0.0f, 7}, 1.0f, {64, 38, 0}},
      {{0.6f, 2.0f, -1.0f, 0}, 0.75f, {57, 128, 0}},
      {{1.0f, 0.25f, 0.5f, 0}, 0.2f, {25, 6, 12}},
  };
  for (Case& c : cases) {
    u8 out[4] = {};
    // A copy, because the call writes the converted values back into its input and the checks
    // below read them there.
    Vec4_t v = c.in;
    _LLVLColorConvert(out, &v, c.scale);
    EXPECT_EQ(out[0], c.out[0]);
    EXPECT_EQ(out[1], c.out[1]);
    EXPECT_EQ(out[2], c.out[2]);
    EXPECT_EQ(out[3], 255);
    EXPECT_LE(v.vy, 128.0f);
    EXPECT_EQ(u8(v.vx), c.out[0]);
  }
}

}  // namespace
