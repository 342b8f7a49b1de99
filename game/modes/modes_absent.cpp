// Career, season and game modes is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "game/modes/merchandise.h"
#include "game/modes/allstar.h"
#include "game/modes/career.h"
#include "game/modes/lightning.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/speedzone.h"
#include "game/modes/allstar.h"
#include "game/modes/scenario.h"

// No speed-zone scenario exists until its mode is built.
ScenarioC* SZScn_pObj = nullptr;
#include "game/modes/racemodes.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"SpeedZoneMgrInit", ABSENT_INIT, "SpeedZone"},
    {"SpeedZoneMgrShutdown", ABSENT_SHUTDOWN, "SpeedZone"},
    {"SpeedZoneMgrStartScenario", ABSENT_FREE, "SpeedZone"},
    {"SpeedZoneMgrEndScenario", ABSENT_FREE, "SpeedZone"},
    {"SpeedZoneMgrGetCachedId", ABSENT_FREE, "SpeedZone"},
    {"SZBlockArrowInit", ABSENT_INIT, "SZBlockArrow"},
    {"SZBlockArrowShutdown", ABSENT_SHUTDOWN, "SZBlockArrow"},
    {"ScenarioGetNumCars", ABSENT_FREE, "Scenario"},
    {"ScenarioSelectCars", ABSENT_FREE, "Scenario"},
    {"ScenarioGetDifficulty", ABSENT_FREE, "Scenario"},
    {"ScenarioGetAllStarRaceType", ABSENT_FREE, "Scenario"},
    {"ScenarioGetTotalLaps", ABSENT_FREE, "Scenario"},
    {"ScenarioDefGetIsCautionRestart", ABSENT_FREE, "Scenario"},
    {"ScenarioDefGetSpeechTypeId", ABSENT_FREE, "Scenario"},
    {"ScenarioDefGetDoesCautionEventExist", ABSENT_FREE, "Scenario"},
    {"ScenarioCarMgrC::SelectCars", ABSENT_FREE, "SZScenario"},
    {"ScenarioC::GetAssistSettings", ABSENT_FREE, "SZScenario"},
    {"ScenarioC::GetSkillLevel", ABSENT_FREE, "SZScenario"},
    {"ScenarioC::GetCarMgr", ABSENT_FREE, "SZScenario"},
    {"ScenarioUpdatePlayerEvents", ABSENT_FREE, "Scenario"},
    {"MerchandiseManagerC::ReloadPaletteWithDriverColors", ABSENT_FREE, "Merchandise"},
};
AbsentTableC g_absent(14, "Career, season and game modes", "game/modes", kCalls);
}  // namespace

void SpeedZoneMgrInit() { g_absent.Call("SpeedZoneMgrInit"); }
void SpeedZoneMgrShutdown() { g_absent.Call("SpeedZoneMgrShutdown"); }
void SpeedZoneMgrStartScenario(s32) { g_absent.Call("SpeedZoneMgrStartScenario"); }
void SpeedZoneMgrEndScenario() { g_absent.Call("SpeedZoneMgrEndScenario"); }
s32 SpeedZoneMgrGetCachedId() { return s32(g_absent.Call("SpeedZoneMgrGetCachedId", u32(0))); }
void SZBlockArrowInit() { g_absent.Call("SZBlockArrowInit"); }
void SZBlockArrowShutdown() { g_absent.Call("SZBlockArrowShutdown"); }
s32 ScenarioGetNumCars() { return s32(g_absent.Call("ScenarioGetNumCars", 1)); }
void ScenarioSelectCars() { g_absent.Call("ScenarioSelectCars"); }
s32 ScenarioGetDifficulty() { return s32(g_absent.Call("ScenarioGetDifficulty", 1)); }
s32 ScenarioGetAllStarRaceType() { return s32(g_absent.Call("ScenarioGetAllStarRaceType", u32(-1))); }
s32 ScenarioGetTotalLaps() { return s32(g_absent.Call("ScenarioGetTotalLaps", 1)); }
u8 ScenarioDefGetIsCautionRestart() { return u8(g_absent.Call("ScenarioDefGetIsCautionRestart", 0)); }
s32 ScenarioDefGetSpeechTypeId() { return s32(g_absent.Call("ScenarioDefGetSpeechTypeId", 0)); }
u8 ScenarioDefGetDoesCautionEventExist() { return u8(g_absent.Call("ScenarioDefGetDoesCautionEventExist", 0)); }
void ScenarioCarMgrC::SelectCars() { g_absent.Call("ScenarioCarMgrC::SelectCars"); }
void ScenarioC::GetAssistSettings(u8*, s32*, u8*) { g_absent.Call("ScenarioC::GetAssistSettings"); }
s32 ScenarioC::GetSkillLevel() { return s32(g_absent.Call("ScenarioC::GetSkillLevel", 1)); }
ScenarioCarMgrC* ScenarioC::GetCarMgr() {
  g_absent.Call("ScenarioC::GetCarMgr");
  return nullptr;
}
void ScenarioUpdatePlayerEvents() { g_absent.Call("ScenarioUpdatePlayerEvents"); }
void MerchandiseManagerC::ReloadPaletteWithDriverColors(u16, void*) {
  g_absent.Call("MerchandiseManagerC::ReloadPaletteWithDriverColors");
}
