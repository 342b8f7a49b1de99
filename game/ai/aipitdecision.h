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

extern f32 _AIPD_fPitStrategyModifier;
extern f32 _AIPD_afWindowFuel[2];
extern f32 _AIPD_afMustPitFuel[2];

// Services of other subsystems (stand-ins until they land).
u8 AllStarCarHasMadeRequiredStop(const Car_t* car);
