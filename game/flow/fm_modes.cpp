// Flow modules: game modes.
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/speedzone.h"
#include "game/race/racemonitor.h"
#include "ui/host/uiservices.h"
#include "game/flow/fmmodules.h"

// Whether FMSpeedZoneIG started a scenario.
static u8 _FMSpeedZoneIGStarted;

// ---- FMCareer
static const FlowModuleListEntryT _FMCareerDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleCareerC, FMCareer, "Career", _FMCareerDependencies, nullptr)
u32 FlowModuleCareerC::GSStart() {
  // The mode is set before the database load and the managers. The value 2 is also what the GSStop
  // of FMSeasonStatMgr tests for when it chooses the career backup.
  GameSetGameMode(2);
  DbUtilLoadGameModeDB(1);
  SeasonMgrInit(1);
  CareerMgrInit();
  return 1;
}
u32 FlowModuleCareerC::GSStop() {
  // Unloads the textures of four player slots, 0 to 3, before the career and season managers go
  // down in the reverse of their start order. The mode is set to -1 last, so the calls before it
  // still run in career mode.
  for (s32 player = 0; player < 4; ++player) CustomCarMemFEUnLoadAllTexs(player);
  CareerMgrShutdown();
  SeasonMgrShutdown();
  GameSetGameMode(-1);
  return 1;
}

// ---- FMDravin
static const FlowModuleListEntryT _FMDravinDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleDravinC, FMDravin, "Dravin", _FMDravinDependencies, nullptr)
u32 FlowModuleDravinC::GSStart() {
  // The argument differs by module: 2 here, 1 in FMCareer and 0 in FMSeason. This start leaves the
  // game mode as it finds it.
  SeasonMgrInit(2);
  return 1;
}
u32 FlowModuleDravinC::GSStop() {
  SeasonMgrShutdown();
  GameSetGameMode(-1);
  return 1;
}

// ---- FMSZBlockArrow
static const FlowModuleListEntryT _FMSZBlockArrowDependencies[] = {{&FMEffectResource}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSZBlockArrowC, FMSZBlockArrow, "SZBlockArrow", _FMSZBlockArrowDependencies, nullptr)
u32 FlowModuleSZBlockArrowC::GSStart() {
  SZBlockArrowInit();
  return 1;
}
u32 FlowModuleSZBlockArrowC::GSStop() {
  SZBlockArrowShutdown();
  return 1;
}

// ---- FMSeason
static const FlowModuleListEntryT _FMSeasonDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSeasonC, FMSeason, "Season", _FMSeasonDependencies, nullptr)
u32 FlowModuleSeasonC::GSStart() {
  SeasonMgrInit(0);
  return 1;
}
u32 FlowModuleSeasonC::GSStop() {
  SeasonMgrShutdown();
  GameSetGameMode(-1);
  return 1;
}

// ---- FMSeasonStatMgr
static const FlowModuleListEntryT _FMSeasonStatMgrDependencies[] = {{&FMDB}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSeasonStatMgrC, FMSeasonStatMgr, "Season Stat Manager", _FMSeasonStatMgrDependencies, nullptr)
u32 FlowModuleSeasonStatMgrC::GSStart() {
  SeasonStatMgrInit();
  return 1;
}
u32 FlowModuleSeasonStatMgrC::GSStop() {
  // The backup is chosen by the mode at the moment of stopping and runs before the manager is shut
  // down. In mode 2, for example, FG_CAREER is backed up. Once the GSStop of FMCareer, FMSeason or
  // FMDravin has set the mode to -1, the default case applies and nothing is backed up, so a
  // backup needs this stop to come before theirs.
  switch (GameGetGameMode()) {
    case 2: DbUtilBackupData(FG_CAREER, 0); break;
    case 1: DbUtilBackupData(FG_SEASON, 0); break;
    case 8: DbUtilBackupData(FG_DRAVIN, 0); break;
    default: break;
  }
  SeasonStatMgrShutdown();
  return 1;
}

// ---- FMSpeedZoneIG
static const FlowModuleListEntryT _FMSpeedZoneIGDependencies[] = {{&FMEventQueue}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSpeedZoneIGC, FMSpeedZoneIG, "SpeedZoneIG Module", _FMSpeedZoneIGDependencies, nullptr)
u32 FlowModuleSpeedZoneIGC::GSStart() {
  // Remembered because the state of the group may differ by the time GSStop runs, and the scenario
  // must be ended exactly when one was started.
  _FMSpeedZoneIGStarted = flowManager.IsGroupStarted(FG_SPEED_ZONE);
  if (_FMSpeedZoneIGStarted) {
    SpeedZoneMgrInit();
    SpeedZoneMgrStartScenario(SpeedZoneMgrGetCachedId());
  }
  return 1;
}
u32 FlowModuleSpeedZoneIGC::GSStop() {
  if (_FMSpeedZoneIGStarted) {
    SpeedZoneMgrEndScenario();
    SpeedZoneMgrShutdown();
  }
  _FMSpeedZoneIGStarted = 0;
  return 1;
}

// ---- FMStylePointManager
static const FlowModuleListEntryT _FMStylePointManagerDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleStylePointManagerC, FMStylePointManager, "StylePointsManager", _FMStylePointManagerDependencies, nullptr)
u32 FlowModuleStylePointManagerC::GSStart() {
  StylePointsManagerC::Create();
  RSIM_Init();
  return 1;
}
u32 FlowModuleStylePointManagerC::GSStop() {
  // Reverse of GSStart: RSIM goes down while the style points manager still exists.
  RSIM_Shutdown();
  StylePointsManagerC::Destroy();
  return 1;
}

// ---- FMStylePointMonitor
static const FlowModuleListEntryT _FMStylePointMonitorDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleStylePointMonitorC, FMStylePointMonitor, "Style Point Monitor", _FMStylePointMonitorDependencies, nullptr)
u32 FlowModuleStylePointMonitorC::GSStart() {
  // Instance() is null when no manager has been created; the reset here and the logging in GSStop
  // are then skipped. Otherwise the log starts afresh with this module and is written out when it
  // stops.
  if (StylePointsManagerC* bank = StylePointsManagerC::Instance()) bank->ResetAchievementsLog();
  return 1;
}
u32 FlowModuleStylePointMonitorC::GSStop() {
  if (StylePointsManagerC* bank = StylePointsManagerC::Instance()) bank->LogAchievements();
  return 1;
}
