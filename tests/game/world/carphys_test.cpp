// Vehicle parameter sets, car physics set-up and setups between the
// database and the car.
#include <cstring>

#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/vehparams.h"
#include "world_fixture.h"

namespace {
// Loads a small text database and checks the numbers that come out of it: parameter sets, a car's
// physics set-up, and setups written to and read back from the tables. Because the tables hold so
// few rows, a key that matches none of them tests the fallback values. The order within a test
// matters: track columns and game answers are changed first, then the parameter sets are built,
// then a car is made from them. A second suite at the end loads the sample database instead and
// checks that its rows are complete.
const char* const kSource = R"DB(
table FSTP 8
col DHPT uint 8
col LDMC int 8
col FTLP float 32
col RTLP float 32
col FTIA float 32
col RTIA float 32
col BKRB float 32
col SDPS float 32
col PRTS float 32
col ARWT float 32
col 1LCA uint 8
col 2LCA uint 8
col 3LCA uint 8
col 4LCA uint 8
col OFOD float 32
col GARD float 32
col ASWT float 32
col RFTP float 32
col RFTA float 32
row 7 0 1.1 1.2 1.3 1.4 0.45 0.2 0.9 0.6 170 160 150 140 2.0 0.5 0.01 1.05 0.95
table REGP 4
col TSRP int 8
col RGIF float 32
col RGES float 32
col RGHT float 32
col RGOF float 32
col RGER float 32
col EGER float 32
row 1 2.5 1.8 1.3 1.0 2.9 4.1
row 2 1.0 1.0 1.0 1.0 3.1 4.0
table TSCD 4
col SRES int 8
col DHPT uint 8
col IOPS int 8
col TARG int 8
col PSSC uint 8
col SRSC uint 8
col PDSC int 8
col DRSC int 8
col FFSC uint 8
col BFSC int 8
col BRSC int 8
col RPIT uint 8
col GDEW int 8
row 0 7 3 2 55 45 40 60 130 4 6 18 5
table TSCC 4
col SRES int 8
col DHPT uint 8
col DILP int 8
col IOPS int 8
col TARG int 8
col PSSC uint 8
col SRSC uint 8
col FFSC uint 8
col RPIT uint 8
col GDEW int 8
col 1GCC float 32
col 2GCC float 32
col 3GCC float 32
col 4GCC float 32
col RGCC float 32
row 0 7 0 3 2 50 50 100 16 0 2.2 1.6 1.2 0.9 4.3
table SAEC 4
col DILP int 8
col NART uint 8
row 0 1
)DB";

class CarPhysTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    LoadWithTrack(kSource, Oval(3));
    Answer("GameGetActiveSeries", 0);
  }
  // Only tests that made cars have the array. It is released before the base class takes the world
  // down.
  void TearDown() override {
    if (cars) CarFree(CAR_MAX);
    WorldTest::TearDown();
  }
  // A computer-driven car of a model, set up as car creation does.
  Car_t* MakeCar(s32 model, s8 player = CAR_PLAYER_AI, s32 carType = 0) {
    // Allocated on first use only, so a test can allocate the cars itself and fill in fields
    // beforehand, and repeated calls set up the same car 1 again.
    if (!cars) {
      EXPECT_TRUE(_CarAlloc(CAR_MAX));
    }
    Car_t* car = &cars[1];
    car->iCarIndex = 1;
    car->cPlayerIndex = player;
    car->pInfo->iCarType = carType;
    // A model of -1 turns into 0xFFFFFFFF here, and the physics set-up still has to recognise it
    // as having no set.
    car->pSetup->uCarModel = u32(model);
    // The body must exist before the physics set-up, which goes on to change it: a pace car's body
    // type and a player's impulse factor are set there.
    NewPhysObj(car->pPhysObj, PHYSOBJ_TYPE_CAR, car);
    InitCarPhysics(car);
    return car;
  }
};

