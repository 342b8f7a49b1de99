// The pacing states on the sample oval through the AI tick: a full field in
// the pre-race formation behind the pace car, then the green. A simple
// kinematic stand-in for the car dynamics drives each car along its current
// line at the commanded speed towards its lateral target.
#include <cmath>
#include <cstdio>

#include "aistates_fixture.h"
#include "game/time/gamerand.h"

namespace {

constexpr f32 kAccel = 12.0f / 60.0f;  // ft/s per tick
constexpr f32 kBrake = 40.0f / 60.0f;
constexpr f32 kLateral = 8.0f / 60.0f;  // ft per tick

class AIFormation : public StateTest {
 protected:
  void Move(s32 i) {
    Car_t& c = cars[i];
    f32 v = r->phys[i].fSpeed;
    const f32 want = c.ai.fTargetSpeed;
    v += want > v ? std::fmin(want - v, kAccel) : -std::fmin(v - want, kBrake);
    if (v < 0.0f) v = 0.0f;
    Speed(i, v);
    AILine_t& cur = *c.ai.pCurLine;
    const f32 o = cur.fOffset + std::fmax(-kLateral, std::fmin(kLateral, AICarGetData(&c)->fTargetInOut - cur.fOffset));
    LineLocId_t at{};
    f32 travelled = 0.0f;
    LineTravel(&cur.loc, v / 60.0f, &at, &travelled);
    PlaceOnLine(i, cur.loc.line.type, cur.loc.line.index, at.segment, at.t, o);
  }
  void Tick(s32 n) {
    for (s32 i = 0; i < n; ++i) Move(i);
    AILineCalcNearestPointsOnReferenceLines();
    for (s32 i = 0; i < n; ++i) {
      Box(i);
      RMOHalfRate(i);
      const f32 before = RMOGetLapPctComplete(i);
      const f32 lap = PtkGetLapPos(cars[i].ai.pRefLine->loc.segment, cars[i].ai.pRefLine->loc.t);
      if (before > 0.9f && lap < 0.1f) RMOSetLapNum(i, s16(RMOGetLapNum(i) + 1));
      RMOSetLapPctComplete(i, lap);
      RMOSetCarAILap(i, f32(RMOGetLapNum(i)) + lap);
    }
    Order(n);
    gameData.uTime += 16;
    AIUpdate();
  }
  // Pairs of cars whose bodies overlap (16.2 ft by 6.25 ft, along and across
  // the track at the first car).
  int Contacts(s32 n) {
    int k = 0;
    for (s32 a = 0; a < n; ++a)
      for (s32 b = a + 1; b < n; ++b) {
        const Vec4_t& p = r->body[a].vPosition;
        const Vec4_t& q = r->body[b].vPosition;
        const AILine_t& l = *cars[a].ai.pRefLine;
        const f32 dx = q.vx - p.vx, dy = q.vy - p.vy;
        const f32 along = dx * l.afTangent[0] + dy * l.afTangent[1];
        const f32 across = dx * l.afLateral[0] + dy * l.afLateral[1];
        if (std::fabs(along) < AIM_CAR_LENGTH && std::fabs(across) < 2.0f * AIM_HALF_WIDTH) ++k;
      }
    return k;
  }
};

TEST_F(AIFormation, PreRaceFormationRunsWithoutContactAndGoesGreenInOneRound) {
  const s32 n = CAR_MAX;  // 43 racers and the pace car
  _gmData.numCars = n;
  _gmData.numRacers = n - 1;
  RMOShutdown();
  RMOInit();
  for (s32 i = 0; i < n; ++i) RMOSetCarActive(i, 1);
  AIInit();
  Reseed(4321);
  g_stateTestFlowStage = FS_RACE_RACEINTRO;  // the formation laps
  r->info[43].iCarType = CAR_TYPE_PACE;
  const f32 front = 3000.0f;
  At(43, front);
  for (s32 p = 0; p < n - 1; ++p) {
    RMOSetRacePosition(p, p);
    const f32 side = p % 2 == 0 ? -6.25f : 6.25f;
    At(p, front - 48.6f * f32(p / 2 + 1), side);
  }
  for (s32 i = 0; i < n; ++i) {
    RMOSetCarRaceState(i, RS_STAGE_RACE);
    RMOSetCarIsOnRoad(i, 1);
    const f32 v = AILineGetOptimalSpeed(&cars[i].ai.pCurLine->loc);
    Speed(i, v);
    cars[i].ai.fTargetSpeed = v;
    AICarGetData(&cars[i])->Speed.fLineSpeed = v;
  }
  Order(n);
  AISPaceStateInitPreRaceLines();
  AIStateChange(&cars[43], AI_STATE_PACECARPACING);
  for (s32 p = 0; p < n - 1; ++p) AIStateChange(&cars[p], AI_STATE_PACE);
  const f32 lastStart = RMOGetCarAILap(n - 2), paceStart = RMOGetCarAILap(43);
  int contacts = 0;
  for (s32 t = 0; t < 180; ++t) {
    Tick(n);
    contacts += Contacts(n);
  }
  EXPECT_EQ(contacts, 0);
  // The field moved with the pace car, the last row keeping up.
  const f32 L = PtkGetTrackLength();
  const f32 paceFeet = (RMOGetCarAILap(43) - paceStart) * L, lastFeet = (RMOGetCarAILap(n - 2) - lastStart) * L;
  std::printf("3 s of formation: pace car %.1f ft, last car %.1f ft\n", double(paceFeet), double(lastFeet));
  EXPECT_GT(paceFeet, 150.0f);
  EXPECT_NEAR(lastFeet, paceFeet, 40.0f);
  for (s32 p = 0; p < n - 1; ++p) EXPECT_EQ(RMOGetCarState(p), AI_STATE_PACE) << p;
  // Still two abreast: each long-line car beside its partner, on its side.
  for (s32 p = 0; p + 1 < n - 1; p += 2) {
    EXPECT_LT(cars[p].ai.pRefLine->fOffset, -3.0f) << p;
    EXPECT_GT(cars[p + 1].ai.pRefLine->fOffset, 3.0f) << p + 1;
  }
  // Green: every racer is in Race within one round of the six-car schedule.
  g_stateTestFlowStage = FS_RACE_RACE;
  _rsRaceState.flag = RS_FLAG_GREEN;
  const s32 round = (n + AI_UPDATES_PER_TICK - 1) / AI_UPDATES_PER_TICK;
  for (s32 t = 0; t < round; ++t) Tick(n);
  for (s32 p = 0; p < n - 1; ++p) EXPECT_EQ(RMOGetCarState(p), AI_STATE_RACE) << p;
  EXPECT_EQ(RMOGetCarState(43), AI_STATE_PACECARPACING);
  DeInitRand();
  AIShutdown();
}

// The pre-green start as the grid placement leaves it: two abreast on the
// first two fast lanes, single file on each lane, the pace car parked.
TEST_F(AIFormation, PreGreenStartFromTheGridRunsWithoutContact) {
  const s32 n = CAR_MAX;
  _gmData.numCars = n;
  _gmData.numRacers = n - 1;
  RMOShutdown();
  RMOInit();
  for (s32 i = 0; i < n; ++i) RMOSetCarActive(i, 1);
  AIInit();
  Reseed(99);
  Stage(RS_STAGE_PREGREEN);
  r->info[43].iCarType = CAR_TYPE_PACE;
  cars[43].iPitStall = CAR_PACE_STALL;
  AIStateChange(&cars[43], AI_STATE_PACECAROUT);
  const f32 front = 3000.0f;
  for (s32 p = 0; p < n - 1; ++p) {
    RMOSetRaceStartPosition(p, p);
    At(p, front - 48.6f * f32(p / 2));
    RMOSetCarRaceState(p, RS_STAGE_RACE);
    RMOSetCarIsOnRoad(p, 1);
    AIStateChange(&cars[p], AI_STATE_PACE);
    // Snapped onto its lane after entering the state, as the grid does.
    const u32 lane = p % 2 == 0 ? 1 : 2;
    const Vec4_t q = r->body[p].vPosition;
    AILineCalcNearestPoint(p, 1, s32(lane), cars[p].ai.pCurLine, &q);
    const LineLocId_t loc = cars[p].ai.pCurLine->loc;
    PlaceOnLine(p, 1, lane, loc.segment, loc.t);
    Box(p);
    Speed(p, 0.0f);
  }
  Order(n - 1);
  AISPaceStateInitPreRaceLines();
  int contacts = 0;
  for (s32 t = 0; t < 180; ++t) {
    Tick(n - 1);
    contacts += Contacts(n - 1);
  }
  EXPECT_EQ(contacts, 0);
  for (s32 p = 0; p < n - 1; ++p) {
    EXPECT_EQ(RMOGetCarState(p), AI_STATE_PACE) << p;
    EXPECT_EQ(AISCurLine(&cars[p]).type, 1) << p;
  }
  EXPECT_GT(r->phys[0].fSpeed, 20.0f);
  EXPECT_GT(r->phys[n - 2].fSpeed, 5.0f);
  DeInitRand();
  AIShutdown();
}

}  // namespace
