// Flow modules: rendering engine.
#include "Source/Common/Camera/camera.h"
#include "Source/Common/Font/font.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/fileio/fileasync.h"
#include "Source/Common/glib/glib.h"
#include "game/render/llframebuffer.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/race/racecamera.h"
#include "game/race/racestate.h"
#include "game/render/anim.h"
#include "game/render/effects.h"
#include "game/render/pitcrew.h"
#include "game/render/trackobj.h"
#include "game/flow/fmmodules.h"

// The animation set-up of a race: dynamic buffer 0 is shared buffer 0.
static AnimFileDynBufferDef_t _NMAnim_DynBufferDef[3];
// Passed to AnmsInit together with a count of 3, which equals the length of this table; keep the
// two in step.
static const u32 _NMAnim_iSeqBufSizes[3] = {66560, 16384, 2048};
// Whether FMAnim set the animation system up (skipped in a demo race).
enum class _FMAnimStartE : u8 { kNone, kStarted };
static _FMAnimStartE _FMAnimSetup;

// ---- FMAnim
static const FlowModuleListEntryT _FMAnimDependencies[] = {{&FMMotionObj}, {&FMSharedMemAnimSound}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleAnimC, FMAnim, "Animation", _FMAnimDependencies, nullptr)
u32 FlowModuleAnimC::GSStart() {
  // Cleared before the demo test, so the early return leaves the state at kNone and GSStop then
  // skips the teardown of a system that was not set up.
  _FMAnimSetup = _FMAnimStartE::kNone;
  if (flowManager.IsGroupStarted(FG_RACE) && RSRaceTypeIsDemo()) return 1;
  // One of three set-ups runs. Victory lane has priority, and the autograph game is asked about
  // only when victory lane cannot play. Both bring their own initialisation, so the shared buffer,
  // chardat.dat and the sequence buffers below belong to the ordinary case alone.
  if (VictoryLaneCanPlay()) {
    VictoryLaneAnimInit();
  } else if (AutographShouldOfferGame()) {
    AutographAnimInit();
  } else {
    // The address and size of shared buffer 0 are read between lock and unlock. Both calls must
    // name the same buffer and the same system, here 0 and 2, or the lock would not be given back
    // by its holder.
    SharedMemLockBuffer(SharedMemE(0), SharedMemSystemE(2));
    _NMAnim_DynBufferDef[0].pBuffer = SharedMemGetBuffer(SharedMemE(0));
    _NMAnim_DynBufferDef[0].ByteSize = SharedMemGetBufferSize(SharedMemE(0));
    _NMAnim_DynBufferDef[0].Flags = 0x8000;
    SharedMemUnlockBuffer(SharedMemE(0), SharedMemSystemE(2));
    // Entries 1 and 2 carry a null pointer in place of a buffer, unlike entry 0, which points at
    // shared memory. All three are refilled on each ordinary start, so nothing from an earlier
    // race stays in the table.
    _NMAnim_DynBufferDef[1] = {81920, 0, 0, nullptr};
    _NMAnim_DynBufferDef[2] = {13000, 0, 0, nullptr};
    static AnimFileSetup_t setup;
    setup = {nullptr, 1, 4, 3, 75, 0, 2, _NMAnim_DynBufferDef};
    // The setup block and the buffer table it points to are both static, so their addresses stay
    // valid after GSStart returns.
    AnimIntfSetupForGame("chardat.dat", &setup, _AnimIntfOpcodeProcess, _AnimIntfOpcodeSkip, AnimExtnRelocateFile);
    AnimIntfLoadStandard();
    AnmsInit(3, _NMAnim_iSeqBufSizes);
  }
  _FMAnimSetup = _FMAnimStartE::kStarted;
  return 1;
}
u32 FlowModuleAnimC::GSStop() {
  // The same teardown serves all three set-ups, so a new branch in GSStart must leave a state that
  // these three calls can undo.
  if (_FMAnimSetup == _FMAnimStartE::kStarted) {
    AnimIntfUnloadAll();
    AnmsShutdown();
    AnimIntfShutdownAfterGame();
  }
  _FMAnimSetup = _FMAnimStartE::kNone;
  return 1;
}

// ---- FMAnimVictoryLane
static const FlowModuleListEntryT _FMAnimVictoryLaneDependencies[] = {{&FMGameManager}, {&FMGlib}, {&FMGlibRender}, {&FMMotionObj}, {&FMSharedMemAnimSound}, {&FMAnim}, {nullptr}};
// A marker module has no start or stop body of its own. The victory lane set-up itself runs inside
// FMAnim, which this list names as a dependency.
GS_DEFINE_MARKER_FLOW_MODULE(FlowModuleAnimVictoryLaneC, FMAnimVictoryLane, "AnimVictoryLane", _FMAnimVictoryLaneDependencies, nullptr)

// ---- FMCamera
static const FlowModuleListEntryT _FMCameraDependencies[] = {{&FMObject}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleCameraC, FMCamera, "Camera", _FMCameraDependencies, nullptr)
u32 FlowModuleCameraC::GSStart() {
  // DSSetAlignment returns the previous alignment. It is put back right after CamInit, so the
  // 16-byte setting covers the camera set-up and does not leak into later allocations.
  u32 old = DSSetAlignment(16);
  CamInit(27, 3, CamType_CameraList, 0);
  DSSetAlignment(old);
  return 1;
}
u32 FlowModuleCameraC::GSStop() {
  CamShutdown();
  return 1;
}

