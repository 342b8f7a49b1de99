// Showdowns ('RDSC'): a popular challenger once the player's fans reach his
// showdown's mark, else perhaps a driver who holds a grudge; the race is
// booked on the next free Monday of the production series and the agent
// passes the challenge on. Winning unlocks the showdown's card and pays its
// style points.
#include "game/modes/showdown.h"

#include <cstdio>

#include "game/ai/airespect.h"
#include "game/flow/gamemanager.h"
#include "game/modes/agent.h"
#include "game/modes/career.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/racemodes.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/stylepoints.h"
#include "game/modes/unlock.h"
#include "game/race/racemonitor.h"
#include "game/time/gamerand.h"

namespace {
// Fewest fans needed first: the challengers come as the player's fame grows.
constexpr auto kSqlPopular = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'RDSC' where 'DRFO' = 0 and 'SRHS' = 0 and 'SAFC' <= \x82 order by 'SAFC'");
// Unlike the popular challengers, these rows carry no fan mark; the driver's rating and a random
// draw decide in ShowdownGenerateChallenges.
constexpr auto kSqlGrudges = modesdb::Tokenise("declare \x8A cursor for select * from 'RDSC' where 'DRFO' = 0 and 'SRHS' = 1");
constexpr auto kSqlFetchShowdown = modesdb::Tokenise("fetch next \x8A 'DHSC' into \x82");
constexpr auto kSqlFetchGrudge = modesdb::Tokenise("fetch next \x8A 'DHSC' into \x82 and 'DICC' into \x82");
constexpr auto kSqlCarDriver = modesdb::Tokenise("select 'DIRD' into \x82 from 'PMRC' where 'DIRC' = \x82");
constexpr auto kSqlRace = modesdb::Tokenise("select 'DIAR' into \x82 from 'RDSC' where 'DHSC' = \x82");
constexpr auto kSqlChallenger = modesdb::Tokenise("select 'DICC' into \x82 from 'RDSC' where 'DHSC' = \x82");
constexpr auto kSqlPlayerCar = modesdb::Tokenise("select 'DICP' into \x82 from 'RDSC' where 'DHSC' = \x82");
constexpr auto kSqlOfRace = modesdb::Tokenise("select 'DHSC' into \x82 from 'RDSC' where 'DIAR' = \x82");
constexpr auto kSqlKind = modesdb::Tokenise("select 'SRHS' into \x82 from 'RDSC' where 'DHSC' = \x82");
constexpr auto kSqlReward = modesdb::Tokenise(
    "select 'NDRC' into \x82 and 'TPTS' into \x82 from 'RDSC' where 'DHSC' = \x82");
constexpr auto kSqlMarkOffered = modesdb::Tokenise("update 'RDSC' set 'DRFO' = 1 where 'DHSC' = \x82");
// Runs as a pair with the next statement: every car at -1 goes to -2, then the challenger's car
// alone is set back to -1.
constexpr auto kSqlAllOut = modesdb::Tokenise("update 'PMRC' set 'DILP' = -2 where 'DILP' = -1");
constexpr auto kSqlChallengerIn = modesdb::Tokenise("update 'PMRC' set 'DILP' = -1 where 'DIRC' = \x82");

// Challenger driver and the agent's speech for his challenge.
struct SpeechT {
  // The first of a driver's speech ids; NotifyPlayerOfChallenge adds 1 or 2 to it for the
  // variants.
  s32 driver;
  s16 speech;
};
// Neighbouring first ids lie at least 4 apart, so an added 1 or 2 cannot run into another driver's
// speeches.
constexpr SpeechT kSpeechIds[12] = {{12, 52}, {11, 56}, {6, 60},  {10, 64}, {16, 68}, {8, 72},
                                    {5, 76},  {90, 80}, {76, 84}, {28, 89}, {32, 93}, {36, 97}};
constexpr s32 kGrudgeRating = 20;
constexpr f32 kGrudgeChance = 0.25f;
constexpr s32 kProductionSeries = 4;
constexpr u16 kSessionRace = 0x0020;
constexpr s32 kShowdownMessage = 6, kChallengeSubtype = 1;

s16 _Showdown_iRecentCardUnlocked = -1;

// Gives the one value a statement selects for a key, or -1 when the query fails, so callers need
// no error code of their own.
s32 Lookup(const char* sql, s32 key) {
  s32 v = -1;
  if (modesdb::Run(sql, &v, key) != QDB_ERROR_NONE) return -1;
  return v;
}

// Takes two steps: the showdown gives the challenger's car, and the car gives its driver.
s32 ChallengerDriver(s32 showdown) {
  s32 driver = -1;
  if (modesdb::Run(kSqlCarDriver, &driver, ShowdownGetChallengerCarId(showdown)) != QDB_ERROR_NONE) return -1;
  return driver;
}

void NotifyPlayerOfChallenge(s32 showdown) {
  const s32 driver = ChallengerDriver(showdown);
  s16 speech = 0;
  // A driver who is not in the table leaves the speech at 0 before the variants are added.
  for (const SpeechT& s : kSpeechIds)
    if (s.driver == driver) speech = s.speech;
  s32 card = 0, points = 0;
  modesdb::Run(kSqlReward, &card, &points, showdown);
  const s32 kind = Lookup(kSqlKind, showdown);
  // Driver 12 shows the variants: 52 for a popular challenge, 53 when its card is already
  // unlocked, and 54 for a grudge, whatever the state of the card.
  if (kind == 0 && !UnlockIsCardLocked(KalvonCard(card, 0))) speech = s16(speech + 1);
  if (kind == 1) speech = s16(speech + 2);
  // The showdown number travels as the message's float parameter; ShowdownGetAgentDisplayString
  // reads it back as an integer to find the driver's name.
  AgentAddMessage(kShowdownMessage, kChallengeSubtype, speech, f32(showdown), -1.0f, -1.0f, -1.0f, -1.0f);
}
}  // namespace

