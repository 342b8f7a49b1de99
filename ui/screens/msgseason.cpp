// Season screens: the calendar week by week (start a race or simulate the
// days before it), the custom schedule the player builds, the play-off
// set-up and standings, and the simulation's progress.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/db/dbutil.h"
#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/allstar.h"
#include "game/modes/career.h"
#include "game/modes/seasonmgr.h"
#include "game/race/input.h"
#include "game/race/racemonitor.h"
#include "game/race/racesim.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/heldcursor.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msgracesetup.h"
#include "ui/screens/msgseason.h"
#include "ui/screens/uisutils.h"

namespace {

// Answers the numbered messages of the season, custom schedule, play-off and simulation screens: a
// handler reads its fields from the message by position, asks the database or the season's
// managers, and adds its answer in a fixed order. It returns 1 for a message it knows and 0
// otherwise. Some messages depend on earlier ones through file-level state. The custom schedule is
// loaded by message 0, edited by 4 and 7 and written to the calendar by 9; the play-off's driver
// cursor is opened by message 1, read by 2 and released by 10, while its entries are filled by 4
// or 5 and read by 6.
constexpr u16 kNoRace = 0xFFFF;
// A bit to test, not a whole value: the session values listed in the count queries below (32, 34,
// 51 and 55) all contain it, 51 being 0x33 and 55 being 0x37.
constexpr u16 kRaceFlag = 0x20;
constexpr u32 kDaysAWeek = 7;
constexpr u32 kWeeksAYear = 52;
// Four letters packed with the first in the highest byte, which gives 0x53525345.
constexpr u32 kSeriesEnum = 'S' << 24 | 'R' << 16 | 'S' << 8 | 'E';
constexpr u32 kTrackTypeEnum = 'T' << 24 | 'R' << 16 | 'T' << 8 | 'E';

// ---- statements --------------------------------------------------------------------------
constexpr char kSqlRaceTexts[] =
    "select 'ECAR'.'MANR' into \x88 and 'KCRT'.'MNRT' into \x88 and 'ECAR'.'RUPR' into \x82 and 'ECAR'.'TINR' "
    "into \x82 and 'ECAR'.'PALR' into \x82 and 'ECAR'.'SRES' into \x82 from 'ECAR' inner join 'KCRT' on "
    "'KCRT'.'DIRT' = 'ECAR'.'DIRT' where 'ECAR'.'DIAR' = \x82";
// Arguments follow the placeholders in the order of the text, so output buffers come first and the
// race id last. Both outputs need a target even where a caller wants the name only.
constexpr char kSqlRaceName[] = "select 'MANR' into \x88 and 'SRES' into \x82 from 'ECAR' where 'DIAR' = \x82";
constexpr char kSqlLengthPercent[] = "select 'NLRS' into \x82 from 'LPGC'";
constexpr char kSqlCountRaces[] =
    "select count(*) into \x85 from 'DHCS' where 'SCAR' = 32 or 'SCAR' = 34 or 'SCAR' = 51 or 'SCAR' = 55";
// Takes week, week, day. For week 10, day 3 it counts the matching rows of weeks 0 to 9 and those
// of week 10 up to and including day 3, leaving out rows whose 'ETTA' is 0 or 1.
constexpr char kSqlCountRun[] =
    "select count(*) into \x85 from 'DHCS' where ('SCAR' = 32 or 'SCAR' = 34 or 'SCAR' = 51 or 'SCAR' = 55) and "
    "('KEEW' < \x82 or ('KEEW' = \x82 and 'YYAD' <= \x82)) and 'ETTA' != 0 and 'ETTA' != 1";
constexpr char kSqlCountQualified[] =
    "select count(*) into \x85 from 'SQRD' where 'DIRD' = \x82 or 'DIRD' = \x82";
constexpr char kSqlDriverName[] = "select 'MANF' into \x88 and 'MANL' into \x88 from 'RVRD' where 'DIRD' = \x82";

// Custom schedule: tracks with an offered race of the series, one row per
// track in the tracks' order, and a track's events.
constexpr char kSqlTrackRaces[] =
    "declare \x8A cursor for select * from 'ECAR' inner join 'KCRT' on 'KCRT'.'DIRT' = 'ECAR'.'DIRT' where "
    "'ECAR'.'WNCR' = 1 and 'ECAR'.'LESR' = 1 and 'ECAR'.'SRES' = \x82 and 'KCRT'.'ZSRF' = 0 and "
    "'ECAR'.'YTSA' != 1 and 'ECAR'.'YTSA' != 2 and 'ECAR'.'YTSA' != 4 and 'ECAR'.'YTSA' != 5 and "
    "'ECAR'.'YTSA' != 6 order by 'KCRT'.'ROST'";
constexpr char kSqlTrackRacesFetch[] = "fetch next \x8A 'ECAR'.'DIRT' into \x82";
constexpr char kSqlEvents[] =
    "declare \x8A cursor for select * from 'ECAR' inner join 'KCRT' on 'KCRT'.'DIRT' = 'ECAR'.'DIRT' where "
    "'ECAR'.'DIRT' = \x82 and 'ECAR'.'WNCR' = 1 and 'ECAR'.'LESR' = 1 and 'ECAR'.'SRES' = \x82 and "
    "'KCRT'.'ZSRF' = 0 and 'ECAR'.'YTSA' != 1 and 'ECAR'.'YTSA' != 2 and 'ECAR'.'YTSA' != 4 and "
    "'ECAR'.'YTSA' != 5 and 'ECAR'.'YTSA' != 6 order by 'ECAR'.'LESR' and 'ECAR'.'ROSR'";
constexpr char kSqlEventsFetch[] = "fetch next \x8A 'ECAR'.'DIAR' into \x82 and 'ECAR'.'MANR' into \x88";
constexpr char kSqlTrackShort[] = "select 'MNST' into \x88 from 'KCRT' where 'DIRT' = \x82";
constexpr char kSqlTrackInfo[] =
    "select 'KCRT'.'MNST' into \x88 and 'ECAR'.'MANR' into \x88 and 'ECAR'.'PALR' into \x82 and 'ECAR'.'TINR' "
    "into \x82 and 'KCRT'.'NELT' into \x86 and 'KCRT'.'PYTT' into \x82 from 'ECAR' inner join 'KCRT' on "
    "'KCRT'.'DIRT' = 'ECAR'.'DIRT' where 'ECAR'.'DIAR' = \x82";
constexpr char kSqlSeriesState[] = "update 'TSRS' set 'TTSD' = 2 where 'SRES' = \x82";

// Play-off: the drivers of the top series that may take part, the standings
// joined with the play-off slots, the slots and the scheme.
constexpr char kSqlPlayoffDrivers[] =
    "declare \x8A cursor for select * from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' inner join "
    "'RVRD' on 'RVRD'.'DIRD' = 'PMRC'.'DIRD' where 'SRAC'.'SRES' = 0 and 'SRAC'.'TACD' != 3 and 'SRAC'.'TACD' != 2 "
    "and 'SRAC'.'TACD' != 4 and 'SRAC'.'PYTC' = 0 order by 'SRAC'.'MUNC'";
constexpr char kSqlPlayoffDriversFetch[] =
    "fetch next \x8A 'PMRC'.'DIRD' into \x82 and 'PMRC'.'DIRC' into \x82 and 'RVRD'.'MANF' into \x88 and "
    "'RVRD'.'MANL' into \x88";
constexpr char kSqlCountSchemes[] = "select count(*) into \x85 from 'KSRC' where 'DIRC' = \x82";
constexpr char kSqlDriversTopCar[] =
    "select 'PMRC'.'DIRC' into \x82 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where "
    "'PMRC'.'DIRD' = \x82 and 'SRAC'.'SRES' = 0";
// An update only: the row of that rank must already exist, since none is inserted. The driver is
// bound first and the rank second.
constexpr char kSqlSetSlot[] = "update 'RDHC' set 'DIRD' = \x82 where 'KNRC' = \x82";
constexpr char kSqlSetScheme[] = "update 'PMRC' set 'NTSC' = \x82 where 'DIRC' = \x82";
// The inner join drops drivers that hold no play-off slot, and the order by 'KNRC' is what lets
// the reader treat row 0 as the first rank.
constexpr char kSqlPlayoffStandings[] =
    "declare \x8A cursor for select * from 'SSRD' inner join 'RDHC' on 'RDHC'.'DIRD' = 'SSRD'.'DIRD' where "
    "'SSRD'.'SRES' = 0 and 'SSRD'.'RAEY' = \x82 order by 'SSRD'.'KNRC'";
constexpr char kSqlPlayoffStandingsFetch[] =
    "fetch next \x8A 'SSRD'.'DIRD' into \x82 and 'SSRD'.'TNPC' into \x82 and 'SSRD'.'KRCP' into \x82 and "
    "'SSRD'.'KNRC' into \x82";
constexpr char kSqlRaceWinner[] =
    "select 'RVRD'.'MANF' into \x88 and 'RVRD'.'MANL' into \x88 from 'SRRD' inner join 'RVRD' on "
    "'RVRD'.'DIRD' = 'SRRD'.'DIRD' where 'SRRD'.'SOPE' = 0";

using NameT = SeasonDriverNameT;
bool DriverName(s32 driver, NameT* n) { return SeasonScreensDriverName(driver, n); }
void FullName(const NameT& n, char* out, size_t size) { std::snprintf(out, size, "%s %s", n.first, n.last); }
void ShortName(const NameT& n, char* out, size_t size) { std::snprintf(out, size, "%c. %s", n.first[0], n.last); }

// The size is fixed here and not passed in, so out must have room for 256 bytes.
void SeriesName(s32 series, char* out) {
  char text[256] = {};
  DbGetEnumDisplay(kSeriesEnum, series, text);
  std::snprintf(out, 256, "%s", text);
}

// Zeroing alone would leave race id 0, which the checks against kNoRace take for a real race, so
// the id is set to the marker afterwards.
SeasonAppointmentT NoAppointment() {
  SeasonAppointmentT a{};
  a.raceId = kNoRace;
  return a;
}

// The first appointment of a day; false for a day outside the calendar or
// without one.
bool FirstOfDay(s32 week, s32 day, SeasonAppointmentT* out) {
  *out = NoAppointment();
  // The range is checked before week is narrowed to u8; without that, week 256 would be read as
  // week 0.
  if (week < 0 || u32(week) >= kWeeksAYear || day < 0 || u32(day) >= kDaysAWeek) return false;
  SeasonAppointmentT day2[SeasonScheduleC::s_uMaxNumApptsPerDay];
  const u32 n = std::min<u32>(SeasonScheduleC::GetNumAppointments(u8(week), u32(day)), 2);
  if (n == 0) return false;
  SeasonScheduleC::GetAppointments(u8(week), u32(day), day2);
  *out = day2[0];
  return true;
}

}  // namespace

