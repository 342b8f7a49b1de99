// Optical effects: the pools and their limits, shared glow textures, the
// visibility polls and the renderer's projection, fades, facing, flares,
// half-screen sprites and the mirror, through a unit projection (a world
// point lands on the screen at its own x, y, with its z as depth).
#include <cmath>

#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/viewport/viewport.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/render/optics_local.h"
#include "game/render/poll.h"
#include "game/time/gamerand.h"
#include "platform/dvd.h"
#include "platform/gx_ref.h"
#include "render_fixture.h"
#include "support/engine_state.h"


namespace {

using namespace rendertest;

class Optics : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // The viewport module's stack (0) holds the camera: a unit matrix.
    ASSERT_EQ(MatNewStack(0, 8), 0u);
    MatSetStack(0);
    MatMakeUnit();
    Mat_t unit;
    MatMakeUnitMatrix(&unit);
    MatSetSlot(VPT_SLOT_PROJ_CAMERA, &unit);
    MatSetSlot(VPT_SLOT_CAMERA, &unit);
    Players(1);
    ResManInit();  // no effects file: glow textures stay empty
    PollInit();
    OpticsInit(3);
  }
  void TearDown() override {
    OpticsShutdown();
    PollShutdown();
    RenderTest::TearDown();
  }
  static void Players(s32 n) { _gmData.numPlayers = s8(n); }
  // A light at a screen point: no flicker, fade 0.1 a frame.
  static OpticalEffectParmBlock Block(u32 type, Vec3_t at, u32 test = 0, u32 place = 0) {
    OpticalEffectParmBlock b;
    OpticsCopyEffectParmBlock(&b, &OPTICS_PARM_EFFECT_SUN);
    b.uType = type, b.vPos = at, b.uVisTest = test, b.uPlacement = place;
    b.uFlickerPeriod = 0;
    return b;
  }
  static std::vector<LLOpticsRenderItem> Items(u32 type) {
    u32 n = 0;
    const LLOpticsRenderItem* l = LLOpticsGetRenderList(type, &n);
    return std::vector<LLOpticsRenderItem>(l, l + n);
  }
};

TEST_F(Optics, The201stEffectReusesAFreedSlotAndAFullPoolAnswersNull) {
  const OpticalEffectParmBlock b = Block(5, {0, 0, -0.5f});
  std::vector<OpticalEffect_T*> e;
  for (u32 i = 0; i < kOpticsMaxEffects; ++i) e.push_back(OpticsAddEffect(&b));
  ASSERT_NE(e.back(), nullptr);
  EXPECT_EQ(OpticsAddEffect(&b), nullptr);  // effect 201: none left
  OpticsRemoveEffect(e[57]);
  EXPECT_EQ(OpticsAddEffect(&b), e[57]);
  EXPECT_EQ(OpticsGetNumEffects(), kOpticsMaxEffects);
  EXPECT_EQ(OpticsGetNumInUse(), kOpticsMaxEffects);
  // Elements: 216 in all, so the 17th secondary of the set finds none and the
  // 16-a-effect limit holds before that.
  for (u32 i = 0; i < 20; ++i) OpticsAddSecondary(e[0], &OPTICS_PARM_SECONDARY_FLARES[0]);
  EXPECT_EQ(e[0]->uNumSecondaries, kOpticsMaxSecondaries);
  EXPECT_EQ(OpticsGetNumElements(), kOpticsMaxElements);
  OpticsAddSecondary(e[1], &OPTICS_PARM_SECONDARY_FLARES[0]);
  EXPECT_EQ(e[1]->uNumSecondaries, 0u);
}

TEST_F(Optics, TexturesAreSharedAndRemovalReturnsSecondariesAndTheirReferences) {
  const OpticalEffectParmBlock b = Block(5, {0, 0, -0.5f});
  OpticalEffect_T* a = OpticsAddEffect(&b);
  OpticalEffect_T* c = OpticsAddEffect(&b);
  EXPECT_EQ(OpticsGetResRefCount(5), 2);
  ASSERT_NE(LLOpticsGetTexLib(5), nullptr);
  OpticsRemoveEffect(a);
  EXPECT_EQ(OpticsGetResRefCount(5), 1);
  EXPECT_NE(LLOpticsGetTexLib(5), nullptr);
  OpticsRemoveEffect(a);  // twice: nothing more
  EXPECT_EQ(OpticsGetResRefCount(5), 1);
  for (const OpticsSecondaryParmBlock& f : OPTICS_PARM_SECONDARY_FLARES) OpticsAddSecondary(c, &f);
  EXPECT_EQ(OpticsGetResRefCount(1), 3);
  EXPECT_EQ(OpticsGetResRefCount(4), 1);
  OpticsRemoveEffect(c);
  for (u32 t = 0; t < OPTICS_RES_NUM; ++t) EXPECT_EQ(OpticsGetResRefCount(t), 0) << t;
  EXPECT_EQ(LLOpticsGetTexLib(5), nullptr);
  // Every element taken is free again: 216 more can be taken.
  OpticalEffect_T* d = OpticsAddEffect(&b);
  for (u32 i = 0; i < 15; ++i) OpticsAddSecondary(d, &OPTICS_PARM_SECONDARY_FLARES[0]);
  EXPECT_EQ(d->uNumSecondaries, 15u);
}

