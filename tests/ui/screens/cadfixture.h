// The created car and driver screens' database: one custom car (251, series
// 0) and a team car (30) in series 0, the created driver's records, five
// sponsor slots, schemes, fonts, stickers and states.
#pragma once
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
#include "game/flow/gsflowstages.h"
#include "support/db_engine.h"
#include "support/engine_state.h"
#include "ui/customcar/bakeable.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/createadriver.h"
#include "ui/screens/msgcreateacar.h"
#include "ui/screens/msghandlers.h"

namespace cadtest {

// The game tables as source text: a table line, its col lines, then rows with the values in column
// order. The rows hold the edge cases of the tests: car 251 carries sponsor 99, which has no row
// in NIPS; scheme 3 and sponsor 18 have AVAI 0; numbers 198, 199 and 0 are taken in series 0 while
// 2 is taken in series 1; one state has the id -1. Changing a row shifts the expected values in
// both screen tests.
inline constexpr char kSource[] = R"(table RACC 4
col DIRC uint 16
col OPSP int 32
col OPSS int 32
col OPSA int 32
col OPST int 32
col OPSD int 32
col MHCS int 8
col LDMC int 8
col DMNC string 40
col MUNC int 16
col YTSN int 8
col CITS int 8
col DISC int 8
col SRES int 8
col PYTC uint 8
col AVAI uint 8
row 251 9 -1 17 -1 99 1 2 "198" 198 14 3 0 0 3 1
table SRAC 256
col DIRC uint 16
col SRES int 8
col PYTC uint 8
col LESC uint 8
col MUNC int 16
row 251 0 3 1 198
row 30 0 0 2 199
row 31 0 0 3 0
row 32 1 0 4 2
table PMRC 8
col DIRC uint 16
col DIRD int 32
col DILP int 8
col NTSC uint 8
row 251 4321 -2 0
row 30 77 -2 1
table KSRC 4
col DIRC uint 16
col NXTC uint 8
col DRPI uint 8
col NGPI uint 8
col LBPI uint 8
col DRSI uint 8
col NGSI uint 8
col LBSI uint 8
row 30 0 1 2 3 4 5 6
row 30 1 200 10 20 30 40 250
table LAPC 16
col DIRC uint 16
col DIOC uint 8
col DERP uint 8
col NRGP uint 8
col ULBP uint 8
row 251 0 200 20 20
row 251 1 240 240 240
row 251 2 20 20 120
row 251 3 9 8 7
table SRCC 8
col DIKS int 32
col SRES int 8
col AVAI uint 8
col MHCS int 8
col TSCC uint 8
col MNCS string 256
row 1 0 1 0 0 "Classic Stripe"
row 2 0 1 1 1 "Twin Arrow"
row 3 0 0 2 2 "Sunburst"
row 4 0 1 3 3 "Checker Fade"
table TNOF 16
col DIOF int 8
col MNOF string 256
row 0 "Block"
row 1 "Slab"
row 14 "Ribbon"
table KTSE 4
col LAVE int 8
col SIDE string 256
row 0 "No Stickers"
row 1 "Track Stickers"
row 2 "Shop Stickers"
row 3 "All Stickers"
table RACE 9
col LAVE int 8
col SIDE string 256
row 0 "Corvane"
row 1 "Stallex"
row 2 "Brumont"
row 4 "Corvane S"
row 8 "Corvane R"
table NIPS 16
col DIPS int 32
col MANS string 256
row 9 "brindle foods"
row 10 "Quorrow Foods"
row 17 "Brindle Freight"
row 18 "Quorrow Freight"
row 25 "Ostrel Sodas"
table NOPS 16
col DIPS int 32
col AVAI uint 8
col PYTS int 8
row 10 1 0
row 9 1 0
row 17 1 2
row 18 0 2
row 25 1 4
table TDAC 1
col YTIC string 160
col DITS int 32
col MANF string 128
col MANL string 128
col ADAC int 32
col DIRD int 32
col MNMT string 256
col WDAC uint 8
col SDAC uint 8
col FDAC uint 8
col SFDC uint 8
col BDAC uint 8
row "Lowmarsh" 1 "Casey" "Novak" 24 4321 "Novak Racing" 5 7 6 2 3
table GDAC 5
col SRES int 8
col CDAC uint 8
col THDC uint 8
col DHDC uint 8
col DDAC uint 8
col GSDC uint 8
row 0 10 1 11 2 1
row 1 20 2 21 6 2
row 3 30 3 31 9 0
table RVRD 4
col DIRD int 32
col MANF string 128
col MANL string 128
row 4321 "Casey" "Novak"
row 77 "Orrin" "Vale"
table TSUC 4
col SLUC string 256
col NDRC int 32
row "Ysolde Paperkite" -2
table RLPC 1
col RPLP int 32
row 0
table MNTS 8
col MNTS string 128
col BATS string 32
col DITS int 32
row "Quarrant" "FV" 0
row "Junquel" "JQ" -1
row "Fenvale" "QR" 2
)";

// Gives a test a fresh database loaded from kSource, a flow manager with no group started by the
// fixture, and the two messages that Send passes to a handler.
class CadDb : public ::testing::Test {
 protected:
  // The database comes up and is filled before the rest, so that nothing reads a table that is not
  // there yet.
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0x400000));
    ASSERT_TRUE(TestDbLoadSource(kSource));
    AbsentResetAll();
    flowManager.Init();
    CreateADriverReset();
  }
  // Takes down the screen, the cars and the driver's record while the database still stands. The
  // database heap goes last, after the three layers that live on it.
  void TearDown() override {
    MsgCreateACarLeave();
    BakeableCarC::ShutdownCars();
    CreateADriverReset();
    in.Clear();
    out.Clear();
    flowManager.Shutdown();
    AbsentClearAnswers();
    TestFlowLeftoversDown();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
  }
  // Restarts the flow manager so that just the given pairs of group and stage run, started in list
  // order. A failed start ends this helper but not the test that called it.
  void Running(std::initializer_list<std::pair<int, int>> groups) {
    flowManager.Shutdown();
    flowManager.Init();
    for (auto [g, stage] : groups) ASSERT_TRUE(flowManager.GetGroup(g)->Start(stage)) << g;
  }
  // Sends one message with int fields; the handler's answer.
  u8 Send(u8 (*handler)(u16, const FenraMessage&, FenraMessage*), u16 message, std::vector<int> ints = {}) {
    in.Clear();
    out.Clear();
    for (int v : ints) in.AddInt(v);
    return handler(message, in, &out);
  }
  // The result keeps -12345 if the query writes nothing, so a miss cannot pass for a real 0 or -1.
  static s32 Int(const char* sql) {
    s32 v = -12345;
    QDbCompilePerformOp(nullptr, sql, &v);
    return v;
  }
  // The buffer is as large as the widest string column of kSource, 256, and starts zeroed: a query
  // that writes nothing gives an empty text.
  static std::string Text(const char* sql) {
    char t[256] = {};
    QDbCompilePerformOp(nullptr, sql, t);
    return t;
  }
  std::string OutText(u32 i) const { return out.GetText(i); }
  static void MsgCreateACarLeave() { MsgCreateACarRelease(); }
  // Send clears both before each message, so an answer must be read before the next Send. Tests
  // that build a message by hand clear in themselves.
  FenraMessage in, out;
};

}  // namespace cadtest
