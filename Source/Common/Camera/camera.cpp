// Engine cameras: kinds, the camera object type, attaching to viewports and
// the eased approach functions.
#include "Source/Common/Camera/camera.h"

#include <cmath>

#include "Source/Common/matrix/matrix.h"
#include "Source/Common/system/sys.h"
#include "Source/Common/viewport/viewport.h"

namespace {

// Runs a pool of camera objects whose behaviour comes from a table of kinds. CamInit fills the
// table and creates the object type, whose create and delete hooks call the kind's functions.
// Attaching a camera installs ProcessHook as the viewport's camera function, so each run of it
// goes through the kind's user callback and process function to the view matrix. The camera's
// pViewport and the viewport's pCameraData must point at each other, and the attach, remove and
// destroy calls keep that link in step. The free-float and focus kinds move by stepping CamLerp
// and CamRLerp toward stored destinations.
constexpr u32 kMaxKinds = 16;
constexpr s32 kMask24 = 0xFFFFFF;

u8 _Cam_ModuleActive = 0;
u32 _Cam_ObjectType = 0;
f32 _Cam_DefaultAspect = 4.0f / 3.0f;
u32 _Cam_NumKinds = 0;
// Descriptors are copied here by CamInit, so the caller's list may go away afterwards, but the
// CamDef_t each one points to must stay alive.
CamDescrip_t _Cam_Kinds[kMaxKinds];

const CamDescrip_t* KindOf(const CamHdr_t* c) {
  return c->ObjHdr.SubType < _Cam_NumKinds ? &_Cam_Kinds[c->ObjHdr.SubType] : nullptr;
}

// The kind's init runs first, so whatever it writes to pViewport, Fovy or Aspect is overwritten
// below. A different field of view has to be set after CamCreate returns.
void CreateHook(ObjHdr_t* pObj, void* pParms) {
  CamHdr_t* c = reinterpret_cast<CamHdr_t*>(pObj);
  const CamDescrip_t* k = KindOf(c);
  if (k && k->pCamDef && k->pCamDef->pInitFunction) k->pCamDef->pInitFunction(c, pParms);
  c->pViewport = nullptr;
  c->Fovy = 45.0f;
  c->Aspect = _Cam_DefaultAspect;
}

void DeleteHook(ObjHdr_t* pObj) {
  CamHdr_t* c = reinterpret_cast<CamHdr_t*>(pObj);
  const CamDescrip_t* k = KindOf(c);
  if (k && k->pCamDef && k->pCamDef->pShutdownFunction) k->pCamDef->pShutdownFunction(c);
}

// The viewport's camera function.
void ProcessHook(VptViewportHdr_t* pViewport, void* pData) {
  CamHdr_t* c = static_cast<CamHdr_t*>(pData);
  const CamDescrip_t* k = KindOf(c);
  if (!k) return;
  if (k->pUserCallback) k->pUserCallback(pViewport, c);
  if (k->pCamDef && k->pCamDef->pProcessFunction) k->pCamDef->pProcessFunction(pViewport, c);
}

u32 Inactive() { return SysSetLastErrorFunc(CAM_ERROR_MODINACTIVE); }

// Signed shortest turn between two 24-bit angles. The masked difference lies in 0..0xFFFFFF, and
// values above half a turn become negative: from 0x10 to 0xFFFFF0 gives 0xFFFFE0, hence -0x20.
// Exactly half a turn, 0x800000, stays positive.
s32 ShortWay(s32 from, s32 to) {
  s32 d = (to - from) & kMask24;
  return d > 0x800000 ? d - 0x1000000 : d;
}

}  // namespace

u32 CamInit(u32 NumCameras, u32 NumCamTypes, const CamDescrip_t* pCameraList, u32 ObjectTypeIndex) {
  if (_Cam_ModuleActive) return SysSetLastErrorFunc(CAM_ERROR_MODACTIVE);
  _Cam_DefaultAspect = 4.0f / 3.0f;
  // Kinds past the sixteenth are dropped without an error; CamCreate then returns null for their
  // numbers.
  _Cam_NumKinds = NumCamTypes < kMaxKinds ? NumCamTypes : kMaxKinds;
  // One pool serves every kind, so its object size is the largest CameraSize, and never less than
  // the common header.
  u32 size = sizeof(CamHdr_t);
  for (u32 i = 0; i < _Cam_NumKinds; ++i) {
    _Cam_Kinds[i] = pCameraList[i];
    if (pCameraList[i].CameraSize > size) size = pCameraList[i].CameraSize;
  }
  const u32 result = ObjNewType_(ObjectTypeIndex, size, NumCameras, CreateHook, DeleteHook);
  // The module stays inactive when the object type cannot be created, so CamInit may be called
  // again.
  if (result != 0) return result;
  _Cam_ObjectType = ObjectTypeIndex;
  _Cam_ModuleActive = 1;
  return SysSetLastErrorFunc(0);
}

