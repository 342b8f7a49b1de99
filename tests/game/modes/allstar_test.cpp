// All-star formats: segment lengths, the inversion, the selection at a
// segment end, required stops, merged segments, the opener's grid, the field
// table and the car-index guards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/camera/camdirector.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/allstar.h"
#include "game/modes/allstar_local.h"
#include "game/modes/racemodes.h"
#include "game/replay/racerecord.h"
#include "game/world/bodydamage.h"
#include "season_fixture.h"

namespace {
using namespace allstar;

// Segments 2 and 3 take 34 and 23 percent of the laps after the first, rounded to nearest, and
// segment 1 gets the remainder, so the three always add up. For 50 laps: 49 x 0.34 = 16.66 gives
// 17, 49 x 0.23 = 11.27 gives 11, and 22 are left. With 3 laps the last segment rounds down to
// none.
TEST(AllStarSegments, LapsSplitThirtyFourAndTwentyThreePercentAfterTheFirst) {
  struct Case {
    s16 total, one, two, three;
  };
  for (const Case& c : {Case{90, 40, 30, 20}, Case{50, 22, 17, 11}, Case{200, 86, 68, 46}, Case{3, 2, 1, 0}}) {
    EXPECT_EQ(AllStarTorvaleCalcNumSegLaps(1, c.total), c.one) << c.total;
    EXPECT_EQ(AllStarTorvaleCalcNumSegLaps(2, c.total), c.two) << c.total;
    EXPECT_EQ(AllStarTorvaleCalcNumSegLaps(3, c.total), c.three) << c.total;
    EXPECT_EQ(c.one + c.two + c.three, c.total);
  }
  // A segment number outside 1 to 3 gets the whole race distance.
  EXPECT_EQ(AllStarTorvaleCalcNumSegLaps(0, 90), 90);
  EXPECT_EQ(AllStarTorvaleCalcNumSegLaps(4, 90), 90);
  // Every player out after segment 1: segments 2 and 3 run as one.
  EXPECT_EQ(AllStarMergedExtraLaps(1, 90), 50);
  // The extra laps are those of the segments still to come: 30 + 20 = 50 after segment 1, 20 after
  // segment 2, and none after the last.
  EXPECT_EQ(AllStarMergedExtraLaps(2, 90), 20);
  EXPECT_EQ(AllStarMergedExtraLaps(3, 90), 0);
}

TEST(AllStarSegments, TheInversionIsSixEightOrTen) {
  // Each pair of rolls shares a count, so the six rolls give 6, 8 and 10 equally often.
  const s32 want[6] = {6, 6, 8, 8, 10, 10};
  for (s32 r = 0; r < 6; ++r) {
    EXPECT_EQ(AllStarInversionCount(r), want[r]) << r;
    EXPECT_EQ(AllStarInversionCount(r) % 2, 0);
  }
}

class AllStarSelection : public ::testing::Test {
 protected:
  // The order and the eliminated count live in the module, not in the fixture, so they must be
  // cleared before each test.
  void SetUp() override { AllStarInit(); }
  // Copies the first n entries of the running order. A -1 marks its end, so asking for one more
  // than the cars kept also checks that nothing follows them.
  std::vector<s32> Order(s32 n) {
    std::vector<s32> v;
    for (s32 i = 0; i < n; ++i) v.push_back(AllStarOrder()[i]);
    return v;
  }
};

TEST_F(AllStarSelection, TheTopFinishersStartReversedAndOutCarsAreEliminated) {
  // Ten finishers; the car in third is disqualified (a missing stop).
  std::vector<SelectionCarT> cars;
  // Car numbers are the finishing place plus 10, which keeps the two from being confused: place 2,
  // the third car home, is car 12.
  for (s32 p = 0; p < 10; ++p) cars.push_back({p + 10, p, p == 2});
  std::vector<s32> out;
  AllStarTorvaleSelection(cars.data(), s32(cars.size()), 10, kOrder, 6, &out);
  EXPECT_EQ(out, std::vector<s32>{12});
  EXPECT_EQ(AllStarEliminatedOffset(), 1);
  // Kept: 10 11 13 14 15 16 17 18 19; the first six reversed.
  EXPECT_EQ(Order(10), (std::vector<s32>{16, 15, 14, 13, 11, 10, 17, 18, 19, -1}));
}

TEST_F(AllStarSelection, FewerKeptCarsThanTheInversionReverseOnlyTheKept) {
  struct Case {
    s32 racers, kept, n;
    std::vector<s32> order;
  };
  // Each case gives the finishers, how many of them are kept, the inversion asked for and the
  // order expected. The inversion is cut to the number kept: asking for 10 with three kept
  // reverses just those three. Zero reverses nothing, and cars behind the inverted group hold
  // their places, as 18 to 21 do in the last case.
  const Case cases[] = {
      {5, 3, 10, {12, 11, 10}},
      {3, 1, 6, {10}},  // one kept: nothing to reverse
      {4, 4, 0, {10, 11, 12, 13}},
      {9, 8, 6, {15, 14, 13, 12, 11, 10, 16, 17}},
      {12, 12, 8, {17, 16, 15, 14, 13, 12, 11, 10, 18, 19, 20, 21}},
  };
  for (const Case& c : cases) {
    // The eliminated count carries over from one selection to the next, so without this each case
    // would start from the total of the one before.
    AllStarInit();
    std::vector<SelectionCarT> cars;
    for (s32 p = 0; p < c.racers; ++p) cars.push_back({p + 10, p, p >= c.kept});
    // The list of eliminated cars is optional; null means the caller doesn't want it.
    AllStarTorvaleSelection(cars.data(), s32(cars.size()), c.racers, kOrder, c.n, nullptr);
    std::vector<s32> want = c.order;
    want.push_back(-1);
    EXPECT_EQ(Order(s32(want.size())), want) << c.racers << " " << c.kept;
    EXPECT_EQ(AllStarEliminatedOffset(), c.racers - c.kept);
  }
}

TEST_F(AllStarSelection, CarsEliminatedInAnEarlierSegmentAreNotCountedAgain) {
  std::vector<SelectionCarT> cars;
  for (s32 p = 0; p < 6; ++p) cars.push_back({p, p, p >= 4});
  AllStarTorvaleSelection(cars.data(), 6, 6, kOrder, 0, nullptr);
  ASSERT_EQ(AllStarEliminatedOffset(), 2);
  // Next segment: the same two at the back again, one more out.
  for (s32 p = 0; p < 6; ++p) cars[size_t(p)].out = p >= 3;
  AllStarTorvaleSelection(cars.data(), 6, 6, kOrder, 0, nullptr);
  EXPECT_EQ(AllStarEliminatedOffset(), 3);
}

TEST_F(AllStarSelection, BadCarIndicesAreRefusedNotWrittenPastTheArrays) {
  // Valid car indices run from 0 to 43. Of these four only car 7 qualifies, and 500 must not reach
  // the eliminated list although it is flagged out.
  std::vector<SelectionCarT> cars = {{-1, 0, false}, {44, 1, false}, {500, 2, true}, {7, 3, false}};
  std::vector<s32> out;
  AllStarTorvaleSelection(cars.data(), 4, 4, kOrder, 0, &out);
  EXPECT_EQ(Order(2), (std::vector<s32>{7, -1}));
  EXPECT_TRUE(out.empty());
  AllStarPitStopComplete(44, 4);
  AllStarSetEnteredUnderGreen(-3, 1);
  AllStarSetCarDisqualified(1, 1000);
  // Asking about an index outside the field, or about a null car, answers 0 instead of reading the
  // arrays.
  EXPECT_EQ(AllStarIsCarDisqualified(44), 0);
  EXPECT_EQ(AllStarIsCarDisqualified(-1), 0);
  EXPECT_EQ(AllStarCarHasMadeRequiredStop(nullptr), 0);
}

TEST(AllStarStops, ARequiredStopNeedsGreenAndTheFormatsTires) {
  struct Case {
    s32 format;
    u8 green;
    s32 tires;
    u8 counts;
  };
  const Case cases[] = {
      {0, 1, 2, 1},  // shootout: two tires will do
      {0, 1, 1, 0},  {0, 0, 4, 0},  // a yellow entry never counts, even with four tires
      {1, 1, 4, 1},  // segment 1: four tires
      {1, 1, 2, 0},  {1, 0, 4, 0},  {2, 1, 4, 0}, {4, 1, 4, 0}, {-1, 1, 4, 0},
  };
  for (const Case& c : cases) {
    AllStarInit();
    GameSetAllStarRaceType(c.format);
    // The entry has to be recorded before the stop is completed, because the stop is judged by the
    // flag that the entry left for that car.
    AllStarSetEnteredUnderGreen(5, c.green);
    AllStarPitStopComplete(5, c.tires);
    EXPECT_EQ(AllStarStopMade(5), c.counts) << c.format << " " << int(c.green) << " " << c.tires;
    // The entry flag is spent: a second stop without a new green entry counts for nothing.
    AllStarPitStopComplete(6, 4);
    // Car 6 has had no green entry of its own. The flag is kept per car, so the one set for car 5
    // does not help it, just as car 6's flag doesn't help car 7 below.
    EXPECT_EQ(AllStarStopMade(6), 0);
    AllStarSetEnteredUnderGreen(6, 1);
    AllStarPitStopComplete(6, 4);
    AllStarPitStopComplete(7, 4);
    EXPECT_EQ(AllStarStopMade(7), 0);
  }
  // The race type is global and outlives the test; -1 means no all-star format.
  GameSetAllStarRaceType(-1);
}

TEST(AllStarRules, TheFieldTableAndThePaceBreakCamera) {
  struct Field {
    s32 players, cars;
  };
  // Player counts outside 1 to 4 fall back to the full field of 44.
  for (const Field& f : {Field{1, 44}, Field{2, 20}, Field{3, 10}, Field{4, 10}, Field{0, 44}, Field{5, 44},
                         Field{-1, 44}})
    EXPECT_EQ(AllStarMaxCarsForPlayers(f.players), f.cars) << f.players;
  struct Cam {
    f32 camera, last;
    u8 behind;
  };
  // Positions run from 0 to 1 and wrap. Within a lap the camera counts as behind at a gap of 0.24
  // but not at 0.26. Across the wrap the rule is tighter: 0.97 to 0.02, a gap of 0.05, counts,
  // while gaps of 0.09 and 0.12 do not.
  for (const Cam& c : {Cam{0.50f, 0.60f, 1}, Cam{0.36f, 0.60f, 1}, Cam{0.34f, 0.60f, 0}, Cam{0.70f, 0.60f, 0},
                       Cam{0.97f, 0.02f, 1}, Cam{0.90f, 0.02f, 0}, Cam{0.97f, 0.06f, 0}})
    EXPECT_EQ(AllStarCameraBehindLastCar(c.camera, c.last), c.behind) << c.camera << " " << c.last;
}

TEST(AllStarRules, TheOpenerGridTakesTheFrontRowFromQualifyingAndAlternatesTheDuels) {
  const std::vector<s32> qual = {100, 101, 102, 103, 104, 105, 106};
  const std::vector<s32> duel = {102, 100, 104, 107};  // 100 is on the front row already; 107 never qualified
  struct Case {
    s32 heat;
    std::vector<std::pair<s32, s32>> grid;  // driver, position
  };
  // The entries come in the order they are placed: the front row, the duel finishers, then the
  // qualifiers left over. Heat 0 gives its finishers positions 2, 4 and 6, heat 1 gives them 3, 5
  // and 7. Driver 100 is skipped without using up a position, and 103, 105 and 106 fill the gaps
  // in qualifying order.
  const Case cases[] = {
      {0, {{100, 0}, {101, 1}, {102, 2}, {104, 4}, {107, 6}, {103, 3}, {105, 5}, {106, 7}}},
      {1, {{100, 0}, {101, 1}, {102, 3}, {104, 5}, {107, 7}, {103, 2}, {105, 4}, {106, 6}}},
  };
  for (const Case& c : cases) {
    const std::vector<GridEntryT> grid = AllStarBuildOpenerGrid(qual, duel, c.heat);
    ASSERT_EQ(grid.size(), c.grid.size());
    for (size_t i = 0; i < grid.size(); ++i) {
      EXPECT_EQ(grid[i].driver, c.grid[i].first) << c.heat << " " << i;
      EXPECT_EQ(grid[i].position, c.grid[i].second) << c.heat << " " << i;
    }
    EXPECT_FALSE(grid[4].hadRow);  // 107 gets a qualifying row
  }
  // Lap time = (position x 0.07 + base) x 1000.
  EXPECT_EQ(AllStarDuelGridTime(0, 30.0f), 30000);
  // 10 x 0.07 + 30 = 30.7 seconds, or 30700 ms. The tolerance of 1 is there because 0.07 has no
  // exact float value.
  EXPECT_NEAR(AllStarDuelGridTime(10, 30.0f), 30700, 1);
  EXPECT_NEAR(AllStarDuelGridTime(3, 20.0f), 20210, 1);
}

TEST(AllStarRules, FormatsAndStages) {
  AllStarInit();
  struct Case {
    s32 format;
    u8 shootout, allStar, open, duel, advance;
  };
  // Formats 1 to 3 are the three segments of one race. Only 1 and 2 have a segment after them, so
  // advancing from 3 is refused, as it is for formats outside that race.
  for (const Case& c : {Case{-1, 0, 0, 0, 0, 0}, Case{0, 1, 0, 0, 0, 0}, Case{1, 0, 1, 0, 0, 1}, Case{2, 0, 1, 0, 0, 1},
                        Case{3, 0, 1, 0, 0, 0}, Case{4, 0, 0, 1, 0, 0}, Case{5, 0, 0, 0, 1, 0}}) {
    GameSetAllStarRaceType(c.format);
    EXPECT_EQ(AllStarIsShootout(), c.shootout) << c.format;
    EXPECT_EQ(AllStarIsTorvale(), c.allStar) << c.format;
    EXPECT_EQ(AllStarIsTorvaleOpen(), c.open) << c.format;
    EXPECT_EQ(AllStarIsSorvic(), c.duel) << c.format;
    EXPECT_EQ(AllStarTorvaleAdvanceSegment(), c.advance) << c.format;
  }
  GameSetAllStarRaceType(-1);
  // Runs past both ends of the range, so stages 28 and 32 prove the limits.
  for (s32 stage = 27; stage <= 32; ++stage) EXPECT_EQ(AllStarStageIsAllStar(stage), stage >= 29 && stage <= 31);
  for (s32 t = 0; t <= 6; ++t) EXPECT_EQ(AllStarIsRaceExhibition(t), t == 1 || t == 2 || t == 4) << t;
  // With no players, all of them are out.
  EXPECT_EQ(AllStarAllPlayersEliminated(), 1);
}

// ---- with a database -------------------------------------------------------------------
class AllStarDb : public seasontest::SeasonDb {};

// Drivers 100-105 qualified in that order; driver 4321 is the player's,
// not in the qualifying order. Cars 20-25 are theirs, car 30 the player's.
const char kDuels[] = R"(table PMRC 16
col DIRC uint 16
col DIRD int 32
col DILP int 8
col CRCC uint 8
col TTSD int 8
row 20 100 -1 1 0
row 21 101 -1 1 0
row 22 102 -1 1 0
row 23 103 -1 1 0
row 24 104 -1 1 0
row 25 105 -1 1 0
row 30 4321 0 1 0
table SRAC 16
col DIRC uint 16
col SRES int 8
col PYTC uint 8
col TACD uint 8
col POPD int 32
row 20 0 0 0 1
row 21 0 0 0 2
row 22 0 0 0 3
row 23 0 0 0 4
row 24 0 0 0 5
row 25 0 0 0 6
row 30 0 0 0 0
table SPSA 8
col GSSA int 8
col PSSA int 8
col DIRD int 32
col RPSA int 32
row 1 0 55 100
row 3 0 56 200
)";

