// Handling and mechanical damage: the damage record, its one setter, the
// limited repair, tire wear and the wrecked / on-fire queries.
#include "game/world/cardamage.h"

#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/race/eventqueue.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/world/bodydamage_local.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/world/vehparams.h"

using namespace bd;

namespace {
constexpr s32 kEngineSmoke = 10;
constexpr s32 kEngineFire = 12;
constexpr f32 kBlown = 0.495f;
// Race-monitor states in which tires do not wear.
constexpr s32 kStatePreRace = 1;
constexpr s32 kStatePace = 10;
}  // namespace

// ---- events ------------------------------------------------------------------------------
void bd::PostDamageBody(Car_t* car, s32 zone, f32 level) {
  RaceEventDamageBody_T e;
  e.car = EQCarToSlot(car);
  e.zone = zone;
  e.level = level;
  EQEnqueueEvent(sizeof e, EQ_DamageBody, &e, 0);
}

void bd::PostFuelCell(Car_t* car, u8 blown) {
  RaceEventFuelCellDamage_T e;
  e.car = EQCarToSlot(car);
  e.blown = blown;
  EQEnqueueEvent(sizeof e, EQ_FuelCellDamage, &e, 0);
}

void bd::PostParticles(Car_t* car, u8 on, s32 type, const Particles& extra) {
  RaceEventCarParticles_T e;
  e.car = EQCarToSlot(car);
  e.tire = extra.tire;
  e.surface = extra.surface;
  e.on = on;
  e.zone = extra.zone;
  e.point[0] = extra.point.vx;
  e.point[1] = extra.point.vy;
  e.point[2] = extra.point.vz;
  e.intensity = extra.intensity;
  e.particleType = type;
  EQEnqueueEvent(sizeof e, EQ_CarParticles, &e, 0);
}

// ---- record --------------------------------------------------------------------------------
void InitPhysicsDamage(Car_t* car) {
  if (!car || !car->pDamage) return;
  CarDamage_t* d = car->pDamage;
  for (u8& z : d->aZone) z = 0;
  // The sums follow the bytes, or a reset car would keep its aero penalty.
  d->uArea1 = d->uArea2 = d->uTotal = 0;
  for (f32& t : d->afTire) t = 0.0f;
  // Scales differ across the record: engine, radiator and fuel cell are whole at 1, while panels,
  // tires and fuel used start at 0 and rise.
  d->uFuelCell = 1;
  d->fRadiator = 1.0f;
  d->fFuelUsed = 0.0f;
  d->fEngine = 1.0f;
  if (CarParticle_t* p = car->pParticles) {
    p->pFuelTankFire = nullptr;
    p->pEngineFire = nullptr;
    p->pFuelTankSmoke = nullptr;
    p->pEngineSmoke = nullptr;
    for (s32 i = 0; i < 4; ++i) {
      p->apTireSmoke[i] = nullptr;
      p->auTireSmokeSurface[i] = 16;
      p->apRubber[i] = nullptr;
      p->auRubberSurface[i] = 16;
      p->apShortLived[i] = nullptr;
      p->auShortLivedTicks[i] = 0;
    }
    p->pDamageSmoke = nullptr;
  }
}

// Groups 1 and 2 have their own running sums in the record; group 3 counts only towards uTotal.
s32 _CarClassifyPanelArea(s32 zone) {
  switch (zone) {
    case 0: case 7: case 8: case 9: return 1;
    case 2: case 3: case 4: case 5: return 2;
    case 1: case 6: case 10: return 3;
    default: return 0;
  }
}

