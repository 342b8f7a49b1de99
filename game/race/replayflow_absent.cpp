// Replays are not built yet: the replay frame the race flow group runs
// answers from this table (every call journaled; no replay moves the cameras).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/flow/gsflow.h"
#include "game/race/quickcaution.h"
#include "game/race/racelogic_local.h"
#include "game/race/replay.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"HlrManagerExecute", ABSENT_FREE, "Hlr"},
    {"HlrIsCamUpdateNeeded", ABSENT_FREE, "Hlr"},
};
AbsentTableC g_absent(9, "Cameras, replays and input", "game/race", kCalls);
}  // namespace

void HlrManagerExecute(s32 kind) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%d", int(kind));
  g_absent.CallArg("HlrManagerExecute", arg);
  // The recorder keeps the crash reel, but no playback shows it: the wreck
  // replay ends on its first frame, as a replay of nothing would, so the
  // caution goes on.
  if (kind == 2) QCQueueTransitionAfterWreckReplay();
  // Likewise the highlights: the kept reels go unshown and the race goes on
  // to the post-race menu, as with no reels at all.
  if (kind == 0) RLRequestStage(FS_RACE_POSTRACEMENU);
}
u8 HlrIsCamUpdateNeeded() { return u8(g_absent.Call("HlrIsCamUpdateNeeded")); }
