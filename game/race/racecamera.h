// In-race cameras, the television director and the viewport manager.
#pragma once
#include "Source/Common/Camera/camera.h"
#include "game/camera/camchase.h"
#include "game/camera/camgame.h"
#include "game/camera/cammain.h"
#include "game/camera/vptmanager.h"
#include "platform/types.h"
struct Car_t;
struct CamMain_t;
struct VptViewportHdr_t;
// The list of camera kinds handed to the camera module.
extern const CamDescrip_t CamType_CameraList[3];

// Sets up the television camera system.
void CamDemoInitDemoCam();
// Shuts the television camera system down.
void CamDemoShutdownDemoCam();
// Makes the director cut to a track camera; -99999 lets it choose.
void CamDemoDirectorForceCamera(CamMain_t* pCam, s32 cameraId);
// Sets the director's forced target cars.
void CamDemoDirectorForceTargets(CamMain_t* pCam, Car_t* pPrimary, Car_t* pSecondary);
// Forces the next cut.
void CamDemoDirectorInvalidatePreviousCamera(CamMain_t* pCam);
// Camera types the input path tests.
inline constexpr s32 CAMTYPE_FREE_CAPTURE = 11;
inline constexpr s32 CAMTYPE_PIT = 21;

// ---- what race logic asks of the cameras ----
struct PtkStartPos_t;
void CamDemoDirectorLockCamera(CamMain_t* cam, u8 lock);
// Places a camera at offsets (feet) from a start position.
void CamGamePlaceAt(CamMain_t* cam, const PtkStartPos_t* start, f32 x, f32 y, f32 z);
// The drive camera of the race intro: placed at a start point near a line
// (type, index) with an offset, angle offset and speed (ft/s, negative runs
// backwards); its speed and its engine smoothing factors.
struct Vec3_t;
void CamDriveInitParams(CamMain_t* cam, const Vec3_t* start, const Vec3_t* offset, const Vec3_t* angles, f32 speed,
                        s32 lineType, s32 lineIndex);
void CamDriveSetFeetPerSec(CamMain_t* cam, f32 speed);
void CamDriveSetVelocityFactor(CamMain_t* cam, f32 x, f32 y, f32 z);
void CamDriveSetAccelerationFactor(CamMain_t* cam, f32 x, f32 y, f32 z);
