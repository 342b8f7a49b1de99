// Obstacles: the slow cars ahead of a car as lateral intervals (in/out
// against the reference line), shifted by their sideways motion until the
// car gets there, bounded by the walls and the flanking cars; and the gap
// the car should drive through.
#include <cmath>

#include "Source/Common/maths/fmodexact.h"
#include "game/ai/aicore.h"
#include "game/ai/aievents.h"
#include "game/ai/aim_local.h"
#include "game/world/ptrack_query.h"

namespace {
AIObstacleList_t* _AIOB_Lists = nullptr;

constexpr f32 kFar = 3.4028235e38f;
constexpr f32 kMovingSpeed = 22.0f;    // ft/s
constexpr f32 kMovingShare = 0.25f;    // of the line speed
constexpr f32 kCarLength = 16.2f;      // ft taken off the gap
constexpr f32 kMaxTime = 2.5f;         // s
constexpr f32 kNearGap = 162.0f;       // ft: always an obstacle within
constexpr f32 kLane = 18.75f;          // ft
constexpr f32 kClearanceScale = 6.25f;
constexpr f32 kSameDistance = 3.125f;  // ft

f32 Wrap(f32 d) {
  d = FmodExact(d, 1.0f);
  if (d > 0.5f) d -= 1.0f;
  else if (d < -0.5f) d += 1.0f;
  return d;
}

struct Candidate_t {
  bool bSet;
  f32 fTarget, fStart, fEnd, fDistance;
  s32 iKind;
};

Candidate_t Compute(const Car_t* car, const AIObstacleNode_t* n, f32 r, f32 base) {
  const s32 i = car->iCarIndex;
  const f32 s = n->fOut, e = n->pNext->fIn;
  const bool L = n->pCar != nullptr, R = n->pNext->pCar != nullptr;
  const f32 inCurb = RMOGetCarInnerCurbInOut(i), outCurb = RMOGetCarOuterCurbInOut(i);
  const f32 inApron = car->ai.afRefInOuts[0], outApron = car->ai.afRefInOuts[1];
  const f32 s1 = std::fmax(s, inCurb), e1 = std::fmin(e, outCurb);
  const f32 s2 = std::fmax(s, inApron), e2 = std::fmin(e, outApron);
  Candidate_t c{true, 0.0f, s, e, 0.0f, 0};
  if (L == R) {
    c.fTarget = s + (e - s) * 0.5f;
    c.iKind = 2;
  } else if (R) {
    const f32 k = AIGetInsideWallClearance() * kClearanceScale;
    if (e1 - s1 >= kLane && r < outCurb) c = {true, std::fmin(base, e1 - k), s, e, 0.0f, 2};
    else if (e2 - s2 >= kLane && r < outApron) c = {true, std::fmin(base, e2 - k), s, e, 0.0f, 1};
    else c = {true, std::fmin(base, e - kLane), s, e, 0.0f, 0};
  } else {
    const f32 k = AIGetOutsideWallClearance() * kClearanceScale;
    if (e1 - s1 >= kLane && r > inCurb) c = {true, std::fmax(base, s1 + k), s, e, 0.0f, 2};
    else if (e2 - s2 >= kLane && r > inApron) c = {true, std::fmax(base, s2 + k), s, e, 0.0f, 1};
    else c = {true, std::fmax(base, s + kLane), s, e, 0.0f, 0};
  }
  const f32 x = c.fTarget <= r ? e : s;
  const AICarData_t* d = AICarGetData(car);
  const AILine_t* cur = car->ai.pCurLine;
  const f32 line = cur && d && cur->loc.line.type != AI_LINE_NONE
                       ? PtkGetLineInOut(cur->loc.line.type, cur->loc.line.index, u32(d->iTargetSeg), d->fTargetT)
                       : 0.0f;
  c.fDistance = std::fabs(x - line);
  return c;
}

// A car the walk ahead passes over wherever it meets it: one moving (faster
// than kMovingSpeed and than kMovingShare of its line speed), one off the
// road when the car is on it, one in the pits or out when the car is not.
bool NeverAnObstacle(s32 j, bool onRoad, bool inPits) {
  const f32 v = RMOGetCarTrackSpeed(j);
  if (v > kMovingSpeed && v > kMovingShare * AICarGetDataByIndex(j)->Speed.fLineSpeed) return true;
  if (onRoad && !RMOGetCarIsOnRoad(j)) return true;
  return inPits != (RMOGetCarIsInPits(j) != 0);
}

// When no other car in the running order can be an obstacle the walk would
// add none, wherever it stopped; checking that by index is cheaper than the
// walk. The running order holds exactly the cars the traffic gives a car
// ahead to.
bool NoneCanBeAnObstacle(s32 i, bool onRoad, bool inPits) {
  for (s32 j = 0; j < CAR_MAX && RMOTrafficGetCarAheadIndex(j) >= 0; ++j)
    if (j != i && !NeverAnObstacle(j, onRoad, inPits)) return false;
  return true;
}

void Put(AIOBPath_t* p, const Candidate_t& c) {
  p->bNoPath = 0;
  p->fInOut = c.fTarget;
  p->fGapStart = c.fStart;
  p->fGapEnd = c.fEnd;
  p->fDistance = c.fDistance;
  p->iKind = c.iKind;
}
}  // namespace

