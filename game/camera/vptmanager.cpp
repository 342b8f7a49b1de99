// Viewport manager.
#include "game/camera/vptmanager.h"

#include "game/flow/gamemanager.h"

// Each row is x, y, width and height as fractions of the screen, indexed by viewport type, so the
// row order must match the VPT_ constants. The second row is centred: 0.35625 + 0.2875 / 2 = 0.5.
const VptManagerParms_t _VptManagerParms[VPT_NUM_TYPES] = {
    {0.0f, 0.0f, 1.0f, 1.0f},
    {0.35625f, 0.0791667f, 0.2875f, 0.125f},
    {0.0f, 0.0f, 1.0f, 0.5f},
    {0.0f, 0.5f, 1.0f, 0.5f},
    {0.0f, 0.0f, 0.5f, 0.5f},
    {0.5f, 0.0f, 0.5f, 0.5f},
    {0.0f, 0.5f, 0.5f, 0.5f},
    {0.5f, 0.5f, 0.5f, 0.5f},
};

namespace {
// The arrays run in parallel by slot. Records stay in their slot until removed, so a record
// pointer holds until then.
struct VptManager_t {
  u32 numVpts;
  VptManagerStack_t aRecords[VPT_MAX_VIEWPORTS];
  u8 aUsed[VPT_MAX_VIEWPORTS];
  u32 aAdded[VPT_MAX_VIEWPORTS];  // order of adding: the list runs newest first
  u32 uLastAdded;
};
VptManager_t VptManager;

// Renderer viewports: one per layout, live while a viewport of it is held.
VptRenderViewport_t _aRenderViewports[VPT_NUM_TYPES];
// An entry is null while no viewport of that layout is held.
VptRenderViewport_t* _GameViewports[VPT_NUM_TYPES];
// What each draw slot was last set up with; the pointers lead into _aRenderViewports and must be
// cleared when a layout is removed.
VptRenderViewport_t* _VptTMParm[VPT_NUM_SLOTS];
s32 _VptTypes[VPT_NUM_SLOTS];
u32 VptManager_uCurVP;

// Zero means not set yet, which VptManagerInit relies on.
f32 _VptManagerAspect;
f32 _VptManagerInvAspect;
u8 _VptManager_bAllowRearView;

bool ValidType(s32 type) { return type >= 0 && type < VPT_NUM_TYPES; }

s32 FindCamera(const VptManagerStack_t* r, const CamHdr_t* cam) {
  for (u32 i = 0; i < r->numCameras; ++i)
    if (r->apCameras[i] == cam) return s32(i);
  return -1;
}

void Attach(VptManagerStack_t* r, CamHdr_t* cam) { CamAddCameraToViewport(r->pViewport, cam); }
// Succeeds when the engine viewport has no camera afterwards.
bool Detach(VptManagerStack_t* r, CamHdr_t* cam) {
  // The engine viewport is asked afterwards because it may hold a camera other than the one being
  // removed.
  CamRemoveCameraFromViewport(r->pViewport, cam);
  return VptGetCamera(r->pViewport) == nullptr;
}
}  // namespace

// ---- [SECTION] Module ---------------------------------------------------------------------
u32 VptManagerInit() {
  // The 4:3 default applies only if no ratio was set before; neither init nor shutdown resets a
  // ratio once set.
  if (_VptManagerAspect == 0.0f) VptManagerSetAspectRatio(4.0f / 3.0f);
  VptManager = VptManager_t{};
  for (auto*& v : _GameViewports) v = nullptr;
  for (auto*& v : _VptTMParm) v = nullptr;
  for (s32& t : _VptTypes) t = 0;
  VptManager_uCurVP = 0;
  _VptManager_bAllowRearView = 0;
  return 0;
}

u32 VptManagerShutdown() {
  VptManager = VptManager_t{};
  for (auto*& v : _GameViewports) v = nullptr;
  for (auto*& v : _VptTMParm) v = nullptr;
  _VptManager_bAllowRearView = 0;
  return 0;
}

// ---- [SECTION] Viewports ------------------------------------------------------------------
VptViewportHdr_t* VptManagerInitViewport(s32 type) {
  // This only opens and shapes the engine viewport. It has no record or camera stack until
  // VptManagerAddViewport is called with it.
  if (!ValidType(type)) return nullptr;
  const VptManagerParms_t& p = _VptManagerParms[type];
  VptViewportParms_t parms{};
  parms.Priority = 4;
  parms.DrawRoutineIndex = 0;
  parms.RenderRegionsDefined = 2;
  parms.Height = u16(VPT_SCREEN_H * p.h);
  parms.Width = u16(VPT_SCREEN_W * p.w);
  VptViewportHdr_t* v = VptOpen(&parms);
  if (!v) return nullptr;
  VptSetPos(v, VPT_SCREEN_W * p.x, VPT_SCREEN_H * p.y);
  VptSetSize(v, VPT_SCREEN_W * p.w, VPT_SCREEN_H * p.h);
  // The ratio is a literal here, so VptManagerSetAspectRatio does not affect it.
  VptSetPerspective(v, 45.0f, 4.0f / 3.0f, 0.5f, 8000.0f);
  VptSetZScale(v, 4.0f);
  return v;
}

