// Career, season and game modes is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "game/modes/allstar.h"
#include "game/modes/career.h"
#include "game/modes/lightning.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/speedzone.h"
#include "game/modes/racemodes.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"SeasonMgrInit", ABSENT_INIT, "Season"},
    {"SeasonMgrShutdown", ABSENT_SHUTDOWN, "Season"},
    {"CareerMgrInit", ABSENT_INIT, "Career"},
    {"CareerMgrShutdown", ABSENT_SHUTDOWN, "Career"},
    {"SeasonStatMgrInit", ABSENT_INIT, "SeasonStat"},
    {"SeasonStatMgrShutdown", ABSENT_SHUTDOWN, "SeasonStat"},
    {"UnlockRefresh", ABSENT_FREE, "Unlock"},
    {"SpeedZoneMgrInit", ABSENT_INIT, "SpeedZone"},
    {"SpeedZoneMgrShutdown", ABSENT_SHUTDOWN, "SpeedZone"},
    {"SpeedZoneMgrStartScenario", ABSENT_FREE, "SpeedZone"},
    {"SpeedZoneMgrEndScenario", ABSENT_FREE, "SpeedZone"},
    {"SpeedZoneMgrGetCachedId", ABSENT_FREE, "SpeedZone"},
    {"SZBlockArrowInit", ABSENT_INIT, "SZBlockArrow"},
    {"SZBlockArrowShutdown", ABSENT_SHUTDOWN, "SZBlockArrow"},
    {"StylePointsManagerC::Create", ABSENT_INIT, "StylePoints"},
    {"StylePointsManagerC::Destroy", ABSENT_SHUTDOWN, "StylePoints"},
    {"StylePointsManagerC::ResetAchievementsLog", ABSENT_FREE, "StylePoints"},
    {"StylePointsManagerC::LogAchievements", ABSENT_FREE, "StylePoints"},
    {"SeasonStatMgrUpdateDriverQualifyingTimeIfBetter", ABSENT_FREE, "SeasonStat"},
    {"ScenarioGetNumCars", ABSENT_FREE, "Scenario"},
    {"AllStarGetOriginalNumPlayers", ABSENT_FREE, "AllStar"},
    {"AllStarGetOriginalPlayerID", ABSENT_FREE, "AllStar"},
    {"CareerMgrGetUpgrades", ABSENT_FREE, "Career"},
    {"CareerGarageMgrGetUpgradeValue", ABSENT_FREE, "Career"},
    {"StylePointsManagerC::Instance", ABSENT_QUERY_UP, "StylePoints"},
    {"StylePointsManagerC::CheckForCompletedTasks", ABSENT_USE, "StylePoints"},
    {"SeasonStatMgrCalculateAwards", ABSENT_FREE, "SeasonStat"},
    {"AllStarRaceProcess", ABSENT_FREE, "AllStar"},
    {"AllStarIsTorvale", ABSENT_FREE, "AllStar"},
    {"AllStarIsSorvic", ABSENT_FREE, "AllStar"},
    {"AllStarSorvicComplete", ABSENT_FREE, "AllStar"},
    {"AllStarOrderSolmara500Cars", ABSENT_FREE, "AllStar"},
    {"AllStarGetCurRaceAllStarType", ABSENT_FREE, "AllStar"},
    {"ShowdownRewardPlayerForWinning", ABSENT_FREE, "AllStar"},
    {"ScenarioUpdatePlayerEvents", ABSENT_FREE, "Scenario"},
    {"TrophyMgrWinTrophy", ABSENT_FREE, "Trophy"},
    {"DravinMgrProcessRaceExit", ABSENT_FREE, "Dravin"},
};
AbsentTableC g_absent(14, "Career, season and game modes", "game/modes", kCalls);
}  // namespace

