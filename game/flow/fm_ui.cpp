// Flow modules: user interface.
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/maths/maths.h"
#include "game/flow/gamemanager.h"
#include "ui/host/uiservices.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"
#include "game/flow/fmmodules.h"

// ---- UI mode start-ups
struct _FenraLibraryT {
  u16 id;
  const char* pFile;
  FenraLibraryTypeE type;
};
static const _FenraLibraryT _FMFenraLibraries[] = {
    {1, "DRIVNUMB.DAT", FENRA_LIBTYPE_PREOPEN}, {2, "TRCKLOGO.DAT", FENRA_LIBTYPE_ASYNC},
    {4, "TRCKPICT.DAT", FENRA_LIBTYPE_ASYNC},   {5, "SPONLOGO.DAT", FENRA_LIBTYPE_ASYNC},
    {6, "PLATSLRG.DAT", FENRA_LIBTYPE_ASYNC},   {7, "PLATSSML.DAT", FENRA_LIBTYPE_ASYNC},
    {8, "EVSELART.DAT", FENRA_LIBTYPE_ASYNC},   {9, "HOCIMG.DAT", FENRA_LIBTYPE_ASYNC},
    {10, "RACELOGO.DAT", FENRA_LIBTYPE_ASYNC},  {11, "UI_CARS.DAT", FENRA_LIBTYPE_ASYNC},
    {12, "TROPHIES.DAT", FENRA_LIBTYPE_ASYNC},  {13, "BACKPICT.DAT", FENRA_LIBTYPE_ASYNC},
    {14, "TROPHYBG.DAT", FENRA_LIBTYPE_ASYNC},  {15, "CHALSTIL.DAT", FENRA_LIBTYPE_ASYNC},
    {16, "MERCHIMG.DAT", FENRA_LIBTYPE_PREOPEN},
};
static const _FenraLibraryT _FMFenraInGameLibraries[] = {
    {3, "DRIVSNUM.DAT", FENRA_LIBTYPE_PREOPEN},
    {10, "RACELOGO.DAT", FENRA_LIBTYPE_PREOPEN},
    {11, "UI_CARS.DAT", FENRA_LIBTYPE_ASYNC},
};
static const u16 _FMFenraPreloads[] = {0, 1, 2, 4, 5, 6, 9, 13, 15, 18, 20};
static const u16 _FMFenraInGamePreloads[] = {0, 2, 10};
static const VuiGroupT _FMFenraGroups[] = {{3, "libsstre.dat"}, {12, "scrloade.dat"}};

static void _FMFenraLoadLoader() {
  const char* loader = "screens/temp/loader";
  if (flowManager.IsGroupStarted(FG_CAREER)) {
    loader = "screens/temp/loaderstory";
  } else if (flowManager.IsGroupStarted(FG_DRAVIN)) {
    loader = "screens/temp/loader";
  } else if (flowManager.IsGroupStarted(FG_SEASON)) {
    loader = "screens/temp/loaderseason";
  } else if (flowManager.IsGroupStarted(FG_LIGHTNING)) {
    loader = "screens/temp/loaderlight";
  } else if (flowManager.IsGroupStarted(FG_SPEED_ZONE)) {
    loader = "screens/temp/loaderszone";
  } else if (flowManager.IsGroupStarted(FG_PROLOGUE)) {
    if (!(MsgPrologueGetStartedFrom() == 1 || MsgPrologueGetDestination() == 0)) {
      flowManager.StartGroup(FG_CAREER, -1);
      loader = "screens/temp/loaderstoryset";
    }
    flowManager.StopGroup(FG_PROLOGUE);
  }
  VuiLoad(loader, "_level0");
}

static void _FMFenraStart() {
  IvoxSeedRand(MathGetRandomSeed());
  VuiStart(1);
  for (const _FenraLibraryT& l : _FMFenraLibraries) VuiSetLibrary(l.id, l.pFile, l.type);
  VuiSetFMVLibrary(0, "UIFMV.DAT", 0, 0);
  for (u16 g : _FMFenraPreloads) VuiPreloadGroup(g);
  for (const VuiGroupT& g : _FMFenraGroups) VuiFakePreloadGroup(&g);
  _FMFenraLoadLoader();
}

