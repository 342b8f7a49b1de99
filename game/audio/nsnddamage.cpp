// Damage sounds: the creak and flap of up to four hanging body parts, and the
// one-shots of a blown engine and of a body repair in the pits.
#include "Source/Common/sound/snd.h"
#include "game/audio/nsnd_local.h"
#include "game/audio/nsndcontacts.h"
#include "game/audio/nsndgame.h"
#include "game/flow/gamemanager.h"
#include "game/race/racestate.h"
#include "game/world/bodydamage.h"
#include "game/world/caranim.h"
#include "game/world/car.h"
#include "game/world/carphys.h"

// Drives up to four looping voices from the hanging parts of nearby cars, and plays two one-shots.
// Each NSndDamageUpdate picks cars, walks their part slots and gives each part with known limits
// the next voice, turning its angles into a swing of -128..127 along with azimuth, volume and
// pitch. Voices left over are released. They belong to a place in that walk, not to a part, so a
// part can change voice when an earlier one appears or goes. Updates take effect only between
// NSndDamageInit and NSndDamageShutdown.
NSndDamage_t _NSndDamage;
// Between init and shutdown only: the race's cars are valid then.
static u8 _NSndDamage_bInit;

namespace {
// Angle limits per vehicle type, for part kinds 9, 3 and 4: lower x, y, z
// then upper x, y, z.
using Block = NSndDamageLimitsT;
constexpr Block kA9{{-3.285f, 0, 0}, {1.501f, 1, 1}}, kA3{{-11.632f, 0, 0}, {-2.542f, 1, 1}},
    kA4{{0, -8, 0}, {1, -6.013f, 1}};
constexpr Block kB9{{-7.03f, 0, 0}, {-4.65f, 1, 1}}, kB3{{0.855f, 0, 0}, {9, 1, 1}}, kB4{{0, -10, 0}, {1, 2.208f, 1}};
constexpr Block kC9{{-10, 0, 0}, {-3.831f, 1, 1}}, kC3{{0.556f, 0, 0}, {5.85f, 1, 1}},
    kC4{{0, -19.83f, 0}, {1, -8.184f, 1}};
constexpr Block kD{{0, 0, 0}, {1, 1, 1}};
constexpr Block kE9{{6.05f, 0, 0}, {12, 1, 1}}, kE3{{-8.84f, 0, 0}, {-1.781f, 1, 1}},
    kE4{{-3.325f, 0, 0}, {3.114f, 1, 1}};
// Rows are vehicle types, columns the kinds 9, 3 and 4 in the order BlockOfKind returns. Upper
// must stay above lower on every axis, because NSndDamageSwing divides by the difference.
constexpr Block _NSndDamage_aCarParams[NSND_VEHICLE_TYPES][3] = {
    {kA9, kA3, kA4}, {kB9, kB3, kB4}, {kC9, kC3, kC4}, {kD, kD, kD},     {kA9, kA3, kA4}, {kB9, kB3, kB4},
    {kC9, kC3, kC4}, {kE9, kE3, kE4}, {kE9, kE3, kE4}, {kE9, kE3, kE4}, {kE9, kE3, kE4}, {kE9, kE3, kE4},
    {kE9, kE3, kE4}, {kE9, kE3, kE4}, {kE9, kE3, kE4}, {kE9, kE3, kE4}, {kE9, kE3, kE4}};

// Indexes into NSndDamagePartT::members, which is handed to the voice as a plain array, so the
// order is part of the contract.
enum : u32 { M_HINGED, M_SWING, M_FLAG, M_AZIMUTH, M_VOLUME, M_PITCH };

// Keeps cars with a player's index out of the distance pass, where they could be picked a second
// time.
bool Computer(const Car_t* car) { return car->cPlayerIndex == -1 || car->cPlayerIndex == -2; }

// Local players' cars come first and so get voices first; computer cars fill what is left. The out
// array needs room for NSND_DAMAGE_VOICES cars.
s32 _NSndDamageSelectCars(Car_t** out) {
  s32 n = 0;
  const s32 local = GameGetNumPlayersLocal();
  for (s32 p = 0; p < local && p < 4 && n < NSND_DAMAGE_VOICES; ++p)
    if (Car_t* car = gPlayerCars[p]; car && CarAnimCarHasHIDPs(car)) out[n++] = car;
  for (s32 i = 0; i < NSND_MAX_CARS && n < NSND_DAMAGE_VOICES; ++i) {
    Car_t* car = nullptr;
    NSndGameGetCarByDistance(i, &car);
    if (car && Computer(car) && CarAnimCarHasHIDPs(car)) out[n++] = car;
  }
  return n;
}

// The table block of a part kind (9, 3, 4), or -1.
s32 BlockOfKind(s32 kind) { return kind == 9 ? 0 : kind == 3 ? 1 : kind == 4 ? 2 : -1; }

// The trace line is written even if a check then keeps the sound from playing. Both users share
// the volume of NSND_TYPE_REPAIR, brought from 0..32767 to 0..127: 16383 becomes 63.
void PlayOneShot(s32 bank, u16 patch, const char* what) {
  NSndTracef(what);
  if (!SndEnabled() || !RSRaceIsInteractive() || !gNSndFamilyEnabled[NSND_FAMILY_COLLISION]) return;
  u16 az = 0;
  s32 vol = 0;
  NSndGameCalcNonScaledSoundParams(&az, &vol, NSND_TYPE_REPAIR);
  SNDPLAYOPTS o;
  SndFillPatchOpts(&o);
  o.vol = s8(s32(f32(vol) / 32767.0f * 127.0f));
  if (!NSndGamePlayerCamera(0)) return;
  NSndPlayPatch(bank, patch, &o);
}
}  // namespace

