// The career core's calls into the all-star schedule, the speed zone's
// scenario cache and the custom car, which are not built yet, answer from this table (every call
// journaled with its arguments).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/modes/careerneeds_absent.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"CustomCarDBSelectCar", ABSENT_FREE, "CustomCar"},
    {"CustomCarDBGetCar", ABSENT_FREE, "CustomCar"},
};
AbsentTableC g_absent(14, "Career, season and game modes", "game/modes", kCalls);

void CallWith(const char* name, s32 a, s32 b = 0, s32 c = 0, s32 d = 0) {
  char arg[kAbsentArgSize];
  std::snprintf(arg, sizeof arg, "%d %d %d %d", int(a), int(b), int(c), int(d));
  g_absent.CallArg(name, arg);
}
}  // namespace

void CustomCarDBSelectCar(s32 player, s32 car) { CallWith("CustomCarDBSelectCar", player, car); }
void CustomCarDBGetCar(s32 car, s32 player) { CallWith("CustomCarDBGetCar", car, player); }
