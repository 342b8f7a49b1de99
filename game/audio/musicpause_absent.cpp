// The music player is not built yet: the pause the input path asks for
// answers from this table (no music plays).
#include "Source/Common/absent/absent.h"
#include "game/audio/music.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"MusicIsPlaying", ABSENT_FREE, "MusicPause"},
    {"MusicPause", ABSENT_FREE, "MusicPause"},
    {"MusicResume", ABSENT_FREE, "MusicPause"},
};
AbsentTableC g_absent(11, "Race audio", "game/audio", kCalls);
}  // namespace

u8 MusicIsPlaying() { return u8(g_absent.Call("MusicIsPlaying")); }
void MusicPause() { g_absent.Call("MusicPause"); }
void MusicResume() { g_absent.Call("MusicResume"); }
