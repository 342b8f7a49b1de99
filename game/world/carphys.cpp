// Car physics records and their set-up.
//
// [SECTION] Module state and statements
// [SECTION] Module start and small services
// [SECTION] Per-car start
// [SECTION] Setup, gears and shift points
#include "game/world/carphys.h"

#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gamemanager.h"
#include "game/race/racestate.h"
#include "game/world/track.h"
#include "game/world/car.h"
#include "game/world/cardyn.h"
#include "game/world/physobj.h"
#include "game/world/vehparams.h"

// ---- [SECTION] Module state and statements ----------------------------------------------------------
s32 _CarPhys_iIdx15Hz;
s32 _CarPhys_iIdx30Hz;
s32 _CarPhys_iTireWearIdx;
u8 _CarPhys_bWearToggle;
f32 _CarPhys_fMaxAiLongForceG;
f32 _CarPhys_fAutoBrakeTuneFactor = 2.0f;
f32 _CarPhys_fMaxAutobrakeSpeedDelta;
f32 CarPhys_fPlayerCollisionImpulseAdj = 0.9f;
f32 _CarPhys_fWheelInertia[4] = {0.05f, 0.05f, 0.15f, 0.15f};
u8 _CarPhys_IdiotLightStates[4][2];
f32 _CarPhys_fSlippingAdj;
Vec4_t _CarPhys_TirePositions[4] = {{-2.470583f, 5.328958f, 0.0f, 1.0f},
                                    {2.470583f, 5.328958f, 0.0f, 1.0f},
                                    {-2.470583f, -3.8325f, 0.0f, 1.0f},
                                    {2.470583f, -3.8325f, 0.0f, 1.0f}};
u32 CarPhys_uScPeriodTicksAiSlide = 10;
s32 eCarModelPaceProxy = -1;
f32 BD_AMOUNT_DECREASE_PER_REPAIR_F;
f32 BD_MAX_REPAIR_PENALTY_THRESH_F;

namespace {
// select 'ASWT' into :f32 from 'FSTP' where 'DHPT' = :i32
constexpr char kSqlSlipping[] = "\x91 'ASWT' \x97 \x86 \x96 'FSTP' \x94 'DHPT' = \x82";
// select 'RFTP' into :f32 from 'FSTP' where 'DHPT' = :i32 and 'LDMC' = :i32
constexpr char kSqlEngineHuman[] = "\x91 'RFTP' \x97 \x86 \x96 'FSTP' \x94 'DHPT' = \x82 \xB8 'LDMC' = \x82";
// select 'RFTA' into :f32 from 'FSTP' where 'DHPT' = :i32 and 'LDMC' = :i32
constexpr char kSqlEngineOther[] = "\x91 'RFTA' \x97 \x86 \x96 'FSTP' \x94 'DHPT' = \x82 \xB8 'LDMC' = \x82";
// select 'RGIF' into :f32 and 'RGES' into :f32 and 'RGHT' into :f32 and 'RGOF' into :f32
//   and 'RGER' into :f32 and 'EGER' into :f32 from 'REGP' where 'TSRP' = :i32
constexpr char kSqlGearSet[] =
    "\x91 'RGIF' \x97 \x86 \xB8 'RGES' \x97 \x86 \xB8 'RGHT' \x97 \x86 \xB8 'RGOF' \x97 \x86 \xB8 'RGER' \x97 \x86 "
    "\xB8 'EGER' \x97 \x86 \x96 'REGP' \x94 'TSRP' = \x82";

// Rigid-body mass and sizes by vehicle type; types 12 and any other not
// listed take the stock car's.
struct BodySizeT {
  f32 mass, length, width, height;
};
constexpr BodySizeT kStockBody = {110, 16.2f, 6.25f, 4.38f};
constexpr BodySizeT kBodyByType[16] = {
    kStockBody,       kStockBody,           {110, 17.5f, 6.37f, 4.93f}, {86, 16, 8.2f, 3.99f},
    {104, 15.5f, 6.5f, 3.65f}, {109, 12.5f, 6.4f, 4.05f}, {85, 14.8f, 5.7f, 4.7f}, {83, 14, 5.95f, 4},
    {127, 16, 6.1f, 5.05f}, {108, 15, 6, 4.53f}, {108, 15, 6.5f, 3.8f}, {108, 17.3f, 6.4f, 5.9f},
    kStockBody,       {100, 16.5f, 8.5f, 5},  {880, 32.4f, 12.5f, 8.76f}, {-1e8f, -1e8f, -1e8f, -1e8f},
};
constexpr BodySizeT kPaceBody = {100, 16.5f, 8.5f, 5};

const VehiclePhysicsParameters_t& Params(const Car_t* car) { return _VePhyPar[CarPhysVehicleType(car)]; }
bool IsPaceCar(const Car_t* car) { return car->pInfo && car->pInfo->iCarType == CAR_TYPE_PACE; }
}  // namespace

