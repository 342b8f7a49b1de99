// What the teleports and spotter ask of parts not built yet: the race
// speech. Each answers from its owner's table (journaled); the speech takes
// every spotter call, and the race warnings keep the last warning lap as the
// speech will.
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/ai/aicore.h"
#include "game/ai/aievents.h"
#include "game/race/racemonitor.h"
#include "game/world/car.h"

namespace {
constexpr AbsentCallT kSoundCalls[] = {
    {"NSpeechPlayNeighbor", ABSENT_FREE, "NSpeech"},
    {"NSpeechPlayRaceWarnings", ABSENT_FREE, "NSpeech"},
    {"NSpeechPlayCarReturning", ABSENT_FREE, "NSpeech"},
};
AbsentTableC g_sound(11, "Race audio", "game/audio", kSoundCalls);

s32 Idx(const Car_t* c) { return c ? c->iCarIndex : -1; }
}  // namespace

u32 NSpeechPlayNeighbor(Car_t* neighbour, Car_t*, u32 kind, u32 detail) {
  char arg[32];
  std::snprintf(arg, sizeof arg, "%d %#x %#x", int(Idx(neighbour)), unsigned(kind), unsigned(detail));
  return g_sound.CallArg("NSpeechPlayNeighbor", arg, 1);
}
void NSpeechPlayRaceWarnings(Car_t* car) {
  g_sound.Call("NSpeechPlayRaceWarnings");
  if (car && car->cPlayerIndex >= 0 && car->cPlayerIndex < 4)
    AI_Globals.fLastWarningLap[car->cPlayerIndex] = RMOGetCarAILap(car->iCarIndex);
}
void NSpeechPlayCarReturning(Car_t*) { g_sound.Call("NSpeechPlayCarReturning"); }
