// Flow group 1, FGInterfaceC "Interface_Group": stages, transitions and module lists.
#include "game/flow/fggroups.h"
#include "Source/Common/glib/glib.h"
#include "game/render/llframebuffer.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/audio/music.h"
#include "game/audio/nsound.h"
#include "game/db/mcpopups.h"
#include "game/modes/allstar.h"
#include "game/modes/seasonmgr.h"
#include "game/race/input.h"
#include "game/race/respect.h"
#include "ui/host/uiservices.h"
#include "ui/runtime/ivox.h"
#include "ui/host/vui.h"
#include "ui/host/vuiframe.h"
#include "game/flow/fmmodules.h"
#include "game/flow/gamemanager.h"
#include "game/flow/movie.h"
#include "game/flow/testwords.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "ui/fe3d/autographhost.h"

namespace {

// Drives the interface from boot movies through the front end, loading screens, race weekend and
// race, and back. GSProcess runs each frame: it services sound and music, draws the front end, and
// moves the pass-through stages on. GSTransition does the work that belongs to a change of stage,
// starting or redirecting the race and mode groups and then setting up sound and controllers for
// the stage entered. The two share the flag that opens the weekend hub, and the loading code's
// flip permission links stage changes to the front end's buffer swap.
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

// A normal race goes 5, 8, 10, 11 and returns by 15 to 5. The demo has its own loop: 5, 9, 14, 16,
// 5. A restart leaves 11 or 13 for 7 and joins the normal path at 8.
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

// In-game, pause and end of race share one list, so moving between them asks for no module change.
// The same holds for front end and movie player, and for the two stages that load the front end.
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

// ---- per-frame work and stage changes ----------------------------------------
namespace {
u8 WasOnPressStartScreen = 0;
// Smoothed front-end frame time in milliseconds. It starts at its own lower limit, one frame at 60
// Hz.
f32 g_frontEndAverageMs = 16.67f;
// Time of the previous call. Starting from 0 makes the first difference large, so a first call at
// 5000 counts as 67 and lifts the average from 16.67 to about 22.96.
u32 g_frontEndLastTime = 0;
}  // namespace

// The card's messages wait while the boot or autosave checks own the card,
// except while they format it.
bool FGInterfaceTakesCardMessages(int boot, int autosave) {
  // Both groups must agree. With boot at -1 and autosave formatting the result is true; with boot
  // probing it is false whatever autosave is doing.
  return (boot == -1 || boot == FS_BOOT_FORMAT) && (autosave == -1 || autosave == FS_AUTOSAVE_FORMAT);
}

// Keeps a running average that moves one eighth of the way towards each new frame time. The
// subtraction is done unsigned, so a clock that wraps past its top still gives the right short
// difference.
f32 FGInterfaceFrontEndFrameAverage(u32 now) {
  s32 dt = s32(now - g_frontEndLastTime);
  // A hitch counts as at most four frames, a fast frame as at least half of one.
  if (dt <= 7) dt = 8;
  // A 500 ms stall enters the average as 67, so one long frame cannot make the interface's clock
  // jump.
  if (dt > 67) dt = 67;
  // From an average of 16.67, a 33 ms frame gives 16.67 + 16.33 / 8, about 18.71.
  g_frontEndAverageMs += (f32(dt) - g_frontEndAverageMs) * 0.125f;
  // Fast frames cannot pull the result under one 60 Hz frame: a sample of 8 would give about
  // 15.59, which is put back to 16.67.
  if (g_frontEndAverageMs < 16.67f) g_frontEndAverageMs = 16.67f;
  if (g_frontEndAverageMs > 133.0f) g_frontEndAverageMs = 133.0f;
  // The real time is stored, not the clamped one, so the part of a stall that was cut off is
  // dropped and does not carry over to the next frame.
  g_frontEndLastTime = now;
  return g_frontEndAverageMs;
}

namespace {
// update 'DOMG' set 'TSHC' = 0
constexpr char kSqlPlayoffNotStarted[] = "\x9C"" 'DOMG' \x9E"" 'TSHC' = 0";

// One front-end frame: the interface is advanced and drawn between GlibSetUpRender and
// GlibFinishRender, the picture is shown if allowed, and then baking, skin pruning and card
// messages get their turn. Those last steps run even when the swap is held back.
void FrontEndFrame() {
  UIGLibraryProcess(UIGLibraryGetGlobal(1));
  GlibSetUpRender();
  // The casts drop the fraction, so the steady 16.67 reaches the interface as 16 ms.
  VuiProcess(s32(u32(FGInterfaceFrontEndFrameAverage(TIMEGetTime()))));
  // The autograph backdrop's stand-in host: until the autograph screen
  // leaves a window for it, the scene is drawn over the interface.
  AutographHostFrame();
  // The front end's picture carries a running low-level transition as the race frame does.
  if (TransitionGetState() != 0) TransitionDraw();
  // The interface host reads the controllers in its frame; until it runs,
  // the front end's frame reads them, so controllers come and go here too.
  InputMgrDeviceScan();
  // Runs after the device scan, so a controller that has just been plugged in is known before its
  // input is read.
  InputMgrInputScan();
  GlibFinishRender();
  // While a loading screen owns the display the front end does not swap.
  if (LoadingFlipOk()) {
    // Clear is off only around the swap and is on again before the frame copy. The permission
    // tested above is given back by GSTransition through LoadingSetFlipOk(1) when a loading stage
    // is left.
    GlibSetClear(0);
    GlibSwapBuffers();
    GlibSetClear(1);
    LLFrameBufferCopyFrame(1);
  }
  BakingFactoryC::Process();
  FECarSkinMgrC::ProcessAndPruneLoadedSkins();
  // Both stages are read afresh each frame, so card messages resume by themselves once the checks
  // are over.
  if (FGInterfaceTakesCardMessages(GSStageOf(FG_BOOT), GSStageOf(FG_AUTOSAVE))) MemCardProcessMessages();
  TestWordsProcess(TESTFRAME_FRONT_END);
}

// The weekend's first arrival opens its hub once the in-game menus have
// loaded (the end of each session opens it again through the race group).
bool g_weekendHubAsked = true;
// Polled each frame of the race weekend. The early returns leave the flag alone, so while it is
// clear the test repeats until the menus movie is in place at level 8.
void OpenWeekendHub() {
  if (g_weekendHubAsked || !VuiIsStarted() || VuiLevelMovie(8) != "screens/ig/menus") return;
  // A session already chosen leaves the weekend: no hub over the race.
  if (flowManager.GetQueuedTransition(FG_INTERFACE) != -1) return;
  // Set before the call so the hub is requested once for each arrival. GSTransition clears it
  // again when loading hands over to the weekend.
  g_weekendHubAsked = true;
  IvoxCallFunction("_global.AdvanceToRaceWeekend", nullptr, nullptr, 0);
}

// Lifts the mute from the player's and the AI engines and resumes the former. GSTransition calls
// it on entry to the weekend, the race and the end of race.
void EngineSoundsOn() {
  NSndEngineMute(0);
  NSndEngineResume();
  NSndAIEngineMute(0);
}
}  // namespace

// Sound and music are serviced first, whatever the stage. The loading stages simply queue their
// successor here, and the side effects of the change follow in GSTransition.
void FGInterfaceC::GSProcess() {
  NSndProcess();
  MusicProcess();
  switch (flowManager.GetActiveStage(FG_INTERFACE)) {
    case FS_INTERFACE_BRANDINGMOVIE: {
      // The branding movie varies by chance: movie 0 is played first, then number n + 3, so a draw
      // of 2 plays movie 5.
      const s32 n = Rand32(3);
      PlayMovie(0, "movies.dat", 0);
      PlayMovie(n + 3, "movies.dat", 1);
      flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_MAINLOADING);
      break;
    }
    case FS_INTERFACE_MAINLOADING:
      WasOnPressStartScreen = 1;
      // Two groups are moved together: the main group is sent to its full initialisation while the
      // interface goes to the front end.
      flowManager.QueueTransition(FG_MAIN, FS_MAIN_FULL_INIT_STAGE);
      flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_FRONTEND);
      break;
    case FS_INTERFACE_FRONTEND: FrontEndFrame(); break;
    case FS_INTERFACE_MOVIEPLAYER: TestWordsProcess(TESTFRAME_OTHER); break;
    // Restart does not load by itself. Passing through it gives GSTransition the pair 7 to 8,
    // which starts the race group again.
    case FS_INTERFACE_RESTARTINGAME: flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_LOADINGINGAME); break;
    case FS_INTERFACE_LOADINGINGAME: flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_RACEWEEKEND); break;
    case FS_INTERFACE_LOADINGDEMO: flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_DEMO); break;
    case FS_INTERFACE_LOADINGFRONTEND:
      // Season bookkeeping is done before the front end is queued. SeasonMgrEndOfYear is called
      // only when the Dravin group is running, and only a result of 2 runs the update statement
      // defined above.
      if (flowManager.IsGroupStarted(FG_CAREER)) SeasonMgrUnlockChampionshipCard();
      if (flowManager.IsGroupStarted(FG_DRAVIN) && SeasonMgrEndOfYear() == 2)
        QDbCompilePerformOp(nullptr, kSqlPlayoffNotStarted);
      flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_FRONTEND);
      break;
    case FS_INTERFACE_LOADINGDEMOTOFE: flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_FRONTEND); break;
    case FS_INTERFACE_RACEWEEKEND: OpenWeekendHub(); break;
    default: break;
  }
}

