// Game cameras.
#include "game/camera/camgame.h"

#include "Source/Common/q7db/q7db_sql.h"
#include "game/audio/nsound.h"
#include "game/camera/camdirector.h"
#include "game/camera/camfloat.h"
#include "game/camera/camneeds.h"
#include "game/flow/gsflow.h"
#include "game/race/racecamera.h"
#include "game/world/ptrack.h"
#include "Source/Common/maths/maths.h"

// Holds one camera per viewport layout and steps the active ones when CamGameProcess runs. A
// layout needs CamGameStart first; after that CamGameChangeType swaps its camera and
// CamGameShutdown frees it, while a type change on an inactive slot is refused. A change between
// two user cameras keeps the slot's record, whereas other changes build a new one and destroy the
// old, so a CamMain_t pointer must be fetched again afterwards. The player's camera button and
// stored choice both end in CamGameChangeType.
#define B0 {0, 0, 0, 0, 0, 0, 0, 0}
#define B1 {0, 0, 32, 48, 48, 32, 0, 0}
#define B2 {28, 28, 28, 28, 28, 28, 28, 28}
#define B3 {0, 48, 48, 48, 48, 48, 48, 48}

// Row n belongs to camera type n, so the rows must keep the order of the CAMTYPE values.
// CamGameChangeType does not apply the mirror's row.
const u32 _CamGame_MotBlurParm[CAMTYPE_NUM][8] = {
    B1, B1, B1, B1, B2, B2, B3, B3, B1, B1, B0, B2, B3, B3, B1, B1, B1, B1, B1, B1, B0, B1, B0, B0, B1,
};
#undef B0
#undef B1
#undef B2
#undef B3

namespace {
// Indexed by layout. The two pointers count only while bActive is set; static storage starts every
// slot inactive.
CamGameState_t _CamGame_pCurrent[VPT_NUM_TYPES];

// select 'MACS' into :i8 from 'SIDC' where 'DILP' = :i32
constexpr char kSqlGetCamera[] = "\x91"" 'MACS' \x97"" \x80"" \x96"" 'SIDC' \x94"" 'DILP' = \x82""";
// update 'SIDC' set 'MACS' = :i32 where 'DILP' = :i32
constexpr char kSqlSetCamera[] = "\x9C"" 'SIDC' \x9E"" 'MACS' = \x82"" \x94"" 'DILP' = \x82""";

bool ValidLayout(s32 layout) { return layout >= 0 && layout < VPT_NUM_TYPES; }
bool ValidType(s32 type) { return type >= 0 && type < CAMTYPE_NUM; }

bool ShimmerType(s32 type) {
  switch (type) {
    case 4: case 5: case 6: case 12: case 14: case 15: case 16: case 17: case 18: return true;
    default: return false;
  }
}

bool FlatZScaleType(s32 type) {
  switch (type) {
    case 0: case 1: case 2: case 3: case 16: case 17: case 19: case 21: return true;
    default: return false;
  }
}

// A new camera of the type for the layout, its aspect from the layout; null
// when the engine has none left.
CamMain_t* NewCamera(s32 layout, s32 type) {
  // The type itself travels in the data pointer, and CamMainInit casts it back to a number.
  CamHdr_t* hdr = CamCreate(2, reinterpret_cast<void*>(intptr_t(type)));
  if (!hdr) {
    GSLog("cameras: no camera left for layout %d type %d", int(layout), int(type));
    return nullptr;
  }
  const VptManagerParms_t* p = VptManagerGetParms(layout);
  f32 aspect = p->w / p->h * VptManagerGetAspectRatio();
  // In a usual perspective projection a negative aspect reverses the horizontal scale, which flips
  // the mirror's picture left to right.
  if (layout == VPT_MIRROR) aspect = -aspect;
  CamSetFieldOfView(hdr, hdr->Fovy, aspect);
  return reinterpret_cast<CamMain_t*>(hdr);
}
}  // namespace

u32 CamGameStart(VptViewportHdr_t* pViewport, s32 layout) {
  if (!ValidLayout(layout) || !pViewport) {
    GSLog("cameras: start refused for layout %d", int(layout));
    return 0;
  }
  if (_CamGame_pCurrent[layout].bActive) CamGameShutdown(layout);
  // Has to come after the shutdown above, which closes the random source if this was the last
  // active layout.
  if (!CamRandIsUp()) CamRandInit(MathGetRandomSeed());
  CamMain_t* cam = NewCamera(layout, CAMTYPE_HELICOPTER);
  if (!cam) return 0;
  CamGameState_t& s = _CamGame_pCurrent[layout];
  s.pViewport = pViewport;
  s.pCamera = cam;
  s.bActive = 1;
  VptManagerPushCamera(pViewport, CamMainHdr(cam));
  return 0;
}

