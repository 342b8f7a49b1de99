// Camera core: CamMain_t, the one camera record of every in-race view.
//
// The engine creates it as camera kind 2 (CamMainDef) with its camera type
// as creation data. The record carries the common behaviour (base kind,
// following a car, warping, angles, the shake after a hard hit and its
// motion blur); what a type does each frame lives in its family's handler,
// reached through the message function the family installs. The per-type
// block is a tagged variant: each family lays its own record out in it.
#pragma once
#include "Source/Common/Camera/camera.h"
#include "Source/Common/matrix/matrix.h"
#include "game/camera/cameraman.h"
#include "game/camera/camshaky.h"
#include "game/world/ptrack.h"
#include "platform/types.h"

struct Car_t;
struct CamMain_t;

// Camera types (CameraTypeE).
enum : s32 {
  CAMTYPE_NEAR_CHASE = 0,
  CAMTYPE_FAR_CHASE = 1,
  CAMTYPE_FRONT_BUMPER = 2,
  CAMTYPE_ROOF = 3,
  CAMTYPE_TV_FIXED_A = 4,
  CAMTYPE_TV_FIXED_B = 5,
  CAMTYPE_TV_ZOOM = 6,
  CAMTYPE_SIDE = 7,
  CAMTYPE_REAR_BUMPER = 8,
  CAMTYPE_FRONT_CHASE = 9,
  CAMTYPE_PIT_SEQ = 10,
  CAMTYPE_FREE = 11,
  CAMTYPE_DRIVE = 12,
  CAMTYPE_HELICOPTER = 13,
  CAMTYPE_TV_FRONTAL = 14,
  CAMTYPE_TV_CAR = 15,
  CAMTYPE_TV_BUMPER = 16,
  CAMTYPE_TV_MOUNTED = 17,
  CAMTYPE_TV_SWEEP = 18,
  CAMTYPE_MIRROR = 19,
  CAMTYPE_POST_PIT = 20,
  CAMTYPE_ORBIT = 21,
  CAMTYPE_INTRO_SEQ = 22,
  CAMTYPE_VICTORY = 23,
  CAMTYPE_FAR_FRONTAL = 24,
  CAMTYPE_NUM = 25,
};

// Base kinds.
enum : u32 { CAMBASE_FREE_FLOAT = 0, CAMBASE_SELF_DRIVEN = 2 };
// Flag bits.
enum : u32 {
  CAMMAIN_FLAG_FOLLOW0 = 1u << 0,
  CAMMAIN_FLAG_FOLLOW1 = 1u << 1,
  CAMMAIN_FLAG_WARP = 1u << 2,
  CAMMAIN_FLAG_ABSOLUTE = 1u << 4,
  CAMMAIN_FLAG_RELATIVE = 1u << 5,
};
// CamMainFlagEnumT: the angle modes of CamMainSetAngle.
enum : s32 { CAMMAIN_ANGLES_ABSOLUTE = 4, CAMMAIN_ANGLES_RELATIVE = 5 };
// Messages (CamMainMsg_t).
enum : s32 { CAMMSG_INIT = 0, CAMMSG_PROCESS = 1, CAMMSG_WARP = 3 };
// Focus types.
enum : u32 { CAMFOCUS_NONE = 0, CAMFOCUS_CAR = 1 };

using CamMainMsgFunc_t = s32 (*)(CamMain_t* cam, s32 message, void* data);

// A type family: init (camera, data), uninit (camera).
struct CamMainTypeDef_t {
  void (*pInit)(CamMain_t* cam, void* data);
  void (*pUninit)(CamMain_t* cam);
  void* pUnused;
};

// The chase family's record.
struct CamChase_t {
  const CarCameraT* pRecord;
  PTrackLoc_t trackLoc;
  Vec3_t offset;
  Vec3_t orbitLookAt;
  s32 orbitAngle;
  s32 orbitSpeed;
  f32 easeVel[3];
  s32 lagPitch;
  s32 lagHeading;
  u8 bReady;
  Vec3_t prevMomentum;
  f32 spring;
  u8 bInterpolate;
  CamShakyT shaky;
  Vec3_t frozenLookAt;
  s32 frozenRoll;
  s32 freezeCountdown;
  u8 bFrozen;
  u8 bFreezePending;
  u8 bSpeedTweakSetOffset;  // this frame's offset came from the speed tweak
  u32 unsettledSince;       // race tick when the car last became unsettled
  u8 bUnsettled;
  const CarCameraT* pTanRecord;  // the record tanRecordHalfFov belongs to
  f32 tanRecordHalfFov;
};

// The television family's record (the director's own fields live in the
// layout-0 slot's record, camdirector.h, which survives the cuts).
struct CamDemo_t {
  TrackCameraT* pTrackCam;  // of the current shot, or null
  f32 fov, targetFov, fovVel;
  u8 bFirstFrame;
  f32 distance;
  Vec3_t target;
  CamShakyT shaky;
  PTrackLoc_t trackLoc;
  s32 sweepAngle, sweepSpeed;
};

// The drive camera's record.
struct CamDrive_t {
  s32 lineType;
  u8 lineIndex;
  u32 segment;
  f32 t;
  f32 dist;  // along the segment, -1 to be measured again
  f32 speed;  // ft/s
  Vec3_t offset;
  Orient3_t angleOffset;
  s32 cachedSeg;  // the segment whose horizontal length is cached, -1 none
  f32 cachedLen;
};

