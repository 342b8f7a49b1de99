// Fuzz target: KMV frame chunks into the codec. The input is a chunk list
// ({id, little-endian size with the header, payload}, as movies hold them);
// the first byte picks how far ahead each frame is asked for.
#include <cstdint>
#include <vector>

#include "Source/Common/MovieRcmp/kmv.h"
#include "platform/byteorder.h"

namespace {

struct Feed {
  std::vector<RCMP::CHUNK> chunks;
  size_t next = 0;
};

RCMP::CHUNK* Get(RCMP::DECODER* d) {
  Feed* f = static_cast<Feed*>(d->idata.streamer);
  return f->next < f->chunks.size() ? &f->chunks[f->next++] : nullptr;
}
void Release(RCMP::DECODER*, RCMP::CHUNK*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const u32 pace = data[0];
  Feed feed;
  size_t at = 1;
  while (at + 8 <= size && feed.chunks.size() < 64) {
    u32 n = plat::le32(data + at + 4);
    if (n < 8 || n > size - at) break;
    feed.chunks.push_back({nullptr, data + at, n});
    at += n;
  }
  RCMP::DECODER* dec = RCMP::DECODER_create(RCMP::CODEC_IDATA{&feed, Get, Release, 2});
  dec->codec = RCMP::KMV_CODEC_create();
  dec->codec->Init(dec, nullptr);
  u32 goal = 0;
  for (int turn = 0; turn < 80; ++turn) {
    RCMP::FRAME* f = dec->codec->GetFrame(goal);
    if (!f) break;
    volatile u8 sink = reinterpret_cast<const u8*>(f->shape + 1)[0];
    (void)sink;
    dec->codec->ReleaseFrame(f);
    goal = dec->codec->GetCurrentFrameNumber() + 1 + ((pace >> (turn % 4 * 2)) & 3);
  }
  RCMP::DECODER_destroy(dec);
  return 0;
}
