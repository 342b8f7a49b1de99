// Vital parts (radiator, engine, fuel cell, tires, bent wheels) and the
// repair of the body: the floor, the repair morph and the immediate reset.
#include "game/audio/nsound.h"
#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/race/gauges.h"
#include "game/race/racelogic.h"
#include "game/race/racestate.h"
#include "game/render/carobj.h"
#include "game/render/damageconfig.h"
#include "game/world/bodydamage_local.h"
#include "game/world/carphys.h"

using namespace bd;

namespace {
// A blown tire's damage level, paired with the 0.505 condition that BDBlowTire writes: 1 - 0.505 =
// 0.495.
constexpr f32 kBlown = 0.495f;
constexpr f32 kDegreesPerAngle = 2.1457672e-5f;
constexpr f32 kAnglePerDegree = 46603.38f;
// Eleven degrees in wheel angle units, 11 x 46603.38 cut to a whole number; _BDTireWobble holds a
// bend at this value.
constexpr s32 kElevenDegrees = 512637;

CarTire_t& Tire(Car_t* car, s32 zone) { return car->pTires[zone - DZ_TIRE0]; }
bool Replay() { return RSRaceStageIsReplay() != 0; }
u8 Min(u8 a, u8 b) { return a < b ? a : b; }
// Each body repair of a human car leaves more damage behind. From the starting floor of 25 it goes
// 37, 49, 61 and then 64, because 73 is over the ceiling. A floor already above 64 stays where it
// is.
void RaiseFloor(CarBodyDamage_t* b) {
  const s32 f = s32(b->uRepairFloor) + kRepairRise;
  b->uRepairFloor = u8(f > kRepairCeiling ? (b->uRepairFloor > kRepairCeiling ? b->uRepairFloor : kRepairCeiling) : f);
}
void LowerUnderside(CarBodyDamage_t* b) {
  // Entries 0 to 2 are passed over because BDInitCar marks the car's model there. With a floor of
  // 25, an entry above it becomes 37 (37.5 truncated).
  for (s32 t = 3; t <= 11; ++t)
    if (b->aUnderside[t] > b->uRepairFloor) b->aUnderside[t] = u8(f32(b->uRepairFloor) * 1.5f);
}
void Gauges(Car_t* car) {
  if (Human(car)) GaugesMgr_UpdateDamage(car->cPlayerIndex);
}
}  // namespace

// ---- [SECTION] Vital parts ----------------------------------------------------------------------
void BDBlowUpRadiator(Car_t* car) {
  PostDamageBody(car, DZ_RADIATOR, 1.0f);
  SetPhysicsDamage(car, DZ_RADIATOR, 0.95f);
}
void BDFixRadiator(Car_t* car) {
  SetPhysicsDamage(car, DZ_RADIATOR, 1.0f);
  PostDamageBody(car, DZ_RADIATOR, 0.0f);
}
void BDBlowUpEngine(Car_t* car) {
  PostDamageBody(car, DZ_ENGINE, 0.01f);
  SetPhysicsDamage(car, DZ_ENGINE, 0.01f);
  NSndDamageBlowEngine();
}
void BDBurnEngine(Car_t* car) {
  // The engine takes the level the event reports.
  PostDamageBody(car, DZ_ENGINE, 0.01f);
  SetPhysicsDamage(car, DZ_ENGINE, 0.01f);
  NSndDamageBlowEngine();
}
void BDFixEngine(Car_t* car) {
  SetPhysicsDamage(car, DZ_ENGINE, 1.0f);
  PostDamageBody(car, DZ_ENGINE, 0.0f);
  if (car->pPhysics) car->pPhysics->uOverRev = 0;
}

// Model 8 takes only the physics damage and, if asked for, the event. On other models zones 4, 2
// and 5 break too, and a remote car gets those levels without the blend targets or the hanging
// parts.
void BDBlowUpFuelCell(Car_t* car, u8 post) {
  if (post) PostFuelCell(car, 1);
  if (Model(car) != 8) {
    for (s32 z : {4, 2, 5}) {
      // The state has to be 1 before BDForceBlendTargetsForIDP runs below, since that call reads
      // it to decide between showing and hiding the broken panel.
      car->pBodyDamage->aiZoneState[z] = 1;
      car->pBodyDamage->aZone[z] = kFullDamage;
    }
    if (!Remote(car)) {
      for (s32 z : {4, 2, 5}) BDForceBlendTargetsForIDP(car, z);
      BDHandleHIDPStateChangesByZone(car, 3);
    }
  }
  SetPhysicsDamage(car, DZ_FUELCELL, 0.0f);
}
void BDFixFuelCell(Car_t* car) {
  SetPhysicsDamage(car, DZ_FUELCELL, 1.0f);
  PostFuelCell(car, 0);
}

