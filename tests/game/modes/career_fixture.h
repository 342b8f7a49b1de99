// The career's tables on top of the season fixture: money, crew, garage,
// backup drivers, ratings, contracts and sponsors, small enough to reason
// about by hand.
#pragma once
#include <string>

#include "dbbuild/careertables.h"
#include "game/modes/career.h"
#include "season_fixture.h"

namespace careertest {
// Writes the career tables as one text of table, col and row lines and lays them over the season
// fixture's database, so each test starts from the same small career. Control runs from SetUp
// through CareerSource to Load, and the tests then change single cells through the helpers. The
// tables refer to each other by number: a series finds its own car through GRGC (series 0 has car
// 9, series 3 car 10), a contract its series and its terms through STNC, and a sponsor its names
// and colours through PMPS. Changing a row therefore shifts expected numbers in tests that never
// name that table.
inline std::string CareerSource() {
  // Where CareerTableSchema supplies the columns, the rows must follow it at once and in its
  // column order, since a row names neither its table nor its columns. Several tables leave out
  // rows on purpose: DMRS has rows for series 0 and 1 alone, and NIOC for 0 and 3, which lets
  // tests ask for a value that has no row.
  return std::string() + R"(table RAEC 1
col CNLB int 32
col RETL int 32
row 0 0
table PERE 1
col BPRE int 32
col NRES int 32
col REBS int 32
col RERM int 32
col WRRE int 32
col RLAS int 32
col SDWA int 32
col PTRE int 32
row 0 0 0 0 0 0 0 0
table ERAC 1
col KSPC float 32
col PSPC float 32
row 0.5 0.5
table CCMT 4
col SRES int 8
col SCMT int 8
row 0 0
row 1 0
row 2 0
row 3 0
table SCMT 1
col KSCP int 8
col PSCP int 8
row 0 0
)" +
         dbbuild::CareerTableSchema("PCCC", 8) +
         R"(row 1000 0 0
row 2000 1 0
row 9000 10 0
)" +
         dbbuild::CareerTableSchema("PSCC", 4) +
         R"(row 500 0
row 700 10
)" +
         dbbuild::CareerTableSchema("SLCC", 11) +
         R"(row 0 100 10
row 5 600 60
row 7 800 80
row 10 1100 110
table SCAC 5
col SRES int 8
col ESCC int 32
col ASCC int 32
col SSCC int 32
row 0 50 50 50
row 1 50 50 50
)" +
         dbbuild::CareerTableSchema("LSCC", 8) +
         R"(row 0 1 0 1000
row 0 2 0 2000
row 0 3 1 3000
row 0 4 2 4000
row 0 5 3 5000
)" +
         dbbuild::CareerTableSchema("ULLP", 4) +
         R"(row 0 0
row 1 100
row 2 200
row 3 300
)" +
         dbbuild::CareerTableSchema("TTAC", 8) +
         R"(row 4 50 0 0
row 24 100 0 0
table SRAC 8
col DIRC uint 16
col SRES int 8
col POPD int 32
col IDRO int 32
col DIOP uint 16
col DISD int 16
col LDMC int 8
col DMNC string 32
row 1 0 50 101 7 8 0 "11"
row 2 0 0 102 0 0 0 "12"
row 3 0 100 103 0 0 0 "13"
row 4 0 250 104 0 0 0 "14"
row 9 0 0 4321 0 0 0 "9"
row 10 3 0 4321 0 0 8 "77"
table PMRC 8
col DIRC uint 16
col DIRD int 32
col DILP int 8
col NTSC uint 8
col TTSD int 8
col CRCC uint 8
col YTER int 16
col RYKR int 16
col SAFC int 32
row 1 101 -2 3 0 1 2003 2001 70
row 2 102 -2 0 0 1 2003 0 0
row 3 103 -2 0 0 1 2003 0 0
row 4 104 -2 0 0 1 2003 0 0
row 9 -1 -2 0 0 1 2003 0 0
row 10 -1 -2 0 0 1 2003 0 0
table GRGC 5
col SRES int 8
col ICRO int 32
col DIRC int 32
row 0 9 -1
row 3 10 -1
table RLPC 1
col RPLP int 32
col SAFC int 32
col RVVH int 32
row 0 0 0
)" +
         dbbuild::CareerTableSchema("ULSP", 5) +
         R"(row 0 1.0
row 4 0.5
table LMSF 5
col SRES int 8
col CPSF int 32
row 0 100000
row 1 50000
)" +
         dbbuild::CareerTableSchema("ULRP", 44) +
         R"(row 0 200
row 43 7
)" +
         dbbuild::CareerTableSchema("LRSF", 44) +
         R"(row 0 1000
row 43 10
)" +
         dbbuild::CareerTableSchema("ULQP", 4) +
         R"(row 0 50
)" +
         dbbuild::CareerTableSchema("STNC", 16) +
         R"(row 1 3 1 1 40 0 -1 0 0 1000
