// The music player is not built yet: its entry points answer from this table
// (no music plays).
#include "Source/Common/absent/absent.h"
#include "game/audio/music.h"

#include <atomic>

namespace {
constexpr AbsentCallT kMusicCalls[] = {
    {"MusicInit", ABSENT_INIT, "Music"},
    {"MusicShutdown", ABSENT_SHUTDOWN, "Music"},
    {"MusicProcess", ABSENT_FREE, "Music"},
    {"MusicBeginLoad", ABSENT_FREE, "Music"},
    {"MusicEndLoad", ABSENT_FREE, "Music"},
    {"MusicOnLoadingScreen", ABSENT_FREE, "Music"},
    {"PlaylistMgrJukeboxModeEnd", ABSENT_FREE, "Playlist"},
    {"MusicRefreshSettings", ABSENT_FREE, "Music"},
    {"MusicColdbootDone", ABSENT_FREE, "Music"},
    {"MusicFastForward", ABSENT_FREE, "Music"},
    {"MusicRewind", ABSENT_FREE, "Music"},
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
// The player's two loading flags: a screen shows, and it is finishing. The
// progress comes every retrace; only a change of a flag is journaled.
namespace {
std::atomic<u8> g_musicLoadScreen{0};
std::atomic<u8> g_musicLoadNearEnd{0};
}  // namespace

void MusicBeginLoad() {
  g_musicLoadScreen = 0;
  g_musicLoadNearEnd = 0;
  g_musicAbsent.Call("MusicBeginLoad");
}
void MusicEndLoad() {
  g_musicLoadScreen = 0;
  g_musicLoadNearEnd = 0;
  g_musicAbsent.Call("MusicEndLoad");
}
void MusicOnLoadingScreen(s32 progress, s32 full) {
  if (!g_musicLoadScreen.exchange(1)) g_musicAbsent.CallArg("MusicOnLoadingScreen", "showing");
  if (progress > full - 3 && !g_musicLoadNearEnd.exchange(1))
    g_musicAbsent.CallArg("MusicOnLoadingScreen", "finishing");
}
void MusicRefreshSettings() { g_musicAbsent.Call("MusicRefreshSettings"); }
void MusicColdbootDone() { g_musicAbsent.Call("MusicColdbootDone"); }
void PlaylistMgrJukeboxModeEnd() { g_musicAbsent.Call("PlaylistMgrJukeboxModeEnd"); }
void MusicFastForward() { g_musicAbsent.Call("MusicFastForward"); }
void MusicRewind() { g_musicAbsent.Call("MusicRewind"); }
