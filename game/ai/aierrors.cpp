// Driver errors. Planned at AI start, armed one per car in lap order, fired
// when the car races on a fast line in the error's window.
#include "game/ai/aierrors.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "Source/Common/q7db/q7db_sql.h"
#include "game/ai/aicore.h"
#include "game/ai/aim_local.h"
#include "game/ai/aiservices.h"
#include "game/flow/gamemanager.h"
#include "game/race/racecamera.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/time/gamerand.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/ptrack_query.h"
#include "game/world/track.h"

using namespace aim;

u32 _AIE_uNumErrors = 0;
AIError_t* _AIE_aErrors = nullptr;
u32 _AIE_aNumLotteryTickets[44] = {};
u32 _AIE_uTotalNumTickets = 0;
AIErrorStatus_t _AIE_aStatus[44] = {};
f32 _AIE_fLastDemoCamSwitch = 0.0f;
f32 _AIE_afCountMean[AIERROR_NUM_KINDS] = {};
f32 _AIE_afCountSpread[AIERROR_NUM_KINDS] = {};
f32 _AIE_afPerLapMean[AIERROR_NUM_KINDS] = {1.0f, 1.0f};
f32 _AIE_afPerLapSpread[AIERROR_NUM_KINDS] = {};
f32 _AIE_fFrequencyScale = 1.0f;
const AIErrorProfile_t* _AIE_apProfile[AIERROR_NUM_KINDS] = {};
u32 _AIE_auProfileRows[AIERROR_NUM_KINDS] = {};

namespace {
// select 'ENVA' into :f32 and 'AVRE' into :f32 and 'LLPA' into :f32 and 'VLLP' into :f32 from 'REIA' where 'NLRS' = :i32 and 'RORE' = :i32
constexpr char kSqlErrorCounts[] =
    "\x91"" 'ENVA' \x97"" \x86"" \xB8"" 'AVRE' \x97"" \x86"" \xB8"" 'LLPA' \x97"" \x86"" \xB8"" 'VLLP' \x97"" \x86"" \x96"" 'REIA' \x94"" 'NLRS' = \x82"" \xB8"" 'RORE' = \x82""";
// select 'IAFW' into :i8 from 'SIAC'
constexpr char kSqlFrequency[] =
    "\x91"" 'IAFW' \x97"" \x80"" \x96"" 'SIAC'";
// select 'OMFW' into :f32 from 'MESA' where 'MSIA' = :i32
constexpr char kSqlFrequencyScale[] =
    "\x91"" 'OMFW' \x97"" \x86"" \x96"" 'MESA' \x94"" 'MSIA' = \x82""";
// declare :cursor cursor for select * from 'OBRE' where 'DHPT' = :i32
constexpr char kSqlBobbles[] =
    "\xA4"" \x8A"" \xA7"" \xA9"" \x91"" * \x96"" 'OBRE' \x94"" 'DHPT' = \x82""";
// declare :cursor cursor for select * from 'CLRE' where 'DHPT' = :i32
constexpr char kSqlLossesOfControl[] =
    "\xA4"" \x8A"" \xA7"" \xA9"" \x91"" * \x96"" 'CLRE' \x94"" 'DHPT' = \x82""";
// fetch next :cursor 'TRTS' into :f32 and 'DNEE' into :f32 and 'ERHS' into :f32 and 'TOMT' into :f32 and 'FOOI' into :i8
constexpr char kSqlFetchProfile[] =
    "\x93"" next \x8A"" 'TRTS' \x97"" \x86"" \xB8"" 'DNEE' \x97"" \x86"" \xB8"" 'ERHS' \x97"" \x86"" \xB8"" 'TOMT' \x97"" \x86"" \xB8"" 'FOOI' \x97"" \x80""";

Car_t* _AIE_pLastDemoCar = nullptr;
// The current track's profile rows, per kind. Fixed storage: these outlive
// the heaps of a run, so a heap buffer kept here would be written after the
// next run's heap had given its place to others.
constexpr u32 kMaxProfileRows = 64;
AIErrorProfile_t _AIE_aProfileRows[AIERROR_NUM_KINDS][kMaxProfileRows];

u8 ClampRating(f32 r) { return u8(std::clamp(std::round(100.0f * r), 0.0f, 100.0f)); }
f32 Key(const AIError_t& e) { return f32(e.lap) + e.windowStart; }

// The car's error other than `skip` with the smallest lap + window start
// above the bound; errors on lap 0 never fire.
AIError_t* FindNext(u32 car, const AIError_t* skip, f32 bound, bool any) {
  AIError_t* best = nullptr;
  for (u32 i = 0; i < _AIE_uNumErrors; ++i) {
    AIError_t& e = _AIE_aErrors[i];
    if (e.driver != car || &e == skip || e.lap == 0) continue;
    if (!any && !(Key(e) > bound)) continue;
    if (!best || Key(e) < Key(*best)) best = &e;
  }
  return best;
}

void ReleasePlan() {
  delete[] _AIE_aErrors;
  _AIE_aErrors = nullptr;
  _AIE_uNumErrors = 0;
  for (AIErrorStatus_t& s : _AIE_aStatus) s = AIErrorStatus_t{0, nullptr};
}

void SetTraction(Car_t* c, u8 level) {
  if (c && c->pPhysics) c->pPhysics->uTractionLoss = level;
}

void UpdateNextError(u32 k, const AIError_t* done) {
  Car_t* c = &cars[k];
  const f32 bound = std::max(Key(*done), RMOGetCarAILap(s32(k)));
  _AIE_aStatus[k] = AIErrorStatus_t{0, nullptr};
  SetTraction(c, 0);
  _AIE_aStatus[k].next = FindNext(k, done, bound, false);
}

bool CanActivate(const Car_t* c) {
  return CurType(c) == 1 && RMOGetCarState(c->iCarIndex) == AI_STATE_RACE && !Yellow() &&
         RMOGetCarAILap(c->iCarIndex) >= 2.0f;
}

void SetCameraToCar(Car_t* c) {
  CamMain_t* cam = CamGameGetCamera(0);
  if (!cam || c == _AIE_pLastDemoCar || Now() - _AIE_fLastDemoCamSwitch <= 6.0f) return;
  CamDemoDirectorForceTargets(cam, c, nullptr);
  _AIE_pLastDemoCar = c;
  _AIE_fLastDemoCamSwitch = Now();
}
}  // namespace

