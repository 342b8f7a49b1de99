// The car effects' emitter handles are particle systems of the library: the
// velocity they follow is the system's emitter velocity, and a system lives
// while it is active.
#include "Source/Common/particlelib/particlelib.h"
#include "game/render/effects.h"

struct ParticleEmitter_t : ParticleSysObjT {};

void ParticleEmitterSetVelocity(ParticleEmitter_t* emitter, const Vec4_t* velocity) {
  if (emitter && velocity) emitter->emitterVel = {velocity->vx, velocity->vy, velocity->vz};
}
u32 ParticleEmitterGetLifetime(const ParticleEmitter_t* emitter) { return emitter && emitter->active ? 1 : 0; }
