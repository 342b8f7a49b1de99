// Career, season and game modes is not built yet: the managers the mode flow
// groups call answer from this table (every call journaled, queries neutral:
// no appointment, no flag, an incomplete year). Appointments take a test's
// answer as race id (low half) and flags (high half).
#include "Source/Common/absent/absent.h"
#include "game/modes/lightning.h"
#include "game/modes/scenario.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/speedzone.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"SeasonMgrStartAppt", ABSENT_FREE, "Season"},
    {"CareerMgrStartAppt", ABSENT_FREE, "Career"},
    {"SeasonMgrFinishAppt", ABSENT_FREE, "Season"},
    {"CareerMgrFinishAppt", ABSENT_FREE, "Career"},
    {"SeasonMgrGetNextAppt", ABSENT_FREE, "Season"},
    {"SeasonMgrSetNextAppt", ABSENT_FREE, "Season"},
    {"SeasonMgrStartNewYear", ABSENT_FREE, "Season"},
    {"SeasonMgrEndOfYear", ABSENT_FREE, "Season"},
    {"SeasonMgrUnlockChampionshipCard", ABSENT_FREE, "Season"},
    {"CareerMgrRestoreCachedDriverInfo", ABSENT_FREE, "Career"},
    {"DravinMgrGetContinueToNextRaceFlag", ABSENT_FREE, "Dravin"},
    {"DravinMgrSetContinueToNextRaceFlag", ABSENT_FREE, "Dravin"},
    {"SeasonScheduleC::GetNextRaceToAttend", ABSENT_FREE, "Schedule"},
    {"EconomyManagerC::GetBalance", ABSENT_FREE, "Economy"},
    {"HiredDriverManagerC::GetHiredBackupDriverSalary", ABSENT_FREE, "Hired"},
    {"HiredDriverManagerC::FireBackupDriver", ABSENT_FREE, "Hired"},
    {"ScenarioMonitorTasks", ABSENT_FREE, "Scenario"},
    {"ScenarioEndImmediately", ABSENT_FREE, "Scenario"},
    {"ScenarioStartExitTimer", ABSENT_FREE, "Scenario"},
    {"ScenarioTransition", ABSENT_FREE, "Scenario"},
    {"ScenarioC::Update", ABSENT_FREE, "SZScenario"},
    {"ScenarioC::IsFinished", ABSENT_FREE, "SZScenario"},
    {"ScenarioC::EndImmediately", ABSENT_FREE, "SZScenario"},
    {"ScenarioC::GetExitTime", ABSENT_FREE, "SZScenario"},
    {"StylePointsManagerC::SetAchievementCompleted", ABSENT_FREE, "StylePoints"},
};
AbsentTableC g_absent(14, "Career, season and game modes", "game/modes", kCalls);

void Appointment(const char* call, SeasonAppointmentT* out) {
  const u32 v = g_absent.Call(call, 0xFFFF);
  *out = SeasonAppointmentT{};
  out->raceId = u16(v & 0xFFFF);
  out->sessions = u16(v >> 16);
}
}  // namespace

void SeasonMgrStartAppt(const SeasonAppointmentT*) { g_absent.Call("SeasonMgrStartAppt"); }
void CareerMgrStartAppt(const SeasonAppointmentT*) { g_absent.Call("CareerMgrStartAppt"); }
void SeasonMgrFinishAppt() { g_absent.Call("SeasonMgrFinishAppt"); }
void CareerMgrFinishAppt() { g_absent.Call("CareerMgrFinishAppt"); }
void SeasonMgrGetNextAppt(SeasonAppointmentT* out) { Appointment("SeasonMgrGetNextAppt", out); }
void SeasonMgrSetNextAppt(const SeasonAppointmentT*) { g_absent.Call("SeasonMgrSetNextAppt"); }
void SeasonMgrStartNewYear(s32, s32) { g_absent.Call("SeasonMgrStartNewYear"); }
s32 SeasonMgrEndOfYear() { return s32(g_absent.Call("SeasonMgrEndOfYear")); }
void SeasonMgrUnlockChampionshipCard() { g_absent.Call("SeasonMgrUnlockChampionshipCard"); }
void CareerMgrRestoreCachedDriverInfo() { g_absent.Call("CareerMgrRestoreCachedDriverInfo"); }
u8 DravinMgrGetContinueToNextRaceFlag() { return u8(g_absent.Call("DravinMgrGetContinueToNextRaceFlag")); }
void DravinMgrSetContinueToNextRaceFlag(u8) { g_absent.Call("DravinMgrSetContinueToNextRaceFlag"); }
void SeasonScheduleC::GetNextRaceToAttend(SeasonAppointmentT* out) { Appointment("SeasonScheduleC::GetNextRaceToAttend", out); }
s32 EconomyManagerC::GetBalance() { return s32(g_absent.Call("EconomyManagerC::GetBalance")); }
s32 HiredDriverManagerC::GetHiredBackupDriverSalary(s32) {
  return s32(g_absent.Call("HiredDriverManagerC::GetHiredBackupDriverSalary"));
}
void HiredDriverManagerC::FireBackupDriver(s32) { g_absent.Call("HiredDriverManagerC::FireBackupDriver"); }
void ScenarioMonitorTasks() { g_absent.Call("ScenarioMonitorTasks"); }
u8 ScenarioEndImmediately() { return u8(g_absent.Call("ScenarioEndImmediately")); }
void ScenarioStartExitTimer() { g_absent.Call("ScenarioStartExitTimer"); }
u8 ScenarioTransition() { return u8(g_absent.Call("ScenarioTransition")); }
void ScenarioC::Update() { g_absent.Call("ScenarioC::Update"); }
u8 ScenarioC::IsFinished() { return u8(g_absent.Call("ScenarioC::IsFinished")); }
u8 ScenarioC::EndImmediately() { return u8(g_absent.Call("ScenarioC::EndImmediately")); }
u32 ScenarioC::GetExitTime() { return g_absent.Call("ScenarioC::GetExitTime"); }
void StylePointsManagerC::SetAchievementCompleted(s32) { g_absent.Call("StylePointsManagerC::SetAchievementCompleted"); }