TEST_F(CarPhysTest, StockSetWithoutTweakRowHasDerivedLoadsAndDefaults) {
  CarPhysInit();  // physical track 3 has no tweak rows
  const VehiclePhysicsParameters_t& s = _VePhyPar[0];
  // The mean of the front and rear loads below: (0.248520434 + 0.242965728) / 2 = 0.245743081.
  // Gravity then pulls with four times this, one share for each tire.
  EXPECT_FLOAT_EQ(s.fStaticTireLoad, 0.245743081f);
  EXPECT_FLOAT_EQ(s.fStaticLoad[0], 0.248520434f);
  EXPECT_FLOAT_EQ(s.fStaticLoad[1], 0.248520434f);
  EXPECT_FLOAT_EQ(s.fStaticLoad[2], 0.242965728f);
  EXPECT_FLOAT_EQ(s.vGravityForce.vz, -4.0f * 0.245743081f);
  EXPECT_EQ(s.fRearWearScale, 0.5f);
  EXPECT_EQ(s.fSteerHighSpeedScale, 0.1f);
  for (u8 g : s.uAIGearAccel) EXPECT_EQ(g, 255);
  EXPECT_FLOAT_EQ(s.fDownforceCoef, 1.3e-5f);
  EXPECT_EQ(s.fTorqueCurve[70], 534.4f);
  // Sets 12..14 copy set 0.
  EXPECT_EQ(std::memcmp(&_VePhyPar[13], &_VePhyPar[0], sizeof s), 0);
}

TEST_F(CarPhysTest, TweakRowAndRestrictorPlatesChangeTheSet) {
  // 7 is the key of the only tweak row, and the plate flag picks the weaker torque curve. Both are
  // read while the sets are built, so they have to be in place before that call.
  SetTrackColumn("DHPT", 7);
  SetTrackColumn("LPRT", 1);
  CarPhysInit();
  const VehiclePhysicsParameters_t& s = _VePhyPar[0];
  EXPECT_FLOAT_EQ(s.fPlayerFrictionScale, 1.1f);
  // The row's 2.0 and 0.5 multiply the built-in coefficients and do not replace them; the friction
  // scale and slipping value are taken as they stand.
  EXPECT_FLOAT_EQ(s.fDownforceCoef, 1.3e-5f * 2.0f);
  EXPECT_FLOAT_EQ(s.fDragCoef, 1.9e-5f * 0.5f);
  // The row's four values land in entries 1 to 4. Entries 0 and 5 have no column and keep the
  // default of 255.
  const u8 gears[6] = {255, 170, 160, 150, 140, 255};
  for (int g = 0; g < 6; ++g) EXPECT_EQ(s.uAIGearAccel[g], gears[g]) << g;
  EXPECT_FLOAT_EQ(s.fTorqueCurve[70], 336.1f);
  // Entry 95 lies halfway between two given torque points: (205.6 + 175.1) / 2 = 190.35. Without
  // plates entry 70 is 534.4, against 336.1 here.
  EXPECT_FLOAT_EQ(s.fTorqueCurve[95], (205.6f + 175.1f) / 2.0f);
  EXPECT_FLOAT_EQ(_CarPhys_fSlippingAdj, 0.01f);
  // The truck has no row here: its scales stay 1.0.
  EXPECT_EQ(_VePhyPar[2].fPlayerFrictionScale, 1.0f);
}

TEST_F(CarPhysTest, ModelToVehicleTypeAndAutobrakeMargins) {
  // The series can change the type: model 0 is type 0 in series 0 but type 1 in series 3. Models
  // -1 and 19 lie outside the range and give -1, while 17 does get a type, 15, though no parameter
  // set goes with it.
  struct Case {
    s32 model, series, type;
  } cases[] = {{0, 0, 0},  {1, 0, 0},  {18, 0, 0},  {2, 2, 1},  {0, 3, 1},  {3, 0, 13}, {5, 1, 2},  {8, 0, 3},
               {9, 4, 4},  {12, 4, 7}, {16, 4, 11}, {17, 0, 15}, {-1, 0, -1}, {19, 0, -1}};
  for (const Case& c : cases) EXPECT_EQ(_CarPhysVehicleTypeFromCarModel(c.model, c.series), c.type) << c.model;
  EXPECT_FLOAT_EQ(_CarPhysGetAutobrakeSpeedDelta(3), 13.2f);
  EXPECT_EQ(_CarPhysGetAutobrakeSpeedDelta(4), -1.0f);
}

