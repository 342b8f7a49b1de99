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
