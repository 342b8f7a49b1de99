// Drive camera (type 12): along an AI line at a set speed. Its placing
// calls are declared with the race logic that makes them (racecamera.h).
#pragma once
#include "game/race/racecamera.h"

// The 60 Hz tick count the next frame step measures from (tests).
void CamDriveSetTickBase(u32 ticks);
