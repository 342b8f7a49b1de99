// Car setups and car configuration: setups between the database and the
// car's info record, and the per-model and per-player look-ups.
//
// [SECTION] Statements
// [SECTION] Setups
// [SECTION] Car configuration
#include <cstdio>

#include "Source/Common/q7db/q7db_sql.h"
#include "game/world/track.h"
#include "game/world/car.h"

// ---- [SECTION] Statements ------------------------------------------------------------------------
namespace {
// select 'IOPS' into :i32 and 'TARG' into :i32 and 'PSSC' into :u8 and 'SRSC' into :u8 and 'PDSC' into :i32 and 'DRSC' into :i32 and 'FFSC' into :u8 and 'BFSC' into :i32 and 'BRSC' into :i32 and 'RPIT' into :u8 and 'GDEW' into :i8 from 'TSCD' where 'DHPT' = :i32
constexpr char kSqlDefaultSetup[] =
    "\x91 'IOPS' \x97 \x82 \xB8 'TARG' \x97 \x82 \xB8 'PSSC' \x97 \x83 \xB8 'SRSC' \x97 \x83 \xB8 'PDSC' \x97 \x82 \xB8 'DRSC' \x97 \x82 \xB8 'FFSC' \x97 \x83 \xB8 'BFSC' \x97 \x82 \xB8 'BRSC' \x97 \x82 \xB8 'RPIT' \x97 \x83 \xB8 'GDEW' \x97 \x80 \x96 'TSCD' \x94 'DHPT' = \x82";
// select 'IOPS' into :i32 and 'TARG' into :i32 and 'PSSC' into :u8 and 'SRSC' into :u8 and 'FFSC' into :u8 and 'RPIT' into :u8 and 'GDEW' into :i8 and '1GCC' into :f32 and '2GCC' into :f32 and '3GCC' into :f32 and '4GCC' into :f32 and 'RGCC' into :f32 from 'TSCC' where 'SRES' = :i32 and 'DHPT' = :i32 and 'DILP' = :i32
constexpr char kSqlPlayerSetup[] =
    "\x91 'IOPS' \x97 \x82 \xB8 'TARG' \x97 \x82 \xB8 'PSSC' \x97 \x83 \xB8 'SRSC' \x97 \x83 \xB8 'FFSC' \x97 \x83 \xB8 'RPIT' \x97 \x83 \xB8 'GDEW' \x97 \x80 \xB8 '1GCC' \x97 \x86 \xB8 '2GCC' \x97 \x86 \xB8 '3GCC' \x97 \x86 \xB8 '4GCC' \x97 \x86 \xB8 'RGCC' \x97 \x86 \x96 'TSCC' \x94 'SRES' = \x82 \xB8 'DHPT' = \x82 \xB8 'DILP' = \x82";
// select 'BFSC' into :i32 and 'BRSC' into :i32 and 'PDSC' into :i32 and 'DRSC' into :i32 from 'TSCD' where 'SRES' = :i32 and 'DHPT' = :i32
constexpr char kSqlSeriesSetup[] =
    "\x91 'BFSC' \x97 \x82 \xB8 'BRSC' \x97 \x82 \xB8 'PDSC' \x97 \x82 \xB8 'DRSC' \x97 \x82 \x96 'TSCD' \x94 'SRES' = \x82 \xB8 'DHPT' = \x82";
// select '1GCC' into :f32 and '2GCC' into :f32 and '3GCC' into :f32 and '4GCC' into :f32 and 'RGCC' into :f32 from 'TSCC' where 'SRES' = :i32 and 'DHPT' = :i32 and 'DILP' = :i32
constexpr char kSqlCustomRatios[] =
    "\x91 '1GCC' \x97 \x86 \xB8 '2GCC' \x97 \x86 \xB8 '3GCC' \x97 \x86 \xB8 '4GCC' \x97 \x86 \xB8 'RGCC' \x97 \x86 \x96 'TSCC' \x94 'SRES' = \x82 \xB8 'DHPT' = \x82 \xB8 'DILP' = \x82";
// select 'RGIF' into :f32 and 'RGES' into :f32 and 'RGHT' into :f32 and 'RGOF' into :f32 and 'EGER' into :f32 from 'REGP' where 'TSRP' = :i32
constexpr char kSqlGearRatios[] =
    "\x91 'RGIF' \x97 \x86 \xB8 'RGES' \x97 \x86 \xB8 'RGHT' \x97 \x86 \xB8 'RGOF' \x97 \x86 \xB8 'EGER' \x97 \x86 \x96 'REGP' \x94 'TSRP' = \x82";
// update 'TSCC' set 'IOPS' = :i32 and 'TARG' = :i32 and 'PSSC' = :i32 and 'SRSC' = :i32 and 'FFSC' = :i32 and 'RPIT' = :i32 and 'GDEW' = :i32 and '1GCC' = :f32 and '2GCC' = :f32 and '3GCC' = :f32 and '4GCC' = :f32 and 'RGCC' = :f32 where 'SRES' = :i32 and 'DHPT' = :i32 and 'DILP' = :i32
constexpr char kSqlStoreCustom[] =
    "\x9C 'TSCC' \x9E 'IOPS' = \x82 \xB8 'TARG' = \x82 \xB8 'PSSC' = \x82 \xB8 'SRSC' = \x82 \xB8 'FFSC' = \x82 \xB8 'RPIT' = \x82 \xB8 'GDEW' = \x82 \xB8 '1GCC' = \x86 \xB8 '2GCC' = \x86 \xB8 '3GCC' = \x86 \xB8 '4GCC' = \x86 \xB8 'RGCC' = \x86 \x94 'SRES' = \x82 \xB8 'DHPT' = \x82 \xB8 'DILP' = \x82";
// update 'TSCC' set 'IOPS' = :i32 and 'TARG' = :i32 and 'PSSC' = :i32 and 'SRSC' = :i32 and 'FFSC' = :i32 and 'RPIT' = :i32 and 'GDEW' = :i32 where 'SRES' = :i32 and 'DHPT' = :i32 and 'DILP' = :i32
constexpr char kSqlStoreSet[] =
    "\x9C 'TSCC' \x9E 'IOPS' = \x82 \xB8 'TARG' = \x82 \xB8 'PSSC' = \x82 \xB8 'SRSC' = \x82 \xB8 'FFSC' = \x82 \xB8 'RPIT' = \x82 \xB8 'GDEW' = \x82 \x94 'SRES' = \x82 \xB8 'DHPT' = \x82 \xB8 'DILP' = \x82";
// select 'NART' into :u8 from 'SAEC' where 'DILP' = :i32
constexpr char kSqlGetTransmission[] = "\x91 'NART' \x97 \x83 \x96 'SAEC' \x94 'DILP' = \x82";
// update 'SAEC' set 'NART' = :i32 where 'DILP' = :i32
constexpr char kSqlSetTransmission[] = "\x9C 'SAEC' \x9E 'NART' = \x82 \x94 'DILP' = \x82";

void LogMissing(const char* what, s32 series, s32 track, s32 player) {
  std::fprintf(stderr, "veltra: no %s setup row (series %d, track %d, player %d); its values stay 0\n", what, series,
               track, player);
}
}  // namespace

