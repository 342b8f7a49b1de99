/*
 * Sends message numbers to the revenue report, all-star and merchandise handlers over a small
 * database and checks each reply field by field. A test first sets the state a handler reads: the
 * series shown, a table row, or a field of cars put behind the game's globals. It then sends a
 * number with its integer arguments and reads the answer from out, which holds the latest reply.
 * Some messages prepare what later ones read, so their order within a test matters.
 */
#include <cstring>

#include "game/flow/gamemanager.h"
#include "game/modes/allstar.h"
#include "game/modes/allstar_local.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "ui/screens/modescreen_fixture.h"
#include "ui/screens/msghandlers.h"

void MsgCareerBizResetForTest();

namespace {

// Series 0 is owned (status 2), series 1 driven under contract (1). The
// last race's report: balance 1000 before, sponsor 300, merchandise 50,
// winnings 400, team 120, contract salary 90. Series 0 sells three kinds.
constexpr char kSource[] = R"(table TDES 1
col RAEY uint 16
col KEEW uint 8
col YYAD uint 8
row 2005 2 0
table TSRS 4
col SRES int 8
col TTSD int 8
row 0 2
row 1 1
table PERE 1
col BPRE int 32
col NRES int 32
col REBS int 32
col RERM int 32
col WRRE int 32
col PTRE int 32
col RLAS int 32
col SDWA int 32
row 1000 300 0 50 400 120 90 0
table CDSA 8
col YTSA int 8
col 1SDC string 256
col 2SDC string 256
col 3SDC string 256
col 4SDC string 256
col 5SDC string 256
col 6SDC string 256
row 0 "Twenty laps" "" "then ten" "more" "flat out" ""
table HCRM 8
col SRES int 8
col PTRM int 8
col PNIM int 32
col PXAM int 32
col CNIP int 32
col JDAP int 32
col STCP int 8
row 0 2 10 30 1 0 5
row 0 0 15 40 1 0 4
row 0 5 8 25 1 0 1
table CRME 8
col LAVE int 8
col SIDE string 256
row 0 "Shirt"
row 2 "Cap"
row 5 "Bobblehead"
)";

// Resets the handlers on both sides of a test, after the tables are loaded and before the base
// fixture goes down, so that nothing kept between messages reaches the next test.
class CareerBiz : public ModeScreenTest {
 protected:
  void SetUp() override {
    Up(kSource);
    MsgCareerBizResetForTest();
  }
  void TearDown() override {
    MsgCareerBizResetForTest();
    ModeScreenTest::TearDown();
  }
};

TEST_F(CareerBiz, RevenueReportOfAnOwnerAndOfAContractedDriver) {
  struct Case {
    int series, contracted, sponsor, team, salary, total;
  };
  // Both cases read the same PERE row, so only the series shown changes the result: 1630 for the
  // owner and 1540 for the contracted driver. Amounts that do not apply are reported as 0 as well
  // as left out of the total.
  const Case cases[] = {
      {0, 0, 300, 120, 0, 1000 + 300 + 50 + 400 - 120},  // owner: no contract salary
      {1, 1, 0, 0, 90, 1000 + 50 + 400 + 90},            // driver: no sponsor, no team costs
  };
  for (const Case& c : cases) {
    CareerSetFESeries(c.series);
    ASSERT_EQ(Send(MsgRevenueReport, 0), 1);
    ASSERT_EQ(out.GetNumFields(), 8u);
    EXPECT_EQ(out.GetBoolField(0), c.contracted) << c.series;
    EXPECT_EQ(out.GetIntField(1), c.sponsor) << c.series;
    EXPECT_EQ(out.GetIntField(2), 50);
    EXPECT_EQ(out.GetIntField(3), 400);
    EXPECT_EQ(out.GetIntField(4), c.team) << c.series;
    EXPECT_EQ(out.GetIntField(5), 1000);
    EXPECT_EQ(out.GetIntField(6), c.total) << c.series;
    EXPECT_EQ(out.GetIntField(7), c.salary) << c.series;
  }
  // An answered message returns 1; a number the handler does not know returns 0.
  EXPECT_EQ(Send(MsgRevenueReport, 1), 0);
}

TEST_F(CareerBiz, AllStarDescriptionKeepsOneSpaceAfterEachOfTheFirstFive) {
  ASSERT_EQ(Send(MsgAllStar, 1), 1);
  // The empty second text adds no space of its own, so one space stands between "laps" and "then".
  // The space at the end follows the fifth text, because the sixth is still empty.
  EXPECT_EQ(Text(0), "Twenty laps then ten more flat out ");
  // The \x88 byte marks where the argument "go" is bound. Nothing follows the sixth text, so the
  // line now ends without a space.
  ASSERT_EQ(QDbCompilePerformOp(nullptr, "update 'CDSA' set '6SDC' = \x88", "go"), QDB_ERROR_NONE);
  Send(MsgAllStar, 1);
  EXPECT_EQ(Text(0), "Twenty laps then ten more flat out go");
  // No race: no racers and no car on any row.
  Send(MsgAllStar, 4);
  EXPECT_EQ(out.GetIntField(0), 0);
  // Rows inside and outside the ten shown answer alike here: five fields, with -1 for both driver
  // and position.
  for (int row : {0, 9, 10, -1}) {
    Send(MsgAllStar, 5, {row});
    ASSERT_EQ(out.GetNumFields(), 5u);
    EXPECT_EQ(out.GetIntField(0), -1) << row;
    EXPECT_EQ(out.GetIntField(2), -1) << row;
  }
  EXPECT_EQ(Send(MsgAllStar, 7), 0);
}

