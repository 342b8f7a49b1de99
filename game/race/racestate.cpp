// Race state and the statistics manager's table reset.
//
// [SECTION] stage table
// [SECTION] race type and transitions
// [SECTION] accessors
// [SECTION] statistics manager
#include "game/race/racestate_local.h"

#include "Source/Common/q7db/q7db_sql.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/racemodes.h"
#include "game/race/eventqueue.h"
#include "game/race/input.h"
#include "game/race/racemonitor.h"
#include "ui/host/vui.h"

// Holds the state of the current race session and decides when a new race type takes effect. A
// type is queued by RSStartRaceType and applied by RSTransition, which writes it to the database,
// steps the weekend session and reads the type back into the shared state. RSInit has to run
// first, as the race stage reads as none until then. The stage itself is not stored here but
// derived from the flow manager's stage through a table. The statistics manager at the end just
// empties its two tables and keeps a started flag.
RSRaceState_t _rsRaceState = {0, RS_FLAG_NONE, 0, 0, RS_RACETYPE_NONE, RS_RACETYPE_NONE, 0};
u8 _rsInit = 0;
// Raised in RSTransition when a race gives way to happy hour in the all-star heat format, and
// lowered by RSInit.
u8 RS_bWeWereInTheSorvic125GoingIntoHappyHourPleaseMakeSureToResetTheRaceLogicOtherwiseBadThingsWillHappen = 0;

// ============================================================================
// [SECTION] stage table
// ============================================================================

