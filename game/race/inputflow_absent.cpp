// Cameras, replays and input is not built yet: the controller calls the flow
// groups make answer from this table (every call journaled).
#include "Source/Common/absent/absent.h"
#include "game/race/input.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"InputMgrLockDevices", ABSENT_FREE, "InputMgrLock"},
    {"InputMgrUnLockDevices", ABSENT_FREE, "InputMgrLock"},
    {"InputMgrControllerStateChanged", ABSENT_FREE, "InputMgrLock"},
    {"InputMgrSetPlayersToController", ABSENT_FREE, "InputMgrLock"},
};
AbsentTableC g_absent(9, "Cameras, replays and input", "game/race", kCalls);
}  // namespace

void InputMgrLockDevices() { g_absent.Call("InputMgrLockDevices"); }
void InputMgrUnLockDevices() { g_absent.Call("InputMgrUnLockDevices"); }
void InputMgrControllerStateChanged(s32) { g_absent.Call("InputMgrControllerStateChanged"); }
void InputMgrSetPlayersToController(s32, const s32*) { g_absent.Call("InputMgrSetPlayersToController"); }
