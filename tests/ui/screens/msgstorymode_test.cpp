#include "ui/screens/modescreen_fixture.h"
#include "ui/screens/msghandlers.h"


namespace {

// Week 3 of 2004, today Monday. Races: 1 (300 laps, normal, series 0),
// 2 (300 laps, shoot-out), 3 (300 laps, testing), 4 (series 1), 5 (series 2,
// heat and qualifying sessions only). Wednesday holds race 1 alone;
// Thursday races 2 and 3; Friday race 4; Saturday the heat of race 5.
constexpr char kSource[] = R"(table TDES 1
col RAEY uint 16
col KEEW uint 8
col YYAD uint 8
row 2004 3 0
table ECAR 8
col DIAR uint 16
col MANR string 128
col DIRT int 32
col PALR int 16
col YTSA int 8
col RUPR int 32
col SRES int 8
row 1 "Saltmere 300" 7 300 0 90000 0
row 2 "Shootout" 7 300 2 50000 0
row 3 "Test Day" 7 300 6 0 0
row 4 "Ferrowby 200" 8 200 0 70000 1
row 5 "Oakhollow Heat" 8 150 0 40000 2
table KCRT 4
col DIRT int 32
col MNRT string 256
row 7 "Saltmere Oval"
row 8 "Ferrowby Speedway"
table LPGC 1
col NLRS uint 8
row 50
table DHCS 16
col DIAR uint 16
col SCAR uint 16
col KEEW uint 8
col YYAD uint 8
col ETTA uint 8
row 1 32 3 2 0
row 2 32 3 3 0
row 3 32 3 3 0
row 4 32 3 4 0
row 5 6 3 5 0
table DHAC 4
col DIRD int 32
col SRES int 8
col DIAR int 32
col SOPE int 32
col NRAE int 32
row 130 -1 -1 -1 0
row 141 -1 4 4 25000
)";

class StoryMode : public ModeScreenTest {
 protected:
  void SetUp() override {
    Up(kSource);
  }
  u8 Send(u16 message, std::vector<int> ints = {}) { return ModeScreenTest::Send(MsgStoryModeGeneric, message, ints); }
};

TEST_F(StoryMode, DayInfoFillsBothSlotsAndAnEmptySecond) {
  ASSERT_EQ(Send(3, {3, 2}), 1);  // Wednesday: one appointment
  ASSERT_EQ(out.GetNumFields(), 6u);
  EXPECT_EQ(out.GetIntField(0), -1);  // no backup driver hired for series 0
  EXPECT_EQ(out.GetIntField(1), 0);
  EXPECT_FALSE(Text(2).empty());
  EXPECT_EQ(Text(3), "");
  EXPECT_EQ(out.GetBoolField(4), 1);
  EXPECT_EQ(out.GetBoolField(5), 0);
  // A backup driver hired for series 0 is offered; a shoot-out and a
  // testing session never take one.
  RunSql("update 'DHAC' set 'SRES' = 0 where 'DIRD' = 130");
  Send(3, {3, 2});
  EXPECT_EQ(out.GetIntField(0), 130);
  Send(3, {3, 3});
  EXPECT_EQ(out.GetIntField(0), -1);
  EXPECT_EQ(out.GetIntField(1), -1);
  // An attended appointment is closed.
  RunSql("update 'DHCS' set 'ETTA' = 2 where 'DIAR' = 1");
  Send(3, {3, 2});
  EXPECT_EQ(out.GetIntField(0), 0);
  EXPECT_EQ(out.GetBoolField(4), 0);
}

