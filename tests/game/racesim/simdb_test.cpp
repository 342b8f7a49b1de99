// A whole simulated race on the sample database, as the season simulation
// runs it: cars made and dropped, every driver classified once, laps led
// adding up, and the same race again for the same seed.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/sort/sort.h"
#include "dbbuild/dbbuild.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racesim.h"
#include "game/race/racesim_local.h"
#include "game/time/gamerand.h"
#include "game/world/car.h"
#include "game/world/track.h"
#include "qdbstmt/qdbstmt.h"
#include "support/db_engine.h"

namespace {

// Builds the database image once for the suite, loads it into the engine for each test, and drives
// the season simulator through its appointment queue. Results come out through a callback: the
// simulator calls Grab while its cars still exist, and Grab copies the race monitor's answers into
// globals. The tests read those globals after the simulator has dropped the cars, so nothing may
// query the race monitor at that point. Simulate brings the game manager and random numbers up and
// down itself, so one test can run several races in a row.
struct Row {
  s32 position, laps, led;
  f32 finish;
  bool operator==(const Row&) const = default;
};
std::vector<Row> g_rows;
s32 g_racers = 0, g_laps = 0;
bool g_carsUp = false;

void Grab() {
  g_carsUp = cars != nullptr;
  g_racers = GameGetNumRacers();
  g_laps = GameGetNumLaps();
  g_rows.clear();
  for (s32 i = 0; i < g_racers; ++i)
    g_rows.push_back(Row{RMOGetRacePosition(i), RMOGetLapNum(i), RMOLapsLeadGetCount(u8(i)), RMOGetRaceFinishTime(i)});
}

class SimDb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(dbbuild::WithEngine([&] { return dbbuild::BuildImage(dbbuild::kVeltraSource, &Image(), &error); }))
        << error;
  }
  // The function-local static is made on first use and shared by the whole suite, so
  // SetUpTestSuite can fill it once and SetUp can load from it per test.
  static std::vector<u8>& Image() {
    static std::vector<u8> image;
    return image;
  }
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0x800000));
    SortInit();
    ASSERT_EQ(QDbCreate(DB_VRDB, 0xB4000), QDB_ERROR_NONE);
    ASSERT_EQ(QDbExtLoadFromMemory(DB_VRDB, Image().data(), u32(Image().size()), QDB_LOADTYPE_REPLACE),
              QDB_ERROR_NONE);
    ASSERT_EQ(QDbTblDefaultDbPush(DB_VRDB, nullptr, nullptr), QDB_ERROR_NONE);
    AbsentResetAll();
    AbsentClearAnswers();
    _gmData = GameManagerData_t{};
    RSIM_Init();
  }
  void TearDown() override {
    RSIM_Shutdown();
    GameManagerShutdown();
    GameSetGameMode(GAMEMODE_NONE);
    AbsentClearAnswers();
    DeInitRand();
    SortShutdown();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdown();
  }
  template <class... A>
  QDbErrorE Run(const std::string& readable, A... args) {
    // The QDbStmt temporary lives until the end of this full expression, so its c_str() stays
    // valid for the call.
    return QDbCompilePerformOp(nullptr, QDbStmt(readable).c_str(), args...);
  }
  std::vector<Row> Simulate(u16 race, u32 length, u32 seed) {
    Run("update 'FNIG' set 'DIAR' = :u32 and 'LPMN' = :u32 and 'LLPN' = :u32", u32(race), 1u, 1u);
    Run("update 'LPGC' set 'NLRS' = :u32", length);
    // Seeded before the managers and the track start, so that whatever they draw also depends on
    // the seed.
    InitRand(seed);
    GameSetGameMode(GAMEMODE_SEASON);
    GameManagerInit();
    TrackInit();
    // The session bit 0x20 goes into the game's sessions as well as into the appointment below.
    // The second test sets 0x01 without it, and there the callback must not run.
    GameSetRaceSessions(u16(GameGetRaceSessions() | 0x20));
    RMOSetRaceId(race);
    SeasonAppointmentT appt{};
    appt.raceId = race;
    appt.sessions = 0x20;
    _RSIM_QueueAppointment(&appt);
    RSIM_SetSimulationActivity(1);
    EXPECT_EQ(RSIM_IsCurrentlySimulating(), 1);
    _RSIM_pfnResultsReady = Grab;
    RSIM_SimulateAppt();
    _RSIM_pfnResultsReady = nullptr;
    RSIM_SetSimulationActivity(0);
    GameManagerShutdown();
    DeInitRand();
    return g_rows;
  }
};

TEST_F(SimDb, ARaceOfTheSampleDatabaseIsClassifiedAndRepeatsForItsSeed) {
  const std::vector<Row> a = Simulate(18, 25, 11);
  ASSERT_TRUE(g_carsUp);
  EXPECT_EQ(cars, nullptr);  // the simulation's cars are gone again
  ASSERT_EQ(s32(a.size()), g_racers);
  ASSERT_GT(g_racers, 4);
  std::set<s32> positions;
  s32 led = 0, most = 0;
  for (const Row& r : a) {
    positions.insert(r.position);
    led += r.led;
    most = std::max(most, r.laps);
    EXPECT_LE(r.laps, g_laps);
  }
  // As many distinct positions as racers, with the highest one racers - 1, means no shared place
  // and, counting from 0, no gap.
  EXPECT_EQ(s32(positions.size()), g_racers);
  EXPECT_EQ(*positions.rbegin(), g_racers - 1);
  EXPECT_EQ(most, g_laps);
  // One car is credited with each lap, so the led counts add up to the race distance.
  EXPECT_EQ(led, g_laps);
  // Row's defaulted equality compares finish times as exact floats, so a repeat must match to the
  // bit; the other seed below shows that the seed has an effect.
  EXPECT_EQ(Simulate(18, 25, 11), a);
  EXPECT_NE(Simulate(18, 25, 12), a);
}

TEST_F(SimDb, WithoutTheRaceSessionNothingIsSimulated) {
  Run("update 'FNIG' set 'DIAR' = :u32 and 'LPMN' = :u32 and 'LLPN' = :u32", 18u, 1u, 1u);
  InitRand(1);
  GameSetGameMode(GAMEMODE_SEASON);
  GameManagerInit();
  GameSetRaceSessions(0x01);
  // The global outlives a test, so a value left by an earlier race must be cleared first.
  g_carsUp = false;
  _RSIM_pfnResultsReady = Grab;
  RSIM_SimulateAppt();
  _RSIM_pfnResultsReady = nullptr;
  EXPECT_FALSE(g_carsUp);
}

}  // namespace
