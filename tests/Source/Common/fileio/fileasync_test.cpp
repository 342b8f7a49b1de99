#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Source/Common/fileio/file.h"
#include "Source/Common/fileio/file_fixture.h"
#include "Source/Common/fileio/fileasync.h"
#include "Source/Common/system/sys.h"
#include "platform/dvd.h"
#include "platform/stop.h"

namespace {

// Journals like the default interface; on the third swap the drive recovers,
// and every swap moves the system time as a running retrace would.
class ScriptedScreen : public FileErrorScreenOps {
 public:
  void Swap() override {
    FileErrorScreenRecord({"Swap", "", 0, 0, 0, 0, 0});
    SysSetSystemTime(SysGetSystemTime() + 100);
    if (++swaps == 3) PlatDvdSetDriveState(DVD_STATE_END);
  }
  void Begin2D() override { FileErrorScreenRecord({"Begin2D", "", 0, 0, 0, 0, 0}); }
  void End2D() override { FileErrorScreenRecord({"End2D", "", 0, 0, 0, 0, 0}); }
  int swaps = 0;
};

std::vector<FileErrorJournalEntry> Draws() {
  std::vector<FileErrorJournalEntry> out;
  for (auto& e : FileErrorScreenJournal())
    if (e.op == "FontDraw") out.push_back(e);
  return out;
}
int Count(const char* op) {
  int n = 0;
  for (auto& e : FileErrorScreenJournal()) n += e.op == op;
  return n;
}

class ErrorScreen : public ::testing::Test {
 protected:
  // The system time lives in the system module's timer: no retrace runs
  // here, so only the scripted swaps move it.
  void SetUp() override {
    FileTestEnv();
    ASSERT_EQ(SysInit(nullptr), 0u);
    FileErrorScreenClearJournal();
    FileAsyncSetErrorScreenOps(&screen);
  }
  void TearDown() override {
    FileAsyncSetErrorScreenOps(nullptr);
    FileAsyncSetErrorGameName(nullptr);
    PlatDvdSetDriveState(DVD_STATE_END);
    SysShutdown();
  }
  ScriptedScreen screen;
};

}  // namespace

TEST_F(ErrorScreen, CoverOpenDuringLoadShowsLinesThenLoadingAndFreezesTime) {
  s32 s = FileOpenFileDevice("small.bin", FILE_DEVICE_DEFAULT);
  ASSERT_GE(s, 0);
  PlatDvdSetDriveState(DVD_STATE_COVER_OPEN);
  SysSetSystemTime(1000);
  char buf[100];
  EXPECT_EQ(FileReadCallback(s, buf, 100, nullptr), 100);
  EXPECT_EQ(SysGetSystemTime(), 1000u);
  FileClose(s);

  auto d = Draws();
  // The status read before the third swap still shows the cover open, so a
  // fourth pass draws before the change is seen.
  ASSERT_EQ(d.size(), 4u * 3u + 1u);
  const char* lines[3] = {"The Disc Cover is open.", "If you want to continue the game,",
                          "please close the Disc Cover."};
  const float ys[3] = {-40, 0, 40};
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(d[i].text, lines[i % 3]);
    EXPECT_EQ(d[i].y, ys[i % 3]);
    EXPECT_EQ(d[i].x, 0.0f);
    EXPECT_EQ(d[i].z, -0.4f);
    EXPECT_EQ(d[i].flags, 1);
    EXPECT_EQ(d[i].wrap, 0);
  }
  EXPECT_EQ(d[12].text, "Loading...");
  EXPECT_EQ(d[12].y, 0.0f);
  EXPECT_EQ(Count("CheckReset"), 4);
  EXPECT_EQ(Count("StopMotors"), 1);
  EXPECT_EQ(Count("End2D"), 1);
}

TEST_F(ErrorScreen, EachStateShowsItsLinesAndOnlyFatalIgnoresReset) {
  struct Case {
    s32 state;
    const char* game;
    std::string l1, l2, l3;
    int resets;
  } cases[] = {
      {DVD_STATE_NO_DISK, nullptr, "Please insert the", "appropriate", "Game Disc.", 4},
      {DVD_STATE_WRONG_DISK, "Veltra Racing", "Please insert the", "Veltra Racing", "Game Disc.", 4},
      {DVD_STATE_RETRY, nullptr, "The Game Disc could not be read.", "Please read the",
       "Instruction Booklet for more information.", 4},
      {DVD_STATE_FATAL_ERROR, nullptr, "An error has occurred.",
       "Turn the power off and refer to the", "Instruction Booklet for further instructions.",
       0},
  };
  for (const Case& c : cases) {
    FileErrorScreenClearJournal();
    screen.swaps = 0;
    FileAsyncSetErrorGameName(c.game);
    PlatDvdSetDriveState(c.state);
    FileAsyncCheckError();
    auto d = Draws();
    ASSERT_EQ(d.size(), 13u) << c.state;
    EXPECT_EQ(d[0].text, c.l1) << c.state;
    EXPECT_EQ(d[1].text, c.l2) << c.state;
    EXPECT_EQ(d[2].text, c.l3) << c.state;
    EXPECT_EQ(d[12].text, "Loading...") << c.state;
    EXPECT_EQ(Count("CheckReset"), c.resets) << c.state;
  }
}

TEST_F(ErrorScreen, QuietDriveShowsNothing) {
  PlatDvdSetDriveState(DVD_STATE_END);
  FileAsyncCheckError();
  EXPECT_TRUE(FileErrorScreenJournal().empty());
}

// The screen holds the frame, so a stop asked while it shows ends the run at
// once with the stop's exit code instead of waiting for the drive.
class StoppedScreen : public FileErrorScreenOps {
 public:
  explicit StoppedScreen(PlatStopReason r) : reason(r) {}
  void Swap() override {
    if (++swaps == 2) PlatStopRequest(reason);
    if (swaps == 50) PlatDvdSetDriveState(DVD_STATE_END);  // an unseen stop must not hang the test
  }
  PlatStopReason reason;
  int swaps = 0;
};

TEST(ErrorScreenDeathTest, AStopAskedWhileTheScreenShowsEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    PlatStopReason reason;
    int code;
  } cases[] = {{PlatStopReason::kInterrupt, 130}, {PlatStopReason::kTerminate, 143}, {PlatStopReason::kWindowClosed, 0}};
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          FileTestEnv();
          SysInit(nullptr);
          PlatStopClear();
          StoppedScreen screen(c.reason);
          FileAsyncSetErrorScreenOps(&screen);
          PlatDvdSetDriveState(DVD_STATE_NO_DISK);
          FileAsyncCheckError();
          std::_Exit(99);  // the screen was left: the stop was not seen
        },
        ::testing::ExitedWithCode(c.code), "while the disc-error screen shows");
  }
}
