// Race control is not built yet: the race simulator, the pre-green restart and
// the shared draft answer from
// this table (every call journaled, queries neutral: an empty queue). A test
// scripts a queue with answers: the count, and the next appointment's race id
// and flags.
#include "Source/Common/absent/absent.h"
#include "game/race/racelogic.h"
#include "game/race/racesim.h"
#include "game/race/respect.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"RSIM_NumApptsOnQueue", ABSENT_FREE, "RaceSim"},
    {"RSIM_GetNextAppointment", ABSENT_FREE, "RaceSim"},
    {"RSIM_GetCurrentAppointment", ABSENT_FREE, "RaceSim"},
    {"RSIM_SetSimulationActivity", ABSENT_FREE, "RaceSim"},
    {"RSIM_SimulateAppt", ABSENT_FREE, "RaceSim"},
    {"RSIM_FinishSimulatingPastEvents", ABSENT_FREE, "RaceSim"},
    {"RSIM_ClearQueuedAppointments", ABSENT_FREE, "RaceSim"},
    {"ShareDraftGetActiveCar", ABSENT_FREE, "ShareDraft"},
    {"RSIM_SimulatePartialRace", ABSENT_FREE, "RSIM"},
};
AbsentTableC g_absent(5, "Race control", "game/race", kCalls);

// An appointment whose race id (low half) and flags (high half) a test answers.
void Appointment(const char* call, SeasonAppointmentT* out) {
  const u32 v = g_absent.Call(call, 0xFFFF);
  *out = SeasonAppointmentT{};
  out->raceId = u16(v & 0xFFFF);
  out->sessions = u16(v >> 16);
}
}  // namespace

s32 RSIM_NumApptsOnQueue() { return s32(g_absent.Call("RSIM_NumApptsOnQueue")); }
void RSIM_GetNextAppointment(SeasonAppointmentT* out) { Appointment("RSIM_GetNextAppointment", out); }
void RSIM_GetCurrentAppointment(SeasonAppointmentT* out) { Appointment("RSIM_GetCurrentAppointment", out); }
void RSIM_SetSimulationActivity(u8) { g_absent.Call("RSIM_SetSimulationActivity"); }
void RSIM_SimulateAppt() { g_absent.Call("RSIM_SimulateAppt"); }
void RSIM_FinishSimulatingPastEvents() { g_absent.Call("RSIM_FinishSimulatingPastEvents"); }
void RSIM_ClearQueuedAppointments() { g_absent.Call("RSIM_ClearQueuedAppointments"); }
Car_t* ShareDraftGetActiveCar(s32) {
  g_absent.Call("ShareDraftGetActiveCar");
  return nullptr;
}
void RSIM_SimulatePartialRace() { g_absent.Call("RSIM_SimulatePartialRace"); }