VptManagerStack_t* VptManagerFindStack(VptViewportHdr_t* pViewport) {
  if (!pViewport) return nullptr;
  for (u32 i = 0; i < VPT_MAX_VIEWPORTS; ++i)
    if (VptManager.aUsed[i] && VptManager.aRecords[i].pViewport == pViewport) return &VptManager.aRecords[i];
  return nullptr;
}

VptRenderViewport_t* VptManagerAddViewport(VptViewportHdr_t* pViewport, s32 type) {
  if (!pViewport || !ValidType(type)) return nullptr;
  // Adding a held viewport again keeps its first type and ignores the one passed.
  if (VptManagerStack_t* held = VptManagerFindStack(pViewport)) return _GameViewports[held->type];
  u32 slot = VPT_MAX_VIEWPORTS;
  for (u32 i = 0; i < VPT_MAX_VIEWPORTS; ++i)
    if (!VptManager.aUsed[i]) {
      slot = i;
      break;
    }
  if (slot == VPT_MAX_VIEWPORTS) return nullptr;
  VptManagerStack_t& r = VptManager.aRecords[slot];
  r = VptManagerStack_t{};
  r.type = type;
  r.pViewport = pViewport;
  if (type == VPT_MIRROR) LLRearViewMirrorCreate();
  VptManager.aUsed[slot] = 1;
  // The count only rises while the manager runs, so order survives slot reuse. Add A and B, remove
  // A, add C: C takes A's slot but has number 3, and the list gives C, then B.
  VptManager.aAdded[slot] = ++VptManager.uLastAdded;
  ++VptManager.numVpts;
  const VptManagerParms_t& p = _VptManagerParms[type];
  VptRenderViewport_t& tm = _aRenderViewports[type];
  // The storage is reused per layout, so clearing it drops the matrices of an earlier holder.
  tm = VptRenderViewport_t{};
  tm.x = s32(VPT_SCREEN_W * p.x);
  tm.y = s32(VPT_SCREEN_H * p.y);
  tm.w = s32(VPT_SCREEN_W * p.w);
  tm.h = s32(VPT_SCREEN_H * p.h);
  tm.bOffScreen = 0;
  tm.zStart = 0.0f;
  tm.zEnd = 1.0f;
  _GameViewports[type] = &tm;
  return &tm;
}

void VptManagerRemoveViewport(VptViewportHdr_t* pViewport) {
  VptManagerStack_t* r = VptManagerFindStack(pViewport);
  if (!r) return;
  // The type is needed for all the steps below, so the record is wiped last. The engine viewport
  // itself is not closed here.
  _GameViewports[r->type] = nullptr;
  // Without this, VptParmGetIdx would go on handing out a layout that is no longer held.
  for (auto*& slot : _VptTMParm)
    if (slot == &_aRenderViewports[r->type]) slot = nullptr;
  if (r->type == VPT_MIRROR) LLRearViewMirrorDestroy();
  VptManager.aUsed[r - VptManager.aRecords] = 0;
  *r = VptManagerStack_t{};
  --VptManager.numVpts;
}

s32 VptManagerGetNumVpts() { return s32(VptManager.numVpts); }

u32 VptManagerGetList(VptManagerStack_t** ppOut, u32 max) {
  u32 n = 0;
  bool taken[VPT_MAX_VIEWPORTS] = {};
  while (n < max) {
    // Each pass picks the highest adding number not yet taken. The caller's array needs room for
    // max entries, or for all held viewports if they are fewer.
    s32 newest = -1;
    for (u32 i = 0; i < VPT_MAX_VIEWPORTS; ++i)
      if (VptManager.aUsed[i] && !taken[i] && (newest < 0 || VptManager.aAdded[i] > VptManager.aAdded[newest]))
        newest = s32(i);
    if (newest < 0) break;
    taken[newest] = true;
    ppOut[n++] = &VptManager.aRecords[newest];
  }
  return n;
}

s32 VptManagerGetVptTypeFromViewport(VptViewportHdr_t* pViewport) {
  const VptManagerStack_t* r = VptManagerFindStack(pViewport);
  // An unknown or null viewport also gives 0, so the result alone does not tell whether it is
  // held.
  return r ? r->type : 0;
}

