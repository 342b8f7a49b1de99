// Body damage and flying parts.
#pragma once
#include "game/world/car.h"
#include "game/world/ptrack.h"
#include "platform/types.h"

// Loads the body-damage configuration (zones and targets) for the race.
void BDInit();
// Releases the body-damage configuration.
void BDShutdown();
// Clears the flying-part pool and numbers its slots.
void FPInitFlyingParts();
// Clears the flying-part pool.
void FPDestroyFlyingParts();

struct Car_t;

// Visible body damage of one car.
struct CarBodyDamage_t {
  u8 aTarget[63];       // body blend targets, 0..128
  u8 aUnderside[12];
  u8 aZone[15];
  u16 uHangingZones;
  u16 uDetachedZones;
  s32 aiZoneState[15];  // 0 intact, 1 broken, 2 gone
  u8 aPaletteEffects[8];
  u8 uRepairMorph;
  u8 uRepairFloor;
  u8 uRepairStep;
};

// Resets a car's body damage for its model.
void BDInitCar(Car_t* car, u8 keep);
// Moves the flying parts by the ticks given.
void FPUpdateFlyingParts(f32 ticks);
// Advances the repairs of the players' bodies.
void BDUpdatePlayerRepairs();
struct Car_t;
// Flying parts in the air or on the track, and the car a part came off.
s32 FP_NumFlyingParts();
Car_t* FPGetCarFromFlyingPart(s32 part);

// A detached part flying free: a rigid body of its own, in the pool of 12.
struct FlyingPart_t {
  PhysObj_t body;
  PhysBB_t box;            // world corners, refreshed by the collision pass
  CarRender_t render;      // the owning car's look at launch
  u8 uPartType;            // also the body's type
  u8 uSlot;
  u8 uCarIndex;
  u8 uNoContactTicks;      // cars pass through the part while not 0
  Vec3_t vLaunchPos;
  PTrackLoc_t ground;
  PTrackLoc_t wall;
  s32 iLaunchLap;
  PtkTri_t* pGroundTri;
  s8 cLapsOut;             // laps the car has completed since this part's launch
};
inline constexpr s32 FP_MAX_FLYING_PARTS = 12;
// The pool; slots 0..FP_NumFlyingParts()-1 are in use.
extern FlyingPart_t FP_asFlyingParts[FP_MAX_FLYING_PARTS];
// How a part type is drawn: its body node and variant, its angles (degrees)
// and offset; false for a type past the table.
bool FPGetPartTypeDraw(u32 type, u16* node, u16* variant, f32 angles[3], f32 offset[3]);
// The number of parts out (the pool stays compact, oldest first).
extern u8 FP_uNumFlyingParts;
// Empties the pool (restarts, segment changes); the cars' counters stay.
void FPClearFlyingParts();
// Posts the DebrisPart event that launches a part of the car.
void FPAddFlyingPart(Car_t* car, u16 partType);
// Damage to a car hit by a part: point in the car's body frame, the impulse
// vector and the strength.
void FPDamageCarFromPartImpact(FlyingPart_t* part, Car_t* car, const Vec4_t* point, const Vec4_t* impulse,
                               f32* strength);

// Payload of race event 21 CarParticles; producers fill only the fields
// their particle type needs.
struct RaceEventCarParticles_T {
  u32 car = 0;         // EQCarToSlot
  u8 tire = 0;         // tire index, or the nearest tire of a collision
  u8 surface = 0;
  u8 on = 0;
  u8 zone = 0;
  f32 point[3] = {};   // car body frame
  f32 intensity = 0.0f;
  s32 particleType = 0;
};
static_assert(sizeof(RaceEventCarParticles_T) == 28);

// True when an axle of the car is bent enough to matter to the AI.
u8 BDAnyAxleIsSignificantlyBent(Car_t* car);

// ---- [SECTION] Body damage model -------------------------------------------
inline constexpr u8 BD_LIGHT_THRESHOLD = 44;
inline constexpr u8 BD_HEAVY_THRESHOLD = 102;
inline constexpr u8 BD_BROKEN_THRESHOLD = 128;
inline constexpr u8 BD_COSMETIC_THRESHOLD = 44;
inline constexpr f32 BD_MAX_CARCAR_IMPULSE = 900.0f;
// DamageLevel_e: 0 none, 1 light, 2 heavy, 3 broken.
enum DamageLevel_e : s32 { BD_LEVEL_NONE = 0, BD_LEVEL_LIGHT = 1, BD_LEVEL_HEAVY = 2, BD_LEVEL_BROKEN = 3 };

struct Vec4_t;
struct Vec3_t;
// Zone of a car-local point.
s32 BDGetZoneHit(const Vec4_t* point);
u8 BDGetCarZoneDamage(const Car_t* car, s32 zone);
void BDSetCarZoneDamage(Car_t* car, s32 zone, u8 value);
s32 BDGetCarZoneState(const Car_t* car, s32 zone);
void BDSetCarZoneState(Car_t* car, s32 zone, s32 state);
u8 BDGetCarTargetDamage(const Car_t* car, s32 target);
void BDSetCarTargetDamage(Car_t* car, s32 target, u8 value);
u8 BDGetCarTargetDamageUnderside(const Car_t* car, s32 target);
void BDSetCarTargetDamageUnderside(Car_t* car, s32 target, u8 value);
// Level 0..3 of a damage value, of a zone and of a body target.
s32 BDDamageLevel(u32 value);
s32 BDGetZoneDamageLevel(const Car_t* car, s32 zone);
s32 BDGetTargetDamageLevel(const Car_t* car, s32 target);
// Fills 15 entries 0..3 for the HUD's damage display.
void BDGetDamageMap(const Car_t* car, s32* map);
// Ask the car renderer to re-blend the body and rebuild its broken parts.
void BDUpdateCarBlendModel(Car_t* car);
void BDRebuildCarParts(Car_t* car);
void BDUpdateCarShader(Car_t* car);
// Shows or hides the broken-panel targets of a zone from its state.
void BDForceBlendTargetsForIDP(Car_t* car, s32 zone);
// A stock-type model takes handling and body damage: not -1, not 3, at most 8.
u8 BDIsStockModel(const Car_t* car);
// A stock-type model whose damage-allowed flag is set.
u8 BDCarTakesBodyDamage(const Car_t* car);

