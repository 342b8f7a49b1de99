// Vehicle parameter sets.
//
// [SECTION] Tables
// [SECTION] Tweak query and torque curve
// [SECTION] Filling the sets
// [SECTION] Model map and autobrake margins
#include "game/world/vehparams.h"

#include <cstring>

#include "Source/Common/q7db/q7db_sql.h"
#include "game/world/track.h"

// Fills one set of physics constants per vehicle kind, then adjusts it for the current track from
// the database. The fill-all function calls one assign function per set; each hands its table row
// to Assign, which writes the constants, runs the tweak query and samples the torque curve. The
// query uses the track's physical id and the curve its restrictor-plate flag, so TrackInit must
// run first and the sets must be filled again after a track change. Two separate lookups map a car
// model to a vehicle type and a track type to a speed margin.
VehiclePhysicsParameters_t _VePhyPar[VEHICLE_NUM_SETS];

// ---- [SECTION] Tables ------------------------------------------------------------------------
namespace {
// Tire lateral offset and axle positions, the same for every vehicle type.
constexpr f32 kTireLateral = 2.470583f;
constexpr f32 kFrontAxle = 5.328958f;
constexpr f32 kRearAxle = -3.8325f;
// Equals 32.17 ft/s squared at 60 ticks a second: 32.17 / 3600 = 0.008936.
constexpr f32 kGravity = 0.0089361118f;  // ft per tick squared
}  // namespace

f32 _CarPhys_fLRTireLength = kTireLateral - (-kTireLateral);
f32 _CarPhys_fLRPos = (kTireLateral + -kTireLateral) * 0.5f;
f32 _CarPhys_fFBTireLength = kFrontAxle - kRearAxle;
// The midpoint between the axles is 0.748229, not 0, because the front axle lies farther from the
// origin than the rear. Assign measures the centre of mass from here.
f32 _CarPhys_fFBPos = (kFrontAxle + kRearAxle) * 0.5f;

