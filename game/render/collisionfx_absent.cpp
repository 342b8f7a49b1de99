// Race presentation is not built yet: the marks and particle choices the
// collision pass asks for answer from this table (every call journaled).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "Source/Common/vector/vector.h"
#include "game/render/effects.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"ScuffEventBasedPaintMark", ABSENT_FREE, "Scuffs"},
};
AbsentTableC g_absent(8, "Race presentation", "game/render", kCalls);
}  // namespace

void ScuffEventBasedPaintMark(u8 carIndex, Vec3_t* point, u8 flag) {
  char arg[64];
  std::snprintf(arg, sizeof arg, "%u %.2f %.2f %.2f %u", unsigned(carIndex), double(point->vx), double(point->vy),
                double(point->vz), unsigned(flag));
  g_absent.CallArg("ScuffEventBasedPaintMark", arg);
}