// Lets the handlers add fields without testing for a missing answer: with a null out they write to
// one shared message, which is emptied first so that fields don't pile up from call to call. The
// handlers pass their out through here before anything else.
FenraMessage* SeasonScreensAnswer(FenraMessage* out) {
  static FenraMessage s_discard;
  if (out) return out;
  s_discard.Clear();
  return &s_discard;
}

// Both names are always left in a defined state: a negative id fails without a query, and a failed
// query resets whatever it may have written, so the caller can use n even when the result is
// false.
bool SeasonScreensDriverName(s32 driver, SeasonDriverNameT* n) {
  *n = SeasonDriverNameT{};
  if (driver < 0) return false;
  if (QDbCompilePerformOp(nullptr, kSqlDriverName, n->first, n->last, driver) == QDB_ERROR_NONE) return true;
  *n = SeasonDriverNameT{};
  return false;
}

// The last race appointment of a week (days 0-6); none when the week has no
// race or lies outside the calendar.
namespace {
// Carries the result out of KeepRace, whose only parameter is the appointment. Each race found
// overwrites the one before, which is why the week's last race remains.
SeasonAppointmentT s_weekRace;
void KeepRace(const SeasonAppointmentT* a) {
  if (a->sessions & kRaceFlag) s_weekRace = *a;
}
}  // namespace