// ---- [SECTION] Module start and small services -----------------------------------------------------
void CarPhysInit() {
  _CarPhys_fMaxAutobrakeSpeedDelta = _CarPhysGetAutobrakeSpeedDelta(TrackGetTrackType());
  BD_AMOUNT_DECREASE_PER_REPAIR_F = 0.1f;
  BD_MAX_REPAIR_PENALTY_THRESH_F = 0.5f;
  CarPhysSetAIDecelForce(1.8f);
  CarPhysSetupWear();
  _CarPhys_iIdx15Hz = 0;
  _CarPhys_iIdx30Hz = 0;
  std::memset(_CarPhys_IdiotLightStates, 0, sizeof _CarPhys_IdiotLightStates);
  // Each race starts without a borrowed pace-car model, whatever ran before.
  eCarModelPaceProxy = -1;
  _VehiclePhysicsParametersFillAll();
  QDbCompilePerformOp(nullptr, kSqlSlipping, &_CarPhys_fSlippingAdj, s32(TrackGetTrackPhysicalID()));
}

void CarPhysShutdown() {}

// The worn tyre and the draft's tick phase run on across the races of a run,
// as they do from the console's power-on; a new run starts them as a new
// process does, so its races come out as a first run's.
void CarPhysResetRunCounters() {
  _CarPhys_iTireWearIdx = 0;
  _Draft_iIntermittency = 0;
}

void CarPhysSetupWear() {
  const s32 raceType = RSGetRaceType();
  _CarPhysToggleWear(raceType == 4 || raceType == 1 || GameGetPitMode() == 0 ? 0 : 1);
}
void _CarPhysToggleWear(u8 on) { _CarPhys_bWearToggle = on; }
u8 CarPhysIsWearEnabled() { return _CarPhys_bWearToggle; }
void CarPhysSetAIDecelForce(f32 g) { _CarPhys_fMaxAiLongForceG = g; }
f32 CarPhysConvertWedgeSettingToTurns(f32 value) { return value * 23.999998f; }
f32 CarPhysConvertWedgeTurnsToSetting(f32 value) { return value * 0.04166667f; }
const Vec4_t* CarPhysGetTirePos(s32 tire) { return &_CarPhys_TirePositions[tire & 3]; }

void _CarPhysUpdateTirePositions(CarTire_t* tires, const PhysObj_t* body) {
#if defined(__SSE2__)
  // A position a register, (p + f y) + s x lane by lane as below, w cleared.
  const __m128 f = _mm_loadu_ps(&body->vYAxis.vx), s = _mm_loadu_ps(&body->vXAxis.vx),
               p = _mm_loadu_ps(&body->vPosition.vx);
  const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
  __m128 at[4];
  for (int i = 0; i < 4; ++i) {
    const Vec4_t& off = _CarPhys_TirePositions[i];
    at[i] = _mm_and_ps(_mm_add_ps(_mm_add_ps(p, _mm_mul_ps(f, _mm_set1_ps(off.vy))), _mm_mul_ps(s, _mm_set1_ps(off.vx))),
                       xyz);
  }
  for (int i = 0; i < 4; ++i) _mm_storeu_ps(&tires[i].vPosition.vx, at[i]);
#else
  // Read once: a store to a tire may otherwise alias the body and the table.
  const Vec4_t f = body->vYAxis, s = body->vXAxis, p = body->vPosition;
  Vec4_t off[4];
  for (int i = 0; i < 4; ++i) off[i] = _CarPhys_TirePositions[i];
  for (int i = 0; i < 4; ++i)
    tires[i].vPosition = {p.vx + f.vx * off[i].vy + s.vx * off[i].vx, p.vy + f.vy * off[i].vy + s.vy * off[i].vx,
                          p.vz + f.vz * off[i].vy + s.vz * off[i].vx, 0.0f};
#endif
}

