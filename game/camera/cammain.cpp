// Camera core.
#include "game/camera/cammain.h"

#include <cmath>

#include "Source/Common/viewport/viewport.h"
#include "game/camera/camneeds.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/race/racemanager.h"
#include "game/world/car.h"

// Carries the behaviour shared by all camera types. CamMainInit prepares the record and lets the
// type's family, found in _CamMainTypeDefs, set itself up; from then on CamMainMsg passes events
// to the handler in pMsg. CamMainProcess advances a camera by one step, and CamMainUpdate later
// turns the result into the view matrix. Free-float cameras are eased here towards a destination
// built from focus, offset and angles, while self-driven ones leave their movement to the handler.
// Shake amplitudes and blur words are shared by all cameras, not kept in the record.
const CamDef_t CamMainDef = {CamMainInit, CamMainUninit, CamMainUpdate};

// Kinds 0 and 1 are the engine's free-float cameras; kind 2 is CamMain_t.
const CamDescrip_t CamType_CameraList[3] = {
    {&CamFreeFloatDef, sizeof(CamFreeFloat_t), nullptr},
    {&CamFreeFloatDef, sizeof(CamFreeFloat_t), nullptr},
    {&CamMainDef, sizeof(CamMain_t), nullptr},
};

// Types 11 and 12 are free-float, the rest self-driven. This table and the next are indexed by
// type and must keep the order of the CAMTYPE values.
const u32 _CamMain_BaseTypes[CAMTYPE_NUM] = {
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
};

const CamMainTypeDef_t* const _CamMainTypeDefs[CAMTYPE_NUM] = {
    &CamChaseDef, &CamChaseDef, &CamChaseDef, &CamChaseDef, &CamDemoDef,  &CamDemoDef,  &CamDemoDef,
    &CamChaseDef, &CamChaseDef, &CamChaseDef, &CamDemoDef,  &CamFloatDef, &CamDriveDef, &CamDemoDef,
    &CamDemoDef,  &CamDemoDef,  &CamDemoDef,  &CamDemoDef,  &CamDemoDef,  &CamChaseDef, &CamChaseDef,
    &CamChaseDef, &CamDemoDef,  &CamDemoDef,  &CamChaseDef,
};

namespace {
constexpr s32 kMask24 = 0xFFFFFF;
// Degrees to 24-bit angle units.
constexpr f32 kDegToUnits = 46603.38f;

// Current swing in degrees, one entry per local player; the sign flips at each decay step.
f32 _CM_fJitterAng[4];
// The working block, which ShakeUpdate brings back to the saved block after a hit has raised it.
u32 _CM_BlurParams[8];
u32 _CM_BlurParamsSave[8];
u8 _CM_uFrame;

bool ValidType(s32 type) { return type >= 0 && type < CAMTYPE_NUM; }
const CamMainTypeDef_t* FamilyOf(const CamMain_t* cam) {
  return ValidType(cam->type) ? _CamMainTypeDefs[cam->type] : nullptr;
}

// These types are drawn from the orient matrix in CamMainUpdate; other self-driven types use the
// header's angles.
bool IsMatrixType(s32 type) {
  return type == CAMTYPE_FRONT_BUMPER || type == CAMTYPE_ROOF || type == CAMTYPE_REAR_BUMPER ||
         type == CAMTYPE_TV_BUMPER || type == CAMTYPE_TV_MOUNTED || type == CAMTYPE_MIRROR;
}

// Runs for both base kinds, since self-driven cameras live in the same free-float record and
// CamMainUninit deletes it the same way.
void BaseInit(CamMain_t* cam) {
  CamFreeFloatAdd(CamMainHdr(cam), nullptr);
  CamFreeFloat_t& f = cam->cam;
  f.PosVelFactor = {0.1f, 0.1f, 0.1f};
  f.PosAccFactor = {0.05f, 0.05f, 0.05f};
  f.AngVelFactor = {0x400000, 0x400000, 0x400000};
  f.AngAccFactor = {0x200000, 0x200000, 0x200000};
}

// Rotation of a matrix's 3x3 part about its own X or Z axis.
void RotateLocal(Mat_t* m, s32 angle, bool aboutX) {
  f32 s, c;
  MathSinCos(angle, &s, &c);
  Mat_t r;
  MatMakeUnitMatrix(&r);
  if (aboutX) {
    r.m[5] = c, r.m[6] = -s, r.m[9] = s, r.m[10] = c;
  } else {
    r.m[0] = c, r.m[1] = -s, r.m[4] = s, r.m[5] = c;
  }
  // The translation is kept aside and put back, so only the 3x3 part changes.
  const f32 tx = m->m[3], ty = m->m[7], tz = m->m[11];
  MatMulMatrices(m, m, &r);
  m->m[3] = tx, m->m[7] = ty, m->m[11] = tz;
}

s32 CameraPlayer(const CamMain_t* cam) {
  const VptViewportHdr_t* v = cam->cam.CamHeader.pViewport;
  // A camera without a viewport counts as layout 0, and unlisted layouts map to player 0, so the
  // result is always a valid index into _CM_fJitterAng.
  return CamMainPlayerOfLayout(v ? VptManagerGetVptTypeFromViewport(const_cast<VptViewportHdr_t*>(v)) : 0);
}

void ShakeUpdate(CamMain_t* cam) {
  const s32 p = CameraPlayer(cam);
  if (GameGetNumPlayersLocal() == 1) {
    ++_CM_uFrame;
    // On three calls out of four each word drops by one until it meets its saved value; a word
    // below the saved value jumps straight up to it. From 80 down to 48 takes 32 drops, or about
    // 43 calls.
    if (_CM_uFrame % 4 != 0)
      for (u32 i = 0; i < 8; ++i) _CM_BlurParams[i] = _CM_BlurParams[i] > _CM_BlurParamsSave[i] ? _CM_BlurParams[i] - 1
                                                                                             : _CM_BlurParamsSave[i];
    LLMotBlurSetParm(_CM_BlurParams);
  }
  // The swing alternates and shrinks: 2, -1.6, 1.28 and so on. It stops showing once CamMainUpdate
  // truncates it to zero units.
  _CM_fJitterAng[p] *= -0.8f;
}
}  // namespace

