// Custom behaviours of the race particles: tyre smoke laid along the path a
// wheel travelled (distance emitter) whose young trail holds its size
// (growth stunt), and fire that hangs around the burning car and stretches
// into a short trail when the car moves (flames). All four work in the
// game's Z-up world.
#include <algorithm>
#include <cmath>

#include "game/render/particles.h"

namespace {
// Half-widths in world axes: the trail scatters 0.8 units either way on the level and not in
// height.
constexpr Vec3_t _Particles_FlamesRandPos = {0.8f, 0.8f, 0.0f};
// A fire moving less than this in a step stands.
constexpr f32 kFlamesStandDist = 0.3f;
// A moving fire lays five particles every this many units of its path.
constexpr f32 kFlamesStep = 0.2f;
constexpr u32 kFlamesPerStep = 5;

Vec3_t Add(const Vec3_t& a, const Vec3_t& b) { return {a.vx + b.vx, a.vy + b.vy, a.vz + b.vz}; }
Vec3_t Sub(const Vec3_t& a, const Vec3_t& b) { return {a.vx - b.vx, a.vy - b.vy, a.vz - b.vz}; }
Vec3_t Scale(const Vec3_t& a, f32 k) { return {a.vx * k, a.vy * k, a.vz * k}; }
f32 Len(const Vec3_t& a) { return std::sqrt(a.vx * a.vx + a.vy * a.vy + a.vz * a.vz); }
Vec3_t Rot(const Mat_t& m, const Vec3_t& v) {
  return {m.m[0] * v.vx + m.m[1] * v.vy + m.m[2] * v.vz, m.m[4] * v.vx + m.m[5] * v.vy + m.m[6] * v.vz,
          m.m[8] * v.vx + m.m[9] * v.vy + m.m[10] * v.vz};
}
Vec3_t Xform(const Mat_t& m, const Vec3_t& v) { return Add(Rot(m, v), {m.m[3], m.m[7], m.m[11]}); }
// A draw of 0 gives -x, 0.5 gives 0 and 1 gives x. A draw is taken even when x is 0, so the random
// stream advances alike.
f32 PlusMinus(f32 x) { return (2.0f * ParticleGetRandom() - 1.0f) * x; }
// A zero lifespan reads as the start of life, not a division by zero.
f32 PercentLife(const ParticleT* p) { return p->fLifespan > 0.0f ? p->fAgeTime / p->fLifespan : 0.0f; }

// What both generators compute once per call.
struct GenShared {
  // P, D and V are in world space. They are set once, so particles made in one call share the
  // direction, the roll and the limits of the random velocity.
  Mat_t M;
  Vec3_t P, D, V;
  u32 limit;
  f32 sizeMin, speedMin, lifeRange, rollSpeed, roll;
};

void Shared(ParticleSysObjT* s, GenShared* g) {
  ParticlesEmitXform(s, &g->M);
  Vec3_t p, d;
  EmitterPrecalcDependantVals(s);
  EmitterGetNewPos(&p, s);
  EmitterGetNewDir(&d, s);
  g->P = Xform(g->M, p);
  g->D = Rot(g->M, d);
  // Never past the storage the system has, whatever its limit says.
  g->limit = s->useParticleLimit ? std::min(s->particleLimit, s->maxNumParticles) : s->maxNumParticles;
  // Create spans from this minimum to twice the range above it: base 2 with range 0.5 gives 1.5 to
  // 2.5. The clamp keeps a range wider than the base from giving negative sizes.
  g->sizeMin = std::max(0.0f, s->sizeBase - s->sizeRange);
  g->speedMin = std::max(0.0f, s->speed - s->speedRange);
  g->lifeRange = s->lifespanMax > s->lifespanMin ? f32(s->lifespanMax - s->lifespanMin) : 0.0f;
  g->rollSpeed = g->roll = 0.0f;
  if (s->renderType == PRT_BITMAP && s->useRoll) {
    // Gives base plus or minus range: base 10 with range 4 runs from 6 to 14.
    g->rollSpeed = ParticleGetRandom() * 2.0f * s->rollSpeedRange + (s->rollBaseSpeed - s->rollSpeedRange);
    g->roll = ParticleGetRandom() * 2.0f * s->rollStartRange - s->rollStartRange;
  }
  g->V = s->randEmitVel ? Rot(g->M, s->randEVVec) : Vec3_t{0.0f, 0.0f, 0.0f};
}

// One new particle at X from one draw; the speed is scaled by the mass.
ParticleT* Create(ParticleSysObjT* s, const GenShared& g, const Vec3_t& X) {
  // The first numParticles pointers are the live particles and the rest are spare storage. There
  // is no bound check here, so callers must test the limit first.
  ParticleT* p = s->pArray[s->numParticles++];
  // The same draw sets size, lifespan, start frame and speed, so a larger particle also lives
  // longer and moves faster where those ranges are not zero.
  const f32 r = ParticleGetRandom();
  p->size = p->diffuseScale = g.sizeMin + r * 2.0f * s->sizeRange;
  p->active = 1;
  p->uColorIndex = 0;
  p->rollSpeed = g.rollSpeed;
  p->currRoll = g.roll;
  p->fAgeTime = p->percentLife = 0.0f;
  p->age = 0;
  // Lifespans are given in ticks and stored in seconds: 60 to 120 ticks with a draw of 0.5 is 90
  // ticks, times the tick length.
  p->fLifespan = (f32(s->lifespanMin) + r * g.lifeRange) * ParticleLibGetTickLengthSec();
  const u32 n = s->useTexture && s->pAnimDat ? s->pAnimDat->totalFrames : 0;
  p->startFrame = u16(ParticlesCountOf(r * f32(n)));
  p->fS = {0.0f, 0.0f, 0.0f};
  p->vel = Scale(g.D, (g.speedMin + r * 2.0f * s->speedRange) * s->mass);
  if (s->randEmitVel) {
    const f32 x = PlusMinus(g.V.vx), y = PlusMinus(g.V.vy), z = PlusMinus(g.V.vz);
    p->vel = Add(p->vel, {x, y, z});
  }
  p->pos[0] = p->pos[1] = X;
  return p;
}

bool HasCollision(const ParticleSysObjT* s) { return s->collisionType != PCOL_NONE || s->numExtColNodes; }
u32 AgeTicks(f32 dt) { return ParticlesCountOf(dt * f32(ParticleLibGetUpdatesPerSec())); }
}  // namespace