TEST_F(StoryMode, EventInfoLapsFollowTheLengthAndTheFormat) {
  Send(3, {3, 2});
  Send(3, {3, 3});
  Send(3, {3, 5});
  struct Case {
    int day, slot, length, purse, laps, race;
    const char* race_name;
  };
  const Case cases[] = {
      {2, 0, 50, 90000, 150, 1, "Saltmere 300"},  // 300 x 50 %
      {3, 0, 10, 50000, 36, 2, "Shootout"},       // a shoot-out runs at least 12 %
      {3, 0, 12, 50000, 36, 2, "Shootout"},
      {3, 0, 13, 50000, 39, 2, "Shootout"},
      {3, 1, 10, 0, 300, 3, "Test Day"},          // testing: the full laps
      {5, 0, 50, 55000, 6, 5, "Oakhollow Heat"},  // heat only: 6 laps and the heat's purse
  };
  for (const Case& c : cases) {
    ASSERT_EQ(QDbCompilePerformOp(nullptr, "update 'LPGC' set 'NLRS' = \x83", u8(c.length)), QDB_ERROR_NONE);
    ASSERT_EQ(Send(4, {c.day, c.slot}), 1);
    ASSERT_EQ(out.GetNumFields(), 5u);
    EXPECT_EQ(out.GetIntField(0), c.purse) << c.race_name << " " << c.length;
    EXPECT_EQ(out.GetIntField(1), c.laps) << c.race_name << " " << c.length;
    EXPECT_EQ(out.GetIntField(2), c.race);
    EXPECT_EQ(Text(4), c.race_name);
  }
  // The all-star race runs at least 25 %; qualifying alone 2 laps.
  RunSql("update 'ECAR' set 'YTSA' = 1 where 'DIAR' = 1");
  RunSql("update 'LPGC' set 'NLRS' = 10");
  Send(4, {2, 0});
  EXPECT_EQ(out.GetIntField(1), 75);
  RunSql("update 'DHCS' set 'SCAR' = 2 where 'DIAR' = 5");
  Send(3, {3, 5});
  Send(4, {5, 0});
  EXPECT_EQ(out.GetIntField(1), 2);
  EXPECT_EQ(out.GetIntField(0), 0);
}

TEST_F(StoryMode, SlotsOutsideTheWeekAnswerPlaceholdersAndWriteNothing) {
  const std::vector<std::vector<int>> bad = {{7, 0}, {-1, 0}, {0, 2}, {0, -1}, {1000000, 1}};
  for (const auto& b : bad) {
    ASSERT_EQ(Send(4, b), 1);
    EXPECT_EQ(out.GetIntField(0), 0);
    EXPECT_EQ(out.GetIntField(1), 0);
    EXPECT_EQ(out.GetIntField(2), 0xFFFF);
    EXPECT_EQ(Text(3), "");
    Send(23, b);
    EXPECT_EQ(out.GetBoolField(0), 0);
    EXPECT_EQ(out.GetBoolField(1), 0);
    SeasonAppointmentT before{};
    SeasonMgrGetNextAppt(&before);
    Send(8, {b[0], b[1], 0});
    SeasonAppointmentT after{};
    SeasonMgrGetNextAppt(&after);
    EXPECT_EQ(after.raceId, before.raceId);
  }
  // Day info for a day outside the week fills nothing.
  Send(3, {3, 7});
  EXPECT_EQ(out.GetBoolField(4), 0);
  EXPECT_EQ(Text(2), "");
  // Series index outside 0..3: five empty texts.
  for (int index : {-1, 4}) {
    ASSERT_EQ(Send(21, {index, 0, 0}), 1);
    ASSERT_EQ(out.GetNumFields(), 5u);
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(Text(i), "") << index;
  }
}

TEST_F(StoryMode, SimulationIsNeededOnlyBeforeALaterAppointment) {
  // Today's appointment (Wednesday, made today) needs no simulation.
  RunSql("update 'TDES' set 'YYAD' = 2");
  Send(3, {3, 2});
  Send(23, {2, 0});
  EXPECT_EQ(out.GetBoolField(0), 0);
  EXPECT_EQ(out.GetBoolField(1), 0);
  // From Wednesday to Friday: Wednesday and Thursday are unraced and
  // series 0 has no backup driver.
  Send(3, {3, 4});
  Send(23, {4, 0});
  EXPECT_EQ(out.GetBoolField(0), 1);
  EXPECT_EQ(out.GetBoolField(1), 1);
  // With the backup driver hired every day can be simulated.
  RunSql("update 'DHAC' set 'SRES' = 0 where 'DIRD' = 130");
  Send(23, {4, 0});
  EXPECT_EQ(out.GetBoolField(0), 1);
  EXPECT_EQ(out.GetBoolField(1), 0);
  // Thursday's second race alone does not count on its own day.
  RunSql("update 'DHCS' set 'ETTA' = 2 where 'DIAR' = 1");
  RunSql("update 'DHCS' set 'ETTA' = 2 where 'DIAR' = 2");
  Send(3, {3, 3});
  Send(23, {3, 1});
  EXPECT_EQ(out.GetBoolField(0), 0);
}

