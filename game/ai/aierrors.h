// Driver errors: bobbles and losses of control planned before the race by a
// lottery weighted by the drivers' ratings, fired in their windows.
#pragma once
#include "platform/types.h"

struct Car_t;

enum ErrorE : s32 { AIERROR_BOBBLE = 0, AIERROR_LOSSOFCONTROL = 1, AIERROR_NUM_KINDS = 2 };

struct AIError_t {
  s32 type;          // ErrorE
  s32 lap;           // 0: never fires
  u32 driver;        // car index
  f32 startTime;     // game seconds it fired
  f32 windowStart;   // lap fraction
  f32 windowEnd;     // lap fraction
  f32 duration;      // seconds
  f32 steering;      // disturbance strength
};

// One row of a track's error profile of a kind.
struct AIErrorProfile_t {
  f32 windowStart, windowEnd, share, duration, steering;
};

struct AIErrorStatus_t {
  u8 active;
  AIError_t* next;
};

extern u32 _AIE_uNumErrors;
extern AIError_t* _AIE_aErrors;
extern u32 _AIE_aNumLotteryTickets[44];
extern u32 _AIE_uTotalNumTickets;
extern AIErrorStatus_t _AIE_aStatus[44];
extern f32 _AIE_fLastDemoCamSwitch;

// The planning inputs of the constant tables (count mean and spread, the
// per-lap limit's, the frequency setting's scale) and the track's profiles;
// all zero plans no errors.
extern f32 _AIE_afCountMean[AIERROR_NUM_KINDS];
extern f32 _AIE_afCountSpread[AIERROR_NUM_KINDS];
extern f32 _AIE_afPerLapMean[AIERROR_NUM_KINDS];
extern f32 _AIE_afPerLapSpread[AIERROR_NUM_KINDS];
extern f32 _AIE_fFrequencyScale;
extern const AIErrorProfile_t* _AIE_apProfile[AIERROR_NUM_KINDS];
extern u32 _AIE_auProfileRows[AIERROR_NUM_KINDS];
// Reads the planning inputs for this race's length and track from the
// database; a missing row plans nothing of that kind.
void AIErrorLoadInputs();
// Errors happen only in races and demo races of the ordinary modes.
bool AIErrorAllowed();

// Lottery tickets of a driver's speed and control ratings.
u32 AIErrorTickets(f32 speed, f32 control);
void AIErrorInitLottery();
// Plans the errors of one race: per kind the count, the per-lap limit and
// the track's profile rows.
struct AIErrorKindPlan_t {
  s32 count;
  f32 perLapMean, perLapSpread;
  const AIErrorProfile_t* profile;
  u32 profileRows;
};
void AIErrorPlan(const AIErrorKindPlan_t (&kinds)[AIERROR_NUM_KINDS], s32 laps);
void AIErrorReset(Car_t* car);
