// The HUD's race information: laps and lap times, positions, flags, prompts,
// the damage map, the fuel and tire warnings with crew speech, portraits,
// drafting messages, the leaderboard, assists and the gauge values the HUD
// asks for.
//
// [SECTION] car values  [SECTION] events  [SECTION] wear warnings
// [SECTION] damage map  [SECTION] laps  [SECTION] portraits  [SECTION] messages
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Source/Common/FlowMan/flowman.h"
#include "game/ai/airespect.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/lightning_local.h"
#include "game/modes/racemodes.h"
#include "game/modes/szscenario.h"
#include "game/race/pitmanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/sharedraft.h"
#include "game/race/stylepointsig.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/track.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/gauges_local.h"

namespace {
// Fuel thresholds in gallons (half, low, very low, almost empty, empty) and
// the margin under which a passed level advances without a message.
f32 _GaugesMgr_HalfFuel = 0.0f;
// GaugesMgr_LoadGauges sets these levels from the track's fuel cell size, and
// GaugesMgr_UpdateWearMsg walks down them one at a time, so they must stay in falling order.
f32 _GaugesMgr_LowFuel = 0.0f;
f32 _GaugesMgr_VLowFuel = 0.0f;
f32 _GaugesMgr_AEmptyFuel = 0.0f;
f32 _GaugesMgr_EmptyFuel = 0.0f;
// The margin only decides whether a passed level is announced. The warning level moves on either
// way.
f32 _FuelFudge = 0.0f;

// The last damage map the style-points check judged, per player, and how
// many penalties it gave.
char s_aJudgedDamage[kGaugesMaxPlayers][16];
// Neither reset function clears this count, so it keeps growing across races. A reader who wants
// the penalties of one race has to subtract an earlier reading.
u32 s_damagePenalties = 0;

// The factor is 3600 / 5280, which turns feet per second into miles per hour: a speed of 100 gives
// 68.18.
constexpr f32 kMph = 0.6818182f;
// One frame at 60 frames a second, in milliseconds. It is rounded slightly up, so 60 frames
// truncate to 1000 and not 999.
constexpr f32 kFrameMs = 16.666668f;
constexpr s32 kSeriesProduction = 4;
constexpr s32 kGameModeLightning = 4;
constexpr s32 kPenaltyDamageTaken = 5;
// The four tire limits are amounts of wear, 1 minus condition, so a higher number is a worse tire.
// UpdateWearMsg tests them from the worst down and relies on that order.
constexpr f32 kTireBlown = 0.495f;
constexpr f32 kTireCritical = 0.3475f;
constexpr f32 kTireVeryWorn = 0.2f;
constexpr f32 kTireWorn = 0.1f;

const char* FlagText(s32 flag) {
  switch (flag) {
    case GAUGE_FLAG_CHECKERED: return "checkered";
    case GAUGE_FLAG_WHITE: return "white";
    case GAUGE_FLAG_YELLOW: return "yellow";
    // A flag value without a case of its own also reads as green, so the HUD gets a usable word
    // whatever the state holds.
    default: return "green";
  }
}

// Time texts through text records of the given length.
void TimeText(f32 seconds, char* out, u32 length) {
  UISString_t rec{0, length, out};
  UISUtils_FormatTime(seconds, &rec);
}

bool AllStarLapRule() {
  const s32 t = GameGetAllStarRaceType();
  return t == 2 || t == 3;
}

// A null car gives -1. Callers that narrow the index to u8 must check the car first, because -1
// would become 255.
s32 CarIdx(const Car_t* car) { return car ? CarGetIndex(car) : -1; }

// Replaces NaN and both infinities with 0, so a bad physics or timing value never reaches the HUD
// text or a message field.
f32 FiniteOr0(f32 v) { return std::isfinite(v) ? v : 0.0f; }

// Integer part of a float, 0 for NaN and saturated at the ends.
s32 Trunc(f32 v) {
  // NaN is the one value that differs from itself. It has to go first, since it fails both range
  // tests below and would reach the cast.
  if (!(v == v)) return 0;
  // 2147483520 is the largest float below 2^31. Converting a float outside the integer range is
  // undefined in C++, so both ends are cut off before the cast.
  if (v >= 2147483520.0f) return 2147483647;
  if (v <= -2147483648.0f) return s32(-2147483647 - 1);
  return s32(v);
}
}  // namespace

// Also forgets the judged damage, so the next GaugesMgr_JudgeDamage call for a player records a
// new baseline instead of comparing with the old race.
void GaugesResetFuelThresholds() {
  _GaugesMgr_HalfFuel = _GaugesMgr_LowFuel = _GaugesMgr_VLowFuel = 0.0f;
  _GaugesMgr_AEmptyFuel = _GaugesMgr_EmptyFuel = _FuelFudge = 0.0f;
  GaugesResetJudgedDamage();
}

u32 GaugesMgr_GetDamagePenalties() { return s_damagePenalties; }

// A zero first byte marks a player as not judged yet. Real maps hold digit characters, so they
// can't be mistaken for that mark.
void GaugesResetJudgedDamage() { std::memset(s_aJudgedDamage, 0, sizeof s_aJudgedDamage); }

