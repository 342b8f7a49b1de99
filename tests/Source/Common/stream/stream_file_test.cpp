/*
 * Plays streams that are stored as resources in files on the test disc. Put writes a resource
 * image, ResOpenDevice opens it, and a StreamFileT names one resource by file and index for
 * STREAM_queuefile. Drain then collects the chunks, which are compared with what
 * chunkstream::Split finds in the source bytes. The stream is destroyed before its resource file
 * is closed, and its buffer must outlive it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/stream/stream.h"
#include "Source/Common/stream/stream_fixture.h"
#include "chunkstream/chunkstream.h"
#include "platform/dvd.h"
#include "platform/os.h"

namespace {

// The chunk type that ends a stream. Building, queueing and splitting must all use the same value.
constexpr u32 kEnd = 0xE0;

class StreamFile : public ::testing::Test {
 protected:
  void SetUp() override {
    StreamTestEnv();
    ResInit(8);
  }
  void TearDown() override { ResShutdown(); }
};

// The file is closed when f goes out of scope, so its bytes are written out before the caller
// opens it.
void Put(const std::string& name, const std::vector<u8>& bytes) {
  std::ofstream f(StreamTestDiscRoot() + "/data/" + name, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

TEST_F(StreamFile, StoredResourcesPlayByteExactThroughASmallRing) {
  std::vector<u8> s0 = chunkstream::MakeTestStream(21, 800, 1, 400, {1, 2}, kEnd);
  std::vector<u8> s1 = chunkstream::MakeTestStream(22, 300, 10, 100, {3}, kEnd);
  std::vector<u8> img = chunkstream::MakeResourceFile("strm.dat", {s0, s1}, 32);
  ASSERT_FALSE(img.empty());
  Put("strm.dat", img);
  ResFileT* f = ResOpenDevice("strm.dat", FILE_DEVICE_DEFAULT);
  ASSERT_NE(f, nullptr);

  // STREAM_overhead takes the same three counts as STREAM_create, which leaves the 6144 + 32 bytes
  // on top of it for stream data.
  std::vector<u8> buf(STREAM_overhead(4, 1, 1) + 6144 + 32);
  STREAMHANDLE h = STREAM_create(4, 1, 1, buf.data(), s32(buf.size()));
  ASSERT_NE(h, nullptr);
  StreamFileT d0 = {f, 0}, d1 = {f, 1};
  ASSERT_NE(STREAM_queuefile(h, &d0, 0, kEnd), 0u);
  ASSERT_NE(STREAM_queuefile(h, &d1, 0, kEnd), 0u);
  // The file holds resources 0 and 1, so index 9 is refused with request id 0 and adds no chunks
  // to the result.
  StreamFileT bad = {f, 9};
  EXPECT_EQ(STREAM_queuefile(h, &bad, 0, kEnd), 0u);
  EXPECT_EQ(STREAM_queuefile(h, "AEMS01", 0, kEnd), 0u);  // no sound layer registered
  std::vector<GotChunk> got = Drain(h);

  std::vector<chunkstream::Chunk> want = chunkstream::Split(s0, kEnd);
  std::vector<chunkstream::Chunk> want1 = chunkstream::Split(s1, kEnd);
  ASSERT_EQ(got.size(), want.size() + want1.size());
  for (size_t i = 0; i < got.size(); ++i) {
    // The two streams arrive back to back, each with its end chunk, so indexes past the first list
    // continue in the second.
    const chunkstream::Chunk& w = i < want.size() ? want[i] : want1[i - want.size()];
    EXPECT_EQ(got[i].type, w.type) << i;
    if (w.type != kEnd) {
      EXPECT_EQ(got[i].payload, w.payload) << i;
    }
  }
  STREAM_destroy(h);
  ResClose(f);
}

TEST_F(StreamFile, AemsDescriptorsResolveThroughTheSoundLayer) {
  std::vector<u8> s0 = chunkstream::MakeTestStream(23, 20, 5, 50, {1}, kEnd);
  Put("aems.dat", chunkstream::MakeResourceFile("aems.dat", {s0}, 0));
  static ResFileT* file = nullptr;
  file = ResOpenDevice("aems.dat", FILE_DEVICE_DEFAULT);
  ASSERT_NE(file, nullptr);
  // Static because the resolver is a plain function pointer: a lambda without captures can reach a
  // static local but not an automatic one.
  static StreamFileT reg;
  reg = {file, 0};
  StreamAemsResolveFunc old = STREAM_setaemsresolver([](const char* d) -> const StreamFileT* {
    // Looks at the two characters after the four letters, so AEMS07 resolves while AEMS03 gives
    // null and is not queued.
    return d[4] == '0' && d[5] == '7' ? &reg : nullptr;
  });
  std::vector<u8> buf(STREAM_overhead(4, 1, 1) + 8192);
  STREAMHANDLE h = STREAM_create(4, 1, 1, buf.data(), s32(buf.size()));
  EXPECT_EQ(STREAM_queuefile(h, "AEMS03", 0, kEnd), 0u);
  ASSERT_NE(STREAM_queuefile(h, "AEMS07", 0, kEnd), 0u);
  std::vector<GotChunk> got = Drain(h);
  EXPECT_EQ(got.size(), chunkstream::Split(s0, kEnd).size());
  STREAM_destroy(h);
  // Puts the former resolver back, since this one would go on handing out a file that is closed in
  // the next line.
  STREAM_setaemsresolver(old);
  ResClose(file);
}

TEST_F(StreamFile, KillWithAReadInFlightGoesIdleWhenItCompletesThenPlaysAgain) {
  std::vector<u8> s0 = chunkstream::MakeTestStream(24, 400, 1, 300, {1}, kEnd);
  Put("kill.dat", chunkstream::MakeResourceFile("kill.dat", {s0}, 32));
  ResFileT* f = ResOpenDevice("kill.dat", FILE_DEVICE_DEFAULT);
  ASSERT_NE(f, nullptr);
  std::vector<u8> buf(STREAM_overhead(4, 1, 1) + 6144 + 32);
  STREAMHANDLE h = STREAM_create(4, 1, 1, buf.data(), s32(buf.size()));
  StreamFileT d0 = {f, 0};
  // Held before queueing, so the read cannot finish before STREAM_kill is called.
  PlatDvdHold(true);
  STREAMREQUESTID r = STREAM_queuefile(h, &d0, 0, kEnd);
  ASSERT_NE(r, 0u);
  EXPECT_EQ(STREAM_state(h), STREAM_RUNNING);
  STREAM_kill(h);
  EXPECT_EQ(STREAM_state(h), STREAM_RUNNING);  // until the read completes
  EXPECT_EQ(STREAM_cancelrequest(h, r), 1);    // already canceled: found, nothing more
  PlatDvdHold(false);
  while (STREAM_state(h) != STREAM_IDLE) OSYieldThread();  // the killed read completes
  // Data from the killed read is not offered as a chunk, and its space in the buffer is free
  // again.
  EXPECT_EQ(STREAM_gettable(h), 0);
  EXPECT_EQ(h->stream->bufferusage, 0);

  // The same handle takes a new request after the kill and plays the stream from its first chunk.
  ASSERT_NE(STREAM_queuefile(h, &d0, 0, kEnd), 0u);
  std::vector<GotChunk> got = Drain(h);
  std::vector<chunkstream::Chunk> want = chunkstream::Split(s0, kEnd);
  ASSERT_EQ(got.size(), want.size());
  // Stops before the last chunk, which is the end marker.
  for (size_t i = 0; i + 1 < got.size(); ++i) {
    EXPECT_EQ(got[i].type, want[i].type) << i;
    EXPECT_EQ(got[i].payload, want[i].payload) << i;
  }
  STREAM_destroy(h);
  ResClose(f);
}
