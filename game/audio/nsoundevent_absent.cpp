// Race audio is not built yet: the sounds and speech lines the race events
// ask for answer from this table (every call journaled with its cars as car
// indices and its numbers; no scrape sound is ever running).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "Source/Common/vector/vector.h"
#include "game/audio/nsound.h"
#include "game/world/car.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"NSndCollisionCarGround", ABSENT_FREE, "NSndCollision"},
    {"NSndCollisionCarWall", ABSENT_FREE, "NSndCollision"},
    {"NSndCollisionCarCar", ABSENT_FREE, "NSndCollision"},
    {"NSndScrapesStartCarCar", ABSENT_FREE, "NSndScrapes"},
    {"NSndScrapesContinueCarScrape", ABSENT_FREE, "NSndScrapes"},
    {"NSndScrapesCarCarIsStarted", ABSENT_FREE, "NSndScrapes"},
    {"NSndScrapesCarCarDonut", ABSENT_FREE, "NSndScrapes"},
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
};
AbsentTableC g_absent(11, "Race audio", "game/audio", kCalls);

int Idx(const Car_t* car) { return car ? int(CarGetIndex(car)) : -1; }

// Journals the call with its car and up to two whole numbers.
void Ints(const char* name, const Car_t* car, int n, int a = 0, int b = 0) {
  char arg[kAbsentArgSize];
  if (n == 0)
    std::snprintf(arg, sizeof arg, "%d", Idx(car));
  else if (n == 1)
    std::snprintf(arg, sizeof arg, "%d %d", Idx(car), a);
  else
    std::snprintf(arg, sizeof arg, "%d %d %d", Idx(car), a, b);
  g_absent.CallArg(name, arg);
}
// Journals the call with its two cars and a magnitude.
void Pair(const char* name, const Car_t* car, const Car_t* other, f32 intensity) {
  char arg[kAbsentArgSize];
  std::snprintf(arg, sizeof arg, "%d %d %.1f", Idx(car), Idx(other), double(intensity));
  g_absent.CallArg(name, arg);
}
}  // namespace

void NSndCollisionCarGround(Car_t* car, const Vec4_t*, f32 intensity) {
  Pair("NSndCollisionCarGround", car, nullptr, intensity);
}
void NSndCollisionCarWall(Car_t* car, const Vec4_t*, f32 intensity) {
  Pair("NSndCollisionCarWall", car, nullptr, intensity);
}
void NSndCollisionCarCar(Car_t* car, Car_t* other, const Vec4_t*, const Vec4_t*, f32 intensity) {
  Pair("NSndCollisionCarCar", car, other, intensity);
}
void NSndScrapesStartCarCar(Car_t* car, Car_t* other, const Vec4_t*, f32 intensity) {
  Pair("NSndScrapesStartCarCar", car, other, intensity);
}
void NSndScrapesContinueCarScrape(Car_t* car, Car_t* other, const Vec4_t*, f32 intensity) {
  Pair("NSndScrapesContinueCarScrape", car, other, intensity);
}
u8 NSndScrapesCarCarIsStarted(Car_t* car, Car_t* other) {
  char arg[kAbsentArgSize];
  std::snprintf(arg, sizeof arg, "%d %d", Idx(car), Idx(other));
  return u8(g_absent.CallArg("NSndScrapesCarCarIsStarted", arg));
}
void NSndScrapesCarCarDonut(Car_t* car, Car_t* other, const Vec4_t*) { Pair("NSndScrapesCarCarDonut", car, other, 0.0f); }
void NSpeechPlayFlagEvent() { g_absent.Call("NSpeechPlayFlagEvent"); }
void NSpeechPlayBonus(Car_t* car) { Ints("NSpeechPlayBonus", car, 0); }
void NSpeechPlayInterval(Car_t* car) { Ints("NSpeechPlayInterval", car, 0); }
void NSpeechPlayLapCounts(Car_t* car) { Ints("NSpeechPlayLapCounts", car, 0); }
void NSpeechPlayLapTime(Car_t* car, s32 seconds, s32 hundredths) {
  Ints("NSpeechPlayLapTime", car, 2, seconds, hundredths);
}
void NSpeechPlayLapTimeCommentary(Car_t* car) { Ints("NSpeechPlayLapTimeCommentary", car, 0); }
void NSpeechPlayHalfway(Car_t* car) { Ints("NSpeechPlayHalfway", car, 0); }
void NSpeechPlayChangedRacePos(Car_t* car, s32 newPlace, s32 oldPlace) {
  Ints("NSpeechPlayChangedRacePos", car, 2, newPlace, oldPlace);
}
void NSpeechPlayPassing(Car_t* car, Car_t* other) { Ints("NSpeechPlayPassing", car, 1, Idx(other)); }
void NSpeechPlayDamageStatus(Car_t* car, u32 location, u32 severity) {
  Ints("NSpeechPlayDamageStatus", car, 2, int(location), int(severity));
}
void NSpeechPlayTireStatus(Car_t* car, u32 location, u32 code) {
  Ints("NSpeechPlayTireStatus", car, 2, int(location), int(code));
}
void NSpeechPlayOutOfRace(Car_t* car, s32 type, s32 cause) { Ints("NSpeechPlayOutOfRace", car, 2, type, cause); }
void NSpeechPlayQualifyFinish(Car_t* car) { Ints("NSpeechPlayQualifyFinish", car, 0); }
void NSpeechPlayRaceFinish(Car_t* car) { Ints("NSpeechPlayRaceFinish", car, 0); }
void NSpeechPlayRespectChange(u8 oldRating, u8 newRating) {
  char arg[kAbsentArgSize];
  std::snprintf(arg, sizeof arg, "%d %d", int(oldRating), int(newRating));
  g_absent.CallArg("NSpeechPlayRespectChange", arg);
}
void NSpeechPlayRivalAction(Car_t* car, u32 a, u32 b) { Ints("NSpeechPlayRivalAction", car, 2, int(a), int(b)); }
