// The custom car database: puts a user-designed car into a race and answers
// whether a car is user-designed and whether rookie stripes are due.
#pragma once
#include "platform/types.h"

// Driver select: the player's bakeable car takes the design, the race car
// table its team name. Returns the status of that write.
s32 CustomCarDBGetCar(s32 carId, s32 player);
// Driver select, season and career start: the design's driver, number,
// colours, team name and same-number relations.
s32 CustomCarDBSelectCar(s32 carId, s32 player);
bool CustomCarDBAreRookieStripesNeeded(s32 series);
bool CustomCarDBIsCustomCar(s32 carId);
