// What the career core asks of the modes not built yet (the all-star
// schedule, the speed zone's scenario cache, the custom car): answered from careerneeds_absent.cpp.
#pragma once
#include "platform/types.h"

void AllStarUpdateSeasonSchedule();
void CustomCarDBSelectCar(s32 player, s32 car);
// Loads a custom car's record for a player.
void CustomCarDBGetCar(s32 car, s32 player);