// The order is fixed: half, low, very low, almost empty, empty, then the margin. The caller must
// supply room for six floats.
void GaugesMgr_GetFuelThresholds(f32 out[6]) {
  out[0] = _GaugesMgr_HalfFuel;
  out[1] = _GaugesMgr_LowFuel;
  out[2] = _GaugesMgr_VLowFuel;
  out[3] = _GaugesMgr_AEmptyFuel;
  out[4] = _GaugesMgr_EmptyFuel;
  out[5] = _FuelFudge;
}

// ---- [SECTION] car values --------------------------------------------------------------------
Car_t* GaugesMgrPlayerCar(s32 player) { return GaugesValidPlayer(player) ? gPlayerCars[player] : nullptr; }

s32 GaugesMgrRpm(const Car_t* car) { return car && car->pPhysics ? Trunc(car->pPhysics->fRpm) : 0; }

void GaugesMgrGearText(const Car_t* car, char* out, u32 size) {
  // A missing car or physics block reads as gear 0 and so shows N. Gear 5 is reverse, and other
  // values print as their number.
  const s32 gear = car && car->pPhysics ? car->pPhysics->cGear : 0;
  if (gear == 0)
    std::snprintf(out, size, "N");
  else if (gear == 5)
    std::snprintf(out, size, "R");
  else
    std::snprintf(out, size, "%d", int(gear));
}

s32 GaugesMgrMph(const Car_t* car) {
  if (!car || !car->pPhysics) return 0;
  const f32 mph = car->pPhysics->fSpeed * kMph;
  // Negative speeds and NaN both fail the test and show as 0, so the speedometer doesn't count
  // backwards when the speed goes below zero.
  return mph > 0.0f ? Trunc(mph) : 0;
}

f32 GaugesMgrFuelGallons(const Car_t* car) {
  if (!car || !car->pDamage || !car->pInfo) return 0.0f;
  // fFuelUsed is the used share of the cell, not an amount: with 0.25 used of a 16 gallon cell,
  // 0.75 * 16 leaves 12 gallons.
  return FiniteOr0((1.0f - car->pDamage->fFuelUsed) * car->pInfo->setup.fFuelCellSize);
}

f32 GaugesMgrFuelFraction(const Car_t* car) {
  // The divisor is the track's cell size, while the gallons come from the car's own setup. The
  // warning levels use the track's size too, so gauge and warnings share a scale, but a car with a
  // smaller cell reads below 1 when full.
  const f32 cell = TrackGetFuelCellSize();
  // Written as a negated comparison so that NaN is rejected along with zero and negative sizes,
  // before the division.
  if (!car || !(cell > 0.0f)) return 0.0f;
  return FiniteOr0(GaugesMgrFuelGallons(car) / cell);
}

f32 GaugesMgrDraftLevel(const Car_t* car) {
  if (!car || !car->pPhysics) return 0.0f;
  const f32 d = car->pPhysics->fDraftStrength;
  // The negated test sends NaN to 0 as well, which keeps the result between 0 and 1 for any input.
  if (!(d > 0.0f)) return 0.0f;
  return d > 1.0f ? 1.0f : d;
}

void GaugesMgrIntervalText(s32 player, char* out, u32 size) {
  // The placeholder goes in first, so every early return below for a missing car, leader, manager
  // or result leaves valid text in the buffer.
  std::snprintf(out, size, "--.--");
  Car_t* car = GaugesMgrPlayerCar(player);
  Car_t* leader = RMOGetCarByPosition(0);
  RTIntervalMgrC* rt = RTIntervalMgrC::s_pInstance;
  if (!car || !leader || !rt) return;
  f32 seconds = 0.0f;
  u16 laps = 0;
  if (!rt->CalcInterval(u8(CarIdx(leader)), u8(CarIdx(car)), &seconds, &laps)) return;
  // A gap in whole laps takes priority over seconds. Two laps behind the leader prints "-2", while
  // 1.25 seconds behind on the same lap prints "-1.25".
  if (laps != 0) {
    std::snprintf(out, size, "%d", -int(laps));
    return;
  }
  if (seconds != 0.0f) {
    std::snprintf(out, size, "-%.2f", double(FiniteOr0(seconds)));
    return;
  }
  // A gap of zero laps and zero seconds is how the leader shows up here, as it was measured
  // against itself. It is shown its lead over second place instead, with a plus sign. With no
  // second car the placeholder stays.
  Car_t* second = RMOGetCarByPosition(1);
  if (!second || !rt->CalcInterval(u8(CarIdx(car)), u8(CarIdx(second)), &seconds, &laps)) return;
  if (laps != 0)
    std::snprintf(out, size, "+%d", int(laps));
  else
    std::snprintf(out, size, "+%.2f", double(FiniteOr0(seconds)));
}

