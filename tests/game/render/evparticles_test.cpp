// Car effects of race event 21: the surface mappings, effect points and
// placement matrices, and the handlers' slots, fallbacks, stacking, fires,
// debris and the payloads they refuse.
#include <algorithm>

#include "game/render/carparticles_fixture.h"
#include "platform/mtx.h"

namespace {
using carfx::CarFxTest;

TEST(EvParticlesTables, SurfaceMappings) {
  struct Case {
    u32 surface;
    // The three results are event types, the numbers the car effect handlers take, not particle
    // types. Surfaces 1, 2, 5 and 14 have entries of their own; the other values tried, 255 among
    // them, give the defaults 0, 2 and 4.
    s32 smoke, collision, peel;
  } const cases[] = {
      {0, 0, 2, 4},   {1, 1, 3, 5},   {2, 1, 3, 6},   {3, 0, 2, 4},  {4, 0, 2, 4},  {5, 22, 22, 23},
      {6, 0, 2, 4},   {13, 0, 2, 4},  {14, 22, 22, 23}, {15, 0, 2, 4}, {255, 0, 2, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(evpTireSmokeGetPartEventTypeBySurface(c.surface), c.smoke) << c.surface;
    EXPECT_EQ(evpCollisionSmokeGetPartEventTypeBySurface(c.surface), c.collision) << c.surface;
    EXPECT_EQ(evpGetPartPeelBySurface(c.surface), c.peel) << c.surface;
  }
}

TEST(EvParticlesTables, EffectPointsAndPrimaryTypes) {
  // Exact comparison is right here, because the table's values and these literals are the same
  // constants with no arithmetic between them.
  auto eq = [](Vec3_t a, Vec3_t b) { return a.vx == b.vx && a.vy == b.vy && a.vz == b.vz; };
  struct Case {
    // The first index is the body kind and the second the effect point, so one point can lie
    // elsewhere on another body: point 15 is at x 2.33 on kind 0 and 1.08 on kind 2.
    s32 kind, point;
    Vec3_t at;
  } const cases[] = {
      {0, 0, {-2, 5.33f, 0}},        {2, 1, {3.11f, 5.33f, 0}},        {2, 2, {-3.1f, -6.31f, 0}},
      {1, 4, {0, 8, 0.75f}},         {2, 4, {0, 4, 0.5f}},             {2, 5, {0, 1.25f, 2.5f}},
      {3, 6, {2.75f, 5.5f, 0}},      {1, 8, {-3.2f, -1.47f, 0.4f}},    {2, 8, {-3.15f, 0.66f, 0.78f}},
      {2, 9, {-0.43f, -6.5f, 1.5f}}, {0, 10, {0, -4.5f, 1}},           {0, 11, {4.8f, 4, 1.5f}},
      {0, 12, {-4.8f, 4, 1.5f}},     {1, 13, {0, 8, 1.25f}},           {0, 14, {-1, 0.5f, 0}},
      {0, 15, {2.33f, 6.03f, 1.6f}}, {2, 15, {1.08f, 6.39f, 1.09f}},   {2, 29, {-1.08f, 6.39f, 1.09f}},
      {0, 30, {1, 0, 1}},            {2, 31, {0, 7.58f, 0.87f}},       {1, 33, {0, 4.75f, 1.25f}},
  };
  for (const Case& c : cases) EXPECT_TRUE(eq(_EvParticles_Pos[c.kind][c.point], c.at)) << c.kind << " " << c.point;
  // The fourth body kind repeats the first at every point, so a change to one must be made to the
  // other as well.
  for (s32 p = 0; p < EVP_NUM_POINTS; ++p) EXPECT_TRUE(eq(_EvParticles_Pos[3][p], _EvParticles_Pos[0][p])) << p;
  // Pairs of event type and the particle type it starts. The two numberings overlap without
  // agreeing: event type 2 starts particle type 3, and event type 3 starts particle type 2.
  const s32 primary[][2] = {{0, 22}, {1, 21}, {2, 3}, {3, 2}, {4, 23}, {5, 21}, {6, 21}, {10, 6}, {11, 7}, {22, 19}, {23, 19}};
  for (const auto& p : primary) EXPECT_EQ(_EvParticles_PrimaryType[p[0]], p[1]) << p[0];
}

TEST(EvParticlesTables, DirectionMatrices) {
  // Columns x = d x z0, d, z = x x d; translation p.
  const Vec3_t d = {-1, 0.5f, 0}, p = {2, 3, 4};
  Mat_t m;
  evpBuildOppDirMatrix(&m, &d, &p);
  // The axes are not normalised, so the length of d scales the matrix. With d = (-1, 0.5, 0) the x
  // axis is (0.5, 1, 0), and x cross d has z = 0.5 x 0.5 + 1 x 1 = 1.25.
  const f32 flat[16] = {0.5f, -1, 0, 2, 1, 0.5f, 0, 3, 0, 0, 1.25f, 4, 0, 0, 0, 1};
  for (s32 i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m.m[i], flat[i]) << i;
  // Pointing up (z > 0.5) the reference is (0, -1, 0).
  const Vec3_t up = {1, 0, 1};
  // The reference changes because a direction close to vertical is nearly parallel to z0, and
  // their cross product would shrink towards zero and leave no usable x axis.
  evpBuildOppDirMatrix(&m, &up, &p);
  EXPECT_FLOAT_EQ(m.m[0], 1);   // (1,0,1) x (0,-1,0) = (1, 0, -1)
  EXPECT_FLOAT_EQ(m.m[8], -1);
  // The other builder runs along -d.
  Mat_t n;
  // Same construction with d negated: y becomes (1, -0.5, 0), and x, its cross product with z0,
  // becomes (-0.5, -1, 0).
  evpBuildDirMatrix(&n, &d, &p);
  EXPECT_FLOAT_EQ(n.m[1], 1);
  EXPECT_FLOAT_EQ(n.m[5], -0.5f);
  EXPECT_FLOAT_EQ(n.m[0], -0.5f);
}

TEST_F(CarFxTest, WheelSmokeKeepsItsFirstSystemAndStopsBySurface) {
  for (u8 same : {1, 0}) {
    SCOPED_TRACE(same ? "same surface" : "other surface");
    // The arguments are car, event type, on or off, wheel and surface. The surface is stored with
    // the wheel because the "off" compares against it.
    Send(1, 0, 1, 2, 3);
    ParticleEmitter_t* first = cars[1].pParticles->apTireSmoke[2];
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cars[1].pParticles->auTireSmokeSurface[2], 3);
    EXPECT_EQ(S(first)->emitterSpeed, S(first)->particlesPerSec) << "distance emission";
    EXPECT_TRUE(SameLocal(S(first), PARTICLE_TIRE_SMOKE, _EvParticles_Pos[0][2]));
    // A repeated "on" must neither replace the system nor take a second one from the pool.
    Send(1, 0, 1, 2, 3);
    EXPECT_EQ(cars[1].pParticles->apTireSmoke[2], first);
    EXPECT_EQ(InUse(PARTICLE_TIRE_SMOKE), 1);
    // Leaving on the surface the smoke began on lets it run out; leaving on another one cuts it.
    Send(1, 0, 0, 2, same ? 3 : 4);
    EXPECT_EQ(cars[1].pParticles->apTireSmoke[2], nullptr);
    EXPECT_EQ(RunsOut(S(first)), same == 1);
    EXPECT_EQ(Cut(S(first)), same == 0);
    // A system left to run out can still be in the pool, and the next pass expects exactly one in
    // use, so it is deleted by hand.
    ParticleDel(S(first));
  }
}

TEST_F(CarFxTest, TrackSmokeFallsBackOnThePeelPoolAndIsAlwaysCut) {
  // Event type 0 (particle type 22) borrows type 23's pool when its own is out.
  Exhaust(PARTICLE_TIRE_SMOKE);
  Send(2, 0, 1, 0, 5);
  ParticleSysObjT* s = S(cars[2].pParticles->apTireSmoke[0]);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->poolID, ParticlesGetPoolID(PARTICLE_TIRE_PEEL));
  // Even on the same ground the borrowed system is cut at once.
  Send(2, 0, 0, 0, 5);
  EXPECT_TRUE(Cut(s));
  // Grass smoke (event type 22, particle type 19) has no fallback.
  Exhaust(PARTICLE_TIRE_SMOKE_GRASS);
  // With its pool empty the start fails and the wheel's slot stays null, instead of holding a
  // borrowed system as above.
  Send(2, 22, 1, 1, 0);
  EXPECT_EQ(cars[2].pParticles->apTireSmoke[1], nullptr);
}

