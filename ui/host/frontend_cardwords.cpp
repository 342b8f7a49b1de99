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
#include "game/modes/seasontestwords.h"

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

void FePoints() { SeasonTestPoints(); }

void FeCardsList() { SeasonTestCardsList(); }

bool FeCardsBuy(s32 number, s32 level) {
  const KalvonCardT card = KalvonCard(number, level);
  const s32 price = UnlockPlatePointCost(card);
  const bool bought = UnlockPurchaseCard(card) != 0;
  StylePointsManagerC* bank = StylePointsManagerC::Instance();
  GSLog("cards: card %d level %d %s (price %d, %d points left)", int(number), int(level),
        bought ? "bought" : "not bought", int(price), bank ? int(bank->AvailablePoints()) : 0);
  return bought;
}