TEST_F(CarPhysTest, ComputerStockCarSetup) {
  CarPhysInit();
  Car_t* car = MakeCar(0);
  const CarSetup_t& s = *car->pSetup;
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(s.afSprings[i], 1.2333336f);
    EXPECT_FLOAT_EQ(s.afDampers[i], 3.3f);
  }
  EXPECT_FLOAT_EQ(s.fFrontAntiRoll, 1.8666669f);
  EXPECT_FLOAT_EQ(s.fRearAntiRoll, 0.5333334f);
  EXPECT_FLOAT_EQ(s.fFriction, 1.2125f);
  EXPECT_FLOAT_EQ(s.fRollResist, 0.12375f);
  EXPECT_EQ(car->pPhysics->uVehicleType, 0);
  EXPECT_EQ(car->pPhysics->uStopTimer, 180);
  EXPECT_EQ(car->pTires[1].iRenderYaw, 0x800000);
  // Tire 2 starts with the rear static load of the parameter set, so the car begins at rest on its
  // springs' share of the weight.
  EXPECT_FLOAT_EQ(car->pTires[2].fLoad, 0.242965728f);
  EXPECT_EQ(Physics_Constants[PHYSOBJ_TYPE_CAR].fMass, 110.0f);
}

TEST_F(CarPhysTest, ShiftPointsGuardZeroRatiosAndClampToAByte) {
  CarPhysInit();
  Car_t* car = MakeCar(0);
  CarSetup_t* s = car->pSetup;
  SetTrackColumn("GFCT", 3);
  for (f32& r : s->afGearRatios) r = 1.0f;
  // The final drive multiplies each gear ratio, so with ratios of 1 the overall ratio is 4.
  s->fFinalDrive = 4.0f;
  _CarPhysSetShiftPoints(car, s);
  EXPECT_EQ(s->auUpshift[0], 166);  // 8000 / 4 x 0.08330219 = 166.6
  EXPECT_EQ(s->auDownshift[0], 112);
  s->afGearRatios[1] = 0.0f;      // a setup without rows
  s->afGearRatios[2] = 0.5f;      // 333 mph would wrap a byte
  // Run again on the altered ratios. A zero ratio would divide by zero, and 0.5 x 4 gives 8000 / 2
  // x 0.08330219 = 333, which would wrap to 77 in a byte; both must end at 255.
  _CarPhysSetShiftPoints(car, s);
  EXPECT_EQ(s->auUpshift[1], 255);
  EXPECT_EQ(s->auUpshift[2], 255);
}

TEST_F(CarPhysTest, PlayerSetupCustomGearsTakeReverseFromGearSetOne) {
  CarPhysInit();
  Car_t* car = MakeCar(0);
  DefaultCarSetupT ds{};
  // -1 selects the custom ratios: four forward gears, then the final drive. They hold no reverse,
  // so that comes from gear set 1's row, 2.9, and not from set 2's 3.1.
  ds.iGearSet = -1;
  ds.fTirePressure = 15.0f;
  ds.iFrontSpringPct = 50;
  // Ten points above 50 add a tenth of the base rate, so the rear spring ends at 1.2333336 x 1.1.
  ds.iRearSpringPct = 60;
  const f32 custom[5] = {2.0f, 1.5f, 1.1f, 0.8f, 4.4f};
  std::memcpy(ds.afGearRatios, custom, sizeof custom);
  _CarPhysApplySetup(car->pSetup, &ds, 0);
  EXPECT_FLOAT_EQ(car->pSetup->fReverseRatio, 2.9f);
  EXPECT_EQ(car->pSetup->afGearRatios[0], 2.0f);
  EXPECT_EQ(car->pSetup->fFinalDrive, 4.4f);
  EXPECT_FLOAT_EQ(car->pSetup->afSprings[2], 1.2333336f * 1.1f);
}

