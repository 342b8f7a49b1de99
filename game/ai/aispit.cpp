// AI pit-road states: PitDriving takes a car along the pit road's line
// network to its stall (or through pit road) and back to the track, keeping
// the pit reference frame the pit manoeuvre uses; PitWait holds the car in
// its stall while it is serviced or retired.
//
// [SECTION] Reference frame
// [SECTION] Bypass lines and damage memory
// [SECTION] Line choice
// [SECTION] Abort tests
// [SECTION] PitDriving
// [SECTION] PitWait
#include <cfloat>
#include <cmath>

#include "game/ai/aimaneuver.h"
#include "game/ai/aipitdecision.h"
#include "game/ai/aiservices.h"
#include "game/ai/aistates.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/world/bodydamage.h"
#include "game/race/autodrive.h"
#include "game/race/eventqueue.h"
#include "game/race/gauges.h"
#include "game/race/quickcaution.h"
#include "game/race/racelogic.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/render/pitcrew.h"
#include "game/world/cardamage.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/track.h"

namespace {
// These three arrays are indexed by local player 0 to 3 and hold the damage a player's car had
// before pit road patched it up. The flag says whether the levels hold real damage; 1.0 and 1 are
// the undamaged resting values.
u8 _AISPitDrive_JackAssPlayerEnteredDamaged[4];
f32 _AISPitDrive_JackAssPlayerEngineDamageLevel[4] = {1.0f, 1.0f, 1.0f, 1.0f};
u16 _AISPitDrive_JackAssPlayerFuelTankDamageLevel[4] = {1, 1, 1, 1};

constexpr s32 kEngineZone = 15;
constexpr s32 kFuelCellZone = 19;

// Never returns 0, because callers use the result as a divisor and as a loop step.
u32 Roads() {
  const u32 r = TrackGetNumPitRoads();
  return r ? r : 1;
}
// At least 1, like Roads. Entry and bypass lines are numbered set * Roads() + road, so with two
// roads index 3 is road 1 in the second set, and index % Roads() gives the road back.
u32 Sets() { return AI_Globals.uBypassLinesPerPitRoad ? AI_Globals.uBypassLinesPerPitRoad : 1; }
// The sign is tested before the cast; a negative index would otherwise turn into a huge unsigned
// one.
bool Exists(s32 type, s32 index) { return index >= 0 && u32(index) < PtkGetNumLines(type); }
// Gives -1 for a car with no player index in 0 to 3, so the result must be tested before it
// indexes the damage memory.
s32 LocalPlayer(const Car_t* car) { return car->cPlayerIndex >= 0 && car->cPlayerIndex < 4 ? car->cPlayerIndex : -1; }
// Height is ignored, so the distance limits in this file are all measured on the ground plane.
f32 Dist2D(const Vec4_t& a, const Vec3_t* b) {
  const f32 dx = a.vx - b->vx, dy = a.vy - b->vy;
  return std::sqrt(dx * dx + dy * dy);
}
f32 Speed(const Car_t* car) { return car->pPhysics ? car->pPhysics->fSpeed : 0.0f; }
// Null counts as not pitting, so the result of a flank query can be passed in directly.
bool InPitState(const Car_t* c) {
  if (!c) return false;
  const s32 s = RMOGetCarState(c->iCarIndex);
  return s == AI_STATE_PITDRIVING || s == AI_STATE_QCPIT;
}
bool CorrectPitRoad(const Car_t* car) { return AILineGetPitRoadIndexFromCurLine(car) == car->iPitRow; }
// The stall-line index a pit-entry or bypass line leads to; the stall in
// the second set when the line gives none.
s32 StallLine(LineId_t from, s32 stall) {
  const s32 v = AILineGetStallLineIndex(&from, stall);
  return v == -1 ? stall + 44 : v;
}
// Only records the goal. The car does not head for it until AttemptEndLine or a later target
// attempt.
void SetEndLine(Car_t* car, s32 type, s32 index) { AICarGetData(car)->EndLine = LineId_t{type, u8(index)}; }
void AttemptEndLine(Car_t* car) {
  const LineId_t e = AICarGetData(car)->EndLine;
  if (e.type != AI_LINE_NONE) AILineAttemptLineChange(car, e.type, e.index);
  AICarGetData(car)->fTargetInOut = 0.0f;
}
}  // namespace

// ---- [SECTION] Reference frame --------------------------------------------------------------
namespace {
LineId_t PitRefLine(const Car_t* car) {
  const LineId_t cur = AISCurLine(car);
  if (Sets() == 1) return cur;
  const s32 R = s32(Roads());
  const s32 t = cur.type, i = cur.index;
  switch (t) {
    case 3:
    case 4: return LineId_t{3, u8(R + i % R)};
    case 5:
    case 8: return LineId_t{5, 0};
    case 6:
    case 7: return LineId_t{6, u8(R + i % R)};
    // A stall line overlaps either the entry line or the bypass, depending on where it starts, so
    // the reference follows whichever precedes it. The exit case below mirrors this at the far
    // end.
    case 9: {
      const s32 r = s32(TrackGetPitRoadIndex(i % 44));
      if (AILinePitToStopStartsBeforePitBypass(&cur, r)) return LineId_t{3, u8(R + r)};
      return LineId_t{11, u8(R + r)};
    }
    case 10: {
      const s32 r = s32(TrackGetPitRoadIndex(i % 44));
      if (AILineStopToPitEndsAfterPitBypass(&cur, r)) return LineId_t{6, u8(R + r)};
      return LineId_t{11, u8(R + r)};
    }
    case 11: return LineId_t{11, u8(R + i % R)};
    default: return LineId_t{11, 0};
  }
}
}  // namespace