// ---- [SECTION] events ------------------------------------------------------------------------
void GaugesMgr_LoadGauges() {
  const f32 c = TrackGetFuelCellSize();
  // With a 16 gallon cell the levels are 8, 4, 2, 1 and 0 gallons and the margin is 2. The levels
  // are computed once here, so this must run again when the track's cell size changes.
  _GaugesMgr_HalfFuel = 0.5f * c;
  _GaugesMgr_LowFuel = 0.25f * c;
  _GaugesMgr_VLowFuel = 0.125f * c;
  _GaugesMgr_AEmptyFuel = 0.0625f * c;
  _GaugesMgr_EmptyFuel = 0.0f;
  _FuelFudge = 0.125f * c;
  // A new race: the damage check starts from the cars' state again.
  GaugesResetJudgedDamage();
}

void GaugesMgr_DisplayFlag(s32 player, s32 flag) {
  if (!GaugesValidPlayer(player)) return;
  // The flag is one value shared by all players, although the hint names a single player.
  // GaugesMgr_GetFlag later answers from it for everyone.
  _GaugesMgr_eFlagState = flag;
  char p[16];
  std::snprintf(p, sizeof p, "%d", int(player));
  const char* argv[] = {p, FlagText(flag)};
  GaugesHint("UpdateFlag", 2, argv);
}

void GaugesMgr_WrongWay(s32 player, u8 on) {
  if (!GaugesValidPlayer(player)) return;
  // Kept as well as sent, so GaugesMgr_GetWrongWay can answer a movie that asks later.
  _GaugesMgr_aPlayerStates[player].wrongWay = on;
  GaugesHintInts("WrongWay", {player, on});
}

void GaugesMgr_PrimaryText(s32 player, const char* text, u32 frames) {
  if (!GaugesValidPlayer(player)) return;
  char p[16], ms[16];
  std::snprintf(p, sizeof p, "%d", int(player));
  // The HUD movie takes milliseconds, while callers of this function count frames. 90 frames
  // become 1500.
  std::snprintf(ms, sizeof ms, "%u", unsigned(f32(frames) * kFrameMs));
  const char* argv[] = {p, text ? text : "", ms};
  GaugesHint("PrimaryText", 3, argv);
}

void GaugesMgr_SpeedZonePoints(s32 player, const char* text, u32 duration, s32) {
  if (!GaugesValidPlayer(player)) return;
  char p[16], ms[16];
  std::snprintf(p, sizeof p, "%d", int(player));
  // Uses the same PrimaryText hint, but passes the duration on unchanged. The caller must already
  // have it in the hint's unit and not in frames.
  std::snprintf(ms, sizeof ms, "%u", unsigned(duration));
  const char* argv[] = {p, text ? text : "", ms};
  GaugesHint("PrimaryText", 3, argv);
}

void GaugesMgr_PressToRepair(s32 player, s32 button, s32 show) {
  if (!GaugesValidPlayer(player)) return;
  GaugesPlayerState_t& s = _GaugesMgr_aPlayerStates[player];
  // Taking the prompt away re-arms the fuel and tire warnings, so those that still apply are
  // announced again by later UpdateWearMsg calls.
  if (show == 0) _GaugesMgrRevertWearMsg(player);
  s.repairPrompt = show ? 1 : 0;
  s.repairButton = u32(button);
  GaugesHintInts("PressToRepair", {player, button, show});
}

void GaugesMgr_UpdateLeaderboard(s32 player) {
  // The player's leaderboard setting gates the hint. LoadSettings clears that setting outside race
  // and lightning events, so calls there have no effect.
  if (!GaugesValidPlayer(player) || !_GaugesMgr_aPlayerStates[player].leaderboard) return;
  _GaugesMgr_bShowLeaderboard = 1;
  GaugesHintInts("UpdateLeaderboard", {player});
}

void GaugesMgr_AutoBrake(s32 player, u8 on) {
  // No player state is touched, so just the two marker values -1 and -2 are turned away here
  // instead of the full range check.
  if (player == -1 || player == -2) return;
  GaugesHintInts("AutoBrake", {player, on});
}

void GaugesMgr_StabilityControl(s32 player, u8 on) {
  if (player == -1 || player == -2) return;
  GaugesHintInts("StabilityControl", {player, on});
}

void GaugesMgr_EndShareDraft(s32 player) {
  if (GaugesValidPlayer(player)) GaugesHintInts("EndShareDraft", {player});
}

void GaugesMgr_SetDraftingMsgState(s32 player, u8 state) {
  if (!GaugesValidPlayer(player)) return;
  GaugesPlayerState_t& s = _GaugesMgr_aPlayerStates[player];
  // Repeated calls with the same state send nothing, so this may be called every frame without
  // flooding the movie.
  if (s.draftingMsgState == state) return;
  s.draftingMsgState = state;
  GaugesHintInts("SetDraftingMsgState", {player, state, 0});
}

void GaugesMgr_StartRace() { GaugesHintInts("StartRace", {RSGetRaceType()}); }
void GaugesMgr_Restart() { GaugesHint("Restart", 0, nullptr); }

