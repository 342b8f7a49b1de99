// Viewport manager: the race's screen layouts over the engine viewports.
//
// Eight layouts (full screen, the rear-view mirror, two halves, four
// quarters). Each open viewport has a record with a stack of up to five
// cameras; the top camera is the one attached to the engine viewport. The
// race frame renderer sets each viewport up per render slot (0..4). Main
// thread only.
#pragma once
#include "Source/Common/Camera/camera.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/viewport/viewport.h"
#include "platform/types.h"

// Layouts (VptManagerVptType); 8 stands for none.
enum : s32 {
  VPT_FULL = 0,
  VPT_MIRROR = 1,
  VPT_TOP_HALF = 2,
  VPT_BOTTOM_HALF = 3,
  VPT_QUARTER_TL = 4,
  VPT_QUARTER_TR = 5,
  VPT_QUARTER_BL = 6,
  VPT_QUARTER_BR = 7,
  VPT_NUM_TYPES = 8,
  VPT_NONE = 8,
};
inline constexpr u32 VPT_MAX_VIEWPORTS = 5;
inline constexpr u32 VPT_MAX_STACKED = 5;
inline constexpr u32 VPT_NUM_SLOTS = 5;
inline constexpr s32 VPT_NO_MIRROR = 6;
inline constexpr f32 VPT_SCREEN_W = 640.0f;
inline constexpr f32 VPT_SCREEN_H = 448.0f;

// A layout as fractions of the screen.
struct VptManagerParms_t {
  f32 x, y, w, h;
};
extern const VptManagerParms_t _VptManagerParms[VPT_NUM_TYPES];

// The renderer's viewport of a layout: its pixel rectangle and the matrices
// copied into it before drawing.
struct VptRenderViewport_t {
  s32 x, y, w, h;
  u8 bOffScreen;
  f32 zStart, zEnd;
  Mat_t projection;
  Mat_t camera;
};

// One open viewport.
struct VptManagerStack_t {
  s32 type;
  VptViewportHdr_t* pViewport;
  Mat_t aSaved[6];  // matrix slots 1..6
  Mat_t savedTop;   // top of the current matrix stack
  CamHdr_t* apCameras[VPT_MAX_STACKED];  // [0] is the top
  u32 numCameras;
};

// ---- module ----------------------------------------------------------------------------
u32 VptManagerInit();
u32 VptManagerShutdown();

// ---- viewports -------------------------------------------------------------------------
// Opens and configures the engine viewport of a layout; null for a layout
// outside 0..7 or when the engine has no room.
VptViewportHdr_t* VptManagerInitViewport(s32 type);
// Adds a viewport with an empty camera stack and creates its layout's
// renderer viewport; null when five are open, the layout is outside 0..7 or
// the viewport is null. A viewport already held is not added twice.
VptRenderViewport_t* VptManagerAddViewport(VptViewportHdr_t* pViewport, s32 type);
void VptManagerRemoveViewport(VptViewportHdr_t* pViewport);
s32 VptManagerGetNumVpts();
s32 VptManagerGetVptTypeFromViewport(VptViewportHdr_t* pViewport);
// The layout record; null outside 0..7.
const VptManagerParms_t* VptManagerGetParms(s32 type);
// The record of a viewport the manager holds, else null.
VptManagerStack_t* VptManagerFindStack(VptViewportHdr_t* pViewport);
// The manager's list, newest first: writes at most max records and returns
// how many were written.
u32 VptManagerGetList(VptManagerStack_t** ppOut, u32 max);

// ---- camera stack ----------------------------------------------------------------------
// 1 when the camera is on top afterwards; 0 when the viewport is not held,
// the detach of the old top fails or the stack is full.
u32 VptManagerPushCamera(VptViewportHdr_t* pViewport, CamHdr_t* pCamera);
u32 VptManagerPopCamera(VptViewportHdr_t* pViewport, CamHdr_t* pCamera);
u32 VptManagerReplaceCamera(VptViewportHdr_t* pViewport, CamHdr_t* pOld, CamHdr_t* pNew);
CamHdr_t* VptManagerGetCurrentCamera(VptViewportHdr_t* pViewport);
// The top camera's position; null for an empty stack.
Vec3_t* VptManagerGetCurrentCameraPosition(VptViewportHdr_t* pViewport);

// ---- players ---------------------------------------------------------------------------
s32 VptManagerGetDefaultVptForPlayerId(s32 player);
s32 VptManagerGetVptFromPlayerId(s32 player);
s32 VptManagerGetPlayerIdFromVptType(s32 type);
// 0 when the mirror is drawn (first), else 6.
s32 VptManagerGetRearMirrorIdx();

// ---- per-draw parameters (render slots 0..4) -------------------------------------------
// A slot outside 0..4 is refused (the current slot stays).
void VptParmSetVpt(u32 slot);
u32 VptParmGetVpt();
void VptManagerParmSetup(VptViewportHdr_t* pViewport);
void VptParmUISSetup(VptViewportHdr_t* pViewport);
// Null outside 0..4 or before a set-up.
VptRenderViewport_t* VptParmGetIdx(u32 slot);
// The layout of a slot; 0 outside 0..4.
s32 VptManagerGetVptTypeIdx(u32 slot);
// Tests of the drawing: gives a draw slot a layout without a viewport behind it.
void VptManagerSetSlotTypeForTest(u32 slot, s32 type);
// The renderer viewport of a layout, null while none is open.
VptRenderViewport_t* VptManagerGetRenderViewport(s32 type);

// ---- matrices --------------------------------------------------------------------------
void VptManagerSaveMatrices(VptManagerStack_t* pRecord);
void VptManagerRestoreMatrices(const VptManagerStack_t* pRecord);

// ---- display ---------------------------------------------------------------------------
void VptManagerSetAspectRatio(f32 aspect);
f32 VptManagerGetAspectRatio();
// The argument is not read (kept for callers that pass a layout).
f32 VptManagerGetAspectRatioInv(s32 unused = 0);
void VptManagerSetAllowRearView(u8 bAllow);
u8 VptManagerGetAllowRearView();

// Hooks of the rear-view mirror (empty on this system).
void LLRearViewMirrorCreate();
void LLRearViewMirrorDestroy();
void LLRearViewMirrorSetupVpt();
void LLRearViewMirrorSetupNormal();
