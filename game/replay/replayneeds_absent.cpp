// What replays need of the UI screens, not built yet, answers from this table
// (every call journaled; queries neutral: no replay screen).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/replay/hlr_local.h"
#include "game/replay/replayneeds.h"

namespace {
constexpr AbsentCallT kUi[] = {
    {"MsgReplayScreenActive", ABSENT_FREE, "UI"},
    {"MsgMarketing_SetHighlightInfo", ABSENT_FREE, "UI"},
};
AbsentTableC g_ui(13, "UI host layer (replay needs)", "ui/host", kUi);
}  // namespace

u8 MsgReplayScreenActive() { return u8(g_ui.Call("MsgReplayScreenActive")); }
// Lap, position and the camera text (cut to the journal's size).
void MsgMarketing_SetHighlightInfo(const char*, const char* camera, const char*, s32 lap, s32 position) {
  char arg[kAbsentArgSize];
  std::snprintf(arg, sizeof arg, "%d %d %s", int(lap), int(position), camera ? camera : "");
  g_ui.CallArg("MsgMarketing_SetHighlightInfo", arg);
}
