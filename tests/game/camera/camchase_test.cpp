// Chase, bumper and cockpit cameras, the collision toolbox and the shaky
// camera.
#include "camera_fixture.h"

namespace {

// An empty fixture that gives these tests their suite name. Each test gets a fresh CameraTest
// set-up: one local player, camera shake on and the camera's random stream seeded with 1234.
class Chase : public CameraTest {};

TEST_F(Chase, FieldOfViewSettingAndSpeedTweak) {
  // Row 0 holds 150, which must read back as 0, while the 100 and 40 of the next rows come back
  // unchanged.
  Load("table SIDC 4\ncol DILP int 8\ncol MACS int 8\ncol VOFS uint 8\nrow 0 0 150\nrow 1 0 100\nrow 2 0 40\nrow 3 0 0\n");
  EXPECT_EQ(CamChaseReadFovSetting(0), 0);
  EXPECT_EQ(CamChaseReadFovSetting(1), 100);
  EXPECT_EQ(CamChaseReadFovSetting(2), 40);
  struct Case {
    f32 in, stored;
  } cases[] = {{1.5f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {0.25f, 0.25f}, {-0.1f, 0.0f}};
  // A scale outside 0..1 is stored as 0 rather than pulled to the nearer end: 1.5 gives 0, not 1.
  for (const Case& c : cases) {
    CamSetFovScale(c.in);
    EXPECT_EQ(CamGetFovScale(), c.stored) << c.in;
  }
  // At 180 mph and above with scale 1: 68 x 1.32 degrees, aspect / 1.12, and
  // the camera drops back.
  TestCar car;
  // 300 ft/s is about 204 mph, well inside the range where the tweak is at its full strength.
  car.Place(Vec3_t{0.0f, 0.0f, 0.0f}, 0, 0, 0, 300.0f);
  CamMain_t* cam = Start(0, CAMTYPE_NEAR_CHASE, &car.car);
  CamSetFovScale(1.0f);
  CamGameProcess();
  EXPECT_NEAR(CamMainHdr(cam)->Fovy, 68.0f * 1.32f, 1e-3f);
  EXPECT_NEAR(CamMainHdr(cam)->Aspect, (4.0f / 3.0f) / 1.12f, 1e-4f);
  // Standing still: the record's own view.
  car.Place(Vec3_t{0.0f, 0.0f, 0.0f}, 0, 0, 0, 0.0f);
  // One frame is enough for the view to return, so the tweak follows the car's present speed and
  // is not eased out.
  CamGameProcess();
  EXPECT_NEAR(CamMainHdr(cam)->Fovy, 68.0f, 1e-3f);
  EXPECT_NEAR(CamMainChase(cam)->offset.vy, -15.5f, 1e-3f);
  // Two players: the two-player view, no tweak.
  _gmData.numPlayersLocal = 2;
  // The same speed and scale as in the first case, so only the player count can account for the 45
  // degrees.
  car.Place(Vec3_t{0.0f, 0.0f, 0.0f}, 0, 0, 0, 300.0f);
  CamGameProcess();
  EXPECT_EQ(CamMainHdr(cam)->Fovy, 45.0f);
}

// Drives the camera tick by tick through flights of 8, 5 and 40 ticks and watches the frozen flag.
// The limit itself is not pinned down, only that it lies above 8 and no higher than 40.
TEST_F(Chase, ShortFlightsNeverFreezeLongOnesDo) {
  TestCar car;
  CamMain_t* cam = Start(0, CAMTYPE_NEAR_CHASE, &car.car);
  CamChase_t* ch = CamMainChase(cam);
  ASSERT_NE(ch, nullptr);
  _RM_uActualTicks = 100;
  struct Case {
    u32 flight;
    bool freezes;
  } cases[] = {{8, false}, {5, false}, {40, true}};
  for (const Case& c : cases) {
    // The cases share one camera, so a freeze left from an earlier case must not count in this
    // one.
    ch->bFrozen = 0;
    for (u32 t = 0; t < 70; ++t) {  // settle
      ++_RM_uActualTicks;
      CamGameProcess();
    }
    // Remembers a freeze on any tick of the flight, even if the flag has dropped again by the end.
    bool frozen = false;
    for (u32 t = 0; t < c.flight; ++t) {
      // Place moves the car but leaves the tyre loads alone, so all four are emptied here to put
      // the car in flight. The heading then turns by 0x100000 a tick, a sixteenth of a full turn.
      for (CarTire_t& tire : car.tires) tire.fLoad = 0.0f;
      // Spinning in the air.
      car.Place(Vec3_t{0.0f, 0.0f, 5.0f}, s32(t * 0x100000), 0, 0, 100.0f);
      ++_RM_uActualTicks;
      CamGameProcess();
      frozen = frozen || ch->bFrozen;
    }
    // Loads and ground position are restored so that the next case settles on a car that stands on
    // its wheels.
    for (CarTire_t& tire : car.tires) tire.fLoad = 1000.0f;
    car.Place(Vec3_t{0.0f, 0.0f, 0.0f}, 0, 0, 0, 100.0f);
    EXPECT_EQ(frozen, c.freezes) << c.flight;
  }
}

TEST_F(Chase, UserSwitchesEaseOrJumpAndTheRearBumperLooksBack) {
  TestCar car;
  // The heading is a sixteenth of a turn, so the car's matrix has non-zero sine terms and the
  // comparison at the end covers more than an unturned car.
  car.Place(Vec3_t{10.0f, 20.0f, 0.0f}, 0x100000, 0, 0, 0.0f);
  CamMain_t* cam = Start(0, CAMTYPE_NEAR_CHASE, &car.car);
  CamGameProcess();
  // 0 -> 3 eases the roof camera's offset.
  CamGameChangeType(0, CAMTYPE_ROOF);
  // The switch keeps the same camera object, which is why cam and its chase data can be used
  // further on.
  ASSERT_EQ(CamGameGetCamera(0), cam);
  CamGameProcess();
  CamChase_t* ch = CamMainChase(cam);
  // After a single frame the offset must still be on its way from the chase camera's -15.5 to the
  // roof's 0.
  EXPECT_GT(std::fabs(ch->offset.vy - 0.0f), 0.5f);
  // The bound of 400 frames turns an ease that never ends into a failure instead of a hang.
  for (int i = 0; i < 400 && ch->bInterpolate; ++i) CamGameProcess();
  EXPECT_EQ(ch->bInterpolate, 0);
  // The tolerance is wider than for the jump below, since an ease may finish about a hundredth
  // short of its target.
  EXPECT_NEAR(ch->offset.vz, 5.2f, 0.011f);
  // 2 -> 3 jumps.
  CamGameChangeType(0, CAMTYPE_FRONT_BUMPER);
  CamGameProcess();
  CamGameChangeType(0, CAMTYPE_ROOF);
  CamGameProcess();
  EXPECT_NEAR(ch->offset.vz, 5.2f, 1e-4f);
  EXPECT_NEAR(ch->offset.vy, 0.0f, 1e-4f);
  // The rear bumper's matrix has its first two columns negated.
  CamGameChangeType(0, CAMTYPE_REAR_BUMPER);
  cam = CamGameGetCamera(0);
  CamGameProcess();
  const Mat_t& m = cam->orient;
  const Mat_t& c = car.obj.mOrientation;
  // Negating the first two columns and keeping the third is a half turn about the car's own up
  // axis. Elements are row-major, four to a row, and the position column is not compared.
  for (u32 r = 0; r < 3; ++r) {
    EXPECT_NEAR(m.m[4 * r + 0], -c.m[4 * r + 0], 0.05f);
    EXPECT_NEAR(m.m[4 * r + 1], -c.m[4 * r + 1], 0.05f);
    EXPECT_NEAR(m.m[4 * r + 2], c.m[4 * r + 2], 0.05f);
  }
}

// Check holds the whole run, and the two tests pass it mirrored numbers. Angles count 0x1000000 to
// the full turn, so 0x800000 is the half turn.
class Orbit : public CameraTest {
 protected:
  // On a track of that direction: where the orbit starts, where it slows
  // and that it comes to rest past the slow-down angle.
  void Check(bool clockwise, s32 decel, s32 sign) {
    LoadWithTrack("", Oval(30, clockwise));
    TestCar car;
    CamMain_t* cam = Start(0, CAMTYPE_ORBIT, &car.car);
    CamChase_t* ch = CamMainChase(cam);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(CamChaseGetDecelAngle(), decel);
    // Multiplying by the sign lets one expected value serve both directions: anticlockwise the
    // speed is -0x11111.
    EXPECT_EQ(ch->orbitSpeed * sign, 0x11111);
    EXPECT_EQ(ch->orbitAngle, 0x800000);
    // The slow-down angle lies 0x400000 from the start, about 60 times the starting speed, so 400
    // frames leave ample room to slow and stop.
    for (int i = 0; i < 400; ++i) CamGameProcess();
    EXPECT_EQ(ch->orbitSpeed, 0);
    const s32 a = ch->orbitAngle;
    // Past the angle means above it when the orbit counts up from 0x800000 to 0xC00000, and below
    // it when it counts down to 0x400000.
    EXPECT_TRUE(sign > 0 ? a > decel : a < decel) << a;
  }
};

TEST_F(Orbit, ClockwiseStartsAtTheHalfTurnAndRestsPastThreeQuarters) { Check(true, 0xC00000, 1); }
TEST_F(Orbit, AnticlockwiseTurnsTheOtherWay) { Check(false, 0x400000, -1); }

// Checks the eleven camera records through both ways of reaching them, the iterator and the lookup
// by type, for several car models.
TEST_F(Chase, CarCameraCatalogue) {
  TestCar car;
  struct Case {
    s32 type;
    f32 y, fov;
  } cases[] = {{0, -15.5f, 68.0f}, {1, -20.0f, 70.0f}, {2, 5.5f, 75.0f}, {9, 34.0f, 50.0f}, {24, 34.0f, 50.0f},
               {8, -7.5f, 50.0f},  {7, 0.0f, 50.0f},   {3, 0.0f, 72.0f}, {19, -3.2f, 15.0f}, {20, -0.37f, 40.0f},
               {21, 0.0f, 60.0f}};
  // Model 16 is the last with tables of its own; 17 and 99 lie beyond them and must still find all
  // the records.
  for (u32 model : {0u, 5u, 16u, 17u, 99u}) {
    car.setup.uCarModel = model;
    CarCamIteratorC it = CameraManC::GetCarCamIterator(&car.car);
    u32 n = 0;
    for (; it.IsValid(); it.AdvanceForward()) ++n;
    EXPECT_EQ(n, 11u);
    for (const Case& c : cases) {
      const CarCameraT* r = CameraManC::GetCarCamera(&car.car, c.type);
      EXPECT_EQ(r->type, c.type);
      EXPECT_EQ(r->offset.vy, c.y);
      EXPECT_EQ(r->fov1P, c.fov);
    }
  }
  // Model 17 and above use model 0's tables.
  car.setup.uCarModel = 17;
  // Addresses are compared because the values checked above are the same for every model tried and
  // could not tell whose table was used.
  EXPECT_EQ(CameraManC::GetCarCamera(&car.car, 0), &CameraManC::m_aCarCameras[0][0]);
  // Without a car the lookup also falls back to model 0. Type 3 sits at index 7, so a table must
  // be searched by type, not indexed by it.
  EXPECT_EQ(CameraManC::GetCarCamera(nullptr, 3), &CameraManC::m_aCarCameras[0][7]);
  EXPECT_EQ(CameraManC::GetCarCamTweak(40)->model, 0);
  EXPECT_EQ(CameraManC::GetCarCamTweak(16)->orbitFar[0], 25.0f);
}

// ---- collision toolbox ------------------------------------------------------------------------

class Tool : public CameraTest {
 protected:
  // A point in front of a wall of the array, its location and quad.
  bool FindWall(s32 kind, Vec3_t* front, PTrackLoc_t* loc, const PtkQuad_t** quad) {
    const u32 slices = 200;
    // Locations number their slices from 1 while PtkGetSlice counts from 0, hence s - 1 here and s
    // in the location handed out.
    for (u32 s = 1; s <= slices; ++s) {
      const PtkSlice_t* slice = PtkGetSlice(s - 1);
      if (!slice) break;
      for (u32 i = 0; i < 4; ++i) {
        const PtkQuad_t* q = PtkSliceQuad(slice, kind, i);
        // Walls with flag word 1 never stop a camera, so they are of no use to the callers.
        if (!q || q->word24 == 1) continue;
        const Vec3_t* a = PtkQuadVert(q, 2);
        const Vec3_t* b = PtkQuadVert(q, 3);
        // The horizontal length of the plane's normal. Requiring 0.9 keeps to nearly upright faces
        // and makes the divisions by h below sound.
        const f32 h = std::sqrt(q->plane[0] * q->plane[0] + q->plane[1] * q->plane[1]);
        if (h < 0.9f) continue;
        *front = Vec3_t{(a->vx + b->vx) * 0.5f + q->plane[0] / h * 10.0f, (a->vy + b->vy) * 0.5f + q->plane[1] / h * 10.0f,
                        (a->vz + b->vz) * 0.5f + 8.0f};
        *loc = PTrackLoc_t{s, kind, u16(i), 0, 0};
        *quad = q;
        return true;
      }
    }
    // No wall was found, and the outputs are left as the caller had them.
    return false;
  }
};

TEST_F(Tool, FloorWallsAndTheFlagWord) {
  LoadWithTrack("", Oval(31));
  // Below the surface: 5 ft above it; higher: kept.
  Vec3_t onTrack;
  {
    const Vec3_t* cv = PtkGetSegCVs(1, 0, 0);
    onTrack = cv[0];
  }
  Vec4_t at{onTrack.vx, onTrack.vy, onTrack.vz, 1.0f};
  PTrackLoc_t loc{};
  PtkBrutePointLoc(&at, &loc);
  ASSERT_LE(loc.kind, 2);
  const f32 ground = PtkGetAlt(&loc, &at);
  // With the 5 ft clearance, heights of -3 and 0 both end at 5 above the ground, while 20 is left
  // alone.
  for (f32 dz : {-3.0f, 0.0f, 20.0f}) {
    Vec3_t p{onTrack.vx, onTrack.vy, ground + dz};
    CamToolSurfaceCollision(&p, &onTrack, &loc, nullptr);
    EXPECT_NEAR(p.vz, dz > 5.0f ? ground + dz : ground + 5.0f, 1e-3f) << dz;
  }
  // 2 ft behind an outer wall: 3.4 ft toward the track and 2 ft up.
  Vec3_t front;
  PTrackLoc_t wall;
  const PtkQuad_t* q = nullptr;
  ASSERT_TRUE(FindWall(5, &front, &wall, &q) || FindWall(6, &front, &wall, &q));
  const f32 h = std::sqrt(q->plane[0] * q->plane[0] + q->plane[1] * q->plane[1]);
  const Vec3_t n{q->plane[0] / h, q->plane[1] / h, 0.0f};
  // The plane's value at the front point; divided by h it is the horizontal distance to the wall
  // along n. For an upright wall 10 ft away, the next step goes back 12 ft and ends 2 ft behind
  // it. The extra 30 ft of height keep the floor's 5 ft rule out of the measured rise.
  const f32 value = q->plane[0] * front.vx + q->plane[1] * front.vy + q->plane[2] * front.vz + q->plane[3];
  Vec3_t behind{front.vx - n.vx * (value / h + 2.0f), front.vy - n.vy * (value / h + 2.0f), front.vz + 30.0f};
  const Vec4_t b4{behind.vx, behind.vy, behind.vz, 1.0f};
  EXPECT_EQ(_CamToolColDetectWall(&b4, &wall, 0), q);
  Vec3_t moved = behind;
  _CamToolColDetectWall(&b4, &wall, 0);
  // A copy, because the checks further down still need the wall's own location.
  PTrackLoc_t camLoc = wall;
  CamToolSurfaceCollision(&moved, &front, &camLoc, nullptr);
  // The shift projected onto the wall's normal, so a positive value means toward the track.
  const f32 along = (moved.vx - behind.vx) * n.vx + (moved.vy - behind.vy) * n.vy;
  EXPECT_NEAR(along, 3.4f, 0.05f);
  EXPECT_NEAR(moved.vz - behind.vz, 2.0f, 0.05f);
  // In front of the wall: none.
  const Vec4_t f4{front.vx, front.vy, front.vz, 1.0f};
  EXPECT_EQ(_CamToolColDetectWall(&f4, &wall, 0), nullptr);
  // A wall with flag word 1 never stops a camera.
  PtkQuad_t* mq = const_cast<PtkQuad_t*>(q);
  const u32 word = mq->word24;
  mq->word24 = 1;
  EXPECT_EQ(_CamToolColDetectWall(&b4, &wall, 0), nullptr);
  // Put back before the next check, which also expects no wall and would otherwise pass merely
  // because of the flag.
  mq->word24 = word;
  // The first wall array only with a free-wall location.
  PTrackLoc_t first = wall;
  first.kind = 4;
  EXPECT_EQ(_CamToolColDetectWall(&b4, &first, 0), nullptr);
  // Ground or off-track locations give none.
  EXPECT_EQ(_CamToolColDetectWall(&b4, &loc, 1), nullptr);
}

TEST_F(Tool, OpenWallEndsGiveNone) {
  LoadWithTrack("", Oval(32));
  Vec3_t front;
  PTrackLoc_t wall;
  const PtkQuad_t* q = nullptr;
  ASSERT_TRUE(FindWall(5, &front, &wall, &q) || FindWall(6, &front, &wall, &q));
  PtkQuad_t* mq = const_cast<PtkQuad_t*>(q);
  // The links are changed in the loaded track itself, so the old values are kept to be put back at
  // the end.
  const s16 tq = mq->tailQuad, ts = mq->tailSlice;
  // A point past the quad's end, behind the wall's line.
  const Vec3_t* a = PtkQuadVert(q, 2);
  const Vec3_t* b = PtkQuadVert(q, 3);
  // Half a wall length beyond vertex 3 and one normal's length back, so the point is behind the
  // wall's line but beside the quad.
  const Vec4_t past{b->vx + (b->vx - a->vx) * 0.5f - q->plane[0], b->vy + (b->vy - a->vy) * 0.5f - q->plane[1],
                    b->vz + 5.0f, 1.0f};
  mq->tailQuad = -1;
  EXPECT_EQ(_CamToolColDetectWall(&past, &wall, 0), nullptr);
  mq->tailQuad = tq, mq->tailSlice = ts;
}

TEST_F(Tool, PointsInAndNearACar) {
  TestCar car;
  car.Place(Vec3_t{100.0f, 50.0f, 2.0f}, 0x200000, 0, 0, 0.0f);
  struct Case {
    Vec3_t offset;  // car axes
    f32 margin;
    bool hit;
  } cases[] = {{{1.5f, 0.0f, 0.0f}, 2.0f, true},    {{0.0f, 9.5f, 0.0f}, 2.0f, true},
               {{0.0f, 11.0f, 0.0f}, 2.0f, false}, {{4.5f, 0.0f, 0.0f}, 2.0f, true},
               {{6.0f, 0.0f, 0.0f}, 2.0f, false},  {{0.0f, 0.0f, 3.0f}, 2.0f, true},
               {{0.0f, 0.0f, 30.0f}, 2.0f, false}, {{4.0f, 0.0f, 0.0f}, 0.5f, false}};
  for (const Case& c : cases) {
    const PhysObj_t& o = car.obj;
    // Carries the offset from the car's axes into the world. The car is turned by an eighth of a
    // turn, so a test against the world's axes would give wrong answers.
    const Vec3_t p{100.0f + o.vXAxis.vx * c.offset.vx + o.vYAxis.vx * c.offset.vy + o.vZAxis.vx * c.offset.vz,
                   50.0f + o.vXAxis.vy * c.offset.vx + o.vYAxis.vy * c.offset.vy + o.vZAxis.vy * c.offset.vz,
                   2.0f + o.vXAxis.vz * c.offset.vx + o.vYAxis.vz * c.offset.vy + o.vZAxis.vz * c.offset.vz};
    EXPECT_EQ(CamToolIsCarCollided(&p, c.margin, &car.car), c.hit)
        << c.offset.vx << " " << c.offset.vy << " " << c.offset.vz << " margin " << c.margin;
  }
  const Vec3_t centre = car.Pos();
  // No car means no collision, even for a point at the centre of where one stands.
  EXPECT_FALSE(CamToolIsCarCollided(&centre, 2.0f, nullptr));
}

// ---- shaky camera -----------------------------------------------------------------------------

TEST_F(Chase, ShakyTypesAndSegmentLengths) {
  const Vec3_t vel{0.0f, 1.0f, 0.0f};
  // These types must not shake. The point is passed on from call to call, so any shake at all
  // would show after the 50 calls.
  for (s32 type : {4, 5, 10, 11, 12, 15, 18, 20, 21, 22, 23}) {
    CamShakyT s;
    CamShakyInit(&s, type);
    Vec3_t p{1.0f, 2.0f, 3.0f};
    for (int i = 0; i < 50; ++i) CamShakyCam(&s, &p, &vel, 200.0f);
    EXPECT_EQ(p.vx, 1.0f) << type;
    EXPECT_EQ(p.vy, 2.0f) << type;
    EXPECT_EQ(p.vz, 3.0f) << type;
  }
  CamShakyT s;
  CamShakyInit(&s, CAMTYPE_REAR_BUMPER);
  f32 slowLo, slowHi, fastLo, fastHi;
  CamShakySegmentBounds(&s, 28.0f, &slowLo, &slowHi);
  CamShakySegmentBounds(&s, 279.0f, &fastLo, &fastHi);
  // The speeds stand at 279 / 28 = 9.96, and the segment bounds must shrink by nearly the same
  // factor.
  EXPECT_NEAR(slowLo / fastLo, 10.0f, 0.05f);
  EXPECT_NEAR(slowHi / fastHi, 10.0f, 0.05f);
  CamShakySegmentBounds(&s, 10.0f, &slowLo, &slowHi);
  EXPECT_FLOAT_EQ(slowLo, 30.0f);
  // A moving shaky stays within its amplitude and its pitch output in -1..1.
  Vec3_t sum{0, 0, 0};
  for (int i = 0; i < 300; ++i) {
    // Starting from zero each time leaves only the shake of this one call in p.
    Vec3_t p{0.0f, 0.0f, 0.0f};
    const CamShakyT* d = CamShakyCam(&s, &p, &vel, 200.0f);
    EXPECT_LE(std::fabs(d->deviation.vz), 1.0f);
    EXPECT_LT(std::fabs(p.vx) + std::fabs(p.vy) + std::fabs(p.vz), 3.0f);
    sum.vx += std::fabs(p.vx);
  }
  // Guards the limits above, which a camera that did not move at all would also meet.
  EXPECT_GT(sum.vx, 0.0f);
  // The same seed gives the same curve; the race's stream is not drawn.
  auto run = [&](u32 seed) {
    // Seeding comes before CamShakyInit so that the curve is built from the known stream from its
    // very start.
    CamRandInit(seed);
    CamShakyT k;
    CamShakyInit(&k, 0);
    Vec3_t p{0, 0, 0};
    for (int i = 0; i < 20; ++i) CamShakyCam(&k, &p, &vel, 100.0f);
    return p;
  };
  const Vec3_t a = run(7), b = run(7), c = run(8);
  EXPECT_EQ(a.vx, b.vx);
  EXPECT_NE(a.vx, c.vx);
  const Vec3_t bez[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  Vec3_t mid;
  CamShakyQuick3DBezPos(bez, 0.5f, &mid);
  // Evenly spaced control points on a line give 3/8 x 1 + 3/8 x 2 + 1/8 x 3 = 1.5 at the half-way
  // parameter.
  EXPECT_FLOAT_EQ(mid.vx, 1.5f);
}

TEST_F(Chase, RetargetKeepsTheShakenPointWhereItWas) {
  CamShakyT s;
  CamShakyInit(&s, CAMTYPE_HELICOPTER);
  const Vec3_t vel{0.0f, 1.0f, 0.0f};
  Vec3_t base{0, 0, 0};
  for (int i = 0; i < 25; ++i) {
    // Reset before every call, so base ends as the offset of the last shake alone and not a sum of
    // 25.
    base = Vec3_t{0, 0, 0};
    CamShakyCam(&s, &base, &vel, 100.0f);
  }
  const Vec3_t before = base;
  const Vec3_t oldB{0, 0, 0}, newB{10, 0, 0};
  // Moving the base by 10 must not move the camera: a shaken x of 0.4 on the old base needs a new
  // curve that starts at -9.6.
  CamShakyCamRetarget(&s, &oldB, &newB, &vel, 100.0f);
  EXPECT_EQ(s.elapsed, 0.0f);
  EXPECT_GE(s.length, 50.0f);
  EXPECT_LE(s.length, 60.0f);
  // The new curve starts where the shaken point was, seen from the new base.
  EXPECT_NEAR(newB.vx + s.P[0].vx, oldB.vx + before.vx, 1e-3f);
  EXPECT_NEAR(s.P[0].vz, before.vz, 1e-3f);
}

}  // namespace