void GaugesMgr_SwitchPosition(s32 player, s32 position, s32 direction) {
  const s32 type = RSGetRaceType();
  if (type != RS_RACETYPE_RACE && type != RS_RACETYPE_LIGHTNING && type != RS_RACETYPE_QUALIFY) return;
  if (!GaugesValidPlayer(player)) return;
  // Positions count from 0 in the game and from 1 on the HUD, so the leader's 0 is sent as 1. The
  // position comes before the player here, unlike in the other hints.
  GaugesHintInts("SwitchPosition", {position + 1, player, direction});
}

void GaugesMgr_QuickBestLap(s32 player) {
  Car_t* car = GaugesMgrPlayerCar(player);
  if (!car) return;
  char p[16], t[20];
  std::snprintf(p, sizeof p, "%d", int(player));
  // The time is read fresh from the race monitor. The stored bestLap is neither used nor changed,
  // so UpdateLap can still detect a new best.
  TimeText(RMOGetFastestLapTime(CarIdx(car)), t, sizeof t);
  const char* argv[] = {p, t};
  GaugesHint("UpdateBestLapTime", 2, argv);
}

void GaugesMgr_UpdateGrid(u8, u8, const Car_t*) {}
void GaugesMgr_GetNextPlace(const Car_t*) {}

// ---- [SECTION] wear warnings -----------------------------------------------------------------
namespace {
// The largest wear (1 - health) over the four tires, and the re-arm sum.
f32 TireWear(const Car_t* car) {
  // The worst tire decides, not the average: conditions of 0.9, 0.7, 1.0 and 0.95 give a wear of
  // about 0.3. Without a car or tires the result is 0, which raises no warning.
  f32 w = 0.0f;
  if (!car || !car->pTires) return w;
  for (int i = 0; i < 4; ++i) {
    const f32 x = 1.0f - car->pTires[i].fCondition;
    if (x > w) w = x;
  }
  return w;
}
f32 TireRearmSum(const Car_t* car) {
  f32 sum = 0.0f;
  if (!car || !car->pTires) return sum;
  for (int i = 0; i < 4; ++i) {
    const f32 h = car->pTires[i].fCondition;
    // A tire with condition below 0.495 counts a flat 0.25, while the others count their wear
    // times 1.2. Four tires at 0.95 add 0.06 each, 0.24 in total.
    sum += h < kTireBlown ? 0.25f : (1.0f - h) * 1.2f;
  }
  return sum;
}
}  // namespace

// Each call moves the fuel warning down by at most one level and sends at most one message. It
// therefore has to be polled, which UpdateRPM and UpdateFuel do. With a 16 gallon cell and 1
// gallon left, levels 1 and 2 pass silently on the first two calls, the third says "Very Low Fuel"
// and the fourth "Fuel Tank Almost Empty".
void GaugesMgr_UpdateWearMsg(s32 player) {
  Car_t* car = GaugesMgrPlayerCar(player);
  if (!car) return;
  GaugesPlayerState_t& s = _GaugesMgr_aPlayerStates[player];
  const f32 f = GaugesMgrFuelGallons(car);
  const char* message = nullptr;
  s32 severity = 0;
  s32 fuelFlag = 0;
  bool fuelMessage = false;
  const auto speech = [&](u32 status) { NSpeechPlayFuelStatus(car, status); };
  switch (s.fuelWarningLevel) {
    // Level -1 is set by _GaugesMgrRevertWearMsg and means that an old message may still be up.
    // The blank text wipes it, and because it doesn't count as a fuel message, a tire warning can
    // replace it in the same call.
    case -1:
      s.fuelWarningLevel = 0;
      message = " ";
      break;
    case 0:
      if (f <= _GaugesMgr_HalfFuel) {
        s.fuelWarningLevel = 1;
        // The text appears only when the level was crossed recently. With half at 8 gallons and a
        // margin of 2, 7 gallons announces it and 5 gallons just advances the level.
        if (f > _GaugesMgr_HalfFuel - _FuelFudge) {
          message = "Halfway on Fuel", severity = 1, fuelMessage = true;
          speech(16);
        }
      }
      break;
    case 1:
      if (f <= _GaugesMgr_LowFuel) {
        s.fuelWarningLevel = 2;
        if (f > _GaugesMgr_LowFuel - _FuelFudge) {
          message = "Low Fuel", severity = 1, fuelMessage = true;
          speech(32);
        }
      }
      break;
    case 2:
      if (f <= _GaugesMgr_VLowFuel) {
        s.fuelWarningLevel = 3;
        if (f > _GaugesMgr_VLowFuel - _FuelFudge) {
          message = "Very Low Fuel", severity = 2, fuelMessage = true;
          speech(64);
        }
      }
      break;
    case 3:
      if (f <= _GaugesMgr_AEmptyFuel) {
        s.fuelWarningLevel = 4;
        message = "Fuel Tank Almost Empty", severity = 3, fuelMessage = true;
        // The crew stays quiet near the finish, though the text is still sent. In a 50 lap race
        // the speech plays while the lap number is 48 or lower.
        if (RMOGetLapNum(CarIdx(car)) < GameGetNumLaps() - 1) speech(512);
      }
      break;
    case 4:
      if (f <= _GaugesMgr_EmptyFuel) {
        s.fuelWarningLevel = 5;
        message = "Fuel Tank Empty", severity = 4, fuelMessage = true;
      }
      break;
    default: break;
  }
  if (fuelMessage) fuelFlag = 1;
  // Fuel goes first. When a fuel message is due the tire level is left untouched, so a pending
  // tire warning isn't lost and comes up on a later call.
  if (!fuelMessage) {
    const f32 w = TireWear(car);
    const char* tire = nullptr;
    s32 tireSeverity = 0;
    if (s.tireWarningLevel == -1) {
      s.tireWarningLevel = 0;
      tire = " ";
    } else if (w >= kTireBlown) {
      // Each band speaks once, when the stored level differs from it. Wear below the lowest limit
      // changes nothing, so the old level stays until the warnings are re-armed.
      if (s.tireWarningLevel != 4) s.tireWarningLevel = 4, tire = "Tire Blown", tireSeverity = 4;
    } else if (w >= kTireCritical) {
      if (s.tireWarningLevel != 3) {
        s.tireWarningLevel = 3, tire = "Tire Wear Critical", tireSeverity = 3;
        char p[16];
        std::snprintf(p, sizeof p, "%d", int(player));
        // Sends the map the HUD was last given, not a newly read one. s.damageMap therefore stays
        // in step with what the movie shows.
        const char* argv[] = {p, s.damageMap};
        GaugesHint("UpdateDamage", 2, argv);
      }
    } else if (w >= kTireVeryWorn) {
      if (s.tireWarningLevel != 2) s.tireWarningLevel = 2, tire = "Tires Very Worn", tireSeverity = 2;
    } else if (w >= kTireWorn) {
      if (s.tireWarningLevel != 1) s.tireWarningLevel = 1, tire = "Tires Worn", tireSeverity = 1;
    }
    if (tire) message = tire, severity = tireSeverity;
  }
  if (!message) return;
  char p[16], sev[16], flag[16];
  std::snprintf(p, sizeof p, "%d", int(player));
  std::snprintf(sev, sizeof sev, "%d", int(severity));
  std::snprintf(flag, sizeof flag, "%d", int(fuelFlag));
  // The last field is 1 for a fuel message and 0 for tires or a blank, so the movie can tell the
  // two kinds apart.
  const char* argv[] = {p, message, sev, flag};
  GaugesHint("UpdateWearMsg", 4, argv);
}

