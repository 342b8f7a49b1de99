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
};
AbsentTableC g_absent(11, "Race audio", "game/audio", kCalls);

int Idx(const Car_t* car) { return car ? int(CarGetIndex(car)) : -1; }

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
