// What the race event handlers ask of subsystems that are not built yet:
// these entry points answer from tables, one per owning subsystem (every
// call journaled with its cars as car indices, queries neutral). The owner
// deletes its entries when it lands.
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/modes/scenario.h"
#include "game/modes/speedzone.h"
#include "game/race/ai.h"
#include "game/race/quickcaution.h"
#include "game/race/respect.h"
#include "game/render/trackobj.h"
#include "game/world/car.h"

namespace {
constexpr AbsentCallT kAiCalls[] = {
    {"AICLUpdateCollisionRecord", ABSENT_FREE, "AICL"},
    {"AIRPProcessPassEvent", ABSENT_FREE, "AIRP"},
    {"AICarClearLeftSections", ABSENT_FREE, "AICar"},
};
AbsentTableC g_ai(6, "AI drivers", "game/race", kAiCalls);

constexpr AbsentCallT kRaceCalls[] = {
    {"StylePointsIGMgrC::ProcessCollision", ABSENT_FREE, "StylePointsIG"},
    {"StylePointsIGMgrC::ProcessPositionChange", ABSENT_FREE, "StylePointsIG"},
    {"StylePointsIGMgrC::ProcessPassEvent", ABSENT_FREE, "StylePointsIG"},
    {"StylePointsIGMgrC::ProcessRespectChange", ABSENT_FREE, "StylePointsIG"},
    {"RespectPortraitRegisterCollision", ABSENT_FREE, "Portrait"},
};
AbsentTableC g_race(5, "Race control", "game/race", kRaceCalls);

constexpr AbsentCallT kRenderCalls[] = {
    {"TrackLightsSetCaution", ABSENT_FREE, "TrackLights"},
};
AbsentTableC g_render(8, "Race presentation", "game/render", kRenderCalls);

constexpr AbsentCallT kModeCalls[] = {
    {"ScenarioDefGetIsCautionEventPending", ABSENT_FREE, "Scenario"},
    {"ScenarioDefSetIsCautionEventPending", ABSENT_FREE, "Scenario"},
    {"StylePointsManagerC::CheckQualifyingTasks", ABSENT_FREE, "StylePoints"},
};
AbsentTableC g_modes(14, "Career, season and game modes", "game/modes", kModeCalls);

int Idx(const Car_t* car) { return car ? int(CarGetIndex(car)) : -1; }

// Journals a call with two whole numbers and a magnitude.
u32 Log(AbsentTableC& table, const char* name, int a, int b, f32 value = 0.0f) {
  char arg[kAbsentArgSize];
  std::snprintf(arg, sizeof arg, "%d %d %.1f", a, b, double(value));
  return table.CallArg(name, arg);
}
}  // namespace

void AICLUpdateCollisionRecord(const Car_t* a, const Car_t* b, f32 magnitude) {
  Log(g_ai, "AICLUpdateCollisionRecord", Idx(a), Idx(b), magnitude);
}
void AIRPProcessPassEvent(Car_t* passing, Car_t* passed, f32 measure) {
  Log(g_ai, "AIRPProcessPassEvent", Idx(passing), Idx(passed), measure);
}
void AICarClearLeftSections(Car_t* car) { Log(g_ai, "AICarClearLeftSections", Idx(car), 0); }

void StylePointsIGMgrC::ProcessCollision(Car_t* car, s32 type, f32 magnitude) {
  Log(g_race, "StylePointsIGMgrC::ProcessCollision", Idx(car), type, magnitude);
}
void StylePointsIGMgrC::ProcessPositionChange(Car_t* car, s32 newPlace, s32 oldPlace) {
  char arg[kAbsentArgSize];
  std::snprintf(arg, sizeof arg, "%d %d %d", Idx(car), int(newPlace), int(oldPlace));
  g_race.CallArg("StylePointsIGMgrC::ProcessPositionChange", arg);
}
void StylePointsIGMgrC::ProcessPassEvent(Car_t* passing, Car_t* passed, f32 time) {
  Log(g_race, "StylePointsIGMgrC::ProcessPassEvent", Idx(passing), Idx(passed), time);
}
void StylePointsIGMgrC::ProcessRespectChange(u8 before, u8 after, Car_t* car) {
  char arg[kAbsentArgSize];
  std::snprintf(arg, sizeof arg, "%d %d %d", int(before), int(after), Idx(car));
  g_race.CallArg("StylePointsIGMgrC::ProcessRespectChange", arg);
}
void RespectPortraitRegisterCollision(Car_t* car, Car_t* other) {
  Log(g_race, "RespectPortraitRegisterCollision", Idx(car), Idx(other));
}

void TrackLightsSetCaution(u8 on) { Log(g_render, "TrackLightsSetCaution", on, 0); }

u8 ScenarioDefGetIsCautionEventPending() { return u8(g_modes.Call("ScenarioDefGetIsCautionEventPending")); }
void ScenarioDefSetIsCautionEventPending(u8 on) { Log(g_modes, "ScenarioDefSetIsCautionEventPending", on, 0); }
void StylePointsManagerC::CheckQualifyingTasks(s8 position) {
  Log(g_modes, "StylePointsManagerC::CheckQualifyingTasks", position, 0);
}
