// Starting positions on a small field (4 racers and the pace car): fast-line
// parity, the oval boost, tutorial spacing, stall facing and the pit-bypass
// sets. The track model and the AI answer from their absent tables, so the
// calls the placements make are read back from the journal.
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "game/race/ai.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "world_fixture.h"

namespace {
// Cars 0..3 race (car 0 is player 0's), car 4 is the pace car. Qualifying
// order: car 2, car 1, car 3, car 0.
const char* const kSource = R"DB(
table PMRC 8
col DIRC int 32
col DIRD int 32
col DILP int 8
col NTSC uint 8
row 0 100 0 0
row 1 101 -1 0
row 2 102 -1 0
row 3 103 -1 0
row 4 104 -1 0
table SRAC 8
col DIRC int 32
col SRES int 8
col PYTC uint 8
col LDMC int 8
col DISN int 16
col DIOP uint 16
col DISD int 16
col MAND int 16
col IDRO int 32
col DMNC string 64
row 0 0 0 0 1 1 1 1 -1 "10"
row 1 0 0 0 1 1 1 1 -1 "11"
row 2 0 0 0 1 1 1 1 -1 "12"
row 3 0 0 0 1 1 1 1 -1 "13"
row 4 0 4 0 1 1 1 1 -1 "P"
table KSRC 8
col DIRC int 32
col NXTC uint 8
col DITC int 16
col DINC uint 16
col DISS int 16
col PMEU int 32
col MANC string 320
col DRPI uint 8
col NGPI uint 8
col LBPI uint 8
col DRSI uint 8
col NGSI uint 8
col LBSI uint 8
row 0 0 1 1 1 1 "A" 0 0 0 0 0 0
row 1 0 2 2 1 1 "B" 0 0 0 0 0 0
row 2 0 3 3 1 1 "C" 0 0 0 0 0 0
row 3 0 4 4 1 1 "D" 0 0 0 0 0 0
row 4 0 5 5 1 1 "Pace" 0 0 0 0 0 0
table RVRD 8
col DIRD int 32
col MANF string 112
col MANL string 112
row 100 "Ada" "Quell"
row 101 "Bo" "Rask"
row 102 "Cy" "Sorrel"
row 103 "Di" "Tamsin"
row 104 "Pace" "Car"
table SQRD 8
col DIRD int 32
col SRES int 8
col TPAL int 32
row 100 0 63000
row 101 0 61000
row 102 0 60000
row 103 0 62000
)DB";

class CarPlaceTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Load(kSource);
    Answer("GameGetActiveSeries", 0);
    Answer("GameGetActiveProductionCarModel", -1);
    Answer("GameGetNumPlayers", 1);
    Answer("GameGetNumPlayersLocal", 1);
    Answer("GameGetNumRacers", 4);
    SetRaceType(3);
    CarPhysInit();
    testing::internal::CaptureStderr();  // the fixture has no setup rows
    CarInit();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(CarIsActive());
    for (int i = 0; i < 5; ++i) cars[i].ai.pRefLine = &m_lines[i];
    AbsentClearJournal();
  }
  void TearDown() override {
    if (cars) CarShutdown();
    WorldTest::TearDown();
  }
  // The arguments of every journaled call of that name, in order.
  static std::vector<std::string> Args(const char* call) {
    std::vector<AbsentJournalEntryT> j(1024);
    j.resize(AbsentGetJournal(j.data(), u32(j.size())));
    std::vector<std::string> out;
    for (const AbsentJournalEntryT& e : j)
      if (std::strcmp(e.pCall, call) == 0) out.push_back(e.aArg);
    return out;
  }
  static void AnswerFloat(const char* call, f32 value) { AbsentSetAnswer(call, std::bit_cast<u32>(value)); }
  AILine_t m_lines[5] = {};
};

TEST_F(CarPlaceTest, PreGreenPutsEvenPositionsOnTheInsideFastLine) {
  struct Case {
    bool clockwise;
    std::vector<std::string> lines;  // per car in car order: slot, type 1, fast line
  } cases[] = {{false, {"0 1 2", "1 1 2", "2 1 1", "3 1 1"}}, {true, {"0 1 1", "1 1 1", "2 1 2", "3 1 2"}}};
  for (const Case& c : cases) {
    Answer("TrackIsClockwise", c.clockwise);
    AbsentClearJournal();
    CarSetPreGreenPositions();
    EXPECT_EQ(Args("AILineCalcNearestPoint"), c.lines) << c.clockwise;
    // Every racer paces (10), the pace car leads out (8).
    EXPECT_EQ(Args("AIStateChange"), (std::vector<std::string>{"10", "10", "10", "10", "8"}));
  }
}

