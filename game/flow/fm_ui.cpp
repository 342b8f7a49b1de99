// Flow modules: user interface.
#include "game/flow/fmmodules.h"

// ---- FMFenra
static const FlowModuleListEntryT _FMFenraDependencies[] = {{&FMViewport}, {&FMCamera}, {&FMFont}, {&FMVRAMHeapFE}, {&FMServiceManager}, {nullptr}};
static const FlowModuleListEntryT _FMFenraAntiDependencies[] = {{&FMFenraBoot}, {&FMFenraInGame}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleFenraC, FMFenra, "Fenra", _FMFenraDependencies, _FMFenraAntiDependencies)
u32 FlowModuleFenraC::GSStart() { return 1; }
u32 FlowModuleFenraC::GSStop() { return 1; }

// ---- FMFenraBoot
static const FlowModuleListEntryT _FMFenraBootDependencies[] = {{&FMViewport}, {&FMCamera}, {&FMFont}, {&FMVRAMHeapFE}, {nullptr}};
static const FlowModuleListEntryT _FMFenraBootAntiDependencies[] = {{&FMFenra}, {&FMFenraInGame}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleFenraBootC, FMFenraBoot, "FenraBoot", _FMFenraBootDependencies, _FMFenraBootAntiDependencies)
u32 FlowModuleFenraBootC::GSStart() { return 1; }
u32 FlowModuleFenraBootC::GSStop() { return 1; }

// ---- FMFenraInGame
static const FlowModuleListEntryT _FMFenraInGameDependencies[] = {{&FMViewport}, {&FMCamera}, {&FMFont}, {&FMVRAMHeapFE}, {nullptr}};
static const FlowModuleListEntryT _FMFenraInGameAntiDependencies[] = {{&FMFenra}, {&FMFenraBoot}, {&FMFenraVeltraCustom3D}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleFenraInGameC, FMFenraInGame, "FenraInGame", _FMFenraInGameDependencies, _FMFenraInGameAntiDependencies)
u32 FlowModuleFenraInGameC::GSStart() { return 1; }
u32 FlowModuleFenraInGameC::GSStop() { return 1; }

// ---- FMFenraVeltraCustom3D
static const FlowModuleListEntryT _FMFenraVeltraCustom3DDependencies[] = {{&FMFenra}, {&FMViewport}, {&FMCamera}, {nullptr}};
static const FlowModuleListEntryT _FMFenraVeltraCustom3DAntiDependencies[] = {{&FMFenraInGame}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleFenraVeltraCustom3DC, FMFenraVeltraCustom3D, "FenraVELTRACustom3D", _FMFenraVeltraCustom3DDependencies, _FMFenraVeltraCustom3DAntiDependencies)
u32 FlowModuleFenraVeltraCustom3DC::GSStart() { return 1; }
u32 FlowModuleFenraVeltraCustom3DC::GSStop() { return 1; }

// ---- FMBakingFactory
static const FlowModuleListEntryT _FMBakingFactoryDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleBakingFactoryC, FMBakingFactory, "Baking Factory", _FMBakingFactoryDependencies, nullptr)
u32 FlowModuleBakingFactoryC::GSStart() { return 1; }
u32 FlowModuleBakingFactoryC::GSStop() { return 1; }

// ---- FMKivShared
static const FlowModuleListEntryT _FMKivSharedDependencies[] = {{nullptr}};
static const FlowModuleListEntryT _FMKivSharedAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleKivSC, FMKivShared, "Kiv Shared", _FMKivSharedDependencies, _FMKivSharedAntiDependencies)
u32 FlowModuleKivSC::GSStart() { return 1; }
u32 FlowModuleKivSC::GSStop() { return 1; }

// ---- FMKeyboard
static const FlowModuleListEntryT _FMKeyboardDependencies[] = {{&FMServiceManager}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleKeyboardC, FMKeyboard, "Keyboard", _FMKeyboardDependencies, nullptr)
u32 FlowModuleKeyboardC::GSStart() { return 1; }
u32 FlowModuleKeyboardC::GSStop() { return 1; }

// ---- FMServiceManager
static const FlowModuleListEntryT _FMServiceManagerDependencies[] = {{&FMOnlineMemory}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleServiceManagerC, FMServiceManager, "ServiceManager", _FMServiceManagerDependencies, nullptr)
u32 FlowModuleServiceManagerC::GSStart() { return 1; }
u32 FlowModuleServiceManagerC::GSStop() { return 1; }

// ---- FMSmallNum
static const FlowModuleListEntryT _FMSmallNumDependencies[] = {{&FMGameManager}, {&FMFenraInGame}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSmallNumC, FMSmallNum, "SmallNum", _FMSmallNumDependencies, nullptr)
u32 FlowModuleSmallNumC::GSStart() { return 1; }
u32 FlowModuleSmallNumC::GSStop() { return 1; }

// ---- FMUISCarObj
static const FlowModuleListEntryT _FMUISCarObjDependencies[] = {{&FMResource}, {&FMCarResource}, {&FMCarResourceFE}, {&FMFenra}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleUISCarObjC, FMUISCarObj, "UISCarObj", _FMUISCarObjDependencies, nullptr)
u32 FlowModuleUISCarObjC::GSStart() { return 1; }
u32 FlowModuleUISCarObjC::GSStop() { return 1; }

// ---- FMUIStudio
static const FlowModuleListEntryT _FMUIStudioDependencies[] = {{&FMGlib}, {&FMGlibRender}, {&FMViewport}, {&FMCamera}, {&FMTexture}, {&FMFont}, {&FMObject}, {&FMVRAMHeapFE}, {&FMPeripheral}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleUIStudioC, FMUIStudio, "UIStudio", _FMUIStudioDependencies, nullptr)
u32 FlowModuleUIStudioC::GSStart() { return 1; }
u32 FlowModuleUIStudioC::GSStop() { return 1; }
