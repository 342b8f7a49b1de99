// Viewports (module id 8): screen rectangles with a priority, an attached
// camera, a projection and depth scale. Setting a viewport up before drawing
// runs its camera, loads projection, hardware viewport and scissor and fills
// the six shared matrix slots: 1 screen, 2 projection, 3 camera,
// 4 projection x camera, 5 screen x projection x camera, 6 screen x projection.
// Main thread only.
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "platform/types.h"

enum : u32 {
  VPT_ERROR_MODACTIVE = 0x80001,
  VPT_ERROR_MODINACTIVE = 0x80002,
};

enum : u32 {
  VPT_FLAG_OPEN = 1,
  VPT_FLAG_PERSPECTIVE = 2,
  VPT_FLAG_ORTHO = 4,
};

// Matrix slots written by VptSetUpRender.
enum : u32 {
  VPT_SLOT_SCREEN = 1,
  VPT_SLOT_PROJECTION = 2,
  VPT_SLOT_CAMERA = 3,
  VPT_SLOT_PROJ_CAMERA = 4,
  VPT_SLOT_SCREEN_PROJ_CAMERA = 5,
  VPT_SLOT_SCREEN_PROJ = 6,
};

struct VptInitBlock_t {
  u32 MaxViewports;
  u32 NumCallbacks;
  u16 MaxTrashItems;
  u8 MatrixStackIndex;
  u8 MatrixStackSize;
  const void* LLInitBlock;  // empty on this platform
};

struct VptViewportParms_t {
  u16 Priority;
  u8 DrawRoutineIndex;
  u8 RenderRegionsDefined;  // 0 to 3
  void* pRenderRegions[3];
  u16 Height;
  u16 Width;
  const void* LLParmBlock;  // empty on this platform
};

struct VptViewportHdr_t;
// The camera attached to a viewport: run each frame on the module's matrix
// stack, it leaves the view matrix on top.
using VptCameraFunc_t = void (*)(VptViewportHdr_t* pViewport, void* pCameraData);

struct VptViewportHdr_t {
  u32 Priority;
  f32 PosX, PosY;
  f32 SizeX, SizeY;
  f32 ScaleSizeX, ScaleSizeY;  // size of the hardware viewport and scissor
  u32 Flags;
  f32 EraseR, EraseG, EraseB;
  u8 RenderRegionsDefined, RenderRegionsCurrent;
  void* pRenderRegions[3];
  VptCameraFunc_t pCameraFunction;
  void* pCameraData;
  u8 CameraUpdated;
  u8 DrawRoutineIndex;
  void* pObjectList;
  Mat_t CameraMatrix;
  Mat_t ProjectionMatrix;
  f32 Fovy;         // degrees
  f32 AspectRatio;  // width / height
  f32 OrthoScale;
  f32 Left, Right, Top, Bottom;  // extents at the near plane
  f32 NearPlane, FarPlane;
  f32 ZScale;
};

enum VptCallbackType_t : u32 {
  VPT_CALLBACK_PREPROCESS = 0,
  VPT_CALLBACK_AFTERRENDERSETUP = 1,
  VPT_CALLBACK_POSTPROCESS = 2,
};
using VptCallbackFunc_t = void (*)(VptViewportHdr_t* pViewport);
struct VptCallback_t {
  u32 Priority;
  VptCallbackType_t CallbackType;
  VptCallbackFunc_t pCallbackFunction;
  VptViewportHdr_t* pViewport;
};

// ---- module ----------------------------------------------------------------------------
// 0x80001 when active; the allocator's error when a list or the matrix stack
// cannot be had (nothing kept); else 0.
u32 VptInit(const VptInitBlock_t* pInit);
// Flushes the object trash, frees lists and matrix stack; 0x80002 when inactive.
u32 VptShutdown();
u32 VptIsActive();

// ---- viewports (null or 0x80002 while the module is inactive) ---------------------------
// A viewport centred vertically on the logical screen, or null when full.
VptViewportHdr_t* VptOpen(const VptViewportParms_t* pParms);
// Removes the viewport's callbacks and the viewport.
u32 VptClose(VptViewportHdr_t* pViewport);
u32 VptSetCallback(VptViewportHdr_t* pViewport, VptCallbackType_t CallbackType, VptCallbackFunc_t pFunction,
                   u32 Priority);
// Removes the viewport's callbacks of that function, all of them for null.
u32 VptRemoveCallback(VptViewportHdr_t* pViewport, VptCallbackFunc_t pFunction);
// Number of callback records held (for tests and diagnostics).
u32 VptGetNumCallbacks();
u32 VptSetCamera(VptViewportHdr_t* pViewport, VptCameraFunc_t pFunction, void* pCameraData);
void* VptGetCamera(VptViewportHdr_t* pViewport);
u32 VptRemoveCamera(VptViewportHdr_t* pViewport);
// Runs the attached camera on the module's stack and keeps its matrix.
u32 VptUpdateCamera(VptViewportHdr_t* pViewport);
u32 VptSetCurrentViewport(VptViewportHdr_t* pViewport);
VptViewportHdr_t* VptGetCurrentViewport();
// The viewport module's matrix stack index.
u32 VptGetMatrixStack();
// The n-th viewport in priority order, null past the end.
VptViewportHdr_t* VptGetViewport(u32 n);
u32 VptSetEraseColor(VptViewportHdr_t* pViewport, f32 r, f32 g, f32 b);
u32 VptSetPos(VptViewportHdr_t* pViewport, f32 x, f32 y);
// A scaled viewport (scale size differing from size) keeps its scale size.
u32 VptSetSize(VptViewportHdr_t* pViewport, f32 x, f32 y);
u32 VptSetPerspective(VptViewportHdr_t* pViewport, f32 Fovy, f32 Aspect, f32 Near, f32 Far);
// Depth scale such that a 45 degree viewport keeps the given scale.
u32 VptSetZScale(VptViewportHdr_t* pViewport, f32 scale);
// Tangent of half a field of view in degrees, as the perspective takes it.
f32 VptHalfFovTan(f32 fovyDegrees);
// Projection, hardware viewport, scissor and the matrix slots, then the
// model renderer's begin-viewport.
u32 VptSetUpRender(VptViewportHdr_t* pViewport);
u32 VptSaveMatrix(VptViewportHdr_t* pViewport);

// ---- matrices --------------------------------------------------------------------------
void VptViewport(Mat_t* pOut, f32 x, f32 y, f32 w, f32 h, f32 z);
// ZScale is not used.
void VptFrustum(Mat_t* pOut, f32 left, f32 right, f32 bottom, f32 top, f32 nearz, f32 farz, f32 ZScale);
void VptOrtho(Mat_t* pOut, f32 left, f32 right, f32 bottom, f32 top, f32 nearz, f32 farz);

// ---- object trash ----------------------------------------------------------------------
// Counts the latency down, or releases everything in the can.
u32 VptFlushObjectTrash();
// Waits for the graphics processor and flushes three times.
u32 VptFlushObjectTrashSync();
// Sets the number of flushes that pass before the can is released.
void VptSetTrashLatency(u32 latency);
// Queues an object to release; 0 when there is no room.
u32 VptTrashObject(void* pObject, void (*pRelease)(void* pObject));
