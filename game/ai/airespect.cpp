// Respect ratings between drivers. Only ratings toward human cars change in
// a race; the rest come from the stored tables.
#include "game/ai/airespect.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Source/Common/q7db/q7db_sql.h"
#include "game/ai/aicore.h"
#include "game/ai/aievents.h"
#include "game/ai/aim_local.h"
#include "game/ai/aimneeds.h"
#include "game/race/raceevents.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/speedzone.h"
#include "game/ai/ai.h"
#include "game/race/eventqueue.h"
#include "game/race/racestate.h"
#include "game/race/respect.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "game/world/ptrackloc.h"

using namespace aim;

// The speed-zone scenario's type (the speed zone's own module).
s32 SZScenarioGetScenarioType();

u8 _AIRP_bEnabled = 0;
u8 _AIRP_bInit = 0;
u32 _AIRP_iAllowFlags = 0;
u8 (*_AIRP_aRatings)[44] = nullptr;
f32 (*_AIRP_aPaybackTime)[44] = nullptr;
u8 (*_AIRP_aPrevRatings)[44] = nullptr;

namespace {
// Stored ratings: toward a player slot (with the rating before the last
// race) and between two drivers.
// declare :cursor cursor for select * from 'SERD'
constexpr char kSqlPairRows[] =
    "\xA4"" \x8A"" \xA7"" \xA9"" \x91"" * \x96"" 'SERD'";
// fetch next :cursor 'DIRD' into :i32 and 'DIRO' into :i32 and 'PSER' into :u8
constexpr char kSqlFetchPair[] =
    "\x93"" next \x8A"" 'DIRD' \x97"" \x82"" \xB8"" 'DIRO' \x97"" \x82"" \xB8"" 'PSER' \x97"" \x83""";
// declare :cursor cursor for select * from 'PRPA' where 'DILP' = :i32
constexpr char kSqlSlotRows[] =
    "\xA4"" \x8A"" \xA7"" \xA9"" \x91"" * \x96"" 'PRPA' \x94"" 'DILP' = \x82""";
// fetch next :cursor 'DIRD' into :i32 and 'PSER' into :u8
constexpr char kSqlFetchSlot[] =
    "\x93"" next \x8A"" 'DIRD' \x97"" \x82"" \xB8"" 'PSER' \x97"" \x83""";
// select 'PSER' into :u8 from 'PRPA' where 'DIRD' = :i32 and 'DILP' = :i32
constexpr char kSqlSlotRating[] =
    "\x91"" 'PSER' \x97"" \x83"" \x96"" 'PRPA' \x94"" 'DIRD' = \x82"" \xB8"" 'DILP' = \x82""";
// insert into 'PRPA' set 'DIRD' = :i32 and 'DILP' = :i32 and 'PSER' = :i32 and 'VERP' = :i32
constexpr char kSqlSlotInsert[] =
    "\x92"" \x97"" 'PRPA' \x9E"" 'DIRD' = \x82"" \xB8"" 'DILP' = \x82"" \xB8"" 'PSER' = \x82"" \xB8"" 'VERP' = \x82""";
// update 'PRPA' set 'PSER' = :i32 and 'VERP' = :i32 where 'DIRD' = :i32 and 'DILP' = :i32
constexpr char kSqlSlotUpdate[] =
    "\x9C"" 'PRPA' \x9E"" 'PSER' = \x82"" \xB8"" 'VERP' = \x82"" \x94"" 'DIRD' = \x82"" \xB8"" 'DILP' = \x82""";
// select 'PSER' into :u8 from 'SERD' where 'DIRD' = :i32 and 'DIRO' = :i32
constexpr char kSqlPairRating[] =
    "\x91"" 'PSER' \x97"" \x83"" \x96"" 'SERD' \x94"" 'DIRD' = \x82"" \xB8"" 'DIRO' = \x82""";
// insert into 'SERD' set 'DIRD' = :i32 and 'DIRO' = :i32 and 'PSER' = :i32
constexpr char kSqlPairInsert[] =
    "\x92"" \x97"" 'SERD' \x9E"" 'DIRD' = \x82"" \xB8"" 'DIRO' = \x82"" \xB8"" 'PSER' = \x82""";
// update 'SERD' set 'PSER' = :i32 where 'DIRD' = :i32 and 'DIRO' = :i32
constexpr char kSqlPairUpdate[] =
    "\x9C"" 'SERD' \x9E"" 'PSER' = \x82"" \x94"" 'DIRD' = \x82"" \xB8"" 'DIRO' = \x82""";

constexpr u32 kReasonFlags[4] = {1, 2, 4, 8};
constexpr s8 kRespectModifier[3] = {-5, -15, -30};
constexpr s8 kPaybackDrift[3] = {10, 15, 25};
constexpr u32 kAllStarShowdown = 5;

bool Valid(const Car_t* c) { return c && c->iCarIndex >= 0 && c->iCarIndex < CAR_MAX; }
bool OnlineClient() { return GameIsOnlineClient() != 0; }

// Not going the wrong way and not upside down.
bool InPassingCondition(const Car_t* c) {
  if (AICarHeadingDotTrack(c->iCarIndex) < 0.5f) return false;
  if (!c->pPhysObj || !c->pTrackLoc) return true;
  // The body's z axis is its up; y points forward.
  const Vec4_t& up = c->pPhysObj->vZAxis;
  const Vec4_t& n = c->pTrackLoc->vGroundPlane;
  return up.vx * n.vx + up.vy * n.vy + up.vz * n.vz >= 0.0f;
}
}  // namespace