void BDBlowTire(Car_t* car, s32 z) {
  if (!IsTireZone(z)) return;
  car->pBodyDamage->aZone[z] = BD_BROKEN_THRESHOLD;
  SetPhysicsDamage(car, z, kBlown);
  car->pDamage->uTireFlags |= TireBit(z);
  // Wear is worked out elsewhere as 1 - fCondition, so this value has to agree with kBlown.
  Tire(car, z).fCondition = 0.505f;
  PostDamageBody(car, z, kBlown);
}
void BDReplaceTire(Car_t* car, s32 z) {
  if (!IsTireZone(z)) return;
  // Tire damage counts up from 0 for a new tire, the reverse of the radiator, engine and fuel
  // cell, whose fix functions pass 1.0 for a whole part.
  SetPhysicsDamage(car, z, 0.0f);
  CarTire_t& t = Tire(car, z);
  t.fCondition = 1.0f;
  t.iWobble = 0;
  car->pBodyDamage->aZone[z] = 0;
  car->pDamage->uTireFlags &= u8(~TireBit(z));
}
// Clears the four wheel bits and keeps the upper four bits of the flags.
void BDClearAllTireBlownFlags(Car_t* car) { car->pDamage->uTireFlags &= u8(~0x0Fu); }

// Leaves every wheel straight and unflagged, but not every tire new: a tire that is neither blown
// nor on model 8 keeps its wear, and if it was not bent its zone value stays too.
void BDRepairTires(Car_t* car, u8) {
  const bool allBlown = (car->pDamage->uTireFlags & 0x0F) == 0x0F;
  for (s32 z = DZ_TIRE0; z < DZ_TIRE0 + 4; ++z) {
    CarTire_t& t = Tire(car, z);
    if (Model(car) == 8 || allBlown || (car->pDamage->uTireFlags & TireBit(z))) {
      // A blown tire is changed for a new one.
      BDReplaceTire(car, z);
      continue;
    }
    if (t.iWobble != 0) {
      // A straightened wheel keeps its tire's wear, and its damage follows that wear.
      const f32 d = 1.0f - t.fCondition;
      SetPhysicsDamage(car, z, d);
      // The same wear steps as in BDUpdatePlayerRepairs: a condition of 0.85 gives 0.15 and so 12,
      // and a condition of 0.7 gives 0.3 and so 25.
      car->pBodyDamage->aZone[z] = d > 0.2f ? 25 : (d > 0.1f ? 12 : 0);
    }
    t.iWobble = 0;
  }
  BDClearAllTireBlownFlags(car);
}

void BDRepairAllVitalParts(Car_t* car) {
  BDRepairTires(car, 0);
  BDFixRadiator(car);
  BDFixEngine(car);
  BDFixFuelCell(car);
}

s32 BDConvQPanelToTireZone(s32 zone) {
  switch (zone) {
    case 0: return 12;
    case 5: return 13;
    case 7: return 11;
    case 2: return 14;
    default: return -1;
  }
}

// A wheel counts only above 4 degrees, so a bend set as 4 whole degrees does not count and one of
// 5 does. A car without tires answers 0.
u8 BDAnyAxleIsSignificantlyBent(Car_t* car) {
  if (!car || !car->pTires) return 0;
  for (s32 i = 0; i < 4; ++i)
    if (f32(car->pTires[i].iWobble) * kDegreesPerAngle > 4.0f) return 1;
  return 0;
}

