// Flow group 2, FGRaceC "Race_Group": stages, transitions and module lists.
#include "game/flow/fggroups.h"

#include "game/ai/aicore.h"
#include "game/audio/music.h"
#include "game/audio/nsound.h"
#include "game/flow/fmmodules.h"
#include "game/flow/gamemanager.h"
#include "game/flow/racegroup.h"
#include "game/flow/testwords_run.h"
#include "game/modes/allstar.h"
#include "game/modes/seasonmgr.h"
#include "game/ai/ai.h"
#include "game/race/blackflag.h"
#include "game/race/raceresults.h"
#include "game/race/gauges.h"
#include "game/race/input.h"
#include "game/race/quickcaution.h"
#include "game/race/racecamera.h"
#include "game/race/racelogic.h"
#include "game/race/racemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/replay.h"
#include "game/race/respect.h"
#include "game/render/carobj.h"
#include "game/render/effects.h"
#include "game/render/raceloop.h"
#include "game/render/trackmap.h"
#include "game/render/trackobj.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/track.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"

namespace {
// Set as the replay stage starts after a race ends, cleared by any other replay.
bool _replayAfterRace = false;

// The stage names, closed by a -1 row. The rows do not follow the stage numbers, which the
// comments over the module lists give: the weekend is 17, the race 28 and the pause 46. The
// numbers matter to the code as well, because IsQuickCautionStage tests a range of them.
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

// The expected changes, closed by a -1 pair. A pause runs 28, 46, 48 and back to 28, so each stage
// that can be paused needs a pair into 46 and one out of 48. A full finish runs 28, 40, 41, 23,
// 42, 43, 44, 45 and then 18 for the weekend. GSTransition only notes a pair that is missing here
// and still answers 1.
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
    // Made by the game besides: the victory lane's quit back to the race
    // weekend, a quit during the race intro, and the post-race menu straight
    // from the celebration.
    {45, 18}, {26, 47}, {41, 24},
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
    {&FMSZBlockArrow}, {&FMPlayerManager}, {&FMStylePointsIG}, {&FMSmallNum},
    // Last, once the race's viewports exist: the track's intro before the countdown.
    {&FMPreRace}, {nullptr},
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

// Each of the group's stages has one row, and stages that differ only in their frame work share a
// list. The pause list names the same modules as the race list except FMForceFeedback, though in
// another order. A module added to the race list alone would therefore be missing as soon as the
// race is paused, so check the neighbouring stages' lists as well.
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

// The flag alone is not enough: it keeps its value after the replay has ended, until the next
// replay starts. The group and stage tests limit the answer to the time the replay is really
// running.
u8 FGRaceReplayAfterRace() {
  return _replayAfterRace && flowManager.IsGroupStarted(FG_RACE) && flowManager.GetActiveStage(FG_RACE) == FS_RACE_REPLAY
             ? 1
             : 0;
}

// The first request wins. Returns 0 when the group is not started or another change is already
// queued, and otherwise the flow manager's own answer. With 18 queued, for example, a later
// request for 28 is logged and dropped. Many callers ignore the answer, so a change that must not
// be lost has to be asked for again on a later frame.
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
// The stage that stage 19 goes on to, or -1 for none. EnterStage works it out as 19 is entered,
// and GSProcess queues it on the frames after.
int _TransitionStage = -1;
// The stage the pause was entered from; the resume stage goes back to it. GSTransition also reads
// it to see what kind of stage a quit from the pause is leaving.
int _PrePauseStage = FS_RACE_RACE;
// Keeps the message about a missing next stage to one line per stay in stage 19; GSProcess clears
// it in any other stage.
bool g_noTransitionStageLogged = false;

bool Started(int group) { return flowManager.IsGroupStarted(group) != 0; }

// The season or career books the appointment just raced.
void FinishAppointment() {
  // The career is asked first and only one of the two is booked; with neither group started this
  // does nothing.
  if (Started(FG_CAREER))
    CareerMgrFinishAppt();
  else if (Started(FG_SEASON))
    SeasonMgrFinishAppt();
}

// Which group takes over when a session ends (stages 45 and 47).
void SessionEnd() {
  // Read once, before any RSStartRaceType below, so the later test for race type 1 still speaks of
  // the session that just ended.
  const s32 raceType = RSGetRaceType();
  // The order of the branches matters. Race type 3 with all-star race type 5 fails the fourth test
  // and falls to the heat branch, and the last branch gets only what none of the others took.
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
    // Without a career the speed zone group goes back to its setup; with one, the appointment has
    // just been booked and only the front end is loaded.
    if (!Started(FG_CAREER)) flowManager.QueueTransition(FG_SPEED_ZONE, FS_SPEEDZONE_SETUP);
  } else if (raceType == 3 && GameGetAllStarRaceType() != 5) {
    // Here the appointment is booked before the race is stopped, while the branch for race type 7
    // stops the race first. Keep each order when merging the branches.
    FinishAppointment();
    GameManagerStopRace();
    // When the flag asks for another race, the Dravin group returns to its management stage and
    // the interface goes to the race weekend; in every other case the front end is loaded.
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
    // The reset stands between the two race types on purpose of order: it runs after type 3 has
    // been started and before type 2 is, and the session is then set to happy hour.
    GameManagerResetData(1);
    RSStartRaceType(2);
    RaceWeekendSetSessionImmediate(RWSESSION_HAPPY_HOUR);
    flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_RACEWEEKEND);
    FGRaceQueueTransition(FS_RACE_TRANSITIONTORACEWEEKEND);
  } else if (RaceWeekendGetSession() == RWSESSION_QUIT) {
    const u16 sessions = GameGetRaceSessions();
    // An appointment is booked on leaving the weekend only when three things hold: the session set
    // is one of these two, all players have qualifying times, and a season or career is running.
    // Otherwise the race is stopped with nothing booked.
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
    // The next race type follows from the weekend's session: practice gives 0, a race in progress
    // 3, and sessions not named here 2. Qualifying gives 1 while a player still lacks a time or
    // the all-star type is 3, and otherwise 2.
    s32 next = 2;
    if (session == RWSESSION_PRACTICE) next = 0;
    else if (session == RWSESSION_QUALIFY)
      next = (!QualifyPlayerAllPlayersHaveQualifyTimes() || GameGetAllStarType() == 3) ? 1 : 2;
    else if (session == RWSESSION_RACE_IN_PROGRESS) next = 3;
    RSStartRaceType(next);
    // Only the first started group in this order is sent back to its management or setup stage.
    if (Started(FG_QUICK_RACE))
      flowManager.QueueTransition(FG_QUICK_RACE, FS_QUICKRACE_RACE_SETUP);
    else if (Started(FG_DRAVIN)) {
      // After race type 1 the Dravin group stays where it is; the interface and the race group
      // still move on below.
      if (raceType != 1) flowManager.QueueTransition(FG_DRAVIN, FS_DRAVIN_MANAGEMENT);
    } else if (Started(FG_SEASON))
      flowManager.QueueTransition(FG_SEASON, FS_SEASON_MANAGEMENT);
    else if (Started(FG_CAREER))
      flowManager.QueueTransition(FG_CAREER, FS_CAREER_MANAGEMENT);
    // The interface and the race group are sent to the weekend together, whichever mode group was
    // moved above.
    flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_RACEWEEKEND);
    FGRaceQueueTransition(FS_RACE_TRANSITIONTORACEWEEKEND);
  }
}

