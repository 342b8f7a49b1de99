// Flow modules: race presentation.
#include "game/flow/fmmodules.h"

// ---- FMAnimCam
static const FlowModuleListEntryT _FMAnimCamDependencies[] = {{&FMMotionObj}, {&FMPitCrew}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleAnimCamC, FMAnimCam, "AnimCam", _FMAnimCamDependencies, nullptr)
u32 FlowModuleAnimCamC::GSStart() { return 1; }
u32 FlowModuleAnimCamC::GSStop() { return 1; }

// ---- FMCarShadow
static const FlowModuleListEntryT _FMCarShadowDependencies[] = {{&FMRenderTrack}, {&FMLogicalTrack}, {&FMEffectResource}, {&FMGameManager}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleCarShadowC, FMCarShadow, "Car Shadow", _FMCarShadowDependencies, nullptr)
u32 FlowModuleCarShadowC::GSStart() { return 1; }
u32 FlowModuleCarShadowC::GSStop() { return 1; }

// ---- FMCelebration
static const FlowModuleListEntryT _FMCelebrationDependencies[] = {{nullptr}};
static const FlowModuleListEntryT _FMCelebrationAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleCelebrationC, FMCelebration, "Celebration", _FMCelebrationDependencies, _FMCelebrationAntiDependencies)
u32 FlowModuleCelebrationC::GSStart() { return 1; }
u32 FlowModuleCelebrationC::GSStop() { return 1; }

// ---- FMCustomPitBnr
static const FlowModuleListEntryT _FMCustomPitBnrDependencies[] = {{&FMRenderTrack}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleCustomPitBnrC, FMCustomPitBnr, "Custom PitBanner (Render)", _FMCustomPitBnrDependencies, nullptr)
u32 FlowModuleCustomPitBnrC::GSStart() { return 1; }
u32 FlowModuleCustomPitBnrC::GSStop() { return 1; }

// ---- FMDMShadow
static const FlowModuleListEntryT _FMDMShadowDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleDMShadowC, FMDMShadow, "DM Shadow", _FMDMShadowDependencies, nullptr)
u32 FlowModuleDMShadowC::GSStart() { return 1; }
u32 FlowModuleDMShadowC::GSStop() { return 1; }

// ---- FMEnvMgr
static const FlowModuleListEntryT _FMEnvMgrDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleEnvMgrC, FMEnvMgr, "EnvMgr", _FMEnvMgrDependencies, nullptr)
u32 FlowModuleEnvMgrC::GSStart() { return 1; }
u32 FlowModuleEnvMgrC::GSStop() { return 1; }

// ---- FMHeatShimmer
static const FlowModuleListEntryT _FMHeatShimmerDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleHeatShimmerC, FMHeatShimmer, "HeatShimmer", _FMHeatShimmerDependencies, nullptr)
u32 FlowModuleHeatShimmerC::GSStart() { return 1; }
u32 FlowModuleHeatShimmerC::GSStop() { return 1; }

// ---- FMIBL
static const FlowModuleListEntryT _FMIBLDependencies[] = {{&FMLogicalTrack}, {&FMLine}, {&FMAISpeeds}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleIBLC, FMIBL, "IBL", _FMIBLDependencies, nullptr)
u32 FlowModuleIBLC::GSStart() { return 1; }
u32 FlowModuleIBLC::GSStop() { return 1; }

// ---- FMMarks
static const FlowModuleListEntryT _FMMarksDependencies[] = {{&FMEventQueue}, {&FMGameManager}, {&FMGlibRender}, {&FMEffectResource}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleMarksC, FMMarks, "Marks", _FMMarksDependencies, nullptr)
u32 FlowModuleMarksC::GSStart() { return 1; }
u32 FlowModuleMarksC::GSStop() { return 1; }

// ---- FMMotionBlur
static const FlowModuleListEntryT _FMMotionBlurDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleMotionBlurC, FMMotionBlur, "Motion Blur", _FMMotionBlurDependencies, nullptr)
u32 FlowModuleMotionBlurC::GSStart() { return 1; }
u32 FlowModuleMotionBlurC::GSStop() { return 1; }

// ---- FMParticleSys
static const FlowModuleListEntryT _FMParticleSysDependencies[] = {{&FMRenderCar}, {&FMGameManager}, {&FMGlibRender}, {&FMEffectResource}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleParticleSysC, FMParticleSys, "ParticleSys", _FMParticleSysDependencies, nullptr)
u32 FlowModuleParticleSysC::GSStart() { return 1; }
u32 FlowModuleParticleSysC::GSStop() { return 1; }

// ---- FMPitBnr
static const FlowModuleListEntryT _FMPitBnrDependencies[] = {{&FMLogicalCar}, {&FMRenderTrack}, {&FMCustomPitBnr}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModulePitBnrC, FMPitBnr, "PitBanner (Render)", _FMPitBnrDependencies, nullptr)
u32 FlowModulePitBnrC::GSStart() { return 1; }
u32 FlowModulePitBnrC::GSStop() { return 1; }

