// Race audio is not built yet: the calls the flow groups make answer from
// this table (every call journaled).
#include "Source/Common/absent/absent.h"
#include "game/audio/nsound.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"NSndAIEngineMute", ABSENT_FREE, "NSndAIEngine"},
    {"NSndAIEngineUpdate", ABSENT_FREE, "NSndAIEngine"},
    {"NSndWindMute", ABSENT_FREE, "NSndWind"},
    {"NSndWindUpdate", ABSENT_FREE, "NSndWind"},
    {"NSpeechPlayRaceIntro", ABSENT_FREE, "NSpeech"},
};
AbsentTableC g_absent(11, "Race audio", "game/audio", kCalls);
}  // namespace

void NSndAIEngineMute(u8 mute) { g_absent.CallArg("NSndAIEngineMute", mute ? "1" : "0"); }
void NSndAIEngineUpdate() { g_absent.Call("NSndAIEngineUpdate"); }
void NSndWindMute(u8 mute) { g_absent.CallArg("NSndWindMute", mute ? "1" : "0"); }
void NSndWindUpdate() { g_absent.Call("NSndWindUpdate"); }
void NSpeechPlayRaceIntro() { g_absent.Call("NSpeechPlayRaceIntro"); }
