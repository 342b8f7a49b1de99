// The pace car's light bar: nine effects created with the sky, hidden until
// the pace car leads the field, then flashing in four-phase patterns.
#include "game/render/pacelights.h"

#include "Source/Common/matrix/matrix.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/physobj.h"

// Rows carry run-time state as well: uPhase and fLastToggle are rewritten while the lights flash,
// so the table cannot be const. Rows 4, 5, 7 and 8 share one set of durations, but 5 and 7 start
// dark, so the two pairs alternate. Their cycle lasts 0.25 + 0.3 + 0.2 + 0.3 = 1.05 s, and its
// four toggles bring a light back to its starting state.
PaceCarLightDef_t _PaceCarLightDefinitions[kPaceCarNumLights] = {
    {{-2.2614174f, 8.372081f, 2.4405186f}, &OPTICS_PARM_EFFECT_HEAD_LIGHT, 1, 0, 0, {0.5f, 0.5f, 0.5f, 0.5f}},
    {{2.2614174f, 8.372081f, 2.4405186f}, &OPTICS_PARM_EFFECT_HEAD_LIGHT, 1, 0, 0, {0.5f, 0.5f, 0.5f, 0.5f}},
    {{2.3035433f, -6.8153877f, 3.0012467f}, &OPTICS_PARM_EFFECT_BRAKE_LIGHT, 1, 0, 0, {0, 0, 0, 0}},
    {{-2.3035433f, -6.8153877f, 3.0012467f}, &OPTICS_PARM_EFFECT_BRAKE_LIGHT, 1, 0, 0, {0, 0, 0, 0}},
    {{1.2301182f, -2.255512f, 4.7134185f}, &OPTICS_PARM_EFFECT_RED_FLASHING_LIGHT, 1, 0, 0, {0.25f, 0.3f, 0.2f, 0.3f}},
    {{0.61899614f, -2.255512f, 4.7134185f}, &OPTICS_PARM_EFFECT_RED_FLASHING_LIGHT, 0, 0, 0, {0.25f, 0.3f, 0.2f, 0.3f}},
    {{0.0f, -2.255512f, 4.7134185f}, &OPTICS_PARM_EFFECT_RED_FLASHING_LIGHT, 1, 0, 0, {0, 0, 0, 0}},
    {{-0.61899614f, -2.255512f, 4.7134185f}, &OPTICS_PARM_EFFECT_RED_FLASHING_LIGHT, 0, 0, 0, {0.25f, 0.3f, 0.2f, 0.3f}},
    {{-1.2301182f, -2.255512f, 4.7134185f}, &OPTICS_PARM_EFFECT_RED_FLASHING_LIGHT, 1, 0, 0, {0.25f, 0.3f, 0.2f, 0.3f}},
};

namespace {
OpticalEffect_T* _PaceCar_PaceCarLights[kPaceCarNumLights] = {};
u8 _PaceCar_PaceCarLightsOn = 0;
Car_t* _PaceCarPointer = nullptr;
u8 _PaceLightsInit = 0;

void PlaceLights() {
  const Car_t* car = _PaceCarPointer;
  if (!car || !car->pPhysObj) return;
  MatPush();
  MatLoad(&car->pPhysObj->mOrientation);
  const Vec3_t up = {0, 0, 1};
  for (u32 i = 0; i < kPaceCarNumLights; ++i) {
    OpticalEffect_T* e = _PaceCar_PaceCarLights[i];
    if (!e) continue;
    // The position takes the full 3x4 transform, while the direction below takes the rotation
    // alone, since adding the car's position would spoil it.
    Vec3Mat34Mul(&e->vPos, &_PaceCarLightDefinitions[i].vPos);
    Vec3Mat33Mul(&e->vDir, &up);
  }
  MatPop();
}
}  // namespace

void PaceLightsInit() {
  for (u32 i = 0; i < kPaceCarNumLights; ++i) {
    OpticalEffectParmBlock block;
    OpticsCopyEffectParmBlock(&block, _PaceCarLightDefinitions[i].pTemplate);
    // The slot is overwritten without removing what it held, so this must follow a shutdown or an
    // unload. A null result is kept and skipped by the other functions.
    _PaceCar_PaceCarLights[i] = OpticsAddEffect(&block);
  }
  _PaceLightsInit = 1;
}

void PaceLightsShutdown() {
  // The effects go with the optics shutdown.
  for (OpticalEffect_T*& e : _PaceCar_PaceCarLights) e = nullptr;
  _PaceLightsInit = 0;
  _PaceCar_PaceCarLightsOn = 0;
  _PaceCarPointer = nullptr;
}

void PaceCarInitLights(Car_t* car) {
  _PaceCarPointer = car;
  PlaceLights();
  for (OpticalEffect_T* e : _PaceCar_PaceCarLights)
    if (e) e->bOn = 0;
  _PaceCar_PaceCarLightsOn = 0;
}

void PaceCarTurnOnLights() {
  for (u32 i = 0; i < kPaceCarNumLights; ++i) {
    PaceCarLightDef_t& d = _PaceCarLightDefinitions[i];
    if (OpticalEffect_T* e = _PaceCar_PaceCarLights[i]) e->bOn = u8(d.uOn);
    d.uPhase = 0;
    // With a last toggle of 0, a flashing light is due as soon as the game clock has passed its
    // first duration.
    d.fLastToggle = 0.0f;
  }
  _PaceCar_PaceCarLightsOn = 1;
}

void PaceCarTurnOffLights() {
  for (OpticalEffect_T* e : _PaceCar_PaceCarLights)
    if (e) e->bOn = 0;
  _PaceCar_PaceCarLightsOn = 0;
}

void PaceCarUpdateLights() {
  // Before the pace car is known there is nothing to move.
  if (!_PaceCarPointer) return;
  const f32 now = f32(gameData.uTime) * 0.001f;
  if (!_PaceCar_PaceCarLightsOn) {
    // Switched off again on each call, which also covers effects created since the last
    // switch-off.
    PaceCarTurnOffLights();
    return;
  }
  PlaceLights();
  for (u32 i = 0; i < kPaceCarNumLights; ++i) {
    PaceCarLightDef_t& d = _PaceCarLightDefinitions[i];
    OpticalEffect_T* e = _PaceCar_PaceCarLights[i];
    if (!e || d.afDurations[0] == 0.0f) continue;
    // A toggle restarts the wait from now, so a second viewport at the same clock time cannot
    // toggle again, and a late frame lengthens a phase instead of causing catch-up toggles.
    if (now > d.fLastToggle + d.afDurations[d.uPhase & 3]) {
      e->bOn = e->bOn ? 0 : 1;
      d.fLastToggle = now;
      d.uPhase = (d.uPhase + 1) & 3;
    }
  }
}

void PaceLightsUnloadOptics() {
  for (OpticalEffect_T*& e : _PaceCar_PaceCarLights) {
    // Needs effects that still exist, so it must run before the optics shutdown.
    if (e) OpticsRemoveEffect(e);
    e = nullptr;
  }
}

OpticalEffect_T* PaceLightsGetEffect(u32 i) { return i < kPaceCarNumLights ? _PaceCar_PaceCarLights[i] : nullptr; }
u8 PaceLightsAreOn() { return _PaceCar_PaceCarLightsOn; }
