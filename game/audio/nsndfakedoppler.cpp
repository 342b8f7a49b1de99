// Pass-by whooshes: under a trackside TV camera, cars racing past get a
// recorded whoosh from the pass-by bank (loaded into the shared buffer when
// it is free), and a car passing close shakes the camera.
#include <cmath>

#include "Source/Common/Resource/resman.h"
#include "Source/Common/sound/snd.h"
#include "game/audio/nsnd_local.h"
#include "game/audio/nsndfield.h"
#include "game/camera/cammain.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"

NSndFDInstance_t _NSndFD_aInstances[NSND_FD_INSTANCES];
NSndFDInfo_t _NSndFD_Info;

namespace {
void _NSndFDBankSwapCallback() {
  SharedMemUnlockBuffer(SHAREDMEM_ANIM_SOUND, SHAREDMEM_SYSTEM_SOUND);
  // NSndFDShutdown clears `swapping`, so a callback arriving after it does not mark the bank
  // ready.
  if (_NSndFD_Info.swapping) _NSndFD_Info.ready = 1;
}

void StartSwap() {
  // Set before the call, so the callback finds it even if it runs straight away.
  _NSndFD_Info.swapping = 1;
  NSndGameSwapBanks(NSND_FD_BANK, _NSndFDBankSwapCallback);
}

// Stops the patch and lowers the count but leaves the slot marked as playing; callers follow it
// with Free. The count is unsigned, hence the test against 0.
void _NSndFDStopSound(NSndFDInstance_t& i) {
  if (i.state != 1) return;
  SndStopPatch(i.handle);
  if (_NSndFD_Info.activeCount > 0) --_NSndFD_Info.activeCount;
}

void Free(NSndFDInstance_t& i) {
  i.state = 0;
  i.handle = -1;
}

void StopAll() {
  for (NSndFDInstance_t& i : _NSndFD_aInstances) {
    _NSndFDStopSound(i);
    Free(i);
  }
}

// Volume and azimuth are worked out once, at the start, so the whoosh does not track the car
// afterwards.
s32 _NSndFDStartSound(const Vec3_t& position) {
  u16 az = 0;
  s32 vol = 0;
  NSndGameCalcGenericSoundParams(&position, &az, &vol, NSND_TYPE_PASSBY);
  const s32 patch = NSND_FD_FIRST_PATCH + NSndRand32(NSND_FD_PATCHES);
  SNDPLAYOPTS o;
  SndFillPatchOpts(&o);
  o.vol = s8(s32(f32(vol) / 32767.0f * 127.0f));
  o.azimuth = az;
  const s32 handle = NSndPlayPatch(NSND_FD_BANK, u16(patch), &o);
  ++_NSndFD_Info.activeCount;
  NSndTracef("NSndFDStart", "%d %d %d", int(patch), int(o.vol), int(az));
  return handle;
}

void _NSndFDProcessActiveInstances() {
  for (NSndFDInstance_t& i : _NSndFD_aInstances) {
    if (i.state != 1 || !SndPatchOver(i.handle)) continue;
    _NSndFDStopSound(i);
    Free(i);
  }
}

// Goes through the cars by distance rank and starts a whoosh for those that have just passed,
// while fewer than four are active.
void _NSndFDUpdateNewInstances() {
  NSndFDInfo_t& info = _NSndFD_Info;
  for (u32 n = 0; info.activeCount <= 3 && n < info.carsToCheck; ++n) {
    Car_t* car = nullptr;
    NSndGameGetCarByDistance(s32(n), &car);
    if (!car) break;
    f32 d = 0.0f, p = 0.0f, D = 1.0f;
    NSndGameGetCarDistance(car, &d, &p, &D);
    const f32 prev = NSndGameGetPrevDopplerValue(car);
    const f32 speed = car->pPhysics ? std::fabs(car->pPhysics->fSpeed) : 0.0f;
    // A pass is the Doppler factor changing sides of 1.0 since its previous value: 1.04 then 0.97
    // counts, as does the reverse. A value of exactly 1.0 on either side does not.
    const bool crossed = (prev < 1.0f && D > 1.0f) || (prev > 1.0f && D < 1.0f);
    // The negated comparisons also turn away NaN values.
    if (!crossed || !(p <= 100.0f) || !(speed > 176.0f)) continue;
    NSndFDInstance_t* slot = nullptr;
    for (NSndFDInstance_t& i : _NSndFD_aInstances)
      if (i.state == 0) {
        slot = &i;
        break;
      }
    if (!slot) break;
    const Vec4_t pos = car->pPhysObj ? car->pPhysObj->vPosition : Vec4_t{};
    slot->handle = _NSndFDStartSound({pos.vx, pos.vy, pos.vz});
    slot->state = 1;
    if (d <= 50.0f) CamMainJitterInstigate(0, f32(NSndFDShake(d)));
  }
}
}  // namespace

