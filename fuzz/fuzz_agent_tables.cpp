// Fuzzes the agent and merchandise over rows a damaged or edited save could
// hold: the input's bytes become inbox rows of any type with any float
// parameters (NaN, infinite, huge), then every message's texts, answers and
// the checks run over them; then random prices and a race's sales.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "dbbuild/careertables.h"
#include "dbbuild/dbbuild.h"
#include "fuzz_setup.h"
#include "game/flow/fggroups.h"
#include "game/modes/agent.h"
#include "game/modes/merchandise.h"
#include "game/modes/seasonmgr.h"
#include "game/race/racemon_local.h"
#include "game/time/gamerand.h"

namespace {

// The tables the agent and merchandise read, declared as the game database
// declares them, with the few rows they need.
std::string Schema() {
  // Rows are text appended straight after their table's schema, so a "row" line belongs to the
  // table before it and needs its newline before the next table starts. Tables with no row text
  // start empty.
  auto table = [](const char* id, int capacity) { return dbbuild::CareerTableSchema(id, capacity); };
  return table("TDES", 1) + "row 2004 0 0\n" +
         table("TSRS", 5) + "row 0 2\nrow 1 1\n" +
         table("GSMA", 12) +
         table("MPLH", 4) + "row 11 11 0 161\n" +
         table("TXTM", 4) + "row 11 \"A tip.\" \"Tip\"\nrow 44 \"Unread.\" \"Unread\"\n" +
         table("NSER", 4) + "row 0 \"Premier Cup\"\n" +
         table("RVRD", 4) + "row 7 \"Orrin\" \"Pellwick\" 4 6 1971 \"Tollmarsh\" \"QR\"\n" +
         table("SERD", 8) +
         table("RLPC", 1) + "row 0 0 0\n" +
         table("LMSF", 5) +
         table("ECAR", 4) +
         table("RHCC", 4) +
         table("RDSC", 4) +
         table("PMRC", 4) +
         table("HCRM", 8) +
         table("SCRM", 8) +
         table("SMEM", 5) +
         table("GMSM", 4) +
         table("RAEC", 1) + "row 0 0\n" +
         table("PERE", 1) + "row 0 0 0 0 0 0 0 0\n";
}

// Built on the first call and kept in the static vector, so later inputs skip the schema compile.
const std::vector<u8>& Image() {
  static std::vector<u8> image;
  if (image.empty()) {
    std::string error;
    // A schema that does not build would fuzz nothing: stop loudly.
    if (!dbbuild::WithEngine([&] { return dbbuild::BuildImage(Schema(), &image, &error); })) {
      std::fprintf(stderr, "%s: the tables do not build: %s\n", "fuzz_agent_tables", error.c_str());
      std::abort();
    }
  }
  return image;
}

// Answers yes for FG_CAREER alone; it stays installed as the season code's group query until the
// end of the run.
u8 CareerOnly(int group) { return group == FG_CAREER; }

// Reads the input front to back. Past the end it yields zeros, so a short input still runs the
// whole sequence.
struct Bytes {
  const uint8_t* p;
  size_t n, at = 0;
  u32 Next() { return at < n ? p[at++] : 0; }
  s32 Wide() { return s32(Next() | (Next() << 8) | (Next() << 16) | (Next() << 24)); }
  // Sign-extends one byte: 0xFF gives -1 and 0x80 gives -128.
  s32 Small() { return s32(s8(Next())); }
  // Any float bits at all: NaN, infinite, huge and ordinary values.
  f64 Float() {
    // The bits are copied, not converted: 0x7FC00000 becomes a NaN, where a numeric cast would
    // give the ordinary number 2143289344.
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
  FuzzGameDbUp(image, 0xB4000);
  SeasonModesSetGroupQuery(CareerOnly);
  // A fixed seed, so the same input replays the same random draws.
  InitRand(1);
  Bytes b{data, size};

  // Gives 0 to 13 rows against the 12 declared for GSMA, so a first byte of 27 (27 % 14 = 13) also
  // tries an insert past the capacity.
  const int rows = int(b.Next() % 14);
  // Arguments fill the markers in text order and must keep their types: unsigned for \x85, signed
  // for \x82, f64 for \x86. Nothing keeps DIMA values distinct, so rows may share one.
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
  // The count is asked again on each pass, because a response sent below may change the inbox.
  for (s32 i = 0; i < AgentGetNumCurrentMessages(); ++i) {
    const s16 id = AgentGetMessageID(i);
    AgentGetDateString(id, out, sizeof out);
    AgentGetDisplayString(id, out, sizeof out);
    AgentGetSummaryString(id, out, sizeof out);
    const s32 answers = AgentGetResponses(id);
    // Seven indices over five parameter fields, so at least two have no field behind them.
    for (s8 n = 0; n <= 6; ++n) AgentGetIntParameter(id, n);
    // An odd byte sends back the value AgentGetResponses gave; an even one sends a further raw
    // byte, 0 to 255.
    AgentSendResponse(id, b.Next() & 1 ? answers : s32(b.Next()));
  }
  // Added after the walk above, so these messages do not pass through its text and answer calls.
  AgentAddMessage(b.Small(), b.Small(), s16(b.Wide()), f32(b.Float()), f32(b.Float()), -1, -1, -1);
  AgentAddHelpMessage(b.Small());
  AgentCheckHelpMessages();
  AgentCheckStandingsMessages(u16(b.Next()));
  AgentCheckPitCrewMessages(u16(b.Next()));
  AgentCheckSponsorMessages(u16(b.Next()));

  // Merchandise over any rows and prices.
  for (int i = 0; i < 4; ++i) {
    // The remainder keeps its sign, so SRES runs from -5 to 5 (-128 % 6 is -2). PNIM and PXAM are
    // drawn separately and may be in either order.
    QDbCompilePerformOp(nullptr,
                        "insert into 'HCRM' set 'SRES' = \x82 and 'PTRM' = \x82 and 'PNIM' = \x82 and 'PXAM' = \x82 and "
                        "'JDAP' = \x82 and 'STCP' = \x82",
                        b.Small() % 6, b.Small(), b.Wide(), b.Wide(), b.Wide(), b.Small());
    QDbCompilePerformOp(nullptr, "insert into 'SCRM' set 'SRES' = \x82 and 'PTRM' = \x82 and 'IRPC' = \x82",
                        b.Small() % 6, b.Small(), b.Wide());
  }
  // DIAR is fixed at 3 to match the raceId set below.
  QDbCompilePerformOp(nullptr, "insert into 'ECAR' set 'DIAR' = 3 and 'SRES' = \x82 and 'TTAR' = \x85", b.Small() % 6,
                      u32(b.Wide()));
  QDbCompilePerformOp(nullptr, "insert into 'SMEM' set 'SRES' = \x82 and 'SXAM' = \x82", b.Small() % 6, b.Wide());
  QDbCompilePerformOp(nullptr, "insert into 'LMSF' set 'SRES' = \x82 and 'CPSF' = \x82", b.Small() % 6, b.Wide());
  // An update, since RLPC holds one row and the schema already filled it.
  QDbCompilePerformOp(nullptr, "update 'RLPC' set 'SAFC' = \x82", b.Wide());
  _RMO_RaceHistDb.raceId = 3;
  MerchandiseManagerC::Process();
  MerchandiseManagerC::GetAdvice(out, sizeof out, b.Small(), b.Small());

  // Everything is taken down for each input, so rows cannot carry over to the next. The heap goes
  // last, after the database layers that may still release memory.
  SeasonModesSetGroupQuery(nullptr);
  DeInitRand();
  QDbSQLShutdown();
  QDbShutdown();
  QDbExtShutdown();
  MemShutdown();
  return 0;
}
