// Screens not built yet answer here: every message is journaled and left
// unhandled (0), so the dispatcher offers it to the service layer as it
// does an unknown one.
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "ui/screens/msghandlers.h"

namespace {
// One entry for each handler below, under the same name the handler passes to Unhandled. A screen
// that gets built should lose its entry here together with its stub, and a renamed handler needs
// both strings changed.
constexpr AbsentCallT kCalls[] = {
    {"MsgSillySeason", ABSENT_FREE, "Screens"},
    {"MsgGameStatus", ABSENT_FREE, "Screens"},
    {"MsgSeason", ABSENT_FREE, "Screens"},
    {"MsgRaceShop", ABSENT_FREE, "Screens"},
    {"MsgGrudgesAlliances", ABSENT_FREE, "Screens"},
    {"MsgCareerStats", ABSENT_FREE, "Screens"},
    {"MsgKalvonPlate", ABSENT_FREE, "Screens"},
    {"MsgStylePoints", ABSENT_FREE, "Screens"},
    {"MsgSimulation", ABSENT_FREE, "Screens"},
    {"MsgCreateADriver", ABSENT_FREE, "Screens"},
    {"MsgDravin", ABSENT_FREE, "Screens"},
    {"MsgTrophyRoom", ABSENT_FREE, "Screens"},
    {"MsgCustomSchedule", ABSENT_FREE, "Screens"},
    {"MsgCreateACar", ABSENT_FREE, "Screens"},
};
// The list is a compile-time constant, so it is complete before this global's constructor runs.
AbsentTableC g_absent(13, "UI host layer, screens and front-end 3D", "ui/screens", kCalls);

// The common path of every stub: it turns the message number into text, passes it on with the
// handler's name and returns the table's answer cut to a u8.
u8 Unhandled(const char* handler, u32 message) {
  // Large enough for any u32, which needs at most ten digits and the terminator.
  char arg[16];
  std::snprintf(arg, sizeof arg, "%u", unsigned(message));
  return u8(g_absent.CallArg(handler, arg, 0));
}
}  // namespace

// This stub and those after it leave both message parameters unnamed: no field is read and nothing
// is added to the reply, so it stays as the caller passed it in.
u8 MsgSillySeason(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgSillySeason", message); }
u8 MsgGameStatus(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgGameStatus", message); }
u8 MsgSeason(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgSeason", message); }
u8 MsgRaceShop(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgRaceShop", message); }
u8 MsgGrudgesAlliances(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgGrudgesAlliances", message); }
u8 MsgCareerStats(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgCareerStats", message); }
u8 MsgKalvonPlate(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgKalvonPlate", message); }
u8 MsgStylePoints(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgStylePoints", message); }
u8 MsgSimulation(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgSimulation", message); }
u8 MsgCreateADriver(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgCreateADriver", message); }
u8 MsgDravin(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgDravin", message); }
u8 MsgTrophyRoom(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgTrophyRoom", message); }
u8 MsgCustomSchedule(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgCustomSchedule", message); }
u8 MsgCreateACar(u16 message, const FenraMessage&, FenraMessage*) { return Unhandled("MsgCreateACar", message); }
