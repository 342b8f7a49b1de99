// Head and brake lights of the production cars (series 4): one light set per
// racing car, moved onto the car every viewport, head lights only at night,
// brake lights lit by braking.
#pragma once
#include "Source/Common/vector/vector.h"
#include "game/render/optics.h"
#include "platform/types.h"

struct Car_t;

class CarLightsC {
 public:
  // Head light left and right, then up to seven brake lights; null where no
  // effect exists.
  struct CarLightsT {
    OpticalEffect_T* apEffects[9];
  };
  static constexpr u32 kNumModels = 8;  // production models 9-16
  static constexpr u32 kFirstModel = 9;
  static constexpr u32 kNoSmall = 255;

  static CarLightsC* s_pInstance;
  static const Vec3_t s_LocationsInFeet[kNumModels][9];
  static const u8 s_EffectType[kNumModels][9];

  // For the race's production model and track; CreateFor names both.
  static void Create();
  static void CreateFor(s32 model, bool night);
  static void Destroy();
  static u32 GetNumBrakeLightsForCarModel(s32 model);
  static bool IsCarBrakeOn(const Car_t* car);
  // Who asks which camera type a player looks through (tests answer
  // themselves); -1 for none.
  using CameraTypeQueryT = s32 (*)(s32 player);
  static void SetCameraTypeQuery(CameraTypeQueryT query);

  void Update();
  void UpdateCar(u32 index);
  void SetBrakeLightsCar(CarLightsT& set, bool on);
  void UpdatePlayerHeadlights_Night(const Car_t* car, CarLightsT& set);
  void UpdatePlayerBrakeLights_Night(const Car_t* car, CarLightsT& set);

  // The set of car i (null outside the field).
  const CarLightsT* GetSet(u32 i) const { return i < m_uNumCars ? &m_pSets[i] : nullptr; }
  u32 GetNumBrakeLights() const { return m_uNumBrakeLights; }
  u32 GetSmallIndex() const { return m_uSmallIndex; }
  // Cars the effect pool could not light.
  u32 GetNumDarkCars() const { return m_uNumDark; }

 private:
  CarLightsC(s32 model, bool night);
  ~CarLightsC();
  CarLightsT* m_pSets = nullptr;
  u32 m_uNumCars = 0;
  u32 m_uNumBrakeLights = 0;
  u32 m_uSmallIndex = kNoSmall;
  u32 m_uNumDark = 0;
  bool m_bNight = false;
};

// The three templates: head light, large and small brake light.
extern OpticalEffectParmBlock _CarLights_EffectTemplate[3];
// Effects the sun, pace car, flashes and the track's lamps keep back from
// the pool before the car lights take theirs.
u32 CarLightsReservedEffects();
