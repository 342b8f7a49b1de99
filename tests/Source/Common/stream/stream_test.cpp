/*
 * Drives the stream reader from memory: a test builds a byte stream, queues it on a handle, then
 * takes chunks with get and release and compares them with what was put in. Many of the streams
 * are larger than the ring, so reading stops when it fills and goes on as releases make room.
 * Several tests also look straight into h->stream for state that the calls do not report. A handle
 * works in memory supplied by the test, and payloads are copied out before their chunk is
 * released.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Source/Common/stream/stream.h"
#include "Source/Common/stream/stream_fixture.h"
#include "chunkstream/chunkstream.h"

namespace {

constexpr u32 kEnd = 0xE0;

// A caller buffer with room for the overhead plus dataBytes of data area.
struct Buffer {
  // The 32 spare bytes leave room for the data area to be moved up to a 32-byte boundary and still
  // hold dataBytes.
  Buffer(s32 requests, s32 filters, s32 taps, s32 dataBytes)
      : bytes(STREAM_overhead(requests, filters, taps) + u32(dataBytes) + 32) {}
  // Owns the memory the stream works in, so a Buffer has to outlive the handle created from it.
  std::vector<u8> bytes;
  void* data() { return bytes.data(); }
  s32 size() const { return s32(bytes.size()); }
};

class Stream : public ::testing::Test {
 protected:
  void SetUp() override { StreamTestEnv(); }
};

std::vector<GotChunk> WithoutEnd(std::vector<GotChunk> v) {
  if (!v.empty() && v.back().type == kEnd) v.pop_back();
  return v;
}

// ASSERT_EQ leaves this helper when the counts differ, which keeps got[i] within range, but the
// calling test carries on after it.
void ExpectSame(const std::vector<chunkstream::Chunk>& want, const std::vector<GotChunk>& got) {
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(want[i].type, got[i].type) << "chunk " << i;
    EXPECT_EQ(want[i].payload, got[i].payload) << "chunk " << i;
  }
}

}  // namespace

TEST_F(Stream, CreationLimits) {
  // Most rows change one argument of the accepted first row. 256 requests pass and 257 do not,
  // matching the low byte of a request id, which names the slot. Three taps for two filters are
  // refused. A data area of 6144 bytes, three blocks of 2048, is enough and 6000 is not.
  struct Case {
    s32 requests, filters, taps, data;
    bool ok;
  } cases[] = {
      {4, 2, 2, 8192, true},  {1, 2, 2, 8192, false}, {257, 2, 2, 8192, false}, {256, 2, 2, 8192, true},
      {4, 17, 2, 8192, false}, {4, 0, 0, 8192, false}, {4, 2, 3, 8192, false}, {4, 2, 0, 8192, false},
      {4, 2, 2, 6144, true},  {4, 2, 2, 6000, false},
  };
  for (const Case& c : cases) {
    // Exactly the overhead plus the data area, so the limit is tested at its edge.
    std::vector<u8> buf(STREAM_overhead(c.requests, c.filters, c.taps) + u32(c.data));
    STREAMHANDLE h = STREAM_create(c.requests, c.filters, c.taps, buf.data(), s32(buf.size()));
    EXPECT_EQ(h != nullptr, c.ok) << c.requests << "/" << c.filters << "/" << c.taps << "/" << c.data;
    if (h) STREAM_destroy(h);
  }
}

TEST_F(Stream, ReadBlockSizeFollowsDataArea) {
  struct Case {
    s32 data, block;
  } cases[] = {{8192, 2048}, {16384, 4096}, {32768, 8192}, {65535, 8192}, {65536, 16384}, {131072, 32768}};
  for (const Case& c : cases) {
    std::vector<u8> buf(STREAM_overhead(4, 2, 2) + u32(c.data) + 32);
    STREAMHANDLE h = STREAM_create(4, 2, 2, buf.data(), s32(buf.size()));
    ASSERT_NE(h, nullptr);
    s32 area = STREAM_buffersize(h);
    // Worked out from the area the stream reports, not from the size asked for, because the 32
    // spare bytes can count towards it. The 65535 row may thus reach 65536 or more, and its block
    // size then steps from 8192 to 16384.
    s32 want = area < 16384 ? 2048 : area < 32768 ? 4096 : area <= 65535 ? 8192 : area < 131072 ? 16384 : 32768;
    EXPECT_EQ(h->stream->readblocksize, want) << c.data;
    EXPECT_GE(area, c.data);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h->stream->actualbufferstart) % 32, 0u);
    EXPECT_EQ(h->stream->prioritylow, 150);
    EXPECT_EQ(h->stream->priorityhigh, 50);
    STREAM_destroy(h);
  }
  std::vector<u8> buf(STREAM_overhead(4, 2, 2) + 8192);
  STREAMHANDLE h = STREAM_create(4, 2, 2, buf.data(), s32(buf.size()));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->stream->readblocksize, 2048);
  STREAM_destroy(h);
}

TEST_F(Stream, SetFilterRules) {
  Buffer b(4, 2, 2, 8192);
  STREAMHANDLE h = STREAM_create(4, 2, 2, b.data(), b.size());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(STREAM_setfilter(h, 2, 0xF0, 0x20, 2), 0);  // last filter stays the catch-all
  // Only filters 1 and 2 and taps 1 and 2 exist, so filter 3 and tap 3 are refused. A negative tap
  // means discard, yet its magnitude is checked too, so -3 fails as well.
  EXPECT_EQ(STREAM_setfilter(h, 3, 0, 0, 1), 0);
  EXPECT_EQ(STREAM_setfilter(h, 1, 0xF0, 0x20, 3), 0);
  EXPECT_EQ(STREAM_setfilter(h, 1, 0xF0, 0x20, -3), 0);
  // The refused calls must leave no trace. Calls number filters from 1 while the array starts at
  // 0, so filter[1] is the last filter, and its zero mask lets it match any type.
  EXPECT_EQ(h->stream->filter[1].mask, 0u);
  EXPECT_EQ(h->stream->filter[0].tapnum, 1);
  EXPECT_EQ(STREAM_setfilter(h, 2, 0, 0, -1), 1);
  EXPECT_EQ(STREAM_setfilter(h, 1, 0xF0, 0x20, 2), 1);

  // While running, nothing changes: hold chunks so the stream stays stopped.
  std::vector<u8> s = chunkstream::MakeTestStream(3, 200, 100, 200, {0x20}, kEnd);
  // Type 0x20 goes to tap 2 through the filter just set; the last filter would now discard it.
  // With at least 200 x 108 = 21600 bytes and nobody taking chunks, a data area near 8192 fills
  // and the stream stops.
  ASSERT_NE(STREAM_queuemem(h, s.data(), s32(s.size()), kEnd), 0u);
  ASSERT_EQ(STREAM_state(h), STREAM_STOPPED);
  EXPECT_EQ(STREAM_setfilter(h, 1, 0xFF, 0x30, 1), 0);
  EXPECT_EQ(h->stream->filter[0].value, 0x20u);
  STREAM_destroy(h);
}

TEST_F(Stream, FiltersRouteChunksToTaps) {
  Buffer b(4, 3, 2, 8192);
  STREAMHANDLE t1 = STREAM_create(4, 3, 2, b.data(), b.size());
  ASSERT_NE(t1, nullptr);
  STREAMHANDLE t2 = STREAM_taphandle(t1, 2);
  ASSERT_NE(t2, nullptr);
  EXPECT_EQ(STREAM_taphandle(t1, 3), nullptr);
  // 0x2F & 0xF0 is 0x20, so 0x2F joins 0x20 on tap 2. 0x40 needs an exact match and is thrown
  // away, while 0x30, 0x31 and the end chunk fall to the last filter and tap 1.
  ASSERT_EQ(STREAM_setfilter(t1, 1, 0xF0, 0x20, 2), 1);
  ASSERT_EQ(STREAM_setfilter(t1, 2, 0xFF, 0x40, -2), 1);  // discarded

  chunkstream::Writer w;
  w.Add(0x20, std::vector<u8>{1, 2, 3});
  w.Add(0x30, std::vector<u8>{4, 5});
  w.Add(0x2F, std::vector<u8>{6});
  w.Add(0x40, std::vector<u8>{7, 7, 7});
  w.Add(0x31, std::vector<u8>{8});
  w.Add(kEnd, nullptr, 0);
  std::vector<u8> s = w.Bytes();
  ASSERT_NE(STREAM_queuemem(t1, s.data(), 0, kEnd), 0u);  // length from the chunk walk
  EXPECT_EQ(STREAM_state(t1), STREAM_IDLE);

  std::vector<GotChunk> tap2;
  while (STREAMCHUNKHDR* c = STREAM_get(t2)) {
    tap2.push_back({STREAM_chunktype(c), {}});
    STREAM_release(t2, c);
  }
  std::vector<GotChunk> tap1 = Drain(t1);
  ASSERT_EQ(tap2.size(), 2u);
  EXPECT_EQ(tap2[0].type, 0x20u);
  EXPECT_EQ(tap2[1].type, 0x2Fu);
  ASSERT_EQ(tap1.size(), 3u);
  EXPECT_EQ(tap1[0].type, 0x30u);
  EXPECT_EQ(tap1[0].payload, (std::vector<u8>{4, 5}));
  EXPECT_EQ(tap1[1].type, 0x31u);
  EXPECT_EQ(tap1[2].type, kEnd);
  EXPECT_TRUE(STREAM_isendofstream(t2));
  // Reaches zero only if the discarded 0x40 chunk gave back its space as well as the chunks both
  // taps released.
  EXPECT_EQ(t1->stream->bufferusage, 0);
  STREAM_destroy(t1);
}

TEST_F(Stream, LongStreamThroughSmallRingWrapsStopsRestartsAndReassembles) {
  for (u32 seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    Buffer b(8, 1, 1, 6144);
    STREAMHANDLE h = STREAM_create(8, 1, 1, b.data(), b.size());
    ASSERT_NE(h, nullptr);
    // About 40 times the ring, chunks of odd sizes, two requests back to back.
    std::vector<u8> s1 = chunkstream::MakeTestStream(seed, 1500, 1, 300, {1, 2, 3}, kEnd);
    std::vector<u8> s2 = chunkstream::MakeTestStream(seed + 100, 900, 50, 500, {4}, kEnd);
    STREAMREQUESTID r1 = STREAM_queuemem(h, s1.data(), s32(s1.size()), kEnd);
    STREAMREQUESTID r2 = STREAM_queuemem(h, s2.data(), s32(s2.size()), kEnd);
    ASSERT_NE(r1, 0u);
    ASSERT_NE(r2, 0u);
    EXPECT_NE(r1, r2);
    // Nothing taken yet: the ring is full and the stream waits for room.
    EXPECT_EQ(STREAM_state(h), STREAM_STOPPED);
    EXPECT_GT(STREAM_gettable(h), 0);

    std::vector<GotChunk> got;
    bool wrapped = false, restarted = false;
    char* firstStart = h->stream->bufferstart;
    for (;;) {
      STREAMCHUNKHDR* c = STREAM_get(h);
      if (!c) {
        // No polling here, unlike Drain: with memory requests a release brings in more data before
        // it returns, so an empty get has to mean the end.
        ASSERT_TRUE(STREAM_isendofstream(h)) << "stalled";
        break;
      }
      u32 size = STREAM_chunksize(c);
      const u8* p = reinterpret_cast<const u8*>(c) + 8;
      got.push_back({STREAM_chunktype(c), std::vector<u8>(p, p + size - 8)});
      // Read before the release, because the release itself may restart the stream.
      bool wasStopped = STREAM_state(h) == STREAM_STOPPED;
      STREAM_release(h, c);
      if (wasStopped && STREAM_state(h) != STREAM_STOPPED) restarted = true;
      if (h->stream->bufferstart != firstStart || h->stream->datatail < h->stream->datastart) wrapped = true;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_TRUE(restarted);
    EXPECT_EQ(h->stream->bufferusage, 0);

    std::vector<chunkstream::Chunk> want = chunkstream::Split(s1, kEnd);
    std::vector<chunkstream::Chunk> want2 = chunkstream::Split(s2, kEnd);
    // End chunks carry padding, so compare their types only.
    std::vector<GotChunk> g1, g2;
    // Cuts the output at the first end chunk and expects the second one to be the very last.
    // Without the end chunks, each half must equal its own request.
    size_t i = 0;
    for (; i < got.size() && got[i].type != kEnd; ++i) g1.push_back(got[i]);
    ASSERT_LT(i, got.size());
    ++i;
    for (; i < got.size() && got[i].type != kEnd; ++i) g2.push_back(got[i]);
    ASSERT_EQ(i + 1, got.size());
    want.pop_back();
    want2.pop_back();
    ExpectSame(want, g1);
    ExpectSame(want2, g2);
    STREAM_destroy(h);
  }
}

TEST_F(Stream, ChunksAfterAnEndChunkStartOn32ByteBoundaries) {
  Buffer b(4, 1, 1, 8192);
  STREAMHANDLE h = STREAM_create(4, 1, 1, b.data(), b.size());
  chunkstream::Writer w;
  w.Add(1, std::vector<u8>(5, 9));
  w.Add(kEnd, nullptr, 0);
  // Header, 5 payload bytes and an empty end chunk make 8 + 5 + 8 = 21 bytes, so the second copy
  // lands on a 32-byte boundary only if padding is put in. The chunks come out as data, end, data,
  // end, which makes at[2] the one to check.
  std::vector<u8> s = w.Bytes();
  ASSERT_NE(STREAM_queuemem(h, s.data(), s32(s.size()), kEnd), 0u);
  ASSERT_NE(STREAM_queuemem(h, s.data(), s32(s.size()), kEnd), 0u);
  std::vector<char*> at;
  while (STREAMCHUNKHDR* c = STREAM_get(h)) {
    at.push_back(reinterpret_cast<char*>(c));
    STREAM_release(h, c);
  }
  ASSERT_EQ(at.size(), 4u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(at[2]) % 32, 0u);
  STREAM_destroy(h);
}

TEST_F(Stream, CancelPendingFreesWithoutTouchingTheRing) {
  Buffer b(4, 1, 1, 6144);
  STREAMHANDLE h = STREAM_create(4, 1, 1, b.data(), b.size());
  // 200 chunks of 108 bytes are far more than the 6144-byte area, so the first request stays
  // unfinished and the second waits as pending.
  std::vector<u8> s1 = chunkstream::MakeTestStream(7, 200, 100, 100, {1}, kEnd);
  std::vector<u8> s2 = chunkstream::MakeTestStream(8, 10, 10, 10, {2}, kEnd);
  STREAMREQUESTID r1 = STREAM_queuemem(h, s1.data(), s32(s1.size()), kEnd);
  STREAMREQUESTID r2 = STREAM_queuemem(h, s2.data(), s32(s2.size()), kEnd);
  ASSERT_EQ(STREAM_state(h), STREAM_STOPPED);
  s32 gettable = STREAM_gettable(h);
  // A byte copy of the data area, compared after the cancel to show that freeing a pending request
  // writes nothing there.
  std::vector<u8> ring(h->stream->actualbufferstart, h->stream->bufferend);
  EXPECT_EQ(STREAM_cancelrequest(h, r2), 1);
  EXPECT_EQ(h->stream->request[r2 & 0xFF].state, STREAMREQUEST_FREE);
  EXPECT_EQ(STREAM_gettable(h), gettable);
  EXPECT_EQ(std::vector<u8>(h->stream->actualbufferstart, h->stream->bufferend), ring);
  EXPECT_EQ(STREAM_cancelrequest(h, r2), 0);  // gone
  // The first request plays out whole; the canceled one never appears.
  std::vector<GotChunk> got = WithoutEnd(Drain(h));
  std::vector<chunkstream::Chunk> want = chunkstream::Split(s1, kEnd);
  want.pop_back();
  ExpectSame(want, got);
  (void)r1;
  STREAM_destroy(h);
}

TEST_F(Stream, CancelExecutingDiscardsItsChunksForEveryTap) {
  Buffer b(4, 2, 2, 6144);
  STREAMHANDLE t1 = STREAM_create(4, 2, 2, b.data(), b.size());
  STREAMHANDLE t2 = STREAM_taphandle(t1, 2);
  ASSERT_EQ(STREAM_setfilter(t1, 1, 0xFF, 2, 2), 1);
  std::vector<u8> s1 = chunkstream::MakeTestStream(9, 300, 60, 60, {1, 2}, kEnd);
  std::vector<u8> s2 = chunkstream::MakeTestStream(10, 4, 10, 10, {1, 2}, kEnd);
  STREAMREQUESTID r1 = STREAM_queuemem(t1, s1.data(), s32(s1.size()), kEnd);
  STREAMREQUESTID r2 = STREAM_queuemem(t1, s2.data(), s32(s2.size()), kEnd);
  ASSERT_EQ(STREAM_state(t1), STREAM_STOPPED);
  // Tap 1 has taken one chunk and holds it; tap 2 has taken nothing.
  STREAMCHUNKHDR* held = STREAM_get(t1);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(t1->stream->request[r1 & 0xFF].state, STREAMREQUEST_EXECUTING);
  EXPECT_EQ(STREAM_cancelrequest(t1, r1), 1);
  // Both taps lose what was ready for them, but the held chunk stays with its taker and still has
  // to be released.
  EXPECT_EQ(STREAM_gettable(t1), 0);
  EXPECT_EQ(STREAM_gettable(t2), 0);
  STREAM_release(t1, held);
  // The second request follows: four chunks and its end for the taps.
  std::vector<GotChunk> got2;
  while (STREAMCHUNKHDR* c = STREAM_get(t2)) {
    got2.push_back({STREAM_chunktype(c), {}});
    STREAM_release(t2, c);
  }
  std::vector<GotChunk> got1 = Drain(t1);
  EXPECT_EQ(got1.size(), 3u);  // two of type 1 and the end chunk
  EXPECT_EQ(got2.size(), 2u);
  EXPECT_EQ(t1->stream->bufferusage, 0);
  (void)r2;
  STREAM_destroy(t1);
}

TEST_F(Stream, StaleRequestIdIsNotFoundAfterTheSlotIsReused) {
  // Two slots: one runs the big stream, the other holds the pending request, so a third queue call
  // returns 0.
  Buffer b(2, 1, 1, 8192);
  STREAMHANDLE h = STREAM_create(2, 1, 1, b.data(), b.size());
  std::vector<u8> s = chunkstream::MakeTestStream(11, 3, 10, 10, {1}, kEnd);
  std::vector<u8> big = chunkstream::MakeTestStream(12, 200, 100, 100, {1}, kEnd);
  // Hold the ring full so the second request stays pending.
  STREAMREQUESTID keep = STREAM_queuemem(h, big.data(), s32(big.size()), kEnd);
  STREAMREQUESTID old = STREAM_queuemem(h, s.data(), s32(s.size()), kEnd);
  ASSERT_NE(keep, 0u);
  ASSERT_NE(old, 0u);
  EXPECT_EQ(STREAM_queuemem(h, s.data(), s32(s.size()), kEnd), 0u);  // no free request
  ASSERT_EQ(STREAM_cancelrequest(h, old), 1);
  STREAMREQUESTID reuse = STREAM_queuemem(h, s.data(), s32(s.size()), kEnd);
  ASSERT_NE(reuse, 0u);
  EXPECT_EQ(reuse & 0xFF, old & 0xFF);  // same slot
  // The id carries a part above the slot byte that changes on reuse, which is how an old id is
  // told from the new one in the same slot.
  EXPECT_NE(reuse, old);
  EXPECT_EQ(STREAM_cancelrequest(h, old), 0);
  EXPECT_EQ(h->stream->request[reuse & 0xFF].state, STREAMREQUEST_PENDING);
  EXPECT_EQ(STREAM_cancelrequest(h, 0), 0);
  EXPECT_EQ(STREAM_cancelrequest(h, 0x1FF), 0);  // slot past the array
  STREAM_destroy(h);
}

TEST_F(Stream, RequestIdsAreNeverZero) {
  // Every slot, including slot 0, over many requests.
  Buffer b(2, 1, 1, 8192);
  STREAMHANDLE h = STREAM_create(2, 1, 1, b.data(), b.size());
  std::vector<u8> s = chunkstream::MakeTestStream(13, 1, 4, 4, {1}, kEnd);
  for (int i = 0; i < 600; ++i) {
    STREAMREQUESTID id = STREAM_queuemem(h, s.data(), s32(s.size()), kEnd);
    ASSERT_NE(id, 0u) << i;
    // A non-zero upper part keeps the id of slot 0 from being 0, the value that queueing returns
    // on failure. Draining each time frees the slot for the next round.
    EXPECT_NE(id >> 8, 0u);
    Drain(h);
  }
  STREAM_destroy(h);
}

TEST_F(Stream, KillThenReuse) {
  Buffer b(4, 1, 1, 6144);
  STREAMHANDLE h = STREAM_create(4, 1, 1, b.data(), b.size());
  std::vector<u8> s1 = chunkstream::MakeTestStream(14, 400, 30, 90, {1}, kEnd);
  std::vector<u8> s2 = chunkstream::MakeTestStream(15, 400, 30, 90, {2}, kEnd);
  STREAMREQUESTID r1 = STREAM_queuemem(h, s1.data(), s32(s1.size()), kEnd);
  STREAMREQUESTID r2 = STREAM_queuemem(h, s2.data(), s32(s2.size()), kEnd);
  ASSERT_EQ(STREAM_state(h), STREAM_STOPPED);
  STREAMCHUNKHDR* held = STREAM_get(h);
  ASSERT_NE(held, nullptr);
  STREAM_kill(h);
  EXPECT_EQ(STREAM_state(h), STREAM_IDLE);
  EXPECT_EQ(STREAM_gettable(h), 0);
  EXPECT_EQ(h->stream->bufferusage, 0);
  EXPECT_EQ(STREAM_get(h), nullptr);
  EXPECT_TRUE(STREAM_isendofstream(h));
  EXPECT_EQ(STREAM_cancelrequest(h, r2), 0);
  STREAM_release(h, held);  // already free: ignored
  EXPECT_EQ(h->stream->bufferusage, 0);
  (void)r1;

  std::vector<u8> s3 = chunkstream::MakeTestStream(16, 300, 1, 200, {3}, kEnd);
  ASSERT_NE(STREAM_queuemem(h, s3.data(), s32(s3.size()), kEnd), 0u);
  std::vector<chunkstream::Chunk> want = chunkstream::Split(s3, kEnd);
  want.pop_back();
  ExpectSame(want, WithoutEnd(Drain(h)));
  STREAM_destroy(h);
  // The header can still be read because b owns the memory; destroying clears the id, and get then
  // refuses the handle.
  EXPECT_EQ(h->stream->id, 0u);
  EXPECT_EQ(STREAM_get(h), nullptr);  // no longer a stream
}

TEST_F(Stream, GreedyLevel) {
  Buffer b(4, 1, 1, 8192);
  STREAMHANDLE h = STREAM_create(4, 1, 1, b.data(), b.size());
  STREAMHEADERtag* hd = h->stream;
  EXPECT_EQ(hd->greedylevel, 0);
  EXPECT_EQ(hd->greedystate, 0);
  std::vector<u8> s = chunkstream::MakeTestStream(17, 400, 92, 92, {1}, kEnd);  // 100-byte chunks
  ASSERT_NE(STREAM_queuemem(h, s.data(), s32(s.size()), kEnd), 0u);
  s32 usage = hd->bufferusage;
  ASSERT_GT(usage, 1000);
  // A level above the usage makes reading urgent at once; below, not.
  STREAM_setgreedylevel(h, usage + 1);
  EXPECT_EQ(hd->greedystate, 1);
  // The comparison is strict: a level equal to the usage is not above it, so reading is not
  // urgent.
  STREAM_setgreedylevel(h, usage);
  EXPECT_EQ(hd->greedystate, 0);
  // Releasing across the level (from at or above to below) turns it on.
  STREAMCHUNKHDR* c = STREAM_get(h);
  STREAM_release(h, c);
  EXPECT_EQ(hd->greedystate, 1);
  // Releasing below a lower level turns it on; the refill that a release
  // starts parses back up across the level and turns it off.
  STREAM_setgreedylevel(h, hd->bufferusage - 3000);
  EXPECT_EQ(hd->greedystate, 0);
  bool wentOn = false, wentOff = false;
  // At 100 bytes a chunk and no refill, 30 releases only reach the level and the 31st drops below
  // it, so 200 rounds leave ample room to see both changes.
  for (int i = 0; i < 200 && !wentOff; ++i) {
    STREAMCHUNKHDR* x = STREAM_get(h);
    ASSERT_NE(x, nullptr);
    STREAM_release(h, x);
    if (hd->greedystate) wentOn = true;
    else if (wentOn) wentOff = true;
  }
  EXPECT_TRUE(wentOn);
  EXPECT_TRUE(wentOff);
  EXPECT_GE(hd->bufferusage, hd->greedylevel);
  STREAM_setgreedystate(h, 1);
  EXPECT_EQ(hd->greedystate, 1);
  STREAM_destroy(h);
}

TEST_F(Stream, DamagedChunkSizesEndTheRequest) {
  // A zero size would never move the parse or the length walk on; a size of
  // 0x1000000 or more is out of range. Both end the request.
  for (u32 bad : {0u, 4u, 0x1000000u, 0xFFFFFFF0u}) {
    SCOPED_TRACE(bad);
    Buffer b(4, 1, 1, 8192);
    STREAMHANDLE h = STREAM_create(4, 1, 1, b.data(), b.size());
    chunkstream::Writer w;
    w.Add(1, std::vector<u8>{1, 2, 3});
    w.AddRawHeader(2, bad);
    w.Add(3, std::vector<u8>{4});
    w.Add(kEnd, nullptr, 0);
    std::vector<u8> s = w.Bytes();
    // Runs with the length given and with 0, which makes the stream find the length by walking the
    // chunks. Using one handle for both also shows that a damaged request leaves it usable.
    for (s32 len : {s32(s.size()), 0}) {
      ASSERT_NE(STREAM_queuemem(h, s.data(), len, kEnd), 0u);
      std::vector<GotChunk> got = Drain(h);
      // The type 3 chunk behind the bad header is lost, yet the tap still gets an end chunk and
      // does not wait forever.
      ASSERT_EQ(got.size(), 2u);
      EXPECT_EQ(got[0].type, 1u);
      EXPECT_EQ(got[1].type, kEnd);
    }
    STREAM_destroy(h);
  }
}

TEST_F(Stream, ReservedChunkTypesNeverReachATap) {
  Buffer b(4, 1, 1, 8192);
  STREAMHANDLE h = STREAM_create(4, 1, 1, b.data(), b.size());
  chunkstream::Writer w;
  // The reserved types sit on both sides of the type 1 chunk, so the parser has to step over each
  // by its size, 48 and then 16 bytes, and carry on.
  w.Add(STREAM_CHUNK_WRAP, std::vector<u8>(40, 1));
  w.Add(1, std::vector<u8>{5});
  w.Add(STREAM_CHUNK_FREE, std::vector<u8>(8, 1));
  w.Add(kEnd, nullptr, 0);
  std::vector<u8> s = w.Bytes();
  ASSERT_NE(STREAM_queuemem(h, s.data(), s32(s.size()), kEnd), 0u);
  std::vector<GotChunk> got = Drain(h);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, 1u);
  STREAM_destroy(h);
}