// Works in a fixed order: first what the stage being left must give up, then one branch of the
// from-to chain for the other flow groups, then the switch that sets controllers and sound by the
// stage entered. An unlisted pair goes through the same steps and is not refused.
u8 FGInterfaceC::GSTransition(int from, int to) {
  GSNoteUnlistedTransition(FG_INTERFACE, GSGetTransitionList(), from, to);
  // The autograph backdrop lives only on the front end.
  if (from == FS_INTERFACE_FRONTEND) AutographHostDestroyScene();
  // Leaving a loading stage: its load has ended, and the screen that follows
  // lets the frames show again.
  if (from == FS_INTERFACE_MAINLOADING || from == FS_INTERFACE_LOADINGFRONTEND || from == FS_INTERFACE_LOADINGDEMOTOFE ||
      from == FS_INTERFACE_LOADINGINGAME || from == FS_INTERFACE_LOADINGDEMO)
    LoadingSetFlipOk(1);
  // Depends only on the destination, so the weekend gets engine sound and, outside the prologue,
  // theme music whether it is reached from loading or from a finished session.
  if (to == FS_INTERFACE_RACEWEEKEND) {
    EngineSoundsOn();
    if (GameGetGameMode() != GAMEMODE_PROLOGUE) NSndFXStartThemeMusic();
  }
  // Pairs with the start above, so the theme does not run on into the race or the loading screens.
  if (from == FS_INTERFACE_RACEWEEKEND) NSndFXStopThemeMusic();
  if (from == FS_INTERFACE_FRONTEND && to == FS_INTERFACE_LOADINGINGAME) {
    // The prologue is the one normal start that names a stage, just before the green flag. Other
    // modes pass -1 in place of a stage.
    flowManager.StartGroup(FG_RACE, GameGetGameMode() == GAMEMODE_PROLOGUE ? FS_RACE_RACEPREGREEN : -1);
  } else if (from == FS_INTERFACE_RESTARTINGAME && to == FS_INTERFACE_LOADINGINGAME) {
    flowManager.StartGroup(FG_RACE, -1);
  } else if (from == FS_INTERFACE_FRONTEND && to == FS_INTERFACE_LOADINGDEMO) {
    // The demo enters the race group at its intro, whatever the game mode.
    flowManager.StartGroup(FG_RACE, FS_RACE_RACEINTRO);
  } else if (from == FS_INTERFACE_LOADINGINGAME && to == FS_INTERFACE_RACEWEEKEND) {
    // The spoken intro needs bit 0x20 in the race sessions and neither special group running. A
    // session mask of 0x21 passes the bit test, while 0x01 does not.
    if (!flowManager.IsGroupStarted(FG_SPEED_ZONE) && !flowManager.IsGroupStarted(FG_LIGHTNING) &&
        (GameGetRaceSessions() & 0x20))
      NSpeechPlayRaceIntro();
    // Arms OpenWeekendHub. Coming back from a session, such as 11 to 10, does not pass here and
    // leaves the flag as it was.
    g_weekendHubAsked = false;
  } else if (to == FS_INTERFACE_LOADINGFRONTEND) {
    // The first running group in this order is the only one handled. Quick race has nothing to go
    // back to and is stopped; the others stay alive and return to management. For career this
    // change also lets FGCareerC::GSTransition stop a speed-zone session.
    if (flowManager.IsGroupStarted(FG_QUICK_RACE))
      flowManager.StopGroup(FG_QUICK_RACE);
    else if (flowManager.IsGroupStarted(FG_DRAVIN))
      flowManager.QueueTransition(FG_DRAVIN, FS_DRAVIN_MANAGEMENT);
    else if (flowManager.IsGroupStarted(FG_SEASON))
      flowManager.QueueTransition(FG_SEASON, FS_SEASON_MANAGEMENT);
    else if (flowManager.IsGroupStarted(FG_CAREER))
      flowManager.QueueTransition(FG_CAREER, FS_CAREER_MANAGEMENT);
  } else if (from == FS_INTERFACE_LOADINGFRONTEND && to == FS_INTERFACE_FRONTEND) {
    // A speed-zone group that survived the trip back is put at its setup stage, ready for the
    // front end. When it is not running nothing is queued.
    if (flowManager.IsGroupStarted(FG_SPEED_ZONE)) flowManager.QueueTransition(FG_SPEED_ZONE, FS_SPEEDZONE_SETUP);
  }
  // Controllers and sound for the stage entered.
  switch (to) {
    // Devices are locked for the length of the race, and the modes are refreshed last so that they
    // follow the lock. The driver portrait is set up only with one local player and a car that is
    // not null.
    case FS_INTERFACE_IN_GAME:
      InputMgrLockDevices();
      NSpeechStopPlaying();
      EngineSoundsOn();
      MusicEnable(1);
      if (GameGetNumPlayersLocal() == 1)
        if (Car_t* car = ShareDraftGetActiveCar(0)) GaugesMgr_RADriverPortrait(car, 0);
      InputMgrRefreshModes();
      break;
    case FS_INTERFACE_RACEWEEKEND:
    case FS_INTERFACE_ENDRACE: {
      EngineSoundsOn();
      // All-star types 1, 2 and 4 within a season are judged by their original player count, the
      // rest by the current count. With one original player and a current count of 4, the season
      // all-star race unlocks the devices, while another race with 4 players locks them.
      const s32 allStar = AllStarGetCurRaceAllStarType();
      bool unlock;
      if ((allStar == 1 || allStar == 2 || allStar == 4) && flowManager.IsGroupStarted(FG_SEASON))
        unlock = AllStarGetOriginalNumPlayers() == 1;
      else
        unlock = GameGetNumPlayers() == 1 && GameGetGameMode() != GAMEMODE_PROLOGUE;
      // The lock is set one way or the other each time, so the result does not depend on what the
      // previous stage left behind.
      if (unlock)
        InputMgrUnLockDevices();
      else
        InputMgrLockDevices();
      InputMgrRefreshModes();
      break;
    }
    case FS_INTERFACE_FRONTEND:
      // Arriving on the front end starts the attract mode's idle time.
      DemoTimerReset();
      InputMgrRefreshModes();
      InputMgrUnLockDevices();
      InputMgrRefreshModes();
      break;
    case FS_INTERFACE_LOADINGFRONTEND:
      // Unlocks as soon as the race is left, so the lock taken in game does not last through the
      // loading screen.
      InputMgrUnLockDevices();
      InputMgrRefreshModes();
      break;
    // The remaining stages leave the lock as they find it. Pause, for example, keeps the devices
    // locked as the race had them.
    default: InputMgrRefreshModes(); break;
  }
  return 1;
}