void AIOBConstructor() {
  delete[] _AIOB_Lists;
  _AIOB_Lists = new AIObstacleList_t[AI_UPDATES_PER_TICK]();
}
void AIOBDestructor() {
  delete[] _AIOB_Lists;
  _AIOB_Lists = nullptr;
}

AIObstacleList_t* AIOBGetList(s32 slot) {
  if (!_AIOB_Lists || slot < 0 || slot >= AI_UPDATES_PER_TICK) return nullptr;
  return &_AIOB_Lists[slot];
}

void _AIOBListAdd(AIObstacleList_t* list, Car_t* car, f32 in, f32 out) {
  // A full list drops the interval rather than write past its nodes.
  if (!list || list->uCount >= 45) return;
  AIObstacleNode_t* n = &list->aNodes[list->uCount++];
  *n = AIObstacleNode_t{car, in, out, nullptr, nullptr};
  AIObstacleNode_t* at = list->pHead;
  while (at && !(at->fIn > in)) at = at->pNext;
  if (!at) {
    n->pPrev = list->pTail;
    if (list->pTail) list->pTail->pNext = n;
    else list->pHead = n;
    list->pTail = n;
    return;
  }
  n->pNext = at;
  n->pPrev = at->pPrev;
  if (at->pPrev) at->pPrev->pNext = n;
  else list->pHead = n;
  at->pPrev = n;
}

void _AIOBListMerge(AIObstacleList_t* list) {
  if (!list) return;
  AIObstacleNode_t* a = list->pHead;
  while (a && a->pNext) {
    AIObstacleNode_t* b = a->pNext;
    if (b->fIn <= a->fOut) {
      a->fOut = std::fmax(a->fOut, b->fOut);
      if (!a->pCar) a->pCar = b->pCar;
      a->pNext = b->pNext;
      if (b->pNext) b->pNext->pPrev = a;
      else list->pTail = a;
    } else {
      a = b;
    }
  }
}