// ---- [SECTION] Setups -----------------------------------------------------------------------------------
void CarGetSetupFromDB(DefaultCarSetupT* setup, s8 series, u8 track, u8 source, s32 vehicleType, s32 player) {
  *setup = DefaultCarSetupT{};
  s32 rearAero = 0, gearSet = 0, frontDamper = 0, rearDamper = 0, frontRoll = 0, rearRoll = 0;
  u8 frontSpring = 0, rearSpring = 0, frontAero = 0, pressure = 0;
  s8 wedge = 0;
  bool found;
  if (source != 0) {
    found = QDbCompilePerformOp(nullptr, kSqlDefaultSetup, &rearAero, &gearSet, &frontSpring, &rearSpring, &frontDamper,
                                &rearDamper, &frontAero, &frontRoll, &rearRoll, &pressure, &wedge,
                                s32(track)) == QDB_ERROR_NONE;
    if (!found) LogMissing("default", series, track, player);
    setup->iTransmission = CarConfig::GetTransmission(CarConfig::SOURCE_DEFAULT, player);
  } else {
    f32 ratios[5] = {};
    found = QDbCompilePerformOp(nullptr, kSqlPlayerSetup, &rearAero, &gearSet, &frontSpring, &rearSpring, &frontAero,
                                &pressure, &wedge, &ratios[0], &ratios[1], &ratios[2], &ratios[3], &ratios[4],
                                s32(series), s32(track), player) == QDB_ERROR_NONE;
    if (found) {
      for (int i = 0; i < 5; ++i) setup->afGearRatios[i] = ratios[i];
    } else {
      // Start-up fills the custom set-ups of players 0 and 1 only: a third or
      // fourth local player races on the track's default set-up, not on zeros.
      s32 unusedDamper = 0, unusedRoll = 0;
      found = QDbCompilePerformOp(nullptr, kSqlDefaultSetup, &rearAero, &gearSet, &frontSpring, &rearSpring,
                                  &unusedDamper, &unusedDamper, &frontAero, &unusedRoll, &unusedRoll, &pressure, &wedge,
                                  s32(track)) == QDB_ERROR_NONE;
      std::fprintf(stderr, "veltra: no custom setup row (series %d, track %d, player %d); %s\n", series, track, player,
                   found ? "the track's default set-up stands in" : "its values stay 0");
    }
    setup->iTransmission = CarConfig::GetTransmission(CarConfig::SOURCE_PLAYER, player);
    if (QDbCompilePerformOp(nullptr, kSqlSeriesSetup, &frontRoll, &rearRoll, &frontDamper, &rearDamper, s32(series),
                            s32(track)) != QDB_ERROR_NONE)
      LogMissing("series", series, track, player);
  }
  setup->iFrontAntiRoll = frontRoll;
  setup->iRearAntiRoll = rearRoll;
  setup->iFrontDamperPct = frontDamper;
  setup->iRearDamperPct = rearDamper;
  if (found) {
    setup->iRearAero = rearAero;
    setup->fFrontAero = (f32(frontAero) + 600.0f) * 0.1f;
    setup->iFrontSpringPct = frontSpring;
    setup->iRearSpringPct = rearSpring;
    setup->fWedgeTurns = f32(wedge) * 0.1f;
    setup->fTirePressure = f32(pressure);
    setup->iGearSet = gearSet;
  }
  if (s8(setup->iGearSet) != -1) _CarCreationQueryDbForGearRatios(setup, setup->iGearSet, vehicleType);
  setup->fFuelCellSize = TrackGetFuelCellSize();
}