TEST_F(CarPhysTest, PaceCarKeepsCreationShiftPointsAndGetsPaceBody) {
  CarPhysInit();
  // Allocated here and not by the helper, so that the 77 can be put into the setup before the
  // physics set-up runs. Finding it afterwards shows that no shift points were worked out for a
  // pace car.
  ASSERT_TRUE(_CarAlloc(CAR_MAX));
  cars[1].pSetup->auUpshift[0] = 77;
  Car_t* car = MakeCar(0, CAR_PLAYER_AI, CAR_TYPE_PACE);
  EXPECT_EQ(car->pSetup->auUpshift[0], 77);
  EXPECT_EQ(car->pPhysObj->uType, PHYSOBJ_TYPE_PACECAR);
  // The pace body has its own entry in the shared constants, so its mass of 100 does not overwrite
  // the 110 of the race cars.
  EXPECT_EQ(Physics_Constants[PHYSOBJ_TYPE_PACECAR].fMass, 100.0f);
}

TEST_F(CarPhysTest, ModelsWithoutASetAreRefusedWithALogAndRaceAsStockCars) {
  CarPhysInit();
  for (s32 model : {17, -1}) {
    // Captured afresh for each model, so that each one has to log its own refusal.
    testing::internal::CaptureStderr();
    Car_t* car = MakeCar(model);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("no vehicle parameter set"), std::string::npos) << model;
    EXPECT_EQ(car->pPhysics->uVehicleType, 0) << model;
    EXPECT_EQ(Physics_Constants[PHYSOBJ_TYPE_CAR].fMass, 110.0f);
  }
}

TEST_F(CarPhysTest, DifficultySetsThePlayersImpulseFactor) {
  CarPhysInit();
  // Difficulties outside 0 to 2 take the nearest end: 3 acts as 2 and -1 as 0. The byte on the
  // body is ten times the adjustment, so 0.7 becomes 7.
  struct Case {
    s32 difficulty;
    f32 adj;
    u8 factor;
  } cases[] = {{0, 0.6f, 6}, {2, 0.8f, 8}, {3, 0.8f, 8}, {-1, 0.6f, 6}, {1, 0.7f, 7}};
  for (const Case& c : cases) {
    Answer("GameGetDifficultySetting", c.difficulty);
    // Player 0 and not the computer, since the factor under test is the player's.
    Car_t* car = MakeCar(0, 0);
    EXPECT_FLOAT_EQ(CarPhys_fPlayerCollisionImpulseAdj, c.adj) << c.difficulty;
    EXPECT_EQ(car->pPhysObj->uImpulseFactor, c.factor) << c.difficulty;
  }
}

TEST_F(CarPhysTest, PaceProxyModelIsResetEachRace) {
  Answer("GameGetActiveSeries", 2);
  CarPhysInit();
  MakeCar(5);
  // Making the car records its model in a global. That outlives the car, so the next
  // initialisation has to put it back to -1.
  EXPECT_EQ(eCarModelPaceProxy, 5);
  CarPhysInit();
  EXPECT_EQ(eCarModelPaceProxy, -1);
}

