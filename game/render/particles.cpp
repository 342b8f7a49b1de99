// Race particles: one pool per particle type, built at start from the
// effects file's parameter files and the game database's pool sizes; effects
// borrow systems, the race manager advances them once a frame and the race
// frame draws the ones advanced.
//
// [SECTION] tables and state
// [SECTION] start and stop
// [SECTION] borrowing
// [SECTION] update, drawing and resets
#include "game/render/particles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/render/effects.h"
#include "game/world/car.h"
#include "game/world/physobj.h"

// ---- [SECTION] tables and state -------------------------------------------------------------
const u16 _ParticleRes[PARTICLE_NUM_TYPES] = {17, 15, 14, 12, 24, 1, 0, 23, 18, 8, 20, 19, 21,
                                              6,  7,  4,  2,  3,  5, 25, 16, 13, 10, 11, 22};
// The position in this table is also the texture's slot in _Particles_apTextures.
const u16 _ParticleTexRes[PARTICLE_NUM_TEXTURES] = {26, 27, 29, 30, 31, 32, 33};

namespace {
constexpr u32 kEffectsFile = 3;
constexpr u16 kAnimTexNodes = 15;
constexpr u16 kCustomSlots = 25;
// A full turn is 1 << 24 angle units, so a quarter is 4194304.
constexpr AngleT kQuarterTurn = 1 << 22;
constexpr u32 kParticleSeed = 0x5EED0091u;

// select sum('RAPN') into :i32 from 'YSCP' where 'LPMN' = :i32
constexpr char kSqlNumSystems[] = "\x91 \xAE('RAPN') \x97 \x82 \x96 'YSCP' \x94 'LPMN' = \x82";
// declare :cursor cursor for select * from 'YSCP' where 'LPMN' = :i32 order by 'YTRP'
constexpr char kSqlPoolRows[] = "\xA4 \x8A \xA7 \xA9 \x91 * \x96 'YSCP' \x94 'LPMN' = \x82 \xA0 \xA1 'YTRP'";
// fetch next :cursor 'RAPN' into :i32
constexpr char kSqlFetchPool[] = "\x93 next \x8A 'RAPN' \x97 \x82";

// ParticlesGetColPlane returns the address of the normal, and its callers find the point as the
// next Vec3_t, so the two must stay adjacent and in this order.
struct ColPlane {
  Vec3_t normal;
  Vec3_t point;
};

// ParticlesInit overwrites maxNumSystems and poolHeapSize before the library starts; the other
// values go in as written here.
ParticleSysInitParms _PSysInitParms = {8, 0, PARTICLES_MAX_PER_SYSTEM, 60, 32.0f, 1, 0, 25, PLIB_SPACE_Z_UP,
                                       LLParticlesDraw, 0};
// Pool id by particle type. Before the first start the entries are 0, which is not the no-pool
// mark, so ParticleAdd checks _Particles_bInit first.
u16 _PartPools[PARTICLE_NUM_TYPES];
// Indexed by pool id, not by type. A record is in the parent's Z-up frame and is shared by the
// pool's systems: the latest borrow with a plane sets it for them all.
ColPlane _Particles_pColPlaneArray[PARTICLE_NUM_TYPES];
// The systems advanced by the last update, which are the ones drawn. The array is sized once at
// start for every system in the library's list.
struct {
  u16 count;
  u16 capacity;
  ParticleSysObjT** pSystems;
} _Particles_SysCache;
f32 _Particles_fTickLengthSec;
f32 _Particles_fUpdatesPerSec;
u8 _Particles_bInit;
u8 _Particles_bFrozen;
ResFileT* ParticlesRes;
AnimTexObj_t* _Particles_apTextures[PARTICLE_NUM_TEXTURES];
RoosterTailComplex_t _apsActiveRoosterTails[PARTICLES_NUM_ROOSTER_TAILS];
u8 Particles_abRequestNewRoosterTails[PARTICLES_NUM_ROOSTER_TAILS];

constexpr Mat_t kUnit = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// Matrices hold their translation in elements 3, 7 and 11 and act on column vectors. A quarter
// turn takes (0, 1, 0) to (0, 0, 1), so the library's up axis becomes the game's.
Mat_t RotX(AngleT a) {
  f32 s, c;
  MathSinCos(a, &s, &c);
  Mat_t m = kUnit;
  m.m[5] = c;
  m.m[6] = -s;
  m.m[9] = s;
  m.m[10] = c;
  return m;
}
Mat_t Mul(const Mat_t& a, const Mat_t& b) {
  Mat_t r;
  MatMulMatrices4x4(&r, &a, &b);
  return r;
}
// Turns without moving, as normals and directions need; Xform adds the translation for points.
Vec3_t Rot(const Mat_t& m, const Vec3_t& v) {
  return {m.m[0] * v.vx + m.m[1] * v.vy + m.m[2] * v.vz, m.m[4] * v.vx + m.m[5] * v.vy + m.m[6] * v.vz,
          m.m[8] * v.vx + m.m[9] * v.vy + m.m[10] * v.vz};
}
Vec3_t Xform(const Mat_t& m, const Vec3_t& v) {
  const Vec3_t r = Rot(m, v);
  return {r.vx + m.m[3], r.vy + m.m[7], r.vz + m.m[11]};
}

// List nodes hold pointers to object headers, and the cast relies on the header being the first
// member of the system. The next node is looked up after f returns, so f must leave the current
// node in the list.
template <typename F>
void ForEachSystem(F f) {
  ObjListHdr_t* l = ParticleLibGetSysList();
  if (!l || !l->pList) return;
  for (void* e = DSGetListNode(l->pList, DS_LIST_START); e; e = DSNextListNode(l->pList, e)) {
    ObjHdr_t* o = *static_cast<ObjHdr_t**>(e);
    if (o) f(reinterpret_cast<ParticleSysObjT*>(o));
  }
}

// Forgets the pointers only; the systems they name are not returned to their pools here.
void ClearRoosterTails() {
  std::memset(_apsActiveRoosterTails, 0, sizeof _apsActiveRoosterTails);
  std::memset(Particles_abRequestNewRoosterTails, 0, sizeof Particles_abRequestNewRoosterTails);
}

// The pool sizes of the database's rows for the number of local players,
// by type; the count of rows (at most 25).
u32 PoolSizes(s32 players, s32 sizes[PARTICLE_NUM_TYPES]) {
  QDbExprCursor_t cur{};
  QDbReturn_t ret{};
  u32 n = 0;
  const QDbErrorE declared = QDbCompilePerformOp(&ret, kSqlPoolRows, &cur, players);
  if (declared == QDB_ERROR_NONE) {
    s32 size = 0;
    // The row's place in the sorted result is the type: the third row gives the size for type 2.
    // The bound is tested before the fetch, so surplus rows cannot run past the array.
    while (n < PARTICLE_NUM_TYPES && QDbCompilePerformOp(nullptr, kSqlFetchPool, &cur, &size) == QDB_ERROR_NONE)
      sizes[n++] = size;
  }
  if (declared == QDB_ERROR_NONE || declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&cur);
  return n;
}

void BuildPools(s32 players) {
  s32 sizes[PARTICLE_NUM_TYPES] = {};
  const u32 n = PoolSizes(players, sizes);
  if (!ParticlesRes) return;
  // The files are read in the order they lie in the effects file.
  u16 order[PARTICLE_NUM_TYPES];
  for (u32 t = 0; t < n; ++t) order[t] = u16(t);
  // With all 25 rows present the reading starts with types 6, 5, 16 and 17, whose files are 0, 1,
  // 2 and 3. The results are stored by type again, so the pools below are still created in type
  // order.
  std::sort(order, order + n, [](u16 a, u16 b) { return _ParticleRes[a] < _ParticleRes[b]; });
  void* loaded[PARTICLE_NUM_TYPES] = {};
  for (u32 k = 0; k < n; ++k) loaded[order[k]] = ResLoad(ParticlesRes, _ParticleRes[order[k]], MEM_HEAP_MAIN);
  static ParticleSysParmT parms;
  for (u32 t = 0; t < n; ++t) {
    // A type without a file or with a size of zero or less gets no pool, and borrowing it then
    // gives null.
    if (!loaded[t] || sizes[t] <= 0) continue;
    // The one static block serves each type in turn, so it is cleared lest values of the previous
    // type remain.
    std::memset(static_cast<void*>(&parms), 0, sizeof parms);
    if (!ParticleParmLoad(&parms, loaded[t], ResGetSize(ParticlesRes, _ParticleRes[t]), 0)) continue;
    const PPoolID id = ParticlePoolCreate(u16(std::min(sizes[t], 0xFFFF)), &parms);
    // The library's failure value is turned into the module's own mark, the one tested everywhere
    // else.
    _PartPools[t] = id == PPOOL_NONE ? PARTICLE_NO_POOL : id;
  }
  for (u32 t = 0; t < n; ++t)
    if (loaded[t]) ResUnLoad(ParticlesRes, _ParticleRes[t]);
}

// Functions are registered by pool id, so the pools must exist first. The flames pair belongs
// together: the generator sets the reach and growth that the update reads from maxPPS and minPPS.
void SetCustomBehaviours() {
  ParticleLibInitCustomBehavior(kCustomSlots);
  for (u32 t : {PARTICLE_TIRE_SMOKE, PARTICLE_TIRE_PEEL, PARTICLE_TIRE_SMOKE_GRASS, PARTICLE_TIRE_SMOKE_DIRT}) {
    if (_PartPools[t] == PARTICLE_NO_POOL) continue;
    ParticleLibCustomSetGenNewFunc(_ParticlesDistEmitGenNew, _PartPools[t]);
    ParticleLibCustomSetUpdateFunc(_ParticlesGrowthStuntUpdate, _PartPools[t]);
  }
  for (u32 t : {PARTICLE_ENGINE_FIRE, PARTICLE_ENGINE_FIRE2, PARTICLE_FUELTANK_FIRE}) {
    if (_PartPools[t] == PARTICLE_NO_POOL) continue;
    ParticleLibCustomSetGenNewFunc(_ParticlesFlamesGenNew, _PartPools[t]);
    ParticleLibCustomSetUpdateFunc(_ParticlesFlamesUpdate, _PartPools[t]);
  }
}
}  // namespace

