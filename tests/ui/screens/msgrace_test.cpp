/*
 * Drives the race screens' message handlers directly and checks the replies they build. The
 * fixture loads a small text-described database, points the global car array at four cars of its
 * own, and resets the state the handlers keep between messages. A test sends a message number with
 * integer arguments, then reads the reply fields, usually flattened to strings. Many messages
 * depend on earlier ones: one fills a table, sorts it or sets a mode, and a later one reads it
 * back, so the order of sends within a test matters. Expected values come from the database rows
 * and the car set-up, so changing either changes the results of several tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/render/autograph.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/race/eventqueue.h"
#include "game/race/pitmanager.h"
#include "game/race/racemonitor.h"
#include "game/replay/hlr.h"
#include "game/time/gamerand.h"
#include "game/world/car.h"
#include "game/world/bodydamage.h"
#include "game/world/carphys.h"
#include "support/db_engine.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msginrace.h"

namespace {

// Race 7 on the Ridge (series 0), race 8 of the showroom series; three
// drivers, the created driver, results of race 7 with a one-lap-down third,
// best laps with a player record, pole awards and autograph grades.
constexpr char kSource[] = R"(table FNIG 1
col DIAR uint 16
col DIRT int 32
col LPMN uint 8
col LLPN uint 8
col SRES int 8
row 7 1 1 1 0
table ECAR 4
col DIAR uint 16
col DIRT int 32
col SRES int 8
col YTSA int 8
col MANR string 256
col RUPR int 32
row 7 1 0 0 "Harvest 300" 150000
row 8 2 4 0 "Showroom Dash" 50000
table KCRT 4
col DIRT uint 8
col DHPT uint 8
col MNST string 256
col MNRT string 256
col NELT float 32
col ROST uint 8
row 1 1 "Ridge" "Ridgeback Speedway" 2.0 1
row 2 2 "Flats" "Saltflat Oval" 0.5 0
table LKTI 4
col DIRT int 32
col SRES int 8
row 1 0
row 2 0
table RVRD 8
col DIRD int 32
col MANF string 128
col MANL string 128
row 5 "Tamsin" "Orlay"
row 6 "Corvin" "Hallowick"
row 7 "Bram" "Ostler"
row 4321 "Casey" "Novak"
table TDAC 1
col MANF string 128
col MANL string 128
row "Casey" "Novak"
table PMRC 8
col DIRC uint 16
col DIRD int 32
col DILP int 8
row 1 5 0
row 2 6 -1
row 3 7 1
table SRAC 8
col DIRC uint 16
col SRES int 8
col PYTC uint 8
row 1 0 0
row 2 0 0
row 3 0 0
table SQRD 64
col SRES int 8
col DIRD int 32
col TPAL int 32
table SRRD 64
col DIAR uint 16
col DIRD int 32
col SOPE uint 8
col SOPS uint 8
col PALN int 16
col DLLN int 16
col TNPC int 32
col UNOB int 32
col NRAE int 32
col TIPF float 32
row 7 5 0 2 100 40 185 10 150000 3600.5
row 7 6 1 0 100 30 170 5 90000 3602.25
row 7 7 2 1 99 0 165 0 60000 3599.0
table TTSR 8
col DIAR uint 16
col HCLN int 16
col PLCR int 16
col LCSR int 16
row 7 12 25 4
table SHLB 8
col TPAL int 32
col DIRD int 32
col DHPT uint 8
col SRES int 8
row 30500 6 1 0
row 17250 7 2 0
table MTLB 8
col TPAL int 32
col DIRD int 32
col TNOM int 32
col YYAD int 32
col RAEY int 32
col DHPT uint 8
col SRES int 8
row 30100 5 3 9 2004 1 0
table LPSD 8
col LOPN int 32
col DIRD int 32
col SRES int 8
row 3 6 0
row 5 5 0
row 1 7 0
table RGUA 4
col CPNS int 32
col EDRG string 32
col SAFC int 32
row 0 "D" 100
row 50 "C" 500
row 75 "B" 1000
row 90 "A" 2000
table ERAC 1
col KSPC float 32
col PSPC float 32
col TDUA int 32
row 1.0 1.0 0
table RLPC 1
col RPLP int 32
col SAFC int 32
col RVVH int 32
row 0 50000 0
table LMSF 8
col SRES int 8
col CPSF int 32
row -1 1000000
row 0 1000000
row 1 1000000
row 2 1000000
row 3 1000000
row 4 1000000
)";

// Holds the cars that the global pointers refer to while a test runs. The globals are redirected
// in SetUp and put back in TearDown, because this storage goes away with the fixture object.
class RaceScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp makes gtest skip the test body but still run TearDown.
    ASSERT_TRUE(TestGameDbUp(0x200000));
    // In the source text a row lists its values in the order of the col lines above it, so
    // inserting a column means extending each row of that table.
    ASSERT_TRUE(TestDbLoadSource(kSource));
    AbsentResetAll();
    flowManager.Init();
    MsgInRaceReset();
    MsgRaceWeekendReset();
    // The winner's player id is kept outside the fixture and would carry over from an earlier
    // test. PoleAwardsWinnerAndPostRace expects -1 until it sets an id itself.
    MsgRaceWinnerSetPlayerID(-1);
    GameSetGameMode(GAMEMODE_QUICK_RACE);
    SetRace(7);
    GameSetNumSelectedCars(44);
    GameSetNumRacers(3);
    RMOInitBuffers();
    RMOSetRaceId(7);
    savedCars = cars;
    savedNum = _NumCars;
    cars = field;
    // Four cars are in the field but the number of racers is three. The fourth, driver 9, has no
    // row in RVRD or SRRD.
    _NumCars = 4;
    const s32 drivers[4] = {5, 6, 7, 9};
    const char* names[4][2] = {{"Tamsin", "Orlay"}, {"Corvin", "Hallowick"}, {"Bram", "Ostler"}, {"Nel", "Ashby"}};
    for (s32 i = 0; i < 4; ++i) {
      field[i].iCarIndex = i;
      field[i].pInfo = &info[i];
      field[i].pSetup = &setup[i];
      field[i].pBodyDamage = &bodyDamage[i];
      field[i].cPlayerIndex = -1;
      info[i].iDriverId = drivers[i];
      std::snprintf(info[i].szFirstName, sizeof info[i].szFirstName, "%s", names[i][0]);
      std::snprintf(info[i].szLastName, sizeof info[i].szLastName, "%s", names[i][1]);
    }
    // Car 0 belongs to player 0. The other cars keep -1 and count as computer cars in the tests
    // below.
    field[0].cPlayerIndex = 0;
    // On a little-endian machine these four bytes read as the integer 42, which
    // LeaderboardRowsAndPlayers expects as the fifth field of the player's row.
    std::memcpy(&setup[0], "\x2A\0\0\0", 4);
    // Slots 1 to 3 must be null: the pit option tests use player 1 as a player in range but
    // without a car.
    for (auto& p : gPlayerCars) p = nullptr;
    gPlayerCars[0] = &field[0];
    std::memset(PitManagerPlayerInfo, 0, sizeof PitManagerPlayerInfo);
  }
  void TearDown() override {
    // The screens' query results are released while the database is still running. The database
    // heap goes last, after the shutdowns that may still use it.
    MsgResultsRelease();
    MsgRaceWeekendReset();
    RMOInitLeaderboard();
    cars = savedCars;
    _NumCars = savedNum;
    for (auto& p : gPlayerCars) p = nullptr;
    in.Clear();
    out.Clear();
    flowManager.Shutdown();
    AbsentClearAnswers();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
  }
  // Both messages are cleared first, so a reply holds nothing from the send before. The integers
  // become fields 0, 1, 2 and so on in the order given, and the reply stays in out until the next
  // Send. The handler's own return value is passed through for the test to judge.
  u8 Send(u8 (*handler)(u16, const FenraMessage&, FenraMessage*), u16 message, std::vector<int> ints = {}) {
    in.Clear();
    out.Clear();
    for (int v : ints) in.AddInt(v);
    return handler(message, in, &out);
  }
  // Integers and bools are written in decimal and other fields are taken as text. An integer 0 and
  // the text "0" therefore look the same here; a test that cares about the field type has to read
  // out directly.
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (u32 i = 0; i < out.GetNumFields(); ++i)
      t.push_back(out.GetFieldType(i) == FENRA_FIELD_INT    ? std::to_string(out.GetIntField(i))
                  : out.GetFieldType(i) == FENRA_FIELD_BOOL ? std::to_string(out.GetBoolField(i))
                                                            : out.GetText(i));
    return t;
  }
  // The race the game manager holds, as a weekend's start sets it.
  static void SetRace(u16 race) {
    GameSetRaceId(race);
    GameManagerResetData(0);
  }
  static void Qualify(s32 series, s32 driver, s32 ms) {
    // The \x82 bytes are placeholders filled in turn from series, driver and ms. The space after
    // each one is needed, since a hex escape swallows any hex digits that follow it, including the
    // letters a to f. A failed ASSERT here leaves this helper, not the calling test.
    ASSERT_EQ(QDbCompilePerformOp(nullptr, "insert into 'SQRD' set 'SRES' = \x82 and 'DIRD' = \x82 and 'TPAL' = \x82",
                                  series, driver, ms),
              QDB_ERROR_NONE);
  }
  static s32 Int(const char* sql) {
    // The odd starting value is returned when the statement stores nothing, so a failed query does
    // not pass for a real zero.
    s32 v = -12345;
    QDbCompilePerformOp(nullptr, sql, &v);
    return v;
  }
  void InPause(bool pause) {
    // Restarting the flow manager drops any stage started earlier, which is why tests also call
    // this with false between cases. With true, the pause stage is the one started afterwards.
    flowManager.Shutdown();
    flowManager.Init();
    if (pause) {
      ASSERT_TRUE(flowManager.GetGroup(FG_INTERFACE)->Start(FS_INTERFACE_PAUSE));
    }
  }
  // The order lists car indices from the leader down, not driver ids. {2, 0, 1} puts car 2 in
  // position 0, car 0 in position 1 and car 1 in position 2.
  void Board(std::vector<s32> order) {
    RMOInitLeaderboard();
    for (size_t p = 0; p < order.size(); ++p) RMOUpdatePositionForLeaderboard(&field[order[p]], u8(p));
  }
  FenraMessage in, out;
  // SetUp links entry i to info[i], setup[i] and bodyDamage[i] by pointer, so the four arrays must
  // stay index for index in step.
  Car_t field[CAR_MAX] = {};
  CarInfo_t info[CAR_MAX] = {};
  CarSetup_t setup[CAR_MAX] = {};
  CarBodyDamage_t bodyDamage[CAR_MAX] = {};
  Car_t* savedCars = nullptr;
  s32 savedNum = 0;
};

using V = std::vector<std::string>;

// Events posted while a test runs: their types and payload bytes.
std::vector<std::pair<u16, std::vector<u8>>> g_posted;
// The payload follows a header of EQ_HEADER_BYTES. It is copied, so the recorded bytes stay valid
// whatever becomes of the event afterwards.
void Trace(const _VeltraEvent_t* e) {
  const u8* p = reinterpret_cast<const u8*>(e) + EQ_HEADER_BYTES;
  g_posted.push_back({e->type, std::vector<u8>(p, p + e->payloadBytes)});
}
u32 Posted(u16 type) {
  u32 n = 0;
  // The comparison adds 1 for a match and 0 otherwise.
  for (const auto& e : g_posted) n += e.first == type;
  return n;
}

// ---- race weekend -------------------------------------------------------------------------------

TEST_F(RaceScreens, SessionMenuByMaskSeriesAndQualifying) {
  // 55 is 32 + 16 + 4 + 2 + 1, so five of the six session bits are set and 8 is not. That gives
  // five session entries, followed by Car Setup and Quit.
  GameSetRaceSessions(55);
  ASSERT_EQ(Send(MsgRaceWeekend, 3), 1);
  EXPECT_EQ(Texts(), (V{"Practice", "Qualify", "Sorvic 125", "Happy Hour", "Start Race", "Car Setup", "Quit"}));
  // Once everybody has a time, practice and qualifying close.
  Qualify(0, 5, 30000);
  // A single qualifying row, for the driver of player 0's car, is enough to drop both entries
  // here. The remaining entries move up and the reply is padded with empty texts to seven fields.
  Send(MsgRaceWeekend, 3);
  EXPECT_EQ(Texts(), (V{"Sorvic 125", "Happy Hour", "Start Race", "Car Setup", "Quit", "", ""}));
  // The race only, in the showroom series: no set-up either.
  SetRace(8);
  // Race 8 has series 4 in its ECAR row, and the active series is set to match. With mask 32 the
  // race is the one session left.
  GameSetActiveSeries(4);
  GameSetRaceSessions(32);
  Send(MsgRaceWeekend, 3);
  EXPECT_EQ(Texts(), (V{"Start Race", "Quit", "", "", "", "", ""}));
  EXPECT_EQ(Send(MsgRaceWeekend, 10), 0);
  EXPECT_EQ(Send(MsgRaceWeekend, 12), 0);
}

TEST_F(RaceScreens, TickerShownAndEventInfo) {
  GameSetRaceSessions(0);
  Send(MsgRaceWeekend, 4);
  EXPECT_EQ(out.GetIntField(0), 0);
  for (u16 bit : {1, 2, 4, 8, 16, 32}) {
    GameSetRaceSessions(bit);
    Send(MsgRaceWeekend, 4);
    EXPECT_EQ(out.GetIntField(0), 1) << bit;
  }
  GameSetRaceSessions(64);  // no session bit of the six
  Send(MsgRaceWeekend, 4);
  EXPECT_EQ(out.GetIntField(0), 0);
  Send(MsgRaceWeekend, 5);
  EXPECT_EQ(Texts(), (V{"3", "0", "Harvest 300", "5"}));
  SetRace(99);  // no race row: no name
  Send(MsgRaceWeekend, 5);
  // Comparing with a std::string compares the characters; two char pointers would be compared by
  // address.
  EXPECT_EQ(out.GetText(2), std::string());
}

// Message 6 fills the ticker for a mode and message 7 returns three rows from a given index, four
// fields each: driver id, last name, time and a player mark. Cars 0 and 1 tie at 30.5 and keep
// their board order, while car 2 drops from first to last with 31.0.
TEST_F(RaceScreens, HappyHourTickerSortsByTimeKeepingTiesInFinishingOrder) {
  Board({2, 0, 1});
  RMOSetFastestLapTimeForHappyHour(2, 31.0f);
  RMOSetFastestLapTimeForHappyHour(0, 30.5f);
  RMOSetFastestLapTimeForHappyHour(1, 30.5f);
  Send(MsgRaceWeekend, 6, {2});
  Send(MsgRaceWeekend, 7, {0});
  EXPECT_EQ(Texts(), (V{"5", "Orlay", "30.500", "1", "6", "Hallowick", "30.500", "0", "7", "Ostler", "31.000", "0"}));
  // Rows past the racers and negative rows are placeholders.
  Send(MsgRaceWeekend, 7, {2});
  EXPECT_EQ(Texts(), (V{"7", "Ostler", "31.000", "0", "-1", "", "", "0", "-1", "", "", "0"}));
  // Starting at -2, the window covers rows -2, -1 and 0, so the first real row arrives as the
  // third.
  Send(MsgRaceWeekend, 7, {-2});
  EXPECT_EQ(Texts(), (V{"-1", "", "", "0", "-1", "", "", "0", "5", "Orlay", "30.500", "1"}));
  // Mode 0 reads the race's fastest laps; an unknown mode changes nothing.
  RMOSetFastestLapTime(1, 9999.99f);
  // Car 1's 9999.99 sorts last and is shown as an empty time. The following mode 5 must leave the
  // table just built from mode 0 as it is.
  RMOSetFastestLapTime(0, 29.0f);
  RMOSetFastestLapTime(2, 30.0f);
  Send(MsgRaceWeekend, 6, {0});
  Send(MsgRaceWeekend, 6, {5});
  Send(MsgRaceWeekend, 7, {0});
  EXPECT_EQ(Texts(), (V{"5", "Orlay", "29.000", "1", "7", "Ostler", "30.000", "0", "6", "Hallowick", "", "0"}));
}

// A car array allocated after the ticker was filled can cover its old
// entries mid-record: those rows are empty, not read as cars.
TEST_F(RaceScreens, TickerEntriesOfAnEarlierCarArrayAreEmptyRows) {
  Board({2, 0, 1});
  RMOSetFastestLapTimeForHappyHour(2, 31.0f);
  RMOSetFastestLapTimeForHappyHour(0, 30.5f);
  RMOSetFastestLapTimeForHappyHour(1, 30.5f);
  Send(MsgRaceWeekend, 6, {2});
  // Moving the base back by half a record puts field[0] inside the new array's range but half a
  // Car_t off any record boundary. A range check alone would accept the stored pointers, so the
  // rows come out empty because the boundary matters too.
  cars = reinterpret_cast<Car_t*>(reinterpret_cast<u8*>(field) - sizeof(Car_t) / 2);
  Send(MsgRaceWeekend, 7, {0});
  // The real base is restored before anything else uses the cars. The ticker is not refilled, so
  // the next read shows that its entries were kept.
  cars = field;
  EXPECT_EQ(Texts(), (V{"-1", "", "", "0", "-1", "", "", "0", "-1", "", "", "0"}));
  Send(MsgRaceWeekend, 7, {0});
  EXPECT_EQ(Texts()[1], "Orlay") << "the same entries read again on their own array";
}

TEST_F(RaceScreens, QualifyingTickerAddsUnqualifiedPlayersAndCapsTheTable) {
  Qualify(0, 7, 30250);
  Qualify(0, 6, 30125);
  Qualify(0, 42, 29000);  // a driver without a car
  Qualify(1, 5, 1000);    // another series
  Send(MsgRaceWeekend, 6, {1});
  // Rows past the number of racers are placeholders, so it is raised to four to make index 3
  // visible. In time order the rows are driver 42 (29000, no car, a placeholder), 6 (30125), 7
  // (30250), and then player 0's driver 5. The 1000 belongs to series 1 and does not count.
  GameSetNumRacers(4);
  Send(MsgRaceWeekend, 7, {0});
  EXPECT_EQ(Texts(), (V{"-1", "", "", "0", "6", "Hallowick", "30.125", "0", "7", "Ostler", "30.250", "0"}));
  Send(MsgRaceWeekend, 7, {3});
  EXPECT_EQ(Texts()[0], "5") << "player 0 has no time: last, with an empty time";
  EXPECT_EQ(Texts()[2], "");
  // More rows than the ticker holds: 43 entries, nothing written past them.
  for (int i = 0; i < 60; ++i) {
    // These 60 times, 20000 to 20059, beat the earlier ones, and drivers 100 to 159 have no cars.
    // They fill the whole table, so index 42 is a placeholder as well.
    Qualify(0, 100 + i, 20000 + i);
  }
  Send(MsgRaceWeekend, 6, {1});
  GameSetNumRacers(43);
  Send(MsgRaceWeekend, 7, {42});
  // Element 0 is the driver id of row 42 and element 4 that of row 43, as each row has four
  // fields.
  EXPECT_EQ(Texts()[0], "-1");
  EXPECT_EQ(Texts()[4], "-1") << "index 43 is past the table";
}

// Message 8 reports the ticker state and message 9 stores one. A stored zero makes message 8 work
// the state out from the sessions, the series and the player's qualifying row, so the test stores
// 0 before each change it wants to see.
TEST_F(RaceScreens, TickerStateRecomputedOnlyFromZero) {
  GameSetRaceSessions(32);
  Send(MsgRaceWeekend, 8);
  EXPECT_EQ(out.GetIntField(0), 0) << "player 0 has no qualifying row";
  Qualify(0, 5, 30000);
  Send(MsgRaceWeekend, 8);
  EXPECT_EQ(out.GetIntField(0), 3);
  Send(MsgRaceWeekend, 9, {0});
  GameSetRaceSessions(33);
  Send(MsgRaceWeekend, 8);
  EXPECT_EQ(out.GetIntField(0), 1);
  Send(MsgRaceWeekend, 9, {0});
  GameSetActiveSeries(4);
  // Asked twice to show that the second read gives the same state as the first.
  for (int i = 0; i < 2; ++i) {
    Send(MsgRaceWeekend, 8);
    EXPECT_EQ(out.GetIntField(0), 4);
  }
  // 0x1FF has the low byte 0xFF, which is -1 as a signed byte. Being nonzero, it is reported as
  // stored and not worked out again.
  Send(MsgRaceWeekend, 9, {0x1FF});  // only the low byte, signed, is reported
  Send(MsgRaceWeekend, 8);
  EXPECT_EQ(out.GetIntField(0), -1);
}

// ---- results ------------------------------------------------------------------------------------

TEST_F(RaceScreens, StatsSortDirectionsAndRowForms) {
  ASSERT_EQ(Send(MsgRaceStats, 0), 1);
  EXPECT_EQ(out.GetIntField(0), 0);
  Send(MsgRaceStats, 3);
  EXPECT_EQ(out.GetIntField(0), 3);
  // Finish ascending: the winner first, with its finish and start as ordinals.
  Send(MsgRaceStats, 5, {0, 0, 5, 1});
  // Positions are stored from zero: SOPE 0 becomes "1st" and SOPS 2 becomes "3rd".
  EXPECT_EQ(Texts(), (V{"T. Orlay", "1st", "3rd", "100", "40"}));
  Send(MsgRaceStats, 5, {0, 4, 5, 1});
  EXPECT_EQ(Texts(), (V{"T. Orlay", "185 pts", "10 pts", "150000", " "}));
  // Points: default descending, then ascending; Finish again goes back to ascending.
  Send(MsgRaceStats, 2, {5});
  Send(MsgRaceStats, 5, {0, 0, 2, 1});
  EXPECT_EQ(Texts()[0], "T. Orlay");
  // Picking the same column again reverses it: 185 points came first, now 165 does. Picking
  // another column starts from that column's own default direction.
  Send(MsgRaceStats, 2, {5});
  Send(MsgRaceStats, 5, {0, 0, 2, 1});
  EXPECT_EQ(Texts()[0], "B. Ostler");
  Send(MsgRaceStats, 2, {1});
  Send(MsgRaceStats, 5, {0, 0, 2, 1});
  EXPECT_EQ(Texts(), (V{"T. Orlay", "1st"}));
  // Ends past five, columns past seven and rows past the count.
  Send(MsgRaceStats, 5, {0, 6, 9, 1});
  // The nine fields asked for are held at five. Offset 6 leaves just column 7 to show after the
  // name.
  EXPECT_EQ(Texts(), (V{"T. Orlay", "150000", " ", " ", " "}));
  Send(MsgRaceStats, 2, {8});
  Send(MsgRaceStats, 2, {-1});
  Send(MsgRaceStats, 5, {0, 0, 2, 1});
  EXPECT_EQ(Texts(), (V{"T. Orlay", "1st"})) << "bad columns leave the order";
  Send(MsgRaceStats, 5, {3, 0, 5, 1});
  // A row past the count gives blanks for the five fields asked for, and one more field holding 0.
  EXPECT_EQ(Texts(), (V{" ", " ", " ", " ", " ", "0"}));
  Send(MsgRaceStats, 6, {0, 0, 1});
  EXPECT_EQ(Texts(), (V{"Name", "Finish", "Start", "Laps", "Laps Led"}));
  Send(MsgRaceStats, 6, {4, 0, 1});
  EXPECT_EQ(Texts(), (V{"Name", "Points", "Bonus", "Earnings", " "}));
  Send(MsgRaceStats, 4);
  EXPECT_EQ(out.GetIntField(0), 7);
  Send(MsgRaceStats, 10, {2});
  // Row 2 is the last in the current order by finish, driver 7. Row 3 does not exist and gives -1
  // twice.
  EXPECT_EQ(Texts(), (V{"7", "1"}));
  Send(MsgRaceStats, 10, {3});
  EXPECT_EQ(Texts(), (V{"-1", "-1"}));
  Send(MsgRaceStats, 8, {0});
  ASSERT_EQ(out.GetNumFields(), 2u);
  EXPECT_EQ(out.GetIntField(0), 0);
  // The bool field carries a whole byte, so 254 comes back as it is and not as 1.
  EXPECT_EQ(out.GetBoolField(1), 254);
  Send(MsgRaceStats, 8, {5});
  EXPECT_EQ(out.GetNumFields(), 1u);
  Send(MsgRaceStats, 13);
  EXPECT_EQ(out.GetText(0), std::string("event"));
  EXPECT_EQ(Send(MsgRaceStats, 11), 1);
  EXPECT_EQ(out.GetNumFields(), 0u);
  EXPECT_EQ(Send(MsgRaceStats, 12), 0);
  EXPECT_EQ(Send(MsgRaceStats, 14), 0);
  Send(MsgRaceStats, 1);
  Send(MsgRaceStats, 1);  // a second shutdown releases nothing twice
}

// The margin is counted in laps when the first two differ in laps, and in time otherwise. With 100
// laps each it is 3602.25 - 3600.5 = 1.750; with 99 for the second it is "1 Lap".
TEST_F(RaceScreens, StatsSummaryMarginsByLapsAndTime) {
  Send(MsgRaceStats, 0);
  Send(MsgRaceStats, 7);
  const V summary = Texts();
  ASSERT_EQ(summary.size(), 8u);
  EXPECT_EQ(summary[0], "7");
  EXPECT_EQ(summary[1], "150000");
  // The text joins LCSR 4 and PLCR 25 from the TTSR row of race 7; the next field is its HCLN, 12.
  EXPECT_EQ(summary[2], "4 for 25 laps");
  EXPECT_EQ(summary[3], "12");
  EXPECT_EQ(summary[4], "1.750");
  EXPECT_EQ(summary[7], "Harvest 300");
  struct {
    int second;
    const char* margin;
  } cases[] = {{99, "1 Lap"}, {98, "2 Laps"}, {100, "1.750"}};
  for (const auto& c : cases) {
    char sql[96];
    std::snprintf(sql, sizeof sql, "update 'SRRD' set 'PALN' = %d where 'SOPE' = 1", c.second);
    QDbCompilePerformOp(nullptr, sql);
    // The results are not opened again after the update, so the summary has to read the current
    // rows each time it is asked for.
    Send(MsgRaceStats, 7);
    EXPECT_EQ(Texts()[4], c.margin) << c.second;
  }
  // No second place: no margin; a winner without a time has no speed.
  QDbCompilePerformOp(nullptr, "delete from 'SRRD' where 'SOPE' = 1");
  QDbCompilePerformOp(nullptr, "update 'SRRD' set 'TIPF' = 0.0 where 'SOPE' = 0");
  Send(MsgRaceStats, 7);
  EXPECT_EQ(Texts()[4], "");
}

TEST_F(RaceScreens, LeaderboardRowsAndPlayers) {
  Board({0, 1, 2});
  RMOForceRaceFinishTime(0, 3600.5f);
  RMOForceRaceFinishTime(1, 3602.25f);
  // Lap counts decide how a finisher's gap is shown, so car 2 is put two laps behind the other
  // two.
  _RMO_pCars[0].lapNum = 100;
  _RMO_pCars[1].lapNum = 100;
  _RMO_pCars[2].lapNum = 98;
  _RMO_pCars[0].racePosition = 0;
  Send(MsgLeaderboard, 0);
  EXPECT_EQ(Texts(), (V{"1", "3", "0", "-1", "-1", "-1"}));
  Send(MsgLeaderboard, 1, {0});
  // The leader shows a total time, 3600.5 seconds as 1:00:00.500. Cars behind on the same lap show
  // the difference to it.
  EXPECT_EQ(Texts(), (V{"5", "0", "Tamsin Orlay", "1:00:00.500", "42", "0", "0"}));
  Send(MsgLeaderboard, 1, {1});
  EXPECT_EQ(Texts()[3], "+1.750");
  Send(MsgLeaderboard, 1, {2});
  EXPECT_EQ(Texts(), (V{"-1", "0", " ", " ", "-1", "-2", "0"})) << "not finished";
  RMOForceRaceFinishTime(2, 3700.0f);
  Send(MsgLeaderboard, 1, {2});
  // Once car 2 has a finish time the row shows its lap deficit, 98 - 100 = -2, and not the 99.5
  // seconds it is behind.
  EXPECT_EQ(Texts()[3], "-2");
  Send(MsgLeaderboard, 1, {40});
  EXPECT_EQ(Texts()[0], "-1");
  EXPECT_EQ(Send(MsgLeaderboard, 9), 1);
}

// In a showdown (all-star type 5) the player's car is the created driver's
// (4321): the winner always, the leaderboard's row, and in a career the
// statistics row's name; the other types and computer or remote cars keep
// their own drivers.
TEST_F(RaceScreens, TheShowdownShowsTheCreatedDriverInThePlayersPlace) {
  Board({0, 1});
  RMOForceRaceFinishTime(0, 3600.5f);
  RMOForceRaceFinishTime(1, 3602.25f);
  _RMO_pCars[0].lapNum = 100;
  _RMO_pCars[1].lapNum = 100;
  _RMO_pCars[0].racePosition = 0;
  MsgRaceWinnerSetPlayerID(1);  // driver 7 in the player table
  const struct Case {
    s32 type;
    bool career, remote;
    const char *winner, *boardId, *boardName, *statsName;
  } cases[] = {
      {5, false, false, "4321", "4321", "Casey Novak", "T. Orlay"},
      {5, true, false, "4321", "4321", "Casey Novak", "C. Novak"},
      {5, true, true, "4321", "5", "Tamsin Orlay", "T. Orlay"},
      {4, true, false, "7", "5", "Tamsin Orlay", "T. Orlay"},
      {6, true, false, "7", "5", "Tamsin Orlay", "T. Orlay"},
      {0, false, false, "7", "5", "Tamsin Orlay", "T. Orlay"},
  };
  for (const Case& c : cases) {
    const std::string what = "type " + std::to_string(c.type) + (c.career ? ", career" : "") + (c.remote ? ", remote" : "");
    // Each case starts from a fresh flow manager, otherwise a career stage started by the case
    // before would still be running.
    InPause(false);
    if (c.career) {
      ASSERT_TRUE(flowManager.GetGroup(FG_CAREER)->Start(FS_CAREER_MANAGEMENT));
    }
    _gmData.allStarType = c.type;
    // Marking car 0 as remote changes its leaderboard and statistics names but not the winner,
    // which comes from the player id set above.
    field[0].iRemote = c.remote ? 1 : 0;
    Send(MsgRaceWinner, 0);
    EXPECT_EQ(Texts()[0], c.winner) << what;
    Send(MsgLeaderboard, 1, {0});
    const V row = Texts();
    EXPECT_EQ(row[0], c.boardId) << what;
    EXPECT_EQ(row[2], c.boardName) << what;
    Send(MsgLeaderboard, 1, {1});
    EXPECT_EQ(Texts()[0], "6") << what << ": a computer car";
    Send(MsgRaceStats, 0);
    Send(MsgRaceStats, 5, {0, 0, 2, 1});
    EXPECT_EQ(Texts()[0], c.statsName) << what;
    Send(MsgRaceStats, 5, {1, 0, 2, 1});
    EXPECT_EQ(Texts()[0], "C. Hallowick") << what << ": a computer car";
    Send(MsgRaceStats, 1);
  }
  field[0].iRemote = 0;
  // The purse goes with the all-star race type (the format run), not the
  // race's all-star type.
  const struct {
    s32 type, raceType;
    bool career;
    // The first row, a career with race type 5, gives a purse of 0. Each of the others breaks one
    // of those two conditions and keeps the winner's 150000 from SRRD.
    const char* purse;
  } purses[] = {{0, 5, true, "0"}, {5, -1, true, "150000"}, {0, 5, false, "150000"}, {0, 4, true, "150000"}};
  for (const auto& c : purses) {
    InPause(false);
    if (c.career) {
      ASSERT_TRUE(flowManager.GetGroup(FG_CAREER)->Start(FS_CAREER_MANAGEMENT));
    }
    _gmData.allStarType = c.type;
    _gmData.allStarRaceType = c.raceType;
    Send(MsgRaceStats, 0);
    Send(MsgRaceStats, 7);
    EXPECT_EQ(Texts()[1], c.purse) << c.type << " " << c.raceType << " " << c.career;
    Send(MsgRaceStats, 1);
  }
}

// Tracks come in the order of ROST, so the Flats (0) precede the Ridge (1). For the Ridge the
// player's 30100 in MTLB beats the 30500 in SHLB, and deleting it must bring the slower record
// back.
TEST_F(RaceScreens, BestLapsPlayerRecordAndItsDeletion) {
  Send(MsgBestLaps, 0, {0});
  EXPECT_EQ(out.GetIntField(0), 2);
  // Ordered by the tracks' display order: the Flats first.
  Send(MsgBestLaps, 2, {0});
  EXPECT_EQ(Texts(), (V{"Flats", "B. Ostler", "17.250", "", "0"}));
  Send(MsgBestLaps, 2, {1});
  // The date is built from month 3, day 9 and year 2004 with a two-digit year. The final 1 marks a
  // player record.
  EXPECT_EQ(Texts(), (V{"Ridge", "T. Orlay", "30.100", "03/09/04", "1"}));
  Send(MsgBestLaps, 3, {1});
  EXPECT_EQ(Int("select count(*) into \x85 from 'MTLB'"), 0);
  Send(MsgBestLaps, 2, {1});
  EXPECT_EQ(Texts(), (V{"Ridge", "C. Hallowick", "30.500", "", "0"}));
  Send(MsgBestLaps, 2, {2});
  EXPECT_EQ(Texts(), (V{"", "", "", "", "0"}));
  Send(MsgBestLaps, 4, {1});
  EXPECT_EQ(out.GetIntField(0), 0);
  Send(MsgBestLaps, 1);
  Send(MsgBestLaps, 1);
  EXPECT_EQ(Send(MsgBestLaps, 5), 0);
}

// Awards are listed from most to fewest: 5, 3, 1. The last field follows DILP in the PMRC table: 0
// for driver 5 and 1 for driver 7, while driver 6, stored with -1, comes out as -2.
TEST_F(RaceScreens, PoleAwardsWinnerAndPostRace) {
  Send(MsgPoleAwards, 0, {0});
  EXPECT_EQ(Texts()[0], "3");
  Send(MsgPoleAwards, 2, {0});
  EXPECT_EQ(Texts(), (V{"Tamsin Orlay", "5", "0"}));
  Send(MsgPoleAwards, 2, {2});
  EXPECT_EQ(Texts(), (V{"Bram Ostler", "1", "1"}));
  Send(MsgPoleAwards, 2, {1});
  EXPECT_EQ(Texts()[2], "-2");
  Send(MsgPoleAwards, 0, {0});  // a second init replaces the cursor
  Send(MsgPoleAwards, 1);
  Send(MsgPoleAwards, 1);
  // This handler returns 1 for 77, where MsgBestLaps returned 0 for 5, so a return of 1 alone does
  // not show that a message did anything.
  EXPECT_EQ(Send(MsgPoleAwards, 77), 1);

  Send(MsgRaceWinner, 0);
  EXPECT_EQ(Texts(), (V{"-1", "0", "Harvest 300", "Ridgeback Speedway"}));
  MsgRaceWinnerSetPlayerID(1);
  Send(MsgRaceWinner, 0);
  // Player id 1 matches the PMRC row with DILP 1, which belongs to driver 7.
  EXPECT_EQ(Texts()[0], "7");
  EXPECT_EQ(Send(MsgRaceWinner, 3), 1);

  Send(MsgPostRace, 0);
  EXPECT_EQ(out.GetIntField(0), GAMEMODE_QUICK_RACE);
  EXPECT_EQ(Send(MsgPostRace, 1), 0);
}

// ---- in-race screens ------------------------------------------------------------------------------

TEST_F(RaceScreens, PitOptionLabels) {
  InPause(true);
  struct {
    std::vector<int> fields;  // tyres, fuel, full, wedge, pressure, repair
    V labels;
  } cases[] = {
      {{0, 3, 3, 8, 0, 0}, {"All 4", "Full Tank", "0.0 Turns", "15 PSI", "No"}},
      {{1, 2, 3, 6, 15, 1}, {"Left", "1.0 Can", "-1.0 Turn", "30 PSI", "Yes"}},
      {{2, 3, 9, 10, 1, 0}, {"Right", "1.5 Cans", "1.0 Turn", "16 PSI", "No"}},
      {{3, 0, 3, 16, 7, 0}, {"None", "No Fuel", "4.0 Turns", "22 PSI", "No"}},
      {{5, 1, 3, 0, 0, 2}, {"0.5 Cans", "-4.0 Turns", "15 PSI"}},
  };
  for (const auto& c : cases) {
    std::vector<int> fields{0};
    fields.insert(fields.end(), c.fields.begin(), c.fields.end());
    ASSERT_EQ(Send(MsgPitOptions, 2, fields), 1);
    V labels = Texts();
    ASSERT_FALSE(labels.empty());
    // The stop time is left out of the comparison here; ConfirmingOptionsWithoutAStopAborts checks
    // it for a stop with no work.
    labels.pop_back();  // the stop time
    EXPECT_EQ(labels, c.labels) << c.fields[0] << " " << c.fields[1];
  }
  // In the pause stage the defaults are written: 1.5 cans are 8.25 gallons.
  Send(MsgPitOptions, 2, {0, 1, 3, 9, 6, 3, 1});
  // A reference, so the checks after the next send see the new values. The send above stores tyres
  // 1 as left only, fuel index 3 as 16.5, wedge index 6 as -1.0 and pressure index 3 as 18.
  const PitManagerOptions_t& d = PitManagerPlayerInfo[0].defaults;
  EXPECT_EQ(d.uLeftTires, 1u);
  EXPECT_EQ(d.uRightTires, 0u);
  EXPECT_FLOAT_EQ(d.fFuel, 16.5f);
  EXPECT_FLOAT_EQ(d.fWedge, -1.0f);
  EXPECT_EQ(d.uTirePressure, 18u);
  EXPECT_EQ(d.uRepair, 1u);
  // In the pause stage the message changes the defaults and leaves the options of the current stop
  // alone.
  EXPECT_FLOAT_EQ(PitManagerPlayerInfo[0].options.fFuel, 0.0f);
  // A fuel index past the pause stage's three half cans is held at three.
  Send(MsgPitOptions, 2, {0, 0, 7, 9, 8, 0, 0});
  EXPECT_EQ(Texts()[1], "1.5 Cans");
  EXPECT_FLOAT_EQ(d.fFuel, 16.5f);
}

// Message 1 turns stored defaults back into the indices that message 2 takes: wedge -1.0 becomes 6
// and pressure 20 becomes 5.
TEST_F(RaceScreens, PitOptionDefaultsAndRefusals) {
  InPause(true);
  PitManagerOptions_t& d = PitManagerPlayerInfo[0].defaults;
  d = {16.5f, 0, 1, 1, -1.0f, 20};
  Send(MsgPitOptions, 1, {0});
  EXPECT_EQ(Texts(), (V{"2", "3", "6", "5", "1"}));
  d.fFuel = 40.0f;  // more than three half cans: held at three in the pause stage
  d.uLeftTires = 1;
  d.uRightTires = 1;
  // A wedge that is not a number must still give a valid index; 0 is expected below.
  d.fWedge = __builtin_nanf("");
  Send(MsgPitOptions, 1, {0});
  EXPECT_EQ(Texts(), (V{"0", "3", "0", "5", "1"}));
  d.uLeftTires = 1;
  d.uRightTires = 0;
  Send(MsgPitOptions, 1, {0});
  EXPECT_EQ(Texts()[0], "1");
  d.uLeftTires = 0;
  d.uRightTires = 0;
  Send(MsgPitOptions, 1, {0});
  EXPECT_EQ(Texts()[0], "3");
  Send(MsgPitOptions, 0, {0});
  EXPECT_EQ(Texts(), (V{"0", "3", "16", "15"}));
  // Players outside 0..3 or without a car: neutral answers, nothing written.
  const PitManagerOptions_t before = d;
  // -1, 4 and 77 are outside the range, while 1 is inside it but has no car.
  for (int player : {-1, 1, 4, 77}) {
    ASSERT_EQ(Send(MsgPitOptions, 0, {player}), 1);
    EXPECT_EQ(Texts(), (V{"0", "0", "16", "15"})) << player;
    Send(MsgPitOptions, 1, {player});
    EXPECT_EQ(Texts(), (V{"0", "0", "0", "0", "0"}));
    Send(MsgPitOptions, 2, {player, 0, 1, 3, 8, 0, 1});
    EXPECT_EQ(out.GetNumFields(), 0u);
    Send(MsgPitOptions, 4, {player});
  }
  // The bytes are compared because the wedge is NaN, which is unequal even to itself, so comparing
  // that member would fail on unchanged data.
  EXPECT_EQ(std::memcmp(&before, &d, sizeof d), 0);
  EXPECT_EQ(Send(MsgPitOptions, 5, {0}), 0);
}

TEST_F(RaceScreens, ConfirmingOptionsWithoutAStopAborts) {
  // Outside the pause stage, so that confirming acts on a real stop and not on the defaults.
  InPause(false);
  EQInitEventQueueSystem();
  // The list is a global and may hold events from an earlier run of the test.
  g_posted.clear();
  EQSetTraceFunc(Trace);
  // Nothing to do at the stall: no tyres, no fuel, no repair, the wedge kept.
  Send(MsgPitOptions, 2, {0, 3, 0, 3, 8, 5, 0});
  // Pressure index 5 differs from the lowest setting, yet without tyres, fuel, repair or wedge
  // work the stop takes no time.
  EXPECT_EQ(Texts().back(), "0.000");
  Send(MsgPitOptions, 3, {0});
  EXPECT_EQ(Posted(EQ_PitAbort), 1u);
  Send(MsgPitOptions, 4, {0});
  EXPECT_EQ(Posted(EQ_PitAbort), 2u);
  // The pit-now answer names a car of the field; others are refused.
  Send(MsgPopups, 0, {2, 0x101});
  ASSERT_EQ(Posted(EQ_PitNow), 1u);
  EXPECT_EQ(g_posted.back().second, (std::vector<u8>{1, 2})) << "the answer's low byte, then the car";
  // The field has four cars, so 4 is the first index refused, although 44 cars are selected in the
  // game manager.
  for (int car : {-1, 4, 44, 300}) Send(MsgPopups, 0, {car, 1});
  EXPECT_EQ(Posted(EQ_PitNow), 1u);
  EXPECT_EQ(Send(MsgPopups, 1, {0, 1}), 0);
  // The trace is taken out before the queue is shut down, so no later test records into g_posted.
  EQSetTraceFunc(nullptr);
  EQKillEventQueueSystem();
}

TEST_F(RaceScreens, GaugeAnswersOfTheScreenItself) {
  EXPECT_EQ(Send(MsgGauges, 23), 1);
  EXPECT_EQ(out.GetIntField(0), 0);
  Send(MsgGauges, 24);
  EXPECT_EQ(out.GetIntField(0), 0);
  Send(MsgGauges, 20, {0});
  EXPECT_EQ(out.GetNumFields(), 1u);
  Send(MsgGauges, 20, {9});  // no such player: an undamaged map
  EXPECT_EQ(out.GetText(0), std::string("000000000000000"));
  Send(MsgGauges, 12, {-3});
  EXPECT_EQ(out.GetIntField(0), 0);
  Send(MsgGauges, 22);
  EXPECT_EQ(out.GetNumFields(), 1u);
  EXPECT_EQ(Send(MsgGauges, 15), 1);
  EXPECT_EQ(Send(MsgGauges, 29, {0}), 1);
  EXPECT_EQ(Send(MsgGauges, 30), 0);
  EXPECT_EQ(Send(MsgGauges, 65535), 0);
}

// Message 4 opens the replay screen and takes the title from the current highlight chunk; message
// 5 closes it. An index of -1 means there is no current chunk and clears the title.
TEST_F(RaceScreens, ReplayScreenAndTitles) {
  EXPECT_EQ(MsgReplayScreenActive(), 0);
  std::snprintf(HlrChunks[0].header, sizeof HlrChunks[0].header, "Lap 12: Big One");
  HlrChunkIndex = 0;
  _HlrChunkCount = 1;
  Send(MsgReplay, 4);
  EXPECT_EQ(out.GetBoolField(0), 1);
  EXPECT_EQ(MsgReplayScreenActive(), 1);
  EXPECT_STREQ(MsgReplayLastTitle(), "Lap 12: Big One");
  Send(MsgReplay, 5);
  EXPECT_EQ(MsgReplayScreenActive(), 0);
  // Before any chunk the title is empty.
  HlrChunkIndex = -1;
  Send(MsgReplay, 4);
  EXPECT_STREQ(MsgReplayLastTitle(), "");
  MsgMarketing_SetHighlightInfo("Replay", "Cam 3", "Car 17", 12, -4);
  // The five values are joined with bars and replace the title, which is read through the same
  // function.
  EXPECT_STREQ(MsgReplayLastTitle(), "Replay|Cam 3|Car 17|12|-4");
  EXPECT_EQ(Send(MsgReplay, 6), 0);
  for (u16 m : {0, 4, 23, 40}) EXPECT_EQ(Send(MsgMarketing, m), 0) << m;
}

// The percentage is cut, not rounded: 7 of 9 is 77.7 and gives 77. The grade is the RGUA row with
// the highest CPNS not above it, so 77 reaches 75, "B", with 1000 fans. Zero attempts must give 0
// percent without a division.
TEST_F(RaceScreens, AutographScoresAndRefusals) {
  struct {
    u32 hits, attempts;
    int pct;
    const char* grade;
    int fans;
  } cases[] = {{7, 9, 77, "B", 1000}, {9, 9, 100, "A", 2000}, {1, 3, 33, "D", 100}, {5, 0, 0, "D", 100}};
  for (const auto& c : cases) {
    AutographSetScore(s32(c.hits), s32(c.attempts), 0, 0);
    Send(MsgAutograph, 3, {0});
    EXPECT_EQ(Texts(), (V{std::to_string(c.hits), std::to_string(c.attempts), std::to_string(c.pct), c.grade,
                          std::to_string(c.fans)}));
  }
  AutographSetScore(5, 0, 3, 0);
  Send(MsgAutograph, 4);
  EXPECT_EQ(Texts(), (V{"3", "500"}));
  // Two refusals are free; the third and every later one cost the fans
  // (10000, give or take a tenth).
  InitRand(3);
  const char* kCount = "select 'TDUA' into \x82 from 'ERAC'";
  const char* kFans = "select 'SAFC' into \x82 from 'RLPC'";
  // The refusal count stops at 3, so the fourth refusal costs fans again without raising it.
  const int expected[] = {1, 2, 3, 3};
  s32 fans = Int(kFans);
  for (int i = 0; i < 4; ++i) {
    Send(MsgAutograph, 11, {0x100});  // low byte 0: declined
    EXPECT_EQ(Int(kCount), expected[i]) << i;
    // Fans start at 50000 in RLPC and two losses take at most 22000, so the total stays well above
    // zero and the differences are full losses.
    const s32 lost = fans - Int(kFans);
    fans = Int(kFans);
    if (i < 2) {
      EXPECT_EQ(lost, 0) << i;
    } else {
      EXPECT_GE(lost, 9000) << i;
      EXPECT_LE(lost, 11000) << i;
    }
  }
  Send(MsgAutograph, 11, {1});
  // One accepted request sets the count back to 0.
  EXPECT_EQ(Int(kCount), 0);
  Send(MsgAutograph, 9, {7});  // not a pad channel: no lock
  EXPECT_EQ(Send(MsgAutograph, 12), 0);
}

TEST_F(RaceScreens, BlackFlagInformation) {
  // Both start at 9, a value the call should not return, so the checks prove that it writes both
  // outputs.
  s32 player = 9, offence = 9;
  MsgBlackFlagGetInfo(&player, &offence);
  EXPECT_EQ(player, -1);
  EXPECT_EQ(offence, 0);
  MsgBlackFlagSetInfo(1, 4);
  MsgBlackFlagGetInfo(&player, &offence);
  EXPECT_EQ(player, 1);
  EXPECT_EQ(offence, 4);
  // The reset has to bring back the state seen at the start, player -1 and offence 0. It also
  // keeps the values set here from reaching another test.
  MsgBlackFlagResetInfo();
  MsgBlackFlagGetInfo(&player, &offence);
  EXPECT_EQ(player, -1);
  EXPECT_EQ(offence, 0);
}

}  // namespace