// Results follow a race from its pre-green (or a direct start) to
// the end of its session; a restart throws them away.
void RaceResultsTransition(int from, int to, s32 v) {
  // True for race types from 3 up. Types 0 to 2 never begin results here, but the over, abandon
  // and end calls below do not look at the type.
  const bool raceType = v >= 3;
  // A pause during the countdown comes back as 27, 46, 48, 27. Without this test the second entry
  // to 27 would begin the results anew.
  const bool resumed = from == FS_RACE_PAUSE || from == FS_RACE_RESUME;
  if (raceType && !resumed && to == FS_RACE_RACEPREGREEN)
    RaceResultsBegin();
  else if (raceType && to == FS_RACE_RACE && from == FS_RACE_TRANSITIONTORACE)
    RaceResultsBegin();
  else if (to == FS_RACE_POSTRACE)
    RaceResultsOver();
  else if (to == FS_RACE_RESTART)
    RaceResultsAbandon();
  else if (to == FS_RACE_QUIT || to == FS_RACE_VICTORYLANE_QUIT)
    RaceResultsEnd();
}

// Relies on the caution stages being numbered without a gap, from 32 for the cool-down to 39 for
// the finish. A stage added inside that range would count as a caution stage too.
bool IsQuickCautionStage(int stage) { return stage >= FS_RACE_QC_COOLDOWN && stage <= FS_RACE_QC_FINISH; }

// ---- [SECTION] Frame work ----------------------------------------------------------

// The frame work of every stage, as the steps run in order. The frame always
// draws first (the renderer shows the previous frame inside), then reads the
// controllers, advances the race, and last closes the frame.
#define FGR_RACE_FRAME(...) FGR_RENDER, FGR_INPUT, FGR_RACE, __VA_ARGS__
// Returned for a stage without a row, so FGRaceRunStage can walk the answer without a null test.
constexpr FGRaceStepE kNoSteps[] = {FGR_END};
// With a loading screen up, the frame ends before anything is drawn. The second question comes
// after the draw and ends the frame there if the group is no longer started. FGR_RACE and
// FGR_CAMERAS must stay the two steps right behind FGR_ASK_NOT_LIGHTNING, because a no skips
// exactly two steps.
constexpr FGRaceStepE kRaceWeekendSteps[] = {
    FGR_ASK_NOT_LOADING_UI, FGR_RENDER, FGR_ASK_STARTED, FGR_WEEKEND, FGR_ASK_NOT_LIGHTNING, FGR_RACE, FGR_CAMERAS,
    FGR_SOUND, FGR_ENVIRONMENT, FGR_RENDER_END, FGR_INPUT, FGR_TEST_WORDS, FGR_END};
// The test device's step: the highlights after a race play behind its
// closing menu, which a script's exit leaves.
constexpr FGRaceStepE kReplaySteps[] = {FGR_TIME, FGR_RENDER, FGR_REPLAY_HIGHLIGHTS, FGR_INPUT,
                                        FGR_ASK_REPLAY_CAMERAS, FGR_CAMERAS, FGR_ENVIRONMENT, FGR_RENDER_END,
                                        FGR_TEST_WORDS, FGR_END};
// The same order as the replay after a race, but with the wreck's playback and without the test
// words. Time is advanced by its own step, since no race step runs.
constexpr FGRaceStepE kWreckReplaySteps[] = {FGR_TIME, FGR_RENDER, FGR_REPLAY_WRECK, FGR_INPUT,
                                             FGR_ASK_REPLAY_CAMERAS, FGR_CAMERAS, FGR_ENVIRONMENT, FGR_RENDER_END,
                                             FGR_END};
// The race stands behind the menu: it is drawn and the controllers are read, but no race, camera
// or sound step runs.
constexpr FGRaceStepE kMenuSteps[] = {FGR_RENDER, FGR_INPUT, FGR_RENDER_END, FGR_TEST_WORDS, FGR_END};
// Closes the frame directly after drawing it; the playback, input and cameras run after that.
constexpr FGRaceStepE kMarketingSteps[] = {FGR_TIME,  FGR_RENDER,  FGR_RENDER_END,  FGR_REPLAY_MARKETING,
                                           FGR_INPUT, FGR_CAMERAS, FGR_ENVIRONMENT, FGR_END};
