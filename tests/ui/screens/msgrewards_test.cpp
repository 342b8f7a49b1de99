// The reward-card plates and the style tasks on a small database: 50 level-0
// cards (10-59, type = number mod 9, the secret cards 54 and 55 among them),
// two unlocked, and tasks of three ranks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gsflow.h"
#include "game/modes/stylepoints.h"
#include "game/modes/unlock.h"
#include "support/db_engine.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msgrewards.h"

namespace {

// Card n: type n mod 9, price 100 (card 13: 5000), image 200 + n; card 20
// also has a level 1 (image 999). Card 11 is unlocked and on, card 20
// unlocked at level 1 and off. The bank holds 150 of 500 points earned.
std::string Source() {
  // Builds the text that TestDbLoadSource turns into tables; a row's values stand in the order of
  // the col lines above it. In DRAC that is card number, level, type, two zeros, price and image,
  // so card 13 becomes "13 0 4 0 0 5000 213".
  std::string s =
      "table DRAC 64\ncol NDRC int 32\ncol LVLC int 32\ncol TDRC int 32\ncol MRPC int 32\ncol DROU int 32\n"
      "col TPTS int 32\ncol RDRC int 32\n";
  // The types cycle with n: card 10 is type 1, card 17 type 8 and card 18 type 0. Types 1 to 5 get
  // six cards and the others five, and the page lists expected below follow from that.
  for (int n = 10; n < 60; ++n)
    s += "row " + std::to_string(n) + " 0 " + std::to_string(n % 9) + " 0 0 " + (n == 13 ? "5000" : "100") + " " +
         std::to_string(200 + n) + "\n";
  // The rank 1 tasks are stored out of order on purpose: their last column gives 2, 1, 3, so task
  // 3 must be listed before task 2. Task 3 is also the one marked done in ATPS from the start.
  s += "row 20 1 2 0 0 100 999\n"
       "table DCLU 64\ncol NDRC int 32\ncol EDRC uint 8\ncol LVLC int 32\nrow 11 1 0\nrow 20 0 1\n"
       "table AAPS 1\ncol TPTS int 32\ncol APTS int 32\nrow 500 150\n"
       "table ATPS 32\ncol IITS int 16\ncol CATS uint 8\nrow 2 0\nrow 3 1\nrow 4 0\nrow 8 0\n"
       "table LTPS 32\ncol IITS int 16\ncol TPTS int 32\ncol CSED string 640\ncol DMTS int 8\ncol KRPS int 8\n"
       "col DROS int 16\n"
       "row 2 50 \"Open the garage\" 9 1 2\nrow 3 75 \"Win a pole\" 4 1 1\nrow 4 20 \"Odd task\" 12 1 3\n"
       "row 8 100 \"Win a race\" 0 2 1\n";
  // Rank 3: a task of every mode 0-10 in mode order.
  for (int m = 0; m <= 10; ++m)
    s += "row " + std::to_string(100 + m) + " 10 \"Mode task\" " + std::to_string(m) + " 3 " + std::to_string(m) + "\n";
  // The task number is 100 + m and the order value is m, so a row index in the rank 3 list equals
  // the mode number.
  return s;
}

class Rewards : public ::testing::Test {
 protected:
  // The database has to be up and loaded before the style points manager is created. ASSERT stops
  // the set-up at the first failure.
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0x100000));
    ASSERT_TRUE(TestDbLoadSource(Source().c_str()));
    AbsentResetAll();
    flowManager.Init();
    StylePointsManagerC::Create();
  }
  // Undoes SetUp from the users down to what they use: the task list and the manager go while the
  // database is still open, and the heap goes last.
  void TearDown() override {
    MsgStylePointsRelease();
    StylePointsManagerC::Destroy();
    flowManager.Shutdown();
    AbsentClearAnswers();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
  }
  // Clears both messages first, so fields of an earlier call can neither reach the handler nor be
  // taken for its answer.
  u8 Send(u8 (*handler)(u16, const FenraMessage&, FenraMessage*), u16 message, std::vector<int> ints = {}) {
    in.Clear();
    out.Clear();
    for (int v : ints) in.AddInt(v);
    return handler(message, in, &out);
  }
  // Reads the whole answer as integers, so comparing with a vector checks the number of fields as
  // well as their values.
  std::vector<int> Ints() const {
    std::vector<int> v;
    for (u32 i = 0; i < out.GetNumFields(); ++i) v.push_back(out.GetIntField(i));
    return v;
  }
  // Message 3 moves by the direction and answers the page reached, counted from 1, the number of
  // pages and six card numbers. Direction 0 answers the current page again.
  std::vector<int> Page(int direction) {
    Send(MsgKalvonPlate, 3, {direction});
    return Ints();
  }
  FenraMessage in, out;
};

// ---- plates ------------------------------------------------------------------------------------

