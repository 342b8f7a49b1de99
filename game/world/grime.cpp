// Grime: cars get dirtier with race progress and with smoke, fire, drafting,
// bad surfaces and collisions. One car is brought up to date per call.
#include "game/flow/gamemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/render/carobj.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/careffects.h"

// Keeps a dirt level for each car. Event grime piles up in afEventGrime through the increment
// calls, and CarProcessGrime rebuilds one car's afGrime from race progress plus that car's events.
// Readers get the level clamped to a byte, which CarApplyGrime hands to the palette damage.
// Because a rebuild overwrites afGrime, a level set with CarSetGrimeState lasts until that car's
// next turn, while one set with CarSetNonTimeBasedGrimeState stays and is added to.
CarGrimeDef_t _Car_GrimeDef;
// Indexed by the enum below, so the two must keep the same order.
const f32 _Car_fConstGrimeModifiers[6] = {0.68f, 3.4f, 0.02f, 0.85f, 1.275f, 1.7f};

namespace {
enum { kSmoke, kFire, kDraft, kLight, kHeavy, kSurface };
bool Valid(s32 i) { return i >= 0 && i < CAR_MAX; }
void Add(s32 i, s32 kind) {
  if (Valid(i)) _Car_GrimeDef.afEventGrime[i] += _Car_fConstGrimeModifiers[kind];
}
// The cast truncates, so 12.9 gives 12; a NaN fails both tests and gives 0.
u8 State(f32 g) { return g > 255.0f ? 255 : g > 0.0f ? u8(g) : 0; }
bool CrappySurface(u32 s) { return s == 1 || s == 2 || s == 5 || s == 14; }
}  // namespace

void CarGrimeReset() { _Car_GrimeDef = {}; }

void CarProcessGrime() {
  const s32 raceType = RSGetRaceType();
  if (raceType == 1 || !cars) return;
  const s32 n = GameGetNumRacers() < CAR_MAX ? GameGetNumRacers() : CAR_MAX;
  if (n <= 0) return;
  // Draft and surface grime grow for all n cars on each call, although a single total is rebuilt.
  for (s32 i = 0; i < n; ++i) {
    const Car_t& c = cars[i];
    if (c.pPhysics && c.pPhysics->fDraftStrength > 0.65f) CarIncrementGrimeForDraft(i);
    if (c.pPhysObj && c.pTires) {
      const Vec4_t& m = c.pPhysObj->vMomentum;
      // Squared momentum saves a root: the limit is a length of about 70.7.
      if (m.vx * m.vx + m.vy * m.vy + m.vz * m.vz > 5000.0f && CrappySurface(c.pTires[0].uSurface))
        CarIncrementGrimeForCrappySurfType(i);
    }
  }
  f32 p = CarLeader ? RMOGetAmtRaceCompleted(CarLeader->iCarIndex) : 0.0f;
  if (raceType == 0 || raceType == 2) {
    p *= 0.08f;
  } else {
    // A race without laps has no progress to show rather than a division by 0.
    const s32 laps = GameGetNumLaps();
    p = laps > 0 ? p / f32(laps) : 0.0f;
  }
  if (!(p > 0.0f)) p = 0.0f;
  // The racer count may have shrunk since the last call, so the index is checked before use.
  if (_Car_GrimeDef.iProcessIdx >= n || _Car_GrimeDef.iProcessIdx < 0) _Car_GrimeDef.iProcessIdx = 0;
  const s32 k = _Car_GrimeDef.iProcessIdx;
  // Half progress with a modifier of 1 gives 63.75.
  _Car_GrimeDef.afGrime[k] = (p < 1.0f ? p : 1.0f) * GameGetGrimeModifier() * 127.5f;
  _Car_GrimeDef.afGrime[k] += _Car_GrimeDef.afEventGrime[k];
  if (++_Car_GrimeDef.iProcessIdx >= n) _Car_GrimeDef.iProcessIdx = 0;
}

// Returns the index held before the advance: three racers give 0, 1, 2, 0.
s32 CarGetGrimeUpdateIdx() {
  const s32 i = _Car_GrimeDef.iUpdateIdx;
  if (++_Car_GrimeDef.iUpdateIdx >= GameGetNumRacers()) _Car_GrimeDef.iUpdateIdx = 0;
  return i;
}

u8 CarGetGrimeState(s32 i) { return Valid(i) ? State(_Car_GrimeDef.afGrime[i]) : 0; }
void CarSetGrimeState(s32 i, u8 level) {
  if (Valid(i)) _Car_GrimeDef.afGrime[i] = f32(level);
}
u8 CarGetNonTimeBasedGrimeState(s32 i) { return Valid(i) ? State(_Car_GrimeDef.afEventGrime[i]) : 0; }
void CarSetNonTimeBasedGrimeState(s32 i, u8 level) {
  if (Valid(i)) _Car_GrimeDef.afEventGrime[i] = f32(level);
}

void CarApplyGrime(s32 i) {
  const u8 g = CarGetGrimeState(i);
  LLCarPDmgApplyPaletteDamage(i, 16, 31, 0.0f, g);
  LLCarPDmgApplyPaletteDamage(i, 48, 63, 0.0f, g);
}

void CarIncrementGrimeForSmoke(s32 i) { Add(i, kSmoke); }
void CarIncrementGrimeForFire(s32 i) { Add(i, kFire); }
void CarIncrementGrimeForDraft(s32 i) { Add(i, kDraft); }
void CarIncrementGrimeForCollision(s32 i, u8 heavy) { Add(i, heavy ? kHeavy : kLight); }
void CarIncrementGrimeForCrappySurfType(s32 i) { Add(i, kSurface); }
