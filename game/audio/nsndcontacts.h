// Contact and pit sounds: scrapes, crashes, hanging parts, debris and the
// pit crew. The module state is visible to tests and the fuzz targets.
#pragma once
#include "Source/Common/vector/vector.h"
#include "game/audio/nsndgame.h"
#include "platform/types.h"

struct Car_t;
struct CarAnimHIDPInfo_t;
struct FlyingPart_t;

// ---- scrapes ----------------------------------------------------------------
enum NSndScrapeTypesE : s32 { NSND_SCRAPE_CAR, NSND_SCRAPE_WALL, NSND_SCRAPE_ROOF, NSND_SCRAPE_RIM, NSND_SCRAPE_KINDS };
struct NSndScrapeInstanceT {
  NSndVoiceBlock_t* voice;
  s32 members[4];  // intensity, speed (mph), azimuth, volume
  Car_t* car;
  f32 expiry;
  f32 contact;
};
struct NSndScrapes_t {
  NSndScrapeInstanceT scrapes[NSND_SCRAPE_KINDS];
  s32 donut[3];  // speed, volume, azimuth
  NSndVoiceBlock_t* donutVoice;
};
extern NSndScrapes_t _nsndScrapes;
extern u8 _NSndScrapes_bAnyTireAnywhereSparking;
// trunc(mph) - trunc(mph x contact), mph clamped 0..127, contact 0..1.
s32 NSndScrapesWallIntensity(f32 speed, f32 contact);

// ---- crashes ----------------------------------------------------------------
enum NSndCrashTypeE : s32 {
  NSND_CRASH_UNDERSIDE, NSND_CRASH_GROUND, NSND_CRASH_SUSPENSION, NSND_CRASH_CAR_CAR, NSND_CRASH_CAR_WALL,
  NSND_CRASH_KINDS
};
inline constexpr s32 NSND_CRASH_VOICES = 4;
// The patch-bank slots of the crash patches: the race bank and the crash bank.
inline constexpr s32 NSND_CRASH_BASE_BANK = 2;
inline constexpr s32 NSND_CRASH_HEAVY_BANK = 5;
struct NSndCrashQueueT {
  Car_t* car;
  Car_t* other;
  Vec4_t point;
  f32 intensity;
  f32 priority;
  s32 location;
  s32 kind;
  u8 valid;
};
struct NSndCrashVoiceT {
  s32 handle;
  s32 queueIndex;
  s32 patch;
  f32 intensity, priority;
  s32 location, kind;
  s32 volume;
  s32 pitch;
  u16 azimuth;
  s32 bank;
};
struct NSndCrashPatchEntryT {
  u32 patch;
  f32 lowest, highest;
  u8 base, used;
};
struct NSndCrashPatchesT {
  s32 count;
  NSndCrashPatchEntryT entries[16];
};
struct NSndCrash_t {
  NSndCrashQueueT queue[NSND_MAX_CARS];
  NSndCrashVoiceT voices[NSND_CRASH_VOICES];
  s32 count;
};
extern NSndCrash_t _nsndCrash;
f32 NSndCollisionScaleIntensity(f32 raw, s32 kind);
s32 NSndCollisionVolumeCurve(f32 intensity);
// Draws a patch of the table without repeats (bank 2 patch 0 when nothing fits).
void NSndCollisionChoosePatch(NSndCrashPatchesT* table, f32 intensity, s32* bank, s32* patch);
// The car-to-car (1) or car-to-surface (0) table 0..3.
NSndCrashPatchesT* NSndCollisionTable(s32 carToCar, s32 index);

// ---- hanging parts and debris -------------------------------------------------
inline constexpr s32 NSND_DAMAGE_VOICES = 4;
inline constexpr s32 NSND_VEHICLE_TYPES = 17;
struct NSndDamageLimitsT {
  f32 lower[3], upper[3];
};
struct NSndDamagePartT {
  s32 members[6];  // hinged, swing, flag, azimuth, volume, pitch
  NSndVoiceBlock_t* voice;
};
struct NSndDamage_t {
  NSndDamagePartT parts[NSND_DAMAGE_VOICES];
};
extern NSndDamage_t _NSndDamage;
// The limits of a part kind (9, 3, 4) on a vehicle type, null for others.
const NSndDamageLimitsT* NSndDamageLimits(s32 vehicleType, s32 kind);
// The mean mapped swing of the part's moving axes, -128..127.
s32 NSndDamageSwing(const CarAnimHIDPInfo_t* part, const NSndDamageLimitsT& limits);

struct NSndDebrisSlotT {
  FlyingPart_t* part;
  Vec4_t point;
  f32 strength;  // less 0.03
  s32 partType;
  s32 surface;
  u8 contacts;
  u8 pending;
};
struct NSndDebris_t {
  NSndDebrisSlotT slots[12];
  s32 members[6];  // intensity, azimuth, volume, surface class, part class, hard
};
extern NSndDebris_t _nsndDebris;
s32 NSndDebrisPartClass(s32 partType);
s32 NSndDebrisIntensity(f32 stored);

// ---- pit sounds -------------------------------------------------------------
inline constexpr s32 NSND_PIT_KINDS = 14;
inline constexpr s32 NSND_PIT_STALLS = 44;
enum NSndPitStateE : s32 { NSND_PIT_FREE, NSND_PIT_START, NSND_PIT_PLAYING, NSND_PIT_STOP, NSND_PIT_STOPPING };
struct NSndPitKindRow {
  s32 kind;
  u8 oneShot;
  s32 maxInstances;
  s32 volume;
  s32 soundType;
  s32 firstPatch, lastPatch;
};
struct NSndPitInstanceT {
  s32 state;
  s32 handle;
  s32 spare;
  u16 pitch;
  u8 paused;
  u8 positional;
  Vec3_t position;
};
struct NSndPitKindT {
  s32 count;
  NSndPitInstanceT instances[2];
};
struct NSndPit_t {
  NSndPitKindT kinds[NSND_PIT_KINDS];
};
struct NSndPitStallT {
  u8 played;
  u8 waiting;
};
struct NSndPitAmbience_t {
  NSndPitStallT slots[NSND_PIT_STALLS];
  s8 curSlot;
  s8 coolDown;
};
extern NSndPit_t _nsndPit;
extern NSndPitAmbience_t _nsndPitAmbience;
extern u8 _NSndPit_bInit, _NSndPit_bPaused;
