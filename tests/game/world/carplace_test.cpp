// Starting positions on a small field (4 racers and the pace car) on a
// generated oval: fast-line parity, the oval boost, tutorial spacing, stall
// facing and the pit-bypass sets. The AI answers from its absent table, so
// the calls the placements make of it are read back from the journal.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/ai/aicore.h"
#include "game/ai/ai.h"
#include "game/race/racemonitor.h"
#include "game/time/gamerand.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrack_query.h"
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
    LoadWithTrack(kSource, Oval(7));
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
    for (int i = 0; i < 5; ++i) {
      cars[i].ai.pRefLine = &m_lines[i];
      cars[i].ai.pCurLine = &m_cur[i];
    }
    // Cars put into the pace state draw their wander from the global stream.
    InitRand(11);
    AbsentClearJournal();
  }
  void TearDown() override {
    DeInitRand();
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
  // Where a start table puts a car.
  static Vec3_t InitPos(u32 entry, u32 table) {
    ptrack_car_pos_t p{};
    EXPECT_TRUE(PtkGetInitPos(entry, table, 0, &p)) << entry << " " << table;
    return p.pos;
  }
  static void ExpectAt(const Car_t& car, const Vec3_t& at, const char* what) {
    EXPECT_FLOAT_EQ(car.pPhysObj->vPosition.vx, at.vx) << what << " car " << car.iCarIndex;
    EXPECT_FLOAT_EQ(car.pPhysObj->vPosition.vy, at.vy) << what << " car " << car.iCarIndex;
  }
  AILine_t m_lines[5] = {};
  AILine_t m_cur[5] = {};
  // Where the AI's teleport left a car's current line record.
  static std::string LineOf(const Car_t& car) {
    const LineLocId_t& l = car.ai.pCurLine->loc;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d %d %d %g", int(l.line.type), int(l.line.index), int(l.segment), double(l.t));
    return buf;
  }
  // The AI states of cars 0..4 as the race monitor keeps them.
  static std::vector<std::string> States() {
    std::vector<std::string> out;
    for (int i = 0; i < 5; ++i) out.push_back(std::to_string(RMOGetCarState(i)));
    return out;
  }
  // "car type index" of each listed car's current AI line.
  static std::vector<std::string> Lines(std::initializer_list<int> which) {
    std::vector<std::string> out;
    for (int i : which) {
      const LineId_t& l = cars[i].ai.pCurLine->loc.line;
      out.push_back(std::to_string(i) + " " + std::to_string(l.type) + " " + std::to_string(int(l.index)));
    }
    return out;
  }
  // The speeds AICarInitData hands out come from the AI's line speed, which
  // it works out again from the recorded speeds; this only seeds it.
  static void LineSpeeds(f32 v) {
    for (int i = 0; i < 5; ++i) AICarGetDataByIndex(i)->Speed.fLineSpeed = v;
  }
  static f32 LineSpeed(int i) { return AICarGetDataByIndex(i)->Speed.fLineSpeed; }
};

// The challenge demo races from the grid: each racer on its qualifying slot,
// snapped to its fast line by the row parity and racing (AI state 2), the
// pace car on its pre-race place; the oval boost applies once, in a race.
TEST_F(CarPlaceTest, ChallengeDemoRacesFromTheGridOnTheFastLines) {
  struct Case {
    s32 raceType;
    bool clockwise;
    f32 factor;
    std::vector<std::string> lines;
  } cases[] = {{3, false, 1.5f, {"0 1 2", "1 1 2", "2 1 1", "3 1 1"}},
               {4, true, 1.0f, {"0 1 1", "1 1 1", "2 1 2", "3 1 2"}}};
  SetTrackColumn("PYTT", 0);
  for (const Case& c : cases) {
    SetRaceType(c.raceType);
    SetTrackColumn("KLCT", c.clockwise);
    for (int pass = 0; pass < 2; ++pass) {  // twice: the boost is not compounded
      LineSpeeds(100.0f);
      AbsentClearJournal();
      CarSetChallengeDemoPositions();
      EXPECT_FLOAT_EQ(cars[3].ai.fTargetSpeed, LineSpeed(3) * c.factor) << c.raceType;
    }
    EXPECT_EQ(Lines({0, 1, 2, 3}), c.lines) << c.clockwise;
    EXPECT_EQ(States(), (std::vector<std::string>{"2", "2", "2", "2", "0"}));
    // Qualifying order car 2, 1, 3, 0: grid slots 0..3 of table 2.
    const int slot[4] = {3, 1, 0, 2};
    for (int i = 0; i < 4; ++i) {
      ExpectAt(cars[i], InitPos(u32(slot[i]), 2), "challenge demo");
      EXPECT_EQ(RMOGetRacePosition(i), slot[i]);
      EXPECT_EQ(RMOGetCarRaceState(i), 3);
    }
    ExpectAt(cars[4], InitPos(0, 7), "challenge demo pace car");
  }
}

