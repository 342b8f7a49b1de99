// What flying parts ask of race audio before it is built: the debris
// sounds, journaled with their arguments.
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "Source/Common/vector/vector.h"
#include "game/audio/nsound.h"

namespace {
constexpr AbsentCallT kSoundCalls[] = {
    {"NSndDebrisPlay", ABSENT_FREE, "NSndDebris"},
};
AbsentTableC g_sound(11, "Race audio", "game/audio", kSoundCalls);
}  // namespace

void NSndDebrisPlay(FlyingPart_t*, const Vec4_t*, f32 magnitude, u8 partType, u32 surface, s32 contacts) {
  char arg[48];
  std::snprintf(arg, sizeof arg, "%.4f %u %u %d", double(magnitude), unsigned(partType), unsigned(surface),
                int(contacts));
  g_sound.CallArg("NSndDebrisPlay", arg);
}
