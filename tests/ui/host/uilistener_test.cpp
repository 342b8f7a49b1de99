#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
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
  void SetUp() override {
    MemInitParms_t mp{};
    MemInit(&mp);
    static MemHeapDef_t main;
    main = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x100000, 128, 10};
    ASSERT_EQ(MemInitHeap(&main), 0u);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    ASSERT_EQ(SysInit(nullptr), 0u);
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
  EXPECT_FALSE(UIListenerGetUserInput(&reply));
  ASSERT_GE(g_lines.size(), 2u);
  EXPECT_EQ(g_lines[0], "popup: Overwrite?");
  EXPECT_EQ(g_lines[1], "popup buttons: [0] Yes (default) [1] No");
  EXPECT_EQ(g_lines.back(), "popup answered: button 1 \"No\"");
}

TEST_F(Listener, WithoutTheRecordNothingIsShownOrAnswered) {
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

}  // namespace