namespace {
using Knots = f32[11];
// Eleven knots bound ten equal segments, so a 100-entry curve gets ten entries per segment.
constexpr Knots _CarPhys_fTorqueKnotsUnrestricted = {280, 280, 301.2f, 332.7f, 382.5f, 441.1f,
                                                     501.5f, 534.4f, 510.2f, 458.6f, 401.1f};
constexpr Knots _CarPhys_fTorqueKnotsRestricted = {280, 280, 294.7f, 336.8f, 364.2f, 385,
                                                   395.5f, 336.1f, 245.5f, 205.6f, 175.1f};
constexpr Knots _CarPhys_fTorqueKnotsUnrestrictedTolvarCar = {280, 280, 280, 310, 375, 450.7f,
                                                              507.3f, 518.5f, 484.8f, 412, 320};
constexpr Knots _CarPhys_fTorqueKnotsUnrestrictedStockTruck = {280, 280, 280, 325, 385, 450,
                                                               507, 518, 484, 412, 320};
constexpr Knots _CarPhys_fTorqueKnotsModified = {280, 280, 280, 280, 310, 355, 405, 440, 390, 320, 300};
constexpr Knots _CarPhys_fTorqueKnotsProdSport = {275, 275, 275, 275, 290, 350, 435, 500, 410, 325, 285};
constexpr Knots _CarPhys_fTorqueKnotsProdBrannockSpark = {275, 275, 275, 275, 290, 330,
                                                          365, 400, 370, 325, 285};
constexpr Knots _CarPhys_fTorqueKnotsProdHeavy = {275, 275, 275, 275, 290, 350, 415, 460, 390, 325, 285};

// The values that differ by vehicle kind, one row per assign function.
struct KindT {
  s32 carModel;  // the model whose tweak row the set reads
  // When set, the five grip scales get neutral values before the query, so one that a successful
  // query leaves unwritten keeps its preset instead of the 0 from the clearing.
  bool presetScales;
  f32 mass, comOffsetY, engineFriction, friction, brakeTorque, brakeGripScale, downforceCoef, dragCoef;
  f32 stabSlip, stabGrip, stabMinThrottle;
  u8 stabTicks;
  f32 comHeightPlayer, comHeightAI;
  // Both pointers must lead to eleven knots, the count Assign passes on. A kind that restrictor
  // plates do not affect names the same table twice.
  const f32* unrestricted;
  const f32* restricted;
};
// clang-format off
constexpr KindT kStock     = {0,  false, 110, 0.8f,  600, 1.25f, 750, 1,     1.3e-5f, 1.9e-5f, 0.3f,  1.4f, 0.75f, 5,  1.8001801f, 1.67f,
                              _CarPhys_fTorqueKnotsUnrestricted, _CarPhys_fTorqueKnotsRestricted};
constexpr KindT kTolvar    = {18, false, 110, 0.85f, 550, 1.3f,  950, 1,     1.3e-5f, 1.9e-5f, 0.3f,  1.4f, 0.75f, 5,  1.8001801f, 1.67f,
                              _CarPhys_fTorqueKnotsUnrestrictedTolvarCar, _CarPhys_fTorqueKnotsRestricted};
constexpr KindT kTruck     = {4,  true,  110, 0.9f,  525, 1.35f, 800, 1,     1.3e-5f, 1.9e-5f, 0.3f,  1.4f, 0.75f, 5,  1.7353599f, 1.67f,
                              _CarPhys_fTorqueKnotsUnrestrictedStockTruck, _CarPhys_fTorqueKnotsRestricted};
// From this row down both curve pointers are equal, so the restrictor-plate flag changes nothing
// for these kinds.
constexpr KindT kModified  = {8,  true,  86,  1.0f,  500, 1.5f,  800, 1,     1.3e-5f, 1.9e-5f, 0.3f,  1.4f, 0.75f, 5,  1.50024f,   1,
                              _CarPhys_fTorqueKnotsModified, _CarPhys_fTorqueKnotsModified};
constexpr KindT kTorvikGt  = {9,  true,  104, 0.85f, 500, 1.5f,  800, 0.87f, 2.2e-5f, 2.4e-5f, 0.35f, 1.2f, 1,     40, 1.7009f,    1,
                              _CarPhys_fTorqueKnotsProdSport, _CarPhys_fTorqueKnotsProdSport};
constexpr KindT kAdder     = {10, true,  109, 0.85f, 500, 1.5f,  750, 0.87f, 2.2e-5f, 2.4e-5f, 0.35f, 1.2f, 1,     40, 1.69695f,   1,
                              _CarPhys_fTorqueKnotsProdSport, _CarPhys_fTorqueKnotsProdSport};
constexpr KindT kSpark     = {11, true,  85,  0.9f,  450, 1.4f,  750, 0.87f, 2.2e-5f, 2.6e-5f, 0.35f, 1.2f, 1,     40, 1.7014f,    1,
                              _CarPhys_fTorqueKnotsProdBrannockSpark, _CarPhys_fTorqueKnotsProdBrannockSpark};
constexpr KindT kSabre     = {12, true,  83,  0.85f, 500, 1.5f,  750, 0.87f, 2.2e-5f, 2.4e-5f, 0.35f, 1.2f, 1,     40, 1.7f,       1,
                              _CarPhys_fTorqueKnotsProdSport, _CarPhys_fTorqueKnotsProdSport};
constexpr KindT kHauler    = {13, true,  127, 0.9f,  500, 1.45f, 750, 0.87f, 2.2e-5f, 2.5e-5f, 0.35f, 1.2f, 1,     40, 1.70185f,   1,
                              _CarPhys_fTorqueKnotsProdHeavy, _CarPhys_fTorqueKnotsProdHeavy};
constexpr KindT kRapier    = {14, true,  108, 0.9f,  500, 1.45f, 750, 0.87f, 2.2e-5f, 2.5e-5f, 0.35f, 1.2f, 1,     40, 1.69875f,   1,
                              _CarPhys_fTorqueKnotsProdHeavy, _CarPhys_fTorqueKnotsProdHeavy};
constexpr KindT kSolmara   = {15, true,  108, 0.85f, 600, 1.5f,  750, 1,     2.2e-5f, 2.4e-5f, 0.35f, 1.2f, 1,     40, 1.6986f,    1,
                              _CarPhys_fTorqueKnotsProdSport, _CarPhys_fTorqueKnotsProdSport};
constexpr KindT kRidgeback = {16, true,  108, 0.9f,  500, 1.45f, 750, 0.87f, 2.2e-5f, 2.5e-5f, 0.35f, 1.2f, 1,     40, 1.6992f,    1,
                              _CarPhys_fTorqueKnotsProdHeavy, _CarPhys_fTorqueKnotsProdHeavy};
// clang-format on

// select 'FTLP' into :f32 and 'RTLP' into :f32 and 'FTIA' into :f32 and 'RTIA' into :f32 and 'BKRB' into :f32
//   and 'SDPS' into :f32 and 'PRTS' into :f32 and 'ARWT' into :f32 and '1LCA' into :u8 and '2LCA' into :u8
//   and '3LCA' into :u8 and '4LCA' into :u8 and 'OFOD' into :f32 and 'GARD' into :f32
//   from 'FSTP' where 'DHPT' = :i32 and 'LDMC' = :i32
constexpr char kSqlTweak[] =
    "\x91 'FTLP' \x97 \x86 \xB8 'RTLP' \x97 \x86 \xB8 'FTIA' \x97 \x86 \xB8 'RTIA' \x97 \x86 \xB8 'BKRB' \x97 \x86 "
    "\xB8 'SDPS' \x97 \x86 \xB8 'PRTS' \x97 \x86 \xB8 'ARWT' \x97 \x86 \xB8 '1LCA' \x97 \x83 \xB8 '2LCA' \x97 \x83 "
    "\xB8 '3LCA' \x97 \x83 \xB8 '4LCA' \x97 \x83 \xB8 'OFOD' \x97 \x86 \xB8 'GARD' \x97 \x86 \x96 'FSTP' \x94 "
    "'DHPT' = \x82 \xB8 'LDMC' = \x82";
}  // namespace

