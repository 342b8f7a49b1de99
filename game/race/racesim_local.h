// Race simulator internals shared with its tests and the racesim tool.
#pragma once
#include "game/modes/seasonmgr.h"
#include "game/race/racesim.h"

// The race about to be simulated.
struct RSIMRaceInfoT {
  f32 fCautionLapTimeMin;
  f32 fCautionLapTimeMax;
  f32 fTrackLength;  // miles
  u8 uNumWrecks;
  u16 uNextWreckPosition;
  u8 bYellowFlags;
};
extern RSIMRaceInfoT _RSIMRaceInfo;
// An appointment is being simulated.
extern u8 _RSIM_bSimulationStarted;

// What a whole simulated race is drawn from: the field is cars[0 .. racers - 1].
struct RSIMFullRaceT {
  s32 iRacers;
  s32 iLaps;
  f32 fPoleTime;     // seconds
  f32 fTrackLength;  // miles
  u8 uWrecks;
  u8 bYellowFlags;
  u8 bCareer;           // player cars are classified last with nothing run
  f32 afMean[44];       // 100 x the rating each car is drawn around, by car index
};

// Wreck maximum of a race length setting (0 for a setting without one).
u8 _RSIM_MaxWrecksForRaceLength(s32 raceLength);
// Wrecks of a race: 0 .. trunc(max x cars / 44) + 1, at most racers - 1, 0
// when every racer is a local player.
u8 _RSIM_DrawNumWrecks(u8 maximum, s32 cars, s32 racers, s32 localPlayers);
// Fills _RSIMRaceInfo for the race of the race monitor's race id.
void _RSIM_Init();
// The career player's rating from the garage stats and difficulty (0.0 outside a career).
f32 _RSIM_PlayerRating(u8 career, f32 engine, f32 aero, f32 suspension, s32 difficulty);
// Steps from the initial field to the cautions of a full race, on the car
// records and the race monitor.
void _RSIM_RunFullRace(const RSIMFullRaceT& race);
// Hands `laps` laps led out among the race positions (partial) or the slots
// of the finishing order (full, slotCars given).
void _RSIM_HandOutLapsLed(s32 laps, s32 racers, const u8* slotCars, u8 full);
// Puts an appointment on the queue (refused when full or stopped).
void _RSIM_QueueAppointment(const SeasonAppointmentT* appt);
// The queue filling rule for one appointment of the calendar walk.
void _RSIM_PreprocessCallback(const SeasonAppointmentT* appt);
// Called with the results in place, before the race exit stores them and the
// cars go (the racesim tool prints them); null for none.
extern void (*_RSIM_pfnResultsReady)();
