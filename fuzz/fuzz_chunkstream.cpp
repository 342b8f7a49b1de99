// Fuzz target: the stream reader's chunk parser on arbitrary chunk streams.
// The first bytes pick the ring size, a filter and how many chunks the
// consumer holds; the rest is queued as memory requests (with a length, and
// by the chunk walk when the data holds its end chunk).
#include <cstdint>
#include <cstring>
#include <vector>

#include "Source/Common/stream/stream.h"
#include "platform/byteorder.h"

namespace {

// The length walk reads until the end chunk; only hand it data that has one.
bool HasEndChunk(const uint8_t* p, size_t n, u32 endType) {
  size_t at = 0;
  while (at + 8 <= n) {
    u32 size = plat::le32(p + at + 4);
    if (size < 8 || size >= 0x1000000) return true;
    if (plat::le32(p + at) == endType) return at + size <= n;
    at += size;
  }
  return false;
}

void Play(STREAMHANDLE t1, STREAMHANDLE t2, u32 hold) {
  std::vector<STREAMCHUNKHDR*> held;
  for (int turn = 0; turn < 1 << 16; ++turn) {
    STREAMCHUNKHDR* c = STREAM_get(t1);
    if (!c && t2) c = STREAM_get(t2);
    if (!c) {
      if (held.empty()) return;  // idle, or stalled on a chunk the ring cannot hold
      for (STREAMCHUNKHDR* h : held) STREAM_release(t1, h);
      held.clear();
      continue;
    }
    volatile u8 sink = reinterpret_cast<u8*>(c)[STREAM_chunksize(c) - 1];
    (void)sink;
    if (held.size() < hold) held.push_back(c);
    else STREAM_release(t1, c);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static bool init = [] {
    StreamInit();
    return true;
  }();
  (void)init;
  s32 dataArea = 6144 + s32(data[0]) * 64;
  u32 mask = data[1];
  u32 hold = data[2] & 7;
  u32 endType = data[3] & 0x0F;
  data += 4;
  size -= 4;

  std::vector<u8> buf(STREAM_overhead(4, 2, 2) + u32(dataArea) + 32);
  STREAMHANDLE t1 = STREAM_create(4, 2, 2, buf.data(), s32(buf.size()));
  if (!t1) return 0;
  STREAMHANDLE t2 = STREAM_taphandle(t1, 2);
  STREAM_setfilter(t1, 1, mask, mask & 0x55, 2);
  std::vector<u8> copy(data, data + size);
  STREAM_queuemem(t1, copy.data(), s32(copy.size()), endType);
  if (HasEndChunk(copy.data(), copy.size(), endType)) STREAM_queuemem(t1, copy.data(), 0, endType);
  Play(t1, t2, hold);
  STREAM_kill(t1);
  STREAM_queuemem(t1, copy.data(), s32(copy.size()), endType);
  Play(t1, t2, 0);
  STREAM_destroy(t1);
  return 0;
}
