// Broad phase: an incremental sweep and prune over the plan-view boxes of the
// cars and the flying-part slots, with a pair table of overlap bits.
//
// One tie rule holds everywhere: at equal values a maximum sorts before a
// minimum, so boxes that only touch are apart, in the lists as in the pair
// table. A swap during the per-tick pass sets the pair's bit from the new
// values with that rule rather than toggling it, so parked parts (whose
// minimum equals their maximum) cannot leave a stale bit behind.
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "game/flow/gamemanager.h"
#include "game/world/bodydamage.h"
#include "game/race/racemonitor.h"
#include "game/world/car.h"
#include "game/world/collision_local.h"

CspSweepItem_t _asSweepListX[CSP_NUM_ITEMS];
CspSweepItem_t _asSweepListY[CSP_NUM_ITEMS];
u8 _auiPairTable[CSP_NUM_OBJECTS * CSP_NUM_OBJECTS];
CspAxisExtents_t _FakeScratchpad[2];
CspOutputPair_t CspOutputPairs[CSP_MAX_OUTPUT_PAIRS];
s32 CspNumOutputPairs;

namespace {
constexpr f32 kParked = 1.0e9f;

// The field's size, whether or not the car records exist yet.
s32 NumCars() {
  const s32 n = GameGetNumCars();
  return n < 0 ? 0 : (n > CAR_MAX ? CAR_MAX : n);
}
s32 NumParts() {
  const s32 n = FP_NumFlyingParts();
  return n < 0 ? 0 : (n > FP_MAX_FLYING_PARTS ? FP_MAX_FLYING_PARTS : n);
}

f32 MinOf(u32 axis, u32 object) {
  const CspAxisExtents_t& e = _FakeScratchpad[axis];
  return object < CSP_FIRST_PART ? e.carMin[object] : e.partMin[object - CSP_FIRST_PART];
}
f32 MaxOf(u32 axis, u32 object) {
  const CspAxisExtents_t& e = _FakeScratchpad[axis];
  return object < CSP_FIRST_PART ? e.carMax[object] : e.partMax[object - CSP_FIRST_PART];
}

// True when item a sorts after item b: a greater value, or an equal value
// with a minimum against a maximum.
bool After(u32 axis, const CspSweepItem_t& a, const CspSweepItem_t& b) {
  const f32 va = _CspItemValue(axis, a), vb = _CspItemValue(axis, b);
  if (va != vb) return va > vb;
  return a.isMin && !b.isMin;
}

// Strict overlap of two objects on one axis: touching is apart.
bool Overlap(u32 axis, u32 a, u32 b) { return MinOf(axis, a) < MaxOf(axis, b) && MinOf(axis, b) < MaxOf(axis, a); }

u8& PairEntry(u32 a, u32 b) { return a < b ? _auiPairTable[a * CSP_NUM_OBJECTS + b] : _auiPairTable[b * CSP_NUM_OBJECTS + a]; }

void InitOneSweepList(u32 axis, CspSweepItem_t* list) {
  for (u32 i = 0; i < CSP_NUM_ITEMS; ++i) list[i] = {0, 0, 0, 0};
  // Scan order: cars, then part slots; each object's minimum, then its maximum.
  const u32 cars = u32(NumCars());
  u32 count = 0;
  auto push = [&](u32 object) {
    const u8 isCar = object < CSP_FIRST_PART ? 1 : 0;
    list[count++] = {u8(object), isCar, 1, 1};
    list[count++] = {u8(object), isCar, 0, 1};
  };
  for (u32 c = 0; c < cars; ++c) push(c);
  for (u32 s = 0; s < CSP_NUM_PART_SLOTS; ++s) push(CSP_FIRST_PART + s);
  // A stable insertion sort: equal keys keep the scan order.
  for (u32 i = 1; i < count; ++i) {
    const CspSweepItem_t item = list[i];
    u32 k = i;
    while (k > 0 && After(axis, list[k - 1], item)) {
      list[k] = list[k - 1];
      --k;
    }
    list[k] = item;
  }
}

void UpdateOneSweepList(u32 axis, CspSweepItem_t* list, u8 bit) {
  // The items' values, read once: they hold still through the pass, and
  // travel with their items. The pass stops at the first unused item.
  // With them, where the processor has SSE2, the minimum flags as lane masks
  // (all ones for a minimum), swapped with their items, so that four
  // neighbours are tested at once.
  f32 v[CSP_NUM_ITEMS];
#if defined(__SSE2__)
  alignas(16) s32 mins[CSP_NUM_ITEMS];
#endif
  u32 n = 0;
  for (; n < CSP_NUM_ITEMS && list[n].valid; ++n) {
    v[n] = _CspItemValue(axis, list[n]);
#if defined(__SSE2__)
    mins[n] = list[n].isMin ? -1 : 0;
#endif
  }
  u32 k = 0;
  while (k + 1 < n) {
#if defined(__SSE2__)
    // Most neighbours are in order: skip them four at a time. A lane is out
    // of order as the test below says (greater, or equal with a minimum
    // against a maximum; NaN compares neither), so the pass stops at the
    // same items and does the same swaps.
    while (k + 4 < n) {
      const __m128 va = _mm_loadu_ps(&v[k]), vb = _mm_loadu_ps(&v[k + 1]);
      const __m128 ma = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&mins[k])));
      const __m128 mb = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&mins[k + 1])));
      const __m128 out =
          _mm_or_ps(_mm_cmpgt_ps(va, vb), _mm_and_ps(_mm_cmpeq_ps(va, vb), _mm_andnot_ps(mb, ma)));
      const int lanes = _mm_movemask_ps(out);
      if (lanes) {
        k += u32(__builtin_ctz(unsigned(lanes)));
        break;
      }
      k += 4;
    }
    if (k + 1 >= n) break;
