// Flow modules: cameras, replays and input.
#include "Source/Common/Texture/texture.h"
#include "game/flow/gamemanager.h"
#include "game/world/car.h"
#include "game/race/input.h"
#include "game/race/racecamera.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/replay.h"
#include "ui/host/vui.h"
#include "game/flow/fmmodules.h"

// Kept from the start of FMDemoCameraVpt to its stop, which needs the same pointer to remove and
// close the viewport. Null while that module is stopped.
static VptViewportHdr_t* _FMDemoCameraVptViewport;
static u8 _FMForceFeedbackStarted;

// ---- peripheral start parameters
static PerLLInitParm_t _MainInit_PerLLInitParms;
static u32 _MainInit_uSequence;
// Ignores its argument and returns the counter as it was before the step: 0 on the first call,
// then 1, 2 and so on. The counter isn't reset by FMPeripheral, so numbers carry on rising after a
// restart.
static u32 _MainInit_SequenceGen(u32) { return _MainInit_uSequence++; }

// ---- which replay buffers FMRaceManagerHighlight allocated
enum class _HighlightAllocE : u8 { kNone, kSingleReel, kRaceReplay };
static _HighlightAllocE _FMHighlightAlloc;

// ---- race viewports: one per local player, or one demo camera
static VptViewportHdr_t* _RaceVpt_aViewports[4];
// Runs parallel to _RaceVpt_aViewports, indexed by player. The type also serves as the camera
// number, so the stop needs it to shut down the right camera.
static s32 _RaceVpt_aTypes[4];
static s32 _RaceVpt_iNumViewports;
// Not static, unlike its neighbours, so other files can reach it. It is null unless the rear view
// is open.
VptViewportHdr_t* pRearViewport = nullptr;
static u8 _RaceVpt_bRearView;
static u8 _RaceVpt_bUsedDemoCams;

// Opens either one demo-camera viewport or one viewport per local player, and records the choice
// for _RaceVptStop. The demo path serves demo races and also the post-race stage of a race that
// ended on caution.
static void _RaceVptStart() {
  const u8 demo = RSRaceTypeIsDemo();
  if (demo || (flowManager.GetActiveStage(FG_RACE) == FS_RACE_POSTRACE && RSEndedOnCaution() == 1)) {
    _RaceVpt_bUsedDemoCams = 1;
    VptViewportHdr_t* v = VptManagerInitViewport(0);
    _RaceVpt_aViewports[0] = v;
    VptManagerAddViewport(v, 0);
    CamGameStart(v, 0);
    CamMain_t* cam = CamGameGetCamera(0);
    // Targets the car in position 0. Target and camera are both forced before the one
    // CamGameProcess call, so that pass already works with them.
    CamDemoDirectorForceTargets(cam, RMOGetCarByPosition(0), nullptr);
    CamDemoDirectorForceCamera(cam, demo ? -99999 : 99);
    CamGameProcess();
    VptManagerSetAllowRearView(0);
    // Leaves the viewport count untouched, as the stop takes the demo branch and closes only entry
    // 0.
    return;
  }
  _RaceVpt_bUsedDemoCams = 0;
  s32 n = GameGetNumPlayersLocal();
  // Keeps the count within the four-entry arrays: 6 becomes 4 and -1 becomes 0. With 0 neither a
  // player viewport nor the rear view is opened.
  n = n < 0 ? 0 : (n > 4 ? 4 : n);
  _RaceVpt_iNumViewports = n;
  for (s32 p = 0; p < n; ++p) {
    // From here p is the player and type is the viewport and camera number, and the two can
    // differ. The database defaults and the car go by player, while the camera calls go by type.
    const s32 type = VptManagerGetDefaultVptForPlayerId(p);
    VptViewportHdr_t* v = VptManagerInitViewport(type);
    _RaceVpt_aViewports[p] = v;
    _RaceVpt_aTypes[p] = type;
    VptManagerAddViewport(v, type);
    CamGameStart(v, type);
    CamGameLoadDBDefaults(p);
    CamMainFollow(CamGameGetCamera(type), 1, CarGetPlayerCar(p), 0);
    // Comes after CamMainFollow, so the camera already has the player's car as its subject when it
    // is warped.
    CamMainWarpToDest(CamGameGetCamera(type));
  }
  // The mirror is for a single local player; split screen goes without it.
  _RaceVpt_bRearView = (n == 1 && !demo) ? 1 : 0;
  if (_RaceVpt_bRearView) {
    pRearViewport = VptManagerInitViewport(1);
    VptManagerSetAllowRearView(1);
  }
}

