// Viewports: the list by priority, cameras, projections and the set-up that
// fills the shared matrix slots before a viewport is drawn.
#include "Source/Common/viewport/viewport.h"

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/system/sys.h"
#include "Source/Common/tmrender/tmrender.h"
#include "platform/gx.h"
#include "platform/mtx.h"

namespace {

// Keeps a fixed pool of viewport records, a list of the open ones ordered by priority, a callback
// table and a queue of objects to release later, all allocated by VptInit and freed by
// VptShutdown. A viewport is opened, given a size and a projection, and its camera function is run
// by VptUpdateCamera on the module's own matrix stack. VptSetUpRender then takes the camera from
// the top of that stack, sends the projection to GX and fills the shared matrix slots, so the two
// calls belong together for each viewport.
struct TrashItem {
  void* pObject;
  void (*pRelease)(void*);
};

u8 _Vpt_ModuleActive = 0;
VptViewportHdr_t* _Vpt_pRecords = nullptr;   // MaxViewports records
VptViewportHdr_t** _Vpt_ViewportList = nullptr;  // open ones by ascending priority
u32 _Vpt_MaxViewports = 0;
u32 _Vpt_NumViewports = 0;
VptCallback_t* _Vpt_CallbackList = nullptr;  // by ascending priority
u32 _Vpt_MaxCallbacks = 0;
u32 _Vpt_NumCallbacks = 0;
u32 _Vpt_MatrixStackIndex = 0;
VptViewportHdr_t* _Vpt_pCurrentViewport = nullptr;
// Null when VptInit was given no trash items; queueing is then refused and flushing does nothing.
TrashItem* _Vpt_pTrashCan = nullptr;
u32 _Vpt_TrashCapacity = 0;
u32 _Vpt_TrashCount = 0;
u32 _Vpt_TrashLatency = 0;

u32 Inactive() { return SysSetLastErrorFunc(VPT_ERROR_MODINACTIVE); }

void FreeAll() {
  if (_Vpt_pRecords) MemFree(_Vpt_pRecords);
  if (_Vpt_ViewportList) MemFree(_Vpt_ViewportList);
  if (_Vpt_CallbackList) MemFree(_Vpt_CallbackList);
  if (_Vpt_pTrashCan) MemFree(_Vpt_pTrashCan);
  // The pointers must go back to null: VptInit leaves _Vpt_pTrashCan alone when no trash items are
  // asked for, and an old address would then be taken for a live queue.
  _Vpt_pRecords = nullptr;
  _Vpt_ViewportList = nullptr;
  _Vpt_CallbackList = nullptr;
  _Vpt_pTrashCan = nullptr;
  _Vpt_MaxViewports = _Vpt_NumViewports = _Vpt_MaxCallbacks = _Vpt_NumCallbacks = 0;
  _Vpt_TrashCapacity = _Vpt_TrashCount = 0;
}

template <typename T>
T* Alloc(u32 count) {
  // Asks for at least one element, so that a null result means failure and not a count of 0.
  if (!count) count = 1;
  void* p = MemHAllocMem(MEM_HEAP_MAIN, u32(sizeof(T)) * count, 0, 0);
  if (p) std::memset(p, 0, sizeof(T) * count);
  return static_cast<T*>(p);
}

// The last half-angle tangent asked for: a view that holds still, and a camera
// that takes the tangent of the view it has just set, ask for it again.
struct HalfTanMemo {
  // Needed because 0 units is a valid key and cannot mark an empty memo.
  bool set = false;
  s32 units = 0;
  f32 tan = 0.0f;
} _Vpt_HalfTan;

void ToGx(const Mat_t& m, f32 out[4][4]) {
  for (u32 i = 0; i < 16; ++i) out[i / 4][i % 4] = m.m[i];
}

void ReleaseTrash() {
  for (u32 i = 0; i < _Vpt_TrashCount; ++i)
    if (_Vpt_pTrashCan[i].pRelease) _Vpt_pTrashCan[i].pRelease(_Vpt_pTrashCan[i].pObject);
  _Vpt_TrashCount = 0;
}

}  // namespace