u32 ParticlesCountOf(f32 v) {
  // Written as a negated test so that NaN, which fails every comparison, also gives 0.
  if (!(v > 0.0f)) return 0;
  // This is the largest f32 below 2^32; converting a float beyond the range of u32 is undefined.
  if (v >= 4294967040.0f) return 0xFFFFFFFFu;
  return u32(v);
}

void _ParticlesDistEmitGenNew(ParticleSysObjT* s, f32) {
  if (!s || !s->pArray) return;
  GenShared g;
  Shared(s, &g);
  if (s->emitterSpeed > 0.0f) {
    const Vec3_t delta = Sub(s->LastEmitterPos, g.P);
    const f32 dist = Len(delta);
    const f32 spacing = 1.0f / s->emitterSpeed;
    // Also keeps a distance of 0 out of the division below. With emitterSpeed 2 the spacing is
    // 0.5, and a step of 1.7 lays four particles, at 0, 0.5, 1.0 and 1.5 back from the emitter.
    if (dist >= spacing && s->numParticles < g.limit) {
      const Vec3_t step = Scale(delta, spacing / dist);
      Vec3_t Q = g.P;
      f32 t = 0.0f;
      do {
        Create(s, g, Q);
        t += spacing;
        Q = Add(Q, step);
      } while (t < dist && s->numParticles < g.limit);
    }
    // Here minSpeed is a distance per call, and a negative value turns this stop off. Clearing
    // emitterSpeed also tells _ParticlesGrowthStuntUpdate that the trail is no longer being laid.
    if (s->minSpeed >= 0.0f && ((dist <= s->minSpeed && s->fAgeTime > 1.0f) || s->numParticles == g.limit))
      s->emitterSpeed = 0.0f;
  }
  s->LastEmitterPos = g.P;
}

