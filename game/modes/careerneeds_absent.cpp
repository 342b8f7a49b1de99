// The career core's calls into the agent, charity events, showdowns, the
// all-star schedule, merchandise, the speed zone's scenario cache and the
// custom car, which are not built yet, answer from this table (every call
// journaled with its arguments).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/modes/careerneeds_absent.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"AgentAddContractMessage", ABSENT_FREE, "Agent"},
    {"AgentAddTestingMessage", ABSENT_FREE, "Agent"},
    {"AgentAddTestingReportMessage", ABSENT_FREE, "Agent"},
    {"AgentAddSponsorMessage", ABSENT_FREE, "Agent"},
    {"AgentCheckHelpMessages", ABSENT_FREE, "Agent"},
    {"AgentCheckSponsorMessages", ABSENT_FREE, "Agent"},
    {"AgentCheckStandingsMessages", ABSENT_FREE, "Agent"},
    {"AgentCheckPitCrewMessages", ABSENT_FREE, "Agent"},
    {"CharityEventsEvaluatePlayer", ABSENT_FREE, "Charity"},
    {"ShowdownGenerateChallenges", ABSENT_FREE, "Showdown"},
    {"AllStarUpdateSeasonSchedule", ABSENT_FREE, "AllStar"},
    {"MerchandiseManagerC::Create", ABSENT_INIT, "Merchandise"},
    {"MerchandiseManagerC::Destroy", ABSENT_SHUTDOWN, "Merchandise"},
    {"MerchandiseManagerC::Process", ABSENT_FREE, "Merchandise"},
    {"MerchandiseManagerC::WipePreviousSales", ABSENT_FREE, "Merchandise"},
    {"SpeedZoneMgrCacheId", ABSENT_FREE, "SpeedZone"},
    {"CustomCarDBSelectCar", ABSENT_FREE, "CustomCar"},
};
AbsentTableC g_absent(14, "Career, season and game modes", "game/modes", kCalls);

void CallWith(const char* name, s32 a, s32 b = 0, s32 c = 0, s32 d = 0) {
  char arg[kAbsentArgSize];
  std::snprintf(arg, sizeof arg, "%d %d %d %d", int(a), int(b), int(c), int(d));
  g_absent.CallArg(name, arg);
}
}  // namespace

void AgentAddContractMessage(s32 kind, s32 series, s32 contract, s32 value) {
  CallWith("AgentAddContractMessage", kind, series, contract, value);
}
void AgentAddTestingMessage(s32 week, s32 day, s32 contract, s32 race) {
  CallWith("AgentAddTestingMessage", week, day, contract, race);
}
void AgentAddTestingReportMessage(s32 grade, s32 contract) { CallWith("AgentAddTestingReportMessage", grade, contract); }
void AgentAddSponsorMessage(s32 kind, s32 series, s32 sponsor, s32 rank) {
  CallWith("AgentAddSponsorMessage", kind, series, sponsor, rank);
}
void AgentCheckHelpMessages() { g_absent.Call("AgentCheckHelpMessages"); }
void AgentCheckSponsorMessages(u16 raceId) { CallWith("AgentCheckSponsorMessages", raceId); }
void AgentCheckStandingsMessages(u16 raceId) { CallWith("AgentCheckStandingsMessages", raceId); }
void AgentCheckPitCrewMessages(u16 raceId) { CallWith("AgentCheckPitCrewMessages", raceId); }
void CharityEventsEvaluatePlayer() { g_absent.Call("CharityEventsEvaluatePlayer"); }
void ShowdownGenerateChallenges() { g_absent.Call("ShowdownGenerateChallenges"); }
void AllStarUpdateSeasonSchedule() { g_absent.Call("AllStarUpdateSeasonSchedule"); }
void MerchandiseManagerCreate() { g_absent.Call("MerchandiseManagerC::Create"); }
void MerchandiseManagerDestroy() { g_absent.Call("MerchandiseManagerC::Destroy"); }
void MerchandiseManagerProcess() { g_absent.Call("MerchandiseManagerC::Process"); }
void MerchandiseManagerWipePreviousSales() { g_absent.Call("MerchandiseManagerC::WipePreviousSales"); }
void SpeedZoneMgrCacheId(s32 scenario) { CallWith("SpeedZoneMgrCacheId", scenario); }
void CustomCarDBSelectCar(s32 player, s32 car) { CallWith("CustomCarDBSelectCar", player, car); }
