// Camera catalogue: the car tables.
#include "game/camera/cameraman.h"

#include <cmath>
#include <cstring>

#include "Source/Common/Resource/res.h"
#include "game/flow/gsflow.h"
#include "game/world/ptrack.h"
#include "game/world/ptrack_query.h"
#include "platform/byteorder.h"

#include "game/world/car.h"
#include "game/world/carphys.h"

namespace {
// Every model carries the same eleven records.
#define VELTRA_CAR_CAMERAS                                                                           \
  {                                                                                                  \
    {0, {0.0f, -15.5f, 4.2f}, 0.5f, {0.0f, 10.0f, 0.0f}, 68.0f, 45.0f, 1.1f, 0.05f, 0.8f, 0.05f},    \
        {1, {0.0f, -20.0f, 5.5f}, 0.2f, {0.0f, 10.0f, 1.0f}, 70.0f, 50.0f, 2.5f, 0.03f, 1.5f, 0.03f}, \
        {2, {0.0f, 5.5f, 3.6f}, 0.6f, {0.0f, 0.0f, 0.0f}, 75.0f, 50.0f, 0, 0, 0, 0},                 \
        {9, {0.0f, 34.0f, 5.8f}, 1.0f, {0.0f, 0.0f, 1.8f}, 50.0f, 50.0f, 0, 0, 0, 0},                \
        {24, {0.0f, 34.0f, 11.8f}, 1.0f, {0.0f, 0.0f, 1.8f}, 50.0f, 50.0f, 0, 0, 0, 0},              \
        {8, {0.0f, -7.5f, 2.5f}, 0.6f, {0.0f, 0.0f, 0.0f}, 50.0f, 50.0f, 0, 0, 0, 0},                \
        {7, {-40.0f, 0.0f, 10.0f}, 1.0f, {0.0f, 0.0f, 5.0f}, 50.0f, 50.0f, 0, 0, 0, 0},              \
        {3, {0.0f, 0.0f, 5.2f}, 1.0f, {0.0f, 0.0f, 4.9f}, 72.0f, 55.0f, 0, 0, 0, 0},                 \
        {19, {0.0f, -3.2f, 3.8f}, 0.6f, {0.0f, 0.0f, 0.0f}, 15.0f, 15.0f, 0, 0, 0, 0},               \
        {20, {0.0f, -0.37f, 4.9f}, 1.0f, {0.0f, 0.0f, 4.9f}, 40.0f, 40.0f, 0, 0, 0, 0},              \
        {21, {0.0f, 0.0f, 0.0f}, 0.0f, {0.0f, 0.0f, 0.0f}, 60.0f, 50.0f, 0, 0, 0, 0},                \
  }
// The argument fills only the leading field, so the models differ in that number alone and share
// the rest of the tuning.
#define VELTRA_CAR_TWEAK(m)                                                                            \
  {m,     {0.0f, 10.0f, 2.5f}, {19.0f, 6.0f}, {25.0f, 8.0f}, {25.0f, 5.0f}, 0.32f, 0.12f, -2.6f, 180.0f, \
   5.0f,  15.0f,               25.0f,         {0.0f, 30.0f, 7.0f},          {0.0f, 8.1f, 2.5f}}
}  // namespace

// One row per model, indexed by the result of CarModel. The type 0 record has to stay at the head
// of a row, because GetCarCamera hands out the first record when a type is not found.
const CarCameraT CameraManC::m_aCarCameras[CAM_NUM_CAR_MODELS][CAM_NUM_CAR_CAMERAS] = {
    VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS,
    VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS,
    VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS,
    VELTRA_CAR_CAMERAS, VELTRA_CAR_CAMERAS,
};

// The lookup goes by array position and never checks the number stored in the record, so the
// arguments must stay in ascending order from 0.
const CarCamTweakT CameraManC::m_aCarCamTweaks[CAM_NUM_CAR_MODELS] = {
    VELTRA_CAR_TWEAK(0),  VELTRA_CAR_TWEAK(1),  VELTRA_CAR_TWEAK(2),  VELTRA_CAR_TWEAK(3),  VELTRA_CAR_TWEAK(4),
    VELTRA_CAR_TWEAK(5),  VELTRA_CAR_TWEAK(6),  VELTRA_CAR_TWEAK(7),  VELTRA_CAR_TWEAK(8),  VELTRA_CAR_TWEAK(9),
    VELTRA_CAR_TWEAK(10), VELTRA_CAR_TWEAK(11), VELTRA_CAR_TWEAK(12), VELTRA_CAR_TWEAK(13), VELTRA_CAR_TWEAK(14),
    VELTRA_CAR_TWEAK(15), VELTRA_CAR_TWEAK(16),
};
#undef VELTRA_CAR_CAMERAS
#undef VELTRA_CAR_TWEAK

