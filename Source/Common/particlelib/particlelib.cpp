// Particle library: state, systems, update, emission, pools and colours.
#include "Source/Common/particlelib/particlelib.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/animtexlib/animtexlib.h"
#include "Source/Common/maths/maths.h"

namespace {
// The module state, one instance.
struct partLibState {
  u32 ObjTypeID;
  ObjListHdr_t* pSysList;
  PartDrawFuncT pProcFunc;
  PartDrawFuncT pDrawFunc;
  // Seconds per tick, 1 / updatesPerSec. Lifespans and PTERM_TIMED limits are given in ticks and
  // become seconds through this value.
  f32 tickLegthSec;
  u16 updatesPerSec;
  u8 bUsePriorities;
  u8 bDiscreetUpdate;
  u8 useGlobalXform;
  partLibOrientT orientType;
  Mat_t globalXform;
  u16 maxNumSystems;
  // The capacity of a system whose definition leaves useParticleLimit clear.
  u16 maxParticlesPerSystem;
  u8 usePoolHeap;
  u32 poolHeapSize;
  u32 poolHeapID;
  // Held to 0 or more by ParticleLibInit. PoolAt compares ids against this count, so at 0 it
  // refuses every id although one slot is still allocated.
  s32 iMaxNumPools;
  f32 accGrav;
  Vec3_t gravVec;
  u32 randomSeed;
  void* pRandStream;
  // Tables of replacement functions indexed by poolID; a null entry keeps the standard behaviour.
  partLibCustomBehavior_t CustomBehavior;
};
// Matrices are stored by rows, with the translation in elements 3, 7 and 11.
constexpr Mat_t kUnit = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
partLibState g;
u8 gPartLibIsInit;
ParticlePoolManagerT worldPoolMan;
// The speed factor of the system being updated, library-wide so that the
// generator sees the one the update computed.
f32 gSpeedFactor;

Vec3_t Add(const Vec3_t& a, const Vec3_t& b) { return {a.vx + b.vx, a.vy + b.vy, a.vz + b.vz}; }
Vec3_t Sub(const Vec3_t& a, const Vec3_t& b) { return {a.vx - b.vx, a.vy - b.vy, a.vz - b.vz}; }
Vec3_t Scale(const Vec3_t& a, f32 k) { return {a.vx * k, a.vy * k, a.vz * k}; }
// Maps a draw r to (2r - 1) * x, so 0 gives -x and 0.5 gives 0. Each call takes one draw from the
// shared stream, so reordering calls changes what a given seed produces.
f32 PlusMinus(f32 x) { return (2.0f * ParticleGetRandom() - 1.0f) * x; }

// The product is built in a local matrix because callers pass the same matrix as output and
// operand, as in Mul(&M, M, ...).
void Mul(Mat_t* out, const Mat_t& a, const Mat_t& b) {
  Mat_t r;
  for (u32 i = 0; i < 4; ++i)
    for (u32 j = 0; j < 4; ++j) {
      f32 v = a.m[i * 4] * b.m[j];
      v += a.m[i * 4 + 1] * b.m[4 + j];
      v += a.m[i * 4 + 2] * b.m[8 + j];
      v += a.m[i * 4 + 3] * b.m[12 + j];
      r.m[i * 4 + j] = v;
    }
  *out = r;
}
// Applies only the upper 3x3 part, which is right for directions and ranges; points go through
// Xform, which adds the translation.
Vec3_t Rot(const Mat_t& m, const Vec3_t& v) {
  return {m.m[0] * v.vx + m.m[1] * v.vy + m.m[2] * v.vz, m.m[4] * v.vx + m.m[5] * v.vy + m.m[6] * v.vz,
          m.m[8] * v.vx + m.m[9] * v.vy + m.m[10] * v.vz};
}
Vec3_t Xform(const Mat_t& m, const Vec3_t& v) { return Add(Rot(m, v), {m.m[3], m.m[7], m.m[11]}); }
Mat_t RotAxis(u32 axis, f32 degrees) {
  f32 s, c;
  // A full turn is 2^24 units, so one degree is 2^24 / 360, about 46603.38 units.
  MathSinCos(ParticleAngle(degrees * 46603.38f), &s, &c);
  Mat_t m = kUnit;
  // The two axes that turn, taken cyclically after the fixed one: axis 1 gives a = 2 and b = 0.
  // This keeps the sign of the rotation the same for all three axes.
  const u32 a = (axis + 1) % 3, b = (axis + 2) % 3;
  m.m[a * 4 + a] = c;
  m.m[a * 4 + b] = -s;
  m.m[b * 4 + a] = s;
  m.m[b * 4 + b] = c;
  return m;
}

// The velocity is advanced first and the position then uses the new velocity. It reads pos[0] and
// writes pos[1], so a caller stepping a live particle must first copy pos[1] into pos[0].
void Integrate(const ParticleSysObjT* s, ParticleT* p, f32 dt) {
  p->vel = Add(p->vel, Scale(p->fS, s->oneOverMass * dt));
  p->pos[1] = Add(p->pos[0], Scale(p->vel, dt));
}

// Bytes of a system's particle storage; maxNumParticles is held to
// PSYS_MAX_PARTICLE_LIMIT, so the sum fits.
u32 Storage(const ParticleSysObjT* s) {
  // Rounds up to a multiple of 16: ten particles of 84 bytes are 840 bytes and become 848. Zero
  // particles give 0, which ParticlePoolBorrow handles itself.
  return u32((u64(s->maxNumParticles) * sizeof(ParticleT) + 15u) & ~u64(15));
}

// Puts the pointer table back in slot order, or fills it with nulls when the system has no block.
// It must follow every change of pArrayMemBlock, since the table would otherwise point into the
// old one.
void PointArray(ParticleSysObjT* s) {
  for (u32 i = 0; i < s->maxNumParticles; ++i) s->pArray[i] = s->pArrayMemBlock ? &s->pArrayMemBlock[i] : nullptr;
}

// Runs inside ObjNew and has no result to report failure with, so it leaves pArray null instead;
// ParticleObjAddSys tests for that and deletes the object.
void CreateCb(ObjHdr_t* obj, void* parms) {
  auto* s = reinterpret_cast<ParticleSysObjT*>(obj);
  const auto* p = static_cast<const ParticleSysParmT*>(parms);
  s->maxNumParticles = p->SysDef.useParticleLimit ? p->SysDef.particleLimit : g.maxParticlesPerSystem;
  // At least one element is allocated, so a capacity of 0 still yields non-null arrays and is not
  // mistaken for a failure.
  const u32 n = s->maxNumParticles ? s->maxNumParticles : 1;
  // Cleared before any early return, because DeleteCb runs on refused objects too and frees
  // whatever is not null.
  s->pArray = nullptr;
  s->pArrayMemBlock = nullptr;
  // A limit no system can hold is refused (the loader refuses it already;
  // these parameters may come from elsewhere); the sizes are summed wide.
  const u64 pointerBytes = u64(n) * sizeof(ParticleT*), particleBytes = u64(n) * sizeof(ParticleT);
  if (n > PSYS_MAX_PARTICLE_LIMIT || particleBytes > 0xFFFFFFFFu) {
    std::fprintf(stderr, "particle system \"%.32s\": particleLimit %u above %u; refused\n", p->SysDef.name, n,
                 PSYS_MAX_PARTICLE_LIMIT);
    s->maxNumParticles = 0;
    return;
  }
  s->pArray = static_cast<ParticleT**>(MemAllocMem(u32(pointerBytes), 0, 0));
  s->pArrayMemBlock = static_cast<ParticleT*>(MemAllocMem(u32(particleBytes), MEM_FLAG_ALIGN32, 0));
  // Either both arrays exist or neither does; the one that succeeded is released here.
  if (!s->pArray || !s->pArrayMemBlock) {
    if (s->pArray) MemFree(s->pArray);
    if (s->pArrayMemBlock) MemFree(s->pArrayMemBlock);
    s->pArray = nullptr;
    s->pArrayMemBlock = nullptr;
    s->maxNumParticles = 0;
    return;
  }
  std::memset(static_cast<void*>(s->pArrayMemBlock), 0, size_t(particleBytes));
  PointArray(s);
  // The order matters: ParticleObjInitState derives oneOverMass from the mass copied here, and the
  // texture lookup below needs the copied texName.
  ParticleObjInitParms(s, p);
  ParticleObjInitState(s);
  if (AnimTexObj_t* t = AnimTexGetByName(s->texName)) ParticleObjAttachTex(s, t);
  s->active = 1;
}
void DeleteCb(ObjHdr_t* obj) {
  auto* s = reinterpret_cast<ParticleSysObjT*>(obj);
  if (s->pArray) MemFree(s->pArray);
  if (s->pArrayMemBlock) MemFree(s->pArrayMemBlock);
  s->pArray = nullptr;
  s->pArrayMemBlock = nullptr;
}

// Swaps each dead particle with the last live one, so live pointers stay packed in front and dead
// ones wait behind for reuse. With 4 live and index 1 dead, entries 1 and 3 trade places and the
// count becomes 3. Scanning backwards means the particle swapped in has already been tested.
void RemoveDead(ParticleSysObjT* s) {
  for (u32 i = s->numParticles; i-- > 0;) {
    ParticleT* p = s->pArray[i];
    if (p->fAgeTime < p->fLifespan) continue;
    p->active = 0;
    const u32 last = s->numParticles - 1;
    if (i != last) {
      s->pArray[i] = s->pArray[last];
      s->pArray[last] = p;
    }
    --s->numParticles;
  }
}

void SumForces(ParticleSysObjT* s) {
  for (u32 i = 0; i < s->numParticles; ++i) {
    ParticleT* p = s->pArray[i];
    // A gas is pushed against gravity by mass times bouyancy and slowed by a drag of 0.45 times
    // its velocity; a solid gets gravity scaled by gravMul and mass. Both add to fS, so force
    // already stored there is kept.
    if (s->motionType == PMT_GAS)
      p->fS = Add(p->fS, Add(Scale(g.gravVec, -s->mass * s->bouyancy), Scale(p->vel, -0.45f)));
    else
      p->fS = Add(p->fS, Scale(g.gravVec, s->gravMul * s->mass));
  }
}

typedef f32 V4 __attribute__((vector_size(16)));
// Copying through memcpy allows addresses that are not 16-byte aligned, which the offsets 12 and
// 36 used by StepAll need.
V4 Load4(const u8* p) {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
// StepAll reads and writes particles by raw byte offset, so moving any of these fields must stop
// the build.
static_assert(offsetof(ParticleT, pos) == 0 && offsetof(ParticleT, vel) == 24 && offsetof(ParticleT, fS) == 36 &&
              offsetof(ParticleT, size) == 48);

struct StepConsts {
  // The constant force on each particle in lanes 0 to 2, with lane 3 zero; gas particles add their
  // own drag to lift4.
  V4 solid4, lift4;
  // kv is oneOverMass * T, the factor from force to velocity change; perSec turns an age in
  // seconds into ticks.
  f32 kv, T, growth, perSec;
};

// The collision-free standard step of n particles (see StandardUpdate), on
// locals, with the system's values passed in once (a particle write could
// otherwise alias them); returns the number left.
template <bool kForces, bool kGas, bool kDiffusion>
u32 StepAll(ParticleT** arr, u32 n, const StepConsts& k, bool removeDead) {
  const f32 T = k.T, kv = k.kv;
  for (u32 i = n; i-- > 0;) {
    ParticleT* p = arr[i];
    const f32 age = p->fAgeTime, life = p->fLifespan;
    // Written as a negated comparison so that an age or lifespan that is not a number counts as
    // dead, just as in RemoveDead.
    if (removeDead && !(age < life)) {
      p->active = 0;
      // The same swap as in RemoveDead; the particle moved into slot i was already stepped in this
      // pass and must not be stepped again.
      const u32 last = n - 1;
      if (i != last) {
        arr[i] = arr[last];
        arr[last] = p;
      }
      --n;
      continue;
    }
    // pos[0], pos[1], vel and fS are 48 contiguous bytes: three 16-byte
    // loads, lane-wise sums (lane 3 is unused) and three 16-byte stores.
    u8* b = reinterpret_cast<u8*>(p);
    // Offset 12 is pos[1], the latest position, and offset 24 is vel. All loads come before the
    // stores, which overwrite the same bytes.
    const V4 P = Load4(b + 12), V = Load4(b + 24);
    V4 F = Load4(b + 36);
    // The drag uses the velocity from before the step, matching SumForces.
    if (kForces) F = F + (kGas ? k.lift4 + V * -0.45f : k.solid4);
    // Same order as Integrate: the new velocity first, then the position from it.
    const V4 Vn = V + F * kv;
    const V4 Pn = P + Vn * T;
    // The 48 bytes become the old pos[1] as pos[0], the new position as pos[1], the new velocity,
    // and a zero fS ready for the next step. The size field starts at byte 48 and is left alone.
    const V4 s0 = {P[0], P[1], P[2], Pn[0]}, s1 = {Pn[1], Pn[2], Vn[0], Vn[1]}, s2 = {Vn[2], 0.0f, 0.0f, 0.0f};
    std::memcpy(b, &s0, 16);
    std::memcpy(b + 16, &s1, 16);
    std::memcpy(b + 32, &s2, 16);
    // Growth and percentLife use the age before this step, so a particle's first step gives a
    // scale equal to its size.
    if (kDiffusion) p->diffuseScale = (age * k.growth + 1.0f) * p->size;
    // A survivor of the removal above has age below life, so this stays below 1; the division is
    // skipped for a lifespan of 0.
    p->percentLife = life > 0.0f ? age / life : 1.0f;
    const f32 next = age + T;
    p->fAgeTime = next;
    p->currRoll += T * p->rollSpeed;
    const f32 ticks = next * k.perSec;
    // Converting a float outside the range of u32 is undefined, so the bound keeps it below 2^32,
    // and a value that is not a number fails the tests and gives 0. An age of 0.5 s at 60 updates
    // per second gives 30.
    p->age = ticks > 0.0f && ticks < 4294967040.0f ? u32(ticks) : 0;
  }
  return n;
}

// The standard update; with `forces` the force sum of each particle is added
// here (as SumForces would, from the velocity before the step). With
// `removeDead` the dead particles are removed first, as RemoveDead would.
void StandardUpdate(ParticleSysObjT* s, f32 T, bool forces, bool removeDead) {
  PsysColPrecalcDependantVals(s);
  // External nodes count as collision even when the system's own type is PCOL_NONE.
  const bool collide = s->collisionType != PCOL_NONE || s->numExtColNodes;
  if (removeDead && collide) RemoveDead(s);
  const bool gas = s->motionType == PMT_GAS;
  const Vec3_t solid = Scale(g.gravVec, s->gravMul * s->mass);
  const Vec3_t lift = Scale(g.gravVec, -s->mass * s->bouyancy);
  const f32 perSec = f32(g.updatesPerSec);
  if (collide) {
    for (u32 i = 0; i < s->numParticles; ++i) {
      ParticleT* p = s->pArray[i];
      if (forces) p->fS = Add(p->fS, gas ? Add(lift, Scale(p->vel, -0.45f)) : solid);
      // Called after the forces are summed and before the position moves, so it sees this step's
      // fS and the position reached by the last step.
      PsysColCalcCollision(s, p);
      p->pos[0] = p->pos[1];
      Integrate(s, p, T);
      // Forces are summed afresh each step; left in place they would build up from tick to tick.
      p->fS = {0, 0, 0};
      if (s->diffusion) p->diffuseScale = (p->fAgeTime * s->diffusionGrowth + 1.0f) * p->size;
      p->percentLife = p->fLifespan > 0.0f ? p->fAgeTime / p->fLifespan : 1.0f;
      p->fAgeTime += T;
      p->currRoll += T * p->rollSpeed;
      const f32 ticks = p->fAgeTime * perSec;
      p->age = ticks > 0.0f && ticks < 4294967040.0f ? u32(ticks) : 0;
    }
    return;
  }
  // Without collision each particle's step reads only that particle: one
  // pass does the removal (the same backward scan and swaps as RemoveDead)
  // and steps each survivor where the scan finds it.
  const StepConsts k{V4{solid.vx, solid.vy, solid.vz, 0.0f}, V4{lift.vx, lift.vy, lift.vz, 0.0f}, s->oneOverMass * T, T, s->diffusionGrowth, perSec};
  const u32 n = s->numParticles;
  ParticleT** arr = s->pArray;
  // One bit per template flag: 4 for forces, 2 for gas, 1 for diffusion. A gas with forces and no
  // diffusion gives 6. The cases below must list the flags in the same order.
  const u32 mode = (forces ? 4u : 0u) | (gas ? 2u : 0u) | (s->diffusion ? 1u : 0u);
  switch (mode) {
    case 0: s->numParticles = StepAll<false, false, false>(arr, n, k, removeDead); break;
    case 1: s->numParticles = StepAll<false, false, true>(arr, n, k, removeDead); break;
    case 2: s->numParticles = StepAll<false, true, false>(arr, n, k, removeDead); break;
    case 3: s->numParticles = StepAll<false, true, true>(arr, n, k, removeDead); break;
    case 4: s->numParticles = StepAll<true, false, false>(arr, n, k, removeDead); break;
    case 5: s->numParticles = StepAll<true, false, true>(arr, n, k, removeDead); break;
    case 6: s->numParticles = StepAll<true, true, false>(arr, n, k, removeDead); break;
    default: s->numParticles = StepAll<true, true, true>(arr, n, k, removeDead); break;
  }
}

void ReturnIfPooled(ParticleSysObjT* s) {
  if (s->poolMember) ParticlePoolReturn(s);
}

void SelfControl(ParticleSysObjT* s, f32 T) {
  if (s->dPPS != 0.0f) {
    // The emission rate drifts by dPPS per second: 10 with a dPPS of -4 over 0.5 s becomes 8, then
    // is held between minPPS and maxPPS.
    f32 v = s->particlesPerSec + s->dPPS * T;
    if (v < s->minPPS) v = s->minPPS;
    if (v > s->maxPPS) v = s->maxPPS;
    s->particlesPerSec = v;
  }
  if (s->termCond == PTERM_TIMED) {
    // termVal is in ticks here: 120 at 60 updates per second is 2 seconds.
    if (s->fAgeTime > s->termVal * g.tickLegthSec) {
      // Emission stops at once, but the system stays active until its last particle is gone, so
      // what is on screen can finish.
      s->particlesPerSec = 0.0f;
      if (s->numParticles == 0) {
        s->active = 0;
        ReturnIfPooled(s);
      }
    }
  } else if (s->termCond == PTERM_EMISSION) {
    // Here termVal is an emission rate, not a time: the system ends once its rate has fallen to
    // that value and no particles remain.
    if (s->particlesPerSec <= s->termVal && s->numParticles == 0) {
      s->active = 0;
      ReturnIfPooled(s);
    }
  }
}

// The pool manager: iMaxNumPools zeroed pools and registration bytes.
void PoolManCreate() {
  ParticlePoolManagerT& m = worldPoolMan;
  m = ParticlePoolManagerT{};
  // One slot is allocated even when no pools are asked for, which avoids a zero-sized request;
  // pool creation still refuses, as its loop runs to iMaxNumPools.
  const u32 nPools = g.iMaxNumPools ? u32(g.iMaxNumPools) : 1;
  m.pPoolArray = static_cast<ParticlePoolT*>(MemHAllocMem(MEM_HEAP_MAIN, nPools * u32(sizeof(ParticlePoolT)), 0, 0));
  m.pPoolReg = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, nPools, 0, 0));
  if (m.pPoolArray)
    for (u32 i = 0; i < nPools; ++i) new (&m.pPoolArray[i]) ParticlePoolT{};
  if (m.pPoolReg) std::memset(m.pPoolReg, 0, nPools);
}
void PoolManDelete() {
  ParticlePoolManagerT& m = worldPoolMan;
  if (m.pPoolArray) MemFree(m.pPoolArray);
  if (m.pPoolReg) MemFree(m.pPoolReg);
  m = ParticlePoolManagerT{};
}
// The registered pool of that id, or null.
ParticlePoolT* PoolAt(PPoolID id) {
  const ParticlePoolManagerT& m = worldPoolMan;
  // An unregistered slot gives null like an id out of range, so callers need no separate check for
  // a pool that was never filled.
  if (!m.pPoolArray || !m.pPoolReg || id >= g.iMaxNumPools || !m.pPoolReg[id]) return nullptr;
  return &m.pPoolArray[id];
}
// The pool that holds a system, or null.
ParticlePoolT* PoolOf(const ParticleSysObjT* s) { return s->poolMember ? PoolAt(s->poolID) : nullptr; }
}  // namespace

