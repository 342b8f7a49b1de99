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
// Set to 1 when RTIntervalMgrC::Create ran, which is the case unless the simulation group was
// started.
static u8 _FMRaceMonitorIntervals;
static u8 _FMRacePreGreenStarted;

// Pit actions run for one local player outside demos, the prologue and
// qualifying.
static bool _FMLogicalPitApplies(s32 raceType) {
  // The race type is a parameter because GSStart asks about the queued race. One local player in
  // race type 3, outside demos and mode 7, gives true; the same player in race type 1 gives false.
  // FMPitCrew tests only the player count and demos, so the crew can be loaded while this is
  // false.
  return GameGetNumPlayersLocal() == 1 && !RSRaceTypeIsDemo() && GameGetGameMode() != 7 && raceType != 1;
}

// ---- FMEventQueue
static const FlowModuleListEntryT _FMEventQueueDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleEventQueueC, FMEventQueue, "EventQueue", _FMEventQueueDependencies, nullptr)
u32 FlowModuleEventQueueC::GSStart() {
  EQInitEventQueueSystem();
  return 1;
}
u32 FlowModuleEventQueueC::GSStop() {
  EQKillEventQueueSystem();
  return 1;
}

// ---- FMLogicalPit
static const FlowModuleListEntryT _FMLogicalPitDependencies[] = {{&FMLogicalTrack}, {&FMLine}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleLogicalPitC, FMLogicalPit, "PitCrew (Logical)", _FMLogicalPitDependencies, nullptr)
u32 FlowModuleLogicalPitC::GSStart() {
  _FMLogicalPitEnabled = _FMLogicalPitApplies(RSGetQueuedRaceType());
  // When the condition fails, neither the pit actions nor the init animation sequence are touched,
  // and GSStop then does nothing but clear the flag.
  if (_FMLogicalPitEnabled) {
    PitActionEnable(1);
    AnmsLoadInitSeq();
  }
  return 1;
}
u32 FlowModuleLogicalPitC::GSStop() {
  if (_FMLogicalPitEnabled) {
    // The running action is stopped before pit actions are disabled, and then the pit state of
    // player 0 is reset. That is the one local player the start condition allowed.
    PitActionStopCurrent(1);
    PitActionEnable(0);
    PitManagerResetPlayer(0);
  }
  _FMLogicalPitEnabled = 0;
  return 1;
}

// ---- FMPitManager
static const FlowModuleListEntryT _FMPitManagerDependencies[] = {{&FMGameManager}, {&FMGlib}, {&FMGlibRender}, {&FMLogicalCar}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModulePitManagerC, FMPitManager, "Pit Manager", _FMPitManagerDependencies, nullptr)
u32 FlowModulePitManagerC::GSStart() {
  PitManagerInit();
  return 1;
}
u32 FlowModulePitManagerC::GSStop() {
  PitManagerExit();
  return 1;
}

// ---- FMPreRace
static const FlowModuleListEntryT _FMPreRaceDependencies[] = {{&FMGameManager}, {&FMRaceMonitor}, {&FMParticleSys}, {&FMSoundEffects}, {&FMPitCrew}, {&FMAnimCam}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModulePreRaceC, FMPreRace, "Pre Race", _FMPreRaceDependencies, nullptr)
u32 FlowModulePreRaceC::GSStart() {
  // No forced environment step: it draws the race's stream.
  RacePreRaceInit();
  return 1;
}
u32 FlowModulePreRaceC::GSStop() {
  RacePreRaceShutdown();
  return 1;
}

// ---- FMQuickCaution
static const FlowModuleListEntryT _FMQuickCautionDependencies[] = {{&FMLogicalTrack}, {nullptr}};
static const FlowModuleListEntryT _FMQuickCautionAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleQuickCautionC, FMQuickCaution, "Quick Caution", _FMQuickCautionDependencies, _FMQuickCautionAntiDependencies)
u32 FlowModuleQuickCautionC::GSStart() {
  QCInit();
  return 1;
}
u32 FlowModuleQuickCautionC::GSStop() {
  QCShutdown();
  return 1;
}

// ---- FMRaceIntro
static const FlowModuleListEntryT _FMRaceIntroDependencies[] = {{&FMGameManager}, {&FMRaceMonitor}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRaceIntroC, FMRaceIntro, "Race_Intro", _FMRaceIntroDependencies, nullptr)
u32 FlowModuleRaceIntroC::GSStart() {
  // Runs an environment step before the intro is set up. FMPreRace deliberately has no such call,
  // since the step draws from the race's stream; do not copy it there.
  EnvProcess(1, 0);
  RaceIntroInit();
  return 1;
}
u32 FlowModuleRaceIntroC::GSStop() {
  RaceIntroShutdown();
  return 1;
}

