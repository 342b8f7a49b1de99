// Flow group 8, FGVictoryLaneC "Victory Lane Group": stages, transitions and module lists.
#include "game/flow/fggroups.h"
#include "game/flow/fmmodules.h"
#include "game/flow/racegroup.h"
#include "game/render/trackobj.h"

namespace {

// Plays the victory lane scene and the end-game sequence as one flow group. Init moves at once to
// the first animation segment; from there GSProcess() hands each frame to VictoryLaneProcess() or
// VictoryLaneEndCreditsProcess(), depending on the stage. Both routes finish in the shutdown
// state, where GSTransition() cleans up and queues the race group's next menu.
const FlowStageT _VictoryLaneGroupStages[] = {
    {FS_VICTORYLANE_INIT, "Victory lane init"},
    {FS_VICTORYLANE_ANIM_SEG_1, "Victory Lane anim seg #1"},
    {FS_VICTORYLANE_ANIM_SEG_2, "Victory Lane anim seg #2"},
    {FS_VICTORYLANE_ANIM_SEG_3, "Victory Lane anim seg #3"},
    {FS_VICTORYLANE_SHUTDOWN_STATE, "Shutdown state"},
    {FS_VICTORYLANE_END_GAME_INIT, "End-game init"},
    {FS_VICTORYLANE_END_GAME_PROCESS, "End-game process"},
    {FS_VICTORYLANE_END_GAME_SHUTDOWN, "End-game shutdown"},
    {-1, nullptr},
};

// The segments can be cut short: 182, 183 and 184 each lead to shutdown (185) or to the end-game
// stages (186). The end-game route also closes through 185, from 187 or 188, and 185 has no listed
// way out.
const FlowStageTransitionT _VictoryLaneTransitions[] = {
    {181, 182}, {182, 183}, {183, 184}, {184, 185}, {182, 185}, {183, 185}, {184, 185}, {182, 186},
    {183, 186}, {184, 186}, {186, 187}, {187, 188}, {187, 185}, {188, 185},
    {-1, -1},
};

// Stages 181, 182, 183, 184, 185, 186, 187, 188.
const FlowModuleListEntryT _VictoryLaneInitModules[] = {
    {&FMResource}, {&FMLogicalTrack}, {&FMAnimVictoryLane}, {&FMLogicalCar}, {&FMTime}, {&FMRand},
    {&FMGameManager}, {&FMSoundData}, {&FMEnvMgr}, {&FMSimpleObject}, {&FMGlib}, {&FMGlibRender},
    {&FMParticleSys}, {&FMMotionObj}, {&FMCamera}, {&FMRenderSky}, {&FMRenderCar}, {&FMSoundEffects},
    {&FMMotionBlur}, {&FMSoundSwapPreRace}, {&FMVictoryLane}, {nullptr},
};

// All eight stages share one list, so a module added to it applies to the whole scene, end-game
// stages included.
const GSStageModuleListT _victorylaneStageLists[] = {
    {FS_VICTORYLANE_INIT, _VictoryLaneInitModules},
    {FS_VICTORYLANE_ANIM_SEG_1, _VictoryLaneInitModules},
    {FS_VICTORYLANE_ANIM_SEG_2, _VictoryLaneInitModules},
    {FS_VICTORYLANE_ANIM_SEG_3, _VictoryLaneInitModules},
    {FS_VICTORYLANE_SHUTDOWN_STATE, _VictoryLaneInitModules},
    {FS_VICTORYLANE_END_GAME_INIT, _VictoryLaneInitModules},
    {FS_VICTORYLANE_END_GAME_PROCESS, _VictoryLaneInitModules},
    {FS_VICTORYLANE_END_GAME_SHUTDOWN, _VictoryLaneInitModules},
    {-1, nullptr},
};

}  // namespace

const FlowStageT* FGVictoryLaneC::GSGetStageList() const { return _VictoryLaneGroupStages; }
const FlowStageTransitionT* FGVictoryLaneC::GSGetTransitionList() const { return _VictoryLaneTransitions; }
const FlowModuleListEntryT* FGVictoryLaneC::GSGetStageModuleList(int stage) const {
  return GSFindStageModuleList(_victorylaneStageLists, stage);
}
const char* FGVictoryLaneC::GSGetGroupName() const { return "Victory Lane Group"; }

void FGVictoryLaneC::GSProcess() {
  const int stage = flowManager.GetActiveStage(FG_VICTORY_LANE);
  // The range tests below rely on the stage numbers staying in order: 182 to 185 go to the scene,
  // shutdown state included, and 186 to 188 to the end-game code. A new stage numbered inside a
  // range is routed with it.
  if (stage == FS_VICTORYLANE_INIT)
    flowManager.QueueTransition(FG_VICTORY_LANE, FS_VICTORYLANE_ANIM_SEG_1);
  else if (stage >= FS_VICTORYLANE_ANIM_SEG_1 && stage <= FS_VICTORYLANE_SHUTDOWN_STATE)
    VictoryLaneProcess(stage);
  else if (stage >= FS_VICTORYLANE_END_GAME_INIT && stage <= FS_VICTORYLANE_END_GAME_SHUTDOWN)
    VictoryLaneEndCreditsProcess(stage);
}

// The scene's end hands the race group its post-race menu.
u8 FGVictoryLaneC::GSTransition(int from, int to) {
  GSNoteUnlistedTransition(FG_VICTORY_LANE, GSGetTransitionList(), from, to);
  // Tests the target alone, so a skipped segment and a finished end-game sequence get the same
  // cleanup and menu. Stage 188 does not trigger this; its move to 185 does.
  if (to == FS_VICTORYLANE_SHUTDOWN_STATE) {
    VictoryLaneCleanup();
    FGRaceQueueTransition(FS_RACE_VICTORYLANE_POSTRACEMENU);
  }
  return 1;
}
