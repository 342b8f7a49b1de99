// Planned engine breakdowns of computer cars.
#pragma once
#include "platform/types.h"
#include "game/audio/nsound.h"

struct Car_t;

struct AIBreakdown_t {
  u32 car;    // car index
  f32 start;  // AI lap after which it may fire
  f32 end;    // start + 0.05
};
static_assert(sizeof(AIBreakdown_t) == 12);

extern u32 _AIBD_uNumBreakdowns;
extern AIBreakdown_t* _AIBD_aBreakdowns;
extern u32 _AIBD_aNumLotteryTickets[44];
extern u32 _AIBD_uTotalNumTickets;
extern u8 _AIBD_aStatus[44];
// The breakdown count's mean and spread for the race length (from the
// constant tables; 0 plans none).
extern f32 _AIBD_fCountMean, _AIBD_fCountSpread;
// Reads the count's mean and spread for this race's length (0 without a row).
void AIBDLoadInputs();

// Plans `count` breakdowns over a race of `laps` laps from the lottery.
void AIBDPlan(s32 count, s32 laps);
void AIBDInitLottery();
// Lottery tickets of a durability rating.
u32 AIBDTickets(f32 durability);