// A missing car, a car without setup and a model number past the tables all become model 0, so the
// result can index both tables without a further check.
u32 CameraManC::CarModel(const Car_t* car) {
  if (!car || !car->pSetup) return 0;
  const u32 model = car->pSetup->uCarModel;
  return model < CAM_NUM_CAR_MODELS ? model : 0;
}

CarCamIteratorC CameraManC::GetCarCamIterator(const Car_t* car) {
  return CarCamIteratorC(m_aCarCameras[CarModel(car)], CAM_NUM_CAR_CAMERAS);
}

// Linear search of the model's row. It never returns null: a type the row lacks yields the row's
// first record, so a caller that must know whether the type exists has to compare the returned
// type.
const CarCameraT* CameraManC::GetCarCamera(const Car_t* car, s32 type) {
  const CarCameraT* first = m_aCarCameras[CarModel(car)];
  for (u32 i = 0; i < CAM_NUM_CAR_CAMERAS; ++i)
    if (first[i].type == type) return &first[i];
  return first;
}

// Takes a bare model number instead of a car, so it repeats the range check of CarModel: a number
// past the table gives the tweak of model 0.
const CarCamTweakT* CameraManC::GetCarCamTweak(u32 model) {
  return &m_aCarCamTweaks[model < CAM_NUM_CAR_MODELS ? model : 0];
}

// ---- [SECTION] Track cameras -------------------------------------------------------------
namespace {
constexpr s32 kDevice = 44;
CameraManC* _CameraMan_pInstance = nullptr;

// The bits are copied with memcpy, since reading the integer through a float pointer would break
// the aliasing rules. The value may come out as NaN or infinity, which is why the parser tests its
// floats afterwards.
f32 LeF32(const u8* p) {
  const u32 v = plat::le32(p);
  f32 f;
  std::memcpy(&f, &v, 4);
  return f;
}
void PutLeF32(u8* p, f32 f) {
  u32 v;
  std::memcpy(&v, &f, 4);
  plat::put_le32(p, v);
}
bool Finite(f32 v) { return std::isfinite(v); }
bool Finite(const Vec3_t& v) { return Finite(v.vx) && Finite(v.vy) && Finite(v.vz); }
bool KnownType(s32 t) { return t == 4 || t == 5 || t == 6 || t == 13; }
bool KnownSet(s32 s) { return s == CAMSET_A || s == CAMSET_B || s == CAMSET_PACE || s == CAMSET_ALL; }
// Both tests are needed: infinity is above zero and would pass the second one alone.
bool GoodFocal(f32 f) { return Finite(f) && f > 0.0f; }

Vec3_t ReadVec(const u8* p) { return Vec3_t{LeF32(p), LeF32(p + 4), LeF32(p + 8)}; }
void WriteVec(u8* p, const Vec3_t& v) {
  PutLeF32(p, v.vx);
  PutLeF32(p + 4, v.vy);
  PutLeF32(p + 8, v.vz);
}

// The fixed framing's roll needs up x (position - look-at) and its flat
// copy to be of some length.
bool FramingUsable(const TrackCameraT& c) {
  // n is up x d with its z left out of the length. With up (0,0,1) and d (3,4,0), n is (-4,3,0)
  // and flat is 25, which passes. With d (0,0,5), looking straight along up, n is zero and the
  // camera is refused.
  const Vec3_t d{c.pos.vx - c.lookAt.vx, c.pos.vy - c.lookAt.vy, c.pos.vz - c.lookAt.vz};
  const Vec3_t n{c.up.vy * d.vz - c.up.vz * d.vy, c.up.vz * d.vx - c.up.vx * d.vz, c.up.vx * d.vy - c.up.vy * d.vx};
  const f32 flat = n.vx * n.vx + n.vy * n.vy;
  return Finite(flat) && flat > 1e-6f;
}

// The number in the text is the camera's position in the entry, counted from 0, not its id.
std::string Reason(u32 i, const char* what) { return "camera " + std::to_string(i) + ": " + what; }
}  // namespace

