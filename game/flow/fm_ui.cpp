// Flow modules: user interface.
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gamemanager.h"
#include "ui/customcar/customcarmem.h"
#include "ui/fe3d/uiscarobj.h"
#include "ui/host/uiservices.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"
#include "game/flow/fmmodules.h"

// ---- UI mode start-ups
struct _FenraLibraryT {
  // The id is the number by which code asks for items of this library, as kSmallNumLibrary does
  // with 3. It must be unique within one table.
  u16 id;
  const char* pFile;
  FenraLibraryTypeE type;
};
// Front-end libraries. Id 3 is left out because it appears only in the in-game table.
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
// In-game libraries. Ids 10 and 11 name the same files as in the front-end table, but 10 is opened
// ahead here instead of being read asynchronously. The two tables do not meet, since FMFenra and
// FMFenraInGame exclude each other.
static const _FenraLibraryT _FMFenraInGameLibraries[] = {
    {3, "DRIVSNUM.DAT", FENRA_LIBTYPE_PREOPEN},
    {10, "RACELOGO.DAT", FENRA_LIBTYPE_PREOPEN},
    {11, "UI_CARS.DAT", FENRA_LIBTYPE_ASYNC},
};
static const u16 _FMFenraPreloads[] = {0, 1, 2, 4, 5, 6, 9, 13, 15, 18, 20};
// The groups preloaded in every in-game situation; _FMFenraInGameSituation adds at most one more.
static const u16 _FMFenraInGamePreloads[] = {0, 2, 10};
// These groups go through VuiFakePreloadGroup with a file name, in the front end and in game
// alike. Their ids, 3 and 12, appear in neither preload list.
static const VuiGroupT _FMFenraGroups[] = {{3, "libsstre.dat"}, {12, "scrloade.dat"}};

// Picks the front-end loader movie from the started groups, first match first, and loads it into
// _level0. It is more than a lookup: the prologue branch also starts and stops flow groups, so
// calling it again may give a different movie.
static void _FMFenraLoadLoader() {
  const char* loader = "screens/temp/loader";
  if (flowManager.IsGroupStarted(FG_CAREER)) {
    loader = "screens/temp/loaderstory";
  } else if (flowManager.IsGroupStarted(FG_DRAVIN)) {
    // Same movie as the default, yet the test matters: it keeps the season and later branches from
    // being tried while FG_DRAVIN is started.
    loader = "screens/temp/loader";
  } else if (flowManager.IsGroupStarted(FG_SEASON)) {
    loader = "screens/temp/loaderseason";
  } else if (flowManager.IsGroupStarted(FG_LIGHTNING)) {
    loader = "screens/temp/loaderlight";
  } else if (flowManager.IsGroupStarted(FG_SPEED_ZONE)) {
    loader = "screens/temp/loaderszone";
  } else if (flowManager.IsGroupStarted(FG_PROLOGUE)) {
    // The prologue leads into the career unless it was started from 1 or its destination is 0. For
    // example, started from 2 with destination 3 starts the career group and picks loaderstoryset,
    // while started from 1 keeps the plain loader whatever the destination.
    if (!(MsgPrologueGetStartedFrom() == 1 || MsgPrologueGetDestination() == 0)) {
      flowManager.StartGroup(FG_CAREER, -1);
      loader = "screens/temp/loaderstoryset";
    }
    // Stopped in both cases, and after the career group has been started, so in the hand-over the
    // career is already running when the prologue ends.
    flowManager.StopGroup(FG_PROLOGUE);
  }
  VuiLoad(loader, "_level0");
}

static void _FMFenraSeedRand() { IvoxSeedRand(MathGetRandomSeed()); }

static void _FMFenraSetLibraries() {
  for (const _FenraLibraryT& l : _FMFenraLibraries) VuiSetLibrary(l.id, l.pFile, l.type);
}

static void _FMFenraSetFMVLibraries() { VuiSetFMVLibrary(0, "UIFMV.DAT", 0, 0); }

static void _FMFenraSetGroups() {
  for (u16 g : _FMFenraPreloads) VuiPreloadGroup(g);
  for (const VuiGroupT& g : _FMFenraGroups) VuiFakePreloadGroup(&g);
}