// While loading, only the sound is kept going and nothing is drawn; the first question has this
// special case in FGRaceRunStage.
constexpr FGRaceStepE kIntroSteps[] = {FGR_ASK_NOT_LOADING_SOUND,
                                       FGR_RACE_FRAME(FGR_INTRO, FGR_CAMERAS, FGR_SOUND, FGR_FLASHES),
                                       FGR_RENDER_END,
                                       FGR_TEST_WORDS,
                                       FGR_END};
// FGR_TO_RACE comes after FGR_PREGREEN, so a countdown that ends in this frame can queue the race
// in the same frame. While loading, the whole frame is left out.
constexpr FGRaceStepE kPreGreenSteps[] = {
    FGR_ASK_NOT_LOADING,
    FGR_RACE_FRAME(FGR_PREGREEN, FGR_CAMERAS, FGR_SOUND, FGR_ENVIRONMENT, FGR_FLASHES, FGR_TO_RACE),
    FGR_RENDER_END, FGR_TEST_WORDS, FGR_END};
// The pre-green step goes on running during the race. FGR_FLASHES must directly follow its
// question, which skips one step on a no.
constexpr FGRaceStepE kRaceSteps[] = {
    FGR_RACE_FRAME(FGR_PREGREEN, FGR_CAMERAS, FGR_SOUND, FGR_ASK_FLASHES, FGR_FLASHES, FGR_ENVIRONMENT),
    FGR_RENDER_END, FGR_TEST_WORDS, FGR_END};
// No pre-green step and no environment step here, unlike the race's list.
constexpr FGRaceStepE kCautionSteps[] = {FGR_RACE_FRAME(FGR_CAMERAS, FGR_SOUND, FGR_FLASHES), FGR_RENDER_END,
                                         FGR_TEST_WORDS, FGR_END};
// Written out without the macro because the celebration runs between the drawing and the input.
constexpr FGRaceStepE kCelebrationSteps[] = {
    FGR_RENDER, FGR_CELEBRATION, FGR_INPUT, FGR_RACE,       FGR_CAMERAS,  FGR_SOUND,
    FGR_FLASHES, FGR_ENVIRONMENT, FGR_RENDER_END, FGR_TEST_WORDS, FGR_END};
// The victory lane has its own pair of drawing steps, and both must be used together.
constexpr FGRaceStepE kVictoryLaneMenuSteps[] = {FGR_VICLANE_RENDER, FGR_INPUT, FGR_CAMERAS, FGR_VICLANE_RENDER_END,
                                                 FGR_TEST_WORDS, FGR_END};
// The race manager stands still; game time, drawing and input go on.
constexpr FGRaceStepE kPauseSteps[] = {FGR_RENDER, FGR_INPUT, FGR_TIME, FGR_RENDER_END, FGR_TEST_WORDS, FGR_END};
// For stages whose real work lies elsewhere: the victory-lane group, for one, runs while this
// group waits in 43.
constexpr FGRaceStepE kTestWordsSteps[] = {FGR_TEST_WORDS, FGR_END};
#undef FGR_RACE_FRAME

// One row of the table below: a stage and its list, which must end in FGR_END because that is the
// only stop FGRaceRunStage looks for.
struct StageStepsT {
  int stage;
  const FGRaceStepE* steps;
};
// Stages with work of their own beside the steps (18, 19, 21, 22, 29, 42, 45,
// 47, 48, 49) do it in GSProcess.
constexpr StageStepsT kStageSteps[] = {
    {FS_RACE_RACEWEEKEND, kRaceWeekendSteps},
    {FS_RACE_TRANSITIONTOPREGREEN, kTestWordsSteps},
    {FS_RACE_REPLAY, kReplaySteps},
    {FS_RACE_QC_WRECKREPLAY, kWreckReplaySteps},
    {FS_RACE_POSTRACEMENU, kMenuSteps},
    {FS_RACE_BLACKFLAG_MENU, kMenuSteps},
    {FS_RACE_MARKETING, kMarketingSteps},
    {FS_RACE_RACEINTRO, kIntroSteps},
    {FS_RACE_RACEPREGREEN, kPreGreenSteps},
    {FS_RACE_RACE, kRaceSteps},
    {FS_RACE_ALLSTAR_RESTART, kRaceSteps},
    {FS_RACE_QC_PITTING, kRaceSteps},
    {FS_RACE_QC_OUT_OF_FUEL, kRaceSteps},
    {FS_RACE_QC_RESTART, kRaceSteps},
    {FS_RACE_QC_FINISH, kRaceSteps},
    {FS_RACE_POSTRACE, kRaceSteps},
    {FS_RACE_ALLSTAR_PACE_BREAK, kCautionSteps},
    {FS_RACE_QC_COOLDOWN, kCautionSteps},
    {FS_RACE_QC_PACECAR, kCautionSteps},
    {FS_RACE_QC_POSTPIT_PACE, kCautionSteps},
    {FS_RACE_BLACKFLAG_COOLDOWN, kCautionSteps},
    {FS_RACE_CELEBRATION, kCelebrationSteps},
    {FS_RACE_VICTORYLANE, kTestWordsSteps},
    {FS_RACE_VICTORYLANE_POSTRACEMENU, kVictoryLaneMenuSteps},
    {FS_RACE_PAUSE, kPauseSteps},
};

// FGRaceStepName uses the step as an index, so the names have to stand in the order of
// FGRaceStepE. A step added in the middle of the enum needs its name at the same place.
constexpr const char* kStepNames[FGR_NUM_STEPS] = {
    "end",           "render",          "render end",        "input",
    "race",          "cameras",         "sound",             "environment",
    "flashes",       "time",            "weekend",           "intro",
    "pre-green",     "to race",         "celebration",       "replay highlights",
    "replay marketing", "replay wreck", "victory-lane render", "victory-lane render end",
    "test words",    "not loading ui?", "started?",          "not lightning?",
    "not loading?",  "not loading, else sound?", "sound while loading", "flashes?",
    "replay cameras?"};