// Call this after the line has been chosen, since the reference depends on the current line. If
// the reference line does not exist, the previous nearest point stays in use.
void AISPitDrivingUpdatePitRefData(Car_t* car) {
  AISPitDrivingData_t* pd = AISStateData<AISPitDrivingData_t>(car);
  if (!pd || !car->pPhysObj) return;
  const LineId_t ref = PitRefLine(car);
  const Vec4_t p = car->pPhysObj->vPosition;
  if (Exists(ref.type, ref.index)) AILineCalcNearestPoint(car->iCarIndex, ref.type, ref.index, &pd->RefLine, &p);
  // Both start at 0, so the extents always enclose the car's own position, and without a bounding
  // box they collapse to the plain offset. An offset of 10 with corners at -3 and 3 gives 7 and
  // 13.
  f32 lo = 0.0f, hi = 0.0f;
  if (car->pBB) {
    const Vec2_t side{pd->RefLine.afLateral[0], pd->RefLine.afLateral[1]};
    for (const Vec4_t& c : car->pBB->aCorners) {
      const f32 d = (p.vx - c.vx) * side.vx + (p.vy - c.vy) * side.vy;
      lo = d < lo ? d : lo;
      hi = d > hi ? d : hi;
    }
  }
  pd->fInnerExtent = pd->RefLine.fOffset + lo;
  pd->fOuterExtent = pd->RefLine.fOffset + hi;
  const Vec4_t& v = car->pPhysObj->vVelocity;
  // The velocity is projected on the line's tangent, so the speed is signed and turns negative
  // when the car moves backwards along the line.
  pd->fRefSpeed = (v.vx * pd->RefLine.afTangent[0] + v.vy * pd->RefLine.afTangent[1]) * 60.0f;
}

// ---- [SECTION] Bypass lines and damage memory ------------------------------------------------
namespace {
// Walks the bypass lines of one road, one per set, by stepping Roads() at a time: road 1 of 2 with
// six lines tries 1, 3 and 5. Entry compares the lines' first points, exit their last ones. On a
// tie the lower index wins, and with no candidate the result is 0.
u32 ClosestBypass(const Car_t* car, bool exitSide) {
  const u32 R = Roads();
  // When the current line belongs to another road than the car's own pit row, the search uses the
  // other of roads 0 and 1.
  const u32 road = CorrectPitRoad(car) ? u32(car->iPitRow) : (car->iPitRow == 0 ? 1u : 0u);
  const u32 n = PtkGetNumLines(11);
  u32 best = 0;
  f32 bestD = FLT_MAX;
  for (u32 b = road; b < n; b += R) {
    const Vec3_t* cv = exitSide ? PtkGetLastCV(11, b) : PtkGetFirstCV(11, b);
    const f32 d = Dist2D(car->pPhysObj->vPosition, cv);
    if (d < bestD) {
      bestD = d;
      best = b;
    }
  }
  return best;
}
}  // namespace

u32 AISPitDriveEntryFindClosestBypassIndex(const Car_t* car) { return ClosestBypass(car, false); }
u32 AISPitDriveExitFindClosestBypassIndex(const Car_t* car) { return ClosestBypass(car, true); }

// Out-of-range players are ignored, so LocalPlayer's -1 may be passed without a test.
void AISPitDrivingResetJackassPlayer(s32 player) {
  if (player < 0 || player >= 4) return;
  _AISPitDrive_JackAssPlayerEnteredDamaged[player] = 0;
  _AISPitDrive_JackAssPlayerEngineDamageLevel[player] = 1.0f;
  _AISPitDrive_JackAssPlayerFuelTankDamageLevel[player] = 1;
}

void AISPitDrivingResetJackass() {
  for (s32 p = 0; p < 4; ++p) AISPitDrivingResetJackassPlayer(p);
}

// Puts back the damage that PitDriving patched on entry, then clears the memory. It does not look
// at the entered-damaged flag, so the caller must: with resting values it would write 1 to both
// zones.
void AISPitDrivingRestoreJackassPlayerDamage(s32 carIndex) {
  Car_t* car = CarGetByIndex(carIndex);
  if (!car || !car->pDamage) return;
  const s32 p = LocalPlayer(car);
  if (p < 0) return;
  SetPhysicsDamage(car, kEngineZone, _AISPitDrive_JackAssPlayerEngineDamageLevel[p]);
  SetPhysicsDamage(car, kFuelCellZone, f32(_AISPitDrive_JackAssPlayerFuelTankDamageLevel[p]));
  if (car->pDamage->uFuelCell == 0) car->pDamage->fFuelUsed = 1.0f;
  AISPitDrivingResetJackassPlayer(p);
}