void CarSetSetupIntoDB(const DefaultCarSetupT* setup, s8 series, u8 track, s32 player) {
  // Stored as bytes: pressure in psi, front aero in tenths above 60, wedge in tenths of a turn.
  const s32 pressure = u8(s32(setup->fTirePressure));
  const s32 frontAero = u8(s32(setup->fFrontAero * 10.0f - 600.0f));
  const s32 wedge = s8(s32(setup->fWedgeTurns * 10.0f));
  const s32 frontSpring = u8(setup->iFrontSpringPct);
  const s32 rearSpring = u8(setup->iRearSpringPct);
  if (u8(setup->iGearSet) == 255) {
    const f32* r = setup->afGearRatios;
    QDbCompilePerformOp(nullptr, kSqlStoreCustom, setup->iRearAero, setup->iGearSet, frontSpring, rearSpring, frontAero,
                        pressure, wedge, f64(r[0]), f64(r[1]), f64(r[2]), f64(r[3]), f64(r[4]), s32(series),
                        s32(track), player);
  } else {
    QDbCompilePerformOp(nullptr, kSqlStoreSet, setup->iRearAero, setup->iGearSet, frontSpring, rearSpring, frontAero,
                        pressure, wedge, s32(series), s32(track), player);
  }
  CarConfig::SetTransmission(u8(setup->iTransmission), player);
}

void CarGetSetupGearRatios(DefaultCarSetupT* setup, s8 series, u8 track, s8 gearSet, s32 vehicleType, s32 player) {
  setup->iGearSet = gearSet;
  if (gearSet != -1) {
    _CarCreationQueryDbForGearRatios(setup, gearSet, vehicleType);
    return;
  }
  f32 r[5];
  for (int i = 0; i < 5; ++i) r[i] = setup->afGearRatios[i];
  if (QDbCompilePerformOp(nullptr, kSqlCustomRatios, &r[0], &r[1], &r[2], &r[3], &r[4], s32(series), s32(track),
                          player) == QDB_ERROR_NONE)
    for (int i = 0; i < 5; ++i) setup->afGearRatios[i] = r[i];
}

void _CarCreationQueryDbForGearRatios(DefaultCarSetupT* setup, s32 gearSet, s32 /*vehicleType*/) {
  f32 r[5];
  for (int i = 0; i < 5; ++i) r[i] = setup->afGearRatios[i];
  if (QDbCompilePerformOp(nullptr, kSqlGearRatios, &r[0], &r[1], &r[2], &r[3], &r[4], gearSet) == QDB_ERROR_NONE)
    for (int i = 0; i < 5; ++i) setup->afGearRatios[i] = r[i];
}

