// Race particles: the 25 particle types as pools of identical systems that
// the car effects borrow, their custom emission and motion, their drawing as
// camera-facing quads and the per-car budget that keeps their number down.
#pragma once
#include "Source/Common/animtexlib/animtexlib.h"
#include "Source/Common/particlelib/particlelib.h"
#include "platform/types.h"

struct Car_t;
struct ResFileT;

// ---- [SECTION] types and requests ------------------------------------------------------
enum ParticleTypeE : u32 {
  PARTICLE_BACKFIRE = 0,
  PARTICLE_COLLISION_DEBRIS = 1,
  PARTICLE_COLLISION_PUFF_DIRT = 2,
  PARTICLE_COLLISION_PUFF = 3,
  PARTICLE_CORNER_DUST = 4,
  PARTICLE_ENGINE_FIRE = 5,
  PARTICLE_ENGINE_SMOKE = 6,
  PARTICLE_ENGINE_SMOKE2 = 7,
  PARTICLE_ENGINE_SMOKE_EXTRA = 8,
  PARTICLE_BOTTOM_OUT_WORLD = 9,
  PARTICLE_FUELTANK_FIRE = 10,
  PARTICLE_FUELTANK_SMOKE = 11,
  PARTICLE_ENGINE_FIRE2 = 12,
  PARTICLE_SPARKS_BOTTOM = 13,
  PARTICLE_SPARKS_KIND8 = 14,
  PARTICLE_SPARKS_KIND2 = 15,
  PARTICLE_SPARKS_WALL = 16,
  PARTICLE_SPARKS_WALL_TRAIL = 17,
  PARTICLE_SPARKS_RIM = 18,
  PARTICLE_TIRE_SMOKE_GRASS = 19,
  PARTICLE_TIRE_DEBRIS = 20,
  PARTICLE_TIRE_SMOKE_DIRT = 21,
  PARTICLE_TIRE_SMOKE = 22,
  PARTICLE_TIRE_PEEL = 23,
  PARTICLE_FLAME_TRAIL = 24,
  PARTICLE_NUM_TYPES = 25,
};
// A type's parameter file in the effects resource file.
extern const u16 _ParticleRes[PARTICLE_NUM_TYPES];
// The effects file's particle textures.
constexpr u32 PARTICLE_NUM_TEXTURES = 7;
extern const u16 _ParticleTexRes[PARTICLE_NUM_TEXTURES];
// A type without a pool.
constexpr u16 PARTICLE_NO_POOL = 25;
// The library's start values the module fixes.
constexpr u16 PARTICLES_MAX_PER_SYSTEM = 70;
constexpr u32 PARTICLES_POOL_HEAP_SIZE = 235200;
constexpr u16 PARTICLES_NUM_ROOSTER_TAILS = 88;

// A borrow request: parent transform in world space, local transform in the
// parent's Z-up frame (or null), collision planes (normal, constant) and the
// owning car.
struct Particles_parm_t {
  u32 type;
  const Mat_t* pParentXform;
  const Mat_t* pLocalXform;
  u32 numColPlanes;
  const Vec4_t* pColPlanes;
  Car_t* pCar;
};
struct RoosterTailComplex_t {
  ParticleSysObjT* apSystems[3];
};

// ---- [SECTION] pools (particles.cpp) ------------------------------------------------------
// ParticlesInit and the rest of the flow calls are declared in effects.h.
// Borrows a system of the request's type; null before start, for a type
// outside 0..24 or when the pool has none left.
ParticleSysObjT* ParticleAdd(const Particles_parm_t* pParm);
// Returns an active system to its pool at once.
void ParticleDel(ParticleSysObjT* pSys);
// The system emits no more and returns itself once its last particle died.
void ParticleAutoDelZeroEmit(ParticleSysObjT* pSys);
// The system keeps emitting and returns itself when it has no particles.
void ParticleAutoDelZeroParticles(ParticleSysObjT* pSys);
// The emitter's world position becomes the last emitter position.
void ParticlesInitEmitPos(ParticleSysObjT* pSys);
// Prepares distance emission: the rate becomes particles per unit.
void ParticlesInitDistEmit(ParticleSysObjT* pSys);
void ParticleUpdateRoosterTail(RoosterTailComplex_t* pTail, Car_t* pCar);
void ParticlesSetFrozen(u8 bFrozen);
void ParticlesReset(u16 poolId);
u16 ParticlesGetPoolID(u32 type);
u16 ParticlesGetMaxNumSystems();
u8 ParticlesIsInit();
// The systems advanced by the last update, in list order.
u32 ParticlesGetDrawCache(ParticleSysObjT* const** ppSystems);
// The plane record of a pool (normal, point), null outside 0..24.
const Vec3_t* ParticlesGetColPlane(u16 poolId);
// The emission transform of a system in world terms: parent (when set) x a
// quarter turn about x x local (when set).
void ParticlesEmitXform(const ParticleSysObjT* pSys, Mat_t* pOut);

// ---- [SECTION] custom behaviours (particles_custom.cpp) -------------------------------------
void _ParticlesDistEmitGenNew(ParticleSysObjT* pSys, f32 T);
void _ParticlesGrowthStuntUpdate(ParticleSysObjT* pSys, f32 T);
void _ParticlesFlamesGenNew(ParticleSysObjT* pSys, f32 T);
void _ParticlesFlamesUpdate(ParticleSysObjT* pSys, f32 T);
// A float as an unsigned count: negative and NaN give 0, values past the
// range its largest.
u32 ParticlesCountOf(f32 v);

// ---- [SECTION] drawing (llparticles.cpp) ---------------------------------------------------
void LLParticlesInit();
void LLParticlesShutdown();
void LLParticlesDrawSetup();
s32 LLParticlesDraw(ObjHdr_t* pObj, s32 viewport);
void LLParticlesDrawDone();
void LLParticlesResetBuffer();
void LLParticlesLoadAnimTexLib(AnimTexRes* pRes, AnimTexObj_t** ppOut, ResFileT* pFile);
void LLParticlesUnLoadAnimTexLib(AnimTexObj_t** ppTex);
// The colour of a smooth three-node ramp at t from its three colours.
Vec3_t LLParticlesSmoothRamp(const Vec3_t c[3], f32 t);
// Vertices announced by the last drawn system (four per live particle).
u32 LLParticlesLastVertexCount();

// ---- [SECTION] limits (particlelimits.cpp) ----------------------------------------------------
constexpr s32 PARTICLELIMIT_MAX_SYSTEMS_DESIRED = 15;
constexpr s32 PARTICLELIMIT_MAX_ENTRIES = 182;
struct ParticleLimitEntry_t {
  Car_t* pCar;
  ParticleSysObjT* pSys;
  s32 iType;
};
u8 ParticleLimitsAssignPriority(Car_t* pCar, s32 type);
// Adds a car's system while the list has room; false otherwise.
bool ParticleLimitsAdd(Car_t* pCar, ParticleSysObjT* pSys, s32 type);
s32 ParticleLimitsGetCount();
const ParticleLimitEntry_t* ParticleLimitsGetEntries();
