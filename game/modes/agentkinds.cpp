// The agent's message kinds: each kind's sender fixes the subtype, speech
// clip and parameters; its texts are rebuilt from the parameters whenever the
// phone shows the message; its answers go through the table below. Also the
// checks after an appointment that decide when the help tips, sponsor
// warnings, standings and pit-crew messages go out.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/ai/airespect.h"
#include "game/flow/gamemanager.h"
#include "game/modes/agent.h"
#include "game/modes/allstar.h"
#include "game/modes/career.h"
#include "game/modes/charity.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/showdown.h"
#include "game/race/racemonitor.h"
#include "ui/screens/uisutils.h"

namespace {
// Gives each message type its texts and answers, and builds the messages that carry them. A sender
// packs ids, ranks and grades as floats into the five parameters, and the text functions read them
// back by position, so a sender and its texts must change together. The kKinds table joins them by
// type, and AgentKindOf hands its rows to the inbox. The checks read career, season and money
// state and call the senders when a count or threshold is met. A help tip is marked in the
// database as it is sent, so repeated checks do not send it again.
constexpr auto kSqlTip = modesdb::Tokenise("select 'NWHS' into \x82 and 'ISMA' into \x82 from 'MPLH' where 'IPLH' = \x82");
constexpr auto kSqlTipShown = modesdb::Tokenise("update 'MPLH' set 'NWHS' = 1 where 'IPLH' = \x82");
constexpr auto kSqlTipText = modesdb::Tokenise("select 'DIXT' into \x82 from 'MPLH' where 'IPLH' = \x82");
constexpr auto kSqlTextBody = modesdb::Tokenise("select 'TXET' into \x88 from 'TXTM' where 'DIXT' = \x82");
constexpr auto kSqlTextSubject = modesdb::Tokenise("select 'XTMS' into \x88 from 'TXTM' where 'DIXT' = \x82");
constexpr auto kSqlSeriesName = modesdb::Tokenise("select 'SIDE' into \x88 from 'NSER' where 'LAVE' = \x82");
constexpr auto kSqlRaceName = modesdb::Tokenise("select 'MANR' into \x88 from 'ECAR' where 'DIAR' = \x85");

constexpr u32 kText = 512;  // the widest text column read here, and room to format
constexpr const char* kDayNames[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
// Fills the parameters a sender leaves out. It equals what AgentGetParameter returns for a message
// it cannot read.
constexpr f32 kNone = -1.0f;
constexpr s32 kPlayerDriver = 4321;

s32 P(s16 id, s8 n) { return AgentGetIntParameter(id, n); }
const char* DayName(s32 day) { return day >= 0 && day < 7 ? kDayNames[day] : ""; }
// Writes an empty name first, so a series without a row still leaves a printable string. The
// callers pass buffers of kText bytes.
void Series(s32 series, char* out) {
  out[0] = '\0';
  modesdb::Run(kSqlSeriesName, out, series);
}
// The buffer must hold 5 bytes, the size of the callers' pos arrays.
void Ordinal(s32 position, char* out) { UISUtils_FormatPos(u8(position), out, 5); }
// A negative driver, such as the -1 of an unreadable parameter, leaves both names empty instead of
// being looked up.
void DriverName(s32 driver, char* first, char* last) {
  first[0] = last[0] = '\0';
  if (driver >= 0) DriverGetName(driver, first, last);
}
// Reads into a buffer of full column width and then copies, so a text longer than room is cut and
// still terminated. The "%s" keeps a percent sign in the stored text from acting as a format. On a
// failed query out is left as the inbox cleared it.
void Text(const char* sql, s32 text, char* out, u32 room) {
  char t[kText] = {};
  if (modesdb::Run(sql, t, text) == QDB_ERROR_NONE) std::snprintf(out, room, "%s", t);
}
// Senders go through here to have the clip number narrowed to s16 and unused parameters filled
// with kNone. The result of AgentAddMessage is dropped, so a sender does not learn whether its
// message was stored.
void Add(s32 type, s32 subtype, s32 speech, f32 p1, f32 p2 = kNone, f32 p3 = kNone, f32 p4 = kNone, f32 p5 = kNone) {
  AgentAddMessage(type, subtype, s16(speech), p1, p2, p3, p4, p5);
}

// ---- OK: the common acknowledgement ----
s32 OkResponses(s16) { return AGENT_ANSWER_OK; }
// Any answer marks the message as answered; the answer's value is not looked at.
void OkRespond(s16 id, s32) { AgentSetResponseStatus(id, AGENT_STATUS_ANSWERED); }

// ---- help ----
void HelpDisplay(s16 id, char* out, u32 room) {
  // Takes two steps: the tip number in parameter 1 gives a text id, and that id gives the body.
  // HelpSummary takes the same path to the subject.
  s32 text = -1;
  if (modesdb::Run(kSqlTipText, &text, P(id, 1)) == QDB_ERROR_NONE) Text(kSqlTextBody, text, out, room);
}
void HelpSummary(s16 id, char* out, u32 room) {
  s32 text = -1;
  if (modesdb::Run(kSqlTipText, &text, P(id, 1)) == QDB_ERROR_NONE) Text(kSqlTextSubject, text, out, room);
}

// ---- sponsor ----
void SponsorDisplay(s16 id, char* out, u32 room) {
  char series[kText], sponsor[kText], pos[5];
  Series(P(id, 1), series);
  SponsorManagerC::GetSponsorName(P(id, 2), sponsor, sizeof sponsor);
  // The position is stored counting from 0, so a stored 4 is formatted as 5.
  Ordinal(P(id, 3) + 1, pos);
  // A subtype without a case writes nothing, and the text stays empty as the inbox cleared it.
  switch (AgentGetMessageSubtype(id)) {
    case AGENT_SUB_OFFER: std::snprintf(out, room, "%s sponsorship offer from %s.", series, sponsor); break;
    case AGENT_SUB_RENEWAL:
      std::snprintf(out, room, "%s is willing to renew their %s sponsorship due to your car's %s place finish", sponsor,
                    series, pos);
      break;
    case AGENT_SUB_WITHDRAWN:
      std::snprintf(out, room, "%s is withdrawing their %s sponsorship due to your car's %s place finish.", sponsor,
                    series, pos);
      break;
    case AGENT_SUB_UNHAPPY:
      std::snprintf(out, room, "%s is concerned that you are only %s in the %s standings.", sponsor, pos, series);
      break;
    default: break;
  }
}
void SponsorSummary(s16 id, char* out, u32 room) {
  switch (AgentGetMessageSubtype(id)) {
    case AGENT_SUB_OFFER: std::snprintf(out, room, "Sponsorship Offer"); break;
    case AGENT_SUB_RENEWAL: std::snprintf(out, room, "Sponsorship Renewed"); break;
    case AGENT_SUB_WITHDRAWN: std::snprintf(out, room, "Sponsorship Withdrawn"); break;
    case AGENT_SUB_UNHAPPY: std::snprintf(out, room, "Sponsor Unhappy"); break;
    default: break;
  }
}

// ---- contract ----
void ContractDisplay(s16 id, char* out, u32 room) {
  // The car name starts empty so that it is printable even if no name is written into it.
  char series[kText], car[kText] = {};
  Series(P(id, 1), series);
  ContractManagerC::GetCarName(P(id, 2), car, sizeof car);
  switch (AgentGetMessageSubtype(id)) {
    case AGENT_SUB_OFFER: std::snprintf(out, room, "New %s series contract offer to drive the %s.", series, car); break;
    case AGENT_SUB_RENEWAL:
      std::snprintf(out, room, "%s series contract for the %s available for renewal.", series, car);
      break;
    case AGENT_SUB_WITHDRAWN: std::snprintf(out, room, "%s series contract for the %s not renewed.", series, car); break;
    case AGENT_SUB_UNHAPPY: std::snprintf(out, room, "Placeholder"); break;
    default: break;
  }
}
void ContractSummary(s16 id, char* out, u32 room) {
  switch (AgentGetMessageSubtype(id)) {
    case AGENT_SUB_OFFER: std::snprintf(out, room, "Contract Offer"); break;
    case AGENT_SUB_RENEWAL: std::snprintf(out, room, "Contract Renewal"); break;
    case AGENT_SUB_WITHDRAWN: std::snprintf(out, room, "Contract Cancelled"); break;
    case AGENT_SUB_UNHAPPY: std::snprintf(out, room, "Owner Unhappy"); break;
    default: break;
  }
}

// ---- silly season (a retirement) ----
void SillyDisplay(s16 id, char* out, u32 room) {
  char first[kText], last[kText];
  // The driver is in parameter 2; the series in parameter 1 is stored but not shown.
  DriverName(P(id, 2), first, last);
  std::snprintf(out, room,
                "%s %s has retired.  If you keep increasing your prestige, maybe you can get a testing session for his "
                "car.",
                first, last);
}
void SillySummary(s16, char* out, u32 room) { std::snprintf(out, room, "Elite Driver Retired"); }

// ---- showdown ----
void ShowdownDisplay(s16 id, char* out, u32 room) { ShowdownGetAgentDisplayString(id, out, room); }
void ShowdownSummary(s16 id, char* out, u32 room) { ShowdownGetAgentSummaryString(id, out, room); }

// ---- charity and testing: an acknowledgement while new or answered ----
bool Open(s16 id) {
  const s32 s = AgentGetResponseStatus(id);
  return s == AGENT_STATUS_NEW || s == AGENT_STATUS_ANSWERED;
}
s32 OpenResponses(s16 id) { return Open(id) ? AGENT_ANSWER_OK : 0; }
// Unlike OkRespond, this ignores every answer except the acknowledgement, which is the one
// OpenResponses offers.
void OpenRespond(s16 id, s32 answer) {
  if (answer == AGENT_ANSWER_OK) AgentSetResponseStatus(id, AGENT_STATUS_ANSWERED);
}
void CharityDisplay(s16 id, char* out, u32 room) {
  if (!Open(id)) return;
  char race[kText] = {};
  // The message holds the charity's number, not the race's, so the race id is looked up first and
  // then its name.
  modesdb::Run(kSqlRaceName, race, u32(CharityEventGetRaceID(P(id, 3))));
  std::snprintf(out, room,
                "You've been invited to the %s on %s of week %d.  Participating will gain you some Hero points.  Winning "
                "will gain you 4000 Skill Points.",
                race, DayName(P(id, 2)), int(P(id, 1) + 1));
}
void CharitySummary(s16, char* out, u32 room) { std::snprintf(out, room, "Charity Event"); }
// The subtype decides what the parameters mean. An offer holds week, day and contract in 1 to 3,
// while a report holds the grade in 1 and the contract in 2. Reading one with the other's layout
// would take a week for a grade.
void TestingDisplay(s16 id, char* out, u32 room) {
  char car[kText] = {};
  if (AgentGetMessageSubtype(id) == AGENT_SUB_OFFER) {
    ContractManagerC::GetCarName(P(id, 3), car, sizeof car);
    std::snprintf(out, room, "Test session scheduled for the %s on %s of Week %d.", car, DayName(P(id, 2)),
                  int(P(id, 1) + 1));
  } else if (AgentGetMessageSubtype(id) == AGENT_SUB_TESTING_REPORT) {
    ContractManagerC::GetCarName(P(id, 2), car, sizeof car);
    const s32 grade = P(id, 1);
    // Any grade other than 1 to 3 gets the poor wording, including 0 and the -1 of an unreadable
    // parameter. Each format must keep exactly one %s, for the car.
    const char* fmt = grade == 3   ? "You were excellent at the %s test session."
                      : grade == 2 ? "You did reasonably well at the %s test session."
                      : grade == 1 ? "You were mediocre at the %s test session."
                                   : "You performed poorly at the %s test session.";
    std::snprintf(out, room, fmt, car);
  }
}
void TestingSummary(s16 id, char* out, u32 room) {
  const s32 sub = AgentGetMessageSubtype(id);
  if (sub == AGENT_SUB_OFFER) std::snprintf(out, room, "Interested Race Team");
  else if (sub == AGENT_SUB_TESTING_REPORT) std::snprintf(out, room, "Test Session Results");
}

// ---- skill points and garage (no sender) ----
void SkillDisplay(s16, char* out, u32 room) {
  std::snprintf(out, room, "You did something good and will get some indeterminate amount of Skill Points for it");
}
void SkillSummary(s16, char* out, u32 room) { std::snprintf(out, room, "PLACEHOLDER SKILLPOINTS"); }
void GarageDisplay(s16 id, char* out, u32 room) {
  char series[kText];
  Series(P(id, 1), series);
  // Parameter 2 is a flag: 1 means the crew chief, any other value the pit crew. GarageSummary
  // must test it in the same way, or subject and body would disagree.
  if (P(id, 2) == 1)
    std::snprintf(out, room,
                  "Your Crew Chief is lacking experience in the %s series.  Go to the Pit Crew screen and purchase some "
                  "training when you get a chance.",
                  series);
  else
    std::snprintf(out, room,
                  "Your Pit Crew needs some more %s training.  Go to the Pit Crew screen and purchase some training when "
                  "you get a chance.",
                  series);
}
void GarageSummary(s16 id, char* out, u32 room) {
  char series[kText];
  Series(P(id, 1), series);
  if (P(id, 2) == 1) std::snprintf(out, room, "Poor Crew Chief");
  else std::snprintf(out, room, "Poor %s Crew", series);
}

// ---- confront: the answer moves a rival's respect ----
void ConfrontDisplay(s16 id, char* out, u32 room) {
  if (!Open(id)) return;
  char first[kText], last[kText];
  DriverName(P(id, 1), first, last);
  std::snprintf(out, room, "%s %s is upset with your on-track behavior.", first, last);
}
void ConfrontSummary(s16, char* out, u32 room) { std::snprintf(out, room, "Angry Driver"); }
// A new message offers two answers at once as bits, 2 | 4 = 6. Once answered it offers only the
// acknowledgement, and any other status offers none.
s32 ConfrontResponses(s16 id) {
  const s32 s = AgentGetResponseStatus(id);
  return s == AGENT_STATUS_NEW ? AGENT_ANSWER_2 | AGENT_ANSWER_4 : s == AGENT_STATUS_ANSWERED ? AGENT_ANSWER_OK : 0;
}
void ConfrontRespond(s16 id, s32 answer) {
  // Acknowledging a message already answered must not move the rating a second time.
  if (answer == AGENT_ANSWER_OK) return;
  const s32 driver = P(id, 1);
  s32 rating = AIRPGetRatingDirectlyFromDb(0, driver);
  // The distance from 50: a rating of 30 gives -20. Ratings above 50 are written back unchanged by
  // either answer, but the message still becomes answered.
  const s8 d = s8(rating - 50);
  // Answer 2 shrinks the distance to a quarter and answer 4 stretches it by a quarter. From 30,
  // the first gives 50 - 5 = 45 and the second 50 - 25 = 25. The -50 limit stops the rating at 0:
  // from 5, -45 stretches to -56 and is held at -50. Without it the u8 below would wrap to a high
  // rating.
  if (answer == AGENT_ANSWER_2 && d <= 0) rating = 50 + s32(f32(d) * 0.25f);
  else if (answer == AGENT_ANSWER_4 && d <= 0) rating = 50 + std::max(s32(f32(d) * 1.25f), -50);
  AIRPSetRatingDirectlyIntoDb(0, driver, u8(rating));
  AgentSetResponseStatus(id, AGENT_STATUS_ANSWERED);
}

// ---- standings, ratings, text, hero/villain ----
void StandingsDisplay(s16 id, char* out, u32 room) {
  char series[kText], pos[5];
  Series(P(id, 1), series);
  Ordinal(P(id, 2), pos);
  // The grade was fixed when the message was sent, so the wording does not shift if the grading
  // limits or the standings change later.
  const s32 grade = P(id, 3);
  // All three formats take the position first and the series second; a new wording must keep that
  // order.
  const char* fmt = grade == 3   ? "Congratulations, you're currently %s in the %s standings."
                    : grade == 2 ? "You're currently %s in the %s standings."
                                 : "You're only %s in the %s standings.";
  std::snprintf(out, room, fmt, pos, series);
}
void StandingsSummary(s16 id, char* out, u32 room) {
  const s32 grade = P(id, 3);
  std::snprintf(out, room, "%s", grade == 3 ? "Good Standings" : grade == 2 ? "Medium Standings" : "Poor Standings");
}
void RatingsDisplay(s16 id, char* out, u32 room) {
  char series[kText];
  Series(P(id, 1), series);
  // Parameter 2 is the chief flag from AgentAddRatingsMessage. The pit-crew wording does not name
  // the series.
  if (P(id, 2) == 1) std::snprintf(out, room, "Your crew chief needs more training in the %s series.", series);
  else std::snprintf(out, room, "Your pit crew could use some more training.");
}
void RatingsSummary(s16 id, char* out, u32 room) {
  std::snprintf(out, room, "%s", P(id, 2) == 1 ? "Poor Crew Chief" : "Poor Pit Crew");
}
// Parameter 1 is already a text id here, so the tip lookup that HelpDisplay needs falls away.
void TextDisplay(s16 id, char* out, u32 room) { Text(kSqlTextBody, P(id, 1), out, room); }
void TextSummary(s16 id, char* out, u32 room) { Text(kSqlTextSubject, P(id, 1), out, room); }
// Parameter 1 is the level as a positive number to print, and parameter 2 picks the side: 1 is
// Villain, and anything else, the -1 of an unused parameter included, is Hero.
void HeroDisplay(s16 id, char* out, u32 room) {
  std::snprintf(out, room, "Congratulations, you're now a level %d %s.  Keep it up.", int(P(id, 1)),
                P(id, 2) == 1 ? "Villain" : "Hero");
}
void HeroSummary(s16 id, char* out, u32 room) {
  std::snprintf(out, room, "Level %d %s", int(P(id, 1)), P(id, 2) == 1 ? "Villain" : "Hero");
}

// The type is kept in the row instead of serving as an index, because the type numbers have a gap
// at 11.
struct KindRow {
  s32 type;
  AgentKindT ops;
};
// AgentKindOf searches by type, so the rows may stand in any order. The inbox tests each pointer
// before calling it, so a null entry means an empty text or no answers. A new message type needs a
// row here before the phone can show or answer it.
constexpr KindRow kKinds[] = {
    {AGENT_MSG_OK, {nullptr, nullptr, OkResponses, OkRespond}},
    {AGENT_MSG_HELP, {HelpDisplay, HelpSummary, OkResponses, OkRespond}},
    {AGENT_MSG_SPONSOR, {SponsorDisplay, SponsorSummary, OkResponses, OkRespond}},
    {AGENT_MSG_CONTRACT, {ContractDisplay, ContractSummary, OkResponses, OkRespond}},
    {AGENT_MSG_SILLY_SEASON, {SillyDisplay, SillySummary, OkResponses, OkRespond}},
    {AGENT_MSG_SHOWDOWN, {ShowdownDisplay, ShowdownSummary, OkResponses, OkRespond}},
    {AGENT_MSG_CHARITY, {CharityDisplay, CharitySummary, OpenResponses, OpenRespond}},
    {AGENT_MSG_TESTING, {TestingDisplay, TestingSummary, OpenResponses, OpenRespond}},
    {AGENT_MSG_SKILL_POINTS, {SkillDisplay, SkillSummary, OkResponses, OkRespond}},
    {AGENT_MSG_GARAGE, {GarageDisplay, GarageSummary, OkResponses, OkRespond}},
    {AGENT_MSG_CONFRONT, {ConfrontDisplay, ConfrontSummary, ConfrontResponses, ConfrontRespond}},
    {AGENT_MSG_STANDINGS, {StandingsDisplay, StandingsSummary, OkResponses, OkRespond}},
    {AGENT_MSG_RATINGS, {RatingsDisplay, RatingsSummary, OkResponses, OkRespond}},
    {AGENT_MSG_TEXT, {TextDisplay, TextSummary, OkResponses, OkRespond}},
    {AGENT_MSG_HERO_VILLAIN, {HeroDisplay, HeroSummary, OkResponses, OkRespond}},
};

// Races attended in a series this year.
s32 Attended(s32 series) { return s32(SeasonScheduleC::GetNumRacesAttended(series)); }
}  // namespace

// The result points into the constant table, so it stays valid for the whole run and the caller
// must not free it.
const AgentKindT* AgentKindOf(s32 type) {
  // The loop must take each row by reference: a copy would end with the loop and leave the
  // returned pointer dangling.
  for (const KindRow& k : kKinds)
    if (k.type == type) return &k.ops;
  return nullptr;
}

// ---- senders ----
void AgentAddHelpMessage(s32 tip) {
  s32 shown = 0, speech = 0;
  // An unknown tip and one already shown both stop here. The checks depend on this, since many of
  // their conditions stay true from one appointment to the next.
  if (modesdb::Run(kSqlTip, &shown, &speech, tip) != QDB_ERROR_NONE || shown) return;
  modesdb::Run(kSqlTipShown, tip);
  // Tip 16 takes clip 26 whatever clip its own row names.
  Add(AGENT_MSG_HELP, AGENT_SUB_PLAIN, tip == 16 ? 26 : speech, f32(tip));
}

void AgentAddSponsorMessage(s32 subtype, s32 series, s32 sponsor, s32 position) {
  s32 speech = 0;
  // The clips run in reverse series order, so series 3 gives 0 and series 0 gives 3. The four
  // renewal clips start at 28, the withdrawals at 32 and the warnings at 36: a withdrawal in
  // series 1 plays 32 + 2 = 34. Series 4 has no clip of its own and gets 0, except for an offer,
  // which uses 27 in any series.
  const s32 bySeries = series >= 0 && series <= 3 ? 3 - series : -1;
  if (subtype == AGENT_SUB_OFFER) speech = 27;
  else if (bySeries >= 0 && subtype == AGENT_SUB_RENEWAL) speech = 28 + bySeries;
  else if (bySeries >= 0 && subtype == AGENT_SUB_WITHDRAWN) speech = 32 + bySeries;
  else if (bySeries >= 0 && subtype == AGENT_SUB_UNHAPPY) speech = 36 + bySeries;
  // The position is stored as given, counting from 0; SponsorDisplay adds the one.
  Add(AGENT_MSG_SPONSOR, subtype, speech, f32(series), f32(s16(sponsor)), f32(s8(position)));
}

void AgentAddContractMessage(s32 subtype, s32 series, s32 contract, s32 position) {
  // Only an offer has a clip. The position is stored, but ContractDisplay does not read it.
  Add(AGENT_MSG_CONTRACT, subtype, subtype == AGENT_SUB_OFFER ? 40 : 0, f32(series), f32(s16(contract)),
      f32(s8(position)));
}

void AgentAddSillySeasonMessage(s32 series, s32 driver) {
  Add(AGENT_MSG_SILLY_SEASON, AGENT_SUB_PLAIN, 101, f32(series), f32(driver));
}

void AgentAddCharityMessage(s32 week, s32 day, s32 charity) {
  // CharityDisplay expects this order: week, day, charity. The week goes in counting from 0 and is
  // raised by one for display.
  Add(AGENT_MSG_CHARITY, AGENT_SUB_PLAIN, 50, f32(s16(week)), f32(s16(day)), f32(s16(charity)));
}

void AgentAddTestingMessage(s32 week, s32 day, s32 contract, s32 race) {
  // The series is not passed in but taken from the contract, and it only picks the clip; series
  // other than 0 to 2 get clip 0.
  const s32 series = ContractManagerC::GetSeries(contract);
  const s32 speech = series == 0 ? 43 : series == 1 ? 42 : series == 2 ? 41 : 0;
  // The texts read the first three parameters; the race and the closing 0 are stored but not
  // shown.
  Add(AGENT_MSG_TESTING, AGENT_SUB_OFFER, speech, f32(s16(week)), f32(s16(day)), f32(s16(contract)), f32(u16(race)),
      0.0f);
}

void AgentAddTestingReportMessage(s32 grade, s32 contract) {
  const s32 g = s8(grade);
  // Grades 1 and 2 share clip 48 although their texts differ. A grade outside 0 to 3 gets clip 0,
  // while its text falls to the poor wording.
  Add(AGENT_MSG_TESTING, AGENT_SUB_TESTING_REPORT, g == 3 ? 47 : g == 1 || g == 2 ? 48 : g == 0 ? 49 : 0, f32(g),
      f32(s16(contract)));
}

void AgentAddConfrontMessage(s32 driver) { Add(AGENT_MSG_CONFRONT, AGENT_SUB_PLAIN, 111, f32(driver)); }

namespace {
// Limits by series, each the first rank that misses the grade. In series 2, rank 9 is good (3),
// ranks 10 to 19 are medium (2) and rank 20 onwards is poor (1).
constexpr s32 kGoodRank[4] = {5, 7, 10, 7}, kMediumRank[4] = {15, 20, 20, 15};
// Series 4 takes series 0's grades.
s32 Grade(s32 series, s32 rank) {
  const s32 s = series >= 0 && series <= 3 ? series : 0;
  return rank < kGoodRank[s] ? 3 : rank < kMediumRank[s] ? 2 : 1;
}
}  // namespace

void AgentAddStandingsMessage(s32 series, s32 rank) {
  const s32 grade = Grade(series, rank);
  // The grade goes along as parameter 3 so that the text and subject need not work it out again.
  Add(AGENT_MSG_STANDINGS, AGENT_SUB_PLAIN, grade == 3 ? 114 : grade == 2 ? 113 : 112, f32(series), f32(rank),
      f32(grade));
}

void AgentAddRatingsMessage(s32 series, u8 chief) {
  // Each chief clip lies 3 above the crew clip of the same series: series 1 has 106 and 103.
  // Series other than 0 to 2 keep 0.
  s32 speech = 0;
  if (series == 2) speech = chief ? 105 : 102;
  if (series == 1) speech = chief ? 106 : 103;
  if (series == 0) speech = chief ? 107 : 104;
  Add(AGENT_MSG_RATINGS, AGENT_SUB_PLAIN, speech, f32(series), f32(chief));
}

// Text 44 is the unread reminder that AgentCheckUnreadPhoneMessages sends as kReminderText; if
// that number changes, the test here must follow or the reminder loses its clip.
void AgentAddTextMessage(s16 text) { Add(AGENT_MSG_TEXT, AGENT_SUB_PLAIN, text == 44 ? 143 : 0, f32(text)); }

// ---- checks ----
void AgentCheckHelpMessages() {
  const s32 year = SeasonDateC::GetCurYear();
  const s32 attended = Attended(-1);
  const s32 level = CareerPlayerRatingsGetPrestigeLevel();
  const s32 fans = CareerPlayerRatingsGetFanSupport();
  const s32 pct = SeasonScheduleC::GetPctComplete(SeriesGetHighestSeries());
  // Becomes true if the player owns a team in at least one of the five series.
  bool owner = false;
  for (s32 s = 0; s < 5; ++s) owner = owner || SeriesGetStatus(s) == SERIES_STATUS_OWNER;
  // These compare exact race counts, so each tip has a single appointment at which it can go out.
  // After the tenth race it goes out only if no team is owned.
  if (year == 2004) {
    if (attended == 1) AgentAddHelpMessage(11);
    else if (attended == 2) AgentAddHelpMessage(8);
    else if (attended == 10 && !owner) AgentAddHelpMessage(15);
  }
  // The highest level is tested first and one tip goes out per call, so a jump from level 1 to 3
  // between checks sends 20 and passes over 19.
  if (level == 3) AgentAddHelpMessage(20);
  else if (level == 2) AgentAddHelpMessage(19);
  else if (level == 1) AgentAddHelpMessage(18);
  // The limits are one below round numbers: 50,000, 350,000 and 900,000 fans are the first to
  // qualify. With 400,000 fans only tip 24 is sent.
  if (fans > 899999) AgentAddHelpMessage(25);
  else if (fans > 349999) AgentAddHelpMessage(24);
  else if (fans > 49999) AgentAddHelpMessage(23);
  // Past the middle of the season, these go to a player whose prestige lags: still at 0 in 2005,
  // or below 2 in 2006.
  if (year == 2005 && pct > 49 && level == 0) AgentAddHelpMessage(21);
  else if (year == 2006 && pct > 49 && level < 2) AgentAddHelpMessage(22);
  // The late-season fan tips use the same limits from below, so 49,999 fans in 2005 still get tip
  // 26 and 50,000 do not.
  if (year == 2005 && pct > 89 && fans <= 49999) AgentAddHelpMessage(26);
  else if (year == 2007 && pct > 89 && fans <= 349999) AgentAddHelpMessage(27);
  const s32 hero = CareerPlayerLevelGetHvsV();
  const s32 toNext = CareerPlayerLevelGetHvsVPercentToNextLevel();
  // At level 0 the sign of toNext tells which side the player leans to. Tip 14 is common to both
  // sides, while 13 and 17 belong to one each. Exactly 50 or -50 does not count as leaning and
  // leaves only the test for the seventh race.
  if (hero == 0) {
    if (toNext > 50) {
      AgentAddHelpMessage(14);
      AgentAddHelpMessage(13);
    } else if (toNext < -50) {
      AgentAddHelpMessage(14);
      AgentAddHelpMessage(17);
    } else if (attended == 7) {
      AgentAddHelpMessage(12);
    }
  }
  constexpr s32 kHeroTips[7] = {33, 32, 31, 0, 28, 29, 30};  // levels -3 .. 3
  // The level plus 3 is the index: -3 gives tip 33 and 2 gives tip 29. The 0 in the middle only
  // holds level 0's place and is not sent, because hero != 0 is tested first.
  if (hero >= -3 && hero <= 3 && hero != 0) AgentAddHelpMessage(kHeroTips[hero + 3]);
  const s32 balance = EconomyManagerC::GetBalance();
  // A debt and a balance above series 3's startup cost exclude each other as long as that cost is
  // not negative; a balance in between sends neither tip.
  if (balance < 0) AgentAddHelpMessage(36);
  else if (balance > SeriesGetStartupCost(3)) AgentAddHelpMessage(35);
  auto titles = [](s32 s) { return SeasonStatMgrGetPlayedChampionshipWins(kPlayerDriver, s); };
  auto wins = [](s32 s) {
    // The record starts zeroed, so a season without stats counts as no wins.
    SSMSeasonStats_t st{};
    SeasonStatMgrGetSeasonStats(kPlayerDriver, s, &st);
    return s32(st.wins);
  };
  auto placed = [](s32 s) { return SeriesGetStatus(s) != SERIES_STATUS_NONE; };
  // The title is tested first, so a check that finds one title sends 40 and leaves out the tip for
  // a first win.
  if (placed(3)) {
    if (titles(3) == 1) AgentAddHelpMessage(40);
    else if (wins(3) == 1) AgentAddHelpMessage(38);
  }
  // Titles in series 1 and 2 are added together, so the tip marks the first across both: one in
  // each makes 2 and sends nothing. A place in either series is enough for both to be counted.
  if ((placed(2) || placed(1)) && titles(2) + titles(1) == 1) AgentAddHelpMessage(41);
  // The same idea for wins, summed over series 0 to 2: the tip goes out only while the total is
  // exactly 1.
  if ((placed(2) || placed(1) || placed(0)) && wins(2) + wins(1) + wins(0) == 1) AgentAddHelpMessage(39);
  if (placed(0) && titles(0) == 1) AgentAddHelpMessage(42);
}

void AgentCheckSponsorMessages(u16 raceId) {
  const s32 series = GameGetSeriesFromRaceId(raceId);
  // The range test must come first, since the series also indexes kFirst below.
  if (series < 0 || series > 4 || SeriesGetStatus(series) != SERIES_STATUS_OWNER) return;
  constexpr s32 kFirst[5] = {12, 11, 8, 5, 12};
  const s32 n = Attended(series);
  // Warnings are generated at two points of the year, after kFirst races and after twice as many:
  // for series 1, at 11 and at 22 races.
  if (n == kFirst[series] || n == 2 * kFirst[series]) SponsorManagerC::GenerateWarnings(series);
}

void AgentCheckStandingsMessages(u16 raceId) {
  // Simulated past events and charity races leave before any series lookup, so they cannot set off
  // a standings message.
  if (RSIM_IsSimulatingPastEvents() || RaceIsCharityEvent(raceId)) return;
  const s32 type = AllStarGetTypeByRaceId(raceId);
  if (type == 5 || type == 6) return;
  const s32 series = GameGetSeriesFromRaceId(raceId);
  // The range test stands first so that an unknown series reaches neither the driver lookup nor
  // the kCheck index. Any hired backup driver in the series also ends the check.
  if (series < 0 || series > 4 || HiredDriverManagerC::GetHiredBackupDriver(series) != -1) return;
  constexpr s32 kCheck[5] = {18, 17, 13, 8, 18};
  // The test is for an exact count: in series 2 the message goes out when the thirteenth attended
  // race is checked, graded by the rank at that moment.
  if (Attended(series) == kCheck[series])
    AgentAddStandingsMessage(series, SeasonStatMgrGetPlayerSeasonRank(0, series));
}

void AgentCheckPitCrewMessages(u16 raceId) {
  const s32 series = GameGetSeriesFromRaceId(raceId);
  // Pit-crew messages go only to a team owner, and series 3 is left out altogether.
  if (series == 3 || SeriesGetStatus(series) != SERIES_STATUS_OWNER) return;
  const s32 n = Attended(series);
  const s32 check = series == 0 ? 9 : series == 1 ? 8 : series == 2 ? 6 : 9;
  // For series 0 to 2 the chief's star level is looked up under the series number; series 4 falls
  // back to 0, and to 9 races in the line above.
  const s32 chief = series >= 0 && series <= 2 ? series : 0;
  // The chief and the crew are judged at different counts: the chief after 9, 8 or 6 races
  // depending on the series, the crew after 5. So one call sends at most one of the two.
  if (n == check && CareerTeamMgrGetStarLevel(chief) == 1) AgentAddRatingsMessage(series, 1);
  // Levels 4 and 5 must both be at one star; a better rating in either holds the crew message
  // back.
  if (n == 5 && CareerTeamMgrGetStarLevel(4) == 1 && CareerTeamMgrGetStarLevel(5) == 1) AgentAddRatingsMessage(series, 0);
}
