// AI drivers are not built yet: the collision pass's calls into the AI
// answer from this table (every call journaled with its car).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/race/ai.h"
#include "game/world/car.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"AICarProcessWallCollisionEvent", ABSENT_FREE, "AICollision"},
    {"AICarAggressiveRetaliationCheck", ABSENT_FREE, "AICollision"},
};
AbsentTableC g_absent(6, "AI drivers", "game/race", kCalls);
}  // namespace

void AICarProcessWallCollisionEvent(Car_t* car) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%d", car ? int(car->iCarIndex) : -1);
  g_absent.CallArg("AICarProcessWallCollisionEvent", arg);
}
// The factors stay as the collision pass chose them.
void AICarAggressiveRetaliationCheck(const Car_t* a, const Car_t* b, f32*, f32*) {
  char arg[24];
  std::snprintf(arg, sizeof arg, "%d %d", a ? int(a->iCarIndex) : -1, b ? int(b->iCarIndex) : -1);
  g_absent.CallArg("AICarAggressiveRetaliationCheck", arg);
}