TEST_F(CarFxTest, PeelAndSandDust) {
  Send(3, 4, 1, 1, 0);
  ParticleSysObjT* core = S(cars[3].pParticles->apRubber[1]);
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(core->poolID, ParticlesGetPoolID(PARTICLE_TIRE_PEEL));
  // Copies the pool's definition to compare with, since the dust is that dirt smoke with some
  // values altered.
  const ParticleSysObjT def = ParticlePoolGet(ParticlesGetPoolID(PARTICLE_TIRE_SMOKE_DIRT))->poolParm.SysDef;
  // Event types 4 and 5 share the wheel's slot, so the dust is refused while the peel runs. The
  // "off" below empties the slot, and only then does the same request succeed.
  Send(3, 5, 1, 1, 1);
  EXPECT_EQ(S(cars[3].pParticles->apRubber[1]), core) << "one slot for both";
  Send(3, 4, 0, 1, 0);
  EXPECT_TRUE(Cut(core));
  Send(3, 5, 1, 1, 1);
  ParticleSysObjT* dust = S(cars[3].pParticles->apRubber[1]);
  ASSERT_NE(dust, nullptr);
  // The dust lives an eleventh as long with a third of the particles, but they are 2.5 times as
  // large and spread 2.5 times as fast.
  EXPECT_EQ(dust->lifespanMin, def.lifespanMin / 11);
  EXPECT_EQ(dust->lifespanMax, def.lifespanMax / 11);
  EXPECT_EQ(dust->particleLimit, def.particleLimit / 3);
  EXPECT_FLOAT_EQ(dust->sizeBase, def.sizeBase * 2.5f);
  EXPECT_FLOAT_EQ(dust->diffusionGrowth, def.diffusionGrowth * 2.5f);
  EXPECT_EQ(dust->minSpeed, -0.1f);
}

