// Car creation: allocating and filling the car records of a race from the
// database, pit stalls, player cars and the start positions handed to the
// race monitor.
//
// [SECTION] Statements
// [SECTION] Helpers
// [SECTION] Filling the records
// [SECTION] Creation and shutdown
#include <cstdio>
#include <cstring>

#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/allstar.h"
#include "game/modes/career.h"
#include "game/modes/lightning.h"
#include "game/modes/szscenario.h"
#include "game/ai/ai.h"
#include "game/world/bodydamage.h"
#include "game/world/collision.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/world/track.h"
#include "game/render/carobj.h"
#include "game/render/trackshadow.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "ui/host/uiservices.h"
#include "ui/host/vui.h"

// ---- [SECTION] Statements ------------------------------------------------------------------------
namespace {
// select 'PMRC'.'DIRC' into :i32 and 'PMRC'.'DIRD' into :i32 and 'SRAC'.'DISN' into :i16 and 'SRAC'.'LDMC' into :i32 and 'PMRC'.'NTSC' into :i8 and 'SRAC'.'DIOP' into :u16 and 'SRAC'.'DISD' into :i16 and 'SRAC'.'MAND' into :i16 and 'SRAC'.'IDRO' into :i32 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'PMRC'.'DILP' = :i32
constexpr char kSqlPlayerCar[] =
    "\x91 'PMRC'.'DIRC' \x97 \x82 \xB8 'PMRC'.'DIRD' \x97 \x82 \xB8 'SRAC'.'DISN' \x97 \x81 \xB8 'SRAC'.'LDMC' \x97 \x82 \xB8 'PMRC'.'NTSC' \x97 \x80 \xB8 'SRAC'.'DIOP' \x97 \x84 \xB8 'SRAC'.'DISD' \x97 \x81 \xB8 'SRAC'.'MAND' \x97 \x81 \xB8 'SRAC'.'IDRO' \x97 \x82 \x96 'PMRC' \x98 \x99 'SRAC' \x9D 'SRAC'.'DIRC' = 'PMRC'.'DIRC' \x94 'PMRC'.'DILP' = \x82";
// select 'DITC' into :i16 and 'DINC' into :u16 and 'DISS' into :i16 and 'PMEU' into :i32 from 'KSRC' where 'DIRC' = :i32 and 'NXTC' = :i32
constexpr char kSqlPaint[] =
    "\x91 'DITC' \x97 \x81 \xB8 'DINC' \x97 \x84 \xB8 'DISS' \x97 \x81 \xB8 'PMEU' \x97 \x82 \x96 'KSRC' \x94 'DIRC' = \x82 \xB8 'NXTC' = \x82";
// declare :cursor cursor for select * from 'PMRC' inner join 'KSRC' on 'KSRC'.'DIRC' = 'PMRC'.'DIRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'SRAC'.'PYTC' != 4 and 'PMRC'.'DILP' = -1 and 'PMRC'.'NTSC' = 'KSRC'.'NXTC'
constexpr char kSqlAICars[] =
    "\xA4 \x8A \xA7 \xA9 \x91 * \x96 'PMRC' \x98 \x99 'KSRC' \x9D 'KSRC'.'DIRC' = 'PMRC'.'DIRC' \x98 \x99 'SRAC' \x9D 'SRAC'.'DIRC' = 'PMRC'.'DIRC' \x94 'SRAC'.'PYTC' != 4 \xB8 'PMRC'.'DILP' = -1 \xB8 'PMRC'.'NTSC' = 'KSRC'.'NXTC'";
// fetch next :cursor 'PMRC'.'DIRC' into :i32 and 'PMRC'.'DIRD' into :i32 and 'SRAC'.'DIOP' into :u16 and 'KSRC'.'DISS' into :i16 and 'SRAC'.'DISN' into :i16 and 'SRAC'.'LDMC' into :i32 and 'KSRC'.'PMEU' into :i32 and 'SRAC'.'DISD' into :i16 and 'PMRC'.'NTSC' into :i8 and 'SRAC'.'MAND' into :i16 and 'SRAC'.'IDRO' into :i32
constexpr char kSqlAIFetch[] =
    "\x93 next \x8A 'PMRC'.'DIRC' \x97 \x82 \xB8 'PMRC'.'DIRD' \x97 \x82 \xB8 'SRAC'.'DIOP' \x97 \x84 \xB8 'KSRC'.'DISS' \x97 \x81 \xB8 'SRAC'.'DISN' \x97 \x81 \xB8 'SRAC'.'LDMC' \x97 \x82 \xB8 'KSRC'.'PMEU' \x97 \x82 \xB8 'SRAC'.'DISD' \x97 \x81 \xB8 'PMRC'.'NTSC' \x97 \x80 \xB8 'SRAC'.'MAND' \x97 \x81 \xB8 'SRAC'.'IDRO' \x97 \x82";
// select 'PMRC'.'DIRC' into :i32 and 'PMRC'.'DIRD' into :i32 and 'SRAC'.'DIOP' into :u16 and 'KSRC'.'DISS' into :i16 and 'SRAC'.'DISN' into :i16 and 'SRAC'.'LDMC' into :i32 and 'SRAC'.'DISD' into :i16 and 'PMRC'.'NTSC' into :i8 from 'PMRC' inner join 'KSRC' on 'KSRC'.'DIRC' = 'PMRC'.'DIRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'SRAC'.'PYTC' = 4 and 'PMRC'.'NTSC' = 'KSRC'.'NXTC'
constexpr char kSqlPaceCar[] =
    "\x91 'PMRC'.'DIRC' \x97 \x82 \xB8 'PMRC'.'DIRD' \x97 \x82 \xB8 'SRAC'.'DIOP' \x97 \x84 \xB8 'KSRC'.'DISS' \x97 \x81 \xB8 'SRAC'.'DISN' \x97 \x81 \xB8 'SRAC'.'LDMC' \x97 \x82 \xB8 'SRAC'.'DISD' \x97 \x81 \xB8 'PMRC'.'NTSC' \x97 \x80 \x96 'PMRC' \x98 \x99 'KSRC' \x9D 'KSRC'.'DIRC' = 'PMRC'.'DIRC' \x98 \x99 'SRAC' \x9D 'SRAC'.'DIRC' = 'PMRC'.'DIRC' \x94 'SRAC'.'PYTC' = 4 \xB8 'PMRC'.'NTSC' = 'KSRC'.'NXTC'";
// select 'KCRT'.'DHPT' into :u8 and 'FNIG'.'SRES' into :i8 from 'FNIG' inner join 'KCRT' on 'KCRT'.'DIRT' = 'FNIG'.'DIRT'
constexpr char kSqlTrackSeries[] =
    "\x91 'KCRT'.'DHPT' \x97 \x83 \xB8 'FNIG'.'SRES' \x97 \x80 \x96 'FNIG' \x98 \x99 'KCRT' \x9D 'KCRT'.'DIRT' = 'FNIG'.'DIRT'";
// select 'RVRD'.'MANF' into :str and 'RVRD'.'MANL' into :str and 'SRAC'.'DMNC' into :str and 'SRAC'.'PYTC' into :i32 and 'PMRC'.'NTSC' into :i8 from 'PMRC' inner join 'RVRD' on 'RVRD'.'DIRD' = 'PMRC'.'DIRD' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'PMRC'.'DIRC' = :i32
constexpr char kSqlInfo[] =
    "\x91 'RVRD'.'MANF' \x97 \x88 \xB8 'RVRD'.'MANL' \x97 \x88 \xB8 'SRAC'.'DMNC' \x97 \x88 \xB8 'SRAC'.'PYTC' \x97 \x82 \xB8 'PMRC'.'NTSC' \x97 \x80 \x96 'PMRC' \x98 \x99 'RVRD' \x9D 'RVRD'.'DIRD' = 'PMRC'.'DIRD' \x98 \x99 'SRAC' \x9D 'SRAC'.'DIRC' = 'PMRC'.'DIRC' \x94 'PMRC'.'DIRC' = \x82";
// select 'MANC' into :str and 'DRPI' into :u8 and 'NGPI' into :u8 and 'LBPI' into :u8 and 'DRSI' into :u8 and 'NGSI' into :u8 and 'LBSI' into :u8 from 'KSRC' where 'NXTC' = :i32 and 'DIRC' = :i32
constexpr char kSqlCarName[] =
    "\x91 'MANC' \x97 \x88 \xB8 'DRPI' \x97 \x83 \xB8 'NGPI' \x97 \x83 \xB8 'LBPI' \x97 \x83 \xB8 'DRSI' \x97 \x83 \xB8 'NGSI' \x97 \x83 \xB8 'LBSI' \x97 \x83 \x96 'KSRC' \x94 'NXTC' = \x82 \xB8 'DIRC' = \x82";
// select 'KSPC' into :f32 and 'PSPC' into :f32 from 'ERAC'
constexpr char kSqlCrew[] = "\x91 'KSPC' \x97 \x86 \xB8 'PSPC' \x97 \x86 \x96 'ERAC'";
// select 'OPSP' into :i32 and 'OPSS' into :i32 and 'OPSA' into :i32 from 'RACC' where 'DIRC' = :i32
constexpr char kSqlSponsors[] = "\x91 'OPSP' \x97 \x82 \xB8 'OPSS' \x97 \x82 \xB8 'OPSA' \x97 \x82 \x96 'RACC' \x94 'DIRC' = \x82";
// select 'DISS' into :i16 from 'NIPS' where 'DIPS' = :i32
constexpr char kSqlSponsorSpeech[] = "\x91 'DISS' \x97 \x81 \x96 'NIPS' \x94 'DIPS' = \x82";
}  // namespace