void _ParticlesGrowthStuntUpdate(ParticleSysObjT* s, f32 T) {
  if (!s || !s->pArray || !s->numParticles) return;
  // The parameters are reused: maxPPS is how many particles may outgrow the limit, maxSpeed is
  // that size limit, and minPPS scales the ageing of held ones.
  u32 grow = ParticlesCountOf(s->maxPPS);
  const f32 L = s->maxSpeed;
  // A young trail still being laid holds every particle at the limit.
  if (s->numParticles < s->maxNumParticles / 4 && s->emitterSpeed != 0.0f) {
    grow = 0;
  } else {
    u32 over = 0;
    // Counting stops at the budget, so the subtraction cannot wrap. A budget of 5 with 3 already
    // over leaves 2.
    for (u32 i = 0; i < s->numParticles && over < grow; ++i) over += s->pArray[i]->diffuseScale > L;
    grow -= over;
  }
  f32 a = 1.0f;
  if (ParticleGetRandom() * s->minPPS > 1.0f) a = ParticleGetRandom() * s->minPPS;
  // Create appends at the end, so walking backwards offers the growth budget to the end of the
  // array first.
  for (u32 i = s->numParticles; i-- > 0;) {
    ParticleT* p = s->pArray[i];
    p->pos[0] = p->pos[1];
    p->percentLife = PercentLife(p);
    p->vel = Add(p->vel, Scale(p->fS, s->oneOverMass * T));
    p->fS = {0.0f, 0.0f, 0.0f};
    p->currRoll += T * p->rollSpeed;
    p->pos[1] = Add(p->pos[0], Scale(p->vel, T));
    const f32 next = p->size + T * s->diffusionGrowth;
    f32 dt = T;
    if (grow > 0) {
      p->size = p->diffuseScale = next;
      --grow;
    } else if (p->diffuseScale > L || next < L) {
      p->size = p->diffuseScale = next;
    } else {
      dt = T * a;  // held at the limit: it ages faster instead
    }
    p->fAgeTime += dt;
    p->age += AgeTicks(dt);
  }
}