TEST_F(CarFxTest, CollisionPuffsOfType2StackAndType3DoesNot) {
  for (s32 type : {2, 3}) {
    SCOPED_TRACE(type);
    RaceEventCarParticles_T p = Ev(4, type, 1, 1);
    // Puffs are placed at the contact point carried in the payload, not at one of the body's fixed
    // points.
    p.point[0] = 1.5f, p.point[1] = -2, p.point[2] = 0.5f;
    Send(p);
    ParticleSysObjT* a = S(cars[4].pParticles->apShortLived[1]);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cars[4].pParticles->auShortLivedTicks[1], ParticlesCountOf(a->termVal));
    EXPECT_TRUE(SameLocal(a, _EvParticles_PrimaryType[type], {1.5f, -2, 0.5f}));
    Send(p);
    const u32 pool = u32(_EvParticles_PrimaryType[type]);
    EXPECT_EQ(InUse(pool), type == 2 ? 2 : 1);
    // For type 2 the slot moves on to the newer puff while the older one plays on, so two are in
    // use. For type 3 the second request is dropped and the slot keeps the first.
    EXPECT_EQ(S(cars[4].pParticles->apShortLived[1]) != a, type == 2);
    // The slot is emptied by hand so that the puff left in it cannot block the type 3 pass. The
    // pool counts do not mix, because the two types draw on different particle types.
    cars[4].pParticles->apShortLived[1] = nullptr;
  }
}

