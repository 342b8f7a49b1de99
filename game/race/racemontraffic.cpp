// Traffic: relative distances, flankers, the lap-fraction order of the field
// and the race-order and scoring-tower leaderboards.
//
// [SECTION] state
// [SECTION] life cycle
// [SECTION] relative distances
// [SECTION] update and flank checks
// [SECTION] sort
// [SECTION] queries
// [SECTION] leaderboards
#include <cfloat>
#include <cmath>
#include <initializer_list>

#include "Source/Common/maths/fmodexact.h"
#include "game/flow/gamemanager.h"
#include "game/ai/ai.h"
#include "game/world/car.h"
#include "game/race/racemon_local.h"
#include "game/render/trackobj.h"

// ============================================================================
// [SECTION] state
// ============================================================================

RMOTrafficCar_t* _RMOTraffic_pCur[RMO_MAX_CARS] = {};
f32 _RMOTraffic_aRelative[RMO_NUM_PAIRS];
// Each car's record from its update before the current one. RMOTrafficProcessCar swaps the two
// pointers instead of copying.
RMOTrafficCar_t* _RMOTraffic_pPrev[RMO_MAX_CARS] = {};
// Car indices in rising lap-fraction order; the array below is the inverse, giving a car's place
// in this one.
s8 _RMOTraffic_aCarIdx[RMO_MAX_CARS] = {};
u8 _RMOTraffic_aMapCarIdx[RMO_MAX_CARS] = {};

namespace {
// Two records per car: car c starts with entry c as current and entry 44 + c as previous.
RMOTrafficCar_t g_records[2 * RMO_MAX_CARS];
s32 g_numCars = 0;
u8 g_trafficUp = 0;
constexpr s32 kMaxRacePositions = 43;
Car_t* g_scoringTower[kMaxRacePositions] = {};
constexpr u32 kMaxRefreshed = 6;
// Compared with a squared distance, so the reach itself is about 19.84.
constexpr f32 kFlankReachSq = 393.66003f;

s32 AIFlankQuery(s32 a, s32 b) { return AIManeuverIsCarFlanked(a, b); }
RMOFlankQueryT g_flankQuery = AIFlankQuery;

// Gate for the per-car calls here: false before RMOTrafficInit, after shutdown and for an index
// past the field, so the record pointers are not followed then.
bool Valid(s32 car) { return g_trafficUp && car >= 0 && car < g_numCars; }

void ClearFlanks(RMOTrafficCar_t* r) {
  r->insideFlank = r->outsideFlank = -1;
  // The inside search keeps the largest value and the outside search the smallest, so these
  // extremes lose to the first real extent.
  r->insideFlankInOut = -FLT_MAX;
  r->outsideFlankInOut = FLT_MAX;
  r->inside.count = r->outside.count = 0;
  r->numInside = r->numOutside = 0;
}

void AddFlanker(RMOTrafficCar_t* r, bool inside, s32 b) {
  RMOTrafficFlankers_t& list = inside ? r->inside : r->outside;
  u8* idx = inside ? r->insideIdx : r->outsideIdx;
  if (list.count >= u32(RMO_MAX_CARS)) return;
  // The index and pointer arrays run in parallel and share one count, so both must be filled at
  // the same place.
  idx[list.count] = u8(b);
  list.cars[list.count] = CarGetByIndex(b);
  ++list.count;
}

// Rebuilds the ahead and behind links from the sorted order.
void Relink() {
  for (s32 i = 0; i < g_numCars; ++i) {
    const s32 car = _RMOTraffic_aCarIdx[i];
    // The order is a ring: the car with the highest lap fraction has the lowest as its car ahead.
    // With four cars, place 0 finds its car behind at (0 + 3) % 4 = 3. A lone car links to itself.
    const s32 next = _RMOTraffic_aCarIdx[(i + 1) % g_numCars];
    const s32 prev = _RMOTraffic_aCarIdx[(i + g_numCars - 1) % g_numCars];
    _RMOTraffic_aMapCarIdx[car] = u8(i);
    for (RMOTrafficCar_t** half : {_RMOTraffic_pCur, _RMOTraffic_pPrev}) {
      // Both halves get the links because the next update swaps them. A link may point to either
      // record of the neighbour, which does no harm since readers take only its car number, the
      // same in both.
      half[car]->ahead = half[next];
      half[car]->behind = half[prev];
    }
  }
}
}  // namespace

