// PROVISIONAL body with the final interface: the call is journaled and
// answers neutrally. The owner of the movie player replaces this file whole.
#include "Source/Common/absent/absent.h"
#include <cstdio>

#include "game/flow/movie.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"PlayMovie", ABSENT_FREE, "Movie"},
};
AbsentTableC g_absent(3, "Game flow and game setup (provisional)", "game/flow", kCalls);
}  // namespace

void PlayMovie(s32 index, const char*, u8) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", int(index));
  g_absent.CallArg("PlayMovie", text);
}
