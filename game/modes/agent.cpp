// The agent's inbox: one 'GSMA' row a message, ids growing by one, the
// oldest dropped when the table is full; every text and answer goes to the
// operations of the message's kind.
#include "game/modes/agent.h"

#include <cmath>
#include <cstdio>

#include "Source/Common/q7db/q7db.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/seasonmgr.h"

namespace {
// Keeps the messages as rows of one table and reaches them through statements tokenised at compile
// time, so no message is held in memory here. Adding one makes room, picks the next id, stamps the
// current season date and then checks the unread count, which can add a reminder through the same
// path. The readers find a row by id and fall back to a fixed value when the query fails. Texts
// and answers go by the row's type to AgentKindOf, and nothing happens for a type without
// operations.
constexpr auto kSqlCount = modesdb::Tokenise("select count(*) into \x85 from 'GSMA'");
constexpr auto kSqlUnread = modesdb::Tokenise("select count(*) into \x85 from 'GSMA' where 'TSRA' = 1");
constexpr auto kSqlOldest = modesdb::Tokenise("select min('DIMA') into \x82 from 'GSMA'");
constexpr auto kSqlNewest = modesdb::Tokenise("select max('DIMA') into \x82 from 'GSMA'");
constexpr auto kSqlDelete = modesdb::Tokenise("delete from 'GSMA' where 'DIMA' = \x85");
constexpr auto kSqlInsert = modesdb::Tokenise(
    "insert into 'GSMA' set 'DIMA' = \x85 and 'KEEW' = \x85 and 'YYAD' = \x85 and 'YTMA' = \x85 and 'TSMA' = \x85 and "
    "'ISMA' = \x85 and 'TSRA' = 1 and '1PMA' = \x86 and '2PMA' = \x86 and '3PMA' = \x86 and '4PMA' = \x86 and '5PMA' = "
    "\x86");
constexpr auto kSqlInOrder = modesdb::Tokenise("declare \x8A cursor for select * from 'GSMA' order by 'DIMA'");
constexpr auto kSqlFetchId = modesdb::Tokenise("fetch next \x8A 'DIMA' into \x82");
constexpr auto kSqlType = modesdb::Tokenise("select 'YTMA' into \x82 from 'GSMA' where 'DIMA' = \x85");
constexpr auto kSqlSubtype = modesdb::Tokenise("select 'TSMA' into \x82 from 'GSMA' where 'DIMA' = \x85");
constexpr auto kSqlSpeech = modesdb::Tokenise("select 'ISMA' into \x82 from 'GSMA' where 'DIMA' = \x85");
constexpr auto kSqlDay = modesdb::Tokenise("select 'YYAD' into \x82 from 'GSMA' where 'DIMA' = \x85");
constexpr auto kSqlWeek = modesdb::Tokenise("select 'KEEW' into \x82 from 'GSMA' where 'DIMA' = \x85");
constexpr auto kSqlStatus = modesdb::Tokenise("select 'TSRA' into \x82 from 'GSMA' where 'DIMA' = \x85");
constexpr auto kSqlSetStatus = modesdb::Tokenise("update 'GSMA' set 'TSRA' = \x82 where 'DIMA' = \x85");
constexpr auto kSqlP1 = modesdb::Tokenise("select '1PMA' into \x86 from 'GSMA' where 'DIMA' = \x85");
constexpr auto kSqlP2 = modesdb::Tokenise("select '2PMA' into \x86 from 'GSMA' where 'DIMA' = \x85");
constexpr auto kSqlP3 = modesdb::Tokenise("select '3PMA' into \x86 from 'GSMA' where 'DIMA' = \x85");
constexpr auto kSqlP4 = modesdb::Tokenise("select '4PMA' into \x86 from 'GSMA' where 'DIMA' = \x85");
constexpr auto kSqlP5 = modesdb::Tokenise("select '5PMA' into \x86 from 'GSMA' where 'DIMA' = \x85");

constexpr u32 kVrdb = 0x76726462u;
// The table's id as the database keys it: the first character in the top byte.
constexpr u32 kInboxTable = (u32('G') << 24) | (u32('S') << 16) | (u32('M') << 8) | u32('A');
// The inbox's size when the database cannot say.
constexpr u16 kDefaultMaxMessages = 60;
constexpr s32 kReminderText = 44;
constexpr const char* kDayNames[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// The count starts at 0, so a query that writes nothing reads as no messages.
u32 Count(const char* sql) {
  u32 n = 0;
  modesdb::Run(sql, &n);
  return n;
}
// The id passes through u16 before it is widened, so a negative one is not sign-extended: -1 is
// looked up as 65535. AgentAddMessage narrows the ids it stores in the same way.
s32 Field(const char* sql, s16 id, s32 missing) {
  s32 v = missing;
  if (modesdb::Run(sql, &v, u32(u16(id))) != QDB_ERROR_NONE) return missing;
  return v;
}
void Clear(char* out, u32 room) {
  if (out && room) out[0] = '\0';
}
}  // namespace

s32 AgentAddMessage(s32 type, s32 subtype, s16 speech, f32 p1, f32 p2, f32 p3, f32 p4, f32 p5) {
  u16 most = 0;
  // A limit of 0 counts as unknown, because n >= most would then hold even for an empty inbox.
  if (QDbTblInfoGetMaxRows(kVrdb, kInboxTable, &most) != QDB_ERROR_NONE || most == 0) most = kDefaultMaxMessages;
  const u32 n = Count(kSqlCount);
  // At most one row goes per new message: with 60 rows and a limit of 60, the lowest id is deleted
  // and 59 remain before the insert.
  if (n >= most) {
    s32 oldest = -1;
    if (modesdb::Run(kSqlOldest, &oldest) == QDB_ERROR_NONE) modesdb::Run(kSqlDelete, u32(u16(oldest)));
  }
  s32 newest = 0;
  // An empty table has no highest id, so numbering starts at 1; otherwise a highest id of 41 gives
  // 42.
  if (n == 0 || modesdb::Run(kSqlNewest, &newest) != QDB_ERROR_NONE) newest = 0;
  SeasonDateC today(0, 0, 0);
  SeasonDateC::GetCurDate(&today);
  const u32 id = u32(u16(newest + 1));
  // The values follow the order in which kSqlInsert names its columns. The statement itself sets
  // 'TSRA' to 1, which is AGENT_STATUS_NEW and the value kSqlUnread counts.
  const bool stored = modesdb::Run(kSqlInsert, id, u32(today.m_uWeek), u32(today.m_uDay), u32(u8(type)),
                                   u32(u8(subtype)), u32(u16(speech)), f64(p1), f64(p2), f64(p3), f64(p4),
                                   f64(p5)) == QDB_ERROR_NONE;
  if (!stored) return 0;
  AgentCheckUnreadPhoneMessages();
  return 1;
}

// The reminder is an unread message too and comes back here through AgentAddMessage. With room in
// the inbox, 10 unread become 11, and 11 sends nothing more.
void AgentCheckUnreadPhoneMessages() {
  const u32 unread = Count(kSqlUnread);
  if (unread >= 10 && unread <= 90 && unread % 10 == 0) AgentAddTextMessage(s16(kReminderText));
}

s32 AgentGetNumCurrentMessages() { return s32(Count(kSqlCount)); }
s32 AgentGetNumUnreadMessages() { return s32(Count(kSqlUnread)); }

// Walks the id-ordered cursor from the start, n + 1 fetches for message n, and gives -1 as soon as
// the rows run out.
s16 AgentGetMessageID(s32 n) {
  if (n < 0) return -1;
  modesdb::Cursor c(kSqlInOrder);
  s32 id = -1;
  for (s32 i = 0; i <= n; ++i)
    if (!c.Fetch(kSqlFetchId, &id)) return -1;
  return s16(id);
}

// A missing message reads as type 0, which has no row in the kinds table, so its texts stay empty
// and it offers no answers.
s32 AgentGetMessageType(s16 id) { return Field(kSqlType, id, 0); }
s32 AgentGetMessageSubtype(s16 id) { return Field(kSqlSubtype, id, 0); }
s32 AgentGetSpeechResourceID(s16 id) { return Field(kSqlSpeech, id, 0); }
s32 AgentGetDayReceived(s16 id) { return Field(kSqlDay, id, 0); }
s32 AgentGetWeekReceived(s16 id) { return Field(kSqlWeek, id, 0); }

// The -1 for a failed read is also what the senders store in parameters they leave unused, so a
// caller cannot tell the two apart.
f32 AgentGetParameter(s16 id, s8 n) {
  const char* sql = n == 2 ? kSqlP2 : n == 3 ? kSqlP3 : n == 4 ? kSqlP4 : n == 5 ? kSqlP5 : kSqlP1;
  f32 v = -1.0f;
  if (modesdb::Run(sql, &v, u32(u16(id))) != QDB_ERROR_NONE) return -1.0f;
  return v;
}

// A save can hold any float: what no whole number can stand for reads -1.
s32 AgentGetIntParameter(s16 id, s8 n) {
  const f32 v = AgentGetParameter(id, n);
  // Converting a float outside the s32 range is undefined, so the limits are tested first. The
  // upper limit is 2^31 because the largest s32 has no exact f32. Values in range lose their
  // fraction: 2.9 gives 2.
  if (!std::isfinite(v) || v <= -2147483648.0f || v >= 2147483648.0f) return -1;
  return s32(v);
}

s32 AgentGetResponseStatus(s16 id) {
  const s32 s = Field(kSqlStatus, id, AGENT_STATUS_NEW);
  // Statuses 3 and 4 pass through although the enum names only 1 and 2; the kinds treat them as
  // closed.
  return s <= 0 || s > 4 ? AGENT_STATUS_NEW : s;
}
// Any status other than 1 takes the message out of the unread count.
void AgentSetResponseStatus(s16 id, s32 status) { modesdb::Run(kSqlSetStatus, status, u32(u16(id))); }

void AgentGetDateString(s16 id, char* out, u32 room) {
  if (!out || room == 0) return;
  const s32 day = AgentGetDayReceived(id);
  // Weeks count from 0 in the table, so 0 prints as "Week 1". A day outside 0-6 prints no name.
  std::snprintf(out, room, "Week %d, %s\n", int(AgentGetWeekReceived(id) + 1), day >= 0 && day < 7 ? kDayNames[day] : "");
}

void AgentGetDisplayString(s16 id, char* out, u32 room) {
  // Clearing first lets a kind's function return without writing and still leave a valid empty
  // string.
  Clear(out, room);
  const AgentKindT* k = AgentKindOf(AgentGetMessageType(id));
  if (out && room && k && k->display) k->display(id, out, room);
}
void AgentGetSummaryString(s16 id, char* out, u32 room) {
  Clear(out, room);
  const AgentKindT* k = AgentKindOf(AgentGetMessageType(id));
  if (out && room && k && k->summary) k->summary(id, out, room);
}
s32 AgentGetResponses(s16 id) {
  const AgentKindT* k = AgentKindOf(AgentGetMessageType(id));
  return k && k->responses ? k->responses(id) : 0;
}
void AgentSendResponse(s16 id, s32 answer) {
  // The kind decides whether the answer changes the message's status; some ignore answers they do
  // not expect.
  const AgentKindT* k = AgentKindOf(AgentGetMessageType(id));
  if (k && k->respond) k->respond(id, answer);
}
