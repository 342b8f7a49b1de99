// Body damage model: the body record of each car, its zones and levels, and
// the blend targets the car renderer draws.
#include "game/world/bodydamage.h"

#include "game/render/carobj.h"
#include "game/render/damageconfig.h"
#include "game/world/bodydamage_local.h"
#include "game/world/carphys.h"

using namespace bd;

// Each record's effect equals its index, so the order of the rows matters. Fields follow
// PaletteRecord: upper and lower y, first and last entry, effect.
const bd::PaletteRecord bd::kPalette[8] = {
    {4.661f, 0.8964167f, 0, 15, 0},           {0.8964167f, -3.3581667f, 32, 47, 1},
    {4.661f, 0.8964167f, 64, 95, 2},          {0.8964167f, -3.3581667f, 96, 127, 3},
    {4.6799169f, -3.1384168f, 128, 159, 4},   {-3.1384168f, -7.9016666f, 160, 191, 5},
    {4.6799169f, -3.1384168f, 192, 223, 6},   {-3.1384168f, -7.9016666f, 224, 255, 7},
};

namespace {
// Broken-panel target offset of each zone within its shape's eight (-1 none).
constexpr s8 kPanelOffset[kNumPanels] = {2, 4, 6, -1, 7, 5, 3, 1, 0, -1, -1};
// Underside targets a zone's broken panel shows (0 ends a list).
constexpr u8 kUnderside[kNumPanels][3] = {{}, {5}, {7, 11}, {}, {10, 11, 9}, {6, 10}, {4}, {}, {3}, {}, {}};

// Covers all 15 zones, panels and tires alike; the accessors below answer 0 or do nothing outside
// that range.
bool ZoneOk(s32 zone) { return zone >= 0 && zone < kNumZones; }
}  // namespace

void BDInit() {
  // The zone and target tables come from the disc.
  DamageConfigC::Load();
}
void BDShutdown() { DamageConfigC::Unload(); }

// Model gives -1 for a car without a setup, so such a car is refused here.
u8 BDIsStockModel(const Car_t* car) {
  const s32 m = Model(car);
  return m != -1 && m != 3 && m >= 0 && m <= 8;
}
u8 BDCarTakesBodyDamage(const Car_t* car) {
  return BDIsStockModel(car) && car->pInfo && car->pInfo->uDamageAllowed;
}

// The second argument is ignored, so every call wipes the record completely.
void BDInitCar(Car_t* car, u8) {
  if (!car || !car->pBodyDamage) return;
  CarBodyDamage_t* b = car->pBodyDamage;
  for (s32 z = 0; z < kNumZones; ++z) {
    b->aZone[z] = 0;
    b->aiZoneState[z] = 0;
  }
  for (u8& t : b->aTarget) t = 0;
  for (u8& t : b->aUnderside) t = 0;
  for (u8& p : b->aPaletteEffects) p = 0;
  // A human car starts with a floor of 25, so its repairs can leave damage behind; other cars
  // start at 0.
  b->uRepairFloor = Human(car) ? kHumanFloor : 0;
  b->uRepairMorph = 0;
  const s32 m = Model(car);
  // Models 0 to 2 are marked by a full target at their own index, which is why the repair loops
  // start at 3.
  if (m >= 0 && m <= 2) {
    b->aTarget[m] = kFullDamage;
    b->aUnderside[m] = kFullDamage;
  }
  BDHandleResetHIDPOneCar(car);
}

// y picks the band first, then x the side: (-2, 7) is zone 7, while (-2, 5) is zone 8 because the
// bands between 4 and 6 ignore x. Exactly 4 or -4 falls in the middle band. Zones 3, 10 and the
// tires are never answered.
s32 BDGetZoneHit(const Vec4_t* p) {
  const f32 x = p->vx, y = p->vy;
  if (y > 4.0f && y <= 6.0f) return 8;
  if (y > 6.0f) return x < -1.5f ? 7 : (x > 1.5f ? 0 : 8);
  if (y < -4.0f && y >= -6.0f) return 4;
  if (y < -6.0f) return x < -1.5f ? 5 : (x > 1.5f ? 2 : 4);
  return x < -2.0f ? 6 : (x > 2.0f ? 1 : 9);
}

