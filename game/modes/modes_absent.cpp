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
    {"ScenarioCarMgrC::SelectCars", ABSENT_FREE, "SZScenario"},
    {"ScenarioC::GetAssistSettings", ABSENT_FREE, "SZScenario"},
    {"ScenarioC::GetSkillLevel", ABSENT_FREE, "SZScenario"},
    {"ScenarioC::GetCarMgr", ABSENT_FREE, "SZScenario"},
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
void ScenarioCarMgrC::SelectCars() { g_absent.Call("ScenarioCarMgrC::SelectCars"); }
void ScenarioC::GetAssistSettings(u8*, s32*, u8*) { g_absent.Call("ScenarioC::GetAssistSettings"); }
s32 ScenarioC::GetSkillLevel() { return s32(g_absent.Call("ScenarioC::GetSkillLevel", 1)); }
ScenarioCarMgrC* ScenarioC::GetCarMgr() {
  g_absent.Call("ScenarioC::GetCarMgr");
  return nullptr;
}
void MerchandiseManagerC::ReloadPaletteWithDriverColors(u16, void*) {
  g_absent.Call("MerchandiseManagerC::ReloadPaletteWithDriverColors");
}