void _GaugesMgrRevertWearMsg(s32 player) {
  Car_t* car = GaugesMgrPlayerCar(player);
  if (!car) return;
  GaugesPlayerState_t& s = _GaugesMgr_aPlayerStates[player];
  const f32 f = GaugesMgrFuelGallons(car);
  // Sets the level below the one the fuel has reached, so the warning is given again. At 1.5 of 16
  // gallons the level becomes 1; the next update passes Low silently and the one after says "Very
  // Low Fuel". Above the low level, -1 makes the next update clear the text.
  s.fuelWarningLevel = f <= _GaugesMgr_EmptyFuel    ? 3
                       : f <= _GaugesMgr_AEmptyFuel ? 2
                       : f <= _GaugesMgr_VLowFuel   ? 1
                       : f <= _GaugesMgr_LowFuel    ? 0
                                                    : -1;
  const f32 sum = TireRearmSum(car);
  // Uses the weighted sum over four tires, not the worst tire that UpdateWearMsg looks at. A sum
  // of 0.24 gives level 2, and below 0.1 the value -1 asks for a blank message.
  s.tireWarningLevel = sum >= kTireCritical ? 3 : sum >= kTireVeryWorn ? 2 : sum >= kTireWorn ? 1 : -1;
}

// ---- [SECTION] damage map --------------------------------------------------------------------
void GaugesMgr_GetDamageMap(s32 player, char* out) {
  // The caller's buffer must hold 16 bytes: 15 digits and the closing zero that this clear leaves
  // behind. Clearing it whole also lets other code compare maps with memcmp.
  std::memset(out, 0, 16);
  Car_t* car = GaugesMgrPlayerCar(player);
  s32 zones[15] = {};
  if (car && car->pBodyDamage && car->pDamage) BDGetDamageMap(car, zones);
  for (int i = 0; i < 15; ++i) {
    // Each zone must stay a single digit, or the positions in the string would no longer match the
    // zones.
    const s32 z = zones[i] < 0 ? 0 : zones[i] > 9 ? 9 : zones[i];
    out[i] = char('0' + z);
  }
  // The engine's health takes the place of zone 9. Health 0.7 gives '1' and 0.1 gives '3'. A
  // missing car counts as healthy, so its map is all '0'.
  const f32 h = car && car->pDamage ? car->pDamage->fEngine : 1.0f;
  out[9] = h >= 1.0f ? '0' : h >= 0.6f ? '1' : h >= 0.2f ? '2' : '3';
}

