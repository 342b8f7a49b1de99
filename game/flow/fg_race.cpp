// Flow group 2, FGRaceC "Race_Group": stages, transitions and module lists.
#include "game/flow/fggroups.h"
#include "game/audio/music.h"
#include "game/modes/seasonmgr.h"
#include "game/race/ai.h"
#include "game/race/racemonitor.h"
#include "game/render/carobj.h"
#include "game/world/car.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"
#include "game/flow/fmmodules.h"
#include "game/flow/gamemanager.h"
#include "game/flow/racegroup.h"
#include "game/race/racelogic.h"
#include "game/race/input.h"
#include "game/race/racemanager.h"
#include "game/race/racestate.h"
#include "game/time/gametime.h"
#include "ui/host/frontend_standin.h"

namespace {

const FlowStageT _raceGroupStages[] = {
    {FS_RACE_RACEWEEKEND, "RaceWeekend"},
    {FS_RACE_TRANSITIONTORACEWEEKEND, "TransitionToRaceWeekend"},
    {FS_RACE_TRANSITIONFROMSORVIC, "TransitionFromSorvic"},
    {FS_RACE_TRANSITIONFROMPRACTICE, "TransitionFromPractice"},
    {FS_RACE_TRANSITIONTORACE, "TransitionToRace"},
    {FS_RACE_TRANSITIONTOPREGREEN, "TransitionToPreGreen"},
    {FS_RACE_RACEINTRO, "RaceIntro"},
    {FS_RACE_RACEPREGREEN, "RacePreGreen"},
    {FS_RACE_RACE, "Race"},
    {FS_RACE_ALLSTAR_ADVANCESEGMENT, "AllStar_AdvanceSegment"},
    {FS_RACE_ALLSTAR_PACE_BREAK, "AllStar_Pace Break"},
    {FS_RACE_ALLSTAR_RESTART, "AllStar_Restart"},
    {FS_RACE_QC_COOLDOWN, "QC_Cooldown"},
    {FS_RACE_QC_PACECAR, "QC_PaceCar"},
    {FS_RACE_QC_WRECKREPLAY, "QC_WreckReplay"},
    {FS_RACE_QC_PITTING, "QC_Pitting"},
    {FS_RACE_QC_POSTPIT_PACE, "QC_PostPit_Pace"},
    {FS_RACE_QC_OUT_OF_FUEL, "QC_Out_Of_Fuel"},
    {FS_RACE_QC_RESTART, "QC_Restart"},
    {FS_RACE_QC_FINISH, "QC_Finish"},
    {FS_RACE_POSTRACE, "PostRace"},
    {FS_RACE_CELEBRATION, "Celebration"},
    {FS_RACE_VICTORYLANE, "VictoryLane"},
    {FS_RACE_TRANSITIONTOVICTORYLANE, "TransitionToVictoryLane"},
    {FS_RACE_VICTORYLANE_POSTRACEMENU, "VictoryLane_PostRaceMenu"},
    {FS_RACE_VICTORYLANE_QUIT, "VictoryLane_Quit"},
    {FS_RACE_REPLAY, "Replay"},
    {FS_RACE_POSTRACEMENU, "PostRaceMenu"},
    {FS_RACE_BLACKFLAG_MENU, "BlackFlag_Menu"},
    {FS_RACE_MARKETING, "Marketing"},
    {FS_RACE_PAUSE, "Pause"},
    {FS_RACE_QUIT, "Quit"},
    {FS_RACE_RESUME, "Resume"},
    {FS_RACE_RESTART, "Restart"},
    {FS_RACE_BLACKFLAG_COOLDOWN, "Blackflag_Cooldown"},
    {-1, nullptr},
};

const FlowStageTransitionT _raceTransitions[] = {
    {17, 19}, {17, 28}, {17, 47}, {17, 51}, {18, 17}, {19, 17}, {19, 26}, {19, 20}, {19, 27}, {19, 28},
    {19, 36}, {19, 38}, {20, 27}, {26, 27}, {27, 28}, {27, 36}, {27, 38}, {27, 47}, {27, 46}, {28, 46},
    {32, 46}, {33, 46}, {34, 46}, {35, 46}, {36, 46}, {37, 46}, {38, 46}, {39, 46}, {27, 51}, {28, 51},
    {32, 51}, {33, 51}, {34, 51}, {35, 51}, {36, 51}, {37, 51}, {38, 51}, {39, 51}, {31, 51}, {46, 51},
    {46, 47}, {46, 48}, {46, 49}, {46, 22}, {46, 21}, {46, 50}, {22, 17}, {21, 17}, {48, 27}, {48, 28},
    {48, 31}, {48, 32}, {48, 33}, {48, 34}, {48, 35}, {48, 36}, {48, 37}, {48, 38}, {48, 39}, {48, 31},
    {49, 19}, {47, 18}, {28, 22}, {28, 21}, {28, 40}, {28, 25}, {28, 47}, {28, 24}, {28, 50}, {29, 30},
    {30, 31}, {31, 28}, {31, 46}, {28, 32}, {32, 50}, {32, 33}, {33, 34}, {33, 35}, {34, 35}, {34, 39},
    {35, 37}, {35, 36}, {35, 39}, {36, 38}, {37, 40}, {37, 38}, {37, 39}, {38, 28}, {39, 40}, {40, 21},
    {40, 22}, {40, 25}, {40, 29}, {40, 41}, {40, 24}, {40, 23}, {40, 47}, {41, 23}, {23, 42}, {23, 24},
    {42, 43}, {43, 44}, {44, 45}, {23, 47}, {23, 49}, {24, 47}, {24, 49}, {23, 18}, {25, 47}, {50, 51},
    {51, 47},
    {-1, -1},
};

// Stage 17.
const FlowModuleListEntryT _raceSetupModules[] = {
    {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMDemoCamera}, {&FMDemoCameraVpt}, {&FMEnvMgr},
    {&FMLogicalTrack}, {&FMLine}, {&FMOscilloscope}, {&FMParticleSys}, {&FMRenderSky}, {&FMRenderCar},
    {&FMRenderTrack}, {&FMMotionBlur}, {&FMHeatShimmer}, {&FMCarShadow}, {&FMLogicalCar},
    {&FMRenderLogicalCar}, {&FMRaceManagerDebris}, {&FMRaceManagerHighlight}, {&FMRaceManagerSys},
    {&FMDemoCameraEnable}, {&FMRaceMonitor}, {&FMAI}, {&FMPitManager}, {&FMSimpleObject}, {&FMIBL},
    {&FMSoundGame}, {&FMCollision}, {&FMMarks}, {&FMPitBnr}, {&FMMotionObj}, {&FMAnimCam},
    {&FMSoundFakeDoppler}, {&FMCustomPitBnr}, {&FMQuickCaution}, {&FMBodyDamage}, {&BlackFlag},
    {&FMMemBudget}, {&FMSZBlockArrow}, {&FMPlayerManager}, {&FMStylePointsIG}, {&FMSmallNum}, {&FMTrackMap},
    {nullptr},
};

// Stages 18, 19.
const FlowModuleListEntryT _raceTransitionToRaceModules[] = {
    {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMEffectResource}, {&FMLogicalTrack},
    {&FMLine}, {&FMIBL}, {&FMOscilloscope}, {&FMParticleSys}, {&FMRenderSky}, {&FMRenderCar},
    {&FMRenderTrack}, {&FMMotionBlur}, {&FMHeatShimmer}, {&FMCarShadow}, {&FMMotionObj}, {&FMPitCrew},
    {&FMPitOfficial}, {&FMMarks}, {&FMAnimCam}, {&FMCustomPitBnr}, {&FMSimpleObject}, {&FMSoundGame},
    {&FMBodyDamage}, {&BlackFlag}, {&FMMemBudget}, {&FMSZBlockArrow}, {&FMPlayerManager}, {&FMStylePointsIG},
    {&FMSmallNum}, {&FMTrackMap}, {nullptr},
};

// Stage 22.
const FlowModuleListEntryT _raceTransitionFromSorvicModules[] = {
    {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMSoundData}, {&FMEffectResource},
    {&FMLogicalTrack}, {&FMLine}, {&FMOscilloscope}, {&FMParticleSys}, {&FMRenderSky}, {&FMRenderCar},
    {&FMRenderTrack}, {&FMMotionBlur}, {&FMHeatShimmer}, {&FMCarShadow}, {&FMSimpleObject}, {&FMIBL},
    {&FMMarks}, {&FMMotionObj}, {&FMPitCrew}, {&FMPitOfficial}, {&FMAnimCam}, {&FMCustomPitBnr},
    {&FMBodyDamage}, {&BlackFlag}, {&FMMemBudget}, {&FMSZBlockArrow}, {&FMPlayerManager}, {&FMStylePointsIG},
    {&FMSmallNum}, {&FMTrackMap}, {nullptr},
};

// Stage 21.
const FlowModuleListEntryT _raceTransitionFromPracticeModules[] = {
    {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMSoundEngine}, {&FMLogicalTrack}, {&FMLine},
    {&FMOscilloscope}, {&FMParticleSys}, {&FMRenderSky}, {&FMRenderCar}, {&FMRenderLogicalCar},
    {&FMRenderTrack}, {&FMMotionBlur}, {&FMHeatShimmer}, {&FMCarShadow}, {&FMSimpleObject}, {&FMIBL},
    {&FMMarks}, {&FMMotionObj}, {&FMPitCrew}, {&FMPitOfficial}, {&FMAnimCam}, {&FMCustomPitBnr},
    {&FMBodyDamage}, {&FMEnvMgr}, {&FMDemoCamera}, {&FMLogicalCar}, {&FMRaceManagerHighlight},
    {&FMRaceManagerSys}, {&FMRaceMonitor}, {&FMAI}, {&FMPitManager}, {&FMQuickCaution}, {&FMCollision},
    {&FMPitBnr}, {&BlackFlag}, {&FMMemBudget}, {&FMSZBlockArrow}, {&FMPlayerManager}, {&FMStylePointsIG},
    {&FMSmallNum}, {&FMTrackMap}, {nullptr},
};

// Stages 20, 27.
const FlowModuleListEntryT _racePreGreenModules[] = {
    {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMEnvMgr}, {&FMDemoCamera}, {&FMLogicalTrack},
    {&FMLine}, {&FMOscilloscope}, {&FMParticleSys}, {&FMRenderSky}, {&FMRenderLogicalCar}, {&FMRenderCar},
    {&FMRenderTrack}, {&FMMotionBlur}, {&FMHeatShimmer}, {&FMCarShadow}, {&FMLogicalCar}, {&FMLogicalPit},
    {&FMRaceManagerDebris}, {&FMRaceManagerHighlight}, {&FMRaceManagerSys}, {&FMRaceMonitor}, {&FMAI},
    {&FMPitManager}, {&FMSimpleObject}, {&FMIBL}, {&FMQuickCaution}, {&FMRacePreGreen}, {&FMRaceVpt},
    {&FMCollision}, {&FMMarks}, {&FMSoundGame}, {&FMSoundSwapCrash}, {&FMPitBnr}, {&FMMotionObj},
    {&FMPitCrew}, {&FMPitOfficial}, {&FMAnimCam}, {&FMCustomPitBnr}, {&FMForceFeedback}, {&FMTrackMap},
    {&FMRespectInd}, {&FMBodyDamage}, {&BlackFlag}, {&FMMemBudget}, {&FMShareDraft}, {&FMSoundWind},
    {&FMSZBlockArrow}, {&FMPlayerManager}, {&FMStylePointsIG}, {&FMSmallNum}, {nullptr},
};

// Stage 26.
const FlowModuleListEntryT _raceIntroModules[] = {
    {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMDemoCamera}, {&FMDemoCameraVpt}, {&FMEnvMgr},
    {&FMLogicalTrack}, {&FMLine}, {&FMOscilloscope}, {&FMParticleSys}, {&FMRenderSky}, {&FMRenderLogicalCar},
    {&FMRenderTrack}, {&FMMotionBlur}, {&FMHeatShimmer}, {&FMCarShadow}, {&FMLogicalCar}, {&FMLogicalPit},
    {&FMRaceManagerDebris}, {&FMRaceManagerHighlight}, {&FMRaceManagerSys}, {&FMDemoCameraEnable},
    {&FMRaceMonitor}, {&FMAI}, {&FMPitManager}, {&FMSimpleObject}, {&FMIBL}, {&FMRaceIntro}, {&FMCollision},
    {&FMMarks}, {&FMSoundGame}, {&FMSoundFakeDoppler}, {&FMPitBnr}, {&FMMotionObj}, {&FMPitCrew},
    {&FMPitOfficial}, {&FMAnimCam}, {&FMCustomPitBnr}, {&FMTrackMap}, {&FMRespectInd}, {&FMQuickCaution},
    {&FMBodyDamage}, {&BlackFlag}, {&FMMemBudget}, {&FMShareDraft}, {&FMSZBlockArrow}, {&FMPlayerManager},
    {&FMStylePointsIG}, {&FMSmallNum}, {nullptr},
};

// Stages 28, 31, 32, 35, 37, 38, 40, 50.
const FlowModuleListEntryT _raceRaceModules[] = {
    {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMEnvMgr}, {&FMDemoCamera}, {&FMRaceVpt},
    {&FMLogicalTrack}, {&FMLine}, {&FMOscilloscope}, {&FMParticleSys}, {&FMRenderSky}, {&FMRenderCar},
    {&FMRenderTrack}, {&FMMotionBlur}, {&FMHeatShimmer}, {&FMCarShadow}, {&FMLogicalCar},
    {&FMRenderLogicalCar}, {&FMLogicalPit}, {&FMRaceManagerDebris}, {&FMRaceManagerHighlight},
    {&FMRaceManagerSys}, {&FMRaceMonitor}, {&FMAI}, {&FMPitManager}, {&FMSimpleObject}, {&FMIBL},
    {&FMQuickCaution}, {&FMRacePreGreen}, {&FMCollision}, {&FMMarks}, {&FMSoundGame}, {&FMSoundSwapCrash},
    {&FMPitBnr}, {&FMMotionObj}, {&FMPitCrew}, {&FMPitOfficial}, {&FMAnimCam}, {&FMCustomPitBnr},
    {&FMForceFeedback}, {&FMTrackMap}, {&FMRespectInd}, {&FMBodyDamage}, {&BlackFlag}, {&FMMemBudget},
    {&FMShareDraft}, {&FMSoundWind}, {&FMSZBlockArrow}, {&FMPlayerManager}, {&FMStylePointsIG},
    {&FMSmallNum}, {nullptr},
};

// Stages 29, 46, 48.
const FlowModuleListEntryT _racePauseModules[] = {
    {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMDemoCamera}, {&FMRaceVpt}, {&FMEnvMgr},
    {&FMLogicalTrack}, {&FMLine}, {&FMOscilloscope}, {&FMParticleSys}, {&FMRenderSky}, {&FMRenderCar},
    {&FMRenderTrack}, {&FMMotionBlur}, {&FMHeatShimmer}, {&FMCarShadow}, {&FMLogicalCar}, {&FMLogicalPit},
    {&FMRenderLogicalCar}, {&FMRaceManagerDebris}, {&FMRaceManagerHighlight}, {&FMRaceManagerSys},
    {&FMRaceMonitor}, {&FMAI}, {&FMPitManager}, {&FMSimpleObject}, {&FMIBL}, {&FMQuickCaution},
    {&FMRacePreGreen}, {&FMCollision}, {&FMMarks}, {&FMSoundGame}, {&FMSoundSwapCrash}, {&FMPitBnr},
    {&FMMotionObj}, {&FMPitCrew}, {&FMPitOfficial}, {&FMAnimCam}, {&FMCustomPitBnr}, {&FMTrackMap},
    {&FMRespectInd}, {&FMBodyDamage}, {&BlackFlag}, {&FMMemBudget}, {&FMShareDraft}, {&FMSoundWind},
    {&FMSZBlockArrow}, {&FMPlayerManager}, {&FMStylePointsIG}, {&FMSmallNum}, {nullptr},
};

// Stage 30.
const FlowModuleListEntryT _raceTorvalePaceModules[] = {
    {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMDemoCamera}, {&FMDemoCameraVpt}, {&FMEnvMgr},
    {&FMLogicalTrack}, {&FMLine}, {&FMOscilloscope}, {&FMParticleSys}, {&FMRenderSky}, {&FMRenderCar},
    {&FMRenderLogicalCar}, {&FMRenderTrack}, {&FMMotionBlur}, {&FMHeatShimmer}, {&FMCarShadow},
    {&FMLogicalCar}, {&FMLogicalPit}, {&FMRaceManagerDebris}, {&FMRaceManagerHighlight}, {&FMRaceManagerSys},
    {&FMDemoCameraEnable}, {&FMRaceMonitor}, {&FMAI}, {&FMPitManager}, {&FMSimpleObject}, {&FMIBL},
    {&FMCollision}, {&FMMarks}, {&FMSoundGame}, {&FMSoundFakeDoppler}, {&FMPitBnr}, {&FMMotionObj},
    {&FMPitCrew}, {&FMPitOfficial}, {&FMAnimCam}, {&FMCustomPitBnr}, {&FMTrackMap}, {&FMRespectInd},
    {&FMQuickCaution}, {&FMBodyDamage}, {&FMMemBudget}, {&FMShareDraft}, {&FMSZBlockArrow},
    {&FMPlayerManager}, {&FMStylePointsIG}, {&FMSmallNum}, {nullptr},
};

// Stages 33, 36, 39.
const FlowModuleListEntryT _raceQCFinishModules[] = {
    {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMEnvMgr}, {&FMDemoCamera}, {&FMDemoCameraVpt},
    {&FMLogicalTrack}, {&FMLine}, {&FMOscilloscope}, {&FMParticleSys}, {&FMRenderSky}, {&FMRenderCar},
    {&FMRenderTrack}, {&FMMotionBlur}, {&FMHeatShimmer}, {&FMCarShadow}, {&FMLogicalCar},
    {&FMRenderLogicalCar}, {&FMLogicalPit}, {&FMRaceManagerDebris}, {&FMRaceManagerHighlight},
    {&FMRaceManagerSys}, {&FMDemoCameraEnable}, {&FMRaceMonitor}, {&FMAI}, {&FMPitManager},
    {&FMSimpleObject}, {&FMIBL}, {&FMQuickCaution}, {&FMRacePreGreen}, {&FMCollision}, {&FMMarks},
    {&FMSoundGame}, {&FMPitBnr}, {&FMMotionObj}, {&FMPitCrew}, {&FMPitOfficial}, {&FMAnimCam},
    {&FMSoundFakeDoppler}, {&FMCustomPitBnr}, {&FMForceFeedback}, {&FMBodyDamage}, {&FMTrackMap},
    {&FMRespectInd}, {&BlackFlag}, {&FMMemBudget}, {&FMShareDraft}, {&FMSZBlockArrow}, {&FMPlayerManager},
    {&FMStylePointsIG}, {&FMSmallNum}, {nullptr},
};

// Stage 34.
const FlowModuleListEntryT _raceWreckReplayModules[] = {
    {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMDemoCamera}, {&FMDemoCameraVpt}, {&FMEnvMgr},
    {&FMLogicalTrack}, {&FMLine}, {&FMOscilloscope}, {&FMParticleSys}, {&FMRenderSky}, {&FMRenderCar},
    {&FMRenderTrack}, {&FMMotionBlur}, {&FMHeatShimmer}, {&FMCarShadow}, {&FMLogicalCar}, {&FMLogicalPit},
    {&FMRenderLogicalCar}, {&FMRaceManagerDebris}, {&FMRaceManagerHighlight}, {&FMRaceManagerSys},
    {&FMDemoCameraEnable}, {&FMRaceMonitor}, {&FMAI}, {&FMPitManager}, {&FMSimpleObject}, {&FMIBL},
    {&FMQuickCaution}, {&FMRacePreGreen}, {&FMCollision}, {&FMMarks}, {&FMSoundGame}, {&FMSoundFakeDoppler},
    {&FMPitBnr}, {&FMMotionObj}, {&FMPitCrew}, {&FMPitOfficial}, {&FMAnimCam}, {&FMCustomPitBnr},
    {&FMForceFeedback}, {&FMTrackMap}, {&FMRespectInd}, {&FMBodyDamage}, {&BlackFlag}, {&FMMemBudget},
    {&FMShareDraft}, {&FMSZBlockArrow}, {&FMStylePointsIG}, {&FMWreckReplay}, {&FMPlayerManager},
    {&FMSmallNum}, {nullptr},
};

// Stage 41.
const FlowModuleListEntryT _raceCelebrationModules[] = {
    {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMEnvMgr}, {&FMDemoCameraVpt},
    {&FMLogicalTrack}, {&FMLine}, {&FMOscilloscope}, {&FMParticleSys}, {&FMRenderSky}, {&FMRenderCar},
    {&FMRenderTrack}, {&FMMotionBlur}, {&FMHeatShimmer}, {&FMCarShadow}, {&FMLogicalCar}, {&FMLogicalPit},
    {&FMRenderLogicalCar}, {&FMRaceManagerDebris}, {&FMRaceManagerHighlight}, {&FMRaceManagerSys},
    {&FMRaceMonitor}, {&FMAI}, {&FMPitManager}, {&FMSimpleObject}, {&FMIBL}, {&FMQuickCaution},
    {&FMRacePreGreen}, {&FMCollision}, {&FMMarks}, {&FMSoundGame}, {&FMSoundSwapCrash}, {&FMPitBnr},
    {&FMMotionObj}, {&FMPitCrew}, {&FMPitOfficial}, {&FMAnimCam}, {&FMCustomPitBnr}, {&FMForceFeedback},
    {&FMTrackMap}, {&FMRespectInd}, {&FMBodyDamage}, {&FMCelebration}, {&BlackFlag}, {&FMMemBudget},
    {&FMSoundWind}, {&FMSZBlockArrow}, {&FMPlayerManager}, {&FMStylePointsIG}, {&FMSmallNum}, {nullptr},
};

// Stages 43, 44, 45.
const FlowModuleListEntryT _raceVictoryLaneModules[] = {
    {&FMLogicalTrack}, {&FMLogicalCar}, {&FMRenderCar}, {&FMRenderLogicalCar}, {&FMDemoCamera},
    {&FMDemoCameraVpt}, {&FMCarShadow}, {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMEnvMgr},
    {&FMRaceManagerSys}, {&FMDemoCameraEnable}, {&FMSimpleObject}, {&FMGlib}, {&FMGlibRender},
    {&FMMotionObj}, {&FMCamera}, {&FMRenderSky}, {&FMSoundEffects}, {&FMBodyDamage}, {&FMMemBudget},
    {&FMSZBlockArrow}, {&FMPlayerManager}, {&FMStylePointsIG}, {&FMSmallNum}, {nullptr},
};

// Stage 42.
const FlowModuleListEntryT _raceTransToVicLaneModules[] = {
    {&FMSoundData}, {&FMLogicalTrack}, {&FMLogicalCar}, {&FMRenderCar}, {&FMCarShadow}, {&FMEffectResource},
    {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMDemoCamera}, {&FMDemoCameraVpt}, {&FMEnvMgr},
    {&FMRaceManagerSys}, {&FMSimpleObject}, {&FMGlib}, {&FMGlibRender}, {&FMRenderSky}, {&FMBodyDamage},
    {&FMMemBudget}, {&FMSZBlockArrow}, {&FMPlayerManager}, {&FMStylePointsIG}, {&FMSmallNum}, {nullptr},
};

// Stage 23.
const FlowModuleListEntryT _raceHighlightModules[] = {
    {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMDemoCamera}, {&FMDemoCameraVpt}, {&FMEnvMgr},
    {&FMLogicalTrack}, {&FMLine}, {&FMOscilloscope}, {&FMParticleSys}, {&FMRenderSky}, {&FMRenderCar},
    {&FMRenderTrack}, {&FMMotionBlur}, {&FMHeatShimmer}, {&FMCarShadow}, {&FMLogicalCar},
    {&FMRenderLogicalCar}, {&FMRaceManagerDebris}, {&FMRaceManagerHighlight}, {&FMRaceManagerSys},
    {&FMDemoCameraEnable}, {&FMRaceMonitor}, {&FMAI}, {&FMPitManager}, {&FMSimpleObject}, {&FMIBL},
    {&FMCollision}, {&FMMarks}, {&FMPitBnr}, {&FMMotionObj}, {&FMPitCrew}, {&FMPitOfficial}, {&FMAnimCam},
    {&FMSoundGame}, {&FMSoundFakeDoppler}, {&FMHighlight}, {&FMCustomPitBnr}, {&FMBodyDamage}, {&BlackFlag},
    {&FMMemBudget}, {&FMSZBlockArrow}, {&FMPlayerManager}, {&FMStylePointsIG}, {&FMSmallNum}, {nullptr},
};

// Stage 24.
const FlowModuleListEntryT _racePostRaceMenuModules[] = {
    {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMSoundEffects}, {&FMDemoCamera},
    {&FMDemoCameraVpt}, {&FMEnvMgr}, {&FMLogicalTrack}, {&FMLine}, {&FMOscilloscope}, {&FMParticleSys},
    {&FMRenderSky}, {&FMRenderCar}, {&FMRenderTrack}, {&FMMotionBlur}, {&FMHeatShimmer}, {&FMCarShadow},
    {&FMLogicalCar}, {&FMRenderLogicalCar}, {&FMRaceManagerDebris}, {&FMRaceManagerSys},
    {&FMDemoCameraEnable}, {&FMRaceMonitor}, {&FMAI}, {&FMPitManager}, {&FMSimpleObject}, {&FMIBL},
    {&FMCollision}, {&FMMarks}, {&FMPitBnr}, {&FMMotionObj}, {&FMPitCrew}, {&FMPitOfficial}, {&FMAnimCam},
    {&FMCustomPitBnr}, {&FMBodyDamage}, {&BlackFlag}, {&FMMemBudget}, {&FMSZBlockArrow}, {&FMPlayerManager},
    {&FMStylePointsIG}, {&FMSmallNum}, {nullptr},
};

// Stage 51.
const FlowModuleListEntryT _raceBlackFlagMenuModules[] = {
    {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMDemoCamera}, {&FMDemoCameraVpt}, {&FMEnvMgr},
    {&FMLogicalTrack}, {&FMLine}, {&FMOscilloscope}, {&FMParticleSys}, {&FMRenderSky}, {&FMRenderCar},
    {&FMRenderTrack}, {&FMMotionBlur}, {&FMHeatShimmer}, {&FMCarShadow}, {&FMLogicalCar},
    {&FMRenderLogicalCar}, {&FMRaceManagerDebris}, {&FMRaceManagerSys}, {&FMDemoCameraEnable},
    {&FMRaceMonitor}, {&FMAI}, {&FMPitManager}, {&FMSimpleObject}, {&FMIBL}, {&FMCollision}, {&FMMarks},
    {&FMPitBnr}, {&FMMotionObj}, {&FMPitCrew}, {&FMPitOfficial}, {&FMAnimCam}, {&FMCustomPitBnr},
    {&FMBodyDamage}, {&BlackFlag}, {&FMMemBudget}, {&FMSZBlockArrow}, {&FMPlayerManager}, {&FMStylePointsIG},
    {&FMSmallNum}, {nullptr},
};

// Stage 25.
const FlowModuleListEntryT _raceMarketingModules[] = {
    {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMDemoCamera}, {&FMDemoCameraVpt}, {&FMEnvMgr},
    {&FMLogicalTrack}, {&FMLine}, {&FMOscilloscope}, {&FMParticleSys}, {&FMRenderSky}, {&FMRenderCar},
    {&FMRenderTrack}, {&FMMotionBlur}, {&FMHeatShimmer}, {&FMCarShadow}, {&FMLogicalCar}, {&FMLogicalPit},
    {&FMRenderLogicalCar}, {&FMRaceManagerDebris}, {&FMRaceManagerHighlight}, {&FMRaceManagerSys},
    {&FMDemoCameraEnable}, {&FMRaceMonitor}, {&FMAI}, {&FMPitManager}, {&FMSimpleObject}, {&FMIBL},
    {&FMCollision}, {&FMMarks}, {&FMPitBnr}, {&FMMotionObj}, {&FMPitCrew}, {&FMPitOfficial}, {&FMAnimCam},
    {&FMSoundGame}, {&FMSoundSwapCrash}, {&FMMarketing}, {&FMCustomPitBnr}, {&FMBodyDamage}, {&BlackFlag},
    {&FMMemBudget}, {&FMShareDraft}, {&FMSoundWind}, {&FMSZBlockArrow}, {&FMPlayerManager},
    {&FMStylePointsIG}, {&FMSmallNum}, {nullptr},
};

// Stage 47.
const FlowModuleListEntryT _raceQuitModules[] = {
    {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMEnvMgr}, {&FMDemoCamera}, {&FMRaceVpt},
    {&FMLogicalTrack}, {&FMLine}, {&FMOscilloscope}, {&FMParticleSys}, {&FMRenderSky}, {&FMRenderCar},
    {&FMRenderTrack}, {&FMMotionBlur}, {&FMHeatShimmer}, {&FMCarShadow}, {&FMLogicalCar}, {&FMLogicalPit},
    {&FMRenderLogicalCar}, {&FMRaceManagerDebris}, {&FMRaceManagerHighlight}, {&FMRaceManagerSys},
    {&FMRaceMonitor}, {&FMAI}, {&FMPitManager}, {&FMSimpleObject}, {&FMIBL}, {&FMCollision}, {&FMMarks},
    {&FMSoundGame}, {&FMSoundSwapCrash}, {&FMPitBnr}, {&FMMotionObj}, {&FMPitCrew}, {&FMPitOfficial},
    {&FMAnimCam}, {&FMCustomPitBnr}, {&FMForceFeedback}, {&FMTrackMap}, {&FMRespectInd}, {&FMQuickCaution},
    {&FMBodyDamage}, {&BlackFlag}, {&FMMemBudget}, {&FMSZBlockArrow}, {&FMPlayerManager}, {&FMStylePointsIG},
    {&FMSmallNum}, {nullptr},
};

// Stage 49.
const FlowModuleListEntryT _raceRestartModules[] = {
    {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMDemoCamera}, {&FMRaceVpt}, {&FMEnvMgr},
    {&FMLogicalTrack}, {&FMLine}, {&FMOscilloscope}, {&FMParticleSys}, {&FMRenderSky}, {&FMRenderCar},
    {&FMRenderTrack}, {&FMMotionBlur}, {&FMHeatShimmer}, {&FMCarShadow}, {&FMLogicalCar}, {&FMLogicalPit},
    {&FMRenderLogicalCar}, {&FMRaceManagerDebris}, {&FMRaceManagerHighlight}, {&FMRaceManagerSys},
    {&FMRaceMonitor}, {&FMAI}, {&FMPitManager}, {&FMSimpleObject}, {&FMIBL}, {&FMQuickCaution},
    {&FMCollision}, {&FMMarks}, {&FMSoundGame}, {&FMSoundSwapCrash}, {&FMPitBnr}, {&FMMotionObj},
    {&FMPitCrew}, {&FMPitOfficial}, {&FMAnimCam}, {&FMCustomPitBnr}, {&FMTrackMap}, {&FMRespectInd},
    {&FMBodyDamage}, {&BlackFlag}, {&FMMemBudget}, {&FMShareDraft}, {&FMSoundWind}, {&FMSZBlockArrow},
    {&FMPlayerManager}, {&FMStylePointsIG}, {&FMSmallNum}, {nullptr},
};

const GSStageModuleListT _raceStageLists[] = {
    {FS_RACE_RACEWEEKEND, _raceSetupModules},
    {FS_RACE_TRANSITIONTORACEWEEKEND, _raceTransitionToRaceModules},
    {FS_RACE_TRANSITIONTORACE, _raceTransitionToRaceModules},
    {FS_RACE_TRANSITIONFROMSORVIC, _raceTransitionFromSorvicModules},
    {FS_RACE_TRANSITIONFROMPRACTICE, _raceTransitionFromPracticeModules},
    {FS_RACE_TRANSITIONTOPREGREEN, _racePreGreenModules},
    {FS_RACE_RACEPREGREEN, _racePreGreenModules},
    {FS_RACE_RACEINTRO, _raceIntroModules},
    {FS_RACE_RACE, _raceRaceModules},
    {FS_RACE_ALLSTAR_RESTART, _raceRaceModules},
    {FS_RACE_QC_COOLDOWN, _raceRaceModules},
    {FS_RACE_QC_PITTING, _raceRaceModules},
    {FS_RACE_QC_OUT_OF_FUEL, _raceRaceModules},
    {FS_RACE_QC_RESTART, _raceRaceModules},
    {FS_RACE_POSTRACE, _raceRaceModules},
    {FS_RACE_BLACKFLAG_COOLDOWN, _raceRaceModules},
    {FS_RACE_ALLSTAR_ADVANCESEGMENT, _racePauseModules},
    {FS_RACE_PAUSE, _racePauseModules},
    {FS_RACE_RESUME, _racePauseModules},
    {FS_RACE_ALLSTAR_PACE_BREAK, _raceTorvalePaceModules},
    {FS_RACE_QC_PACECAR, _raceQCFinishModules},
    {FS_RACE_QC_POSTPIT_PACE, _raceQCFinishModules},
    {FS_RACE_QC_FINISH, _raceQCFinishModules},
    {FS_RACE_QC_WRECKREPLAY, _raceWreckReplayModules},
    {FS_RACE_CELEBRATION, _raceCelebrationModules},
    {FS_RACE_VICTORYLANE, _raceVictoryLaneModules},
    {FS_RACE_VICTORYLANE_POSTRACEMENU, _raceVictoryLaneModules},
    {FS_RACE_VICTORYLANE_QUIT, _raceVictoryLaneModules},
    {FS_RACE_TRANSITIONTOVICTORYLANE, _raceTransToVicLaneModules},
    {FS_RACE_REPLAY, _raceHighlightModules},
    {FS_RACE_POSTRACEMENU, _racePostRaceMenuModules},
    {FS_RACE_BLACKFLAG_MENU, _raceBlackFlagMenuModules},
    {FS_RACE_MARKETING, _raceMarketingModules},
    {FS_RACE_QUIT, _raceQuitModules},
    {FS_RACE_RESTART, _raceRestartModules},
    {-1, nullptr},
};

}  // namespace

