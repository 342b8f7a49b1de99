// Camera catalogue: the car tables.
#include "game/camera/cameraman.h"

#include "game/world/car.h"
#include "game/world/carphys.h"

namespace {
// Every model carries the same eleven records.
#define VELTRA_CAR_CAMERAS                                                                           \
  {                                                                                                  \
    {0, {0.0f, -15.5f, 4.2f}, 0.5f, {0.0f, 10.0f, 0.0f}, 68.0f, 45.0f, 1.1f, 0.05f, 0.8f, 0.05f},    \
        {1, {0.0f, -20.0f, 5.5f}, 0.2f, {0.0f, 10.0f, 1.0f}, 70.0f, 50.0f, 2.5f, 0.03f, 1.5f, 0.03f}, \
        {2, {0.0f, 5.5f, 3.6f}, 0.6f, {0.0f, 0.0f, 0.0f}, 75.0f, 50.0f, 0, 0, 0, 0},                 \
        {9, {0.0f, 34.0f, 5.8f}, 1.0f, {0.0f, 0.0f, 1.8f}, 50.0f, 50.0f, 0, 0, 0, 0},                \
        {24, {0.0f, 34.0f, 11.8f}, 1.0f, {0.0f, 0.0f, 1.8f}, 50.0f, 50.0f, 0, 0, 0, 0},              \
        {8, {0.0f, -7.5f, 2.5f}, 0.6f, {0.0f, 0.0f, 0.0f}, 50.0f, 50.0f, 0, 0, 0, 0},                \
        {7, {-40.0f, 0.0f, 10.0f}, 1.0f, {0.0f, 0.0f, 5.0f}, 50.0f, 50.0f, 0, 0, 0, 0},              \
        {3, {0.0f, 0.0f, 5.2f}, 1.0f, {0.0f, 0.0f, 4.9f}, 72.0f, 55.0f, 0, 0, 0, 0},                 \
        {19, {0.0f, -3.2f, 3.8f}, 0.6f, {0.0f, 0.0f, 0.0f}, 15.0f, 15.0f, 0, 0, 0, 0},               \
        {20, {0.0f, -0.37f, 4.9f}, 1.0f, {0.0f, 0.0f, 4.9f}, 40.0f, 40.0f, 0, 0, 0, 0},              \
        {21, {0.0f, 0.0f, 0.0f}, 0.0f, {0.0f, 0.0f, 0.0f}, 60.0f, 50.0f, 0, 0, 0, 0},                \
  }
#define VELTRA_CAR_TWEAK(m)                                                                            \
  {m,     {0.0f, 10.0f, 2.5f}, {19.0f, 6.0f}, {25.0f, 8.0f}, {25.0f, 5.0f}, 0.32f, 0.12f, -2.6f, 180.0f, \
   5.0f,  15.0f,               25.0f,         {0.0f, 30.0f, 7.0f},          {0.0f, 8.1f, 2.5f}}
}  // namespace

const CarCameraT CameraManC::m_aCarCameras[CAM_NUM_CAR_MODELS][CAM_NUM_CAR_CAMERAS] = {
    VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS,
    VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS,
    VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS,
    VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS,
};

const CarCamTweakT CameraManC::m_aCarCamTweaks[CAM_NUM_CAR_MODELS] = {
    VELTRA_CAR_TWEAK(0),  VELTRA_CAR_TWEAK(1),  VELTRA_CAR_TWEAK(2),  VELTRA_CAR_TWEAK(3),  VELTRA_CAR_TWEAK(4),
    VELTRA_CAR_TWEAK(5),  VELTRA_CAR_TWEAK(6),  VELTRA_CAR_TWEAK(7),  VELTRA_CAR_TWEAK(8),  VELTRA_CAR_TWEAK(9),
    VELTRA_CAR_TWEAK(10), VELTRA_CAR_TWEAK(11), VELTRA_CAR_TWEAK(12), VELTRA_CAR_TWEAK(13), VELTRA_CAR_TWEAK(14),
    VELTRA_CAR_TWEAK(15), VELTRA_CAR_TWEAK(16),
};
#undef VELTRA_CAR_CAMERAS
#undef VELTRA_CAR_TWEAK

u32 CameraManC::CarModel(const Car_t* car) {
  if (!car || !car->pSetup) return 0;
  const u32 model = car->pSetup->uCarModel;
  return model < CAM_NUM_CAR_MODELS ? model : 0;
}

CarCamIteratorC CameraManC::GetCarCamIterator(const Car_t* car) {
  return CarCamIteratorC(m_aCarCameras[CarModel(car)], CAM_NUM_CAR_CAMERAS);
}

const CarCameraT* CameraManC::GetCarCamera(const Car_t* car, s32 type) {
  const CarCameraT* first = m_aCarCameras[CarModel(car)];
  for (u32 i = 0; i < CAM_NUM_CAR_CAMERAS; ++i)
    if (first[i].type == type) return &first[i];
  return first;
}

const CarCamTweakT* CameraManC::GetCarCamTweak(u32 model) {
  return &m_aCarCamTweaks[model < CAM_NUM_CAR_MODELS ? model : 0];
}