// ---- [SECTION] Helpers -------------------------------------------------------------------------------
namespace {
constexpr s16 kNoSpeech = 190;  // a sponsor without speech

// Copies a database text into a fixed field, cut to fit and always ended.
void CopyText(char* out, size_t size, const char* in) {
  size_t n = 0;
  for (; n + 1 < size && in[n]; ++n) out[n] = in[n];
  for (size_t i = n; i < size; ++i) out[i] = '\0';
}

// A model without tables (a missing row's -1, or 17 and beyond) races as model 0.
s32 CheckedModel(s32 model, s32 carId) {
  if (model >= 0 && model < CAR_NUM_MODELS) return model;
  std::fprintf(stderr, "veltra: car %d: car model %d has no tables; using model 0\n", carId, model);
  return 0;
}

void SetModel(Car_t* car, s32 model) {
  model = CheckedModel(model, car->pInfo->iCarId);
  car->pSetup->uCarModel = u32(model);
  car->pSetup->uShapeIndex = u32(CarConfig::GetShapeIndex(model));
  car->pCollider = ColCarNewCollider(model);
}

// Cars of the field with a qualifying time; the series may hold more.
s32 QualifiedInField(s32 series) {
  s32 n = 0;
  for (s32 i = 0; i < _NumCars && i < CAR_MAX; ++i)
    if (cars[i].pInfo->iCarType != CAR_TYPE_PACE && QualifyGetTime(series, cars[i].pInfo->iDriverId) != -1) ++n;
  return n;
}

s16 PaintTexture(s32 carId, s16 texId) {
  if (CarObjShouldCarHaveRookieStripe(carId, texId)) return s16(CarObjConvertTexIDToRookieStripeTexID(texId));
  return texId;
}
}  // namespace

