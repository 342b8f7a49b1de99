// Drafting: per car a draft strength (-0.2..1) and the share of it caused by
// a car behind, from the cars ahead and behind in lap order, a loose rear for
// a car drafted very closely, and the draft brake of a human player.
//
// [SECTION] Parameters
// [SECTION] Draft update
// [SECTION] Pull, push and side by side
// [SECTION] Draft brake
#include <cstring>

#include "game/flow/gamemanager.h"
#include "game/ai/ai.h"
#include "game/race/racemonitor.h"
#include "game/race/respect.h"
#include "game/time/specialsort.h"
#include "game/world/cardyn.h"
#include "game/world/carphys_local.h"
#include "game/world/ptrack.h"
#include "game/world/ptrack_query.h"
#include "game/world/track.h"

using namespace carphys;

// ---- [SECTION] Parameters ---------------------------------------------------------------------------
DraftPerVehicleTypeParametersT _VeDraPar[15];
// Counts updates 0 to 15 and wraps. Since 16 is a multiple of 4, the wrap does not disturb the
// rota in OnTurn.
s32 _Draft_iIntermittency;
u8 _Draft_bVehicleDraftParametersInitialized;

// Row 0 serves a car outside shared drafting, row 1 any other mode. Distances are kept squared so
// that no root is needed: 2025, 625 and 729 are 45, 25 and 27 squared.
const DraftBrakeParams_t _CarPhys_DraftParams[2] = {
    {2025.0f, 625.0f, 729.0f, 60, 0.5f, 5.0f, 15.0f, 2.5f, 6.0f},
    {2025.0f, 625.0f, 729.0f, 120, 0.5f, 5.0f, 15.0f, 5.0f, 7.5f},
};

namespace {
// Whoever edits these values must keep fPullRange above fPullFullDist, fPushRange above 20 and
// fDraftHalfWidth above 0, since pull and push divide by those differences and by the width.
constexpr DraftPerVehicleTypeParametersT kStockDraft = {0.7f, 75.0f, 50.0f, 150.0f, 30.0f, 6.25f, 0.75f, 0.25f, 5.0f};
void _VehicleDraftParameters_AssignStockCar(DraftPerVehicleTypeParametersT* p) { *p = kStockDraft; }
void _VehicleDraftParameters_AssignTolvarCar(DraftPerVehicleTypeParametersT* p) { *p = kStockDraft; }
void _VehicleDraftParameters_AssignStockTruck(DraftPerVehicleTypeParametersT* p) { *p = kStockDraft; }
void _VehicleDraftParameters_AssignModified(DraftPerVehicleTypeParametersT* p) {
  *p = kStockDraft;
  // With a perfect draft (quality 0) the loose count becomes s32(3.5 + 0.5) = 4.
  p->fLooseScale = 3.5f;
}

// Scratch, rebuilt on every update.
constexpr s32 kMaxEntries = CAR_MAX + CAR_MAX;  // n/2 wrapped entries each side
// Working copies of the cars' physics. Pull may write to another car's copy as well as its own,
// and DraftUpdate stores them all back at the end.
CarPhysics_t s_physCopy[CAR_MAX];
Vec4_t s_frames[CAR_MAX][4];
DraftScratch_t s_entries[kMaxEntries];

// Lap length in feet; the track model's own length while the current-track
// record is not filled, 0 with no track model at all.
f32 LapFeet() {
  const f32 l = TrackGetTrackLength() * 5280.0f;
  if (l > 0.0f) return l;
  return PTrack_pHdr ? PtkGetTrackLength() : 0.0f;
}

const DraftPerVehicleTypeParametersT& DraftSet(s32 carIndex) { return _VeDraPar[CarPhysVehicleType(&cars[carIndex])]; }
// Spreads the work over four updates: at counter 2 cars 1, 5, 9 and so on are due, and each car is
// due on every fourth update.
bool OnTurn(s32 carIndex) { return (carIndex + _Draft_iIntermittency) % 4 == 3; }
}  // namespace

void _VehicleDraftParameters_Init() {
  for (DraftPerVehicleTypeParametersT& p : _VeDraPar) _VehicleDraftParameters_AssignStockCar(&p);
  _VehicleDraftParameters_AssignTolvarCar(&_VeDraPar[1]);
  _VehicleDraftParameters_AssignStockTruck(&_VeDraPar[2]);
  _VehicleDraftParameters_AssignModified(&_VeDraPar[3]);
  for (s32 i = 12; i <= 14; ++i) _VehicleDraftParameters_AssignStockCar(&_VeDraPar[i]);
  _Draft_bVehicleDraftParametersInitialized = 1;
}

