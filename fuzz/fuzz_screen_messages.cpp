// Fuzzes the screen dispatcher: random handler ids, message numbers and
// fields of every kind go into GMHandler on the sample database, with the
// flow manager up and an in-memory card in slot A. Nothing may crash or read
// outside a table, and the database must stay consistent. A field of cars is
// always there (player 0 in car 0, the race monitor's records, a leaderboard
// and the event queue), so the pit, results and replay screens meet race
// state; inputs whose first byte is odd run in a race: two players with cars
// (a third player without one), the HUD on, a race frame's HUD pass after
// every message.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/MemoryCard/memcard.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "fuzz_sample_db.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/stylepoints.h"
#include "game/race/eventqueue.h"
#include "game/race/gauges.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/racestate_local.h"
#include "game/time/gamerand.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "platform/card.h"
#include "ui/host/fenramessage.h"
#include "game/render/animintf.h"
#include "ui/fe3d/fe3dscene.h"
#include "ui/host/gmhandler.h"
#include "ui/screens/createadriver.h"
#include "ui/screens/msgcreateacar.h"
#include "ui/screens/msgcredits.h"
#include "ui/screens/msginrace.h"
#include "ui/screens/msglightning.h"
#include "ui/screens/msgracesetup.h"
#include "ui/screens/msgseason.h"
#include "ui/screens/msgrewards.h"