// ---- [SECTION] Line choice ---------------------------------------------------------------------
namespace {
void _AISPitDriveSelectInitialFastToPitLine(Car_t* car) {
  const s32 R = s32(Roads()), K = s32(Sets());
  const s32 road = car->iPitRow, stall = car->iPitStall;
  s32 a, b;
  if (TrackPitStallIsNearPitRoadEntrance(stall)) {
    a = road;
    b = road + R;
  } else if (TrackPitStallIsFarFromPitRoadEntrance(stall)) {
    a = (K - 1) * R + road;
    b = road + R;
  } else {
    a = road + R;
    b = road;
  }
  s32 choice = a;
  const f32 window = AI_Globals.fLaneFactor * 5.0f;
  // Walks forward car by car until one is beyond the window. The test against the car itself ends
  // the walk after a full circle of traffic. One car on the preferred line is enough to switch to
  // the second choice.
  for (Car_t* c = RMOTrafficGetCarAhead(car->iCarIndex); c && c != car; c = RMOTrafficGetCarAhead(c->iCarIndex)) {
    if (RMOTrafficGetRelativeDist(u8(car->iCarIndex), u8(c->iCarIndex)) > window) break;
    const LineId_t l = AISCurLine(c);
    if (l.type == 3 && l.index == a) {
      choice = b;
      break;
    }
  }
  // Falls back to the preferred line, then to the first set's line, when the track has no such
  // line.
  if (!Exists(3, choice)) choice = Exists(3, a) ? a : road;
  AILineSetCarOnLine(car, 3, u8(choice));
  SetEndLine(car, 9, StallLine(LineId_t{3, u8(choice)}, stall));
  AttemptEndLine(car);
}

// Decides by the state the car comes from, first match wins: still on an entry line, leaving the
// stall, on the wrong pit road, stopping, or just passing through. A car entering from the
// pre-race state in qualifying keeps its line.
void _AISPitDriveSelectInitialLine(Car_t* car, s32 from) {
  AICarData_t* d = AICarGetData(car);
  if (RSGetRaceType() == RS_RACETYPE_QUALIFY && from == AI_STATE_PRERACE) return;
  const u32 K = Sets();
  const LineId_t cur = AISCurLine(car);
  const s32 stall = car->iPitStall;
  // Cars just taken from a player are excluded even on an entry line; they are placed on a bypass
  // line further down instead.
  if (AILineIsPitEntryLineType(cur.type) && from != AI_STATE_PLAYERCONTROL && from != AI_STATE_PLAYERREMOTECONTROL) {
    if (K == 1) {
      SetEndLine(car, 9, stall);
      AILineSetCarOnLine(car, 11, 0);
      AttemptEndLine(car);
    } else if (cur.type == 4 || cur.type == 5) {
      SetEndLine(car, 9, StallLine(cur, stall));
      AttemptEndLine(car);
    } else {
      _AISPitDriveSelectInitialFastToPitLine(car);
    }
    return;
  }
  if (from == AI_STATE_PITWAIT || from == AI_STATE_NONE) {
    // Leaving the stall starts on the exit line numbered like the stall; only the line aimed for
    // afterwards differs. With more than one set, quick caution pitting takes precedence over
    // serious damage.
    AILineSetCarOnLine(car, 10, u8(stall));
    if (K == 1) AILineAttemptLineChange(car, 1, u8(AISSelectFastLineForPitting(car)));
    else if (RSGetRaceStage() == RS_STAGE_QC_PITTING) AILineAttemptLineChange(car, 0, 0);
    else if (AICarIsSeriouslyDamaged(car)) AILineAttemptLineChange(car, 2, 0);
    else AILineAttemptLineChange(car, 1, u8(AISSelectFastLineForPitting(car)));
    d->fTargetInOut = 0.0f;
    return;
  }
  // On a road that is not its own the car cannot reach its stall, so the stop is dropped and no
  // line is assigned.
  if (!CorrectPitRoad(car)) {
    d->EndLine = LineId_t{AI_LINE_NONE, 0};
    d->bPitting = 0;
    return;
  }
  if (d->bPitting) {
    if (K == 1) {
      SetEndLine(car, 9, stall);
      AILineSetCarOnLine(car, 11, 0);
    } else {
      // The stall line depends on which bypass line leads to it, so the bypass has to be picked
      // before the end line is set.
      const u32 b = AISPitDriveEntryFindClosestBypassIndex(car);
      AILineSetCarOnLine(car, 11, u8(b));
      SetEndLine(car, 9, StallLine(LineId_t{11, u8(b)}, stall));
    }
    AttemptEndLine(car);
    return;
  }
  // A car that is not stopping joins the bypass without any end line.
  AILineSetCarOnLine(car, 11, u8(K == 1 ? 0 : AISPitDriveEntryFindClosestBypassIndex(car)));
  d->fTargetInOut = 0.0f;
}
}  // namespace