void GaugesMgr_UpdateDamage(s32 player) {
  if (player == -1 || player == -2 || !GaugesValidPlayer(player)) return;
  GaugesPlayerState_t& s = _GaugesMgr_aPlayerStates[player];
  // While the display is hidden the stored map isn't updated, so damage taken meanwhile still
  // differs and is sent by the first call after it returns.
  if (!_GaugesMgr_bEnabled || !s.visible || s.displayLayout == 0) return;
  char map[16];
  GaugesMgr_GetDamageMap(player, map);
  // After a reset the stored map is zero bytes, which no digit map equals, so the first visible
  // call does send one.
  if (std::memcmp(map, s.damageMap, 16) == 0) return;
  char p[16];
  std::snprintf(p, sizeof p, "%d", int(player));
  const char* argv[] = {p, map};
  GaugesHint("UpdateDamage", 2, argv);
  std::memcpy(s.damageMap, map, 16);
}

void GaugesMgr_JudgeDamage(s32 player) {
  if (!GaugesMgrPlayerCar(player)) return;
  char map[16];
  GaugesMgr_GetDamageMap(player, map);
  char* judged = s_aJudgedDamage[player];
  // The full map is compared first, so an unchanged car costs nothing more and can't be penalised
  // twice for the same damage.
  if (std::memcmp(map, judged, 16) == 0) return;
  // The first look only records the car's state.
  const bool first = judged[0] == 0;
  // Compares the first 11 digits as text, so the first digit that differs decides. Going from
  // "000..." to "020..." is a penalty, and a repair back is not. One change gives one penalty
  // however many zones rose with it, and zones 11 to 14 don't count.
  if (!first && std::strncmp(map, judged, 11) > 0) {
    ++s_damagePenalties;
    if (StylePointsIGMgrC* sp = StylePointsIGMgrC::Instance()) sp->ProcessPenalty(kPenaltyDamageTaken);
  }
  // Stored after repairs too, so new damage to a repaired zone counts again.
  std::memcpy(judged, map, 16);
}

// ---- [SECTION] laps --------------------------------------------------------------------------
void GaugesMgr_UpdateLap(s32 player) {
  Car_t* car = GaugesMgrPlayerCar(player);
  if (!car) return;
  GaugesPlayerState_t& s = _GaugesMgr_aPlayerStates[player];
  const s32 idx = CarIdx(car);
  // The lap the event begins on. Lightning and speed zone scenarios can start mid-race, and the
  // lap history below must not count laps before that point.
  s32 start = 0;
  if (GameGetGameMode() == kGameModeLightning)
    start = ScenarioDefGetStartingLapNum();
  else if (flowManager.IsInitialized() && flowManager.IsGroupStarted(FG_SPEED_ZONE) && SZScenario_pObj)
    start = SZScenario_pObj->GetStartLap();
  s32 lap = RMOGetLapNum(idx);
  const s32 type = RSGetRaceType();
  if (type == RS_RACETYPE_PRACTICE || type == RS_RACETYPE_HAPPYHOUR)
    lap %= 1000;
  else if (lap > GameGetNumLaps())
    lap = GameGetNumLaps();
  if (AllStarLapRule()) AllStarModifyTorvaleLapNumber(&lap, GameGetAllStarRaceType());
  s32 comparison = 0, newBest = 0;
  const f32 fastest = RMOGetFastestLapTime(idx);
  char p[16];
  std::snprintf(p, sizeof p, "%d", int(player));
  // Two laps past the start is the first point where a previous lap time is used. With a start of
  // 0 that is lap 2, and with a start of 40 it is lap 42.
  if (lap >= start + 2) {
    s.prevLap = RMOGetPrevLapTime(idx);
    comparison = RMOGetLapTimeComparison(idx);
    // The fastest time has to beat the stored one strictly, so an equal lap isn't reported as a
    // new best. The branches below give bestLap its starting value.
    if (fastest < s.bestLap) {
      newBest = 1;
      s.bestLap = fastest;
    }
  } else if (AllStarLapRule()) {
    s.prevLap = kGaugesNoLap;
    s.bestLap = fastest;
  } else if (fastest <= kGaugesNoLap) {
    s.bestLap = s.prevLap = fastest;
    char t[10];
    TimeText(fastest, t, sizeof t);
    const char* argv[] = {p, t};
    GaugesHint("UpdateBestLapTime", 2, argv);
  } else {
    s.bestLap = s.prevLap = kGaugesNoLap;
  }
  char lapText[4];
  std::snprintf(lapText, sizeof lapText, "%d", int(lap));
  const char* lapArgv[] = {p, lapText};
  GaugesHint("UpdateLap", 2, lapArgv);
  // The first lap has no predecessor, so the previous lap fields are left alone until lap 2.
  if (lap > 1) {
    char prev[10], last[10], cmp[16], best[16];
    TimeText(s.prevLap, prev, sizeof prev);
    TimeText(RMOGetLapTime(idx), last, sizeof last);
    std::snprintf(cmp, sizeof cmp, "%d", int(comparison));
    std::snprintf(best, sizeof best, "%d", int(newBest));
    const char* argv[] = {p, prev, cmp, last, best};
    GaugesHint("UpdatePrevLapTime", 5, argv);
  }
}