// Clamps the amount to 0..1, then stores it by zone and starts or stops the matching effects.
// Whether a high amount is good or bad depends on the zone.
void SetPhysicsDamage(Car_t* car, s32 zone, f32 amount) {
  if (!car || !car->pDamage) return;
  // Cars without a stock model still burn fuel but take no other damage.
  if (!BDIsStockModel(car) && zone != DZ_FUEL) return;
  if (RSRaceStageIsReplay()) return;
  if (amount < 0.0f) amount = 0.0f;
  if (amount > 1.0f) amount = 1.0f;
  CarDamage_t* d = car->pDamage;
  if (zone >= 0 && zone < kNumPanels) {
    const s32 now = s32(amount * 255.0f);
    // The signed change keeps the sums equal to the bytes, for repairs too: going from 0.5 to 0.25
    // stores 63 over 127 and adds -64.
    const s32 delta = now - s32(d->aZone[zone]);
    d->uTotal = u16(s32(d->uTotal) + delta);
    const s32 area = _CarClassifyPanelArea(zone);
    if (area == 1) d->uArea1 = u16(s32(d->uArea1) + delta);
    if (area == 2) d->uArea2 = u16(s32(d->uArea2) + delta);
    d->aZone[zone] = u8(now);
    return;
  }
  if (IsTireZone(zone)) {
    d->afTire[zone - DZ_TIRE0] = amount;
    return;
  }
  switch (zone) {
    case DZ_ENGINE: {
      d->fEngine = amount;
      const bool smoke = car->pParticles && car->pParticles->pEngineSmoke;
      if (amount > 0.0f && amount < 0.2f) {
        // The exact value stored matters: CarIsWrecked compares with 0.01, so a human's engine at
        // 0.15 ends the race for that car, while a computer car's becomes 0.1 and does not count
        // as wrecked.
        d->fEngine = Human(car) ? 0.01f : 0.1f;
        if (smoke) BDTurnOnBlackEngineSmoke(car, 0);
        BDTurnOnBlackEngineSmoke(car, 1);
        NSndDamageBlowEngine();
      } else if (amount > 0.0f && amount < 1.0f) {
        BDTurnOnEngineDamageSmoke(car);
      } else if (amount == 1.0f) {
        PostParticles(car, 0, kEngineSmoke);
        PostParticles(car, 0, kEngineFire);
      } else {
        if (smoke) PostParticles(car, 0, kEngineSmoke);
        PostParticles(car, 1, kEngineSmoke);
        PostParticles(car, 1, kEngineFire);
      }
      return;
    }
    case DZ_FUEL: d->fFuelUsed = amount; return;
    case DZ_RADIATOR:
      d->fRadiator = amount;
      PostParticles(car, amount < 1.0f ? 1 : 0, kEngineSmoke);
      return;
    // The cast drops the fraction, so anything below 1.0 stores 0, a destroyed cell.
    case DZ_FUELCELL: d->uFuelCell = u16(amount); return;
    default: return;
  }
}

u8 CarIsWrecked(const Car_t* car) {
  if (!car || !car->pDamage) return 0;
  const CarDamage_t* d = car->pDamage;
  return d->fEngine == 0.0f || d->fEngine == 0.01f || d->uFuelCell == 0;
}
// Leaves out the 0.01 engine: a human's blown engine is wrecked but not burning.
u8 CarIsOnFire(const Car_t* car) {
  if (!car || !car->pDamage) return 0;
  return car->pDamage->fEngine == 0.0f || car->pDamage->uFuelCell == 0;
}
u8 CarIsWreckedOrOutOfGas(const Car_t* car) {
  if (!car || !car->pDamage) return 0;
  return CarIsWrecked(car) || car->pDamage->fFuelUsed == 1.0f;
}

