// The speed-zone scenario framework: the scenario's data and life, its car
// manager (field, placement, start lap, AI hooks) and the scripted actions.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/flow/gsflow.h"
#include "game/ai/ai.h"
#include "game/ai/aicore.h"
#include "game/ai/aimaneuver.h"
#include "game/flow/gamemanager.h"
#include "game/modes/career.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/scenario.h"
#include "game/modes/scenariorules.h"
#include "game/modes/speedzone.h"
#include "game/race/gauges.h"
#include "game/race/racelogic.h"
#include "game/race/racemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/render/carobj.h"
#include "game/render/effects.h"
#include "game/replay/racerecord.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/line.h"
#include "game/world/ptrack_query.h"
#include "game/world/track.h"

// Runs one scripted speed-zone scenario from its database rows to its end. The scenario object
// reads its settings by id and owns a car manager and a rule manager; the car manager owns one
// entry per scenario car, and each entry owns its timed actions. Entries must be tied to race cars
// before the field is placed, and the field placed before the start lap is simulated. During the
// race a car's progress in laps opens and closes its action windows, and the manager evaluates and
// executes the actions per car. Two global pointers connect these parts.
ScenarioC* SZScn_pObj = nullptr;
ScenarioCarMgrC* ScnCarMgr_pObj = nullptr;
s32 ScenarioC::s_iInstances = 0;
s32 ScenarioCarMgrC::s_iInstances = 0;

void EnvProcess(u8 bForce, u32 ticks);

namespace {
using modesdb::Tokenise;
constexpr const char kNoInit[] = "ERROR. Scenario not initialized.";
constexpr const char kRefusedNoLength[] = "Scenario Refused: Track Has No Length";

// Marks in the query text pair with the arguments of modesdb::Run in order of appearance, outputs
// first and keys last: \x82 goes with an s32 and \x86 with an f32. A column added, dropped or
// moved here needs the same change in the Run call.
constexpr auto kSqlScn1 = Tokenise(
    "select 'UNLS' into \x82 and 'FOPS' into \x86 and 'SAPA' into \x86 and 'KLBA' into \x86 and 'RBAS' into \x82 "
    "from 'NECS' where 'DINS' = \x82");
constexpr auto kSqlScn2 = Tokenise(
    "select 'HTAS' into \x82 and 'SEBS' into \x82 and 'LVLS' into \x82 and 'MCFD' into \x82 and 'LPRC' into \x82 "
    "and 'DITP' into \x82 from 'NECS' where 'DINS' = \x82");
constexpr auto kSqlPlaceLines =
    Tokenise("select '1NLF' into \x82 and '2NLF' into \x82 and '3NLF' into \x82 from 'RPCS' where 'DITP' = \x82");
constexpr auto kSqlPlaceGap = Tokenise("select 'NMSD' into \x86 and 'RVSD' into \x86 from 'RPCS' where 'DITP' = \x82");
constexpr auto kSqlCarCount = Tokenise("select count(*) into \x85 from 'RACS' where 'DINS' = \x82");
constexpr auto kSqlCarId =
    Tokenise("select 'DIRC' into \x82 and 'NXTC' into \x82 from 'RACS' where 'DINS' = \x82 and 'IACS' = \x82");
constexpr auto kSqlCarPlace = Tokenise(
    "select 'NLIA' into \x82 and 'ILIA' into \x82 and 'PPAL' into \x86 and 'SIAS' into \x82 and 'DHPM' into \x82 "
    "and 'FOOI' into \x82 and 'SIVS' into \x82 and 'SDCS' into \x82 from 'RACS' where 'DINS' = \x82 and 'IACS' = "
    "\x82");
constexpr auto kSqlCarWear = Tokenise(
    "select 'FLWT' into \x82 and 'FRWT' into \x82 and 'RLWT' into \x82 and 'RRWT' into \x82 and 'FLDT' into \x82 "
    "and 'FRDT' into \x82 and 'RLDT' into \x82 and 'RRDT' into \x82 from 'RACS' where 'DINS' = \x82 and 'IACS' = "
    "\x82");
constexpr auto kSqlCarHealth = Tokenise(
    "select 'MDTF' into \x82 and 'MDNE' into \x82 and 'MDDR' into \x82 and 'LEUF' into \x82 and 'DPAL' into \x82 "
    "from 'RACS' where 'DINS' = \x82 and 'IACS' = \x82");
constexpr auto kSqlActions =
    Tokenise("declare \x8A cursor for select * from 'MACS' where 'DINS' = \x82 and 'IACS' = \x82");
constexpr auto kSqlFetchAction = Tokenise("fetch next \x8A 'EAAS' into \x82 and 'IAAS' into \x82");
constexpr auto kSqlLines1 = Tokenise(
    "select 'TRTS' into \x86 and 'DNEE' into \x86 and 'NMRS' into \x86 and 'NVRS' into \x86 from 'LCAS' where "
    "'IAAS' = \x82");
constexpr auto kSqlLines2 =
    Tokenise("select '1NLF' into \x82 and '2NLF' into \x82 and '3NLF' into \x82 from 'LCAS' where 'IAAS' = \x82");
constexpr auto kSqlMirror = Tokenise(
    "select 'TRTS' into \x86 and 'DNEE' into \x86 and 'DMSS' into \x86 and 'DSSS' into \x86 and 'DAMS' into \x86 "
    "and 'TAMS' into \x86 from 'MIAS' where 'IAAS' = \x82");
constexpr auto kSqlNothing = Tokenise("select 'TRTS' into \x86 and 'DNEE' into \x86 from 'NDAS' where 'IAAS' = \x82");
constexpr auto kSqlAiOut = Tokenise("update 'PMRC' set 'DILP' = -2 where 'DILP' = -1");
constexpr auto kSqlPick = Tokenise("update 'PMRC' set 'DILP' = \x82 where 'NTSC' = \x82 and 'DIRC' = \x82");
constexpr auto kSqlPaceCar = Tokenise("select 'DIRC' into \x82 from 'SRAC' where 'PYTC' = 4");
constexpr auto kSqlPaceIn = Tokenise("update 'PMRC' set 'DILP' = -1 where 'DIRC' = \x82");
constexpr auto kSqlPoleTime = Tokenise("select 'MITP' into \x86 from 'GSQD' where 'DHPT' = \x82");

// A null car counts as zero laps completed, so an action window that starts at 0 would open for
// it.
f32 CompletedOf(const Car_t* car) { return car ? RMOGetAmtRaceCompleted(car->iCarIndex) : 0.0f; }

// Slots holding -1 are empty. The result is used as a count of leading slots, so the valid lines
// must come first in the array.
s32 CountValid(const s32 lines[3]) {
  s32 n = 0;
  for (s32 i = 0; i < 3; ++i) n += lines[i] != -1 ? 1 : 0;
  return n;
}
}  // namespace

