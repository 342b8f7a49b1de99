// The agent's inbox and message kinds: a full inbox drops its oldest, the
// unread reminder at every tenth, parameters that no whole number stands for,
// bounded texts, and the confront answers that move a rival's respect.
#include <cmath>
#include <limits>
#include <string>

#include "game/ai/airespect.h"
#include "game/modes/agent.h"
#include "season_fixture.h"

namespace {
// Tips 11 and 16; text 44 (the reminder); drivers 7
// and 8; respect of player 0 toward them.
const char kAgent[] = R"(table MPLH 4
col IPLH int 32
col DIXT int 32
col NWHS uint 8
col ISMA int 16
row 11 11 0 161
row 16 16 0 166
table TXTM 4
col DIXT int 32
col TXET string 2048
col XTMS string 256
row 11 "Your first race is in the books." "Welcome Aboard"
row 44 "You have many unread messages." "Unread Messages"
table NSER 4
col LAVE int 32
col SIDE string 256
row 0 "Premier Cup"
row 2 "Valley Series"
table RVRD 4
col DIRD int 32
col MANF string 256
col MANL string 256
row 7 "Orrin" "Pellwick"
table SERD 8
col DIRD int 32
col DIRO int 32
col PSER uint 8
)";

// Every test starts from the tables in kAgent and an inbox with room for four messages. A test
// that needs more room calls Load again with a larger Inbox.
class Agent : public seasontest::SeasonDb {
 protected:
  void SetUp() override {
    SeasonDb::SetUp();
    Load(std::string(kAgent) + seasontest::Inbox(4));
  }
  // Index 0 is the oldest message and count - 1 the newest, so call this only after a message was
  // added.
  s16 Newest() { return AgentGetMessageID(AgentGetNumCurrentMessages() - 1); }
};

TEST_F(Agent, AFullInboxDropsItsOldestAndIdsKeepGrowing) {
  // Parameter 1 holds the loop number, so the four messages carry 0 to 3 and the fifth one's 9
  // can't be mistaken for any of them.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(AgentAddMessage(AGENT_MSG_OK, AGENT_SUB_PLAIN, 0, f32(i), -1, -1, -1, -1), 1);
  EXPECT_EQ(AgentGetMessageID(0), 1);
  ASSERT_EQ(AgentAddMessage(AGENT_MSG_OK, AGENT_SUB_PLAIN, 0, 9.0f, -1, -1, -1, -1), 1);
  EXPECT_EQ(AgentGetNumCurrentMessages(), 4);
  // The fifth add pushed out id 1 and everything moved down one index. Ids are not reused, so the
  // newest is 5 although only four messages remain.
  EXPECT_EQ(AgentGetMessageID(0), 2);
  EXPECT_EQ(Newest(), 5);
  // With four messages the last index is 3, so index 4 is one past the end and gives -1.
  EXPECT_EQ(AgentGetMessageID(4), -1);
  EXPECT_EQ(AgentGetParameter(5, 1), 9.0f);
  EXPECT_EQ(AgentGetParameter(5, 7), 9.0f);  // any other n reads parameter 1
  // Id 1 was stored with 0 in this parameter, so -1 shows that the message is gone and not merely
  // read from an old slot.
  EXPECT_EQ(AgentGetParameter(1, 1), -1.0f);  // dropped
  EXPECT_EQ(AgentGetResponseStatus(1), AGENT_STATUS_NEW);
  EXPECT_EQ(AgentGetMessageType(1), 0);
}

TEST_F(Agent, TheReminderFollowsTheTenthAndTwentiethUnreadOnly) {
  // Twenty messages and two reminders must all stay; with room for four the unread count could
  // never reach ten.
  Load(std::string(kAgent) + seasontest::Inbox(60));
  const int kReminders[] = {10, 20};
  int sent = 0;
  s16 id = -1;
  for (int i = 1; i <= 20; ++i) {
    AgentAddMessage(AGENT_MSG_OK, AGENT_SUB_PLAIN, 0, -1, -1, -1, -1, -1);
    const bool reminder = AgentGetMessageType(Newest()) == AGENT_MSG_TEXT;
    // The reminder is itself unread, hence the + 1. The first follows message 10 and makes 11
    // unread; message 19 then makes 20, and the second reminder makes 21. Testing sent < 2 first
    // keeps the index inside kReminders.
    EXPECT_EQ(reminder, sent < 2 && AgentGetNumUnreadMessages() == kReminders[sent] + 1) << i;
    if (reminder) {
      ++sent;
      // Kept here because message 20 arrives after the second reminder, so Newest() no longer
      // finds it once the loop ends.
      id = Newest();
    }
  }
  EXPECT_EQ(sent, 2);
  EXPECT_EQ(AgentGetNumUnreadMessages(), 22);
  EXPECT_EQ(AgentGetSpeechResourceID(id), 143);
  char text[64];
  AgentGetSummaryString(id, text, sizeof text);
  EXPECT_STREQ(text, "Unread Messages");
}

