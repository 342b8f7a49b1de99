// Fuzzes the career core over rows a damaged or edited save could hold: the
// input's bytes become contract, sponsor, economy and rating rows; then
// signing, payouts, upgrades, ratings, merchandise sales and the year's end
// run over them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "dbbuild/careertables.h"
#include "dbbuild/dbbuild.h"
#include "fuzz_setup.h"
#include "game/flow/fggroups.h"
#include "game/modes/career.h"
#include "game/modes/merchandise.h"
#include "game/modes/seasonmgr.h"
#include "game/race/racemon_local.h"
#include "game/time/gamerand.h"

namespace {

// Declares the career tables as text, builds them into one database image, and for each input
// fills that database with rows made from the input before driving the economy, team, driver,
// ratings, contract, sponsor and merchandise managers over it. Bytes supplies both the row values
// and the arguments of the later calls, so adding or moving a read changes what every following
// byte means. Image keeps the built tables for the whole process, while the database, random
// numbers and memory are shut down at the end of each input. Results are discarded: the calls only
// have to survive the rows.
std::string Schema() {
  return std::string() + R"(table TDES 1
col RAEY uint 16
col KEEW uint 8
col YYAD uint 8
row 2004 0 0
table FNIG 1
col DIAR uint 16
col SRES int 8
col LPMN uint 8
col LLPN uint 8
row 0 3 1 1
table TSRS 5
col SRES int 8
col TTSD int 8
table LESR 5
col SRES int 8
col RMUN int 32
table RAEC 1
col CNLB int 32
col RETL int 32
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
table SCMT 1
col KSCP int 8
col PSCP int 8
)" +
         dbbuild::CareerTableSchema("PCCC", 16) +
         dbbuild::CareerTableSchema("PSCC", 8) +
         dbbuild::CareerTableSchema("SLCC", 8) +
         R"(table SCAC 5
col SRES int 8
col ESCC int 32
col ASCC int 32
col SSCC int 32
)" +
         dbbuild::CareerTableSchema("LSCC", 8) +
         dbbuild::CareerTableSchema("TTAC", 8) +
         R"(table DHAC 8
col DIRD int 32
col SRES int 8
col DIAR int 32
col SOPE int 32
col NRAE int 32
table SRAC 8
col DIRC uint 16
col SRES int 8
col POPD int 32
col IDRO int 32
col DIOP uint 16
col DISD int 16
col LDMC int 8
col DMNC string 8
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
table GRGC 5
col SRES int 8
col ICRO int 32
col DIRC int 32
table RLPC 1
col RPLP int 32
col SAFC int 32
col RVVH int 32
)" +
         dbbuild::CareerTableSchema("ULSP", 5) +
         R"(table LMSF 5
col SRES int 8
col CPSF int 32
)" +
         dbbuild::CareerTableSchema("ULRP", 8) +
         dbbuild::CareerTableSchema("LRSF", 8) +
         dbbuild::CareerTableSchema("ULQP", 8) +
         dbbuild::CareerTableSchema("ULLP", 4) +
         dbbuild::CareerTableSchema("STNC", 12) +
         R"(table OTNC 12
col ITNC int 32
col SERP int 8
table TNCC 5
col SRES int 8
col ITNC int 32
col SRPC int 8
table HTNC 12
col RAEY int 32
col SRES int 8
col ITNC int 32
col SERP int 8
col NRAE int 32
col CARN int 32
col NIWN int 32
col FTMN int 32
col TTMN int 32
)" +
         dbbuild::CareerTableSchema("NIPS", 4) +
         R"(row 1 190 "Brindle Foods" 0
)" +
         dbbuild::CareerTableSchema("PMPS", 12) +
         dbbuild::CareerTableSchema("RGPS", 4) +
         dbbuild::CareerTableSchema("CSPS", 4) +
         dbbuild::CareerTableSchema("LCSS", 4) +
         R"(table RACC 4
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
         dbbuild::CareerTableSchema("DMRS", 5) +
         R"(
)" +
         R"(table ECAR 4
col DIAR uint 16
col SRES int 8
col TPSI uint 8
col TTAR uint 32
table HCRM 8
col SRES int 8
col PTRM int 8
col PNIM int 32
col PXAM int 32
col CNIP int 32
col JDAP int 32
col STCP int 8
table SCRM 8
col SRES int 8
col PTRM int 8
col IRPC int 32
col UQSP int 32
col MASP int 32
col POSM int 32
table SMEM 5
col SRES int 8
col SXAM int 32
table GMSM 4
col FOSM int 8
col 1ASM string 256
col 2ASM string 256
col 3ASM string 256
row 0 "Your price" "is" "about right."
table SHMC 8
col ITNC int 32
col RAEY int 32
col PTRM int 8
col NAUQ int 32
col TFRP int 32
)";
}