// Brings up front-end mode 1. The libraries are registered after VuiStart and before the groups
// are preloaded, and the loader movie comes last, because choosing it may change the started
// groups.
static void _FMFenraStart() {
  _FMFenraSeedRand();
  VuiStart(1);
  _FMFenraSetLibraries();
  _FMFenraSetFMVLibraries();
  _FMFenraSetGroups();
  _FMFenraLoadLoader();
}

// The in-game situation decides one more preload group and the loader movie;
// the first match wins. Null loader and group -1 when nothing matches.
struct _FMFenraInGameSituationT {
  s32 preload;
  const char* loader;
};
static _FMFenraInGameSituationT _FMFenraInGameSituation() {
  // Lightning, speed zone and prologue are tested before the career and season groups. If
  // lightning runs together with the career, the result is group 11 and loaderiglight, not group
  // 17.
  if (flowManager.IsGroupStarted(FG_LIGHTNING)) return {11, "screens/temp/loaderiglight"};
  if (flowManager.IsGroupStarted(FG_SPEED_ZONE)) return {19, "screens/temp/loaderigszone"};
  if (flowManager.IsGroupStarted(FG_PROLOGUE)) return {16, "screens/temp/loaderigprologue"};
  if (flowManager.IsGroupStarted(FG_CAREER) || flowManager.IsGroupStarted(FG_SEASON) ||
      flowManager.IsGroupStarted(FG_DRAVIN) || flowManager.IsGroupStarted(FG_QUICK_RACE))
    return {17, "screens/temp/loaderig"};
  // Game mode 3 counts only when none of the groups above is started.
  if (GameGetGameMode() == 3) return {8, "screens/temp/loaderdemo"};
  return {-1, nullptr};
}

static void _FMFenraInGameSetLibraries() {
  for (const _FenraLibraryT& l : _FMFenraInGameLibraries) VuiSetLibrary(l.id, l.pFile, l.type);
}

static void _FMFenraInGameSetGroups() {
  for (u16 g : _FMFenraInGamePreloads) VuiPreloadGroup(g);
  for (const VuiGroupT& g : _FMFenraGroups) VuiFakePreloadGroup(&g);
  // The situation is worked out here and once more in _FMFenraInGameLoadLoader. The preload group
  // and the movie agree as long as no flow group changes between the two calls.
  const s32 preload = _FMFenraInGameSituation().preload;
  // The sign is tested before the cast, because -1 as a u16 would become 65535 and be taken for a
  // group.
  if (preload >= 0) VuiPreloadGroup(u16(preload));
}

static void _FMFenraInGameLoadLoader() {
  if (const char* loader = _FMFenraInGameSituation().loader) VuiLoad(loader, "_level0");
}

// In-game counterpart of _FMFenraStart, in mode 2. It neither seeds the random numbers nor sets a
// video library, and it initialises the transitions once the loader movie has been loaded.
static void _FMFenraInGameStart() {
  VuiStart(2);
  _FMFenraInGameSetLibraries();
  _FMFenraInGameSetGroups();
  _FMFenraInGameLoadLoader();
  TransitionInit();
}

// ---- FMFenra
static const FlowModuleListEntryT _FMFenraDependencies[] = {{&FMViewport}, {&FMCamera}, {&FMFont}, {&FMVRAMHeapFE}, {&FMServiceManager}, {nullptr}};
// The front-end, boot and in-game UI modules each name the other two here, so that a single UI
// mode is up at a time. A further mode has to be added to all of these lists.
static const FlowModuleListEntryT _FMFenraAntiDependencies[] = {{&FMFenraBoot}, {&FMFenraInGame}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleFenraC, FMFenra, "Fenra", _FMFenraDependencies, _FMFenraAntiDependencies)
u32 FlowModuleFenraC::GSStart() {
  _FMFenraStart();
  return 1;
}
u32 FlowModuleFenraC::GSStop() {
  // Preloads are released while the UI is still up. The argument of VuiStop must match the mode
  // given to VuiStart: 0 for boot, 1 for the front end, 2 in game.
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
  // Boot loads its movie without registering libraries or preloading groups, so nothing has to be
  // released before VuiStop.
  VuiLoad("screens/boot/loaderboot", "_level0");
  return 1;
}
u32 FlowModuleFenraBootC::GSStop() {
  VuiStop(0);
  return 1;
}

