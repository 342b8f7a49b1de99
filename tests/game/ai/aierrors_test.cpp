// Driver errors: the ratings lottery, the per-lap quota, arming in lap
// order, the firing conditions, steering noise and the tire a loss of
// control hurts.
#include <cmath>
#include <string>

#include "Source/Common/Camera/camera.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/object/object.h"
#include "Source/Common/viewport/viewport.h"
#include "ai_fixture.h"
#include "game/ai/aierrors.h"
#include "game/camera/camdirector.h"
#include "game/camera/camgame.h"
#include "game/camera/vptmanager.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"

namespace {

class AIErrors : public AICoreTest {
 protected:
  void SetUp() override {
    AICoreTest::SetUp();
    InitRand(7);
    for (s32 i = 0; i < CAR_MAX; ++i) AICarGetDataByIndex(i)->fDrvSpeed = AICarGetDataByIndex(i)->fDrvControl = 0.5f;
  }
  void TearDown() override {
    AIErrorDestructor();
    DeInitRand();
    AICoreTest::TearDown();
  }
  // Three errors for car 4 on laps 5, 3 and 4 (window 0.2..0.4, 2 s).
  void ThreeErrors() {
    AIErrorInitLottery();
    AIErrorProfile_t row{0.2f, 0.4f, 100.0f, 2.0f, 5.0f};
    AIErrorKindPlan_t kinds[AIERROR_NUM_KINDS] = {{3, 5.0f, 0.0f, &row, 1}, {0, 1.0f, 0.0f, nullptr, 0}};
    AIErrorPlan(kinds, 10);
    ASSERT_EQ(_AIE_uNumErrors, 3u);
    const s32 laps[3] = {5, 3, 4};
    for (s32 i = 0; i < 3; ++i) {
      _AIE_aErrors[i].driver = 4;
      _AIE_aErrors[i].lap = laps[i];
    }
    for (AIErrorStatus_t& s : _AIE_aStatus) s = AIErrorStatus_t{0, nullptr};
    _AIE_aStatus[4].next = &_AIE_aErrors[1];
  }
  void Racing(s32 i, f32 aiLap) {
    RMOSetCarAILap(i, aiLap);
    RMOSetCarState(i, AI_STATE_RACE);
    cars[i].ai.pCurLine->loc.line.type = 1;
  }
};

TEST_F(AIErrors, TicketsFollowBothRatingsAndAreNeverNegative) {
  struct Case {
    f32 speed, control;
    u32 tickets;
  } cases[] = {{1.0f, 1.0f, 0}, {0.0f, 0.0f, 200}, {0.5f, 0.5f, 100}, {0.9f, 0.7f, 40}, {2.0f, 3.0f, 0},
               {0.99f, 0.5f, 51}};
  for (const Case& c : cases) EXPECT_EQ(AIErrorTickets(c.speed, c.control), c.tickets) << c.speed << " " << c.control;
  AICarGetDataByIndex(2)->fDrvSpeed = AICarGetDataByIndex(2)->fDrvControl = 1.0f;
  AIErrorInitLottery();
  EXPECT_EQ(_AIE_aNumLotteryTickets[2], 0u);
  EXPECT_EQ(_AIE_aNumLotteryTickets[43], 0u);
  EXPECT_EQ(_AIE_uTotalNumTickets, 42u * 100u);
}

TEST_F(AIErrors, PlanningRespectsLapsQuotaAndShortRaces) {
  AICarGetDataByIndex(2)->fDrvSpeed = AICarGetDataByIndex(2)->fDrvControl = 1.0f;
  AIErrorInitLottery();
  AIErrorProfile_t rows[2] = {{0.1f, 0.2f, 50.0f, 1.0f, 3.0f}, {0.6f, 0.8f, 50.0f, 2.0f, 4.0f}};
  // A quota of one a lap over 5 laps: at most 4 of the 40 errors keep a lap.
  AIErrorKindPlan_t kinds[AIERROR_NUM_KINDS] = {{40, 1.0f, 0.0f, rows, 2}, {0, 1.0f, 0.0f, nullptr, 0}};
  AIErrorPlan(kinds, 5);
  ASSERT_EQ(_AIE_uNumErrors, 40u);
  s32 onLap[6] = {};
  for (u32 i = 0; i < 40; ++i) {
    const AIError_t& e = _AIE_aErrors[i];
    ASSERT_TRUE(e.lap == 0 || (e.lap >= 2 && e.lap <= 5)) << e.lap;
    ++onLap[e.lap];
    EXPECT_NE(e.driver, 2u);
    EXPECT_TRUE(e.windowStart == 0.1f || e.windowStart == 0.6f);
  }
  for (s32 l = 2; l <= 5; ++l) EXPECT_LE(onLap[l], 1);
  // One lap: nothing planned and no empty draw.
  AIErrorPlan(kinds, 1);
  EXPECT_EQ(_AIE_uNumErrors, 0u);
}

TEST_F(AIErrors, ErrorsFireInLapOrderEachOnce) {
  ThreeErrors();
  s32 fired = 0;
  s32 lastLap = 0;
  for (s32 step = 0; step < 1000; ++step) {
    const f32 lap = 2.0f + f32(step) * 0.005f;
    gameData.uTime = u32(step) * 100;
    Racing(4, lap);
    const u8 before = AIErrorIsActive(&cars[4]);
    AIErrorUpdate();
    if (!before && AIErrorIsActive(&cars[4])) {
      ++fired;
      EXPECT_GT(s32(lap), lastLap);
      lastLap = s32(lap);
      EXPECT_EQ(r->phys[4].uTractionLoss, 6);
    }
  }
  EXPECT_EQ(fired, 3);
  EXPECT_EQ(AIErrorIsActive(&cars[4]), 0);
  EXPECT_EQ(r->phys[4].uTractionLoss, 0);
}

TEST_F(AIErrors, NoErrorOffTheFastLineOrUnderYellowAndTheNextIsArmed) {
  ThreeErrors();
  Racing(4, 3.3f);
  cars[4].ai.pCurLine->loc.line.type = 0;
  AIErrorUpdate();
  EXPECT_EQ(AIErrorIsActive(&cars[4]), 0);
  EXPECT_EQ(_AIE_aStatus[4].next, &_AIE_aErrors[2]);
  Racing(4, 4.3f);
  _rsRaceState.flag = 1;
  AIErrorUpdate();
  EXPECT_EQ(_AIE_aStatus[4].next, &_AIE_aErrors[0]);
  _rsRaceState.flag = 0;
  Racing(4, 5.3f);
  AIErrorUpdate();
  EXPECT_EQ(AIErrorIsActive(&cars[4]), 1);
  // Steering noise stays within the error's strength and the wheel's range.
  r->phys[4].fSteering = 0.98f;
  for (s32 i = 0; i < 20; ++i) {
    const f32 before = r->phys[4].fSteering;
    AIErrorUpdateSteering();
    EXPECT_LE(r->phys[4].fSteering, 1.0f);
    EXPECT_LE(std::fabs(r->phys[4].fSteering - before), 0.5f + 1e-6f);
  }
  AIErrorReset(&cars[4]);
  EXPECT_EQ(AIErrorIsActive(&cars[4]), 0);
  EXPECT_EQ(r->phys[4].uTractionLoss, 0);
}

TEST_F(AIErrors, ALossOfControlHurtsATireOnlyForLessDurableDrivers) {
  for (f32 durability : {1.0f, 0.0f}) {
    ThreeErrors();
    for (s32 i = 0; i < 3; ++i) _AIE_aErrors[i].type = AIERROR_LOSSOFCONTROL;
    AICarGetDataByIndex(4)->fDrvDurability = durability;
    r->damage[4].uTireFlags = 0;
    PtkTrackSectionInfo_t info{2, 2, 0.0f};
    RMOSetCarTrackSectionInfo(4, &info);
    Racing(4, 3.3f);
    AIErrorUpdate();
    ASSERT_EQ(AIErrorIsActive(&cars[4]), 1);
    EXPECT_EQ(r->phys[4].uTractionLoss, 8);
    EXPECT_EQ(r->damage[4].uTireFlags, durability == 1.0f ? 0 : 4);
  }
}

// The main game camera of layout 0 for the scope, as a demo race has it.
struct MainCamera {
  MainCamera() {
    EXPECT_EQ(MatInit(3), 0u);
    EXPECT_EQ(DSInit(), 0u);
    EXPECT_EQ(ObjInit(4), 0u);
    const VptInitBlock_t block = {8, 12, 80, 0, 8, nullptr};
    EXPECT_EQ(VptInit(&block), 0u);
    EXPECT_EQ(CamInit(4, 3, CamType_CameraList, 0), 0u);
    VptManagerSetAspectRatio(4.0f / 3.0f);
    VptManagerInit();
    CamRandInit(1234);
    v = VptManagerInitViewport(0);
    if (v) {
      VptManagerAddViewport(v, 0);
      CamGameStart(v, 0);
    }
  }
  ~MainCamera() {
    CamGameShutdown(0);
    if (v) {
      VptManagerRemoveViewport(v);
      VptClose(v);
    }
    VptManagerShutdown();
    CamRandShutdown();
    CamShutdown();
    VptShutdown();
    ObjShutdown();
    DSShutdown();
    MatShutdown();
  }
  VptViewportHdr_t* v = nullptr;
};

TEST_F(AIErrors, ADemoRacesCameraJumpsToALossOfControlAtMostEverySixSeconds) {
  MainCamera camera;
  ASSERT_NE(CamGameGetCamera(0), nullptr);
  _rsRaceState.raceType = RS_RACETYPE_DEMO;
  AIErrorInitLottery();
  AIErrorProfile_t row{0.2f, 0.4f, 100.0f, 1.0f, 5.0f};
  AIErrorKindPlan_t kinds[AIERROR_NUM_KINDS] = {{1, 5.0f, 0.0f, &row, 1}, {5, 5.0f, 0.0f, &row, 1}};
  AIErrorPlan(kinds, 10);
  ASSERT_EQ(_AIE_uNumErrors, 6u);
  // Fired in this order, each at its game time; the camera jumps when more
  // than 6 s have passed since its last jump and it is not on the car yet.
  struct Case {
    u32 driver, lap;
    f32 time;
    s32 kind;
    int jumps;  // so far
  } cases[] = {
      {4, 3, 10.0f, AIERROR_LOSSOFCONTROL, 1},  // the first
      {5, 3, 13.0f, AIERROR_LOSSOFCONTROL, 1},  // 3 s later
      {6, 4, 16.0f, AIERROR_LOSSOFCONTROL, 1},  // 6 s later: not more than 6
      {4, 5, 20.0f, AIERROR_LOSSOFCONTROL, 1},  // the camera is on car 4 already
      {5, 5, 20.5f, AIERROR_LOSSOFCONTROL, 2},  // 10.5 s later
      {7, 6, 40.0f, AIERROR_BOBBLE, 2},         // a bobble never pulls it
  };
  for (u32 i = 0; i < 6; ++i) {
    AIError_t& e = _AIE_aErrors[i];
    e.driver = cases[i].driver;
    e.lap = cases[i].lap;
    e.type = cases[i].kind;
  }
  for (u32 c = 0; c < 44; ++c) _AIE_aStatus[c] = AIErrorStatus_t{0, nullptr};
  for (u32 i : {0u, 1u, 2u, 5u}) _AIE_aStatus[cases[i].driver].next = &_AIE_aErrors[i];
  static int jumps = 0;
  jumps = 0;
  CamDemoSetCallTrace([](const char* call, const char*) {
    jumps += std::string(call) == "CamDemoDirectorForceTargets" ? 1 : 0;
  });
  for (u32 i = 0; i < 6; ++i) {
    const Case& c = cases[i];
    gameData.uTime = u32(c.time * 1000.0f);
    Racing(s32(c.driver), f32(c.lap) + 0.3f);
    AIErrorUpdate();
    ASSERT_EQ(AIErrorIsActive(&cars[c.driver]), 1) << i;
    EXPECT_EQ(jumps, c.jumps) << i;
    // Let the error run out before the next one.
    gameData.uTime += 2000;
    AIErrorUpdate();
    EXPECT_EQ(AIErrorIsActive(&cars[c.driver]), 0) << i;
  }
  CamDemoSetCallTrace(nullptr);
}

}  // namespace
