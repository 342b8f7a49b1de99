// The player engines: one GEN5_Engine voice per local player's viewport,
// following the car its camera shows, fed each frame with the car's engine
// speed, throttle, gear changes, limiter, camera and loudness.
#include <cmath>

#include "Source/Common/sound/snd.h"
#include "game/audio/nsnd_local.h"
#include "game/audio/nsndgame.h"
#include "game/camera/camdirector.h"
#include "game/camera/camgame.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/race/sharedraft.h"
#include "game/world/car.h"
#include "game/world/carphys.h"

// Indexed by local player, not by car: the camera may put another car in a player's slot.
SndEngineT _Engine[4];

namespace {
u8 _SndEngineInit;
// A factor of 0 or 1 on both volumes, so a muted engine keeps its voice and goes on being updated.
s8 _NSndEngine_iVolumeEnable;
u32 _traceUpdates[4];  // updates of each slot since init, for the trace's rpm lines

constexpr u32 kClass = NSND_CLASS_GEN5_ENGINE;

// A local human's car: player index 0..3 and not remote.
bool LocalHuman(const Car_t* car) {
  // Adding 2 and masking to a byte turns -2 into 0 and -1 into 1, which are refused, while player
  // 0 becomes 2 and passes.
  return car && ((u32(s32(car->cPlayerIndex)) + 2u) & 255u) > 1u && car->iRemote == 0;
}

// Does nothing when the voice exists, so callers may repeat it. With the engine family off the
// slot stays without a voice.
void CreateVoice(SndEngineT& e) {
  if (!e.voice && NSND_ENGINE_ENABLED) e.voice = NSndVoiceCreate(kClass, e.members);
}

// The members are filled before CreateVoice because the voice is created from them.
void _NSndEngineInitCar(Car_t* car, s32 slot, s32 playerIndex) {
  SndEngineT& e = _Engine[slot];
  e.car = car;
  e.lastGear = 0;
  e.rpmCount = 0;
  e.rpmIndex = 0;
  for (f32& s : e.rpmSamples) s = 0.0f;
  for (s32& m : e.members) m = 0;
  e.members[GEN5_VOLUME_A] = e.members[GEN5_VOLUME_B] = _NSndEngine_iVolumeEnable * 32767;
  e.members[GEN5_CAMERA_PERSPECTIVE] = 512;
  e.members[GEN5_RPM] = 2000;
  e.members[GEN5_PLAYER_INDEX] = playerIndex;
  e.members[GEN5_RUNNING] = 1;
  CreateVoice(e);
}

// Turns the car's state into the voice's members and pushes them once. The slot must have a car.
void UpdateSlot(SndEngineT& e) {
  Car_t* car = e.car;
  s32* m = e.members;
  u16 azimuth = 0;
  s32 volume = 0;
  NSndGameCalcCarSoundParams(car, &azimuth, &volume, NSND_TYPE_ENGINE);
  m[GEN5_VOLUME_A] = m[GEN5_VOLUME_B] = volume;
  // Camera types not listed keep the perspective set before.
  switch (CamGetType(NSndGamePlayerCamera(car->cPlayerIndex))) {
    case 2:
    case 16: m[GEN5_CAMERA_PERSPECTIVE] = 1024; break;
    case 0:
    case 3:
    case 17: m[GEN5_CAMERA_PERSPECTIVE] = 512; break;
    case 1: m[GEN5_CAMERA_PERSPECTIVE] = 350; break;
    default: break;
  }
  const CarPhysics_t* phys = car->pPhysics;
  f32 rpm = phys ? phys->fRpm : 0.0f;
  if (!std::isfinite(rpm)) rpm = 0.0f;  // physics gone wrong must not reach the cast
  if (e.rpmIndex < 0 || e.rpmIndex > 9) e.rpmIndex = 0;
  e.rpmSamples[e.rpmIndex] = rpm;
  // The mean covers up to ten frames, then the oldest sample is overwritten. Counting before
  // dividing keeps the divisor at 1 or more: samples of 9000 and 9100 give 9050.
  if (e.rpmCount <= 9) ++e.rpmCount;
  f32 sum = 0.0f;
  for (s32 i = 0; i < e.rpmCount; ++i) sum += e.rpmSamples[i];
  const f32 mean = sum / f32(e.rpmCount);
  e.rpmIndex = (e.rpmIndex + 1) % 10;
  m[GEN5_SHARE_DRAFT] = LocalHuman(car) && ShareDraftMode(car->cPlayerIndex) == 1 ? 1 : 0;
  m[GEN5_RPM] = NSndSatS32(mean);
  // Every 12th frame (200 ms), what the voice is given, for recordings.
  if (NSndTraceOn() && e.voice && _traceUpdates[&e - _Engine]++ % 12 == 0)
    NSndTracef("NSndEngineRpm", "%d %d %d", int(&e - _Engine), int(m[GEN5_RPM]), int(m[GEN5_VOLUME_A]));
  const s8 gear = phys ? phys->cGear : 0;
  // The gap between the thresholds stops the limiter from flickering: a mean of 9600 turns it on,
  // 9200 leaves it on, and 9000 turns it off. It does not come on in gear 4.
  if (m[GEN5_LIMITER_ON] != 0) {
    if (!(mean > 9000.0f)) m[GEN5_LIMITER_ON] = m[GEN5_LIMITER_DEPTH] = 0;
  } else if (mean > 9500.0f && gear != 4) {
    m[GEN5_LIMITER_ON] = 1024;
    m[GEN5_LIMITER_DEPTH] = 64;
  }
  f32 t = phys ? phys->fThrottle : 0.0f;
  // Written as a negation so that a NaN throttle also becomes 0.
  if (!(t > 0.0f)) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  // Maps 0..1 onto 16383..32767; half throttle gives 24575.
  m[GEN5_THROTTLE] = 16383 + s32(t * f32(32767 - 16383));
  m[GEN5_GEAR_SHIFT] = 0;
  // Gear 0 is not remembered, so 3, 0, 3 signals no shift and 3, 0, 4 signals one.
  if (gear != e.lastGear && gear != 0) {
    e.lastGear = gear;
    m[GEN5_GEAR_SHIFT] = 1;
  }
  // Applied after the trace line above, which therefore shows the loudness before muting.
  m[GEN5_VOLUME_A] *= _NSndEngine_iVolumeEnable;
  m[GEN5_VOLUME_B] *= _NSndEngine_iVolumeEnable;
  NSndVoicePush(e.voice, kClass, m);
  // Shift and backfire are pulses: cleared after the push, or the next frame would send them
  // again.
  m[GEN5_GEAR_SHIFT] = 0;
  m[GEN5_BACKFIRE] = 0;
}

void SetRunning(s32 running) {
  for (SndEngineT& e : _Engine) {
    if (!e.voice) continue;
    e.members[GEN5_RUNNING] = running;
    NSndVoicePush(e.voice, kClass, e.members);
  }
}

void ReleaseAll() {
  for (SndEngineT& e : _Engine) NSndVoiceRelease(&e.voice, kClass);
}
}  // namespace

