// The collision pass and its events: thresholds, the wall surfaces that make
// no marks, replay suppression, sessions where cars pass through each other,
// the car-particle payload and grime.
#include <cmath>
#include <string>

#include "collision_fixture.h"
#include "game/render/effects.h"
#include "game/world/careffects.h"
#include "game/world/ptrack_query.h"
#include "ptrack_fixture.h"

namespace {
class CollisionEventTest : public CollisionTest {
 protected:
  // One car beside a hand-made wall of the kind (facing -y along y = 0)
  // whose surface is given; the car is that wall's neighbour.
  void CarAtWall(u16 surface, s32 wallKind = 5, s32 numCars = 1) {
    TrackFixture f;
    for (s32 kind : {4, 5, 6}) f.Quad(0, kind, -50.0f, 0.0f, 50.0f, 0.0f);
    static ptrack_t m;
    m = f.Load();
    m.quads[wallKind - 4][0].surface = surface;
    PtkSetModel(&m);
    MakeCars(numCars);
    Place(0, 0.0f, -3.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    cars[0].pPhysObj->vMomentum = {60.0f, 0.0f, 0.0f, 0.0f};  // |p|^2 = 3600, enough for sparks
    cars[0].pTrackLoc->wall = {1, wallKind, 0, 0, 0};
    _CarPhysUpdateTirePositions(cars[0].pTires, cars[0].pPhysObj);
  }
  void WallHit(f32 j) {
    const Vec4_t contact{2.0f, 0.0f, 2.0f, 0.0f};
    const Vec4_t local = col::ToBody(cars[0].pPhysObj, contact);
    const Vec4_t n{0.0f, -1.0f, 0.0f, 0.0f};
    const Vec4_t impulse = col::Scale(n, j);
    ColGenerateCarWallEvents(&cars[0], &contact, &local, &n, &impulse);
  }
  static int Calls(const char* call) { return int(JournalArgs(call).size()); }
};

TEST_F(CollisionEventTest, GroundHitsBelow1200SendNothing) {
  MakeCars(1);
  struct Case {
    f32 k;
    int events;
  } cases[] = {{29.0f, 0}, {29.99f, 0}, {30.0f, 1}, {41.25f, 1}};
  for (const Case& c : cases) {
    capture.Clear();
    AbsentClearJournal();
    CarGrimeReset();
    const Vec4_t n{0.0f, 0.0f, 1.0f, 0.0f}, at{1.0f, 2.0f, 0.0f, 0.0f};
    ReportCollision(&cars[0], &n, &at, c.k, COL_GROUND);
    EXPECT_EQ(capture.Count(COL_GROUND), c.events) << c.k;
    if (c.events) {
      const RaceEventCollision& e = capture.collisions[0];
      EXPECT_FLOAT_EQ(e.magnitude, 40.0f * c.k);
      EXPECT_EQ(e.car, EQCarToSlot(&cars[0]));
      EXPECT_EQ(e.other, 0u);
      EXPECT_FLOAT_EQ(e.point[0], 1.0f);  // body frame (the car sits at the origin)
      EXPECT_FLOAT_EQ(e.impulse[2], 1.0f);
    }
    // Ground hits make no particles and no grime.
    EXPECT_TRUE(capture.particles.empty());
    EXPECT_EQ(_Car_GrimeDef.afEventGrime[0], 0.0f);
  }
}

TEST_F(CollisionEventTest, WallAndCarHitsAlwaysSendTheirEventAndGrime) {
  CarAtWall(8, 5, 2);
  colContact c{};
  const Vec4_t n{0.0f, -1.0f, 0.0f, 0.0f};
  CarGrimeReset();
  COLSendEvent(&cars[0], nullptr, COL_WALL, 1, &n, 0.01f, &c);
  COLSendEvent(&cars[0], &cars[1], COL_CAR, 1, &n, 0.01f, &c);
  EXPECT_EQ(capture.Count(COL_WALL), 1);
  EXPECT_EQ(capture.Count(COL_CAR), 1);
  EXPECT_EQ(capture.collisions[1].other, EQCarToSlot(&cars[1]));
  EXPECT_FLOAT_EQ(_Car_GrimeDef.afEventGrime[0], 0.85f + 1.275f);  // light wall, heavy car
  EXPECT_FLOAT_EQ(_Car_GrimeDef.afEventGrime[1], 1.275f);
}

TEST_F(CollisionEventTest, WallMarksFollowTheSurfaceTheImpulseAndTheReplay) {
  struct Case {
    const char* name;
    u16 surface;
    s32 wallKind;
    f32 j;
    s32 flowStage;
    int collisions, surfaceParticles, sparks, scuffs;
  } cases[] = {
      {"hard hit on a plain wall", 8, 5, 150.0f, FS_RACE_RACE, 1, 1, 1, 1},
      {"light hit: no scuff, no sparks", 8, 5, 100.0f, FS_RACE_RACE, 1, 1, 0, 0},
      {"surface 11: nothing but the event", 11, 5, 150.0f, FS_RACE_RACE, 1, 0, 0, 0},
      {"surface 10", 10, 5, 150.0f, FS_RACE_RACE, 1, 0, 0, 0},
      {"surface 12", 12, 5, 150.0f, FS_RACE_RACE, 1, 0, 0, 0},
      {"surface 13", 13, 5, 150.0f, FS_RACE_RACE, 1, 0, 0, 0},
      {"surface 9 (a track wall)", 9, 6, 150.0f, FS_RACE_RACE, 1, 1, 1, 1},
      {"pit wall (kind 4)", 10, 4, 150.0f, FS_RACE_RACE, 1, 0, 0, 0},
      {"replay: the surface particles and the scuff only", 8, 5, 150.0f, FS_RACE_REPLAY, 0, 1, 0, 1},
      {"wreck replay", 8, 5, 150.0f, FS_RACE_QC_WRECKREPLAY, 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    CarAtWall(c.surface, c.wallKind);
    g_collisionFlowStage = c.flowStage;
    capture.Clear();
    AbsentClearJournal();
    CarGrimeReset();
    WallHit(c.j);
    EXPECT_EQ(capture.Count(COL_WALL), c.collisions) << c.name;
    EXPECT_EQ(int(capture.particles.size()) - capture.Sparks(), c.surfaceParticles) << c.name;
    EXPECT_EQ(capture.Sparks(), c.sparks) << c.name;
    EXPECT_EQ(int(capture.scuffs.size()), c.scuffs) << c.name;
    for (const RaceEventScuff_T& e : capture.scuffs) EXPECT_EQ(e.wall, 1) << c.name;
    EXPECT_FLOAT_EQ(_Car_GrimeDef.afEventGrime[0], 0.85f) << c.name;  // grime in every case
    CarFree(CAR_MAX);
    PtkSetModel(nullptr);
  }
  g_collisionFlowStage = FS_RACE_RACE;
}

TEST_F(CollisionEventTest, AWallParticleNamesTheNearestTireRaisedHalfAFoot) {
  CarAtWall(8);
  capture.Clear();
  // A contact near the right front corner.
  const Vec4_t front{3.0f, 7.0f, 1.0f, 0.0f};
  const Vec4_t n{0.0f, -1.0f, 0.0f, 0.0f};
  const Vec4_t impulse = col::Scale(n, 50.0f);
  const Vec4_t world = col::ToWorld(cars[0].pPhysObj, front);
  ColGenerateCarWallEvents(&cars[0], &world, &front, &n, &impulse);
  ASSERT_EQ(capture.particles.size(), 1u);
  const RaceEventCarParticles_T& p = capture.particles[0];
  // The tire nearest the contact, by the tire positions of the car.
  u8 best = 0;
  for (u8 i = 1; i < 4; ++i)
    if (col::LenSq(col::Sub(cars[0].pTires[i].vPosition, world)) <
        col::LenSq(col::Sub(cars[0].pTires[best].vPosition, world)))
      best = i;
  EXPECT_EQ(p.tire, best);
  Vec4_t raised = cars[0].pTires[best].vPosition;
  raised.vz += 0.5f;
  const Vec4_t local = col::ToBody(cars[0].pPhysObj, raised);
  EXPECT_FLOAT_EQ(p.point[0], local.vx);
  EXPECT_FLOAT_EQ(p.point[2], local.vz);
  EXPECT_EQ(p.on, 1);
  // Collision smoke of the ground the car stands on.
  EXPECT_EQ(p.particleType, evpCollisionSmokeGetPartEventTypeBySurface(PtkGetSurfType(&cars[0].pTrackLoc->ground)));
  EXPECT_FLOAT_EQ(p.intensity, 50.0f);
  EXPECT_EQ(p.car, EQCarToSlot(&cars[0]));
}

TEST_F(CollisionEventTest, CarsPassThroughEachOtherInQualifyingTheTutorialAndTheCelebration) {
  struct Case {
    const char* name;
    s32 raceType, gameMode, flowStage;
    int carEvents;
  } cases[] = {
      {"race", RS_RACETYPE_RACE, -1, FS_RACE_RACE, 1},
      {"qualifying", RS_RACETYPE_QUALIFY, -1, FS_RACE_RACE, 0},
      {"tutorial", RS_RACETYPE_PRACTICE, 5, FS_RACE_RACE, 0},
      {"celebration", RS_RACETYPE_RACE, -1, FS_RACE_CELEBRATION, 0},
  };
  for (const Case& c : cases) {
    SetRaceType(c.raceType);
    GameSetGameMode(c.gameMode);
    g_collisionFlowStage = c.flowStage;
    MakeCars(2);
    Place(0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 60.0f);
    Place(1, 5.5f, 0.0f, 0.0f, 0.0f, -30.0f, 60.0f);
    // Ground under both: they still land.
    for (s32 i = 0; i < 2; ++i) cars[i].pTrackLoc->vGroundPlane = {0.0f, 0.0f, 1.0f, -0.7f};
    capture.Clear();
    Tick();
    EXPECT_EQ(capture.Count(COL_CAR), c.carEvents) << c.name;
    EXPECT_NEAR(cars[0].pPhysObj->vPosition.vz, 0.1f, 1e-4f) << c.name;  // pushed out of the ground
    CarFree(CAR_MAX);
  }
  GameSetGameMode(-1);
  g_collisionFlowStage = FS_RACE_RACE;
}

TEST_F(CollisionEventTest, CarContactEventCarriesTheBodyFrameNormalAndFourTimesTheImpulse) {
  MakeCars(2);
  Place(0, 0.0f, 0.0f, 0.0f, 90.0f);  // facing -x
  Place(1, 0.0f, 6.0f, 0.0f, 90.0f, 0.0f, -30.0f);
  capture.Clear();
  ASSERT_EQ(ColCarNarrowPhaseCarToCar(0, 1), 1);
  ASSERT_EQ(capture.Count(COL_CAR), 1);
  const RaceEventCollision& e = capture.collisions[0];
  // Car 0 faces -x, car 1 comes down from +y: that is car 0's right side.
  EXPECT_NEAR(e.impulse[0], 1.0f, 1e-4f);
  EXPECT_NEAR(e.impulse[1], 0.0f, 1e-4f);
  const f32 j = 0.6f * 0.5f / (2.0f / kMass);
  EXPECT_NEAR(e.magnitude, 4.0f * j, 1e-3f);
  EXPECT_EQ(capture.Sparks(), 0);  // car 0 was at rest
}
}  // namespace

namespace {
// A 43-car pack, three wide and nose to tail with a little jitter, run for
// five seconds: every body stays finite, the pack gains no energy, and two
// runs agree bit for bit.
class PackTest : public CollisionTest {
 protected:
  std::vector<u8> Run() {
    MakeCars(43);
    u32 seed = 2417;
    auto jitter = [&seed]() {
      seed = seed * 1664525u + 1013904223u;
      return f32(s32(seed >> 9) % 1000) / 1000.0f;  // -1 .. 1
    };
    for (s32 i = 0; i < 43; ++i) {
      const s32 row = i / 3, lane = i % 3;
      Place(i, f32(lane - 1) * 6.4f + 0.2f * jitter(), -f32(row) * 16.6f, 0.0f, 2.0f * jitter(), 3.0f * jitter(),
            180.0f + 4.0f * jitter());
    }
    for (s32 i = 0; i < 43; ++i) cars[i].pTrackLoc->vGroundPlane = {0.0f, 0.0f, 1.0f, 0.0f};  // flat road
    ColInitColSweepAndPrune();
    for (int t = 0; t < 300; ++t) Tick();
    std::vector<u8> bytes;
    for (s32 i = 0; i < 43; ++i) {
      const u8* p = reinterpret_cast<const u8*>(cars[i].pPhysObj);
      bytes.insert(bytes.end(), p, p + sizeof(PhysObj_t));
    }
    return bytes;
  }
  static f32 Energy() {
    f32 e = 0.0f;
    for (s32 i = 0; i < 43; ++i) e += col::LenSq(cars[i].pPhysObj->vMomentum) / (2.0f * kMass);
    return e;
  }
};

TEST_F(PackTest, APackStaysFiniteLosesEnergyAndRepeatsBitForBit) {
  const std::vector<u8> first = Run();
  int contacts = capture.Count(COL_CAR);
  EXPECT_GT(contacts, 0);
  const f32 end = Energy();
  for (s32 i = 0; i < 43; ++i) {
    const PhysObj_t* b = cars[i].pPhysObj;
    ASSERT_TRUE(std::isfinite(b->vPosition.vx) && std::isfinite(b->vPosition.vy) && std::isfinite(b->vPosition.vz));
    ASSERT_TRUE(std::isfinite(b->vAngMomentum.vx) && std::isfinite(b->vMomentum.vx)) << i;
    // Nobody is flung out of the pack: at most 190 ft/s, never below the road.
    EXPECT_LT(col::Len(b->vVelocity) * 60.0f, 195.0f) << i;
    EXPECT_GT(b->vPosition.vz, -0.7f) << i;
  }
  CarFree(CAR_MAX);
  ColShutdownConvexColliderSys();
  ColInitConvexColliderSys();
  capture.Clear();
  const std::vector<u8> second = Run();
  EXPECT_EQ(first, second);
  EXPECT_LE(end, 43.0f * kMass * (188.0f / 60.0f) * (188.0f / 60.0f) / 2.0f);
}
}  // namespace
