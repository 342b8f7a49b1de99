// Flow modules: engine core services.
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/fileio/fileasync.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/object/object.h"
#include "Source/Common/osc/osc.h"
#include "Source/Common/sort/sort.h"
#include "Source/Common/system/sys.h"
#include "Source/NGC/main/llcache.h"
#include "Source/NGC/main/platform_main.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "game/flow/fmmodules.h"

// One virtual device: the name under "data/" first, then at the disc root.
static FilevDevice_t _FMFileIODevice;
// Holds a pointer to _FMFileIODevice, and its own address goes to FileSetDeviceList, so both have
// static storage: locals of GSStart would be gone once it returned.
static FilevDeviceList_t _FMFileIODeviceList;

// ---- FMDMA
static const FlowModuleListEntryT _FMDMADependencies[] = {{&FMObject}, {nullptr}};
// Marker module: it contributes a name and a dependency list and has no GSStart or GSStop body
// here. Dependency lists end with a nullptr entry, so a new dependency goes before that entry.
GS_DEFINE_MARKER_FLOW_MODULE(FlowModuleDMAC, FMDMA, "DMA", _FMDMADependencies, nullptr)

// ---- FMDMAMem
static const FlowModuleListEntryT _FMDMAMemDependencies[] = {{&FMObject}, {nullptr}};
GS_DEFINE_MARKER_FLOW_MODULE(FlowModuleDMAMemC, FMDMAMem, "DMAMem", _FMDMAMemDependencies, nullptr)

// ---- FMDMAResizeFEToRace
static const FlowModuleListEntryT _FMDMAResizeFEToRaceDependencies[] = {{&FMGlibRender}, {nullptr}};
GS_DEFINE_MARKER_FLOW_MODULE(FlowModuleDMAResizeFEToRaceC, FMDMAResizeFEToRace, "DMAResizeFEToRace", _FMDMAResizeFEToRaceDependencies, nullptr)

// ---- FMDMAResizeRaceToFE
static const FlowModuleListEntryT _FMDMAResizeRaceToFEDependencies[] = {{&FMGlibRender}, {nullptr}};
GS_DEFINE_MARKER_FLOW_MODULE(FlowModuleDMAResizeRaceToFEC, FMDMAResizeRaceToFE, "DMAResizeRaceToFE", _FMDMAResizeRaceToFEDependencies, nullptr)

// ---- FMDebug
static const FlowModuleListEntryT _FMDebugDependencies[] = {{nullptr}};
GS_DEFINE_MARKER_FLOW_MODULE(FlowModuleDebugC, FMDebug, "Debug", _FMDebugDependencies, nullptr)

// ---- FMFileCache
static const FlowModuleListEntryT _FMFileCacheDependencies[] = {{&FMFileIO}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleFileCacheC, FMFileCache, "FileCache", _FMFileCacheDependencies, nullptr)
u32 FlowModuleFileCacheC::GSStart() {
  // CacheInit is followed at once by CacheSuspend, so starting this module leaves a cache that
  // exists but is suspended. FMFileCacheProcess, which lists this module as its dependency, is
  // what resumes it; dropping the suspend would have the cache running before that module starts.
  CacheInit();
  CacheSuspend();
  return 1;
}
u32 FlowModuleFileCacheC::GSStop() {
  return 1;
}

// ---- FMFileCacheProcess
static const FlowModuleListEntryT _FMFileCacheProcessDependencies[] = {{&FMFileCache}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleFileCacheProcessC, FMFileCacheProcess, "FileCacheProcess", _FMFileCacheProcessDependencies, nullptr)
u32 FlowModuleFileCacheProcessC::GSStart() {
  CacheResume();
  return 1;
}
u32 FlowModuleFileCacheProcessC::GSStop() {
  // Puts the cache back in the state that the GSStart of FMFileCache left it in, so this module
  // can be stopped and started again without a new CacheInit.
  CacheSuspend();
  return 1;
}

