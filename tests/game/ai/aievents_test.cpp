// Collision records and the driver-control observer, obstacles and gap
// choice, teleports with repairs and retirement, and the spotter's calls.
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "game/render/pitaction_local.h"
#include "aimaneuver_fixture.h"
#include "game/ai/aievents.h"
#include "game/ai/aimaneuver.h"
#include "game/ai/airespect.h"
#include "game/ai/aiservices.h"
#include "game/world/bodydamage.h"
#include "game/flow/gsflowstages.h"
#include "game/race/racestate_local.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "game/world/line.h"
#include "Source/Common/Memory/mem.h"
#include "game/audio/voice.h"
#include "support/sound_trace.h"

namespace {

// ---- [SECTION] Collision records -------------------------------------------------------------
class AICollision : public ManeuverTest {
 protected:
  // Cars 0 and 1 are the humans and cars 2 to 11 race under the computer. The humans must be in
  // the player-control state, since a contact of a player's car in any racing replay state opens
  // no record.
  void SetUp() override {
    ManeuverTest::SetUp();
    _gmData.numPlayers = 2;
    for (s32 p : {0, 1}) {
      cars[p].cPlayerIndex = s8(p);
      RMOSetCarState(p, AI_STATE_PLAYERCONTROL);
    }
    for (s32 i = 2; i < 12; ++i) RMOSetCarState(i, AI_STATE_RACE);
    // The clock starts at 100 s, so second t of a test shows up in the records as 100 + t.
    gameData.uTime = 100000;
    AICLConstructor();
    // The ratings are on, so a class handed on shows as a rating change.
    _rsRaceState.raceType = RS_RACETYPE_RACE;
    AIRPConstructor();
    ASSERT_EQ(AIRPIsEnabled(), 1);
  }
  void TearDown() override {
    AICLDestructor();
    ManeuverTest::TearDown();
  }
  // Sets the clock to a time counted from the start of the test, then lets the records close. A
  // touch made after this call therefore comes too late to keep an expired run open. Rounding
  // keeps a product that falls just short of a whole millisecond from losing one.
  void At(f32 seconds) {
    gameData.uTime = u32(100000 + std::lround(seconds * 1000.0f));
    AICLProcess();
  }
  // Counts the open records by following the list, so it also depends on the links being right.
  static s32 Count() {
    s32 n = 0;
    for (const AICLColRec_t* r = AICLGetListHead(); r; r = r->pNext) ++n;
    return n;
  }
  // The classes handed to the ratings since Forget(), as "human other class",
  // read back from each computer car's rating of the human (class 0, 1, 2
  // take 5, 15, 30 off it).
  static std::vector<std::string> Classes() {
    // A rating of exactly 50 means that no class was handed on. Two classes for the same pair
    // would add up, and a sum that fits no single class shows as "?" with the change, such as
    // "?-10" for two of class 0.
    std::vector<std::string> v;
    for (s32 h : {0, 1})
      for (s32 o = 0; o < 44; ++o) {
        const s32 r = AIRPGetRating(&cars[o], &cars[h]);
        if (o == h || r == 50) continue;
        const s32 d = 50 - r;
        const std::string cls = d == 5 ? "0" : d == 15 ? "1" : d == 30 ? "2" : "?" + std::to_string(-d);
        v.push_back(std::to_string(h) + " " + std::to_string(o) + " " + cls);
      }
    return v;
  }
  // Puts each rating of the two humans back to 50, the value Classes() measures from. Without it
  // the effect of an earlier run would be counted again.
  static void Forget() {
    for (s32 h : {0, 1})
      for (s32 o = 0; o < 44; ++o)
        if (o != h) _AIRP_aRatings[o][h] = 50;
  }
};

// A record is kept for a human's car against another car. One that was never opened is inactive,
// has lap -1 and is not in the list.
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

// A single call opens the record in both directions, whichever car is named first. When the run
// closes, the subtotal goes back to 0 but the time of the last contact stays.
TEST_F(AICollision, TwoHumansOpenBothRecordsAndTheRunIsClassThreeWithoutRespect) {
  AICLUpdateCollisionRecord(&cars[1], &cars[0], 400.0f);
  EXPECT_EQ(AICLGetRecord(&cars[0], &cars[1])->bActive, 1);
  EXPECT_EQ(AICLGetRecord(&cars[1], &cars[0])->bActive, 1);
  EXPECT_EQ(Count(), 2);
  EXPECT_FLOAT_EQ(AICLGetImpulseSubTotal(&cars[0], &cars[1]), 400.0f);
  EXPECT_EQ(AICLClassify(AICLGetRecord(&cars[0], &cars[1])), AICL_CLASS_HUMANS);
  // This is 1.5 s after the only touch, past the one second that ends a run.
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
    // Seven touches from 0 to 3 s add up to 70. At 4.0 s exactly one second has passed and the run
    // is still open, so it takes more than a second to close it.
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
  Forget();
  // Exactly five seconds after the first touch, at k = 10, the run is still open. It closes at
  // 15.5 s with 11 touches x 10 = 110, enough for class 1, where the 70 above gave class 0. The
  // touch that follows in the same pass opens the next run.
  for (s32 k = 0; k <= 12; ++k) {
    At(10.0f + 0.5f * f32(k));
    EXPECT_EQ(Classes().size(), k <= 10 ? 0u : 1u) << k;
    AICLUpdateCollisionRecord(&cars[0], &cars[5], 10.0f);
  }
  EXPECT_EQ(Classes(), std::vector<std::string>{"0 5 1"});
  EXPECT_FLOAT_EQ(AICLGetRecord(&cars[0], &cars[5])->fFirstContact, 115.5f);  // a new run opened at 15.5 s
}

// Each case is one run of a single touch. The third 150 hands nothing on because class 1 has been
// counted twice in this lap, 40 is too weak for a class, and class 0 and class 2 still have their
// own counts free.
TEST_F(AICollision, ClassesAreCountedTwicePerLapAndTheImpulseIsCapped) {
  struct Case {
    f32 impulse;
    const char* want;  // class handed on, "" none
  } cases[] = {{150.0f, "1"}, {150.0f, "1"}, {150.0f, ""}, {40.0f, ""}, {60.0f, "0"}, {5000.0f, "2"}};
  f32 t = 0.0f;
  for (const Case& c : cases) {
    Forget();
    At(t);
    AICLUpdateCollisionRecord(&cars[0], &cars[6], c.impulse);
    EXPECT_LE(AICLGetImpulseSubTotal(&cars[0], &cars[6]), 3000.0f);
    // Two seconds are enough to close the run, and the next case starts one second later, so no
    // two cases share a run.
    At(t + 2.0f);
    const std::vector<std::string> got = Classes();
    EXPECT_EQ(got.empty() ? std::string() : got[0].substr(4), std::string(c.want)) << c.impulse;
    t += 3.0f;
  }
  // The capped impulse can still be read after the run has closed.
  EXPECT_EQ(AICLGetRecord(&cars[0], &cars[6])->fImpulse, 3000.0f);
  // A new lap clears the counts when the next run opens.
  RMOSetLapNum(0, 1);
  Forget();
  At(t);
  AICLUpdateCollisionRecord(&cars[0], &cars[6], 150.0f);
  At(t + 2.0f);
  EXPECT_EQ(Classes(), std::vector<std::string>{"0 6 1"});
}

// Seven records have run out at 2.0 s, but one tick handles only five, so two remain for the next
// tick. An empty list has a null tail as well as a null head.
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
  // Half a second after the first touches nothing closes. Only cars 2 and 5 are touched again, so
  // at 11.2 s they are 0.7 s old while 3 and 4 are 1.2 s old and close.
  At(10.5f);
  for (s32 c : {2, 5}) AICLUpdateCollisionRecord(&cars[0], &cars[c], 60.0f);
  At(11.2f);
  ASSERT_EQ(Count(), 2);
  EXPECT_EQ(AICLGetListHead()->pOtherCar, &cars[2]);
  EXPECT_EQ(AICLGetListHead()->pNext->pOtherCar, &cars[5]);
  // With the two middle records gone, the head must link straight to the record that is now the
  // tail.
  EXPECT_EQ(AICLGetListTail(), AICLGetListHead()->pNext);
  EXPECT_EQ(AICLGetListTail()->pNext, nullptr);
  // A later run is appended after the tail.
  AICLUpdateCollisionRecord(&cars[0], &cars[9], 60.0f);
  EXPECT_EQ(AICLGetListTail()->pOtherCar, &cars[9]);
  EXPECT_EQ(Count(), 3);
}

