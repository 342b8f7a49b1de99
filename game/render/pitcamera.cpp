// The scripted pit camera.
#include "game/render/pitcamera.h"

#include "Source/Common/Camera/camera.h"
#include "Source/Common/Curve/curve.h"
#include "Source/Common/vector/vector.h"
#include "game/camera/camgame.h"
#include "game/camera/cammain.h"
#include "game/camera/camshaky.h"
#include "game/camera/vptmanager.h"
#include "game/render/anms.h"
#include "game/world/car.h"

// Drives the camera shown during a pit stop. Starting a sequence saves the viewport's camera type,
// picks a random camera of the bound group and switches to the pit type, so the group must be
// bound first. While bInProgress is set, the per-frame step evaluates that camera's curves at the
// shared clock PAAnms.Time, carries the points into the world with the stall matrix and aims the
// camera. Ending the sequence clears the flag and, unless the camera is to be kept, changes the
// type and warps the camera to the car. Settings exist for four players, but the per-frame step
// reads those of player 0.
const PitCameraGroupDef _PitCameraGroups[2] = {
    {{{3, {0, 1, 2}}, {3, {0, 1, 2}}}},
    {{{3, {3, 4, 5}}, {3, {3, 4, 5}}}},
};
const PitCameraGroupDef _PitFumbleCameraGroups = {{{3, {0, 1, 2}}, {3, {0, 1, 2}}}};
const f32 _PitCamFOV = 45.45f;
PitCamPlayerSettings_t _PitCamPlayerSettings[4] = {};

namespace {
constexpr f32 kCmToFeet = 0.0328084f;
constexpr f32 kLift = 0.2f;
const PitCameraGroupDef* _PitCameraGroup = nullptr;

bool Valid(s32 p) { return p >= 0 && p < 4; }

// A random camera of the bound group, from the cameras' own stream.
u32 _PitCamGetGroupRandomCamera() {
  // With no group bound, or an empty one, the choice falls back to camera 0.
  if (!_PitCameraGroup) return 0;
  const PitCameraGroupHalf_t& h = _PitCameraGroup->Half[1];
  const u32 n = h.Count < 10 ? h.Count : 10;
  if (n == 0) return 0;
  // The modulo keeps the index below n whatever the generator returns.
  return h.Cameras[u32(CamRand32(s32(n))) % n];
}

// The matrix is three rows of four; a[3], a[7] and a[11] are the translation, so v is treated as a
// point and not as a direction.
Vec3_t Xform(const Mat_t* m, const Vec3_t& v) {
  const f32* a = m->m;
  return {a[0] * v.vx + a[1] * v.vy + a[2] * v.vz + a[3], a[4] * v.vx + a[5] * v.vy + a[6] * v.vz + a[7],
          a[8] * v.vx + a[9] * v.vy + a[10] * v.vz + a[11]};
}

// The player's viewport camera; null without one.
CamMain_t* PlayerCamera(s32 p, s32* vpt) {
  *vpt = VptManagerGetVptFromPlayerId(p);
  return *vpt >= 0 ? CamGameGetCamera(*vpt) : nullptr;
}
}  // namespace

void PitCameraInit() {
  for (PitCamPlayerSettings_t& s : _PitCamPlayerSettings) {
    s.bInProgress = 0;
    s.PrePitType = s.PostPitType = 0;
  }
}

void PitCameraBindCameraGroupDefs(const PitCameraGroupDef* def) { _PitCameraGroup = def; }

void PitCameraSetLocalToWorld(s32 p, const Mat_t* m) {
  if (Valid(p) && m) _PitCamPlayerSettings[p].Stall = *m;
}

void PitCameraSetPlayerCamGroup(s32 p) {
  if (Valid(p)) _PitCamPlayerSettings[p].Camera = _PitCamGetGroupRandomCamera();
}

void PitCameraSetPlayerCamSeq(s32 p, u32 seq, u16 buffer) {
  if (!Valid(p)) return;
  _PitCamPlayerSettings[p].SeqId = seq;
  _PitCamPlayerSettings[p].Buffer = buffer;
}

void PitCameraStartPlayerCamSeq(s32 p) {
  if (!Valid(p)) return;
  s32 vpt;
  CamMain_t* cam = PlayerCamera(p, &vpt);
  PitCamPlayerSettings_t& s = _PitCamPlayerSettings[p];
  const s32 type = cam ? CamGameGetType(vpt) : 0;
  // Both types start equal. They differ at the end only if PitCamerSetPosPitPlayerCameraType was
  // called in between, which is how the end detects a requested change.
  s.PrePitType = s.PostPitType = u32(type < 0 ? 0 : type);
  s.Camera = _PitCamGetGroupRandomCamera();
  s.bInProgress = 1;
  // The old type has to be read before this switch, which replaces it.
  if (cam) CamGameChangeType(vpt, CAMTYPE_PIT_SEQ);
}

