// The game-flow screen handler: the one place the interface scripts start and
// leave race sessions and game modes. Stage changes are only queued; the flow
// manager makes them at its next frame.
#include <cstring>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/audio/nsound.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/flow/racegroup.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/speedzone.h"
#include "game/race/gauges.h"
#include "game/race/input.h"
#include "game/race/quickcaution.h"
#include "game/race/racelogic.h"
#include "game/race/racemanager.h"
#include "game/race/racestate.h"
#include "game/race/replay.h"
#include "game/render/trackobj.h"
#include "game/replay/hlr.h"
#include "game/world/car.h"
#include "ui/host/fenramessage.h"
#include "ui/host/vui.h"
#include "ui/screens/msghandlers.h"

namespace {
// The space after \x83 is needed: a hex escape takes in every hex digit that follows it, so a
// letter from a to f placed right after 83 would change the byte. This query and the next deliver
// a value, so cases 63 and 64 pass the address of a u8 with them; the statements below are run
// without an output argument.
constexpr char kSqlSeasonStarted[] = "select 'RTSS' into \x83 from 'DOMG'";
constexpr char kSqlPlayoffStarted[] = "select 'TSHC' into \x83 from 'DOMG'";
// None of these updates or the delete has a where clause, so each one affects every row of its
// table.
constexpr char kSqlSeasonNotStarted[] = "update 'DOMG' set 'RTSS' = 0";
constexpr char kSqlPlayoffNotStarted[] = "update 'DOMG' set 'TSHC' = 0";
constexpr char kSqlClearStandings[] = "delete from 'SQRD'";
constexpr char kSqlNoPlayoffDrivers[] = "update 'RDHC' set 'DIRD' = -1";
constexpr s32 kMaxChannel = 4;  // pads 0-3 and the keyboard

// Serves the groups other than FG_RACE; stages of the race group go through FGRaceQueueTransition
// instead.
void Queue(int group, int stage) { flowManager.QueueTransition(group, stage); }

// Clears pit activity for the local players before a session is left, so callers run it ahead of
// the exit transition. The cap of 4 keeps the slot index within 0 to 3 whatever the player count;
// a count of 0 does nothing.
void UnloadPitWhenQuitting() {
  const s32 players = GameGetNumPlayersLocal();
  for (s32 i = 0; i < players && i < 4; ++i) {
    GaugesMgr_StopPit(i);
    GaugesMgr_AbortPit(i);
    // A slot may have no car. Its gauges are still stopped above, and only the caution query is
    // skipped.
    if (gPlayerCars[i]) QCCancelPitQuery(gPlayerCars[i]);
  }
}

// The race type is set at once, while the stages are only queued, so the type is already in place
// when the flow manager acts on them. The quick race group is moved along only if it is running.
void StartSession(s32 raceType, int raceStage) {
  RSStartRaceType(raceType);
  Queue(FG_INTERFACE, FS_INTERFACE_IN_GAME);
  if (flowManager.IsGroupStarted(FG_QUICK_RACE)) Queue(FG_QUICK_RACE, FS_QUICKRACE_RACE);
  FGRaceQueueTransition(raceStage);
}

// One player on the channel the script names; a channel past the pads and
// the keyboard binds nobody.
void BindSinglePlayer(const FenraMessage& in) {
  const s32 channel = in.GetIntField(0);
  // Returning here leaves the current controller binding as it was. Channel 4 is accepted and
  // gives {4, -1, -1, -1}; channel 5 or -1 never reaches the input manager.
  if (channel < 0 || channel > kMaxChannel) return;
  s32 channels[4] = {-1, -1, -1, -1};
  channels[0] = channel;
  InputMgrSetPlayersToController(1, channels);
}

void Restart() {
  const s32 type = RSGetRaceType();
  // This is a range test, so it depends on the order of the race type values: a type added between
  // these two takes this branch, and the lightning check below works only while lightning lies
  // inside the range.
  if (type >= RS_RACETYPE_PRACTICE && type <= RS_RACETYPE_SPECIAL) {
    FGRaceQueueTransition(FS_RACE_RESTART);
    if (flowManager.GetActiveStage(FG_INTERFACE) != FS_INTERFACE_IN_GAME) Queue(FG_INTERFACE, FS_INTERFACE_IN_GAME);
    if (RSGetRaceType() == RS_RACETYPE_LIGHTNING) Queue(FG_LIGHTNING, FS_LIGHTNING_SCENARIO_RACE);
  } else if (type == RS_RACETYPE_SPEEDZONE) {
    SpeedZoneMgrRestartScenario();
    FGRaceQueueTransition(FS_RACE_RESTART);
    Queue(FG_INTERFACE, FS_INTERFACE_IN_GAME);
    Queue(FG_SPEED_ZONE, FS_SPEEDZONE_RACE);
  } else {
    // For any other race type only the race group restarts; the interface stage is left alone.
    FGRaceQueueTransition(FS_RACE_RESTART);
  }
  // Runs after all three branches. Unlike UnloadPitWhenQuitting, it aborts the pit without
  // stopping it first and leaves pit queries alone.
  const s32 players = GameGetNumPlayersLocal();
  for (s32 i = 0; i < players && i < 4; ++i) GaugesMgr_AbortPit(i);
  VictoryLaneResetCanPlay();
}

void CompleteAchievement(s32 id) { StylePointsManagerC::SetAchievementCompleted(id); }
}  // namespace