s32 CamMainPlayerOfLayout(s32 layout) {
  switch (layout) {
    case VPT_BOTTOM_HALF:
    case VPT_QUARTER_TR: return 1;
    case VPT_QUARTER_BL: return 2;
    case VPT_QUARTER_BR: return 3;
    default: return 0;
  }
}

// ---- [SECTION] Definition -----------------------------------------------------------------
void CamMainInit(CamHdr_t* hdr, void* data) {
  CamMain_t* cam = reinterpret_cast<CamMain_t*>(hdr);
  s32 type = s32(reinterpret_cast<intptr_t>(data));
  // An unknown type falls back to 13, so the table lookups below stay in range.
  if (!ValidType(type)) type = CAMTYPE_HELICOPTER;
  cam->baseKind = _CamMain_BaseTypes[type];
  BaseInit(cam);
  cam->type = type;
  cam->prevType = -1;
  cam->pMsg = nullptr;
  cam->flags = 0;
  cam->focusType = CAMFOCUS_NONE;
  cam->pFocus = nullptr;
  cam->pFollowTarget = nullptr;
  cam->followData = 0;
  cam->blockKind = CAMBLOCK_NONE;
  MatMakeUnitMatrix(&cam->orient);
  // The defaults above must be in place first, because the family installs its own handler and
  // block over them.
  if (const CamMainTypeDef_t* fam = FamilyOf(cam); fam && fam->pInit) fam->pInit(cam, nullptr);
  // Drops any follow set during the family's init; a focus has to be set from the INIT message
  // onwards to last.
  CamMainFollow(cam, CAMFOCUS_NONE, nullptr, 0);
  CamMainMsg(cam, CAMMSG_INIT, nullptr);
  // Makes the first step of a free-float camera jump to its place rather than ease there.
  cam->flags |= CAMMAIN_FLAG_WARP;
}

void CamMainUninit(CamHdr_t* hdr) {
  CamMain_t* cam = reinterpret_cast<CamMain_t*>(hdr);
  // The family goes first, while its block in the record still exists.
  if (const CamMainTypeDef_t* fam = FamilyOf(cam); fam && fam->pUninit) fam->pUninit(cam);
  CamFreeFloatDelete(hdr);
}

