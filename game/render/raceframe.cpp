// The race frame renderer: presents the frame drawn during the previous call,
// then draws every viewport of the viewport manager in a fixed order and the
// full-screen passes. The drawing commands of frame N are issued at the start
// of frame N; the graphics processor runs them while the game logic of frame
// N runs, and the picture is shown at the start of frame N+1.
//
// [SECTION] state  [SECTION] frame end  [SECTION] race frame
// [SECTION] victory-lane frame  [SECTION] thirty frames a second
#include <cstring>

#include "Source/Common/glib/glib.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "Source/Common/trash/trash.h"
#include "Source/Common/vector/vector.h"
#include "Source/Common/viewport/viewport.h"
#include "game/camera/camgame.h"
#include "game/camera/cammain.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/race/gauges.h"
#include "game/render/carlights.h"
#include "game/render/carobj.h"
#include "game/render/effects.h"
#include "game/render/ibl.h"
#include "game/render/light.h"
#include "game/render/llframebuffer.h"
#include "game/render/pitcrew.h"
#include "game/render/raceframe_local.h"
#include "game/render/raceloop.h"
#include "game/render/trackobj.h"
#include "game/world/ptrack_query.h"
#include "platform/gx.h"
#include "ui/host/vui.h"
#include "ui/host/vuiframe.h"

namespace {

// ---- [SECTION] state ---------------------------------------------------------------------
constexpr u32 kMaxVpts = 5;
constexpr s32 kSeriesProduction = 4;  // the series whose cars carry lights
constexpr f32 kMirrorDistScale = 5.0f;  // the mirror sees things five times nearer
constexpr u32 kMirrorFadeKind = 4;
constexpr u32 kPollEvery = 4;         // the processor is waited for on every fourth frame
constexpr s32 kUiStepMs = 16;

VptManagerStack_t* VptStackList[kMaxVpts];
u32 _RR_uVptIdx[kMaxVpts];
f32 _RR_fFadeDistScales[kMaxVpts];
TMViewportCamInfo_t _RaceRender_CamInfo;
TMViewportCamInfo_t _RaceRender_VicLaneCamInfo;
u32 _PollSkipIncr = 0;

// Fills the lists from the viewport manager's list, newest first; with a
// mirror shown the main view (position 1) moves before the mirror
// (position 0). Longer lists than five are cut to five.
u32 BuildVptList(s32 mirrorIdx) {
  const u32 n = VptManagerGetList(VptStackList, kMaxVpts);
  for (u32 i = 0; i < n; ++i) _RR_uVptIdx[i] = i;
  if (mirrorIdx != VPT_NO_MIRROR && n >= 2) {
    std::swap(VptStackList[0], VptStackList[1]);
    std::swap(_RR_uVptIdx[0], _RR_uVptIdx[1]);
  }
  return n;
}

// Makes entry i current with its parameters (slot idx).
void SetUpViewport(u32 i) {
  VptManagerStack_t* r = VptStackList[i];
  VptSetCurrentViewport(r->pViewport);
  VptParmSetVpt(_RR_uVptIdx[i]);
  VptManagerParmSetup(r->pViewport);
}

// Camera position and perceived distance scale into a camera record.
void ReadCamera(s32 type, TMViewportCamInfo_t* pInfo) {
  CamMain_t* cam = CamGameGetCamera(type);
  pInfo->Pos = {};
  pInfo->fPercievedDistScale = 1.0f;
  if (!cam) return;
  CamMainGetPosition(cam, &pInfo->Pos);
  CamMainGetPercievedDistanceScale(cam, &pInfo->fPercievedDistScale);
}

// The two light directions into view space through the current matrix.
void LightsToView() {
  for (LightParms_t& l : Light_CurParms) Vec3Mat33Mul(&l.ViewDir, &l.Dir);
}

// ---- [SECTION] frame end -----------------------------------------------------------------
void _RaceRenderDrawEndCommon(bool bAlwaysShow) {
  GlibFinishRender();
  if (_PollSkipIncr == 0) {
    GlibSyncFrame();
    PollProcessActiveRequests();
  }
  _PollSkipIncr = (_PollSkipIncr + 1) % kPollEvery;
  TrashFlushFrame();
  LLFrameBufferCopyFrame(0);
  // While a loading screen presents its own pictures the race frame is
  // finished but not shown.
  if (bAlwaysShow || LoadingFlipOk()) GlibSwapBuffers();
}
void _RaceRenderDrawEnd() { _RaceRenderDrawEndCommon(false); }
void _RaceRenderVicLaneDrawEnd() { _RaceRenderDrawEndCommon(true); }

// ---- [SECTION] race frame ----------------------------------------------------------------
void _RaceRenderDrawPitCharacters(u32 idx) {
  if (!PitActionIsActive()) return;
  // The crew's per-viewport vertex data is rewritten for the mirror.
  if (s32(idx) == VptManagerGetRearMirrorIdx()) GXDrawDone();
  LightBind(-1.0f);
  PitActionDraw();
}

// Full-screen passes after the last viewport; the HUD goes before the
// overlay in the race frame, after it in the victory lane.
void DrawFullScreen(bool bHudFirst) {
  if (bHudFirst) GaugesMgr_Process();
  TMRenderBindShader(nullptr);
  VuiProcess(kUiStepMs);
  if (!bHudFirst) GaugesMgr_Process();
}
void DrawTransitionOrBlur() {
  if (TransitionGetState() != 0)
    TransitionDraw();
  else
    LLMotBlurDraw();
}

}  // namespace