namespace scn {
f32 Now() { return f32(gameData.uTime) * 0.001f; }

s32 ActionWindowState(s32 state, f32 start, f32 end, f32 completed) {
  if (state == SCN_ACTION_DONE) return SCN_ACTION_DONE;
  if (start <= completed && completed <= end) return SCN_ACTION_ACTIVE;
  return state == SCN_ACTION_ACTIVE ? SCN_ACTION_DONE : SCN_ACTION_WAITING;
}

// Returns -1 when there is no line to pick. With a single line that line is returned even if it
// equals the last one, since the redraw needs two or more.
s32 PickRandomLine(const s8 lines[3], s32 n, s32 last) {
  if (n <= 0) return -1;
  s32 pick = lines[Rand32(n)];
  // Only the first n lines are valid; with two or more a different one is
  // always there to find.
  while (n >= 2 && pick == last) pick = lines[Rand32(n)];
  return pick;
}

f32 AdvanceLapFraction(f32 fraction, f32 gapFeet, f32 trackMiles) {
  f32 f = fraction + gapFeet / (trackMiles * 5280.0f);
  if (f > 1.0f) f -= 1.0f;
  return f;
}
}  // namespace scn

// ---- actions -----------------------------------------------------------------------
ScenarioAIActionC::ScenarioAIActionC(ScenarioAIActionProcessingE kind) : m_eKind(kind) {}

// Evaluating also advances the stored state, so it is not a pure query. The execute methods read
// that state afterwards and do not look at the race progress themselves.
u8 ScenarioAIActionC::EvalAt(f32 completed) {
  m_iState = scn::ActionWindowState(m_iState, m_fStart, m_fEnd, completed);
  return m_iState == SCN_ACTION_ACTIVE ? 1 : 0;
}
u8 ScenarioAIActionC::Eval(Car_t* car) { return EvalAt(CompletedOf(car)); }

// LOW puts this action in the low group of its car. Both queries use the action's own instance id,
// not the car's index.
ScenarioActConstrainLinesC::ScenarioActConstrainLinesC(s32 instance) : ScenarioAIActionC(SCN_ACTION_LOW) {
  modesdb::Run(kSqlLines1, &m_fStart, &m_fEnd, &m_fIntervalA, &m_fIntervalB, instance);
  modesdb::Run(kSqlLines2, &m_aiLines[0], &m_aiLines[1], &m_aiLines[2], instance);
  m_iNumLines = CountValid(m_aiLines);
}

// Picks a neighbouring slot among the allowed lines, or -1 for no change. A car on none of them is
// sent to the first line, or to the middle one of three. A car on the middle of three goes to
// whichever side is free, and to a random side when both are free. A single allowed line gives -1
// once the car is on it.
s32 ScenarioActConstrainLinesC::ChooseNextLine(Car_t* car) {
  const s32 k = m_iNumLines;
  const s32 L0 = m_aiLines[0], L1 = m_aiLines[1], L2 = m_aiLines[2];
  s32 on = -1;
  const LineId_t cur = car->ai.pCurLine ? car->ai.pCurLine->loc.line : LineId_t{};
  // Only a current line of type 1 is matched against the allowed indices; on another type the car
  // counts as being on none of them, even if the index happens to agree.
  if (car->ai.pCurLine && cur.type == 1)
    for (s32 i = 0; i < 3 && on < 0; ++i)
      if (m_aiLines[i] != -1 && m_aiLines[i] == s32(cur.index)) on = i;
  if (on < 0) return k == 1 || k == 2 ? L0 : k == 3 ? L1 : -1;
  // A car that has this line as its current one but does not pass the on-line test gets no new
  // target, so one move is finished before the next is chosen.
  if (!AILineIsCarOnLine(car->iCarIndex, 1.0f, 15.0f)) return -1;
  const bool in = RMOTrafficGetInsideFlank(car->iCarIndex) != nullptr;
  const bool out = RMOTrafficGetOutsideFlank(car->iCarIndex) != nullptr;
  // An inside neighbour blocks a move to a lower slot and an outside neighbour blocks a move to a
  // higher one. From slot 0 the only way is up to L1; with two lines, slot 1 can only go back to
  // L0.
  if (k == 2 || (k == 3 && on == 0)) {
    if (on == 0) return out ? -1 : L1;
    return in ? -1 : L0;
  }
  if (k == 3) {
    if (on == 2) return in ? -1 : L1;
    if (out) return in ? -1 : L0;
    if (in) return L2;
    return PosRandF() >= 0.5f ? L2 : L0;
  }
  return -1;
}

void ScenarioActConstrainLinesC::Execute(Car_t* car) {
  if (!car) return;
  // With any line type other than 20 the attempt is repeated using the type and sub-index already
  // stored in the car's AI data, and the change timer is not looked at.
  if (car->ai.iLineType != 20) {
    AILineAttemptLineChange(car, car->ai.iLineType, car->ai.uLineSubIndex);
  } else {
    const f32 now = scn::Now();
    // Zero means the timer has not been started. The first pass only sets a time, so the car holds
    // its line for one random interval before its first change.
    if (m_fNextChange == 0.0f) {
      m_fNextChange = now + RandStat(m_fIntervalA, m_fIntervalB);
    } else if (m_fNextChange < now) {
      // The timer is set again before a line is chosen, so a blocked choice of -1 waits a whole
      // new interval instead of retrying on the next pass.
      m_fNextChange = now + RandStat(m_fIntervalA, m_fIntervalB);
      const s32 line = ChooseNextLine(car);
      if (line != -1) AILineAttemptLineChange(car, 1, u8(line));
    }
  }
  // These calls stand outside the branches above, so they run on each execution, whether or not a
  // line change was attempted.
  AICarCalcTargetBezierPos(car);
  AIMDriveSetSteeringUrgency(car);
  AIMDriveCalcTargetInOut(car, 0.0f);
  AICarCalcAimPoint(car);
  AIMRacingSpeedSelection(car);
}

