// Race world parts the collision pass calls that are not built yet (grime,
// flying-part damage and the part pool): they answer from this table, every
// call journaled with its arguments.
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/race/bodydamage.h"
#include "game/world/careffects.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"FPDamageCarFromPartImpact", ABSENT_FREE, "FP"},
};
AbsentTableC g_absent(4, "Race world", "game/race", kCalls);
}  // namespace

// The flying-part pool; empty while FP_NumFlyingParts answers 0.
FlyingPart_t FP_asFlyingParts[FP_MAX_FLYING_PARTS];

void FPDamageCarFromPartImpact(FlyingPart_t* part, Car_t* car, const Vec4_t*, const Vec4_t*, f32* strength) {
  char arg[48];
  std::snprintf(arg, sizeof arg, "%u %d %.3f", part ? unsigned(part->uSlot) : 255u, car ? int(car->iCarIndex) : -1,
                strength ? double(*strength) : 0.0);
  g_absent.CallArg("FPDamageCarFromPartImpact", arg);
}