u32 CamShutdown() {
  if (!_Cam_ModuleActive) return Inactive();
  // Done before the kind count is cleared, because DeleteHook finds its shutdown function through
  // that count.
  ObjDelType(_Cam_ObjectType);
  _Cam_NumKinds = 0;
  _Cam_ModuleActive = 0;
  return SysSetLastErrorFunc(0);
}

u32 CamIsActive() { return _Cam_ModuleActive; }

CamHdr_t* CamCreate(u32 CameraType, void* pParms) {
  if (!_Cam_ModuleActive) {
    Inactive();
    return nullptr;
  }
  if (CameraType >= _Cam_NumKinds) return nullptr;
  // Null when every camera of the pool is in use.
  return reinterpret_cast<CamHdr_t*>(ObjNew(_Cam_ObjectType, CameraType, pParms));
}

u32 CamDestroy(CamHdr_t* pCamera) {
  if (!_Cam_ModuleActive) return Inactive();
  if (!pCamera) return 0;
  // A viewport must not keep running a camera that is gone.
  if (pCamera->pViewport) CamRemoveCameraFromViewport(pCamera->pViewport, pCamera);
  return ObjDel(&pCamera->ObjHdr);
}

u32 CamAddCameraToViewport(VptViewportHdr_t* pViewport, CamHdr_t* pCamera) {
  if (!_Cam_ModuleActive) return Inactive();
  // One viewport per camera and one camera per viewport: a viewport left
  // running a camera that has moved on would run it after it is destroyed,
  // and a replaced camera would still steer the viewport's projection.
  if (pCamera->pViewport && pCamera->pViewport != pViewport) CamRemoveCameraFromViewport(pCamera->pViewport, pCamera);
  // ProcessHook as the function proves that pCameraData is a camera of this module, which makes
  // the cast valid. The replaced camera only loses its link here, as VptSetCamera overwrites the
  // viewport's side next.
  if (pViewport->pCameraFunction == ProcessHook && pViewport->pCameraData != pCamera)
    static_cast<CamHdr_t*>(pViewport->pCameraData)->pViewport = nullptr;
  VptSetCamera(pViewport, ProcessHook, pCamera);
  pCamera->pViewport = pViewport;
  // Needs pViewport to be set already: CamSetFieldOfView reaches the projection only through that
  // link. This is how values stored while detached take effect.
  return CamSetFieldOfView(pCamera, pCamera->Fovy, pCamera->Aspect);
}

u32 CamRemoveCameraFromViewport(VptViewportHdr_t* pViewport, CamHdr_t* pCamera) {
  if (!_Cam_ModuleActive) return Inactive();
  // A viewport running some other camera function counts as having no current camera, so that
  // function is left in place.
  CamHdr_t* current = pViewport->pCameraFunction == ProcessHook ? static_cast<CamHdr_t*>(pViewport->pCameraData) : nullptr;
  if (!pCamera) pCamera = current;
  if (!pCamera || pCamera != current) return 0;
  VptRemoveCamera(pViewport);
  pCamera->pViewport = nullptr;
  return 0;
}

u32 CamSetFieldOfView(CamHdr_t* pCamera, f32 fovy, f32 aspect) {
  if (!_Cam_ModuleActive) return Inactive();
  pCamera->Fovy = fovy;
  pCamera->Aspect = aspect;
  if (VptViewportHdr_t* v = pCamera->pViewport) VptSetPerspective(v, fovy, aspect, v->NearPlane, v->FarPlane);
  return 0;
}

