// Module state of the race event handlers, for their own files and tests.
#pragma once
#include "game/race/raceevents.h"

// One yellow flag kept since the last green flag.
struct RLYellowFlag_t {
  s32 cause;
  u32 car;  // EQCarToSlot
  f32 tick;
  f32 lapPct;  // the car's lap fraction at the yellow
};
inline constexpr s32 RL_MAX_YELLOW_FLAGS = 8;

// Race-logic handlers: the last flag seen for the yellow-flags-off path, the
// yellow flags kept since the last green, and which lap-end line is next.
extern u8 iPrevSoundFlag;
extern s32 eRLYellowFlags;
extern RLYellowFlag_t eRLYellowFlag[RL_MAX_YELLOW_FLAGS];
extern u8 bIntervalTime;

// Collision handlers: real-time milliseconds of the last crash the demo
// camera was sent to.
extern u32 _uiLastCrashEventTime;

// Contact classes of two cars that touch (near, and yaw apart by at most 5
// degrees for a scrape, 15 for a tire stamp).
inline constexpr f32 EVT_NEAR_DISTANCE = 16.2f;
inline constexpr s32 EVT_SCRAPE_YAW = 233016;
inline constexpr s32 EVT_STAMP_YAW = 699050;
