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
    {"AIErrorConstructor", ABSENT_INIT, "AIError"},
    {"AIErrorDestructor", ABSENT_SHUTDOWN, "AIError"},
    {"AIBDConstructor", ABSENT_INIT, "AIBD"},
    {"AIBDDestructor", ABSENT_SHUTDOWN, "AIBD"},
    {"AIPDConstructor", ABSENT_INIT, "AIPD"},
    {"AIPDDestructor", ABSENT_SHUTDOWN, "AIPD"},
    {"AIRPConstructor", ABSENT_INIT, "AIRP"},
    {"AIRPDestructor", ABSENT_SHUTDOWN, "AIRP"},
    {"AISPlayerResetPitEntries", ABSENT_FREE, "AIState"},
    {"AISPregreenQualifyStateUpdateSpeed", ABSENT_FREE, "AIState"},
    {"AIErrorUpdate", ABSENT_FREE, "AIError"},
    {"AIBDUpdate", ABSENT_FREE, "AIBD"},
    {"AIErrorUpdateSpeeds", ABSENT_FREE, "AIError"},
    {"AIErrorUpdateSteering", ABSENT_FREE, "AIError"},
    {"AIErrorIsActive", ABSENT_FREE, "AIError"},
    {"AIErrorGetType", ABSENT_FREE, "AIError"},
    {"AIPDMakePitDecision", ABSENT_FREE, "AIPD"},
    {"AIPDCalculateTireDamage", ABSENT_FREE, "AIPD"},
    {"AIRPGetRating", ABSENT_FREE, "AIRP"},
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

void AIErrorConstructor() { g_absent.Call("AIErrorConstructor"); }
void AIErrorDestructor() { g_absent.Call("AIErrorDestructor"); }
void AIBDConstructor() { g_absent.Call("AIBDConstructor"); }
void AIBDDestructor() { g_absent.Call("AIBDDestructor"); }
void AIPDConstructor() { g_absent.Call("AIPDConstructor"); }
void AIPDDestructor() { g_absent.Call("AIPDDestructor"); }
void AIRPConstructor() { g_absent.Call("AIRPConstructor"); }
void AIRPDestructor() { g_absent.Call("AIRPDestructor"); }
void AISPlayerResetPitEntries() { g_absent.Call("AISPlayerResetPitEntries"); }
void AISPregreenQualifyStateUpdateSpeed(Car_t*) { g_absent.Call("AISPregreenQualifyStateUpdateSpeed"); }
void AIErrorUpdate() { g_absent.Call("AIErrorUpdate"); }
void AIBDUpdate() { g_absent.Call("AIBDUpdate"); }
void AIErrorUpdateSpeeds() { g_absent.Call("AIErrorUpdateSpeeds"); }
void AIErrorUpdateSteering() { g_absent.Call("AIErrorUpdateSteering"); }
u8 AIErrorIsActive(const Car_t*) { return u8(g_absent.Call("AIErrorIsActive")); }
s32 AIErrorGetType(const Car_t*) { return s32(g_absent.Call("AIErrorGetType")); }
void AIPDMakePitDecision(Car_t*) { g_absent.Call("AIPDMakePitDecision"); }
// Tire wear answers in thousandths; ratings answer the neutral 50.
f32 AIPDCalculateTireDamage(const Car_t*, u8) { return f32(g_absent.Call("AIPDCalculateTireDamage")) * 0.001f; }
u8 AIRPGetRating(const Car_t*, const Car_t*) { return u8(g_absent.Call("AIRPGetRating", 50)); }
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