// Null puts the AI's own query back.
void RMOTrafficSetFlankQuery(RMOFlankQueryT query) { g_flankQuery = query ? query : AIFlankQuery; }

// ============================================================================
// [SECTION] life cycle
// ============================================================================

void RMOTrafficInit() {
  const s32 n = GameGetNumCars();
  // Clamped because the count bounds loops over arrays of 44.
  g_numCars = n < 0 ? 0 : (n > RMO_MAX_CARS ? RMO_MAX_CARS : n);
  for (RMOTrafficCar_t& r : g_records) r = {};
  for (f32& d : _RMOTraffic_aRelative) d = 0.0f;
  for (s32 c = 0; c < RMO_MAX_CARS; ++c) {
    _RMOTraffic_pCur[c] = &g_records[c];
    _RMOTraffic_pPrev[c] = &g_records[RMO_MAX_CARS + c];
    for (RMOTrafficCar_t* r : {_RMOTraffic_pCur[c], _RMOTraffic_pPrev[c]}) {
      r->car = c;
      ClearFlanks(r);
    }
    _RMOTraffic_aCarIdx[c] = s8(c);
  }
  g_trafficUp = 1;
  // Before the first sort the order is the car-index ring.
  if (g_numCars > 0) Relink();
  // Passing moves start empty together with the flank lists they are compared against.
  RMOPInit();
}

void RMOTrafficShutdown() {
  RMOPShutdown();
  // RMOPUpdate tests these pointers, so null also stops passing checks.
  for (s32 c = 0; c < RMO_MAX_CARS; ++c) _RMOTraffic_pCur[c] = _RMOTraffic_pPrev[c] = nullptr;
  g_trafficUp = 0;
  g_numCars = 0;
}

void RMOTrafficCheckFlankInit() {
  for (s32 c = 0; c < g_numCars; ++c) {
    RMOTrafficCar_t* r = _RMOTraffic_pCur[c];
    // Resets the nearest flankers alone; the flanker lists and depths keep their contents.
    r->insideFlank = r->outsideFlank = -1;
    r->insideFlankInOut = -FLT_MAX;
    r->outsideFlankInOut = FLT_MAX;
  }
}

// ============================================================================
// [SECTION] relative distances
// ============================================================================

void RMOTrafficSetRelativeDist(u8 a, u8 b, f32 distance) {
  if (a == b || a >= RMO_MAX_CARS || b >= RMO_MAX_CARS) return;
  if (a < b) {
    _RMOTraffic_aRelative[u32(b) * (b - 1) / 2 + a] = distance;
  } else {
    // The entry holds the higher car as seen from the lower, hence the sign. Storing 0.1 for a =
    // 5, b = 2 writes -0.1 at 5 * 4 / 2 + 2 = 12, and reading (5, 2) negates it back to 0.1.
    _RMOTraffic_aRelative[u32(a) * (a - 1) / 2 + b] = -distance;
  }
}

namespace {
// What the distances from one car need of it, read once for all the others.
struct FromCar {
  f32 aiLap;
  bool placed;  // a car record with a body, on a track of known length
  f32 pos[3];
  f32 length;
};
FromCar From(s32 a) {
  FromCar f{RMOGetCarAILap(a), false, {0.0f, 0.0f, 0.0f}, RMOTrackLengthFeet()};
  Car_t* ca = CarGetByIndex(a);
  // RelativeDistance divides by the length, so a track length of zero must leave placed false.
  f.placed = ca && f.length > 0.0f && CarGetPosition(ca, f.pos);
  return f;
}

// Along-track distance, unless the straight line between the bodies is
// shorter (a car across the infield).
f32 RelativeDistance(const FromCar& a, s32 b) {
  // Whole laps between the cars drop out, then the result is folded into half a lap either way.
  // Laps 4.1 and 4.9 give 0.8, which becomes -0.2: b is closer behind than ahead.
  f32 d = FmodExact(RMOGetCarAILap(b) - a.aiLap, 1.0f);
  if (d > 0.5f) {
    d -= 1.0f;
  } else if (d < -0.5f) {
    d += 1.0f;
  }
  f32 pb[3];
  Car_t* cb = CarGetByIndex(b);
  if (a.placed && cb && CarGetPosition(cb, pb)) {
    const f32 dx = pb[0] - a.pos[0];
    const f32 dy = pb[1] - a.pos[1];
    const f32 g = std::sqrt(dx * dx + dy * dy) / a.length;
    // Only the size is replaced; the sign still comes from the laps. On a 5280-foot track, bodies
    // 528 feet apart give 0.1, so a d of -0.3 becomes -0.1.
    if (std::fabs(d) > g) d = d <= 0.0f ? -g : g;
  }
  return d;
}
}  // namespace