// Tickets follow the two ratings (0..1 each): 200 less 100 for each rating
// point, the ratings taken in hundredths and each kept within 0..1, so two
// perfect ratings hold none and the weakest driver holds 200.
u32 AIErrorTickets(f32 speed, f32 control) {
  const s32 t = 200 - s32(ClampRating(speed)) - s32(ClampRating(control));
  return u32(std::max(t, 0));
}

void AIErrorInitLottery() {
  _AIE_uTotalNumTickets = 0;
  for (s32 i = 0; i < CAR_MAX; ++i) {
    const Car_t* c = cars ? &cars[i] : nullptr;
    u32 t = 0;
    if (c && c->cPlayerIndex == CAR_PLAYER_AI && !IsPace(c)) t = AIErrorTickets(AICarGetData(c)->fDrvSpeed, AICarGetData(c)->fDrvControl);
    _AIE_aNumLotteryTickets[i] = t;
    _AIE_uTotalNumTickets += t;
  }
}

void AIErrorPlan(const AIErrorKindPlan_t (&kinds)[AIERROR_NUM_KINDS], s32 laps) {
  ReleasePlan();
  for (AIErrorStatus_t& s : _AIE_aStatus) s = AIErrorStatus_t{0, nullptr};
  // A race too short for a lap 2, or no driver to pick: no errors.
  if (laps < 2 || _AIE_uTotalNumTickets == 0) return;
  u32 total = 0;
  for (const AIErrorKindPlan_t& k : kinds) total += u32(std::max(k.count, 0));
  if (!total) return;
  _AIE_aErrors = new (std::nothrow) AIError_t[total]();
  if (!_AIE_aErrors) return;
  _AIE_uNumErrors = total;
  u32 n = 0;
  for (s32 kind = 0; kind < AIERROR_NUM_KINDS; ++kind) {
    const AIErrorKindPlan_t& k = kinds[kind];
    if (k.count <= 0) continue;
    std::vector<u8> limit(size_t(laps) + 1);
    for (u8& l : limit) l = u8(std::min(std::max(RandStat(k.perLapMean, k.perLapSpread), 1.0f), 255.0f));
    for (s32 i = 0; i < k.count; ++i) {
      AIError_t& e = _AIE_aErrors[n++];
      e.type = kind;
      const f32 r = PosRandF() * 100.0f;
      f32 sum = 0.0f;
      for (u32 row = 0; row < k.profileRows; ++row) {
        const AIErrorProfile_t& p = k.profile[row];
        sum += p.share;
        e.windowStart = p.windowStart;
        e.windowEnd = p.windowEnd;
        e.duration = p.duration;
        e.steering = p.steering;
        if (r <= sum) break;
      }
      e.lap = Rand32(laps - 1) + 2;
      const u32 draw = u32(Rand32(s32(_AIE_uTotalNumTickets)));
      u32 acc = 0;
      e.driver = 43;
      for (u32 c = 0; c < 44; ++c) {
        acc += _AIE_aNumLotteryTickets[c];
        if (draw < acc) {
          e.driver = c;
          break;
        }
      }
      if (limit[size_t(e.lap)] > 0) --limit[size_t(e.lap)];
      else e.lap = 0;
    }
  }
  for (u32 c = 0; c < 44; ++c) _AIE_aStatus[c].next = FindNext(c, nullptr, 0.0f, true);
}