// ---- library -------------------------------------------------------------------------
u32 ParticleLibInit(const PartSysInitParmsT* p) {
  // Returns 0 on success and 1 on failure.
  if (!p) return 1;
  // A second init starts over: the running library is shut down first, so systems and pools from
  // before it are no longer usable.
  if (gPartLibIsInit) ParticleLibShutdown();
  g = partLibState{};
  gSpeedFactor = 0.0f;
  g.ObjTypeID = p->ObjTypeID & 0xFF;
  g.pProcFunc = ParticleObjUpdate;
  g.pDrawFunc = p->pDrawFunc;
  g.bDiscreetUpdate = 0;
  // A rate of 0 becomes 1, since the tick length divides by it.
  g.updatesPerSec = p->updatesPerSecond ? p->updatesPerSecond : 1;
  g.tickLegthSec = 1.0f / f32(g.updatesPerSec);
  g.bUsePriorities = p->bUsePriorities;
  g.maxNumSystems = p->maxNumSystems;
  g.maxParticlesPerSystem = p->maxNumPariclesPerSys;
  g.accGrav = p->accGrav;
  g.iMaxNumPools = p->iMaxNumPools > 0 ? p->iMaxNumPools : 0;
  g.orientType = p->orientType;
  g.randomSeed = MathGetRandomSeed();
  g.pRandStream = MathNewRandomStream(MATH_RAND_FASTLINEAR, g.randomSeed);
  // The type must exist before the list functions are bound to it. CreateCb and DeleteCb then
  // manage the storage of each system.
  if (ObjNewType_(g.ObjTypeID, sizeof(ParticleSysObjT), p->maxNumSystems, CreateCb, DeleteCb) != 0) return 1;
  g.pSysList = ObjNewList(MEM_HEAP_MAIN, p->maxNumSystems ? p->maxNumSystems : 1, DS_LIST_LINKEDLIST, nullptr, nullptr,
                          PSYS_NUM_FUNCS, OBJ_PROCMODE_SINGLEFUNC, -1);
  if (!g.pSysList) {
    ObjDelType(g.ObjTypeID);
    return 1;
  }
  ObjSetListObjFunc(g.pSysList, g.ObjTypeID, PSYS_FUNC_UPDATE, g.pProcFunc);
  ObjSetListObjFunc(g.pSysList, g.ObjTypeID, PSYS_FUNC_DRAW, g.pDrawFunc);
  if (p->usePoolHeap) {
    g.poolHeapID = MemFindUnusedHeap();
    // Rounded up to a multiple of 16: 1000 becomes 1008.
    g.poolHeapSize = (p->poolHeapSize + 15u) & ~15u;
    MemHeapDef_t def = {"PSYSLIB", g.poolHeapID, MEM_HEAP_MAIN, g.poolHeapSize, 16, 10};
    // A heap id of 0 or a failed init turns the feature off without failing the library; pooled
    // systems then keep their own blocks permanently.
    g.usePoolHeap = g.poolHeapID && MemInitHeap(&def) == 0;
    if (!g.usePoolHeap) g.poolHeapID = g.poolHeapSize = 0;
  }
  PoolManCreate();
  g.gravVec = {0.0f, -g.accGrav, 0.0f};
  g.globalXform = kUnit;
  if (g.orientType == PLIB_SPACE_Z_UP) {
    g.useGlobalXform = 1;
    // A quarter turn about x takes y to z, so the gravity (0, -g, 0) becomes (0, 0, -g).
    g.globalXform = RotAxis(0, 90.0f);
    g.gravVec = Rot(g.globalXform, g.gravVec);
  }
  // Set last, because ParticleObjAddSys and the pool calls test it before using the state built
  // above.
  gPartLibIsInit = 1;
  return 0;
}