ScenarioActMirrorSpeedC::ScenarioActMirrorSpeedC(s32 instance) : ScenarioAIActionC(SCN_ACTION_HIGH) {
  modesdb::Run(kSqlMirror, &m_fStart, &m_fEnd, &m_fDistLimit, &m_fSpeedScale, &m_fMaxDecel, &m_fMaxThrottle,
               instance);
}

// Gives the speed the AI car should aim for, from both cars' places along one line (segment number
// plus fraction), their speeds and the distance between them. The sign of d says who is ahead; its
// size is not used after the wrap test. Beyond the limit the target is the top speed when the
// player is ahead and 0 when he is behind.
f32 ScenarioMirrorTargetSpeed(f32 sAi, f32 sPlayer, s32 segments, f32 vAi, f32 dist, f32 vPlayer, f32 limit,
                              f32 scale) {
  constexpr f32 kTop = 366.66669f;
  f32 d = sPlayer - sAi;
  const s32 half = (segments + 1) / 2;
  // On a closed line the shorter way round decides who is ahead. With 20 segments, half is 10; an
  // AI car at 18.5 and the player at 1.0 give -17.5, which is flipped to 17.5, so the player
  // counts as ahead.
  if (d * d > f32(half) * f32(half)) d = -d;
  const f32 r = vPlayer - vAi;
  // A scale of zero or less is replaced by 1, which keeps the division in c defined. The result of
  // c runs from 0 to 1 and reaches 1 at a speed difference of S.
  const f32 S = scale > 0.0f ? scale : 1.0f;
  auto c = [S](f32 x) { return (x < 0.0f ? 0.0f : x > S ? S : x) / S; };
  if (d > 0.0f) {
    // Close behind a slightly faster player the car simply takes his speed. With vAi 200, vPlayer
    // 210 and S 20, r is 10 and the threshold is 30: at distance 30 the result is 210, while at
    // 50, below the limit, the next rule gives 200 + 166.67 * 0.5, about 283.
    if (dist <= 0.3f * r * r && r >= 0.0f && r < S) return vPlayer;
    if (dist >= limit) return kTop;
    if (r >= 0.0f) return vAi + (kTop - vAi) * c(r);
    return vPlayer + (kTop - vAi) * (1.0f - c(-r));
  }
  if (d == 0.0f) return vAi;
  if (dist >= limit) return 0.0f;
  if (r >= 0.0f) return vAi + (kTop - vAi) * c(r);
  // The player is behind and slower, so the car gives up part of its excess speed. With vAi 210,
  // vPlayer 200 and S 20 the result is 210 - 10 * 0.5 = 205; at an excess of S or more it drops to
  // the player's speed.
  return vAi - (-r) * c(-r);
}

// Projects the player onto the AI car's current line, measures how fast that projected point
// moves, and turns it into a target speed through ScenarioMirrorTargetSpeed. The deceleration and
// throttle limits are set before the line checks, so they apply even when the method then returns
// early.
void ScenarioActMirrorSpeedC::Execute(Car_t* car) {
  Car_t* player = gPlayerCars[0];
  if (!car || !player || !player->pPhysObj || !car->pPhysObj) return;
  CarPhysSetAIDecelForce(m_fMaxDecel);
  AIOutputSetMaxThrottle(m_fMaxThrottle);
  if (!car->ai.pCurLine || !PTrack_pHdr) return;
  const s32 type = car->ai.pCurLine->loc.line.type, index = car->ai.pCurLine->loc.line.index;
  const Vec3_t pp = {player->pPhysObj->vPosition.vx, player->pPhysObj->vPosition.vy, player->pPhysObj->vPosition.vz};
  const Vec3_t cp = {car->pPhysObj->vPosition.vx, car->pPhysObj->vPosition.vy, car->pPhysObj->vPosition.vz};
  u8 segP = 0, segA = 0;
  f32 tP = 0.0f, tA = 0.0f;
  // Both cars are projected onto the same line, the AI car's own. Segment positions taken on
  // different lines could not be subtracted from each other.
  if (!LineNearestPoint(type, u32(index), &pp, &segP, &tP) || !LineNearestPoint(type, u32(index), &cp, &segA, &tA))
    return;
  LineLocId_t at{};
  at.line.type = type;
  at.line.index = u8(index);
  at.segment = segP;
  at.t = tP;
  Vec3_t P{};
  LineGetPos(&at, &P);
  // Processed ticks run at 60 per second, so 2 ticks are 1/30 second. When no tick was processed
  // the speed below is taken as 0 rather than dividing by zero.
  const f32 dt = f32(RaceManagerGetProcessedTicks(0)) / 60.0f;
  // The first active frame takes the point as it is: speed 0.
  if (!m_bHavePoint) {
    m_afLastPoint[0] = P.vx, m_afLastPoint[1] = P.vy, m_afLastPoint[2] = P.vz;
    m_bHavePoint = 1;
  }
  const f32 mx = P.vx - m_afLastPoint[0], my = P.vy - m_afLastPoint[1], mz = P.vz - m_afLastPoint[2];
  const f32 vP = dt > 0.0f ? std::sqrt(mx * mx + my * my + mz * mz) / dt : 0.0f;
  // The point is stored on each pass that gets this far, so the next speed covers only the
  // movement since this one.
  m_afLastPoint[0] = P.vx, m_afLastPoint[1] = P.vy, m_afLastPoint[2] = P.vz;
  // The distance is measured to the player's point on the line, not to his car, so his sideways
  // offset from the line does not count.
  const f32 dx = P.vx - cp.vx, dy = P.vy - cp.vy, dz = P.vz - cp.vz;
  const f32 dist = std::sqrt(dx * dx + dy * dy + dz * dz);
  const f32 vAi = RMOGetCarTrackSpeed(car->iCarIndex);
  // Segment number and fraction add up to one coordinate along the line: segment 12 at t 0.25 is
  // 12.25.
  car->ai.fTargetSpeed = ScenarioMirrorTargetSpeed(f32(segA) + tA, f32(segP) + tP, s32(PtkGetNumLineSegs(type, u32(index))),
                                                   vAi, dist, vP, m_fDistLimit, m_fSpeedScale);
  AICarData_t* d = AICarGetData(car);
  if (d) {
    d->uLateralShiftClass = 4;
    d->fTargetInOut = 0.0f;
    d->bRegainControl = 0;
  }
  AICarCalcAimPoint(car);
  AIOutputSteering(car);
}

