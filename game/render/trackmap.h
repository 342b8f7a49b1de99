// The track map: a small overhead picture of the circuit in a corner of each
// player's view with a marker for every car (one shared map in the spare
// quarter of a three-player screen). `TrackMap` sets up the placement and
// visibility; `LLTrackMap` keeps the textures and draws the quads.
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "platform/types.h"

struct ResFileT;
struct TMTexLib_t;
struct TMTexture_t;
struct TMClut_t;
struct Car_t;

// One entry of the placement data: scale, rotation (radians), offset x, y;
// four little-endian f32 in the file.
struct TrackmapData_t {
  f32 fScale;
  f32 fRotation;
  f32 fOffsetX;
  f32 fOffsetY;
};
static_assert(sizeof(TrackmapData_t) == 16);

// The map file, its marker entry and where an entry's map parts lie.
inline constexpr char kTrackMapFile[] = "tmapdat.dat";
inline constexpr u32 kTrackMapMarkerEntry = 0;
inline constexpr u32 kTrackMapSlots = 4;
inline constexpr u32 kTrackMapMaxPlates = 5;
// Radians to 24-bit angle units, and feet to the map's world units.
inline constexpr f32 kTrackMapRadToAngle = 2670176.75f;
inline constexpr f32 kTrackMapFeetScale = 30.48f;
// A turn converts to a signed 32-bit count of angle units: below 2^31 in size.
inline constexpr f32 kTrackMapAngleLimit = 2147483648.0f;
// The own car's blink period and the marker alpha's ramp.
inline constexpr f32 kTrackMapBlinkPeriod = 1.25f;

struct Vec2Map_t {
  f32 x, y;
};
// Half-heights by player count - 1; map centres by player count - 1 and slot.
extern const f32 TrackMap_afMapHalfSizes[4];
extern const Vec2Map_t _LLTrackMap_CarTranslateAdj[4][4];
extern const f32 TrackMap_AICarColor[4];
extern const Vec2Map_t _LLTrackMap_CarNumberPositionOffset[4];
extern Vec2Map_t _LLTrackMap_CarNumberSizes[4];
extern Mat_t TrackMap_Matrix;

void TrackMapInit();
void TrackMapShutdown();
void TrackMapDraw();
u8 TrackMapIsActive();
void TrackMapDisplayMap(u8 show, s32 slot);
u8 TrackMapIsVisible(s32 slot);
void TrackMap3PlayerDisplayMap(u8 show);
u8 TrackMap3PlayerIsShown();
u8 TrackMapCarIsLeader(const Car_t* car);
// The map id the database names for the current track (0: none).
u32 TrackMapReadId();
// Whether a placement can be used: a finite, non-zero scale, finite offsets
// and a rotation whose angle units fit a signed 32-bit count.
u8 TrackMapDataUsable(const TrackmapData_t& data);
// The placement matrix of a data entry and a player count's half-size.
void TrackMapBuildMatrix(const TrackmapData_t& data, f32 halfSize, Mat_t* out);
// Byte-swaps a little-endian placement entry read on this machine.
void LLTrackMapConvertFile(TrackmapData_t* data);
// The own car's marker alpha at a game time (ms).
f32 TrackMapBlinkAlpha(u32 timeMs);

// ---- low level ------------------------------------------------------------
u32 LLTrackMapInit(ResFileT* file, u32 markerIndex, u32 mapIndex);
void LLTrackMapShutdown();
// The same set-up from marker and map images in memory (no file, no plates),
// for tests and the fuzzer; the images stay the caller's.
void LLTrackMapBindImages(void* marker, u32 markerSize, void* map, u32 mapSize);
u8 LLTrackMapIsInit();
void LLTrackMapDrawTrack(s32 slot);
void LLTrackMapDrawCars(s32 slot);
// Where the map quad of a slot lies for p players: centre and half-sizes in
// screen units (x across, y up); false for a player count outside 1-4.
bool LLTrackMapQuad(s32 players, s32 slot, f32* cx, f32* cy, f32* hw, f32* hh);
// A marker's centre for a car position (ft) on a slot's map.
bool LLTrackMapMarkerAt(s32 players, s32 slot, const f32 position[3], f32* x, f32* y);
// The number plates queued by the last map draw: car index, corner, size.
struct TrackMapPlate_t {
  s32 car;
  f32 x, y, size;
};
u32 LLTrackMapGetQueuedPlates(const TrackMapPlate_t** plates);
// The plate textures held by car index (null: no plate); tests may set one.
TMTexLib_t* LLTrackMapGetPlate(s32 car);
void LLTrackMapSetPlate(s32 car, TMTexLib_t* lib);
// The map's own textures, for the tests.
TMTexLib_t* LLTrackMapGetMapLib();
TMTexLib_t* LLTrackMapGetMarkerLib();
