// The scripted pit camera: per-player settings, the camera groups a stop
// chooses from, and the per-frame camera along the sequence's curves.
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct CamMain_t;

struct PitCameraGroupHalf_t {
  u32 Count;
  u32 Cameras[10];
};
struct PitCameraGroupDef {
  PitCameraGroupHalf_t Half[2];  // only the second is read
};
extern const PitCameraGroupDef _PitCameraGroups[2];
extern const PitCameraGroupDef _PitFumbleCameraGroups;
extern const f32 _PitCamFOV;

struct PitCamPlayerSettings_t {
  u32 SeqId;
  u16 Buffer;
  u32 PrePitType;
  u32 PostPitType;
  u32 Camera;
  u8 bInProgress;
  Mat_t Stall;
};
extern PitCamPlayerSettings_t _PitCamPlayerSettings[4];

void PitCameraInit();
void PitCameraBindCameraGroupDefs(const PitCameraGroupDef* def);
void PitCameraSetLocalToWorld(s32 player, const Mat_t* m);
void PitCameraSetPlayerCamGroup(s32 player);
void PitCameraSetPlayerCamSeq(s32 player, u32 seq, u16 buffer);
void PitCameraStartPlayerCamSeq(s32 player);
void PitCameraEndPlayerCamSeq(s32 player, u8 keepCamera, u8 mode);
u8 PitCameraPitInProgress(s32 player = 0);
s32 PitCameraGetPrePitCameraType(s32 player);
void PitCamerSetPosPitPlayerCameraType(s32 player, s32 type);
void PitCameraProcess(CamMain_t* cam);
// The point and target a camera record gives at a time, in the stall's
// frame; 0 when the sequence has no such camera (nor camera 0).
u8 _PitCameraEvaluate(u32 seq, u16 buffer, u32 camera, f32 t, const Mat_t* frame, f32 lift, u8 loop, u8 curveMode,
                      Vec3_t* pos, Vec3_t* target);
// Puts a camera at a point looking at a target (a target on the point keeps the angles).
void _PitCamAim(CamMain_t* cam, const Vec3_t& pos, const Vec3_t& target);
