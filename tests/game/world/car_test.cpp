// The car field: records, slots, stalls, player cars, qualifying positions
// and repeatable creation, on a fixture database of 43 racers and a pace car.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/ai/ai.h"
#include "game/race/racemonitor.h"
#include "game/time/gamerand.h"
#include "game/world/line.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrack_query.h"
#include "world_fixture.h"
#include "support/interface_stage.h"
#include "game/flow/gsflowstages.h"

namespace {
// Car c (0..43) has driver 100 + c; car 43 is the pace car; driver 99 is in
// the series but not in the field. Drivers 110..129 have times, 112 and 113
// the same one.
std::string FieldSource() {
  std::string pmrc, srac, ksrc, rvrd, sqrd;
  for (int c = 0; c < 45; ++c) {
    const int car = c == 44 ? 99 : c;
    const std::string id = std::to_string(car);
    const int slot = car == 0 ? 0 : car == 99 ? -2 : -1;
    const int type = car == 43 ? 4 : car == 0 ? 3 : 0;  // the player's car is a custom car
    const int model = car == 7 ? 17 : car % 3;  // car 7 has a model without tables
    const int driver = car == 99 ? 99 : 100 + car;
    pmrc += "row " + id + " " + std::to_string(driver) + " " + std::to_string(slot) + " 0\n";
    srac += "row " + id + " 0 " + std::to_string(type) + " " + std::to_string(model) + " " +
            std::to_string(200 + car) + " " + std::to_string(300 + car) + " 5 6 -1 \"" + id + "\"\n";
    ksrc += "row " + id + " 0 " + std::to_string(400 + car) + " " + id + " " + std::to_string(500 + car) +
            " 2 \"Car " + id + "\" 1 2 3 4 5 6\n";
    rvrd += "row " + std::to_string(driver) + " \"First" + id + "\" \"Last" + id + "\"\n";
  }
  sqrd += "row 99 0 1000\n";
  for (int d = 110; d < 130; ++d) {
    const int t = d == 113 ? 63000 : 61000 + (d - 110) * 1000;
    sqrd += "row " + std::to_string(d) + " 0 " + std::to_string(t) + "\n";
  }
  return "table PMRC 64\ncol DIRC int 32\ncol DIRD int 32\ncol DILP int 8\ncol NTSC uint 8\n" + pmrc +
         "table SRAC 64\ncol DIRC int 32\ncol SRES int 8\ncol PYTC uint 8\ncol LDMC int 8\ncol DISN int 16\n"
         "col DIOP uint 16\ncol DISD int 16\ncol MAND int 16\ncol IDRO int 32\ncol DMNC string 64\n" +
         srac +
         "table KSRC 64\ncol DIRC int 32\ncol NXTC uint 8\ncol DITC int 16\ncol DINC uint 16\ncol DISS int 16\n"
         "col PMEU int 32\ncol MANC string 320\ncol DRPI uint 8\ncol NGPI uint 8\ncol LBPI uint 8\n"
         "col DRSI uint 8\ncol NGSI uint 8\ncol LBSI uint 8\n" +
         ksrc + "table RVRD 64\ncol DIRD int 32\ncol MANF string 112\ncol MANL string 112\n" + rvrd +
         "table SQRD 64\ncol DIRD int 32\ncol SRES int 8\ncol TPAL int 32\n" + sqrd +
         "table RACC 4\ncol DIRC int 32\ncol OPSP int 32\ncol OPSS int 32\ncol OPSA int 32\ncol DISC int 8\nrow 0 7 2 3 5\n"
         "table NIPS 4\ncol DIPS int 32\ncol DISS int 16\nrow 7 190\nrow 2 190\nrow 3 190\n";
}

class CarFieldTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    LoadWithTrack(FieldSource(), Oval(7));
    Answer("GameGetActiveSeries", 0);
    Answer("GameGetNumPlayers", 1);
    Answer("GameGetNumRacers", 43);
    SetRaceType(3);
    Answer("GameGetActiveProductionCarModel", -1);
    CarPhysInit();
    // Cars put into the pace state draw their wander from the global stream.
    InitRand(11);
  }
  void TearDown() override {
    DeInitRand();
    if (cars) CarShutdown();
    WorldTest::TearDown();
  }
};

