// Crowd camera flashes of a night track.
#include "game/render/cameraflash.h"

#include "Source/Common/maths/maths.h"
#include "game/render/effects.h"
#include "game/render/trackobj.h"
#include "game/time/gametime.h"
#include "game/world/ptrack.h"
#include "game/world/track.h"

namespace {
// Runs a fixed pool of flashes, where the frequency is the number allowed to be lit at once.
// CameraFlashTakePictures only stamps the event time; CameraFlashStep then adjusts the frequency,
// ends flashes that have run out and lights idle ones up to the frequency. CameraFlashInit comes
// first, as it makes the random stream and the effects. The active count must agree with the
// lights' bActive marks, so code that changes one has to change the other.
CameraFlashLight_t _CameraFlash_Lights[kCameraFlashCount] = {};
s32 _CameraFlash_NumActiveLights = 0;
// Stays between 1 and kCameraFlashCount: lowering needs a value above 1, raising one below the
// count.
s32 _CameraFlashFrequency = 1;
u32 _CameraFlashLastEvent = 0, _CameraFlashLastIncrement = 0, _CameraFlashLastDecrement = 0;
void* _CameraFlash_RandomStream = nullptr;
u32 s_pictures = 0;

u32 NowMs() { return u32(f32(gameData.uTime) * 0.001f * 1000.0f); }

void _CameraFlashUpdateFrequency(u32 now) {
  // At frequency 1 this stays 0, so the raise below needs no recent event; from 2 up it needs one
  // within the hold. Long after an event the frequency therefore moves between 1 and 2.
  u32 since = 0;
  if (_CameraFlashFrequency > 1) {
    since = now - _CameraFlashLastEvent;
    if (since > kCameraFlashHoldMs && now - _CameraFlashLastDecrement > kCameraFlashLowerMs) {
      --_CameraFlashFrequency;
      _CameraFlashLastDecrement = now;
    }
  }
  if (since < kCameraFlashHoldMs && _CameraFlashFrequency < s32(kCameraFlashCount) &&
      now - _CameraFlashLastIncrement > kCameraFlashRaiseMs) {
    // After the first raise, the other 38 steps up to 40 take more than 38 * 150 = 5700 ms.
    ++_CameraFlashFrequency;
    _CameraFlashLastIncrement = now;
  }
}

// The area is drawn from the flash stream too, never the race's own.
Vec3_t _CameraFlash_GetRandomCrowdPos(const ptrack_t& t) {
  // The crowd list must not be empty; CameraFlashStep checks that. Separate statements fix the
  // order of the draws, so a seed gives the same spots again.
  const u32 area = MathGetRandomRange(_CameraFlash_RandomStream, u32(t.crowd.size()));
  const f32 u = MathGetRandom(_CameraFlash_RandomStream);
  const f32 v = MathGetRandom(_CameraFlash_RandomStream);
  return CameraFlashCrowdPoint(t.crowd[area].corner, u, v);
}

// Leaves the active count alone; callers set it to 0 themselves.
void AllOff() {
  for (CameraFlashLight_t& l : _CameraFlash_Lights) {
    l.bActive = 0;
    if (l.pEffect) l.pEffect->bOn = 0;
    l.uStart = 0;
    l.iDuration = 0;
  }
}
}  // namespace

Vec3_t CameraFlashCrowdPoint(const Vec3_t c[4], f32 u, f32 v) {
  Vec3_t e1, e2, e3;
  Vec3Sub(&e1, &c[1], &c[0]);
  Vec3Sub(&e2, &c[2], &c[0]);
  Vec3Sub(&e3, &c[3], &c[0]);
  const f32 d2 = e1.vx * e2.vx + e1.vy * e2.vy, d3 = e1.vx * e3.vx + e1.vy * e3.vy;
  // Corners may run around the area or row by row. With (0,0), (10,0), (10,5), (0,5) the products
  // are 100 and 0, so the edge to corner 3 is taken and not the diagonal to corner 2.
  const Vec3_t& second = d2 >= d3 ? e3 : e2;
  return {c[0].vx + u * e1.vx + v * second.vx, c[0].vy + u * e1.vy + v * second.vy,
          c[0].vz + u * e1.vz + v * second.vz};
}

