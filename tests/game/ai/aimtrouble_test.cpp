// Avoid, recover, turn-around and stop-or-die.
#include <string>
#include <vector>

#include "aimaneuver_fixture.h"
#include "game/race/racestate_local.h"
#include "game/time/gametime.h"

namespace {

// Exercises the manoeuvres a car falls back on when it is blocked, facing the wrong way, wrecked
// or about to hit something. Each has an evaluator, which decides whether it applies and fills a
// manoeuvre record, and an execute step, which turns the record into a target speed and aim.
// Evaluators look at the car's PrevManeuver to carry counts and start times over, while execute
// steps read CurManeuver. The tests therefore copy records between the two by hand to play
// successive updates. Car 0 is the subject and car 1 the traffic, both on a 60 ft wide road under
// green.
class AIMTrouble : public ManeuverTest {
 protected:
  void SetUp() override {
    ManeuverTest::SetUp();
    ParkOthers({0, 1});
    At(0, 1000.0f, 0.0f, 1, 0);
    Order();
    for (s32 i : {0, 1}) {
      RMOSetCarInnerCurbInOut(i, -30.0f);
      RMOSetCarOuterCurbInOut(i, 30.0f);
      RMOSetCarIsOnRoad(i, 1);
      RMOSetCarState(i, AI_STATE_RACE);
    }
    gameData.uTime = 100000;
    _rsRaceState.flag = 0;
  }
  // Runs one evaluator on a freshly initialised record and keeps that record in got whether or not
  // the manoeuvre applies, so a test can inspect it or hand it on as the current manoeuvre.
  s32 Eval(s32 (*fn)(Car_t*, AIManeuver_t*), s32 car = 0) {
    AIManeuver_t m;
    AIManeuverDataInit(&m);
    const s32 r = fn(&cars[car], &m);
    got = m;
    return r;
  }
  // Reverses the car's forward axis, which makes it face against the track. A second call turns it
  // back.
  void Wrong(s32 i) {
    r->body[i].vYAxis = Vec4_t{-r->body[i].vYAxis.vx, -r->body[i].vYAxis.vy, 0.0f, 0.0f};
  }
  AIManeuver_t got{};
};

// The speed limit depends on the state: 25 ft/s still counts as slow on the track, but only 5 ft/s
// does in the pit lane, where normal driving is slow anyway. The blocker is the same in all four
// cases, so the speed and state alone decide.
TEST_F(AIMTrouble, ACarBlockedAheadRecoversOnlyWhenSlow) {
  struct Case {
    const char* what;
    s32 state;
    f32 speed;
    s32 recovers;
  } cases[] = {
      {"on the track at 25 ft/s", AI_STATE_RACE, 25.0f, 1},
      {"on the track at 26 ft/s", AI_STATE_RACE, 26.0f, 0},
      {"pit driving at 5 ft/s", AI_STATE_PITDRIVING, 5.0f, 1},
      {"pit driving at 6 ft/s", AI_STATE_PITDRIVING, 6.0f, 0},
  };
  for (const Case& c : cases) {
    At(1, 1012.0f, 0.5f, 1, 0);  // stopped in the lane just ahead
    Order();
    RMOSetCarState(0, c.state);
    Speed(0, c.speed);
    Speed(1, 0.0f);
    EXPECT_EQ(Eval(AIMRecoverManeuverEval), c.recovers) << c.what;
    if (c.recovers) {
      // The record names the blocking car and asks for the aim to be held.
      EXPECT_EQ(got.bHoldAim, 1) << c.what;
      EXPECT_EQ(got.iTargetCar, 1) << c.what;
    }
  }
}

TEST_F(AIMTrouble, ARecoveringCarKeepsRecoveringForThreeUpdates) {
  AICarData_t* d = AICarGetDataByIndex(0);
  Speed(0, 60.0f);  // no longer slow, nothing in the way
  // A recovery is continued from the previous manoeuvre, so only that record makes the evaluator
  // consider a car that is fast and clear.
  d->PrevManeuver.eManeuver = AIM_RECOVER;
  for (u32 count = 0; count < 3; ++count) {
    // afData is an array of floats but this slot holds an integer count, so its bits are copied.
    // Assigning the number would store a float's bit pattern and the count would be read back
    // wrongly.
    std::memcpy(&d->PrevManeuver.afData[1], &count, sizeof count);
    EXPECT_EQ(Eval(AIMRecoverManeuverEval), 1) << count;
  }
  const u32 three = 3;
  std::memcpy(&d->PrevManeuver.afData[1], &three, sizeof three);
  // Counts 0, 1 and 2 keep the recovery going; at 3 the ordinary conditions decide again, and a
  // clear car at 60 ft/s fails them.
  EXPECT_EQ(Eval(AIMRecoverManeuverEval), 0);
}

// Waiting means a target of 0 and backing out means -20 mph (-29.33 ft/s), or -15 ft/s in the
// pits. A car 100 ft back closing at 60 ft/s arrives in under 2 seconds and is waited for; at 20
// ft/s it needs 5 and is not. Distance counts on its own too: at 200 ft even a car one second away
// is ignored. Flag value 2, added to 1 in the blocked case, stops the car regardless of closing
// speed.
TEST_F(AIMTrouble, ARecoveringCarWaitsForTrafficAndOtherwiseBacksOut) {
  struct Case {
    const char* what;
    f32 behind, closing;
    u32 flags;
    bool pits;
    f32 speed;
  } cases[] = {
      {"a car 100 ft back closing at 60 ft/s", 100.0f, 60.0f, 1, false, 0.0f},
      {"a car 100 ft back closing at 20 ft/s", 100.0f, 20.0f, 1, false, -29.333334f},
      {"a car 200 ft back closing fast", 200.0f, 200.0f, 1, false, -29.333334f},
      {"blocked from behind", 300.0f, 0.0f, 3, false, 0.0f},
      {"in the pits", 300.0f, 0.0f, 1, true, -15.0f},
  };
  for (const Case& c : cases) {
    At(1, 1000.0f - c.behind, 0.0f, 1, 0);
    Order();
    Speed(0, 0.0f);
    Speed(1, c.closing);
    RMOSetCarIsInPits(0, c.pits ? 1 : 0);
    RMOSetCarIsInPits(1, c.pits ? 1 : 0);
    AICarData_t* d = AICarGetDataByIndex(0);
    AIManeuverDataInit(&d->CurManeuver);
    d->CurManeuver.eManeuver = AIM_RECOVER;
    std::memcpy(&d->CurManeuver.afData[0], &c.flags, sizeof c.flags);
    // A value no case expects, so a target that the execute step failed to write cannot pass.
    cars[0].ai.fTargetSpeed = 99.0f;
    AIMRecoverManeuverExecute(&cars[0]);
    EXPECT_FLOAT_EQ(cars[0].ai.fTargetSpeed, c.speed) << c.what;
  }
}

// A wall hit starts the saved-point mode: the car keeps recovering while the
// point is within reach, driving forward when the wall's normal points ahead
// and reversing otherwise; a point out of reach ends it at once.
TEST_F(AIMTrouble, AWallHitPointIsDrivenToWhileItIsWithinReach) {
  AICarData_t* d = AICarGetDataByIndex(0);
  // Speed, count and blocker are all set so that the ordinary reasons to recover are absent.
  Speed(0, 60.0f);  // not slow: only the saved point keeps the manoeuvre
  const Vec4_t pos = r->body[0].vPosition;
  const Vec4_t fwd = r->body[0].vYAxis;
  struct Case {
    const char* what;
    f32 ahead;
    bool continues;
  } cases[] = {{"the point 10 ft ahead", 10.0f, true},
               {"the point 1 ft behind", -1.0f, true},
               {"the point 25 ft ahead", 25.0f, false},
               {"the point 2 ft behind", -2.0f, false}};
  // Reach is measured along the car's heading: 10 ft ahead and 1 ft behind still count, 25 ft
  // ahead and 2 ft behind do not. Being a little past the point is thus tolerated.
  for (const Case& c : cases) {
    AIManeuverDataInit(&d->PrevManeuver);
    d->PrevManeuver.eManeuver = AIM_RECOVER;
    AIMRecoverData_t data{};
    data.uFlags = 1;
    data.uCount = 5;  // past the three updates a recovery always lasts
    data.iBlocker = -1;
    data.bToPoint = 1;
    data.vPoint = Vec4_t{pos.vx + fwd.vx * c.ahead, pos.vy + fwd.vy * c.ahead, pos.vz, 1.0f};
    data.vDir = fwd;
    AIMSetRecoverData(&d->PrevManeuver, data);
    EXPECT_EQ(Eval(AIMRecoverManeuverEval), c.continues ? 1 : 0) << c.what;
    // The mode has to be copied into the new record, or the next update would forget the point.
    if (c.continues) EXPECT_EQ(AIMGetRecoverData(&got).bToPoint, 1) << c.what;
  }
  // The point sits at the car itself, so only the saved direction can choose the sign: along the
  // heading gives 15 ft/s forward, against it 15 ft/s in reverse.
  for (f32 sign : {1.0f, -1.0f}) {
    AIManeuverDataInit(&d->CurManeuver);
    d->CurManeuver.eManeuver = AIM_RECOVER;
    AIMRecoverData_t data{};
    data.uFlags = 1;
    data.iBlocker = -1;
    data.bToPoint = 1;
    data.vPoint = pos;
    data.vDir = Vec4_t{fwd.vx * sign, fwd.vy * sign, 0.0f, 0.0f};
    AIMSetRecoverData(&d->CurManeuver, data);
    AIMRecoverManeuverExecute(&cars[0]);
    EXPECT_FLOAT_EQ(cars[0].ai.fTargetSpeed, 15.0f * sign);
    EXPECT_EQ(d->uLateralShiftClass, 4);
  }
}

TEST_F(AIMTrouble, ATurnAroundBrakesFirstThenReaimsEveryEleventhUpdate) {
  Wrong(0);
  Speed(0, 10.0f);
  AICarData_t* d = AICarGetDataByIndex(0);
  ASSERT_EQ(Eval(AIMTurnAroundManeuverEval), 1);
  // The car still rolls at 10 ft/s, so the record demands a stop and the execute step commands 0
  // before any turning begins.
  EXPECT_EQ(got.afData[0], 1.0f);  // must stop
  d->CurManeuver = got;
  AIMTurnAroundManeuverExecute(&cars[0]);
  EXPECT_EQ(cars[0].ai.fTargetSpeed, 0.0f);
  // At rest: every eleventh update a new aim, forward or reverse.
  Speed(0, 0.0f);
  s32 reaims = 0;
  for (s32 u = 0; u < 33; ++u) {
    // Handing the last record back as the previous one lets the evaluator carry the update count;
    // without it no eleventh update would be reached.
    d->PrevManeuver = d->CurManeuver;
    ASSERT_EQ(Eval(AIMTurnAroundManeuverEval), 1);
    EXPECT_EQ(got.afData[0], 0.0f);
    d->CurManeuver = got;
    // Cleared before each execute step so that a non-zero target afterwards marks an update that
    // chose a new aim.
    cars[0].ai.fTargetSpeed = 0.0f;
    d->vAimPoint = r->body[0].vPosition;  // keeps the car near its aim
    AIMTurnAroundManeuverExecute(&cars[0]);
    if (cars[0].ai.fTargetSpeed != 0.0f) {
      ++reaims;
      // The absolute value is compared because the new aim may lie ahead or behind; either way the
      // speed is 20 mph.
      EXPECT_FLOAT_EQ(std::fabs(cars[0].ai.fTargetSpeed), 29.333334f);
    }
  }
  // 33 updates at one new aim per eleven give three.
  EXPECT_EQ(reaims, 3);
  // A car facing the right way needs no turn-around.
  Wrong(0);
  EXPECT_EQ(Eval(AIMTurnAroundManeuverEval), 0);
}

// A computer car gives up when its engine value reaches 0 or its used fuel reaches a full tank;
// 0.99 of a tank is still enough to go on. A player's car is left alone under player control, and
// under AI an engine at 0.01 is not yet enough while 0 is.
TEST_F(AIMTrouble, StopOrDieTable) {
  struct Case {
    const char* what;
    s8 player;
    s32 state;
    f32 engine, fuel;
    s32 applies;
  } cases[] = {
      {"a wrecked computer car", CAR_PLAYER_AI, AI_STATE_RACE, 0.0f, 0.0f, 1},
      {"a computer car out of fuel", CAR_PLAYER_AI, AI_STATE_RACE, 1.0f, 1.0f, 1},
      {"a healthy computer car", CAR_PLAYER_AI, AI_STATE_RACE, 1.0f, 0.99f, 0},
      {"a wrecked player's car under player control", 0, AI_STATE_PLAYERCONTROL, 0.0f, 0.0f, 0},
      {"a wrecked player's car under AI, not on fire", 0, AI_STATE_RACE, 0.01f, 0.0f, 0},
      {"a burning player's car under AI", 0, AI_STATE_RACE, 0.0f, 0.0f, 1},
  };
  for (const Case& c : cases) {
    cars[0].cPlayerIndex = c.player;
    RMOSetCarState(0, c.state);
    r->damage[0].fEngine = c.engine;
    r->damage[0].fFuelUsed = c.fuel;
    EXPECT_EQ(Eval(AIMStopOrDieManeuverEval), c.applies) << c.what;
  }
}

TEST_F(AIMTrouble, AnUnseenWreckUnderYellowLeavesAfterTenSeconds) {
  r->damage[0].fEngine = 0.0f;
  AICarData_t* d = AICarGetDataByIndex(0);
  ASSERT_EQ(Eval(AIMStopOrDieManeuverEval), 1);
  // The record holds the start time in seconds: the clock stands at 100000 ms, hence 100.
  EXPECT_FLOAT_EQ(got.afData[0], 100.0f);
  _rsRaceState.flag = 1;
  struct Case {
    u32 now;
    u8 seen;
    s32 teleports;
  } cases[] = {{109000, 0, 0}, {111000, 1, 0}, {111000, 0, 1}};
  // The wreck started at 100 s. At 109 s only 9 seconds have passed, so it stays; at 111 s it has
  // waited long enough but stays while a player sees it, and leaves only when unseen.
  for (const Case& c : cases) {
    // Calls are counted per case, so those recorded by the previous case must go first.
    AbsentClearJournal();
    // The previous record is where the start time is kept; a fresh one would restart the ten
    // seconds at each case's clock.
    d->PrevManeuver = got;
    gameData.uTime = c.now;
    ASSERT_EQ(Eval(AIMStopOrDieManeuverEval), 1);
    EXPECT_FLOAT_EQ(got.afData[0], 100.0f);  // the start time carries over
    d->CurManeuver = got;
    RMOSetCarSeenByPlayer(0, c.seen);
    AIMStopOrDieManeuverExecute(&cars[0]);
    EXPECT_EQ(CountCalls(JournalCalls(), "AICarTeleportOutOfGame"), c.teleports) << c.now << " " << int(c.seen);
  }
}

TEST_F(AIMTrouble, AnAvoidingCarDrivesAtLeastTheRecordedSpeed) {
  // The obstacle check is scripted here: its answer alone decides whether the avoid manoeuvre
  // applies, as the 0 at the end confirms.
  AbsentSetAnswer("AIOBProcess", 1);
  ASSERT_EQ(Eval(AIMAvoidManeuverEval), 1);
  AICarData_t* d = AICarGetDataByIndex(0);
  d->CurManeuver = got;
  // The execute step takes several cars at once as a list closed by a null pointer.
  Car_t* list[2] = {&cars[0], nullptr};
  AIMAvoidManeuverExecuteMulti(list);
  EXPECT_EQ(d->uLateralShiftClass, 2u);
  EXPECT_GE(cars[0].ai.fTargetSpeed, AILineGetOptimalSpeed(&cars[0].ai.pRefLine->loc));
  AbsentSetAnswer("AIOBProcess", 0);
  EXPECT_EQ(Eval(AIMAvoidManeuverEval), 0);
}

}  // namespace
