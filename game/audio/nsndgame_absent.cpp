// The sound families the race sound manager calls that are not built yet
// answer from this table (every call journaled).
#include "Source/Common/absent/absent.h"
#include "game/audio/nsndgame.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"NSndCollisionUpdate", ABSENT_FREE, "NSndCollision"},
    {"NSndDebrisUpdate", ABSENT_FREE, "NSndDebris"},
    {"NSndScrapesUpdate", ABSENT_FREE, "NSndScrapes"},
    {"NSndScrapesPauseHack", ABSENT_FREE, "NSndScrapes"},
    {"NSndScrapesResumeHack", ABSENT_FREE, "NSndScrapes"},
    {"NSndScrapesStopCarCar", ABSENT_FREE, "NSndScrapes"},
    {"NSndDamageUpdate", ABSENT_FREE, "NSndDamage"},
    {"NSndPitUpdate", ABSENT_FREE, "NSndPit"},
    {"NSndPitPause", ABSENT_FREE, "NSndPit"},
    {"NSndPitResume", ABSENT_FREE, "NSndPit"},
};
AbsentTableC g_absent(11, "Race audio", "game/audio", kCalls);
}  // namespace

void NSndCollisionUpdate() { g_absent.Call("NSndCollisionUpdate"); }
void NSndDebrisUpdate() { g_absent.Call("NSndDebrisUpdate"); }
void NSndScrapesUpdate() { g_absent.Call("NSndScrapesUpdate"); }
void NSndScrapesPauseHack() { g_absent.Call("NSndScrapesPauseHack"); }
void NSndScrapesResumeHack() { g_absent.Call("NSndScrapesResumeHack"); }
void NSndScrapesStopCarCar(Car_t*, Car_t*) { g_absent.Call("NSndScrapesStopCarCar"); }
void NSndDamageUpdate() { g_absent.Call("NSndDamageUpdate"); }
void NSndPitUpdate() { g_absent.Call("NSndPitUpdate"); }
void NSndPitPause() { g_absent.Call("NSndPitPause"); }
void NSndPitResume() { g_absent.Call("NSndPitResume"); }
