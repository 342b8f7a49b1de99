// Race audio for a fuzz target: the virtual clock, the main, event-module and
// database heaps, a settings table, and the sample disc when VELTRA_DISC
// names one (the resident banks load). A trace hook, when given, is in place
// before the sound layer starts. Answers whether sound came up.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/sound/snd.h"
#include "dbbuild/dbbuild.h"
#include "fuzz_setup.h"
#include "game/audio/music.h"
#include "game/audio/nsound.h"
#include "game/db/dbutil.h"
#include "platform/axsink.h"
#include "platform/dvd.h"
#include "platform/memmap.h"
#include "platform/os.h"

namespace nsnd_fuzz {

inline constexpr const char* kSource = R"DB(
table DNSC 1
col LOVM int 8
col MOCS int 8
col VFSS int 8
col VOCS int 8
col VGNS int 8
col VUMS int 8
col NHCS int 32
col VPSF int 8
row 99 0 80 99 80 60 1 80
)DB";

// What Up started, put down in reverse order when the fuzzer exits: the
// sound layer's streams and the file module's handles hold host locks that
// only their shutdowns free, and the leak check at exit cannot see them
// through the engine heaps that point at them. It runs as the thread's own
// exit (see Up), while the thread is still known to the host layer: exit
// handlers run only after that record is gone.
inline void Down() {
  NSndShutdown();
  NSndShutdownMinimal();
  NSndSetTrace(nullptr);
  MusicShutdown();
  ResShutdown();
  FileShutdown();
  QDbSQLShutdown();
  QDbShutdown();
  QDbExtShutdown();
  MemShutdown();
  PlatAudioStop();
}

inline bool Up(NSndTraceFuncT trace = nullptr) {
  // Made once and kept for every input: its host locks are referred to only
  // from engine heaps, which the leak check between inputs does not read.
  VELTRA_LSAN_DISABLE();
  struct Enable {
    ~Enable() { VELTRA_LSAN_ENABLE(); }
  } enable;
  static FilevDevice_t device = {{FILE_DEVICE_CD}, {""}, 1};
  static FilevDeviceList_t devices = {{&device}, 1};
  PlatSetClockMode(PlatClockMode::Virtual);
  OSInit();
  plat::MemMapInit();
  static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase, 0x1000000u, 64, 0};
  MemInitParms_t mp{};
  mp.pMainHeapDef = &kMain;
  if (MemInit(&mp)) return false;
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  static const MemHeapDef_t kEvt = {"SND_EVT", MEM_HEAP_SND_EVT, MEM_HEAP_MAIN, 0x40000, 32, 10};
  MemInitHeap(&kEvt);
  MemHeapDef_t db = {"DB", MEM_HEAP_DB, plat::kDbHeapAddr, 0xB4000, 0, 0};
  MemInitHeap(&db);
  QDbExtInit(&db);
  QDbInitParms_t p;
  QDbSetDefaultInitParms(&p);
  p.uMaxMem = 0xB4000;
  if (QDbInit(&p) != QDB_ERROR_NONE || QDbSQLInit(5, 1270, 400, 30, 150) != QDB_ERROR_NONE) return false;
  std::vector<u8> image;
  std::string error;
  if (!dbbuild::BuildImage(kSource, &image, &error) || QDbCreate(DB_VRDB, 0xB4000) != QDB_ERROR_NONE ||
      QDbExtLoadFromMemory(DB_VRDB, image.data(), u32(image.size()), QDB_LOADTYPE_REPLACE) != QDB_ERROR_NONE ||
      QDbTblDefaultDbPush(DB_VRDB, nullptr, nullptr) != QDB_ERROR_NONE)
    return false;
  const char* disc = std::getenv("VELTRA_DISC");
  PlatDvdSetRoot(disc ? disc : "/nonexistent");
  FileSetDeviceList(&devices);
  FileSetDefaultDevice(0);
  FileInitParmT fp{};
  fp.uMaxFiles = fp.uMaxOpenFiles = 8;
  FileInit(&fp);
  ResInit(8);
  MusicInit();
  if (trace) NSndSetTrace(trace);
  NSndInitMinimal();
  NSndInit();
  // Made after the clock mode adopted this thread, so undone before it.
  struct DownAtExit {
    ~DownAtExit() { Down(); }
  };
  static thread_local DownAtExit down;
  (void)down;
  return SndEnabled() != 0;
}

}  // namespace nsnd_fuzz