TEST_F(CarFxTest, EngineSmokeWithAndWithoutItsExtraSystem) {
  Send(5, 11, 1);
  ParticleSysObjT* smoke = S(cars[5].pParticles->pEngineSmoke);
  ASSERT_NE(smoke, nullptr);
  EXPECT_EQ(smoke->poolID, ParticlesGetPoolID(PARTICLE_ENGINE_SMOKE2));
  EXPECT_EQ(cars[5].pParticles->pBlackSmoke, nullptr);
  // Type 10 asks for the main smoke and an extra one. The main slot is already filled by type 11,
  // so only the extra system starts.
  Send(5, 10, 1);
  EXPECT_EQ(S(cars[5].pParticles->pEngineSmoke), smoke) << "the slot was taken";
  ParticleSysObjT* extra = S(cars[5].pParticles->pBlackSmoke);
  ASSERT_NE(extra, nullptr);
  EXPECT_TRUE(SameLocal(extra, PARTICLE_ENGINE_SMOKE_EXTRA, _EvParticles_Pos[0][5]));
  // One "off" ends both, in different ways: the main smoke is cut, while the extra system goes
  // straight back to its pool.
  Send(5, 10, 0);
  EXPECT_TRUE(Cut(smoke));
  EXPECT_FALSE(extra->active) << "returned at once";
  EXPECT_EQ(cars[5].pParticles->pEngineSmoke, nullptr);
  EXPECT_EQ(cars[5].pParticles->pBlackSmoke, nullptr);
}

// The second fire comes with the first draw below 0.4 and no draw is made
// once it burns.
TEST_F(CarFxTest, EngineFireAddsTheSecondFireAtFortyPercentUntilOneBurns) {
  for (u32 seed : {1u, 2u, 3u, 7u}) {
    SCOPED_TRACE(seed);
    // The seed is set twice: first to read the coming draws, then to replay the same draws through
    // the handler.
    PresRandSeed(seed);
    std::vector<f32> draws;
    for (int i = 0; i < 12; ++i) draws.push_back(PresPosRandF());
    const size_t first = std::find_if(draws.begin(), draws.end(), [](f32 r) { return r < 0.4f; }) - draws.begin();
    // Keeps draws[first + 1], read further down, inside the 12 values collected.
    ASSERT_LT(first, 10u);
    PresRandSeed(seed);
    // Each event makes one draw until the second fire starts. If draw 2 is the first below 0.4,
    // events 0 to 2 use draws 0 to 2, event 3 uses none, and the next value is draws[3].
    for (size_t e = 0; e <= first + 1; ++e) {
      Send(6, 12, 1);
      EXPECT_EQ(cars[6].pParticles->pEngineFire2 != nullptr, e >= first) << e;
    }
    EXPECT_EQ(PresPosRandF(), draws[first + 1]) << "no draw while the second fire burns";
    ParticleSysObjT* fire = S(cars[6].pParticles->pEngineFire);
    ParticleSysObjT* fire2 = S(cars[6].pParticles->pEngineFire2);
    ASSERT_TRUE(fire && fire2);
    EXPECT_EQ(fire->minSpeed, 6.0f);
    EXPECT_EQ(fire2->minSpeed, 1.5f);
    EXPECT_TRUE(SameLocal(fire, PARTICLE_ENGINE_FIRE, _EvParticles_Pos[0][4]));
    EXPECT_TRUE(SameLocal(fire2, PARTICLE_ENGINE_FIRE2, _EvParticles_Pos[0][6]));
    Send(6, 12, 0);
    EXPECT_FALSE(fire->active);
    EXPECT_FALSE(fire2->active);
  }
  // One sound on per fire started, one off per "off".
  EXPECT_EQ(Sounds("NSndGameFireStarter"), std::vector<std::string>(
                                               {"6 1 17", "6 0 17", "6 1 17", "6 0 17", "6 1 17", "6 0 17", "6 1 17",
                                                "6 0 17"}));
  // Without its hood the engine burns at the smoke's point.
  cars[6].pBodyDamage->aiZoneState[9] = 2;
  // With body zone 9 in state 2 the fire starts at point 13 instead of point 4.
  Send(6, 12, 1);
  EXPECT_TRUE(SameLocal(S(cars[6].pParticles->pEngineFire), PARTICLE_ENGINE_FIRE, _EvParticles_Pos[0][13]));
}

