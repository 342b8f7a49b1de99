// The pit manoeuvre: a car along pit road into its stall and, after service,
// out again. It switches the car to line motion near the stall and back,
// brakes it into the stall, launches it out, keeps pit-lane speed and
// distance with a right-of-way table, waits in the stall until the lane is
// clear, turns a car about that faces the wrong way, and shows the smoke and
// engine rev of a car pulling away.
//
// Record: afData[0] nonzero while the fake tire smoke is on.
//
// [SECTION] Pit-road facts
// [SECTION] Right of way
// [SECTION] Speeds
// [SECTION] Leaving the stall
// [SECTION] Execution
#include <algorithm>
#include <cmath>

#include "game/ai/aiservices.h"
#include "game/ai/aim_local.h"
#include "game/ai/aimneeds.h"
#include "game/flow/gamemanager.h"
#include "game/race/pitmanager.h"
#include "game/race/racestate.h"
#include "game/render/pitcrew.h"
#include "game/world/cardyn.h"
#include "game/world/careffects.h"
#include "game/world/physobj.h"

using namespace aim;

namespace {
// Takes a car through the pits, with the pitting flag choosing between the way in and the way out.
// Each step updates the speeds and line position, settles whether the car moves on its line or by
// physics, picks a target speed, lowers it for the cars ahead and then computes the aim point. The
// motion model must be settled first, because the speed rules and the turn-about depend on it.
// Right of way works from each car's line class and its pit-reference extents. Smoke comes last,
// as it follows the final target speed.
constexpr f32 kNoLimit = AIM_NO_LIMIT;
// 3600 / 5280, feet per second to miles per hour, as needed for the speeds handed to
// CarModifyMomentum here.
constexpr f32 kMphPerFtps = 0.6818182f;

// ---- [SECTION] Pit-road facts ---------------------------------------------------------------
// The pit-driving state's pit-reference extents and reference speed (after
// its 56-byte reference-line record).
struct PitRef_t {
  f32 fInner, fOuter, fSpeed;
};
PitRef_t PitRef(const Car_t* c) {
  PitRef_t r{RMOGetCarInExtent(c->iCarIndex), RMOGetCarOutExtent(c->iCarIndex), TrackSpeed(c)};
  const AICarData_t* d = AICarGetData(c);
  // The live extents and speed stand in unless the car is in a pit state, because only then do
  // these bytes of the state data hold the pit reference.
  if (d && PitState(State(c))) std::memcpy(&r, d->StateData.aData + sizeof(AILine_t), sizeof r);
  return r;
}
// PitRef copies from behind the line record, so both together must fit in the state's byte array.
static_assert(sizeof(AILine_t) + sizeof(PitRef_t) <= sizeof(AIStateData_t::aData));

enum PitLineE { PL_OTHER, PL_NEAR, PL_MIDDLE, PL_FAR, PL_ENTRY1, PL_ENTRY2, PL_EXIT1, PL_EXIT2 };
PitLineE Classify(const Car_t* c) {
  const s32 type = CurType(c), index = CurIndex(c);
  const s32 R = std::max(1, s32(TrackGetNumPitRoads()));
  switch (type) {
    case 11: return index < R ? PL_NEAR : (index < 2 * R ? PL_MIDDLE : PL_FAR);
    case 9: return index < 44 ? PL_ENTRY1 : PL_ENTRY2;
    case 10: return index < 44 ? PL_EXIT1 : PL_EXIT2;
    default: return PL_OTHER;
  }
}
bool InsidePits(const Car_t* c) { return TrackPitRowHasInsidePits(u32(std::max(0, c->iPitRow))) != 0; }
bool Kinematic(const Car_t* c) { return c->ai.iMotionModel == 1; }
bool OutOfRace(const Car_t* c) { return AICarIsOutOfRace(c->iCarIndex) != 0; }
bool IsPit(const Car_t* c) {
  const AICarData_t* d = AICarGetData(c);
  return d && d->CurManeuver.eManeuver == AIM_PIT;
}
f32 LengthToEnd(const Car_t* c) {
  if (!c->ai.pCurLine) return 0.0f;
  const LineLocId_t& l = c->ai.pCurLine->loc;
  return PtkGetLengthToEnd(l.line.type, l.line.index, l.segment, l.t);
}
f32 LengthFromStart(const Car_t* c) {
  if (!c->ai.pCurLine) return 0.0f;
  const LineLocId_t& l = c->ai.pCurLine->loc;
  return PtkGetLengthFromStart(l.line.type, l.line.index, l.segment, l.t);
}
// Brings a difference of lap fractions into -0.5 up to but not including 0.5, so positions on both
// sides of the start line compare properly: 0.96 becomes -0.04.
f32 Wrap(f32 x) { return x - std::floor(x + 0.5f); }
// A kinematic car at rest in (or at) its stall.
bool ParkedInStall(const Car_t* c) {
  return Kinematic(c) && PhysSpeed(c) == 0.0f && PitManagerGetDistanceFromStall(c) < AIM_CAR_LENGTH;
}
f32 RecordedFtps(s32 type, s32 index, s32 segment, f32 t) { return AISpeedsGet(type, index, segment, t) * AI_MPH_TO_FTPS; }

// ---- [SECTION] Right of way -------------------------------------------------------------------
// O has not yet passed the end of A's stall-entry line.
bool L(const Car_t* a, const Car_t* o) {
  // A car not on an entry line is judged by its assigned stall. With the end of the entry at 0.98
  // and the other car at 0.02, the wrapped difference is -0.04, so that car counts as past.
  const s32 stall = CurType(a) == 9 ? CurIndex(a) : a->iPitStall;
  return Wrap(PtkGetEndLapPct(9, u32(std::max(0, stall))) - RMOGetLapPctComplete(o->iCarIndex)) > 0.0f;
}
// False only when the other car lies wholly on the lane side of this one, which is the outer side
// where the stalls are inside.
bool T1(const Car_t* a, const Car_t* o) {
  const PitRef_t pa = PitRef(a), po = PitRef(o);
  return InsidePits(a) ? po.fInner < pa.fOuter : po.fOuter > pa.fInner;
}
// The mirror of T1: false only when the other car lies wholly on the stall side of this one.
bool T2(const Car_t* a, const Car_t* o) {
  const PitRef_t pa = PitRef(a), po = PitRef(o);
  return InsidePits(a) ? po.fOuter > pa.fInner : po.fInner < pa.fOuter;
}
bool Pitting(const Car_t* c) {
  const AICarData_t* d = AICarGetData(c);
  return d && d->bPitting;
}
bool IsBypass(PitLineE l) { return l == PL_NEAR || l == PL_MIDDLE || l == PL_FAR; }
bool IsEntry(PitLineE l) { return l == PL_ENTRY1 || l == PL_ENTRY2; }

// Right of way for a car on its way in: true means the first car has to mind the second. Two cars
// on the same line always do. Otherwise the first car's line class picks the row, and a car on a
// line outside the pit classes yields to no one.
bool _AIMPitEntryShouldSlowDownForOtherCar(const Car_t* a, const Car_t* o) {
  if (CurType(a) == CurType(o) && CurIndex(a) == CurIndex(o)) return true;
  const PitLineE la = Classify(a), lo = Classify(o);
  const bool oAfter = o->iPitStall > a->iPitStall;
  switch (la) {
    case PL_FAR: return lo == PL_MIDDLE;
    case PL_MIDDLE:
      if (lo == PL_EXIT2) return true;
      // The order of these tests matters: a second exit line has been dealt with above, so this
      // lets off only the other pitting cars that are not on a bypass line.
      if (Pitting(o) && !IsBypass(lo)) return false;
      if (Pitting(o) && lo == PL_FAR) return true;
      return lo == PL_NEAR;
    case PL_ENTRY2:
      if (lo == PL_MIDDLE || lo == PL_NEAR) return L(a, o);
      if (lo == PL_ENTRY2) return L(a, o) && T2(a, o);
      if (lo == PL_EXIT2) return L(a, o) && T1(a, o);
      return false;
    case PL_ENTRY1:
      if (lo == PL_NEAR) return L(a, o);
      if (lo == PL_ENTRY1) return L(a, o) && T2(a, o);
      if (lo == PL_ENTRY2) return T2(a, o);
      if (lo == PL_EXIT1) return true;
      if (lo == PL_EXIT2) return T1(a, o);
      return false;
    case PL_NEAR:
      if (lo == PL_EXIT1) return true;
      if (lo == PL_EXIT2) return T1(a, o);
      if (lo == PL_ENTRY2 && oAfter) return T2(a, o);
      return lo == PL_MIDDLE && Pitting(o) && oAfter;
    default: return false;
  }
}

// The counterpart for a car that is not pitting. It leaves out the test against the end of the
// entry line, and a middle or far bypass also watches for a car on the type 6 line of the same
// index.
bool _AIMPitExitShouldSlowDownForOtherCar(const Car_t* a, const Car_t* o) {
  if (CurType(a) == CurType(o) && CurIndex(a) == CurIndex(o)) return true;
  const PitLineE la = Classify(a), lo = Classify(o);
  const bool exit6SameIndex = CurType(o) == 6 && CurIndex(o) == CurIndex(a);
  switch (la) {
    case PL_FAR: return exit6SameIndex;
    case PL_MIDDLE:
      return lo == PL_EXIT2 || (lo == PL_FAR && Pitting(o)) || exit6SameIndex || CurType(o) == 8;
    case PL_NEAR:
      if (lo == PL_EXIT1) return true;
      if (lo == PL_EXIT2) return T1(a, o);
      if (lo == PL_ENTRY2) return T2(a, o);
      return lo == PL_MIDDLE && Pitting(o);
    case PL_EXIT2:
      if (lo == PL_NEAR || lo == PL_MIDDLE || IsEntry(lo) || lo == PL_EXIT1) return T2(a, o);
      return lo == PL_EXIT2;
    case PL_EXIT1:
      if (lo == PL_NEAR) return false;
      if (lo == PL_EXIT1) return true;
      if (lo == PL_EXIT2) return T1(a, o);
      if (IsEntry(lo)) return T2(a, o);
      return lo == PL_MIDDLE && Pitting(o);
    default: return false;
  }
}

// ---- [SECTION] Speeds ---------------------------------------------------------------------------
f32 _AIMPitMinSafeFollowDist() {
  const LineLocId_t start{LineId_t{11, 0}, 0, 0.0f};
  f32 v = AILineGetOptimalSpeed(&start);
  // The bypass speed is held between 51.3 and 88 and mapped onto 8.1 to 16.2 feet, so a speed of
  // 69.65 gives 12.15.
  v = v < 51.3f ? 51.3f : (v > 88.0f ? 88.0f : v);
  return 8.1f + (v - 51.3f) * (16.2f - 8.1f) / (88.0f - 51.3f);
}

f32 _AIMPitMaxSpeedToAvoidCar(const Car_t* car, const Car_t* o, f32 gap, f32 closing) {
  const f32 safe = _AIMPitMinSafeFollowDist();
  f32 cs;
  // From a car length away the other car's recorded or track speed will do. Closer than that, its
  // real velocity along this car's forward axis counts, so sideways movement does not. The factor
  // 60 turns movement per tick into movement per second.
  if (gap >= AIM_CAR_LENGTH) {
    cs = IsPit(o) ? PitRef(o).fSpeed : TrackSpeed(o);
  } else {
    const Vec4_t v = o->pPhysObj ? o->pPhysObj->vVelocity : Vec4_t{};
    const Vec4_t f = car->pPhysObj ? car->pPhysObj->vYAxis : Vec4_t{};
    cs = (v.vx * f.vx + v.vy * f.vy + v.vz * f.vz) * 60.0f;
  }
  // The distance needed to slow down grows with the square of the closing speed: closing at 20
  // takes 24 feet beyond the safe distance. With more than that there is no limit yet, otherwise
  // the car matches the other's speed, and inside the safe distance it goes 8 slower to open the
  // gap.
  if (gap >= safe) return gap - safe > 0.06f * closing * closing ? kNoLimit : cs;
  return cs - 8.0f;
}

f32 _AIMPitGetMaxSpeedToAvoidCarsAhead(Car_t* car, f32* momentum) {
  f32 best = kNoLimit;
  *momentum = kNoLimit;
  const s32 i = car->iCarIndex;
  const s32 road = AILineGetPitRoadIndexFromCurLine(car);
  // The search reaches as far as the recorded bypass speed covers in two seconds.
  const f32 lookahead = 2.0f * RecordedFtps(11, 0, 0, 0.0f);
  const bool onStallLine = CurType(car) == 9 || CurType(car) == 10;
  const PitRef_t me = PitRef(car);
  s32 limit = GameGetNumCars();
  if (limit <= 0 || limit > CAR_MAX) limit = CAR_MAX;
  Car_t* o = RMOTrafficGetCarAhead(i);
  for (s32 n = 0; o && o != car && n < limit; ++n, o = RMOTrafficGetCarAhead(o->iCarIndex)) {
    if (!AILineIsPitLineType(CurType(o)) || CurType(o) == 2) continue;
    if (ParkedInStall(o) || OutOfRace(o) || AILineGetPitRoadIndexFromCurLine(o) != road) continue;
    f32 rel = FeetAhead(car, o);
    f32 d;
    const Vec4_t p = Pos(car), q = Pos(o);
    if (IsPit(o) && rel < 48.6f && car->pPhysObj) {
      const Vec4_t& f = car->pPhysObj->vYAxis;
      d = (q.vx - p.vx) * f.vx + (q.vy - p.vy) * f.vy;
    } else {
      d = std::sqrt((q.vx - p.vx) * (q.vx - p.vx) + (q.vy - p.vy) * (q.vy - p.vy));
    }
    // Distance along the track can overstate the gap where lines bend or cross, so the shorter
    // direct measure replaces it for cars ahead.
    if (rel > 0.0f && std::fabs(d) < std::fabs(rel)) rel = d;
    const f32 gap = rel - AIM_CAR_LENGTH;
    // This ends the whole walk, but only cars on the same pit road get here; parked and retired
    // cars have been skipped already and cannot cut it short.
    if (gap > lookahead || gap < -AIM_CAR_LENGTH) break;
    const f32 closing = me.fSpeed - (IsPit(o) ? PitRef(o).fSpeed : TrackSpeed(o));
    bool overlap;
    // Like is compared with like: pit references against pit references, or live extents against
    // live extents when the other car has no pit reference.
    if (PitState(State(o))) {
      const PitRef_t po = PitRef(o);
      overlap = po.fOuter >= me.fInner && po.fInner <= me.fOuter;
    } else {
      overlap = RMOGetCarOutExtent(o->iCarIndex) >= RMOGetCarInExtent(i) &&
                RMOGetCarInExtent(o->iCarIndex) <= RMOGetCarOutExtent(i);
    }
    bool counted;
    // Overlap alone is enough on a bypass line. On a stall's entry or exit line the paths cross,
    // so the right-of-way tables decide even then.
    if (overlap && !onStallLine) counted = true;
    else counted = Pitting(car) ? _AIMPitEntryShouldSlowDownForOtherCar(car, o) : _AIMPitExitShouldSlowDownForOtherCar(car, o);
    if (!counted) continue;
    const f32 s = std::fmin(best, _AIMPitMaxSpeedToAvoidCar(car, o, gap, closing));
    // Within 3 feet and closing faster than 10, a lower target speed would act too late, so the
    // caller is also told to cut the momentum itself.
    if (overlap && gap < 3.0f && closing > 10.0f) *momentum = std::fmax(s, 0.0f);
    best = s;
  }
  return std::fmax(best, 0.0f);
}

void _AIMPitEntrySpeedSelection(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  f32& speed = car->ai.fTargetSpeed;
  const f32 line = d->Speed.fLineSpeed;
  // Braking belongs to the last line of the route. On any line before it the car simply keeps line
  // speed.
  if (CurType(car) != d->EndLine.type || CurIndex(car) != d->EndLine.index) {
    speed = line;
    return;
  }
  const f32 l = LengthToEnd(car);
  if (AILineIsCarAtEndOfLine(car)) {
    speed = 0.0f;
  } else if (l < 35.0f) {
    // Speed falls in step with the distance left: 44 at 35 feet, 22 at 17.5, and from about 12
    // feet on the floor of 15, so the car does not stall short of the end.
    speed = std::fmax(44.0f * (1.0f - (35.0f - l) / 35.0f), 15.0f);
    d->bPitStopDone = 1;
  } else {
    // The logarithm eases the car down well before the final ramp: with a line speed of 200 and
    // 100 feet left it gives about 114. Near 35 feet it plunges towards minus infinity, where the
    // floor of 88 takes over. The line speed is applied last, so it wins when it is below 88.
    const f32 v = line * (1.0f + std::log((l - 35.0f) / l));
    speed = std::fmin(std::fmax(v, 88.0f), line);
    // A car moved along its line could jump straight to the new speed, so it may gain at most 13
    // on its present one.
    if (Kinematic(car) && PhysSpeed(car) < speed) speed = std::fmin(PhysSpeed(car) + 13.0f, speed);
  }
  if (PhysSpeed(car) > 1.5f * line) CarModifyMomentum(car, speed * kMphPerFtps, 1);
}

// ---- [SECTION] Leaving the stall -------------------------------------------------------------------
struct ExitLanes_t {
  // Both lines start out open and the checks below only close them, so no later check can reopen
  // what an earlier one refused.
  bool bFirst = true, bSecond = true;
  void Refuse() { bFirst = bSecond = false; }
};

ExitLanes_t _AIMPitLaneIsClearForExit(Car_t* car) {
  ExitLanes_t ok;
  if (AI_Globals.uBypassLinesPerPitRoad == 1) ok.bSecond = false;
  const s32 i = car->iCarIndex;
  const bool inside = InsidePits(car);
  // 1. The car alongside on the lane side.
  if (Car_t* f = inside ? RMOTrafficGetOutsideFlank(i) : RMOTrafficGetInsideFlank(i)) {
    if (!PitState(State(f))) {
      // Measured towards the lane, whichever side the stalls are on. Less than 18.75, three car
      // widths, blocks both exits.
      const f32 beyond = inside ? RefInOut(f) - RefInOut(car) : RefInOut(car) - RefInOut(f);
      if (beyond < 18.75f) ok.Refuse();
    } else {
      const PitRef_t pf = PitRef(f);
      // The pit-reference extents are judged against 0. With inside pits, a car from -2 to 4.25
      // reaches across and closes the second line only, while one from -5 to 1.25 closes both.
      if (inside && !(pf.fInner > 0.0f)) {
        if (pf.fOuter >= 0.0f) ok.bSecond = false;
        if (pf.fInner <= -4.125f) ok.Refuse();
      } else if (!inside && !(pf.fOuter < 0.0f)) {
        if (pf.fInner <= 0.0f) ok.bSecond = false;
        if (pf.fOuter >= 4.125f) ok.Refuse();
      }
    }
  }
  // 2. Cars coming down the lane behind.
  const s32 R = std::max(1, s32(TrackGetNumPitRoads()));
  s32 limit = GameGetNumCars();
  if (limit <= 0 || limit > CAR_MAX) limit = CAR_MAX;
  Car_t* c = RMOTrafficGetCarBehind(i);
  for (s32 n = 0; c && c != car && n < limit; ++n, c = RMOTrafficGetCarBehind(c->iCarIndex)) {
    const s32 j = c->iCarIndex;
    if (-FeetAhead(car, c) > 129.6f) break;
    if (RMOTrafficGetRelativeDistBruteForce(u8(i), u8(j)) > 0.0f) break;
    if (c->iPitRow != car->iPitRow) break;
    if (OutOfRace(c) || !PitState(State(c))) continue;
    if (Pitting(c) && c->iPitStall > car->iPitStall) continue;
    if (ParkedInStall(c)) continue;
    const PitLineE l = Classify(c);
    const s32 type = CurType(c), index = CurIndex(c);
    const PitRef_t pc = PitRef(c);
    if (l == PL_FAR) {
      // A car on the far line matters only once it has drifted more than half a car width towards
      // the stalls; it closes both exits when its whole width is past 0.
      const f32 off = CurInOut(c);
      if (!inside && off > 3.125f) {
        ok.bSecond = false;
        if (pc.fInner > 0.0f) ok.Refuse();
      } else if (inside && off < -3.125f) {
        ok.bSecond = false;
        if (pc.fOuter < 0.0f) ok.Refuse();
      }
    } else if (l == PL_MIDDLE || l == PL_ENTRY2 || l == PL_EXIT2 || (type == 3 && index >= R && index < 2 * R) ||
               type == 5) {
      ok.bSecond = false;
      if ((!inside && pc.fInner > 0.0f) || (inside && pc.fOuter < 0.0f)) ok.Refuse();
    } else if (l == PL_NEAR || l == PL_ENTRY1 || l == PL_EXIT1 || (type == 3 && index < R) || type == 4) {
      ok.Refuse();
    }
  }
  // 3, 4. Human players in the stalls before this one.
  if (car->cPlayerIndex == CAR_PLAYER_AI) {
    // A computer car gives way to human players in lower-numbered stalls of its row. One standing
    // in its stall and ready to leave closes both lines; one merely in a pit state or waiting
    // closes the first.
    for (s32 p = 0; p < std::min(GameGetNumPlayers(), 4); ++p) {
      Car_t* h = CarGetByIndex(p);
      if (!h || h == car || !IsHuman(h) || h->iPitRow != car->iPitRow || h->iPitStall >= car->iPitStall) continue;
      if (OutOfRace(h) || !RMOGetCarIsInPits(h->iCarIndex)) continue;
      const s32 s = State(h);
      if (PitState(s) && Kinematic(h) && PhysSpeed(h) == 0.0f && CurType(h) == 10 && !Pitting(h) &&
          PitManagerGetDistanceFromStall(h) < AIM_CAR_LENGTH)
        ok.Refuse();
      if (PitState(s) || s == AI_STATE_PITWAIT) ok.bFirst = false;
    }
  }
  // 5. The car of the stall before, arriving.
  if (car->iPitStall > 0) {
    Car_t* prev = PitManagerGetCarByPitStall(car->iPitStall - 1);
    if (prev && prev != car && PitState(State(prev)) && CurType(prev) == 9 && prev->iPitRow == car->iPitRow &&
        !OutOfRace(prev) && RMOGetCarIsInPits(prev->iCarIndex) && Pitting(prev) &&
        PitManagerGetDistanceFromStall(prev) < 97.2f)
      ok.Refuse();
  }
  // 6. A human player's car takes the first line only.
  if (IsHuman(car)) ok.bSecond = false;
  return ok;
}

void _AIMPitExitSpeedSelection(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  f32& speed = car->ai.fTargetSpeed;
  if (!Kinematic(car)) {
    speed = d->Speed.fLineSpeed;
    return;
  }
  const s32 road = std::max(0, car->iPitRow);
  const f32 s = LengthFromStart(car);
  // The lane is checked only in the first 5 feet. Beyond that the car is committed, and only the
  // limit for cars ahead can slow it.
  if (s < 5.0f) {
    const ExitLanes_t ok = _AIMPitLaneIsClearForExit(car);
    if (!ok.bFirst && !ok.bSecond) {
      speed = 0.0f;
      // Standing still here is intended, so the next stuck check is put off while the car waits
      // for the lane.
      RMOSetNextStuckCheckTime(car->iCarIndex, Now() + 30.0f);
      return;
    }
    // The second exit line is preferred whenever it is open, its index being the stall number plus
    // 44.
    const s32 idx = ok.bSecond ? car->iPitStall + 44 : car->iPitStall;
    if (CurType(car) != 10 || CurIndex(car) != idx) {
      AILineSetCarOnLine(car, 10, u8(idx));
      // The request made here sets where the car goes after the exit line, and the speed cap
      // further down reads the same line type to find the matching pit exit.
      if (IsPace(car)) AILineAttemptLineChange(car, 2, 0);
      else if (RSGetRaceStage() == 7) AILineAttemptLineChange(car, 0, 0);
      else AILineAttemptLineChange(car, 1, u8(AISSelectFastLineForPitting(car)));
    }
  }
  // The entry ramp in reverse: 15 at the stall, 22 after 17.5 feet and 44 from 35 feet on.
  speed = std::fmin(std::fmax(44.0f * (1.0f - (35.0f - s) / 35.0f), 15.0f), 44.0f);
  f32 cap = RecordedFtps(11, road, 0, 0.0f);
  const LineId_t exitLine{10, u8(CurType(car) == 10 ? CurIndex(car) : car->iPitStall)};
  const s32 target = car->ai.iLineType;
  const s32 exitType = target == 1 ? 6 : (target == 0 ? 8 : (target == 2 ? 7 : -1));
  // Once past the start of the pit exit the bypass speed no longer fits, so the cap comes from the
  // exit line's own recorded speed at the point nearest the car.
  if (exitType > 0 && AILineStopToPitEndsAfterPitBypass(&exitLine, road) &&
      Wrap(RMOGetLapPctComplete(car->iCarIndex) - PtkGetStartLapPct(exitType, u32(road))) > 0.0f && car->pPhysObj) {
    AILine_t at{};
    const Vec4_t q = car->pPhysObj->vPosition;
    AILineCalcNearestPoint(car->iCarIndex, exitType, road, &at, &q);
    cap = RecordedFtps(exitType, road, at.loc.segment, at.loc.t);
  }
  speed = std::fmin(speed, cap);
}

void _AIMPitSpeedSelection(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (d->bPitting) _AIMPitEntrySpeedSelection(car);
  else _AIMPitExitSpeedSelection(car);
  // In its last 8.1 feet a pitting car ignores traffic, so a car ahead cannot hold it short of its
  // stall.
  if (d->bPitting && PitManagerGetDistanceFromStall(car) < 8.1f) return;
  f32 momentum = kNoLimit;
  const f32 m = _AIMPitGetMaxSpeedToAvoidCarsAhead(car, &momentum);
  // The momentum is changed at once, while the target speed takes the lower of the stall's and the
  // traffic's demand.
  if (momentum != kNoLimit) CarModifyMomentum(car, momentum * kMphPerFtps, 1);
  car->ai.fTargetSpeed = std::fmin(car->ai.fTargetSpeed, m);
}

// ---- [SECTION] Execution ---------------------------------------------------------------------------
void _AIMPitMotionModelTransition(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  const f32 left = LengthToEnd(car);
  if (!Kinematic(car)) {
    // A car well settled on its entry line can switch to line motion from 307.8 feet; any other
    // waits until 81, where the switch is made regardless so that it can stop exactly.
    if (d->bPitting && CurType(car) == 9 &&
        (left < 81.0f || (left < 307.8f && AILineIsCarOnLine(car->iCarIndex, 0.3f, 2.0f))))
      car->ai.iMotionModel = 1;
    return;
  }
  // Going back to physics waits until the exit line is used up or the car has left it. A pitting
  // car never goes back here.
  if (d->bPitting || !(left < 1.0f || CurType(car) != 10)) return;
  car->ai.iMotionModel = 0;
  if (car->pPhysObj) {
    // While the car followed its line the physics body did not drive it, so the derived values and
    // the centre of mass are rebuilt before the car is put on the ground.
    ComputeAuxVariables_Generic(car->pPhysObj);
    PhysUpdateCenterOfMassFromModelPosition(car->pPhysObj);
  }
  // The car enters physics at the speed it had as a target. The line speed may replace that target
  // only afterwards, or the car would start with a jump in speed.
  CarPhysPutOnGroundAndSetPhysData(car, car->ai.fTargetSpeed);
  car->ai.fTargetSpeed = d->Speed.fLineSpeed;
}

void _AIMPitExecuteTurnAround(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  d->uLateralShiftClass = 4;
  const f32 v = PhysSpeed(car);
  // The car is slowed first, to three quarters of its speed per step, as 0.5113636 is 0.75 times
  // the conversion to miles per hour: 20 becomes 15. A car already rolling backwards passes
  // straight on to the turn.
  if (v >= 5.0f) {
    CarModifyMomentum(car, v * 0.5113636f, 2);
    return;
  }
  Vec4_t p = Pos(car);
  const Vec4_t x = car->pPhysObj ? car->pPhysObj->vXAxis : Vec4_t{};
  const f32 sign = InsidePits(car) ? -1.0f : 1.0f;
  p.vx += x.vx * sign;
  p.vy += x.vy * sign;
  p.vz += x.vz * sign;
  // The aim lies just beside the car, towards the lane, and the negative target speed makes it
  // back round. The caller computes no aim point in this case, so this one stands.
  d->vAimPoint = p;
  d->CurManeuver.bHoldAim = 1;
  car->ai.fTargetSpeed = -88.0f;
}

void _AIMPitSmokeEffects(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (IsPace(car) || d->bPitting) return;
  // Whether the smoke is on is carried from step to step in the record: read from the previous
  // manoeuvre here, written to the current one at the end.
  const bool was = d->PrevManeuver.eManeuver == AIM_PIT && d->PrevManeuver.afData[0] != 0.0f;
  bool on = was;
  const f32 want = car->ai.fTargetSpeed;
  if (Kinematic(car)) {
    if (!car->ai.pCurLine || !(car->ai.pCurLine->loc.t > 0.0f)) return;
    if (want > 4.0f && !was) {
      PitActionStartFakeEngineRev(car);
      CarTurnOnFakeTireSmoke(car);
      on = true;
    } else if (want <= 4.0f && was) {
      CarTurnOffFakeTireSmoke(car);
      on = false;
      PitActionStopFakeEngineRev(car);
    } else if (want > 4.0f && was) {
      // The smoke is renewed on each step while the car pulls away, except for a local human whose
      // fake rev time is not running.
      if (!(IsLocalHuman(car) && !(car->fFakeRevEndTime > 0.0f))) CarTurnOnFakeTireSmoke(car);
    }
  } else if (was) {
    CarTurnOffFakeTireSmoke(car);
    on = false;
  }
  d->CurManeuver.afData[0] = on ? 1.0f : 0.0f;
}
}  // namespace

