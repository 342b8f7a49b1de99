// Race particles: pools from the database and the effects file, borrowing,
// freezing and resets; the distance emitter, growth stunt and flames; the
// drawing of quads, ramps, rolls and blends; and the per-car budget.
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <utility>

#include "game/render/particle_fixture.h"
#include "game/world/ptrack_fixture.h"
#include "game/world/ptrack_query.h"
#include "game/world/ptrackloc.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "platform/mtx.h"

namespace {

using parttest::ParticleTest;
using parttest::PoolTable;
using parttest::Translation;

constexpr f32 kT = 1.0f / 60.0f;

// ---- pools ------------------------------------------------------------------------------
TEST_F(ParticleTest, PoolsFollowTheDatabaseRowsOfThePlayerCount) {
  // With PoolTable each of the 25 types gets the same pool size, so the totals are 25 times that
  // size: 2 gives 50 and 3 gives 75. Three players have no rows at all, which must give no pools
  // and not an error.
  struct Case {
    const char* what;
    std::string source;
    s32 players;
    u16 total, tyreSmoke;
  } const cases[] = {
      {"two players", PoolTable(3, 2), 2, 50, 2},
      {"one player", PoolTable(3, 2), 1, 75, 3},
      {"no rows for three", PoolTable(3, 2), 3, 0, 0},
      {"sample, one player", dbbuild::kVeltraSource, 1, 118, 12},
      {"sample, two players", dbbuild::kVeltraSource, 2, 93, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.source, c.players);
    EXPECT_EQ(ParticlesGetMaxNumSystems(), c.total);
    // Summed from the pools themselves, so the reported maximum is checked against what was really
    // created.
    u32 systems = 0;
    for (u32 t = 0; t < PARTICLE_NUM_TYPES; ++t) {
      const u16 id = ParticlesGetPoolID(t);
      if (!c.total) {
        EXPECT_EQ(id, PARTICLE_NO_POOL) << t;
        continue;
      }
      ASSERT_NE(id, PARTICLE_NO_POOL) << t;
      const ParticlePoolT* pool = ParticlePoolGet(id);
      ASSERT_NE(pool, nullptr) << t;
      systems += pool->numSystems;
      // Every type's system found its texture by name.
      EXPECT_TRUE(pool->psysList[0]->useTexture && pool->psysList[0]->pAnimDat) << t;
    }
    EXPECT_EQ(systems, c.total);
    // Without rows there is no pool to look into, so a missing pool counts as zero systems here
    // and is not dereferenced.
    EXPECT_EQ(ParticlesGetPoolID(PARTICLE_TIRE_SMOKE) == PARTICLE_NO_POOL
                  ? 0
                  : ParticlePoolGet(ParticlesGetPoolID(PARTICLE_TIRE_SMOKE))->numSystems,
              c.tyreSmoke);
    // The barest request: no parent, no local transform, no planes and no car. It must still be
    // served whenever the type has a pool.
    Particles_parm_t r{PARTICLE_ENGINE_SMOKE, nullptr, nullptr, 0, nullptr, nullptr};
    EXPECT_EQ(ParticleAdd(&r) != nullptr, c.total > 0);
    // Heaps, database and module are built once per set-up, so each case takes them down and
    // builds them anew. The last SetUp is paired with the TearDown the test framework runs itself.
    TearDown();
    SetUp();
  }
}

// The sample disc's files sit at the types' resource indexes: the names the
// drawing and the effects rely on, and the custom meanings of the tyre
// smokes and fires.
TEST_F(ParticleTest, EachTypesFileIsAtItsResourceIndex) {
  Start(dbbuild::kVeltraSource, 1);
  // A set drops duplicates, so 25 members mean that no two types share a file. With index 9 absent
  // and 25 the highest, the indexes from 0 to 25 are all taken but that one.
  std::set<u16> resources(std::begin(_ParticleRes), std::end(_ParticleRes));
  EXPECT_EQ(resources.size(), 25u);
  EXPECT_EQ(resources.count(9), 0u);
  EXPECT_EQ(*resources.rbegin(), 25u);
  // Returns a copy of the definition in the pool's parameters, so it shows what the file held,
  // untouched by any borrowed system.
  auto def = [](u32 type) { return ParticlePoolGet(ParticlesGetPoolID(type))->poolParm.SysDef; };
  EXPECT_STREQ(def(PARTICLE_BOTTOM_OUT_WORLD).name, "BotOutSm");
  for (u32 t : {PARTICLE_TIRE_SMOKE, PARTICLE_TIRE_PEEL, PARTICLE_TIRE_SMOKE_GRASS, PARTICLE_TIRE_SMOKE_DIRT}) {
    // Below 1 the distance emitter's spacing is over a foot. For these types maxSpeed is the size
    // at which growth is held, so it has to lie above the starting size or a trail could not grow
    // at all.
    EXPECT_LT(def(t).particlesPerSec, 1.0f) << t;  // particles per foot
    EXPECT_GT(def(t).maxSpeed, def(t).sizeBase) << t;
  }
  // For fires minSpeed is the reach of a standing flame in feet. The flames test below uses the
  // same 6.0 and finds it again in maxPPS.
  for (u32 t : {PARTICLE_ENGINE_FIRE, PARTICLE_ENGINE_FIRE2, PARTICLE_FUELTANK_FIRE}) EXPECT_EQ(def(t).minSpeed, 6.0f);
}

TEST_F(ParticleTest, AddBorrowsFromTheTypesPoolAndRefusesWhatItCannotServe) {
  Mat_t parent = Translation(10, 20, 30);
  // The fields are type, parent, local transform, number of planes, planes and car. This request
  // leaves out everything after the parent.
  Particles_parm_t r{PARTICLE_ENGINE_SMOKE, &parent, nullptr, 0, nullptr, nullptr};
  EXPECT_EQ(ParticleAdd(&r), nullptr) << "before start";
  Start(PoolTable(2, 2));
  // 25 is the first number past the last type, and 0xFFFFFFFF is what a type of -1 becomes as
  // unsigned. Both ends must be refused before the type is used as an index.
  for (u32 type : {25u, 26u, 1000u, 0xFFFFFFFFu}) {
    Particles_parm_t bad = r;
    bad.type = type;
    EXPECT_EQ(ParticleAdd(&bad), nullptr) << type;
  }
  EXPECT_EQ(ParticleAdd(nullptr), nullptr);
  ParticleSysObjT* a = ParticleAdd(&r);
  ParticleSysObjT* b = ParticleAdd(&r);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(ParticleAdd(&r), nullptr) << "the pool of two is empty";
  // No local transform and none of its own: a unit one, in use.
  EXPECT_EQ(a->useLocalXform, 1);
  // Elements 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, hence the test for multiples of
  // five.
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(a->localXform.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
  // The system keeps the address of the parent matrix and not a copy. The matrix therefore has to
  // outlive the system, and moving it moves the emitter.
  EXPECT_EQ(a->hasParentXform, 1);
  EXPECT_EQ(a->pParentXform, &parent);
  EXPECT_EQ(a->bSpreadEmission, 1);
  // The last emitter position starts at the parent's own place. Left at the origin, the first step
  // would see a jump from there to (10, 20, 30).
  EXPECT_EQ(a->LastEmitterPos.vx, 10.0f);
  EXPECT_EQ(a->LastEmitterPos.vz, 30.0f);
  // Gives one of the two systems back, without which the request with a local transform below
  // would find the pool empty.
  ParticleDel(a);
  // A local transform in the game's Z-up terms: 5 ft above the parent, and
  // the library's up is the world's up.
  const Mat_t up5 = Translation(0, 0, 5);
  // Nine planes, one more than a system holds. The second has its own normal and a w of 2, so the
  // copy's order can be checked.
  const Vec4_t planes[9] = {{0, 0, 1, -1}, {1, 0, 0, 2}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0},
                            {0, 0, 1, 0},  {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
  Car_t car{};
  car.iCarIndex = 7;
  car.cPlayerIndex = -1;
  Particles_parm_t withLocal{PARTICLE_ENGINE_SMOKE, &parent, &up5, 9, planes, &car};
  ParticleSysObjT* c = ParticleAdd(&withLocal);
  ASSERT_NE(c, nullptr);
  // The emission matrix is the local transform carried through the parent: 30 from the parent plus
  // 5 from the local one gives the height of 35.
  Mat_t M;
  ParticlesEmitXform(c, &M);
  EXPECT_NEAR(M.m[3], 10.0f, 1e-5f);
  EXPECT_NEAR(M.m[7], 20.0f, 1e-5f);
  EXPECT_NEAR(M.m[11], 35.0f, 1e-5f);
  // Elements 6 and 10 are the world y and z of the library's z axis. It points along world -y, as
  // a quarter turn about x makes it when library y becomes world z.
  EXPECT_NEAR(M.m[6], -1.0f, 1e-6f) << "library y is world z";
  EXPECT_NEAR(M.m[10], 0.0f, 1e-5f);
  // At most eight external planes; the car's index and the budget entry.
  EXPECT_EQ(c->numExtColNodes, 8);
  EXPECT_EQ(c->extColNodes[1].colData.planeData.planeEq.vw, 2.0f);
  // pad0 carries the car's index for as long as the system is borrowed. Drawing reads it again to
  // find the car that bottom-out smoke belongs to.
  EXPECT_EQ(c->pad0, 7);
  // System b is still borrowed, but its request named no car, so only the system with a car takes
  // part in the budget.
  ASSERT_EQ(ParticleLimitsGetCount(), 1);
  EXPECT_EQ(ParticleLimitsGetEntries()[0].pSys, c);
  EXPECT_EQ(ParticleLimitsGetEntries()[0].iType, s32(PARTICLE_ENGINE_SMOKE));
}

TEST_F(ParticleTest, AutoDeleteEndsEmissionOrWaitsForTheLastParticle) {
  Start(PoolTable(2, 2));
  Mat_t parent = Translation(0, 0, 0);
  Particles_parm_t r{PARTICLE_ENGINE_SMOKE, &parent, nullptr, 0, nullptr, nullptr};
  ParticleSysObjT* a = ParticleAdd(&r);
  ParticleSysObjT* b = ParticleAdd(&r);
  for (int i = 0; i < 20; ++i) ParticlesUpdateAll(2);
  ASSERT_GT(a->numParticles, 0u);
  // Taken before the call, because the second way of auto-deleting must leave the rate as it was
  // while the first sets it to zero.
  const f32 rate = b->particlesPerSec;
  ParticleAutoDelZeroEmit(a);
  ParticleAutoDelZeroParticles(b);
  EXPECT_EQ(a->particlesPerSec, 0.0f);
  EXPECT_EQ(b->particlesPerSec, rate) << "keeps emitting";
  // With the rate at zero the count can only stay or fall, since particles already out live to
  // their end.
  const u32 before = a->numParticles;
  ParticlesUpdateAll(2);
  EXPECT_LE(a->numParticles, before) << "no new particles";
  // The system goes back to its pool once its last particle has died. The bound of 400 turns a
  // system that does not end into a failure and not a hang.
  for (int i = 0; i < 400 && a->active; ++i) ParticlesUpdateAll(2);
  EXPECT_FALSE(a->active);
  // The one still borrowed is b, which goes on emitting and so does not run out of particles.
  EXPECT_EQ(ParticlePoolGet(ParticlesGetPoolID(PARTICLE_ENGINE_SMOKE))->numBorrowed, 1);
  EXPECT_TRUE(b->active);
}

TEST_F(ParticleTest, FrozenParticlesStayAndKeepBeingDrawnThenResume) {
  Start(PoolTable(2, 2));
  Mat_t parent = Translation(0, 0, 0);
  Particles_parm_t r{PARTICLE_ENGINE_SMOKE, &parent, nullptr, 0, nullptr, nullptr};
  ParticleSysObjT* s = ParticleAdd(&r);
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 10; ++i) ParticlesUpdateAll(2);
  ASSERT_GT(s->numParticles, 0u);
  ParticleSysObjT* const* cache = nullptr;
  // The update fills the list of systems to draw, and drawing works from that list. This is why a
  // frozen frame can still be drawn: the list is left standing.
  ASSERT_EQ(ParticlesGetDrawCache(&cache), 1u);
  EXPECT_EQ(cache[0], s);
  const u32 n = s->numParticles;
  // Copied by value, so it can be held against the same particle after the frozen updates and
  // again after the thaw.
  const Vec3_t at = s->pArray[0]->pos[1];
  ParticlesSetFrozen(1);
  for (int i = 0; i < 5; ++i) ParticlesUpdateAll(2);
  EXPECT_EQ(s->numParticles, n);
  EXPECT_EQ(s->pArray[0]->pos[1].vz, at.vz);
  EXPECT_EQ(ParticlesGetDrawCache(&cache), 1u);
  // The recorder is shared and its count keeps rising, so only the difference across the draw
  // means anything.
  const u64 draws = parttest::Rec().drawCount;
  ParticlesDrawAll(1);
  EXPECT_GT(parttest::Rec().drawCount, draws) << "the frozen frame is drawn";
  ParticlesSetFrozen(0);
  ParticlesUpdateAll(2);
  EXPECT_NE(s->pArray[0]->pos[1].vz, at.vz) << "moves on from where it stood";
}

TEST_F(ParticleTest, ResetLeavesNothingActiveOrDrawn) {
  Start(PoolTable(2, 2));
  Mat_t parent = Translation(0, 0, 0);
  // Four types with different ways of emitting: the plain emitter, the flames and the distance
  // emitter, so the reset is tried on each kind of state.
  for (u32 t : {PARTICLE_ENGINE_SMOKE, PARTICLE_SPARKS_WALL, PARTICLE_ENGINE_FIRE, PARTICLE_TIRE_SMOKE}) {
    Particles_parm_t r{t, &parent, nullptr, 0, nullptr, nullptr};
    ParticleSysObjT* s = ParticleAdd(&r);
    ASSERT_NE(s, nullptr) << t;
    // Tyre smoke lays particles by distance travelled and needs its starting position and rate set
    // before the first update.
    if (t == PARTICLE_TIRE_SMOKE) ParticlesInitDistEmit(s);
  }
  for (int i = 0; i < 10; ++i) {
    // All four systems point at this one matrix. The distance emitter lays nothing while its
    // parent stands still, so the parent is moved 3 ft before each update.
    parent.m[3] += 3.0f;
    ParticlesUpdateAll(2);
  }
  ParticleSysObjT* const* cache = nullptr;
  ASSERT_EQ(ParticlesGetDrawCache(&cache), 4u);
  AbsentClearJournal();
  ParticlesResetAllDefault();
  for (u32 t = 0; t < PARTICLE_NUM_TYPES; ++t) EXPECT_EQ(ParticlePoolGet(ParticlesGetPoolID(t))->numBorrowed, 0) << t;
  // The first draw comes straight after the reset, before an update can rebuild the draw list, so
  // a list still naming returned systems would show up here. The second draw checks the rebuilt
  // list.
  const u64 draws = parttest::Rec().drawCount;
  ParticlesDrawAll(1);
  ParticlesUpdateAll(2);
  ParticlesDrawAll(1);
  EXPECT_EQ(parttest::Rec().drawCount, draws);
  EXPECT_EQ(ParticlesGetDrawCache(&cache), 0u);
}

// The pool's plane record: the system's own plane carried into the parent's
// frame at the borrow, and turned by the parent at each update.
TEST_F(ParticleTest, OwnCollisionPlaneFollowsTheParent) {
  Start(dbbuild::kVeltraSource, 1);
  ParticleSysObjT* s = nullptr;
  Mat_t parent = Translation(100, 0, 0);
  Particles_parm_t r{PARTICLE_ENGINE_SMOKE, &parent, nullptr, 0, nullptr, nullptr};
  ASSERT_NE(s = ParticleAdd(&r), nullptr);
  // The sample files use ground planes: give this one a plane of its own.
  s->collisionType = PCOL_PLANE;
  // The normal comes first, then a point on the plane, both in the library's terms with y up: a
  // floor 2 ft above the emitter.
  PColPlaneTypeT pl{{0, 1, 0}, {0, 2, 0}, 0};
  std::memcpy(s->collisionData, &pl, sizeof pl);
  ParticleDel(s);
  // The pool is handed out as const, and the test writes its parameters directly. The plane has to
  // be there before the next borrow, because the record is made at that moment.
  ParticlePoolT* pool = const_cast<ParticlePoolT*>(ParticlePoolGet(ParticlesGetPoolID(PARTICLE_ENGINE_SMOKE)));
  pool->poolParm.SysDef.collisionType = PCOL_PLANE;
  std::memcpy(pool->poolParm.SysDef.collisionData, &pl, sizeof pl);
  ASSERT_NE(s = ParticleAdd(&r), nullptr);
  // Two vectors per pool, the normal and then the point, already turned into the parent's axes:
  // library y of 1 and 2 becomes z of 1 and 2.
  const Vec3_t* rec = ParticlesGetColPlane(ParticlesGetPoolID(PARTICLE_ENGINE_SMOKE));
  ASSERT_NE(rec, nullptr);
  EXPECT_NEAR(rec[0].vz, 1.0f, 1e-6f) << "library up is the parent's z";
  EXPECT_NEAR(rec[1].vz, 2.0f, 1e-6f);
  ParticlesUpdateAll(1);
  // The collision data is a raw byte buffer that holds a different struct for each collision type,
  // so it is copied out rather than cast.
  std::memcpy(&pl, s->collisionData, sizeof pl);
  // The parent stands at x = 100, so the point moves there and keeps its height of 2. The normal
  // is a direction and takes no part in the shift.
  EXPECT_NEAR(pl.planePoint.vx, 100.0f, 1e-4f);
  EXPECT_NEAR(pl.planePoint.vz, 2.0f, 1e-5f);
  EXPECT_NEAR(pl.planeNorm.vz, 1.0f, 1e-6f);
}

// ---- custom behaviours ----------------------------------------------------------------------
partparm::Parms Smoke(f32 perUnit, f32 minSpeed) {
  partparm::Parms p = partparm::Default();
  // The distance emitter reads this field as particles per foot of path: 2.0 means one every 0.5
  // ft.
  p.def.particlesPerSec = perUnit;
  // For a distance emitter this is the movement under which the trail ends. A negative value means
  // that it does not end by itself.
  p.def.minSpeed = minSpeed;
  // With no speed of their own the particles stay where they were laid, so their positions show
  // the spacing exactly.
  p.def.speed = p.def.speedRange = 0.0f;
  p.ramp.clear();
  return p;
}

TEST_F(ParticleTest, DistanceEmitterLaysParticlesAlongThePath) {
  LibOnly();
  ParticleSysObjT* s = MakeSystem(Smoke(2.0f, -1.0f));
  ASSERT_NE(s, nullptr);
  Mat_t parent = Translation(3, 0, 0);
  s->pParentXform = &parent;
  s->hasParentXform = 1;
  ParticlesInitDistEmit(s);
  // The rate moves into emitterSpeed at the start, and zero there later means that the trail has
  // ended.
  EXPECT_EQ(s->emitterSpeed, 2.0f);
  EXPECT_EQ(s->LastEmitterPos.vx, 3.0f);
  // Set back by hand so that the next step sees a path from 0 to 3 ft.
  s->LastEmitterPos = {0, 0, 0};
  _ParticlesDistEmitGenNew(s, kT);
  // 3 ft at 2 per foot gives 6 particles. They are laid from the emitter backwards, at 3.0, 2.5
  // and so on down to 0.5.
  ASSERT_EQ(s->numParticles, 6u);
  for (u32 i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(s->pArray[i]->pos[1].vx, 3.0f - 0.5f * f32(i)) << i;
  EXPECT_EQ(s->LastEmitterPos.vx, 3.0f);
  // A step shorter than the spacing lays nothing, and is not carried over.
  parent.m[3] = 3.4f;
  // Two moves of 0.4 ft, each under the spacing of 0.5. If the remainder were carried over, the
  // second would reach 0.8 and lay a seventh particle.
  _ParticlesDistEmitGenNew(s, kT);
  parent.m[3] = 3.8f;
  _ParticlesDistEmitGenNew(s, kT);
  EXPECT_EQ(s->numParticles, 6u);
}

TEST_F(ParticleTest, DistanceEmitterStopsWhenTheCarStopsOrTheTrailIsFull) {
  // A trail ends when it is old enough and hardly moves, or when it reaches its particle limit. A
  // move of 0.05 against a minSpeed of 0.1 ends one aged 1.5 but not one aged 0.5. A negative
  // minSpeed rules out both endings.
  struct Case {
    const char* what;
    f32 minSpeed, age, move;
    u32 limit;
    bool stopped;
  } const cases[] = {
      {"stopped after a second", 0.1f, 1.5f, 0.05f, 0, true},
      {"standing still", 0.1f, 1.5f, 0.0f, 0, true},
      {"young", 0.1f, 0.5f, 0.05f, 0, false},
      {"moving", 0.1f, 1.5f, 3.0f, 0, false},
      {"never with -0.1", -0.1f, 1.5f, 0.0f, 0, false},
      {"full", 0.1f, 0.0f, 3.0f, 4, true},
      {"full, never with -0.1", -0.1f, 0.0f, 3.0f, 4, false},
  };
  LibOnly();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    partparm::Parms p = Smoke(2.0f, c.minSpeed);
    p.def.useParticleLimit = c.limit != 0;
    p.def.particleLimit = c.limit;
    ParticleSysObjT* s = MakeSystem(p);
    ASSERT_NE(s, nullptr);
    Mat_t parent = Translation(c.move, 0, 0);
    s->pParentXform = &parent;
    s->hasParentXform = 1;
    ParticlesInitDistEmit(s);
    // Position and age are set after the initialisation, which writes the last position itself.
    // The path of this step is then exactly c.move.
    s->LastEmitterPos = {0, 0, 0};
    s->fAgeTime = c.age;
    _ParticlesDistEmitGenNew(s, kT);
    EXPECT_EQ(s->emitterSpeed == 0.0f, c.stopped);
    if (c.limit) {
      // A 3 ft path asks for 6 particles, but the limit of 4 holds even for a trail that must not
      // end.
      EXPECT_EQ(s->numParticles, c.limit);
    }
    // The system points at this pass's parent matrix, so it leaves the library's list before the
    // matrix goes out of scope.
    ObjDelFromList(ParticleLibGetSysList(), &s->header);
  }
}

// Particles just below the size limit, in a system of 100.
ParticleSysObjT* Trail(ParticleTest* t, u32 n, f32 maxPPS) {
  partparm::Parms p = Smoke(1.0f, -1.0f);
  p.def.maxSpeed = 2.0f;  // the size limit
  p.def.diffusionGrowth = 6.0f;  // 0.1 a step
  p.def.minPPS = 0.0f;
  ParticleSysObjT* s = t->MakeSystem(p);
  if (!s) return nullptr;
  // For trails this field is the number of particles that may grow past the size limit in one
  // step.
  s->maxPPS = maxPPS;  // any float, as the effects may leave it
  s->numParticles = n;
  for (u32 i = 0; i < n; ++i) {
    ParticleT* q = s->pArray[i];
    *q = ParticleT{};
    q->active = 1;
    // One step of 0.1 takes 1.95 to 2.05, over the limit of 2.0, so every particle needs a grant
    // to grow.
    q->size = q->diffuseScale = 1.95f;
    q->fLifespan = 10.0f;
  }
  return s;
}

TEST_F(ParticleTest, GrowthStuntHoldsAYoungTrailBelowTheLimit) {
  // The system has room for 100, and while it is still laying, growth past the limit waits for a
  // quarter of that: 24 particles get no grant and 25 get all 3. A trail that has ended, with an
  // emitterSpeed of 0, skips this wait, so 10 are enough.
  struct Case {
    const char* what;
    u32 particles;
    f32 emitterSpeed, maxPPS;
    u32 grown;
  } const cases[] = {
      {"young and laying", 24, 1.0f, 3.0f, 0},
      {"a quarter", 25, 1.0f, 3.0f, 3},
      {"laid", 10, 0.0f, 3.0f, 3},
      {"fraction", 30, 0.0f, 3.7f, 3},
      {"negative", 30, 0.0f, -5.0f, 0},
      {"not a number", 30, 0.0f, std::numeric_limits<f32>::quiet_NaN(), 0},
      {"huge", 30, 0.0f, 1e30f, 30},
  };
  LibOnly();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParticleSysObjT* s = Trail(this, c.particles, c.maxPPS);
    ASSERT_NE(s, nullptr);
    s->emitterSpeed = c.emitterSpeed;
    // The grant count goes from float to integer in this call, so the odd values of maxPPS must
    // come out as 0 or as the whole trail: 3.7 gives 3, and 1e30 lets all 30 grow.
    _ParticlesGrowthStuntUpdate(s, kT);
    u32 grown = 0, held = 0;
    for (u32 i = 0; i < s->numParticles; ++i) {
      grown += s->pArray[i]->diffuseScale > 2.0f;
      // An exact comparison is right here, as a held particle must keep its size to the last bit.
      held += s->pArray[i]->diffuseScale == 1.95f;
    }
    EXPECT_EQ(grown, c.grown);
    // Each particle has either grown a full step or not changed. One clamped to the limit of 2.0
    // would be in neither count.
    EXPECT_EQ(grown + held, c.particles);
    // The growers are the last in the array.
    if (c.grown && c.grown < c.particles) {
      EXPECT_GT(s->pArray[c.particles - 1]->diffuseScale, 2.0f);
    }
    ObjDelFromList(ParticleLibGetSysList(), &s->header);
  }
  // Particles below the limit grow freely; one already over it takes one
  // of the grants; a zero lifespan reads as the start of life.
  ParticleSysObjT* s = Trail(this, 30, 2.0f);
  s->emitterSpeed = 0.0f;
  s->pArray[0]->size = s->pArray[0]->diffuseScale = 1.0f;
  s->pArray[1]->size = s->pArray[1]->diffuseScale = 2.5f;
  s->pArray[2]->fLifespan = 0.0f;
  s->pArray[2]->fAgeTime = 0.5f;
  _ParticlesGrowthStuntUpdate(s, kT);
  EXPECT_FLOAT_EQ(s->pArray[0]->diffuseScale, 1.1f);
  EXPECT_FLOAT_EQ(s->pArray[1]->diffuseScale, 2.6f);
  u32 grown = 0;
  // Of the two grants particle 1 has used one, so a single grant is left for the 28 particles from
  // index 2 on.
  for (u32 i = 2; i < 30; ++i) grown += s->pArray[i]->diffuseScale > 2.0f;
  EXPECT_EQ(grown, 1u);
  // An age of 0.5 over a lifespan of zero would be an infinite share of life, so the result has to
  // be set without dividing.
  EXPECT_EQ(s->pArray[2]->percentLife, 0.0f);
}

partparm::Parms Fire(f32 pps) {
  partparm::Parms p = partparm::Default();
  p.def.particlesPerSec = pps;
  // The height of the flame when the fire stands still. Movement shortens it from here.
  p.def.minSpeed = 6.0f;
  p.def.speed = p.def.speedRange = 0.0f;
  // Flames of a moving fire are laid already this far into life, so they appear at full strength
  // and not as a gap behind the car.
  p.def.fadeIn = 0.2f;
  return p;
}

TEST_F(ParticleTest, FlamesStandingMovingAndStretched) {
  LibOnly();
  Mat_t parent = Translation(0, 0, 0);
  // Makes a fire tied to the matrix above, with its last position at the parent, so that it counts
  // as standing until a test moves that position.
  auto fire = [&](f32 pps) {
    ParticleSysObjT* s = MakeSystem(Fire(pps));
    s->pParentXform = &parent;
    s->hasParentXform = 1;
    ParticlesInitEmitPos(s);
    return s;
  };
  // A standing fire at half a particle a second still emits one a step.
  ParticleSysObjT* s = fire(0.5f);
  ASSERT_NE(s, nullptr);
  // Half a particle a second is under 0.01 a step and would round to none, so a standing fire has
  // a floor of one.
  for (u32 i = 1; i <= 5; ++i) {
    _ParticlesFlamesGenNew(s, kT);
    EXPECT_EQ(s->numParticles, i);
  }
  // In a flame system maxPPS and minPPS hold the flame's reach and its lower bound, worked out
  // anew at each step from the movement.
  EXPECT_EQ(s->maxPPS, 6.0f);
  EXPECT_EQ(s->minPPS, 1.0f);
  ObjDelFromList(ParticleLibGetSysList(), &s->header);
  // Moving 0.9 a step: five particles at each of five points, laid past
  // their fade-in.
  s = fire(30.0f);
  // Moving the last position away while the parent stays at the origin has the same effect as a
  // car that travelled 0.9 ft in this step.
  s->LastEmitterPos = {0.9f, 0, 0};
  _ParticlesFlamesGenNew(s, kT);
  EXPECT_EQ(s->numParticles, 25u);
  // The reach shrinks with movement, 6 - 2.25 = 3.75, while the other value grows to 1.35.
  EXPECT_FLOAT_EQ(s->maxPPS, 6.0f - 2.5f * 0.9f);
  EXPECT_FLOAT_EQ(s->minPPS, 1.5f * 0.9f);
  EXPECT_FLOAT_EQ(s->pArray[0]->percentLife, 0.2f);
  // Age and share of life are set together. If only the share were set, the next update would work
  // it out again from an age of zero.
  EXPECT_FLOAT_EQ(s->pArray[0]->fAgeTime, 0.2f * s->pArray[0]->fLifespan);
  ObjDelFromList(ParticleLibGetSysList(), &s->header);
  // Moving 4 a step: a flame reaches 1 ft at most; one that drifts farther dies.
  s = fire(30.0f);
  s->LastEmitterPos = {4.0f, 0, 0};
  _ParticlesFlamesGenNew(s, kT);
  // The formula alone would give 6 - 10 = -4, so the reach is held at 1.
  EXPECT_EQ(s->maxPPS, 1.0f);
  ASSERT_GT(s->numParticles, 1u);
  for (u32 i = 0; i < s->numParticles; ++i) {
    const Vec3_t& q = s->pArray[i]->pos[1];
    // The parent is at the origin, so a particle's distance from the origin is its distance from
    // the fire.
    EXPECT_LE(std::sqrt(q.vx * q.vx + q.vy * q.vy + q.vz * q.vz), 1.0f) << i;
  }
  const u32 n = s->numParticles;
  // Put half a foot beyond the reach, so the next update must remove this particle and no other.
  s->pArray[0]->pos[1] = {1.5f, 0, 0};
  _ParticlesFlamesUpdate(s, kT);
  EXPECT_EQ(s->numParticles, n - 1);
  // A removal closes the gap in the array: the first numParticles entries must be live ones even
  // though the first of them died.
  for (u32 i = 0; i < s->numParticles; ++i) EXPECT_TRUE(s->pArray[i]->active);
}

// Turning a negative, huge or NaN float directly into an unsigned integer is undefined in C++, so
// the function sorts these out first. Fractions are cut off, values too large become the highest
// count, and NaN becomes 0.
TEST(ParticleCount, FloatsBecomeCountsWithinRange) {
  struct Case {
    f32 v;
    u32 n;
  } const cases[] = {{-1.0f, 0},      {0.0f, 0},
                     {0.99f, 0},      {3.7f, 3},
                     {1e30f, 0xFFFFFFFFu}, {std::numeric_limits<f32>::quiet_NaN(), 0},
                     {std::numeric_limits<f32>::infinity(), 0xFFFFFFFFu}};
  for (const Case& c : cases) EXPECT_EQ(ParticlesCountOf(c.v), c.n) << c.v;
}

// ---- drawing ----------------------------------------------------------------------------------
class ParticleDraw : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    LibOnly();
    LLParticlesInit();
    AnimTexLibInitParms_t tp{4};
    ASSERT_EQ(AnimTexLibInit(&tp), 0u);
    // Camera space is the world, seen through a 40 ft wide window.
    MatMakeUnit();
    // Top and bottom, then left and right, 20 ft each way, seen down -z from 1 to 100. Test
    // particles at z = -10 are therefore in view, and a clip value of 1 is 20 ft.
    Mtx44 p;
    MTXOrtho(p, 20, -20, -20, 20, 1, 100);
    GXSetProjection(p, GX_ORTHOGRAPHIC);
    // Vertices are kept only while this is set. The tests below read positions and colours from
    // the recorded draws.
    parttest::Rec().recordDraws = true;
    parttest::Rec().draws.clear();
  }
  // The recorder is shared between tests, so recording is switched off and its draws dropped
  // before the next test uses it.
  void TearDown() override {
    parttest::Rec().recordDraws = false;
    parttest::Rec().draws.clear();
    AnimTexLibShutdown();
    ParticleLibShutdown();
    ParticleTest::TearDown();
  }
  // A white 4x4 texture of one frame.
  AnimTexObj_t* WhiteTexture() {
    texfile::Image img;
    img.Width = img.Height = 4;
    // 4 by 4 pixels of four bytes, all 255: opaque white, which leaves a particle's own colour
    // unchanged when multiplied in.
    img.Rgba.assign(64, 255);
    const std::vector<u8> res = partparm::BuildAnimTex(
        "White", false, 1, 1, 1, texfile::BuildRaw(4, 4, 6, 0, {{texfile::EncodeLevel(img, 6), {}}}));
    // The vector's bytes end with this function, so the resource moves to a heap block, aligned to
    // 32 bytes as GX requires of texture data.
    u8* p = Heap(res.size());
    std::memcpy(p, res.data(), res.size());
    AnimExternRes ext{};
    return AnimTexObjAddExtern(reinterpret_cast<AnimTexParms*>(p), u32(res.size()), &ext, 0);
  }
  // A system of n particles at pos, of size 2.
  ParticleSysObjT* Still(u32 n, Vec3_t pos, partparm::Parms p = partparm::Default()) {
    // Without fading the alpha does not depend on a particle's age. Tests that need a fade switch
    // it on in the system afterwards.
    p.def.useFade = 0;
    ParticleSysObjT* s = MakeSystem(p);
    s->numParticles = n;
    for (u32 i = 0; i < n; ++i) {
      ParticleT* q = s->pArray[i];
      *q = ParticleT{};
      q->active = 1;
      // Corners lie this far from the centre each way, so a particle at (10, 5) covers x from 8 to
      // 12 and y from 3 to 7.
      q->size = 2.0f;
      q->fLifespan = 1.0f;
      // Both positions are equal, so the particle has no movement between steps for the drawing to
      // follow.
      q->pos[0] = q->pos[1] = pos;
    }
    return s;
  }
  // The corners drawn (camera x and y, feet).
  static std::set<std::pair<f32, f32>> Corners() {
    // A set, so the order of the vertices and corners drawn twice do not matter when comparing.
    std::set<std::pair<f32, f32>> out;
    for (const auto& d : parttest::Rec().draws)
      for (const auto& v : d.vertices) out.insert(std::make_pair(Ft(v.clip[0]), Ft(v.clip[1])));
    return out;
  }
  // From clip space to feet, rounded to a thousandth so that floats can be compared exactly: 0.6
  // becomes 12000 and then 12.0.
  static f32 Ft(f32 clip) { return std::round(clip * 20000.0f) / 1000.0f; }
};