// Maps 0 to 0 and 1 to 1 but rises faster at the start: 0.5 gives 0.5 * (1.6 - 0.3) = 0.65.
// Anything above 1 counts as 1; callers pass no negative values.
f32 _DraftCurve(f32 x) {
  const f32 m = Min(x, 1.0f);
  return m * (1.6f - 0.6f * m);
}

// ---- [SECTION] Draft update --------------------------------------------------------------------------------
s32 _DraftCopyFastCars(Vec4_t* frames, CarPhysics_t* physCopy, DraftScratch_t* entries, s32 count) {
  const f32 L = LapFeet();
  const f32 L0 = RMOGetLapPctComplete(0) * L;
  s32 made = 0;
  for (s32 i = 0; i < count; ++i) {
    const f32 minSpeed = DraftSet(i).fDraftMinMph * kMphToFtPerSec;
    // Slow cars get no entry, so they neither receive a draft nor give one to others.
    if (!(physCopy[i].fSpeed > minSpeed)) continue;
    const PhysObj_t* b = cars[i].pPhysObj;
    Vec4_t* f = frames + 4 * i;
    f[0] = b->vXAxis;
    f[1] = b->vYAxis;
    f[2] = b->vZAxis;
    f[3] = b->vPosition;
    f32 d = RMOGetLapPctComplete(i) * L;
    // Measures everyone from car 0 forwards across the finish line. With a lap of 10000 and car 0
    // at 9000, a car at 500 becomes 10500, which is 1500 ahead.
    if (d < L0) d += L;
    entries[made++] = {d, i, i, i};
  }
  return made;
}

// Closes the lap into a ring: the last k entries are repeated in front, one lap back, and the
// first k behind, one lap on. With 3 cars and k = 2, real[-2] and real[-1] repeat real[1] and
// real[2]. A walk of k steps from a real entry thus stays inside filled entries, and the copies
// still point to the same physics and frame.
s32 _DraftDuplicateCars(DraftScratch_t* base, s32 reserved, s32 count) {
  const s32 k = count < reserved ? count : reserved;
  const f32 L = LapFeet();
  DraftScratch_t* real = base + reserved;
  for (s32 i = 0; i < k; ++i) {
    DraftScratch_t before = real[count - k + i];
    before.fDistance -= L;
    real[i - k] = before;
    DraftScratch_t after = real[i];
    after.fDistance += L;
    real[count + i] = after;
  }
  return k;
}

void DraftUpdate() {
  if (!_Draft_bVehicleDraftParametersInitialized) _VehicleDraftParameters_Init();
  _Draft_iIntermittency = (_Draft_iIntermittency + 1) % 16;
  s32 n = GameGetNumCars();
  if (n > CAR_MAX) n = CAR_MAX;
  if (n < 0) n = 0;
  // _DraftPull only raises this count, so it has to be cleared now and then for a leader to lose
  // its loose rear.
  if (_Draft_iIntermittency == 15)
    for (s32 i = 0; i < n; ++i) cars[i].pPhysics->uDraftLooseCount = 0;
  for (s32 i = 0; i < n; ++i) {
    if (cars[i].iControllerKind == 2 || !OnTurn(i)) continue;
    CarPhysics_t* S = cars[i].pPhysics;
    // 255 stands for no leader. _DraftPull puts in the real one, and the draft brake rejects any
    // index from CAR_MAX up.
    S->uDraftLeader = 255;
    // A slow car gets no entry below, so its draft fades here, by 0.04 a turn: from 1 to 0 in 25
    // turns, or 100 updates.
    if (S->fSpeed <= DraftSet(i).fDraftMinMph * kMphToFtPerSec) S->fDraftStrength = Max(S->fDraftStrength - 0.04f, 0.0f);
  }
  // Copied after the resets above, because the store at the end overwrites the whole record and
  // would otherwise undo them.
  for (s32 i = 0; i < n; ++i) s_physCopy[i] = *cars[i].pPhysics;
  const s32 reserved = n / 2;
  DraftScratch_t* real = s_entries + reserved;
  const s32 count = _DraftCopyFastCars(&s_frames[0][0], s_physCopy, real, n);
  if (count < 2) return;
  SpecialQuickSort(real, u32(count), sizeof(DraftScratch_t));
  const s32 k = _DraftDuplicateCars(s_entries, reserved, count);
  for (s32 e = 0; e < count; ++e) {
    const s32 j = reserved + e;
    const s32 c = s_entries[j].iCarIndex;
    if (!OnTurn(c)) continue;
    CarPhysics_t* S = &s_physCopy[s_entries[j].iPhys];
    f32 side = 0.0f;
    const f32 pull = _DraftPull(s_entries, j, k, &side);
    const f32 push = _DraftPush(s_entries, j, k, &side);
    // The factor is 1 / 58.67, and 58.67 feet per second is 40 mph. The ceiling on the draft thus
    // climbs from 0 at the minimum speed to 1 at 40 mph above it.
    const f32 f = Clamp((S->fSpeed - DraftSet(c).fDraftMinMph * kMphToFtPerSec) * 0.017045455f, 0.0f, 1.0f);
    // Pull and push run backwards: 1 is no draft, 0 a full one. Pull 0.3, push 0.9 and side 0.5
    // give 1 - (0.3 + 0.1) = 0.6; a car with only a neighbour alongside can fall to -0.2.
    const f32 target = Min(1.0f - (Min(push, pull) + 0.2f * side), f);
    S->fDraftStrength = Clamp(target, S->fDraftStrength - 0.04f, S->fDraftStrength + 0.04f);
    // The extra 0.001 keeps the divisor above zero when neither side gives a draft. Pull 0.3 and
    // push 0.9 give 0.1 / 0.801, about an eighth.
    S->fDraftPushShare = (1.0f - push) / (2.001f - (push + pull));
  }
  for (s32 i = 0; i < n; ++i) *cars[i].pPhysics = s_physCopy[i];
}

