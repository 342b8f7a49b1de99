// Race audio is not built yet: the pit sounds and speech of the pit events
// answer from this table (every call journaled; no pit loop plays).
#include "Source/Common/absent/absent.h"
#include "game/audio/nsound.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"NSpeechPlayPitService", ABSENT_FREE, "NSpeech"},
    {"NSpeechPlayExitPitStall", ABSENT_FREE, "NSpeech"},
    {"NSpeechPlayExitPitRow", ABSENT_FREE, "NSpeech"},
    {"NSpeechPlayAIExitPitRow", ABSENT_FREE, "NSpeech"},
};
AbsentTableC g_absent(11, "Race audio", "game/audio", kCalls);
}  // namespace

void NSpeechPlayPitService(Car_t*, const PitManagerOptions_t*) { g_absent.Call("NSpeechPlayPitService"); }
void NSpeechPlayExitPitStall(Car_t*, u32) { g_absent.Call("NSpeechPlayExitPitStall"); }
void NSpeechPlayExitPitRow(Car_t*) { g_absent.Call("NSpeechPlayExitPitRow"); }
void NSpeechPlayAIExitPitRow(Car_t*) { g_absent.Call("NSpeechPlayAIExitPitRow"); }
