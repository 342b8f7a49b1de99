// Screens not built yet answer here: every message is journaled and left
// unhandled (0), so the dispatcher offers it to the service layer as it
// does an unknown one.
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "ui/screens/msghandlers.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"MsgStoryModeGeneric", ABSENT_FREE, "Screens"},
    {"MsgPhoneMessages", ABSENT_FREE, "Screens"},
    {"MsgSponsor", ABSENT_FREE, "Screens"},
    {"MsgContract", ABSENT_FREE, "Screens"},
    {"MsgTuneup", ABSENT_FREE, "Screens"},
    {"MsgPitCrew", ABSENT_FREE, "Screens"},
    {"MsgRevenueReport", ABSENT_FREE, "Screens"},
    {"MsgLightningResults", ABSENT_FREE, "Screens"},
    {"MsgAllStar", ABSENT_FREE, "Screens"},
    {"MsgMerchandise", ABSENT_FREE, "Screens"},
    {"MsgLightningSelect", ABSENT_FREE, "Screens"},
    {"MsgLightningStart", ABSENT_FREE, "Screens"},
};
AbsentTableC g_absent(13, "UI host layer, screens and front-end 3D", "ui/screens", kCalls);

u8 Unhandled(const char* handler, u32 message) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%u", unsigned(message));
  return u8(g_absent.CallArg(handler, arg, 0));
}
}  // namespace

u8 MsgStoryModeGeneric(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgStoryModeGeneric", message); }
u8 MsgPhoneMessages(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgPhoneMessages", message); }
u8 MsgSponsor(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgSponsor", message); }
u8 MsgContract(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgContract", message); }
u8 MsgTuneup(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgTuneup", message); }
u8 MsgPitCrew(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgPitCrew", message); }
u8 MsgRevenueReport(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgRevenueReport", message); }
u8 MsgLightningResults(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgLightningResults", message); }
u8 MsgAllStar(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgAllStar", message); }
u8 MsgMerchandise(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgMerchandise", message); }
u8 MsgLightningSelect(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgLightningSelect", message); }
u8 MsgLightningStart(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgLightningStart", message); }
