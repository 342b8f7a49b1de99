// Flow group 10, FGSimulationC "Simulation_Group": stages, transitions and module lists.
#include "game/flow/fggroups.h"
#include "game/flow/fmmodules.h"
#include "game/flow/gamemanager.h"
#include "game/modes/seasonmgr.h"
#include "game/race/racesim.h"
#include "game/render/anim.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"

namespace {

// Simulates queued race appointments for a career or a season, then starts the next race outside
// the simulation. GSProcess() acts on the active stage: Check() decides whether to go on, Begin
// marks the simulation active, Run() simulates one appointment, and End() returns to Check() while
// the queue holds more. Pause has no action here and lasts until a transition is queued from
// elsewhere. The cancel flag is read in Check() alone, so a cancel does not break off an
// appointment in Run().
const FlowStageT _NGSimulation_GroupStages[] = {
    {FS_SIMULATION_CHECK, "Simulation Check"},
    {FS_SIMULATION_BEGIN, "Simulation Begin"},
    {FS_SIMULATION_RUN, "Simulation Run"},
    {FS_SIMULATION_PAUSE, "Simulation Pause"},
    {FS_SIMULATION_END, "Simulation End"},
    {FS_SIMULATION_STOP, "Simulation Stop"},
    {-1, nullptr},
};

// A paused simulation resumes at Begin (196 to 194), not at Check. Of the listed moves only 197 to
// 193 leads back to Check, so its tests run again after End.
const FlowStageTransitionT _NGSimulation_Transitions[] = {
    {193, 194}, {193, 196}, {193, 197}, {193, 198}, {194, 195}, {195, 196}, {196, 194}, {196, 197},
    {196, 198}, {195, 197}, {197, 193},
    {-1, -1},
};

// Stage 193.
const FlowModuleListEntryT _NGSimulation_CheckModules[] = {
    {nullptr},
};

// Stage 194.
const FlowModuleListEntryT _NGSimulation_BeginModules[] = {
    {nullptr},
};

// Stage 195.
const FlowModuleListEntryT _NGSimulation_RunModules[] = {
    {&FMRaceSimulator}, {&FMPlayerManager}, {nullptr},
};

// Stage 196.
const FlowModuleListEntryT _NGSimulation_PauseModules[] = {
    {nullptr},
};

// Stage 197.
const FlowModuleListEntryT _NGSimulation_EndModules[] = {
    {nullptr},
};

// Stage 198.
const FlowModuleListEntryT _NGSimulation_StopModules[] = {
    {nullptr},
};

const GSStageModuleListT _simulationStageLists[] = {
    {FS_SIMULATION_CHECK, _NGSimulation_CheckModules},
    {FS_SIMULATION_BEGIN, _NGSimulation_BeginModules},
    {FS_SIMULATION_RUN, _NGSimulation_RunModules},
    {FS_SIMULATION_PAUSE, _NGSimulation_PauseModules},
    {FS_SIMULATION_END, _NGSimulation_EndModules},
    {FS_SIMULATION_STOP, _NGSimulation_StopModules},
    {-1, nullptr},
};

}  // namespace

const FlowStageT* FGSimulationC::GSGetStageList() const { return _NGSimulation_GroupStages; }
const FlowStageTransitionT* FGSimulationC::GSGetTransitionList() const { return _NGSimulation_Transitions; }
const FlowModuleListEntryT* FGSimulationC::GSGetStageModuleList(int stage) const {
  return GSFindStageModuleList(_simulationStageLists, stage);
}
const char* FGSimulationC::GSGetGroupName() const { return "Simulation_Group"; }

