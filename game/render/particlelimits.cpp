// Particle limits: a budget list of the car effects' systems. Once a frame
// finished entries go, every listed system gets an existence priority from
// its car and effect, and past 15 systems the least important one of a
// computer car stops emitting.
#include <cstring>

#include "game/render/effects.h"
#include "game/render/particles.h"
#include "game/world/car.h"
#include "game/world/ptrack.h"
#include "game/world/ptrack_query.h"
#include "game/world/ptrackloc.h"

namespace {
constexpr u8 _ParticleLimits_iAddPriorityPlayer = 5;
constexpr u8 _ParticleLimits_iAddPrioritySmoke = 10;
constexpr u8 _ParticleLimits_iAddPriorityVisibility[3] = {10, 5, 0};
// The smoke-style effects by particle type: 1 to 8, 10, 11, 12, 19 and 21 to 24.
constexpr u8 kSmokeStyle[PARTICLE_NUM_TYPES] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1,
                                                0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1};

struct {
  s32 count;
  ParticleLimitEntry_t* pEntries;
} _ParticleLimits_List;
ParticleLimitEntry_t _ParticleLimits_aEntries[PARTICLELIMIT_MAX_ENTRIES];

bool IsComputer(const Car_t* car) { return car && (car->cPlayerIndex == -1 || car->cPlayerIndex == -2); }

u32 VisibilityClass(Car_t* car) {
  if (!car->pTrackLoc) return 0;
  const u32 v = PtkIsSliceVisible(PtkLocSlice(&car->pTrackLoc->ground));
  return v < 3 ? v : 2;
}
}  // namespace

void ParticleLimitsInit() {
  std::memset(_ParticleLimits_aEntries, 0, sizeof _ParticleLimits_aEntries);
  _ParticleLimits_List = {0, _ParticleLimits_aEntries};
}

void ParticleLimitsShutdown() { _ParticleLimits_List = {0, nullptr}; }

bool ParticleLimitsAdd(Car_t* car, ParticleSysObjT* sys, s32 type) {
  auto& l = _ParticleLimits_List;
  if (!l.pEntries || !sys) return false;
  // A system borrowed again belongs to its new owner only.
  s32 k = 0;
  for (s32 i = 0; i < l.count; ++i)
    if (l.pEntries[i].pSys != sys) l.pEntries[k++] = l.pEntries[i];
  l.count = k;
  if (l.count >= PARTICLELIMIT_MAX_ENTRIES) return false;
  l.pEntries[l.count++] = {car, sys, type};
  return true;
}

s32 ParticleLimitsGetCount() { return _ParticleLimits_List.count; }
const ParticleLimitEntry_t* ParticleLimitsGetEntries() { return _ParticleLimits_List.pEntries; }

u8 ParticleLimitsAssignPriority(Car_t* car, s32 type) {
  if (!car) return 255;
  u8 p = 0;
  if (car->cPlayerIndex != -1 && car->cPlayerIndex != -2 && !CarIsRemote(car)) p += _ParticleLimits_iAddPriorityPlayer;
  if (type >= 0 && type < s32(PARTICLE_NUM_TYPES) && kSmokeStyle[type]) p += _ParticleLimits_iAddPrioritySmoke;
  p += _ParticleLimits_iAddPriorityVisibility[VisibilityClass(car)];
  return p;
}

void ParticleLimitsProcess() {
  auto& l = _ParticleLimits_List;
  if (!l.pEntries) return;
  s32 k = 0;
  for (s32 i = 0; i < l.count; ++i)
    if (l.pEntries[i].pSys && l.pEntries[i].pSys->active) l.pEntries[k++] = l.pEntries[i];
  l.count = k;
  for (s32 i = 0; i < l.count; ++i) {
    ParticleLimitEntry_t& e = l.pEntries[i];
    if (e.pSys->uExistPriority < 255) ParticleObjSystemPrioritySet(e.pSys, ParticleLimitsAssignPriority(e.pCar, e.iType));
  }
  if (l.count <= PARTICLELIMIT_MAX_SYSTEMS_DESIRED) return;
  ParticleSysObjT* cand = nullptr;
  for (s32 i = 0; i < l.count; ++i) {
    const ParticleLimitEntry_t& e = l.pEntries[i];
    if (!IsComputer(e.pCar)) continue;
    if (!cand || (e.pSys->uExistPriority < cand->uExistPriority && e.pSys->particlesPerSec > 0.0f)) cand = e.pSys;
  }
  if (cand) ParticleAutoDelZeroEmit(cand);
}
