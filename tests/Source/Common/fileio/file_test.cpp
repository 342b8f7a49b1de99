/*
 * Drives the file module against a simulated disc drive and checks both the data returned and what
 * the drive was asked to do. The fixture starts the shared module once, resets the drive before
 * each of its tests and closes the streams opened through its helper. Tests submit reads, wait for
 * the stream to go idle, then compare buffers, callback results and the drive's logs. Completion
 * callbacks run on the disc thread, so what they touch is locked, atomic or read after the wait.
 * Module and drive state outlive a test, so each one must leave the module started with the
 * fixture's limits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Source/Common/fileio/file.h"
#include "Source/Common/fileio/file_fixture.h"
#include "Source/Common/system/sys.h"
#include "Source/NGC/fileio/fs_cli.h"
#include "platform/dvd.h"

namespace {

// The drive's state, hold, pending failures and logs are global, so SetUp resets them and a log
// read in a test holds just that test's traffic. TearDown runs after a failed assertion too, which
// keeps the eight stream slots free for the next test.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FileTestEnv();
    PlatDvdSetDriveState(DVD_STATE_END);
    PlatDvdHold(false);
    PlatDvdFailReads(0);
    PlatDvdClearLogs();
  }
  void TearDown() override {
    for (s32 s : open_) FileClose(s);
  }
  // Remembers successful opens for TearDown; a failed open passes its negative result on for the
  // test to assert.
  s32 Open(const char* name) {
    s32 s = FileOpenFileDevice(name, FILE_DEVICE_DEFAULT);
    if (s >= 0) open_.push_back(s);
    return s;
  }
  std::vector<s32> open_;
};

struct Order {
  std::mutex m;
  std::vector<int> ids;
};
// Handed to the callback by address, so it must stay alive until the stream has been waited for.
struct Tag {
  Order* order;
  int id;
};
// Takes the lock because it runs on the disc thread, while the vector belongs to the test's
// thread.
void RecordDone(s32, s32, void* ud) {
  auto* t = static_cast<Tag*>(ud);
  std::lock_guard<std::mutex> g(t->order->m);
  t->order->ids.push_back(t->id);
}

}  // namespace

// A lower number is served first, and equal numbers in order of submission. Request 0 already has
// the drive; then come 2 (50), 4 (moved from 100 to 60) and 1, 3, 5 (all 100).
TEST_F(FileTest, RequestsCompleteInPriorityOrderAndReprioritisedReadMoves) {
  s32 s = Open("big.bin");
  ASSERT_GE(s, 0);
  std::vector<u8> buf(6 * 100);
  Order order;
  Tag tags[6] = {{&order, 0}, {&order, 1}, {&order, 2}, {&order, 3}, {&order, 4}, {&order, 5}};
  // The hold comes before the first read so that the other five queue up behind it; without it
  // some could finish before the rest were submitted.
  PlatDvdHold(true);
  FileReadAsync(s, buf.data(), 100, 10, RecordDone, &tags[0]);  // takes the drive
  FileReadAsync(s, buf.data() + 100, 100, 100, RecordDone, &tags[1]);
  FileReadAsync(s, buf.data() + 200, 100, 50, RecordDone, &tags[2]);
  FileReadAsync(s, buf.data() + 300, 100, 100, RecordDone, &tags[3]);
  FileAsyncRefT moved = FileReadAsync(s, buf.data() + 400, 100, 100, RecordDone, &tags[4]);
  FileReadAsync(s, buf.data() + 500, 100, 100, RecordDone, &tags[5]);
  EXPECT_EQ(FileRePrioritizeAsync(moved, 60), moved);
  PlatDvdHold(false);
  FileAsyncWaitStream(s);
  EXPECT_EQ(order.ids, (std::vector<int>{0, 2, 4, 1, 3, 5}));
  // Ranges were reserved at submission, whatever the completion order.
  auto want = TestPattern(kBigSize, 1);
  EXPECT_EQ(0, std::memcmp(buf.data(), want.data(), buf.size()));
}

namespace {
// total starts at -1, so a completion that never came differs from one that reported 0 bytes.
struct Blocks {
  std::vector<s32> sizes;
  std::vector<char*> where;
  s32 total = -1;
};
void OnBlock(s32 bytes, char* block, s32, void* ud) {
  auto* b = static_cast<Blocks*>(ud);
  b->sizes.push_back(bytes);
  b->where.push_back(block);
}
void OnDone(s32 total, s32, void* ud) { static_cast<Blocks*>(ud)->total = total; }
}  // namespace

// 70000 bytes split into 32768 + 32768 + 4464. The drive works in units of 32, so the last request
// becomes 140 * 32 = 4480, while the callbacks still report 4464.
TEST_F(FileTest, LongReadGoesInBlocksAndCyclicReadReusesBufferStart) {
  s32 s = Open("big.bin");
  ASSERT_GE(s, 0);
  auto want = TestPattern(kBigSize, 1);

  std::vector<u8> buf(kBigSize);
  Blocks plain;
  FileReadAsync(s, buf.data(), s32(kBigSize), 5, OnDone, &plain);
  FileAsyncWaitStream(s);
  EXPECT_EQ(plain.total, s32(kBigSize));
  EXPECT_EQ(buf, want);
  auto log = PlatDvdReadLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].offset, 0);
  EXPECT_EQ(log[1].offset, 32768);
  EXPECT_EQ(log[2].offset, 65536);
  EXPECT_EQ(log[2].length, 4480);  // 4464 rounded up to the drive's 32 bytes

  // The first read left the position at the end of the file, so the cyclic read needs a rewind to
  // have anything to read.
  FileSeek(s, 0, FILE_SEEK_START);
  std::vector<char> ring(32768);
  Blocks cyc;
  FileReadAsyncCyclic(s, ring.data(), s32(kBigSize), 5, OnDone, &cyc, OnBlock, 32768);
  FileAsyncWaitStream(s);
  EXPECT_EQ(cyc.sizes, (std::vector<s32>{32768, 32768, 4464}));
  for (char* p : cyc.where) EXPECT_EQ(p, ring.data());
  // Every block lands at the start of the ring, so its first 4464 bytes end up as the file's bytes
  // from 65536 on.
  EXPECT_EQ(0, std::memcmp(ring.data(), want.data() + 65536, 4464));
  EXPECT_EQ(cyc.total, s32(kBigSize));
}

TEST_F(FileTest, BackToBackReadsCoverConsecutiveRanges) {
  s32 s = Open("big.bin");
  ASSERT_GE(s, 0);
  std::vector<u8> a(1000), b(1000);
  FileReadAsync(s, a.data(), 1000, 100, nullptr, nullptr);
  FileReadAsync(s, b.data(), 1000, 100, nullptr, nullptr);
  // Checked before the wait: the position moves by the size asked for at submission, so the second
  // read starts at 1000 even if the first is still pending.
  EXPECT_EQ(FileGetPosition(s), 2000);
  FileAsyncWaitStream(s);
  auto want = TestPattern(kBigSize, 1);
  EXPECT_EQ(0, std::memcmp(a.data(), want.data(), 1000));
  EXPECT_EQ(0, std::memcmp(b.data(), want.data() + 1000, 1000));
}

// The cases share one stream and depend on their order. From the end, a positive offset counts
// backwards: 10 gives 69990, while -1 would pass the end, so it stops at 70000 with an error. From
// 5, a move of -10 stops at 0 with an error, and the last case then goes from 0 to 100.
TEST_F(FileTest, SeekClampsToTheFile) {
  s32 s = Open("big.bin");
  ASSERT_GE(s, 0);
  struct Case {
    s32 offset, origin;
    s32 pos;
    u32 code;
  } cases[] = {
      {0, FILE_SEEK_END, s32(kBigSize), 0},
      {10, FILE_SEEK_END, s32(kBigSize) - 10, 0},
      {-1, FILE_SEEK_END, s32(kBigSize), FILE_ERR_SEEK},
      {5, FILE_SEEK_START, 5, 0},
      {-10, FILE_SEEK_CURRENT, 0, FILE_ERR_SEEK},
      {100, FILE_SEEK_CURRENT, 100, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileSeek(s, c.offset, c.origin), c.code) << c.offset << " " << c.origin;
    EXPECT_EQ(FileGetPosition(s), c.pos) << c.offset << " " << c.origin;
  }
}

// x.dat is found in the data folder at once; y.dat misses there and is retried in the root, so the
// open log has three entries, the miss included. The buffer is zeroed and larger than the 6 bytes
// read, which keeps the strings terminated.
TEST_F(FileTest, DefaultDeviceTriesDataFolderThenRoot) {
  char got[8] = {};
  s32 x = Open("x.dat");
  ASSERT_GE(x, 0);
  EXPECT_EQ(FileReadCallback(x, got, 6, nullptr), 6);
  EXPECT_STREQ(got, "DATA-X");
  s32 y = Open("y.dat");
  ASSERT_GE(y, 0);
  EXPECT_EQ(FileReadCallback(y, got, 6, nullptr), 6);
  EXPECT_STREQ(got, "ROOT-Y");
  auto log = PlatDvdOpenLog();
  EXPECT_EQ(log, (std::vector<std::string>{"DATA/X.DAT", "DATA/Y.DAT", "Y.DAT"}));
}

// One leading slash is dropped, backslashes turn into slashes and letters into capitals. With two
// leading slashes the second stays. The longest name accepted is 63 characters.
TEST(FileDiscNames, AreNormalisedAndBounded) {
  char out[CDVD_NAME_SIZE];
  ASSERT_TRUE(CDVD_normalise("/data\\track.dat", out));
  EXPECT_STREQ(out, "DATA/TRACK.DAT");
  ASSERT_TRUE(CDVD_normalise("//a", out));
  EXPECT_STREQ(out, "/A");
  EXPECT_TRUE(CDVD_normalise(std::string(63, 'a').c_str(), out));
  EXPECT_FALSE(CDVD_normalise(std::string(64, 'a').c_str(), out));
}

// 100 bytes become a drive request of 128. The extra 28 must not reach the caller, so the byte
// after the hundredth has to keep its 0xEE filler.
TEST_F(FileTest, ShortReadAsksDriveForWholeUnitsAndCopiesOnlyWhatWasAsked) {
  s32 s = Open("small.bin");
  ASSERT_GE(s, 0);
  std::vector<u8> buf(200, 0xEE);
  EXPECT_EQ(FileReadCallback(s, buf.data(), 100, nullptr), 100);
  auto log = PlatDvdReadLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].length, 128);
  EXPECT_EQ(log[0].prio, DVD_PRIO_MEDIUM);
  auto want = TestPattern(100, 2);
  EXPECT_EQ(0, std::memcmp(buf.data(), want.data(), 100));
  EXPECT_EQ(buf[100], 0xEE);
}

TEST_F(FileTest, BadInputGivesCodesNotHangs) {
  struct OpenCase {
    const char* name;
    s32 device;
    u32 code;
  } opens[] = {
      {"empty.dat", FILE_DEVICE_DEFAULT, FILE_ERR_OPEN},
      {"missing.dat", FILE_DEVICE_DEFAULT, FILE_ERR_OPEN},
      {"small.bin", 9, FILE_ERR_NO_DEVICE},
      {"small.bin", -3, FILE_ERR_NO_DEVICE},
      {"small.bin", FILE_DEVICE_PC, FILE_ERR_OPEN},
  };
  for (const OpenCase& c : opens) {
    EXPECT_EQ(FileOpenFileDevice(c.name, c.device), -1) << c.name << " " << c.device;
    EXPECT_EQ(SysGetLastError(), c.code) << c.name << " " << c.device;
  }
  std::string longName(130, 'n');
  EXPECT_EQ(FileOpenFileDevice(longName.c_str(), FILE_DEVICE_CD), -1);
  EXPECT_EQ(SysGetLastError(), FILE_ERR_OPEN);

  char buf[256];
  // No stream is open at this point, so 7 must be refused just like the numbers -1 and 999.
  for (s32 stream : {-1, 7, 999}) {
    EXPECT_EQ(FileReadCallback(stream, buf, 10, nullptr), -1) << stream;
    EXPECT_EQ(SysGetLastError(), FILE_ERR_BAD_STREAM) << stream;
    EXPECT_EQ(FileReadAsync(stream, buf, 10, 1, nullptr, nullptr), nullptr) << stream;
    EXPECT_EQ(FileGetLength(stream), -1) << stream;
    EXPECT_EQ(FileClose(stream), FILE_ERR_BAD_STREAM) << stream;
  }

  // A read past the end reports the bytes it actually read.
  s32 s = Open("small.bin");
  ASSERT_GE(s, 0);
  // Position 90 of 100 leaves 10 bytes to read. The asynchronous read from 50 gets 50 and ends at
  // the end of the file, so the last read returns 0.
  FileSeek(s, 10, FILE_SEEK_END);
  EXPECT_EQ(FileReadCallback(s, buf, 100, nullptr), 10);
  EXPECT_EQ(SysGetLastError(), FILE_ERR_READ);
  Blocks async;
  FileSeek(s, 50, FILE_SEEK_START);
  FileReadAsync(s, buf, 100, 1, OnDone, &async);
  FileAsyncWaitStream(s);
  EXPECT_EQ(async.total, 50);
  EXPECT_EQ(FileReadCallback(s, buf, 100, nullptr), 0);
}

TEST_F(FileTest, FailedDiscReadReportsAndLaterReadsGoOn) {
  s32 s = Open("big.bin");
  ASSERT_GE(s, 0);
  std::vector<u8> buf(kBigSize);
  // One failed drive read is enough to turn the whole blocking read into -1 rather than a partial
  // count. The rewind below lets the second read cover the file from its start.
  PlatDvdFailReads(1);
  EXPECT_EQ(FileReadCallback(s, buf.data(), s32(kBigSize), nullptr), -1);
  EXPECT_EQ(SysGetLastError(), FILE_ERR_READ);
  FileSeek(s, 0, FILE_SEEK_START);
  EXPECT_EQ(FileReadCallback(s, buf.data(), s32(kBigSize), nullptr), s32(kBigSize));
  EXPECT_EQ(buf, TestPattern(kBigSize, 1));
}

// Eight open streams leave four of the twelve disc slots spare. If a failed open kept its slot,
// the spares would be gone after four of the twelve tries.
TEST_F(FileTest, FullStreamTableReleasesTheDiscSlot) {
  for (u32 i = 0; i < kTestStreamSlots; ++i) ASSERT_GE(Open("small.bin"), 0);
  // More failed opens than spare disc slots: each must still find a disc slot.
  for (u32 i = 0; i < kTestDiscSlots; ++i) {
    EXPECT_EQ(FileOpenFileDevice("data/small.bin", FILE_DEVICE_CD), -1);
    EXPECT_EQ(SysGetLastError(), FILE_ERR_NO_STREAM);
  }
}

namespace {
// Atomic because the disc thread counts while the test's thread resets and reads them.
std::atomic<int> g_chainOk{0}, g_chainRefused{0};
s32 g_chainStream = -1;
char g_chainBuf[64];
void SubmitMany(s32, s32, void*) {
  // Runs on the disc thread inside the request list: an empty pool must
  // refuse, not wait for itself.
  for (int i = 0; i < 70; ++i) {
    if (FileReadAsync(g_chainStream, g_chainBuf, 1, 200, nullptr, nullptr)) ++g_chainOk;
    else ++g_chainRefused;
  }
}
}  // namespace

// The one-byte read exists to run SubmitMany on the disc thread. Its 70 submissions outnumber the
// free requests, so some succeed and the others return null at once; the two counts must add up to
// 70.
TEST_F(FileTest, SubmissionFromCompletionWithEmptyPoolDoesNotDeadlock) {
  g_chainOk = 0;
  g_chainRefused = 0;
  g_chainStream = Open("small.bin");
  ASSERT_GE(g_chainStream, 0);
  FileReadAsync(g_chainStream, g_chainBuf, 1, 1, SubmitMany, nullptr);
  FileAsyncWaitStream(g_chainStream);
  EXPECT_GT(g_chainOk.load(), 0);
  EXPECT_GT(g_chainRefused.load(), 0);
  EXPECT_EQ(g_chainOk + g_chainRefused, 70);
  // The queue is healthy afterwards.
  char b[4];
  FileSeek(g_chainStream, 0, FILE_SEEK_START);
  EXPECT_EQ(FileReadCallback(g_chainStream, b, 4, nullptr), 4);
}

// The refused call asks for other limits, and the open afterwards shows that the running module
// still works.
TEST_F(FileTest, InitTwiceIsRefused) {
  FileInitParmT p{};
  p.uMaxOpenFiles = 3;
  EXPECT_EQ(FileInit(&p), FILE_ERR_ALREADY_ACTIVE);
  EXPECT_GE(Open("small.bin"), 0);
}

TEST_F(FileTest, ReadFileToBufferStoresLength) {
  std::vector<u8> buf(kBigSize);
  s32 size = 0;
  EXPECT_EQ(FileReadFileDeviceToBuf("big.bin", FILE_DEVICE_DEFAULT, buf.data(), &size), 0u);
  EXPECT_EQ(size, s32(kBigSize));
  EXPECT_EQ(buf, TestPattern(kBigSize, 1));
}

namespace {
// Reads the process's thread count from Linux's status file; the offset 8 skips the label
// "Threads:". Gives -1 if the line can't be found, which the caller's assertion catches.
int ProcessThreads() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return -1;
}
}  // namespace

// A shutdown stops the disc completion thread, so starting the module again
// leaves one such thread, not one more each time.
TEST_F(FileTest, RestartAfterShutdownKeepsOneCompletionThread) {
  std::vector<u8> buf(kBigSize);
  s32 size = 0;
  ASSERT_EQ(FileReadFileDeviceToBuf("big.bin", FILE_DEVICE_DEFAULT, buf.data(), &size), 0u);
  // Counted after a read has completed, so a completion thread already at work is part of the
  // baseline.
  const int threads = ProcessThreads();
  ASSERT_GT(threads, 0);
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(FileShutdown(), 0u);
    // Uses the fixture's own limits, because later tests share this module. The device list isn't
    // set again: it has to survive the shutdown for the read below to find its file.
    FileInitParmT p{};
    p.uMaxFiles = kTestDiscSlots;
    p.uMaxOpenFiles = kTestStreamSlots;
    ASSERT_EQ(FileInit(&p), 0u);
    // Clears the previous round's data, which would otherwise satisfy the comparison without a new
    // read.
    std::fill(buf.begin(), buf.end(), 0);
    ASSERT_EQ(FileReadFileDeviceToBuf("big.bin", FILE_DEVICE_DEFAULT, buf.data(), &size), 0u);
    EXPECT_EQ(buf, TestPattern(kBigSize, 1));
  }
  EXPECT_EQ(ProcessThreads(), threads);
}
