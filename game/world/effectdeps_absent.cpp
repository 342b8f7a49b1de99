// What the car effects ask of race presentation before it is built: the
// particle emitters, sparks and skid-mark flags. Per-tick calls are listed
// but not journaled, as they would flood the journal; the emitter calls only
// run once the presentation has filled a handle.
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "Source/Common/vector/vector.h"
#include "game/render/effects.h"

namespace {
constexpr AbsentCallT kRenderCalls[] = {
    {"ParticleEmitterSetVelocity", ABSENT_FREE, "Particles"},
    {"ParticleEmitterGetLifetime", ABSENT_FREE, "Particles"},
    {"SparksSystemUpdateAll", ABSENT_FREE, "Sparks"},
    {"GetTireSkiddingFlags", ABSENT_FREE, "Skid"},
};
AbsentTableC g_render(8, "Race presentation", "game/render", kRenderCalls);
}  // namespace

void ParticleEmitterSetVelocity(ParticleEmitter_t*, const Vec4_t* v) {
  char arg[48];
  std::snprintf(arg, sizeof arg, "%.2f %.2f %.2f", double(v->vx), double(v->vy), double(v->vz));
  g_render.CallArg("ParticleEmitterSetVelocity", arg);
}
// An emitter that exists is alive.
u32 ParticleEmitterGetLifetime(const ParticleEmitter_t*) { return g_render.Call("ParticleEmitterGetLifetime", 1); }
void SparksSystemUpdateAll(s32, const Vec4_t*) {}
u8 GetTireSkiddingFlags(s32, s32) { return 0; }
