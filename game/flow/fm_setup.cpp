// Flow modules: game setup, flow and loading screens.
#include <cstdio>

#include "Source/Common/Resource/res.h"
#include "game/audio/music.h"
#include "game/flow/gamemanager.h"
#include "game/race/racelogic.h"
#include "game/flow/fmmodules.h"

// ---- FMBoot
static const FlowModuleListEntryT _FMBootDependencies[] = {{&FMFenraBoot}, {nullptr}};
static const FlowModuleListEntryT _FMBootAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleBootC, FMBoot, "Boot", _FMBootDependencies, _FMBootAntiDependencies)
u32 FlowModuleBootC::GSStart() {
  flowManager.StartGroup(FG_BOOT, -1);
  return 1;
}
u32 FlowModuleBootC::GSStop() {
  if (flowManager.IsGroupStarted(FG_BOOT)) flowManager.StopGroup(FG_BOOT);
  return 1;
}

// ---- FMGameManager
static const FlowModuleListEntryT _FMGameManagerDependencies[] = {{&FMDB}, {&FMTime}, {&FMRand}, {&FMLogicalTrack}, {&FMUserProfilesInGame}, {nullptr}};
static const FlowModuleListEntryT _FMGameManagerAntiDependencies[] = {{nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleGameManagerC, FMGameManager, "Game Manager", _FMGameManagerDependencies, _FMGameManagerAntiDependencies,
                           (GameManagerInit(), RaceWeekendUiStateEnter()),
                           (GameManagerShutdown()))

// ---- FMGameSettings
static const FlowModuleListEntryT _FMGameSettingsDependencies[] = {{&FMDB}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleGameSettingsC, FMGameSettings, "Game Settings", _FMGameSettingsDependencies, nullptr,
                           (GameManagerUseGameplaySettings(0)),
                           (void)0)

// ---- FMLoadingColdboot
static const FlowModuleListEntryT _FMLoadingColdbootDependencies[] = {{&FMDMA}, {&FMGlib}, {&FMGlibRender}, {&FMTexture}, {&FMMath}, {&FMVRAMHeapFE}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleLoadingColdbootC, FMLoadingColdboot, "Loading...Coldboot", _FMLoadingColdbootDependencies, nullptr,
                           (ResTrackLabel("ColdbootLoadStart"), LoadingBeginLoad(1)),
                           (LoadingEndLoad(), ResTrackLabel("ColdbootLoadFinish")))

// ---- FMLoadingDemo
static const FlowModuleListEntryT _FMLoadingDemoDependencies[] = {{&FMDMA}, {&FMGlib}, {&FMGlibRender}, {&FMTexture}, {&FMVRAMHeapFE}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleLoadingDemoC, FMLoadingDemo, "Loading Demo", _FMLoadingDemoDependencies, nullptr,
                           (LoadingBeginLoad(3)),
                           (LoadingEndLoad()))

// ---- FMLoadingFrontend
static const FlowModuleListEntryT _FMLoadingFrontendDependencies[] = {{&FMDMA}, {&FMGlib}, {&FMGlibRender}, {&FMRand}, {&FMTexture}, {&FMVRAMHeapFE}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleLoadingFrontendC, FMLoadingFrontend, "Loading Frontend", _FMLoadingFrontendDependencies, nullptr,
                           (ResTrackLabel("FrontendLoadStart"), MusicProcess(), LoadingBeginLoad(4), MusicProcess()),
                           (MusicProcess(), LoadingEndLoad(), MusicProcess(), ResTrackLabel("FrontendLoadFinish")))

// ---- FMLoadingIngame
static const FlowModuleListEntryT _FMLoadingIngameDependencies[] = {{&FMDB}, {&FMDMA}, {&FMGlib}, {&FMGlibRender}, {&FMTexture}, {&FMVRAMHeapFE}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleLoadingIngameC, FMLoadingIngame, "Loading Ingame", _FMLoadingIngameDependencies, nullptr,
                           (ResTrackLabel("IngameLoadStart"), LoadingBeginLoad(2)),
                           (LoadingEndLoad(), ResTrackLabel("IngameLoadFinish")))

// ---- FMPlayerManager
static const FlowModuleListEntryT _FMPlayerManagerDependencies[] = {{nullptr}};
static const FlowModuleListEntryT _FMPlayerManagerAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModulePlayerManagerC, FMPlayerManager, "Player Manager", _FMPlayerManagerDependencies, _FMPlayerManagerAntiDependencies)
u32 FlowModulePlayerManagerC::GSStart() {
  PlayerStartup();
  for (s32 i = 0; i < GameGetNumPlayers(); ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "Player %i", int(i + 1));
    PlayerAssign(i, i, name, 0, nullptr, nullptr);
  }
  return 1;
}
u32 FlowModulePlayerManagerC::GSStop() {
  PlayerShutdown();
  return 1;
}

// ---- FMQuickRace
static const FlowModuleListEntryT _FMQuickRaceDependencies[] = {{&FMDB}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleQuickRaceC, FMQuickRace, "Quick Race", _FMQuickRaceDependencies, nullptr,
                           (GameSetGameMode(0)),
                           (QualifyClearAllStats(), RaceManagerTimeCriticalSet(0)))