// ---- [SECTION] portraits ---------------------------------------------------------------------
namespace {
struct Portrait {
  char name[40], first[8], second[8], rating[16];
};
Portrait MakePortrait(const Car_t* car, const Car_t* own) {
  Portrait r{};
  const CarInfo_t* info = car->pInfo;
  // Each name is cut to 14 characters, so the text takes at most 29 plus the terminator and fits
  // the 40 byte field.
  std::snprintf(r.name, sizeof r.name, "%.14s %.14s", info ? info->szFirstName : "", info ? info->szLastName : "");
  std::snprintf(r.first, sizeof r.first, "%u", info ? unsigned(info->uNumberId) : 0u);
  std::snprintf(r.second, sizeof r.second, "%u", info ? unsigned(info->uPortraitId) : 0u);
  const s32 rating = own ? s32(AIRPGetRating(car, own)) : 50;
  // Moves the neutral rating 50 to 0 and doubles the distance: 75 shows as "+50" and 20 as "-60".
  // Without an own car the rating counts as 50 and shows "+0".
  const s32 shown = 2 * (rating - 50);
  std::snprintf(r.rating, sizeof r.rating, shown >= 0 ? "+%d" : "%d", int(shown));
  return r;
}
}  // namespace

void GaugesMgr_RADriverPortrait(const Car_t* car, s32 player) {
  if (!_GaugesMgr_bEnabled || !car) return;
  const Portrait r = MakePortrait(car, GaugesMgrPlayerCar(player));
  const char* argv[] = {r.name, r.first, r.second, r.rating};
  GaugesHint("ShowRivalOrAlly", 4, argv);
}

void GaugesMgr_BeginShareDraft(s32 player, const Car_t* partner) {
  if (!GaugesValidPlayer(player) || !partner) return;
  const Portrait r = MakePortrait(partner, GaugesMgrPlayerCar(player));
  char p[16], enabled[8], mode[8];
  std::snprintf(p, sizeof p, "%d", int(player));
  std::snprintf(enabled, sizeof enabled, "%d", int(AIRPIsEnabled()));
  std::snprintf(mode, sizeof mode, "%d", int(ShareDraftMode(s8(player))));
  // Seven arguments is the most GaugesHint passes on to the movie, so this hint has no room for
  // another one.
  const char* argv[] = {p, r.name, r.first, r.second, r.rating, enabled, mode};
  GaugesHint("BeginShareDraft", 7, argv);
}

// ---- [SECTION] messages ----------------------------------------------------------------------
namespace {
// The player's number is expected in field 0 of a request. It is unchecked here, so handlers must
// validate it or go through GaugesMgrPlayerCar.
s32 PlayerOf(const FenraMessage& in) { return in.GetIntField(0); }
}  // namespace

void GaugesMgr_GetTimeInfo(const FenraMessage& in, FenraMessage* out) {
  if (!out) return;
  const s32 player = PlayerOf(in);
  const f32 prev = GaugesValidPlayer(player) ? _GaugesMgr_aPlayerStates[player].prevLap : kGaugesNoLap;
  const f32 best = GaugesValidPlayer(player) ? _GaugesMgr_aPlayerStates[player].bestLap : kGaugesNoLap;
  char a[kUISTimeTextSize], b[kUISTimeTextSize];
  UISUtils_FormatTimeString(prev, a);
  UISUtils_FormatTimeString(best, b);
  // The previous lap goes first and the best lap second. An unknown player gets the no-lap time
  // for both, so the reply keeps its two fields.
  out->AddStringCopy(a);
  out->AddStringCopy(b);
}

void GaugesMgr_GetMaxLaps(const FenraMessage&, FenraMessage* out) {
  if (!out) return;
  const s32 type = RSGetRaceType();
  s32 laps = GameGetNumLaps();
  if (AllStarLapRule()) AllStarModifyTorvaleLapNumber(&laps, GameGetAllStarRaceType());
  // Comes after the all-star adjustment so that 0, meaning no limit, wins in practice sessions.
  if (type == RS_RACETYPE_PRACTICE || type == RS_RACETYPE_HAPPYHOUR) laps = 0;
  out->AddInt(laps);
}

// Nothing is written to the reply. The answer arrives as the hints that UpdateLap sends.
void GaugesMgr_GetCurLap(const FenraMessage& in, FenraMessage*) { GaugesMgr_UpdateLap(PlayerOf(in)); }

void GaugesMgr_GetPosition(const FenraMessage& in, FenraMessage* out) {
  if (!out) return;
  Car_t* car = GaugesMgrPlayerCar(PlayerOf(in));
  switch (RSGetRaceType()) {
    case RS_RACETYPE_PRACTICE:
    case RS_RACETYPE_HAPPYHOUR:
    case RS_RACETYPE_SPEEDZONE: out->AddInt(-1); break;
    case RS_RACETYPE_RACE:
    // Race positions count from 0 and need the +1, unlike the qualifying table below.
    case RS_RACETYPE_LIGHTNING: out->AddInt(car ? RMOGetRacePosition(CarIdx(car)) + 1 : -1); break;
    case RS_RACETYPE_QUALIFY: {
      // The qualifying table counts places from 1.
      const s32 pos = car ? QualifyGetQualifyPosition(GameGetActiveSeries(), CarGetDriverId(car)) : -1;
      // A driver without a place gets a blank string instead of a number, so the field's type
      // differs between the two cases.
      if (pos < 1)
        out->AddStringCopy(" ");
      else
        out->AddInt(pos);
      break;
    }
    default: break;
  }
}

