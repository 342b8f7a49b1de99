// Race speech is not built yet: the lines the race events ask for answer
// from this table (every call journaled with its cars as car indices and its
// numbers).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "Source/Common/vector/vector.h"
#include "game/audio/nsound.h"
#include "game/world/car.h"

namespace {
// Answers the speech requests of race events by writing each to a journal table as a name with a
// short line of numbers. Most functions go through Ints, which puts the car's index first and then
// zero, one or two numbers, while Idx turns car pointers into indices. NSpeechPlayFlagEvent has no
// arguments and NSpeechPlayRespectChange has no car, so these two use the table directly.
constexpr AbsentCallT kCalls[] = {
    {"NSpeechPlayFlagEvent", ABSENT_FREE, "Speech"},
    {"NSpeechPlayBonus", ABSENT_FREE, "Speech"},
    {"NSpeechPlayInterval", ABSENT_FREE, "Speech"},
    {"NSpeechPlayLapCounts", ABSENT_FREE, "Speech"},
    {"NSpeechPlayLapTime", ABSENT_FREE, "Speech"},
    {"NSpeechPlayLapTimeCommentary", ABSENT_FREE, "Speech"},
    {"NSpeechPlayHalfway", ABSENT_FREE, "Speech"},
    {"NSpeechPlayChangedRacePos", ABSENT_FREE, "Speech"},
    {"NSpeechPlayPassing", ABSENT_FREE, "Speech"},
    {"NSpeechPlayDamageStatus", ABSENT_FREE, "Speech"},
    {"NSpeechPlayTireStatus", ABSENT_FREE, "Speech"},
    {"NSpeechPlayOutOfRace", ABSENT_FREE, "Speech"},
    {"NSpeechPlayQualifyFinish", ABSENT_FREE, "Speech"},
    {"NSpeechPlayRaceFinish", ABSENT_FREE, "Speech"},
    {"NSpeechPlayRespectChange", ABSENT_FREE, "Speech"},
    {"NSpeechPlayRivalAction", ABSENT_FREE, "Speech"},
    {"NSpeechPlayCarContact", ABSENT_FREE, "Speech"},
    {"NSpeechPlayWallContact", ABSENT_FREE, "Speech"},
};
// Internal to this file through the unnamed namespace, so the tables of the same name in the
// sibling files do not clash with it.
AbsentTableC g_absent(11, "Race audio", "game/audio", kCalls);

// Maps a missing car to -1, which keeps its place in the journal line: the numbers after it do not
// shift.
int Idx(const Car_t* car) { return car ? int(CarGetIndex(car)) : -1; }

// Journals the call with its car and up to two whole numbers.
void Ints(const char* name, const Car_t* car, int n, int a = 0, int b = 0) {
  char arg[kAbsentArgSize];
  // n picks the format, and numbers beyond it are dropped without notice: with n 0 a passed a or b
  // is not printed. Every n other than 0 and 1 prints both.
  if (n == 0)
    std::snprintf(arg, sizeof arg, "%d", Idx(car));
  else if (n == 1)
    std::snprintf(arg, sizeof arg, "%d %d", Idx(car), a);
  else
    std::snprintf(arg, sizeof arg, "%d %d %d", Idx(car), a, b);
  g_absent.CallArg(name, arg);
}
}  // namespace

void NSpeechPlayFlagEvent() { g_absent.Call("NSpeechPlayFlagEvent"); }
void NSpeechPlayBonus(Car_t* car) { Ints("NSpeechPlayBonus", car, 0); }
void NSpeechPlayInterval(Car_t* car) { Ints("NSpeechPlayInterval", car, 0); }
void NSpeechPlayLapCounts(Car_t* car) { Ints("NSpeechPlayLapCounts", car, 0); }
// Car 7 with 31 seconds and 5 hundredths gives "7 31 5": the hundredths are not padded with a
// zero.
void NSpeechPlayLapTime(Car_t* car, s32 seconds, s32 hundredths) {
  Ints("NSpeechPlayLapTime", car, 2, seconds, hundredths);
}
void NSpeechPlayLapTimeCommentary(Car_t* car) { Ints("NSpeechPlayLapTimeCommentary", car, 0); }
void NSpeechPlayHalfway(Car_t* car) { Ints("NSpeechPlayHalfway", car, 0); }
// The new place comes before the old one: car 3 moving from 6th to 5th, passed as 5 and 6, gives
// "3 5 6".
void NSpeechPlayChangedRacePos(Car_t* car, s32 newPlace, s32 oldPlace) {
  Ints("NSpeechPlayChangedRacePos", car, 2, newPlace, oldPlace);
}
// The second car travels as a plain number, so car 3 without another car gives "3 -1".
void NSpeechPlayPassing(Car_t* car, Car_t* other) { Ints("NSpeechPlayPassing", car, 1, Idx(other)); }
// The unsigned values are cast because Ints prints with %d; one above 0x7FFFFFFF would show as
// negative.
void NSpeechPlayDamageStatus(Car_t* car, u32 location, u32 severity) {
  Ints("NSpeechPlayDamageStatus", car, 2, int(location), int(severity));
}
void NSpeechPlayTireStatus(Car_t* car, u32 location, u32 code) {
  Ints("NSpeechPlayTireStatus", car, 2, int(location), int(code));
}
void NSpeechPlayOutOfRace(Car_t* car, s32 type, s32 cause) { Ints("NSpeechPlayOutOfRace", car, 2, type, cause); }
void NSpeechPlayQualifyFinish(Car_t* car) { Ints("NSpeechPlayQualifyFinish", car, 0); }
void NSpeechPlayRaceFinish(Car_t* car) { Ints("NSpeechPlayRaceFinish", car, 0); }
// Formats its own text because Ints would put a car index in front; ratings 40 and 55 give "40
// 55".
void NSpeechPlayRespectChange(u8 oldRating, u8 newRating) {
  char arg[kAbsentArgSize];
  std::snprintf(arg, sizeof arg, "%d %d", int(oldRating), int(newRating));
  g_absent.CallArg("NSpeechPlayRespectChange", arg);
}
void NSpeechPlayRivalAction(Car_t* car, u32 a, u32 b) { Ints("NSpeechPlayRivalAction", car, 2, int(a), int(b)); }
// The other car's index takes the first number and the kind the second: car 2 touching car 5 with
// kind 1 gives "2 5 1".
void NSpeechPlayCarContact(Car_t* car, Car_t* other, s32 kind) { Ints("NSpeechPlayCarContact", car, 2, Idx(other), kind); }
void NSpeechPlayWallContact(Car_t* car) { Ints("NSpeechPlayWallContact", car, 0); }