void NSndEngineInit() {
  NSndTracef("NSndEngineInit");
  if (!SndEnabled()) return;
  _SndEngineInit = 1;
  // Engines start silent and stay so until NSndEngineMute(0) is called.
  _NSndEngine_iVolumeEnable = 0;
  for (u32& n : _traceUpdates) n = 0;
  if (GameGetGameMode() == 7) NSndEngineMute(1);
  // The old pointers are dropped, not released, so earlier voices must have been released by a
  // shutdown or purge before this.
  for (SndEngineT& e : _Engine) e.voice = nullptr;
  const s32 n = GameGetNumPlayersLocal();
  for (s32 i = 0; i < n && i < 4; ++i) _NSndEngineInitCar(gPlayerCars[i], i, i);
}

void NSndEngineShutdown() {
  NSndTracef("NSndEngineShutdown");
  if (!SndEnabled()) return;
  ReleaseAll();
  for (SndEngineT& e : _Engine) e.car = nullptr;
  _SndEngineInit = 0;
}

// The cars stay in their slots, so NSndEngineCameraChanged can give them voices again.
void NSndEnginePurgeAllInstances() {
  NSndTracef("NSndEnginePurgeAllInstances");
  if (!SndEnabled() || !_SndEngineInit) return;
  ReleaseAll();
}

void NSndEngineUpdate() {
  if (!SndEnabled() || !_SndEngineInit) return;
  for (SndEngineT& e : _Engine)
    if (e.voice && e.car) UpdateSlot(e);
}

// Takes effect with the volumes pushed by the next NSndEngineUpdate.
void NSndEngineMute(u8 mute) {
  NSndTracef("NSndEngineMute", "%d", mute ? 1 : 0);
  _NSndEngine_iVolumeEnable = mute ? 0 : 1;
}

void NSndEnginePause() {
  NSndTracef("NSndEnginePause");
  SetRunning(0);
}

void NSndEngineResume() {
  NSndTracef("NSndEngineResume");
  SetRunning(1);
}

void NSndEngineBackfire(Car_t* car) {
  if (!SndEnabled() || !_SndEngineInit || !LocalHuman(car)) return;
  const s32 p = car->cPlayerIndex;
  // Held until the next update pushes it. LocalHuman sets no upper limit, so the index is checked
  // here before it is used.
  if (p >= 0 && p < 4) _Engine[p].members[GEN5_BACKFIRE] = 1;
}

s32 NSndEngineGetInstance(Car_t* car) {
  for (s32 i = 0; i < 4; ++i)
    if (_Engine[i].car == car && _Engine[i].voice) return i;
  return -1;
}

void NSndEngineCameraChanged() {
  // Between shutdown and the next init the slots' cars are stale.
  if (!SndEnabled() || !_SndEngineInit) return;
  const s32 n = GameGetNumPlayersLocal();
  for (s32 i = 0; i < n && i < 4; ++i) {
    SndEngineT& e = _Engine[i];
    CamMain_t* cam = NSndGamePlayerCamera(i);
    // A viewport without a camera shows no engine car.
    const s32 type = CamGetType(cam);
    // Left null, it means this view has no engine to hear, and the voice is released below.
    Car_t* car = nullptr;
    switch (type) {
      case 0: case 1: case 2: case 3: case 7: case 8: case 9: case 18: case 19: case 21: case 24:
        car = cam->pFollowTarget;
        break;
      case 14: case 15: case 16: case 17: {
        const CamDirector_t* d = CamDemoDirectorRecord();
        car = d && d->pPrimary ? d->pPrimary : cam->pFocus;
        break;
      }
      case 10: case 11: case 20:
        // These types name no car of their own, so the slot keeps the one it had.
        car = e.car;
        break;
      default:
        break;
    }
    if (car) {
      // Just the car changes: an existing voice goes on, and the rpm samples carry over into the
      // new car's mean.
      e.car = car;
      CreateVoice(e);
    } else {
      NSndVoiceRelease(&e.voice, kClass);
    }
  }
}