// Only the window is loaded. As a HIGH action it still makes EvalHiPriorityActions return 1 for as
// long as the window is open.
ScenarioActDoNothingC::ScenarioActDoNothingC(s32 instance) : ScenarioAIActionC(SCN_ACTION_HIGH) {
  modesdb::Run(kSqlNothing, &m_fStart, &m_fEnd, instance);
}

// ---- scenario cars ----------------------------------------------------------------------
ScenarioCarC::ScenarioCarC(s32 scenarioId, u16 index) : m_iScenarioId(scenarioId), m_uIndex(index) {
  ResetFromDB();
  CreateAIActions();
}

ScenarioCarC::~ScenarioCarC() { DestroyAIActions(); }

// Reads the placement and starting condition afresh; the action list is not touched. The queries
// write whole s32 values, so narrow fields go through local variables: handing over an s8 field
// directly would overwrite its neighbours.
void ScenarioCarC::ResetFromDB() {
  s32 set = 0;
  modesdb::Run(kSqlCarId, &m_iCarId, &set, m_iScenarioId, s32(m_uIndex));
  m_cSetId = s8(set);
  ScenarioCarStdPlacementT& p = m_sPlacement;
  // Visible and damage start at 1, so a query that writes nothing leaves the car shown and open to
  // damage.
  s32 speed = 0, lateral = 0, visible = 1, damage = 1;
  modesdb::Run(kSqlCarPlace, &p.lineType, &p.lineIndex, &p.lapFraction, &p.aiState, &speed, &lateral, &visible,
               &damage, m_iScenarioId, s32(m_uIndex));
  p.speedOffset = s8(speed), p.lateralOffset = s8(lateral), p.visible = u8(visible), p.damageAllowed = u8(damage);
  s32 w[8] = {};
  modesdb::Run(kSqlCarWear, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7], m_iScenarioId, s32(m_uIndex));
  // The first four values are wear and the last four damage, in the same wheel order, so wheel 2
  // takes w[2] and w[6].
  for (s32 i = 0; i < 4; ++i) m_sStart.tireWear[i] = s8(w[i]), m_sStart.tireDamage[i] = s8(w[4 + i]);
  s32 h[5] = {};
  modesdb::Run(kSqlCarHealth, &h[0], &h[1], &h[2], &h[3], &h[4], m_iScenarioId, s32(m_uIndex));
  m_sStart.dead = s8(h[0]), m_sStart.engineDamage = s8(h[1]), m_sStart.secondDamage = s8(h[2]);
  m_sStart.fuelUsed = s8(h[3]), m_sStart.lapOffset = h[4];
}

// Expects an empty list, because it allocates a new array and counts on from m_uNumActions. The
// array is sized by the row count, and the loop stops at that size even if the cursor would yield
// more.
void ScenarioCarC::CreateAIActions() {
  modesdb::Cursor cur(kSqlActions, m_iScenarioId, s32(m_uIndex));
  const u32 rows = cur.Rows();
  if (rows == 0) return;
  m_ppActions = new ScenarioAIActionC*[rows]();
  s32 type = 0, instance = 0;
  while (m_uNumActions < rows && cur.Fetch(kSqlFetchAction, &type, &instance)) {
    ScenarioAIActionC* a = nullptr;
    switch (type) {
      case 1: a = new ScenarioActConstrainLinesC(instance); break;
      case 2: a = new ScenarioActMirrorSpeedC(instance); break;
      case 3: a = new ScenarioActDoNothingC(instance); break;
      default: break;  // another type creates nothing
    }
    if (a) m_ppActions[m_uNumActions++] = a;
  }
  GroupAIActions();
}

// Sorts the actions into three lists by kind, in one pass that counts and one that fills. Both
// passes must classify alike, or the fill would overrun its array; a kind that is neither HIGH nor
// LOW lands in the teleport list. The lists only borrow the pointers, while m_ppActions owns the
// actions.
void ScenarioCarC::GroupAIActions() {
  delete[] m_ppHigh, delete[] m_ppLow, delete[] m_ppTeleport;
  m_ppHigh = m_ppLow = m_ppTeleport = nullptr;
  m_uNumHigh = m_uNumLow = m_uNumTeleport = 0;
  for (u32 i = 0; i < m_uNumActions; ++i) {
    const s32 k = m_ppActions[i]->m_eKind;
    (k == SCN_ACTION_HIGH ? m_uNumHigh : k == SCN_ACTION_LOW ? m_uNumLow : m_uNumTeleport)++;
  }
  if (m_uNumHigh) m_ppHigh = new ScenarioAIActionC*[m_uNumHigh];
  if (m_uNumLow) m_ppLow = new ScenarioAIActionC*[m_uNumLow];
  if (m_uNumTeleport) m_ppTeleport = new ScenarioAIActionC*[m_uNumTeleport];
  u32 h = 0, l = 0, t = 0;
  for (u32 i = 0; i < m_uNumActions; ++i) {
    ScenarioAIActionC* a = m_ppActions[i];
    if (a->m_eKind == SCN_ACTION_HIGH) m_ppHigh[h++] = a;
    else if (a->m_eKind == SCN_ACTION_LOW) m_ppLow[l++] = a;
    else m_ppTeleport[t++] = a;
  }
}

// Takes ownership of the action, which must not be null because the regrouping reads its kind. The
// array grows by one, so the added action comes last within its group.
void ScenarioCarC::AddAction(ScenarioAIActionC* action) {
  ScenarioAIActionC** grown = new ScenarioAIActionC*[m_uNumActions + 1];
  for (u32 i = 0; i < m_uNumActions; ++i) grown[i] = m_ppActions[i];
  grown[m_uNumActions++] = action;
  delete[] m_ppActions;
  m_ppActions = grown;
  GroupAIActions();
}

// The group arrays are freed without touching the actions, which are then deleted once through
// m_ppActions. Pointers and counts are cleared, so a second call finds nothing to free.
void ScenarioCarC::DestroyAIActions() {
  delete[] m_ppHigh, delete[] m_ppLow, delete[] m_ppTeleport;
  m_ppHigh = m_ppLow = m_ppTeleport = nullptr;
  m_uNumHigh = m_uNumLow = m_uNumTeleport = 0;
  for (u32 i = 0; i < m_uNumActions; ++i) delete m_ppActions[i];
  delete[] m_ppActions;
  m_ppActions = nullptr;
  m_uNumActions = 0;
}

