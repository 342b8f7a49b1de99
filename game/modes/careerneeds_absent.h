// What the career core asks of the modes not built yet (the all-star
// schedule, the speed zone's scenario cache): answered from careerneeds_absent.cpp.
#pragma once
#include "platform/types.h"

void AllStarUpdateSeasonSchedule();
void SpeedZoneMgrCacheId(s32 scenario);
