// Players and drivers: the four player records and the car-driver map.
//
// [SECTION] Statements
// [SECTION] Player table
// [SECTION] Drivers
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "game/flow/gamemanager_local.h"
#include "game/flow/gsflow.h"
#include "game/race/racestate.h"
#include "game/time/gametime.h"

// ---- [SECTION] Statements ----------------------------------------------------
namespace {
// select 'DIRD' into :i32 from 'PMRC' where 'DILP' = :i32
constexpr char kSqlPlayerDriver[] = "\x91"" 'DIRD' \x97"" \x82"" \x96"" 'PMRC' \x94"" 'DILP' = \x82""";
// select 'DIRC' into :i32 from 'PMRC' where 'DILP' = :i32
constexpr char kSqlPlayerCar[] = "\x91"" 'DIRC' \x97"" \x82"" \x96"" 'PMRC' \x94"" 'DILP' = \x82""";
// select 'PYTC' into :i32 from 'SRAC' where 'DIRC' = :u32
constexpr char kSqlCarType[] = "\x91"" 'PYTC' \x97"" \x82"" \x96"" 'SRAC' \x94"" 'DIRC' = \x85""";
// select 'DILP' into :i8 from 'PMRC' where 'DIRC' = :u32
constexpr char kSqlCarSlot[] = "\x91"" 'DILP' \x97"" \x80"" \x96"" 'PMRC' \x94"" 'DIRC' = \x85""";
// update 'PMRC' set 'DILP' = -2 where 'DILP' = :i32
constexpr char kSqlReleasePlayer[] = "\x9C"" 'PMRC' \x9E"" 'DILP' = -2 \x94"" 'DILP' = \x82""";
// update 'PMRC' set 'DILP' = :i32 and 'NTSC' = :u32 where 'DIRC' = :u32
constexpr char kSqlTakeCar[] = "\x9C"" 'PMRC' \x9E"" 'DILP' = \x82"" \xB8"" 'NTSC' = \x85"" \x94"" 'DIRC' = \x85""";
// update 'ERPP' set 'DIRC' = :u32 and 'DICD' = :u32
constexpr char kSqlPrefBoth0[] = "\x9C"" 'ERPP' \x9E"" 'DIRC' = \x85"" \xB8"" 'DICD' = \x85""";
// update 'ERPP' set '2IRC' = :u32 and '2ICD' = :u32
constexpr char kSqlPrefBoth1[] = "\x9C"" 'ERPP' \x9E"" '2IRC' = \x85"" \xB8"" '2ICD' = \x85""";
// update 'ERPP' set 'DICD' = :u32
constexpr char kSqlPrefSecond0[] = "\x9C"" 'ERPP' \x9E"" 'DICD' = \x85""";
// update 'ERPP' set '2ICD' = :u32
constexpr char kSqlPrefSecond1[] = "\x9C"" 'ERPP' \x9E"" '2ICD' = \x85""";
// select 'MANF' into :str and 'MANL' into :str from 'RVRD' where 'DIRD' = :i32
constexpr char kSqlDriverName[] = "\x91"" 'MANF' \x97"" \x88"" \xB8"" 'MANL' \x97"" \x88"" \x96"" 'RVRD' \x94"" 'DIRD' = \x82""";
// select 'DIRD' into :i32 from 'PMRC' where 'DIRC' = :u32
constexpr char kSqlCarDriver[] = "\x91"" 'DIRD' \x97"" \x82"" \x96"" 'PMRC' \x94"" 'DIRC' = \x85""";
// select 'PMRC'.'DIRC' into :i32 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'PMRC'.'DIRD' = :i32 and 'SRAC'.'SRES' = :i8
constexpr char kSqlDriverCar[] = "\x91"" 'PMRC'.'DIRC' \x97"" \x82"" \x96"" 'PMRC' \x98"" \x99"" 'SRAC' \x9D"" 'SRAC'.'DIRC' = 'PMRC'.'DIRC' \x94"" 'PMRC'.'DIRD' = \x82"" \xB8"" 'SRAC'.'SRES' = \x80""";
// select count(*) into :u32 from 'PMRC' where 'DILP' = :i32
constexpr char kSqlSlotHeld[] = "\x91"" \xAB""(*) \x97"" \x85"" \x96"" 'PMRC' \x94"" 'DILP' = \x82""";
}  // namespace

// ---- [SECTION] Player table ------------------------------------------------------
namespace {
PlayerInfoMap_t* _Player_aPlayerInfoMaps = nullptr;
u8 _Player_bInit = 0;

void Empty(PlayerInfoMap_t* p) {
  p->localId = kPlayerNone;
  std::memset(p->name, 0, sizeof p->name);
  p->persona = 255;
  p->status = PLAYERSTATUS_EMPTY;
  p->leftAt = 0;
}

void EmptyAll() {
  if (!_Player_aPlayerInfoMaps) return;
  for (s32 i = 0; i < kPlayerMax; ++i) Empty(&_Player_aPlayerInfoMaps[i]);
}

PlayerInfoMap_t* Record(s32 universalId) {
  if (!_Player_aPlayerInfoMaps || universalId < 0 || universalId >= kPlayerMax) return nullptr;
  return &_Player_aPlayerInfoMaps[universalId];
}
}  // namespace

void PlayerStartup() {
  if (!_Player_aPlayerInfoMaps)
    _Player_aPlayerInfoMaps =
        static_cast<PlayerInfoMap_t*>(MemAllocMem(sizeof(PlayerInfoMap_t) * kPlayerMax, 0, 0));
  EmptyAll();
  _Player_bInit = _Player_aPlayerInfoMaps != nullptr;
}

