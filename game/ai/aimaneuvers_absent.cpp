// The manoeuvres that are not built yet answer from this table: their
// evaluations never pass, so the priority list falls through to the
// manoeuvres that exist. The evaluations and the block look-out run for every
// car on every decision update: they are journaled only while a test scripts
// an answer for them, so they do not flood the journal.
#include "Source/Common/absent/absent.h"
#include "game/ai/aimaneuver.h"

namespace {
#define AIM_CALLS(M) {"AIM" #M "ManeuverEval", ABSENT_FREE, "AIManeuver"}, {"AIM" #M "ManeuverExecute", ABSENT_FREE, "AIManeuver"},
constexpr AbsentCallT kCalls[] = {
    AIM_OTHER_MANEUVERS(AIM_CALLS)
    {"AIMAvoidManeuverExecuteMulti", ABSENT_FREE, "AIManeuver"},
    {"AIMScenarioHighEval", ABSENT_FREE, "AIManeuver"},
    {"AIMScenarioHighExecute", ABSENT_FREE, "AIManeuver"},
    {"AIMScenarioLowEval", ABSENT_FREE, "AIManeuver"},
    {"AIMScenarioLowExecute", ABSENT_FREE, "AIManeuver"},
    {"AIMBExaminePotentialTargets", ABSENT_FREE, "AIManeuver"},
};
#undef AIM_CALLS
AbsentTableC g_absent(6, "AI drivers", "game/ai", kCalls);

u32 Quiet(const char* name) {
  u32 v = 0;
  return AbsentGetAnswer(name, &v) ? g_absent.Call(name) : 0;
}
}  // namespace

#define AIM_DEFINE(M)                                                                                \
  s32 AIM##M##ManeuverEval(Car_t*, AIManeuver_t*) { return s32(Quiet("AIM" #M "ManeuverEval")); } \
  void AIM##M##ManeuverExecute(Car_t*) { g_absent.Call("AIM" #M "ManeuverExecute"); }
AIM_OTHER_MANEUVERS(AIM_DEFINE)
#undef AIM_DEFINE
void AIMAvoidManeuverExecuteMulti(Car_t* const*) { g_absent.Call("AIMAvoidManeuverExecuteMulti"); }
s32 AIMScenarioHighEval(Car_t*, AIManeuver_t*) { return s32(Quiet("AIMScenarioHighEval")); }
void AIMScenarioHighExecute(Car_t*) { g_absent.Call("AIMScenarioHighExecute"); }
s32 AIMScenarioLowEval(Car_t*, AIManeuver_t*) { return s32(Quiet("AIMScenarioLowEval")); }
void AIMScenarioLowExecute(Car_t*) { g_absent.Call("AIMScenarioLowExecute"); }
void AIMBExaminePotentialTargets(Car_t*) { Quiet("AIMBExaminePotentialTargets"); }
