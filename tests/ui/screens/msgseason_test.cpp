/*
 * Drives the season, custom schedule, play-off and simulation message handlers on a sample
 * database and compares their answers with values queried directly from its tables. A test books
 * appointments or edits tables, Send passes integers through in and leaves the answer in out, and
 * Int, Str and Text fetch the two sides of a comparison. The handlers keep state between messages:
 * message 0 of the custom schedule opens the list that later messages edit and message 9 writes as
 * the calendar, and messages 4 and 5 of the play-off fill the rows that message 6 reads. That
 * state and the flow manager outlive a fixture object, so they are set up and released around each
 * test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gsflow.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/seasonmgr.h"
#include "game/race/racemonitor.h"
#include "game/race/racesim.h"
#include "game/race/racesim_local.h"
#include "support/db_engine.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msgseason.h"

namespace {

// Session values are sums of bits. The values the tests count as races, 32, 34 and 51, share bit
// 32, and a row with 2 alone is no race.
constexpr u16 kRace = 32, kQualify = 2;

// The season screens on the sample database, its schedule written by each
// test.
class SeasonScreens : public ::testing::Test {
 protected:
  // Runs once before the suite's tests, so an empty sample image is reported here and not only by
  // the queries that would miss its rows.
  static void SetUpTestSuite() { ASSERT_FALSE(TestSampleDbImage().empty()); }
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0x400000));
    ASSERT_TRUE(TestSampleDbLoad());
    AbsentResetAll();
    flowManager.Init();
  }
  // The screens release what they hold while the database and its heap still exist; the heap goes
  // last.
  void TearDown() override {
    SeasonScreensRelease();
    flowManager.Shutdown();
    AbsentClearAnswers();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
  }
  // Clears both messages first, so each answer read from out belongs to this call alone.
  u8 Send(u8 (*h)(u16, const FenraMessage&, FenraMessage*), u16 message, std::vector<int> ints = {}) {
    in.Clear();
    out.Clear();
    for (int v : ints) in.AddInt(v);
    return h(message, in, &out);
  }
  // Runs a statement that returns nothing. A failed ASSERT in a helper leaves only the helper, so
  // the calling test is marked failed but goes on. In this SQL dialect the assignments of a set
  // are joined by 'and'.
  void Sql(const std::string& s) { ASSERT_EQ(QDbCompilePerformOp(nullptr, s.c_str()), QDB_ERROR_NONE) << s; }
  // Runs a query for one number; the byte \x82 in its text stands where the integer argument goes.
  // The start value -12345 comes back if the query writes nothing, so a missing row does not pass
  // for 0. It uses EXPECT because ASSERT cannot be used in a function that returns a value.
  int Int(const std::string& s) {
    s32 v = -12345;
    EXPECT_EQ(QDbCompilePerformOp(nullptr, s.c_str(), &v), QDB_ERROR_NONE) << s;
    return v;
  }
  // As Int, but for one text, with \x88 in the query marking a string argument. The zeroed buffer
  // gives an empty string if nothing is written.
  std::string Str(const std::string& s) {
    char text[400] = {};
    EXPECT_EQ(QDbCompilePerformOp(nullptr, s.c_str(), text), QDB_ERROR_NONE) << s;
    return text;
  }
  // Adds one row straight to the schedule, without the screens. Weeks and days count from 0, so
  // day 6 is the Sunday that ends a week.
  static void Book(u16 race, u16 sessions, u8 week, u32 day) {
    SeasonAppointmentT a{};
    a.raceId = race;
    a.sessions = sessions;
    a.week = week;
    a.day = day;
    SeasonScheduleC::AddAppointment(&a);
  }
  // A std::string must not be built from a null pointer, so a field without text reads "(null)"
  // and fails a comparison instead of crashing.
  std::string Text(u32 i) { return out.GetText(i) ? out.GetText(i) : "(null)"; }
  // Asks for all places and cuts off only the empty ones at the end. A -1 left between two races
  // stays in the result, so a gap in the list makes the comparison fail.
  std::vector<int> Places() {
    std::vector<int> v;
    for (int p = 0; p < kCustomScheduleMax; ++p) {
      Send(MsgCustomSchedule, 8, {p});
      v.push_back(out.GetIntField(0));
    }
    while (!v.empty() && v.back() == -1) v.pop_back();
    return v;
  }
  // Message 4 takes the place first and the race second, and inserts rather than overwrites.
  void Add(int at, int race) { ASSERT_EQ(Send(MsgCustomSchedule, 4, {at, race}), 1); }
  FenraMessage in, out;
};

TEST_F(SeasonScreens, AWeekAnswersItsLastRaceAndAWeekWithoutOneNoRace) {
  Book(3, kQualify, 2, 4);
  Book(3, kRace, 2, 5);
  Book(4, kRace, 2, 6);
  Book(5, kQualify, 3, 1);
  // Expected values come from the sample tables, so the test does not depend on the laps stored
  // there.
  const int laps = Int("select 'PALR' into \x82 from 'ECAR' where 'DIAR' = 4");
  const int percent = Int("select 'NLRS' into \x82 from 'LPGC'");
  ASSERT_EQ(Send(MsgSeason, 0, {2}), 1);
  ASSERT_EQ(out.GetNumFields(), 9u);
  EXPECT_EQ(out.GetIntField(0), 4) << "the last race of the week";
  EXPECT_EQ(out.GetIntField(1), 2);
  EXPECT_EQ(out.GetIntField(2), 6);
  EXPECT_EQ(out.GetIntField(3), kRace);
  EXPECT_EQ(Text(4), Str("select 'KCRT'.'MNRT' into \x88 from 'ECAR' inner join 'KCRT' on 'KCRT'.'DIRT' = "
                         "'ECAR'.'DIRT' where 'ECAR'.'DIAR' = 4"));
  EXPECT_EQ(Text(5), Str("select 'MANR' into \x88 from 'ECAR' where 'DIAR' = 4"));
  // The laps are scaled by the race length percentage in whole numbers, which rounds down: 267
  // laps at 50 percent would give 133.
  EXPECT_EQ(out.GetIntField(8), laps * percent / 100);
  // A week with a qualifying session only, an empty week and weeks outside
  // the calendar answer no race, not the race found before.
  for (int week : {3, 4, 52, -1, 300}) {
    Send(MsgSeason, 0, {week});
    EXPECT_EQ(out.GetIntField(0), -1) << week;
    EXPECT_EQ(Text(5), "") << week;
    EXPECT_EQ(out.GetIntField(8), 0) << week;
  }
}

TEST_F(SeasonScreens, RaceCountNextRaceAndTheNextWeek) {
  // Three of the four rows contain bit 32: 32, 51 = 32 + 16 + 2 + 1, and 34 = 32 + 2.
  Book(3, kQualify, 0, 4);
  Book(3, kRace, 0, 6);
  Book(4, 51, 1, 6);
  Book(5, 34, 2, 6);
  Send(MsgSeason, 5);
  EXPECT_EQ(out.GetIntField(0), 3) << "qualifying rows are no races";
  Send(MsgSeason, 6);
  EXPECT_EQ(out.GetIntField(0), 1);
  EXPECT_EQ(Text(1), Str("select 'MANR' into \x88 from 'ECAR' where 'DIAR' = 3"));
  EXPECT_EQ(out.GetIntField(2), 0);
  // With an empty schedule there is no next race, so the name reads "None" and the week -1.
  Sql("delete from 'DHCS'");
  Send(MsgSeason, 6);
  EXPECT_EQ(Text(1), "None");
  EXPECT_EQ(out.GetIntField(2), -1);
  ASSERT_TRUE(flowManager.GetGroup(FG_SEASON)->Start(FS_SEASON_MANAGEMENT));
  // Puts the date in the middle of week 10, so that moving on has to change both parts: the week
  // to 11 and the day back to 0.
  Sql("update 'TDES' set 'KEEW' = 10 and 'YYAD' = 4");
  Send(MsgSeason, 7);
  EXPECT_EQ(out.GetIntField(0), 11);
  EXPECT_EQ(SeasonDateC::GetCurWeek(), 11);
  EXPECT_EQ(SeasonDateC::GetCurDay(), 0u);
}

TEST_F(SeasonScreens, StartingARaceOrASimulationSetsTheNextAppointment) {
  Book(7, kRace, 5, 6);
  // Message 3 starts the appointment of a week and day and makes it the next one; message 2
  // simulates it instead.
  Send(MsgSeason, 3, {5, 6});
  SeasonAppointmentT next;
  SeasonMgrGetNextAppt(&next);
  EXPECT_EQ(next.raceId, 7);
  Send(MsgSeason, 2, {5, 6});
  SeasonMgrGetNextAppt(&next);
  // 0xFFFF is the race number of an appointment that names no race.
  EXPECT_EQ(next.raceId, 0xFFFF) << "a simulation leaves no next appointment";
  // A day without an appointment, or outside the week, changes nothing.
  Send(MsgSeason, 3, {5, 6});
  // Race 7 is the next appointment again at this point. Message 2 would replace it with 0xFFFF if
  // it found a booking, so a 7 afterwards shows that it changed nothing. Day 5 is valid but free;
  // day 7 and week -1 are out of range.
  for (auto [week, day] : {std::pair{5, 5}, {5, 7}, {-1, 6}}) {
    Send(MsgSeason, 2, {week, day});
    SeasonMgrGetNextAppt(&next);
    EXPECT_EQ(next.raceId, 7) << week << " " << day;
  }
}

TEST_F(SeasonScreens, MultiplayerContinueIsFalseAtTheEndOfTheYear) {
  // Makes it a game of two players; message 10 then gives player 0 channel 0 and player 1 channel
  // 6, which counts as no controller.
  Sql("update 'FNIG' set 'LPMN' = 2 and 'LLPN' = 2");
  const s32 channels[4] = {0, 6, -1, -1};
  Send(MsgSeason, 10, {0, 6});
  (void)channels;
  Book(3, kRace, 0, 6);
  Send(MsgSeason, 11);
  EXPECT_EQ(out.GetBoolField(0), 1) << "player 1 has no controller";
  SeasonAppointmentT a{};
  // Repeats the race, sessions, week and day booked above, so the attendance goes to that
  // appointment. As it is the only one, attending it ends the year.
  a.raceId = 3, a.sessions = kRace, a.week = 0, a.day = 6;
  SeasonScheduleC::SetAppointmentAttendance(&a, ATTEND_ATTENDED);
  // Checks the precondition first, so a false answer below can be put down to the end of the year.
  ASSERT_NE(SeasonMgrEndOfYear(), 0);
  Send(MsgSeason, 11);
  EXPECT_EQ(out.GetBoolField(0), 0);
}

TEST_F(SeasonScreens, CustomScheduleAddsAndRemovesWithinItsPlaces) {
  // Message 0 opens an empty list; message 6 answers how many races it can hold.
  Send(MsgCustomSchedule, 0);
  EXPECT_EQ(out.GetIntField(0), 0);
  Send(MsgCustomSchedule, 6);
  EXPECT_EQ(out.GetIntField(0), 36);
  Add(0, 10), Add(1, 11), Add(2, 12);
  Add(0, 13);
  EXPECT_EQ(Places(), (std::vector<int>{13, 10, 11, 12})) << "insert at 0 moves the three back";
  // Places past the count, or the last place, add at the end.
  Add(9, 14), Add(36, 15), Add(-5, 16);
  // A negative place counts as the front: 16 leads, while 14 and 15 were added behind 12.
  EXPECT_EQ(Places(), (std::vector<int>{16, 13, 10, 11, 12, 14, 15}));
  Send(MsgCustomSchedule, 7, {1});
  EXPECT_EQ(Places(), (std::vector<int>{16, 10, 11, 12, 14, 15}));
  // Six races occupy places 0 to 5, so 6 is the first place outside the list.
  for (int p : {6, 40, -1}) Send(MsgCustomSchedule, 7, {p});
  EXPECT_EQ(Places().size(), 6u) << "removing outside the list does nothing";
  while (!Places().empty()) Send(MsgCustomSchedule, 7, {0});
  Send(MsgCustomSchedule, 8, {0});
  EXPECT_EQ(out.GetIntField(0), -1) << "the last removal empties place 0";
  // Fills all 36 places; a race may appear more than once. Both the first and the last race are
  // 20, and race 3 is not among them, so either refused insert would show at an end of the list.
  for (int i = 0; i < 36; ++i) Add(i, 20 + i % 5);
  Add(0, 3);
  Add(36, 3);
  const std::vector<int> full = Places();
  ASSERT_EQ(full.size(), 36u);
  EXPECT_EQ(full.front(), 20) << "a 37th race changes nothing";
  EXPECT_EQ(full.back(), 20);
  // The valid places are 0 to 35; asking for one outside answers -1 like an empty place.
  for (int p : {36, 37, -1, 1000}) {
    Send(MsgCustomSchedule, 8, {p});
    EXPECT_EQ(out.GetIntField(0), -1) << p;
  }
}

TEST_F(SeasonScreens, ACustomScheduleOfFiveRacesRunsWeeksZeroToFourOnSunday) {
  // Puts an old race into week 9. The new calendar covers weeks 0 to 4 only, so the total of 5
  // below proves that the old row was removed and not merely overwritten.
  Sql("insert into 'DHCS' set 'DIAR' = 99 and 'SCAR' = 32 and 'KEEW' = 9 and 'YYAD' = 6");
  Send(MsgCustomSchedule, 0);
  const int races[] = {3, 7, 5, 9, 2};
  for (int i = 0; i < 5; ++i) Add(i, races[i]);
  // Message 9 writes the list to the schedule: place i becomes week i, whatever the race number
  // is.
  Send(MsgCustomSchedule, 9);
  EXPECT_EQ(SeasonScheduleC::GetTotalNumAppointments(), 5u) << "the old schedule is cleared";
  for (int week = 0; week < 5; ++week) {
    const SeasonAppointmentT a = SeasonScreensRaceOfWeek(week);
    EXPECT_EQ(a.raceId, races[week]) << week;
    EXPECT_EQ(a.day, 6u) << week;
    EXPECT_EQ(a.sessions, 51) << week;
  }
  // Week 5 follows the last booked week and yields an appointment without a race.
  EXPECT_EQ(SeasonScreensRaceOfWeek(5).raceId, 0xFFFF);
  // The series is that of the first race in the list, and its TTSD value is set to 2 by the same
  // message.
  const int series = Int("select 'SRES' into \x82 from 'ECAR' where 'DIAR' = 3");
  EXPECT_EQ(Int("select 'TTSD' into \x82 from 'TSRS' where 'SRES' = " + std::to_string(series)), 2);
}

TEST_F(SeasonScreens, AQualifyingDuelIsBookedAsSuch) {
  // Looks up a race whose YTSA is 3. If the sample data had none, Int's negative start value would
  // be caught by the next line.
  const int duel = Int("select 'DIAR' into \x82 from 'ECAR' where 'YTSA' = 3");
  ASSERT_GE(duel, 0);
  Send(MsgCustomSchedule, 0);
  Add(0, duel);
  Send(MsgCustomSchedule, 9);
  // An ordinary race is booked with 51; a duel gets 55, which is 51 with bit 4 added.
  EXPECT_EQ(SeasonScreensRaceOfWeek(0).sessions, 55);
}

TEST_F(SeasonScreens, TrackInfoTextsAndAnEmptyPlace) {
  // A whole number keeps one decimal, 2.0 or 10.0, and other lengths show the digits they need, as
  // 0.526 and 1.33333 do.
  struct Case {
    f32 miles;
    const char* text;
  } cases[] = {{2.5f, "2.5 Mile Oval"}, {2.0f, "2.0 Mile Oval"}, {0.526f, "0.526 Mile Oval"},
               {1.33333f, "1.33333 Mile Oval"}, {10.0f, "10.0 Mile Oval"}};
  for (const Case& c : cases) {
    char text[64];
    CustomScheduleLengthText(c.miles, "Oval", text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.miles;
  }
  Send(MsgCustomSchedule, 0);
  Send(MsgCustomSchedule, 5, {0});
  ASSERT_EQ(out.GetNumFields(), 5u);
  // The unused texts of an empty place are a single space and not an empty string.
  EXPECT_EQ(Text(0), " ");
  EXPECT_EQ(Text(1), " ");
  EXPECT_EQ(Text(2), "No Race Selected");
  EXPECT_EQ(Text(3), " ");
  EXPECT_EQ(out.GetIntField(4), 0);
  Add(0, 4);
  Send(MsgCustomSchedule, 5, {0});
  EXPECT_EQ(Text(1), Str("select 'MANR' into \x88 from 'ECAR' where 'DIAR' = 4"));
  const int laps = Int("select 'PALR' into \x82 from 'ECAR' where 'DIAR' = 4");
  const int percent = Int("select 'NLRS' into \x82 from 'LPGC'");
  const int night = Int("select 'TINR' into \x82 from 'ECAR' where 'DIAR' = 4");
  EXPECT_EQ(Text(2), std::to_string(laps * percent / 100) + " Laps " + (night == 1 ? "Nighttime" : "Daytime"));
  // Only the wording is checked here, since the digits of the length have their own cases above.
  EXPECT_NE(Text(3).find(" Mile "), std::string::npos);
  EXPECT_EQ(out.GetIntField(4), 1);
}

TEST_F(SeasonScreens, TrackListRowsAndEventsWithinTheirArrays) {
  Send(MsgCustomSchedule, 0);
  // Opening the screen answers, after the race count, the number of track rows, the events of the
  // selected track and the selected row.
  const int rows = out.GetIntField(1), events = out.GetIntField(2), selected = out.GetIntField(3);
  ASSERT_GT(rows, 0);
  Send(MsgCustomSchedule, 1, {selected});
  const int track = out.GetIntField(1);
  EXPECT_EQ(out.GetIntField(2), events);
  // rows is the first index past the list. The answer is an empty name and track -1.
  for (int row : {rows, -1, 1000}) {
    Send(MsgCustomSchedule, 1, {row});
    EXPECT_EQ(out.GetIntField(1), -1) << row;
    EXPECT_EQ(Text(0), "") << row;
  }
  // Needs a second event to tell a remembered choice from the default 0, so it is skipped if the
  // selected track has only one.
  if (events > 1) {
    Send(MsgCustomSchedule, 2, {track, 1});
    EXPECT_GE(out.GetIntField(1), 0);
    Send(MsgCustomSchedule, 3, {track});
    EXPECT_EQ(out.GetIntField(0), 1) << "the event chosen is remembered";
    EXPECT_EQ(out.GetIntField(1), events);
  }
  Send(MsgCustomSchedule, 2, {track, events});
  EXPECT_EQ(out.GetIntField(1), -1);
  EXPECT_EQ(Send(MsgCustomSchedule, 11), 0);
}

TEST_F(SeasonScreens, PlayoffStartingPointsByRankAndTheChosenRank) {
  // The rank has to be set before message 4, which builds the starting table from it.
  DravinMgrSetPlayersInitialRank(3);
  Send(MsgDravin, 4);
  for (int r = 0; r < 10; ++r) {
    Send(MsgDravin, 6, {r});
    // Place r holds rank r + 1, and each rank starts five points behind the one above: rank 1 has
    // 5050, rank 4 has 5035 and rank 10 has 5005.
    EXPECT_EQ(out.GetIntField(2), 5050 - 5 * r) << r;
    EXPECT_EQ(out.GetIntField(3), 0) << r;
    // Place 2 belongs to the player, who chose rank 3; the other places have no driver yet.
    if (r != 2) {
      EXPECT_EQ(out.GetIntField(0), -1) << r;
    }
  }
  Send(MsgDravin, 6, {0});
  EXPECT_EQ(out.GetIntField(2), 5050);
  Send(MsgDravin, 6, {9});
  EXPECT_EQ(out.GetIntField(2), 5005);
  for (int r : {10, -1}) {
    Send(MsgDravin, 6, {r});
    EXPECT_EQ(out.GetIntField(0), -1) << r;
    EXPECT_EQ(Text(1), "") << r;
    EXPECT_EQ(out.GetIntField(2), 0) << r;
  }
  // Ranks outside 1..10 write nothing.
  for (int rank : {0, 11}) Send(MsgDravin, 7, {rank, 5, 0});
  // No row with driver 5 may appear in the table, so ranks 0 and 11 were not written to a
  // neighbouring slot either.
  EXPECT_EQ(Int("select count(*) into \x85 from 'RDHC' where 'DIRD' = 5"), 0);
  Send(MsgDravin, 1);
  const int drivers = out.GetIntField(0);
  ASSERT_GT(drivers, 0);
  Send(MsgDravin, 2, {0});
  const int driver = out.GetIntField(0);
  // Driver names come as an initial, a full stop, a space and the last name, so characters 1 and 2
  // are ". ".
  EXPECT_EQ(Text(1).substr(1, 2), ". ");
  // Message 7 takes the rank counted from 1, while message 6 reads places from 0: rank 10 is read
  // back as place 9. Both the table and the screen's own row must show the driver.
  Send(MsgDravin, 7, {10, driver, 1});
  EXPECT_EQ(Int("select 'DIRD' into \x82 from 'RDHC' where 'KNRC' = 10"), driver);
  Send(MsgDravin, 6, {9});
  EXPECT_EQ(out.GetIntField(0), driver);
  for (int row : {drivers, -1}) {
    Send(MsgDravin, 2, {row});
    EXPECT_EQ(out.GetIntField(0), -1) << row;
  }
  Send(MsgDravin, 10);
  EXPECT_EQ(Send(MsgDravin, 14), 0);
}

TEST_F(SeasonScreens, SimulationAnswersOutsideASimulation) {
  Send(MsgSimulation, 1);
  ASSERT_EQ(out.GetNumFields(), 7u);
  EXPECT_EQ(out.GetIntField(0), -1);
  EXPECT_EQ(Text(4), "None");
  EXPECT_EQ(Text(5), "Invalid");
  EXPECT_EQ(out.GetIntField(6), -1);
  Send(MsgSimulation, 7);
  EXPECT_EQ(out.GetBoolField(0), 0) << "show race stats is always false";
  // Race 4 exists, but no backup driver is hired for its series, so both texts read "None".
  Send(MsgSimulation, 3, {4});
  EXPECT_EQ(Text(0), "None");
  EXPECT_EQ(Text(1), "None");
  Send(MsgSimulation, 9);
  EXPECT_EQ(Text(0), "None") << "no race result yet";
  // Adds a result row for a driver known to exist, because the answer needs that driver's name and
  // not just the number.
  Sql("insert into 'SRRD' set 'DIAR' = 4 and 'DIRD' = " +
      std::to_string(Int("select 'DIRD' into \x82 from 'PMRC' where 'DIRC' = 0")) + " and 'SOPE' = 0");
  Send(MsgSimulation, 9);
  EXPECT_NE(Text(0), "None");
  EXPECT_EQ(Text(0).substr(1, 2), ". ");
  for (auto [message, stage] : {std::pair{4, FS_SIMULATION_END}, {5, FS_SIMULATION_STOP}, {6, FS_SIMULATION_BEGIN}}) {
    // Starts from a fresh manager for each message, so the transition found cannot be one queued
    // by the message before.
    flowManager.Shutdown();
    flowManager.Init();
    ASSERT_TRUE(flowManager.GetGroup(FG_SIMULATION)->Start(FS_SIMULATION_CHECK));
    Send(MsgSimulation, u16(message));
    EXPECT_EQ(flowManager.GetQueuedTransition(FG_SIMULATION), stage) << message;
  }
  EXPECT_EQ(Send(MsgSimulation, 11), 0);
}

// Cancelling (message 8) stops a season's simulation as it stops a career's:
// the check reads the flag outside the career too, stays in its stage and
// clears it, so the next check goes on.
TEST_F(SeasonScreens, CancellingStopsASeasonsSimulationAtItsNextCheck) {
  flowManager.Shutdown();
  flowManager.Init();
  // The point of the test is a cancel without a career, so the career group must not be running.
  ASSERT_FALSE(flowManager.IsGroupStarted(FG_CAREER));
  ASSERT_EQ(RSIM_NumApptsOnQueue(), 0);
  RSIM_Init();
  SeasonAppointmentT none{};
  // The queued entry names no race; it only has to make the queue non-empty for the check.
  none.raceId = 0xFFFF;
  _RSIM_QueueAppointment(&none);
  ASSERT_EQ(RSIM_NumApptsOnQueue(), 1);
  ASSERT_TRUE(flowManager.GetGroup(FG_SIMULATION)->Start(FS_SIMULATION_CHECK));
  Send(MsgSimulation, 8);
  // The first pass uses up the cancel flag and queues nothing; the second finds it cleared and
  // moves on to the next appointment.
  flowManager.GetGroup(FG_SIMULATION)->GSProcess();
  EXPECT_EQ(flowManager.GetQueuedTransition(FG_SIMULATION), -1) << "cancelled: the check waits for the screen";
  flowManager.GetGroup(FG_SIMULATION)->GSProcess();
  EXPECT_EQ(flowManager.GetQueuedTransition(FG_SIMULATION), FS_SIMULATION_BEGIN) << "the flag is spent";
  RSIM_Shutdown();  // the queue lives in the fixture's heap
}

// The yes-or-no answers travel as bools, which the scripts test for truth.
TEST_F(SeasonScreens, YesOrNoAnswersAreBools) {
  using Handler = u8 (*)(u16, const FenraMessage&, FenraMessage*);
  const std::pair<Handler, u16> asks[] = {{MsgSeason, 8},  {MsgSeason, 11},    {MsgDravin, 0},
                                          {MsgDravin, 9},  {MsgSimulation, 0}, {MsgSimulation, 7}};
  for (auto [handler, message] : asks) {
    ASSERT_EQ(Send(handler, message), 1) << message;
    ASSERT_EQ(out.GetNumFields(), 1u) << message;
    // The field's type is checked on its own, as the value alone would not tell a bool from a
    // number.
    EXPECT_EQ(out.GetFieldType(0), FENRA_FIELD_BOOL) << message;
    EXPECT_EQ(out.GetBoolField(0), 0) << message;
  }
  // With the play-off group running, the same message turns true, so the false above was a real
  // answer and not a constant.
  ASSERT_TRUE(flowManager.GetGroup(FG_DRAVIN)->Start(FS_DRAVIN_MANAGEMENT));
  Send(MsgDravin, 0);
  EXPECT_EQ(out.GetBoolField(0), 1);
}

// A track's events come in the races' own order, not the table's.
TEST_F(SeasonScreens, ATracksEventsComeInTheRacesOrder) {
  Send(MsgCustomSchedule, 0);
  const int events = out.GetIntField(2), selected = out.GetIntField(3);
  // At least three events are needed for the reversal to differ from a plain exchange of two
  // neighbours.
  ASSERT_GE(events, 3) << "the selected track has several events";
  Send(MsgCustomSchedule, 1, {selected});
  const int track = out.GetIntField(1);
  // Reads the race of each event through message 2, in the order the screen presents them.
  auto Events = [&] {
    std::vector<int> races;
    for (int e = 0; e < events; ++e) {
      Send(MsgCustomSchedule, 2, {track, e});
      races.push_back(out.GetIntField(1));
    }
    return races;
  };
  const std::vector<int> before = Events();
  // Turn the order round: the first event gets the highest order value.
  for (int e = 0; e < events; ++e)
    Sql("update 'ECAR' set 'ROSR' = " + std::to_string(100 - e) + " where 'DIAR' = " + std::to_string(before[e]));
  // The order is read when the list is opened, so the screen is closed with message 10 and opened
  // again to pick up the changed values. They fall from 100 to 99, 98 and so on, which reverses
  // the list.
  Send(MsgCustomSchedule, 10);
  Send(MsgCustomSchedule, 0);
  const std::vector<int> after = Events();
  EXPECT_EQ(after, std::vector<int>(before.rbegin(), before.rend()));
  Send(MsgCustomSchedule, 10);
}

// The chosen starting rank goes to the player's own driver, in the entry and
// in the play-off slot; the other slots keep their drivers.
TEST_F(SeasonScreens, ThePlayerTakesHisChosenRank) {
  // This is the driver of the first player; the chosen rank must place this driver and no other.
  const int own = PlayerGetDriverId(PlayerIdE(0));
  ASSERT_GE(own, 0);
  // Covers both ends of the ten ranks and one in between. Slot 4 is not among them and serves as
  // the witness that other slots keep their driver.
  for (int chosen : {1, 7, 10}) {
    const int before = Int("select 'DIRD' into \x82 from 'RDHC' where 'KNRC' = 4");
    DravinMgrSetPlayersInitialRank(chosen);
    Send(MsgDravin, 4);
    for (int r = 0; r < 10; ++r) {
      Send(MsgDravin, 6, {r});
      // Place r is rank r + 1, so a chosen rank of 7 must show the driver at r = 6 and -1 in the
      // other nine places.
      EXPECT_EQ(out.GetIntField(0), r + 1 == chosen ? own : -1) << chosen << "/" << r;
    }
    EXPECT_EQ(Int("select 'DIRD' into \x82 from 'RDHC' where 'KNRC' = " + std::to_string(chosen)), own);
    if (chosen != 4) {
      EXPECT_EQ(Int("select 'DIRD' into \x82 from 'RDHC' where 'KNRC' = 4"), before);
    }
  }
}

// Standings of this year's top series for the play-off drivers only, by rank,
// with the places gained since the last race; entries past the rows are empty.
TEST_F(SeasonScreens, PlayoffStandingsByRankWithPlacesGained) {
  const int year = int(SeasonDateC::GetCurYear());
  // Empties both tables, so the rows inserted below are the only standings and the only play-off
  // drivers.
  Sql("delete from 'RDHC'");
  Sql("delete from 'SSRD'");
  struct Row {
    int driver, rank, previous, points, series, year;
  };
  // The valid rows are not stored in rank order. Each of the last three breaks one condition, and
  // two of those have rank 1 and 9999 points, so a missing filter would put them on top.
  const Row rows[] = {
      {901, 2, 5, 5100, 0, year}, {902, 1, 1, 5200, 0, year}, {903, 3, 2, 5000, 0, year},
      {904, 4, 4, 4990, 0, year},      // not in the play-off
      {901, 1, 1, 9999, 0, year - 1},  // last year
      {903, 1, 1, 9999, 1, year},      // another series
  };
  // The play-off table only says who takes part; its rank is 0 for all three, so the order must
  // come from the standings.
  for (int d : {901, 902, 903}) Sql("insert into 'RDHC' set 'DIRD' = " + std::to_string(d) + " and 'KNRC' = 0");
  for (const Row& r : rows)
    Sql("insert into 'SSRD' set 'DIRD' = " + std::to_string(r.driver) + " and 'KNRC' = " + std::to_string(r.rank) +
        " and 'KRCP' = " + std::to_string(r.previous) + " and 'TNPC' = " + std::to_string(r.points) +
        " and 'SRES' = " + std::to_string(r.series) + " and 'RAEY' = " + std::to_string(r.year));
  // Message 5 loads the current standings where message 4 builds the starting table; message 6
  // then reads whichever was loaded.
  ASSERT_EQ(Send(MsgDravin, 5), 1);
  struct Want {
    int driver, points, gained;
  };
  // Places gained are the previous rank less the present one: driver 901 went from 5 to 2 and gets
  // 3, driver 903 fell from 2 to 3 and gets -1.
  const Want want[] = {{902, 5200, 0}, {901, 5100, 3}, {903, 5000, -1}};
  for (int r = 0; r < 10; ++r) {
    Send(MsgDravin, 6, {r});
    const Want w = r < 3 ? want[r] : Want{-1, 0, 0};
    EXPECT_EQ(out.GetIntField(0), w.driver) << r;
    EXPECT_EQ(out.GetIntField(2), w.points) << r;
    EXPECT_EQ(out.GetIntField(3), w.gained) << r;
  }
}

// The hired backup driver of a race's series, with the series' display name
// from the screens' enum table.
TEST_F(SeasonScreens, SimulationNamesTheHiredDriverAndHisSeries) {
  const int driver = Int("select 'DIRD' into \x82 from 'PMRC' where 'DIRC' = 0");
  const int series = Int("select 'SRES' into \x82 from 'ECAR' where 'DIAR' = 4");
  // Removes other hired drivers, so the one inserted next is the only match for the series.
  Sql("delete from 'DHAC'");
  Sql("insert into 'DHAC' set 'DIRD' = " + std::to_string(driver) + " and 'SRES' = " + std::to_string(series));
  // The name is passed as an argument and not written into the statement, so its apostrophe cannot
  // end the quoted text.
  ASSERT_EQ(QDbCompilePerformOp(nullptr, "update 'SRSE' set 'SIDE' = \x88 where 'LAVE' = \x82", "Screens' Name", series),
            QDB_ERROR_NONE);
  // Gives the same value a different name in a second table, so the answer shows which of the two
  // was read.
  ASSERT_EQ(QDbCompilePerformOp(nullptr, "update 'NSER' set 'SIDE' = \x88 where 'LAVE' = \x82", "Other Name", series),
            QDB_ERROR_NONE);
  ASSERT_EQ(Send(MsgSimulation, 3, {4}), 1);
  ASSERT_EQ(out.GetNumFields(), 3u);
  EXPECT_NE(Text(0), "None");
  EXPECT_EQ(Text(1), "Screens' Name");
}

}  // namespace
