// Shared set-up of the race-world tests: heaps, maths, the matrix stack and
// a database built from a readable source.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "game/flow/gamemanager.h"
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "dbbuild/dbbuild.h"
#include "game/db/dbutil.h"
#include "game/race/racestate.h"
#include "game/render/carpdmg.h"
#include "support/journal_args.h"
#include "game/world/ptrack.h"
#include "game/world/track.h"
#include "qdbstmt/qdbstmt.h"
#include "trackgen/trackgen.h"
#include "platform/memmap.h"
#include "support/db_engine.h"

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AbsentResetAll();
    AbsentClearAnswers();
    PDmgJournal().clear();
    LLCarPDmgSetJournal(&PDmgJournal());
    _gmData = GameManagerData_t{};
    MemInitParms_t mp{};
    MemInit(&mp);
    static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x600000, 128, 10};
    ASSERT_EQ(MemInitHeap(&kMain), 0u);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    MathInit();
    ASSERT_EQ(MatInit(3), 0u);
    ASSERT_EQ(MatNewStack(2, 8), 0u);
    MatSetStack(2);
    ASSERT_TRUE(TestDbEngineUp(0xB4000));
    ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
    m_up = true;
  }
  void TearDown() override {
    LLCarPDmgSetJournal(nullptr);
    if (!m_up) return;
    RSShutdown();
    PtkFreeModel();
    TrackShutdown();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MatShutdown();
    MathShutdown();
    MemShutdown();
    AbsentClearAnswers();
    AbsentResetAll();
  }
  // Builds the source into the game database and makes it the default.
  void Load(const std::string& source) {
    ASSERT_TRUE(TestDbLoadSource(source));
  }
  // Race set-up values go into the game manager's record; other calls are
  // answered by their absent tables.
  static void Answer(const char* call, s32 value) {
    const std::string c = call;
    if (c == "GameGetNumRacers") _gmData.numRacers = s8(value);
    else if (c == "GameGetNumPlayers") _gmData.numPlayers = s8(value);
    else if (c == "GameGetNumPlayersLocal") _gmData.numPlayersLocal = s8(value);
    else if (c == "GameGetDifficultySetting") _gmData.difficulty = value;
    else if (c == "GameGetActiveSeries") {
      // With the game manager down the series is read from the game-info row.
      _gmData.series = value;
      GameSetActiveSeries(value);
    }
    else AbsentSetAnswer(call, u32(value));
    // The field follows: the racers and the pace car, the racers not driven by players.
    _gmData.numCars = s8(_gmData.numRacers + 1);
    _gmData.numAI = s8(_gmData.numRacers - _gmData.numPlayers);
  }
  // A generated oval: physical id, direction.
  static trackgen::Params Oval(u32 physId, bool clockwise = false) {
    trackgen::Params p;
    p.name = "Test Oval";
    p.physId = physId;
    p.clockwise = clockwise;
    return p;
  }
  // Loads the source with a generated track's rows and a race-settings row
  // naming it, loads its model and fills the current-track record.
  void LoadWithTrack(const std::string& source, const trackgen::Params& p) {
    trackgen::Track t;
    std::string error;
    ASSERT_TRUE(trackgen::Generate(p, &t, &error)) << error;
    Load(source + trackgen::DbSource({t}) + "table FNIG 1\ncol DIRT int 32\ncol SRES int 8\nrow " +
         std::to_string(p.trackId) + " 0\n");
    ASSERT_EQ(PtkLoadFromMemory(t.phys.data(), u32(t.phys.size()), &error), 0u) << error;
    TrackInit();
  }
  // Changes a column of the current track's row and reads the record again.
  static void SetTrackColumn(const char* column, s32 value) {
    const std::string sql = std::string("update 'KCRT' set '") + column + "' = :i32";
    ASSERT_EQ(QDbCompilePerformOp(nullptr, QDbStmt(sql).c_str(), value), QDB_ERROR_NONE) << column;
    TrackInit();
  }
  static void SetTrackColumnF(const char* column, f32 value) {
    const std::string sql = std::string("update 'KCRT' set '") + column + "' = :f32";
    ASSERT_EQ(QDbCompilePerformOp(nullptr, QDbStmt(sql).c_str(), f64(value)), QDB_ERROR_NONE) << column;
    TrackInit();
  }
  // Makes a race type current as the race flow's transition does.
  static void SetRaceType(s32 raceType) {
    RSStartRaceType(raceType);
    RSTransition();
    ASSERT_EQ(RSGetRaceType(), raceType);
  }

 private:
  bool m_up = false;
};
