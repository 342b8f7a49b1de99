// Flow group 1, FGInterfaceC "Interface_Group": stages, transitions and module lists.
#include "game/flow/fggroups.h"
#include "game/flow/fmmodules.h"

namespace {

const FlowStageT _interfaceGroupStages[] = {
    {FS_INTERFACE_BOOT, "Interface Boot"},
    {FS_INTERFACE_BRANDINGMOVIE, "Interface BrandingMovie"},
    {FS_INTERFACE_MAINLOADING, "Interface MainLoading"},
    {FS_INTERFACE_FRONTEND, "Interface Frontend"},
    {FS_INTERFACE_MOVIEPLAYER, "Interface Movieplayer"},
    {FS_INTERFACE_RESTARTINGAME, "Interface RestartIngame"},
    {FS_INTERFACE_LOADINGFRONTEND, "Interface LoadingFrontend"},
    {FS_INTERFACE_LOADINGDEMOTOFE, "Interface LoadingDemoToFE"},
    {FS_INTERFACE_LOADINGINGAME, "Interface LoadingIngame"},
    {FS_INTERFACE_LOADINGDEMO, "Interface LoadingDemo"},
    {FS_INTERFACE_RACEWEEKEND, "Interface RaceWeekend"},
    {FS_INTERFACE_IN_GAME, "Interface In-game"},
    {FS_INTERFACE_PAUSE, "Interface Pause"},
    {FS_INTERFACE_ENDRACE, "Interface EndRace"},
    {FS_INTERFACE_DEMO, "Interface Demo"},
    {-1, nullptr},
};

const FlowStageTransitionT _interfaceTransitions[] = {
    {2, 3}, {3, 4}, {4, 5}, {5, 8}, {5, 6}, {6, 5}, {5, 9}, {5, 8}, {5, 10}, {9, 14}, {8, 10}, {10, 11},
    {12, 15}, {13, 15}, {13, 10}, {13, 11}, {11, 12}, {12, 11}, {14, 16}, {11, 10}, {12, 10}, {11, 13},
    {12, 13}, {10, 13}, {10, 15}, {15, 5}, {16, 5}, {11, 15}, {11, 7}, {13, 7}, {7, 8},
    {-1, -1},
};

// Stage 2.
const FlowModuleListEntryT _interfaceBootModules[] = {
    {&FMVRAMHeapFE}, {&FMSoundMinimal}, {&FMSoundFrontend}, {&FMKivShared}, {&FMBoot}, {&FMFenraBoot},
    {nullptr},
};

// Stage 3.
const FlowModuleListEntryT _interfaceBrandingMovieModules[] = {
    {&FMGlib}, {&FMGlibRender}, {&FMVRAMHeapFE}, {&FMSoundMinimal}, {&FMSoundFrontend}, {&FMKivShared},
    {nullptr},
};

// Stage 4.
const FlowModuleListEntryT _interfaceMainLoadingModules[] = {
    {&FMQuickloadFrontend}, {&FMLoadingColdboot}, {&FMCarResource}, {&FMUserProfiles}, {&FMUserFiles},
    {&FMSoundMinimal}, {&FMSpeech}, {&FMSound}, {&FMMusic}, {&FMKivShared}, {&FMStylePointManager},
    {&FMSoundFrontend}, {&FMFenra}, {&FMCarResourceFE}, {&FMFenraVeltraCustom3D}, {&FMUISCarObj}, {&FMGlib},
    {&FMGlibRender}, {&FMAnim}, {&FMMotionObj}, {nullptr},
};

// Stages 5, 6.
const FlowModuleListEntryT _interfaceFrontendModules[] = {
    {&FMCarResource}, {&FMUserProfiles}, {&FMUserFiles}, {&FMSoundMinimal}, {&FMSpeech}, {&FMSound},
    {&FMMusic}, {&FMKivShared}, {&FMStylePointManager}, {&FMSoundFrontend}, {&FMFenra}, {&FMCarResourceFE},
    {&FMUISCarObj}, {&FMFenraVeltraCustom3D}, {&FMUSBKeyboard}, {&FMOscilloscope}, {&FMFileCacheProcess},
    {&FMGlib}, {&FMAnim}, {&FMMotionObj}, {&FMBakingFactory}, {&FMKeyboard}, {nullptr},
};

// Stage 7.
const FlowModuleListEntryT _interfaceRestartIngameModules[] = {
    {&FMCarResource}, {&FMUserProfiles}, {&FMUserFiles}, {&FMSoundMinimal}, {&FMSpeech}, {&FMSound},
    {&FMMusic}, {&FMKivShared}, {&FMStylePointManager}, {nullptr},
};

// Stages 15, 16.
const FlowModuleListEntryT _interfaceLoadingFrontendModules[] = {
    {&FMQuickloadFrontend}, {&FMLoadingFrontend}, {&FMDMAResizeRaceToFE}, {&FMCarResource},
    {&FMUserProfiles}, {&FMUserFiles}, {&FMSoundMinimal}, {&FMSpeech}, {&FMSound}, {&FMMusic},
    {&FMKivShared}, {&FMStylePointManager}, {&FMFenra}, {&FMCarResourceFE}, {&FMUISCarObj},
    {&FMFenraVeltraCustom3D}, {&FMOscilloscope}, {&FMGlib}, {&FMAnim}, {&FMMotionObj}, {&FMBakingFactory},
    {&FMKeyboard}, {nullptr},
};

// Stage 8.
const FlowModuleListEntryT _interfaceLoadingIngameModules[] = {
    {&FMQuickloadInGame}, {&FMLoadingIngame}, {&FMDMAResizeFEToRace}, {&FMCarResource}, {&FMUserProfiles},
    {&FMUserFiles}, {&FMSoundMinimal}, {&FMSpeech}, {&FMSound}, {&FMMusic}, {&FMKivShared},
    {&FMStylePointManager}, {&FMSpeedZoneIG}, {&FMFenraInGame}, {&FMUserProfilesInGame}, {nullptr},
};

// Stage 9.
const FlowModuleListEntryT _interfaceLoadingDemoModules[] = {
    {&FMQuickloadInGame}, {&FMLoadingDemo}, {&FMCarResource}, {&FMUserProfiles}, {&FMUserFiles},
    {&FMSoundMinimal}, {&FMSpeech}, {&FMSound}, {&FMMusic}, {&FMKivShared}, {&FMStylePointManager},
    {&FMFenraInGame}, {&FMUserProfilesInGame}, {&FMPlayerManager}, {nullptr},
};

// Stage 10.
const FlowModuleListEntryT _interfaceRaceWeekendModules[] = {
    {&FMCarResource}, {&FMUserProfiles}, {&FMUserFiles}, {&FMSoundMinimal}, {&FMSpeech}, {&FMSound},
    {&FMMusic}, {&FMKivShared}, {&FMStylePointManager}, {&FMSpeedZoneIG}, {&FMFenraInGame},
    {&FMUserProfilesInGame}, {&FMUSBKeyboard}, {nullptr},
};

// Stages 11, 12, 13.
const FlowModuleListEntryT _interfaceIngameModules[] = {
    {&FMCarResource}, {&FMUserProfiles}, {&FMUserFiles}, {&FMSoundMinimal}, {&FMSpeech}, {&FMSound},
    {&FMMusic}, {&FMKivShared}, {&FMStylePointManager}, {&FMSpeedZoneIG}, {&FMFenraInGame},
    {&FMUserProfilesInGame}, {nullptr},
};

// Stage 14.
const FlowModuleListEntryT _interfaceDemoModules[] = {
    {&FMCarResource}, {&FMUserProfiles}, {&FMUserFiles}, {&FMSoundMinimal}, {&FMSpeech}, {&FMSound},
    {&FMMusic}, {&FMKivShared}, {&FMStylePointManager}, {&FMFenraInGame}, {nullptr},
};

const GSStageModuleListT _interfaceStageLists[] = {
    {FS_INTERFACE_BOOT, _interfaceBootModules},
    {FS_INTERFACE_BRANDINGMOVIE, _interfaceBrandingMovieModules},
    {FS_INTERFACE_MAINLOADING, _interfaceMainLoadingModules},
    {FS_INTERFACE_FRONTEND, _interfaceFrontendModules},
    {FS_INTERFACE_MOVIEPLAYER, _interfaceFrontendModules},
    {FS_INTERFACE_RESTARTINGAME, _interfaceRestartIngameModules},
    {FS_INTERFACE_LOADINGFRONTEND, _interfaceLoadingFrontendModules},
    {FS_INTERFACE_LOADINGDEMOTOFE, _interfaceLoadingFrontendModules},
    {FS_INTERFACE_LOADINGINGAME, _interfaceLoadingIngameModules},
    {FS_INTERFACE_LOADINGDEMO, _interfaceLoadingDemoModules},
    {FS_INTERFACE_RACEWEEKEND, _interfaceRaceWeekendModules},
    {FS_INTERFACE_IN_GAME, _interfaceIngameModules},
    {FS_INTERFACE_PAUSE, _interfaceIngameModules},
    {FS_INTERFACE_ENDRACE, _interfaceIngameModules},
    {FS_INTERFACE_DEMO, _interfaceDemoModules},
    {-1, nullptr},
};

}  // namespace

const FlowStageT* FGInterfaceC::GSGetStageList() const { return _interfaceGroupStages; }
const FlowStageTransitionT* FGInterfaceC::GSGetTransitionList() const { return _interfaceTransitions; }
const FlowModuleListEntryT* FGInterfaceC::GSGetStageModuleList(int stage) const {
  return GSFindStageModuleList(_interfaceStageLists, stage);
}
const char* FGInterfaceC::GSGetGroupName() const { return "Interface_Group"; }

void FGInterfaceC::GSProcess() {}
u8 FGInterfaceC::GSTransition(int, int) { return 1; }
