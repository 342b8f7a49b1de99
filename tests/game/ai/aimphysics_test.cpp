// Manoeuvres on the car physics: computer cars on the long sample oval,
// driven by the manoeuvre selection, the racing speed and the AI output
// through the real car update. A faster car gets by a slower one without
// touching it; a car stopped nose to tail behind another backs away.
#include <cmath>
#include <memory>
#include <string>

#include "../world/cardyn_harness.h"
#include "../world/world_fixture.h"
#include "game/ai/aicore.h"
#include "game/ai/aievents.h"
#include "game/ai/aimaneuver.h"
#include "game/race/racemon_local.h"
#include "game/time/gametime.h"

namespace {

class ManeuversOnPhysics : public WorldTest {
 protected:
  void TearDown() override {
    AISpeedsUnloadBlob();
    RMOTrafficShutdown();
    cars = nullptr;
    CarLeader = nullptr;
    DeInitRand();
    for (Car_t*& p : gPlayerCars) p = nullptr;
    PtkSetModel(nullptr);
    WorldTest::TearDown();
  }
  // n computer cars on fast line 0, `gap` feet apart, at `speed`.
  void Start(s32 n, f32 gap, f32 speed, f32 startFt = 1500.0f) {
    run = std::make_unique<cardyn::Run>();
    std::string error;
    ASSERT_TRUE(run->Start(1, n, 0, startFt, speed, &error, 1, gap)) << error;
    ASSERT_TRUE(AISpeedsLoadBlob(run->track.speeds.data(), u32(run->track.speeds.size())));
    RMOTrafficInit();
    AI_Globals = AIGlobals_t{};
    AI_Globals.fTargetInOutDeltaLimit = 2.0f;
    AI_Globals.fLaneFactor = 16.2f / PtkGetTrackLength() * 1.25f;
    AI_Globals.uNumFastLanes = u32(std::sqrt(f32(2 * PtkGetNumLines(1))));
    AI_Globals.fPassingModifier = 1.0f;
    AI_Globals.fBlockingModifier = 1.0f;
    gameData.uTime = 100000;
    num = n;
    for (s32 i = 0; i < n; ++i) {
      Car_t* car = &run->field.car[i];
      AICarData_t* d = AICarGetData(car);
      *d = AICarData_t{};
      AIManeuverDataInit(&d->CurManeuver);
      AIManeuverDataInit(&d->PrevManeuver);
      d->uLateralShiftClass = 1;
      d->fDrvAggression = 1.0f;
      d->fDrvSpeed = 1.0f;
      car->ai.iLineType = AI_LINE_NONE;
      // The sample data's reverse ratio is negative: reverse drives backwards.
      car->pSetup->fReverseRatio = -std::fabs(car->pSetup->fReverseRatio);
      RMOSetCarState(i, AI_STATE_RACE);
      RMOSetCarLastCautionLap(i, -1);
      RMOSetRacePosition(i, i);
    }
    AIOutputResetMaxThrottle();
    Facts();
  }
  // What the race monitor keeps up to date for the AI.
  void Facts() {
    Car_t* list[CAR_MAX + 1] = {};
    for (s32 i = 0; i < num; ++i) {
      Car_t* car = &run->field.car[i];
      // The collision pass keeps the boxes the race monitor's extents read.
      UpdateBoundingBox_Generic(car->pPhysObj, car->pBB);
      const Vec4_t p = car->pPhysObj->vPosition;
      AILineCalcNearestPoint(i, 0, 0, car->ai.pRefLine, &p);
      AILineCalcNearestPoint(i, AI_LINE_NONE, 0, car->ai.pCurLine, &p);
      RMOHalfRate(i);
      const f32 before = RMOGetLapPctComplete(i);
      const f32 lap = PtkGetLapPos(car->ai.pRefLine->loc.segment, car->ai.pRefLine->loc.t);
      if (before > 0.9f && lap < 0.1f) RMOSetLapNum(i, s16(RMOGetLapNum(i) + 1));
      RMOSetLapPctComplete(i, lap);
      RMOSetCarAILap(i, 5.0f + f32(RMOGetLapNum(i)) + lap);
      RMOSetCarTrackSpeed(i, car->pPhysics->fSpeed);
      list[i] = car;
    }
    for (s32 k = 0; k < num; k += 6) RMOTrafficUpdate(&list[k]);
  }
  // One tick; every tenth a decision update of the cars neither held nor
  // driven slow (on their own line at slowSpeed).
  void Tick(u32 held = 0, u32 slow = 0, f32 slowSpeed = 0.0f) {
    Facts();
    if (run->tick % 10 == 0) {
      Car_t* row[AIM_BUCKET_SIZE] = {};
      s32 k = 0;
      for (s32 i = 0; i < num && k < AIM_BUCKET_SIZE - 1; ++i)
        if (!((held | slow) & (1u << i))) row[k++] = &run->field.car[i];
      AIMBuckets_t buckets{};
      _AISRaceSelectManeuver(row, buckets);
      AICarExecuteManeuverMulti(buckets);
      for (s32 j = 0; j < k; ++j) {
        const s32 m = AICarGetData(row[j])->CurManeuver.eManeuver;
        if (m == AIM_DRIVE || m == AIM_PASS || m == AIM_MOVEASIDE || m == AIM_BLOCK) {
          AIManeuverUpdateSpeed(row[j]);
          AIMRacingSpeedSelection(row[j]);
        }
      }
    }
    for (s32 i = 0; i < num; ++i) {
      Car_t* car = &run->field.car[i];
      if (held & (1u << i)) {
        car->ai.fTargetSpeed = 0.0f;
        const Vec4_t& p = car->pPhysObj->vPosition;
        const Vec4_t& y = car->pPhysObj->vYAxis;
        AICarGetData(car)->vAimPoint = Vec4_t{p.vx + y.vx * 20.0f, p.vy + y.vy * 20.0f, p.vz, p.vw};
      } else if (slow & (1u << i)) {
        car->ai.fTargetSpeed = slowSpeed;
        AICarCalcAimPoint(car);
      } else if (!AICarGetData(car)->CurManeuver.bHoldAim) {
        AICarCalcAimPoint(car);
      }
      AIOutput(car);
    }
    UpdateCars(1);
    ++run->tick;
    gameData.uTime += 16;
  }
  // Feet from car a forward to car b along the lap, -half..half a lap.
  f32 Ahead(s32 a, s32 b) const {
    f32 d = RMOGetLapPctComplete(b) - RMOGetLapPctComplete(a);
    d -= std::floor(d + 0.5f);
    return d * PtkGetTrackLength();
  }
  bool Touching(s32 a, s32 b) const {
    const bool side = !(RMOGetCarInExtent(a) > RMOGetCarOutExtent(b) || RMOGetCarInExtent(b) > RMOGetCarOutExtent(a));
    return side && std::fabs(Ahead(a, b)) < AIM_CAR_LENGTH;
  }
  std::unique_ptr<cardyn::Run> run;
  s32 num = 0;
};

TEST_F(ManeuversOnPhysics, AFasterCarGetsByASlowerOneWithoutContact) {
  // Car 0 leads by 100 ft and is held to 85 % of its racing speed.
  Start(2, 100.0f, 120.0f);
  s32 passTicks = 0, touches = 0;
  f32 minAhead = 1e9f;
  const u32 limit = 60 * 90;
  while (run->tick < limit) {
    Tick();
    if (run->tick % 10 == 1) run->field.car[0].ai.fTargetSpeed *= 0.85f;
    if (AICarGetData(&run->field.car[1])->CurManeuver.eManeuver == AIM_PASS) ++passTicks;
    if (Touching(0, 1)) ++touches;
    minAhead = std::fmin(minAhead, Ahead(1, 0));
    if (Ahead(1, 0) < -60.0f) break;
  }
  EXPECT_GT(passTicks, 0);
  EXPECT_LT(Ahead(1, 0), -60.0f) << "the faster car is not by after " << run->tick / 60 << " s";
  EXPECT_EQ(touches, 0);
}

// A damaged car crawling round on the slow line in the middle of a
// three-lane track: the cars queued behind it go by within seconds, on a
// straight (where the slow line and the inside passing lane are one) as in
// a turn, without touching it.
TEST_F(ManeuversOnPhysics, ACarQueueGetsByASlowCarOnTheSlowLine) {
  constexpr s32 kCars = 5;
  constexpr f32 kSlow = 100.0f;  // ft/s, some 68 mph
  struct Case {
    const char* where;
    f32 startFt;
  } cases[] = {{"into turn 1", 1500.0f}, {"down the front straight", 11000.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Start(kCars, 40.0f, kSlow, c.startFt);
    Car_t* slow = &run->field.car[0];
    AILineSetCarOnLine(slow, 2, 0);
    Facts();
    for (s32 i = 1; i < kCars; ++i) ASSERT_GT(Ahead(i, 0), 0.0f);
    bool by[kCars] = {};
    s32 passTicks = 0, touches = 0;
    const u32 limit = 60 * 20;
    while (run->tick < limit) {
      Tick(0, 1u << 0, kSlow);
      bool all = true;
      for (s32 i = 1; i < kCars; ++i) {
        if (AICarGetData(&run->field.car[i])->CurManeuver.eManeuver == AIM_PASS) ++passTicks;
        if (Touching(0, i)) ++touches;
        by[i] = by[i] || Ahead(i, 0) < -AIM_CAR_LENGTH;
        all = all && by[i];
      }
      if (all) break;
    }
    EXPECT_GT(passTicks, 0);
    for (s32 i = 1; i < kCars; ++i)
      EXPECT_TRUE(by[i]) << "car " << i << " still " << Ahead(i, 0) << " ft behind the slow car after "
                         << run->tick / 60 << " s";
    EXPECT_EQ(touches, 0);
    AISpeedsUnloadBlob();
    RMOTrafficShutdown();
  }
}

TEST_F(ManeuversOnPhysics, ACarStoppedBehindAnotherBacksAway) {
  // Nose to tail at rest: car 1 a foot behind car 0, which stays put.
  Start(2, AIM_CAR_LENGTH + 1.0f, 0.0f);
  const f32 start = Ahead(1, 0);
  s32 recoverTicks = 0, touches = 0;
  f32 most = start;
  for (u32 t = 0; t < 60 * 8; ++t) {
    Tick(1u << 0);
    if (AICarGetData(&run->field.car[1])->CurManeuver.eManeuver == AIM_RECOVER) ++recoverTicks;
    if (Touching(0, 1)) ++touches;
    most = std::fmax(most, Ahead(1, 0));
  }
  EXPECT_GT(recoverTicks, 0);
  EXPECT_GT(most - start, 5.0f) << "backed away only " << most - start << " ft";
  EXPECT_EQ(touches, 0);
}

// A car closing on one stopped on its line: the obstacle list sees it, the
// avoid manoeuvre picks a gap beside it, and the car goes by without contact.
TEST_F(ManeuversOnPhysics, ACarClosingOnAStoppedOnePicksAGapAndGetsByClear) {
  Start(2, 500.0f, 110.0f);
  AIOBConstructor();
  AI_Globals.fInsideWallClearance = AI_Globals.fOutsideWallClearance = 1.0f;  // a lane from the wall
  for (s32 i = 0; i < 2; ++i) AICarGetData(&run->field.car[i])->iUpdateSlot = i;
  s32 avoidTicks = 0, touches = 0;
  f32 nearest = 1e9f;
  Facts();
  ASSERT_GT(Ahead(1, 0), 100.0f) << PtkGetTrackLength();
  while (run->tick < 60 * 40) {
    Tick(1u << 0);
    if (AICarGetData(&run->field.car[1])->CurManeuver.eManeuver == AIM_AVOID) ++avoidTicks;
    if (Touching(0, 1)) ++touches;
    nearest = std::fmin(nearest, std::fabs(Ahead(1, 0)));
    if (Ahead(1, 0) < -60.0f) break;
  }
  AIOBDestructor();
  EXPECT_GT(avoidTicks, 0);
  EXPECT_EQ(touches, 0);
  EXPECT_LT(Ahead(1, 0), -60.0f) << "not by after " << run->tick / 60 << " s; nearest " << nearest << " ft";
}

}  // namespace

namespace {

TEST_F(ManeuversOnPhysics, ASpunCarTurnsAroundAndRejoins) {
  Start(1, 30.0f, 0.0f);
  Car_t* car = &run->field.car[0];
  // Facing backwards at rest, on its lane.
  const Vec3_t at{car->pPhysObj->vPosition.vx, car->pPhysObj->vPosition.vy, car->pPhysObj->vPosition.vz};
  const Orient3_t back{0, 0, car->pPhysObj->oAngles.vz + (1 << 23)};
  PhysSetPositionAndOrientation(car->pPhysObj, &at, &back);
  CarPhysPutOnGroundAndSetPhysData(car, 0.0f);
  Facts();
  ASSERT_TRUE(AICarIsFacingWrongWay(car));
  s32 turnTicks = 0;
  u32 rejoined = 0;
  for (u32 t = 0; t < 60 * 60 && !rejoined; ++t) {
    Tick();
    if (AICarGetData(car)->CurManeuver.eManeuver == AIM_TURNAROUND) ++turnTicks;
    if (!AICarIsFacingWrongWay(car) && car->pPhysics->fSpeed > 60.0f) rejoined = run->tick;
  }
  EXPECT_GT(turnTicks, 0);
  EXPECT_GT(rejoined, 0u) << "still facing the wrong way or slow after a minute";
}

}  // namespace
