// Passing detection: a car that was alongside and ahead and has dropped off
// the flank behind has been passed.
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/ai/ai.h"
#include "game/world/car.h"
#include "game/race/eventqueue.h"
#include "game/race/racemon_local.h"
#include "game/race/racestate.h"
#include "game/time/gametime.h"

// Turns flank changes into passing events. The table holds, for each ordered pair of cars, when a
// still open move by the first on the second began and where the second was at the first's last
// check. RMOPUpdate runs at the end of a car's traffic update: Side compares the previous and
// current flank lists, opening moves on cars newly alongside and closing those on cars that
// dropped off, and UpdateLocations then stores the places for the next call. The traffic records
// must therefore be swapped and refilled before the call.
RMOPassing_t _RMOP_aPassing[RMO_MAX_CARS][RMO_MAX_CARS] = {};
// Set for a speed zone: cars without a player are then followed too, and Between no longer blocks
// a move.
u8 _RMOP_bAllowFullFieldPassing = 0;

namespace {
constexpr f32 kWrongWay = 0.5f;
constexpr u8 kBehind = 1;
constexpr u8 kFlanking = 2;
constexpr u8 kAhead = 4;

s32 NumCars() {
  const s32 n = GameGetNumCars();
  return n < 0 ? 0 : (n > RMO_MAX_CARS ? RMO_MAX_CARS : n);
}

s32 PlayerIndexOf(s32 car) {
  Car_t* c = CarGetByIndex(car);
  return c ? CarGetPlayerIndex(c) : -1;
}

void Clear(RMOPassing_t& e) { e = {RMOP_NO_START, 0}; }

// A car of a's list on this side sits in b's list on the other side: there
// is a car between them. Never so when the whole field is checked.
bool Between(s32 a, s32 b, bool inside) {
  // Otherwise, with b and c both on a's inside, c counts as between them when b has c on its
  // outside.
  if (_RMOP_bAllowFullFieldPassing) return false;
  const RMOTrafficCar_t* ra = _RMOTraffic_pCur[a];
  const RMOTrafficCar_t* rb = _RMOTraffic_pCur[b];
  const u8* idx = inside ? ra->insideIdx : ra->outsideIdx;
  const u32 count = inside ? ra->inside.count : ra->outside.count;
  for (u32 i = 0; i < count; ++i)
    if (RMOTrafficIndexInList(rb, !inside, idx[i])) return true;
  return false;
}

void PostPass(s32 a, s32 b, f32 now, f32 start) {
  struct {
    u32 passing;
    u32 passed;
    f32 time;
    f32 start;
  } payload = {};
  static_assert(sizeof payload == 16);
  // The event names the cars by slot, not by pointer; both times are in seconds.
  payload.passing = EQCarToSlot(CarGetByIndex(a));
  payload.passed = EQCarToSlot(CarGetByIndex(b));
  payload.time = now;
  payload.start = start;
  EQEnqueueEvent(sizeof payload, EQ_Passing, &payload, 0);
}

void Side(s32 a, bool inside, f32 now) {
  const RMOTrafficCar_t* prev = _RMOTraffic_pPrev[a];
  const RMOTrafficCar_t* cur = _RMOTraffic_pCur[a];
  const u8* prevIdx = inside ? prev->insideIdx : prev->outsideIdx;
  const u32 prevCount = inside ? prev->inside.count : prev->outside.count;
  const u8* curIdx = inside ? cur->insideIdx : cur->outsideIdx;
  const u32 curCount = inside ? cur->inside.count : cur->outside.count;
  for (u32 i = 0; i < prevCount; ++i) {
    const s32 b = prevIdx[i];
    RMOPassing_t& e = _RMOP_aPassing[a][b];
    if (RMOTrafficIndexInList(cur, inside, b)) {
      // Still alongside, but a third car has come between them, so the open move is dropped
      // without an event.
      if (e.startTime != RMOP_NO_START && Between(a, b, inside)) Clear(e);
      continue;
    }
    if (e.startTime == RMOP_NO_START) continue;
    // Moved across to the other flank: the move stays open.
    if (RMOTrafficIndexInList(cur, !inside, b)) continue;
    const f32 d = RMOGetLapPctComplete(a) - RMOGetLapPctComplete(b);
    // Positive d under half a lap means a is ahead. Below -0.5 the line lies between them: a at
    // 0.02 and b at 0.98 give -0.96, and a is still ahead.
    if (d < -0.5f || (d > 0.0f && d < 0.5f)) PostPass(a, b, now, e.startTime);
    Clear(e);
  }
  for (u32 i = 0; i < curCount; ++i) {
    const s32 b = curIdx[i];
    if (RMOTrafficIndexInList(prev, inside, b)) continue;
    RMOPassing_t& e = _RMOP_aPassing[a][b];
    // The location dates from a's previous check, so a move opens only on a car that was ahead
    // before it came alongside. A move already open keeps its first start time.
    if (e.startTime == RMOP_NO_START && !Between(a, b, inside) && (e.location & kAhead)) e.startTime = now;
  }
}

void UpdateLocations(s32 a) {
  const s32 n = NumCars();
  for (s32 b = 0; b < n; ++b) {
    u8 flags = 0;
    if (RMOShouldCheckFlank(a, b)) {
      const f32 d = RMOTrafficGetRelativeDist(u8(a), u8(b));
      flags = u8((RMOTrafficIsCarOnImmediateFlank(a, b) ? kFlanking : 0) | (d > 0.0f ? kAhead : 0) |
                 (d < 0.0f ? kBehind : 0));
    }
    // Pairs that fail the check store 0, which keeps a move from opening on them at the next
    // update.
    _RMOP_aPassing[a][b].location = flags;
  }
}
}  // namespace

void RMOPInit() {
  for (auto& row : _RMOP_aPassing)
    for (RMOPassing_t& e : row) Clear(e);
  _RMOP_bAllowFullFieldPassing = flowManager.IsGroupStarted(FG_SPEED_ZONE) ? 1 : 0;
}

void RMOPShutdown() {
  for (auto& row : _RMOP_aPassing)
    for (RMOPassing_t& e : row) Clear(e);
  _RMOP_bAllowFullFieldPassing = 0;
}

void RMOPUpdate(s32 a) {
  if (!RMOValidCar(a) || a >= NumCars() || !_RMOTraffic_pCur[a]) return;
  const s32 type = RSGetRaceType();
  if (RSGetRaceStage() != RS_STAGE_RACE) return;
  if (type != RS_RACETYPE_PRACTICE && type != RS_RACETYPE_HAPPYHOUR && type != RS_RACETYPE_RACE &&
      type != RS_RACETYPE_SPEEDZONE)
    return;
  const s32 player = PlayerIndexOf(a);
  if (player < 0 && !_RMOP_bAllowFullFieldPassing) return;
  const s32 state = RMOGetCarState(a);
  // A player's car counts as self-driven only in AI states 3 and 4; in other states its passes are
  // not followed.
  const bool underAI = player >= 0 && state != 3 && state != 4;
  if (!RMOGetCarIsInPits(a) && AICarHeadingDotTrack(a) >= kWrongWay && !underAI) {
    const f32 now = f32(gameData.uTime) * 0.001f;
    Side(a, true, now);
    Side(a, false, now);
  }
  // Must come after Side, which needs the places of the previous update, and runs even when Side
  // was skipped so that they stay current.
  UpdateLocations(a);
}
