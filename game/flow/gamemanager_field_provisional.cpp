// Stand-ins for the game manager's field and qualifying queries until the
// game manager is built: counts follow the racers and players, settings
// answer their defaults, and the qualifying times come from the database.
#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gamemanager.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"GameGetNumAI", ABSENT_FREE, "GameManager"},
    {"GameGetNumCars", ABSENT_FREE, "GameManager"},
    {"GameSetNumRacers", ABSENT_FREE, "GameManager"},
    {"GameGetPitMode", ABSENT_FREE, "GameManager"},
    {"GameGetDifficultySetting", ABSENT_FREE, "GameManager"},
    {"GameGetDamageSetting", ABSENT_FREE, "GameManager"},
    {"GameIsOnlineServer", ABSENT_FREE, "GameManager"},
    {"GameIsOnlineClient", ABSENT_FREE, "GameManager"},
    {"QualifyGetTime", ABSENT_FREE, "GameManager"},
    {"QualifyGetNumDriversQualified", ABSENT_FREE, "GameManager"},
};
AbsentTableC g_absent(3, "Game flow and game setup (provisional field)", "game/flow", kCalls);

// select 'TPAL' into :i32 from 'SQRD' where 'DIRD' = :i32 and 'SRES' = :i32
constexpr char kSqlQualTime[] = "\x91 'TPAL' \x97 \x82 \x96 'SQRD' \x94 'DIRD' = \x82 \xB8 'SRES' = \x82";
// declare :cursor cursor for select * from 'SQRD' where 'SRES' = :i32
constexpr char kSqlQualCount[] = "\xA4 \x8A \xA7 \xA9 \x91 * \x96 'SQRD' \x94 'SRES' = \x82";
// fetch next :cursor 'DIRD' into :i32
constexpr char kSqlQualFetch[] = "\x93 next \x8A 'DIRD' \x97 \x82";
}  // namespace

s32 GameGetNumAI() { return s32(g_absent.Call("GameGetNumAI", u32(GameGetNumRacers() - GameGetNumPlayers()))); }
s32 GameGetNumCars() { return s32(g_absent.Call("GameGetNumCars", u32(GameGetNumRacers() + 1))); }
void GameSetNumRacers(s32) { g_absent.Call("GameSetNumRacers"); }
s32 GameGetPitMode() { return s32(g_absent.Call("GameGetPitMode", 1)); }
s32 GameGetDifficultySetting() { return s32(g_absent.Call("GameGetDifficultySetting", 1)); }
s32 GameGetDamageSetting() { return s32(g_absent.Call("GameGetDamageSetting", 1)); }
bool GameIsOnlineServer() { return g_absent.Call("GameIsOnlineServer") != 0; }
bool GameIsOnlineClient() { return g_absent.Call("GameIsOnlineClient") != 0; }

s32 QualifyGetTime(s32 series, s32 driverId) {
  g_absent.Call("QualifyGetTime");
  s32 ms = -1;
  if (QDbCompilePerformOp(nullptr, kSqlQualTime, &ms, driverId, series) != QDB_ERROR_NONE) return -1;
  return ms;
}

s32 QualifyGetNumDriversQualified(s32 series) {
  g_absent.Call("QualifyGetNumDriversQualified");
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  const QDbErrorE declared = QDbCompilePerformOp(&ret, kSqlQualCount, &c, series);
  s32 n = 0;
  s32 driver = 0;
  if (declared == QDB_ERROR_NONE)
    while (QDbCompilePerformOp(nullptr, kSqlQualFetch, &c, &driver) == QDB_ERROR_NONE) ++n;
  if (declared == QDB_ERROR_NONE || declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
  return n;
}
