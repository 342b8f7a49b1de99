// The pit manoeuvre: the braking curve into the stall and the switch to line
// motion, waiting in the stall for the lane, the turn-about of a car facing
// the wrong way, and the pull-away smoke.
#include <string>
#include <vector>

#include "game/render/pitaction_local.h"
#include "aimaneuver_fixture.h"
#include "game/race/pitmanager.h"
#include "game/race/racestate_local.h"
#include "game/time/gametime.h"
#include "trackgen/trackgen.h"

namespace {

// The tests put cars on the pit lines by hand and run a single AIMPitManeuverExecute, then read
// the target speed, the motion model and the chosen line. Line type 9 leads into a stall, 10 leads
// out of it and 11 is the bypass lane. bPitting tells an arriving car (1) from one that is leaving
// (0).
class AIMPit : public ManeuverTest {
 protected:
  void SetUp() override {
    ManeuverTest::SetUp();
    // Built by the first test and reused by the later ones, since only the speed data is wanted
    // from the model.
    static std::vector<u8> speeds;
    if (speeds.empty()) {
      trackgen::Track info;
      std::string error;
      ptrack_t model;
      ASSERT_TRUE(trackgen::BuildModel(trackgen::SampleTracks()[0], &model, &speeds, &info, &error)) << error;
    }
    // The loader gets the fixture's own copy, a member that lives on until after TearDown has
    // unloaded it.
    blob = speeds;
    ASSERT_TRUE(AISpeedsLoadBlob(blob.data(), u32(blob.size())));
    ParkOthers({0, 1});
    gameData.uTime = 100000;
    for (s32 i : {0, 1}) {
      RMOSetCarState(i, AI_STATE_PITDRIVING);
      RMOSetCarIsInPits(i, 1);
      cars[i].iPitRow = 0;
    }
  }
  void TearDown() override {
    AISpeedsUnloadBlob();
    ManeuverTest::TearDown();
  }
  std::vector<u8> blob;
  // Car i on a pit line `left` feet short of its end.
  void OnLine(s32 i, s32 type, u32 index, f32 left, f32 offset = 0.0f) {
    // Turns a distance from the end into one from the start: on a 400 ft line, 20 ft left means
    // travelling 380 ft from segment 0. With left at 0 the car stands at the very end.
    const f32 len = PtkGetLengthToEnd(type, index, 0, 0.0f);
    const LineLocId_t start{LineId_t{type, u8(index)}, 0, 0.0f};
    LineLocId_t at{};
    f32 moved = 0.0f;
    LineTravel(&start, len - left, &at, &moved);
    PlaceOnLine(i, type, index, at.segment, at.t, offset);
    Box(i);
    RMOHalfRate(i);
    // Has to follow the placement, because the lap fraction is read from the car's reference line.
    RMOSetLapPctComplete(i, PtkGetLapPos(cars[i].ai.pRefLine->loc.segment, cars[i].ai.pRefLine->loc.t));
  }
};

TEST_F(AIMPit, TheBrakingCurveIntoTheStall) {
  ASSERT_GT(PtkGetNumLines(9), 0u);
  // The expected speed is 44 * left / 35 ft/s: 20 ft gives 25.1 and 34 ft gives 42.7. At 5 ft the
  // curve would give only 6.3, so the row expects the floor of 15 instead.
  struct Case {
    f32 left, want;
  } cases[] = {{20.0f, 44.0f * (1.0f - 15.0f / 35.0f)}, {34.0f, 44.0f * (1.0f - 1.0f / 35.0f)}, {34.0f - 29.0f, 15.0f}};
  // A stall in the middle of pit road, whose line runs along the straight.
  constexpr u8 kStall = 22;
  for (const Case& c : cases) {
    OnLine(0, 9, kStall, c.left);
    AICarData_t* d = AICarGetDataByIndex(0);
    d->bPitting = 1;
    d->bPitStopDone = 0;
    d->EndLine = LineId_t{9, kStall};
    // Put back to 0 for each row, so that the 1 checked below comes from this call.
    cars[0].ai.iMotionModel = 0;
    Speed(0, 20.0f);
    AIMPitManeuverExecute(&cars[0]);
    EXPECT_NEAR(cars[0].ai.fTargetSpeed, c.want, 0.1f) << c.left;
    EXPECT_EQ(d->bPitStopDone, 1) << c.left;
    // Within 81 ft of the stall-line end the car moves along the line.
    EXPECT_EQ(cars[0].ai.iMotionModel, 1) << c.left;
  }
}

TEST_F(AIMPit, AtTheEndOfTheStallLineTheCarStops) {
  OnLine(0, 9, 0, 0.0f);
  AICarData_t* d = AICarGetDataByIndex(0);
  d->bPitting = 1;
  d->EndLine = LineId_t{9, 0};
  // Confirms that the car counts as at the end of its line, where the target is 0 and not the 15
  // ft/s floor.
  ASSERT_TRUE(AILineIsCarAtEndOfLine(&cars[0]));
  AIMPitManeuverExecute(&cars[0]);
  EXPECT_EQ(cars[0].ai.fTargetSpeed, 0.0f);
}

TEST_F(AIMPit, ACarInItsStallWaitsForTheLaneThenLaunches) {
  ASSERT_GT(PtkGetNumLines(10), 0u);
  ASSERT_GT(PtkGetNumLines(11), 0u);
  // Car 0 serviced in stall 5, at the start of its stall-exit line.
  cars[0].iPitStall = 5;
  const f32 len = PtkGetLengthToEnd(10, 5, 0, 0.0f);
  // All but 1 ft of the line is left, so the car has barely begun to leave its stall.
  OnLine(0, 10, 5, len - 1.0f);
  cars[0].ai.iMotionModel = 1;
  AICarGetDataByIndex(0)->bPitting = 0;
  // Car 1 coming down the near bypass lane 60 ft behind.
  AILine_t near{};
  const Vec4_t p0 = r->body[0].vPosition;
  AILineCalcNearestPoint(0, 11, 0, &near, &p0);
  const f32 lane = PtkGetLengthToEnd(11, 0, 0, 0.0f);
  // Car 0's position measured along the bypass lane. With s0 at 500 ft, car 1 goes to 440 ft from
  // the lane's start, which is why s0 must exceed 60.
  const f32 s0 = PtkGetLengthFromStart(11, 0, near.loc.segment, near.loc.t);
  ASSERT_GT(s0, 60.0f);
  OnLine(1, 11, 0, lane - (s0 - 60.0f));
  // Both cars are put on lap 5 plus their lap fraction, so the order reflects only where they
  // stand on the track.
  RMOSetCarAILap(0, 5.0f + RMOGetLapPctComplete(0));
  RMOSetCarAILap(1, 5.0f + RMOGetLapPctComplete(1));
  Order();
  // The relative distance is a fraction of a lap, negative for a car behind, so it is negated and
  // scaled to feet.
  const f32 behind = -RMOTrafficGetRelativeDist(0, 1) * PtkGetTrackLength();
  ASSERT_GT(behind, 0.0f);
  ASSERT_LT(behind, 129.6f);
  AIMPitManeuverExecute(&cars[0]);
  EXPECT_EQ(cars[0].ai.fTargetSpeed, 0.0f);
  // With the lane empty it launches at 15 ft/s on its stall-exit line.
  At(1, PtkGetTrackLength() * 0.5f);
  // The order must be rebuilt after car 1 moves half a lap away, before the manoeuvre runs again.
  Order();
  RMOSetCarState(1, AI_STATE_RACE);
  AIMPitManeuverExecute(&cars[0]);
  EXPECT_NEAR(cars[0].ai.fTargetSpeed, 15.0f, 0.5f);
  EXPECT_EQ(cars[0].ai.pCurLine->loc.line.type, 10);
}

TEST_F(AIMPit, ACarRollingBackAndFacingWellOffItsLineTurnsAbout) {
  struct Case {
    s32 degrees;
    bool turns;
  } cases[] = {{80, true}, {60, false}, {130, true}};
  for (const Case& c : cases) {
    OnLine(0, 11, 0, 300.0f);
    AICarData_t* d = AICarGetDataByIndex(0);
    AIManeuverDataInit(&d->CurManeuver);
    d->bPitting = 1;
    d->EndLine = LineId_t{9, 0};
    cars[0].ai.iMotionModel = 0;
    // A full turn is 16777216 heading units, so 80 degrees adds about 3728270.
    r->body[0].oAngles.vz = cars[0].ai.pCurLine->iHeading + s32(f32(c.degrees) / 360.0f * 16777216.0f);
    Speed(0, c.degrees >= 125 ? 2.0f : -2.0f);
    AIMPitManeuverExecute(&cars[0]);
    // Comparing the two truth values also checks that the 60 degree row neither reverses at 88
    // ft/s nor holds its aim.
    EXPECT_EQ(cars[0].ai.fTargetSpeed == -88.0f, c.turns) << c.degrees;
    EXPECT_EQ(d->CurManeuver.bHoldAim == 1, c.turns) << c.degrees;
  }
}

TEST_F(AIMPit, APullingAwayCarSmokesUntilItSlows) {
  cars[0].iPitStall = 5;
  const f32 len = PtkGetLengthToEnd(10, 5, 0, 0.0f);
  OnLine(0, 10, 5, len - 10.0f);
  cars[0].ai.iMotionModel = 1;
  AICarData_t* d = AICarGetDataByIndex(0);
  d->bPitting = 0;
  AIManeuverDataInit(&d->PrevManeuver);
  // The car was already in the pit manoeuvre on the last update, with the rest of its record
  // freshly initialised.
  d->PrevManeuver.eManeuver = AIM_PIT;
  // Zeroed so that the StartRev count below belongs to this one call.
  _PitActionCalls = {};
  AIMPitManeuverExecute(&cars[0]);
  EXPECT_GT(cars[0].ai.fTargetSpeed, 4.0f);
  EXPECT_EQ(d->CurManeuver.afData[0], 1.0f);
  EXPECT_EQ(cars[0].pTires[2].afEffect[0], 0.8f);  // the fake tire smoke's level
  EXPECT_EQ(_PitActionCalls.StartRev, 1u);
}

TEST_F(AIMPit, TheSecondExitLineIsForComputerCarsOnTwoLanePitRoads) {
  // Index 49 exists only with at least 50 stall-exit lines, so a smaller track skips the test.
  if (PtkGetNumLines(10) <= 49) GTEST_SKIP() << "no second stall set";
  struct Case {
    const char* what;
    s8 player;
    u32 bypassLines;
    // Stall 5 has its first exit line at index 5 and its second at 49, which is 44 further on.
    s32 want;
  } cases[] = {
      {"a computer car, two bypass lines", CAR_PLAYER_AI, 2, 49},
      {"a human player's car", 0, 2, 5},
      {"one bypass line per pit road", CAR_PLAYER_AI, 1, 5},
  };
  for (const Case& c : cases) {
    cars[0].iPitStall = 5;
    cars[0].cPlayerIndex = c.player;
    AI_Globals.uBypassLinesPerPitRoad = c.bypassLines;
    OnLine(0, 10, 5, PtkGetLengthToEnd(10, 5, 0, 0.0f) - 1.0f);
    cars[0].ai.iMotionModel = 1;
    AICarGetDataByIndex(0)->bPitting = 0;
    // Sends car 1 half a lap away so that it cannot hold car 0 in its stall.
    At(1, PtkGetTrackLength() * 0.5f);
    RMOSetCarState(1, AI_STATE_RACE);
    Order();
    AIMPitManeuverExecute(&cars[0]);
    EXPECT_EQ(cars[0].ai.pCurLine->loc.line.type, 10) << c.what;
    EXPECT_EQ(cars[0].ai.pCurLine->loc.line.index, c.want) << c.what;
  }
}

TEST_F(AIMPit, ACarWaitsInItsStallWhileThePreviousStallsCarArrives) {
  struct Case {
    const char* what;
    // Zero is a marker here and does not reach OnLine, where it would mean the end of the line.
    f32 left;  // feet of car 1's stall line still to go; 0: not arriving
    bool waits;
  } cases[] = {{"arriving 50 ft out", 50.0f, true}, {"still far off", 0.0f, false}};
  for (const Case& c : cases) {
    cars[0].iPitStall = 5;
    OnLine(0, 10, 5, PtkGetLengthToEnd(10, 5, 0, 0.0f) - 1.0f);
    cars[0].ai.iMotionModel = 1;
    AICarGetDataByIndex(0)->bPitting = 0;
    // Stall 4 comes just before car 0's stall 5.
    cars[1].iPitStall = 4;
    if (c.left > 0.0f) {
      OnLine(1, 9, 4, c.left);
      RMOSetCarState(1, AI_STATE_PITDRIVING);
      RMOSetCarIsInPits(1, 1);
      AICarGetDataByIndex(1)->bPitting = 1;
      // Checks that the pit manager also sees car 1 as close to its stall before the wait is
      // tested.
      ASSERT_LT(PitManagerGetDistanceFromStall(&cars[1]), 97.2f);
    } else {
      At(1, PtkGetTrackLength() * 0.5f);
      RMOSetCarState(1, AI_STATE_RACE);
      RMOSetCarIsInPits(1, 0);
    }
    Order();
    AIMPitManeuverExecute(&cars[0]);
    // Without an arriving car the row asks only for some speed other than 0, not for a particular
    // launch speed.
    EXPECT_EQ(cars[0].ai.fTargetSpeed == 0.0f, c.waits) << c.what;
  }
}

}  // namespace