const FlowStageT* FGRaceC::GSGetStageList() const { return _raceGroupStages; }
const FlowStageTransitionT* FGRaceC::GSGetTransitionList() const { return _raceTransitions; }
const FlowModuleListEntryT* FGRaceC::GSGetStageModuleList(int stage) const {
  return GSFindStageModuleList(_raceStageLists, stage);
}
const char* FGRaceC::GSGetGroupName() const { return "Race_Group"; }

u8 FGRaceQueueTransition(int stage) {
  if (!flowManager.IsGroupStarted(FG_RACE)) return 0;
  const int queued = flowManager.GetQueuedTransition(FG_RACE);
  if (queued != -1) {
    GSLog("race: change to stage %d refused; stage %d is queued", stage, queued);
    return 0;
  }
  return flowManager.QueueTransition(FG_RACE, stage);
}

namespace {
int _TransitionStage = -1;
int _PrePauseStage = FS_RACE_RACE;

bool Started(int group) { return flowManager.IsGroupStarted(group) != 0; }

// The season or career books the appointment just raced.
void FinishAppointment() {
  if (Started(FG_CAREER))
    CareerMgrFinishAppt();
  else if (Started(FG_SEASON))
    SeasonMgrFinishAppt();
}

// Which group takes over when a session ends (stages 45 and 47).
void SessionEnd() {
  const s32 raceType = RSGetRaceType();
  if (raceType == 4) {
    GameManagerStopRace();
    LoadingResetDB();
    flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_LOADINGDEMOTOFE);
  } else if (raceType == 5) {
    GameManagerStopRace();
    flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_LOADINGFRONTEND);
    flowManager.QueueTransition(FG_LIGHTNING, FS_LIGHTNING_SCENARIO_SETUP);
  } else if (raceType == 7) {
    GameManagerStopRace();
    if (Started(FG_CAREER)) CareerMgrFinishAppt();
    flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_LOADINGFRONTEND);
    if (!Started(FG_CAREER)) flowManager.QueueTransition(FG_SPEED_ZONE, FS_SPEEDZONE_SETUP);
  } else if (raceType == 3 && GameGetAllStarRaceType() != 5) {
    FinishAppointment();
    GameManagerStopRace();
    if (Started(FG_DRAVIN) && DravinMgrGetContinueToNextRaceFlag()) {
      flowManager.QueueTransition(FG_DRAVIN, FS_DRAVIN_MANAGEMENT);
      IvoxCallFunction("/_global/AdvanceToRaceWeekend", nullptr, nullptr, 0);
    } else {
      flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_LOADINGFRONTEND);
      IvoxCallFunction("/_global/AdvanceToQuit", nullptr, nullptr, 0);
    }
  } else if (GameGetAllStarRaceType() == 5) {
    // The heat leads straight into the feature of the same weekend.
    RSStartRaceType(3);
    GameManagerResetData(1);
    RSStartRaceType(2);
    RaceWeekendSetSessionImmediate(RWSESSION_HAPPY_HOUR);
    flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_RACEWEEKEND);
    FGRaceQueueTransition(FS_RACE_TRANSITIONTORACEWEEKEND);
  } else if (RaceWeekendGetSession() == RWSESSION_QUIT) {
    const u16 sessions = GameGetRaceSessions();
    if ((sessions == 0x13 || sessions == 0x17) && QualifyPlayerAllPlayersHaveQualifyTimes() &&
        (Started(FG_SEASON) || Started(FG_CAREER)))
      FinishAppointment();
    GameManagerStopRace();
    flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_LOADINGFRONTEND);
  } else if (raceType == 6) {
    FinishAppointment();
    GameManagerStopRace();
    flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_LOADINGFRONTEND);
  } else {
    // The weekend goes on with its next session.
    const s32 session = RaceWeekendGetSession();
    s32 next = 2;
    if (session == RWSESSION_PRACTICE) next = 0;
    else if (session == RWSESSION_QUALIFY)
      next = (!QualifyPlayerAllPlayersHaveQualifyTimes() || GameGetAllStarType() == 3) ? 1 : 2;
    else if (session == RWSESSION_RACE_IN_PROGRESS) next = 3;
    RSStartRaceType(next);
    if (Started(FG_QUICK_RACE))
      flowManager.QueueTransition(FG_QUICK_RACE, FS_QUICKRACE_RACE_SETUP);
    else if (Started(FG_DRAVIN)) {
      if (raceType != 1) flowManager.QueueTransition(FG_DRAVIN, FS_DRAVIN_MANAGEMENT);
    } else if (Started(FG_SEASON))
      flowManager.QueueTransition(FG_SEASON, FS_SEASON_MANAGEMENT);
    else if (Started(FG_CAREER))
      flowManager.QueueTransition(FG_CAREER, FS_CAREER_MANAGEMENT);
    flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_RACEWEEKEND);
    FGRaceQueueTransition(FS_RACE_TRANSITIONTORACEWEEKEND);
  }
}