// The speed-zone demo parks the whole field in the stalls, hidden, out of the
// race monitor's active and collidable sets.
TEST_F(CarPlaceTest, SpeedzoneDemoParksEveryCarHiddenAndInactive) {
  for (int i = 0; i < 5; ++i) cars[i].pDamage->fFuelUsed = 0.5f, cars[i].render.uFlags |= 0x20u;
  CarSetSpeedzoneDemoPositions();
  // Computer cars go to their stalls through the AI; the player's car stands
  // at its stall line's start.
  const std::vector<std::string> want = {"10 1 0 0", "10 2 0 0", "10 3 0 0", "10 43 0 0"};
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(LineOf(cars[i]), want[size_t(i - 1)]);
    ExpectAt(cars[i], PtkGetFirstSegCVs(10, u32(cars[i].iPitStall))[0], "speed-zone demo");
  }
  const Vec3_t* stall = PtkGetFirstSegCVs(10, u32(cars[0].iPitStall));
  ExpectAt(cars[0], stall[0], "speed-zone demo player");
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(RMOGetCarActive(i), 0) << i;
    EXPECT_EQ(RMOGetCarCollidable(i), 0) << i;
    EXPECT_EQ(RMOGetCarIsInPits(i), 1) << i;
    // The parked pace car's own state leaves it without a target, on physics.
    const bool pace = i == 4;
    EXPECT_EQ(cars[i].ai.iLineType, pace ? 20 : 6) << i;
    EXPECT_EQ(cars[i].ai.iMotionModel, pace ? 0 : 1) << i;
  }
  EXPECT_EQ(States(), (std::vector<std::string>{"6", "6", "6", "6", "8"}));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(cars[i].render.uFlags & 0x20u, 0u) << i;  // hidden
  for (int i = 1; i < 4; ++i) EXPECT_EQ(cars[i].pDamage->fFuelUsed, 0.0f) << i;  // the ordinary computer cars repaired
}

// Resetting practice puts only the local players back into their stalls with
// a fresh lap; the others stay as they are.
TEST_F(CarPlaceTest, LocalPracticeResetReturnsOnlyTheLocalPlayersToTheirStalls) {
  SetRaceType(0);
  CarSetPracticePositions();
  for (int i = 0; i < 5; ++i) {
    RMOSetLapPctComplete(i, 0.7f);
    RMOSetLapTime(i, 12.0f);
    RMOSetCarRaceState(i, 1);
  }
  const Vec3_t away{500.0f, 500.0f, 0.0f};
  PhysSetPositionVector(cars[0].pPhysObj, &away);
  PhysSetPositionVector(cars[1].pPhysObj, &away);
  RMOSetCarActive(0, 0);
  AbsentClearJournal();
  CarResetLocalPracticePositions();
  const Vec3_t* stall = PtkGetFirstSegCVs(10, u32(cars[0].iPitStall));
  ExpectAt(cars[0], stall[0], "reset player");
  EXPECT_LT(cars[0].pTrackLoc->ground.kind, 3);
  EXPECT_EQ(RMOGetCarRaceState(0), 3);
  EXPECT_EQ(RMOGetLapPctComplete(0), 0.0f);
  EXPECT_EQ(RMOGetPrevLapPctComplete(0), 0.0f);
  EXPECT_EQ(RMOGetLapTime(0), 0.0f);
  EXPECT_EQ(RMOGetCarActive(0), 1);
  EXPECT_EQ(RMOGetCarCollidable(0), 1);
  EXPECT_EQ(cars[0].ai.iLineType, 6);
  EXPECT_EQ(RMOGetCarState(0), 6);
  // Car 1 is not a local player's: untouched.
  EXPECT_EQ(cars[1].pPhysObj->vPosition.vx, 500.0f);
  EXPECT_EQ(RMOGetLapTime(1), 12.0f);
  EXPECT_EQ(RMOGetCarRaceState(1), 1);
}

