// The race monitor's yellow-flag check: a car that is disabled, spun,
// backwards or crawling, or a part lying on the track, brings out the
// caution in a race and the commentator in practice.
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/world/bodydamage.h"
#include "game/race/eventqueue.h"
#include "game/race/racemanager.h"
#include "game/race/racemon_local.h"
#include "game/race/racestate.h"

namespace {
u8 CarFacts(s32 car, CarYellowFacts_t* facts) {
  Car_t* c = CarGetByIndex(car);
  return c ? CarGetYellowFacts(c, facts) : 0;
}
RMOYellowFactsQueryT g_facts = CarFacts;

enum CautionCauseE : s32 {
  CAUSE_BACKWARDS = 0,
  CAUSE_DISABLED = 2,
  CAUSE_SPUN = 3,
  CAUSE_DEBRIS = 4,
};
// Airborne checks beyond half a second of eighth-rate checks counted at 60.
constexpr f32 kAirborneLimit = 0.5f;

s32 LeaderLap() {
  if (Car_t* leader = CarGetLeader()) return RMOGetLapNum(CarGetIndex(leader));
  const s32 racers = GameGetNumRacers();
  for (s32 i = 0; i < racers && i < RMO_MAX_CARS; ++i)
    if (RMOGetRacePosition(i) == 0) return RMOGetLapNum(i);
  return 0;
}

// The cause this car gives, or -1; a later hit overrides an earlier one.
s32 CauseOf(s32 c) {
  if (!RMOGetCarActive(c) || RMOGetCarIsInPits(c)) return -1;
  CarYellowFacts_t f{};
  if (!g_facts(c, &f)) return -1;
  s32 cause = -1;
  if (f.engineHealth < 0.2f && !(f.engineHealth < 0.0f)) cause = CAUSE_DISABLED;
  if (!f.engineRunning) cause = CAUSE_DISABLED;
  // A tire that goes flat counts once.
  if (f.flatTireBits != 0 && _RMO_aAnyTireBlown[c] == 0) cause = CAUSE_DISABLED;
  _RMO_aAnyTireBlown[c] = f.flatTireBits != 0 ? 1 : 0;
  if (!f.anyTireLoaded) {
    if (f32(_RMO_aAirborneTicks[c]) / 60.0f > kAirborneLimit) {
      cause = CAUSE_DISABLED;
    } else {
      ++_RMO_aAirborneTicks[c];
    }
  } else {
    _RMO_aAirborneTicks[c] = 0;
  }
  if (!f.parked && f.forwardDotTangent < 0.5f) cause = CAUSE_SPUN;
  if (f.motionDotTangent < -0.9f) {
    Car_t* car = CarGetByIndex(c);
    const s32 player = car ? CarGetPlayerIndex(car) : -1;
    if (player >= 0 || (player == -1 && !f.onPitEntryLine)) cause = CAUSE_BACKWARDS;
  }
  if (f.crawlLineCheck) {
    Car_t* car = CarGetByIndex(c);
    const s32 player = car ? CarGetPlayerIndex(car) : -1;
    if (player < 0 && RMOGetCarTrackSpeed(c) < 0.1f * f.aiTargetSpeed) cause = CAUSE_BACKWARDS;
  }
  return cause;
}
}  // namespace

void RMOSetYellowFactsQuery(RMOYellowFactsQueryT query) { g_facts = query ? query : CarFacts; }

u8 RMOCheckYellowFlagConditions(s32 c) {
  if (!RMOValidCar(c)) return 0;
  const s32 type = RSGetRaceType();
  const bool racing = RSGetRaceFlag() == RS_FLAG_GREEN && type == RS_RACETYPE_RACE && RSGetRaceStage() == RS_STAGE_RACE;
  if (!racing && type != RS_RACETYPE_PRACTICE && type != RS_RACETYPE_HAPPYHOUR) return 0;
  // No caution in the last two laps of a shootout or a first segment.
  const s32 allStar = GameGetAllStarRaceType();
  if ((allStar == 0 || allStar == 1) && LeaderLap() >= GameGetNumLaps() - 2) return 0;
  s32 cause = CauseOf(c);
  Car_t* culprit = CarGetByIndex(c);
  s32 culpritIndex = c;
  if (cause < 0) {
    if (FP_NumFlyingParts() == 0) return 0;
    culprit = FPGetCarFromFlyingPart(0);
    culpritIndex = culprit ? CarGetIndex(culprit) : -1;
    cause = CAUSE_DEBRIS;
  }
  if (type == RS_RACETYPE_RACE) {
    struct {
      u32 car;
      s32 flag;
      s32 lap;
      u32 tick;
      s32 cause;
    } payload = {};
    static_assert(sizeof payload == 20);
    payload.car = EQCarToSlot(culprit);
    payload.flag = RS_FLAG_YELLOW;
    payload.lap = RMOGetLapNum(culpritIndex);
    payload.tick = _RM_uActualTicks;
    payload.cause = cause;
    EQEnqueueEvent(sizeof payload, EQ_Flag, &payload, 0);
  } else {
    const bool localHuman = culprit && CarIsHuman(culprit);
    if (!(localHuman && GameGetNumPlayersLocal() < 2)) NSpeechPlayCrashOccurred(culprit, cause);
  }
  return 1;
}
