// Flow group 5, FGCareerC "Career Group": stages, transitions and module lists.
#include "game/flow/fggroups.h"
#include "game/flow/fmmodules.h"
#include "game/flow/gamemanager.h"
#include "game/modes/allstar.h"
#include "game/modes/career.h"
#include "game/modes/seasonmgr.h"
#include "game/race/racesim.h"
#include "ui/host/uiservices.h"
#include "ui/host/vui.h"
#include "ui/screens/createadriver.h"

namespace {

// Runs career mode as a small stage machine centred on the management stage, with races and series
// management as excursions from it. GSProcess moves on from the first and last stages by itself;
// GSTransition ties a race to the interface group's loading stage and, for one race type, to the
// speed-zone group. The file also holds the career series chosen in the front end and passes
// changes of it to the car and driver-creation code.
const FlowStageT _careerGroupStages[] = {
    {FS_CAREER_INIT, "Career Init"},
    {FS_CAREER_MANAGEMENT, "Career Management"},
    {FS_CAREER_SERIES_MANAGEMENT, "Career Series Management"},
    {FS_CAREER_RACE, "Career Race"},
    {FS_CAREER_SHUTDOWN, "Career Shutdown"},
    {-1, nullptr},
};

// Management, 75, is the centre: 76 and 77 are entered from it and return to it, and shutdown, 78,
// is reached only from there.
const FlowStageTransitionT _careerTransitions[] = {
    {74, 75}, {75, 76}, {76, 75}, {75, 77}, {77, 75}, {75, 78},
    {-1, -1},
};

// Stage 74.
const FlowModuleListEntryT _careerSetupModules[] = {
    {&FMSeasonStatMgr}, {&FMCareer}, {&FMResource}, {&FMGameSettings}, {&FMPlayerManager}, {nullptr},
};

// Stage 75.
const FlowModuleListEntryT _careerSeriesModules[] = {
    {&FMSeasonStatMgr}, {&FMCareer}, {&FMResource}, {&FMGameSettings}, {&FMUserProfilesInGame},
    {&FMPlayerManager}, {nullptr},
};

// Stages 76, 77.
const FlowModuleListEntryT _careerModules[] = {
    {&FMSeasonStatMgr}, {&FMCareer}, {&FMResource}, {&FMGameSettings}, {&FMUserProfilesInGame},
    {&FMPlayerManager}, {nullptr},
};

// Stage 78.
const FlowModuleListEntryT _careerShutdownModules[] = {
    {nullptr},
};

// Shutdown maps to a list holding just the terminator, so it names no modules but still has a row
// of its own.
const GSStageModuleListT _careerStageLists[] = {
    {FS_CAREER_INIT, _careerSetupModules},
    {FS_CAREER_MANAGEMENT, _careerSeriesModules},
    {FS_CAREER_SERIES_MANAGEMENT, _careerModules},
    {FS_CAREER_RACE, _careerModules},
    {FS_CAREER_SHUTDOWN, _careerShutdownModules},
    {-1, nullptr},
};

}  // namespace

const FlowStageT* FGCareerC::GSGetStageList() const { return _careerGroupStages; }
const FlowStageTransitionT* FGCareerC::GSGetTransitionList() const { return _careerTransitions; }
const FlowModuleListEntryT* FGCareerC::GSGetStageModuleList(int stage) const {
  return GSFindStageModuleList(_careerStageLists, stage);
}
const char* FGCareerC::GSGetGroupName() const { return "Career Group"; }

namespace {
s32 _Career_eFESeries = SERIES_TOP;
}  // namespace

s32 CareerGetFESeries() { return _Career_eFESeries; }

// Change the series through this setter: writing the variable alone would leave BakeableCarC and
// the create-a-driver screen on the old series.
void CareerSetFESeries(s32 series) {
  _Career_eFESeries = series;
  BakeableCarC::SetSeriesAll(series);
  CreateADriverSetSeries(series);
}

// Only init and shutdown act here. The other stages stay put until a transition is queued from
// elsewhere, such as FGInterfaceC::GSTransition asking for management on the way back to the front
// end.
void FGCareerC::GSProcess() {
  switch (flowManager.GetActiveStage(FG_CAREER)) {
    case FS_CAREER_INIT: flowManager.QueueTransition(FG_CAREER, FS_CAREER_MANAGEMENT); break;
    case FS_CAREER_SHUTDOWN: flowManager.StopGroup(FG_CAREER); break;
    default: break;
  }
}

u8 FGCareerC::GSTransition(int from, int to) {
  GSNoteUnlistedTransition(FG_CAREER, GSGetTransitionList(), from, to);
  if (to == FS_CAREER_RACE) {
    LoadingPrepForLoad();
    flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_LOADINGINGAME);
    // A testing appointment runs as a speed-zone session.
    if (!RSIM_IsCurrentlySimulating()) {
      // The appointment is looked up only when no simulation is running, so a simulated race never
      // brings up the speed-zone group from here.
      SeasonAppointmentT appt;
      SeasonMgrGetCurrentAppt(&appt);
      if (AllStarGetTypeByRaceId(appt.raceId) == 6) flowManager.QueueTransition(FG_SPEED_ZONE, FS_SPEEDZONE_PRESSSTART);
    }
  } else if (from == FS_CAREER_RACE && to == FS_CAREER_MANAGEMENT && flowManager.IsGroupStarted(FG_SPEED_ZONE)) {
    // Undoes the speed-zone start made on entering the race. The condition above requires the
    // group to be running, so an ordinary race returning to management skips both the stop and the
    // driver restore.
    flowManager.StopGroup(FG_SPEED_ZONE);
    CareerMgrRestoreCachedDriverInfo();
  }
  return 1;
}
