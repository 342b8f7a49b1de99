// Flow modules: cameras, replays and input.
#include "game/flow/fmmodules.h"

// ---- FMDemoCamera
static const FlowModuleListEntryT _FMDemoCameraDependencies[] = {{&FMCamera}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleDemoCameraC, FMDemoCamera, "Demo Camera", _FMDemoCameraDependencies, nullptr)
u32 FlowModuleDemoCameraC::GSStart() { return 1; }
u32 FlowModuleDemoCameraC::GSStop() { return 1; }

// ---- FMDemoCameraEnable
static const FlowModuleListEntryT _FMDemoCameraEnableDependencies[] = {{&FMCamera}, {&FMDemoCamera}, {&FMDemoCameraVpt}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleDemoCameraEnableC, FMDemoCameraEnable, "Demo Camera Enable", _FMDemoCameraEnableDependencies, nullptr)
u32 FlowModuleDemoCameraEnableC::GSStart() { return 1; }
u32 FlowModuleDemoCameraEnableC::GSStop() { return 1; }

// ---- FMDemoCameraVpt
static const FlowModuleListEntryT _FMDemoCameraVptDependencies[] = {{&FMCamera}, {&FMLogicalTrack}, {&FMLine}, {&FMDemoCamera}, {nullptr}};
static const FlowModuleListEntryT _FMDemoCameraVptAntiDependencies[] = {{&FMRaceVpt}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleDemoCameraVptC, FMDemoCameraVpt, "Demo Camera Vpt", _FMDemoCameraVptDependencies, _FMDemoCameraVptAntiDependencies)
u32 FlowModuleDemoCameraVptC::GSStart() { return 1; }
u32 FlowModuleDemoCameraVptC::GSStop() { return 1; }

// ---- FMForceFeedback
static const FlowModuleListEntryT _FMForceFeedbackDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleForceFeedbackC, FMForceFeedback, "ForceFeedback", _FMForceFeedbackDependencies, nullptr)
u32 FlowModuleForceFeedbackC::GSStart() { return 1; }
u32 FlowModuleForceFeedbackC::GSStop() { return 1; }

// ---- FMHighlight
static const FlowModuleListEntryT _FMHighlightDependencies[] = {{nullptr}};
static const FlowModuleListEntryT _FMHighlightAntiDependencies[] = {{&FMMarketing}, {&FMWreckReplay}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleHighlightC, FMHighlight, "Highlight", _FMHighlightDependencies, _FMHighlightAntiDependencies)
u32 FlowModuleHighlightC::GSStart() { return 1; }
u32 FlowModuleHighlightC::GSStop() { return 1; }

// ---- FMMarketing
static const FlowModuleListEntryT _FMMarketingDependencies[] = {{nullptr}};
static const FlowModuleListEntryT _FMMarketingAntiDependencies[] = {{&FMHighlight}, {&FMWreckReplay}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleMarketingC, FMMarketing, "Marketing", _FMMarketingDependencies, _FMMarketingAntiDependencies)
u32 FlowModuleMarketingC::GSStart() { return 1; }
u32 FlowModuleMarketingC::GSStop() { return 1; }

// ---- FMPeripheral
static const FlowModuleListEntryT _FMPeripheralDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModulePeripheralC, FMPeripheral, "Peripheral", _FMPeripheralDependencies, nullptr)
u32 FlowModulePeripheralC::GSStart() { return 1; }
u32 FlowModulePeripheralC::GSStop() { return 1; }

// ---- FMRaceManagerHighlight
static const FlowModuleListEntryT _FMRaceManagerHighlightDependencies[] = {{&FMRaceManagerSys}, {&FMRenderTrack}, {&FMRenderSky}, {&FMRaceManagerDebris}, {&FMLogicalCar}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRaceManagerHighlightC, FMRaceManagerHighlight, "Race_Manager-Highlight", _FMRaceManagerHighlightDependencies, nullptr)
u32 FlowModuleRaceManagerHighlightC::GSStart() { return 1; }
u32 FlowModuleRaceManagerHighlightC::GSStop() { return 1; }

// ---- FMRaceVpt
static const FlowModuleListEntryT _FMRaceVptDependencies[] = {{&FMLogicalTrack}, {&FMLine}, {&FMLogicalCar}, {&FMDemoCamera}, {nullptr}};
static const FlowModuleListEntryT _FMRaceVptAntiDependencies[] = {{&FMDemoCameraVpt}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRaceVptC, FMRaceVpt, "RaceVpt", _FMRaceVptDependencies, _FMRaceVptAntiDependencies)
u32 FlowModuleRaceVptC::GSStart() { return 1; }
u32 FlowModuleRaceVptC::GSStop() { return 1; }

// ---- FMWreckReplay
static const FlowModuleListEntryT _FMWreckReplayDependencies[] = {{nullptr}};
static const FlowModuleListEntryT _FMWreckReplayAntiDependencies[] = {{&FMMarketing}, {&FMHighlight}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleWreckReplayC, FMWreckReplay, "Wreck Replay", _FMWreckReplayDependencies, _FMWreckReplayAntiDependencies)
u32 FlowModuleWreckReplayC::GSStart() { return 1; }
u32 FlowModuleWreckReplayC::GSStop() { return 1; }