void RaceLoopRender() {
  MatSetStack(VptGetMatrixStack());
  Mat_t entry{};
  if (const Mat_t* top = MatGetCurMatrixPtr()) entry = *top;
  (void)entry;
  LLCarObjResetATexHiPri();
  const s32 mirrorIdx = VptManagerGetRearMirrorIdx();
  const u32 n = BuildVptList(mirrorIdx);

  for (u32 i = 0; i < n; ++i) {
    VptManagerStack_t* r = VptStackList[i];
    SetUpViewport(i);
    VptManagerSaveMatrices(r);
    // The car the camera follows and the car it is aimed at (either may be
    // absent; the list ignores those).
    if (CamMain_t* cam = CamGameGetCamera(r->type)) {
      LLCarObjAddATexHiPri(cam->pFocus);
      LLCarObjAddATexHiPri(cam->pFollowTarget);
    }
    _RR_fFadeDistScales[i] = 1.0f;
  }
  GeomInstRenderBindFadeDistScales(_RR_fFadeDistScales, kMaxVpts);
  LLCarLODUpdate();
  LLCarObjPreSyncSetup();
  _RaceRenderDrawEnd();
  LLCarObjPostSyncSetup();
  GlibSetUpRender();
  LLFogEnable(1);

  const u32 fadeKind = mirrorIdx == VPT_NO_MIRROR ? (n ? n - 1 : 0) : 0;
  // A run without pictures draws no world: the race cannot depend on it, and
  // drawing 43 cars nobody sees was most of such a run's time.
  const bool pictures = PlatGXDrawsPictures() != GX_FALSE;
  for (u32 i = 0; i < n; ++i) {
    const u32 idx = _RR_uVptIdx[i];
    const s32 type = VptStackList[i]->type;
    SetUpViewport(i);
    TMRenderSetVptMask(1u << idx);
    if (s32(idx) == mirrorIdx) LLRearViewMirrorClearVpt();
    ReadCamera(type, &_RaceRender_CamInfo);
    u32 kind = fadeKind;
    if (type == VPT_MIRROR) {
      _RaceRender_CamInfo.fPercievedDistScale *= kMirrorDistScale;
      kind = kMirrorFadeKind;
    }
    _RR_fFadeDistScales[idx] = LLTrackObjGetFadeDistScale(kind);
    TMRenderBindCameraInfo(&_RaceRender_CamInfo, idx);
    LightsToView();
    if (!pictures) {
      // The lights' own state still moves on; nothing is drawn.
      PaceCarUpdateLights();
      if (GameGetActiveSeries() == kSeriesProduction && CarLightsC::s_pInstance) CarLightsC::s_pInstance->Update();
      continue;
    }

    LLFogEnable(0);
    LLSkyObjDrawVpt(idx);
    LLFogEnable(1);
    LLTrackObjProcessVpt(idx);
    LLTrackObjRenderBegin();
    LLTrackObjRenderSurface();
    LLTrackObjRenderSurfaceZBias();
    LLTrackObjRenderEnd();
    LLSkidRenderMarks();
    IBLRender();
    if (type != VPT_MIRROR) {
      LLFogEnable(0);
      DMSdwRender();
      LLFogEnable(1);
    }
    CarSdwDrawAll();
    LLSimpleObjClipUpdate();
    LLSimpleObjRenderAll();
    LLScoringTowerRender();
    LLTrackObjRenderBegin();
    LLTrackObjRenderObjects();
    LLTrackObjRenderEnd();
    LLScuffRenderMarks();
    CarObjRenderAll();
    SZBlockArrowDrawAll();
    LLTrackObjRenderBegin();
    LLTrackObjRenderAlpha();
    LLTrackObjRenderEnd();
    PaceCarUpdateLights();
    const bool carLights = GameGetActiveSeries() == kSeriesProduction;
    if (carLights && CarLightsC::s_pInstance) CarLightsC::s_pInstance->Update();
    LLFogEnable(0);
    LLTracklightRender();
    OpticsDrawEffects(i, type);
    if (carLights && mirrorIdx != VPT_NO_MIRROR && type == VPT_MIRROR) OpticsDrawEffects_RearView(i, 1);
    LLFogEnable(1);
    _RaceRenderDrawPitCharacters(idx);
    ParticlesDrawAll(1);
  }

  LLFogEnable(0);
  LLCarObjPostDraw();
  PtkUpdateSliceVisInfo();
  LLShimmerRender();
  DrawFullScreen(true);
  GeomInstRenderBindFadeDistScales(nullptr, 0);
  DrawTransitionOrBlur();
}