// Works the distance out from the present laps and positions, and stores it for the pair so that
// later plain reads agree.
f32 RMOTrafficGetRelativeDistBruteForce(u8 a, u8 b) {
  if (a == b || a >= RMO_MAX_CARS || b >= RMO_MAX_CARS) return 0.0f;
  const f32 d = RelativeDistance(From(a), b);
  RMOTrafficSetRelativeDist(a, b, d);
  return d;
}

// ============================================================================
// [SECTION] update and flank checks
// ============================================================================

u8 RMOShouldCheckFlank(s32 a, s32 b) {
  if (a == b || !RMOValidCar(a) || !RMOValidCar(b) || !RMOGetCarActive(b)) return 0;
  const s32 stateA = RMOGetCarState(a);
  const s32 stateB = RMOGetCarState(b);
  // States 5 and 12 count as pitting. A pitting car is checked only against cars in the pits or
  // pitting too, any other car only against cars not in the pits.
  const bool pittingA = stateA == 5 || stateA == 12;
  const bool pittingB = stateB == 5 || stateB == 12;
  if (pittingA) {
    if (!RMOGetCarIsInPits(b) && !pittingB) return 0;
  } else if (RMOGetCarIsInPits(b)) {
    return 0;
  }
  Car_t* ca = CarGetByIndex(a);
  Car_t* cb = CarGetByIndex(b);
  s32 leader = -1;
  // A player's car locked in the draft of the other car is no flank pair, whichever of the two is
  // asked about; the lines below test the opposite direction.
  if (ca && CarGetPlayerIndex(ca) >= 0 && CarGetDraftLock(ca, &leader) && leader == b) return 0;
  if (!cb || CarGetPlayerIndex(cb) < 0) return 1;
  leader = -1;
  return (CarGetDraftLock(cb, &leader) && leader == a) ? 0 : 1;
}

namespace {
bool CheckFlank(RMOTrafficCar_t* r, s32 a, s32 b) {
  // The distance test comes first and spares the flank query for cars out of reach.
  if (AICarReferenceDistSq(a, b) >= kFlankReachSq) return false;
  const s32 f = g_flankQuery(a, b);
  // A car off the road is no flanker of a car on it.
  const bool listed = !(RMOGetCarIsOnRoad(a) && !RMOGetCarIsOnRoad(b));
  // Answer 4 puts b on the inside, 8 on the outside; other answers leave the record as it is.
  if (f == 4) {
    if (listed) AddFlanker(r, true, b);
    // Of the inside cars the one whose outer edge reaches furthest out is nearest to a: out
    // extents 0.20 and 0.35 pick 0.35. This also takes cars left out of the list for being off the
    // road.
    if (RMOGetCarOutExtent(b) > r->insideFlankInOut) {
      r->insideFlank = b;
      r->insideFlankInOut = RMOGetCarOutExtent(b);
    }
  } else if (f == 8) {
    if (listed) AddFlanker(r, false, b);
    // The mirror case: the outside car with the smallest inner extent is nearest.
    if (RMOGetCarInExtent(b) < r->outsideFlankInOut) {
      r->outsideFlank = b;
      r->outsideFlankInOut = RMOGetCarInExtent(b);
    }
  }
  return (f & (4 | 8)) != 0;
}

u32 Depth(const u8* idx, u32 count, bool inside) {
  u32 depth = 0;
  for (u32 i = 0; i < count; ++i) {
    const RMOTrafficCar_t* other = _RMOTraffic_pCur[idx[i]];
    // Counts cars abreast as a chain: a flanker that has one car beyond it gives 2. It reads the
    // depth the flanker stored at its own last update instead of recursing, so a change further
    // out can arrive an update or more late. An empty list gives 0.
    const u32 d = (inside ? other->numInside : other->numOutside) + 1;
    if (d > depth) depth = d;
  }
  return depth;
}
}  // namespace