// ---- FMFileIO
static const FlowModuleListEntryT _FMFileIODependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleFileIOC, FMFileIO, "FileIO", _FMFileIODependencies, nullptr)
u32 FlowModuleFileIOC::GSStart() {
  // Both structures are filled in full on each start, before their addresses are handed out. The
  // trailing 2 matches the two path prefixes, and the 1 in the device list matches its single
  // device; adding an entry means changing the count with it.
  _FMFileIODevice = {{1, 1}, {"data/", ""}, 2};
  _FMFileIODeviceList = {{&_FMFileIODevice}, 1};
  FileSetDeviceList(&_FMFileIODeviceList);
  // Selects the device by its index in the list registered just above. That list has one entry, so
  // 0 is the index to use.
  FileSetDefaultDevice(0);
  static FileInitParmT parms;
  // The struct is static and would keep the values of an earlier start, so it is reset here;
  // fields not assigned below hold their defaults when FileInit reads them.
  parms = FileInitParmT{};
  parms.uMaxFiles = 50;
  parms.uMaxOpenFiles = 57;
  parms.bAllowHostAccess = 0;
  FileInit(&parms);
  FileAsyncSetErrorGameName(kVeltraGameTitle);
  return 1;
}
u32 FlowModuleFileIOC::GSStop() { return 1; }

// ---- FMMath
static const FlowModuleListEntryT _FMMathDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleMathC, FMMath, "Math", _FMMathDependencies, nullptr)
u32 FlowModuleMathC::GSStart() {
  MathInit();
  return 1;
}
u32 FlowModuleMathC::GSStop() {
  MathShutdown();
  return 1;
}

// ---- FMMatrix
static const FlowModuleListEntryT _FMMatrixDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleMatrixC, FMMatrix, "Matrix", _FMMatrixDependencies, nullptr)
u32 FlowModuleMatrixC::GSStart() {
  // MatInit has to come first, since the calls after it create stacks 1 and 2 and then make 2 the
  // current one. Selecting a stack requires that it already exists, hence the place of MatSetStack
  // at the end.
  MatInit(3);
  MatNewStack(1, 8);
  MatNewStack(2, 8);
  MatSetStack(2);
  return 1;
}
u32 FlowModuleMatrixC::GSStop() {
  MatDelStack(2);
  MatShutdown();
  return 1;
}

// ---- FMObject
static const FlowModuleListEntryT _FMObjectDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleObjectC, FMObject, "Object", _FMObjectDependencies, nullptr)
u32 FlowModuleObjectC::GSStart() {
  ObjInit(17);
  return 1;
}
u32 FlowModuleObjectC::GSStop() {
  ObjShutdown();
  return 1;
}

// ---- FMOnlineMemory
static const FlowModuleListEntryT _FMOnlineMemoryDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FMOnlineMemoryC, FMOnlineMemory, "OnlineMemory", _FMOnlineMemoryDependencies, nullptr)
u32 FMOnlineMemoryC::GSStart() {
  // The heap number is looked up on each start and kept in m_uHeapID, because GSStop needs the
  // same number to shut the heap down. It must be set before def is built, as def copies it.
  m_uHeapID = MemFindUnusedHeap();
  // Heap address 1: carved out of the main heap.
  const MemHeapDef_t def = {"Online", m_uHeapID, 1, 153600, 8, 10};
  MemInitHeap(&def);
  return 1;
}
u32 FMOnlineMemoryC::GSStop() {
  MemShutdownHeap(m_uHeapID);
  // Cleared only after MemShutdownHeap has used it; the other way round, the number 0 would be
  // passed instead.
  m_uHeapID = 0;
  return 1;
}

// ---- FMOscilloscope
static const FlowModuleListEntryT _FMOscilloscopeDependencies[] = {{&FMGlib}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleOscilloscopeC, FMOscilloscope, "Oscilloscope", _FMOscilloscopeDependencies, nullptr)
u32 FlowModuleOscilloscopeC::GSStart() {
  OscInit();
  return 1;
}
u32 FlowModuleOscilloscopeC::GSStop() {
  OscShutdown();
  return 1;
}

// ---- FMProfile
static const FlowModuleListEntryT _FMProfileDependencies[] = {{nullptr}};
GS_DEFINE_MARKER_FLOW_MODULE(FlowModuleProfileC, FMProfile, "Profile", _FMProfileDependencies, nullptr)

