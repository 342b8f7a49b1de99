// Respect indicators and portraits: fade and size by distance, the screen
// band, split-screen quarters, badges, the walk over the cars ahead, the
// draw passes, and the portraits' rules.
#include <cstring>

#include "../race/race_fixture.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/glib/glib_local.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/object/object.h"
#include "Source/Common/viewport/viewport.h"
#include "game/camera/vptmanager.h"
#include "game/ai/aicore.h"
#include "game/ai/airespect.h"
#include "game/ai/aiservices.h"
#include "game/race/racemanager.h"
#include "game/race/racemon_local.h"
#include "game/race/racestate_local.h"
#include "game/race/respect.h"
#include "game/race/respectind_local.h"
#include "game/render/carobj.h"
#include "game/world/car.h"

namespace {

// Turns respect ratings on with every rating at the value.
void SetAllRatings(u8 rating) {
  if (!_AIRP_aRatings) {
    _AIRP_aRatings = new u8[44][44];
    _AIRP_aPaybackTime = new f32[4][44]();
  }
  _AIRP_bEnabled = _AIRP_bInit = 1;
  _AIRP_iAllowFlags = 15;
  for (s32 a = 0; a < 44; ++a)
    for (s32 b = 0; b < 44; ++b) _AIRP_aRatings[a][b] = rating;
}

TEST(RespectIndPlacement, FadeAndSizeByDistance) {
  struct Case {
    f32 feet, alpha, scale;
  };
  const Case cases[] = {{-1.0f, 0.0f, 0.3f},  {0.0f, 1.0f, 1.0f},    {155.0f, 1.0f, 0.4575f},
                        {177.5f, 0.5f, 0.37875f}, {200.0f, 0.0f, 0.3f}, {200.5f, 0.0f, 0.3f}, {100.0f, 1.0f, 0.65f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(_RespectIndCalcAlpha(c.feet), c.alpha, 1e-6f) << c.feet;
    EXPECT_NEAR(_RespectIndCalcScale(c.feet), c.scale, 1e-6f) << c.feet;
  }
}

TEST(RespectIndPlacement, OnlyPointsInFrontAndInsideTheBandAreUsed) {
  struct Case {
    Vec4_t clip;
    bool found;
  };
  const Case cases[] = {
      {{0.0f, 0.0f, 0.5f, 1.0f}, true},   {{0.0f, 0.0f, -2.0f, 1.0f}, false},  // behind: -w > z
      {{0.95f, 0.0f, 0.5f, 1.0f}, false}, {{-0.9f, 0.0f, 0.5f, 1.0f}, true},
      {{0.0f, 0.75f, 0.5f, 1.0f}, false}, {{0.0f, -1.0f, 0.5f, 1.0f}, true},
      {{1.6f, 1.2f, 1.0f, 2.0f}, true},   {{0.0f, 0.0f, 0.0f, 0.0f}, false},
  };
  for (const Case& c : cases) {
    Vec2_t pos{};
    EXPECT_EQ(_RespectIndClipToScreen(c.clip, &pos), c.found) << c.clip.vx << " " << c.clip.vy << " " << c.clip.vw;
  }
}

TEST(RespectIndPlacement, SplitScreenQuarters) {
  struct Case {
    s32 player, players;
    Vec2_t in, out;
  };
  const Case cases[] = {
      {0, 1, {0.4f, 0.2f}, {0.4f, 0.2f}},    {0, 2, {0.4f, 0.2f}, {0.4f, 0.6f}},
      {1, 2, {0.4f, 0.2f}, {0.4f, -0.4f}},   {0, 4, {0.4f, 0.2f}, {-0.3f, 0.6f}},
      {1, 4, {0.4f, 0.2f}, {0.7f, 0.6f}},    {2, 3, {0.4f, 0.2f}, {-0.3f, -0.4f}},
      {3, 4, {0.4f, 0.2f}, {0.7f, -0.4f}},
  };
  for (const Case& c : cases) {
    Vec2_t p = c.in;
    _RespectIndAdjustPosition(c.player, c.players, &p);
    EXPECT_NEAR(p.vx, c.out.vx, 1e-6f) << c.player << "/" << c.players;
    EXPECT_NEAR(p.vy, c.out.vy, 1e-6f) << c.player << "/" << c.players;
  }
}

TEST(RespectIndPlacement, Badges) {
  struct Case {
    u16 rating, partner;
    bool human;
    s32 colour;  // 0 none, 1 red, 2 green, 3 yellow
  };
  const Case cases[] = {{30, 0, false, 1}, {31, 0, false, 0}, {69, 0, false, 0}, {70, 0, false, 2},
                        {49, 1, false, 1}, {50, 1, false, 2}, {50, 0, true, 3},  {10, 0, true, 3}};
  for (const Case& c : cases) {
    RespectIndT m{};
    m.rating = c.rating;
    m.draftPartner = c.partner;
    Vec4_t colour{};
    const bool has = _RespectIndBadgeColour(m, c.human, &colour);
    const s32 got = !has ? 0 : colour.vx == 1.0f && colour.vy == 1.0f ? 3 : colour.vx > 0.0f ? 1 : 2;
    EXPECT_EQ(got, c.colour) << c.rating << " " << c.partner << " " << c.human;
  }
}

// ---- the walk and the passes -------------------------------------------------------
class RespectInd : public RaceHeapTest {
 protected:
  void SetUp() override {
    RaceHeapTest::SetUp();
    // The HUD is on: the indicators and portraits need it.
    GaugesMgr_SetEnable(1);
    _gmData.numRacers = 8;
    _gmData.numCars = 9;
    _gmData.numPlayers = 1;
    _gmData.numPlayersLocal = 1;
    RMOInit();
    RMOInitLogicData();
    for (s32 i = 0; i < CAR_MAX; ++i) {
      field[i].iCarIndex = i;
      field[i].cPlayerIndex = i == 0 ? 0 : -1;
      field[i].pInfo = &info[i];
      field[i].render.uFlags |= CAROBJ_VISIBLE;  // seen by the camera
      RMOSetCarState(i, AI_STATE_RACE);
      RMOSetCarIsInPits(i, 0);
      RMOSetCarRaceState(i, 0);
      AICarGetDataByIndex(i)->bOutOfRace = 0;
    }
    info[8].iCarType = CAR_TYPE_PACE;
    savedCars = cars;
    cars = field;
    _rsInit = 1;
    _rsRaceState = RSRaceState_t{};
    _rsRaceState.raceType = RS_RACETYPE_RACE;
    // The one local player's viewport is open (markers are drawn only when
    // the viewports match the players). Modules another test left running
    // stay.
    MathInit();
    ownMat = MatInit(3) == 0;
    ownDs = DSInit() == 0;
    ownObj = ObjInit(4) == 0;
    const VptInitBlock_t block = {8, 12, 80, 0, 8, nullptr};
    ownVpt = VptInit(&block) == 0;
    VptManagerInit();
    view = VptManagerInitViewport(0);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(VptManagerAddViewport(view, 0), nullptr);
    // Its camera as the race frame saved it: every car (at the origin, no
    // physics object) lifted 2.5 ft lands at the middle of the screen.
    VptManagerStack_t* r = VptManagerFindStack(view);
    ASSERT_NE(r, nullptr);
    MatMakeUnitMatrix(&r->aSaved[VPT_SLOT_CAMERA - 1]);
    Mat_t& pc = r->aSaved[VPT_SLOT_PROJ_CAMERA - 1];
    MatMakeUnitMatrix(&pc);
    pc.m[7] = -2.5f;
    pc.m[11] = 0.5f;
    savedGlib = _Glib_LLInfo;
    _Glib_LLInfo.ScreenWidth = 640;
    _Glib_LLInfo.ScreenHeight = 448;
    RespectIndInit();
  }
  void TearDown() override {
    AIRPDestructor();
    RespectIndShutdown();
    LLRespectIndSetQuadLog(nullptr);
    _Glib_LLInfo = savedGlib;
    if (view) {
      VptManagerRemoveViewport(view);
      VptClose(view);
    }
    VptManagerShutdown();
    if (ownVpt) VptShutdown();
    if (ownObj) ObjShutdown();
    if (ownDs) DSShutdown();
    if (ownMat) {
      MatShutdown();
      MathShutdown();
    }
    cars = savedCars;
    RSShutdown();
    RMOShutdown();
  }
  // The traffic order: the player, then the cars ahead in that order.
  void Order(const std::vector<s32>& ahead) {
    for (s32 i = 0; i < 9; ++i) RMOSetLapPctComplete(i, 0.99f);
    RMOSetLapPctComplete(0, 0.1f);
    f32 at = 0.1f;
    for (s32 c : ahead) RMOSetLapPctComplete(c, at += 0.001f);
    RMOTrafficSort();
  }
  std::vector<s32> Marked() {
    std::vector<s32> out;
    for (s32 k = 0; k < _RespectInd_pInfo[0].count; ++k) out.push_back(_RespectInd_pInfo[0].markers[k].carIndex);
    return out;
  }
  Car_t field[CAR_MAX] = {};
  CarInfo_t info[CAR_MAX] = {};
  Car_t* savedCars = nullptr;
  VptViewportHdr_t* view = nullptr;
  bool ownMat = false, ownDs = false, ownObj = false, ownVpt = false;
  GlibLLInitBlock_t savedGlib{};
};

struct QuadT {
  s32 texture;
  u8 rgba[4];
  f32 x, y, w, h;
};
std::vector<QuadT> g_quads;
void LogQuad(s32 texture, const u8 rgba[4], f32 x, f32 y, f32 w, f32 h) {
  g_quads.push_back(QuadT{texture, {rgba[0], rgba[1], rgba[2], rgba[3]}, x, y, w, h});
}

TEST_F(RespectInd, TheWalkSkipsThePaceCarAndRejectsNeutralComputerCars) {
  // Ratings: 50 neutral for everyone but car 2 (a rival) and car 5 (an ally).
  SetAllRatings(50);
  Order({8, 1, 2, 3, 4, 5, 6, 7});
  _RespectIndUpdateFront(0);
  EXPECT_TRUE(Marked().empty());  // everyone neutral
  // A neutral car is marked as the draft partner; others with a strong
  // rating are: the walk passes the pace car directly ahead.
  field[3].cPlayerIndex = 1;  // another human: marked whatever the rating
  _RespectIndUpdateFront(0);
  EXPECT_EQ(Marked(), std::vector<s32>{3});
  SetAllRatings(20);
  _RespectIndUpdateFront(0);
  EXPECT_EQ(Marked(), (std::vector<s32>{1, 2, 3, 4}));  // four at most
  // Cars in the pits are rejected; cars not visible skipped.
  RMOSetCarIsInPits(1, 1);
  _RespectIndUpdateFront(0);
  EXPECT_EQ(Marked(), (std::vector<s32>{2, 3, 4, 5}));
  const RespectIndT& m = _RespectInd_pInfo[0].markers[0];
  EXPECT_EQ(m.rating, 20);
  EXPECT_EQ(m.draftPartner, 0);
  EXPECT_EQ(m.colour.vw, 1.0f);
  field[2].render.uFlags &= ~u32(CAROBJ_VISIBLE);
  _RespectIndUpdateFront(0);
  EXPECT_EQ(Marked(), (std::vector<s32>{3, 4, 5, 6}));
}

TEST_F(RespectInd, MarkersAreDrawnInFourPassesLastMarkerFirst) {
  SetAllRatings(80);
  for (s32 p = 0; p < kGaugesMaxPlayers; ++p) {
    GaugesMgr_EditPlayerState(p)->passingIndicator = 1;
    GaugesMgr_EditPlayerState(p)->visible = 1;
  }
  Order({1, 2});
  for (s32 i = 3; i < 8; ++i) RMOSetCarIsInPits(i, 1);  // only cars 1 and 2 marked
  g_quads.clear();
  LLRespectIndSetQuadLog(LogQuad);
  RespectIndRenderFront();
  // No draft partner: badges (batch 1, ally green), tiles (batch 0), numbers.
  ASSERT_EQ(g_quads.size(), 6u);
  const s32 textures[6] = {1, 1, 0, 0, 102, 101};  // the last marker first
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(g_quads[k].texture, textures[k]) << k;
  EXPECT_EQ((std::vector<u8>(g_quads[0].rgba, g_quads[0].rgba + 4)), (std::vector<u8>{0, 114, 0, 255}));
  // Screen units onto the frame driver's 640 x 448 pixels: the middle of the
  // screen, the tile lifted 0.1 and the badge 0.1 - 0.016 (y down in pixels).
  EXPECT_FLOAT_EQ(g_quads[0].x, 320.0f);
  EXPECT_NEAR(g_quads[0].y, 224.0f - 0.084f * 224.0f, 1e-3f);
  EXPECT_NEAR(g_quads[2].y, 224.0f - 0.1f * 224.0f, 1e-3f);
  EXPECT_NEAR(g_quads[2].h / g_quads[0].h, 0.0528f / 0.08f, 1e-4f);
  EXPECT_NEAR(g_quads[2].w / g_quads[2].h, 0.072f / 0.0528f * 320.0f / 224.0f * VptManagerGetAspectRatioInv(0), 1e-4f);
  EXPECT_EQ(g_quads[4].w, g_quads[2].w);
  // Qualifying and demo races draw nothing.
  for (s32 type : {RS_RACETYPE_QUALIFY, RS_RACETYPE_DEMO}) {
    _rsRaceState.raceType = type;
    g_quads.clear();
    RespectIndRenderFront();
    EXPECT_TRUE(g_quads.empty()) << type;
  }
}

// The marker's point: 2.5 ft up the camera's own up axis above the car,
// through the projection and view the race frame saved for the player's
// viewport.
TEST_F(RespectInd, TheClipPointIsTheCarLiftedAlongTheCameraUpAxis) {
  VptManagerStack_t* r = VptManagerFindStack(view);
  ASSERT_NE(r, nullptr);
  // A camera 50 ft behind the origin looking along +y, rolled by 0 or 90
  // degrees: camera x right, y up, looking down -z.
  struct Case {
    bool rolled;
    Vec4_t car;
    bool onScreen;
    f32 x, y;  // screen position when on screen
  } cases[] = {
      {false, {0, 0, 0, 1}, true, 0.0f, 0.0f},
      {true, {0, 0, 0, 1}, true, 0.0f, 0.0f},
      {false, {0, -80, 0, 1}, false, 0, 0},  // behind the camera
      {false, {60, 0, 0, 1}, false, 0, 0},   // far off to the right
  };
  for (const Case& c : cases) {
    Mat_t v;
    MatMakeUnitMatrix(&v);
    // World x, y, z up into camera space, the camera at (0, -50, 0).
    const f32 plain[12] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, -50};
    const f32 rolled[12] = {0, 0, 1, 0, -1, 0, 0, 0, 0, -1, 0, -50};
    std::memcpy(v.m, c.rolled ? rolled : plain, sizeof plain);
    Mat_t proj;
    VptFrustum(&proj, -0.5f, 0.5f, -0.5f, 0.5f, 1.0f, 1000.0f, 1.0f);
    r->aSaved[VPT_SLOT_CAMERA - 1] = v;
    MatMulMatrices4x4(&r->aSaved[VPT_SLOT_PROJ_CAMERA - 1], &proj, &v);
    Vec4_t clip{};
    ASSERT_TRUE(RespectIndCameraClipPoint(0, &c.car, &clip));
    Vec2_t pos{};
    ASSERT_EQ(_RespectIndClipToScreen(clip, &pos), c.onScreen) << c.car.vx << " " << c.car.vy;
    if (!c.onScreen) continue;
    // 2.5 ft up at 50 ft with a near half-height of 0.5: 2.5 / 50 / 0.5 up
    // the screen, whichever way the camera is rolled.
    EXPECT_NEAR(pos.vx, 0.0f, 1e-5f) << c.rolled;
    EXPECT_NEAR(pos.vy, 0.1f, 1e-5f) << c.rolled;
  }
  // Another player without a viewport of their own has no point.
  _gmData.numPlayersLocal = 2;
  Vec4_t clip{};
  const Vec4_t origin{0, 0, 0, 1};
  EXPECT_FALSE(RespectIndCameraClipPoint(1, &origin, &clip));
  _gmData.numPlayersLocal = 1;
}

TEST_F(RespectInd, PortraitsFollowManoeuvresAndRespectChanges) {
  auto shown = [] { return int(HudHints("ShowRivalOrAlly").size()); };
  RespectPortraitInit();
  RespectPortraitRegisterRespectChange(&field[0], &field[4], 4);
  EXPECT_EQ(shown(), 0);
  RespectPortraitRegisterRespectChange(&field[0], &field[4], -5);
  EXPECT_EQ(shown(), 1);
  RespectPortraitRegisterRespectChange(&field[2], &field[4], 50);  // not about car 0
  EXPECT_EQ(shown(), 1);
  // Contact counts only from a contact manoeuvre.
  AICarGetDataByIndex(5)->CurManeuver.eManeuver = AIM_DRIVE;
  RespectPortraitRegisterCollision(&field[0], &field[5]);
  EXPECT_EQ(shown(), 1);
  AICarGetDataByIndex(5)->CurManeuver.eManeuver = AIM_REAREND;
  RespectPortraitRegisterCollision(&field[0], &field[5]);
  EXPECT_EQ(shown(), 2);
  // Moving aside: shown only after more than 3 s of it.
  AICarGetDataByIndex(6)->CurManeuver.eManeuver = AIM_MOVEASIDE;
  _RM_uActualTicks = 1000;
  RespectPortraitRegisterMoveAside(&field[0], &field[6]);
  _RM_uActualTicks = 1180;
  RespectPortraitProcess();
  EXPECT_EQ(shown(), 2);
  AICarGetDataByIndex(6)->CurManeuver.eManeuver = AIM_DRIVE;  // stopped at 3 s
  _RM_uActualTicks = 1181;
  RespectPortraitProcess();
  EXPECT_EQ(shown(), 2);
  AICarGetDataByIndex(7)->CurManeuver.eManeuver = AIM_BLOCK;
  RespectPortraitRegisterBlocking(&field[0], &field[7]);
  _RM_uActualTicks = 1362;
  RespectPortraitProcess();
  RespectPortraitProcess();
  EXPECT_EQ(shown(), 3);  // once
  AICarGetDataByIndex(5)->CurManeuver.eManeuver = AIM_DRIVE;
  AICarGetDataByIndex(7)->CurManeuver.eManeuver = AIM_DRIVE;
  _RM_uActualTicks = 0;
}

}  // namespace