// ---- [SECTION] Collision damage ------------------------------------------------
// Damage of a contact: car-local point, kind (0 wall, 1 ground, 2 car) and
// the impulse's magnitude.
void BDApplyGeneralDamage(Car_t* car, const Vec4_t* point, s32 kind, f32 magnitude);
// Paint effects; each answers the palette effect it turned on, or -1.
s32 BDApplyTireMark(Car_t* car, const Vec4_t* point);
s32 BDApplyScrapeDamage(Car_t* car, const Vec4_t* point, f32 magnitude);
s32 BDApplyWallScrapeDamage(Car_t* car, const Vec3_t* worldPoint, f32 magnitude);
void BDTurnOnPaletteEffect(Car_t* car, s32 effect);
void BDTurnOffPaletteEffect(Car_t* car, s32 effect);
void BDResetPaletteDamage(Car_t* car);

// ---- [SECTION] Vital parts, tires and repairs ----------------------------------------
void BDBlowUpRadiator(Car_t* car);
void BDFixRadiator(Car_t* car);
void BDBlowUpEngine(Car_t* car);
void BDBurnEngine(Car_t* car);
void BDFixEngine(Car_t* car);
void BDBlowUpFuelCell(Car_t* car, u8 post);
void BDFixFuelCell(Car_t* car);
// Tire zones 11..14.
void BDBlowTire(Car_t* car, s32 tireZone);
void BDReplaceTire(Car_t* car, s32 tireZone);
void BDClearAllTireBlownFlags(Car_t* car);
void BDRepairTires(Car_t* car, u8 unused);
void BDRepairAllVitalParts(Car_t* car);
// Corner zone to its tire zone (0 -> 12, 5 -> 13, 7 -> 11, 2 -> 14), else -1.
s32 BDConvQPanelToTireZone(s32 zone);
// Repairs the body: a morph over that many seconds for a local player,
// at once otherwise.
void BDRepairCar(Car_t* car, f32 seconds);
// Repairs the body down to its floor at once.
void BDForceDamageReset(Car_t* car);

// ---- [SECTION] Damage particles, skids and detached parts ------------------------------
void BDTurnOnEngineDamageSmoke(Car_t* car);
void BDTurnOnBlackEngineSmoke(Car_t* car, u8 on);
void BDTurnOnTireParticles(Car_t* car, s32 tire);
void BDTurnOffTireParticles(Car_t* car, s32 tire);
void BDTurnOnTireParticlesPeel(Car_t* car, s32 tire);
void BDTurnOffTireParticlesPeel(Car_t* car, s32 tire);
void BDStartSkid(Car_t* car, s32 tire);
// (BDStopSkid is declared in careffects.h.)
void BDGenerateFlyingPart(Car_t* car, u8 partType, s32 zone);
struct CarAnimHIDPInfo_t;
// The hanging part that starts to hang, or null.
CarAnimHIDPInfo_t* BDHandleHIDPStateChangesByColPt(Car_t* car, const Vec3_t* point);
CarAnimHIDPInfo_t* BDHandleHIDPStateChangesByZone(Car_t* car, s32 zone);
void BDSetCarZoneHIDPDetached(Car_t* car, s32 zone);
void BDHandleResetHIDPOneCar(Car_t* car);

// Payloads of the damage events. The car is EQCarToSlot.
struct RaceEventDamageBody_T {
  u32 car = 0;
  s32 zone = 0;
  f32 level = 0.0f;
};
static_assert(sizeof(RaceEventDamageBody_T) == 12);
struct RaceEventFuelCellDamage_T {
  u32 car = 0;
  u8 blown = 0;
  u8 reserved[3] = {};
};
static_assert(sizeof(RaceEventFuelCellDamage_T) == 8);
struct RaceEventFlyingPart_T {
  u32 car = 0;
  u32 partType = 0;
};
static_assert(sizeof(RaceEventFlyingPart_T) == 8);

// ---- services of hanging parts and flying parts used by body damage ----------------------
u8 CarAnimCarHasHIDPs(Car_t* car);
CarAnimHIDPInfo_t* CarAnimGetHIDPFromBDZone(Car_t* car, s32 zone);
CarAnimHIDPInfo_t* CarAnimTryActivateHIDPByColPt(Car_t* car, const Vec3_t* point);
CarAnimHIDPInfo_t* CarAnimTryActivateHIDPByDamageZone(Car_t* car, s32 zone);
// Zone z (0..3) of a hanging part's row (-1 none), and the part's detached
// bit (bit 0 of its flags).
s32 CarAnimHIDPZone(const CarAnimHIDPInfo_t* part, s32 z);
void CarAnimHIDPSetDetached(CarAnimHIDPInfo_t* part);
void CarAnimClearOneCar(Car_t* car);
// The detachable part of a zone on a car model (out), true when there is one.
u8 ValidMapZoneToPartType(s32* part, s32 zone, s32 carModel);
