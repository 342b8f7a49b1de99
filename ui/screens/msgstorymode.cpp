// The career's calendar screen: each day's appointments, starting one
// (directly or after simulating the days before it), the year's rollover,
// and the questions the career front end asks about the player, his team,
// his hired backup driver and the event at hand.
#include <cstdio>
#include <cstring>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/ai/aicore.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/allstar.h"
#include "game/modes/career.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/showdown.h"
#include "game/race/racemonitor.h"
#include "game/race/racesim.h"
#include "game/render/autograph.h"
#include "game/world/car.h"
#include "game/world/track.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msgsink.h"
#include "ui/screens/uisutils.h"

// The career manager's "show the phone" mark, set when a new career begins.
extern u8 _MSM_bForcePhonePopup_HACK;

namespace {

// Weeks and days count from 0, so a season day runs from 0 to 363. The schedule calls below take a
// week of at most kWeeks - 1.
constexpr s32 kDays = 7, kSlots = 2, kWeeks = 52;
// Marks an empty slot. RaceRow refuses this value and everything above it, so an empty slot never
// reaches the database.
constexpr u16 kNoRace = 0xFFFF;
// Bits of an appointment's session mask, which may be combined: 34 is a race together with its
// qualifying.
constexpr u16 kSessionQualify = 2, kSessionHeat = 4, kSessionRace = 0x20;
// Paid on top of the race's own purse when one appointment holds both the heat and the race.
constexpr s32 kHeatPurse = 55000;
constexpr s32 kDefaultPercent = 4;
// These are floors for the race length, not fixed lengths: a setting of 4 is raised to 12 or 25,
// while a setting of 50 stays 50.
constexpr s32 kShootoutPercent = 12, kAllStarPercent = 25;
// NoBackup and Exhibition test these as ranges (1 to 6 and 1 to 4), so renumbering a type changes
// what they accept. Type 3 has no constant but falls in both ranges.
constexpr s32 kTypeAllStar = 1, kTypeShootout = 2, kTypeOpen = 4, kTypeShowdown = 5, kTypeTesting = 6;
constexpr s32 kNoAutographSeries = 3;
// Four characters packed into one word, the first in the top byte. DbGetEnumDisplay takes it to
// know which enumeration a number belongs to.
constexpr u32 kSeriesEnum = 'S' << 24 | 'R' << 16 | 'S' << 8 | 'E';
constexpr u32 kModelEnum = 'R' << 24 | 'A' << 16 | 'C' << 8 | 'E';
constexpr s32 kBackupListSize = 6;

// Values bind by position, the outputs first and the key last. The arguments in RaceRow must keep
// this order, with a text buffer where the others are s32.
constexpr char kSqlRace[] =
    "select 'PALR' into \x82 and 'YTSA' into \x82 and 'RUPR' into \x82 and 'MANR' into \x88 and 'DIRT' into \x82 "
    "and 'SRES' into \x82 from 'ECAR' where 'DIAR' = \x82";
constexpr char kSqlTrackName[] = "select 'MNRT' into \x88 from 'KCRT' where 'DIRT' = \x82";
constexpr char kSqlPercent[] = "select 'NLRS' into \x82 from 'LPGC'";
constexpr char kSqlProfile[] =
    "select 'FIDS' into \x82 and 'ISSA' into \x82 and 'MADS' into \x82 and 'TIPS' into \x82 and 'NLRS' into \x82 "
    "and 'LEYS' into \x82 from 'PPGS'";
constexpr char kSqlWinner[] =
    "select 'RVRD'.'MANF' into \x88 and 'RVRD'.'MANL' into \x88 from 'NIWR' inner join 'RVRD' on 'RVRD'.'DIRD' = "
    "'NIWR'.'DIRD' where 'NIWR'.'DIAR' = \x82";
constexpr char kSqlDriverName[] = "select 'MANF' into \x88 and 'MANL' into \x88 from 'RVRD' where 'DIRD' = \x82";
constexpr char kSqlCarDriver[] = "select 'DIRD' into \x82 from 'PMRC' where 'DIRC' = \x82";
constexpr char kSqlCarRecord[] = "select 'DMNC' into \x88 and 'LDMC' into \x82 from 'RACC' where 'DIRC' = \x82";
constexpr char kSqlTeamName[] = "select 'MNMT' into \x88 from 'TDAC' where 'DIRD' = \x82";
constexpr char kSqlStarted[] = "select 'RTSC' into \x82 from 'DOMG'";
// The value is bound as a u8 here, unlike the s32 values elsewhere, which is why message 56
// narrows its field before the call.
constexpr char kSqlSetStarted[] = "update 'DOMG' set 'RTSC' = \x83";
constexpr char kSqlDriverStats[] =
    "select 'NRAE' into \x82 and 'RTSR' into \x82 and 'NIWN' into \x82 and '5POT' into \x82 and '01PT' into \x82 "
    "from 'SSRD' where 'DIRD' = \x82 and 'RAEY' = \x82";
constexpr char kSqlLastRace[] = "select 'DIAR' into \x82 and 'SOPE' into \x82 and 'NRAE' into \x82 from 'DHAC' where 'DIRD' = \x82";

// The appointments of the week on screen, by day and slot.
SeasonAppointmentT s_aAppointments[kDays][kSlots];
// Set by message 18 and used by message 19. At -1 Appointment answers null, so message 19 then
// leaves the next appointment as it was.
s32 s_iStoredDay = -1, s_iStoredSlot = -1;
// The table is filled on first use, since an untouched slot must hold kNoRace: race 0 would pass
// the checks below as a real race.
bool s_bAppointmentsCleared = false;

void ClearAppointments() {
  for (auto& day : s_aAppointments)
    for (auto& a : day) a = SeasonAppointmentT{kNoRace, 0, 0, {}, 0};
  s_bAppointmentsCleared = true;
}

// Guards each index into the week's table, as day and slot come straight from a message.
bool ValidSlot(s32 day, s32 slot) { return day >= 0 && day < kDays && slot >= 0 && slot < kSlots; }

// The appointment at (day, slot); null outside the 7 x 2 table.
const SeasonAppointmentT* Appointment(s32 day, s32 slot) {
  // Every access goes through here, so the clearing happens once, before the first read or write.
  if (!s_bAppointmentsCleared) ClearAppointments();
  // The pointer leads into the shared table, which DayInfo overwrites. Use it within the current
  // message and don't keep it.
  return ValidSlot(day, slot) ? &s_aAppointments[day][slot] : nullptr;
}

// The defaults double as the answer for a race that isn't there: zero numbers, -1 for track and
// series, empty texts.
struct RaceRowT {
  s32 laps = 0, type = 0, purse = 0, track = -1, series = -1;
  char name[160] = {};
  char trackName[160] = {};
};
// Reads the race first and then its track by the id found. A failed race query returns a fresh
// default row, so callers don't see a half-filled one.
RaceRowT RaceRow(s32 race) {
  RaceRowT r;
  // BackupLastRace passes -1 when a driver has no last race, and empty slots pass kNoRace. Both
  // stop here before the query.
  if (race < 0 || race >= kNoRace ||
      QDbCompilePerformOp(nullptr, kSqlRace, &r.laps, &r.type, &r.purse, r.name, &r.track, &r.series, race) !=
          QDB_ERROR_NONE)
    return RaceRowT{};
  // A missing track costs only the track's name; the rest of the row stays valid.
  if (QDbCompilePerformOp(nullptr, kSqlTrackName, r.trackName, r.track) != QDB_ERROR_NONE) r.trackName[0] = 0;
  return r;
}

// Races no backup driver can run for the player: charity events, the
// all-star exhibitions (all-star race, shoot-out, qualifying duel, open),
// showdowns and testing sessions.
bool NoBackup(u16 race) {
  const s32 type = AllStarGetTypeByRaceId(race);
  return RaceIsCharityEvent(race) || (type >= kTypeAllStar && type <= kTypeTesting);
}
// Narrower than NoBackup: showdowns and testing are left out, so AutographGame has to test for
// those two itself.
bool Exhibition(s32 type) { return type >= kTypeAllStar && type <= kTypeOpen; }

// The days appointments that count: up to two, the empty ones none.
u32 DayAppointments(s32 week, s32 day, SeasonAppointmentT out[kSlots]) {
  // Both slots are emptied first, so a caller may read out[1] even when the count is 0 or 1.
  for (s32 i = 0; i < kSlots; ++i) out[i] = SeasonAppointmentT{kNoRace, 0, 0, {}, 0};
  // The range check must come before the casts: week 256 would turn into week 0 as a u8.
  if (week < 0 || week >= kWeeks || day < 0 || day >= kDays) return 0;
  u32 n = SeasonScheduleC::GetNumAppointments(u8(week), u32(day));
  // The screen has two slots a day; a third appointment is dropped here and not counted.
  if (n > u32(kSlots)) n = kSlots;
  if (n > 0) {
    // GetAppointments is given no size, so the buffer has the schedule's full daily maximum and
    // only the first n entries are copied on.
    SeasonAppointmentT all[SeasonScheduleC::s_uMaxNumApptsPerDay] = {};
    SeasonScheduleC::GetAppointments(u8(week), u32(day), all);
    for (u32 i = 0; i < n; ++i) out[i] = all[i];
  }
  return n;
}

// Besides answering, this stores the day's appointments in the week's table. EventInfo, StartEvent
// and the other questions by day and slot read that table, so the screen must ask for a day here
// first.
void DayInfo(s32 week, s32 day, FenraMessage* out) {
  // Stays 0 for a slot that is empty or already dealt with. An open slot gets -1 when no backup
  // may run it, otherwise what GetHiredBackupDriver answers for its series.
  s32 backup[kSlots] = {0, 0};
  u8 open[kSlots] = {0, 0};
  char name[kSlots][kUISSessionTextSize + 4] = {};
  // The call also forces the first clearing of the table. Were it left until later, that clearing
  // would wipe the entries stored below.
  if (Appointment(day, 0) && week >= 0 && week < kWeeks) {
    SeasonAppointmentT a[kSlots];
    const u32 n = DayAppointments(week, day, a);
    for (u32 i = 0; i < u32(kSlots); ++i) {
      // Stored before the check on n, so that an empty slot overwrites what an earlier week left
      // there.
      s_aAppointments[day][i] = a[i];
      if (i >= n) continue;
      UISUtils_FormatRaceSessionName(name[i], a[i].raceId, a[i].sessions);
      const s32 attendance = SeasonScheduleC::GetAppointmentAttendance(&a[i]);
      // An appointment is open while it is unattended or still in progress.
      if (attendance == ATTEND_NOT || attendance == ATTEND_IN_PROGRESS) {
        open[i] = 1;
        backup[i] = NoBackup(a[i].raceId)
                        ? -1
                        : HiredDriverManagerC::GetHiredBackupDriver(GameGetSeriesFromRaceId(a[i].raceId));
      }
    }
  }
  out->AddInt(backup[0]);
  out->AddInt(backup[1]);
  out->AddStringCopy(name[0]);
  out->AddStringCopy(name[1]);
  out->AddBool(open[0]);
  out->AddBool(open[1]);
}

// Laps and purse of an appointment's race, as the event page shows them.
void EventNumbers(const SeasonAppointmentT& a, const RaceRowT& r, s32* laps, s32* purse) {
  // The race decides the laps whenever its bit is set. Its length is scaled in whole numbers,
  // rounding down: 267 laps at 4 percent give 10. Showdowns and testing keep their full length.
  // Without a race the purse starts at 0 and a heat is 6 laps, qualifying 2.
  if (a.sessions & kSessionRace) {
    s32 percent = kDefaultPercent;
    // The default is set again on failure, so the result doesn't depend on what the query may have
    // written.
    if (QDbCompilePerformOp(nullptr, kSqlPercent, &percent) != QDB_ERROR_NONE) percent = kDefaultPercent;
    if (r.type == kTypeShootout && percent < kShootoutPercent) percent = kShootoutPercent;
    if ((r.type == kTypeAllStar || r.type == kTypeOpen) && percent < kAllStarPercent) percent = kAllStarPercent;
    *laps = r.type == kTypeShowdown || r.type == kTypeTesting ? r.laps : s32(s64(r.laps) * percent / 100);
    *purse = r.purse;
  } else {
    *purse = 0;
    *laps = a.sessions & kSessionHeat ? 6 : a.sessions & kSessionQualify ? 2 : 0;
  }
  // Added after both branches: a heat alone pays 55000, a heat with a race pays the race's purse
  // plus 55000.
  if (a.sessions & kSessionHeat) *purse += kHeatPurse;
}

// Reads the table DayInfo filled. A bad or empty slot still answers all five fields: zeros,
// kNoRace and two empty texts.
void EventInfo(s32 day, s32 slot, FenraMessage* out) {
  const SeasonAppointmentT* a = Appointment(day, slot);
  const RaceRowT r = a ? RaceRow(a->raceId) : RaceRowT{};
  s32 laps = 0, purse = 0;
  if (a && a->raceId != kNoRace) EventNumbers(*a, r, &laps, &purse);
  out->AddInt(purse);
  out->AddInt(laps);
  out->AddInt(a ? a->raceId : kNoRace);
  out->AddStringCopy(r.trackName);
  out->AddStringCopy(r.name);
}

// Does nothing when the career group is already running, so a repeated message neither restarts it
// nor applies the settings again.
void Init() {
  if (flowManager.IsGroupStarted(FG_CAREER)) return;
  flowManager.StartGroup(FG_CAREER, -1);
  s32 difficulty = 0, assists = 0, damage = 0, pits = 0, length = 0, yellows = 0;
  // On failure all six settings go back to 0 together, so no mix of read and unread values reaches
  // the configuration.
  if (QDbCompilePerformOp(nullptr, kSqlProfile, &difficulty, &assists, &damage, &pits, &length, &yellows) !=
      QDB_ERROR_NONE)
    difficulty = assists = damage = pits = length = yellows = 0;
  // Filled by position, in an order unlike the query's: length is read fifth but goes second.
  // Check both lists when adding a setting.
  const SeasonMgrConfigT config{1, length, pits, damage, yellows, 0, 1, u8(assists)};
  SeasonMgrConfig(&config);
  // The difficulty has no place in the configuration and goes to the AI separately.
  AISetSkillLevel(difficulty);
}

// Starts the appointment, or only simulates up to it. An unknown slot is ignored without an
// answer.
void StartEvent(s32 day, s32 slot, s32 simulateOnly) {
  const SeasonAppointmentT* a = Appointment(day, slot);
  if (!a) return;
  // The preprocessing comes before the next appointment is set, and is told whether this is a
  // simulation only.
  RSIM_PreprocessAppt(a, u8(simulateOnly != 0));
  const SeasonAppointmentT none{kNoRace, 0, 0, {}, 0};
  // After a simulation an empty appointment is set, so that the simulated one is not left standing
  // as the next to run.
  SeasonMgrSetNextAppt(simulateOnly ? &none : a);
}

// A date as one number of days within the year.
s32 DayNumber(s32 week, s32 day) { return week * kDays + day; }

// Asks the schedule directly and leaves the week's table alone, so it works for weeks that are not
// on screen. It adds seven numbers whatever the count; an absent slot shows series -1, with 0 for
// race and sessions.
void AppointmentInfo(s32 week, s32 day, FenraMessage* out) {
  SeasonAppointmentT a[kSlots];
  const u32 n = DayAppointments(week, day, a);
  out->AddInt(s32(n));
  for (s32 i = 0; i < kSlots; ++i) out->AddInt(u32(i) < n ? GameGetSeriesFromRaceId(a[i].raceId) : -1);
  for (s32 i = 0; i < kSlots; ++i) out->AddInt(u32(i) < n ? a[i].raceId : 0);
  for (s32 i = 0; i < kSlots; ++i) out->AddInt(u32(i) < n ? a[i].sessions : 0);
}

// Takes its appointment from the schedule, so unlike EventInfo it needs no earlier DayInfo.
void EventSummary(s32 week, s32 day, s32 slot, FenraMessage* out) {
  SeasonAppointmentT a[kSlots];
  const u32 n = DayAppointments(week, day, a);
  // Both the slot's range and the day's count must hold; slot 1 of a day with one appointment has
  // nothing to show.
  const bool has = slot >= 0 && slot < kSlots && u32(slot) < n;
  const RaceRowT r = has ? RaceRow(a[slot].raceId) : RaceRowT{};
  char session[kUISSessionTextSize + 4] = {};
  // This text is sent as it stands unless a winner is found below.
  char winner[300] = "Invalid";
  if (has) {
    UISUtils_FormatRaceSessionName(session, a[slot].raceId, a[slot].sessions);
    const s32 attendance = SeasonScheduleC::GetAppointmentAttendance(&a[slot]);
    char first[160] = {}, last[160] = {};
    // A winner is looked up only for a race session that the player or his backup has run.
    // Showdowns and testing are left out. The name is shown as the first initial, a dot and the
    // last name.
    if ((a[slot].sessions & kSessionRace) && (attendance == ATTEND_ATTENDED || attendance == ATTEND_BACKUP) &&
        r.type != kTypeShowdown && r.type != kTypeTesting &&
        QDbCompilePerformOp(nullptr, kSqlWinner, first, last, s32(a[slot].raceId)) == QDB_ERROR_NONE)
      std::snprintf(winner, sizeof winner, "%c. %s", first[0], last);
  }
  out->AddStringCopy(r.trackName);
  out->AddStringCopy(r.name);
  out->AddInt(r.purse);
  out->AddInt(r.series);
  out->AddStringCopy(session);
  out->AddStringCopy(winner);
}

// Decides whether the autograph game is offered before the event at this slot.
bool AutographGame(s32 day, s32 slot) {
  const SeasonAppointmentT* a = Appointment(day, slot);
  if (!a || a->raceId == kNoRace) return false;
  const s32 type = AllStarGetTypeByRaceId(a->raceId);
  // AutographChooseToOfferGame stands last on purpose of order: it is asked only once the race
  // itself has qualified.
  return GameGetSeriesFromRaceId(a->raceId) != kNoAutographSeries && !RaceIsCharityEvent(a->raceId) &&
         !Exhibition(type) && type != kTypeShowdown && type != kTypeTesting && AutographChooseToOfferGame() == 1;
}

// False in one case only: the player owns the team in the race's series and that series has no
// sponsor. An empty slot answers true.
bool OwnerSponsored(s32 day, s32 slot) {
  const SeasonAppointmentT* a = Appointment(day, slot);
  if (!a || a->raceId == kNoRace) return true;
  const s32 series = GameGetSeriesFromRaceId(a->raceId);
  return !(SeriesGetStatus(series) == SERIES_STATUS_OWNER && !SponsorManagerC::HasSponsor(series));
}

// Simulation needed: the unattended days from today up to the appointment.
void SimulationNeeded(s32 day, s32 slot, FenraMessage* out) {
  const SeasonAppointmentT* a = Appointment(day, slot);
  // The first flag tells that other unattended appointments come before this one, the second that
  // at least one of them is in a series with no backup driver hired.
  u8 counted = 0, lacking = 0;
  // Week 10, day 3 becomes 73, so days compare and step across week ends as plain numbers.
  const s32 today = DayNumber(SeasonDateC::GetCurWeek(), s32(SeasonDateC::GetCurDay()));
  // An appointment today or earlier needs no days simulated and leaves both flags false.
  if (a && a->raceId != kNoRace && today < DayNumber(a->week, s32(a->day))) {
    const s32 target = DayNumber(a->week, s32(a->day));
    // Stops at the first series without a backup, since both flags are settled by then.
    for (s32 n = today; n <= target && !lacking; ++n) {
      // Undoes DayNumber: 76 is week 10, day 6.
      const s32 w = n / kDays, d = n % kDays;
      SeasonAppointmentT open[SeasonScheduleC::s_uMaxNumApptsPerDay] = {};
      u32 count = SeasonScheduleC::GetNumUnattendedAppointments(u8(w), u32(d));
      // Keeps the loop below within the buffer.
      if (count > SeasonScheduleC::s_uMaxNumApptsPerDay) count = SeasonScheduleC::s_uMaxNumApptsPerDay;
      // On the appointment's own day only another appointment counts.
      if (count == 0 || (n == target && count < 2)) continue;
      counted = 1;
      SeasonScheduleC::GetUnattendedAppointments(u8(w), u32(d), open);
      for (u32 i = 0; i < count; ++i) {
        // The appointment itself is told apart by race and sessions together, as one race can have
        // separate appointments for different sessions.
        if (n == target && open[i].raceId == a->raceId && open[i].sessions == a->sessions) continue;
        // A negative driver means nobody is hired for that series.
        if (HiredDriverManagerC::GetHiredBackupDriver(GameGetSeriesFromRaceId(open[i].raceId)) < 0) lacking = 1;
      }
    }
  }
  out->AddBool(counted);
  out->AddBool(lacking);
}

// Iteration state of the schedule walks below (main thread only).
u32 s_uWalkCount = 0, s_uWalkBefore = 0;
// The walk hands its callback nothing but the appointment, so what is sought and counted is kept
// here. Each walk must reset what it uses before it starts.
s32 s_iWalkSeries = -1;
u16 s_uWalkRace = kNoRace;
bool s_bWalkFound = false;

// Callback of LastRace; it counts the same two states that DayInfo shows as open.
void CountUnattended(const SeasonAppointmentT* a) {
  const s32 attendance = SeasonScheduleC::GetAppointmentAttendance(a);
  if (attendance == ATTEND_NOT || attendance == ATTEND_IN_PROGRESS) ++s_uWalkCount;
}
// True when nothing is left to attend from the following day to the year's end. A second
// appointment on the same day is not looked at, and an empty slot answers true.
bool LastRace(s32 day, s32 slot) {
  const SeasonAppointmentT* a = Appointment(day, slot);
  if (!a || a->raceId == kNoRace) return true;
  const s32 next = DayNumber(a->week, s32(a->day)) + 1;
  // Week 51, day 6 is 363, so the next day is 364, which is 52 * 7 and past the schedule.
  if (next >= kWeeks * kDays) return true;
  s_uWalkCount = 0;
  SeasonScheduleC::IterateAppointments(SeasonDateC::GetCurYear(), u8(next / kDays), u32(next % kDays), kWeeks - 1,
                                       kDays - 1, CountUnattended);
  return s_uWalkCount == 0;
}

// Compares whole masks, not bits. All four values contain the race bit 32, but another mix such as
// 36, race and heat, is not accepted.
bool RaceRowSessions(u16 sessions) { return sessions == 32 || sessions == 34 || sessions == 51 || sessions == 55; }
// Callback of RaceNumber: counts the series' races in all, and those that come before the one
// sought.
void CountSeriesRace(const SeasonAppointmentT* a) {
  if (!RaceRowSessions(a->sessions) || GameGetSeriesFromRaceId(a->raceId) != s_iWalkSeries) return;
  // The mark is set before the count, so the race sought is not counted as coming before itself.
  if (a->raceId == s_uWalkRace) s_bWalkFound = true;
  if (!s_bWalkFound) ++s_uWalkBefore;
  ++s_uWalkCount;
}
// Answers a race's place in its series and the number of races there. With races 10, 11 and 12 in
// order, race 11 has one before it and gives 2 and 3.
void RaceNumber(s32 race, FenraMessage* out) {
  // Checked before the race is narrowed to u16, where a larger number would pass for another race.
  if (race < 0 || race >= kNoRace) {
    out->AddInt(0);
    out->AddInt(0);
    return;
  }
  s_uWalkCount = s_uWalkBefore = 0;
  s_bWalkFound = false;
  s_uWalkRace = u16(race);
  s_iWalkSeries = GameGetSeriesFromRaceId(u16(race));
  SeasonScheduleC::IterateAppointments(SeasonDateC::GetCurYear(), 0, 0, kWeeks - 1, kDays - 1, CountSeriesRace);
  out->AddInt(s32(s_uWalkBefore) + 1);
  out->AddInt(s32(s_uWalkCount));
}

// One number for each of the four series: -1 where the player has no status, 1 when it is complete
// or has no appointments, otherwise 0.
void SeriesCompleted(FenraMessage* out) {
  for (s32 s = 0; s < 4; ++s) {
    if (SeriesGetStatus(s) == SERIES_STATUS_NONE) out->AddInt(-1);
    else
      out->AddInt(SeasonScheduleC::GetTotalNumAppointments(s) == 0 || SeasonScheduleC::GetPctComplete(s) >= 100 ? 1
                                                                                                                : 0);
  }
}

// Answers -1 for a negative car as well as for a failed look-up, so callers need only one test.
s32 CarDriver(s32 car) {
  s32 driver = -1;
  if (car < 0 || QDbCompilePerformOp(nullptr, kSqlCarDriver, &driver, car) != QDB_ERROR_NONE) return -1;
  return driver;
}

// The five texts of a statistics row, columns c .. c + 4.
void SummaryRow(s32 index, s32 first, FenraMessage* out) {
  // An unknown row still answers five texts, keeping the number of fields the same.
  if (index < 0 || index > 3) {
    for (s32 i = 0; i < 5; ++i) out->AddStringCopy("");
    return;
  }
  // The rows run opposite to the series numbers: row 0 is series 3, row 3 is series 0.
  const s32 series = 3 - index;
  s32 driver = CarDriver(CareerMgrGetPlayerCarId(series));
  // With no driver found for the player's car, the statistics are read under the season player's
  // fixed id.
  if (driver < 0) driver = kSeasonPlayerDriverId;
  SSMSeasonStats_t st{};
  SeasonStatMgrGetSeasonStats(driver, series, &st);
  // Shows a window of five columns: a start at 0 gives columns 0 to 4, a start at 8 gives 8 to 10
  // and two empty texts.
  for (s32 c = first; c < first + 5; ++c) {
    // Declared inside the loop so that each column starts empty and can't repeat the one before
    // it.
    char text[256] = {};
    switch (c) {
      case 0: DbGetEnumDisplay(kSeriesEnum, series, text); break;
      case 1: std::snprintf(text, sizeof text, "%d", int(st.racesStarted)); break;
      case 2: std::snprintf(text, sizeof text, "%d", int(st.wins)); break;
      case 3: std::snprintf(text, sizeof text, "%d", int(st.topFives)); break;
      case 4: std::snprintf(text, sizeof text, "%d", int(st.topTens)); break;
      case 5: std::snprintf(text, sizeof text, "%d", int(st.avgStart)); break;
      case 6: std::snprintf(text, sizeof text, "%d", int(st.avgFinish)); break;
      case 7: std::snprintf(text, sizeof text, "%d", int(st.bestFinish)); break;
      case 8: std::snprintf(text, sizeof text, "%d", int(st.lapsLed)); break;
      case 9: std::snprintf(text, sizeof text, "%.2f", double(st.topSpeed)); break;
      case 10: std::snprintf(text, sizeof text, "%d", int(st.lapsCompleted)); break;
      default: break;  // columns past the table show nothing
    }
    out->AddStringCopy(text);
  }
}

// Goes by the player's original car, while CarName and TeamName use his current car in the front
// end's series.
void PlayerName(FenraMessage* out) {
  char first[160] = {}, last[160] = {}, name[330] = {};
  const s32 driver = CarDriver(CareerMgrGetPlayerOriginalCarId(0));
  if (driver >= 0 && QDbCompilePerformOp(nullptr, kSqlDriverName, first, last, driver) == QDB_ERROR_NONE)
    std::snprintf(name, sizeof name, "%c.%s", first[0], last);
  out->AddStringCopy(name);
}

// Puts together number, sponsor and make. Each part is looked up on its own, and one that is
// missing stays empty while the "#" and the spaces remain.
void CarName(FenraMessage* out) {
  const s32 series = CareerGetFESeries();
  const s32 car = CareerMgrGetPlayerCarId(series);
  char number[48] = {}, sponsor[256] = {}, make[256] = {}, text[600] = {};
  s32 model = -1;
  if (car < 0 || QDbCompilePerformOp(nullptr, kSqlCarRecord, number, &model, car) != QDB_ERROR_NONE) model = -1;
  if (model >= 0) DbGetEnumDisplay(kModelEnum, model, make);
  const s32 map = SponsorManagerC::GetCurrentSponsorID(series);
  if (map >= 0) SponsorManagerC::GetSponsorName(map, sponsor, sizeof sponsor);
  std::snprintf(text, sizeof text, "#%s %s %s", number, sponsor, make);
  out->AddStringCopy(text);
}

// Goes from the front end's series to the player's car, from there to its driver and then to the
// team; a break at any step gives an empty name.
void TeamName(FenraMessage* out) {
  char team[330] = {};
  const s32 driver = CarDriver(CareerMgrGetPlayerCarId(CareerGetFESeries()));
  if (driver < 0 || QDbCompilePerformOp(nullptr, kSqlTeamName, team, driver) != QDB_ERROR_NONE) team[0] = 0;
  out->AddStringCopy(team);
}

// The cars a showdown card unlocks.
const char* ShowdownCar(s32 card) {
  // Cards outside 4 to 11 unlock no car and give an empty text, which covers the -1 that
  // ShowdownWon leaves behind.
  switch (card) {
    case 4: return "Brannock Hauler";
    case 5: return "Brannock RS-4";
    case 6: return "Brannock Adder";
    case 7: return "Torvik GT";
    case 8: return "Torvik Rapier GT";
    case 9: return "Kestrel Sabre";
    case 10: return "Solmara Prototype";
    case 11: return "Torvik Ridgeback";
    default: return "";
  }
}
// Asking has an effect: after a win the unlocked card is used up, so a second call still reports
// the win but names no car.
void ShowdownWon(FenraMessage* out) {
  // The null test must come first, as the position is only asked for when there are race cars.
  // Positions count from 0, so 0 is the winner.
  const bool won = _RMO_pCars != nullptr && RMOGetRacePosition(0) == 0;
  const char* car = "";
  if (won) {
    car = ShowdownCar(ShowdownGetRecentCardUnlocked());
    ShowdownSetRecentCardUnlocked(-1);
  }
  out->AddBool(won ? 1 : 0);
  out->AddStringCopy(car);
}

// True once the weekend is in session 2 and each player's car, up to four, has a qualifying time
// above zero.
bool QualifyingUnderWay() {
  if (RaceWeekendGetSession() != 2) return false;
  const s32 players = GameGetNumPlayers();
  for (s32 p = 0; p < players && p < 4; ++p)
    if (!gPlayerCars[p] || CarGetQualifyingTime(gPlayerCars[p]) <= 0.0f) return false;
  // With no players the loop checks nothing, so this keeps the answer false.
  return players > 0;
}

// A driver who can't be found is answered as two single spaces, not as empty texts.
void DriverName(s32 driver, FenraMessage* out) {
  char first[160] = " ", last[160] = " ";
  if (driver < 0 || QDbCompilePerformOp(nullptr, kSqlDriverName, first, last, driver) != QDB_ERROR_NONE) {
    // The failed query may have written to the buffers, so both are set again.
    std::strcpy(first, " ");
    std::strcpy(last, " ");
  }
  out->AddStringCopy(first);
  out->AddStringCopy(last);
}

// Series short names of a hired driver's status.
const char* SeriesShortName(s32 series) {
  static const char* const kNames[] = {"CROWN", "CONTENDER", "HAULER", "ROADSTER"};
  // Null means no known series; BackupInfo turns that into "AVAILABLE".
  return series >= 0 && series < 4 ? kNames[series] : nullptr;
}

// Five figures of the current year in the query's order, or five zeros when the driver has no row.
void BackupStats(s32 driver, FenraMessage* out) {
  s32 v[5] = {};
  if (QDbCompilePerformOp(nullptr, kSqlDriverStats, &v[0], &v[1], &v[2], &v[3], &v[4], driver,
                          s32(SeasonDateC::GetCurYear())) != QDB_ERROR_NONE)
    for (s32& x : v) x = 0;
  for (s32 x : v) out->AddInt(x);
}

// The salary is asked for the series chosen in the front end, while the status names the series
// the driver is hired in; the two may differ.
void BackupInfo(s32 driver, FenraMessage* out) {
  out->AddInt(HiredDriverManagerC::GetBackupDriverSalary(CareerGetFESeries(), driver));
  const char* shortName = SeriesShortName(HiredDriverManagerC::GetHiredSeries(driver));
  char status[64];
  if (shortName) std::snprintf(status, sizeof status, "ACTIVE (%s)", shortName);
  else std::snprintf(status, sizeof status, "AVAILABLE");
  out->AddStringCopy(status);
}

void BackupLastRace(s32 driver, FenraMessage* out) {
  s32 race = -1, position = -1, earnings = 0;
  if (QDbCompilePerformOp(nullptr, kSqlLastRace, &race, &position, &earnings, driver) != QDB_ERROR_NONE)
    race = -1, position = -1, earnings = 0;
  // With race -1 this is the default row, whose empty name and series -1 lead to the two "None"
  // texts below.
  const RaceRowT r = RaceRow(race);
  char series[256] = {};
  if (r.series >= 0) DbGetEnumDisplay(kSeriesEnum, r.series, series);
  out->AddStringCopy(r.name[0] ? r.name : "None");
  out->AddStringCopy(series[0] ? series : "None");
  // Stored positions count from 0, so a stored 0 is shown as 1, and 0 is left to mean no race.
  out->AddInt(race >= 0 ? position + 1 : 0);
  out->AddInt(race >= 0 ? earnings : 0);
}

// The backup driver may change only while no appointment of the week has
// been run, or after all have.
bool CanHireOrFire() {
  const s32 week = SeasonDateC::GetCurWeek();
  // Counts days, not appointments: with three days in use, 0 or 3 finished allow a change, 1 or 2
  // do not.
  s32 days = 0, finished = 0;
  for (s32 d = 0; d < kDays; ++d) {
    SeasonAppointmentT a[kSlots];
    const u32 n = DayAppointments(week, d, a);
    if (n == 0) continue;
    ++days;
    for (u32 i = 0; i < n; ++i) {
      const s32 attendance = SeasonScheduleC::GetAppointmentAttendance(&a[i]);
      if (attendance == ATTEND_NOT) continue;
      // An appointment under way forbids a change at once, whatever the other days hold.
      if (attendance == ATTEND_IN_PROGRESS) return false;
      ++finished;
      // The first appointment already dealt with marks the day as finished; a later one that day
      // is not looked at.
      break;
    }
  }
  // A week without appointments has both counts at 0 and allows the change.
  return finished == 0 || finished == days;
}

s32 FirstOrLastWeek(bool last) {
  SeasonDateC d(0, 0, 0);
  if (last) SeasonScheduleC::GetDateOfLastAppointment(&d);
  else SeasonScheduleC::GetDateOfFirstAppointment(&d);
  return d.m_uWeek;
}

}  // namespace