TEST_F(CarFieldTest, FieldSlotsStallsAndPlayers) {
  testing::internal::CaptureStderr();
  CarInit();
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(CarIsActive());
  EXPECT_EQ(_NumCars, 44);
  EXPECT_EQ(cars[0].cPlayerIndex, 0);
  EXPECT_EQ(gPlayerCars[0], &cars[0]);
  EXPECT_EQ(gPlayerCars[1], nullptr);
  for (int i = 1; i < 43; ++i) EXPECT_EQ(cars[i].cPlayerIndex, CAR_PLAYER_AI) << i;
  EXPECT_EQ(CarPace, &cars[43]);
  EXPECT_EQ(cars[43].pInfo->iCarType, 4);
  EXPECT_EQ(cars[43].iPitStall, 43);
  EXPECT_EQ(cars[43].iPitRow, 0);
  EXPECT_EQ(cars[43].pInfo->uDamageAllowed, 0);
  EXPECT_EQ(cars[43].pPhysObj->uType, PHYSOBJ_TYPE_PACECAR);
  for (int i = 0; i < 43; ++i) {
    EXPECT_EQ(cars[i].iPitStall, i);
    EXPECT_EQ(cars[i].pInfo->iDriverId, 100 + i);
  }
  // The first-row split of the pit stalls.
  EXPECT_EQ(cars[20].iPitRow, 0);
  // Names, colours and number from the tables.
  EXPECT_STREQ(CarGetDriverLastName(&cars[5]), "Last5");
  EXPECT_STREQ(cars[5].pInfo->szCarName, "Car 5");
  EXPECT_EQ(cars[5].pInfo->aColors[5], 6);
  EXPECT_EQ(cars[5].sPaintTexId, 405);
  // A car whose model has no tables is refused with a log and races as model 0.
  EXPECT_EQ(cars[7].pSetup->uCarModel, 0u);
  EXPECT_NE(log.find("car model 17 has no tables"), std::string::npos);
  // Iteration walks the field, pace car included, and stops there.
  int n = 0;
  for (Car_t* c = GetFirstCar(); c; c = GetNextCar(c)) ++n;
  EXPECT_EQ(n, 44);
  EXPECT_EQ(CarLookupCarByDriverID(105), &cars[5]);
  EXPECT_EQ(CarLookupCarByDriverID(143), nullptr);  // the pace car is not a racer
  EXPECT_EQ(CarFromSlot(CarToSlot(&cars[12])), &cars[12]);
  // What the presentation asks of the field.
  EXPECT_EQ(CarGetPlayerCar(0), &cars[0]);
  EXPECT_EQ(CarGetPlayerCar(1), nullptr);
  EXPECT_EQ(CarGetPitStall(43), 43);
  u8 a[3] = {}, b[3] = {};
  CarGetPlayerTeamColors(0, a, b);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(b[2], 6);
  EXPECT_EQ(CarFromSlot(CarToSlot(&cars[12]) + 4), nullptr);
}

TEST_F(CarFieldTest, CustomCarTakesItsSkinNumberAndTheLastSponsorSpeech) {
  CarInit();
  EXPECT_EQ(cars[0].pInfo->iCarType, CAR_TYPE_CUSTOM);
  EXPECT_EQ(cars[0].pInfo->uNumberId, 212);
  // All three sponsors lack speech: the third's 190 stays.
  EXPECT_EQ(cars[0].sSponsorSpeechId, 190);
  EXPECT_EQ(cars[0].cPlayerIndex, 0);
}

TEST_F(CarFieldTest, MorePlayersThanRecordsStopsAtTheLastRecord) {
  Answer("GameGetNumPlayers", 60);
  testing::internal::CaptureStderr();
  CarInit();
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(CarIsActive());
  // Every record got a player in order; none was filled twice or skipped.
  for (int i = 0; i < 43; ++i) EXPECT_EQ(cars[i].cPlayerIndex, i) << i;
}