// Only the index is checked, here and in the accessors below; the car must have its body record.
u8 BDGetCarZoneDamage(const Car_t* car, s32 zone) { return ZoneOk(zone) ? car->pBodyDamage->aZone[zone] : 0; }
void BDSetCarZoneDamage(Car_t* car, s32 zone, u8 value) {
  if (ZoneOk(zone)) car->pBodyDamage->aZone[zone] = value;
}
s32 BDGetCarZoneState(const Car_t* car, s32 zone) { return ZoneOk(zone) ? car->pBodyDamage->aiZoneState[zone] : 0; }
void BDSetCarZoneState(Car_t* car, s32 zone, s32 state) {
  if (ZoneOk(zone)) car->pBodyDamage->aiZoneState[zone] = state;
}
u8 BDGetCarTargetDamage(const Car_t* car, s32 t) { return t >= 0 && t < 63 ? car->pBodyDamage->aTarget[t] : 0; }
void BDSetCarTargetDamage(Car_t* car, s32 t, u8 value) {
  if (t >= 0 && t < 63) car->pBodyDamage->aTarget[t] = value;
}
u8 BDGetCarTargetDamageUnderside(const Car_t* car, s32 t) {
  return t >= 0 && t < 12 ? car->pBodyDamage->aUnderside[t] : 0;
}
void BDSetCarTargetDamageUnderside(Car_t* car, s32 t, u8 value) {
  if (t >= 0 && t < 12) car->pBodyDamage->aUnderside[t] = value;
}

// Each threshold belongs to the higher level: 43 is none, 44 light, 102 heavy and 128 broken.
s32 BDDamageLevel(u32 v) {
  if (v < BD_LIGHT_THRESHOLD) return BD_LEVEL_NONE;
  if (v < BD_HEAVY_THRESHOLD) return BD_LEVEL_LIGHT;
  if (v < BD_BROKEN_THRESHOLD) return BD_LEVEL_HEAVY;
  return BD_LEVEL_BROKEN;
}
s32 BDGetZoneDamageLevel(const Car_t* car, s32 zone) { return BDDamageLevel(BDGetCarZoneDamage(car, zone)); }
s32 BDGetTargetDamageLevel(const Car_t* car, s32 t) { return BDDamageLevel(BDGetCarTargetDamage(car, t)); }

void BDGetDamageMap(const Car_t* car, s32* map) {
  for (s32 z = 0; z < kNumPanels; ++z) {
    const u8 v = car->pBodyDamage->aZone[z];
    // The display has its own steps, finer at the low end than BDDamageLevel: a zone at 30 shows 1
    // here but counts as no damage there.
    map[z] = v < 19 ? 0 : (v <= 75 ? 1 : (v < 115 ? 2 : 3));
  }
  for (s32 i = 0; i < 4; ++i) {
    const f32 d = car->pDamage->afTire[i];
    // The blown flag outranks the measured damage, and without it a tire shows 2 at most.
    if (car->pDamage->uTireFlags & (1u << i)) map[DZ_TIRE0 + i] = 3;
    else map[DZ_TIRE0 + i] = d >= 0.2f ? 2 : (d < 0.1f ? 0 : 1);
  }
}

void BDUpdateCarBlendModel(Car_t* car) { LLCarObjUpdateBlendModel(car); }
void BDRebuildCarParts(Car_t* car) { LLCarObjDmgRebuildParts(car); }
void BDUpdateCarShader(Car_t*) {}

// Only state 1 shows the broken panel; intact and gone both hide it, with the underside left at 64
// on a human car and 0 on others. Tire zones just get the rebuild.
void BDForceBlendTargetsForIDP(Car_t* car, s32 zone) {
  if (!ZoneOk(zone)) return;
  CarBodyDamage_t* b = car->pBodyDamage;
  u8 value = 0, under = 0;
  if (b->aiZoneState[zone] == 1) {
    value = kFullDamage;
    under = kFullDamage;
  } else if (Human(car)) {
    under = 64;
  }
  if (zone < kNumPanels) {
    const u32 shape = car->pSetup ? car->pSetup->uShapeIndex : 0;
    // Three shapes have broken-panel targets.
    if (kPanelOffset[zone] >= 0 && shape < 3) b->aTarget[39 + 8 * shape + u32(kPanelOffset[zone])] = value;
    for (u8 t : kUnderside[zone])
      if (t) b->aUnderside[t] = under;
  }
  BDRebuildCarParts(car);
}