u32 VptInit(const VptInitBlock_t* pInit) {
  if (_Vpt_ModuleActive) return SysSetLastErrorFunc(VPT_ERROR_MODACTIVE);
  _Vpt_pRecords = Alloc<VptViewportHdr_t>(pInit->MaxViewports);
  _Vpt_ViewportList = Alloc<VptViewportHdr_t*>(pInit->MaxViewports);
  _Vpt_CallbackList = Alloc<VptCallback_t>(pInit->NumCallbacks);
  if (pInit->MaxTrashItems) _Vpt_pTrashCan = Alloc<TrashItem>(pInit->MaxTrashItems);
  u32 err = 0;
  if (!_Vpt_pRecords || !_Vpt_ViewportList || !_Vpt_CallbackList || (pInit->MaxTrashItems && !_Vpt_pTrashCan)) {
    err = SysGetLastError();
    // A failure must not leave err at 0, or the set-up would go on with null tables.
    if (!err) err = VPT_ERROR_MODINACTIVE;
  } else {
    // The stack is made last, so on any error there is only memory to give back.
    err = MatNewStack(pInit->MatrixStackIndex, pInit->MatrixStackSize);
  }
  if (err) {
    FreeAll();
    return SysSetLastErrorFunc(err);
  }
  _Vpt_MaxViewports = pInit->MaxViewports;
  _Vpt_MaxCallbacks = pInit->NumCallbacks;
  _Vpt_TrashCapacity = pInit->MaxTrashItems;
  _Vpt_MatrixStackIndex = pInit->MatrixStackIndex;
  _Vpt_pCurrentViewport = nullptr;
  _Vpt_TrashLatency = 0;
  _Vpt_ModuleActive = 1;
  return SysSetLastErrorFunc(0);
}

u32 VptShutdown() {
  if (!_Vpt_ModuleActive) return Inactive();
  VptFlushObjectTrashSync();
  // Whatever a longer latency still holds goes with the module.
  if (_Vpt_pTrashCan) ReleaseTrash();
  MatDelStack(_Vpt_MatrixStackIndex);
  FreeAll();
  _Vpt_pCurrentViewport = nullptr;
  _Vpt_ModuleActive = 0;
  return SysSetLastErrorFunc(0);
}

u32 VptIsActive() { return _Vpt_ModuleActive; }

VptViewportHdr_t* VptOpen(const VptViewportParms_t* pParms) {
  if (!_Vpt_ModuleActive) {
    Inactive();
    return nullptr;
  }
  if (_Vpt_NumViewports >= _Vpt_MaxViewports) return nullptr;
  VptViewportHdr_t* v = nullptr;
  // Records stay where they are while the list of pointers is shifted, so a pointer handed to the
  // caller stays valid while the viewport is open.
  for (u32 i = 0; i < _Vpt_MaxViewports && !v; ++i)
    if (!(_Vpt_pRecords[i].Flags & VPT_FLAG_OPEN)) v = &_Vpt_pRecords[i];
  if (!v) return nullptr;
  std::memset(v, 0, sizeof *v);
  v->Priority = pParms->Priority;
  v->RenderRegionsDefined = pParms->RenderRegionsDefined > 3 ? 3 : pParms->RenderRegionsDefined;
  for (u32 i = 0; i < 3; ++i) v->pRenderRegions[i] = pParms->pRenderRegions[i];
  v->PosX = 0.0f;
  v->PosY = (f32(GlibGetScreenHeight()) - f32(pParms->Height)) * 0.5f;
  v->SizeX = v->ScaleSizeX = f32(pParms->Width);
  v->SizeY = v->ScaleSizeY = f32(pParms->Height);
  v->Flags = VPT_FLAG_OPEN;
  v->ZScale = 1.0f;
  MatMakeUnitMatrix(&v->CameraMatrix);
  MatMakeUnitMatrix(&v->ProjectionMatrix);
  // After the last record of equal or lower priority.
  u32 at = 0;
  while (at < _Vpt_NumViewports && _Vpt_ViewportList[at]->Priority <= v->Priority) ++at;
  for (u32 i = _Vpt_NumViewports; i > at; --i) _Vpt_ViewportList[i] = _Vpt_ViewportList[i - 1];
  _Vpt_ViewportList[at] = v;
  ++_Vpt_NumViewports;
  return v;
}

u32 VptClose(VptViewportHdr_t* pViewport) {
  if (!_Vpt_ModuleActive) return Inactive();
  if (!pViewport) return 0;
  // A null function removes all callbacks of this viewport, which must go before its record can be
  // reused.
  VptRemoveCallback(pViewport, nullptr);
  for (u32 i = 0; i < _Vpt_NumViewports; ++i) {
    if (_Vpt_ViewportList[i] != pViewport) continue;
    for (u32 k = i + 1; k < _Vpt_NumViewports; ++k) _Vpt_ViewportList[k - 1] = _Vpt_ViewportList[k];
    --_Vpt_NumViewports;
    pViewport->Flags = 0;
    break;
  }
  if (_Vpt_pCurrentViewport == pViewport) _Vpt_pCurrentViewport = nullptr;
  return 0;
}

