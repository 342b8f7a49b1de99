// Series classes and the body-damage configuration read from the disc.
#include "game/render/damageconfig.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Source/Common/Resource/res.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "platform/byteorder.h"

// Sorts cars into four damage classes and serves the body-damage settings of each class.
// DamageConfigC::Load reads the file, DamageConfigParse checks and decodes it into a local copy,
// and only a complete success replaces the shared configuration. The getters go through ClassOf to
// pick the car's class and answer with neutral values while nothing is loaded.
// DamageConfigSerialise writes the same byte layout that the parser reads, so a change to one
// needs the matching change in the other.
const s8 SeriesDataC::s_aCarModel_To_SeriesDataE[17] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3};
const s8 SeriesDataC::s_aSeriesE_To_SeriesDataE[5] = {0, 0, 1, 2, 3};

// A model outside the table falls into class 3. Results stay within 0..3, so they can index aClass
// without another check.
s32 SeriesDataC::FromCarModel(s32 model) {
  return model >= 0 && model < 17 ? s_aCarModel_To_SeriesDataE[model] : 3;
}
s32 SeriesDataC::FromCar(const Car_t* car) {
  if (!car || !car->pSetup) return 3;
  return FromCarModel(s32(car->pSetup->uCarModel));
}

namespace {
constexpr char kMagic[4] = {'D', 'C', 'F', 'G'};
constexpr u16 kVersion = 1;
constexpr s32 kDevice = 44;

DamageConfig_t s_config;
bool s_loaded = false;
// With no targets in use, a loop over this zone does nothing. The getters return it, or the empty
// target below, instead of null.
const DamageZone_t kNoZone = {0, {255, 255, 255, 255, 255, 255, 255}};
const DamageTarget_t kNoTarget = {{0.0f, 0.0f, 0.0f}, 0.0f, 0, 0, -1, {0.0f, 0.0f, 0.0f, 0.0f}};

// Returns false so that a check can report and leave in one statement; why may be null.
bool Fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

const DamageClass_t* ClassOf(const Car_t* car) {
  // Null means only that no configuration is loaded; a null car still gets class 3.
  if (!s_loaded) return nullptr;
  return &s_config.aClass[SeriesDataC::FromCar(car)];
}
}  // namespace

bool DamageConfigParse(const u8* data, u32 size, DamageConfig_t* out, std::string* why) {
  // The size must match exactly, because the walk below advances p without bounds checks.
  if (!data || size != DC_FILE_BYTES) return Fail(why, "wrong size");
  if (std::memcmp(data, kMagic, 4) != 0) return Fail(why, "not a damage configuration");
  if (plat::be16(data + 4) != kVersion) return Fail(why, "unknown version");
  if (plat::be16(data + 6) != DC_NUM_CLASSES) return Fail(why, "wrong class count");
  // Decoding goes into a local, so a refused file leaves *out untouched.
  DamageConfig_t c;
  const u8* p = data + 8;
  for (DamageClass_t& k : c.aClass) {
    k.uChannels = p[0];
    k.uUndersideChannels = p[1];
    // The counts are checked first because the channel numbers below are held against them.
    if (k.uChannels > DC_NUM_TARGETS || k.uUndersideChannels > DC_NUM_UNDERSIDE) return Fail(why, "channel count");
    p += 4;
    for (s32 t = 0; t < DC_NUM_TARGETS; ++t) {
      // Byte 255 reads as -1, no channel. With a channel count of 0 that is the only value
      // accepted.
      k.acTargetChannel[t] = s8(p[t]);
      if (k.acTargetChannel[t] < -1 || k.acTargetChannel[t] >= s32(k.uChannels)) return Fail(why, "target channel");
    }
    p += DC_NUM_TARGETS;
    for (s32 t = 0; t < DC_NUM_UNDERSIDE; ++t) {
      k.acUndersideChannel[t] = s8(p[t]);
      if (k.acUndersideChannel[t] < -1 || k.acUndersideChannel[t] >= s32(k.uUndersideChannels))
        return Fail(why, "underside channel");
    }
    // The extra 1 steps over a byte that is not read.
    p += DC_NUM_UNDERSIDE + 1;
    for (DamageZone_t& z : k.aZone) {
      z.uNumTargets = p[0];
      if (z.uNumTargets > DC_ZONE_TARGETS) return Fail(why, "zone target count");
      for (s32 i = 0; i < DC_ZONE_TARGETS; ++i) {
        z.auTargets[i] = p[1 + i];
        // Only entries within the count must name a real target; the rest are kept as read.
        if (i < z.uNumTargets && z.auTargets[i] >= DC_NUM_TARGETS) return Fail(why, "zone target");
      }
      p += 8;
    }
    for (DamageTarget_t& t : k.aTarget) {
      // A target takes 36 bytes: the centre at 0, the radius at 12, three small values at 16 to
      // 18, an unread byte at 19 and four weights from 20.
      for (s32 i = 0; i < 3; ++i) t.afCentre[i] = plat::bef32(p + 4 * i);
      t.fRadius = plat::bef32(p + 12);
      t.uAddsZone3 = p[16];
      t.uAddsZone9 = p[17];
      t.cUnderside = s8(p[18]);
      for (s32 i = 0; i < 4; ++i) t.afShapeWeight[i] = plat::bef32(p + 20 + 4 * i);
      // The finite test is needed beside the range test, since positive infinity would pass radius
      // >= 0. The flag also gathers the range checks on the weights.
      bool finite = std::isfinite(t.fRadius) && t.fRadius >= 0.0f;
      for (f32 v : t.afCentre) finite = finite && std::isfinite(v);
      // A weight above 2 only caps sooner; keep weights sane all the same.
      for (f32 v : t.afShapeWeight) finite = finite && std::isfinite(v) && v >= 0.0f && v <= 4.0f;
      if (!finite) return Fail(why, "target numbers");
      if (t.uAddsZone3 > 1 || t.uAddsZone9 > 1) return Fail(why, "target flags");
      if (t.cUnderside < -1 || t.cUnderside >= DC_NUM_UNDERSIDE) return Fail(why, "underside target");
      p += 36;
    }
  }
  *out = c;
  return true;
}

