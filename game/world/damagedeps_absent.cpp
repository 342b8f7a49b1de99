// What body damage asks of subsystems that are not built yet (the car
// renderer, skid marks and particle choices, race audio, the HUD, hanging
// and flying parts): these entry points answer from tables, one per owning
// subsystem, every call journaled with its arguments, queries neutral.
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/audio/nsound.h"
#include "game/world/bodydamage.h"
#include "game/race/gauges.h"
#include "game/render/carobj.h"
#include "game/render/effects.h"
#include "game/world/car.h"

namespace {
constexpr AbsentCallT kRenderCalls[] = {
    {"SkidStartSkid", ABSENT_FREE, "Skid"},
    {"SkidStopSkid", ABSENT_FREE, "Skid"},
};
AbsentTableC g_render(8, "Race presentation", "game/render", kRenderCalls);

constexpr AbsentCallT kSoundCalls[] = {
    {"NSndDamageBlowEngine", ABSENT_FREE, "NSnd"},
    {"NSndStartDamageRepairSound", ABSENT_FREE, "NSnd"},
    {"NSpeechPlayBlownTire", ABSENT_FREE, "NSpeech"},
};
AbsentTableC g_sound(11, "Race audio", "game/audio", kSoundCalls);

constexpr AbsentCallT kHudCalls[] = {
    {"GaugesMgr_UpdateDamage", ABSENT_FREE, "Gauges"},
};
AbsentTableC g_hud(13, "UI host layer", "game/race", kHudCalls);


}  // namespace

void SkidStartSkid(u8 car, u8 tire) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%u %u", unsigned(car), unsigned(tire));
  g_render.CallArg("SkidStartSkid", arg);
}
void SkidStopSkid(u8 car, u8 tire) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%u %u", unsigned(car), unsigned(tire));
  g_render.CallArg("SkidStopSkid", arg);
}

void NSndDamageBlowEngine() { g_sound.Call("NSndDamageBlowEngine"); }
void NSndStartDamageRepairSound() { g_sound.Call("NSndStartDamageRepairSound"); }
void NSpeechPlayBlownTire(s32 zone, s32 player) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%d %d", int(zone), int(player));
  g_sound.CallArg("NSpeechPlayBlownTire", arg);
}

void GaugesMgr_UpdateDamage(s32 player) {
  char arg[8];
  std::snprintf(arg, sizeof arg, "%d", int(player));
  g_hud.CallArg("GaugesMgr_UpdateDamage", arg);
}