// While set, it takes the place of every step, questions included, and its answer decides what
// FGRaceRunStage skips. The order of steps can thus be followed without running them. Null brings
// the real steps back.
FGRaceStepDoubleT g_stepDouble = nullptr;

// The in-race sound by this frame's race ticks, at least 1.
void Sound() {
  // Nothing is updated unless the race sound is active.
  if (NSndGameIsActive()) NSndGameUpdate(f32(RaceManagerGetProcessedTicks(0)));
}

// Answers an asking step; runs a work step and answers 1.
s32 RunStep(FGRaceStepE step) {
  if (g_stepDouble) return g_stepDouble(step);
  switch (step) {
    case FGR_RENDER: RaceLoopRender(); break;
    case FGR_RENDER_END: RaceLoopRenderEnd(); break;
    case FGR_INPUT:
      InputMgrDeviceScan();
      InputMgrInputScan();
      break;
    case FGR_RACE: RaceManagerProcess(); break;
    case FGR_CAMERAS: CamGameProcess(); break;
    case FGR_SOUND: Sound(); break;
    // Moves the environment on by the ticks the race manager handled, so in a list with a race
    // step it belongs behind that step.
    case FGR_ENVIRONMENT: EnvProcess(0, RaceManagerGetProcessedTicks(1)); break;
    case FGR_FLASHES: CameraFlashUpdate(); break;
    case FGR_TIME: TIMEUpdate(); break;
    case FGR_WEEKEND: RaceWeekendProcess(); break;
    case FGR_INTRO: RaceIntroProcess(); break;
    case FGR_PREGREEN: RacePreGreenProcess(); break;
    case FGR_TO_RACE:
      // Waits while anything at all is queued in the flow manager, not only in this group. Nothing
      // is lost by waiting, because the step asks again on the next frame.
      if (RacePreGreenDone() && flowManager.GetNumQueuedTransitions() == 0) FGRaceQueueTransition(FS_RACE_RACE);
      break;
    case FGR_CELEBRATION: CelebrationProcess(); break;
    case FGR_REPLAY_HIGHLIGHTS: HlrManagerExecute(0); break;
    case FGR_REPLAY_MARKETING: HlrManagerExecute(1); break;
    case FGR_REPLAY_WRECK: HlrManagerExecute(2); break;
    case FGR_VICLANE_RENDER: RaceLoopVicLaneRender(); break;
    case FGR_VICLANE_RENDER_END: RaceLoopVicLaneRenderEnd(); break;
    case FGR_TEST_WORDS: TestRunWordsRaceFrame(); break;
    case FGR_ASK_NOT_LOADING_UI: {
      const int ui = flowManager.GetActiveStage(FG_INTERFACE);
      return ui != FS_INTERFACE_LOADINGINGAME && ui != FS_INTERFACE_LOADINGDEMO;
    }
    case FGR_ASK_STARTED: return flowManager.IsGroupStarted(FG_RACE) != 0;
    case FGR_ASK_NOT_LIGHTNING: return RSGetRaceType() != 5;
    case FGR_ASK_NOT_LOADING:
    // Both questions give the same answer; they differ in what FGRaceRunStage does on a no.
    case FGR_ASK_NOT_LOADING_SOUND: return !LoadingIsLoading();
    case FGR_SOUND_WHILE_LOADING:
      // Stands in no stage's list; FGRaceRunStage runs it itself. It passes a fixed single tick,
      // as no race step has run in that frame.
      if (NSndGameIsActive()) NSndGameUpdate(1.0f);
      break;
    case FGR_ASK_FLASHES: {
      const s32 type = RSGetRaceType();
      return type == 3 || type == 1 || type == 5;
    }
    case FGR_ASK_REPLAY_CAMERAS: return HlrIsCamUpdateNeeded();
    case FGR_END:
    // Neither is a step to run; they are named so that the switch covers them.
    case FGR_NUM_STEPS: break;
  }
  // Work steps fall out of the switch to here, so only a question can answer 0.
  return 1;
}

// ---- [SECTION] Stage changes ---------------------------------------------------------

// The HUD switch and the surface rumble switch.
void Display(u8 on) { GaugesMgr_SetEnable(on); }
void Rumble(u8 suspend) { RumbleSuspendSurfaceRumble(suspend); }
// Clears what earlier driving left on the track: skids, scuffs and particles.
void ResetMarks() {
  SkidClearSkids();
  ScuffClearScuffs();
  ParticlesResetAllDefault();
}
// Fades to black at night and to white by day. The result points to a shared colour, not a copy.
const LoadingColorT* FadeColour() { return TrackIsNight() ? &Loading_FadeToBlack : &Loading_FadeToWhite; }
s32 NumLocalPlayers() {
  const s32 n = GameGetNumPlayersLocal();
  // Held between 0 and 4, so the loops over players never go past the fourth: a count of -1 gives
  // 0 and 6 gives 4.
  return n < 0 ? 0 : (n > 4 ? 4 : n);
}

// Between the sessions of a weekend the players' cars wait in their stalls,
// solid and back in the race.
void ReturnPlayersToTheirStalls() {
  for (s32 i = 0; i < NumLocalPlayers(); ++i) {
    Car_t* car = CarGetPlayerCar(i);
    // A player slot may have no car; it is passed over and the others are still handled.
    if (!car) continue;
    // Each car is put back in the race, moved to its stall, given a finish time of 0 and made
    // solid, so the state of the last session does not reach the next one.
    RLSetOutOfRace(car, 0);
    AICarTeleportToPitStall(car, 1, 0, 0);
    RMOForceRaceFinishTime(CarGetIndex(car), 0.0f);
    CarObjSetGhost(car, 0);
  }
}

