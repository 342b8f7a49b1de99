// AI drivers is not built yet: the AI facts race logic reads and writes
// answer from this table (every call journaled; a test may script answers).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/race/ai.h"

namespace {
// Each function passes its own name to one journal table and casts the table's answer to the type
// its callers expect. Car pointers are not read, so an answer depends on the call and not on which
// car was asked about. Only the pit request sends an argument along.
constexpr AbsentCallT kCalls[] = {
    {"AICarIsOutOfGame", ABSENT_FREE, "AICar"},
    {"AICarSetOutOfGame", ABSENT_FREE, "AICar"},
    {"AICarGetPitEntry", ABSENT_FREE, "AICar"},
    {"AICarGetInStall", ABSENT_FREE, "AICar"},
    {"AICarRequestPit", ABSENT_FREE, "AICar"},
    {"AICarClearPitRequest", ABSENT_FREE, "AICar"},
    {"AICarSetLeaveStall", ABSENT_FREE, "AICar"},
    {"AICarGetLastPitLap", ABSENT_FREE, "AICar"},
    {"AICarResetLineSearch", ABSENT_FREE, "AICar"},
    {"AIPDGetWearPerLapForPractice", ABSENT_FREE, "AIPD"},
    {"AIPDGetWearThresholdForPractice", ABSENT_FREE, "AIPD"},
};
AbsentTableC g_absent(6, "AI drivers", "game/race", kCalls);
}  // namespace

// Only the low byte of the answer is kept, so a scripted 256 reads as 0.
u8 AICarIsOutOfGame(const Car_t*) { return u8(g_absent.Call("AICarIsOutOfGame")); }
void AICarSetOutOfGame(Car_t*, u8) { g_absent.Call("AICarSetOutOfGame"); }
u8 AICarGetPitEntry(const Car_t*) { return u8(g_absent.Call("AICarGetPitEntry")); }
s32 AICarGetInStall(const Car_t*) { return s32(g_absent.Call("AICarGetInStall")); }
// The mask is journaled in decimal, and 16 bytes hold the ten digits of the largest u32 with its
// terminator.
void AICarRequestPit(Car_t*, u32 mask) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%u", unsigned(mask));
  g_absent.CallArg("AICarRequestPit", arg);
}
void AICarClearPitRequest(Car_t*) { g_absent.Call("AICarClearPitRequest"); }
void AICarSetLeaveStall(Car_t*, u8) { g_absent.Call("AICarSetLeaveStall"); }
// The answer is narrowed to 16 bits with a sign, so 65535 comes back as -1.
s16 AICarGetLastPitLap(const Car_t*) { return s16(g_absent.Call("AICarGetLastPitLap")); }
void AICarResetLineSearch(Car_t*) { g_absent.Call("AICarResetLineSearch"); }
// Wear values answer in thousandths.
f32 AIPDGetWearPerLapForPractice() { return f32(g_absent.Call("AIPDGetWearPerLapForPractice")) * 0.001f; }
// An answer of 250 becomes 0.25, which lets an integer table carry a fraction.
f32 AIPDGetWearThresholdForPractice() { return f32(g_absent.Call("AIPDGetWearThresholdForPractice")) * 0.001f; }
