// The intro camera: the track's pre-race sequence played on a list of its
// own, and viewport 0's camera along the sequence's curves.
#include "Source/Common/Camera/camera.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/object/object.h"
#include "game/camera/camgame.h"
#include "game/camera/cammain.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gsflow.h"
#include "game/race/racelogic.h"
#include "game/render/anim.h"
#include "game/render/animcam_local.h"
#include "game/render/pitcamera.h"
#include "platform/os.h"

u8 _AnimCam_bEnabled = 0;
u8 _AnimCam_bIntroPending = 0;
ObjListHdr_t* _AnimCam_pCamObjList = nullptr;
ObjHdr_t* _AnimCam_CamObj = nullptr;
AnmsPlayInfo_t _AnimCam_AnimPlayInfo = {};
AnimCamInfo_t _AnimCam_CameraInfo = {};
const f32 _AnimCam_fCamFOV = 45.45f;
const f32 _AnimCam_fVelFactor = 0.08f;
const f32 _AnimCam_fAccFactor = 0.03f;
u32 _AnimCam_uProcessCalls = 0;
f32 _AnimCam_fLastTicks = 0.0f;

namespace {
constexpr u32 kCamObjType = 15;
constexpr s64 kWaitSeconds = 2;  // bounded wait for the sequence's load
constexpr f32 kEaseDone = 0.01f;
u8 _bTypeOwned = 0;

// The pre-race's own frame: a quarter turn about X (curves in track-world
// centimetres, Y up, become Z up).
void PreRaceFrame(Mat_t* m) { *m = {{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}}; }

bool Near(const Vec3_t& a, const Vec3_t& b) {
  auto d = [](f32 x) { return x < 0.0f ? -x : x; };
  return d(a.vx - b.vx) <= kEaseDone && d(a.vy - b.vy) <= kEaseDone && d(a.vz - b.vz) <= kEaseDone;
}
}  // namespace

void AnimCamInit() {
  if (ObjTypeInUse(kCamObjType)) {
    GSLog("intro camera: object type %u is already registered; not taken", unsigned(kCamObjType));
  } else if (ObjNewType_(kCamObjType, sizeof(ObjHdr_t), 1, nullptr, nullptr) == 0) {
    _bTypeOwned = 1;
  }
  _AnimCam_pCamObjList = ObjNewList(1, 1, 0, nullptr, nullptr, 3, 1, -1);
  _AnimCam_CamObj = _bTypeOwned ? ObjNew(kCamObjType, 0, nullptr) : nullptr;
  if (_AnimCam_pCamObjList && _AnimCam_CamObj) ObjAddToList(_AnimCam_pCamObjList, _AnimCam_CamObj);
  _AnimCam_AnimPlayInfo = {};
  _AnimCam_AnimPlayInfo.Speed = 60.0f;
  _AnimCam_AnimPlayInfo.pObjList = _AnimCam_pCamObjList;
  _AnimCam_CameraInfo = {};
  PreRaceFrame(&_AnimCam_CameraInfo.Frame);
  const s32 seq = RacePreRaceSelectTrackAnimSeq();
  if (seq != -1) AnmsCacheAnimFile(u32(seq));
  _AnimCam_bIntroPending = seq != -1 ? 1 : 0;
}

void AnimCamShutdown() {
  if (_AnimCam_pCamObjList) ObjDelList(_AnimCam_pCamObjList);  // deletes the object it alone holds
  _AnimCam_pCamObjList = nullptr;
  _AnimCam_CamObj = nullptr;
  if (_bTypeOwned) ObjDelType(kCamObjType);
  _bTypeOwned = 0;
  _AnimCam_bEnabled = 0;
  _AnimCam_bIntroPending = 0;
}

u8 AnimCamTakeIntro() {
  const u8 pending = _AnimCam_bIntroPending;
  _AnimCam_bIntroPending = 0;
  return pending;
}

u8 AnimCamIntroOver() {
  const AnmsPlayInfo_t& p = _AnimCam_AnimPlayInfo;
  if (!_AnimCam_bEnabled || p.State == ANMS_IDLE) return 1;
  if (p.State != ANMS_PLAYING) return 0;
  // The sequence's camera ends with its last key.
  const SeqCamera_t* rec = AnmsGetSeqCamera(p.SeqId, p.Buffer, _AnimCam_CameraInfo.Camera);
  if (!rec) rec = AnmsGetSeqCamera(p.SeqId, p.Buffer, 0);
  if (!rec) return 1;
  f32 end = 0.0f;
  for (const SeqCurveList_t* l : {&rec->TransX, &rec->TransY, &rec->TransZ, &rec->CenterPtX, &rec->CenterPtY,
                                  &rec->CenterPtZ})
    if (l->EndTime > end) end = l->EndTime;
  return p.Time >= end ? 1 : 0;
}

