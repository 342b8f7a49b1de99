// The track map's set-up: the map id from the database, the placement data
// of the map file, the map matrix and which maps are shown.
#include "game/render/trackmap.h"

#include <cmath>
#include <cstring>

#include "Source/Common/Resource/res.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/race/racestate.h"
#include "game/world/car.h"

namespace {
// select 'KCRT'.'MTDI' into :u16 from 'KCRT' inner join 'FNIG' on 'KCRT'.'DIRT' = 'FNIG'.'DIRT'
constexpr char kSqlMapId[] = "\x91 'KCRT'.'MTDI' \x97 \x84 \x96 'KCRT' \x98 \x99 'FNIG' \x9D 'KCRT'.'DIRT' = 'FNIG'.'DIRT'";
constexpr s32 kMapDevice = 44;

u8 _TrackMap_bIsInit = 0;
u8 _TrackMap_bShowMapPlayer[kTrackMapSlots] = {};
u8 _TrackMap_3PlayerShowTrackMap = 0;
u32 _TrackMap_uID = 0;
ResFileT* _Trackmap_File = nullptr;
// Kept from init because unloading needs the same entry number as the load.
u32 _TrackMap_uDataEntry = 0;
TrackmapData_t TrackMap_Data{};
// Non-null only while the placement entry is loaded, which is how CloseFile knows whether to
// unload it.
const TrackmapData_t* TrackMap_pData = nullptr;

bool Finite(f32 v) { return std::isfinite(v); }

// Shared by shutdown and the failure paths of init. The entry is unloaded first, while its file is
// still open.
void CloseFile() {
  if (_Trackmap_File) {
    if (TrackMap_pData) ResUnLoad(_Trackmap_File, _TrackMap_uDataEntry);
    ResClose(_Trackmap_File);
  }
  _Trackmap_File = nullptr;
  TrackMap_pData = nullptr;
}
}  // namespace

const f32 TrackMap_afMapHalfSizes[4] = {0.25f, 0.2f, 0.33f, 0.15f};
const f32 TrackMap_AICarColor[4] = {0.5f, 0.9f, 0.5f, 0.6f};
Mat_t TrackMap_Matrix{};

// Returns 0 both for a failed query and for a stored 0; init treats either as a track without a
// map.
u32 TrackMapReadId() {
  u16 id = 0;
  if (QDbCompilePerformOp(nullptr, kSqlMapId, &id) != QDB_ERROR_NONE) return 0;
  return id;
}

// Assembles each value from its lowest byte up, so the result doesn't depend on the machine's byte
// order: bytes 00 00 80 3F become 0x3F800000, which is 1.0.
void LLTrackMapConvertFile(TrackmapData_t* data) {
  u8 bytes[sizeof *data];
  std::memcpy(bytes, data, sizeof bytes);
  f32 v[4];
  for (u32 i = 0; i < 4; ++i) {
    const u32 w = u32(bytes[4 * i]) | u32(bytes[4 * i + 1]) << 8 | u32(bytes[4 * i + 2]) << 16 |
                  u32(bytes[4 * i + 3]) << 24;
    std::memcpy(&v[i], &w, 4);
  }
  *data = {v[0], v[1], v[2], v[3]};
}

u8 TrackMapDataUsable(const TrackmapData_t& d) {
  if (!Finite(d.fScale) || d.fScale == 0.0f || !Finite(d.fRotation) || !Finite(d.fOffsetX) || !Finite(d.fOffsetY))
    return 0;
  // The turn goes to whole angle units: the very product the matrix converts
  // must fit them (about 804 radians).
  const f32 units = d.fRotation * kTrackMapRadToAngle;
  // The lower bound is included and the upper is not, since a signed 32-bit integer holds -2^31
  // but not 2^31.
  return units >= -kTrackMapAngleLimit && units < kTrackMapAngleLimit ? 1 : 0;
}

// Starts from a pushed unit matrix, so the caller's matrix has no influence and is back after the
// pop. Scale, offset and turn don't commute, so their order matters. The placement must have
// passed TrackMapDataUsable, or the angle conversion may overflow.
void TrackMapBuildMatrix(const TrackmapData_t& d, f32 halfSize, Mat_t* out) {
  MatPushUnit();
  MatScale(halfSize * d.fScale);
  const Vec3_t offset{d.fOffsetX, d.fOffsetY, 0.0f};
  MatTranslate(&offset);
  MatRotZ(AngleT(d.fRotation * kTrackMapRadToAngle));
  MatScale(kTrackMapFeetScale);
  MatStore(out);
  MatPop();
}

