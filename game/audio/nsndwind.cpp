// The wind around the one local player's car: louder with the car, its
// colour following the speed and how deep the car sits in a draft.
#include "Source/Common/sound/snd.h"
#include "game/audio/nsnd_local.h"
#include "game/audio/nsndfield.h"
#include "game/flow/gamemanager.h"
#include "game/world/car.h"
#include "game/world/carphys.h"

// Feeds one wind voice with speed, draft and two volumes. NSndWindInit creates it only for one
// local player, outside game mode 3 and with the family enabled. NSndWindUpdate refills the shared
// state each frame, Mirror copies it into the order the voice takes, and a push sends it. Shutdown
// clears the initialised flag, which stops updates and purges.
NSndWind_t _nsndWind;
s32 _NSndWind_iVolumeEnable;

namespace {
#define NSND_WIND_ENABLED (gNSndFamilyEnabled[NSND_FAMILY_WIND])
constexpr u32 kClass = NSND_CLASS_WIND;

void Mirror(s32* m) {
  m[0] = _nsndWind.speed;
  m[1] = _nsndWind.volume;
  m[2] = _nsndWind.draft;
  m[3] = _nsndWind.draftVolume;
}

void Silence() {
  NSndWind_t& w = _nsndWind;
  w.speed = w.volume = w.draft = w.draftVolume = 0;
  s32 m[4];
  Mirror(m);
  NSndVoicePush(w.voice, kClass, m);
}
}  // namespace

void NSndWindInit() {
  NSndTracef("NSndWindInit");
  NSndWind_t& w = _nsndWind;
  w.voice = nullptr;
  _NSndWind_iVolumeEnable = 1;
  w.initialised = 1;
  if (SndEnabled() && GameGetNumPlayersLocal() == 1 && GameGetGameMode() != 3) {
    w.active = NSND_WIND_ENABLED;
    if (w.active) {
      w.speed = w.volume = w.draft = w.draftVolume = 0;
      s32 m[4];
      Mirror(m);
      w.voice = NSndVoiceCreate(kClass, m);
      Silence();
    }
  } else {
    w.active = 0;
  }
}

void NSndWindUpdate() {
  NSndWind_t& w = _nsndWind;
  if (!SndEnabled() || !w.active || !w.initialised) return;
  Car_t* car = gPlayerCars[0];
  if (!car) return;
  u16 az = 0;
  s32 vol = 0;
  NSndGameCalcCarSoundParams(car, &az, &vol, NSND_TYPE_WIND);
  // Muting works as a factor of 0 on both volumes, so NSndWindMute takes hold at the next update
  // while the voice is kept.
  w.volume = vol * _NSndWind_iVolumeEnable;
  const CarPhysics_t* phys = car->pPhysics;
  w.speed = NSndSatS32((phys ? phys->fSpeed : 0.0f) * 0.6818182f);
  vol = 0;
  NSndGameCalcCarSoundParams(car, &az, &vol, NSND_TYPE_WIND2);
  w.draftVolume = vol * _NSndWind_iVolumeEnable;
  const f32 draft = phys ? phys->fDraftStrength : 0.0f;
  // A negative or NaN draft fails the comparison and counts as 0; a strength of 0.5 is sent as 50.
  w.draft = NSndSatS32((draft > 0.0f ? draft : 0.0f) * 100.0f);
  s32 m[4];
  Mirror(m);
  NSndVoicePush(w.voice, kClass, m);
}

void NSndWindMute(u8 mute) {
  NSndTracef("NSndWindMute", "%d", mute ? 1 : 0);
  _NSndWind_iVolumeEnable = mute ? 0 : 1;
}

void NSndWindPurge() {
  NSndTracef("NSndWindPurge");
  if (!SndEnabled() || !_nsndWind.active || !_nsndWind.initialised || !_nsndWind.voice) return;
  // Zeroes the voice without releasing it, so the next update can bring the wind back.
  Silence();
}

void NSndWindShutdown() {
  NSndTracef("NSndWindShutdown");
  _nsndWind.initialised = 0;
  if (SndEnabled()) NSndVoiceRelease(&_nsndWind.voice, kClass);
}
