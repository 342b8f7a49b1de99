// AI configuration: the skill level, each driver's ratings (drawn, shaped by
// the AI settings' modifiers and the difficulty's limits) and the track's AI
// values, all from the game database.
#include <cmath>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/ai/aicore.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/time/gamerand.h"
#include "game/world/car.h"
#include "game/world/ptrack.h"
#include "game/world/track.h"

namespace {
// update 'LPGC' set 'FIDS' = :i32
constexpr char kSqlSetSkill[] =
    "\x9C"" 'LPGC' \x9E"" 'FIDS' = \x82""";
// select 'IAFW' into :i32 and 'IAGA' into :i32 and 'IAED' into :i32 and 'IASP' into :i32 from 'SIAD' where 'LVLS' = :i32
constexpr char kSqlSkillRow[] =
    "\x91"" 'IAFW' \x97"" \x82"" \xB8"" 'IAGA' \x97"" \x82"" \xB8"" 'IAED' \x97"" \x82"" \xB8"" 'IASP' \x97"" \x82"" \x96"" 'SIAD' \x94"" 'LVLS' = \x82""";
// update 'SIAC' set 'IAFW' = :i32 and 'IAGA' = :i32 and 'IAED' = :i32 and 'IASP' = :i32
constexpr char kSqlSetSettings[] =
    "\x9C"" 'SIAC' \x9E"" 'IAFW' = \x82"" \xB8"" 'IAGA' = \x82"" \xB8"" 'IAED' = \x82"" \xB8"" 'IASP' = \x82""";
// select 'IAGA' into :i8 and 'IAED' into :i8 from 'SIAC'
constexpr char kSqlSettings[] =
    "\x91"" 'IAGA' \x97"" \x80"" \xB8"" 'IAED' \x97"" \x80"" \x96"" 'SIAC'";
// select 'OMGA' into :f32 from 'MESA' where 'MSIA' = :i32
constexpr char kSqlAggressionMod[] =
    "\x91"" 'OMGA' \x97"" \x86"" \x96"" 'MESA' \x94"" 'MSIA' = \x82""";
// select 'OMFD' into :f32 from 'MESA' where 'MSIA' = :i32
constexpr char kSqlDefenceMod[] =
    "\x91"" 'OMFD' \x97"" \x86"" \x96"" 'MESA' \x94"" 'MSIA' = \x82""";
// select 'NSDA' into :f32 and 'XSDA' into :f32 and 'SSDA' into :f32 and 'NCDA' into :f32 and 'XCDA' into :f32 and 'SCDA' into :f32 and 'NDDA' into :f32 and 'XDDA' into :f32 and 'SDDA' into :f32 from 'SDIA' where 'FIDS' = :i32
constexpr char kSqlShapeSCD[] =
    "\x91"" 'NSDA' \x97"" \x86"" \xB8"" 'XSDA' \x97"" \x86"" \xB8"" 'SSDA' \x97"" \x86"" \xB8"" 'NCDA' \x97"" \x86"" \xB8"" 'XCDA' \x97"" \x86"" \xB8"" 'SCDA' \x97"" \x86"" \xB8"" 'NDDA' \x97"" \x86"" \xB8"" 'XDDA' \x97"" \x86"" \xB8"" 'SDDA' \x97"" \x86"" \x96"" 'SDIA' \x94"" 'FIDS' = \x82""";
// select 'NADA' into :f32 and 'XADA' into :f32 and 'SADA' into :f32 and 'NEDA' into :f32 and 'XEDA' into :f32 and 'SEDA' into :f32 and 'NQDA' into :f32 and 'XQDA' into :f32 and 'SQDA' into :f32 from 'SDIA' where 'FIDS' = :i32
constexpr char kSqlShapeAEQ[] =
    "\x91"" 'NADA' \x97"" \x86"" \xB8"" 'XADA' \x97"" \x86"" \xB8"" 'SADA' \x97"" \x86"" \xB8"" 'NEDA' \x97"" \x86"" \xB8"" 'XEDA' \x97"" \x86"" \xB8"" 'SEDA' \x97"" \x86"" \xB8"" 'NQDA' \x97"" \x86"" \xB8"" 'XQDA' \x97"" \x86"" \xB8"" 'SQDA' \x97"" \x86"" \x96"" 'SDIA' \x94"" 'FIDS' = \x82""";
// select 'IDRO' into :i32 and 'DPSD' into :i8 and 'RAVD' into :i8 and 'LTCD' into :i8 and 'RUDD' into :i8 and 'RGAD' into :i8 and 'FEDD' into :i8 and 'QCPD' into :i8 from 'SRAC' where 'DIRC' = :i32
constexpr char kSqlRatings[] =
    "\x91"" 'IDRO' \x97"" \x82"" \xB8"" 'DPSD' \x97"" \x80"" \xB8"" 'RAVD' \x97"" \x80"" \xB8"" 'LTCD' \x97"" \x80"" \xB8"" 'RUDD' \x97"" \x80"" \xB8"" 'RGAD' \x97"" \x80"" \xB8"" 'FEDD' \x97"" \x80"" \xB8"" 'QCPD' \x97"" \x80"" \x96"" 'SRAC' \x94"" 'DIRC' = \x82""";
// select 'CIIA' into :f32 and 'COIA' into :f32 and 'LDIA' into :f32 and 'DAPA' into :f32 from 'KCRT' where 'DIRT' = :i32
constexpr char kSqlTrack[] =
    "\x91"" 'CIIA' \x97"" \x86"" \xB8"" 'COIA' \x97"" \x86"" \xB8"" 'LDIA' \x97"" \x86"" \xB8"" 'DAPA' \x97"" \x86"" \x96"" 'KCRT' \x94"" 'DIRT' = \x82""";

// Minimum, maximum and scale of one rating.
struct Shape_t {
  f32 fMin, fMax, fScale;
};
enum : s32 { kS, kC, kD, kA, kE, kQ, kNumRatings };
}  // namespace

