// The reward-card and style-points words of the front-end stand-in. Each does
// what the screens' messages do, so it can be re-pointed at them once the
// screens exist.
#include "ui/host/frontend_cardwords.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gsflow.h"
#include "game/modes/stylepoints.h"
#include "game/modes/unlock.h"
#include "ui/host/frontend_seasonwords.h"

namespace {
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

template <class F>
void Walk(const char* declare, const char* fetch, F&& row) {
  QDbExprCursor_t c{};
  const QDbErrorE e = QDbCompilePerformOp(nullptr, declare, &c);
  if (e == QDB_ERROR_NONE) row(&c, fetch);
  if (e == QDB_ERROR_NONE || e == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
}
}  // namespace

void FePoints() {
  s32 total = 0, available = 0;
  QDbCompilePerformOp(nullptr, kSqlPoints, &total, &available);
  GSLog("points: total %d available %d", int(total), int(available));
  StylePointsManagerC* bank = StylePointsManagerC::Instance();
  s32 done = 0;
  Walk(kSqlTasks, kSqlNextTask, [&](QDbExprCursor_t* c, const char* fetch) {
    s16 id = 0;
    s32 points = 0;
    while (QDbCompilePerformOp(nullptr, fetch, c, &id, &points) == QDB_ERROR_NONE) {
      u8 completed = 0;
      QDbCompilePerformOp(nullptr, kSqlDone, &completed, s32(id));
      done += completed != 0;
      // A task noted in a race but not yet recorded is pending: it is paid
      // when the log is flushed.
      if (bank && bank->WasRecentlyAchieved(id))
        GSLog("points: %s task %d (%d points)", completed ? "new" : "pending", int(id), int(points));
    }
  });
  GSLog("points: %d tasks completed", int(done));
}

void FeCardsList() {
  struct CardT {
    s32 type, number;
  };
  std::vector<CardT> cards;
  Walk(kSqlCards, kSqlNextCard, [&](QDbExprCursor_t* c, const char* fetch) {
    CardT card{};
    while (QDbCompilePerformOp(nullptr, fetch, c, &card.number, &card.type) == QDB_ERROR_NONE) {
      const bool secret = std::find(std::begin(kSecretCards), std::end(kSecretCards), card.number) != std::end(kSecretCards);
      if (!(secret && UnlockIsCardLocked(KalvonCard(card.number, 0)))) cards.push_back(card);
    }
  });
  std::stable_sort(cards.begin(), cards.end(),
                   [](const CardT& a, const CardT& b) { return a.type != b.type ? a.type < b.type : a.number < b.number; });
  s32 unlocked = 0;
  for (const CardT& card : cards) {
    const KalvonCardT k = KalvonCard(card.number, 0);
    const bool locked = UnlockIsCardLocked(k);
    u8 on = 1;
    if (!locked) QDbCompilePerformOp(nullptr, kSqlSwitchedOn, &on, card.number);
    unlocked += !locked;
    GSLog("cards: card %d type %d %s%s price %d", int(card.number), int(card.type), locked ? "locked" : "unlocked",
          locked ? "" : (on ? " on" : " off"), int(UnlockPlatePointCost(k)));
  }
  GSLog("cards: %d of %d unlocked", int(unlocked), int(cards.size()));
  // What the cards open, as the refresh wrote it.
  for (const char* t : kContentTables) {
    const u32 table = (u32(u8(t[0])) << 24) | (u32(u8(t[1])) << 16) | (u32(u8(t[2])) << 8) | u32(u8(t[3]));
    u32 digest = 0, rows = 0;
    if (FeTableDigest(table, &digest, &rows))
      GSLog("cards: content %s rows %u digest %08x", t, unsigned(rows), unsigned(digest));
  }
}

bool FeCardsBuy(s32 number, s32 level) {
  const KalvonCardT card = KalvonCard(number, level);
  const s32 price = UnlockPlatePointCost(card);
  const bool bought = UnlockPurchaseCard(card) != 0;
  StylePointsManagerC* bank = StylePointsManagerC::Instance();
  GSLog("cards: card %d level %d %s (price %d, %d points left)", int(number), int(level),
        bought ? "bought" : "not bought", int(price), bank ? int(bank->AvailablePoints()) : 0);
  return bought;
}
