// PROVISIONAL bodies with the final interface: every call is journaled and
// answers neutrally. The owner of the module replaces this file whole.
#include "Source/Common/absent/absent.h"
#include "game/db/dbutil.h"
#include "game/db/userfile.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"DbUtilLoadGameModeDB", ABSENT_FREE, "DbUtil"},
};
AbsentTableC g_absent(2, "Table database and save data (provisional)", "game/db", kCalls);
}  // namespace

void DbUtilLoadGameModeDB(u8) { g_absent.Call("DbUtilLoadGameModeDB"); }
