// The AI services other AI modules provide are not built yet: they answer
// from this table (every call journaled, constructor and destructor pairs
// checked, queries neutral: no driver error, not racing for points).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/ai/aiservices.h"

namespace {
#define AI_STATE_CALLS(S)                                  \
  {"AIS" #S "StateEnter", ABSENT_FREE, "AIState"},        \
      {"AIS" #S "StateExit", ABSENT_FREE, "AIState"},     \
      {"AIS" #S "StateTransition", ABSENT_FREE, "AIState"},
#define AI_STATE_EXEC_CALLS(S) {"AIS" #S "StateExecute", ABSENT_FREE, "AIState"},
constexpr AbsentCallT kCalls[] = {
    {"AITrafficConstructor", ABSENT_INIT, "AITraffic"},
    {"AITrafficDestructor", ABSENT_SHUTDOWN, "AITraffic"},
    {"AIOBConstructor", ABSENT_INIT, "AIOB"},
    {"AIOBDestructor", ABSENT_SHUTDOWN, "AIOB"},
    {"AICLConstructor", ABSENT_INIT, "AICL"},
    {"AICLDestructor", ABSENT_SHUTDOWN, "AICL"},
    {"AIEventObserverCreateAndRegister", ABSENT_INIT, "AIObserver"},
    {"AIEventObserverUnregisterAndDestroy", ABSENT_SHUTDOWN, "AIObserver"},
    {"AISPlayerResetPitEntries", ABSENT_FREE, "AIState"},
    {"AISPregreenQualifyStateUpdateSpeed", ABSENT_FREE, "AIState"},
    {"AICLProcess", ABSENT_FREE, "AICL"},
    {"AICarTeleportOutOfGame", ABSENT_FREE, "AICar"},
    {"AICarWillRaceForPoints", ABSENT_FREE, "AICar"},
    {"AICarReturnToRace", ABSENT_FREE, "AICar"},
    AI_STATE_LIST(AI_STATE_CALLS) AI_STATE_EXEC_LIST(AI_STATE_EXEC_CALLS)};
#undef AI_STATE_CALLS
#undef AI_STATE_EXEC_CALLS
AbsentTableC g_absent(6, "AI drivers", "game/ai", kCalls);

void CallState(const char* name, s32 other) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%d", int(other));
  g_absent.CallArg(name, arg);
}
}  // namespace

void AITrafficConstructor() { g_absent.Call("AITrafficConstructor"); }
void AITrafficDestructor() { g_absent.Call("AITrafficDestructor"); }
void AIOBConstructor() { g_absent.Call("AIOBConstructor"); }
void AIOBDestructor() { g_absent.Call("AIOBDestructor"); }
void AICLConstructor() { g_absent.Call("AICLConstructor"); }
void AICLDestructor() { g_absent.Call("AICLDestructor"); }
void AIEventObserverCreateAndRegister() { g_absent.Call("AIEventObserverCreateAndRegister"); }
void AIEventObserverUnregisterAndDestroy() { g_absent.Call("AIEventObserverUnregisterAndDestroy"); }
void AISPlayerResetPitEntries() { g_absent.Call("AISPlayerResetPitEntries"); }
void AISPregreenQualifyStateUpdateSpeed(Car_t*) { g_absent.Call("AISPregreenQualifyStateUpdateSpeed"); }
void AICLProcess() { g_absent.Call("AICLProcess"); }
void AICarTeleportOutOfGame(Car_t*, u8) { g_absent.Call("AICarTeleportOutOfGame"); }
u8 AICarWillRaceForPoints(const Car_t*) { return u8(g_absent.Call("AICarWillRaceForPoints")); }
void AICarReturnToRace(Car_t*) { g_absent.Call("AICarReturnToRace"); }
#define AI_STATE_DEFINE(S)                                                                   \
  void AIS##S##StateEnter(Car_t*, s32 from) { CallState("AIS" #S "StateEnter", from); }     \
  void AIS##S##StateExit(Car_t*, s32 to) { CallState("AIS" #S "StateExit", to); }           \
  void AIS##S##StateTransition(Car_t*) { g_absent.Call("AIS" #S "StateTransition"); }
AI_STATE_LIST(AI_STATE_DEFINE)
#undef AI_STATE_DEFINE
#define AI_STATE_EXEC_DEFINE(S) \
  void AIS##S##StateExecute(Car_t*) { g_absent.Call("AIS" #S "StateExecute"); }
AI_STATE_EXEC_LIST(AI_STATE_EXEC_DEFINE)
#undef AI_STATE_EXEC_DEFINE