TEST_F(Optics, PollsArePreparedBySlotAsTheViewportTypesOfThePlayerCount) {
  const OpticalEffectParmBlock b = Block(0, {0, 0, -0.5f}, kOpticsTestPoll);
  const struct {
    s32 players;
    u8 polled;  // bit per slot
  } cases[] = {{1, 0x01}, {2, 0x0C}, {3, 0xF0}, {4, 0xF0}, {0, 0xFD}};
  for (const auto& c : cases) {
    Players(c.players);
    OpticalEffect_T* e = OpticsAddEffect(&b);
    ASSERT_NE(e, nullptr);
    for (u32 s = 0; s < kOpticsSlots; ++s) EXPECT_EQ(e->aSlot[s].pPoll != nullptr, ((c.polled >> s) & 1) != 0) << c.players << " " << s;
    OpticsRemoveEffect(e);
  }
  // Depth-tested lights poll nothing.
  OpticalEffect_T* e = OpticsAddEffect(&OPTICS_PARM_EFFECT_LIGHT);
  for (const OpticsSlot_T& s : e->aSlot) EXPECT_EQ(s.pPoll, nullptr);
}

TEST_F(Optics, PollsReadTheDepthInsideTheScreenAndKeepItOnAZeroRead) {
  plat::gx::RefBackend ref;
  plat::gx::SetBackend(&ref);
  const u32 screen[4] = {0, 0, 640, 448};
  ref.Clear(screen, GXColor{0, 0, 0, 0}, 0x123456, true, true, true);
  PollRequest* in = PollAddRequest(POLL_TYPE_DEPTH);
  PollRequest* edge = PollAddRequest(POLL_TYPE_DEPTH);
  PollRequest* idle = PollAddRequest(POLL_TYPE_DEPTH);
  PollSetCoords(in, 0.5f, -0.5f);
  PollSetCoords(edge, 1.0f, 0.0f);
  PollSetCoords(idle, 0.0f, 0.0f);
  PollSetActiveState(in, 1);
  PollSetActiveState(edge, 1);
  PollProcessActiveRequests();
  EXPECT_EQ(in->uDepth, 0x123456u);
  EXPECT_EQ(edge->uDepth, 0u);
  EXPECT_EQ(idle->uDepth, 0u);
  ref.Clear(screen, GXColor{0, 0, 0, 0}, 0, true, true, true);
  PollProcessActiveRequests();
  EXPECT_EQ(in->uDepth, 0x123456u);
  plat::gx::SetBackend(nullptr);
  // 512 requests in all.
  while (PollGetNumRequests() < kOpticsMaxPolls) ASSERT_NE(PollAddRequest(POLL_TYPE_DEPTH), nullptr);
  EXPECT_EQ(PollAddRequest(POLL_TYPE_DEPTH), nullptr);
}

TEST_F(Optics, TheEdgeFactorFallsFrom13To25ScreenUnits) {
  const struct {
    f32 x, w, z;
    f32 edge;
  } cases[] = {{0.0f, 1, -0.5f, 1.0f},       {1.29f, 1, -0.5f, 1.0f}, {1.5f, 1, -0.5f, 0.8333333f},
               {-2.0f, 1, -0.5f, 0.4166667f}, {2.5f, 1, -0.5f, 0.0f},  {2.6f, 1, -0.5f, 0.0f},
               {0.0f, 1, -1.5f, 0.0f},        {0.0f, 0, 0.0f, 0.0f},   {0.0f, -1, 0.5f, 0.0f}};
  for (const auto& c : cases) {
    Mat_t m;
    MatMakeUnitMatrix(&m);
    m.m[15] = c.w;
    MatSetSlot(VPT_SLOT_PROJ_CAMERA, &m);
    Vec4_t out = {9, 9, 9, 9};
    const Vec3_t p = {c.x * (c.w ? c.w : 1), 0, c.z};
    EXPECT_NEAR(OpticsWorldToScreenUnit(&out, &p), c.edge, 1e-6f) << c.x << " w " << c.w << " z " << c.z;
    if (c.edge > 0) {
      EXPECT_FLOAT_EQ(out.vx, c.x);
    }
  }
}