// The near plane is not stored in the camera. While detached, nearz is lost, whereas fovy is kept
// and applied on the next attach.
u32 CamSetNearAndFOV(CamHdr_t* pCamera, f32 nearz, f32 fovy) {
  if (!_Cam_ModuleActive) return Inactive();
  pCamera->Fovy = fovy;
  if (VptViewportHdr_t* v = pCamera->pViewport) VptSetPerspective(v, fovy, pCamera->Aspect, nearz, v->FarPlane);
  return 0;
}

// The scale is not stored either, so a call on a detached camera has no effect and still returns
// 0.
u32 CamSetZScale(CamHdr_t* pCamera, f32 scale) {
  if (!_Cam_ModuleActive) return Inactive();
  if (pCamera->pViewport) VptSetZScale(pCamera->pViewport, scale);
  return 0;
}

void CamConvertHdrToMatrix(VptViewportHdr_t*, CamHdr_t* pCamera) {
  MatSetStack(VptGetMatrixStack());
  MatResetStack();
  MatRotX(pCamera->Angle.vx);
  MatRotY(pCamera->Angle.vy);
  MatRotZ(pCamera->Angle.vz);
  // The view matrix is the inverse of the camera's placement, hence the negated position.
  const Vec3_t back = {-pCamera->ObjHdr.Pos.vx, -pCamera->ObjHdr.Pos.vy, -pCamera->ObjHdr.Pos.vz};
  MatTranslate(&back);
}

// ---- easing ------------------------------------------------------------------------------
u32 CamLerp(f32* CurPos, f32* CurVel, f32 TargetPos, f32 VelFactor, f32 AccFactor) {
  // The speed limit is a fraction of the remaining distance, so the value slows as it nears the
  // target. AccFactor scales that limit, not the distance. From 0 at rest toward 10 with factors
  // 0.2 and 0.1, top is 2, the velocity becomes 0.2 and so does the position; the next step has
  // top 1.96, velocity 0.396 and position 0.596.
  const f32 d = TargetPos - *CurPos;
  const f32 top = std::fabs(d) * VelFactor;
  f32 vel = *CurVel + (d < 0.0f ? -top : top) * AccFactor;
  if (vel > top) vel = top;
  if (vel < -top) vel = -top;
  *CurVel = vel;
  const f32 before = *CurPos;
  *CurPos += vel;
  // Within a rounding step of the target the value stops moving: that is arrival.
  const bool arrived =
      d == 0.0f || *CurPos == before || (d > 0.0f ? *CurPos >= TargetPos : *CurPos <= TargetPos);
  if (!arrived) return 0;
  *CurPos = TargetPos;
  *CurVel = 0.0f;
  return 1;
}

// Unlike in CamLerp, AccFactor is a fraction of the distance itself. For a quarter turn, 0x400000,
// from rest with factors 0x199999 and 0xCCCCC, top is 419430 and acc 209715, so the first step
// moves 209715 units. The stored angle is always wrapped to 24 bits, even if the target passed in
// was not.
u32 CamRLerp(s32* CurAngle, s32* CurVel, s32 TargetAngle, s32 VelFactor, s32 AccFactor) {
  s32 angle = *CurAngle & kMask24;
  const s32 target = TargetAngle & kMask24;
  const s32 d = ShortWay(angle, target);
  // The products need 64 bits: half a turn times 0x199999 already exceeds 32.
  const s64 m = d < 0 ? -s64(d) : s64(d);
  const s64 top = (m * s64(VelFactor)) >> 24;
  const s64 acc = (m * s64(AccFactor)) >> 24;
  s64 vel = s64(*CurVel) + (d < 0 ? -acc : acc);
  if (vel > top) vel = top;
  if (vel < -top) vel = -top;
  angle = s32((s64(angle) + vel) & kMask24);
  // A change of sign between d and left means the step went past the target. With VelFactor
  // 0x199999, top rounds to 0 at 10 units or fewer, and the angle then snaps to the target.
  const s32 left = ShortWay(angle, target);
  // A top speed that rounds to 0 would leave the angle short for ever: arrival.
  const bool arrived = d == 0 || top == 0 || left == 0 || ((left < 0) != (d < 0));
  if (!arrived) {
    *CurAngle = angle;
    *CurVel = s32(vel);
    return 0;
  }
  *CurAngle = target;
  *CurVel = 0;
  return 1;
}

// ---- free-float kind ---------------------------------------------------------------------
const CamDef_t CamFreeFloatDef = {CamFreeFloatAdd, CamFreeFloatDelete, CamFreeFloatProcess};

