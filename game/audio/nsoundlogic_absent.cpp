// Race audio is not built yet: the sounds and speech race logic asks for
// answer from this table (every call journaled).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/audio/nsound.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"NSpeechPlayWrongWay", ABSENT_FREE, "NSpeech"},
    {"NSpeechPlayPreGreen", ABSENT_FREE, "NSpeech"},
    {"NSpeechPlayLightningStart", ABSENT_FREE, "NSpeech"},
    {"NSpeechPlayLightningFinish", ABSENT_FREE, "NSpeech"},
    {"NSpeechPlayStartingLineup", ABSENT_FREE, "NSpeech"},
    {"NSpeechPlayStartingLineupRow", ABSENT_FREE, "NSpeech"},
};
AbsentTableC g_absent(11, "Race audio", "game/audio", kCalls);
}  // namespace

void NSpeechPlayWrongWay(Car_t*) { g_absent.Call("NSpeechPlayWrongWay"); }
void NSpeechPlayPreGreen() { g_absent.Call("NSpeechPlayPreGreen"); }
void NSpeechPlayLightningStart() { g_absent.Call("NSpeechPlayLightningStart"); }
void NSpeechPlayLightningFinish(Car_t*) { g_absent.Call("NSpeechPlayLightningFinish"); }
void NSpeechPlayStartingLineup() { g_absent.Call("NSpeechPlayStartingLineup"); }
void NSpeechPlayStartingLineupRow(s32, Car_t*, Car_t*) { g_absent.Call("NSpeechPlayStartingLineupRow"); }