TEST_F(CarFxTest, FuelTankFireTakesTheSecondFireAndRunsTheTrail) {
  // The second engine fire depends on a random draw, so the event is repeated until it appears;
  // the fixed seed makes the number of repeats the same on every run.
  PresRandSeed(3);
  while (!cars[7].pParticles->pEngineFire2) Send(7, 12, 1);
  ParticleSysObjT* fire2 = S(cars[7].pParticles->pEngineFire2);
  // Starting the tank fire ends the second engine fire at once and clears its slot.
  Send(7, 7, 1);
  EXPECT_FALSE(fire2->active);
  EXPECT_EQ(cars[7].pParticles->pEngineFire2, nullptr);
  ParticleSysObjT* tank = S(cars[7].pParticles->pFuelTankFire);
  ASSERT_NE(tank, nullptr);
  EXPECT_EQ(tank->minSpeed, 6.0f);
  EXPECT_TRUE(SameLocal(tank, PARTICLE_FUELTANK_FIRE, _EvParticles_Pos[0][9]));
  // The trail follows the tank fire: the car is entered when the fire starts and removed when it
  // is put out.
  EXPECT_EQ(_FlameTrail_aCars[0].pCar, &cars[7]);
  Send(7, 7, 0);
  EXPECT_FALSE(tank->active);
  EXPECT_EQ(_FlameTrail_aCars[0].pCar, nullptr);
  // Without a fire to find, the "off" would never stop a sound or trail
  // started for it: an exhausted pool starts neither.
  Exhaust(PARTICLE_FUELTANK_FIRE);
  Send(8, 7, 1);
  Send(8, 7, 0);
  EXPECT_EQ(_FlameTrail_aCars[0].pCar, nullptr);
  std::vector<std::string> fuel;
  // Engine fires report through the same call with sound 17, so only entries ending in 8, those
  // for sound 18, are kept. Car 7's pair must be all there is, with nothing from car 8.
  for (const std::string& s : Sounds("NSndGameFireStarter"))
    if (s.back() == '8') fuel.push_back(s);
  EXPECT_EQ(fuel, std::vector<std::string>({"7 1 18", "7 0 18"}));
  // Fuel-tank smoke.
  Send(9, 8, 1);
  ParticleSysObjT* smoke = S(cars[9].pParticles->pFuelTankSmoke);
  ASSERT_NE(smoke, nullptr);
  EXPECT_TRUE(SameLocal(smoke, PARTICLE_FUELTANK_SMOKE, _EvParticles_Pos[0][10]));
  Send(9, 8, 0);
  EXPECT_FALSE(smoke->active);
}

