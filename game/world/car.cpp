// Car record: the global records, their sub-record arrays, iteration and
// look-ups.
//
// [SECTION] Globals
// [SECTION] Allocation
// [SECTION] Iteration and look-ups
#include "game/world/car.h"

#include <cstdio>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "game/flow/gamemanager.h"
#include "game/ai/ai.h"
#include "game/world/bodydamage.h"
#include "game/world/collision.h"
#include "game/render/trackshadow.h"
#include "game/world/cardamage.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrackloc.h"
#include "platform/memmap.h"

// ---- [SECTION] Globals -------------------------------------------------------------------------
Car_t* cars;
Car_t* CarPace;
Car_t* CarLeader;
// One entry per local player; null entries are expected, and BDUpdatePlayerRepairs skips them.
Car_t* gPlayerCars[4];
s32 _NumCars;
u8 _CarInit;

// From here on, parallel arrays with one record per car, except the tires with four. The Car_t
// records only point into them, so they are allocated and freed together.
CarSetup_t* _CC_pCarSetup;
CarInfo_t* _CC_pCarInfo;
CarInput_t* _CC_pCarInput;
CarTrackLoc_t* _CC_pTrackLoc;
CarPlayerInfo_t* _CC_pPlayerInfo;
CarDamage_t* _CC_pCarDamage;
PhysObj_t* _CC_pCarPhysObj;
CarTire_t* _CC_pCarTire;
CarPhysics_t* _CC_pCarPhysics;
CarBodyDamage_t* _CC_pBodyDamage;
CarModMom_t* _CC_pModMom;
PhysBB_t* _CC_pPhysBB;
CarParticle_t* _CC_pParticle;
TrackShadowInfo_t* _CC_pTrackShadow;
CarRaceLogic_t* _CC_pRaceLogic;

// ---- [SECTION] Allocation -----------------------------------------------------------------------
namespace {
// Stores the result even when it is null, so after a failure FreeAll can tell what was allocated.
// The memory is zeroed, so a new record starts with null pointers and zero counters.
template <class T>
bool AllocArray(T** out, s32 count) {
  const u32 bytes = u32(sizeof(T)) * u32(count);
  void* p = MemHAllocMem(MEM_HEAP_MAIN, bytes, 0, 0);
  if (p) std::memset(p, 0, bytes);
  *out = static_cast<T*>(p);
  return p != nullptr;
}
// Nulling the pointer makes a second call harmless and lets CarFree see that nothing is left.
template <class T>
void FreeArray(T** p) {
  if (*p) MemFree(*p);
  *p = nullptr;
}
// Also works on a half-finished allocation, since arrays that were never reached are still null.
void FreeAll() {
  FreeArray(&_CC_pCarSetup);
  FreeArray(&_CC_pCarInfo);
  FreeArray(&_CC_pCarInput);
  FreeArray(&_CC_pTrackLoc);
  FreeArray(&_CC_pPlayerInfo);
  FreeArray(&_CC_pCarDamage);
  FreeArray(&_CC_pCarPhysObj);
  FreeArray(&_CC_pCarTire);
  FreeArray(&_CC_pCarPhysics);
  FreeArray(&_CC_pBodyDamage);
  FreeArray(&_CC_pModMom);
  FreeArray(&_CC_pPhysBB);
  FreeArray(&_CC_pParticle);
  FreeArray(&_CC_pTrackShadow);
  FreeArray(&_CC_pRaceLogic);
  FreeArray(&cars);
}
}  // namespace

// Returns true with all records linked, or false with everything undone, AI included. A count
// below 0 or above CAR_MAX becomes CAR_MAX, but AICarInit gets the count as it was passed.
bool _CarAlloc(s32 n) {
  AICarInit(n);
  if (n < 0 || n > CAR_MAX) n = CAR_MAX;
  // The car array always has CAR_MAX records, whatever n is, because the look-ups below check
  // against CAR_MAX. Cars past n keep null sub-record pointers. The chain stops at the first array
  // that fails.
  const bool ok = AllocArray(&cars, CAR_MAX) && AllocArray(&_CC_pCarSetup, n) && AllocArray(&_CC_pCarInfo, n) &&
                  AllocArray(&_CC_pCarInput, n) && AllocArray(&_CC_pTrackLoc, n) &&
                  AllocArray(&_CC_pPlayerInfo, n) && AllocArray(&_CC_pCarDamage, n) &&
                  AllocArray(&_CC_pCarPhysObj, n) && AllocArray(&_CC_pCarTire, 4 * n) &&
                  AllocArray(&_CC_pCarPhysics, n) && AllocArray(&_CC_pBodyDamage, n) &&
                  AllocArray(&_CC_pModMom, n) && AllocArray(&_CC_pPhysBB, n) && AllocArray(&_CC_pParticle, n) &&
                  AllocArray(&_CC_pTrackShadow, n) && AllocArray(&_CC_pRaceLogic, n);
  if (!ok) {
    std::fprintf(stderr, "veltra: out of memory for the car records\n");
    FreeAll();
    AICarShutdown();
    return false;
  }
  for (s32 i = 0; i < n; ++i) {
    Car_t& c = cars[i];
    c.pSetup = &_CC_pCarSetup[i];
    c.pInfo = &_CC_pCarInfo[i];
    c.pInput = &_CC_pCarInput[i];
    c.pTrackLoc = &_CC_pTrackLoc[i];
    c.pPlayerInfo = &_CC_pPlayerInfo[i];
    c.pDamage = &_CC_pCarDamage[i];
    c.pPhysObj = &_CC_pCarPhysObj[i];
    // Four tires in a row per car: car 3 owns entries 12 to 15.
    c.pTires = &_CC_pCarTire[4 * i];
    c.pPhysics = &_CC_pCarPhysics[i];
    c.pBodyDamage = &_CC_pBodyDamage[i];
    c.pModMom = &_CC_pModMom[i];
    c.pBB = &_CC_pPhysBB[i];
    c.pParticles = &_CC_pParticle[i];
    c.pTrackShadow = &_CC_pTrackShadow[i];
    c.pRaceLogic = &_CC_pRaceLogic[i];
    // The collider does not come from these arrays; CarFree releases it separately if one has been
    // attached.
    c.pCollider = nullptr;
  }
  return true;
}

