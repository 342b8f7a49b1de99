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
  // Starting this module starts a whole group, so one module start can set off many others.
  flowManager.StartGroup(FG_BOOT, -1);
  return 1;
}
u32 FlowModuleBootC::GSStop() {
  // The boot group can be stopped by other code while this module still runs, so it is stopped
  // here only if it is still started.
  if (flowManager.IsGroupStarted(FG_BOOT)) flowManager.StopGroup(FG_BOOT);
  return 1;
}

// ---- FMGameManager
static const FlowModuleListEntryT _FMGameManagerDependencies[] = {{&FMDB}, {&FMTime}, {&FMRand}, {&FMLogicalTrack}, {&FMUserProfilesInGame}, {nullptr}};
static const FlowModuleListEntryT _FMGameManagerAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleGameManagerC, FMGameManager, "Game Manager", _FMGameManagerDependencies, _FMGameManagerAntiDependencies)
u32 FlowModuleGameManagerC::GSStart() {
  // The manager is initialised before the race weekend state is entered; keep this order.
  GameManagerInit();
  RaceWeekendUiStateEnter();
  return 1;
}
u32 FlowModuleGameManagerC::GSStop() {
  GameManagerShutdown();
  return 1;
}

// ---- FMGameSettings
static const FlowModuleListEntryT _FMGameSettingsDependencies[] = {{&FMDB}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleGameSettingsC, FMGameSettings, "Game Settings", _FMGameSettingsDependencies, nullptr)
u32 FlowModuleGameSettingsC::GSStart() {
  GameManagerUseGameplaySettings(0);
  return 1;
}
u32 FlowModuleGameSettingsC::GSStop() {
  return 1;
}

// ---- FMLoadingColdboot
static const FlowModuleListEntryT _FMLoadingColdbootDependencies[] = {{&FMDMA}, {&FMGlib}, {&FMGlibRender}, {&FMTexture}, {&FMMath}, {&FMVRAMHeapFE}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleLoadingColdbootC, FMLoadingColdboot, "Loading...Coldboot", _FMLoadingColdbootDependencies, nullptr)
u32 FlowModuleLoadingColdbootC::GSStart() {
  // The label is set before the load begins, and its counterpart in GSStop after the load ends, so
  // the pair encloses the entire loading screen. The number given to LoadingBeginLoad differs per
  // module: 1 for cold boot, 2 in game, 3 for the demo, 4 for the front end.
  ResTrackLabel("ColdbootLoadStart");
  LoadingBeginLoad(1);
  return 1;
}
u32 FlowModuleLoadingColdbootC::GSStop() {
  LoadingEndLoad();
  ResTrackLabel("ColdbootLoadFinish");
  return 1;
}

// ---- FMLoadingDemo
static const FlowModuleListEntryT _FMLoadingDemoDependencies[] = {{&FMDMA}, {&FMGlib}, {&FMGlibRender}, {&FMTexture}, {&FMVRAMHeapFE}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleLoadingDemoC, FMLoadingDemo, "Loading Demo", _FMLoadingDemoDependencies, nullptr)
u32 FlowModuleLoadingDemoC::GSStart() {
  LoadingBeginLoad(3);
  return 1;
}
u32 FlowModuleLoadingDemoC::GSStop() {
  LoadingEndLoad();
  return 1;
}

// ---- FMLoadingFrontend
static const FlowModuleListEntryT _FMLoadingFrontendDependencies[] = {{&FMDMA}, {&FMGlib}, {&FMGlibRender}, {&FMRand}, {&FMTexture}, {&FMVRAMHeapFE}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleLoadingFrontendC, FMLoadingFrontend, "Loading Frontend", _FMLoadingFrontendDependencies, nullptr)
u32 FlowModuleLoadingFrontendC::GSStart() {
  ResTrackLabel("FrontendLoadStart");
  // Music is serviced on both sides of the call that begins the load, and again around the one
  // that ends it in GSStop. The other loading modules do without this. Dropping a call lengthens
  // the stretch in which the music gets no processing.
  MusicProcess();
  LoadingBeginLoad(4);
  MusicProcess();
  return 1;
}
u32 FlowModuleLoadingFrontendC::GSStop() {
  MusicProcess();
  LoadingEndLoad();
  MusicProcess();
  ResTrackLabel("FrontendLoadFinish");
  return 1;
}

// ---- FMLoadingIngame
static const FlowModuleListEntryT _FMLoadingIngameDependencies[] = {{&FMDB}, {&FMDMA}, {&FMGlib}, {&FMGlibRender}, {&FMTexture}, {&FMVRAMHeapFE}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleLoadingIngameC, FMLoadingIngame, "Loading Ingame", _FMLoadingIngameDependencies, nullptr)
u32 FlowModuleLoadingIngameC::GSStart() {
  ResTrackLabel("IngameLoadStart");
  LoadingBeginLoad(2);
  return 1;
}
u32 FlowModuleLoadingIngameC::GSStop() {
  // Ends the load first, so the finish label also covers the work done in LoadingEndLoad.
  LoadingEndLoad();
  ResTrackLabel("IngameLoadFinish");
  return 1;
}

// ---- FMPlayerManager
static const FlowModuleListEntryT _FMPlayerManagerDependencies[] = {{nullptr}};
static const FlowModuleListEntryT _FMPlayerManagerAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModulePlayerManagerC, FMPlayerManager, "Player Manager", _FMPlayerManagerDependencies, _FMPlayerManagerAntiDependencies)
u32 FlowModulePlayerManagerC::GSStart() {
  // The player table must be started before PlayerAssign fills it below.
  PlayerStartup();
  // The player table holds four records, whatever count the database gives.
  s32 players = GameGetNumPlayers();
  // Clamps the count so the loop cannot index past the table. With six players in the database,
  // the log line reports six, and the first four are assigned. A count of zero or less passes
  // through and assigns nobody.
  if (players > kPlayerMax) {
    GSLog("game: %d players in the game info; the first %d are assigned", int(players), int(kPlayerMax));
    players = kPlayerMax;
  }
  for (s32 i = 0; i < players; ++i) {
    char name[24];
    // Indexes start at 0 but names at 1, so record 0 becomes "Player 1" and record 3 "Player 4".
    // The name lives in a buffer local to this pass of the loop; snprintf bounds it to 24 bytes
    // with the terminator.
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
GS_DEFINE_FLOW_MODULE(FlowModuleQuickRaceC, FMQuickRace, "Quick Race", _FMQuickRaceDependencies, nullptr)
u32 FlowModuleQuickRaceC::GSStart() {
  // Sets game mode 0. GSStop does not restore the earlier mode, so whatever runs next has to set
  // its own.
  GameSetGameMode(0);
  return 1;
}
u32 FlowModuleQuickRaceC::GSStop() {
  // Qualifying results and the time-critical setting are cleared on the way out, so neither
  // carries over from a quick race into the next mode.
  QualifyClearAllStats();
  RaceManagerTimeCriticalSet(0);
  return 1;
}
