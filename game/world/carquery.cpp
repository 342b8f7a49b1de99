// Qualifying times and car queries: a driver's qualifying time and position
// from the database, names, speed, orientation and the car's own axes.
//
// [SECTION] Statements
// [SECTION] Qualifying
// [SECTION] Car queries
#include <cstring>

#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gamemanager.h"
#include "game/modes/seasonmgr.h"
#include "game/race/racemonitor.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "ui/host/vui.h"

// ---- [SECTION] Statements ------------------------------------------------------------------------
namespace {
// select 'TPAL' into :i32 from 'SQRD' where 'DIRD' = :i32 and 'SRES' = :i32
constexpr char kSqlQualified[] = "\x91 'TPAL' \x97 \x82 \x96 'SQRD' \x94 'DIRD' = \x82 \xB8 'SRES' = \x82";
// declare :cursor cursor for select * from 'SQRD' where 'SRES' = :i32 and 'TPAL' < :i32
constexpr char kSqlBetter[] = "\xA4 \x8A \xA7 \xA9 \x91 * \x96 'SQRD' \x94 'SRES' = \x82 \xB8 'TPAL' < \x82";
// declare :cursor cursor for select * from 'SQRD' where 'SRES' = :i32 and 'TPAL' = :i32 order by 'DIRD' asc
constexpr char kSqlEqual[] = "\xA4 \x8A \xA7 \xA9 \x91 * \x96 'SQRD' \x94 'SRES' = \x82 \xB8 'TPAL' = \x82 \xA0 \xA1 'DIRD' \xA2";
// fetch next :cursor 'DIRD' into :i32
constexpr char kSqlFetchDriver[] = "\x93 next \x8A 'DIRD' \x97 \x82";
// select 'PMRC'.'DILP' into :i8 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'PMRC'.'DIRD' = :i32 and 'SRAC'.'SRES' = :i32
constexpr char kSqlFieldSlot[] =
    "\x91 'PMRC'.'DILP' \x97 \x80 \x96 'PMRC' \x98 \x99 'SRAC' \x9D 'SRAC'.'DIRC' = 'PMRC'.'DIRC' \x94 'PMRC'.'DIRD' = \x82 \xB8 'SRAC'.'SRES' = \x82";
// select 'PMRC'.'DILP' into :i8 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'PMRC'.'DIRD' = :i32 and 'SRAC'.'SRES' = :i32 and 'SRAC'.'LDMC' = :i32
constexpr char kSqlFieldSlotModel[] =
    "\x91 'PMRC'.'DILP' \x97 \x80 \x96 'PMRC' \x98 \x99 'SRAC' \x9D 'SRAC'.'DIRC' = 'PMRC'.'DIRC' \x94 'PMRC'.'DIRD' = \x82 \xB8 'SRAC'.'SRES' = \x82 \xB8 'SRAC'.'LDMC' = \x82";

constexpr s32 kNotInField = -2;

// The driver's player slot in the current field; -2 when not in it.
s32 FieldSlot(s32 driverId, s32 series) {
  s8 slot = kNotInField;
  const s32 model = GameGetActiveProductionCarModel();
  const QDbErrorE err = model == -1 ? QDbCompilePerformOp(nullptr, kSqlFieldSlot, &slot, driverId, series)
                                    : QDbCompilePerformOp(nullptr, kSqlFieldSlotModel, &slot, driverId, series, model);
  return err == QDB_ERROR_NONE ? slot : kNotInField;
}

bool IsPace(const Car_t* car) { return car->pInfo->iCarType == CAR_TYPE_PACE; }
}  // namespace

// ---- [SECTION] Qualifying --------------------------------------------------------------------------------
bool CarIsQualified(const Car_t* car) {
  if (!CarIsActive()) return false;
  s32 ms = 0;
  return QDbCompilePerformOp(nullptr, kSqlQualified, &ms, car->pInfo->iDriverId, GameGetActiveSeries()) !=
         QDB_ERROR_NOROWRESOLVE;
}

f32 CarGetQualifyingTime(const Car_t* car) {
  s32 ms = 0;
  if (QDbCompilePerformOp(nullptr, kSqlQualified, &ms, car->pInfo->iDriverId, GameGetActiveSeries()) !=
      QDB_ERROR_NONE)
    return 0.0f;
  return f32(ms) * 0.001f;
}