TEST_F(AllStarDb, DuelsWithoutAPlayerCarInTheQualifyingOrderUseHeatZero) {
  std::string rows = kDuels;
  rows += "";
  Load(rows);
  Run("insert into 'SQRD' set 'SRES' = 0 and 'DIRD' = 100 and 'TPAL' = 30000");
  // The times rise with the driver number, 30010 for 101 up to 30050 for 105, so with 100 at 30000
  // the qualifying order is 100 to 105. Driver 4321 gets no row here.
  for (int d = 101; d <= 105; ++d)
    Run("insert into 'SQRD' set 'SRES' = 0 and 'DIRD' = :i32 and 'TPAL' = :i32", s32(d), s32(29000 + d * 10));
  AllStarInit();
  const s32 n = AllStarSelectSorvicCars();
  // Heat 0 takes every second qualifier from the first.
  EXPECT_EQ(n, GameGetNumPlayers() + 3);
  // All six rows besides the player's began at -1; three keep it and three are changed to -2. Car
  // 30 holds 0, so neither count includes it.
  EXPECT_EQ(Count("PMRC", "'DILP' = -1"), 3u);
  EXPECT_EQ(Count("PMRC", "'DILP' = -2"), 3u);
}

TEST_F(AllStarDb, InitAndARestartClearTheSegmentPlacesButKeepTheRows) {
  Load(kDuels);
  AllStarInit();
  EXPECT_EQ(Count("SPSA"), 2u);
  EXPECT_EQ(Count("SPSA", "'DIRD' = -1"), 2u);
  // Puts a driver back into one row; otherwise the check after the restart would pass even if the
  // restart cleared nothing.
  Run("update 'SPSA' set 'DIRD' = 55 where 'GSSA' = 1");
  AllStarRestart();
  EXPECT_EQ(Count("SPSA", "'DIRD' = -1"), 2u);
}

