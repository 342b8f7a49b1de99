// Production cars' lights: the light sets are made once per race, in effect
// pool order (players' cars first), and moved onto their cars each viewport.
#include "game/render/carlights.h"

#include <cstdio>
#include <string>

#include "Source/Common/matrix/matrix.h"
#include "game/camera/camgame.h"
#include "game/camera/cammain.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/render/carobj.h"
#include "game/render/pacelights.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrack.h"
#include "game/world/track.h"

// Owned by CreateFor and Destroy, and null outside that span, so callers must check it before use.
CarLightsC* CarLightsC::s_pInstance = nullptr;

// Head light left, head light right, brake lights 1-7 (centre first in a
// group of three, then left and right).
const Vec3_t CarLightsC::s_LocationsInFeet[kNumModels][9] = {
    {{-2, 6.75f, 1.5f}, {2, 6.75f, 1.5f}, {-1.85f, -7.75f, 2.35f}, {1.85f, -7.75f, 2.35f}},
    {{-2.25f, 6.5f, 2}, {2.25f, 6.5f, 2}, {-2.125f, -6.8f, 2.75f}, {2.125f, -6.8f, 2.75f}, {0, -7, 3},
     {-0.3f, -7, 3}, {0.3f, -7, 3}},
    {{-2, 6.8f, 2.25f}, {2, 6.8f, 2.25f}, {-2.2f, -6.7f, 3}, {2.2f, -6.7f, 3}, {0, -6.85f, 3.35f},
     {-0.3f, -6.85f, 3.35f}, {0.3f, -6.85f, 3.35f}},
    {{-2.25f, 6.25f, 2.125f}, {2.25f, 6.25f, 2.125f}, {-2.05f, -7.25f, 2.75f}, {2.05f, -7.25f, 2.75f},
     {-1.325f, -7.35f, 2.75f}, {1.325f, -7.35f, 2.75f}, {0, -7.3f, 3.05f}, {-0.3f, -7.3f, 3.05f}, {0.3f, -7.3f, 3.05f}},
    {{-2.2f, 7.65f, 2.6f}, {2.2f, 7.65f, 2.6f}, {-2.35f, -7.65f, 3.125f}, {2.35f, -7.65f, 3.125f},
     {0, -6.65f, 4.675f}, {-0.3f, -6.65f, 4.675f}, {0.3f, -6.65f, 4.675f}},
    {{-2.125f, 7.25f, 2.125f}, {2.125f, 7.25f, 2.125f}, {-1.75f, -7.5f, 2.75f}, {1.75f, -7.5f, 2.75f},
     {0, -7.5f, 3.35f}, {-0.3f, -7.5f, 3.35f}, {0.3f, -7.5f, 3.35f}},
    {{-2.45f, 6.75f, 1.75f}, {2.45f, 6.75f, 1.75f}, {-2.65f, -7.5f, 2}, {2.65f, -7.5f, 2}},
    {{-2.5f, 8.125f, 3.125f}, {2.5f, 8.125f, 3.125f}, {-2.4f, -8.75f, 3.25f}, {2.4f, -8.75f, 3.25f},
     {0, -1.65f, 5.7f}, {-0.3f, -1.65f, 5.7f}, {0.3f, -1.65f, 5.7f}},
};

// Row is the model minus 9, column the light's place in apEffects, and the value picks the
// template. 255 fills the places past the model's brake light count; it is no valid template, so
// this table and GetNumBrakeLightsForCarModel must be changed together.
const u8 CarLightsC::s_EffectType[kNumModels][9] = {
    {0, 0, 1, 1, 255, 255, 255, 255, 255}, {0, 0, 1, 1, 2, 2, 2, 255, 255}, {0, 0, 1, 1, 2, 2, 2, 255, 255},
    {0, 0, 1, 1, 1, 1, 2, 2, 2},           {0, 0, 1, 1, 2, 2, 2, 255, 255}, {0, 0, 1, 1, 2, 2, 2, 255, 255},
    {0, 0, 1, 1, 255, 255, 255, 255, 255}, {0, 0, 1, 1, 2, 2, 2, 255, 255},
};

OpticalEffectParmBlock _CarLights_EffectTemplate[3] = {
    {8, {10, 10}, {0.5f, 0.75f, 1, 2}, 0, 1, 2, {0, 0, 0}, {0, 1, 0}, 0.033f, 2, 64, 0.25f, 5},
    {5, {10, 10}, {1, 0, 0, 1}, 1, 1, 2, {0, 0, 0}, {0, 1, 0}, 0.033f, 2, 64, 0.25f, 5},
    {5, {5, 5}, {1, 0, 0, 1}, 1, 1, 2, {0, 0, 0}, {0, 1, 0}, 0.033f, 2, 64, 0.25f, 4},
};

