// The custom car database: a user-designed car entering a race.
#include "ui/customcar/customcardb.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Source/Common/q7db/q7db_sql.h"
#include "game/db/dbutil.h"
#include "game/flow/gsflow.h"
#include "game/modes/career.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/seasonmgr.h"
#include "ui/customcar/bakeable.h"

namespace {
// Packs four letters with 'R' in the top byte, giving 0x52414345. ReadDesign passes it to
// DbGetEnumDisplay together with the model number.
constexpr u32 kModelEnum = (u32('R') << 24) | (u32('A') << 16) | (u32('C') << 8) | u32('E');
// Limit of the team name in bytes, without the terminator; Design::team adds one byte for that.
constexpr u32 kTeamRoom = 40;

// In these statements \x82 stands for an integer, \x88 for text and \x8A for a cursor. Arguments
// to modesdb::Run follow the order of the placeholders, so moving a column here means moving its
// argument at the call as well.
constexpr auto kSqlType = modesdb::Tokenise("select 'PYTC' into \x82 from 'SRAC' where 'DIRC' = \x82");
constexpr auto kSqlDesign = modesdb::Tokenise(
    "select 'LDMC' into \x82 and 'DMNC' into \x88 and 'MUNC' into \x82 and 'OPSP' into \x82 from 'RACC' where "
    "'DIRC' = \x82");
constexpr auto kSqlSponsor = modesdb::Tokenise("select 'MANS' into \x88 and 'DISS' into \x82 from 'NIPS' where 'DIPS' = \x82");
constexpr auto kSqlTeam = modesdb::Tokenise(
    "update 'KSRC' set 'DITC' = \x82 and 'MANC' = \x88 and 'DISS' = \x82 and 'DIPS' = \x82 where 'DIRC' = \x82 and "
    "'NXTC' = 0");
constexpr auto kSqlTeamColours = modesdb::Tokenise(
    "update 'KSRC' set 'DRPI' = \x82 and 'NGPI' = \x82 and 'LBPI' = \x82 and 'DRSI' = \x82 and 'NGSI' = \x82 and "
    "'LBSI' = \x82 where 'DIRC' = \x82 and 'NXTC' = 0");
constexpr auto kSqlNames = modesdb::Tokenise("select 'MANF' into \x88 and 'MANL' into \x88 from 'TDAC'");
constexpr auto kSqlColour = modesdb::Tokenise(
    "select 'DERP' into \x82 and 'NRGP' into \x82 and 'ULBP' into \x82 from 'LAPC' where 'DIRC' = \x82 and 'DIOC' = "
    "\x82");
constexpr auto kSqlCarDriver = modesdb::Tokenise("select 'IDRO' into \x82 and 'DIMT' into \x82 from 'SRAC' where 'DIRC' = \x82");
constexpr auto kSqlCarDriverOnly = modesdb::Tokenise("select 'IDRO' into \x82 from 'SRAC' where 'DIRC' = \x82");
constexpr auto kSqlRename = modesdb::Tokenise("update 'RVRD' set 'MANF' = \x88 and 'MANL' = \x88 where 'DIRD' = \x82");
constexpr auto kSqlMap = modesdb::Tokenise("update 'PMRC' set 'DILP' = \x82 where 'DIRD' = \x82 and 'DIRC' = \x82");
constexpr auto kSqlCarRow = modesdb::Tokenise(
    "update 'SRAC' set 'DMNC' = \x88 and 'MUNC' = \x82 and 'LDMC' = \x82 and 'DIOP' = 0 and 'DISN' = \x82 where "
    "'DIRC' = \x82");
constexpr auto kSqlRacingTeam = modesdb::Tokenise("update 'MAET' set 'MNMT' = \x88 where 'DIMT' = \x82");
// Matches the car in either column, so a relation goes whichever side the car stands on; the
// caller therefore passes carId twice.
constexpr auto kSqlDropRelations = modesdb::Tokenise("delete from 'RACD' where 'DIRC' = \x82 or 'DRCD' = \x82");
// Type 3 is the value CustomCarDBIsCustomCar tests for, so user-designed cars are left out of the
// same-number list.
constexpr auto kSqlSameNumber = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'SRAC' where 'DMNC' = \x88 and 'PYTC' != 3 and 'LDMC' = \x82");
constexpr auto kSqlFetchCar = modesdb::Tokenise("fetch next \x8A 'DIRC' into \x82");
constexpr auto kSqlAddRelation = modesdb::Tokenise("insert into 'RACD' set 'DIRC' = \x82 and 'DRCD' = \x82");

// The defaults double as the fallback when the design row can't be read: model 0, empty texts and
// sponsor -1.
struct Design {
  s32 model = 0, number = 0, sponsor = -1, sponsorSpeech = 0;
  char numberText[40] = {};
  char sponsorName[40] = {};
  char team[kTeamRoom + 1] = {};
};

// Reads what both entries need and builds the team name (at most 40 bytes).
void ReadDesign(s32 carId, Design* d) {
  // A select that fails may already have filled some outputs, so the whole struct goes back to its
  // defaults.
  if (modesdb::Run(kSqlDesign, &d->model, d->numberText, &d->number, &d->sponsor, carId) != QDB_ERROR_NONE) *d = {};
  // Needs the sponsor id from the select above, so the two can't change places.
  if (modesdb::Run(kSqlSponsor, d->sponsorName, &d->sponsorSpeech, d->sponsor) != QDB_ERROR_NONE) {
    d->sponsorName[0] = 0;
    d->sponsorSpeech = 0;
  }
  char model[260] = {};
  DbGetEnumDisplay(kModelEnum, d->model, model);
  // Holds both arrays, the space and the terminator, so the name is cut by the copy below and not
  // here. A 30-byte sponsor name plus the space leaves 9 bytes for the model; an empty sponsor
  // name leaves a leading space.
  char full[sizeof d->sponsorName + sizeof model + 2];
  std::snprintf(full, sizeof full, "%s %s", d->sponsorName, model);
  std::memcpy(d->team, full, kTeamRoom);
  d->team[kTeamRoom] = 0;
}

// A player without a bakeable car is skipped silently, and the callers still do their database
// writes.
void SetBakeable(s32 carId, s32 player) {
  if (BakeableCarC* car = BakeableCarC::GetByPlayerID(player)) car->SetCarID(carId, 1);
}
}  // namespace