// The grid of a race on generated ovals, both directions: every car on the
// track, none overlapping another, two abreast, each row behind the one before.
TEST_F(CarFieldTest, GridIsTwoWideOnTheTrackWithoutOverlaps) {
  for (bool clockwise : {false, true}) {
    SetTrackColumn("KLCT", clockwise);
    CarInit();
    ASSERT_TRUE(CarIsActive());
    for (int i = 0; i < 44; ++i) {
      const Vec4_t p = cars[i].pPhysObj->vPosition;
      PTrackLoc_t loc{};
      PtkPointLoc(&p, &loc);
      EXPECT_LT(loc.kind, 3) << "car " << i << " off the track, clockwise " << clockwise;
      for (int j = 0; j < i; ++j) {
        const Vec4_t q = cars[j].pPhysObj->vPosition;
        const f32 dx = p.vx - q.vx, dy = p.vy - q.vy;
        EXPECT_GT(dx * dx + dy * dy, 6.25f * 6.25f) << "cars " << j << " and " << i;
      }
    }
    // Rows of two: partners side by side, the next row further back along the pole car's heading.
    const Vec4_t pole = cars[0].pPhysObj->vPosition;
    const Vec4_t fwd = cars[0].pPhysObj->vYAxis;
    f32 lastRow = 1.0f;
    for (int r = 0; r < 21; ++r) {
      const Vec4_t a = cars[2 * r].pPhysObj->vPosition, b = cars[2 * r + 1].pPhysObj->vPosition;
      const f32 along = ((a.vx + b.vx) * 0.5f - pole.vx) * fwd.vx + ((a.vy + b.vy) * 0.5f - pole.vy) * fwd.vy;
      const f32 apart = std::sqrt((a.vx - b.vx) * (a.vx - b.vx) + (a.vy - b.vy) * (a.vy - b.vy));
      EXPECT_LT(apart, 20.0f) << "row " << r;
      if (r < 4) {  // the first rows lie on the straight
        EXPECT_LT(along, lastRow) << "row " << r;
        lastRow = along;
      }
    }
    // The pre-green grid puts the 23 cars without a time behind the timed
    // ones, each on its own slot.
    CarSetPreGreenPositions();
    for (int i = 0; i < 44; ++i)
      for (int j = 0; j < i; ++j) {
        const Vec4_t p = cars[i].pPhysObj->vPosition, q = cars[j].pPhysObj->vPosition;
        const f32 dx = p.vx - q.vx, dy = p.vy - q.vy;
        EXPECT_GT(dx * dx + dy * dy, 6.25f * 6.25f) << "pre-green cars " << j << " and " << i;
      }
    CarShutdown();
  }
}

// Every placement on generated ovals that run each way: each car a placement
// puts somewhere stands on the track, apart from every other car. A car the
// AI parks counts at its stall line's start, where the AI's teleport puts it;
// a tutorial car at the reference-line point it was moved to.
TEST_F(CarFieldTest, EveryPlacementPutsTheFieldOnTheTrackApart) {
  Answer("GameGetNumPlayersLocal", 1);
  struct Op {
    const char* what;
    s32 raceType;
    u32 weekend;
    void (*run)();
  };
  const Op ops[] = {
      {"pre-race", 3, 0, CarSetPreRacePositions},
      {"pre-green", 3, 0, CarSetPreGreenPositions},
      {"practice", 0, 0, CarSetPracticePositions},
      {"local practice reset", 0, 0, CarResetLocalPracticePositions},
      {"race-weekend qualifying", 1, 1, CarSetQualifyingPositions},
      {"single-car qualifying", 1, 0, CarSetQualifyingPositions},
      {"challenge demo", 4, 0, CarSetChallengeDemoPositions},
      {"speed-zone demo", 7, 0, CarSetSpeedzoneDemoPositions},
      {"tutorial", 5, 0, CarSetTutorialPositions},
  };
  for (bool clockwise : {false, true}) {
    trackgen::Track t;
    std::string error;
    ASSERT_TRUE(trackgen::Generate(Oval(7, clockwise), &t, &error)) << error;
    ASSERT_EQ(PtkLoadFromMemory(t.phys.data(), u32(t.phys.size()), &error), 0u) << error;
    SetTrackColumn("KLCT", clockwise);
    CarInit();
    ASSERT_TRUE(CarIsActive());
    std::vector<AILine_t> ref(CAR_MAX);
    for (int i = 0; i < CAR_MAX; ++i) cars[i].ai.pRefLine = &ref[i];
    for (const Op& op : ops) {
      SetRaceType(op.raceType);
      TestSetInterfaceStage(op.weekend ? FS_INTERFACE_RACEWEEKEND : -1);
      for (AILine_t& l : ref) l = AILine_t{};
      const bool tutorial = op.run == CarSetTutorialPositions;
      op.run();
      std::vector<Vec3_t> at;
      for (int i = 0; i < 44; ++i) {
        Vec3_t p{cars[i].pPhysObj->vPosition.vx, cars[i].pPhysObj->vPosition.vy, cars[i].pPhysObj->vPosition.vz};
        if (cars[i].ai.iLineType == 6) {
          p = PtkGetFirstSegCVs(10, u32(cars[i].iPitStall))[0];
        } else if (tutorial) {
          // The line teleport that spaces the tutorial's cars is not built
          // yet (the AI finds every car at the grid slot it still stands
          // on); the spacing is checked through the teleport's journal in
          // the placement tests.
          continue;
        }
        const Vec4_t p4{p.vx, p.vy, p.vz + 1.0f, 1.0f};
        PTrackLoc_t loc{};
        loc.kind = PTK_POLY_NONE;
        PtkBrutePointLoc(&p4, &loc);
        EXPECT_LT(loc.kind, 3) << op.what << ": car " << i << " off the track, clockwise " << clockwise;
        for (size_t j = 0; j < at.size(); ++j) {
          const f32 dx = p.vx - at[j].vx, dy = p.vy - at[j].vy;
          EXPECT_GT(dx * dx + dy * dy, 6.25f * 6.25f) << op.what << ": cars " << j << " and " << i
                                                      << " overlap, clockwise " << clockwise;
        }
        at.push_back(p);
      }
    }
    for (int i = 0; i < CAR_MAX; ++i) cars[i].ai.pRefLine = nullptr;
    CarShutdown();
  }
  TestSetInterfaceStage(-1);
}