// ---- [SECTION] Pull, push and side by side ------------------------------------------------------------------------
namespace {
// Longitudinal and absolute lateral offset of entry m in entry j's frame.
void Offsets(const DraftScratch_t* entries, s32 j, s32 m, f32* lon, f32* lat) {
  const Vec4_t* fj = s_frames[entries[j].iFrame];
  const Vec4_t* fm = s_frames[entries[m].iFrame];
  const Vec4_t d = Sub(fm[3], fj[3]);
  *lon = Dot(fj[1], d);
  *lat = Abs(Dot(fj[0], d));
}
}  // namespace

// Full effect while 3 * lat + |lon| is at most 40, none from 68. At lat 12 and lon 12 the sum is
// 48, so v is 2/7 and the result about 0.71. The strongest neighbour wins over pull and push
// together.
void _DraftSideBySideCheck(f32 lon, f32 lat, f32* sideBySide) {
  if (!(lat > 6.0f && lat < 17.0f)) return;
  const f32 v = Clamp(((3.0f * lat + Abs(lon)) * 0.25f - 10.0f) * 0.14285715f, 0.0f, 1.0f);
  *sideBySide = Max(*sideBySide, 1.0f - v);
}

f32 _DraftPull(DraftScratch_t* entries, s32 j, s32 k, f32* sideBySide) {
  const s32 cj = entries[j].iCarIndex;
  const DraftPerVehicleTypeParametersT& D = DraftSet(cj);
  CarPhysics_t* Sj = &s_physCopy[entries[j].iPhys];
  f32 best = 1.0f, bestLat = 1e8f;
  s32 loose = -1;
  for (s32 m = j + 1; m <= j + k; ++m) {
    const s32 cm = entries[m].iCarIndex;
    if (cm == cj) break;
    // Entries are sorted by lap distance, so everything after this one is farther away still.
    if (entries[m].fDistance - entries[j].fDistance > D.fPullRange) break;
    f32 lon, lat;
    Offsets(entries, j, m, &lon, &lat);
    // Lap order and the car's own heading can disagree, for instance on a bend or in a spin; only
    // cars ahead by heading count.
    if (!(lon > 0.0f)) continue;
    if (lon < 25.0f) _DraftSideBySideCheck(lon, lat, sideBySide);
    if (!(lat < D.fDraftHalfWidth)) continue;
    const f32 x = Max(lon - D.fPullFullDist, 0.0f) / (D.fPullRange - D.fPullFullDist);
    const f32 q = _DraftCurve(x) * D.fDraftDistWeight + lat / D.fDraftHalfWidth * D.fDraftLateralWeight;
    if (!(q < best)) continue;
    Sj->uDraftLeader = u8(cm);
    bestLat = lat;
    const Car_t* carJ = &cars[cj];
    const Car_t* carM = &cars[cm];
    // Only two kinds of leader are loosened: a player's car followed by an AI car, or the active
    // car of a mode 2 shared draft followed by its player.
    if ((HasPlayerIndex(carM) && carJ->cPlayerIndex == CAR_PLAYER_AI) ||
        (HasPlayerIndex(carJ) && ShareDraftMode(carJ->cPlayerIndex) == 2 &&
         ShareDraftGetActiveCar(carJ->cPlayerIndex) == carM))
      loose = m;
    best = q;
  }
  if (loose >= 0 && bestLat < D.fDraftHalfWidth * 0.5f) {
    // The root makes the effect fall off quickly with distance: at scale 3.5 a quality of 0.25
    // gives s32(3.5 * 0.5 + 0.5) = 2. Several followers may reach the same leader, so the largest
    // count is kept.
    const s32 count = s32(D.fLooseScale * (1.0f - Sqrt(best)) + 0.5f);
    CarPhysics_t* T = &s_physCopy[entries[loose].iPhys];
    if (count > T->uDraftLooseCount) T->uDraftLooseCount = u8(count);
  }
  return best;
}