// On success the caller owns the array and frees it with delete[]. One bad camera refuses the
// whole entry, leaving out null and count 0. An entry with a count of zero is a success that also
// leaves out null, so the return value, not the pointer, tells the two apart.
bool TrackCameraParseEntry(const u8* data, u32 size, u32 segments, TrackCameraT** out, u32* count,
                           std::string* why) {
  *out = nullptr;
  *count = 0;
  // why may be null, in which case the reason is dropped.
  auto fail = [&](std::string r) {
    if (why) *why = std::move(r);
    return false;
  };
  if (!data || size < 4) return fail("entry shorter than its count");
  const u32 n = plat::le32(data);
  // The division comes first, so a huge count is refused before it sizes the allocation or the
  // record offsets. The second test demands an exact fit: trailing bytes are refused as well as
  // missing ones.
  if (n > (size - 4) / TRACK_CAMERA_FILE_SIZE || 4 + u64(n) * TRACK_CAMERA_FILE_SIZE != size)
    return fail("entry of " + std::to_string(size) + " bytes does not hold " + std::to_string(n) + " cameras");
  if (n == 0) return true;
  TrackCameraT* cams = new TrackCameraT[n];
  // A position is segment plus fraction, so the segment count is the highest value accepted: with
  // 200 segments, 200.0 passes and 200.5 does not. A count of 0 means the line is unknown, and
  // only the upper bound is skipped. A start above the end is accepted, as such a stretch wraps
  // across the line.
  const f32 top = f32(segments);
  for (u32 i = 0; i < n; ++i) {
    const u8* r = data + 4 + i * TRACK_CAMERA_FILE_SIZE;
    TrackCameraT& c = cams[i];
    c.id = s32(plat::le32(r));
    c.set = s32(plat::le32(r + 4));
    c.type = s32(plat::le32(r + 8));
    c.focal = LeF32(r + 12);
    c.focalMin = LeF32(r + 16);
    c.focalMax = LeF32(r + 20);
    c.lookAt = ReadVec(r + 24);
    c.up = ReadVec(r + 36);
    c.pos = ReadVec(r + 48);
    // Kept only so that the writer can put the same values back.
    for (u32 k = 0; k < 3; ++k) c.unread[k] = LeF32(r + 60 + 4 * k);
    c.start = LeF32(r + 72);
    c.end = LeF32(r + 76);
    // Bytes 80 and 81 of the record are not taken over; both flags start cleared whatever the
    // entry holds.
    c.inRange = 0;
    c.allowed = 0;
    c.pad[0] = r[82];
    c.pad[1] = r[83];
    // The first failing test gives the reason. The type is tested first because the focal and
    // framing tests depend on it.
    std::string bad;
    if (!KnownType(c.type))
      bad = Reason(i, "unknown type");
    else if (!KnownSet(c.set))
      bad = Reason(i, "unknown set");
    else if ((c.type == 4 || c.type == 5) && !GoodFocal(c.focal))
      bad = Reason(i, "bad focal length");
    else if (c.type == 6 && (!GoodFocal(c.focalMin) || !GoodFocal(c.focalMax) || c.focalMin > c.focalMax))
      bad = Reason(i, "bad zoom focal lengths");
    else if (!Finite(c.lookAt) || !Finite(c.up) || !Finite(c.pos))
      bad = Reason(i, "point not finite");
    else if ((c.type == 4 || c.type == 5) && !FramingUsable(c))
      bad = Reason(i, "degenerate framing");
    else if (!Finite(c.start) || !Finite(c.end) || c.start < 0.0f || c.end < 0.0f ||
             (segments != 0 && (c.start > top || c.end > top)))
      bad = Reason(i, "stretch off the reference line");
    // The array is not yet handed out here, so it has to be freed before leaving.
    if (!bad.empty()) {
      delete[] cams;
      return fail(bad);
    }
  }
  *out = cams;
  *count = n;
  return true;
}

// The buffer must hold 4 bytes plus count records; nothing here checks its size. The layout
// mirrors the parser's offsets, so a change to one needs the same change in the other.
void TrackCameraWriteEntry(const TrackCameraT* cams, u32 count, u8* out) {
  plat::put_le32(out, count);
  for (u32 i = 0; i < count; ++i) {
    const TrackCameraT& c = cams[i];
    u8* r = out + 4 + i * TRACK_CAMERA_FILE_SIZE;
    plat::put_le32(r, u32(c.id));
    plat::put_le32(r + 4, u32(c.set));
    plat::put_le32(r + 8, u32(c.type));
    PutLeF32(r + 12, c.focal);
    PutLeF32(r + 16, c.focalMin);
    PutLeF32(r + 20, c.focalMax);
    WriteVec(r + 24, c.lookAt);
    WriteVec(r + 36, c.up);
    WriteVec(r + 48, c.pos);
    for (u32 k = 0; k < 3; ++k) PutLeF32(r + 60 + 4 * k, c.unread[k]);
    PutLeF32(r + 72, c.start);
    PutLeF32(r + 76, c.end);
    // The current flags are written, though the parser clears them when it reads the record back.
    r[80] = c.inRange;
    r[81] = c.allowed;
    r[82] = c.pad[0];
    r[83] = c.pad[1];
  }
}

