// Wall scuffs: strips scraped into walls by human cars grinding along them,
// a smear of paint where each strip starts, paint marks where the collision
// code reports a wall hit, and the dust of human cars on loose ground. The
// entry points the race calls are in effects.h.
#pragma once
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct Car_t;

inline constexpr u32 kScrapeNumChunks = 10;
inline constexpr u32 kScrapePairs = 15;
inline constexpr u32 kScrapeMaxCount = 14;
inline constexpr u32 kPaintMarkNum = 10;
inline constexpr f32 kScrapeHeight = 2.5f;         // strip and mark height up the wall
inline constexpr f32 kScrapeStepSqr = 9.0f;        // a new pair every 3 ft
inline constexpr f32 kScrapeAlignMin = 0.995f;     // a strip starts only this parallel
inline constexpr f32 kScrapeSpeedSqrMin = 2000.0f; // (ft/s)^2
inline constexpr f32 kScrapeDustSpeedSqr = 16000.0f;
inline constexpr f32 kScrapeContactDist = 0.25f;   // corner to wall plane, ft
inline constexpr f32 kScrapeQuadMargin = 9.72f;    // along the wall past its ends, ft
inline constexpr u32 kScuffTexRes[2] = {52, 53};

struct ScrapeChunk_t {
  Vec3_t top[kScrapePairs];
  Vec3_t bottom[kScrapePairs];
  u8 alpha[kScrapePairs];
  u32 colour;  // r << 24 | g << 16 | b << 8
  u8 count;
  u8 inUse;
  s8 paintMark;  // -1 none
  u16 slice;     // 0xFFFF none
};

struct PaintMark_t {
  Vec3_t corner[4];  // 0 top and 1 bottom at one end, 2 top and 3 bottom at the other
  u8 kind;           // 0 event mark, 1 strip-start mark
  u16 slice;         // 0xFFFF none
  u16 index;
  u32 colour;
};

// The car's paint as r << 24 | g << 16 | b << 8.
u32 LLScuffsGetPMuiColor(const Car_t* car);
// Dust rises from surface types 1, 2, 5 and 6.
bool ScuffIsDustySurface(u32 surface);
// One car's dust and wall scrape of this frame.
void ScuffProcess(Car_t* car);
// Whether the car's box touches its wall: the contact point, the distance
// to the wall plane (-1 no wall) and the box corner touching.
bool ScuffCarIsScuffing(Car_t* car, Vec3_t* point, f32* dist, s32* corner);

// The pools and the scrape a car extends (null none).
ScrapeChunk_t* ScuffGetChunk(u32 index);
PaintMark_t* ScuffGetPaintMark(u32 index);
u32 ScuffGetNumChunks();
u32 ScuffGetNumPaintMarks();
ScrapeChunk_t* ScuffGetCarScrape(s32 car);