bool AIErrorAllowed() {
  const s32 mode = GameGetGameMode();
  if (mode == 5 || mode == 4 || mode == 7 || SpeedZoneGroupStarted() || GameGetNumAI() == 0 ||
      GameGetAllStarType() == 5)
    return false;
  const s32 type = RSGetRaceType();
  return type == RS_RACETYPE_RACE || type == RS_RACETYPE_DEMO;
}

void AIErrorLoadInputs() {
  const s32 length = GameGetRaceLength();
  for (s32 k = 0; k < AIERROR_NUM_KINDS; ++k) {
    f32 v[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    // No row for this race length: nothing of this kind.
    if (QDbCompilePerformOp(nullptr, kSqlErrorCounts, &v[0], &v[1], &v[2], &v[3], length, k) != QDB_ERROR_NONE)
      v[0] = v[1] = v[3] = 0.0f, v[2] = 1.0f;
    _AIE_afCountMean[k] = v[0];
    _AIE_afCountSpread[k] = v[1];
    _AIE_afPerLapMean[k] = v[2];
    _AIE_afPerLapSpread[k] = v[3];
  }
  s8 setting = 0;
  f32 scale = 1.0f;
  if (QDbCompilePerformOp(nullptr, kSqlFrequency, &setting) == QDB_ERROR_NONE &&
      QDbCompilePerformOp(nullptr, kSqlFrequencyScale, &scale, s32(setting)) != QDB_ERROR_NONE)
    scale = 1.0f;
  _AIE_fFrequencyScale = scale;
  const s32 track = s32(TrackGetTrackPhysicalID());
  const char* const tables[AIERROR_NUM_KINDS] = {kSqlBobbles, kSqlLossesOfControl};
  for (s32 k = 0; k < AIERROR_NUM_KINDS; ++k) {
    AIErrorProfile_t* rows = _AIE_aProfileRows[k];
    u32 n = 0;
    QDbExprCursor_t cur{};
    QDbReturn_t ret{};
    const QDbErrorE declared = QDbCompilePerformOp(&ret, tables[k], &cur, track);
    if (declared == QDB_ERROR_NONE) {
      AIErrorProfile_t p{};
      s8 steering = 0;
      while (n < kMaxProfileRows && QDbCompilePerformOp(nullptr, kSqlFetchProfile, &cur, &p.windowStart,
                                                        &p.windowEnd, &p.share, &p.duration, &steering) == QDB_ERROR_NONE) {
        p.steering = f32(steering);
        rows[n++] = p;
      }
    }
    if (declared == QDB_ERROR_NONE || declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&cur);
    _AIE_apProfile[k] = n ? rows : nullptr;
    _AIE_auProfileRows[k] = n;
  }
}

void AIErrorConstructor() {
  _AIE_uNumErrors = 0;
  _AIE_aErrors = nullptr;
  _AIE_fLastDemoCamSwitch = 0.0f;
  _AIE_pLastDemoCar = nullptr;
  for (AIErrorStatus_t& s : _AIE_aStatus) s = AIErrorStatus_t{0, nullptr};
  if (!AIErrorAllowed()) return;
  AIErrorLoadInputs();
  AIErrorInitLottery();
  AIErrorKindPlan_t kinds[AIERROR_NUM_KINDS];
  for (s32 k = 0; k < AIERROR_NUM_KINDS; ++k) {
    f32 n = std::trunc(RandStat(_AIE_afCountMean[k], _AIE_afCountSpread[k]));
    if (k == AIERROR_LOSSOFCONTROL && RSGetRaceType() == RS_RACETYPE_DEMO) n *= 2.0f;
    n = std::trunc(std::max(n * _AIE_fFrequencyScale, 0.0f));
    kinds[k] = AIErrorKindPlan_t{s32(std::min(n, 10000.0f)), _AIE_afPerLapMean[k], _AIE_afPerLapSpread[k],
                                 _AIE_apProfile[k], _AIE_auProfileRows[k]};
  }
  AIErrorPlan(kinds, GameGetNumLaps());
}

void AIErrorDestructor() {
  ReleasePlan();
  for (s32 k = 0; k < AIERROR_NUM_KINDS; ++k) {
    _AIE_apProfile[k] = nullptr;
    _AIE_auProfileRows[k] = 0;
  }
}

void AIErrorReset(Car_t* car) {
  if (!car || car->iCarIndex < 0 || car->iCarIndex >= CAR_MAX) return;
  _AIE_aStatus[car->iCarIndex] = AIErrorStatus_t{0, nullptr};
  SetTraction(car, 0);
}

u8 AIErrorIsActive(const Car_t* car) {
  return car && car->iCarIndex >= 0 && car->iCarIndex < CAR_MAX ? _AIE_aStatus[car->iCarIndex].active : 0;
}

s32 AIErrorGetType(const Car_t* car) {
  if (!AIErrorIsActive(car) || !_AIE_aStatus[car->iCarIndex].next) return 0;
  return _AIE_aStatus[car->iCarIndex].next->type;
}

void AIErrorUpdate() {
  if (!_AIE_uNumErrors || !cars) return;
  for (u32 k = 0; k < 44; ++k) {
    AIError_t* e = _AIE_aStatus[k].next;
    if (!e) continue;
    Car_t* c = &cars[k];
    const f32 a = RMOGetCarAILap(s32(k));
    if (!_AIE_aStatus[k].active) {
      if (f32(e->lap) + e->windowStart >= a) continue;
      if (f32(e->lap) + e->windowEnd < a || !CanActivate(c)) {
        UpdateNextError(k, e);
        continue;
      }
      _AIE_aStatus[k].active = 1;
      e->startTime = Now();
      const bool loss = e->type == AIERROR_LOSSOFCONTROL;
      if (loss && RSGetRaceType() == RS_RACETYPE_DEMO) SetCameraToCar(c);
      SetTraction(c, loss ? 8 : 6);
      if (loss && c->pDamage && PosRandF() > AICarGetData(c)->fDrvDurability) {
        PtkTrackSectionInfo_t info{};
        RMOGetCarTrackSectionInfo(s32(k), &info);
        u8 flag = 0;
        if (info.section == 0) flag = TrackIsClockwise() ? 4 : 8;
        else if (info.section == 1 || info.section == 3 || info.section == 4) flag = 8;
        else if (info.section == 2 || info.section == 5 || info.section == 6) flag = 4;
        c->pDamage->uTireFlags |= flag;
      }
    } else if (f32(e->lap) + e->windowEnd <= a || e->startTime + e->duration <= Now()) {
      UpdateNextError(k, e);
    }
  }
}

void AIErrorUpdateSpeeds() {}

void AIErrorUpdateSteering() {
  if (!_AIE_uNumErrors || !cars) return;
  for (u32 k = 0; k < 44; ++k) {
    const AIError_t* e = _AIE_aStatus[k].next;
    CarPhysics_t* p = cars[k].pPhysics;
    if (!_AIE_aStatus[k].active || !e || !p) continue;
    const f32 a = e->steering * 0.1f;
    const f32 d = RangeRandF(-a, a);
    p->fSteering = std::clamp(p->fSteering + d, -1.0f, 1.0f);
  }
}