// A faster driver the field table does not know at all must not count: the
// look-up of its field slot finds no row and must not keep the slot of the
// driver fetched before it.
TEST_F(CarFieldTest, QualifyingPositionIgnoresDriversMissingFromTheField) {
  CarInit();
  const s32 before[3] = {CarGetQualifyingPosition(&cars[20]), CarGetQualifyingPosition(&cars[11]),
                         CarGetQualifyingPosition(&cars[30])};
  for (s32 driver : {97, 96})
    ASSERT_EQ(QDbCompilePerformOp(nullptr,
                                  QDbStmt("insert into 'SQRD' set 'SRES' = 0 and 'DIRD' = :i32 and 'TPAL' = :i32").c_str(),
                                  driver, 500),
              QDB_ERROR_NONE);
  EXPECT_EQ(CarGetQualifyingPosition(&cars[20]), before[0]);
  EXPECT_EQ(CarGetQualifyingPosition(&cars[11]), before[1]);
  EXPECT_EQ(CarGetQualifyingPosition(&cars[30]), before[2]);
  EXPECT_EQ(before[0], 10);
}

// Stalls stay 0..43: with two pit roads a car's pit row is its stall's road,
// and a first user stall near the end wraps over the racers' stalls.
TEST_F(CarFieldTest, PitRowsFollowThePitRoadsAndUserStallsStayInRange) {
  SetTrackColumn("1PNT", 30);
  CarInit();
  struct Row {
    int car, row;
  } rows[] = {{29, 0}, {30, 0}, {31, 1}, {42, 1}, {43, 0}};
  for (const Row& r : rows) {
    EXPECT_EQ(cars[r.car].iPitRow, r.row) << r.car;
    EXPECT_EQ(u32(r.row), r.car == 43 ? 0u : TrackGetPitRoadIndex(cars[r.car].iPitStall)) << r.car;
  }
  CarShutdown();
  Answer("GameGetNumRacers", 1);  // the one player is the whole field
  SetTrackColumn("PUFT", 45);
  CarInit();
  EXPECT_EQ(cars[0].iPitStall, 2);
}

TEST_F(CarFieldTest, PlayerStallWrapsAndSwapsWithItsHolder) {
  SetTrackColumn("PUFT", 45);  // 45 wraps to 2
  CarInit();
  EXPECT_EQ(cars[0].iPitStall, 2);
  EXPECT_EQ(cars[2].iPitStall, 0);
}

TEST_F(CarFieldTest, SmallerFieldMovesThePaceCarToStall43) {
  Answer("GameGetNumRacers", 20);
  CarInit();
  EXPECT_EQ(CarPace, &cars[20]);
  EXPECT_EQ(cars[20].iPitStall, 43);
  EXPECT_EQ(cars[19].iPitStall, 19);
  EXPECT_EQ(cars[21].cPlayerIndex, CAR_PLAYER_NONE);
  int n = 0;
  for (Car_t* c = GetFirstCar(); c; c = GetNextCar(c)) ++n;
  EXPECT_EQ(n, 21);
}