void PlayerShutdown() {
  EmptyAll();
  if (_Player_aPlayerInfoMaps) MemFree(_Player_aPlayerInfoMaps);
  _Player_aPlayerInfoMaps = nullptr;
  _Player_bInit = 0;
}

void PlayerAssign(s32 universalId, s32 localId, const char* name, s32 persona, const char*, const void*) {
  PlayerInfoMap_t* p = Record(universalId);
  if (!p) {
    gm::Log("game: player %d cannot be assigned (table %s)", int(universalId),
            _Player_aPlayerInfoMaps ? "holds 0..3" : "not started");
    return;
  }
  p->localId = localId;
  std::memset(p->name, 0, sizeof p->name);
  if (name) std::strncpy(p->name, name, sizeof p->name - 1);
  p->persona = u8(persona);
  p->status = PLAYERSTATUS_ACTIVE;
}

const char* PlayerGetPersonaByUniversalID(s32 universalId) {
  PlayerInfoMap_t* p = Record(universalId);
  return p ? p->name : "";
}

s32 PlayerGetUniversalIDByLocalID(s32 localId) {
  for (s32 i = 0; i < kPlayerMax; ++i)
    if (_Player_aPlayerInfoMaps && _Player_aPlayerInfoMaps[i].localId == localId) return i;
  return kPlayerNone;
}

s32 PlayerGetLocalIDByUniversalID(s32 universalId) {
  PlayerInfoMap_t* p = Record(universalId);
  return p ? s32(s8(p->localId)) : kPlayerNone;
}

void PlayerSetInactive(s32 localId, s32 status) {
  PlayerInfoMap_t* p = Record(PlayerGetUniversalIDByLocalID(localId));
  if (!p) return;
  p->status = status;
  const bool racing = flowManager.IsInitialized() && flowManager.IsGroupStarted(FG_RACE) && RSGetRaceType() == 3;
  p->leftAt = racing ? gameData.uTime : 0;
}

u8 PlayerIsActive(s32 localId) {
  PlayerInfoMap_t* p = Record(PlayerGetUniversalIDByLocalID(localId));
  return p && p->status == PLAYERSTATUS_ACTIVE;
}

s32 PlayerGetNumActive() {
  s32 n = 0;
  for (s32 i = 0; i < kPlayerMax; ++i)
    if (_Player_aPlayerInfoMaps && _Player_aPlayerInfoMaps[i].status == PLAYERSTATUS_ACTIVE) ++n;
  return n;
}

const PlayerInfoMap_t* PlayerGetInfo(s32 universalId) { return Record(universalId); }

s32 PlayerGetDriverId(PlayerIdE player) {
  if (flowManager.IsInitialized() && flowManager.IsGroupStarted(FG_CAREER)) return kCareerPlayerDriverId;
  s32 driver = -1;
  gm::Run(kSqlPlayerDriver, &driver, s32(player));
  return driver;
}

s32 PlayerGetCarId(PlayerIdE player) {
  s32 car = -1;
  gm::Run(kSqlPlayerCar, &car, s32(player));
  return car;
}

s32 PlayerGetCarType(PlayerIdE player) {
  const s32 car = PlayerGetCarId(player);
  s32 type = -1;
  if (car >= 0) gm::Run(kSqlCarType, &type, u32(car));
  return type;
}

// ---- [SECTION] Drivers ------------------------------------------------------------
s32 DriverSelect(s32 player, s32 carId, s32 skin) {
  if (carId >= 0) {
    s8 slot = 0;
    const QDbErrorE found = gm::Run(kSqlCarSlot, &slot, u32(carId));
    if (found != QDB_ERROR_NONE) return found;
  }
  const QDbErrorE released = gm::Run(kSqlReleasePlayer, player);
  if (carId < 0) return released;
  const QDbErrorE taken = gm::Run(kSqlTakeCar, player, u32(skin), u32(carId));
  if (taken != QDB_ERROR_NONE) return taken;
  const bool realPlayer = player != -1 && player != -2;
  if (realPlayer) gm::Run(player == 0 ? kSqlPrefBoth0 : kSqlPrefBoth1, u32(carId), u32(carId));
  s32 type = -1;
  if (gm::Run(kSqlCarType, &type, u32(carId)) == QDB_ERROR_NONE && realPlayer && type != 3)
    gm::Run(player == 0 ? kSqlPrefSecond0 : kSqlPrefSecond1, u32(carId));
  return QDB_ERROR_NONE;
}

s32 DriverRequest(s32 player, s32 carId, s32 skin) { return DriverSelect(player, carId, skin); }

void DriverGetName(s32 driverId, char* first, char* last) {
  first[0] = '\0';
  last[0] = '\0';
  gm::Run(kSqlDriverName, first, last, driverId);
}

s32 DriverGetId(s32 carId) {
  s32 driver = -1;
  gm::Run(kSqlCarDriver, &driver, u32(carId));
  return driver;
}

s32 DriverGetCarId(s32 driverId, s32 series) {
  s32 car = -1;
  gm::Run(kSqlDriverCar, &car, driverId, s32(s8(series)));
  return car;
}

u8 AllPlayersAssignedCars() {
  const s32 players = GameGetNumPlayers();
  for (s32 p = 0; p < players; ++p) {
    u32 held = 0;
    if (gm::Run(kSqlSlotHeld, &held, p) != QDB_ERROR_NONE || held == 0) return 0;
  }
  return 1;
}
