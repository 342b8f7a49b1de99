// Lightning-challenge screens: the browser of the four tiers (a strip of
// the previous, highlighted and next challenge, its description, video and
// status), the briefing before the race and the results after it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/NGC/main/llcache.h"
#include "game/audio/music.h"
#include "game/audio/nsndstream.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/lightning_local.h"
#include "game/modes/racemodes.h"
#include "game/modes/stylepoints.h"
#include "ui/host/fenramessage.h"
#include "ui/host/uiglibrary.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msglightning.h"
#include "ui/screens/msgsink.h"

namespace {

// Every text buffer sized by kTextRoom counts its terminator, so it holds 255 characters. kTasks
// is the fixed number of task slots the briefing and results replies carry, whatever the loaded
// challenge has.
constexpr s32 kTiers = 4, kStrip = 3, kLines = 6, kTasks = 5;
constexpr u32 kTextRoom = 256;
constexpr s32 kVideoStream = 6, kMusicStream = 0;
constexpr s32 kMusicFadeMs = 5000;
constexpr s32 kBrowserAchievement = 4, kAllWonAchievement = 120;

constexpr char kSqlTier[] = "declare \x8A cursor for select * from 'LAHC' where 'TLSC' = \x82 order by 'ROHC'";
// The fourteen values after the cursor are matched by position with the pointers ReadRow passes,
// so a column added, dropped or moved here needs the same change in that call.
constexpr char kSqlFetch[] =
    "fetch next \x8A 'DILC' into \x82 and 'MNHC' into \x88 and 'IRVC' into \x82 and 'BVHC' into \x82 and 'NICP' into "
    "\x82 and 'DIAR' into \x82 and '1SDC' into \x88 and '2SDC' into \x88 and '3SDC' into \x88 and '4SDC' into \x88 "
    "and '5SDC' into \x88 and '6SDC' into \x88 and 'CBHC' into \x82 and 'LBHC' into \x82";
constexpr char kSqlWon[] = "select count(*) into \x85 from 'SRHC' where 'DILC' = \x82";
constexpr char kSqlAllWon[] = "select count(*) into \x85 from 'SRHC'";
constexpr char kSqlAll[] = "select count(*) into \x85 from 'LAHC'";
constexpr char kSqlCarDriver[] =
    "select 'RVRD'.'MANF' into \x88 and 'RVRD'.'MANL' into \x88 from 'CAHC' inner join 'PMRC' on 'PMRC'.'DIRC' = "
    "'CAHC'.'DIRC' inner join 'RVRD' on 'RVRD'.'DIRD' = 'PMRC'.'DIRD' where 'CAHC'.'DILC' = \x82 and "
    "'CAHC'.'DNIC' = \x82";
constexpr char kSqlCarDriverId[] =
    "select 'PMRC'.'DIRD' into \x82 from 'CAHC' inner join 'PMRC' on 'PMRC'.'DIRC' = 'CAHC'.'DIRC' where "
    "'CAHC'.'DILC' = \x82 and 'CAHC'.'DNIC' = \x82";
constexpr char kSqlRace[] =
    "select 'ECAR'.'SRES' into \x82 and 'ECAR'.'MANR' into \x88 and 'KCRT'.'MNRT' into \x88 from 'ECAR' inner join "
    "'KCRT' on 'KCRT'.'DIRT' = 'ECAR'.'DIRT' where 'ECAR'.'DIAR' = \x82";
constexpr char kSqlName[] = "select 'MNHC' into \x88 from 'LAHC' where 'DILC' = \x82";

// The defaults double as the failed-read result: id -1 is refused by Won, and both unlock counts
// at 0 make the strip slot locked. The texts are wider than kTextRoom and are cut when Rebuild
// copies them.
struct RowT {
  s32 id = -1, video = 0, picture = 0, playerCar = -1, race = -1, unlocked = 0, available = 0;
  char name[300] = {};
  char lines[kLines][520] = {};
};
// One strip slot. It starts locked, so a slot whose row could not be read shows as locked with
// picture 0.
struct StillT {
  s32 picture = 0, won = 0;
  u8 locked = 1;
  s32 unlocked = 0, available = 0;
};
// A copy of the highlighted challenge that messages 12, 14 and 15 answer from. An id of -1 means
// nothing is highlighted; messages 5 and 15 test for it before using the id.
struct HighlightT {
  s32 id = -1;
  char lines[kLines][kTextRoom] = {};
  s32 videoHi = 0, videoLo = 0, series = -1, driver = -1;
  char name[kTextRoom] = {}, driverName[kTextRoom] = {}, race[kTextRoom] = {}, track[kTextRoom] = {};
};

// Rebuild and MoveHighlight index the tier arrays with this unchecked, so it has to stay within 0
// to 3; message 4 refuses anything else.
u8 s_uCurSkillLevel = 0;
// Closing a cursor leaves this row alone, so each tier comes back to the challenge it last showed
// when the browser is opened again.
s16 s_aCurrentRow[kTiers] = {};
s16 s_aNumRows[kTiers] = {};
QDbExprCursor_t s_aCursor[kTiers] = {};
// Set once the declare succeeds. It decides whether CloseCursor destroys the cursor and whether
// ReadRow may fetch through it.
bool s_aCursorExists[kTiers] = {};
StillT s_aStill[kStrip];
HighlightT s_highlighted;
// s_bMusicMuted tells the shutdown that the music still has to be given back. s_bSelectedChallenge
// marks that a race follows: it suppresses the fade-in and makes the shutdown prepare for loading.
u8 s_bMusicMuted = 0, s_bSelectedChallenge = 0, s_bMusicWasPlaying = 0;

// The destination must have kTextRoom bytes; longer text is cut at 255 characters and still
// terminated.
void Copy(char* to, const char* from) { std::snprintf(to, kTextRoom, "%s", from); }

// On a tier already closed this destroys nothing and merely clears the state again, so shutdown,
// release and reopening can each call it in any order.
void CloseCursor(s32 tier) {
  if (s_aCursorExists[tier]) QDbSQLDestroyCursor(&s_aCursor[tier]);
  s_aCursor[tier] = QDbExprCursor_t{};
  s_aCursorExists[tier] = false;
  s_aNumRows[tier] = 0;
}

// Closes the tier first, so opening it twice replaces the cursor instead of leaving the earlier
// one undestroyed.
void OpenCursor(s32 tier) {
  CloseCursor(tier);
  QDbReturn_t ret{};
  const QDbErrorE e = QDbCompilePerformOp(&ret, kSqlTier, &s_aCursor[tier], tier);
  if (e == QDB_ERROR_NONE) {
    s_aCursorExists[tier] = true;
    // The count is kept as s16; without the cap, 40000 rows would turn negative and the tier would
    // look empty.
    s_aNumRows[tier] = s16(ret.rowsAffected > 0x7FFF ? 0x7FFF : ret.rowsAffected);
  } else if (e == QDB_ERROR_NOROWRESOLVE) {
    // s_aCursorExists is still false here, so CloseCursor would skip this cursor; it has to be
    // destroyed on the spot.
    QDbSQLDestroyCursor(&s_aCursor[tier]);
    s_aCursor[tier] = QDbExprCursor_t{};
  }
  // A remembered row can lie past the end if the tier now has fewer challenges: row 7 of 5 falls
  // back to 0, and an empty tier also gets 0.
  if (s_aCurrentRow[tier] >= s_aNumRows[tier]) s_aCurrentRow[tier] = 0;
}

// Reads any row by setting the cursor's position before the fetch. On false, *out holds RowT's
// defaults, never a partly filled row.
bool ReadRow(s32 tier, s32 row, RowT* out) {
  *out = RowT{};
  if (tier < 0 || tier >= kTiers || !s_aCursorExists[tier] || row < 0 || row >= s_aNumRows[tier]) return false;
  QDbExprCursor_t& c = s_aCursor[tier];
  c.CurrentRow = u16(row);
  const bool ok = QDbCompilePerformOp(nullptr, kSqlFetch, &c, &out->id, out->name, &out->video, &out->picture,
                                      &out->playerCar, &out->race, out->lines[0], out->lines[1], out->lines[2],
                                      out->lines[3], out->lines[4], out->lines[5], &out->unlocked,
                                      &out->available) == QDB_ERROR_NONE;
  if (!ok) *out = RowT{};
  return ok;
}

// A negative id or a failed query counts as not won.
bool Won(s32 id) {
  u32 n = 0;
  return id >= 0 && QDbCompilePerformOp(nullptr, kSqlWon, &n, id) == QDB_ERROR_NONE && n > 0;
}

// The strip row of an offset from the highlighted row: more than two rows
// wrap once each way; one or two rows by the absolute value's remainder.
s32 StripRow(s32 row, s32 offset, s32 rows) {
  // With 5 rows, row 0 and offset -1 give 4, and row 4 and offset 1 give 0. With 2 rows, row 0 and
  // offset -1 give 1, so both neighbours are the same challenge. The caller must rule out 0 rows,
  // which would divide by zero.
  s32 r = row + offset;
  if (rows > 2) {
    if (r < 0) r += rows;
    else if (r >= rows) r -= rows;
    return r;
  }
  return std::abs(r) % rows;
}

// Takes a new snapshot of the strip and the highlighted challenge from the current tier.
// Everything is cleared first, so a read that fails leaves defaults and not the previous
// challenge's data.
void Rebuild() {
  const s32 tier = s_uCurSkillLevel;
  const s32 rows = s_aNumRows[tier];
  for (StillT& s : s_aStill) s = StillT{};
  s_highlighted = HighlightT{};
  // A tier without challenges shows an empty strip.
  if (rows <= 0) return;
  const s32 row = s_aCurrentRow[tier];
  for (s32 i = 0; i < kStrip; ++i) {
    RowT r;
    // Slot 1 is the highlighted row and slots 0 and 2 its neighbours, hence the offset i - 1. An
    // unreadable row keeps its default slot while the others are still filled.
    if (!ReadRow(tier, StripRow(row, i - 1, rows), &r)) continue;
    s_aStill[i].picture = r.picture;
    s_aStill[i].won = Won(r.id) ? 1 : 0;
    // Both counts must be positive; either one at 0 keeps the challenge locked.
    s_aStill[i].locked = r.unlocked > 0 && r.available > 0 ? 0 : 1;
    s_aStill[i].unlocked = r.unlocked;
    s_aStill[i].available = r.available;
  }
  RowT r;
  if (!ReadRow(tier, row, &r)) return;
  HighlightT& h = s_highlighted;
  h.id = r.id;
  Copy(h.name, r.name);
  for (s32 i = 0; i < kLines; ++i) Copy(h.lines[i], r.lines[i]);
  // One stored number carries both video parts: 1234 becomes 12 and 34.
  h.videoHi = r.video / 100;
  h.videoLo = r.video % 100;
  char first[120] = {}, last[120] = {};
  // The player's car is found by challenge id and car number together. If the query fails, the
  // driver's name stays empty and the rest of the snapshot is still built.
  if (QDbCompilePerformOp(nullptr, kSqlCarDriver, first, last, r.id, r.playerCar) == QDB_ERROR_NONE)
    std::snprintf(h.driverName, kTextRoom, "%s %s", first, last);
  if (QDbCompilePerformOp(nullptr, kSqlCarDriverId, &h.driver, r.id, r.playerCar) != QDB_ERROR_NONE) h.driver = -1;
  char race[kTextRoom] = {}, track[kTextRoom] = {};
  if (QDbCompilePerformOp(nullptr, kSqlRace, &h.series, race, track, r.race) != QDB_ERROR_NONE) h.series = -1;
  Copy(h.race, race);
  Copy(h.track, track);
}

// Steps past either end land on the opposite end, not on a remainder: with 5 rows, row 3 plus 4
// gives 0. An empty tier ignores the step and stays at 0. A step of 0 simply refreshes the
// snapshot.
void MoveHighlight(s32 delta) {
  const s32 tier = s_uCurSkillLevel;
  const s32 rows = s_aNumRows[tier];
  s32 row = rows > 0 ? s_aCurrentRow[tier] + delta : 0;
  if (row < 0) row = rows - 1;
  else if (row >= rows) row = 0;
  s_aCurrentRow[tier] = s16(row);
  Rebuild();
  // The queued video belongs to the challenge shown before the move.
  NSndStreamPurge(kVideoStream);
}

// Pairs with Unmute; the flag lets message 2 restore the music if the script leaves while it is
// muted.
void Mute() {
  MusicStop();
  MusicEnable(0);
  s_bMusicMuted = 1;
}
void Unmute() {
  MusicEnable(1);
  // Once a challenge is chosen the music is enabled but not faded in, as the screen is about to
  // give way to loading.
  if (!s_bSelectedChallenge) MusicFadeIn(kMusicFadeMs);
  s_bMusicMuted = 0;
}

// Serves both message 0 and message 1. ScenarioUnInit runs here, so a challenge has to be chosen
// again with message 5 afterwards.
void OpenTiers() {
  for (s32 t = 0; t < kTiers; ++t) OpenCursor(t);
  ScenarioUpdateCurrentChallengeAvailability();
  ScenarioUnInit();
}

// The task texts of the loaded challenge; " " for a task it lacks.
void TaskTexts(char texts[kTasks][kTextRoom]) {
  const s32 id = ScenarioGetChallengeID();
  for (s32 t = 0; t < kTasks; ++t) {
    ScenarioFormatTask(id, t, texts[t], kTextRoom);
    // The single blank is also a marker: the briefing and the results compare against it to tell a
    // real task from an unused slot, so all three places must agree.
    if (texts[t][0] == 0) Copy(texts[t], " ");
  }
}

// Replies with three numbers: won or not, the skill points just earned, and the wins on record
// before a lost attempt.
void Score(FenraMessage* out) {
  const s32 id = ScenarioGetChallengeID();
  const bool won = ScenarioDidPlayerWin() != 0;
  s32 skill = 0, earlier = 0;
  if (won) {
    // Won has to be asked before the win is recorded. A challenge won earlier skips the whole
    // block, so winning it again reports 0 skill points and adds no second result.
    if (id >= 0 && !Won(id)) {
      ScenarioRecordWin(id);
      if (StylePointsManagerC* points = StylePointsManagerC::Instance()) points->AwardLightningChallengeComplete(id);
      skill = StylePointsManagerC::GetLightningChallengeSkillPoints(id);
      u32 results = 0, all = 0;
      // Compares the number of results with the number of challenges, which relies on one result
      // per challenge, as the Won test above keeps it. Both queries must succeed; otherwise two
      // untouched zeros would match and grant the achievement.
      if (QDbCompilePerformOp(nullptr, kSqlAllWon, &results) == QDB_ERROR_NONE &&
          QDbCompilePerformOp(nullptr, kSqlAll, &all) == QDB_ERROR_NONE && results == all)
        StylePointsManagerC::SetAchievementCompleted(kAllWonAchievement);
    }
  } else {
    u32 n = 0;
    if (id >= 0 && QDbCompilePerformOp(nullptr, kSqlWon, &n, id) != QDB_ERROR_NONE) n = 0;
    earlier = s32(n);
  }
  out->AddInt(won ? 1 : 0);
  out->AddInt(skill);
  out->AddInt(earlier);
}

}  // namespace

