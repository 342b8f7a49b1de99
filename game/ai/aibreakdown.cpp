// Engine breakdowns: planned before the race by a lottery weighted by the
// drivers' durability, fired when the car races normally in the window.
#include "game/ai/aibreakdown.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Source/Common/q7db/q7db_sql.h"
#include "game/ai/aicore.h"
#include "game/ai/aim_local.h"
#include "game/ai/aiservices.h"
#include "game/flow/gamemanager.h"
#include "game/ai/ai.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/time/gamerand.h"
#include "game/world/car.h"
#include "game/world/cardyn.h"

using namespace aim;

u32 _AIBD_uNumBreakdowns = 0;
AIBreakdown_t* _AIBD_aBreakdowns = nullptr;
u32 _AIBD_aNumLotteryTickets[44] = {};
u32 _AIBD_uTotalNumTickets = 0;
u8 _AIBD_aStatus[44] = {};
f32 _AIBD_fCountMean = 0.0f, _AIBD_fCountSpread = 0.0f;

namespace {
// select 'DBNA' into :f32 and 'AVDB' into :f32 from 'DBIA' where 'NLRS' = :i32
constexpr char kSqlBreakdownCount[] =
    "\x91"" 'DBNA' \x97"" \x86"" \xB8"" 'AVDB' \x97"" \x86"" \x96"" 'DBIA' \x94"" 'NLRS' = \x82""";

}  // namespace

void AIBDLoadInputs() {
  f32 mean = 0.0f, spread = 0.0f;
  // No row for this race length: no breakdowns.
  if (QDbCompilePerformOp(nullptr, kSqlBreakdownCount, &mean, &spread, s32(GameGetRaceLength())) != QDB_ERROR_NONE)
    mean = spread = 0.0f;
  _AIBD_fCountMean = mean;
  _AIBD_fCountSpread = spread;
}

// Tickets follow the durability rating (0..1): 100 x (1 - durability),
// rounded to the nearest whole and kept within 0..100, so 1.0 holds none and
// every lower rating holds more the lower it is.
u32 AIBDTickets(f32 durability) {
  const f32 t = std::round(100.0f * (1.0f - durability));
  return u32(std::clamp(t, 0.0f, 100.0f));
}

void AIBDInitLottery() {
  _AIBD_uTotalNumTickets = 0;
  for (s32 i = 0; i < CAR_MAX; ++i) {
    const Car_t* c = cars ? &cars[i] : nullptr;
    u32 t = 0;
    if (c && c->cPlayerIndex == CAR_PLAYER_AI && !IsPace(c)) t = AIBDTickets(AICarGetData(c)->fDrvDurability);
    _AIBD_aNumLotteryTickets[i] = t;
    _AIBD_uTotalNumTickets += t;
  }
}

namespace {
u32 PickFallGuy() {
  const u32 draw = u32(Rand32(s32(_AIBD_uTotalNumTickets)));
  u32 sum = 0;
  for (u32 i = 0; i < 44; ++i) {
    sum += _AIBD_aNumLotteryTickets[i];
    if (draw < sum) return i;
  }
  return 43;
}
}  // namespace

void AIBDPlan(s32 count, s32 laps) {
  delete[] _AIBD_aBreakdowns;
  _AIBD_aBreakdowns = nullptr;
  _AIBD_uNumBreakdowns = 0;
  std::fill(_AIBD_aStatus, _AIBD_aStatus + 44, u8(0));
  // No car to pick, or a race too short for a lap 2: nothing planned.
  if (count <= 0 || laps < 2 || _AIBD_uTotalNumTickets == 0) return;
  _AIBD_aBreakdowns = new (std::nothrow) AIBreakdown_t[count];
  if (!_AIBD_aBreakdowns) return;
  _AIBD_uNumBreakdowns = u32(count);
  for (s32 i = 0; i < count; ++i) {
    AIBreakdown_t& b = _AIBD_aBreakdowns[i];
    const s32 lap = Rand32(laps - 1) + 2;
    const f32 p = PosRandF();
    b.start = f32(lap) + std::min(p, 0.95f);
    b.end = b.start + 0.05f;
    b.car = PickFallGuy();
  }
}

void AIBDConstructor() {
  _AIBD_uNumBreakdowns = 0;
  _AIBD_aBreakdowns = nullptr;
  std::fill(_AIBD_aStatus, _AIBD_aStatus + 44, u8(0));
  const s32 mode = GameGetGameMode();
  if (mode == 5 || mode == 4 || mode == 7 || SpeedZoneGroupStarted() || GameGetNumAI() == 0 || GameIsOnlineClient())
    return;
  AIBDLoadInputs();
  AIBDInitLottery();
  const f32 v = RandStat(_AIBD_fCountMean, _AIBD_fCountSpread);
  AIBDPlan(v < 0.0f ? 0 : s32(v), GameGetNumLaps());
}

void AIBDDestructor() {
  delete[] _AIBD_aBreakdowns;
  _AIBD_aBreakdowns = nullptr;
  _AIBD_uNumBreakdowns = 0;
}

u8 AIBDIsActive(Car_t* car) {
  return car && car->iCarIndex >= 0 && car->iCarIndex < CAR_MAX ? _AIBD_aStatus[car->iCarIndex] : 0;
}

void AIBDUpdate() {
  if (!cars) return;
  for (u32 i = 0; i < _AIBD_uNumBreakdowns; ++i) {
    const AIBreakdown_t& b = _AIBD_aBreakdowns[i];
    if (b.car >= u32(CAR_MAX)) continue;
    Car_t* c = &cars[b.car];
    const s32 k = s32(b.car);
    if (!RMOGetCarActive(k) || CurType(c) != 1 || RMOGetCarState(k) != AI_STATE_RACE || Yellow() ||
        _AIBD_aStatus[k])
      continue;
    const f32 a = RMOGetCarAILap(k);
    if (!(b.start < a && a < b.end)) continue;
    _AIBD_aStatus[k] = 1;
    CarPhysDamageEngine(c, 0.9f);
    NSpeechPlayBreakdown(c->sNumberSpeechId, 0.9f);
  }
}