// Returns 1 when the message number is known and 0 otherwise, as for 2 or 29. A 1 does not mean
// that anything changed: message 3 outside a pause is also taken. Field 0 of the input is read
// only by 15, 22 and 23, and the output is written only by 63 and 64.
u8 MsgGameFlow(u16 message, const FenraMessage& in, FenraMessage* out) {
  switch (message) {
    case 0:
    case 20: Queue(FG_INTERFACE, FS_INTERFACE_LOADINGINGAME); return 1;
    case 1: StartSession(RS_RACETYPE_PRACTICE, FS_RACE_RACE); return 1;
    case 3:
      if (flowManager.GetActiveStage(FG_RACE) == FS_RACE_PAUSE) {
        FGRaceQueueTransition(FS_RACE_RESUME);
        RaceManagerResume(1, 1);
        RaceManagerSetPausePlayer(-2);
        Queue(FG_INTERFACE, FS_INTERFACE_IN_GAME);
      }
      return 1;
    case 4: StartSession(RS_RACETYPE_QUALIFY, FS_RACE_TRANSITIONTORACE); return 1;
    case 5: StartSession(RS_RACETYPE_HAPPYHOUR, FS_RACE_RACE); return 1;
    case 6: RaceWeekendUiStateStartSession(6); return 1;
    case 7:
      UnloadPitWhenQuitting();
      FGRaceQueueTransition(FS_RACE_TRANSITIONFROMPRACTICE);
      return 1;
    case 8:
      UnloadPitWhenQuitting();
      RaceWeekendExitQualify();
      return 1;
    case 9:
      // The manager may not exist; the session is left either way.
      if (StylePointsManagerC* sp = StylePointsManagerC::Instance()) sp->CheckHappyHourTasks();
      UnloadPitWhenQuitting();
      FGRaceQueueTransition(FS_RACE_TRANSITIONFROMPRACTICE);
      return 1;
    case 10:
      RaceLogicPartialInit();
      RaceManagerResume(0, 1);
      RaceManagerSetPausePlayer(-2);
      UnloadPitWhenQuitting();
      // In an online game the clean-up above still runs, but no quit is queued here.
      if (!GameIsOnline()) FGRaceQueueTransition(FS_RACE_QUIT);
      if (flowManager.IsGroupStarted(FG_PROLOGUE) && MsgPrologueGetDestination() == 0) DbUtilRestoreData(3, 0);
      return 1;
    case 11:
      // The session start is skipped if session 7 is already current; the sound stops and the quit
      // follow regardless.
      if (RaceWeekendGetSession() != 7) RaceWeekendUiStateStartSession(7);
      NSndFXStopThemeMusic();
      NSpeechStopPlaying();
      FGRaceQueueTransition(FS_RACE_QUIT);
      return 1;
    case 12:
      NSndEnginePurgeAllInstances();
      NSndAIEnginePurgeAllInstances();
      NSndWindPurge();
      // The argument is the inverse of the paused state: 0 for a paused replay, 1 for a running
      // one.
      HlrReplayQuit(HlrIsReplayPaused() ? 0 : 1);
      if (VictoryLaneCanPlay() == 1) {
        ResTrackLabel("VictoryLaneStart");
        FGRaceQueueTransition(FS_RACE_TRANSITIONTOVICTORYLANE);
      } else {
        FGRaceQueueTransition(FS_RACE_QUIT);
      }
      return 1;
    case 13:
      // StartGroup is called directly rather than queued, and the check makes a repeated message
      // harmless to a group already running.
      if (!flowManager.IsGroupStarted(FG_LIGHTNING)) flowManager.StartGroup(FG_LIGHTNING, -1);
      return 1;
    case 14:
      if (!flowManager.IsGroupStarted(FG_SPEED_ZONE)) flowManager.StartGroup(FG_SPEED_ZONE, -1);
      return 1;
    case 15:
      // Field 0 selects a new season when zero and a restored one otherwise. This database step
      // runs even if the season group is already started; only the mode change and group start
      // below are guarded.
      if (in.GetIntField(0) == 0) {
        QDbCompilePerformOp(nullptr, kSqlSeasonNotStarted);
        QDbCompilePerformOp(nullptr, kSqlClearStandings);
      } else {
        DbUtilRestoreData(4, 0);
      }
      if (!flowManager.IsGroupStarted(FG_SEASON)) {
        GameSetGameMode(GAMEMODE_SEASON);
        flowManager.StartGroup(FG_SEASON, -1);
      }
      CompleteAchievement(6);
      return 1;
    case 16: Queue(FG_SEASON, FS_SEASON_SHUTDOWN); return 1;
    case 17: RLReturnPlayersToStalls(); return 1;
    case 21:
      LoadingPrepForLoad();
      // A running career keeps its own game mode.
      if (!flowManager.IsGroupStarted(FG_CAREER)) GameSetGameMode(GAMEMODE_SPEED_ZONE);
      SpeedZoneMgrSetupGameInfo();
      Queue(FG_INTERFACE, FS_INTERFACE_LOADINGINGAME);
      Queue(FG_SPEED_ZONE, FS_SPEEDZONE_PRESSSTART);
      return 1;
    case 22:
    case 23: {
      const bool lightning = message == 22;
      RSStartRaceType(lightning ? RS_RACETYPE_LIGHTNING : RS_RACETYPE_SPEEDZONE);
      Queue(FG_INTERFACE, FS_INTERFACE_IN_GAME);
      if (lightning)
        Queue(FG_LIGHTNING, FS_LIGHTNING_SCENARIO_RACE);
      else
        Queue(FG_SPEED_ZONE, FS_SPEEDZONE_RACE);
      FGRaceQueueTransition(FS_RACE_TRANSITIONTORACE);
      // A rejected channel does not cancel the start, since the stages are already queued.
      BindSinglePlayer(in);
      return 1;
    }
    case 24:
      FGRaceQueueTransition(FS_RACE_QUIT);
      Queue(FG_LIGHTNING, FS_LIGHTNING_SCENARIO_SETUP);
      return 1;
    case 25:
      FGRaceQueueTransition(FS_RACE_QUIT);
      Queue(FG_SPEED_ZONE, FS_SPEEDZONE_SETUP);
      return 1;
    case 26: return 1;  // leaving the lightning selection changes nothing here
    case 27: Queue(FG_SPEED_ZONE, FS_SPEEDZONE_SHUTDOWN); return 1;
    case 28:
      GameManagerStopRace();
      Queue(FG_INTERFACE, FS_INTERFACE_LOADINGFRONTEND);
      return 1;
    case 30: Restart(); return 1;
    case 31: FGRaceQueueTransition(FS_RACE_REPLAY); return 1;
    case 32:
      // Here the guard covers the database resets too, so a repeated message cannot wipe a playoff
      // in progress.
      if (!flowManager.IsGroupStarted(FG_DRAVIN)) {
        QDbCompilePerformOp(nullptr, kSqlPlayoffNotStarted);
        QDbCompilePerformOp(nullptr, kSqlNoPlayoffDrivers);
        GameSetGameMode(GAMEMODE_PLAYOFF);
        flowManager.StartGroup(FG_SEASON, FS_SEASON_IDLE);
        flowManager.StartGroup(FG_DRAVIN, FS_DRAVIN_INIT_NEW);
        CompleteAchievement(165);
      }
      return 1;
    case 33:
      if (!flowManager.IsGroupStarted(FG_DRAVIN)) {
        DbUtilRestoreData(13, 0);
        GameSetGameMode(GAMEMODE_PLAYOFF);
        flowManager.StartGroup(FG_SEASON, FS_SEASON_IDLE);
        flowManager.StartGroup(FG_DRAVIN, FS_DRAVIN_INIT_CONTINUE);
      }
      return 1;
    case 34:
      // Messages 32 and 33 start both groups, so both are shut down together.
      Queue(FG_SEASON, FS_SEASON_SHUTDOWN);
      Queue(FG_DRAVIN, FS_DRAVIN_SHUTDOWN);
      return 1;
    case 35: Queue(FG_DRAVIN, FS_DRAVIN_RACE); return 1;
    case 36: DravinMgrSetContinueToNextRaceFlag(1); return 1;
    case 50: Queue(FG_CAREER, FS_CAREER_SERIES_MANAGEMENT); return 1;
    case 51:
      if (flowManager.GetActiveStage(FG_CAREER) != FS_CAREER_MANAGEMENT) Queue(FG_CAREER, FS_CAREER_MANAGEMENT);
      return 1;
    case 61: RaceWeekendUiStateStartSession(3); return 1;
    case 62:
      // Leaving the heat race re-runs the race set-up, which needs the race
      // group's modules (the random streams among them): outside a running
      // race it is taken and does nothing.
      if (!flowManager.IsGroupStarted(FG_RACE)) return 1;
      UnloadPitWhenQuitting();
      RaceWeekendExitSorvic125();
      return 1;
    case 63:
    case 64: {
      // Starting from 0 makes the answer "not started" if the query writes nothing. Message 63
      // reads the column that case 15 zeroes for a new season, and 64 the one that case 32 zeroes.
      u8 started = 0;
      QDbCompilePerformOp(nullptr, message == 63 ? kSqlSeasonStarted : kSqlPlayoffStarted, &started);
      if (out) out->AddInt(started);
      return 1;
    }
    default: return 0;
  }
}