u32 AIRPAllowed() {
  if (GameGetAllStarType() == s32(kAllStarShowdown)) return 0;
  switch (RSGetRaceType()) {
    case RS_RACETYPE_RACE:
    case RS_RACETYPE_LIGHTNING: return 1 | 2 | 4 | 8;
    case RS_RACETYPE_SPEEDZONE: return SZScenarioGetScenarioType() == 1 ? 1 | 4 : 0;
    default: return 0;
  }
}

void AIRPConstructor() {
  _AIRP_iAllowFlags = AIRPAllowed();
  if (!_AIRP_iAllowFlags) {
    _AIRP_bEnabled = _AIRP_bInit = 0;
    return;
  }
  _AIRP_bEnabled = 1;
  _AIRP_aRatings = new (std::nothrow) u8[44][44];
  _AIRP_aPaybackTime = new (std::nothrow) f32[4][44];
  _AIRP_aPrevRatings = new (std::nothrow) u8[44][44];
  if (!_AIRP_aRatings || !_AIRP_aPaybackTime || !_AIRP_aPrevRatings) {
    delete[] _AIRP_aRatings;
    delete[] _AIRP_aPaybackTime;
    delete[] _AIRP_aPrevRatings;
    _AIRP_aRatings = nullptr;
    _AIRP_aPaybackTime = nullptr;
    _AIRP_aPrevRatings = nullptr;
    _AIRP_bEnabled = 0;
    _AIRP_iAllowFlags = 0;
    return;
  }
  std::memset(_AIRP_aRatings, 0xff, sizeof(u8[44][44]));
  std::memset(_AIRP_aPrevRatings, 0xff, sizeof(u8[44][44]));
  for (s32 h = 0; h < 4; ++h) std::fill(_AIRP_aPaybackTime[h], _AIRP_aPaybackTime[h] + 44, 0.0f);
  _AIRP_bInit = 1;
  AIRPRefreshFromDB();
  if (StylePointsManagerC* sp = StylePointsManagerC::Instance()) sp->StorePreRaceStats();
}

namespace {
// The scenario's value truncated to a rating; outside 0..100 (or not a
// number) it is held to the scale.
u8 ScenarioRating(f32 v) {
  if (!(v >= 0.0f)) return 0;
  if (v >= 100.0f) return 100;
  return u8(v);
}
Car_t* CarOfDriver(s32 driverId) {
  Car_t* c = driverId >= 0 ? CarLookupCarByDriverID(driverId) : nullptr;
  return Valid(c) ? c : nullptr;
}
}  // namespace