// ---- [SECTION] Tweak query and torque curve ----------------------------------------------------
s32 _CarPhysQueryTweakSimFactors(VehiclePhysicsParameters_t* p, s32 carModel) {
  // Neutral multipliers, so a column the query leaves unwritten does not change the coefficient.
  f32 downforce = 1.0f, drag = 1.0f;
  // The query writes into a copy, so a failure partway through cannot leave the set half changed.
  VehiclePhysicsParameters_t row = *p;
  // The arguments are matched by position: fourteen outputs in the order of the select list, then
  // the two filter values. Changing the statement means changing this list, including the types,
  // as the gear columns are bytes and the others floats.
  const QDbErrorE err =
      QDbCompilePerformOp(nullptr, kSqlTweak, &row.fPlayerFrictionScale, &row.fPlayerRearGripScale,
                          &row.fAIFrontGripScale, &row.fAIRearGripScale, &row.fAIBrakeGripBonus,
                          &row.fSteerHighSpeedScale, &row.fOffLineGripScale, &row.fRearWearScale,
                          &row.uAIGearAccel[1], &row.uAIGearAccel[2], &row.uAIGearAccel[3], &row.uAIGearAccel[4],
                          &downforce, &drag, s32(TrackGetTrackPhysicalID()), carModel);
  if (err == QDB_ERROR_NONE) {
    *p = row;
    // These two scale what the set already holds, while the other columns replace it. Running the
    // query twice on one set would compound them: 1.3e-5 with a factor of 1.1 becomes 1.43e-5,
    // then 1.573e-5.
    p->fDownforceCoef *= downforce;
    p->fDragCoef *= drag;
    // The table has columns for gears 1 to 4 only, so entries 0 and 5 are fixed here.
    p->uAIGearAccel[0] = 255;
    p->uAIGearAccel[5] = 255;
    return s32(err);
  }
  // Without a usable row the set gets these defaults, and the downforce and drag coefficients stay
  // as Assign wrote them.
  p->fAIBrakeGripBonus = 0.4f;
  p->fSteerHighSpeedScale = 0.1f;
  p->fOffLineGripScale = 1.0f;
  p->fRearWearScale = 0.5f;
  p->fPlayerFrictionScale = 1.0f;
  p->fPlayerRearGripScale = 1.0f;
  p->fAIFrontGripScale = 1.0f;
  p->fAIRearGripScale = 1.0f;
  for (u8& g : p->uAIGearAccel) g = 255;
  return s32(err);
}

