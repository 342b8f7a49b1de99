// Crowd camera flashes: forty short optics flashes at random spots of the
// grandstands of a night track, more of them at once after a picture event
// (the green flag, the race intro). Their draws come from a stream of their
// own, so a race's results never depend on them.
#pragma once
#include "Source/Common/vector/vector.h"
#include "game/render/optics.h"
#include "platform/types.h"

inline constexpr u32 kCameraFlashCount = 40;
inline constexpr u32 kCameraFlashHoldMs = 25000;    // the count holds this long after an event
inline constexpr u32 kCameraFlashRaiseMs = 150;     // one more flash allowed per step
inline constexpr u32 kCameraFlashLowerMs = 1000;    // one fewer per step once the hold is over
inline constexpr s32 kCameraFlashMinMs = 33;        // a flash lasts 33 + [0, 133) ms
inline constexpr u32 kCameraFlashSpreadMs = 133;

struct CameraFlashLight_t {
  OpticalEffect_T* pEffect;  // null while optics make none
  u32 uStart;               // ms
  s32 iDuration;            // ms
  u8 bActive;
};

void CameraFlashInit();
void CameraFlashShutdown();
void CameraFlashReset();
void CameraFlashTakePictures();
// One frame at the game clock, on a night track (TrackIsNight 1) only.
void CameraFlashUpdate();
// One frame at a given time (ms) on a track that is night (1) or not.
void CameraFlashStep(u32 nowMs, u32 night);
// Seeds the flash stream again (pictures that must repeat).
void CameraFlashSeed(u32 seed);
s32 CameraFlashGetFrequency();
// Picture events (green flag, race intro) taken so far.
u32 CameraFlashGetPictureCount();
s32 CameraFlashGetNumActive();
const CameraFlashLight_t* CameraFlashGetLight(u32 i);
// A spot in a crowd area: corner 0 plus u and v along the first edge and
// the other edge least aligned with it (x-y dot products).
Vec3_t CameraFlashCrowdPoint(const Vec3_t corners[4], f32 u, f32 v);
