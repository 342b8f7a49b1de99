// What the manoeuvres ask of subsystems that are not built yet: each entry
// answers from its owner's table (journaled, neutral answers). The owner
// deletes its entries when it lands.
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/ai/aimneeds.h"
#include "game/ai/aibreakdown.h"
#include "game/ai/aipitdecision.h"
#include "game/ai/airespect.h"
#include "game/modes/scenario.h"
#include "game/modes/speedzone.h"

namespace {
constexpr AbsentCallT kPresentationCalls[] = {
    {"PitActionStartFakeEngineRev", ABSENT_FREE, "PitAction"},
};
AbsentTableC g_presentation(8, "Race presentation", "game/render", kPresentationCalls);
constexpr AbsentCallT kModeCalls[] = {
    {"ScenarioCarMgrC::EvalHighManeuver", ABSENT_FREE, "Scenario"},
    {"ScenarioCarMgrC::EvalLowManeuver", ABSENT_FREE, "Scenario"},
    {"ScenarioCarMgrC::ExecuteHighManeuver", ABSENT_FREE, "Scenario"},
    {"ScenarioCarMgrC::ExecuteLowManeuver", ABSENT_FREE, "Scenario"},
    {"SZScenarioGetRespectValue", ABSENT_FREE, "SpeedZone"},
};
AbsentTableC g_modes(14, "Career, season and game modes", "game/modes", kModeCalls);

// Asked for every car on every decision update: journaled only while a
// test scripts an answer.
u32 Quiet(AbsentTableC& t, const char* name) {
  u32 v = 0;
  return AbsentGetAnswer(name, &v) ? t.Call(name) : 0;
}
}  // namespace

void PitActionStartFakeEngineRev(Car_t*) { g_presentation.Call("PitActionStartFakeEngineRev"); }
// No scripted event is ever due and no action active until the modes exist.
u8 ScenarioCarMgrC::EvalHighManeuver(Car_t*) { return u8(Quiet(g_modes, "ScenarioCarMgrC::EvalHighManeuver")); }
u8 ScenarioCarMgrC::EvalLowManeuver(Car_t*) { return u8(Quiet(g_modes, "ScenarioCarMgrC::EvalLowManeuver")); }
void ScenarioCarMgrC::ExecuteHighManeuver(Car_t*) { g_modes.Call("ScenarioCarMgrC::ExecuteHighManeuver"); }
void ScenarioCarMgrC::ExecuteLowManeuver(Car_t*) { g_modes.Call("ScenarioCarMgrC::ExecuteLowManeuver"); }
// No all-star stop is made until the modes land.
// The scenario's respect value; neutral until the speed zone lands.
f32 SZScenarioGetRespectValue() { return f32(g_modes.Call("SZScenarioGetRespectValue", 50)); }
