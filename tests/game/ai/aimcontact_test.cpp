// Contact manoeuvres: which player each member attacks, its windows and
// limits, the once-only quarter panel and the end on the impulse limit.
#include <string>
#include <vector>

#include "aimaneuver_fixture.h"
#include "game/race/racestate_local.h"
#include "game/time/gametime.h"

namespace {

// Each test lays out a scene, scripts the rating and impulse queries through AbsentSetAnswer, then
// evaluates or executes one manoeuvre for car 0. Scene sets the clock to 100000 ms, so a stored
// time of 98.0 means 2 s ago. Scene does not touch the previous manoeuvre, the static counts or
// the last attempt time in AICarData_t, so a test that changes these must put them back before it
// relies on a new scene.
class AIMContact : public ManeuverTest {
 protected:
  // AI car 0 and player car 1 on fast line 0; car 1 `ahead` feet ahead and
  // `offset` to the side; car 0 drafts car 1.
  void Scene(f32 ahead, f32 offset) {
    // Car 2 is exempt as well, because the two-rival test places it itself.
    ParkOthers({0, 1, 2});
    At(0, 1000.0f, 0.0f, 1, 0);
    At(1, 1000.0f + ahead, offset, 1, 0);
    Order();
    for (s32 i : {0, 1}) {
      RMOSetCarInnerCurbInOut(i, -30.0f);
      RMOSetCarOuterCurbInOut(i, 30.0f);
      RMOSetCarIsOnRoad(i, 1);
      AICarGetDataByIndex(i)->Speed.fLineSpeed = 150.0f;
      Speed(i, 150.0f);
      RMOSetCarState(i, AI_STATE_RACE);
      // A rear end is refused when car 0's section is {0, 0}, so the scene starts both cars on {4,
      // 4}.
      PtkTrackSectionInfo_t info{4, 4, 0.0f};
      RMOSetCarTrackSectionInfo(i, &info);
    }
    // Must come after the loop, which has just put both cars in AI_STATE_RACE.
    RMOSetCarState(1, AI_STATE_PLAYERCONTROL);
    cars[1].cPlayerIndex = 0;
    r->phys[0].uDraftLeader = 1;
    gameData.uTime = 100000;
    _rsRaceState.flag = 0;
    Car_t* list[3] = {&cars[0], &cars[1], nullptr};
    RMOTrafficUpdate(list);
  }
  s32 Eval(s32 m) {
    // Starts from a fresh record each time and keeps it in got even when the attack is refused. A
    // manoeuvre other than the three listed returns 0.
    AIManeuver_t rec;
    AIManeuverDataInit(&rec);
    s32 r = 0;
    if (m == AIM_SIDESWIPE) r = AIMSideSwipeManeuverEval(&cars[0], &rec);
    if (m == AIM_REAREND) r = AIMRearEndManeuverEval(&cars[0], &rec);
    if (m == AIM_QUARTERPANEL) r = AIMQuarterPanelManeuverEval(&cars[0], &rec);
    got = rec;
    return r;
  }
  AIManeuver_t got{};
};

TEST_F(AIMContact, RespectAndWindowsTable) {
  // The ratings bracket each manoeuvre's limit: a side swipe goes ahead at 6 but not at 21, a rear
  // end at 6 but not at 11, a quarter panel at 5 but not at 6. The rear end distances do the same
  // for its window, with 20 ft accepted and 15 and 41 ft refused.
  struct Case {
    const char* what;
    s32 maneuver;
    u32 rating;
    f32 ahead, offset;
    s32 attacks;
  } cases[] = {
      {"side swipe, rated 6", AIM_SIDESWIPE, 6, 2.0f, 7.0f, 1},
      {"side swipe, rated 21", AIM_SIDESWIPE, 21, 2.0f, 7.0f, 0},
      {"side swipe, target 5.9 ft behind", AIM_SIDESWIPE, 6, -5.9f, 7.0f, 1},
      {"rear end, rated 6, 20 ft ahead", AIM_REAREND, 6, 20.0f, 0.0f, 1},
      {"rear end, rated 11", AIM_REAREND, 11, 20.0f, 0.0f, 0},
      {"rear end, 15 ft ahead", AIM_REAREND, 6, 15.0f, 0.0f, 0},
      {"rear end, 41 ft ahead", AIM_REAREND, 6, 41.0f, 0.0f, 0},
      {"quarter panel, rated 6", AIM_QUARTERPANEL, 6, 6.0f, 7.0f, 0},
      {"quarter panel, rated 5", AIM_QUARTERPANEL, 5, 6.0f, 7.0f, 1},
  };
  for (const Case& c : cases) {
    Scene(c.ahead, c.offset);
    AbsentSetAnswer("AIRPGetRating", c.rating);
    EXPECT_EQ(Eval(c.maneuver), c.attacks) << c.what;
    if (c.attacks) {
      EXPECT_EQ(got.iTargetCar, 1) << c.what;
    }
  }
}

TEST_F(AIMContact, RulesThatEndAnAttack) {
  struct Case {
    const char* what;
    void (*arrange)();
  } cases[] = {
      {"a wall hit 2 s ago",
       [] {
         // aData is raw storage, so the time of the hit is copied in as the bytes of a float.
         const f32 t = 98.0f;
         std::memcpy(AICarGetDataByIndex(1)->StateData.aData, &t, sizeof t);
       }},
      {"impulse past the limit", [] { AbsentSetAnswer("AICLGetImpulseSubTotal", 71); }},
      {"yellow", [] { _rsRaceState.flag = 1; }},
      {"the last attempt 2 s ago", [] { AICarGetDataByIndex(0)->fContactManeuverValue = 98.0f; }},
      {"15.5 ft/s apart", [] { RMOSetCarTrackSpeed(1, 134.5f); }},
      {"passing", [] { AICarGetDataByIndex(0)->PrevManeuver.eManeuver = AIM_PASS; }},
  };
  for (const Case& c : cases) {
    Scene(2.0f, 7.0f);
    AbsentSetAnswer("AIRPGetRating", 6);
    c.arrange();
    EXPECT_EQ(Eval(AIM_SIDESWIPE), 0) << c.what;
    // Scene does not undo scripted answers, the previous manoeuvre or the last attempt time, so
    // they are cleared here before the next row.
    AbsentClearAnswers();
    AIManeuverDataInit(&AICarGetDataByIndex(0)->PrevManeuver);
    AICarGetDataByIndex(0)->fContactManeuverValue = 0.0f;
  }
}

TEST_F(AIMContact, AQuarterPanelPaybackHappensOnce) {
  Scene(6.0f, 7.0f);
  AbsentSetAnswer("AIRPGetRating", 5);
  ASSERT_EQ(Eval(AIM_QUARTERPANEL), 1);
  // Copying the result into PrevManeuver makes the next evaluation a continuation of the same
  // attack. The impulse subtotal of 10 then stands for contact.
  AICarData_t* d = AICarGetDataByIndex(0);
  // Next update, contact: the count goes up and the payback is complete.
  d->PrevManeuver = got;
  AbsentSetAnswer("AICLGetImpulseSubTotal", 10);
  ASSERT_EQ(Eval(AIM_QUARTERPANEL), 1);
  EXPECT_EQ(got.afData[0], 1.0f);
  EXPECT_EQ(CountCalls(JournalCalls(), "AIRPProcessPaybackCompleteEvent"), 1);
  // A fresh attempt later finds the count used up.
  AIManeuverDataInit(&d->PrevManeuver);
  AbsentSetAnswer("AICLGetImpulseSubTotal", 0);
  EXPECT_EQ(Eval(AIM_QUARTERPANEL), 0);
  // The used-up count lives in ManeuverStatic, not in the manoeuvre record, so only this reset
  // allows a second payback.
  AIManeuverStaticDataInit(&d->ManeuverStatic);
  EXPECT_EQ(Eval(AIM_QUARTERPANEL), 1);
}

TEST_F(AIMContact, ExecutionAimsAtTheTargetAndStampsTheTime) {
  Scene(2.0f, 7.0f);
  AICarData_t* d = AICarGetDataByIndex(0);
  d->CurManeuver.eManeuver = AIM_SIDESWIPE;
  d->CurManeuver.iTargetCar = 1;
  AIMSideSwipeManeuverExecute(&cars[0]);
  // Car 1 sits 7 ft to the side, so the aim is the current line's own offset plus 7.
  EXPECT_NEAR(d->fTargetInOut, cars[0].ai.pCurLine->fOffset + 7.0f, 0.1f);
  EXPECT_EQ(d->uLateralShiftClass, 4u);
  EXPECT_FLOAT_EQ(d->fContactManeuverValue, 100.0f);
  // The rear end presses at the target's speed plus 15 ft/s.
  Scene(20.0f, 0.0f);
  // At 120 ft/s for the target, the ceiling checked below is 120 + 15 = 135.
  RMOSetCarTrackSpeed(1, 120.0f);
  d->CurManeuver.eManeuver = AIM_REAREND;
  d->CurManeuver.iTargetCar = 1;
  AIMRearEndManeuverExecute(&cars[0]);
  EXPECT_LE(cars[0].ai.fTargetSpeed, 135.0f);
}

TEST_F(AIMContact, WithTwoEqualRivalsAlongsideTheOutsideOneIsSwiped) {
  Scene(2.0f, 7.0f);
  // Mirrors car 1 on the other side: car 1 is at 1002 ft and +7, car 2 at 999 ft and -7.
  At(2, 1000.0f - 1.0f, -7.0f, 1, 0);
  cars[2].cPlayerIndex = 1;
  RMOSetCarIsOnRoad(2, 1);
  RMOSetCarState(2, AI_STATE_PLAYERCONTROL);
  AICarGetDataByIndex(2)->Speed.fLineSpeed = 150.0f;
  Speed(2, 150.0f);
  Order();
  Car_t* list[4] = {&cars[0], &cars[1], &cars[2], nullptr};
  // Scene updated the traffic with cars 0 and 1 only, so the flanks have to be worked out again
  // with car 2 in the list.
  RMOTrafficUpdate(list);
  ASSERT_NE(RMOTrafficGetInsideFlank(0), nullptr);
  ASSERT_NE(RMOTrafficGetOutsideFlank(0), nullptr);
  AbsentSetAnswer("AIRPGetRating", 6);
  ASSERT_EQ(Eval(AIM_SIDESWIPE), 1);
  // The expected car is read from the traffic data, so the test does not depend on which offset
  // sign is the outside.
  EXPECT_EQ(got.iTargetCar, RMOTrafficGetOutsideFlank(0)->iCarIndex);
}

TEST_F(AIMContact, NoRearEndOnAStraight) {
  Scene(20.0f, 0.0f);
  const PtkTrackSectionInfo_t straight{0, 0, 0.0f};
  // Only car 0's section differs from the table row that attacks at 20 ft with a rating of 6.
  RMOSetCarTrackSectionInfo(0, &straight);
  AbsentSetAnswer("AIRPGetRating", 6);
  EXPECT_EQ(Eval(AIM_REAREND), 0);
}

}  // namespace
