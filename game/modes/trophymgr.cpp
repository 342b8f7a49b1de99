// The trophy manager: a win records the race's trophy, a title the series'
// championship trophy, each with today's date, in the career's trophy table
// while a career runs and in the global one otherwise.
#include "game/modes/trophymgr.h"

#include <algorithm>
#include <iterator>

#include "game/modes/modesdb_local.h"
#include "game/modes/racemodes.h"
#include "game/race/cautionneeds.h"
#include "game/time/gametime.h"

u8 bDbUseCareerTrophyTable = 0;

namespace {
constexpr auto kSqlRaceTrophy = modesdb::Tokenise("select 'DIHT' into \x82 from 'ECAR' where 'DIAR' = \x85");
constexpr auto kSqlGlobalWon = modesdb::Tokenise("select 'AVAI' into \x83 from 'PORT' where 'DIHT' = \x82");
constexpr auto kSqlGlobalSet = modesdb::Tokenise(
    "update 'PORT' set 'AVAI' = 1 and 'RAEY' = \x85 and 'TNOM' = \x85 and 'YYAD' = \x85 where 'DIHT' = \x82");
constexpr auto kSqlGlobalAdd = modesdb::Tokenise(
    "insert into 'PORT' set 'DIHT' = \x82 and 'AVAI' = 1 and 'RAEY' = \x85 and 'TNOM' = \x85 and 'YYAD' = \x85");
constexpr auto kSqlCareerWon = modesdb::Tokenise("select 'DIHT' into \x82 from 'PRTC' where 'DIHT' = \x82");
constexpr auto kSqlCareerSet = modesdb::Tokenise(
    "update 'PRTC' set 'RAEY' = \x85 and 'TNOM' = \x85 and 'YYAD' = \x85 where 'DIHT' = \x82");
constexpr auto kSqlCareerAdd = modesdb::Tokenise(
    "insert into 'PRTC' set 'DIHT' = \x82 and 'RAEY' = \x85 and 'TNOM' = \x85 and 'YYAD' = \x85");
constexpr auto kSqlModel = modesdb::Tokenise("select 'MURT' into \x82 from 'KLMT' where 'DIHT' = \x82");
constexpr auto kSqlThumbnail = modesdb::Tokenise("select 'HTRT' into \x82 from 'KLMT' where 'DIHT' = \x82");
constexpr auto kSqlScale = modesdb::Tokenise("select 'SURT' into \x86 from 'KLMT' where 'DIHT' = \x82");

// Championship trophies of series 0-3.
constexpr s32 kChampionshipTrophy[] = {106, 41, 6, 84};
constexpr u32 kFirstVicLaneModel = 323;
constexpr s32 kLastModelStep = 143;  // twice the last model number shown
constexpr s32 kThumbnails = 125;
constexpr f32 kMinScale = 0.001f;

void _TrophyMgrUpdateDbForTrophy(s32 id) {
  if (TrophyMgrIsGenericTrophy(u32(id))) return;
  RealTimeDate_t today{};
  LLTIME_GetRealTimeDate(&today);
  const u32 year = u16(today.Year), month = u32(today.Month + 1), day = u32(today.Day);
  if (bDbUseCareerTrophyTable) {
    s32 row = 0;
    if (modesdb::Run(kSqlCareerWon, &row, id) == QDB_ERROR_NONE)
      modesdb::Run(kSqlCareerSet, year, month, day, id);
    else
      modesdb::Run(kSqlCareerAdd, id, year, month, day);
    return;
  }
  u8 won = 0;
  if (modesdb::Run(kSqlGlobalWon, &won, id) == QDB_ERROR_NONE)
    modesdb::Run(kSqlGlobalSet, year, month, day, id);
  else
    modesdb::Run(kSqlGlobalAdd, id, year, month, day);
}

s32 RaceTrophy(u16 raceId) {
  s32 id = kTrophyGeneric;
  modesdb::Run(kSqlRaceTrophy, &id, u32(raceId));
  return id;
}
}  // namespace

void TrophyMgrWinTrophy(u16 raceId) {
  // The open race of the all-star weekend earns nothing; its segments and
  // the opener's qualifying duels earn the generic trophy, never recorded.
  if (AllStarIsTorvaleOpen()) return;
  if (AllStarIsTorvale() || AllStarIsSorvic()) return;
  _TrophyMgrUpdateDbForTrophy(RaceTrophy(raceId));
}

void TrophyMgrWinChampionship(s32 series) {
  if (series < 0 || series >= s32(std::size(kChampionshipTrophy))) return;
  _TrophyMgrUpdateDbForTrophy(kChampionshipTrophy[series]);
}

u8 TrophyMgrIsGenericTrophy(u32 id) { return id == u32(kTrophyGeneric); }

u8 TrophyMgrIsTrophyUnlocked(s32 id) {
  if (TrophyMgrIsGenericTrophy(u32(id))) return 0;
  if (bDbUseCareerTrophyTable) {
    s32 row = 0;
    return modesdb::Run(kSqlCareerWon, &row, id) == QDB_ERROR_NONE;
  }
  u8 won = 0;
  if (modesdb::Run(kSqlGlobalWon, &won, id) != QDB_ERROR_NONE) return 0;
  return won != 0;
}

s32 TrophyMgrGetThumbnailId(s32 id) {
  if (id < -1) return -1;
  s32 thumbnail = -1;
  if (modesdb::Run(kSqlThumbnail, &thumbnail, id) != QDB_ERROR_NONE) return -1;
  return thumbnail < kThumbnails ? thumbnail : -1;
}

f32 TrophyMgrGetUIScale(s32 id) {
  f32 scale = 1.0f;
  if (modesdb::Run(kSqlScale, &scale, id) != QDB_ERROR_NONE) return 1.0f;
  // Written so that a scale that is not a number (an edited table) also
  // gives the least.
  return scale >= kMinScale ? scale : kMinScale;
}

void TrophyMgrGetVicLaneInfo(u16 raceId, u32* model, u32* animation, s32* third) {
  s32 m = 0;
  modesdb::Run(kSqlModel, &m, RaceTrophy(raceId));
  // Models past the last one and below the first (an edited table) show the
  // first; the step is worked in 64 bits so no value can overflow it.
  const s64 step = 2 * s64(m);
  *model = (m < 0 || step > kLastModelStep) ? kFirstVicLaneModel : kFirstVicLaneModel + u32(step);
  *animation = *model + 1;
  *third = 0;
}
