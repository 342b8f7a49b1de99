// What the race event handlers ask of subsystems that are not built yet:
// these entry points answer from tables, one per owning subsystem (every
// call journaled with its cars as car indices, queries neutral). The owner
// deletes its entries when it lands.
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/modes/speedzone.h"
#include "game/ai/ai.h"
#include "game/race/quickcaution.h"
#include "game/race/respect.h"
#include "game/render/trackobj.h"
#include "game/world/car.h"

namespace {
constexpr AbsentCallT kAiCalls[] = {
    {"AICarClearLeftSections", ABSENT_FREE, "AICar"},
};
AbsentTableC g_ai(6, "AI drivers", "game/race", kAiCalls);


int Idx(const Car_t* car) { return car ? int(CarGetIndex(car)) : -1; }

// Journals a call with two whole numbers and a magnitude.
u32 Log(AbsentTableC& table, const char* name, int a, int b, f32 value = 0.0f) {
  char arg[kAbsentArgSize];
  std::snprintf(arg, sizeof arg, "%d %d %.1f", a, b, double(value));
  return table.CallArg(name, arg);
}
}  // namespace

void AICarClearLeftSections(Car_t* car) { Log(g_ai, "AICarClearLeftSections", Idx(car), 0); }