void SeasonMgrInit(s32) { g_absent.Call("SeasonMgrInit"); }
void SeasonMgrShutdown() { g_absent.Call("SeasonMgrShutdown"); }
void CareerMgrInit() { g_absent.Call("CareerMgrInit"); }
void CareerMgrShutdown() { g_absent.Call("CareerMgrShutdown"); }
void SeasonStatMgrInit() { g_absent.Call("SeasonStatMgrInit"); }
void SeasonStatMgrShutdown() { g_absent.Call("SeasonStatMgrShutdown"); }
void UnlockRefresh() { g_absent.Call("UnlockRefresh"); }
void SpeedZoneMgrInit() { g_absent.Call("SpeedZoneMgrInit"); }
void SpeedZoneMgrShutdown() { g_absent.Call("SpeedZoneMgrShutdown"); }
void SpeedZoneMgrStartScenario(s32) { g_absent.Call("SpeedZoneMgrStartScenario"); }
void SpeedZoneMgrEndScenario() { g_absent.Call("SpeedZoneMgrEndScenario"); }
s32 SpeedZoneMgrGetCachedId() { return s32(g_absent.Call("SpeedZoneMgrGetCachedId", u32(0))); }
void SZBlockArrowInit() { g_absent.Call("SZBlockArrowInit"); }
void SZBlockArrowShutdown() { g_absent.Call("SZBlockArrowShutdown"); }
void StylePointsManagerC::Create() { g_absent.Call("StylePointsManagerC::Create"); }
void StylePointsManagerC::Destroy() { g_absent.Call("StylePointsManagerC::Destroy"); }
void StylePointsManagerC::ResetAchievementsLog() { g_absent.Call("StylePointsManagerC::ResetAchievementsLog"); }
void StylePointsManagerC::LogAchievements() { g_absent.Call("StylePointsManagerC::LogAchievements"); }
void SeasonStatMgrUpdateDriverQualifyingTimeIfBetter(s32, s32, s32) {
  g_absent.Call("SeasonStatMgrUpdateDriverQualifyingTimeIfBetter");
}
s32 ScenarioGetNumCars() { return s32(g_absent.Call("ScenarioGetNumCars", 43)); }
s32 AllStarGetOriginalNumPlayers() { return s32(g_absent.Call("AllStarGetOriginalNumPlayers")); }
s32 AllStarGetOriginalPlayerID(s32) { return s32(g_absent.Call("AllStarGetOriginalPlayerID", u32(-2))); }
void CareerMgrGetUpgrades(CareerUpgrades_t* out) {
  g_absent.Call("CareerMgrGetUpgrades");
  *out = CareerUpgrades_t{};
}
s8 CareerGarageMgrGetUpgradeValue(f32, s32) { return s8(g_absent.Call("CareerGarageMgrGetUpgradeValue")); }
StylePointsManagerC* StylePointsManagerC::Instance() {
  static StylePointsManagerC stand;
  return g_absent.Call("StylePointsManagerC::Instance") ? &stand : nullptr;
}
void StylePointsManagerC::CheckForCompletedTasks(s32, s32, s32, s32, s32) {
  g_absent.Call("StylePointsManagerC::CheckForCompletedTasks");
}
void SeasonStatMgrCalculateAwards() { g_absent.Call("SeasonStatMgrCalculateAwards"); }
void AllStarRaceProcess() { g_absent.Call("AllStarRaceProcess"); }
u8 AllStarIsTorvale() { return u8(g_absent.Call("AllStarIsTorvale")); }
u8 AllStarIsSorvic() { return u8(g_absent.Call("AllStarIsSorvic")); }
u8 AllStarSorvicComplete() { return u8(g_absent.Call("AllStarSorvicComplete", 1)); }
void AllStarOrderSolmara500Cars() { g_absent.Call("AllStarOrderSolmara500Cars"); }
s32 AllStarGetCurRaceAllStarType() { return s32(g_absent.Call("AllStarGetCurRaceAllStarType", u32(-1))); }
void ShowdownRewardPlayerForWinning(u16) { g_absent.Call("ShowdownRewardPlayerForWinning"); }
void ScenarioUpdatePlayerEvents() { g_absent.Call("ScenarioUpdatePlayerEvents"); }
void TrophyMgrWinTrophy(u16) { g_absent.Call("TrophyMgrWinTrophy"); }
void DravinMgrProcessRaceExit() { g_absent.Call("DravinMgrProcessRaceExit"); }
