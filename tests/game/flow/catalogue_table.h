// The flow catalogue as the game lists it, written out independently of the
// group sources: per group its stages and transitions, per stage its module list,
// per module its name, dependencies and exclusions.
#pragma once

// Describes the flow as constant tables: the modules of each stage, the transitions of each group,
// and what each module depends on or excludes. Stage numbers tie kCatStages to the transitions,
// and instance names tie the module lists to kCatModules, so a renamed or renumbered entry must
// change in all of them. Stage numbers have gaps (86 is followed by 88) and do not run in order,
// so a row is found by its number, not its position. A null list (stage 57) differs from an empty
// one (stage 58). Lists keep order and repeats: stage 22 names FMSoundData twice.
struct CatStage { int group; int stage; const char* name; const char* modules; };
// modules: instance names separated by spaces; null for a stage without a list.
inline const CatStage kCatStages[] = {
    {0, 0, "Main Stage", "FMDMA FMDMAMem FMFileIO FMMath FMMatrix FMObject FMPeripheral FMResource FMFont FMGlib FMGlibRender FMViewport FMFileCache FMSort FMVRAM FMRand FMTexture FMMemoryCard FMDB"},
    {0, 1, "Full Init Stage", "FMDMA FMDMAMem FMFileIO FMMath FMMatrix FMObject FMPeripheral FMResource FMFont FMGlib FMGlibRender FMViewport FMFileCache FMSort FMVRAM FMRand FMTexture FMMemoryCard FMDB FMDBConst"},
    {1, 2, "Interface Boot", "FMVRAMHeapFE FMSoundMinimal FMSoundFrontend FMKivShared FMBoot FMFenraBoot"},
    {1, 3, "Interface BrandingMovie", "FMGlib FMGlibRender FMVRAMHeapFE FMSoundMinimal FMSoundFrontend FMKivShared"},
    {1, 4, "Interface MainLoading", "FMQuickloadFrontend FMLoadingColdboot FMCarResource FMUserProfiles FMUserFiles FMSoundMinimal FMSpeech FMSound FMMusic FMKivShared FMStylePointManager FMSoundFrontend FMFenra FMCarResourceFE FMFenraVeltraCustom3D FMUISCarObj FMGlib FMGlibRender FMAnim FMMotionObj"},
    {1, 5, "Interface Frontend", "FMCarResource FMUserProfiles FMUserFiles FMSoundMinimal FMSpeech FMSound FMMusic FMKivShared FMStylePointManager FMSoundFrontend FMFenra FMCarResourceFE FMUISCarObj FMFenraVeltraCustom3D FMUSBKeyboard FMOscilloscope FMFileCacheProcess FMGlib FMAnim FMMotionObj FMBakingFactory FMKeyboard"},
    {1, 6, "Interface Movieplayer", "FMCarResource FMUserProfiles FMUserFiles FMSoundMinimal FMSpeech FMSound FMMusic FMKivShared FMStylePointManager FMSoundFrontend FMFenra FMCarResourceFE FMUISCarObj FMFenraVeltraCustom3D FMUSBKeyboard FMOscilloscope FMFileCacheProcess FMGlib FMAnim FMMotionObj FMBakingFactory FMKeyboard"},
    {1, 7, "Interface RestartIngame", "FMCarResource FMUserProfiles FMUserFiles FMSoundMinimal FMSpeech FMSound FMMusic FMKivShared FMStylePointManager"},
    {1, 15, "Interface LoadingFrontend", "FMQuickloadFrontend FMLoadingFrontend FMDMAResizeRaceToFE FMCarResource FMUserProfiles FMUserFiles FMSoundMinimal FMSpeech FMSound FMMusic FMKivShared FMStylePointManager FMFenra FMCarResourceFE FMUISCarObj FMFenraVeltraCustom3D FMOscilloscope FMGlib FMAnim FMMotionObj FMBakingFactory FMKeyboard"},
    {1, 16, "Interface LoadingDemoToFE", "FMQuickloadFrontend FMLoadingFrontend FMDMAResizeRaceToFE FMCarResource FMUserProfiles FMUserFiles FMSoundMinimal FMSpeech FMSound FMMusic FMKivShared FMStylePointManager FMFenra FMCarResourceFE FMUISCarObj FMFenraVeltraCustom3D FMOscilloscope FMGlib FMAnim FMMotionObj FMBakingFactory FMKeyboard"},
    {1, 8, "Interface LoadingIngame", "FMQuickloadInGame FMLoadingIngame FMDMAResizeFEToRace FMCarResource FMUserProfiles FMUserFiles FMSoundMinimal FMSpeech FMSound FMMusic FMKivShared FMStylePointManager FMSpeedZoneIG FMFenraInGame FMUserProfilesInGame"},
    {1, 9, "Interface LoadingDemo", "FMQuickloadInGame FMLoadingDemo FMCarResource FMUserProfiles FMUserFiles FMSoundMinimal FMSpeech FMSound FMMusic FMKivShared FMStylePointManager FMFenraInGame FMUserProfilesInGame FMPlayerManager"},
    {1, 10, "Interface RaceWeekend", "FMCarResource FMUserProfiles FMUserFiles FMSoundMinimal FMSpeech FMSound FMMusic FMKivShared FMStylePointManager FMSpeedZoneIG FMFenraInGame FMUserProfilesInGame FMUSBKeyboard"},
    {1, 11, "Interface In-game", "FMCarResource FMUserProfiles FMUserFiles FMSoundMinimal FMSpeech FMSound FMMusic FMKivShared FMStylePointManager FMSpeedZoneIG FMFenraInGame FMUserProfilesInGame"},
    {1, 12, "Interface Pause", "FMCarResource FMUserProfiles FMUserFiles FMSoundMinimal FMSpeech FMSound FMMusic FMKivShared FMStylePointManager FMSpeedZoneIG FMFenraInGame FMUserProfilesInGame"},
    {1, 13, "Interface EndRace", "FMCarResource FMUserProfiles FMUserFiles FMSoundMinimal FMSpeech FMSound FMMusic FMKivShared FMStylePointManager FMSpeedZoneIG FMFenraInGame FMUserProfilesInGame"},
    {1, 14, "Interface Demo", "FMCarResource FMUserProfiles FMUserFiles FMSoundMinimal FMSpeech FMSound FMMusic FMKivShared FMStylePointManager FMFenraInGame"},
    {2, 17, "RaceWeekend", "FMTime FMRand FMGameManager FMSoundData FMDemoCamera FMDemoCameraVpt FMEnvMgr FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMRenderLogicalCar FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMDemoCameraEnable FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMSoundGame FMCollision FMMarks FMPitBnr FMMotionObj FMAnimCam FMSoundFakeDoppler FMCustomPitBnr FMQuickCaution FMBodyDamage BlackFlag FMMemBudget FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum FMTrackMap"},
    {2, 18, "TransitionToRaceWeekend", "FMTime FMRand FMGameManager FMSoundData FMEffectResource FMLogicalTrack FMLine FMIBL FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMMotionObj FMPitCrew FMPitOfficial FMMarks FMAnimCam FMCustomPitBnr FMSimpleObject FMSoundGame FMBodyDamage BlackFlag FMMemBudget FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum FMTrackMap"},
    {2, 22, "TransitionFromSorvic", "FMTime FMRand FMGameManager FMSoundData FMSoundData FMEffectResource FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMSimpleObject FMIBL FMMarks FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMBodyDamage BlackFlag FMMemBudget FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum FMTrackMap"},
    {2, 21, "TransitionFromPractice", "FMTime FMRand FMGameManager FMSoundData FMSoundEngine FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderLogicalCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMSimpleObject FMIBL FMMarks FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMBodyDamage FMEnvMgr FMDemoCamera FMLogicalCar FMRaceManagerHighlight FMRaceManagerSys FMRaceMonitor FMAI FMPitManager FMQuickCaution FMCollision FMPitBnr BlackFlag FMMemBudget FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum FMTrackMap"},
    {2, 19, "TransitionToRace", "FMTime FMRand FMGameManager FMSoundData FMEffectResource FMLogicalTrack FMLine FMIBL FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMMotionObj FMPitCrew FMPitOfficial FMMarks FMAnimCam FMCustomPitBnr FMSimpleObject FMSoundGame FMBodyDamage BlackFlag FMMemBudget FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum FMTrackMap"},
    {2, 20, "TransitionToPreGreen", "FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMDemoCamera FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderLogicalCar FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMLogicalPit FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMQuickCaution FMRacePreGreen FMRaceVpt FMCollision FMMarks FMSoundGame FMSoundSwapCrash FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMForceFeedback FMTrackMap FMRespectInd FMBodyDamage BlackFlag FMMemBudget FMShareDraft FMSoundWind FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum FMPreRace"},
    {2, 26, "RaceIntro", "FMTime FMRand FMGameManager FMSoundData FMDemoCamera FMDemoCameraVpt FMEnvMgr FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderLogicalCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMLogicalPit FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMDemoCameraEnable FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMRaceIntro FMCollision FMMarks FMSoundGame FMSoundFakeDoppler FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMTrackMap FMRespectInd FMQuickCaution FMBodyDamage BlackFlag FMMemBudget FMShareDraft FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 27, "RacePreGreen", "FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMDemoCamera FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderLogicalCar FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMLogicalPit FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMQuickCaution FMRacePreGreen FMRaceVpt FMCollision FMMarks FMSoundGame FMSoundSwapCrash FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMForceFeedback FMTrackMap FMRespectInd FMBodyDamage BlackFlag FMMemBudget FMShareDraft FMSoundWind FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum FMPreRace"},
    {2, 28, "Race", "FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMDemoCamera FMRaceVpt FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMRenderLogicalCar FMLogicalPit FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMQuickCaution FMRacePreGreen FMCollision FMMarks FMSoundGame FMSoundSwapCrash FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMForceFeedback FMTrackMap FMRespectInd FMBodyDamage BlackFlag FMMemBudget FMShareDraft FMSoundWind FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 29, "AllStar_AdvanceSegment", "FMTime FMRand FMGameManager FMSoundData FMDemoCamera FMRaceVpt FMEnvMgr FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMLogicalPit FMRenderLogicalCar FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMQuickCaution FMRacePreGreen FMCollision FMMarks FMSoundGame FMSoundSwapCrash FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMTrackMap FMRespectInd FMBodyDamage BlackFlag FMMemBudget FMShareDraft FMSoundWind FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 30, "AllStar_Pace Break", "FMTime FMRand FMGameManager FMSoundData FMDemoCamera FMDemoCameraVpt FMEnvMgr FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderLogicalCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMLogicalPit FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMDemoCameraEnable FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMCollision FMMarks FMSoundGame FMSoundFakeDoppler FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMTrackMap FMRespectInd FMQuickCaution FMBodyDamage FMMemBudget FMShareDraft FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 31, "AllStar_Restart", "FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMDemoCamera FMRaceVpt FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMRenderLogicalCar FMLogicalPit FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMQuickCaution FMRacePreGreen FMCollision FMMarks FMSoundGame FMSoundSwapCrash FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMForceFeedback FMTrackMap FMRespectInd FMBodyDamage BlackFlag FMMemBudget FMShareDraft FMSoundWind FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 32, "QC_Cooldown", "FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMDemoCamera FMRaceVpt FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMRenderLogicalCar FMLogicalPit FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMQuickCaution FMRacePreGreen FMCollision FMMarks FMSoundGame FMSoundSwapCrash FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMForceFeedback FMTrackMap FMRespectInd FMBodyDamage BlackFlag FMMemBudget FMShareDraft FMSoundWind FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 33, "QC_PaceCar", "FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMDemoCamera FMDemoCameraVpt FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMRenderLogicalCar FMLogicalPit FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMDemoCameraEnable FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMQuickCaution FMRacePreGreen FMCollision FMMarks FMSoundGame FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMSoundFakeDoppler FMCustomPitBnr FMForceFeedback FMBodyDamage FMTrackMap FMRespectInd BlackFlag FMMemBudget FMShareDraft FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 34, "QC_WreckReplay", "FMTime FMRand FMGameManager FMSoundData FMDemoCamera FMDemoCameraVpt FMEnvMgr FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMLogicalPit FMRenderLogicalCar FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMDemoCameraEnable FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMQuickCaution FMRacePreGreen FMCollision FMMarks FMSoundGame FMSoundFakeDoppler FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMForceFeedback FMTrackMap FMRespectInd FMBodyDamage BlackFlag FMMemBudget FMShareDraft FMSZBlockArrow FMStylePointsIG FMWreckReplay FMPlayerManager FMSmallNum"},
    {2, 35, "QC_Pitting", "FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMDemoCamera FMRaceVpt FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMRenderLogicalCar FMLogicalPit FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMQuickCaution FMRacePreGreen FMCollision FMMarks FMSoundGame FMSoundSwapCrash FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMForceFeedback FMTrackMap FMRespectInd FMBodyDamage BlackFlag FMMemBudget FMShareDraft FMSoundWind FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 36, "QC_PostPit_Pace", "FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMDemoCamera FMDemoCameraVpt FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMRenderLogicalCar FMLogicalPit FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMDemoCameraEnable FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMQuickCaution FMRacePreGreen FMCollision FMMarks FMSoundGame FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMSoundFakeDoppler FMCustomPitBnr FMForceFeedback FMBodyDamage FMTrackMap FMRespectInd BlackFlag FMMemBudget FMShareDraft FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 37, "QC_Out_Of_Fuel", "FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMDemoCamera FMRaceVpt FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMRenderLogicalCar FMLogicalPit FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMQuickCaution FMRacePreGreen FMCollision FMMarks FMSoundGame FMSoundSwapCrash FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMForceFeedback FMTrackMap FMRespectInd FMBodyDamage BlackFlag FMMemBudget FMShareDraft FMSoundWind FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 38, "QC_Restart", "FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMDemoCamera FMRaceVpt FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMRenderLogicalCar FMLogicalPit FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMQuickCaution FMRacePreGreen FMCollision FMMarks FMSoundGame FMSoundSwapCrash FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMForceFeedback FMTrackMap FMRespectInd FMBodyDamage BlackFlag FMMemBudget FMShareDraft FMSoundWind FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 39, "QC_Finish", "FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMDemoCamera FMDemoCameraVpt FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMRenderLogicalCar FMLogicalPit FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMDemoCameraEnable FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMQuickCaution FMRacePreGreen FMCollision FMMarks FMSoundGame FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMSoundFakeDoppler FMCustomPitBnr FMForceFeedback FMBodyDamage FMTrackMap FMRespectInd BlackFlag FMMemBudget FMShareDraft FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 40, "PostRace", "FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMDemoCamera FMRaceVpt FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMRenderLogicalCar FMLogicalPit FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMQuickCaution FMRacePreGreen FMCollision FMMarks FMSoundGame FMSoundSwapCrash FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMForceFeedback FMTrackMap FMRespectInd FMBodyDamage BlackFlag FMMemBudget FMShareDraft FMSoundWind FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 41, "Celebration", "FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMDemoCameraVpt FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMLogicalPit FMRenderLogicalCar FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMQuickCaution FMRacePreGreen FMCollision FMMarks FMSoundGame FMSoundSwapCrash FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMForceFeedback FMTrackMap FMRespectInd FMBodyDamage FMCelebration BlackFlag FMMemBudget FMSoundWind FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 43, "VictoryLane", "FMLogicalTrack FMLogicalCar FMRenderCar FMRenderLogicalCar FMDemoCamera FMDemoCameraVpt FMCarShadow FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMRaceManagerSys FMDemoCameraEnable FMSimpleObject FMGlib FMGlibRender FMMotionObj FMCamera FMRenderSky FMSoundEffects FMBodyDamage FMMemBudget FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 42, "TransitionToVictoryLane", "FMSoundData FMLogicalTrack FMLogicalCar FMRenderCar FMCarShadow FMEffectResource FMTime FMRand FMGameManager FMDemoCamera FMDemoCameraVpt FMEnvMgr FMRaceManagerSys FMSimpleObject FMGlib FMGlibRender FMRenderSky FMBodyDamage FMMemBudget FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 44, "VictoryLane_PostRaceMenu", "FMLogicalTrack FMLogicalCar FMRenderCar FMRenderLogicalCar FMDemoCamera FMDemoCameraVpt FMCarShadow FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMRaceManagerSys FMDemoCameraEnable FMSimpleObject FMGlib FMGlibRender FMMotionObj FMCamera FMRenderSky FMSoundEffects FMBodyDamage FMMemBudget FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 45, "VictoryLane_Quit", "FMLogicalTrack FMLogicalCar FMRenderCar FMRenderLogicalCar FMDemoCamera FMDemoCameraVpt FMCarShadow FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMRaceManagerSys FMDemoCameraEnable FMSimpleObject FMGlib FMGlibRender FMMotionObj FMCamera FMRenderSky FMSoundEffects FMBodyDamage FMMemBudget FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 23, "Replay", "FMTime FMRand FMGameManager FMSoundData FMDemoCamera FMDemoCameraVpt FMEnvMgr FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMRenderLogicalCar FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMDemoCameraEnable FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMCollision FMMarks FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMSoundGame FMSoundFakeDoppler FMHighlight FMCustomPitBnr FMBodyDamage BlackFlag FMMemBudget FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 24, "PostRaceMenu", "FMTime FMRand FMGameManager FMSoundData FMSoundEffects FMDemoCamera FMDemoCameraVpt FMEnvMgr FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMRenderLogicalCar FMRaceManagerDebris FMRaceManagerSys FMDemoCameraEnable FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMCollision FMMarks FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMBodyDamage BlackFlag FMMemBudget FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 51, "BlackFlag_Menu", "FMTime FMRand FMGameManager FMSoundData FMDemoCamera FMDemoCameraVpt FMEnvMgr FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMRenderLogicalCar FMRaceManagerDebris FMRaceManagerSys FMDemoCameraEnable FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMCollision FMMarks FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMBodyDamage BlackFlag FMMemBudget FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 25, "Marketing", "FMTime FMRand FMGameManager FMSoundData FMDemoCamera FMDemoCameraVpt FMEnvMgr FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMLogicalPit FMRenderLogicalCar FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMDemoCameraEnable FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMCollision FMMarks FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMSoundGame FMSoundSwapCrash FMMarketing FMCustomPitBnr FMBodyDamage BlackFlag FMMemBudget FMShareDraft FMSoundWind FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 46, "Pause", "FMTime FMRand FMGameManager FMSoundData FMDemoCamera FMRaceVpt FMEnvMgr FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMLogicalPit FMRenderLogicalCar FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMQuickCaution FMRacePreGreen FMCollision FMMarks FMSoundGame FMSoundSwapCrash FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMTrackMap FMRespectInd FMBodyDamage BlackFlag FMMemBudget FMShareDraft FMSoundWind FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 47, "Quit", "FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMDemoCamera FMRaceVpt FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMLogicalPit FMRenderLogicalCar FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMCollision FMMarks FMSoundGame FMSoundSwapCrash FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMForceFeedback FMTrackMap FMRespectInd FMQuickCaution FMBodyDamage BlackFlag FMMemBudget FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 48, "Resume", "FMTime FMRand FMGameManager FMSoundData FMDemoCamera FMRaceVpt FMEnvMgr FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMLogicalPit FMRenderLogicalCar FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMQuickCaution FMRacePreGreen FMCollision FMMarks FMSoundGame FMSoundSwapCrash FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMTrackMap FMRespectInd FMBodyDamage BlackFlag FMMemBudget FMShareDraft FMSoundWind FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 49, "Restart", "FMTime FMRand FMGameManager FMSoundData FMDemoCamera FMRaceVpt FMEnvMgr FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMLogicalPit FMRenderLogicalCar FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMQuickCaution FMCollision FMMarks FMSoundGame FMSoundSwapCrash FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMTrackMap FMRespectInd FMBodyDamage BlackFlag FMMemBudget FMShareDraft FMSoundWind FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {2, 50, "Blackflag_Cooldown", "FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMDemoCamera FMRaceVpt FMLogicalTrack FMLine FMOscilloscope FMParticleSys FMRenderSky FMRenderCar FMRenderTrack FMMotionBlur FMHeatShimmer FMCarShadow FMLogicalCar FMRenderLogicalCar FMLogicalPit FMRaceManagerDebris FMRaceManagerHighlight FMRaceManagerSys FMRaceMonitor FMAI FMPitManager FMSimpleObject FMIBL FMQuickCaution FMRacePreGreen FMCollision FMMarks FMSoundGame FMSoundSwapCrash FMPitBnr FMMotionObj FMPitCrew FMPitOfficial FMAnimCam FMCustomPitBnr FMForceFeedback FMTrackMap FMRespectInd FMBodyDamage BlackFlag FMMemBudget FMShareDraft FMSoundWind FMSZBlockArrow FMPlayerManager FMStylePointsIG FMSmallNum"},
    {3, 66, "Race Setup", "FMResource FMStatMgr FMStylePointMonitor FMQuickRace FMGameSettings FMPlayerManager"},
    {3, 67, "Race", "FMResource FMStatMgr FMStylePointMonitor FMQuickRace FMGameSettings FMPlayerManager"},
    {3, 68, "Race Shutdown", ""},
    {4, 69, "Season Init", "FMSeasonStatMgr FMSeason FMResource FMGameSettings"},
    {4, 70, "Season Management", "FMSeasonStatMgr FMSeason FMResource FMGameSettings FMUserProfilesInGame"},
    {4, 71, "Season Race", "FMSeasonStatMgr FMSeason FMResource FMGameSettings FMUserProfilesInGame FMPlayerManager"},
    {4, 72, "Season Idle", ""},
    {4, 73, "Season Shutdown", ""},
    {5, 74, "Career Init", "FMSeasonStatMgr FMCareer FMResource FMGameSettings FMPlayerManager"},
    {5, 75, "Career Management", "FMSeasonStatMgr FMCareer FMResource FMGameSettings FMUserProfilesInGame FMPlayerManager"},
    {5, 76, "Career Series Management", "FMSeasonStatMgr FMCareer FMResource FMGameSettings FMUserProfilesInGame FMPlayerManager"},
    {5, 77, "Career Race", "FMSeasonStatMgr FMCareer FMResource FMGameSettings FMUserProfilesInGame FMPlayerManager"},
    {5, 78, "Career Shutdown", ""},
    {6, 79, "MemCard Idle", ""},
    {6, 80, "MemCard Scan", ""},
    {6, 81, "MemCard Wait", ""},
    {6, 82, "MemCard Format Poll Sync", ""},
    {6, 83, "MemCard Format Start", ""},
    {6, 84, "MemCard Format", ""},
    {6, 85, "MemCard Load Poll Sync", ""},
    {6, 86, "MemCard Load Start", ""},
    {6, 88, "MemCard Load Open File", ""},
    {6, 89, "MemCard Load from MemCard", ""},
    {6, 90, "MemCard Load Flush File", ""},
    {6, 91, "MemCard Load Close File", ""},
    {6, 93, "MemCard Overwrite Start", ""},
    {6, 92, "MemCard Overwrite Poll Sync", ""},
    {6, 94, "MemCard Overwrite Delete Icon Sys", ""},
    {6, 95, "MemCard Save Poll Sync", ""},
    {6, 98, "MemCard Save Open File", ""},
    {6, 99, "MemCard Save Write File", ""},
    {6, 100, "MemCard Save Flush File", ""},
    {6, 101, "MemCard Save Close File", ""},
    {6, 103, "MemCard Save Save Sys", ""},
    {6, 113, "MemCard Delete Start", ""},
    {6, 112, "MemCard Delete Poll Sync", ""},
    {6, 114, "MemCard Delete File", ""},
    {6, 118, "MemCard Getfiles Poll Sync", ""},
    {6, 119, "MemCard Getfiles Get List", ""},
    {6, 120, "MemCard Getfiles Get Names", ""},
    {6, 124, "MemCard Getfiles Open Sys", ""},
    {6, 125, "MemCard Getfiles Read Sys", ""},
    {6, 127, "MemCard Getfiles Close Sys", ""},
    {6, 136, "MemCard FREESPACE Poll Sync", ""},
    {6, 137, "MemCard FREESPACE Check", ""},
    {6, 138, "MemCard FREEENTRIES Poll Sync", ""},
    {6, 139, "MemCard FREEENTRIES Check", ""},
    {6, 128, "MemCard Probe Poll Sync", ""},
    {6, 129, "MemCard Probe", ""},
    {6, 130, "MemCard Mount Poll Sync", ""},
    {6, 131, "MemCard Mount", ""},
    {6, 132, "MemCard Mount Alternate title Poll Sync", ""},
    {6, 133, "MemCard Mount Alternate title", ""},
    {6, 134, "MemCard Check Poll Sync", ""},
    {6, 135, "MemCard Check", ""},
    {7, 52, "Lightning Scenario Setup", "FMResource FMStatMgr FMStylePointMonitor FMLightning FMPlayerManager"},
    {7, 53, "Lightning Scenario Race", "FMResource FMStatMgr FMStylePointMonitor FMLightning FMPlayerManager"},
    {7, 54, "Lightning Pause", "FMResource FMStatMgr FMStylePointMonitor FMLightning FMPlayerManager"},
    {7, 55, "Lightning Resume", "FMResource FMStatMgr FMStylePointMonitor FMLightning FMPlayerManager"},
    {7, 56, "Lightning Results", "FMResource FMStatMgr FMStylePointMonitor FMLightning FMPlayerManager"},
    {7, 57, "Lightning Quit", nullptr},
    {7, 58, "Lightning Shutdown", ""},
    {8, 181, "Victory lane init", "FMResource FMLogicalTrack FMAnimVictoryLane FMLogicalCar FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMSimpleObject FMGlib FMGlibRender FMParticleSys FMMotionObj FMCamera FMRenderSky FMRenderCar FMSoundEffects FMMotionBlur FMSoundSwapPreRace FMVictoryLane"},
    {8, 182, "Victory Lane anim seg #1", "FMResource FMLogicalTrack FMAnimVictoryLane FMLogicalCar FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMSimpleObject FMGlib FMGlibRender FMParticleSys FMMotionObj FMCamera FMRenderSky FMRenderCar FMSoundEffects FMMotionBlur FMSoundSwapPreRace FMVictoryLane"},
    {8, 183, "Victory Lane anim seg #2", "FMResource FMLogicalTrack FMAnimVictoryLane FMLogicalCar FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMSimpleObject FMGlib FMGlibRender FMParticleSys FMMotionObj FMCamera FMRenderSky FMRenderCar FMSoundEffects FMMotionBlur FMSoundSwapPreRace FMVictoryLane"},
    {8, 184, "Victory Lane anim seg #3", "FMResource FMLogicalTrack FMAnimVictoryLane FMLogicalCar FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMSimpleObject FMGlib FMGlibRender FMParticleSys FMMotionObj FMCamera FMRenderSky FMRenderCar FMSoundEffects FMMotionBlur FMSoundSwapPreRace FMVictoryLane"},
    {8, 185, "Shutdown state", "FMResource FMLogicalTrack FMAnimVictoryLane FMLogicalCar FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMSimpleObject FMGlib FMGlibRender FMParticleSys FMMotionObj FMCamera FMRenderSky FMRenderCar FMSoundEffects FMMotionBlur FMSoundSwapPreRace FMVictoryLane"},
    {8, 186, "End-game init", "FMResource FMLogicalTrack FMAnimVictoryLane FMLogicalCar FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMSimpleObject FMGlib FMGlibRender FMParticleSys FMMotionObj FMCamera FMRenderSky FMRenderCar FMSoundEffects FMMotionBlur FMSoundSwapPreRace FMVictoryLane"},
    {8, 187, "End-game process", "FMResource FMLogicalTrack FMAnimVictoryLane FMLogicalCar FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMSimpleObject FMGlib FMGlibRender FMParticleSys FMMotionObj FMCamera FMRenderSky FMRenderCar FMSoundEffects FMMotionBlur FMSoundSwapPreRace FMVictoryLane"},
    {8, 188, "End-game shutdown", "FMResource FMLogicalTrack FMAnimVictoryLane FMLogicalCar FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMSimpleObject FMGlib FMGlibRender FMParticleSys FMMotionObj FMCamera FMRenderSky FMRenderCar FMSoundEffects FMMotionBlur FMSoundSwapPreRace FMVictoryLane"},
    {9, 189, "SpeedZone Setup", "FMSpeedZone FMPlayerManager"},
    {9, 190, "SpeedZone Race", "FMSpeedZone FMPlayerManager"},
    {9, 191, "SpeedZone PressStart", "FMSpeedZone FMPlayerManager"},
    {9, 192, "SpeedZone Shutdown", "FMSpeedZone FMPlayerManager"},
    {10, 193, "Simulation Check", ""},
    {10, 194, "Simulation Begin", ""},
    {10, 195, "Simulation Run", "FMRaceSimulator FMPlayerManager"},
    {10, 196, "Simulation Pause", ""},
    {10, 197, "Simulation End", ""},
    {10, 198, "Simulation Stop", ""},
    {11, 59, "Prologue Scenario Setup", "FMPlayerManager"},
    {11, 60, "Prologue Race Loading", "FMPlayerManager"},
    {11, 61, "Prologue Intro FMV", "FMPlayerManager"},
    {11, 62, "Prologue Scenario Race", "FMPlayerManager"},
    {11, 63, "Prologue Win FMV", "FMPlayerManager"},
    {11, 64, "Prologue Quit", "FMPlayerManager"},
    {12, 141, "Boot WaitToStart", "FMMemoryCardVeltra"},
    {12, 142, "Boot Begin", "FMMemoryCardVeltra"},
    {12, 143, "Boot Probe", "FMMemoryCardVeltra"},
    {12, 144, "Boot Mount", "FMMemoryCardVeltra"},
    {12, 145, "Boot Check", "FMMemoryCardVeltra"},
    {12, 146, "Boot GetFiles", "FMMemoryCardVeltra"},
    {12, 147, "Boot GetFreeSpace", "FMMemoryCardVeltra"},
    {12, 148, "Boot GetFreeEntries", "FMMemoryCardVeltra"},
    {12, 149, "Boot FormatStart", "FMMemoryCardVeltra"},
    {12, 150, "Boot FormatConfirmed", "FMMemoryCardVeltra"},
    {12, 151, "Boot Format", "FMMemoryCardVeltra"},
    {12, 153, "Boot WaitForInput", "FMMemoryCardVeltra"},
    {12, 152, "Boot WaitForTimer", "FMMemoryCardVeltra"},
    {12, 154, "Boot Next", "FMMemoryCardVeltra"},
    {12, 160, "Boot End", "FMMemoryCardVeltra"},
    {12, 155, "Boot Reboot", "FMMemoryCardVeltra"},
    {12, 156, "Boot Progressive", "FMMemoryCardVeltra"},
    {12, 157, "Boot Autosave", "FMMemoryCardVeltra"},
    {12, 158, "Boot EnableAutosave", "FMMemoryCardVeltra"},
    {12, 159, "Boot DisableAutosave", "FMMemoryCardVeltra"},
    {13, 199, "Dravin Init", "FMSeasonStatMgr FMDravin FMResource FMGameSettings FMPlayerManager"},
    {13, 200, "Dravin Init New", "FMSeasonStatMgr FMDravin FMResource FMGameSettings FMPlayerManager"},
    {13, 201, "Dravin Init Continue", "FMSeasonStatMgr FMDravin FMResource FMGameSettings FMPlayerManager"},
    {13, 202, "Dravin Management", "FMSeasonStatMgr FMDravin FMResource FMGameSettings FMUserProfilesInGame FMPlayerManager"},
    {13, 203, "Dravin Race", "FMSeasonStatMgr FMDravin FMResource FMGameSettings FMUserProfilesInGame FMPlayerManager"},
    {13, 204, "Dravin Shutdown", ""},
    {14, 161, "Autosave WaitToStart", "FMMemoryCardVeltra"},
    {14, 162, "Autosave Begin", "FMMemoryCardVeltra"},
    {14, 163, "Autosave Probe", "FMMemoryCardVeltra"},
    {14, 164, "Autosave Mount", "FMMemoryCardVeltra"},
    {14, 165, "Autosave Check", "FMMemoryCardVeltra"},
    {14, 166, "Autosave GetFiles", "FMMemoryCardVeltra"},
    {14, 167, "Autosave GetFreeSpace", "FMMemoryCardVeltra"},
    {14, 168, "Autosave GetFreeEntries", "FMMemoryCardVeltra"},
    {14, 169, "Autosave FormatStart", "FMMemoryCardVeltra"},
    {14, 170, "Autosave FormatConfirmed", "FMMemoryCardVeltra"},
    {14, 171, "Autosave Format", "FMMemoryCardVeltra"},
    {14, 175, "Autosave Save", "FMMemoryCardVeltra"},
    {14, 173, "Autosave WaitForInput", "FMMemoryCardVeltra"},
    {14, 172, "Autosave WaitForTimer", "FMMemoryCardVeltra"},
    {14, 174, "Autosave Disabled", "FMMemoryCardVeltra"},
    {14, 176, "Autosave End", "FMMemoryCardVeltra"},
};

// One row a group. The transitions string holds "from>to" pairs of stage numbers separated by
// spaces, and numTransitions is the number of pairs, repeats included: group 1 lists 5>8 twice and
// both count towards its 31. The count is written by hand, so a pair added to the string needs the
// number raised as well. The default stage is given on its own and cannot be read from the string:
// group 6 starts with the pair 80>79, yet its default is 79.
struct CatGroup { int id; const char* name; int defaultStage; int numTransitions; const char* transitions; };
// Rows stand in order of id, from 0 to 14, so here the id is also the index. A pair joins two
// stages of its own group and works one way: group 12 has 153>158 and 158>160, but no 160>153. A
// stage can lack a way in or out: in group 4, 72>73 leaves stage 72 but no pair leads to it, and
// in group 12 nothing leaves 160. Names are exact text, with mixed spaces, underscores and
// capitals ("Season Group", "AutoSave_Group"), so a comparison must not tidy them.
inline const CatGroup kCatGroups[] = {
    {0, "Main Group", 0, 1, "0>1"},
    {1, "Interface_Group", 2, 31, "2>3 3>4 4>5 5>8 5>6 6>5 5>9 5>8 5>10 9>14 8>10 10>11 12>15 13>15 13>10 13>11 11>12 12>11 14>16 11>10 12>10 11>13 12>13 10>13 10>15 15>5 16>5 11>15 11>7 13>7 7>8"},
    {2, "Race_Group", 17, 114, "17>19 17>28 17>47 17>51 18>17 19>17 19>26 19>20 19>27 19>28 19>36 19>38 20>27 26>27 27>28 27>36 27>38 27>47 27>46 28>46 32>46 33>46 34>46 35>46 36>46 37>46 38>46 39>46 27>51 28>51 32>51 33>51 34>51 35>51 36>51 37>51 38>51 39>51 31>51 46>51 46>47 46>48 46>49 46>22 46>21 46>50 22>17 21>17 48>27 48>28 48>31 48>32 48>33 48>34 48>35 48>36 48>37 48>38 48>39 48>31 49>19 47>18 28>22 28>21 28>40 28>25 28>47 28>24 28>50 29>30 30>31 31>28 31>46 28>32 32>50 32>33 33>34 33>35 34>35 34>39 35>37 35>36 35>39 36>38 37>40 37>38 37>39 38>28 39>40 40>21 40>22 40>25 40>29 40>41 40>24 40>23 40>47 41>23 23>42 23>24 42>43 43>44 44>45 23>47 23>49 24>47 24>49 23>18 25>47 50>51 51>47 45>18 26>47 41>24"},
    {3, "Quick_Race_Group", 66, 4, "66>67 67>66 66>68 67>68"},
    {4, "Season Group", 69, 5, "69>70 70>71 71>70 70>73 72>73"},
    {5, "Career Group", 74, 6, "74>75 75>76 76>75 75>77 77>75 75>78"},
    {6, "Memory Card Group", 79, 116, "80>79 81>79 79>80 79>82 80>82 81>82 82>79 79>83 83>84 84>81 84>80 83>81 79>85 85>79 79>86 86>88 88>89 89>90 90>91 91>79 91>81 90>79 90>81 89>79 89>81 88>79 88>81 86>81 79>92 79>93 79>95 81>95 92>79 81>93 93>94 94>98 95>98 98>99 99>100 100>103 103>101 101>79 101>81 93>81 94>79 94>81 98>79 98>81 99>79 99>81 100>79 100>81 103>79 103>81 79>112 112>79 79>113 113>114 113>81 114>79 79>118 118>119 119>120 120>124 124>125 124>120 125>127 125>120 127>120 120>79 119>79 119>81 124>79 124>81 125>79 125>81 127>79 127>81 79>136 81>136 80>136 136>137 137>79 137>80 137>81 79>138 80>138 137>138 138>139 139>79 139>80 139>81 139>118 79>128 128>129 129>79 81>128 79>130 80>130 81>130 130>131 131>79 131>80 131>81 131>134 79>132 80>132 132>133 133>79 133>80 79>134 80>134 134>135 135>79 135>80 135>81"},
    {7, "Lightning_Group", 52, 11, "52>53 53>54 53>52 53>56 54>55 54>56 54>57 55>53 56>53 56>52 52>58"},
    {8, "Victory Lane Group", 181, 14, "181>182 182>183 183>184 184>185 182>185 183>185 184>185 182>186 183>186 184>186 186>187 187>188 187>185 188>185"},
    {9, "SpeedZone_Group", 189, 6, "189>191 191>190 191>189 190>189 190>192 189>192"},
    {10, "Simulation_Group", 193, 11, "193>194 193>196 193>197 193>198 194>195 195>196 196>194 196>197 196>198 195>197 197>193"},
    {11, "Prologue_Group", 59, 6, "59>60 60>61 61>62 62>64 62>63 63>64"},
    {12, "Boot_Group", 141, 42, "141>142 142>156 142>143 143>144 144>145 145>146 146>147 147>148 148>154 151>154 154>143 154>157 154>160 158>160 159>160 142>160 143>153 144>153 145>153 154>153 146>153 147>153 148>153 156>153 157>153 151>153 153>160 153>154 153>142 153>155 153>149 153>150 149>153 149>151 150>151 153>158 153>159 153>157 143>154 143>160 154>159 151>159"},
    {13, "Dravin Group", 199, 7, "199>202 200>202 201>202 202>203 203>202 203>204 202>204"},
    {14, "AutoSave_Group", 161, 28, "161>162 162>176 162>163 163>164 164>165 165>166 166>167 167>168 168>175 175>176 170>171 169>171 171>162 163>173 164>173 165>173 166>173 167>173 168>173 175>173 169>173 171>173 174>173 173>162 173>169 173>170 173>174 173>176"},
};

// The instance is the key used by the stage lists, deps and anti; name is separate text, such as
// "Car(Logical)" for FMLogicalCar. deps holds direct dependencies only: FMDBConst lists FMDB and
// FMSort, while FMResource comes in through FMDB. A stage need not list them either: stage 66 has
// FMStatMgr but not the FMDB it depends on, so the full set takes following deps row by row. No
// dependencies is written "", not null. Exclusions are given on both sides, as with FMRaceVpt and
// FMDemoCameraVpt, so a new one needs both rows edited.
struct CatModule { const char* instance; const char* name; const char* deps; const char* anti; };
// anti: null when the module answers no list, "" for an empty list.
inline const CatModule kCatModules[] = {
    {"FMDMA", "DMA", "FMObject", nullptr},
    {"FMDMAMem", "DMAMem", "FMObject", nullptr},
    {"FMDMAResizeFEToRace", "DMAResizeFEToRace", "FMGlibRender", nullptr},
    {"FMDMAResizeRaceToFE", "DMAResizeRaceToFE", "FMGlibRender", nullptr},
    {"FMDebug", "Debug", "", nullptr},
    {"FMFileCache", "FileCache", "FMFileIO", nullptr},
    {"FMFileCacheProcess", "FileCacheProcess", "FMFileCache", nullptr},
    {"FMFileIO", "FileIO", "", nullptr},
    {"FMMath", "Math", "", nullptr},
    {"FMMatrix", "Matrix", "", nullptr},
    {"FMMemBudget", "MemBudget", "", nullptr},
    {"FMObject", "Object", "", nullptr},
    {"FMOnlineMemory", "OnlineMemory", "", nullptr},
    {"FMOscilloscope", "Oscilloscope", "FMGlib", nullptr},
    {"FMProfile", "Profile", "", nullptr},
    {"FMQuickloadFrontend", "QuickloadFrontend", "FMResource", nullptr},
    {"FMQuickloadInGame", "QuickloadInGame", "FMResource", nullptr},
    {"FMRand", "Rand", "FMTime", nullptr},
    {"FMResource", "Resource", "", nullptr},
    {"FMSharedMem", "SharedMem", "", nullptr},
    {"FMSharedMemAnimSound", "SharedMemAnimSound", "FMSharedMem", nullptr},
    {"FMSort", "Sort", "", nullptr},
    {"FMTime", "Time", "", nullptr},
    {"FMUSBKeyboard", "USB Keyboard", "", ""},
    {"FMDB", "DB", "FMResource", nullptr},
    {"FMDBConst", "DB Constants", "FMDB FMSort", nullptr},
    {"FMLightning", "Lightning Module", "FMDB", nullptr},
    {"FMMemoryCard", "MemoryCard", "", nullptr},
    {"FMMemoryCardVeltra", "MemoryCardVELTRA", "", ""},
    {"FMSpeedZone", "SpeedZone Module", "FMDB", nullptr},
    {"FMUserFiles", "User Files", "FMUserProfiles", nullptr},
    {"FMUserProfiles", "User Profiles", "FMDB FMDBConst", nullptr},
    {"FMUserProfilesInGame", "User Profiles (in-game)", "FMUserProfiles", nullptr},
    {"FMBoot", "Boot", "FMFenraBoot", ""},
    {"FMGameManager", "Game Manager", "FMDB FMTime FMRand FMLogicalTrack FMUserProfilesInGame", ""},
    {"FMGameSettings", "Game Settings", "FMDB", nullptr},
    {"FMLoadingColdboot", "Loading...Coldboot", "FMDMA FMGlib FMGlibRender FMTexture FMMath FMVRAMHeapFE", nullptr},
    {"FMLoadingDemo", "Loading Demo", "FMDMA FMGlib FMGlibRender FMTexture FMVRAMHeapFE", nullptr},
    {"FMLoadingFrontend", "Loading Frontend", "FMDMA FMGlib FMGlibRender FMRand FMTexture FMVRAMHeapFE", nullptr},
    {"FMLoadingIngame", "Loading Ingame", "FMDB FMDMA FMGlib FMGlibRender FMTexture FMVRAMHeapFE", nullptr},
    {"FMPlayerManager", "Player Manager", "", ""},
    {"FMQuickRace", "Quick Race", "FMDB", nullptr},
    {"FMCarResource", "CarResource", "FMResource", ""},
    {"FMCarResourceFE", "CarResourceFE", "FMResource", ""},
    {"FMEffectResource", "EffectResource", "FMResource", ""},
    {"FMBodyDamage", "BodyDamage", "", nullptr},
    {"FMCollision", "Collision", "FMGameManager", nullptr},
    {"FMLine", "Line", "FMLogicalTrack", nullptr},
    {"FMLogicalCar", "Car(Logical)", "FMRaceMonitor FMRenderTrack FMEventQueue FMAISpeeds", nullptr},
    {"FMLogicalTrack", "Track(Logical)", "FMMemBudget", nullptr},
    {"FMRaceManagerDebris", "Race Manager-Debris", "FMRenderTrack", nullptr},
    {"BlackFlag", "BlackFlag", "FMGameManager", nullptr},
    {"FMEventQueue", "EventQueue", "", nullptr},
    {"FMLogicalPit", "PitCrew (Logical)", "FMLogicalTrack FMLine", nullptr},
    {"FMPitManager", "Pit Manager", "FMGameManager FMGlib FMGlibRender FMLogicalCar", nullptr},
    {"FMPreRace", "Pre Race", "FMGameManager FMRaceMonitor FMParticleSys FMSoundEffects FMPitCrew FMAnimCam", nullptr},
    {"FMQuickCaution", "Quick Caution", "FMLogicalTrack", ""},
    {"FMRaceIntro", "Race_Intro", "FMGameManager FMRaceMonitor", nullptr},
    {"FMRaceManagerSys", "Race_Manager-Sys", "FMGameManager FMAI FMGlib FMGlibRender FMRenderTrack FMRaceManagerDebris FMLogicalCar FMRaceMonitor", nullptr},
    {"FMRaceMonitor", "Race Monitor", "FMGameManager FMStatMgr FMStylePointMonitor", nullptr},
    {"FMRacePreGreen", "Race_PreGreen", "FMGameManager FMQuickCaution", nullptr},
    {"FMRaceSimulator", "Race Simulator", "FMGameManager FMSeasonStatMgr FMRaceMonitor FMEventQueue", nullptr},
    {"FMRespectInd", "RespectInd", "FMRaceMonitor FMLogicalCar FMSmallNum", nullptr},
    {"FMShareDraft", "ShareDraft", "", nullptr},
    {"FMStatMgr", "Stat Manager", "FMDB", nullptr},
    {"FMStylePointsIG", "StylePointsIG", "", nullptr},
    {"FMAI", "AI", "FMGameManager FMLine FMAISpeeds FMLogicalCar", nullptr},
    {"FMAISpeeds", "AISpeeds", "FMMemBudget", nullptr},
    {"FMAnim", "Animation", "FMMotionObj FMSharedMemAnimSound", nullptr},
    {"FMAnimVictoryLane", "AnimVictoryLane", "FMGameManager FMGlib FMGlibRender FMMotionObj FMSharedMemAnimSound FMAnim", nullptr},
    {"FMCamera", "Camera", "FMObject", nullptr},
    {"FMFont", "Font", "", nullptr},
    {"FMGlib", "Glib", "FMObject", nullptr},
    {"FMGlibRender", "GlibRender", "FMObject", nullptr},
    {"FMMotionObj", "MotionObject(Motion)", "FMDMShadow", nullptr},
    {"FMTexture", "Texture", "", nullptr},
    {"FMVRAM", "VRAM", "", nullptr},
    {"FMVRAMHeapFE", "VRAMHeapFE", "FMVRAM", nullptr},
    {"FMViewport", "Viewport", "FMMatrix FMObject", nullptr},
    {"FMAnimCam", "AnimCam", "FMMotionObj FMPitCrew", nullptr},
    {"FMCarShadow", "Car Shadow", "FMRenderTrack FMLogicalTrack FMEffectResource FMGameManager", nullptr},
    {"FMCelebration", "Celebration", "", ""},
    {"FMCustomPitBnr", "Custom PitBanner (Render)", "FMRenderTrack", nullptr},
    {"FMDMShadow", "DM Shadow", "", nullptr},
    {"FMEnvMgr", "EnvMgr", "", nullptr},
    {"FMHeatShimmer", "HeatShimmer", "", nullptr},
    {"FMIBL", "IBL", "FMLogicalTrack FMLine FMAISpeeds", nullptr},
    {"FMMarks", "Marks", "FMEventQueue FMGameManager FMGlibRender FMEffectResource", nullptr},
    {"FMMotionBlur", "Motion Blur", "", nullptr},
    {"FMParticleSys", "ParticleSys", "FMRenderCar FMGameManager FMGlibRender FMEffectResource", nullptr},
    {"FMPitBnr", "PitBanner (Render)", "FMLogicalCar FMRenderTrack FMCustomPitBnr", nullptr},
    {"FMPitCrew", "PitCrewDM(Render)", "FMMotionObj FMLogicalTrack FMLine FMRenderCar FMSharedMemAnimSound FMAnim FMPitOfficial", nullptr},
    {"FMPitOfficial", "PitOfficial", "FMMotionObj FMSharedMemAnimSound FMAnim", nullptr},
    {"FMRenderCar", "Car(Render)", "FMRenderTrack", nullptr},
    {"FMRenderLogicalCar", "Render Logical Car", "FMLogicalCar FMRenderCar", nullptr},
    {"FMRenderSky", "Sky(Render)", "FMEffectResource FMEnvMgr", nullptr},
    {"FMRenderTrack", "Track(Render)", "FMEffectResource FMMemBudget FMEnvMgr FMLogicalTrack", nullptr},
    {"FMSimpleObject", "Simple Object", "FMGameManager FMGlib FMGlibRender FMLine FMAISpeeds", nullptr},
    {"FMTrackMap", "TrackMap", "FMGameManager FMLogicalTrack FMLogicalCar FMLine", nullptr},
    {"FMVictoryLane", "VictoryLane", "FMResource FMLogicalTrack FMAnimVictoryLane FMLogicalCar FMTime FMRand FMGameManager FMSoundData FMEnvMgr FMSimpleObject FMGlib FMGlibRender FMParticleSys FMMotionObj FMCamera FMRenderSky FMRenderCar FMSoundEffects FMMotionBlur FMSoundSwapPreRace", ""},
    {"FMDemoCamera", "Demo Camera", "FMCamera", nullptr},
    {"FMDemoCameraEnable", "Demo Camera Enable", "FMCamera FMDemoCamera FMDemoCameraVpt", nullptr},
    {"FMDemoCameraVpt", "Demo Camera Vpt", "FMCamera FMLogicalTrack FMLine FMDemoCamera", "FMRaceVpt"},
    {"FMForceFeedback", "ForceFeedback", "", nullptr},
    {"FMHighlight", "Highlight", "", "FMMarketing FMWreckReplay"},
    {"FMMarketing", "Marketing", "", "FMHighlight FMWreckReplay"},
    {"FMPeripheral", "Peripheral", "", nullptr},
    {"FMRaceManagerHighlight", "Race_Manager-Highlight", "FMRaceManagerSys FMRenderTrack FMRenderSky FMRaceManagerDebris FMLogicalCar", nullptr},
    {"FMRaceVpt", "RaceVpt", "FMLogicalTrack FMLine FMLogicalCar FMDemoCamera", "FMDemoCameraVpt"},
    {"FMWreckReplay", "Wreck Replay", "", "FMMarketing FMHighlight"},
    {"FMMusic", "Music", "FMSound FMDB FMRand", nullptr},
    {"FMSound", "Sound", "FMFileIO FMResource FMSoundMinimal", nullptr},
    {"FMSoundCollision", "Sound (Collision)", "FMSound", nullptr},
    {"FMSoundDamage", "Sound (Damage)", "FMSound", nullptr},
    {"FMSoundData", "Sound (Data)", "FMSound", "FMSoundFrontend"},
    {"FMSoundDebris", "Sound (Debris)", "FMSound", nullptr},
    {"FMSoundEffects", "Sound (Effects)", "FMSound", nullptr},
    {"FMSoundEngine", "Sound (Engine)", "FMFileIO FMResource FMSound", nullptr},
    {"FMSoundFakeDoppler", "FakeDoppler", "FMSound FMSharedMemAnimSound", "FMSoundSwapPreRace FMSoundSwapCrash"},
    {"FMSoundFrontend", "Sound (Frontend)", "FMSound", "FMSoundData"},
    {"FMSoundGame", "Sound (Game)", "FMLogicalCar FMSound FMSoundData FMSoundCollision FMSoundDamage FMSoundDebris FMSoundEffects FMSoundEngine FMSoundPit FMSoundScrapes FMSoundTires", nullptr},
    {"FMSoundMinimal", "Sound (Minimal)", "FMFileIO FMResource", nullptr},
    {"FMSoundPit", "Sound (Pit)", "FMSound", nullptr},
    {"FMSoundScrapes", "Sound (Scrapes)", "FMFileIO FMResource FMSound", nullptr},
    {"FMSoundSwapCrash", "Sound (SwapCrash)", "FMSound FMSoundData FMSoundGame FMSharedMemAnimSound", "FMSoundFakeDoppler"},
    {"FMSoundSwapPreRace", "Sound (SwapPreRace)", "FMSound FMSoundData FMSoundGame FMSharedMemAnimSound", "FMSoundFakeDoppler"},
    {"FMSoundTires", "Sound (Tires)", "FMFileIO FMResource FMSound", nullptr},
    {"FMSoundWind", "Sound (Wind noise)", "FMFileIO FMResource FMSound", nullptr},
    {"FMSpeech", "Speech", "", nullptr},
    {"FMFenra", "Fenra", "FMViewport FMCamera FMFont FMVRAMHeapFE FMServiceManager", "FMFenraBoot FMFenraInGame"},
    {"FMFenraBoot", "FenraBoot", "FMViewport FMCamera FMFont FMVRAMHeapFE", "FMFenra FMFenraInGame"},
    {"FMFenraInGame", "FenraInGame", "FMViewport FMCamera FMFont FMVRAMHeapFE", "FMFenra FMFenraBoot FMFenraVeltraCustom3D"},
    {"FMFenraVeltraCustom3D", "FenraVELTRACustom3D", "FMFenra FMViewport FMCamera", "FMFenraInGame"},
    {"FMBakingFactory", "Baking Factory", "", nullptr},
    {"FMKivShared", "Kiv Shared", "", ""},
    {"FMKeyboard", "Keyboard", "FMServiceManager", nullptr},
    {"FMServiceManager", "ServiceManager", "FMOnlineMemory", nullptr},
    {"FMSmallNum", "SmallNum", "FMGameManager FMFenraInGame", nullptr},
    {"FMUISCarObj", "UISCarObj", "FMResource FMCarResource FMCarResourceFE FMFenra", nullptr},
    {"FMUIStudio", "UIStudio", "FMGlib FMGlibRender FMViewport FMCamera FMTexture FMFont FMObject FMVRAMHeapFE FMPeripheral", nullptr},
    {"FMCareer", "Career", "", nullptr},
    {"FMDravin", "Dravin", "", nullptr},
    {"FMSZBlockArrow", "SZBlockArrow", "FMEffectResource", nullptr},
    {"FMSeason", "Season", "", nullptr},
    {"FMSeasonStatMgr", "Season Stat Manager", "FMDB", nullptr},
    {"FMSpeedZoneIG", "SpeedZoneIG Module", "FMEventQueue", nullptr},
    {"FMStylePointManager", "StylePointsManager", "", nullptr},
    {"FMStylePointMonitor", "Style Point Monitor", "", nullptr},
};

// Calls the macro passed as X once for each module instance, so one list can produce several
// pieces of code: an X that expands to #m followed by a comma gives the names as strings, and one
// that expands to &m and a comma gives their addresses. No separators are supplied, so X brings
// its own comma or semicolon. The names stand in the same order as the rows of kCatModules; add a
// module to both at the same place. Each line but the last needs its backslash as the final
// character, so a name added at the end also gives the former last line one.
#define CAT_MODULE_INSTANCES(X) \
  X(FMDMA) \
  X(FMDMAMem) \
  X(FMDMAResizeFEToRace) \
  X(FMDMAResizeRaceToFE) \
  X(FMDebug) \
  X(FMFileCache) \
  X(FMFileCacheProcess) \
  X(FMFileIO) \
  X(FMMath) \
  X(FMMatrix) \
  X(FMMemBudget) \
  X(FMObject) \
  X(FMOnlineMemory) \
  X(FMOscilloscope) \
  X(FMProfile) \
  X(FMQuickloadFrontend) \
  X(FMQuickloadInGame) \
  X(FMRand) \
  X(FMResource) \
  X(FMSharedMem) \
  X(FMSharedMemAnimSound) \
  X(FMSort) \
  X(FMTime) \
  X(FMUSBKeyboard) \
  X(FMDB) \
  X(FMDBConst) \
  X(FMLightning) \
  X(FMMemoryCard) \
  X(FMMemoryCardVeltra) \
  X(FMSpeedZone) \
  X(FMUserFiles) \
  X(FMUserProfiles) \
  X(FMUserProfilesInGame) \
  X(FMBoot) \
  X(FMGameManager) \
  X(FMGameSettings) \
  X(FMLoadingColdboot) \
  X(FMLoadingDemo) \
  X(FMLoadingFrontend) \
  X(FMLoadingIngame) \
  X(FMPlayerManager) \
  X(FMQuickRace) \
  X(FMCarResource) \
  X(FMCarResourceFE) \
  X(FMEffectResource) \
  X(FMBodyDamage) \
  X(FMCollision) \
  X(FMLine) \
  X(FMLogicalCar) \
  X(FMLogicalTrack) \
  X(FMRaceManagerDebris) \
  X(BlackFlag) \
  X(FMEventQueue) \
  X(FMLogicalPit) \
  X(FMPitManager) \
  X(FMPreRace) \
  X(FMQuickCaution) \
  X(FMRaceIntro) \
  X(FMRaceManagerSys) \
  X(FMRaceMonitor) \
  X(FMRacePreGreen) \
  X(FMRaceSimulator) \
  X(FMRespectInd) \
  X(FMShareDraft) \
  X(FMStatMgr) \
  X(FMStylePointsIG) \
  X(FMAI) \
  X(FMAISpeeds) \
  X(FMAnim) \
  X(FMAnimVictoryLane) \
  X(FMCamera) \
  X(FMFont) \
  X(FMGlib) \
  X(FMGlibRender) \
  X(FMMotionObj) \
  X(FMTexture) \
  X(FMVRAM) \
  X(FMVRAMHeapFE) \
  X(FMViewport) \
  X(FMAnimCam) \
  X(FMCarShadow) \
  X(FMCelebration) \
  X(FMCustomPitBnr) \
  X(FMDMShadow) \
  X(FMEnvMgr) \
  X(FMHeatShimmer) \
  X(FMIBL) \
  X(FMMarks) \
  X(FMMotionBlur) \
  X(FMParticleSys) \
  X(FMPitBnr) \
  X(FMPitCrew) \
  X(FMPitOfficial) \
  X(FMRenderCar) \
  X(FMRenderLogicalCar) \
  X(FMRenderSky) \
  X(FMRenderTrack) \
  X(FMSimpleObject) \
  X(FMTrackMap) \
  X(FMVictoryLane) \
  X(FMDemoCamera) \
  X(FMDemoCameraEnable) \
  X(FMDemoCameraVpt) \
  X(FMForceFeedback) \
  X(FMHighlight) \
  X(FMMarketing) \
  X(FMPeripheral) \
  X(FMRaceManagerHighlight) \
  X(FMRaceVpt) \
  X(FMWreckReplay) \
  X(FMMusic) \
  X(FMSound) \
  X(FMSoundCollision) \
  X(FMSoundDamage) \
  X(FMSoundData) \
  X(FMSoundDebris) \
  X(FMSoundEffects) \
  X(FMSoundEngine) \
  X(FMSoundFakeDoppler) \
  X(FMSoundFrontend) \
  X(FMSoundGame) \
  X(FMSoundMinimal) \
  X(FMSoundPit) \
  X(FMSoundScrapes) \
  X(FMSoundSwapCrash) \
  X(FMSoundSwapPreRace) \
  X(FMSoundTires) \
  X(FMSoundWind) \
  X(FMSpeech) \
  X(FMFenra) \
  X(FMFenraBoot) \
  X(FMFenraInGame) \
  X(FMFenraVeltraCustom3D) \
  X(FMBakingFactory) \
  X(FMKivShared) \
  X(FMKeyboard) \
  X(FMServiceManager) \
  X(FMSmallNum) \
  X(FMUISCarObj) \
  X(FMUIStudio) \
  X(FMCareer) \
  X(FMDravin) \
  X(FMSZBlockArrow) \
  X(FMSeason) \
  X(FMSeasonStatMgr) \
  X(FMSpeedZoneIG) \
  X(FMStylePointManager) \
  X(FMStylePointMonitor)