TEST_F(Optics, AnOccludedSunFadesOutInTenFramesAndBackAndAFailedFirstPollStartsFromZero) {
  OpticalEffect_T* sun = OpticsAddEffect(&OPTICS_PARM_EFFECT_SUN);
  ASSERT_NE(sun, nullptr);
  sun->vPos = {0.2f, 0.3f, -0.5f};  // depth 0x7FFFFF
  sun->uFlickerPeriod = 0;
  PollRequest* poll = sun->aSlot[0].pPoll;
  ASSERT_NE(poll, nullptr);
  OpticsDrawEffects(0, 0);  // the first draw switches the poll on
  EXPECT_EQ(poll->bActive, 1);
  EXPECT_FLOAT_EQ(poll->fX, 0.2f);
  poll->uDepth = 0xFFFFFF;  // nothing in front
  for (int i = 0; i < 10; ++i) OpticsDrawEffects(0, 0);
  EXPECT_FLOAT_EQ(sun->aSlot[0].fFade, 1.0f);
  ASSERT_EQ(Items(0).size(), 1u);
  poll->uDepth = 0x400000;  // scenery in front
  for (int i = 1; i <= 10; ++i) {
    OpticsDrawEffects(0, 0);
    EXPECT_NEAR(sun->aSlot[0].fFade, 1.0f - 0.1f * i, 1e-5f);
  }
  EXPECT_TRUE(Items(0).empty());
  poll->uDepth = 0xFFFFFF;
  OpticsDrawEffects(0, 0);
  EXPECT_NEAR(sun->aSlot[0].fFade, 0.1f, 1e-6f);
  // A poll that was off last frame and fails now starts from nothing.
  sun->aSlot[0].fFade = 0.6f;
  sun->aSlot[0].bLastPollState = 0;
  poll->bActive = 1;
  poll->uDepth = 0x400000;
  OpticsDrawEffects(0, 0);
  EXPECT_EQ(sun->aSlot[0].fFade, 0.0f);
  // Off screen: the poll goes off, and no poll test runs on a rejected frame.
  sun->vPos = {3.0f, 0.0f, -0.5f};
  OpticsDrawEffects(0, 0);
  EXPECT_EQ(poll->bActive, 0);
  EXPECT_EQ(sun->aSlot[0].bVisible, 0);
}

TEST_F(Optics, FacingAwayDimsTo034AndShrinksTo067) {
  OpticalEffectParmBlock b = Block(5, {0.1f, 0.1f, -0.5f}, 0, kOpticsPlaceWorld);
  b.uFacing = kOpticsFacingDirection;
  b.fFadeRate = 1.0f;
  b.afSize[0] = 20, b.afSize[1] = 10;
  b.afColor[3] = 1.0f;
  b.vDir = {0, 0, -1};  // away from the camera's z
  OpticalEffect_T* e = OpticsAddEffect(&b);
  e->aSlot[0].bVisible = 1;
  OpticsDrawEffects(0, 0);
  auto it = Items(5);
  ASSERT_EQ(it.size(), 1u);
  EXPECT_NEAR(it[0].afColor[3], 0.34f, 1e-6f);
  EXPECT_NEAR(it[0].fWidth, 20 * 0.67f, 1e-5f);
  EXPECT_NEAR(it[0].fHeight, 10 * 0.67f, 1e-5f);
  EXPECT_EQ(it[0].uWorld, 1u);
  e->vDir = {0, 0, 1};
  OpticsDrawEffects(0, 0);
  it = Items(5);
  EXPECT_NEAR(it[0].afColor[3], 1.0f, 1e-6f);
  EXPECT_NEAR(it[0].fWidth, 20.0f, 1e-5f);
  // A zero size X draws a zero-width quad, never a division by zero.
  e->pFirst->afSize[0] = 0;
  OpticsDrawEffects(0, 0);
  EXPECT_FALSE(std::isnan(Items(5)[0].fHeight));
}

TEST_F(Optics, FlaresLieOnTheLineThroughTheCentreAndSpritesHalveInHalfScreens) {
  OpticalEffectParmBlock b = Block(0, {0.4f, 0.2f, -0.5f});
  b.fFadeRate = 1.0f;
  OpticalEffect_T* e = OpticsAddEffect(&b);
  OpticsSecondaryParmBlock centre = OPTICS_PARM_SECONDARY_FLARES[9];
  centre.fAxisPos = 1.0f;
  OpticsAddSecondary(e, &centre);
  OpticsAddSecondary(e, &OPTICS_PARM_SECONDARY_FLARES[9]);  // -0.48
  e->aSlot[0].bVisible = 1;
  OpticsDrawEffects(0, 0);
  const auto halo = Items(4);
  ASSERT_EQ(halo.size(), 2u);
  EXPECT_NEAR(halo[0].vPos.vx, 0.0f, 1e-6f);
  EXPECT_NEAR(halo[0].vPos.vy, 0.0f, 1e-6f);
  EXPECT_NEAR(halo[1].vPos.vx, 0.4f * 1.48f, 1e-6f);
  EXPECT_NEAR(halo[1].vPos.vy, 0.2f * 1.48f, 1e-6f);
  EXPECT_EQ(halo[1].uWorld, 0u);
}

