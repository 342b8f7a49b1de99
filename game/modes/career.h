// Career: the garage upgrades a career car carries into a race.
#pragma once
#include "platform/types.h"

// Bought upgrade levels, one per car attribute.
struct CareerUpgrades_t {
  f32 afLevel[8];
};
// The career's bought upgrade levels.
void CareerMgrGetUpgrades(CareerUpgrades_t* out);
// The setup's upgrade byte for a level of an attribute; 0 in series 4.
s8 CareerGarageMgrGetUpgradeValue(f32 level, s32 attribute);
// The garage's engine, aerodynamics and suspension stats of a series (50..100).
f32 CareerGarageMgrGetEngineStats(s32 series);
f32 CareerGarageMgrGetAerodynamicsStats(s32 series);
f32 CareerGarageMgrGetSuspensionStats(s32 series);
// The player's hero-versus-villain level, -3..3 (positive toward hero).
s32 CareerPlayerLevelGetHvsV();
class ContractManagerC {
 public:
  // Reports a testing session's result.
  static void ReportTestingResults(s32 scenarioId, s32 result);
};
// The series the career's front end shows; setting it also sets the series
// of the car-baking and create-a-driver screens.
s32 CareerGetFESeries();
void CareerSetFESeries(s32 series);
