// Pit banners, game side: the field's banner parameters from the database
// (banner, team colours), then teams outside the field for the empty stalls.
#include "game/render/pitbnr.h"

#include <algorithm>

#include "Source/Common/q7db/q7db_sql.h"
#include "game/render/pitcrew.h"
#include "game/render/trackobj.h"
#include "game/world/car.h"

PitBnrParm_t _PitBnr_PitBnrParms[kPitBnrStalls];
s32 _PitBnr_NumPitBnrParms = 0;

namespace {

// The field's cars: every car-driver row whose player slot is not the
// argument (-2, free), with its paint scheme and car type.
// declare :cursor cursor for select * from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'PMRC'.'DILP' != :i32
constexpr char kSqlField[] =
    "\xA4 \x8A \xA7 \xA9 \x91 * \x96 'PMRC' \x98 \x99 'SRAC' \x9D 'SRAC'.'DIRC' = 'PMRC'.'DIRC' \x94 'PMRC'.'DILP' != \x82";
// fetch next :cursor 'PMRC'.'NTSC' into :i32 and 'PMRC'.'DIRC' into :i32 and 'SRAC'.'PYTC' into :i32 and 'PMRC'.'NTSC' into :i8
constexpr char kSqlFieldFetch[] =
    "\x93 next \x8A 'PMRC'.'NTSC' \x97 \x82 \xB8 'PMRC'.'DIRC' \x97 \x82 \xB8 'SRAC'.'PYTC' \x97 \x82 \xB8 'PMRC'.'NTSC' \x97 \x80";
// The banner of a car's paint scheme is its paint texture.
// select 'DITC' into :i32 from 'KSRC' where 'DIRC' = :i32 and 'NXTC' = :i32
constexpr char kSqlBanner[] = "\x91 'DITC' \x97 \x82 \x96 'KSRC' \x94 'DIRC' = \x82 \xB8 'NXTC' = \x82";
// select 'NTSC' into :i8 from 'PMRC' where 'DIRC' = :i32
constexpr char kSqlScheme[] = "\x91 'NTSC' \x97 \x80 \x96 'PMRC' \x94 'DIRC' = \x82";
// select 'DRPI' into :u8 and 'NGPI' into :u8 and 'LBPI' into :u8 and 'DRSI' into :u8 and 'NGSI' into :u8 and 'LBSI' into :u8 from 'KSRC' where 'DIRC' = :i32 and 'NXTC' = :i32
constexpr char kSqlColours[] =
    "\x91 'DRPI' \x97 \x83 \xB8 'NGPI' \x97 \x83 \xB8 'LBPI' \x97 \x83 \xB8 'DRSI' \x97 \x83 \xB8 'NGSI' \x97 \x83 \xB8 "
    "'LBSI' \x97 \x83 \x96 'KSRC' \x94 'DIRC' = \x82 \xB8 'NXTC' = \x82";
// Teams outside the field: free rows (the first argument) of cars of
// neither excluded type (pace car, created car).
// declare :cursor cursor for select * from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'PMRC'.'DILP' = :i32 and 'SRAC'.'PYTC' != :i32 and 'SRAC'.'PYTC' != :i32
constexpr char kSqlFiller[] =
    "\xA4 \x8A \xA7 \xA9 \x91 * \x96 'PMRC' \x98 \x99 'SRAC' \x9D 'SRAC'.'DIRC' = 'PMRC'.'DIRC' \x94 'PMRC'.'DILP' = \x82 "
    "\xB8 'SRAC'.'PYTC' != \x82 \xB8 'SRAC'.'PYTC' != \x82";
// fetch next :cursor 'PMRC'.'DIRC' into :i32 and 'PMRC'.'NTSC' into :i8
constexpr char kSqlFillerFetch[] = "\x93 next \x8A 'PMRC'.'DIRC' \x97 \x82 \xB8 'PMRC'.'NTSC' \x97 \x80";

constexpr s32 kFreeSlot = -2;

bool OpenCursor(QDbExprCursor_t* c, QDbErrorE rc) {
  if (rc == QDB_ERROR_NONE) return true;
  if (rc == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(c);
  return false;
}

}  // namespace

void PitBnrResetParms() {
  for (PitBnrParm_t& p : _PitBnr_PitBnrParms) {
    p = PitBnrParm_t{};
    p.sBanner = -1;
    p.cScheme = -2;
  }
  _PitBnr_NumPitBnrParms = 0;
}

void PitBnrGetTexturesFromDB() {
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  if (!OpenCursor(&c, QDbCompilePerformOp(&ret, kSqlField, &c, kFreeSlot))) return;
  for (;;) {
    s32 word = 0, carId = 0, kind = 0;
    s8 scheme = 0;
    if (QDbCompilePerformOp(nullptr, kSqlFieldFetch, &c, &word, &carId, &kind, &scheme) != QDB_ERROR_NONE) break;
    if (kind == CAR_TYPE_PACE || _PitBnr_NumPitBnrParms >= kPitBnrStalls) continue;
    s32 tex = 0;
    if (QDbCompilePerformOp(nullptr, kSqlBanner, &tex, carId, s32(scheme)) != QDB_ERROR_NONE) continue;
    PitBnrParm_t& p = _PitBnr_PitBnrParms[_PitBnr_NumPitBnrParms++];
    p.uCarId = u32(carId);
    p.cScheme = s8(word & 0xFF);
    p.sBanner = kind == CAR_TYPE_CUSTOM ? s16(~(carId & 0xFFFF)) : s16(tex & 0xFFFF);
  }
  QDbSQLDestroyCursor(&c);
}

void PitBnrGetColorsFromDB() {
  for (s32 i = 0; i < _PitBnr_NumPitBnrParms; ++i) {
    PitBnrParm_t& p = _PitBnr_PitBnrParms[i];
    s8 scheme = 0;
    if (QDbCompilePerformOp(nullptr, kSqlScheme, &scheme, s32(p.uCarId)) != QDB_ERROR_NONE) continue;
    p.cScheme = scheme;
    u8* a = p.aPrimary;
    u8* b = p.aSecondary;
    const QDbErrorE rc = QDbCompilePerformOp(nullptr, kSqlColours, &a[0], &a[1], &a[2], &b[0], &b[1], &b[2],
                                             s32(p.uCarId), s32(scheme));
    // A car without colours gets black ones.
    if (rc == QDB_ERROR_NOROWRESOLVE) std::fill_n(a, 3, 0), std::fill_n(b, 3, 0);
  }
}

void PitBnrFillFromDB() {
  if (_PitBnr_NumPitBnrParms >= kPitBnrStalls) return;
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  if (!OpenCursor(&c, QDbCompilePerformOp(&ret, kSqlFiller, &c, kFreeSlot, CAR_TYPE_PACE, CAR_TYPE_CUSTOM))) return;
  while (_PitBnr_NumPitBnrParms < kPitBnrStalls) {
    s32 carId = 0;
    s8 scheme = 0;
    if (QDbCompilePerformOp(nullptr, kSqlFillerFetch, &c, &carId, &scheme) != QDB_ERROR_NONE) break;
    s32 tex = 0;
    if (QDbCompilePerformOp(nullptr, kSqlBanner, &tex, carId, s32(scheme)) != QDB_ERROR_NONE) continue;
    PitBnrParm_t& p = _PitBnr_PitBnrParms[_PitBnr_NumPitBnrParms++];
    p.uCarId = u32(carId);
    p.cScheme = scheme;
    p.sBanner = s16(tex & 0xFFFF);
    QDbCompilePerformOp(nullptr, kSqlColours, &p.aPrimary[0], &p.aPrimary[1], &p.aPrimary[2], &p.aSecondary[0],
                        &p.aSecondary[1], &p.aSecondary[2], carId, s32(scheme));
  }
  QDbSQLDestroyCursor(&c);
}

void PitBnrInit() { LLPitBnrInit(); }

void PitBnrLoadBanners() {
  PitBnrResetParms();
  PitBnrGetTexturesFromDB();
  PitBnrGetColorsFromDB();
  PitBnrFillFromDB();
  LLPitBnrLoad(_PitBnr_PitBnrParms, _PitBnr_NumPitBnrParms);
}

void PitBnrUnloadBanners() { LLPitBnrShutdown(); }

void PitBnrPatch() { LLPitBnrPatch(_PitBnr_PitBnrParms, _PitBnr_NumPitBnrParms); }

void PitBnrSetupCustomBanners() { LLPitBnrSetupCustomBanners(_PitBnr_PitBnrParms, _PitBnr_NumPitBnrParms); }