TEST_F(CarFxTest, DebrisBackfireTyreDebrisAndCornerDust) {
  cars[10].pPhysObj->vMomentum = {100, 200, 0, 0};
  cars[10].pPhysObj->vVelocity = {1, 2, 0, 0};
  // Location 9 is the last one accepted; these three must be dropped without taking a system.
  for (u8 loc : {10, 11, 255}) {
    RaceEventCarParticles_T p = Ev(10, 9, 1);
    p.zone = loc;
    Send(p);
  }
  EXPECT_EQ(InUse(PARTICLE_COLLISION_DEBRIS), 0) << "locations past 9";
  RaceEventCarParticles_T p = Ev(10, 9, 1);
  p.zone = 9;
  Send(p);
  ASSERT_EQ(InUse(PARTICLE_COLLISION_DEBRIS), 1);
  const ParticlePoolT* pool = ParticlePoolGet(ParticlesGetPoolID(PARTICLE_COLLISION_DEBRIS));
  const ParticleSysObjT* debris = nullptr;
  // The test finds the system by scanning its pool for an active one. The count of 1 checked above
  // means there is just one to find.
  for (u32 i = 0; i < pool->numSystems; ++i)
    if (pool->psysList[i]->active) debris = pool->psysList[i];
  // The debris flies on with the car's motion, y twice x as in the vectors set above.
  EXPECT_FLOAT_EQ(debris->emitterVel.vx, 35.0f);
  EXPECT_FLOAT_EQ(debris->emitterVel.vy, 70.0f);
  EXPECT_EQ(debris->numExtColNodes, 1);

  // The last argument picks the tyre, and tyre 3's debris starts at effect point 3.
  Send(10, 21, 1, 3);
  const ParticlePoolT* tyre = ParticlePoolGet(ParticlesGetPoolID(PARTICLE_TIRE_DEBRIS));
  const ParticleSysObjT* bits = nullptr;
  for (u32 i = 0; i < tyre->numSystems; ++i)
    if (tyre->psysList[i]->active) bits = tyre->psysList[i];
  ASSERT_NE(bits, nullptr);
  EXPECT_FLOAT_EQ(bits->emitterVel.vx, 36.0f);  // 0.6 x 60 ft/s
  EXPECT_TRUE(SameLocal(bits, PARTICLE_TIRE_DEBRIS, _EvParticles_Pos[0][3]));

  Send(10, 19, 1);
  const ParticlePoolT* bf = ParticlePoolGet(ParticlesGetPoolID(PARTICLE_BACKFIRE));
  const ParticleSysObjT* pop = nullptr;
  for (u32 i = 0; i < bf->numSystems; ++i)
    if (bf->psysList[i]->active) pop = bf->psysList[i];
  ASSERT_NE(pop, nullptr);
  // The backfire has no parent transform, so it does not follow the car after it starts, unlike
  // the effects checked with SameLocal.
  EXPECT_EQ(pop->hasParentXform, 0);
  EXPECT_EQ(pop->uUserFlags & 1, 1);
  EXPECT_EQ(pop->bSpreadEmission, 0);
  EXPECT_EQ(cars[10].pParticles->pDamageSmoke, nullptr) << "not recorded";

  for (u8 side : {0, 1}) {
    Send(11 + side, 20, 1, side);
    ParticleSysObjT* dust = S(cars[11 + side].pParticles->pDamageSmoke);
    ASSERT_NE(dust, nullptr);
    // Side 0 uses point 12 at x -4.8 and side 1 uses point 11 at x 4.8, so the point numbers run
    // opposite to the sides.
    EXPECT_TRUE(SameLocal(dust, PARTICLE_CORNER_DUST, _EvParticles_Pos[0][side ? 11 : 12]));
    Send(11 + side, 20, 0, side);
    EXPECT_TRUE(Cut(dust));
  }
}

TEST_F(CarFxTest, ARetiredCarStartsNothingInTheRaceButDoesInAReplay) {
  _AICar_aData[12].bOutOfRace = 1;
  // Covers wheel smoke, puffs, debris, engine smoke, fire, backfire, corner dust and tyre debris,
  // so the check cannot be left to a single handler.
  for (s32 type : {0, 2, 9, 10, 12, 19, 20, 21}) Send(12, type, 1);
  EXPECT_EQ(ParticleLimitsGetCount(), 0);
  EXPECT_EQ(cars[12].pParticles->pEngineSmoke, nullptr);
  carfx::g_flowStage = FS_RACE_REPLAY;
  // The car is still marked out of the race here; only the flow stage has changed.
  Send(12, 11, 1);
  EXPECT_NE(cars[12].pParticles->pEngineSmoke, nullptr);
  // An "off" is handled either way.
  carfx::g_flowStage = FS_RACE_RACE;
  // If a retired car's "off" were dropped as well, an effect already running would have nothing to
  // stop it.
  Send(12, 11, 0);
  EXPECT_EQ(cars[12].pParticles->pEngineSmoke, nullptr);
}

