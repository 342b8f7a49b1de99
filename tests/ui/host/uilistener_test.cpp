/*
 * Exercises three host-side UI parts: the listener that shows queued messages, the KivBrell popup
 * and the car-parts resource manager. Listener cases share a fixture that brings up a heap, the
 * system clock and an empty listener record; they queue a message, let a poll or a queue step show
 * it, then stop or answer it. The tests set the system time themselves, so waits can be checked to
 * the tick. Logged lines go to a vector outside the fixture, cleared before each fixture test. The
 * last case builds a real resource file to count loads and unloads.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/Common/fileio/file.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "platform/dvd.h"
#include "resfile/resfile.h"
#include "support/engine_state.h"
#include "Source/Common/system/sys.h"
#include "platform/memmap.h"
#include "ui/host/carpartsres.h"
#include "ui/host/kivbrell.h"
#include "ui/host/uilistener.h"
#include "ui/host/uiservices.h"

namespace {

std::vector<std::string> g_lines;
void Capture(const char* line) { g_lines.push_back(line); }

class Listener : public ::testing::Test {
 protected:
  // The heap comes up and becomes the default before SysInit, and the listener is reset before its
  // log is captured, so a test begins with no messages and no lines.
  void SetUp() override {
    MemInitParms_t mp{};
    MemInit(&mp);
    // Static storage keeps the heap descriptor alive after SetUp returns. It is assigned rather
    // than initialised, because a static initialiser would run for the first test alone.
    static MemHeapDef_t main;
    main = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x100000, 128, 10};
    ASSERT_EQ(MemInitHeap(&main), 0u);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    ASSERT_EQ(SysInit(nullptr), 0u);
    // Tick 1000 is the base for the display times below: a 60 tick minimum ends at 1060.
    SysSetSystemTime(1000);
    UIListenerInit();
    UIListenerResetRecord();
    g_lines.clear();
    UIListenerSetLogFunc(Capture);
  }
  void TearDown() override {
    UIListenerSetLogFunc(nullptr);
    UIListenerResetRecord();
    UIListenerShutdown();
    CarPartsResMgrShutdown();
    SysShutdown();
    MemShutdown();
  }
};

TEST_F(Listener, OnlyTheSecondOfTwoMessagesInAFrameIsShown) {
  UIListenerQueueMessage("First", "one", "|^OK", 1, 0);
  UIListenerQueueMessage("Second", "two", "|^Yes|No", 1, 0);
  // The poll takes the queue step itself: no separate process call comes before it, yet it already
  // reports the message.
  const UIListenerUiAnswerT a = UIListenerVuiPoll();
  EXPECT_EQ(a.code, 1);
  EXPECT_EQ(a.title, "Second");
  EXPECT_EQ(a.text, "two");
  EXPECT_EQ(a.buttons, "|^Yes|No");
  EXPECT_EQ(a.needsReply, 1);
  // Nothing more to show, no close asked.
  EXPECT_EQ(UIListenerVuiPoll().code, 0);
  EXPECT_EQ(UIListenerQueuedPopups().size(), 2u);
}

TEST_F(Listener, TextsAreCutToTheRecord) {
  const std::string longTitle(40, 't'), longText(400, 'x'), longButtons(150, 'b');
  UIListenerQueueMessage(longTitle.c_str(), longText.c_str(), longButtons.c_str(), 0, 60);
  const UIListenerUiAnswerT a = UIListenerVuiPoll();
  EXPECT_EQ(a.title.size(), 14u);
  EXPECT_EQ(a.text.size(), 299u);
  EXPECT_EQ(a.buttons.size(), 99u);
}

// With the start at tick 1000 and a minimum of 60, the stop is held at 1059, where 59 ticks have
// passed, and goes through at 1060. Code 3 reports the close, code 1 a message and code 0 nothing.
TEST_F(Listener, ACloseWaitsForTheMinimumDisplayTime) {
  UIListenerQueueMessage("", "Saving", "", 0, 60);
  UIListenerProcessQueue();
  UIListenerStop();
  EXPECT_FALSE(UIListenerMinWaitTimeIsOver());
  SysSetSystemTime(1059);
  UIListenerProcessQueue();
  EXPECT_EQ(UIListenerVuiPoll().code, 0) << "59 ticks: the close still waits";
  SysSetSystemTime(1060);
  EXPECT_TRUE(UIListenerMinWaitTimeIsOver());
  EXPECT_EQ(UIListenerVuiPoll().code, 3);
  EXPECT_EQ(UIListenerStopCount(), 1);
  // A message that needs a reply has no minimum time.
  UIListenerQueueMessage("", "Overwrite?", "|^Yes|No", 1, 500);
  UIListenerProcessQueue();
  UIListenerStop();
  EXPECT_TRUE(UIListenerMinWaitTimeIsOver());
}

// An answer needs a shown message and a button index within its list: with two buttons, 0 and 1
// are in range, 2 and -1 are not.
TEST_F(Listener, AnswersTakeTheShownButtonsOnly) {
  EXPECT_FALSE(UIListenerAnswer(0)) << "nothing shown";
  UIListenerQueueMessage("", "Overwrite?", "|^Yes|No", 1, 0);
  EXPECT_FALSE(UIListenerAnswer(0)) << "queued, not shown";
  UIListenerProcessQueue();
  EXPECT_FALSE(UIListenerAnswer(2));
  EXPECT_FALSE(UIListenerAnswer(-1));
  EXPECT_FALSE(UIListenerGetUserInput(nullptr));
  EXPECT_TRUE(UIListenerAnswer(1));
  // A null query leaves the reply for the next call.
  EXPECT_TRUE(UIListenerGetUserInput(nullptr));
  UIListenerReplyE reply = UILISTENER_REPLY_NONE;
  EXPECT_TRUE(UIListenerGetUserInput(&reply));
  EXPECT_EQ(reply, UILISTENER_REPLY_2ND);
  // The first call with a real pointer consumed the reply, so the second finds none.
  EXPECT_FALSE(UIListenerGetUserInput(&reply));
  ASSERT_GE(g_lines.size(), 2u);
  EXPECT_EQ(g_lines[0], "popup: Overwrite?");
  // Bars separate the buttons and the caret marks the default, so |^Yes|No gives button 0 Yes and
  // button 1 No.
  EXPECT_EQ(g_lines[1], "popup buttons: [0] Yes (default) [1] No");
  EXPECT_EQ(g_lines.back(), "popup answered: button 1 \"No\"");
}

TEST_F(Listener, WithoutTheRecordNothingIsShownOrAnswered) {
  // TearDown resets and shuts down once more after this, so both calls must accept a listener that
  // is already gone.
  UIListenerShutdown();
  EXPECT_FALSE(UIListenerIsInitialized());
  UIListenerQueueMessage("", "text", "|^OK", 1, 0);
  UIListenerProcessQueue();
  EXPECT_EQ(UIListenerVuiPoll().code, 0);
  EXPECT_FALSE(UIListenerAnswer(0));
  EXPECT_FALSE(UIListenerGetUserInput(nullptr));
  EXPECT_TRUE(UIListenerMinWaitTimeIsOver());
}

TEST(KivBrell, ADisabledPopupCallsNothing) {
  KivBrellShutdown();
  KivBrellClearCalls();
  KivBrellShow("Album", "Song", "Artist");
  EXPECT_STREQ(KivBrellLastCall(), "");
  KivBrellInit(1);
  EXPECT_TRUE(KivBrellIsInitialized());
  // Byte E9 is an accented e in Latin-1. The expected text holds its two UTF-8 bytes C3 A9, and
  // lists artist, song, album, the reverse of the argument order.
  KivBrellShow("Album", "Song", "Art\xE9");
  EXPECT_STREQ(KivBrellLastCall(), "ShowBrell Art\xC3\xA9|Song|Album");
  KivBrellEnable(0);
  KivBrellClearCalls();
  KivBrellShow("Album", "Song", "Artist");
  EXPECT_STREQ(KivBrellLastCall(), "");
  EXPECT_FALSE(KivBrellIsEnabled());
  KivBrellShutdown();
  EXPECT_FALSE(KivBrellIsInitialized());
}

TEST_F(Listener, CarPartsOutsideTheTableTouchNothing) {
  // Before the manager starts every file and id is outside its table.
  CarPartsResMgrShutdown();
  EXPECT_FALSE(CarPartsResMgrIsInitialized());
  EXPECT_EQ(CarPartsResMgrLoad(0, 0, 0), nullptr);
  EXPECT_EQ(CarPartsResMgrLoad(1, 0, 0), nullptr);
  CarPartsResMgrUnLoad(0, 5);
  EXPECT_EQ(CarPartsResMgrRefCount(0), 0u);
  EXPECT_EQ(CarPartsResMgrCount(), 0u);
}

TEST_F(Listener, CarPartsCountReferencesAndLoadOnceAUnloadOnce) {
  // Resource file 0 with three parts: the table has a slot for each.
  std::vector<resfile::Entry> entries;
  // The fill byte is 0x10 plus the index, so part 1 can be recognised by a first byte of 0x11.
  for (int i = 0; i < 3; ++i) entries.push_back({"part" + std::to_string(i), std::vector<u8>(64, u8(0x10 + i)), 0});
  resfile::Options o;
  o.HashType = 0;
  std::vector<u8> bytes;
  std::string why;
  ASSERT_TRUE(resfile::Build(entries, o, bytes, &why)) << why;
  const std::string dir = TestTempFolder("carparts");
  ASSERT_TRUE(resfile::WriteFile(dir + "/carparts.dat", bytes));
  PlatDvdSetRoot(dir.c_str());
  ASSERT_EQ(TestFilesUp(4), 0u);
  ASSERT_EQ(ResInit(4), 0u);
  ResManInit();
  // The file must be open before CarPartsResMgrInit, whose table size comes out as the three
  // entries in it.
  ResManOpenResource(0);
  ResFileT* file = ResManGetResource(0);
  ASSERT_NE(file, nullptr);

  CarPartsResMgrInit();
  ASSERT_TRUE(CarPartsResMgrIsInitialized());
  EXPECT_EQ(CarPartsResMgrCount(), 3u);
  // Two takers of part 1: one load, the same data, two references.
  const u8* a = static_cast<const u8*>(CarPartsResMgrLoad(0, 1, 0));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[0], 0x11);
  EXPECT_EQ(CarPartsResMgrLoad(0, 1, 0), a);
  EXPECT_EQ(CarPartsResMgrRefCount(1), 2u);
  EXPECT_EQ(CarPartsResMgrRefCount(0), 0u);
  EXPECT_NE(ResIsLoaded(file, 1), 0u);
  EXPECT_EQ(ResIsLoaded(file, 0), 0u);
  // The first release keeps it; the last one unloads it; one more is ignored.
  CarPartsResMgrUnLoad(0, 1);
  EXPECT_EQ(CarPartsResMgrRefCount(1), 1u);
  EXPECT_NE(ResIsLoaded(file, 1), 0u);
  CarPartsResMgrUnLoad(0, 1);
  EXPECT_EQ(CarPartsResMgrRefCount(1), 0u);
  EXPECT_EQ(ResIsLoaded(file, 1), 0u);
  CarPartsResMgrUnLoad(0, 1);
  EXPECT_EQ(CarPartsResMgrRefCount(1), 0u);
  // The last part is in the table, the one past it is not.
  EXPECT_NE(CarPartsResMgrLoad(0, 2, 0), nullptr);
  EXPECT_EQ(CarPartsResMgrLoad(0, 3, 0), nullptr);
  CarPartsResMgrUnLoad(0, 2);
  // A restart finds the file again with fresh counts.
  CarPartsResMgrInit();
  EXPECT_EQ(CarPartsResMgrCount(), 3u);
  EXPECT_EQ(CarPartsResMgrRefCount(1), 0u);
  CarPartsResMgrShutdown();
  EXPECT_EQ(CarPartsResMgrCount(), 0u);
  ResManCloseResource(0);
  ResShutdown();
  FileShutdown();
}

}  // namespace
