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
    {"AISPlayerResetPitEntries", ABSENT_FREE, "AIState"},
    {"AISPregreenQualifyStateUpdateSpeed", ABSENT_FREE, "AIState"},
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

void AISPlayerResetPitEntries() { g_absent.Call("AISPlayerResetPitEntries"); }
void AISPregreenQualifyStateUpdateSpeed(Car_t*) { g_absent.Call("AISPregreenQualifyStateUpdateSpeed"); }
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