SeasonAppointmentT SeasonScreensRaceOfWeek(s32 week) {
  // Reset before the walk; otherwise a week without a race would return the race found by the
  // previous call.
  s_weekRace = NoAppointment();
  if (week < 0 || u32(week) >= kWeeksAYear) return s_weekRace;
  SeasonScheduleC::IterateAppointments(SeasonDateC::GetCurYear(), u8(week), DAY_MONDAY, u8(week), DAY_SUNDAY, KeepRace);
  return s_weekRace;
}

u8 MsgSeason(u16 message, const FenraMessage& in, FenraMessage* out) {
  out = SeasonScreensAnswer(out);
  switch (message) {
    // The week's race with its texts. Without a race the id is answered as -1 and the week is the
    // one asked for; if the race exists but its query fails, the id is kept and the texts are
    // empty with zero numbers.
    case 0: {
      const s32 week = in.GetIntField(0);
      const SeasonAppointmentT a = SeasonScreensRaceOfWeek(week);
      char name[256] = {}, track[256] = {};
      s32 purse = 0, night = 0, laps = 0, series = 0, percent = 100;
      if (a.raceId != kNoRace &&
          QDbCompilePerformOp(nullptr, kSqlRaceTexts, name, track, &purse, &night, &laps, &series, s32(a.raceId)) ==
              QDB_ERROR_NONE) {
        if (QDbCompilePerformOp(nullptr, kSqlLengthPercent, &percent) != QDB_ERROR_NONE) percent = 100;
      } else {
        name[0] = track[0] = 0;
        purse = night = laps = 0;
      }
      out->AddInt(a.raceId == kNoRace ? -1 : s32(a.raceId));
      out->AddInt(a.raceId == kNoRace ? week : s32(a.week));
      out->AddInt(s32(a.day));
      out->AddInt(s32(a.sessions));
      out->AddStringCopy(track);
      out->AddStringCopy(name);
      out->AddInt(purse);
      out->AddInt(night);
      // Integer arithmetic that multiplies first and rounds down: 267 laps at 50 percent give
      // 13350 / 100 = 133. Dividing first would turn any percentage below 100 into 0.
      out->AddInt(laps * percent / 100);
      return 1;
    }
    case 1: {
      SeasonDateC first(0, 0, 0), last(0, 0, 0);
      const s32 series = GameGetActiveSeries();
      SeasonScheduleC::GetDateOfFirstAppointment(&first, series);
      SeasonScheduleC::GetDateOfLastAppointment(&last, series);
      // Both end weeks count, hence the 1: a first week of 6 and a last week of 41 give 36.
      out->AddInt(s32(last.m_uWeek) - s32(first.m_uWeek) + 1);
      out->AddInt(first.m_uWeek);
      out->AddInt(last.m_uWeek);
      return 1;
    }
    // Hands the day's first appointment to the simulation with 1 and then replaces the next
    // appointment with an empty one. A day without an appointment changes nothing, and the message
    // still returns 1.
    case 2: {
      SeasonAppointmentT a;
      if (FirstOfDay(in.GetIntField(0), in.GetIntField(1), &a)) {
        RSIM_PreprocessAppt(&a, 1);
        const SeasonAppointmentT none = NoAppointment();
        SeasonMgrSetNextAppt(&none);
      }
      return 1;
    }
    // Differs from message 2 in three ways: loading is prepared first, the appointment is
    // preprocessed with 0, and it is then kept as the next appointment instead of being replaced
    // by an empty one.
    case 3: {
      SeasonAppointmentT a;
      if (FirstOfDay(in.GetIntField(0), in.GetIntField(1), &a)) {
        LoadingPrepForLoad();
        RSIM_PreprocessAppt(&a, 0);
        SeasonMgrSetNextAppt(&a);
      }
      return 1;
    }
    // Known but without effect, so it returns 1 with nothing added, where an unknown message
    // returns 0.
    case 4: return 1;
    case 5: {
      u32 n = 0;
      if (QDbCompilePerformOp(nullptr, kSqlCountRaces, &n) != QDB_ERROR_NONE) n = 0;
      out->AddInt(s32(n));
      return 1;
    }
    case 6: {
      SeasonAppointmentT next;
      SeasonScheduleC::GetNextRaceToAttend(&next);
      char name[256] = {};
      s32 series = -1;
      if (next.raceId == kNoRace || QDbCompilePerformOp(nullptr, kSqlRaceName, name, &series, s32(next.raceId)) !=
                                        QDB_ERROR_NONE) {
        std::snprintf(name, sizeof name, "None");
        series = -1;
      }
      const s32 week = SeasonDateC::GetCurWeek(), day = s32(SeasonDateC::GetCurDay());
      u32 run = 0;
      if (QDbCompilePerformOp(nullptr, kSqlCountRun, &run, week, week, day) != QDB_ERROR_NONE) run = 0;
      // One more than the races counted so far, so the number is that of the coming race: with 4
      // counted the answer is 5. A failed count is taken as 0 and gives 1.
      out->AddInt(s32(run) + 1);
      out->AddStringCopy(name);
      out->AddInt(series);
      return 1;
    }
    // Moves the calendar on by one week and back to day 0, so that the new week is entered at its
    // beginning whatever the day was before. The answer is the new week.
    case 7: {
      const u8 week = u8(SeasonDateC::GetCurWeek() + 1);
      SeasonDateC::SetCurWeek(week);
      SeasonDateC::SetCurDay(0);
      out->AddInt(week);
      return 1;
    }
    case 8: {
      // Runs before the two driver ids are read, so that the count below works with the players as
      // this call leaves them.
      HackDriverSelect_RestorePlayersAndCars();
      u32 n = 0;
      if (QDbCompilePerformOp(nullptr, kSqlCountQualified, &n, PlayerGetDriverId(0), PlayerGetDriverId(1)) !=
          QDB_ERROR_NONE)
        n = 0;
      // The query accepts either driver, so one matching row for one of the two players is enough.
      out->AddBool(n != 0 ? 1 : 0);
      return 1;
    }
    case 9: {
      const s32 player = in.GetIntField(0);
      // Only players 0 to 3 are looked up. Any other number becomes driver -1, which DriverName
      // refuses without a query, so the name stays empty.
      const s32 driver = player >= 0 && player < 4 ? PlayerGetDriverId(player) : -1;
      NameT n;
      char name[330] = {};
      if (DriverName(driver, &n)) FullName(n, name, sizeof name);
      out->AddStringCopy(name);
      out->AddInt(driver);
      out->AddInt(GameGetActiveSeries());
      return 1;
    }
    case 10: {
      // The message carries channels for the first two players only; the other two places are
      // filled with -1.
      const s32 channels[4] = {in.GetIntField(0), in.GetIntField(1), -1, -1};
      InputMgrSetPlayersToController(GameGetNumPlayers(), channels);
      return 1;
    }
    // True when more than one player takes part and at least one of the first two has no channel.
    // End-of-year states 1 and 2 always answer false, whatever the controllers are.
    case 11: {
      constexpr s32 kNoChannel = 6;
      const s32 endOfYear = SeasonMgrEndOfYear();
      bool answer = false;
      if (endOfYear != 1 && endOfYear != 2)
        answer = GameGetNumPlayers() > 1 &&
                 (InputMgrGetChannelFromPlayer(0) == kNoChannel || InputMgrGetChannelFromPlayer(1) == kNoChannel);
      out->AddBool(answer ? 1 : 0);
      return 1;
    }
    default: return 0;
  }
}