namespace {
// A car not stopping, on a bypass line before the last one, moves out to
// the last one when it runs steadily at lane speed with room left and no
// pitting car beside it on the stall side. `every` takes human cars too.
// 0: not such a car; 1: such a car, left where it is; 2: moved.
s32 MoveToLastBypass(Car_t* car, bool every) {
  AICarData_t* d = AICarGetData(car);
  const s32 i = car->iCarIndex;
  const LineId_t cur = AISCurLine(car);
  const s32 p = AILineGetPitRoadIndexFromCurLine(car);
  // The last set on the current road: with 3 sets and 2 roads, road 0 gives 2 * 2 + 0 = 4.
  const s32 last = (s32(Sets()) - 1) * s32(Roads()) + p;
  if (d->bPitting || !(every || car->cPlayerIndex == CAR_PLAYER_AI) || !RMOGetCarIsInPits(i) || cur.type != 11 ||
      cur.index >= last)
    return 0;
  const f32 toEnd = PtkGetLengthToEnd(11, cur.index, car->ai.pCurLine->loc.segment, car->ai.pCurLine->loc.t);
  // All four must hold before a move: within 2 of the line's speed, less than 1 off the line,
  // steady yaw, and more than 162 of the line left. Otherwise the car stays put and is tried again
  // on a later call.
  if (std::fabs(d->Speed.fLineSpeed - Speed(car)) >= 2.0f || std::fabs(car->ai.pCurLine->fOffset) >= 1.0f ||
      !AICarYawIsStable(car) || toEnd <= 162.0f)
    return 1;
  const Car_t* stallSide =
      TrackPitRowHasInsidePits(u32(p)) ? RMOTrafficGetOutsideFlank(i) : RMOTrafficGetInsideFlank(i);
  if (InPitState(stallSide) || !Exists(11, last)) return 1;
  AILineSetCarOnLine(car, 11, u8(last));
  // A pending change to a type 6 line is aimed again at the new bypass index, so that the target
  // matches the set the car is now in.
  if (car->ai.iLineType == 6) AILineAttemptLineChange(car, 6, u8(last));
  return 2;
}
}  // namespace

// Pit driving's line keeping, every execute.
void _AISPitDriveSelectLine(Car_t* car);
// The cases run in order of priority. The same-line shift falls through to the later ones, while
// the other two return, so a car they claim does not try its target line in that call.
void _AISPitDriveSelectLine(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  const s32 i = car->iCarIndex;
  const s32 R = s32(Roads()), K = s32(Sets());
  const LineId_t cur = AISCurLine(car);
  const s32 p = AILineGetPitRoadIndexFromCurLine(car);
  Car_t* I = RMOTrafficGetInsideFlank(i);
  Car_t* O = RMOTrafficGetOutsideFlank(i);
  const bool onBypass = cur.type == 11;
  auto sameBypass = [&](const Car_t* c) {
    if (!c) return false;
    const LineId_t l = AISCurLine(c);
    return l.type == 11 && l.index == cur.index;
  };
  // 1: a car on the very same bypass line: move a set back or forward.
  if (d->bPitting && onBypass && (sameBypass(O) || sameBypass(I))) {
    s32 idx = cur.index;
    // A car on the outside sends this one back a set, one on the inside sends it forward, clamped
    // to the first and last set. With 2 roads, 3 sets and row 1, index 3 goes to 1 or 5; index 5
    // going forward clamps to 5, so nothing changes.
    if (sameBypass(O)) {
      idx -= R;
      if (idx < car->iPitRow) idx = car->iPitRow;
    } else {
      idx += R;
      if (idx > (K - 1) * R + car->iPitRow) idx = (K - 1) * R + car->iPitRow;
    }
    if (idx != cur.index && Exists(11, idx)) {
      AILineSetCarOnLine(car, 11, u8(idx));
      // The stall line is looked up again because it belongs to the bypass line just left.
      SetEndLine(car, 9, StallLine(LineId_t{11, u8(idx)}, car->iPitStall));
      AttemptEndLine(car);
    }
  }
  // 2: a computer car not stopping moves out of the way; nothing else for it.
  if (MoveToLastBypass(car, false) != 0) return;
  // 3: nearing the stall from a later set: back one set unless a stopping
  // car on the stall side is level.
  if (car->ai.iLineType == 9 && onBypass && cur.index >= 2 * R && Exists(9, car->ai.uLineSubIndex)) {
    const Vec3_t* e = PtkGetLastCV(9, car->ai.uLineSubIndex);
    const Vec4_t& pos = car->pPhysObj->vPosition;
    const f32 dx = e->vx - pos.vx, dy = e->vy - pos.vy;
    // The square of 324, which saves a square root.
    if (dx * dx + dy * dy < 104976.016f) {
      const bool inside = TrackPitRowHasInsidePits(u32(p)) != 0;
      const Car_t* s = inside ? I : O;
      bool blocked = false;
      if (InPitState(s)) {
        // Both offsets come from the shared reference line, which makes them comparable. The
        // neighbour's pit data is read only once InPitState has confirmed its state.
        const f32 mine = AISStateData<AISPitDrivingData_t>(car)->RefLine.fOffset;
        const f32 theirs = AISStateData<AISPitDrivingData_t>(s)->RefLine.fOffset;
        // The stopping neighbour needs 8.25 of clearance. With stalls inside and the neighbour at
        // 10, this car is blocked while its offset is below 18.25; with stalls outside and the
        // neighbour at 20, while it is above 11.75.
        blocked = inside ? theirs + 6.25f + 2.0f > mine : theirs - 6.25f - 2.0f < mine;
      }
      if (!blocked && Exists(11, cur.index - R)) AILineSetCarOnLine(car, 11, u8(cur.index - R));
      // Returns even when blocked, so the car does not cut across to its stall from the third set
      // or beyond. Once it has dropped back far enough, later calls let it try.
      return;
    }
  }
  if (AISTargetIsSet(car)) AISAttemptTarget(car);
}

// Under a quick caution every car not stopping may move out; a stopping
// car only follows its target line.
void _AISQCPitSelectLine(Car_t* car) {
  // A car that has just been moved waits until the next call before it tries its target. Results 0
  // and 1 both go on to the target.
  if (MoveToLastBypass(car, true) != 2 && AISTargetIsSet(car)) AISAttemptTarget(car);
  AISPitDrivingUpdatePitRefData(car);
}