// The reference in-outs at a car's reference-line point go to the race
// monitor (the curbs) and to the car's AI block (aprons, walls); a car the AI
// has not placed on the reference line keeps what it had.
TEST_F(CarPlaceTest, ReferenceInOutsFollowTheCarsReferenceLinePoint) {
  const u32 n = PtkGetNumLineSegs(0, 0);
  struct Case {
    u8 segment;
    f32 t;
  } cases[] = {{0, 0.0f}, {3, 0.4f}, {u8(n - 1), 1.0f}};
  for (const Case& c : cases) {
    m_lines[1].loc = {{0, 0}, c.segment, c.t};
    PtkGetAIReferenceInOuts(&cars[1]);
    EXPECT_FLOAT_EQ(RMOGetCarInnerCurbInOut(1), PtkGetInsideAICurbInOut(c.segment, c.t)) << int(c.segment);
    EXPECT_FLOAT_EQ(RMOGetCarOuterCurbInOut(1), PtkGetOutsideAICurbInOut(c.segment, c.t));
    EXPECT_FLOAT_EQ(cars[1].ai.afRefInOuts[0], PtkGetInsideApronInOutRelativeToLine(0, 0, c.segment, c.t));
    EXPECT_FLOAT_EQ(cars[1].ai.afRefInOuts[1], PtkGetOutsideApronInOutRelativeToLine(0, 0, c.segment, c.t));
    EXPECT_FLOAT_EQ(cars[1].ai.afRefInOuts[2], PtkGetInsideWallInOut(c.segment, c.t));
    EXPECT_FLOAT_EQ(cars[1].ai.afRefInOuts[3], PtkGetOutsideWallInOut(c.segment, c.t));
  }
  // The inside wall lies inside the inside curb.
  EXPECT_LT(cars[1].ai.afRefInOuts[2], RMOGetCarInnerCurbInOut(1));
  // No reference point, or one past the line: nothing changes.
  RMOSetCarInnerCurbInOut(2, 99.0f);
  cars[2].ai.pRefLine = nullptr;
  PtkGetAIReferenceInOuts(&cars[2]);
  m_lines[3].loc = {{0, 0}, u8(n), 0.5f};
  RMOSetCarInnerCurbInOut(3, 99.0f);
  PtkGetAIReferenceInOuts(&cars[3]);
  EXPECT_EQ(RMOGetCarInnerCurbInOut(2), 99.0f);
  EXPECT_EQ(RMOGetCarInnerCurbInOut(3), 99.0f);
}

TEST_F(CarPlaceTest, PreGreenPutsEvenPositionsOnTheInsideFastLine) {
  struct Case {
    bool clockwise;
    std::vector<std::string> lines;  // per car in car order: slot, type 1, fast line
  } cases[] = {{false, {"0 1 2", "1 1 2", "2 1 1", "3 1 1"}}, {true, {"0 1 1", "1 1 1", "2 1 2", "3 1 2"}}};
  for (const Case& c : cases) {
    SetTrackColumn("KLCT", c.clockwise);
    AbsentClearJournal();
    CarSetPreGreenPositions();
    EXPECT_EQ(Lines({0, 1, 2, 3}), c.lines) << c.clockwise;
    // Every racer paces (10), the pace car leads out (8).
    EXPECT_EQ(States(), (std::vector<std::string>{"10", "10", "10", "10", "8"}));
  }
}

TEST_F(CarPlaceTest, OvalBoostRaisesTheSpeedsOnceOnlyInARaceOnAnOval) {
  struct Case {
    s32 raceType, trackType;
    f32 factor;
  } cases[] = {{3, 0, 1.5f}, {3, 1, 1.0f}, {0, 0, 1.0f}};
  for (const Case& c : cases) {
    SetRaceType(c.raceType);
    SetTrackColumn("PYTT", c.trackType);
    LineSpeeds(100.0f);  // the AI's reset gives target and top speed this
    CarSetPreGreenPositions();
    EXPECT_FLOAT_EQ(cars[1].ai.fTargetSpeed, LineSpeed(1) * c.factor) << c.raceType << c.trackType;
    EXPECT_FLOAT_EQ(cars[1].ai.fTopSpeed, LineSpeed(1) * c.factor);
  }
}

