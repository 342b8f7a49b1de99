// The victory lane's scene camera (camera type 23) and the sequences of its
// segments: the six camera choices of each scene, the camera driven by the
// sequence's position and target curves, and the play records' start, load,
// end and "done".
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "game/render/anms.h"
#include "platform/types.h"

struct CamMain_t;

constexpr u32 VLANIM_NUM_CAMS = 6;
constexpr u32 VLANIM_STATE_DONE = 6;
constexpr f32 VLANIM_FOV = 45.45f;
constexpr f32 VLANIM_CURVE_SCALE = 0.0328084f;
constexpr u32 VLANIM_SEQ_BUF_SIZE = 10240;
constexpr u32 VLANIM_DYN_BUF_SIZE = 1024;
constexpr s32 VLANIM_CAMERA_TYPE = 23;
extern const u32 _VLAnim_iSeqBufSizes[3];
// The six camera choices of each scene.
extern const u8 _VLAnim_CamDefs[24][VLANIM_NUM_CAMS];

void VLAnimCameraInit(u32 scene);
void VLAnimCameraSelect(u32 scene);
void VLAnimCameraChangeGroup(u32 group);
void VLAnimCameraShutdown();
void VLAnimCameraSetLocalToWorld(const Mat_t* m);
void VLAnimCameraProcess(CamMain_t* cam);
void VLAnimProcess(f32 ticks);
void VLAnimPlaySequence(AnmsPlayInfo_t* p);
u32 VLAnimLoadSequence(AnmsPlayInfo_t* p);
void VLAnimShutdownSequence(AnmsPlayInfo_t* p);
void VLAnimSetScriptDone();

// For tests: the camera drawn, the one the sequence gave (0 when it had no
// such camera), the last position and target placed, whether it is active.
struct VLAnimState_t {
  u32 uGroup;
  u32 uCamera;
  u32 uCameraUsed;
  u8 bActive;
  f32 fFov;
  Vec3_t Pos, Target;
  u32 aCams[VLANIM_NUM_CAMS];
  AnmsPlayInfo_t* pPlaying;
  u32 uProcessed;  // frames the race manager's victory-lane loop handed over
};
const VLAnimState_t* VLAnimGetState();
// A sequence camera's position and target at a time, in the world: curves
// x 0.0328084 through the scene matrix.
void VLAnimCameraPlace(const SeqCamera_t* cam, f32 time, const Mat_t* scene, Vec3_t* pos, Vec3_t* target);