// ---- [SECTION] Abort tests ----------------------------------------------------------------------
u8 _AISPitDriveAICarShouldAbortPitStop(Car_t* car) {
  const u32 road = u32(car->iPitRow);
  // Without a bypass line or a physics object there is nothing to measure against, so only a wreck
  // aborts the stop.
  if (!Exists(11, s32(road)) || !car->pPhysObj) return CarIsWrecked(car);
  const Vec3_t* P = PtkGetFirstCV(11, road);
  const Vec4_t& pos = car->pPhysObj->vPosition;
  const f32 D = Dist2D(pos, P);
  const Vec4_t& h = car->pPhysObj->vYAxis;
  // Distance to the start of pit road along the car's Y axis. Unlike D it has a sign, and it turns
  // negative when that point lies behind.
  const f32 F = (P->vx - pos.vx) * h.vx + (P->vy - pos.vy) * h.vy;
  const u32 freeWall = TrackPitRowHasFreeWall(road);
  const f32 off = std::fabs(car->ai.pCurLine->fOffset);
  const bool yellow = RSGetRaceFlag() == RS_FLAG_YELLOW;
  const f32 T = AIPDGetPitAbortFuel();
  // Where the row has a free wall, a car 30 to 150 from the start and still too far off its line
  // gives up.
  if (D > 30.0f && D < 150.0f && off > AI_Globals.fPitApproachOffset && freeWall) return 1;
  // Under yellow only a seriously damaged car is sure to keep going here. Others give up, except
  // within 50 of the start where there is a free wall.
  if (yellow && !AICarIsSeriouslyDamaged(car) && (!freeWall || D > 50.0f)) return 1;
  // The range grows with speed: at 100 it reaches 300. A car whose fuel damage has reached the
  // abort level carries on even when it is badly lined up.
  if (D < 3.0f * Speed(car) && off > AI_Globals.fPitApproachOffset && AIPDCalculateFuelDamage(car, 0) < T && !yellow &&
      !freeWall)
    return 1;
  // More than 37.5 past the start, the car must be on the pit side of the wall. Which limit
  // applies, and in which direction, depends on the side of the stalls and the direction of the
  // track.
  if (F < -37.5f && freeWall == 1) {
    const f32 ref = car->ai.pRefLine ? car->ai.pRefLine->fOffset : 0.0f;
    if (TrackPitRowHasInsidePits(road) && !TrackIsClockwise()) {
      if (ref > car->ai.afRefInOuts[2]) return 1;
    } else if (ref < car->ai.afRefInOuts[3]) {
      return 1;
    }
  }
  if (AISCurLine(car).type == 11 && AILineIsCarAtEndOfLine(car) && Exists(9, car->iPitStall)) {
    const f32 e = PtkGetEndLapPct(9, u32(car->iPitStall));
    const f32 s = PtkGetStartLapPct(11, road), f = PtkGetEndLapPct(11, road);
    const f32 x = RMOGetLapPctComplete(car->iCarIndex);
    if (s <= f ? (s < x && x < e) : (x > e || x < s)) return 1;
  }
  return CarIsWrecked(car);
}

namespace {
// During quick caution pitting and after the race the stop has to be completed; at other times the
// player gets the car back.
bool _AISPitDrivePlayerCanAbortPitStop(const Car_t* car) {
  return RSGetRaceStage() != RS_STAGE_QC_PITTING && RMOGetCarRaceState(car->iCarIndex) != RS_STAGE_POSTRACE;
}

void _AISCheckForIllegalPitting(Car_t* car, s32 from) {
  if (AISIsPaceCar(car)) return;
  AISPitDrivingData_t* pd = AISStateData<AISPitDrivingData_t>(car);
  // Pit data left by another state does not count, so on a fresh entry the car is treated as
  // having been outside the pits.
  const u8 previous = from == AI_STATE_PITDRIVING ? pd->bInPits : 0;
  pd->bInPits = RMOGetCarIsInPits(car->iCarIndex);
  // Acts only on the step from outside to inside the pits. A computer car already on pit road when
  // the yellow comes out is therefore not marked, and no car is marked on every call.
  if (RSGetRaceFlag() == RS_FLAG_YELLOW && RMOGetCarCautionOrder(car->iCarIndex) == 0 && !AISHasPlayerIndex(car) &&
      previous == 0 && pd->bInPits == 1)
    RMOAssignCarCautionIllegalPitOrder(car->iCarIndex);
}

void RepairRequest(Car_t* car) {
  if (AISIsLocalHuman(car) && car->pPlayerInfo && car->pPlayerInfo->aFlags[RL_PI_REPAIR_REQUESTED])
    RaceLogicProcessLimitedRepair(car);
}
}  // namespace