// Where stage 19 goes on to, by the race type read back after the change (v).
int PrepareTransitionToRace(s32 v, int from) {
  // Types 1, 3 and 6 reset the race data first and then start at the countdown. Types 5 and 7
  // start there without a reset, types 0 and 2 go straight to the race, and type 4 goes to the
  // intro.
  switch (v) {
    case 1:
      GameManagerResetData(0);
      SimpleObjReset();
      CameraFlashReset();
      return FS_RACE_RACEPREGREEN;
    case 0:
    case 2: return FS_RACE_RACE;
    case 3:
      GameManagerResetData(0);
      if (StylePointsIGMgrC* points = StylePointsIGMgrC::Instance()) points->Reset();
      // The loose objects and camera flashes are left as they are for all-star type 5 and in the
      // prologue.
      if (GameGetAllStarType() != 5 && GameGetGameMode() != GAMEMODE_PROLOGUE) {
        SimpleObjReset();
        CameraFlashReset();
      }
      // Only a restart needs this, and only for these two all-star forms; a first start comes from
      // another stage.
      if (from == FS_RACE_RESTART && (AllStarIsTorvale() || AllStarIsShootout())) AllStarRestart();
      return FS_RACE_RACEPREGREEN;
    case 4: return FS_RACE_RACEINTRO;
    case 5:
    case 7: return FS_RACE_RACEPREGREEN;
    case 6: GameManagerResetData(0); return FS_RACE_RACEPREGREEN;
    // No stage fits: GSProcess logs this once and the group stays in 19.
    default: return -1;
  }
}

// Entering the race stage from a practice-like session puts the players back
// on track with fresh laps; v and t0 are the race types after and before the
// change.
void EnterRace(s32 v, s32 t0, int from) {
  if (v != 3) RaceManagerSetFirstLoop();
  Rumble(0);
  RaceWeekendSetCanProcess(1);
  // Coming back from a pause, the cars, laps and gauges must stay as they were. The resume stage
  // has already switched the display on.
  if (from == FS_RACE_RESUME) return;
  const bool practiceLike = v == 0 || v == 2;
  bool fullReset = false;
  if (practiceLike) {
    // A reference, so clearing it below clears the shared flag itself and the forced reset happens
    // once.
    u8& resetLogic =
        RS_bWeWereInTheSorvic125GoingIntoHappyHourPleaseMakeSureToResetTheRaceLogicOtherwiseBadThingsWillHappen;
    // Going back out in the same kind of session, say type 0 after type 0, only puts the local
    // cars in place. A change of type, say from 1 to 0, or the flag, takes the full path below.
    if (v == t0 && !resetLogic) {
      CarResetLocalPracticePositions();
    } else {
      resetLogic = 0;
      // The data reset comes first, then the positions, then the race logic, and the fastest laps
      // are cleared last.
      GameManagerResetData(0);
      CarSetPracticePositions();
      RaceManagerLogicInit();
      for (s32 i = 0; i < GameGetNumRacers(); ++i) {
        RMOSetFastestLapNum(i, 0);
        // A time far above any real lap stands for no lap yet; 0 would look like an unbeatable
        // one.
        RMOSetFastestLapTime(i, 9999.99f);
      }
      fullReset = true;
    }
    // Ends the countdown's work, since these sessions go to the race without passing through 27.
    RacePreGreenExit();
    GaugesMgr_LoadGauges();
    GaugesMgr_Restart();
    for (s32 i = 0; i < NumLocalPlayers(); ++i) {
      Car_t* car = CarGetPlayerCar(i);
      if (!car) continue;
      const AICarData_t* ai = AICarGetData(car);
      // A car already in the AI's race state keeps it; any other, or one without AI data, starts
      // by driving out of the pits.
      if (!ai || ai->StateData.eState != AI_STATE_RACE) AIStateChange(car, AI_STATE_PITDRIVING);
      const s32 index = CarGetIndex(car);
      RMOSetLapNum(index, 0);
      // After the lap number is set to 0, so the gauge shows the new value.
      GaugesMgr_UpdateLap(i);
      RMOSetLapTime(index, 9999.0f);
      RMOSetRaceStartTime(index, 0.0f);
    }
  }
  Display(1);
  // After a caution restart the race simply goes on, with its marks and wear kept. Any other entry
  // sets up the wear anew, but a return to the same practice session also keeps the marks.
  if (from != FS_RACE_QC_RESTART) {
    if (fullReset || !practiceLike) ResetMarks();
    CarPhysSetupWear();
  }
}