// ---- [SECTION] Filling the records ---------------------------------------------------------------------
void _CarInitCarArray() {
  for (s32 i = 0; i < CAR_MAX; ++i) {
    Car_t& c = cars[i];
    c.cPlayerIndex = CAR_PLAYER_NONE;
    c.iRemote = 0;
    c.pInfo->iDriverId = -1;
    c.sPaintTexId = -1;
    c.sDriverSpeechId = c.sNameSpeechId = c.sSponsorSpeechId = c.sNumberSpeechId = -1;
    c.pInfo->uSkin = 1;
    c.pInfo->uNumberId = 0;
    c.pInfo->uContact = 1;
    c.pInfo->uDamageAllowed = 1;
    c.pInfo->uPortraitId = 0;
    if (c.pSetup) {
      c.pSetup->uCarModel = u32(-1);
      c.pSetup->uShapeIndex = 4;
    }
  }
}

void _CarInitPlayerCars() {
  const s32 players = GameGetNumPlayers();
  // The slot runs alongside the player id but never past the records.
  for (s32 p = 0, s = 0; p < players && s < CAR_MAX; ++p, ++s) {
    Car_t* car = &cars[s];
    s32 carId = -1, driverId = -1, model = -1, idro = -2;
    s16 numberSpeech = -1, driverSpeech = -1, nameSpeech = -1;
    s8 scheme = 0;
    u16 portrait = 0;
    const bool found = QDbCompilePerformOp(nullptr, kSqlPlayerCar, &carId, &driverId, &numberSpeech, &model, &scheme,
                                           &portrait, &driverSpeech, &nameSpeech, &idro, p) == QDB_ERROR_NONE;
    if (!found) std::fprintf(stderr, "veltra: no car for player %d in the field\n", p);
    if (found && driverId == idro) car->sNameSpeechId = nameSpeech;
    car->cPlayerIndex = s8(p);
    car->iRemote = p >= 0 ? 0 : 1;
    car->iControllerKind = 0;
    s16 tex = -1, sponsorSpeech = -1;
    u16 number = 0;
    s32 skin = 1;
    QDbCompilePerformOp(nullptr, kSqlPaint, &tex, &number, &sponsorSpeech, &skin, carId, s32(scheme));
    car->pInfo->iCarId = carId;
    car->pInfo->iDriverId = driverId;
    car->pInfo->uPortraitId = portrait;
    car->sPaintTexId = PaintTexture(carId, tex);
    car->sNumberSpeechId = numberSpeech;
    car->sSponsorSpeechId = sponsorSpeech;
    car->sDriverSpeechId = driverSpeech;
    car->pInfo->uSkin = u8(skin);
    SetModel(car, model);
    car->pInfo->uContact = 1;
    car->pInfo->uDamageAllowed = 1;
    CarInitInfo(car);
    if (car->pInfo->iCarType == CAR_TYPE_CUSTOM) {
      // In an all-star event the car belongs to whoever entered with it; the
      // loop's own counter stays as it is.
      const s32 allStar = AllStarGetCurRaceAllStarType();
      if ((allStar == 1 || allStar == 2 || allStar == 4) && flowManager.IsGroupStarted(FG_SEASON) &&
          AllStarGetOriginalNumPlayers() > 1) {
        const s32 entrant = AllStarGetOriginalPlayerID(carId);
        car->cPlayerIndex = s8(entrant);
        car->iRemote = entrant >= 0 ? 0 : 1;
      }
      car->pInfo->uNumberId = u16(BakeableCarC::GetSkinIDFromCarID(carId) + 207);
      _CarInitCustomSponsorSpchID(car, carId);
    } else {
      car->pInfo->uNumberId = GameGetAllStarType() == 5 ? 0 : number;
    }
  }
}

