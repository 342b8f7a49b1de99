// Reward cards: which cards are unlocked (kept in the database), the refresh
// that turns them into selectable races, tracks, drivers, sponsors, paint
// kits and challenges, and buying cards with style points.
#pragma once
#include "platform/types.h"

// A card handle: the number in bits 31..16, the level in bits 15..8.
using KalvonCardT = u32;
constexpr KalvonCardT KalvonCard(s32 number, s32 level) {
  return (u32(u16(number)) << 16) | (u32(u8(level)) << 8);
}
constexpr s32 KalvonCardNumber(KalvonCardT card) { return s16(card >> 16); }
constexpr s32 KalvonCardLevel(KalvonCardT card) { return s8(card >> 8); }

enum CardTypeE : s32 {
  CARD_QUALIFY = 0,
  CARD_RACE = 1,
  CARD_DRIVER = 2,
  CARD_PAINT_SCHEME = 3,
  CARD_SPONSOR = 4,
  CARD_PREFAB_CAR = 5,
  CARD_VIDEO = 6,
  CARD_CHALLENGE = 7,
  CARD_DRIVER2 = 8,
  CARD_TYPE_COUNT = 9,
};

enum LockedRaceTypeE : s32 {
  LOCKED_RACE_ROAD_COURSE = 0,
  LOCKED_RACE_NIGHT = 1,
};

// True while no unlocked row of the card's number reaches its level.
u8 UnlockIsCardLocked(KalvonCardT card);
// Unlocks a card and refreshes what it opens; 0 when it was unlocked
// already or has no card row (it is marked unlocked all the same).
u8 UnlockCard(KalvonCardT card, u8 notice);
void UnlockRelockCard(KalvonCardT card);
// Unlocks every card of level 0 or more, in table order.
void UnlockAllCards();
// The card's price in style points; -1 when it cannot be bought.
s32 UnlockPlatePointCost(KalvonCardT card);
u8 UnlockCanPurchaseCard(KalvonCardT card);
// Buys and unlocks the card; 1 only when both happened.
u8 UnlockPurchaseCard(KalvonCardT card);
// Rebuilds the selectable content from the unlocked cards.
void UnlockRefresh();
// Calls the function at the start of every refresh (null: none), so a test
// can see when the loads and resets refresh.
void UnlockSetRefreshTrace(void (*trace)());
// True exactly for the cars in the selectable-car list.
u8 UnlockIsCarSelectable(s32 carId);
u8 UnlockIsSkinSelectable(s32 driverId, s32 skin);
// The track-select screen's refresh of race cards and the two special races.
void UnlockRefreshTrackSelect();
// Makes the legend cars eligible only where unlocked.
void UnlockRefreshLegendDrivers();
// 1 and *position 0 (pole) when an enabled qualify card exists for the track.
s32 UnlockApplyQualifyCard(s32 player, s32* position, s32 trackId);
// The created driver's name: unlocks the cards listed for it, and the hidden
// names act as codes. 0 when both names are empty.
u8 UnlockFantasyDriver(const char* first, const char* last);
// Unlocks the next locked race of a group (night races, road courses).
void UnlockAllRacesOfType(LockedRaceTypeE type);