u32 VptSetCallback(VptViewportHdr_t* pViewport, VptCallbackType_t CallbackType, VptCallbackFunc_t pFunction,
                   u32 Priority) {
  if (!_Vpt_ModuleActive) return Inactive();
  if (_Vpt_NumCallbacks >= _Vpt_MaxCallbacks) return SysSetLastErrorFunc(DS_ERROR_OUTOFNODES);
  // Equal priorities keep the order in which they were set, because the search passes them.
  u32 at = 0;
  while (at < _Vpt_NumCallbacks && _Vpt_CallbackList[at].Priority <= Priority) ++at;
  for (u32 i = _Vpt_NumCallbacks; i > at; --i) _Vpt_CallbackList[i] = _Vpt_CallbackList[i - 1];
  _Vpt_CallbackList[at] = {Priority, CallbackType, pFunction, pViewport};
  ++_Vpt_NumCallbacks;
  return 0;
}

u32 VptRemoveCallback(VptViewportHdr_t* pViewport, VptCallbackFunc_t pFunction) {
  if (!_Vpt_ModuleActive) return Inactive();
  u32 kept = 0;
  for (u32 i = 0; i < _Vpt_NumCallbacks; ++i) {
    const VptCallback_t& c = _Vpt_CallbackList[i];
    const bool drop = c.pViewport == pViewport && (!pFunction || c.pCallbackFunction == pFunction);
    // Packs in place: kept never runs ahead of i, so no entry is overwritten before it has been
    // looked at.
    if (!drop) _Vpt_CallbackList[kept++] = c;
  }
  _Vpt_NumCallbacks = kept;
  return 0;
}

u32 VptGetNumCallbacks() { return _Vpt_NumCallbacks; }

u32 VptSetCamera(VptViewportHdr_t* pViewport, VptCameraFunc_t pFunction, void* pCameraData) {
  if (!_Vpt_ModuleActive) return Inactive();
  pViewport->pCameraFunction = pFunction;
  pViewport->pCameraData = pCameraData;
  return 0;
}

void* VptGetCamera(VptViewportHdr_t* pViewport) {
  if (!_Vpt_ModuleActive) {
    Inactive();
    return nullptr;
  }
  return pViewport->pCameraData;
}

u32 VptRemoveCamera(VptViewportHdr_t* pViewport) { return VptSetCamera(pViewport, nullptr, nullptr); }

u32 VptUpdateCamera(VptViewportHdr_t* pViewport) {
  if (!_Vpt_ModuleActive) return Inactive();
  // Without a camera function the stack and the saved matrix stay as they were.
  if (!pViewport->pCameraFunction) return 0;
  MatSetStack(_Vpt_MatrixStackIndex);
  MatResetStack();
  pViewport->pCameraFunction(pViewport, pViewport->pCameraData);
  pViewport->CameraUpdated = 1;
  // VptSaveMatrix selects the module's stack again, so the camera function may have switched to
  // another.
  return VptSaveMatrix(pViewport);
}

u32 VptSetCurrentViewport(VptViewportHdr_t* pViewport) {
  if (!_Vpt_ModuleActive) return Inactive();
  _Vpt_pCurrentViewport = pViewport;
  return 0;
}

VptViewportHdr_t* VptGetCurrentViewport() { return _Vpt_pCurrentViewport; }
u32 VptGetMatrixStack() { return _Vpt_MatrixStackIndex; }
VptViewportHdr_t* VptGetViewport(u32 n) { return n < _Vpt_NumViewports ? _Vpt_ViewportList[n] : nullptr; }

u32 VptSetEraseColor(VptViewportHdr_t* pViewport, f32 r, f32 g, f32 b) {
  if (!_Vpt_ModuleActive) return Inactive();
  pViewport->EraseR = r;
  pViewport->EraseG = g;
  pViewport->EraseB = b;
  return 0;
}

u32 VptSetPos(VptViewportHdr_t* pViewport, f32 x, f32 y) {
  if (!_Vpt_ModuleActive) return Inactive();
  pViewport->PosX = x;
  pViewport->PosY = y;
  return 0;
}

