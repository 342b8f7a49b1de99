// Car effects of race event 21: each particle event type has a handler that
// borrows race particle systems at the body's effect points and keeps the
// long-lived ones in the car's particle record until their "off" event.
//
// [SECTION] tables
// [SECTION] helpers
// [SECTION] handlers
// [SECTION] entry points
#include "game/render/evparticles.h"

#include <cstring>

#include "game/ai/aicore.h"
#include "game/audio/nsndgame.h"
#include "game/audio/nsound.h"
#include "game/race/eventqueue.h"
#include "game/race/racestate.h"
#include "game/render/damageconfig.h"
#include "game/render/effects.h"
#include "game/render/flametrail.h"
#include "game/render/particles.h"
#include "game/render/presrand.h"
#include "game/render/sparks.h"
#include "game/world/car.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrackloc.h"

// ---- [SECTION] tables ----------------------------------------------------------------------
namespace {
// The rows every body kind shares, then the kind's own.
constexpr Vec3_t kWheels0[4] = {{-2, 5.33f, 0}, {2, 5.33f, 0}, {-2, -3.96f, 0}, {2, -3.96f, 0}};
// Wheel points run left front, right front, left rear, right rear, the order of the payload's tire
// index; x grows to the right and y forwards.
constexpr Vec3_t kWheels2[4] = {{-3.02f, 5.33f, 0}, {3.11f, 5.33f, 0}, {-3.1f, -6.31f, 0}, {3.03f, -6.31f, 0}};
struct KindRows {
  Vec3_t engineFire, extraSmoke, backfire, fuelFire, fuelSmoke, engineSmoke;
};
// One row per body kind, as EvParticlesBodyKind returns it. Rows 0 and 3 hold the same values.
constexpr KindRows kRows[EVP_NUM_BODY_KINDS] = {
    {{0, 5.4f, 0.75f}, {0, 1.25f, 1}, {-3.2f, -1.9f, 0.4f}, {0, -6.5f, 1.5f}, {0, -4.5f, 1}, {0, 5.4f, 1.25f}},
    {{0, 8, 0.75f}, {0, 1.25f, 1}, {-3.2f, -1.47f, 0.4f}, {0, -6.5f, 1.5f}, {0, -4.5f, 1}, {0, 8, 1.25f}},
    {{0, 4, 0.5f}, {0, 1.25f, 2.5f}, {-3.15f, 0.66f, 0.78f}, {-0.43f, -6.5f, 1.5f}, {-0.43f, -4.5f, 1}, {0, 5.4f, 1.25f}},
    {{0, 5.4f, 0.75f}, {0, 1.25f, 1}, {-3.2f, -1.9f, 0.4f}, {0, -6.5f, 1.5f}, {0, -4.5f, 1}, {0, 5.4f, 1.25f}},
};
// Debris (direction, position, kind 2's position) by location.
struct Debris {
  Vec3_t dir, pos, pos2;
};
constexpr Debris kDebris[10] = {
    {{-1, 0.5f, 0}, {2.33f, 6.03f, 1.6f}, {1.08f, 6.39f, 1.09f}},
    {{-1, 0.5f, 0}, {2.33f, 0, 1.6f}, {1.27f, 0, 1.6f}},
    {{-1, 0.5f, 0}, {2.33f, -6.03f, 1.6f}, {1.5f, -6.03f, 1.6f}},
    {{-1, 0, 0}, {0, -5.03f, 1.25f}, {0, -5.03f, 1.25f}},
    {{-1, 0, 0}, {0, -6.03f, 1}, {0, -6.03f, 1}},
    {{-1, -0.5f, 0}, {-2.42f, -6.03f, 1.54f}, {-2.42f, -6.03f, 1.54f}},
    {{-1, -0.5f, 0}, {-2.42f, 0, 1.54f}, {-2.42f, 0, 1.54f}},
    {{-1, -0.5f, 0}, {-2.42f, 6.03f, 1.54f}, {-1.08f, 6.39f, 1.09f}},
    {{1, 0, 1}, {0, 8.36f, 1.09f}, {0, 7.58f, 0.87f}},
    {{1, 0, 1}, {0, 4.75f, 1.25f}, {0, 4.75f, 1.25f}},
};

struct PosTable {
  Vec3_t p[EVP_NUM_BODY_KINDS][EVP_NUM_POINTS];
};
// Flattens the tables into one row of points per kind at compile time: 0 to 3 the wheels, 4 to 13
// the single points, then a direction and a position for each debris location. Location 3 thus
// lands at 20 and 21.
constexpr PosTable BuildPos() {
  PosTable t{};
  for (s32 k = 0; k < EVP_NUM_BODY_KINDS; ++k) {
    Vec3_t* p = t.p[k];
    for (s32 w = 0; w < 4; ++w) p[w] = k == 2 ? kWheels2[w] : kWheels0[w];
    p[4] = kRows[k].engineFire;
    p[5] = kRows[k].extraSmoke;
    p[6] = {2.75f, 5.5f, 0};
    p[7] = {-2.75f, 5.5f, 0};
    p[8] = kRows[k].backfire;
    p[9] = kRows[k].fuelFire;
    p[10] = kRows[k].fuelSmoke;
    p[11] = {4.8f, 4, 1.5f};
    p[12] = {-4.8f, 4, 1.5f};
    p[13] = kRows[k].engineSmoke;
    for (s32 i = 0; i < 10; ++i) {
      p[14 + 2 * i] = kDebris[i].dir;
      p[15 + 2 * i] = k == 2 ? kDebris[i].pos2 : kDebris[i].pos;
    }
  }
  return t;
}
constexpr PosTable kPos = BuildPos();

// Indices into a row of kPos; they must change together with the assignments in BuildPos.
constexpr s32 kPtEngineFire = 4, kPtExtraSmoke = 5, kPtEngineFire2 = 6, kPtBackfire = 8, kPtFuelFire = 9,
              kPtFuelSmoke = 10, kPtCornerRight = 11, kPtCornerLeft = 12, kPtEngineSmoke = 13, kPtDebris = 14;
constexpr u8 kNoSurface = 16;
constexpr f32 kSecondFireChance = 0.4f;
constexpr f32 kFireLength = 6.0f, kSecondFireLength = 1.5f;
constexpr f32 kDebrisMomentum = 0.35f, kTyreDebrisVelocity = 0.6f;
constexpr s32 kNumDebrisLocations = 10;
}  // namespace

