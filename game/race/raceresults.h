// Race results: the crossing order of every lap, laps led, fastest laps, pit
// stops, cautions and retirements, gathered from the race events while a race
// runs; at its end the finishing order goes to the game log ("results:" lines)
// and, when a file is named, to that file as JSON.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

struct RaceResultCarT {
  s32 position = 0;     // 1-based finishing order
  s32 carIndex = -1;
  u32 number = 0;       // the car number
  std::string driver;   // "First Last"
  s32 laps = 0;         // laps completed
  s32 lapsLed = 0;
  bool running = true;
  std::string status;   // "running", "retired (cause)" or "eliminated (segment N)"
  f32 fastestLap = 0.0f;  // seconds; 0 when no lap was timed
  s32 fastestLapNum = 0;
  s32 pitStops = 0;
  s32 pitStopsUnderCaution = 0;
};

struct RaceResultCautionT {
  s32 lap = 0;          // the leader's laps completed when it came out
  s32 endLap = -1;      // the leader's laps completed at the green; -1 none
  s32 cause = -1;
  std::string causeName;
  s32 carIndex = -1;    // the car that caused it; -1 none
};

struct RaceResultsT {
  u16 raceId = 0;
  s32 raceType = -1;
  s32 laps = 0;         // the race's distance in laps
  std::vector<RaceResultCarT> cars;           // in finishing order
  std::vector<RaceResultCautionT> cautions;
  std::vector<std::vector<s32>> crossings;    // per lap: car indexes in crossing order
};

// The file each race's results are written to ("" none).
void RaceResultsSetFile(const char* path);
// A race starts (pre-green or intro): forget the last race, watch its events.
void RaceResultsBegin();
// The race reached its post-race stage.
void RaceResultsOver();
// The race's session ends: when it was over, classify: classify, log and write the results.
// Nothing happens when no race began or none reached a lap.
void RaceResultsEnd();
// The race is thrown away (a restart): stop watching, keep nothing.
void RaceResultsAbandon();
// The caution flag comes out (cause and culprit as the flag event gives them)
// or goes back to green; called by the flag handler.
void RaceResultsCautionOut(s32 cause, s32 carIndex);
void RaceResultsGreen();
// A stop a caution completes for a car that never reached its stall (no pit
// start event): it counts as a stop under caution.
void RaceResultsCautionStop(s32 carIndex);
// A car the all-star format eliminates at the end of a segment (1 or 2): it
// is classified behind every car that raced on, those eliminated later ahead
// of those eliminated earlier.
void RaceResultsEliminated(s32 carIndex, s32 segment);
// The cautions of the race under way (tests and tools).
const std::vector<RaceResultCautionT>& RaceResultsCautions();
// The results of the last race that ended (tests and tools).
const RaceResultsT& RaceResultsLast();
// The text and JSON forms of a result.
std::string RaceResultsText(const RaceResultsT& r);
std::string RaceResultsJson(const RaceResultsT& r);
