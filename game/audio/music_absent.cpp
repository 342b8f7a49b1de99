// The music player is not built yet: its entry points answer from this table
// (no music plays).
#include "Source/Common/absent/absent.h"
#include "game/audio/music.h"

namespace {
constexpr AbsentCallT kMusicCalls[] = {
    {"MusicInit", ABSENT_INIT, "Music"},
    {"MusicShutdown", ABSENT_SHUTDOWN, "Music"},
    {"MusicProcess", ABSENT_FREE, "Music"},
    {"MusicBeginLoad", ABSENT_FREE, "Music"},
    {"MusicEndLoad", ABSENT_FREE, "Music"},
};
AbsentTableC g_musicAbsent(11, "Race audio", "game/audio", kMusicCalls);
}  // namespace

// Both always report success, as the real player does.
u32 MusicInit() {
  g_musicAbsent.Call("MusicInit");
  return 1;
}
u32 MusicShutdown() {
  g_musicAbsent.Call("MusicShutdown");
  return 1;
}
void MusicProcess() { g_musicAbsent.Call("MusicProcess"); }
void MusicBeginLoad() { g_musicAbsent.Call("MusicBeginLoad"); }
void MusicEndLoad() { g_musicAbsent.Call("MusicEndLoad"); }
