// Fuzzes the season modules over rows a damaged or edited save could hold:
// the input's bytes become rows of the date, the schedule, the full and
// shorter calendars, the season records and the race results; then the
// schedule builders, the look-ups, the statistics after a race and the
// play-off entry run over them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "dbbuild/dbbuild.h"
#include "fuzz_setup.h"
#include "game/flow/fggroups.h"
#include "game/modes/racemodes.h"
#include "game/modes/seasonmgr.h"
#include "game/time/gamerand.h"

namespace {

// The tables the season modules read, empty.
const char kSchema[] = R"(table TDES 1
col RAEY uint 16
col KEEW uint 8
col YYAD uint 8
table DHCS 64
col DIAR uint 16
col SCAR uint 16
col KEEW uint 8
col YYAD uint 8
col ETTA uint 8
table DTSS 64
col KEEW uint 8
col YYAD uint 8
col DIAR uint 16
col SCAR uint 16
table SMNS 32
col KEEW uint 8
col DIAR uint 16
col SCAR uint 16
col YTSS int 8
table ECAR 8
col DIAR uint 16
col DIRT int 32
col SRES int 8
col TPSI uint 8
col YTSA int 8
row 15 0 0 1 0
row 16 0 0 1 0
row 17 0 1 0 0
row 18 0 0 1 0
table FNIG 1
col DIAR uint 16
col DIRT int 32
col SRES int 8
col PYTR uint 8
row 15 0 0 0
table STES 1
col YTSS int 8
row 0
table TSRS 4
col SRES int 8
col TTSD int 8
row 0 2
row 1 0
table SSRD 48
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
table SRRD 48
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
table STNP 8
col CALP uint 8
col STNP int 32
row 0 100
row 1 90
row 2 80
table PMRC 16
col DIRC uint 16
col DIRD int 32
col DILP int 8
col TTSD int 8
col CRCC uint 8
col SAFC int 32
row 0 100 0 0 1 0
row 1 101 -1 0 1 0
row 2 102 -1 0 1 0
row 3 103 -1 0 1 0
table SRAC 16
col DIRC uint 16
col SRES int 8
col TACD uint 8
col PYTC uint 8
col POPD int 32
row 0 0 0 0 1
row 1 0 0 0 2
row 2 0 0 0 3
row 3 0 2 0 4
table LMSF 2
col SRES int 8
col CPSF int 32
table SQRD 16
col SRES int 8
col DIRD int 32
col TPAL int 32
table LPSD 16
col LOPN int 32
col DIRD int 32
col SRES int 8
table NIWC 8
col DIRD int 32
col RAEY int 32
col SRES int 8
table TTSR 4
col DIAR uint 16
col SRES int 8
table DTWA 8
col DIRD int 32
col PTWA int 8
col TSWA string 16
col KRWA int 8
table YKWA 8
col RAWA int 32
col DIRD int 32
table RAWA 2
col RAWA int 32
col AWER int 32
row 0 100
table LESR 2
col SRES int 8
col RMUN int 32
row 0 43
table RDHC 10
col KNRC int 32
col DIRD int 32
table LPGC 1
col FIDS int 8
col TIPS int 8
col MADS int 8
row 2 2 1
)";

// Built on the first call and kept for the process, so later inputs share one image. The result
// and error text of the build are dropped: an empty image is the only sign of failure the caller
// tests, and while it stays empty each call tries again.
const std::vector<u8>& Image() {
  static std::vector<u8> image;
  if (image.empty()) {
    std::string error;
    dbbuild::WithEngine([&] { return dbbuild::BuildImage(kSchema, &image, &error); });
  }
  return image;
}

// Given to the season modules as their group query, so both groups count as active for them at
// once.
u8 SeasonAndCareer(int group) { return group == FG_SEASON || group == FG_CAREER; }

// Reads the input a byte at a time; past its end, zeros.
struct Bytes {
  const uint8_t* p;
  size_t n, at = 0;
  // The position stops at the end, so a short input still makes the whole run: row counts read as
  // 0 and the calls get zeros.
  u32 Next() { return at < n ? p[at++] : 0; }
  u32 Next16() { return Next() | (Next() << 8); }
};

// Each row takes seven bytes: one each for a, c and f, two each for d and e. A statement with four
// \x85 marks has no place for f, yet its byte is consumed, so every row moves the input on by the
// same amount.
void Insert(const char* sql, Bytes& b, int count) {
  for (int i = 0; i < count; ++i) {
    const u32 a = b.Next(), c = b.Next(), d = b.Next16(), e = b.Next16(), f = b.Next();
    QDbCompilePerformOp(nullptr, sql, a, c, d, e, f);
  }
}

// The iteration callback carries no user pointer, so its list is reached through this global,
// which must be set before the call. Seen does not test it for null; the cap of 4096 bounds the
// memory one input can take.
std::vector<SeasonAppointmentT>* g_seen = nullptr;
void Seen(const SeasonAppointmentT* a) {
  if (g_seen->size() < 4096) g_seen->push_back(*a);
}
}  // namespace

