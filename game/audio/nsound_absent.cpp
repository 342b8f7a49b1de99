// Race audio is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/audio/nsound.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"NSndCollisionInit", ABSENT_INIT, "Collision"},
    {"NSndCollisionShutdown", ABSENT_SHUTDOWN, "Collision"},
    {"NSndDamageInit", ABSENT_INIT, "Damage"},
    {"NSndDamageShutdown", ABSENT_SHUTDOWN, "Damage"},
    {"NSndDebrisInit", ABSENT_INIT, "Debris"},
    {"NSndDebrisShutdown", ABSENT_SHUTDOWN, "Debris"},
    {"NSndPitInit", ABSENT_INIT, "Pit"},
    {"NSndPitShutdown", ABSENT_SHUTDOWN, "Pit"},
    {"NSndScrapesInit", ABSENT_INIT, "Scrapes"},
    {"NSndScrapesShutdown", ABSENT_SHUTDOWN, "Scrapes"},
};
AbsentTableC g_absent(11, "Race audio", "game/audio", kCalls);
}  // namespace

void NSndCollisionInit() { g_absent.Call("NSndCollisionInit"); }
void NSndCollisionShutdown() { g_absent.Call("NSndCollisionShutdown"); }
void NSndDamageInit() { g_absent.Call("NSndDamageInit"); }
void NSndDamageShutdown() { g_absent.Call("NSndDamageShutdown"); }
void NSndDebrisInit() { g_absent.Call("NSndDebrisInit"); }
void NSndDebrisShutdown() { g_absent.Call("NSndDebrisShutdown"); }
void NSndPitInit() { g_absent.Call("NSndPitInit"); }
void NSndPitShutdown() { g_absent.Call("NSndPitShutdown"); }
void NSndScrapesInit() { g_absent.Call("NSndScrapesInit"); }
void NSndScrapesShutdown() { g_absent.Call("NSndScrapesShutdown"); }
