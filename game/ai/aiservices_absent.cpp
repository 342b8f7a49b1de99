// The AI services other AI modules provide are not built yet: they answer
// from this table (every call journaled, constructor and destructor pairs
// checked, queries neutral: no driver error, not racing for points).

#include "Source/Common/absent/absent.h"
#include "game/ai/aiservices.h"

namespace {
// Each row gives a call name, its kind and its group. The names must match the strings passed to
// Call below letter for letter. A constructor and its destructor share a group, which is what lets
// the table pair them; calls that need no partner are marked free.
constexpr AbsentCallT kCalls[] = {
    {"AITrafficConstructor", ABSENT_INIT, "AITraffic"},
    {"AITrafficDestructor", ABSENT_SHUTDOWN, "AITraffic"},
    {"AIErrorConstructor", ABSENT_INIT, "AIError"},
    {"AIErrorDestructor", ABSENT_SHUTDOWN, "AIError"},
    {"AIBDConstructor", ABSENT_INIT, "AIBD"},
    {"AIBDDestructor", ABSENT_SHUTDOWN, "AIBD"},
    {"AIOBConstructor", ABSENT_INIT, "AIOB"},
    {"AIOBDestructor", ABSENT_SHUTDOWN, "AIOB"},
    {"AIPDConstructor", ABSENT_INIT, "AIPD"},
    {"AIPDDestructor", ABSENT_SHUTDOWN, "AIPD"},
    {"AIRPConstructor", ABSENT_INIT, "AIRP"},
    {"AIRPDestructor", ABSENT_SHUTDOWN, "AIRP"},
    {"AICLConstructor", ABSENT_INIT, "AICL"},
    {"AICLDestructor", ABSENT_SHUTDOWN, "AICL"},
    {"AIEventObserverCreateAndRegister", ABSENT_INIT, "AIObserver"},
    {"AIEventObserverUnregisterAndDestroy", ABSENT_SHUTDOWN, "AIObserver"},
    {"AIErrorUpdate", ABSENT_FREE, "AIError"},
    {"AIBDUpdate", ABSENT_FREE, "AIBD"},
    {"AIErrorUpdateSpeeds", ABSENT_FREE, "AIError"},
    {"AIErrorUpdateSteering", ABSENT_FREE, "AIError"},
    {"AIErrorIsActive", ABSENT_FREE, "AIError"},
    {"AIErrorGetType", ABSENT_FREE, "AIError"},
    {"AICLProcess", ABSENT_FREE, "AICL"},
    {"AICarTeleportOutOfGame", ABSENT_FREE, "AICar"},
    {"AICarWillRaceForPoints", ABSENT_FREE, "AICar"},
    {"AICarReturnToRace", ABSENT_FREE, "AICar"},
    {"AIPDMakePitDecision", ABSENT_FREE, "AIPD"},
    {"AIPDCalculateTireDamage", ABSENT_FREE, "AIPD"},
    {"AIRPGetRating", ABSENT_FREE, "AIRP"},
};
// All the functions below go through this one object, so an init and its matching shutdown are
// seen by the same table.
AbsentTableC g_absent(6, "AI drivers", "game/ai", kCalls);

}  // namespace

// A forwarder passes its own name and nothing else. Adding a service takes both a row in the table
// and a forwarder with the same spelling.
void AITrafficConstructor() { g_absent.Call("AITrafficConstructor"); }
void AITrafficDestructor() { g_absent.Call("AITrafficDestructor"); }
void AIErrorConstructor() { g_absent.Call("AIErrorConstructor"); }
void AIErrorDestructor() { g_absent.Call("AIErrorDestructor"); }
void AIBDConstructor() { g_absent.Call("AIBDConstructor"); }
void AIBDDestructor() { g_absent.Call("AIBDDestructor"); }
void AIOBConstructor() { g_absent.Call("AIOBConstructor"); }
void AIOBDestructor() { g_absent.Call("AIOBDestructor"); }
void AIPDConstructor() { g_absent.Call("AIPDConstructor"); }
void AIPDDestructor() { g_absent.Call("AIPDDestructor"); }
void AIRPConstructor() { g_absent.Call("AIRPConstructor"); }
void AIRPDestructor() { g_absent.Call("AIRPDestructor"); }
void AICLConstructor() { g_absent.Call("AICLConstructor"); }
void AICLDestructor() { g_absent.Call("AICLDestructor"); }
// The observer pair has different verbs in its names, so its shared group in the table is what
// ties the two together.
void AIEventObserverCreateAndRegister() { g_absent.Call("AIEventObserverCreateAndRegister"); }
void AIEventObserverUnregisterAndDestroy() { g_absent.Call("AIEventObserverUnregisterAndDestroy"); }
void AIErrorUpdate() { g_absent.Call("AIErrorUpdate"); }
void AIBDUpdate() { g_absent.Call("AIBDUpdate"); }
void AIErrorUpdateSpeeds() { g_absent.Call("AIErrorUpdateSpeeds"); }
void AIErrorUpdateSteering() { g_absent.Call("AIErrorUpdateSteering"); }
// The car is not read, so the answer is the same for each car and a null pointer does no harm. The
// answer is narrowed to eight bits.
u8 AIErrorIsActive(const Car_t*) { return u8(g_absent.Call("AIErrorIsActive")); }
s32 AIErrorGetType(const Car_t*) { return s32(g_absent.Call("AIErrorGetType")); }
void AICLProcess() { g_absent.Call("AICLProcess"); }
// The car is left untouched: it keeps its place and its state. CoolDown therefore meets the same
// car again on its next transition and repeats the call.
void AICarTeleportOutOfGame(Car_t*, u8) { g_absent.Call("AICarTeleportOutOfGame"); }
u8 AICarWillRaceForPoints(const Car_t*) { return u8(g_absent.Call("AICarWillRaceForPoints")); }
void AICarReturnToRace(Car_t*) { g_absent.Call("AICarReturnToRace"); }
// No pit flag is set on the car here, so this call by itself does not send a car to the pits.
void AIPDMakePitDecision(Car_t*) { g_absent.Call("AIPDMakePitDecision"); }
// Tire wear answers in thousandths; ratings answer the neutral 50.
f32 AIPDCalculateTireDamage(const Car_t*, u8) { return f32(g_absent.Call("AIPDCalculateTireDamage")) * 0.001f; }
// The 50 is handed to the table as the answer for this call, the middle of the 0 to 100 range.
// Both drivers are ignored, so a rating does not depend on who is asked about whom.
u8 AIRPGetRating(const Car_t*, const Car_t*) { return u8(g_absent.Call("AIRPGetRating", 50)); }
