// Body and handling damage internals shared by the damage modules and
// reached by tests.
#pragma once
#include "Source/Common/vector/vector.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "platform/types.h"

namespace bd {
inline constexpr s32 kNumZones = 15;
inline constexpr s32 kNumPanels = 11;
inline constexpr u8 kFullDamage = 128;
inline constexpr u8 kRepairRise = 12;   // truncation of 0.1 x 128
inline constexpr u8 kRepairCeiling = 64;  // truncation of 0.5 x 128
inline constexpr u8 kHumanFloor = 25;

// A human car: a player index 0..3 and not remote (the one test).
inline bool Human(const Car_t* car) { return CarIsHuman(car) != 0; }
inline bool Remote(const Car_t* car) { return car->iRemote != 0; }
// Local human: human and not remote (the same test while nothing is remote).
inline bool LocalHuman(const Car_t* car) { return Human(car) && !Remote(car); }
inline s32 Model(const Car_t* car) { return car->pSetup ? s32(car->pSetup->uCarModel) : -1; }
// Tire zone 11..14 to its blown bit: bit w for wheel w, as the damage
// record keeps it, wherever a tire is blown, bent or changed.
inline u8 TireBit(s32 tireZone) { return u8(1u << u32(tireZone - DZ_TIRE0)); }
inline bool IsTireZone(s32 zone) { return zone >= DZ_TIRE0 && zone <= DZ_TIRE0 + 3; }

// Race events of the damage code (none is posted without a car record).
void PostDamageBody(Car_t* car, s32 zone, f32 level);
void PostFuelCell(Car_t* car, u8 blown);
struct Particles {
  u8 tire = 0;
  u8 surface = 0;
  u8 zone = 0;
  Vec4_t point{};
  f32 intensity = 0.0f;
};
void PostParticles(Car_t* car, u8 on, s32 type, const Particles& extra = {});

// Palette-effect records (PaletteEffect_e), the same for every series.
struct PaletteRecord {
  f32 yUpper;
  f32 yLower;
  u32 first;
  u32 last;
  u32 effect;
};
extern const PaletteRecord kPalette[8];

// Collision damage steps, for tests.
u8 _BDSetZoneTargetDamage(Car_t* car, s32 zone, const Vec4_t* point, s32 kind, f32 m);
void _BDHandleFrontEndDamage(Car_t* car, s32 zone);
u8 _BDHandleRearEndDamage(Car_t* car, s32 zone, s32 oldLevel);
u8 _BDHandleHeavyDamage(Car_t* car, s32 zone, const Vec4_t* point, s32 newLevel);
u8 _BDApplyIDPDamage(Car_t* car, s32 zone);
u8 _BDApplyIDPGrillDamage(Car_t* car, u8 withTarget);
void _BDApplyIDPDetachQuarterPanel(Car_t* car, s32 zone);
u8 _BDApplyIDPQuarterPanelDamage(Car_t* car, s32 zone);
// Repairs.
void _BDTireWobble(Car_t* car, s32 tireZone, s32 degrees);
void _BDStartRepairMorph(Car_t* car);
void _BDEndRepairMorph(Car_t* car);
void _BDSetCarBlendFullRepair(Car_t* car);
void _BDHandleHIDPStateChanges(Car_t* car, CarAnimHIDPInfo_t* part);
}  // namespace bd