// ---- custom schedule ---------------------------------------------------------------------
namespace {

// One row of the track list. eventIndex remembers the event last shown for the track, so that
// message 3 can return to it when the player comes back to the row.
struct TrackRowT {
  s32 track = -1, eventIndex = 0;
};
// The schedule being edited. Places below count hold a race id, or -1 for none, and places from
// count on always hold -1; messages 5 and 8 rely on this when they read beyond count. percent
// scales the laps shown.
struct CustomScheduleT {
  s32 races[kCustomScheduleMax];
  s32 count = 0;
  s32 percent = 100;
  std::vector<TrackRowT> tracks;
  CustomScheduleT() { std::fill(std::begin(races), std::end(races), -1); }
};
CustomScheduleT s_custom;

// The track and the race that message 0 selects when the list contains them. If they are absent,
// the first row and the first event are used.
constexpr s32 kFirstTrack = 13;
constexpr s32 kFirstRace = 18;

s32 ScheduleSeries() { return GameGetActiveSeries(); }

// A track's events: with want < 0 their count; else 1 when event `want`
// exists, with its race id and name.
s32 TrackEvents(s32 track, s32 want, s32* race, char* name) {
  // Every call opens its own cursor and releases it before returning. race and name are written
  // only when want >= 0 and the result is 1, so a caller that only counts may pass null for both;
  // otherwise name must hold 256 bytes.
  HeldCursorT c;
  c.Open(kSqlEvents, track, ScheduleSeries());
  s32 n = c.rows;
  if (want >= 0) {
    n = 0;
    if (c.Seek(want)) {
      s32 id = -1;
      char text[256] = {};
      if (QDbCompilePerformOp(nullptr, kSqlEventsFetch, &c.c, &id, text) == QDB_ERROR_NONE) {
        *race = id;
        std::snprintf(name, 256, "%s", text);
        n = 1;
      }
    }
  }
  c.Release();
  return n;
}

// The index of a race among its track's events, or -1.
s32 EventIndexOf(s32 track, s32 race) {
  // Opens one cursor for the count and another for each event tried, and stops at the first match.
  const s32 n = TrackEvents(track, -1, nullptr, nullptr);
  for (s32 e = 0; e < n; ++e) {
    s32 id = -1;
    char name[256];
    if (TrackEvents(track, e, &id, name) == 1 && id == race) return e;
  }
  return -1;
}

// The pointer leads into the vector, so it is good only until the rows are rebuilt or cleared.
// Null means that the track isn't listed.
TrackRowT* RowOfTrack(s32 track) {
  for (TrackRowT& r : s_custom.tracks)
    if (r.track == track) return &r;
  return nullptr;
}

void BuildTrackRows() {
  s_custom.tracks.clear();
  HeldCursorT c;
  c.Open(kSqlTrackRaces, ScheduleSeries());
  for (s32 i = 0; i < c.rows; ++i) {
    s32 track = -1;
    if (!c.Seek(i) || QDbCompilePerformOp(nullptr, kSqlTrackRacesFetch, &c.c, &track) != QDB_ERROR_NONE) break;
    // Comparing with the last row is enough to remove duplicates because the query orders by
    // track, which puts a track's races side by side: tracks 13, 13, 5 become the rows 13, 5.
    // Without that order a track could appear twice.
    if (s_custom.tracks.empty() || s_custom.tracks.back().track != track) s_custom.tracks.push_back({track, 0});
  }
  c.Release();
}

// Keeps the answer for an empty place in the same five-field shape as that for a filled one; the
// last field tells the two apart.
void AddSchedulePlace(FenraMessage* out, const char* a, const char* b, const char* c, const char* d, bool on) {
  out->AddStringCopy(a);
  out->AddStringCopy(b);
  out->AddStringCopy(c);
  out->AddStringCopy(d);
  out->AddInt(on);
}

}  // namespace