namespace {
struct StageRow {
  int flowStage;
  s32 raceStage;
};
// Several flow stages may share one race stage, so the table cannot be read backwards to a single
// flow stage. A flow stage without a row counts as no stage.
constexpr StageRow kStages[] = {
    {FS_RACE_RACEPREGREEN, RS_STAGE_PREGREEN},
    {FS_RACE_RACEWEEKEND, RS_STAGE_RACE},
    {FS_RACE_TRANSITIONTORACEWEEKEND, RS_STAGE_RACE},
    {FS_RACE_TRANSITIONTORACE, RS_STAGE_RACE},
    {FS_RACE_RACE, RS_STAGE_RACE},
    {FS_RACE_QC_COOLDOWN, RS_STAGE_QC_COOLDOWN},
    {FS_RACE_QC_PACECAR, RS_STAGE_QC_PACECAR},
    {FS_RACE_QC_PITTING, RS_STAGE_QC_PITTING},
    {FS_RACE_QC_POSTPIT_PACE, RS_STAGE_QC_POSTPIT_PACE},
    {FS_RACE_QC_OUT_OF_FUEL, RS_STAGE_QC_OUT_OF_FUEL},
    {FS_RACE_QC_RESTART, RS_STAGE_QC_RESTART},
    {FS_RACE_QC_FINISH, RS_STAGE_QC_FINISH},
    {FS_RACE_QC_WRECKREPLAY, RS_STAGE_QC_WRECKREPLAY},
    {FS_RACE_POSTRACE, RS_STAGE_POSTRACE},
    {FS_RACE_CELEBRATION, RS_STAGE_CELEBRATION},
    {FS_RACE_VICTORYLANE, RS_STAGE_VICTORYLANE},
    {FS_RACE_REPLAY, RS_STAGE_REPLAY},
    {FS_RACE_MARKETING, RS_STAGE_MARKETING},
    {FS_RACE_PAUSE, RS_STAGE_PAUSE},
    {FS_RACE_ALLSTAR_RESTART, RS_STAGE_ALLSTAR_RESTART},
    {FS_RACE_ALLSTAR_ADVANCESEGMENT, RS_STAGE_ALLSTAR_SEGMENT},
    {FS_RACE_ALLSTAR_PACE_BREAK, RS_STAGE_ALLSTAR_SEGMENT},
    {FS_RACE_BLACKFLAG_COOLDOWN, RS_STAGE_BLACKFLAG_COOLDOWN},
    {FS_RACE_BLACKFLAG_MENU, RS_STAGE_BLACKFLAG_MENU},
};

// Race-weekend sessions.
constexpr s32 kSessionPractice = 1;
constexpr s32 kSessionQualify = 2;
constexpr s32 kSessionHeatRace = 3;
constexpr s32 kSessionHappyHour = 4;
constexpr s32 kSessionRace = 6;
constexpr s32 kAllStarHeatFormat = 3;
constexpr s32 kNumInputChannels = 5;

// select 'PYTR' into :u8 from 'FNIG'
constexpr char kSqlGetRaceType[] = "\x91 'PYTR' \x97 \x83 \x96 'FNIG'";
// update 'FNIG' set 'PYTR' = :u32
constexpr char kSqlSetRaceType[] = "\x9C 'FNIG' \x9E 'PYTR' = \x85";
// delete from 'TTSR'
constexpr char kSqlClearRaceStats[] = "\x95 \x96 'TTSR'";
// delete from 'SRRD'
constexpr char kSqlClearDriverRaceStats[] = "\x95 \x96 'SRRD'";

u8 g_statMgrStarted = 0;
// The type last stored, for when the database cannot answer.
s32 g_storedRaceType = RS_RACETYPE_NONE;

void StoreRaceType(s32 raceType) {
  // Remembered before the write, so ReloadRaceType has the right type even if the database refuses
  // the update.
  g_storedRaceType = raceType;
  // Written as an unsigned byte and read back through s8, so a negative type survives: -1 goes in
  // as 255 and comes back as -1.
  QDbCompilePerformOp(nullptr, kSqlSetRaceType, u32(u8(raceType)));
}

void ReloadRaceType() {
  u8 stored = 0;
  if (QDbCompilePerformOp(nullptr, kSqlGetRaceType, &stored) == QDB_ERROR_NONE) {
    _rsRaceState.raceType = s8(stored);
  } else {
    _rsRaceState.raceType = g_storedRaceType;
  }
}

void EndPitting() {
  for (s32 c = 0; c < kNumInputChannels; ++c) InputMgrEndPitting(c);
}

void SetQualifyingTimes() {
  // Results are generated only if some player still lacks a time; times already set are kept.
  if (!QualifyPlayerAllPlayersHaveQualifyTimes()) QualifyPlayerGenerateQualifyingResults();
}

// Moves the race-weekend session forward to the queued type, never back.
void StepSession(s32 queued) {
  const s32 session = RaceWeekendGetSession();
  switch (queued) {
    case RS_RACETYPE_PRACTICE:
      if (session < kSessionPractice) RaceWeekendSetSessionImmediate(kSessionPractice);
      break;
    case RS_RACETYPE_QUALIFY:
      if (session < kSessionQualify) RaceWeekendSetSessionImmediate(kSessionQualify);
      break;
    case RS_RACETYPE_HAPPYHOUR:
      if (session < kSessionHappyHour) RaceWeekendSetSessionImmediate(kSessionHappyHour);
      // Done even when the session did not change, since qualifying may have been skipped.
      SetQualifyingTimes();
      break;
    case RS_RACETYPE_RACE:
      if (GameGetAllStarType() == kAllStarHeatFormat && !AllStarSorvicComplete()) {
        // The qualifying duels run first, as the heat race.
        if (session != kSessionHeatRace) RaceWeekendSetSessionImmediate(kSessionHeatRace);
      } else {
        // A simulated appointment and game mode 7 leave the weekend session as it is, but the
        // qualifying times are still made sure of below.
        if (session != kSessionRace && !RSIM_IsCurrentlySimulating() && GameGetGameMode() != 7)
          RaceWeekendSetSessionImmediate(kSessionRace);
        SetQualifyingTimes();
      }
      break;
    default:
      break;
  }
}
}  // namespace