// Returns 1 for a message it knows and 0 for others. The script reads reply fields by position, so
// their order and number are part of each message's contract.
u8 MsgLightningSelect(u16 message, const FenraMessage& in, FenraMessage* out) {
  out = MsgSink(out);
  const s32 a0 = in.GetIntField(0);
  switch (message) {
    case 0:
      CacheSuspend();
      // Cleared before Unmute, which reads s_bSelectedChallenge; a 1 left from the last visit
      // would suppress the fade-in.
      s_bMusicMuted = s_bSelectedChallenge = s_bMusicWasPlaying = 0;
      if (!MusicIsPlaying()) Unmute();
      StylePointsManagerC::SetAchievementCompleted(kBrowserAchievement);
      out->AddInt(s_uCurSkillLevel);
      OpenTiers();
      return 1;
    case 1: OpenTiers(); return 1;
    case 2:
      for (s32 t = 0; t < kTiers; ++t) CloseCursor(t);
      NSndStreamPurge(kVideoStream);
      // A mute from message 10 or 16 must not outlast the screen.
      if (s_bMusicMuted) Unmute();
      CacheResume();
      // Reads the flag message 5 set, so the choice has to arrive before the shutdown.
      if (s_bSelectedChallenge) LoadingPrepForLoad();
      return 1;
    case 3:
      MoveHighlight(a0);
      out->AddInt(s_aCurrentRow[s_uCurSkillLevel]);
      return 1;
    case 4:
      // Only the four tiers exist; any other keeps the tier in view.
      if (a0 >= 0 && a0 < kTiers) s_uCurSkillLevel = u8(a0);
      return 1;
    case 5:
      if (s_highlighted.id >= 0) ScenarioInit(s_highlighted.id);
      NSndSetFmvVolumeAsMaxVolume(0);
      s_bSelectedChallenge = 1;
      return 1;
    case 6:
      if (NSndStreamGetNumQueued(kVideoStream) > 0) {
        if (!UIGFmvIsFinished()) NSndStreamPurge(kVideoStream);
        out->AddInt(0);
      }
      out->AddInt(UIGFmvIsFinished() ? 1 : 0);
      return 1;
    case 7:
      out->AddInt(0);
      out->AddInt(NSndStreamGetNumQueued(kVideoStream) == 0 ? 1 : 0);
      out->AddInt(0);
      return 1;
    case 9: Unmute(); return 1;
    case 10: Mute(); return 1;
    case 11:
      if (a0 == 0) Unmute();
      return 1;
    case 12:
      for (const char* line : s_highlighted.lines) out->AddStringCopy(line);
      return 1;
    case 13: {
      // A slot outside 0 to 2 is answered with the default: no picture, not won, locked.
      const StillT s = a0 >= 0 && a0 < kStrip ? s_aStill[a0] : StillT{};
      out->AddInt(s.picture);
      out->AddInt(s.won);
      out->AddInt(s.locked);
      out->AddInt(s.unlocked);
      out->AddInt(s.available);
      return 1;
    }
    case 14: {
      const HighlightT& h = s_highlighted;
      out->AddInt(h.videoHi);
      out->AddInt(h.videoLo);
      out->AddStringCopy(h.name);
      out->AddStringCopy(h.driverName);
      out->AddStringCopy(h.race);
      out->AddStringCopy(h.track);
      out->AddInt(h.series);
      out->AddInt(h.driver);
      return 1;
    }
    case 15:
      // The points still to be earned, so 0 once the challenge is won or when none is highlighted.
      out->AddInt(s_highlighted.id >= 0 && !Won(s_highlighted.id)
                      ? StylePointsManagerC::GetLightningChallengeSkillPoints(s_highlighted.id)
                      : 0);
      return 1;
    case 16:
      if (in.GetBoolField(0)) {
        // Must be read before Mute stops the music. If it was silent, the end of the video leaves
        // it muted, and message 2 lifts that at shutdown.
        s_bMusicWasPlaying = MusicIsPlaying();
        Mute();
        NSndStreamSetVol(kMusicStream, 0);
        NSndSetFmvVolumeAsMaxVolume(1);
      } else {
        NSndSetFmvVolumeAsMaxVolume(0);
        if (s_bMusicWasPlaying) Unmute();
      }
      return 1;
    default: return 0;
  }
}

