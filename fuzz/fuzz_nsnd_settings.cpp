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

#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/sndlib/sndlib.h"
#include "Source/Common/sound/snd.h"
#include "nsnd_fuzz_setup.h"
#include "game/audio/nsound.h"

namespace {

constexpr const char* kColumns[] = {"LOVM", "MOCS", "VFSS", "VOCS", "VGNS", "VUMS", "NHCS", "VPSF"};
int g_restarts = 0;
void OnTrace(const char* call, const char*) {
  if (std::string(call) == "NSndRestart") ++g_restarts;
}

void Fail(const char* what, s32 a, s32 b) {
  std::fprintf(stderr, "fuzz_nsnd_settings: %s (%d, %d)\n", what, int(a), int(b));
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool up = nsnd_fuzz::Up(OnTrace);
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