namespace {
u8 _ngsimulation_bCancelSimulation = 0;

// While the UI is not started the call is dropped without notice, so callers queue their own stage
// changes and do not depend on it for them.
void CallUi(const char* function) {
  if (VuiIsStarted()) IvoxCallFunction(function, nullptr, nullptr, 0);
}

// 193: whether the run may go on, with the cancel and the career's
// backup-driver checks. A season's calendar cancels its simulation with the
// same flag as the career's, so the flag is read outside the career too.
void Check() {
  if (RSIM_NumApptsOnQueue() == 0) {
    flowManager.QueueTransition(FG_SIMULATION, FS_SIMULATION_END);
    return;
  }
  if (_ngsimulation_bCancelSimulation) {
    // Cleared before the call so that one cancel is reported once. No transition is queued on this
    // path.
    _ngsimulation_bCancelSimulation = 0;
    CallUi("_global.StopSimulation");
    return;
  }
  if (!flowManager.IsGroupStarted(FG_CAREER)) {
    flowManager.QueueTransition(FG_SIMULATION, FS_SIMULATION_BEGIN);
    return;
  }
  SeasonAppointmentT next;
  RSIM_GetNextAppointment(&next);
  const s32 series = GameGetSeriesFromRaceId(next.raceId);
  // A backup driver the player can no longer pay is let go before he races.
  const s32 backup = HiredDriverManagerC::GetHiredBackupDriver(series);
  // -1 means no backup driver is hired for the series. The comparison is strict: with a salary of
  // 500, a balance of 500 keeps him and 499 lets him go.
  if (backup != -1 && EconomyManagerC::GetBalance() < HiredDriverManagerC::GetHiredBackupDriverSalary(backup)) {
    // Called before the firing, so the UI function is invoked while the driver is still hired.
    CallUi("_global.CheckSimulation");
    HiredDriverManagerC::FireBackupDriver(backup);
    flowManager.QueueTransition(FG_SIMULATION, FS_SIMULATION_PAUSE);
    return;
  }
  flowManager.QueueTransition(FG_SIMULATION, FS_SIMULATION_BEGIN);
}

// 195: one appointment a frame.
void Run() {
  RSIM_SimulateAppt();
  if (flowManager.IsGroupStarted(FG_CAREER)) {
    SeasonAppointmentT done;
    RSIM_GetCurrentAppointment(&done);
    // In a career the run pauses only if bit 0x20 is set and the all-star type is not 6. Sessions
    // of 0x21 with another type pause; 0x01 goes straight to End, which picks up the next
    // appointment through Check.
    if (!(done.sessions & 0x20) || GameGetAllStarType() == 6) {
      flowManager.QueueTransition(FG_SIMULATION, FS_SIMULATION_END);
    } else {
      flowManager.QueueTransition(FG_SIMULATION, FS_SIMULATION_PAUSE);
      CallUi("_global.PauseSimulation");
    }
  } else if (flowManager.IsGroupStarted(FG_SEASON)) {
    flowManager.QueueTransition(FG_SIMULATION, FS_SIMULATION_PAUSE);
    CallUi("_global.PauseSimulation");
  }
}

// 197: on to the next check, or the player's own race.
void End() {
  // Undoes the 1 set in the Begin stage, also between two appointments; Begin sets it again on the
  // next round.
  RSIM_SetSimulationActivity(0);
  if (RSIM_NumApptsOnQueue() != 0) {
    flowManager.QueueTransition(FG_SIMULATION, FS_SIMULATION_CHECK);
    return;
  }
  flowManager.StopGroup(FG_SIMULATION);
  if (RSIM_IsSimulatingPastEvents()) RSIM_FinishSimulatingPastEvents();
  CallUi("_global.EndSimulation");
  SeasonAppointmentT next;
  SeasonMgrGetNextAppt(&next);
  // 0xFFFF marks that there is no next appointment, so the group stops without starting a race.
  if (next.raceId == 0xFFFF) return;
  if (flowManager.IsGroupStarted(FG_CAREER)) {
    CareerMgrStartAppt(&next);
    // The appointment is started either way; when an autograph game is to be offered, the move to
    // the race stage is not queued here.
    if (!AutographShouldOfferGame()) flowManager.QueueTransition(FG_CAREER, FS_CAREER_RACE);
  } else {
    GameSetGameMode(GAMEMODE_SEASON);
    SeasonMgrStartAppt(&next);
    flowManager.QueueTransition(FG_SEASON, FS_SEASON_RACE);
  }
}
}  // namespace

void NGSimulation_SetCancelSimulationFlag(unsigned char cancel) { _ngsimulation_bCancelSimulation = cancel; }

void FGSimulationC::GSProcess() {
  switch (flowManager.GetActiveStage(FG_SIMULATION)) {
    case FS_SIMULATION_CHECK: Check(); break;
    case FS_SIMULATION_BEGIN:
      RSIM_SetSimulationActivity(1);
      flowManager.QueueTransition(FG_SIMULATION, FS_SIMULATION_RUN);
      break;
    case FS_SIMULATION_RUN: Run(); break;
    case FS_SIMULATION_END: End(); break;
    case FS_SIMULATION_STOP: {
      RSIM_ClearQueuedAppointments();
      flowManager.StopGroup(FG_SIMULATION);
      SeasonAppointmentT none{};
      // Zero would pass End()'s test as a real race, so the empty appointment needs 0xFFFF set
      // explicitly.
      none.raceId = 0xFFFF;
      SeasonMgrSetNextAppt(&none);
      break;
    }
    default: break;
  }
}
u8 FGSimulationC::GSTransition(int from, int to) {
  GSNoteUnlistedTransition(FG_SIMULATION, GSGetTransitionList(), from, to);
  return 1;
}