TEST_F(CarPhysTest, SetupConversionsRoundTripThroughTheDatabase) {
  DefaultCarSetupT s{};
  s.iTransmission = 1;
  s.fFrontAero = 72.3f;
  // Comes back as -1.2: the column holds whole tenths, and -12.5 tenths are kept as -12.
  s.fWedgeTurns = -1.25f;
  s.fTirePressure = 17.0f;
  s.iFrontSpringPct = 52;
  s.iRearSpringPct = 48;
  s.iGearSet = 2;  // a gear set: the custom ratios stay
  CarSetSetupIntoDB(&s, 0, 7, 0);
  DefaultCarSetupT back{};
  CarGetSetupFromDB(&back, 0, 7, 0, 0, 0);
  EXPECT_FLOAT_EQ(back.fFrontAero, 72.3f);
  EXPECT_FLOAT_EQ(back.fWedgeTurns, -1.2f);
  EXPECT_EQ(back.fTirePressure, 17.0f);
  EXPECT_EQ(back.iFrontSpringPct, 52);
  EXPECT_EQ(back.iFrontAntiRoll, 4);  // from the series' default row
  EXPECT_EQ(back.iTransmission, 1);
  EXPECT_EQ(back.afGearRatios[4], 4.0f);  // gear set 2's final drive
  EXPECT_EQ(back.fFuelCellSize, 22.0f);
  u8 stored = 0;
  ASSERT_EQ(QDbCompilePerformOp(nullptr, "\x91 'FFSC' \x97 \x83 \x96 'TSCC'", &stored), QDB_ERROR_NONE);
  // The byte holds tenths above 60: (72.3 - 60) x 10 = 123.
  EXPECT_EQ(stored, 123);
  f32 custom = 0.0f;
  ASSERT_EQ(QDbCompilePerformOp(nullptr, "\x91 'RGCC' \x97 \x86 \x96 'TSCC'", &custom), QDB_ERROR_NONE);
  // Still the value from the source row, since a setup that names a gear set must not touch the
  // custom columns.
  EXPECT_FLOAT_EQ(custom, 4.3f);

  // Custom ratios: stored into the custom columns.
  s.iGearSet = -1;
  const f32 mine[5] = {2.1f, 1.5f, 1.2f, 0.95f, 4.6f};
  std::memcpy(s.afGearRatios, mine, sizeof mine);
  CarSetSetupIntoDB(&s, 0, 7, 0);
  CarGetSetupFromDB(&back, 0, 7, 0, 0, 0);
  // Read as a signed byte, so that the custom mark is -1 and not 255.
  EXPECT_EQ(s8(back.iGearSet), -1);
  EXPECT_FLOAT_EQ(back.afGearRatios[4], 4.6f);
}

TEST_F(CarPhysTest, MissingSetupRowsGiveZerosAndTheFuelCellAndAreLogged) {
  SetTrackColumn("LPRT", 1);
  DefaultCarSetupT s;
  // Filled with junk first, so the zeros checked below must have been written by the call.
  std::memset(&s, 0x5A, sizeof s);
  testing::internal::CaptureStderr();
  CarGetSetupFromDB(&s, 3, 99, 1, 0, -2);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("no default setup row"), std::string::npos);
  EXPECT_EQ(s.fFrontAero, 0.0f);
  EXPECT_EQ(s.fTirePressure, 0.0f);
  EXPECT_EQ(s.iTransmission, 0);
  // The plate flag set above selects the smaller fuel cell; the round trip without it gets 22.0.
  // This field is filled in even when no row is found.
  EXPECT_EQ(s.fFuelCellSize, 13.5f);
  EXPECT_EQ(CarConfig::GetTransmission(0, 0), 0);
  EXPECT_EQ(CarConfig::GetTransmission(1, 0), 1);
}

TEST_F(CarPhysTest, CarConfigTables) {
  EXPECT_EQ(CarConfig::GetShapeIndex(2), 2);
  // An index without a shape of its own falls back to shape 0.
  EXPECT_EQ(CarConfig::GetShapeIndex(9), 0);
  EXPECT_EQ(CarConfig::GetSkidMarkWidth(8), 1.0f);
  const CarConfig::TirePos_t* t = CarConfig::GetTirePositions(9);
  EXPECT_FLOAT_EQ(t[0].x, 1.988f);
  // Left and right tires mirror each other in x.
  EXPECT_FLOAT_EQ(t[1].x, -1.988f);
  EXPECT_FLOAT_EQ(t[3].y, 1.188f);
  testing::internal::CaptureStderr();
  // Compares addresses: a model without positions gets the table's first entry itself, and the
  // fallback is logged.
  EXPECT_EQ(CarConfig::GetTirePositions(17), CarConfig::m_aTirePositions[0]);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no tire positions"), std::string::npos);
}
}  // namespace

