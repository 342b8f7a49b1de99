// The prologue's start and its two drivers.
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/movie.h"
#include "game/race/input.h"

namespace {
// update 'FNIG' set 'PYTR' = 0
constexpr char kSqlRaceTypeNone[] = "\x9C"" 'FNIG' \x9E"" 'PYTR' = 0";
// select 'DIAR' into :u16 from 'GLRP'
constexpr char kSqlRace[] = "\x91"" 'DIAR' \x97"" \x84"" \x96"" 'GLRP'";
// update 'PMRC' set 'DILP' = :i32 where 'DILP' != :i32
constexpr char kSqlFreeAllCars[] = "\x9C"" 'PMRC' \x9E"" 'DILP' = \x82"" \x94"" 'DILP' != \x82""";
// select 'DICP' into :i32 from 'GLRP'
constexpr char kSqlPlayerDriver[] = "\x91"" 'DICP' \x97"" \x82"" \x96"" 'GLRP'";
// select 'DICC' into :i32 from 'GLRP'
constexpr char kSqlRivalDriver[] = "\x91"" 'DICC' \x97"" \x82"" \x96"" 'GLRP'";
// update 'PMRC' set 'DILP' = :i32 where 'DIRD' = :i32
constexpr char kSqlDriverSlot[] = "\x9C"" 'PMRC' \x9E"" 'DILP' = \x82"" \x94"" 'DIRD' = \x82""";
// update 'FNIG' set 'LPMN' = :u32 and 'LLPN' = :u32
constexpr char kSqlOnePlayer[] = "\x9C"" 'FNIG' \x9E"" 'LPMN' = \x85"" \xB8"" 'LLPN' = \x85""";
}  // namespace

void PrologueBegin(s32 controller) {
  flowManager.StartGroup(FG_PROLOGUE, -1);
  GameSetGameMode(GAMEMODE_PROLOGUE);
  QDbCompilePerformOp(nullptr, kSqlRaceTypeNone);
  u16 race = 0xFFFF;
  QDbCompilePerformOp(nullptr, kSqlRace, &race);
  s32 controllers[4] = {-1, -1, -1, -1};
  controllers[0] = controller;
  InputMgrSetPlayersToController(1, controllers);
  InputMgrLockDevices();
  // Without a prologue row the race set up last stays.
  if (race != 0xFFFF) GameSetRaceId(race);
}

s32 PrologueSelectDrivers() {
  QDbCompilePerformOp(nullptr, kSqlFreeAllCars, s32(-2), s32(-2));
  s32 player = -1, rival = -1;
  QDbCompilePerformOp(nullptr, kSqlPlayerDriver, &player);
  QDbCompilePerformOp(nullptr, kSqlRivalDriver, &rival);
  QDbCompilePerformOp(nullptr, kSqlDriverSlot, s32(0), player);
  QDbCompilePerformOp(nullptr, kSqlDriverSlot, s32(-1), rival);
  return s32(QDbCompilePerformOp(nullptr, kSqlOnePlayer, u32(1), u32(1)));
}