TEST_F(CareerBiz, MerchandiseItemsInCatalogueOrderAndNonePastTheList) {
  Send(MsgMerchandise, 0);
  Send(MsgMerchandise, 1);
  ASSERT_EQ(out.GetIntField(0), 3);
  // The expected order is that of the HCRM rows, kinds 2, 0 and 5, and not of the kind numbers:
  // Shirt is kind 0 but comes second.
  const char* names[] = {"Cap", "Shirt", "Bobblehead"};
  const int lows[] = {10, 15, 8};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Send(MsgMerchandise, 2, {i}), 1);
    EXPECT_EQ(out.GetIntField(0), lows[i]) << i;
    EXPECT_EQ(Text(4), names[i]);
  }
  // With three items, 3 is the first index past the list. The reply keeps its five fields, so a
  // screen can read it as it would a real item.
  for (int index : {3, 6, -1, 100000}) {
    Send(MsgMerchandise, 2, {index});
    ASSERT_EQ(out.GetNumFields(), 5u);
    EXPECT_EQ(out.GetIntField(0), 0) << index;
    EXPECT_EQ(Text(4), "") << index;
    Send(MsgMerchandise, 3, {index});
    EXPECT_EQ(Text(0), "None");
    EXPECT_EQ(Text(3), "");
    Send(MsgMerchandise, 4, {index, 99});  // writes nothing
  }
  EXPECT_EQ(Send(MsgMerchandise, 8), 0);
  EXPECT_EQ(Send(MsgPitCrew, 6), 0);
  EXPECT_EQ(Send(MsgTuneup, 6), 0);
}

// A field of 25 cars still racing in the all-star order; the player's car
// (index 0) sits at the order position given, the others in index order.
class AllStarResults : public CareerBiz {
 protected:
  void SetUp() override {
    CareerBiz::SetUp();
    // The car globals are borrowed for one test. They must be put back in TearDown, since field is
    // a member and dies with the fixture.
    savedCars = cars, savedNum = _NumCars;
    cars = field, _NumCars = kField;
    for (s32 i = 0; i < kField; ++i) {
      field[i].iCarIndex = i;
      field[i].pInfo = &info[i];
      field[i].pSetup = &setup[i];
      field[i].cPlayerIndex = i == 0 ? 0 : -1;
      info[i].iDriverId = 100 + i;
      // Marks the first four bytes of each setup with 7000 plus the car index, so reply field 3
      // shows whose setup was returned.
      const u32 word = 7000 + u32(i);
      std::memcpy(&setup[i], &word, sizeof word);
    }
    for (auto& p : gPlayerCars) p = nullptr;
    gPlayerCars[0] = &field[0];
    GameSetAllStarRaceType(-1);
    GameSetNumSelectedCars(44);
    GameSetNumRacers(s8(kField));
  }
  void TearDown() override {
    cars = savedCars, _NumCars = savedNum;
    for (auto& p : gPlayerCars) p = nullptr;
    GameSetNumRacers(0);
    CareerBiz::TearDown();
  }
  // Takes a position from 0 to 24. Positions are numbered only after the insert, which shifts the
  // later cars: PlayerAt(3) gives cars 1, 2, 3, 0, 4 and so on. Message 2 must follow the
  // selection and precede the row requests.
  void PlayerAt(s32 position) {
    std::vector<allstar::SelectionCarT> order;
    for (s32 i = 1; i < kField; ++i) order.push_back({i, 0, false});
    order.insert(order.begin() + position, {0, 0, false});
    for (s32 p = 0; p < kField; ++p) order[size_t(p)].position = p;
    allstar::AllStarTorvaleSelection(order.data(), kField, kField, kField, 0, nullptr);
    Send(MsgAllStar, 2);
  }
  // The car at an order position.
  static s32 CarAt(s32 position, s32 player) {
    // With the player at 3, position 2 holds car 3, position 3 car 0 and position 4 car 4.
    if (position == player) return 0;
    return position < player ? position + 1 : position;
  }
  static constexpr s32 kField = 25;
  Car_t field[kField] = {};
  CarInfo_t info[kField] = {};
  CarSetup_t setup[kField] = {};
  Car_t* savedCars = nullptr;
  s32 savedNum = 0;
};

TEST_F(AllStarResults, TenRowsAndAPlayerOutsideTheTopTenOnTheLast) {
  for (auto [racers, rows] : {std::pair{25, 10}, {10, 10}, {9, 9}, {1, 1}}) {
    GameSetNumRacers(s8(racers));
    Send(MsgAllStar, 4);
    EXPECT_EQ(out.GetIntField(0), rows) << racers;
  }
  // The loop above leaves one racer, so the full field is set again before rows are read.
  GameSetNumRacers(s8(kField));
  // Position 13 (14th) is outside the top ten: row 9 is the player's own, numbered by his position;
  // at 9 (10th) and 3 he is inside and row 9 is the tenth car.
  for (s32 player : {13, 24, 9, 3}) {
    PlayerAt(player);
    for (s32 row = 0; row < 10; ++row) {
      ASSERT_EQ(Send(MsgAllStar, 5, {row}), 1);
      ASSERT_EQ(out.GetNumFields(), 5u);
      // With the player at 13, row 9 shows driver 100 at position 13 and car 10 is not listed. At
      // 9 the ordinary rule already yields car 0.
      const bool own = row == 9 && player > 9;
      const s32 car = own ? 0 : CarAt(row, player);
      EXPECT_EQ(out.GetIntField(0), 100 + car) << player << "/" << row;
      EXPECT_EQ(out.GetIntField(2), own ? player : row) << player << "/" << row;
      EXPECT_EQ(out.GetIntField(3), 7000 + car) << player << "/" << row;
      EXPECT_EQ(out.GetBoolField(4), car == 0 ? 1 : 0) << player << "/" << row;
    }
  }
}

}  // namespace