// Each input starts the engine from the same image and shuts it all down at the end, so no rows
// carry over to the next one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<u8>& image = Image();
  if (image.empty()) return 0;
  FuzzGameDbUp(image, 0xB4000);
  SeasonModesSetGroupQuery(SeasonAndCareer);
  // A fixed seed, so the same input gives the same run.
  InitRand(1);
  Bytes b{data, size};
  // Rows: values wide enough to pass every range the modules expect.
  const u32 date[3] = {b.Next16(), b.Next(), b.Next()};
  QDbCompilePerformOp(nullptr, "insert into 'TDES' set 'RAEY' = \x85 and 'KEEW' = \x85 and 'YYAD' = \x85", date[0],
                      date[1], date[2]);
  // The count is worked out before Insert runs, so its byte comes ahead of the rows' bytes. At
  // most 39 rows go in, below the 64 the schema gives the table.
  Insert("insert into 'DHCS' set 'KEEW' = \x85 and 'YYAD' = \x85 and 'DIAR' = \x85 and 'SCAR' = \x85 and 'ETTA' = \x85",
         b, int(b.Next() % 40));
  Insert("insert into 'DTSS' set 'KEEW' = \x85 and 'YYAD' = \x85 and 'DIAR' = \x85 and 'SCAR' = \x85",
         b, int(b.Next() % 40));
  Insert("insert into 'SMNS' set 'KEEW' = \x85 and 'YTSS' = \x85 and 'DIAR' = \x85 and 'SCAR' = \x85",
         b, int(b.Next() % 20));
  // DIRD comes from a single byte here, so a row matches the drivers seeded in PMRC only when that
  // byte is 100 to 103.
  Insert("insert into 'SSRD' set 'DIRD' = \x85 and 'KNRC' = \x85 and 'TNPC' = \x85 and 'DIRF' = \x85 and 'SRES' = \x85",
         b, int(b.Next() % 30));
  Insert("insert into 'SRRD' set 'DIRD' = \x85 and 'SOPE' = \x85 and 'DLLN' = \x85 and 'DIAR' = \x85 and 'SRES' = \x85",
         b, int(b.Next() % 30));
  QDbCompilePerformOp(nullptr, "insert into 'LMSF' set 'SRES' = 0 and 'CPSF' = \x85", b.Next() % 3);

  // Series 0 and 1 have rows in ECAR; series 2 has none there, which covers the case of a series
  // without races.
  const s32 series = s32(b.Next() % 3);
  const u8 week = u8(b.Next());
  const u32 day = b.Next();
  SeasonScheduleC::AddSeries(series, week, day);
  // The same series, week and day again, now with a fourth argument of 0 to 3. The merge and the
  // removal of empty weeks then run over whatever both calls added, besides the inserted rows.
  SeasonScheduleC::AddSeries(series, week, day, s32(b.Next() % 4));
  SeasonScheduleC::MergeRaceSessionsByWeek();
  SeasonScheduleC::RemoveEmptyWeeks();
  SeasonAppointmentT out{};
  SeasonScheduleC::GetNextRaceToAttend(&out);
  SeasonScheduleC::GetNextAppointmentToAttend(&out);
  SeasonScheduleC::GetLastRaceAttendedInASeries(series, &out);
  // The year is fixed at 2004 while the one in TDES comes from the input, so the two may disagree.
  const SeasonDateC when(2004, week, day);
  SeasonScheduleC::GetLatestAppointmentInASeries(&out, series, &when, u8(b.Next() & 1));
  // The call is given no length, so it must not write more than these two entries.
  SeasonAppointmentT today[2];
  SeasonScheduleC::GetAppointments(week, day, today);
  std::vector<SeasonAppointmentT> seen;
  g_seen = &seen;
  SeasonScheduleC::IterateAppointments(2004, u8(b.Next()), b.Next(), u8(b.Next()), b.Next(), Seen);
  // Cleared because seen is a local and the pointer would outlive it.
  g_seen = nullptr;
  SeasonDateC slot(0, 0, 0);
  SeasonScheduleC::FindNextOpenSlot(series, b.Next() % 8, b.Next() % 8, &slot);
  SeasonScheduleC::GetPctComplete();
  SeasonScheduleC::GetPctCompleteForVL(series);
  SeasonDateC::AdvanceCurDateByOneDay();

  // Race ids 15 to 18 are those seeded in ECAR: a byte of 6 gives 15 + 2 = 17, a race of series 1.
  // The series was drawn separately, so race and series need not match.
  SeasonStatMgrUpdateAllDriverStats(u16(15 + b.Next() % 4), 2004, series);
  SeasonStatMgrCalculateAwards();
  SSMSeasonStats_t stats;
  SeasonStatMgrGetSeasonStats(s32(b.Next()), series, &stats);
  SeasonStatMgrGetNonFantasyAIDriverAtInverseRank(u8(b.Next()), series);
  SeasonStatMgrGetAIDriverFanSupport(s32(100 + b.Next() % 4), series);
  // The play-off entry after the last race before it.
  SeasonAppointmentT last{};
  last.raceId = 15;
  // 34 is 2 with the bit of value 32 added, so the input switches that one bit and the other stays
  // set.
  last.sessions = u16(b.Next() & 1 ? 34 : 2);
  last.week = u8(b.Next());
  last.day = b.Next();
  SeasonScheduleC::AddAppointment(&last);
  SeasonMgrStartAppt(&last);
  SeasonMgrFinishAppt();
  // The casts to s8 make the first three arguments run from -128 to 127 (0xFF becomes -1); the
  // last two stay 0 to 255.
  DravinMgrCalculateSkillPoints(s32(s8(b.Next())), s8(b.Next()), s8(b.Next()), u8(b.Next()), u8(b.Next()));

  SeasonModesSetGroupQuery(nullptr);
  DeInitRand();
  // Shut down in the reverse of the start-up order: the SQL layer, the engine, its extension, and
  // last the memory manager whose heap they use.
  QDbSQLShutdown();
  QDbShutdown();
  QDbExtShutdown();
  MemShutdown();
  return 0;
}
