// Track and difficulty select: the tracks and events of the series being set
// up, a track's data and the chosen race; the race settings behind one
// property interface and the mode the front end is in.
//
// [SECTION] track select  [SECTION] difficulty select
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/unlock.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msgracesetup.h"

// Answers the numbered messages of two menu screens by running short database statements and
// appending the results to a reply in a fixed field order. The difficulty handler's property 0
// sets the series held here, and the track handler reads it for its queries. Track select needs
// message 0 first, because that builds the row arrays messages 4 to 6 look things up in; message 3
// or the release call frees them. Settings written as properties go to two tables, and the track
// screen reads race length and computer cars from the second.
s32 eActiveQuickRaceSeries_HACK = 0;
// Kept exactly as message 3 delivers it, with no range check, and handed back by message 6 and the
// getter below.
s32 _DiffSel_iProductionCarModelHACK = 0;

s32 MsgDiffSelGetProductionCarModel() { return _DiffSel_iProductionCarModelHACK; }

namespace {
// A null reply is accepted here and in AddText, so a message can be run for its side effects
// alone.
void AddInt(FenraMessage* out, int v) {
  if (out) out->AddInt(v);
}
void AddText(FenraMessage* out, const char* text) {
  if (out) out->AddStringCopy(text);
}
bool Started(int group) { return flowManager.IsGroupStarted(group) != 0; }

// ---- [SECTION] track select ---------------------------------------------------------------
constexpr s32 kFallbackTrack = 13;     // series 0 without a last race: this track
// Used together with the track above, so that the starting row and the starting event belong to
// the same race.
constexpr s32 kFallbackRace = 18;      // and this race
constexpr s32 kOpenRaceId = 61;        // never listed among a selected track's events
constexpr s32 kAllStarRaceId = 60;     // locked for several players without computer cars
// Packed by shifts, which gives 0x54525445 whatever the compiler does with multi-character
// literals.
constexpr u32 kTrackTypeEnum = (u32('T') << 24) | (u32('R') << 16) | (u32('T') << 8) | u32('E');

// The marker bytes are filled in order from the arguments of QDbCompilePerformOp: 8A takes the
// cursor, 82 an s32, 86 an f32 and 88 a text buffer. A marker after "into" needs a pointer, one in
// a condition needs a value. The join yields one row per race, so a track with several races comes
// up several times.
constexpr char kSqlTrackCursor[] =
    "declare \x8A cursor for select * from 'ECAR' inner join 'KCRT' on 'KCRT'.'DIRT' = 'ECAR'.'DIRT' "
    "where 'ECAR'.'WNCR' = 1 and 'ECAR'.'SRES' = \x82 and 'KCRT'.'ZSRF' = 0 order by 'KCRT'.'ROST'";
constexpr char kSqlTrackFetch[] = "fetch next \x8A 'KCRT'.'DIRT' into \x82";
constexpr char kSqlLastRace[] = "select 'DIAR' into \x82 from 'ERPP'";
constexpr char kSqlRaceTrack[] = "select 'DIRT' into \x82 from 'ECAR' where 'DIAR' = \x82";
// Takes three values: track, series and the race id to leave out. The offered list below takes
// only the first two, so FetchEvent must be given an exception for this text and none for that
// one.
constexpr char kSqlSelectedEvents[] =
    "declare \x8A cursor for select * from 'ECAR' where 'DIRT' = \x82 and 'SRES' = \x82 and 'DIAR' != \x82 "
    "order by 'LESR' and 'ROSR'";
constexpr char kSqlOfferedEvents[] =
    "declare \x8A cursor for select * from 'ECAR' where 'DIRT' = \x82 and 'SRES' = \x82 and 'WNCR' = 1 "
    "order by 'LESR' and 'ROSR'";
// Race id, name and selectable flag come out in the order FetchEvent passes its targets; change
// both together.
constexpr char kSqlEventFetch[] = "fetch next \x8A 'DIAR' into \x82 and 'MANR' into \x88 and 'LESR' into \x82";
constexpr char kSqlSetLastRace[] = "update 'ERPP' set 'DIAR' = \x82";
constexpr char kSqlTrackRow[] = "select 'MNST' into \x88 and 'LEST' into \x82 and 'YFIT' into \x82 from 'KCRT' where 'DIRT' = \x82";
constexpr char kSqlAiInMultiplayer[] = "select 'CIAM' into \x82 from 'LPGC'";
constexpr char kSqlRaceData[] =
    "select 'DIRT' into \x82 and 'PALR' into \x82 and 'YTSA' into \x82 and 'TINR' into \x82 and 'TTAR' into \x82 "
    "from 'ECAR' where 'DIAR' = \x82";
constexpr char kSqlTrackData[] =
    "select 'MNRT' into \x88 and 'YTIC' into \x88 and 'TATS' into \x88 and 'PYTT' into \x82 and 'NELT' into \x86 and "
    "'KNBT' into \x88 and 'TRQT' into \x86 and 'DIRD' into \x82 from 'KCRT' where 'DIRT' = \x82";
constexpr char kSqlDriverName[] = "select 'MANF' into \x88 and 'MANL' into \x88 from 'RVRD' where 'DIRD' = \x82";
constexpr char kSqlRaceLength[] = "select 'NLRS' into \x82 from 'LPGC'";

// Remembers which event was last shown for a track, so moving between tracks on the screen returns
// to it.
struct TrackEventT {
  s32 track;
  s32 event;
};

// Both arrays are allocated by BuildTrackRows, share the row numbering and are released only by
// FreeRows.
s32* _aTrackIDs = nullptr;
s32 _iTrackRowCount = 0;
TrackEventT* _gmTsel_CurrentTrackEventIndex = nullptr;
// Set by message 2 and read by message 3 to tell starting a race from backing out; cleared on the
// next message 0.
u8 _ChoseStartRace = 0;

// Clearing the pointers makes a second call harmless, and the zero count makes the lookups below
// find nothing.
void FreeRows() {
  delete[] _aTrackIDs;
  delete[] _gmTsel_CurrentTrackEventIndex;
  _aTrackIDs = nullptr;
  _gmTsel_CurrentTrackEventIndex = nullptr;
  _iTrackRowCount = 0;
}

// Runs of equal track ids in the cursor's order, one screen row each.
void BuildTrackRows(s32 series) {
  // The arrays are overwritten without being freed here, so FreeRows has to run first.
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  const QDbErrorE declared = QDbCompilePerformOp(&ret, kSqlTrackCursor, &c, series);
  const u32 rows = declared == QDB_ERROR_NONE ? ret.rowsAffected : 0;
  // An empty cursor still gives the screen one (empty) row.
  _iTrackRowCount = 0;
  _aTrackIDs = new s32[rows ? rows : 1];
  // The id -1 marks the placeholder row; it stays if there are no tracks or the first fetch fails.
  _aTrackIDs[0] = -1;
  s32 last = -1;
  for (u32 i = 0; i < rows; ++i) {
    s32 track = -1;
    if (QDbCompilePerformOp(nullptr, kSqlTrackFetch, &c, &track) != QDB_ERROR_NONE) break;
    // Only neighbours are compared, so the cursor's order matters: ids 5, 5, 9 give two rows,
    // while 5, 9, 5 would give three.
    if (_iTrackRowCount > 0 && track == last) continue;
    _aTrackIDs[_iTrackRowCount++] = track;
    last = track;
  }
  // Reached after an early break as well, so the cursor is closed on that path too, and also when
  // the declare resolved no row.
  if (declared == QDB_ERROR_NONE || declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
  if (_iTrackRowCount == 0) _iTrackRowCount = 1;
  _gmTsel_CurrentTrackEventIndex = new TrackEventT[_iTrackRowCount];
  for (s32 r = 0; r < _iTrackRowCount; ++r) _gmTsel_CurrentTrackEventIndex[r] = {_aTrackIDs[r], 0};
}

// Returns the first matching row or -1. A track of -1 is refused, otherwise a failed lookup would
// match the placeholder row.
s32 RowOfTrack(s32 track) {
  for (s32 r = 0; r < _iTrackRowCount; ++r)
    if (_aTrackIDs[r] == track && track != -1) return r;
  return -1;
}

// The defaults describe "no event", which is what a caller sees if the fetch never runs.
struct EventRowT {
  s32 race = -1;
  s32 selectable = 0;
  char name[256] = {};
};

// Row e of an events cursor (0 based); false past its end.
bool FetchEvent(const char* sql, s32 track, s32 series, s32 e, EventRowT* row, u32* count, s32 except = -1) {
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  const QDbErrorE declared = except >= 0 ? QDbCompilePerformOp(&ret, sql, &c, track, series, except)
                                         : QDbCompilePerformOp(&ret, sql, &c, track, series);
  const u32 rows = declared == QDB_ERROR_NONE ? ret.rowsAffected : 0;
  if (count) *count = rows;
  bool found = false;
  if (row && e >= 0 && u32(e) < rows) {
    // Moves the cursor so that the next fetch reads row e directly instead of stepping through the
    // earlier ones.
    c.CurrentRow = u16(e);
    found = QDbCompilePerformOp(nullptr, kSqlEventFetch, &c, &row->race, row->name, &row->selectable) == QDB_ERROR_NONE;
  }
  if (declared == QDB_ERROR_NONE || declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
  return found;
}

// Position of a race among the selected track's events; 0 when absent.
s32 EventIndexOf(s32 track, s32 series, s32 race) {
  u32 count = 0;
  // This first pass only counts; the loop then queries once per event until the race turns up.
  FetchEvent(kSqlSelectedEvents, track, series, -1, nullptr, &count, kOpenRaceId);
  for (u32 e = 0; e < count; ++e) {
    EventRowT row;
    if (FetchEvent(kSqlSelectedEvents, track, series, s32(e), &row, nullptr, kOpenRaceId) && row.race == race)
      return s32(e);
  }
  return 0;
}

void TrackSelectInit(FenraMessage* out) {
  _ChoseStartRace = 0;
  UnlockRefreshTrackSelect();
  // Has to come before BuildTrackRows, or the arrays of an earlier visit would leak.
  FreeRows();
  const s32 series = eActiveQuickRaceSeries_HACK;
  BuildTrackRows(series);
  s32 lastRace = -1, lastTrack = -1;
  QDbCompilePerformOp(nullptr, kSqlLastRace, &lastRace);
  // If no last race was read, lastRace is still -1; if no track is found for it, lastTrack stays
  // -1 and the fallback below takes over.
  QDbCompilePerformOp(nullptr, kSqlRaceTrack, &lastTrack, lastRace);
  s32 row = RowOfTrack(lastTrack);
  // The last race's track is not in this series. Series 0 then aims for race 18 on track 13,
  // series 3 opens on its second row when it has one, and the others open on the first.
  if (row < 0) {
    if (series == 0) {
      lastRace = kFallbackRace;
      lastTrack = kFallbackTrack;
      row = RowOfTrack(kFallbackTrack);
      if (row < 0) row = 0;
    } else {
      row = series == 3 && _iTrackRowCount > 1 ? 1 : 0;
    }
  }
  const s32 track = _aTrackIDs[row];
  const s32 event = EventIndexOf(track, series, lastRace);
  // Stored so that message 5 reports the same event when the screen asks about this track.
  _gmTsel_CurrentTrackEventIndex[row].event = event;
  AddInt(out, _iTrackRowCount);
  AddInt(out, row);
  AddInt(out, event);
}

// The event memory's entry of a track; null for a track not listed.
TrackEventT* EventMemory(s32 track) {
  for (s32 r = 0; r < _iTrackRowCount && _gmTsel_CurrentTrackEventIndex; ++r)
    if (_gmTsel_CurrentTrackEventIndex[r].track == track) return &_gmTsel_CurrentTrackEventIndex[r];
  return nullptr;
}

// "2.0 Mile ", "0.526 Mile ": the length without trailing zeros, one kept after the point.
void FormatLength(f32 miles, char* out, size_t size) {
  char text[64];
  std::snprintf(text, sizeof text, "%1.5f", double(miles));
  size_t n = std::strlen(text);
  // Zeros are stripped only when there is a point, so a whole number's own zeros could not be
  // lost. 2.0 goes from "2.00000" to "2." and the step below makes it "2.0".
  if (std::strchr(text, '.')) {
    while (n > 0 && text[n - 1] == '0') text[--n] = '\0';
    if (n > 0 && text[n - 1] == '.') {
      // There is room for this, since at least one zero was just removed from the same buffer.
      text[n++] = '0';
      text[n] = '\0';
    }
  }
  std::snprintf(out, size, "%s Mile ", text);
}

// Goes from the race to its track, then from the track to its record holder. Each target has a
// default, so a failed query still sends every field; the reader finds them by position, which
// makes the order of the Add calls part of the contract.
void TrackData(const FenraMessage& in, FenraMessage* out) {
  const s32 race = in.GetIntField(1);
  s32 track = -1, laps = 0, kind = 0, night = 0, seats = 0;
  QDbCompilePerformOp(nullptr, kSqlRaceData, &track, &laps, &kind, &night, &seats, race);
  char name[256] = {}, city[256] = {}, state[256] = {}, banking[256] = {};
  s32 type = -1, holder = -1;
  f32 miles = 0.0f, record = 0.0f;
  QDbCompilePerformOp(nullptr, kSqlTrackData, name, city, state, &type, &miles, banking, &record, &holder, track);
  char text[600];
  AddText(out, name);
  std::snprintf(text, sizeof text, "%s, %s", city, state);
  AddText(out, text);
  char typeText[256] = {};
  DbGetEnumDisplay(kTrackTypeEnum, type, typeText);
  AddText(out, typeText);
  FormatLength(miles, text, sizeof text);
  AddText(out, text);
  AddText(out, banking);
  AddInt(out, type == 3 ? 1 : 0);
  std::snprintf(text, sizeof text, "%d seats", int(seats));
  AddText(out, text);
  int len = std::snprintf(text, sizeof text, "%.3f sec", double(record));
  // A holder of -1 means nobody holds the record, and the time is then sent alone. Otherwise the
  // name is appended at len; two names of 255 characters still fit in the 600 bytes.
  if (holder != -1) {
    char first[256] = {}, last[256] = {};
    QDbCompilePerformOp(nullptr, kSqlDriverName, first, last, holder);
    std::snprintf(text + len, sizeof text - size_t(len), " / %s %s", first, last);
  }
  AddText(out, text);
  // A constant that takes up one field; without it the lap and daylight texts would each move up
  // by one.
  AddText(out, "$hack$");
  s32 length = 0;
  QDbCompilePerformOp(nullptr, kSqlRaceLength, &length);
  std::snprintf(text, sizeof text, "%d LAPS", int(MsgTrackSelectLaps(laps, length, kind)));
  AddText(out, text);
  AddText(out, night == 0 ? "Daytime" : "Nighttime");
}
}  // namespace

// Kind 1 runs a quarter of the distance for 4, 8 and 12 percent, so 200 laps become 50. Kind 2
// runs 12 percent for 4 and 8, giving 24, and reaches the same at 12 through the last line.
// Anything else is a plain percentage with the fraction dropped: 267 laps at 4 percent give 10.
s32 MsgTrackSelectLaps(s32 fullLaps, s32 lengthPercent, s32 trackKind) {
  const bool shortLength = lengthPercent == 4 || lengthPercent == 8;
  if (trackKind == 1 && (shortLength || lengthPercent == 12)) return fullLaps / 4;
  if (trackKind == 2 && shortLength) return fullLaps * 12 / 100;
  return fullLaps * lengthPercent / 100;
}

void MsgTrackSelectRelease() { FreeRows(); }

// Returns 1 for every message, even an unknown one, unlike the difficulty handler, which returns 0
// for those.
u8 MsgTrackSelect(u16 message, const FenraMessage& in, FenraMessage* out) {
  const s32 series = eActiveQuickRaceSeries_HACK;
  switch (message) {
    case 0: TrackSelectInit(out); break;
    case 2: {
      const s32 race = in.GetIntField(0);
      // The game takes the id as a u16, so a value outside that range is dropped before it can be
      // cut to another race. Nothing is stored in that case and the screen still counts as not
      // started.
      if (race < 0 || race > 0xFFFF) break;
      QDbCompilePerformOp(nullptr, kSqlSetLastRace, race);
      _ChoseStartRace = 1;
      GameSetRaceId(u16(race));
      break;
    }
    // Leaves the screen. With a race chosen the quick race group moves on to race setup; without
    // one the group is stopped if it is running.
    case 3:
      FreeRows();
      if (_ChoseStartRace) {
        LoadingPrepForLoad();
        flowManager.QueueTransition(FG_QUICK_RACE, FS_QUICKRACE_RACE_SETUP);
      } else if (Started(FG_QUICK_RACE)) {
        flowManager.StopGroup(FG_QUICK_RACE);
      }
      break;
    case 4: {
      const s32 row = in.GetIntField(0);
      char name[256] = {};
      s32 track = -1, selectable = 0, fit = 0;
      // A row out of range, the placeholder row or a list already freed gets an empty name, track
      // -1 and two zeros, so the reply keeps its four fields.
      if (_aTrackIDs && row >= 0 && row < _iTrackRowCount && _aTrackIDs[row] != -1) {
        track = _aTrackIDs[row];
        QDbCompilePerformOp(nullptr, kSqlTrackRow, name, &selectable, &fit, track);
      }
      AddText(out, name);
      AddInt(out, track);
      AddInt(out, selectable);
      AddInt(out, fit);
      break;
    }
    case 5: {
      const s32 track = in.GetIntField(0);
      u32 count = 0;
      FetchEvent(kSqlOfferedEvents, track, series, -1, nullptr, &count);
      const TrackEventT* memory = EventMemory(track);
      AddInt(out, s32(count));
      AddInt(out, memory ? memory->event : 0);
      break;
    }
    // Asking for an event also makes it the remembered one for its track, so this is not a pure
    // read.
    case 6: {
      const s32 track = in.GetIntField(0), e = in.GetIntField(1);
      EventRowT row;
      const bool found = FetchEvent(kSqlOfferedEvents, track, series, e, &row, nullptr);
      s32 locked = 1;
      if (found) {
        TrackEventT* memory = EventMemory(track);
        if (memory) memory->event = e;
        // Starts at 1 so that a failed read does not lock the race.
        s32 aiCars = 1;
        QDbCompilePerformOp(nullptr, kSqlAiInMultiplayer, &aiCars);
        // Race 60 is thus locked for two players with computer cars off, even if its own flag
        // allows it.
        locked = row.selectable == 0 || (GameGetNumPlayers() > 1 && aiCars == 0 && row.race == kAllStarRaceId);
      } else {
        // Puts back the "no event" values in case a failing fetch had already written some of
        // them.
        row.race = -1;
        row.name[0] = '\0';
      }
      AddText(out, row.name);
      AddInt(out, row.race);
      AddInt(out, locked ? 1 : 0);
      break;
    }
    case 7: TrackData(in, out); break;
    default: break;  // 1 and 8 are taken and do nothing
  }
  return 1;
}

// ---- [SECTION] difficulty select ---------------------------------------------------------------
namespace {
constexpr s32 kCustomDifficulty = 4;
// Race lengths in percent. Property 4 speaks in positions of this list, property 3 in the
// percentages: position 3 is 25.
constexpr s32 kLengths[] = {4, 8, 12, 25, 50, 100};
constexpr s32 kProductionCards[] = {6, 7, 5, 9, 4, 8, 10, 11};
constexpr s32 kSizeTypeWhole = 3;  // a schedule size type that keeps a series' own calendar
constexpr s32 kSeriesCount = 5;

// Set by message 4 and cleared by message 0 just before each reads a property; while set,
// ReadSetting skips the presets.
u8 _bSavedValueMode = 0;

struct SettingT {
  s32 property;
  const char* column;
  bool preset;  // read from the difficulty's presets in a plain quick race
};
constexpr SettingT kSettings[] = {
    {1, "FIDS", true}, {2, "FFID", false}, {6, "MADS", true}, {7, "LEYS", true},
    {8, "PMCS", false}, {9, "CIAM", false}, {21, "ISSA", false},
};

// The texts are built here: a column id goes into the statement as its word.
s32 ReadColumn(const char* table, const char* column, const char* keyColumn = nullptr, s32 key = 0) {
  char sql[160];
  if (keyColumn)
    std::snprintf(sql, sizeof sql, "select '%s' into \x82 from '%s' where '%s' = \x82", column, table, keyColumn);
  else
    std::snprintf(sql, sizeof sql, "select '%s' into \x82 from '%s'", column, table);
  s32 v = 0;
  if (keyColumn)
    QDbCompilePerformOp(nullptr, sql, &v, key);
  else
    QDbCompilePerformOp(nullptr, sql, &v);
  return v;
}

// In a plain quick race a preset setting comes from the row of the chosen difficulty, so
// difficulty 2 reads row 2. Difficulty 4 is the custom one and reads the player's stored value, as
// do the other game modes.
s32 ReadSetting(const char* column, bool preset) {
  if (preset && !_bSavedValueMode && !Started(FG_DRAVIN) && !Started(FG_SEASON) && !Started(FG_CAREER)) {
    const s32 difficulty = ReadColumn("PPGS", "FFID");
    if (difficulty != kCustomDifficulty) return ReadColumn("FFID", column, "FFID", difficulty);
  }
  return ReadColumn("PPGS", column);
}

// Both tables must be written: settings are read back from the first, while the track screen takes
// race length and computer cars from the second.
void WriteSetting(const char* column, s32 value) {
  for (const char* table : {"PPGS", "LPGC"}) {
    char sql[96];
    std::snprintf(sql, sizeof sql, "update '%s' set '%s' = \x82", table, column);
    QDbCompilePerformOp(nullptr, sql, value);
  }
}

void ClearSchedule() {
  SeasonScheduleC::Clear();
  QDbCompilePerformOp(nullptr, "update 'TSRS' set 'TTSD' = 0");
}

s32 GetProperty(s32 property) {
  for (const SettingT& s : kSettings)
    if (s.property == property) return ReadSetting(s.column, s.preset);
  const s32 series = eActiveQuickRaceSeries_HACK;
  switch (property) {
    case 0: return series;
    case 3: return ReadSetting("NLRS", false);
    case 4: {
      const s32 length = ReadSetting("NLRS", false);
      // A stored length that is not in the list reads as position 0.
      for (s32 i = 0; i < 6; ++i)
        if (kLengths[i] == length) return i;
      return 0;
    }
    // The column has the opposite sense of the property, so 0 reads as 1. Series 3 and 4 report 1
    // whatever is stored; property 22 gives the stored choice without that rule.
    case 5: return ReadSetting("TIPS", true) == 0 || series == 3 || series == 4 ? 1 : 0;
    // The screen counts ranks from 0 and the manager from 1; the setter adds the one back.
    case 19: return s32(DravinMgrGetPlayersInitialRank()) - 1;
    case 20: return SeasonMgrGetScheduleSizeType();
    case 22: return ReadSetting("TIPS", true) == 0 ? 1 : 0;
    default: return 0;
  }
}

// Inverts the value to match the getter and ignores anything but 0 and 1.
void SetPits(s32 value) {
  if (value == 0) WriteSetting("TIPS", 1);
  if (value == 1) WriteSetting("TIPS", 0);
}

void SetProperty(s32 property, s32 value) {
  for (const SettingT& s : kSettings)
    if (s.property == property) return WriteSetting(s.column, value);
  switch (property) {
    case 0: {
      if (value < 0 || value >= kSeriesCount) return;
      // Compared before the assignment below, which would otherwise hide the change.
      const bool changed = value != eActiveQuickRaceSeries_HACK;
      eActiveQuickRaceSeries_HACK = value;
      if (Started(FG_SEASON)) {
        QDbCompilePerformOp(nullptr, "update 'FNIG' set 'SRES' = \x82", value);
        // A whole-calendar schedule belongs to the series it was made for, so it is dropped on a
        // switch but kept when the same series is set again.
        if (SeasonMgrGetScheduleSizeType() == kSizeTypeWhole && changed) ClearSchedule();
      }
      return;
    }
    case 3: WriteSetting("NLRS", value); return;
    case 4:
      if (value >= 0 && value < 6) WriteSetting("NLRS", kLengths[value]);
      return;
    case 5:
      // The getter reports a fixed 1 for these two series, so a write is ignored and the stored
      // choice survives for the others.
      if (eActiveQuickRaceSeries_HACK != 3 && eActiveQuickRaceSeries_HACK != 4) SetPits(value);
      return;
    case 19: DravinMgrSetPlayersInitialRank(value + 1); return;
    case 20:
      // Tests the old size type, so it has to run before the new one is stored.
      if (Started(FG_SEASON) && SeasonMgrGetScheduleSizeType() == kSizeTypeWhole && value != kSizeTypeWhole)
        ClearSchedule();
      SeasonMgrSetScheduleSizeType(value);
      return;
    case 22: SetPits(value); return;
    default: return;
  }
}
}  // namespace

u8 MsgDifficultySelect(u16 message, const FenraMessage& in, FenraMessage* out) {
  switch (message) {
    case 0:
      _bSavedValueMode = 0;
      AddInt(out, GetProperty(in.GetIntField(0)));
      return 1;
    case 1: SetProperty(in.GetIntField(0), in.GetIntField(1)); return 1;
    case 2: {
      s32 mode = 0;
      // The first started group in this order decides the mode; 0 means none of the three is
      // running. Mode 3 also forces series 0.
      if (Started(FG_CAREER)) {
        mode = 2;
      } else if (Started(FG_DRAVIN)) {
        mode = 3;
        eActiveQuickRaceSeries_HACK = 0;
      } else if (Started(FG_SEASON)) {
        mode = 1;
      }
      AddInt(out, mode);
      return 1;
    }
    case 3: _DiffSel_iProductionCarModelHACK = in.GetIntField(0); return 1;
    case 4:
      _bSavedValueMode = 1;
      AddInt(out, GetProperty(in.GetIntField(0)));
      return 1;
    case 5:
      // One flag per card in the list's order, 1 meaning available, the reverse of the lock test.
      for (s32 card : kProductionCards)
        if (out) out->AddBool(UnlockIsCardLocked(KalvonCard(card, 0)) ? 0 : 1);
      return 1;
    case 6: AddInt(out, _DiffSel_iProductionCarModelHACK); return 1;
    case 7: QDbCompilePerformOp(nullptr, "update 'DOMG' set 'RTSS' = 0"); return 1;
    case 8: QDbCompilePerformOp(nullptr, "update 'DOMG' set 'TSHC' = 0"); return 1;
    default: return 0;
  }
}
