// Car-particle payloads of 28 bytes, with any car slot, type and index,
// through the event handler, the spark update and generator, the particle
// update and the flame trail. The race's pools come from the effects file
// the writer makes and a small pool table; the 44 car records live in the
// engine heap so that payloads can name them. Every slot a handler fills
// must hold a system of a pool, and at most eight patches may burn.
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/tmrender/tmrender.h"
#include "dbbuild/dbbuild.h"
#include "fuzz_setup.h"
#include "game/ai/aicore.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/race/eventqueue.h"
#include "game/race/racemanager_local.h"
#include "game/render/effects.h"
#include "game/render/evparticles.h"
#include "game/render/flametrail.h"
#include "game/render/particles.h"
#include "game/render/presrand.h"
#include "game/render/shaders.h"
#include "game/render/sparks.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrackloc.h"
#include "partparm/partparm.h"
#include "platform/gx.h"
#include "fuzz_render_setup.h"
#include "fuzz_cars.h"

namespace {
constexpr u32 kChunk = 28;

void ResetCar(Car_t& c) {
  PhysObj_t& b = *c.pPhysObj;
  MatMakeUnitMatrix(&b.mOrientation);
  b.vXAxis = {1, 0, 0, 0};
  b.vYAxis = {0, 1, 0, 0};
  b.vZAxis = {0, 0, 1, 0};
  b.vPosition = b.vVelocity = b.vMomentum = {0, 0, 0, 0};
  c.pTrackLoc->vGroundPlane = {0, 0, 1, 0};
  c.pTrackLoc->ground.kind = PTK_POLY_OFFTRACK;
  std::memset(c.pParticles, 0, sizeof(CarParticle_t));
  std::memset(c.pDamage, 0, sizeof(CarDamage_t));
  std::memset(c.pBodyDamage, 0, sizeof(CarBodyDamage_t));
}

void SetUpOnce() {
  static bool up = [] {
    VELTRA_LSAN_DISABLE();
    FuzzMemUp(0xC00000);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    FuzzDbHeapUp(0);
    DSInit();
    ObjInit(17);
    FuzzRenderUp();
    TexInit(MEM_HEAP_MAIN, 8, 8);
    // Three systems of every type for one player.
    std::string table = "table YSCP 100\ncol YTRP int 32\ncol LPMN int 32\ncol RAPN int 32\n";
    for (u32 t = 0; t < PARTICLE_NUM_TYPES; ++t) table += "row " + std::to_string(t) + " 1 3\n";
    std::vector<u8> image;
    std::string error;
    if (!dbbuild::BuildImage(table, &image, &error)) std::abort();
    static std::vector<u8> keep = image;
    QDbCreate(DB_VRDB, 0xB4000);
    QDbExtLoadFromMemory(DB_VRDB, keep.data(), u32(keep.size()), QDB_LOADTYPE_REPLACE);
    QDbTblDefaultDbPush(DB_VRDB, nullptr, nullptr);
    QDbSQLInit(5, 1270, 400, 30, 150);
    const std::string root = FuzzDiscUp("/tmp/fuzz_carparticles.XXXXXX");
    if (!partparm::WriteEffectDat(root, &error)) std::abort();
    ResInit(8);
    ResManInit();
    ResManOpenResource(3);
    ParticlesInit(1);
    ParticleLimitsInit();
    FuzzMakeCars();
    EQInitEventQueueSystem();
    VELTRA_LSAN_ENABLE();
    return true;
  }();
  (void)up;
}

bool InPool(const ParticleSysObjT* s) {
  for (u32 t = 0; t < PARTICLE_NUM_TYPES; ++t) {
    const ParticlePoolT* pool = ParticlePoolGet(ParticlesGetPoolID(t));
    for (u32 i = 0; pool && i < pool->numSystems; ++i)
      if (pool->psysList[i] == s) return true;
  }
  return false;
}

void Check() {
  if (_FlameTrail_iNumEmitters < 0 || _FlameTrail_iNumEmitters > FLAMETRAIL_NUM_EMITTERS) std::abort();
  for (s32 i = 0; i < CAR_MAX; ++i) {
    const CarParticle_t& p = *cars[i].pParticles;
    const ParticleEmitter_t* slots[] = {p.pFuelTankFire, p.pEngineFire, p.pFuelTankSmoke, p.pEngineSmoke,
                                        p.pBlackSmoke,   p.pEngineFire2, p.pDamageSmoke};
    for (const ParticleEmitter_t* e : slots)
      if (e && !InPool(reinterpret_cast<const ParticleSysObjT*>(e))) std::abort();
    for (s32 w = 0; w < 4; ++w)
      for (const ParticleEmitter_t* e : {p.apTireSmoke[w], p.apRubber[w], p.apShortLived[w]})
        if (e && !InPool(reinterpret_cast<const ParticleSysObjT*>(e))) std::abort();
    for (s32 k = 0; k < SPARKS_NUM_KINDS; ++k)
      if (ParticleSysObjT* s = SparksGetSystem(i, k); s && !InPool(s)) std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  if (size > 64 * kChunk) return 0;
  ParticlesResetAllDefault();
  SparksInit();
  EQFlushDelayedEvents();
  EQProcessEvents();
  for (s32 i = 0; i < CAR_MAX; ++i) ResetCar(cars[i]);
  for (AICarData_t& d : _AICar_aData) d.bOutOfRace = 0;
  _gmData.numRacers = 8;
  PresRandSeed(u32(size));
  for (size_t at = 0; at + kChunk <= size; at += kChunk) {
    RaceEventCarParticles_T p;
    std::memcpy(&p, data + at, kChunk);
    // Byte 0 below 0xC0 names a record; the rest stay raw slots.
    const u8 sel = data[at];
    Car_t& car = cars[sel % CAR_MAX];
    if (sel < 0xC0) p.car = EQCarToSlot(&car);
    // Byte 1 shapes the car: blown tyres, on its roof, moving, retired.
    const u8 shape = data[at + 1];
    car.pDamage->uTireFlags = shape & 0xF;
    if (shape & 0x10) {
      car.pPhysObj->vZAxis = {0, 0, -1, 0};
      car.pPhysObj->mOrientation.m[10] = -1;
    } else {
      car.pPhysObj->vZAxis = {0, 0, 1, 0};
      car.pPhysObj->mOrientation.m[10] = 1;
    }
    const f32 v = f32(shape >> 5) * 0.5f;
    car.pPhysObj->vVelocity = {v, v, 0, 0};
    car.pPhysObj->vMomentum = {v * 50, 0, 0, 0};
    car.pPhysObj->mOrientation.m[7] += v;
    car.pPhysObj->vPosition.vy += v;
    _AICar_aData[car.iCarIndex].bOutOfRace = (shape & 0xE0) == 0xE0;
    car.pTires[p.tire & 3].uSurface = p.surface;
    car.pBodyDamage->aiZoneState[9] = p.zone & 3;
    // Any model number, out-of-range ones included; a non-finite or huge
    // intensity names model 99 (converting it would be undefined).
    const bool modelFits = std::isfinite(p.intensity) && p.intensity >= 0.0f && p.intensity < 4.0e9f;
    car.pSetup->uCarModel = modelFits ? u32(p.intensity) : 99u;
    EvParticlesHandlePayload(&p);
    const Vec4_t vel = {v * 60, v * 60, 0, 0};
    SparksSystemUpdateAll(car.iCarIndex, &vel);
    SparksSystemUpdateAll(s32(p.particleType), &vel);
    _RM_uProcessedTicks = 1 + (data[at + 2] & 15);
    SparksGenerateRandomEffects();
    EQProcessEvents();
    ParticlesUpdateAll(1);
    FlameTrailUpdate(1);
    ParticleLimitsProcess();
    Check();
  }
  // A reset leaves nothing burning.
  FlameTrailReset();
  if (_FlameTrail_iNumEmitters != 0) std::abort();
  return 0;
}
