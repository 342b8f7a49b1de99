// The career agent's phone: the inbox of messages ('GSMA') with a subject,
// a body, a speech clip and, for some, answers; and the senders and checks
// of each message kind.
#pragma once
#include "platform/types.h"

enum AgentMessageTypeE : s32 {
  AGENT_MSG_OK = 1,
  AGENT_MSG_HELP = 2,
  AGENT_MSG_SPONSOR = 3,
  AGENT_MSG_CONTRACT = 4,
  AGENT_MSG_SILLY_SEASON = 5,
  AGENT_MSG_SHOWDOWN = 6,
  AGENT_MSG_CHARITY = 7,
  AGENT_MSG_TESTING = 8,
  AGENT_MSG_SKILL_POINTS = 9,
  AGENT_MSG_GARAGE = 10,
  AGENT_MSG_CONFRONT = 12,
  AGENT_MSG_STANDINGS = 13,
  AGENT_MSG_RATINGS = 14,
  AGENT_MSG_TEXT = 15,
  AGENT_MSG_HERO_VILLAIN = 16,
};
enum AgentMessageSubtypeE : s32 {
  AGENT_SUB_PLAIN = 1,
  AGENT_SUB_RENEWAL = 2,
  AGENT_SUB_WITHDRAWN = 3,
  AGENT_SUB_UNHAPPY = 4,
  AGENT_SUB_TESTING_REPORT = 6,
  AGENT_SUB_OFFER = 7,
};
enum AgentResponseStatusE : s32 {
  AGENT_STATUS_NEW = 1,
  AGENT_STATUS_ANSWERED = 2,
};
// Answers, a bit each; 16 the plain acknowledgement.
enum AgentResponseE : s32 {
  AGENT_ANSWER_1 = 1,
  AGENT_ANSWER_2 = 2,
  AGENT_ANSWER_4 = 4,
  AGENT_ANSWER_8 = 8,
  AGENT_ANSWER_OK = 16,
};

// ---- the inbox ----
// 1 when the message was stored. A full inbox drops its oldest message first.
s32 AgentAddMessage(s32 type, s32 subtype, s16 speech, f32 p1, f32 p2, f32 p3, f32 p4, f32 p5);
s32 AgentGetNumCurrentMessages();
s32 AgentGetNumUnreadMessages();
// The id of the nth message, oldest first (-1 when there is none).
s16 AgentGetMessageID(s32 n);
s32 AgentGetMessageType(s16 id);
s32 AgentGetMessageSubtype(s16 id);
// Parameter n (1-5; any other n reads 1); -1 when the message does not exist.
f32 AgentGetParameter(s16 id, s8 n);
// A parameter as a whole number; NaN, infinite or out-of-range values read -1.
s32 AgentGetIntParameter(s16 id, s8 n);
s32 AgentGetSpeechResourceID(s16 id);
s32 AgentGetDayReceived(s16 id);
s32 AgentGetWeekReceived(s16 id);
s32 AgentGetResponseStatus(s16 id);
void AgentSetResponseStatus(s16 id, s32 status);
// The texts, written into out (room bytes, terminated).
void AgentGetDateString(s16 id, char* out, u32 room);
void AgentGetDisplayString(s16 id, char* out, u32 room);
void AgentGetSummaryString(s16 id, char* out, u32 room);
s32 AgentGetResponses(s16 id);
void AgentSendResponse(s16 id, s32 answer);
// Adds the reminder when the unread count reaches a multiple of ten (10-90).
void AgentCheckUnreadPhoneMessages();

// ---- the senders of each kind ----
void AgentAddHelpMessage(s32 tip);
void AgentAddSponsorMessage(s32 subtype, s32 series, s32 sponsor, s32 position);
void AgentAddContractMessage(s32 subtype, s32 series, s32 contract, s32 position);
void AgentAddSillySeasonMessage(s32 series, s32 driver);
void AgentAddCharityMessage(s32 week, s32 day, s32 charity);
void AgentAddTestingMessage(s32 week, s32 day, s32 contract, s32 race);
void AgentAddTestingReportMessage(s32 grade, s32 contract);
void AgentAddConfrontMessage(s32 driver);
void AgentAddStandingsMessage(s32 series, s32 rank);
void AgentAddRatingsMessage(s32 series, u8 chief);
void AgentAddTextMessage(s16 text);

// ---- the checks after a career appointment ----
void AgentCheckHelpMessages();
void AgentCheckSponsorMessages(u16 raceId);
void AgentCheckStandingsMessages(u16 raceId);
void AgentCheckPitCrewMessages(u16 raceId);

// The kinds' operations, by message type (agentkinds.cpp): texts and answers.
struct AgentKindT {
  void (*display)(s16 id, char* out, u32 room);
  void (*summary)(s16 id, char* out, u32 room);
  s32 (*responses)(s16 id);
  void (*respond)(s16 id, s32 answer);
};
// The operations of a type; null for a type without any.
const AgentKindT* AgentKindOf(s32 type);
