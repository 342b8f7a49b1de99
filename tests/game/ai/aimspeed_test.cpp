// Racing speed: the safe distance to one car, the scan of the cars ahead on
// the track and in the pit lane, the line speed with its modifiers and the
// ramped handicap, and the speed selection the AI output drives at.
#include <string>
#include <vector>

#include "aimaneuver_fixture.h"
#include "game/time/gametime.h"
#include "platform/os.h"
#include "trackgen/trackgen.h"

namespace {

// Checks how the racing speed is formed, from a single car-to-car limit through the scans ahead up
// to the target speed. The fixture supplies the recorded line speeds of the first sample track,
// which the speed updates read through the car's reference line. Tests place cars, set their
// speeds and states, rebuild the order where a scan needs it, then call one stage and read its
// return value or the car's Speed block. The speed data, race flag, difficulty, clock and scan
// lookahead are shared state, not arguments, so a test has to set them before the call that
// depends on them.
class AIMSpeed : public ManeuverTest {
 protected:
  void SetUp() override {
    ManeuverTest::SetUp();
    static std::vector<u8> speeds;
    // Building the track model is done once per process and its speeds stay in the static vector.
    // If the build fails and leaves the vector empty, the next test tries again.
    if (speeds.empty()) {
      trackgen::Track info;
      std::string error;
      ptrack_t model;
      ASSERT_TRUE(trackgen::BuildModel(trackgen::SampleTracks()[0], &model, &speeds, &info, &error)) << error;
    }
    // Each test loads its own copy, held in a member so the bytes stay in place until TearDown has
    // unloaded them.
    blob = speeds;
    ASSERT_TRUE(AISpeedsLoadBlob(blob.data(), u32(blob.size())));
  }
  void TearDown() override {
    // Unload while blob still exists; the member is destroyed only after TearDown returns.
    AISpeedsUnloadBlob();
    ManeuverTest::TearDown();
  }
  std::vector<u8> blob;
};

struct OneCarCase {
  const char* what;
  s32 state;
  f32 gap, closing;
  s8 otherPlayer;
  u32 respect;
  f32 expected;  // 0 for "no limit"
};

// The other car does 100 ft/s, so results read as its speed less a reduction. While racing the
// safe distance is 5.67 ft: at it the answer is 100, inside it 96, a flat 4 less rather than a
// share of the depth (3.0 ft and 8.5 of 8.505 ft both give 96). Pace halves it to 2.835, a
// respected human multiplies it by 1.5 to 8.505, and the pit lane uses 16.2 with a reduction of 8.
// Beyond the distance only a high closing speed brings a limit: 20 ft/s from 40 ft does, 5 ft/s
// does not.
TEST_F(AIMSpeed, SpeedToAvoidOneCarFollowsTheSafeDistance) {
  const OneCarCase cases[] = {
      {"not closing, beyond the safe distance", AI_STATE_RACE, 5.7f, 0.0f, CAR_PLAYER_AI, 50, 0.0f},
      {"not closing, at the safe distance", AI_STATE_RACE, 5.67f, 0.0f, CAR_PLAYER_AI, 50, 100.0f},
      {"inside the safe distance", AI_STATE_RACE, 3.0f, 0.0f, CAR_PLAYER_AI, 50, 96.0f},
      {"closing fast from far", AI_STATE_RACE, 40.0f, 20.0f, CAR_PLAYER_AI, 50, 100.0f},
      {"closing slowly from far", AI_STATE_RACE, 40.0f, 5.0f, CAR_PLAYER_AI, 50, 0.0f},
      {"pit lane doubles the larger base", AI_STATE_PITDRIVING, 16.2f, 0.0f, CAR_PLAYER_AI, 50, 100.0f},
      {"pit lane, just beyond", AI_STATE_PITDRIVING, 16.3f, 0.0f, CAR_PLAYER_AI, 50, 0.0f},
      {"pit lane, inside", AI_STATE_PITDRIVING, 10.0f, 0.0f, CAR_PLAYER_AI, 50, 92.0f},
      {"quick-caution pit as the pit lane", AI_STATE_QCPIT, 10.0f, 0.0f, CAR_PLAYER_AI, 50, 92.0f},
      {"pace halves the base", AI_STATE_PACE, 2.835f, 0.0f, CAR_PLAYER_AI, 50, 100.0f},
      {"respected human at 70", AI_STATE_RACE, 8.5f, 0.0f, 0, 70, 96.0f},
      {"respected human, 8.505 ft", AI_STATE_RACE, 8.505f, 0.0f, 0, 70, 100.0f},
      {"human respected at 69", AI_STATE_RACE, 8.0f, 0.0f, 0, 69, 0.0f},
      {"respect ignored for a computer car", AI_STATE_RACE, 8.0f, 0.0f, CAR_PLAYER_AI, 90, 0.0f},
  };
  for (const OneCarCase& c : cases) {
    RMOSetCarState(0, c.state);
    cars[1].cPlayerIndex = c.otherPlayer;
    SetAllRatings(c.respect);
    r->phys[1].fSpeed = 100.0f;
    // Gap and closing speed are passed in directly, so the cases need no car positions and only
    // the other car's speed matters here.
    const f32 v = AIMMaxSpeedToAvoidCar(&cars[0], &cars[1], c.gap, c.closing);
    EXPECT_FLOAT_EQ(v, c.expected == 0.0f ? AIM_NO_LIMIT : c.expected) << c.what;
  }
}

TEST_F(AIMSpeed, TheScanLooksAheadOnlyAsFarAsItsLookahead) {
  ParkOthers({0, 1});
  At(0, 100.0f);
  // Adding the car length makes the last figure the free gap between the cars, here 170 ft, just
  // past the 162 ft lookahead.
  At(1, 100.0f + AIM_CAR_LENGTH + 170.0f);
  Speed(0, 150.0f);
  Speed(1, 50.0f);
  Order();
  RMOSetCarState(0, AI_STATE_RACE);
  EXPECT_FLOAT_EQ(AIMMaxRacingSpeedToAvoid(&cars[0]), AIM_NO_LIMIT);
  // Closer in, the same slow car is inside the scan and caps the speed.
  At(1, 100.0f + AIM_CAR_LENGTH + 20.0f);
  Order();
  EXPECT_FLOAT_EQ(AIMMaxRacingSpeedToAvoid(&cars[0]), 50.0f);
  // A longer lookahead the scenario layer may set reaches the far car.
  At(1, 100.0f + AIM_CAR_LENGTH + 170.0f);
  Order();
  AIMSetMaxRacingSpeedToAvoidLookahead(400.0f);
  EXPECT_FLOAT_EQ(AIMMaxRacingSpeedToAvoid(&cars[0]), 50.0f);
  // The lookahead is not tied to a car or a test, so it goes back to 162 to keep the longer scan
  // out of later tests.
  AIMSetMaxRacingSpeedToAvoidLookahead(162.0f);
}

// One foot behind a car doing 2 ft/s, the safe-distance rule alone would give 2 - 4 = -2 ft/s; the
// scan raises that to its floor of 7.5.
TEST_F(AIMSpeed, TheScanNeverAnswersBelowSevenAndAHalf) {
  ParkOthers({0, 1});
  At(0, 100.0f);
  At(1, 100.0f + AIM_CAR_LENGTH + 1.0f);
  Speed(0, 30.0f);
  Speed(1, 2.0f);
  Order();
  EXPECT_FLOAT_EQ(AIMMaxRacingSpeedToAvoid(&cars[0]), 7.5f);
}

TEST_F(AIMSpeed, APassTargetGetsNoLateralMarginEveryOtherCarOneFoot) {
  ParkOthers({0, 1});
  At(0, 100.0f, 0.0f);
  // Side by side but 0.5 ft apart: within the one-foot margin.
  At(1, 100.0f + AIM_CAR_LENGTH + 3.0f, 6.75f);
  Speed(0, 150.0f);
  Speed(1, 100.0f);
  Order();
  // The test only means something while the sideways gap lies between the two margins: 0.5 ft is
  // inside one foot but outside zero.
  ASSERT_NEAR(RMOGetCarInExtent(1) - RMOGetCarOutExtent(0), 0.5f, 0.05f);
  EXPECT_LT(AIMMaxRacingSpeedToAvoid(&cars[0]), AIM_NO_LIMIT);
  AICarData_t* d = AICarGetData(&cars[0]);
  // Both the manoeuvre and its target index must match for the margin to go. With it gone the 0.5
  // ft gap counts as clear and car 1 no longer limits the speed.
  d->CurManeuver.eManeuver = AIM_PASS;
  d->CurManeuver.iTargetCar = 1;
  EXPECT_FLOAT_EQ(AIMMaxRacingSpeedToAvoid(&cars[0]), AIM_NO_LIMIT);
}

// Both cars ahead are stopped, so the scan lands on the 7.5 floor. One is then taken off for car 1
// and one for car 2, since each pits along with car 0, giving 5.5. The subtraction comes after the
// floor, so pit lane answers can fall below 7.5.
TEST_F(AIMSpeed, ThePitLaneScanSubtractsOneForEveryPittingPair) {
  ParkOthers({0, 1, 2});
  At(0, 100.0f);
  At(1, 100.0f + AIM_CAR_LENGTH + 0.5f);
  At(2, 100.0f + 2.0f * AIM_CAR_LENGTH + 2.0f);
  Speed(0, 20.0f);
  Speed(1, 0.0f);
  Speed(2, 0.0f);
  Order();
  RMOSetCarState(0, AI_STATE_PITDRIVING);
  for (s32 i : {0, 1, 2}) AICarGetDataByIndex(i)->bPitting = 1;
  UrgencyE u = AI_URGENCY_NONE;
  EXPECT_FLOAT_EQ(AIMMaxPitDrivingSpeedToAvoid(&cars[0], &u), 7.5f - 2.0f);
  EXPECT_EQ(u, AI_URGENCY_URGENT);
  // The urgency output is optional: a null pointer is accepted and the speed is the same.
  EXPECT_FLOAT_EQ(AIMMaxPitDrivingSpeedToAvoid(&cars[0], nullptr), 5.5f);
}

TEST_F(AIMSpeed, DifficultyZeroCapsTheReductionAtSeven) {
  At(0, 300.0f);
  ParkOthers({0});
  RMOSetCarState(0, AI_STATE_RACE);
  _gmData.difficulty = 0;
  AIManeuverUpdateSpeed(&cars[0]);
  const AISpeedBlock_t& s = AICarGetData(&cars[0])->Speed;
  // Guards the next check: the line speed must be high enough for the fixed cap of 7, not a share
  // of the speed, to decide the reduction.
  ASSERT_GT(s.fLineSpeed, 70.0f);
  EXPECT_FLOAT_EQ(s.fDifficultyMod, -7.0f);
  _gmData.difficulty = 1;
  AIManeuverUpdateSpeed(&cars[0]);
  // Difficulty 1 takes 5 % of the line speed but no more than 5 ft/s: a line speed of 80 loses 4,
  // and 100 or more loses 5. The reference s sees the second update because the block is rewritten
  // in place.
  EXPECT_FLOAT_EQ(s.fDifficultyMod, std::fmax(s.fLineSpeed * -0.05f, -5.0f));
}

TEST_F(AIMSpeed, TheHandicapMovesAtMostOnePointTwoFtPerSecond) {
  At(0, 300.0f);
  ParkOthers({0});
  RMOSetCarState(0, AI_STATE_RACE);
  RMOSetTimeSinceGreen(60.0f);
  _gmData.difficulty = 0;
  AICarData_t* d = AICarGetData(&cars[0]);
  gameData.uTime = 10000;
  // The reset zeroes the handicap at the current clock, so the ramp below is measured from 10000
  // ms.
  AIManeuverResetSpeedHandicap(&cars[0]);
  EXPECT_EQ(d->Speed.fSpeedHandicap, 0.0f);
  // Half a second at 1.2 ft/s per second allows a change of 0.6, which is the first step towards
  // the full -7.
  gameData.uTime += 500;  // 30 ticks
  AIManeuverUpdateSpeed(&cars[0]);
  EXPECT_NEAR(d->Speed.fSpeedHandicap, -0.6f, 1e-4f);
  EXPECT_NEAR(d->Speed.fHandicapSpeed, d->Speed.fLineSpeed - 0.6f, 1e-3f);
  // Twenty one-second steps could move 24 ft/s, far more than needed: from -0.6 the ramp passes
  // -6.6 after five steps and stops at -7 on the sixth.
  for (s32 k = 0; k < 20; ++k) {
    gameData.uTime += 1000;
    AIManeuverUpdateSpeed(&cars[0]);
  }
  EXPECT_FLOAT_EQ(d->Speed.fSpeedHandicap, -7.0f);
}

TEST_F(AIMSpeed, TheHandicapSpeedNeverExceedsTheLineSpeed) {
  At(0, 300.0f);
  ParkOthers({0});
  RMOSetCarState(0, AI_STATE_RACE);
  RMOSetTimeSinceGreen(60.0f);
  _gmData.difficulty = 3;  // leaves the reduction alone
  AICarData_t* d = AICarGetData(&cars[0]);
  d->fDrvSpeed = 1.5f;  // a large positive ability term
  AIManeuverUpdateSpeed(&cars[0]);
  EXPECT_GT(d->Speed.fAbilityMod, 0.0f);
  EXPECT_LE(d->Speed.fHandicapSpeed, d->Speed.fLineSpeed);
  // Even a forced bonus of 30 leaves the car exactly at its line speed, so the ceiling applies to
  // the override too. It is switched off at the end because it is not held per car.
  AIActivateSpeedModifierOverride(30.0f);
  AIManeuverUpdateSpeed(&cars[0]);
  EXPECT_FLOAT_EQ(d->Speed.fHandicapSpeed, d->Speed.fLineSpeed);
  AIDeactivateSpeedModifierOverride();
}

// Under yellow the line speed comes from the car's actual speed less 1 mph (about 1.47 ft/s), but
// never less than the line's optimal speed o. From o + 20 the car eases down by one step; from o -
// 20 it is given o at once.
TEST_F(AIMSpeed, UnderYellowAFastCarBleedsOneMphPerUpdateWithEveryModifierZero) {
  At(0, 300.0f, 0.0f, 1, 0);
  ParkOthers({0});
  RMOSetCarState(0, AI_STATE_RACE);
  _rsRaceState.flag = 1;
  AICarData_t* d = AICarGetData(&cars[0]);
  // Non-zero leftovers from green running, so the zero checks prove that the update clears them.
  d->Speed.fDifficultyMod = -3.0f;
  d->Speed.fSpeedHandicap = -2.0f;
  const f32 o = AILineGetOptimalSpeed(&cars[0].ai.pRefLine->loc);
  RMOSetCarTrackSpeed(0, o + 20.0f);
  AIManeuverUpdateSpeed(&cars[0]);
  EXPECT_FLOAT_EQ(d->Speed.fLineSpeed, o + 20.0f - AI_MPH_TO_FTPS);
  EXPECT_EQ(d->Speed.fDifficultyMod, 0.0f);
  EXPECT_EQ(d->Speed.fSpeedHandicap, 0.0f);
  EXPECT_EQ(d->Speed.fHandicapSpeed, d->Speed.fLineSpeed);
  RMOSetCarTrackSpeed(0, o - 20.0f);
  AIManeuverUpdateSpeed(&cars[0]);
  EXPECT_FLOAT_EQ(d->Speed.fLineSpeed, o);
}

TEST_F(AIMSpeed, SelectionDrivesAtTheLineSpeedCappedByTheCarAhead) {
  ParkOthers({0, 1});
  At(0, 300.0f, 0.0f, 1, 0);
  At(1, 300.0f + AIM_CAR_LENGTH + 3.0f, 0.0f, 1, 0);
  Speed(0, 120.0f);
  Speed(1, 60.0f);
  Order();
  RMOSetCarState(0, AI_STATE_RACE);
  AIMRacingSpeedSelection(&cars[0]);
  const AISpeedBlock_t& s = AICarGetData(&cars[0])->Speed;
  // The line speed must exceed the other car's 60 ft/s, or the cap would not be what decides the
  // result.
  ASSERT_GT(s.fLineSpeed, 60.0f);
  // Car 1 is 3 ft ahead, inside the 5.67 ft safe distance, so the target is its 60 ft/s less 4.
  EXPECT_FLOAT_EQ(cars[0].ai.fTargetSpeed, 56.0f);
  // With nobody ahead the car runs at its line speed.
  At(1, 300.0f + 400.0f, 0.0f, 1, 0);
  Order();
  AIMRacingSpeedSelection(&cars[0]);
  EXPECT_FLOAT_EQ(cars[0].ai.fTargetSpeed, s.fLineSpeed);
}

}  // namespace
