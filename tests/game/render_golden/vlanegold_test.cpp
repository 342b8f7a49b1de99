// The victory lane's figures from the sample disc as the ceremony loads and
// dresses them: the shown driver in the crew's uniform recoloured in the
// team's two colours with his own head, a crew member with his type's head
// from the texture file; golden pictures, reference rasterizer against GL.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/object/object.h"
#include "Source/Common/tmrender/tmrender.h"
#include "animfile/figures.h"
#include "game/render/animintf.h"
#include "game/render/dmsdw.h"
#include "game/render/light.h"
#include "game/render/shaders.h"
#include "game/render/victorylane.h"
#include "game/render/vlcrew.h"
#include "platform/dvd.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/mtx.h"
#include "support/engine_state.h"
#include "support/figure_rig.h"
#include "support/tmrender_rig.h"
#include "ui/screens/createadriver.h"

namespace {

using gxgold::Pixels;
constexpr u32 kW = 48, kH = 64;
constexpr f32 kPxPerFt = 8.0f;
constexpr GXColor kClear = {20, 40, 60, 0};

class VLaneGold : public ::testing::Test, public tmrig::Rig {
 protected:
  void SetUp() override {
    ASSERT_EQ(TestMainHeapUp(0x1000000), 0u);
    ASSERT_NO_FATAL_FAILURE(tmrig::FigureSceneUp(*this));
    LightInit(nullptr);
    ASSERT_EQ(ObjInit(16), 0u);
    AnimIntf_Resource = ResOpenDevice("chardat.dat", FILE_DEVICE_DEFAULT);
    ASSERT_NE(AnimIntf_Resource, nullptr);
  }
  void TearDown() override {
    for (ObjHdr_t* o : objs_) ObjDel(o);
    VLCrewDelObjType();
    ObjShutdown();
    ResClose(AnimIntf_Resource);
    AnimIntf_Resource = nullptr;
    ResShutdown();
    TestFlowLeftoversDown();
    TMClusterObjShutdown();
    _DMSdw_Info.uNumShadows = 0;
    TMRenderReset();
    MatShutdown();
    CommonShShutdown();
    CarShShutdown();
    TrackShShutdown();
    Down();
  }
  // The crew in the given team colours (0-255), the sample's sets: the
  // crew's uniform 785 and driver set 0, the rival's 39, the other's 38.
  void LoadCrew(Vec4_t first, Vec4_t second, const VLCreatedLooks_t* created = nullptr, u32 crewSet = 0) {
    VLCrewInitParm_t p{};
    p.CrewColors = {1, first, second};
    p.RivalColors = p.OtherColors = {1, {200, 200, 200, 255}, {60, 60, 60, 255}};
    const VLCharSet_t crew = VLSetOf(crewSet), rival = VLSetOf(39), other = VLSetOf(38);
    p.uCrewUniform = crew.uUniform, p.uDriverHead = crew.uHead, p.uDriverModel = crew.uModel;
    p.uRivalUniform = rival.uUniform, p.uRivalHead = rival.uHead, p.uRivalModel = rival.uModel;
    p.uOtherUniform = other.uUniform, p.uOtherHead = other.uHead, p.uOtherModel = other.uModel;
    if (created) {
      // The ceremony's choice for him: skeleton 747, model 758 standing in
      // for his own, face and suit from the texture file.
      p.bCreated = 1, p.Created = *created;
      p.uDriverModel = VL_CAD_MODEL;
      p.uDriverHead = created->uFace + VL_CAD_FIRST_FACE;
      p.uCrewUniform = created->uUniform + VL_CAD_FIRST_UNIFORM;
    }
    ASSERT_EQ(VLCrewAddObjType(nullptr, &p), 1);
  }
  // A member by its record's index, shown, with its head dressed.
  VLCrewObj_t* Member(u32 index) {
    ObjHdr_t* h = ObjNew(VLCREW_OBJTYPE, 0, &index);
    EXPECT_NE(h, nullptr);
    if (!h) return nullptr;
    objs_.push_back(h);
    auto* o = reinterpret_cast<VLCrewObj_t*>(h);
    o->Mot.uObjFlags = 0x2;
    return o;
  }
  static void Upright() {
    f32 p[4][4];
    MTXOrtho(p, f32(kH) / kPxPerFt - 0.5f, -0.5f, -f32(kW) / kPxPerFt / 2, f32(kW) / kPxPerFt / 2, 1.0f, 100.0f);
    GXSetProjection(p, GX_ORTHOGRAPHIC);
    Mat_t cam{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -20, 0, 0, 0, 1}};
    MatLoad(&cam);
    Light_CurParms[0].ViewDir = {0.4f, -0.5f, -0.77f};
    Light_CurParms[1].ViewDir = {-0.4f, -0.5f, -0.77f};
    LightBind(-1.0f);
  }
  Pixels Golden(const std::string& name, VLCrewObj_t* o) {
    auto scene = [&] {
      TMRenderBeginFrame();
      TMClusterObjResetMatrices();
      Upright();
      TMRenderSetZMode(1, GX_LEQUAL, 1);
      VLCrewBoundTexture(o, 0);  // dresses the member as its draw does
      LLMotObjDraw_OptionallySetLights(&o->Mot.Def, 0);
      TMRenderEndFrame();
    };
    auto draw = [&](plat::gx::Backend* b) { return gxgold::DrawScene(b, fifo_, kW, kH, kClear, scene, TMRenderBeginViewport); };
    return gxgold::GoldenScene(name, draw, ref_.get(), gl_, kW, kH);
  }
  static u32 Drawn(const Pixels& p) {
    u32 n = 0;
    for (size_t i = 0; i < p.size(); i += 4) n += p[i] != kClear.r || p[i + 1] != kClear.g || p[i + 2] != kClear.b;
    return n;
  }
  static u32 Differ(const Pixels& a, const Pixels& b) {
    u32 n = 0;
    for (size_t i = 0; i < a.size(); i += 4) n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return n;
  }
  // Pixels whose red stands well over green and blue (and the reverse).
  static u32 Reddish(const Pixels& p) {
    u32 n = 0;
    for (size_t i = 0; i < p.size(); i += 4) n += p[i] > 80 && p[i] > 2 * p[i + 1] && p[i] > 2 * p[i + 2];
    return n;
  }
  static u32 Bluish(const Pixels& p) {
    u32 n = 0;
    for (size_t i = 0; i < p.size(); i += 4) n += p[i + 2] > 80 && p[i + 2] > 2 * p[i] && p[i + 2] > 2 * p[i + 1];
    return n;
  }