void GaugesMgr_GetFlag(const FenraMessage&, FenraMessage* out) {
  if (out) out->AddStringCopy(FlagText(_GaugesMgr_eFlagState));
}

void GaugesMgr_GetWrongWay(const FenraMessage& in, FenraMessage* out) {
  const s32 player = PlayerOf(in);
  if (out) out->AddInt(GaugesValidPlayer(player) ? _GaugesMgr_aPlayerStates[player].wrongWay : 0);
}

void GaugesMgr_GetRepairMsg(const FenraMessage& in, FenraMessage* out) {
  if (!out) return;
  const s32 player = PlayerOf(in);
  const bool ok = GaugesValidPlayer(player);
  out->AddBool(ok ? _GaugesMgr_aPlayerStates[player].repairPrompt : 0);
  out->AddInt(ok ? s32(_GaugesMgr_aPlayerStates[player].repairButton) : 0);
}

void GaugesMgr_GetDraftingMsgState(const FenraMessage& in, FenraMessage* out) {
  if (!out) return;
  const s32 player = PlayerOf(in);
  out->AddBool(GaugesValidPlayer(player) ? _GaugesMgr_aPlayerStates[player].draftingMsgState : 0);
  out->AddInt(0);
}

void GaugesMgr_GetInterval(const FenraMessage& in, FenraMessage* out) {
  if (!out) return;
  char text[32];
  GaugesMgrIntervalText(PlayerOf(in), text, sizeof text);
  out->AddStringCopy(text);
}

void GaugesMgr_UpdateRPM(const FenraMessage& in, FenraMessage* out) {
  const s32 player = PlayerOf(in);
  // Runs before the test of the reply, so the warnings advance even when the caller wants no
  // values back.
  GaugesMgr_UpdateWearMsg(player);
  if (!out) return;
  const Car_t* car = GaugesMgrPlayerCar(player);
  char gear[8];
  GaugesMgrGearText(car, gear, sizeof gear);
  out->AddInt(GaugesMgrRpm(car));
  out->AddStringCopy(gear);
  out->AddInt(GaugesMgrMph(car));
  out->AddFloat(GaugesMgrFuelFraction(car));
}

void GaugesMgr_UpdateSpeed(const FenraMessage& in, FenraMessage* out) {
  if (out) out->AddInt(GaugesMgrMph(GaugesMgrPlayerCar(PlayerOf(in))));
}

void GaugesMgr_UpdateFPS(const FenraMessage&, FenraMessage* out) {
  if (out) out->AddStringCopy(" ");
}

void GaugesMgr_UpdateFuel(const FenraMessage& in, FenraMessage* out) {
  const s32 player = PlayerOf(in);
  if (out) out->AddFloat(GaugesMgrFuelFraction(GaugesMgrPlayerCar(player)));
  // A second driver of the warnings beside UpdateRPM. When both are polled, the levels step down
  // that much faster.
  GaugesMgr_UpdateWearMsg(player);
}

void GaugesMgr_UpdateGear(const FenraMessage& in, FenraMessage* out) {
  if (!out) return;
  char gear[8];
  GaugesMgrGearText(GaugesMgrPlayerCar(PlayerOf(in)), gear, sizeof gear);
  out->AddStringCopy(gear);
}

void GaugesMgr_UpdateDraft(const FenraMessage& in, FenraMessage* out) {
  if (!out) return;
  const s32 player = PlayerOf(in);
  out->AddFloat(GaugesMgrDraftLevel(GaugesMgrPlayerCar(player)));
  // The reply has three floats in both cases. Without an active shared draft the two meters read
  // 0, so the movie can read fixed positions.
  if (ShareDraftIsInit() && GaugesValidPlayer(player)) {
    out->AddFloat(FiniteOr0(ShareDraftReadMeter(s8(player), 1)));
    out->AddFloat(FiniteOr0(ShareDraftReadMeter(s8(player), 2)));
  } else {
    out->AddFloat(0.0f);
    out->AddFloat(0.0f);
  }
}

void GaugesMgr_UpdateLapTime(const FenraMessage& in, FenraMessage* out) {
  if (!out) return;
  Car_t* car = GaugesMgrPlayerCar(PlayerOf(in));
  char t[10];
  TimeText(car ? RMOGetLapTime(CarIdx(car)) : 0.0f, t, sizeof t);
  out->AddStringCopy(t);
}

void GaugesMgr_UpdatePitTime(const FenraMessage& in, FenraMessage* out) {
  if (!out) return;
  const s32 player = PlayerOf(in);
  char t[10];
  TimeText(GaugesValidPlayer(player) ? PitManagerGetPitTime(s8(player)) : 0.0f, t, sizeof t);
  out->AddStringCopy(t);
}