void _CarPhysUpdatePhysicsData(CarPhysics_t* phys, const PhysObj_t* body) {
  const Vec4_t& v = body->vVelocity;
  const Vec4_t& f = body->vYAxis;
  phys->fSpeed = (v.vx * f.vx + v.vy * f.vy + v.vz * f.vz) * 60.0f;
  const Vec3_t v3{v.vx, v.vy, v.vz};
  phys->fSpeedMag = Vec3Magnitude(&v3);
}

void _CarModifyMomentumReset(Car_t* car) { car->pModMom->uRemainingTicks = 0; }

s32 CarPhysVehicleType(const Car_t* car) {
  const u8 t = car->pPhysics->uVehicleType;
  return t < VEHICLE_NUM_SETS ? s32(t) : s32(VEHICLE_TYPE_STOCK);
}

// ---- [SECTION] Per-car start -------------------------------------------------------------------------
void InitCarPhysics(Car_t* car) {
  CarPhysics_t& p = *car->pPhysics;
  std::memset(&p, 0, sizeof p);
  p.fDiffSplit = 0.5f;
  p.fAeroBalance = 0.5f;
  p.fDraftPushShare = 0.5f;
  p.uDraftLeader = 255;
  p.cGear = 1;
  p.uLastShiftUp = 1;
  p.fSteerAssistGrip = 1.0f;
  p.uStopTimer = 180;
  const s32 series = GameGetActiveSeries();
  const s32 model = s32(car->pSetup->uCarModel);
  s32 type = _CarPhysVehicleTypeFromCarModel(model, series);
  if (type < 0 || type >= VEHICLE_NUM_SETS) {
    // Models without a parameter set (-1, 17 and unknown ones) drive as stock cars.
    const s32 fallback = _CarPhysVehicleTypeFromCarModel(0, series);
    std::fprintf(stderr, "veltra: car %d: car model %d has no vehicle parameter set; using set %d\n",
                 car->iCarIndex, model, fallback);
    type = fallback;
  }
  p.uVehicleType = u8(type);
  _CarPhysInitCarSetup(car);
  std::memset(car->pPlayerInfo->aFlags, 0, sizeof car->pPlayerInfo->aFlags);

  PhysObj_t* body = car->pPhysObj;
  BodySizeT size = kBodyByType[type];
  if (IsPaceCar(car)) {
    body->uType = PHYSOBJ_TYPE_PACECAR;
    size = kPaceBody;
  }
  InitPhysicsObject_Generic(body, size.mass, size.length, size.width, size.height);
  InitBoundingBox_Generic(body, size.length, size.width, size.height);

  // Difficulty 0..2 softens human cars' knocks; a value below 0 counts as 0,
  // above 2 the adjustment stays as it was.
  const s32 difficulty = GameGetDifficultySetting();
  static constexpr f32 kImpulseAdj[3] = {0.6f, 0.7f, 0.8f};
  if (difficulty < 0) CarPhys_fPlayerCollisionImpulseAdj = kImpulseAdj[0];
  else if (difficulty <= 2) CarPhys_fPlayerCollisionImpulseAdj = kImpulseAdj[difficulty];
  if (car->cPlayerIndex >= 0 && car->cPlayerIndex <= 3) {
    f32 f = f32(body->uImpulseFactor) * CarPhys_fPlayerCollisionImpulseAdj + 0.5f;
    if (f < 0.0f) f = 0.0f;
    if (f > 255.0f) f = 255.0f;
    body->uImpulseFactor = u8(f);
  }
  _CarTireInit(car->pTires, _VePhyPar[type].fStaticLoad);
  _CarModifyMomentumReset(car);
  _CarPhysReSetupVars(car);
}

