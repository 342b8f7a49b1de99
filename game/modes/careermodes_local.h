// What the career modules ask of each other and of the other modes.
#pragma once
#include "platform/types.h"

namespace careermodes {
// A career player founds a team in a series: its calendar, its past events,
// the first sponsor offers and the player's own car in plain paint.
void EnterOwnedSeries(s32 series);
// The career's money after a race of the player's own car or of his hired
// backup driver's (the season record's step for a career).
void SeasonRecordMoney(s32 driver, s32 series, s32 finish, s32 earnings);
// Money held to the balance's limits.
inline s32 ClampMoney(s64 v) { return s32(v < -999999999 ? -999999999 : v > 999999999 ? 999999999 : v); }
// Four-character column ids, first character in the top byte.
constexpr u32 Id(const char (&s)[5]) {
  return (u32(u8(s[0])) << 24) | (u32(u8(s[1])) << 16) | (u32(u8(s[2])) << 8) | u32(u8(s[3]));
}
inline u32 Id4(const char* s) {
  return (u32(u8(s[0])) << 24) | (u32(u8(s[1])) << 16) | (u32(u8(s[2])) << 8) | u32(u8(s[3]));
}
}  // namespace careermodes
