// Reward cards and style tasks: the collection of level-0 cards as plates,
// six to a page (switching unlocked ones off and on, buying locked ones with
// style points), and one rank's style tasks with their points, completion
// and new marks.
//
// [SECTION] plates  [SECTION] style tasks
#include <cstring>
#include <iterator>

#include "Source/Common/q7db/q7db_sql.h"
#include "Source/NGC/main/llcache.h"
#include "game/modes/stylepoints.h"
#include "game/modes/unlock.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msgrewards.h"

namespace {
// The Add helpers accept a null reply, so a message can be run for its effect alone.
void AddInt(FenraMessage* out, int v) {
  if (out) out->AddInt(v);
}
void AddBool(FenraMessage* out, bool v) {
  if (out) out->AddBool(v ? 1 : 0);
}
void AddText(FenraMessage* out, const char* text) {
  if (out) out->AddStringCopy(text);
}

// ---- [SECTION] plates -----------------------------------------------------------------------
constexpr s32 kPlatesPerPage = 6;
// These two cards are left out of the pages and the total while they are locked.
constexpr s32 kSecretCard1 = 54;
constexpr s32 kSecretCard2 = 55;

constexpr char kSqlLevelZeroCount[] = "select count(*) into \x85 from 'DRAC' where 'LVLC' = 0";
constexpr char kSqlUnlockedCount[] = "select count(*) into \x85 from 'DCLU'";
constexpr char kSqlPlates[] = "declare \x8A cursor for select * from 'DRAC' where 'LVLC' = 0 order by 'TDRC' and 'NDRC'";
constexpr char kSqlPlateFetch[] = "fetch next \x8A 'NDRC' into \x82";
// A card has a row here only once it is unlocked; finding none is how the code tells that it is
// locked.
constexpr char kSqlUnlockedRow[] = "select 'LVLC' into \x82 and 'EDRC' into \x83 from 'DCLU' where 'NDRC' = \x82";
constexpr char kSqlCardImage[] = "select 'RDRC' into \x82 from 'DRAC' where 'NDRC' = \x82 and 'LVLC' = \x82";
constexpr char kSqlCardType[] = "select 'TDRC' into \x82 from 'DRAC' where 'NDRC' = \x82 and 'LVLC' = 0";
constexpr char kSqlSwitch[] = "update 'DCLU' set 'EDRC' = \x83 where 'NDRC' = \x82";

// A locked plate's picture by card type.
struct LockedPlateT {
  s32 type, image;
};
constexpr LockedPlateT _gmTplate_iLockedPlateResTable[] = {{0, 121}, {1, 2}, {2, 3},   {3, 36}, {4, 187},
                                                           {5, 113}, {6, 27}, {7, 1}, {8, 33}};

const KalvonCardT _SecretCard1 = KalvonCard(kSecretCard1, 0);
const KalvonCardT _SecretCard2 = KalvonCard(kSecretCard2, 0);
u8 _bSecretCard1Locked = 1;
u8 _bSecretCard2Locked = 1;
// Must equal the number of the two flags that are set, as CountPlates subtracts it; PlatesInit
// sets all three together.
s32 _iNumLockedSecretCards = 2;
s32 _gmTplate_iTotalPlates = 0;
s32 _gmTplate_iCurrentPage = 1;
// Never below 1, so that turning pages over an empty collection stays on page 1.
s32 _gmTplate_iTotalPages = 1;

// A failed query counts as 0.
u32 Count(const char* sql) {
  u32 n = 0;
  if (QDbCompilePerformOp(nullptr, sql, &n) != QDB_ERROR_NONE) return 0;
  return n;
}

bool Hidden(s32 card) {
  return (card == kSecretCard1 && _bSecretCard1Locked) || (card == kSecretCard2 && _bSecretCard2Locked);
}

// Rounds the page count up: 57 cards with 2 hidden leave 55 plates, and (55 + 5) / 6 gives 10
// pages, while 54 plates give 59 / 6 = 9.
void CountPlates() {
  const s32 total = s32(Count(kSqlLevelZeroCount)) - _iNumLockedSecretCards;
  _gmTplate_iTotalPlates = total > 0 ? total : 0;
  _gmTplate_iTotalPages =
      _gmTplate_iTotalPlates == 0 ? 1 : (_gmTplate_iTotalPlates + kPlatesPerPage - 1) / kPlatesPerPage;
}

// The secret cards' locks must be read before CountPlates, which subtracts them. The cache
// suspended here is resumed by message 2, so the two messages belong together.
void PlatesInit() {
  _bSecretCard1Locked = UnlockIsCardLocked(_SecretCard1);
  _bSecretCard2Locked = UnlockIsCardLocked(_SecretCard2);
  _iNumLockedSecretCards = s32(_bSecretCard1Locked) + s32(_bSecretCard2Locked);
  CacheSuspend();
  CountPlates();
  _gmTplate_iCurrentPage = 1;
}

// 1 and -1 turn the page and wrap round at the ends; another value reads the current page again.
// The answer is the page, the page count and always six card numbers.
void GetPage(s32 direction, FenraMessage* out) {
  if (direction == 1) _gmTplate_iCurrentPage = _gmTplate_iCurrentPage >= _gmTplate_iTotalPages ? 1 : _gmTplate_iCurrentPage + 1;
  if (direction == -1) _gmTplate_iCurrentPage = _gmTplate_iCurrentPage <= 1 ? _gmTplate_iTotalPages : _gmTplate_iCurrentPage - 1;
  s32 cards[kPlatesPerPage];
  // Places past the last card stay -1, which GetCardData takes as empty.
  for (s32& c : cards) c = -1;
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  const QDbErrorE declared = QDbCompilePerformOp(&ret, kSqlPlates, &c);
  const u32 rows = declared == QDB_ERROR_NONE ? ret.rowsAffected : 0;
  // Visible cards on the earlier pages: page 3 skips 12.
  const s32 skip = (_gmTplate_iCurrentPage - 1) * kPlatesPerPage;
  s32 seen = 0, taken = 0;
  for (u32 i = 0; i < rows && taken < kPlatesPerPage; ++i) {
    s32 card = -1;
    if (QDbCompilePerformOp(nullptr, kSqlPlateFetch, &c, &card) != QDB_ERROR_NONE) break;
    // Hidden cards are passed over before they are counted, so the pages agree with the total from
    // CountPlates.
    if (Hidden(card)) continue;
    if (seen++ >= skip) cards[taken++] = card;
  }
  // Both results count as having made a cursor, so it is destroyed even when no row was read.
  if (declared == QDB_ERROR_NONE || declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
  AddInt(out, _gmTplate_iCurrentPage);
  AddInt(out, _gmTplate_iTotalPages);
  for (s32 card : cards) AddInt(out, card);
}

// The card's 'DCLU' row: its unlocked level and switch; false when locked.
bool UnlockedRow(s32 card, s32* level, u8* on) {
  return QDbCompilePerformOp(nullptr, kSqlUnlockedRow, level, on, card) == QDB_ERROR_NONE;
}

void GetCardData(s32 card, FenraMessage* out) {
  s32 type = -1;
  // An empty place, or a number with no card, answers four zeros.
  if (card == -1 || QDbCompilePerformOp(nullptr, kSqlCardType, &type, card) != QDB_ERROR_NONE) {
    for (int i = 0; i < 4; ++i) AddInt(out, 0);
    return;
  }
  s32 level = 0, image = 0;
  u8 on = 1;
  const bool unlocked = UnlockedRow(card, &level, &on);
  if (unlocked) {
    // An unlocked card shows the picture of the level it has reached, not of level 0.
    QDbCompilePerformOp(nullptr, kSqlCardImage, &image, card, level);
  } else {
    // A locked card is reported as switched on and takes its picture from the table by type; a
    // type not listed there keeps picture 0.
    on = 1;
    for (const LockedPlateT& p : _gmTplate_iLockedPlateResTable)
      if (p.type == type) image = p.image;
  }
  AddInt(out, image);
  AddInt(out, unlocked ? 1 : 0);
  AddInt(out, on);
  AddInt(out, UnlockPlatePointCost(KalvonCard(card, 0)));
}

// Returns the switch as it stands afterwards: the new value, the old one if the update fails, or 0
// for an empty place or a locked card.
s32 TogglePlate(s32 card) {
  s32 level = 0;
  u8 on = 0;
  if (card == -1 || !UnlockedRow(card, &level, &on)) return 0;
  const u8 flipped = on ? 0 : 1;
  if (QDbCompilePerformOp(nullptr, kSqlSwitch, flipped, card) != QDB_ERROR_NONE) return on;
  return flipped;
}

// ---- [SECTION] style tasks --------------------------------------------------------------------
constexpr char kSqlTasks[] = "declare \x8A cursor for select * from 'LTPS' where 'KRPS' = \x82 order by 'DROS'";
constexpr char kSqlTaskFetch[] =
    "fetch next \x8A 'IITS' into \x82 and 'TPTS' into \x82 and 'CSED' into \x88 and 'DMTS' into \x82";
constexpr char kSqlTaskDone[] = "select 'CATS' into \x83 from 'ATPS' where 'IITS' = \x82";

// Indexed by the mode number stored with each task, so the order must not change.
constexpr const char* kModeNames[] = {"Quick Race", "Custom Car", "Happy Hour", "Practice", "Qualify",
                                      "Season",     "Lightning Challenge", "Speedzone", "Story Mode", "Interface"};

QDbExprCursor_t _dTasksCursor{};
u16 _dTaskCount = 0;
// Tells whether _dTasksCursor holds a cursor that must be destroyed.
u8 _bTaskCursorCreated = 0;

// Clears the flag and the count, so calling it twice, as message 4 followed by the release can,
// destroys nothing a second time.
void DestroyTasks() {
  if (_bTaskCursorCreated) QDbSQLDestroyCursor(&_dTasksCursor);
  _dTasksCursor = QDbExprCursor_t{};
  _bTaskCursorCreated = 0;
  _dTaskCount = 0;
}

void SwitchRank(s32 rank) {
  // A rank outside 1..3 is read as rank 0.
  if (rank < 1 || rank > 3) rank = 0;
  // The old cursor must go first, because the declare below writes over its only holder.
  DestroyTasks();
  QDbReturn_t ret{};
  const QDbErrorE declared = QDbCompilePerformOp(&ret, kSqlTasks, &_dTasksCursor, rank);
  // A rank without tasks still counts as holding a cursor, but with a count of 0 no row is fetched
  // from it.
  if (declared == QDB_ERROR_NONE || declared == QDB_ERROR_NOROWRESOLVE) _bTaskCursorCreated = 1;
  _dTaskCount = declared == QDB_ERROR_NONE ? u16(ret.rowsAffected) : 0;
}

void GetTaskRow(s32 row, FenraMessage* out) {
  s32 id = -1, points = 0, mode = -1;
  char text[512] = {};
  bool found = false;
  // Before a rank is chosen, or past its rows, the row is empty.
  if (_bTaskCursorCreated && row >= 0 && row < s32(_dTaskCount)) {
    // The row is set by hand, so the "fetch next" reads the row asked for, in whatever order the
    // rows are requested.
    _dTasksCursor.CurrentRow = u16(row);
    found = QDbCompilePerformOp(nullptr, kSqlTaskFetch, &_dTasksCursor, &id, &points, text, &mode) == QDB_ERROR_NONE;
  }
  if (!found) {
    AddText(out, "");
    AddText(out, "");
    AddInt(out, 0);
    AddBool(out, false);
    AddBool(out, false);
    return;
  }
  // Stays 0 when the task has no row in 'ATPS', which then reads as not completed.
  u8 done = 0;
  QDbCompilePerformOp(nullptr, kSqlTaskDone, &done, id);
  const StylePointsManagerC* bank = StylePointsManagerC::Instance();
  // A mode number outside the table, including the -1 preset, shows question marks.
  AddText(out, mode >= 0 && mode < s32(std::size(kModeNames)) ? kModeNames[mode] : "???");
  AddText(out, text);
  AddInt(out, points);
  AddBool(out, done != 0);
  AddBool(out, bank && bank->WasRecentlyAchieved(s16(id)));
}
}  // namespace

// Message 0 must come before the others, as it reads the secret cards' locks and sets the first
// page; message 2 closes the screen. Any message returns 1.
u8 MsgKalvonPlate(u16 message, const FenraMessage& in, FenraMessage* out) {
  switch (message) {
    case 0: PlatesInit(); break;
    case 1:
      // Counts again on each request, but with the secret cards' locks as read by message 0.
      CountPlates();
      AddInt(out, s32(Count(kSqlUnlockedCount)));
      AddInt(out, _gmTplate_iTotalPlates);
      break;
    case 2:
      UnlockRefresh();
      CacheResume();
      break;
    case 3: GetPage(in.GetIntField(0), out); break;
    case 4: GetCardData(in.GetIntField(0), out); break;
    case 5: AddInt(out, TogglePlate(in.GetIntField(0))); break;
    case 6: {
      const s32 card = in.GetIntField(0);
      // An empty place is refused before any purchase is tried; cards are bought at level 0.
      AddInt(out, card != -1 && UnlockPurchaseCard(KalvonCard(card, 0)) ? 1 : 0);
      break;
    }
    default: break;
  }
  return 1;
}

// Message 3 chooses a rank and opens its tasks; until then message 1 answers 0 and message 0 an
// empty row.
u8 MsgStylePoints(u16 message, const FenraMessage& in, FenraMessage* out) {
  StylePointsManagerC* bank = StylePointsManagerC::Instance();
  switch (message) {
    case 0: GetTaskRow(in.GetIntField(0), out); break;
    case 1: AddInt(out, _dTaskCount); break;
    case 2:
      // Without a points manager both totals are sent as 0.
      AddInt(out, bank ? bank->TotalPoints() : 0);
      AddInt(out, bank ? bank->AvailablePoints() : 0);
      break;
    case 3: SwitchRank(in.GetIntField(0)); break;
    case 4:
      // Leaving the screen drops the cursor and clears the log of recent achievements.
      DestroyTasks();
      if (bank) bank->ResetAchievementsLog();
      break;
    default: break;
  }
  return 1;
}

// Gives up the cursor alone; unlike message 4, it leaves the log of recent achievements untouched.
void MsgStylePointsRelease() { DestroyTasks(); }