  std::vector<ObjHdr_t*> objs_;
};

TEST_F(VLaneGold, TheDriverWearsTheTeamsColoursAndHisOwnHead) {
  LoadCrew({220, 30, 30, 255}, {30, 30, 220, 255});
  const VLCrewLoadInfo_t info = VLCrewGetLoadInfo();
  ASSERT_TRUE(info.bCrewUniform && info.bCrewMaterials && info.bDriverHead);
  EXPECT_GT(info.uRecoloured, 0u);
  VLCrewObj_t* driver = Member(0);
  VLCrewObj_t* jack = Member(2);
  ASSERT_TRUE(driver && jack);
  const Pixels d = Golden("vlane_driver_red_blue", driver);
  const Pixels j = Golden("vlane_jack_red_blue", jack);
  EXPECT_GT(Drawn(d), 200u);
  // The uniform's two halves took the team's red and blue.
  EXPECT_GT(Reddish(d), 20u);
  EXPECT_GT(Bluish(d), 20u);
  // The same uniform, another face: the jack's head is his type's.
  EXPECT_NE(VLCrewBoundTexture(driver, 0), VLCrewBoundTexture(jack, 0));
  EXPECT_GT(Differ(d, j), 0u);
}

TEST_F(VLaneGold, AnotherTeamsColoursRecolourTheSameUniform) {
  LoadCrew({30, 160, 40, 255}, {230, 200, 40, 255});
  VLCrewObj_t* driver = Member(0);
  ASSERT_NE(driver, nullptr);
  const Pixels g = Golden("vlane_driver_green_yellow", driver);
  EXPECT_GT(Drawn(g), 200u);
  EXPECT_EQ(Reddish(g), 0u);
  EXPECT_EQ(Bluish(g), 0u);
}

// A sample team's driver set wears the team's own colours: its uniform
// (not one of the ids the loader tints) comes from the disc already painted,
// where it was grey and drew the figures white.
TEST_F(VLaneGold, ASampleTeamsSetWearsTheTeamsColours) {
  animfile::TeamColours team;
  ASSERT_TRUE(animfile::SampleTeamColours(1, &team));
  auto spread = [](const u8* c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); };
  ASSERT_GT(std::max(spread(team.First), spread(team.Second)), 100);  // a colourful team
  // White on white: a grey uniform would stay grey.
  LoadCrew({255, 255, 255, 255}, {255, 255, 255, 255}, nullptr, 1);
  VLCrewObj_t* driver = Member(0);
  ASSERT_NE(driver, nullptr);
  const Pixels d = Golden("vlane_driver_team_1", driver);
  EXPECT_GT(Drawn(d), 200u);
  u32 coloured = 0;
  for (size_t i = 0; i < d.size(); i += 4) coloured += spread(&d[i]) > 90;
  EXPECT_GT(coloured, 60u);
}

// The created driver in the ceremony: his own face from the texture file,
// his suit painted in his colours by the create-a-driver module, his head
// and shades on their nodes; the crew beside him keeps the team's uniform.
TEST_F(VLaneGold, TheCreatedDriverWearsHisOwnFaceSuitAndParts) {
  LoadCrew({220, 30, 30, 255}, {30, 30, 220, 255});
  VLCrewObj_t* plain = Member(0);
  ASSERT_NE(plain, nullptr);
  const Pixels p = Golden("vlane_driver_red_blue_again", plain);
  for (ObjHdr_t* o : objs_) ObjDel(o);
  objs_.clear();
  VLCrewDelObjType();

  CreateADriverReset();
  CADInfoT* info = _CreateADriverGetInfo();
  info->colors[0] = info->colors[1] = info->colors[2] = info->colors[3] = 0xFF40C020;  // green (alpha, blue, green, red)
  const VLCreatedLooks_t looks = {VL_CAD_MODEL, 3, 2, 1, 1, 2, 6};
  LoadCrew({220, 30, 30, 255}, {30, 30, 220, 255}, &looks);
  const VLCrewLoadInfo_t info2 = VLCrewGetLoadInfo();
  EXPECT_TRUE(info2.bCrewUniform && info2.bDriverHead && info2.bCrewMaterials);
  VLCrewObj_t* created = Member(0);
  ASSERT_NE(created, nullptr);
  const LLMotGeomState_t& n = created->Mot.Def.NodeStates;
  const u8 want[5] = {1, 1, 2, 2, 2};  // body, hat, head twice, shades
  for (u32 k = 0; k < 5; ++k) EXPECT_EQ(LLMotObjGetNodeState(&n, k), want[k]) << "node " << k;
  const Pixels c = Golden("vlane_created_driver", created);
  EXPECT_GT(Drawn(c), 200u);
  EXPECT_GT(Differ(p, c), 50u);
  // Not the team's red and blue: his own colours.
  EXPECT_LT(Reddish(c), Reddish(p));
  CreateADriverReset();
}

}  // namespace