void CamMainUpdate(VptViewportHdr_t* viewport, CamHdr_t* hdr) {
  CamMain_t* cam = reinterpret_cast<CamMain_t*>(hdr);
  if (cam->baseKind == CAMBASE_FREE_FLOAT) {
    CamFreeFloatUpdate(viewport, hdr);
    return;
  }
  const bool shake = !RaceManagerIsPaused();
  const s32 jitter = s32(_CM_fJitterAng[CameraPlayer(cam)] * kDegToUnits);
  if (IsMatrixType(cam->type)) {
    // Works on a copy, so the shake does not build up in cam->orient from frame to frame.
    Mat_t orient = cam->orient;
    if (shake && jitter != 0) {
      RotateLocal(&orient, jitter, true);
      RotateLocal(&orient, jitter, false);
    }
    // Object axes (y forward, z up) to camera axes.
    Mat_t toCamera;
    MatMakeUnitMatrix(&toCamera);
    f32 s, c;
    // 0xC00000 is 270 degrees, with sine -1 and cosine 0. A point (x, y, z) becomes (x, z, -y),
    // which places what lies ahead on the camera's negative z axis.
    MathSinCos(0xC00000, &s, &c);
    toCamera.m[5] = c, toCamera.m[6] = -s, toCamera.m[9] = s, toCamera.m[10] = c;
    Mat_t t;
    MatMakeUnitMatrix(&t);
    // The transpose of a pure rotation is its inverse, which turns the camera's orientation into a
    // world-to-camera rotation.
    for (u32 r = 0; r < 3; ++r)
      for (u32 k = 0; k < 3; ++k) t.m[4 * r + k] = orient.m[4 * k + r];
    Mat_t view;
    MatMulMatrices(&view, &toCamera, &t);
    // Only the rotation may remain here; the position enters through the translation by the
    // negated camera position below.
    view.m[3] = view.m[7] = view.m[11] = 0.0f;
    view.m[12] = view.m[13] = view.m[14] = 0.0f;
    view.m[15] = 1.0f;
    MatSetStack(VptGetMatrixStack());
    MatResetStack();
    MatCat(&view);
    const Vec3_t back{-hdr->ObjHdr.Pos.vx, -hdr->ObjHdr.Pos.vy, -hdr->ObjHdr.Pos.vz};
    MatTranslate(&back);
    return;
  }
  if (shake) {
    hdr->Angle.vx += jitter;
    hdr->Angle.vz += jitter;
  }
  CamConvertHdrToMatrix(viewport, hdr);
}

// ---- [SECTION] Focus ----------------------------------------------------------------------
void CamMainGetFocus(const CamMain_t* cam, Vec3_t* pos, Orient3_t* angles) {
  // The zero result in the other case matters: callers add the offset to it, so without a usable
  // focus car the offset acts as a world position.
  if (cam->focusType == CAMFOCUS_CAR && cam->pFocus && cam->pFocus->pPhysObj) {
    const PhysObj_t* o = cam->pFocus->pPhysObj;
    if (pos) *pos = Vec3_t{o->vPosition.vx, o->vPosition.vy, o->vPosition.vz};
    if (angles) *angles = Orient3_t{o->oAngles.vx & kMask24, o->oAngles.vy & kMask24, o->oAngles.vz & kMask24};
    return;
  }
  if (pos) *pos = Vec3_t{0.0f, 0.0f, 0.0f};
  if (angles) *angles = Orient3_t{0, 0, 0};
}

// The result is stable when fed back in: 0x1000000 masks to 0, which gives 0x1000000 again.
// Callers must therefore accept a value one above the 24-bit mask.
s32 CamMainSnapPitch(s32 pitch) {
  pitch &= kMask24;
  if (pitch >= 0x400000 && pitch < 0x800000) return 0x800000;
  if (pitch < 0x400000) return 0x1000000;
  return pitch;
}

void CamMainAnglesToFocus(const CamMain_t* cam, Orient3_t* out) {
  const bool focus = cam->focusType == CAMFOCUS_CAR && cam->pFocus;
  Orient3_t r = cam->angles;
  if (!(cam->flags & CAMMAIN_FLAG_ABSOLUTE) && focus) {
    Vec3_t f;
    Orient3_t fa;
    CamMainGetFocus(cam, &f, &fa);
    const Vec3_t& c = cam->cam.CamHeader.ObjHdr.Pos;
    // An angles.vz of half a turn faces the focus. For a focus due +Y that gives -0x400000 -
    // 0x400000 + 0x800000 = 0.
    const s32 yaw = -MathArcTan2(f.vy - c.vy, f.vx - c.vx) - 0x400000 + cam->angles.vz;
    const s32 roll = -fa.vy - cam->angles.vy;
    f32 s, co;
    MathSinCos(yaw, &s, &co);
    // The cosine and sine terms give the ground distance along the yaw just found, so the yaw has
    // to come first. With the focus ahead at equal height and angles.vx zero, the pitch is
    // -0x400000, which masks to 0xC00000, level.
    const s32 pitch =
        MathArcTan2(f.vz - c.vz, co * (f.vy - c.vy) + s * (f.vx - c.vx)) - 0x400000 + cam->angles.vx;
    r = Orient3_t{pitch, roll, yaw};
  }
  r.vx = CamMainSnapPitch(r.vx);
  r.vy &= kMask24;
  r.vz &= kMask24;
  *out = r;
}

