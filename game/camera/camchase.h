// Chase family: every camera mounted on or following one car (types 0-3, 7-9,
// 19-21, 24), placed from the car's camera record each frame.
#pragma once
#include "game/camera/cammain.h"

struct Vec4_t;

extern const CamMainTypeDef_t CamChaseDef;
extern const Vec3_t CamChase_RoofCamModelModifier[17];

// Switches a user camera in place to another user type.
void CamChaseChangeUserCamera(CamMain_t* cam, s32 type);
void CamChaseSetUserCamWarp(u8 on);
// The player's field-of-view setting: 0..1 stored, anything else stores 0.
void CamSetFovScale(f32 value);
f32 CamGetFovScale();
// The camera orientation: the car's matrix, pitched by a mounted shaky.
void CamSetOrientation(CamMain_t* cam, const CamShakyT* shaky);
// The physics' sway hook: adds a force to a running sum (never read).
void CamApplyForce(Car_t* car, const Vec4_t* force);
// The player's stored field-of-view setting ('SIDC' 'VOFS', 0..100; above
// 100 reads 0).
s32 CamChaseReadFovSetting(s32 player);
// The orbit's slow-down angle (tests).
s32 CamChaseGetDecelAngle();
