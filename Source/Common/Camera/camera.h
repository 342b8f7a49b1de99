// Engine cameras (module id 0xB).
//
// A camera is an object of the camera object type; its sub-type is its kind.
// Each kind supplies init, shutdown and per-frame process functions and its
// object size; the engine supplies two kinds, the free-float camera and the
// focus (orbit) camera, and the eased approach functions CamLerp and
// CamRLerp that every camera uses. Attached to a viewport, a camera runs as
// the viewport's camera function each frame: the kind's user callback (if
// any), then its process function, which leaves the view matrix on the
// viewport's matrix stack.
//
// Every camera record starts with CamHdr_t; a game kind (the in-race camera)
// embeds a free-float or focus record and registers its own CamDescrip_t.
// Angles are 24-bit units (2^24 per turn). Main thread only.
#pragma once
#include "Source/Common/maths/maths.h"
#include "Source/Common/object/object.h"
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct VptViewportHdr_t;

enum : u32 {
  CAM_ERROR_MODACTIVE = 0xB0001,
  CAM_ERROR_MODINACTIVE = 0xB0002,
};

// The common head of every camera object.
struct CamHdr_t {
  ObjHdr_t ObjHdr;  // SubType = the camera kind; ObjHdr.Pos = the position
  Orient3_t Angle;
  f32 Fovy;    // degrees
  f32 Aspect;
  VptViewportHdr_t* pViewport;  // attached viewport, or null
};

// A kind's functions: init with the create parameters, shutdown, and the
// per-frame process run with the viewport the camera is attached to.
struct CamDef_t {
  void (*pInitFunction)(CamHdr_t* pCamera, void* pParms);
  void (*pShutdownFunction)(CamHdr_t* pCamera);
  void (*pProcessFunction)(VptViewportHdr_t* pViewport, CamHdr_t* pCamera);
};

// One registered kind.
struct CamDescrip_t {
  const CamDef_t* pCamDef;
  u32 CameraSize;  // bytes of the kind's record
  void (*pUserCallback)(VptViewportHdr_t* pViewport, CamHdr_t* pCamera);  // before process; optional
};

// Free-float camera: position and angles ease toward their destinations.
// Angle factors are fractions of 2^24 (0x199999 about 0.1).
struct CamFreeFloat_t {
  CamHdr_t CamHeader;
  Vec3_t DestPos;
  Orient3_t DestAngle;
  Vec3_t PosVel;
  Orient3_t AngVel;
  Vec3_t PosVelFactor;
  Vec3_t PosAccFactor;
  Orient3_t AngVelFactor;
  Orient3_t AngAccFactor;
};

struct CamFocusTgt_t {
  Vec3_t Pos;
  f32 Dist;
};
// Focus camera: orbits a followed position at a distance; DestAngle.vx is
// the pitch (about X), DestAngle.vy the heading (about Z).
struct CamFocus_t {
  CamHdr_t CamHeader;
  const Vec3_t* pTargetPos;  // the followed position, or null
  f32 DestDist;
  Orient2_t DestAngle;
  CamFocusTgt_t Target;
  CamFocusTgt_t PosVel;
  Orient2_t AngVel;
  CamFocusTgt_t PosVelFactor;
  CamFocusTgt_t PosAccFactor;
  Orient2_t AngVelFactor;
  Orient2_t AngAccFactor;
};

// ---- module ------------------------------------------------------------------------------
// Registers the kinds and an object type of NumCameras objects sized for the
// largest kind; 0xB0001 when active, else the object type's result.
u32 CamInit(u32 NumCameras, u32 NumCamTypes, const CamDescrip_t* pCameraList, u32 ObjectTypeIndex);
// Deletes the object type; 0xB0002 when inactive.
u32 CamShutdown();
u32 CamIsActive();

// ---- cameras -----------------------------------------------------------------------------
// A new camera of a kind, initialised with pParms; no viewport, Fovy 45 and
// the default aspect (4/3). Null when inactive, the kind is unknown or every
// camera is in use.
CamHdr_t* CamCreate(u32 CameraType, void* pParms);
// Detaches (when attached) and deletes the camera.
u32 CamDestroy(CamHdr_t* pCamera);
// Makes the camera the viewport's camera and applies its field of view.
u32 CamAddCameraToViewport(VptViewportHdr_t* pViewport, CamHdr_t* pCamera);
// Null: the viewport's current camera. Only the viewport's current camera is
// removed; any other changes nothing.
u32 CamRemoveCameraFromViewport(VptViewportHdr_t* pViewport, CamHdr_t* pCamera);
// Stores both; an attached camera sets its viewport's perspective with the
// viewport's own near and far planes.
u32 CamSetFieldOfView(CamHdr_t* pCamera, f32 fovy, f32 aspect);
// Stores fovy; an attached camera sets the perspective with this near plane.
u32 CamSetNearAndFOV(CamHdr_t* pCamera, f32 nearz, f32 fovy);
// Passes the depth scale to the attached viewport.
u32 CamSetZScale(CamHdr_t* pCamera, f32 scale);
// The view matrix on the viewport's stack: reset, rotate X, Y, Z by the
// camera's angles, translate by minus its position.
void CamConvertHdrToMatrix(VptViewportHdr_t* pViewport, CamHdr_t* pCamera);

// ---- easing ------------------------------------------------------------------------------
// One eased step of a value toward a target; 1 on arrival (value set to the
// target, velocity 0).
u32 CamLerp(f32* CurPos, f32* CurVel, f32 TargetPos, f32 VelFactor, f32 AccFactor);
// The same for 24-bit angles, the short way round; factors are fractions of 2^24.
u32 CamRLerp(s32* CurAngle, s32* CurVel, s32 TargetAngle, s32 VelFactor, s32 AccFactor);

// ---- free-float kind ---------------------------------------------------------------------
extern const CamDef_t CamFreeFloatDef;
void CamFreeFloatAdd(CamHdr_t* pCamera, void* pParms);
void CamFreeFloatDelete(CamHdr_t* pCamera);
// Eases position and angles, then writes the view matrix.
void CamFreeFloatProcess(VptViewportHdr_t* pViewport, CamHdr_t* pCamera);
void CamFreeFloatUpdate(VptViewportHdr_t* pViewport, CamHdr_t* pCamera);
// Position and destination / destination only; the same for angles.
void CamFreeSetPos(CamFreeFloat_t* pCamera, f32 x, f32 y, f32 z);
void CamFreeMovePos(CamFreeFloat_t* pCamera, f32 x, f32 y, f32 z);
void CamFreeSetAngle(CamFreeFloat_t* pCamera, s32 x, s32 y, s32 z);
void CamFreeMoveAngle(CamFreeFloat_t* pCamera, s32 x, s32 y, s32 z);
void CamFreeClearVelocity(CamFreeFloat_t* pCamera);

// ---- focus kind --------------------------------------------------------------------------
extern const CamDef_t CamFocusDef;
void CamFocusAdd(CamHdr_t* pCamera, void* pParms);
void CamFocusDelete(CamHdr_t* pCamera);
// With a target: eases target, distance and angles, places the camera and
// writes the view matrix. Without one nothing moves.
void CamFocusProcess(VptViewportHdr_t* pViewport, CamHdr_t* pCamera);
void CamFocusUpdate(VptViewportHdr_t* pViewport, CamHdr_t* pCamera);
void CamFocusSetTarget(CamFocus_t* pCamera, const Vec3_t* pTargetPos);
void CamFocusMoveAngle(CamFocus_t* pCamera, s32 vx, s32 vy);
void CamFocusWarpToDest(CamFocus_t* pCamera);