namespace {
// Builds on the plain world fixture, so each test loads the sample database itself.
class SampleDbTest : public WorldTest {};

// The sample database carries setups for every series on every physical
// track, a tweak row for every model, and the gear sets they name.
TEST_F(SampleDbTest, CarRowsCoverEverySeriesModelAndTrack) {
  Load(dbbuild::kVeltraSource);
  // Capture spans all the look-ups, and a missing row is logged, so the empty text at the end
  // means none of them fell back.
  testing::internal::CaptureStderr();
  for (s32 track = 0; track < 3; ++track) {
    for (s8 series = 0; series < 5; ++series) {
      DefaultCarSetupT s{};
      CarGetSetupFromDB(&s, series, u8(track), 1, 0, -2);
      // A missing row would leave zero here. 60 is the lowest value a stored row can give, so this
      // tells a real row from a fallback.
      EXPECT_GE(s.fFrontAero, 60.0f) << int(series) << " " << track;
      EXPECT_GT(s.afGearRatios[4], 0.0f) << int(series) << " " << track;
    }
    // 17 is left out: it is the model that has no parameter set.
    for (s32 model : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18}) {
      f32 scale = 0.0f;
      // select 'FTLP' into :f32 from 'FSTP' where 'DHPT' = :i32 and 'LDMC' = :i32
      EXPECT_EQ(QDbCompilePerformOp(nullptr, QDbStmt("select 'FTLP' into :f32 from 'FSTP' where 'DHPT' = :i32 and 'LDMC' = :i32").c_str(), &scale, track, model), QDB_ERROR_NONE) << track << " " << model;
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Start-up copies the default set-ups for players 0 and 1 only: a third or
// fourth local player's car takes the track's default set-up (the series'
// dampers and anti-roll as every player's), never a set-up of zeros.
TEST_F(SampleDbTest, APlayerWithoutACustomSetupRacesOnTheTrackDefault) {
  Load(dbbuild::kVeltraSource);
  for (s32 track = 0; track < 3; ++track) {
    SCOPED_TRACE(track);
    DefaultCarSetupT want{}, got{};
    // The track's default is read outside the capture, so the message checked below can only come
    // from player 3's request.
    CarGetSetupFromDB(&want, 1, u8(track), 1, 0, -2);
    testing::internal::CaptureStderr();
    CarGetSetupFromDB(&got, 1, u8(track), 0, 0, 3);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("player 3); the track's default set-up stands in"),
              std::string::npos);
    EXPECT_GE(got.fFrontAero, 60.0f);
    EXPECT_EQ(got.fFrontAero, want.fFrontAero);
    EXPECT_EQ(got.fTirePressure, want.fTirePressure);
    EXPECT_GT(got.fTirePressure, 0.0f);
    EXPECT_EQ(got.fWedgeTurns, want.fWedgeTurns);
    EXPECT_EQ(got.iFrontSpringPct, want.iFrontSpringPct);
    EXPECT_EQ(got.iRearSpringPct, want.iRearSpringPct);
    EXPECT_EQ(got.iRearAero, want.iRearAero);
    EXPECT_EQ(got.iGearSet, want.iGearSet);
    EXPECT_EQ(got.afGearRatios[4], want.afGearRatios[4]);
    // Only checked for being set and not compared with the default, because anti-roll comes from
    // the series for every player.
    EXPECT_GT(got.iFrontAntiRoll, 0);
  }
}
}  // namespace