static void _FMFenraInGameStart() {
  VuiStart(2);
  for (const _FenraLibraryT& l : _FMFenraInGameLibraries) VuiSetLibrary(l.id, l.pFile, l.type);
  for (u16 g : _FMFenraInGamePreloads) VuiPreloadGroup(g);
  for (const VuiGroupT& g : _FMFenraGroups) VuiFakePreloadGroup(&g);
  auto modeGroup = [] {
    return flowManager.IsGroupStarted(FG_CAREER) || flowManager.IsGroupStarted(FG_SEASON) ||
           flowManager.IsGroupStarted(FG_DRAVIN) || flowManager.IsGroupStarted(FG_QUICK_RACE);
  };
  s32 preload = -1;
  const char* loader = nullptr;
  if (flowManager.IsGroupStarted(FG_LIGHTNING)) {
    preload = 11, loader = "screens/temp/loaderiglight";
  } else if (flowManager.IsGroupStarted(FG_SPEED_ZONE)) {
    preload = 19, loader = "screens/temp/loaderigszone";
  } else if (flowManager.IsGroupStarted(FG_PROLOGUE)) {
    preload = 16, loader = "screens/temp/loaderigprologue";
  } else if (modeGroup()) {
    preload = 17, loader = "screens/temp/loaderig";
  } else if (GameGetGameMode() == 3) {
    preload = 8, loader = "screens/temp/loaderdemo";
  }
  if (preload >= 0) VuiPreloadGroup(u16(preload));
  if (loader) VuiLoad(loader, "_level0");
  TransitionInit();
}

// ---- FMFenra
static const FlowModuleListEntryT _FMFenraDependencies[] = {{&FMViewport}, {&FMCamera}, {&FMFont}, {&FMVRAMHeapFE}, {&FMServiceManager}, {nullptr}};
static const FlowModuleListEntryT _FMFenraAntiDependencies[] = {{&FMFenraBoot}, {&FMFenraInGame}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleFenraC, FMFenra, "Fenra", _FMFenraDependencies, _FMFenraAntiDependencies)
u32 FlowModuleFenraC::GSStart() {
  _FMFenraStart();
  return 1;
}
u32 FlowModuleFenraC::GSStop() {
  VuiReleasePreloads();
  VuiStop(1);
  return 1;
}

// ---- FMFenraBoot
static const FlowModuleListEntryT _FMFenraBootDependencies[] = {{&FMViewport}, {&FMCamera}, {&FMFont}, {&FMVRAMHeapFE}, {nullptr}};
static const FlowModuleListEntryT _FMFenraBootAntiDependencies[] = {{&FMFenra}, {&FMFenraInGame}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleFenraBootC, FMFenraBoot, "FenraBoot", _FMFenraBootDependencies, _FMFenraBootAntiDependencies)
u32 FlowModuleFenraBootC::GSStart() {
  VuiStart(0);
  VuiLoad("screens/boot/loaderboot", "_level0");
  return 1;
}
u32 FlowModuleFenraBootC::GSStop() {
  VuiStop(0);
  return 1;
}

// ---- FMFenraInGame
static const FlowModuleListEntryT _FMFenraInGameDependencies[] = {{&FMViewport}, {&FMCamera}, {&FMFont}, {&FMVRAMHeapFE}, {nullptr}};
static const FlowModuleListEntryT _FMFenraInGameAntiDependencies[] = {{&FMFenra}, {&FMFenraBoot}, {&FMFenraVeltraCustom3D}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleFenraInGameC, FMFenraInGame, "FenraInGame", _FMFenraInGameDependencies, _FMFenraInGameAntiDependencies)
u32 FlowModuleFenraInGameC::GSStart() {
  _FMFenraInGameStart();
  return 1;
}
u32 FlowModuleFenraInGameC::GSStop() {
  VuiUnload("_level4");
  VuiReleasePreloads();
  VuiStop(2);
  return 1;
}

// ---- FMFenraVeltraCustom3D
static const FlowModuleListEntryT _FMFenraVeltraCustom3DDependencies[] = {{&FMFenra}, {&FMViewport}, {&FMCamera}, {nullptr}};
static const FlowModuleListEntryT _FMFenraVeltraCustom3DAntiDependencies[] = {{&FMFenraInGame}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleFenraVeltraCustom3DC, FMFenraVeltraCustom3D, "FenraVELTRACustom3D", _FMFenraVeltraCustom3DDependencies, _FMFenraVeltraCustom3DAntiDependencies)
u32 FlowModuleFenraVeltraCustom3DC::GSStart() {
  FenraVeltraCustom3DC::Create();
  return 1;
}
u32 FlowModuleFenraVeltraCustom3DC::GSStop() {
  FenraVeltraCustom3DC::Destroy();
  return 1;
}