const VptManagerParms_t* VptManagerGetParms(s32 type) { return ValidType(type) ? &_VptManagerParms[type] : nullptr; }

// ---- [SECTION] Camera stack ---------------------------------------------------------------
u32 VptManagerPushCamera(VptViewportHdr_t* pViewport, CamHdr_t* pCamera) {
  VptManagerStack_t* r = VptManagerFindStack(pViewport);
  if (!r || !pCamera) return 0;
  const s32 at = FindCamera(r, pCamera);
  // The camera is already current, so the engine is left alone.
  if (at == 0) return 1;
  // A full stack refuses only new cameras; one already in it can still move to the top.
  if (at < 0 && r->numCameras == VPT_MAX_STACKED) return 0;
  // The engine viewport is to hold one camera, the top entry. If the old one does not come off,
  // the stack is left unchanged.
  if (r->numCameras > 0 && !Detach(r, r->apCameras[0])) return 0;
  // Take the entry out (or make room for a new one) and put it first.
  const u32 end = at < 0 ? r->numCameras++ : u32(at);
  // Entries above the gap move down by one. Pushing C onto A, B, C gives C, A, B; pushing D onto
  // A, B, C gives D, A, B, C.
  for (u32 i = end; i > 0; --i) r->apCameras[i] = r->apCameras[i - 1];
  r->apCameras[0] = pCamera;
  Attach(r, pCamera);
  return 1;
}

u32 VptManagerPopCamera(VptViewportHdr_t* pViewport, CamHdr_t* pCamera) {
  VptManagerStack_t* r = VptManagerFindStack(pViewport);
  if (!r) return 0;
  const s32 at = FindCamera(r, pCamera);
  if (at < 0) return 0;
  // A camera can be taken from any depth, but only the top one is attached to the engine viewport.
  if (at == 0) Detach(r, pCamera);
  for (u32 i = u32(at); i + 1 < r->numCameras; ++i) r->apCameras[i] = r->apCameras[i + 1];
  r->apCameras[--r->numCameras] = nullptr;
  // Taking A from A, B attaches B; taking B leaves A attached and needs no engine call.
  if (at == 0 && r->numCameras > 0) Attach(r, r->apCameras[0]);
  return 1;
}

u32 VptManagerReplaceCamera(VptViewportHdr_t* pViewport, CamHdr_t* pOld, CamHdr_t* pNew) {
  VptManagerStack_t* r = VptManagerFindStack(pViewport);
  if (!r || !pNew) return 0;
  const s32 at = FindCamera(r, pOld);
  if (at < 0) return 0;
  // The new camera inherits the old one's place. Below the top the swap changes only the list, and
  // the camera is attached once it surfaces.
  if (at == 0 && !Detach(r, pOld)) return 0;
  r->apCameras[at] = pNew;
  if (at == 0) Attach(r, pNew);
  return 1;
}

CamHdr_t* VptManagerGetCurrentCamera(VptViewportHdr_t* pViewport) {
  const VptManagerStack_t* r = VptManagerFindStack(pViewport);
  return r && r->numCameras > 0 ? r->apCameras[0] : nullptr;
}

Vec3_t* VptManagerGetCurrentCameraPosition(VptViewportHdr_t* pViewport) {
  CamHdr_t* cam = VptManagerGetCurrentCamera(pViewport);
  // The pointer leads into the camera itself, so writing through it moves the camera.
  return cam ? &cam->ObjHdr.Pos : nullptr;
}

// ---- [SECTION] Players --------------------------------------------------------------------
s32 VptManagerGetDefaultVptForPlayerId(s32 player) {
  // The id is cut to a signed byte, so 255 becomes -1 and gets the full screen.
  const s8 p = s8(player);
  const s32 n = GameGetNumPlayersLocal();
  if (n == 1) return VPT_FULL;
  if (n == 2 && (p == 0 || p == 1)) return VPT_TOP_HALF + p;
  // Three players also use quarters: player 2 gets VPT_QUARTER_TL + 2. The quarter types must
  // therefore be consecutive, as must the two halves.
  if ((n == 3 || n == 4) && p >= 0 && p <= 3) return VPT_QUARTER_TL + p;
  return VPT_FULL;
}

s32 VptManagerGetVptFromPlayerId(s32 player) {
  // A lone viewport counts as full screen whatever the player id or number of players.
  return VptManager.numVpts == 1 ? VPT_FULL : VptManagerGetDefaultVptForPlayerId(player);
}

