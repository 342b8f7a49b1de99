// Fuzzes the lightning challenges over rows an edited mode database could
// hold: the input's bytes become a challenge row, its cars and its events;
// then the definition build, the look-ups, the event scans of every car and
// the task judgements run on a stub field whose cars move with the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "dbbuild/dbbuild.h"
#include "fuzz_setup.h"
#include "game/ai/aimaneuver.h"
#include "game/modes/lightning.h"
#include "game/modes/lightning_local.h"
#include "game/modes/racemodes.h"
#include "game/modes/scenario.h"

namespace {

// The inserts below name these tables and columns literally, so a column renamed or dropped here
// must change there as well.
const char kSchema[] = R"(table LAHC 4
col DILC int 32
col MNHC string 288
col LVLS int 8
col NICP int 8
col DIAR uint 16
col UNLS int 16
col PALN int 16
col TPSC int 8
col RCSI uint 8
col SRCN int 8
col TLSC int 8
col LBHC int 8
col 1STC int 8
col 1VTC float 32
col 2STC int 8
col 2VTC float 32
col 3STC int 8
col 3VTC float 32
col 4STC int 8
col 4VTC float 32
col 5STC int 8
col 5VTC float 32
table CAHC 64
col DILC int 32
col DNIC int 8
col DIRC uint 16
col NXTC int 8
col FLWT uint 8
col FRWT uint 8
col RLWT uint 8
col RRWT uint 8
col FLDT uint 8
col FRDT uint 8
col RLDT uint 8
col RRDT uint 8
col MDNE uint 8
col MDDR uint 8
col LEUF uint 8
col NLIA int 8
col ILIA int 8
col PPAL float 32
col DPAL int 8
col DHPM float 32
col FOOI float 32
table VEHC 64
col DILC int 32
col DNIC int 8
col PPAL float 32
col ECPL float 32
col PTEC int 32
col VTEC float 32
col 2VEC float 32
)";

// Built on first use and kept for later inputs. The build's result and error text are not looked
// at; the caller takes an empty image as failure.
const std::vector<u8>& Image() {
  static std::vector<u8> image;
  if (image.empty()) {
    std::string error;
    dbbuild::WithEngine([&] { return dbbuild::BuildImage(kSchema, &image, &error); });
  }
  return image;
}

// Past the end of the input Next gives 0, so short inputs fill the remaining rows and car facts
// with zeros. Laps gives eighths, from 0 to 31.875.
struct Bytes {
  const uint8_t* p;
  size_t n, at = 0;
  u32 Next() { return at < n ? p[at++] : 0; }
  s32 Signed() { return s32(s8(Next())); }
  f32 Laps() { return f32(Next()) * 0.125f; }
};

// The stub field: 44 cars whose facts come from the input.
struct StubCar {
  s16 lap;
  f32 fraction, distance, speed;
  s32 position, finish, state, lapsDown;
  u8 damaged, offRoad;
};
StubCar g_cars[44];
f32 g_now = 0.0f;
s32 g_draft = -1;
// Car numbers outside 0..43 read car 0, so the callbacks stay inside g_cars whatever index the
// game code passes: both -1 and 44 give car 0.
s32 Bound(s32 c) { return c < 0 || c >= 44 ? 0 : c; }
// The entries are positional and must follow the member order of FieldT. The lambdas capture
// nothing and read the globals, so each Move is seen at the next call.
const lightning::FieldT kStub = {
    [](s32 c) { return g_cars[Bound(c)].lap; },      [](s32 c) { return g_cars[Bound(c)].fraction; },
    [](s32 c) { return g_cars[Bound(c)].distance; }, [](s32 c) { return g_cars[Bound(c)].position; },
    [](s32 c) { return g_cars[Bound(c)].finish; },   [](s32 c) { return g_cars[Bound(c)].damaged; },
    [](s32 c) { return g_cars[Bound(c)].offRoad; },  [](s32 c) { return g_cars[Bound(c)].speed; },
    [](s32 c) { return g_cars[Bound(c)].state; },    [](s32 c) { return g_cars[Bound(c)].lapsDown; },
    [] { return g_draft; },                          [](s32) { return u8(0); },
    [] { return g_now; },
};