// The work of the stage entered (the HUD and rumble switches, resets and
// screens the new stage needs).
void EnterStage(int from, int to, s32 v, s32 t0) {
  // The count is already held to 4, so the loops below can use it as it is.
  const s32 players = NumLocalPlayers();
  switch (to) {
    case FS_RACE_RACEWEEKEND: {
      RaceWeekendUiStateEnter();
      RaceWeekendSetCanProcess(1);
      MusicProcess();
      const s32 session = RaceWeekendGetSession();
      // Run on entering the weekend while its session is qualifying: loose objects and flashes are
      // reset and the qualifying sequence is ended.
      if (session == RWSESSION_QUALIFY) {
        SimpleObjReset();
        CameraFlashReset();
        RLKillQualifySequence();
      }
      // The three sessions with cars on the track by themselves send the players back to their
      // stalls. The marketing reel is left out, so its cars stay where they are.
      if ((session == RWSESSION_PRACTICE || session == RWSESSION_QUALIFY || session == RWSESSION_HAPPY_HOUR) &&
          GameGetGameMode() != GAMEMODE_MARKETING_REEL)
        ReturnPlayersToTheirStalls();
      Rumble(1);
      Display(0);
      break;
    }
    case FS_RACE_TRANSITIONTORACEWEEKEND: MusicProcess(); break;
    case FS_RACE_TRANSITIONTORACE: {
      GaugesMgr_LoadGauges();
      GaugesMgr_Restart();
      Rumble(1);
      ResetMarks();
      // The feature after the heat races on rebuilt cars with a new map.
      const bool heat = GameGetAllStarRaceType() == 5;
      // The map is shut down before the cars are reset and started again after it, so it never
      // spans the change of cars.
      if (heat) TrackMapShutdown();
      FMLogicalCar.GSReset();
      if (heat) TrackMapInit();
      // Worked out once here, because the choice also performs resets; GSProcess only queues the
      // stored result on later frames.
      _TransitionStage = PrepareTransitionToRace(v, from);
      // The session now starting runs its own clock (a short race's is faster).
      if (_TransitionStage >= 0) EnvSessionStart();
      break;
    }
    case FS_RACE_TRANSITIONTOPREGREEN: Rumble(1); break;
    case FS_RACE_TRANSITIONFROMPRACTICE:
    case FS_RACE_TRANSITIONFROMSORVIC:
      for (s32 i = 0; i < players; ++i) RMOCheckTrackFastestLap(i);
      // The race manager is resumed before the weekend comes up, in case the session was left from
      // a pause; both listed ways from 46 to 21 and 22 lead here.
      RaceManagerResume(0, 1);
      RaceManagerSetPausePlayer(-2);
      Rumble(1);
      break;
    case FS_RACE_REPLAY:
      NGRaceSetForce30FPSState(1);
      Display(0);
      Rumble(1);
      // Drops timed input still waiting, so it does not act on the new screen; the menus and the
      // pause do the same.
      VuiResetAllTimedInputs();
      break;
    case FS_RACE_POSTRACEMENU:
    case FS_RACE_VICTORYLANE_POSTRACEMENU:
      // The menus after a race stop the race and show the end-of-race interface.
      NGRaceSetForce30FPSState(1);
      MusicProcess();
      RaceManagerPause(1, 1);
      // The interface is moved here as the stage is entered, so both post-race menus bring up the
      // same screen.
      flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_ENDRACE);
      Rumble(1);
      Display(0);
      VuiResetAllTimedInputs();
      break;
    case FS_RACE_MARKETING:
    case FS_RACE_ALLSTAR_PACE_BREAK:
    case FS_RACE_PAUSE:
    case FS_RACE_QUIT:
      Display(0);
      Rumble(1);
      VuiResetAllTimedInputs();
      break;
    case FS_RACE_RACEPREGREEN:
      // In the prologue the display is left as it was.
      if (GameGetGameMode() != GAMEMODE_PROLOGUE) Display(1);
      for (s32 i = 0; i < players; ++i) {
        GaugesMgr_SetVisibility(i, 1);
        // A countdown resumed after a pause does not bring the letter box in a second time.
        if (from != FS_RACE_RESUME) GaugesMgr_ShowLetterBox(i);
      }
      // Wakes the race sound only if it is both active and paused.
      if (NSndGameIsActive() && NSndGameIsPaused()) NSndGameResume();
      Rumble(0);
      break;
    case FS_RACE_RACE: EnterRace(v, t0, from); break;
    case FS_RACE_ALLSTAR_ADVANCESEGMENT:
    case FS_RACE_TRANSITIONTOVICTORYLANE:
    case FS_RACE_RESUME:
      Display(1);
      Rumble(1);
      break;
    case FS_RACE_ALLSTAR_RESTART:
    case FS_RACE_QC_OUT_OF_FUEL:
      Rumble(0);
      Display(1);
      break;
    case FS_RACE_QC_COOLDOWN: Display(1); break;
    case FS_RACE_QC_PACECAR:
    case FS_RACE_QC_WRECKREPLAY:
    case FS_RACE_QC_POSTPIT_PACE:
      Display(0);
      Rumble(1);
      // The display is off while the caution is shown from outside the car; pitting and the
      // restart switch the viewport back with 1.
      GaugesMgr_SwitchViewport(0);
      for (s32 i = 0; i < players; ++i) GaugesMgr_ShowLetterBox(i);
      break;
    case FS_RACE_QC_PITTING:
      Rumble(0);
      Display(1);
      // After a pause in the pits the viewport is already right and is not switched again.
      if (from != FS_RACE_RESUME) GaugesMgr_SwitchViewport(1);
      break;
    case FS_RACE_QC_RESTART:
      Rumble(0);
      Display(1);
      GaugesMgr_SwitchViewport(1);
      break;
    case FS_RACE_QC_FINISH:
      Rumble(0);
      Display(0);
      break;
    case FS_RACE_POSTRACE:
      CelebrationEnable(0);
      // The caution finish has switched the display off. With more than one local player it stays
      // off when coming from there; in all other cases it is on.
      if (!(players > 1 && from == FS_RACE_QC_FINISH)) Display(1);
      Rumble(1);
      break;
    case FS_RACE_CELEBRATION:
      ParticlesResetAllDefault();
      Rumble(0);
      Display(0);
      break;
    case FS_RACE_VICTORYLANE:
      // The victory-lane group runs while the race group waits here.
      MusicProcess();
      // Started here and stopped on entering VictoryLane_Quit, so the two cases belong together.
      flowManager.StartGroup(FG_VICTORY_LANE, -1);
      // Ends the fade that GSProcess began in the stage before, TransitionToVictoryLane.
      LoadingEndFadeOut();
      Rumble(1);
      Display(0);
      MusicProcess();
      break;
    case FS_RACE_VICTORYLANE_QUIT:
      MusicProcess();
      flowManager.StopGroup(FG_VICTORY_LANE);
      Rumble(1);
      Display(0);
      break;
    case FS_RACE_RESTART:
      // A restarted race begins without the flags of the one it replaces.
      BlackFlag.Reset();
      Display(1);
      Rumble(1);
      break;
    case FS_RACE_BLACKFLAG_COOLDOWN:
      BlackFlag.BeginCoolDown();
      Rumble(0);
      Display(1);
      break;
    case FS_RACE_BLACKFLAG_MENU:
      NGRaceSetForce30FPSState(1);
      // The menu can be called up only when the interface is running; the interface group's change
      // is queued either way.
      if (VuiIsStarted()) IvoxCallFunction("_global.AdvanceToBlackFlagMenu", nullptr, nullptr, 0);
      flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_ENDRACE);
      break;
    default: break;
  }
}
}  // namespace