// ---- [SECTION] PitDriving ---------------------------------------------------------------------------
void AISPitDrivingStateEnter(Car_t* car, s32 from) {
  AICarData_t* d = AICarGetData(car);
  if (AISIsPaceCar(car)) {
    AISPaceCarExitStall(car);
    return;
  }
  if (car->iControllerKind != 2) RepairRequest(car);
  AISSetTargetNone(car);
  d->bPitStopDone = 0;
  _AISCheckForIllegalPitting(car, from);
  const bool human = AISIsLocalHuman(car);
  if (human && !d->bPitting && RSGetRaceType() != RS_RACETYPE_QUALIFY) GaugesMgr_ShowLetterBox(car->cPlayerIndex);
  // The line is chosen before the reference data is computed, since the reference follows from the
  // line.
  _AISPitDriveSelectInitialLine(car, from);
  AISPitDrivingUpdatePitRefData(car);
  const s32 i = car->iCarIndex;
  if (d->bPitting) {
    AISClearApproachFlags(car);
    AISPostCarEvent(EQ_PitEnterRow, car);
    if (RMOGetRacePosition(i) <= 3 && RMOGetAmtRaceCompleted(i) < f32(GameGetNumLaps())) {
      RMOSetPitStartPosition(i, s16(RMOGetRacePosition(i)));
      NSpeechPlayLeaderPitting();
    }
  }
  const s32 p = LocalPlayer(car);
  // A car coming back from its stall keeps what was recorded on its way in; entering from any
  // other state starts with a fresh memory.
  if (human && from != AI_STATE_PITWAIT) AISPitDrivingResetJackassPlayer(p);
  if (!car->pDamage) return;
  // An engine below 0.9 is lifted to 0.9 for the drive along pit road: 0.4 is remembered for a
  // local player and then overwritten. It must be saved before the fix, or the real level is lost.
  // Computer cars are patched without a record.
  if (car->pDamage->fEngine < 0.9f) {
    if (human && p >= 0) {
      _AISPitDrive_JackAssPlayerEnteredDamaged[p] = 1;
      _AISPitDrive_JackAssPlayerEngineDamageLevel[p] = car->pDamage->fEngine;
    }
    BDFixEngine(car);
    SetPhysicsDamage(car, kEngineZone, 0.9f);
  }
  if (car->pDamage->uFuelCell == 0) {
    if (human && p >= 0) {
      _AISPitDrive_JackAssPlayerEnteredDamaged[p] = 1;
      _AISPitDrive_JackAssPlayerFuelTankDamageLevel[p] = car->pDamage->uFuelCell;
    }
    BDFixFuelCell(car);
  }
}

void AISPitDrivingStateTransition(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  const s32 i = car->iCarIndex;
  if (RMOGetCarRaceState(i) == -1) return;
  const bool pace = AISIsPaceCar(car);
  const LineId_t cur = AISCurLine(car);
  const bool inPits = RMOGetCarIsInPits(i) != 0;
  if (pace && AILineIsPitExitLineType(cur.type)) {
    AIStateChange(car, AI_STATE_PACECARPACING);
    return;
  }
  // Until the car is in the pits the stop can still be abandoned. For a player's own car that
  // means it is handed back on the first call that allows it.
  if (!inPits && d->bPitting && !pace) {
    // A player's car the computer drives keeps to its stop as a computer car.
    const bool player = AISHasPlayerIndex(car) && !RaceAutoDriveCar(car);
    const bool abort = player ? _AISPitDrivePlayerCanAbortPitStop(car) : _AISPitDriveAICarShouldAbortPitStop(car) != 0;
    if (abort) {
      // The pending target is cleared first, so that the car does not go on turning towards its
      // stall after the abort.
      car->ai.iLineType = AI_LINE_NONE;
      car->ai.uLineSubIndex = AI_LINE_NONE;
      d->bPitting = 0;
      if (player && AISIsLocalHuman(car)) {
        GaugesMgr_AbortPit(car->cPlayerIndex);
        AIStateChange(car, AI_STATE_PLAYERCONTROL);
        GaugesMgr_HideLetterBox(car->cPlayerIndex);
      } else {
        AILineSetCarOnLine(car, 2, 0);
        AILineAttemptLineChange(car, 2, 0);
        AIStateChange(car, AI_STATE_RACE);
        // Puts back the lap of the previous stop, so the abandoned one leaves no trace in the
        // record.
        d->iPitStopLap = d->uPrevPitStopLap;
      }
      return;
    }
  }
  // A car off pit road with no stop to make joins the caution. The pace car is set down on the
  // track as well but is not put in the queue.
  if (RSGetRaceFlag() == RS_FLAG_YELLOW && !d->bPitting && !inPits) {
    if (AISHasPlayerIndex(car)) {
      AISPostCarEvent(EQ_PitExitRow, car);
      PitActionStopCurrent(1);
    }
    CarPhysPutOnGroundAndSetPhysData(car, car->ai.fTargetSpeed);
    if (!pace) QCPutCarUnderCaution(car, 1, 1, 0);
    return;
  }
  // The car has left pit road once it is out of the pits and more than 4.86 from the start of its
  // current line. Stall exit lines (type 10) are excepted.
  if (!d->bPitting && !inPits && cur.type != 10 && Exists(cur.type, cur.index) &&
      Dist2D(car->pPhysObj->vPosition, PtkGetFirstCV(cur.type, cur.index)) > 4.86f) {
    if (AISHasPlayerIndex(car)) AISPostCarEvent(EQ_PitExitRow, car);
    if (RMOGetCarRaceState(i) == RS_STAGE_POSTRACE) AIStateChange(car, AI_STATE_POSTRACE);
    // A player's car the computer drives merges from pit road as a computer
    // car: handed back to its player it would be put on the racing line at once.
    else if (car->cPlayerIndex == CAR_PLAYER_AI || RaceAutoDriveCar(car)) AIStateChange(car, AI_STATE_RACE);
    else if (AISIsLocalHuman(car)) AIStateChange(car, AI_STATE_PLAYERCONTROL);
    return;
  }
  if (cur.type == 9 && AILineIsCarAtEndOfLine(car) && d->bPitting)
    AIStateChange(car, pace ? AI_STATE_PACECAROUT : AI_STATE_PITWAIT);
}

