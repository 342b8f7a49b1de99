// The pace car's nine lights (wig-wag head lights, brake lights and the roof
// bar that flashes under caution) and the production cars' head and brake
// lights, both moved onto their cars each frame as optics effects.
#pragma once
#include "Source/Common/vector/vector.h"
#include "game/render/optics.h"
#include "platform/types.h"

struct Car_t;

inline constexpr u32 kPaceCarNumLights = 9;

// One pace-car light: car-local position (feet), template, initial on
// state, phase 0-3, last toggle (s) and the four phase durations (s; a first
// duration of 0 is a steady light).
struct PaceCarLightDef_t {
  Vec3_t vPos;
  const OpticalEffectParmBlock* pTemplate;
  u32 uOn;
  u32 uPhase;
  f32 fLastToggle;
  f32 afDurations[4];
};
extern PaceCarLightDef_t _PaceCarLightDefinitions[kPaceCarNumLights];

void PaceLightsInit();
void PaceLightsShutdown();
// Remembers the pace car and hides its lights.
void PaceCarInitLights(Car_t* car);
void PaceCarTurnOnLights();
void PaceCarTurnOffLights();
// Once per viewport of a race frame.
void PaceCarUpdateLights();
// Removes the nine effects (the victory lane makes its own).
void PaceLightsUnloadOptics();
// Light i's effect (null outside 0-8, before the init or after the unload).
OpticalEffect_T* PaceLightsGetEffect(u32 i);
u8 PaceLightsAreOn();