void CustomScheduleLengthText(f32 miles, const char* type, char* out, size_t size) {
  char number[26];
  std::snprintf(number, sizeof number, "%1.5f", double(miles));
  // Trailing zeros go, but one stays after the point.
  size_t n = std::strlen(number);
  const char* point = std::strchr(number, '.');
  if (point) {
    // Keeps the point and one digit after it. For 1.5 miles the text "1.50000" has its point at
    // index 1, so keep is 3 and the result is "1.5"; 2 miles become "2.0" and not "2.".
    const size_t keep = size_t(point - number) + 2;
    while (n > keep && number[n - 1] == '0') number[--n] = 0;
  }
  std::snprintf(out, size, "%s Mile %s", number, type);
}

u8 MsgCustomSchedule(u16 message, const FenraMessage& in, FenraMessage* out) {
  out = SeasonScreensAnswer(out);
  switch (message) {
    case 0: {
      CustomScheduleT& s = s_custom;
      std::fill(std::begin(s.races), std::end(s.races), -1);
      if (QDbCompilePerformOp(nullptr, kSqlLengthPercent, &s.percent) != QDB_ERROR_NONE) s.percent = 100;
      // A schedule longer than the list keeps its first places only.
      s.count = std::min<s32>(s32(SeasonScheduleC::GetTotalNumAppointments(ScheduleSeries())), kCustomScheduleMax);
      for (s32 i = 0; i < s.count; ++i) {
        // The place in the list doubles as the week number: place i takes the last race of week i,
        // and a week without one leaves -1 in the list.
        const SeasonAppointmentT a = SeasonScreensRaceOfWeek(i);
        s.races[i] = a.raceId == kNoRace ? -1 : s32(a.raceId);
      }
      BuildTrackRows();
      s32 selected = 0, events = 0, event = 0;
      for (size_t r = 0; r < s.tracks.size(); ++r)
        if (s.tracks[r].track == kFirstTrack) selected = s32(r);
      if (!s.tracks.empty()) {
        const s32 track = s.tracks[size_t(selected)].track;
        events = TrackEvents(track, -1, nullptr, nullptr);
        // The search gives -1 when the race isn't among the track's events, and the screen then
        // starts at event 0. The choice is remembered in the row only for the preferred track.
        event = std::max(0, EventIndexOf(track, kFirstRace));
        if (track == kFirstTrack) s.tracks[size_t(selected)].eventIndex = event;
      }
      out->AddInt(s.count);
      out->AddInt(s32(s.tracks.size()));
      out->AddInt(events);
      out->AddInt(selected);
      out->AddInt(event);
      return 1;
    }
    case 1: {
      const s32 row = in.GetIntField(0);
      char name[256] = {};
      s32 track = -1, events = 0;
      if (row >= 0 && size_t(row) < s_custom.tracks.size()) {
        track = s_custom.tracks[size_t(row)].track;
        if (QDbCompilePerformOp(nullptr, kSqlTrackShort, name, track) != QDB_ERROR_NONE) name[0] = 0;
        events = TrackEvents(track, -1, nullptr, nullptr);
      }
      out->AddStringCopy(name);
      out->AddInt(track);
      out->AddInt(events);
      return 1;
    }
    case 2: {
      const s32 track = in.GetIntField(0), e = in.GetIntField(1);
      s32 race = -1;
      char name[256] = {};
      // The test on e is needed because TrackEvents treats a negative index as a request for the
      // count: a track with exactly one event would return 1 and look like a success, with race
      // and name never set.
      if (e >= 0 && TrackEvents(track, e, &race, name) == 1) {
        if (TrackRowT* r = RowOfTrack(track)) r->eventIndex = e;
      } else {
        race = -1;
        name[0] = 0;
      }
      out->AddStringCopy(name);
      out->AddInt(race);
      return 1;
    }
    case 3: {
      const s32 track = in.GetIntField(0);
      const s32 n = TrackEvents(track, -1, nullptr, nullptr);
      const TrackRowT* r = RowOfTrack(track);
      // The remembered index counts only if the track has events and is in the list; otherwise the
      // first event is answered.
      out->AddInt(n > 0 && r ? r->eventIndex : 0);
      out->AddInt(n);
      return 1;
    }
    case 4: {
      CustomScheduleT& s = s_custom;
      // A full list ignores the request. This check also guarantees room for the shift below,
      // which writes one place beyond count.
      if (s.count >= kCustomScheduleMax) return 1;
      // A place past the list's end adds at its end.
      const s32 at = std::clamp(in.GetIntField(0), 0, s.count);
      // The shift runs from the back because source and target overlap; copying forwards would
      // repeat the first moved race. Inserting 4 at place 1 of 5, 7, 9 gives 5, 4, 7, 9. A
      // negative place inserts at the front.
      std::copy_backward(s.races + at, s.races + s.count, s.races + s.count + 1);
      s.races[at] = in.GetIntField(1);
      ++s.count;
      return 1;
    }
    case 5: {
      const s32 at = in.GetIntField(0);
      // Bounded by the array and not by count: the places after the list's end hold -1 and so give
      // the "No Race Selected" answer.
      const s32 race = at >= 0 && at < kCustomScheduleMax ? s_custom.races[at] : -1;
      char shortName[256] = {}, name[256] = {};
      s32 laps = 0, night = 0, type = 0;
      f32 miles = 0.0f;
      if (race < 0 || QDbCompilePerformOp(nullptr, kSqlTrackInfo, shortName, name, &laps, &night, &miles, &type,
                                          race) != QDB_ERROR_NONE) {
        AddSchedulePlace(out, " ", " ", "No Race Selected", " ", false);
        return 1;
      }
      char typeText[256] = {}, lapsText[64], length[300];
      DbGetEnumDisplay(kTrackTypeEnum, type, typeText);
      std::snprintf(lapsText, sizeof lapsText, "%i Laps %s", int(laps * s_custom.percent / 100),
                    night == 1 ? "Nighttime" : "Daytime");
      CustomScheduleLengthText(miles, typeText, length, sizeof length);
      AddSchedulePlace(out, shortName, name, lapsText, length, true);
      return 1;
    }
    case 6: out->AddInt(kCustomScheduleMax); return 1;
    case 7: {
      CustomScheduleT& s = s_custom;
      const s32 at = in.GetIntField(0);
      if (at < 0 || at >= s.count) return 1;
      // Closes the gap from front to back, the right direction when moving down. Removing place 1
      // of 5, 4, 7 leaves 5, 7, and the freed last place is set to -1 below to keep the rule for
      // unused places.
      std::copy(s.races + at + 1, s.races + s.count, s.races + at);
      --s.count;
      s.races[s.count] = -1;
      return 1;
    }
    case 8: {
      const s32 at = in.GetIntField(0);
      out->AddInt(at >= 0 && at < kCustomScheduleMax ? s_custom.races[at] : -1);
      return 1;
    }
    case 9: {
      constexpr u16 kCustomRace = 51, kCustomDuel = 55;
      constexpr s32 kQualifyingDuel = 3;
      // The calendar is cleared before the list is looked at, so a list without races still
      // removes the previous appointments.
      SeasonScheduleC::Clear();
      s32 week = 0, firstSeries = -1;
      for (s32 i = 0; i < s_custom.count; ++i) {
        const s32 race = s_custom.races[i];
        if (race < 0) continue;
        SeasonAppointmentT a{};
        a.raceId = u16(race);
        a.sessions = AllStarGetTypeByRaceId(u16(race)) == kQualifyingDuel ? kCustomDuel : kCustomRace;
        // The week advances only for places that hold a race, so gaps close up: races 18, none, 20
        // are put in weeks 0 and 1. Week numbers can therefore differ from the places in the list.
        a.week = u8(week++);
        a.day = DAY_SUNDAY;
        SeasonScheduleC::AddAppointment(&a);
        // Keeps the first series that can be determined; a negative result lets the next race try.
        // If none gives a series, the update after the loop is skipped.
        if (firstSeries < 0) firstSeries = GameGetSeriesFromRaceId(u16(race));
      }
      if (firstSeries >= 0) QDbCompilePerformOp(nullptr, kSqlSeriesState, firstSeries);
      return 1;
    }
    case 10:
      // Only the track rows go. The chosen races and their count stay, so the list can still be
      // read or written to the calendar after this message.
      s_custom.tracks.clear();
      s_custom.tracks.shrink_to_fit();
      return 1;
    default: return 0;
  }
}

