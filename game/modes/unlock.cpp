// Reward cards. The cards are game data ('DRAC'); which of them are unlocked
// is the saved table 'DCLU', one row per card number with the highest level
// unlocked and whether it is switched on. Everything a card opens (races,
// tracks, drivers, sponsors, paint kits, challenges) is derived again from
// those rows by the refresh after every load, so only 'DCLU' needs saving.
#include "game/modes/unlock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "Source/Common/q7db/q7db.h"
#include "game/flow/gsflow.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/stylepoints.h"

namespace {
// Cards.
constexpr auto kSqlUnlockedAt = modesdb::Tokenise(
    "select count(*) into \x85 from 'DCLU' where 'NDRC' = \x82 and 'LVLC' >= \x82");
constexpr auto kSqlSwitchedOn = modesdb::Tokenise("select 'EDRC' into \x83 from 'DCLU' where 'NDRC' = \x82");
constexpr auto kSqlSetLevel = modesdb::Tokenise("update 'DCLU' set 'LVLC' = \x82 where 'NDRC' = \x82");
constexpr auto kSqlAddUnlocked =
    modesdb::Tokenise("insert into 'DCLU' set 'NDRC' = \x82 and 'LVLC' = \x82 and 'EDRC' = 1");
constexpr auto kSqlRelock = modesdb::Tokenise("delete from 'DCLU' where 'NDRC' = \x82 and 'LVLC' = \x82");
constexpr auto kSqlCard = modesdb::Tokenise(
    "select 'TDRC' into \x82 and 'MRPC' into \x82 and 'DROU' into \x82 from 'DRAC' where 'NDRC' = \x82 and "
    "'LVLC' = \x82");
constexpr auto kSqlPrice =
    modesdb::Tokenise("select 'TPTS' into \x82 from 'DRAC' where 'NDRC' = \x82 and 'LVLC' = \x82");
constexpr auto kSqlAllCards = modesdb::Tokenise("declare \x8A cursor for select * from 'DRAC' where 'LVLC' >= 0");
constexpr auto kSqlCardsOfType = modesdb::Tokenise("declare \x8A cursor for select * from 'DRAC' where 'TDRC' = \x82");
constexpr auto kSqlNextCard = modesdb::Tokenise(
    "fetch next \x8A 'NDRC' into \x82 and 'LVLC' into \x82 and 'TDRC' into \x82 and 'MRPC' into \x82 and "
    "'DROU' into \x82");

// Content.
constexpr auto kSqlSetRaceOpen = modesdb::Tokenise("update 'ECAR' set 'LESR' = \x82 where 'DIAR' = \x82");
constexpr auto kSqlRaceTrack = modesdb::Tokenise("select 'DIRT' into \x82 from 'ECAR' where 'DIAR' = \x82");
constexpr auto kSqlOpenRacesAt =
    modesdb::Tokenise("select count(*) into \x85 from 'ECAR' where 'DIRT' = \x82 and 'LESR' != 0");
constexpr auto kSqlSetTrackOpen = modesdb::Tokenise("update 'KCRT' set 'LEST' = \x83 where 'DIRT' = \x82");
constexpr auto kSqlSetSpecialRace = modesdb::Tokenise("update 'ECAR' set 'WNCR' = \x83 where 'DIAR' = \x82");
constexpr auto kSqlClearSelectable = modesdb::Tokenise("delete from 'RDLU'");
constexpr auto kSqlNextCar = modesdb::Tokenise("fetch next \x8A 'DIRC' into \x82");
constexpr auto kSqlFastUnlocked = modesdb::Tokenise(
    "declare \x8A fastcursor for select 'NDRC' into \x82 and 'LVLC' into \x82 and 'EDRC' into \x83 from 'DCLU'");
constexpr auto kSqlFastCards = modesdb::Tokenise(
    "declare \x8A fastcursor for select 'NDRC' into \x82 and 'LVLC' into \x82 and 'TDRC' into \x82 and 'MRPC' into "
    "\x82 and 'DROU' into \x82 from 'DRAC'");
constexpr auto kSqlFastSelectableCars = modesdb::Tokenise(
    "declare \x8A fastcursor for select 'DIRC' into \x82 from 'SRAC' where 'PYTC' != 3 and 'PYTC' != 255");
constexpr auto kSqlFastListed = modesdb::Tokenise("declare \x8A fastcursor for select 'DIRC' into \x82 from 'RDLU'");
constexpr auto kSqlGroupCars = modesdb::Tokenise("declare \x8A cursor for select * from 'SRAC' where 'DIGC' = \x82");
constexpr auto kSqlDropSelectable = modesdb::Tokenise("delete from 'RDLU' where 'DIRC' = \x82");
constexpr auto kSqlAddSelectable = modesdb::Tokenise("insert into 'RDLU' set 'DIRC' = \x82");
constexpr auto kSqlIsSelectable = modesdb::Tokenise("select count(*) into \x85 from 'RDLU' where 'DIRC' = \x82");
constexpr auto kSqlSponsor = modesdb::Tokenise("update 'NOPS' set 'AVAI' = \x83 where 'DIPS' = \x82");
constexpr auto kSqlPaintKit = modesdb::Tokenise("update 'SRCC' set 'AVAI' = \x83 where 'DIKS' = \x82");
constexpr auto kSqlChallengeOpen =
    modesdb::Tokenise("update 'LAHC' set 'CBHC' = 1 and 'LBHC' = 1 where 'DILC' = \x82");
constexpr auto kSqlChallengeShut = modesdb::Tokenise("update 'LAHC' set 'CBHC' = 0 where 'DILC' = \x82");
constexpr auto kSqlLegendCars = modesdb::Tokenise("declare \x8A cursor for select * from 'SRAC' where 'TACD' = 2");
constexpr auto kSqlSetEligible = modesdb::Tokenise("update 'PMRC' set 'CRCC' = \x83 where 'DIRC' = \x82");
constexpr auto kSqlPhysicalTrack = modesdb::Tokenise("select 'DHPT' into \x82 from 'KCRT' where 'DIRT' = \x82");
constexpr auto kSqlLocalPlayers = modesdb::Tokenise("select 'LLPN' into \x83 from 'FNIG'");
constexpr auto kSqlRaceOfGroup = modesdb::Tokenise(
    "select 'ECAR'.'TINR' into \x83 and 'KCRT'.'GFCT' into \x83 and 'ECAR'.'DIRT' into \x82 from 'ECAR' inner join "
    "'KCRT' on 'KCRT'.'DIRT' = 'ECAR'.'DIRT' where 'ECAR'.'DIAR' = \x82");
constexpr auto kSqlOpenerRaceAt = modesdb::Tokenise(
    "select 'KCRT'.'DHPT' into \x82 and 'ECAR'.'YTSA' into \x80 from 'ECAR' inner join 'KCRT' on "
    "'KCRT'.'DIRT' = 'ECAR'.'DIRT' where 'ECAR'.'DIAR' = \x82");
constexpr auto kSqlNames = modesdb::Tokenise("declare \x8A cursor for select * from 'TSUC'");
constexpr auto kSqlNextName = modesdb::Tokenise("fetch next \x8A 'SLUC' into \x88 and 'NDRC' into \x82");
constexpr auto kSqlSetPrestige = modesdb::Tokenise("update 'RLPC' set 'RPLP' = \x82");
constexpr auto kSqlSetFans = modesdb::Tokenise("update 'RLPC' set 'SAFC' = \x82");

constexpr u32 TableId(const char (&id)[5]) {
  return (u32(u8(id[0])) << 24) | (u32(u8(id[1])) << 16) | (u32(u8(id[2])) << 8) | u32(u8(id[3]));
}
constexpr u32 kGameDb = TableId("vrdb");
constexpr u32 kChallenges = TableId("LAHC");

// Group cards: unlocking one unlocks every card of a type (or the night races).
constexpr s32 kAllRacesCard = 231;
constexpr s32 kAllSchemesCard = 230;
constexpr s32 kAllPrefabsCard = 225;
constexpr s32 kAllSponsorsCard = 226;
constexpr s32 kNightRacesCard = 255;
// The two special races and the cards that open them.
constexpr s32 kSpecialRaceCard1 = 54, kSpecialRace1 = 84;
constexpr s32 kSpecialRaceCard2 = 55, kSpecialRace2 = 188;
// A race card with this second parameter is left out of the group unlocks.
constexpr s32 kNotInGroups = 255;
// A track of this configuration is a road course.
constexpr s32 kRoadCourse = 3;
// The refresh's order of card types (the second kind of driver card is not
// refreshed).
constexpr s32 kRefreshOrder[] = {CARD_DRIVER, CARD_PAINT_SCHEME, CARD_RACE,   CARD_VIDEO,
                                 CARD_SPONSOR, CARD_PREFAB_CAR,  CARD_QUALIFY, CARD_CHALLENGE};

struct TrackCardT {
  s32 track;
  s32 card;
};
constexpr TrackCardT kTrackUnlocksCard[] = {{11, 28}, {15, 31}, {22, 38}, {16, 39}, {24, 43}};

// The hidden names' codes: the name table lists them with these numbers in
// place of a card number.
constexpr s32 kCodeMoney = -1;
constexpr s32 kCodePrestige = -2;
constexpr s32 kCodeFans = -3;
constexpr s32 kCodeAllCards = -4;
constexpr s32 kMoneyCode = 10000000;
constexpr s32 kPrestigeCode = 2000000;
constexpr s32 kFansCode = 10000000;
// The full name: at most 15 characters of each name, a space and the end.
constexpr size_t kFullName = 64;
// Room for a name row's text (its column holds up to 256 characters).
constexpr size_t kNameRow = 1024;

struct CardRowT {
  s32 number = 0, level = 0, type = 0, param = 0, param2 = 0;
};

// Walks the cards a declare statement selects, in table order.
template <class F, class... A>
void ForCards(const char* declare, F&& f, A... args) {
  modesdb::Cursor c(declare, args...);
  CardRowT r;
  while (c.Fetch(kSqlNextCard, &r.number, &r.level, &r.type, &r.param, &r.param2)) f(r);
}

bool IsEnabled(KalvonCardT card) {
  if (UnlockIsCardLocked(card)) return false;
  u8 on = 0;
  modesdb::Run(kSqlSwitchedOn, &on, KalvonCardNumber(card));
  return on != 0;
}

void RefreshRace(s32 race, bool enabled) {
  modesdb::Run(kSqlSetRaceOpen, s32(enabled), race);
  s32 track = -1;
  if (modesdb::Run(kSqlRaceTrack, &track, race) != QDB_ERROR_NONE) return;
  u32 open = 0;
  modesdb::Run(kSqlOpenRacesAt, &open, track);
  modesdb::Run(kSqlSetTrackOpen, u32(open > 0), track);
}

void SetSelectable(s32 car, bool enabled) {
  modesdb::Run(kSqlDropSelectable, car);
  if (enabled) modesdb::Run(kSqlAddSelectable, car);
}

void RefreshDriver(const CardRowT& c, bool enabled) {
  if (c.param2 == 0) {
    SetSelectable(c.param, enabled);
    return;
  }
  modesdb::Cursor cars(kSqlGroupCars, c.param);
  s32 car = 0;
  while (cars.Fetch(kSqlNextCar, &car)) SetSelectable(car, enabled);
}

void RefreshChallenge(s32 challenge, bool enabled) {
  if (QDbTblExists(kGameDb, kChallenges) != QDB_ERROR_NONE) return;
  modesdb::Run(enabled ? kSqlChallengeOpen : kSqlChallengeShut, challenge);
}

// The refresh handler of the card's type. False for a type past the table.
bool RefreshCard(const CardRowT& c, bool enabled) {
  switch (c.type) {
    case CARD_RACE: RefreshRace(c.param, enabled); return true;
    case CARD_DRIVER:
    case CARD_DRIVER2: RefreshDriver(c, enabled); return true;
    case CARD_SPONSOR: modesdb::Run(kSqlSponsor, u32(enabled), c.param); return true;
    case CARD_PREFAB_CAR: modesdb::Run(kSqlPaintKit, u32(enabled), c.param); return true;
    case CARD_CHALLENGE: RefreshChallenge(c.param, enabled); return true;
    case CARD_QUALIFY:
    case CARD_PAINT_SCHEME:
    case CARD_VIDEO: return true;
    default: return false;
  }
}

void UnlockAllCardsOfType(s32 type) {
  auto unlock = [](const CardRowT& c) { UnlockCard(KalvonCard(c.number, c.level), 0); };
  if (type < 0)
    ForCards(kSqlAllCards, unlock);
  else
    ForCards(kSqlCardsOfType, [&](const CardRowT& c) {
      if (c.level >= 0) unlock(c);
    }, type);
}

// Opens the first locked race card on the track's physical track (races of
// ordinary points events only), or else the track's own card.
void UnlockRace(s32 track) {
  s32 physical = -1;
  if (modesdb::Run(kSqlPhysicalTrack, &physical, track) != QDB_ERROR_NONE) return;
  bool opened = false;
  ForCards(kSqlCardsOfType, [&](const CardRowT& c) {
    if (opened || c.level < 0 || c.param2 == kNotInGroups) return;
    s32 at = -1;
    s8 kind = -1;
    if (modesdb::Run(kSqlOpenerRaceAt, &at, &kind, c.param) != QDB_ERROR_NONE || kind != 0 || at != physical) return;
    const KalvonCardT card = KalvonCard(c.number, c.level);
    if (!UnlockIsCardLocked(card)) return;
    UnlockCard(card, 1);
    opened = true;
  }, s32(CARD_RACE));
  if (opened) return;
  for (const TrackCardT& t : kTrackUnlocksCard)
    if (t.track == track) UnlockCard(KalvonCard(t.card, 0), 1);
}

bool SameText(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

void (*g_refreshTrace)() = nullptr;
}  // namespace

void UnlockAllRacesOfType(LockedRaceTypeE type) {
  ForCards(kSqlCardsOfType, [&](const CardRowT& c) {
    u8 night = 0, layout = 0;
    s32 track = -1;
    if (modesdb::Run(kSqlRaceOfGroup, &night, &layout, &track, c.param) != QDB_ERROR_NONE) return;
    if ((type == LOCKED_RACE_NIGHT && night) || (type == LOCKED_RACE_ROAD_COURSE && layout == kRoadCourse))
      UnlockRace(track);
  }, s32(CARD_RACE));
}

u8 UnlockIsCardLocked(KalvonCardT card) {
  u32 rows = 0;
  const QDbErrorE e = modesdb::Run(kSqlUnlockedAt, &rows, KalvonCardNumber(card), KalvonCardLevel(card));
  return !(e == QDB_ERROR_NONE && rows > 0);
}

u8 UnlockCard(KalvonCardT card, u8) {
  if (!UnlockIsCardLocked(card)) return 0;
  const s32 number = KalvonCardNumber(card), level = KalvonCardLevel(card);
  // A card that cannot be marked (the table full) opens nothing: a group card
  // of its own group would otherwise unlock itself again without end.
  if (modesdb::RunCount(kSqlSetLevel, level, number) == 0 &&
      modesdb::Run(kSqlAddUnlocked, number, level) != QDB_ERROR_NONE) {
    GSLog("cards: card %d level %d cannot be marked unlocked; nothing opened", int(number), int(level));
    return 0;
  }
  CardRowT c;
  c.number = number;
  c.level = level;
  if (modesdb::Run(kSqlCard, &c.type, &c.param, &c.param2, number, level) != QDB_ERROR_NONE) return 0;
  // A type past the handlers (an edited table) refreshes nothing.
  if (!RefreshCard(c, true)) {
    GSLog("cards: card %d level %d has type %d, which has no refresh; skipped", int(number), int(level), int(c.type));
    return 0;
  }
  switch (number) {
    case kAllRacesCard: UnlockAllCardsOfType(CARD_RACE); break;
    case kAllSchemesCard: UnlockAllCardsOfType(CARD_PAINT_SCHEME); break;
    case kAllPrefabsCard: UnlockAllCardsOfType(CARD_PREFAB_CAR); break;
    case kAllSponsorsCard: UnlockAllCardsOfType(CARD_SPONSOR); break;
    case kNightRacesCard: UnlockAllRacesOfType(LOCKED_RACE_NIGHT); break;
    default: break;
  }
  return 1;
}

void UnlockRelockCard(KalvonCardT card) {
  modesdb::Run(kSqlRelock, KalvonCardNumber(card), KalvonCardLevel(card));
}

void UnlockAllCards() { UnlockAllCardsOfType(-1); }

s32 UnlockPlatePointCost(KalvonCardT card) {
  s32 price = -1;
  if (modesdb::Run(kSqlPrice, &price, KalvonCardNumber(card), KalvonCardLevel(card)) != QDB_ERROR_NONE) return -1;
  return price;
}

u8 UnlockCanPurchaseCard(KalvonCardT card) {
  // A card already unlocked, or priced below 0 (an edited table), is not for
  // sale: the points would go and nothing come of them.
  const s32 price = UnlockPlatePointCost(card);
  StylePointsManagerC* bank = StylePointsManagerC::Instance();
  if (price < 0 || !bank || !UnlockIsCardLocked(card)) return 0;
  return bank->CanPurchase(price);
}

u8 UnlockPurchaseCard(KalvonCardT card) {
  if (!UnlockCanPurchaseCard(card)) return 0;
  if (!StylePointsManagerC::Instance()->Purchase(UnlockPlatePointCost(card))) return 0;
  UnlockCard(card, 1);
  return 1;
}

void UnlockSetRefreshTrace(void (*trace)()) { g_refreshTrace = trace; }

// The refresh reads the cards, the unlocked rows, the cars and the list once
// each, works out the selectable cars in memory and writes the list only
// when it changes (after a load it seldom does): it runs after every load.
void UnlockRefresh() {
  if (g_refreshTrace) g_refreshTrace();
  struct UnlockedT {
    s32 number, level;
    u8 on;
  };
  std::vector<UnlockedT> unlocked;
  {
    UnlockedT u{};
    modesdb::FastCursor rows(kSqlFastUnlocked, &u.number, &u.level, &u.on);
    while (rows.Next()) unlocked.push_back(u);
  }
  // As UnlockIsCardLocked and the switch of the number's first row.
  auto enabled = [&](const CardRowT& c) {
    bool reached = false;
    for (const UnlockedT& u : unlocked) reached = reached || (u.number == c.number && u.level >= c.level);
    if (!reached) return false;
    for (const UnlockedT& u : unlocked)
      if (u.number == c.number) return u.on != 0;
    return false;
  };
  std::vector<CardRowT> cards;
  {
    CardRowT r;
    modesdb::FastCursor rows(kSqlFastCards, &r.number, &r.level, &r.type, &r.param, &r.param2);
    while (rows.Next()) cards.push_back(r);
  }
  std::vector<s32> selectable, listed;
  {
    s32 car = 0;
    modesdb::FastCursor rows(kSqlFastSelectableCars, &car);
    while (rows.Next()) selectable.push_back(car);
  }
  {
    s32 car = 0;
    modesdb::FastCursor rows(kSqlFastListed, &car);
    while (rows.Next()) listed.push_back(car);
  }
  for (s32 type : kRefreshOrder) {
    for (const CardRowT& c : cards) {
      if (c.type != type) continue;
      const bool on = enabled(c);
      if (type != CARD_DRIVER) {
        RefreshCard(c, on);
        continue;
      }
      // A driver card takes its car (or group) out of the list and, when
      // enabled, puts it back at the end.
      auto set = [&](s32 car) {
        selectable.erase(std::remove(selectable.begin(), selectable.end(), car), selectable.end());
        if (on) selectable.push_back(car);
      };
      if (c.param2 == 0) {
        set(c.param);
      } else {
        modesdb::Cursor group(kSqlGroupCars, c.param);
        s32 car = 0;
        while (group.Fetch(kSqlNextCar, &car)) set(car);
      }
    }
  }
  std::vector<s32> want = selectable;
  std::sort(want.begin(), want.end());
  std::sort(listed.begin(), listed.end());
  if (want == listed) return;
  modesdb::Run(kSqlClearSelectable);
  for (s32 car : selectable) modesdb::Run(kSqlAddSelectable, car);
}

u8 UnlockIsCarSelectable(s32 carId) {
  u32 rows = 0;
  return modesdb::Run(kSqlIsSelectable, &rows, carId) == QDB_ERROR_NONE && rows > 0;
}

u8 UnlockIsSkinSelectable(s32 driverId, s32 skin) {
  bool found = false, enabled = true;
  ForCards(kSqlCardsOfType, [&](const CardRowT& c) {
    if (found || c.param != driverId || c.param2 != skin) return;
    found = true;
    enabled = IsEnabled(KalvonCard(c.number, c.level));
  }, s32(CARD_PAINT_SCHEME));
  return enabled;
}

void UnlockRefreshTrackSelect() {
  u8 players = 0;
  modesdb::Run(kSqlLocalPlayers, &players);
  ForCards(kSqlCardsOfType, [&](const CardRowT& c) {
    RefreshRace(c.param, IsEnabled(KalvonCard(c.number, c.level)) && players > 0);
  }, s32(CARD_RACE));
  modesdb::Run(kSqlSetSpecialRace, u32(!UnlockIsCardLocked(KalvonCard(kSpecialRaceCard1, 0))), kSpecialRace1);
  modesdb::Run(kSqlSetSpecialRace, u32(!UnlockIsCardLocked(KalvonCard(kSpecialRaceCard2, 0))), kSpecialRace2);
}

void UnlockRefreshLegendDrivers() {
  modesdb::Cursor cars(kSqlLegendCars);
  s32 car = 0;
  while (cars.Fetch(kSqlNextCar, &car)) modesdb::Run(kSqlSetEligible, u32(UnlockIsCarSelectable(car)), car);
}

s32 UnlockApplyQualifyCard(s32, s32* position, s32 trackId) {
  s32 physical = -1;
  if (modesdb::Run(kSqlPhysicalTrack, &physical, trackId) != QDB_ERROR_NONE) return 0;
  bool pole = false;
  ForCards(kSqlCardsOfType, [&](const CardRowT& c) {
    if (!pole && c.param == physical && IsEnabled(KalvonCard(c.number, c.level))) pole = true;
  }, s32(CARD_QUALIFY));
  if (!pole) return 0;
  if (position) *position = 0;
  return 1;
}

u8 UnlockFantasyDriver(const char* first, const char* last) {
  first = first ? first : "";
  last = last ? last : "";
  if (!*first && !*last) return 0;
  char full[kFullName];
  const int n = *first && *last ? std::snprintf(full, sizeof full, "%s %s", first, last)
                                 : std::snprintf(full, sizeof full, "%s", *first ? first : last);
  // A name longer than the buffer is no name of the list.
  if (n < 0 || size_t(n) >= sizeof full) return 1;
  struct NameT {
    char text[kNameRow];
    s32 number;
  };
  auto walk = [&](auto&& f) {
    modesdb::Cursor names(kSqlNames);
    NameT row{};
    while (names.Fetch(kSqlNextName, row.text, &row.number)) {
      row.text[kNameRow - 1] = 0;
      if (SameText(row.text, full)) f(row.number);
      std::memset(row.text, 0, sizeof row.text);
    }
  };
  walk([](s32 number) {
    if (number >= 0) UnlockCard(KalvonCard(number, 0), 1);
  });
  walk([](s32 code) {
    switch (code) {
      case kCodeMoney: EconomyManagerC::SetBalance(EconomyManagerC::GetBalance() + kMoneyCode); break;
      case kCodePrestige: modesdb::Run(kSqlSetPrestige, kPrestigeCode); break;
      case kCodeFans: modesdb::Run(kSqlSetFans, kFansCode); break;
      case kCodeAllCards:
        UnlockAllCards();
        UnlockRelockCard(KalvonCard(kSpecialRaceCard1, 0));
        UnlockRelockCard(KalvonCard(kSpecialRaceCard2, 0));
        break;
      default: break;
    }
  });
  return 1;
}