// The init flag is set only after every step has worked. Any earlier return leaves it 0, so
// drawing and shutdown do nothing and a later call can try again.
void TrackMapInit() {
  if (_TrackMap_bIsInit) return;
  const s32 n = GameGetNumPlayersLocal();
  if (n < 1 || n > 4) {
    GSLog("track map: %d local players; no map", int(n));
    return;
  }
  const u32 id = TrackMapReadId();
  if (id == 0) {
    GSLog("track map: the track names no map");
    return;
  }
  _Trackmap_File = ResOpenDevice(kTrackMapFile, kMapDevice);
  if (!_Trackmap_File) {
    GSLog("track map: %s cannot be opened", kTrackMapFile);
    return;
  }
  // Three players use a different placement entry: map id 10 reads entry 13 for them and entry 11
  // for one, two or four players.
  const u32 entry = id + (n == 3 ? 3u : 1u);
  _TrackMap_uDataEntry = entry;
  const u32 count = ResGetNumResources(_Trackmap_File);
  // Index and size are checked before loading, because the copy below reads a whole placement
  // record.
  const void* raw = entry < count && ResGetSize(_Trackmap_File, entry) >= sizeof(TrackmapData_t)
                        ? ResLoad(_Trackmap_File, entry, 0)
                        : nullptr;
  if (!raw) {
    GSLog("track map: map %u has no placement entry %u", unsigned(id), unsigned(entry));
    CloseFile();
    return;
  }
  // Set before the validity check so that CloseFile also unloads the entry when the placement is
  // rejected.
  TrackMap_pData = &TrackMap_Data;
  std::memcpy(&TrackMap_Data, raw, sizeof TrackMap_Data);
  LLTrackMapConvertFile(&TrackMap_Data);
  const TrackmapData_t& d = TrackMap_Data;
  if (!TrackMapDataUsable(d)) {
    GSLog("track map: map %u placement is unusable", unsigned(id));
    CloseFile();
    return;
  }
  _TrackMap_uID = id;
  TrackMapBuildMatrix(d, TrackMap_afMapHalfSizes[n - 1], &TrackMap_Matrix);
  LLTrackMapInit(_Trackmap_File, kTrackMapMarkerEntry, id);
  _TrackMap_bIsInit = 1;
  for (u8& s : _TrackMap_bShowMapPlayer) s = 0;
}

void TrackMapShutdown() {
  if (!_TrackMap_bIsInit) return;
  LLTrackMapShutdown();
  CloseFile();
  _TrackMap_bIsInit = 0;
  _TrackMap_uID = 0;
}

// With three players, one shared map is drawn as slot 3 under its own flag, and the per-slot flags
// are ignored.
void TrackMapDraw() {
  if (!_TrackMap_bIsInit) return;
  if (GameGetNumPlayersLocal() == 3) {
    if (!_TrackMap_3PlayerShowTrackMap) return;
    LLTrackMapDrawTrack(3);
    LLTrackMapDrawCars(3);
    return;
  }
  for (s32 slot = 0; slot < s32(kTrackMapSlots); ++slot) {
    if (!_TrackMap_bShowMapPlayer[slot]) continue;
    LLTrackMapDrawTrack(slot);
    LLTrackMapDrawCars(slot);
  }
}

u8 TrackMapIsActive() { return _TrackMap_bIsInit; }

void TrackMapDisplayMap(u8 show, s32 slot) {
  if (slot >= 0 && slot < s32(kTrackMapSlots)) _TrackMap_bShowMapPlayer[slot] = show ? 1 : 0;
}

u8 TrackMapIsVisible(s32 slot) {
  return slot >= 0 && slot < s32(kTrackMapSlots) ? _TrackMap_bShowMapPlayer[slot] : 0;
}

void TrackMap3PlayerDisplayMap(u8 show) { _TrackMap_3PlayerShowTrackMap = show ? 1 : 0; }
u8 TrackMap3PlayerIsShown() { return _TrackMap_3PlayerShowTrackMap; }

// Race types 0, 1 and 2 have no marked leader, even when the car is CarLeader.
u8 TrackMapCarIsLeader(const Car_t* car) {
  if (!car || car != CarLeader) return 0;
  const s32 type = RSGetRaceType();
  return type != 0 && type != 1 && type != 2 ? 1 : 0;
}

f32 TrackMapBlinkAlpha(u32 timeMs) {
  f32 t = std::fmod(f32(timeMs) * 0.001f, kTrackMapBlinkPeriod);
  if (t < 0.0f) t = 0.0f;
  if (t > kTrackMapBlinkPeriod) t = kTrackMapBlinkPeriod;
  // A ramp from -1.7 to 1.7, clamped to 0.9 either way and made positive: alpha is 0.9 at 0 ms,
  // about 0.61 at 400 ms, 0 at 625 ms and 0.9 again near the end. The clamp holds the marker
  // bright for nearly half the period.
  f32 a = -1.7f + 3.4f * t / kTrackMapBlinkPeriod;
  if (a < -0.9f) a = -0.9f;
  if (a > 0.9f) a = 0.9f;
  return std::fabs(a);
}
