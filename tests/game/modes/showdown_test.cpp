// Showdowns: the popular challenger with the fewest fans needed first, once
// only; no free Monday leaves the challenge for later; the field is the
// challenger alone; winning unlocks the card and pays the style points.
#include <string>
#include <vector>

#include "game/modes/agent.h"
#include "game/modes/career.h"
#include "game/modes/showdown.h"
#include "game/race/racesim_local.h"
#include "season_fixture.h"

namespace {
// Showdowns 1-3 of kind 0 (fans 900, 500, 5000) and 4 of kind 1; car 20 is
// driven by driver 12 (speech 52), car 21 by driver 11 (speech 56). The
// year's last appointment is race 1 on Sunday of week 3.
const char kShowdown[] = R"(table ECAR 8
col DIAR uint 16
col SRES int 8
col TPSI uint 8
row 1 0 1
row 101 4 0
row 102 4 0
row 103 4 0
row 104 4 0
table RDSC 8
col DHSC int 32
col DIAR int 32
col DICC int 32
col DICP int 32
col SRES int 8
col DRFO uint 8
col SRHS int 8
col SAFC int 32
col NDRC int 32
col TPTS int 32
row 1 101 20 30 4 0 0 900 9 3000
row 2 102 21 30 4 0 0 500 0 3000
row 3 103 20 30 4 0 0 5000 8 0
row 4 104 21 30 4 0 1 0 0 0
table PMRC 8
col DIRC uint 16
col DIRD int 32
col DILP int 8
row 20 12 -1
row 21 11 -1
row 22 13 -1
row 30 4321 0
table RLPC 1
col RPLP int 32
col SAFC int 32
col RVVH int 32
row 0 1000 0
table DCLU 8
col NDRC int 32
col EDRC uint 8
col LVLC int 32
row 8 1 0
)";

class Showdown : public seasontest::SeasonDb {
 protected:
  void SetUp() override {
    SeasonDb::SetUp();
    Load(std::string(kShowdown) + seasontest::Inbox(16));
    SeasonAppointmentT a{};
    a.raceId = 1;
    a.sessions = 0x20;
    a.week = 3;
    a.day = 6;
    SeasonScheduleC::AddAppointment(&a);
  }
  // The newest message's speech id and parameter 1 (the showdown), type 6.
  std::string Newest() {
    const s16 id = AgentGetMessageID(AgentGetNumCurrentMessages() - 1);
    if (id < 0) return "none";
    return std::to_string(AgentGetMessageType(id)) + " " + std::to_string(AgentGetMessageSubtype(id)) + " " +
           std::to_string(AgentGetSpeechResourceID(id)) + " " + std::to_string(AgentGetIntParameter(id, 1));
  }
  s32 Offered(s32 showdown) {
    s32 v = -1;
    Run("select 'DRFO' into :i32 from 'RDSC' where 'DHSC' = :i32", &v, showdown);
    return v;
  }
};

TEST_F(Showdown, TheFirstByFansIsOfferedOnceOnTheNextFreeMonday) {
  ShowdownGenerateChallenges();
  // 1,000 fans reach showdowns 2 (500) and 1 (900): the lower mark comes first.
  EXPECT_EQ(Offered(2), 1);
  EXPECT_EQ(Offered(1), 0);
  u32 rows = 0;
  Run("select count(*) into :u32 from 'DHCS' where 'DIAR' = 102 and 'KEEW' = 1 and 'YYAD' = 0", &rows);
  EXPECT_EQ(rows, 1u);
  // Driver 11's speech; card 0 is no card, so no "already unlocked" variant.
  EXPECT_EQ(Newest(), "6 1 56 2");
  ShowdownGenerateChallenges();
  EXPECT_EQ(Offered(1), 1);
  Run("select count(*) into :u32 from 'DHCS' where 'DIAR' = 101 and 'KEEW' = 2 and 'YYAD' = 0", &rows);
  EXPECT_EQ(rows, 1u);
  // Nothing more within reach: 5,000 fans are needed, and the grudge holder
  // keeps the neutral respect of 50.
  ShowdownGenerateChallenges();
  EXPECT_EQ(Offered(3), 0);
  EXPECT_EQ(Offered(4), 0);
  EXPECT_EQ(AgentGetNumCurrentMessages(), 2);
}

TEST_F(Showdown, NothingWhileSimulatingOrWithoutAFreeMonday) {
  _RSIM_bSimulationStarted = 1;
  ShowdownGenerateChallenges();
  _RSIM_bSimulationStarted = 0;
  EXPECT_EQ(Offered(2), 0);
  Run("delete from 'DHCS'");
  SeasonAppointmentT a{};
  a.raceId = 1;
  a.sessions = 0x20;
  a.week = 0;
  a.day = 6;
  SeasonScheduleC::AddAppointment(&a);
  ShowdownGenerateChallenges();
  EXPECT_EQ(Offered(2), 0);
  EXPECT_EQ(Newest(), "none");
  // An already unlocked card of a popularity showdown takes the next speech.
  Run("update 'RLPC' set 'SAFC' = 9999");
  Run("delete from 'DHCS'");
  a.week = 5;
  SeasonScheduleC::AddAppointment(&a);
  Run("update 'RDSC' set 'DRFO' = 1 where 'DHSC' != 3");
  ShowdownGenerateChallenges();
  EXPECT_EQ(Newest(), "6 1 53 3");
}

TEST_F(Showdown, LookUpsAndTheFieldOfOne) {
  EXPECT_EQ(ShowdownGetShowdownId(103), 3);
  EXPECT_EQ(ShowdownGetShowdownId(1), -1);
  EXPECT_EQ(ShowdownGetPlayerCarId(1), 30);
  EXPECT_EQ(ShowdownGetPlayerCarId(9), -1);
  EXPECT_EQ(ShowdownGetChallengerCarId(4), 21);
  EXPECT_EQ(ShowdownSelectAIDriver(102), 1);
  s32 slot = 0;
  Run("select 'DILP' into :i32 from 'PMRC' where 'DIRC' = 21", &slot);
  EXPECT_EQ(slot, -1);
  for (s32 car : {20, 22}) {
    Run("select 'DILP' into :i32 from 'PMRC' where 'DIRC' = :i32", &slot, car);
    EXPECT_EQ(slot, -2) << car;
  }
  Run("select 'DILP' into :i32 from 'PMRC' where 'DIRC' = 30", &slot);
  EXPECT_EQ(slot, 0);  // the player keeps his seat
}

TEST_F(Showdown, WinningUnlocksALockedCardOnly) {
  ShowdownSetRecentCardUnlocked(5);
  ShowdownRewardPlayerForWinning(103);  // card 8 is unlocked already
  EXPECT_EQ(ShowdownGetRecentCardUnlocked(), -1);
  ShowdownRewardPlayerForWinning(101);
  EXPECT_EQ(ShowdownGetRecentCardUnlocked(), 9);
  u32 rows = 0;
  Run("select count(*) into :u32 from 'DCLU' where 'NDRC' = 9", &rows);
  EXPECT_EQ(rows, 1u);
  ShowdownRewardPlayerForWinning(1);  // no showdown: nothing changes
  EXPECT_EQ(ShowdownGetRecentCardUnlocked(), 9);
}
}  // namespace
