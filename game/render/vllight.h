// Victory-lane lights: a fixed studio set-up (key, fill, ambient and a third
// light that follows the camera) for the cars and the animated people and
// props of the victory lane and the autograph scene.
#pragma once
#include "Source/Common/vector/vector.h"
#include "game/render/light.h"
#include "platform/types.h"

struct VLLightBBox_t {
  Vec3_t Min;
  Vec3_t Max;
};

inline constexpr u32 kVLLightMaxBoxes = 4;

enum VLLightGenerateE : u32 { VLLIGHT_GEN_ACTIVE = 0, VLLIGHT_GEN_PAUSED = 1, VLLIGHT_GEN_STOPPED = 2 };

struct VLLightDef_t {
  u8 bOn;  // 1 while the camera-following light is on
  Vec4_t LightDir;
  Vec4_t LightColor;
  f32 fIntensity;
  VLLightBBox_t aBoxes[kVLLightMaxBoxes];
  u32 uNumBoxes;
  u32 uGenerateState;
  u32 uObjLightMode;
  u32 uFlashKind;
  s32 iFlashTick;
  Vec3_t FlashPoint;
  Vec3_t TargetPos;
  Vec3_t Color;
};
static_assert(sizeof(VLLightDef_t) == 192, "the light record is 192 bytes");

// Key colour, key direction, fill colour, fill direction, ambient.
extern const Vec4_t VLLight_LightParm[5];
extern const LightParms_t _LLVLLight_DefaultParms;
// Hardware light objects: the cars' two, the animated objects' three.
extern GXLightObj KeyLightObj, FlashLightObj;
extern GXLightObj MotObjKeyLightObj, MotObjFillLightObj, MotObjFlashLightObj;

inline constexpr f32 kVLLightAmbientScaleMotObj = 1.0f;
inline constexpr f32 kVLLightAmbientScaleStage = 0.2f;
inline constexpr f32 kVLLightAmbientScaleCar = 0.5f;
inline constexpr f32 kVLLightCarKeyScale = 1.0f;
inline constexpr f32 kVLLightAmbientScaleAdj = 0.2f;
inline constexpr f32 kLLVLLightScaleAmbient = 0.75f;
inline constexpr f32 kLLVLLightScaleKey = 1.0f;
inline constexpr f32 kLLVLLightScaleFill = 1.0f;
inline constexpr f32 kLLVLLightScaleFlash = 1.0f;
inline constexpr f32 kLLVLLightScaleFlashStage = 0.2f;

void VLLightInit();
void VLLightShutdown();
// Copies the box into the next slot; refuses a fifth (returns 0).
u8 VLLightAddNewBBox(const VLLightBBox_t* box);
void VLLightSetTargetPos(const Vec3_t* pos);
void VLLightSetGenerateState(s32 state);
void VLLightSetMotObjLightMode(u32 tag);
// The record, or null outside init and shutdown.
VLLightDef_t* VLLightGetInfo();
f32 VLLightGetGlobalAmbientLightScale(u8 bCar);
void VLLightProcess();
void VLLightCalcLightValues(Vec4_t* key, Vec4_t* fill, Vec4_t* ambient, Vec4_t* third, u8 bCar);
// Colour to hardware: each channel x scale x 128, held to 128; alpha 255.
// The input is overwritten with the scaled, clamped values.
void _LLVLColorConvert(u8 out[4], Vec4_t* color, f32 scale);

void LLVLLightInit(VLLightDef_t* def);
void LLVLLightShutdown();
// Before an animated object, and before the cars, are drawn in the victory
// lane; nothing unless the drawing half is initialised.
void LLVLLightRenderSetupMotObj();
void LLVLLightRenderSetupCar();
