// Flow group 11, FGPrologueC "Prologue_Group": stages, transitions and module lists.
#include "game/flow/fggroups.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/audio/nsound.h"
#include "game/flow/fmmodules.h"
#include "game/flow/gamemanager.h"
#include "game/flow/movie.h"
#include "game/flow/racegroup.h"
#include "game/modes/agent.h"
#include "game/modes/speedzone.h"
#include "game/modes/unlock.h"
#include "game/race/input.h"
#include "game/race/racelogic.h"
#include "game/race/racemonitor.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"

namespace {

// The group runs a straight line: setup, loading, intro movie, race, then the win movie or
// directly the quit stage. GSProcess does the work of a stage's frames, and GSTransition does what
// must happen once as a stage is entered. They share _bMoviePlayed, which GSTransition clears and
// GSProcess sets.
const FlowStageT _prologueGroupStages[] = {
    {FS_PROLOGUE_SCENARIO_SETUP, "Prologue Scenario Setup"},
    {FS_PROLOGUE_RACE_LOADING, "Prologue Race Loading"},
    {FS_PROLOGUE_INTRO_FMV, "Prologue Intro FMV"},
    {FS_PROLOGUE_SCENARIO_RACE, "Prologue Scenario Race"},
    {FS_PROLOGUE_WIN_FMV, "Prologue Win FMV"},
    {FS_PROLOGUE_QUIT, "Prologue Quit"},
    {-1, nullptr},
};

// The race may leave for 63, the win movie, or straight for 64; both ways end in 64, where the
// closing work is done.
const FlowStageTransitionT _prologueTransitions[] = {
    {59, 60}, {60, 61}, {61, 62}, {62, 64}, {62, 63}, {63, 64},
    {-1, -1},
};

// Stages 59, 60, 61, 62, 63, 64.
const FlowModuleListEntryT _prologueModules[] = {
    {&FMPlayerManager}, {nullptr},
};

const GSStageModuleListT _prologueStageLists[] = {
    {FS_PROLOGUE_SCENARIO_SETUP, _prologueModules},
    {FS_PROLOGUE_RACE_LOADING, _prologueModules},
    {FS_PROLOGUE_INTRO_FMV, _prologueModules},
    {FS_PROLOGUE_SCENARIO_RACE, _prologueModules},
    {FS_PROLOGUE_WIN_FMV, _prologueModules},
    {FS_PROLOGUE_QUIT, _prologueModules},
    {-1, nullptr},
};

}  // namespace

const FlowStageT* FGPrologueC::GSGetStageList() const { return _prologueGroupStages; }
const FlowStageTransitionT* FGPrologueC::GSGetTransitionList() const { return _prologueTransitions; }
const FlowModuleListEntryT* FGPrologueC::GSGetStageModuleList(int stage) const {
  return GSFindStageModuleList(_prologueStageLists, stage);
}
const char* FGPrologueC::GSGetGroupName() const { return "Prologue_Group"; }

namespace {
// update 'GLRP' set 'TLPC' = 1
constexpr char kSqlPrologueDone[] = "\x9C"" 'GLRP' \x9E"" 'TLPC' = 1";

// Set once a movie stage's movie has played; stage 61 lasts several frames.
u8 _bMoviePlayed = 0;
}  // namespace

void FGPrologueC::GSProcess() {
  switch (flowManager.GetActiveStage(FG_PROLOGUE)) {
    // Setup and loading last only until their queued change is made; the loading screen itself is
    // asked for in GSTransition.
    case FS_PROLOGUE_SCENARIO_SETUP: flowManager.QueueTransition(FG_PROLOGUE, FS_PROLOGUE_RACE_LOADING); break;
    case FS_PROLOGUE_RACE_LOADING: flowManager.QueueTransition(FG_PROLOGUE, FS_PROLOGUE_INTRO_FMV); break;
    case FS_PROLOGUE_INTRO_FMV:
      // The stage goes on after the movie but queues nothing here, so without this test the movie
      // would start again on the next frame.
      if (_bMoviePlayed) break;
      NSndEngineMute(1);
      NSndAIEngineMute(1);
      NSndEngineUpdate();
      NSndAIEngineUpdate();
      PlayMovie(1, "movies.dat", 1);
      RacePreGreenResetCountdown();
      RacePreGreenRestart();
      // The countdown starts over after the movie, engines unmuted.
      RacePreGreenInit();
      _bMoviePlayed = 1;
      break;
    case FS_PROLOGUE_WIN_FMV:
      // The first frame plays the movie and sets the flag; the next frame comes in here and queues
      // the quit stage.
      if (_bMoviePlayed) {
        flowManager.QueueTransition(FG_PROLOGUE, FS_PROLOGUE_QUIT);
        break;
      }
      NSndEngineMute(1);
      NSndAIEngineMute(1);
      // The wind is muted too, which the intro movie does not do.
      NSndWindMute(1);
      NSndEngineUpdate();
      NSndAIEngineUpdate();
      NSndWindUpdate();
      PlayMovie(2, "movies.dat", 0);
      _bMoviePlayed = 1;
      break;
    default: break;
  }
}

u8 FGPrologueC::GSTransition(int from, int to) {
  GSNoteUnlistedTransition(FG_PROLOGUE, GSGetTransitionList(), from, to);
  switch (to) {
    case FS_PROLOGUE_INTRO_FMV:
    // Cleared on entry to either movie stage; a flag left from the intro would make the win stage
    // quit without playing its movie.
    case FS_PROLOGUE_WIN_FMV: _bMoviePlayed = 0; break;
    case FS_PROLOGUE_SCENARIO_RACE:
      InputMgrControllerStateChanged(0);
      // Gives every car a negative last-check lap, so no value from before this race is carried
      // over.
      for (s32 car = 0; car < GameGetNumCars(); ++car) RMOSetLastStuckCheckLap(car, -1.0f);
      break;
    case FS_PROLOGUE_RACE_LOADING: flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_LOADINGINGAME); break;
    case FS_PROLOGUE_QUIT:
      // The start origin picks the way out: origin 1 sets a destination, and any other sends the
      // race group to its post-race menu. The steps after it run in both cases, with or without
      // the win movie.
      if (MsgPrologueGetStartedFrom() == 1)
        MsgPrologueSetDestination(1);
      else
        FGRaceQueueTransition(FS_RACE_POSTRACEMENU);
      QDbCompilePerformOp(nullptr, kSqlPrologueDone);
      StylePointsManagerC::SetAchievementCompleted(23);
      AgentAddHelpMessage(16);
      UnlockCard(KalvonCard(6, 0), 1);
      QualifyClearAllStats();
      // The other steps do not need the interface; this call is made only once it has been
      // started.
      if (VuiIsStarted()) IvoxCallFunction("_global.DisplayProloguePostraceWin", nullptr, nullptr, 0);
      break;
    default: break;
  }
  return 1;
}