// Closes what the start opened, from the stored viewports and types rather
// than the player count and race type read again now.
static void _RaceVptStop() {
  if (_RaceVpt_bUsedDemoCams) {
    CamGameShutdown(0);
    VptManagerRemoveViewport(_RaceVpt_aViewports[0]);
    VptClose(_RaceVpt_aViewports[0]);
  } else {
    for (s32 p = 0; p < _RaceVpt_iNumViewports; ++p) {
      CamGameShutdown(_RaceVpt_aTypes[p]);
      VptManagerRemoveViewport(_RaceVpt_aViewports[p]);
      VptClose(_RaceVpt_aViewports[p]);
    }
    // The rear viewport was never passed to VptManagerAddViewport, so it is closed without a
    // remove call. The gauges are switched off before it goes.
    if (_RaceVpt_bRearView) {
      GaugesMgr_SetEnable(0);
      VptClose(pRearViewport);
      VptManagerSetAllowRearView(0);
    }
  }
  // The loop variable is a reference to the pointer, so the array entries themselves are cleared
  // and no closed viewport stays reachable.
  for (VptViewportHdr_t*& v : _RaceVpt_aViewports) v = nullptr;
  pRearViewport = nullptr;
  _RaceVpt_iNumViewports = 0;
  _RaceVpt_bRearView = 0;
  _RaceVpt_bUsedDemoCams = 0;
}

// ---- FMDemoCamera
static const FlowModuleListEntryT _FMDemoCameraDependencies[] = {{&FMCamera}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleDemoCameraC, FMDemoCamera, "Demo Camera", _FMDemoCameraDependencies, nullptr)
u32 FlowModuleDemoCameraC::GSStart() {
  CamDemoInitDemoCam();
  return 1;
}
u32 FlowModuleDemoCameraC::GSStop() {
  CamDemoShutdownDemoCam();
  return 1;
}

// ---- FMDemoCameraEnable
static const FlowModuleListEntryT _FMDemoCameraEnableDependencies[] = {{&FMCamera}, {&FMDemoCamera}, {&FMDemoCameraVpt}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleDemoCameraEnableC, FMDemoCameraEnable, "Demo Camera Enable", _FMDemoCameraEnableDependencies, nullptr)
u32 FlowModuleDemoCameraEnableC::GSStart() {
  CamMain_t* cam = CamGameGetCamera(0);
  // Game mode 5 follows the car at position 1, other modes the one at position 0.
  CamDemoDirectorForceTargets(cam, RMOGetCarByPosition(GameGetGameMode() == 5 ? 1 : 0), nullptr);
  // The earlier camera choice is dropped before a new one is forced, and CamGameProcess runs once
  // both are done.
  CamDemoDirectorInvalidatePreviousCamera(cam);
  CamDemoDirectorForceCamera(cam, -99999);
  CamGameProcess();
  return 1;
}
// Nothing to undo here: camera 0 belongs to FMDemoCameraVpt, whose stop shuts it down.
u32 FlowModuleDemoCameraEnableC::GSStop() { return 1; }

// ---- FMDemoCameraVpt
static const FlowModuleListEntryT _FMDemoCameraVptDependencies[] = {{&FMCamera}, {&FMLogicalTrack}, {&FMLine}, {&FMDemoCamera}, {nullptr}};
static const FlowModuleListEntryT _FMDemoCameraVptAntiDependencies[] = {{&FMRaceVpt}, {nullptr}};
// This module and the demo path of FMRaceVpt both open viewport 0 and start camera 0, so each
// names the other as an anti-dependency.
GS_DEFINE_FLOW_MODULE(FlowModuleDemoCameraVptC, FMDemoCameraVpt, "Demo Camera Vpt", _FMDemoCameraVptDependencies, _FMDemoCameraVptAntiDependencies)
u32 FlowModuleDemoCameraVptC::GSStart() {
  _FMDemoCameraVptViewport = VptManagerInitViewport(0);
  VptManagerAddViewport(_FMDemoCameraVptViewport, 0);
  CamGameStart(_FMDemoCameraVptViewport, 0);
  return 1;
}
u32 FlowModuleDemoCameraVptC::GSStop() {
  CamGameShutdown(0);
  VptManagerRemoveViewport(_FMDemoCameraVptViewport);
  VptClose(_FMDemoCameraVptViewport);
  _FMDemoCameraVptViewport = nullptr;
  return 1;
}