// Borrowed systems can hold blocks in the pool heap, so the list and type are deleted first and
// the heap goes last. Calling it while the library is down does nothing.
void ParticleLibShutdown() {
  if (!gPartLibIsInit) return;
  ParticleLibShutdownCustomBehavior();
  if (g.pSysList) ObjDelList(g.pSysList);
  ObjDelType(g.ObjTypeID);
  PoolManDelete();
  if (g.pRandStream) MathDelRandomStream(g.pRandStream);
  if (g.usePoolHeap) MemShutdownHeap(g.poolHeapID);
  g = partLibState{};
  g.gravVec = {0.0f, -1.0f, 0.0f};
  g.globalXform = kUnit;
  gPartLibIsInit = 0;
}
u8 ParticleLibIsInit() { return gPartLibIsInit; }
ObjListHdr_t* ParticleLibGetSysList() { return g.pSysList; }
partLibOrientT ParticleLibGetOrientation() { return g.orientType; }
f32 ParticleLibGetTickLengthSec() { return g.tickLegthSec; }
u32 ParticleLibGetUpdatesPerSec() { return g.updatesPerSec; }
// Without a stream this gives 0, which makes PlusMinus(x) return -x.
f32 ParticleGetRandom() { return g.pRandStream ? MathGetRandom(g.pRandStream) : 0.0f; }
u32 ParticleGetRandomInt(u32 n) { return g.pRandStream && n ? MathGetRandomRange(g.pRandStream, n) : 0; }
void ParticleLibSeed(u32 seed) {
  if (g.pRandStream) MathDelRandomStream(g.pRandStream);
  g.randomSeed = seed;
  g.pRandStream = MathNewRandomStream(MATH_RAND_FASTLINEAR, seed);
}