// Refuses a player outside 0 to 3 before anything is touched, with the same kind of status a
// failed statement gives.
s32 CustomCarDBGetCar(s32 carId, s32 player) {
  if (player < 0 || player > 3) return s32(QDB_ERROR_NOROWRESOLVE);
  SetBakeable(carId, player);
  Design d;
  ReadDesign(carId, &d);
  // The row gets the bitwise complement of the car id, narrowed to 16 bits: car 5 is stored as -6.
  return s32(modesdb::Run(kSqlTeam, s32(s16(~carId)), d.team, d.sponsorSpeech, d.sponsor, carId));
}

// Repeats the steps of CustomCarDBGetCar and then spreads the design over the other tables. Reads
// come before the writes that use them, and a missing row is replaced by defaults instead of
// ending the call.
s32 CustomCarDBSelectCar(s32 carId, s32 player) {
  if (player < 0 || player > 3) return s32(QDB_ERROR_NOROWRESOLVE);
  SetBakeable(carId, player);
  Design d;
  ReadDesign(carId, &d);
  char first[40] = {}, last[40] = {};
  if (modesdb::Run(kSqlNames, first, last) != QDB_ERROR_NONE) first[0] = last[0] = 0;
  s32 col[2][3] = {};
  for (s32 i = 0; i < 2; ++i)
    if (modesdb::Run(kSqlColour, &col[i][0], &col[i][1], &col[i][2], carId, i) != QDB_ERROR_NONE)
      col[i][0] = col[i][1] = col[i][2] = 0;
  s32 driver = -1, team = -1;
  // When driver and team can't be read together, the driver is tried alone. The team then stays
  // -1, which skips the racing team's rename below.
  if (modesdb::Run(kSqlCarDriver, &driver, &team, carId) != QDB_ERROR_NONE) {
    team = -1;
    if (modesdb::Run(kSqlCarDriverOnly, &driver, carId) != QDB_ERROR_NONE) driver = -1;
  }
  if (driver >= 0 && first[0]) modesdb::Run(kSqlRename, first, last, driver);
  modesdb::Run(kSqlMap, player, driver, carId);
  // The number at the column's own width; the sponsor's speech id as the number's speech.
  modesdb::Run(kSqlCarRow, d.numberText, d.number, d.model, d.sponsorSpeech, carId);
  // This status is the one returned; results of the other writes are dropped.
  const QDbErrorE status = modesdb::Run(kSqlTeam, s32(s16(~carId)), d.team, d.sponsorSpeech, d.sponsor, carId);
  modesdb::Run(kSqlTeamColours, col[0][0], col[0][1], col[0][2], col[1][0], col[1][1], col[1][2], carId);
  // The racing team shows the team name built above.
  if (team >= 0) modesdb::Run(kSqlRacingTeam, d.team, team);
  // Old relations go first, so selecting the same car again does not pile up duplicates.
  modesdb::Run(kSqlDropRelations, carId, carId);
  // Ids are collected first and inserted after the inner scope has ended the cursor, so no insert
  // runs while the cursor is open.
  std::vector<s32> same;
  {
    modesdb::Cursor c(kSqlSameNumber, d.numberText, d.model);
    s32 other = -1;
    while (c.Fetch(kSqlFetchCar, &other)) same.push_back(other);
  }
  for (s32 other : same) modesdb::Run(kSqlAddRelation, other, carId);
  return s32(status);
}

// A started season is tested first and decides alone: stripes show while its year count is 0. A
// career needs series status 1 or 2 and the year 2004; with neither group started the answer is
// no.
bool CustomCarDBAreRookieStripesNeeded(s32 series) {
  if (modesdb::GroupStarted(FG_SEASON)) return SeasonMgrGetNumYears() == 0;
  if (modesdb::GroupStarted(FG_CAREER)) {
    const s32 st = SeriesGetStatus(series);
    return (st == 1 || st == 2) && SeasonDateC::GetCurYear() == 2004;
  }
  return false;
}

// A failed lookup counts as not custom.
bool CustomCarDBIsCustomCar(s32 carId) {
  s32 type = -1;
  return modesdb::Run(kSqlType, &type, carId) == QDB_ERROR_NONE && type == 3;
}
