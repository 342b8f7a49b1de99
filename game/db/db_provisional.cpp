// PROVISIONAL bodies with the final interface: every call is journaled and
// answers neutrally. The owner of the module replaces this file whole.
#include "Source/Common/absent/absent.h"
#include "game/db/dbutil.h"
#include "game/db/userfile.h"
#include "Source/Common/MemoryCard/memcard.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"DBCInit", ABSENT_FREE, "DBC"},
    {"DBCShutdown", ABSENT_FREE, "DBC"},
    {"DbUtilLoadGameModeDB", ABSENT_FREE, "DbUtil"},
    {"DbUtilResetDB", ABSENT_FREE, "DbUtil"},
    {"DbUtilBackupData", ABSENT_FREE, "DbUtil"},
    {"DbUserFileInit", ABSENT_FREE, "UserFile"},
    {"DbUserFileShutdown", ABSENT_FREE, "UserFile"},
    {"DbUserFileDeviceStatusCallback", ABSENT_FREE, "UserFile"},
    {"LLmcOpenIconResource", ABSENT_FREE, "SaveFile"},
    {"LLmcCloseIconResource", ABSENT_FREE, "SaveFile"},
    {"MemoryCardStartGroup", ABSENT_FREE, "MemoryCard"},
    {"MemoryCardStopGroup", ABSENT_FREE, "MemoryCard"},
    {"MemoryCardSetPort", ABSENT_FREE, "MemoryCard"},
    {"MemoryCardSetPollingType", ABSENT_FREE, "MemoryCard"},
    {"MemoryCardEnablePolling", ABSENT_FREE, "MemoryCard"},
    {"MemCInit", ABSENT_FREE, "MemC"},
    {"MemCShutdown", ABSENT_FREE, "MemC"},
    {"MemCSetDeviceChangeCallback", ABSENT_FREE, "MemC"},
};
AbsentTableC g_absent(2, "Table database and save data (provisional)", "game/db", kCalls);
}  // namespace

void DBCInit() { g_absent.Call("DBCInit"); }
void DBCShutdown() { g_absent.Call("DBCShutdown"); }
void DbUtilLoadGameModeDB(s32) { g_absent.Call("DbUtilLoadGameModeDB"); }
void DbUtilResetDB() { g_absent.Call("DbUtilResetDB"); }
void DbUtilBackupData(s32, s32) { g_absent.Call("DbUtilBackupData"); }
void DbUserFileInit() { g_absent.Call("DbUserFileInit"); }
void DbUserFileShutdown() { g_absent.Call("DbUserFileShutdown"); }
void DbUserFileDeviceStatusCallback(s32, s32) { g_absent.Call("DbUserFileDeviceStatusCallback"); }
void LLmcOpenIconResource() { g_absent.Call("LLmcOpenIconResource"); }
void LLmcCloseIconResource() { g_absent.Call("LLmcCloseIconResource"); }
void MemoryCardStartGroup() { g_absent.Call("MemoryCardStartGroup"); }
void MemoryCardStopGroup() { g_absent.Call("MemoryCardStopGroup"); }
void MemoryCardSetPort(s32) { g_absent.Call("MemoryCardSetPort"); }
void MemoryCardSetPollingType(s32) { g_absent.Call("MemoryCardSetPollingType"); }
void MemoryCardEnablePolling(u8) { g_absent.Call("MemoryCardEnablePolling"); }
u32 MemCInit() { return u32(g_absent.Call("MemCInit")); }
u32 MemCShutdown() { return u32(g_absent.Call("MemCShutdown")); }
void MemCSetDeviceChangeCallback(MemCDeviceChangeCallbackT) { g_absent.Call("MemCSetDeviceChangeCallback"); }