#endif
    CspSweepItem_t& a = list[k];
    CspSweepItem_t& b = list[k + 1];
    // After(): a greater value, or an equal value with a minimum against a maximum.
    const bool after = v[k] != v[k + 1] ? v[k] > v[k + 1] : (a.isMin && !b.isMin);
    if (after) {
      if (a.isMin != b.isMin && a.object != b.object) {
        u8& e = PairEntry(a.object, b.object);
        e = u8(Overlap(axis, a.object, b.object) ? (e | bit) : (e & ~bit));
      }
      const CspSweepItem_t t = a;
      a = b;
      b = t;
      const f32 tv = v[k];
      v[k] = v[k + 1];
      v[k + 1] = tv;
#if defined(__SSE2__)
      const s32 tm = mins[k];
      mins[k] = mins[k + 1];
      mins[k + 1] = tm;
#endif
      if (k > 0) --k;
    } else {
      ++k;
    }
  }
}

void ExtentsOfBox(const PhysBB_t& bb, f32* minX, f32* maxX, f32* minY, f32* maxY) {
#if defined(__SSE2__)
  // A corner a register: min(c, m) is c < m ? c : m, max(c, m) is c > m ? c : m,
  // lane for lane the scalar comparisons (NaNs included).
  __m128 lo = _mm_loadu_ps(&bb.aCorners[0].vx), hi = lo;
  for (int i = 1; i < 8; ++i) {
    const __m128 c = _mm_loadu_ps(&bb.aCorners[i].vx);
    lo = _mm_min_ps(c, lo);
    hi = _mm_max_ps(c, hi);
  }
  alignas(16) f32 l[4], h[4];
  _mm_store_ps(l, lo);
  _mm_store_ps(h, hi);
  *minX = l[0];
  *maxX = h[0];
  *minY = l[1];
  *maxY = h[1];
#else
  *minX = *maxX = bb.aCorners[0].vx;
  *minY = *maxY = bb.aCorners[0].vy;
  for (int i = 1; i < 8; ++i) {
    const Vec4_t& c = bb.aCorners[i];
    if (c.vx < *minX) *minX = c.vx;
    if (c.vx > *maxX) *maxX = c.vx;
    if (c.vy < *minY) *minY = c.vy;
    if (c.vy > *maxY) *maxY = c.vy;
  }
#endif
}