void AIRPRefreshFromDB() {
  if (!_AIRP_bInit || !_AIRP_aRatings) return;
  const s32 players = std::clamp(GameGetNumPlayers(), 0, 4);
  // What was stored before this race, for the rating changes: the rows by
  // player slot stand over the rows by driver.
  if (!GameIsOnline()) {
    QDbExprCursor_t cur{};
    QDbReturn_t ret{};
    const QDbErrorE declared = QDbCompilePerformOp(&ret, kSqlPairRows, &cur);
    if (declared == QDB_ERROR_NONE) {
      s32 da = -1, db = -1;
      u8 v = 0;
      const bool zone = SpeedZoneGroupStarted();
      while (QDbCompilePerformOp(nullptr, kSqlFetchPair, &cur, &da, &db, &v) == QDB_ERROR_NONE) {
        Car_t* a = CarOfDriver(da);
        Car_t* b = CarOfDriver(db);
        if (!a || !b || a == b || v > 100) continue;
        _AIRP_aPrevRatings[a->iCarIndex][b->iCarIndex] = v;
        if (!zone) _AIRP_aRatings[a->iCarIndex][b->iCarIndex] = IsHuman(a) && IsHuman(b) ? 50 : v;
      }
    }
    if (declared == QDB_ERROR_NONE || declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&cur);
    // A speed-zone scenario of type 1 sets what the first computer car
    // thinks of car 0.
    if (SpeedZoneGroupStarted() && SZScenarioGetScenarioType() == 1 && players < 44)
      _AIRP_aRatings[players][0] = ScenarioRating(SZScenarioGetRespectValue());
  }
  const s32 mode = GameGetGameMode();
  const bool career = mode == GAMEMODE_SEASON || mode == GAMEMODE_CAREER || mode == GAMEMODE_PLAYOFF;
  for (s32 i = 0; i < players; ++i) {
    Car_t* p = CarGetPlayerCar(i);
    if (!Valid(p)) continue;
    QDbExprCursor_t cur{};
    QDbReturn_t ret{};
    const QDbErrorE declared = QDbCompilePerformOp(&ret, kSqlSlotRows, &cur, i);
    if (declared == QDB_ERROR_NONE) {
      s32 d = -1;
      u8 v = 0;
      while (QDbCompilePerformOp(nullptr, kSqlFetchSlot, &cur, &d, &v) == QDB_ERROR_NONE) {
        Car_t* c = CarOfDriver(d);
        if (!c || c == p || v > 100) continue;
        _AIRP_aPrevRatings[c->iCarIndex][p->iCarIndex] = v;
        if (career) _AIRP_aRatings[c->iCarIndex][p->iCarIndex] = v;
      }
    }
    if (declared == QDB_ERROR_NONE || declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&cur);
  }
  // Nothing stored: neutral.
  for (s32 a = 0; a < 44; ++a)
    for (s32 b = 0; b < 44; ++b)
      if (a != b && _AIRP_aRatings[a][b] == AIRP_RATING_UNSET) _AIRP_aRatings[a][b] = 50;
}

void AIRPDestructor() {
  if (_AIRP_bInit) {
    delete[] _AIRP_aRatings;
    delete[] _AIRP_aPaybackTime;
    delete[] _AIRP_aPrevRatings;
    _AIRP_aRatings = nullptr;
    _AIRP_aPaybackTime = nullptr;
    _AIRP_aPrevRatings = nullptr;
  }
  _AIRP_bInit = _AIRP_bEnabled = 0;
  _AIRP_iAllowFlags = 0;
}

u8 AIRPIsEnabled() { return _AIRP_bEnabled; }

u8 AIRPGetRating(const Car_t* a, const Car_t* b) {
  if (!_AIRP_bEnabled || !_AIRP_aRatings || !Valid(a) || !Valid(b)) return 50;
  return _AIRP_aRatings[a->iCarIndex][b->iCarIndex];
}

