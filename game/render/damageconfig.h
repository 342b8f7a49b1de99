// Series classes of the cars and the body-damage configuration of each
// class: the zones with their blend targets, the targets with their centres,
// and the blend channels that show each target.
//
// The tables come from the disc (dmgcfg.dat, one resource entry, written by
// tools/dmgcfg). Entry layout, big-endian, no padding beyond what is listed:
//   "DCFG", u16 version (1), u16 class count (4), then per class:
//     u8 body channel count, u8 underside channel count, u8[2] 0
//     s8[63] blend channel of each body target (-1 none)
//     s8[12] blend channel of each underside target (-1 none), u8 0
//     15 zone records of 8 bytes: u8 target count (0..7), u8[7] targets (255 unused)
//     63 target records of 36 bytes: f32 centre x, y, z (car frame, feet),
//       f32 radius, u8 adds to zone 3, u8 adds to zone 9, s8 underside
//       target (-1 none), u8 0, f32[4] weight per shape index
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

struct Car_t;

inline constexpr s32 DC_NUM_CLASSES = 4;
inline constexpr s32 DC_NUM_ZONES = 15;
inline constexpr s32 DC_NUM_TARGETS = 63;
inline constexpr s32 DC_NUM_UNDERSIDE = 12;
inline constexpr s32 DC_ZONE_TARGETS = 7;

// Series classes: 0 stock car, 1 truck, 2 modified, 3 production car.
class SeriesDataC {
 public:
  static const s8 s_aCarModel_To_SeriesDataE[17];
  static const s8 s_aSeriesE_To_SeriesDataE[5];
  // The class of the car's model; class 3 for a model outside the table.
  static s32 FromCar(const Car_t* car);
  static s32 FromCarModel(s32 model);
};

struct DamageZone_t {
  u8 uNumTargets;
  u8 auTargets[DC_ZONE_TARGETS];
};
struct DamageTarget_t {
  f32 afCentre[3];
  f32 fRadius;
  u8 uAddsZone3;
  u8 uAddsZone9;
  s8 cUnderside;
  f32 afShapeWeight[4];
};
struct DamageClass_t {
  u8 uChannels;
  u8 uUndersideChannels;
  s8 acTargetChannel[DC_NUM_TARGETS];
  s8 acUndersideChannel[DC_NUM_UNDERSIDE];
  DamageZone_t aZone[DC_NUM_ZONES];
  DamageTarget_t aTarget[DC_NUM_TARGETS];
};
struct DamageConfig_t {
  DamageClass_t aClass[DC_NUM_CLASSES];
};

inline constexpr u32 DC_CLASS_BYTES = 4 + 76 + DC_NUM_ZONES * 8 + DC_NUM_TARGETS * 36;
inline constexpr u32 DC_FILE_BYTES = 8 + DC_NUM_CLASSES * DC_CLASS_BYTES;

// Parses an entry; false with a reason for anything that is not a whole,
// consistent configuration (nothing is written to *out then).
bool DamageConfigParse(const u8* data, u32 size, DamageConfig_t* out, std::string* why = nullptr);
// The entry bytes of a configuration.
std::vector<u8> DamageConfigSerialise(const DamageConfig_t& config);

class DamageConfigC {
 public:
  // Reads dmgcfg.dat from the disc; false (and empty tables) when it cannot.
  static bool Load();
  // Takes a parsed entry; false when it is refused.
  static bool LoadFromMemory(const u8* data, u32 size, std::string* why = nullptr);
  // Back to empty tables: zones without targets.
  static void Unload();
  static bool IsLoaded();

  // Zone record i and target record i of the car's class; an empty record
  // for an index outside the tables.
  static const DamageZone_t* GetZone(const Car_t* car, u8 i);
  static const DamageTarget_t* GetTarget(const Car_t* car, u8 i);
  // Blend channel of a target (-1 none) and the channel counts.
  static s32 GetSeriesBlendDamageChannel(const Car_t* car, s32 target);
  static s32 GetSeriesBlendDamageUndersideChannel(const Car_t* car, s32 target);
  static s32 GetSeriesBlendDamageChannelCount(const Car_t* car);
  static s32 GetSeriesBlendDamageUndersideChannelCount(const Car_t* car);
};
