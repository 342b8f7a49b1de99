/*
 * Checks the replies behind the career screens: prestige and fan rank, progress, trophies, the
 * race shop, retired drivers, career statistics and rivals. The base fixture loads one set of
 * tables, and a test edits rows or globals before it sends a message and reads the reply. The
 * rivals fixture adds a field of cars and two respect tables, from which one message builds a
 * sorted list, a second reads it by index and a third frees it. The handlers and the game keep
 * global state, so whatever a test or fixture sets has to be undone before the next one runs.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/ai/airespect.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/trophymgr.h"
#include "game/world/car.h"
#include "support/db_engine.h"
#include "ui/host/fenramessage.h"
#include "ui/host/vui.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msgseason.h"

namespace {

// Four drivers of the top series with fan supports (x10 by the series'
// scale) 40, 60, 60 and 90; driver 14 is player 0's and never counts. The
// player has 50 fans. Prestige levels 0-2 and 10; two level-0 cards plus
// three others; trophy 7 won on 2004-03-09.
constexpr char kSource[] = R"(table RLPC 1
col RPLP int 32
col SAFC int 32
col RVVH int 32
row 3000 50 0
table ULLP 8
col LUGC int 8
col OPRP int 32
row 0 0
row 1 2500
row 2 10000
row 10 900000
table LMSF 8
col SRES int 8
col CPSF int 32
row 0 1000
row 1 1000
row 2 1000
row 3 1000
table PMRC 16
col DIRC uint 16
col DIRD int 32
col DILP int 8
col SAFC int 32
row 1 11 -2 4
row 2 12 -2 6
row 3 13 -2 6
row 4 10 -2 9
row 5 14 0 30
row 6 15 -2 70
table SRAC 16
col DIRC uint 16
col SRES int 8
col PYTC uint 8
col DIMT int 32
row 1 0 0 1
row 2 0 0 2
row 3 0 0 1
row 4 0 0 1
row 5 0 0 1
row 6 4 0 1
table RVRD 16
col DIRD int 32
col MANF string 128
col MANL string 128
row 10 "Tamsin" "Orlay"
row 11 "Corvin" "Hallowick"
row 12 "Ilsa" "Pennock"
row 13 "Bram" "Ostler"
row 14 "Casey" "Novak"
row 15 "Wendel" "Marsh"
table MAET 8
col DIMT int 32
col MNMT string 320
row 1 "Gallowglass Racing"
row 2 "Pellmore Motorsports"
table KSRC 16
col DIRC uint 16
col NXTC uint 8
col DITC uint 16
col DINC uint 16
col DISS int 16
row 1 0 101 21 7
row 2 0 102 22 8
row 2 1 103 22 9
table DRAC 16
col NDRC int 32
col LVLC int 32
row 4 0
row 5 0
row 6 1
table DCLU 128
col NDRC int 32
col EDRC uint 8
col LVLC int 32
table PRTC 32
col DIHT int 32
col RAEY uint 16
col TNOM uint 8
col YYAD uint 8
row 7 2004 3 9
table ECAR 8
col DIAR uint 16
col DIRT int 32
col MANR string 256
col DIHT int 32
row 5 2 "Lantern 400" 7
table KCRT 8
col DIRT uint 8
col MNRT string 256
row 2 "Harrowgate Speedway"
table TDAC 1
col MNMT string 320
table FNIG 1
col LPMN uint 8
col LLPN uint 8
col SRES int 8
row 1 1 0
table TDES 1
col RAEY uint 16
col KEEW uint 8
col YYAD uint 8
row 2004 0 0
)";

// Owns the database for one test. The heap must exist before the source is loaded, and TearDown
// releases the screens' records first, while the database is still up, and the heap last.
class CareerScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0x100000));
    ASSERT_TRUE(TestDbLoadSource(kSource));
    AbsentResetAll();
    flowManager.Init();
    // This flag is global, so TearDown sets it back to 0.
    bDbUseCareerTrophyTable = 1;
  }
  void TearDown() override {
    CareerScreensRelease();
    bDbUseCareerTrophyTable = 0;
    flowManager.Shutdown();
    AbsentClearAnswers();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
  }
  // Clears both messages first, so a field read afterwards can only come from this call. The
  // integers become the request's fields in the order given, and the result is the handler's own:
  // 1 for an answered message, 0 for an unknown number.
  u8 Send(u8 (*h)(u16, const FenraMessage&, FenraMessage*), u16 message, std::vector<int> ints = {}) {
    in.Clear();
    out.Clear();
    for (int v : ints) in.AddInt(v);
    return h(message, in, &out);
  }
  // A failed ASSERT leaves only this helper: the test is marked failed but runs on with the table
  // unchanged.
  void Sql(const std::string& s) { ASSERT_EQ(QDbCompilePerformOp(nullptr, s.c_str()), QDB_ERROR_NONE) << s; }
  // Building a std::string from a null pointer is undefined, so a missing text becomes "(null)"
  // and fails the comparison instead.
  std::string Text(u32 i) { return out.GetText(i) ? out.GetText(i) : "(null)"; }
  FenraMessage in, out;
};

TEST_F(CareerScreens, PrestigeStillNeededAndLevelTenWithoutALookUp) {
  ASSERT_EQ(Send(MsgGameStatus, 0), 1);
  // Prestige 3000 is past level 1's 2500 but short of level 2's 10000, so 7000 is still needed.
  EXPECT_EQ(out.GetIntField(0), 3000);
  EXPECT_EQ(out.GetIntField(1), 1);
  EXPECT_EQ(out.GetIntField(2), 10000 - 3000);
  // Level 2: level 3 has no row, so nothing more is needed.
  Sql("update 'RLPC' set 'RPLP' = 12000");
  Send(MsgGameStatus, 0);
  EXPECT_EQ(out.GetIntField(1), 2);
  EXPECT_EQ(out.GetIntField(2), 0);
  // Level 10 answers (prestige, 10, 0), though level 11's row would say more.
  Sql("insert into 'ULLP' set 'LUGC' = 11 and 'OPRP' = 2000000");
  Sql("update 'RLPC' set 'RPLP' = 950000");
  Send(MsgGameStatus, 0);
  EXPECT_EQ(out.GetIntField(0), 950000);
  EXPECT_EQ(out.GetIntField(1), 10);
  EXPECT_EQ(out.GetIntField(2), 0);
  EXPECT_EQ(Send(MsgGameStatus, 6), 0);
}

TEST_F(CareerScreens, FanRankCountsTheDriversAheadAndNamesTheNextToPass) {
  // The rank is one more than the number of drivers with strictly more support. At 60 fans the two
  // drivers on 60 do not count, which leaves only the 90 ahead and gives rank 2 with a gap of 30.
  // Drivers 14 and 15 have supports far above 95, so rank 1 in the last case also shows that both
  // are left out.
  struct Case {
    int playerFans;
    int rank;
    const char* toPass;
    int gap;
  } cases[] = {
      // Supports 40, 60, 60, 90 (driver 14 is the player's, driver 15 races
      // series 4 only): with 50 fans three are ahead; of the two at 60 the
      // first in driver order is the one to pass.
      {50, 4, "I. Pennock", 10},
      {60, 2, "T. Orlay", 30},
      {10, 5, "C. Hallowick", 30},
      {95, 1, "No one to pass", 0},
  };
  for (const Case& c : cases) {
    Sql("update 'RLPC' set 'SAFC' = " + std::to_string(c.playerFans));
    ASSERT_EQ(Send(MsgGameStatus, 4), 1);
    EXPECT_EQ(out.GetIntField(0), c.rank) << c.playerFans;
    EXPECT_EQ(Text(1), c.toPass) << c.playerFans;
    EXPECT_EQ(out.GetIntField(2), c.gap) << c.playerFans;
  }
}

TEST_F(CareerScreens, ProductionCarsTrophiesAndProgressCappedAtAHundred) {
  Send(MsgGameStatus, 2);
  EXPECT_EQ(out.GetIntField(0), 0);
  // The totals 8 and 113 add up to the 121 used in the progress formula below.
  EXPECT_EQ(out.GetIntField(1), 8);
  Send(MsgGameStatus, 3);
  EXPECT_EQ(out.GetIntField(0), 1);
  EXPECT_EQ(out.GetIntField(1), 113);
  // Cards 6 and 11 are production cars; card 3 is not.
  for (int card : {6, 11, 3}) Sql("insert into 'DCLU' set 'NDRC' = " + std::to_string(card) + " and 'LVLC' = 0");
  Send(MsgGameStatus, 2);
  EXPECT_EQ(out.GetIntField(0), 2);
  // (2 production cars + 3 unlocked + 1 trophy) x 100 / (2 level-0 cards + 121).
  EXPECT_EQ(MsgGameStatusGetGameProgress(), 6u * 100 / 123);
  Send(MsgGameStatus, 5);
  EXPECT_EQ(out.GetIntField(0), 4);
  // The inserts bring the counts to 16 trophies and 111 unlocked cards. With the two production
  // cars that is at least 129 over 123, or 104 percent before the cap.
  for (int t = 100; t < 115; ++t) Sql("insert into 'PRTC' set 'DIHT' = " + std::to_string(t));
  for (int card = 20; card < 128; ++card) Sql("insert into 'DCLU' set 'NDRC' = " + std::to_string(card));
  EXPECT_EQ(MsgGameStatusGetGameProgress(), 100u) << "never past 100";
}

TEST_F(CareerScreens, TrophyWallsShelvesAndTheirEdges) {
  // A place without a trophy is -1, and its position in the row matters, so gaps are kept and not
  // closed up. The walls have 5, 3, 3 and 2 rows of three shelves, so {3, 2, 0} is the first row
  // past the end of wall 3 although row 2 exists on wall 1.
  struct Case {
    int wall, row, shelf;
    std::vector<int> ids;
  } cases[] = {
      {0, 0, 0, {102, 101, 123, -1, -1, -1}},
      {0, 2, 2, {-1, 81, 104, 33, 112, -1}},
      {0, 4, 1, {-1, -1, -1, -1, 106, -1}},
      {1, 2, 1, {-1, -1, 41, -1, -1, -1}},
      {2, 1, 0, {19, 22, 25, 27, 29, -1}},
      {3, 0, 2, {87, 90, 92, 94, 97, 100}},
      {3, 1, 1, {-1, -1, 84, -1, -1, -1}},
      // Outside the room: six empty places.
      {3, 2, 0, {-1, -1, -1, -1, -1, -1}},
      {0, 5, 0, {-1, -1, -1, -1, -1, -1}},
      {4, 0, 0, {-1, -1, -1, -1, -1, -1}},
      {-1, 0, 0, {-1, -1, -1, -1, -1, -1}},
      {0, 0, 3, {-1, -1, -1, -1, -1, -1}},
      {0, 0, -1, {-1, -1, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Send(MsgTrophyRoom, 3, {c.wall, c.row, c.shelf}), 1);
    ASSERT_EQ(out.GetNumFields(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out.GetIntField(u32(i)), c.ids[size_t(i)]) << c.wall << c.row << c.shelf << i;
  }
  EXPECT_EQ(TrophyWallRows(0), 5);
  EXPECT_EQ(TrophyWallRows(1), 3);
  EXPECT_EQ(TrophyWallRows(2), 3);
  EXPECT_EQ(TrophyWallRows(3), 2);
  EXPECT_EQ(Send(MsgTrophyRoom, 4), 0);
}

TEST_F(CareerScreens, TrophyTextsForCupsRacesAndTheDateWon) {
  Send(MsgTrophyRoom, 1, {106});
  EXPECT_EQ(Text(0), "Season Champion");
  EXPECT_EQ(Text(1), "Crown Circuit Championship Cup");
  EXPECT_EQ(Text(2), " ") << "not won";
  // Trophy 7 is a race trophy: its ECAR row supplies the race name and, through track 2, the
  // speedway. The day is padded to two digits.
  Send(MsgTrophyRoom, 1, {7});
  EXPECT_EQ(Text(0), "Harrowgate Speedway");
  EXPECT_EQ(Text(1), "Lantern 400");
  EXPECT_EQ(Text(2), "Won March 09, 2004");
  Send(MsgTrophyRoom, 2, {7});
  EXPECT_EQ(out.GetIntField(0), 1);
  // No ECAR row has trophy 55, and the reply holds single spaces, not empty texts.
  Send(MsgTrophyRoom, 1, {55});
  EXPECT_EQ(Text(0), " ");
  EXPECT_EQ(Text(1), " ");
  EXPECT_EQ(Text(2), " ");
}

TEST_F(CareerScreens, RaceShopTeamNameShopSeriesAndPlayersOutsideTheShop) {
  Send(MsgRaceShop, 5);
  EXPECT_EQ(Text(0), "None") << "no created driver";
  // The brackets quote a text that contains a space and are not stored with it.
  Sql("insert into 'TDAC' set 'MNMT' = [Novak Racing]");
  Send(MsgRaceShop, 5);
  EXPECT_EQ(Text(0), "Novak Racing");
  Send(MsgRaceShop, 8);
  EXPECT_EQ(out.GetIntField(0), 3) << "the last series starts at 3";
  // Message 9 sets the shop's series and message 8 reads it back.
  Send(MsgRaceShop, 9, {1});
  Send(MsgRaceShop, 8);
  EXPECT_EQ(out.GetIntField(0), 1);
  // Each pair has one value just outside 0 to 3 and the other valid, so both limits are tested
  // separately.
  for (auto [series, player] : {std::pair{4, 0}, {-1, 0}, {0, 4}, {0, -1}}) {
    ASSERT_EQ(Send(MsgRaceShop, 6, {series, player}), 1);
    EXPECT_EQ(out.GetIntField(0), -1) << series << " " << player;
  }
  EXPECT_EQ(Send(MsgRaceShop, 10), 0);
}

TEST_F(CareerScreens, SillySeasonRowsAndIndexesOutsideTheList) {
  SMNumRetiredDrivers = 1;
  // Driver 10 leaves team 2, and -1 means that no replacement has been named, which the reply
  // shows as "none".
  SMRetiredDrivers[0] = {10, 2, -1};
  Send(MsgSillySeason, 0);
  EXPECT_EQ(out.GetIntField(0), 1);
  Send(MsgSillySeason, 1, {0});
  EXPECT_EQ(out.GetIntField(0), 10);
  EXPECT_EQ(Text(1), "Tamsin Orlay");
  EXPECT_EQ(Text(2), "Pellmore Motorsports");
  EXPECT_EQ(Text(3), "none");
  SMRetiredDrivers[0].replacement = 13;
  Send(MsgSillySeason, 1, {0});
  EXPECT_EQ(Text(3), "Bram Ostler");
  // With one driver in the list, 1 is already past its end.
  for (int i : {1, 2, 3, -1}) {
    Send(MsgSillySeason, 1, {i});
    EXPECT_EQ(out.GetIntField(0), -1) << i;
    EXPECT_EQ(Text(1), "") << i;
  }
  // These globals outlive the fixture, so the test empties them itself.
  SMNumRetiredDrivers = 0;
  SMRetiredDrivers[0] = SMRetireeT{};
}

TEST_F(CareerScreens, CareerStatsOnlyInACareer) {
  // The fixture starts no career, so the reply keeps its four fields with 0 in each.
  ASSERT_EQ(Send(MsgCareerStats, 0), 1);
  ASSERT_EQ(out.GetNumFields(), 4u);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(out.GetIntField(i), 0);
  EXPECT_EQ(Send(MsgCareerStats, 1), 0);
}

// A field of four cars: player 0's in slot 0, three computer cars whose
// respect toward him moved by +3, -3 and 0; the -3 is further from 50.
class Rivals : public CareerScreens {
 protected:
  void SetUp() override {
    CareerScreens::SetUp();
    // Both vectors get their full size here and must not grow later, because cars, gPlayerCars and
    // each pInfo point into them.
    field.resize(CAR_MAX);
    infos.resize(CAR_MAX);
    for (int i = 0; i < CAR_MAX; ++i) {
      field[size_t(i)].iCarIndex = i;
      // Only slots 0 to 3 take part; the others stay out until a test gives them a player index.
      field[size_t(i)].cPlayerIndex = i < 4 ? CAR_PLAYER_AI : CAR_PLAYER_NONE;
      field[size_t(i)].pInfo = &infos[size_t(i)];
      infos[size_t(i)].iCarId = i;
      // Car 1 is driven by driver 11, car 2 by 12 and car 3 by 13.
      infos[size_t(i)].iDriverId = 10 + i;
    }
    field[0].cPlayerIndex = 0;
    savedCars = cars;
    cars = field.data();
    gPlayerCars[0] = &field[0];
    // Both tables start at the neutral 50, so a car counts as changed only where a test makes the
    // two differ. The first index is the computer car, the second the player's.
    for (auto& row : ratings) row.fill(50);
    for (auto& row : prev) row.fill(50);
    ratings[1][0] = 60, prev[1][0] = 57;  // +3, 10 from neutral
    ratings[2][0] = 30, prev[2][0] = 33;  // -3, 20 from neutral
    ratings[3][0] = 55, prev[3][0] = 55;  // unchanged
    _AIRP_aRatings = reinterpret_cast<u8(*)[44]>(ratings.data());
    _AIRP_aPrevRatings = reinterpret_cast<u8(*)[44]>(prev.data());
    savedEnabled = _AIRP_bEnabled;
    _AIRP_bEnabled = 1;
  }
  void TearDown() override {
    _AIRP_bEnabled = savedEnabled;
    // The game's pointers are cleared before the fixture's arrays are destroyed.
    _AIRP_aRatings = nullptr;
    _AIRP_aPrevRatings = nullptr;
    gPlayerCars[0] = nullptr;
    cars = savedCars;
    CareerScreens::TearDown();
  }
  std::vector<Car_t> field;
  std::vector<CarInfo_t> infos;
  std::array<std::array<u8, 44>, 44> ratings{}, prev{};
  Car_t* savedCars = nullptr;
  u8 savedEnabled = 0;
};

TEST_F(Rivals, SortedByChangeThenDistanceFromNeutral) {
  Send(MsgGrudgesAlliances, 1, {0});
  EXPECT_EQ(out.GetIntField(0), -1) << "no records before they are built";
  EXPECT_EQ(Text(5), "");
  ASSERT_EQ(Send(MsgGrudgesAlliances, 0), 1);
  ASSERT_EQ(out.GetIntField(0), 2) << "the unchanged car and the player's own are left out";
  struct Row {
    int skin, change, offset, skinValue, number;
    const char* name;
  } rows[] = {{102, -6, -40, 8, 22, "Ilsa Pennock"}, {101, 6, 20, 7, 21, "Corvin Hallowick"}};
  for (int i = 0; i < 2; ++i) {
    Send(MsgGrudgesAlliances, 1, {i});
    EXPECT_EQ(out.GetIntField(0), rows[i].skin) << i;
    EXPECT_EQ(out.GetIntField(1), rows[i].change) << i;
    EXPECT_EQ(out.GetIntField(2), rows[i].offset) << i;
    EXPECT_EQ(out.GetIntField(3), rows[i].skinValue) << i;
    EXPECT_EQ(out.GetIntField(4), rows[i].number) << i;
    EXPECT_EQ(Text(5), rows[i].name) << i;
  }
  // Past the count, and after the records are freed: empty records.
  for (int i : {2, -1}) {
    Send(MsgGrudgesAlliances, 1, {i});
    EXPECT_EQ(out.GetIntField(0), -1) << i;
    EXPECT_EQ(Text(5), "") << i;
  }
  Send(MsgGrudgesAlliances, 2);
  Send(MsgGrudgesAlliances, 1, {0});
  EXPECT_EQ(out.GetIntField(0), -1);
}

TEST_F(Rivals, TwoPlayersOrTheShowroomSeriesAnswerMinusOne) {
  for (const char* sql : {"update 'FNIG' set 'LPMN' = 2 and 'LLPN' = 2", "update 'FNIG' set 'SRES' = 4"}) {
    // Restores one player and series 0 first, so each statement tests its own condition alone. The
    // answer is -1 here, where a valid race without changes answers 0.
    Sql("update 'FNIG' set 'LPMN' = 1 and 'LLPN' = 1 and 'SRES' = 0");
    Sql(sql);
    Send(MsgGrudgesAlliances, 0);
    EXPECT_EQ(out.GetIntField(0), -1) << sql;
  }
}

TEST_F(Rivals, AtMostSixAndNoneWithoutChanges) {
  // Making the previous ratings equal to the current ones removes every change.
  for (int i = 1; i < 4; ++i) prev[size_t(i)][0] = ratings[size_t(i)][0];
  Send(MsgGrudgesAlliances, 0);
  EXPECT_EQ(out.GetIntField(0), 0);
  for (int i = 1; i < 10; ++i) {
    // Slots 4 to 9 are empty in the fixture and have to become computer cars to be counted. The
    // nine changes run from 1 to 9; six are kept, led by 9, which is reported as 18.
    field[size_t(i)].cPlayerIndex = CAR_PLAYER_AI;
    ratings[size_t(i)][0] = u8(50 + i);
    prev[size_t(i)][0] = 50;
  }
  Send(MsgGrudgesAlliances, 0);
  EXPECT_EQ(out.GetIntField(0), 6);
  Send(MsgGrudgesAlliances, 1, {0});
  EXPECT_EQ(out.GetIntField(1), 18) << "the largest change first";
}

}  // namespace
