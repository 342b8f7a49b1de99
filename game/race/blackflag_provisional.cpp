// PROVISIONAL black-flag module: its name and dependencies with the least
// start and stop. The race-control work replaces this file whole.
#include "game/flow/fmmodules.h"
#include "ui/host/vui.h"

static const FlowModuleListEntryT _BlackFlagDependencyList[] = {{&FMGameManager}, {nullptr}};
GS_DEFINE_FLOW_MODULE(BlackFlagC, BlackFlag, "BlackFlag", _BlackFlagDependencyList, nullptr)
// The offence monitor runs in online quick races only, which this game never
// plays; the start only clears the screen information.
u32 BlackFlagC::GSStart() {
  MsgBlackFlagResetInfo();
  return 1;
}
u32 BlackFlagC::GSStop() { return 1; }
// Offences are watched in online races only.
void BlackFlagC::Process() {}
// Nothing is monitored offline, so there is nothing to reset or cool down.
void BlackFlagC::Reset() {}
void BlackFlagC::BeginCoolDown() {}
// Never active offline: no black flag is collected, no offence monitor exists.
BlackFlagMonC* BlackFlagC::s_pBlackFlagMon = nullptr;
u8 BlackFlagC::IsActive() const { return 0; }
void BlackFlagC::AddEvent(RaceEventFlag*) {}
void BlackFlagMonC::IncrDmgCautions(RaceEventFlag*) {}
void BlackFlagMonC::IncrCarSpun(RaceEventFlag*) {}