TEST_F(ParticleDraw, SmoothThreeColourRampOnTexturedParticles) {
  const Vec3_t c[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Halfway, the weights of the three colours are 0.25, 0.5 and 0.25, so the middle colour pulls
  // the curve without being reached.
  const Vec3_t m = LLParticlesSmoothRamp(c, 0.5f);
  EXPECT_FLOAT_EQ(m.vx, 0.25f);
  EXPECT_FLOAT_EQ(m.vy, 0.5f);
  EXPECT_FLOAT_EQ(m.vz, 0.25f);
  // Textured particles take the curve; untextured ones the library's ramp.
  struct Case {
    // A quarter of 255 is 63.75 and half is 127.5, both cut down to 63 and 127. The library's own
    // ramp reaches the pure middle colour at half life.
    bool textured;
    u8 rgb[3];
  } const cases[] = {{true, {63, 127, 63}}, {false, {0, 255, 0}}};
  AnimTexObj_t* tex = WhiteTexture();
  ASSERT_NE(tex, nullptr);
  for (const Case& k : cases) {
    partparm::Parms p = partparm::Default();
    p.interp = COLOR_INTERP_SMOOTH;
    p.def.useColorRamp = 1;
    ParticleSysObjT* s = Still(1, {0, 0, -10}, p);
    if (k.textured) ParticleObjAttachTex(s, tex);
    s->pArray[0]->percentLife = 0.5f;
    parttest::Rec().draws.clear();
    EXPECT_EQ(LLParticlesDraw(&s->header, 1), 1);
    ASSERT_FALSE(parttest::Rec().draws.empty());
    // The last draw is the particle itself, in case others came before it.
    const u8* col = parttest::Rec().draws.back().vertices[0].color[0];
    EXPECT_EQ(col[0], k.rgb[0]) << k.textured;
    EXPECT_EQ(col[1], k.rgb[1]) << k.textured;
    EXPECT_EQ(col[2], k.rgb[2]) << k.textured;
    EXPECT_EQ(col[3], 255) << k.textured;
    ObjDelFromList(ParticleLibGetSysList(), &s->header);
  }
}

TEST_F(ParticleDraw, QuadsAreRolledAboutTheViewAxisAndOnlyLiveOnesAreAnnounced) {
  ParticleSysObjT* s = Still(3, {10, 5, -10});
  // A quarter turn puts a square back on itself, so the set of corners is the same as without a
  // roll. Only the position of the first vertex shows the turn and its direction.
  s->pArray[0]->currRoll = 90.0f;
  s->pArray[1]->active = 0;
  s->pArray[2]->active = 0;
  LLParticlesDraw(&s->header, 1);
  // GXBegin is told the number of vertices beforehand and the hardware waits for exactly that
  // many, so dead particles must be left out of the count as well as of the drawing.
  EXPECT_EQ(LLParticlesLastVertexCount(), 4u);
  const std::set<std::pair<f32, f32>> want = {{8, 3}, {8, 7}, {12, 3}, {12, 7}};
  EXPECT_EQ(Corners(), want);
  // The roll's order: the first corner (-2, -2) turned a quarter is (2, -2).
  ASSERT_FALSE(parttest::Rec().draws.empty());
  EXPECT_EQ(Ft(parttest::Rec().draws[0].vertices[0].clip[0]), 12.0f);
  EXPECT_EQ(Ft(parttest::Rec().draws[0].vertices[0].clip[1]), 3.0f);
  // Three live of four: twelve vertices announced and sent.
  s->numParticles = 4;
  // The dead particle is in the middle, so drawing must skip over it and go on to the fourth.
  for (u32 i = 0; i < 4; ++i) s->pArray[i]->active = i != 2;
  parttest::Rec().draws.clear();
  LLParticlesDraw(&s->header, 1);
  EXPECT_EQ(LLParticlesLastVertexCount(), 12u);
  // Nothing for a system without particles or not active.
  s->numParticles = 0;
  parttest::Rec().draws.clear();
  LLParticlesDraw(&s->header, 1);
  EXPECT_TRUE(parttest::Rec().draws.empty());
}

TEST_F(ParticleDraw, FlaggedSystemsFollowTheirParentAndBottomOutSmokeItsCar) {
  // Car 0 keeps a null physics object, which the last case relies on: smoke of such a car is drawn
  // where its particles are.
  Car_t carArray[2]{};
  PhysObj_t phys{};
  phys.mOrientation = Translation(0, 4, 0);
  carArray[1].pPhysObj = &phys;
  // The global car array is replaced for this test and put back at the end, as later tests may
  // read it.
  Car_t* const saved = cars;
  cars = carArray;
  // The low flag bit adds the parent's position at drawing time, here 5 or 8 ft. Systems named
  // BotOutSm instead take the car whose index is in pad0: car 1 stands at y = 4, so the quad lands
  // at (0, 4).
  struct Case {
    const char* name;
    u8 flags, pad0;
    f32 parentX;
    std::pair<f32, f32> centre;
  } const cases[] = {
      {"Smoke", 0, 0, 5, {0, 0}},
      {"Smoke", 1, 0, 5, {5, 0}},
      {"Smoke", 1, 0, 8, {8, 0}},
      {"BotOutSm", 0, 1, 5, {0, 4}},
      {"BotOutSm", 0, 0, 5, {0, 0}},
  };
  for (const Case& c : cases) {
    partparm::Parms p = partparm::Default();
    p.name = c.name;
    ParticleSysObjT* s = Still(1, {0, 0, -10}, p);
    Mat_t parent = Translation(c.parentX, 0, 0);
    s->pParentXform = &parent;
    s->hasParentXform = 1;
    s->uUserFlags = c.flags;
    s->pad0 = c.pad0;
    parttest::Rec().draws.clear();
    LLParticlesDraw(&s->header, 1);
    const auto corners = Corners();
    ASSERT_EQ(corners.size(), 4u) << c.name;
    // The set is sorted by x and then y, so its first element is the lower left corner. Half the
    // quad's width, 2 ft, added to it gives the centre.
    EXPECT_FLOAT_EQ(corners.begin()->first + 2.0f, c.centre.first) << c.name << " " << c.parentX;
    EXPECT_FLOAT_EQ(corners.begin()->second + 2.0f, c.centre.second) << c.name << " " << c.parentX;
    ObjDelFromList(ParticleLibGetSysList(), &s->header);
  }
  cars = saved;
}

// Drawn on the reference rasterizer over a grey ground: blend darkens by the
// particle's colour, and faded out it leaves the ground as it was.
TEST_F(ParticleDraw, BlendDarkensAndFadesOutToTheBackground) {
  // Against a ground of 128, blend leaves 64 at full strength. Fading starts at half life, so at
  // 0.75 it is half done and gives 96, midway between 64 and 128. The additive case adds 64, and
  // an alpha of 0 leaves the ground alone.
  struct Case {
    const char* what;
    PBlendTypeT blend;
    f32 percentLife;
    u8 centre;
  } const cases[] = {
      {"blend", PBT_BLEND, 0.0f, 64},
      {"blend faded out", PBT_BLEND, 1.0f, 128},
      {"blend half faded", PBT_BLEND, 0.75f, 96},
      {"alpha", PBT_ALPHA, 0.0f, 128},
      {"additive", PBT_ADDITIVE, 0.0f, 192},
  };
  for (const Case& c : cases) {
    partparm::Parms p = partparm::Default();
    p.def.blendType = c.blend;
    p.def.useColorRamp = 0;
    p.def.color = {0.5f, 0.5f, 0.5f, c.blend == PBT_ALPHA ? 0.0f : 0.5f};
    ParticleSysObjT* s = Still(1, {0, 0, -10}, p);
    // Still has switched fading off, so it is turned on again in the system. A fadeIn of 0 gives
    // full strength from the first moment of life.
    s->useFade = 1;
    s->fadeIn = 0.0f;
    s->fadeOut = 0.5f;
    s->pArray[0]->percentLife = c.percentLife;
    // In a window 2 units wide the quad spans the middle half, pixels 4 to 12 of 16. The middle
    // pixel is covered and the corner is not.
    s->pArray[0]->size = 0.5f;
    // From here on drawing goes to the rasterizer, so viewport, scissor and projection are set
    // again for its 16 by 16 picture.
    plat::gx::SetBackend(ref_.get());
    GXInit(fifo_, 0x10000);
    const u32 rect[4] = {0, 0, 16, 16};
    // Cleared to the farthest 24-bit depth as well as to grey, so no depth test can hide the
    // particle.
    ref_->Clear(rect, GXColor{128, 128, 128, 255}, 0xFFFFFF, true, true, true);
    GXSetViewport(0, 0, 16, 16, 0, 1);
    GXSetScissor(0, 0, 16, 16);
    Mtx44 proj;
    MTXOrtho(proj, 1, -1, -1, 1, 1, 100);
    GXSetProjection(proj, GX_ORTHOGRAPHIC);
    LLParticlesDrawSetup();
    LLParticlesDraw(&s->header, 1);
    std::vector<u8> px(16 * 16 * 4);
    ref_->ReadColor(rect, px.data());
    // The recorder comes back before the checks, so the next case builds its system with the usual
    // backend in place.
    plat::gx::SetBackend(nullptr);
    const u8* mid = &px[(8 * 16 + 8) * 4];
    EXPECT_NEAR(mid[0], c.centre, 2) << c.what;
    EXPECT_EQ(px[0], 128) << c.what << ": the corner is the ground";
    ObjDelFromList(ParticleLibGetSysList(), &s->header);
  }
}

// ---- limits -----------------------------------------------------------------------------------
class ParticleLimits : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    PartSysInitParmsT p{};
    // A library of its own in place of LibOnly's: 24 systems leave room for the pool of 20, which
    // in turn covers the 16 entries that the budget tests need.
    p.ObjTypeID = 8;
    p.maxNumSystems = 24;
    p.maxNumPariclesPerSys = 4;
    p.updatesPerSecond = 60;
    p.iMaxNumPools = 1;
    ASSERT_EQ(ParticleLibInit(&p), 0u);
    const std::vector<u8> file = partparm::Build(partparm::Default());
    ASSERT_TRUE(ParticleParmLoad(&parms_, file.data(), u32(file.size()), 0));
    pool_ = ParticlePoolCreate(20, &parms_);
    ASSERT_NE(pool_, PPOOL_NONE);
    ParticleLimitsInit();
    for (s32 i = 0; i < 4; ++i) {
      cars_[i].iCarIndex = i;
      cars_[i].cPlayerIndex = s8(i == 0 ? 0 : i == 3 ? -2 : -1);
    }
  }
  void TearDown() override {
    ParticleLimitsShutdown();
    ParticleLibShutdown();
    ParticleTest::TearDown();
  }
  // Borrows a system for the car and effect type and lists it.
  ParticleSysObjT* Add(s32 car, s32 type) {
    // An empty pool gives null, and the check stops there, so a missing system fails the test
    // without being listed.
    ParticleSysObjT* s = ParticlePoolBorrow(pool_);
    EXPECT_TRUE(s && ParticleLimitsAdd(&cars_[car], s, type));
    return s;
  }
  // The budget ends a system gently: the rate drops to zero and the end condition becomes a timed
  // one, so both must hold.
  static bool Stopped(const ParticleSysObjT* s) { return s->particlesPerSec == 0.0f && s->termCond == PTERM_TIMED; }
  // Hides the base class's list of the same name. MakeSystem still uses that list, while the pool
  // here is made from this single set of parameters.
  ParticleSysParmT parms_;
  PPoolID pool_ = PPOOL_NONE;
  Car_t cars_[4]{};
};

