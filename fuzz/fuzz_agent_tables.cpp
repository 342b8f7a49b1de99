// Fuzzes the agent and merchandise over rows a damaged or edited save could
// hold: the input's bytes become inbox rows of any type with any float
// parameters (NaN, infinite, huge), then every message's texts, answers and
// the checks run over them; then random prices and a race's sales.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "dbbuild/dbbuild.h"
#include "fuzz_setup.h"
#include "game/flow/fggroups.h"
#include "game/modes/agent.h"
#include "game/modes/merchandise.h"
#include "game/modes/seasonmgr.h"
#include "game/race/racemon_local.h"
#include "game/time/gamerand.h"

namespace {
constexpr u32 kVrdb = 0x76726462u;

const char kSchema[] = R"(table TDES 1
col RAEY uint 16
col KEEW uint 8
col YYAD uint 8
row 2004 0 0
table TSRS 5
col SRES int 8
col TTSD int 8
row 0 2
row 1 1
table GSMA 12
col DIMA uint 16
col KEEW uint 8
col YYAD uint 8
col YTMA uint 8
col TSMA uint 8
col ISMA uint 16
col TSRA int 8
col 1PMA float 32
col 2PMA float 32
col 3PMA float 32
col 4PMA float 32
col 5PMA float 32
table MPLH 4
col IPLH int 32
col DIXT int 32
col NWHS uint 8
col ISMA int 16
row 11 11 0 161
table TXTM 4
col DIXT int 32
col TXET string 2048
col XTMS string 256
row 11 "A tip." "Tip"
row 44 "Unread." "Unread"
table NSER 4
col LAVE int 32
col SIDE string 256
row 0 "Premier Cup"
table RVRD 4
col DIRD int 32
col MANF string 256
col MANL string 256
row 7 "Orrin" "Pellwick"
table SERD 8
col DIRD int 32
col DIRO int 32
col PSER uint 8
table RLPC 1
col RPLP int 32
col SAFC int 32
col RVVH int 32
row 0 0 0
table LMSF 5
col SRES int 8
col CPSF int 32
table ECAR 4
col DIAR uint 16
col SRES int 8
col TPSI uint 8
col TTAR uint 32
col MANR string 256
table RHCC 4
col DIHC int 32
col DIAR int 32
col RPPM int 32
col DRFO uint 8
col DNTA uint 8
col NBTR int 32
col TPTS int 32
table RDSC 4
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
table PMRC 4
col DIRC uint 16
col DIRD int 32
col DILP int 8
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
table RAEC 1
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
)";

const std::vector<u8>& Image() {
  static std::vector<u8> image;
  if (image.empty()) {
    std::string error;
    dbbuild::WithEngine([&] { return dbbuild::BuildImage(kSchema, &image, &error); });
  }
  return image;
}

u8 CareerOnly(int group) { return group == FG_CAREER; }