void RMOTrafficProcessCar(s32 a) {
  if (!Valid(a)) return;
  // This update's data goes into the old previous record.
  RMOTrafficCar_t* r = _RMOTraffic_pPrev[a];
  // The last current record becomes the previous one, which RMOPUpdate needs for its comparison.
  _RMOTraffic_pPrev[a] = _RMOTraffic_pCur[a];
  _RMOTraffic_pCur[a] = r;
  // Keeps the neighbours of the last sort readable until RMOTrafficSort links them anew.
  r->ahead = _RMOTraffic_pPrev[a]->ahead;
  r->behind = _RMOTraffic_pPrev[a]->behind;
  // The record still holds the flankers of two updates ago.
  ClearFlanks(r);
  const f32 w = AIGetFlankWindow();
  const FromCar from = From(a);
  // Each pair is worked out by its lower car only. Distances to lower-numbered cars are those from
  // their own last update, which may be older, as one call refreshes six cars at most.
  for (s32 b = a + 1; b < g_numCars; ++b)
    if (RMOGetCarActive(b)) RMOTrafficSetRelativeDist(u8(a), u8(b), RelativeDistance(from, b));
  for (s32 b = 0; b < g_numCars; ++b) {
    const f32 d = RMOTrafficGetRelativeDist(u8(a), u8(b));
    // The window on the stored distance is a cheap first screen, so the state and flank checks run
    // just for cars close along the track.
    if (d >= -2.0f * w && d <= 2.0f * w && RMOShouldCheckFlank(a, b)) CheckFlank(r, a, b);
  }
  r->numInside = Depth(r->insideIdx, r->inside.count, true);
  r->numOutside = Depth(r->outsideIdx, r->outside.count, false);
  // Comes last because the passing check reads the finished lists and distances.
  RMOPUpdate(a);
}

void RMOTrafficUpdateIndices(const s32* cars) {
  if (!g_trafficUp) return;
  for (u32 i = 0; cars && i < kMaxRefreshed && cars[i] >= 0; ++i) RMOTrafficProcessCar(cars[i]);
  // Sorting once after the whole batch is enough, and it happens even with no cars to refresh,
  // since lap fractions move on regardless.
  RMOTrafficSort();
}

void RMOTrafficUpdate(Car_t** cars) {
  // One place more than the limit, so the closing -1 fits after six cars.
  s32 indices[kMaxRefreshed + 1];
  u32 n = 0;
  for (; cars && n < kMaxRefreshed && cars[n]; ++n) indices[n] = CarGetIndex(cars[n]);
  indices[n] = -1;
  RMOTrafficUpdateIndices(indices);
}

// ============================================================================
// [SECTION] sort
// ============================================================================

namespace {
// Takes a place in the order, not a car index.
f32 Key(s32 i) { return RMOGetLapPctComplete(_RMOTraffic_aCarIdx[i]); }
void Swap(s32 i, s32 j) {
  const s8 t = _RMOTraffic_aCarIdx[i];
  _RMOTraffic_aCarIdx[i] = _RMOTraffic_aCarIdx[j];
  _RMOTraffic_aCarIdx[j] = t;
}

// The engine's quick sort: middle pivot moved to the low end, the smaller
// part recursed into and the larger looped on, short ranges by insertion.
// Equal keys keep no particular order, but always the same one.
void QuickSort(s32 lo, s32 hi) {
  // Stops at eleven entries or fewer, which the insertion pass below finishes.
  while (hi - lo > 10) {
    Swap(lo, (lo + hi) / 2);
    const f32 pivot = Key(lo);
    s32 last = lo;
    for (s32 i = lo + 1; i <= hi; ++i)
      if (Key(i) < pivot) Swap(++last, i);
    Swap(lo, last);
    // Recursing only into the smaller part keeps the stack depth logarithmic even when the pivots
    // split badly.
    if (last - lo < hi - last) {
      QuickSort(lo, last - 1);
      lo = last + 1;
    } else {
      QuickSort(last + 1, hi);
      hi = last - 1;
    }
  }
  for (s32 i = lo + 1; i <= hi; ++i)
    for (s32 j = i; j > lo && Key(j - 1) > Key(j); --j) Swap(j - 1, j);
}

// Keys already strictly rising (the usual case from one tick to the next)
// have one sorted order, the one they are in.
bool StrictlyRising() {
  f32 last = Key(0);
  for (s32 i = 1; i < g_numCars; ++i) {
    const f32 k = Key(i);
    // Equal keys fail the test as well and go through the full sort, as does a NaN, for which the
    // comparison is false.
    if (!(last < k)) return false;
    last = k;
  }
  return true;
}
}  // namespace

void RMOTrafficSort() {
  // StrictlyRising reads place 0, so an empty field has to leave here.
  if (!g_trafficUp || g_numCars == 0) return;
  if (!StrictlyRising()) QuickSort(0, g_numCars - 1);
  Relink();
}