// ---- play-off ----------------------------------------------------------------------------
namespace {

// An entry's rank is its index in s_playoff plus 1. driver is -1 while no driver is set, and
// gained is positive for places won.
struct PlayoffEntryT {
  s32 driver = -1, gained = 0;
  u16 points = 0;
};
PlayoffEntryT s_playoff[kPlayoffRanks];
// Stays open between messages so that the screen can ask for drivers row by row without running
// the query again.
HeldCursorT s_playoffDrivers;

struct PlayoffDriverT {
  s32 driver = -1, car = -1;
  NameT name;
};
bool PlayoffDriverRow(s32 row, PlayoffDriverT* d) {
  *d = PlayoffDriverT{};
  if (!s_playoffDrivers.Seek(row)) return false;
  if (QDbCompilePerformOp(nullptr, kSqlPlayoffDriversFetch, &s_playoffDrivers.c, &d->driver, &d->car, d->name.first,
                          d->name.last) == QDB_ERROR_NONE)
    return true;
  *d = PlayoffDriverT{};
  return false;
}
// Gives -1 for a negative driver, for a failed query and for a driver without a car in the top
// series; callers test for it before using the car.
s32 TopSeriesCar(s32 driver) {
  s32 car = -1;
  if (driver < 0 || QDbCompilePerformOp(nullptr, kSqlDriversTopCar, &car, driver) != QDB_ERROR_NONE) return -1;
  return car;
}
void NextRaceName(char* out, size_t size) {
  SeasonAppointmentT next;
  SeasonScheduleC::GetNextRaceToAttend(&next);
  s32 series = 0;
  if (next.raceId == kNoRace || QDbCompilePerformOp(nullptr, kSqlRaceName, out, &series, s32(next.raceId)) !=
                                    QDB_ERROR_NONE)
    std::snprintf(out, size, "None");
}

}  // namespace