TEST_F(CarFxTest, PayloadsNamingNothingAreIgnored) {
  const u32 car = EQCarToSlot(&cars[13]);
  // Type 14 lies inside the range but has no handler, so a range check alone is not enough. The
  // slot must name the exact start of a car record: 4 bytes further on, or one record past the
  // last car, must be refused before it is used as a pointer.
  struct Case {
    const char* what;
    u32 slot;
    s32 type;
    u8 index;
  } const cases[] = {
      {"type -1", car, -1, 0},          {"type 24", car, 24, 0},        {"type 14", car, 14, 0},
      {"type huge", car, 1 << 30, 0},   {"wheel 4", car, 0, 4},         {"peel wheel 200", car, 4, 200},
      {"puff slot 4", car, 2, 4},       {"tyre debris 9", car, 21, 9},  {"no car", 0, 11, 0},
      {"inside a record", car + 4, 11, 0}, {"past the records", EQCarToSlot(&cars[CAR_MAX - 1]) + u32(sizeof(Car_t)), 11, 0},
      {"unmapped", 0x7FFFFFF0u, 11, 0},
  };
  for (const Case& c : cases) {
    RaceEventCarParticles_T p;
    p.car = c.slot;
    p.particleType = c.type;
    // The index goes in through the tire field for each case, whether the handler reads it as a
    // wheel, a puff slot or a tyre.
    p.tire = c.index;
    p.on = 1;
    Send(p);
    // The count is not reset between cases, so a system started by one bad payload would make the
    // later cases fail too; the first failure names the culprit.
    EXPECT_EQ(ParticleLimitsGetCount(), 0) << c.what;
  }
  // A car model outside the table takes the first body kind's points.
  cars[13].pSetup->uCarModel = 99;
  EXPECT_EQ(EvParticlesBodyKind(&cars[13]), 0);
  for (u32 model = 0; model < 17; ++model) {
    // Models 0 to 16 must agree with the series table, which decides the set of effect points each
    // car uses.
    cars[13].pSetup->uCarModel = model;
    EXPECT_EQ(EvParticlesBodyKind(&cars[13]), SeriesDataC::FromCarModel(s32(model))) << model;
  }
}

TEST_F(CarFxTest, TheQueuedEventReachesItsHandler) {
  const RaceEventCarParticles_T p = Ev(14, 11, 1);
  // A return of 0 means the event was accepted. The smoke is looked for only after
  // EQProcessEvents, which hands queued events to their handlers.
  ASSERT_EQ(EQEnqueueEvent(sizeof p, EQ_CarParticles, &p, 0), 0u);
  EQProcessEvents();
  EXPECT_NE(cars[14].pParticles->pEngineSmoke, nullptr);
}

}  // namespace

namespace {
using carfx::CarFxTest;

// The car's effects from above on the reference rasterizer: the picture
// repeats byte for byte and shows the effects over the black ground.
std::vector<u8> EffectsPicture(CarFxTest& t) {
  // The scene is rebuilt on each call, so two calls give equal pictures only if the effect state
  // was reset between them.
  carfx::EffectsScene();
  return carfx::EffectsDraw(t, t.ref_.get());
}

TEST_F(CarFxTest, TheCarsEffectsFromAbove) {
  const std::vector<u8> a = EffectsPicture(*this);
  u32 lit = 0;
  // A pixel counts as lit when any of its first three bytes is not zero. The fourth is left out,
  // as it could be set on black ground too.
  for (size_t i = 0; i < a.size(); i += 4) lit += a[i] || a[i + 1] || a[i + 2];
  EXPECT_GT(lit, 64u) << "the effects show";
  EXPECT_GT(_FlameTrail_iNumEmitters, 3);
  EXPECT_NE(SparksGetSystem(0, 1), nullptr);
  // Again from the start: the same picture.
  ParticlesResetAllDefault();
  // The car's effect slots are cleared along with the pools. Pointers left from the first run
  // would make the slots look taken, and the effects would not start again.
  SparksInit();
  *cars[0].pParticles = {};
  EXPECT_EQ(EffectsPicture(*this), a);
}
}  // namespace
