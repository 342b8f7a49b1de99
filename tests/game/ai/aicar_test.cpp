// AI car data: set-up, the target and aim points on the line, the lateral
// shift limit, the queries and the retaliation factor.
#include <cmath>

#include "ai_fixture.h"
#include "game/world/line.h"

namespace {

class AICar : public AICoreTest {};

// Height is ignored, so the distances below are measured in the ground plane only.
f32 Dist2D(const Vec4_t& a, const Vec3_t& b) { return std::hypot(a.vx - b.vx, a.vy - b.vy); }

TEST_F(AICar, TheAimPointIs48Point6FeetAheadOnTheRoad) {
  struct Case {
    u32 segment;
    f32 t;
  };
  const Case cases[] = {{0, 0.0f}, {3, 0.4f}, {7, 0.9f}};
  RMOSetCarIsOnRoad(2, 1);
  for (const Case& c : cases) {
    PlaceOnLine(2, 1, 0, c.segment, c.t);
    AICarCalcAimPoint(&cars[2]);
    LineLocId_t at{LineId_t{1, 0}, u8(c.segment), c.t}, ahead;
    f32 moved = 0.0f;
    LineTravel(&at, 48.6f, &ahead, &moved);
    // Confirms that the line did not end early; a shorter move would make the expected point
    // wrong.
    EXPECT_FLOAT_EQ(moved, 48.6f);
    Vec3_t p;
    LineGetPos(&ahead, &p);
    EXPECT_LT(Dist2D(AICarGetData(&cars[2])->vAimPoint, p), 0.05f) << c.segment;
  }
}

TEST_F(AICar, OffTheRoadTheLookAheadGrowsByTheOffsetAndTheAimRecovers) {
  RMOSetCarIsOnRoad(2, 0);
  PlaceOnLine(2, 1, 0, 4, 0.5f, 12.0f);
  ASSERT_NEAR(cars[2].ai.pCurLine->fOffset, 12.0f, 0.05f);
  // The target is the line itself, so any sideways distance left in the aim point comes from the
  // recovery alone.
  AICarGetData(&cars[2])->fTargetInOut = 0.0f;
  AICarCalcAimPoint(&cars[2]);
  LineLocId_t at = cars[2].ai.pCurLine->loc, ahead;
  // The look-ahead is 48.6 + 12 = 60.6 ft, and the aim point lies 6 ft to the side of the line
  // there, half of the 12.
  f32 moved = 0.0f;
  LineTravel(&at, 48.6f + 12.0f, &ahead, &moved);
  Vec3_t p;
  LineGetPos(&ahead, &p);
  // Path B: half the offset back towards the line.
  EXPECT_NEAR(Dist2D(AICarGetData(&cars[2])->vAimPoint, p), 6.0f, 0.1f);
}

TEST_F(AICar, TheShiftTowardsTheTargetOffsetIsLimitedOnAStableYaw) {
  RMOSetCarIsOnRoad(2, 1);
  PlaceOnLine(2, 1, 0, 4, 0.5f);
  r->phys[2].fSpeed = 183.33334f;  // 125 mph
  // At this speed the limit is 2 ft, so the request for 10 ft set below moves the aim point only 2
  // ft off the line.
  EXPECT_NEAR(_AICarGetAllowedLateralShift(&cars[2]), 2.0f, 1e-4f);
  AICarGetData(&cars[2])->uLateralShiftClass = 1;
  AICarGetData(&cars[2])->fTargetInOut = 10.0f;
  AICarCalcAimPoint(&cars[2]);
  LineLocId_t at = cars[2].ai.pCurLine->loc, ahead;
  f32 moved = 0.0f;
  LineTravel(&at, 48.6f, &ahead, &moved);
  Vec3_t p;
  LineGetPos(&ahead, &p);
  EXPECT_NEAR(Dist2D(AICarGetData(&cars[2])->vAimPoint, p), 2.0f, 0.05f);
}

TEST_F(AICar, NearTheEndOfItsStallLineTheTargetIsTheLastControlPoint) {
  const u32 stall = 5;
  const u32 segs = PtkGetNumLineSegs(9, stall);
  ASSERT_GT(segs, 0u);
  // Starts at 0.9 of the last segment, so the look-ahead has no further segment to run into and
  // the target has to stop at the line's end.
  PlaceOnLine(3, 9, stall, segs - 1, 0.9f);
  AICarData_t* d = AICarGetData(&cars[3]);
  d->EndLine = LineId_t{9, u8(stall)};
  // Target speed times 0.2 s sets the look-ahead: 60 * 0.2 = 12.
  cars[3].ai.fTargetSpeed = 60.0f;  // 12 ft in 0.2 s
  AICarCalcTargetBezierPos(&cars[3]);
  const Vec3_t* last = PtkGetLastCV(9, stall);
  EXPECT_FLOAT_EQ(d->vTargetPos.vx, last->vx);
  EXPECT_FLOAT_EQ(d->vTargetPos.vy, last->vy);
  // Segment and t must agree with the clamped position: the last segment at its very end, not a
  // segment past it.
  EXPECT_FLOAT_EQ(d->fTargetT, 1.0f);
  EXPECT_EQ(d->iTargetSeg, s32(segs - 1));
}

TEST_F(AICar, InitDataResetsTheRecordOntoTheReferenceLine) {
  // The record is first filled with values that differ from the defaults, so that each check below
  // shows a real reset.
  PlaceOnLine(4, 1, 0, 2, 0.3f);
  AICarData_t* d = AICarGetData(&cars[4]);
  d->bPitting = 1;
  d->iWeavePhase = 3;
  d->uLateralShiftClass = 4;
  cars[4].ai.iMotionModel = 1;
  AICarInitData(&cars[4]);
  EXPECT_EQ(cars[4].ai.pCurLine->loc.line.type, 0);
  // Both nearest points must be on the same segment, since the current line is now the reference
  // line too.
  EXPECT_EQ(cars[4].ai.pRefLine->loc.segment, cars[4].ai.pCurLine->loc.segment);
  EXPECT_EQ(cars[4].ai.iMotionModel, 0);
  EXPECT_EQ(cars[4].ai.iLineType, AI_LINE_NONE);
  EXPECT_EQ(d->bPitting, 0);
  EXPECT_EQ(d->iWeavePhase, -1);
  EXPECT_EQ(d->uLateralShiftClass, 1u);
  // The reset value is -1 because 0 is a valid segment.
  EXPECT_EQ(d->iTargetSeg, -1);
  EXPECT_EQ(RMOGetCarState(4), AI_STATE_NONE);
}

TEST_F(AICar, RetaliationRaisesOnlyAHumansImpulseForContactAimedAtHim) {
  struct Case {
    s8 playerA, playerB;
    s32 maneuver, target;
    f32 impulseA;
  };
  // The impulse rises only if A is human, B is a computer car, and B's maneuver is a rear-end or
  // quarter-panel hit aimed at car 0. Each of the last four rows breaks one of these conditions
  // and expects 1.0.
  const Case cases[] = {
      {0, -1, AIM_REAREND, 0, 1.1f / 0.9f},
      {0, -1, AIM_QUARTERPANEL, 0, 1.15f / 0.9f},
      {0, -1, AIM_REAREND, 7, 1.0f},  // aimed at a third car
      {-1, -1, AIM_REAREND, 0, 1.0f},
      {0, 1, AIM_REAREND, 0, 1.0f},
      {0, -1, AIM_PASS, 0, 1.0f},
  };
  // The raised factors are divided by this adjustment, so it must be set before the loop: a
  // rear-end hit gives 1.1 / 0.9, about 1.22.
  CarPhys_fPlayerCollisionImpulseAdj = 0.9f;
  for (const Case& c : cases) {
    cars[0].cPlayerIndex = c.playerA;
    cars[1].cPlayerIndex = c.playerB;
    AICarGetData(&cars[1])->CurManeuver.eManeuver = c.maneuver;
    AICarGetData(&cars[1])->CurManeuver.iTargetCar = c.target;
    // Both start at 1 for each case, so a result is the factor itself and nothing carries over
    // from the case before.
    f32 a = 1.0f, b = 1.0f;
    AICarAggressiveRetaliationCheck(&cars[0], &cars[1], &a, &b);
    EXPECT_FLOAT_EQ(a, c.impulseA);
    // B's impulse stays at 1 even when A's is raised.
    EXPECT_FLOAT_EQ(b, 1.0f);
  }
}

}  // namespace