// Sends each message number to its question or action. A known number returns 1 even if it adds no
// field; an unknown one returns 0 and adds nothing. What a0 to a2 mean depends on the message.
u8 MsgStoryModeGeneric(u16 message, const FenraMessage& in, FenraMessage* out) {
  // The cases write through the pointer MsgSink returns and don't test it themselves.
  out = MsgSink(out);
  const s32 a0 = in.GetIntField(0), a1 = in.GetIntField(1), a2 = in.GetIntField(2);
  switch (message) {
    case 0: out->AddInt(s32(TrackGetTrackID())); return 1;
    case 1: out->AddInt(GameGetRaceId()); return 1;
    case 2: out->AddInt(SeasonDateC::GetCurWeek()); return 1;
    case 3: DayInfo(a0, a1, out); return 1;
    case 4: EventInfo(a0, a1, out); return 1;
    case 7: Init(); return 1;
    case 8: StartEvent(a0, a1, a2); return 1;
    case 9: out->AddInt(EconomyManagerC::GetBalance()); return 1;
    case 10: out->AddInt(flowManager.IsGroupStarted(FG_CAREER) ? 1 : 0); return 1;
    case 11: out->AddInt(s32(SeasonDateC::GetCurDay())); return 1;
    case 12: out->AddInt(SeasonDateC::GetCurYear()); return 1;
    case 13: flowManager.QueueTransition(FG_CAREER, FS_CAREER_SHUTDOWN); return 1;
    case 14: out->AddInt(FirstOrLastWeek(true)); return 1;
    case 15: AppointmentInfo(a0, a1, out); return 1;
    case 16: EventSummary(a0, a1, a2, out); return 1;
    case 17: EconomyManagerC::Withdraw(a0); return 1;
    case 18:
      // An invalid pair clears the stored choice instead of keeping the old one.
      if (ValidSlot(a0, a1)) s_iStoredDay = a0, s_iStoredSlot = a1;
      else s_iStoredDay = s_iStoredSlot = -1;
      return 1;
    case 19:
      if (const SeasonAppointmentT* a = Appointment(s_iStoredDay, s_iStoredSlot)) SeasonMgrSetNextAppt(a);
      AutographResetOfferGameState();
      return 1;
    case 20: out->AddInt(AutographGame(a0, a1) ? 1 : 0); return 1;
    case 21: SummaryRow(a0, a2, out); return 1;
    case 22: out->AddBool(OwnerSponsored(a0, a1) ? 1 : 0); return 1;
    case 23: SimulationNeeded(a0, a1, out); return 1;
    case 24: out->AddBool(LastRace(a0, a1) ? 1 : 0); return 1;
    case 25: PlayerName(out); return 1;
    case 26:
      // The autograph offer is reset before the move to the race is queued, as message 19 also
      // does when it sets the stored appointment.
      AutographResetOfferGameState();
      flowManager.QueueTransition(FG_CAREER, FS_CAREER_RACE);
      return 1;
    case 27: RaceNumber(a0, out); return 1;
    case 30: SeriesCompleted(out); return 1;
    case 31: CareerMgrStartNewYear(); return 1;
    case 50: CareerSetFESeries(a0); return 1;
    case 51: out->AddInt(CareerGetFESeries()); return 1;
    case 52: out->AddInt(FirstOrLastWeek(false)); return 1;
    case 53: {
      s32 flag = 0;
      if (QDbCompilePerformOp(nullptr, kSqlStarted, &flag) != QDB_ERROR_NONE) flag = 0;
      out->AddInt(flag);
      return 1;
    }
    case 54: {
      // Read before the clearing below, so the caller that takes the mark still learns it was set.
      // Asking with field 0 false leaves it in place.
      const u8 flag = _MSM_bForcePhonePopup_HACK;
      if (in.GetBoolField(0)) _MSM_bForcePhonePopup_HACK = 0;
      out->AddBool(flag);
      return 1;
    }
    case 55: {
      SeasonAppointmentT next{};
      SeasonScheduleC::GetNextAppointmentToAttend(&next);
      out->AddInt(next.week);
      return 1;
    }
    case 56: QDbCompilePerformOp(nullptr, kSqlSetStarted, u8(a0)); return 1;
    case 60: {
      const s32 highest = SeriesGetHighestSeries();
      // No series at all is answered as 3.
      out->AddInt(highest < 0 ? 3 : highest);
      return 1;
    }
    case 100: out->AddInt(CareerPlayerRatingsGetHvsV()); return 1;
    case 101: out->AddInt(CareerPlayerRatingsGetPrestige()); return 1;
    case 102: out->AddInt(CareerPlayerRatingsGetFanSupport()); return 1;
    case 104: out->AddInt(a0); return 1;
    case 105: {
      char name[kUISDriverNameSize] = {};
      UISUtils_VuiFormatDriverName_Abbreviated(name, a0);
      out->AddStringCopy(name);
      return 1;
    }
    case 106: BackupStats(a0, out); return 1;
    case 107: BackupInfo(a0, out); return 1;
    case 108: out->AddInt(HiredDriverManagerC::GetHiredSeries(a0)); return 1;
    case 109: BackupLastRace(a0, out); return 1;
    case 111: {
      char label[32];
      std::snprintf(label, sizeof label, "TestDriver_%d", int(a0));
      out->AddStringCopy(label);
      return 1;
    }
    case 112:
      for (s32 i = 0; i < 3; ++i) out->AddInt(100);
      return 1;
    case 114: {
      const s32 series = CareerGetFESeries();
      // Hires only into an empty place, so the present backup must be let go first. Nothing is
      // answered; message 116 tells who is hired.
      if (HiredDriverManagerC::GetHiredBackupDriver(series) < 0) HiredDriverManagerC::HireBackupDriver(series, a0);
      return 1;
    }
    case 115: HiredDriverManagerC::FireBackupDriver(a0); return 1;
    case 116: out->AddInt(HiredDriverManagerC::GetHiredBackupDriver(CareerGetFESeries())); return 1;
    case 117: DriverName(a0, out); return 1;
    case 118: {
      s32 list[kBackupListSize];
      const s32 n = HiredDriverManagerC::GetBackupDriverList(list, kBackupListSize);
      // Always six numbers, with -1 in the places the list doesn't fill.
      for (s32 i = 0; i < kBackupListSize; ++i) out->AddInt(i < n ? list[i] : -1);
      return 1;
    }
    case 119: out->AddBool(CanHireOrFire() ? 1 : 0); return 1;
    case 130: CarName(out); return 1;
    case 131: TeamName(out); return 1;
    case 140: out->AddInt(AllStarGetCurRaceAllStarType() == kTypeTesting ? 1 : 0); return 1;
    case 141: out->AddInt(AllStarGetCurRaceAllStarType() == kTypeShowdown ? 1 : 0); return 1;
    case 142: out->AddInt(RaceIsCharityEvent(GameGetRaceId()) ? 1 : 0); return 1;
    case 143: ShowdownWon(out); return 1;
    case 144: out->AddInt(QualifyingUnderWay() ? 1 : 0); return 1;
    case 150:
      out->AddInt(CareerPlayerLevelGetHvsV());
      out->AddFloat(f32(CareerPlayerLevelGetHvsVPercentToNextLevel()));
      return 1;
    default: return 0;
  }
}
