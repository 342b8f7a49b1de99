// Speed-zone screens: the challenge select (each type's levels, a level's
// card with its best result, the loaded challenge's briefing) and the
// results (medal, score, style points, the testing session's last laps).
#include <cstdio>
#include <cstring>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/allstar.h"
#include "game/modes/scenariorules.h"
#include "game/modes/speedzone.h"
#include "game/modes/stylepoints.h"
#include "game/modes/szscenario.h"
#include "game/race/racemonitor.h"
#include "game/world/car.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/uisutils.h"

namespace {

// The marks differ by type: \x88 takes text, \x82 an s32 and \x86 an f32. Text targets are passed
// without a size, so each buffer must be large enough for its column.
constexpr char kSqlTypeText[] =
    "select '1SDC' into \x88 and '2SDC' into \x88 and '3SDC' into \x88 from 'ITZS' where 'YTPS' = \x82";
constexpr char kSqlLevelRow[] =
    "select 'ISZS' into \x82 and 'TLGS' into \x82 and 'DIAR' into \x82 from 'CSZS' where 'YTPS' = \x82 and 'LKSS' = \x82";
constexpr char kSqlBest[] = "select 'SBRS' into \x86 and 'DEMS' into \x82 from 'SRZS' where 'ISZS' = \x82";
constexpr char kSqlRacePlace[] =
    "select 'KCRT'.'MNRT' into \x88 and 'KCRT'.'YTIC' into \x88 and 'ECAR'.'SRES' into \x82 from 'ECAR' "
    "inner join 'KCRT' on 'KCRT'.'DIRT' = 'ECAR'.'DIRT' where 'ECAR'.'DIAR' = \x82";
constexpr char kSqlLoadedRow[] =
    "select 'DIAR' into \x82 and 'TLGS' into \x82 and 'LVGS' into \x86 and 'LVSS' into \x86 and 'LVBS' into \x86 "
    "from 'CSZS' where 'ISZS' = \x82";
constexpr char kSqlLoadedText[] =
    "select '1SDC' into \x88 and '2SDC' into \x88 and '3SDC' into \x88 from 'CSZS' where 'ISZS' = \x82";

// Packs the four letters into one number with the first letter in the highest byte.
constexpr u32 kTypeEnum = 'Y' << 24 | 'T' << 16 | 'S' << 8 | 'E';
// Marks a time that does not exist. TimeText compares for equality, so the exact constant has to
// be used.
constexpr f32 kNoTime = -999.0f;
constexpr s32 kNoPoints = -999;
constexpr s32 kTestingType = 4;
constexpr s32 kTestingAllStarType = 6;
constexpr s32 kEndConditions = 3;

// The type and level of the last card shown, which message 6 of the select screen answers; both
// start at 0.
s32 s_iLastType = 0, s_iLastLevel = 0;

void TimeText(f32 seconds, char* out, size_t size) {
  // Times are printed in plain seconds, without minutes: 83.5 becomes "83.500".
  if (seconds == kNoTime) std::snprintf(out, size, "--:--.---");
  else std::snprintf(out, size, "%2.3f", double(seconds));
}
void PointsText(s32 points, char* out, size_t size) {
  if (points == kNoPoints) std::snprintf(out, size, "---");
  else std::snprintf(out, size, "%d Points", int(points));
}

struct LevelRowT {
  s32 id = 0, goal = 0, race = -1;
};
LevelRowT LevelRow(s32 type, s32 level) {
  LevelRowT r;
  // A failed query may have filled some of the fields, so the row goes back to its defaults: id 0,
  // goal 0, race -1.
  if (QDbCompilePerformOp(nullptr, kSqlLevelRow, &r.id, &r.goal, &r.race, type, level) != QDB_ERROR_NONE) r = LevelRowT{};
  return r;
}

struct PlaceT {
  char track[160] = {}, city[160] = {};
  s32 series = 0;
};
// Follows the same rule as LevelRow: a race that is not found gives empty texts and series 0,
// never half a row.
PlaceT RacePlace(s32 race) {
  PlaceT p;
  if (QDbCompilePerformOp(nullptr, kSqlRacePlace, p.track, p.city, &p.series, race) != QDB_ERROR_NONE) p = PlaceT{};
  return p;
}

void TypeName(s32 type, char* out) {
  char text[256] = {};
  DbGetEnumDisplay(kTypeEnum, type, text);
  // The caller's buffer must have room for 256 characters, because the size is fixed here and not
  // passed in.
  std::snprintf(out, 256, "%s", text);
}

// The race's all-star type, not the format being run (which stops at 5).
bool Testing() { return AllStarGetCurRaceAllStarType() == kTestingAllStarType; }

// The card of a level (select message 1).
void Card(s32 type, s32 level, FenraMessage* out) {
  char d[3][520] = {};
  QDbCompilePerformOp(nullptr, kSqlTypeText, d[0], d[1], d[2], type);
  const LevelRowT row = LevelRow(type, level);
  // A negative best means no result yet, so a stored result of 0 is still shown as a real one. A
  // failed query restores this start value.
  f32 best = -1.0f;
  s32 medal = 0;
  if (QDbCompilePerformOp(nullptr, kSqlBest, &best, &medal, row.id) != QDB_ERROR_NONE) best = -1.0f, medal = 0;
  char bestText[64];
  // The goal kind chooses the wording: nonzero is a time and 0 is points. A best of 83.5 reads
  // "83.500" in the first case and "83 Points" in the second.
  if (row.goal != 0) {
    if (best >= 0.0f) std::snprintf(bestText, sizeof bestText, "%2.3f", double(best));
    else std::snprintf(bestText, sizeof bestText, "--:--.---");
  } else {
    if (best >= 0.0f) std::snprintf(bestText, sizeof bestText, "%d Points", int(best));
    else std::snprintf(bestText, sizeof bestText, "No Points");
  }
  const PlaceT place = RacePlace(row.race);
  for (const char* t : d) out->AddStringCopy(t);
  out->AddInt(SpeedZoneMgrIsUnlocked(row.id));
  out->AddInt(row.goal);
  out->AddStringCopy(bestText);
  out->AddInt(medal);
  out->AddStringCopy(place.track);
  out->AddStringCopy(place.city);
  out->AddInt(place.series);
  // Remembered on each card, so that message 6 can tell the screen where the player last was.
  s_iLastType = type, s_iLastLevel = level;
}

// The loaded challenge's briefing (select message 4). Its row is found by
// the speed-zone id, which the framework scenario's id need not equal.
void Briefing(FenraMessage* out) {
  const SZScenarioC* s = SZScenario_pObj;
  // Without a loaded scenario the id is -1, and the briefing still sends its full set of fields
  // from the defaults.
  const s32 id = s ? s->GetSpeedZoneId() : -1;
  char name[256] = {};
  TypeName(s ? s->GetScenarioType() : -1, name);
  s32 race = -1, goal = 0;
  f32 goals[3] = {};
  if (QDbCompilePerformOp(nullptr, kSqlLoadedRow, &race, &goal, &goals[0], &goals[1], &goals[2], id) != QDB_ERROR_NONE)
    race = -1;
  char d[3][520] = {};
  QDbCompilePerformOp(nullptr, kSqlLoadedText, d[0], d[1], d[2], id);
  out->AddStringCopy(name);
  // Skill levels count from 0 inside the game and from 1 on the screen.
  out->AddInt(s ? s->GetSpeedzoneSkillLevel() + 1 : 1);
  out->AddInt(race);
  // The returned PlaceT is a temporary that ends with this statement, so its text must be taken
  // over during the call.
  out->AddStringCopy(RacePlace(race).track);
  for (const char* t : d) out->AddStringCopy(t);
  for (f32 g : goals) {
    char text[64];
    if (goal != 0) TimeText(g, text, sizeof text);
    else PointsText(s32(g), text, sizeof text);
    out->AddStringCopy(text);
  }
  const char* rules[kEndConditions] = {};
  u32 n = 0;
  if (s && s->GetRuleMgr()) n = s->GetRuleMgr()->GetRuleDescriptions(SCN_RULE_END, rules, kEndConditions);
  // Three fields are sent however many rules there are; a missing one becomes a blank, so the
  // field after them keeps its place.
  for (u32 i = 0; i < u32(kEndConditions); ++i) out->AddStringCopy(i < n && rules[i] ? rules[i] : " ");
  out->AddBool(Testing() ? 1 : 0);
}

// The finished challenge (results message 0).
void Results(FenraMessage* out) {
  SZScenarioC* s = SZScenario_pObj;
  // Without a scenario the same six fields go out in the same order, with no medal, title or
  // points.
  if (!s) {
    out->AddInt(0);
    out->AddStringCopy("");
    out->AddStringCopy("--:--.---");
    out->AddInt(0);
    out->AddInt(0);
    out->AddBool(Testing() ? 1 : 0);
    return;
  }
  // Must come before the medal, the score and the style points are read, because those depend on
  // whether the score still counts.
  if (s->EndImmediately()) s->InvalidateScore();
  const s32 medal = s->GetMedalLevel();
  char type[256], level[32], title[300], score[64];
  TypeName(s->GetScenarioType(), type);
  std::snprintf(level, sizeof level, "Level %u", unsigned(s->GetSpeedzoneSkillLevel() + 1));
  // The title has room for both parts: at most 255 and 31 characters plus the separator stay below
  // 300.
  std::snprintf(title, sizeof title, "%s - %s", type, level);
  if (s->IsTimeBased()) TimeText(s->GetTime(), score, sizeof score);
  else PointsText(s->GetPoints(), score, sizeof score);
  // The testing type earns no style points; for the others the skill level and the medal decide
  // them.
  const s32 style = s->GetScenarioType() == kTestingType
                        ? 0
                        : StylePointsManagerC::GetSpeedZonePoints(u8(s->GetSpeedzoneSkillLevel()), SpeedZone_MedalE(medal));
  out->AddInt(medal);
  out->AddStringCopy(title);
  out->AddStringCopy(score);
  out->AddInt(s->IsPointsBased());
  out->AddInt(style);
  out->AddBool(Testing() ? 1 : 0);
}

// Lets the handlers fill in answers without null checks. The discarded record is one shared
// object, cleared on each use, so it must not be kept beyond the call.
FenraMessage* Sink(FenraMessage* out) {
  static FenraMessage s_discard;
  if (out) return out;
  s_discard.Clear();
  return &s_discard;
}

}  // namespace

