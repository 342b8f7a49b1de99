// The pit decision of a computer car: whether it pits and for what service
// (fuel, tires, repair), from fuel and tire wear, damage, laps left and
// cautions; and the wear estimates the speed model reads.
#include "game/ai/aipitdecision.h"

#include <algorithm>
#include <cmath>

#include "Source/Common/q7db/q7db_sql.h"
#include "game/ai/aicore.h"
#include "game/ai/aim_local.h"
#include "game/ai/aiservices.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/modes/scenario.h"
#include "game/world/bodydamage.h"
#include "game/race/autodrive.h"
#include "game/race/pitscript.h"
#include "game/race/quickcaution.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/time/gamerand.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/track.h"
#include "platform/byteorder.h"

using namespace aim;

f32 _AIPD_fPitStrategyModifier = 1.0f;
f32 _AIPD_fPerLapPracticeWear = 0.0f;
// Window-open and must-pit fuel levels by race-length class, read from the
// constants buffer at the AI's start.
f32 _AIPD_afWindowFuel[2] = {};
f32 _AIPD_afMustPitFuel[2] = {};
f32 _AIPD_afPracticeWearThreshold[2] = {};
f32 _AIPD_afPitAbortFuel[2] = {};

namespace {
// select 'IASP' into :i8 from 'SIAC'
constexpr char kSqlPitStrategy[] =
    "\x91"" 'IASP' \x97"" \x80"" \x96"" 'SIAC'";
// select 'OMSP' into :f32 from 'MESA' where 'MSIA' = :i32
constexpr char kSqlPitStrategyModifier[] =
    "\x91"" 'OMSP' \x97"" \x86"" \x96"" 'MESA' \x94"" 'MSIA' = \x82""";

// select 'LPWT' into :f32 from 'WPIA' where 'DIAR' = :u32
constexpr char kSqlPracticeWear[] =
    "\x91"" 'LPWT' \x97"" \x86"" \x96"" 'WPIA' \x94"" 'DIAR' = \x85""";

// The sample disc's own levels, for a disc without them.
constexpr f32 kDefaultWindowFuel[2] = {0.7f, 0.6f};
constexpr f32 kDefaultMustPitFuel[2] = {0.9f, 0.85f};
constexpr f32 kDefaultPitAbortFuel[2] = {0.5f, 0.25f};
constexpr f32 kDefaultPracticeWearThreshold[2] = {0.6f, 0.6f};
// Service flags of a stop for four tires (0x10) and fuel (0x02).
constexpr u32 kScriptedService = 0x12;

s32 LengthClass() {
  const u8 len = GameGetRaceLength();
  return len == 25 || len == 50 || len == 100 ? 0 : 1;
}
f32 W() { return _AIPD_afWindowFuel[LengthClass()]; }
// The must-pit level is also the usable tank per stop; never zero.
f32 M() { return std::max(_AIPD_afMustPitFuel[LengthClass()], 0.01f); }
s32 Lap(const Car_t* c) { return RMOGetLapNum(c->iCarIndex); }

f32 Wear(const Car_t* c, u8 includeCurrentLap, f32 w) {
  f32 u = f32(Lap(c) - AICarGetData(c)->iPitStopLap) * w;
  if (includeCurrentLap) {
    const f32 a = RMOGetCarAILap(c->iCarIndex);
    u = u + (1.0f - (a - std::floor(a))) * w;
  }
  const f32 caution = f32(AICarGetData(c)->uPitValue0) * w * 0.5f;
  u = QCIsZeroLaps() ? u + caution : u - caution;
  return u;
}
}  // namespace

void AIPDConstructor() {
  s8 setting = 0;
  f32 modifier = 1.0f;
  if (QDbCompilePerformOp(nullptr, kSqlPitStrategy, &setting) != QDB_ERROR_NONE ||
      QDbCompilePerformOp(nullptr, kSqlPitStrategyModifier, &modifier, s32(setting)) != QDB_ERROR_NONE)
    modifier = 1.0f;
  _AIPD_fPitStrategyModifier = modifier;
  f32 wear = AIPD_DEFAULT_PRACTICE_WEAR_PER_LAP;
  if (QDbCompilePerformOp(nullptr, kSqlPracticeWear, &wear, u32(GameGetRaceId())) != QDB_ERROR_NONE)
    wear = AIPD_DEFAULT_PRACTICE_WEAR_PER_LAP;
  _AIPD_fPerLapPracticeWear = wear;
  for (u32 c = 0; c < 2; ++c) {
    const u32 at = AIPD_FUEL_CONSTANTS_OFFSET + AIPD_FUEL_CONSTANTS_STRIDE * c;
    const bool buffer = DBC_Buffer && at + AIPD_FUEL_CONSTANTS_STRIDE <= DBC_BUFFER_BYTES;
    // A disc whose constants stop short of a level leaves it 0: that level
    // counts as missing and the sample's stands.
    auto level = [&](u32 column, f32 fallback) {
      const f32 v = buffer ? plat::bef32(DBC_Buffer + at + 4 * column) : 0.0f;
      return v > 0.0f ? v : fallback;
    };
    _AIPD_afPitAbortFuel[c] = level(0, kDefaultPitAbortFuel[c]);
    _AIPD_afMustPitFuel[c] = level(1, kDefaultMustPitFuel[c]);
    _AIPD_afWindowFuel[c] = level(2, kDefaultWindowFuel[c]);
    _AIPD_afPracticeWearThreshold[c] = level(3, kDefaultPracticeWearThreshold[c]);
  }
}
void AIPDDestructor() {}

