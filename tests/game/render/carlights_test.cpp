// The pace car's light bar, the production cars' head and brake lights and
// the crowd's camera flashes, over the optics pools.
#include <algorithm>
#include <vector>

#include "car_fixture.h"
#include "game/render/cameraflash.h"
#include "game/render/carlights.h"
#include "game/render/optics.h"
#include "game/render/pacelights.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "game/world/carphys.h"
#include "game/world/ptrack.h"

namespace {

class LightsTest : public CarRenderTest {
 protected:
  void SetUp() override {
    CarRenderTest::SetUp();
    OpticsInit(3);
    for (s32 i = 0; i < CAR_MAX; ++i) {
      m_setup[i] = {};
      m_setup[i].uCarModel = 12;
      m_phys2[i] = {};
      m_input[i] = {};
      m_cars[i].pSetup = &m_setup[i];
      m_cars[i].pPhysics = &m_phys2[i];
      m_cars[i].pInput = &m_input[i];
      m_cars[i].render.uFlags = CAROBJ_VISIBLE;
    }
    gameData.uTime = 0;
  }
  void TearDown() override {
    CarLightsC::Destroy();
    CarLightsC::SetCameraTypeQuery(nullptr);
    PaceLightsShutdown();
    CameraFlashShutdown();
    OpticsShutdown();
    PTrack_pHdr = nullptr;
    CarRenderTest::TearDown();
  }
  void Racers(s32 n) { _gmData.numRacers = s8(n); }
  CarSetup_t m_setup[CAR_MAX];
  CarPhysics_t m_phys2[CAR_MAX];
  CarInput_t m_input[CAR_MAX];
};

std::vector<u8> PaceOn() {
  std::vector<u8> on;
  for (u32 i = 0; i < kPaceCarNumLights; ++i) on.push_back(PaceLightsGetEffect(i)->bOn);
  return on;
}

TEST_F(LightsTest, PaceCarBarFlashesInItsPhasesFromTheFirstUpdate) {
  PaceLightsInit();
  Car_t& pace = m_cars[43];
  m_phys[43].mOrientation.m[3] = 100.0f, m_phys[43].mOrientation.m[7] = 200.0f, m_phys[43].mOrientation.m[11] = 5.0f;
  PaceCarInitLights(&pace);
  EXPECT_EQ(PaceOn(), std::vector<u8>(9, 0));
  EXPECT_EQ(OpticsGetNumInUse(), kPaceCarNumLights);
  // Placed on the car: the left head light 2.26 ft left, 8.37 ft ahead, 2.44 ft up.
  const OpticalEffect_T* head = PaceLightsGetEffect(0);
  EXPECT_NEAR(head->vPos.vx, 97.738583f, 1e-4f);
  EXPECT_NEAR(head->vPos.vy, 208.372081f, 1e-3f);
  EXPECT_NEAR(head->vPos.vz, 7.4405186f, 1e-4f);
  EXPECT_FLOAT_EQ(head->vDir.vz, 1.0f);
  PaceCarTurnOnLights();
  EXPECT_EQ(PaceOn(), (std::vector<u8>{1, 1, 1, 1, 1, 0, 1, 0, 1}));
  // Times after the first update (ms): the bar's phases last 0.25, 0.3, 0.2
  // and 0.3 s, the head lights' 0.5 s each; lights 2, 3 and 6 stay lit.
  const u32 t0 = 100000;
  struct Step {
    u32 ms;
    std::vector<u8> on;
  } const steps[] = {
      {0, {0, 0, 1, 1, 0, 1, 1, 1, 0}},    {295, {0, 0, 1, 1, 0, 1, 1, 1, 0}}, {305, {0, 0, 1, 1, 1, 0, 1, 0, 1}},
      {495, {0, 0, 1, 1, 1, 0, 1, 0, 1}},  {510, {1, 1, 1, 1, 0, 1, 1, 1, 0}}, {800, {1, 1, 1, 1, 0, 1, 1, 1, 0}},
      {815, {1, 1, 1, 1, 1, 0, 1, 0, 1}},  {1005, {1, 1, 1, 1, 1, 0, 1, 0, 1}}, {1015, {0, 0, 1, 1, 1, 0, 1, 0, 1}},
      {1070, {0, 0, 1, 1, 0, 1, 1, 1, 0}},
  };
  for (const Step& s : steps) {
    gameData.uTime = t0 + s.ms;
    PaceCarUpdateLights();
    PaceCarUpdateLights();  // a second viewport changes nothing
    EXPECT_EQ(PaceOn(), s.on) << s.ms;
  }
  // Off: every light dark, and updates keep them so.
  PaceCarTurnOffLights();
  gameData.uTime = t0 + 5000;
  PaceCarUpdateLights();
  EXPECT_EQ(PaceOn(), std::vector<u8>(9, 0));
  EXPECT_EQ(PaceLightsAreOn(), 0);
}

TEST_F(LightsTest, PaceLightsWithoutEffectsOrCarDoNothing) {
  // Before the pace car is known an update moves and switches nothing.
  PaceLightsInit();
  gameData.uTime = 100000;
  PaceCarUpdateLights();
  EXPECT_EQ(PaceOn(), std::vector<u8>(9, 1));
  // After the victory lane takes the effects away, the race frame's update
  // and the turn-off skip them.
  PaceCarInitLights(&m_cars[43]);
  PaceCarTurnOnLights();
  PaceLightsUnloadOptics();
  EXPECT_EQ(OpticsGetNumInUse(), 0u);
  for (u32 i = 0; i < kPaceCarNumLights; ++i) EXPECT_EQ(PaceLightsGetEffect(i), nullptr);
  PaceCarUpdateLights();
  PaceCarTurnOffLights();
  PaceCarTurnOnLights();
  PaceCarUpdateLights();
}

TEST_F(LightsTest, BrakeLightCountsByModel) {
  const std::pair<s32, u32> cases[] = {{8, 0},  {9, 2},  {10, 5}, {11, 5}, {12, 7}, {13, 5},
                                       {14, 5}, {15, 2}, {16, 5}, {17, 0}, {3, 0},  {-1, 0}};
  for (const auto& [model, n] : cases) EXPECT_EQ(CarLightsC::GetNumBrakeLightsForCarModel(model), n) << model;
}

TEST_F(LightsTest, DayBrakeLightsFollowTheBrakeAboveOneHundredth) {
  Racers(2);
  m_cars[0].cPlayerIndex = 0;  // the player's brake is the control input's
  CarLightsC::CreateFor(12, false);
  CarLightsC& l = *CarLightsC::s_pInstance;
  EXPECT_EQ(l.GetNumBrakeLights(), 7u);
  EXPECT_EQ(l.GetSmallIndex(), 4u);
  EXPECT_EQ(OpticsGetNumInUse(), 14u);  // no head lights by day
  for (u32 c = 0; c < 2; ++c) {
    EXPECT_EQ(l.GetSet(c)->apEffects[0], nullptr);
    EXPECT_EQ(l.GetSet(c)->apEffects[1], nullptr);
  }
  const std::pair<f32, u8> cases[] = {{0.0f, 0}, {0.01f, 0}, {0.0101f, 1}, {1.0f, 1}};
  for (const auto& [brake, on] : cases) {
    m_input[0].fBrake = brake;
    m_phys2[0].fBrake = 0.0f;  // a player's physics value is not read
    m_phys2[1].fBrake = brake;
    m_input[1].fBrake = 0.0f;  // nor a computer car's input
    l.Update();
    for (u32 c = 0; c < 2; ++c)
      for (u32 i = 0; i < 7; ++i) EXPECT_EQ(l.GetSet(c)->apEffects[2 + i]->bOn, on) << brake << " car " << c;
  }
  // A hidden car shows none.
  m_cars[1].render.uFlags = 0;
  l.Update();
  for (u32 i = 0; i < 7; ++i) EXPECT_EQ(l.GetSet(1)->apEffects[2 + i]->bOn, 0);
}

TEST_F(LightsTest, NightLightsGlowAndGrowWhileBraking) {
  Racers(2);
  m_cars[0].cPlayerIndex = 0;
  for (s32 c = 0; c < 2; ++c) m_setup[c].uCarModel = 10;
  m_phys[1].mOrientation.m[3] = 50.0f;
  static s32 cameraType = 0;
  CarLightsC::SetCameraTypeQuery([](s32) { return cameraType; });
  CarLightsC::CreateFor(10, true);
  CarLightsC& l = *CarLightsC::s_pInstance;
  EXPECT_EQ(OpticsGetNumInUse(), 14u);  // two head and five brake lights a car
  EXPECT_EQ(l.GetSmallIndex(), 2u);
  // Placed by the car's own model: model 10's right head light and its
  // centre high brake light.
  cameraType = 0;
  l.Update();
  EXPECT_FLOAT_EQ(l.GetSet(1)->apEffects[1]->vPos.vx, 52.25f);
  EXPECT_FLOAT_EQ(l.GetSet(1)->apEffects[4]->vPos.vy, -7.0f);
  struct Case {
    f32 brake;
    f32 red, large, small;
  } const cases[] = {{0.0f, 0.7f, 10, 2}, {0.5f, 1.0f, 18, 4}};
  for (const Case& k : cases) {
    m_input[0].fBrake = m_phys2[1].fBrake = k.brake;
    l.Update();
    for (u32 c = 0; c < 2; ++c)
      for (u32 i = 0; i < 5; ++i) {
        const OpticalEffect_T* e = l.GetSet(c)->apEffects[2 + i];
        EXPECT_EQ(e->bOn, 1);
        EXPECT_FLOAT_EQ(e->pFirst->afColor[0], k.red);
        EXPECT_FLOAT_EQ(e->pFirst->afSize[0], i < 2 ? k.large : k.small) << i;
        EXPECT_FLOAT_EQ(e->pFirst->afSize[1], i < 2 ? 10.0f : 5.0f) << i;  // Y keeps the template's
      }
  }
  // The player's head lights go while the player looks from camera type 3;
  // a computer car's stay.
  for (const s32 type : {3, 2, 4, 3, 0}) {
    cameraType = type;
    l.Update();
    EXPECT_EQ(l.GetSet(0)->apEffects[0]->bOn, type == 3 ? 0 : 1) << type;
    EXPECT_EQ(l.GetSet(0)->apEffects[1]->bOn, type == 3 ? 0 : 1) << type;
    EXPECT_EQ(l.GetSet(1)->apEffects[0]->bOn, 1) << type;
  }
  // A car whose own model has no row reads none and shows nothing.
  m_setup[1].uCarModel = 3;
  l.Update();
  for (const OpticalEffect_T* e : l.GetSet(1)->apEffects)
    if (e) {
      EXPECT_EQ(e->bOn, 0);
    }
}

TEST_F(LightsTest, ModelsOutsideTheProductionRangeGetNoBrakeLights) {
  Racers(3);
  CarLightsC::CreateFor(3, true);
  EXPECT_EQ(CarLightsC::s_pInstance->GetNumBrakeLights(), 0u);
  EXPECT_EQ(OpticsGetNumInUse(), 6u);  // head lights only
  for (u32 c = 0; c < 3; ++c)
    for (u32 i = 2; i < 9; ++i) EXPECT_EQ(CarLightsC::s_pInstance->GetSet(c)->apEffects[i], nullptr);
  CarLightsC::Destroy();
  EXPECT_EQ(OpticsGetNumInUse(), 0u);
}

TEST_F(LightsTest, AFullNightFieldKeepsToThePoolPlayersFirst) {
  // 43 cars of nine lights each against the 200-effect pool, 50 of which
  // the sun, the pace car and the flashes keep: 16 cars are lit, the player
  // (car 40) first, then cars 0-14.
  Racers(43);
  m_cars[40].cPlayerIndex = 0;
  CarLightsC::CreateFor(12, true);
  const CarLightsC& l = *CarLightsC::s_pInstance;
  EXPECT_EQ(CarLightsReservedEffects(), 50u);
  EXPECT_EQ(l.GetNumDarkCars(), 27u);
  EXPECT_EQ(OpticsGetNumInUse(), 16u * 9u);
  for (u32 c = 0; c < 43; ++c) {
    const bool lit = c < 15 || c == 40;
    EXPECT_EQ(l.GetSet(c)->apEffects[0] != nullptr, lit) << c;
    EXPECT_EQ(l.GetSet(c)->apEffects[8] != nullptr, lit) << c;
  }
}

// ---- crowd camera flashes -------------------------------------------------------------------------

class FlashTest : public LightsTest {
 protected:
  void SetUp() override {
    LightsTest::SetUp();
    PtkCrowdQuad_t q;
    q.corner[0] = {0, 0, 0}, q.corner[1] = {100, 0, 0}, q.corner[2] = {0, 60, 30}, q.corner[3] = {100, 60, 30};
    m_track.crowd.push_back(q);
    m_track.numCrowd = 1;
    PTrack_pHdr = &m_track;
    CameraFlashInit();
    CameraFlashSeed(1234);
  }
  ptrack_t m_track;
};

TEST_F(FlashTest, GreenFlagBurstRampsHoldsAndFades) {
  EXPECT_EQ(OpticsGetNumInUse(), kCameraFlashCount);
  const u32 t0 = 200000;
  gameData.uTime = t0;
  CameraFlashTakePictures();
  u32 reached = 0;
  s32 shortest = 1000, longest = 0;
  // 60 frames a second for 31 s after the event.
  for (u32 f = 0; f <= 31 * 60; ++f) {
    const u32 now = t0 + f * 50 / 3;
    CameraFlashStep(now, 1);
    ASSERT_LE(CameraFlashGetNumActive(), CameraFlashGetFrequency());
    if (!reached && CameraFlashGetFrequency() == 40) reached = now - t0;
    const u32 since = now - t0;
    if (since > 6500 && since < 25000) {
      ASSERT_EQ(CameraFlashGetFrequency(), 40) << since;
    }
    for (u32 i = 0; i < kCameraFlashCount; ++i) {
      const CameraFlashLight_t* l = CameraFlashGetLight(i);
      if (!l->bActive) continue;
      shortest = std::min(shortest, l->iDuration);
      longest = std::max(longest, l->iDuration);
      // Lit somewhere on the crowd area.
      EXPECT_GE(l->pEffect->vPos.vx, 0.0f);
      EXPECT_LE(l->pEffect->vPos.vx, 100.0f);
      EXPECT_GE(l->pEffect->vPos.vy, 0.0f);
      EXPECT_LE(l->pEffect->vPos.vy, 60.0f);
      EXPECT_NEAR(l->pEffect->vPos.vz, l->pEffect->vPos.vy * 0.5f, 1e-3f);
    }
    if (since == 28000) {
      EXPECT_EQ(CameraFlashGetFrequency(), 37);
    }
  }
  // One step each 150 ms (a frame later): about six seconds to forty.
  EXPECT_GT(reached, 5850u);
  EXPECT_LT(reached, 6600u);
  // Each flash lasts 33 to 165 ms.
  EXPECT_GE(shortest, 33);
  EXPECT_LE(longest, 165);
  EXPECT_LT(shortest, 45);
  EXPECT_GT(longest, 150);
  // One fewer a second after the 25 s hold.
  EXPECT_EQ(CameraFlashGetFrequency(), 34);
  CameraFlashReset();
  EXPECT_EQ(CameraFlashGetFrequency(), 1);
  EXPECT_EQ(CameraFlashGetNumActive(), 0);
  for (u32 i = 0; i < kCameraFlashCount; ++i) EXPECT_EQ(CameraFlashGetLight(i)->pEffect->bOn, 0);
}

TEST_F(FlashTest, OnlyNightTracksWithCrowdsFlashAndTheRaceStreamIsUntouched) {
  InitRand(77);
  const f32 first = PosRandF();
  InitRand(77);
  gameData.uTime = 300000;
  CameraFlashTakePictures();
  // A day track, then a night track without crowd areas: nothing lights.
  for (u32 f = 0; f < 100; ++f) CameraFlashStep(300000 + f * 17, 0);
  EXPECT_EQ(CameraFlashGetNumActive(), 0);
  m_track.crowd.clear();
  for (u32 f = 0; f < 100; ++f) CameraFlashStep(301700 + f * 17, 1);
  EXPECT_EQ(CameraFlashGetNumActive(), 0);
  // With a crowd the flashes light, drawing only their own stream.
  PtkCrowdQuad_t q{};
  q.corner[1] = {10, 0, 0}, q.corner[2] = {10, 10, 0}, q.corner[3] = {0, 10, 0};
  m_track.crowd.push_back(q);
  for (u32 f = 0; f < 100; ++f) CameraFlashStep(303400 + f * 17, 1);
  EXPECT_GT(CameraFlashGetNumActive(), 0);
  EXPECT_EQ(PosRandF(), first);
  DeInitRand();
}

TEST_F(FlashTest, CrowdPointTakesTheEdgeLeastAlignedWithTheFirst) {
  struct Case {
    Vec3_t c[4];
    f32 u, v;
    Vec3_t want;
  } const cases[] = {
      // e1 along x; e3 (up the stand) is least aligned with it.
      {{{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 5, 2}}, 0.5f, 0.5f, {5, 2.5f, 1}},
      // The same area with its last two corners swapped.
      {{{0, 0, 0}, {10, 0, 0}, {0, 5, 2}, {10, 5, 0}}, 0.5f, 0.5f, {5, 2.5f, 1}},
      // Equal dot products take the last corner's edge.
      {{{1, 1, 1}, {1, 5, 1}, {3, 1, 1}, {-3, 1, 0}}, 1.0f, 1.0f, {-3, 5, 0}},
  };
  for (const Case& k : cases) {
    const Vec3_t p = CameraFlashCrowdPoint(k.c, k.u, k.v);
    EXPECT_FLOAT_EQ(p.vx, k.want.vx);
    EXPECT_FLOAT_EQ(p.vy, k.want.vy);
    EXPECT_FLOAT_EQ(p.vz, k.want.vz);
  }
}

}  // namespace
