// Flow modules: race control.
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/race/eventqueue.h"
#include "game/race/pitmanager.h"
#include "game/race/quickcaution.h"
#include "game/race/racelogic.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/respect.h"
#include "game/render/anim.h"
#include "game/render/effects.h"
#include "game/render/pitcrew.h"
#include "game/flow/fmmodules.h"

// What the conditional starts did, so that each stop undoes exactly that even
// when the race type, player count or group states changed in between.
static u8 _FMLogicalPitEnabled;
static u8 _FMRaceMonitorIntervals;
static u8 _FMRacePreGreenStarted;

// Pit actions run for one local player outside demos, the prologue and
// qualifying.
static bool _FMLogicalPitApplies(s32 raceType) {
  return GameGetNumPlayersLocal() == 1 && !RSRaceTypeIsDemo() && GameGetGameMode() != 7 && raceType != 1;
}

// ---- FMEventQueue
static const FlowModuleListEntryT _FMEventQueueDependencies[] = {{nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleEventQueueC, FMEventQueue, "EventQueue", _FMEventQueueDependencies, nullptr,
                           (EQInitEventQueueSystem()),
                           (EQKillEventQueueSystem()))

// ---- FMLogicalPit
static const FlowModuleListEntryT _FMLogicalPitDependencies[] = {{&FMLogicalTrack}, {&FMLine}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleLogicalPitC, FMLogicalPit, "PitCrew (Logical)", _FMLogicalPitDependencies, nullptr)
u32 FlowModuleLogicalPitC::GSStart() {
  _FMLogicalPitEnabled = _FMLogicalPitApplies(RSGetQueuedRaceType());
  if (_FMLogicalPitEnabled) {
    PitActionEnable(1);
    AnmsLoadInitSeq();
  }
  return 1;
}
u32 FlowModuleLogicalPitC::GSStop() {
  if (_FMLogicalPitEnabled) {
    PitActionStopCurrent(1);
    PitActionEnable(0);
    PitManagerResetPlayer(0);
  }
  _FMLogicalPitEnabled = 0;
  return 1;
}

// ---- FMPitManager
static const FlowModuleListEntryT _FMPitManagerDependencies[] = {{&FMGameManager}, {&FMGlib}, {&FMGlibRender}, {&FMLogicalCar}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModulePitManagerC, FMPitManager, "Pit Manager", _FMPitManagerDependencies, nullptr,
                           (PitManagerInit()),
                           (PitManagerExit()))

// ---- FMPreRace
static const FlowModuleListEntryT _FMPreRaceDependencies[] = {{&FMGameManager}, {&FMRaceMonitor}, {&FMParticleSys}, {&FMSoundEffects}, {&FMPitCrew}, {&FMAnimCam}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModulePreRaceC, FMPreRace, "Pre Race", _FMPreRaceDependencies, nullptr,
                           (EnvProcess(1, 0), RacePreRaceInit()),
                           (RacePreRaceShutdown()))

// ---- FMQuickCaution
static const FlowModuleListEntryT _FMQuickCautionDependencies[] = {{&FMLogicalTrack}, {nullptr}};
static const FlowModuleListEntryT _FMQuickCautionAntiDependencies[] = {{nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleQuickCautionC, FMQuickCaution, "Quick Caution", _FMQuickCautionDependencies, _FMQuickCautionAntiDependencies,
                           (QCInit()),
                           (QCShutdown()))

// ---- FMRaceIntro
static const FlowModuleListEntryT _FMRaceIntroDependencies[] = {{&FMGameManager}, {&FMRaceMonitor}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleRaceIntroC, FMRaceIntro, "Race_Intro", _FMRaceIntroDependencies, nullptr,
                           (EnvProcess(1, 0), RaceIntroInit()),
                           (RaceIntroShutdown()))

// ---- FMRaceManagerSys
static const FlowModuleListEntryT _FMRaceManagerSysDependencies[] = {{&FMGameManager}, {&FMAI}, {&FMGlib}, {&FMGlibRender}, {&FMRenderTrack}, {&FMRaceManagerDebris}, {&FMLogicalCar}, {&FMRaceMonitor}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleRaceManagerSysC, FMRaceManagerSys, "Race_Manager-Sys", _FMRaceManagerSysDependencies, nullptr,
                           (NSpeechRaceInit(), RaceManagerLogicInit()),
                           (EQProcessEvents(), NSpeechStopPlaying(), RacePreGreenResetCountdown(), RMORaceStatsExit()))

// ---- FMRaceMonitor
static const FlowModuleListEntryT _FMRaceMonitorDependencies[] = {{&FMGameManager}, {&FMStatMgr}, {&FMStylePointMonitor}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRaceMonitorC, FMRaceMonitor, "Race Monitor", _FMRaceMonitorDependencies, nullptr)
u32 FlowModuleRaceMonitorC::GSStart() {
  RMOInit();
  _FMRaceMonitorIntervals = flowManager.IsGroupStarted(FG_SIMULATION) ? 0 : 1;
  if (_FMRaceMonitorIntervals) RTIntervalMgrC::Create();
  return 1;
}
u32 FlowModuleRaceMonitorC::GSStop() {
  if (_FMRaceMonitorIntervals) RTIntervalMgrC::Destroy();
  _FMRaceMonitorIntervals = 0;
  RMOShutdown();
  return 1;
}

// ---- FMRacePreGreen
static const FlowModuleListEntryT _FMRacePreGreenDependencies[] = {{&FMGameManager}, {&FMQuickCaution}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRacePreGreenC, FMRacePreGreen, "Race_PreGreen", _FMRacePreGreenDependencies, nullptr)
u32 FlowModuleRacePreGreenC::GSStart() {
  const s32 type = RSGetRaceType();
  // Practice and happy hour run without a countdown.
  _FMRacePreGreenStarted = (type == 0 || type == 2) ? 0 : 1;
  if (_FMRacePreGreenStarted) {
    RacePreGreenInit();
  } else {
    RacePreGreenExit();
  }
  return 1;
}
u32 FlowModuleRacePreGreenC::GSStop() {
  if (_FMRacePreGreenStarted) RacePreGreenExit();
  _FMRacePreGreenStarted = 0;
  return 1;
}

// ---- FMRaceSimulator
static const FlowModuleListEntryT _FMRaceSimulatorDependencies[] = {{&FMGameManager}, {&FMSeasonStatMgr}, {&FMRaceMonitor}, {&FMEventQueue}, {nullptr}};
GS_DEFINE_MARKER_FLOW_MODULE(FlowModuleRaceSimulatorC, FMRaceSimulator, "Race Simulator", _FMRaceSimulatorDependencies, nullptr)

// ---- FMRespectInd
static const FlowModuleListEntryT _FMRespectIndDependencies[] = {{&FMRaceMonitor}, {&FMLogicalCar}, {&FMSmallNum}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleRespectIndC, FMRespectInd, "RespectInd", _FMRespectIndDependencies, nullptr,
                           (RespectPortraitInit(), RespectIndInit()),
                           (RespectIndShutdown(), RespectPortraitShutdown()))

// ---- FMShareDraft
static const FlowModuleListEntryT _FMShareDraftDependencies[] = {{nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleShareDraftC, FMShareDraft, "ShareDraft", _FMShareDraftDependencies, nullptr,
                           (ShareDraftInit()),
                           (ShareDraftShutdown()))

// ---- FMStatMgr
static const FlowModuleListEntryT _FMStatMgrDependencies[] = {{&FMDB}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleStatMgrC, FMStatMgr, "Stat Manager", _FMStatMgrDependencies, nullptr,
                           (StatMgrInit()),
                           (StatMgrShutdown()))

// ---- FMStylePointsIG
static const FlowModuleListEntryT _FMStylePointsIGDependencies[] = {{nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleStylePointsIGC, FMStylePointsIG, "StylePointsIG", _FMStylePointsIGDependencies, nullptr,
                           (StylePointsIGMgrC::Create()),
                           (StylePointsIGMgrC::Destroy()))
