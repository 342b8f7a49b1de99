// Skid marks as the race steps them: the five computer cars allowed to lay
// marks at once, a blown tyre ending its strip, and recycling that takes a
// chunk out of view before the farthest one.
#include "carparticles_fixture.h"
#include "game/render/markpool.h"
#include "game/render/skid.h"
#include "game/world/vehparams.h"

namespace {

using namespace carfx;

class SkidUpdate_ : public CarFxTest {
 public:
  void SetUp() override {
    CarFxTest::SetUp();
    if (HasFatalFailure()) return;
    _gmData.numRacers = _gmData.numCars = 8;
    for (s32 i = 0; i < 8; ++i) {
      Place(i, 0.0f, 20.0f * f32(i));
      for (s32 t = 0; t < 4; ++t) cars[i].pTires[t].vPosition = {0.0f, 20.0f * f32(i) + f32(t), 0.0f, 0.0f};
    }
    SkidClearSkids();
    MarkSetCameraPositions(nullptr, 0);
  }
  void TearDown() override {
    SkidClearSkids();
    MarkSetCameraPositions(nullptr, 0);
    _gmData.numCars = 0;
    CarFxTest::TearDown();
  }
  static void Skid(s32 car, s32 tire, u8 on) {
    alignas(4) u8 buf[EQ_HEADER_BYTES + sizeof(RaceEventSkid_T)] = {};
    auto* e = reinterpret_cast<_VeltraEvent_t*>(buf);
    e->type = EQ_Skid;
    e->payloadBytes = sizeof(RaceEventSkid_T);
    RaceEventSkid_T p;
    p.carIndex = u8(car);
    p.tire = u8(tire);
    p.skidding = on;
    std::memcpy(EQPayload(e), &p, sizeof p);
    HandleRaceEventSkid(e);
  }
  // One frame with every car moved 3 ft along x.
  void Step() {
    for (s32 i = 0; i < 8; ++i)
      for (s32 t = 0; t < 4; ++t) cars[i].pTires[t].vPosition.vx += 3.0f;
    SkidUpdate();
  }
};

// Five computer cars lay marks; a sixth waits until one stops skidding on
// all four tyres. A human's car never waits.
TEST_F(SkidUpdate_, ASixthComputerCarWaitsForAPlace) {
  cars[6].cPlayerIndex = 0;
  for (s32 i = 0; i <= 6; ++i) Skid(i, 0, 1);
  Skid(2, 1, 1);
  Step();
  for (s32 i = 0; i <= 6; ++i) EXPECT_EQ(SkidGetTireChunk(i, 0) != nullptr, i != 5) << i;
  EXPECT_EQ(SkidGetNumAICars(), 5u);
  Skid(2, 0, 0);
  Step();
  EXPECT_EQ(SkidGetTireChunk(5, 0), nullptr) << "car 2 still skids on tyre 1";
  // The list is trimmed before the cars lay: car 5 starts in that frame.
  Skid(2, 1, 0);
  Step();
  EXPECT_NE(SkidGetTireChunk(5, 0), nullptr);
  EXPECT_EQ(SkidGetNumAICars(), 5u);
}

// A local car's blown tyre stops its mark at once and lets its chunk go.
TEST_F(SkidUpdate_, ABlownTyreStopsItsMarkAtOnce) {
  cars[0].cPlayerIndex = 0;
  Skid(0, 2, 1);
  Step();
  Step();
  SkidPairChunk_t* c = SkidGetTireChunk(0, 2);
  ASSERT_NE(c, nullptr);
  cars[0].pDamage->uTireFlags = 1u << 2;
  Step();
  EXPECT_EQ(GetTireSkiddingFlags(0, 2), 0);
  EXPECT_EQ(SkidGetTireChunk(0, 2), nullptr);
  EXPECT_EQ(c->inUse, 0);
  EQProcessEvents();
  cars[0].pDamage->uTireFlags = 0;
}

// Once the pool is used up, a chunk on a slice out of every view goes
// before one in view, however far that is.
TEST_F(SkidUpdate_, RecyclingTakesAChunkOutOfViewFirst) {
  TrackFixture f;
  f.Tri(0, 0, f.Vert(-1000, -1000), f.Vert(-1, -1000), f.Vert(-1000, 1000));
  f.Tri(1, 0, f.Vert(1, -1000), f.Vert(1000, -1000), f.Vert(1000, 1000));
  const std::vector<u8> blob = f.Blob();
  ASSERT_EQ(PtkLoadFromMemory(blob.data(), u32(blob.size())), 0u);
  track_ = true;
  // Slice 0 in view, slice 1 out of it.
  const PtkVisClipper_t clipper = {[]() -> u32 { return 1; },
                                   [](u32, const Vec4_t* box, f32* depth) {
                                     *depth = 0.0f;
                                     return box != PtkGetSliceBox(1);
                                   }};
  PtkSetVisClipper(&clipper);
  PtkUpdateSliceVisInfo();
  PtkSetVisClipper(nullptr);
  ASSERT_EQ(PtkIsSliceVisible(PtkGetSlice(1)), 2u);
  ASSERT_EQ(PtkIsSliceVisible(PtkGetSlice(0)), 0u);
  auto lay = [](s32 car, s32 tire, f32 x, s32 slice) {
    SkidTireInput_t in;
    in.point = {x, 0, 0.2f};
    in.normal = {0, 0, 1};
    in.xAxis = {0, 1, 0};
    in.groundClass = 0;
    in.halfWidth = 0.5f;
    in.intensity = 1.0f;
    in.slice = slice;
    SkidLayMark(car, tire, in);
  };
  for (s32 i = 0; i < 100; ++i) lay(i / 4, i % 4, f32(i), i < 50 ? 0 : 1);
  const Vec3_t cam[1] = {{0, 0, 5}};
  MarkSetCameraPositions(cam, 1);
  SkidGetChunk(10)->inUse = 0;   // in view, 1000 ft off
  SkidGetChunk(10)->left[0] = {1000, 0, 0};
  SkidGetChunk(60)->inUse = 0;   // out of view, close by
  lay(40, 0, 1.0f, 0);
  EXPECT_EQ(SkidGetTireChunk(40, 0), SkidGetChunk(60));
  lay(41, 0, 1.0f, 0);
  EXPECT_EQ(SkidGetTireChunk(41, 0), SkidGetChunk(10));
}

// Tire physics keeps the skid level for the players' cars only: a computer
// car's skid follows its skid intensity over the axle model's maximum, so a
// locked or sliding computer car marks the track as a player's does.
TEST_F(SkidUpdate_, AComputerCarSkidsByItsSkidIntensity) {
  const f32 saved = _VePhyPar[0].fAISkidMax;
  _VePhyPar[0].fAISkidMax = 16.0f;
  struct Case {
    s8 player;
    f32 intensity, level;
    bool marks;
  } cases[] = {
      {CAR_PLAYER_AI, 16.0f, 0.0f, true},    // full slide
      {CAR_PLAYER_NONE, 40.0f, 0.0f, true},  // beyond the maximum reads as 1
      {CAR_PLAYER_AI, 11.0f, 0.0f, false},   // 0.6875: below the 0.75 the marks need
      {CAR_PLAYER_AI, 13.0f, 0.0f, true},    // 0.8125
      {0, 16.0f, 0.0f, false},               // a player's car reads its kept level
      {0, 0.0f, 1.0f, true},
  };
  for (const Case& c : cases) {
    SkidClearSkids();
    CarTire_t& t = cars[1].pTires[0];
    cars[1].cPlayerIndex = c.player;
    t.fSkidIntensity = c.intensity, t.fSkidLevel = c.level;
    t.afEffect[0] = t.afEffect[1] = t.afEffect[2] = 0.0f;
    for (int k = 0; k < 60; ++k) Step();
    EXPECT_EQ(t.afEffect[2] > 0.0f, c.marks) << int(c.player) << " " << c.intensity << " " << c.level;
  }
  cars[1].cPlayerIndex = CAR_PLAYER_AI;
  _VePhyPar[0].fAISkidMax = saved;
}

}  // namespace
