// What replays need of modules not built yet answers from these tables
// (every call journaled; queries neutral: no speech playing, no replay
// screen).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/replay/hlr_local.h"
#include "game/replay/replayneeds.h"

namespace {
constexpr AbsentCallT kSound[] = {
    {"NSndScrapesStopRoofToGround", ABSENT_FREE, "Scrapes"},
    {"NSndScrapesStopCarWall", ABSENT_FREE, "Scrapes"},
    {"NSndScrapesStopBlownTire", ABSENT_FREE, "Scrapes"},
    {"NSpeechIsPlaying", ABSENT_FREE, "Speech"},
    {"NSpeechPlayDravinCommentary", ABSENT_FREE, "Speech"},
    {"NSpeechPlayDravinSignoff", ABSENT_FREE, "Speech"},
};
AbsentTableC g_sound(11, "Race audio (replay needs)", "game/audio", kSound);

constexpr AbsentCallT kRender[] = {
    {"SkidSetOtherFactors", ABSENT_FREE, "Skid"},
};
AbsentTableC g_render(8, "Race presentation (replay needs)", "game/render", kRender);

constexpr AbsentCallT kUi[] = {
    {"MsgReplayScreenActive", ABSENT_FREE, "UI"},
    {"MsgMarketing_SetHighlightInfo", ABSENT_FREE, "UI"},
};
AbsentTableC g_ui(13, "UI host layer (replay needs)", "ui/host", kUi);

}  // namespace

void NSndScrapesStopRoofToGround(Car_t*) { g_sound.Call("NSndScrapesStopRoofToGround"); }
void NSndScrapesStopCarWall(Car_t*) { g_sound.Call("NSndScrapesStopCarWall"); }
void NSndScrapesStopBlownTire(Car_t*) { g_sound.Call("NSndScrapesStopBlownTire"); }
u8 NSpeechIsPlaying() { return u8(g_sound.Call("NSpeechIsPlaying")); }
void NSpeechPlayDravinCommentary() { g_sound.Call("NSpeechPlayDravinCommentary"); }
void NSpeechPlayDravinSignoff() { g_sound.Call("NSpeechPlayDravinSignoff"); }
void SkidSetOtherFactors(CarTire_t*) { g_render.Call("SkidSetOtherFactors"); }
u8 MsgReplayScreenActive() { return u8(g_ui.Call("MsgReplayScreenActive")); }
// Lap, position and the camera text (cut to the journal's size).
void MsgMarketing_SetHighlightInfo(const char*, const char* camera, const char*, s32 lap, s32 position) {
  char arg[kAbsentArgSize];
  std::snprintf(arg, sizeof arg, "%d %d %s", int(lap), int(position), camera ? camera : "");
  g_ui.CallArg("MsgMarketing_SetHighlightInfo", arg);
}