// Setting WAITING is what lets a DONE action run again, as the window test never leaves DONE by
// itself.
void ScenarioCarC::ResetAIActions() {
  for (u32 i = 0; i < m_uNumActions; ++i) m_ppActions[i]->m_iState = SCN_ACTION_WAITING;
}

void ScenarioCarC::Reset() {
  ResetFromDB();
  ResetAIActions();
}

// The scan stops at the first action that is due, so actions later in the list are not evaluated
// in this call and keep their previous state.
u8 ScenarioCarC::EvalHiPriorityActions() {
  for (u32 i = 0; i < m_uNumHigh; ++i)
    if (m_ppHigh[i]->Eval(m_pCar)) return 1;
  return 0;
}
u8 ScenarioCarC::EvalLoPriorityActions() {
  for (u32 i = 0; i < m_uNumLow; ++i)
    if (m_ppLow[i]->Eval(m_pCar)) return 1;
  return 0;
}
void ScenarioCarC::ExecHiPriorityActions() {
  for (u32 i = 0; i < m_uNumHigh; ++i)
    if (m_ppHigh[i]->m_iState == SCN_ACTION_ACTIVE) m_ppHigh[i]->Execute(m_pCar);
}
void ScenarioCarC::ExecLoPriorityActions() {
  for (u32 i = 0; i < m_uNumLow; ++i)
    if (m_ppLow[i]->m_iState == SCN_ACTION_ACTIVE) m_ppLow[i]->Execute(m_pCar);
}
// Teleports have no separate evaluate and execute steps: each due one is carried out at once, and
// one being due does not hold back the others.
void ScenarioCarC::ProcessTeleportActions() {
  for (u32 i = 0; i < m_uNumTeleport; ++i)
    if (m_ppTeleport[i]->Eval(m_pCar)) m_ppTeleport[i]->Execute(m_pCar);
}

// Puts the car at a fraction of a line's length and gives it a fresh AI and race state. It does
// nothing until AssociateCars has set m_pCar. Motion is cleared first, so nothing carries over
// from where the car was before.
void ScenarioCarC::ResetPosition(const ScenarioCarStdPlacementT* p) {
  Car_t* car = m_pCar;
  if (!car || !p) return;
  AICarInitData(car);
  if (car->pPhysObj) {
    car->pPhysObj->vMomentum = {};
    car->pPhysObj->vAngMomentum = {};
    car->pPhysObj->vVelocity = {};
    car->pPhysObj->vAngVelocity = {};
  }
  RMOInitRaceLogicData(car, s8(car->iCarIndex), 2);
  s32 index = p->lineIndex;
  // For line type 10 the index comes from the car's own pit stall, and the one in the placement is
  // ignored.
  if (p->lineType == 10) index = car->iPitStall;
  LineLocId_t start{};
  start.line.type = p->lineType;
  start.line.index = u8(index);
  LineLocId_t at{};
  f32 travelled = 0.0f;
  // The start location is zeroed apart from its line, so travel begins at segment 0. On a line of
  // length 8000 a lap fraction of 0.25 means travelling 2000.
  LineTravel(&start, PtkGetLength(p->lineType, u32(index)) * p->lapFraction, &at, &travelled);
  // 0.6818182 is 3600 / 5280 and turns feet per second into miles per hour; the offset is added
  // after that. 220 becomes 150, and an offset of -10 makes it 140. The negated test below also
  // turns a NaN into 0.
  f32 speed = AILineGetOptimalSpeed(&at) * 0.6818182f + f32(p->speedOffset);
  if (!(speed > 0.1f)) speed = 0.0f;
  AIStateChange(car, p->aiState);
  CarObjSetVisibility(car, p->visible);
  if (car->pInfo) car->pInfo->uDamageAllowed = p->damageAllowed;
  AICarTeleportRelativeToLine(car, p->lineType, index, at.segment, at.t, f32(p->lateralOffset), speed);
  // The surface under the first tire is read after the teleport and decides both flags, so a
  // placed car is either in the pits or on the road. A car without tire data counts as on the
  // road.
  const bool pit = car->pTires && car->pTires[0].uSurface == 3;
  RMOSetCarIsInPits(car->iCarIndex, pit ? 1 : 0);
  RMOSetCarIsOnRoad(car->iCarIndex, pit ? 0 : 1);
}

// Percentages become fractions, but not all in the same sense. A stored 30 gives a tire damage of
// 0.3 and a fuel use of 0.3, whereas engine, radiator and tire condition hold what is left, 0.7.
void ScenarioCarC::ResetDamage() {
  Car_t* car = m_pCar;
  if (!car) return;
  const ScenarioCarStartT& s = m_sStart;
  if (car->pDamage) {
    for (s32 i = 0; i < 4; ++i) car->pDamage->afTire[i] = f32(s.tireDamage[i]) / 100.0f;
    car->pDamage->fEngine = 1.0f - f32(s.engineDamage) / 100.0f;
    car->pDamage->fRadiator = 1.0f - f32(s.secondDamage) / 100.0f;
    car->pDamage->fFuelUsed = f32(s.fuelUsed) / 100.0f;
  }
  RMOSetCarActive(car->iCarIndex, u8(1 - (s.dead ? 1 : 0)));
  if (car->pTires)
    for (s32 i = 0; i < 4; ++i) car->pTires[i].fCondition = 1.0f - f32(s.tireWear[i]) / 100.0f;
}

void ScenarioCarC::SimulateLaps(s32 laps, f32 lapTime) { SimulateLaps(laps, m_sStart.lapOffset, lapTime); }

// Makes the race monitor believe the car has already driven to the given lap. With laps 10, offset
// -1, a lap fraction of 0.25 and a lap time of 40, the lap is 9, the AI lap 9.25, the completed
// amount 8.25 and the lap start 10 seconds ago.
void ScenarioCarC::SimulateLaps(s32 laps, s32 lapOffset, f32 lapTime) {
  if (!m_pCar) return;
  const s32 i = m_pCar->iCarIndex;
  RMOResetLapPctForTeleport(i);
  const f32 frac = RMOGetLapPctComplete(i);
  const s32 lap = laps + lapOffset;
  RMOSetCarAILap(i, f32(lap) + frac);
  // One is subtracted because the lap number includes the lap under way, while this value counts
  // distance already covered.
  RMOSetAmtRaceCompleted(i, f32(lap) + frac - 1.0f);
  RMOSetPrevLapPctComplete(i, frac);
  RMOSetLapNum(i, s16(lap));
  RMOSetLapStartTime(i, scn::Now() - lapTime * frac);
}

