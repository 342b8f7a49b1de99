// Pad routes from boot to any race of the sample database, as a player gets
// there: the autosave question, the start screen, Quick Race, the series,
// the difficulty, the length, the track, its events, the players, a driver
// for each, Start Race on the car set-up and "Start Race" on the weekend hub.
// Where a race sits in the menus is read from the screens' own handlers over
// the sample database (in a child process, which keeps their state).
#pragma once
#include <string>

#include "support/pad_route.h"

struct QuickRaceT {
  int race = 3;
  int players = 1;     // 1-4
  int length = 0;      // the length screen's row: 4, 8, 12, 25, 50 percent, full race
  std::string before;  // script lines before the race (laps, devices), one a line, at retrace 100
  int difficulty = 0;  // the difficulty screen's row: Rookie .. Custom
};

// Where the menus keep a race.
struct QuickRacePlaceT {
  int series = -1;
  int trackRow = -1, trackRows = 0;   // the track's row among the series' tracks
  int eventRow = -1, eventRows = 0;   // the race's row among the track's events
  int startRaceRow = -1;              // "Start Race" on the weekend hub
};

// Finds the race in the menus; false with *error naming the race when no
// menu offers it or the menus lock it.
bool QuickRaceFind(const QuickRaceT& q, QuickRacePlaceT* place, std::string* error);

// The route to the race's green; false with *error as QuickRaceFind, or for
// players, length or difficulty out of range.
bool QuickRaceRoute(const QuickRaceT& q, PadRouteT* route, std::string* error);

// The route as text, or stops the program with the error (for benches and
// tools that have nothing better to do with it).
std::string QuickRaceScriptOrDie(const QuickRaceT& q);

// The retrace by which the weekend hub shows for any race of the sample
// database, where the route checks it and moves to "Start Race".
constexpr int kQuickRaceHubFrame = 1290;