const Vec3_t (&_EvParticles_Pos)[EVP_NUM_BODY_KINDS][EVP_NUM_POINTS] = kPos.p;

// Particle type by event type, parallel to _EvParticles_HandleFunc. -1 stands where the handler
// does not read this table, so it never reaches ParticleAdd.
const s32 _EvParticles_PrimaryType[EVP_NUM_EVENT_TYPES] = {22, 21, 3, 2, 23, 21, 21, -1, -1, -1, 6, 7,
                                                           -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 19, 19};

// ---- [SECTION] helpers ---------------------------------------------------------------------
namespace {
ParticleEmitter_t* Em(ParticleSysObjT* s) { return reinterpret_cast<ParticleEmitter_t*>(s); }
ParticleSysObjT* Sys(ParticleEmitter_t* e) { return reinterpret_cast<ParticleSysObjT*>(e); }

// What one event's handler works on. It refers to the payload, so it must not outlive the call;
// rec can be null for Sparks alone.
struct Ctx {
  const RaceEventCarParticles_T& p;
  Car_t* car;
  CarParticle_t* rec;
  s32 kind;
};

Vec3_t Point(const Ctx& c, s32 i) { return _EvParticles_Pos[c.kind][i]; }

// Borrows a system of the particle type at a point of the car's frame.
ParticleSysObjT* Add(const Ctx& c, s32 type, const Vec3_t& at) {
  Mat_t local;
  MatMakeUnitMatrix(&local);
  local.m[3] = at.vx, local.m[7] = at.vy, local.m[11] = at.vz;
  const Particles_parm_t r{u32(type), &c.car->pPhysObj->mOrientation, &local, 0, nullptr, c.car};
  return ParticleAdd(&r);
}

// The emitter's second vector (a directed emitter's direction, a line's
// second point); point and cone emitters have none.
f32* SecondVector(ParticleSysObjT* s) {
  if (s->emitterType != PET_DIRECTED && s->emitterType != PET_LINESEG) return nullptr;
  return reinterpret_cast<f32*>(s->emitterData) + 3;
}

bool Wheel(const Ctx& c) { return c.p.tire < 4; }

void TrackPlane(const Car_t* car, Vec4_t* plane) {
  *plane = {0.0f, 0.0f, 1.0f, 0.0f};
  if (car->pTrackLoc) PtkGetPlaneEqn(&car->pTrackLoc->ground, plane);
}

// ---- [SECTION] handlers --------------------------------------------------------------------
void WheelSmoke(const Ctx& c) {
  // Guards the per-wheel arrays and the wheel points below, which share the index.
  if (!Wheel(c)) return;
  const s32 w = c.p.tire;
  ParticleEmitter_t*& slot = c.rec->apTireSmoke[w];
  const s32 type = _EvParticles_PrimaryType[c.p.particleType];
  if (c.p.on) {
    // A repeated on keeps the running system and the surface it started with.
    if (slot) return;
    ParticleSysObjT* s = Add(c, type, Point(c, w));
    // Track tyre smoke falls back on the peel's pool (grass smoke does not).
    if (!s && type == PARTICLE_TIRE_SMOKE) s = Add(c, PARTICLE_TIRE_PEEL, Point(c, w));
    if (!s) return;
    ParticlesInitDistEmit(s);
    slot = Em(s);
    c.rec->auTireSmokeSurface[w] = c.p.surface;
    return;
  }
  if (!slot) return;
  ParticleSysObjT* s = Sys(slot);
  // On the same ground the trail finishes by itself; elsewhere it is cut.
  if (c.p.surface == c.rec->auTireSmokeSurface[w] && s->poolID != ParticlesGetPoolID(PARTICLE_TIRE_PEEL))
    ParticleAutoDelZeroParticles(s);
  else
    ParticleAutoDelZeroEmit(s);
  // The system may still be fading out; the particle code now deletes it by itself, and the next
  // on borrows a fresh one.
  slot = nullptr;
  c.rec->auTireSmokeSurface[w] = kNoSurface;
}

// Smoke core and sand-dust peel share the wheel's second slot.
void Peel(const Ctx& c, bool dust) {
  if (!Wheel(c)) return;
  const s32 w = c.p.tire;
  ParticleEmitter_t*& slot = c.rec->apRubber[w];
  if (!c.p.on) {
    if (slot) ParticleAutoDelZeroEmit(Sys(slot));
    slot = nullptr;
    c.rec->auRubberSurface[w] = kNoSurface;
    return;
  }
  if (slot) return;
  ParticleSysObjT* s = Add(c, _EvParticles_PrimaryType[c.p.particleType], Point(c, w));
  if (!s) return;
  ParticlesInitDistEmit(s);
  if (dust) {
    // Short-lived, fewer and bigger, and never stopped by speed.
    s->lifespanMin /= 11;
    s->lifespanMax /= 11;
    s->particleLimit /= 3;
    s->sizeBase *= 2.5f;
    s->diffusionGrowth *= 2.5f;
    s->minSpeed = -0.1f;
  }
  slot = Em(s);
  c.rec->auRubberSurface[w] = c.p.surface;
}

void CollisionPuff(const Ctx& c) {
  if (!Wheel(c)) return;
  const s32 i = c.p.tire;
  // Type 3 is dropped while the slot is taken; type 2 takes the slot over from whatever is there.
  if (c.p.particleType == 3 && c.rec->apShortLived[i]) return;
  ParticleSysObjT* s = Add(c, _EvParticles_PrimaryType[c.p.particleType], {c.p.point[0], c.p.point[1], c.p.point[2]});
  if (!s) return;
  c.rec->apShortLived[i] = Em(s);
  // Ticks from the system's own end value, kept beside the pointer because these types have no off
  // event.
  c.rec->auShortLivedTicks[i] = ParticlesCountOf(s->termVal);
  // The left wheels mirror the third component of the second vector: (a, b, c) becomes (a, b, -c).
  if (i == 0 || i == 2)
    if (f32* v = SecondVector(s)) v[2] = -v[2];
}

void EngineSmoke(const Ctx& c) {
  // Events 10 and 11 share pEngineSmoke, so whichever comes first supplies the system. Only 10
  // adds the extra smoke, and only an off of type 10 removes it.
  const bool extra = c.p.particleType == 10;
  if (c.p.on) {
    if (!c.rec->pEngineSmoke)
      if (ParticleSysObjT* s = Add(c, _EvParticles_PrimaryType[c.p.particleType], Point(c, kPtEngineSmoke)))
        c.rec->pEngineSmoke = Em(s);
    if (extra && !c.rec->pBlackSmoke)
      if (ParticleSysObjT* s = Add(c, PARTICLE_ENGINE_SMOKE_EXTRA, Point(c, kPtExtraSmoke)))
        c.rec->pBlackSmoke = Em(s);
    return;
  }
  // The main smoke is left to fade out, while the extra smoke is deleted at once.
  if (c.rec->pEngineSmoke) ParticleAutoDelZeroEmit(Sys(c.rec->pEngineSmoke));
  c.rec->pEngineSmoke = nullptr;
  if (extra) {
    if (c.rec->pBlackSmoke) ParticleDel(Sys(c.rec->pBlackSmoke));
    c.rec->pBlackSmoke = nullptr;
  }
}

ParticleSysObjT* Fire(const Ctx& c, s32 type, s32 point, f32 length) {
  ParticleSysObjT* s = Add(c, type, Point(c, point));
  if (!s) return nullptr;
  ParticlesInitEmitPos(s);
  s->minSpeed = length;
  return s;
}

void EngineFire(const Ctx& c) {
  if (!c.p.on) {
    if (c.rec->pEngineFire) ParticleDel(Sys(c.rec->pEngineFire));
    if (c.rec->pEngineFire2) ParticleDel(Sys(c.rec->pEngineFire2));
    c.rec->pEngineFire = c.rec->pEngineFire2 = nullptr;
    // Sent whether or not a fire is recorded, because the on branch starts the sound even when no
    // system could be borrowed.
    NSndGameFireStarter(c.car, 0, NSND_TYPE_ENGINE_FIRE);
    return;
  }
  if (!c.rec->pEngineFire) {
    // With the hood gone the fire burns higher, where the smoke leaves.
    const s32 at = c.car->pBodyDamage && BDGetCarZoneState(c.car, 9) == 2 ? kPtEngineSmoke : kPtEngineFire;
    if (ParticleSysObjT* s = Fire(c, PARTICLE_ENGINE_FIRE, at, kFireLength)) c.rec->pEngineFire = Em(s);
    NSndGameFireStarter(c.car, 1, NSND_TYPE_ENGINE_FIRE);
  }
  // Each on event without a second fire draws again, so repeated events raise the odds of one;
  // while it burns no number is drawn.
  if (!c.rec->pEngineFire2 && PresPosRandF() < kSecondFireChance)
    if (ParticleSysObjT* s = Fire(c, PARTICLE_ENGINE_FIRE2, kPtEngineFire2, kSecondFireLength))
      c.rec->pEngineFire2 = Em(s);
}

void FuelTankFire(const Ctx& c) {
  if (!c.p.on) {
    // Sound, trail and slot start together, so an empty slot means there is nothing to stop.
    if (!c.rec->pFuelTankFire) return;
    ParticleDel(Sys(c.rec->pFuelTankFire));
    c.rec->pFuelTankFire = nullptr;
    NSndGameFireStarter(c.car, 0, NSND_TYPE_FUEL_FIRE);
    FlameTrailStop(c.car);
    return;
  }
  if (c.rec->pFuelTankFire) return;
  // The second engine fire goes before the fuel fire is borrowed, and stays gone if that fails.
  if (c.rec->pEngineFire2) {
    ParticleDel(Sys(c.rec->pEngineFire2));
    c.rec->pEngineFire2 = nullptr;
  }
  // The sound and the trail start only with a fire the "off" can find:
  // without one they would never be stopped.
  ParticleSysObjT* s = Fire(c, PARTICLE_FUELTANK_FIRE, kPtFuelFire, kFireLength);
  if (!s) return;
  NSndGameFireStarter(c.car, 1, NSND_TYPE_FUEL_FIRE);
  c.rec->pFuelTankFire = Em(s);
  FlameTrailStart(c.car);
}

void FuelTankSmoke(const Ctx& c) {
  if (!c.p.on) {
    if (c.rec->pFuelTankSmoke) ParticleDel(Sys(c.rec->pFuelTankSmoke));
    c.rec->pFuelTankSmoke = nullptr;
    return;
  }
  if (!c.rec->pFuelTankSmoke)
    if (ParticleSysObjT* s = Add(c, PARTICLE_FUELTANK_SMOKE, Point(c, kPtFuelSmoke))) c.rec->pFuelTankSmoke = Em(s);
}

void CollisionDebris(const Ctx& c) {
  const s32 i = c.p.zone;
  // The zone is used as a debris location; beyond 9 it would read past the row of points.
  if (i >= kNumDebrisLocations) return;
  const Vec3_t dir = Point(c, kPtDebris + 2 * i), pos = Point(c, kPtDebris + 2 * i + 1);
  Mat_t local;
  evpBuildDirMatrix(&local, &dir, &pos);
  Vec4_t plane;
  TrackPlane(c.car, &plane);
  const Particles_parm_t r{PARTICLE_COLLISION_DEBRIS, &c.car->pPhysObj->mOrientation, &local, 1, &plane, c.car};
  ParticleSysObjT* s = ParticleAdd(&r);
  if (!s) return;
  const Vec4_t& m = c.car->pPhysObj->vMomentum;
  s->emitterVel = {kDebrisMomentum * m.vx, kDebrisMomentum * m.vy, kDebrisMomentum * m.vz};
}

void TyreDebris(const Ctx& c) {
  if (!Wheel(c)) return;
  ParticleSysObjT* s = Add(c, PARTICLE_TIRE_DEBRIS, Point(c, c.p.tire));
  if (!s) return;
  const Vec4_t& v = c.car->pPhysObj->vVelocity;
  // k is 36, so a velocity component of 2 gives the emitter 72.
  const f32 k = kTyreDebrisVelocity * 60.0f;
  s->emitterVel = {k * v.vx, k * v.vy, k * v.vz};
}

void Backfire(const Ctx& c) {
  NSndEngineBackfire(c.car);
  ParticleSysObjT* s = Add(c, PARTICLE_BACKFIRE, Point(c, kPtBackfire));
  if (!s) return;
  // Simulated in the car's frame, drawn through the body's matrix.
  s->bSpreadEmission = 0;
  s->uUserFlags |= 1;
  s->hasParentXform = 0;
}

void CornerDust(const Ctx& c) {
  // Both corners share one slot: while one gives off dust, an on for the other does nothing.
  ParticleEmitter_t*& slot = c.rec->pDamageSmoke;
  if (!c.p.on) {
    if (slot) ParticleAutoDelZeroEmit(Sys(slot));
    slot = nullptr;
    return;
  }
  if (slot) return;
  // Tire 0 means left and any other value right; it never indexes an array here, hence no Wheel
  // check.
  const bool left = c.p.tire == 0;
  ParticleSysObjT* s = Add(c, PARTICLE_CORNER_DUST, Point(c, left ? kPtCornerLeft : kPtCornerRight));
  if (!s) return;
  // The effect's direction is used as it stands on the right; on the left its x is turned round.
  if (left)
    if (f32* v = SecondVector(s)) v[0] = -v[0];
  slot = Em(s);
}

void Sparks(const Ctx& c) {
  if (c.p.particleType == 16) {
    Vec4_t at = c.car->pPhysObj->vPosition;
    NSndCollisionCarBottomGround(c.car, &at);
  }
  // The spark code gets only the payload and nothing goes into the car's record, which is why the
  // entry point lets sparks through without one.
  if (c.p.on)
    SparksSystemActivate(&c.p);
  else
    SparksSystemShutdown(&c.p);
}

using HandlerT = void (*)(const Ctx&);
void SmokeCore(const Ctx& c) { Peel(c, false); }
void SandDust(const Ctx& c) { Peel(c, true); }
// Indexed by event type; the null at 14 makes that event do nothing. The order must match
// _EvParticles_PrimaryType and the numbers in HasNoOff.
const HandlerT _EvParticles_HandleFunc[EVP_NUM_EVENT_TYPES] = {
    WheelSmoke, WheelSmoke,  CollisionPuff, CollisionPuff, SmokeCore,  SandDust,   SandDust, FuelTankFire,
    FuelTankSmoke, CollisionDebris, EngineSmoke, EngineSmoke, EngineFire, Sparks,  nullptr,  Sparks,
    Sparks,     Sparks,      Sparks,        Backfire,      CornerDust, TyreDebris, WheelSmoke, SandDust,
};

// Handlers without on and off: every event counts as an "on".
bool HasNoOff(s32 type) { return type == 2 || type == 3 || type == 9 || type == 19 || type == 21; }
}  // namespace

