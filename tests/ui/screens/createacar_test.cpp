/*
 * Drives the created car screen through its message handler and checks both the answer in out and
 * the stored row of car 251. Message 0 opens the screen and has to come first; message 1 closes
 * it, and 3 and 4 open and close the sponsor page inside it. Step messages take a signed step,
 * where 0 just reads the current choice, and a step that changes the choice is stored at once.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cadfixture.h"
#include "game/modes/stylepoints.h"
#include "ui/customcar/bakeable.h"
#include "ui/screens/createadriver.h"
#include "ui/screens/msgcreateacar.h"
#include "ui/screens/msghandlers.h"

namespace cadtest {
namespace {

class CreateACar : public CadDb {
 protected:
  // The base loads the database first, because player 0's car becomes 251 and its colours,
  // sponsors and number are expected from the rows of kSource.
  void SetUp() override {
    CadDb::SetUp();
    BakeableCarC::InitCars(BAKEMODE_NONE, 0);
    BakeableCarC::SetSeriesAll(0);
    BakeableCarC::GetByPlayerID(0)->SetCarID(251, 1);
  }
  BakeableCarC* Car() { return BakeableCarC::GetByPlayerID(0); }
  std::string Step(u16 message, int step) {
    Send(MsgCreateACar, message, {step});
    return OutText(0);
  }
  // Message 10 takes the slot before the step and answers the sponsor's name, or an empty text for
  // the empty slot.
  std::string Sponsor(int slot, int step) {
    Send(MsgCreateACar, 10, {slot, step});
    return OutText(0);
  }
};

TEST_F(CreateACar, OutsideACareerInitCompletesAchievementTwoAndSelectsPlayerZerosCar) {
  // The manager has to exist before message 0, which records the achievement in it.
  StylePointsManagerC::Create();
  ASSERT_EQ(Send(MsgCreateACar, 0), 1);
  EXPECT_EQ(kCreateACarAchievement, 2);
  EXPECT_TRUE(StylePointsManagerC::Instance()->WasRecentlyAchieved(2));
  ASSERT_EQ(out.GetNumFields(), 2u);
  EXPECT_EQ(out.GetBoolField(0), 0);
  EXPECT_EQ(out.GetIntField(1), -1);
  EXPECT_TRUE(MsgCreateACarIsInited());
  EXPECT_EQ(BakeableCarC::GetDoubleBuffer(), 1);
  ASSERT_EQ(Send(MsgCreateACar, 1), 1);
  EXPECT_FALSE(MsgCreateACarIsInited());
  StylePointsManagerC::Destroy();
}

TEST_F(CreateACar, MessagesBeforeInitAreNeutral) {
  struct Case {
    u16 message;
    std::vector<int> ints;
    int wantInt;
    const char* wantText;  // null: an int answer
  } cases[] = {
      {7, {0}, 0, nullptr},   {14, {1}, 0, " "}, {16, {1}, 0, nullptr}, {18, {1}, 0, " "},
      {20, {1}, 0, " "},      {25, {1}, 0, ""},  {10, {0, 1}, 0, ""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Send(MsgCreateACar, c.message, c.ints), 1) << c.message;
    ASSERT_EQ(out.GetNumFields(), 1u) << c.message;
    // The neutral text differs by message: 14, 18 and 20 answer one space, 25 and 10 an empty
    // text.
    if (c.wantText)
      EXPECT_EQ(OutText(0), c.wantText) << c.message;
    else
      EXPECT_EQ(out.GetIntField(0), c.wantInt) << c.message;
  }
  // These are accepted with 1 but must do nothing yet. If message 8 took effect, colour 1 would
  // turn to 0xFF00FF and its red from 240 to 255.
  for (u16 m : {2, 8, 24, 27}) EXPECT_EQ(Send(MsgCreateACar, m, {1, 0xFF00FF}), 1) << m;
  EXPECT_EQ(Car()->GetColor(1).red, 240);  // nothing written
  EXPECT_EQ(Send(MsgCreateACar, 9), 0);
  EXPECT_EQ(Send(MsgCreateACar, 28), 0);
}

TEST_F(CreateACar, ColoursCrossAsOneIntegerAndOnlySlotsZeroToEightAreTouched) {
  Send(MsgCreateACar, 0);
  EXPECT_EQ(Send(MsgCreateACar, 7, {0}), 1);
  // Row 251 0 of LAPC is 200 20 20, in hex C8 14 14, with red in the high byte.
  EXPECT_EQ(out.GetIntField(0), 0xC81414);
  Send(MsgCreateACar, 8, {8, 0x123456});
  // kSource has no LAPC row for slot 8, so the write has to make one. Green is the middle byte of
  // 0x123456, hence 0x34.
  EXPECT_EQ(Int("select 'NRGP' into \x82 from 'LAPC' where 'DIRC' = 251 and 'DIOC' = 8"), 0x34);
  Send(MsgCreateACar, 7, {8});
  EXPECT_EQ(out.GetIntField(0), 0x123456);
  for (int bad : {-1, 9}) {
    Send(MsgCreateACar, 8, {bad, 0x654321});
    Send(MsgCreateACar, 7, {bad});
    EXPECT_EQ(out.GetIntField(0), 0) << bad;
  }
  // Message 5 joins three components into one colour and 6 splits a colour into three fields: 0,
  // 255, 255 gives pure red, and pure blue gives 255 in the last field.
  Send(MsgCreateACar, 5, {0, 255, 255});
  EXPECT_EQ(out.GetIntField(0), 0xFF0000);
  Send(MsgCreateACar, 6, {0x0000FF});
  ASSERT_EQ(out.GetNumFields(), 3u);
  EXPECT_EQ(out.GetIntField(2), 255);
}

TEST_F(CreateACar, SponsorStepsPassThroughTheEmptySlotAndSaveTheId) {
  Send(MsgCreateACar, 0);
  ASSERT_EQ(Send(MsgCreateACar, 3), 1);
  // Slot 0 offers "brindle foods" and "Quorrow Foods" (case-insensitive order); the car has 9.
  EXPECT_EQ(Sponsor(0, 0), "brindle foods");
  EXPECT_EQ(Sponsor(0, 1), "Quorrow Foods");
  EXPECT_EQ(Sponsor(0, 1), "");  // past the last row: empty
  EXPECT_EQ(Int("select 'OPSP' into \x82 from 'RACC' where 'DIRC' = 251"), -1);
  // The empty slot is a stop in the ring, so two sponsors make three stops. Forward from empty
  // comes the first name; backward from the first name comes empty, then the last name.
  EXPECT_EQ(Sponsor(0, 1), "brindle foods");
  EXPECT_EQ(Int("select 'OPSP' into \x82 from 'RACC' where 'DIRC' = 251"), 9);
  EXPECT_EQ(Sponsor(0, -1), "");
  EXPECT_EQ(Sponsor(0, -1), "Quorrow Foods");
  // Slot 4's sponsor (99) is not offered: the slot reads empty, the car keeps it until a step.
  EXPECT_EQ(Sponsor(4, 0), "");
  EXPECT_EQ(Int("select 'OPSD' into \x82 from 'RACC' where 'DIRC' = 251"), 99);
  EXPECT_EQ(Sponsor(4, 1), "Ostrel Sodas");
  // Slot 2 offers one sponsor (18 is closed).
  EXPECT_EQ(Sponsor(2, 0), "Brindle Freight");
  EXPECT_EQ(Sponsor(2, 1), "");
  // Slots outside 0..4 answer nothing and change nothing.
  for (int bad : {-1, 5}) EXPECT_EQ(Sponsor(bad, 1), "") << bad;
}

TEST_F(CreateACar, CaseInsensitiveComparisonHoldsOnlyWhileTheSponsorPageIsOpen) {
  // The stored name is "brindle foods", so the upper-case text finds id 9 only while case is
  // ignored. A miss leaves id at -1 and reads false.
  auto matches = [] {
    s32 id = -1;
    QDbCompilePerformOp(nullptr, "select 'DIPS' into \x82 from 'NIPS' where 'MANS' = \x88", &id, "BRINDLE FOODS");
    return id == 9;
  };
  Send(MsgCreateACar, 0);
  EXPECT_FALSE(matches());
  Send(MsgCreateACar, 3);
  EXPECT_TRUE(matches());
  Send(MsgCreateACar, 4);
  EXPECT_FALSE(matches());
  // Leaving the screen without the page's shutdown restores it too.
  Send(MsgCreateACar, 3);
  Send(MsgCreateACar, 3);  // a second open keeps no cursor behind
  Send(MsgCreateACar, 1);
  EXPECT_FALSE(matches());
}

TEST_F(CreateACar, TheNumberWrapsFrom199ToZeroSkippingNumbersInUseAndStopsAfterOneRound) {
  Send(MsgCreateACar, 0);
  EXPECT_EQ(Send(MsgCreateACar, 16, {0}), 1);
  EXPECT_EQ(out.GetIntField(0), 198);
  // 199 and 0 are taken in series 0 (2 only in series 1).
  Send(MsgCreateACar, 16, {1});
  EXPECT_EQ(out.GetIntField(0), 1);
  EXPECT_EQ(Int("select 'MUNC' into \x82 from 'RACC' where 'DIRC' = 251"), 1);
  Send(MsgCreateACar, 16, {1});
  EXPECT_EQ(out.GetIntField(0), 2);
  Send(MsgCreateACar, 16, {-1});
  Send(MsgCreateACar, 16, {-1});
  EXPECT_EQ(out.GetIntField(0), 197);  // 0, 199 and the car's own race row's 198 skipped
  // Every number taken: one round of 200 and the car keeps its own.
  for (int n = 0; n <= kCreateACarTopNumber; ++n) {
    char sql[128];
    std::snprintf(sql, sizeof sql, "insert into 'SRAC' set 'DIRC' = %d and 'SRES' = 0 and 'LESC' = 1 and 'MUNC' = %d",
                  1000 + n, n);
    QDbCompilePerformOp(nullptr, sql);
  }
  EXPECT_EQ(kCreateACarTopNumber, 199);
  Send(MsgCreateACar, 16, {1});
  EXPECT_EQ(out.GetIntField(0), 197);
}

TEST_F(CreateACar, SchemeStepsSkipClosedSchemesAndStopAfterOneRound) {
  Send(MsgCreateACar, 0);
  // The car's row holds scheme 1. Forward it passes closed 2 and lands on 3, then wraps to 0;
  // backward from 0 it wraps to 3 again.
  EXPECT_EQ(Step(14, 0), "Twin Arrow");
  EXPECT_EQ(Step(14, 1), "Checker Fade");  // 2 is closed
  EXPECT_EQ(Step(14, 1), "Classic Stripe");
  EXPECT_EQ(Step(14, -1), "Checker Fade");
  EXPECT_EQ(Int("select 'MHCS' into \x82 from 'RACC' where 'DIRC' = 251"), 3);
  QDbCompilePerformOp(nullptr, "update 'SRCC' set 'AVAI' = 0");
  EXPECT_EQ(Step(14, 1), "Checker Fade");  // all closed: round ends where it began
}

TEST_F(CreateACar, StyleStickersAndMakeWrapByTheirCounts) {
  Send(MsgCreateACar, 0);
  EXPECT_EQ(Step(18, 0), "Ribbon");
  // The car starts on style 14 of 15, so one step forward wraps to 0 and one back returns to 14.
  // Stickers wrap the same way over 0 to 3, and the makes of series 0 over 0 to 2.
  EXPECT_EQ(Step(18, 1), "Block");
  EXPECT_EQ(Step(18, -1), "Ribbon");
  EXPECT_EQ(Int("select 'YTSN' into \x82 from 'RACC' where 'DIRC' = 251"), 14);
  EXPECT_EQ(kCreateACarNumberStyles, 15);
  EXPECT_EQ(Step(20, 0), "All Stickers");
  EXPECT_EQ(Step(20, 1), "No Stickers");
  EXPECT_EQ(Step(20, -1), "All Stickers");
  EXPECT_EQ(Step(25, 0), "Brumont");
  EXPECT_EQ(Step(25, 1), "Corvane");
  EXPECT_EQ(Step(25, -1), "Brumont");
  EXPECT_EQ(Int("select 'LDMC' into \x82 from 'RACC' where 'DIRC' = 251"), 2);
  struct Case {
    s32 series;
    u32 model;
    const char* after;
  } cases[] = {{2, 4, "Corvane S"}, {3, 8, "Corvane R"}, {1, 1, "Brumont"}, {4, 1, "Stallex"}, {0, 5, ""}};
  // Bodies 4 and 8 step back onto themselves in series 2 and 3, while series 1 moves from 1 to 2.
  // Body 5 has no row in RACE, so its name is empty.
  for (const Case& c : cases) {
    Car()->SetSeries(c.series);
    Car()->SetModel(c.model, 0);
    EXPECT_EQ(Step(25, 1), c.after) << c.series;  // series 4 and body 5 have no list: unchanged
  }
}

TEST_F(CreateACar, FigurePartsWithoutASceneObjectAnswerTheirFirstName) {
  Send(MsgCreateACar, 0);
  EXPECT_EQ(Step(21, 1), "Small Helmet");
  EXPECT_EQ(Step(22, 1), "Suit #1");
  EXPECT_EQ(Step(23, 1), "None");
}

TEST_F(CreateACar, KitCarAndShutdownClearTheTestPaint) {
  Send(MsgCreateACar, 0);
  in.Clear();
  // The field is a bool, which Send cannot add, so the message is built by hand.
  in.AddBool(1);
  MsgCreateACar(27, in, &out);
  EXPECT_EQ(Car()->IsTestCar(), 1);
  Send(MsgCreateACar, 1);
  EXPECT_EQ(Car()->IsTestCar(), 0);
}

}  // namespace
}  // namespace cadtest
