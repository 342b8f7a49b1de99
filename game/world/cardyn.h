// Car dynamics: the per-tick car update and controls, the tire model of
// player cars, the axle model of computer-driven cars, suspension and ground
// contact, engine and drivetrain, aerodynamics, momentum changes and drafting.
//
// Units: feet, slugs, ticks of 1/60 s (speeds in feet per tick unless named
// ft/s or mph). Main thread only, inside the race tick.
#pragma once
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct Car_t;
struct CarPhysics_t;
struct CarDamage_t;
struct CarTire_t;
struct PhysObj_t;

// ---- per-tick update and controls --------------------------------------------------------------
// (UpdateCars is declared in car.h.)
void UpdatePhysics(s32 count, u64 mask, u32 ticks);
void SetUserControls(Car_t* car, s32 ticks, f32 throttle, f32 brake, f32 steer);
void _CarPhysUpdateWallInfo(Car_t* car);

// Rumble strength of a bent wheel crossing zero (wobble in degrees, spin in
// degrees this call).
u8 CarWheelRumbleStrength(f32 wobbleDegrees, f32 spin);

// ---- tire model of player cars ---------------------------------------------------------------------
extern const f32 _CarPhys_fNormalizedResultantForceTable[20];
extern const f32 _CarPhys_fTireLoadSensitivityTable[20];
void _CarPhysUpdatePlayerTires(Car_t* car);
void _CarPhysUpdateTire(Car_t* car, const Vec4_t* heading, CarTire_t* tire, f32 grip, u8 flat, u8 front);
f32 _CarPhysComputeSteering(Car_t* car);
f32 _CarPhysComputeSlipAngleRadians(Car_t* car);
void _CarPhysUpdateStabilityControl(Car_t* car, CarTire_t* tire, f32 slipRatio, f32 slipAngle);
// Linear look-up of a table over 0, step, ..., maxX; x is clamped to
// 0..maxX and a NaN reads the first entry.
f32 _CarPhysTableLookup(f32 x, const f32* table, f32 maxX, f32 step);

// ---- axle model of computer-driven cars ----------------------------------------------------------------
void _CarPhysUpdateAITires(s32 carIndex, CarPhysics_t* phys, CarDamage_t* damage, CarTire_t* tires, PhysObj_t* body);

// ---- suspension, ground contact and surfaces -------------------------------------------------------------
void _CarPhysUpdateSuspensionAndTires(s32 count, u64 mask);
void CarPhysComputeSuspensionAndTireDynamics(Car_t* car);
void CarPhysUpdateSuspensionAndTiresForReplay(s32 count, u64 mask);
void _CarPhysSetSurfaceInfo(Car_t* car, u8 locate, u8 smooth);
void CarPhysCoherentLocPutOnGroundAndSetPhysData(Car_t* car, f32 speed, u8 reorient);
// (CarPhysPutOnGroundAndSetPhysData is declared in carphys.h.)

// ---- engine, drivetrain, transmission, fuel and engine damage ---------------------------------------------
void _CarPhysUpdateDriveTrain(s32 count, u64 mask);
f32 _CarPhysComputeEngineTorque(Car_t* car);
void _CarPhysUpdateDriveTrainPlayer(Car_t* car);
void _CarPhysUpdateDriveTrainAI(Car_t* car);
void _CarPhysUpdateTrannyGear(Car_t* car);
void _CarPhysUpdateFuel(Car_t* car);
void _CarPhysUpdateEngineDamage(Car_t* car);
void _CarPhysUpdateWheelSpeed(Car_t* car, CarTire_t* tire, f32 driveTorque, f32 brakeTorque, f32 inertia);
void CarPhysDamageEngine(Car_t* car, f32 level);
f32 GetEngineStrain(Car_t* car);

// ---- aerodynamics, speed compensation and momentum changes -----------------------------------------------
void _CarPhysUpdateAero(s32 count, u64 mask, f32 refFraction, s32 refPosition);
f32 UpdateSpeedComp(Car_t* car, f32 refFraction, s32 refPosition, f32 drag);
f32 _CarPhysModifyDamagePenalty(f32 rate);
void CarModifyMomentum(Car_t* car, f32 targetMph, u32 ticks);
void _CarModifyMomentumUpdate(u64 mask, s32 count, u32 ticks);

// ---- drafting ------------------------------------------------------------------------------------------------
struct DraftPerVehicleTypeParametersT {
  f32 fDraftPushWeight;
  f32 fDraftMinMph;
  f32 fPushRange;
  f32 fPullRange;
  f32 fPullFullDist;
  f32 fDraftHalfWidth;
  f32 fDraftDistWeight;
  f32 fDraftLateralWeight;
  f32 fLooseScale;
};
// A draft entry: 16 bytes keyed by the distance, with the car's frame copy
// (lateral, forward, up axes and position) and physics copy as indices.
struct DraftScratch_t {
  f32 fDistance;  // ft along the lap
  s32 iFrame;
  s32 iCarIndex;
  s32 iPhys;
};
// The draft brake's nine words: four squared distances and a tick count,
// then the least brake, three closing speeds (mph) and a lateral tolerance.
struct DraftBrakeParams_t {
  f32 fOuterDist2;
  f32 fInnerDist2;
  f32 fCloseDist2;
  u32 uCloseTicks;
  f32 fMinBrake;
  f32 fInnerClosingMph;
  f32 fOuterClosingMph;
  f32 fLongCloseMph;
  f32 fLateralTolerance;
};
extern DraftPerVehicleTypeParametersT _VeDraPar[15];
extern const DraftBrakeParams_t _CarPhys_DraftParams[2];
extern s32 _Draft_iIntermittency;
extern u8 _Draft_bVehicleDraftParametersInitialized;
void _VehicleDraftParameters_Init();
void DraftUpdate();
s32 _DraftCopyFastCars(Vec4_t* frames, CarPhysics_t* physCopy, DraftScratch_t* entries, s32 count);
s32 _DraftDuplicateCars(DraftScratch_t* base, s32 reserved, s32 count);
f32 _DraftPull(DraftScratch_t* entries, s32 j, s32 k, f32* sideBySide);
f32 _DraftPush(DraftScratch_t* entries, s32 j, s32 k, f32* sideBySide);
void _DraftSideBySideCheck(f32 lon, f32 lat, f32* sideBySide);
f32 _DraftCurve(f32 x);
void _CarPhysUpdatePlayerDraftBrake(Car_t* car, s32 ticks);