// A plain search for the first row with the stage. A stage that does its work in GSProcess has no
// row and gets the empty list, so this never returns null.
const FGRaceStepE* FGRaceGetStageSteps(int stage) {
  for (const StageStepsT& s : kStageSteps)
    if (s.stage == stage) return s.steps;
  return kNoSteps;
}
// A step at or past FGR_NUM_STEPS gives "?" instead of reading beyond the names.
const char* FGRaceStepName(FGRaceStepE step) { return step < FGR_NUM_STEPS ? kStepNames[step] : "?"; }
void FGRaceSetStepDouble(FGRaceStepDoubleT fn) { g_stepDouble = fn; }

// Walks the stage's list up to FGR_END. A question can end the frame, skip the steps behind it or
// let the walk go on, so the place of a question in its list is part of its meaning. Work steps
// are run and their answer is ignored.
void FGRaceRunStage(int stage) {
  for (const FGRaceStepE* s = FGRaceGetStageSteps(stage); *s != FGR_END; ++s) {
    switch (*s) {
      case FGR_ASK_NOT_LOADING_UI:
      case FGR_ASK_STARTED:
      case FGR_ASK_NOT_LOADING:
        // A no ends the frame here: no later step runs, the closing of the frame included.
        if (!RunStep(*s)) return;
        break;
      case FGR_ASK_NOT_LOADING_SOUND:
        if (!RunStep(*s)) {
          RunStep(FGR_SOUND_WHILE_LOADING);
          return;
        }
        break;
      case FGR_ASK_NOT_LIGHTNING:
        // A lightning challenge neither races nor moves the cameras here.
        if (!RunStep(*s)) s += 2;
        break;
      case FGR_ASK_FLASHES:
      case FGR_ASK_REPLAY_CAMERAS:
        // Skips one step, the flashes or the cameras, and goes on with the rest.
        if (!RunStep(*s)) ++s;
        break;
      default: RunStep(*s); break;
    }
  }
}

// Stages with work of their own are handled here; all others run their list of steps. Changes are
// only queued in this method, and the work of entering the new stage is done in GSTransition.
void FGRaceC::GSProcess() {
  const int stage = flowManager.GetActiveStage(FG_RACE);
  if (stage != FS_RACE_TRANSITIONTORACE) g_noTransitionStageLogged = false;
  switch (stage) {
    case FS_RACE_TRANSITIONTORACEWEEKEND:
      // The old session's data, marks, particles, loose objects and flashes go before the weekend
      // is shown, so nothing from the last session is seen there.
      GameManagerResetData(0);
      SkidClearSkids();
      ScuffClearScuffs();
      ParticlesResetAllDefault();
      SimpleObjReset();
      CameraFlashReset();
      RumbleSuspendSurfaceRumble(1);
      GaugesMgr_SetEnable(0);
      FGRaceQueueTransition(FS_RACE_RACEWEEKEND);
      TransitionBegin(1);
      IvoxCallFunction("/_global/AdvanceToRaceWeekend", nullptr, nullptr, 0);
      break;
    case FS_RACE_TRANSITIONTORACE:
      if (_TransitionStage >= 0) {
        // Queued again on each frame spent here, so a request refused because another change was
        // queued is not lost.
        FGRaceQueueTransition(_TransitionStage);
      } else if (!g_noTransitionStageLogged) {
        // A race type with no session stage leaves the group here; say so once.
        GSLog("race: race type %d has no stage to go on to; the group waits in stage 19", RSGetRaceType());
        g_noTransitionStageLogged = true;
      }
      break;
    case FS_RACE_TRANSITIONFROMPRACTICE:
    case FS_RACE_TRANSITIONFROMSORVIC:
      FGRaceQueueTransition(FS_RACE_RACEWEEKEND);
      flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_RACEWEEKEND);
      break;
    case FS_RACE_ALLSTAR_ADVANCESEGMENT:
      FGRaceQueueTransition(FS_RACE_ALLSTAR_PACE_BREAK);
      TransitionBegin(2);
      break;
    case FS_RACE_TRANSITIONTOVICTORYLANE:
      CarObjVicLanePreShutdown();
      // The fade is begun here and ended as the victory lane is entered.
      LoadingBeginFadeOut(FadeColour(), 4.0f);
      FGRaceQueueTransition(FS_RACE_VICTORYLANE);
      break;
    case FS_RACE_VICTORYLANE_QUIT:
    // Both ways out of a session end in the same choice of what comes next.
    case FS_RACE_QUIT: SessionEnd(); break;
    // Returns to the paused stage by its own number, so every stage that can be paused must be
    // able to be entered from 48.
    case FS_RACE_RESUME: FGRaceQueueTransition(_PrePauseStage); break;
    case FS_RACE_RESTART:
      // Before stage 19 is queued; 19 then sees that it was entered from the restart and may
      // restart the all-star race.
      RSRestart();
      FGRaceQueueTransition(FS_RACE_TRANSITIONTORACE);
      break;
    default: FGRaceRunStage(stage); break;
  }
}

