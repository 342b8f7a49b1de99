// Whole races of the game inside a test: the program runs a quick race with
// one local player through the front-end stand-in on the virtual clock, and
// a frame hook watches the race between frames. The player's car is handed
// to the AI at the green (the game's own take-over of a player's car), so
// the whole field is driven by the real AI on the real car physics.
// For a person looking into a race: RACELONG_TRACE=N prints the field every
// N frames and every pit and flag event, RACELONG_SEED=N races another seed,
// RACELONG_FRAMES=N stops sooner.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

struct Car_t;

struct RaceRunConfig {
  u16 race = 1;        // ECAR row: 1 is on the long oval
  s16 laps = 0;        // the race's laps; 0 keeps the set-up's
  u32 seed = 0;        // the game's random stream at the green; 0 keeps it
  s64 frames = 60000;  // the run stops at post race or after this many frames
  f32 aiFuelPerLap = 0.0f;  // the computer cars' fuel per lap (1/30: a 30-lap tank); 0 keeps the set-up's
};

// One event seen by the run's observer: type, car index, game time (ms),
// race stage, and for a flag event the flag and the cause.
struct RaceRunEvent {
  u16 type;
  s32 car;
  u32 ms;
  s32 stage;
  s32 flag;
  s32 cause;
  u32 serviceFlags;  // PitStart: the car's pit request
  f32 stallFt;       // PitStart: distance from the car to its stall
};

// A computer car's visit to its stall: car, whether the caution sequence
// was running when it stopped, time stopped (s), and its fuel and tyre
// state before and after.
struct RaceRunStop {
  s32 car;
  bool underCaution;
  u32 startMs;
  u32 endMs;
};

struct RaceRunResult {
  int rc = -1;
  std::string log;
  std::vector<std::pair<u32, int>> flowStages;  // (game ms, race-group flow stage) at each change
  std::vector<RaceRunEvent> events;
  std::vector<RaceRunStop> stops;
  int cautions = 0;            // entries into the caution sequence
  int nanFrames = 0;           // frames where some car's body or speed was not finite
  std::string firstNan;
  int offTrack = 0;            // racing cars located off the track's ground, frames
  std::string firstOffTrack;
  f32 maxStuckS = 0.0f;        // longest time a racing car crawled at green
  s32 maxStuckCar = -1;
  f32 maxPitS = 0.0f;          // longest continuous time a car spent pit driving or waiting
  s32 maxPitCar = -1;
  f32 maxPitStoppedS = 0.0f;   // longest time a car stood still while driving in the pits
  s32 maxPitStoppedCar = -1;
  bool reachedPostRace = false;
  s32 leaderLapAtEnd = 0;      // the most laps a racer had begun when post race came
  int clockBackwards = 0;      // frames whose game clock was behind the frame before
  std::string firstBackwards;
  s32 numCars = 0;
  s32 numLaps = 0;
};

// Called every frame while the race group runs, after the fixture's own checks.
using RaceRunWatch = std::function<void(s64 frame)>;

// Runs one race; the result records what the fixture watches.
RaceRunResult RunRace(const RaceRunConfig& config, const RaceRunWatch& watch = nullptr);

// The flow stages the race group went through, in order, as text ("28 32 33 ...").
std::string FlowStageTrail(const RaceRunResult& r);

// Track order of the racers: lap number plus lap fraction, largest first.
std::vector<s32> TrackOrder(s32 numCars);