void CamGameShutdown(s32 layout) {
  if (!ValidLayout(layout) || !_CamGame_pCurrent[layout].bActive) return;
  CamGameState_t& s = _CamGame_pCurrent[layout];
  CamHdr_t* hdr = CamMainHdr(s.pCamera);
  VptManagerPopCamera(s.pViewport, hdr);
  // The header can still name a viewport after the pop; the camera must leave that one too before
  // it is destroyed.
  if (hdr->pViewport) CamRemoveCameraFromViewport(hdr->pViewport, hdr);
  CamDestroy(hdr);
  // Cleared before the scan so that this layout no longer counts as active. The random source is
  // shared and goes down with the last slot.
  s = CamGameState_t{};
  bool any = false;
  for (const CamGameState_t& o : _CamGame_pCurrent) any = any || o.bActive;
  if (!any) CamRandShutdown();
}

CamMain_t* CamGameGetCamera(s32 layout) {
  return ValidLayout(layout) && _CamGame_pCurrent[layout].bActive ? _CamGame_pCurrent[layout].pCamera : nullptr;
}

s32 CamGameGetType(s32 layout) {
  CamMain_t* cam = CamGameGetCamera(layout);
  if (!cam) {
    GSLog("cameras: type asked of inactive layout %d", int(layout));
    return -1;
  }
  return cam->type;
}

s32 CamGameGetVptType(const CamMain_t* cam) {
  for (s32 i = 0; i < VPT_NUM_TYPES; ++i)
    if (_CamGame_pCurrent[i].bActive && _CamGame_pCurrent[i].pCamera == cam) return i;
  return VPT_NONE;
}

// All of these belong to the chase family, which lets them change into each other without a new
// record. The chase types 19, 20 and 21 are not in the set.
u8 CamGameIsUserCamera(s32 type) { return (type >= 0 && type <= 3) || (type >= 7 && type <= 9) || type == 24; }

const CamGameState_t* CamGameGetSlot(s32 layout) { return ValidLayout(layout) ? &_CamGame_pCurrent[layout] : nullptr; }

void CamGameProcess() {
  for (s32 i = 0; i < VPT_NUM_TYPES; ++i) {
    CamGameState_t& s = _CamGame_pCurrent[i];
    if (!s.bActive || !s.pCamera) continue;
    CamHdr_t* hdr = CamMainHdr(s.pCamera);
    if (hdr->ObjHdr.SubType != 2) continue;
    // Reset before the step, so a camera type that wants another field of view has to set it again
    // in each step.
    CamSetNearAndFOV(hdr, 0.5f, 50.0f);
    CamMainProcess(s.pCamera);
    // A cut the director asked for inside the step replaces the camera now;
    // the new one takes its first step at once.
    if (i == 0 && CamDemoDirectorRunPendingCut()) {
      // The cut has put another record in the slot, so the header is fetched again.
      hdr = CamMainHdr(s.pCamera);
      CamSetNearAndFOV(hdr, 0.5f, 50.0f);
      CamMainProcess(s.pCamera);
      CamDemoDirectorRunPendingCut();
    }
    // An orbit that ended in the step hands back to its camera now.
    if (CamFloatRunPendingReturn()) hdr = CamMainHdr(s.pCamera);
    // Must follow the step, because CamMainProcess asks for a Z scale of 4.0 near its end.
    if (FlatZScaleType(s.pCamera->type) && hdr->pViewport) hdr->pViewport->ZScale = 3.55314f;
  }
}