// Samples a curve by straight lines between evenly spaced knots. With 100 entries and 11 knots the
// step is 10, so entry 34 of the unrestricted table lies in segment 3: 332.7 + 49.8 * 4 / 10 =
// 352.62. Entry 99 stops a tenth of a segment short of the last knot.
void _SetupTorqueCurve(f32* curve, u32 entries, const f32* knots, u32 knotCount) {
  // A single knot would make the division below divide by zero, and zero knots would wrap the
  // unsigned count.
  if (knotCount < 2 || entries == 0) return;
  const u32 step = entries / (knotCount - 1);
  // Fewer entries than segments gives step 0; the curve is then left as it was.
  if (step == 0) return;
  for (u32 i = 0; i < entries; ++i) {
    u32 k = i / step;
    // When the entries do not divide evenly, the leftover ones continue the last segment's slope
    // instead of reading past the knots: with 105 entries, entry 104 would be segment 10 and is
    // held to 9.
    if (k > knotCount - 2) k = knotCount - 2;
    const f32 d = knots[k + 1] - knots[k];
    curve[i] = knots[k] + d * f32(i - k * step) / f32(step);
  }
}

// ---- [SECTION] Filling the sets --------------------------------------------------------------------
namespace {
void Assign(VehiclePhysicsParameters_t* p, const KindT& k) {
  // Fields not assigned below read 0. The clearing also drops the previous track's tweaks, so a
  // refill does not scale the coefficients twice.
  std::memset(p, 0, sizeof *p);
  p->fTireSpringBase = 1.2333336f;
  p->fTireSpringPerPsi = 0.03333334f;
  p->fAIForceHeightOffset = 0.6f;
  // Weight carried by each tire if spread evenly; for the stock car 110 * 0.0089361118 / 4 =
  // 0.24574.
  const f32 w = k.mass * kGravity / 4.0f;
  p->fStaticTireLoad = w;
  // The front/rear split follows the centre of mass between the axles.
  const f32 split = 2.0f * (k.comOffsetY - _CarPhys_fFBPos) / _CarPhys_fFBTireLength;
  // Entries 0 and 1 are the front tires, 2 and 3 the rear. For the stock car the split is 2 * (0.8
  // - 0.748229) / 9.161458 = 0.0113, giving about 0.2485 at each front tire and 0.2430 at each
  // rear. The four still add up to 4 * w.
  p->fStaticLoad[0] = w * (1.0f + split);
  p->fStaticLoad[1] = w * (1.0f + split);
  p->fStaticLoad[2] = w * (1.0f - split);
  p->fStaticLoad[3] = w * (1.0f - split);
  p->fMaxTireLoad = 15.0f * w;
  p->fFlatTireDrop = 0.2f;
  p->fDamperMin = 1.6f;
  p->fDamperMax = 5.0f;
  p->fAntiRollScale = 2.666667f;
  p->fDiffLockRate = 0.25f;
  p->fDiffSlipScale = 25.0f;
  p->fMaxDriveShare = 0.7f;
  p->fTorqueRpmLimit = 9998.0f;
  p->fMaxWheelAccel = 6.0f;
  p->fAIRpmRate = 500.0f;
  p->fAIMinTorque = 50.0f;
  p->fStrainTorqueRef = 650.0f;
  p->fEngineFriction = k.engineFriction;
  p->fFriction = k.friction;
  p->fSlipAngleSpeedRef = 0.03f;
  p->fRollResistBase = 0.14f;
  p->fRollResistPerPsi = -0.00325f;
  p->fFrictionPerPsi = -0.0075f;
  p->fSteerFullSpeedMph = 20.0f;
  p->fLateralBlendMinMph = 20.0f;
  p->fLateralBlendMaxMph = 180.0f;
  p->fSkidScale = 140.0f;
  p->fSkidSlipDeadband = 0.0155f;
  p->fAISkidMax = 16.0f;
  p->fRefTirePressure = 15.0f;
  p->fForceFilterMph = 20.0f;
  p->fGripLossPerCount = 0.099f;
  p->fCorneringStiffness = 10.0f;
  p->fLongitudinalStiffness = 4.0f;
  p->fSteerAssistMph = 35.0f;
  p->fSteerAssistRise = 0.05f;
  p->fSteerAssistFall = 0.05f;
  p->fWobbleGripScale = 0.7f;
  p->fWobbleDrag = 0.2f;
  p->fBrakeTorque = k.brakeTorque;
  p->fBrakeGripScale = k.brakeGripScale;
  // Both aero coefficients must be in place before the tweak query, which multiplies them.
  p->fDownforceCoef = k.downforceCoef;
  p->fDragCoef = k.dragCoef;
  p->fFrontAeroRef = 73.0f;
  p->fRearAeroScale = 2.5f;
  p->fFrontAeroScale = 20.0f;
  p->fTractionMinMph = 32.0f;
  // The slip angle and slip ratio limits share one table value.
  p->fStabSlipAngle = k.stabSlip;
  p->fStabSlipRatio = k.stabSlip;
  p->fStabGrip = k.stabGrip;
  p->fStabMinThrottle = k.stabMinThrottle;
  p->uStabTicks = k.stabTicks;
  p->uBackfireCoastTicks = 60;
  p->fCoastRpmDrop = 1.5f;
  p->fBackfireRpm = 5500.0f;
  p->uBackfireChance = 25;
  p->fComOffsetX = 0.0f;
  p->fComOffsetY = k.comOffsetY;
  p->fComHeightPlayer = k.comHeightPlayer;
  p->fComHeightAI = k.comHeightAI;
  p->fFrontWearInfluence = 0.8f;
  p->fRearWearInfluence = 1.1f;
  p->fMinTireCondition = 0.75f;
  // The full weight, pointing down; it matches the sum of the four static loads, so changing one
  // without the other would unbalance a car at rest.
  p->vGravityForce = {0.0f, 0.0f, -4.0f * w, 0.0f};
  if (k.presetScales) {
    p->fPlayerFrictionScale = 1.0f;
    p->fPlayerRearGripScale = 1.0f;
    p->fAIFrontGripScale = 1.0f;
    p->fAIRearGripScale = 1.0f;
    p->fAIBrakeGripBonus = 0.4f;
  }
  // The result can be ignored because a failed query has already put defaults in place. This call
  // must follow the constants above, or they would overwrite the track's values.
  _CarPhysQueryTweakSimFactors(p, k.carModel);
  std::memset(p->fTorqueCurve, 0, sizeof p->fTorqueCurve);
  // The plate flag is read now, not when the curve is used, so a later change of track needs a
  // refill.
  _SetupTorqueCurve(p->fTorqueCurve, 100, TrackHasRestrictorPlates() ? k.restricted : k.unrestricted, 11);
}
}  // namespace

