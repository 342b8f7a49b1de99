// What the season and career-status screens share with their tests and the
// interface's teardown.
#pragma once
#include <cstddef>

#include "game/modes/seasonmgr.h"
#include "platform/types.h"

struct FenraMessage;

// Places in a custom schedule.
inline constexpr s32 kCustomScheduleMax = 36;
// Ranks of the play-off.
inline constexpr s32 kPlayoffRanks = 10;

// The last race appointment of a week; race id 0xFFFF when the week has none.
SeasonAppointmentT SeasonScreensRaceOfWeek(s32 week);
// A track length as the custom schedule shows it: "%1.5f" without trailing
// zeros (one kept after the point), " Mile " and the track type.
void CustomScheduleLengthText(f32 miles, const char* type, char* out, size_t size);
// Releases what the season and career-status screens hold (cursors, lists,
// records); screens replaced without their shutdown message leave them open.
void SeasonScreensRelease();
void CareerScreensRelease();

// The trophy room's walls: six trophy ids of a shelf, -1 for an empty place.
inline constexpr s32 kTrophyWalls = 4;
inline constexpr s32 kTrophyShelves = 3;
inline constexpr s32 kTrophyShelfPlaces = 6;
// Rows of a wall; 0 for a wall outside the room.
s32 TrophyWallRows(s32 wall);
// False (and six -1) for a wall, row or shelf outside the room.
bool TrophyShelf(s32 wall, s32 row, s32 shelf, s32 out[kTrophyShelfPlaces]);

// What the season and career-status handlers share: the answer record (a
// discarded one when the caller wants no answer) and a driver's names from
// 'RVRD' (empty when the driver has no row).
FenraMessage* SeasonScreensAnswer(FenraMessage* out);
struct SeasonDriverNameT {
  char first[160] = {}, last[160] = {};
};
bool SeasonScreensDriverName(s32 driver, SeasonDriverNameT* n);