// The record is read as CamFreeFloat_t, so a kind using this init must register a CameraSize of at
// least that size. Position and destination start equal, so nothing moves until a destination is
// set.
void CamFreeFloatAdd(CamHdr_t* pCamera, void*) {
  CamFreeFloat_t* c = reinterpret_cast<CamFreeFloat_t*>(pCamera);
  c->CamHeader.ObjHdr.Pos = {0, 0, 0};
  c->CamHeader.Angle = {0, 0, 0};
  c->DestPos = {0, 0, 0};
  c->DestAngle = {0, 0, 0};
  c->PosVel = {0, 0, 0};
  c->AngVel = {0, 0, 0};
  c->PosVelFactor = {0.2f, 0.2f, 0.2f};
  c->PosAccFactor = {0.1f, 0.1f, 0.1f};
  c->AngVelFactor = {0x199999, 0x199999, 0x199999};
  c->AngAccFactor = {0xCCCCC, 0xCCCCC, 0xCCCCC};
}

void CamFreeFloatDelete(CamHdr_t*) {}

// Each axis eases on its own and may arrive on a different call. Steps are per call with no time
// scale, so the speed follows the call rate.
void CamFreeFloatProcess(VptViewportHdr_t* pViewport, CamHdr_t* pCamera) {
  CamFreeFloat_t* c = reinterpret_cast<CamFreeFloat_t*>(pCamera);
  Vec3_t& p = c->CamHeader.ObjHdr.Pos;
  CamLerp(&p.vx, &c->PosVel.vx, c->DestPos.vx, c->PosVelFactor.vx, c->PosAccFactor.vx);
  CamLerp(&p.vy, &c->PosVel.vy, c->DestPos.vy, c->PosVelFactor.vy, c->PosAccFactor.vy);
  CamLerp(&p.vz, &c->PosVel.vz, c->DestPos.vz, c->PosVelFactor.vz, c->PosAccFactor.vz);
  Orient3_t& a = c->CamHeader.Angle;
  CamRLerp(&a.vx, &c->AngVel.vx, c->DestAngle.vx, c->AngVelFactor.vx, c->AngAccFactor.vx);
  CamRLerp(&a.vy, &c->AngVel.vy, c->DestAngle.vy, c->AngVelFactor.vy, c->AngAccFactor.vy);
  CamRLerp(&a.vz, &c->AngVel.vz, c->DestAngle.vz, c->AngVelFactor.vz, c->AngAccFactor.vz);
  CamFreeFloatUpdate(pViewport, pCamera);
}

void CamFreeFloatUpdate(VptViewportHdr_t* pViewport, CamHdr_t* pCamera) { CamConvertHdrToMatrix(pViewport, pCamera); }

// With both equal, the next CamLerp step sees distance 0 and clears any leftover velocity.
void CamFreeSetPos(CamFreeFloat_t* pCamera, f32 x, f32 y, f32 z) {
  pCamera->CamHeader.ObjHdr.Pos = {x, y, z};
  pCamera->DestPos = {x, y, z};
}
// Velocity is kept, so a new destination in mid-move bends the motion instead of restarting it.
void CamFreeMovePos(CamFreeFloat_t* pCamera, f32 x, f32 y, f32 z) { pCamera->DestPos = {x, y, z}; }
void CamFreeSetAngle(CamFreeFloat_t* pCamera, s32 x, s32 y, s32 z) {
  pCamera->CamHeader.Angle = {x, y, z};
  pCamera->DestAngle = {x, y, z};
}
void CamFreeMoveAngle(CamFreeFloat_t* pCamera, s32 x, s32 y, s32 z) { pCamera->DestAngle = {x, y, z}; }
void CamFreeClearVelocity(CamFreeFloat_t* pCamera) {
  pCamera->PosVel = {0, 0, 0};
  pCamera->AngVel = {0, 0, 0};
}

// ---- focus kind --------------------------------------------------------------------------
const CamDef_t CamFocusDef = {CamFocusAdd, CamFocusDelete, CamFocusProcess};

