// Car physics records: the physics summary, the working setup, the tires and
// the pending momentum change of each car, and their set-up at race start.
#pragma once
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct Car_t;
struct DefaultCarSetupT;

struct CarPhysics_t {
  f32 fSpeed;            // ft/s forward
  f32 fSpeedMag;         // ft per tick
  f32 fRpm;
  f32 fDiffSplit;
  f32 afAeroForce[3];
  f32 fAeroBalance;
  f32 fDraftPushShare;
  f32 fDraftStrength;
  u16 uOverRev;
  u8 uDraftLeader;       // 255 none
  s8 cGear;              // 0 neutral, 1..4, 5 reverse
  u8 uTractionLoss;
  s8 cPendingGear;
  u8 uTilted;
  u8 uSpeedCompensated;
  f32 fSteering;
  f32 fThrottle;
  f32 fBrake;
  u8 uSlideMode;
  u8 uSlideTicks;
  u8 uShiftLockout;
  u8 uLastShiftUp;
  f32 fSteerAssistGrip;
  f32 fDrivenWheelSpeed;
  u16 uDraftCloseTicks;
  s8 cShiftCountdown;
  u8 uStopTimer;
  u8 uCoastCounter;
  u8 uVehicleType;
  u8 uDraftLooseCount;
};

struct CarSetup_t {
  u32 uCarModel;
  u32 uShapeIndex;
  f32 afGearRatios[4];
  f32 fReverseRatio;
  f32 fFinalDrive;
  f32 fRollResist;
  u8 auUpshift[4];       // mph
  u8 auDownshift[4];     // mph
  f32 fFrontAero;
  f32 fRearAero;
  f32 fBodyAero;
  f32 afSprings[4];
  f32 afDampers[4];
  f32 fFrontAntiRoll;
  f32 fRearAntiRoll;
  f32 fWedge;
  f32 fFriction;
  f32 fDragMult;
  f32 fEngineFactor;
  s8 acUpgrades[8];      // percent: 0 torque, 1 grip, 2 downforce, 3 draft, 6 fuel, 7 tire wear
};

struct CarTire_t {
  Vec4_t vPosition;
  f32 fLongForce;
  f32 fLatForce;
  f32 fWheelSpeed;       // rad/s
  f32 fLoad;             // 0 not touching
  f32 fWearRate;
  f32 fCondition;        // 1.0 new
  s32 iWobble;
  u8 auSkid[3];
  u32 uSurface;
  s32 iRenderYaw;
  f32 fGroundAlt;
  f32 fSmoothedAlt;
  f32 fCompression;
  f32 fSkidIntensity;
  f32 fSkidLevel;
  f32 afEffect[3];
};

struct CarModMom_t {
  f32 fStartSpeed;       // ft per tick
  f32 fTargetSpeed;
  u32 uTotalTicks;
  u32 uRemainingTicks;
};

// Module state.
extern s32 _CarPhys_iIdx15Hz;
extern s32 _CarPhys_iIdx30Hz;
extern s32 _CarPhys_iTireWearIdx;
extern u8 _CarPhys_bWearToggle;
extern f32 _CarPhys_fMaxAiLongForceG;
extern f32 _CarPhys_fAutoBrakeTuneFactor;
extern f32 _CarPhys_fMaxAutobrakeSpeedDelta;
extern f32 CarPhys_fPlayerCollisionImpulseAdj;
extern f32 _CarPhys_fWheelInertia[4];
extern u8 _CarPhys_IdiotLightStates[4][2];
extern f32 _CarPhys_fSlippingAdj;
extern Vec4_t _CarPhys_TirePositions[4];
extern u32 CarPhys_uScPeriodTicksAiSlide;
// The model whose engine factor a car of model 3 borrows; -1 until set.
extern s32 eCarModelPaceProxy;
// Body-damage repair constants.
extern f32 BD_AMOUNT_DECREASE_PER_REPAIR_F;
extern f32 BD_MAX_REPAIR_PENALTY_THRESH_F;

// Per-car start, after the body object exists.
void InitCarPhysics(Car_t* car);
// Re-applies a local player's setup after it changed.
void CarReSetupCar(s8 player);
void CarPhysSetupWear();
void _CarPhysToggleWear(u8 on);
u8 CarPhysIsWearEnabled();
void CarPhysSetAIDecelForce(f32 g);
f32 CarPhysConvertWedgeSettingToTurns(f32 value);
f32 CarPhysConvertWedgeTurnsToSetting(f32 value);
const Vec4_t* CarPhysGetTirePos(s32 tire);
void _CarPhysUpdateTirePositions(CarTire_t* tires, const struct PhysObj_t* body);
void _CarPhysUpdatePhysicsData(CarPhysics_t* phys, const struct PhysObj_t* body);
void _CarModifyMomentumReset(Car_t* car);
void _CarPhysQueryDbForGearRatios(CarSetup_t* setup, s32 gearSet, s32 vehicleType);
void _CarPhysInitCarSetup(Car_t* car);
void _CarPhysApplySetup(CarSetup_t* setup, const DefaultCarSetupT* ds, s32 vehicleType);
void _CarPhysSetShiftPoints(Car_t* car, CarSetup_t* setup);
void _CarPhysReSetupVars(Car_t* car);
void _CarPhysAssignFrictionCoefficient(Car_t* car);
void _CarTireInit(CarTire_t* tires, const f32* staticLoad);
// The vehicle type of a car, always a valid set index.
s32 CarPhysVehicleType(const Car_t* car);
// Puts a car on the ground and sets its physics data for a speed (ft/s).
void CarPhysPutOnGroundAndSetPhysData(Car_t* car, f32 speed);