s32 VptManagerGetPlayerIdFromVptType(s32 type) {
  switch (type) {
    case VPT_BOTTOM_HALF:
    case VPT_QUARTER_TR: return 1;
    case VPT_QUARTER_BL: return 2;
    case VPT_QUARTER_BR: return 3;
    // Full screen, the mirror, the top half and the top left quarter all belong to player 0.
    default: return 0;
  }
}

s32 VptManagerGetRearMirrorIdx() {
  // The mirror index is 0 only with one local player, a second viewport and the flag set.
  return GameGetNumPlayersLocal() == 1 && VptManager.numVpts > 1 && _VptManager_bAllowRearView == 1 ? 0
                                                                                                      : VPT_NO_MIRROR;
}

// ---- [SECTION] Per-draw parameters --------------------------------------------------------
void VptParmSetVpt(u32 slot) {
  // A bad slot leaves the current one in place. VptManagerParmSetup indexes with it unchecked, so
  // this test keeps those writes in bounds.
  if (slot >= VPT_NUM_SLOTS) return;
  VptManager_uCurVP = slot;
}
u32 VptParmGetVpt() { return VptManager_uCurVP; }

void VptManagerParmSetup(VptViewportHdr_t* pViewport) {
  const s32 type = VptManagerGetVptTypeFromViewport(pViewport);
  const u32 slot = VptManager_uCurVP;
  VptRenderViewport_t* tm = _GameViewports[type];
  // The slot is recorded even for a null viewport, with type 0 and whatever layout is held under
  // it.
  _VptTMParm[slot] = tm;
  _VptTypes[slot] = type;
  if (!pViewport) return;
  VptUpdateCamera(pViewport);
  VptSetUpRender(pViewport);
  if (tm) {
    // The copies come after the camera update and render setup, so they hold what those calls left
    // in the viewport.
    tm->projection = pViewport->ProjectionMatrix;
    tm->camera = pViewport->CameraMatrix;
  }
  if (type == VPT_MIRROR)
    LLRearViewMirrorSetupVpt();
  else
    LLRearViewMirrorSetupNormal();
}

void VptParmUISSetup(VptViewportHdr_t* pViewport) {
  if (!pViewport) return;
  // Same engine calls as VptManagerParmSetup, but the draw slots and the mirror setup stay
  // untouched.
  VptUpdateCamera(pViewport);
  VptSetUpRender(pViewport);
}

VptRenderViewport_t* VptParmGetIdx(u32 slot) { return slot < VPT_NUM_SLOTS ? _VptTMParm[slot] : nullptr; }
s32 VptManagerGetVptTypeIdx(u32 slot) { return slot < VPT_NUM_SLOTS ? _VptTypes[slot] : 0; }
void VptManagerSetSlotTypeForTest(u32 slot, s32 type) {
  if (slot < VPT_NUM_SLOTS) _VptTypes[slot] = type;
}
VptRenderViewport_t* VptManagerGetRenderViewport(s32 type) { return ValidType(type) ? _GameViewports[type] : nullptr; }

// ---- [SECTION] Matrices -------------------------------------------------------------------
void VptManagerSaveMatrices(VptManagerStack_t* pRecord) {
  if (!pRecord) return;
  pRecord->savedTop = *MatGetCurMatrixPtr();
  // Matrix slots 1 to 6 go to aSaved[0] to aSaved[5]. A record holds one set, so a second save
  // overwrites the first.
  for (u32 i = 0; i < 6; ++i) MatGetSlot(i + 1, &pRecord->aSaved[i]);
}

void VptManagerRestoreMatrices(const VptManagerStack_t* pRecord) {
  if (!pRecord) return;
  // The same shift by one as in the save; the two loops must change together.
  for (u32 i = 0; i < 6; ++i) MatSetSlot(i + 1, &pRecord->aSaved[i]);
  MatLoad(&pRecord->savedTop);
}

// ---- [SECTION] Display --------------------------------------------------------------------
void VptManagerSetAspectRatio(f32 aspect) {
  _VptManagerAspect = aspect;
  // The ratio must not be 0: the inverse divides by it, and VptManagerInit would take it as unset.
  _VptManagerInvAspect = 1.0f / aspect;
}
f32 VptManagerGetAspectRatio() { return _VptManagerAspect; }
f32 VptManagerGetAspectRatioInv(s32) { return _VptManagerInvAspect; }
// Stored as given, but the mirror test compares with 1, so another nonzero value does not enable
// it.
void VptManagerSetAllowRearView(u8 bAllow) { _VptManager_bAllowRearView = bAllow; }
u8 VptManagerGetAllowRearView() { return _VptManager_bAllowRearView; }

void LLRearViewMirrorCreate() {}
void LLRearViewMirrorDestroy() {}
void LLRearViewMirrorSetupVpt() {}
void LLRearViewMirrorSetupNormal() {}