// Does nothing when the tables already exist, so resizing them needs a shutdown first. Each entry
// takes 8 bytes, the size of a function pointer on a 64-bit platform.
void ParticleLibInitCustomBehavior(u16 n) {
  partLibCustomBehavior_t& c = g.CustomBehavior;
  if (c.bEnabled || !n) return;
  c.pGenNewFunc = static_cast<PartCustomFuncT*>(MemHAllocMem(MEM_HEAP_MAIN, n * 8u, 0, 0));
  c.pUpdateFunc = static_cast<PartCustomFuncT*>(MemHAllocMem(MEM_HEAP_MAIN, n * 8u, 0, 0));
  c.pCheckLivesFunc = static_cast<PartCustomCheckFuncT*>(MemHAllocMem(MEM_HEAP_MAIN, n * 8u, 0, 0));
  // All three tables or none: the shutdown call frees those that were allocated and leaves the
  // feature off.
  if (!c.pGenNewFunc || !c.pUpdateFunc || !c.pCheckLivesFunc) {
    ParticleLibShutdownCustomBehavior();
    return;
  }
  for (u32 i = 0; i < n; ++i) {
    c.pGenNewFunc[i] = nullptr;
    c.pUpdateFunc[i] = nullptr;
    c.pCheckLivesFunc[i] = nullptr;
  }
  // The setters and ParticleObjUpdate check these two fields, so they are set only once the tables
  // are filled with nulls.
  c.uNum = n;
  c.bEnabled = 1;
}
void ParticleLibShutdownCustomBehavior() {
  partLibCustomBehavior_t& c = g.CustomBehavior;
  if (c.pGenNewFunc) MemFree(c.pGenNewFunc);
  if (c.pUpdateFunc) MemFree(c.pUpdateFunc);
  if (c.pCheckLivesFunc) MemFree(c.pCheckLivesFunc);
  c = partLibCustomBehavior_t{};
}
// Replaces ParticleObjGenerate for systems with that poolID. An id outside the table is ignored
// silently, and null brings the standard generator back.
void ParticleLibCustomSetGenNewFunc(PartCustomFuncT f, u16 id) {
  if (g.CustomBehavior.bEnabled && id < g.CustomBehavior.uNum) g.CustomBehavior.pGenNewFunc[id] = f;
}
// Replaces StandardUpdate; the function receives particles with their forces already summed.
void ParticleLibCustomSetUpdateFunc(PartCustomFuncT f, u16 id) {
  if (g.CustomBehavior.bEnabled && id < g.CustomBehavior.uNum) g.CustomBehavior.pUpdateFunc[id] = f;
}
// Replaces RemoveDead, so the function must itself drop expired particles from the live range.
void ParticleLibCustomSetCheckLivesFunc(PartCustomCheckFuncT f, u16 id) {
  if (g.CustomBehavior.bEnabled && id < g.CustomBehavior.uNum) g.CustomBehavior.pCheckLivesFunc[id] = f;
}

