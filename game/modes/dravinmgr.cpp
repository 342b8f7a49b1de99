// The play-off: the last ten races of a season at fixed weeks, the player's
// ten contenders and starting rank, the rest of the top series out of
// contention, and the style points of a title won the hard way.
#include <algorithm>
#include <vector>

#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/racemodes.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/speedzone.h"

namespace {
// The \x82 marks are filled in order from the arguments of modesdb::Run: here the driver comes out
// through the first and the rank goes in through the second.
constexpr auto kSqlContender = modesdb::Tokenise("select 'DIRD' into \x82 from 'RDHC' where 'KNRC' = \x82");
constexpr auto kSqlOthers = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where "
    "'PMRC'.'CRCC' = 1 and 'SRAC'.'SRES' = 0 and 'SRAC'.'TACD' != 2 and 'SRAC'.'TACD' != 4 order by 'SRAC'.'POPD' "
    "desc");
constexpr auto kSqlFetchOther = modesdb::Tokenise("fetch next \x8A 'PMRC'.'DIRD' into \x82");
constexpr auto kSqlWipeSeason = modesdb::Tokenise("delete from 'SSRD'");
// The six marks take driver, year, rank, rank again, points and the zero-based place in the field,
// so the arguments of the Run call in DravinMgrInitDriverInfo must keep that order.
constexpr auto kSqlInsert = modesdb::Tokenise(
    "insert into 'SSRD' set 'DIRD' = \x82 and 'RAEY' = \x82 and 'SRES' = 0 and 'NRAE' = 0 and 'KNRC' = \x82 and "
    "'KRCP' = \x82 and 'TNPC' = \x82 and 'NIFR' = 24 and 'RTSR' = 24 and 'DIRF' = \x82 and 'SPRF' = 0");
constexpr auto kSqlSettings = modesdb::Tokenise("select 'FIDS' into \x80 and 'TIPS' into \x80 and 'MADS' into \x80 from 'LPGC'");
constexpr auto kSqlPlayerRank = modesdb::Tokenise(
    "select 'RDHC'.'KNRC' into \x82 from 'RDHC' inner join 'PMRC' on 'PMRC'.'DIRD' = 'RDHC'.'DIRD' where "
    "'PMRC'.'DILP' = 0");
constexpr auto kSqlLeader = modesdb::Tokenise("select 'DIRD' into \x82 from 'SSRD' where 'RAEY' = \x82 and 'KNRC' = 1");
constexpr auto kSqlPlayerDriver = modesdb::Tokenise("select 'DIRD' into \x82 from 'PMRC' where 'DILP' = 0");

struct Slot {
  u16 race;
  u8 week;
  u32 day;
};
// The ten play-off races, all with first practice, qualifying, happy hour and
// the race.
constexpr u16 kPlayoffSessions = 51;
// Each row is race, week, day. The weeks run from 31 to 40 without a gap, and only week 35 uses
// day 5.
constexpr Slot _DravinMgr_aSchedule[10] = {
    {28, 31, 6}, {40, 32, 6}, {18, 33, 6}, {30, 34, 6}, {17, 35, 5},
    {16, 36, 6}, {1, 37, 6},  {31, 38, 6}, {14, 39, 6}, {22, 40, 6},
};
constexpr u8 kContenders = 10;

// Skill points: a value by setting, times the term's factor.
constexpr s32 kSkillValues[] = {50, 70, 100};
constexpr s32 kSkillFactor = 50;
constexpr s32 kPitValues[] = {50, 100};
constexpr s32 kPitFactor = 10;
constexpr s32 kDamageValues[] = {50, 75, 100};
constexpr s32 kDamageFactor = 10;
constexpr s32 kRankFactor = 100;
constexpr s32 kAssistValues[] = {100, 70, 35, 35};
constexpr s32 kAssistFactor = 30;

// Starts at 1, the lowest rank the setter lets through, so a reader gets a valid rank even before
// anything is set.
u8 _DravinMgr_uPlayersInitialRank = 1;
u8 _DravinMgr_bContinueToNextRace = 0;

// A setting outside its table earns nothing, and the log says which.
template <size_t N>
s32 Term(const s32 (&values)[N], s32 index, s32 factor, const char* name) {
  // N is deduced from the table passed in, so the bound follows when a table gains or loses an
  // entry.
  if (index < 0 || size_t(index) >= N) {
    GSLog("play-off: %s %d has no skill-point entry; it counts 0", name, int(index));
    return 0;
  }
  return values[index] * factor;
}
}  // namespace

void DravinMgrCreateSchedule() {
  // Clearing first lets this run again without adding the ten races twice.
  SeasonScheduleC::Clear();
  for (const Slot& s : _DravinMgr_aSchedule) {
    SeasonAppointmentT a{};
    a.raceId = s.race;
    a.sessions = kPlayoffSessions;
    a.week = s.week;
    a.day = s.day;
    SeasonScheduleC::AddAppointment(&a);
  }
}