s8 AIRPUpdateRating(Car_t* a, Car_t* b, s8 delta, s32 reason) {
  if (!_AIRP_bEnabled || !_AIRP_aRatings || reason < 0 || reason > s32(AIRP_REASON_PAYBACK)) return 0;
  if (!(_AIRP_iAllowFlags & kReasonFlags[reason]) || !Valid(a) || !Valid(b)) return 0;
  const s32 old = _AIRP_aRatings[a->iCarIndex][b->iCarIndex];
  // An unset rating (a car with itself) is never changed.
  if (old > 100) return 0;
  const s32 now = std::clamp(old + s32(delta), 0, 100);
  if (now == old) return 0;
  _AIRP_aRatings[a->iCarIndex][b->iCarIndex] = u8(now);
  if (IsLocalHuman(b)) {
    if (reason != s32(AIRP_REASON_PASSING)) RespectPortraitRegisterRespectChange(b, a, now - old);
    RaceEventRespectChange_T e;
    e.rating = EQCarToSlot(a);
    e.human = EQCarToSlot(b);
    e.oldRating = u8(old);
    e.newRating = u8(now);
    e.reason = s32(reason);
    EQEnqueueEvent(sizeof e, EQ_RespectChange, &e, 0);
  }
  return s8(now - old);
}

void AIRPProcessColRecord(Car_t* human, Car_t* other, f32 time, s32 contactClass) {
  if (!_AIRP_bEnabled || OnlineClient() || !Valid(human) || !Valid(other)) return;
  if (contactClass < 0 || contactClass > 2 || human->iCarIndex >= 4) return;
  // A contact soon after this car began paying the human back is the payback.
  if (_AIRP_aPaybackTime[human->iCarIndex][other->iCarIndex] + 3.0f > time) return;
  AIRPUpdateRating(other, human, kRespectModifier[contactClass], AIRP_REASON_COLLISION);
}

// The record's run began at its first contact: a payback begun less than
// three seconds before that is what the run was.
void AIRPProcessColRecord(AICLColRec_t* rec, s32 cls) {
  if (!rec) return;
  AIRPProcessColRecord(rec->pPlayerCar, rec->pOtherCar, rec->fFirstContact, cls);
}

void AIRPProcessPassEvent(Car_t* passer, Car_t* passed, f32 time) {
  if (!_AIRP_bEnabled || OnlineClient() || !Valid(passer) || !Valid(passed)) return;
  if (!IsHuman(passer) || passed->cPlayerIndex != CAR_PLAYER_AI) return;
  if (!InPassingCondition(passer) || !InPassingCondition(passed)) return;
  if (AICLGetLastCollisionTime(passer, passed) > time) return;
  AIRPUpdateRating(passed, passer, 5, AIRP_REASON_PASSING);
}

void AIRPProcessPaybackEvent(Car_t* payer, Car_t* human) {
  if (!_AIRP_bEnabled || OnlineClient() || !Valid(payer) || !Valid(human) || human->iCarIndex >= 4) return;
  _AIRP_aPaybackTime[human->iCarIndex][payer->iCarIndex] = f32(gameData.uTime) * 0.001f;
}

void AIRPProcessPaybackCompleteEvent(Car_t* payer, Car_t* human, s32 kind) {
  if (kind < 0 || kind > 2) return;
  AIRPUpdateRating(payer, human, kPaybackDrift[kind], AIRP_REASON_PAYBACK);
}

s32 AIRPGetLevelFromRating(u8 r) {
  if (r <= 5) return 3;
  if (r <= 10) return 2;
  if (r <= 20) return 1;
  if (r <= 30) return 0;
  if (r <= 69) return 7;
  if (r <= 79) return 4;
  if (r <= 89) return 5;
  return 6;
}

s32 AIRPIsRivalOrAlly(u8 rating) {
  const s32 level = AIRPGetLevelFromRating(rating);
  if (level <= 3) return 0;
  if (level <= 6) return 1;
  return 2;
}