TEST_F(AICollision, TheObserverMarksARacingComputerCarThatGotLoose) {
  // A second Create returns the instance that already exists, and Destroy clears the pointer to
  // it.
  AIEventObserverC* o = AIEventObserverC::Create();
  EXPECT_EQ(AIEventObserverC::Create(), o);
  // Only the second case sets the flag: a computer car in the racing state whose control goes from
  // 0 to 1. Coming back to 0, driving in the pits or being a human's car leaves it at 0.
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
    // Cleared before each event, so a flag set by the case before is not taken for this one's.
    AICarGetDataByIndex(c.car)->bRegainControl = 0;
    RMOSetCarState(c.car, c.state);
    // The event is one block, the header followed at once by its data. The buffer is aligned
    // because Notify reads the header in place, while the data is copied in byte by byte.
    alignas(4) u8 buf[EQ_HEADER_BYTES + sizeof(RaceEventDriverControlChange_T)] = {};
    _VeltraEvent_t h{EQ_DriverControlChange, u16(sizeof(RaceEventDriverControlChange_T)), 0, -1};
    std::memcpy(buf, &h, sizeof h);
    RaceEventDriverControlChange_T p;
    // The event carries a slot value instead of a pointer, and 0 would mean that the address could
    // not be expressed as one.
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
  // Only cars 0 and 1 stay on the scene. Both get the same normal line speed, against which a car
  // counts as slow.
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
    // The list belongs to car 0's update slot and is valid until AIOBDestructor. The tests write
    // to it directly and then let AIOBFindPath read it.
    list = AIOBGetList(AICarGetDataByIndex(0)->iUpdateSlot);
  }
  void TearDown() override {
    AIOBDestructor();
    ManeuverTest::TearDown();
  }
  // The two boundary nodes, as the list's build makes them.
  void Walls(f32 in, f32 out) {
    // The inside wall reaches from the lowest float up to in, the outside wall from out to the
    // highest, so the free room lies between in and out. The two nodes count as used, which is why
    // uCount starts at 2.
    list->aNodes[0] = AIObstacleNode_t{nullptr, -3.4028235e38f, in, &list->aNodes[1], nullptr};
    list->aNodes[1] = AIObstacleNode_t{nullptr, out, 3.4028235e38f, nullptr, &list->aNodes[0]};
    list->pHead = &list->aNodes[0];
    list->pTail = &list->aNodes[1];
    list->uCount = 2;
  }
  // Car 0 at in/out 0, 6 ft wide, on no current line; curbs and aprons.
  void Frame(f32 inCurb, f32 outCurb, f32 inApron, f32 outApron) {
    // The extents of -3 and 3 make the car 6 ft wide, the width a gap must offer. Values grow
    // toward the outside.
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
  // The path starts zeroed, so a field that AIOBFindPath leaves alone reads 0.
  AIOBPath_t Path() {
    AIOBPath_t p{};
    AIOBFindPath(&cars[0], &p);
    return p;
  }
  AIObstacleList_t* list = nullptr;
};