// ---- [SECTION] entry points ----------------------------------------------------------------
Car_t* EvParticlesCar(u32 slot) {
  Car_t* car = EQCarFromSlot(slot);
  if (!car || !cars) return nullptr;
  // Only the race's own records: a slot inside one, or elsewhere, is none.
  const uintptr_t at = reinterpret_cast<uintptr_t>(car), base = reinterpret_cast<uintptr_t>(cars);
  // The order of the tests matters: below base the unsigned difference would wrap. An address half
  // a record in leaves a remainder and is refused.
  if (at < base || (at - base) % sizeof(Car_t) != 0 || (at - base) / sizeof(Car_t) >= u32(CAR_MAX)) return nullptr;
  // Handlers read orientation, momentum and position through pPhysObj without a check of their
  // own.
  return car->pPhysObj ? car : nullptr;
}

s32 EvParticlesBodyKind(const Car_t* car) {
  // Tested before FromCar, which would put a model outside the table in class 3; here it becomes
  // kind 0.
  if (!car || !car->pSetup || car->pSetup->uCarModel >= u32(CAR_NUM_MODELS)) return 0;
  const s32 k = SeriesDataC::FromCar(car);
  return k >= 0 && k < EVP_NUM_BODY_KINDS ? k : 0;
}

// Runs one event: checks the type, finds the handler and the car, then applies the rule for cars
// out of the race. Off events skip that rule, so what such a car already has running can still be
// stopped.
void EvParticlesHandlePayload(const RaceEventCarParticles_T* p) {
  if (!p || p->particleType < 0 || p->particleType >= EVP_NUM_EVENT_TYPES) return;
  const HandlerT h = _EvParticles_HandleFunc[p->particleType];
  if (!h) return;
  Car_t* car = EvParticlesCar(p->car);
  if (!car) return;
  // A car out of the race starts nothing, except in a replay.
  if (p->on || HasNoOff(p->particleType)) {
    const AICarData_t* d = AICarGetData(car);
    if (d && d->bOutOfRace && !RSRaceStageIsReplay()) return;
  }
  const bool sparks = h == Sparks;
  if (!sparks && !car->pParticles) return;
  h(Ctx{*p, car, car->pParticles, EvParticlesBodyKind(car)});
}