// ---- FMForceFeedback
static const FlowModuleListEntryT _FMForceFeedbackDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleForceFeedbackC, FMForceFeedback, "ForceFeedback", _FMForceFeedbackDependencies, nullptr)
u32 FlowModuleForceFeedbackC::GSStart() {
  // Demo races run without force feedback. The decision is stored, so the stop matches it even if
  // the race type has changed since.
  _FMForceFeedbackStarted = RSRaceTypeIsDemo() ? 0 : 1;
  if (_FMForceFeedbackStarted) lgFFInit();
  return 1;
}
u32 FlowModuleForceFeedbackC::GSStop() {
  if (_FMForceFeedbackStarted) lgFFShutdown();
  _FMForceFeedbackStarted = 0;
  return 1;
}

// ---- FMHighlight
static const FlowModuleListEntryT _FMHighlightDependencies[] = {{nullptr}};
static const FlowModuleListEntryT _FMHighlightAntiDependencies[] = {{&FMMarketing}, {&FMWreckReplay}, {nullptr}};
// FMHighlight, FMMarketing and FMWreckReplay each exclude the other two, since all three start and
// end the one HlrManager, with 0, 1 and 2 as its argument. A fourth such module would have to be
// added to each list.
GS_DEFINE_FLOW_MODULE(FlowModuleHighlightC, FMHighlight, "Highlight", _FMHighlightDependencies, _FMHighlightAntiDependencies)
u32 FlowModuleHighlightC::GSStart() {
  HlrManagerInit(0);
  // Runs after HlrManagerInit, so the input modes are refreshed with the manager already set up.
  InputMgrRefreshModes();
  HlrReplayUpdate();
  return 1;
}
u32 FlowModuleHighlightC::GSStop() {
  HlrManagerExit();
  return 1;
}

// ---- FMMarketing
static const FlowModuleListEntryT _FMMarketingDependencies[] = {{nullptr}};
static const FlowModuleListEntryT _FMMarketingAntiDependencies[] = {{&FMHighlight}, {&FMWreckReplay}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleMarketingC, FMMarketing, "Marketing", _FMMarketingDependencies, _FMMarketingAntiDependencies)
u32 FlowModuleMarketingC::GSStart() {
  HlrManagerInit(1);
  return 1;
}
u32 FlowModuleMarketingC::GSStop() {
  HlrManagerExit();
  return 1;
}

// ---- FMPeripheral
static const FlowModuleListEntryT _FMPeripheralDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModulePeripheralC, FMPeripheral, "Peripheral", _FMPeripheralDependencies, nullptr)
u32 FlowModulePeripheralC::GSStart() {
  _MainInit_PerLLInitParms = {nullptr, nullptr};
  LGInit();
  static const PerDriverStruct_t* const drivers[] = {&PerDriver_LGWheelDriver, &PerDriver_JoyDriver, nullptr};
  // Static, as are the driver list and the parameters it points to, so the pointers given to
  // PerInit stay valid after this function returns.
  static PerInitParms_t parms;
  parms = {4, 16, 16, _MainInit_SequenceGen, drivers, &_MainInit_PerLLInitParms};
  PerInit(&parms);
  const u32 n = PerGetNumDevices();
  // Both RemapInit and ConInit take this result, so EventInit has to come before them.
  const u32 e = EventInit();
  RemapInit(5, e, 4);
  ConInit(5, e);
  constexpr u32 kEveryChannel = 0xFFFFFFFFu;
  ConSetChannelInfo(kEveryChannel, CON_INFO_CONTEXT, reinterpret_cast<uintptr_t>(&EventContext[0]));
  ConSetChannelInfo(kEveryChannel, CON_INFO_UPDATEFUNC, reinterpret_cast<uintptr_t>(&EventUpdateContext));
  // Ties channel i to device i. With two devices found, channels 0 and 1 get a device and state 1,
  // and the others get only the shared context and update function set above.
  for (u32 i = 0; i < n; ++i) {
    ConSetChannelInfo(i, CON_INFO_DEVICE, i);
    ConSetChannelInfo(i, CON_INFO_STATE, 1);
  }
  InputMgrInit();
  RumbleInit();
  return 1;
}
u32 FlowModulePeripheralC::GSStop() {
  // The layers on top go first, and PerShutdown comes last, as the others were set up after
  // PerInit.
  RumbleShutdown();
  InputMgrShutdown();
  EventShutdown();
  ConShutdown();
  RemapShutdown();
  PerShutdown();
  return 1;
}

