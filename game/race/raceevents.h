// Payloads of the race events whose handlers react to collisions, damage and
// race logic (flags, line crossings, places, passes, respect and rivals).
// Records are copied byte for byte into replay reels: a car is its 4-byte
// slot (EQCarToSlot), and the layouts are fixed.
#pragma once
#include "platform/types.h"

// Type 10 Flag. The flag is RSFlagE (4 the black flag), read as a signed
// byte; the tick is the race clock at posting and the green-flag time.
struct RaceEventFlag {
  u32 car = 0;  // may be 0
  s32 flag = 0;
  s32 lap = 0;
  u32 tick = 0;
  s32 cause = 0;  // race logic 14; the race monitor's and black flag's own
};
static_assert(sizeof(RaceEventFlag) == 20);

// Type 11 CrossLine: laps completed, the lap time (s) and a second time
// handed on to the race monitor's lap bookkeeping.
struct RaceEventCrossLine_T {
  u32 car = 0;
  s32 laps = 0;
  f32 lapTime = 0.0f;
  f32 time = 0.0f;
};
static_assert(sizeof(RaceEventCrossLine_T) == 16);

// Type 12 CrossTenth: the tenth of the lap crossed (0-9).
struct RaceEventCrossTenth_T {
  u32 car = 0;
  s32 lap = 0;
  s32 tenth = 0;
  f32 time = 0.0f;
};
static_assert(sizeof(RaceEventCrossTenth_T) == 16);

// Type 13 ChangePlace: places from 0 (the leader).
struct RaceEventChangePlace_T {
  u32 car = 0;
  s32 lap = 0;
  s32 prevPlace = 0;
  s32 newPlace = 0;
  f32 time = 0.0f;
};
static_assert(sizeof(RaceEventChangePlace_T) == 20);

// Type 14 Passing.
struct RaceEventPassing_T {
  u32 passing = 0;
  u32 passed = 0;
  f32 time = 0.0f;
  f32 measure = 0.0f;
};
static_assert(sizeof(RaceEventPassing_T) == 16);

// Type 20 DriverExpunged: ExpungementType, ExpungementCause (0 wrecked,
// 1 blown engine, 2 out of fuel, 3 blown fuel cell), race tick of removal.
struct RaceEventDriverExpunged_T {
  u32 car = 0;
  s32 type = 0;
  s32 cause = 0;
  u32 tick = 0;
};
static_assert(sizeof(RaceEventDriverExpunged_T) == 16);

// Type 22 RespectChange, posted for local human cars only. The reason is
// AIRPChangeReason_e: 0 collision, 1 passing, 2 drafting, 3 payback.
struct RaceEventRespectChange_T {
  u32 rating = 0;  // the rating car
  u32 human = 0;   // the local human car whose respect changed
  u8 oldRating = 0;
  u8 newRating = 0;  // 0-100
  u8 reserved[2] = {};
  s32 reason = 0;
};
static_assert(sizeof(RaceEventRespectChange_T) == 16);

// Type 23 RivalActionSpeech: role 1 the rival did it to the player, 2 the
// player's action as the rival saw it.
struct RaceEventRivalActionSpeech_T {
  s32 maneuver = 0;  // AIManeuverE
  s32 role = 0;
  u32 car = 0;
};
static_assert(sizeof(RaceEventRivalActionSpeech_T) == 12);

// Type 24 Scenario: two words of the posting scenario rule.
struct RaceEventScenario_T {
  u32 word[2] = {};
};
static_assert(sizeof(RaceEventScenario_T) == 8);
