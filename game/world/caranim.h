// Hanging damaged parts: panels that hang from a car and swing before they
// come off, placed by a fixed per-model table.
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct Car_t;

// One row of the per-model table; points and angles in car axes, feet and
// degrees; ramps are momentum-squared ranges.
struct CarOffsetInfo_t {
  f32 pivot[3];
  f32 tip[3];
  f32 minAngles[3];
  f32 maxAngles[3];
  f32 centre[3];
  f32 baseOffset[3];
  f32 speedOffset[3];
  f32 kickMin[3];
  f32 kickMax[3];
  f32 amplitudeRamp[2];
  f32 offsetRamp[2];
  f32 kickRamp[2];
  f32 jitterRamp[2];
  f32 radius;
  f32 amplitude;
  f32 frequency;   // radians per global-time tick
  f32 detachRate;  // per update at full amplitude ramp
  s32 group;       // 3..7
  s32 carModel;
  s32 zones[4];    // -1 none; the first is also the flying part's zone
  s32 groundCollision;
  s32 activationZone;  // -1: only by contact point
  s32 randomKicks;
};
inline constexpr s32 CAR_OFFSET_ROWS = 18;
extern const CarOffsetInfo_t _CarOffset[CAR_OFFSET_ROWS];

struct CarAnimHIDPInfo_t {
  Mat_t matrix;
  f32 kickPhase[3];
  f32 kickAmplitude[3];
  f32 lastKick[3];
  const CarOffsetInfo_t* pInfo;
  Car_t* pCar;
  f32 detachProgress;
  f32 phase;
  u32 flags;        // bit 0: frozen
  f32 angles[3];
  f32 offsets[3];
  u8 groundContact;
};

inline constexpr s32 CARANIM_AI_PARTS = 10;
inline constexpr s32 CARANIM_HUMAN_PARTS = 5;
struct CarAnimDef_t {
  s32 numAI;
  s32 numHuman[4];
  u8 carFlags[44];
  CarAnimHIDPInfo_t ai[CARANIM_AI_PARTS];
  CarAnimHIDPInfo_t human[4][CARANIM_HUMAN_PARTS];
};
extern CarAnimDef_t _CarAnim_Def;
extern s32 _CarAnim_iGlobalTime;

const CarOffsetInfo_t* CarOffsetGetInfo(s32 carModel, s32 group);
const CarOffsetInfo_t* CarOffsetGetInfoByDamageZone(s32 carModel, s32 zone);
void CarAnimBackup();
void CarAnimRestore();
void CarAnimClearAllCars();
void CarAnimRefreshHIDPs(Car_t* car);
CarAnimHIDPInfo_t* CarAnimGetHIDPInfo(Car_t* car, s32 group);
u8 CarAnimCarShouldDrawTrunkDetails(Car_t* car);
// True when a hanging part of the car draws the zone of that body node, so
// the body leaves the node out.
u8 CarAnimSGNodeInUse(Car_t* car, s32 node);
// The hanging parts' own random stream: swinging never moves the race's.
void CarAnimSeedRandom(u32 seed);
void* CarAnimRandomStream();
// Draws the car's hanging parts (only those that hang from zone 9 when asked).
void LLCarAnimDrawHIDPsForCar(Car_t* car, u8 zone9Only);
