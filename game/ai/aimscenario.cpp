// The scenario manoeuvres hand a car to the scripted modes: in a lightning
// challenge a due event puts the car into ScenarioHigh, which drives it like
// Drive and then applies the scripted steering, speed and traction; in the
// speed zone the scenario car manager runs the car's active actions.
#include <cstring>

#include "Source/Common/FlowMan/flowman.h"
#include "game/ai/aim_local.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/scenario.h"

using namespace aim;

namespace {
static_assert(sizeof(AIMScenarioData_t) <= sizeof(AIManeuver_t::afData));

ScenarioCarMgrC* Manager() { return SZScn_pObj ? SZScn_pObj->GetCarMgr() : nullptr; }
bool SpeedZone() { return flowManager.IsGroupStarted(FG_SPEED_ZONE) != 0; }

void _AIMScenarioTurn(Car_t* car, f32 v) {
  if (car->pPhysics) car->pPhysics->fSteering = v;
}
void _AIMScenarioAccelBrake(Car_t* car, f32 v) { car->ai.fTargetSpeed = v; }
void _AIMScenarioTractionLoss(Car_t* car, f32 v) {
  if (car->pPhysics) car->pPhysics->uTractionLoss = u8(s32(v) & 0xFF);
}
void _AIMScenarioTractionRestore(Car_t* car) {
  if (car->pPhysics) car->pPhysics->uTractionLoss = 0;
}
}  // namespace

s32 AIMScenarioHighEval(Car_t* car, AIManeuver_t* m) {
  s32 r = 0;
  if (GameGetGameMode() == 4) {
    r = ScenarioCheckForEvent(car, m);
  } else if (SpeedZone()) {
    ScenarioCarMgrC* mgr = Manager();
    r = mgr ? s32(mgr->EvalHighManeuver(car)) : 0;
  }
  if (r) m->eManeuver = AIM_SCENARIOHIGH;
  return r;
}

void AIMScenarioHighExecute(Car_t* car) {
  if (SpeedZone()) {
    if (ScenarioCarMgrC* mgr = Manager()) mgr->ExecuteHighManeuver(car);
    return;
  }
  AICarData_t* d = AICarGetData(car);
  if (!d) return;
  AICarCalcTargetBezierPos(car);
  AIMDriveSetSteeringUrgency(car);
  AIMDriveCalcTargetInOut(car, 0.0f);
  AICarCalcAimPoint(car);
  AIMRacingSpeedSelection(car);
  // The flags are read afresh before each input: an input writer may not
  // touch the record, but the order is the scripted one.
  AIMScenarioData_t s;
  std::memcpy(&s, d->CurManeuver.afData, sizeof s);
  if (s.uEventFlags & 1) _AIMScenarioTurn(car, s.fTurn);
  std::memcpy(&s, d->CurManeuver.afData, sizeof s);
  if (s.uEventFlags & 2) _AIMScenarioAccelBrake(car, s.fAccelBrake);
  std::memcpy(&s, d->CurManeuver.afData, sizeof s);
  if (s.uEventFlags & 32) _AIMScenarioTractionLoss(car, s.fTractionLoss);
  std::memcpy(&s, d->CurManeuver.afData, sizeof s);
  if (s.uEventFlags & 64) _AIMScenarioTractionRestore(car);
}

s32 AIMScenarioLowEval(Car_t* car, AIManeuver_t* m) {
  s32 r = 0;
  if (SpeedZone()) {
    ScenarioCarMgrC* mgr = Manager();
    r = mgr ? s32(mgr->EvalLowManeuver(car)) : 0;
  }
  if (r) m->eManeuver = AIM_SCENARIOLOW;
  return r;
}

void AIMScenarioLowExecute(Car_t* car) {
  if (ScenarioCarMgrC* mgr = Manager()) mgr->ExecuteLowManeuver(car);
}