// Accepts without any test, so whether a car should be pitting has to be decided before this is
// called.
s32 AIMPitManeuverEval(Car_t* car, AIManeuver_t* m) {
  (void)car;
  m->eManeuver = AIM_PIT;
  return 1;
}

void AIMPitManeuverExecute(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (!d) return;
  AIManeuverUpdateSpeed(car);
  AICarCalcTargetBezierPos(car);
  _AIMPitMotionModelTransition(car);
  if (Kinematic(car)) {
    _AIMPitSpeedSelection(car);
    AICarCalcAimPoint(car);
  } else {
    const s32 yaw = car->pPhysObj ? car->pPhysObj->oAngles.vz : 0;
    const s32 off = car->ai.pCurLine ? MathAngleDiff(yaw, car->ai.pCurLine->iHeading) : 0;
    // A car facing far enough from its line is turned about. The lower threshold applies while it
    // rolls backwards, as it does during the turn, so the turn goes on until the heading is
    // clearly better and does not stop at the angle that started it.
    if (off >= 5825423 || (PhysSpeed(car) < 0.0f && off >= 3262236)) {
      _AIMPitExecuteTurnAround(car);
    } else {
      d->fTargetInOut = 0.0f;
      _AIMPitSpeedSelection(car);
      AICarCalcAimPoint(car);
    }
  }
  _AIMPitSmokeEffects(car);
}
