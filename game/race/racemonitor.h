// Race monitor: running order, intervals and race statistics.
#pragma once
#include "platform/types.h"
struct Car_t;

// Starts the race monitor.
void RMOInit();
// Stops the race monitor and frees its buffers.
void RMOShutdown();
// Does nothing.
void RMORaceStatsExit();
// The car at a 0-based race position; null when none.
Car_t* RMOGetCarByPosition(s32 position);
class RTIntervalMgrC {
 public:
  // Creates the real-time interval manager.
  static void Create();
  // Destroys the real-time interval manager.
  static void Destroy();
};
// Empties the race statistics tables (race and driver race statistics).
void StatMgrInit();
// Marks the statistics manager stopped.
void StatMgrShutdown();
// Creates the race simulator's appointment queue.
void RSIM_Init();
// Destroys the race simulator's appointment queue.
void RSIM_Shutdown();
// Resets the race-logic data of every car.
void RMOInitLogicData();
// A car's start position in the race.
void RMOSetRaceStartPosition(s32 carIndex, u8 position);
// A car's race-logic data for a new session.
void RMOInitRaceLogicData(Car_t* car, s32 position, s32 raceState);
// A car's current race position.
void RMOSetRacePosition(s32 carIndex, s32 position);
// Keeps the race simulator's background work going.
void RSIM_AsyncProcessUpdate();
// Plain per-car fields of the race monitor, car index first.
void RMOSetCarState(s32 carIndex, s32 state);
void RMOSetCarActive(s32 carIndex, u8 on);
void RMOSetCarCollidable(s32 carIndex, u8 on);
void RMOSetCarIsInPits(s32 carIndex, u8 on);
void RMOSetCarIsOnRoad(s32 carIndex, u8 on);
void RMOSetCarRaceState(s32 carIndex, s32 state);
void RMOSetLapPctComplete(s32 carIndex, f32 fraction);
void RMOSetPrevLapPctComplete(s32 carIndex, f32 fraction);
void RMOSetLapTime(s32 carIndex, f32 seconds);
// One tick of the race monitor.
void RMOProcess();
// Race statistics at race start.
void RMORaceStatsInit();
// Records a local player's lap as the track's fastest when it is.
void RMOCheckTrackFastestLap(s32 localPlayer);
// Race and finishing positions (0 = leader) by car index.
s32 RMOGetRacePosition(s32 carIndex);
void RMOSetRaceFinishPosition(s32 carIndex, s32 position);
s32 RMOGetRaceFinishPosition(s32 carIndex);
// Caution bookkeeping of the race.
s32 RMOCalculateNumCautionLaps();
s32 RMOGetCautionLapsLeft();
void RMOSetTotalNumCautionLaps(s32 laps);
s32 RMOCalculateNumCautionFlags();
void RMOSetNumCautions(s32 cautions);
// Writes the race's statistics to the database.
void RMODumpPostRaceStats();
// The race being run.
u16 RMOGetRaceId();
// True while the race simulator simulates a race.
u8 RSIM_IsCurrentlySimulating();