void AISPitDrivingStateExecute(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  _AISCheckForIllegalPitting(car, AI_STATE_PITDRIVING);
  // In qualifying the line is left alone until the car's race is over.
  if (RSGetRaceType() != RS_RACETYPE_QUALIFY || RMOGetCarRaceState(car->iCarIndex) == RS_STAGE_POSTRACE)
    _AISPitDriveSelectLine(car);
  AISPitDrivingUpdatePitRefData(car);
  d->PrevManeuver = d->CurManeuver;
  AIManeuverDataInit(&d->CurManeuver);
  AIManeuver_t m;
  AIManeuverDataInit(&m);
  // On the approach, before the pits proper, recovering comes first, then stopping, and plain
  // driving is the fallback. Inside the pits the pit manoeuvre takes over.
  if (!RMOGetCarIsInPits(car->iCarIndex) && AILineIsPitEntryLineType(AISCurLine(car).type)) {
    AIManeuver_t stop;
    AIManeuverDataInit(&stop);
    if (AIMRecoverManeuverEval(car, &m)) {
      m.eManeuver = AIM_RECOVER;
      d->CurManeuver = m;
      AIMRecoverManeuverExecute(car);
    } else if (AIMStopOrDieManeuverEval(car, &stop)) {
      stop.eManeuver = AIM_STOPORDIE;
      d->CurManeuver = stop;
      AIMStopOrDieManeuverExecute(car);
    } else {
      // The failed recovery test was given this record, so it is cleared before being used again.
      AIManeuverDataInit(&m);
      AIMDriveManeuverEval(car, &m);
      m.eManeuver = AIM_DRIVE;
      d->CurManeuver = m;
      AICarCalcTargetBezierPos(car);
      AIMDriveSetSteeringUrgency(car);
      d->fTargetInOut = 0.0f;
      AICarCalcAimPoint(car);
      AIManeuverUpdateSpeed(car);
      // The lower of line speed and the speed that avoids the car ahead: 80 and 55 give 55.
      car->ai.fTargetSpeed = std::fmin(d->Speed.fLineSpeed, AIMMaxPitDrivingSpeedToAvoid(car, nullptr));
    }
    return;
  }
  AISPitDrivingRecoverOrPit(car);
}

void AISPitDrivingRecoverOrPit(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  AIManeuver_t m;
  AIManeuverDataInit(&m);
  // Recovery is ruled out once the stop is done or while another motion model drives the car.
  // Stall entry is handled after either manoeuvre.
  if (!d->bPitStopDone && car->ai.iMotionModel == 0 && AIMRecoverManeuverEval(car, &m)) {
    m.eManeuver = AIM_RECOVER;
    d->CurManeuver = m;
    AIMRecoverManeuverExecute(car);
  } else {
    AIManeuverDataInit(&m);
    AIMPitManeuverEval(car, &m);
    m.eManeuver = AIM_PIT;
    d->CurManeuver = m;
    AIMPitManeuverExecute(car);
  }
  AISPitDrivingHandleStallEntry(car);
}

// Works in stages over several calls. A car 120 from the end of its stall line first posts the
// approach event and returns; on later calls a player's car begins the pit action, and below 35 it
// is forced to begin.
void AISPitDrivingHandleStallEntry(Car_t* car) {
  const AICarData_t* d = AICarGetData(car);
  if (!RMOGetCarIsInPits(car->iCarIndex) || !d->bPitting) return;
  const s32 stall = car->iPitStall;
  if (!Exists(9, stall)) return;
  const f32 dist = Dist2D(car->pPhysObj->vPosition, PtkGetLastCV(9, u32(stall)));
  if (dist >= 300.0f) return;
  if (!car->aPitFlags[AIS_PF_APPROACH_HANDLED] && !car->aPitFlags[AIS_PF_APPROACH_POSTED]) {
    AISPostCarEvent(EQ_PitApproachStall, car);
    car->aPitFlags[AIS_PF_APPROACH_POSTED] = 1;
    return;
  }
  if (!AISHasPlayerIndex(car)) return;
  const bool local = AISIsLocalHuman(car);
  if (dist < 35.0f) {
    car->aPitFlags[AIS_PF_STALL_REACHED] = 1;
    if (local) PitActionForceBegin(0);
  } else {
    car->aPitFlags[AIS_PF_APPROACH_BEGUN] = 1;
    if (local) PitActionBegin(0);
  }
}

// Handing over to remote control changes nothing. A car that is still stopping keeps its end line
// and motion model, since it is only on its way to the stall.
void AISPitDrivingStateExit(Car_t* car, s32 to) {
  if (to == AI_STATE_REMOTEAICONTROL) return;
  AICarData_t* d = AICarGetData(car);
  if (!d->bPitting) {
    if (car->ai.iMotionModel == 1) {
      car->ai.iMotionModel = 0;
      CarTurnOffFakeTireSmoke(car);
    }
    car->aPitFlags[AIS_PF_TOO_FAST] = 0;
    d->EndLine = LineId_t{AI_LINE_NONE, 0};
  }
  // Any exit other than into the stall undoes the patch made on entry, so driving through pit road
  // does not repair a player's car for free.
  if (AISIsLocalHuman(car) && to != AI_STATE_PITWAIT) {
    const s32 p = LocalPlayer(car);
    if (p >= 0 && _AISPitDrive_JackAssPlayerEnteredDamaged[p]) AISPitDrivingRestoreJackassPlayerDamage(car->iCarIndex);
    GaugesMgr_AbortPit(car->cPlayerIndex);
  }
  AISClearApproachFlags(car);
}

