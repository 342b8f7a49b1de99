// The season and play-off words of the front-end stand-in: what the season,
// play-off and game-flow screens' messages do, and the run's report.
#pragma once
#include "platform/types.h"

// On the season's screen of a new season: the schedule size, player 1's car
// in the series, and the new year. False when the series has no car to give.
bool FeSeasonStartYear(s32 series, s32 size);
// On the season's screen: simulate the days up to and including the given
// race still to run (1 = the next; past the last, the last). False when no
// race is left.
bool FeSeasonSimulate(s32 races);
// On the season's screen: race the next race, simulating what comes before
// it. False when no race is left.
bool FeSeasonRaceNext();
// On the play-off's screen of a new play-off: player 1's starting rank and
// car, the other nine contenders in the driver list's order, the field.
bool FePlayoffSetUp(s32 rank);
// One step of a save to (or load from) the card in slot A, as the save and
// load screens run it: the memory-card group started, the card mounted, the
// job run, the group stopped. *step starts at 0; true once it is over (the
// log says how it went).
bool FeCardStep(bool save, s32 slot, s32* step);
// A digest of every value of every row of a table, whatever the rows' order;
// false when the table is missing.
bool FeTableDigest(u32 table, u32* digest, u32* rows);
// Starts the global random stream again from the seed.
void FeReseed(u32 seed);
// Writes the date, the schedule's state, the standings of the active series
// and a digest of every saved table to the log.
void FeReport();