// ---- FMFenraInGame
static const FlowModuleListEntryT _FMFenraInGameDependencies[] = {{&FMViewport}, {&FMCamera}, {&FMFont}, {&FMVRAMHeapFE}, {nullptr}};
// Also excludes the 3D custom car module, which depends on the front-end UI and so cannot run
// beside the in-game one.
static const FlowModuleListEntryT _FMFenraInGameAntiDependencies[] = {{&FMFenra}, {&FMFenraBoot}, {&FMFenraVeltraCustom3D}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleFenraInGameC, FMFenraInGame, "FenraInGame", _FMFenraInGameDependencies, _FMFenraInGameAntiDependencies)
u32 FlowModuleFenraInGameC::GSStart() {
  _FMFenraInGameStart();
  return 1;
}
u32 FlowModuleFenraInGameC::GSStop() {
  // Level 4 is cleared before the preloads are released and the UI stops. The loader movie of
  // GSStart went into _level0, so this is a different level.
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
  // The object exists from start to stop of the module, while FMFenra, its dependency, is up.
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
  // The front-end UI and the keyboard module both list this module as a dependency, so the
  // instance has to outlive them.
  Service::ManagerConcreteC::CreateInstance(200);
  return 1;
}
u32 FlowModuleServiceManagerC::GSStop() {
  Service::ManagerConcreteC::DestroyInstance();
  return 1;
}

// ---- FMSmallNum
// The driver-number images of the HUD: library 3 items named by the number
// of every car in the race, plus the shared items 204 to 206.
namespace {
constexpr u16 kSmallNumLibrary = 3;
constexpr s32 kSmallNumSharedItems[] = {204, 205, 206};
// Bound to the placeholder of the cursor query, which keeps only rows whose 'DILP' differs from
// it.
constexpr s32 kCarsInRace = -2;  // a 'DILP' of -2 is a car nobody drives

// declare :cursor cursor for select * from 'KSRC' inner join 'PMRC' on 'PMRC'.'DIRC' = 'KSRC'.'DIRC'
//   where 'PMRC'.'DILP' != :i32 and 'PMRC'.'NTSC' = 'KSRC'.'NXTC'
constexpr char kSqlSmallNumCursor[] =
    "\xA4 \x8A \xA7 \xA9 \x91 * \x96 'KSRC' \x98 \x99 'PMRC' \x9D 'PMRC'.'DIRC' = 'KSRC'.'DIRC' \x94 "
    "'PMRC'.'DILP' != \x82 \xB8 'PMRC'.'NTSC' = 'KSRC'.'NXTC'";
// fetch next :cursor 'KSRC'.'DINC' into :i32
constexpr char kSqlSmallNumFetch[] = "\x93 next \x8A 'KSRC'.'DINC' \x97 \x82";

// Kept only while the module starts or stops.
struct _gmSmallNumDataT {
  // One cursor is shared by the helpers below. They must run in the order create, then load or
  // release, then destroy, since each fetch moves the cursor on by a row.
  QDbExprCursor_t cursor;
  u16 numRows;
};
_gmSmallNumDataT _gmSmallNum_Data;

void _SmallNumCreateCursor() {
  // Wipes the cursor and row count of the previous run, so a failed query leaves zero rows if it
  // reports none.
  _gmSmallNum_Data = {};
  QDbReturn_t ret{};
  QDbCompilePerformOp(&ret, kSqlSmallNumCursor, &_gmSmallNum_Data.cursor, kCarsInRace);
  _gmSmallNum_Data.numRows = u16(ret.rowsAffected);
}

// The next car's number, or -1 when the cursor has none.
s32 _SmallNumFetch() {
  // Stays -1 if the fetch writes nothing, so callers can treat any negative number as the end.
  s32 n = -1;
  if (QDbCompilePerformOp(nullptr, kSqlSmallNumFetch, &_gmSmallNum_Data.cursor, &n) != QDB_ERROR_NONE) return -1;
  return n;
}

void _SmallNumDestroyCursor() { QDbSQLDestroyCursor(&_gmSmallNum_Data.cursor); }

void _SmallNumLoad() {
  // Item 0 is loaded whatever the cars are. A race with the numbers 8, 24 and 48 loads items 0, 8,
  // 24, 48, 204, 205 and 206.
  VuiLoadLibraryItem(kSmallNumLibrary, 0);
  for (u16 row = 0; row < _gmSmallNum_Data.numRows; ++row) {
    const s32 n = _SmallNumFetch();
    // Ends the loop early if the cursor runs out before the counted rows; the shared items below
    // are still loaded.
    if (n < 0) break;
    VuiLoadLibraryItem(kSmallNumLibrary, n);
  }
  for (s32 item : kSmallNumSharedItems) VuiLoadLibraryItem(kSmallNumLibrary, item);
}

// Numbers 207 to 210 are released twice; the item counts stop at zero.
void _SmallNumRelease() {
  VuiUnloadLibraryItem(kSmallNumLibrary, 0);
  // Walks the rows as _SmallNumLoad does. Two cars with the same number load its item twice, and
  // it is released once for each of them here, which keeps the counts even.
  for (u16 row = 0; row < _gmSmallNum_Data.numRows; ++row) {
    const s32 n = _SmallNumFetch();
    if (n < 0) break;
    VuiUnloadLibraryItem(kSmallNumLibrary, n);
    if (n >= 207 && n <= 210) VuiUnloadLibraryItem(kSmallNumLibrary, n);
  }
  for (s32 item : kSmallNumSharedItems) VuiUnloadLibraryItem(kSmallNumLibrary, item);
}
}  // namespace

