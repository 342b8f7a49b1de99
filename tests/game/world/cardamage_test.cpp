// Handling damage: the one setter and its events, the area sums, the engine
// levels and the wrecked / on-fire queries, limited repair and tire wear.
#include <algorithm>
#include <cmath>

#include "game/audio/nsound.h"
#include "damage_fixture.h"
#include "game/world/carphys.h"
#include "support/sound_trace.h"

namespace {
using CarDamageTest = DamageTest;

// The amount 0.3 differs from the starting value of each field checked, so a write that got
// through would show. Zone 19 would truncate it to a fuel cell of 0, and zone 15 would lower the
// engine from 1.0.
TEST_F(CarDamageTest, AModel3CarTakesOnlyFuel) {
  MakeDamageCars(1, {3});
  for (s32 zone : {0, 5, 11, 15, 17, 19}) SetPhysicsDamage(&cars[0], zone, 0.3f);
  SetPhysicsDamage(&cars[0], DZ_FUEL, 0.4f);
  const CarDamage_t& d = *cars[0].pDamage;
  EXPECT_EQ(d.aZone[0], 0);
  EXPECT_EQ(d.aZone[5], 0);
  EXPECT_EQ(d.afTire[0], 0.0f);
  EXPECT_EQ(d.fEngine, 1.0f);
  EXPECT_EQ(d.fRadiator, 1.0f);
  EXPECT_EQ(d.uFuelCell, 1);
  EXPECT_FLOAT_EQ(d.fFuelUsed, 0.4f);
  EXPECT_TRUE(events.particles.empty());
}

TEST_F(CarDamageTest, PanelBytesKeepTheAreaSums) {
  MakeDamageCars(1);
  struct Step {
    s32 zone;
    f32 amount;
    // Expected sums after the step, in panel bytes: 1.0 is 255 and fractions are cut off, so 0.5
    // gives 127 and 0.1 gives 25.
    u16 area1, area2, total;
  } steps[] = {
      {0, 0.5f, 127, 0, 127},      // area 1
      {2, 1.0f, 127, 255, 382},    // area 2
      {1, 0.2f, 127, 255, 433},    // area 3: total only
      {0, 0.1f, 25, 255, 331},     // lowering moves the sums down
      {8, 2.0f, 280, 255, 586},    // clamped to 1.0
      {2, -1.0f, 280, 0, 331},     // clamped to 0.0
      {18, 0.5f, 280, 0, 331},     // no field
      {25, 0.5f, 280, 0, 331},     // unknown
  };
  // The car is not reset between steps, so each row builds on the ones before. After the third
  // step the total is 127 + 255 + 51 = 433; lowering zone 0 from 127 to 25 then takes 102 off both
  // its area and the total, leaving 25 and 331.
  for (const Step& s : steps) {
    SetPhysicsDamage(&cars[0], s.zone, s.amount);
    const CarDamage_t& d = *cars[0].pDamage;
    EXPECT_EQ(d.uArea1, s.area1) << s.zone;
    EXPECT_EQ(d.uArea2, s.area2) << s.zone;
    EXPECT_EQ(d.uTotal, s.total) << s.zone;
  }
  // The index is the zone. Classes 1 and 2 feed uArea1 and uArea2, class 3 counts in the total
  // alone, and 0 marks zones that are not panels, from 11 up.
  constexpr s32 kAreas[16] = {1, 3, 2, 2, 2, 2, 3, 1, 1, 1, 3, 0, 0, 0, 0, 0};
  for (s32 z = 0; z < 16; ++z) EXPECT_EQ(_CarClassifyPanelArea(z), kAreas[z]) << z;
}

TEST_F(CarDamageTest, EngineLevelsTheirEventsAndTheQueries) {
  struct Case {
    const char* name;
    bool human;
    bool smokeEmitter;
    f32 amount;
    // The level stored is not always the amount passed in: 0.15 becomes 0.01 for a human but 0.1
    // for a computer car, and 0.05 is raised to 0.1. The amounts 0.0, 0.5 and 1.0 are stored as
    // given.
    f32 engine;
    // The order counts: when a smoke emitter is already set, type 10 is switched off before it is
    // switched on again.
    std::vector<std::pair<s32, u8>> posted;  // particle type, on
    u8 wrecked, onFire;
    int blowSounds;
  } cases[] = {
      {"human blown", true, false, 0.15f, 0.01f, {{10, 1}}, 1, 0, 1},
      {"computer blown", false, false, 0.15f, 0.1f, {{10, 1}}, 0, 0, 1},
      {"blown with smoke showing", false, true, 0.05f, 0.1f, {{10, 0}, {10, 1}}, 0, 0, 1},
      {"damaged", false, false, 0.5f, 0.5f, {{11, 1}}, 0, 0, 0},
      {"repaired", false, false, 1.0f, 1.0f, {{10, 0}, {12, 0}}, 0, 0, 0},
      {"dead", false, false, 0.0f, 0.0f, {{10, 1}, {12, 1}}, 1, 1, 0},
      {"dead with smoke showing", true, true, 0.0f, 0.0f, {{10, 0}, {10, 1}, {12, 1}}, 1, 1, 0},
  };
  // This address only makes the pointer non-null, which is what the smoke cases depend on. It is
  // not an emitter, so nothing may be read through it.
  ParticleEmitter_t* const someEmitter = reinterpret_cast<ParticleEmitter_t*>(&cars);
  for (const Case& c : cases) {
    MakeDamageCars(1);
    if (c.human) MakeHuman(0);
    cars[0].pParticles->pEngineSmoke = c.smokeEmitter ? someEmitter : nullptr;
    events.Clear();
    AbsentClearJournal();
    // The lambda below captures nothing, so its counter needs static storage. A static is
    // initialised only once, hence the separate reset for each case.
    static int blown;
    blown = 0;
    NSndSetTrace([](const char* call, const char*) { blown += std::string(call) == "NSndDamageBlowEngine"; });
    SetPhysicsDamage(&cars[0], DZ_ENGINE, c.amount);
    NSndSetTrace(nullptr);
    EXPECT_FLOAT_EQ(cars[0].pDamage->fEngine, c.engine) << c.name;
    std::vector<std::pair<s32, u8>> posted;
    for (const RaceEventCarParticles_T& p : events.particles) {
      posted.emplace_back(p.particleType, p.on);
      EXPECT_EQ(p.car, EQCarToSlot(&cars[0])) << c.name;
      EXPECT_EQ(EQCarFromSlot(p.car), &cars[0]) << c.name;
    }
    EXPECT_EQ(posted, c.posted) << c.name;
    EXPECT_EQ(CarIsWrecked(&cars[0]), c.wrecked) << c.name;
    EXPECT_EQ(CarIsOnFire(&cars[0]), c.onFire) << c.name;
    EXPECT_EQ(blown, c.blowSounds) << c.name;
    // Both are undone before the cars are freed, so that neither the false emitter address nor a
    // player pointer is carried into the next case, which may expect a computer car.
    cars[0].pParticles->pEngineSmoke = nullptr;
    for (Car_t*& p : gPlayerCars) p = nullptr;
    CarFree(CAR_MAX);
  }
}

TEST_F(CarDamageTest, RadiatorFuelCellAndFuel) {
  MakeDamageCars(1);
  SetPhysicsDamage(&cars[0], DZ_RADIATOR, 0.95f);
  SetPhysicsDamage(&cars[0], DZ_RADIATOR, 1.0f);
  ASSERT_EQ(events.particles.size(), 2u);
  EXPECT_EQ(events.particles[0].particleType, 10);
  EXPECT_EQ(events.particles[0].on, 1);
  EXPECT_EQ(events.particles[1].on, 0);
  EXPECT_FALSE(CarIsWreckedOrOutOfGas(&cars[0]));
  // This value is fuel used, not fuel left, so 1.0 means an empty tank. That stops the car without
  // wrecking it.
  SetPhysicsDamage(&cars[0], DZ_FUEL, 1.0f);
  EXPECT_TRUE(CarIsWreckedOrOutOfGas(&cars[0]));
  EXPECT_FALSE(CarIsWrecked(&cars[0]));
  // The engine is still at 1.0 here, so the wrecked and on-fire answers below come from the fuel
  // cell alone.
  SetPhysicsDamage(&cars[0], DZ_FUELCELL, 0.7f);  // truncated
  EXPECT_EQ(cars[0].pDamage->uFuelCell, 0);
  EXPECT_TRUE(CarIsWrecked(&cars[0]));
  EXPECT_TRUE(CarIsOnFire(&cars[0]));
}

TEST_F(CarDamageTest, NothingChangesDuringAReplay) {
  MakeDamageCars(1);
  g_collisionFlowStage = FS_RACE_REPLAY;
  // Outside a replay, 0.0 would kill the engine, break the fuel cell and post smoke and fire, so
  // the untouched values and the empty event list show that the setter did nothing.
  for (s32 zone : {0, 11, 15, 16, 17, 19}) SetPhysicsDamage(&cars[0], zone, 0.0f);
  g_collisionFlowStage = FS_RACE_RACE;
  EXPECT_EQ(cars[0].pDamage->fEngine, 1.0f);
  EXPECT_EQ(cars[0].pDamage->fFuelUsed, 0.0f);
  EXPECT_EQ(cars[0].pDamage->uFuelCell, 1);
  EXPECT_TRUE(events.particles.empty());
}

TEST_F(CarDamageTest, InitResetsTheRecordAndTheDamageEmitters) {
  MakeDamageCars(1);
  CarParticle_t& p = *cars[0].pParticles;
  ParticleEmitter_t* const e = reinterpret_cast<ParticleEmitter_t*>(&cars);
  p.pEngineFire = p.pBlackSmoke = p.pEngineFire2 = p.apTireSmoke[2] = e;
  p.auRubberSurface[1] = 3;
  // These two are written straight into the record, so the setter's engine and fuel cell handling
  // does not run. Zone 4 does go through the setter, because that is what raises the area 2 and
  // total sums to 127.
  cars[0].pDamage->fEngine = 0.1f;
  cars[0].pDamage->uFuelCell = 0;
  SetPhysicsDamage(&cars[0], 4, 0.5f);
  InitPhysicsDamage(&cars[0]);
  EXPECT_EQ(cars[0].pDamage->uArea2, 0);
  EXPECT_EQ(cars[0].pDamage->uTotal, 0);
  EXPECT_EQ(cars[0].pDamage->fEngine, 1.0f);
  EXPECT_EQ(cars[0].pDamage->uFuelCell, 1);
  EXPECT_EQ(cars[0].pDamage->aZone[4], 0);
  EXPECT_EQ(p.pEngineFire, nullptr);
  EXPECT_EQ(p.apTireSmoke[2], nullptr);
  EXPECT_EQ(p.auRubberSurface[1], 16);
  EXPECT_EQ(p.pBlackSmoke, e);  // left as it is
  EXPECT_EQ(p.pEngineFire2, e);
  // A null car must be accepted; the test passes here simply by returning.
  InitPhysicsDamage(nullptr);
}

TEST_F(CarDamageTest, LimitedRepairFollowsTheFloorAndTheSetting) {
  for (s32 setting : {0, 1}) {
    MakeDamageCars(1);
    _gmData.damage = setting;
    cars[0].pBodyDamage->uRepairFloor = 64;  // 0.5
    SetPhysicsDamage(&cars[0], 0, 1.0f);
    SetPhysicsDamage(&cars[0], 1, 0.2f);
    SetPhysicsDamage(&cars[0], 15, 0.5f);
    SetPhysicsDamage(&cars[0], 17, 0.95f);
    BDBlowTire(&cars[0], 12);
    // The damage above may post events of its own; only those of the repair are to be counted.
    events.Clear();
    LimitedRepair(&cars[0], 1.75f, 1);
    const CarDamage_t& d = *cars[0].pDamage;
    // With the setting on, a panel is repaired down to the floor and no further: zone 0 goes from
    // 255 to 127, while zone 1 at 51 is already below it and stays. With the setting off both are
    // repaired fully. Engine, radiator and tire are restored either way.
    EXPECT_EQ(d.aZone[0], setting ? 127 : 0) << setting;
    EXPECT_EQ(d.aZone[1], setting ? 51 : 0) << setting;
    EXPECT_EQ(d.fEngine, 1.0f);
    EXPECT_EQ(d.fRadiator, 1.0f);
    EXPECT_EQ(d.uTireFlags, 0);
    EXPECT_EQ(d.afTire[1], 0.0f);
    ASSERT_EQ(events.body.size(), 2u);  // radiator and engine fixed
    EXPECT_EQ(events.body[0].zone, 17);
    EXPECT_EQ(events.body[1].zone, 15);
    CarFree(CAR_MAX);
  }
}

TEST_F(CarDamageTest, TheAiCanBlockLimitedRepairsOfTheBody) {
  MakeDamageCars(1);
  SetPhysicsDamage(&cars[0], 0, 1.0f);
  // This status entry alone holds the repair back: the panel keeps its full 255.
  cars[0].ai.aStatus[3] = 1;
  LimitedRepair(&cars[0], 1.0f, 0);
  EXPECT_EQ(cars[0].pDamage->aZone[0], 255);
}

// ---- tire wear ------------------------------------------------------------------------------------
class TireWearTest : public DamageTest {
 protected:
  void SetUp() override {
    DamageTest::SetUp();
    MakeDamageCars(1);
    // Read before the toggle below, so that TearDown can put the wear switch back as it was for
    // later tests.
    wasOn_ = CarPhysIsWearEnabled();
    _CarPhysToggleWear(1);
    cars[0].pInfo->setup.fTirePressure = 35.0f;
    cars[0].pPhysics->fSpeed = 146.66667f;  // 100 mph: speed term 0.95
    CarTire_t& t = cars[0].pTires[1];
    t.fSkidLevel = 0.5f;
    t.fLoad = kMass * 0.002234028f * 2.0f;  // load term 1.25
    t.uSurface = 0;
  }
  void TearDown() override {
    _CarPhysToggleWear(wasOn_);
    DamageTest::TearDown();
  }
  u8 wasOn_ = 0;
  // Wears tire 1, whose damage zone is 12 and whose bit in uTireFlags is 2.
  void Wear(f32 dt = 1.0f) { UpdateTireWear(&cars[0], &cars[0].pTires[1], cars[0].pPhysics, 1, dt); }
  CarTire_t& T() { return cars[0].pTires[1]; }
};

TEST_F(TireWearTest, GoldenValues) {
  // (1.15 - 0.525) x (0.0089152 / 110) x 0.5 x 0.95 x 1.25 per tick.
  const f64 w = 0.625 * (0.0089152 / 110.0) * 0.5 * 0.95 * 1.25;
  Wear();
  EXPECT_NEAR(T().fWearRate, 0.59375, 1e-5);  // w / (0.0089152 / 110 x 0.625)
  // Condition and damage mirror each other: what the one loses from 1.0 the other gains, here w,
  // about 0.00003.
  EXPECT_NEAR(T().fCondition, 1.0 - w, 1e-7);
  EXPECT_NEAR(cars[0].pDamage->afTire[1], w, 1e-7);
  // The upgrade byte and the wear setting scale the wear, not the reference.
  cars[0].pSetup->acUpgrades[7] = 100;
  // Upgrade byte 100 and wear setting 2.0 together make the wear four times w, while the reported
  // rate stops at 1.0.
  _gmData.tireWear = 2.0f;
  // Back to a new tire, so that the drop read below belongs to this one call.
  T().fCondition = 1.0f;
  Wear();
  EXPECT_NEAR(T().fWearRate, 1.0, 1e-6);  // 2 x 0.59375 clamped
  EXPECT_NEAR(T().fCondition, 1.0 - 4.0 * w, 1e-7);
  // Surface 1 wears nothing.
  T().uSurface = 1;
  T().fCondition = 1.0f;
  Wear();
  EXPECT_EQ(T().fWearRate, 0.0f);
  EXPECT_EQ(T().fCondition, 1.0f);
}

TEST_F(TireWearTest, ThresholdEventsAndOneBlowOut) {
  struct Case {
    f32 condition, before, dt;
    int bodyEvents;
    u8 blown;
    f32 after;
  } cases[] = {
      {0.95f, 0.05f, 2000.0f, 1, 0, 0.0f},   // 0.05 -> 0.15: a first warning
      {0.85f, 0.15f, 2000.0f, 1, 0, 0.0f},   // 0.15 -> 0.25: a second
      {0.75f, 0.25f, 2000.0f, 0, 0, 0.0f},   // 0.25 -> 0.35: nothing new
      {0.5052f, 0.4948f, 8.0f, 1, 1, 0.505f},  // reaches 0.495: blows, condition 0.505
      {0.6f, 0.4f, 40000.0f, 0, 0, 0.6f},     // would fall below 0.5: keeps its condition
  };
  for (const Case& c : cases) {
    Reset(0);
    T().fCondition = c.condition;
    // Each row keeps condition and damage adding up to 1.0, as the wear itself does. At the golden
    // rate w, a dt of 8 takes about 0.00024 off 0.5052, just past the 0.505 limit, whereas 40000
    // would take off about 1.2 and is refused.
    cars[0].pDamage->afTire[1] = c.before;
    events.Clear();
    Wear(c.dt);
    EXPECT_EQ(int(events.body.size()), c.bodyEvents) << c.condition;
    EXPECT_EQ(cars[0].pDamage->uTireFlags, c.blown ? 2 : 0) << c.condition;
    // An expected value of 0.0 means that the condition is not checked for that row.
    if (c.after > 0.0f) {
      EXPECT_FLOAT_EQ(T().fCondition, c.after) << c.condition;
    }
    if (c.blown) {
      EXPECT_EQ(events.body.back().zone, 12);
      EXPECT_FLOAT_EQ(events.body.back().level, 0.495f);
      // Blown once: a blown tire wears no more and posts nothing.
      events.Clear();
      Wear(c.dt);
      EXPECT_TRUE(events.body.empty());
      EXPECT_FLOAT_EQ(T().fCondition, 0.505f);
    }
  }
}

TEST_F(TireWearTest, NoWearBeforeTheRaceOrBehindThePaceCar) {
  for (s32 state : {1, 10}) {
    RMOSetCarState(0, state);
    // A marker value: in these states the update leaves even the rate alone, unlike surface 1,
    // which sets it to 0.
    T().fWearRate = 0.25f;
    Wear();
    EXPECT_EQ(T().fWearRate, 0.25f) << state;
    EXPECT_EQ(T().fCondition, 1.0f) << state;
  }
  // State 2 is neither of the two blocked above, so only the switch can be what stops the wear
  // here.
  RMOSetCarState(0, 2);
  _CarPhysToggleWear(0);
  Wear();
  EXPECT_EQ(T().fCondition, 1.0f);
}

TEST_F(TireWearTest, AHumanHearsTheBlownTireOnlyWithDamageOn) {
  SoundTraceScope sound;
  MakeHuman(0);
  for (s32 setting : {1, 0}) {
    Reset(0);
    _gmData.damage = setting;
    // Just above the blow-out limit, so the 8 ticks below cross it. With the damage setting off
    // the tire is neither flagged as blown nor announced.
    T().fCondition = 0.5052f;
    AbsentClearJournal();
    // Cleared on each pass, or the call traced with damage on would still be there when the pass
    // with damage off expects none.
    SoundTrace().clear();
    Wear(8.0f);
    EXPECT_EQ(SoundArgs("NSpeechPlayBlownTire"), setting ? std::vector<std::string>{"12 0"}
                                                           : std::vector<std::string>{})
        << setting;
    EXPECT_EQ(cars[0].pDamage->uTireFlags, setting ? 2 : 0);
  }
}
}  // namespace