std::vector<u8> DamageConfigSerialise(const DamageConfig_t& config) {
  // The buffer starts as zeros, so the bytes the parser skips are written as 0.
  std::vector<u8> f(DC_FILE_BYTES, 0);
  std::memcpy(f.data(), kMagic, 4);
  plat::put_be16(&f[4], kVersion);
  plat::put_be16(&f[6], DC_NUM_CLASSES);
  u8* p = f.data() + 8;
  // Values are written unchecked; a configuration outside the parser's limits gives a file that
  // the parser refuses.
  for (const DamageClass_t& k : config.aClass) {
    p[0] = k.uChannels;
    p[1] = k.uUndersideChannels;
    p += 4;
    for (s32 t = 0; t < DC_NUM_TARGETS; ++t) p[t] = u8(k.acTargetChannel[t]);
    p += DC_NUM_TARGETS;
    for (s32 t = 0; t < DC_NUM_UNDERSIDE; ++t) p[t] = u8(k.acUndersideChannel[t]);
    p += DC_NUM_UNDERSIDE + 1;
    for (const DamageZone_t& z : k.aZone) {
      p[0] = z.uNumTargets;
      std::memcpy(p + 1, z.auTargets, DC_ZONE_TARGETS);
      p += 8;
    }
    for (const DamageTarget_t& t : k.aTarget) {
      for (s32 i = 0; i < 3; ++i) plat::put_bef32(p + 4 * i, t.afCentre[i]);
      plat::put_bef32(p + 12, t.fRadius);
      p[16] = t.uAddsZone3;
      p[17] = t.uAddsZone9;
      p[18] = u8(t.cUnderside);
      for (s32 i = 0; i < 4; ++i) plat::put_bef32(p + 20 + 4 * i, t.afShapeWeight[i]);
      p += 36;
    }
  }
  return f;
}

bool DamageConfigC::LoadFromMemory(const u8* data, u32 size, std::string* why) {
  DamageConfig_t c;
  // A refusal returns before the shared copy is touched, so a configuration loaded earlier stays
  // in use.
  if (!DamageConfigParse(data, size, &c, why)) return false;
  s_config = c;
  s_loaded = true;
  return true;
}

bool DamageConfigC::Load() {
  // Unloading first means a missing or refused file leaves no configuration, not the previous one.
  Unload();
  ResFileT* f = ResOpenDevice("dmgcfg.dat", kDevice);
  if (!f) {
    std::fprintf(stderr, "body damage: dmgcfg.dat missing; panels dent without blend targets\n");
    return false;
  }
  const u32 size = ResGetSize(f, 0);
  const u8* data = static_cast<const u8*>(ResLoad(f, 0, 0));
  // This text is reported when the resource gives no data; otherwise the parser replaces it with
  // its own reason.
  std::string why = "unreadable";
  const bool ok = data && LoadFromMemory(data, size, &why);
  // The decoded values have been copied by now, so the resource can go.
  if (data) ResUnLoad(f, 0);
  ResClose(f);
  if (!ok) std::fprintf(stderr, "body damage: dmgcfg.dat refused: %s\n", why.c_str());
  return ok;
}

// Only the flag is cleared. Pointers handed out by GetZone and GetTarget still point at the shared
// copy, and a later load changes what they show.
void DamageConfigC::Unload() { s_loaded = false; }
bool DamageConfigC::IsLoaded() { return s_loaded; }

const DamageZone_t* DamageConfigC::GetZone(const Car_t* car, u8 i) {
  const DamageClass_t* k = ClassOf(car);
  // The index is unsigned, so the upper bound is the only check needed.
  return k && i < DC_NUM_ZONES ? &k->aZone[i] : &kNoZone;
}
const DamageTarget_t* DamageConfigC::GetTarget(const Car_t* car, u8 i) {
  const DamageClass_t* k = ClassOf(car);
  return k && i < DC_NUM_TARGETS ? &k->aTarget[i] : &kNoTarget;
}
s32 DamageConfigC::GetSeriesBlendDamageChannel(const Car_t* car, s32 target) {
  const DamageClass_t* k = ClassOf(car);
  // -1 stands both for a target without a channel and for a target outside the range or nothing
  // loaded, so callers need one test.
  return k && target >= 0 && target < DC_NUM_TARGETS ? k->acTargetChannel[target] : -1;
}
s32 DamageConfigC::GetSeriesBlendDamageUndersideChannel(const Car_t* car, s32 target) {
  const DamageClass_t* k = ClassOf(car);
  return k && target >= 0 && target < DC_NUM_UNDERSIDE ? k->acUndersideChannel[target] : -1;
}
s32 DamageConfigC::GetSeriesBlendDamageChannelCount(const Car_t* car) {
  const DamageClass_t* k = ClassOf(car);
  // Without a configuration there are 0 channels, which agrees with the -1 given for every target.
  return k ? k->uChannels : 0;
}
s32 DamageConfigC::GetSeriesBlendDamageUndersideChannelCount(const Car_t* car) {
  const DamageClass_t* k = ClassOf(car);
  return k ? k->uUndersideChannels : 0;
}