// ---- repair ---------------------------------------------------------------------------------
void LimitedRepair(Car_t* car, f32 amount, u8 repairTires) {
  if (!car || !car->pDamage || !car->pBodyDamage) return;
  const f32 floor = f32(car->pBodyDamage->uRepairFloor) / 128.0f;
  if (!car->ai.aStatus[3]) {
    const bool on = GameGetDamageSetting() != 0;
    for (s32 z = 0; z < kNumPanels; ++z) {
      const f32 now = f32(car->pDamage->aZone[z]) / 255.0f;
      // Taking the smaller value means repair never adds damage: with a floor of 64 (0.5), a panel
      // at 0.8 drops to 0.5 and one at 0.3 stays about there. With damage switched off, panels are
      // cleared completely.
      SetPhysicsDamage(car, z, on ? (floor < now ? floor : now) : 0.0f);
    }
  }
  if (repairTires) BDRepairTires(car, 0);
  if (car->pDamage->fRadiator != 1.0f) BDFixRadiator(car);
  if (car->pDamage->fEngine != 1.0f) BDFixEngine(car);
  if (car->pDamage->uFuelCell != 1) BDFixFuelCell(car);
  BDRepairCar(car, amount);
}

// ---- tire wear -------------------------------------------------------------------------------
void UpdateTireWear(Car_t* car, CarTire_t* tire, CarPhysics_t* phys, s32 i, f32 dt) {
  if (!car || !tire || !phys || !car->pDamage || !car->pPhysObj || i < 0 || i > 3) return;
  if (!BDIsStockModel(car) || !CarPhysIsWearEnabled()) return;
  const f32 m = Physics_Constants[car->pPhysObj->uType].fMass;
  f32 w = 0.0f;
  if (tire->uSurface != 1) {
    const f32 p = car->pInfo ? car->pInfo->setup.fTirePressure : 0.0f;
    s32 u = car->pSetup ? car->pSetup->acUpgrades[7] : 0;
    if (u < -100) u = -100;
    if (u > 100) u = 100;
    // Maps the upgrade to a wear factor of 0 to 2: -100 stops wear, 0 leaves it unchanged, 50
    // gives 1.5.
    const f32 k = f32(u + 100) / 100.0f;
    f32 mph = phys->fSpeed * 0.0034090907f;
    if (mph < 0.0f) mph = -mph;
    // Higher pressure lowers wear: the first factor is 1.0 at 10 and 0.7 at 30.
    w = (1.15f - 0.015f * p) * (0.0089152f / m) * dt * tire->fSkidLevel * k * (0.9f + 0.1f * mph) *
        (0.75f + 0.25f * tire->fLoad / (m * 0.002234028f));
  }
  const f32 scale = GameGetTireWear();
  w = w * scale;
  // Reference for the reported rate. It carries the same scale as w, so the wear setting cancels
  // out; a setting of 0 makes r zero and the rate 0.
  const f32 r = scale * (0.0089152f / m) * 0.625f;
  const f32 d0 = car->pDamage->afTire[i];
  if (d0 >= kBlown) return;
  const s32 state = RMOGetCarState(car->iCarIndex);
  if (state == kStatePreRace || state == kStatePace) return;
  f32 rate = r > 0.0f ? w / r : 0.0f;
  if (!(rate > 0.0f)) rate = 0.0f;
  if (rate > 1.0f) rate = 1.0f;
  tire->fWearRate = rate;
  // Wear never takes the tread to half or below.
  const f32 worn = tire->fCondition - w;
  // A step that would reach 0.5 is dropped whole, and the tire keeps its last condition.
  if (!(worn <= 0.5f)) tire->fCondition = worn;
  const f32 d = 1.0f - tire->fCondition;
  SetPhysicsDamage(car, DZ_TIRE0 + i, d);
  // d0 is the damage before this step, so each threshold posts once as it is crossed: 0.09 to 0.11
  // posts, 0.11 to 0.12 does not.
  if ((d0 < 0.1f && d > 0.1f && d < 0.2f) || (d0 < 0.2f && d > 0.2f && d < kBlown)) {
    PostDamageBody(car, DZ_TIRE0 + i, d);
  } else if (d >= kBlown && GameGetDamageSetting() != 0) {
    BDBlowTire(car, DZ_TIRE0 + i);
    if (Human(car)) NSpeechPlayBlownTire(DZ_TIRE0 + i, car->cPlayerIndex);
  }
}