u8 MsgDravin(u16 message, const FenraMessage& in, FenraMessage* out) {
  out = SeasonScreensAnswer(out);
  switch (message) {
    case 0: out->AddBool(flowManager.IsGroupStarted(FG_DRAVIN) ? 1 : 0); return 1;
    case 1:
      s_playoffDrivers.Open(kSqlPlayoffDrivers);
      out->AddInt(s_playoffDrivers.rows);
      return 1;
    case 2: {
      PlayoffDriverT d;
      char name[170] = {};
      u32 schemes = 0;
      if (PlayoffDriverRow(in.GetIntField(0), &d)) {
        ShortName(d.name, name, sizeof name);
        if (QDbCompilePerformOp(nullptr, kSqlCountSchemes, &schemes, d.car) != QDB_ERROR_NONE) schemes = 0;
      }
      out->AddInt(d.driver);
      out->AddStringCopy(name);
      out->AddInt(s32(schemes));
      return 1;
    }
    case 3: {
      char name[256] = {};
      const s32 car = TopSeriesCar(in.GetIntField(0));
      if (car >= 0) UISUtils_GetCarSkinName(car, in.GetIntField(1), name, 255);
      out->AddStringCopy(name);
      return 1;
    }
    case 4: {
      // Sets up the slots afresh: every rank gets its initial points, but a driver goes only into
      // the rank the player chose. The others are left at -1 for message 7 to fill. Ranks run from
      // 1 and the array from 0.
      const s32 chosen = DravinMgrGetPlayersInitialRank();
      const s32 own = PlayerGetDriverId(0);
      for (s32 r = 1; r <= kPlayoffRanks; ++r) {
        PlayoffEntryT& e = s_playoff[r - 1];
        e.driver = -1;
        if (r == chosen) {
          QDbCompilePerformOp(nullptr, kSqlSetSlot, own, r);
          e.driver = own;
        }
        e.points = SeasonMgrGetInitialPointsForDravin(u8(r));
        e.gained = 0;
      }
      return 1;
    }
    case 5: {
      // All entries are emptied first because the loop stops at the first missing or unreadable
      // row; the ranks after it then show as empty and not with old drivers.
      for (PlayoffEntryT& e : s_playoff) e = PlayoffEntryT{};
      HeldCursorT c;
      c.Open(kSqlPlayoffStandings, s32(SeasonDateC::GetCurYear()));
      for (s32 r = 0; r < kPlayoffRanks && c.Seek(r); ++r) {
        s32 driver = -1, points = 0, previous = 0, rank = 0;
        if (QDbCompilePerformOp(nullptr, kSqlPlayoffStandingsFetch, &c.c, &driver, &points, &previous, &rank) !=
            QDB_ERROR_NONE)
          break;
        // A smaller rank is better, so previous minus current counts the places won: from 8 to 5
        // gives 3, and from 5 to 8 gives -3. The entry's position comes from the row order, not
        // from the rank read.
        s_playoff[r] = {driver, previous - rank, u16(points)};
      }
      c.Release();
      return 1;
    }
    case 6: {
      // Takes an index from 0, whereas message 7 takes a rank from 1. An index out of range
      // answers as an empty entry, and an empty slot within range still reports its points.
      const s32 r = in.GetIntField(0);
      const PlayoffEntryT e = r >= 0 && r < kPlayoffRanks ? s_playoff[r] : PlayoffEntryT{};
      NameT n;
      char name[170] = {};
      if (e.driver >= 0 && DriverName(e.driver, &n)) ShortName(n, name, sizeof name);
      out->AddInt(e.driver < 0 ? -1 : e.driver);
      out->AddStringCopy(e.driver < 0 ? "" : name);
      out->AddInt(e.points);
      out->AddInt(e.gained);
      return 1;
    }
    case 7: {
      const s32 rank = in.GetIntField(0), driver = in.GetIntField(1), scheme = in.GetIntField(2);
      if (rank < 1 || rank > kPlayoffRanks) return 1;
      QDbCompilePerformOp(nullptr, kSqlSetSlot, driver, rank);
      // The scheme belongs to the car and not to the driver, so the car must be found first.
      // Without one the slot is still assigned and only the scheme is left unchanged.
      const s32 car = TopSeriesCar(driver);
      if (car >= 0) QDbCompilePerformOp(nullptr, kSqlSetScheme, scheme, car);
      s_playoff[rank - 1].driver = driver;
      return 1;
    }
    case 8: out->AddInt(PlayerGetDriverId(0)); return 1;
    case 9: out->AddBool(SeasonScheduleC::GetPctComplete(0) == 100 ? 1 : 0); return 1;
    case 10: s_playoffDrivers.Release(); return 1;
    case 11:
      // The second field is turned round on the way: 0 is passed as 1, and any other value as 0.
      out->AddInt(DravinMgrCalculateSkillPoints(in.GetIntField(0), in.GetIntField(1) == 0 ? 1 : 0,
                                                s8(in.GetIntField(2)), u8(in.GetIntField(3)), u8(in.GetIntField(4))));
      return 1;
    case 12: DravinMgrInitDriverInfo(); return 1;
    case 13: {
      char name[256] = {};
      NextRaceName(name, sizeof name);
      out->AddStringCopy(name);
      return 1;
    }
    default: return 0;
  }
}