// ---- FMPitCrew
static const FlowModuleListEntryT _FMPitCrewDependencies[] = {{&FMMotionObj}, {&FMLogicalTrack}, {&FMLine}, {&FMRenderCar}, {&FMSharedMemAnimSound}, {&FMAnim}, {&FMPitOfficial}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModulePitCrewC, FMPitCrew, "PitCrewDM(Render)", _FMPitCrewDependencies, nullptr)
u32 FlowModulePitCrewC::GSStart() { return 1; }
u32 FlowModulePitCrewC::GSStop() { return 1; }

// ---- FMPitOfficial
static const FlowModuleListEntryT _FMPitOfficialDependencies[] = {{&FMMotionObj}, {&FMSharedMemAnimSound}, {&FMAnim}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModulePitOfficialC, FMPitOfficial, "PitOfficial", _FMPitOfficialDependencies, nullptr)
u32 FlowModulePitOfficialC::GSStart() { return 1; }
u32 FlowModulePitOfficialC::GSStop() { return 1; }

// ---- FMRenderCar
static const FlowModuleListEntryT _FMRenderCarDependencies[] = {{&FMRenderTrack}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRenderCarC, FMRenderCar, "Car(Render)", _FMRenderCarDependencies, nullptr)
u32 FlowModuleRenderCarC::GSStart() { return 1; }
u32 FlowModuleRenderCarC::GSStop() { return 1; }

// ---- FMRenderLogicalCar
static const FlowModuleListEntryT _FMRenderLogicalCarDependencies[] = {{&FMLogicalCar}, {&FMRenderCar}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRenderLogicalCarC, FMRenderLogicalCar, "Render Logical Car", _FMRenderLogicalCarDependencies, nullptr)
u32 FlowModuleRenderLogicalCarC::GSStart() { return 1; }
u32 FlowModuleRenderLogicalCarC::GSStop() { return 1; }

// ---- FMRenderSky
static const FlowModuleListEntryT _FMRenderSkyDependencies[] = {{&FMEffectResource}, {&FMEnvMgr}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRenderSkyC, FMRenderSky, "Sky(Render)", _FMRenderSkyDependencies, nullptr)
u32 FlowModuleRenderSkyC::GSStart() { return 1; }
u32 FlowModuleRenderSkyC::GSStop() { return 1; }

// ---- FMRenderTrack
static const FlowModuleListEntryT _FMRenderTrackDependencies[] = {{&FMEffectResource}, {&FMMemBudget}, {&FMEnvMgr}, {&FMLogicalTrack}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRenderTrackC, FMRenderTrack, "Track(Render)", _FMRenderTrackDependencies, nullptr)
u32 FlowModuleRenderTrackC::GSStart() { return 1; }
u32 FlowModuleRenderTrackC::GSStop() { return 1; }

// ---- FMSimpleObject
static const FlowModuleListEntryT _FMSimpleObjectDependencies[] = {{&FMGameManager}, {&FMGlib}, {&FMGlibRender}, {&FMLine}, {&FMAISpeeds}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSimpleObjectC, FMSimpleObject, "Simple Object", _FMSimpleObjectDependencies, nullptr)
u32 FlowModuleSimpleObjectC::GSStart() { return 1; }
u32 FlowModuleSimpleObjectC::GSStop() { return 1; }

// ---- FMTrackMap
static const FlowModuleListEntryT _FMTrackMapDependencies[] = {{&FMGameManager}, {&FMLogicalTrack}, {&FMLogicalCar}, {&FMLine}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleTrackMapC, FMTrackMap, "TrackMap", _FMTrackMapDependencies, nullptr)
u32 FlowModuleTrackMapC::GSStart() { return 1; }
u32 FlowModuleTrackMapC::GSStop() { return 1; }

// ---- FMVictoryLane
static const FlowModuleListEntryT _FMVictoryLaneDependencies[] = {{&FMResource}, {&FMLogicalTrack}, {&FMAnimVictoryLane}, {&FMLogicalCar}, {&FMTime}, {&FMRand}, {&FMGameManager}, {&FMSoundData}, {&FMEnvMgr}, {&FMSimpleObject}, {&FMGlib}, {&FMGlibRender}, {&FMParticleSys}, {&FMMotionObj}, {&FMCamera}, {&FMRenderSky}, {&FMRenderCar}, {&FMSoundEffects}, {&FMMotionBlur}, {&FMSoundSwapPreRace}, {nullptr}};
static const FlowModuleListEntryT _FMVictoryLaneAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleVictoryLaneC, FMVictoryLane, "VictoryLane", _FMVictoryLaneDependencies, _FMVictoryLaneAntiDependencies)
u32 FlowModuleVictoryLaneC::GSStart() { return 1; }
u32 FlowModuleVictoryLaneC::GSStop() { return 1; }