// ============================================================================
// [SECTION] queries
// ============================================================================

s32 RMOTrafficGetCarAheadIndex(s32 car) { return Valid(car) ? _RMOTraffic_pCur[car]->ahead->car : -1; }
s32 RMOTrafficGetCarBehindIndex(s32 car) { return Valid(car) ? _RMOTraffic_pCur[car]->behind->car : -1; }
Car_t* RMOTrafficGetCarAhead(s32 car) {
  const s32 i = RMOTrafficGetCarAheadIndex(car);
  return i >= 0 ? CarGetByIndex(i) : nullptr;
}
Car_t* RMOTrafficGetCarBehind(s32 car) {
  const s32 i = RMOTrafficGetCarBehindIndex(car);
  return i >= 0 ? CarGetByIndex(i) : nullptr;
}
Car_t* RMOTrafficGetInsideFlank(s32 car) {
  return Valid(car) && _RMOTraffic_pCur[car]->insideFlank >= 0 ? CarGetByIndex(_RMOTraffic_pCur[car]->insideFlank)
                                                               : nullptr;
}
Car_t* RMOTrafficGetOutsideFlank(s32 car) {
  return Valid(car) && _RMOTraffic_pCur[car]->outsideFlank >= 0 ? CarGetByIndex(_RMOTraffic_pCur[car]->outsideFlank)
                                                                : nullptr;
}
f32 RMOTrafficGetInsideFlankInOut(s32 car) { return Valid(car) ? _RMOTraffic_pCur[car]->insideFlankInOut : -FLT_MAX; }
f32 RMOTrafficGetOutsideFlankInOut(s32 car) { return Valid(car) ? _RMOTraffic_pCur[car]->outsideFlankInOut : FLT_MAX; }
// This is the depth of the chain of cars abreast, not the length of the flanker list.
u32 RMOTrafficGetNumInsideFlankers(s32 car) { return Valid(car) ? _RMOTraffic_pCur[car]->numInside : 0; }
u32 RMOTrafficGetNumOutsideFlankers(s32 car) { return Valid(car) ? _RMOTraffic_pCur[car]->numOutside : 0; }

namespace {
Car_t* RearFlanker(s32 car, bool inside) {
  if (!Valid(car)) return nullptr;
  const RMOTrafficCar_t* r = _RMOTraffic_pCur[car];
  const u8* idx = inside ? r->insideIdx : r->outsideIdx;
  const u32 count = inside ? r->inside.count : r->outside.count;
  s32 best = -1;
  f32 bestRel = 0.0f;
  for (u32 i = 0; i < count && i < u32(RMO_MAX_CARS); ++i) {
    const f32 rel = RMOTrafficGetRelativeDist(u8(car), idx[i]);
    // The smallest signed distance is furthest back: of 0.01 and -0.02 the second wins. With all
    // flankers ahead it is the one least far ahead, and a tie keeps the first listed.
    if (best < 0 || rel < bestRel) best = idx[i], bestRel = rel;
  }
  return best >= 0 ? CarGetByIndex(best) : nullptr;
}
}  // namespace
Car_t* RMOTrafficGetRearInsideFlanker(s32 car) { return RearFlanker(car, true); }
Car_t* RMOTrafficGetRearOutsideFlanker(s32 car) { return RearFlanker(car, false); }

// Takes the record rather than a car, so the passing check can ask it about the previous update as
// well as the current one.
bool RMOTrafficIndexInList(const RMOTrafficCar_t* r, bool inside, s32 other) {
  const u8* idx = inside ? r->insideIdx : r->outsideIdx;
  const u32 count = inside ? r->inside.count : r->outside.count;
  for (u32 i = 0; i < count; ++i)
    if (idx[i] == other) return true;
  return false;
}

