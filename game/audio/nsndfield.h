// The field around the listener: AI engines and the pack, tires, wind and
// the trackside pass-by whooshes. Their module records are open to the
// tests, the fuzzer and the sound stage.
#pragma once
#include "game/audio/nsndgame.h"
#include "platform/types.h"

struct Car_t;

// ---- AI engines and the pack ----------------------------------------------
inline constexpr s32 NSND_AI_MAX_VOICES = 8;
inline constexpr s32 NSND_AI_MAX_PACK = 5;
inline constexpr s32 RPM_RAMP = 200;
inline constexpr s32 DISTANCE_RAMP = 600;
inline constexpr s32 DOPPLERDEV_RAMP = 200;
inline constexpr s32 AZIMUTH_RAMP = 50;
inline constexpr f32 DEFAULT_PACK_RELATIVE_WEIGHT = 0.0f;
inline constexpr f32 DEFAULT_CAR_RELATIVE_WEIGHT = 0.0f;
extern const s32 _NSndAI_aMaxEnginesNonInteractive[4];
extern const s32 _NSndAI_aMaxEnginesInteractive[4];
extern const f32 _magicRPMAdjustment[8];
inline constexpr s8 _NSndAICarStereoSpread = 35;

// Sent values of an entry, in the order of the voice's members.
enum : u32 { NSND_AI_RPM, NSND_AI_DISTANCE, NSND_AI_AZIMUTH, NSND_AI_VOLUME, NSND_AI_PITCH, NSND_AI_PASSBY };

struct NSndAIEngineEntry_t {
  s32 sent[6];
  s32 target[5];
  NSndVoiceBlock_t* voice;
  Car_t* car;
  s32 carIndex;  // the car's slot, read instead of the car when it may be gone
  f32 rpmMultiplier;
  f32 rawRpm;
  s32 multiplierIndex;
  f32 weightedDoppler;
  f32 perceivedDistance, distance;
  u8 passByCountdown;
  u8 rampActive;
};

struct NSndAIEngine_t {
  NSndVoiceBlock_t* packVoice;
  s32 packRpm, packDistance, packVolume, packPitch;
  NSndAIEngineEntry_t cars[NSND_AI_MAX_VOICES];
  s8 volumeEnable;
  s32 numPackCars;
  s32 numCarVoices;
  f32 packWeight;
  f32 carWeight;
};
extern NSndAIEngine_t _nsndAIEngine;
// Doppler order of the chosen cars: ascending, a non-finite factor counts
// as 1.0 (never undefined, always an order).
bool NSndAIDopplerBefore(f32 a, f32 b);

// ---- tires ----------------------------------------------------------------
struct SndTiresT {
  Car_t* car;
  s32 terrain[4];  // speed, code (member clamped 0..6), 0, volume
  s32 terrainCode;  // the unclamped code last played
  NSndVoiceBlock_t* terrainVoice;
  s32 skid[7];
  NSndVoiceBlock_t* skidVoice;
  u8 stereo;
  u8 stereoAllowed;
  u8 terrainOn;
  u8 human;  // set at init: which voices the entry holds
};
struct NSndSkidHandles_t {
  NSndVoiceBlock_t* handles[4];
  s32 count;
};
extern SndTiresT _Tires[NSND_MAX_CARS];
extern NSndSkidHandles_t _NSndSkidHandles;
// A surface's terrain class (0 hard, 1 and 2 the soft ones).
s32 _NSndPtrackToAemsTerrain(u32 surface);
// The terrain code of a surface with or without a blown tire.
s32 NSndTerrainCode(u32 surface, u8 blown);
// A tire's skid factor (0 while it grips, 1 a full slide) and speed value.
f32 NSndTireSkidFactor(const Car_t* car, s32 tire);
f32 NSndTireSpeedValue(const Car_t* car, s32 tire);
u8 NSndTireBlown(const Car_t* car, s32 tire);
// AI skid voices alive (tests and the fuzzer).
s32 NSndTiresAISkidVoices();

// ---- wind -----------------------------------------------------------------
struct NSndWind_t {
  s32 speed, volume, draft, draftVolume;
  NSndVoiceBlock_t* voice;
  u8 initialised;
  u8 active;
};
extern NSndWind_t _nsndWind;
extern s32 _NSndWind_iVolumeEnable;

// ---- pass-by whooshes -----------------------------------------------------
struct NSndFDInstance_t {
  s32 state;   // 0 free, 1 playing
  s32 handle;  // patch voice, -1 when free
};
struct NSndFDInfo_t {
  u8 ready;
  u8 swapPending;
  u8 swapping;
  u32 activeCount;
  u32 carsToCheck;
};
inline constexpr s32 NSND_FD_INSTANCES = 4;
inline constexpr s32 NSND_FD_BANK = 7;
inline constexpr s32 NSND_FD_PATCHES = 14;
inline constexpr s32 NSND_FD_FIRST_PATCH = 1;
extern NSndFDInstance_t _NSndFD_aInstances[NSND_FD_INSTANCES];
extern NSndFDInfo_t _NSndFD_Info;
// The shake of a pass at distance d: k x k with k = trunc(9 - clamp(d) x 9 / 50).
s32 NSndFDShake(f32 distance);

// ---- where the field's facts come from (tests and the sound stage pose
// their own; null: back to the race's) -----------------------------------
// Whether the AI counts a car out of the race (AICarIsOutOfRace).
using NSndOutOfRaceQueryT = u8 (*)(s32 car);
void NSndAISetOutOfRaceQuery(NSndOutOfRaceQueryT fn);
// The surface under a car (PtkGetSurfType of its ground location).
using NSndSurfaceQueryT = u32 (*)(const Car_t* car);
void NSndTiresSetSurfaceQuery(NSndSurfaceQueryT fn);
// A blow-out's strength at a tire speed value: 0..60 onto 0..255.
s32 NSndTireBlowStrength(f32 speed);