// Target.Dist and DestDist start equal, so the distance does not ease at first. The camera stays
// put until CamFocusSetTarget supplies a position.
void CamFocusAdd(CamHdr_t* pCamera, void*) {
  CamFocus_t* c = reinterpret_cast<CamFocus_t*>(pCamera);
  c->CamHeader.ObjHdr.Pos = {0, 0, 0};
  c->CamHeader.Angle = {0, 0, 0};
  c->pTargetPos = nullptr;
  c->DestDist = 4.0f;
  c->DestAngle = {0, 0};
  c->Target = {{0, 0, 0}, 4.0f};
  c->PosVel = {{0, 0, 0}, 0};
  c->AngVel = {0, 0};
  c->PosVelFactor = {{0.2f, 0.2f, 0.2f}, 0.2f};
  c->PosAccFactor = {{0.1f, 0.1f, 0.1f}, 0.1f};
  c->AngVelFactor = {0x199999, 0x199999};
  c->AngAccFactor = {0xCCCCC, 0xCCCCC};
}

void CamFocusDelete(CamHdr_t*) {}

void CamFocusProcess(VptViewportHdr_t* pViewport, CamHdr_t* pCamera) {
  CamFocus_t* c = reinterpret_cast<CamFocus_t*>(pCamera);
  if (c->pTargetPos) {
    const Vec3_t& f = *c->pTargetPos;
    CamLerp(&c->Target.Pos.vx, &c->PosVel.Pos.vx, f.vx, c->PosVelFactor.Pos.vx, c->PosAccFactor.Pos.vx);
    CamLerp(&c->Target.Pos.vy, &c->PosVel.Pos.vy, f.vy, c->PosVelFactor.Pos.vy, c->PosAccFactor.Pos.vy);
    CamLerp(&c->Target.Pos.vz, &c->PosVel.Pos.vz, f.vz, c->PosVelFactor.Pos.vz, c->PosAccFactor.Pos.vz);
    CamLerp(&c->Target.Dist, &c->PosVel.Dist, c->DestDist, c->PosVelFactor.Dist, c->PosAccFactor.Dist);
    Orient3_t& a = c->CamHeader.Angle;
    CamRLerp(&a.vx, &c->AngVel.vx, c->DestAngle.vx, c->AngVelFactor.vx, c->AngAccFactor.vx);
    // The heading is the second member of the two-part angles but turns about Z, so DestAngle.vy
    // drives Angle.vz.
    CamRLerp(&a.vz, &c->AngVel.vy, c->DestAngle.vy, c->AngVelFactor.vy, c->AngAccFactor.vy);
    // The viewport's matrix stack serves as scratch space here; CamFocusUpdate resets it before
    // building the view matrix.
    MatSetStack(VptGetMatrixStack());
    MatResetStack();
    MatTranslate(&c->Target.Pos);
    // Negated angles in reverse order undo the view rotation, which keeps the target on the view
    // axis. With both angles 0, a target at (1, 2, 3) and Dist 4 put the camera at (1, 2, 7).
    MatRotZ(-a.vz);
    MatRotX(-a.vx);
    const Vec3_t out = {0.0f, 0.0f, c->Target.Dist};
    Vec3Mat34Mul(&c->CamHeader.ObjHdr.Pos, &out);
  }
  CamFocusUpdate(pViewport, pCamera);
}

void CamFocusUpdate(VptViewportHdr_t* pViewport, CamHdr_t* pCamera) { CamConvertHdrToMatrix(pViewport, pCamera); }

// The pointer is kept and read on every process call, so the position must outlive its use here;
// pass null before it goes away.
void CamFocusSetTarget(CamFocus_t* pCamera, const Vec3_t* pTargetPos) { pCamera->pTargetPos = pTargetPos; }
void CamFocusMoveAngle(CamFocus_t* pCamera, s32 vx, s32 vy) { pCamera->DestAngle = {vx, vy}; }
// Skips the easing by setting the eased values to their destinations and stopping all motion. The
// camera's own position is not touched; the next CamFocusProcess with a target derives it.
void CamFocusWarpToDest(CamFocus_t* pCamera) {
  if (pCamera->pTargetPos) pCamera->Target.Pos = *pCamera->pTargetPos;
  pCamera->Target.Dist = pCamera->DestDist;
  pCamera->CamHeader.Angle.vx = pCamera->DestAngle.vx;
  pCamera->CamHeader.Angle.vz = pCamera->DestAngle.vy;
  pCamera->PosVel = {{0, 0, 0}, 0};
  pCamera->AngVel = {0, 0};
}
