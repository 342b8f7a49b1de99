// The victory lane's scene camera and segment sequences.
#include "game/render/vlanim.h"

#include "Source/Common/Camera/camera.h"
#include "Source/Common/Curve/curve.h"
#include "game/camera/camgame.h"
#include "game/camera/camneeds.h"
#include "game/camera/cammain.h"
#include "game/camera/camshaky.h"
#include "game/camera/vptmanager.h"
#include "game/render/victorylane.h"

// Drives the camera and the play record of one segment at a time, all through the single static
// _VLAnim_Data. VLAnimCameraInit picks the scene's camera choices and resets the scene matrix, so
// VLAnimCameraSetLocalToWorld has to come after it. VLAnimPlaySequence then keeps a started record
// as the playing one. Each frame VLAnimProcess moves that record's time on, and
// VLAnimCameraProcess evaluates the sequence camera's curves at that time.
const u32 _VLAnim_iSeqBufSizes[3] = {VLANIM_SEQ_BUF_SIZE, VLANIM_SEQ_BUF_SIZE, VLANIM_SEQ_BUF_SIZE};

#define VL_CAM_012 {0, 1, 2, 0, 1, 2}
// Each row is the draw for one scene, so a repeated number weighs that camera. Scene 0 holds
// camera 3 in two of its six slots and never camera 1; scene 23 holds camera 0 in four slots and
// camera 2 in two.
const u8 _VLAnim_CamDefs[24][VLANIM_NUM_CAMS] = {
    {0, 3, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, VL_CAM_012,         VL_CAM_012,         VL_CAM_012,
    VL_CAM_012,         VL_CAM_012,         VL_CAM_012,         VL_CAM_012,         VL_CAM_012,
    VL_CAM_012,         {1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}, {2, 2, 2, 2, 2, 2}, {0, 0, 0, 0, 0, 0},
    VL_CAM_012,         VL_CAM_012,         VL_CAM_012,         {0, 0, 0, 0, 0, 0}, VL_CAM_012,
    VL_CAM_012,         VL_CAM_012,         VL_CAM_012,         {0, 0, 2, 0, 0, 2},
};
#undef VL_CAM_012

namespace {
struct VLAnimData_t {
  VLAnimState_t s;
  Mat_t LocalToWorld;
  u32 uSeqId;
  u32 uBuffer;
  u8 bInited;
};
VLAnimData_t _VLAnim_Data{};

// Row-major three by four: elements 3, 7 and 11 are the translation.
void Transform(const Mat_t* m, const Vec3_t& p, Vec3_t* out) {
  *out = {m->m[0] * p.vx + m->m[1] * p.vy + m->m[2] * p.vz + m->m[3],
          m->m[4] * p.vx + m->m[5] * p.vy + m->m[6] * p.vz + m->m[7],
          m->m[8] * p.vx + m->m[9] * p.vy + m->m[10] * p.vz + m->m[11]};
}

// The random number is a slot of aCams, not a camera number.
void DrawCamera() {
  _VLAnim_Data.s.uCamera = _VLAnim_Data.s.aCams[CamRand32(s32(VLANIM_NUM_CAMS))];
}
}  // namespace

const VLAnimState_t* VLAnimGetState() { return &_VLAnim_Data.s; }

// The scale is applied before the matrix, so the scene's translation must already be in feet. A
// curve value of 100 becomes 3.28084 before it is transformed.
void VLAnimCameraPlace(const SeqCamera_t* cam, f32 time, const Mat_t* scene, Vec3_t* pos, Vec3_t* target) {
  const Vec3_t p = {CurveListEvaluate(&cam->TransX, time, 0) * VLANIM_CURVE_SCALE,
                    CurveListEvaluate(&cam->TransY, time, 0) * VLANIM_CURVE_SCALE,
                    CurveListEvaluate(&cam->TransZ, time, 0) * VLANIM_CURVE_SCALE};
  const Vec3_t t = {CurveListEvaluate(&cam->CenterPtX, time, 0) * VLANIM_CURVE_SCALE,
                    CurveListEvaluate(&cam->CenterPtY, time, 0) * VLANIM_CURVE_SCALE,
                    CurveListEvaluate(&cam->CenterPtZ, time, 0) * VLANIM_CURVE_SCALE};
  Transform(scene, p, pos);
  Transform(scene, t, target);
}

// A scene number out of range takes scene 0's row, which keeps the table read in bounds.
void VLAnimCameraSelect(u32 scene) {
  const u8* defs = _VLAnim_CamDefs[scene < VL_NUM_SCENES ? scene : 0];
  for (u32 i = 0; i < VLANIM_NUM_CAMS; ++i) _VLAnim_Data.s.aCams[i] = defs[i];
  _VLAnim_Data.s.uGroup = 0;
  DrawCamera();
  _VLAnim_Data.s.fFov = VLANIM_FOV;
}

void VLAnimCameraInit(u32 scene) {
  VLAnimCameraSelect(scene);
  MatMakeUnitMatrix(&_VLAnim_Data.LocalToWorld);
  _VLAnim_Data.bInited = 1;
  CamGameChangeType(0, VLANIM_CAMERA_TYPE);
}

void VLAnimCameraChangeGroup(u32 group) { _VLAnim_Data.s.uGroup = group; }

// Forgets the playing record without ending it; its owner still has to pass it to
// VLAnimShutdownSequence.
void VLAnimCameraShutdown() {
  _VLAnim_Data.s.bActive = 0;
  _VLAnim_Data.s.pPlaying = nullptr;
  _VLAnim_Data.bInited = 0;
}

void VLAnimCameraSetLocalToWorld(const Mat_t* m) {
  if (m) _VLAnim_Data.LocalToWorld = *m;
}

void VLAnimCameraProcess(CamMain_t* cam) {
  VLAnimData_t& d = _VLAnim_Data;
  if (!d.s.bActive || !d.s.pPlaying || !cam) return;
  CamHdr_t* hdr = CamMainHdr(cam);
  CamSetFieldOfView(hdr, VLANIM_FOV, VptManagerGetAspectRatio());
  const SeqCamera_t* sc = AnmsGetSeqCamera(d.uSeqId, d.uBuffer, d.s.uCamera);
  // Keeps the number really used apart from the one drawn, so uCamera still shows the draw after a
  // fallback.
  d.s.uCameraUsed = d.s.uCamera;
  // A camera the sequence lacks falls back to its first.
  if (!sc) {
    sc = AnmsGetSeqCamera(d.uSeqId, d.uBuffer, 0);
    d.s.uCameraUsed = 0;
  }
  // With no camera at all in the sequence, the position and angles set earlier stay.
  if (!sc) return;
  VLAnimCameraPlace(sc, d.s.pPlaying->Time, &d.LocalToWorld, &d.s.Pos, &d.s.Target);
  Orient3_t a;
  CamToolTargetAngles(&d.s.Pos, &d.s.Target, &a);
  CamFreeSetPos(&cam->cam, d.s.Pos.vx, d.s.Pos.vy, d.s.Pos.vz);
  CamFreeSetAngle(&cam->cam, a.vx, 0, a.vz);
}

void VLAnimProcess(f32 ticks) {
  ++_VLAnim_Data.s.uProcessed;
  AnmsPlayInfo_t* p = _VLAnim_Data.s.pPlaying;
  if (!p) return;
  // Time is kept in seconds, and VLAnimCameraProcess reads it for the curves.
  if (p->State == ANMS_PLAYING) p->Time += ticks / ANMS_TICKS_PER_SECOND;
  AnmsProcess(p, u32(ticks));
}

void VLAnimPlaySequence(AnmsPlayInfo_t* p) {
  if (!p) return;
  AnmsPlayScript(p);
  // A record that did not start leaves the previous one, and its camera, in place.
  if (p->State != ANMS_PLAYING) return;
  _VLAnim_Data.uSeqId = p->SeqId;
  _VLAnim_Data.uBuffer = p->Buffer;
  _VLAnim_Data.s.pPlaying = p;
  _VLAnim_Data.s.bActive = 1;
  // Draws again, replacing the pick VLAnimCameraSelect made. The record has to be stored before
  // the next two calls, since VLAnimProcess does nothing to the sequence without one.
  DrawCamera();
  VLAnimProcess(1.0f);
  CamGameProcess();
}

u32 VLAnimLoadSequence(AnmsPlayInfo_t* p) { return p ? AnmsLoadAnimFile(p) : 0; }

void VLAnimShutdownSequence(AnmsPlayInfo_t* p) {
  if (!p) return;
  // Ending a record other than the playing one leaves the camera on the playing one.
  if (_VLAnim_Data.s.pPlaying == p) {
    _VLAnim_Data.s.pPlaying = nullptr;
    _VLAnim_Data.s.bActive = 0;
  }
  if (p->State != ANMS_IDLE) AnmsShutdownScript(p);
}

// Reached from VLCrewProcess when sequence player 0 finishes. The record stays the playing one, so
// the camera goes on being placed until the sequence is shut down.
void VLAnimSetScriptDone() {
  if (_VLAnim_Data.s.pPlaying) _VLAnim_Data.s.pPlaying->State = VLANIM_STATE_DONE;
}