namespace {
// The ids of the script handlers (the dispatcher's switch), plus unknown ones.
constexpr u32 kIds[] = {0,  1,  3,  4,  5,  6,  7,  8,  9,  12, 13, 14, 15, 16,  17,  18,  19,   20,  21,
                        22, 23, 24, 25, 26, 28, 29, 30, 31, 32, 33, 34, 35, 36,  37,  38,  39,   41,  48,
                        49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 60, 61, 62, 64,  65,  66,  67,   68,  69,
                        70, 71, 100, 101, 110, 120, 200, 201, 301, 302, 303, 304, 998, 999, 2500, 15564, 16383,
                        2, 77, 0xFFFFFFFFu};

// Messages that start or stop a whole mode's flow group (and so the game's
// modules, which need the full game up) are left to the tours.
bool StartsAGroup(u32 id, u16 m) {
  switch (id) {
    case 0: return m == 13 || m == 14 || m == 15 || m == 32 || m == 33;
    case 1: return m == 7;  // the career's start needs the whole game: here it leaves no database
    case 7: return m == 3;   // track select's shutdown hands over to or stops the quick race
    case 8: return m == 15;  // driver select starts the quick race
    case 60: return m == 0;
    case 65: return m == 4;
    case 302:
    case 303:
    case 304: return m <= 1;
    default: return false;
  }
}


// The field, zeroed for each run (the database engine's start replaces the
// main heap, so the records live here).
struct FieldT {
  Car_t cars[CAR_MAX];
  CarInfo_t info[CAR_MAX];
  CarSetup_t setup[CAR_MAX];
  CarDamage_t damage[CAR_MAX];
  CarBodyDamage_t body[CAR_MAX];
};
FieldT g_field;

void FieldUp() {
  std::memset(static_cast<void*>(&g_field), 0, sizeof g_field);
  for (s32 i = 0; i < CAR_MAX; ++i) {
    Car_t& c = g_field.cars[i];
    c.iCarIndex = i;
    c.cPlayerIndex = CAR_PLAYER_AI;
    c.pInfo = &g_field.info[i];
    c.pSetup = &g_field.setup[i];
    c.pDamage = &g_field.damage[i];
    c.pBodyDamage = &g_field.body[i];
  }
  cars = g_field.cars;
  _NumCars = CAR_MAX;
  cars[0].cPlayerIndex = 0;
  gPlayerCars[0] = &cars[0];
  // Twenty racers on the leaderboard in car order, the first ten finished.
  GameSetNumSelectedCars(44);
  GameSetNumRacers(20);
  RMOInitBuffers();
  RMOInitLeaderboard();
  for (s32 p = 0; p < 20; ++p) {
    cars[p].pInfo->iDriverId = p + 1;
    RMOUpdatePositionForLeaderboard(&cars[p], u8(p));
    RMOForceRaceFinishTime(p, p < 10 ? 3600.0f + f32(p) : 0.0f);
  }
  EQInitEventQueueSystem();
}

void FieldDown() {
  MsgResultsRelease();
  MsgRaceWeekendReset();
  MsgInRaceReset();
  RMOInitLeaderboard();
  EQKillEventQueueSystem();
  for (auto& p : gPlayerCars) p = nullptr;
  cars = nullptr;
  _NumCars = 0;
}

void Up() {
  static bool built = (FuzzSampleImage(), true);
  (void)built;
  FuzzMemUp(0x400000);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  FuzzDbEngineUp(plat::kDbHeapSize);
  FuzzSampleDbLoad();
  // The game's global random stream, made at engine start (on this heap).
  InitRand(1);
  PlatCardInsertMemory(0, 16);
  MemCInit();
  flowManager.Init();
  // The style-points bank, so the plates can buy and the tasks mark new ones.
  StylePointsManagerC::Create();
  FieldUp();
}

void Down() {
  FieldDown();
  FE3DScene::Destroy();
  // The mini-game's animation set-up lives on the heap that goes.
  AnimIntfShutdownAfterGame();
  MsgCreditsRelease();
  MsgTrackSelectRelease();
  MsgDriverSelectRelease();
  SeasonScreensRelease();
  CareerScreensRelease();
  MsgStylePointsRelease();
  StylePointsManagerC::Destroy();
  MsgCreateACarRelease();
  CreateADriverReset();
  MsgLightningSelectRelease();
  flowManager.Shutdown();
  MemCShutdown();
  DeInitRand();
  QDbSQLShutdown();
  QDbShutdown();
  QDbExtShutdown();
  MemShutdown();
}

// A player's car with the records the HUD reads.
struct RaceCar {
  Car_t car{};
  CarPhysics_t phys{};
  CarDamage_t damage{};
  CarInfo_t info{};
  CarTire_t tires[4]{};
  CarBodyDamage_t body{};
};
RaceCar g_cars[2];

void RaceUp(const uint8_t* p, const uint8_t* end) {
  for (s32 i = 0; i < 2; ++i) {
    RaceCar& c = g_cars[i];
    c = RaceCar{};
    c.car.pPhysics = &c.phys;
    c.car.pDamage = &c.damage;
    c.car.pInfo = &c.info;
    c.car.pTires = c.tires;
    c.car.pBodyDamage = &c.body;
    c.car.iCarIndex = -1;
    c.info.setup.fFuelCellSize = 22.0f;
    // The input's bytes wear the cars: fuel, tires, draft, body and engine.
    const auto frac = [&](int k) { return p + k < end ? f32(p[k]) / 255.0f : 1.0f; };
    c.damage.fFuelUsed = frac(i);
    c.damage.fEngine = frac(i + 2);
    c.phys.fDraftStrength = frac(i + 4) * 2.0f - 0.5f;
    for (int t = 0; t < 4; ++t) c.tires[t].fCondition = frac(i + 6 + t);
    for (int z = 0; z < 11; ++z) c.body.aZone[z] = p + 10 + z < end ? p[10 + z] : 0;
    gPlayerCars[i] = &c.car;
  }
  gPlayerCars[2] = gPlayerCars[3] = nullptr;
  _gmData.numPlayers = _gmData.numPlayersLocal = 3;
  _gmData.numLaps = 5;
  _rsRaceState.raceType = RS_RACETYPE_RACE;
  GaugesMgr_Reset();
  GaugesMgr_LoadGauges();
  FenraMessage in, out;
  GaugesMgr_Init(in, &out);
  out.Clear();
  GaugesMgr_SetEnable(1);
}

void RaceDown() {
  GaugesMgr_Reset();
  for (Car_t*& c : gPlayerCars) c = nullptr;
  _gmData.numPlayers = _gmData.numPlayersLocal = 0;
  _rsRaceState.raceType = RS_RACETYPE_NONE;
}

u32 Read32(const uint8_t*& p, const uint8_t* end) {
  u32 v = 0;
  for (int i = 0; i < 4 && p < end; ++i) v = v << 8 | *p++;
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  Up();
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  const bool race = (data[0] & 1) != 0;
  if (race) RaceUp(data, end);
  char texts[4][24];
  // Up to eight messages a run, so handlers meet each other's state.
  for (int n = 0; n < 8 && end - p >= 4; ++n) {
    const u8 pick = *p++;
    const u32 id = pick < sizeof kIds / sizeof kIds[0] ? kIds[pick % (sizeof kIds / sizeof kIds[0])] : Read32(p, end);
    // Mostly the handlers' own numbers, sometimes any 16 bits.
    const u16 message = u16(Read32(p, end) & (pick & 0x40 ? 0xFFFFu : 0x3Fu));
    if (StartsAGroup(id, message)) continue;
    FenraMessage in, out;
    const u8 fields = p < end ? *p++ % 6 : 0;
    for (u8 f = 0; f < fields; ++f) {
      const u8 kind = p < end ? *p++ % 4 : 0;
      const u32 v = Read32(p, end);
      switch (kind) {
        case 0: in.AddInt(int(v)); break;
        case 1: {
          f32 x;
          std::memcpy(&x, &v, 4);
          in.AddFloat(x);
          break;
        }
        case 2: in.AddBool(u8(v)); break;
        default:
          std::snprintf(texts[f % 4], sizeof texts[0], "%u", v);
          in.AddStringCopy(texts[f % 4]);
          break;
      }
    }
    GMHandler(id, message, in, &out);
    in.Clear();
    out.Clear();
    if (race) GaugesMgr_Process();
  }
  if (race) RaceDown();
  // The database still answers whole statements.
  u32 rows = 0;
  QDbCompilePerformOp(nullptr, "select count(*) into \x85 from 'RVRD'", &rows);
  if (rows == 0) __builtin_trap();
  Down();
  return 0;
}