void bd::_BDTireWobble(Car_t* car, s32 z, s32 w) {
  if (!IsTireZone(z)) return;
  CarTire_t& t = Tire(car, z);
  // Rounded to the nearest degree, because storing the angle truncates it: 5 degrees is kept as
  // 233016, slightly under 5, and must still read back as 5.
  const s32 current = s32(f32(t.iWobble) * kDegreesPerAngle + 0.5f);
  // A bend only grows here. A wheel at 5 degrees ignores another 5 but takes a 7.
  if (w <= current) return;
  if (w == 0) {
    BDReplaceTire(car, z);
  } else if (w <= 10) {
    const s32 clamped = w < 0 ? 0 : w;
    // One to ten degrees map to 79 to 115; 5 degrees gives 76 + 19.5, cut to 95. The zone keeps
    // its own value if that is higher.
    const u8 level = u8(76.0f + f32(clamped) * 39.0f / 10.0f);
    if (car->pBodyDamage->aZone[z] < level) car->pBodyDamage->aZone[z] = level;
    t.iWobble = s32(f32(w) * kAnglePerDegree);
    car->pDamage->uTireFlags &= u8(~TireBit(z));
    SetPhysicsDamage(car, z, 0.2f);
    PostDamageBody(car, z, 0.2f);
  } else {
    // Beyond 10 degrees the bend stops at 11 and the tire blows as well, so later calls for 11
    // degrees or less return early.
    t.iWobble = kElevenDegrees;
    BDBlowTire(car, z);
  }
  if (GameGetDamageSetting() != 2) RaceLogicHandleLimitedRepairs(car);
}

// ---- [SECTION] Body repair ----------------------------------------------------------------------
void bd::_BDSetCarBlendFullRepair(Car_t* car) {
  // A local player's car keeps its blended body while any of the 11 panels still has damage, which
  // is usual once the floor has left some. Other cars go straight to the full repair.
  if (LocalHuman(car)) {
    for (s32 z = 0; z < kNumPanels; ++z)
      if (car->pBodyDamage->aZone[z] != 0) return;
  }
  LLCarObjFullRepair(car);
}

// Does in one call what the morph spreads over many updates: everything is cut to the current
// floor, and the floor rises only afterwards. With a floor of 25, a zone at 90 drops to 25 and the
// next repair stops at 37.
void BDForceDamageReset(Car_t* car) {
  if (!car || !car->pBodyDamage) return;
  CarBodyDamage_t* b = car->pBodyDamage;
  for (s32 z = 0; z < kNumPanels; ++z) {
    b->aZone[z] = Min(b->aZone[z], b->uRepairFloor);
    b->aiZoneState[z] = 0;
  }
  // Targets 0 to 2 hold the model marker from BDInitCar, so capping them would spoil it.
  for (s32 t = 3; t < 63; ++t) b->aTarget[t] = Min(b->aTarget[t], b->uRepairFloor);
  LowerUnderside(b);
  if (Human(car)) {
    GaugesMgr_UpdateDamage(car->cPlayerIndex);
    if (!Replay()) RaiseFloor(b);
  }
  BDHandleResetHIDPOneCar(car);
  if (BDIsStockModel(car)) {
    BDResetPaletteDamage(car);
    BDUpdateCarBlendModel(car);
    BDRebuildCarParts(car);
    _BDSetCarBlendFullRepair(car);
  }
  // Drops a morph in progress, so BDUpdatePlayerRepairs does not carry on with it.
  b->uRepairMorph = 0;
}

// Zones are cut to the floor at once, but the body targets stay up for BDUpdatePlayerRepairs to
// lower step by step. The floor itself does not change until _BDEndRepairMorph.
void bd::_BDStartRepairMorph(Car_t* car) {
  CarBodyDamage_t* b = car->pBodyDamage;
  b->uRepairMorph = 1;
  if (LocalHuman(car)) {
    const int race = GSStageOf(FG_RACE);
    if (race != FS_RACE_ALLSTAR_RESTART && race != FS_RACE_CELEBRATION && race != FS_RACE_RACEWEEKEND &&
        GSStageOf(FG_INTERFACE) != FS_INTERFACE_RACEWEEKEND)
      NSndStartDamageRepairSound();
  }
  for (s32 z = 0; z < kNumPanels; ++z) {
    b->aZone[z] = Min(b->aZone[z], b->uRepairFloor);
    if (b->aiZoneState[z] == 1 || b->aiZoneState[z] == 2) {
      // Cleared before BDForceBlendTargetsForIDP below, which then hides the broken-panel target
      // instead of showing it.
      b->aiZoneState[z] = 0;
      const DamageZone_t* rec = DamageConfigC::GetZone(car, u8(z));
      // A panel that was broken or gone comes back dented at 57 and shrinks from there when the
      // floor is lower. The bounds keep both the zone record and aTarget within their arrays.
      for (s32 i = 0; i < rec->uNumTargets && i < DC_ZONE_TARGETS; ++i)
        if (rec->auTargets[i] < 63) b->aTarget[rec->auTargets[i]] = 57;
      BDForceBlendTargetsForIDP(car, z);
    }
  }
  BDResetPaletteDamage(car);
  BDUpdateCarBlendModel(car);
  BDRebuildCarParts(car);
  Gauges(car);
  BDHandleResetHIDPOneCar(car);
}