TEST_F(Rewards, FortyEightPlatesOnEightPagesInTypeOrderAndPagingWraps) {
  // Message 0 builds the list of plates and starts at the first page. 50 cards less the locked
  // secret cards 54 and 55 leave 48, which is eight pages of six.
  ASSERT_EQ(Send(MsgKalvonPlate, 0), 1);
  Send(MsgKalvonPlate, 1);
  EXPECT_EQ(Ints(), (std::vector<int>{2, 48})) << "two unlocked cards; the locked secret cards are not counted";
  // Type 0 (18, 27, 36, 45; 54 hidden), then type 1 from 10 (55 hidden later).
  EXPECT_EQ(Page(0), (std::vector<int>{1, 8, 18, 27, 36, 45, 10, 19}));
  // Type 1 goes on with 28, 37 and 46, skips the hidden 55, and type 2 follows from 11. Level 1 of
  // card 20 adds no second plate.
  EXPECT_EQ(Page(1), (std::vector<int>{2, 8, 28, 37, 46, 11, 20, 29}));
  // Six more steps lead from page 2 to page 8, where card 52 ends type 7 and the five cards of
  // type 8 fill the rest.
  for (int i = 0; i < 6; ++i) Page(1);
  EXPECT_EQ(Page(0), (std::vector<int>{8, 8, 52, 17, 26, 35, 44, 53}));
  EXPECT_EQ(Page(1)[0], 1) << "past the last page: the first";
  EXPECT_EQ(Page(-1)[0], 8) << "before the first: the last";
  EXPECT_EQ(Page(5)[0], 8) << "another direction stays";
}

TEST_F(Rewards, AnUnlockedSecretCardAppearsTheNextTimeTheScreenOpensAndPagesRoundUp) {
  Send(MsgKalvonPlate, 0);
  // Only the card's lock state changes here; the list built by message 0 is a snapshot and still
  // leaves card 54 out.
  ASSERT_EQ(UnlockCard(KalvonCard(54, 0), 0), 1);
  EXPECT_EQ(Page(0), (std::vector<int>{1, 8, 18, 27, 36, 45, 10, 19})) << "the screen's list holds until it opens again";
  Send(MsgKalvonPlate, 0);
  // Card 54 now follows 45 as the last of type 0, which pushes 10 to the sixth place and 19 to the
  // next page.
  EXPECT_EQ(Page(0), (std::vector<int>{1, 9, 18, 27, 36, 45, 54, 10})) << "49 plates: nine pages";
  Send(MsgKalvonPlate, 1);
  EXPECT_EQ(Ints(), (std::vector<int>{3, 49}));
  // Going back from page 1 wraps to page 9. Eight full pages hold 48 plates, so the 49th stands
  // alone and the five places after it read -1.
  EXPECT_EQ(Page(-1), (std::vector<int>{9, 9, 53, -1, -1, -1, -1, -1})) << "the last page's empty places";
}

TEST_F(Rewards, CardDataOfUnlockedLockedAndEmptyPlaces) {
  Send(MsgKalvonPlate, 0);
  // Message 4 answers a single card. A locked card still gives its real price and reads as
  // switched on, while an empty place or an unknown number gives four zeros.
  struct Case {
    int card;
    std::vector<int> data;  // image, unlocked, on, price
  } cases[] = {
      {11, {211, 1, 1, 100}},  // unlocked at level 0: its own picture
      {20, {999, 1, 0, 100}},  // unlocked at level 1: that level's picture, switched off
      {13, {187, 0, 1, 5000}},  // locked: the picture of its type (4)
      {-1, {0, 0, 0, 0}},
      {77, {0, 0, 0, 0}},  // no such card
  };
  for (const Case& c : cases) {
    Send(MsgKalvonPlate, 4, {c.card});
    EXPECT_EQ(Ints(), c.data) << c.card;
  }
  // A locked plate's picture by type 0-8.
  const int images[9] = {121, 2, 3, 36, 187, 113, 27, 1, 33};
  // 36 is a multiple of 9, so 36 + type has exactly that type: 40 is type 4 and shows picture 187,
  // as locked card 13 does above.
  for (int type = 0; type < 9; ++type) {
    Send(MsgKalvonPlate, 4, {36 + type});  // 36-44: types 0-8, all locked
    EXPECT_EQ(out.GetIntField(0), images[type]) << type;
  }
}

