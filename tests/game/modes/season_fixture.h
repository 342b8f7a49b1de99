// A small season database for the season modules' tests: the calendar, the
// schedule, the races of two series, cars and drivers, the statistics tables,
// and a stand-in for which flow groups run.
#pragma once
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/modes/racemodes.h"
#include "game/modes/seasonmgr.h"
#include "game/time/gamerand.h"
#include "qdbstmt/qdbstmt.h"
#include "support/db_engine.h"
#include "support/engine_state.h"

namespace seasontest {
// The tables the season modules read, empty but for the one-row tables.
inline const char kBase[] = R"(table TDES 1
col RAEY uint 16
col KEEW uint 8
col YYAD uint 8
row 2004 0 0
table DHCS 128
col DIAR uint 16
col SCAR uint 16
col KEEW uint 8
col YYAD uint 8
col ETTA uint 8
table FNIG 1
col DIAR uint 16
col DIRT int 32
col LPMN uint 8
col LLPN uint 8
col SRES int 8
col PYTR uint 8
row 0 0 1 1 0 0
table DOMG 1
col RTSS uint 8
col TSHC uint 8
col RTSC uint 8
row 0 0 0
table STES 1
col YTSS int 8
row 0
table TSRS 8
col SRES int 8
col TTSD int 8
row 0 0
row 1 0
table SRDC 4
col MANT string 64
col TLED uint 8
table SSRD 64
col DIRD int 32
col SRES int 8
col RAEY int 32
col KNRC int 32
col TNPC int 32
col NRAE int 32
col DIRF int 32
col SPRF uint 8
col KRCP int 32
col NIFR int 32
col RTSR int 32
col NIWN int 32
col 5POT int 32
col 01PT int 32
col SPST int 32
col SPFT int 32
col PNFB int 32
col DPST float 32
col DLLN int 32
col PALN int 32
table SRRD 64
col DIAR uint 16
col DIRD int 32
col SOPS uint 8
col SRES int 8
col DPST float 32
col NRAE int 32
col PALN int 16
col DLLN int 16
col SOPE uint 8
col TNPC int 32
col UNOB int 32
table TTSR 8
col DIAR uint 16
col SRES int 8
table SQRD 64
col SRES int 8
col DIRD int 32
col TPAL int 32
table LPSD 64
col LOPN int 32
col DIRD int 32
col SRES int 8
table NIWC 16
col DIRD int 32
col RAEY int 32
col SRES int 8
table NIWP 16
col DIRD int 32
col RAEY int 32
col SRES int 8
table TSRD 16
col DIRD int 32
col RAEY int 32
col SRES int 8
col LOPN int 32
table YKWA 16
col RAWA int 32
col DIRD int 32
table DTWA 16
col DIRD int 32
col PTWA int 8
col TSWA string 64
col KRWA int 8
table RAWA 4
col RAWA int 32
col AWER int 32
row 0 1000
table RDHC 10
col KNRC int 32
col DIRD int 32
table LESR 4
col SRES int 8
col RMUN int 32
row 0 43
row 1 29
table DHAC 8
col DIRD int 32
col SRES int 8
col DIAR int 32
col SOPE int 32
col NRAE int 32
row 103 -1 -1 -1 0
table LPGC 1
col FIDS int 8
col NLRS uint 8
col TIPS int 8
col MADS int 8
col LEYS int 8
col PMCS uint 8
col CIAM uint 8
col ISSA uint 8
row 2 100 1 2 1 0 1 3
)";

// Points by place: 100 for the winner, then 10 fewer a place.
inline std::string Points(int places) {
  // Places count from 0, so Points(3) writes rows 0 100, 1 90 and 2 80. Place 10 gets 0 and later
  // ones go negative: place 11 gets -10.
  std::string s = "table STNP 43\ncol CALP uint 8\ncol STNP int 32\n";
  for (int p = 0; p < places; ++p) s += "row " + std::to_string(p) + " " + std::to_string(100 - 10 * p) + "\n";
  return s;
}

// The flow groups a test declares as running. GroupQuery is handed over as a plain function
// pointer and can carry no state, so the set lives here. It comes back by reference, so a test can
// add to it or assign a whole new set.
inline std::set<int>& StartedGroups() {
  static std::set<int> groups;
  return groups;
}
// Looks the group up at each call, so a group started in mid-test counts from the next query on.
inline u8 GroupQuery(int group) { return StartedGroups().count(group) ? 1 : 0; }

// The agent's inbox of a career fixture, with room for so many messages.
inline std::string Inbox(int room) {
  // Holds columns but no rows, and ends in a newline so that another table can follow it in the
  // text given to Load.
  return "table GSMA " + std::to_string(room) +
         "\ncol DIMA uint 16\ncol KEEW uint 8\ncol YYAD uint 8\ncol YTMA uint 8\ncol TSMA uint 8\ncol ISMA uint "
         "16\ncol TSRA int 8\ncol 1PMA float 32\ncol 2PMA float 32\ncol 3PMA float 32\ncol 4PMA float 32\ncol 5PMA "
         "float 32\n";
}

class SeasonDb : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failure here ends SetUp and skips the test body, but gtest still runs TearDown.
    ASSERT_TRUE(TestGameDbUp(0xC00000));
    StartedGroups().clear();
    SeasonModesSetGroupQuery(GroupQuery);
    // A fixed seed gives each test the same sequence of draws.
    InitRand(7);
  }
  void TearDown() override {
    DeInitRand();
    // The hook and the set outlive the fixture object, so both are reset here for whatever test
    // runs next.
    SeasonModesSetGroupQuery(nullptr);
    StartedGroups().clear();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    TestFlowLeftoversDown();
    // Memory goes last, after the systems set up on top of it have closed.
    MemShutdown();
  }
  // A second load in one test starts from a fresh database.
  void Load(const std::string& extra) {
    if (m_loaded) {
      // The old database stops being the default before it is destroyed. The started groups are
      // not touched by a reload.
      QDbTblDefaultDbPop();
      QDbDestroy(0x76726462u);  // vrdb
    }
    // The extra text must open with its own table line, because leading rows would join the last
    // table of kBase.
    ASSERT_TRUE(TestDbLoadSource(std::string(kBase) + extra));
    m_loaded = true;
  }
  // gtest builds a new fixture object for each test, so this starts false every time.
  bool m_loaded = false;
  void Start(int group) { StartedGroups().insert(group); }
  template <class... A>
  QDbErrorE Run(const std::string& readable, A... args) {
    // Arguments follow the order of the placeholders in the text: pointers for those after into,
    // values for the rest. The temporary statement lives until the call returns, so its c_str
    // stays valid throughout.
    return QDbCompilePerformOp(nullptr, QDbStmt(readable).c_str(), args...);
  }
  u32 Count(const std::string& table, const std::string& where = "") {
    u32 n = 0;
    // The status is dropped and n starts at 0, so a query that fails without writing n also counts
    // 0.
    Run("select count(*) into :u32 from '" + table + "'" + (where.empty() ? "" : " where " + where), &n);
    return n;
  }
};

// Sessions are bits that merge by or: 2 and 32 give 34, and 1, 2, 16 and 32 give 51.
inline SeasonAppointmentT Appt(u16 race, u16 sessions, u8 week, u32 day) {
  SeasonAppointmentT a{};
  a.raceId = race;
  a.sessions = sessions;
  a.week = week;
  a.day = day;
  return a;
}
}  // namespace seasontest
