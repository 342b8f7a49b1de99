// The manoeuvres that are not built yet answer from this table: their
// evaluations never pass, so the priority list falls through to the
// manoeuvres that exist. The evaluations run for every car on every
// decision update: they are journaled only while a test scripts an answer
// for them, so they do not flood the journal.
#include "Source/Common/absent/absent.h"
#include "game/ai/aimaneuver.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"AIMScenarioHighEval", ABSENT_FREE, "AIManeuver"},
    {"AIMScenarioHighExecute", ABSENT_FREE, "AIManeuver"},
    {"AIMScenarioLowEval", ABSENT_FREE, "AIManeuver"},
    {"AIMScenarioLowExecute", ABSENT_FREE, "AIManeuver"},
};
AbsentTableC g_absent(6, "AI drivers", "game/ai", kCalls);

u32 Quiet(const char* name) {
  u32 v = 0;
  return AbsentGetAnswer(name, &v) ? g_absent.Call(name) : 0;
}
}  // namespace

s32 AIMScenarioHighEval(Car_t*, AIManeuver_t*) { return s32(Quiet("AIMScenarioHighEval")); }
void AIMScenarioHighExecute(Car_t*) { g_absent.Call("AIMScenarioHighExecute"); }
s32 AIMScenarioLowEval(Car_t*, AIManeuver_t*) { return s32(Quiet("AIMScenarioLowEval")); }
void AIMScenarioLowExecute(Car_t*) { g_absent.Call("AIMScenarioLowExecute"); }
