// Race audio is not built yet: the calls the flow groups make answer from
// this table (every call journaled).
#include "Source/Common/absent/absent.h"
#include "game/audio/nsound.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"NSpeechPlayRaceIntro", ABSENT_FREE, "NSpeech"},
};
AbsentTableC g_absent(11, "Race audio", "game/audio", kCalls);
}  // namespace

void NSpeechPlayRaceIntro() { g_absent.Call("NSpeechPlayRaceIntro"); }
