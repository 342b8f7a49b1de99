// Particle library: emission, update, termination, bursts, pools, colours,
// emitters, collision, ramps and parameter files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Source/Common/Anim/anim_fixture.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/object/object.h"
#include "Source/Common/particlelib/particlelib.h"
#include "partparm/partparm.h"

namespace {

class Particles : public ::testing::Test {
 protected:
  void SetUp() override {
    animtest::Env();
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    DSInit();
    ASSERT_EQ(ObjInit(8), 0u);
    PartSysInitParmsT p{};
    p.ObjTypeID = 3;
    p.maxNumSystems = 64;
    p.maxNumPariclesPerSys = 256;
    // One tick is 1/60 second, which the expected counts and lifespans below rely on.
    p.updatesPerSecond = 60;
    p.accGrav = 32.0f;
    // The pool test fills both slots and expects a third pool to be refused.
    p.iMaxNumPools = 2;
    ASSERT_EQ(ParticleLibInit(&p), 0u);
    // A fixed seed makes the random draws repeat from run to run; the exact result of the long
    // update run depends on it.
    ParticleLibSeed(1);
  }
  void TearDown() override {
    ParticleLibShutdown();
    ObjShutdown();
    DSShutdown();
  }
  // Parameters: a point emitter at rest, no gravity, `pps` particles a second.
  static ParticleSysParmT Parms(f32 pps) {
    // The values are built into a file image and loaded back, so each test that starts here also
    // goes through the loader. Lifespans are in ticks: 1000 outlasts the short runs, and a test
    // that needs deaths sets its own.
    partparm::Parms p = partparm::Default();
    p.def.particlesPerSec = pps;
    p.def.gravMul = 0.0f;
    p.def.speed = 0.0f;
    p.def.lifespanMin = p.def.lifespanMax = 1000;
    ParticleSysParmT out;
    const std::vector<u8> b = partparm::Build(p);
    ParticleParmLoad(&out, b.data(), u32(b.size()), 0);
    return out;
  }
  // Gives null when the library refuses the parameters, which the limit test relies on.
  static ParticleSysObjT* Add(const ParticleSysParmT& p) {
    return reinterpret_cast<ParticleSysObjT*>(ParticleObjAddSys(&p));
  }
};

TEST_F(Particles, EmissionFollowsTheRateAndCarriesFractions) {
  ParticleSysParmT p = Parms(60.0f);
  ParticleSysObjT* s = Add(p);
  ASSERT_NE(s, nullptr);
  ParticleObjUpdate(&s->header, 3);
  EXPECT_EQ(s->numParticles, 3u) << "3 ticks in one step: R x 3 x tick";
  p = Parms(30.0f);
  ParticleSysObjT* h = Add(p);
  std::vector<u32> counts;
  for (int i = 0; i < 6; ++i) {
    ParticleObjUpdate(&h->header, 1);
    counts.push_back(h->numParticles);
  }
  // Each update adds 30 / 60 = 0.5 of a particle. The half is kept, so the sum reaches a whole
  // particle on updates 2, 4 and 6.
  EXPECT_EQ(counts, (std::vector<u32>{0, 1, 1, 2, 2, 3})) << "30 a second: every second update";
}

TEST_F(Particles, TimedTerminationAtZeroEmitsOnceThenReturns) {
  ParticleSysParmT p = Parms(60.0f);
  p.SysDef.termCond = PTERM_TIMED;
  p.SysDef.termVal = 0.0f;
  p.SysDef.lifespanMin = p.SysDef.lifespanMax = 2;
  const u16 id = ParticlePoolCreate(2, &p);
  ASSERT_NE(id, PPOOL_NONE);
  ParticleSysObjT* s = ParticlePoolBorrow(id);
  ASSERT_NE(s, nullptr);
  // The time limit of zero does not stop this first update from emitting. The second one sets the
  // rate to zero, but the system stays active while its particle lives out its 2 ticks. Only when
  // that is gone does the system go inactive and return to its pool without a call to
  // ParticlePoolReturn.
  ParticleObjUpdate(&s->header, 1);
  EXPECT_EQ(s->numParticles, 1u);
  ParticleObjUpdate(&s->header, 1);
  EXPECT_EQ(s->particlesPerSec, 0.0f);
  EXPECT_TRUE(s->active);
  // Bounded, so that a system that never ends fails the next check instead of hanging the test.
  for (int i = 0; i < 4 && s->active; ++i) ParticleObjUpdate(&s->header, 1);
  EXPECT_FALSE(s->active);
  EXPECT_EQ(ParticlePoolGet(id)->numBorrowed, 0u) << "given back to its pool";
}

TEST_F(Particles, ABurstIsPreMovedByQuarterSteps) {
  ParticleSysParmT p = Parms(0.0f);
  p.SysDef.emitterType = PET_DIRECTED;
  const Vec3_t dir[2] = {{0, 0, 0}, {1, 0, 0}};
  // emitterData is raw bytes read according to emitterType. For a directed emitter the second
  // vector gives the direction, here +X.
  std::memcpy(p.SysDef.emitterData, dir, sizeof dir);
  ParticleSysObjT* s = Add(p);
  s->speed = 4.0f;
  s->speedRange = 0.0f;
  // The rate is zero, so the particles come from this call alone. Four particles over one second
  // are a quarter second apart, which is 1 unit at speed 4; the first two stay at the emitter, and
  // the third and fourth have moved by one and two steps.
  ParticleObjGenerate(s, 4, 1.0f);
  ASSERT_EQ(s->numParticles, 4u);
  const f32 expect[] = {0.0f, 0.0f, 1.0f, 2.0f};  // quarter steps at 4 units a second
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(s->pArray[i]->pos[1].vx, expect[i]) << i;
  ParticleSysObjT* one = Add(p);
  one->speed = 4.0f;
  ParticleObjGenerate(one, 1, 1.0f);
  EXPECT_EQ(one->pArray[0]->pos[1].vx, 0.0f) << "a burst of 1 starts at the emitter";
}

TEST_F(Particles, DegenerateParametersDivideByNothing) {
  ParticleSysParmT p = Parms(60.0f);
  // Each value here would put a zero or a negative number where a formula divides or takes a
  // range: the mass, the lifespan range, the fade-in length and the fade-out length 1 - fadeOut.
  p.SysDef.mass = 0.0f;
  p.SysDef.lifespanMin = 10;
  p.SysDef.lifespanMax = 5;  // max below min
  p.SysDef.useFade = 1;
  p.SysDef.fadeIn = 0.0f;
  p.SysDef.fadeOut = 1.0f;
  p.SysDef.gravMul = 1.0f;
  ParticleSysObjT* s = Add(p);
  for (int i = 0; i < 3; ++i) ParticleObjUpdate(&s->header, 1);
  ASSERT_GT(s->numParticles, 0u);
  ParticleT* q = s->pArray[0];
  // With the maximum below the minimum, the minimum is used: 10 ticks are 10/60 second.
  EXPECT_EQ(q->fLifespan, 10.0f / 60.0f);
  EXPECT_EQ(q->vel.vy, 0.0f) << "massless: no force";
  Vec4_t c;
  PSysRenderCalcParticleColor(&c, s, q);
  // A NaN is unequal to itself, so this comparison fails for NaN and for nothing else.
  EXPECT_EQ(c.vw, c.vw) << "no NaN";
  p.SysDef.lifespanMin = p.SysDef.lifespanMax = 0;
  ParticleSysObjT* z = Add(p);
  ParticleObjUpdate(&z->header, 1);
  ParticleObjUpdate(&z->header, 1);
  // The second update removes the first particle and emits a new one. Without the removal the
  // count would be 2.
  EXPECT_EQ(z->numParticles, 1u) << "zero-life particles die at the next update";
}

TEST_F(Particles, BlendFadesDarkenInsteadOfClearing) {
  ParticleSysParmT p = Parms(0.0f);
  p.SysDef.useFade = 1;
  p.SysDef.fadeIn = 0.0f;
  p.SysDef.fadeOut = 0.5f;
  p.SysDef.useColorRamp = 0;
  p.SysDef.color = {1, 1, 1, 1};
  ParticleSysObjT* s = Add(p);
  ParticleT q{};
  // The fade runs from 1 at half of the life to 0 at its end, so at 0.75 it is (1 - 0.75) / (1 -
  // 0.5) = 0.5. Normally this goes into alpha; with PBT_BLEND it scales the colour and alpha stays
  // at 1.
  q.percentLife = 0.75f;
  Vec4_t c;
  PSysRenderCalcParticleColor(&c, s, &q);
  EXPECT_EQ(c.vw, 0.5f);
  EXPECT_EQ(c.vx, 1.0f);
  s->blendType = PBT_BLEND;
  PSysRenderCalcParticleColor(&c, s, &q);
  EXPECT_EQ(c.vw, 1.0f);
  EXPECT_EQ(c.vx, 0.5f);
}

TEST_F(Particles, PoolsKeepTheirCapacities) {
  ParticleSysParmT p = Parms(10.0f);
  const u16 a = ParticlePoolCreate(40, &p);
  // The request for 40 is cut down to 32 rather than refused.
  ASSERT_NE(a, PPOOL_NONE);
  EXPECT_EQ(ParticlePoolGet(a)->numSystems, 32u) << "32 systems a pool";
  const u16 b = ParticlePoolCreate(1, &p);
  EXPECT_NE(b, PPOOL_NONE);
  EXPECT_EQ(ParticlePoolCreate(1, &p), PPOOL_NONE) << "every pool slot taken: refused";
  ParticleSysObjT* s = ParticlePoolBorrow(b);
  ASSERT_NE(s, nullptr);
  // The pool has one system and it is out, so the borrow gives null.
  EXPECT_EQ(ParticlePoolBorrow(b), nullptr);
  // Marks the system, so that a restart can be told from a plain hand-back when the same one is
  // borrowed again below.
  s->uUserFlags = 7;
  PColExtNodeT n{};
  n.colType = PCOL_GROUNDPLANE;
  // Adding returns the node's index, 0 to 7, and -1 once the system is full.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(PsysColExtAdd(s, &n), i);
  EXPECT_EQ(PsysColExtAdd(s, &n), -1) << "8 collision nodes";
  ParticlePoolReturn(s);
  s = ParticlePoolBorrow(b);
  EXPECT_EQ(s->uUserFlags, 0u) << "a borrowed system restarts";
  EXPECT_EQ(s->numExtColNodes, 0u);
  // The ramp pointer leads into the pool's own copy of the parameters, so the caller's p need not
  // outlive the pool.
  EXPECT_EQ(s->pColorRamp, &ParticlePoolGet(b)->poolParm.colorRamp);
  // The system is still borrowed here; resetting the pool takes it back.
  ParticlePoolResetAll(b);
  EXPECT_EQ(ParticlePoolGet(b)->numAvailable, 1u);
}

TEST_F(Particles, CollisionBouncesOffTheGround) {
  ParticleSysParmT p = Parms(0.0f);
  p.SysDef.collisionType = PCOL_GROUNDPLANE;
  p.SysDef.elasticity = 0.5f;
  ParticleSysObjT* s = Add(p);
  ParticleT q{};
  q.pos[1] = {0, -1, 0};
  q.vel = {2, -4, 0};
  // The ground scales the whole velocity by the elasticity 0.5 and turns y round, so (2, -4, 0)
  // becomes (1, 2, 0). The particle is also lifted from y = -1 to the ground, which keeps it from
  // hitting again at once.
  PsysColCalcCollision(s, &q);
  EXPECT_EQ(q.vel.vx, 1.0f);
  EXPECT_EQ(q.vel.vy, 2.0f);
  EXPECT_EQ(q.vel.vz, 0.0f);
  EXPECT_EQ(q.pos[1].vy, 0.0f);
  // Against a plane only the normal part is reflected.
  s->collisionType = PCOL_PLANE;
  const PColPlaneTypeT plane{{0, 1, 0}, {0, 0, 0}, 0};
  std::memcpy(s->collisionData, &plane, sizeof plane);
  // The plane was written straight into collisionData, so the values derived from it have to be
  // computed again before a collision is worked out. The normal speed -4 then becomes 2, while the
  // sideways speed 2 is kept.
  PsysColPrecalcDependantVals(s);
  q.pos[1] = {0, -1, 0};
  q.vel = {2, -4, 0};
  PsysColCalcCollision(s, &q);
  EXPECT_EQ(q.vel.vx, 2.0f);
  EXPECT_EQ(q.vel.vy, 2.0f);
}

TEST_F(Particles, ColourRamps) {
  ColorRampT r;
  ColorRampInit(&r);
  Vec3_t out;
  EXPECT_EQ(ColorRampEval(&r, 0.5f, &out, 0), 0u);
  EXPECT_EQ(out.vx + out.vy + out.vz, 0.0f) << "an empty ramp is black";
  const Vec3_t red{1, 0, 0}, green{0, 1, 0}, blue{0, 0, 1};
  ColorRampInsertColor(&r, 1.0f, &blue);
  ColorRampInsertColor(&r, 0.0f, &red);
  // Nodes are kept in order of position whatever the order of insertion: green lands between red
  // at 0 and blue at 1, at index 1.
  EXPECT_EQ(ColorRampInsertColor(&r, 0.5f, &green), 1);
  ColorRampSetInterp(&r, COLOR_INTERP_LINEAR);
  // Halfway between red at 0 and green at 0.5, so half of each.
  ColorRampEval(&r, 0.25f, &out, 0);
  EXPECT_EQ(out.vx, 0.5f);
  EXPECT_EQ(out.vy, 0.5f);
  // Without interpolation the colour of the last node reached is held: 0.49 is still red, and
  // green starts exactly at 0.5.
  ColorRampSetInterp(&r, COLOR_INTERP_NONE);
  for (f32 t : {0.1f, 0.49f}) {
    ColorRampEval(&r, t, &out, 0);
    EXPECT_EQ(out.vx, 1.0f) << t;
  }
  ColorRampEval(&r, 0.5f, &out, 0);
  EXPECT_EQ(out.vy, 1.0f);
  ColorRampT past;
  ColorRampInit(&past);
  ColorRampInsertColor(&past, 0.2f, &green);
  u32 hint = 0;
  for (int i = 0; i < 3; ++i) {
    // Each result is passed back as the hint for the next search. Beyond the last node the hint
    // must stay usable and the last colour must hold.
    hint = ColorRampEval(&past, 0.5f + 0.1f * f32(i), &out, hint);
    EXPECT_EQ(out.vy, 1.0f);
  }
  for (int i = 0; i < 40; ++i) ColorRampInsertColor(&past, f32(i), &red);
  EXPECT_EQ(past.numColors, 32u) << "32 nodes a ramp";
  ColorRampT copy;
  ColorRampCopy(&r, &copy);
  // The copy's pointers must lead into its own colorData; pointers copied from r would still refer
  // to r. Blue, the last in order, is third in the copy's data.
  EXPECT_EQ(copy.pColorList[2], &copy.colorData[2]);
  EXPECT_EQ(copy.pColorList[2]->color.vz, 1.0f);
}

TEST_F(Particles, ParameterFiles) {
  partparm::Parms p = partparm::Default();
  p.version = "1.0a";
  p.oldLayout = true;
  // The old layout puts mass after a block that ends at byte 754, whatever the number of colours,
  // where the newer one has 112 bytes plus 16 for each colour.
  std::vector<u8> b = partparm::Build(p);
  ParticleSysParmT out;
  ParticleParmLoad(&out, b.data(), u32(b.size()), 0);
  EXPECT_EQ(out.colorRamp.numColors, 3u);
  EXPECT_EQ(out.SysDef.mass, 1.0f) << "the old block ends at 754";
  EXPECT_EQ(b.size(), 754u + 551u);

  p = partparm::Default();
  // With no colours nothing lies between the 112 bytes and the mass, so the mass can be patched at
  // a known place.
  p.ramp.clear();
  b = partparm::Build(p);
  std::memcpy(&b[112], "\x00\x00\x80\x3F", 4);
  ParticleParmLoad(&out, b.data(), u32(b.size()), 0);
  EXPECT_EQ(out.colorRamp.numColors, 0u);
  EXPECT_EQ(out.SysDef.mass, 1.0f) << "mass at 112; 00 00 80 3F is 1.0";
  ParticleParmLoad(&out, b.data(), u32(b.size()), 1);
  EXPECT_EQ(out.SysDef.mass, 1.0f) << "whatever isLilEnd says";

  p = partparm::Default();
  // An unknown type has its data dropped, but the reader must still pass over the block, or the
  // fields after it, such as elasticity, would be read from the wrong place.
  p.def.emitterType = PEmitterTypeT(9);
  p.def.emitterData[0] = 0x55;
  b = partparm::Build(p);
  ParticleParmLoad(&out, b.data(), u32(b.size()), 0);
  EXPECT_EQ(out.SysDef.emitterData[0], 0);
  EXPECT_EQ(out.SysDef.elasticity, 0.5f) << "still skips 256 bytes";

  p = partparm::Default();
  b = partparm::Build(p);
  // This is the low byte of the count. 200 is more than a ramp can hold, so it is cut to 32
  // instead of running over the node array.
  b[110] = 200;  // numColors 200
  ParticleParmLoad(&out, b.data(), u32(b.size()), 0);
  EXPECT_EQ(out.colorRamp.numColors, 32u);
  b.resize(60);
  ParticleParmLoad(&out, b.data(), u32(b.size()), 0);
  EXPECT_EQ(out.SysDef.mass, 0.0f) << "a short file reads zeros past its end";
}

// A limit past what a system holds, or a float field that is not a finite
// number, refuses the file: the destination stays cleared.
TEST_F(Particles, UnusableParameterFilesAreRefused) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  struct Case {
    const char* what;
    // The lambdas capture nothing, as they must to become plain function pointers, so NaN and
    // infinity are handed in as arguments.
    void (*change)(partparm::Parms&, f32 nan, f32 inf);
    bool loads;
  } cases[] = {
      {"the largest limit", [](partparm::Parms& p, f32, f32) { p.def.useParticleLimit = 1, p.def.particleLimit = 65535; }, true},
      {"one more", [](partparm::Parms& p, f32, f32) { p.def.useParticleLimit = 1, p.def.particleLimit = 65536; }, false},
      {"a wrapping limit", [](partparm::Parms& p, f32, f32) { p.def.useParticleLimit = 1, p.def.particleLimit = 0xFFFFFFFFu; }, false},
      {"an unused limit", [](partparm::Parms& p, f32, f32) { p.def.useParticleLimit = 0, p.def.particleLimit = 0xFFFFFFFFu; }, true},
      {"a NaN angle", [](partparm::Parms& p, f32 n, f32) { p.def.localRot.vy = n; }, false},
      {"an infinite size", [](partparm::Parms& p, f32, f32 i) { p.def.sizeBase = -i; }, false},
      {"a huge angle", [](partparm::Parms& p, f32, f32) { p.def.localRot.vx = 3e38f; }, true},
      {"a NaN colour", [](partparm::Parms& p, f32 n, f32) { p.ramp.at(1).color.vy = n; }, false},
      {"an infinite turn",
       [](partparm::Parms& p, f32, f32 i) {
         p.def.emitterType = PET_LINESEG;
         PEmitLinesegTypeT e{};
         e.axisMax = i;
         std::memcpy(p.def.emitterData, &e, sizeof e);
       },
       false},
      {"a NaN derived turn range",  // recomputed before use, so not refused
       [](partparm::Parms& p, f32 n, f32) {
         p.def.emitterType = PET_LINESEG;
         PEmitLinesegTypeT e{};
         e.axisRange = n;
         std::memcpy(p.def.emitterData, &e, sizeof e);
       },
       true},
      {"a NaN plane", [](partparm::Parms& p, f32 n, f32) {
         p.def.collisionType = PCOL_PLANE;
         // Byte 16 is the y of the plane's second vector, which follows a normal of 12 bytes.
         std::memcpy(p.def.collisionData + 16, &n, 4);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    partparm::Parms p = partparm::Default();
    c.change(p, nan, inf);
    const std::vector<u8> b = partparm::Build(p);
    ParticleSysParmT out;
    EXPECT_EQ(ParticleParmLoad(&out, b.data(), u32(b.size()), 0), c.loads);
    // The default parameters carry a name, so its first character shows whether the destination
    // was filled or left cleared.
    EXPECT_EQ(out.SysDef.name[0] != 0, c.loads) << "a refused file leaves the destination cleared";
    if (!c.loads) continue;
    out.SysDef.useParticleLimit = 0;  // the library's own capacity: the heap here is small
    ParticleSysObjT* s = Add(out);
    ASSERT_NE(s, nullptr);
    // This is aimed at the huge angle: it is finite and therefore loads, and it must still give a
    // finite matrix.
    for (f32 m : s->localXform.m) EXPECT_TRUE(std::isfinite(m));
    ParticleObjUpdate(&s->header, 2);
    // Frees the system before the next case, since no other list holds it.
    ObjDelFromList(ParticleLibGetSysList(), &s->header);
  }
}

// Parameters that did not come through the loader are held to the same limit.
TEST_F(Particles, ASystemRefusesALimitItCannotHold) {
  ParticleSysParmT p = Parms(60.0f);
  p.SysDef.useParticleLimit = 1;
  p.SysDef.particleLimit = 65536;
  EXPECT_EQ(Add(p), nullptr);
  p.SysDef.particleLimit = 0x80000000u;  // its storage would wrap 32 bits
  EXPECT_EQ(Add(p), nullptr);
  // More than the 256 particles per system given to the library, so a limit in use replaces that
  // default.
  p.SysDef.particleLimit = 300;
  ParticleSysObjT* s = Add(p);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->maxNumParticles, 300u);
}

// Angles drop whole turns before the conversion: the same angle wherever a
// plain conversion is defined, and a defined one everywhere else.
TEST(ParticleAngle, WholeTurnsAreDroppedBeforeTheConversion) {
  // 3 turns plus 5 rounds to 50331652 as f32, which leaves 4 once the whole turns are dropped. The
  // mask compares modulo one turn, and going through s64 gives a defined reference because even
  // -4e18 fits in it.
  for (f32 x : {0.0f, 1.5f, -1.5f, 16777216.0f * 3 + 5, -16777216.0f * 7 - 9, 123456789.0f, -1e10f, 1e15f, -4e18f})
    EXPECT_EQ(u32(ParticleAngle(x)) & 0xFFFFFF, u32(s64(x)) & 0xFFFFFF) << x;
  // From 2^47 upwards neighbouring floats are at least 2^24 apart, so a value this large is a
  // whole number of turns and leaves 0.
  EXPECT_EQ(ParticleAngle(3e38f), 0);
  EXPECT_EQ(ParticleAngle(-3e38f), 0);
  EXPECT_EQ(ParticleAngle(std::numeric_limits<f32>::quiet_NaN()), 0);
  EXPECT_EQ(ParticleAngle(std::numeric_limits<f32>::infinity()), 0);
}

// The field readers: each advances by its size in the file, decodes
// little-endian, and reads zeros past the end without reading there.
TEST(PartRead, FieldsAdvanceByTheirSizeInTheFile) {
  // A 16-bit 0x1234, then 1.0 as a float, then a single byte: 2 + 4 + 1 uses up all seven.
  const u8 bytes[] = {0x34, 0x12, 0x00, 0x00, 0x80, 0x3F, 0xAA};
  PartReadCursorT c{bytes, 7, 0};
  u16 h = 0;
  f32 f = 0;
  u8 b = 0;
  PartRead16(&c, &h, 0);
  EXPECT_EQ(h, 0x1234);
  PartRead32(&c, &f, 0);
  EXPECT_EQ(f, 1.0f);
  PartRead8(&c, &b, 1);
  EXPECT_EQ(b, 0xAA);
  u32 past = 0xFFFFFFFF;
  PartRead32(&c, &past, 1);
  EXPECT_EQ(past, 0u);
  // The offset moves on even when nothing is left to read, from 7 to 11, so the fields of a short
  // file keep their places.
  EXPECT_EQ(c.Offset, 11u);

  ParticleSysObjT sys{};
  sys.collisionType = PCOL_PLANE;
  c = {bytes, 7, 0};
  PartReadCollision(&c, &sys, 0);
  // The plane needs far less than 128 bytes and the buffer holds only 7, yet the whole block is
  // passed over.
  EXPECT_EQ(c.Offset, 128u);
  sys.emitterType = PEmitterTypeT(7);
  PartReadEmitter(&c, &sys, 0);
  EXPECT_EQ(c.Offset, 128u + 256u) << "an unknown emitter still takes its block";
}

// Every particle's bytes and the order of the system's particle list after a
// run with deaths, emission, gas and solid motion, diffusion, roll and
// collision: the update must keep giving exactly these results.
TEST_F(Particles, AnUpdateRunKeepsItsExactResults) {
  ParticleSysParmT parms[3];
  for (u32 k = 0; k < 3; ++k) {
    // 15 new particles a tick against lifespans of 3 to 40 ticks keep births and deaths going side
    // by side, so the particle list is reordered all the time.
    parms[k] = Parms(900.0f);
    ParticleSysObjT& d = parms[k].SysDef;
    d.gravMul = 1.0f;
    d.mass = 1.5f;
    d.bouyancy = 0.3f;
    d.speed = 7.0f;
    d.speedRange = 3.0f;
    d.lifespanMin = 3;
    d.lifespanMax = 40;
    d.diffusion = 1;
    d.diffusionGrowth = 0.7f;
    d.renderType = PRT_BITMAP;
    d.useRoll = 1;
    d.rollBaseSpeed = 2.0f;
    d.rollSpeedRange = 1.0f;
    d.randEmitVel = 1;
    d.randEVVec = {1.0f, 2.0f, 0.5f};
  }
  parms[1].SysDef.motionType = PMT_GAS;
  parms[2].SysDef.collisionType = PCOL_GROUNDPLANE;
  parms[2].SysDef.elasticity = 0.5f;
  ParticleSysObjT* s[3];
  for (u32 k = 0; k < 3; ++k) ASSERT_NE(s[k] = Add(parms[k]), nullptr);
  // The hash xors in a byte and then multiplies, and its u64 overflow wraps by definition. The
  // start value is part of the expected result and must not change on its own.
  u64 h = 1469598103934665603ull;
  auto mix = [&h](const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const u8*>(p)[i]) * 1099511628211ull;
  };
  for (u32 frame = 0; frame < 90; ++frame)
    for (u32 k = 0; k < 3; ++k) {
      // The ticks go 1, 1, 2 and repeat, so 90 frames cover 120 ticks and test steps of both
      // sizes.
      ParticleObjUpdate(&s[k]->header, 1 + frame % 3 / 2);
      mix(&s[k]->numParticles, sizeof s[k]->numParticles);
      for (u32 i = 0; i < s[k]->numParticles; ++i) {
        // An index into the block is hashed instead of the pointer, since addresses may differ
        // from run to run while the order may not.
        const u32 at = u32(s[k]->pArray[i] - s[k]->pArrayMemBlock);
        mix(&at, sizeof at);
      }
      // Takes in the whole block, including slots no live particle uses, so a change in what is
      // left behind there also shows.
      mix(s[k]->pArrayMemBlock, s[k]->maxNumParticles * sizeof(ParticleT));
    }
  // The systems draw from one seeded generator, so changing the order or the number of random
  // draws, or the layout of ParticleT, changes this value even when the motion looks the same.
  EXPECT_EQ(h, 10641081116854879504ull);
}

}  // namespace
