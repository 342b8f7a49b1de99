// Career, season and game modes is not built yet: what the race statistics
// ask of the career's drivers, economy and ratings answers from this table
// (every call journaled, queries neutral).
#include "Source/Common/absent/absent.h"
#include "game/modes/seasonmgr.h"

namespace {
// Stands in for the career's drivers, economy and ratings by giving each call in the table a body
// that writes its arguments as text and hands them, with its name, to g_absent. Queries return the
// table's answer converted to their own type. The name in each body must stay spelt as in the
// table. careerratings.cpp defines the same rating functions, so a program can link only one of
// the two files.
constexpr AbsentCallT kCalls[] = {
    {"HiredDriverManagerC::IsBackupDriver", ABSENT_FREE, "Hired"},
    {"HiredDriverManagerC::SetLastRaceId", ABSENT_FREE, "Hired"},
    {"HiredDriverManagerC::SetLastRaceEarnings", ABSENT_FREE, "Hired"},
    {"HiredDriverManagerC::SetLastRaceEndPosition", ABSENT_FREE, "Hired"},
    {"EconomyManagerC::Deposit", ABSENT_FREE, "Economy"},
    {"EconomyManagerC::SetBalance", ABSENT_FREE, "Economy"},
    {"CareerPlayerRatingsUpdateAfterCharity", ABSENT_FREE, "Career"},
    {"CareerPlayerRatingsGetPrestige", ABSENT_FREE, "Career"},
    {"CareerPlayerRatingsGetPrestigeLevel", ABSENT_FREE, "Career"},
    {"CareerPlayerRatingsGetHvsV", ABSENT_FREE, "Career"},
    {"CareerPlayerRatingsGetFanSupport", ABSENT_FREE, "Career"},
    {"CareerPlayerRatingsGetNumAllies", ABSENT_FREE, "Career"},
    {"CareerPlayerRatingsGetNumGrudges", ABSENT_FREE, "Career"},
};
AbsentTableC g_absent(14, "Career, season and game modes", "game/modes", kCalls);

// The second value is 64 bits wide so that both callers' types print true: an unsigned 3000000000
// stays positive and a position of -1 stays -1.
u32 CallWith(const char* name, s32 a, s64 b) {
  char arg[kAbsentArgSize];
  std::snprintf(arg, sizeof arg, "%d %lld", int(a), static_cast<long long>(b));
  return g_absent.CallArg(name, arg);
}
}  // namespace

u8 HiredDriverManagerC::IsBackupDriver(s32 driverId) {
  // Sixteen characters hold any s32: at most eleven for the number and its sign, plus the end
  // mark.
  char arg[16];
  std::snprintf(arg, sizeof arg, "%d", int(driverId));
  return u8(g_absent.CallArg("HiredDriverManagerC::IsBackupDriver", arg));
}
void HiredDriverManagerC::SetLastRaceId(s32 driverId, u32 raceId) {
  CallWith("HiredDriverManagerC::SetLastRaceId", driverId, raceId);
}
void HiredDriverManagerC::SetLastRaceEarnings(s32 driverId, u32 amount) {
  CallWith("HiredDriverManagerC::SetLastRaceEarnings", driverId, amount);
}
void HiredDriverManagerC::SetLastRaceEndPosition(s32 driverId, s32 position) {
  CallWith("HiredDriverManagerC::SetLastRaceEndPosition", driverId, position);
}
void EconomyManagerC::Deposit(s32 amount, u32 kind, s32 series) {
  char arg[kAbsentArgSize];
  // Unpacks the kind from the top byte down, so 0x41424344 is journaled as "ABCD"; the last 0 ends
  // the text for %s.
  const char id[5] = {char(kind >> 24), char(kind >> 16), char(kind >> 8), char(kind), 0};
  std::snprintf(arg, sizeof arg, "%d %s %d", int(amount), id, int(series));
  g_absent.CallArg("EconomyManagerC::Deposit", arg);
}
void EconomyManagerC::SetBalance(s32 balance) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%d", int(balance));
  g_absent.CallArg("EconomyManagerC::SetBalance", arg);
}
void CareerPlayerRatingsUpdateAfterCharity(u16 raceId) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%u", unsigned(raceId));
  g_absent.CallArg("CareerPlayerRatingsUpdateAfterCharity", arg);
}
// The queries from here on take no arguments, so they use Call and journal no argument text.
int CareerPlayerRatingsGetPrestige() { return int(g_absent.Call("CareerPlayerRatingsGetPrestige")); }
s32 CareerPlayerRatingsGetPrestigeLevel() { return s32(g_absent.Call("CareerPlayerRatingsGetPrestigeLevel")); }
s32 CareerPlayerRatingsGetHvsV() { return s32(g_absent.Call("CareerPlayerRatingsGetHvsV")); }
s32 CareerPlayerRatingsGetFanSupport() { return s32(g_absent.Call("CareerPlayerRatingsGetFanSupport")); }
s32 CareerPlayerRatingsGetNumAllies() { return s32(g_absent.Call("CareerPlayerRatingsGetNumAllies")); }
s32 CareerPlayerRatingsGetNumGrudges() { return s32(g_absent.Call("CareerPlayerRatingsGetNumGrudges")); }
