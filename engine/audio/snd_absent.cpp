// Audio engine and speech is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "engine/audio/snd.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"SndEnabled", ABSENT_FREE, "Snd"},
    {"SndAemsCreateStreams", ABSENT_INIT, "Aems"},
    {"SndAemsDestroyStreams", ABSENT_SHUTDOWN, "Aems"},
};
AbsentTableC g_absent(10, "Audio engine and speech", "engine/audio", kCalls);
}  // namespace

u8 SndEnabled() { return u8(g_absent.Call("SndEnabled", u32(0))); }
void SndAemsCreateStreams(u32, u32) { g_absent.Call("SndAemsCreateStreams"); }
void SndAemsDestroyStreams() { g_absent.Call("SndAemsDestroyStreams"); }