// ---- simulation --------------------------------------------------------------------------
namespace {
bool s_showRaceStats = false;
}

u8 MsgSimulation(u16 message, const FenraMessage& in, FenraMessage* out) {
  out = SeasonScreensAnswer(out);
  switch (message) {
    case 0: out->AddBool(RSIM_IsCurrentlySimulating() ? 1 : 0); return 1;
    case 1: {
      // With no simulation running, the answer has the same seven fields as for a real
      // appointment, so the receiver can read it in the same way.
      if (!RSIM_IsCurrentlySimulating()) {
        out->AddInt(-1);
        out->AddInt(0);
        out->AddInt(0);
        out->AddInt(0);
        out->AddStringCopy("None");
        out->AddStringCopy("Invalid");
        out->AddInt(-1);
        return 1;
      }
      SeasonAppointmentT a;
      RSIM_GetCurrentAppointment(&a);
      char name[256] = {}, seriesName[256] = {};
      s32 series = -1;
      if (QDbCompilePerformOp(nullptr, kSqlRaceName, name, &series, s32(a.raceId)) != QDB_ERROR_NONE) {
        name[0] = 0;
        series = -1;
      }
      SeriesName(series, seriesName);
      // The year depends on the player's part in the series, and only in a career: an owner gets
      // the year the series was started, a driver the current year, and everyone else -1.
      s32 year = -1;
      if (flowManager.IsGroupStarted(FG_CAREER) && series >= 0) {
        const s32 status = SeriesGetStatus(series);
        if (status == SERIES_STATUS_OWNER) year = SeriesGetStartYear(series);
        else if (status == SERIES_STATUS_DRIVER) year = SeasonDateC::GetCurYear();
      }
      // The cast to s16 turns the marker 0xFFFF into -1, the value that message 2 produces by an
      // explicit test.
      out->AddInt(s16(a.raceId));
      out->AddInt(a.sessions);
      out->AddInt(a.week);
      out->AddInt(s32(a.day));
      out->AddStringCopy(name);
      out->AddStringCopy(seriesName);
      out->AddInt(year);
      return 1;
    }
    case 2: {
      SeasonAppointmentT a;
      RSIM_GetNextAppointment(&a);
      char name[256] = {}, track[256] = {};
      // Only the track is used. The other variables are there because the shared statement has an
      // output for each of them.
      s32 purse = 0, night = 0, laps = 0, series = 0;
      if (a.raceId == kNoRace || QDbCompilePerformOp(nullptr, kSqlRaceTexts, name, track, &purse, &night, &laps,
                                                     &series, s32(a.raceId)) != QDB_ERROR_NONE)
        track[0] = 0;
      out->AddInt(a.raceId == kNoRace ? -1 : s32(a.raceId));
      out->AddInt(a.sessions);
      out->AddInt(a.week);
      out->AddInt(s32(a.day));
      out->AddStringCopy(track);
      return 1;
    }
    case 3: {
      const s32 race = in.GetIntField(0);
      // Checked before narrowing to u16: 65535 is the marker for no race, and 65536 would
      // otherwise wrap to race 0.
      const s32 series = race >= 0 && race < kNoRace ? GameGetSeriesFromRaceId(u16(race)) : -1;
      const s32 driver = series >= 0 ? HiredDriverManagerC::GetHiredBackupDriver(series) : -1;
      NameT n;
      if (driver < 0 || !DriverName(driver, &n)) {
        out->AddStringCopy("None");
        out->AddStringCopy("None");
        out->AddInt(0);
        return 1;
      }
      char name[330], seriesName[256];
      FullName(n, name, sizeof name);
      SeriesName(series, seriesName);
      out->AddStringCopy(name);
      out->AddStringCopy(seriesName);
      out->AddInt(HiredDriverManagerC::GetHiredBackupDriverSalary(driver));
      return 1;
    }
    case 4: flowManager.QueueTransition(FG_SIMULATION, FS_SIMULATION_END); return 1;
    case 5: flowManager.QueueTransition(FG_SIMULATION, FS_SIMULATION_STOP); return 1;
    case 6: flowManager.QueueTransition(FG_SIMULATION, FS_SIMULATION_BEGIN); return 1;
    case 7:
      // Nothing sets the flag: the screen never shows a simulated race's statistics.
      out->AddBool(s_showRaceStats ? 1 : 0);
      s_showRaceStats = false;
      return 1;
    case 8: NGSimulation_SetCancelSimulationFlag(1); return 1;
    case 9: {
      NameT n;
      // The text stays "None" if the query finds no winner, since only a successful one overwrites
      // it.
      char name[170] = "None";
      if (QDbCompilePerformOp(nullptr, kSqlRaceWinner, n.first, n.last) == QDB_ERROR_NONE)
        ShortName(n, name, sizeof name);
      out->AddStringCopy(name);
      return 1;
    }
    case 10: out->AddInt(RSIM_NumApptsOnQueue()); return 1;
    default: return 0;
  }
}

// Lets go of what the screens may still hold if their own releasing messages, 10 in both the
// play-off and the custom schedule, were never sent. The custom races and the play-off entries are
// kept.
void SeasonScreensRelease() {
  s_playoffDrivers.Release();
  s_custom.tracks.clear();
}
