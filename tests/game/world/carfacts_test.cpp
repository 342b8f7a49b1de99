// The facts race control reads of a car, from hand-made car records: the
// record look-ups, motion and position of the body, the draft lock, the
// yellow-flag facts and the line facts, and the neutral answers for a car
// whose sub-records are missing.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/ai.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrackloc.h"

namespace {

// Checks the car fact getters against plain records in memory, with no race loaded. The fixture
// allocates one zeroed block of cars and sub-records, wires each car's pointers into it and points
// the global car array at the block. Each test then changes single fields behind a car and looks
// at what the getters return and write. Both globals the tests set point into the block, so
// tear-down clears them before freeing it.
struct Records {
  Car_t car[CAR_MAX];
  PhysObj_t body[CAR_MAX];
  CarPhysics_t phys[CAR_MAX];
  CarTire_t tires[CAR_MAX][4];
  CarDamage_t damage[CAR_MAX];
  CarInfo_t info[CAR_MAX];
  AILine_t ref[CAR_MAX];
  AILine_t cur[CAR_MAX];
};

class CarFacts : public ::testing::Test {
 protected:
  // Gives each car a healthy default state: engine at full health and turning, tires loaded, and
  // nose, velocity and line tangent all along +x. The yellow-flag test counts on that alignment to
  // get 1 for both dot products.
  void SetUp() override {
    // The braces zero every field, and the tests lean on it: remote flag, gear, tire flags, motion
    // model and view flag are not set below.
    r = new Records{};
    for (s32 i = 0; i < CAR_MAX; ++i) {
      Car_t& c = r->car[i];
      c.iCarIndex = i;
      c.cPlayerIndex = CAR_PLAYER_AI;
      c.pPhysObj = &r->body[i];
      c.pPhysics = &r->phys[i];
      c.pTires = r->tires[i];
      c.pDamage = &r->damage[i];
      c.pInfo = &r->info[i];
      c.ai.pRefLine = &r->ref[i];
      c.ai.pCurLine = &r->cur[i];
      // Line type 2 keeps the crawl check off by default; types 1 and 20 are the ones that can
      // switch it on.
      c.ai.iLineType = 2;
      r->damage[i].fEngine = 1.0f;
      r->phys[i].fRpm = 3000.0f;
      // 255 in this byte stands for no leader. A plain zero would name car 0.
      r->phys[i].uDraftLeader = 255;
      for (CarTire_t& t : r->tires[i]) t.fLoad = 800.0f;
      r->body[i].vYAxis = {1.0f, 0.0f, 0.0f, 0.0f};
      // Three units long on purpose: the motion fact is still expected to be 1, so it must come
      // from the direction and not from the speed.
      r->body[i].vVelocity = {3.0f, 0.0f, 0.0f, 0.0f};
      r->ref[i].afTangent[0] = r->cur[i].afTangent[0] = 1.0f;
      r->ref[i].afLateral[1] = r->cur[i].afLateral[1] = 1.0f;
    }
    r->info[CAR_PACE_STALL].iCarType = CAR_TYPE_PACE;
    cars = r->car;
  }
  void TearDown() override {
    cars = nullptr;
    CarLeader = nullptr;
    delete r;
  }
  Records* r = nullptr;
};

TEST_F(CarFacts, RecordLookUpsAndTheNeutralAnswersWithoutCars) {
  EXPECT_EQ(CarGetByIndex(0), &r->car[0]);
  EXPECT_EQ(CarGetByIndex(43), &r->car[43]);
  // Valid indices run from 0 to 43, so 44 is the first one past the end and must give null, as -1
  // does.
  EXPECT_EQ(CarGetByIndex(44), nullptr);
  EXPECT_EQ(CarGetByIndex(-1), nullptr);
  EXPECT_EQ(CarGetType(CarGetByIndex(43)), CAR_TYPE_PACE);
  EXPECT_EQ(CarGetType(CarGetByIndex(3)), 0);
  r->car[2].cPlayerIndex = 1;
  r->car[2].iRemote = 1;
  EXPECT_EQ(CarGetPlayerIndex(&r->car[2]), 1);
  EXPECT_EQ(CarIsRemote(&r->car[2]), 1);
  EXPECT_EQ(CarIsRemote(&r->car[3]), 0);
  EXPECT_EQ(CarGetLeader(), nullptr);
  CarLeader = &r->car[5];
  EXPECT_EQ(CarGetLeader(), &r->car[5]);

  // Without the records nothing is found and nothing is read.
  cars = nullptr;
  EXPECT_EQ(CarGetByIndex(0), nullptr);
  EXPECT_EQ(CarGetPlayerIndex(nullptr), CAR_PLAYER_NONE);
  EXPECT_EQ(CarGetType(nullptr), 0);
  // A zeroed car has null pointers to all its sub-records, so each getter has to notice that
  // before reading through them.
  Car_t bare{};
  f32 v[3], f[3];
  // 7 and -5 are values no getter would produce. Finding them afterwards proves that a refused
  // call leaves its outputs alone.
  u8 reverse = 7;
  s32 leader = -5;
  CarYellowFacts_t yf{};
  CarLineFacts_t lf{};
  EXPECT_EQ(CarGetMotion(&bare, v, f, &reverse), 0);
  EXPECT_EQ(reverse, 7);
  EXPECT_EQ(CarGetPosition(&bare, v), 0);
  EXPECT_EQ(CarGetDraftLock(&bare, &leader), 0);
  EXPECT_EQ(leader, -5);
  EXPECT_EQ(CarGetYellowFacts(&bare, &yf), 0);
  EXPECT_EQ(CarGetLineFacts(&bare, &lf), 0);
}

TEST_F(CarFacts, MotionPositionAndDraftLockComeFromBodyAndPhysics) {
  Car_t* c = CarGetByIndex(4);
  r->body[4].vVelocity = {1.0f, 2.0f, 3.0f, 0.0f};
  r->body[4].vYAxis = {0.0f, 1.0f, 0.0f, 0.0f};
  r->body[4].vPosition = {10.0f, 20.0f, 30.0f, 0.0f};
  f32 v[3], f[3], p[3];
  u8 reverse = 9;
  ASSERT_EQ(CarGetMotion(c, v, f, &reverse), 1);
  EXPECT_EQ(v[0], 1.0f);
  EXPECT_EQ(v[2], 3.0f);
  EXPECT_EQ(f[1], 1.0f);
  EXPECT_EQ(reverse, 0);
  // Gear 5 is the one that counts as reverse; the zeroed gear before it gave 0. The velocity still
  // has a positive part along the nose, (1,2,3) on (0,1,0) being 2, so the flag follows the gear
  // and not the motion.
  r->phys[4].cGear = 5;
  CarGetMotion(c, v, f, &reverse);
  EXPECT_EQ(reverse, 1);
  ASSERT_EQ(CarGetPosition(c, p), 1);
  EXPECT_EQ(p[1], 20.0f);

  struct Case {
    u16 closeTicks;
    u8 leaderByte;
    u8 locked;
    s32 leader;
  };
  // A lock needs both a nonzero tick count and a real leader: 0 ticks with leader 7 fails on the
  // first, 3 ticks with 255 fails on the second, and only 3 with 7 locks.
  const Case cases[] = {{0, 7, 0, -1}, {3, 7, 1, 7}, {3, 255, 0, -1}};
  for (const Case& k : cases) {
    r->phys[4].uDraftCloseTicks = k.closeTicks;
    r->phys[4].uDraftLeader = k.leaderByte;
    // Reset on each round, so that the leader found in the locked case cannot carry over into the
    // unlocked one after it.
    s32 leader = -1;
    EXPECT_EQ(CarGetDraftLock(c, &leader), k.locked) << k.closeTicks << " " << int(k.leaderByte);
    EXPECT_EQ(leader, k.leader);
  }
}

TEST_F(CarFacts, YellowFactsReadDamageTiresHeadingAndLines) {
  Car_t* c = CarGetByIndex(6);
  CarYellowFacts_t f{};
  ASSERT_EQ(CarGetYellowFacts(c, &f), 1);
  EXPECT_EQ(f.engineHealth, 1.0f);
  EXPECT_EQ(f.engineRunning, 1);
  EXPECT_EQ(f.flatTireBits, 0);
  EXPECT_EQ(f.anyTireLoaded, 1);
  EXPECT_EQ(f.parked, 0);
  EXPECT_FLOAT_EQ(f.forwardDotTangent, 1.0f);
  EXPECT_FLOAT_EQ(f.motionDotTangent, 1.0f);
  EXPECT_EQ(f.onPitEntryLine, 0);
  EXPECT_EQ(f.crawlLineCheck, 0);

  // Spun round, rolling backwards, all wheels off the ground, engine dead,
  // a tire flat, moved by the AI on a pit entry line.
  r->body[6].vYAxis = {-1.0f, 0.0f, 0.0f, 0.0f};
  // Against the tangent (1,0) this gives -1 and not -0.5, because the velocity is brought to unit
  // length first.
  r->body[6].vVelocity = {-0.5f, 0.0f, 0.0f, 0.0f};
  for (CarTire_t& t : r->tires[6]) t.fLoad = 0.0f;
  r->phys[6].fRpm = 0.0f;
  r->damage[6].fEngine = 0.1f;
  r->damage[6].uTireFlags = 4;
  r->car[6].ai.iMotionModel = 1;
  r->cur[6].loc.line.type = 4;
  ASSERT_EQ(CarGetYellowFacts(c, &f), 1);
  EXPECT_EQ(f.engineHealth, 0.1f);
  EXPECT_EQ(f.engineRunning, 0);
  EXPECT_EQ(f.flatTireBits, 4);
  EXPECT_EQ(f.anyTireLoaded, 0);
  EXPECT_EQ(f.parked, 1);
  EXPECT_FLOAT_EQ(f.forwardDotTangent, -1.0f);
  EXPECT_FLOAT_EQ(f.motionDotTangent, -1.0f);
  EXPECT_EQ(f.onPitEntryLine, 1);

  // A car standing still has no direction of motion.
  r->body[6].vVelocity = {};
  // With zero speed there is no length to divide by. The fact must be exactly 0, where a plain
  // normalise would give NaN.
  CarGetYellowFacts(c, &f);
  EXPECT_EQ(f.motionDotTangent, 0.0f);

  // The crawl check: fast line or none chosen, on a fast-line location.
  struct Case {
    s32 lineType;
    s32 locType;
    u8 check;
  };
  // The check needs line type 1 or 20 together with location type 1. The last three rows each
  // break one half: type 2 on location 1, then types 1 and 20 on locations 2 and 0.
  const Case cases[] = {{1, 1, 1}, {20, 1, 1}, {2, 1, 0}, {1, 2, 0}, {20, 0, 0}};
  for (const Case& k : cases) {
    r->car[6].ai.iLineType = k.lineType;
    r->cur[6].loc.line.type = k.locType;
    // Written before the call because the target speed is handed through unchanged, whether or not
    // the check is on.
    r->car[6].ai.fTargetSpeed = 150.0f;
    CarGetYellowFacts(c, &f);
    EXPECT_EQ(f.crawlLineCheck, k.check) << k.lineType << " " << k.locType;
    EXPECT_EQ(f.aiTargetSpeed, 150.0f);
  }
}

TEST_F(CarFacts, LineFactsReadTheFirstTireTheHeadingAndTheCurrentLine) {
  Car_t* c = CarGetByIndex(8);
  // Tires 0 and 1 get different surfaces, so an answer of 3 can only have come from tire 0.
  r->tires[8][0].uSurface = 3;
  r->tires[8][1].uSurface = 1;
  r->body[8].oAngles.vz = 12345;
  r->cur[8].iHeading = 777;
  // Tangent (0.6, 0.8) and lateral (-0.8, 0.6) are unit vectors at right angles, and they differ
  // in each component, so a mix-up of the two would show.
  r->cur[8].afTangent[0] = 0.6f;
  r->cur[8].afTangent[1] = 0.8f;
  r->cur[8].afLateral[0] = -0.8f;
  r->cur[8].afLateral[1] = 0.6f;
  r->ref[8].iHeading = 999;  // the reference line is not the one read
  CarLineFacts_t f{};
  ASSERT_EQ(CarGetLineFacts(c, &f), 1);
  EXPECT_EQ(f.surface, 3);
  EXPECT_EQ(f.heading, 12345);
  EXPECT_EQ(f.lineHeading, 777);
  EXPECT_EQ(f.tangent[1], 0.8f);
  EXPECT_EQ(f.lateral[0], -0.8f);
  // Not drawn, or no track location: not visible.
  EXPECT_EQ(f.visible, 0);
  // The fixture never gives the car a track location, so the view flag alone must not make it
  // visible.
  r->car[8].render.uInView = 1;
  CarGetLineFacts(c, &f);
  EXPECT_EQ(f.visible, 0);
}

}  // namespace
