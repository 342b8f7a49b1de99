// Lights and track lamps: the light chunk into the two parameter sets, and
// the lamps' set-up, caution blink and start lights.
#include <cmath>
#include <cstring>

#include "game/render/light.h"
#include "game/render/optics.h"
#include "game/render/tracklights.h"
#include "game/world/ptrack.h"
#include "render_fixture.h"

namespace {

using namespace rendertest;

// Alpha is compared too, which matters below: ambients carry alpha 0 and the other colours 255.
bool Same(const u8 a[4], GXColor b) { return a[0] == b.r && a[1] == b.g && a[2] == b.b && a[3] == b.a; }

// Full scale is 128, not 255, and fractions are cut off: 0.999 x 128 = 127.87 gives 127. Inputs
// above 1 stop at 128 and negative ones at 0.
TEST(Light, DefinitionChannelsScaleBy128AndClamp) {
  const std::pair<f32, u8> cases[] = {{1.5f, 128}, {-0.2f, 0}, {0.0f, 0}, {0.5f, 64}, {1.0f, 128}, {0.999f, 127}};
  for (const auto& [in, out] : cases) EXPECT_EQ(LightChannelByte(in), out) << in;
}

class LightChunk : public RenderTest {};

TEST_F(LightChunk, NoChunkKeepsTheDefaultsInBothSets) {
  // Spoils one byte first, so the test shows that a null chunk writes the defaults again and does
  // not merely find them in place.
  Light_CurParms[0].Ambient[0] = 1;
  LightInit(nullptr);
  EXPECT_TRUE(LightIsInitialised());
  for (const LightParms_t& p : Light_CurParms) {
    EXPECT_TRUE(Same(p.Ambient, GXColor{60, 60, 70, 0}));
    EXPECT_TRUE(Same(p.Color, GXColor{140, 140, 120, 255}));
    EXPECT_TRUE(Same(p.Specular, GXColor{210, 205, 180, 255}));
    EXPECT_EQ(p.SpecPower, 150.0f);
    EXPECT_EQ(p.Dir.vz, -1.0f);
  }
}

// Light type 0 sets the ambient of both sets, type 1 fills set 0 and type 3 fills set 1. The
// out-of-range channels check the clamp on the way: 2.0 becomes 128 and -1.0 becomes 0.
TEST_F(LightChunk, AmbientMainAndSecondLightsFillTheirSets) {
  tmodel::Model m;
  m.HasGeometry = false;
  tmodel::Light amb{0, "amb", {0.25f, 0.5f, 2.0f, 1}};
  tmodel::Light sun{1, "sun", {1.0f, 0.75f, -1.0f, 1}};
  sun.Direction = {0, 0, 2};  // model y-up: along -y in the world once turned
  tmodel::Light fill{3, "fill", {0.5f, 0.5f, 0.5f, 1}};
  fill.Direction = {3, 0, 0};
  m.Lights = {amb, sun, fill};
  TMHeader_t* h = Load(m);
  const auto* chunk = static_cast<const TMLightChunk_t*>(TMModelResGetChunk(h, TMChunkId("Lite"), nullptr));
  ASSERT_NE(chunk, nullptr);
  LightInit(chunk);
  EXPECT_TRUE(Same(Light_CurParms[0].Ambient, GXColor{32, 64, 128, 0}));
  EXPECT_TRUE(Same(Light_CurParms[1].Ambient, GXColor{32, 64, 128, 0}));
  EXPECT_TRUE(Same(Light_CurParms[0].Color, GXColor{128, 96, 0, 255}));
  EXPECT_EQ(Light_CurParms[0].Dir.vx, 0.0f);
  // The direction went in with length 2 and comes out with length 1, so it is normalised as well
  // as turned; the fill light's 3 becomes 1 likewise.
  EXPECT_FLOAT_EQ(Light_CurParms[0].Dir.vy, -1.0f);
  EXPECT_EQ(Light_CurParms[0].Dir.vz, 0.0f);
  EXPECT_TRUE(Same(Light_CurParms[1].Color, GXColor{64, 64, 64, 255}));
  EXPECT_FLOAT_EQ(Light_CurParms[1].Dir.vx, 1.0f);
  // Binding loads both hardware lights and set 0's ambient.
  Rec().ClearJournal();
  LightBind(-1.0f);
  EXPECT_EQ(Count("GXLoadLightObjImm"), 2);
  EXPECT_EQ(Count("GXSetChanAmbColor"), 1);
}

// Lamp records as the physics entry holds them.
PtkLight_t Lamp(u32 kind, f32 size72, f32 size76, f32 rx = 0, f32 rz = 0) {
  PtkLight_t l{};
  // Copies the float's bits into the 32-bit word. A plain assignment would convert the value,
  // storing 0.25 as 0.
  auto put = [&](u32 w, f32 v) { std::memcpy(&l.word[w], &v, 4); };
  l.word[0] = kind;
  for (u32 k = 0; k < 4; ++k) put(1 + k, 0.25f);
  // Words 18 and 19 are the sizes at byte offsets 72 and 76, four bytes a word.
  put(18, size72);
  put(19, size76);
  put(23, rx);
  put(25, rz);
  return l;
}

// The model must be set before the lamps are built from its light records, and the lamps are shut
// down before the model is taken away.
class TrackLamps : public ::testing::Test {
 protected:
  void SetUp() override {
    // Lamps 0 and 5 are cautions, 1 is red, 2 green, 3 volumetric and 4 has one size of 0. The
    // tests refer to them by these indices, so a new lamp belongs at the end.
    track_.lights = {Lamp(0, 0, 0), Lamp(2, 0, 0), Lamp(3, 0, 0), Lamp(7, 2, 3), Lamp(7, 0, 3), Lamp(0, 0, 0, 90)};
    PtkSetModel(&track_);
    TrackLightsInitOptics();
  }
  void TearDown() override {
    TrackLightsShutdownOptics();
    PtkSetModel(nullptr);
  }
  std::vector<u8> States() const {
    std::vector<u8> s;
    for (u32 i = 0; i < TrackLightsGetNumLamps(); ++i) s.push_back(TrackLightsGetLampOn(i));
    return s;
  }
  ptrack_t track_;
};

TEST_F(TrackLamps, KindsSetColourAndStartState) {
  ASSERT_EQ(TrackLightsGetNumLamps(), 6u);
  // Red and both kind 7 lamps start lit; green and the cautions start dark.
  EXPECT_EQ(States(), (std::vector<u8>{0, 1, 0, 1, 1, 0}));
  const Vec4_t caution = TrackLightsGetLampColor(0), red = TrackLightsGetLampColor(1), green = TrackLightsGetLampColor(2);
  EXPECT_EQ(caution.vx, 0.9f);
  EXPECT_EQ(caution.vy, 0.6f);
  EXPECT_EQ(caution.vz, 0.0f);
  EXPECT_EQ(red.vx, 0.9f);
  EXPECT_EQ(red.vy, 0.0f);
  EXPECT_EQ(green.vx, 0.0f);
  EXPECT_EQ(green.vy, 0.9f);
  // Both sizes above 0 make a volumetric lamp with the record's colour; one
  // size 0 is a plain lamp even with the other positive.
  EXPECT_TRUE(TrackLightsGetLampVolumetric(3));
  EXPECT_EQ(TrackLightsGetLampColor(3).vx, 0.25f);
  EXPECT_FALSE(TrackLightsGetLampVolumetric(4));
  // The optics service made no effects; every switch skips the null ones.
  EXPECT_EQ(TrackLightsGetLampEffect(0), nullptr);
}

// A full turn is 2^24 = 16777216 units, so 90 degrees is a quarter of that, 4194304. 360 degrees
// is not wrapped back to 0.
TEST_F(TrackLamps, AnglesAreDegreesOnTheTwentyFourBitCircle) {
  EXPECT_EQ(TrackLightsDegreesToAngle(90.0f), 4194304);
  EXPECT_EQ(TrackLightsDegreesToAngle(360.0f), 16777216);
  EXPECT_EQ(TrackLightsDegreesToAngle(0.0f), 0);
  // Turned 90 degrees about x the lamp's forward axis lies along y.
  const Vec3_t d = TrackLightsGetLampDir(5);
  // The absolute value accepts either sense of rotation; only the axis is checked.
  EXPECT_NEAR(std::fabs(d.vy), 1.0f, 1e-4f);
  EXPECT_NEAR(d.vz, 0.0f, 1e-4f);
}

TEST_F(TrackLamps, CautionBlinksEvery41TicksAndGoesDarkWhenItEnds) {
  // These 100 ticks must not be counted either, or the 40 ticks after the caution starts would
  // already switch the lamp.
  TrackLightsCautionBlink(100);  // no caution: nothing
  EXPECT_EQ(TrackLightsGetLampOn(0), 0);
  TrackLightsSetCaution(1);
  TrackLightsCautionBlink(40);
  EXPECT_EQ(TrackLightsGetLampOn(0), 0);
  TrackLightsCautionBlink(1);
  EXPECT_EQ(TrackLightsGetLampOn(0), 1);
  EXPECT_EQ(TrackLightsGetLampOn(5), 1);
  // Ticks add up across calls: 20 + 20 = 40 leaves the lamp lit and the next single tick makes 41
  // and turns it off.
  TrackLightsCautionBlink(20);
  TrackLightsCautionBlink(20);
  EXPECT_EQ(TrackLightsGetLampOn(0), 1);
  TrackLightsCautionBlink(1);
  EXPECT_EQ(TrackLightsGetLampOn(0), 0);
  TrackLightsCautionBlink(41);
  EXPECT_EQ(TrackLightsGetLampOn(0), 1);
  // The cautions are lit at this point, so the check shows that ending the caution turns them off
  // and leaves the other lamps as they started.
  TrackLightsSetCaution(0);
  EXPECT_EQ(States(), (std::vector<u8>{0, 1, 0, 1, 1, 0}));
  // A new caution starts dark again.
  TrackLightsSetCaution(1);
  TrackLightsCautionBlink(41);
  EXPECT_EQ(TrackLightsGetLampOn(0), 1);
}

// Green is called first because red is already lit at set-up; this way both calls have to change
// both lamps.
TEST_F(TrackLamps, StartLightsSwapRedAndGreen) {
  TrackLightsStoplightsTurnGreen();
  EXPECT_EQ(TrackLightsGetLampOn(1), 0);
  EXPECT_EQ(TrackLightsGetLampOn(2), 1);
  TrackLightsStoplightsTurnRed();
  EXPECT_EQ(TrackLightsGetLampOn(1), 1);
  EXPECT_EQ(TrackLightsGetLampOn(2), 0);
  EXPECT_EQ(TrackLightsGetLampOn(0), 0);  // cautions untouched
}

}  // namespace