// ---- systems ----------------------------------------------------------------------------
ObjHdr_t* ParticleObjAddSys(const ParticleSysParmT* p) {
  if (!gPartLibIsInit || !p) return nullptr;
  ObjHdr_t* o = ObjNew(g.ObjTypeID, 0, const_cast<ParticleSysParmT*>(p));
  if (!o) return nullptr;
  // A null pArray is how CreateCb reports refusal or lack of memory. A system that cannot join the
  // list is deleted too, since nothing would update it.
  if (!reinterpret_cast<ParticleSysObjT*>(o)->pArray || ObjAddToList(g.pSysList, o) != 0) {
    ObjDel(o);
    return nullptr;
  }
  return o;
}

// Copies the definition field by field instead of as a whole, so the object header, the particle
// arrays, the capacity and the pool membership survive. That lets ParticlePoolBorrow use it on a
// system that already exists.
void ParticleObjInitParms(ParticleSysObjT* s, const ParticleSysParmT* parms) {
  const ParticleSysObjT& d = parms->SysDef;
  std::memcpy(s->version, d.version, sizeof s->version);
  std::memcpy(s->name, d.name, sizeof s->name);
  s->controllerType = d.controllerType;
  s->termCond = d.termCond;
  s->motionType = d.motionType;
  s->renderType = d.renderType;
  s->blendType = d.blendType;
  s->emitterType = d.emitterType;
  s->collisionType = d.collisionType;
  s->termVal = d.termVal;
  s->useLocalXform = d.useLocalXform;
  s->useColorRamp = d.useColorRamp;
  s->useRoll = d.useRoll;
  s->useParticleLimit = d.useParticleLimit;
  s->useMotionBlur = d.useMotionBlur;
  s->diffusion = d.diffusion;
  s->useFade = d.useFade;
  s->randEmitVel = d.randEmitVel;
  s->useSpeedComp = d.useSpeedComp;
  s->localTrans = d.localTrans;
  s->localRot = d.localRot;
  s->color = d.color;
  s->mass = d.mass;
  s->bouyancy = d.bouyancy;
  s->gravMul = d.gravMul;
  s->rollStartRange = d.rollStartRange;
  s->rollBaseSpeed = d.rollBaseSpeed;
  s->rollSpeedRange = d.rollSpeedRange;
  s->sizeBase = d.sizeBase;
  s->sizeRange = d.sizeRange;
  s->particlesPerSec = d.particlesPerSec;
  s->particleLimit = d.particleLimit;
  s->speed = d.speed;
  s->speedRange = d.speedRange;
  s->motionBlurSamples = d.motionBlurSamples;
  s->motionBlurLength = d.motionBlurLength;
  s->motionSampleFade = d.motionSampleFade;
  s->dPPS = d.dPPS;
  s->minPPS = d.minPPS;
  s->maxPPS = d.maxPPS;
  s->minSpeed = d.minSpeed;
  s->maxSpeed = d.maxSpeed;
  s->lifespanMin = d.lifespanMin;
  s->lifespanMax = d.lifespanMax;
  s->diffusionGrowth = d.diffusionGrowth;
  s->fadeIn = d.fadeIn;
  s->fadeOut = d.fadeOut;
  EmitterInitParms(s, &d);
  s->randEVVec = d.randEVVec;
  s->speedCompCoef = d.speedCompCoef;
  PsysColInitParms(s, &d);
  s->elasticity = d.elasticity;
  s->playSpeed = d.playSpeed;
  std::memcpy(s->texName, d.texName, sizeof s->texName);
  s->texName[31] = 0;
  ParticleObjSetLocalMat(s, &s->localTrans, &s->localRot);
  // Stores a pointer into the caller's parameters, not a copy, so they must outlive the system.
  // Pooled systems are pointed at the pool's own copy when borrowed.
  s->pColorRamp = const_cast<ColorRampT*>(&parms->colorRamp);
}

