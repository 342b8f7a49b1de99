// Pass: the choice of target, the ten rules, the side, the spotter call and
// the lane the passing car takes.
#include <string>
#include <vector>

#include "aimaneuver_fixture.h"
#include "game/race/racestate_local.h"
#include "game/time/gametime.h"
#include "game/world/track.h"
#include "support/sound_trace.h"

namespace {

// Raised by the pace-car row and read by the loop, which marks car 0 as CAR_TYPE_PACE once the row
// is arranged.
bool r_info0_pace = false;
s32 CurIndex(s32 i) { return cars[i].ai.pCurLine->loc.line.index; }

// Car 1 is always the passer and car 0 the target. Scene sets up a pass that would go ahead, a
// test spoils or shifts one part of it, and Eval keeps the filled record in got: the target car,
// the side in afData[0] and the target's edge in afData[1]. Side 1 goes with the in extent and
// side 2 with the out extent. Scene leaves the previous manoeuvre, the pit and control flags and
// the static pass time alone.
class AIMPass : public ManeuverTest {
 protected:
  // Car 1 `behind` feet behind car 0, both on fast line 0 at speed, every
  // race fact set so that the pass would go ahead.
  void Scene(f32 behind, f32 targetOffset = 0.0f, f32 passerOffset = 0.0f) {
    ParkOthers({0, 1});
    At(0, 1000.0f, targetOffset, 1, 0);
    At(1, 1000.0f - behind, passerOffset, 1, 0);
    Order();
    for (s32 i : {0, 1}) {
      RMOSetCarInnerCurbInOut(i, -30.0f);
      RMOSetCarOuterCurbInOut(i, 30.0f);
      RMOSetCarIsOnRoad(i, 1);
      RMOSetCarAILap(i, 5.0f);
      RMOSetLapNum(i, 5);
      // The restart row sets this to 5, the current lap number, to block the pass; -1 cannot match
      // a lap.
      RMOSetCarLastCautionLap(i, -1);
      RMOSetCarState(i, AI_STATE_RACE);
      AICarGetDataByIndex(i)->fDrvAggression = 1.0f;
    }
    // The passer closes at 10 ft/s, so the speed rule holds unless a row changes it.
    Speed(0, 140.0f);
    Speed(1, 150.0f);
    AI_Globals.fPassingModifier = 1.0f;
    AI_Globals.uNumFastLanes = 2;
    gameData.uTime = 100000;
    _rsRaceState.flag = 0;
  }
  s32 Eval() {
    AIManeuver_t m;
    AIManeuverDataInit(&m);
    const s32 r = AIMPassManeuverEval(&cars[1], &m);
    got = m;
    return r;
  }
  // The side taken when both are open: inside counter-clockwise.
  static u32 Preferred() { return TrackIsClockwise() ? 2u : 1u; }
  // The opposite of Preferred, for when the preferred side is closed.
  static u32 Fallback() { return TrackIsClockwise() ? 1u : 2u; }
  AIManeuver_t got{};

