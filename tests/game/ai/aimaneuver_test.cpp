// Manoeuvre framework and Drive: the choice of one manoeuvre per car and
// update, the dispatch of the executions, the box tests, the lateral limiter
// and make-room test, lane merging, and Drive's lateral target.
#include <string>
#include <vector>

#include "aimaneuver_fixture.h"
#include "scripted_event.h"
#include "game/race/racestate_local.h"
#include "game/time/gamerand.h"

namespace {

class AIMFramework : public ManeuverTest {
 protected:
  // Every evaluation and execution journaled for the selection, in order.
  static std::vector<std::string> ManeuverCalls() {
    std::vector<std::string> out;
    for (const std::string& c : JournalCalls())
      if (c.rfind("AIM", 0) == 0) out.push_back(c);
    return out;
  }
  // Car i square to the world axes, facing +y, at (100 + x, 200 + y).
  void Square(s32 i, f32 x, f32 y) {
    PhysObj_t& b = r->body[i];
    b.vXAxis = Vec4_t{1.0f, 0.0f, 0.0f, 0.0f};
    b.vYAxis = Vec4_t{0.0f, 1.0f, 0.0f, 0.0f};
    b.vPosition = Vec4_t{100.0f + x, 200.0f + y, 0.0f, 0.0f};
    Box(i);
  }
  AIMBuckets_t buckets{};
};

TEST_F(AIMFramework, EveryCarButANotSimulatedOneGetsAManeuverEachUpdate) {
  ParkOthers({});
  Order();
  cars[2].iControllerKind = 2;
  AICarGetDataByIndex(2)->CurManeuver.eManeuver = AIM_PASS;
  Car_t* row[AIM_BUCKET_SIZE] = {&cars[1], &cars[2], &cars[3], nullptr};
  _AISRaceSelectManeuver(row, buckets);
  EXPECT_EQ(buckets[AIM_DRIVE][0], &cars[1]);
  EXPECT_EQ(buckets[AIM_DRIVE][1], &cars[3]);
  EXPECT_EQ(buckets[AIM_DRIVE][2], nullptr);
  EXPECT_EQ(AICarGetDataByIndex(1)->CurManeuver.eManeuver, AIM_DRIVE);
  EXPECT_EQ(AICarGetDataByIndex(2)->CurManeuver.eManeuver, AIM_PASS);
  EXPECT_EQ(AICarGetDataByIndex(2)->PrevManeuver.eManeuver, AIM_PASS);
  // The current record of the last update became the previous one.
  EXPECT_EQ(AICarGetDataByIndex(1)->PrevManeuver.eManeuver, -1);
}

TEST_F(AIMFramework, TheFirstPassingEvaluationInPriorityOrderWinsAndPitIsNeverAsked) {
  ParkOthers({});
  Order();
  GameSetGameMode(GAMEMODE_LIGHTNING);
  aitest::ScriptChallenge(8, 4);  // car 4 has a scripted turn under way
  // A wrecked computer car would stop or die: the scenario goes first.
  r->damage[4].fEngine = 0.0f;
  AICarGetDataByIndex(4)->bRegainControl = 1;
  Car_t* row[AIM_BUCKET_SIZE] = {&cars[4], nullptr};
  _AISRaceSelectManeuver(row, buckets);
  aitest::EndChallenge();
  EXPECT_EQ(buckets[AIM_SCENARIOHIGH][0], &cars[4]);
  EXPECT_EQ(buckets[AIM_STOPORDIE][0], nullptr);
  EXPECT_EQ(AICarGetDataByIndex(4)->CurManeuver.eManeuver, AIM_SCENARIOHIGH);
  EXPECT_EQ(AICarGetDataByIndex(4)->bRegainControl, 0);
}

TEST_F(AIMFramework, SafetyManeuversGoFirstAndDriveKeepsTheRegainFlag) {
  ParkOthers({});
  Order();
  GameSetGameMode(GAMEMODE_LIGHTNING);
  aitest::ScriptChallenge(8, -1);  // a challenge with nothing due
  // Car 5 is well; car 6 is wrecked and faces the wrong way; car 7 only
  // faces the wrong way.
  AICarGetDataByIndex(5)->bRegainControl = 1;
  r->damage[6].fEngine = 0.0f;
  for (s32 i : {6, 7}) {
    r->body[i].vYAxis = Vec4_t{-r->body[i].vYAxis.vx, -r->body[i].vYAxis.vy, 0.0f, 0.0f};
    r->phys[i].fSpeed = 40.0f;
  }
  Car_t* row[AIM_BUCKET_SIZE] = {&cars[5], &cars[6], &cars[7], nullptr};
  _AISRaceSelectManeuver(row, buckets);
  aitest::EndChallenge();
  // The high scenario is asked of every car first (nothing is due); the pit
  // manoeuvre, whose evaluation always passes, is never chosen.
  for (s32 i : {5, 6, 7}) EXPECT_NE(AICarGetDataByIndex(i)->CurManeuver.eManeuver, AIM_SCENARIOHIGH);
  EXPECT_EQ(AICarGetDataByIndex(5)->CurManeuver.eManeuver, AIM_DRIVE);
  EXPECT_EQ(AICarGetDataByIndex(5)->bRegainControl, 1);
  EXPECT_EQ(AICarGetDataByIndex(6)->CurManeuver.eManeuver, AIM_STOPORDIE);
  EXPECT_EQ(AICarGetDataByIndex(7)->CurManeuver.eManeuver, AIM_TURNAROUND);
}

TEST_F(AIMFramework, RowsExecuteInIdOrderDriveAndAvoidAsWholeGroups) {
  ParkOthers({});
  Order();
  // A side swipe on car 0 (id 4), two avoiding cars (8), an unseen wreck
  // under yellow that leaves the race (11): rows run in id order.
  AICarData_t* ss = AICarGetDataByIndex(6);
  ss->CurManeuver.eManeuver = AIM_SIDESWIPE;
  ss->CurManeuver.iTargetCar = 0;
  AICarData_t* sd = AICarGetDataByIndex(5);
  sd->CurManeuver.eManeuver = AIM_STOPORDIE;
  sd->CurManeuver.afData[0] = -20.0f;
  _rsRaceState.flag = 1;
  buckets[AIM_STOPORDIE][0] = &cars[5];
  buckets[AIM_AVOID][0] = &cars[1];
  buckets[AIM_AVOID][1] = &cars[2];
  buckets[AIM_SIDESWIPE][0] = &cars[6];
  for (int i = 0; i < 7; ++i) cars[i].render.uFlags |= 0x20u;
  AICarExecuteManeuverMulti(buckets);
  // Only the stop-or-die car leaves the picture.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(cars[i].render.uFlags & 0x20u, i == 5 ? 0u : 0x20u) << i;
  EXPECT_EQ(AICarGetDataByIndex(1)->uLateralShiftClass, 2u);
  EXPECT_EQ(AICarGetDataByIndex(2)->uLateralShiftClass, 2u);
  EXPECT_EQ(AICarGetDataByIndex(5)->bOutOfRace, 1);
  _rsRaceState.flag = 0;
}

TEST_F(AIMFramework, BoxTestsTellAheadBehindInsideAndOutside) {
  Square(0, 0.0f, 0.0f);
  struct Case {
    const char* what;
    f32 ahead, side;
    u8 blocked, flanked;
  } cases[] = {
      {"straight ahead, a little to the side", 20.0f, 1.0f, 1, 0},
      {"straight behind, a little to the side", -20.0f, -1.0f, 2, 0},
      {"alongside one lane over, outside", 2.0f, 7.0f, 0, 8},
      {"alongside one lane over, inside", -3.0f, -7.0f, 0, 4},
      {"a quarter inside the lane", 10.0f, 6.0f, 1, 8},
      {"clear of the lane by a quarter foot", 10.0f, 6.5f, 0, 8},
      {"far ahead one lane over", 40.0f, 7.0f, 0, 0},
      {"far behind one lane over", -40.0f, -7.0f, 0, 0},
  };
  for (const Case& c : cases) {
    Square(1, c.side, c.ahead);
    EXPECT_EQ(AIManeuverIsCarBlocked(&cars[0], &cars[1]), c.blocked) << c.what;
    EXPECT_EQ(AIManeuverIsCarFlanked(&cars[0], &cars[1]), c.flanked) << c.what;
    EXPECT_EQ(AIManeuverIsCarFlanked(s32(0), s32(1)), s32(c.flanked)) << c.what;
  }
}

TEST_F(AIMFramework, APlaneTouchedOnlyAtACornerIsNotBroken) {
  Square(0, 0.0f, 0.0f);
  const Vec4_t side{1.0f, 0.0f, 0.0f, -(100.0f + AIM_HALF_WIDTH)};
  EXPECT_EQ(AIManeuverDoesBBoxBreakPlane(&cars[0], &side, 0), 0);
  const Vec4_t through{1.0f, 0.0f, 0.0f, -100.0f};
  EXPECT_EQ(AIManeuverDoesBBoxBreakPlane(&cars[0], &through, 0), 1);
  // Only the long sides cross a plane along the car: the sides-only test skips the ends.
  EXPECT_EQ(AIManeuverDoesBBoxBreakPlane(&cars[0], &through, 1), 0);
  const Vec4_t across{0.0f, 1.0f, 0.0f, -200.0f};
  EXPECT_EQ(AIManeuverDoesBBoxBreakPlane(&cars[0], &across, 1), 1);
}

TEST_F(AIMFramework, TheLimiterBoundsTheStepAndTheEdges) {
  At(0, 500.0f, 1.0f);
  AICarData_t* d = AICarGetData(&cars[0]);
  d->fInsideCurbInOut = -20.0f;
  d->fOutsideCurbInOut = 20.0f;
  AI_Globals.fInsideWallClearance = AI_Globals.fOutsideWallClearance = 1.0f;
  const f32 cur = cars[0].ai.pCurLine->fOffset;
  struct Case {
    s32 state;
    f32 target, expected;
  } cases[] = {
      {AI_STATE_RACE, cur + 10.0f, cur + 2.0f},
      {AI_STATE_RACE, cur - 0.5f, cur - 0.5f},
      {AI_STATE_POSTRACE, cur + 10.0f, cur + 1.0f},
  };
  for (const Case& c : cases) {
    RMOSetCarState(0, c.state);
    d->fTargetInOut = c.target;
    AIManeuverLimitTargetInOut(&cars[0]);
    EXPECT_NEAR(d->fTargetInOut, c.expected, 1e-5f);
  }
  RMOSetCarState(0, AI_STATE_RACE);
  d->fOutsideCurbInOut = cur + 4.5f;  // hi = cur + 0.375
  d->fTargetInOut = cur + 1.5f;
  AIManeuverLimitTargetInOut(&cars[0]);
  EXPECT_NEAR(d->fTargetInOut, cur + 0.375f, 1e-5f);
  d->fInsideCurbInOut = cur - 3.0f;  // lo = cur + 1.125, above hi: lo wins
  d->fTargetInOut = cur;
  AIManeuverLimitTargetInOut(&cars[0]);
  EXPECT_NEAR(d->fTargetInOut, cur + 1.125f, 1e-5f);
}

TEST_F(AIMFramework, LanesMergeOnlyAsTheTableSays) {
  ParkOthers({0, 1});
  At(0, 500.0f, 0.0f, 1, 0);
  At(1, 530.0f, -8.0f, 1, 0);
  EXPECT_TRUE(_AIMWillCarAheadMerge(&cars[0], &cars[1]));  // one lane
  At(1, 530.0f, 0.0f, 0, 0);
  EXPECT_FALSE(_AIMWillCarAheadMerge(&cars[0], &cars[1]));  // not a fast line
  struct Case {
    s32 kind, a, b;
    f32 side;  // the other car's reference in/out relative to the car's
    bool merges;
  } cases[] = {
      {3, 0, 1, -8.0f, true},  {3, 0, 1, 8.0f, false}, {6, 1, 0, 8.0f, true},  {3, 1, 0, -8.0f, false},
      {3, 2, 1, -8.0f, false}, {4, 0, 2, 8.0f, true},  {5, 2, 0, -8.0f, true}, {5, 2, 0, 8.0f, false},
      {0, 0, 1, -8.0f, false}, {4, 3, 0, 8.0f, false},
  };
  for (const Case& c : cases) {
    cars[0].ai.pCurLine->loc.line = LineId_t{1, u8(c.a)};
    cars[1].ai.pCurLine->loc.line = LineId_t{1, u8(c.b)};
    cars[0].ai.pRefLine->fOffset = 0.0f;
    cars[1].ai.pRefLine->fOffset = c.side;
    PtkTrackSectionInfo_t info{c.kind, 0, 0.0f};
    RMOSetCarTrackSectionInfo(0, &info);
    EXPECT_EQ(_AIMWillCarAheadMerge(&cars[0], &cars[1]), c.merges) << c.kind << " " << c.a << " " << c.b;
  }
}

TEST_F(AIMFramework, MakeRoomFollowsTheRememberedFlankers) {
  At(0, 500.0f, 0.0f, 1, 1);
  AICarData_t* d = AICarGetData(&cars[0]);
  // Not after Drive or Block: make room unless passing or blocking before.
  d->PrevManeuver.eManeuver = AIM_PASS;
  EXPECT_EQ(AIMNeedToMakeRoom(&cars[0], AIM_DRIVE), 0);
  d->PrevManeuver.eManeuver = AIM_AVOID;
  EXPECT_EQ(AIMNeedToMakeRoom(&cars[0], AIM_DRIVE), 1);
  // After Drive with no new flankers: keep the lane.
  d->PrevManeuver.eManeuver = AIM_DRIVE;
  d->PrevManeuver.afData[0] = d->PrevManeuver.afData[1] = 0.0f;
  EXPECT_EQ(AIMNeedToMakeRoom(&cars[0], AIM_DRIVE), 0);
  // A car regaining control off the middle of its line gives way.
  d->bRegainControl = 1;
  cars[0].ai.pCurLine->fOffset = 4.0f;
  EXPECT_EQ(AIMNeedToMakeRoom(&cars[0], AIM_DRIVE), AICarYawIsStable(&cars[0]) ? 1 : 0);
}

class AIMDrive : public ManeuverTest {};

TEST_F(AIMDrive, FlankersCloserThanTwoLanesPutTheTargetMidwayOrHoldTheCar) {
  ParkOthers({0});
  At(0, 500.0f, 1.0f);
  RMOSetCarState(0, AI_STATE_RACE);
  _rsRaceState.raceType = 3;
  RMOSetCarInnerCurbInOut(0, -200.0f);
  RMOSetCarOuterCurbInOut(0, 200.0f);
  cars[0].ai.afRefInOuts[2] = -200.0f;
  cars[0].ai.afRefInOuts[3] = 200.0f;
  AICarData_t* d = AICarGetData(&cars[0]);
  RMOTrafficCar_t* t = _RMOTraffic_pCur[0];
  const f32 delta = cars[0].ai.pCurLine->fOffset - cars[0].ai.pRefLine->fOffset;
  t->insideFlankInOut = -4.0f;
  t->outsideFlankInOut = 6.0f;
  AIMDriveCalcTargetInOut(&cars[0], 0.0f);
  EXPECT_NEAR(d->fTargetInOut - delta, 1.0f, 1e-5f);
  // Crossed limits: the car holds its own position.
  t->insideFlankInOut = 6.0f;
  t->outsideFlankInOut = -4.0f;
  AIMDriveCalcTargetInOut(&cars[0], 0.0f);
  EXPECT_NEAR(d->fTargetInOut - delta, cars[0].ai.pRefLine->fOffset, 1e-5f);
  // Room enough: the target stays a lane from each flanker.
  t->insideFlankInOut = -4.0f;
  t->outsideFlankInOut = 20.0f;
  AIMDriveCalcTargetInOut(&cars[0], 30.0f + delta);
  EXPECT_NEAR(d->fTargetInOut - delta, 13.75f, 1e-5f);
  EXPECT_EQ(d->uLateralShiftClass, 1u);
}

TEST_F(AIMDrive, InQualifyingTheTargetIsTheLineItselfRateLimited) {
  ParkOthers({0});
  At(0, 500.0f, 5.0f, 1, 0);
  _rsRaceState.raceType = 1;
  AICarData_t* d = AICarGetData(&cars[0]);
  d->fInsideCurbInOut = -30.0f;
  d->fOutsideCurbInOut = 30.0f;
  const f32 cur = cars[0].ai.pCurLine->fOffset;
  AIMDriveCalcTargetInOut(&cars[0], 12.0f);
  EXPECT_NEAR(d->fTargetInOut, cur - 2.0f, 1e-5f);
}

TEST_F(AIMDrive, ASlowCarWithoutFlankersMovesToTheNearerEdge) {
  ParkOthers({0});
  At(0, 500.0f, 0.0f);
  AICarData_t* d = AICarGetData(&cars[0]);
  AICarCalcTargetBezierPos(&cars[0]);
  cars[0].ai.fTargetSpeed = 100.0f;
  r->phys[0].fSpeed = 50.0f;
  RMOSetDriverControl(0, 1);
  cars[0].ai.pRefLine->fOffset = 0.0f;
  const f32 inside = std::fmax(d->fInsideCurbInOut - AIM_HALF_WIDTH - 4.6875f, d->fInsideApronInOut + 4.6875f);
  EXPECT_FLOAT_EQ(_AIMDriveCalcOptimumTargetInOut(&cars[0]), inside);
  cars[0].ai.pRefLine->fOffset = 0.5f;
  EXPECT_GT(_AIMDriveCalcOptimumTargetInOut(&cars[0]), 0.0f);
  // At 90 % of its speed it keeps to its lane.
  r->phys[0].fSpeed = 90.0f;
  EXPECT_EQ(_AIMDriveCalcOptimumTargetInOut(&cars[0]), 0.0f);
  // A car in control and not regaining it has no preference either.
  r->phys[0].fSpeed = 50.0f;
  RMOSetDriverControl(0, 0);
  EXPECT_EQ(_AIMDriveCalcOptimumTargetInOut(&cars[0]), 0.0f);
}

TEST_F(AIMDrive, ANamedTargetLineOverridesEveryOtherChoice) {
  ParkOthers({0});
  At(0, 500.0f, 0.0f, 1, 0);
  RMOSetCarState(0, AI_STATE_RACE);
  cars[0].ai.iLineType = 1;
  cars[0].ai.uLineSubIndex = 1;
  AIManeuver_t m;
  AIMDriveManeuverEval(&cars[0], &m);
  AICarGetData(&cars[0])->CurManeuver = m;
  AIMDriveManeuverExecute(&cars[0]);
  // Either on the named lane already or on the way: never on another fast lane.
  const LineId_t l = cars[0].ai.pCurLine->loc.line;
  EXPECT_TRUE(l.type == 1 && (l.index == 1 || l.index == 0));
  EXPECT_EQ(m.eManeuver, AIM_DRIVE);
}

TEST_F(AIMDrive, TheRandomOffsetWandersSlowlyInsideItsBand) {
  ParkOthers({0});
  At(0, 500.0f, 0.0f, 1, 0);
  RMOSetCarInnerCurbInOut(0, -200.0f);
  RMOSetCarOuterCurbInOut(0, 200.0f);
  AI_Globals.uNumActiveCars = 43;
  InitRand(7);
  AICarData_t* d = AICarGetData(&cars[0]);
  const f32 step = AISecondsBetweenUpdates() * 0.3f;
  f32 prev = d->fManeuverTime1;
  for (s32 k = 0; k < 2000; ++k) {
    AIManeuverComputeRandomLineOffset(&cars[0]);
    EXPECT_LE(std::fabs(d->fManeuverTime1 - prev), step + 1e-6f);
    EXPECT_LE(std::fabs(d->fManeuverTime0), 5.25f);
    prev = d->fManeuverTime1;
  }
  // A pitting car heads back to the line.
  d->bPitting = 1;
  const f32 before = std::fabs(d->fManeuverTime1);
  AIManeuverComputeRandomLineOffset(&cars[0]);
  EXPECT_LE(std::fabs(d->fManeuverTime1), before);
  DeInitRand();
}

}  // namespace
