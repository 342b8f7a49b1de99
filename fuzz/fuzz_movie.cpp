// Fuzz target: any chunk stream through the movie player. The first byte
// picks how far ahead frames are asked for and whether other chunks go to a
// second tap; the rest is the stream.
#include <cstdint>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/MovieRcmp/kmv.h"
#include "Source/Common/MovieRcmp/movierc.h"
#include "Source/Common/stream/stream.h"
#include "kmvplay/kmvplay.h"
#include "platform/memmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 18)) return 0;
  static bool init = [] {
    kmvplay::StartMovieServices();
    return true;
  }();
  (void)init;
  const u32 pace = data[0];
  std::vector<u8> copy(data + 1, data + size);
  std::vector<u8> buf(STREAM_overhead(2, 2, 2) + (1u << 18) + 6144);
  STREAMHANDLE s = STREAM_create(2, 2, 2, buf.data(), s32(buf.size()));
  if (!s) return 0;
  STREAMHANDLE audio = STREAM_taphandle(s, 2);
  if (pace & 0x80) STREAM_setfilter(s, 1, 0xFFFF, 0x4353, 2);
  STREAM_queuemem(s, copy.data(), s32(copy.size()), 0);
  MovieRcmpInfo_t info{};
  MovieRcmpInitVideo(&info, s);
  MovieRcmpInitAudio(&info, audio, -1);
  u32 want = 0;
  for (int turn = 0; turn < 200; ++turn) {
    RCMP::FRAME* f = MovieRcmpGetFrame(info.video, want);
    if (!f) break;
    u8 *y, *u, *v;
    u32 w, h;
    MovieRcmpGetDataFromFrame(f, &y, &u, &v);
    MovieRcmpGetSizeFromFrame(f, &w, &h);
    std::vector<u8> rgba(size_t(w) * 4 * 2);
    YUV_convert_RGBA(y, u, v, w, w, 2, rgba.data(), w * 4, turn % 3);
    MovieRcmpReleaseFrame(info.video, f);
    want = MovieRcmpGetCurFrame(info.video) + 1 + ((pace >> (turn % 3 * 2)) & 3);
  }
  MovieRcmpShutdownAudio(&info);
  MovieRcmpShutdownVideo(&info);
  STREAM_destroy(s);
  return 0;
}
