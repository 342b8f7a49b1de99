// Respect ratings: what every computer driver thinks of every other driver
// (0..100, 50 neutral), changed by contact, passes, drafting and paybacks.
#pragma once
#include "platform/types.h"

struct Car_t;
struct AICLColRec_t;

// Change reasons (AIRPChangeReason_e) and their allow bits.
enum AIRPChangeReason_e : u32 {
  AIRP_REASON_COLLISION = 0,
  AIRP_REASON_PASSING = 1,
  AIRP_REASON_DRAFTING = 2,
  AIRP_REASON_PAYBACK = 3,
};
inline constexpr u32 AIRP_RATING_UNSET = 255;

u8 AIRPIsEnabled();
u8 AIRPGetRating(const Car_t* a, const Car_t* b);
s8 AIRPUpdateRating(Car_t* a, Car_t* b, s8 delta, s32 reason);
// A contact record between a human's car and another car, of class 0..2.
void AIRPProcessColRecord(Car_t* human, Car_t* other, f32 time, s32 contactClass);
// The same for a closed run of the collision records, timed at its first contact.
void AIRPProcessColRecord(AICLColRec_t* rec, s32 cls);
void AIRPProcessPassEvent(Car_t* passer, Car_t* passed, f32 time);
void AIRPProcessPaybackEvent(Car_t* payer, Car_t* human);
void AIRPProcessPaybackCompleteEvent(Car_t* payer, Car_t* human, s32 kind);
s32 AIRPGetLevelFromRating(u8 rating);
s32 AIRPIsRivalOrAlly(u8 rating);
f32 AIRPGetAverageRespect(s32 playerSlot);
// The rating of a toward b stored before this race (50 when none).
u8 AIRPGetPrevRating(const Car_t* a, const Car_t* b);
f32 AIRPGetAverageRatingChange(s32 playerSlot);
// One stored rating between two drivers by driver ids (50 when none).
u8 AIRPGetRatingDirectlyFromDb(s32 driverA, s32 driverB);
void AIRPSetRatingDirectlyIntoDb(s32 driverA, s32 driverB, u8 rating);
// Reads the stored ratings of the drivers in this race.
void AIRPRefreshFromDB();
// The drifted value a rating toward a human is stored with.
u8 AIRPApplyDrift(u8 rating);

// Module state, open to the tests.
extern u8 _AIRP_bEnabled;
extern u8 _AIRP_bInit;
extern u32 _AIRP_iAllowFlags;
extern u8 (*_AIRP_aRatings)[44];
extern f32 (*_AIRP_aPaybackTime)[44];
// The stored ratings read at the race start (255 where none).
extern u8 (*_AIRP_aPrevRatings)[44];
// The allow bits of the current race (0 when ratings are off).
u32 AIRPAllowed();

// Game seconds of the last contact between the two cars (0 when none).
f32 AICLGetLastCollisionTime(const Car_t* a, const Car_t* b);
