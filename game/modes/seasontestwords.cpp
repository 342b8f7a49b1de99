// The season's and the style bank's test words: reports of state for tests
// that drive the game by pad.
#include "game/modes/seasontestwords.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/testwords.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/stylepoints.h"
#include "game/modes/unlock.h"
#include "game/time/gamerand.h"
#include "ui/host/fenramessage.h"
#include "ui/host/gmhandler.h"

namespace {
// Bytes from 0x80 up in these strings are argument markers: each takes the next argument of the
// call, in order, and its value must fit the variable's type. As used here, \x80 goes with an s8,
// \x81 with an s16, \x82 with an s32, \x83 with a u8, \x88 with a text buffer and \x8A with a
// cursor. Keep the space after a marker, since a hex escape swallows any hex digit that follows
// it.
constexpr char kSqlActiveSeries[] = "select 'SRES' into \x80 from 'FNIG'";
constexpr char kSqlStandings[] =
    "declare \x8A cursor for select * from 'SSRD' where 'RAEY' = \x82 and 'SRES' = \x82 order by 'KNRC'";
constexpr char kSqlFetchStanding[] = "fetch next \x8A 'KNRC' into \x82 and 'DIRD' into \x82 and 'TNPC' into \x82";
constexpr char kSqlSavedTables[] = "declare \x8A cursor for select * from 'BATS'";
constexpr char kSqlFetchSaved[] = "fetch next \x8A 'MANT' into \x88";
constexpr u32 kVrdb = 0x76726462u;
// The reward-card screen's handler.
constexpr u32 kRewardCards = 39;

// Arguments pass by value, so results need pointers, and a plain number must already have the
// width its marker expects.
template <class... A>
QDbErrorE Run(const char* sql, A... args) {
  return QDbCompilePerformOp(nullptr, sql, args...);
}

constexpr char kSqlPoints[] = "select 'TPTS' into \x82 and 'APTS' into \x82 from 'AAPS'";
constexpr char kSqlTasks[] = "declare \x8A cursor for select * from 'LTPS'";
constexpr char kSqlNextTask[] = "fetch next \x8A 'IITS' into \x81 and 'TPTS' into \x82";
constexpr char kSqlDone[] = "select 'CATS' into \x83 from 'ATPS' where 'IITS' = \x82";
constexpr char kSqlCards[] = "declare \x8A cursor for select * from 'DRAC' where 'LVLC' = 0";
constexpr char kSqlNextCard[] = "fetch next \x8A 'NDRC' into \x82 and 'TDRC' into \x82";
constexpr char kSqlSwitchedOn[] = "select 'EDRC' into \x83 from 'DCLU' where 'NDRC' = \x82";
// The two special races' cards stay off the pages while locked.
constexpr s32 kSecretCards[] = {54, 55};
// The tables whose rows or flags the unlock refresh writes.
constexpr const char* kContentTables[] = {"RDLU", "ECAR", "KCRT", "NOPS", "SRCC", "PMRC"};

// Calls row once, not once per record: the callback gets the open cursor and the fetch text and
// loops itself until a fetch returns something other than QDB_ERROR_NONE. A select that matches
// nothing skips the callback but still has its cursor destroyed.
template <class F>
void Walk(const char* declare, const char* fetch, F&& row) {
  QDbExprCursor_t c{};
  const QDbErrorE e = QDbCompilePerformOp(nullptr, declare, &c);
  if (e == QDB_ERROR_NONE) row(&c, fetch);
  if (e == QDB_ERROR_NONE || e == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
}
// FNV-1a over the bytes.
void Mix(u32* h, const void* data, size_t n) {
  // Updates *h in place, so successive calls hash their data as one run of bytes. The caller must
  // set the starting value, 2166136261, first.
  const u8* p = static_cast<const u8*>(data);
  for (size_t i = 0; i < n; ++i) *h = (*h ^ p[i]) * 16777619u;
}

// High byte first: 0x52444C55 gives "RDLU".
std::string Name4(u32 id) { return {char(id >> 24), char(id >> 16), char(id >> 8), char(id)}; }

// A digest of every value of every row of a table, whatever the rows' order.
bool TableDigest(u32 table, u32* digest, u32* rows) {
  std::vector<QDbColDef_t> cols(64);
  // n goes in as the capacity and comes back as the column count. The clamp below keeps the list
  // within the 64 entries provided, so a digest covers at most 64 columns.
  u32 n = u32(cols.size());
  if (QDbTblColEnum(kVrdb, table, cols.data(), &n) != QDB_ERROR_NONE) return false;
  cols.resize(std::min<u32>(n, 64));
  // By column id: a table loaded from a save may list its columns in another
  // order than the one built from the game data.
  std::sort(cols.begin(), cols.end(), [](const QDbColDef_t& a, const QDbColDef_t& b) { return a.ref < b.ref; });
  std::string fetch = "fetch next \x8A";
  // Builds one fetch that reads all the columns, with the marker picked by column type. An int
  // column AAAA and a string column BBBB give: fetch next \x8A 'AAAA' into \x82 and 'BBBB' into
  // \x88.
  for (size_t i = 0; i < cols.size(); ++i) {
    const char* marker = cols[i].eType == QDB_COLTYPE_FLOAT    ? "\x86"
                         : cols[i].eType == QDB_COLTYPE_STRING ? "\x88"
                         : cols[i].eType == QDB_COLTYPE_INT    ? "\x82"
                                                               : "\x85";
    fetch += std::string(i ? " and '" : " '") + Name4(cols[i].ref) + "' into " + marker;
  }
  struct Slot {
    u32 value;
    char text[512];
  };
  std::vector<Slot> slots(cols.size());
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  const std::string declare = "declare \x8A cursor for select * from '" + Name4(table) + "'";
  *digest = 2166136261u;
  *rows = 0;
  const QDbErrorE declared = QDbCompilePerformOp(&ret, declare.c_str(), &c);
  // An empty table is a success: it reports 0 rows and the untouched starting digest, 811c9dc5.
  // Other errors return false.
  if (declared != QDB_ERROR_NONE) {
    if (declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
    return declared == QDB_ERROR_NOROWRESOLVE;
  }
  std::vector<u32> rowHashes;
  // The number of columns is known only at run time, so the arguments go in as a list. Entry 0 is
  // the cursor for the leading \x8A, and column i sits in entry i + 1.
  std::vector<QDbSqlArg_t> args(cols.size() + 1);
  args[0].kind = QDB_SQLARG_PTR;
  args[0].p = &c;
  for (;;) {
    for (size_t i = 0; i < cols.size(); ++i) {
      // All four bytes of value are hashed below, so the slot is cleared before each fetch to keep
      // anything from the previous row out of the hash.
      std::memset(&slots[i], 0, sizeof slots[i]);
      args[i + 1].kind = QDB_SQLARG_PTR;
      args[i + 1].p = cols[i].eType == QDB_COLTYPE_STRING ? static_cast<void*>(slots[i].text)
                                                          : static_cast<void*>(&slots[i].value);
    }
    if (QDbCompilePerformOpList(nullptr, fetch.c_str(), args.data(), u32(args.size())) != QDB_ERROR_NONE) break;
    ++*rows;
    u32 row = 2166136261u;
    for (size_t i = 0; i < cols.size(); ++i) {
      // Strings are hashed with their terminator, which keeps neighbouring columns apart: "ab",
      // "c" and "a", "bc" give different bytes. Text after the terminator doesn't count.
      if (cols[i].eType == QDB_COLTYPE_STRING)
        Mix(&row, slots[i].text, std::strlen(slots[i].text) + 1);
      else
        Mix(&row, &slots[i].value, sizeof slots[i].value);
    }
    rowHashes.push_back(row);
  }
  // A table's rows have no order of their own (a save may lay them out
  // anew): the digest is of the sorted row hashes.
  std::sort(rowHashes.begin(), rowHashes.end());
  // Hashing the sorted list, rather than summing or xoring the rows, means duplicate rows still
  // change the result.
  for (u32 h : rowHashes) Mix(digest, &h, sizeof h);
  QDbSQLDestroyCursor(&c);
  return true;
}
}  // namespace

bool SeasonTestTableDigest(u32 table, u32* digest, u32* rows) { return TableDigest(table, digest, rows); }

// The old generator is torn down before the new one starts from the seed.
void SeasonTestReseed(u32 seed) {
  DeInitRand();
  InitRand(seed);
  GSLog("test: random stream seeded with %u", unsigned(seed));
}

void SeasonTestReport() {
  SeasonDateC date(0, 0, 0);
  SeasonDateC::GetCurDate(&date);
  SeasonAppointmentT next;
  SeasonScheduleC::GetNextRaceToAttend(&next);
  // m_uWeek counts from zero and is printed from one. A raceId of 0xFFFF means there is no next
  // race and prints as -1.
  GSLog("report: year %u week %u day %u; %d%% complete; end of year %d; next race %d", unsigned(date.m_uYear),
        unsigned(date.m_uWeek) + 1, unsigned(date.m_uDay), int(SeasonMgrGetPctComplete()), int(SeasonMgrEndOfYear()),
        next.raceId == 0xFFFF ? -1 : int(next.raceId));
  // Stays 0 if no active series can be read, and the standings are then asked for series 0. It is
  // read as an s8 but widened to s32 for the \x82 marker in the next query.
  s8 series = 0;
  Run(kSqlActiveSeries, &series);
  {
    QDbExprCursor_t c{};
    const QDbErrorE e = QDbCompilePerformOp(nullptr, kSqlStandings, &c, s32(date.m_uYear), s32(series));
    s32 rank = 0, driver = 0, points = 0;
    if (e == QDB_ERROR_NONE)
      while (Run(kSqlFetchStanding, &c, &rank, &driver, &points) == QDB_ERROR_NONE)
        GSLog("report: series %d rank %d driver %d points %d", int(series), int(rank), int(driver), int(points));
    if (e == QDB_ERROR_NONE || e == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
  }
  // Table ids are collected first, and the cursor over the list is closed before TableDigest opens
  // its own. A stored name "DCBA" becomes 0x41424344, which Name4 prints as "ABCD".
  std::vector<u32> tables;
  {
    QDbExprCursor_t c{};
    const QDbErrorE e = QDbCompilePerformOp(nullptr, kSqlSavedTables, &c);
    char name[64] = {};
    if (e == QDB_ERROR_NONE)
      while (Run(kSqlFetchSaved, &c, name) == QDB_ERROR_NONE) {
        // Stored backwards: the first character is the lowest byte.
        tables.push_back((u32(u8(name[3])) << 24) | (u32(u8(name[2])) << 16) | (u32(u8(name[1])) << 8) |
                         u32(u8(name[0])));
        // Clears the old name so that a shorter one can't pick up its leftover characters.
        std::memset(name, 0, sizeof name);
      }
    if (e == QDB_ERROR_NONE || e == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
  }
  for (u32 t : tables) {
    u32 digest = 0, rows = 0;
    if (TableDigest(t, &digest, &rows))
      GSLog("report: table %s rows %u digest %08x", Name4(t).c_str(), unsigned(rows), unsigned(digest));
    else
      GSLog("report: table %s missing", Name4(t).c_str());
  }
}

void SeasonTestPoints() {
  s32 total = 0, available = 0;
  QDbCompilePerformOp(nullptr, kSqlPoints, &total, &available);
  GSLog("points: total %d available %d", int(total), int(available));
  StylePointsManagerC* bank = StylePointsManagerC::Instance();
  s32 done = 0;
  Walk(kSqlTasks, kSqlNextTask, [&](QDbExprCursor_t* c, const char* fetch) {
    s16 id = 0;
    s32 points = 0;
    while (QDbCompilePerformOp(nullptr, fetch, c, &id, &points) == QDB_ERROR_NONE) {
      // Zero stands when the task has no completion row, so such a task counts as not done.
      u8 completed = 0;
      QDbCompilePerformOp(nullptr, kSqlDone, &completed, s32(id));
      // Every completed task is counted, but only those the bank lists as recently achieved get a
      // line of their own.
      done += completed != 0;
      // A task noted in a race but not yet recorded is pending: it is paid
      // when the log is flushed.
      if (bank && bank->WasRecentlyAchieved(id))
        GSLog("points: %s task %d (%d points)", completed ? "new" : "pending", int(id), int(points));
    }
  });
  GSLog("points: %d tasks completed", int(done));
}

void SeasonTestCardsList() {
  struct CardT {
    s32 type, number;
  };
  std::vector<CardT> cards;
  Walk(kSqlCards, kSqlNextCard, [&](QDbExprCursor_t* c, const char* fetch) {
    CardT card{};
    // The fetch returns the number before the type, the reverse of the order in CardT.
    while (QDbCompilePerformOp(nullptr, fetch, c, &card.number, &card.type) == QDB_ERROR_NONE) {
      const bool secret = std::find(std::begin(kSecretCards), std::end(kSecretCards), card.number) != std::end(kSecretCards);
      // A locked secret card is dropped here, so it is missing from the total in the summary line
      // as well as from the list.
      if (!(secret && UnlockIsCardLocked(KalvonCard(card.number, 0)))) cards.push_back(card);
    }
  });
  // By type, then by number: type 2 card 5, type 1 card 9 and type 1 card 3 come out as 1/3, 1/9,
  // 2/5.
  std::stable_sort(cards.begin(), cards.end(),
                   [](const CardT& a, const CardT& b) { return a.type != b.type ? a.type < b.type : a.number < b.number; });
  s32 unlocked = 0;
  for (const CardT& card : cards) {
    const KalvonCardT k = KalvonCard(card.number, 0);
    const bool locked = UnlockIsCardLocked(k);
    // An unlocked card without a switch row counts as on. Locked cards are never looked up and
    // print neither state.
    u8 on = 1;
    if (!locked) QDbCompilePerformOp(nullptr, kSqlSwitchedOn, &on, card.number);
    unlocked += !locked;
    GSLog("cards: card %d type %d %s%s price %d", int(card.number), int(card.type), locked ? "locked" : "unlocked",
          locked ? "" : (on ? " on" : " off"), int(UnlockPlatePointCost(k)));
  }
  GSLog("cards: %d of %d unlocked", int(unlocked), int(cards.size()));
  // What the cards open, as the refresh wrote it.
  for (const char* t : kContentTables) {
    // The first character is the high byte here, the reverse of the saved-table names in
    // SeasonTestReport: "RDLU" gives 0x52444C55. A table that can't be read prints no line.
    const u32 table = (u32(u8(t[0])) << 24) | (u32(u8(t[1])) << 16) | (u32(u8(t[2])) << 8) | u32(u8(t[3]));
    u32 digest = 0, rows = 0;
    if (TableDigest(table, &digest, &rows))
      GSLog("cards: content %s rows %u digest %08x", t, unsigned(rows), unsigned(digest));
  }
}

bool SeasonTestCardsBuy(s32 number) {
  const KalvonCardT card = KalvonCard(number, 0);
  // Read before the purchase, so the log shows the price as it stood then, while the points left
  // are read afterwards.
  const s32 price = UnlockPlatePointCost(card);
  // The reward-card screen's purchase.
  FenraMessage in, out;
  in.AddInt(number);
  GMHandler(kRewardCards, 6, in, &out);
  // The purchase succeeded only if the handler answered with a first field of 1; an empty answer
  // counts as not bought.
  const bool bought = out.GetNumFields() > 0 && out.GetIntField(0) == 1;
  out.Clear();
  StylePointsManagerC* bank = StylePointsManagerC::Instance();
  GSLog("cards: card %d %s (price %d, %d points left)", int(number), bought ? "bought" : "not bought", int(price),
        bank ? int(bank->AvailablePoints()) : 0);
  return bought;
}

namespace {
// args[0] is the word itself, so a size of 1 means nothing followed it.
bool NoValue(const std::vector<std::string>& args, std::string* error) {
  if (args.size() == 1) return true;
  *error = "test " + args[0] + " takes no value";
  return false;
}

bool CheckSeed(const std::vector<std::string>& args, std::string* error) {
  char* end = nullptr;
  const long v = args.size() == 2 ? std::strtol(args[1].c_str(), &end, 10) : -1;
  // The size test must come first: without a value, strtol never ran and end is still null. The
  // empty test is needed because strtol turns "" into 0 with end on the terminator. "12x" fails
  // because end stops at the x.
  if (args.size() == 2 && !args[1].empty() && *end == '\0' && v >= 0 && v <= 0x7FFFFFFF) return true;
  *error = "test seed needs a seed (0-2147483647)";
  return false;
}

bool CheckCards(const std::vector<std::string>& args, std::string* error) {
  char* end = nullptr;
  // As in CheckSeed, end is set only when a third argument exists, so the size test guards the
  // read of *end below.
  const long number = args.size() == 3 ? std::strtol(args[2].c_str(), &end, 10) : -1;
  if (args.size() == 2 && args[1] == "list") return true;
  if (args.size() == 3 && args[1] == "buy" && !args[2].empty() && *end == '\0' && number >= 0 && number <= 32767)
    return true;
  *error = "test cards takes list, or buy NUMBER (0-32767)";
  return false;
}

// Relies on CheckCards having accepted the arguments: args[2] is read without a size test, and
// anything other than "buy" is taken as "list".
void ApplyCards(const std::vector<std::string>& args) {
  if (args[1] == "buy")
    SeasonTestCardsBuy(s32(std::strtol(args[2].c_str(), nullptr, 10)));
  else
    SeasonTestCardsList();
}

// Each entry holds the word, the check of its arguments and the action. The actions index the
// arguments directly and so depend on their check.
const TestWordT kWords[] = {
    {"seed", CheckSeed,
     [](const std::vector<std::string>& a) { SeasonTestReseed(u32(std::strtol(a[1].c_str(), nullptr, 10))); }},
    {"report", NoValue, [](const std::vector<std::string>&) { SeasonTestReport(); }},
    {"points", NoValue, [](const std::vector<std::string>&) { SeasonTestPoints(); }},
    {"cards", CheckCards, ApplyCards},
};
}  // namespace

// Words already registered are skipped, so calling this again adds no duplicates.
void SeasonTestWordsRegister() {
  for (const TestWordT& w : kWords)
    if (!TestWordsFind(w.word)) TestWordsAdd(w);
}
