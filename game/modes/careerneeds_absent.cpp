// The career core's calls into the all-star schedule and the speed zone's
// scenario cache, which are not built yet, answer from this table (every call
// journaled with its arguments).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/modes/careerneeds_absent.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"SpeedZoneMgrCacheId", ABSENT_FREE, "SpeedZone"},
};
AbsentTableC g_absent(14, "Career, season and game modes", "game/modes", kCalls);

void CallWith(const char* name, s32 a, s32 b = 0, s32 c = 0, s32 d = 0) {
  char arg[kAbsentArgSize];
  std::snprintf(arg, sizeof arg, "%d %d %d %d", int(a), int(b), int(c), int(d));
  g_absent.CallArg(name, arg);
}
}  // namespace

void SpeedZoneMgrCacheId(s32 scenario) { CallWith("SpeedZoneMgrCacheId", scenario); }
