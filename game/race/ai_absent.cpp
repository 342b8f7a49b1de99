// AI drivers is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "game/race/ai.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"AIInit", ABSENT_INIT, "AI"},
    {"AIShutdown", ABSENT_SHUTDOWN, "AI"},
    {"AISpeedsConstructor", ABSENT_INIT, "AISpeeds"},
    {"AISpeedsDestructor", ABSENT_SHUTDOWN, "AISpeeds"},
    {"AICarInit", ABSENT_INIT, "AICar"},
    {"AICarShutdown", ABSENT_SHUTDOWN, "AICar"},
    {"AICarInitData", ABSENT_FREE, "AICar"},
    {"AIInitDriverData", ABSENT_FREE, "AICar"},
    {"AIUpdateCarPosition", ABSENT_FREE, "AICar"},
};
AbsentTableC g_absent(6, "AI drivers", "game/race", kCalls);
}  // namespace

void AIInit() { g_absent.Call("AIInit"); }
void AIShutdown() { g_absent.Call("AIShutdown"); }
void AISpeedsConstructor() { g_absent.Call("AISpeedsConstructor"); }
void AISpeedsDestructor() { g_absent.Call("AISpeedsDestructor"); }
void AICarInit(s32) { g_absent.Call("AICarInit"); }
void AICarShutdown() { g_absent.Call("AICarShutdown"); }
void AICarInitData(Car_t*) { g_absent.Call("AICarInitData"); }
void AIInitDriverData(Car_t*) { g_absent.Call("AIInitDriverData"); }
void AIUpdateCarPosition(Car_t*) { g_absent.Call("AIUpdateCarPosition"); }