void _CarTireInit(CarTire_t* tires, const f32* staticLoad) {
  for (int i = 0; i < 4; ++i) {
    CarTire_t& t = tires[i];
    std::memset(&t, 0, sizeof t);
    t.fLoad = staticLoad[i];
    t.fCondition = 1.0f;
    t.iRenderYaw = (i & 1) ? 0x800000 : 0;
  }
}

void CarReSetupCar(s8 player) {
  if (player < 0 || player > 3) return;
  Car_t* car = gPlayerCars[player];
  if (!car || !car->pSetup) return;
  CarInitInfo(car);
  DefaultCarSetupT ds;
  CarGetDefaultCarSetup(car, &ds);
  _CarPhysApplySetup(car->pSetup, &ds, CarPhysVehicleType(car));
  _CarPhysSetShiftPoints(car, car->pSetup);
  _CarPhysReSetupVars(car);
}

// ---- [SECTION] Setup, gears and shift points ---------------------------------------------------------
void _CarPhysQueryDbForGearRatios(CarSetup_t* setup, s32 gearSet, s32 /*vehicleType*/) {
  CarSetup_t row = *setup;
  if (QDbCompilePerformOp(nullptr, kSqlGearSet, &row.afGearRatios[0], &row.afGearRatios[1], &row.afGearRatios[2],
                          &row.afGearRatios[3], &row.fReverseRatio, &row.fFinalDrive, gearSet) == QDB_ERROR_NONE)
    *setup = row;
}

void _CarPhysInitCarSetup(Car_t* car) {
  CarSetup_t* s = car->pSetup;
  const s32 type = CarPhysVehicleType(car);
  const VehiclePhysicsParameters_t& v = _VePhyPar[type];
  // The pace car keeps the setup and shift points car creation gave it.
  if (IsPaceCar(car)) return;
  if (car->cPlayerIndex == CAR_PLAYER_AI || car->cPlayerIndex == CAR_PLAYER_NONE) {
    s->fWedge = 0.0f;
    car->pInfo->setup.fTirePressure = 20.0f;
    for (int i = 0; i < 4; ++i) {
      s->afDampers[i] = (v.fDamperMin + v.fDamperMax) / 2.0f;
      s->afSprings[i] = v.fTireSpringBase;
    }
    s->fFrontAntiRoll = v.fAntiRollScale * 0.7f;
    s->fRearAntiRoll = v.fAntiRollScale * 0.2f;
    _CarPhysQueryDbForGearRatios(s, car->pInfo->setup.iGearSet, type);
  } else {
    DefaultCarSetupT ds;
    CarGetDefaultCarSetup(car, &ds);
    _CarPhysApplySetup(s, &ds, type);
  }
  _CarPhysSetShiftPoints(car, s);
}

void _CarPhysApplySetup(CarSetup_t* s, const DefaultCarSetupT* ds, s32 vehicleType) {
  if (vehicleType < 0 || vehicleType >= VEHICLE_NUM_SETS) vehicleType = VEHICLE_TYPE_STOCK;
  const VehiclePhysicsParameters_t& v = _VePhyPar[vehicleType];
  const f32 range = v.fDamperMax - v.fDamperMin;
  const f32 front = v.fDamperMin + f32(ds->iFrontDamperPct) * range * 0.01f;
  const f32 rear = v.fDamperMin + f32(ds->iRearDamperPct) * range * 0.01f;
  s->afDampers[0] = s->afDampers[1] = front;
  s->afDampers[2] = s->afDampers[3] = rear;
  const f32 psi = (ds->fTirePressure - v.fRefTirePressure) * v.fTireSpringPerPsi;
  const f32 fs = v.fTireSpringBase + f32(ds->iFrontSpringPct - 50) * v.fTireSpringBase * 0.01f + psi;
  const f32 rs = v.fTireSpringBase + f32(ds->iRearSpringPct - 50) * v.fTireSpringBase * 0.01f + psi;
  s->afSprings[0] = s->afSprings[1] = fs;
  s->afSprings[2] = s->afSprings[3] = rs;
  s->fFrontAntiRoll = v.fAntiRollScale * 0.1f * f32(ds->iFrontAntiRoll);
  s->fRearAntiRoll = v.fAntiRollScale * 0.1f * f32(ds->iRearAntiRoll);
  s->fWedge = CarPhysConvertWedgeTurnsToSetting(ds->fWedgeTurns);
  if (s8(ds->iGearSet) == -1) {
    // Gear set 1 supplies the reverse ratio the custom gears lack.
    _CarPhysQueryDbForGearRatios(s, 1, vehicleType);
    for (int g = 0; g < 4; ++g) s->afGearRatios[g] = ds->afGearRatios[g];
    s->fFinalDrive = ds->afGearRatios[4];
  } else {
    _CarPhysQueryDbForGearRatios(s, ds->iGearSet, vehicleType);
  }
}

