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
// The series the career's front end shows; setting it also sets the series
// of the car-baking and create-a-driver screens.
s32 CareerGetFESeries();
void CareerSetFESeries(s32 series);
