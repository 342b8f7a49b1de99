// In-race cameras, the television director and the viewport manager.
#pragma once
#include "Source/Common/Camera/camera.h"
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
// Creates the game camera of a viewport type.
void CamGameStart(VptViewportHdr_t* pViewport, s32 type);
// Destroys the game camera of a viewport type.
void CamGameShutdown(s32 type);
// Updates the game cameras.
void CamGameProcess();
// The game camera of a viewport type, or null.
CamMain_t* CamGameGetCamera(s32 type);
// Restores a player's camera choice.
void CamGameLoadDBDefaults(s32 localPlayer);
// Sets what the camera follows (focus 1: a car).
void CamMainFollow(CamMain_t* pCam, s32 focusType, void* pTarget, s32 data);
// Moves the camera to its destination at once.
void CamMainWarpToDest(CamMain_t* pCam);
// Creates the viewport manager.
void VptManagerInit();
// Destroys the viewport manager.
void VptManagerShutdown();
// Creates the engine viewport of a type (0 full screen, 1 mirror).
VptViewportHdr_t* VptManagerInitViewport(s32 type);
// Opens a game viewport with its camera stack.
void VptManagerAddViewport(VptViewportHdr_t* pViewport, s32 type);
// Closes a game viewport.
void VptManagerRemoveViewport(VptViewportHdr_t* pViewport);
// Allows or forbids the rear-view mirror.
void VptManagerSetAllowRearView(u8 bAllow);
// A local player's default viewport type.
s32 VptManagerGetDefaultVptForPlayerId(s32 localPlayer);
// Sets the aspect of game viewports.
void VptManagerSetAspectRatio(f32 aspect);
// Camera types the input path tests.
inline constexpr s32 CAMTYPE_FREE_CAPTURE = 11;
inline constexpr s32 CAMTYPE_PIT = 21;
// The type of a game camera.
s32 CamMainGetType(const CamMain_t* pCam);
// Switches a player's view to the next camera after the given type.
void CamGameSetNextUserCamera(s32 type, s32 player);
// Shakes a player's camera after a hit.
void CamMainJitterInstigate(s32 player, f32 magnitude);

// ---- what race logic asks of the cameras ----
struct PtkStartPos_t;
// Switches a viewport's camera to a type (12 drive, 21 finish); the type of
// a camera (-1 for none).
void CamGameChangeType(s32 viewport, s32 cameraType);
s32 CamGetType(const CamMain_t* cam);
s32 VptManagerGetVptFromPlayerId(s32 localPlayer);
void CamDemoDirectorLockCamera(CamMain_t* cam, u8 lock);
void CamMainMsg(CamMain_t* cam, s32 message, void* data);
void CamChaseSetUserCamWarp(u8 on);
// Places a camera at offsets (feet) from a start position.
void CamGamePlaceAt(CamMain_t* cam, const PtkStartPos_t* start, f32 x, f32 y, f32 z);
struct Vec4_t;
// Adds a force to the following camera's sway accumulator (one tick).
void CamApplyForce(Car_t* car, const Vec4_t* force);
// The drive camera of the race intro: placed at a start point near a line
// (type, index) with an offset, angle offset and speed (ft/s, negative runs
// backwards); its speed and its engine smoothing factors.
struct Vec3_t;
void CamDriveInitParams(CamMain_t* cam, const Vec3_t* start, const Vec3_t* offset, const Vec3_t* angles, f32 speed,
                        s32 lineType, s32 lineIndex);
void CamDriveSetFeetPerSec(CamMain_t* cam, f32 speed);
void CamDriveSetVelocityFactor(CamMain_t* cam, f32 x, f32 y, f32 z);
void CamDriveSetAccelerationFactor(CamMain_t* cam, f32 x, f32 y, f32 z);
// The camera's position.
void CamMainGetPosition(const CamMain_t* cam, Vec3_t* out);