// ---- car manager ------------------------------------------------------------------------
ScenarioCarMgrC::ScenarioCarMgrC(s32 scenarioId) {
  u32 n = 0;
  modesdb::Run(kSqlCarCount, &n, scenarioId);
  m_iNumCars = s32(n > 43 ? 43 : n);  // the pace car takes the last slot
  if (m_iNumCars > 0) {
    m_ppCars = new ScenarioCarC*[m_iNumCars];
    for (s32 i = 0; i < m_iNumCars; ++i) m_ppCars[i] = new ScenarioCarC(scenarioId, u16(i));
  }
  ++s_iInstances;
  ScnCarMgr_pObj = this;
}

ScenarioCarMgrC::~ScenarioCarMgrC() {
  for (s32 i = 0; i < m_iNumCars && m_ppCars; ++i) delete m_ppCars[i];
  delete[] m_ppCars;
  --s_iInstances;
  // Cleared only if it still points here, so deleting an older manager leaves a newer one
  // registered.
  if (ScnCarMgr_pObj == this) ScnCarMgr_pObj = nullptr;
}

// Marks the scenario's drivers in the database: entry 0 gets 0 and the others -1. Existing -1
// marks are turned into -2 first, otherwise drivers from an earlier selection would remain in the
// field. The count is one higher than the entries, to include the pace car.
void ScenarioCarMgrC::SelectCars() {
  GameSetNumSelectedCars(s8(m_iNumCars + 1));
  modesdb::Run(kSqlAiOut);
  for (s32 i = 0; i < m_iNumCars; ++i) {
    const ScenarioCarC* c = m_ppCars[i];
    if (i == 0 && GameGetGameMode() == 2) CareerMgrCacheDriverInfo(c->m_iCarId);
    modesdb::Run(kSqlPick, i == 0 ? 0 : -1, s32(c->m_cSetId), c->m_iCarId);
  }
  s32 pace = -1;
  if (modesdb::Run(kSqlPaceCar, &pace) == QDB_ERROR_NONE) modesdb::Run(kSqlPaceIn, pace);
}

// Entry i is tied to race car i. Placement, damage and lap simulation return early for an entry
// whose car pointer is null, so this has to come before them.
void ScenarioCarMgrC::AssociateCars() {
  for (s32 i = 0; i < m_iNumCars; ++i) m_ppCars[i]->m_pCar = CarGetByIndex(i);
}

// Without a scenario object the standard placement is used. The pace car is handled separately
// from the racers, so it is set up whichever placement was chosen.
void ScenarioCarMgrC::SetInitialPositions() {
  ScenarioCarPlacementE kind = SCENARIO_PLACEMENT_STANDARD;
  s8 id = -1;
  if (SZScn_pObj) SZScn_pObj->GetCarPlacementInfo(&kind, &id);
  if (kind == SCENARIO_PLACEMENT_STANDARD) SetStdRacerInitialPositions();
  else if (kind == SCENARIO_PLACEMENT_RANDOM) SetRandRacerInitialPositions();
  if (Car_t* pace = CarPace) {
    pace->cPlayerIndex = CAR_PLAYER_AI;
    AICarInitData(pace);
    RMOInitRaceLogicData(pace, s8(pace->iCarIndex), 3);
    AIStateChange(pace, AI_STATE_PACECAROUT);
    AILineCalcNearestPointsOnCurrentLines();
  }
}

void ScenarioCarMgrC::SetStdRacerInitialPositions() {
  // A field larger than the scenario's cars places the scenario's cars only.
  const s32 racers = GameGetNumRacers() < m_iNumCars ? GameGetNumRacers() : m_iNumCars;
  for (s32 i = 0; i < racers; ++i) {
    ScenarioCarC* c = m_ppCars[i];
    ScenarioCarStdPlacementT p;
    c->GetStdPlacement(&p);
    c->ResetPosition(&p);
    c->ResetDamage();
  }
}

// Car 0 takes its standard place and the others are strung out from it, each a random gap further
// round the lap than the one before. The single placement record is reused, so all of them also
// share car 0's speed offset, lateral offset and AI state.
void ScenarioCarMgrC::SetRandRacerInitialPositions() {
  s8 lines[3] = {-1, -1, -1};
  f32 a = 0.0f, b = 0.0f;
  if (SZScn_pObj) {
    SZScn_pObj->GetAllowedFastLineIndices(lines);
    SZScn_pObj->GetCarPlacementSpacing(&a, &b);
  }
  s32 n = 0;
  for (s32 i = 0; i < 3; ++i) n += lines[i] != -1 ? 1 : 0;
  const f32 miles = TrackGetTrackLength();
  const s32 id = SZScn_pObj ? SZScn_pObj->GetScenarioID() : -1;
  // A track with no length has no lap to spread the field over: the scenario
  // is refused (it ends, failed, at its green with the reason on the HUD).
  // The cars stand on their standard places meanwhile.
  if (!(miles > 0.0f)) {
    GSLog("scenario %d: refused: the track has no length (%.3f mi)", int(id), double(miles));
    if (SZScn_pObj) SZScn_pObj->Refuse(kRefusedNoLength);
    SetStdRacerInitialPositions();
    return;
  }
  // No allowed line, or no scenario cars: the standard placement instead.
  if (n == 0 || m_iNumCars == 0) {
    GSLog("scenario %d: random placement refused (%d lines, %d cars); standard placement", int(id), int(n),
          int(m_iNumCars));
    SetStdRacerInitialPositions();
    return;
  }
  ScenarioCarC* first = m_ppCars[0];
  ScenarioCarStdPlacementT p;
  first->GetStdPlacement(&p);
  first->ResetPosition(&p);
  first->ResetDamage();
  if (first->m_pCar) CarObjSetVisibility(first->m_pCar, 1);
  // Starting from car 0's line makes the first car placed after it take a different one whenever
  // two or more lines are allowed.
  s32 last = p.lineIndex;
  const s32 racers = GameGetNumRacers() < m_iNumCars ? GameGetNumRacers() : m_iNumCars;
  for (s32 i = GameGetNumPlayers(); i < racers; ++i) {
    last = scn::PickRandomLine(lines, n, last);
    p.lineIndex = last;
    // The fraction accumulates. From 0.20 on a 1 mile track, two gaps of 264 feet add 0.05 each
    // and give 0.25 and then 0.30.
    p.lapFraction = scn::AdvanceLapFraction(p.lapFraction, RandStat(a, b), miles);
    m_ppCars[i]->ResetPosition(&p);
    m_ppCars[i]->ResetDamage();
  }
}

