// Free capture camera (type 11): flown by the capture mode's commands (move,
// climb, pitch, turn, roll, zoom), locked onto a car or not, playing a path
// through up to three waypoints, and orbiting a car back to the camera it
// came from. A free-float camera without a focus: every frame it computes
// its offset and angles and warps there.
#pragma once
#include "game/camera/cammain.h"
#include "platform/types.h"

// Command messages (CamMainMsg with a pointer to an f32 value).
enum : s32 {
  CAMFLOAT_MSG_FORWARD = 4,
  CAMFLOAT_MSG_BACK = 5,
  CAMFLOAT_MSG_DOWN = 6,
  CAMFLOAT_MSG_UP = 7,
  CAMFLOAT_MSG_LEFT = 8,
  CAMFLOAT_MSG_RIGHT = 9,
  CAMFLOAT_MSG_PITCH_DOWN = 10,
  CAMFLOAT_MSG_PITCH_UP = 11,
  CAMFLOAT_MSG_TURN_LEFT = 12,
  CAMFLOAT_MSG_TURN_RIGHT = 13,
  CAMFLOAT_MSG_ROLL_LEFT = 14,
  CAMFLOAT_MSG_ROLL_RIGHT = 15,
  CAMFLOAT_MSG_ZOOM_IN = 16,
  CAMFLOAT_MSG_ZOOM_OUT = 17,
  CAMFLOAT_MSG_WAYPOINT = 18,
  CAMFLOAT_MSG_PLAY = 19,
  CAMFLOAT_MSG_ORBIT = 20,
};
enum : u32 { CAMFLOAT_FREE = 0, CAMFLOAT_PATH = 1, CAMFLOAT_ORBIT = 2 };

inline constexpr f32 CAMFREEFLOAT_POSINCR = 9.0f;
inline constexpr f32 CAMFREEFLOAT_ANGINCR = 2.0f;
inline constexpr u32 CAMSCRIPT_MAX_WAYPOINTS = 3;
inline constexpr f32 CAMSCRIPT_MIN_SPEED = 0.2f;
inline constexpr f32 CAMSCRIPT_MAX_SPEED = 20.0f;
inline constexpr s32 CAMORBIT_SPEED = 0x11111;  // 1.5 degrees a frame
inline constexpr s32 CAMORBIT_SLOWDOWN = 577;

// The waypoint script (shared by every free camera).
extern Vec3_t CamScriptWaypoint[CAMSCRIPT_MAX_WAYPOINTS];
extern Orient3_t CamScriptOrientation[CAMSCRIPT_MAX_WAYPOINTS];
extern u32 CamScriptNumWaypoints;
extern f32 CamScriptSpeed;  // feet per frame

void CamFloatFocusOnCar(CamMain_t* cam);
// "Camera: Custom - Free Look  -  <prompt>" into the capture screen's camera
// text, and the screen's texts refreshed.
void CamFloatSetFreeLookText();
// The text CamFloatSetFreeLookText writes (tests).
void CamFloatFormatFreeLookText(char* out, u32 size);
void CamFloatPauseWaypointPath(CamMain_t* cam);
s32 CamScriptCheckWrapAngle(s32 angle);
void CamScriptCheckOrientWrap(Orient3_t* angles);
void CamScriptSetSpeed(CamMain_t* cam, const Vec3_t* waypoint, const Orient3_t* angles);

// Orbit.
void CamMatrixInit(CamMain_t* cam);
void CamMatrixInitFromChase(CamMain_t* cam);
void CamMatrixReInit(CamMain_t* cam);
void CamMatrixReInitFromChase(CamMain_t* cam);
// One orbit step; 1 when the orbit stopped.
u8 CamMatrixMove(CamMain_t* cam);
void CamMatrixStop(CamMain_t* cam);

// An orbit that ends inside its camera's frame step hands back to the
// camera it came from once the step is over (the hand-back replaces the
// record). CamGameProcess runs it; true when it ran.
u8 CamFloatRunPendingReturn();
// Back to the start-of-program state (the waypoint script, speed 5).
void CamFloatReset();