f32 AIShapeRating(f32 value, f32 scale, f32 minimum, f32 maximum) {
  f32 v = value * scale;
  if (v < minimum) v = minimum;
  if (v > maximum) v = maximum;
  return v;
}

void AISetSkillLevel(s32 level) {
  QDbCompilePerformOp(nullptr, kSqlSetSkill, level);
  s32 v[4] = {0, 0, 0, 0};
  if (QDbCompilePerformOp(nullptr, kSqlSkillRow, &v[0], &v[1], &v[2], &v[3], level) != QDB_ERROR_NONE) return;
  QDbCompilePerformOp(nullptr, kSqlSetSettings, v[0], v[1], v[2], v[3]);
}

void AIInitDriverData(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (!d || !car->pInfo) return;
  s32 regular = -1;
  s8 r[7] = {0, 0, 0, 0, 0, 0, 0};  // speed, spread, control, durability, aggression, defence, pit quality
  QDbCompilePerformOp(nullptr, kSqlRatings, &regular, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6],
                      car->pInfo->iCarId);
  const bool substitute = regular != car->pInfo->iDriverId;
  s8 agai = 0, deai = 0;
  QDbCompilePerformOp(nullptr, kSqlSettings, &agai, &deai);
  f32 agmo = 1.0f, dfmo = 1.0f;
  QDbCompilePerformOp(nullptr, kSqlAggressionMod, &agmo, s32(agai));
  QDbCompilePerformOp(nullptr, kSqlDefenceMod, &dfmo, s32(deai));
  // Without a row a rating passes unshaped.
  Shape_t sh[kNumRatings];
  for (Shape_t& s : sh) s = Shape_t{0.0f, 100.0f, 1.0f};
  const s32 diff = GameGetDifficultySetting();
  QDbCompilePerformOp(nullptr, kSqlShapeSCD, &sh[kS].fMin, &sh[kS].fMax, &sh[kS].fScale, &sh[kC].fMin,
                      &sh[kC].fMax, &sh[kC].fScale, &sh[kD].fMin, &sh[kD].fMax, &sh[kD].fScale, diff);
  QDbCompilePerformOp(nullptr, kSqlShapeAEQ, &sh[kA].fMin, &sh[kA].fMax, &sh[kA].fScale, &sh[kE].fMin,
                      &sh[kE].fMax, &sh[kE].fScale, &sh[kQ].fMin, &sh[kQ].fMax, &sh[kQ].fScale, diff);
  f32 v[kNumRatings];
  // Without the global random stream (a set-up outside a race) the rating is taken as it stands.
  v[kS] = ThisRandomStream ? RandStat(f32(r[0]), f32(r[1])) : f32(r[0]);
  v[kC] = f32(r[2]);
  v[kD] = f32(r[3]);
  v[kA] = f32(r[4]) * agmo;
  v[kE] = f32(r[5]) * dfmo;
  v[kQ] = f32(r[6]);
  if (substitute)
    for (f32& x : v) x *= 1.02f;
  const bool careerPlayer = car->cPlayerIndex != CAR_PLAYER_AI && car->cPlayerIndex != CAR_PLAYER_NONE &&
                            !car->iRemote && flowManager.IsGroupStarted(FG_CAREER);
  for (s32 k = 0; k < kNumRatings; ++k) {
    const f32 scale = (k == kQ && careerPlayer) ? 1.0f : sh[k].fScale;
    v[k] = AIShapeRating(v[k], scale, sh[k].fMin, sh[k].fMax);
  }
  d->fDrvSpeed = v[kS] * 0.01f;
  d->fDrvSpeedSpread = f32(r[1]) * 0.01f;
  d->fDrvControl = v[kC] * 0.01f;
  d->fDrvDurability = v[kD] * 0.01f;
  d->fDrvAggression = v[kA] * 0.01f;
  d->fDrvDefence = v[kE] * 0.01f;
  d->fDrvPitQuality = v[kQ] * 0.01f;
}

void AIReadTrackData() {
  f32 v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  QDbCompilePerformOp(nullptr, kSqlTrack, &v[0], &v[1], &v[2], &v[3], s32(TrackGetTrackID()));
  AI_Globals.fInsideWallClearance = v[0];
  AI_Globals.fOutsideWallClearance = v[1];
  AI_Globals.fTargetInOutDeltaLimit = v[2];
  AI_Globals.fPitApproachOffset = v[3];
  const u32 fast = PTrack_pHdr ? PtkGetNumLines(1) : 0;
  AI_Globals.uNumFastLanes = u32(std::sqrt(f32(2 * fast)));
  const u32 roads = TrackGetNumPitRoads();
  const u32 bypass = PTrack_pHdr ? PtkGetNumLines(11) : 0;
  AI_Globals.uBypassLinesPerPitRoad = roads ? bypass / roads : 0;
}

f32 AIGetInsideWallClearance() { return AI_Globals.fInsideWallClearance; }
f32 AIGetOutsideWallClearance() { return AI_Globals.fOutsideWallClearance; }
f32 AIGetTargetInOutDeltaLimit() { return AI_Globals.fTargetInOutDeltaLimit; }
