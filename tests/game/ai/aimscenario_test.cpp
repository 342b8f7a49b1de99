// Scenario manoeuvres: when they apply, and the scripted inputs of a
// lightning challenge's due events.
#include <cstring>
#include <string>
#include <vector>

#include "aimaneuver_fixture.h"
#include "scripted_event.h"
#include "game/flow/gamemanager.h"

namespace {

class AIMScenario : public ManeuverTest {
 protected:
  void SetUp() override {
    ManeuverTest::SetUp();
    ParkOthers({0});
    At(0, 1000.0f, 0.0f, 1, 0);
    Order();
  }
  void Due(u32 flags, f32 turn, f32 speed, f32 traction) {
    AICarData_t* d = AICarGetDataByIndex(0);
    AIManeuverDataInit(&d->CurManeuver);
    d->CurManeuver.eManeuver = AIM_SCENARIOHIGH;
    const AIMScenarioData_t s{flags, turn, speed, traction};
    std::memcpy(d->CurManeuver.afData, &s, sizeof s);
  }
};

TEST_F(AIMScenario, OutsideTheScriptedModesNeitherApplies) {
  AIManeuver_t m;
  AIManeuverDataInit(&m);
  aitest::ScriptChallenge(2, 0);  // car 0 has a scripted turn under way
  EXPECT_EQ(AIMScenarioHighEval(&cars[0], &m), 0);
  EXPECT_EQ(AIMScenarioLowEval(&cars[0], &m), 0);
  EXPECT_EQ(m.eManeuver, -1);
  // In a lightning challenge only the high one asks the scenario layer,
  // which writes the due turn into the record.
  GameSetGameMode(GAMEMODE_LIGHTNING);
  EXPECT_EQ(AIMScenarioHighEval(&cars[0], &m), 1);
  EXPECT_EQ(m.eManeuver, AIM_SCENARIOHIGH);
  AIMScenarioData_t s{};
  std::memcpy(&s, m.afData, sizeof s);
  EXPECT_EQ(s.uEventFlags, 1u);
  EXPECT_EQ(s.fTurn, 0.25f);
  AIManeuverDataInit(&m);
  EXPECT_EQ(AIMScenarioLowEval(&cars[0], &m), 0);
  EXPECT_EQ(m.eManeuver, -1);
  aitest::EndChallenge();
}

TEST_F(AIMScenario, DueEventsSetSteeringSpeedAndTraction) {
  struct Case {
    const char* what;
    u32 flags;
    f32 turn, speed, traction;
    f32 wantSteer, wantSpeed;  // -9 for untouched
    u8 wantTraction;
  } cases[] = {
      {"turn 0.5", 1, 0.5f, 0.0f, 0.0f, 0.5f, -9.0f, 7},
      {"accelerate/brake only", 2, 0.9f, 50.0f, 0.0f, -9.0f, 50.0f, 7},
      {"traction loss 3.7", 32, 0.0f, 0.0f, 3.7f, -9.0f, -9.0f, 3},
      {"loss and restore together", 32 | 64, 0.0f, 0.0f, 3.7f, -9.0f, -9.0f, 0},
      {"the layer's own flags are ignored", 128 | 256 | 512, 0.9f, 50.0f, 3.7f, -9.0f, -9.0f, 7},
  };
  for (const Case& c : cases) {
    r->phys[0].fSteering = -0.25f;
    r->phys[0].uTractionLoss = 7;
    Due(c.flags, c.turn, c.speed, c.traction);
    AIMScenarioHighExecute(&cars[0]);
    const AICarData_t* d = AICarGetDataByIndex(0);
    EXPECT_FLOAT_EQ(r->phys[0].fSteering, c.wantSteer == -9.0f ? -0.25f : c.wantSteer) << c.what;
    if (c.wantSpeed != -9.0f) {
      EXPECT_FLOAT_EQ(cars[0].ai.fTargetSpeed, c.wantSpeed) << c.what;
    }
    EXPECT_EQ(r->phys[0].uTractionLoss, c.wantTraction) << c.what;
    // The car aims at its current line.
    EXPECT_EQ(d->uLateralShiftClass == 1 || d->uLateralShiftClass == 2, true) << c.what;
  }
}

}  // namespace
