// Vehicle parameter sets: the fifteen tuning sets of car physics, chosen by a
// car's vehicle type, filled once per race start for the track of that race.
#pragma once
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct VehiclePhysicsParameters_t {
  f32 fTireSpringBase;
  f32 fTireSpringPerPsi;
  f32 fAIForceHeightOffset;
  f32 fStaticTireLoad;  // mass x g / 4
  f32 fStaticLoad[4];   // tires 0..3 after the front/rear split
  f32 fMaxTireLoad;
  f32 fFlatTireDrop;
  f32 fDamperMin;
  f32 fDamperMax;
  f32 fAntiRollScale;
  f32 fDiffLockRate;
  f32 fDiffSlipScale;
  f32 fMaxDriveShare;
  f32 fTorqueRpmLimit;
  f32 fMaxWheelAccel;
  f32 fAIRpmRate;
  f32 fAIMinTorque;
  f32 fStrainTorqueRef;
  f32 fEngineFriction;
  f32 fFriction;
  f32 fPlayerFrictionScale;  // tweak row
  f32 fPlayerRearGripScale;  // tweak row
  f32 fAIFrontGripScale;     // tweak row
  f32 fAIRearGripScale;      // tweak row
  f32 fAIBrakeGripBonus;     // tweak row
  f32 fSlipAngleSpeedRef;
  f32 fRollResistBase;
  f32 fRollResistPerPsi;
  f32 fFrictionPerPsi;
  f32 fSteerFullSpeedMph;
  f32 fLateralBlendMinMph;
  f32 fLateralBlendMaxMph;
  f32 fSkidScale;
  f32 fSkidSlipDeadband;
  f32 fAISkidMax;
  f32 fRefTirePressure;
  f32 fForceFilterMph;
  f32 fGripLossPerCount;
  f32 fCorneringStiffness;
  f32 fLongitudinalStiffness;
  f32 fSteerAssistMph;
  f32 fSteerAssistRise;
  f32 fSteerAssistFall;
  f32 fWobbleGripScale;
  f32 fWobbleDrag;
  f32 fRearWearScale;  // tweak row
  f32 fBrakeTorque;
  f32 fBrakeGripScale;
  f32 fDownforceCoef;  // x tweak factor
  f32 fDragCoef;       // x tweak factor
  f32 fFrontAeroRef;
  f32 fRearAeroScale;
  f32 fFrontAeroScale;
  f32 fTractionMinMph;
  f32 fStabSlipAngle;
  f32 fStabSlipRatio;
  f32 fStabGrip;
  f32 fStabMinThrottle;
  u8 uStabTicks;
  u32 uBackfireCoastTicks;
  f32 fCoastRpmDrop;
  f32 fBackfireRpm;
  u32 uBackfireChance;
  f32 fComOffsetX;
  f32 fComOffsetY;
  f32 fComHeightPlayer;
  f32 fComHeightAI;
  f32 fFrontWearInfluence;
  f32 fRearWearInfluence;
  f32 fMinTireCondition;
  Vec4_t vGravityForce;       // (0, 0, -4w, 0)
  f32 fSteerHighSpeedScale;   // tweak row
  f32 fOffLineGripScale;      // tweak row
  u8 uAIGearAccel[6];         // tweak row for gears 1..4; 255 for 0 and 5
  f32 fTorqueCurve[100];      // torque at rpm 0, 100, ..., 9900
};

// Vehicle types; 15 is given to car model 17 and has no set.
enum VehicleTypeE : s32 {
  VEHICLE_TYPE_NONE = -1,
  VEHICLE_TYPE_STOCK = 0,
  VEHICLE_TYPE_TOLVAR = 1,
  VEHICLE_TYPE_TRUCK = 2,
  VEHICLE_TYPE_MODIFIED = 3,
  VEHICLE_TYPE_TORVIK_GT = 4,
  VEHICLE_TYPE_BRANNOCK_ADDER = 5,
  VEHICLE_TYPE_BRANNOCK_SPARK = 6,
  VEHICLE_TYPE_KESTREL_SABRE_S6 = 7,
  VEHICLE_TYPE_BRANNOCK_HAULER = 8,
  VEHICLE_TYPE_TORVIK_RAPIER_GT = 9,
  VEHICLE_TYPE_SOLMARA_PROTOTYPE = 10,
  VEHICLE_TYPE_TORVIK_RIDGEBACK = 11,
  VEHICLE_TYPE_STOCK_COPY_A = 12,
  VEHICLE_TYPE_PACE_PROXY = 13,
  VEHICLE_TYPE_STOCK_COPY_B = 14,
  VEHICLE_TYPE_UNSIMULATED = 15,
};
inline constexpr s32 VEHICLE_NUM_SETS = 15;

// Car geometry shared by every vehicle type.
extern f32 _CarPhys_fLRTireLength;  // track width
extern f32 _CarPhys_fLRPos;         // lateral centre
extern f32 _CarPhys_fFBTireLength;  // wheelbase
extern f32 _CarPhys_fFBPos;         // mid-point of the axles

extern VehiclePhysicsParameters_t _VePhyPar[VEHICLE_NUM_SETS];

// Fill one set completely: constants, tweak row, torque curve.
void _VehiclePhysicsParameters_AssignStockCar(VehiclePhysicsParameters_t* p);
void _VehiclePhysicsParameters_AssignTolvarCar(VehiclePhysicsParameters_t* p);
void _VehiclePhysicsParameters_AssignStockTruck(VehiclePhysicsParameters_t* p);
void _VehiclePhysicsParameters_AssignModified(VehiclePhysicsParameters_t* p);
void _VehiclePhysicsParameters_AssignProdTorvikGt(VehiclePhysicsParameters_t* p);
void _VehiclePhysicsParameters_AssignProdBrannockAdder(VehiclePhysicsParameters_t* p);
void _VehiclePhysicsParameters_AssignProdBrannockSpark(VehiclePhysicsParameters_t* p);
void _VehiclePhysicsParameters_AssignProdKestrelSabreS6(VehiclePhysicsParameters_t* p);
void _VehiclePhysicsParameters_AssignProdBrannockHauler(VehiclePhysicsParameters_t* p);
void _VehiclePhysicsParameters_AssignProdTorvikRapierGT(VehiclePhysicsParameters_t* p);
void _VehiclePhysicsParameters_AssignProdSolmaraPrototype(VehiclePhysicsParameters_t* p);
void _VehiclePhysicsParameters_AssignProdTorvikRidgeback(VehiclePhysicsParameters_t* p);
// Fills sets 0..14 in index order for the current track.
void _VehiclePhysicsParametersFillAll();

// Reads the track's tweak row for a car model into the set; the statement's
// result code (0 when a row was read). Without a row the defaults apply.
s32 _CarPhysQueryTweakSimFactors(VehiclePhysicsParameters_t* p, s32 carModel);
// Linear interpolation of knotCount knots into entries values.
void _SetupTorqueCurve(f32* curve, u32 entries, const f32* knots, u32 knotCount);
// Vehicle type of a car model in a series; -1 for a model without one.
s32 _CarPhysVehicleTypeFromCarModel(s32 carModel, s32 series);
// Autobrake speed margin (ft/s) of a track type; -1.0 for an unknown type.
f32 _CarPhysGetAutobrakeSpeedDelta(s32 trackType);