void _VehiclePhysicsParameters_AssignStockCar(VehiclePhysicsParameters_t* p) { Assign(p, kStock); }
void _VehiclePhysicsParameters_AssignTolvarCar(VehiclePhysicsParameters_t* p) { Assign(p, kTolvar); }
void _VehiclePhysicsParameters_AssignStockTruck(VehiclePhysicsParameters_t* p) { Assign(p, kTruck); }
void _VehiclePhysicsParameters_AssignModified(VehiclePhysicsParameters_t* p) { Assign(p, kModified); }
void _VehiclePhysicsParameters_AssignProdTorvikGt(VehiclePhysicsParameters_t* p) { Assign(p, kTorvikGt); }
void _VehiclePhysicsParameters_AssignProdBrannockAdder(VehiclePhysicsParameters_t* p) { Assign(p, kAdder); }
void _VehiclePhysicsParameters_AssignProdBrannockSpark(VehiclePhysicsParameters_t* p) { Assign(p, kSpark); }
void _VehiclePhysicsParameters_AssignProdKestrelSabreS6(VehiclePhysicsParameters_t* p) { Assign(p, kSabre); }
void _VehiclePhysicsParameters_AssignProdBrannockHauler(VehiclePhysicsParameters_t* p) { Assign(p, kHauler); }
void _VehiclePhysicsParameters_AssignProdTorvikRapierGT(VehiclePhysicsParameters_t* p) { Assign(p, kRapier); }
void _VehiclePhysicsParameters_AssignProdSolmaraPrototype(VehiclePhysicsParameters_t* p) { Assign(p, kSolmara); }
void _VehiclePhysicsParameters_AssignProdTorvikRidgeback(VehiclePhysicsParameters_t* p) { Assign(p, kRidgeback); }

