// The HUD's screen handler: most messages are the HUD manager's operations,
// passed the records unchanged; the rest are answered here.
#include "game/flow/gamemanager.h"
#include "game/race/gauges.h"
#include "game/race/racestate.h"
#include "game/race/stylepointsig.h"
#include "game/render/trackmap.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"

namespace {
using GaugesOpT = void (*)(const FenraMessage&, FenraMessage*);

// Messages 0..29 that go to the manager; null: answered below.
constexpr GaugesOpT kOps[30] = {
    GaugesMgr_GetInterval,      // 0
    GaugesMgr_UpdateRPM,        // 1
    GaugesMgr_UpdateSpeed,      // 2
    GaugesMgr_UpdateFPS,        // 3
    GaugesMgr_UpdateFuel,       // 4
    GaugesMgr_UpdateGear,       // 5
    GaugesMgr_UpdateDraft,      // 6
    GaugesMgr_Init,             // 7
    GaugesMgr_GetMaxLaps,       // 8
    GaugesMgr_GetPosition,      // 9
    GaugesMgr_UpdateLapTime,    // 10
    GaugesMgr_UpdatePitTime,    // 11
    nullptr,                    // 12
    nullptr,                    // 13
    SZHudMgr_Update,            // 14
    nullptr,                    // 15
    GaugesMgr_GetCurLap,        // 16
    GaugesMgr_GetVisibility,    // 17
    GaugesMgr_GetWrongWay,      // 18
    GaugesMgr_GetDraftingMsgState,  // 19
    nullptr,                    // 20
    nullptr,                    // 21
    nullptr,                    // 22
    nullptr,                    // 23
    nullptr,                    // 24
    GaugesMgr_GetTimeInfo,      // 25
    GaugesMgr_GetRepairMsg,     // 26
    nullptr,                    // 27
    GaugesMgr_GetFlag,          // 28
    GaugesMgr_GetViewportMode,  // 29
};
}  // namespace

// Numbers of 30 and up answer 0, unknown; every number below answers 1, even 15, which does
// nothing. A case in the switch is reached only while its table entry is null, so filling an entry
// silently retires the case.
u8 MsgGauges(u16 message, const FenraMessage& in, FenraMessage* out) {
  // Also keeps the index inside the 30 entries of kOps.
  if (message >= 30) return 0;
  if (kOps[message]) {
    kOps[message](in, out);
    return 1;
  }
  switch (message) {
    case 12:
      if (out) out->AddInt(TrackMapIsVisible(in.GetIntField(0)));
      break;
    // Only the low byte of the second field is kept, so 1 stays 1 but 256 becomes 0.
    case 13: GaugesMgr_SetTrackMapVisibility(in.GetIntField(0), u8(in.GetIntField(1) & 255)); break;
    case 15: break;  // the repair button: nothing
    case 20: {
      char map[16];
      GaugesMgr_GetDamageMap(in.GetIntField(0), map);
      if (out) out->AddStringCopy(map);
      break;
    }
    case 21: {
      const StylePointsIGMgrC* sp = StylePointsIGMgrC::Instance();
      if (!out) break;
      // Without a manager object the answer still has its three fields, 0, 0 and 0, so the order
      // of the record does not change.
      out->AddBool(sp && sp->GetVisibility() ? 1 : 0);
      out->AddInt(sp ? sp->GetStylePointsTotal() : 0);
      out->AddInt(sp ? sp->GetStylePointsAccum() : 0);
      break;
    }
    case 22: {
      // The dashes stand until the formatter writes over them. They need 12 characters and a
      // terminator, so kUISTimeTextSize must be at least 13.
      char text[kUISTimeTextSize] = "--:--:--.---";
      UISUtils_FormatLongTimeString(RaceWeekendGetSessionTimer(), text);
      if (out) out->AddStringCopy(text);
      break;
    }
    case 23:  // network ping
    case 24:  // voice chat
      // A fixed 0 for both questions.
      if (out) out->AddInt(0);
      break;
    case 27: {
      const s32 type = RSGetRaceType();
      // True for practice, qualifying and happy hour; any other race type answers false.
      if (out)
        out->AddBool(type == RS_RACETYPE_PRACTICE || type == RS_RACETYPE_QUALIFY || type == RS_RACETYPE_HAPPYHOUR);
      break;
    }
    default: break;
  }
  return 1;
}