void RaceLoopRenderEnd() {}

const f32* RaceFrameGetFadeDistScales() { return _RR_fFadeDistScales; }

// ---- [SECTION] victory-lane frame ----------------------------------------------------------
void RaceLoopVicLaneRender() {
  MatSetStack(VptGetMatrixStack());
  Mat_t entry{};
  if (const Mat_t* top = MatGetCurMatrixPtr()) entry = *top;
  (void)entry;
  const s32 mirrorIdx = VptManagerGetRearMirrorIdx();
  const u32 n = BuildVptList(mirrorIdx);
  for (u32 i = 0; i < n; ++i) {
    SetUpViewport(i);
    VptManagerSaveMatrices(VptStackList[i]);
  }
  LLCarLODUpdate();
  LLCarObjVicLanePreSyncSetup();
  _RaceRenderVicLaneDrawEnd();
  LLCarObjResetATexHiPri();
  LLCarObjVicLanePostSyncSetup();
  GlibSetUpRender();
  LLFogEnable(1);

  for (u32 i = 0; i < n; ++i) {
    const u32 idx = _RR_uVptIdx[i];
    const s32 type = VptStackList[i]->type;
    SetUpViewport(i);
    TMRenderSetVptMask(1u << idx);
    if (s32(idx) == mirrorIdx) LLRearViewMirrorClearVpt();
    ReadCamera(type, &_RaceRender_VicLaneCamInfo);
    TMRenderBindCameraInfo(&_RaceRender_VicLaneCamInfo, idx);
    LightsToView();
    LLFogEnable(0);
    LLSkyObjDrawVpt(idx);
    LLFogEnable(1);
    VictoryLaneDraw();
    if (VictoryLaneIsCarVisible()) {
      CarSdwDrawAll();
      CarObjVicLaneRenderAll();
    }
    OpticsDrawEffects(i, type);
  }

  LLFogEnable(0);
  LLCarObjPostDraw();
  PtkUpdateSliceVisInfo();
  DrawFullScreen(false);
  DrawTransitionOrBlur();
}

void RaceLoopVicLaneRenderEnd() {}

// ---- [SECTION] thirty frames a second --------------------------------------------------------
void NGRaceSetForce30FPSState(u8) {}
u8 NGRaceIsForce30FPSEnabled() { return 0; }