u32 _TrackCameraListC::LoadFromMemory(s32 trackId, const u8* data, u32 size, u32 segments) {
  // Must come before the parse, which sets the list's pointer to null and would leak the old
  // records.
  Unload();
  m_iTrackId = trackId;
  m_sWhy.clear();
  if (!TrackCameraParseEntry(data, size, segments, &m_pData, &m_uCount, &m_sWhy)) {
    GSLog("cameras.dat: track %d has no cameras: %s", int(trackId), m_sWhy.c_str());
  }
  // The result is 1 even for a refused entry. The list is then empty and m_sWhy holds the reason.
  return 1;
}

// Like LoadFromMemory, it returns 1 on every path, and a failure shows as an empty list with a
// reason. Once opened, the resource file stays open until Unload.
u32 _TrackCameraListC::Load(s32 trackId) {
  Unload();
  m_iTrackId = trackId;
  m_sWhy.clear();
  m_pRes = ResOpenDevice("cameras.dat", kDevice);
  if (!m_pRes) {
    m_sWhy = "cameras.dat cannot be opened";
    GSLog("cameras.dat: track %d has no cameras: %s", int(trackId), m_sWhy.c_str());
    return 1;
  }
  const u8* data = trackId >= 0 && u32(trackId) < ResGetNumResources(m_pRes)
                       ? static_cast<const u8*>(ResLoad(m_pRes, u32(trackId), 0))
                       : nullptr;
  if (!data) {
    m_sWhy = "no entry for the track";
    GSLog("cameras.dat: track %d has no cameras: %s", int(trackId), m_sWhy.c_str());
    return 1;
  }
  const u32 size = ResGetSize(m_pRes, u32(trackId));
  const u32 segments = PTrack_pHdr && PtkGetNumLines(0) > 0 ? PtkGetNumLineSegs(0, 0) : 0;
  if (!TrackCameraParseEntry(data, size, segments, &m_pData, &m_uCount, &m_sWhy))
    GSLog("cameras.dat: track %d has no cameras: %s", int(trackId), m_sWhy.c_str());
  // The records are ours now; the entry goes back at once.
  ResUnLoad(m_pRes, u32(trackId));
  return 1;
}

// Can be called repeatedly, or on a list that never loaded. Pointers obtained from FindCamera or
// the neighbour searches dangle afterwards. The track id and the reason are kept.
void _TrackCameraListC::Unload() {
  delete[] m_pData;
  m_pData = nullptr;
  m_uCount = 0;
  if (m_pRes) {
    ResClose(m_pRes);
    m_pRes = nullptr;
  }
}

// If two cameras share an id, the earlier one is returned. The pointer leads into the list's own
// array.
TrackCameraT* _TrackCameraListC::FindCamera(s32 id) const {
  for (u32 i = 0; i < m_uCount; ++i)
    if (m_pData[i].id == id) return &m_pData[i];
  return nullptr;
}

// The pointer must lie inside this list's array; a foreign or null one gives null. With three
// cameras, index 0 wraps to index 2, or gives null without wrap. A lone camera with wrap is its
// own neighbour.
TrackCameraT* TrackCamIteratorC::FindPrevNeighbor(const TrackCameraT* cam, bool wrap) const {
  const u32 n = m_pList->GetCount();
  const TrackCameraT* first = m_pList->GetAtIndex(0);
  if (!cam || !first || cam < first || cam >= first + n) return nullptr;
  const u32 i = m_pList->GetIndexOf(cam);
  if (i > 0) return m_pList->GetAtIndex(i - 1);
  return wrap ? m_pList->GetAtIndex(n - 1) : nullptr;
}

TrackCameraT* TrackCamIteratorC::FindNextNeighbor(const TrackCameraT* cam, bool wrap) const {
  const u32 n = m_pList->GetCount();
  const TrackCameraT* first = m_pList->GetAtIndex(0);
  if (!cam || !first || cam < first || cam >= first + n) return nullptr;
  const u32 i = m_pList->GetIndexOf(cam);
  // Written as i + 1 < n, so the last camera falls through to the wrap case.
  if (i + 1 < n) return m_pList->GetAtIndex(i + 1);
  return wrap ? m_pList->GetAtIndex(0) : nullptr;
}

// Further calls return the existing instance, so one Destroy ends it however often Create was
// called.
CameraManC* CameraManC::Create() {
  if (!_CameraMan_pInstance) _CameraMan_pInstance = new CameraManC();
  return _CameraMan_pInstance;
}
void CameraManC::Destroy() {
  delete _CameraMan_pInstance;
  _CameraMan_pInstance = nullptr;
}
// Null before Create and after Destroy.
CameraManC* CameraManC::Get() { return _CameraMan_pInstance; }