// Resets only run-time values. It leaves active, the storage and the pool fields alone, and must
// run after ParticleObjInitParms because it reads mass.
void ParticleObjInitState(ParticleSysObjT* s) {
  s->uUserFlags = 0;
  s->numParticles = 0;
  s->xtraEmitAmt = 0.0f;
  s->fAgeTime = 0.0f;
  s->emitterVel = {0, 0, 0};
  s->emitterSpeed = 0.0f;
  s->LastEmitterPos = {0, 0, 0};
  s->hasParentXform = 0;
  s->pParentXform = nullptr;
  // External collision nodes are dropped, so a borrower has to add them again each time.
  s->numExtColNodes = 0;
  s->bSpreadEmission = 0;
  s->oneOverMass = s->mass != 0.0f ? 1.0f / s->mass : 0.0f;  // a massless system feels no force
}

void ParticleObjAttachTex(ParticleSysObjT* s, AnimTexObj_t* t) {
  if (!s || !t) return;
  s->useTexture = 1;
  s->pAnimDat = t;
  std::memcpy(s->texName, t->name, sizeof s->texName);
  s->texName[31] = 0;
}

// Builds translation * Rz * Ry * Rx: a point turns about x first, then y, then z, and is moved
// last. A null argument leaves its part as identity.
void ParticleObjSetLocalMat(ParticleSysObjT* s, const Vec3_t* pos, const Vec3_t* rot) {
  Mat_t m = kUnit;
  if (pos) {
    m.m[3] = pos->vx;
    m.m[7] = pos->vy;
    m.m[11] = pos->vz;
  }
  if (rot) {
    Mul(&m, m, RotAxis(2, rot->vz));
    Mul(&m, m, RotAxis(1, rot->vy));
    Mul(&m, m, RotAxis(0, rot->vx));
  }
  s->localXform = m;
}
void ParticleObjSystemPrioritySet(ParticleSysObjT* s, u8 p) {
  if (s) s->uExistPriority = p;
}