void _VehiclePhysicsParametersFillAll() {
  using AssignFn = void (*)(VehiclePhysicsParameters_t*);
  // The position in this list is the set index. The last three sets reuse the stock car's values.
  // Raising VEHICLE_NUM_SETS without adding entries would leave null pointers that the loop below
  // calls.
  static constexpr AssignFn kBySet[VEHICLE_NUM_SETS] = {
      _VehiclePhysicsParameters_AssignStockCar,          _VehiclePhysicsParameters_AssignTolvarCar,
      _VehiclePhysicsParameters_AssignStockTruck,        _VehiclePhysicsParameters_AssignModified,
      _VehiclePhysicsParameters_AssignProdTorvikGt,      _VehiclePhysicsParameters_AssignProdBrannockAdder,
      _VehiclePhysicsParameters_AssignProdBrannockSpark, _VehiclePhysicsParameters_AssignProdKestrelSabreS6,
      _VehiclePhysicsParameters_AssignProdBrannockHauler, _VehiclePhysicsParameters_AssignProdTorvikRapierGT,
      _VehiclePhysicsParameters_AssignProdSolmaraPrototype, _VehiclePhysicsParameters_AssignProdTorvikRidgeback,
      _VehiclePhysicsParameters_AssignStockCar,          _VehiclePhysicsParameters_AssignStockCar,
      _VehiclePhysicsParameters_AssignStockCar,
  };
  for (s32 i = 0; i < VEHICLE_NUM_SETS; ++i) kBySet[i](&_VePhyPar[i]);
}

// ---- [SECTION] Model map and autobrake margins ---------------------------------------------------
s32 _CarPhysVehicleTypeFromCarModel(s32 carModel, s32 series) {
  switch (carModel) {
    // The series matters for these models only: series 0 makes them stock, any other Tolvar, and
    // model 18 follows the same rule.
    case 0: case 1: case 2: case 18: return series == 0 ? VEHICLE_TYPE_STOCK : VEHICLE_TYPE_TOLVAR;
    case 3: return VEHICLE_TYPE_PACE_PROXY;
    // All four truck models share one type, and the truck set reads its tweak row under model 4.
    case 4: case 5: case 6: case 7: return VEHICLE_TYPE_TRUCK;
    case 8: return VEHICLE_TYPE_MODIFIED;
    case 9: return VEHICLE_TYPE_TORVIK_GT;
    case 10: return VEHICLE_TYPE_BRANNOCK_ADDER;
    case 11: return VEHICLE_TYPE_BRANNOCK_SPARK;
    case 12: return VEHICLE_TYPE_KESTREL_SABRE_S6;
    case 13: return VEHICLE_TYPE_BRANNOCK_HAULER;
    case 14: return VEHICLE_TYPE_TORVIK_RAPIER_GT;
    case 15: return VEHICLE_TYPE_SOLMARA_PROTOTYPE;
    case 16: return VEHICLE_TYPE_TORVIK_RIDGEBACK;
    case 17: return VEHICLE_TYPE_UNSIMULATED;
    default: return VEHICLE_TYPE_NONE;
  }
}

// The margins are -1, 0.5, 1, 5 and 9 times 1.4666667, the ft/s in one mph. Type 2, for example,
// gives 7.3333335, or 5 mph.
f32 _CarPhysGetAutobrakeSpeedDelta(s32 trackType) {
  struct DeltaT {
    s32 trackType;
    f32 margin;
  };
  static constexpr DeltaT _CarPhys_aMaxAutobrakeSpeedDeltas[] = {
      {-1, -1.4666667f}, {0, 0.73333335f}, {1, 1.4666667f}, {2, 7.3333335f}, {3, 13.2f}};
  for (const DeltaT& d : _CarPhys_aMaxAutobrakeSpeedDeltas)
    if (d.trackType == trackType) return d.margin;
  // An unlisted track type gets -1.0, which differs from the -1.4666667 listed for type -1.
  return -1.0f;
}