f32 AIPDCalculateFuelDamage(const Car_t* car, u8 includeCurrentLap) {
  const f32 u = Wear(car, includeCurrentLap, GameGetAIFuelWearPerLap());
  return car->pDamage ? std::max(u, car->pDamage->fFuelUsed) : u;
}

f32 AIPDCalculateTireDamage(const Car_t* car, u8 includeCurrentLap) {
  f32 u = Wear(car, includeCurrentLap, GameGetAITireWearPerLap());
  if (car->pDamage)
    for (f32 t : car->pDamage->afTire) u = std::max(u, t);
  return u;
}

// The short races (4, 8 and 12 percent) are of the second class.
f32 AIPDGetPitAbortFuel() {
  const u8 len = GameGetRaceLength();
  return _AIPD_afPitAbortFuel[len == 4 || len == 8 || len == 12 ? 1 : 0];
}

f32 AIPDGetWearThresholdForPractice() { return _AIPD_afPracticeWearThreshold[LengthClass()]; }
f32 AIPDGetWearPerLapForPractice() { return _AIPD_fPerLapPracticeWear; }

bool _AIPDPitForExcessiveDamage(Car_t* c) {
  const CarDamage_t* d = c->pDamage;
  if (d) {
    if (d->fEngine != 1.0f || d->fRadiator != 1.0f || d->uFuelCell != 1) return true;
    if (d->uTotal > 1275 && !AICarGetData(c)->bReturnedToRace) return true;
    if (d->uTireFlags) return true;
  }
  return BDAnyAxleIsSignificantlyBent(c) != 0;
}

s16 _AIPDMinNumStopsRequired(const Car_t* c) {
  const s32 laps = std::max(0, GameGetNumLaps() - AICarGetData(c)->iPitStopLap);
  return s16(f32(laps) * GameGetAIFuelWearPerLap() / M());
}
s16 _AIPDMinNumStopsRequiredIfCarPitsNow(const Car_t* c) {
  const s32 laps = std::max(0, GameGetNumLaps() - s32(RMOGetCarAILap(c->iCarIndex)));
  return s16(f32(laps) * GameGetAIFuelWearPerLap() / M());
}