// ---- FMRaceManagerHighlight
static const FlowModuleListEntryT _FMRaceManagerHighlightDependencies[] = {{&FMRaceManagerSys}, {&FMRenderTrack}, {&FMRenderSky}, {&FMRaceManagerDebris}, {&FMLogicalCar}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRaceManagerHighlightC, FMRaceManagerHighlight, "Race_Manager-Highlight", _FMRaceManagerHighlightDependencies, nullptr)
u32 FlowModuleRaceManagerHighlightC::GSStart() {
  _FMHighlightAlloc = _HighlightAllocE::kNone;
  const s32 type = RSGetRaceType();
  // Other race types record nothing; the marker stays kNone and the stop then frees nothing.
  if (type != 3 && type != 5 && type != 6 && type != 7) return 1;
  // Marketing mode overrides the race type: type 3 gets a single reel while it is active and the
  // race replay otherwise. Type 6 gets the single reel either way.
  if (type == 6 || MarketingModeActive()) {
    SingleReelReplaySetup();
    _FMHighlightAlloc = _HighlightAllocE::kSingleReel;
  } else {
    RaceReplaySetup();
    _FMHighlightAlloc = _HighlightAllocE::kRaceReplay;
  }
  // Recording starts once its replay setup is done, and the stop reverses this by ending the
  // recording before the cleanup.
  InitRecordingSystem();
  return 1;
}
u32 FlowModuleRaceManagerHighlightC::GSStop() {
  // Frees what the start allocated, whatever the race type or the marketing
  // mode reads now.
  if (_FMHighlightAlloc != _HighlightAllocE::kNone) {
    ShutdownRecordingSystem();
    if (_FMHighlightAlloc == _HighlightAllocE::kSingleReel) {
      SingleReelReplayCleanup();
    } else {
      RaceReplayCleanup();
    }
  }
  _FMHighlightAlloc = _HighlightAllocE::kNone;
  return 1;
}

// ---- FMRaceVpt
static const FlowModuleListEntryT _FMRaceVptDependencies[] = {{&FMLogicalTrack}, {&FMLine}, {&FMLogicalCar}, {&FMDemoCamera}, {nullptr}};
static const FlowModuleListEntryT _FMRaceVptAntiDependencies[] = {{&FMDemoCameraVpt}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRaceVptC, FMRaceVpt, "RaceVpt", _FMRaceVptDependencies, _FMRaceVptAntiDependencies)
u32 FlowModuleRaceVptC::GSStart() {
  _RaceVptStart();
  return 1;
}
u32 FlowModuleRaceVptC::GSStop() {
  _RaceVptStop();
  return 1;
}

// ---- FMWreckReplay
static const FlowModuleListEntryT _FMWreckReplayDependencies[] = {{nullptr}};
static const FlowModuleListEntryT _FMWreckReplayAntiDependencies[] = {{&FMMarketing}, {&FMHighlight}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleWreckReplayC, FMWreckReplay, "Wreck Replay", _FMWreckReplayDependencies, _FMWreckReplayAntiDependencies)
u32 FlowModuleWreckReplayC::GSStart() {
  HlrManagerInit(2);
  InputMgrRefreshModes();
  WreckReplayUpdate();
  return 1;
}
u32 FlowModuleWreckReplayC::GSStop() {
  HlrManagerExit();
  return 1;
}