bool Collides(s32 car) {
  return RMOGetCarCollidable(car) && (RMOGetCarActive(car) || RMOGetCarState(car) == 8);
}
}  // namespace

f32 _CspItemValue(u32 axis, const CspSweepItem_t& item) {
  return item.isMin ? MinOf(axis, item.object) : MaxOf(axis, item.object);
}

void _BlankFlyingPartOOBBs() {
  for (FlyingPart_t& p : FP_asFlyingParts)
    for (Vec4_t& c : p.box.aCorners) c = {kParked, kParked, kParked, 0.0f};
}

void _SetupAABBs() {
  const s32 n = cars ? NumCars() : 0;
  for (s32 i = 0; i < n; ++i) {
    if (!cars[i].pBB) continue;
    ExtentsOfBox(*cars[i].pBB, &_FakeScratchpad[0].carMin[i], &_FakeScratchpad[0].carMax[i],
                 &_FakeScratchpad[1].carMin[i], &_FakeScratchpad[1].carMax[i]);
  }
  for (u32 s = 0; s < CSP_NUM_PART_SLOTS; ++s)
    ExtentsOfBox(FP_asFlyingParts[s].box, &_FakeScratchpad[0].partMin[s], &_FakeScratchpad[0].partMax[s],
                 &_FakeScratchpad[1].partMin[s], &_FakeScratchpad[1].partMax[s]);
}

void _InitSweepLists() {
  InitOneSweepList(0, _asSweepListX);
  InitOneSweepList(1, _asSweepListY);
}

void _InitPairTables() {
  std::memset(_auiPairTable, 0, sizeof _auiPairTable);
  const u32 n = u32(NumCars());
  for (u32 i = 0; i < n; ++i)
    for (u32 j = i + 1; j < n; ++j)
      _auiPairTable[i * CSP_NUM_OBJECTS + j] = u8((Overlap(0, i, j) ? 1 : 0) | (Overlap(1, i, j) ? 2 : 0));
}

void _UpdateSweepListsAndPairTables() {
  UpdateOneSweepList(0, _asSweepListX, 1);
  UpdateOneSweepList(1, _asSweepListY, 2);
}

void _GenerateOutputPairs() {
  CspNumOutputPairs = 0;
  const s32 n = NumCars();
  const s32 parts = NumParts();
  auto put = [](s32 car, s32 other, u8 kind) {
    if (CspNumOutputPairs < CSP_MAX_OUTPUT_PAIRS) CspOutputPairs[CspNumOutputPairs] = {u8(car), u8(other), kind, 0};
    ++CspNumOutputPairs;
  };
  // Each car's state is asked once a tick, not once per pair.
  bool collides[CAR_MAX];
  for (s32 i = 0; i < n; ++i) collides[i] = Collides(i);
  for (s32 i = 0; i < n; ++i) {
    const u8* row = &_auiPairTable[i * CSP_NUM_OBJECTS];
    if (collides[i])
      for (s32 j = i + 1; j < n; ++j)
        if (row[j] == 3 && collides[j]) put(i, j, 1);
    for (s32 s = 0; s < parts; ++s)
      if (_auiPairTable[i * CSP_NUM_OBJECTS + CSP_FIRST_PART + s] == 3) put(i, s, 0);
  }
}

void ColInitColSweepAndPrune() {
  _BlankFlyingPartOOBBs();
  std::memset(_FakeScratchpad, 0, sizeof _FakeScratchpad);
  _SetupAABBs();
  _InitSweepLists();
  _InitPairTables();
  CspNumOutputPairs = 0;
}

void ColShutdownColSweepAndPrune() { CspNumOutputPairs = 0; }

void ColSweepAndPrune() {
  _SetupAABBs();
  _UpdateSweepListsAndPairTables();
  _GenerateOutputPairs();
}