// Moves the race on to the start lap without driving it. The jump is pole time times laps, in
// milliseconds: 45.5 seconds and 10 laps give 455000. The cars' laps are simulated after the time
// travel because their lap start times are taken from the game clock.
void ScenarioCarMgrC::AdvanceToStartLap() {
  const s32 startLap = SZScn_pObj ? SZScn_pObj->GetStartLap() : 0;
  EnvProcess(1, 0);
  const u32 jump = u32(TrackGetPoleTime() * f32(startLap) * 1000.0f);
  // Multiplying by 0.06 turns milliseconds into ticks of a sixtieth of a second, so 1000 becomes
  // 60.
  RaceRecordSetRecordStartTime(u32(f32(gameData.uTime) * 0.06f));
  RaceManagerTimeTravel(s32(jump));
  f32 lapTime = 0.0f;
  modesdb::Run(kSqlPoleTime, &lapTime, s32(TrackGetTrackPhysicalID()));
  for (s32 i = 0; i < m_iNumCars; ++i) m_ppCars[i]->SimulateLaps(startLap, lapTime);
  GaugesMgr_UpdateLap(0);
  EnvProcess(1, jump);
}

void ScenarioCarMgrC::Reset() {
  for (s32 i = 0; i < m_iNumCars; ++i) m_ppCars[i]->Reset();
}

// Finds the entry by driver id and remembers it per car index. A remembered entry is dropped when
// the car at that index now has another id. A miss is not remembered, so a car outside the
// scenario is searched for on each call.
ScenarioCarC* ScenarioCarMgrC::CarToScenarioCar(Car_t* car) {
  if (!car || !car->pInfo || car->iCarIndex < 0 || car->iCarIndex >= 44) return nullptr;
  ScenarioCarC*& cached = m_apCache[car->iCarIndex];
  if (cached && cached->m_iCarId != car->pInfo->iCarId) cached = nullptr;
  if (!cached)
    for (s32 i = 0; i < m_iNumCars; ++i)
      if (m_ppCars[i]->m_iCarId == car->pInfo->iCarId) {
        cached = m_ppCars[i];
        break;
      }
  return cached;
}

namespace {
bool ScenarioOver() { return !SZScn_pObj || SZScn_pObj->IsFinished(); }
}  // namespace

// A missing or finished scenario makes nothing due. The execute methods have no such check and act
// on the states left by the last evaluation, so they belong after a call to this one that returned
// 1.
u8 ScenarioCarMgrC::EvalHighManeuver(Car_t* car) {
  if (ScenarioOver()) return 0;
  ScenarioCarC* c = CarToScenarioCar(car);
  return c ? c->EvalHiPriorityActions() : 0;
}
u8 ScenarioCarMgrC::EvalLowManeuver(Car_t* car) {
  if (ScenarioOver()) return 0;
  ScenarioCarC* c = CarToScenarioCar(car);
  return c ? c->EvalLoPriorityActions() : 0;
}
void ScenarioCarMgrC::ExecuteHighManeuver(Car_t* car) {
  if (ScenarioCarC* c = CarToScenarioCar(car)) c->ExecHiPriorityActions();
}
void ScenarioCarMgrC::ExecuteLowManeuver(Car_t* car) {
  if (ScenarioCarC* c = CarToScenarioCar(car)) c->ExecLoPriorityActions();
}
void ScenarioCarMgrC::UpdateTeleportedCars() {
  if (RSRaceTypeIsRaceWeekend()) return;
  for (s32 i = 0; i < m_iNumCars; ++i) m_ppCars[i]->ProcessTeleportActions();
}

// ---- the scenario -------------------------------------------------------------------------
ScenarioC::ScenarioC() {
  ++s_iInstances;
  std::strcpy(m_szEndText, kNoInit);
}

ScenarioC::~ScenarioC() {
  delete m_pCarMgr;
  delete m_pRuleMgr;
  m_pCarMgr = nullptr;
  m_pRuleMgr = nullptr;
  --s_iInstances;
}

// The id is stored first because the settings query uses it as its key. Replacing the managers
// also discards the previous scenario's cars, actions and rules, so pointers to them must not be
// kept across a load.
void ScenarioC::LoadScenario(s32 id) {
  m_iScenarioId = id;
  InitDataFromDB();
  delete m_pCarMgr;
  delete m_pRuleMgr;
  m_pCarMgr = new ScenarioCarMgrC(id);
  m_pRuleMgr = new ScenarioRuleMgrC(id);
  m_bFinished = 0;
  m_bEndImmediately = 0;
  m_bRefused = 0;
  m_szRefusal[0] = 0;
}

void ScenarioC::UnloadScenario() {
  delete m_pCarMgr;
  m_pCarMgr = nullptr;
  delete m_pRuleMgr;
  m_pRuleMgr = nullptr;
  InitDataToDefaults();
}

void ScenarioC::InitDataToDefaults() {
  m_iScenarioId = -1;
  m_iStartLap = 0;
  m_fAIPassingModifier = 1.0f;
  m_fAIBlockingModifier = 1.0f;
  m_szLength[0] = 0;
  m_bBrakeAssist = 0;
  m_iStability = 0;
  m_bSteeringAssist = 0;
  m_iSkillLevel = -1;
  m_iDefaultCamera = -1;
  m_ePlacement = SCENARIO_PLACEMENT_STANDARD;
  m_cPlacementId = -1;
  ResetData();
}

// Clears only the state of a run. The scenario id survives, which is what lets Reset read the same
// rows again.
void ScenarioC::ResetData() {
  m_bActive = m_bFinished = m_bEndImmediately = 0;
  m_fStartTime = 0.0f;
  m_uExitTime = 0;
  m_bRefused = 0;
  m_szRefusal[0] = 0;
  std::strcpy(m_szEndText, kNoInit);
}

