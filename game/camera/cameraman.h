// Camera catalogue, car half: per car model, the eleven car-mounted or
// car-following camera records and the camera tweaks (constant tables).
#pragma once
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct Car_t;

struct CarCameraT {
  s32 type;
  Vec3_t offset;   // feet, car axes: x right, y forward, z up
  f32 roll;        // share of the car's roll the camera follows
  Vec3_t lookAt;   // car axes
  f32 fov1P, fov2P;
  f32 accelGain, accelRate, brakeGain, brakeRate;
};

struct CarCamTweakT {
  s32 model;
  Vec3_t orbitLookAt;
  f32 orbitNear[2];   // radius, height after a near chase
  f32 orbitFar[2];    // after a far chase
  f32 orbitOther[2];  // after any other camera
  f32 fovScale, aspectScale, offsetChange, fullEffectMph;
  f32 scrollHeight, scrollUnread, scrollRadius;
  Vec3_t frontal;
  Vec3_t carShot;
};
static_assert(sizeof(CarCamTweakT) == 23 * 4);

inline constexpr u32 CAM_NUM_CAR_MODELS = 17;
inline constexpr u32 CAM_NUM_CAR_CAMERAS = 11;

class CarCamIteratorC {
 public:
  CarCamIteratorC(const CarCameraT* first, u32 count) : m_pFirst(first), m_uCount(count), m_uIndex(0) {}
  bool IsValid() const { return m_uCount != 0 && m_uIndex < m_uCount; }
  const CarCameraT* GetCurrent() const { return &m_pFirst[m_uIndex]; }
  void AdvanceForward() { ++m_uIndex; }

 private:
  const CarCameraT* m_pFirst;
  u32 m_uCount;
  u32 m_uIndex;
};

class CameraManC {
 public:
  static const CarCameraT m_aCarCameras[CAM_NUM_CAR_MODELS][CAM_NUM_CAR_CAMERAS];
  static const CarCamTweakT m_aCarCamTweaks[CAM_NUM_CAR_MODELS];
  static u32 GetNumCarCameras() { return CAM_NUM_CAR_CAMERAS; }
  // The car's model; 0 for a null car or a model outside 0..16.
  static u32 CarModel(const Car_t* car);
  static CarCamIteratorC GetCarCamIterator(const Car_t* car);
  // The model's record of the type; the model's first record when the type
  // is not one of its eleven.
  static const CarCameraT* GetCarCamera(const Car_t* car, s32 type);
  static const CarCamTweakT* GetCarCamTweak(u32 model);
};