// Called when targets 3 to 38 have reached the floor. Zones and underside are cut with the old
// floor, so RaiseFloor has to come after them.
void bd::_BDEndRepairMorph(Car_t* car) {
  CarBodyDamage_t* b = car->pBodyDamage;
  for (s32 z = 0; z < kNumPanels; ++z) {
    b->aZone[z] = Min(b->aZone[z], b->uRepairFloor);
    b->aiZoneState[z] = 0;
  }
  LowerUnderside(b);
  if (Human(car)) RaiseFloor(b);
  BDUpdateCarBlendModel(car);
  BDRebuildCarParts(car);
  _BDSetCarBlendFullRepair(car);
  Gauges(car);
  b->uRepairMorph = 0;
}

void BDRepairCar(Car_t* car, f32 seconds) {
  if (!car || !car->pBodyDamage) return;
  CarBodyDamage_t* b = car->pBodyDamage;
  if (LocalHuman(car) && seconds > 0.0f && !Replay() && !RSRaceTypeIsDemo() && BDIsStockModel(car)) {
    // A request during a running morph is ignored, which keeps the first step size and stops the
    // panels being reset to 57 again.
    if (!b->uRepairMorph) {
      // Clamped as a float first: a tiny repair time would overflow the cast.
      f32 step = 128.0f / (seconds * 60.0f);
      // Half a second gives 128 / 30 = 4.27, stored as 4. Ten seconds gives 0.21, raised to 1,
      // because a step of 0 would never finish the morph.
      step = step < 1.0f ? 1.0f : (step > 128.0f ? 128.0f : step);
      b->uRepairStep = u8(s32(step));
      _BDStartRepairMorph(car);
    }
  } else {
    BDForceDamageReset(car);
  }
  // Damage setting 0 wipes the whole body record, which also cancels a morph begun just above and
  // puts the floor back to its starting value.
  if (GameGetDamageSetting() == 0) BDInitCar(car, 1);
}

void BDUpdatePlayerRepairs() {
  for (Car_t* car : gPlayerCars) {
    if (!car || !car->pBodyDamage || !car->pDamage || !car->pTires) continue;
    CarBodyDamage_t* b = car->pBodyDamage;
    for (s32 z = DZ_TIRE0; z < DZ_TIRE0 + 4; ++z) {
      if (car->pDamage->uTireFlags & TireBit(z)) {
        b->aZone[z] = 64;
        continue;
      }
      const f32 d = 1.0f - Tire(car, z).fCondition;
      // Wear only raises the zone value here; lowering it is left to the tire repairs.
      if (d > 0.2f && b->aZone[z] < 25) b->aZone[z] = 25;
      else if (d <= 0.2f && d > 0.1f && b->aZone[z] < 12) b->aZone[z] = 12;
    }
    Gauges(car);
    if (!b->uRepairMorph) continue;
    bool done = true;
    // Stops at 38 because the broken-panel targets start at 39 and are switched by zone state
    // instead.
    for (s32 t = 3; t <= 38; ++t) {
      if (b->aTarget[t] > b->uRepairFloor) {
        const s32 v = s32(b->aTarget[t]) - s32(b->uRepairStep);
        // The signed difference keeps a big step from wrapping: target 27, step 4 and floor 25
        // give 23, which is held at 25.
        b->aTarget[t] = u8(v < s32(b->uRepairFloor) ? b->uRepairFloor : v);
      }
      // Checked again after the step, so the update that reaches the floor also ends the morph.
      if (b->aTarget[t] > b->uRepairFloor) done = false;
    }
    if (done) _BDEndRepairMorph(car);
    else BDUpdateCarBlendModel(car);
  }
}