// The assist, placement and related flags are stored only when the second query succeeds;
// otherwise they keep their earlier values.
void ScenarioC::InitDataFromDB() {
  s32 brake = 0, stability = 0, steering = 0, placement = 0, placementId = -1;
  modesdb::Run(kSqlScn1, &m_iStartLap, &m_fAISpeedModifier, &m_fAIPassingModifier, &m_fAIBlockingModifier, &brake,
               m_iScenarioId);
  if (modesdb::Run(kSqlScn2, &stability, &steering, &m_iSkillLevel, &m_iDefaultCamera, &placement, &placementId,
                   m_iScenarioId) == QDB_ERROR_NONE) {
    m_bBrakeAssist = brake ? 1 : 0;
    m_iStability = s32(s8(stability));
    m_bSteeringAssist = steering ? 1 : 0;
    m_ePlacement = ScenarioCarPlacementE(s8(placement));
    m_cPlacementId = s8(placementId);
  }
}

void ScenarioC::Reset() {
  ResetData();
  InitDataFromDB();
  if (m_pCarMgr) m_pCarMgr->Reset();
  if (m_pRuleMgr) m_pRuleMgr->Reset();
}

// Only notes the refusal and copies the reason, cut to the buffer's size. Nothing ends until
// SetActive sees the flag, so a refusal has to come before the green.
void ScenarioC::Refuse(const char* reason) {
  m_bRefused = 1;
  std::snprintf(m_szRefusal, sizeof m_szRefusal, "%s", reason ? reason : "");
}

// On the refused path the rules are never activated, and the reason is shown before the scenario
// is marked finished.
void ScenarioC::SetActive() {
  if (m_bRefused) {
    // The player learns why at the green, and the scenario ends there.
    m_bActive = 1;
    m_fStartTime = scn::Now();
    SetEndString(m_szRefusal);
    SetEndImmediately();
    return;
  }
  m_bActive = 1;
  if (m_pRuleMgr) m_pRuleMgr->SetActive(1);
  m_fStartTime = scn::Now();
}

// Rules are judged only between SetActive and the finish, so a result is not judged again once the
// scenario has ended.
void ScenarioC::Update() {
  if (m_bActive && !m_bFinished && m_pRuleMgr) m_pRuleMgr->ProcessAllStandardRules();
}

void ScenarioC::SetFinished() {
  m_bFinished = 1;
  // The flow group compares the exit time with the game clock.
  m_uExitTime = gameData.uTime + 4000;
  if (Car_t* player = gPlayerCars[0]) {
    const s32 i = player->iCarIndex;
    RMOSetRaceFinishTime(i, scn::Now());
    RMOSetCarRaceState(i, 13);
    RLSetOutOfRace(player, 1);
    SZBlockArrowClearAllBlockees();
    SZBlockArrowSetPlayerCar(nullptr);
    // A player who is in the pits keeps his current AI state instead of switching to the one for
    // after the race.
    if (!RMOGetCarIsInPits(i)) AIStateChange(player, AI_STATE_POSTRACE);
  } else {
    SZBlockArrowClearAllBlockees();
    SZBlockArrowSetPlayerCar(nullptr);
  }
}

void ScenarioC::SetEndImmediately() {
  m_bEndImmediately = 1;
  SetFinished();
}

// Sets the end flags directly instead of going through SetFinished, so the exit time, the finish
// time and the player's AI state are left as they are.
void ScenarioC::ExpungePlayer(s32 cause) {
  SetEndString(cause == 2 ? "Out Of Fuel" : "Car Wrecked");
  m_bEndImmediately = 1;
  m_bFinished = 1;
}

// A null text becomes an empty one. The gauge gets the stored copy, so the screen and
// GetExitText-style readers of the buffer see the same, possibly shortened, wording.
void ScenarioC::SetEndString(const char* text) {
  std::snprintf(m_szEndText, sizeof m_szEndText, "%s", text ? text : "");
  GaugesMgr_PrimaryText(0, m_szEndText, 9999);
  GSLog("scenario %d: \"%s\"", int(m_iScenarioId), m_szEndText);
}

u8 ScenarioC::IsFinished() { return m_bFinished; }
u8 ScenarioC::EndImmediately() { return m_bEndImmediately; }
u32 ScenarioC::GetExitTime() { return m_uExitTime; }
s32 ScenarioC::GetSkillLevel() { return m_iSkillLevel; }
ScenarioCarMgrC* ScenarioC::GetCarMgr() { return m_pCarMgr; }

void ScenarioC::GetAssistSettings(u8* autoBrake, s32* stability, u8* drivingLine) {
  if (autoBrake) *autoBrake = m_bBrakeAssist;
  if (stability) *stability = m_iStability;
  if (drivingLine) *drivingLine = m_bSteeringAssist;
}

void ScenarioC::GetCarPlacementInfo(ScenarioCarPlacementE* kind, s8* placementId) const {
  if (kind) *kind = m_ePlacement;
  if (placementId) *placementId = m_cPlacementId;
}

// Fills unused slots with -1. Callers draw from the first n entries, so the database row has to
// hold its valid lines first.
void ScenarioC::GetAllowedFastLineIndices(s8 lines[3]) const {
  s32 l[3] = {-1, -1, -1};
  modesdb::Run(kSqlPlaceLines, &l[0], &l[1], &l[2], s32(m_cPlacementId));
  for (s32 i = 0; i < 3; ++i) lines[i] = s8(l[i]);
}

// The two values are handed to RandStat for the gap between cars, which is measured in feet. Both
// stay 0 if the query writes nothing.
void ScenarioC::GetCarPlacementSpacing(f32* a, f32* b) const {
  f32 x = 0.0f, y = 0.0f;
  modesdb::Run(kSqlPlaceGap, &x, &y, s32(m_cPlacementId));
  if (a) *a = x;
  if (b) *b = y;
}

// Passes on the values as last read from the database, so it belongs after a load or a reset.
void ScenarioC::ActivateAIModifiers() {
  AIActivateSpeedModifierOverride(m_fAISpeedModifier);
  AIActivateGlobalPassingModifier(m_fAIPassingModifier);
  AIActivateGlobalBlockingModifier(m_fAIBlockingModifier);
}