const std::vector<u8>& Image() {
  static std::vector<u8> image;
  // An empty vector stands for "not built yet", so the schema is compiled on the first call and
  // later inputs reuse the same bytes.
  if (image.empty()) {
    std::string error;
    // A schema that does not build would fuzz nothing: stop loudly.
    if (!dbbuild::WithEngine([&] { return dbbuild::BuildImage(Schema(), &image, &error); })) {
      std::fprintf(stderr, "%s: the tables do not build: %s\n", "fuzz_career_tables", error.c_str());
      std::abort();
    }
  }
  return image;
}

// Answers the group query with 1 for FG_CAREER and 0 for any other group, so the season modules
// see a career in progress. It is installed before the first manager call and removed during
// teardown.
u8 CareerOnly(int group) { return group == FG_CAREER; }

// Reads the input a byte at a time; past its end, zeros. Values are signed
// and wide, so ranges the modules expect are crossed both ways.
struct Bytes {
  const uint8_t* p;
  size_t n, at = 0;
  // The position stops at n, so reading on after the end is harmless and needs no check by the
  // caller.
  u32 Next() { return at < n ? p[at++] : 0; }
  // Uses four bytes while the input lasts. With one byte left, the other three parts of the value
  // are zero.
  s32 Wide() { return s32(Next() | (Next() << 8) | (Next() << 16) | (Next() << 24)); }
  // One byte read as signed, from -128 to 127: 0xFF gives -1.
  s32 Small() { return s32(s8(Next())); }
};

