// Skid marks: strips of quads laid under skidding tires, kept in a pool of
// 100 chunks recycled out of sight, drawn per viewport with one texture per
// ground class. The entry points the race calls are in effects.h.
#pragma once
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct CarTire_t;

inline constexpr u32 kSkidNumChunks = 100;
inline constexpr u32 kSkidPairs = 15;
inline constexpr u32 kSkidMaxCount = 14;
inline constexpr u32 kSkidClasses = 3;
inline constexpr u32 kSkidNoClass = 4;  // laid but never listed, so never drawn
inline constexpr u32 kSkidMaxAICars = 5;
inline constexpr f32 kSkidLengthSqrThreshold = 4.0f;
inline constexpr f32 kSkidDirectionThreshold = 0.98f;
inline constexpr f32 kSkidLift = 0.2f;
inline constexpr u32 kSkidTexRes[kSkidClasses] = {49, 50, 51};

struct SkidPairChunk_t {
  Vec3_t lastPoint;
  u8 intensity[kSkidPairs];
  u8 count;
  u8 groundClass;  // 255 cleared
  u8 inUse;
  u16 listSlot;    // 0xFFFF cleared
  u16 slice;       // 0xFFFF cleared
  Vec3_t left[kSkidPairs];
  Vec3_t right[kSkidPairs];
};

// Ground class of a track surface type: 0 asphalt, 1 dirt, 2 sand, else 4.
u32 SkidGroundClass(u32 surface);

// What laying a mark needs of a tire, read from the car by SkidUpdate.
struct SkidTireInput_t {
  Vec3_t point;       // contact point already lifted along the normal
  Vec3_t normal;      // ground normal of the car's track location
  Vec3_t xAxis;       // the car body's X axis
  u32 groundClass;
  f32 halfWidth;
  f32 intensity;      // the tire's mark intensity factor
  s32 slice;          // slice index of the car's location, -1 none
};
// Lays (starts, extends or continues) the mark of (car, tire).
void SkidLayMark(s32 car, s32 tire, const SkidTireInput_t& in);
// The chunk a tire's strip ends in (null none); the pool; the render list of
// a class (101 places, ending at the first null); chunks handed out.
SkidPairChunk_t* SkidGetTireChunk(s32 car, s32 tire);
SkidPairChunk_t* SkidGetChunk(u32 index);
SkidPairChunk_t* const* SkidGetRenderList(u32 groundClass);
u32 SkidGetNumChunks();
u8 SkidIsChunkListFull();
// The AI cars allowed to lay marks now.
u32 SkidGetNumAICars();
// Camera positions the recycling measures from (up to four; null or 0
// takes the viewport manager's). For tests and the replay of a picture.
void SkidSetCameraPositions(const Vec3_t* positions, u32 count);
// From the tire's smoothed skid value: its first factor and its mark
// intensity factor.
void SkidSetOtherFactors(CarTire_t* tire);
