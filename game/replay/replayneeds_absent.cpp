// What replays need of modules not built yet answers from these tables
// (every call journaled; queries neutral: no speech playing, no replay
// screen).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/replay/hlr_local.h"
#include "game/replay/replayneeds.h"

namespace {
constexpr AbsentCallT kRender[] = {
    {"SparksSystemShutdown", ABSENT_FREE, "Sparks"},
};
AbsentTableC g_render(8, "Race presentation (replay needs)", "game/render", kRender);

constexpr AbsentCallT kUi[] = {
    {"MsgReplayScreenActive", ABSENT_FREE, "UI"},
    {"MsgMarketing_SetHighlightInfo", ABSENT_FREE, "UI"},
};
AbsentTableC g_ui(13, "UI host layer (replay needs)", "ui/host", kUi);

void CallInt(AbsentTableC& t, const char* call, s32 value) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%d", int(value));
  t.CallArg(call, arg);
}
}  // namespace

void SparksSystemShutdown(s32, s32 type) { CallInt(g_render, "SparksSystemShutdown", type); }
u8 MsgReplayScreenActive() { return u8(g_ui.Call("MsgReplayScreenActive")); }
// Lap, position and the camera text (cut to the journal's size).
void MsgMarketing_SetHighlightInfo(const char*, const char* camera, const char*, s32 lap, s32 position) {
  char arg[kAbsentArgSize];
  std::snprintf(arg, sizeof arg, "%d %d %s", int(lap), int(position), camera ? camera : "");
  g_ui.CallArg("MsgMarketing_SetHighlightInfo", arg);
}