s32 RSRaceStageOfFlowStage(int flowStage) {
  for (const StageRow& row : kStages)
    if (row.flowStage == flowStage) return row.raceStage;
  // Also the answer for -1, which the default query gives while the race group is not running.
  return RS_STAGE_NONE;
}

// ============================================================================
// [SECTION] race type and transitions
// ============================================================================

void RSInit() {
  // Clears the queue and flags, then stores the race type that fits the mode: race for modes 3 and
  // 7 and for a simulation, practice for a normal weekend. The order of the tests matters, since a
  // mode listed first wins over a running simulation group.
  _rsInit = 1;
  _rsRaceState.queuedRaceType = RS_RACETYPE_NONE;
  _rsRaceState.endedOnCaution = 0;
  RS_bWeWereInTheSorvic125GoingIntoHappyHourPleaseMakeSureToResetTheRaceLogicOtherwiseBadThingsWillHappen = 0;
  _rsRaceState.pending = 0;
  _rsRaceState.flag = RS_FLAG_NONE;
  _rsRaceState.greenFlagTime = 0;
  EndPitting();
  const s32 mode = GameGetGameMode();
  if (mode == 3 || mode == 7) {
    StoreRaceType(RS_RACETYPE_RACE);
    NSndRefreshSettings();
  } else if (mode == 4 || flowManager.IsGroupStarted(FG_SPEED_ZONE)) {
    // Lightning and speed zone set their own race type.
  } else if (flowManager.IsGroupStarted(FG_SIMULATION)) {
    StoreRaceType(RS_RACETYPE_RACE);
  } else {
    StoreRaceType(RS_RACETYPE_PRACTICE);
    // Only the normal weekend rebuilds its session list; a simulation keeps the one it has.
    RaceWeekendReset();
    RaceWeekendInitSessionList();
    NSndRefreshSettings();
  }
  // With pending cleared above, this applies no queued type and simply loads the stored one into
  // the state.
  RSTransition();
}

// Resets the state in memory; the type in the database stays as last stored.
void RSShutdown() {
  _rsRaceState.raceType = RS_RACETYPE_NONE;
  _rsRaceState.queuedRaceType = RS_RACETYPE_NONE;
  _rsRaceState.pending = 0;
  _rsInit = 0;
}

void RSTransition() {
  // The queued type is not cleared once applied, so RSGetQueuedRaceType still returns it and a
  // restart applies it again.
  const s32 queued = _rsRaceState.queuedRaceType;
  if (_rsRaceState.pending) {
    // A restart with nothing queued keeps the stored type rather than
    // storing "none" over it.
    if (queued != RS_RACETYPE_NONE) StoreRaceType(queued);
    StepSession(queued);
    _rsRaceState.pending = 0;
  }
  // Compares the outgoing type with the queued one, so it has to stand before the reload that
  // replaces raceType.
  if (_rsRaceState.raceType == RS_RACETYPE_RACE && queued == RS_RACETYPE_HAPPYHOUR &&
      GameGetAllStarType() == kAllStarHeatFormat)
    RS_bWeWereInTheSorvic125GoingIntoHappyHourPleaseMakeSureToResetTheRaceLogicOtherwiseBadThingsWillHappen = 1;
  ReloadRaceType();
}

// Takes effect at the next RSTransition, not here. A second call before then replaces the first.
void RSStartRaceType(s32 raceType) {
  _rsRaceState.queuedRaceType = raceType;
  _rsRaceState.pending = 1;
}

s32 RSGetQueuedRaceType() { return _rsRaceState.queuedRaceType; }

// Leaves the queued type alone and marks it pending, so the next RSTransition stores the same type
// once more.
void RSRestart() {
  EndPitting();
  GameSetRestart(1);
  // No delayed flag event may outlive the restart.
  EQFlushDelayedEvents();
  _rsRaceState.pending = 1;
}

// ============================================================================
// [SECTION] accessors
// ============================================================================