// ---- [SECTION] Per-frame step -------------------------------------------------------------
void CamMainProcess(CamMain_t* cam) {
  if (!cam) return;
  CamHdr_t* hdr = CamMainHdr(cam);
  if (cam->baseKind == CAMBASE_FREE_FLOAT) {
    // The focus is read again in each step, so the destination moves along with the car. A pending
    // warp replaces the easing target once and then clears its flag.
    if (cam->flags & CAMMAIN_FLAG_WARP) {
      CamMainWarpToDest(cam);
      cam->flags &= ~CAMMAIN_FLAG_WARP;
    } else {
      Vec3_t f;
      CamMainGetFocus(cam, &f, nullptr);
      CamFreeMovePos(&cam->cam, f.vx + cam->offset.vx, f.vy + cam->offset.vy, f.vz + cam->offset.vz);
    }
  }
  // The handler runs between the position target and the angle target. Angles it changes count in
  // this step, but a changed offset reaches the destination only in the next step unless the
  // handler moves or warps the camera itself.
  CamMainMsg(cam, CAMMSG_PROCESS, nullptr);
  if (cam->baseKind == CAMBASE_FREE_FLOAT) {
    Orient3_t a;
    CamMainAnglesToFocus(cam, &a);
    CamFreeMoveAngle(&cam->cam, a.vx, a.vy, a.vz);
    // The engine easing; the view matrix is written when the viewport runs
    // its camera.
    CamFreeFloat_t& f = cam->cam;
    Vec3_t& p = hdr->ObjHdr.Pos;
    CamLerp(&p.vx, &f.PosVel.vx, f.DestPos.vx, f.PosVelFactor.vx, f.PosAccFactor.vx);
    CamLerp(&p.vy, &f.PosVel.vy, f.DestPos.vy, f.PosVelFactor.vy, f.PosAccFactor.vy);
    CamLerp(&p.vz, &f.PosVel.vz, f.DestPos.vz, f.PosVelFactor.vz, f.PosAccFactor.vz);
    Orient3_t& an = hdr->Angle;
    CamRLerp(&an.vx, &f.AngVel.vx, f.DestAngle.vx, f.AngVelFactor.vx, f.AngAccFactor.vx);
    CamRLerp(&an.vy, &f.AngVel.vy, f.DestAngle.vy, f.AngVelFactor.vy, f.AngAccFactor.vy);
    CamRLerp(&an.vz, &f.AngVel.vz, f.DestAngle.vz, f.AngVelFactor.vz, f.AngAccFactor.vz);
  }
  CamSetZScale(hdr, 4.0f);
  ShakeUpdate(cam);
}

// ---- [SECTION] Operations -----------------------------------------------------------------
void CamMainFollow(CamMain_t* cam, s32 focusType, void* target, s32 data) {
  if (!cam) return;
  if (focusType == CAMFOCUS_NONE) {
    // pFocus keeps its old value; CamMainGetFocus ignores it because it tests focusType first.
    cam->focusType = CAMFOCUS_NONE;
    cam->pFollowTarget = nullptr;
    cam->followData = 0;
    cam->flags &= ~CAMMAIN_FLAG_FOLLOW0;
  } else if (focusType == CAMFOCUS_CAR) {
    cam->focusType = CAMFOCUS_CAR;
    cam->pFocus = static_cast<Car_t*>(target);
    cam->pFollowTarget = static_cast<Car_t*>(target);
    cam->followData = u32(data);
    cam->flags |= CAMMAIN_FLAG_FOLLOW0 | CAMMAIN_FLAG_FOLLOW1;
  } else {
    // Other focus types only store their number and leave targets and flags as they were.
    cam->focusType = u32(focusType);
  }
}