TEST_F(Rewards, TogglingFlipsUnlockedCardsOnlyAndBuyingNeedsThePoints) {
  Send(MsgKalvonPlate, 0);
  // The pairs run in order on the same state: card 11 goes off and on again, card 20 starts off
  // and goes on. Locked card 12 and the empty place answer 0.
  for (auto [card, expected] : std::vector<std::pair<int, int>>{{11, 0}, {11, 1}, {20, 1}, {12, 0}, {-1, 0}}) {
    Send(MsgKalvonPlate, 5, {card});
    EXPECT_EQ(out.GetIntField(0), expected) << card;
  }
  // 150 available: card 13 (5000) is refused and stays locked; card 12 (100) is bought.
  Send(MsgKalvonPlate, 6, {13});
  EXPECT_EQ(out.GetIntField(0), 0);
  EXPECT_TRUE(UnlockIsCardLocked(KalvonCard(13, 0)));
  // The price comes off the available points only: 150 - 100 leaves 50, while the 500 earned stay
  // as they are.
  Send(MsgKalvonPlate, 6, {12});
  EXPECT_EQ(out.GetIntField(0), 1);
  EXPECT_FALSE(UnlockIsCardLocked(KalvonCard(12, 0)));
  Send(MsgKalvonPlate, 6, {12});
  EXPECT_EQ(out.GetIntField(0), 0) << "bought once";
  Send(MsgStylePoints, 2);
  EXPECT_EQ(Ints(), (std::vector<int>{500, 50}));
  // The bought card shows its own image, 200 + 12, in place of its type's picture, and starts
  // switched on.
  Send(MsgKalvonPlate, 4, {12});
  EXPECT_EQ(Ints(), (std::vector<int>{212, 1, 1, 100}));
  EXPECT_EQ(Send(MsgKalvonPlate, 2), 1);
  EXPECT_EQ(Send(MsgKalvonPlate, 9), 1) << "every message number answers 1";
}

// ---- style tasks -------------------------------------------------------------------------------

TEST_F(Rewards, TaskRowsBeforeARankIsChosenOrPastTheRowsAreEmpty) {
  // An empty row still has all five fields, so a reader of the answer finds the same layout with
  // or without a task.
  for (int row : {0, -1}) {
    ASSERT_EQ(Send(MsgStylePoints, 0, {row}), 1);
    ASSERT_EQ(out.GetNumFields(), 5u);
    EXPECT_EQ(std::string(out.GetText(0)), "");
    EXPECT_EQ(out.GetIntField(2), 0);
  }
  Send(MsgStylePoints, 1);
  EXPECT_EQ(out.GetIntField(0), 0);
  // Rank 1 has three tasks, rows 0 to 2, so row 3 is the first one past the end.
  Send(MsgStylePoints, 3, {1});
  for (int row : {3, -1, 99}) {
    Send(MsgStylePoints, 0, {row});
    EXPECT_EQ(std::string(out.GetText(1)), "") << row;
  }
  // A rank outside 1-3 lists rank 0: nothing here.
  Send(MsgStylePoints, 3, {7});
  Send(MsgStylePoints, 1);
  EXPECT_EQ(out.GetIntField(0), 0);
  EXPECT_EQ(Send(MsgStylePoints, 9), 1);
}

TEST_F(Rewards, ARanksTasksInOrderAndOneDoneSinceTheLogWasResetIsCompletedAndNew) {
  // Completing task 2 adds its 50 points to both totals, which is why message 2 answers 550 and
  // 200 further down.
  StylePointsManagerC::SetAchievementCompleted(2);
  StylePointsManagerC::Instance()->LogAchievements();
  Send(MsgStylePoints, 3, {1});
  Send(MsgStylePoints, 1);
  EXPECT_EQ(out.GetIntField(0), 3);
  struct Row {
    const char* mode;
    const char* text;
    int points;
    bool done, fresh;
  } rows[] = {{"Qualify", "Win a pole", 75, true, false},
              {"Interface", "Open the garage", 50, true, true},
              {"???", "Odd task", 20, false, false}};
  for (int r = 0; r < 3; ++r) {
    Send(MsgStylePoints, 0, {r});
    EXPECT_EQ(std::string(out.GetText(0)), rows[r].mode) << r;
    EXPECT_EQ(std::string(out.GetText(1)), rows[r].text) << r;
    EXPECT_EQ(out.GetIntField(2), rows[r].points) << r;
    EXPECT_EQ(out.GetBoolField(3) != 0, rows[r].done) << r;
    EXPECT_EQ(out.GetBoolField(4) != 0, rows[r].fresh) << r;
  }
  Send(MsgStylePoints, 2);
  EXPECT_EQ(Ints(), (std::vector<int>{550, 200}));
  // Leaving ends the new marks.
  Send(MsgStylePoints, 4);
  // Message 4 also drops the list, so there are no rows until a rank is chosen again. Task 2 then
  // stays done but has lost its new mark.
  Send(MsgStylePoints, 1);
  EXPECT_EQ(out.GetIntField(0), 0);
  Send(MsgStylePoints, 3, {1});
  Send(MsgStylePoints, 0, {1});
  EXPECT_EQ(out.GetBoolField(3), 1);
  EXPECT_EQ(out.GetBoolField(4), 0);
}

TEST_F(Rewards, ModeNamesOfTasks) {
  const char* names[] = {"Quick Race", "Custom Car", "Happy Hour",  "Practice",   "Qualify", "Season",
                         "Lightning Challenge", "Speedzone", "Story Mode", "Interface", "???"};
  // Message 3 must come first, as message 0 reads rows of the chosen rank. Mode 10 is the first
  // number past the named ones.
  Send(MsgStylePoints, 3, {3});
  for (int m = 0; m <= 10; ++m) {
    Send(MsgStylePoints, 0, {m});
    EXPECT_EQ(std::string(out.GetText(0)), names[m]) << m;
  }
}

}  // namespace
