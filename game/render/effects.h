// Race effects: environment, particles, marks, motion blur and heat shimmer.
#pragma once
#include "platform/types.h"

// Sets up the race environment.
void EnvGameSetup();
// Starts the clock again for the session the race group starts: the track's
// start time and the session's own scale; the wind and the race's stream are
// left alone.
void EnvSessionStart();
// Frees the race environment.
void EnvShutdown();
// Advances the environment by ticks.
void EnvProcess(u8 bForce, u32 ticks);
// Builds the heat-shimmer grid.
void ShimmerInit();
// Frees the heat-shimmer grid.
void ShimmerShutdown();
// Starts motion blur.
void LLMotBlurInit();
// Stops motion blur.
void LLMotBlurShutdown();
// Clears the skid marks and installs their textures.
void SkidInitSkids();
// Clears the skid marks and uninstalls their textures.
void SkidDestroySkids();
// Clears the scuff marks and installs their textures.
void ScuffInitScuffs();
// Clears the scuff marks and uninstalls their textures.
void ScuffDestroyScuffs();
// Starts the particle system.
void ParticlesInit(s32 numLocalPlayers);
// Stops the particle system.
void ParticlesShutdown();
// Sets up the spark systems.
void SparksInit();
// Shuts the spark systems down.
void SparksShutdown();
// Sets up the flame-trail emitters.
void FlameTrailInit();
// Clears the flame-trail emitters.
void FlameTrailShutdown();
// Allocates the per-car particle budget list.
void ParticleLimitsInit();
// Frees the per-car particle budget list.
void ParticleLimitsShutdown();
// Registers the shader sets.
void ShadersInit();
// Unregisters the shader sets.
void ShadersShutdown();
// Per-frame effect steps of the race, by the ticks run.
void SkidUpdate();
void ScuffUpdate();
void ParticlesUpdateAll(u32 ticks);
void SparksGenerateRandomEffects();
void FlameTrailUpdate(u32 ticks);
// Clears every flame trail.
void FlameTrailReset();
void ParticleLimitsProcess();
struct Vec3_t;
// A paint scuff mark on the wall at a world point.
void ScuffEventBasedPaintMark(u8 carIndex, Vec3_t* point, u8 flag);
// The particle type of collision smoke on a track surface.
s32 evpCollisionSmokeGetPartEventTypeBySurface(u32 surface);
// Camera flashes in the stands; the celebration may start (1), and whether
// one has been asked for.
void CameraFlashTakePictures();
void CelebrationEnable(u8 on);
u8 CelebrationShouldStart();
// Skid marks of a tire: post the Skid event (the stop also its particle).
void SkidStartSkid(u8 car, u8 tire);
void SkidStopSkid(u8 car, u8 tire);
// Particle types of tire smoke and rubber peel on a track surface.
s32 evpTireSmokeGetPartEventTypeBySurface(u32 surface);
s32 evpGetPartPeelBySurface(u32 surface);
// Crowd camera flashes at night: one frame of them, and all off.
void CameraFlashUpdate();
void CameraFlashReset();
// Clears every skid mark, every scuff and paint mark, and every particle pool.
void SkidClearSkids();
void ScuffClearScuffs();
void ParticlesResetAllDefault();
// Turns the full-screen motion blur on or off.
void LLMotBlurSetEnable(u8 on);
// Particle emitters of the presentation, as the race world's car effects
// drive them: the velocity an emitter follows (ft/s) and its lifetime value
// (0 once it has run out).
struct ParticleEmitter_t;
struct Vec4_t;
void ParticleEmitterSetVelocity(ParticleEmitter_t* emitter, const Vec4_t* velocity);
u32 ParticleEmitterGetLifetime(const ParticleEmitter_t* emitter);
// The sparks of a car follow its velocity (ft/s).
void SparksSystemUpdateAll(s32 carIndex, const Vec4_t* velocity);
// Non-zero while the car's sparks of that event type and index burn.
u8 SparksSystemActive(s32 eventType, s32 carIndex, s32 index);
// Non-zero while the skid-mark code lays a mark under the tire.
u8 GetTireSkiddingFlags(s32 carIndex, s32 tire);

// ---- what the race frame draws of the effects ----
void LLSkidRenderMarks();
void LLScuffRenderMarks();
// Every particle system of the current viewport.
void ParticlesDrawAll(u8 flag);
// Full-screen heat shimmer and motion blur.
void LLShimmerRender();
void LLMotBlurDraw();
// Optics effects (lens flares, lamps) of a viewport, and the mirror's own.
void OpticsDrawEffects(u32 vpt, s32 type);
void OpticsDrawEffects_RearView(u32 vpt, s32 type);
// Visibility-test requests whose results can be read now.
void PollProcessActiveRequests();
// The speed-zone blocking arrows.
void SZBlockArrowDrawAll();