s32 NSndFDShake(f32 distance) {
  f32 d = std::isfinite(distance) ? distance : 50.0f;
  d = d < 0.0f ? 0.0f : d > 50.0f ? 50.0f : d;
  const s32 k = s32(9.0f - d * 9.0f / 50.0f);
  return k * k;
}

void NSndFDInit() {
  NSndTracef("NSndFDInit");
  NSndFDInfo_t& info = _NSndFD_Info;
  if (!SndEnabled()) {
    // With `ready` clear, NSndFDUpdate and NSndFDCameraChanged have nothing to do.
    info.ready = info.swapPending = info.swapping = 0;
    return;
  }
  StopAll();
  // If the shared buffer is taken, the load is left pending and NSndFDUpdate starts it once the
  // lock is gone.
  if (!SharedMemBufferIsLocked(SHAREDMEM_ANIM_SOUND))
    StartSwap();
  else
    info.swapPending = 1;
  info.activeCount = 0;
  const s32 cars = GameGetNumCars();
  // Limits the search to the ten nearest cars; a negative count becomes 0.
  info.carsToCheck = u32(cars < 0 ? 0 : cars < 10 ? cars : 10);
}

void NSndFDUpdate() {
  NSndFDInfo_t& info = _NSndFD_Info;
  if (!SndEnabled()) return;
  if (!info.ready) {
    if (info.swapPending && !SharedMemBufferIsLocked(SHAREDMEM_ANIM_SOUND)) {
      info.swapPending = 0;
      StartSwap();
    }
    return;
  }
  // Whooshes need a single view, because the camera tested below is player 0's.
  const bool single = GameGetNumPlayersLocal() == 1 || VptManagerGetNumVpts() == 1;
  if (!single) return;
  const s32 type = CamGetType(NSndGamePlayerCamera(0));
  if (type != CAMTYPE_TV_FIXED_A && type != CAMTYPE_TV_FIXED_B) return;
  // Finished whooshes are cleared first, so their slots can be used again in the same frame.
  if (info.activeCount != 0) _NSndFDProcessActiveInstances();
  _NSndFDUpdateNewInstances();
}

// Under other cameras NSndFDUpdate returns before it clears finished whooshes, so they are stopped
// and their slots freed here.
void NSndFDCameraChanged() {
  if (_NSndFD_Info.ready) StopAll();
}

void NSndFDShutdown() {
  NSndTracef("NSndFDShutdown");
  NSndFDInfo_t& info = _NSndFD_Info;
  if (info.ready) StopAll();
  // A load still under way would write into the shared buffer after it is
  // handed back: it is unloaded too (the unload waits for it).
  if (SndEnabled() && (NSndPatchBankIsLoaded(NSND_FD_BANK) || info.swapping))
    NSndUnloadSwappablePatchBanks(NSND_FD_BANK);
  info.ready = info.swapPending = info.swapping = 0;
}