// Describes the challenge ScenarioInit loaded, not the browser's highlight. The reply has a fixed
// shape: the name, five task texts, then how many of them are real.
u8 MsgLightningStart(u16 message, const FenraMessage&, FenraMessage* out) {
  out = MsgSink(out);
  if (message != 0) return 0;
  char name[300] = {};
  if (QDbCompilePerformOp(nullptr, kSqlName, name, ScenarioGetChallengeID()) != QDB_ERROR_NONE) name[0] = 0;
  char texts[kTasks][kTextRoom];
  TaskTexts(texts);
  out->AddStringCopy(name);
  s32 shown = 0;
  for (const char* t : texts) {
    out->AddStringCopy(t);
    if (std::strcmp(t, " ") != 0) ++shown;
  }
  out->AddInt(shown);
  return 1;
}

u8 MsgLightningResults(u16 message, const FenraMessage&, FenraMessage* out) {
  out = MsgSink(out);
  switch (message) {
    case 0: {
      const s32 count = ScenarioGetNumTasks();
      char texts[kTasks][kTextRoom];
      TaskTexts(texts);
      out->AddInt(count);
      for (const char* t : texts) {
        char line[kTextRoom + 8];
        // Three blanks, at most 255 characters and the terminator make 259 bytes, which fit the
        // 264 of the line.
        if (std::strcmp(t, " ") != 0) std::snprintf(line, sizeof line, "   %.255s", t);
        else std::snprintf(line, sizeof line, " ");
        out->AddStringCopy(line);
      }
      // 0 means no such task, 2 a task whose status is 1, and 1 any other status. Three tasks with
      // statuses 1, 0, 1 give 2, 1, 2, 0, 0.
      for (s32 t = 0; t < kTasks; ++t) out->AddInt(t >= count ? 0 : ScenarioGetTaskStatus(t) == 1 ? 2 : 1);
      return 1;
    }
    case 1: return 1;
    case 2: flowManager.QueueTransition(FG_RACE, FS_RACE_QUIT); return 1;
    case 3: Score(out); return 1;
    default: return 0;
  }
}

// Closes the cursors alone; the music and the cache suspension are left as they are.
void MsgLightningSelectRelease() {
  for (s32 t = 0; t < kTiers; ++t) CloseCursor(t);
}

// Test access: the browser's state back to a fresh program's.
void MsgLightningResetForTest() {
  for (s32 t = 0; t < kTiers; ++t) {
    // CloseCursor keeps the remembered row, so it is reset separately.
    CloseCursor(t);
    s_aCurrentRow[t] = 0;
  }
  s_uCurSkillLevel = 0;
  for (StillT& s : s_aStill) s = StillT{};
  s_highlighted = HighlightT{};
  s_bMusicMuted = s_bSelectedChallenge = s_bMusicWasPlaying = 0;
}
