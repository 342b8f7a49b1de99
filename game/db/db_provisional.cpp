// PROVISIONAL bodies with the final interface: every call is journaled and
// answers neutrally. The owner of the module replaces this file whole.
#include "Source/Common/absent/absent.h"
#include "game/db/userfile.h"
#include "game/db/memcardgroup.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"MemoryCardStartGroup", ABSENT_FREE, "MemoryCard"},
    {"MemoryCardStopGroup", ABSENT_FREE, "MemoryCard"},
    {"MemoryCardSetPort", ABSENT_FREE, "MemoryCard"},
    {"MemoryCardSetPollingType", ABSENT_FREE, "MemoryCard"},
    {"MemoryCardEnablePolling", ABSENT_FREE, "MemoryCard"},
};
AbsentTableC g_absent(2, "Table database and save data (provisional)", "game/db", kCalls);
}  // namespace

void MemoryCardStartGroup() { g_absent.Call("MemoryCardStartGroup"); }
void MemoryCardStopGroup() { g_absent.Call("MemoryCardStopGroup"); }
void MemoryCardSetPort(MemCPortE) { g_absent.Call("MemoryCardSetPort"); }
void MemoryCardSetPollingType(int) { g_absent.Call("MemoryCardSetPollingType"); }
void MemoryCardEnablePolling(u8) { g_absent.Call("MemoryCardEnablePolling"); }