 public:
  // Public because the table rows are plain function pointers that get only an AIMPass pointer to
  // work through.
  void SetSpeed(s32 i, f32 v) { Speed(i, v); }
};

TEST_F(AIMPass, RulesTargetAndRangeTable) {
  struct Case {
    const char* what;
    void (*arrange)(AIMPass*);
    f32 behind;
    s32 passes;
  };
  // The distances bracket two ranges: a new target is accepted at 25 ft and refused at 33, while
  // the target of the last pass is still accepted at 33 and refused at 49. In the speed rows the
  // handicap is fLineSpeed minus fHandicapSpeed, here 150 - 140 = 10 ft/s. A passer with the
  // larger handicap may still go for a target 0.5 ft/s faster but not 1 ft/s, and a target with
  // the larger handicap may be passed even at 160 against 150.
  const Case cases[] = {
      {"all clear", [](AIMPass*) {}, 25.0f, 1},
      {"regaining control", [](AIMPass*) { AICarGetDataByIndex(1)->bRegainControl = 1; }, 25.0f, 0},
      {"first lap", [](AIMPass*) { RMOSetCarAILap(1, 1.0f); }, 25.0f, 0},
      {"restart lap", [](AIMPass*) { RMOSetCarLastCautionLap(1, 5); }, 25.0f, 0},
      {"pitting", [](AIMPass*) { AICarGetDataByIndex(1)->bPitting = 1; }, 25.0f, 0},
      {"in the pits", [](AIMPass*) { RMOSetCarIsInPits(1, 1); }, 25.0f, 0},
      {"target off the road", [](AIMPass*) { RMOSetCarIsOnRoad(0, 0); }, 25.0f, 0},
      {"yellow", [](AIMPass*) { _rsRaceState.flag = 1; }, 25.0f, 0},
      {"33 ft behind a new target", [](AIMPass*) {}, 33.0f, 0},
      {"33 ft behind the target of the last pass",
       [](AIMPass*) {
         AICarGetDataByIndex(1)->PrevManeuver.eManeuver = AIM_PASS;
         AICarGetDataByIndex(1)->PrevManeuver.iTargetCar = 0;
       },
       33.0f, 1},
      {"49 ft behind the target of the last pass",
       [](AIMPass*) {
         AICarGetDataByIndex(1)->PrevManeuver.eManeuver = AIM_PASS;
         AICarGetDataByIndex(1)->PrevManeuver.iTargetCar = 0;
       },
       49.0f, 0},
      {"target 1 ft/s faster and less handicapped",
       [](AIMPass* t) {
         t->SetSpeed(0, 151.0f);
         AICarGetDataByIndex(1)->Speed.fLineSpeed = 150.0f;
         AICarGetDataByIndex(1)->Speed.fHandicapSpeed = 140.0f;
       },
       25.0f, 0},
      {"target 0.5 ft/s faster and less handicapped",
       [](AIMPass* t) {
         t->SetSpeed(0, 150.5f);
         AICarGetDataByIndex(1)->Speed.fLineSpeed = 150.0f;
         AICarGetDataByIndex(1)->Speed.fHandicapSpeed = 140.0f;
       },
       25.0f, 1},
      {"target faster but with the larger margin",
       [](AIMPass* t) {
         t->SetSpeed(0, 160.0f);
         AICarGetDataByIndex(0)->Speed.fLineSpeed = 150.0f;
         AICarGetDataByIndex(0)->Speed.fHandicapSpeed = 140.0f;
       },
       25.0f, 1},
      {"the pace car is never a target", [](AIMPass*) { r_info0_pace = true; }, 25.0f, 0},
      {"a target hemmed in by both curbs",
       [](AIMPass*) {
         RMOSetCarInnerCurbInOut(0, -8.0f);
         RMOSetCarOuterCurbInOut(0, 8.0f);
       },
       25.0f, 0},
  };
  for (const Case& c : cases) {
    r_info0_pace = false;
    Scene(c.behind);
    c.arrange(this);
    // Applied after arrange and undone at the end of the row, since Scene does not set the car
    // type.
    if (r_info0_pace) r->info[0].iCarType = CAR_TYPE_PACE;
    EXPECT_EQ(Eval(), c.passes) << c.what;
    if (c.passes) {
      EXPECT_EQ(got.iTargetCar, 0) << c.what;
      // With both sides open, the side must be the preferred one for the track's direction.
      EXPECT_EQ(u32(got.afData[0]), Preferred()) << c.what;
    }
    // These fields are not set by Scene and would leak into the next row. Laps, curbs, the flag
    // and the on-road state need no reset, as Scene writes them afresh.
    r->info[0].iCarType = 0;
    AICarGetDataByIndex(1)->bRegainControl = 0;
    AICarGetDataByIndex(1)->bPitting = 0;
    AICarGetDataByIndex(1)->Speed = AISpeedBlock_t{};
    AICarGetDataByIndex(0)->Speed = AISpeedBlock_t{};
    AIManeuverDataInit(&AICarGetDataByIndex(1)->PrevManeuver);
    RMOSetCarIsInPits(1, 0);
  }
}

TEST_F(AIMPass, TheWaitBetweenPassesFollowsAggression) {
  struct Case {
    f32 aggression, sinceLast;
    // Each pair brackets the wait from both sides: about 4 s at aggression 1.0 and about 6 s at
    // 0.5.
    s32 passes;
  } cases[] = {{1.0f, 3.9f, 0}, {1.0f, 4.1f, 1}, {0.5f, 5.9f, 0}, {0.5f, 6.1f, 1}};
  for (const Case& c : cases) {
    Scene(25.0f);
    AICarGetDataByIndex(1)->fDrvAggression = c.aggression;
    const f32 last = 100.0f - c.sinceLast;
    // The first four bytes of ManeuverStatic hold the time of the last pass in seconds. For 3.9 s
    // since the last pass that is 100 - 3.9 = 96.1.
    std::memcpy(&AICarGetDataByIndex(1)->ManeuverStatic, &last, sizeof last);
    EXPECT_EQ(Eval(), c.passes) << c.aggression << " " << c.sinceLast;
  }
  // Continuing on the same target skips the wait.
  Scene(25.0f);
  // Only 1 s ago, well inside the 4 s wait, so the pass can go ahead only because it continues on
  // car 0.
  const f32 last = 99.0f;
  std::memcpy(&AICarGetDataByIndex(1)->ManeuverStatic, &last, sizeof last);
  AICarGetDataByIndex(1)->PrevManeuver.eManeuver = AIM_PASS;
  AICarGetDataByIndex(1)->PrevManeuver.iTargetCar = 0;
  EXPECT_EQ(Eval(), 1);
}

TEST_F(AIMPass, ACarOutsideTheTargetPassesOnTheOutsideWithTheFallbackFlag) {
  SoundTraceScope sound;
  // The passer sits out beyond the target's outside edge: the inside closes
  // (anti-scissoring) and the pass goes the other way.
  Scene(25.0f, 0.0f, TrackIsClockwise() ? -5.0f : 5.0f);
  // The spotter speaks for a player's car that is about to be passed, so the target becomes local
  // player 0.
  cars[0].cPlayerIndex = 0;
  cars[0].iRemote = 0;
  ASSERT_EQ(Eval(), 1);
  EXPECT_EQ(u32(got.afData[0]), Fallback());
  // The edge is the target's extent on the side of the pass.
  const f32 edge = Fallback() == 1 ? RMOGetCarInExtent(0) : RMOGetCarOutExtent(0);
  EXPECT_FLOAT_EQ(got.afData[1], edge);
  const std::vector<std::string> calls = JournalCalls();
  ASSERT_EQ(CountCalls(SoundCalls(), "NSpeechPlayGainer"), 1);
  const std::vector<std::string> args = SoundArgs("NSpeechPlayGainer");
  ASSERT_EQ(args.size(), 1u);
  // The side bits name the side opposite to the pass code: a pass on side 2 gives 0x104 | 0x11 |
  // 0x80 = 0x195, one on side 1 gives 0x1a6.
  const u32 sideBits = Fallback() == 1 ? 0x22 : 0x11;
  char want[32];
  std::snprintf(want, sizeof want, "2 %#x", unsigned(0x104 | sideBits | 0x80));
  EXPECT_EQ(args[0], want);
}

TEST_F(AIMPass, NoSpotterCallForAComputerTargetOrAContinuedPass) {
  SoundTraceScope sound;
  Scene(25.0f);
  ASSERT_EQ(Eval(), 1);
  // The first pass ran before car 0 became a player's car; the second has a player as its target
  // but continues an earlier pass. The single count at the end covers both.
  cars[0].cPlayerIndex = 0;
  AICarGetDataByIndex(1)->PrevManeuver.eManeuver = AIM_PASS;
  AICarGetDataByIndex(1)->PrevManeuver.iTargetCar = 0;
  ASSERT_EQ(Eval(), 1);
  EXPECT_EQ(CountCalls(SoundCalls(), "NSpeechPlayGainer"), 0);
}

TEST_F(AIMPass, AHumanAlongsideIsNoTarget) {
  Scene(5.0f, 0.0f, 7.0f);
  cars[0].cPlayerIndex = 0;
  Car_t* list[3] = {&cars[0], &cars[1], nullptr};
  RMOTrafficUpdate(list);
  for (s32 a = 0; a < 2; ++a) RMOTrafficGetRelativeDistBruteForce(0, 1);
  // Checks the premise first: 5 ft back and 7 ft to the side has to count as on the flank, or the
  // refusal below would prove nothing about this rule.
  ASSERT_TRUE(RMOTrafficIsCarOnFlank(1, 0));
  EXPECT_EQ(Eval(), 0);
}

TEST_F(AIMPass, ExecutionTakesThePassingLaneAndStampsTheTime) {
  struct Case {
    u32 lanes, side;
    s32 targetLane;
    // With two fast lanes the side number is the passing lane itself. With six, the result depends
    // on the target's lane too: side 1 leads from lane 1 to lane 3, but from lane 5 to lane 4.
    u32 want;
  } cases[] = {{2, 1, 0, 1}, {2, 2, 0, 2}, {6, 1, 1, 3}, {6, 2, 3, 4}, {6, 2, 4, 5}, {6, 1, 5, 4}};
  for (const Case& c : cases) {
    Scene(25.0f);
    AI_Globals.uNumFastLanes = c.lanes;
    // Scene left car 0 on lane 0. If the track lacks the row's lane it stays there, and the next
    // check skips the row.
    if (u32(c.targetLane) < PtkGetNumLines(1)) At(0, 1000.0f, 0.0f, 1, u32(c.targetLane));
    if (CurIndex(0) != c.targetLane) continue;  // the sample track has fewer lanes
    AICarData_t* d = AICarGetDataByIndex(1);
    d->CurManeuver.eManeuver = AIM_PASS;
    d->CurManeuver.iTargetCar = 0;
    // The side travels as a float in afData[0], the same slot the evaluation fills.
    d->CurManeuver.afData[0] = f32(c.side);
    if (c.want >= PtkGetNumLines(1)) continue;
    AIMPassManeuverExecute(&cars[1]);
    EXPECT_EQ(CurIndex(1), s32(c.want)) << c.lanes << " " << c.side << " " << c.targetLane;
    f32 last = 0.0f;
    // Execution writes the clock into the same bytes that the wait between passes is measured
    // from.
    std::memcpy(&last, &d->ManeuverStatic, sizeof last);
    EXPECT_FLOAT_EQ(last, 100.0f);
  }
}

}  // namespace