static const FlowModuleListEntryT _FMSmallNumDependencies[] = {{&FMGameManager}, {&FMFenraInGame}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSmallNumC, FMSmallNum, "SmallNum", _FMSmallNumDependencies, nullptr)
u32 FlowModuleSmallNumC::GSStart() {
  _SmallNumCreateCursor();
  _SmallNumLoad();
  _SmallNumDestroyCursor();
  return 1;
}
u32 FlowModuleSmallNumC::GSStop() {
  // No list of loaded items is kept; the query is run again instead. The releases match the loads
  // only while the race tables still hold the same cars, so the race data must not change between
  // start and stop.
  _SmallNumCreateCursor();
  _SmallNumRelease();
  _SmallNumDestroyCursor();
  return 1;
}

// ---- FMUISCarObj
static const FlowModuleListEntryT _FMUISCarObjDependencies[] = {{&FMResource}, {&FMCarResource}, {&FMCarResourceFE}, {&FMFenra}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleUISCarObjC, FMUISCarObj, "UISCarObj", _FMUISCarObjDependencies, nullptr)
u32 FlowModuleUISCarObjC::GSStart() {
  UISCarObjInitModel();
  BakeableCarC::InitCars(0, 1);
  // Reads item 0 of slot 1, the file opened by FMCarResourceFE; that module must therefore be
  // started first.
  TexMatTypeHdr_t* t = static_cast<TexMatTypeHdr_t*>(ResLoad(ResManGetResource(1), 0, 1));
  // The renderer takes relocated texture files.
  if (t) TexMipmapRelocate(t, ResGetSize(ResManGetResource(1), 0));
  // Slots 0 to 3 share the one stock texture, which is why it is relocated once, before the loop.
  // If the load gave null, the relocation is skipped and the slots receive null.
  for (s32 slot = 0; slot < 4; ++slot) UISCarObjInitTexture(t, slot);
  // No custom texture: the paint slots stay empty rather than show the stock one.
  TexMatTypeHdr_t* custom = nullptr;
  // The pointer is set back to null on failure, in case the call wrote to it before failing.
  if (!CustomCarMemGetCustomTextureSlot(0, &custom)) custom = nullptr;
  for (s32 slot = 4; slot < 8; ++slot) UISCarObjInitTexture(custom, slot);
  return 1;
}
u32 FlowModuleUISCarObjC::GSStop() {
  // All eight slots let go of their textures before the stock file is unloaded, because slots 0 to
  // 3 still point into it.
  for (s32 slot = 0; slot < 8; ++slot) UISCarObjShutdownTexture(slot);
  // The check covers a start in which the load failed, where there is nothing to unload.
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
  // The frame is synced before the vsync settings are changed. GSStop does not undo them, so they
  // stay in force after the module stops.
  GlibSyncFrame();
  GlibVsync(1);
  GlibSetVsyncFlipEnable(1);
  return 1;
}
u32 FlowModuleUIStudioC::GSStop() {
  return 1;
}