u8 RMOTrafficIsCarOnInsideFlank(s32 car, s32 other) {
  return Valid(car) && RMOTrafficIndexInList(_RMOTraffic_pCur[car], true, other) ? 1 : 0;
}
u8 RMOTrafficIsCarOnOutsideFlank(s32 car, s32 other) {
  return Valid(car) && RMOTrafficIndexInList(_RMOTraffic_pCur[car], false, other) ? 1 : 0;
}
u8 RMOTrafficIsCarOnImmediateFlank(s32 car, s32 other) {
  return RMOTrafficIsCarOnInsideFlank(car, other) || RMOTrafficIsCarOnOutsideFlank(car, other) ? 1 : 0;
}
u8 RMOTrafficIsCarOnFlank(s32 car, s32 other) {
  if (!Valid(car)) return 0;
  if (RMOTrafficIsCarOnImmediateFlank(car, other)) return 1;
  const RMOTrafficCar_t* r = _RMOTraffic_pCur[car];
  // Looks one step further out on the same side, through the lists of the direct flankers, and no
  // deeper.
  for (u32 i = 0; i < r->inside.count; ++i)
    if (RMOTrafficIsCarOnInsideFlank(r->insideIdx[i], other)) return 1;
  for (u32 i = 0; i < r->outside.count; ++i)
    if (RMOTrafficIsCarOnOutsideFlank(r->outsideIdx[i], other)) return 1;
  return 0;
}

void RMOTrafficGetCurFlankers(s32 car, RMOTrafficFlankers_t** inside, RMOTrafficFlankers_t** outside) {
  // Hands out the live list, not a copy. The car's next update turns it into the previous list,
  // and the one after that clears and refills it.
  if (inside) *inside = Valid(car) ? &_RMOTraffic_pCur[car]->inside : nullptr;
  if (outside) *outside = Valid(car) ? &_RMOTraffic_pCur[car]->outside : nullptr;
}
void RMOTrafficGetPrevFlankers(s32 car, RMOTrafficFlankers_t** inside, RMOTrafficFlankers_t** outside) {
  if (inside) *inside = Valid(car) ? &_RMOTraffic_pPrev[car]->inside : nullptr;
  if (outside) *outside = Valid(car) ? &_RMOTraffic_pPrev[car]->outside : nullptr;
}

s32 RMOTrafficGetClosestCarBehindIndex(f32 lapFraction) {
  if (!g_trafficUp) return -1;
  // At the line the cars behind are those about to finish the lap, so 0.0 has to search from the
  // top of the order.
  const f32 p = lapFraction == 0.0f ? 1.0f : lapFraction;
  for (s32 i = g_numCars - 1; i >= 0; --i)
    if (RMOGetLapPctComplete(_RMOTraffic_aCarIdx[i]) <= p) return _RMOTraffic_aCarIdx[i];
  return -1;
}
Car_t* RMOTrafficGetClosestCarBehind(f32 lapFraction) {
  const s32 i = RMOTrafficGetClosestCarBehindIndex(lapFraction);
  return i >= 0 ? CarGetByIndex(i) : nullptr;
}

// ============================================================================
// [SECTION] leaderboards
// ============================================================================

void RMOSetStartingGrid(u8 racers) {
  if (racers == kMaxRacePositions) {
    for (s32 c = 0; c < kMaxRacePositions; ++c) {
      const s32 start = RMOGetRaceStartPosition(c);
      // A start position outside 0..42 leaves that car unplaced.
      if (start >= 0 && start < kMaxRacePositions) RMOUpdatePositionForLeaderboard(CarGetByIndex(c), u8(start));
    }
    return;
  }
  // With any other number of racers the order is simply the car index.
  for (s32 c = 0; c < racers && c < kMaxRacePositions; ++c) RMOUpdatePositionForLeaderboard(CarGetByIndex(c), u8(c));
}

void RMOInitScoringTowerLeaderboard() {
  const s32 racers = GameGetNumRacers();
  // Places beyond the racers become null, so readers of the tower must expect empty entries.
  for (s32 p = 0; p < kMaxRacePositions; ++p) g_scoringTower[p] = p < racers ? RMOGetCarByPosition(p) : nullptr;
}

void RMOUpdateScoringTowerLeaderboard(Car_t* car) {
  if (!car) return;
  s32 slot = 0;
  for (s32 p = 0; p < kMaxRacePositions; ++p)
    if (g_scoringTower[p] == car) {
      slot = p;
      break;
    }
  const s32 position = RMOGetRacePosition(CarGetIndex(car));
  // Car positions can go past the 43 places of the tower, so the range is checked before indexing.
  if (position < 0 || position >= kMaxRacePositions) return;
  // A swap keeps the displaced car on the tower: with A, B, C and C now first, it reads C, B, A
  // until A or B crosses the line and moves to its own place.
  g_scoringTower[slot] = g_scoringTower[position];
  g_scoringTower[position] = car;
  ScoringTowerSetUpdateFlag();
}

Car_t** RMOGetScoringTowerLeaderboard() { return g_scoringTower; }