void ShowdownGenerateChallenges() {
  if (RSIM_IsCurrentlySimulating()) return;
  s32 found = -1;
  {
    // Only the first row is fetched. The cursor is ordered by fan mark, so that is the open
    // showdown with the lowest mark the player has reached.
    modesdb::Cursor c(kSqlPopular, CareerPlayerRatingsGetFanSupport());
    c.Fetch(kSqlFetchShowdown, &found);
  }
  if (found == -1) {
    modesdb::Cursor c(kSqlGrudges);
    s32 showdown = -1, car = -1;
    while (c.Fetch(kSqlFetchGrudge, &showdown, &car)) {
      s32 driver = -1;
      // A car without a driver row ends the whole search, not just this candidate.
      if (modesdb::Run(kSqlCarDriver, &driver, car) != QDB_ERROR_NONE) break;
      // The random number is drawn only for a driver rated below 20, so the ratings decide how
      // many draws this loop takes from the random stream. Swapping the two tests would change
      // later random results.
      if (AIRPGetRatingDirectlyFromDb(0, driver) < kGrudgeRating && PosRandF() < kGrudgeChance) {
        found = showdown;
        break;
      }
    }
  }
  if (found == -1) return;
  SeasonDateC slot(0, 0, 0);
  // Without a free Monday the challenge waits, neither sent nor marked.
  if (!SeasonScheduleC::FindNextOpenSlot(kProductionSeries, DAY_MONDAY, DAY_MONDAY, &slot)) return;
  SeasonAppointmentT appt{};
  appt.raceId = u16(Lookup(kSqlRace, found));
  appt.sessions = kSessionRace;
  appt.week = slot.m_uWeek;
  appt.day = slot.m_uDay;
  SeasonScheduleC::AddAppointment(&appt);
  NotifyPlayerOfChallenge(found);
  // Takes the showdown out of both cursors, so it is offered once. It comes last, after the race
  // is booked and the agent has the message.
  modesdb::Run(kSqlMarkOffered, found);
}

s32 ShowdownGetChallengerCarId(s32 showdown) { return Lookup(kSqlChallenger, showdown); }
s32 ShowdownGetPlayerCarId(s32 showdown) { return Lookup(kSqlPlayerCar, showdown); }
s32 ShowdownGetShowdownId(u16 raceId) { return Lookup(kSqlOfRace, s32(raceId)); }

s32 ShowdownSelectAIDriver(u16 raceId) {
  // The order matters: run after the next statement, this one would set the challenger's car to -2
  // as well.
  modesdb::Run(kSqlAllOut);
  modesdb::Run(kSqlChallengerIn, ShowdownGetChallengerCarId(ShowdownGetShowdownId(raceId)));
  return 1;
}

void ShowdownRewardPlayerForWinning(u16 raceId) {
  const s32 showdown = ShowdownGetShowdownId(raceId);
  s32 card = 0, points = 0;
  // A race that belongs to no showdown gives -1 above; the query then finds no row and nothing is
  // paid.
  if (modesdb::Run(kSqlReward, &card, &points, showdown) != QDB_ERROR_NONE) return;
  if (card != 0) {
    const KalvonCardT k = KalvonCard(card, 0);
    // The lock is read before UnlockCard opens the card. Read afterwards, the card would look
    // unlocked already and could not be reported as new.
    _Showdown_iRecentCardUnlocked = UnlockIsCardLocked(k) ? s16(card) : s16(-1);
    UnlockCard(k, 1);
  }
  if (points >= 1 && StylePointsManagerC::Instance()) StylePointsManagerC::Instance()->AddPoints(points);
}

void ShowdownGetAgentDisplayString(s16 message, char* out, u32 room) {
  if (!out || room == 0) return;
  char first[256] = {}, last[256] = {};
  // When no driver is found, both names stay empty and the text is still written.
  const s32 driver = ChallengerDriver(AgentGetIntParameter(message, 1));
  if (driver >= 0) DriverGetName(driver, first, last);
  std::snprintf(out, room,
                "%s %s has challenged you to a head-to-head race.  Winning will gain you 3000 Skill Points.", first,
                last);
}
void ShowdownGetAgentSummaryString(s16, char* out, u32 room) {
  if (out && room) std::snprintf(out, room, "Challenge!");
}

void ShowdownSetRecentCardUnlocked(s16 card) { _Showdown_iRecentCardUnlocked = card; }
s16 ShowdownGetRecentCardUnlocked() { return _Showdown_iRecentCardUnlocked; }