TEST_F(Agent, ParametersNoWholeNumberStandsForReadMinusOne) {
  // 3e9 is beyond the 2147483647 that a 32-bit int can hold. Converting such a float, a NaN or an
  // infinity to int is undefined in C++, so the range has to be tested before the cast.
  const f32 kCases[] = {std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity(), -3e9f, 3e9f};
  for (f32 p : kCases) {
    ASSERT_EQ(AgentAddMessage(AGENT_MSG_STANDINGS, AGENT_SUB_PLAIN, 0, p, p, p, -1, -1), 1);
    EXPECT_EQ(AgentGetIntParameter(Newest(), 1), -1) << p;
    char text[300];
    AgentGetDisplayString(Newest(), text, sizeof text);  // no name, no crash
  }
  // The fraction is cut off, not rounded: 41.9 reads as 41.
  ASSERT_EQ(AgentAddMessage(AGENT_MSG_OK, AGENT_SUB_PLAIN, 0, 41.9f, -1, -1, -1, -1), 1);
  EXPECT_EQ(AgentGetIntParameter(Newest(), 1), 41);
}

TEST_F(Agent, DateHelpAndTextsWithinTheCallersRoom) {
  // Week and day count from zero: week 0 prints as Week 1, and day 3 as Thursday, which makes day
  // 0 a Monday.
  const SeasonDateC thursday(2004, 0, 3);
  SeasonDateC::SetCurDate(&thursday);
  AgentAddHelpMessage(11);
  AgentAddHelpMessage(11);  // a tip goes out once
  EXPECT_EQ(AgentGetNumCurrentMessages(), 1);
  const s16 id = Newest();
  EXPECT_EQ(AgentGetSpeechResourceID(id), 161);
  char text[300];
  AgentGetDateString(id, text, sizeof text);
  EXPECT_STREQ(text, "Week 1, Thursday\n");
  AgentGetDisplayString(id, text, sizeof text);
  EXPECT_STREQ(text, "Your first race is in the books.");
  char small[8];
  // Eight bytes hold seven characters and the terminator, so the text is cut after "Your fi".
  AgentGetDisplayString(id, small, sizeof small);
  EXPECT_STREQ(small, "Your fi");
  AgentAddHelpMessage(16);
  // Tip 16 answers 26, not the 166 in its ISMA column, while tip 11 above does answer with its
  // column's 161.
  EXPECT_EQ(AgentGetSpeechResourceID(Newest()), 26);
  // Standings: rank 7 is grade 2 in series 0 and grade 3 in series 2.
  AgentAddStandingsMessage(0, 7);
  AgentGetDisplayString(Newest(), text, sizeof text);
  EXPECT_STREQ(text, "You're currently 7th in the Premier Cup standings.");
  EXPECT_EQ(AgentGetSpeechResourceID(Newest()), 113);
  AgentAddStandingsMessage(2, 7);
  AgentGetSummaryString(Newest(), text, sizeof text);
  EXPECT_STREQ(text, "Good Standings");
  // Sponsor speech by series and subtype.
  AgentAddSponsorMessage(AGENT_SUB_RENEWAL, 1, 3, 0);
  EXPECT_EQ(AgentGetSpeechResourceID(Newest()), 30);
  AgentAddSponsorMessage(AGENT_SUB_WITHDRAWN, 3, 3, 0);
  EXPECT_EQ(AgentGetSpeechResourceID(Newest()), 32);
}

TEST_F(Agent, ConfrontAnswersMoveTheRivalsRespect) {
  // The step depends on the rating as well as the answer: answer 4 takes 5 from 30 but 10 from 10,
  // answer 2 adds 15 to 30, and neither moves a 70.
  const struct {
    int rating, answer, stored;
  } kCases[] = {{30, 2, 45}, {30, 4, 25}, {10, 4, 0}, {70, 2, 70}, {70, 4, 70}, {30, 16, 30}};
  for (const auto& c : kCases) {
    // Removes the rating left by the previous case, so each case reads only what it wrote itself.
    Run("delete from 'SERD'");
    AIRPSetRatingDirectlyIntoDb(0, 7, u8(c.rating));
    AgentAddConfrontMessage(7);
    const s16 id = Newest();
    EXPECT_EQ(AgentGetResponses(id), AGENT_ANSWER_2 | AGENT_ANSWER_4);
    AgentSendResponse(id, c.answer);
    EXPECT_EQ(AIRPGetRatingDirectlyFromDb(0, 7), c.stored) << c.rating << " " << c.answer;
    // After a 2 or a 4 only OK is left to answer. A 16 moves no rating, and what is on offer after
    // it is not checked.
    if (c.answer != 16) {
      EXPECT_EQ(AgentGetResponses(id), AGENT_ANSWER_OK);
    }
  }
  // A charity message marked otherwise shows nothing and offers nothing.
  AgentAddCharityMessage(2, 0, 1);
  AgentSetResponseStatus(Newest(), 3);
  // Starts as "x" so that a call which leaves the buffer untouched fails the comparison with an
  // empty string.
  char text[300] = "x";
  AgentGetDisplayString(Newest(), text, sizeof text);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(AgentGetResponses(Newest()), 0);
  // An answer to a message of no known type changes nothing.
  AgentAddMessage(11, 1, 0, -1, -1, -1, -1, -1);
  AgentSendResponse(Newest(), 16);
  EXPECT_EQ(AgentGetResponseStatus(Newest()), AGENT_STATUS_NEW);
}
}  // namespace
