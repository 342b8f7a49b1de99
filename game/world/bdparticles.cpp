// Damage particles, skids and detached parts: the body-damage entries that
// post car-particle and flying-part events, and the bridge to hanging parts.
#include "game/race/eventqueue.h"
#include "game/race/racestate.h"
#include "game/render/carobj.h"
#include "game/render/effects.h"
#include "game/world/bodydamage_local.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"

using namespace bd;

namespace {
constexpr s32 kEngineSmoke = 10;
constexpr s32 kEngineDamageSmoke = 11;
// Separate bits of auSkid[2], so a skid and peeling rubber can start and stop independently.
constexpr u8 kSkidding = 1;
constexpr u8 kRubber = 4;

// Also accepts a null car, so the tire particle entries need no check of their own.
bool TireOk(const Car_t* car, s32 tire) { return car && car->pTires && car->pParticles && tire >= 0 && tire < 4; }
void TireEvent(Car_t* car, s32 tire, u8 on, u8 surface, s32 type) {
  Particles p;
  p.tire = u8(tire);
  p.surface = surface;
  PostParticles(car, on, type, p);
}
}  // namespace

void BDTurnOnEngineDamageSmoke(Car_t* car) { PostParticles(car, 1, kEngineDamageSmoke); }
void BDTurnOnBlackEngineSmoke(Car_t* car, u8 on) { PostParticles(car, on, kEngineSmoke); }

void BDTurnOnTireParticles(Car_t* car, s32 tire) {
  if (!TireOk(car, tire)) return;
  const u32 surface = car->pTires[tire].uSurface;
  TireEvent(car, tire, 1, u8(surface), evpTireSmokeGetPartEventTypeBySurface(surface));
}
void BDTurnOffTireParticles(Car_t* car, s32 tire) {
  if (!TireOk(car, tire)) return;
  // The surface the smoke started on, so the presentation finds its emitter.
  const u8 surface = car->pParticles->auTireSmokeSurface[tire];
  TireEvent(car, tire, 0, surface, evpTireSmokeGetPartEventTypeBySurface(surface));
}
// On a remote car the rubber bit is set as well, and stays until the matching turn-off.
void BDTurnOnTireParticlesPeel(Car_t* car, s32 tire) {
  if (!TireOk(car, tire)) return;
  const u32 surface = car->pTires[tire].uSurface;
  TireEvent(car, tire, 1, u8(surface), evpGetPartPeelBySurface(surface));
  if (Remote(car)) car->pTires[tire].auSkid[2] |= kRubber;
}
void BDTurnOffTireParticlesPeel(Car_t* car, s32 tire) {
  if (!TireOk(car, tire)) return;
  // Uses the stored surface rather than the current one, so the event type matches the peel being
  // ended even if the tire has since moved to another surface.
  const u8 surface = car->pParticles->auRubberSurface[tire];
  TireEvent(car, tire, 0, surface, evpGetPartPeelBySurface(surface));
  if (Remote(car)) car->pTires[tire].auSkid[2] &= u8(~kRubber);
}

void BDStartSkid(Car_t* car, s32 tire) {
  if (!car || !car->pTires || tire < 0 || tire > 3) return;
  SkidStartSkid(u8(car->iCarIndex), u8(tire));
  if (!Remote(car)) return;
  // A remote car's tire physics runs elsewhere: its skid follows the calls.
  CarTire_t& t = car->pTires[tire];
  t.fSkidLevel = 0.5f;
  t.afEffect[0] = 0.5f;
  t.afEffect[1] = 0.5f;
  t.auSkid[2] |= kSkidding;
}
// Clears the skid values for every car, whereas BDStartSkid sets them only for remote ones.
void BDStopSkid(Car_t* car, s32 tire) {
  if (!car || !car->pTires || tire < 0 || tire > 3) return;
  SkidStopSkid(u8(car->iCarIndex), u8(tire));
  CarTire_t& t = car->pTires[tire];
  t.fSkidLevel = 0.0f;
  for (f32& e : t.afEffect) e = 0.0f;
  t.auSkid[2] &= u8(~kSkidding);
}

// Queues the event, then marks the zone as gone (state 2) at full damage. In a replay it does
// neither, so callers that need the zone marked there must do it themselves. The car must have
// body damage.
void BDGenerateFlyingPart(Car_t* car, u8 partType, s32 zone) {
  if (!car || RSRaceStageIsReplay() || zone < 0 || zone >= kNumZones) return;
  RaceEventFlyingPart_T e;
  e.car = EQCarToSlot(car);
  e.partType = partType;
  EQEnqueueEvent(sizeof e, EQ_FlyingPart, &e, 0);
  car->pBodyDamage->aiZoneState[zone] = 2;
  car->pBodyDamage->aZone[zone] = kFullDamage;
}

// One part can cover up to four zones; slots without a valid zone are skipped. Each covered zone
// goes to state 1 with full physics damage, and the model is rebuilt once, after all of them are
// set.
void bd::_BDHandleHIDPStateChanges(Car_t* car, CarAnimHIDPInfo_t* part) {
  for (s32 i = 0; i < 4; ++i) {
    const s32 zone = CarAnimHIDPZone(part, i);
    if (zone < 0 || zone >= kNumZones) continue;
    SetPhysicsDamage(car, zone, 1.0f);
    car->pBodyDamage->aiZoneState[zone] = 1;
    BDForceBlendTargetsForIDP(car, zone);
  }
  LLCarObjUpdateBlendModel(car);
  LLCarObjDmgRebuildParts(car);
}

// Null means no part was activated; _BDHandleHeavyDamage then falls back to breaking the panel.
CarAnimHIDPInfo_t* BDHandleHIDPStateChangesByColPt(Car_t* car, const Vec3_t* point) {
  CarAnimHIDPInfo_t* part = CarAnimTryActivateHIDPByColPt(car, point);
  if (part) _BDHandleHIDPStateChanges(car, part);
  return part;
}
CarAnimHIDPInfo_t* BDHandleHIDPStateChangesByZone(Car_t* car, s32 zone) {
  CarAnimHIDPInfo_t* part = CarAnimTryActivateHIDPByDamageZone(car, zone);
  if (part) _BDHandleHIDPStateChanges(car, part);
  return part;
}

// The bit is set only if the zone has a part. _BDSetZoneTargetDamage reads it so that zone 9 comes
// off just once.
void BDSetCarZoneHIDPDetached(Car_t* car, s32 zone) {
  if (zone < 0 || zone >= kNumZones) return;
  CarAnimHIDPInfo_t* part = CarAnimGetHIDPFromBDZone(car, zone);
  if (!part) return;
  CarAnimHIDPSetDetached(part);
  car->pBodyDamage->uDetachedZones |= u16(1u << zone);
}

void BDHandleResetHIDPOneCar(Car_t* car) { CarAnimClearOneCar(car); }
