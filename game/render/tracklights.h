// Track lamps: caution lights, start stoplights and plain or volumetric
// lamps of the physical track, placed as optics effects and switched with
// the race state.
#pragma once
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct OpticalEffect_T;

// Lamp kinds of the track's lamp records; any other kind is a plain lamp.
enum TrackLampKindE : u32 { TRACKLAMP_CAUTION = 0, TRACKLAMP_START_RED = 2, TRACKLAMP_START_GREEN = 3 };
// Ticks between two flips of the caution lights.
inline constexpr u32 kTrackLightsBlinkTicks = 41;
// Degrees to 24-bit angle units.
inline constexpr f32 kTrackLightsDegToAngle = 46603.38f;

void TrackLightsInitOptics();
void TrackLightsShutdownOptics();
// Removes every lamp effect (the handles stay allocated).
void TrackLightsUnloadOptics();
void TrackLightsSetCaution(u8 on);
void TrackLightsCautionBlink(u32 ticks);
void TrackLightsStoplightsTurnRed();
void TrackLightsStoplightsTurnGreen();

// Whether the caution is on (the lamps blink).
u8 TrackLightsGetCaution();
// The lamps as set up: count, and per lamp its on state (0 for a lamp
// outside the list), effect (null while optics make none), direction and
// colour.
u32 TrackLightsGetNumLamps();
u8 TrackLightsGetLampOn(u32 lamp);
OpticalEffect_T* TrackLightsGetLampEffect(u32 lamp);
Vec3_t TrackLightsGetLampDir(u32 lamp);
Vec4_t TrackLightsGetLampColor(u32 lamp);
u8 TrackLightsGetLampVolumetric(u32 lamp);
// A degree value as 24-bit angle units, truncated.
s32 TrackLightsDegreesToAngle(f32 degrees);