void HandleRaceEventCarParticles(_VeltraEvent_t* e) {
  // A longer payload is accepted and only the known part copied; the local copy is also correctly
  // aligned whatever the payload's address.
  if (!e || e->payloadBytes < sizeof(RaceEventCarParticles_T)) return;
  RaceEventCarParticles_T p;
  std::memcpy(&p, EQPayload(e), sizeof p);
  EvParticlesHandlePayload(&p);
}

// Returns an event type, to be looked up in the tables above, not a particle type: surface 5 gives
// 22, which WheelSmoke turns into particle type 19.
s32 evpTireSmokeGetPartEventTypeBySurface(u32 surface) {
  if (surface == 1 || surface == 2) return 1;
  if (surface == 5 || surface == 14) return 22;
  return 0;
}

s32 evpCollisionSmokeGetPartEventTypeBySurface(u32 surface) {
  if (surface == 1 || surface == 2) return 3;
  // Event 22 goes to WheelSmoke, which places the smoke at the wheel instead of the payload's
  // point and has an off.
  if (surface == 5 || surface == 14) return 22;
  return 2;
}

s32 evpGetPartPeelBySurface(u32 surface) {
  if (surface == 1) return 5;
  if (surface == 2) return 6;
  if (surface == 5 || surface == 14) return 23;
  return 4;
}