TEST_F(AllStarDb, AResumeIntoTheRestartLeavesTheFieldAndTheLapsAlone) {
  Load(kDuels);
  AllStarInit();
  GameSetAllStarRaceType(2);
  GameSetNumLaps(40);
  // The first argument is the state being left, the second the one entered. Coming from a resume,
  // the restart must keep the format and lap count set above.
  AllStarTransition(FS_RACE_RESUME, FS_RACE_ALLSTAR_RESTART);
  EXPECT_EQ(GameGetNumLaps(), 40);
  EXPECT_EQ(GameGetAllStarRaceType(), 2);
  GameSetAllStarRaceType(-1);
}

// What the two hooks below report, in call order. They sit at file scope so that the lambdas need
// no capture.
std::vector<std::string> g_ui;
std::vector<std::string> g_cam;

// A segment end leaves no marks, loose parts or replay of the segment; the
// pace break films the pace car, locked, and puts the segment results up.
TEST_F(AllStarDb, ASegmentEndResetsThePresentationAndThePaceBreakShowsTheResults) {
  Load(kDuels);
  AllStarInit();
  GameSetAllStarRaceType(1);
  GameSetNumLaps(40);
  // Plants leftovers from a segment, a running recording and two loose parts, so that the reset
  // has something to clear.
  RecordData.uState = REC_RECORDING;
  RecordData.uWindowFill = 7;
  FP_uNumFlyingParts = 2;
  g_ui.clear();
  g_cam.clear();
  AllStarSetPresentationHook([](const char* name) { g_ui.push_back(name); });
  CamDemoSetCallTrace([](const char* call, const char* args) { g_cam.push_back(std::string(call) + " " + args); });
  AllStarTransition(FS_RACE_RACE, FS_RACE_ALLSTAR_ADVANCESEGMENT);
  EXPECT_EQ(GameGetAllStarRaceType(), 2);
  EXPECT_EQ(RecordData.uState, u32(REC_IDLE));
  EXPECT_EQ(RecordData.uWindowFill, 0u);
  EXPECT_EQ(FP_NumFlyingParts(), 0);
  // The segment end itself shows nothing; the results screen waits for the pace break that
  // follows.
  EXPECT_TRUE(g_ui.empty());
  AllStarTransition(FS_RACE_ALLSTAR_ADVANCESEGMENT, FS_RACE_ALLSTAR_PACE_BREAK);
  EXPECT_EQ(g_ui, std::vector<std::string>{"_global.AdvanceToAllStarResults"});
  ASSERT_FALSE(g_cam.empty());
  // The lock must be the last camera call, after the targets have been forced.
  EXPECT_EQ(g_cam.back(), "CamDemoDirectorLockCamera 1");
  bool targets = false;
  // rfind with position 0 tests whether the entry begins with the call's name, so its arguments
  // are left unchecked.
  for (const std::string& c : g_cam) targets |= c.rfind("CamDemoDirectorForceTargets", 0) == 0;
  EXPECT_TRUE(targets);
  // The hooks stay installed after the test ends, so they are removed to keep later tests from
  // writing to these lists.
  AllStarSetPresentationHook(nullptr);
  CamDemoSetCallTrace(nullptr);
  GameSetAllStarRaceType(-1);
}
}  // namespace