// ---- FMFont
static const FlowModuleListEntryT _FMFontDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleFontC, FMFont, "Font", _FMFontDependencies, nullptr)
u32 FlowModuleFontC::GSStart() {
  static const FontInitParms_t parms = {10, 1, 1, 640, 480};
  FontInit(&parms);
  FileInitErrorMessages(nullptr, 0);
  return 1;
}
u32 FlowModuleFontC::GSStop() {
  FontShutdown();
  return 1;
}

// ---- FMGlib
static const FlowModuleListEntryT _FMGlibDependencies[] = {{&FMObject}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleGlibC, FMGlib, "Glib", _FMGlibDependencies, nullptr)
u32 FlowModuleGlibC::GSStart() {
  static GlibInitBlock_t block;
  block = {{640, 448, 0, 0, 0, 4, 1, 0, {0, 0, 0, 0}, 1048576}};
  // Glib comes up before the TM render, model and material layers and the shaders, and GSStop
  // shuts it down last, once those layers are gone.
  GlibInit(&block);
  TMRenderInit();
  TMModelInit(17);
  TMMaterialListInit(2000);
  static const u32 texStateNodes[9] = {0, 0, 0, 0, 2000, 0, 0, 0, 256};
  TMMaterialInit(texStateNodes);
  // The tag is packed with its first letter in the top byte: L, o, c, a are 0x4C, 0x6F, 0x63,
  // 0x61, which gives 0x4C6F6361. The casts to u32 keep the shifts unsigned.
  TMModelResAddChunkType(u32('L') << 24 | u32('o') << 16 | u32('c') << 8 | u32('a'), nullptr, 0);
  TMTexLibRegistryInit(8);
  TMTexLibRegistryReset();
  ShadersInit();
  return 1;
}
u32 FlowModuleGlibC::GSStop() {
  // The material list goes before the materials, and the model and render layers follow after the
  // shaders and the texture library registry. This is not an exact mirror of GSStart, so do not
  // reorder it by that rule alone.
  TMMaterialListShutdown();
  TMMaterialShutdown();
  ShadersShutdown();
  TMTexLibRegistryShutdown();
  TMModelShutdown();
  TMRenderShutdown();
  GlibShutdown();
  return 1;
}

// ---- FMGlibRender
static const FlowModuleListEntryT _FMGlibRenderDependencies[] = {{&FMObject}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleGlibRenderC, FMGlibRender, "GlibRender", _FMGlibRenderDependencies, nullptr)
u32 FlowModuleGlibRenderC::GSStart() {
  // Hands back the result of the call itself instead of a fixed 1, so the caller sees whatever the
  // renderer reports; GSStop does the same.
  return LLGlibRenderInit(0);
}
u32 FlowModuleGlibRenderC::GSStop() {
  return LLGlibRenderShutdown();
}

// ---- FMMotionObj
static const FlowModuleListEntryT _FMMotionObjDependencies[] = {{&FMDMShadow}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleMotionObjC, FMMotionObj, "MotionObject(Motion)", _FMMotionObjDependencies, nullptr)
u32 FlowModuleMotionObjC::GSStart() {
  LLMotObjInit();
  return 1;
}
u32 FlowModuleMotionObjC::GSStop() {
  LLMotObjShutdown();
  return 1;
}

// ---- FMTexture
static const FlowModuleListEntryT _FMTextureDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleTextureC, FMTexture, "Texture", _FMTextureDependencies, nullptr)
u32 FlowModuleTextureC::GSStart() {
  TexInit(1, 1, 1);
  return 1;
}
u32 FlowModuleTextureC::GSStop() {
  TexShutdown();
  return 1;
}

// ---- FMVRAM
static const FlowModuleListEntryT _FMVRAMDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleVRAMC, FMVRAM, "VRAM", _FMVRAMDependencies, nullptr)
u32 FlowModuleVRAMC::GSStart() {
  static const VramInitBlock_t block = {1};
  VramInit(&block);
  return 1;
}
u32 FlowModuleVRAMC::GSStop() {
  VramShutdown();
  return 1;
}

// ---- FMVRAMHeapFE
static const FlowModuleListEntryT _FMVRAMHeapFEDependencies[] = {{&FMVRAM}, {nullptr}};
// Modules that draw screens list this marker instead of FMVRAM and reach the VRAM set-up through
// it.
GS_DEFINE_MARKER_FLOW_MODULE(FlowModuleVRAMHeapFEC, FMVRAMHeapFE, "VRAMHeapFE", _FMVRAMHeapFEDependencies, nullptr)

// ---- FMViewport
static const FlowModuleListEntryT _FMViewportDependencies[] = {{&FMMatrix}, {&FMObject}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleViewportC, FMViewport, "Viewport", _FMViewportDependencies, nullptr)
u32 FlowModuleViewportC::GSStart() {
  static const VptInitBlock_t block = {5, 12, 80, 0, 8, nullptr};
  VptInit(&block);
  VptManagerInit();
  return 1;
}
u32 FlowModuleViewportC::GSStop() {
  // The viewport manager was started on top of the viewports, so it is shut down before them.
  VptManagerShutdown();
  VptShutdown();
  return 1;
}
