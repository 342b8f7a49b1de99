// What the manoeuvres ask of subsystems that are not built yet: each entry
// answers from its owner's table (journaled, neutral answers: no impulse
// exchanged, no obstacles). The owner deletes its entries when it lands.
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/ai/aimneeds.h"
#include "game/modes/scenario.h"

namespace {
constexpr AbsentCallT kAiCalls[] = {
    {"AIRPProcessPaybackEvent", ABSENT_FREE, "AIRP"},
    {"AIRPProcessPaybackCompleteEvent", ABSENT_FREE, "AIRP"},
    {"AICLGetImpulseSubTotal", ABSENT_FREE, "AICL"},
    {"AIOBProcess", ABSENT_FREE, "AIOB"},
    {"AIOBFindPath", ABSENT_FREE, "AIOB"},
};
AbsentTableC g_ai(6, "AI drivers", "game/ai", kAiCalls);
constexpr AbsentCallT kRaceCalls[] = {
    {"RespectPortraitRegisterNoBlock", ABSENT_FREE, "Portrait"},
    {"RespectPortraitRegisterBlocking", ABSENT_FREE, "Portrait"},
    {"RespectPortraitRegisterMoveAside", ABSENT_FREE, "Portrait"},
};
AbsentTableC g_race(5, "Race control", "game/race", kRaceCalls);
constexpr AbsentCallT kSoundCalls[] = {
    {"NSpeechPlayGainer", ABSENT_FREE, "NSpeech"},
};
AbsentTableC g_sound(11, "Race audio", "game/audio", kSoundCalls);
constexpr AbsentCallT kWorldCalls[] = {
    {"CarTurnOnFakeTireSmoke", ABSENT_FREE, "CarEffects"},
};
AbsentTableC g_world(4, "Race world", "game/world", kWorldCalls);
constexpr AbsentCallT kPresentationCalls[] = {
    {"PitActionStartFakeEngineRev", ABSENT_FREE, "PitAction"},
};
AbsentTableC g_presentation(8, "Race presentation", "game/render", kPresentationCalls);
constexpr AbsentCallT kModeCalls[] = {
    {"ScenarioCheckForEvent", ABSENT_FREE, "Scenario"},
    {"ScenarioCarMgrC::EvalHighManeuver", ABSENT_FREE, "Scenario"},
    {"ScenarioCarMgrC::EvalLowManeuver", ABSENT_FREE, "Scenario"},
    {"ScenarioCarMgrC::ExecuteHighManeuver", ABSENT_FREE, "Scenario"},
    {"ScenarioCarMgrC::ExecuteLowManeuver", ABSENT_FREE, "Scenario"},
};
AbsentTableC g_modes(14, "Career, season and game modes", "game/modes", kModeCalls);

// Asked for every car on every decision update: journaled only while a
// test scripts an answer.
u32 Quiet(AbsentTableC& t, const char* name) {
  u32 v = 0;
  return AbsentGetAnswer(name, &v) ? t.Call(name) : 0;
}
}  // namespace

void RespectPortraitRegisterNoBlock(Car_t*, Car_t*) { g_race.Call("RespectPortraitRegisterNoBlock"); }
void RespectPortraitRegisterBlocking(Car_t*, Car_t*) { g_race.Call("RespectPortraitRegisterBlocking"); }
void RespectPortraitRegisterMoveAside(Car_t*, Car_t*) { g_race.Call("RespectPortraitRegisterMoveAside"); }
void AIRPProcessPaybackEvent(Car_t*, Car_t*) { g_ai.Call("AIRPProcessPaybackEvent"); }
void AIRPProcessPaybackCompleteEvent(Car_t*, Car_t*, s32) { g_ai.Call("AIRPProcessPaybackCompleteEvent"); }
f32 AICLGetImpulseSubTotal(const Car_t*, const Car_t*) { return f32(Quiet(g_ai, "AICLGetImpulseSubTotal")); }
u8 AIOBProcess(Car_t*) { return u8(Quiet(g_ai, "AIOBProcess")); }
void AIOBFindPath(const Car_t*, AIOBPath_t* path) {
  if (path) *path = AIOBPath_t{1, 0.0f, 0.0f, 0.0f, 0.0f, 0};
  g_ai.Call("AIOBFindPath");
}
void NSpeechPlayGainer(Car_t*, Car_t*, u32 kind, u32 flags) {
  char arg[24];
  std::snprintf(arg, sizeof arg, "%u %#x", unsigned(kind), unsigned(flags));
  g_sound.CallArg("NSpeechPlayGainer", arg);
}
void CarTurnOnFakeTireSmoke(Car_t*) { g_world.Call("CarTurnOnFakeTireSmoke"); }
void PitActionStartFakeEngineRev(Car_t*) { g_presentation.Call("PitActionStartFakeEngineRev"); }
// No scripted event is ever due and no action active until the modes exist.
s32 ScenarioCheckForEvent(Car_t*, AIManeuver_t*) { return s32(Quiet(g_modes, "ScenarioCheckForEvent")); }
u8 ScenarioCarMgrC::EvalHighManeuver(Car_t*) { return u8(Quiet(g_modes, "ScenarioCarMgrC::EvalHighManeuver")); }
u8 ScenarioCarMgrC::EvalLowManeuver(Car_t*) { return u8(Quiet(g_modes, "ScenarioCarMgrC::EvalLowManeuver")); }
void ScenarioCarMgrC::ExecuteHighManeuver(Car_t*) { g_modes.Call("ScenarioCarMgrC::ExecuteHighManeuver"); }
void ScenarioCarMgrC::ExecuteLowManeuver(Car_t*) { g_modes.Call("ScenarioCarMgrC::ExecuteLowManeuver"); }