TEST_F(CarPlaceTest, OvalBoostRaisesTheSpeedsOnceOnlyInARaceOnAnOval) {
  struct Case {
    s32 raceType, trackType;
    f32 factor;
  } cases[] = {{3, 0, 1.5f}, {3, 1, 1.0f}, {0, 0, 1.0f}};
  for (const Case& c : cases) {
    SetRaceType(c.raceType);
    Answer("TrackGetTrackType", c.trackType);
    for (int i = 0; i < 5; ++i) {
      cars[i].ai.fTargetSpeed = 100.0f;  // as the AI's reset would leave them
      cars[i].ai.fTopSpeed = 120.0f;
    }
    CarSetPreGreenPositions();
    EXPECT_FLOAT_EQ(cars[1].ai.fTargetSpeed, 100.0f * c.factor) << c.raceType << c.trackType;
    EXPECT_FLOAT_EQ(cars[1].ai.fTopSpeed, 120.0f * c.factor);
  }
}

TEST_F(CarPlaceTest, TutorialSpacesComputerCarsFiveCarLengthsApart) {
  SetRaceType(5);
  AnswerFloat("TrackGetQualifyDistOffset", 100.0f);
  AnswerFloat("TrackGetQualifySpeedOffset", 7.0f);
  cars[2].ai.fTopSpeed = 150.0f;
  CarSetTutorialPositions();
  // The player's car at the offset, each computer car 5 x 16.2 ft further.
  EXPECT_EQ(Args("LineTravel"), (std::vector<std::string>{"100", "181", "262", "343"}));
  EXPECT_FLOAT_EQ(cars[2].ai.fTargetSpeed, 157.0f);
  EXPECT_EQ(Args("AIStateChange"), (std::vector<std::string>{"13", "13", "13", "13", "8"}));
}

TEST_F(CarPlaceTest, StallFacingUsesTheThirdPointWhenTheFirstTwoCoincide) {
  auto* cv = static_cast<Vec3_t*>(MemHAllocMem(MEM_HEAP_MAIN, 4 * sizeof(Vec3_t), 0, 0));
  ASSERT_NE(cv, nullptr);
  cv[0] = {10.0f, 20.0f, 1.0f};
  cv[1] = cv[0];
  cv[2] = {10.0f, 30.0f, 1.0f};
  cv[3] = {10.0f, 40.0f, 1.0f};
  AbsentSetAnswer("PtkGetFirstSegCVs", plat::MemMapAddr(cv));
  CarSetPracticePositions();
  const PhysObj_t* b = cars[0].pPhysObj;
  EXPECT_FLOAT_EQ(b->vYAxis.vy, 1.0f);  // forward along the line
  EXPECT_FLOAT_EQ(b->vXAxis.vx, 1.0f);  // side = forward x up
  EXPECT_FLOAT_EQ(b->vZAxis.vz, 1.0f);
  EXPECT_EQ(b->vPosition.vx, 10.0f);
  EXPECT_EQ(b->vPosition.vy, 20.0f);
  // Computer cars are teleported into their own stalls, stopped.
  EXPECT_EQ(Args("AICarTeleportRelativeToLine")[0], "10 1 0 0 0 0");
  MemFree(cv);
}

TEST_F(CarPlaceTest, SingleCarQualifyingPutsOddCarsOnTheSecondBypassSet) {
  Answer("GameGetNumPlayers", 2);
  Answer("GameGetNumPlayersLocal", 2);
  Answer("TrackGetNumPitRoads", 2);
  Answer("RSRaceTypeIsRaceWeekend", 0);
  CarSetQualifyingPositions();
  const std::vector<std::string> lines = Args("AILineCalcNearestPoint");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "0 11 0");
  EXPECT_EQ(lines[1], "1 11 2");
  // The others wait in their stalls, the pace car as pace car.
  EXPECT_EQ(Args("AIStateChange"), (std::vector<std::string>{"1", "1", "6", "6", "8"}));
}
}  // namespace
