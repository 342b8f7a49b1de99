// Camera catalogue, car half: per car model, the eleven car-mounted or
// car-following camera records and the camera tweaks (constant tables).
//
// Track half: the television track cameras of the current track, loaded
// from "cameras.dat" (one entry per track id: a u32 count and 84-byte
// records, little-endian but for each record's last 4 bytes). Entries are
// read field by field into native records; an entry that does not hold
// what the cameras rely on loads as a track without cameras.
#pragma once
#include <string>

#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct Car_t;
struct ResFileT;

struct CarCameraT {
  s32 type;
  Vec3_t offset;   // feet, car axes: x right, y forward, z up
  f32 roll;        // share of the car's roll the camera follows
  Vec3_t lookAt;   // car axes
  f32 fov1P, fov2P;
  f32 accelGain, accelRate, brakeGain, brakeRate;
};

struct CarCamTweakT {
  s32 model;
  Vec3_t orbitLookAt;
  f32 orbitNear[2];   // radius, height after a near chase
  f32 orbitFar[2];    // after a far chase
  f32 orbitOther[2];  // after any other camera
  f32 fovScale, aspectScale, offsetChange, fullEffectMph;
  f32 scrollHeight, scrollUnread, scrollRadius;
  Vec3_t frontal;
  Vec3_t carShot;
};
static_assert(sizeof(CarCamTweakT) == 23 * 4);

inline constexpr u32 CAM_NUM_CAR_MODELS = 17;
inline constexpr u32 CAM_NUM_CAR_CAMERAS = 11;

class CarCamIteratorC {
 public:
  CarCamIteratorC(const CarCameraT* first, u32 count) : m_pFirst(first), m_uCount(count), m_uIndex(0) {}
  bool IsValid() const { return m_uCount != 0 && m_uIndex < m_uCount; }
  const CarCameraT* GetCurrent() const { return &m_pFirst[m_uIndex]; }
  void AdvanceForward() { ++m_uIndex; }

 private:
  const CarCameraT* m_pFirst;
  u32 m_uCount;
  u32 m_uIndex;
};

// CameraSetE: the alternating sets, the pace-car set, every set.
enum : s32 { CAMSET_A = 0, CAMSET_B = 1, CAMSET_PACE = 2, CAMSET_ALL = 4 };
inline constexpr s32 CAM_FINISH_ID = 99;
inline constexpr u32 TRACK_CAMERA_FILE_SIZE = 84;

// One track camera, in the file's field order.
struct TrackCameraT {
  s32 id;       // 99: the finish-line camera
  s32 set;      // CameraSetE
  s32 type;     // 4, 5 fixed framing; 6 following zoom; 13 helicopter
  f32 focal;    // mm of 35 mm film, fixed framing
  f32 focalMin, focalMax;  // the zoom's widest and narrowest
  Vec3_t lookAt;
  Vec3_t up;
  Vec3_t pos;
  f32 unread[3];
  f32 start, end;  // segment + fraction on the reference line; start > end wraps
  u8 inRange;      // run time
  u8 allowed;      // run time
  u8 pad[2];
};
static_assert(sizeof(TrackCameraT) == TRACK_CAMERA_FILE_SIZE);

// Reads an entry into records. segments: the reference line's segment count
// (0 when no track is loaded: the stretches are then only checked for being
// finite and not negative). False with the reason for an entry that is not
// 4 + 84 x count bytes or holds an unknown type or set, a focal length that
// is not a positive finite value, a point that is not finite, a fixed
// framing whose up direction or aim is degenerate, or a stretch off the line.
bool TrackCameraParseEntry(const u8* data, u32 size, u32 segments, TrackCameraT** out, u32* count,
                           std::string* why);
// The entry's bytes for records (the writer of "cameras.dat" entries).
void TrackCameraWriteEntry(const TrackCameraT* cams, u32 count, u8* out);

class _TrackCameraListC {
 public:
  _TrackCameraListC() = default;
  ~_TrackCameraListC() { Unload(); }
  _TrackCameraListC(const _TrackCameraListC&) = delete;
  _TrackCameraListC& operator=(const _TrackCameraListC&) = delete;
  // Loads the track's entry; a track whose entry is missing or refused has
  // no cameras (the reason is logged). Always 1.
  u32 Load(s32 trackId);
  // Loads from bytes already in memory (tools, tests and the fuzzer).
  u32 LoadFromMemory(s32 trackId, const u8* data, u32 size, u32 segments);
  void Unload();
  u32 GetCount() const { return m_uCount; }
  // Null without data or past the count.
  TrackCameraT* GetAtIndex(u32 i) const { return m_pData && i < m_uCount ? &m_pData[i] : nullptr; }
  u32 GetIndexOf(const TrackCameraT* cam) const { return u32(cam - m_pData); }
  TrackCameraT* FindCamera(s32 id) const;
  s32 GetTrackId() const { return m_iTrackId; }
  // Why the last load gave no cameras ("" when it gave some or none were asked).
  const std::string& GetLoadError() const { return m_sWhy; }

 private:
  ResFileT* m_pRes = nullptr;
  s32 m_iTrackId = -1;
  TrackCameraT* m_pData = nullptr;
  u32 m_uCount = 0;
  std::string m_sWhy;
};

class TrackCamIteratorC {
 public:
  explicit TrackCamIteratorC(const _TrackCameraListC* list) : m_pList(list), m_uIndex(0) {}
  bool IsValid() const { return m_pList->GetCount() != 0 && m_uIndex < m_pList->GetCount(); }
  TrackCameraT* GetCurrent() const { return m_pList->GetAtIndex(m_uIndex); }
  void AdvanceForward() { ++m_uIndex; }
  TrackCameraT* GetFirst() const { return m_pList->GetAtIndex(0); }
  // The record before / after; at the ends the other end when wrap is set,
  // else null. Null for a record not in the list.
  TrackCameraT* FindPrevNeighbor(const TrackCameraT* cam, bool wrap) const;
  TrackCameraT* FindNextNeighbor(const TrackCameraT* cam, bool wrap) const;

 private:
  const _TrackCameraListC* m_pList;
  u32 m_uIndex;
};

class CameraManC {
 public:
  // The one catalogue: made by Create, gone after Destroy.
  static CameraManC* Create();
  static void Destroy();
  static CameraManC* Get();

  u32 LoadTrackCameras(s32 trackId) { return m_TrackCams.Load(trackId); }
  void UnloadTrackCameras() { m_TrackCams.Unload(); }
  TrackCamIteratorC GetTrackCamIterator() const { return TrackCamIteratorC(&m_TrackCams); }
  TrackCameraT* GetTrackCamera(s32 id) const { return m_TrackCams.FindCamera(id); }
  _TrackCameraListC& GetTrackCameraList() { return m_TrackCams; }

  static const CarCameraT m_aCarCameras[CAM_NUM_CAR_MODELS][CAM_NUM_CAR_CAMERAS];
  static const CarCamTweakT m_aCarCamTweaks[CAM_NUM_CAR_MODELS];
  static u32 GetNumCarCameras() { return CAM_NUM_CAR_CAMERAS; }
  // The car's model; 0 for a null car or a model outside 0..16.
  static u32 CarModel(const Car_t* car);
  static CarCamIteratorC GetCarCamIterator(const Car_t* car);
  // The model's record of the type; the model's first record when the type
  // is not one of its eleven.
  static const CarCameraT* GetCarCamera(const Car_t* car, s32 type);
  static const CarCamTweakT* GetCarCamTweak(u32 model);

 private:
  _TrackCameraListC m_TrackCams;
};