// ---- [SECTION] start and stop -----------------------------------------------------------------
void ParticlesInit(s32 numLocalPlayers) {
  // A second start first tears down the running one, so pools, textures and the draw list are not
  // leaked.
  if (_Particles_bInit) ParticlesShutdown();
  for (ColPlane& p : _Particles_pColPlaneArray) p = {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  for (u16& id : _PartPools) id = PARTICLE_NO_POOL;
  ParticlesRes = ResManGetResource(kEffectsFile);
  AnimTexLibInitParms_t tp{kAnimTexNodes};
  AnimTexLibInit(&tp);
  std::memset(_Particles_apTextures, 0, sizeof _Particles_apTextures);
  if (ParticlesRes) {
    AnimTexRes res[PARTICLE_NUM_TEXTURES];
    for (u32 i = 0; i < PARTICLE_NUM_TEXTURES; ++i) res[i] = {nullptr, _ParticleTexRes[i]};
    LLParticlesLoadAnimTexLib(res, _Particles_apTextures, ParticlesRes);
  }
  ClearRoosterTails();
  s32 total = 0;
  // If the query fails there is room for no systems, whatever it may have written to total.
  if (QDbCompilePerformOp(nullptr, kSqlNumSystems, &total, numLocalPlayers) != QDB_ERROR_NONE) total = 0;
  _PSysInitParms.maxNumSystems = u16(std::clamp(total, 0, 0xFFFF));
  _PSysInitParms.poolHeapSize = PARTICLES_POOL_HEAP_SIZE;
  // If the library does not start, the pool table keeps its no-pool marks. The module still counts
  // as started, and ParticleAdd returns null.
  if (ParticleLibInit(&_PSysInitParms) == 0) {
    // The library's own stream, never the race's, seeded alike every start
    // so pictures repeat.
    ParticleLibSeed(kParticleSeed);
    BuildPools(numLocalPlayers);
    SetCustomBehaviours();
  }
  u32 systems = 0;
  // Counted after the pools are built, so the draw list has room for each system that can be
  // advanced.
  ForEachSystem([&](ParticleSysObjT*) { ++systems; });
  _Particles_SysCache.capacity = u16(std::min<u32>(systems, 0xFFFF));
  _Particles_SysCache.count = 0;
  _Particles_SysCache.pSystems =
      systems ? static_cast<ParticleSysObjT**>(MemHAllocMem(MEM_HEAP_MAIN, systems * u32(sizeof(void*)), 0, 0))
              : nullptr;
  // Without the array, systems are still advanced but none is recorded, so nothing is drawn.
  if (!_Particles_SysCache.pSystems) _Particles_SysCache.capacity = 0;
  LLParticlesInit();
  _Particles_fTickLengthSec = ParticleLibGetTickLengthSec();
  _Particles_fUpdatesPerSec = f32(ParticleLibGetUpdatesPerSec());
  _Particles_bInit = 1;
  _Particles_bFrozen = 0;
}

void ParticlesShutdown() {
  // Makes a repeated call harmless. The textures are unloaded below while the texture library is
  // still running.
  if (!_Particles_bInit) return;
  ParticleLibShutdownCustomBehavior();
  LLParticlesUnLoadAnimTexLib(_Particles_apTextures);
  ParticleLibShutdown();
  AnimTexLibShutdown();
  for (u16& id : _PartPools) id = PARTICLE_NO_POOL;
  if (_Particles_SysCache.pSystems) MemFree(_Particles_SysCache.pSystems);
  _Particles_SysCache = {};
  LLParticlesShutdown();
  ParticlesRes = nullptr;
  _Particles_bInit = 0;
  _Particles_bFrozen = 0;
}

u8 ParticlesIsInit() { return _Particles_bInit; }
u16 ParticlesGetPoolID(u32 type) { return type < PARTICLE_NUM_TYPES ? _PartPools[type] : PARTICLE_NO_POOL; }
u16 ParticlesGetMaxNumSystems() { return _PSysInitParms.maxNumSystems; }
const Vec3_t* ParticlesGetColPlane(u16 poolId) {
  return poolId < PARTICLE_NUM_TYPES ? &_Particles_pColPlaneArray[poolId].normal : nullptr;
}

// ---- [SECTION] borrowing ------------------------------------------------------------------------
void ParticlesEmitXform(const ParticleSysObjT* s, Mat_t* out) {
  // Read from right to left: the local transform acts first in library space, the quarter turn
  // carries the result to Z-up, and the parent places it in the world. A missing parent counts as
  // the identity.
  Mat_t M = s->hasParentXform && s->pParentXform ? *s->pParentXform : kUnit;
  M = Mul(M, RotX(kQuarterTurn));
  if (s->useLocalXform) M = Mul(M, s->localXform);
  *out = M;
}

ParticleSysObjT* ParticleAdd(const Particles_parm_t* p) {
  if (!_Particles_bInit || !p || p->type >= PARTICLE_NUM_TYPES) return nullptr;
  const u16 pool = _PartPools[p->type];
  if (pool == PARTICLE_NO_POOL) return nullptr;
  ParticleSysObjT* s = ParticlePoolBorrow(pool);
  if (!s) return nullptr;
  // The pointer is kept, not the matrix, so the system follows its parent as it moves. The matrix
  // must stay valid for as long as the system is in use.
  s->pParentXform = p->pParentXform;
  s->hasParentXform = 1;
  if (s->emitterType != PET_LINESEG) {
    s->bSpreadEmission = 1;
    // Starts the path at the parent, so that the first step does not stretch from where an earlier
    // borrower left off.
    if (p->pParentXform) s->LastEmitterPos = {p->pParentXform->m[3], p->pParentXform->m[7], p->pParentXform->m[11]};
  }
  // The local transform is given in the game's Z-up terms: it is carried
  // into the library's space.
  Mat_t L = kUnit;
  // A local offset of (0, 0, 2), two units up in the game, becomes (0, 2, 0) here. The quarter
  // turn in ParticlesEmitXform later brings it back to (0, 0, 2).
  if (p->pLocalXform) L = Mul(Mul(RotX(-kQuarterTurn), *p->pLocalXform), RotX(kQuarterTurn));
  // A transform the system already has stays innermost and so acts before the requested one.
  if (s->useLocalXform) L = Mul(L, s->localXform);
  s->localXform = L;
  s->useLocalXform = 1;
  // Planes left by an earlier borrower must not act on the new one.
  PsysColExtClearAll(s);
  for (u32 i = 0; p->pColPlanes && i < p->numColPlanes; ++i) {
    PColExtNodeT n{};
    n.colType = PCOL_PLANE;
    n.colData.planeData.planeEq = p->pColPlanes[i];
    // When a plane is refused the rest are dropped, but the system is still handed out.
    if (PsysColExtAdd(s, &n) < 0) break;
  }
  if (s->collisionType == PCOL_PLANE && pool < PARTICLE_NUM_TYPES) {
    PColPlaneTypeT own;
    std::memcpy(&own, s->collisionData, sizeof own);
    // The system's own plane is in library space. The local transform and the quarter turn bring
    // it into the parent's frame, and ParticlesUpdateAll applies the parent at each update.
    const Mat_t T = Mul(RotX(kQuarterTurn), s->localXform);
    _Particles_pColPlaneArray[pool] = {Rot(T, own.planeNorm), Xform(T, own.planePoint)};
  }
  if (p->pCar) {
    // The owning car: "BotOutSm" systems draw at it, and the budget counts it.
    s->pad0 = u8(CarGetIndex(p->pCar));
    // The result is ignored on purpose of the flow: with the list full the system still runs, but
    // outside the budget.
    ParticleLimitsAdd(p->pCar, s, s32(p->type));
  }
  return s;
}

void ParticleDel(ParticleSysObjT* s) {
  if (s && s->active) ParticlePoolReturn(s);
}

// The timed end with a value of 0 is due at once. Both rates are cleared because particlesPerSec
// drives emission by time and emitterSpeed drives the distance emitter.
void ParticleAutoDelZeroEmit(ParticleSysObjT* s) {
  if (!s) return;
  s->controllerType = PCT_SELF;
  s->termCond = PTERM_TIMED;
  s->termVal = 0.0f;
  s->particlesPerSec = 0.0f;
  s->emitterSpeed = 0.0f;
}

void ParticleAutoDelZeroParticles(ParticleSysObjT* s) {
  if (!s) return;
  s->controllerType = PCT_SELF;
  s->termCond = PTERM_EMISSION;
  // Takes the rate as it stands now, so a later change of particlesPerSec does not reach the end
  // condition.
  s->termVal = s->particlesPerSec;
}

void ParticlesInitEmitPos(ParticleSysObjT* s) {
  if (!s) return;
  Vec3_t P;
  EmitterGetNewPos(&P, s);
  Mat_t M;
  ParticlesEmitXform(s, &M);
  s->LastEmitterPos = Xform(M, P);
}

void ParticlesInitDistEmit(ParticleSysObjT* s) {
  if (!s) return;
  // The generator spaces particles 1 / emitterSpeed apart: a rate of 4 lays one every 0.25 units.
  s->emitterSpeed = s->particlesPerSec;
  s->bSpreadEmission = 0;
  s->useSpeedComp = 0;
  ParticlesInitEmitPos(s);
}

void ParticleUpdateRoosterTail(RoosterTailComplex_t* t, Car_t* car) {
  if (!t || !car || !car->pPhysObj) return;
  const Vec4_t& m = car->pPhysObj->vMomentum;
  for (ParticleSysObjT* s : t->apSystems)
    if (s) s->emitterVel = {0.35f * m.vx, 0.35f * m.vy, 0.35f * m.vz};
}

// ---- [SECTION] update, drawing and resets ---------------------------------------------------------
void ParticlesUpdateAll(u32 ticks) {
  // Frozen systems stay in the draw list, because the return comes before the count is changed;
  // the same picture is drawn again.
  if (!_Particles_bInit || _Particles_bFrozen) return;
  u16 n = 0;
  ForEachSystem([&](ParticleSysObjT* s) {
    if (!s->active) return;
    // The plane must be in world space before the system is advanced. It is rebuilt from the
    // pool's record each time, since the parent may have moved and transforming the last result
    // again would add up.
    if (s->collisionType == PCOL_PLANE && s->poolID < PARTICLE_NUM_TYPES) {
      const ColPlane& c = _Particles_pColPlaneArray[s->poolID];
      PColPlaneTypeT pl;
      std::memcpy(&pl, s->collisionData, sizeof pl);
      if (s->hasParentXform && s->pParentXform) {
        pl.planeNorm = Rot(*s->pParentXform, c.normal);
        pl.planePoint = Xform(*s->pParentXform, c.point);
      } else {
        pl.planeNorm = c.normal;
        pl.planePoint = c.point;
      }
      std::memcpy(s->collisionData, &pl, sizeof pl);
    }
    ParticleObjUpdate(&s->header, s32(ticks));
    if (n < _Particles_SysCache.capacity) _Particles_SysCache.pSystems[n++] = s;
  });
  _Particles_SysCache.count = n;
}

void ParticlesDrawAll(u8 viewport) {
  if (!_Particles_bInit || !_Particles_SysCache.count) return;
  LLParticlesDrawSetup();
  for (u16 i = 0; i < _Particles_SysCache.count; ++i) LLParticlesDraw(&_Particles_SysCache.pSystems[i]->header, viewport);
  LLParticlesDrawDone();
}

// The array belongs to this module: the next update overwrites it and ParticlesShutdown frees it.
u32 ParticlesGetDrawCache(ParticleSysObjT* const** pp) {
  if (pp) *pp = _Particles_SysCache.pSystems;
  return _Particles_SysCache.count;
}

void ParticlesSetFrozen(u8 frozen) { _Particles_bFrozen = frozen; }

void ParticlesReset(u16 poolId) {
  ParticlePoolResetAll(poolId);
  LLParticlesResetBuffer();
}

void ParticlesResetAllDefault() {
  FlameTrailReset();
  // Before a start the pool table holds zeros, which would pass for pool 0.
  if (_Particles_bInit)
    for (u16 id : _PartPools)
      if (id != PARTICLE_NO_POOL) ParticlesReset(id);
  ClearRoosterTails();
}
