// The pit decision and the wear estimates (fuel and tires, 0 fresh .. 1 used up).
#pragma once
#include "platform/types.h"

struct Car_t;

f32 AIPDCalculateFuelDamage(const Car_t* car, u8 includeCurrentLap);
f32 AIPDGetWearThresholdForPractice();
f32 AIPDGetWearPerLapForPractice();
bool _AIPDPitForExcessiveDamage(Car_t* car);
s16 _AIPDMinNumStopsRequired(const Car_t* car);
s16 _AIPDMinNumStopsRequiredIfCarPitsNow(const Car_t* car);
// The decision under caution on its own (0, 18, 32 or 50).
u32 _AIPDPitDecisionCaution(Car_t* car);

// Byte offset in the constants buffer of the fuel levels of race-length
// class 0, and the step to class 1. Each class holds, in column order, the
// pit-abort level, the must-pit level, the window-open level and the practice
// wear threshold.
inline constexpr u32 AIPD_FUEL_CONSTANTS_OFFSET = 52;
inline constexpr u32 AIPD_FUEL_CONSTANTS_STRIDE = 16;
extern f32 _AIPD_fPitStrategyModifier;
// Tire wear per lap of a computer car in practice, read for the race at the
// AI's start; a race without a row takes the sample disc's level.
extern f32 _AIPD_fPerLapPracticeWear;
inline constexpr f32 AIPD_DEFAULT_PRACTICE_WEAR_PER_LAP = 0.02f;
extern f32 _AIPD_afWindowFuel[2];
extern f32 _AIPD_afMustPitFuel[2];
extern f32 _AIPD_afPitAbortFuel[2];
// The pit-driving state's abort level for this race's length: a computer car
// whose fuel used is below it may give up its stop.
f32 AIPDGetPitAbortFuel();

// Services of other subsystems.
u8 AllStarCarHasMadeRequiredStop(const Car_t* car);
