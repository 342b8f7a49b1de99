// Race control is not built yet: the shared draft answers from this table
// (every call journaled, queries neutral).
#include "Source/Common/absent/absent.h"
#include "game/race/respect.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"ShareDraftGetActiveCar", ABSENT_FREE, "ShareDraft"},
};
AbsentTableC g_absent(5, "Race control", "game/race", kCalls);
}  // namespace

Car_t* ShareDraftGetActiveCar(s32) {
  g_absent.Call("ShareDraftGetActiveCar");
  return nullptr;
}