u32 VptSetSize(VptViewportHdr_t* pViewport, f32 x, f32 y) {
  if (!_Vpt_ModuleActive) return Inactive();
  VptViewportHdr_t& v = *pViewport;
  // The scaled size follows the size only while the two are equal; one that was set apart is kept.
  if (v.ScaleSizeX == v.SizeX) v.ScaleSizeX = x;
  if (v.ScaleSizeY == v.SizeY) v.ScaleSizeY = y;
  v.SizeX = x;
  v.SizeY = y;
  // The edges use the position of this moment, so a later VptSetPos does not move them.
  // VptSetPerspective writes the same four fields, and the later call wins.
  v.Left = v.PosX;
  v.Right = v.PosX + v.SizeX * v.OrthoScale;
  v.Top = v.PosY;
  v.Bottom = v.PosY + v.SizeY * v.OrthoScale;
  return 0;
}

u32 VptSetPerspective(VptViewportHdr_t* pViewport, f32 Fovy, f32 Aspect, f32 Near, f32 Far) {
  if (!_Vpt_ModuleActive) return Inactive();
  VptViewportHdr_t& v = *pViewport;
  v.Fovy = Fovy;
  v.AspectRatio = Aspect;
  v.NearPlane = Near;
  v.FarPlane = Far;
  v.Flags = (v.Flags | VPT_FLAG_PERSPECTIVE) & ~VPT_FLAG_ORTHO;
  // A 90 degree view has a half-angle tangent of 1: near 2 and aspect 1.5 give top 2 and right 3.
  const f32 t = VptHalfFovTan(Fovy);
  v.Top = Near * t;
  v.Bottom = -v.Top;
  v.Right = v.Top * Aspect;
  v.Left = -v.Right;
  return 0;
}

u32 VptSetZScale(VptViewportHdr_t* pViewport, f32 scale) {
  if (!_Vpt_ModuleActive) return Inactive();
  static const f32 kTan45Half = MathTan(0x100000);
  VptViewportHdr_t& v = *pViewport;
  // Top / NearPlane is the half-angle tangent, so VptSetPerspective must come first. 0x100000 is
  // 22.5 degrees, so a 45 degree view gets a ZScale equal to scale and a wider one gets less.
  v.ZScale = scale * kTan45Half / (v.Top / v.NearPlane);
  return 0;
}

f32 VptHalfFovTan(f32 fovyDegrees) {
  // Degrees become whole angle units, 0x1000000 to the turn: 90 degrees is 0x400000, halved to
  // 0x200000. Fields of view that truncate to the same unit share the memo.
  const s32 units = s32(fovyDegrees * 46603.38f) / 2;
  if (!_Vpt_HalfTan.set || _Vpt_HalfTan.units != units) _Vpt_HalfTan = HalfTanMemo{true, units, MathTan(units)};
  return _Vpt_HalfTan.tan;
}

// Maps -1..1 to the screen rectangle: with x 0 and w 640, -1 goes to 0 and 1 to 640. Depth runs
// the other way, from z at -1 to 0 at 1.
void VptViewport(Mat_t* pOut, f32 x, f32 y, f32 w, f32 h, f32 z) {
  std::memset(pOut, 0, sizeof *pOut);
  pOut->m[0] = w / 2;
  pOut->m[3] = x + w / 2;
  pOut->m[5] = h / 2;
  pOut->m[7] = y + h / 2;
  pOut->m[10] = -z / 2;
  pOut->m[11] = z / 2;
  pOut->m[15] = 1.0f;
}

void VptFrustum(Mat_t* pOut, f32 left, f32 right, f32 bottom, f32 top, f32 nearz, f32 farz, f32) {
  f32 m[4][4];
  MTXFrustum(m, top, bottom, left, right, nearz, farz);
  for (u32 i = 0; i < 16; ++i) pOut->m[i] = m[i / 4][i % 4];
}

// Maps each range to -1..1, so the two ends of a range must differ: l 0 and r 640 give m[0] =
// 1/320 and m[3] = -1, taking 640 to 1.
void VptOrtho(Mat_t* pOut, f32 l, f32 r, f32 b, f32 t, f32 n, f32 f) {
  std::memset(pOut, 0, sizeof *pOut);
  pOut->m[0] = 2 / (r - l);
  pOut->m[3] = -(r + l) / (r - l);
  pOut->m[5] = 2 / (t - b);
  pOut->m[7] = -(t + b) / (t - b);
  pOut->m[10] = -2 / (f - n);
  pOut->m[11] = -(f + n) / (f - n);
  pOut->m[15] = 1.0f;
}

