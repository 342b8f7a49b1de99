// Charity events ('RHCC'): after each career appointment the first event not
// yet offered whose prestige the player has reached, in a series where he
// has a place, is booked on the next free Monday or Tuesday and offered by
// phone. Its field is the players and the series' elite cars.
#include "game/modes/charity.h"

#include "game/flow/gamemanager.h"
#include "game/modes/career.h"
#include "game/modes/agent.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/seasonmgr.h"
#include "game/race/racemonitor.h"

namespace {
constexpr auto kSqlRace = modesdb::Tokenise("select 'DIAR' into \x82 from 'RHCC' where 'DIHC' = \x82");
constexpr auto kSqlEvent = modesdb::Tokenise("select 'DIHC' into \x82 from 'RHCC' where 'DIAR' = \x82");
constexpr auto kSqlBonus = modesdb::Tokenise("select 'NBTR' into \x82 from 'RHCC' where 'DIHC' = \x82");
constexpr auto kSqlStyle = modesdb::Tokenise("select 'TPTS' into \x82 from 'RHCC' where 'DIHC' = \x82");
// Lowest prestige first (the order the career meets them in).
constexpr auto kSqlOffers = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'RHCC' inner join 'ECAR' on 'ECAR'.'DIAR' = 'RHCC'.'DIAR' where "
    "'RHCC'.'DRFO' = 0 and 'RHCC'.'RPPM' <= \x82 and 'ECAR'.'SRES' >= \x82 and 'ECAR'.'SRES' < 4 order by "
    "'RHCC'.'RPPM'");
constexpr auto kSqlFetchOffer = modesdb::Tokenise("fetch next \x8A 'RHCC'.'DIHC' into \x82 and 'ECAR'.'SRES' into \x80");
constexpr auto kSqlMarkOffered = modesdb::Tokenise("update 'RHCC' set 'DRFO' = 1 and 'DNTA' = 1 where 'DIHC' = \x82");
constexpr auto kSqlRaceSeries = modesdb::Tokenise("select 'SRES' into \x80 from 'ECAR' where 'DIAR' = \x85");
constexpr auto kSqlAllOut = modesdb::Tokenise("update 'PMRC' set 'DILP' = -2 where 'DILP' = -1");
constexpr auto kSqlPlayers = modesdb::Tokenise("select 'LPMN' into \x83 from 'FNIG'");
constexpr auto kSqlElite = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'SRAC' where 'SRES' = \x82 and 'TACD' = 1");
constexpr auto kSqlFetchElite = modesdb::Tokenise("fetch next \x8A 'DIRC' into \x82");
constexpr auto kSqlBackIn = modesdb::Tokenise("update 'PMRC' set 'DILP' = -1 where 'DIRC' = \x82 and 'DILP' = -2");

constexpr u16 kSessionRace = 0x0020;
// The largest field a race holds (the pace car is added after).
constexpr s32 kMaxField = 43;

s32 Lookup(const char* sql, s32 key, s32 missing) {
  s32 v = missing;
  if (modesdb::Run(sql, &v, key) != QDB_ERROR_NONE) return missing;
  return v;
}
}  // namespace

s32 CharityEventGetRaceID(s32 charity) { return Lookup(kSqlRace, charity, -1); }
s32 RaceGetCharityEventID(s32 race) { return Lookup(kSqlEvent, race, -1); }
u8 RaceIsCharityEvent(s32 race) { return RaceGetCharityEventID(race) != -1 ? 1 : 0; }
s32 CharityEventGetBonus(s32 charity) { return Lookup(kSqlBonus, charity, 0); }
s32 CharityEventGetStylePoints(s32 charity) { return Lookup(kSqlStyle, charity, 0); }
void CharityEventAcceptOffer(s32) {}

s32 CharityEventsEvaluatePlayer() {
  if (RSIM_IsCurrentlySimulating()) return 0;
  const s32 prestige = CareerPlayerRatingsGetPrestige();
  const s32 series = SeriesGetHighestSeries();
  SeasonDateC slot(0, 0, 0);
  if (!SeasonScheduleC::FindNextOpenSlot(series, DAY_MONDAY, DAY_TUESDAY, &slot)) return 0;
  s32 chosen = -1;
  {
    modesdb::Cursor c(kSqlOffers, prestige, series);
    s32 charity = -1;
    s8 raceSeries = -1;
    while (c.Fetch(kSqlFetchOffer, &charity, &raceSeries)) {
      if (SeriesGetStatus(raceSeries) == SERIES_STATUS_NONE) continue;
      SeasonAppointmentT appt{};
      appt.raceId = u16(CharityEventGetRaceID(charity));
      appt.sessions = kSessionRace;
      appt.week = slot.m_uWeek;
      appt.day = slot.m_uDay;
      SeasonScheduleC::AddAppointment(&appt);
      AgentAddCharityMessage(slot.m_uWeek, s32(slot.m_uDay), charity);
      CharityEventAcceptOffer(charity);
      chosen = charity;
      break;
    }
  }
  if (chosen == -1) return 0;
  modesdb::Run(kSqlMarkOffered, chosen);
  return 1;
}

s32 CharityEventSelectDrivers(s32 race) {
  s8 series = -1;
  if (modesdb::Run(kSqlRaceSeries, &series, u32(race)) != QDB_ERROR_NONE) series = -1;
  modesdb::Run(kSqlAllOut);
  u8 players = 0;
  modesdb::Run(kSqlPlayers, &players);
  s32 count = players;
  modesdb::Cursor c(kSqlElite, s32(series));
  s32 car = -1;
  // The field stops at the largest a race holds.
  while (count < kMaxField && c.Fetch(kSqlFetchElite, &car))
    if (modesdb::RunCount(kSqlBackIn, car) > 0) ++count;
  return s8(count);
}