// The count should cover every car that may hold a collider, because only those n cars have theirs
// released.
void CarFree(s32 n) {
  // Nothing was allocated (or a failed allocation already undid itself).
  if (!cars) return;
  AICarShutdown();
  if (n < 0 || n > CAR_MAX) n = CAR_MAX;
  for (s32 i = 0; i < n; ++i) {
    Car_t& c = cars[i];
    // Has to happen before FreeAll, which frees the records that hold the collider pointers.
    if (c.pCollider) ColCarReleaseCollider(c.pCollider);
    std::memset(&c, 0, sizeof c);
  }
  FreeAll();
  // These point into the car array just freed, so they must not outlive it.
  CarPace = nullptr;
  CarLeader = nullptr;
  for (Car_t*& p : gPlayerCars) p = nullptr;
}

// ---- [SECTION] Iteration and look-ups -----------------------------------------------------------------
Car_t* GetFirstCar() { return CarIsActive() ? &cars[0] : nullptr; }

// Ends at the game's car count or at CAR_MAX, whichever is lower: with 3 cars, index 2 gives null.
// A null car also gives null, which ends a loop cleanly.
Car_t* GetNextCar(Car_t* car) {
  if (!CarIsActive() || !car) return nullptr;
  const s32 last = GameGetNumCars() - 1;
  if (car->iCarIndex >= last || car->iCarIndex >= CAR_MAX - 1) return nullptr;
  return &cars[car->iCarIndex + 1];
}

u8 CarIsActive() { return _CarInit; }

// Indices -2 and -1 become 0 and 1 after the addition and fail the test, while player 0 becomes 2
// and passes. A remote car is not human, whatever its index.
u8 CarIsHuman(const Car_t* car) { return u8(car->cPlayerIndex + 2) > 1 && car->iRemote == 0 ? 1 : 0; }
s32 CarGetDriverId(const Car_t* car) { return car->pInfo ? car->pInfo->iDriverId : -1; }
PhysObj_t* CarGetPhysObj(Car_t* car) { return car->pPhysObj; }
PhysBB_t* CarGetBoundingBox(Car_t* car) { return car->pBB; }

CarPhysics_t* CarGetPhysics() { return _CC_pCarPhysics; }

// Searches only the racers, so a car beyond that count is not found even if its driver matches.
// The first match wins.
Car_t* CarLookupCarByDriverID(s32 driverId) {
  if (!cars) return nullptr;
  const s32 racers = GameGetNumRacers();
  for (s32 i = 0; i < racers && i < CAR_MAX; ++i)
    if (cars[i].pInfo && cars[i].pInfo->iDriverId == driverId) return &cars[i];
  return nullptr;
}

// The reverse of CarToSlot, with 0 standing for no car. A slot is accepted only if it falls
// exactly on the start of a record: an offset of two record sizes gives cars[2], and one byte more
// gives null.
Car_t* CarFromSlot(u32 slot) {
  if (!cars || slot == 0) return nullptr;
  const u32 base = plat::MemMapAddr(cars);
  // Without this test the unsigned subtraction below would wrap for a slot under the base.
  if (slot < base) return nullptr;
  const u32 offset = slot - base;
  if (offset % u32(sizeof(Car_t)) != 0 || offset / u32(sizeof(Car_t)) >= u32(CAR_MAX)) return nullptr;
  return &cars[offset / u32(sizeof(Car_t))];
}

u32 CarToSlot(const Car_t* car) { return car ? plat::MemMapAddr(car) : 0; }

// An index outside 0 to 3 gives null, just like a player without a car.
Car_t* CarGetPlayerCar(s32 localPlayer) {
  return localPlayer >= 0 && localPlayer < 4 ? gPlayerCars[localPlayer] : nullptr;
}

// Before the cars exist every car is taken to sit in the stall of its index.
s32 CarGetPitStall(s32 carIndex) {
  if (!cars || carIndex < 0 || carIndex >= CAR_MAX) return carIndex;
  return cars[carIndex].iPitStall;
}

// Copies three bytes to each output. Both are left untouched when the player has no car or the car
// no info, so the caller should set defaults first.
void CarGetPlayerTeamColors(s32 localPlayer, u8* colorA, u8* colorB) {
  const Car_t* car = CarGetPlayerCar(localPlayer);
  if (!car || !car->pInfo) return;
  std::memcpy(colorA, car->pInfo->aColors, 3);
  std::memcpy(colorB, car->pInfo->aColors + 3, 3);
}

// Copies the whole setup by value; the car must have its info record.
void CarGetDefaultCarSetup(const Car_t* car, DefaultCarSetupT* setup) { *setup = car->pInfo->setup; }
