// The fifteen flow groups of the game.
#pragma once
#include "game/flow/gsflow.h"

#define GS_DECLARE_FLOW_GROUP(Class)                                              \
  class Class : public FlowGroupC {                                               \
   public:                                                                        \
    void GSProcess() override;                                                    \
    u8 GSTransition(int fromStage, int toStage) override;                         \
    const FlowStageT* GSGetStageList() const override;                            \
    const FlowStageTransitionT* GSGetTransitionList() const override;             \
    const FlowModuleListEntryT* GSGetStageModuleList(int stage) const override;   \
    const char* GSGetGroupName() const override;                                  \
  }

GS_DECLARE_FLOW_GROUP(FGMainC);  // 0 "Main Group"
GS_DECLARE_FLOW_GROUP(FGInterfaceC);  // 1 "Interface_Group"
GS_DECLARE_FLOW_GROUP(FGRaceC);  // 2 "Race_Group"
GS_DECLARE_FLOW_GROUP(FGQuickRaceC);  // 3 "Quick_Race_Group"
GS_DECLARE_FLOW_GROUP(FGSeasonC);  // 4 "Season Group"
GS_DECLARE_FLOW_GROUP(FGCareerC);  // 5 "Career Group"
GS_DECLARE_FLOW_GROUP(FGMemoryCardC);  // 6 "Memory Card Group"
GS_DECLARE_FLOW_GROUP(FGLightningC);  // 7 "Lightning_Group"
GS_DECLARE_FLOW_GROUP(FGVictoryLaneC);  // 8 "Victory Lane Group"
GS_DECLARE_FLOW_GROUP(FGSpeedZoneC);  // 9 "SpeedZone_Group"
GS_DECLARE_FLOW_GROUP(FGSimulationC);  // 10 "Simulation_Group"
GS_DECLARE_FLOW_GROUP(FGPrologueC);  // 11 "Prologue_Group"
GS_DECLARE_FLOW_GROUP(FGBootC);  // 12 "Boot_Group"
GS_DECLARE_FLOW_GROUP(FGDravinC);  // 13 "Dravin Group"
GS_DECLARE_FLOW_GROUP(FGAutosaveC);  // 14 "AutoSave_Group"

// The front-end frame's running average of frame times in milliseconds after
// a frame at time now: each frame counts as 8 to 67 ms, the average stays
// within 16.67 to 133 ms.
f32 FGInterfaceFrontEndFrameAverage(u32 now);
// Whether the front-end frame takes the memory card's messages with the boot
// and autosave groups in these stages (-1: not started): only while neither
// checks the card, or while one formats it.
bool FGInterfaceTakesCardMessages(int boot, int autosave);

// The group's active stage, or -1 while it is not started.
int GSStageOf(int groupId);
// The simulation group's cancel mark: a screen cancels a running simulation
// with it, the group's check stage clears it.
void NGSimulation_SetCancelSimulationFlag(unsigned char cancel);
class ScenarioC;
// True when a speed-zone race should leave for its post-race menu: the
// scenario is finished or must end now, and the game time is past its exit
// time; never without a scenario.
bool SpeedZoneShouldExit(ScenarioC* scenario);