// Intervals 0 to 10 and 5 to 20 overlap and become 0 to 20, while 25 to 30 stays apart. The merged
// node keeps the first car, or takes the second one's if the first has none.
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
    // The links must hold in both directions after a node has been taken out.
    EXPECT_EQ(list->pTail->pPrev, n->pNext);
  }
  // The outside wall swallowed by a wide interval: the tail moves back.
  Walls(-40.0f, 40.0f);
  // The interval 30 to 50 reaches past the wall at 40, so both become one node from 30 to the
  // highest float, and that node is the new tail.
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
  // Of these 60 only 41 fit: the list stops at 45 nodes, with the two walls and cars 5 and 6
  // already in it.
  for (s32 k = 0; k < 60; ++k) _AIOBListAdd(list, &cars[7], 10.0f + f32(k), 10.5f + f32(k));
  EXPECT_EQ(list->uCount, 45u);
}

// The gap from -3 to 3 is exactly 6 ft, as wide as the car, so an equal width is enough and the
// car stays at 0.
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

// The inside gap is 10 ft away. At 12 ft the outside gap wins for its better kind, although it is
// 2 ft farther. At 14 ft the difference is 4 ft and the nearer gap wins despite its kind.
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
    // One obstacle from -10 to the case's value splits the room into the two gaps, with car 0
    // inside the obstacle.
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
  // Only 4 ft between the walls, less than the 6 ft the car needs.
  Walls(-2.0f, 2.0f);
  AIOBPath_t p{};
  // These values are set beforehand to show that a search without a result leaves distance and
  // kind as the caller had them.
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

// The distance counts from bumper to bumper: 216.2 ft less a car length of 16.2 is 200 ft. At 100
// ft/s that takes 2 s and the car is an obstacle, at 66 ft/s about 3 s and it is not. A gap of 100
// ft counts at whatever speed, even at rest, where no time to reach can be worked out.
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
  // One condition changes at a time: car 1 first moves normally, then stands off the road, then
  // stands on the road but in the pits.
  Speed(1, 60.0f);
  EXPECT_EQ(AIOBProcess(&cars[0]), 0);
  Speed(1, 0.0f);
  RMOSetCarIsOnRoad(1, 0);
  EXPECT_EQ(AIOBProcess(&cars[0]), 0);
  RMOSetCarIsOnRoad(1, 1);
  RMOSetCarIsInPits(1, 1);
  EXPECT_EQ(AIOBProcess(&cars[0]), 0);
}

// With every other car moving there is no obstacle; a stopped car counts
// only where the walk ahead reaches it, not just behind.
TEST_F(AIObstacle, OnlyAStoppedCarTheWalkAheadReachesIsAnObstacle) {
  // All cars get a normal speed and a place on the road, so the ones stopped below are the only
  // possible obstacles.
  for (s32 i = 0; i < CAR_MAX; ++i) {
    Speed(i, 100.0f);
    AICarGetDataByIndex(i)->Speed.fLineSpeed = 150.0f;
    RMOSetCarIsOnRoad(i, 1);
  }
  At(1, 1100.0f);
  // Car 2 is 50 ft behind car 0 and car 1 is 100 ft ahead.
  At(2, 950.0f);
  Order();
  EXPECT_EQ(AIOBProcess(&cars[0]), 0);
  Speed(2, 0.0f);
  EXPECT_EQ(AIOBProcess(&cars[0]), 0);
  Speed(1, 0.0f);
  EXPECT_EQ(AIOBProcess(&cars[0]), 1);
  // Two walls and car 1. Car 2 is also stopped, but the walk ahead does not reach it and it gets
  // no node.
  EXPECT_EQ(list->uCount, 3u);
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
  // The evaluation fills a separate record. It must be copied into the driver's current manoeuvre
  // before the execute step, which works on that one.
  ASSERT_EQ(AIMAvoidManeuverEval(&cars[0], &m), 1);
  AICarData_t* d = AICarGetDataByIndex(0);
  d->CurManeuver = m;
  AIMAvoidManeuverExecute(&cars[0]);
  AIOBPath_t p;
  // The manoeuvre keeps its path in a plain float array, so it is copied out as bytes instead of
  // being read through another type.
  std::memcpy(&p, d->CurManeuver.afData, sizeof p);
  ASSERT_EQ(p.bNoPath, 0);
  const f32 half = (RMOGetCarOutExtent(0) - RMOGetCarInExtent(0)) * 0.5f;
  // Clear on the inside means that the car's outer edge stays at or below car 1's inner edge. The
  // other side is the mirror image, and either one will do.
  const bool clearInside = p.fInOut + half <= RMOGetCarInExtent(1);
  const bool clearOutside = p.fInOut - half >= RMOGetCarOutExtent(1);
  EXPECT_TRUE(clearInside || clearOutside) << p.fInOut << " car 1 " << RMOGetCarInExtent(1) << ".."
                                           << RMOGetCarOutExtent(1);
  // The whole width has to fit in the chosen gap, with 0.01 ft allowed for rounding.
  EXPECT_GE(p.fInOut - half, p.fGapStart - 0.01f);
  EXPECT_LE(p.fInOut + half, p.fGapEnd + 0.01f);
}