namespace {
// mph at an engine speed in a gear, clamped to a byte; a zero ratio (a
// setup without rows) gives the top of the range instead of a division by 0.
u8 ShiftSpeed(f32 rpm, f32 ratio, f32 finalDrive) {
  if (!(ratio > 0.0f) || !(finalDrive > 0.0f)) return 255;
  const f32 mph = rpm / ratio / finalDrive * 0.08330219f;
  if (!(mph < 255.0f)) return 255;
  if (mph < 0.0f) return 0;
  return u8(mph);
}
}  // namespace

void _CarPhysSetShiftPoints(Car_t* /*car*/, CarSetup_t* s) {
  const bool high = TrackGetConfiguration() == 3;
  const f32 up = high ? 8000.0f : 7750.0f;
  const f32 down = high ? 5400.0f : 3700.0f;
  for (int g = 0; g < 4; ++g) {
    s->auUpshift[g] = ShiftSpeed(up, s->afGearRatios[g], s->fFinalDrive);
    s->auDownshift[g] = ShiftSpeed(down, s->afGearRatios[g], s->fFinalDrive);
  }
}

void _CarPhysReSetupVars(Car_t* car) {
  const VehiclePhysicsParameters_t& v = Params(car);
  const bool human = CarIsHuman(car);
  SetCenterOfMassOffset_Generic(car->pPhysObj, v.fComOffsetX, v.fComOffsetY,
                                human ? v.fComHeightPlayer : v.fComHeightAI);
  CarSetup_t* s = car->pSetup;
  const s32 trackType = TrackGetTrackType();
  s->fBodyAero = trackType == 0 ? 425.0f : trackType == 2 ? 305.0f : 405.0f;
  s->fDragMult = 1.2f;

  const s32 series = GameGetActiveSeries();
  s32 model = series == 0 ? 0 : series == 1 ? 18 : s32(s->uCarModel);
  if (s32(s->uCarModel) == 3) model = eCarModelPaceProxy;
  else eCarModelPaceProxy = model;
  f32 factor = 1.0f;
  if (QDbCompilePerformOp(nullptr, human ? kSqlEngineHuman : kSqlEngineOther, &factor,
                          s32(TrackGetTrackPhysicalID()), model) != QDB_ERROR_NONE)
    factor = 1.0f;
  s->fEngineFactor = factor;

  const DefaultCarSetupT& ds = car->pInfo->setup;
  s->fFrontAero = v.fFrontAeroScale * (ds.fFrontAero - v.fFrontAeroRef);
  s->fRearAero = v.fRearAeroScale * f32(ds.iRearAero);
  s->fRollResist = v.fRollResistBase + (ds.fTirePressure - v.fRefTirePressure) * v.fRollResistPerPsi;
  _CarPhysAssignFrictionCoefficient(car);
}

void _CarPhysAssignFrictionCoefficient(Car_t* car) {
  const VehiclePhysicsParameters_t& v = Params(car);
  f32 f = v.fFriction;
  if (CarIsHuman(car)) f *= v.fPlayerFrictionScale;
  f += (car->pInfo->setup.fTirePressure - v.fRefTirePressure) * v.fFrictionPerPsi;
  car->pSetup->fFriction = f;
}