// Input first, so this frame's ticks drive with it.
void RaceFrame() {
  InputMgrDeviceScan();
  InputMgrInputScan();
  RaceManagerProcess();
}

// Between the sessions of a weekend the players' cars wait in their stalls, solid.
void ReturnPlayersToTheirStalls() {
  for (s32 i = 0; i < GameGetNumCars(); ++i) {
    Car_t* car = CarGetByIndex(i);
    const s32 player = car ? CarGetPlayerIndex(car) : -2;
    if (player < 0 || player > 3) continue;
    AICarTeleportToPitStall(car, 1, 0, 0);
    RMOForceRaceFinishTime(i, 0.0f);
    CarObjSetGhost(car, 0);
  }
}
}  // namespace

void FGRaceC::GSProcess() {
  const int stage = flowManager.GetActiveStage(FG_RACE);
  switch (stage) {
    case FS_RACE_RACEWEEKEND: {
      const int ui = flowManager.GetActiveStage(FG_INTERFACE);
      if (ui == FS_INTERFACE_LOADINGINGAME || ui == FS_INTERFACE_LOADINGDEMO) break;
      // The weekend's own per-frame step runs where the weekend runs.
      RaceWeekendProcess();
      if (RSGetRaceType() != 5) RaceFrame();
      FrontEndStandInProcess();
      break;
    }
    case FS_RACE_TRANSITIONTORACEWEEKEND:
      GameManagerResetData(0);
      FGRaceQueueTransition(FS_RACE_RACEWEEKEND);
      break;
    case FS_RACE_TRANSITIONTORACE:
      if (_TransitionStage >= 0) FGRaceQueueTransition(_TransitionStage);
      break;
    case FS_RACE_TRANSITIONFROMPRACTICE:
    case FS_RACE_TRANSITIONFROMSORVIC:
      FGRaceQueueTransition(FS_RACE_RACEWEEKEND);
      flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_RACEWEEKEND);
      break;
    case FS_RACE_REPLAY:
    case FS_RACE_QC_WRECKREPLAY:
    case FS_RACE_MARKETING: TIMEUpdate(); break;
    case FS_RACE_RACEINTRO:
      RaceFrame();
      FrontEndStandInProcess();
      break;
    case FS_RACE_RACEPREGREEN:
      RaceFrame();
      if (RacePreGreenDone() && flowManager.GetNumQueuedTransitions() == 0) FGRaceQueueTransition(FS_RACE_RACE);
      break;
    case FS_RACE_RACE:
    case FS_RACE_ALLSTAR_RESTART:
    case FS_RACE_QC_PITTING:
    case FS_RACE_QC_OUT_OF_FUEL:
    case FS_RACE_QC_RESTART:
    case FS_RACE_QC_FINISH:
    case FS_RACE_POSTRACE:
    case FS_RACE_ALLSTAR_PACE_BREAK:
    case FS_RACE_QC_COOLDOWN:
    case FS_RACE_QC_PACECAR:
    case FS_RACE_QC_POSTPIT_PACE:
    case FS_RACE_BLACKFLAG_COOLDOWN:
    case FS_RACE_CELEBRATION:
      RaceFrame();
      FrontEndStandInProcess();
      break;
    case FS_RACE_ALLSTAR_ADVANCESEGMENT: FGRaceQueueTransition(FS_RACE_ALLSTAR_PACE_BREAK); break;
    case FS_RACE_TRANSITIONTOVICTORYLANE: FGRaceQueueTransition(FS_RACE_VICTORYLANE); break;
    case FS_RACE_VICTORYLANE_QUIT:
    case FS_RACE_QUIT: SessionEnd(); break;
    case FS_RACE_PAUSE:
      // The race manager stands still; game time, drawing and input go on.
      // The interface host reads the controllers on its frames; until it
      // runs, the pause reads them here, so a controller that comes back is
      // seen.
      TIMEUpdate();
      InputMgrDeviceScan();
      InputMgrInputScan();
      FrontEndStandInProcess();
      break;
    case FS_RACE_RESUME: FGRaceQueueTransition(_PrePauseStage); break;
    case FS_RACE_RESTART:
      RSRestart();
      FGRaceQueueTransition(FS_RACE_TRANSITIONTORACE);
      break;
    default: FrontEndStandInProcess(); break;
  }
}

