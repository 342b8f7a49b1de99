// Damage event handlers: body damage and tire status become the crew chief's
// and spotter's lines, blown tires burst with debris, a blown fuel cell burns
// and smokes, and a driver taken out of the race is announced.
#include <cstring>

#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/ai/ai.h"
#include "game/world/bodydamage.h"
#include "game/race/eventqueue.h"
#include "game/race/raceevents.h"
#include "game/race/racestate.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"

namespace {
// Particle types of the car-particle event.
constexpr s32 kParticleFuelFire = 7;
constexpr s32 kParticleFuelSmoke = 8;
constexpr s32 kParticleTireDebris = 21;

// Tire-status codes of the spotter's tire line.
constexpr u32 kTireBlown = 4;
constexpr u32 kTireWorn = 8;
constexpr u32 kTireWearing = 256;

bool IsHuman(const Car_t* car) { return car->cPlayerIndex != CAR_PLAYER_AI && car->cPlayerIndex != CAR_PLAYER_NONE; }

// Copies the payload when the event carries at least the record.
template <class T>
bool Payload(const _VeltraEvent_t* event, T* out) {
  if (event->payloadBytes < sizeof(T)) return false;
  std::memcpy(out, EQPayload(event), sizeof(T));
  return true;
}

void PostCarParticles(Car_t* car, u8 tire, u8 on, s32 type) {
  RaceEventCarParticles_T p;
  p.car = EQCarToSlot(car);
  p.tire = tire;
  p.on = on;
  p.particleType = type;
  EQEnqueueEvent(sizeof p, EQ_CarParticles, &p, 0);
}

// Debris of a burst tire; a replay plays back its own particles.
void _EventDamageGenerateBlownTireParticle(Car_t* car, s32 tire) {
  if (RSRaceStageIsReplay()) return;
  PostCarParticles(car, u8(tire), 1, kParticleTireDebris);
}

void handleTireDamage(f32 level, s32 tire, u32 location, Car_t* car) {
  const bool blown = level >= 0.495f;
  if (!CarIsHuman(car)) {
    // Another machine's player hears the burst, not the spotter.
    if (blown) {
      NSndTiresBlownTire(car, tire);
      _EventDamageGenerateBlownTireParticle(car, tire);
    }
    return;
  }
  if (level < 0.1f) return;
  u32 code;
  if (!blown) {
    code = level < 0.2f ? kTireWorn : kTireWearing;
  } else {
    NSndTiresBlownTire(car, tire);
    _EventDamageGenerateBlownTireParticle(car, tire);
    code = kTireBlown;
  }
  NSpeechPlayTireStatus(car, location, code);
}

// Spoken location of a body zone; 0 for a zone nobody talks about.
u32 ZoneLocation(s32 zone) {
  switch (zone) {
    case 7:
      return 1;
    case 0:
      return 2;
    case 5:
      return 4;
    case 2:
      return 8;
    case 8:
    case 9:
      return 16;
    case 4:
      return 32;
    case 1:
    case 6:
      return 64;
    default:
      return 0;
  }
}
}  // namespace

// A zone of a human's car took damage: the crew chief says where, or the
// spotter reports the tire.
void HandleRaceEventDamageBody(_VeltraEvent_t* event) {
  RaceEventDamageBody_T e;
  if (!Payload(event, &e)) return;
  Car_t* car = EQCarFromSlot(e.car);
  if (!car || AICarIsOutOfRace(car->iCarIndex) || !IsHuman(car)) return;
  if (e.zone >= DZ_TIRE0 && e.zone < DZ_TIRE0 + 4) {
    const s32 tire = e.zone - DZ_TIRE0;
    handleTireDamage(e.level, tire, 1u << tire, car);
    return;
  }
  const u32 location = ZoneLocation(e.zone);
  if (location) NSpeechPlayDamageStatus(car, location, e.level < 76.0f ? 1u : 2u);
}

// A fuel cell blew (fire and smoke on) or was repaired (both off). With pit
// stops on, a blown cell empties the tank.
void HandleRaceEventFuelCellDamage(_VeltraEvent_t* event) {
  RaceEventFuelCellDamage_T e;
  if (!Payload(event, &e)) return;
  Car_t* car = EQCarFromSlot(e.car);
  if (!car) return;
  u8 on = 0;
  if (e.blown == 1) {
    if (AICarIsOutOfRace(car->iCarIndex)) return;
    on = 1;
    if (GameGetPitMode() == 1) SetPhysicsDamage(car, DZ_FUEL, 1.0f);
  }
  PostCarParticles(car, 0, on, kParticleFuelFire);
  PostCarParticles(car, 0, on, kParticleFuelSmoke);
}

// A human's car was taken out of the race.
void HandleRaceEventDriverExpunged(_VeltraEvent_t* event) {
  RaceEventDriverExpunged_T e;
  if (!Payload(event, &e)) return;
  Car_t* car = EQCarFromSlot(e.car);
  if (car && IsHuman(car)) NSpeechPlayOutOfRace(car, e.type, e.cause);
}