row 2 0 1 2 60 0 -1 0 0 5000
row 3 0 1 3 70 100 7 0 0 5000
row 4 0 0 11 80 50 -1 0 0 5000
row 5 1 1 4 70 0 -1 0 0 5000
row 6 4 1 4 70 0 -1 0 0 5000
table OTNC 16
col ITNC int 32
col SERP int 8
table TNCC 5
col SRES int 8
col ITNC int 32
col SRPC int 8
row 0 -1 -1
row 1 -1 -1
row 2 -1 -1
row 3 -1 -1
row 4 -1 -1
table HTNC 16
col RAEY int 32
col SRES int 8
col ITNC int 32
col SERP int 8
col NRAE int 32
col CARN int 32
col NIWN int 32
col FTMN int 32
col TTMN int 32
table CSZS 4
col ISZS int 32
col DIAR uint 16
row 7 14
table CSTC 1
col DIRC int 16
col DIRD int 32
col DIOP int 32
col DISD int 32
col POPD int 32
col SAFC int 32
col RYKR int 16
col YTER int 16
col TTSD int 8
row -1 -1 -1 -1 0 0 0 0 -1
)" +
         dbbuild::CareerTableSchema("NIPS", 8) +
         R"(row 1 190 "Brindle Foods" 0
row 2 190 "Quorrow Tools" 1
)" +
         dbbuild::CareerTableSchema("PMPS", 16) +
         R"(row -1 0 0 0 50 0
row 11 0 1 1 95 1
row 12 0 2 1 50 1
row 13 0 2 1 52 1
row 14 0 2 1 53 1
row 15 0 2 1 57 1
row 16 0 2 1 59 1
row 17 0 1 1 63 1
row 18 1 1 1 65 1
)" +
         dbbuild::CareerTableSchema("RGPS", 4) +
         R"(row 0 0 0 0 0 0
row 1 1 2 1 2 1
row 2 2 1 2 1 2
)" +
         dbbuild::CareerTableSchema("CSPS", 4) +
         R"(row 0 0 0 "77" 77 0 0 0 0 0 0 0 0 0 0 0
row 1 2 1 "42" 42 1 2 1 2 1 2 1 2 1 2 1
)" +
         dbbuild::CareerTableSchema("LCSS", 4) +
         R"(row 0 10 20 30
row 1 200 0 0
row 2 0 0 200
table RACC 4
col DIRC uint 16
col OPSP int 32
col OPSS int 32
col OPSA int 32
col OPST int 32
col OPSD int 32
col MHCS int 8
col LDMC int 8
col DMNC string 8
col MUNC int 16
col YTSN int 8
col CITS int 8
row 9 0 0 0 0 0 0 0 "9" 9 0 0
table LAPC 16
col DIRC uint 16
col DIOC uint 8
col DERP uint 8
col NRGP uint 8
col ULBP uint 8
table RCPS 5
col SRES int 8
col DIPS int 32
col SERP int 32
row 0 -1 50
row 1 -2 50
table FOPS 8
col SRES int 8
col DIMS int 32
col PPSC int 8
table THPS 8
col SRES int 8
col NGSY int 32
col DIPS int 32
col PPSC int 8
col NRAE int 32
)" +
         dbbuild::CareerTableSchema("EKST", 5) +
         R"(row 0 50000
row 1 100000
row 4 200000
)" +
         dbbuild::CareerTableSchema("DMRS", 5) +
         R"(row 0 2.0
row 1 0.5
table NIOC 5
col SRES int 8
col TSCS int 32
col TSRY int 16
row 0 900000 0
row 3 1000 0
)" + seasontest::Inbox(16);
}

class CareerDb : public seasontest::SeasonDb {
 protected:
  // Runs before each test, so changes made by one test don't reach the next through these tables.
  void SetUp() override {
    // The season fixture must be up first, because the career tables are loaded on top of it.
    SeasonDb::SetUp();
    Load(CareerSource());
    // The helpers below change rows with update, which does nothing where no row matches. Series 2
    // to 4 get their status rows here, with status 0, so that Status works on them.
    for (s32 s = 2; s <= 4; ++s) Run("insert into 'TSRS' set 'SRES' = :i32 and 'TTSD' = 0", s);
  }
  // The values are bound in the order of the markers in the statement, so the status comes before
  // the series, the reverse of the parameters.
  void Status(s32 series, s32 status) { Run("update 'TSRS' set 'TTSD' = :i32 where 'SRES' = :i32", status, series); }
  // Sets the contract and its prestige but not the status. A test that wants a contract in force
  // also calls Status with 1.
  void Contract(s32 series, s32 id, s32 prestige) {
    Run("update 'TNCC' set 'ITNC' = :i32 and 'SRPC' = :i32 where 'SRES' = :i32", id, prestige, series);
  }
  // The select must carry its own "into :i32" marker, which is bound to the local.
  s32 Int(const std::string& select) {
    // Starting at 0 means that a select which stores nothing also returns 0, so an expected 0
    // alone does not prove that the row exists.
    s32 v = 0;
    Run(select, &v);
    return v;
  }
};
}  // namespace careertest