// ---- FMQuickloadFrontend
static const FlowModuleListEntryT _FMQuickloadFrontendDependencies[] = {{&FMResource}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleQuickloadFrontendC, FMQuickloadFrontend, "QuickloadFrontend", _FMQuickloadFrontendDependencies, nullptr)
u32 FlowModuleQuickloadFrontendC::GSStart() {
  // Each setter returns the previous flags, which are kept so that the value 4 applies just to the
  // opening of fe.qkl. Without the restore below, later resource and file allocations would go on
  // using 4.
  u32 resFlags = ResSetMemAllocFlags(4);
  u32 fileFlags = FileSetMemAllocFlags(4);
  ResQuickloadOpenDevice("fe.qkl", 44);
  FileSetMemAllocFlags(fileFlags);
  ResSetMemAllocFlags(resFlags);
  return 1;
}
u32 FlowModuleQuickloadFrontendC::GSStop() {
  ResQuickloadClose("fe.qkl");
  return 1;
}

// ---- FMQuickloadInGame
static const FlowModuleListEntryT _FMQuickloadInGameDependencies[] = {{&FMResource}, {nullptr}};
GS_DEFINE_MARKER_FLOW_MODULE(FlowModuleQuickloadInGameC, FMQuickloadInGame, "QuickloadInGame", _FMQuickloadInGameDependencies, nullptr)

// ---- FMRand
static const FlowModuleListEntryT _FMRandDependencies[] = {{&FMTime}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRandC, FMRand, "Rand", _FMRandDependencies, nullptr)
u32 FlowModuleRandC::GSStart() {
  // A new seed is fetched on each start, so stopping and restarting this module reseeds the
  // generator rather than continuing the earlier sequence.
  InitRand(MathGetRandomSeed());
  return 1;
}
u32 FlowModuleRandC::GSStop() {
  DeInitRand();
  return 1;
}

// ---- FMResource
static const FlowModuleListEntryT _FMResourceDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleResourceC, FMResource, "Resource", _FMResourceDependencies, nullptr)
u32 FlowModuleResourceC::GSStart() {
  ResInit(255);
  ResQuickloadInit(1);
  return 1;
}
u32 FlowModuleResourceC::GSStop() {
  // Quickload was set up after the resource system, so it is shut down first, while that system is
  // still up.
  ResQuickloadShutdown();
  ResShutdown();
  return 1;
}

// ---- FMSharedMem
static const FlowModuleListEntryT _FMSharedMemDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSharedMemC, FMSharedMem, "SharedMem", _FMSharedMemDependencies, nullptr)
u32 FlowModuleSharedMemC::GSStart() {
  SharedMemInit();
  return 1;
}
u32 FlowModuleSharedMemC::GSStop() {
  SharedMemShutdown();
  return 1;
}

// ---- FMSharedMemAnimSound
static const FlowModuleListEntryT _FMSharedMemAnimSoundDependencies[] = {{&FMSharedMem}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSharedMemAnimSoundC, FMSharedMemAnimSound, "SharedMemAnimSound", _FMSharedMemAnimSoundDependencies, nullptr)
u32 FlowModuleSharedMemAnimSoundC::GSStart() {
  // Index 0 identifies this block: GSStop passes the same 0 to release it. FMSharedMem, which sets
  // up the shared memory system itself, is the one dependency.
  SharedMemInitMem(0, 597000);
  return 1;
}
u32 FlowModuleSharedMemAnimSoundC::GSStop() {
  SharedMemShutdownMem(0);
  return 1;
}

// ---- FMSort
static const FlowModuleListEntryT _FMSortDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSortC, FMSort, "Sort", _FMSortDependencies, nullptr)
u32 FlowModuleSortC::GSStart() {
  SortInit();
  return 1;
}
u32 FlowModuleSortC::GSStop() {
  SortShutdown();
  return 1;
}

// ---- FMTime
static const FlowModuleListEntryT _FMTimeDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleTimeC, FMTime, "Time", _FMTimeDependencies, nullptr)
u32 FlowModuleTimeC::GSStart() {
  TIMEInit();
  SysInitRealTimeClock();
  return 1;
}
u32 FlowModuleTimeC::GSStop() {
  TIMEShutdown();
  return 1;
}

// ---- FMUSBKeyboard
static const FlowModuleListEntryT _FMUSBKeyboardDependencies[] = {{nullptr}};
static const FlowModuleListEntryT _FMUSBKeyboardAntiDependencies[] = {{nullptr}};
GS_DEFINE_MARKER_FLOW_MODULE(FlowModuleUSBKeyboardC, FMUSBKeyboard, "USB Keyboard", _FMUSBKeyboardDependencies, _FMUSBKeyboardAntiDependencies)