u8 FGRaceC::GSTransition(int from, int to) {
  GSNoteUnlistedTransition(FG_RACE, GSGetTransitionList(), from, to);
  // Taken before RSTransition, which may change the type. EnterRace compares the two to tell a
  // return to the same session from a new one.
  const s32 t0 = RSGetRaceType();
  RSTransition();
  // The race type as stored for the new stage.
  const s32 v = RSGetRaceType();
  const s32 mode = GameGetGameMode();
  const s32 players = NumLocalPlayers();

  if (to == FS_RACE_TRANSITIONTORACE) {
    MusicProcess();
    // Begun on entering 19 and ended on leaving it, so the fade covers the resets made as the
    // stage is entered.
    LoadingBeginFadeOut(FadeColour(), 1.5f);
  }
  if (from == FS_RACE_TRANSITIONTORACE) {
    MusicProcess();
    LoadingEndFadeOut();
    TransitionBegin(1);
  }
  InputMgrRefreshModes();
  // Called when either end of the change is a caution stage, so the caution code sees its own
  // start and end as well as the steps between. The way to the black-flag menu is left out.
  if ((IsQuickCautionStage(from) || IsQuickCautionStage(to)) && to != FS_RACE_BLACKFLAG_MENU) QCTransition(from, to);
  if (AllStarStageIsAllStar(from) || AllStarStageIsAllStar(to)) AllStarTransition(from, to);

  // Frame rate, motion blur and the starting grid.
  if (to == FS_RACE_RACEWEEKEND || to == FS_RACE_PAUSE) {
    LLMotBlurSetEnable(0);
    NGRaceSetForce30FPSState(1);
  } else if (to == FS_RACE_RACE) {
    // Motion blur is switched on only for a single local player; the weekend and the pause switch
    // it off again.
    if (players == 1) LLMotBlurSetEnable(1);
    NGRaceSetForce30FPSState(0);
  } else if (to == FS_RACE_RACEINTRO || to == FS_RACE_RACEPREGREEN || to == FS_RACE_ALLSTAR_RESTART) {
    CameraFlashReset();
    const s32 allStarRace = GameGetAllStarRaceType();
    // The grid is set here for ordinary races. The prologue, speed zone and lightning modes, race
    // type 1 and all-star race types 2 and 3 are left out and keep the positions they have.
    if (mode != GAMEMODE_PROLOGUE && mode != GAMEMODE_SPEED_ZONE && mode != GAMEMODE_LIGHTNING && v != 1 &&
        allStarRace != 2 && allStarRace != 3)
      CarSetPreGreenPositions();
    // Race types 0 to 2 have no race positions to show. For the others each player's gauge starts
    // at the car's present position, and a slot without a car is passed over.
    if (v != 1 && v != 0 && v != 2)
      for (s32 i = 0; i < players; ++i)
        if (Car_t* car = CarGetPlayerCar(i)) GaugesMgr_SwitchPosition(i, RMOGetRacePosition(CarGetIndex(car)), 0);
    NGRaceSetForce30FPSState(0);
  }
  // With exactly three players the map is switched on here, for the countdown and for the race.
  if (players == 3 && (to == FS_RACE_RACEPREGREEN || to == FS_RACE_RACE)) TrackMap3PlayerDisplayMap(1);

  // After the frame rate and the grid, and before the results are told, so results begin on data
  // that has already been reset. Moving the results up would put them ahead of those resets.
  EnterStage(from, to, v, t0);
  RaceResultsTransition(from, to, v);

  // Remembered on entry to the pause, since the resume stage sees only the pause as its origin.
  if (to == FS_RACE_PAUSE) _PrePauseStage = from;
  if (from == FS_RACE_PAUSE) {
    VuiClearExclusiveChannel();
    GaugesMgr_PitNow_EnableInput();
  }
  // Written once per start: a countdown resumed after a pause is left out, as is the marketing
  // reel.
  if (to == FS_RACE_RACEPREGREEN && from != FS_RACE_RESUME && mode != GAMEMODE_MARKETING_REEL) RMODumpPreRaceStats();
  // Quitting from the pause skips the normal finish, so the race logic is closed here. It applies
  // to race types 3 and 6, and only if the pause began in the countdown, the race or a caution
  // stage.
  if (from == FS_RACE_PAUSE && to == FS_RACE_QUIT && (v == 3 || v == 6) &&
      (_PrePauseStage == FS_RACE_RACEPREGREEN || _PrePauseStage == FS_RACE_RACE ||
       IsQuickCautionStage(_PrePauseStage)))
    RaceManagerLogicExit();
  // Set anew at each replay: true from the post-race or celebration stage, false from any other.
  // FGRaceReplayAfterRace reads it.
  if (to == FS_RACE_REPLAY) _replayAfterRace = from == FS_RACE_POSTRACE || from == FS_RACE_CELEBRATION;
  if (to == FS_RACE_REPLAY && (from == FS_RACE_POSTRACE || from == FS_RACE_CELEBRATION)) {
    // The winner is worked out before the replay starts, ahead of the victory lane that may follow
    // it.
    VictoryLaneCalcWinningDriver();
    NSndFXStartThemeMusic();
  }
  // Does not ask how the replay was entered, so it also stops the music after a replay that did
  // not start it.
  if (from == FS_RACE_REPLAY) NSndFXStopThemeMusic();
  if (to == FS_RACE_POSTRACE && GameGetAllStarType() == 6) NSndFXStartThemeMusic();
  // Last, so that it wins over the settings above: entering the race has just switched the forced
  // rate off, and a demo switches it on again. The rumble line below overrides EnterStage in the
  // same way.
  if (RSRaceTypeIsDemo()) NGRaceSetForce30FPSState(1);
  if (RSRaceTypeIsDemo() || RSRaceTypeIsRaceWeekend()) Rumble(1);
  return 1;
}
