// Collision records and the driver-control observer, obstacles and gap
// choice, teleports with repairs and retirement, and the spotter's calls.
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "aimaneuver_fixture.h"
#include "game/ai/aievents.h"
#include "game/ai/aimaneuver.h"
#include "game/flow/gsflowstages.h"
#include "game/race/racestate_local.h"
#include "game/time/gametime.h"
#include "game/world/line.h"
#include "Source/Common/Memory/mem.h"

namespace {

// ---- [SECTION] Collision records -------------------------------------------------------------
class AICollision : public ManeuverTest {
 protected:
  void SetUp() override {
    ManeuverTest::SetUp();
    _gmData.numPlayers = 2;
    for (s32 p : {0, 1}) {
      cars[p].cPlayerIndex = s8(p);
      RMOSetCarState(p, AI_STATE_PLAYERCONTROL);
    }
    for (s32 i = 2; i < 12; ++i) RMOSetCarState(i, AI_STATE_RACE);
    gameData.uTime = 100000;
    AICLConstructor();
  }
  void TearDown() override {
    AICLDestructor();
    ManeuverTest::TearDown();
  }
  void At(f32 seconds) {
    gameData.uTime = u32(100000 + std::lround(seconds * 1000.0f));
    AICLProcess();
  }
  static s32 Count() {
    s32 n = 0;
    for (const AICLColRec_t* r = AICLGetListHead(); r; r = r->pNext) ++n;
    return n;
  }
  std::vector<std::string> Classes() { return JournalArgs("AIRPProcessColRecord"); }
};

TEST_F(AICollision, ComputerCarsTouchingLeaveEveryRecordAlone) {
  AICLUpdateCollisionRecord(&cars[3], &cars[4], 500.0f);
  EXPECT_EQ(AICLGetListHead(), nullptr);
  EXPECT_EQ(AICLGetRecord(&cars[0], &cars[3])->bActive, 0);
  EXPECT_EQ(AICLGetRecord(&cars[0], &cars[4])->iLap, -1);
  // Nor does a contact with the pace car, or one during a replay of a player.
  AICLUpdateCollisionRecord(&cars[0], &cars[43], 500.0f);
  RMOSetCarState(0, AI_STATE_RACE);
  AICLUpdateCollisionRecord(&cars[0], &cars[3], 500.0f);
  EXPECT_EQ(AICLGetListHead(), nullptr);
}

TEST_F(AICollision, TwoHumansOpenBothRecordsAndTheRunIsClassThreeWithoutRespect) {
  AICLUpdateCollisionRecord(&cars[1], &cars[0], 400.0f);
  EXPECT_EQ(AICLGetRecord(&cars[0], &cars[1])->bActive, 1);
  EXPECT_EQ(AICLGetRecord(&cars[1], &cars[0])->bActive, 1);
  EXPECT_EQ(Count(), 2);
  EXPECT_FLOAT_EQ(AICLGetImpulseSubTotal(&cars[0], &cars[1]), 400.0f);
  EXPECT_EQ(AICLClassify(AICLGetRecord(&cars[0], &cars[1])), AICL_CLASS_HUMANS);
  At(1.5f);
  EXPECT_EQ(Count(), 0);
  EXPECT_TRUE(Classes().empty());
  EXPECT_EQ(AICLGetImpulseSubTotal(&cars[0], &cars[1]), 0.0f);
  EXPECT_FLOAT_EQ(AICLGetLastCollisionTime(&cars[0], &cars[1]), 100.0f);
}

TEST_F(AICollision, ARunClosesOneSecondAfterItsLastTouchOrFiveAfterItsFirst) {
  // Touches every half second for three seconds: one run, closed a second
  // after the last touch.
  for (s32 k = 0; k <= 6; ++k) {
    At(0.5f * f32(k));
    AICLUpdateCollisionRecord(&cars[0], &cars[5], 10.0f);
  }
  EXPECT_FLOAT_EQ(AICLGetImpulseSubTotal(&cars[0], &cars[5]), 70.0f);
  At(4.0f);
  EXPECT_EQ(Count(), 1);
  At(4.01f);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(Classes(), std::vector<std::string>{"0 5 0"});
  // Touches that never stop: the run still closes five seconds after its first.
  AbsentClearJournal();
  for (s32 k = 0; k <= 12; ++k) {
    At(10.0f + 0.5f * f32(k));
    EXPECT_EQ(Classes().size(), k <= 10 ? 0u : 1u) << k;
    AICLUpdateCollisionRecord(&cars[0], &cars[5], 10.0f);
  }
  EXPECT_EQ(Classes(), std::vector<std::string>{"0 5 1"});
  EXPECT_FLOAT_EQ(AICLGetRecord(&cars[0], &cars[5])->fFirstContact, 115.5f);  // a new run opened at 15.5 s
}

TEST_F(AICollision, ClassesAreCountedTwicePerLapAndTheImpulseIsCapped) {
  struct Case {
    f32 impulse;
    const char* want;  // class handed on, "" none
  } cases[] = {{150.0f, "1"}, {150.0f, "1"}, {150.0f, ""}, {40.0f, ""}, {60.0f, "0"}, {5000.0f, "2"}};
  f32 t = 0.0f;
  for (const Case& c : cases) {
    AbsentClearJournal();
    At(t);
    AICLUpdateCollisionRecord(&cars[0], &cars[6], c.impulse);
    EXPECT_LE(AICLGetImpulseSubTotal(&cars[0], &cars[6]), 3000.0f);
    At(t + 2.0f);
    const std::vector<std::string> got = Classes();
    EXPECT_EQ(got.empty() ? std::string() : got[0].substr(4), std::string(c.want)) << c.impulse;
    t += 3.0f;
  }
  EXPECT_EQ(AICLGetRecord(&cars[0], &cars[6])->fImpulse, 3000.0f);
  // A new lap clears the counts when the next run opens.
  RMOSetLapNum(0, 1);
  AbsentClearJournal();
  At(t);
  AICLUpdateCollisionRecord(&cars[0], &cars[6], 150.0f);
  At(t + 2.0f);
  EXPECT_EQ(Classes(), std::vector<std::string>{"0 6 1"});
}

TEST_F(AICollision, FiveRecordsAreLookedAtPerTickAndTheListStaysLinked) {
  for (s32 c = 2; c < 9; ++c) AICLUpdateCollisionRecord(&cars[0], &cars[c], 60.0f);
  EXPECT_EQ(Count(), 7);
  At(2.0f);
  EXPECT_EQ(Count(), 2);
  At(2.1f);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(AICLGetListTail(), nullptr);
  // Two adjacent records close between open ones: the tail is the last open one.
  At(10.0f);
  for (s32 c : {2, 3, 4, 5}) AICLUpdateCollisionRecord(&cars[0], &cars[c], 60.0f);
  At(10.5f);
  for (s32 c : {2, 5}) AICLUpdateCollisionRecord(&cars[0], &cars[c], 60.0f);
  At(11.2f);
  ASSERT_EQ(Count(), 2);
  EXPECT_EQ(AICLGetListHead()->pOtherCar, &cars[2]);
  EXPECT_EQ(AICLGetListHead()->pNext->pOtherCar, &cars[5]);
  EXPECT_EQ(AICLGetListTail(), AICLGetListHead()->pNext);
  EXPECT_EQ(AICLGetListTail()->pNext, nullptr);
  // A later run is appended after the tail.
  AICLUpdateCollisionRecord(&cars[0], &cars[9], 60.0f);
  EXPECT_EQ(AICLGetListTail()->pOtherCar, &cars[9]);
  EXPECT_EQ(Count(), 3);
}

TEST_F(AICollision, TheObserverMarksARacingComputerCarThatGotLoose) {
  AIEventObserverC* o = AIEventObserverC::Create();
  EXPECT_EQ(AIEventObserverC::Create(), o);
  struct Case {
    s32 car, state, from, to;
    u8 flag;
  } cases[] = {{4, AI_STATE_RACE, 2, 0, 0},
               {4, AI_STATE_RACE, 0, 1, 1},
               {4, AI_STATE_PITDRIVING, 0, 2, 0},
               {0, AI_STATE_RACE, 0, 2, 0}};
  // The event names its car by a heap address: a copy of the record there.
  Car_t* heapCar = new (MemAllocMem(sizeof(Car_t), 0, 0)) Car_t{};
  for (const Case& c : cases) {
    *heapCar = cars[c.car];
    AICarGetDataByIndex(c.car)->bRegainControl = 0;
    RMOSetCarState(c.car, c.state);
    alignas(4) u8 buf[EQ_HEADER_BYTES + sizeof(RaceEventDriverControlChange_T)] = {};
    _VeltraEvent_t h{EQ_DriverControlChange, u16(sizeof(RaceEventDriverControlChange_T)), 0, -1};
    std::memcpy(buf, &h, sizeof h);
    RaceEventDriverControlChange_T p;
    p.car = EQCarToSlot(heapCar);
    ASSERT_NE(p.car, 0u);
    p.previous = c.from;
    p.next = c.to;
    std::memcpy(buf + EQ_HEADER_BYTES, &p, sizeof p);
    o->Notify(reinterpret_cast<_VeltraEvent_t*>(buf));
    EXPECT_EQ(AICarGetDataByIndex(c.car)->bRegainControl, c.flag) << c.car << " " << c.from << "->" << c.to;
  }
  AIEventObserverC::Destroy();
  EXPECT_EQ(AIEventObserverC::s_pInstance, nullptr);
}

// ---- [SECTION] Obstacles -----------------------------------------------------------------------
class AIObstacle : public ManeuverTest {
 protected:
  void SetUp() override {
    ManeuverTest::SetUp();
    AIOBConstructor();
    ParkOthers({0, 1});
    At(0, 1000.0f);
    Order();
    for (s32 i : {0, 1}) {
      RMOSetCarIsOnRoad(i, 1);
      RMOSetCarState(i, AI_STATE_RACE);
      AICarGetDataByIndex(i)->Speed.fLineSpeed = 150.0f;
    }
    list = AIOBGetList(AICarGetDataByIndex(0)->iUpdateSlot);
  }
  void TearDown() override {
    AIOBDestructor();
    ManeuverTest::TearDown();
  }
  // The two boundary nodes, as the list's build makes them.
  void Walls(f32 in, f32 out) {
    list->aNodes[0] = AIObstacleNode_t{nullptr, -3.4028235e38f, in, &list->aNodes[1], nullptr};
    list->aNodes[1] = AIObstacleNode_t{nullptr, out, 3.4028235e38f, nullptr, &list->aNodes[0]};
    list->pHead = &list->aNodes[0];
    list->pTail = &list->aNodes[1];
    list->uCount = 2;
  }
  // Car 0 at in/out 0, 6 ft wide, on no current line; curbs and aprons.
  void Frame(f32 inCurb, f32 outCurb, f32 inApron, f32 outApron) {
    RMOSetCarInExtent(0, -3.0f);
    RMOSetCarOutExtent(0, 3.0f);
    RMOSetCarInnerCurbInOut(0, inCurb);
    RMOSetCarOuterCurbInOut(0, outCurb);
    cars[0].ai.afRefInOuts[0] = inApron;
    cars[0].ai.afRefInOuts[1] = outApron;
    cars[0].ai.pRefLine->fInOut = 0.0f;
    cars[0].ai.pCurLine->fOffset = 0.0f;
    cars[0].ai.pCurLine->loc.line.type = AI_LINE_NONE;
  }
  AIOBPath_t Path() {
    AIOBPath_t p{};
    AIOBFindPath(&cars[0], &p);
    return p;
  }
  AIObstacleList_t* list = nullptr;
};

TEST_F(AIObstacle, OverlappingIntervalsMergeCarryingTheFirstCarOrElseTheSecond) {
  struct Case {
    Car_t* first;
    Car_t* want;
  } cases[] = {{&cars[5], &cars[5]}, {nullptr, &cars[6]}};
  for (const Case& c : cases) {
    Walls(-40.0f, 40.0f);
    _AIOBListAdd(list, c.first, 0.0f, 10.0f);
    _AIOBListAdd(list, &cars[6], 5.0f, 20.0f);
    _AIOBListAdd(list, &cars[7], 25.0f, 30.0f);
    _AIOBListMerge(list);
    const AIObstacleNode_t* n = list->pHead->pNext;
    EXPECT_EQ(n->pCar, c.want);
    EXPECT_EQ(n->fIn, 0.0f);
    EXPECT_EQ(n->fOut, 20.0f);
    EXPECT_EQ(n->pNext->pCar, &cars[7]);
    EXPECT_EQ(list->pTail->pPrev, n->pNext);
  }
  // The outside wall swallowed by a wide interval: the tail moves back.
  Walls(-40.0f, 40.0f);
  _AIOBListAdd(list, &cars[5], 30.0f, 50.0f);
  _AIOBListMerge(list);
  EXPECT_EQ(list->pTail, list->pHead->pNext);
  EXPECT_EQ(list->pTail->fOut, 3.4028235e38f);
  // Equal in extents keep their order; a full list takes no more.
  Walls(-40.0f, 40.0f);
  _AIOBListAdd(list, &cars[5], 0.0f, 1.0f);
  _AIOBListAdd(list, &cars[6], 0.0f, 2.0f);
  EXPECT_EQ(list->pHead->pNext->pCar, &cars[5]);
  EXPECT_EQ(list->pHead->pNext->pNext->pCar, &cars[6]);
  for (s32 k = 0; k < 60; ++k) _AIOBListAdd(list, &cars[7], 10.0f + f32(k), 10.5f + f32(k));
  EXPECT_EQ(list->uCount, 45u);
}

TEST_F(AIObstacle, ACarInAGapAsWideAsItselfKeepsIt) {
  Frame(-35.0f, 35.0f, -38.0f, 38.0f);
  Walls(-40.0f, 40.0f);
  _AIOBListAdd(list, &cars[5], -20.0f, -3.0f);
  _AIOBListAdd(list, &cars[6], 3.0f, 10.0f);
  const AIOBPath_t p = Path();
  EXPECT_EQ(p.bNoPath, 0);
  EXPECT_EQ(p.fInOut, 0.0f);
  EXPECT_EQ(p.fGapStart, -3.0f);
  EXPECT_EQ(p.fGapEnd, 3.0f);
  EXPECT_EQ(p.iKind, 2);
}

TEST_F(AIObstacle, GapsOnBothSidesGoByKindWhenAboutAsNearElseByDistance) {
  struct Case {
    f32 obstacleOut;  // the outside gap's distance
    f32 wantStart;
    s32 wantKind;
  } cases[] = {{12.0f, 12.0f, 2}, {14.0f, -40.0f, 1}};
  for (const Case& c : cases) {
    // Inside gap (-40, -10) at 10 ft, narrow past the curb: kind 1; outside
    // gap from the obstacle's out extent, kind 2.
    Frame(-25.0f, 35.0f, -35.0f, 38.0f);
    Walls(-40.0f, 40.0f);
    _AIOBListAdd(list, &cars[5], -10.0f, c.obstacleOut);
    const AIOBPath_t p = Path();
    EXPECT_EQ(p.bNoPath, 0);
    EXPECT_EQ(p.fGapStart, c.wantStart) << c.obstacleOut;
    EXPECT_EQ(p.iKind, c.wantKind) << c.obstacleOut;
    EXPECT_FLOAT_EQ(p.fDistance, c.wantStart < 0.0f ? 10.0f : c.obstacleOut);
  }
}

TEST_F(AIObstacle, WithNoRoomAnywhereThePathSpansTheFlankingCars) {
  Frame(-35.0f, 35.0f, -38.0f, 38.0f);
  Walls(-2.0f, 2.0f);
  AIOBPath_t p{};
  p.fDistance = 7.0f;
  p.iKind = 1;
  AIOBFindPath(&cars[0], &p);
  EXPECT_EQ(p.bNoPath, 1);
  EXPECT_EQ(p.fInOut, 0.0f);
  EXPECT_EQ(p.fGapStart, RMOTrafficGetInsideFlankInOut(0));
  EXPECT_EQ(p.fGapEnd, RMOTrafficGetOutsideFlankInOut(0));
  EXPECT_EQ(p.fDistance, 7.0f);
  EXPECT_EQ(p.iKind, 1);
}

TEST_F(AIObstacle, ASlowCarAheadIsAnObstacleByTimeToReachOrNearness) {
  struct Case {
    f32 ahead, speed;  // ft ahead of car 0, car 0's speed (car 1 stopped)
    u8 want;
  } cases[] = {
      {216.2f, 100.0f, 1},  // 200 ft of gap in 2 s
      {216.2f, 66.0f, 0},   // in 3 s
      {116.2f, 10.0f, 1},   // 100 ft: always
      {116.2f, 0.0f, 1},
  };
  for (const Case& c : cases) {
    At(1, 1000.0f + c.ahead);
    Order();
    Speed(0, c.speed);
    Speed(1, 0.0f);
    EXPECT_EQ(AIOBProcess(&cars[0]), c.want) << c.ahead << " " << c.speed;
  }
  // A car moving normally, off the road, or in the pits is no obstacle.
  At(1, 1100.0f);
  Order();
  Speed(0, 100.0f);
  Speed(1, 60.0f);
  EXPECT_EQ(AIOBProcess(&cars[0]), 0);
  Speed(1, 0.0f);
  RMOSetCarIsOnRoad(1, 0);
  EXPECT_EQ(AIOBProcess(&cars[0]), 0);
  RMOSetCarIsOnRoad(1, 1);
  RMOSetCarIsInPits(1, 1);
  EXPECT_EQ(AIOBProcess(&cars[0]), 0);
}

// A car closing on a much slower one: the avoid manoeuvre takes over, picks
// a gap beside it and aims there, clear of it by more than half its width.
TEST_F(AIObstacle, ACarClosingOnASlowOnePicksAGapAndAimsClearOfIt) {
  AI_Globals.fInsideWallClearance = AI_Globals.fOutsideWallClearance = 1.0f;  // a lane from the wall
  At(1, 1120.0f);
  Order();
  Speed(0, 150.0f);
  Speed(1, 5.0f);
  RMOHalfRate(0);
  RMOHalfRate(1);
  for (s32 i : {0, 1}) {
    RMOSetCarInnerCurbInOut(i, cars[i].ai.afRefInOuts[2] + 3.0f);
    RMOSetCarOuterCurbInOut(i, cars[i].ai.afRefInOuts[3] - 3.0f);
  }
  AIManeuver_t m;
  AIManeuverDataInit(&m);
  ASSERT_EQ(AIMAvoidManeuverEval(&cars[0], &m), 1);
  AICarData_t* d = AICarGetDataByIndex(0);
  d->CurManeuver = m;
  AIMAvoidManeuverExecute(&cars[0]);
  AIOBPath_t p;
  std::memcpy(&p, d->CurManeuver.afData, sizeof p);
  ASSERT_EQ(p.bNoPath, 0);
  const f32 half = (RMOGetCarOutExtent(0) - RMOGetCarInExtent(0)) * 0.5f;
  const bool clearInside = p.fInOut + half <= RMOGetCarInExtent(1);
  const bool clearOutside = p.fInOut - half >= RMOGetCarOutExtent(1);
  EXPECT_TRUE(clearInside || clearOutside) << p.fInOut << " car 1 " << RMOGetCarInExtent(1) << ".."
                                           << RMOGetCarOutExtent(1);
  EXPECT_GE(p.fInOut - half, p.fGapStart - 0.01f);
  EXPECT_LE(p.fInOut + half, p.fGapEnd + 0.01f);
}

}  // namespace
