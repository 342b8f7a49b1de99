// The `pitstop` script word (see pitscript.h).
#include "game/race/pitscript.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/flow/gsflow.h"
#include "game/race/autodrive.h"
#include "game/race/pitmanager.h"
#include "game/world/car.h"
#include "platform/script.h"

namespace {
// Written by the script on the interrupt dispatcher, read on the main thread.
std::atomic<s32> g_player{-1};
std::atomic<s32> g_lap{0};
std::atomic<s32> g_phase{-1};
constexpr f32 kHalfCan = 5.5f;

// Succeeds only when the whole string is a decimal number in [lo, hi]: "12x" fails because strtol
// stops at the x. *out is written only on success.
bool Number(const std::string& s, long lo, long hi, long* out) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || !end || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool Check(const std::vector<std::string>& a, std::string* error) {
  long v = 0;
  if (a.size() == 1 && a[0] == "off") return true;
  if (a.size() == 2 && Number(a[0], 0, 3, &v) && Number(a[1], 1, 9999, &v)) return true;
  *error = "pitstop: expected PLAYER (0-3) LAP (1-9999), or off";
  return false;
}

void Apply(const std::vector<std::string>& a) {
  if (a[0] == "off") {
    g_player = -1;
    g_phase = -1;
    return;
  }
  const s32 player = s32(std::strtol(a[0].c_str(), nullptr, 10));
  g_lap = s32(std::strtol(a[1].c_str(), nullptr, 10));
  g_phase = 0;
  // Stored last. While g_player is -1 Mine() matches no car, so a main-thread reader that then
  // sees the new player also sees its lap and phase 0.
  g_player = player;
  RaceAutoDriveSet(player);
}

// The index test keeps a car with index -1 from matching the idle value -1 of g_player.
bool Mine(const Car_t* car) {
  return car && car->iRemote == 0 && car->cPlayerIndex >= 0 && car->cPlayerIndex == g_player.load();
}
}  // namespace

void PitScriptRegister() { PlatScriptRegisterDevice("pitstop", PlatScriptDevice{Check, Apply}); }

void PitScriptReset() {
  g_player = -1;
  g_lap = 0;
  g_phase = -1;
}

// With >= rather than ==, a stop that could not be taken on lap 10 is still due on lap 11.
bool PitScriptStopDue(const Car_t* car, s32 lap) { return Mine(car) && g_phase.load() == 0 && lap >= g_lap.load(); }

void PitScriptTake(Car_t* car) {
  if (!Mine(car)) return;
  PitManagerOptions_t& o = PitManagerPlayerInfo[car->cPlayerIndex].options;
  // Wedge and tire pressure keep the player's own choice.
  o.uLeftTires = o.uRightTires = 1;
  o.uRepair = 0;
  const f32 cans = PitManagerCalculateMaxHalfCans(car);
  // At least one half can is asked for, so a result of 0 still gives 5.5 gallons.
  o.fFuel = (cans < 1.0f ? 1.0f : cans) * kHalfCan;
  g_phase = 1;
  GSLog("pit script: player %d pits on lap %d for four tires and %.1f gallons", int(car->cPlayerIndex),
        int(g_lap.load()), double(o.fFuel));
}

bool PitScriptOwnStop(const Car_t* car) { return Mine(car) && g_phase.load() == 1; }

void PitScriptEnd(const Car_t* car) {
  // Requires phase 1, so a second call changes and logs nothing.
  if (!PitScriptOwnStop(car)) return;
  g_phase = 2;
  GSLog("pit script: player %d's stop is over", int(car->cPlayerIndex));
}

s32 PitScriptPhase() { return g_player.load() < 0 ? -1 : g_phase.load(); }