TEST_F(Optics, ScreenSpriteWidthsThroughTheBackEnd) {
  // With the texture loaded from the sample disc, a full-screen and a
  // half-screen draw of one sprite: the half-screen quad is half as wide.
  PlatDvdSetRoot(TestDiscRoot());
  ASSERT_EQ(TestFilesUp(8), 0u);
  ASSERT_EQ(ResInit(8), 0u);
  ResManInit();
  ResManOpenResource(3);
  OpticsShutdown();
  OpticsInit(3);
  OpticalEffectParmBlock b = Block(3, {0.0f, 0.0f, -0.5f});
  b.fFadeRate = 1.0f, b.afSize[0] = b.afSize[1] = 40;
  OpticalEffect_T* e = OpticsAddEffect(&b);
  ASSERT_NE(LLOpticsGetTexLib(3), nullptr);
  ASSERT_GT(LLOpticsGetTexLib(3)->nTextures, 0);
  VptManagerSetAspectRatio(4.0f / 3.0f);
  f32 width[2] = {};
  for (int half = 0; half < 2; ++half) {
    const s32 type = half ? 2 : 0;
    e->aSlot[type].bVisible = 1;
    Rec().recordDraws = true;
    Rec().draws.clear();
    OpticsDrawEffects(0, type);
    ASSERT_EQ(Rec().draws.size(), 1u);
    const auto& v = Rec().draws[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    width[half] = std::fabs(v[2].win[0] - v[0].win[0]);
    Rec().recordDraws = false;
  }
  EXPECT_GT(width[0], 0.0f);
  EXPECT_NEAR(width[1], width[0] * 0.5f, 0.01f);
  OpticsShutdown();
  EXPECT_EQ(ResIsLoaded(ResManGetResource(3), kOpticsFirstResource + 3), 0u);
  ResManCloseResource(3);
  ResManInit();  // forget the closed handle
  ResShutdown();
  FileShutdown();
}

TEST_F(Optics, TheMirrorShowsCarLightsOnlyAndTheListStopsAt200) {
  OpticalEffectParmBlock car = Block(5, {0, 0, -0.5f}, 0, kOpticsPlaceWorld);
  car.uClass = OPTICS_CLASS_CAR_MIRROR, car.fFadeRate = 1.0f;
  OpticalEffectParmBlock small = car;
  small.uClass = OPTICS_CLASS_CAR;
  OpticsAddEffect(&OPTICS_PARM_EFFECT_SUN);
  OpticsAddEffect(&small);
  OpticalEffect_T* shown = OpticsAddEffect(&car);
  shown->aSlot[1].bVisible = 1;
  OpticsDrawEffects_RearView(1, 1);
  EXPECT_TRUE(Items(0).empty());
  EXPECT_EQ(Items(5).size(), 1u);
  OpticsDrawEffects(1, 1);  // the ordinary draw never draws the mirror
  // 197 more glows and one with 16 glow flares: 215 items for a list of 200.
  for (u32 i = 0; i < 196; ++i) OpticsAddEffect(&car);
  OpticalEffect_T* last = OpticsAddEffect(&car);
  OpticsSecondaryParmBlock glow = OPTICS_PARM_SECONDARY_FLARES[0];
  glow.uType = 5;
  for (u32 i = 0; i < 16; ++i) OpticsAddSecondary(last, &glow);
  for (u32 i = 0; i < OpticsGetNumEffects(); ++i) pOpticalEffectList[i]->aSlot[0].bVisible = 1;
  OpticsDrawEffects(0, 0);
  EXPECT_EQ(Items(5).size(), 200u);
  EXPECT_EQ(LLOpticsGetDroppedItems(), 15u);
}

TEST_F(Optics, FlickerDrawsThePresentationStreamNeverTheRaceStream) {
  InitRand(1234);
  const f32 first = PosRandF();
  InitRand(1234);
  OpticalEffect_T* e = OpticsAddEffect(&OPTICS_PARM_EFFECT_LIGHT);
  e->vPos = {0, 0, -0.5f};
  for (int i = 0; i < 8; ++i) OpticsDrawEffects(0, 0);
  EXPECT_NE(e->pFirst->afColor[3], 1.0f);  // flickered
  EXPECT_LE(std::fabs(e->pFirst->afColor[3] - 1.0f), 0.033f);
  EXPECT_EQ(PosRandF(), first);
  DeInitRand();
}

}  // namespace