// Makes d the second column and p the translation, and builds the other two columns by cross
// products. Nothing is normalised, so the length of d scales them: d = (1, -0.5, 0) gives a third
// column of (0, 0, 1.25).
void evpBuildOppDirMatrix(Mat_t* out, const Vec3_t* d, const Vec3_t* p) {
  // A steeply rising d takes another reference, as its cross product with straight up would shrink
  // towards zero. d must not point straight down, which is parallel to up as well.
  const Vec3_t z0 = d->vz > 0.5f ? Vec3_t{0.0f, -1.0f, 0.0f} : Vec3_t{0.0f, 0.0f, 1.0f};
  Vec3_t x, z;
  Vec3CrossProduct(&x, d, &z0);
  Vec3CrossProduct(&z, &x, d);
  *out = {{x.vx, d->vx, z.vx, p->vx, x.vy, d->vy, z.vy, p->vy, x.vz, d->vz, z.vz, p->vz, 0.0f, 0.0f, 0.0f, 1.0f}};
}

void evpBuildDirMatrix(Mat_t* out, const Vec3_t* d, const Vec3_t* p) {
  // The second column ends up pointing against d: debris location 0 with (-1, 0.5, 0) gets (1,
  // -0.5, 0).
  const Vec3_t back = {-d->vx, -d->vy, -d->vz};
  evpBuildOppDirMatrix(out, &back, p);
}