// ---- [SECTION] Teleports, repairs and retirement ---------------------------------------------------
class AITeleport : public ManeuverTest {
 protected:
  // Cars 0 to 7 each get their own body damage record and the pit stall of their own number. The
  // fixed seed makes the random choice about racing for points repeatable.
  void SetUp() override {
    ManeuverTest::SetUp();
    InitRand(35);
    ParkOthers({});
    Order();
    for (s32 i = 0; i < 8; ++i) {
      cars[i].pBodyDamage = &body[i];
      cars[i].iPitStall = i;
      RMOSetCarState(i, AI_STATE_RACE);
      for (s32 w = 0; w < 4; ++w) r->tires[i][w].fCondition = 1.0f;
    }
  }
  void TearDown() override {
    _rsRaceState.raceType = 0;
    DeInitRand();
    ManeuverTest::TearDown();
  }
  // The car stands on the line point, facing along it.
  void ExpectOnLine(s32 i, const LineLocId_t& loc, f32 lateral) {
    // The expected place is the line point moved sideways by the lateral distance. For a forward
    // vector (0, 1) the offset is (lateral, 0), so positive is to the right.
    Vec3_t p;
    LineGetPos(&loc, &p);
    s32 yaw = 0;
    Vec2_t fwd{}, side{};
    LineGetYawAndVectors(&loc, &yaw, &fwd, &side);
    const Vec4_t& at = r->body[i].vPosition;
    EXPECT_NEAR(at.vx, p.vx + fwd.vy * lateral, 1e-3f);
    EXPECT_NEAR(at.vy, p.vy - fwd.vx * lateral, 1e-3f);
    // The mask brings the difference into one turn, so an error of -5 shows up as one turn less 5.
    // That is why both ends of the range are accepted.
    const s32 dyaw = (r->body[i].oAngles.vz - yaw) & (MATH_ANGLE_ONETURN - 1);
    EXPECT_TRUE(dyaw < 16 || dyaw > MATH_ANGLE_ONETURN - 16) << dyaw;  // rounding of the axes only
    EXPECT_NEAR(r->body[i].vYAxis.vx, fwd.vx, 1e-4f);
    EXPECT_NEAR(r->body[i].vYAxis.vy, fwd.vy, 1e-4f);
  }
  CarBodyDamage_t body[8] = {};
};

// Speed, the stuck mark and a chosen line type are set first so that the teleport has something to
// clear. Afterwards the current line is the one asked for, while iLineType is back to none.
TEST_F(AITeleport, ALineTeleportPutsTheCarExactlyBesideTheLineAtRest) {
  const LineLocId_t loc{LineId_t{1, 0}, 3, 0.5f};
  r->phys[0].fSpeed = 120.0f;
  RMOSetCarIsStuck(0, 1);
  cars[0].ai.iLineType = 1;
  AICarTeleportRelativeToLine(&cars[0], 1, 0, 3, 0.5f, 3.0f, 0.0f);
  ExpectOnLine(0, loc, 3.0f);
  const AILine_t* cur = cars[0].ai.pCurLine;
  EXPECT_EQ(cur->loc.line.type, 1);
  EXPECT_EQ(cur->loc.segment, 3);
  EXPECT_EQ(cur->loc.t, 0.5f);
  EXPECT_EQ(cur->fOffset, 3.0f);
  EXPECT_EQ(cars[0].ai.iLineType, AI_LINE_NONE);
  EXPECT_EQ(AICarGetDataByIndex(0)->fTargetInOut, 3.0f);
  EXPECT_EQ(cars[0].ai.fTargetSpeed, 0.0f);
  EXPECT_EQ(r->body[0].vMomentum.vx, 0.0f);
  EXPECT_EQ(r->body[0].vMomentum.vy, 0.0f);
  EXPECT_EQ(RMOGetCarIsStuck(0), 0);
  EXPECT_EQ(RMOGetLastStuckCheckLap(0), -1.0f);
  // The AI's own search finds it 3 ft to the right of the line.
  AILine_t again{};
  const Vec4_t q = r->body[0].vPosition;
  // The check in the other direction: a fresh nearest-point search from the new position must give
  // back the offset of 3 ft.
  AILineCalcNearestPoint(0, 1, 0, &again, &q);
  EXPECT_NEAR(again.fOffset, 3.0f, 0.01f);
  // Moving: the speed argument is in mph.
  AICarTeleportRelativeToLine(&cars[0], 1, 0, 5, 0.25f, 0.0f, 60.0f);
  ExpectOnLine(0, LineLocId_t{LineId_t{1, 0}, 5, 0.25f}, 0.0f);
  const Vec4_t& m = r->body[0].vMomentum;
  // Momentum divided by mass is the movement in 1/60 s. Times 60 it gives 88 ft/s, which is 60
  // mph, while the target speed stays in mph.
  const f32 mass = Physics_Constants[PHYSOBJ_TYPE_CAR].fMass;
  EXPECT_NEAR(std::sqrt(m.vx * m.vx + m.vy * m.vy + m.vz * m.vz) / mass * 60.0f, 88.0f, 0.05f);
  EXPECT_EQ(cars[0].ai.fTargetSpeed, 60.0f);
}

// The asked line type becomes the current line, but the reference line is of type 0 in both cases.
TEST_F(AITeleport, AStartPositionTeleportStandsOnThePlacementAndFindsTheLine) {
  struct Case {
    s32 type;
  } cases[] = {{1}, {0}};
  for (const Case& c : cases) {
    ptrack_car_pos_t p{};
    ASSERT_TRUE(PtkGetInitPos(2, 2, 0, &p));
    RMOSetCarIsStuck(0, 1);
    AICarTeleportToInitPos(&cars[0], &p, c.type, 0);
    EXPECT_NEAR(r->body[0].vPosition.vx, p.pos.vx, 1e-3f);
    EXPECT_NEAR(r->body[0].vPosition.vy, p.pos.vy, 1e-3f);
    // Both forward axes have length 1, so a product of 1 means the same heading.
    EXPECT_NEAR(r->body[0].vYAxis.vx * p.axisY.vx + r->body[0].vYAxis.vy * p.axisY.vy, 1.0f, 1e-3f);
    EXPECT_EQ(cars[0].ai.pCurLine->loc.line.type, c.type);
    EXPECT_EQ(cars[0].ai.pRefLine->loc.line.type, 0);
    EXPECT_EQ(RMOGetCarIsStuck(0), 0);
  }
}

