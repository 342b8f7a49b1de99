// What body damage asks of subsystems that are not built yet (the car
// renderer, skid marks and particle choices, race audio, the HUD, hanging
// and flying parts): these entry points answer from tables, one per owning
// subsystem, every call journaled with its arguments, queries neutral.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Source/Common/absent/absent.h"
#include "game/audio/nsound.h"
#include "game/world/bodydamage.h"
#include "game/race/gauges.h"
#include "game/render/carobj.h"
#include "game/render/effects.h"
#include "game/world/car.h"

namespace {
constexpr AbsentCallT kRenderCalls[] = {
    {"LLCarPDmgApplyPaletteDamage", ABSENT_FREE, "CarPDmg"},
    {"LLCarPDmgResetPaletteDamage", ABSENT_FREE, "CarPDmg"},
    {"SkidStartSkid", ABSENT_FREE, "Skid"},
    {"SkidStopSkid", ABSENT_FREE, "Skid"},
    {"evpTireSmokeGetPartEventTypeBySurface", ABSENT_FREE, "Particles"},
    {"evpGetPartPeelBySurface", ABSENT_FREE, "Particles"},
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


s32 CarIdx(const Car_t* car) { return car ? s32(car->iCarIndex) : -1; }
void CallCar(AbsentTableC& t, const char* name, const Car_t* car) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%d", int(CarIdx(car)));
  t.CallArg(name, arg);
}
}  // namespace

void LLCarPDmgApplyPaletteDamage(s32 car, s32 first, s32 last, f32 amount, u8 templateIndex) {
  char arg[64];
  // The grime pass calls this twice a tick with an amount of 0: that case is
  // written by hand, the same text as the formatter's.
  if (amount == 0.0f && !std::signbit(amount)) {
    char* p = arg;
    char* const end = arg + sizeof arg;
    for (const s32 v : {car, first, last}) {
      p = std::to_chars(p, end, int(v)).ptr;
      *p++ = ' ';
    }
    std::memcpy(p, "0.0000 ", 7);
    p = std::to_chars(p + 7, end, unsigned(templateIndex)).ptr;
    *p = '\0';
  } else {
    std::snprintf(arg, sizeof arg, "%d %d %d %.4f %u", int(car), int(first), int(last), double(amount),
                  unsigned(templateIndex));
  }
  g_render.CallArg("LLCarPDmgApplyPaletteDamage", arg);
}
void LLCarPDmgResetPaletteDamage(s32 car, s32 first, s32 last) {
  char arg[48];
  std::snprintf(arg, sizeof arg, "%d %d %d", int(car), int(first), int(last));
  g_render.CallArg("LLCarPDmgResetPaletteDamage", arg);
}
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
s32 evpTireSmokeGetPartEventTypeBySurface(u32 surface) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%u", unsigned(surface));
  return s32(g_render.CallArg("evpTireSmokeGetPartEventTypeBySurface", arg));
}
s32 evpGetPartPeelBySurface(u32 surface) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%u", unsigned(surface));
  return s32(g_render.CallArg("evpGetPartPeelBySurface", arg, 4));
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