TEST_F(ParticleLimits, PriorityFromTheCarAndTheEffect) {
  // Car 0 is the local player, 1 and 2 computer cars, 3 not racing; no
  // track: every slice counts as fully visible (10).
  struct Case {
    s32 car;
    s32 type;
    u8 priority;
  } const cases[] = {
      {0, PARTICLE_ENGINE_SMOKE, 25}, {0, PARTICLE_SPARKS_WALL, 15}, {1, PARTICLE_ENGINE_SMOKE, 20},
      {1, PARTICLE_SPARKS_WALL, 10},  {3, PARTICLE_TIRE_SMOKE, 20},  {1, PARTICLE_BACKFIRE, 10},
      {1, PARTICLE_FLAME_TRAIL, 20},  {1, PARTICLE_TIRE_DEBRIS, 10}, {1, PARTICLE_BOTTOM_OUT_WORLD, 10},
      {1, PARTICLE_FUELTANK_FIRE, 20}, {1, 99, 10},
  };
  for (const Case& c : cases) EXPECT_EQ(ParticleLimitsAssignPriority(&cars_[c.car], c.type), c.priority) << c.car << " " << c.type;
  // Without a car the answer is the highest value a byte holds, above any sum the parts can reach.
  EXPECT_EQ(ParticleLimitsAssignPriority(nullptr, PARTICLE_ENGINE_SMOKE), 255);
  // The smoke-style types, whole.
  std::set<s32> smoke;
  for (s32 t = 0; t < 25; ++t)
    if (ParticleLimitsAssignPriority(&cars_[1], t) == 20) smoke.insert(t);
  EXPECT_EQ(smoke, (std::set<s32>{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 19, 21, 22, 23, 24}));
  // A remote player's car counts as no local player.
  cars_[0].iRemote = 1;
  // The 5 for a local player is lost, which leaves the 20 of a computer car.
  EXPECT_EQ(ParticleLimitsAssignPriority(&cars_[0], PARTICLE_ENGINE_SMOKE), 20);
}