// Uses ten bytes per car and two more, 442 in all for a round. The fraction stays below 1 (255 /
// 256 at most), and finish runs from -1 to 43.
void Move(Bytes& b) {
  for (StubCar& c : g_cars) {
    c.lap = s16(b.Next() % 8);
    c.fraction = f32(b.Next()) / 256.0f;
    c.distance = f32(b.Next()) * 0.25f;
    c.speed = f32(b.Next());
    c.position = s32(b.Next() % 44);
    c.finish = s32(b.Next() % 45) - 1;
    c.state = s32(b.Next() % 16);
    c.lapsDown = s32(b.Next() % 4);
    c.damaged = u8(b.Next() & 1);
    c.offRoad = u8(b.Next() & 1);
  }
  // The step is never negative, so the clock does not run backwards between rounds.
  g_now += f32(b.Next());
  g_draft = b.Signed();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<u8>& image = Image();
  if (image.empty()) return 0;
  // The database is brought up anew for each input because the inserts below change it; the
  // shutdowns at the end undo this.
  FuzzGameDbUp(image, 0x60000);
  lightning::SetField(&kStub);
  Bytes b{data, size};
  // Car and event rows draw their DILC from the same 0..2, so about a third of random rows belong
  // to the chosen challenge and the others have to be filtered out.
  const s32 id = s32(b.Next() % 3);
  // Each 0x82 byte stands for an s32 argument and each 0x86 for an f32, so arguments must match
  // the places in number, order and type. The first two task kinds are drawn from -1..15, the
  // third from the full signed byte.
  QDbCompilePerformOp(nullptr,
                      "insert into 'LAHC' set 'DILC' = \x82 and 'NICP' = \x82 and 'UNLS' = \x82 and 'PALN' = \x82 "
                      "and 'RCSI' = \x82 and 'SRCN' = \x82 and '1STC' = \x82 and '1VTC' = \x86 and '2STC' = \x82 and "
                      "'2VTC' = \x86 and '3STC' = \x82 and '3VTC' = \x86",
                      id, b.Signed(), b.Signed(), b.Signed(), s32(b.Next() & 1), b.Signed(), s32(b.Next() % 17) - 1,
                      f32(b.Signed()), s32(b.Next() % 17) - 1, f32(b.Signed()), b.Signed(), f32(b.Signed()));
  // Up to 59 rows, more than the 44 cars of the stub field.
  const int cars = int(b.Next() % 60);
  for (int i = 0; i < cars; ++i)
    QDbCompilePerformOp(nullptr,
                        "insert into 'CAHC' set 'DILC' = \x82 and 'DNIC' = \x82 and 'DIRC' = \x82 and 'FLWT' = \x82 "
                        "and 'MDNE' = \x82 and 'LEUF' = \x82 and 'DPAL' = \x82 and 'PPAL' = \x86",
                        s32(b.Next() % 3), b.Signed(), s32(b.Next()), s32(b.Next()), s32(b.Next()), s32(b.Next()),
                        b.Signed(), f32(b.Next()));
  const int events = int(b.Next() % 60);
  // PTEC gets exactly one bit, from 1 to 1024, while DNIC may be negative or match no car row.
  for (int i = 0; i < events; ++i)
    QDbCompilePerformOp(nullptr,
                        "insert into 'VEHC' set 'DILC' = \x82 and 'DNIC' = \x82 and 'PPAL' = \x86 and 'ECPL' = \x86 "
                        "and 'PTEC' = \x82 and 'VTEC' = \x86 and '2VEC' = \x86",
                        s32(b.Next() % 3), b.Signed(), b.Laps(), b.Laps(), s32(1u << (b.Next() % 11)),
                        f32(b.Signed()), f32(b.Signed()));

  // Has to follow the inserts, since the definition is built from those rows.
  ScenarioDefSetupStruct(id);
  // Link the field: scenario car k races as car k.
  for (s32 k = 0; k < ScenarioDefGetNumCars(); ++k)
    if (lightning::ScenarioDefCar_t* c = ScenarioDefGetCarAtIndex(k)) c->carIndex = k;
  s32 carId = 0;
  u8 player = 0;
  // The look-ups take arbitrary ids and their results are ignored; what counts is that an unknown
  // car is handled.
  ScenarioDefGetCarInfo(s8(b.Next()), &carId, &player);
  ScenarioDefGetCarWithScenarioID(b.Signed());
  ScenarioDefGetPartnerCar();
  ScenarioSetActive(1);
  // The facts change before each round while the definition stays, so the scans and judgements
  // meet their own earlier results. Each scan gets a freshly zeroed s, so nothing passes from car
  // to car through it.
  for (int round = 0; round < 4; ++round) {
    Move(b);
    for (s32 k = 0; k < ScenarioDefGetNumCars(); ++k) {
      AIMScenarioData_t s{};
      lightning::CheckCarEvents(ScenarioDefGetCarAtIndex(k), &s, nullptr);
    }
    ScenarioMonitorTasks();
    ScenarioDidPlayerWin();
  }
  char text[64];
  // Runs over seven task kinds, starting at the negative -1, with the buffer size passed along to
  // bound the text.
  for (s32 t = -1; t <= 5; ++t) FormatTaskText(t, f32(b.Signed()), text, sizeof text);
  // The definition goes while the database and heap are still up, and memory goes last because the
  // layers above it may hold blocks until their own shutdown.
  ScenarioDefKillStruct();
  lightning::SetField(nullptr);
  QDbSQLShutdown();
  QDbShutdown();
  QDbExtShutdown();
  MemShutdown();
  return 0;
}