TEST_F(CarFieldTest, QualifyingPositionsCountTheFieldAndBreakTiesByDriverId) {
  CarInit();
  EXPECT_TRUE(CarIsQualified(&cars[10]));
  EXPECT_FALSE(CarIsQualified(&cars[30]));
  EXPECT_FLOAT_EQ(CarGetQualifyingTime(&cars[11]), 62.0f);
  // Driver 99 is faster but not in the field.
  EXPECT_EQ(CarGetQualifyingPosition(&cars[10]), 0);
  EXPECT_EQ(CarGetQualifyingPosition(&cars[12]), 2);
  EXPECT_EQ(CarGetQualifyingPosition(&cars[13]), 3);  // same time as 112, higher id
  EXPECT_EQ(CarGetQualifyingPosition(&cars[14]), 4);
  EXPECT_EQ(CarGetQualifyingPosition(&cars[43]), 0);  // the pace car
  // Without a time a driver is behind all 20 timed drivers of the field.
  EXPECT_EQ(CarGetQualifyingPosition(&cars[30]), 20);
}

TEST_F(CarFieldTest, CreatingTwiceGivesIdenticalRecords) {
  CarInit();
  std::vector<CarInfo_t> info;
  std::vector<CarSetup_t> setup;
  std::vector<CarPhysics_t> phys;
  for (int i = 0; i < CAR_MAX; ++i) {
    info.push_back(*cars[i].pInfo);
    setup.push_back(*cars[i].pSetup);
    phys.push_back(*cars[i].pPhysics);
  }
  CarShutdown();
  EXPECT_FALSE(CarIsActive());
  EXPECT_EQ(GetFirstCar(), nullptr);
  CarPhysInit();
  CarInit();
  for (int i = 0; i < CAR_MAX; ++i) {
    EXPECT_EQ(std::memcmp(&info[i], cars[i].pInfo, sizeof info[i]), 0) << i;
    EXPECT_EQ(std::memcmp(&setup[i], cars[i].pSetup, sizeof setup[i]), 0) << i;
    EXPECT_EQ(std::memcmp(&phys[i], cars[i].pPhysics, sizeof phys[i]), 0) << i;
  }
}

// Qualified cars start at their qualifying position; the others follow them
// in car order, with no gaps and no position past the field.
TEST_F(CarFieldTest, UnqualifiedCarsStartAfterTheQualifiedOnesInCarOrder) {
  CarInit();
  std::vector<int> start(CAR_MAX, -99);
  for (int i = 0; i < CAR_MAX; ++i) start[i] = RMOGetRaceStartPosition(i);
  EXPECT_EQ(start[10], 0);
  EXPECT_EQ(start[13], 3);
  EXPECT_EQ(start[0], 20);  // first unqualified car
  EXPECT_EQ(start[9], 29);
  EXPECT_EQ(start[30], 30);
  EXPECT_EQ(start[42], 42);
  EXPECT_EQ(start[43], 255);  // the pace car's -1 as a byte
  std::vector<int> seen(43, 0);
  for (int i = 0; i < 43; ++i) ++seen[start[i]];
  for (int p = 0; p < 43; ++p) EXPECT_EQ(seen[p], 1) << p;
}

TEST_F(CarFieldTest, FailedAllocationLeavesTheCarsInactive) {
  void* hog = MemHAllocMem(MEM_HEAP_MAIN, MemGetLargestFree(MEM_HEAP_MAIN) - 1024, 0, 0);
  ASSERT_NE(hog, nullptr);
  testing::internal::CaptureStderr();
  CarInit();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("out of memory"), std::string::npos);
  EXPECT_FALSE(CarIsActive());
  EXPECT_EQ(cars, nullptr);
  CarShutdown();  // safe after a failed start
  MemFree(hog);
  CarInit();
  EXPECT_TRUE(CarIsActive());
}

TEST_F(CarFieldTest, LocalAndWorldSpaceRoundTrip) {
  CarInit();
  Car_t* car = &cars[3];
  const Orient3_t a{0x123456, 0x0F0000, 0x654321};
  CARSetOrientation(car, &a);
  const Vec3_t at{120.5f, -40.25f, 3.0f};
  PhysSetPositionVector(car->pPhysObj, &at);
  Vec4_t p{10.0f, -3.0f, 7.5f, 1.0f};
  const Vec4_t start = p;
  CarPointFromWorldToLocalSpace(&p, car);
  CarPointFromLocalToWorldSpace(&p, car);
  EXPECT_NEAR(p.vx, start.vx, 1e-4f);
  EXPECT_NEAR(p.vy, start.vy, 1e-4f);
  EXPECT_NEAR(p.vz, start.vz, 1e-4f);
  car->pPhysObj->vMomentum = {5.0f, 1.0f, 0.0f, 0.0f};
  CARZeroSpeed(car);
  EXPECT_EQ(car->pPhysObj->vMomentum.vx, 0.0f);
  EXPECT_EQ(CARGetSpeed(car), 0.0f);
}
}  // namespace
