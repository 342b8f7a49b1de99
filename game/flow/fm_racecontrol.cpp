// Flow modules: race control.
#include "game/flow/fmmodules.h"

// ---- FMEventQueue
static const FlowModuleListEntryT _FMEventQueueDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleEventQueueC, FMEventQueue, "EventQueue", _FMEventQueueDependencies, nullptr)
u32 FlowModuleEventQueueC::GSStart() { return 1; }
u32 FlowModuleEventQueueC::GSStop() { return 1; }

// ---- FMLogicalPit
static const FlowModuleListEntryT _FMLogicalPitDependencies[] = {{&FMLogicalTrack}, {&FMLine}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleLogicalPitC, FMLogicalPit, "PitCrew (Logical)", _FMLogicalPitDependencies, nullptr)
u32 FlowModuleLogicalPitC::GSStart() { return 1; }
u32 FlowModuleLogicalPitC::GSStop() { return 1; }

// ---- FMPitManager
static const FlowModuleListEntryT _FMPitManagerDependencies[] = {{&FMGameManager}, {&FMGlib}, {&FMGlibRender}, {&FMLogicalCar}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModulePitManagerC, FMPitManager, "Pit Manager", _FMPitManagerDependencies, nullptr)
u32 FlowModulePitManagerC::GSStart() { return 1; }
u32 FlowModulePitManagerC::GSStop() { return 1; }

// ---- FMPreRace
static const FlowModuleListEntryT _FMPreRaceDependencies[] = {{&FMGameManager}, {&FMRaceMonitor}, {&FMParticleSys}, {&FMSoundEffects}, {&FMPitCrew}, {&FMAnimCam}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModulePreRaceC, FMPreRace, "Pre Race", _FMPreRaceDependencies, nullptr)
u32 FlowModulePreRaceC::GSStart() { return 1; }
u32 FlowModulePreRaceC::GSStop() { return 1; }

// ---- FMQuickCaution
static const FlowModuleListEntryT _FMQuickCautionDependencies[] = {{&FMLogicalTrack}, {nullptr}};
static const FlowModuleListEntryT _FMQuickCautionAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleQuickCautionC, FMQuickCaution, "Quick Caution", _FMQuickCautionDependencies, _FMQuickCautionAntiDependencies)
u32 FlowModuleQuickCautionC::GSStart() { return 1; }
u32 FlowModuleQuickCautionC::GSStop() { return 1; }

// ---- FMRaceIntro
static const FlowModuleListEntryT _FMRaceIntroDependencies[] = {{&FMGameManager}, {&FMRaceMonitor}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRaceIntroC, FMRaceIntro, "Race_Intro", _FMRaceIntroDependencies, nullptr)
u32 FlowModuleRaceIntroC::GSStart() { return 1; }
u32 FlowModuleRaceIntroC::GSStop() { return 1; }

// ---- FMRaceManagerSys
static const FlowModuleListEntryT _FMRaceManagerSysDependencies[] = {{&FMGameManager}, {&FMAI}, {&FMGlib}, {&FMGlibRender}, {&FMRenderTrack}, {&FMRaceManagerDebris}, {&FMLogicalCar}, {&FMRaceMonitor}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRaceManagerSysC, FMRaceManagerSys, "Race_Manager-Sys", _FMRaceManagerSysDependencies, nullptr)
u32 FlowModuleRaceManagerSysC::GSStart() { return 1; }
u32 FlowModuleRaceManagerSysC::GSStop() { return 1; }

// ---- FMRaceMonitor
static const FlowModuleListEntryT _FMRaceMonitorDependencies[] = {{&FMGameManager}, {&FMStatMgr}, {&FMStylePointMonitor}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRaceMonitorC, FMRaceMonitor, "Race Monitor", _FMRaceMonitorDependencies, nullptr)
u32 FlowModuleRaceMonitorC::GSStart() { return 1; }
u32 FlowModuleRaceMonitorC::GSStop() { return 1; }

// ---- FMRacePreGreen
static const FlowModuleListEntryT _FMRacePreGreenDependencies[] = {{&FMGameManager}, {&FMQuickCaution}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRacePreGreenC, FMRacePreGreen, "Race_PreGreen", _FMRacePreGreenDependencies, nullptr)
u32 FlowModuleRacePreGreenC::GSStart() { return 1; }
u32 FlowModuleRacePreGreenC::GSStop() { return 1; }

// ---- FMRaceSimulator
static const FlowModuleListEntryT _FMRaceSimulatorDependencies[] = {{&FMGameManager}, {&FMSeasonStatMgr}, {&FMRaceMonitor}, {&FMEventQueue}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRaceSimulatorC, FMRaceSimulator, "Race Simulator", _FMRaceSimulatorDependencies, nullptr)
u32 FlowModuleRaceSimulatorC::GSStart() { return 1; }
u32 FlowModuleRaceSimulatorC::GSStop() { return 1; }

// ---- FMRespectInd
static const FlowModuleListEntryT _FMRespectIndDependencies[] = {{&FMRaceMonitor}, {&FMLogicalCar}, {&FMSmallNum}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRespectIndC, FMRespectInd, "RespectInd", _FMRespectIndDependencies, nullptr)
u32 FlowModuleRespectIndC::GSStart() { return 1; }
u32 FlowModuleRespectIndC::GSStop() { return 1; }

// ---- FMShareDraft
static const FlowModuleListEntryT _FMShareDraftDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleShareDraftC, FMShareDraft, "ShareDraft", _FMShareDraftDependencies, nullptr)
u32 FlowModuleShareDraftC::GSStart() { return 1; }
u32 FlowModuleShareDraftC::GSStop() { return 1; }

// ---- FMStatMgr
static const FlowModuleListEntryT _FMStatMgrDependencies[] = {{&FMDB}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleStatMgrC, FMStatMgr, "Stat Manager", _FMStatMgrDependencies, nullptr)
u32 FlowModuleStatMgrC::GSStart() { return 1; }
u32 FlowModuleStatMgrC::GSStop() { return 1; }

// ---- FMStylePointsIG
static const FlowModuleListEntryT _FMStylePointsIGDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleStylePointsIGC, FMStylePointsIG, "StylePointsIG", _FMStylePointsIGDependencies, nullptr)
u32 FlowModuleStylePointsIGC::GSStart() { return 1; }
u32 FlowModuleStylePointsIGC::GSStop() { return 1; }
