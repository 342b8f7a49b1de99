// Handling and mechanical damage of a car (read by car physics).
#pragma once
#include "platform/types.h"

struct Car_t;

struct CarDamage_t {
  u8 aZone[15];        // body zones 0..10, 0 intact .. 255 destroyed
  u8 uTireFlags;       // bit i: tire i blown
  u16 uArea1;
  u16 uArea2;
  u16 uTotal;
  u16 uFuelCell;       // 1 intact, 0 ruptured
  f32 afTire[4];       // 0.495 and more = blown
  f32 fEngine;         // 1.0 intact
  f32 fFuelUsed;       // 0.0 full .. 1.0 empty
  f32 fRadiator;       // 1.0 intact
};

// Resets a car's handling damage and its damage emitters.
void InitPhysicsDamage(Car_t* car);
// Engine health 0.0 or exactly 0.01 (a human's blown engine), or a ruptured
// fuel cell: the car cannot go on.
u8 CarIsWrecked(const Car_t* car);
// Repairs a share of the car's damage (and its tires when asked).
void LimitedRepair(Car_t* car, f32 amount, u8 repairTires);

struct CarTire_t;
struct CarPhysics_t;
// The one setter of handling damage (zones 0..10 body, 11..14 tires, 15
// engine, 16 fuel used).
void SetPhysicsDamage(Car_t* car, s32 zone, f32 amount);
// Wears one tire for a time step.
void UpdateTireWear(Car_t* car, CarTire_t* tire, CarPhysics_t* phys, s32 index, f32 dt);

// Damage zones (DamageZoneE): 0..10 body panels, 11..14 tires 0..3, 15
// engine, 16 fuel used, 17 radiator, 19 fuel cell.
enum DamageZoneE : s32 {
  DZ_TIRE0 = 11,
  DZ_ENGINE = 15,
  DZ_FUEL = 16,
  DZ_RADIATOR = 17,
  DZ_FUELCELL = 19,
};
// Panel area of a zone: 1, 2, 3, or 0 for a zone that is no panel.
s32 _CarClassifyPanelArea(s32 zone);
// Engine dead, or the fuel cell ruptured.
u8 CarIsOnFire(const Car_t* car);
u8 CarIsWreckedOrOutOfGas(const Car_t* car);