TEST_F(AITeleport, ATeleportToALineTheTrackLacksLeavesTheCarWhereItIs) {
  At(0, 500.0f);
  const Vec4_t before = r->body[0].vPosition;
  AICarTeleportRelativeToLine(&cars[0], 10, 200, 0, 0.0f, 0.0f, 0.0f);
  AICarTeleportRelativeToLine(&cars[0], 1, 0, 100000, 0.0f, 0.0f, 0.0f);
  AICarTeleportRelativeToLine(&cars[0], 25, 0, 0, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(r->body[0].vPosition.vx, before.vx);
  EXPECT_EQ(r->body[0].vPosition.vy, before.vy);
}

TEST_F(AITeleport, AStallTeleportFacesTheStallLineStoppedInTheRightState) {
  struct Case {
    u8 driving;
    s32 state;
  } cases[] = {{0, AI_STATE_PITWAIT}, {1, AI_STATE_PITDRIVING}};
  for (const Case& c : cases) {
    // Speed, skid and the pitting flag are set anew in each pass, so each pass has to clear them
    // itself.
    r->phys[2].fSpeed = 80.0f;
    r->tires[2][1].auSkid[0] = 5;
    AICarGetDataByIndex(2)->bPitting = 1;
    AICarTeleportToPitStall(&cars[2], 0, 0, c.driving);
    ExpectOnLine(2, LineLocId_t{LineId_t{10, 2}, 0, 0.0f}, 0.0f);
    EXPECT_EQ(r->phys[2].fSpeed, 0.0f);
    EXPECT_EQ(RMOGetCarState(2), c.state);
    EXPECT_EQ(cars[2].ai.iMotionModel, 1);
    EXPECT_EQ(RMOGetCarIsInPits(2), 1);
    EXPECT_EQ(RMOGetCarIsOnRoad(2), 0);
    EXPECT_EQ(AICarGetDataByIndex(2)->bPitting, 0);
    EXPECT_EQ(r->body[2].vAngMomentum.vz, 0.0f);
    for (s32 w = 0; w < 4; ++w) {
      // The odd tires, 1 and 3, are turned by half a turn against the even ones.
      EXPECT_EQ(r->tires[2][w].iRenderYaw, (w & 1) ? MATH_ANGLE_HALFTURN : 0);
      EXPECT_EQ(r->tires[2][w].fLoad, 0.24574308f);
      EXPECT_EQ(r->tires[2][w].auSkid[0], 0);
    }
  }
  // Repaired on the way in.
  r->damage[2].fFuelUsed = 0.5f;
  r->damage[2].afTire[3] = 0.3f;
  AICarTeleportToPitStall(&cars[2], 1, 0, 0);
  EXPECT_EQ(r->damage[2].fFuelUsed, 0.0f);
  EXPECT_EQ(r->damage[2].afTire[3], 0.0f);
}

// Follows one car through retirement and back. The second argument says whether it will return, 1
// for car 3 and 0 for car 4. On the way out the engine and the fuel cell are repaired, ready for
// the return.
TEST_F(AITeleport, ARetiredComputerCarIsHiddenInItsStallAndReturnsOnce) {
  SoundTraceScope sound;
  _rsRaceState.raceType = RS_RACETYPE_RACE;
  _gmData.numLaps = 100;
  CarLeader = &cars[0];
  RMOSetLapNum(0, 10);
  r->damage[3].fEngine = 0.0f;
  r->damage[3].uFuelCell = 0;
  AbsentClearJournal();
  SoundTrace().clear();
  // Shown beforehand, so that hiding it is a visible change.
  cars[3].render.uFlags |= 0x20u;
  AICarTeleportOutOfGame(&cars[3], 1);
  AICarData_t* d = AICarGetDataByIndex(3);
  ExpectOnLine(3, LineLocId_t{LineId_t{10, 3}, 0, 0.0f}, 0.0f);
  EXPECT_EQ(cars[3].render.uFlags & 0x20u, 0u);  // hidden
  EXPECT_EQ(d->bOutOfRace, 1);
  EXPECT_EQ(d->bWillReturnToRace, 1);
  EXPECT_EQ(d->bOutForPoints, 1);
  EXPECT_EQ(RMOGetCarState(3), AI_STATE_PITWAIT);
  EXPECT_EQ(RMOGetCarIsInPits(3), 1);
  EXPECT_EQ(r->damage[3].fEngine, 1.0f);
  EXPECT_EQ(r->damage[3].uFuelCell, 1);
  EXPECT_EQ(r->phys[3].fSpeed, 0.0f);
  // Back into the race: visible, free to leave the stall, never for points again.
  AICarReturnToRace(&cars[3]);
  EXPECT_EQ(cars[3].render.uFlags & 0x20u, 0x20u);
  EXPECT_EQ(CountCalls(SoundCalls(), "NSpeechPlayCarReturning"), 1);
  EXPECT_EQ(d->bOutOfRace, 0);
  EXPECT_EQ(d->bWillReturnToRace, 0);
  EXPECT_EQ(d->bReturnedToRace, 1);
  EXPECT_EQ(d->bLeaveStall, 1);
  EXPECT_EQ(RMOGetCarRaceState(3), 3);
  // The choice to race for points is random, so a single 0 would prove little. At roughly one yes
  // in three, fifty draws without a yes are practically impossible unless the returned car is
  // excluded.
  for (s32 k = 0; k < 50; ++k) EXPECT_EQ(AICarWillRaceForPoints(&cars[3]), 0);
  // A human's car out of the game is drawn as a ghost, not hidden.
  cars[4].cPlayerIndex = 0;
  cars[4].render.uFlags |= 0x20u;
  AbsentClearJournal();
  SoundTrace().clear();
  AICarTeleportOutOfGame(&cars[4], 0);
  // Bit 0x10 marks the ghost and bit 0x20 a car that is shown. Both must be set here, where car 3
  // lost 0x20.
  EXPECT_EQ(cars[4].render.uFlags & 0x10u, 0x10u);
  EXPECT_EQ(cars[4].render.uFlags & 0x20u, 0x20u);  // still shown
  EXPECT_EQ(AICarGetDataByIndex(4)->bWillReturnToRace, 0);
}

// With the leader on lap 40 of 100 there are 60 laps left and the draw is open. On lap 41 there
// are 59 left and the answer is 0 each time.
TEST_F(AITeleport, OnlyARaceWithMostLapsLeftIsRacedForPointsAndThenAboutOneTimeInThree) {
  _gmData.numLaps = 100;
  CarLeader = &cars[0];
  struct Case {
    s32 raceType;
    s16 leaderLap;
    bool possible;
  } cases[] = {{RS_RACETYPE_RACE, 10, true},
               {RS_RACETYPE_PRACTICE, 10, false},
               {RS_RACETYPE_RACE, 41, false},  // 59 left of 100
               {RS_RACETYPE_RACE, 40, true}};
  for (const Case& c : cases) {
    _rsRaceState.raceType = c.raceType;
    RMOSetLapNum(0, c.leaderLap);
    s32 yes = 0;
    // A thousand draws should give around 300 yeses. The limits of 220 and 380 leave room for
    // chance but would catch a rate of one in two or one in five.
    for (s32 k = 0; k < 1000; ++k) yes += AICarWillRaceForPoints(&cars[5]);
    if (c.possible) {
      EXPECT_GT(yes, 220) << c.leaderLap;
      EXPECT_LT(yes, 380) << c.leaderLap;
    } else {
      EXPECT_EQ(yes, 0) << c.raceType << " " << c.leaderLap;
    }
  }
  // With no laps there is no share left to work out, and the answer must be 0.
  _gmData.numLaps = 0;  // a race without laps
  EXPECT_EQ(AICarWillRaceForPoints(&cars[5]), 0);
}

// Flag 8 changes tires 1 and 3, flag 4 tires 0 and 2, and flag 16 all four. Flags add up, so 8 and
// 4 together also make 0x0F.
TEST_F(AITeleport, AStopChangesTheTiresItWasTimedForAndClearsTheirBlownBits) {
  struct Case {
    u32 flags;
    u8 changed;  // tires, bit w = tire w
  } cases[] = {{8, 0x0A}, {4, 0x05}, {16, 0x0F}, {8 | 4, 0x0F}, {16 | 8, 0x0F}, {0, 0x00}};
  for (const Case& c : cases) {
    for (s32 w = 0; w < 4; ++w) {
      r->damage[1].afTire[w] = 0.5f;
      // A value that no repair would produce, so a tire that should be left alone must show
      // exactly this again.
      r->tires[1][w].fCondition = 0.505f;
    }
    // All four tires start blown. After flag 8 the bits of tires 1 and 3 are gone and 0x0F becomes
    // 0x05.
    r->damage[1].uTireFlags = 0x0F;
    AICarGetDataByIndex(1)->uPitServiceFlags = c.flags;
    AICarRepair(&cars[1]);
    for (s32 w = 0; w < 4; ++w) {
      const bool on = (c.changed >> w) & 1;
      EXPECT_EQ(r->damage[1].afTire[w], on ? 0.0f : 0.5f) << c.flags << " tire " << w;
      EXPECT_EQ(r->tires[1][w].fCondition, on ? 1.0f : 0.505f) << c.flags << " tire " << w;
    }
    // A changed blown tire is blown no more; the others stay blown.
    EXPECT_EQ(r->damage[1].uTireFlags, u8(0x0F & ~c.changed)) << c.flags;
  }
  // Flag 1 gives back half a tank and does not go below 0 used: 0.7 becomes 0.2 and 0.3 becomes 0.
  // Flag 2 alone fills up completely, but with both flags set the half tank applies.
  struct Fuel {
    u32 flags;
    f32 before, after;
  } fuel[] = {{1, 0.7f, 0.2f}, {1, 0.3f, 0.0f}, {2, 0.7f, 0.0f}, {1 | 2, 0.7f, 0.2f}, {0, 0.7f, 0.7f}};
  for (const Fuel& f : fuel) {
    r->damage[1].fFuelUsed = f.before;
    AICarGetDataByIndex(1)->uPitServiceFlags = f.flags;
    AICarRepair(&cars[1]);
    EXPECT_NEAR(r->damage[1].fFuelUsed, f.after, 1e-6f) << f.flags;
  }
}

// Zone damage is kept twice, in the race monitor's record and in the car's body record, and a full
// repair has to clear both.
TEST_F(AITeleport, AFullRepairLeavesNoDamage) {
  CarDamage_t& dm = r->damage[6];
  for (s32 z = 0; z < 11; ++z) dm.aZone[z] = 200, body[6].aZone[z] = 200, body[6].aiZoneState[z] = 2;
  for (s32 t = 0; t < 63; ++t) body[6].aTarget[t] = 100;
  for (s32 w = 0; w < 4; ++w) dm.afTire[w] = 0.4f, r->tires[6][w].fCondition = 0.6f;
  dm.uArea1 = dm.uArea2 = dm.uTotal = 9;
  dm.fFuelUsed = 0.8f;
  AICarFullRepair(&cars[6]);
  for (s32 z = 0; z < 11; ++z) {
    EXPECT_EQ(dm.aZone[z], 0) << z;
    EXPECT_EQ(body[6].aZone[z], 0) << z;
    EXPECT_EQ(body[6].aiZoneState[z], 0) << z;
  }
  for (s32 t = 3; t < 63; ++t) EXPECT_EQ(body[6].aTarget[t], 0) << t;
  for (s32 w = 0; w < 4; ++w) {
    EXPECT_EQ(dm.afTire[w], 0.0f);
    EXPECT_EQ(r->tires[6][w].fCondition, 1.0f);
  }
  // The three are unsigned and small, so their sum is 0 only if each of them is.
  EXPECT_EQ(dm.uArea1 + dm.uArea2 + dm.uTotal, 0);
  EXPECT_EQ(dm.fFuelUsed, 0.0f);
}

// A car waiting in its stall is sent to a line of type 0, one driving in the pits to a fast line
// of type 1. With controller kind 2 the stop is not aborted and line and flags stay as they are,
// yet the running pit action is stopped in all three cases.
TEST_F(AITeleport, AnAbortedStopSendsTheCarBackToARacingLine) {
  SoundTraceScope sound;
  struct Case {
    s32 state, kind;
    s32 wantType;
    u8 aborted;
  } cases[] = {{AI_STATE_PITWAIT, 0, 0, 1}, {AI_STATE_PITDRIVING, 0, 1, 1}, {AI_STATE_PITWAIT, 2, 7, 0}};
  for (const Case& c : cases) {
    AICarData_t* d = AICarGetDataByIndex(0);
    // The flags and lines are set again for each case because an aborted stop changes them.
    d->bPitStopAborted = 0;
    d->bPitting = 1;
    d->EndLine = LineId_t{3, 0};
    cars[0].ai.iLineType = 7;
    cars[0].ai.uLineSubIndex = 4;
    cars[0].iControllerKind = c.kind;
    RMOSetCarState(0, c.state);
    AbsentClearJournal();
    _PitActionCalls = {};
    SoundTrace().clear();
    AIAbortPlayerPitStop(&cars[0]);
    EXPECT_EQ(cars[0].ai.iLineType, c.wantType) << c.state;
    EXPECT_EQ(d->bPitStopAborted, c.aborted);
    EXPECT_EQ(d->bPitting, c.aborted ? 0 : 1);
    if (c.aborted) {
      EXPECT_EQ(d->EndLine.type, AI_LINE_NONE);
      // On a fast line the sub-index comes from the choice made for pitting, otherwise it is 0.
      // The 4 set above must be gone either way.
      EXPECT_EQ(cars[0].ai.uLineSubIndex, c.wantType == 1 ? u8(AISSelectFastLineForPitting(&cars[0])) : 0);
    }
    EXPECT_EQ(_PitActionCalls.StopCurrent, 1u);
  }
  cars[0].iControllerKind = 0;
}

// ---- [SECTION] Spotter and track warnings -------------------------------------------------------------
class AISpotter : public ManeuverTest {
 protected:
  // The spotter speaks only for a human's car during the race, so the stage query reports a
  // running race and car 0 belongs to player 0. TearDown removes both overrides, as they would
  // reach into later tests.
  void SetUp() override {
    ManeuverTest::SetUp();
    RSSetFlowStageQuery([] { return int(FS_RACE_RACE); });
    ParkOthers({0, 1});
    cars[0].cPlayerIndex = 0;
    for (s32 i : {0, 1}) {
      RMOSetCarIsOnRoad(i, 1);
      RMOSetCarState(i, i == 0 ? AI_STATE_PLAYERCONTROL : AI_STATE_RACE);
      r->tires[i][0].fLoad = 0.3f;
    }
    gameData.uTime = 50000;
    _rsRaceState.flag = 0;
    AITrafficConstructor();
    // The speech takes every call the spotter's checks let through.
    for (s32 i : {0, 1}) RMOSetLapNum(i, 2);
    // Opened again for each test, since one test closes it. The override captures nothing and
    // reads this static member, so a change takes effect at the next call.
    g_gate = 1;
    NSpeechSetGateOverride([](s32, s8) { return g_gate; });
  }
  void TearDown() override {
    NSpeechSetGateOverride(nullptr);
    RSSetFlowStageQuery(nullptr);
    ManeuverTest::TearDown();
  }
  static inline u8 g_gate = 1;
  SoundTraceScope sound_;
  // Car 1 `ahead` ft from car 0 and `side` ft across; speeds; traffic refreshed.
  void Scene(f32 ahead, f32 side, f32 v0, f32 v1) {
    // The order matters: the cars are placed and sorted before the speeds are set, and the traffic
    // lists are built last from the finished scene.
    At(0, 1000.0f);
    At(1, 1000.0f + ahead, side);
    Order();
    Speed(0, v0);
    Speed(1, v1);
    Car_t* list[3] = {&cars[0], &cars[1], nullptr};
    RMOTrafficUpdate(list);
    RMOTrafficUpdate(list);
  }
  // Hands over the neighbour calls and empties the trace, so each check sees only what was said
  // since the last one.
  std::vector<std::string> Calls() {
    std::vector<std::string> v = SoundArgs("NSpeechPlayNeighbor");
    AbsentClearJournal();
    SoundTrace().clear();
    return v;
  }
};

// The snapshot remembers which car was last announced on each side. A new neighbour gives the
// first call, the same one again gives "still there", and an empty side after a neighbour gives
// one clear call.
TEST_F(AISpotter, ACarAlongsideIsCalledThenStillThereThenClearOnce) {
  Scene(5.0f, 8.0f, 140.0f, 150.0f);
  const bool outside = RMOTrafficGetOutsideFlank(0) == &cars[1];
  ASSERT_TRUE(outside || RMOTrafficGetInsideFlank(0) == &cars[1]);
  // The wording depends on the side of the track and on the direction of travel: on a
  // counterclockwise track the outside is to the right, on a clockwise one to the left.
  const bool ccw = TrackIsClockwise() == 0;
  std::string first = "1 ";
  if (outside) first += ccw ? "0x24 0x15" : "0x10 0xa4";
  else first += ccw ? "0x18 0x26" : "0x20 0x54";
  AbsentClearJournal();
  AICarGenerateNeighborEvents(&cars[0]);
  EXPECT_EQ(Calls(), std::vector<std::string>{first});
  EXPECT_EQ(outside ? AIT_TrafficSnapshots[0].pOutside : AIT_TrafficSnapshots[0].pInside, &cars[1]);
  for (s32 k = 0; k < 3; ++k) {
    AICarGenerateNeighborEvents(&cars[0]);
    EXPECT_EQ(Calls(), std::vector<std::string>{"1 0x80 0x4"});
  }
  // The speech turning a call down keeps the snapshot: the next update asks again.
  g_gate = 0;
  const f32 taken = AIT_TrafficSnapshots[0].fTime;
  // The clock moves on so that a snapshot taken now would carry another time. An unchanged time
  // proves that the refused call left the old one in place.
  gameData.uTime = 60000;
  AICarGenerateNeighborEvents(&cars[0]);
  EXPECT_EQ(AIT_TrafficSnapshots[0].fTime, taken);
  g_gate = 1;
  // Only drops the traced calls, so the next check does not see them.
  Calls();
  // Car 1 drops back out of sight: one clear call, then nothing.
  Scene(-400.0f, 8.0f, 150.0f, 140.0f);
  ASSERT_EQ(RMOTrafficGetOutsideFlank(0), nullptr);
  ASSERT_EQ(RMOTrafficGetInsideFlank(0), nullptr);
  AICarGenerateNeighborEvents(&cars[0]);
  EXPECT_EQ(Calls(), std::vector<std::string>{"0 0x40 0x4"});
  // The snapshot now holds no neighbour, so there is nothing left to clear.
  AICarGenerateNeighborEvents(&cars[0]);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(AISpotter, AFastCarAlreadyWellAheadOrBehindIsNotAnnounced) {
  // Distance and speed must both speak against a call. 25 ft ahead and 30 faster is left out,
  // while 10 ft ahead at the same speed, or 25 ft ahead and only 10 faster, is announced. The same
  // holds behind the car.
  struct Case {
    f32 ahead, v1;
    bool called;
  } cases[] = {{25.0f, 170.0f, false}, {-25.0f, 110.0f, false}, {10.0f, 170.0f, true}, {-10.0f, 110.0f, true},
               {25.0f, 150.0f, true}};
  for (const Case& c : cases) {
    // Starts each case with an empty snapshot, otherwise the neighbour of the case before would
    // count as still there.
    AITrafficConstructor();
    Scene(c.ahead, 8.0f, 140.0f, c.v1);
    // Still on the outside list (the race monitor keeps a flanker a little
    // past the overlap of the boxes).
    _RMOTraffic_pCur[0]->outsideFlank = 1;
    _RMOTraffic_pCur[0]->insideFlank = -1;
    _RMOTraffic_pCur[0]->numOutside = 1;
    _RMOTraffic_pCur[0]->numInside = 0;
    AbsentClearJournal();
    AICarGenerateNeighborEvents(&cars[0]);
    EXPECT_EQ(Calls().size(), c.called ? 1u : 0u) << c.ahead << " " << c.v1;
  }
  // Computer cars and other race stages get no calls.
  AITrafficConstructor();
  Scene(5.0f, 8.0f, 140.0f, 150.0f);
  // The same scene would be called for a human, so the silence comes from the player index alone.
  cars[0].cPlayerIndex = CAR_PLAYER_AI;
  AICarGenerateNeighborEvents(&cars[0]);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(AISpotter, TrackWarningsComeEveryQuarterLapButNotUnderYellow) {
  SoundTraceScope sound;
  // A warning is due a quarter lap after the last one, counted across the start line: from 0.75 to
  // 0.05 is 0.30 of a lap. From 0.80 to 0.95 is only 0.15 and stays silent.
  struct Case {
    f32 lap, last;
    s32 flag;
    bool warned;
  } cases[] = {{0.30f, 0.0f, 0, true},  {0.20f, 0.0f, 0, false}, {0.05f, 0.75f, 0, true},
               {0.95f, 0.80f, 0, false}, {0.30f, 0.0f, 1, false}};
  for (const Case& c : cases) {
    AI_Globals.fLastWarningLap[0] = c.last;
    RMOSetCarAILap(0, c.lap);
    _rsRaceState.flag = c.flag;
    AbsentClearJournal();
    SoundTrace().clear();
    AICarGenerateTrackWarningEvents(&cars[0]);
    EXPECT_EQ(CountCalls(SoundCalls(), "NSpeechPlayRaceWarnings"), c.warned ? 1 : 0) << c.lap << " " << c.last;
    // The mark moves only when a warning is spoken, so one held back under yellow is still due
    // afterwards.
    EXPECT_EQ(AI_Globals.fLastWarningLap[0], c.warned ? c.lap : c.last);
  }
  // Under yellow the neighbour calls still come.
  _rsRaceState.flag = 1;
  Scene(5.0f, 8.0f, 140.0f, 150.0f);
  AbsentClearJournal();
  SoundTrace().clear();
  AICarGenerateNeighborEvents(&cars[0]);
  EXPECT_EQ(Calls().size(), 1u);
  _rsRaceState.flag = 0;
}

}  // namespace