void CamMainSetOffset(CamMain_t* cam, const Vec3_t* value) { cam->offset = *value; }
// Self-driven cameras ignore this, unlike CamMainSetOffset, which writes the offset for both
// kinds.
void CamMainAddOffset(CamMain_t* cam, const Vec3_t* value) {
  if (cam->baseKind != CAMBASE_FREE_FLOAT) return;
  Vec3Add(&cam->offset, &cam->offset, value);
}

void CamMainSetAngle(CamMain_t* cam, const Orient3_t* angles, s32 mode) {
  cam->flags &= ~(CAMMAIN_FLAG_ABSOLUTE | CAMMAIN_FLAG_RELATIVE);
  // The mode is a bit number: 4 sets the absolute flag and 5 the relative one. Outside 0..31
  // neither is set, and CamMainAnglesToFocus then treats the angles as relative.
  if (mode >= 0 && mode < 32) cam->flags |= 1u << mode;
  cam->angles = Orient3_t{angles->vx & kMask24, angles->vy & kMask24, angles->vz & kMask24};
}

void CamMainSetAngle(CamMain_t* cam, const Orient3_t* angles) {
  cam->cam.CamHeader.Angle = Orient3_t{-angles->vx, -angles->vy, -angles->vz};
}

// The sum stays unmasked here; for free-float cameras CamMainAnglesToFocus brings it back to 24
// bits.
void CamMainRotate(CamMain_t* cam, s32 delta) { cam->angles.vz += delta; }
void CamMainRoll(CamMain_t* cam, s32 delta) { cam->angles.vy += delta; }
void CamMainPitch(CamMain_t* cam, s32 delta) {
  if (cam->flags & CAMMAIN_FLAG_ABSOLUTE) {
    // Summed in 64 bits so that a large delta cannot overflow before the clamp. An absolute pitch
    // stops at the limits, 0xFF0000 + 0x20000 giving 0x1000000, while a relative one wraps round.
    const s64 p = s64(cam->angles.vx) + delta;
    cam->angles.vx = s32(p < 0x800000 ? 0x800000 : (p > 0x1000000 ? 0x1000000 : p));
  } else {
    cam->angles.vx = (cam->angles.vx + delta) & kMask24;
  }
}
void CamMainZoom(CamMain_t* cam, f32 delta) {
  if (cam->baseKind != CAMBASE_FREE_FLOAT) return;
  f32 y = cam->cam.DestPos.vy + delta;
  cam->cam.DestPos.vy = y < 0.5f ? 0.5f : y;
}

void CamMainWarpToDest(CamMain_t* cam) {
  if (!cam) return;
  if (cam->baseKind == CAMBASE_SELF_DRIVEN) {
    // For self-driven cameras offset and angles are already world values, so no focus is added.
    CamFreeSetPos(&cam->cam, cam->offset.vx, cam->offset.vy, cam->offset.vz);
    CamFreeSetAngle(&cam->cam, cam->angles.vx, cam->angles.vy, cam->angles.vz);
  } else {
    Vec3_t f;
    CamMainGetFocus(cam, &f, nullptr);
    // The position goes first because CamMainAnglesToFocus aims from where the camera stands.
    CamFreeSetPos(&cam->cam, f.vx + cam->offset.vx, f.vy + cam->offset.vy, f.vz + cam->offset.vz);
    Orient3_t a;
    CamMainAnglesToFocus(cam, &a);
    CamFreeSetAngle(&cam->cam, a.vx, a.vy, a.vz);
    // Left-over speed would make the easing drift away from the new place.
    CamFreeClearVelocity(&cam->cam);
  }
  // Sent once the camera stands in its new place. A handler must not answer it by calling
  // CamMainWarpToDest, which would send it again without end.
  CamMainMsg(cam, CAMMSG_WARP, nullptr);
}

s32 CamMainMsg(CamMain_t* cam, s32 message, void* data) {
  if (!cam || !cam->pMsg) return 0;
  return cam->pMsg(cam, message, data);
}

void CamMainGetPosition(const CamMain_t* cam, Vec3_t* out) {
  if (!out) return;
  *out = cam ? cam->cam.CamHeader.ObjHdr.Pos : Vec3_t{0.0f, 0.0f, 0.0f};
}

void CamMainGetAngle(const CamMain_t* cam, Orient3_t* out) {
  const Orient3_t& a = cam->cam.CamHeader.Angle;
  *out = Orient3_t{-a.vx, -a.vy, -a.vz};
}