void _CarInitAICars() {
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  const QDbErrorE declared = QDbCompilePerformOp(&ret, kSqlAICars, &c);
  const s32 first = GameGetNumPlayers();
  const s32 ai = GameGetNumAI();
  for (s32 a = 0; a < ai && first + a < CAR_MAX; ++a) {
    Car_t* car = &cars[first + a];
    s32 carId = -1, driverId = -1, model = -1, skin = 1, idro = -2;
    u16 portrait = 0;
    s16 sponsorSpeech = -1, numberSpeech = -1, driverSpeech = -1, nameSpeech = -1;
    s8 scheme = 0;
    if (declared != QDB_ERROR_NONE ||
        QDbCompilePerformOp(nullptr, kSqlAIFetch, &c, &carId, &driverId, &portrait, &sponsorSpeech, &numberSpeech,
                            &model, &skin, &driverSpeech, &scheme, &nameSpeech, &idro) != QDB_ERROR_NONE) {
      std::fprintf(stderr, "veltra: the field has %d computer cars, the database %d\n", ai, a);
      break;
    }
    s16 tex = -1, dummySponsor = -1;
    u16 number = 0;
    s32 dummySkin = 0;
    QDbCompilePerformOp(nullptr, kSqlPaint, &tex, &number, &dummySponsor, &dummySkin, carId, s32(scheme));
    car->cPlayerIndex = CAR_PLAYER_AI;
    car->pInfo->iCarId = carId;
    car->pInfo->iDriverId = driverId;
    car->pInfo->uPortraitId = portrait;
    car->sPaintTexId = PaintTexture(carId, tex);
    car->sNumberSpeechId = numberSpeech;
    car->sSponsorSpeechId = sponsorSpeech;
    car->sDriverSpeechId = driverSpeech;
    car->pInfo->uSkin = u8(skin);
    SetModel(car, model);
    car->pInfo->uContact = 1;
    car->pInfo->uDamageAllowed = 1;
    car->pInfo->uNumberId = number;
    if (driverId == idro) car->sNameSpeechId = nameSpeech;
    car->iControllerKind = 0;
    car->iRemote = 0;
    CarInitInfo(car);
  }
  if (declared == QDB_ERROR_NONE || declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
}

void _CarInitPaceCar() {
  if (GameGetNumRacers() == GameGetNumCars()) {
    CarPace = nullptr;
    return;
  }
  const s32 slot = GameGetNumPlayers() + GameGetNumAI();
  if (slot < 0 || slot >= CAR_MAX) {
    CarPace = nullptr;
    return;
  }
  Car_t* car = &cars[slot];
  s32 carId = -1, driverId = -1, model = -1;
  u16 portrait = 0;
  s16 sponsorSpeech = -1, numberSpeech = -1, driverSpeech = -1;
  s8 scheme = 0;
  if (QDbCompilePerformOp(nullptr, kSqlPaceCar, &carId, &driverId, &portrait, &sponsorSpeech, &numberSpeech, &model,
                          &driverSpeech, &scheme) != QDB_ERROR_NONE)
    std::fprintf(stderr, "veltra: the database has no pace car\n");
  s16 tex = -1, dummySponsor = -1;
  u16 number = 0;
  s32 dummySkin = 0;
  QDbCompilePerformOp(nullptr, kSqlPaint, &tex, &number, &dummySponsor, &dummySkin, carId, s32(scheme));
  car->cPlayerIndex = CAR_PLAYER_AI;
  car->pInfo->iCarId = carId;
  car->pInfo->iDriverId = driverId;
  car->pInfo->uPortraitId = portrait;
  car->sPaintTexId = tex;
  car->sDriverSpeechId = driverSpeech;
  car->sNumberSpeechId = numberSpeech;
  car->sSponsorSpeechId = sponsorSpeech;
  switch (GameGetActiveSeries()) {
    case -1: break;
    case 0: case 1: model = 0; break;
    case 2: model = 4; break;
    case 3: model = 8; break;
    case 4: model = GameGetActiveProductionCarModel(); break;
    default: model = s32(car->pSetup->uCarModel); break;
  }
  SetModel(car, model);
  car->pInfo->uNumberId = number;
  car->pInfo->uContact = 0;
  car->pInfo->uDamageAllowed = 0;
  car->iControllerKind = 0;
  car->iRemote = 0;
  CarInitInfo(car);
  CarPace = car;
}

void _CarVerifyOwnershipAndControllership() {
  for (s32 i = 0; i < _NumCars; ++i) {
    GameIsOnlineServer();
    GameIsOnlineClient();
  }
}

void _CarInitFromDB() {
  _CarInitCarArray();
  _CarInitPlayerCars();
  _CarInitAICars();
  _CarInitPaceCar();
  _CarVerifyOwnershipAndControllership();
}

void CarInitInfo(Car_t* car) {
  CarInfo_t* info = car->pInfo;
  const s32 p = car->cPlayerIndex;
  u8 track = 0;
  s8 series = 0;
  QDbCompilePerformOp(nullptr, kSqlTrackSeries, &track, &series);
  char first[256] = "", last[256] = "", number[256] = "", name[256] = "";
  s32 type = info->iCarType;
  s8 scheme = 0;
  QDbCompilePerformOp(nullptr, kSqlInfo, first, last, number, &type, &scheme, info->iCarId);
  CopyText(info->szFirstName, sizeof info->szFirstName, first);
  CopyText(info->szLastName, sizeof info->szLastName, last);
  CopyText(info->szNumber, sizeof info->szNumber, number);
  info->iCarType = type;
  u8* col = info->aColors;
  if (QDbCompilePerformOp(nullptr, kSqlCarName, name, &col[0], &col[1], &col[2], &col[3], &col[4], &col[5],
                          s32(scheme), info->iCarId) == QDB_ERROR_NONE)
    CopyText(info->szCarName, sizeof info->szCarName, name);
  info->setup = DefaultCarSetupT{};
  const s32 vehicleType = car->pPhysics ? car->pPhysics->uVehicleType : 0;
  const s32 mode = GameGetGameMode();
  const bool speedZone = flowManager.IsGroupStarted(FG_SPEED_ZONE) != 0;
  const bool career = flowManager.IsGroupStarted(FG_CAREER) != 0;
  s8* up = car->pSetup->acUpgrades;
  const bool human = p >= 0 && p <= 3;
  if (human && mode != 5 && mode != 4 && mode != 3 && mode != 7 && !speedZone) {
    CarGetSetupFromDB(&info->setup, series, track, 0, vehicleType, p);
    if (!career) {
      up[0] = up[1] = up[2] = up[3] = up[5] = up[6] = up[7] = 0;
      car->ai.fPitCrewSpeed = 0.0f;
      car->ai.fPitCrewSkill = 0.0f;
    } else {
      CareerUpgrades_t upgrades;
      CareerMgrGetUpgrades(&upgrades);
      static constexpr s32 kSlots[] = {0, 1, 2, 5, 6, 7, 3};
      for (s32 k : kSlots) up[k] = CareerGarageMgrGetUpgradeValue(upgrades.afLevel[k], k);
      QDbCompilePerformOp(nullptr, kSqlCrew, &car->ai.fPitCrewSkill, &car->ai.fPitCrewSpeed);
    }
    return;
  }
  CarGetSetupFromDB(&info->setup, series, track, 1, vehicleType, CAR_PLAYER_NONE);
  if (mode == 7 && human) {
    up[5] = up[6] = up[7] = up[3] = 0;
    return;
  }
  up[0] = up[1] = up[2] = up[3] = up[5] = up[6] = up[7] = 0;
  if (human && speedZone) up[0] = CarSpeedZoneEngineUpgrade(SZScenario_pObj ? SZScenario_pObj->GetEngineUpgrade() : 0.0f);
  if (human && speedZone && career) info->setup.iTransmission = CarConfig::GetTransmission(CarConfig::SOURCE_PLAYER, p);
}

s8 CarSpeedZoneEngineUpgrade(f32 upgrade) {
  if (upgrade != upgrade) return 0;
  if (upgrade < -100.0f) return -100;
  if (upgrade > 100.0f) return 100;
  return s8(upgrade);
}

void _CarInitCustomSponsorSpchID(Car_t* car, s32 carId) {
  s32 sponsors[3] = {-1, -1, -1};
  QDbCompilePerformOp(nullptr, kSqlSponsors, &sponsors[0], &sponsors[1], &sponsors[2], carId);
  s16 speech = kNoSpeech;
  for (s32 i = 0; i < 3; ++i) {
    speech = kNoSpeech;
    QDbCompilePerformOp(nullptr, kSqlSponsorSpeech, &speech, sponsors[i]);
    if (speech != kNoSpeech) break;
  }
  car->sSponsorSpeechId = speech;
}

void initPhysics(Car_t* car) {
  PhysInitControls(car->pInput);
  CARZeroSpeed(car);
}

void PhysInitControls(CarInput_t* input) {
  input->fThrottle = 0.0f;
  input->fBrake = 0.0f;
  input->fSteering = 0.0f;
  input->iGear = 1;
}

s32 getCarState(s32 raceType) {
  switch (raceType) {
    case 0: case 2: case 4: case 5: case 7: return 3;
    case 1: return VuiIsRaceWeekend() ? 3 : 2;
    case 3: case 6: return 1;
    default: return -1;
  }
}

void swapPitInfo(Car_t* a, Car_t* b) {
  const s32 row = a->iPitRow, stall = a->iPitStall;
  a->iPitRow = b->iPitRow;
  a->iPitStall = b->iPitStall;
  b->iPitRow = row;
  b->iPitStall = stall;
}

void setPlayerCars(Car_t* first) {
  for (Car_t*& p : gPlayerCars) p = nullptr;
  if (!first) return;
  const s32 racers = GameGetNumRacers();
  for (s32 i = 0; i < racers && i < CAR_MAX; ++i)
    if (CarIsHuman(&cars[i]) && cars[i].cPlayerIndex <= 3) gPlayerCars[cars[i].cPlayerIndex] = &cars[i];
  const s32 players = GameGetNumPlayers();
  for (s32 p = 0; p < players && p < CAR_MAX; ++p) {
    Car_t* car = &cars[p];
    s32 target = p + TrackFirstUserPitStall();
    if (players == racers) {
      // Stalls are 0..43 and 43 is the pace car's: a first user stall near
      // the end wraps over the racers' stalls instead of naming a stall the
      // track does not have.
      car->iPitStall = target % CAR_PACE_STALL;
      continue;
    }
    if (racers > 0 && target >= racers) target %= racers;
    if (car->iPitStall == target) continue;
    Car_t* holder = nullptr;
    for (s32 i = 0; i < racers && i < CAR_MAX; ++i)
      if (cars[i].iPitStall == target) {
        holder = &cars[i];
        break;
      }
    if (!holder && racers > 0) holder = &cars[(racers - 1 < CAR_MAX ? racers : CAR_MAX) - 1];
    if (holder) swapPitInfo(holder, car);
  }
}

Car_t* _CarSetPaceCar(s32 raceType) {
  if (raceType != 3) return nullptr;
  const s32 slot = GameGetNumCars() - 1;
  if (slot < 0 || slot >= CAR_MAX) return nullptr;
  Car_t* car = &cars[slot];
  car->cPlayerIndex = CAR_PLAYER_AI;
  AICarInitData(car);
  initPhysics(car);
  PhysObj_t* b = car->pPhysObj;
  const Vec4_t zero{0.0f, 0.0f, 0.0f, 0.0f};
  b->vMomentum = b->vAngMomentum = b->vVelocity = b->vForce = b->vTorque = b->vAngVelocity = zero;
  return car;
}

// ---- [SECTION] Creation and shutdown ----------------------------------------------------------------------
void CarInit() {
  if (flowManager.IsGroupStarted(FG_LIGHTNING)) GameSetNumRacers(ScenarioGetNumCars());
  if (!_CarAlloc(CAR_MAX)) return;
  _CarInitFromDB();
  _NumCars = GameGetNumCars();
  if (_NumCars > CAR_MAX) _NumCars = CAR_MAX;
  const s32 raceType = RSGetRaceType();
  const s32 state = getCarState(raceType);
  RMOInitLogicData();
  CarLeader = &cars[0];
  const s32 series = GameGetActiveSeries();
  // Cars without a time start right after the qualified cars of this field.
  s32 nextFree = QualifiedInField(series);
  _CarVerifyOwnershipAndControllership();
  for (s32 i = 0; i < _NumCars; ++i) {
    Car_t* car = &cars[i];
    car->iCarIndex = i;
    NewPhysObj(car->pPhysObj, PHYSOBJ_TYPE_CAR, car);
    InitCarPhysics(car);
    BDInitCar(car, 0);
    car->pDamage->uTireFlags = 0;
    const bool pace = car->pInfo->iCarType == CAR_TYPE_PACE;
    if (pace) _CarSetStartingPosition(car, 0, 8);
    else _CarSetStartingPosition(car, i, 2);
    AICarInitData(car);
    InitPhysicsDamage(car);
    car->iPitStall = i;
    // The row is the stall's pit road as the current-track record splits
    // them, so a car's row and its stall's road always agree (with 30
    // first-row stalls, stall 30 is still on the first).
    car->iPitRow = (i != CAR_PACE_STALL && TrackGetPitRoadIndex(i) == 1) ? 1 : 0;
    std::memset(car->aPitFlags, 0, sizeof car->aPitFlags);
    car->fFakeRevEndTime = 0.0f;
    initPhysics(car);
    AIUpdateCarPosition(car);
    s32 position;
    if (pace) position = -1;
    else if (QualifyGetTime(series, car->pInfo->iDriverId) != -1) position = CarGetQualifyingPosition(car);
    else position = nextFree++;
    RMOSetRaceStartPosition(i, u8(position));
    RMOInitRaceLogicData(car, position, state);
    car->pPhysics->fSpeed = 0.0f;
    car->pPhysics->fRpm = 2000.0f;
    CarPhysPutOnGroundAndSetPhysData(car, 0.0f);
    TrackShadowInfoInit(car->pTrackShadow);
    if (car->cPlayerIndex >= 0 && car->cPlayerIndex <= 3 && (raceType == 3 || raceType == 5))
      GaugesMgr_SwitchPosition(car->cPlayerIndex, CarGetQualifyingPosition(car), 0);
  }
  if (CarPace && CarPace->iPitStall != CAR_PACE_STALL) {
    if (_NumCars == CAR_MAX) {
      swapPitInfo(CarPace, &cars[CAR_PACE_STALL]);
    } else {
      CarPace->iPitStall = CAR_PACE_STALL;
      CarPace->iPitRow = 0;
    }
  }
  setPlayerCars(&cars[0]);
  _CarInit = 1;
  for (s32 i = 0; i < CAR_MAX; ++i) std::memset(cars[i].pInfo->aFlyingParts, 0xFF, CAR_FLYING_PARTS);
  CarGrimeReset();
}

void CarShutdown() {
  _CarInit = 0;
  CarFree(CAR_MAX);
  _NumCars = 0;
}

void CarInitSimulation() {
  if (!_CarAlloc(CAR_MAX)) return;
  RSIM_AsyncProcessUpdate();
  _CarInitFromDB();
  RSIM_AsyncProcessUpdate();
  _NumCars = GameGetNumCars();
  if (_NumCars > CAR_MAX) _NumCars = CAR_MAX;
  const s32 state = getCarState(RSGetRaceType());
  CarLeader = &cars[0];
  const s32 series = GameGetActiveSeries();
  const s32 qualified = QualifiedInField(series);
  s32 counter = 0;
  for (s32 i = 0; i < _NumCars; ++i) {
    RSIM_AsyncProcessUpdate();
    Car_t* car = &cars[i];
    car->iCarIndex = i;
    AIInitDriverData(car);
    s32 position;
    if (car->pInfo->iCarType == CAR_TYPE_PACE) {
      position = -1;
    } else if (QualifyGetTime(series, car->pInfo->iDriverId) != -1) {
      position = CarGetQualifyingPosition(car);
    } else {
      // Unqualified cars start after the qualified ones, in car order.
      position = GameGetAllStarType() == 4 ? GameGetNumRacers() - 1 : qualified + counter;
      ++counter;
    }
    RMOSetRaceStartPosition(i, u8(position));
    RMOInitRaceLogicData(car, position, state);
  }
  for (Car_t*& p : gPlayerCars) p = nullptr;
  const s32 racers = GameGetNumRacers();
  for (s32 i = 0; i < racers && i < CAR_MAX; ++i)
    if (CarIsHuman(&cars[i]) && cars[i].iCarIndex < 4) gPlayerCars[cars[i].iCarIndex] = &cars[i];
  _CarInit = 1;
}

void CarShutdownSimulation() { CarShutdown(); }
