// Flow modules: game setup, flow and loading screens.
#include "game/flow/fmmodules.h"

// ---- FMBoot
static const FlowModuleListEntryT _FMBootDependencies[] = {{&FMFenraBoot}, {nullptr}};
static const FlowModuleListEntryT _FMBootAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleBootC, FMBoot, "Boot", _FMBootDependencies, _FMBootAntiDependencies)
u32 FlowModuleBootC::GSStart() { return 1; }
u32 FlowModuleBootC::GSStop() { return 1; }

// ---- FMGameManager
static const FlowModuleListEntryT _FMGameManagerDependencies[] = {{&FMDB}, {&FMTime}, {&FMRand}, {&FMLogicalTrack}, {&FMUserProfilesInGame}, {nullptr}};
static const FlowModuleListEntryT _FMGameManagerAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleGameManagerC, FMGameManager, "Game Manager", _FMGameManagerDependencies, _FMGameManagerAntiDependencies)
u32 FlowModuleGameManagerC::GSStart() { return 1; }
u32 FlowModuleGameManagerC::GSStop() { return 1; }

// ---- FMGameSettings
static const FlowModuleListEntryT _FMGameSettingsDependencies[] = {{&FMDB}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleGameSettingsC, FMGameSettings, "Game Settings", _FMGameSettingsDependencies, nullptr)
u32 FlowModuleGameSettingsC::GSStart() { return 1; }
u32 FlowModuleGameSettingsC::GSStop() { return 1; }

// ---- FMLoadingColdboot
static const FlowModuleListEntryT _FMLoadingColdbootDependencies[] = {{&FMDMA}, {&FMGlib}, {&FMGlibRender}, {&FMTexture}, {&FMMath}, {&FMVRAMHeapFE}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleLoadingColdbootC, FMLoadingColdboot, "Loading...Coldboot", _FMLoadingColdbootDependencies, nullptr)
u32 FlowModuleLoadingColdbootC::GSStart() { return 1; }
u32 FlowModuleLoadingColdbootC::GSStop() { return 1; }

// ---- FMLoadingDemo
static const FlowModuleListEntryT _FMLoadingDemoDependencies[] = {{&FMDMA}, {&FMGlib}, {&FMGlibRender}, {&FMTexture}, {&FMVRAMHeapFE}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleLoadingDemoC, FMLoadingDemo, "Loading Demo", _FMLoadingDemoDependencies, nullptr)
u32 FlowModuleLoadingDemoC::GSStart() { return 1; }
u32 FlowModuleLoadingDemoC::GSStop() { return 1; }

// ---- FMLoadingFrontend
static const FlowModuleListEntryT _FMLoadingFrontendDependencies[] = {{&FMDMA}, {&FMGlib}, {&FMGlibRender}, {&FMRand}, {&FMTexture}, {&FMVRAMHeapFE}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleLoadingFrontendC, FMLoadingFrontend, "Loading Frontend", _FMLoadingFrontendDependencies, nullptr)
u32 FlowModuleLoadingFrontendC::GSStart() { return 1; }
u32 FlowModuleLoadingFrontendC::GSStop() { return 1; }

// ---- FMLoadingIngame
static const FlowModuleListEntryT _FMLoadingIngameDependencies[] = {{&FMDB}, {&FMDMA}, {&FMGlib}, {&FMGlibRender}, {&FMTexture}, {&FMVRAMHeapFE}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleLoadingIngameC, FMLoadingIngame, "Loading Ingame", _FMLoadingIngameDependencies, nullptr)
u32 FlowModuleLoadingIngameC::GSStart() { return 1; }
u32 FlowModuleLoadingIngameC::GSStop() { return 1; }

// ---- FMPlayerManager
static const FlowModuleListEntryT _FMPlayerManagerDependencies[] = {{nullptr}};
static const FlowModuleListEntryT _FMPlayerManagerAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModulePlayerManagerC, FMPlayerManager, "Player Manager", _FMPlayerManagerDependencies, _FMPlayerManagerAntiDependencies)
u32 FlowModulePlayerManagerC::GSStart() { return 1; }
u32 FlowModulePlayerManagerC::GSStop() { return 1; }

// ---- FMQuickRace
static const FlowModuleListEntryT _FMQuickRaceDependencies[] = {{&FMDB}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleQuickRaceC, FMQuickRace, "Quick Race", _FMQuickRaceDependencies, nullptr)
u32 FlowModuleQuickRaceC::GSStart() { return 1; }
u32 FlowModuleQuickRaceC::GSStop() { return 1; }