// Averages over the axes that can move; a part with none, or without info, gives -128, the same as
// resting at the lower limit. With limits 0 to 1, an offset of 0.2 from the base maps to 0.2 x 255
// - 128, about -77.
s32 NSndDamageSwing(const CarAnimHIDPInfo_t* part, const NSndDamageLimitsT& limits) {
  if (!part || !part->pInfo) return -128;
  f32 sum = 0.0f;
  s32 axes = 0;
  for (s32 a = 0; a < 3; ++a) {
    // Equal minimum and maximum mean a fixed axis. Counting it would pull the mean towards a value
    // that never changes.
    if (part->pInfo->minAngles[a] == part->pInfo->maxAngles[a]) continue;
    const f32 lo = limits.lower[a], hi = limits.upper[a];
    const f32 d = part->angles[a] - part->pInfo->baseOffset[a];
    const f32 c = d > lo ? (d < hi ? d : hi) : lo;  // NaN gives lo
    sum += (c - lo) * 255.0f / (hi - lo) - 128.0f;
    ++axes;
  }
  if (axes == 0) return -128;
  const s32 v = NSndSatS32(sum / f32(axes));
  return v < -128 ? -128 : v > 127 ? 127 : v;
}

const NSndDamageLimitsT* NSndDamageLimits(s32 vehicleType, s32 kind) {
  const s32 b = BlockOfKind(kind);
  if (vehicleType < 0 || vehicleType >= NSND_VEHICLE_TYPES || b < 0) return nullptr;
  return &_NSndDamage_aCarParams[vehicleType][b];
}

// Voice pointers are dropped here, not released, so a shutdown has to come before a second init.
void NSndDamageInit() {
  NSndTracef("NSndDamageInit");
  for (NSndDamagePartT& p : _NSndDamage.parts) {
    for (s32& m : p.members) m = 0;
    p.voice = nullptr;
  }
  _NSndDamage_bInit = 1;
}

void NSndDamageShutdown() {
  NSndTracef("NSndDamageShutdown");
  _NSndDamage_bInit = 0;
  if (!SndEnabled()) return;
  for (NSndDamagePartT& p : _NSndDamage.parts) NSndVoiceRelease(&p.voice, NSND_CLASS_LOOSEPART);
}

// With the collision switch off no car is selected, nothing is filled, and the loop at the end
// releases all the voices.
void NSndDamageUpdate() {
  if (!SndEnabled() || !_NSndDamage_bInit) return;
  Car_t* cars[NSND_DAMAGE_VOICES];
  // Hanging parts have no switch of their own: they sound with the crashes.
  const s32 n = gNSndFamilyEnabled[NSND_FAMILY_COLLISION] ? _NSndDamageSelectCars(cars) : 0;
  s32 filled = 0;
  for (s32 c = 0; c < n && filled < NSND_DAMAGE_VOICES; ++c) {
    Car_t* car = cars[c];
    // A vehicle type past the table has no limits: its parts are not heard.
    const s32 type = car->pSetup ? s32(car->pSetup->uCarModel) : -1;
    // One car with four hanging parts can take every voice, leaving none for the cars after it.
    for (s32 slot = 0; slot < 8 && filled < NSND_DAMAGE_VOICES; ++slot) {
      const CarAnimHIDPInfo_t* part = CarAnimGetHIDPInfo(car, slot);
      if (!part || !part->pInfo) continue;
      const s32 kind = part->pInfo->activationZone;
      const NSndDamageLimitsT* limits = NSndDamageLimits(type, kind);
      if (!limits) continue;
      NSndDamagePartT& v = _NSndDamage.parts[filled++];
      s32* m = v.members;
      m[M_HINGED] = kind == 4 ? 0 : 1;
      m[M_SWING] = NSndDamageSwing(part, *limits);
      m[M_FLAG] = part->flags ? 1 : 0;
      u16 az = 0;
      s32 vol = 0;
      NSndGameCalcCarSoundParams(car, &az, &vol, NSND_TYPE_DAMAGE);
      m[M_AZIMUTH] = az;
      m[M_VOLUME] = vol;
      // Stays 1.0 if no doppler is filled in, which gives a pitch of 4096.
      f32 doppler = 1.0f;
      NSndGameGetCarDistance(car, nullptr, nullptr, &doppler);
      m[M_PITCH] = NSndSatS32(doppler * 4096.0f);
      // A running voice only gets new values, so its loop carries on from one update to the next
      // instead of starting again.
      if (v.voice)
        NSndVoicePush(v.voice, NSND_CLASS_LOOSEPART, m);
      else
        v.voice = NSndVoiceCreate(NSND_CLASS_LOOSEPART, m);
    }
  }
  // If three parts sounded last time and one does now, voice 0 goes on and the places from 1 up
  // are released.
  for (s32 i = filled; i < NSND_DAMAGE_VOICES; ++i) NSndVoiceRelease(&_NSndDamage.parts[i].voice, NSND_CLASS_LOOSEPART);
}

void NSndStartDamageRepairSound() { PlayOneShot(NSND_CRASH_BASE_BANK, 5, "NSndStartDamageRepairSound"); }
void NSndPauseDamageRepairSound(u8) {}
void NSndDamageBlowEngine() { PlayOneShot(NSND_CRASH_HEAVY_BANK, 7, "NSndDamageBlowEngine"); }