void RSSetEndedOnCaution(u8 on) { _rsRaceState.endedOnCaution = on; }
u8 RSEndedOnCaution() { return _rsRaceState.endedOnCaution; }
void RSSetRaceFlag(s32 flag) { _rsRaceState.flag = flag; }
s32 RSGetRaceFlag() { return _rsRaceState.flag; }

// The first nonzero tick also becomes the race start time, and later green flags move just the
// green flag time. Ticks of 500 and then 900 leave 900 and 500. A tick of 0 clears both for a new
// race.
void RSSetGreenFlagTime(u32 tick) {
  _rsRaceState.greenFlagTime = tick;
  if (tick == 0) _rsRaceState.raceStartTime = 0;
  if (_rsRaceState.raceStartTime == 0) _rsRaceState.raceStartTime = tick;
}
u32 RSGetGreenFlagTime() { return _rsRaceState.greenFlagTime; }
u32 RSGetRaceStartTime() { return _rsRaceState.raceStartTime; }

s32 RSGetRaceType() { return _rsRaceState.raceType; }
u8 RSRaceTypeIsDemo() { return _rsRaceState.raceType == RS_RACETYPE_DEMO ? 1 : 0; }
u8 RSRaceTypeIsLightning() { return _rsRaceState.raceType == RS_RACETYPE_LIGHTNING ? 1 : 0; }
// Goes by the UI's answer, not by raceType.
u8 RSRaceTypeIsRaceWeekend() { return VuiIsRaceWeekend() ? 1 : 0; }

u8 RSGameModeHasSingleRace() {
  const s32 mode = GameGetGameMode();
  return (mode == 0 || mode == 3) ? 1 : 0;
}
u8 RSGameModeHasMultipleRaces() { return RSGameModeHasSingleRace() ? 0 : 1; }

// False during the race weekend menus, a demo, an all-star segment change or a replay.
u8 RSRaceIsInteractive() {
  if (RSRaceTypeIsRaceWeekend()) return 0;
  if (_rsRaceState.raceType == RS_RACETYPE_DEMO) return 0;
  if (RSGetRaceStage() == RS_STAGE_ALLSTAR_SEGMENT) return 0;
  return RSRaceStageIsReplay() ? 0 : 1;
}

namespace {
int FlowStageOfRaceGroup() {
  return flowManager.IsGroupStarted(FG_RACE) ? flowManager.GetActiveStage(FG_RACE) : -1;
}
// A function pointer, so the stage can come from another source than the flow manager; passing
// null to RSSetFlowStageQuery restores the default.
RSFlowStageQueryT g_flowStage = FlowStageOfRaceGroup;
}  // namespace

void RSSetFlowStageQuery(RSFlowStageQueryT query) { g_flowStage = query ? query : FlowStageOfRaceGroup; }
int RSGetFlowStage() { return g_flowStage(); }

s32 RSGetRaceStage() {
  // Until RSInit has run, the flow stage is not even asked for.
  if (!_rsInit) return RS_STAGE_NONE;
  return RSRaceStageOfFlowStage(g_flowStage());
}

u8 RSRaceStageIsCaution() {
  const s32 stage = RSGetRaceStage();
  // Goes by number, so the order of the RS_STAGE values matters: a stage added between 4 and 11
  // would count as a caution.
  return (stage >= 4 && stage <= 11) ? 1 : 0;
}

u8 RSRaceStageIsReplay() {
  const s32 stage = RSGetRaceStage();
  return (stage == RS_STAGE_QC_WRECKREPLAY || stage == RS_STAGE_REPLAY) ? 1 : 0;
}

// ============================================================================
// [SECTION] statistics manager
// ============================================================================

void StatMgrInit() {
  // Both tables are emptied on every call, whether or not the manager was already started.
  QDbCompilePerformOp(nullptr, kSqlClearRaceStats);
  QDbCompilePerformOp(nullptr, kSqlClearDriverRaceStats);
  g_statMgrStarted = 1;
}

// The rows stay in the database until the next StatMgrInit.
void StatMgrShutdown() { g_statMgrStarted = 0; }
