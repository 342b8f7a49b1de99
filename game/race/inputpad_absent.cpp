// Cameras, replays and input is not built yet: the pad queries answer from
// this table (no supported pad).
#include "Source/Common/absent/absent.h"
#include "game/race/inputpad.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"InputMgrSupportedPad", ABSENT_FREE, "InputMgr"},
    {"PerGetLatestData", ABSENT_FREE, "Per"},
};
AbsentTableC g_absent(9, "Cameras, replays and input", "game/race", kCalls);
}  // namespace

u8 InputMgrSupportedPad(u8) { return u8(g_absent.Call("InputMgrSupportedPad")); }
const u8* PerGetLatestData(u32) {
  g_absent.Call("PerGetLatestData");
  return nullptr;
}