// ---- FMBakingFactory
static const FlowModuleListEntryT _FMBakingFactoryDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleBakingFactoryC, FMBakingFactory, "Baking Factory", _FMBakingFactoryDependencies, nullptr)
u32 FlowModuleBakingFactoryC::GSStart() {
  BakingFactoryC::Init();
  return 1;
}
u32 FlowModuleBakingFactoryC::GSStop() {
  BakingFactoryC::Shutdown();
  return 1;
}

// ---- FMKivShared
static const FlowModuleListEntryT _FMKivSharedDependencies[] = {{nullptr}};
static const FlowModuleListEntryT _FMKivSharedAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleKivSC, FMKivShared, "Kiv Shared", _FMKivSharedDependencies, _FMKivSharedAntiDependencies)
u32 FlowModuleKivSC::GSStart() {
  UIListenerInit();
  return 1;
}
u32 FlowModuleKivSC::GSStop() {
  UIListenerShutdown();
  return 1;
}

// ---- FMKeyboard
static const FlowModuleListEntryT _FMKeyboardDependencies[] = {{&FMServiceManager}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleKeyboardC, FMKeyboard, "Keyboard", _FMKeyboardDependencies, nullptr)
u32 FlowModuleKeyboardC::GSStart() {
  Keyboard::USPIAbstractC::CreateInstance();
  return 1;
}
u32 FlowModuleKeyboardC::GSStop() {
  Keyboard::USPIAbstractC::DestroyInstance();
  return 1;
}

// ---- FMServiceManager
static const FlowModuleListEntryT _FMServiceManagerDependencies[] = {{&FMOnlineMemory}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleServiceManagerC, FMServiceManager, "ServiceManager", _FMServiceManagerDependencies, nullptr)
u32 FlowModuleServiceManagerC::GSStart() {
  Service::ManagerConcreteC::CreateInstance(200);
  return 1;
}
u32 FlowModuleServiceManagerC::GSStop() {
  Service::ManagerConcreteC::DestroyInstance();
  return 1;
}

// ---- FMSmallNum
static const FlowModuleListEntryT _FMSmallNumDependencies[] = {{&FMGameManager}, {&FMFenraInGame}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSmallNumC, FMSmallNum, "SmallNum", _FMSmallNumDependencies, nullptr)
u32 FlowModuleSmallNumC::GSStart() { return 1; }
u32 FlowModuleSmallNumC::GSStop() { return 1; }

// ---- FMUISCarObj
static const FlowModuleListEntryT _FMUISCarObjDependencies[] = {{&FMResource}, {&FMCarResource}, {&FMCarResourceFE}, {&FMFenra}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleUISCarObjC, FMUISCarObj, "UISCarObj", _FMUISCarObjDependencies, nullptr)
u32 FlowModuleUISCarObjC::GSStart() {
  UISCarObjInitModel();
  BakeableCarC::InitCars(0, 1);
  TMTexture_t* t = static_cast<TMTexture_t*>(ResLoad(ResManGetResource(1), 0, 1));
  for (s32 slot = 0; slot < 4; ++slot) UISCarObjInitTexture(t, slot);
  t = CustomCarMemGetCustomTextureSlot(0);
  for (s32 slot = 4; slot < 8; ++slot) UISCarObjInitTexture(t, slot);
  return 1;
}
u32 FlowModuleUISCarObjC::GSStop() {
  for (s32 slot = 0; slot < 8; ++slot) UISCarObjShutdownTexture(slot);
  if (ResIsLoaded(ResManGetResource(1), 0)) ResUnLoad(ResManGetResource(1), 0);
  BakeableCarC::ShutdownCars();
  UISCarObjShutdownModel();
  return 1;
}

// ---- FMUIStudio
static const FlowModuleListEntryT _FMUIStudioDependencies[] = {{&FMGlib}, {&FMGlibRender}, {&FMViewport}, {&FMCamera}, {&FMTexture}, {&FMFont}, {&FMObject}, {&FMVRAMHeapFE}, {&FMPeripheral}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleUIStudioC, FMUIStudio, "UIStudio", _FMUIStudioDependencies, nullptr)
u32 FlowModuleUIStudioC::GSStart() {
  TransitionInit();
  GlibSyncFrame();
  GlibVsync(1);
  GlibSetVsyncFlipEnable(1);
  return 1;
}
u32 FlowModuleUIStudioC::GSStop() { return 1; }
