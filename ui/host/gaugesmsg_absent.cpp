// The gauges manager's message operations are not built yet: they answer
// from this table (every call journaled with its player, nothing answered).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "ui/host/fenramessage.h"
#include "ui/host/gaugesmsg.h"

namespace {
// Takes the HUD's message operations and records them without computing an answer. The 21
// operations with the message signature all go through Player, which writes int field 0 of the
// request beside the operation's name; their answer record is left unnamed and is never written,
// so it stays as the caller passed it. The last two functions take plain arguments and format
// their own text. GaugesMgr_GetDamageMap is the only one that gives something back, a fixed text
// of zeros.
constexpr AbsentCallT kCalls[] = {
    {"GaugesMgr_GetInterval", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_UpdateRPM", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_UpdateSpeed", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_UpdateFPS", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_UpdateFuel", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_UpdateGear", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_UpdateDraft", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_Init", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_GetMaxLaps", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_GetPosition", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_UpdateLapTime", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_UpdatePitTime", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_GetCurLap", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_GetVisibility", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_GetWrongWay", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_GetDraftingMsgState", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_GetTimeInfo", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_GetRepairMsg", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_GetFlag", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_GetViewportMode", ABSENT_FREE, "Gauges"},
    {"SZHudMgr_Update", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_SetTrackMapVisibility", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_GetDamageMap", ABSENT_FREE, "Gauges"},
};
// The table sits in the unnamed namespace, so the other files can each have their own g_absent
// without a clash at link time. Its title differs from theirs, which tells these entries apart
// from the plain HUD calls.
AbsentTableC g_absent(13, "UI host layer (HUD messages)", "ui/host", kCalls);

// Field 0 is read for every operation, even one whose request has no player in it, so the number
// in the entry is a player only where the sender put one there. Sixteen bytes hold any 32-bit
// number with its sign and terminator.
void Player(const char* name, const FenraMessage& in) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%d", in.GetIntField(0));
  g_absent.CallArg(name, arg);
}
}  // namespace

// The parameter list has to stay that of GaugesMsgOpT even though the answer is unused, so that
// these functions can be held as pointers of that type.
void GaugesMgr_GetInterval(const FenraMessage& in, FenraMessage*) { Player("GaugesMgr_GetInterval", in); }
void GaugesMgr_UpdateRPM(const FenraMessage& in, FenraMessage*) { Player("GaugesMgr_UpdateRPM", in); }
void GaugesMgr_UpdateSpeed(const FenraMessage& in, FenraMessage*) { Player("GaugesMgr_UpdateSpeed", in); }
void GaugesMgr_UpdateFPS(const FenraMessage& in, FenraMessage*) { Player("GaugesMgr_UpdateFPS", in); }
void GaugesMgr_UpdateFuel(const FenraMessage& in, FenraMessage*) { Player("GaugesMgr_UpdateFuel", in); }
void GaugesMgr_UpdateGear(const FenraMessage& in, FenraMessage*) { Player("GaugesMgr_UpdateGear", in); }
void GaugesMgr_UpdateDraft(const FenraMessage& in, FenraMessage*) { Player("GaugesMgr_UpdateDraft", in); }
void GaugesMgr_Init(const FenraMessage& in, FenraMessage*) { Player("GaugesMgr_Init", in); }
void GaugesMgr_GetMaxLaps(const FenraMessage& in, FenraMessage*) { Player("GaugesMgr_GetMaxLaps", in); }
void GaugesMgr_GetPosition(const FenraMessage& in, FenraMessage*) { Player("GaugesMgr_GetPosition", in); }
void GaugesMgr_UpdateLapTime(const FenraMessage& in, FenraMessage*) { Player("GaugesMgr_UpdateLapTime", in); }
void GaugesMgr_UpdatePitTime(const FenraMessage& in, FenraMessage*) { Player("GaugesMgr_UpdatePitTime", in); }
void GaugesMgr_GetCurLap(const FenraMessage& in, FenraMessage*) { Player("GaugesMgr_GetCurLap", in); }
void GaugesMgr_GetVisibility(const FenraMessage& in, FenraMessage*) { Player("GaugesMgr_GetVisibility", in); }
void GaugesMgr_GetWrongWay(const FenraMessage& in, FenraMessage*) { Player("GaugesMgr_GetWrongWay", in); }
void GaugesMgr_GetDraftingMsgState(const FenraMessage& in, FenraMessage*) { Player("GaugesMgr_GetDraftingMsgState", in); }
void GaugesMgr_GetTimeInfo(const FenraMessage& in, FenraMessage*) { Player("GaugesMgr_GetTimeInfo", in); }
void GaugesMgr_GetRepairMsg(const FenraMessage& in, FenraMessage*) { Player("GaugesMgr_GetRepairMsg", in); }
void GaugesMgr_GetFlag(const FenraMessage& in, FenraMessage*) { Player("GaugesMgr_GetFlag", in); }
void GaugesMgr_GetViewportMode(const FenraMessage& in, FenraMessage*) { Player("GaugesMgr_GetViewportMode", in); }
void SZHudMgr_Update(const FenraMessage& in, FenraMessage*) { Player("SZHudMgr_Update", in); }
void GaugesMgr_SetTrackMapVisibility(s32 player, u8 visible) {
  char arg[32];
  std::snprintf(arg, sizeof arg, "%d %d", int(player), int(visible));
  g_absent.CallArg("GaugesMgr_SetTrackMapVisibility", arg);
}
// The caller's buffer must have at least 16 bytes, since 15 digits and the terminator fill it
// exactly. A null buffer skips the answer, but the call is still recorded.
void GaugesMgr_GetDamageMap(s32 player, char* out) {
  // No damage known: every zone whole.
  if (out) std::snprintf(out, 16, "000000000000000");
  char arg[16];
  std::snprintf(arg, sizeof arg, "%d", int(player));
  g_absent.CallArg("GaugesMgr_GetDamageMap", arg);
}