// ---- FMRaceManagerSys
static const FlowModuleListEntryT _FMRaceManagerSysDependencies[] = {{&FMGameManager}, {&FMAI}, {&FMGlib}, {&FMGlibRender}, {&FMRenderTrack}, {&FMRaceManagerDebris}, {&FMLogicalCar}, {&FMRaceMonitor}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRaceManagerSysC, FMRaceManagerSys, "Race_Manager-Sys", _FMRaceManagerSysDependencies, nullptr)
u32 FlowModuleRaceManagerSysC::GSStart() {
  NSpeechRaceInit();
  RaceManagerLogicInit();
  return 1;
}
u32 FlowModuleRaceManagerSysC::GSStop() {
  // Events are processed first, while speech and the race statistics are still up, since handling
  // an event may touch either. After that speech is stopped, the pre-green countdown is reset and
  // the statistics are closed.
  EQProcessEvents();
  NSpeechStopPlaying();
  RacePreGreenResetCountdown();
  RMORaceStatsExit();
  return 1;
}

// ---- FMRaceMonitor
static const FlowModuleListEntryT _FMRaceMonitorDependencies[] = {{&FMGameManager}, {&FMStatMgr}, {&FMStylePointMonitor}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRaceMonitorC, FMRaceMonitor, "Race Monitor", _FMRaceMonitorDependencies, nullptr)
u32 FlowModuleRaceMonitorC::GSStart() {
  RMOInit();
  // The interval manager is left out when the simulation group is started. The result is kept for
  // GSStop: asking about the group again there could give another answer, and then a manager would
  // be left behind or one destroyed that was never created.
  _FMRaceMonitorIntervals = flowManager.IsGroupStarted(FG_SIMULATION) ? 0 : 1;
  if (_FMRaceMonitorIntervals) RTIntervalMgrC::Create();
  return 1;
}
u32 FlowModuleRaceMonitorC::GSStop() {
  // The interval manager goes before the monitor, the reverse of GSStart.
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
  // Types 0 and 2 call RacePreGreenExit straight away and skip the init; other types, such as 1,
  // call RacePreGreenInit here and leave the exit to GSStop. Either way the exit runs once per
  // pair of start and stop.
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
// Marker module without a start or stop of its own; its dependency list ties the game manager,
// season statistics, race monitor and event queue together under one name.
GS_DEFINE_MARKER_FLOW_MODULE(FlowModuleRaceSimulatorC, FMRaceSimulator, "Race Simulator", _FMRaceSimulatorDependencies, nullptr)

// ---- FMRespectInd
static const FlowModuleListEntryT _FMRespectIndDependencies[] = {{&FMRaceMonitor}, {&FMLogicalCar}, {&FMSmallNum}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRespectIndC, FMRespectInd, "RespectInd", _FMRespectIndDependencies, nullptr)
u32 FlowModuleRespectIndC::GSStart() {
  RespectPortraitInit();
  RespectIndInit();
  return 1;
}
u32 FlowModuleRespectIndC::GSStop() {
  // The indicator was started after the portraits, so it is stopped before them.
  RespectIndShutdown();
  RespectPortraitShutdown();
  return 1;
}

// ---- FMShareDraft
static const FlowModuleListEntryT _FMShareDraftDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleShareDraftC, FMShareDraft, "ShareDraft", _FMShareDraftDependencies, nullptr)
u32 FlowModuleShareDraftC::GSStart() {
  ShareDraftInit();
  return 1;
}
u32 FlowModuleShareDraftC::GSStop() {
  ShareDraftShutdown();
  return 1;
}

// ---- FMStatMgr
static const FlowModuleListEntryT _FMStatMgrDependencies[] = {{&FMDB}, {nullptr}};
// Lists FMDB as its dependency and is itself listed by FMRaceMonitor, so the chain runs from the
// database through the statistics to the monitor.
GS_DEFINE_FLOW_MODULE(FlowModuleStatMgrC, FMStatMgr, "Stat Manager", _FMStatMgrDependencies, nullptr)
u32 FlowModuleStatMgrC::GSStart() {
  StatMgrInit();
  return 1;
}
u32 FlowModuleStatMgrC::GSStop() {
  StatMgrShutdown();
  return 1;
}

// ---- FMStylePointsIG
static const FlowModuleListEntryT _FMStylePointsIGDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleStylePointsIGC, FMStylePointsIG, "StylePointsIG", _FMStylePointsIGDependencies, nullptr)
u32 FlowModuleStylePointsIGC::GSStart() {
  // Create and Destroy form a pair across start and stop, so other code can count on this manager
  // only between the two.
  StylePointsIGMgrC::Create();
  return 1;
}
u32 FlowModuleStylePointsIGC::GSStop() {
  StylePointsIGMgrC::Destroy();
  return 1;
}