u8 AIOBProcess(Car_t* car) {
  const AICarData_t* d = AICarGetData(car);
  if (!d) return 0;
  AIObstacleList_t* list = AIOBGetList(d->iUpdateSlot);
  if (!list) return 0;
  if (!car->ai.pRefLine) {
    // Nothing to list: the slot's list must not keep the last car's obstacles.
    list->pHead = list->pTail = nullptr;
    list->uCount = 0;
    return 0;
  }
  const s32 i = car->iCarIndex;
  const f32 inLimit = std::fmax(car->ai.afRefInOuts[2], RMOTrafficGetInsideFlankInOut(i));
  const f32 outLimit = std::fmin(car->ai.afRefInOuts[3], RMOTrafficGetOutsideFlankInOut(i));
  list->aNodes[0] = AIObstacleNode_t{RMOTrafficGetInsideFlank(i), -kFar, inLimit, &list->aNodes[1], nullptr};
  list->aNodes[1] = AIObstacleNode_t{RMOTrafficGetOutsideFlank(i), outLimit, kFar, nullptr, &list->aNodes[0]};
  list->pHead = &list->aNodes[0];
  list->pTail = &list->aNodes[1];
  list->uCount = 2;
  const bool onRoad = RMOGetCarIsOnRoad(i) != 0;
  const bool inPits = RMOGetCarIsInPits(i) != 0;
  if (NoneCanBeAnObstacle(i, onRoad, inPits)) return 0;
  u8 added = 0;
  const f32 speed = RMOGetCarTrackSpeed(i);
  const f32 lapPct = RMOGetLapPctComplete(i);
  // The walk follows the running order by index (a car's index is its place
  // in the car array), so a car's record is read only once it is a candidate.
  for (s32 steps = 0, j = RMOTrafficGetCarAheadIndex(i); j >= 0 && j != i && steps < CAR_MAX;
       ++steps, j = RMOTrafficGetCarAheadIndex(j)) {
    Car_t* o = CarGetByIndex(j);
    if (!o) break;
    const f32 rd = RMOTrafficGetRelativeDist(u8(i), u8(j));
    if (rd < 0.0f && Wrap(RMOGetLapPctComplete(j) - lapPct) < 0.0f) break;
    const AICarData_t* od = AICarGetDataByIndex(j);
    const f32 oSpeed = RMOGetCarTrackSpeed(j);
    if (oSpeed > kMovingSpeed && od && oSpeed > kMovingShare * od->Speed.fLineSpeed) continue;
    if (onRoad && !RMOGetCarIsOnRoad(j)) continue;
    if (!onRoad && o->ai.pRefLine && car->ai.pRefLine->fInOut * o->ai.pRefLine->fInOut < 0.0f) continue;
    if (inPits != (RMOGetCarIsInPits(j) != 0)) continue;
    const f32 gap = aim::Feet(rd) - kCarLength;
    const f32 closing = speed - oSpeed;
    const f32 time = closing == 0.0f ? kFar : gap / closing;
    if (time > kMaxTime && gap > kNearGap) continue;
    const f32 shift = time * RMOGetCarTrackLatSpeed(j);
    _AIOBListAdd(list, o, RMOGetCarInExtent(j) + shift, RMOGetCarOutExtent(j) + shift);
    added = 1;
  }
  return added;
}

void AIOBFindPath(const Car_t* car, AIOBPath_t* path) {
  const AICarData_t* d = AICarGetData(car);
  if (!path || !d) return;
  AIObstacleList_t* list = AIOBGetList(d->iUpdateSlot);
  const s32 i = car->iCarIndex;
  const f32 r = car->ai.pRefLine ? car->ai.pRefLine->fInOut : 0.0f;
  Candidate_t contain{}, inside{}, outside{};
  if (list && list->pHead) {
    _AIOBListMerge(list);
    const f32 cIn = RMOGetCarInExtent(i), cOut = RMOGetCarOutExtent(i);
    const f32 w = cOut - cIn;
    const f32 base = r - (car->ai.pCurLine ? car->ai.pCurLine->fOffset : 0.0f);
    for (const AIObstacleNode_t* n = list->pHead; n && n->pNext; n = n->pNext) {
      const f32 s = n->fOut, e = n->pNext->fIn;
      if (cIn < s && cOut < e) {
        if (e - s >= w) {
          outside = Compute(car, n, r, base);
          break;
        }
      } else if (cIn >= s && cOut <= e) {
        if (e - s >= w) contain = Compute(car, n, r, base);
      } else if (e - s >= w) {
        inside = Compute(car, n, r, base);
      }
    }
  }
  if (contain.bSet) {
    Put(path, contain);
  } else if (inside.bSet && outside.bSet) {
    const bool near = std::fabs(inside.fDistance - outside.fDistance) > kSameDistance;
    if (near) Put(path, inside.fDistance <= outside.fDistance ? inside : outside);
    else Put(path, outside.iKind > inside.iKind ? outside : inside);
  } else if (inside.bSet) {
    Put(path, inside);
  } else if (outside.bSet) {
    Put(path, outside);
  } else {
    path->bNoPath = 1;
    path->fInOut = r;
    path->fGapStart = RMOTrafficGetInsideFlankInOut(i);
    path->fGapEnd = RMOTrafficGetOutsideFlankInOut(i);
  }
}