void ParticleObjGenerate(ParticleSysObjT* s, u32 k, f32 T) {
  if (!s->pArray || !s->pArrayMemBlock) return;
  Mat_t M = kUnit;
  // The full transform is parent * global * local, so a point passes through the local matrix
  // first and the parent last.
  if (s->hasParentXform && s->pParentXform) M = *s->pParentXform;
  if (g.useGlobalXform) Mul(&M, M, g.globalXform);
  if (s->useLocalXform) Mul(&M, M, s->localXform);
  const bool xf = (s->hasParentXform && s->pParentXform) || g.useGlobalXform || s->useLocalXform;
  EmitterPrecalcDependantVals(s);
  Vec3_t V = s->randEVVec;
  // The jitter ranges are rotated once here and drawn along the final axes below. A range that
  // turns negative spans the same interval, since PlusMinus is symmetric.
  if (s->randEmitVel && xf) V = Rot(M, V);
  const bool spread = s->bSpreadEmission && s->emitterType != PET_LINESEG;
  const f32 S = s->useSpeedComp ? gSpeedFactor : 1.0f;
  for (u32 i = 0; i < k; ++i) {
    // Two limits apply: the allocated capacity, and the definition's particleLimit when that is in
    // use. Hitting either drops the rest of the batch.
    if (s->numParticles >= s->maxNumParticles) break;
    if (s->useParticleLimit && s->numParticles >= s->particleLimit) break;
    // The entry just past the live range, which holds an unused or dead particle; it joins the
    // live range only when the count is raised at the end of the loop.
    ParticleT* p = s->pArray[s->numParticles];
    Vec3_t P, D;
    EmitterGetNewPos(&P, s);
    EmitterGetNewDir(&D, s);
    if (xf) {
      P = Xform(M, P);
      D = Rot(M, D);
    }
    // Lays the batch out between the last emitter position and the current one: with k = 4 the
    // fractions are 0, 0.25, 0.5 and 0.75.
    if (spread) P = Add(s->LastEmitterPos, Scale(Sub(P, s->LastEmitterPos), f32(i) / f32(k)));
    p->size = s->sizeBase + PlusMinus(s->sizeRange);
    if (p->size < 0.0f) p->size = 0.0f;
    if (s->renderType == PRT_BITMAP && s->useRoll) {
      p->rollSpeed = s->rollBaseSpeed + PlusMinus(s->rollSpeedRange);
      p->currRoll = PlusMinus(s->rollStartRange);
    } else {
      p->rollSpeed = p->currRoll = 0.0f;
    }
    p->active = 1;
    p->uColorIndex = 0;
    p->diffuseScale = p->fAgeTime = p->percentLife = 0.0f;
    p->age = 0;
    p->startFrame = s->useTexture && s->pAnimDat ? u16(ParticleGetRandomInt(s->pAnimDat->totalFrames)) : 0;
    // Guards the unsigned subtraction, which would wrap to a huge range if the maximum were below
    // the minimum.
    const u32 range = s->lifespanMax > s->lifespanMin ? s->lifespanMax - s->lifespanMin : 0;
    f32 life = f32(s->lifespanMin + ParticleGetRandomInt(range));
    // A fast emitter shortens lives by the factor that raises its rate: 60 ticks at a factor of 2
    // become 30.
    if (s->useSpeedComp && S != 0.0f) life /= S;
    p->fLifespan = life * g.tickLegthSec;
    p->vel = Add(Scale(D, s->speed + PlusMinus(s->speedRange)), s->emitterVel);
    if (s->randEmitVel) {
      const f32 x = PlusMinus(V.vx), y = PlusMinus(V.vy), z = PlusMinus(V.vz);
      p->vel = Add(p->vel, {x, y, z});
    }
    p->pos[0] = p->pos[1] = P;
    p->fS = {0, 0, 0};
    // Staggers the batch as if it had been emitted over the step: with k = 4 and T = 0.04,
    // particles 1, 2 and 3 advance by 0, 0.01 and 0.02 s. The force is zero here, so only the
    // position changes.
    if (i >= 1) Integrate(s, p, (T / f32(k)) * f32(i - 1));
    ++s->numParticles;
  }
  // Remembers a transformed emitter position as the starting point of the next spread batch.
  if (spread) {
    Vec3_t P;
    EmitterGetNewPos(&P, s);
    s->LastEmitterPos = xf ? Xform(M, P) : P;
  }
}

s32 ParticleObjUpdate(ObjHdr_t* node, s32 NumTicks) {
  auto* s = reinterpret_cast<ParticleSysObjT*>(node);
  // Pooled systems stay in the object list while unborrowed, and this test makes their update a
  // no-op.
  if (!s || !s->active || !s->pArray) return 0;
  PartCustomFuncT gen = nullptr, upd = nullptr;
  PartCustomCheckFuncT check = nullptr;
  const partLibCustomBehavior_t& c = g.CustomBehavior;
  if (c.bEnabled && s->poolID < c.uNum) {
    gen = c.pGenNewFunc[s->poolID];
    upd = c.pUpdateFunc[s->poolID];
    check = c.pCheckLivesFunc[s->poolID];
  }
  const f32 T = g.tickLegthSec * f32(NumTicks);
  if (s->useSpeedComp) {
    const Vec3_t& v = s->emitterVel;
    s->emitterSpeed = std::sqrt(v.vx * v.vx + v.vy * v.vy + v.vz * v.vz);
    // A speed of 10 with a coefficient of 0.05 gives 1.5. It is written only for systems with
    // useSpeedComp, so readers must test that flag or they would see another system's value.
    gSpeedFactor = s->emitterSpeed * s->speedCompCoef + 1.0f;
  }
  if (s->controllerType == PCT_SELF) {
    SelfControl(s, T);
    // SelfControl may have ended the system and returned it to its pool, which can free its
    // particle block, so nothing below may run.
    if (!s->active) return 0;
  }
  if (s->numParticles > 0 && check) check(s);
  if (upd) {
    // A custom check function takes over the removal; otherwise the dead are removed before forces
    // are summed, so the custom update sees only live particles.
    if (!check) RemoveDead(s);
    SumForces(s);
    upd(s, T);
  } else {
    StandardUpdate(s, T, true, !check);
  }
  // Emission follows the step, so new particles are not advanced by it a second time.
  if (s->particlesPerSec > 0.0f && s->numParticles < s->maxNumParticles) {
    if (gen) {
      gen(s, T);
    } else {
      const f32 R = s->particlesPerSec * (s->useSpeedComp ? gSpeedFactor : 1.0f);
      // The fraction left over is carried to the next update: 100 per second at 60 updates gives
      // 1.67, so one particle now and 0.67 kept, then 2.33, so two.
      const f32 n = R * T + s->xtraEmitAmt;
      // The range is checked before the integer conversion; at most 65535 are emitted in one
      // update and any excess is carried.
      const f32 whole = n > 0.0f ? (n < 65535.0f ? f32(s32(n)) : 65535.0f) : 0.0f;
      const u32 k = u32(whole) & 0xFFFF;
      if (k > 0) ParticleObjGenerate(s, k, T);
      s->xtraEmitAmt = n - whole;
    }
  }
  s->fAgeTime += T;
  return 0;
}

