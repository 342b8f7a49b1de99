// The intro camera's state (tests read it).
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/object/object.h"
#include "Source/Common/vector/vector.h"
#include "game/render/anms.h"

struct CamMain_t;

struct AnimCamInfo_t {
  u32 Camera;
  Mat_t Frame;
  Vec3_t Pos;
  Vec3_t Target;
  u8 bEase;
  Vec3_t PosVel;
  Vec3_t TargetVel;
  u8 CurveMode;
};
extern u8 _AnimCam_bEnabled;
// The intro cached at the race's start and not yet played.
extern u8 _AnimCam_bIntroPending;
extern ObjListHdr_t* _AnimCam_pCamObjList;
extern ObjHdr_t* _AnimCam_CamObj;
extern AnmsPlayInfo_t _AnimCam_AnimPlayInfo;
extern AnimCamInfo_t _AnimCam_CameraInfo;
extern const f32 _AnimCam_fCamFOV, _AnimCam_fVelFactor, _AnimCam_fAccFactor;
void AnimCamProcessCamera(CamMain_t* cam);
// Calls of the per-frame update and the ticks last handed to it (tests).
extern u32 _AnimCam_uProcessCalls;
extern f32 _AnimCam_fLastTicks;
