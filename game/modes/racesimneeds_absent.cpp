// Career, season and game modes is not built yet: the calendar, garage and
// contract calls of the race simulator and draft sharing answer from this
// table (every call journaled, queries neutral: no appointments, the default
// date, garage stats of 50, a neutral hero-versus-villain level).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/modes/career.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/speedzone.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"SeasonDateC::GetCurDate", ABSENT_FREE, "Date"},
    {"SeasonDateC::SetCurDate", ABSENT_FREE, "Date"},
    {"SeasonDateC::SetCurWeek", ABSENT_FREE, "Date"},
    {"SeasonDateC::SetCurDay", ABSENT_FREE, "Date"},
    {"SeasonScheduleC::GetNextAppointmentToAttend", ABSENT_FREE, "Schedule"},
    {"SeasonScheduleC::IterateAppointments", ABSENT_FREE, "Schedule"},
    {"SeasonScheduleC::GetAppointmentAttendance", ABSENT_FREE, "Schedule"},
    {"SeasonScheduleC::GetNumActiveAppointments", ABSENT_FREE, "Schedule"},
    {"SeasonScheduleC::GetLatestAppointmentInASeries", ABSENT_FREE, "Schedule"},
    {"CareerGarageMgrGetEngineStats", ABSENT_FREE, "Career"},
    {"CareerGarageMgrGetAerodynamicsStats", ABSENT_FREE, "Career"},
    {"CareerGarageMgrGetSuspensionStats", ABSENT_FREE, "Career"},
    {"CareerPlayerLevelGetHvsV", ABSENT_FREE, "Career"},
    {"ContractManagerC::ReportTestingResults", ABSENT_FREE, "Contract"},
    {"StylePointsManagerC::AddPoints", ABSENT_FREE, "StylePoints"},
    {"StylePointsManagerC::SetDraftingTime", ABSENT_FREE, "StylePoints"},
};
AbsentTableC g_absent(14, "Career, season and game modes", "game/modes", kCalls);

// An appointment whose race id (low half) and flags (high half) a test answers.
void Appointment(const char* call, SeasonAppointmentT* out) {
  const u32 v = g_absent.Call(call, 0xFFFF);
  *out = SeasonAppointmentT{};
  out->raceId = u16(v & 0xFFFF);
  out->sessions = u16(v >> 16);
}
}  // namespace

void SeasonDateC::GetCurDate(SeasonDateC* out) {
  g_absent.Call("SeasonDateC::GetCurDate");
  *out = SeasonDateC{};
}
void SeasonDateC::SetCurDate(const SeasonDateC*) { g_absent.Call("SeasonDateC::SetCurDate"); }
void SeasonDateC::SetCurWeek(u8) { g_absent.Call("SeasonDateC::SetCurWeek"); }
void SeasonDateC::SetCurDay(u32) { g_absent.Call("SeasonDateC::SetCurDay"); }
void SeasonScheduleC::GetNextAppointmentToAttend(SeasonAppointmentT* out) {
  Appointment("SeasonScheduleC::GetNextAppointmentToAttend", out);
}
void SeasonScheduleC::IterateAppointments(s32, u8, u32, u8, u32, IterateFn) {
  g_absent.Call("SeasonScheduleC::IterateAppointments");
}
s32 SeasonScheduleC::GetAppointmentAttendance(const SeasonAppointmentT*) {
  return s32(g_absent.Call("SeasonScheduleC::GetAppointmentAttendance", 2));
}
s32 SeasonScheduleC::GetNumActiveAppointments(const SeasonDateC*) {
  return s32(g_absent.Call("SeasonScheduleC::GetNumActiveAppointments"));
}
void SeasonScheduleC::GetLatestAppointmentInASeries(SeasonAppointmentT* out, s32, const SeasonDateC*, u8) {
  Appointment("SeasonScheduleC::GetLatestAppointmentInASeries", out);
}
f32 CareerGarageMgrGetEngineStats(s32) { return f32(g_absent.Call("CareerGarageMgrGetEngineStats", 50)); }
f32 CareerGarageMgrGetAerodynamicsStats(s32) { return f32(g_absent.Call("CareerGarageMgrGetAerodynamicsStats", 50)); }
f32 CareerGarageMgrGetSuspensionStats(s32) { return f32(g_absent.Call("CareerGarageMgrGetSuspensionStats", 50)); }
s32 CareerPlayerLevelGetHvsV() { return s32(g_absent.Call("CareerPlayerLevelGetHvsV")); }
void ContractManagerC::ReportTestingResults(s32, s32) { g_absent.Call("ContractManagerC::ReportTestingResults"); }
void StylePointsManagerC::AddPoints(s32 points) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", int(points));
  g_absent.CallArg("StylePointsManagerC::AddPoints", text);
}
void StylePointsManagerC::SetDraftingTime(u8, f32) { g_absent.Call("StylePointsManagerC::SetDraftingTime"); }
