// Race audio is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/audio/nsound.h"
#include "game/world/car.h"

namespace {
// Stands in for the sound and speech entry points: each function hands its own name to one
// file-local table object and plays nothing. A row of the table pairs a name with a kind and a
// group, and the init and shutdown rows of one system carry the same group string. The name a
// function passes is spelled exactly as in its row, so a rename has to touch both. Functions whose
// arguments matter to the journal first format them as text and use CallArg instead of Call.
constexpr AbsentCallT kCalls[] = {
    {"NSndCollisionInit", ABSENT_INIT, "Collision"},
    {"NSndCollisionShutdown", ABSENT_SHUTDOWN, "Collision"},
    {"NSndDamageInit", ABSENT_INIT, "Damage"},
    {"NSndDamageShutdown", ABSENT_SHUTDOWN, "Damage"},
    {"NSndDebrisInit", ABSENT_INIT, "Debris"},
    {"NSndDebrisShutdown", ABSENT_SHUTDOWN, "Debris"},
    {"NSndPitInit", ABSENT_INIT, "Pit"},
    {"NSndPitShutdown", ABSENT_SHUTDOWN, "Pit"},
    {"NSndScrapesInit", ABSENT_INIT, "Scrapes"},
    {"NSndScrapesShutdown", ABSENT_SHUTDOWN, "Scrapes"},
    {"NSpeechInit", ABSENT_INIT, "Speech"},
    {"NSpeechShutdown", ABSENT_SHUTDOWN, "Speech"},
    {"NSpeechRaceInit", ABSENT_FREE, "Speech"},
    {"NSpeechStopPlaying", ABSENT_FREE, "Speech"},
    {"NSpeechPause", ABSENT_FREE, "Speech"},
    {"NSpeechResume", ABSENT_FREE, "Speech"},
    {"NSpeechPlayCrashOccurred", ABSENT_FREE, "Speech"},
    {"NSpeechPlayPaceCar", ABSENT_FREE, "Speech"},
    {"NSpeechSetVoices", ABSENT_FREE, "Speech"},
    {"NSndCollisionCarBottomGround", ABSENT_FREE, "Collision"},
    {"NSndScrapesSetSparking", ABSENT_FREE, "Scrapes"},
    {"NSndScrapesStartRoofToGround", ABSENT_FREE, "Scrapes"},
    {"NSndScrapesContinueRoofScrape", ABSENT_FREE, "Scrapes"},
};
AbsentTableC g_absent(11, "Race audio", "game/audio", kCalls);

// The scrape and bottom-out calls journal the car index (-1 none).
void CallCar(const char* call, const Car_t* car) {
  // The longest int, -2147483648, takes 11 characters plus the end mark, so 16 is enough.
  char arg[16];
  // The null test comes before the read of iCarIndex, so a call without a car is journaled as
  // "-1".
  std::snprintf(arg, sizeof arg, "%d", car ? int(car->iCarIndex) : -1);
  g_absent.CallArg(call, arg);
}
}  // namespace

void NSndCollisionInit() { g_absent.Call("NSndCollisionInit"); }
void NSndCollisionShutdown() { g_absent.Call("NSndCollisionShutdown"); }
void NSndDamageInit() { g_absent.Call("NSndDamageInit"); }
void NSndDamageShutdown() { g_absent.Call("NSndDamageShutdown"); }
void NSndDebrisInit() { g_absent.Call("NSndDebrisInit"); }
void NSndDebrisShutdown() { g_absent.Call("NSndDebrisShutdown"); }
void NSndPitInit() { g_absent.Call("NSndPitInit"); }
void NSndPitShutdown() { g_absent.Call("NSndPitShutdown"); }
void NSndScrapesInit() { g_absent.Call("NSndScrapesInit"); }
void NSndScrapesShutdown() { g_absent.Call("NSndScrapesShutdown"); }
void NSpeechInit() { g_absent.Call("NSpeechInit"); }
void NSpeechShutdown() { g_absent.Call("NSpeechShutdown"); }
void NSpeechRaceInit() { g_absent.Call("NSpeechRaceInit"); }
void NSpeechStopPlaying() { g_absent.Call("NSpeechStopPlaying"); }
void NSpeechPause() { g_absent.Call("NSpeechPause"); }
void NSpeechResume() { g_absent.Call("NSpeechResume"); }
// Both arguments are dropped here; the journal gets the name alone, unlike the calls that go
// through CallCar.
void NSpeechPlayCrashOccurred(Car_t*, s32) { g_absent.Call("NSpeechPlayCrashOccurred"); }
void NSpeechPlayPaceCar(s32 line, s32 player) {
  // Exactly the worst case of two ints: 11 characters, a space, 11 characters and the end mark
  // make 24. A third number needs a larger buffer.
  char arg[24];
  std::snprintf(arg, sizeof arg, "%d %d", int(line), int(player));
  g_absent.CallArg("NSpeechPlayPaceCar", arg);
}
void NSpeechSetVoices(u8 announcer, u8 spotter, u8 crew, u8 extra) {
  // Four u8 values print as at most "255 255 255 255", 15 characters and the end mark.
  char arg[24];
  std::snprintf(arg, sizeof arg, "%d %d %d %d", int(announcer), int(spotter), int(crew), int(extra));
  g_absent.CallArg("NSpeechSetVoices", arg);
}
// The vector is ignored: the car index is the whole argument, as in the two roof scrape calls
// below.
void NSndCollisionCarBottomGround(Car_t* car, const Vec4_t*) { CallCar("NSndCollisionCarBottomGround", car); }
// Any nonzero value is journaled as "1", so the text shows the state and not the byte passed.
void NSndScrapesSetSparking(u8 on) { g_absent.CallArg("NSndScrapesSetSparking", on ? "1" : "0"); }
void NSndScrapesStartRoofToGround(Car_t* car, const Vec3_t*, f32) { CallCar("NSndScrapesStartRoofToGround", car); }
void NSndScrapesContinueRoofScrape(Car_t* car, const Vec3_t*, f32) { CallCar("NSndScrapesContinueRoofScrape", car); }
