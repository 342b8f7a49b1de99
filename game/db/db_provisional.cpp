// PROVISIONAL bodies with the final interface: every call is journaled and
// answers neutrally. The owner of the module replaces this file whole.
#include "Source/Common/absent/absent.h"
#include "game/db/dbutil.h"
#include "game/db/userfile.h"
#include "game/db/memcardgroup.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"DBCInit", ABSENT_FREE, "DBC"},
    {"DBCShutdown", ABSENT_FREE, "DBC"},
    {"DbUtilLoadGameModeDB", ABSENT_FREE, "DbUtil"},
    {"DbUtilResetDB", ABSENT_FREE, "DbUtil"},
    {"DbUtilBackupData", ABSENT_FREE, "DbUtil"},
    {"MemoryCardStartGroup", ABSENT_FREE, "MemoryCard"},
    {"MemoryCardStopGroup", ABSENT_FREE, "MemoryCard"},
    {"MemoryCardSetPort", ABSENT_FREE, "MemoryCard"},
    {"MemoryCardSetPollingType", ABSENT_FREE, "MemoryCard"},
    {"MemoryCardEnablePolling", ABSENT_FREE, "MemoryCard"},
};
AbsentTableC g_absent(2, "Table database and save data (provisional)", "game/db", kCalls);
}  // namespace

void DBCInit() { g_absent.Call("DBCInit"); }
void DBCShutdown() { g_absent.Call("DBCShutdown"); }
void DbUtilLoadGameModeDB(s32) { g_absent.Call("DbUtilLoadGameModeDB"); }
void DbUtilResetDB() { g_absent.Call("DbUtilResetDB"); }
void DbUtilBackupData(s32, s32) { g_absent.Call("DbUtilBackupData"); }
void MemoryCardStartGroup() { g_absent.Call("MemoryCardStartGroup"); }
void MemoryCardStopGroup() { g_absent.Call("MemoryCardStopGroup"); }
void MemoryCardSetPort(MemCPortE) { g_absent.Call("MemoryCardSetPort"); }
void MemoryCardSetPollingType(int) { g_absent.Call("MemoryCardSetPollingType"); }
void MemoryCardEnablePolling(u8) { g_absent.Call("MemoryCardEnablePolling"); }
