// AI drivers is not built yet: the pit facts and services the pit manager
// and the pit events use answer from this table (every call journaled; a
// test may script answers).
#include "Source/Common/absent/absent.h"
#include "game/race/ai.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"AICarGetPitRequestFlags", ABSENT_FREE, "AIPit"},
    {"AICarGetPitCrewRating", ABSENT_FREE, "AIPit"},
    {"AICarAddPitStop", ABSENT_FREE, "AIPit"},
    {"AICarSetPitted", ABSENT_FREE, "AIPit"},
    {"AICarSetPitNowAnswer", ABSENT_FREE, "AIPit"},
    {"AICarSetPitEntryLap", ABSENT_FREE, "AIPit"},
    {"AICarRepair", ABSENT_FREE, "AIPit"},
    {"AIAbortPlayerPitStop", ABSENT_FREE, "AIPit"},
};
AbsentTableC g_absent(6, "AI drivers", "game/race", kCalls);

void CallNumber(const char* name, u32 value) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%u", unsigned(value));
  g_absent.CallArg(name, arg);
}
}  // namespace

u32 AICarGetPitRequestFlags(const Car_t*) { return g_absent.Call("AICarGetPitRequestFlags"); }
// The rating answers in thousandths.
f32 AICarGetPitCrewRating(const Car_t*) { return f32(g_absent.Call("AICarGetPitCrewRating")) * 0.001f; }
void AICarAddPitStop(Car_t*) { g_absent.Call("AICarAddPitStop"); }
void AICarSetPitted(Car_t*, u8 on) { CallNumber("AICarSetPitted", on); }
void AICarSetPitNowAnswer(Car_t*, u8 answer) { CallNumber("AICarSetPitNowAnswer", answer); }
void AICarSetPitEntryLap(Car_t*, u16 lap) { CallNumber("AICarSetPitEntryLap", lap); }
void AICarRepair(Car_t*) { g_absent.Call("AICarRepair"); }
void AIAbortPlayerPitStop(Car_t*) { g_absent.Call("AIAbortPlayerPitStop"); }