// ---- [SECTION] PitWait ----------------------------------------------------------------------------
namespace {
// 0 means not yet set, so the first recorded time stands.
void SetFinishTimeIfUnset(s32 i) {
  if (RMOGetRaceFinishTime(i) == 0.0f) RMOSetRaceFinishTime(i, AISGameSeconds());
}

void ResetTires(Car_t* car) {
  if (!car->pTires) return;
  // Cars of controller kind 2 keep their skid values and get no stop-skid call; yaw, compression
  // and intensity are reset for all.
  const bool simulated = car->iControllerKind != 2;
  for (s32 t = 0; t < 4; ++t) {
    CarTire_t& tire = car->pTires[t];
    if (simulated) {
      tire.fSkidLevel = 0.0f;
      tire.auSkid[0] = 0;
    }
    tire.iRenderYaw = (t == 1 || t == 3) ? 0x800000 : 0;
    tire.fCompression = 0.24574308f;
    tire.fSkidIntensity = 0.0f;
    if (simulated) BDStopSkid(car, t);
  }
}
}  // namespace

void AISPitWaitStateEnter(Car_t* car, s32 from) {
  AICarData_t* d = AICarGetData(car);
  if (!d) return;
  const s32 i = car->iCarIndex;
  // Contact is switched off while the car stands in its stall; the exit switches it on again.
  if (car->pInfo) car->pInfo->uContact = 0;
  d->bPitStopDone = 0;
  d->bLeaveStall = 0;
  d->iInStall = 1;
  const s32 rs = RMOGetCarRaceState(i);
  const bool done = rs == RS_STAGE_POSTRACE || rs == -1;
  ResetTires(car);
  bool retired = false;
  const f32 engine = car->pDamage ? car->pDamage->fEngine : 1.0f;
  // Retirement is tried in this order: a computer car out of the race, a failing engine, then a
  // player's car out of the race. The last one gets a finish time but no expunged event.
  if (d->bOutOfRace && !AISHasPlayerIndex(car)) {
    retired = true;
    car->ai.iMotionModel = 1;
    RMOSetCarRaceState(i, -1);
    // The event is tied to the unset finish time, so a car already given a time is not reported
    // again.
    if (RMOGetRaceFinishTime(i) == 0.0f) {
      RMOSetRaceFinishTime(i, AISGameSeconds());
      _RLGenerateExpungedEvent(car, EXPUNGE_TYPE_WRECKED, EXPUNGE_WRECKED);
    }
  } else if (engine > 0.0f && engine < 0.2f && GameGetDamageSetting() == 2) {
    retired = true;
    RMOSetCarRaceState(i, -1);
    SetFinishTimeIfUnset(i);
    _RLGenerateExpungedEvent(car, EXPUNGE_TYPE_MECHANICAL, EXPUNGE_BLOWN_ENGINE);
  } else if (d->bOutOfRace) {
    retired = true;
    car->ai.iMotionModel = 1;
    RMOSetCarRaceState(i, -1);
    SetFinishTimeIfUnset(i);
  }
  // Only a car that is still racing and arrives from a real state starts a stop, and it keeps its
  // pitting flag. The others are parked: the flag is dropped and they are repaired, unless they
  // retired while out for points.
  if (!retired && !done && from != AI_STATE_NONE) {
    AISPostCarEvent(EQ_PitStart, car);
    return;
  }
  d->bPitting = 0;
  if (!(retired && d->bOutForPoints)) LimitedRepair(car, 1.75f, 1);
}

// Retired and finished cars return at once, so they stay in the stall. The rest leave only when
// asked to and when AIBDIsActive no longer holds them.
void AISPitWaitStateTransition(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  const s32 rs = RMOGetCarRaceState(car->iCarIndex);
  if (rs == -1 || rs == RS_STAGE_POSTRACE) return;
  if (AIBDIsActive(car)) {
    // A car asked to leave while still held has its engine set to 0.9, so it does not drive off
    // with the damage it came in with.
    if (d->bLeaveStall && car->pDamage && car->pDamage->fEngine != 1.0f) {
      BDFixEngine(car);
      SetPhysicsDamage(car, kEngineZone, 0.9f);
    }
    return;
  }
  if (!d->bLeaveStall) return;
  d->bLeaveStall = 0;
  AIStateChange(car, RSGetRaceStage() == RS_STAGE_QC_PITTING ? AI_STATE_QCPIT : AI_STATE_PITDRIVING);
  AIInitDriverData(car);
}

// Pushes the stuck check 30 seconds ahead on every call, so it does not come due while the car is
// parked.
void AISPitWaitStateExecute(Car_t* car) { RMOSetNextStuckCheckTime(car->iCarIndex, AISGameSeconds() + 30.0f); }

void AISPitWaitStateExit(Car_t* car, s32) {
  AICarData_t* d = AICarGetData(car);
  d->bLeaveStall = 0;
  d->iInStall = 0;
  // With the flag cleared, pit driving treats the car as leaving and does not steer it back to its
  // stall.
  d->bPitting = 0;
  car->aPitFlags[AIS_PF_TOO_FAST] = 0;
  if (car->pInfo) car->pInfo->uContact = 1;
}
