// Full-screen movies: the blocking player with its controller and disc polls.
#include "game/flow/movie.h"

#include "Source/Common/Input/periph.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/MovieRcmp/kmv.h"
#include "Source/Common/MovieRcmp/movierc.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/stream/stream.h"
#include "Source/Common/system/sys.h"
#include "Source/NGC/main/llcache.h"
#include "game/audio/music.h"
#include "game/audio/nsound.h"
#include "game/race/input.h"
#include "game/race/inputpad.h"
#include "platform/dvd.h"

// Plays a full-screen movie and blocks until it ends. PlayMovie forwards to LLPlayMovie, which
// silences music and suspends the cache around MoviePlayMPC; that builds the stream and hands
// _PollCallback to the player. Each callback polls pads and drive, which leave their verdict in
// eMPCAbortPlayback. The verdict outlives the call and is reset only when the next movie is set
// up.
s32 eMPCAbortPlayback = -1;
u8 _Movie_CanAbort = 0;

namespace {
constexpr u32 kStreamBytes = 1048576;
constexpr u32 kButtonLeft = 0, kButtonRight = 1, kButtonA = 8, kButtonStart = 12;
MoviePlayTraceFunc_t g_playTrace = nullptr;
}  // namespace

void MovieSetPlayTrace(MoviePlayTraceFunc_t fn) { g_playTrace = fn; }

void PlayMovie(s32 index, const char* file, u8 skippable) { LLPlayMovie(u32(index), file, skippable); }

void LLPlayMovie(u32 movieIndex, const char* fileName, u8 canAbort) {
  // Both states are sampled before the stop and suspend below, so only what was running gets
  // restarted.
  const bool music = MusicIsPlaying() != 0;
  const bool cache = CacheIsRunning() != 0;
  MusicStop();
  NSndSetFmvVolumeAsMaxVolume(1);
  if (cache) CacheSuspend();
  if (g_playTrace) g_playTrace(movieIndex, fileName, canAbort);
  MoviePlayMPC(movieIndex, fileName, canAbort, 1, nullptr);
  if (cache) CacheResume();
  NSndSetFmvVolumeAsMaxVolume(0);
  if (music) MusicPlay();
}

// Bit 1 of canAbort permits aborting, bit 2 permits next and previous.
void _MovieApplyPad(u8 canAbort, bool aOrStart, bool left, bool right, bool* armed) {
  if (eMPCAbortPlayback == -1 && !*armed) {
    // A button still held from before the movie keeps it unarmed.
    if (!(aOrStart || left || right)) eMPCAbortPlayback = 1;
    *armed = true;
  }
  // The snapshot is taken after arming and not refreshed: with canAbort 3 and s at 1, A and left
  // together write 2, then 4, so left wins.
  const s32 s = eMPCAbortPlayback;
  if (aOrStart && s != -1 && (canAbort & 1)) eMPCAbortPlayback = 2;
  if (left && s != -1 && s != 3 && s != 4 && (canAbort & 2)) eMPCAbortPlayback = 4;
  else if (right && s != -1 && s != 3 && s != 4 && (canAbort & 2)) eMPCAbortPlayback = 3;
}

void _PollControllers(u8 canAbort) {
  bool armed = false;
  const u32 n = PerGetNumDevices();
  for (u32 i = 0; i < n; ++i) {
    InputMgrSetConnected(s32(i), PerIsDeviceConnected(i));
    // The type sits in the high half, the subtype in the low: 0x00020001 gives 2 and 1.
    u32 t = PerGetDeviceTypeT(i);
    if ((t >> 16) != InputMgrGetDevType(s32(i)) || (t & 0xFFFF) != InputMgrGetDevSubType(s32(i))) {
      InputMgrSetDevType(s32(i), t >> 16);
      InputMgrSetDevSubType(s32(i), t & 0xFFFF);
    }
    if (!InputMgrSupportedPad(u8(i))) continue;
    PerPollSingleDevice(i);
    if (!(canAbort & 3)) continue;
    alignas(8) u8 raw[256] = {};
    PerData_t* d = reinterpret_cast<PerData_t*>(raw);
    if (PerGetDeviceData(i, d) != 0) continue;  // an error code; 0 is success
    _MovieApplyPad(canAbort, PerDataButton(d, kButtonA) || PerDataButton(d, kButtonStart),
                   PerDataButton(d, kButtonLeft), PerDataButton(d, kButtonRight), &armed);
  }
  s32 drive = DVDGetDriveStatus();
  // Checked after the pads, so these drive states override any button choice, even when canAbort
  // is 0.
  if (drive == 4 || drive == 5 || drive == 6 || drive == 11 || drive == -1) eMPCAbortPlayback = 2;
}

u8 _PollCallback(u8) {
  _PollControllers(_Movie_CanAbort);
  SysCheckReset();
  // Unarmed counts as still playing; 2, 3 and 4 all return 0.
  return (eMPCAbortPlayback == 1 || eMPCAbortPlayback == -1) ? 1 : 0;
}

void MoviePlayMPC(u32 movieIndex, const char* fileName, u8 canAbort, u8 doubleBuffer, void* buffer) {
  MovieRcmpInstallKMVCodec(RCMP::KMV_CODEC_create);
  void* own = nullptr;
  if (!buffer) buffer = own = MemAllocMem(kStreamBytes, 0, 0);
  if (!buffer) return;
  // The size is fixed, so a caller's buffer must hold at least kStreamBytes.
  STREAMHANDLE stream = STREAM_create(2, 2, 2, buffer, s32(kStreamBytes));
  STREAMHANDLE tap = stream ? STREAM_taphandle(stream, 2) : nullptr;
  if (stream) STREAM_setfilter(stream, 1, 0xFFFF, 0x4353, 2);
  ResFileT* file = ResOpenDevice(fileName, 44);
  StreamFileT request{file, s32(movieIndex)};
  STREAMREQUESTID id = (stream && file) ? STREAM_queuefile(stream, &request, 0, 0) : 0;
  GlibSwitchToDouble(doubleBuffer == 1 ? 1 : 0);
  // Without this reset, a 2 left by the previous movie would make the first callback return 0.
  eMPCAbortPlayback = -1;
  _Movie_CanAbort = canAbort;
  if (id) MovieRcmpPlay(stream, tap, s32(id), _PollCallback, canAbort & 3);
  GlibSwitchToSingle();
  // The stream goes first, since it works in the buffer and reads the file released below.
  if (stream) STREAM_destroy(stream);
  if (file) ResClose(file);
  // Only what was allocated here: a caller's buffer stays the caller's.
  if (own) MemFree(own);
}
