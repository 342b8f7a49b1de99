// Car effects (skids, smoke, rubber, emitters that follow the car, roof
// flaps) and grime.
#include "Source/Common/particlelib/particlelib.h"
#include <algorithm>

#include "damage_fixture.h"
#include "game/flow/gamemanager.h"
#include "game/time/gametime.h"
#include "support/sound_trace.h"

namespace {
class CarEffectsTest : public DamageTest {
 protected:
  void SetUp() override {
    DamageTest::SetUp();
    MakeDamageCars(2);
    for (s32 i = 0; i < 2; ++i) {
      *cars[i].pParticles = {};
      for (u8& s : cars[i].pParticles->auTireSmokeSurface) s = 16;
      for (u8& s : cars[i].pParticles->auRubberSurface) s = 16;
    }
    CarGrimeReset();
  }
  // Every tire of car i skids hard on asphalt while the car slides.
  static void Slide(s32 i) {
    CarPhysics_t* S = cars[i].pPhysics;
    S->fSpeedMag = 1.0f;  // 60 ft/s
    S->fSpeed = 30.0f;
    S->cGear = 3;
    for (s32 t = 0; t < 4; ++t) {
      CarTire_t& w = cars[i].pTires[t];
      w.fLoad = 1000.0f;
      w.afEffect[0] = 1.0f;
      w.afEffect[2] = 1.0f;
      w.fSkidIntensity = 10.0f;
      w.uSurface = 0;
    }
  }
  int Tire(s32 type, u8 on, u8 tire) const {
    int n = 0;
    for (const RaceEventCarParticles_T& p : events.particles) n += p.particleType == type && p.on == on && p.tire == tire;
    return n;
  }
  int TireEvents(u8 on) const {
    int n = 0;
    for (const RaceEventCarParticles_T& p : events.particles) n += p.on == on;
    return n;
  }
};

// Emitter handles are particle systems; these stand for live ones.
ParticleSysObjT g_aSystems[8];
ParticleEmitter_t* FakeEmitter(int n) {
  g_aSystems[n] = ParticleSysObjT{};
  g_aSystems[n].active = 1;
  return reinterpret_cast<ParticleEmitter_t*>(&g_aSystems[n]);
}
f32 EmitterVelY(int n) { return g_aSystems[n].emitterVel.vy; }

// ---- [SECTION] Car effects ------------------------------------------------------------------------
TEST_F(CarEffectsTest, SlidingRearTiresSmokeAndPeelAndEveryTireMarks) {
  Slide(0);
  UpdateCarEffects(&cars[0]);
  EXPECT_EQ(events.Skids(1), (std::vector<std::string>{"0 0", "0 1", "0 2", "0 3"}));
  // Smoke and rubber on the rear tires only.
  EXPECT_EQ(TireEvents(1), 4);
  for (u8 t : {2, 3}) EXPECT_EQ(std::count_if(events.particles.begin(), events.particles.end(),
                                               [&](const RaceEventCarParticles_T& p) { return p.tire == t; }),
                                2);
  for (s32 t = 0; t < 4; ++t) EXPECT_EQ(cars[0].pTires[t].auSkid[2], t < 2 ? 1 : 7) << t;
  // Still marking: no second start; once the skid level drops the mark stops.
  events.Clear();
  ClearJournal();
  UpdateCarEffects(&cars[0]);
  EXPECT_TRUE(events.Skids(1).empty());
  for (s32 t = 0; t < 4; ++t) cars[0].pTires[t].afEffect[2] = 0.0f;
  UpdateCarEffects(&cars[0]);
  EXPECT_EQ(events.Skids(0).size(), 4u);
}

TEST_F(CarEffectsTest, ABlownTireSkidsWithoutSmokeOrRubber) {
  Slide(0);
  cars[0].pDamage->uTireFlags = 1u << 3;
  UpdateCarEffects(&cars[0]);
  EXPECT_EQ(events.Skids(1).size(), 4u);
  int onTire3 = 0;
  for (const RaceEventCarParticles_T& p : events.particles) onTire3 += p.tire == 3 && p.on == 1;
  EXPECT_EQ(onTire3, 0);
  EXPECT_EQ(TireEvents(1), 2);  // tire 2 only
}

TEST_F(CarEffectsTest, SmokeNeedsSpeedAndSlideAndTheSmokeSurface) {
  struct Case {
    const char* name;
    void (*change)(Car_t*);
    int on;
  } cases[] = {
      {"not sliding", [](Car_t* c) { c->pPhysics->fSpeed = 60.0f; }, 0},
      {"too slow",
       [](Car_t* c) {
         c->pPhysics->fSpeedMag = 0.3f, c->pPhysics->fSpeed = 1.0f;
         c->pTires[2].afEffect[0] = c->pTires[3].afEffect[0] = 0.4f;  // and no burnout
       },
       0},
      {"skid level 0.95", [](Car_t* c) { c->pTires[2].afEffect[2] = c->pTires[3].afEffect[2] = 0.95f; }, 0},
      {"intensity 6", [](Car_t* c) { c->pTires[2].fSkidIntensity = c->pTires[3].fSkidIntensity = 6.0f; }, 0},
      {"reverse", [](Car_t* c) { c->pPhysics->cGear = 5; }, 0},
      // Burnout: standing on the throttle, rubber only.
      {"burnout", [](Car_t* c) { c->pPhysics->fSpeedMag = 0.5f, c->pPhysics->fSpeed = 40.0f; }, 2},
      {"computer burnout below 0.499",
       [](Car_t* c) {
         c->pPhysics->fSpeedMag = 0.5f, c->pPhysics->fSpeed = 40.0f;
         c->pTires[2].afEffect[0] = c->pTires[3].afEffect[0] = 0.4f;
       },
       0},
  };
  for (const Case& c : cases) {
    Slide(0);
    *cars[0].pParticles = {};
    for (s32 t = 0; t < 4; ++t) cars[0].pTires[t].auSkid[2] = 0;
    c.change(&cars[0]);
    events.Clear();
    UpdateCarEffects(&cars[0]);
    EXPECT_EQ(TireEvents(1), c.on) << c.name;
  }
  // An emitter started on another surface is switched off; the off event
  // names the surface the smoke started on.
  Slide(0);
  cars[0].pParticles->apTireSmoke[2] = FakeEmitter(1);
  cars[0].pParticles->auTireSmokeSurface[2] = 3;
  events.Clear();
  ClearJournal();
  UpdateCarEffects(&cars[0]);
  bool offOnStartSurface = false;
  for (const RaceEventCarParticles_T& p : events.particles)
    offOnStartSurface |= p.on == 0 && p.tire == 2 && p.surface == 3 && p.particleType == 0;
  EXPECT_TRUE(offOnStartSurface);
}

TEST_F(CarEffectsTest, ReplaysSwitchNoTireParticlesAndLeaveEngineSmokeBehind) {
  g_collisionFlowStage = FS_RACE_REPLAY;
  Slide(0);
  UpdateCarEffects(&cars[0]);
  EXPECT_TRUE(events.particles.empty());
  EXPECT_EQ(events.Skids(1).size(), 4u);  // marks still follow the tires
  Place(0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 60.0f);
  cars[0].pParticles->pEngineSmoke = FakeEmitter(1);
  cars[0].pParticles->pDamageSmoke = FakeEmitter(2);
  ClearJournal();
  UpdateCarParticles15Hz(&cars[0]);
  EXPECT_NEAR(EmitterVelY(1), 0.0f, 1e-3f);  // the damage smoke only
  EXPECT_NEAR(EmitterVelY(2), 60.0f, 1e-3f);
  g_collisionFlowStage = FS_RACE_RACE;
}

TEST_F(CarEffectsTest, SplineAndRemoteCarsShowNothing) {
  Slide(0);
  cars[0].ai.iMotionModel = 1;
  UpdateCarEffects(&cars[0]);
  Slide(1);
  cars[1].iRemote = 1;
  UpdateCarEffects(&cars[1]);
  EXPECT_TRUE(events.particles.empty());
  EXPECT_TRUE(events.Skids(1).empty());
}

TEST_F(CarEffectsTest, HumanSkidRumblesAndRearSmokeCallsTheTires) {
  SoundTraceScope sound;
  MakeHuman(0);
  Slide(0);
  UpdateCarEffects(&cars[0]);
  EXPECT_EQ(SoundArgs("NSpeechPlayTireStatus").size(), 1u);
}

TEST_F(CarEffectsTest, EmittersFollowTheCarAndShortLivedOnesRunOut) {
  Place(0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 120.0f);
  ComputeAuxVariables_Generic(cars[0].pPhysObj);
  CarParticle_t* P = cars[0].pParticles;
  P->apShortLived[1] = FakeEmitter(1);
  P->auShortLivedTicks[1] = 2;
  for (int k = 0; k < 3; ++k) UpdateCarParticles60Hz(&cars[0]);
  EXPECT_NEAR(EmitterVelY(1), 60.0f, 1e-3f);
  EXPECT_EQ(P->apShortLived[1], nullptr);
  // 15 Hz: smoke follows the car and dirties it; fire dirties more.
  ClearJournal();
  P->pEngineSmoke = FakeEmitter(2);
  P->pDamageSmoke = FakeEmitter(3);
  P->pEngineFire = FakeEmitter(4);
  P->apTireSmoke[0] = P->apTireSmoke[3] = FakeEmitter(5);
  UpdateCarParticles15Hz(&cars[0]);
  EXPECT_NEAR(EmitterVelY(2), 120.0f, 1e-3f);
  EXPECT_NEAR(EmitterVelY(3), 120.0f, 1e-3f);
  EXPECT_NEAR(EmitterVelY(4), 0.0f, 1e-3f) << "fire does not follow";
  EXPECT_FLOAT_EQ(_Car_GrimeDef.afEventGrime[0], 3.4f + 3.0f * 0.68f);  // fire, smoke, damage smoke, tires once
}

TEST_F(CarEffectsTest, FakeTireSmokeOnTheRearTiresUnlessBlown) {
  cars[0].pDamage->uTireFlags = 1u << 2;
  CarTurnOnFakeTireSmoke(&cars[0]);
  EXPECT_EQ(TireEvents(1), 1);
  EXPECT_EQ(events.particles[0].tire, 3);
  for (s32 t = 2; t < 4; ++t) EXPECT_FLOAT_EQ(cars[0].pTires[t].afEffect[1], 0.8f);
  CarTurnOffFakeTireSmoke(&cars[0]);
  EXPECT_EQ(TireEvents(0), 2);
  EXPECT_FLOAT_EQ(cars[0].pTires[3].afEffect[0], 0.0f);
  // A human still revving for more than 2 s gets none yet.
  MakeHuman(1);
  events.Clear();
  cars[1].fFakeRevEndTime = f32(gameData.uTime) * 0.001f + 2.5f;
  CarTurnOnFakeTireSmoke(&cars[1]);
  EXPECT_TRUE(events.particles.empty());
}

TEST_F(CarEffectsTest, FlapsOpenInNineCallsAndCloseInFive) {
  cars[0].pPhysics->fSpeed = -70.0f;
  CarRender_t& r = cars[0].render;
  for (int call = 1; call <= 9; ++call) {
    CarUpdateFlaps(&cars[0]);
    EXPECT_EQ(r.uFlags & 1u, call >= 5 ? 1u : 0u) << call;
  }
  EXPECT_FLOAT_EQ(r.afRoofFlap[1], 90.0f);
  EXPECT_FLOAT_EQ(r.afRoofFlap[0], 50.0f);
  EXPECT_EQ(r.uFlags, 3u);
  cars[0].pPhysics->fSpeed = -65.0f;  // not below -65: closing
  for (int call = 0; call < 5; ++call) CarUpdateFlaps(&cars[0]);
  EXPECT_EQ(r.afRoofFlap[0], 0.0f);
  EXPECT_EQ(r.afRoofFlap[1], 0.0f);
  EXPECT_EQ(r.uFlags, 0u);
}

TEST_F(CarEffectsTest, WheelSpinIsCappedAndWraps) {
  RMOSetCarState(0, 3);  // player controlled
  cars[0].pTires[0].fWheelSpeed = 1000.0f;
  cars[0].render.afWheelSpin[0] = 350.0f;
  CarUpdateRenderWheels(&cars[0], 2);
  EXPECT_FLOAT_EQ(cars[0].render.afWheelSpin[0], 60.0f);  // 350 + 70 wraps
}

// ---- [SECTION] Grime ----------------------------------------------------------------------------
TEST_F(CarEffectsTest, GrimeFollowsRaceProgressOneCarPerCall) {
  SetRaceType(3);
  _gmData.numLaps = 10;
  _gmData.grimeModifier = 1.0f;
  CarLeader = &cars[1];
  RMOSetAmtRaceCompleted(1, 12.0f);  // past the distance: capped at 1
  CarProcessGrime();
  EXPECT_FLOAT_EQ(_Car_GrimeDef.afGrime[0], 127.5f);
  EXPECT_EQ(CarGetGrimeState(0), 127);
  EXPECT_EQ(CarGetGrimeState(1), 0);  // its turn is the next call
  CarProcessGrime();
  EXPECT_EQ(CarGetGrimeState(1), 127);
  // Events add on top, and the state is capped at 255.
  for (int k = 0; k < 100; ++k) CarIncrementGrimeForFire(0);
  CarProcessGrime();
  EXPECT_EQ(CarGetGrimeState(0), 255);
  // A race without laps shows no progress instead of dividing by zero.
  _gmData.numLaps = 0;
  CarGrimeReset();
  CarProcessGrime();
  EXPECT_EQ(CarGetGrimeState(0), 0);
  // The painting uses both palette ranges.
  ClearJournal();
  CarSetGrimeState(1, 40);
  CarApplyGrime(1);
  EXPECT_EQ(JournalArgs("LLCarPDmgApplyPaletteDamage"),
            (std::vector<std::string>{"1 16 31 0.0000 40", "1 48 63 0.0000 40"}));
  CarLeader = nullptr;
}

TEST_F(CarEffectsTest, QualifyingLeavesGrimeAndDraftNeedsMoreThan065) {
  SetRaceType(1);
  CarSetGrimeState(0, 9);
  cars[0].pPhysics->fDraftStrength = 1.0f;
  CarProcessGrime();
  EXPECT_EQ(CarGetGrimeState(0), 9);
  EXPECT_EQ(CarGetNonTimeBasedGrimeState(0), 0);
  SetRaceType(0);  // practice: progress x 0.08
  CarGrimeReset();
  cars[0].pPhysics->fDraftStrength = 0.65f;
  cars[1].pPhysics->fDraftStrength = 0.66f;
  for (int k = 0; k < 100; ++k) CarProcessGrime();
  EXPECT_EQ(_Car_GrimeDef.afEventGrime[0], 0.0f);
  EXPECT_NEAR(_Car_GrimeDef.afEventGrime[1], 2.0f, 1e-4f);  // 100 x 0.02
  // A fast car on a dirty surface (1, 2, 5 or 14) under its first tire.
  CarGrimeReset();
  cars[1].pPhysics->fDraftStrength = 0.0f;
  cars[0].pTires[0].uSurface = 5;
  cars[1].pTires[0].uSurface = 3;
  for (s32 i = 0; i < 2; ++i) cars[i].pPhysObj->vMomentum = {0.0f, 71.0f, 0.0f, 0.0f};  // |p|^2 5041
  CarProcessGrime();
  EXPECT_FLOAT_EQ(_Car_GrimeDef.afEventGrime[0], 1.7f);
  EXPECT_EQ(_Car_GrimeDef.afEventGrime[1], 0.0f);
  // The update index walks the racers.
  EXPECT_EQ(CarGetGrimeUpdateIdx(), 0);
  EXPECT_EQ(CarGetGrimeUpdateIdx(), 1);
  EXPECT_EQ(CarGetGrimeUpdateIdx(), 0);
}
}  // namespace