namespace {
constexpr f32 kBrakeOn = 0.01f;
constexpr f32 kRedIdle = 0.7f, kRedBraking = 1.0f;
// Light sizes at night; by day the brake lights keep their template size and are simply switched.
constexpr f32 kLargeIdle = 10.0f, kLargeBraking = 18.0f, kSmallIdle = 2.0f, kSmallBraking = 4.0f;
constexpr s32 kTopCamera = 3;  // the player's top camera hides the own head lights

s32 DefaultCameraType(s32 player) {
  return CamGetType(CamGameGetCamera(VptManagerGetVptFromPlayerId(player)));
}
CarLightsC::CameraTypeQueryT s_cameraType = &DefaultCameraType;

// The cast turns a negative index into a large one: -1 becomes 255, so such a car is not a player.
bool IsPlayer(const Car_t* car) { return u8(car->cPlayerIndex) <= 3; }

// The table row of a car model; -1 outside the production models.
s32 Row(s32 model) {
  // Model 9 gives row 0 and model 16 row 7; 8 and 17 both give -1.
  const s32 r = model - s32(CarLightsC::kFirstModel);
  return r >= 0 && r < s32(CarLightsC::kNumModels) ? r : -1;
}
}  // namespace

// Null puts the game's own camera query back.
void CarLightsC::SetCameraTypeQuery(CameraTypeQueryT query) { s_cameraType = query ? query : &DefaultCameraType; }

u32 CarLightsC::GetNumBrakeLightsForCarModel(s32 model) {
  switch (model) {
    case 9: return 2;
    case 10: return 5;
    case 11: return 5;
    case 12: return 7;
    case 13: return 5;
    case 14: return 5;
    case 15: return 2;
    case 16: return 5;
    default: return 0;
  }
}

// A player's brake is read from the input, any other car's from its physics. A missing source
// counts as not braking, and the small threshold ignores a brake value of 0.01 or less.
bool CarLightsC::IsCarBrakeOn(const Car_t* car) {
  if (!car) return false;
  if (IsPlayer(car)) return car->pInput && car->pInput->fBrake > kBrakeOn;
  return car->pPhysics && car->pPhysics->fBrake > kBrakeOn;
}

// Without a loaded track header the lamps count as none, so the track should be loaded before the
// car lights are made.
u32 CarLightsReservedEffects() {
  // The sun, the pace car's nine, the forty flashes and the track's lamps.
  const u32 lamps = PTrack_pHdr ? u32(PTrack_pHdr->lights.size()) : 0;
  return 1 + kPaceCarNumLights + 40 + lamps;
}

CarLightsC::CarLightsC(s32 model, bool night) {
  s32 n = GameGetNumRacers();
  n = n < 0 ? 0 : n > CAR_MAX ? CAR_MAX : n;
  m_uNumCars = u32(n);
  const s32 row = Row(model);
  // The trailing brackets clear every effect pointer to null, which the other methods take to mean
  // "no light". At least one set is allocated, even for an empty field.
  m_pSets = new CarLightsT[m_uNumCars ? m_uNumCars : 1]();
  m_uNumBrakeLights = row < 0 ? 0 : GetNumBrakeLightsForCarModel(model);
  m_uSmallIndex = kNoSmall;
  m_bNight = night;
  for (u32 i = 0; i < m_uNumBrakeLights; ++i)
    if (s_EffectType[row][2 + i] == 2 && m_uSmallIndex == kNoSmall) m_uSmallIndex = i;
  // The effect pool is shared: what the other owners take is kept back, the
  // players' cars are lit first, then the field by car index.
  const u32 reserved = CarLightsReservedEffects();
  u32 budget = reserved < kOpticsMaxEffects ? kOpticsMaxEffects - reserved : 0;
  // The same for every car: model 12 needs 7 by day and 9 at night. Once one car no longer fits,
  // no later car does either.
  const u32 need = m_uNumBrakeLights + (m_bNight ? 2 : 0);
  std::string dark;
  for (u32 pass = 0; pass < 2; ++pass) {
    for (u32 c = 0; c < m_uNumCars; ++c) {
      const Car_t* car = CarGetByIndex(s32(c));
      const bool player = car && IsPlayer(car);
      // Pass 0 takes the players' cars, pass 1 the rest, including indices without a car, so each
      // index is handled exactly once.
      if (player != (pass == 0)) continue;
      // A car gets its whole set or nothing. A dark car keeps its null pointers, and the update
      // methods pass over it.
      if (need > budget) {
        ++m_uNumDark;
        dark += " " + std::to_string(c);
        continue;
      }
      budget -= need;
      CarLightsT& set = m_pSets[c];
      for (u32 i = 0; i < m_uNumBrakeLights; ++i) {
        OpticalEffectParmBlock block;
        OpticsCopyEffectParmBlock(&block, &_CarLights_EffectTemplate[s_EffectType[row][2 + i]]);
        set.apEffects[2 + i] = OpticsAddEffect(&block);
      }
      if (m_bNight) {
        for (u32 h = 0; h < 2; ++h) {
          OpticalEffectParmBlock block;
          OpticsCopyEffectParmBlock(&block, &_CarLights_EffectTemplate[0]);
          set.apEffects[h] = OpticsAddEffect(&block);
          if (set.apEffects[h]) set.apEffects[h]->bOn = 1;
        }
        // At night the brake lights also serve as dim tail lights, so they start lit at the idle
        // red; by day they stay off until the car brakes.
        for (u32 i = 0; i < m_uNumBrakeLights; ++i)
          if (OpticalEffect_T* e = set.apEffects[2 + i]) e->bOn = 1, e->pFirst->afColor[0] = kRedIdle;
      } else {
        for (u32 i = 0; i < m_uNumBrakeLights; ++i)
          if (OpticalEffect_T* e = set.apEffects[2 + i]) e->bOn = 0;
      }
    }
  }
  if (m_uNumDark) GSLog("carlights: the effect pool leaves cars%s dark", dark.c_str());
}