f32 AIRPGetAverageRespect(s32 playerSlot) {
  Car_t* p = CarGetPlayerCar(playerSlot);
  if (!_AIRP_bEnabled || !Valid(p)) return 0.0f;
  s32 sum = 0, n = 0;
  for (s32 r = 0; r < CAR_MAX; ++r) {
    Car_t* c = cars ? &cars[r] : nullptr;
    if (!c || c->cPlayerIndex == CAR_PLAYER_NONE || c == p || IsLocalHuman(c)) continue;
    const s32 v = _AIRP_aRatings[r][p->iCarIndex];
    if (v > 100) continue;
    const s32 d = v - 50;
    if (d == 0) continue;
    sum += d > 0 ? 2 * d : d;
    ++n;
  }
  return f32(sum) / f32(std::max(n, 5));
}

u8 AIRPGetPrevRating(const Car_t* a, const Car_t* b) {
  if (!_AIRP_bEnabled || !_AIRP_aPrevRatings || !Valid(a) || !Valid(b)) return 50;
  const u8 v = _AIRP_aPrevRatings[a->iCarIndex][b->iCarIndex];
  return v > 100 ? 50 : v;
}

f32 AIRPGetAverageRatingChange(s32 playerSlot) {
  Car_t* p = CarGetPlayerCar(playerSlot);
  if (!_AIRP_bEnabled || !Valid(p)) return 0.0f;
  s32 sum = 0, n = 0;
  for (s32 r = 0; r < CAR_MAX; ++r) {
    Car_t* c = cars ? &cars[r] : nullptr;
    if (!c || c->cPlayerIndex == CAR_PLAYER_NONE || c == p || IsLocalHuman(c)) continue;
    const s32 v = _AIRP_aRatings[r][p->iCarIndex];
    if (v > 100) continue;
    const s32 d = v - s32(AIRPGetPrevRating(c, p));
    if (d == 0) continue;
    sum += d > 0 ? 2 * d : d;
    ++n;
  }
  return f32(sum) / f32(std::max(n, 5));
}

u8 AIRPGetRatingDirectlyFromDb(s32 driverA, s32 driverB) {
  u8 v = 50;
  if (QDbCompilePerformOp(nullptr, kSqlPairRating, &v, driverA, driverB) != QDB_ERROR_NONE) return 50;
  return v;
}

void AIRPSetRatingDirectlyIntoDb(s32 driverA, s32 driverB, u8 rating) {
  u8 old = 0;
  if (QDbCompilePerformOp(nullptr, kSqlPairRating, &old, driverA, driverB) == QDB_ERROR_NOROWRESOLVE)
    QDbCompilePerformOp(nullptr, kSqlPairInsert, driverA, driverB, s32(rating));
  else
    QDbCompilePerformOp(nullptr, kSqlPairUpdate, s32(rating), driverA, driverB);
}

u8 AIRPApplyDrift(u8 r) {
  if (r > 50) return u8(r - std::min(r - 50, 2));
  if (r < 50) return u8(r + std::min(50 - r, 5));
  return r;
}

void AIRPUpdateDB() {
  if (!_AIRP_bEnabled || OnlineClient()) return;
  const s32 players = std::clamp(GameGetNumPlayers(), 0, 4);
  for (s32 i = 0; i < players; ++i) {
    Car_t* p = CarGetPlayerCar(i);
    if (!Valid(p)) continue;
    for (s32 a = 0; a < CAR_MAX; ++a) {
      Car_t* c = cars ? &cars[a] : nullptr;
      if (!c || c->cPlayerIndex == CAR_PLAYER_NONE || c == p || IsLocalHuman(c) || _AIRP_aRatings[a][p->iCarIndex] > 100) continue;
      const u8 now = AIRPApplyDrift(_AIRP_aRatings[a][p->iCarIndex]);
      _AIRP_aRatings[a][p->iCarIndex] = now;
      const s32 driver = c->pInfo ? c->pInfo->iDriverId : -1;
      if (driver < 0) continue;
      u8 stored = 50;
      const QDbErrorE e = QDbCompilePerformOp(nullptr, kSqlSlotRating, &stored, driver, i);
      if (e == QDB_ERROR_NOROWRESOLVE)
        QDbCompilePerformOp(nullptr, kSqlSlotInsert, driver, i, s32(now), 50);
      else if (e == QDB_ERROR_NONE)
        QDbCompilePerformOp(nullptr, kSqlSlotUpdate, s32(now), s32(stored), driver, i);
    }
  }
}
