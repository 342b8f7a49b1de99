// PROVISIONAL bodies with the final interface: every call is journaled and
// answers neutrally. The owners of the loading screens and the movie player replace this file whole.
#include "Source/Common/absent/absent.h"
#include <cstdio>

#include "game/flow/gamemanager.h"
#include "game/flow/movie.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"LoadingBeginLoad", ABSENT_FREE, "Loading"},
    {"LoadingEndLoad", ABSENT_FREE, "Loading"},
    {"PlayMovie", ABSENT_FREE, "Movie"},
    {"LoadingPrepForLoad", ABSENT_FREE, "Loading"},
    {"LoadingResetDB", ABSENT_FREE, "Loading"},
    {"LoadingFlipOk", ABSENT_FREE, "Loading"},
    {"LoadingIsLoading", ABSENT_FREE, "Loading"},
    {"LoadingBeginFadeOut", ABSENT_FREE, "Loading"},
    {"LoadingEndFadeOut", ABSENT_FREE, "Loading"},
};
AbsentTableC g_absent(3, "Game flow and game setup (provisional)", "game/flow", kCalls);
}  // namespace

void LoadingBeginLoad(s32) { g_absent.Call("LoadingBeginLoad"); }
void LoadingEndLoad() { g_absent.Call("LoadingEndLoad"); }
void PlayMovie(s32 index, const char*, u8) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", int(index));
  g_absent.CallArg("PlayMovie", text);
}
void LoadingPrepForLoad() { g_absent.Call("LoadingPrepForLoad"); }
void LoadingResetDB() { g_absent.Call("LoadingResetDB"); }
u8 LoadingFlipOk() { return u8(g_absent.Call("LoadingFlipOk", 1)); }
u8 LoadingIsLoading() { return u8(g_absent.Call("LoadingIsLoading")); }
// The fade's colour and length go to the journal ("white 1.5").
void LoadingBeginFadeOut(const LoadingColorT* color, f32 seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%s %.1f", color && color->r == 0 ? "black" : "white", double(seconds));
  g_absent.CallArg("LoadingBeginFadeOut", text);
}
void LoadingEndFadeOut() { g_absent.Call("LoadingEndFadeOut"); }