// ---- pools ------------------------------------------------------------------------------
PPoolID ParticlePoolCreate(u16 size, const ParticleSysParmT* parms) {
  ParticlePoolManagerT& m = worldPoolMan;
  if (!gPartLibIsInit || !parms || !m.pPoolArray || !m.pPoolReg) return PPOOL_NONE;
  s32 id = -1;
  // Takes the lowest free slot.
  for (s32 i = 0; i < g.iMaxNumPools && id < 0; ++i)
    if (!m.pPoolReg[i]) id = i;
  if (id < 0) return PPOOL_NONE;  // every slot taken: refused
  if (size > PSYS_MAX_POOL_SYSTEMS) size = PSYS_MAX_POOL_SYSTEMS;
  ParticlePoolT& pool = m.pPoolArray[id];
  pool = ParticlePoolT{};
  u16 made = 0;
  for (u16 i = 0; i < size; ++i) {
    auto* s = reinterpret_cast<ParticleSysObjT*>(ParticleObjAddSys(parms));
    // A failed system ends the loop, and the pool is kept with those already made; only an empty
    // result is reported as PPOOL_NONE.
    if (!s) break;
    // With a pool heap, idle systems hold no particle block: the one CreateCb allocated is freed,
    // and ParticlePoolBorrow takes another from the heap.
    if (g.usePoolHeap) {
      MemFree(s->pArrayMemBlock);
      s->pArrayMemBlock = nullptr;
      PointArray(s);
    }
    s->active = 0;
    s->poolMember = 1;
    s->poolID = PPoolID(id);
    pool.psysList[made++] = s;
  }
  if (!made) return PPOOL_NONE;
  pool.numSystems = pool.numAvailable = made;
  pool.numBorrowed = 0;
  m.pPoolReg[id] = 1;
  ++m.numReg;
  pool.poolParm = *parms;
  // The ramp contains pointers to its nodes, which the struct assignment above copies unchanged,
  // so the ramp is copied again through ColorRampCopy.
  ColorRampCopy(&parms->colorRamp, &pool.poolParm.colorRamp);
  return PPoolID(id);
}

ParticleSysObjT* ParticlePoolBorrow(PPoolID id) {
  ParticlePoolT* p = gPartLibIsInit ? PoolAt(id) : nullptr;
  if (!p) return nullptr;
  ParticlePoolT& pool = *p;
  if (pool.numAvailable == 0 || pool.numBorrowed >= pool.numSystems) return nullptr;
  // The first numBorrowed entries of psysList are lent out and the rest are free, so this index is
  // the first free system. ParticlePoolReturn keeps that split.
  ParticleSysObjT* s = pool.psysList[pool.numBorrowed];
  if (g.usePoolHeap) {
    const u32 bytes = Storage(s);
    // On a full heap the borrow fails before any count changes, and the system stays available.
    if (MemGetLargestFree(g.poolHeapID) < bytes) return nullptr;
    s->pArrayMemBlock = static_cast<ParticleT*>(MemHAllocMem(g.poolHeapID, bytes ? bytes : 16, 0, 0));
    if (!s->pArrayMemBlock) return nullptr;
    PointArray(s);
    // Clearing the flag is enough for the fresh block, because the generator fills in the other
    // fields as each particle is born.
    for (u32 i = 0; i < s->maxNumParticles; ++i) s->pArrayMemBlock[i].active = 0;
  }
  // Restores every definition field from the pool's copy, undoing what the last use changed, such
  // as an emission rate set to 0. The texture attached at creation is not touched and stays.
  ParticleObjInitParms(s, &pool.poolParm);
  ParticleObjInitState(s);
  s->active = 1;
  --pool.numAvailable;
  ++pool.numBorrowed;
  return s;
}

void ParticlePoolReturn(ParticleSysObjT* s) {
  if (!s) return;
  ParticlePoolT* pool = PoolOf(s);
  if (!pool) return;
  // Only the borrowed part is searched, so returning a system twice finds nothing and leaves the
  // counts right.
  for (u32 i = 0; i < pool->numBorrowed; ++i) {
    if (pool->psysList[i] != s) continue;
    s->active = 0;
    // Must come before the block is freed, since these pointers lead into it.
    for (u32 k = 0; k < s->numParticles; ++k)
      if (s->pArray[k]) s->pArray[k]->active = 0;
    if (g.usePoolHeap && s->pArrayMemBlock) {
      MemFree(s->pArrayMemBlock);
      s->pArrayMemBlock = nullptr;
      PointArray(s);
    }
    // Swaps the system with the last borrowed one to keep the lent entries in front: with A, B, C
    // lent, returning A leaves C, B lent and A first among the free.
    const u32 last = pool->numBorrowed - 1u;
    pool->psysList[i] = pool->psysList[last];
    pool->psysList[last] = s;
    --pool->numBorrowed;
    ++pool->numAvailable;
    return;
  }
}

void ParticlePoolResetAll(PPoolID id) {
  ParticlePoolT* pool = PoolAt(id);
  if (!pool) return;
  // Always returns entry 0, because each return moves another borrowed system into that place;
  // stepping an index forward would skip some.
  for (u32 n = pool->numBorrowed; n > 0; --n) ParticlePoolReturn(pool->psysList[0]);
}
const ParticlePoolT* ParticlePoolGet(PPoolID id) { return PoolAt(id); }

// ---- drawing support ----------------------------------------------------------------------
void PSysRenderCalcParticleColor(Vec4_t* out, ParticleSysObjT* s, ParticleT* p) {
  Vec3_t rgb = {s->color.vx, s->color.vy, s->color.vz};
  // The index from the last evaluation is passed as a hint and the result is stored for the next
  // one, which is why the particle is not const.
  if (s->useColorRamp && s->pColorRamp) p->uColorIndex = u8(ColorRampEval(s->pColorRamp, p->percentLife, &rgb, p->uColorIndex));
  f32 a = s->color.vw;
  if (s->useFade) {
    const f32 t = p->percentLife;
    f32 f = 1.0f;
    // With fadeIn 0.2 and fadeOut 0.8, a t of 0.1 or 0.9 gives a factor of 0.5. The fade-in test
    // comes second, so it wins where the two ranges overlap. Both divisions are guarded against a
    // zero-length fade.
    if (t >= s->fadeOut) f = 1.0f - s->fadeOut > 0.0f ? (1.0f - t) / (1.0f - s->fadeOut) : 0.0f;
    if (t < s->fadeIn) f = s->fadeIn > 0.0f ? t / s->fadeIn : 1.0f;
    // Under PBT_BLEND the fade darkens the colour and leaves alpha alone; the other blend types
    // fade through alpha.
    if (s->blendType == PBT_BLEND) rgb = Scale(rgb, f);
    else a *= f;
  }
  *out = {rgb.vx, rgb.vy, rgb.vz, a};
}
f32 PSysRenderCalcParticleScale(const ParticleSysObjT* s, const ParticleT* p) {
  // diffuseScale already includes the size. It is 0 from birth until the particle's first standard
  // step, so a diffusing particle has no extent on the tick it is emitted.
  return s->diffusion ? p->diffuseScale : p->size;
}