namespace {
bool MustPitBeforeEnd(const Car_t* c) { return _AIPDMinNumStopsRequired(c) > 0; }
bool IsLastPit(const Car_t* c) { return _AIPDMinNumStopsRequiredIfCarPitsNow(c) == 0; }
bool LastChance(const Car_t* c) { return Lap(c) == GameGetNumLaps() - 1; }

bool InPitWindow(Car_t* c, bool* urgent) {
  *urgent = _AIPDPitForExcessiveDamage(c);
  const f32 w = GameGetAIFuelWearPerLap();
  const f32 f = AIPDCalculateFuelDamage(c, 1);
  // No fuel wear: the tank never runs dry.
  if (w <= 0.0f) return false;
  const s32 n = s32((1.0f - f) / w + 0.2f + 0.5f);
  const s32 lapsLeft = std::max(0, GameGetNumLaps() - Lap(c));
  if (n >= lapsLeft) return false;
  if (f > M()) {
    *urgent = true;
    return false;
  }
  return f > W();
}

bool PitsOpen(const Car_t* c) {
  if (RSGetRaceFlag() == 1) return QCPitsAreOpen(const_cast<Car_t*>(c)) != 0;
  return Lap(c) != 0 && Lap(c) != GameGetNumLaps();
}

bool DecisionAllowed(Car_t* c) {
  // A player's car decides for itself only while the computer drives it.
  if (IsHuman(c) && RSGetRaceType() != RS_RACETYPE_DEMO && !RaceAutoDriveCar(c)) return false;
  // Nor where its player could not stop: the stall would never serve it.
  if (IsHuman(c) && ScenarioForbidsPlayerPits()) return false;
  if (_AIPDPitForExcessiveDamage(c)) return true;
  if (AICarGetData(c)->bPitting || !GameManagerIsPittingForFuelAndTiresAllowed()) return false;
  const s32 allStar = GameGetAllStarRaceType();
  if (GameGetPitMode() == 0 && allStar != 0 && allStar != 1) return false;
  if (PitsOpen(c)) return true;
  return RMOGetCarState(c->iCarIndex) == AI_STATE_PITDRIVING;
}

bool NormalRoll(const Car_t* c) { return PosRandF() > 0.75f * AICarGetData(c)->fDrvAggression; }
bool TwoTireRoll(const Car_t* c) {
  const f32 m = TrackGetTwoTirePitFreqMod() + 0.5f;
  if (m == 0.0f) return false;
  return RangeRandF(0.0f, 1.0f) < (m + 0.75f * AICarGetData(c)->fDrvAggression) * 0.5f * _AIPD_fPitStrategyModifier;
}
bool ShortRoll() { return RangeRandF(0.0f, 1.0f) < 0.33f; }

u32 StopType(Car_t* c) {
  if (_AIPDPitForExcessiveDamage(c)) return 50;
  return TwoTireRoll(c) ? 10 : 18;
}

u32 DecisionNormal(Car_t* c) {
  const bool damaged = _AIPDPitForExcessiveDamage(c);
  if (GameGetRaceLength() == 8) {
    u32 v = damaged ? 32 : 0;
    if (MustPitBeforeEnd(c) && (PosRandF() < 0.5f || v == 32)) v |= StopType(c);
    return v;
  }
  u32 v = 0;
  if (damaged) v = 32;
  else if (!LastChance(c) && !NormalRoll(c)) return 0;
  if (!MustPitBeforeEnd(c)) return v;
  if (!IsLastPit(c)) return v | 18;
  return v | StopType(c);
}

u32 DecisionShort(Car_t* c) {
  if (RMOGetRacePosition(c->iCarIndex) < 5 || !MustPitBeforeEnd(c)) return 0;
  if (AICarGetData(c)->bPitDecisionFlag) return 0;
  const u32 v = _AIPDPitForExcessiveDamage(c) ? 32 : 0;
  if (!IsLastPit(c)) return v == 32 ? v | StopType(c) : 0;
  if (!ShortRoll()) {
    AICarGetData(c)->bPitDecisionFlag = 1;
    return 0;
  }
  return v | StopType(c);
}

bool Force(s32 k) {
  if (k <= 2) return true;
  if (k == 3) return Rand32(100) <= 49;
  if (k == 4) return Rand32(100) <= 19;
  return false;
}

bool AllStarOverride(Car_t* c, u32* decision) {
  if (c->cPlayerIndex != CAR_PLAYER_AI) return false;
  const s32 type = GameGetAllStarRaceType();
  if ((type != 0 && type != 1) || AllStarCarHasMadeRequiredStop(c)) return false;
  const s32 leaderLap = CarLeader ? Lap(CarLeader) : 0;
  const s32 k = std::max(0, GameGetNumLaps() - leaderLap);
  if (Force(k)) *decision = type == 0 ? (*decision & 0xEEu) | 10u : (*decision & 0xF3u) | 16u;
  return true;
}
// A scripted stop of a player's car the computer drives: four tires and fuel
// on its lap under green, whatever the pit-stop setting (a player may always
// stop).
bool ScriptedStop(Car_t* c) {
  if (!PitScriptStopDue(c, Lap(c)) || AICarGetData(c)->bPitting || !PitsOpen(c) || RSRaceStageIsCaution() ||
      !GameManagerIsPittingForFuelAndTiresAllowed())
    return false;
  PitScriptTake(c);
  AICarGetData(c)->uPitServiceFlags = kScriptedService;
  AICarGetData(c)->bPitting = 1;
  return true;
}
}  // namespace

// Under caution: pit for fuel and tires only when it saves a stop. In the
// full decision a damaged car is urgent before this is asked.
u32 _AIPDPitDecisionCaution(Car_t* c) {
  const u32 v = _AIPDPitForExcessiveDamage(c) ? 32 : 0;
  if (!MustPitBeforeEnd(c)) return v;
  return _AIPDMinNumStopsRequiredIfCarPitsNow(c) < _AIPDMinNumStopsRequired(c) ? v | 18 : 0;
}

void AIPDMakePitDecision(Car_t* car) {
  if (!car || ScriptedStop(car) || !DecisionAllowed(car)) return;
  bool urgent = false;
  const bool inWindow = InPitWindow(car, &urgent);
  u32 decision = 0;
  if (urgent) {
    decision = StopType(car);
  } else if (Lap(car) <= AICarGetData(car)->iPitPlanValue && !RSRaceStageIsCaution()) {
    decision = 0;
  } else {
    if (RSRaceStageIsCaution()) decision = _AIPDPitDecisionCaution(car);
    else decision = inWindow ? DecisionNormal(car) : DecisionShort(car);
    if (AllStarOverride(car, &decision) || inWindow) AICarGetData(car)->iPitPlanValue = s16(Lap(car));
  }
  if (decision == 0) {
    AICarGetData(car)->bPitting = 0;
  } else {
    AICarGetData(car)->uPitServiceFlags = decision;
    AICarGetData(car)->bPitting = 1;
  }
}
