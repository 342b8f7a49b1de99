// Charity events: one offer at a time on a free Monday or Tuesday, none while
// simulating, only in series where the player has a place; the field of a
// charity race is the players and the series' elite cars.
#include <string>
#include <vector>

#include "game/modes/agent.h"
#include "game/modes/career.h"
#include "game/modes/charity.h"
#include "game/race/racesim_local.h"
#include "season_fixture.h"

namespace {
// Events 1 and 2 (series 0, prestige 500 and 600), 3 (series 1, 100) and 4
// (series 4); the year's last appointment is race 1 on Sunday of week 3.
const char kCharity[] = R"(table ECAR 8
col DIAR uint 16
col SRES int 8
col TPSI uint 8
row 1 0 1
row 50 0 0
row 51 0 0
row 52 1 0
row 53 4 0
table RHCC 8
col DIHC int 32
col DIAR int 32
col RPPM int 32
col DRFO uint 8
col DNTA uint 8
col NBTR int 32
col TPTS int 32
row 1 50 500 0 0 10 100
row 2 51 600 0 0 20 200
row 3 52 100 0 0 30 300
row 4 53 100 0 0 40 400
table RLPC 1
col RPLP int 32
col SAFC int 32
col RVVH int 32
row 600 0 0
)";

class Charity : public seasontest::SeasonDb {
 protected:
  void SetUp() override {
    SeasonDb::SetUp();
    Load(std::string(kCharity) + seasontest::Inbox(16));
    Run("update 'TSRS' set 'TTSD' = 1 where 'SRES' = 0");
    Appointment(1, 3, 6);
  }
  void Appointment(u16 race, u8 week, u32 day) {
    SeasonAppointmentT a{};
    a.raceId = race;
    a.sessions = 0x20;
    a.week = week;
    a.day = day;
    SeasonScheduleC::AddAppointment(&a);
  }
  s32 Offered(s32 charity) {
    s32 v = -1;
    Run("select 'DRFO' into :i32 from 'RHCC' where 'DIHC' = :i32", &v, charity);
    return v;
  }
};

TEST_F(Charity, OneOfferOfTwoOnTheNextFreeDayPassingOverASeriesWithoutAPlace) {
  ASSERT_EQ(CharityEventsEvaluatePlayer(), 1);
  // Event 3 has the lowest prestige but its series has no place for the player.
  EXPECT_EQ(Offered(1), 1);
  EXPECT_EQ(Offered(2), 0);
  EXPECT_EQ(Offered(3), 0);
  EXPECT_EQ(Offered(4), 0);
  s32 booked = 0;
  Run("select 'DNTA' into :i32 from 'RHCC' where 'DIHC' = 1", &booked);
  EXPECT_EQ(booked, 1);
  // Tomorrow, Tuesday of week 0, the race of event 1 and the agent's call.
  u32 rows = 0;
  Run("select count(*) into :u32 from 'DHCS' where 'DIAR' = 50 and 'KEEW' = 0 and 'YYAD' = 1", &rows);
  EXPECT_EQ(rows, 1u);
  // The agent's invitation: week 0, Tuesday, event 1.
  ASSERT_EQ(AgentGetNumCurrentMessages(), 1);
  const s16 id = AgentGetMessageID(0);
  EXPECT_EQ(AgentGetMessageType(id), AGENT_MSG_CHARITY);
  EXPECT_EQ(AgentGetSpeechResourceID(id), 50);
  EXPECT_EQ(AgentGetIntParameter(id, 1), 0);
  EXPECT_EQ(AgentGetIntParameter(id, 2), 1);
  EXPECT_EQ(AgentGetIntParameter(id, 3), 1);
  // The next offer takes the next event and the next free Monday (Tuesday
  // holds a charity race of the series now).
  ASSERT_EQ(CharityEventsEvaluatePlayer(), 1);
  EXPECT_EQ(Offered(2), 1);
  Run("select count(*) into :u32 from 'DHCS' where 'DIAR' = 51 and 'KEEW' = 1 and 'YYAD' = 0", &rows);
  EXPECT_EQ(rows, 1u);
  EXPECT_EQ(CharityEventsEvaluatePlayer(), 0);  // nothing left the player may take
}

TEST_F(Charity, NoOfferWhileSimulatingOrWithoutAFreeDay) {
  _RSIM_bSimulationStarted = 1;
  EXPECT_EQ(CharityEventsEvaluatePlayer(), 0);
  _RSIM_bSimulationStarted = 0;
  EXPECT_EQ(Offered(1), 0);
  // The last appointment tomorrow: no day before it.
  Run("delete from 'DHCS'");
  Appointment(1, 0, 1);
  EXPECT_EQ(CharityEventsEvaluatePlayer(), 0);
  EXPECT_EQ(Offered(1), 0);
  u32 rows = 0;
  Run("select count(*) into :u32 from 'DHCS'", &rows);
  EXPECT_EQ(rows, 1u);
}

TEST_F(Charity, LookUpsAndTheirDefaults) {
  EXPECT_EQ(CharityEventGetRaceID(2), 51);
  EXPECT_EQ(CharityEventGetRaceID(9), -1);
  EXPECT_EQ(RaceGetCharityEventID(52), 3);
  EXPECT_EQ(RaceGetCharityEventID(1), -1);
  EXPECT_EQ(RaceIsCharityEvent(53), 1);
  EXPECT_EQ(RaceIsCharityEvent(1), 0);
  EXPECT_EQ(CharityEventGetBonus(2), 20);
  EXPECT_EQ(CharityEventGetBonus(9), 0);
  EXPECT_EQ(CharityEventGetStylePoints(4), 400);
  EXPECT_EQ(CharityEventGetStylePoints(-1), 0);
}

// The field: the players and the elite cars of the race's series, never more
// than a race holds.
TEST_F(Charity, TheFieldIsThePlayersAndTheEliteCarsUpToAFullField) {
  const struct {
    int elite;
    s32 field;
  } kCases[] = {{8, 9}, {0, 1}, {50, 43}};
  for (const auto& c : kCases) {
    std::string cars = "table SRAC 64\ncol DIRC uint 16\ncol SRES int 8\ncol TACD int 8\n";
    std::string map = "table PMRC 64\ncol DIRC uint 16\ncol DILP int 8\n";
    for (int i = 0; i < c.elite + 3; ++i) {
      // Three more: two ordinary cars of the series and an elite one of another.
      const int series = i == c.elite + 2 ? 1 : 0, type = i < c.elite || i == c.elite + 2 ? 1 : 0;
      cars += "row " + std::to_string(i) + " " + std::to_string(series) + " " + std::to_string(type) + "\n";
      map += "row " + std::to_string(i) + " -1\n";
    }
    Load(std::string(kCharity) + cars + map);
    EXPECT_EQ(CharityEventSelectDrivers(50), c.field) << c.elite;
    u32 in = 0, out = 0;
    Run("select count(*) into :u32 from 'PMRC' where 'DILP' = -1", &in);
    Run("select count(*) into :u32 from 'PMRC' where 'DILP' = -2", &out);
    EXPECT_EQ(in, u32(c.field - 1)) << c.elite;
    EXPECT_EQ(in + out, u32(c.elite + 3)) << c.elite;
  }
}
}  // namespace