// Each statement takes five values: a small one, two wide ones, two small ones.
void Insert(const char* sql, Bytes& b, int count) {
  for (int i = 0; i < count; ++i) {
    // A row uses 11 bytes of input: 1, 4, 4, 1 and 1. Reading into named values fixes the order of
    // the reads, which function arguments would not.
    const s32 a = b.Small(), c = b.Wide(), d = b.Wide(), e = b.Small(), f = b.Small();
    // Five values are passed whatever the statement, so each one given to Insert needs exactly
    // five \x82 markers. Statements with fewer columns to fill name a column more than once.
    QDbCompilePerformOp(nullptr, sql, a, c, d, e, f);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<u8>& image = Image();
  if (image.empty()) return 0;
  FuzzGameDbUp(image, 0xB4000);
  SeasonModesSetGroupQuery(CareerOnly);
  // A fixed seed keeps a run repeatable, so an input that fails can be replayed.
  InitRand(1);
  Bytes b{data, size};
  // The space after each \x82 matters: a hex escape takes in every hex digit that follows it, and
  // the "a" of "and" is one. The row counts from here on stay within the number on each table's
  // line in Schema, which needs checking when either changes.
  Insert("insert into 'TSRS' set 'SRES' = \x82 and 'TTSD' = \x82 and 'TTSD' = \x82 and 'TTSD' = \x82 and 'TTSD' = \x82",
         b, 5);
  Insert("insert into 'LESR' set 'SRES' = \x82 and 'RMUN' = \x82 and 'RMUN' = \x82 and 'SRES' = \x82 and 'SRES' = \x82",
         b, 3);
  Insert("insert into 'RAEC' set 'CNLB' = \x82 and 'RETL' = \x82 and 'RETL' = \x82 and 'CNLB' = \x82 and 'CNLB' = \x82",
         b, 1);
  // The count byte is read before the rows it governs: 23 gives 3 rows, and an exhausted input
  // gives none. Markers two and three receive the wide values, so the column order decides which
  // columns see the full 32-bit range.
  Insert("insert into 'STNC' set 'SRES' = \x82 and 'ITNC' = \x82 and 'RLAS' = \x82 and 'SRPC' = \x82 and 'PTRS' = \x82",
         b, int(b.Next() % 10));
  Insert("insert into 'OTNC' set 'SERP' = \x82 and 'ITNC' = \x82 and 'ITNC' = \x82 and 'SERP' = \x82 and 'SERP' = \x82",
         b, int(b.Next() % 8));
  Insert("insert into 'TNCC' set 'SRES' = \x82 and 'ITNC' = \x82 and 'ITNC' = \x82 and 'SRPC' = \x82 and 'SRPC' = \x82",
         b, 3);
  Insert("insert into 'PMPS' set 'SRES' = \x82 and 'DIMS' = \x82 and 'DIGS' = \x82 and 'PPSC' = \x82 and 'AVAI' = \x82",
         b, int(b.Next() % 10));
  Insert("insert into 'RCPS' set 'SRES' = \x82 and 'DIPS' = \x82 and 'SERP' = \x82 and 'SRES' = \x82 and 'SRES' = \x82",
         b, 3);
  Insert("insert into 'FOPS' set 'SRES' = \x82 and 'DIMS' = \x82 and 'DIMS' = \x82 and 'PPSC' = \x82 and 'PPSC' = \x82",
         b, int(b.Next() % 6));
  Insert("insert into 'EKST' set 'VLPS' = \x82 and 'NRAE' = \x82 and 'NRAE' = \x82 and 'VLPS' = \x82 and 'VLPS' = \x82",
         b, 3);
  Insert("insert into 'RLPC' set 'RVVH' = \x82 and 'RPLP' = \x82 and 'SAFC' = \x82 and 'RVVH' = \x82 and 'RVVH' = \x82",
         b, 1);
  Insert("insert into 'ULRP' set 'SOPE' = \x82 and 'OPRP' = \x82 and 'OPRP' = \x82 and 'SOPE' = \x82 and 'SOPE' = \x82",
         b, 3);
  Insert("insert into 'LRSF' set 'SOPE' = \x82 and 'OPSF' = \x82 and 'OPSF' = \x82 and 'SOPE' = \x82 and 'SOPE' = \x82",
         b, 3);
  Insert("insert into 'LMSF' set 'SRES' = \x82 and 'CPSF' = \x82 and 'CPSF' = \x82 and 'SRES' = \x82 and 'SRES' = \x82",
         b, 2);
  Insert("insert into 'LSCC' set 'SRES' = \x82 and 'IPSC' = \x82 and 'IPSC' = \x82 and 'LTSC' = \x82 and 'LVLP' = \x82",
         b, 3);
  Insert("insert into 'PCCC' set 'SRES' = \x82 and 'PSCC' = \x82 and 'PSCC' = \x82 and 'LSCC' = \x82 and 'LSCC' = \x82",
         b, 3);
  Insert("insert into 'SCAC' set 'SRES' = \x82 and 'ESCC' = \x82 and 'ASCC' = \x82 and 'SSCC' = \x82 and 'SSCC' = \x82",
         b, 2);
  Insert("insert into 'DHAC' set 'SRES' = \x82 and 'DIRD' = \x82 and 'NRAE' = \x82 and 'SOPE' = \x82 and 'SOPE' = \x82",
         b, int(b.Next() % 8));
  Insert("insert into 'HTNC' set 'SRES' = \x82 and 'ITNC' = \x82 and 'NRAE' = \x82 and 'SERP' = \x82 and 'CARN' = \x82",
         b, int(b.Next() % 4));
  // The last two values are signed bytes, but the schema declares DIAR as uint 16 and TPSI as uint
  // 8, so negative numbers are offered to unsigned columns.
  Insert("insert into 'ECAR' set 'SRES' = \x82 and 'TTAR' = \x82 and 'TTAR' = \x82 and 'DIAR' = \x82 and 'TPSI' = \x82",
         b, 2);
  Insert("insert into 'HCRM' set 'SRES' = \x82 and 'PNIM' = \x82 and 'PXAM' = \x82 and 'PTRM' = \x82 and 'STCP' = \x82",
         b, int(b.Next() % 8));
  Insert("insert into 'SCRM' set 'SRES' = \x82 and 'IRPC' = \x82 and 'MASP' = \x82 and 'PTRM' = \x82 and 'SRES' = \x82",
         b, int(b.Next() % 8));
  Insert("insert into 'SMEM' set 'SRES' = \x82 and 'SXAM' = \x82 and 'SXAM' = \x82 and 'SRES' = \x82 and 'SRES' = \x82",
         b, 2);
  // Only FOSM is set. The three string columns are given nothing, unlike in the row that the
  // schema supplies with text.
  Insert("insert into 'GMSM' set 'FOSM' = \x82 and 'FOSM' = \x82 and 'FOSM' = \x82 and 'FOSM' = \x82 and 'FOSM' = \x82",
         b, 2);
  // The \x86 marker is paired with a double, where \x82 is paired with an s32, so marker and
  // argument type must change together. Scaling by 1e-3 gives fractions: 1500 becomes 1.5, and the
  // range is about -2.1 million to 2.1 million.
  QDbCompilePerformOp(nullptr, "insert into 'ULSP' set 'SRES' = \x82 and 'DOMP' = \x86", b.Small(),
                      double(b.Wide()) * 1e-3);
  QDbCompilePerformOp(nullptr, "insert into 'DMRS' set 'SRES' = \x82 and 'RFDM' = \x86", b.Small(),
                      double(b.Wide()) * 1e-3);

  // The remainder keeps the sign of its left operand, so series runs from -5 to 5: a byte of -7
  // gives -1. Negative series therefore reach every manager that takes it.
  const s32 series = b.Small() % 6, other = b.Small(), amount = b.Wide();
  // One input bit picks between two constants for the second argument. The later deposit passes
  // u32(-1), so a value equal to neither is tried as well.
  EconomyManagerC::Deposit(amount, b.Next() & 1 ? 0x57525245u : 0x5245524Du, series);
  EconomyManagerC::Withdraw(b.Wide());
  EconomyManagerC::SetLifetimeEarnings(b.Wide());
  EconomyManagerC::Deposit(b.Wide(), u32(-1), series);
  CareerTeamMgrBuyStarUpgrade(b.Small());
  CareerTeamMgrGetChiefSalary();
  CareerTeamMgrPaySalaries();
  CareerTeamMgrSetPittingStats();
  CareerGarageMgrBuyStarUpgrade(series, b.Small());
  CareerGarageMgrGetUpgradeValue(f32(b.Wide()) * 1e-3f, b.Small());
  s32 list[6];
  // The count passed has to match the size of list, six entries.
  HiredDriverManagerC::GetBackupDriverList(list, 6);
  HiredDriverManagerC::HireBackupDriver(series, other);
  HiredDriverManagerC::PayHiredBackupDriver(other);
  HiredDriverManagerC::GetBackupDriverSalary(series, other);

  CareerPlayerRatingsUpdateAfterRace(u8(b.Next() & 1), u8(b.Next()), series);
  CareerPlayerRatingsUpdateAfterQualifying(u8(b.Next()), series);
  CareerPlayerRatingsLoseFansForDenyingAutograph(b.Wide());
  CareerPlayerRatingsUpdateAfterMinigame(b.Wide());
  CareerPlayerLevelGetHvsVPercentToNextLevel();
  CareerPlayerRatingsGetPrestigeLevel();

  const s32 contract = b.Small();
  // Signing comes before the results, the expected finish and the year's end, so those run on
  // whatever contract state it leaves behind.
  ContractManagerC::SignContract(series, contract);
  ContractManagerC::StoreRaceResults(series, u16(b.Next()), u8(b.Next()));
  ContractManagerC::GetExpectedFinish(series);
  // Eight bytes is short on purpose for the tests' sake: "Brindle Foods" from the schema needs 14
  // with its terminator, so text of that length has to be cut. Each call that fills name is passed
  // its size.
  char name[8];
  ContractManagerC::GetCarName(contract, name, sizeof name);
  ContractManagerC::GetCarNumber(contract, name, sizeof name);
  // 2004 is the RAEY value of the schema's single TDES row.
  ContractManagerC::ContractHistoryGetSeriesString(2004, 0, name, sizeof name);
  ContractManagerC::ProcessEndOfYear(series, s8(b.Next()));
  ContractManagerC::EvaluatePlayer(series, 1);

  const s32 map = b.Small();
  // The bonus and name are asked for before SignSponsor, so map is also tried while it is still
  // unsigned by this run. It can be negative, like the other one-byte arguments.
  SponsorManagerC::GetSigningBonus(map, series);
  SponsorManagerC::GetSponsorName(map, name, sizeof name);
  SponsorManagerC::SignSponsor(series, map);
  SponsorManagerC::SponsorHistoryAddEarnings(series, b.Wide());
  // The sponsor's year end follows the added earnings, so it works on history that this input has
  // already altered.
  SponsorManagerC::ProcessEndOfYear(series);
  SponsorManagerC::LockSponsor(map);
  CareerMgrGetPlayerRating();

  // Merchandise over any prices and rows: the race's sales, then the advice.
  _RMO_RaceHistDb.raceId = u16(b.Next());
  // The price is set before Process so that the sales run with it in place, and the advice is
  // asked for after both.
  MerchandiseManagerC::SetCurrentPrice(b.Small(), series, b.Wide());
  MerchandiseManagerC::Process();
  // The three strings in the schema's GMSM row come to 24 characters, more than this buffer holds,
  // so joined text would have to stop at the size passed.
  char advice[16];
  MerchandiseManagerC::GetAdvice(advice, sizeof advice, b.Small(), series);
  // Results are stored a second time, now that the year's end and the merchandise sales have run
  // over the same rows.
  ContractManagerC::StoreRaceResults(series, u16(b.Next()), u8(b.Next()));

  // Teardown is complete for each input because FuzzGameDbUp runs again for the next one. Memory
  // goes last, after the random numbers and the database layers are down.
  SeasonModesSetGroupQuery(nullptr);
  DeInitRand();
  QDbSQLShutdown();
  QDbShutdown();
  QDbExtShutdown();
  MemShutdown();
  return 0;
}