void _ParticlesFlamesGenNew(ParticleSysObjT* s, f32 T) {
  if (!s || !s->pArray) return;
  GenShared g;
  Shared(s, &g);
  const Vec3_t delta = Sub(s->LastEmitterPos, g.P);
  const f32 dist = Len(delta);
  Vec3_t V = s->randEVVec;
  // Values for a standing fire, set on each call because a moving one replaces them: maxPPS is the
  // reach from the emitter and minPPS the growth factor.
  s->maxPPS = 6.0f;
  s->minPPS = 1.0f;
  if (dist > kFlamesStandDist) {
    // Faster fires are kept closer: minSpeed 12 and a step of 2 give a reach of 7. The same step
    // gives k = 10, halves sizeMin and sets the growth factor to 3.
    s->maxPPS = std::max(1.0f, s->minSpeed - 2.5f * dist);
    const f32 k = std::min(5.0f * dist, 30.0f);
    V.vx *= k;
    V.vz *= k;
    g.sizeMin *= 0.5f * std::clamp(3.0f - dist, 0.0f, 2.0f);
    s->minPPS = std::min(1.5f * dist, 50.0f);
  }
  if (s->numParticles < g.limit) {
    const f32 c = s->particlesPerSec * T + s->xtraEmitAmt;
    u32 n = ParticlesCountOf(c);
    // Keeps the fraction for the next call: 50 per second over 0.05 s is 2.5, so n is 2 and 0.5 is
    // carried.
    s->xtraEmitAmt = c - f32(n);
    const bool standing = dist < kFlamesStandDist;
    const Vec3_t step = standing ? Vec3_t{0.0f, 0.0f, 0.0f} : Scale(delta, kFlamesStep / dist);
    Vec3_t Q = g.P;
    f32 travelled = 0.0f;
    g.V = s->randEmitVel ? Rot(g.M, V) : Vec3_t{0.0f, 0.0f, 0.0f};
    PsysColPrecalcDependantVals(s);
    u32 made = 0;
    while (s->numParticles < g.limit) {
      Vec3_t X = Q;
      if (!standing) {
        const f32 x = PlusMinus(_Particles_FlamesRandPos.vx), y = PlusMinus(_Particles_FlamesRandPos.vy),
                  z = PlusMinus(_Particles_FlamesRandPos.vz);
        X = Add(Q, {x, y, z});
        if (Len(Sub(X, g.P)) > s->maxPPS) break;
      }
      ParticleT* p = Create(s, g, X);
      if (HasCollision(s)) {
        PsysColCalcCollision(s, p);
        // The corrected position becomes the previous one too, so the particle does not start with
        // a jump.
        p->pos[0] = p->pos[1];
      }
      if (standing) {
        if (n == 0) break;
        --n;
      } else {
        // Laid past its fade-in: the trail shows at once.
        p->percentLife = s->fadeIn;
        p->fAgeTime = s->fadeIn * p->fLifespan;
        // Five particles share a point before the next is taken. A step of 0.5 uses the points 0,
        // 0.2 and 0.4, up to 15 particles, unless the limit or the reach ends it sooner.
        if (++made % kFlamesPerStep == 0) {
          Q = Add(Q, step);
          travelled += kFlamesStep;
          if (travelled >= dist) break;
        }
      }
    }
  }
  s->LastEmitterPos = g.P;
}

void _ParticlesFlamesUpdate(ParticleSysObjT* s, f32 T) {
  if (!s || !s->pArray || !s->numParticles) return;
  Mat_t M;
  ParticlesEmitXform(s, &M);
  Vec3_t e;
  EmitterPrecalcDependantVals(s);
  EmitterGetNewPos(&e, s);
  const Vec3_t E = Xform(M, e);
  PsysColPrecalcDependantVals(s);
  const bool collide = HasCollision(s);
  bool died = false;
  for (u32 i = 0; i < s->numParticles; ++i) {
    ParticleT* p = s->pArray[i];
    p->pos[0] = p->pos[1];
    p->vel = Add(p->vel, Scale(p->fS, s->oneOverMass * T));
    p->pos[1] = Add(p->pos[0], Scale(p->vel, T));
    if (collide) PsysColCalcCollision(s, p);
    p->fS = {0.0f, 0.0f, 0.0f};
    // Age 0.5, growth 2 and factor 3 give (3 + 1) times the base size. The size itself is left
    // alone, so the growth does not compound.
    if (s->diffusion) p->diffuseScale = std::max(0.0f, (p->fAgeTime * s->diffusionGrowth * s->minPPS + 1.0f) * p->size);
    p->percentLife = PercentLife(p);
    p->currRoll += T * p->rollSpeed;
    // Measured from where the emitter is now, so particles the car has left behind are dropped.
    if (Len(Sub(p->pos[1], E)) <= s->maxPPS) {
      p->fAgeTime += T;
      p->age += AgeTicks(T);
    } else {
      p->active = 0;
      died = true;
    }
  }
  if (!died) return;
  // Each dead particle swaps places with the last live one, so its storage stays in the array for
  // Create to reuse. Going backwards, whatever is swapped in has already been checked.
  for (u32 i = s->numParticles; i-- > 0;) {
    ParticleT* p = s->pArray[i];
    if (p->active) continue;
    const u32 last = s->numParticles - 1;
    s->pArray[i] = s->pArray[last];
    s->pArray[last] = p;
    --s->numParticles;
  }
}