TEST_F(CarPlaceTest, TutorialSpacesComputerCarsFiveCarLengthsApart) {
  SetRaceType(5);
  SetTrackColumnF("FODQ", 100.0f);
  SetTrackColumnF("OSQT", 5.0f);  // mph in the table
  AICarGetDataByIndex(2)->Speed.fLineSpeed = 150.0f;  // the top speed the AI's reset gives
  CarSetTutorialPositions();
  // The player's car at the offset along the reference line, each computer
  // car 5 x 16.2 ft further.
  // From the grid's first slot, where the AI finds each car on the reference line.
  AILine_t slot{};
  const Vec3_t p0 = InitPos(0, 2);
  const Vec4_t q0{p0.vx, p0.vy, p0.vz, 0.0f};
  AILineCalcNearestPoint(CAR_MAX, 0, 0, &slot, &q0);
  const f32 base = PtkGetLengthFromStart(0, 0, slot.loc.segment, slot.loc.t);
  const f32 lap = PtkGetLength(0, 0);
  f32 expect[4] = {base + 100.0f, base + 181.0f, base + 262.0f, base + 343.0f};
  for (f32& e : expect) e = std::fmod(e, lap);
  // Each car ends on the fast line beside its travelled reference point.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(cars[i].ai.pCurLine->loc.line.type, 1) << i;
    const LineLocId_t& ref = cars[i].ai.pRefLine->loc;
    f32 d = PtkGetLengthFromStart(0, 0, ref.segment, ref.t) - expect[i];
    if (d > lap * 0.5f) d -= lap;
    if (d < -lap * 0.5f) d += lap;
    EXPECT_NEAR(d, 0.0f, 2.0f) << i;
  }
  EXPECT_FLOAT_EQ(cars[2].ai.fTargetSpeed, AICarGetDataByIndex(2)->Speed.fHandicapSpeed + 5.0f * 1.4666667f);
  EXPECT_EQ(States(), (std::vector<std::string>{"13", "13", "13", "13", "8"}));
}

TEST_F(CarPlaceTest, StallFacingUsesTheThirdPointWhenTheFirstTwoCoincide) {
  // The player's car stands at the start of its stall's line, facing along it.
  auto* cv = const_cast<Vec3_t*>(PtkGetFirstSegCVs(10, u32(cars[0].iPitStall)));
  ASSERT_NE(cv, nullptr);
  auto facing = [&](const Vec3_t& to) {
    const PhysObj_t* b = cars[0].pPhysObj;
    Vec3_t d{to.vx - cv[0].vx, to.vy - cv[0].vy, to.vz - cv[0].vz};
    Vec3Normalize(&d, &d);
    return b->vYAxis.vx * d.vx + b->vYAxis.vy * d.vy + b->vYAxis.vz * d.vz;
  };
  CarSetPracticePositions();
  EXPECT_NEAR(facing(cv[1]), 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(cars[0].pPhysObj->vPosition.vx, cv[0].vx);
  EXPECT_FLOAT_EQ(cars[0].pPhysObj->vPosition.vy, cv[0].vy);
  EXPECT_LT(cars[0].pTrackLoc->ground.kind, 3);  // located on the track
  EXPECT_NEAR(cars[0].pPhysObj->vZAxis.vz, 1.0f, 0.2f);
  // A segment whose first two points coincide: the third gives the direction.
  const Vec3_t keep = cv[1];
  cv[1] = cv[0];
  CarSetPracticePositions();
  EXPECT_NEAR(facing(cv[2]), 1.0f, 1e-4f);
  cv[1] = keep;
  // Computer cars are teleported into their own stalls, stopped.
  EXPECT_EQ(LineOf(cars[1]), "10 1 0 0");
  ExpectAt(cars[1], PtkGetFirstSegCVs(10, u32(cars[1].iPitStall))[0], "practice stall");
}

TEST_F(CarPlaceTest, SingleCarQualifyingPutsOddCarsOnTheSecondBypassSet) {
  Answer("GameGetNumPlayers", 2);
  Answer("GameGetNumPlayersLocal", 2);

  Answer("RSRaceTypeIsRaceWeekend", 0);
  SetRaceType(1);  // qualifying: the pre-race state leaves the car where it is
  CarSetQualifyingPositions();
  // One pit road: the second set is index 1.
  EXPECT_EQ(Lines({0, 1}), (std::vector<std::string>{"0 11 0", "1 11 1"}));
  // The others wait in their stalls, the pace car as pace car.
  EXPECT_EQ(States(), (std::vector<std::string>{"1", "1", "6", "6", "8"}));
}
}  // namespace