f32 _DraftPush(DraftScratch_t* entries, s32 j, s32 k, f32* sideBySide) {
  const s32 cj = entries[j].iCarIndex;
  const DraftPerVehicleTypeParametersT& D = DraftSet(cj);
  f32 best = 1.0f;
  // With k at 0 nothing is filled in before entry j, so that test must come first.
  if (k == 0 || entries[j - 1].iCarIndex == cj) return 1.0f;
  for (s32 m = j - 1; m >= j - k; --m) {
    if (entries[m].iCarIndex == cj) break;
    if (entries[m].fDistance - entries[j].fDistance < -D.fPushRange) break;
    f32 lon, lat;
    Offsets(entries, j, m, &lon, &lat);
    if (!(lon < 0.0f)) continue;
    if (lon > -13.0f) _DraftSideBySideCheck(lon, lat, sideBySide);
    if (!(lat < D.fDraftHalfWidth)) continue;
    const f32 y = -Min(lon + 20.0f, 0.0f) / (D.fPushRange - 20.0f);
    // The weight puts a floor of 1 - fDraftPushWeight under the result, so a car behind helps less
    // than a car ahead at equal quality. Full push holds up to 20 behind.
    const f32 q = (_DraftCurve(y) * D.fDraftDistWeight + lat / D.fDraftHalfWidth * D.fDraftLateralWeight) *
                      D.fDraftPushWeight +
                  (1.0f - D.fDraftPushWeight);
    best = Min(best, q);
  }
  return best;
}

// ---- [SECTION] Draft brake -------------------------------------------------------------------------------------------
void _CarPhysUpdatePlayerDraftBrake(Car_t* car, s32 ticks) {
  CarPhysics_t* S = car->pPhysics;
  const s32 leaderIndex = S->uDraftLeader;
  if (State(car) != kStatePlayer || leaderIndex >= CAR_MAX || !car->ai.pRefLine) {
    S->uDraftCloseTicks = 0;
    return;
  }
  const Car_t* leader = &cars[leaderIndex];
  const s32 mode = HasPlayerIndex(car) ? ShareDraftMode(car->cPlayerIndex) : 0;
  const DraftBrakeParams_t& W = _CarPhys_DraftParams[mode == 0 ? 0 : 1];
  const f32 myLat = car->ai.pRefLine->fOffset;
  // A leader without a reference line gets an offset so large that the lateral test below fails.
  const f32 leaderLat = leader->ai.pRefLine ? leader->ai.pRefLine->fOffset : 1e8f;
  const f32 d2 = Dot(Sub(car->pPhysObj->vCenterOfMass, leader->pPhysObj->vCenterOfMass),
                     Sub(car->pPhysObj->vCenterOfMass, leader->pPhysObj->vCenterOfMass));
  if (!(Abs(myLat - leaderLat) < W.fLateralTolerance && d2 < W.fOuterDist2)) {
    S->uDraftCloseTicks = 0;
    return;
  }
  const f32 closing = (S->fSpeed - leader->pPhysics->fSpeed) * kFtPerSecToMph;
  if (closing >= W.fOuterClosingMph) {
    S->uDraftCloseTicks = 0;
    return;
  }
  // Closing speed permitted before braking. Beyond the inner distance it grows linearly with
  // squared distance, so the midpoint gives the mean of the two limits. Inside, it is 0 until the
  // car has followed closely for long enough.
  f32 allowed;
  if (d2 >= W.fInnerDist2)
    allowed = W.fInnerClosingMph + (W.fOuterClosingMph - W.fInnerClosingMph) *
                                       (Clamp(d2, W.fInnerDist2, W.fOuterDist2) - W.fInnerDist2) /
                                       (W.fOuterDist2 - W.fInnerDist2);
  else
    allowed = (mode == 0 && S->uDraftCloseTicks > W.uCloseTicks) ? W.fLongCloseMph : 0.0f;
  // Raises the brake to a minimum and leaves a harder brake as it is.
  if (closing > allowed) S->fBrake = Max(S->fBrake, W.fMinBrake);
  if (d2 < W.fCloseDist2 && mode == 0) S->uDraftCloseTicks = u16(S->uDraftCloseTicks + ticks);
  else S->uDraftCloseTicks = 0;
}