u8 MsgSpeedZoneSelect(u16 message, const FenraMessage& in, FenraMessage* out) {
  out = Sink(out);
  const s32 type = in.GetIntField(0), level = in.GetIntField(1);
  switch (message) {
    case 0:
      out->AddInt(SpeedZoneMgrGetTotalLevels(type));
      // Asking for the number of levels also completes this achievement, so message 0 is more than
      // a query.
      StylePointsManagerC::SetAchievementCompleted(3);
      return 1;
    case 1: Card(type, level, out); return 1;
    // A level that is not found has id 0, and that is what the manager is asked about.
    case 2: out->AddInt(SpeedZoneMgrIsUnlocked(LevelRow(type, level).id)); return 1;
    case 3: SpeedZoneMgrCacheId(LevelRow(type, level).id); return 1;
    case 4: Briefing(out); return 1;
    case 5: return 1;
    case 6:
      out->AddInt(s_iLastType);
      out->AddInt(s_iLastLevel);
      return 1;
    default: return 0;
  }
}

u8 MsgSpeedZoneResults(u16 message, const FenraMessage&, FenraMessage* out) {
  out = Sink(out);
  switch (message) {
    case 0: Results(out); return 1;
    case 1: return 1;
    case 2:
      // The order matters: the race is told to quit before the speed-zone setup is queued.
      flowManager.QueueTransition(FG_RACE, FS_RACE_QUIT);
      flowManager.QueueTransition(FG_SPEED_ZONE, FS_SPEEDZONE_SETUP);
      return 1;
    case 3:
      // Player 0's five previous laps, oldest first (no car: empty laps).
      for (s32 n = 4; n >= 0; --n) {
        // The buffer starts empty for each lap, so a lap never shows text left from the one
        // before. The index counts back in time, which is why the loop runs from 4 down to 0.
        char text[64] = {};
        UISUtils_FormatTimeString(gPlayerCars[0] ? RMOGetNthPrevLapTime(gPlayerCars[0]->iCarIndex, n) : 0.0f, text);
        out->AddStringCopy(text);
      }
      return 1;
    default: return 0;
  }
}
