// Start-up that several fuzz targets share: the leak checker's switches, a
// temporary folder as the disc, and the database engine on its heap.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

// The leak checker comes with AddressSanitizer only (a ThreadSanitizer build
// has the header but not the checker).
#if defined(__SANITIZE_ADDRESS__)
#define VELTRA_HAVE_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTRA_HAVE_LSAN 1
#endif
#endif
#if defined(VELTRA_HAVE_LSAN) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define VELTRA_LSAN_DISABLE() __lsan_disable()
#define VELTRA_LSAN_ENABLE() __lsan_enable()
#else
#define VELTRA_LSAN_DISABLE() ((void)0)
#define VELTRA_LSAN_ENABLE() ((void)0)
#endif

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "platform/dvd.h"
#include "platform/memmap.h"

// The memory manager with a main heap of mainSize bytes.
inline void FuzzMemUp(u32 mainSize) {
  static MemHeapDef_t mainHeap = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x10000, 0, 32, 0};
  mainHeap.HeapSize = mainSize;
  MemInitParms_t mp{};
  mp.pMainHeapDef = &mainHeap;
  MemInit(&mp);
}

// FuzzMemUp once per process, the main heap as the default heap.
inline void FuzzMainHeapOnce(u32 mainSize) {
  static const bool up = [mainSize] {
    FuzzMemUp(mainSize);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    return true;
  }();
  (void)up;
}

inline FilevDevice_t g_fuzzDevice = {{FILE_DEVICE_CD}, {""}, 1};
inline FilevDeviceList_t g_fuzzDevices = {{&g_fuzzDevice}, 1};

// Makes a fresh folder from the mkdtemp template, points the disc drive at it
// and starts the file module with one device reading it. Gives the folder.
inline std::string FuzzDiscUp(const char* tmpl) {
  std::string root = tmpl;
  root = mkdtemp(root.data());
  PlatDvdSetRoot(root.c_str());
  FileSetDeviceList(&g_fuzzDevices);
  FileSetDefaultDevice(0);
  FileInitParmT p{};
  p.uMaxFiles = p.uMaxOpenFiles = 8;
  FileInit(&p);
  return root;
}

// The database heap and the engine on it, over a memory manager already up;
// its databases may take maxMem bytes (0: the engine's default).
inline void FuzzDbHeapUp(u32 maxMem) {
  MemHeapDef_t db = {"DB", MEM_HEAP_DB, plat::kDbHeapAddr, plat::kDbHeapSize, 0, 0};
  MemInitHeap(&db);
  QDbExtInit(&db);
  QDbInitParms_t p;
  QDbSetDefaultInitParms(&p);
  p.uMaxMem = maxMem;
  QDbInit(&p);
}

// The memory manager, the database heap and the engine on it.
inline void FuzzDbEngineUp(u32 maxMem) {
  MemInitParms_t mp{};
  MemInit(&mp);
  FuzzDbHeapUp(maxMem);
}

// The engine with a database image loaded as the game database, the default
// for statements, and the SQL layer started.
inline void FuzzGameDbUp(const std::vector<u8>& image, u32 maxMem) {
  constexpr u32 kVrdb = 0x76726462u;  // vrdb
  FuzzDbEngineUp(maxMem);
  QDbCreate(kVrdb, maxMem);
  QDbExtLoadFromMemory(kVrdb, const_cast<u8*>(image.data()), u32(image.size()), QDB_LOADTYPE_REPLACE);
  QDbTblDefaultDbPush(kVrdb, nullptr, nullptr);
  QDbSQLInit(5, 1270, 400, 30, 150);
}