void DravinMgrInitDriverInfo() {
  std::vector<s32> field;
  for (s32 rank = 1; rank <= kContenders; ++rank) {
    // Reset for every rank, so a rank with no contender stays -1 and does not repeat the driver
    // before it. The -1 is still pushed, because a driver's index in the field plus one is the
    // rank.
    s32 driver = -1;
    modesdb::Run(kSqlContender, &driver, rank);
    field.push_back(driver);
  }
  // Never below ten, so the contenders fit even when the series' own field is smaller.
  const size_t n = size_t(std::max(GameGetMaxNumRacersForSeriesPointsRace(0), s32(kContenders)));
  {
    // The most popular cars take the places right after the contenders.
    modesdb::Cursor c(kSqlOthers);
    // The size test comes before the fetch, so no row is read once the field is full. The search
    // through the field keeps a contender who is also among the popular drivers from being entered
    // twice.
    s32 driver = 0;
    while (field.size() < n && c.Fetch(kSqlFetchOther, &driver))
      if (std::find(field.begin(), field.end(), driver) == field.end()) field.push_back(driver);
  }
  // This removes the rows of all years, so the inserts below are the whole table afterwards.
  modesdb::Run(kSqlWipeSeason);
  const s32 year = SeasonDateC::GetCurYear();
  for (size_t i = 0; i < field.size(); ++i) {
    // An empty contender slot holds its rank but enters nobody.
    if (field[i] < 0) continue;
    const s32 rank = s32(i) + 1;
    // Contenders get their points from the season manager. The rest fall by 6 a rank, as rank 11
    // gets 2294 - 66 = 2228 and rank 12 gets 2222.
    const s32 points = rank <= kContenders ? s32(SeasonMgrGetInitialPointsForDravin(u8(rank))) : 2294 - 6 * rank;
    modesdb::Run(kSqlInsert, field[i], year, rank, rank, points, s32(i));
  }
}

u8 DravinMgrGetPlayersInitialRank() { return _DravinMgr_uPlayersInitialRank; }

void DravinMgrSetPlayersInitialRank(s32 rank) {
  // Clamped before it is narrowed to u8: 300 becomes 10, where narrowing first would have made it
  // 44.
  _DravinMgr_uPlayersInitialRank = u8(std::clamp<s32>(rank, 1, kContenders));
}

// Sums five independent terms. Skill 2, pit mode 1, damage 2, rank 10 and assists 0 give 5000 +
// 1000 + 1000 + 1000 + 3000 = 11000. A higher rank number, meaning a start further back, is worth
// more.
s32 DravinMgrCalculateSkillPoints(s32 skill, s8 pitMode, s8 damage, u8 rank, u8 assists) {
  return Term(kSkillValues, skill, kSkillFactor, "skill level") + Term(kPitValues, pitMode, kPitFactor, "pit mode") +
         Term(kDamageValues, damage, kDamageFactor, "damage setting") + s32(rank) * kRankFactor +
         Term(kAssistValues, assists, kAssistFactor, "stability assist");
}

s32 DravinMgrCalculateSkillPoints() {
  s8 skill = 0, pits = 0, damage = 0;
  modesdb::Run(kSqlSettings, &skill, &pits, &damage);
  // The rank comes from the contender table, not from _DravinMgr_uPlayersInitialRank. If the
  // player has no row there it stays 0 and the rank term adds nothing.
  s32 rank = 0;
  modesdb::Run(kSqlPlayerRank, &rank);
  const s32 assists = GameGetStabilityControlType(0);
  return DravinMgrCalculateSkillPoints(skill, pits, damage, u8(rank), u8(assists));
}

// Pays the style points only when the active series' schedule is fully complete and the player's
// driver holds rank 1 for the current year.
void DravinMgrProcessRaceExit() {
  if (SeasonScheduleC::GetPctCompleteForVL(GameGetActiveSeries()) != 100) return;
  // The two defaults differ on purpose: if both lookups find nothing, -1 and -2 still do not match
  // and no title is paid.
  s32 leader = -1, player = -2;
  modesdb::Run(kSqlLeader, &leader, s32(SeasonDateC::GetCurYear()));
  modesdb::Run(kSqlPlayerDriver, &player);
  if (leader != player) return;
  if (StylePointsManagerC* bank = StylePointsManagerC::Instance()) bank->AddPoints(DravinMgrCalculateSkillPoints());
}

u8 DravinMgrGetContinueToNextRaceFlag() { return _DravinMgr_bContinueToNextRace; }
void DravinMgrSetContinueToNextRaceFlag(u8 on) { _DravinMgr_bContinueToNextRace = on; }
