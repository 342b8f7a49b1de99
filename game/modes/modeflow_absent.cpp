// The scenarios are not built yet: the calls the mode flow groups make of
// them answer from this table (every call journaled, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "game/modes/lightning.h"
#include "game/modes/scenario.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/speedzone.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"ScenarioC::Update", ABSENT_FREE, "SZScenario"},
    {"ScenarioC::IsFinished", ABSENT_FREE, "SZScenario"},
    {"ScenarioC::EndImmediately", ABSENT_FREE, "SZScenario"},
    {"ScenarioC::GetExitTime", ABSENT_FREE, "SZScenario"},
};
AbsentTableC g_absent(14, "Career, season and game modes", "game/modes", kCalls);

}  // namespace

void ScenarioC::Update() { g_absent.Call("ScenarioC::Update"); }
u8 ScenarioC::IsFinished() { return u8(g_absent.Call("ScenarioC::IsFinished")); }
u8 ScenarioC::EndImmediately() { return u8(g_absent.Call("ScenarioC::EndImmediately")); }
u32 ScenarioC::GetExitTime() { return g_absent.Call("ScenarioC::GetExitTime"); }
