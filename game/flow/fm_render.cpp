// Flow modules: rendering engine.
#include "game/flow/fmmodules.h"

// ---- FMAnim
static const FlowModuleListEntryT _FMAnimDependencies[] = {{&FMMotionObj}, {&FMSharedMemAnimSound}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleAnimC, FMAnim, "Animation", _FMAnimDependencies, nullptr)
u32 FlowModuleAnimC::GSStart() { return 1; }
u32 FlowModuleAnimC::GSStop() { return 1; }

// ---- FMAnimVictoryLane
static const FlowModuleListEntryT _FMAnimVictoryLaneDependencies[] = {{&FMGameManager}, {&FMGlib}, {&FMGlibRender}, {&FMMotionObj}, {&FMSharedMemAnimSound}, {&FMAnim}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleAnimVictoryLaneC, FMAnimVictoryLane, "AnimVictoryLane", _FMAnimVictoryLaneDependencies, nullptr)
u32 FlowModuleAnimVictoryLaneC::GSStart() { return 1; }
u32 FlowModuleAnimVictoryLaneC::GSStop() { return 1; }

// ---- FMCamera
static const FlowModuleListEntryT _FMCameraDependencies[] = {{&FMObject}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleCameraC, FMCamera, "Camera", _FMCameraDependencies, nullptr)
u32 FlowModuleCameraC::GSStart() { return 1; }
u32 FlowModuleCameraC::GSStop() { return 1; }

// ---- FMFont
static const FlowModuleListEntryT _FMFontDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleFontC, FMFont, "Font", _FMFontDependencies, nullptr)
u32 FlowModuleFontC::GSStart() { return 1; }
u32 FlowModuleFontC::GSStop() { return 1; }

// ---- FMGlib
static const FlowModuleListEntryT _FMGlibDependencies[] = {{&FMObject}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleGlibC, FMGlib, "Glib", _FMGlibDependencies, nullptr)
u32 FlowModuleGlibC::GSStart() { return 1; }
u32 FlowModuleGlibC::GSStop() { return 1; }

// ---- FMGlibRender
static const FlowModuleListEntryT _FMGlibRenderDependencies[] = {{&FMObject}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleGlibRenderC, FMGlibRender, "GlibRender", _FMGlibRenderDependencies, nullptr)
u32 FlowModuleGlibRenderC::GSStart() { return 1; }
u32 FlowModuleGlibRenderC::GSStop() { return 1; }

// ---- FMMotionObj
static const FlowModuleListEntryT _FMMotionObjDependencies[] = {{&FMDMShadow}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleMotionObjC, FMMotionObj, "MotionObject(Motion)", _FMMotionObjDependencies, nullptr)
u32 FlowModuleMotionObjC::GSStart() { return 1; }
u32 FlowModuleMotionObjC::GSStop() { return 1; }

// ---- FMTexture
static const FlowModuleListEntryT _FMTextureDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleTextureC, FMTexture, "Texture", _FMTextureDependencies, nullptr)
u32 FlowModuleTextureC::GSStart() { return 1; }
u32 FlowModuleTextureC::GSStop() { return 1; }

// ---- FMVRAM
static const FlowModuleListEntryT _FMVRAMDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleVRAMC, FMVRAM, "VRAM", _FMVRAMDependencies, nullptr)
u32 FlowModuleVRAMC::GSStart() { return 1; }
u32 FlowModuleVRAMC::GSStop() { return 1; }

// ---- FMVRAMHeapFE
static const FlowModuleListEntryT _FMVRAMHeapFEDependencies[] = {{&FMVRAM}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleVRAMHeapFEC, FMVRAMHeapFE, "VRAMHeapFE", _FMVRAMHeapFEDependencies, nullptr)
u32 FlowModuleVRAMHeapFEC::GSStart() { return 1; }
u32 FlowModuleVRAMHeapFEC::GSStop() { return 1; }

// ---- FMViewport
static const FlowModuleListEntryT _FMViewportDependencies[] = {{&FMMatrix}, {&FMObject}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleViewportC, FMViewport, "Viewport", _FMViewportDependencies, nullptr)
u32 FlowModuleViewportC::GSStart() { return 1; }
u32 FlowModuleViewportC::GSStop() { return 1; }