void PitCameraEndPlayerCamSeq(s32 p, u8 keep, u8 mode) {
  if (!Valid(p) || !_PitCamPlayerSettings[p].bInProgress) return;
  PitCamPlayerSettings_t& s = _PitCamPlayerSettings[p];
  // Cleared even when the camera is kept, so a second end call returns early.
  s.bInProgress = 0;
  if (keep) return;
  s32 vpt;
  CamMain_t* cam = PlayerCamera(p, &vpt);
  Car_t* car = CarGetPlayerCar(p);
  if (!cam || !car) return;  // a player without a viewport or car keeps what it has
  if (s.PrePitType == s.PostPitType) {
    CamGameChangeType(vpt, mode == 1 ? CAMTYPE_POST_PIT : s32(s.PrePitType));
  } else if (mode == 1) {
    CamGameChangeType(vpt, CAMTYPE_POST_PIT);
    // PitCameraGetPrePitCameraType now gives the requested type while the post-pit camera runs.
    s.PrePitType = s.PostPitType;
  } else {
    CamGameChangeType(vpt, s32(s.PostPitType));
  }
  cam = CamGameGetCamera(vpt);
  if (!cam) return;
  CamMainFollow(cam, 1, car, 0);
  CamMainWarpToDest(cam);
}

u8 PitCameraPitInProgress(s32 p) {
  if (!Valid(p)) return 0;
  if (_PitCamPlayerSettings[p].bInProgress) return 1;
  s32 vpt;
  // The post-pit camera still counts as a pit stop, although bInProgress is already clear.
  return PlayerCamera(p, &vpt) && CamGameGetType(vpt) == CAMTYPE_POST_PIT ? 1 : 0;
}

s32 PitCameraGetPrePitCameraType(s32 p) { return Valid(p) ? s32(_PitCamPlayerSettings[p].PrePitType) : 0; }

void PitCamerSetPosPitPlayerCameraType(s32 p, s32 type) {
  if (Valid(p)) _PitCamPlayerSettings[p].PostPitType = u32(type);
}

// Falls back to camera 0 when the sequence lacks the chosen one. Curve values are centimetres:
// 1000 becomes 32.8084 feet. The lift is added after that conversion and before the matrix, so it
// is in feet along the stall's own up axis, and it raises point and target alike, leaving the
// viewing direction unchanged.
u8 _PitCameraEvaluate(u32 seq, u16 buffer, u32 camera, f32 t, const Mat_t* frame, f32 lift, u8 loop, u8 curveMode,
                      Vec3_t* pos, Vec3_t* target) {
  (void)curveMode;
  SeqCamera_t* rec = AnmsGetSeqCamera(seq, buffer, camera);
  if (!rec) rec = AnmsGetSeqCamera(seq, buffer, 0);
  if (!rec) return 0;
  const Vec3_t p = {CurveListEvaluate(&rec->TransX, t, loop) * kCmToFeet,
                    CurveListEvaluate(&rec->TransY, t, loop) * kCmToFeet + lift,
                    CurveListEvaluate(&rec->TransZ, t, loop) * kCmToFeet};
  const Vec3_t q = {CurveListEvaluate(&rec->CenterPtX, t, loop) * kCmToFeet,
                    CurveListEvaluate(&rec->CenterPtY, t, loop) * kCmToFeet + lift,
                    CurveListEvaluate(&rec->CenterPtZ, t, loop) * kCmToFeet};
  *pos = Xform(frame, p);
  *target = Xform(frame, q);
  return 1;
}

void _PitCamAim(CamMain_t* cam, const Vec3_t& pos, const Vec3_t& target) {
  CamFreeSetPos(&cam->cam, pos.vx, pos.vy, pos.vz);
  // A target on the position gives no direction: the angles stay.
  if (pos.vx == target.vx && pos.vy == target.vy && pos.vz == target.vz) return;
  Orient3_t a;
  CamToolTargetTrack(&pos, &target, &a);
  constexpr s32 kMask24 = 0xFFFFFF;
  // Angles are kept to 24 bits, so -1 becomes 0xFFFFFF. The current and the destination angle both
  // get the result, which leaves no difference to turn through.
  const Orient3_t m{a.vx & kMask24, a.vy & kMask24, a.vz & kMask24};
  CamMainHdr(cam)->Angle = m;
  cam->cam.DestAngle = m;
}

void PitCameraProcess(CamMain_t* cam) {
  const PitCamPlayerSettings_t& s = _PitCamPlayerSettings[0];
  if (!cam || !s.bInProgress) return;
  CamSetFieldOfView(CamMainHdr(cam), _PitCamFOV, VptManagerGetAspectRatio());
  Vec3_t pos, target;
  // A sequence without cameras leaves the camera where it is.
  if (!_PitCameraEvaluate(s.SeqId, s.Buffer, s.Camera, PAAnms.Time, &s.Stall, kLift, 1, 0, &pos, &target)) return;
  _PitCamAim(cam, pos, target);
}