s32 CarGetQualifyingPosition(const Car_t* car) {
  if (IsPace(car)) return 0;
  const s32 series = GameGetActiveSeries();
  const s32 own = car->pInfo->iDriverId;
  s32 t = QualifyGetTime(series, own);
  if (t == -1) t = 2147483647;

  // Drivers with a better time, less those not in this field.
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  QDbErrorE declared = QDbCompilePerformOp(&ret, kSqlBetter, &c, series, t);
  s32 n = 0;
  if (declared == QDB_ERROR_NONE) {
    n = ret.rowsAffected;
    for (;;) {
      s32 driver = 0;
      if (QDbCompilePerformOp(nullptr, kSqlFetchDriver, &c, &driver) != QDB_ERROR_NONE) break;
      if (FieldSlot(driver, series) == kNotInField) --n;
    }
  }
  if (declared == QDB_ERROR_NONE || declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);

  // Drivers of the field with the same time and a lower driver id.
  c = {};
  ret = {};
  declared = QDbCompilePerformOp(&ret, kSqlEqual, &c, series, t);
  if (declared == QDB_ERROR_NONE) {
    for (;;) {
      // Each fetch starts from a cleared id, so an empty fetch never repeats the last one.
      s32 driver = -1;
      if (QDbCompilePerformOp(nullptr, kSqlFetchDriver, &c, &driver) != QDB_ERROR_NONE) break;
      if (driver == own) break;
      if (FieldSlot(driver, series) != kNotInField) ++n;
    }
  }
  if (declared == QDB_ERROR_NONE || declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
  return n;
}

void CarSetQualifyingTime(Car_t* car, f32 seconds) {
  const s32 ms = s32(seconds * 1000.0f);
  SeasonStatMgrUpdateDriverQualifyingTimeIfBetter(car->pInfo->iDriverId, GameGetActiveSeries(), ms);
  RMOSetRacePosition(car->iCarIndex, CarGetQualifyingPosition(car));
  const s32 local = GameGetNumPlayersLocal();
  for (s32 i = 0; i < local && i < CAR_MAX && cars; ++i) {
    Car_t* p = &cars[i];
    if (p->cPlayerIndex == CAR_PLAYER_NONE || p->cPlayerIndex == CAR_PLAYER_AI) continue;
    if (CarIsQualified(p)) GaugesMgr_SwitchPosition(p->cPlayerIndex, CarGetQualifyingPosition(p), 0);
  }
}

// ---- [SECTION] Car queries ----------------------------------------------------------------------------------
const char* CarGetDriverFirstName(const Car_t* car) { return car->pInfo->szFirstName; }
const char* CarGetDriverLastName(const Car_t* car) { return car->pInfo->szLastName; }
f32 CARGetSpeed(const Car_t* car) { return car->pPhysics->fSpeed; }

void CARZeroSpeed(Car_t* car) {
  PhysObj_t* body = car->pPhysObj;
  body->vVelocity.vx = body->vVelocity.vy = body->vVelocity.vz = 0.0f;
  // The momentum goes too, or the next step would bring the speed back.
  body->vMomentum.vx = body->vMomentum.vy = body->vMomentum.vz = 0.0f;
  car->pPhysics->fSpeed = 0.0f;
  car->pPhysics->fSpeedMag = 0.0f;
}

void CARSetOrientation(Car_t* car, const Orient3_t* angles) {
  PhysSetOrientation(car->pPhysObj, angles);
  UpdateBoundingBox_Generic(car->pPhysObj, car->pBB);
}

void CarPointFromLocalToWorldSpace(Vec4_t* point, const Car_t* car) {
  const float* m = car->pPhysObj->mOrientation.m;
  const Vec4_t& t = car->pPhysObj->vPosition;
  const Vec4_t p = *point;
  point->vx = m[0] * p.vx + m[1] * p.vy + m[2] * p.vz + t.vx;
  point->vy = m[4] * p.vx + m[5] * p.vy + m[6] * p.vz + t.vy;
  point->vz = m[8] * p.vx + m[9] * p.vy + m[10] * p.vz + t.vz;
}

void CarPointFromWorldToLocalSpace(Vec4_t* point, const Car_t* car) {
  const float* m = car->pPhysObj->mOrientation.m;
  const Vec4_t& t = car->pPhysObj->vPosition;
  const Vec4_t d{point->vx - t.vx, point->vy - t.vy, point->vz - t.vz, 0.0f};
  point->vx = m[0] * d.vx + m[4] * d.vy + m[8] * d.vz;
  point->vy = m[1] * d.vx + m[5] * d.vy + m[9] * d.vz;
  point->vz = m[2] * d.vx + m[6] * d.vy + m[10] * d.vz;
}
