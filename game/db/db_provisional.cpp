// PROVISIONAL bodies with the final interface: every call is journaled and
// answers neutrally. The owner of the module replaces this file whole.
#include "Source/Common/absent/absent.h"
#include "game/db/dbutil.h"
#include "game/db/userfile.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"DBCInit", ABSENT_FREE, "DBC"},
    {"DBCShutdown", ABSENT_FREE, "DBC"},
    {"DbUtilLoadGameModeDB", ABSENT_FREE, "DbUtil"},
    {"DbUtilResetDB", ABSENT_FREE, "DbUtil"},
    {"DbUtilBackupData", ABSENT_FREE, "DbUtil"},
};
AbsentTableC g_absent(2, "Table database and save data (provisional)", "game/db", kCalls);
}  // namespace

void DBCInit() { g_absent.Call("DBCInit"); }
void DBCShutdown() { g_absent.Call("DBCShutdown"); }
void DbUtilLoadGameModeDB(s32) { g_absent.Call("DbUtilLoadGameModeDB"); }
void DbUtilResetDB() { g_absent.Call("DbUtilResetDB"); }
void DbUtilBackupData(s32, s32) { g_absent.Call("DbUtilBackupData"); }