CarLightsC::~CarLightsC() {
  for (u32 c = 0; c < m_uNumCars; ++c)
    for (OpticalEffect_T*& e : m_pSets[c].apEffects) {
      if (e) OpticsRemoveEffect(e);
      e = nullptr;
    }
  delete[] m_pSets;
}

void CarLightsC::Create() { CreateFor(GameGetActiveProductionCarModel(), TrackIsNight() != 0); }

// The old instance goes first so that its effects are back in the pool: the new budget is worked
// out from the pool's full size, not from what is free at the moment.
void CarLightsC::CreateFor(s32 model, bool night) {
  Destroy();
  s_pInstance = new CarLightsC(model, night);
}

void CarLightsC::Destroy() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

// Bounded by both counts, because the number of racers may have changed since the sets were
// allocated.
void CarLightsC::Update() {
  const s32 n = GameGetNumRacers();
  for (s32 i = 0; i < n && u32(i) < m_uNumCars; ++i) UpdateCar(u32(i));
}

void CarLightsC::SetBrakeLightsCar(CarLightsT& set, bool on) {
  for (u32 i = 0; i < m_uNumBrakeLights; ++i)
    if (OpticalEffect_T* e = set.apEffects[2 + i]) e->bOn = on ? 1 : 0;
}

void CarLightsC::UpdatePlayerHeadlights_Night(const Car_t* car, CarLightsT& set) {
  // The camera is asked only for a player's car, since the query takes a player index. For other
  // cars the head lights stay on.
  const bool off = IsPlayer(car) && s_cameraType(car->cPlayerIndex) == kTopCamera;
  for (u32 h = 0; h < 2; ++h)
    if (OpticalEffect_T* e = set.apEffects[h]) e->bOn = off ? 0 : 1;
}

// Braking changes brightness and size rather than switching the lights. On model 12 lights 0 to 3
// grow from 10 to 18 and lights 4 to 6 from 2 to 4, with red going from 0.7 to 1.
void CarLightsC::UpdatePlayerBrakeLights_Night(const Car_t* car, CarLightsT& set) {
  const bool braking = IsCarBrakeOn(car);
  for (u32 i = 0; i < m_uNumBrakeLights; ++i) {
    OpticalEffect_T* e = set.apEffects[2 + i];
    if (!e) continue;
    e->bOn = 1;
    e->pFirst->afColor[0] = braking ? kRedBraking : kRedIdle;
    if (i < m_uSmallIndex) e->pFirst->afSize[0] = braking ? kLargeBraking : kLargeIdle;
    else e->pFirst->afSize[0] = braking ? kSmallBraking : kSmallIdle;
  }
}

void CarLightsC::UpdateCar(u32 index) {
  if (index >= m_uNumCars) return;
  Car_t* car = CarGetByIndex(s32(index));
  CarLightsT& set = m_pSets[index];
  // The positions follow the car's own model, while the number and kind of lights were fixed by
  // the race's model in the constructor.
  const s32 row = car && car->pSetup ? Row(s32(car->pSetup->uCarModel)) : -1;
  // A hidden car, or one whose own model has no light positions, shows none.
  if (!car || !CarObjGetVisibility(car) || row < 0 || !car->pPhysObj) {
    // Switching off here is enough: once the car is visible again, the day or night step below
    // sets every light's state anew.
    for (OpticalEffect_T* e : set.apEffects)
      if (e) e->bOn = 0;
    return;
  }
  MatPush();
  MatLoad(&car->pPhysObj->mOrientation);
  const Vec3_t up = {0, 0, 1};
  for (u32 k = 0; k < 9; ++k) {
    OpticalEffect_T* e = set.apEffects[k];
    if (!e) continue;
    // The position gets the car's rotation and translation, the direction only the rotation, so
    // vDir is the car's own up axis in the world. Both use the matrix loaded above, so they must
    // stay between the push and the pop.
    Vec3Mat34Mul(&e->vPos, &s_LocationsInFeet[row][k]);
    Vec3Mat33Mul(&e->vDir, &up);
  }
  MatPop();
  if (!m_bNight) {
    SetBrakeLightsCar(set, IsCarBrakeOn(car));
    return;
  }
  UpdatePlayerHeadlights_Night(car, set);
  UpdatePlayerBrakeLights_Night(car, set);
}