f32 CamMainGetPercievedDistanceScale(const CamMain_t* cam, f32* out) {
  const f32 half = cam->cam.CamHeader.Fovy * 0.5f;
  // The factor is 1 / tan(22.5 degrees), so a 45 degree field of view gives 1; 50 degrees gives
  // about 1.13.
  const f32 scale = MathTan(s32(half * kDegToUnits)) * 2.4142134f;
  if (out) *out = scale;
  return scale;
}

s32 CamMainGetType(const CamMain_t* cam) { return cam ? cam->type : -1; }
s32 CamGetType(const CamMain_t* cam) { return cam ? cam->type : -1; }

// ---- [SECTION] Shake and blur -------------------------------------------------------------
void CamMainJitterInstigate(s32 player, f32 impact) {
  if (player < 0 || player > 3) return;
  // Written as a negated comparison so that a NaN impact is turned away too.
  if (!GameIsCameraShakeEnabled(s8(player)) || !(impact > 20.0f)) return;
  const f32 capped = impact < 300.0f ? impact : 300.0f;
  // Maps 20..300 onto 0..2 degrees: an impact of 160 gives 1 degree. With one local player that
  // also means blur words of 80; with more players there is no blur and the swing becomes 3
  // degrees.
  f32 amp = 2.0f * (capped - 20.0f) / (300.0f - 20.0f);
  if (GameGetNumPlayersLocal() == 1) {
    const u32 word = u32(60.0f + 20.0f * amp);
    for (u32& w : _CM_BlurParams) w = word;
    LLMotBlurSetParm(_CM_BlurParams);
    LLMotBlurSetEnable(1);
  } else {
    amp *= 3.0f;
  }
  // The latest hit replaces the swing, even when the earlier one was stronger.
  _CM_fJitterAng[player] = amp;
}

// Leaves the working block alone, which reaches these values through ShakeUpdate, and ends the
// shake of all players.
void CamMainBlurParamSave(const u32 block[8]) {
  for (u32 i = 0; i < 8; ++i) _CM_BlurParamsSave[i] = block[i];
  for (f32& a : _CM_fJitterAng) a = 0.0f;
}

f32 CamMainGetJitter(s32 player) { return player >= 0 && player < 4 ? _CM_fJitterAng[player] : 0.0f; }
const u32* CamMainGetBlurParams() { return _CM_BlurParams; }

// ---- [SECTION] Tools ----------------------------------------------------------------------
namespace {
// The aim and the target's offset turned about Z by the yaw (its y and z).
Orient3_t TargetAim(const Vec3_t* position, const Vec3_t* target, f32* dzy, f32* dzz) {
  const Vec3_t d{target->vx - position->vx, target->vy - position->vy, target->vz - position->vz};
  // Turning by this yaw lays the target on the y axis, so dzy becomes the ground distance. For an
  // offset of (3, 4, 0) the sine is 0.6 and the cosine 0.8, giving 0.6 * 3 + 0.8 * 4 = 5.
  const s32 yaw = 0x400000 - MathArcTan2(d.vy, d.vx);
  f32 s, c;
  MathSinCos(yaw, &s, &c);
  *dzy = s * d.vx + c * d.vy;
  *dzz = d.vz;
  const s32 pitch = -(MathArcTan2(*dzz, *dzy) + 0x400000);
  return Orient3_t{pitch, 0, yaw};
}
}  // namespace

f32 CamToolTargetTrack(const Vec3_t* position, const Vec3_t* target, Orient3_t* out) {
  f32 dzy, dzz;
  const Orient3_t a = TargetAim(position, target, &dzy, &dzz);
  f32 s, c;
  MathSinCos(a.vx, &s, &c);
  // Turning by the pitch as well puts the whole distance on the z axis, with a negative sign that
  // the return removes. A ground distance of 5 and a height of 12 give 13.
  const f32 z = s * dzy + c * dzz;
  *out = a;
  return std::fabs(z);
}

void CamToolTargetAngles(const Vec3_t* position, const Vec3_t* target, Orient3_t* out) {
  f32 dzy, dzz;
  *out = TargetAim(position, target, &dzy, &dzz);
}

void CamToolVec3Set(Vec3_t* v, f32 x, f32 y, f32 z) { *v = Vec3_t{x, y, z}; }