void CameraFlashSeed(u32 seed) {
  if (_CameraFlash_RandomStream) MathDelRandomStream(_CameraFlash_RandomStream);
  _CameraFlash_RandomStream = MathNewRandomStream(MATH_RAND_FASTLINEAR, seed);
}

void CameraFlashInit() {
  CameraFlashSeed(MathGetRandomSeed());
  _CameraFlash_NumActiveLights = 0;
  _CameraFlashFrequency = 1;
  _CameraFlashLastEvent = _CameraFlashLastIncrement = _CameraFlashLastDecrement = 0;
  for (CameraFlashLight_t& l : _CameraFlash_Lights) {
    OpticalEffectParmBlock block;
    OpticsCopyEffectParmBlock(&block, &OPTICS_PARM_EFFECT_CAMERA_FLASH);
    l.pEffect = OpticsAddEffect(&block);
  }
  // Comes after the effects are made, since it switches them off too.
  AllOff();
}

void CameraFlashShutdown() {
  if (_CameraFlash_RandomStream) MathDelRandomStream(_CameraFlash_RandomStream);
  _CameraFlash_RandomStream = nullptr;
  // The effects go with the optics shutdown.
  for (CameraFlashLight_t& l : _CameraFlash_Lights) l = {};
  _CameraFlash_NumActiveLights = 0;
  _CameraFlashFrequency = 1;
}

void CameraFlashReset() {
  // The stream, effects and event time are kept, so an event still within its hold raises the
  // frequency again.
  _CameraFlashFrequency = 1;
  _CameraFlash_NumActiveLights = 0;
  AllOff();
}

void CameraFlashTakePictures() {
  _CameraFlashLastEvent = NowMs();
  ++s_pictures;
}

void CameraFlashUpdate() { CameraFlashStep(NowMs(), TrackIsNight()); }

void CameraFlashStep(u32 now, u32 night) {
  const ptrack_t* t = PTrack_pHdr;
  if (night != 1 || !t || t->crowd.empty()) return;
  _CameraFlashUpdateFrequency(now);
  if (!_CameraFlash_RandomStream) return;
  for (CameraFlashLight_t& l : _CameraFlash_Lights) {
    if (l.bActive) {
      // A flash of 33 ms started at 1000 is still lit at 1033 and ends at 1034. Its light is not
      // lit again in the same step, though a later idle light may take its place.
      if (s32(now - l.uStart) > l.iDuration) {
        l.bActive = 0;
        if (l.pEffect) l.pEffect->bOn = 0;
        --_CameraFlash_NumActiveLights;
      }
    } else if (_CameraFlash_NumActiveLights < _CameraFlashFrequency) {
      l.bActive = 1;
      l.uStart = now;
      // Gives 33 to 165 ms. The duration is drawn before the position; swapping them would change
      // the pictures a seed gives.
      l.iDuration = kCameraFlashMinMs + s32(MathGetRandomRange(_CameraFlash_RandomStream, kCameraFlashSpreadMs));
      const Vec3_t at = _CameraFlash_GetRandomCrowdPos(*t);
      if (l.pEffect) l.pEffect->bOn = 1, l.pEffect->vPos = at;
      ++_CameraFlash_NumActiveLights;
    }
  }
}

s32 CameraFlashGetFrequency() { return _CameraFlashFrequency; }
u32 CameraFlashGetPictureCount() { return s_pictures; }
s32 CameraFlashGetNumActive() { return _CameraFlash_NumActiveLights; }
const CameraFlashLight_t* CameraFlashGetLight(u32 i) { return i < kCameraFlashCount ? &_CameraFlash_Lights[i] : nullptr; }