struct Bytes {
  const uint8_t* p;
  size_t n, at = 0;
  u32 Next() { return at < n ? p[at++] : 0; }
  s32 Wide() { return s32(Next() | (Next() << 8) | (Next() << 16) | (Next() << 24)); }
  s32 Small() { return s32(s8(Next())); }
  // Any float bits at all: NaN, infinite, huge and ordinary values.
  f64 Float() {
    const u32 bits = u32(Wide());
    f32 f;
    std::memcpy(&f, &bits, sizeof f);
    return f64(f);
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<u8>& image = Image();
  if (image.empty()) return 0;
  FuzzDbEngineUp(0xB4000);
  QDbCreate(kVrdb, 0xB4000);
  QDbExtLoadFromMemory(kVrdb, const_cast<u8*>(image.data()), u32(image.size()), QDB_LOADTYPE_REPLACE);
  QDbTblDefaultDbPush(kVrdb, nullptr, nullptr);
  QDbSQLInit(5, 1270, 400, 30, 150);
  SeasonModesSetGroupQuery(CareerOnly);
  InitRand(1);
  Bytes b{data, size};

  const int rows = int(b.Next() % 14);
  for (int i = 0; i < rows; ++i)
    QDbCompilePerformOp(nullptr,
                        "insert into 'GSMA' set 'DIMA' = \x85 and 'KEEW' = \x85 and 'YYAD' = \x85 and 'YTMA' = \x85 and "
                        "'TSMA' = \x85 and 'ISMA' = \x85 and 'TSRA' = \x82 and '1PMA' = \x86 and '2PMA' = \x86 and "
                        "'3PMA' = \x86 and '4PMA' = \x86 and '5PMA' = \x86",
                        b.Next() | (b.Next() << 8), b.Next(), b.Next(), b.Next() % 20, b.Next() % 9, b.Next(), b.Small(),
                        b.Float(), b.Float(), b.Float(), b.Float(), b.Float());
  QDbCompilePerformOp(nullptr, "insert into 'RHCC' set 'DIHC' = \x82 and 'DIAR' = \x82 and 'RPPM' = \x82", b.Small(),
                      b.Small(), b.Wide());
  QDbCompilePerformOp(nullptr, "insert into 'RDSC' set 'DHSC' = \x82 and 'DICC' = \x82 and 'SAFC' = \x82", b.Small(),
                      b.Small(), b.Wide());

  char out[64];
  for (s32 i = 0; i < AgentGetNumCurrentMessages(); ++i) {
    const s16 id = AgentGetMessageID(i);
    AgentGetDateString(id, out, sizeof out);
    AgentGetDisplayString(id, out, sizeof out);
    AgentGetSummaryString(id, out, sizeof out);
    const s32 answers = AgentGetResponses(id);
    for (s8 n = 0; n <= 6; ++n) AgentGetIntParameter(id, n);
    AgentSendResponse(id, b.Next() & 1 ? answers : s32(b.Next()));
  }
  AgentAddMessage(b.Small(), b.Small(), s16(b.Wide()), f32(b.Float()), f32(b.Float()), -1, -1, -1);
  AgentAddHelpMessage(b.Small());
  AgentCheckHelpMessages();
  AgentCheckStandingsMessages(u16(b.Next()));
  AgentCheckPitCrewMessages(u16(b.Next()));
  AgentCheckSponsorMessages(u16(b.Next()));

  // Merchandise over any rows and prices.
  for (int i = 0; i < 4; ++i) {
    QDbCompilePerformOp(nullptr,
                        "insert into 'HCRM' set 'SRES' = \x82 and 'PTRM' = \x82 and 'PNIM' = \x82 and 'PXAM' = \x82 and "
                        "'JDAP' = \x82 and 'STCP' = \x82",
                        b.Small() % 6, b.Small(), b.Wide(), b.Wide(), b.Wide(), b.Small());
    QDbCompilePerformOp(nullptr, "insert into 'SCRM' set 'SRES' = \x82 and 'PTRM' = \x82 and 'IRPC' = \x82",
                        b.Small() % 6, b.Small(), b.Wide());
  }
  QDbCompilePerformOp(nullptr, "insert into 'ECAR' set 'DIAR' = 3 and 'SRES' = \x82 and 'TTAR' = \x85", b.Small() % 6,
                      u32(b.Wide()));
  QDbCompilePerformOp(nullptr, "insert into 'SMEM' set 'SRES' = \x82 and 'SXAM' = \x82", b.Small() % 6, b.Wide());
  QDbCompilePerformOp(nullptr, "insert into 'LMSF' set 'SRES' = \x82 and 'CPSF' = \x82", b.Small() % 6, b.Wide());
  QDbCompilePerformOp(nullptr, "update 'RLPC' set 'SAFC' = \x82", b.Wide());
  _RMO_RaceHistDb.raceId = 3;
  MerchandiseManagerC::Process();
  MerchandiseManagerC::GetAdvice(out, sizeof out, b.Small(), b.Small());

  SeasonModesSetGroupQuery(nullptr);
  DeInitRand();
  QDbSQLShutdown();
  QDbShutdown();
  QDbExtShutdown();
  MemShutdown();
  return 0;
}
