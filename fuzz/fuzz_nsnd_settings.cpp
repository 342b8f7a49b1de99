// Fuzzes the sound layer's settings: the input is a sequence of writes to
// the 'DNSC' row (any signed byte, any output mode) and refreshes in any
// order, with the movie cap switched between them. Every level taken from
// the row must stay within 0..its maximum and the master volume within 0..127, and the library
// restarts exactly when a refresh finds a new output mode.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/sndlib/sndlib.h"
#include "Source/Common/sound/snd.h"
#include "dbbuild/dbbuild.h"
#include "game/audio/music.h"
#include "game/audio/nsound.h"
#include "game/db/dbutil.h"
#include "platform/dvd.h"
#include "platform/memmap.h"
#include "platform/os.h"

namespace {

constexpr const char* kColumns[] = {"LOVM", "MOCS", "VFSS", "VOCS", "VGNS", "VUMS", "NHCS", "VPSF"};
const char* const kSource = R"DB(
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

int g_restarts = 0;
void OnTrace(const char* call, const char*) {
  if (std::string(call) == "NSndRestart") ++g_restarts;
}

FilevDevice_t g_device = {{FILE_DEVICE_CD}, {""}, 1};
FilevDeviceList_t g_devices = {{&g_device}, 1};

bool Up() {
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
  // The sample disc when one is named (the resident banks load), else none.
  const char* disc = std::getenv("VELTRA_DISC");
  PlatDvdSetRoot(disc ? disc : "/nonexistent");
  FileSetDeviceList(&g_devices);
  FileSetDefaultDevice(0);
  FileInitParmT fp{};
  fp.uMaxFiles = fp.uMaxOpenFiles = 8;
  FileInit(&fp);
  ResInit(8);
  MusicInit();
  NSndSetTrace(OnTrace);
  NSndInitMinimal();
  NSndInit();
  return SndEnabled() != 0;
}

void Fail(const char* what, s32 a, s32 b) {
  std::fprintf(stderr, "fuzz_nsnd_settings: %s (%d, %d)\n", what, int(a), int(b));
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool up = Up();
  if (!up) return 0;
  // The row back at its defaults, taken in.
  s32 row[8] = {99, 0, 80, 99, 80, 60, 1, 80};
  for (u32 c = 0; c < 8; ++c) {
    const std::string sql = std::string("\x9C"" 'DNSC' \x9E"" '") + kColumns[c] + "' = " + (c == 6 ? "\x82" : "\x80");
    QDbCompilePerformOp(nullptr, sql.c_str(), row[c]);
  }
  NSndRefreshSettings();
  s32 mode = NSndGetMode();
  size_t i = 0;
  auto byte = [&]() -> u8 { return i < size ? data[i++] : 0; };
  for (int steps = 0; i < size && steps < 64; ++steps) {
    const u8 op = byte();
    if (op % 4 == 0) {
      const u32 c = byte() % 8;
      s32 v = s8(byte());
      if (c == 6) {
        // A few output modes (each change restarts the library), now and
        // then a wild one.
        const u8 pick = u8(v);
        v = pick < 250 ? s32(pick % 3) : s32(u32(byte()) << 24 | u32(byte()) << 16 | u32(byte()) << 8 | byte());
      }
      row[c] = v;
      const std::string sql = std::string("\x9C"" 'DNSC' \x9E"" '") + kColumns[c] + "' = " + (c == 6 ? "\x82" : "\x80");
      if (QDbCompilePerformOp(nullptr, sql.c_str(), v) != QDB_ERROR_NONE) Fail("the row was not written", s32(c), v);
    } else if (op % 4 == 3) {
      NSndSetFmvVolumeAsMaxVolume(op & 4 ? 1 : 0);
    } else {
      const int before = g_restarts;
      NSndRefreshSettings();
      const int expected = row[6] != mode ? 1 : 0;
      if (g_restarts - before != expected) Fail("restarts", g_restarts - before, expected);
      mode = row[6];
      if (NSndGetMode() != mode) Fail("output mode", NSndGetMode(), mode);
      // The movie cap's level keeps its start value (only its maximum is read).
      for (s32 s = 0; s < NSND_SETTING_MOVIE_CAP; ++s)
        if (NSndGetVolume(s) < 0 || NSndGetVolume(s) > NSndGetMaxVolume(s)) Fail("level", s, NSndGetVolume(s));
    }
    const s32 master = s32(Snd::gMasterVol * 127.0f + 0.5f);
    if (master < 0 || master > 127) Fail("master volume", master, 0);
  }
  return 0;
}
