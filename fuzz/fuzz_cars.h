// A field of zeroed cars on the main heap for the fuzz targets that drive
// car effects: every record a car points at, allocated once.
#pragma once
#include <cstdlib>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrackloc.h"

template <typename T>
T* FuzzAlloc(u32 n = 1) {
  void* p = MemHAllocMem(MEM_HEAP_MAIN, u32(sizeof(T)) * n, MEM_FLAG_ALIGN32, 0);
  if (!p) std::abort();
  std::memset(p, 0, sizeof(T) * n);
  return static_cast<T*>(p);
}

// CAR_MAX computer cars in `cars`.
inline void FuzzMakeCars() {
  cars = FuzzAlloc<Car_t>(CAR_MAX);
  for (s32 i = 0; i < CAR_MAX; ++i) {
    Car_t& c = cars[i];
    c.iCarIndex = i;
    c.cPlayerIndex = CAR_PLAYER_AI;
    c.pPhysObj = FuzzAlloc<PhysObj_t>();
    c.pPhysObj->uType = PHYSOBJ_TYPE_CAR;
    c.pSetup = FuzzAlloc<CarSetup_t>();
    c.pInfo = FuzzAlloc<CarInfo_t>();
    c.pTires = FuzzAlloc<CarTire_t>(4);
    c.pTrackLoc = FuzzAlloc<CarTrackLoc_t>();
    c.pDamage = FuzzAlloc<CarDamage_t>();
    c.pPhysics = FuzzAlloc<CarPhysics_t>();
    c.pBodyDamage = FuzzAlloc<CarBodyDamage_t>();
    c.pParticles = FuzzAlloc<CarParticle_t>();
    c.pBB = FuzzAlloc<PhysBB_t>();
  }
}