u8 FGRaceC::GSTransition(int from, int to) {
  GSNoteUnlistedTransition(FG_RACE, GSGetTransitionList(), from, to);
  RSTransition();
  const s32 v = RSGetRaceType();
  if (to == FS_RACE_RACEWEEKEND) {
    RaceWeekendUiStateEnter();
    RaceWeekendSetCanProcess(1);
    MusicProcess();
    const s32 session = RaceWeekendGetSession();
    if ((session == RWSESSION_PRACTICE || session == RWSESSION_QUALIFY || session == RWSESSION_HAPPY_HOUR) &&
        GameGetGameMode() != GAMEMODE_MARKETING_REEL)
      ReturnPlayersToTheirStalls();
  } else if (to == FS_RACE_TRANSITIONTORACE) {
    switch (v) {
      case 1:
      case 3:
      case 6:
        GameManagerResetData(0);
        _TransitionStage = FS_RACE_RACEPREGREEN;
        break;
      case 0:
      case 2: _TransitionStage = FS_RACE_RACE; break;
      case 4: _TransitionStage = FS_RACE_RACEINTRO; break;
      case 5:
      case 7: _TransitionStage = FS_RACE_RACEPREGREEN; break;
      default: _TransitionStage = -1; break;
    }
  } else if (to == FS_RACE_RACE) {
    RaceWeekendSetCanProcess(1);
  }
  switch (to) {
    case FS_RACE_TRANSITIONFROMPRACTICE:
    case FS_RACE_TRANSITIONFROMSORVIC:
      RaceManagerResume(0, 1);
      RaceManagerSetPausePlayer(-2);
      break;
    case FS_RACE_POSTRACEMENU:
    case FS_RACE_VICTORYLANE_POSTRACEMENU:
      // The menus after a race stop the race and show the end-of-race interface.
      MusicProcess();
      RaceManagerPause(1, 1);
      flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_ENDRACE);
      break;
    case FS_RACE_BLACKFLAG_MENU:
      if (VuiIsStarted()) IvoxCallFunction("_global.AdvanceToBlackFlagMenu", nullptr, nullptr, 0);
      flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_ENDRACE);
      break;
    default: break;
  }
  // The victory-lane group runs while the race group waits in the victory lane.
  if (to == FS_RACE_VICTORYLANE) {
    MusicProcess();
    flowManager.StartGroup(FG_VICTORY_LANE, -1);
    MusicProcess();
  } else if (to == FS_RACE_VICTORYLANE_QUIT) {
    MusicProcess();
    flowManager.StopGroup(FG_VICTORY_LANE);
  }
  if (to == FS_RACE_PAUSE) _PrePauseStage = from;
  if (from == FS_RACE_PAUSE && to == FS_RACE_QUIT && (v == 3 || v == 6) &&
      (_PrePauseStage == FS_RACE_RACEPREGREEN || _PrePauseStage == FS_RACE_RACE ||
       (_PrePauseStage >= FS_RACE_QC_COOLDOWN && _PrePauseStage <= FS_RACE_QC_FINISH)))
    RaceManagerLogicExit();
  return 1;
}