u32 VptSaveMatrix(VptViewportHdr_t* pViewport) {
  if (!_Vpt_ModuleActive) return Inactive();
  MatSetStack(_Vpt_MatrixStackIndex);
  if (Mat_t* top = MatGetCurMatrixPtr()) pViewport->CameraMatrix = *top;
  return 0;
}

u32 VptSetUpRender(VptViewportHdr_t* pViewport) {
  if (!_Vpt_ModuleActive) return Inactive();
  VptViewportHdr_t& v = *pViewport;
  Mat_t screen, proj;
  // 24 depth bits give 16777215 / 16 = 1048575.9375.
  const f32 depth = f32((1u << GlibGetZDepthBits()) - 1) / 16.0f;
  VptViewport(&screen, v.PosX, v.PosY, v.ScaleSizeX, v.ScaleSizeY, depth);
  // With both planes negated, z equal to NearPlane comes out at -1 and z equal to FarPlane at 1.
  if (v.Flags & VPT_FLAG_ORTHO)
    VptOrtho(&proj, v.Left, v.Right, v.Bottom, v.Top, -v.NearPlane, -v.FarPlane);
  else
    VptFrustum(&proj, v.Left, v.Right, v.Bottom, v.Top, v.NearPlane, v.FarPlane, v.ZScale);
  v.ProjectionMatrix = proj;
  f32 gx[4][4];
  ToGx(proj, gx);
  GXSetProjection(gx, (v.Flags & VPT_FLAG_ORTHO) ? GX_ORTHOGRAPHIC : GX_PERSPECTIVE);
  GXSetViewport(v.PosX, v.PosY, v.ScaleSizeX, v.ScaleSizeY, 0.0f, 1.0f);

  MatSetSlot(VPT_SLOT_PROJECTION, &proj);
  MatSetSlot(VPT_SLOT_SCREEN, &screen);
  MatSetStack(_Vpt_MatrixStackIndex);
  // The top must still be this viewport's camera, as VptUpdateCamera leaves it; CameraMatrix in
  // the record is not read here.
  MatStoreSlot(VPT_SLOT_CAMERA);
  // The products below overwrite the top; this push and the MatPop at the end give the camera
  // back.
  MatPush();
  MatLoadSlot(VPT_SLOT_SCREEN);
  MatCat4x4(&proj);
  MatStoreSlot(VPT_SLOT_SCREEN_PROJ);
  Mat_t camera;
  MatGetSlot(VPT_SLOT_CAMERA, &camera);
  MatCat4x4(&camera);
  MatStoreSlot(VPT_SLOT_SCREEN_PROJ_CAMERA);
  MatLoadSlot(VPT_SLOT_PROJECTION);
  MatCat4x4(&camera);
  MatStoreSlot(VPT_SLOT_PROJ_CAMERA);
  MatPop();

  // The casts drop fractions: a position of 15.5 starts the scissor at 15.
  GXSetScissor(u32(v.PosX), u32(v.PosY), u32(v.ScaleSizeX), u32(v.ScaleSizeY));
  TMRenderBeginViewport();
  return 0;
}

// ---- object trash ----------------------------------------------------------------------
u32 VptFlushObjectTrash() {
  if (!_Vpt_ModuleActive) return Inactive();
  if (!_Vpt_pTrashCan) return 0;
  if (_Vpt_TrashLatency > 0) {
    --_Vpt_TrashLatency;
    return 0;
  }
  ReleaseTrash();
  return 0;
}

u32 VptFlushObjectTrashSync() {
  if (!_Vpt_ModuleActive) return Inactive();
  if (GlibIsActive()) GlibSyncFrame();
  // With a latency of 2 the third flush releases the queue; with 3 they only count down.
  for (int i = 0; i < 3; ++i) VptFlushObjectTrash();
  return 0;
}

void VptSetTrashLatency(u32 latency) { _Vpt_TrashLatency = latency; }

// 1 means the object is queued; on 0 nothing is kept and the caller still has the object.
u32 VptTrashObject(void* pObject, void (*pRelease)(void*)) {
  if (!_Vpt_ModuleActive || !_Vpt_pTrashCan || _Vpt_TrashCount >= _Vpt_TrashCapacity) return 0;
  _Vpt_pTrashCan[_Vpt_TrashCount++] = {pObject, pRelease};
  return 1;
}