// The free capture camera's record (camfloat.h).
struct CamFloat_t {
  u32 inputBits;     // 1 << the current command's message
  f32 value;         // the current command's value
  Car_t* pLookAt;    // null while not locked to a car
  u32 pathMode;      // 0 free, 1 waypoint path, 2 orbit
  u32 paused;
  u32 waypoint;      // current waypoint index
  Vec3_t posStep;    // feet per frame
  Orient3_t angStep; // units per frame
  f32 radius, height;
  s32 angle, speed, slowDown, slowAngle, endAngle;  // 24-bit units
  s32 returnType;    // the type the camera came from
  u32 orbitState;    // 2 starting, 1 running to its end, 0 stopped; +2 per extra request
  u8 replayPaused;
};

// What the per-type block holds.
enum CamBlockE : u32 { CAMBLOCK_NONE = 0, CAMBLOCK_CHASE = 1, CAMBLOCK_DEMO = 2, CAMBLOCK_DRIVE = 3,
                       CAMBLOCK_FLOAT = 4 };

struct CamMain_t {
  CamFreeFloat_t cam;  // header first: the engine's view of the record
  u32 baseKind;
  u32 flags;
  s32 type;
  s32 prevType;  // -1 none
  u32 focusType;
  Car_t* pFocus;
  Car_t* pFollowTarget;
  u32 followData;
  Vec3_t offset;
  Mat_t orient;
  Orient3_t angles;
  CamMainMsgFunc_t pMsg;
  CamBlockE blockKind;
  union {
    CamChase_t chase;
    CamDemo_t demo;
    CamDrive_t drive;
    CamFloat_t freeCam;
  } block;
};

inline CamHdr_t* CamMainHdr(CamMain_t* cam) { return &cam->cam.CamHeader; }
// The chase record, or null when the block holds another family's record.
inline CamChase_t* CamMainChase(CamMain_t* cam) {
  return cam && cam->blockKind == CAMBLOCK_CHASE ? &cam->block.chase : nullptr;
}

extern const CamDef_t CamMainDef;
// The camera kinds handed to the engine: 0 and 1 free-float, 2 CamMain_t.
extern const CamDescrip_t CamType_CameraList[3];
extern const u32 _CamMain_BaseTypes[CAMTYPE_NUM];
extern const CamMainTypeDef_t* const _CamMainTypeDefs[CAMTYPE_NUM];
extern const CamMainTypeDef_t CamChaseDef;
extern const CamMainTypeDef_t CamDemoDef;
extern const CamMainTypeDef_t CamFloatDef;
extern const CamMainTypeDef_t CamDriveDef;
inline CamFloat_t* CamMainFloat(CamMain_t* cam) {
  return cam && cam->blockKind == CAMBLOCK_FLOAT ? &cam->block.freeCam : nullptr;
}
inline CamDrive_t* CamMainDrive(CamMain_t* cam) {
  return cam && cam->blockKind == CAMBLOCK_DRIVE ? &cam->block.drive : nullptr;
}

// ---- definition ------------------------------------------------------------------------
void CamMainInit(CamHdr_t* hdr, void* data);
void CamMainUninit(CamHdr_t* hdr);
void CamMainUpdate(VptViewportHdr_t* viewport, CamHdr_t* hdr);

// ---- operations ------------------------------------------------------------------------
void CamMainProcess(CamMain_t* cam);
void CamMainFollow(CamMain_t* cam, s32 focusType, void* target, s32 data);
void CamMainSetOffset(CamMain_t* cam, const Vec3_t* value);
void CamMainAddOffset(CamMain_t* cam, const Vec3_t* value);
void CamMainSetAngle(CamMain_t* cam, const Orient3_t* angles, s32 mode);
// The second form: stores the negated angles in the header.
void CamMainSetAngle(CamMain_t* cam, const Orient3_t* angles);
void CamMainRotate(CamMain_t* cam, s32 delta);
void CamMainRoll(CamMain_t* cam, s32 delta);
void CamMainPitch(CamMain_t* cam, s32 delta);
void CamMainZoom(CamMain_t* cam, f32 delta);
void CamMainWarpToDest(CamMain_t* cam);
s32 CamMainMsg(CamMain_t* cam, s32 message, void* data);
void CamMainGetPosition(const CamMain_t* cam, Vec3_t* out);
void CamMainGetAngle(const CamMain_t* cam, Orient3_t* out);
f32 CamMainGetPercievedDistanceScale(const CamMain_t* cam, f32* out);
s32 CamMainGetType(const CamMain_t* cam);
// The type of a camera, -1 for none.
s32 CamGetType(const CamMain_t* cam);
void CamMainJitterInstigate(s32 player, f32 impact);
void CamMainBlurParamSave(const u32 block[8]);
// Focus position and orientation (zero without a focus car).
void CamMainGetFocus(const CamMain_t* cam, Vec3_t* pos, Orient3_t* angles);
// The angle-to-focus rule of free-float cameras.
void CamMainAnglesToFocus(const CamMain_t* cam, Orient3_t* out);
// The shake amplitude of a player (degrees), for tests and the HUD.
f32 CamMainGetJitter(s32 player);
// The working motion-blur block.
const u32* CamMainGetBlurParams();
// Pitch held in the lower half turn: 0x400000..0x7FFFFF -> 0x800000,
// below 0x400000 -> 0x1000000.
s32 CamMainSnapPitch(s32 pitch);

// ---- tools -----------------------------------------------------------------------------
// Aims from position at target: {pitch, 0, yaw}; the distance.
f32 CamToolTargetTrack(const Vec3_t* position, const Vec3_t* target, Orient3_t* out);
// The angles of CamToolTargetTrack alone, for callers that do not need the distance.
void CamToolTargetAngles(const Vec3_t* position, const Vec3_t* target, Orient3_t* out);
void CamToolVec3Set(Vec3_t* v, f32 x, f32 y, f32 z);
// The viewport's player index (layouts 0, 1, 2, 4 -> 0; 3, 5 -> 1; 6 -> 2; 7 -> 3).
s32 CamMainPlayerOfLayout(s32 layout);