void AnimCamEnable(u8 on) { _AnimCam_bEnabled = on ? 1 : 0; }

void AnimCamLoadSequence(s32 sequence, f32 speed, const AnimCamGroupDef_t* groups) {
  if (!_AnimCam_bEnabled || sequence < 0) return;
  _AnimCam_CameraInfo.Camera = 0;
  // The pre-race's own frame, when it hands one over.
  if (groups) _AnimCam_CameraInfo.Frame = groups->Frame;
  _AnimCam_AnimPlayInfo.SeqId = u16(sequence);
  _AnimCam_AnimPlayInfo.Buffer = 0;
  _AnimCam_AnimPlayInfo.Speed = speed;
  AnmsLoadAnimFile(&_AnimCam_AnimPlayInfo);
}

void AnimCamSetSpecificCamera(s32, s32 camera, u8 ease) {
  _AnimCam_CameraInfo.Camera = u32(camera < 0 ? 0 : camera);
  _AnimCam_CameraInfo.bEase = ease ? 1 : 0;
  if (ease) _AnimCam_CameraInfo.PosVel = _AnimCam_CameraInfo.TargetVel = {};
}

void AnimCamProcess(f32 dt) {
  ++_AnimCam_uProcessCalls;
  _AnimCam_fLastTicks = dt;
  if (!_AnimCam_bEnabled) return;
  AnmsPlayInfo_t& p = _AnimCam_AnimPlayInfo;
  // The load may land after the pre-race start: the sequence then plays.
  if (p.State == ANMS_LOADING) AnmsPlayScript(&p);
  AnmsProcess(&p, u32(dt + 0.5f));
  if (p.State == ANMS_PLAYING && p.Speed != 0.0f) p.Time += dt / p.Speed;
}

void AnimCamStopSequence() {
  if (!_AnimCam_bEnabled) return;
  AnmsPlayInfo_t& p = _AnimCam_AnimPlayInfo;
  // A held disc never lands the load: after the wait the read is left in
  // flight (an unload would wait for it) and only the script stops.
  const bool landed = AnmsWaitLoad(&p, OSGetTime(), kWaitSeconds);
  if (p.State != ANMS_IDLE) AnmsStopScript(&p);
  if (landed) AnmsUnloadAnimFile(&p);
  if (CamGameGetCamera(0)) CamGameChangeType(0, 0);
}

void AnimCamProcessCamera(CamMain_t* cam) {
  if (!_AnimCam_bEnabled || !cam) return;
  AnimCamInfo_t& c = _AnimCam_CameraInfo;
  CamSetFieldOfView(CamMainHdr(cam), _AnimCam_fCamFOV, VptManagerGetAspectRatio());
  Vec3_t pos, target;
  if (!_PitCameraEvaluate(_AnimCam_AnimPlayInfo.SeqId, _AnimCam_AnimPlayInfo.Buffer, c.Camera,
                          _AnimCam_AnimPlayInfo.Time, &c.Frame, 0.0f, 0, c.CurveMode, &pos, &target))
    return;  // no camera: the view stays
  if (c.bEase) {
    f32* cur[6] = {&c.Pos.vx, &c.Pos.vy, &c.Pos.vz, &c.Target.vx, &c.Target.vy, &c.Target.vz};
    f32* vel[6] = {&c.PosVel.vx, &c.PosVel.vy, &c.PosVel.vz, &c.TargetVel.vx, &c.TargetVel.vy, &c.TargetVel.vz};
    const f32 goal[6] = {pos.vx, pos.vy, pos.vz, target.vx, target.vy, target.vz};
    for (u32 k = 0; k < 6; ++k) CamLerp(cur[k], vel[k], goal[k], _AnimCam_fVelFactor, _AnimCam_fAccFactor);
    if (Near(c.Pos, pos) && Near(c.Target, target)) {
      c.bEase = 0;
      c.Pos = pos;
      c.Target = target;
    }
  } else {
    c.Pos = pos;
    c.Target = target;
  }
  _PitCamAim(cam, c.Pos, c.Target);
}