// ---- [SECTION] Car configuration -------------------------------------------------------------------------
namespace CarConfig {
namespace {
// Tire 0 and tire 2 of a model; tires 1 and 3 mirror them in x.
struct AxlesT {
  TirePos_t front, rear;
};
constexpr AxlesT kAxles[CAR_NUM_MODELS] = {
    {{1.593f, 1.193f, 5.368f}, {1.656f, 1.193f, -3.877f}},  // 0
    {{1.593f, 1.193f, 5.368f}, {1.726f, 1.193f, -3.877f}},  // 1
    {{1.593f, 1.193f, 5.368f}, {1.814f, 1.193f, -3.877f}},  // 2
    {{1.491f, 1.251f, 5.329f}, {1.491f, 1.251f, -3.909f}},  // 3
    {{1.593f, 1.193f, 5.368f}, {1.656f, 1.193f, -3.877f}},  // 4
    {{1.593f, 1.193f, 5.368f}, {1.656f, 1.193f, -3.877f}},  // 5
    {{1.593f, 1.193f, 5.368f}, {1.656f, 1.193f, -3.877f}},  // 6
    {{1.593f, 1.193f, 5.368f}, {1.656f, 1.193f, -3.877f}},  // 7
    {{1.879f, 1.138f, 5.249f}, {1.879f, 1.138f, -4.085f}},  // 8
    {{1.988f, 1.096f, 3.942f}, {1.988f, 1.188f, -4.909f}},  // 9
    {{1.814f, 1.133f, 4.333f}, {1.897f, 1.133f, -3.901f}},  // 10
    {{1.559f, 1.067f, 4.640f}, {1.559f, 1.067f, -4.325f}},  // 11
    {{1.733f, 1.096f, 4.385f}, {1.733f, 1.096f, -4.553f}},  // 12
    {{2.131f, 1.283f, 5.332f}, {2.131f, 1.283f, -4.667f}},  // 13
    {{2.167f, 1.083f, 4.750f}, {2.250f, 1.083f, -4.167f}},  // 14
    {{1.918f, 1.085f, 4.536f}, {1.918f, 1.085f, -4.623f}},  // 15
    {{2.213f, 1.364f, 5.604f}, {2.300f, 1.364f, -4.872f}},  // 16
};
constexpr TirePos_t Mirror(TirePos_t p) { return {-p.x, p.y, p.z}; }
#define VELTRA_TIRES(m) {kAxles[m].front, Mirror(kAxles[m].front), kAxles[m].rear, Mirror(kAxles[m].rear)}
}  // namespace

const TirePos_t m_aTirePositions[CAR_NUM_MODELS][4] = {
    VELTRA_TIRES(0),  VELTRA_TIRES(1),  VELTRA_TIRES(2),  VELTRA_TIRES(3),  VELTRA_TIRES(4),  VELTRA_TIRES(5),
    VELTRA_TIRES(6),  VELTRA_TIRES(7),  VELTRA_TIRES(8),  VELTRA_TIRES(9),  VELTRA_TIRES(10), VELTRA_TIRES(11),
    VELTRA_TIRES(12), VELTRA_TIRES(13), VELTRA_TIRES(14), VELTRA_TIRES(15), VELTRA_TIRES(16),
};
#undef VELTRA_TIRES

u8 GetTransmission(u8 source, s32 player) {
  if (source != SOURCE_PLAYER) return 0;
  u8 transmission = 0;
  QDbCompilePerformOp(nullptr, kSqlGetTransmission, &transmission, player);
  return transmission;
}

bool SetTransmission(u8 transmission, s32 player) {
  return QDbCompilePerformOp(nullptr, kSqlSetTransmission, s32(transmission), player) == QDB_ERROR_NONE;
}

s32 GetShapeIndex(s32 carModel) { return carModel >= 1 && carModel <= 3 ? carModel : 0; }

const TirePos_t* GetTirePositions(s32 carModel) {
  if (carModel < 0 || carModel >= CAR_NUM_MODELS) {
    std::fprintf(stderr, "veltra: car model %d has no tire positions; using model 0's\n", carModel);
    carModel = 0;
  }
  return m_aTirePositions[carModel];
}

f32 GetSkidMarkWidth(s32 carModel) { return carModel == 8 ? 1.0f : 0.5f; }
}  // namespace CarConfig