void CamGameChangeType(s32 layout, s32 type) {
  CamMain_t* old = CamGameGetCamera(layout);
  if (!old || !ValidType(type)) {
    GSLog("cameras: change of layout %d to type %d refused", int(layout), int(type));
    return;
  }
  // The blur and shimmer calls take no layout, so a change in the mirror's slot must not disturb
  // what the main picture uses.
  if (type != CAMTYPE_MIRROR) {
    LLMotBlurPause(2);
    LLMotBlurSetParm(_CamGame_MotBlurParm[type]);
    CamMainBlurParamSave(_CamGame_MotBlurParm[type]);
    ShimmerSetEnable(ShimmerType(type) ? 1 : 0);
  }
  if (type != old->type) NSndGameCameraChanged(layout);
  if (CamGameIsUserCamera(old->type) && CamGameIsUserCamera(type)) {
    CamChaseChangeUserCamera(old, type);
    return;
  }
  // The new camera comes first: without one the old camera stays.
  CamMain_t* cam = NewCamera(layout, type);
  if (!cam) return;
  // Copied out now because the old record is destroyed before the new camera is told whom to
  // follow.
  const u32 focusType = old->focusType;
  Car_t* target = old->pFollowTarget;
  const u32 data = old->followData;
  const s32 oldType = old->type;
  CamGameState_t& s = _CamGame_pCurrent[layout];
  CamHdr_t* oldHdr = CamMainHdr(old);
  if (oldHdr->pViewport) CamRemoveCameraFromViewport(oldHdr->pViewport, oldHdr);
  // Set after creation, since CamMainInit writes -1 here.
  cam->prevType = oldType;
  VptManagerReplaceCamera(s.pViewport, oldHdr, CamMainHdr(cam));
  CamDestroy(oldHdr);
  s.pCamera = cam;
  if (CamGameIsUserCamera(type)) CamMainFollow(cam, s32(focusType), target, s32(data));
  // Puts the camera at its place at once instead of letting it ease there from where it was
  // created.
  CamMainWarpToDest(cam);
}

void CamGameSetNextUserCamera(s32 type, s32 player) {
  s32 next = 0;
  // The button cycles 0, 1, 2, 3 and back to 0; any other type also leads to 0. Cockpit gauges are
  // switched on entering type 2 and off on leaving it.
  switch (type) {
    case 0: next = 1; break;
    case 1:
      next = 2;
      GaugesMgr_EnterCockpitMode(player);
      break;
    case 2:
      next = 3;
      GaugesMgr_ExitCockpitMode(player);
      break;
    default: next = 0; break;
  }
  CamGameChangeType(VptManagerGetVptFromPlayerId(player), next);
  QDbCompilePerformOp(nullptr, kSqlSetCamera, s32(next), s32(player));
}

s32 CamGameReadStoredType(s32 player) {
  s8 stored = 0;
  // The s8 matches the :i8 output of the query. A failed query gives type 0 as well.
  if (QDbCompilePerformOp(nullptr, kSqlGetCamera, &stored, s32(player)) != QDB_ERROR_NONE) return 0;
  return ValidType(stored) ? stored : 0;
}

void CamGameLoadDBDefaults(s32 player) {
  // A scenario type of -1 leaves the choice to the player's stored type. Any other invalid value,
  // such as 30, becomes 0 without the database being read.
  s32 type = ScenarioGetCameraType();
  if (type == -1)
    type = CamGameReadStoredType(player);
  else if (!ValidType(type))
    type = 0;
  CamGameChangeType(VptManagerGetDefaultVptForPlayerId(player), type);
  if (type == CAMTYPE_FRONT_BUMPER) GaugesMgr_EnterCockpitMode(player);
}

void CamGamePlaceAt(CamMain_t* cam, const PtkStartPos_t* start, f32 x, f32 y, f32 z) {
  if (!cam || !start) return;
  // Offsets along the placement's own axes: x across, y ahead, z up.
  const Vec3_t& X = start->axisX;
  const Vec3_t& Y = start->axisY;
  const Vec3_t& Z = start->axisZ;
  // With x = 0, y = -20 and z = 6 the camera stands 20 behind the placement and 6 above it,
  // however the placement is turned.
  const Vec3_t pos{start->pos.vx + x * X.vx + y * Y.vx + z * Z.vx, start->pos.vy + x * X.vy + y * Y.vy + z * Z.vy,
                   start->pos.vz + x * X.vz + y * Y.vz + z * Z.vz};
  // A drive camera would carry on along its line: it stops and leaves it.
  if (CamMainDrive(cam)) CamDriveInitParams(cam, nullptr, nullptr, nullptr, 0.0f, -1, 0);
  // Level, looking along the placement's heading, as the drive camera looks
  // along its line.
  const s32 yaw = (Y.vx == 0.0f && Y.vy == 0.0f) ? 0 : MathArcTan2(Y.vy, Y.vx) - MATH_ANGLE_QUARTERTURN;
  const Orient3_t angles{0xC00000, 0, -yaw};
  CamMainSetOffset(cam, &pos);
  // Absolute mode keeps CamMainAnglesToFocus from turning the view towards a focus car.
  CamMainSetAngle(cam, &angles, CAMMAIN_ANGLES_ABSOLUTE);
  CamFreeSetPos(&cam->cam, pos.vx, pos.vy, pos.vz);
  CamMainWarpToDest(cam);
}