TEST_F(StoryMode, SimulateOnlyLeavesNoNextAppointment) {
  Send(3, {3, 4});
  Send(8, {4, 0, 0});
  SeasonAppointmentT next{};
  SeasonMgrGetNextAppt(&next);
  EXPECT_EQ(next.raceId, 4);
  Send(8, {4, 0, 1});
  SeasonMgrGetNextAppt(&next);
  EXPECT_EQ(next.raceId, 0xFFFF);
  // A stored appointment starts later; a stored slot outside the week none.
  Send(18, {4, 0});
  Send(19);
  SeasonMgrGetNextAppt(&next);
  EXPECT_EQ(next.raceId, 4);
}

TEST_F(StoryMode, TheBackupDriverChangesBeforeOrAfterTheWholeWeek) {
  RunSql("delete from 'DHCS'");
  RunSql("insert into 'DHCS' set 'DIAR' = 1 and 'SCAR' = 32 and 'KEEW' = 3 and 'YYAD' = 1 and 'ETTA' = 2");  // Tuesday, attended
  RunSql("insert into 'DHCS' set 'DIAR' = 4 and 'SCAR' = 32 and 'KEEW' = 3 and 'YYAD' = 6 and 'ETTA' = 0");  // Sunday, not
  Send(119);
  EXPECT_EQ(out.GetBoolField(0), 0);
  RunSql("update 'DHCS' set 'ETTA' = 0");
  Send(119);
  EXPECT_EQ(out.GetBoolField(0), 1);
  RunSql("update 'DHCS' set 'ETTA' = 3");
  Send(119);
  EXPECT_EQ(out.GetBoolField(0), 1);
  RunSql("update 'DHCS' set 'ETTA' = 1 where 'DIAR' = 1");  // under way
  Send(119);
  EXPECT_EQ(out.GetBoolField(0), 0);
}

TEST_F(StoryMode, FixedAnswersAndTheBackupDriversPages) {
  Send(60);
  EXPECT_EQ(out.GetIntField(0), 3);  // no career status anywhere
  Send(111, {4});
  EXPECT_EQ(Text(0), "TestDriver_4");
  Send(112);
  ASSERT_EQ(out.GetNumFields(), 3u);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(out.GetIntField(i), 100);
  Send(104, {57});
  EXPECT_EQ(out.GetIntField(0), 57);
  // Last race: none, or the race, its series and the place + 1.
  Send(109, {130});
  EXPECT_EQ(Text(0), "None");
  EXPECT_EQ(Text(1), "None");
  Send(109, {141});
  EXPECT_EQ(Text(0), "Ferrowby 200");
  EXPECT_EQ(out.GetIntField(2), 5);
  EXPECT_EQ(out.GetIntField(3), 25000);
  Send(107, {130});
  EXPECT_EQ(Text(1), "AVAILABLE");
  RunSql("update 'DHAC' set 'SRES' = 2 where 'DIRD' = 130");
  Send(107, {130});
  EXPECT_EQ(Text(1), "ACTIVE (HAULER)");
  Send(117, {9999});
  EXPECT_EQ(Text(0), " ");
  EXPECT_EQ(Text(1), " ");
  // The race number among the series' races, and none for 0xFFFF.
  Send(27, {4});
  EXPECT_EQ(out.GetIntField(0), 1);
  EXPECT_EQ(out.GetIntField(1), 1);
  Send(27, {0xFFFF});
  EXPECT_EQ(out.GetIntField(0), 0);
  EXPECT_EQ(out.GetIntField(1), 0);
  // Last race of the schedule: Saturday's heat is the last appointment.
  Send(3, {3, 5});
  Send(24, {5, 0});
  EXPECT_EQ(out.GetBoolField(0), 1);
  Send(3, {3, 4});
  Send(24, {4, 0});
  EXPECT_EQ(out.GetBoolField(0), 0);
  EXPECT_EQ(Send(5), 0);
  EXPECT_EQ(Send(200), 0);
}

}  // namespace