TEST_F(ParticleLimits, SixteenSystemsLoseTheLeastImportantComputerOne) {
  // One system over the desired 15 is enough to make the budget act. Only cars without a local
  // player are candidates, so sixteen systems of the player's car stay although their priority of
  // 15 is lower than the 20 of a computer car's smoke.
  struct Case {
    const char* what;
    std::vector<std::pair<s32, s32>> entries;  // car, type
    s32 stopped;                               // entry index, -1 none
  };
  std::vector<std::pair<s32, s32>> fifteen(15, {1, PARTICLE_ENGINE_SMOKE});
  std::vector<std::pair<s32, s32>> sixteen = fifteen;
  sixteen.push_back({2, PARTICLE_SPARKS_WALL});
  std::vector<std::pair<s32, s32>> players(16, {0, PARTICLE_SPARKS_WALL});
  std::vector<std::pair<s32, s32>> equal(14, {0, PARTICLE_ENGINE_SMOKE});
  equal.push_back({1, PARTICLE_SPARKS_WALL});
  equal.push_back({2, PARTICLE_SPARKS_WALL});
  std::vector<std::pair<s32, s32>> notRacing(15, {0, PARTICLE_ENGINE_SMOKE});
  notRacing.push_back({3, PARTICLE_TIRE_SMOKE});
  const Case cases[] = {
      {"fifteen", fifteen, -1},
      {"sixteen", sixteen, 15},
      {"all the player's", players, -1},
      {"equal: the earlier goes", equal, 14},
      {"a car not racing counts as the computer's", notRacing, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ParticleSysObjT*> s;
    for (auto [car, type] : c.entries) s.push_back(Add(car, type));
    ParticleLimitsProcess();
    for (s32 i = 0; i < s32(s.size()); ++i) EXPECT_EQ(Stopped(s[i]), i == c.stopped) << i;
    // At most one a frame.
    ParticleLimitsProcess();
    s32 stopped = 0;
    for (ParticleSysObjT* x : s) stopped += Stopped(x);
    // Two passes can stop two at the most, as a stopped system stays listed until it has finished.
    // Where no candidate exists the count must still be zero.
    EXPECT_LE(stopped, c.stopped >= 0 ? 2 : 0);
    // Ends every system at once. The entries are dropped only at the next pass, and the following
    // case then starts from an empty list.
    ParticlePoolResetAll(pool_);
    ParticleLimitsProcess();
    EXPECT_EQ(ParticleLimitsGetCount(), 0) << "finished entries go";
  }
}

// The visibility of the slice under the car: fully visible 10, out of view 0.
namespace vis {
// A single view, so a slice's visibility rests on one answer from Clip.
u32 Views() { return 1; }
bool Clip(u32, const Vec4_t box[2], f32* depth) {
  *depth = 0.0f;
  // Compares the address and not the contents, which works because the track passes its own stored
  // box. False means out of view.
  return box != PtkGetSliceBox(0);  // slice 0 out of view, slice 1 in full view
}
}  // namespace vis

TEST_F(ParticleLimits, VisibilityOfTheCarsSliceAndEqualPrioritiesOfSmokeAndSparks) {
  TrackFixture f;
  f.Tri(0, 0, f.Vert(-10, 0), f.Vert(-5, 0), f.Vert(-10, 5));
  const std::vector<u8> blob = f.Blob();
  ASSERT_EQ(PtkLoadFromMemory(blob.data(), u32(blob.size())), 0u);
  // The track is given the address of this table, so it is static and stays valid until the
  // clipper is taken out again below.
  static const PtkVisClipper_t clipper = {vis::Views, vis::Clip};
  PtkSetVisClipper(&clipper);
  // Visibility is worked out here and then stored, so the clipper has to be in place first.
  PtkUpdateSliceVisInfo();
  CarTrackLoc_t out{}, in{};
  PtkLocSetSlice(&out.ground, PtkGetSlice(0));
  PtkLocSetSlice(&in.ground, PtkGetSlice(1));
  // The stored value rises as less is seen: 2 is out of view and 0 is fully in view, the reverse
  // of the 0 and 10 points in the priority.
  ASSERT_EQ(PtkIsSliceVisible(PtkGetSlice(0)), 2u);
  ASSERT_EQ(PtkIsSliceVisible(PtkGetSlice(1)), 0u);
  cars_[1].pTrackLoc = &out;
  cars_[2].pTrackLoc = &in;
  EXPECT_EQ(ParticleLimitsAssignPriority(&cars_[1], PARTICLE_ENGINE_SMOKE), 10);  // 10 + 0
  EXPECT_EQ(ParticleLimitsAssignPriority(&cars_[2], PARTICLE_SPARKS_WALL), 10);   // 0 + 10
  EXPECT_EQ(ParticleLimitsAssignPriority(&cars_[1], PARTICLE_SPARKS_WALL), 0);
  // Of the two equal candidates the earlier entry stops.
  std::vector<ParticleSysObjT*> s;
  // Fourteen systems of the player at 25 are no candidates. With the two computer ones the list
  // reaches 16, one more than desired.
  for (int i = 0; i < 14; ++i) s.push_back(Add(0, PARTICLE_ENGINE_SMOKE));
  s.push_back(Add(1, PARTICLE_ENGINE_SMOKE));
  s.push_back(Add(2, PARTICLE_SPARKS_WALL));
  ParticleLimitsProcess();
  for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(Stopped(s[i]), i == 14) << i;
  // The clipper and the track are global and would otherwise change the visibility part of the
  // priorities in later tests.
  PtkSetVisClipper(nullptr);
  PtkFreeModel();
}

TEST_F(ParticleLimits, TheListHoldsAtMost182Entries) {
  // One system listed again replaces its entry; the list stops at 182.
  ParticleSysObjT* s = Add(1, PARTICLE_ENGINE_SMOKE);
  // Entries are told apart by their system, so listing one again changes its car and type without
  // taking a second place.
  EXPECT_TRUE(ParticleLimitsAdd(&cars_[2], s, PARTICLE_SPARKS_WALL));
  ASSERT_EQ(ParticleLimitsGetCount(), 1);
  EXPECT_EQ(ParticleLimitsGetEntries()[0].pCar, &cars_[2]);
  // Only distinct addresses are needed here. Static storage zeroes the objects and keeps them
  // valid until TearDown shuts the list down.
  static ParticleSysObjT fakes[200];
  s32 added = 0;
  for (ParticleSysObjT& f : fakes) added += ParticleLimitsAdd(&cars_[1], &f, PARTICLE_ENGINE_SMOKE);
  // One place is already taken, so 181 of the 200 fit. The other 19 are refused and nothing listed
  // is pushed out.
  EXPECT_EQ(added, 181);
  EXPECT_EQ(ParticleLimitsGetCount(), PARTICLELIMIT_MAX_ENTRIES);
  EXPECT_EQ(PARTICLELIMIT_MAX_ENTRIES, 182);
  EXPECT_EQ(PARTICLELIMIT_MAX_SYSTEMS_DESIRED, 15);
}

}  // namespace
